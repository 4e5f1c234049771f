// The proof description, its companion documents and the notes-only update.
#include "server/qorProofDescription.h"

#include "foundation/Base64.h"
#include "server/qorProofXml.h"
#include "serverTestSupport.h"
#include "support/testSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace {

using lumivane_test::RecordingProofLink;
using lumivane_test::RecordingSessionHooks;

// Quotes and escapes a value, so that a whole XML document, such as permissions or preferences,
// can be carried inside one attribute as the server sends it.
std::string attr(const std::string& value) { return "\"" + xmlEscape(value) + "\""; }

std::string doc(const std::string& children)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><proofDescription>" + children + "</proofDescription>";
}

// A reading writes to two places: the viewer record and the session hooks, which stand for state
// shared by the whole session. Tests check both. Calling parse again reads into the same params,
// so a test that needs untouched defaults makes a qorViewerParams of its own.
struct DescriptionTest : ::testing::Test {
    RecordingSessionHooks hooks;
    std::shared_ptr<RecordingProofLink> link = std::make_shared<RecordingProofLink>();
    qorViewerParams params{link};

    bool parse(const std::string& children, const std::string* permissions = nullptr,
               const std::string* local = nullptr)
    {
        return parseViewerParms(params, doc(children), permissions, local);
    }
    // Lists the names in the order the record holds the images, which is the sorted order and not
    // that of the document.
    std::vector<std::string> imageNames() const
    {
        std::vector<std::string> names;
        for (const auto& image : params.images)
            names.push_back(image->name);
        return names;
    }
};

TEST_F(DescriptionTest, SampleProofFromTheTestServer)
{
    const std::string text = lumivane_test::readFile(lumivane_test::testDataDir() / "proof" / "description.xml");
    ASSERT_FALSE(text.empty());
    ASSERT_TRUE(parseViewerParms(params, text));

    EXPECT_EQ(params.server, "https://proofs.example.test");
    EXPECT_EQ(params.serverBuild(), "7B123");
    EXPECT_EQ(hooks.serverVersion, params.serverVersion);
    EXPECT_EQ(hooks.securityTicket, "TEST-TICKET-0001");
    EXPECT_TRUE(hooks.isServerAdministrator);
    EXPECT_TRUE(hooks.isCompanyAdministrator);
    EXPECT_TRUE(hooks.userIsProductionManager);
    EXPECT_EQ(params.fullName, "Pat Prepress");
    EXPECT_TRUE(params.supportsCompanies);

    EXPECT_FALSE(params.permissions.get(0));
    EXPECT_TRUE(params.permissions.get(2));
    // The sample stores a zoom of 1600 but does not grant the right that goes with it, so the
    // limit in force stays 550.
    EXPECT_FALSE(params.permissions.get(qorPermissions::kLimitMagnification));
    EXPECT_EQ(params.permissions.maxImageZoom, 1600);
    EXPECT_EQ(params.permissions.zoomLimit(), 550);
    EXPECT_EQ(params.serverPrefs.signoffModel, "6.2");
    EXPECT_EQ(params.serverPrefs.defaultRenderingIntent, 1);
    EXPECT_EQ(params.serverPrefs.inkWarning, 300);

    EXPECT_EQ(params.proofID, 101);
    EXPECT_EQ(params.inkCoverage, 320);
    EXPECT_EQ(params.proofCompanyId, "1");
    EXPECT_EQ(params.defaultPrintProcess, "Offset/Gravure");
    EXPECT_TRUE(params.usesServerDefaultPrintProcess);
    ASSERT_EQ(params.folders.size(), 2u);
    EXPECT_EQ(params.getProofFolderName(13), "Inside pages");
    EXPECT_EQ(params.users.size(), 2u);
    EXPECT_EQ(params.profiles.size(), 2u);
    EXPECT_EQ(params.magnification, "Best Fit");
    EXPECT_EQ(params.dateFormat, "%Y-%m-%d");

    ASSERT_EQ(params.images.size(), 1u);
    const auto& image = params.images[0];
    EXPECT_EQ(image->instance, link);
    EXPECT_EQ(image->proofID, 101);
    EXPECT_EQ(image->proofImageID, 2001);
    EXPECT_EQ(image->width, 600);
    EXPECT_EQ(image->renderingIntent, 1);
    EXPECT_TRUE(image->requiresSignoff);
    EXPECT_EQ(image->printProcess.mName, "Offset/Gravure");
    EXPECT_EQ(image->getSignoffStatus(), "pending");
    ASSERT_EQ(image->notes.size(), 2u);
    ASSERT_EQ(image->notes[0]->replies.size(), 1u);
    EXPECT_EQ(image->notes[0]->replies[0]->getText(), "Looks right on the calibrated display.");
    EXPECT_EQ(image->notes[1]->getText(), "Black frame must stay 100 K.");

    // The fixture's notes-only update carries the same notes: nothing changes.
    const std::string update = lumivane_test::readFile(lumivane_test::testDataDir() / "proof" / "notes_update.xml");
    // Holding the pointer lets the check below compare identity: an update without changes must
    // keep the very same note objects, not build equal ones.
    const auto before = image->notes[0];
    EXPECT_FALSE(parseNotes(params, update));
    EXPECT_EQ(image->notes[0], before);
}

// Gives each element without attributes, so the values checked are those taken for an absent
// attribute. An attribute that is present but unreadable can give another value, as the next test
// shows.
TEST_F(DescriptionTest, AttributeDefaults)
{
    ASSERT_TRUE(parse("<credentials/><proof/><users><user/></users><profiles><profile/></profiles>"
                      "<images><image/></images>"));
    EXPECT_EQ(params.inkCoverage, 400);
    EXPECT_EQ(params.illuminantCode, 4);
    EXPECT_EQ(params.lumValue, 160);
    EXPECT_FALSE(params.useMaxLum);
    EXPECT_EQ(params.users[0]->iconURL, "/UsersIcon/default.png");
    EXPECT_EQ(params.profiles[0]->profileID, 0);
    EXPECT_TRUE(params.profiles[0]->companies.empty());
    const auto& image = params.images[0];
    EXPECT_EQ(image->outputIntent, "n/a");
    EXPECT_EQ(image->renderingIntent, 1);
    EXPECT_EQ(image->name, "");
    EXPECT_FALSE(image->isClone);
    EXPECT_EQ(params.fullName, "");
    // The default process of the server preferences stands in for the image's own.
    EXPECT_EQ(image->printProcess.mName, "Offset/Gravure");
}

TEST_F(DescriptionTest, ProofAttributes)
{
    ASSERT_TRUE(parse("<proof id='55' illuminantCode='-1' useMaxLum='1' lumValue='x' requireCalibration='yes' "
                      "viewBooth='Viewmark D65' name='P &amp; Q' contentOnly='true'/>"));
    EXPECT_EQ(params.proofID, 55);
    // The code -1 is turned into 7, while an empty attribute, read further down, gives the default
    // 4 just as an absent one does.
    EXPECT_EQ(params.illuminantCode, 7);
    EXPECT_TRUE(params.useMaxLum);
    // Text that is not a number gives 0, not the default 160, which stands for a missing attribute
    // alone. In the same way "yes" does not count as true for requireCalibration.
    EXPECT_EQ(params.lumValue, 0);
    EXPECT_FALSE(params.requireCalibration);
    EXPECT_EQ(params.getViewboothCode(), "D65_VM");
    EXPECT_EQ(params.proofName, "P & Q");
    EXPECT_TRUE(params.contentOnly);
    ASSERT_TRUE(parse("<proof illuminantCode=''/>"));
    EXPECT_EQ(params.illuminantCode, 4);
}

TEST_F(DescriptionTest, DefaultPrintProcess)
{
    struct Case {
        const char* serverDefault; // in the server preferences, or null
        const char* proofDefault;  // attribute, or null
        const char* expected;
        bool usesServer;
    };
    // The proof's own choice wins unless it is absent, empty or _ServerDefault_; then the server's
    // is taken, and Offset/Gravure if the server names none. The old spelling "Flexo/Inkjet" is
    // corrected from either source. "Screen" is kept although no process of that name is defined
    // here.
    const Case cases[] = {
        {"Flexo/Inkjet", nullptr, "Flexo/InkJet", true},           {"Flexo/Inkjet", "", "Flexo/InkJet", true},
        {"Flexo/Inkjet", "_ServerDefault_", "Flexo/InkJet", true}, {nullptr, nullptr, "Offset/Gravure", true},
        {nullptr, "Flexo/Inkjet", "Flexo/InkJet", false},          {nullptr, "Screen", "Screen", false},
    };
    for (const Case& c : cases) {
        // A new record for each case, so that a default left by the previous case cannot satisfy
        // this one.
        qorViewerParams p;
        std::string prefs;
        if (c.serverDefault)
            prefs = "<p><defaultPrintProcess>" + std::string(c.serverDefault) + "</defaultPrintProcess></p>";
        std::string proof = "<proof";
        if (c.proofDefault)
            proof += " defaultPrintProcess=" + attr(c.proofDefault);
        proof += "/>";
        ASSERT_TRUE(parseViewerParms(p, doc("<credentials serverPrefs=" + attr(prefs) + "/>" + proof)));
        EXPECT_EQ(p.defaultPrintProcess, c.expected) << (c.proofDefault ? c.proofDefault : "(none)");
        EXPECT_EQ(p.usesServerDefaultPrintProcess, c.usesServer);
    }
}

TEST_F(DescriptionTest, Folders)
{
    // Only entries with a non-zero id, one equals sign and a name survive, here 5=A and 8=E.
    // Dropped are 0=B for its id, 6= for its empty name, 7=C=D for its second equals sign, and the
    // empty entry and the x for having none.
    ASSERT_TRUE(parse("<proof folders='5=A|0=B|6=|7=C=D|8=E||x'/>"));
    ASSERT_EQ(params.folders.size(), 2u);
    EXPECT_EQ(params.folders[0].id, 5);
    EXPECT_EQ(params.folders[0].name, "A");
    EXPECT_EQ(params.folders[1].id, 8);
    EXPECT_EQ(params.folders[1].name, "E");
    ASSERT_TRUE(parse("<proof folders='12=Cover|13=Inside pages'/><proof folders='14=Back'/>"));
    ASSERT_EQ(params.folders.size(), 1u); // rebuilt by each proof element
    EXPECT_EQ(params.folders[0].name, "Back");
}

TEST_F(DescriptionTest, FullName)
{
    // First and last name are joined by a space only when both are there. The username stands in
    // only when both are empty.
    const std::tuple<const char*, const char*, const char*, const char*> cases[] = {
        {"Pat", "", "pat", "Pat"},
        {"", "Prepress", "pat", "Prepress"},
        {"", "", "pat", "pat"},
        {"Pat", "Prepress", "pat", "Pat Prepress"},
    };
    for (const auto& [first, last, user, full] : cases) {
        qorViewerParams p;
        ASSERT_TRUE(parseViewerParms(p, doc("<credentials firstName=" + attr(first) + " lastName=" + attr(last) +
                                            " username=" + attr(user) + "/>")));
        EXPECT_EQ(p.fullName, full);
    }
}

TEST_F(DescriptionTest, ImageOrderCloneKeysAndNames)
{
    ASSERT_TRUE(parse("<images><image name='b.tif'/><image name='a.tif'/><image name='a (Clone).tif'/>"
                      "<image name='p.tif' pageNumber='10'/><image name='p.tif' pageNumber='9'/>"
                      "<image name='Say &quot;hi&quot;, it&apos;s 1+1=2 &amp; more'/></images>"));
    // Characters are replaced before sorting: both kinds of quote become a backquote, the comma
    // and plus sign an underscore, the equals sign and ampersand a hyphen. The capital S comes
    // before the small letters. Images of one name follow their page as a number, so 9 comes
    // before 10, which a text comparison would reverse.
    EXPECT_EQ(imageNames(), (std::vector<std::string>{"Say `hi`_ it`s 1_1-2 - more", "a (Clone).tif", "a.tif", "b.tif",
                                                      "p.tif", "p.tif"}));
    EXPECT_EQ(params.images[4]->pageNumber, 9);
    EXPECT_EQ(params.images[5]->pageNumber, 10);
}

TEST_F(DescriptionTest, RenderingIntents)
{
    ASSERT_TRUE(parse("<images><image name='1' renderingIntent='Perceptual'/>"
                      "<image name='2' renderingIntent='Relative Colorimetric'/>"
                      "<image name='3' renderingIntent='Absolute Colorimetric'/>"
                      "<image name='4' renderingIntent='Saturation'/><image name='5' renderingIntent=''/></images>"));
    std::vector<int32_t> intents;
    for (const auto& image : params.images)
        intents.push_back(image->renderingIntent);
    // For an image, Perceptual is 0, whereas the server preferences store it as 2. An unknown or
    // empty intent counts as Relative Colorimetric, 1.
    EXPECT_EQ(intents, (std::vector<int32_t>{0, 1, 3, 1, 1}));
}

TEST_F(DescriptionTest, ImagePrintProcesses)
{
    const std::string own = Base64::encode(
        "<root><process name='_ProjectDefault_'><channel id='Cyan' curve='0|0|100|90|' opacity='1'/></process></root>");
    const std::string gravure = Base64::encode(
        "<root><process name='Offset/Gravure'><channel id='All' curve='0|0|100|50|' opacity='0.5'/></process></root>");
    ASSERT_TRUE(parse("<proof defaultPrintProcess='Screen'/><images>"
                      "<image name='a' printProcesses=" +
                      attr(own) +
                      "/>"
                      "<image name='b' printProcesses=" +
                      attr(gravure) +
                      "/>"
                      "<image name='c' printProcesses='null'/><image name='d' printProcesses='%%'/></images>"));
    // The image's list names its process _ProjectDefault_, so it takes the proof's default name,
    // "Screen", and keeps the curve that came with it.
    const auto& a = params.images[0]->printProcess;
    EXPECT_EQ(a.mName, "Screen");
    EXPECT_TRUE(a.mIsDefault);
    EXPECT_EQ(a.mCurves.at("Cyan"), "0|0|100|90|");
    // A list entry with a built-in name is replaced by the server's process of that name. The
    // curve and the opacity 0.5 written in the image's list are not used: the opacity is 1.0 and
    // the process is read-only.
    const auto& b = params.images[1]->printProcess;
    EXPECT_EQ(b.mCurves.at("All"), "1|1|2|2|3|3|4|4|5|5|7|7|10|10|20|20|30|30|40|40|50|50|60|60|70|70|80|80|90|90|"
                                   "95|95|98|98|100|100|");
    EXPECT_FLOAT_EQ(b.mOpacities.at("All"), 1.0f);
    EXPECT_TRUE(b.mReadOnly);
    // "Screen" is not a server process: the server's default one is taken.
    EXPECT_EQ(params.images[2]->printProcess.mName, "Offset/Gravure");
    EXPECT_EQ(params.images[3]->printProcess.mName, "Offset/Gravure");
}

TEST_F(DescriptionTest, ProfilesRenamedByFingerprint)
{
    ASSERT_TRUE(parse("<profiles><profile Name='X' Fingerprint='f1' ProfileID='1' companies='3,x4,,5'/>"
                      "<profile Name='X' Fingerprint='f1' ProfileID='2'/>"
                      "<profile Name='X' Fingerprint='f2' ProfileID='3'/>"
                      "<profile Name='X' Fingerprint='f1' ProfileID='4'/></profiles>"
                      "<profiles><profile Name='X' Fingerprint='f9' ProfileID='5'/></profiles>"));
    std::vector<std::string> names;
    for (const auto& profile : params.profiles)
        names.push_back(profile->name + ":" + std::to_string(profile->profileID));
    // The table is kept per profiles element: the second element's X is taken as it is.
    EXPECT_EQ(names, (std::vector<std::string>{"X:1", "X:5", "X#2:2", "X#3:4"}));
    // Each part between commas gives one number: "x4" gives 4, and the empty part gives 0 rather
    // than being skipped.
    EXPECT_EQ(params.profiles[0]->companies, (std::vector<int32_t>{3, 4, 0, 5}));
}

// Local preferences replace the stored ones as a whole and are not merged with them. With both
// present, dateFormat and magnification come out empty although the stored document has values for
// them.
TEST_F(DescriptionTest, StoredAndLocalPreferences)
{
    const std::string stored = "<prefs><viewer dateFormat='%d.%m.%Y' language='german' magnification='400%' "
                               "imagePosition='center'/></prefs>";
    const std::string local = "<l><versions server='S (build 9Z999)'/><local language='french'/>"
                              "<viewBooth connection='usb' offset='12'/><image imagePosition='left'/></l>";
    ASSERT_TRUE(parse("<credentials xmlPrefs=" + attr(stored) + "/>", nullptr, &local));
    EXPECT_EQ(params.serverBuild(), "9Z999");
    // The versions element sets all the versions together. Attributes it does not carry clear
    // their fields instead of leaving the earlier value.
    EXPECT_EQ(params.viewerVersion, "");
    EXPECT_EQ(params.calibratorVersion, "");
    EXPECT_EQ(params.language, "french");
    EXPECT_EQ(params.dateFormat, "");
    // The language is reported to the session once, with the final choice; the stored "german" is
    // not announced first.
    EXPECT_EQ(hooks.languages, std::vector<std::string>{"french"});
    EXPECT_EQ(params.viewBoothConnection, "usb");
    EXPECT_EQ(params.viewBoothOffset, 12);
    EXPECT_EQ(params.magnification, "");
    EXPECT_EQ(params.imagePosition, "left");

    qorViewerParams storedOnly;
    ASSERT_TRUE(parseViewerParms(storedOnly, doc("<credentials xmlPrefs=" + attr(stored) + "/>")));
    // The stored "400%" is not taken over and the magnification stays "Best Fit", while language
    // and image position do come from the same element.
    EXPECT_EQ(storedOnly.magnification, "Best Fit");
    EXPECT_EQ(storedOnly.language, "german");
    EXPECT_EQ(storedOnly.imagePosition, "center");
}

// Rights come from the role in the credentials or from the permissions document of the launch.
// Having neither, or having one that cannot be read, must leave no rights, although a new record
// starts with all of them.
TEST_F(DescriptionTest, PermissionsFailClosedAndAreReadIndependently)
{
    const std::string grantFx = "<p><CanUseFx value='true'/></p>";
    const std::string role = "<p><CanOpenFiles value='true'/><CanEditSourceProfile value='true'/>"
                             "<CanEditTICLimit value='true'/></p>";
    const std::string garbage = "garbage";
    const std::string local = "<l><viewBooth connection='usb'/></l>";

    // Role permissions from the credentials.
    ASSERT_TRUE(parse("<credentials rolePermissions=" + attr(role) + "/>"));
    EXPECT_TRUE(params.permissions.get(2));
    EXPECT_TRUE(hooks.userIsProductionManager);

    // No credentials and no permissions document: no rights.
    qorViewerParams bare;
    ASSERT_TRUE(parseViewerParms(bare, doc("<proof/>")));
    EXPECT_FALSE(bare.permissions.get(2));
    // The hooks still held true from the first reading, so this shows that the flag is written on
    // every successful reading and not merely raised.
    EXPECT_FALSE(hooks.userIsProductionManager);

    // Empty or unreadable role permissions: no rights.
    for (const std::string& text : {std::string(), garbage}) {
        qorViewerParams p;
        ASSERT_TRUE(parseViewerParms(p, doc("<credentials rolePermissions=" + attr(text) + "/>")));
        EXPECT_FALSE(p.permissions.get(2));
        EXPECT_FALSE(p.permissions.get(qorPermissions::kUseFx));
    }

    // The launch's permissions document replaces the role's, even after unreadable
    // stored preferences; the local preferences still apply.
    qorViewerParams launched;
    ASSERT_TRUE(parseViewerParms(launched, doc("<credentials rolePermissions=" + attr(role) + " xmlPrefs='%%'/>"),
                                 &grantFx, &local));
    EXPECT_FALSE(launched.permissions.get(2));
    EXPECT_TRUE(launched.permissions.get(qorPermissions::kUseFx));
    EXPECT_EQ(launched.viewBoothConnection, "usb");

    qorViewerParams broken;
    // An unreadable launch document is not passed over in favour of the role: the rights the role
    // had granted are withdrawn as well.
    ASSERT_TRUE(parseViewerParms(broken, doc("<credentials rolePermissions=" + attr(role) + "/>"), &garbage));
    EXPECT_FALSE(broken.permissions.get(2));
}

TEST_F(DescriptionTest, UnreadableDescriptionLeavesTheRecord)
{
    // The third text is given with its length because a plain literal would end at the first null
    // character and become the empty string already tested. In all three cases the record keeps
    // its constructed values, including the rights, so a caller must look at the result before
    // using it.
    for (const std::string& text : {std::string(), std::string("no markup"), std::string("\0\0", 2)}) {
        qorViewerParams p;
        EXPECT_FALSE(parseViewerParms(p, text));
        EXPECT_TRUE(p.permissions.get(2));
        EXPECT_EQ(p.serverVersion, "KX Proof Server 6.0.1 (build 6A096)");
    }
    // A root without children still reads, and grants nothing.
    ASSERT_TRUE(parseViewerParms(params, "<empty/>"));
    EXPECT_FALSE(params.permissions.get(2));
}

std::string noteXml(const std::string& attrs) { return "<note " + attrs + "/>"; }

TEST_F(DescriptionTest, NotesRepliesAndSignoffs)
{
    const std::string markup = "<markup><text>5 &lt; 6 &amp; \"fine\"</text>"
                               "<snapshot type=\"fx\" zoom=\"2\" object_rotation=\"1,2\"/></markup>";
    // Notes are read in one pass, and a reply is attached to a top-level note already read. Note
    // 11 is dropped where it precedes note 10 and accepted after it. Note 12 names a reply as its
    // parent and is dropped, so replies go one level deep.
    ASSERT_TRUE(
        parse("<images><image proofImageID='7'><notes>" +
              noteXml("NoteID='11' ParentNoteID='10'") + // before its parent: dropped
              noteXml("NoteID='10' ParentNoteID='-1' deleted='true' lockObjectForUser='1' markupXML=" + attr(markup)) +
              noteXml("NoteID='11' ParentNoteID='10' deleted='1'") + noteXml("NoteID='12' ParentNoteID='11'") +
              noteXml("NoteID='13'") + // no parent attribute: 0, no such note
              "</notes><signoffs><signoff NoteID='20' signoffStatus='Approved' void='1'/><signoff NoteID='21'/>"
              "</signoffs><other/></image></images>"));
    const auto& image = params.images.at(0);
    ASSERT_EQ(image->notes.size(), 1u);
    const auto& top = image->notes[0];
    // The deleted flag is set by "1", as the reply below shows; the word "true" on this note does
    // not set it.
    EXPECT_FALSE(top->deleted);
    EXPECT_TRUE(top->lockObjectForUser);
    EXPECT_EQ(top->getText(), "5 < 6 & \"fine\"");
    EXPECT_TRUE(top->isFx);
    EXPECT_FLOAT_EQ(top->zoom, 2.0f);
    EXPECT_FLOAT_EQ(top->object_rotation[1], 2.0f);
    // The attribute gives two numbers for three components, and the one without a value reads as
    // 0.
    EXPECT_FLOAT_EQ(top->object_rotation[2], 0.0f);
    ASSERT_EQ(top->replies.size(), 1u);
    EXPECT_TRUE(top->replies[0]->deleted);
    ASSERT_EQ(image->signoffs.size(), 2u);
    EXPECT_TRUE(image->signoffs[0]->isVoid);
    EXPECT_EQ(image->signoffs[0]->signoffStatus, "Approved");
    EXPECT_FALSE(image->signoffs[1]->isVoid);
}

// A markup too long for the parser is left out of its note alone, and named: the image, its
// other notes and the images after it are read as written.
TEST_F(DescriptionTest, OversizedMarkupIsLeftOutAndNamed)
{
    // Builds a markup whose length as written in the document, entities included, is exactly the
    // size asked for. The size must be at least the 29 characters of the two tags, because the
    // subtraction is unsigned.
    const auto markupOf = [](size_t bytes) {
        const std::string open = "&lt;markup&gt;", close = "&lt;/markup&gt;";
        return open + std::string(bytes - open.size() - close.size(), 'a') + close;
    };
    // One byte over the limit is the smallest markup that is left out. The last case uses the
    // limit itself, so the two together fix the boundary.
    const std::string huge = markupOf(kMaxMarkupBytes + 1);
    const std::string kept = "&lt;markup&gt;&lt;text&gt;kept&lt;/text&gt;&lt;/markup&gt;";
    // Each case adds its notes and sign-offs beside a fixed note 11 with a small markup. That note
    // is part of the item count: the third case has notes 10 and 11, reply 12 and sign-off 20,
    // which makes 4.
    const struct {
        const char* what;
        std::string notes, signoffs;
        std::vector<int> leftOut; // NoteIDs whose markup is gone
        size_t items;             // notes, replies and sign-offs read
        const char* problem;
    } cases[] = {
        {"a note's, double quotes",
         "<note NoteID=\"10\" ParentNoteID=\"-1\" markupXML=\"" + huge + "\"/>",
         "",
         {10},
         2,
         "the markup of note 10 is larger than 10 MB and was left out"},
        {"before its NoteID, single quotes",
         "<note\n markupXML = '" + huge + "' NoteID='10' ParentNoteID='-1'/>",
         "",
         {10},
         2,
         "the markup of note 10 is larger than 10 MB and was left out"},
        {"a reply's and a sign-off's",
         "<note NoteID='10' ParentNoteID='-1'/><note NoteID='12' ParentNoteID='10' markupXML='" + huge + "'/>",
         "<signoff NoteID='20' markupXML='" + huge + "'/>",
         {12, 20},
         4,
         "the markups of notes 12 and 20 are larger than 10 MB and were left out"},
        {"at the largest size read",
         "<note NoteID='10' ParentNoteID='-1' markupXML='" + markupOf(kMaxMarkupBytes) + "'/>",
         "",
         {},
         2,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qorViewerParams p{link};
        std::string problem;
        ASSERT_TRUE(parseViewerParms(p,
                                     doc("<images><image proofImageID='7' name='a.tif'><notes>" + c.notes +
                                         "<note NoteID='11' ParentNoteID='-1' markupXML='" + kept + "'/></notes>" +
                                         "<signoffs>" + c.signoffs + "</signoffs></image>" +
                                         "<image proofImageID='8' name='b.tif'/></images>"),
                                     nullptr, nullptr, &problem));
        EXPECT_EQ(problem, c.problem);
        ASSERT_EQ(p.images.size(), 2u);
        const auto& image = p.images[0];
        std::vector<std::shared_ptr<qorProofNoteBase>> items;
        for (const auto& note : image->notes) {
            items.push_back(note);
            // Replies are held by their note and are not in the image's list, so they are gathered
            // here with the sign-offs to be checked in one loop.
            items.insert(items.end(), note->replies.begin(), note->replies.end());
        }
        items.insert(items.end(), image->signoffs.begin(), image->signoffs.end());
        bool keptRead = false;
        for (const auto& item : items) {
            const bool gone = std::find(c.leftOut.begin(), c.leftOut.end(), item->NoteID) != c.leftOut.end();
            if (gone) {
                EXPECT_EQ(item->markupXML, "") << item->NoteID;
            } else if (item->NoteID == 10 && c.leftOut.empty()) {
                // The largest read comes whole, its "&lt;" and "&gt;" read as characters.
                EXPECT_EQ(item->markupXML.size(), kMaxMarkupBytes - 12);
            }
            keptRead |= item->NoteID == 11 && item->markupXML == "<markup><text>kept</text></markup>";
        }
        EXPECT_EQ(items.size(), c.items);
        // Checked after the loop over the items, because the small markup sits on one note and
        // must be found once among them whatever was left out elsewhere.
        EXPECT_TRUE(keptRead);
    }
}

// Starts from an image 7 with top-level notes 10 and 12 and reply 11 under note 10. The updates
// are built by the same functions, so an update made from base() without arguments repeats the
// notes already read.
struct NotesUpdateTest : DescriptionTest {
    void SetUp() override
    {
        ASSERT_TRUE(parse("<images><image proofImageID='7'><notes>" + base() + "</notes></image></images>"));
    }
    // The first argument adds attributes to reply 11, the second to note 10, and the third sets
    // the modification date of note 10. Note 12 is the same in each variant.
    static std::string base(const std::string& replyExtra = "", const std::string& topExtra = "",
                            const std::string& topModDate = "m1")
    {
        return noteXml("NoteID='10' ParentNoteID='-1' modDate='" + topModDate + "' markupXML='&lt;markup/&gt;' " +
                       topExtra) +
               noteXml("NoteID='11' ParentNoteID='10' modDate='m1' " + replyExtra) +
               noteXml("NoteID='12' ParentNoteID='-1' modDate='m1'");
    }
    // The sign-off is in each update so that a test can show it is ignored. The id chooses the
    // image, and 7 is the one the fixture has read.
    static std::string update(const std::string& notes, int id = 7)
    {
        return "<root><image proofImageID='" + std::to_string(id) + "'><notes>" + notes +
               "</notes>"
               "<signoffs><signoff NoteID='1'/></signoffs></image></root>";
    }
};

TEST_F(NotesUpdateTest, WhatCountsAsAChange)
{
    struct Case {
        std::string notes;
        bool replaced;
    };
    // A change of modification date, deleted flag, markup or order replaces the notes, and the
    // markup case shows that replies are compared too. A different type, creation date or username
    // alone does not, so such an edit is not seen until the date changes as well.
    const Case cases[] = {
        {base(), false},
        {base("noteType='other'", "createDate='yesterday' Username='sam'"), false},
        {base("", "", "m2"), true},
        {base("", "deleted='1'"), true},
        {base("markupXML='&lt;markup&gt;&lt;text&gt;x&lt;/text&gt;&lt;/markup&gt;'"), true},
        {noteXml("NoteID='12' ParentNoteID='-1' modDate='m1'") +
             noteXml("NoteID='10' ParentNoteID='-1' modDate='m1' markupXML='&lt;markup/&gt;'") +
             noteXml("NoteID='11' ParentNoteID='10' modDate='m1'"),
         true},
    };
    for (const Case& c : cases) {
        SetUp();
        params.images.clear();
        ASSERT_TRUE(parse("<images><image proofImageID='7'><notes>" + base() + "</notes></image></images>"));
        const auto image = params.images.at(0);
        // Copies the pointers and so keeps the old notes alive. The comparison below then tests
        // whether the same objects are still in place, and a new note cannot happen to get an old
        // one's address.
        const auto before = image->notes;
        EXPECT_EQ(parseNotes(params, update(c.notes)), c.replaced) << c.notes;
        EXPECT_EQ(image->notes == before, !c.replaced);
        EXPECT_TRUE(image->signoffs.empty()); // sign-offs are not read from the update
    }
}

TEST_F(NotesUpdateTest, UnknownImageOrUnreadableUpdate)
{
    // The updates for image 99 and for image 7 below carry the date m9, which would count as a
    // change. That nothing is replaced is therefore due to the target or the text, not to equal
    // notes.
    const auto before = params.images.at(0)->notes;
    EXPECT_FALSE(parseNotes(params, update(base("", "", "m9"), 99)));
    EXPECT_FALSE(parseNotes(params, ""));
    EXPECT_FALSE(parseNotes(params, "<<<"));
    EXPECT_EQ(params.images.at(0)->notes, before);
    // The last image element decides the target.
    const std::string two = "<root><image proofImageID='7'><notes>" + base("", "", "m9") +
                            "</notes></image><image proofImageID='99'/></root>";
    EXPECT_FALSE(parseNotes(params, two));
}

TEST_F(NotesUpdateTest, AnOversizedMarkupIsLeftOutOfTheUpdateAlone)
{
    const std::string huge = "&lt;markup&gt;" + std::string(kMaxMarkupBytes, 'a') + "&lt;/markup&gt;";
    ASSERT_TRUE(parseNotes(
        params, update(base("", "", "m2") + noteXml("NoteID='13' ParentNoteID='-1' markupXML='" + huge + "'"))));
    const auto& notes = params.images.at(0)->notes;
    // Three top-level notes: 10, 12 and the new 13, while 11 remains a reply. Leaving out the
    // markup does not drop its note or stop the others from being updated.
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0]->modDate, "m2");
    EXPECT_EQ(notes[0]->markupXML, "<markup/>");
    EXPECT_EQ(notes[2]->NoteID, 13);
    EXPECT_EQ(notes[2]->markupXML, "");
}

// An update puts new note objects into the image and does not write into the old ones. Code that
// still holds a note keeps reading its former content, here the date m1, and has to fetch the note
// again to see m2.
TEST_F(NotesUpdateTest, ReplacedNotesStayValidWhileHeld)
{
    std::shared_ptr<qorProofNote> held = params.images.at(0)->notes.at(0);
    ASSERT_TRUE(parseNotes(params, update(base("", "", "m2"))));
    EXPECT_EQ(held->NoteID, 10);
    EXPECT_EQ(held->modDate, "m1");
    EXPECT_EQ(params.images.at(0)->notes.at(0)->modDate, "m2");
}

} // namespace

// An error page can be well-formed, so being readable is not enough to recognise a description.
// The test is whether the root has one of the known elements as a direct child; the name of the
// root does not matter.
TEST(ProofDescriptionText, AnErrorPageInPlaceOfTheDescriptionIsToldApart)
{
    const struct {
        const char* text;
        bool holds;
    } cases[] = {
        {"<proofDescription><proof id='101'/></proofDescription>", true},
        // Any root, and any one of the elements read, is a description (a partial one included).
        {"<root><images/></root>", true},
        {"<x><credentials username='pat'/></x>", true},
        {"<html>\n<head><title>500 Internal Server Error</title></head>\n<body>\n"
         "<h1>Internal Server Error</h1>\n</body>\n</html>\n",
         false},
        // Only children of the root count: the elements' names deeper in a page do not.
        {"<html><body><proof id='1'/></body></html>", false},
        {"<proofDescription/>", false},
        {"not xml at all", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(holdsProofDescription(c.text), c.holds);
    }
}

namespace {

// Every field the reading fills in, one "name=value" line each, so that two readings of one
// text compare field by field and a difference names its field.
std::vector<std::string> fieldsOf(const qorViewerParams& p)
{
    std::vector<std::string> out;
    // Turns any value that can be streamed into a line of text, so flags appear as 0 or 1. A field
    // without a line here takes no part in the comparisons of the tests below.
    auto add = [&out](const std::string& name, const auto& value) {
        std::ostringstream line;
        line << name << "=" << value;
        out.push_back(line.str());
    };
    add("server", p.server);
    add("securityTicket", p.securityTicket);
    add("username", p.username);
    add("fullName", p.fullName);
    add("proofID", p.proofID);
    add("proofName", p.proofName);
    add("defaultPrintProcess", p.defaultPrintProcess);
    add("magnification", p.magnification);
    add("dateFormat", p.dateFormat);
    // The first eight slots stand for the whole set of rights in the comparison.
    for (int right = 0; right < 8; ++right)
        add("permission" + std::to_string(right), p.permissions.get(right));
    for (const auto& [id, name] : p.folders)
        add("folder" + std::to_string(id), name);
    for (const auto& user : p.users)
        add("user", user->username + " " + user->iconURL);
    for (const auto& profile : p.profiles)
        add("profile", std::to_string(profile->profileID) + " " + profile->name + " " + profile->fingerprint);
    for (size_t i = 0; i < p.images.size(); ++i) {
        const qorProofImage& m = *p.images[i];
        // The image's index is part of each name, so two readings that hold the same images in a
        // different order are reported as different.
        const std::string at = "image" + std::to_string(i) + ".";
        add(at + "proofID", m.proofID);
        add(at + "imageID", m.imageID);
        add(at + "proofImageID", m.proofImageID);
        add(at + "parentFileID", m.parentFileID);
        add(at + "parentFileVersion", m.parentFileVersion);
        add(at + "name", m.name);
        add(at + "description", m.description);
        add(at + "imageLocation", m.imageLocation);
        add(at + "size", std::to_string(m.width) + "x" + std::to_string(m.height) + "@" + std::to_string(m.dpi));
        add(at + "channels", std::to_string(m.samplesPerPixel) + "/" + std::to_string(m.numChannels) + "/" +
                                 std::to_string(m.bitsPerChannel));
        add(at + "pages", std::to_string(m.pageNumber) + "/" + std::to_string(m.totalPages));
        add(at + "locked", m.locked);
        add(at + "profiles",
            std::to_string(m.srcProfID) + "/" + std::to_string(m.customProfID) + "/" + std::to_string(m.simProfID));
        add(at + "folderID", m.folderID);
        add(at + "isClone", m.isClone);
        add(at + "renderingIntent", m.renderingIntent);
        add(at + "printProcesses", m.printProcesses);
        add(at + "printProcess", m.printProcess.mName + (m.printProcess.mReadOnly ? " read-only" : ""));
        for (const auto& [channel, curve] : m.printProcess.mCurves)
            add(at + "curve." + channel, curve);
        for (const auto& [channel, opacity] : m.printProcess.mOpacities)
            add(at + "opacity." + channel, opacity);
        add(at + "paperColor", m.paperColorName + "|" + m.paperColorData);
        add(at + "channelLists", m.hiddenChannels + "|" + m.opaqueChannels + "|" + m.fxChannels);
        add(at + "requiresSignoff", m.requiresSignoff);
        add(at + "xmlSignoffStatus", m.xmlSignoffStatus);
        add(at + "viewedBy", m.viewedBy);
        add(at + "outputIntent", m.outputIntent);
        for (const auto& note : m.notes) {
            add(at + "note", std::to_string(note->NoteID) + " " + note->getText());
            for (const auto& reply : note->replies)
                add(at + "reply", std::to_string(reply->NoteID) + " " + reply->getText());
        }
        for (const auto& signoff : m.signoffs)
            add(at + "signoff", std::to_string(signoff->NoteID) + " " + signoff->getComments());
    }
    return out;
}

// Holds the result as plain text, detached from the viewer record and the hooks, which end with
// the function that made it.
struct Reading {
    bool read = false;
    std::string problem;
    std::vector<std::string> fields;
};

// One reading of the text, the images' attributes taken from the parser or from the tree.
Reading readWith(bool fromParser, const std::string& text)
{
    // The switch is global, so its value is put back afterwards; otherwise later tests would run
    // in the mode of the last reading.
    const bool saved = gProofImagesReadFromParser;
    gProofImagesReadFromParser = fromParser;
    // Each reading has hooks and a record of its own. Nothing the first one wrote can then make
    // the second appear equal.
    RecordingSessionHooks hooks;
    qorViewerParams params(std::make_shared<RecordingProofLink>());
    Reading reading;
    reading.read = parseViewerParms(params, text, nullptr, nullptr, &reading.problem);
    reading.fields = fieldsOf(params);
    gProofImagesReadFromParser = saved;
    return reading;
}

void expectSameReading(const std::string& text)
{
    // The reading from the tree serves as the reference, and the one from the parser has to match
    // it in success, in the problem text and in each field, for damaged text as well.
    const Reading plain = readWith(false, text);
    const Reading quick = readWith(true, text);
    EXPECT_EQ(quick.read, plain.read);
    EXPECT_EQ(quick.problem, plain.problem);
    EXPECT_EQ(quick.fields, plain.fields);
}

// The shared sample's image repeated: names out of order, some images sharing a sort key
// (name, page and version) with another, folders, versions and pages of their own.
std::string manyImages(int count, bool sharedKeys)
{
    const std::string sample = lumivane_test::readFile(lumivane_test::testDataDir() / "proof" / "description.xml");
    const size_t open = sample.find("<images>");
    const size_t close = sample.find("</images>");
    // The empty result tells the caller that the sample has no image list.
    if (open == std::string::npos || close == std::string::npos)
        return {};
    // The 8 is the length of "<images>", so the copy begins just after the tag and ends before the
    // closing one.
    const std::string image = sample.substr(open + 8, close - open - 8);
    // Replaces the value of the first attribute of that name, which must be present and in double
    // quotes. The leading space keeps "name" from matching the end of a longer attribute name. The
    // 3 covers the space, the equals sign and the quote: for "name" the value starts 7 characters
    // after the match.
    auto replaced = [](std::string text, const std::string& attr, const std::string& value) {
        const size_t at = text.find(" " + attr + "=\"");
        const size_t from = at + attr.size() + 3;
        return text.replace(from, text.find('"', from) - from, value);
    };
    std::string images;
    for (int i = 0; i < count; ++i) {
        // Every fiftieth image shares the name, page and version of the one before it.
        const int key = sharedKeys && i % 50 == 7 ? i - 1 : i;
        std::string one = replaced(image, "proofImageID", std::to_string(20000 + i));
        // Multiplying by 7919 scatters the numbers: for 1000 images, key 1 gives 919 and key 2
        // gives 838. As 7919 shares no factor with 1000 or 300, different keys get different
        // numbers. Every third key gets the clone suffix.
        one =
            replaced(one, "name", "image" + std::to_string((key * 7919) % count) + (key % 3 ? ".tif" : " (Clone).tif"));
        one = replaced(one, "folderID", std::to_string(100 + i % 20));
        one = replaced(one, "parentFileVersion", std::to_string(key % 4));
        one = replaced(one, "pageNumber", std::to_string(1 + key % 5));
        images += one;
    }
    return sample.substr(0, open + 8) + images + sample.substr(close);
}

} // namespace

TEST(ProofDescriptionReading, TakingTheImagesAttributesFromTheParserReadsWhatTheTreeReads)
{
    RecordingSessionHooks quiet;
    // Another global switch, turned on again at the end of the test.
    gProofModelDiagnostics = false;
    const std::string sample = lumivane_test::readFile(lumivane_test::testDataDir() / "proof" / "description.xml");
    ASSERT_FALSE(sample.empty());
    const std::string thousand = manyImages(1000, false);
    const std::string withSharedKeys = manyImages(300, true);
    ASSERT_FALSE(thousand.empty());
    // The large description really is read in full, in the exchange order.
    const Reading large = readWith(true, thousand);
    ASSERT_TRUE(large.read);
    EXPECT_EQ(std::count_if(large.fields.begin(), large.fields.end(),
                            [](const std::string& f) { return f.find(".proofImageID=") != std::string::npos; }),
              1000);

    // The tag is left open, so each case can add attributes and close it, or leave it damaged.
    const std::string image = "<image proofImageID='7' name='n.tif' ";
    // The cases cover what a parser and a finished tree could report differently: references and
    // white space in values, prefixes, defaults from a DTD, images outside the list, and text that
    // breaks off. The one cut to 120 characters ends inside the first attribute name of its second
    // image, after one complete image.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"the sample", sample},
        {"1,000 images", thousand},
        {"images sharing sort keys", withSharedKeys},
        {"references in values",
         doc("<images>" + image +
             "description='A &amp; B &lt;c&gt; &#38; &#x26;amp; &quot;q&quot; &#233;' "
             "imageLocation='tab&#9;line&#10;end' outputIntent='raw\tline\nend' viewedBy='&apos;'/></images>")},
        {"prefixed and repeated names",
         "<proofDescription xmlns:a='urn:a' xmlns:b='urn:b'><images>"
         "<image a:name='first' b:name='second' proofImageID='1' name='plain' u:description='unbound' "
         "description='own' a:imageID='5'/>"
         "<a:image proofImageID='2' name='bound prefix'/><u:image proofImageID='3' name='unbound prefix'/>"
         "</images></proofDescription>"},
        {"defaults from the DTD",
         "<!DOCTYPE proofDescription [<!ATTLIST image outputIntent CDATA 'from the DTD' dpi CDATA '72'>]>"
         "<proofDescription><images><image proofImageID='1' dpi='300'/><image/></images></proofDescription>"},
        {"images outside the images list",
         doc("<other><image proofImageID='9'/></other><images><group><image proofImageID='8'/></group>" + image +
             "/></images><images>" + image + "description='second list'/></images>")},
        {"damaged text", doc("<images>" + image + "description='&nope; x'/>" + image + "width='12") + "<"},
        {"cut short", doc("<images>" + image + "/>" + image + "description='last'><notes>").substr(0, 120)},
        {"entities declared", "<!DOCTYPE d [<!ENTITY e 'x'>]><d><images><image name='&e;'/></images></d>"},
        {"no description", "<html><body><images><image/></images></body></html>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expectSameReading(c.text);
    }
    gProofModelDiagnostics = true;
}

// An update is checked before anything is written. Text without a description must leave both the
// record and the session's ticket alone, even where it holds a credentials element deeper down, as
// the page with T3 does, or a damaged one, as with T4.
TEST(ProofDescriptionText, AProofUpdateWithoutADescriptionWritesNothing)
{
    RecordingSessionHooks hooks;
    const std::string sample = lumivane_test::readFile(lumivane_test::testDataDir() / "proof" / "description.xml");
    const struct {
        std::string text;
        bool read;
    } cases[] = {
        {sample, true},
        {"<x><credentials securityTicket='T2' username='pat'/></x>", true},
        {"<root><images/></root>", true},
        {"<html><head><title>500</title></head><body><proof id='1'/><credentials securityTicket='T3'/></body></html>",
         false},
        {"<proofDescription/>", false},
        {"<credentials securityTicket='T4'", false},
        {"not xml at all", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 80));
        // The hooks are shared by all the cases, so a known ticket is set before each one; finding
        // it unchanged proves that this case wrote nothing there.
        hooks.securityTicket = "before";
        qorViewerParams fresh(std::make_shared<RecordingProofLink>());
        // Taken before the update, as a picture of a newly made record to compare with after a
        // refused one.
        const std::vector<std::string> untouched = fieldsOf(fresh);
        ASSERT_EQ(parseProofUpdate(fresh, c.text), c.read);
        // The refusal and the separate check must agree for each text, so that a caller may ask
        // either and get the same decision.
        EXPECT_EQ(holdsProofDescription(c.text), c.read);
        if (c.read) {
            // Read as the opening of a proof reads it.
            qorViewerParams opened(std::make_shared<RecordingProofLink>());
            ASSERT_TRUE(parseViewerParms(opened, c.text));
            EXPECT_EQ(fieldsOf(fresh), fieldsOf(opened));
        } else {
            EXPECT_EQ(fieldsOf(fresh), untouched);
            EXPECT_EQ(hooks.securityTicket, "before");
        }
    }
}
