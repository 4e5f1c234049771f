// Notes and sign-offs with their stored fragments, and the page calls of a proof image.
#include "server/qorProofImage.h"

#include "foundation/Base64.h"
#include "foundation/mediaClock.h"
#include "server/qorProofXml.h"
#include "server/qorServerPrefs.h"
#include "serverTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>

namespace {

using lumivane_test::decodedArgument;
using lumivane_test::RecordingProofLink;

// A page call of the form name(number) or name(number,'base64') or name('base64');
bool safePageCall(const std::string& s)
{
    size_t i = 0;
    while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i])))
        ++i;
    if (i == 0 || i >= s.size() || s[i++] != '(')
        return false;
    auto base64 = [&]() {
        if (i >= s.size() || s[i++] != '\'')
            return false;
        while (i < s.size() &&
               (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '+' || s[i] == '/' || s[i] == '='))
            ++i;
        return i < s.size() && s[i++] == '\'';
    };
    if (i < s.size() && s[i] == '\'') {
        if (!base64())
            return false;
    } else {
        if (i < s.size() && s[i] == '-')
            ++i;
        const size_t digits = i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
            ++i;
        if (i == digits)
            return false;
        if (i < s.size() && s[i] == ',') {
            ++i;
            if (!base64())
                return false;
        }
    }
    return s.substr(i) == ");";
}

// Whether the text is well-formed XML (no recovery).
bool parses(const std::string& xml)
{
    xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, "UTF-8",
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    const bool ok = doc != nullptr;
    xmlFreeDoc(doc);
    return ok;
}

std::shared_ptr<qorProofNote> note(int32_t id, int32_t parent = -1)
{
    auto n = std::make_shared<qorProofNote>();
    n->NoteID = id;
    n->ParentNoteID = parent;
    return n;
}

struct ImageFixture : ::testing::Test {
    std::shared_ptr<RecordingProofLink> link = std::make_shared<RecordingProofLink>();
    qorProofImage image{link};
    void SetUp() override
    {
        image.proofID = 101;
        image.proofImageID = 2001;
    }
    // Every page call carries only numbers and Base64 texts, whatever the notes held.
    void TearDown() override
    {
        for (const std::string& script : link->scripts)
            EXPECT_TRUE(safePageCall(script)) << script;
    }
};

TEST(ProofNote, NewItemsCarryTypeRootAndTimes)
{
    qorProofNote n;
    EXPECT_EQ(n.noteType, "pageNote");
    EXPECT_EQ(n.markupRoot, "markup");
    EXPECT_EQ(n.ParentNoteID, -1);
    EXPECT_FLOAT_EQ(n.zoom, 1.0f);
    ASSERT_EQ(n.modDate.size(), 20u) << n.modDate;
    for (size_t i = 0; i < n.modDate.size(); ++i) {
        const char want = "0000-00-00T00:00:00Z"[i];
        EXPECT_TRUE(want == '0' ? std::isdigit(static_cast<unsigned char>(n.modDate[i])) != 0 : n.modDate[i] == want)
            << n.modDate;
    }
    EXPECT_EQ(n.createDate, n.modDate.substr(0, 10) + " " + n.modDate.substr(11, 8));
    qorProofSignoff s;
    EXPECT_EQ(s.noteType, "pageSignoff");
    EXPECT_EQ(s.markupRoot, "signoff");
}

TEST(ProofNote, SetTextWritesAndReplacesInPlace)
{
    qorProofNote n;
    n.setText("hello");
    EXPECT_EQ(n.markupXML, "<markup><text>hello</text></markup>");
    n.markupXML = "<markup><line x='1'/><text>old</text><arrow/></markup>";
    n.setText("new");
    EXPECT_EQ(n.markupXML, "<markup><line x=\"1\"/><text>new</text><arrow/></markup>");
    EXPECT_EQ(n.getText(), "new");
    // No section: the fragment stays.
    n.markupXML = "<other/>";
    n.setText("x");
    EXPECT_EQ(n.markupXML, "<other/>");
    EXPECT_EQ(n.getText(), "");
}

TEST(ProofNote, AwkwardTextKeepsTheFragmentReadable)
{
    // Characters XML cannot hold (control characters, broken UTF-8) come back as U+FFFD;
    // everything else as written.
    const std::string kR = "\xEF\xBF\xBD";
    const struct {
        std::string text, kept;
    } cases[] = {
        {"a < b & c", "a < b & c"},
        {"</text><snapshot type=\"fx\"/>", "</text><snapshot type=\"fx\"/>"},
        {"quote ' and \" > end", "quote ' and \" > end"},
        {"caf\xC3\xA9 &amp; literal", "caf\xC3\xA9 &amp; literal"},
        {"bell\x07 tab\t", "bell" + kR + " tab\t"},
        {"bad \xFF\x08 bytes", "bad " + kR + kR + " bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        qorProofNote n;
        n.setText(c.text);
        EXPECT_EQ(n.getText(), c.kept);
        EXPECT_TRUE(parses(n.markupXML)) << n.markupXML;
        n.parseFxData();
        EXPECT_FALSE(n.isFx);

        qorProofSignoff s;
        s.setStatus("Approved");
        s.setComments(c.text);
        EXPECT_EQ(s.getComments(), c.kept);
        EXPECT_EQ(s.getStatus(), "Approved"); // the status survives the awkward comment
        s.setSignee("Pat & \"Sam\"");
        EXPECT_EQ(s.getSignee(), "Pat & \"Sam\"");
        EXPECT_EQ(s.getComments(), c.kept);
        // An awkward status or signee leaves the comments readable too.
        s.setStatus(c.text);
        s.setSignee(c.text);
        EXPECT_EQ(s.getStatus(), c.kept);
        EXPECT_EQ(s.getSignee(), c.kept);
        EXPECT_EQ(s.getComments(), c.kept);
    }
}

TEST(ProofNote, EffectsSnapshotIsWrittenAndReadBack)
{
    qorProofNote n;
    n.isFx = true;
    n.environment = "studio \"A\"";
    n.zoom = 2.5f;
    n.curvature = 0.125f;
    n.object_rotation = {1, 0.5f, 0, 1};
    n.camera_rotation = {0, 0, 1, 0.333333333f};
    n.setText("look");
    EXPECT_NE(n.markupXML.find("<snapshot type=\"fx\" environment=\"studio &quot;A&quot;\" zoom=\"2.5\" "
                               "curvature=\"0.125\" object_rotation=\"1,0.5,0,1\" "
                               "camera_rotation=\"0,0,1,0.333333\"/>"),
              std::string::npos)
        << n.markupXML;
    n.zoom = 3;
    n.setText("look again"); // replaces the snapshot, no second one
    EXPECT_EQ(n.markupXML.find("<snapshot"), n.markupXML.rfind("<snapshot"));

    // After a property write the snapshot is self-closed; it is still replaced in place.
    n.setProperty("1", "meta", "v");
    n.zoom = 4;
    n.insertFxData();
    EXPECT_EQ(n.markupXML.find("<snapshot"), n.markupXML.rfind("<snapshot")) << n.markupXML;

    qorProofNote read;
    read.markupXML = n.markupXML;
    read.parseFxData();
    EXPECT_TRUE(read.isFx);
    EXPECT_EQ(read.environment, "studio \"A\"");
    EXPECT_FLOAT_EQ(read.zoom, 4.0f);
    EXPECT_FLOAT_EQ(read.object_rotation[1], 0.5f);
    EXPECT_EQ(read.getText(), "look again");
}

TEST(ProofNote, ParseFxDataRules)
{
    struct Case {
        const char* markup;
        bool fx;
        float zoom;
        float rot2; // object_rotation[1]
        float rot3; // object_rotation[2]
    };
    const Case cases[] = {
        {"", false, 1, 0, 0},
        {"not xml", false, 1, 0, 0},
        {"<other><snapshot type='fx' zoom='2'/></other>", false, 1, 0, 0},
        {"<markup><snapshot type='other' zoom='2'/></markup>", false, 1, 0, 0},
        {"<markup><snapshot type='fx' zoom='2' object_rotation='0.5,0.25'/>"
         "<snapshot type='fx' zoom='9'/></markup>",
         true, 2, 0.25f, 0},
        {"<markup><snapshot type='fx'/></markup>", true, 1, 0, 0},
    };
    for (const Case& c : cases) {
        qorProofNote n;
        n.markupXML = c.markup;
        n.parseFxData();
        EXPECT_EQ(n.isFx, c.fx) << c.markup;
        EXPECT_EQ(n.isFxNote(), c.fx);
        EXPECT_FLOAT_EQ(n.zoom, c.zoom) << c.markup;
        EXPECT_FLOAT_EQ(n.object_rotation[1], c.rot2) << c.markup;
        EXPECT_FLOAT_EQ(n.object_rotation[2], c.rot3) << c.markup;
    }
}

TEST(ProofNote, PropertiesOnDamagedAndEmptyFragments)
{
    qorProofSignoff s;
    EXPECT_EQ(s.getProperty("status", "name"), "");
    s.setStatus("OK with Changes");
    EXPECT_EQ(s.signoffStatus, "OK with Changes");
    EXPECT_EQ(s.getStatus(), "OK with Changes");
    EXPECT_NE(s.markupXML.find("<signoff><status name=\"OK with Changes\"/></signoff>"), std::string::npos)
        << s.markupXML;
    s.markupXML = "garbage";
    s.setProperty("x", "status", "name");
    EXPECT_EQ(s.markupXML, "garbage");
    EXPECT_EQ(s.getStatus(), "");
}

TEST(ProofSignoff, StatusColours)
{
    struct Case {
        const char* status;
        const char* stored;
    };
    const Case cases[] = {
        {"Approved", "0x32c708"}, {"Rejected", "0xdb0707"}, {"OK with Changes", "0xdfdc00"}, {"Maybe", "0x000000"}};
    for (const Case& c : cases) {
        qorProofSignoff s;
        s.setStatusColor(qorProofSignoff::colorForStatus(c.status));
        EXPECT_EQ(s.getProperty("status", "color"), c.stored) << c.status;
        const qorVector3 back = s.getStatusColor();
        const qorVector3 expected = qorProofSignoff::colorForStatus(c.status);
        EXPECT_FLOAT_EQ(back.x, expected.x);
        EXPECT_FLOAT_EQ(back.y, expected.y);
        EXPECT_FLOAT_EQ(back.z, expected.z);
    }
    qorProofSignoff cut;
    cut.setStatusColor({0.196f, 1.5f, -1});
    EXPECT_EQ(cut.getProperty("status", "color"), "0x31ff00"); // fraction dropped, clamped

    qorProofSignoff voided;
    voided.setStatus("Approved");
    voided.setVoid();
    EXPECT_TRUE(voided.isVoid);
    EXPECT_EQ(voided.getProperty("status", "color"), "0xb2b2b2");
    EXPECT_EQ(voided.getProperty("signoff", "void"), "true");
}

TEST(ProofSignoff, DamagedStoredColourGivesBlack)
{
    for (const char* stored : {"", "0x12", "0xzz0000", "0x12345", "0x12 456"}) {
        qorProofSignoff s;
        s.setProperty(stored, "status", "color");
        const qorVector3 c = s.getStatusColor();
        EXPECT_EQ(c.x + c.y + c.z, 0.0f) << stored;
    }
}

TEST_F(ImageFixture, NewNoteGoesToThePageAndTakesTheServerId)
{
    auto n = std::make_shared<qorProofNote>();
    n->ObjectID = 2001;
    n->setText("Check <cyan> & 'black'");
    image.addNewNote(n);
    ASSERT_EQ(image.notes.size(), 1u);
    ASSERT_EQ(link->scripts.size(), 1u);
    const std::string& call = link->scripts[0];
    EXPECT_EQ(call.rfind("appendImageNote(101,'", 0), 0u) << call;
    EXPECT_EQ(call.substr(call.size() - 3), "');");
    const std::string xml = decodedArgument(call);
    EXPECT_EQ(xml, "<note ParentNoteID='-1' ObjectID='2001' noteType='pageNote' markupXML='" +
                       Base64::encode(n->markupXML) + "' signoffStatus=''/>");

    image.receivedNewNoteIDFromServer(5100);
    EXPECT_EQ(n->NoteID, 5100);
    ASSERT_EQ(link->noteIds.size(), 1u);
    EXPECT_EQ(link->scripts.back(), "calculateSignoffsAndUpdate(101);");
    image.receivedNewNoteIDFromServer(5101); // nothing pending any more
    EXPECT_EQ(link->noteIds.size(), 1u);
    EXPECT_EQ(link->scripts.back(), "calculateSignoffsAndUpdate(101);");
}

TEST_F(ImageFixture, NewSignoffRequestsALockCheck)
{
    auto s = std::make_shared<qorProofSignoff>();
    s->setStatus("Rejected' onload='x");
    image.addNewSignoff(s);
    const std::string xml = decodedArgument(link->scripts.at(0));
    EXPECT_NE(xml.find("noteType='pageSignoff'"), std::string::npos);
    EXPECT_NE(xml.find("signoffStatus='Rejected&apos; onload=&apos;x'"), std::string::npos) << xml;
    EXPECT_TRUE(parses(xml));
    image.receivedNewNoteIDFromServer(77);
    EXPECT_EQ(s->NoteID, 77);
    EXPECT_TRUE(image.lockCheckPending);
    image.wsCheckImageLocked();
    EXPECT_EQ(link->scripts.back(), "checkImageIsLocked(2001);");
}

TEST_F(ImageFixture, IdForADeletedPendingNoteIsNotGivenToTheSignoff)
{
    auto n = note(0);
    image.addNewNote(n);
    auto s = std::make_shared<qorProofSignoff>();
    image.addNewSignoff(s);
    image.deleteNoteForID(0);
    n.reset();
    image.receivedNewNoteIDFromServer(900);
    EXPECT_TRUE(link->noteIds.empty());
    EXPECT_TRUE(link->signoffIds.empty());
    image.receivedNewNoteIDFromServer(901);
    ASSERT_EQ(link->signoffIds.size(), 1u);
    EXPECT_EQ(s->NoteID, 901);
}

// Answers come in the order the additions were sent: each id goes to its own request,
// whatever kinds were added.
TEST_F(ImageFixture, QuickAdditionsKeepTheirOwnIds)
{
    auto s = std::make_shared<qorProofSignoff>();
    image.addNewSignoff(s);
    auto n1 = note(0);
    image.addNewNote(n1);
    auto n2 = note(0);
    image.addNewNote(n2);
    image.receivedNewNoteIDFromServer(700);
    image.receivedNewNoteIDFromServer(701);
    image.receivedNewNoteIDFromServer(702);
    EXPECT_EQ(s->NoteID, 700);
    EXPECT_EQ(n1->NoteID, 701);
    EXPECT_EQ(n2->NoteID, 702);
    EXPECT_TRUE(image.lockCheckPending);
    image.receivedNewNoteIDFromServer(703); // nothing waits any more
    EXPECT_EQ(link->noteIds.size(), 2u);
    EXPECT_EQ(link->signoffIds.size(), 1u);
}

TEST_F(ImageFixture, UpdateNoteCall)
{
    auto n = note(1234567);
    n->ObjectID = 2001;
    image.wsUpdateNote(*n);
    const std::string& call = link->scripts.at(0);
    EXPECT_EQ(call.rfind("updateImageNote(101,'", 0), 0u);
    EXPECT_EQ(decodedArgument(call).rfind("<note NoteID='1234567' ObjectID='2001' noteType='pageNote'", 0), 0u);
}

TEST_F(ImageFixture, RepliesAndDeletion)
{
    image.addNote(note(10));
    image.addNote(note(11, 10));
    image.addNote(note(12, 10));
    image.addNote(note(13, 11)); // reply to a reply: dropped
    image.addNote(note(14, 99)); // unknown parent: dropped
    image.addNote(note(1234567));
    ASSERT_EQ(image.notes.size(), 2u);
    ASSERT_EQ(image.notes[0]->replies.size(), 2u);
    EXPECT_EQ(image.getProofNoteForID(12), image.notes[0]->replies[1]);
    EXPECT_EQ(image.getProofNoteForID(13), nullptr);

    std::weak_ptr<qorProofNote> reply = image.notes[0]->replies[0];
    image.deleteNoteForID(11);
    EXPECT_EQ(decodedArgument(link->scripts.at(0)), "<root><id value='11'/></root>");
    EXPECT_TRUE(reply.expired());
    image.addNote(note(11, 10));

    image.deleteNoteForID(10);
    EXPECT_EQ(decodedArgument(link->scripts.at(1)), "<root><id value='10'/><id value='12'/><id value='11'/></root>");
    EXPECT_EQ(link->scripts.at(1).rfind("deleteImageNotes(101,'", 0), 0u);
    image.deleteNoteForID(1234567);
    EXPECT_EQ(decodedArgument(link->scripts.at(2)), "<root><id value='1234567'/></root>");
    EXPECT_TRUE(image.notes.empty());
    image.deleteNoteForID(5); // no match: nothing sent
    EXPECT_EQ(link->scripts.size(), 3u);
}

TEST_F(ImageFixture, SignoffsByIdAndDeletionWithoutServer)
{
    for (int id : {1, 2, 2}) {
        auto s = std::make_shared<qorProofSignoff>();
        s->NoteID = id;
        image.addSignoff(s);
    }
    EXPECT_EQ(image.getProofSignoffForID(2), image.signoffs[1]);
    image.deleteSignoffForID(2);
    EXPECT_EQ(image.signoffs.size(), 2u);
    EXPECT_EQ(image.signoffs[1]->NoteID, 2);
    EXPECT_TRUE(link->scripts.empty());
    EXPECT_EQ(image.getProofSignoffForID(3), nullptr);
}

TEST_F(ImageFixture, ProofImageUpdates)
{
    image.printProcess.mName = "Screen";
    image.printProcess.mCurves["All"] = "1|1|";
    image.wsUpdatePrintProcess();
    const std::string& call = link->scripts.at(0);
    EXPECT_EQ(call.rfind("updateProofImage('", 0), 0u);
    const std::string xml = decodedArgument(call);
    const std::string prefix =
        "<updateProofImage proofID='101' proofImageID='2001'><field name='printProcesses' value='";
    ASSERT_EQ(xml.rfind(prefix, 0), 0u) << xml;
    const std::string list = xml.substr(prefix.size(), xml.find('\'', prefix.size()) - prefix.size());
    const auto processes = qorServerPrefs().parsePrintProcesses(list, "");
    ASSERT_EQ(processes.size(), 1u);
    EXPECT_EQ(processes[0].mName, "Screen");

    EXPECT_EQ(image.makeUpdateXML({{"paperColorName", "Bright & 'white'"}}),
              "<updateProofImage proofID='101' proofImageID='2001'><field name='paperColorName' "
              "value='Bright &amp; &apos;white&apos;'/></updateProofImage>");
}

TEST_F(ImageFixture, ViewedMarkComparesWholeNames)
{
    struct Case {
        const char* viewedBy;
        const char* user;
        bool sends;
    };
    const Case cases[] = {
        {"pat", "pat", false},          {"sam,pat", "pat", false}, {"sam, pat", "pat", false},
        {"patrick,bobby", "pat", true}, {"", "pat", true},         {"pat", "", false},
    };
    for (const Case& c : cases) {
        link->scripts.clear();
        link->username = c.user;
        image.viewedBy = c.viewedBy;
        image.setImageAsViewed();
        EXPECT_EQ(!link->scripts.empty(), c.sends) << c.viewedBy << " / " << c.user;
        if (c.sends) {
            ASSERT_EQ(link->scripts.size(), 2u);
            EXPECT_NE(decodedArgument(link->scripts[0]).find("<field name='viewedBy' value='pat'/>"),
                      std::string::npos);
            EXPECT_EQ(link->scripts[1], "calculateSignoffsAndUpdate(101);");
            EXPECT_EQ(image.viewedBy, c.viewedBy);
        }
    }
}

TEST_F(ImageFixture, SignoffStatusFollowsTheModel)
{
    image.xmlSignoffStatus = "<totalSignoffStatus status='approved' statusV62='pending'/>";
    EXPECT_EQ(image.getSignoffStatus(), "approved");
    link->model = "6.2";
    EXPECT_EQ(image.getSignoffStatus(), "pending");
    image.xmlSignoffStatus = "<x statusV62='open-ended";
    EXPECT_EQ(image.getSignoffStatus(), "open-ended");
    image.xmlSignoffStatus = "";
    EXPECT_EQ(image.getSignoffStatus(), "");
    qorProofImage orphan(nullptr);
    orphan.xmlSignoffStatus = "<totalSignoffStatus status='a'/>";
    EXPECT_EQ(orphan.getSignoffStatus(), "a");
    orphan.setImageAsViewed(); // no page: nothing to call
}

TEST_F(ImageFixture, ChannelLists)
{
    image.setChannelHide("M", true);
    EXPECT_EQ(image.hiddenChannels, "M");
    image.hiddenChannels = "C|M|Y";
    image.setChannelHide("M", false);
    EXPECT_EQ(image.hiddenChannels, "C|Y");
    image.setChannelHide("M", false);
    EXPECT_EQ(image.hiddenChannels, "C|Y");
    image.setChannelHide("K", true);
    image.setChannelHide("K", true);
    EXPECT_EQ(image.hiddenChannels, "C|Y|K");
    image.opaqueChannels = "MM|Y";
    EXPECT_FALSE(image.isChannelOpaque("M"));
    EXPECT_TRUE(image.isChannelOpaque("MM"));
    image.setChannelFx("Spot 1", true);
    EXPECT_TRUE(image.isChannelFx("Spot 1"));
    EXPECT_FALSE(image.isChannelHidden("Spot 1"));
}

TEST(PageCallShape, OnlyNumbersAndBase64)
{
    EXPECT_TRUE(safePageCall("checkImageIsLocked(2001);"));
    EXPECT_TRUE(safePageCall("appendImageNote(101,'QUJD+/==');"));
    EXPECT_TRUE(safePageCall("updateProofImage('QUJD');"));
    EXPECT_FALSE(safePageCall("updateProofImage('a');alert(1);//');"));
    EXPECT_FALSE(safePageCall("appendImageNote(101,'a b');"));
}

TEST(ProofNoteCompare, FieldsThatCount)
{
    qorProofNote a, b;
    a.modDate = b.modDate = "2026-12-02T10:00:00Z";
    EXPECT_TRUE(a == b);
    b.noteType = "comment";
    b.createDate = "other";
    b.Username = "sam";
    EXPECT_TRUE(a == b);
    b.deleted = true;
    EXPECT_FALSE(a == b);
}

} // namespace

// The images of one proof share one queue of additions: an id answers the oldest addition
// of the whole proof, through whichever image it arrives.
TEST_F(ImageFixture, ImagesOfOneProofShareTheirAdditionsInSendOrder)
{
    qorProofImage second(link);
    second.proofID = 101;
    auto onFirst = note(0);
    image.addNewNote(onFirst);
    auto onSecond = note(0);
    second.addNewNote(onSecond);
    second.receivedNewNoteIDFromServer(800);
    image.receivedNewNoteIDFromServer(801);
    EXPECT_EQ(onFirst->NoteID, 800);
    EXPECT_EQ(onSecond->NoteID, 801);
}

namespace {

// The page over the server's records: each addition sent is stored under the server's next id
// for the image its record names, and the id given back, unless its sending fails (an alert,
// an error page): then nothing comes back. Answers go out in the order of the sendings.
struct ServerRecords {
    RecordingProofLink& link;
    size_t seen = 0;
    int32_t nextId = 7001;
    std::map<int32_t, std::string> objectOf; // the server's id -> the image it stored it for

    // Answers the sendings made since the last call, through `image`; `fails(k)` for the k-th
    // sending of the session fails it. Answers that bring further sendings answer them too.
    template <class Fails>
    void answer(qorProofImage& image, Fails fails)
    {
        for (size_t sending = countBefore(seen); seen < link.scripts.size(); ++seen) {
            const std::string call = link.scripts[seen];
            if (call.rfind("appendImageNote(", 0) != 0)
                continue;
            if (!fails(sending++)) {
                const std::string record = decodedArgument(call);
                const size_t at = record.find("ObjectID='") + 10;
                objectOf[nextId] = record.substr(at, record.find('\'', at) - at);
                image.receivedNewNoteIDFromServer(nextId++);
            }
        }
    }
    size_t countBefore(size_t end) const
    {
        size_t n = 0;
        for (size_t i = 0; i < end; ++i)
            n += link.scripts[i].rfind("appendImageNote(", 0) == 0 ? 1 : 0;
        return n;
    }
};

} // namespace

// A sending the page fails (an alert, an error page, no answer) brings no id back, and the page
// answers the next sending as usual: the next addition's id must not go to the failed one (the
// two images' sign-offs of one Done, the first failing, would leave the first image unsigned
// on the server and the second signed twice). Each addition ends with the id the server stored
// it under, for its own image, once the failed one is sent again.
TEST_F(ImageFixture, AFailedSendingLeavesTheNextAdditionsIdToItsOwn)
{
    const double timeout = qorPendingAdditions::kIdTimeoutSeconds, late = qorPendingAdditions::kLateIdSeconds;
    struct Case {
        const char* what;
        bool firstIsSignoff, secondIsSignoff;
    } cases[] = {
        {"the sign-offs of both images", true, true},
        {"a note, then a sign-off", false, true},
        {"a sign-off, then a note", true, false},
        {"two notes", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto page = std::make_shared<RecordingProofLink>();
        qorProofImage first(page), second(page);
        first.proofID = second.proofID = 101;
        first.proofImageID = 2001;
        second.proofImageID = 2002;
        std::shared_ptr<qorProofNoteBase> items[2];
        qorProofImage* images[2] = {&first, &second};
        const bool signoff[2] = {c.firstIsSignoff, c.secondIsSignoff};
        for (int k = 0; k < 2; ++k) {
            if (signoff[k]) {
                auto made = std::make_shared<qorProofSignoff>();
                made->setStatus("Approved");
                made->ObjectID = images[k]->proofImageID;
                images[k]->addNewSignoff(made);
                items[k] = made;
            } else {
                auto made = note(10000 + k);
                made->ObjectID = images[k]->proofImageID;
                images[k]->addNewNote(made);
                items[k] = made;
            }
        }
        ServerRecords server{*page};
        server.answer(first, [](size_t sending) { return sending == 0; });

        // What is still waiting is sent again, by its image, once its late id can no longer
        // come.
        const double later = mediaClockSeconds() + timeout + late + 1;
        first.pendingAdditions().overdue(later);
        const auto again = first.pendingAdditions().dueForSending(later);
        ASSERT_EQ(again.notes.size() + again.signoffs.size(), 1u);
        for (int k = 0; k < 2; ++k) {
            for (const auto& waiting : again.notes)
                if (waiting == items[k])
                    images[k]->sendNoteAgain(waiting, later);
            for (const auto& waiting : again.signoffs)
                if (waiting == items[k])
                    images[k]->sendSignoffAgain(waiting, later);
        }
        server.answer(first, [](size_t) { return false; });

        std::map<std::string, int> recordsOn;
        for (const auto& [id, object] : server.objectOf)
            ++recordsOn[object];
        EXPECT_EQ(recordsOn, (std::map<std::string, int>{{"2001", 1}, {"2002", 1}})) << "one record for each image";
        for (int k = 0; k < 2; ++k) {
            SCOPED_TRACE(k == 0 ? "the one that failed first" : "the next one");
            ASSERT_TRUE(server.objectOf.count(items[k]->NoteID)) << "no server id: " << items[k]->NoteID;
            EXPECT_EQ(server.objectOf[items[k]->NoteID], std::to_string(images[k]->proofImageID))
                << "its id is another image's record";
        }
        EXPECT_TRUE(first.pendingAdditions().empty());
    }
}

namespace {

// A record's attribute, from a page call's decoded argument.
std::string attributeOf(const std::string& record, const std::string& name)
{
    const std::string key = name + "='";
    const size_t at = record.find(key);
    if (at == std::string::npos)
        return {};
    const size_t from = at + key.size();
    return record.substr(from, record.find('\'', from) - from);
}

// The server's notes, kept from the page calls of one image's proof: an appended record,
// when the server answers, is stored under its next id (given to the image); an update
// changes the stored note it names, a deletion takes out those it names. A call naming a
// note the server does not have fails the test: the server would change nothing, or the
// note of someone else that has that id.
struct StoredNotes {
    RecordingProofLink& page;
    qorProofImage& image;
    std::map<int32_t, std::string> markups{};
    int32_t nextId = 7001;
    size_t seen = 0;

    // Takes the page calls made since the last time; appends are answered when `answer`.
    void take(bool answer)
    {
        for (; seen < page.scripts.size(); ++seen) {
            const std::string call = page.scripts[seen];
            const std::string record = decodedArgument(call);
            if (call.rfind("updateImageNote(", 0) == 0) {
                const int32_t id = std::atoi(attributeOf(record, "NoteID").c_str());
                EXPECT_TRUE(markups.count(id)) << "an update names a note the server does not have: " << record;
                if (markups.count(id))
                    markups[id] = Base64::decode(attributeOf(record, "markupXML"));
            } else if (call.rfind("deleteImageNotes(", 0) == 0) {
                for (size_t at = record.find("value='"); at != std::string::npos; at = record.find("value='", at + 1)) {
                    const int32_t id = std::atoi(record.c_str() + at + 7);
                    EXPECT_EQ(markups.erase(id), 1u) << "a deletion names a note the server does not have: " << record;
                }
            } else if (call.rfind("appendImageNote(", 0) == 0 && answer) {
                markups[nextId] = Base64::decode(attributeOf(record, "markupXML"));
                image.receivedNewNoteIDFromServer(nextId++);
            }
        }
    }
};

} // namespace

// What the user writes in a new note before its id has come has no id to be sent under: an
// update naming the note's temporary id changes nothing on the server (or another note that
// has that id), and the text is lost. It goes with the note when the note is sent after it
// was written, else after the note, under the id the server gave it.
TEST_F(ImageFixture, TextWrittenInANewNoteBeforeItsIdReachesTheServer)
{
    const double timeout = qorPendingAdditions::kIdTimeoutSeconds, late = qorPendingAdditions::kLateIdSeconds;
    enum class Turn { SentAlready, QueuedBehindAnother, GivenUpAndSentAgain };
    struct Case {
        const char* what;
        Turn turn;
    } cases[] = {
        {"written while its sending waits for the id", Turn::SentAlready},
        {"written while it waits behind another addition", Turn::QueuedBehindAnother},
        {"written before its sending is given up and made again", Turn::GivenUpAndSentAgain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto page = std::make_shared<RecordingProofLink>();
        qorProofImage one(page);
        one.proofID = 101;
        one.proofImageID = 2001;
        StoredNotes server{*page, one};
        std::map<int32_t, std::string>& stored = server.markups;
        const auto answerAppends = [&](bool answer) { server.take(answer); };
        auto before = note(10000);
        if (c.turn == Turn::QueuedBehindAnother)
            one.addNewNote(before);
        auto made = note(10001);
        made->ObjectID = one.proofImageID;
        one.addNewNote(made);
        made->setText("Typed while unsaved");
        one.wsUpdateNote(*made);
        if (c.turn == Turn::GivenUpAndSentAgain) {
            answerAppends(false);
            const double later = mediaClockSeconds() + timeout + late + 1;
            one.pendingAdditions().overdue(later);
            for (const auto& waiting : one.pendingAdditions().dueForSending(later).notes)
                one.sendNoteAgain(waiting, later);
        }
        answerAppends(true);
        ASSERT_NE(made->NoteID, 10001) << "no id came";
        ASSERT_TRUE(stored.count(made->NoteID));
        EXPECT_NE(stored[made->NoteID].find("Typed while unsaved"), std::string::npos)
            << "the server's note lacks the text: " << stored[made->NoteID];
        EXPECT_TRUE(one.pendingAdditions().empty());
    }
}

// A new note deleted before its id has come is not known to the server by the id it has here:
// a deletion naming it deletes nothing there (or another note with that id), and the note
// comes back with the server's notes. One sent is deleted once its id has come, under that
// id; one not sent yet, or taken out to be sent again, is never sent. Its place in the queue
// is kept while its id may come, so the next addition still gets its own. A reply waiting for
// its id goes the same way when its note is deleted.
TEST_F(ImageFixture, ANewNoteDeletedBeforeItsIdIsGoneFromTheServer)
{
    const double timeout = qorPendingAdditions::kIdTimeoutSeconds, late = qorPendingAdditions::kLateIdSeconds;
    enum class Turn {
        SentAlready,
        QueuedBehindAnother,
        GivenUpBeforeSentAgain,
        SentAndItsIdNeverComes,
        AReplyWhoseNoteIsDeleted
    };
    struct Case {
        const char* what;
        Turn turn;
    } cases[] = {
        {"deleted while its sending waits for the id", Turn::SentAlready},
        {"deleted while it waits behind another addition", Turn::QueuedBehindAnother},
        {"deleted once its sending was given up, before it is sent again", Turn::GivenUpBeforeSentAgain},
        {"deleted while sent, its id never coming", Turn::SentAndItsIdNeverComes},
        {"a reply sent, its note (which has its id) deleted", Turn::AReplyWhoseNoteIsDeleted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto page = std::make_shared<RecordingProofLink>();
        qorProofImage one(page);
        one.proofID = 101;
        one.proofImageID = 2001;
        StoredNotes server{*page, one};
        const double later = mediaClockSeconds() + timeout + late + 1;
        auto before = note(10000);
        if (c.turn == Turn::QueuedBehindAnother)
            one.addNewNote(before);
        const bool reply = c.turn == Turn::AReplyWhoseNoteIsDeleted;
        if (reply) {
            one.addNote(note(5));
            server.markups[5] = "";
        }
        // Kept here as well as by the image: the queue does not hang on who else holds it.
        auto made = note(10001, reply ? 5 : -1);
        made->ObjectID = one.proofImageID;
        one.addNewNote(made);
        made->setText("Deleted before its id");
        one.wsUpdateNote(*made);
        if (c.turn == Turn::GivenUpBeforeSentAgain) {
            server.take(false);
            one.pendingAdditions().overdue(later);
            one.sendWaitingAddition(later);
        }
        one.deleteNoteForID(reply ? 5 : 10001);
        EXPECT_EQ(one.getProofNoteForID(10001), nullptr);
        server.take(c.turn != Turn::SentAndItsIdNeverComes);
        if (c.turn == Turn::GivenUpBeforeSentAgain || c.turn == Turn::SentAndItsIdNeverComes) {
            one.pendingAdditions().overdue(later);
            for (const auto& waiting : one.pendingAdditions().dueForSending(later).notes)
                one.sendNoteAgain(waiting, later);
            one.sendWaitingAddition(later);
            server.take(true);
        }
        for (const auto& [id, markup] : server.markups) {
            EXPECT_EQ(markup.find("Deleted before its id"), std::string::npos) << "the server still has it as " << id;
        }
        if (c.turn == Turn::QueuedBehindAnother) {
            EXPECT_EQ(before->NoteID, 7001) << "the addition before it lost its id";
        }
        // The next note gets its own id, and is the server's only note beside the one before.
        auto next = note(10002);
        one.addNewNote(next);
        server.take(true);
        EXPECT_TRUE(server.markups.count(next->NoteID)) << next->NoteID;
        EXPECT_EQ(server.markups.size(), c.turn == Turn::QueuedBehindAnother ? 2u : 1u);
        EXPECT_TRUE(one.pendingAdditions().empty());
    }
}

// An addition that waits too long is overdue but kept: its place stays a while, so that its
// late id is still its own and not handed to the next addition; once that while has passed
// without an id it is taken out to be sent again, and the next addition keeps its own id.
TEST(PendingAdditions, AnOverdueAdditionKeepsItsPlaceForItsLateIdAndIsThenSentAgain)
{
    const double timeout = qorPendingAdditions::kIdTimeoutSeconds, late = qorPendingAdditions::kLateIdSeconds;
    struct Case {
        const char* what;
        bool signoff;         // the first addition is a sign-off, else a note
        double nextSentAfter; // when the next note is made, after the first
        bool lateIdComes;     // the first addition's id does arrive, late
    } cases[] = {
        {"a note's late id within the window is its own", false, timeout + 1, true},
        {"a sign-off's late id within the window is its own", true, timeout + 1, true},
        {"a note without a late id is sent again after the window", false, timeout + late + 1, false},
        {"a sign-off without a late id is sent again after the window", true, timeout + late + 1, false},
        {"sent again though the next addition came within the window", true, timeout + 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qorPendingAdditions pending;
        auto firstNote = note(10000);
        auto firstSignoff = std::make_shared<qorProofSignoff>();
        firstSignoff->NoteID = 20000;
        if (c.signoff)
            pending.addSignoff(firstSignoff, "first");
        else
            pending.addNote(firstNote, "first");
        EXPECT_EQ(pending.nextToSend(100), "first");
        EXPECT_TRUE(pending.overdue(100 + timeout - 1).empty());
        const auto overdue = pending.overdue(100 + timeout);
        EXPECT_EQ(overdue.notes, (c.signoff ? decltype(overdue.notes){} : decltype(overdue.notes){firstNote}));
        EXPECT_EQ(overdue.signoffs,
                  (c.signoff ? decltype(overdue.signoffs){firstSignoff} : decltype(overdue.signoffs){}));
        EXPECT_TRUE(pending.overdue(100 + timeout + 1).empty()) << "told twice";
        EXPECT_TRUE(c.signoff ? pending.waitingSignoffs() : pending.waitingNotes()) << "an overdue addition dropped";
        EXPECT_TRUE(pending.dueForSending(100 + timeout + 1).empty()) << "sent again within the window";
        auto next = note(10001);
        pending.addNote(next, "next");
        // The next one goes only once the first has given up its place.
        const bool firstGivenUp = c.nextSentAfter >= timeout + late;
        EXPECT_EQ(pending.nextToSend(100 + c.nextSentAfter),
                  firstGivenUp ? std::optional<std::string>("next") : std::nullopt)
            << "sent while the first holds its place";
        if (c.lateIdComes) {
            const auto answer = pending.take();
            EXPECT_TRUE(answer.late);
            EXPECT_EQ(answer.note, c.signoff ? nullptr : firstNote);
            EXPECT_EQ(answer.signoff, c.signoff ? firstSignoff : nullptr);
            EXPECT_EQ(pending.takeSavedLateNotes() + pending.takeSavedLateSignoffs(), 1u);
            EXPECT_TRUE(pending.dueForSending(100 + timeout + late + 5).empty()) << "saved, yet sent again";
        } else {
            const auto again = pending.dueForSending(100 + std::max(timeout + late, c.nextSentAfter));
            EXPECT_EQ(again.notes.size() + again.signoffs.size(), 1u);
            EXPECT_EQ(c.signoff ? !again.signoffs.empty() && again.signoffs[0] == firstSignoff
                                : !again.notes.empty() && again.notes[0] == firstNote,
                      true);
            EXPECT_TRUE(pending.dueForSending(100 + timeout + late + 1).empty()) << "handed out twice";
        }
        if (!firstGivenUp)
            EXPECT_EQ(pending.nextToSend(100 + timeout + late + 1), "next");
        const auto answer = pending.take();
        EXPECT_EQ(answer.note, next) << "the next addition's id went elsewhere";
        EXPECT_FALSE(answer.late);
        EXPECT_TRUE(pending.empty());
    }
}
