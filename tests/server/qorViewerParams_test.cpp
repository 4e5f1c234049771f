// The session model's questions about the proof and the merge of a proof update.
#include "server/qorViewerParams.h"
#include "server/qorProofDescription.h"
#include "server/qorServerPrefs.h"

#include "serverTestSupport.h"

#include <functional>
#include <map>

#include <gtest/gtest.h>

namespace {

// Takes the place of the illuminant that fillIlluminantParameters sets. Each setter overwrites the
// same string, so a test sees the last call made, with its argument. The kelvin value is cut to a
// whole number to give a plain text such as "K5400".
struct RecordingIlluminant {
    std::string call;
    void setD50() { call = "D50"; }
    void setD65() { call = "D65"; }
    void setP3() { call = "P3"; }
    void setKelvin(float k) { call = "K" + std::to_string(static_cast<int>(k)); }
    void setWhitePoint(float x, float y) { call = "xy" + std::to_string(x) + "," + std::to_string(y); }
    void setViewboothCode(const std::string& code) { call = "booth " + code; }
};

TEST(ViewerParams, BoothCodes)
{
    // The model text is matched with case, so "viewmark" has no code while "Viewmark" has one. An
    // empty code means that the booth is not known, and the illuminant questions then go by the
    // illuminant code.
    const std::pair<const char*, const char*> cases[] = {
        {"GTI SOFV-1ex", "GTI"},
        {"Florescent Lighting", "JCC"},
        {"JUST LED Lighting D65", "D65_JLD"},
        {"Viewmark", "D50_VM"},
        {"QOR Color Viewmark", "D50_VM"},
        {"SmartLightningSystem", "SLS"},
        {"viewmark", ""},
        {"", ""},
    };
    for (const auto& [model, code] : cases)
        EXPECT_EQ(qorViewerParams::viewboothCodeFor(model), code) << model;
}

TEST(ViewerParams, IlluminantQuestions)
{
    struct Case {
        const char* booth;
        int32_t code;
        const char* illuminant;
        const char* standard;
        const char* desc;
        const char* fill;
    };
    // A known booth wins over the illuminant code: "JUST LED Lighting" with code 6 answers JLD,
    // not D65. With an unknown booth the code decides the illuminant, the standard and the setter
    // called, yet the description is still the booth's own name. Code 5 answers like code 4 except
    // that its description is empty.
    const Case cases[] = {
        {"JUST LED Lighting D50", 4, "D50_JLD", "dStandard: D50", "JUST LED Lighting D50", "booth D50_JLD"},
        {"JUST LED Lighting", 6, "JLD", "dStandard: JLD", "JUST LED Lighting", "booth JLD"},
        {"", 7, "5400K", "kelvin: 5400", "5400K", "K5400"},
        {"", 6, "D65", "dStandard: D65", "D65 (daylight balanced)", "D65"},
        {"", 4, "D50", "dStandard: D50", "D50 (standard proofing)", "D50"},
        {"", 5, "D50", "dStandard: D50", "", "D50"},
        {"Unknown booth", 6, "D65", "dStandard: D65", "Unknown booth", "D65"},
    };
    for (const Case& c : cases) {
        qorViewerParams p;
        p.viewBooth = c.booth;
        p.illuminantCode = c.code;
        EXPECT_EQ(p.getIlluminant(), c.illuminant) << c.booth << c.code;
        EXPECT_EQ(p.getIlluminantStandard(), c.standard) << c.booth << c.code;
        EXPECT_EQ(p.getIlluminantDesc(), c.desc) << c.booth << c.code;
        // The target is new in each round, so a setter that was not called would show as an empty
        // string and not as the call of the row before.
        RecordingIlluminant target;
        p.fillIlluminantParameters(target);
        EXPECT_EQ(target.call, c.fill) << c.booth << c.code;
    }
}

TEST(ViewerParams, NewIlluminantTarget)
{
    qorViewerParams p;
    p.viewBooth = "JUST LED Lighting D50";
    // The last three characters of the booth name are exchanged for the target: "JUST LED Lighting
    // " + "D65". The new name is kept because it has a booth code itself.
    p.setNewIlluminantTarget("D65");
    EXPECT_EQ(p.viewBooth, "JUST LED Lighting D65");
    EXPECT_EQ(p.getViewboothCode(), "D65_JLD");
    p.viewBooth = "Viewmark"; // "D50_VM", but "Viewm" + "D65" names no booth: put back
    p.setNewIlluminantTarget("D65");
    EXPECT_EQ(p.viewBooth, "Viewmark");
    // This booth has a code but no variant that the change could reach. Both the booth and the
    // illuminant code stay as they were; the code is not used as a second way to D65.
    p.viewBooth = "JUST LED Lighting";
    p.illuminantCode = 4;
    p.setNewIlluminantTarget("D65");
    EXPECT_EQ(p.viewBooth, "JUST LED Lighting");
    EXPECT_EQ(p.illuminantCode, 4);
    // Without a booth the target is turned into an illuminant code, here 7 to 6. A target that has
    // no code, such as "D93" below, leaves the last one in place.
    p.viewBooth = "";
    p.illuminantCode = 7;
    p.setNewIlluminantTarget("D65");
    EXPECT_EQ(p.illuminantCode, 6);
    p.setNewIlluminantTarget("D93");
    EXPECT_EQ(p.illuminantCode, 6);
}

TEST(ViewerParams, SmallAnswers)
{
    qorViewerParams p;
    EXPECT_EQ(p.serverBuild(), "6A096");
    // A version text without a build mark is returned whole. With one, the text after "(build " is
    // returned, even when the closing bracket is missing as in the next version.
    p.serverVersion = "Custom server";
    EXPECT_EQ(p.serverBuild(), "Custom server");
    p.serverVersion = "S (build 7B1";
    EXPECT_EQ(p.serverBuild(), "7B1");
    // The maximum setting hides the stored value: 120 is still in lumValue, but the answers are -1
    // and "Max". Once the flag is off the same 120 shows again.
    p.useMaxLum = true;
    p.lumValue = 120;
    EXPECT_EQ(p.getLuminance(), -1);
    EXPECT_EQ(p.getLuminanceDesc(), "Max");
    p.useMaxLum = false;
    EXPECT_EQ(p.getLuminanceDesc(), "120");
    p.folders.emplace_back(12, "Cover");
    EXPECT_EQ(p.getProofFolderName(12), "Cover");
    EXPECT_EQ(p.getProofFolderName(13), "Unknown");
    p.users.push_back(std::make_shared<qorUser>(qorUser{"sam", "/UsersIcon/sam.png"}));
    EXPECT_EQ(p.getUserIconURL("sam"), "/UsersIcon/sam.png");
    EXPECT_EQ(p.getUserIconURL("pat"), "/UsersIcon/default.png");
}

TEST(ViewerParams, ProductionManager)
{
    struct Case {
        const char* role;
        bool editSource, editTIC, expected;
    };
    // The two permissions count when the role is empty, and then both are needed. Any role text
    // given here decides alone: "Production" is refused with both permissions, "Production
    // Manager" is accepted with neither. The match minds case and lets more text follow, as in
    // "Production Managers".
    const Case cases[] = {
        {"", true, true, true},
        {"", true, false, false},
        {"Production", true, true, false},
        {"Production Manager", false, false, true},
        {"Production Managers", false, false, true},
        {"production manager", true, true, false},
    };
    for (const Case& c : cases) {
        qorViewerParams p;
        p.role = c.role;
        p.permissions.slots[qorPermissions::kEditSourceProfile] = c.editSource;
        p.permissions.slots[qorPermissions::kEditTICLimit] = c.editTIC;
        EXPECT_EQ(p.isProductionManager(), c.expected) << c.role;
    }
}

TEST(ViewerParams, SignoffStatusesForProofAndImages)
{
    qorViewerParams p;
    for (int id : {3, 4}) {
        auto image = std::make_shared<qorProofImage>(nullptr);
        image->proofImageID = id;
        p.images.push_back(image);
    }
    // An empty list must be accepted, although the entries for the proof and for the ids are both
    // absent.
    p.updateSignoffStatuses({});
    EXPECT_EQ(p.xmlSignoffStatus, "");
    // The first entry is the proof's own status, the second the image ids joined by "|", and the
    // rest are the statuses in the order of those ids. Image 3 gets "B" and image 4 gets "C"; id 9
    // has neither a status nor an image and is passed over.
    p.updateSignoffStatuses({"A", "3|4|9", "B", "C"});
    EXPECT_EQ(p.xmlSignoffStatus, "A");
    EXPECT_EQ(p.images[0]->xmlSignoffStatus, "B");
    EXPECT_EQ(p.images[1]->xmlSignoffStatus, "C");
    // An id without an image still uses up its place in the list: 9 takes "X", so 3 gets "E".
    // Skipping unknown ids before counting would give image 3 the wrong status.
    p.updateSignoffStatuses({"D", "9|3", "X", "E"});
    EXPECT_EQ(p.images[0]->xmlSignoffStatus, "E");
}

TEST(ViewerParams, ProfileOrder)
{
    qorViewerParams p;
    // The names are compared in lower case. In upper case "_" would come after the letters and
    // "_x" would be last. A name that is the start of another comes first, so "alp" is before
    // "Alpha".
    for (const char* name : {"beta", "Alpha", "alp", "Beta2", "_x"})
        p.profiles.push_back(std::make_shared<qorProfile>(qorProfile{name, "", 0, false, {}}));
    p.sortProfiles();
    std::vector<std::string> names;
    for (const auto& profile : p.profiles)
        names.push_back(profile->name);
    EXPECT_EQ(names, (std::vector<std::string>{"_x", "alp", "Alpha", "beta", "Beta2"})); // "_" is below "a"
}

// Makes an image that has nothing set but its id, which is what the merge and the lookups go by.
std::shared_ptr<qorProofImage> imageWithId(int32_t id)
{
    auto image = std::make_shared<qorProofImage>(nullptr);
    image->proofImageID = id;
    return image;
}

// Makes a profile from the name and the fingerprint, the pair needed to show which of them the
// update compares.
std::shared_ptr<qorProfile> profile(const char* name, const char* fingerprint)
{
    return std::make_shared<qorProfile>(qorProfile{name, fingerprint, 0, false, {}});
}

TEST(ViewerParams, UpdateFromRecordsChangesAndKeepsOldObjectsAlive)
{
    // These values belong to the session: the user name, magnification, proof id and permissions
    // must outlast the update, while the lists are there to be replaced by the fresh record's.
    qorViewerParams live;
    live.username = "pat";
    live.magnification = "200%";
    live.proofID = 101;
    live.permissions.revokeAll();
    live.images = {imageWithId(1), imageWithId(2), imageWithId(3)};
    live.profiles = {profile("A", "f1"), profile("B", "f2")};
    live.users = {std::make_shared<qorUser>(qorUser{"pat", "/p.png"})};
    std::shared_ptr<qorProofImage> held = live.images[1]; // e.g. the viewer's current image

    {
        // The inner block ends the fresh record's life before the later checks. They thereby prove
        // that the live record and the held image do not depend on it.
        qorViewerParams fresh;
        fresh.username = "other";
        fresh.proofName = "Renamed";
        fresh.illuminantCode = 6;
        fresh.serverPrefs.signoffModel = "6.2";
        fresh.images = {imageWithId(3), imageWithId(4), imageWithId(1)};
        fresh.profiles = {profile("a", "f1"), profile("B", "f2")};
        const qorViewerParamsChanged changes = live.updateFrom(fresh);
        EXPECT_TRUE(changes.imagesChanged);
        EXPECT_FALSE(changes.profilesChanged); // names differ, fingerprints do not
        // Ids 1, 2, 3 become 3, 4, 1: only 2 is missing from the new list, so it alone is reported
        // as removed. The changed order and the new id 4 do not count as removals.
        EXPECT_EQ(changes.removedProofImageIDs, std::vector<int32_t>{2});
        EXPECT_EQ(fresh.images.size(), 3u); // the previous images went to the fresh record
        // The fresh record has no users, and its empty list replaces the live one; an empty list
        // is not read as "no change".
        EXPECT_TRUE(live.users.empty());
    }
    EXPECT_EQ(held->proofImageID, 2); // still valid after the fresh record is gone
    EXPECT_EQ(live.images[1]->proofImageID, 4);
    EXPECT_EQ(live.proofName, "Renamed");
    EXPECT_EQ(live.illuminantCode, 6);
    EXPECT_EQ(live.serverPrefs.signoffModel, "6.2");
    EXPECT_EQ(live.username, "pat");
    EXPECT_EQ(live.magnification, "200%");
    EXPECT_EQ(live.proofID, 101);
    EXPECT_FALSE(live.permissions.get(0));

    // The live record now has the ids 3, 4, 1 and the fingerprints f1, f2. These images are new
    // objects with the same ids in the same order, so they count as unchanged. The second
    // fingerprint differs, which is enough to report the profiles.
    qorViewerParams same;
    same.images = {imageWithId(3), imageWithId(4), imageWithId(1)};
    same.profiles = {profile("a", "f1"), profile("B", "other")};
    const qorViewerParamsChanged second = live.updateFrom(same);
    EXPECT_FALSE(second.imagesChanged);
    EXPECT_TRUE(second.profilesChanged);
    EXPECT_TRUE(second.removedProofImageIDs.empty());
}

// The substrate chosen in the info panel lives only in this session's image records: the
// proof update that answers the choice (or any later one) brings records without it.
TEST(ViewerParams, AProofUpdateKeepsTheSubstrateChosenForEachImage)
{
    struct Case {
        const char* what;
        std::string liveName, liveURL, freshName, freshURL, keptName, keptURL;
    };
    // An empty name in the fresh record means that the update says nothing about the substrate,
    // and the live name and URL are kept. "Default" has a name but no URL, so an empty URL must
    // not be taken for "nothing chosen". A name in the update wins, together with its URL.
    const Case cases[] = {
        {"a substrate chosen", "Studio Gloss", "1/gloss", "", "", "Studio Gloss", "1/gloss"},
        {"Default chosen", "Default", "", "", "", "Default", ""},
        {"nothing chosen", "", "", "", "", "", ""},
        {"the update names one itself", "Studio Gloss", "1/gloss", "Sample Paper", "0/sample_paper", "Sample Paper",
         "0/sample_paper"},
    };
    for (const Case& c : cases) {
        qorViewerParams live;
        live.images = {imageWithId(1), imageWithId(2)};
        live.images[0]->substrateName = c.liveName;
        live.images[0]->substrateURL = c.liveURL;
        qorViewerParams fresh;
        // Image 1 moves from the first place to the second, so the choice has to be found by id.
        // Matching by place would hand it to image 3, which the last check in the loop rules out.
        fresh.images = {imageWithId(3), imageWithId(1)};
        fresh.images[1]->substrateName = c.freshName;
        fresh.images[1]->substrateURL = c.freshURL;
        live.updateFrom(fresh);
        ASSERT_EQ(live.images.size(), 2u) << c.what;
        EXPECT_EQ(live.images[1]->substrateName, c.keptName) << c.what;
        EXPECT_EQ(live.images[1]->substrateURL, c.keptURL) << c.what;
        EXPECT_EQ(live.images[0]->substrateURL, "") << c.what << ": an image new to the proof";
    }
}

TEST(ProofImageAccess, IndexesIdsAndProfiles)
{
    // Without parameters there are no images: the count is 0 and a lookup gives null, so a caller
    // may ask before a proof is there.
    EXPECT_EQ(proofImages::getProofImagesCount(nullptr), 0);
    EXPECT_EQ(proofImages::getProofImageByIndex(nullptr, 0), nullptr);
    qorViewerParams p;
    // Id 7 is there twice on purpose: the lookup by id has to return the first of the two.
    p.images = {imageWithId(7), imageWithId(8), imageWithId(7)};
    EXPECT_EQ(proofImages::getProofImagesCount(&p), 3);
    EXPECT_EQ(proofImages::getProofImageByIndex(&p, -1), nullptr);
    EXPECT_EQ(proofImages::getProofImageByIndex(&p, 3), nullptr);
    EXPECT_EQ(proofImages::getProofImageByID(&p, 7), p.images[0]);
    EXPECT_EQ(proofImages::getIndexInListFromProofImageID(&p, 8), 1);
    // An unknown id gives index 0, the same answer as for the first image, whereas the lookups
    // that return an object give null.
    EXPECT_EQ(proofImages::getIndexInListFromProofImageID(&p, 99), 0);
    p.profiles = {profile("A", "f")};
    p.profiles[0]->profileID = 5;
    EXPECT_EQ(proofImages::getProfileByID(&p, 5), p.profiles[0]);
    EXPECT_EQ(proofImages::getProfileByID(&p, 0), nullptr);
    EXPECT_EQ(proofImages::getProfileByID(&p, 6), nullptr);
    proofImages::clearProofImages(&p);
    EXPECT_EQ(proofImages::getProofImagesCount(&p), 0);
}

// Writes the calls down in one list in the order they arrive. The tests compare that whole list,
// so a call too many, a missing one or a changed order makes them fail.
class RecordingLayer : public qorNoteMarkupLayer {
public:
    void clearSelectedAnnotation() override { calls.push_back("unselect-current"); }
    void destroyAnnotations() override { calls.push_back("destroy"); }
    void setCurrentNoteID(const std::string& id) override { calls.push_back("id " + id); }
    void importMarkupsFromXML(const std::string& xml) override { calls.push_back("import " + xml); }
    void unselectAllMarkups() override { calls.push_back("unselect-all"); }
    std::vector<std::string> calls;
};

TEST(ProofImageAccess, NoteMarkupsAreRebuiltFromTopLevelNotes)
{
    qorViewerParams p;
    p.images = {imageWithId(7)};
    // The second note has an empty markup, so it must leave no call at all, not even the one that
    // sets its id.
    for (auto [id, markup] : {std::pair{1, "<markup><line/></markup>"}, std::pair{2, ""}}) {
        auto n = std::make_shared<qorProofNote>();
        n->NoteID = id;
        n->markupXML = markup;
        p.images[0]->addNote(n);
    }
    RecordingLayer layer;
    proofImages::applyNoteMarkups(&p, 7, &layer);
    // The old annotations go before new ones are drawn, and the id is set before the import so
    // that the markups come under their note. The selection is cleared after the import.
    EXPECT_EQ(layer.calls, (std::vector<std::string>{"unselect-current", "destroy", "id 1",
                                                     "import <markup><line/></markup>", "unselect-all"}));
    layer.calls.clear();
    // An image id that is not found still empties the layer, so markups of the image shown before
    // do not stay on it.
    proofImages::applyNoteMarkups(&p, 99, &layer);
    EXPECT_EQ(layer.calls, (std::vector<std::string>{"unselect-current", "destroy"}));
    // Nothing is expected of this call but that it returns: both the parameters and the layer may
    // be null.
    proofImages::applyNoteMarkups(nullptr, 7, nullptr);
}

// A reply's markup is the reply's own (drawn under its id, stored with it): it is put on the
// layer under the reply's id, after its note's and before the next thread's. A reply without
// a markup adds nothing.
TEST(ProofImageAccess, NoteMarkupsIncludeEachReplysOwnAfterItsNote)
{
    struct NoteCase {
        int32_t id;
        int32_t parent;
        const char* markup;
    };
    // A parent of -1 marks a note that starts a thread. Both notes are added before any reply, so
    // the order of arrival is 1, 3, 2, 4, 5, while the layer must be filled by thread as 1, 2, 3,
    // 5. Reply 4 has no markup and drops out.
    const NoteCase notes[] = {
        {1, -1, "<markup><rect/></markup>"}, {3, -1, "<markup><line/></markup>"},
        {2, 1, "<markup><oval/></markup>"},  {4, 1, ""},
        {5, 3, "<markup><arrow/></markup>"},
    };
    qorViewerParams p;
    p.images = {imageWithId(7)};
    for (const auto& c : notes) {
        auto n = std::make_shared<qorProofNote>();
        n->NoteID = c.id;
        n->ParentNoteID = c.parent;
        n->markupXML = c.markup;
        p.images[0]->addNote(n);
    }
    // Five were added but the image lists two, because the replies are stored under their notes
    // and not beside them.
    ASSERT_EQ(p.images[0]->notes.size(), 2u);
    RecordingLayer layer;
    proofImages::applyNoteMarkups(&p, 7, &layer);
    EXPECT_EQ(layer.calls,
              (std::vector<std::string>{"unselect-current", "destroy", "id 1", "import <markup><rect/></markup>",
                                        "unselect-all", "id 2", "import <markup><oval/></markup>", "unselect-all",
                                        "id 3", "import <markup><line/></markup>", "unselect-all", "id 5",
                                        "import <markup><arrow/></markup>", "unselect-all"}));
}

} // namespace

// A proof update's fresh description and a refresh of the image's notes do not know a note or
// sign-off still waiting for its id: each stays with its image, and its id still finds it.
TEST(ViewerParams, AProofUpdateAndANotesRefreshKeepAdditionsWaitingForTheirIds)
{
    auto link = std::make_shared<lumivane_test::RecordingProofLink>();
    qorViewerParams live;
    auto image = imageWithId(2001);
    image->instance = link;
    live.images.push_back(image);
    auto waiting = std::make_shared<qorProofNote>();
    // 10000 and 20000 are the ids held until the server's arrive. The note is added before the
    // sign-off, and the ids sent at the end of the test are given out in that order.
    waiting->NoteID = 10000;
    image->addNewNote(waiting);
    auto signoff = std::make_shared<qorProofSignoff>();
    signoff->NoteID = 20000;
    image->addNewSignoff(signoff);

    qorViewerParams fresh;
    auto freshImage = imageWithId(2001);
    freshImage->instance = link;
    fresh.images.push_back(freshImage);
    live.updateFrom(fresh);
    // The live record now holds the fresh image object, not the old one. The waiting note and
    // sign-off must have moved over as the same objects, which the pointer comparisons below
    // check.
    ASSERT_EQ(live.images.front(), freshImage);
    EXPECT_EQ(freshImage->getProofNoteForID(10000), waiting);
    EXPECT_EQ(freshImage->getProofSignoffForID(20000), signoff);

    // The refresh names the image with an empty list of notes. That may clear the notes the server
    // knows, but not one it has not numbered yet.
    parseNotes(live, "<root><image proofImageID='2001'><notes/></image></root>");
    EXPECT_EQ(freshImage->getProofNoteForID(10000), waiting) << "a notes refresh dropped the waiting note";

    // The test lets go of its pointer to the old image. From here on the new one has to match the
    // ids by itself: the first, 7100, goes to the note and the second, 7101, to the sign-off.
    image.reset();
    freshImage->receivedNewNoteIDFromServer(7100);
    EXPECT_EQ(waiting->NoteID, 7100);
    EXPECT_EQ(freshImage->getProofNoteForID(7100), waiting);
    freshImage->receivedNewNoteIDFromServer(7101);
    EXPECT_EQ(freshImage->getProofSignoffForID(7101), signoff);
}

namespace {

// The live parameters as received (the preferences' text), then updated from a proof
// update's fresh ones, whose preferences the session gives after it worked on its live ones.
void updateAfterSession(qorViewerParams& live, const std::string& received,
                        const std::function<std::string(qorServerPrefs&)>& session)
{
    // The live preferences have to be parsed first, because this text becomes the "last received"
    // one that the update compares with.
    live.serverPrefs.parse(received);
    qorViewerParams fresh;
    // The session's work is done before the fresh text exists, so a case can return a text that
    // came out of its own uploads.
    fresh.serverPrefs.parse(session(live.serverPrefs));
    live.updateFrom(fresh);
}

} // namespace

// The live print-process list carries what the session changed (a process made in the editor
// and not saved yet, a list uploaded that the server writes only after the description was
// made): a proof update whose server list text is the one last received, or one this session
// uploaded, keeps it; a list the server changed comes in whole.
TEST(ViewerParams, AProofUpdateKeepsTheSessionsProcessListUntilTheServersListChanges)
{
    const auto prefsOf = [](const std::string& listText) {
        return "<xmlPrefs><defaultProcessesV6>" + listText + "</defaultProcessesV6></xmlPrefs>";
    };
    // Builds the server's text with the program's own encoder. Equal names thus give equal text,
    // and the update can recognise the list by comparing texts.
    const auto prefsWith = [&](const std::vector<std::string>& names) {
        std::vector<qorPrintProcess> list;
        for (const auto& name : names) {
            qorPrintProcess process;
            process.mName = name;
            process.mCurves["All"] = "0|0|100|100";
            list.push_back(process);
        }
        return prefsOf(qorServerPrefs::printProcesses2String64(list));
    };
    const std::string received = prefsWith({"Newsprint"});
    // The new process is a copy of "Newsprint" added under its own name, "Process #1". It is in
    // the live list and in no text until an upload is made.
    const auto make = [](qorServerPrefs& live) {
        qorPrintProcess made;
        made.mName = "Newsprint";
        live.addPrintProcess(made, "Process #1");
    };
    struct Case {
        const char* what;
        // What the session did to its live list; gives the fresh description's preferences.
        std::function<std::string(qorServerPrefs&)> session;
        std::vector<std::string> expected;
    };
    // "Offset/Gravure" and "Flexo/InkJet" are in none of the texts; parsing puts them after the
    // server's processes. "Process #1" comes behind them in the first case because it was added
    // after the parsing.
    const std::vector<Case> cases = {
        {"the server's list as last received",
         [&](qorServerPrefs& live) {
             make(live);
             return received;
         },
         {"Newsprint", "Offset/Gravure", "Flexo/InkJet", "Process #1"}},
        {"a list the server changed",
         [&](qorServerPrefs& live) {
             make(live);
             // This text is neither the one received nor one uploaded, so the server's list
             // replaces the live one and the unsaved "Process #1" is lost with it.
             return prefsWith({"Newsprint", "Coated"});
         },
         {"Newsprint", "Coated", "Offset/Gravure", "Flexo/InkJet"}},
        // A process saved, then deleted: the description that answers the delete was read
        // after the save's write and before the delete's.
        {"a list this session uploaded before its last upload",
         [&](qorServerPrefs& live) {
             make(live);
             const std::string saved = live.printProcessesToUpload();
             live.removePrintProcess("Process #1");
             // The result is not needed; the call counts as the second upload. The fresh text then
             // equals the first upload, not the latest, so every text uploaded has to be
             // remembered. Taking this one in would bring the deleted process back.
             live.printProcessesToUpload();
             return prefsOf(saved);
         },
         {"Newsprint", "Offset/Gravure", "Flexo/InkJet"}},
        {"a list the server changed after this session's upload",
         [&](qorServerPrefs& live) {
             make(live);
             // Having uploaded a list does not shield it: "Coated" alone matches no text this
             // session knows, so it comes in whole.
             live.printProcessesToUpload();
             return prefsWith({"Coated"});
         },
         {"Coated", "Offset/Gravure", "Flexo/InkJet"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qorViewerParams live;
        updateAfterSession(live, received, c.session);
        std::vector<std::string> names;
        for (const auto& process : live.serverPrefs.printProcesses)
            names.push_back(process.mName);
        EXPECT_EQ(names, c.expected);
    }
}

// The colour-sort map is uploaded whole in the same two steps: a sorting made in this session
// stays while a proof update brings the map text last received or one this session uploaded,
// and later uploads keep it; a map the server changed comes in whole.
TEST(ViewerParams, AProofUpdateKeepsTheSessionsColourSortingsUntilTheServersMapChanges)
{
    const auto prefsOf = [](const std::string& mapText) {
        return "<xmlPrefs><colorSortMap>" + mapText + "</colorSortMap></xmlPrefs>";
    };
    const std::string received = prefsOf("papers:name");
    struct Case {
        const char* what;
        std::function<std::string(qorServerPrefs&)> session;
        std::map<std::string, std::string> expected;
    };
    const std::vector<Case> cases = {
        {"the server's map as last received, the sorting's upload not yet written",
         [&](qorServerPrefs& live) {
             live.colorSortMap["spots"] = "tag";
             live.colorSortMapToUpload();
             // The old text arrives although "spots" has been uploaded, as it was read before that
             // write. It equals the text last received, so the live map with both sortings stays.
             return received;
         },
         {{"papers", "name"}, {"spots", "tag"}}},
        {"a map this session uploaded before its last upload",
         [&](qorServerPrefs& live) {
             live.colorSortMap["spots"] = "tag";
             const std::string first = live.colorSortMapToUpload();
             live.colorSortMap["inks"] = "name";
             live.colorSortMapToUpload();
             // The first upload holds "papers" and "spots", the second also "inks". The update
             // brings the first one back, and "inks" must survive it.
             return prefsOf(first);
         },
         {{"inks", "name"}, {"papers", "name"}, {"spots", "tag"}}},
        {"a map the server changed",
         [&](qorServerPrefs& live) {
             live.colorSortMap["spots"] = "tag";
             live.colorSortMapToUpload();
             // The value of "papers" differs from all texts known here, so the server's map is
             // taken and "spots" is gone, although it was uploaded.
             return prefsOf("papers:tag");
         },
         {{"papers", "tag"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qorViewerParams live;
        updateAfterSession(live, received, c.session);
        EXPECT_EQ(live.serverPrefs.colorSortMap, c.expected);
        // The next sorting's upload carries the ones kept.
        live.serverPrefs.colorSortMap["next"] = "name";
        // The upload is read back into new preferences and compared as a map, so the order of
        // entries in the text does not matter. In the last case it must hold "papers" as "tag" and
        // "next", with no trace of "spots".
        qorServerPrefs reread;
        reread.parse(prefsOf(live.serverPrefs.colorSortMapToUpload()));
        std::map<std::string, std::string> next = c.expected;
        next["next"] = "name";
        EXPECT_EQ(reread.colorSortMap, next);
    }
}
