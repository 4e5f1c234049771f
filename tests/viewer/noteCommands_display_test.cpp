// The note commands and the note tool bar in a live overlay, against a recording page: a
// note's way from "newNote" to its server id, DONE and deletion; the proof-wide order of
// server ids across images and the given-up note; the recolouring of the user's own
// markups; the effects switch; the users filter's Base64 data; the refresh watcher; the
// six markup tools of the edited row. A numbered note opens its text input, an input
// window on the display.
#include "proofPanelSupport.h"

#include "app/runtime/qorTimer.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/mediaClock.h"
#include "foundation/myXmlDoc.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "qor_overdraw/qorUIObjectControls.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qorUIScrollBar.h"
#include "qor_overdraw/qorUIInputField.h"
#include "qor_overdraw/qor_osspecific.h"
#include "qor_overdraw/qor_uitext.h"
#include "server/qorPermissions.h"
#include "server/qorProofDescription.h"
#include "server/qorProofLink.h"
#include "support/glTestSupport.h"
#include "support/testSupport.h"
#include "viewer/core/qorQuickNotification.h"
#include "viewer/core/qorObjectView.h"
#include "viewer/notes/noteMarkups.h"
#include "viewer/notes/qorNotesPanel.h"
#include "viewer/notes/qorNotesState.h"

#include <FL/Fl_Input_.H>
#include <FL/Fl_Window.H>
#include <gtest/gtest.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

[[maybe_unused]] ::testing::Environment* const gFolders =
    viewertest::usePrivateFolders(viewertest::PrivateFolders::Display::keep);

using namespace viewertest;

// The viewer with the calibration check under the test's control.
using NoteViewer = CalibrationSetViewer;

// The note record of an appendImageNote or updateImageNote script: attribute → value,
// markupXML decoded.
std::map<std::string, std::string> recordOf(const std::string& script)
{
    const size_t open = script.find('\'');
    const size_t close = script.find('\'', open + 1);
    const std::string xml = Base64::decode(script.substr(open + 1, close - open - 1));
    std::map<std::string, std::string> out;
    xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET);
    if (!doc)
        return out;
    for (xmlAttrPtr a = xmlDocGetRootElement(doc)->properties; a; a = a->next) {
        xmlChar* v = xmlNodeListGetString(doc, a->children, 1);
        out[reinterpret_cast<const char*>(a->name)] = v ? reinterpret_cast<const char*>(v) : "";
        xmlFree(v);
    }
    xmlFreeDoc(doc);
    out["markupXML"] = Base64::decode(out["markupXML"]);
    return out;
}

// The ids a deleteImageNotes script names.
std::vector<std::string> deletedIds(const std::string& script)
{
    const size_t open = script.find('\'');
    const std::string xml = Base64::decode(script.substr(open + 1, script.find('\'', open + 1) - open - 1));
    std::vector<std::string> ids;
    for (size_t at = xml.find("value='"); at != std::string::npos; at = xml.find("value='", at + 1))
        ids.push_back(xml.substr(at + 7, xml.find('\'', at + 7) - at - 7));
    return ids;
}

std::shared_ptr<qorProofNote> makeNote(int32_t id, int32_t parent, const std::string& user, const std::string& text)
{
    return viewertest::makeNote(id, parent, user, user == "ann" ? "Ann" : "Bob", user == "ann" ? "Lee" : "Stone", text);
}

class NoteCommands : public ViewerImages {
protected:
    void SetUp() override
    {
        if (!hasXDisplay()) {
            mSkipped = true;
            LUMIVANE_SKIP_UNLESS_CI() << "no X display for the notes' text input";
        }
        noteViewer = openViewerAs<NoteViewer>("noteCommands", instance, viewer);
        ASSERT_NE(viewer, nullptr);
        ASSERT_NE(noteViewer, nullptr);
        params = openAnnsProof(*viewer, 12, 101, "Proof Server 6.1 (build 6D189)");
        viewer->mNotes->mUserFilter = "All";
        link = std::make_shared<RecordingLink>();
        link->model = "6.2";
        link->noteIdsTo = viewer;
        linkImages(*params, link, 101);
        for (auto& image : params->images) {
            image->imageID = 500 + image->proofImageID;
            image->height = 1000;
        }
        proof = params->images[0];
        other = params->images[1];
        proof->notes.push_back(makeNote(1, -1, "ann", "first"));
        proof->notes.front()->replies = {makeNote(2, 1, "bob", "answer"), makeNote(3, 1, "ann", "thanks")};
        proof->notes.push_back(makeNote(4, -1, "bob", "bob's"));
        qorProofNote::mLastNoteID = 10000;

        ASSERT_NO_FATAL_FAILURE(liveOverlay(*viewer, master, 800, 600));
        img = currentItem(11, proof);
        layer = markups(img);
        applyNoteMarkupsTo(params.get(), img);
        for (auto& reply : proof->notes.front()->replies)
            if (!layer->getMarkupByID(std::to_string(reply->NoteID)))
                layer->importMarkupsFromXML(reply->markupXML, std::to_string(reply->NoteID));
        layer->unselectAllMarkups();
    }
    void TearDown() override
    {
        if (mSkipped || !viewer)
            return;
        viewer->removeGroup("notes");
        // The alerts' own closing is a queued action, which these tests leave queued.
        viewer->removeGroup("deleteNoteAlert");
        viewer->removeGroup("alertDialogLast");
        noteViewer.reset();
        ViewerImages::TearDown();
    }
    bool mSkipped = false;
    std::shared_ptr<qorNotesListPanel> build()
    {
        viewer->createNotesListPanel();
        auto panel = viewer->getNotesPanel();
        EXPECT_NE(panel, nullptr);
        return panel;
    }
    bool run(const std::string& command, const std::vector<std::string>& args = {})
    {
        return viewer->notesPanelCheck(command, args) || viewer->notebarCheck(command, args);
    }
    // The overlay's queued actions (a click's command) run through the viewer's commands, as
    // the main loop hands them on.
    void runQueued()
    {
        const std::vector<std::string> queued = master->queuedActions();
        master->clearDelayedActions();
        for (std::string action : queued) {
            // "~setNeedsDisplay~command(…)": the repaint asked first, then the command.
            if (action.rfind('~', 0) == 0)
                action.erase(0, action.find('~', 1) + 1);
            runViewerCommand(viewer, action, nullptr, 0);
        }
    }
    std::vector<std::string> notices() const { return viewertest::notices(*viewer); }
    std::vector<int32_t> rowIds(const std::shared_ptr<qorNotesListPanel>& panel) const
    {
        std::vector<int32_t> out;
        for (auto& row : panel->noteItems())
            out.push_back(row->mNoteID);
        return out;
    }
    std::shared_ptr<qorUIObjectButton> tool(const std::shared_ptr<qorNoteItem>& row, const std::string& id)
    {
        return row->mNoteBar ? std::dynamic_pointer_cast<qorUIObjectButton>(row->mNoteBar->findUIObject(id)) : nullptr;
    }
    // A click on a strip's tool: the toggle flips, then the tool's command runs.
    bool click(const std::shared_ptr<qorNoteItem>& row, const std::string& button, const std::string& command)
    {
        if (auto b = tool(row, button))
            b->setSelected(!b->selected());
        return run(command);
    }
    // Typing into the row's open text input, which sends the text as the input does.
    void type(const std::shared_ptr<qorNoteItem>& row, const std::string& text)
    {
        auto field = row->getTextField();
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(field->mEditing);
        ASSERT_NE(field->mEditField, nullptr);
        ASSERT_NE(field->mEditField->input(), nullptr);
        field->mEditField->input()->value(text.c_str());
        ASSERT_TRUE(run("updateNoteField", {std::to_string(row->mNoteID), Base64::encode(text)}));
    }
    // Note 1 as the server stores it (its markup `stored`, its text "first") opened for
    // writing in a panel built anew, the edit made to its row; the page's calls so far
    // forgotten.
    void openNoteOne(const std::string& stored, const std::function<void(const std::shared_ptr<qorNoteItem>&)>& edit,
                     std::shared_ptr<qorNotesListPanel>& panel, std::shared_ptr<qorNoteItem>& row)
    {
        viewer->mCurrentProofImage = proof;
        auto note = proof->getProofNoteForID(1);
        ASSERT_NE(note, nullptr);
        note->markupXML = stored;
        note->setText("first");
        applyNoteMarkupsTo(params.get(), img);
        panel = build();
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(run("editNote", {"1"}));
        row = panel->getNoteItemForID(1);
        ASSERT_NE(row, nullptr);
        ASSERT_NO_FATAL_FAILURE(edit(row));
        link->scripts.clear();
    }
    // The open notes panel built anew as the running program's proof update builds it: the
    // note held as the update starts, the panels taken away, the panel built for the image
    // selected again, then once more as the update ends.
    void buildNotesAnewAsAProofUpdate()
    {
        viewer->holdNoteEditing();
        viewer->removePanels();
        viewer->setPanelSelected("notes");
        viewer->togglePanel("notes", true);
        viewer->togglePanel("notes", true);
    }
    // ... and as the page's notes update builds it.
    void buildNotesAnewAsANotesUpdate()
    {
        viewer->setPanelSelected("notes");
        viewer->notesUpdated();
    }
    // An ellipse drawn for note 1 with its strip's oval tool, the tool switched off again.
    void drawEllipse(const std::shared_ptr<qorNoteItem>& row)
    {
        ASSERT_TRUE(click(row, "ovalNote", "toggleOvalNote"));
        layer->importMarkupsFromXML("<markup><shape type='oval' left='30' top='40' right='90' bottom='95'/></markup>",
                                    "1");
        ASSERT_TRUE(click(row, "ovalNote", "toggleOvalNote"));
    }
    // 24 notes of ann's more: a list long enough to scroll.
    void addLongList()
    {
        for (int32_t id = 20; id < 44; ++id)
            proof->notes.push_back(makeNote(id, -1, "ann", "note " + std::to_string(id)));
    }
    // Three frames of the panel: its rows laid out and its scroll bar fitted.
    static void paint(const std::shared_ptr<qorNotesListPanel>& panel)
    {
        for (int k = 0; k < 3; ++k)
            panel->onPaintOpenGLContext();
    }
    // A new note of the current image, numbered by the server.
    std::shared_ptr<qorNoteItem> madeNote(const std::shared_ptr<qorNotesListPanel>& panel, int32_t serverId)
    {
        EXPECT_TRUE(run("newNote"));
        proof->receivedNewNoteIDFromServer(serverId);
        return panel->getNoteItemForID(serverId);
    }

    // What may change while a note is being written, before its panel or image is built
    // anew: only with nothing else changed is the note kept open (note 1 is ann's).
    struct Change {
        const char* what;
        std::function<void()> apply;
        bool kept;
    };
    std::vector<Change> changesWhileANoteIsWritten()
    {
        return {
            {"nothing else", [] {}, true},
            {"another image", [this] { viewer->mCurrentProofImage = other; }, false},
            {"the image locked meanwhile", [this] { proof->locked = true; }, false},
            {"the note's author changed",
             [this] {
                 proof->getProofNoteForID(1)->Username = "bob";
                 setRight(*params, "CanEditOtherUserNote", false);
             },
             false},
        };
    }

    // As the running program's proof update: the note held as it starts, the image item
    // built anew without its markup layer, the panels taken away, the open panel built for
    // the image selected again, then once more as the update ends; the item is set up last,
    // its new layer (in `layerOut`) first given to `beforeSetUp`. Gives the new item, in the
    // old one's place.
    using LayerStep = std::function<void(const std::shared_ptr<qorAnnotationsLayer>&)>;
    std::shared_ptr<qorImg> updateProofAnew(std::shared_ptr<qorAnnotationsLayer>& layerOut,
                                            const LayerStep& beforeSetUp = {})
    {
        auto fresh = updateProofBeforeSetUp();
        layerOut = setUp(fresh, beforeSetUp);
        return fresh;
    }
    // The update up to the set-up of the item built anew, which has no markup layer yet.
    std::shared_ptr<qorImg> updateProofBeforeSetUp()
    {
        viewer->holdNoteEditing();
        auto fresh = std::make_shared<qorImg>(std::weak_ptr<qorImagesLayout>(viewer));
        fresh->setProofImageId(img->proofImageId());
        fresh->tileBaseURL = img->tileBaseURL;
        fresh->mSetupState = qorImg::kSetupReady;
        fresh->mView = img->mView;
        fresh->mPosition = img->mPosition;
        std::replace(viewer->mImages.begin(), viewer->mImages.end(), img, fresh);
        items.push_back(fresh);
        select(fresh);
        viewer->setDrawingAnnotation(false);
        viewer->removePanels();
        viewer->setPanelSelected("notes");
        viewer->togglePanel("notes", true);
        viewer->togglePanel("notes", true);
        return fresh;
    }
    // The item built anew set up: its markup layer made (and given to `beforeSetUp`), the
    // markups of the notes put on it.
    std::shared_ptr<qorAnnotationsLayer> setUp(const std::shared_ptr<qorImg>& fresh, const LayerStep& beforeSetUp = {})
    {
        auto made = markups(fresh);
        if (beforeSetUp)
            beforeSetUp(made);
        viewer->applyMetadata(fresh);
        return made;
    }
    // The first image item and its layer back in place after updateProofAnew.
    void backToTheFirstItem(const std::shared_ptr<qorImg>& fresh)
    {
        viewer->mCurrentProofImage = proof;
        if (fresh != img) {
            std::replace(viewer->mImages.begin(), viewer->mImages.end(), fresh, img);
            select(img);
        }
    }

    std::shared_ptr<NoteViewer> noteViewer;
    std::shared_ptr<qorLayerMaster> master;
    std::shared_ptr<qorProofImage> proof, other;
    std::shared_ptr<RecordingLink> link;
    std::shared_ptr<qorImg> img;
    std::shared_ptr<qorAnnotationsLayer> layer;
};

TEST_F(NoteCommands, ANotesWayFromNewNoteThroughDoneToDeletion)
{
    auto panel = build();
    ASSERT_NE(panel, nullptr);
    const size_t rowsBefore = panel->noteItems().size();

    // "newNote": sent at once, and its row, first, selected, in editing, empty and open for
    // typing at once: the server's id may be long in coming.
    ASSERT_TRUE(run("newNote"));
    ASSERT_EQ(link->calls("appendImageNote").size(), 1u);
    const std::string sent = link->calls("appendImageNote").front();
    EXPECT_EQ(sent.rfind("appendImageNote(101,'", 0), 0u) << sent;
    auto record = recordOf(sent);
    EXPECT_EQ(record["ParentNoteID"], "-1");
    EXPECT_EQ(record["ObjectID"], "11");
    EXPECT_EQ(record["noteType"], "pageNote");
    EXPECT_EQ(record.count("markupXML"), 1u);
    EXPECT_EQ(panel->noteItems().size(), rowsBefore + 1);
    auto row = panel->getEditedNote();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(rowIds(panel).front(), row->mNoteID);
    EXPECT_TRUE(row->mSelected);
    EXPECT_TRUE(row->mEditing);
    EXPECT_EQ(row->getTextField()->text(), "");

    // The id: the same row takes it, "note<id>", still first, selected and in editing.
    proof->receivedNewNoteIDFromServer(7001);
    EXPECT_EQ(panel->getNoteItemForID(7001), row);
    EXPECT_EQ(panel->noteItems().size(), rowsBefore + 1);
    EXPECT_EQ(row->mId, "note7001");
    EXPECT_EQ(rowIds(panel).front(), 7001);
    EXPECT_TRUE(row->mSelected);
    EXPECT_TRUE(row->mEditing);
    EXPECT_EQ(row->getTextField()->text(), "");
    EXPECT_EQ(panel->mEditedNoteID, 7001);
    EXPECT_EQ(link->calls("calculateSignoffsAndUpdate").size(), 1u);

    // Typing is stored locally; DONE sends the text with the drawn markup.
    type(row, "a, (tricky) text");
    EXPECT_TRUE(link->calls("updateImageNote").empty());
    EXPECT_EQ(proof->getProofNoteForID(7001)->getText(), "a, (tricky) text");
    layer->importMarkupsFromXML("<markup><shape type='rect' left='10' top='20' right='110' bottom='70' "
                                "color='rgb(100%,0%,0%)'/></markup>",
                                "7001");
    ASSERT_NE(layer->getMarkupByID("7001"), nullptr);
    ASSERT_FALSE(layer->getMarkupByID("7001")->mItems.empty());
    ASSERT_TRUE(run("doneEditingNote", {"7001"}));
    ASSERT_EQ(link->calls("updateImageNote").size(), 1u);
    record = recordOf(link->calls("updateImageNote").front());
    EXPECT_EQ(record["NoteID"], "7001");
    EXPECT_NE(record["markupXML"].find("a, (tricky) text"), std::string::npos) << record["markupXML"];
    EXPECT_NE(record["markupXML"].find("type=\"rect\""), std::string::npos) << record["markupXML"];
    EXPECT_FALSE(row->mEditing);

    // A reply lands at the end of its thread; "editNote" twice opens and closes again.
    ASSERT_TRUE(run("replyToNote", {"1"}));
    EXPECT_EQ(recordOf(link->calls("appendImageNote").back())["ParentNoteID"], "1");
    proof->receivedNewNoteIDFromServer(7002);
    auto ids = rowIds(panel);
    const auto at = std::find(ids.begin(), ids.end(), 1);
    ASSERT_NE(at, ids.end());
    EXPECT_EQ((std::vector<int32_t>(at, ids.end())), (std::vector<int32_t>{1, 2, 3, 7002}));
    auto reply = panel->getNoteItemForID(7002);
    ASSERT_NE(reply, nullptr);
    EXPECT_TRUE(reply->mEditing);
    run("doneEditingNote", {"7002"});
    ASSERT_TRUE(run("editNote", {"1"}));
    EXPECT_TRUE(panel->getNoteItemForID(1)->mEditing);
    ASSERT_TRUE(run("editNote", {"1"}));
    EXPECT_FALSE(panel->getNoteItemForID(1)->mEditing);

    // Deleting asks first; OK removes the thread's rows and markups and names every id; a
    // changed row sends its update before.
    ASSERT_TRUE(run("editNote", {"1"}));
    ASSERT_TRUE(run("updateNoteField", {"1", Base64::encode("changed")}));
    const size_t updates = link->calls("updateImageNote").size();
    ASSERT_TRUE(run("deleteNote", {"1"}));
    EXPECT_TRUE(link->calls("deleteImageNotes").empty()) << "deleted without asking";
    EXPECT_NE(viewer->findGroup("deleteNoteAlert"), nullptr);
    ASSERT_TRUE(run("deleteNoteConfirmed", {"1"}));
    ASSERT_EQ(link->calls("deleteImageNotes").size(), 1u);
    EXPECT_EQ(link->calls("updateImageNote").size(), updates + 1);
    const auto last = [&] {
        for (auto it = link->scripts.rbegin(); it != link->scripts.rend(); ++it)
            if (it->rfind("updateImageNote(", 0) == 0 || it->rfind("deleteImageNotes(", 0) == 0)
                return it->substr(0, it->find('('));
        return std::string();
    }();
    EXPECT_EQ(last, "deleteImageNotes");
    auto deleted = deletedIds(link->calls("deleteImageNotes").front());
    std::sort(deleted.begin(), deleted.end());
    EXPECT_EQ(deleted, (std::vector<std::string>{"1", "2", "3", "7002"}));
    for (int32_t id : {1, 2, 3, 7002}) {
        EXPECT_EQ(panel->getNoteItemForID(id), nullptr) << id;
        EXPECT_EQ(layer->getMarkupByID(std::to_string(id)), nullptr) << id;
    }
    EXPECT_EQ(proof->getProofNoteForID(1), nullptr);
}

TEST_F(NoteCommands, LockedOrUncalibratedChangesNothing)
{
    auto panel = build();
    ASSERT_NE(panel, nullptr);
    for (const RefusedChange& c : kRefusedChanges) {
        SCOPED_TRACE(c.notice);
        proof->locked = c.locked;
        noteViewer->calibrated = c.calibrated;
        for (const auto& [command, arg] : std::vector<std::pair<std::string, std::string>>{
                 {"newNote", ""}, {"editNote", "1"}, {"deleteNote", "1"}}) {
            viewer->mQuickNotifications.clear();
            link->scripts.clear();
            run(command, arg.empty() ? std::vector<std::string>{} : std::vector<std::string>{arg});
            EXPECT_EQ(notices(), std::vector<std::string>{c.notice}) << command;
            EXPECT_TRUE(link->scripts.empty()) << command;
            EXPECT_EQ(viewer->findGroup("deleteNoteAlert"), nullptr) << command;
            EXPECT_FALSE(panel->getNoteItemForID(1)->mEditing) << command;
        }
    }
}

// A note being written when its panel is built anew (a proof update builds the open panel
// again; a notes update, which waits while a text input is up, builds it too) stays open in
// the new panel with what was typed, in its input window with the cursor where it was, and
// DONE sends that text. Over another image, a locked image or a note the user may no longer
// change, the note stays closed and nothing of it is sent.
TEST_F(NoteCommands, TheNoteBeingWrittenOutlivesThePanelBuiltAnew)
{
    struct Editor {
        const char* what;
        // Opens the note for writing in the panel and gives back its row.
        std::function<std::shared_ptr<qorNoteItem>(const std::shared_ptr<qorNotesListPanel>&)> open;
        // The row's input window is up, holding what is typed.
        bool typing;
    };
    int32_t nextId = 7100;
    const Editor editors[] = {
        {"a new note typed in its input window",
         [&](const std::shared_ptr<qorNotesListPanel>& panel) { return madeNote(panel, ++nextId); }, true},
        {"a reply typed in its input window",
         [&](const std::shared_ptr<qorNotesListPanel>& panel) {
             EXPECT_TRUE(run("replyToNote", {"1"}));
             proof->receivedNewNoteIDFromServer(++nextId);
             return panel->getNoteItemForID(nextId);
         },
         true},
        {"a note opened, its text typed and its input closed",
         [&](const std::shared_ptr<qorNotesListPanel>& panel) {
             EXPECT_TRUE(run("editNote", {"1"}));
             return panel->getNoteItemForID(1);
         },
         false},
    };
    enum class Update { proof, notes };
    const std::vector<Change> changes = changesWhileANoteIsWritten();
    for (const Editor& e : editors) {
        for (const Update update : {Update::proof, Update::notes}) {
            // A notes update is not taken while a text input is up.
            if (update == Update::notes && e.typing)
                continue;
            for (const Change& c : changes) {
                // The author of a new note or reply is the user: only note 1's can change.
                if (std::string(c.what) == "the note's author changed" && e.typing)
                    continue;
                SCOPED_TRACE(std::string(e.what) + (update == Update::proof ? ", a proof update" : ", a notes update") +
                             ", " + c.what);
                viewer->mCurrentProofImage = proof;
                proof->locked = false;
                proof->getProofNoteForID(1)->Username = "ann";
                noteViewer->calibrated = true;
                auto panel = build();
                ASSERT_NE(panel, nullptr);
                auto row = e.open(panel);
                ASSERT_NE(row, nullptr);
                const int32_t id = row->mProofNote->NoteID;
                const std::string typed = "typed before the update";
                auto field = row->getTextField();
                ASSERT_NE(field, nullptr);
                if (e.typing) {
                    ASSERT_TRUE(field->mEditing);
                    ASSERT_NE(field->mEditField, nullptr);
                    ASSERT_NE(field->mEditField->input(), nullptr);
                    // Keys the input holds: a note's text reaches the row as its typing ends.
                    field->mEditField->input()->value(typed.c_str());
                    field->mEditField->input()->position(5, 5);
                    EXPECT_FALSE(viewer->acceptsNotesUpdate());
                } else {
                    ASSERT_TRUE(run("updateNoteField", {std::to_string(id), Base64::encode(typed)}));
                }
                link->scripts.clear();
                c.apply();
                if (update == Update::proof) {
                    buildNotesAnewAsAProofUpdate();
                } else {
                    buildNotesAnewAsANotesUpdate();
                }
                panel = viewer->getNotesPanel();
                ASSERT_NE(panel, nullptr);
                EXPECT_TRUE(link->calls("updateImageNote").empty());
                if (!c.kept) {
                    // A DONE pressed before the update took the row's editing away, its
                    // command run after: nothing is sent, not the text as last stored.
                    run("doneEditingNote", {std::to_string(id)});
                    EXPECT_TRUE(link->calls("updateImageNote").empty());
                    viewer->mCurrentProofImage = proof;
                    proof->locked = false;
                    panel = build();
                    auto again = panel->getNoteItemForID(id);
                    ASSERT_NE(again, nullptr);
                    EXPECT_FALSE(again->mEditing);
                    EXPECT_EQ(panel->mEditedNoteID, -1);
                    EXPECT_TRUE(link->calls("updateImageNote").empty());
                    if (id == 1)
                        proof->getProofNoteForID(1)->setText("first");
                    continue;
                }
                row = panel->getNoteItemForID(id);
                ASSERT_NE(row, nullptr);
                EXPECT_TRUE(row->mEditing);
                EXPECT_EQ(panel->mEditedNoteID, id);
                field = row->getTextField();
                ASSERT_NE(field, nullptr);
                if (e.typing) {
                    // The input opens a moment later, as after a click into the text.
                    ASSERT_TRUE(row->editTextPending());
                    row->startEditText();
                    EXPECT_TRUE(field->mEditing);
                    ASSERT_NE(field->mEditField, nullptr);
                    ASSERT_NE(field->mEditField->input(), nullptr);
                    EXPECT_EQ(std::string(field->mEditField->input()->value()), typed);
                    EXPECT_EQ(field->mEditField->input()->position(), 5);
                } else {
                    EXPECT_EQ(field->text(), typed);
                }
                ASSERT_TRUE(run("doneEditingNote", {std::to_string(id)}));
                ASSERT_FALSE(link->calls("updateImageNote").empty());
                const auto record = recordOf(link->calls("updateImageNote").back());
                EXPECT_EQ(record.at("NoteID"), std::to_string(id));
                EXPECT_NE(record.at("markupXML").find(typed), std::string::npos) << record.at("markupXML");
                EXPECT_FALSE(row->mEditing);
                if (id == 1)
                    proof->getProofNoteForID(1)->setText("first");
            }
        }
    }
}

// A markup drawn for the note in editing, not yet stored with it, is on the image item's
// markup layer alone. A proof update builds the image items anew (their layers only once
// they are set up) and the notes panel twice; a notes update builds the markups again from
// the notes as the server has them. The note reopened in the new panel has its markup back
// as drawn, taking changes, the tool that was switched on switched on again over the new
// layer, and DONE sends that markup; nothing is sent before. A shape the armed tool holds
// and the user has not put down is not kept. Over another image, a locked image or a note
// the user may no longer change, the stored markup alone is shown and nothing is sent.
TEST_F(NoteCommands, TheMarkupBeingDrawnOutlivesTheImageBuiltAnew)
{
    struct Drawn {
        const char* what;
        const char* shape; // a shape element as the tool leaves it on the layer
        const char* type;  // its type as the stored markup writes it
        const char* button;
        const char* command;
        const char* kind;
    } drawn[] = {
        {"a pin", "<shape type='bitmap' x='300' y='200'/>", "bitmap", "pinNote", "togglePinNote", "bitmap"},
        {"a densitometer point", "<shape type='densitometer' x='320' y='210'/>", "densitometer", "densitoNote",
         "toggleDensitoNote", "densitometer"},
        {"a rectangle", "<shape type='rect' left='10' top='20' right='110' bottom='70'/>", "rect", "rectangleNote",
         "toggleRectangleNote", "rect"},
        {"an ellipse", "<shape type='oval' left='30' top='40' right='90' bottom='95'/>", "oval", "ovalNote",
         "toggleOvalNote", "oval"},
        {"a freehand line",
         "<shape type='pen'><line x1='12' y1='13' x2='70' y2='80'/><line x1='70' y1='80' x2='90' y2='30'/></shape>",
         "pen", "handNote", "toggleHandNote", "pen"},
        {"a measure", "<shape type='measure' left='100' top='100' right='300' bottom='100'/>", "measure",
         "measureNote2", "toggleMeasureNote2", "measure"},
    };
    const std::vector<Change> changes = changesWhileANoteIsWritten();
    const std::string stored = proof->getProofNoteForID(1)->markupXML;
    const auto types = [](const std::shared_ptr<qorAnnotationsLayer>& markups, const std::string& id) {
        std::vector<std::string> out;
        if (auto node = markups ? markups->getMarkupByID(id) : nullptr)
            for (const auto& item : node->mItems)
                if (!item->mWaitingForPlacement || item->mPlaced)
                    if (xmlNodePtr shape = item->makeXmlNode()) {
                        xmlChar* type = xmlGetProp(shape, BAD_CAST "type");
                        out.push_back(type ? reinterpret_cast<const char*>(type) : "");
                        xmlFree(type);
                        xmlFreeNode(shape);
                    }
        return out;
    };
    // The pin, densitometer and pencil items draw pictures found below the resources folder.
    const auto withPictures = [](const std::shared_ptr<qorAnnotationsLayer>& markups) {
        if (auto owner = markups ? markups->mMaster.lock() : nullptr)
            owner->mResourcesPath = (lumivane_test::binDir().parent_path() / "resources").string();
    };
    withPictures(layer);
    enum class Update { proof, notes };
    for (const Drawn& d : drawn) {
        for (const bool armed : {true, false}) {
            for (const Update update : {Update::proof, Update::notes}) {
                // A notes update is not taken while a tool draws.
                if (update == Update::notes && armed)
                    continue;
                for (const Change& c : changes) {
                    if (update == Update::notes && !c.kept && std::string(c.what) != "another image")
                        continue;
                    SCOPED_TRACE(std::string(d.what) + (armed ? ", its tool on" : ", its tool off") +
                                 (update == Update::proof ? ", a proof update" : ", a notes update") + ", " + c.what);
                    viewer->mCurrentProofImage = proof;
                    proof->locked = false;
                    auto note = proof->getProofNoteForID(1);
                    note->Username = "ann";
                    note->markupXML = stored;
                    setRight(*params, "CanEditOtherUserNote", true);
                    noteViewer->calibrated = true;
                    std::shared_ptr<qorAnnotationsLayer> markups = layer;
                    applyNoteMarkupsTo(params.get(), img);
                    const std::vector<std::string> before = types(markups, "1");
                    auto panel = build();
                    ASSERT_NE(panel, nullptr);
                    ASSERT_TRUE(run("editNote", {"1"}));
                    auto row = panel->getNoteItemForID(1);
                    ASSERT_NE(row, nullptr);
                    // The tool switched on draws its shape on the note's markup.
                    ASSERT_TRUE(click(row, d.button, d.command));
                    ASSERT_EQ(markups->mToolType, d.kind);
                    markups->importMarkupsFromXML(std::string("<markup>") + d.shape + "</markup>", "1");
                    std::vector<std::string> drawnTypes = before;
                    drawnTypes.push_back(d.type);
                    ASSERT_EQ(types(markups, "1"), drawnTypes);
                    if (armed) {
                        // The tool goes on to the next shape, which waits to be put down.
                        ASSERT_TRUE(run("untoggleOrRetoggleNoteIcons"));
                        ASSERT_EQ(markups->mToolType, d.kind);
                    } else {
                        ASSERT_TRUE(click(row, d.button, d.command));
                        ASSERT_TRUE(markups->mToolType.empty());
                    }
                    link->scripts.clear();
                    c.apply();
                    std::shared_ptr<qorImg> fresh = img;
                    if (update == Update::proof) {
                        fresh = updateProofAnew(markups, withPictures);
                    } else {
                        // The server's notes: the note as it stores it.
                        proof->getProofNoteForID(1)->markupXML = stored;
                        buildNotesAnewAsANotesUpdate();
                    }
                    panel = viewer->getNotesPanel();
                    ASSERT_NE(panel, nullptr);
                    EXPECT_TRUE(link->calls("updateImageNote").empty());
                    EXPECT_TRUE(link->calls("deleteImageNotes").empty());
                    if (!c.kept) {
                        EXPECT_FALSE(viewer->drawingAnnotation());
                        EXPECT_TRUE(markups->mToolType.empty());
                        // Back over the image, unlocked: the note is closed, its stored
                        // markup alone is shown.
                        viewer->mCurrentProofImage = proof;
                        proof->locked = false;
                        panel = build();
                        ASSERT_NE(panel, nullptr);
                        row = panel->getNoteItemForID(1);
                        ASSERT_NE(row, nullptr);
                        EXPECT_FALSE(row->mEditing);
                        EXPECT_EQ(panel->mEditedNoteID, -1);
                        // A tool switched off has put the markup in the note's record (not
                        // sent); one still on left the record as stored.
                        if (armed) {
                            EXPECT_EQ(types(markups, "1"), before);
                        }
                        EXPECT_TRUE(link->calls("updateImageNote").empty());
                    } else {
                        row = panel->getNoteItemForID(1);
                        ASSERT_NE(row, nullptr);
                        ASSERT_TRUE(row->mEditing);
                        EXPECT_EQ(types(markups, "1"), drawnTypes);
                        ASSERT_NE(markups->getMarkupByID("1"), nullptr);
                        EXPECT_TRUE(markups->getMarkupByID("1")->mEditingEnabled);
                        if (armed) {
                            ASSERT_NE(tool(row, d.button), nullptr);
                            EXPECT_TRUE(tool(row, d.button)->selected());
                            EXPECT_EQ(markups->mToolType, d.kind);
                            EXPECT_EQ(markups->mDrawOwnerID, "1");
                            // The tool's next shape joins the note's markup.
                            EXPECT_EQ(markups->mCurrentNode.lock(), markups->getMarkupByID("1"));
                            EXPECT_TRUE(viewer->drawingAnnotation());
                            ASSERT_TRUE(click(row, d.button, d.command));
                        }
                        EXPECT_TRUE(link->calls("updateImageNote").empty());
                        ASSERT_TRUE(run("doneEditingNote", {"1"}));
                        ASSERT_EQ(link->calls("updateImageNote").size(), 1u) << ::testing::PrintToString(link->scripts);
                        const auto record = recordOf(link->calls("updateImageNote").back());
                        EXPECT_EQ(record.at("NoteID"), "1");
                        EXPECT_NE(record.at("markupXML").find(std::string("type=\"") + d.type + "\""),
                                  std::string::npos)
                            << record.at("markupXML");
                    }
                    // The next case starts over the first item and its layer.
                    backToTheFirstItem(fresh);
                    viewer->endDrawAnnotation(nullptr);
                    proof->getProofNoteForID(1)->setText("first");
                }
            }
        }
    }
}

// A note opened for writing counts as changed only once the user changes it: its text typed
// or a shape drawn on its markup. Ending a note left as it was (DONE, or a click on another
// note, which saves a changed note) sends nothing, also once a proof update or a notes update
// has put its markup back on the image as it was; a change is sent once.
TEST_F(NoteCommands, AKeptNoteIsSentOnlyWhenTheUserChangedIt)
{
    const std::string stored = proof->getProofNoteForID(1)->markupXML;
    struct Edit {
        const char* what;
        std::function<void(const std::shared_ptr<qorNoteItem>&)> apply;
        // What the update sent carries; none is sent without it.
        const char* sent;
    };
    const Edit edits[] = {
        {"nothing changed", [](const std::shared_ptr<qorNoteItem>&) {}, nullptr},
        {"its text typed",
         [&](const std::shared_ptr<qorNoteItem>&) {
             ASSERT_TRUE(run("updateNoteField", {"1", Base64::encode("typed before the update")}));
         },
         "typed before the update"},
        {"an ellipse drawn", [&](const std::shared_ptr<qorNoteItem>& row) { drawEllipse(row); }, "type=\"oval\""},
    };
    enum class Update { none, proof, notes };
    struct Ending {
        const char* what;
        std::function<void(const std::shared_ptr<qorNotesListPanel>&)> end;
    };
    const Ending endings[] = {
        {"DONE", [&](const std::shared_ptr<qorNotesListPanel>&) { ASSERT_TRUE(run("doneEditingNote", {"1"})); }},
        {"a click on another note",
         [&](const std::shared_ptr<qorNotesListPanel>& panel) { panel->selectNoteWithID(4, false); }},
    };
    for (const Edit& e : edits) {
        for (const Update update : {Update::none, Update::proof, Update::notes}) {
            for (const Ending& ending : endings) {
                SCOPED_TRACE(std::string(e.what) +
                             (update == Update::proof   ? ", a proof update"
                              : update == Update::notes ? ", a notes update"
                                                        : ", no update") +
                             ", ended by " + ending.what);
                std::shared_ptr<qorNotesListPanel> panel;
                std::shared_ptr<qorNoteItem> row;
                ASSERT_NO_FATAL_FAILURE(openNoteOne(stored, e.apply, panel, row));
                std::shared_ptr<qorImg> fresh = img;
                std::shared_ptr<qorAnnotationsLayer> shown = layer;
                if (update == Update::proof) {
                    fresh = updateProofAnew(shown);
                } else if (update == Update::notes) {
                    // The server's notes: the note as it stores it.
                    proof->getProofNoteForID(1)->markupXML = stored;
                    buildNotesAnewAsANotesUpdate();
                }
                panel = viewer->getNotesPanel();
                ASSERT_NE(panel, nullptr);
                row = panel->getNoteItemForID(1);
                ASSERT_NE(row, nullptr);
                ASSERT_TRUE(row->mEditing);
                ASSERT_NE(shown->getMarkupByID("1"), nullptr);
                EXPECT_TRUE(link->calls("updateImageNote").empty());
                ASSERT_NO_FATAL_FAILURE(ending.end(panel));
                EXPECT_FALSE(row->mEditing);
                const auto updates = link->calls("updateImageNote");
                if (!e.sent) {
                    EXPECT_TRUE(updates.empty()) << ::testing::PrintToString(link->scripts);
                } else {
                    ASSERT_EQ(updates.size(), 1u) << ::testing::PrintToString(link->scripts);
                    const auto record = recordOf(updates.front());
                    EXPECT_EQ(record.at("NoteID"), "1");
                    EXPECT_NE(record.at("markupXML").find(e.sent), std::string::npos) << record.at("markupXML");
                }
                backToTheFirstItem(fresh);
                viewer->endDrawAnnotation(nullptr);
            }
        }
    }
}

// With the note open, its markup's items can be grabbed on the picture: a press on one keeps
// the note open, and DONE sends the markup as the drag left it. A press elsewhere on the
// picture ends the note.
TEST_F(NoteCommands, ThePictureTakesTheMarkupOfTheOpenNoteWithoutEndingIt)
{
    const std::string stored = "<markup><shape type='rect' left='20' top='450' right='140' bottom='550' "
                               "color='rgb(10%,50%,100%)'/></markup>";
    struct Case {
        const char* what;
        int x, y;
        bool open;
        // What DONE sends; nothing is sent without it.
        const char* sent;
    };
    const Case cases[] = {
        {"a press on its rectangle, dragged", 80, 500, true, "left=\"50\" top=\"470\" right=\"170\" bottom=\"570\""},
        {"a press on the picture beside it", 300, 500, false, nullptr},
        {"a press on another note's markup", 80, 300, false, nullptr},
    };
    auto imageMaster = img->mLayerMaster.lock();
    ASSERT_NE(imageMaster, nullptr);
    imageMaster->mContainerRect = imageMaster->mViewportRect = {0, 0, 600, 800};
    imageMaster->setViewTransform(0, 0, 800, 600, 0, 0, 0, 0, 1.0f, 72.0f, kIdentityMatrix4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::shared_ptr<qorNotesListPanel> panel;
        std::shared_ptr<qorNoteItem> row;
        ASSERT_NO_FATAL_FAILURE(openNoteOne(
            stored, [](const std::shared_ptr<qorNoteItem>&) {}, panel, row));
        ASSERT_TRUE(row->mEditing);
        viewer->setPanelSelected("notes");
        ASSERT_EQ(viewer->getCurrentPanel(), panel);
        // The press as the window hands it on; the image's view passes it to its markups.
        viewer->mouseEvent(kMouseLeftDown, c.x, c.y, 0, 0);
        imageMaster->manageMouseEvent(kMouseLeftDown, c.x, c.y);
        imageMaster->manageMouseEvent(kMouseMove, c.x + 30, c.y + 20);
        viewer->mouseEvent(kMouseUp, c.x + 30, c.y + 20, 0, 0);
        imageMaster->manageMouseEvent(kMouseUp, c.x + 30, c.y + 20);
        runQueued();
        EXPECT_EQ(row->mEditing, c.open);
        if (row->mEditing)
            ASSERT_TRUE(run("doneEditingNote", {"1"}));
        EXPECT_FALSE(row->mEditing);
        const auto updates = link->calls("updateImageNote");
        if (!c.sent) {
            EXPECT_TRUE(updates.empty()) << ::testing::PrintToString(link->scripts);
        } else {
            ASSERT_EQ(updates.size(), 1u) << ::testing::PrintToString(link->scripts);
            const auto record = recordOf(updates.front());
            EXPECT_EQ(record.at("NoteID"), "1");
            EXPECT_NE(record.at("markupXML").find(c.sent), std::string::npos) << record.at("markupXML");
        }
        viewer->endDrawAnnotation(nullptr);
    }
}

// DONE clicked as a proof update comes: pressed on the old panel, its command runs once the
// panels and the image items are built anew; or pressed on the panel built anew. Either way
// the image item built anew may not be set up yet (its markup layer is made then). The note
// ends, sent once with the text typed into its input window or the shape drawn; its input
// does not open again, and the image set up shows the markup sent.
TEST_F(NoteCommands, DoneClickedAsAProofUpdateComesEndsTheNote)
{
    const std::string stored = proof->getProofNoteForID(1)->markupXML;
    const std::string typed = "typed as the update came";
    struct Edit {
        const char* what;
        std::function<void(const std::shared_ptr<qorNoteItem>&)> apply;
        const char* sent;
    };
    const Edit edits[] = {
        {"a text in the open input window",
         [&](const std::shared_ptr<qorNoteItem>& row) {
             row->startEditText();
             auto field = row->getTextField();
             ASSERT_TRUE(field->mEditing);
             ASSERT_NE(field->mEditField, nullptr);
             ASSERT_NE(field->mEditField->input(), nullptr);
             field->mEditField->input()->value(typed.c_str());
         },
         "typed as the update came"},
        {"an ellipse drawn", [&](const std::shared_ptr<qorNoteItem>& row) { drawEllipse(row); }, "type=\"oval\""},
    };
    // A press and its release on the DONE of the row of note 1, as the overlay hands them on.
    const auto clickDone = [&](const std::shared_ptr<qorNotesListPanel>& panel) {
        for (int k = 0; k < 3; ++k)
            panel->onPaintOpenGLContext();
        auto row = panel->getNoteItemForID(1);
        ASSERT_NE(row, nullptr);
        std::shared_ptr<qorUIObject> done;
        for (auto& button : row->mButtons)
            if (button && button->mId == "done")
                done = button;
        ASSERT_NE(done, nullptr);
        ASSERT_TRUE(done->isVisible());
        const qorRect b = done->getRect(false);
        const int x = int((b.left + b.right) / 2), y = int((b.top + b.bottom) / 2);
        EXPECT_TRUE(master->manageMouseEvent(0, x, y));
        master->manageMouseEvent(1, x, y);
    };
    for (const Edit& e : edits) {
        for (const bool onTheOldPanel : {true, false}) {
            SCOPED_TRACE(std::string(e.what) + (onTheOldPanel ? ", DONE pressed on the old panel"
                                                              : ", DONE pressed on the panel built anew"));
            std::shared_ptr<qorNotesListPanel> panel;
            std::shared_ptr<qorNoteItem> row;
            ASSERT_NO_FATAL_FAILURE(openNoteOne(stored, e.apply, panel, row));
            master->clearDelayedActions();
            if (onTheOldPanel) {
                ASSERT_NO_FATAL_FAILURE(clickDone(panel));
            }
            auto fresh = updateProofBeforeSetUp();
            panel = viewer->getNotesPanel();
            ASSERT_NE(panel, nullptr);
            if (!onTheOldPanel) {
                ASSERT_NO_FATAL_FAILURE(clickDone(panel));
            }
            runQueued();
            row = panel->getNoteItemForID(1);
            ASSERT_NE(row, nullptr);
            EXPECT_FALSE(row->mEditing) << "DONE missed";
            EXPECT_FALSE(row->editTextPending());
            EXPECT_FALSE(row->getTextField()->mEditing);
            const auto updates = link->calls("updateImageNote");
            ASSERT_EQ(updates.size(), 1u) << ::testing::PrintToString(link->scripts);
            const auto record = recordOf(updates.front());
            EXPECT_EQ(record.at("NoteID"), "1");
            EXPECT_NE(record.at("markupXML").find(e.sent), std::string::npos) << record.at("markupXML");
            // Set up: the note stays ended, the image shows its markup as sent.
            auto shown = setUp(fresh);
            runQueued();
            EXPECT_FALSE(row->mEditing);
            ASSERT_NE(shown->getMarkupByID("1"), nullptr);
            if (std::string(e.sent).rfind("type=", 0) == 0)
                EXPECT_NE(shown->getMarkupByID("1")->makeXmlText(true).find(e.sent), std::string::npos);
            else
                EXPECT_EQ(proof->getProofNoteForID(1)->getText(), e.sent);
            EXPECT_EQ(link->calls("updateImageNote").size(), 1u);
            backToTheFirstItem(fresh);
            viewer->endDrawAnnotation(nullptr);
        }
    }
}

// A note kept open across a rebuild of a long list leaves the list scrolled as it was: the
// rows under the pointer stay where they were. Only a note the list as it was would leave
// out of view is brought into view, and not while a press waits for its release (the rows
// would move under it before its click).
TEST_F(NoteCommands, AKeptNoteLeavesTheListScrolledAsItWas)
{
    addLongList();
    const auto inView = [](const std::shared_ptr<qorNotesListPanel>& panel, int32_t id) {
        auto row = panel->getNoteItemForID(id);
        if (!row)
            return false;
        const qorRect r = row->getRectNoBar(), v = panel->mClipRect;
        return v.top <= r.top && r.bottom <= v.bottom;
    };
    struct Case {
        const char* what;
        // The note in editing, the row at that place of the list; the list scrolled to it,
        // else left at its top.
        size_t row;
        bool scrolledToIt;
        bool pressWaiting;
        // The note is out of view at that scroll: it is brought into view.
        bool outOfView;
    };
    const Case cases[] = {
        {"a note in view low in the list", 20, true, false, false},
        {"a note in view low in the list, a press waiting for its release", 20, true, true, false},
        {"a note in view at the top of the list", 0, false, false, false},
        {"a note out of view", 16, false, false, true},
        {"a note out of view, a press waiting for its release", 16, false, true, true},
    };
    enum class Update { proof, notes };
    for (const Case& c : cases) {
        for (const Update update : {Update::proof, Update::notes}) {
            SCOPED_TRACE(std::string(c.what) + (update == Update::proof ? ", a proof update" : ", a notes update"));
            viewer->mPointerDown = false;
            auto panel = build();
            ASSERT_NE(panel, nullptr);
            paint(panel);
            ASSERT_NE(panel->mVerticalScrollBar, nullptr);
            ASSERT_GT(panel->mVerticalScrollRange, 0) << "the list is too short to scroll";
            const std::vector<int32_t> ids = rowIds(panel);
            ASSERT_LT(c.row, ids.size());
            const int32_t note = ids[c.row];
            ASSERT_EQ(proof->getProofNoteForID(note)->Username, "ann");
            ASSERT_TRUE(run("editNote", {std::to_string(note)}));
            ASSERT_TRUE(panel->getNoteItemForID(note)->mEditing);
            if (c.scrolledToIt) {
                panel->centerScrollOnNote(panel->getNoteItemForID(note));
                paint(panel);
                ASSERT_GT(panel->mVerticalScrollPosition, 0);
            }
            const int32_t before = panel->mVerticalScrollPosition;
            const auto height = [&] {
                const qorRect r = panel->getNoteItemForID(note)->getRectNoBar();
                return r.bottom - r.top;
            };
            const double rowHeight = height();
            ASSERT_EQ(inView(panel, note), !c.outOfView);
            viewer->mPointerDown = c.pressWaiting;
            if (update == Update::proof) {
                buildNotesAnewAsAProofUpdate();
            } else {
                buildNotesAnewAsANotesUpdate();
            }
            panel = viewer->getNotesPanel();
            ASSERT_NE(panel, nullptr);
            ASSERT_TRUE(panel->getNoteItemForID(note)->mEditing);
            paint(panel);
            // The row has its height, its DONE in it.
            EXPECT_EQ(height(), rowHeight);
            if (!c.outOfView || c.pressWaiting) {
                EXPECT_NEAR(panel->mVerticalScrollPosition, before, 1) << "the rows moved";
                EXPECT_EQ(inView(panel, note), !c.outOfView);
            }
            if (c.pressWaiting) {
                // Released: the note comes into view.
                viewer->mPointerDown = false;
                paint(panel);
            }
            EXPECT_TRUE(inView(panel, note)) << "scrolled to " << panel->mVerticalScrollPosition;
            // The markup of the note takes changes: the list stays put until DONE.
            EXPECT_FALSE(panel->mVerticalScrollBar->isEnabled());
            ASSERT_TRUE(run("doneEditingNote", {std::to_string(note)}));
        }
    }
    viewer->mPointerDown = false;
}

// A long list built anew with no note in editing (the page's notes refresh after DONE, a
// proof update) stays scrolled as it was; the panel opened afresh from another panel starts
// at its top.
TEST_F(NoteCommands, AListBuiltAnewWithNoNoteOpenKeepsItsScroll)
{
    addLongList();
    enum class Rebuild { proofUpdate, notesUpdate, openedAfresh };
    struct Case {
        const char* what;
        Rebuild rebuild;
        bool kept;
    };
    const Case cases[] = {
        {"a proof update", Rebuild::proofUpdate, true},
        {"a notes update", Rebuild::notesUpdate, true},
        {"opened afresh from another panel", Rebuild::openedAfresh, false},
    };
    for (const Case& c : cases) {
        for (const bool scrolled : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (scrolled ? ", scrolled down" : ", at its top"));
            auto panel = build();
            ASSERT_NE(panel, nullptr);
            paint(panel);
            ASSERT_GT(panel->mVerticalScrollRange, 0) << "the list is too short to scroll";
            if (scrolled) {
                const std::vector<int32_t> ids = rowIds(panel);
                ASSERT_GT(ids.size(), 20u);
                panel->centerScrollOnNote(panel->getNoteItemForID(ids[20]));
                paint(panel);
                ASSERT_GT(panel->mVerticalScrollPosition, 0);
            }
            const int32_t before = panel->mVerticalScrollPosition;
            switch (c.rebuild) {
            case Rebuild::proofUpdate: buildNotesAnewAsAProofUpdate(); break;
            case Rebuild::notesUpdate: buildNotesAnewAsANotesUpdate(); break;
            case Rebuild::openedAfresh:
                viewer->togglePanel("infos", true);
                viewer->togglePanel("notes", true);
                break;
            }
            panel = viewer->getNotesPanel();
            ASSERT_NE(panel, nullptr);
            paint(panel);
            EXPECT_NEAR(panel->mVerticalScrollPosition, c.kept ? before : 0, 1);
        }
    }
}

// A note opened by a click on its row, in a list at its top or scrolled down a long list,
// takes the clicks of the running program where the row paints its parts: the pointer's
// presses and releases go the way the window's events go. A tool of the note bar switches
// on; a click into the text releases it and opens the input window over the text as
// painted (the list's scroll counted once); DONE ends the note and sends what was typed.
TEST_F(NoteCommands, AnOpenedRowTakesClicksWherePainted)
{
    struct Case {
        const char* what;
        // Notes added to the fixture's to make the list long.
        int32_t added;
        // The note clicked open, at that place of the list; the list scrolled to it.
        size_t row;
        bool scrolled;
    };
    const Case cases[] = {
        {"a short list at its top", 0, 0, false},
        {"a long list at its top", 24, 0, false},
        {"a long list scrolled to a note low in it", 24, 20, true},
        {"a long list scrolled to its last note", 24, 27, true},
    };
    // A press and its release at the middle of the rectangle, as the window hands them on.
    const auto clickAt = [&](const qorRect& r) {
        const int x = int((r.left + r.right) / 2), y = int((r.top + r.bottom) / 2);
        viewer->mouseEvent(kMouseLeftDown, x, y, 0, 0);
        viewer->mouseEvent(kMouseUp, x, y, 0, 0);
        runQueued();
    };
    const auto within = [](const qorRect& inner, const qorRect& outer) {
        return outer.left <= inner.left && inner.right <= outer.right && outer.top <= inner.top &&
               inner.bottom <= outer.bottom;
    };
    const auto text = [](const qorRect& r) {
        return ::testing::PrintToString(std::vector<double>{r.left, r.top, r.right, r.bottom});
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        proof->notes.resize(2);
        for (int32_t id = 20; id < 20 + c.added; ++id)
            proof->notes.push_back(makeNote(id, -1, "ann", "note " + std::to_string(id)));
        applyNoteMarkupsTo(params.get(), img);
        link->scripts.clear();
        master->clearDelayedActions();
        auto panel = build();
        ASSERT_NE(panel, nullptr);
        paint(panel);
        // The user's own note at that place of the list, else the next below it, else the
        // nearest above it.
        const std::vector<int32_t> ids = rowIds(panel);
        const auto own = [&](size_t at) {
            auto note = proof->getProofNoteForID(ids[at]);
            return note && note->Username == "ann" && note->ParentNoteID == -1;
        };
        size_t at = std::min(c.row, ids.size() - 1);
        while (at + 1 < ids.size() && !own(at))
            ++at;
        while (at > 0 && !own(at))
            --at;
        ASSERT_TRUE(own(at));
        const int32_t id = ids[at];
        auto row = panel->getNoteItemForID(id);
        ASSERT_NE(row, nullptr);
        if (c.scrolled) {
            panel->centerScrollOnNote(row);
            paint(panel);
            ASSERT_GT(panel->mVerticalScrollPosition, 0) << "the list did not scroll";
        }
        const qorRect view = panel->mClipRect;

        // Opened by a click on its text.
        ASSERT_TRUE(within(row->getTextField()->getRect(), view)) << text(row->getTextField()->getRect());
        clickAt(row->getTextField()->getRect());
        ASSERT_TRUE(row->mEditing) << "the click on the row did not open the note";
        paint(panel);
        const qorRect content = row->getRectNoBar();
        ASSERT_TRUE(within(content, view)) << text(content) << " out of " << text(view);

        // A tool of the note bar switched on.
        auto oval = tool(row, "ovalNote");
        ASSERT_NE(oval, nullptr);
        ASSERT_TRUE(within(oval->getRect(false), row->getRectWithBar())) << text(oval->getRect(false));
        clickAt(oval->getRect(false));
        EXPECT_EQ(row->armedTool(), "ovalNote");
        paint(panel);

        // The text clicked: the tool is released, and the input window opens over the text.
        auto field = row->getTextField();
        const qorRect painted = field->mBox.mAbsolute;
        ASSERT_TRUE(within(painted, content)) << text(painted) << " out of the row's " << text(content);
        clickAt(field->getRect());
        ASSERT_TRUE(row->editTextPending()) << "the click on the text was not taken";
        EXPECT_EQ(row->armedTool(), "");
        // The moment the input waits for.
        row->startEditText();
        ASSERT_TRUE(field->mEditing);
        ASSERT_NE(field->mEditField, nullptr);
        ASSERT_NE(field->mEditField->window(), nullptr);
        int ax = 0, ay = 0;
        if (qorOSWindow* os = field->appOSWindow())
            os->getPos(ax, ay);
        // Across, the window starts where the line is painted from: the box less its margin.
        EXPECT_EQ(field->mEditField->window()->x(), ax + int(field->getRect().left));
        EXPECT_NEAR(field->mEditField->window()->y(), ay + int(painted.top), 1)
            << "scrolled by " << panel->mVerticalScrollPosition;
        const std::string typed = "typed into note " + std::to_string(id);
        ASSERT_NO_FATAL_FAILURE(type(row, typed));
        paint(panel);

        // DONE where it is painted, in the row: the note ends and its text is sent once.
        std::shared_ptr<qorUIObject> done;
        for (auto& button : row->mButtons)
            if (button && button->mId == "done")
                done = button;
        ASSERT_NE(done, nullptr);
        ASSERT_TRUE(done->isVisible());
        ASSERT_TRUE(within(done->getRect(false), content)) << text(done->getRect(false));
        clickAt(done->getRect(false));
        EXPECT_FALSE(row->mEditing) << "DONE missed";
        EXPECT_FALSE(field->mEditing);
        const auto updates = link->calls("updateImageNote");
        ASSERT_EQ(updates.size(), 1u) << ::testing::PrintToString(link->scripts);
        EXPECT_EQ(recordOf(updates.front()).at("NoteID"), std::to_string(id));
        EXPECT_NE(recordOf(updates.front()).at("markupXML").find(typed), std::string::npos);
        proof->getProofNoteForID(id)->setText(id == 1 ? "first" : "note " + std::to_string(id));
    }
}

TEST_F(NoteCommands, ServerIdsFollowTheProofWideSendOrder)
{
    auto panel = build();
    ASSERT_NE(panel, nullptr);
    // The first two notes take 10000 and 10001, whatever their images.
    ASSERT_TRUE(run("newNote"));
    auto onFirst = proof->notes.back();
    EXPECT_EQ(onFirst->NoteID, 10000);
    viewer->mCurrentProofImage = other;
    ASSERT_TRUE(run("newNote"));
    auto onSecond = other->notes.back();
    EXPECT_EQ(onSecond->NoteID, 10001);

    // Each addition takes its own id, through whichever image the answer comes, and the
    // first note gets its id though the user has moved on: its row comes with its image.
    other->receivedNewNoteIDFromServer(8001);
    proof->receivedNewNoteIDFromServer(8002);
    EXPECT_EQ(onFirst->NoteID, 8001);
    EXPECT_EQ(onSecond->NoteID, 8002);
    viewer->mCurrentProofImage = proof;
    panel = build();
    EXPECT_NE(panel->getNoteItemForID(8001), nullptr);

    // An id equal to the note's own changes nothing.
    ASSERT_TRUE(run("newNote"));
    auto same = proof->notes.back();
    const int32_t temporary = same->NoteID;
    const size_t rows = panel->noteItems().size();
    viewer->assignProofNoteID(*same, temporary);
    EXPECT_EQ(panel->noteItems().size(), rows);
}

// The server's id for a new note may be long in coming (a slow or failing server, additions
// queued before it). What the user types in the row opened meanwhile is kept: DONE before the
// id sends nothing under the temporary id (the server has no such note) and sends the text
// once the id has come; an id that comes while the user types leaves the row open with its
// text. A reply waits for its note's id: it would name a note the server does not have.
TEST_F(NoteCommands, WhatIsTypedInANewNoteBeforeItsIdIsSentUnderItsId)
{
    struct Case {
        const char* what;
        bool doneBeforeTheId;
    } cases[] = {
        {"DONE before the id", true},
        {"the id while the user types, DONE after", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto panel = build();
        ASSERT_NE(panel, nullptr);
        const size_t rowsBefore = panel->noteItems().size();
        link->scripts.clear();
        ASSERT_TRUE(run("newNote"));
        auto row = panel->getEditedNote();
        ASSERT_NE(row, nullptr) << "no row to type into before the id";
        const std::string temporary = std::to_string(row->mNoteID);
        type(row, "typed while unsaved");
        ASSERT_TRUE(run("replyToNote", {temporary}));
        EXPECT_EQ(link->calls("appendImageNote").size(), 1u) << "a reply to a note the server has no id for";
        if (c.doneBeforeTheId) {
            ASSERT_TRUE(run("doneEditingNote", {temporary}));
            EXPECT_FALSE(row->mEditing);
        }
        EXPECT_TRUE(link->calls("updateImageNote").empty()) << "sent under the temporary id";
        proof->receivedNewNoteIDFromServer(7101);
        EXPECT_EQ(panel->getNoteItemForID(7101), row);
        EXPECT_EQ(panel->noteItems().size(), rowsBefore + 1);
        if (!c.doneBeforeTheId) {
            EXPECT_TRUE(row->mEditing);
            EXPECT_EQ(panel->mEditedNoteID, 7101);
            EXPECT_EQ(row->getTextField()->text(), "typed while unsaved");
            // The row's DONE and text name the note as the row was made.
            const std::string more = "typed while unsaved, then saved";
            row->getTextField()->mEditField->input()->value(more.c_str());
            ASSERT_TRUE(run("updateNoteField", {temporary, Base64::encode(more)}));
            EXPECT_EQ(proof->getProofNoteForID(7101)->getText(), more);
            ASSERT_TRUE(run("doneEditingNote", {temporary}));
        }
        ASSERT_EQ(link->calls("updateImageNote").size(), 1u);
        const auto record = recordOf(link->calls("updateImageNote").front());
        EXPECT_EQ(record.at("NoteID"), "7101");
        EXPECT_NE(record.at("markupXML").find(c.doneBeforeTheId ? "typed while unsaved" : "then saved"),
                  std::string::npos)
            << record.at("markupXML");
        proof->deleteNoteForID(7101);
    }
}

// A new note deleted before its id has come: its row goes at once, and nothing is deleted under
// its temporary id (the server has no such note, or another one under it); once the id comes,
// the note is deleted under that. The question asked before the id and answered after names
// the note as it was asked for. The next note is sent and gets its own id.
TEST_F(NoteCommands, ANewNoteDeletedBeforeItsIdIsDeletedUnderItsId)
{
    struct Case {
        const char* what;
        bool confirmedBeforeTheId;
    } cases[] = {
        {"asked and confirmed before the id", true},
        {"asked before the id, confirmed after it", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto panel = build();
        ASSERT_NE(panel, nullptr);
        const size_t rowsBefore = panel->noteItems().size();
        link->scripts.clear();
        ASSERT_TRUE(run("newNote"));
        auto row = panel->getEditedNote();
        ASSERT_NE(row, nullptr);
        const std::string temporary = std::to_string(row->mNoteID);
        type(row, "deleted before its id");
        ASSERT_TRUE(run("deleteNote", {temporary}));
        ASSERT_NE(viewer->findGroup("deleteNoteAlert"), nullptr);
        if (c.confirmedBeforeTheId) {
            ASSERT_TRUE(run("deleteNoteConfirmed", {temporary}));
            EXPECT_EQ(panel->noteItems().size(), rowsBefore) << "the deleted note's row stayed";
        }
        EXPECT_TRUE(link->calls("deleteImageNotes").empty()) << "deleted under the temporary id";
        proof->receivedNewNoteIDFromServer(7201);
        if (!c.confirmedBeforeTheId)
            ASSERT_TRUE(run("deleteNoteConfirmed", {temporary}));
        EXPECT_EQ(panel->getNoteItemForID(7201), nullptr);
        EXPECT_EQ(proof->getProofNoteForID(7201), nullptr);
        EXPECT_EQ(panel->noteItems().size(), rowsBefore);
        ASSERT_EQ(link->calls("deleteImageNotes").size(), 1u);
        EXPECT_EQ(deletedIds(link->calls("deleteImageNotes").front()), std::vector<std::string>{"7201"});

        ASSERT_TRUE(run("newNote"));
        EXPECT_EQ(link->calls("appendImageNote").size(), 2u) << "the next note waits behind the deleted one";
        proof->receivedNewNoteIDFromServer(7202);
        EXPECT_NE(panel->getNoteItemForID(7202), nullptr);
        EXPECT_EQ(link->calls("deleteImageNotes").size(), 1u);
        proof->deleteNoteForID(7202);
    }
}

// A note the server gives no id stays on screen: the user is told it is not saved yet, it is
// sent again once its late id can no longer come, and the user is told when it is saved; the
// next note keeps its own id.
TEST_F(NoteCommands, ANoteWithoutItsIdIsKeptAndSentAgainUntilItIsSaved)
{
    const double timeout = qorPendingAdditions::kIdTimeoutSeconds, late = qorPendingAdditions::kLateIdSeconds;
    auto panel = build();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(run("newNote"));
    auto lost = proof->notes.back();
    const double sent = mediaClockSeconds();
    viewer->checkPendingNoteIds(sent + 14);
    EXPECT_TRUE(notices().empty());

    viewer->checkPendingNoteIds(sent + timeout + 1);
    EXPECT_EQ(notices(), std::vector<std::string>{"The note is not saved yet"});
    EXPECT_EQ(proof->getProofNoteForID(lost->NoteID), lost) << "the unsaved note was dropped";

    link->scripts.clear();
    viewer->checkPendingNoteIds(sent + timeout + late - 1);
    EXPECT_TRUE(link->calls("appendImageNote").empty()) << "sent again while its late id could still come";
    viewer->checkPendingNoteIds(sent + timeout + late + 1);
    ASSERT_EQ(link->calls("appendImageNote").size(), 1u) << "not sent again";
    EXPECT_EQ(notices().size(), 1u) << "told twice";

    // The second sending's id is the note's; the user is told it is saved. The next note gets its own.
    proof->receivedNewNoteIDFromServer(9001);
    EXPECT_EQ(lost->NoteID, 9001);
    EXPECT_NE(panel->getNoteItemForID(9001), nullptr);
    viewer->checkPendingNoteIds(sent + timeout + late + 2);
    EXPECT_EQ(notices().back(), "The note is saved");
    ASSERT_TRUE(run("newNote"));
    proof->receivedNewNoteIDFromServer(9002);
    EXPECT_NE(panel->getNoteItemForID(9002), nullptr);
}

// The page answers a note's change with nothing: the server's notes, asked for after it, tell
// whether it arrived. A change they lack (a stalled call, an error page) stays on screen, is
// sent again once it has waited, and the user is told; once the server's copy has it, that it
// is saved, and nothing more is sent.
TEST_F(NoteCommands, ANoteChangeIsKeptAndSentAgainUntilTheServersNotesShowIt)
{
    auto panel = build();
    ASSERT_NE(panel, nullptr);
    const std::string original = proof->getProofNoteForID(1)->markupXML;
    // The server's notes of the image, note 1 carrying `markup`.
    const auto serverNotes = [&](const std::string& markup) {
        std::string notes;
        for (const auto& top : proof->notes) {
            notes += "<note NoteID='" + std::to_string(top->NoteID) + "' ParentNoteID='-1' markupXML='" +
                     xmlEscape(top->NoteID == 1 ? markup : top->markupXML) + "'/>";
            for (const auto& r : top->replies)
                notes += "<note NoteID='" + std::to_string(r->NoteID) + "' ParentNoteID='" +
                         std::to_string(top->NoteID) + "' markupXML='" + xmlEscape(r->markupXML) + "'/>";
        }
        return "<root><image proofImageID='11'><notes>" + notes + "</notes></image></root>";
    };
    ASSERT_TRUE(run("editNote", {"1"}));
    ASSERT_TRUE(run("updateNoteField", {"1", Base64::encode("kept text")}));
    ASSERT_TRUE(run("editNote", {"1"}));
    ASSERT_EQ(link->calls("updateImageNote").size(), 1u);
    const std::string changed = recordOf(link->calls("updateImageNote").back())["markupXML"];
    ASSERT_NE(changed.find("kept text"), std::string::npos) << changed;
    EXPECT_EQ(link->calls("refreshImageNotes").size(), 1u);
    const double sent = mediaClockSeconds();

    // The server's copy without the change: the text stays.
    parseNotes(*params, serverNotes(original));
    EXPECT_EQ(proof->getProofNoteForID(1)->getText(), "kept text");
    viewer->checkPendingNoteIds(sent + 1);
    EXPECT_TRUE(notices().empty());
    EXPECT_EQ(link->calls("updateImageNote").size(), 1u);

    // Unanswered for long enough: sent again as it was, and the user told, once.
    viewer->checkPendingNoteIds(sent + qorPendingUpdates::kAnswerSeconds + 1);
    ASSERT_EQ(link->calls("updateImageNote").size(), 2u);
    EXPECT_EQ(recordOf(link->calls("updateImageNote").back())["markupXML"], changed);
    EXPECT_EQ(recordOf(link->calls("updateImageNote").back())["NoteID"], "1");
    EXPECT_EQ(link->calls("refreshImageNotes").size(), 2u);
    ASSERT_EQ(notices().size(), 1u);
    EXPECT_EQ(notices().back(), "The note is not saved yet: it is sent again");
    viewer->checkPendingNoteIds(sent + 2 * qorPendingUpdates::kAnswerSeconds + 2);
    EXPECT_EQ(link->calls("updateImageNote").size(), 3u);
    EXPECT_EQ(notices().size(), 1u);

    // The server's copy has it: saved, said so, and sent no more.
    parseNotes(*params, serverNotes(changed));
    EXPECT_EQ(proof->getProofNoteForID(1)->getText(), "kept text");
    viewer->checkPendingNoteIds(sent + 2 * qorPendingUpdates::kAnswerSeconds + 3);
    ASSERT_EQ(notices().size(), 2u);
    EXPECT_EQ(notices().back(), "The note is saved");
    viewer->checkPendingNoteIds(sent + 10 * qorPendingUpdates::kAnswerSeconds);
    EXPECT_EQ(link->calls("updateImageNote").size(), 3u);
    EXPECT_TRUE(proof->pendingUpdates().empty());

    // A change of a note deleted meanwhile is given up without a word.
    ASSERT_TRUE(run("editNote", {"4"}));
    ASSERT_TRUE(run("updateNoteField", {"4", Base64::encode("bob's, changed")}));
    ASSERT_TRUE(run("editNote", {"4"}));
    ASSERT_FALSE(proof->pendingUpdates().empty());
    proof->removeNoteLocally(4);
    viewer->checkPendingNoteIds(mediaClockSeconds() + qorPendingUpdates::kAnswerSeconds + 1);
    EXPECT_TRUE(proof->pendingUpdates().empty());
    EXPECT_EQ(notices().size(), 2u);
}

TEST_F(NoteCommands, APickedColourRecoloursOnlyTheUsersOwnMarkups)
{
    auto panel = build();
    ASSERT_NE(panel, nullptr);
    link->scripts.clear();
    ASSERT_TRUE(run("noteColorPicked", {"100%", "0%", "0%"}));
    EXPECT_EQ(viewer->mNotes->mMarkupColor, "rgb(100%,0%,0%)");
    for (const auto& [id, own] :
         std::vector<std::pair<std::string, bool>>{{"1", true}, {"3", true}, {"2", false}, {"4", false}}) {
        auto node = layer->getMarkupByID(id);
        ASSERT_NE(node, nullptr) << id;
        const qorVector4 c = node->mItems.front()->mColor;
        if (own)
            EXPECT_TRUE(c.x == 1 && c.y == 0 && c.z == 0 && c.w == 1) << id;
        else
            EXPECT_FALSE(c.x == 1 && c.y == 0 && c.z == 0) << id;
    }
    std::vector<std::string> sentIds;
    for (const auto& s : link->calls("updateImageNote"))
        sentIds.push_back(recordOf(s)["NoteID"]);
    std::sort(sentIds.begin(), sentIds.end());
    EXPECT_EQ(sentIds, (std::vector<std::string>{"1", "3"}));
    // Picking it again changes nothing, so nothing is sent.
    link->scripts.clear();
    ASSERT_TRUE(run("noteColorPicked", {"100%", "0%", "0%"}));
    EXPECT_TRUE(link->calls("updateImageNote").empty());
}

TEST_F(NoteCommands, EffectsNotesSwitchTheModeOnlyWhereEffectsAreAvailable)
{
    auto panel = build();
    ASSERT_NE(panel, nullptr);
    proof->notes.front()->isFx = true;
    viewer->mFxMode = false;
    // Without the right: the alert, and the note opens in the normal view.
    ASSERT_TRUE(run("editNote", {"1"}));
    EXPECT_FALSE(viewer->mFxMode);
    EXPECT_NE(viewer->findGroup("alertDialogLast"), nullptr);
    EXPECT_TRUE(panel->getNoteItemForID(1)->mEditing);
    run("editNote", {"1"});
    viewer->removeGroup("alertDialogLast");

    // With the right and the effects database: the mode switches on, and the effects
    // note's strip has no tools.
    lumivane_test::TempDir resources;
    std::filesystem::create_directories(resources.path() / "FX" / "Database");
    const std::string saved = qorViewerInstance::sResourcesFolder;
    qorViewerInstance::sResourcesFolder = resources.str();
    params->permissions.slots[static_cast<size_t>(qorPermissions::kUseFx)] = true;
    // Effects are shown only on an image with channels beyond its process colours.
    if (auto img = viewer->selectedImg())
        img->mHasExtraChannels = true;
    ASSERT_TRUE(run("editNote", {"1"}));
    qorViewerInstance::sResourcesFolder = saved;
    EXPECT_TRUE(viewer->mFxMode);
    EXPECT_EQ(viewer->findGroup("alertDialogLast"), nullptr);
    auto row = panel->getNoteItemForID(1);
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->mNoteBar, nullptr);
    EXPECT_EQ(tool(row, "pinNote"), nullptr);
    // Laid out as a paint lays it out: the top 40 pixels of the row.
    qorRect box = row->mNoteBar->getParentBox();
    row->mNoteBar->updateBox(box, false);
    const qorRect strip = row->mNoteBar->getRect();
    EXPECT_EQ(strip.bottom - strip.top, 40);
    // Its tool commands are taken and change nothing.
    EXPECT_TRUE(run("togglePinNote"));
    EXPECT_TRUE(layer->mToolType.empty());
}

// ---- effects notes and the 3-D view ----

// The 3-D view of the selected item in the effects view, over an effects database that has
// the environments "Office" and "Studio" (and the cache "Gallery"), with a back side.
class FxNoteCommands : public NoteCommands {
protected:
    void SetUp() override
    {
        NoteCommands::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        context = std::make_unique<lumivane_test::EglOffscreenContext>(32, 32);
        if (!context->ok())
            LUMIVANE_SKIP_UNLESS_CI() << "no offscreen OpenGL for the 3-D view: " << context->error();
        for (const char* name : {"Office", "Studio"})
            std::filesystem::create_directories(data.path() / "FX" / "Database" / "Environments" / name);
        std::filesystem::create_directories(
            std::filesystem::path(qorViewerInstance::getCacheFolder() + "/FX/Environments/Gallery"));
        view = std::make_shared<qorObjectView>(nullptr, data.str());
        view->mBackView = std::make_shared<qorObjectView>(nullptr, data.str());
        view->mBackView->mLayerName = "FxBack";
        img->mObjectView = view;
        img->mShowFx = true;
        img->mHasExtraChannels = true;
        viewer->mFxMode = true;
    }
    void TearDown() override
    {
        if (img)
            img->mObjectView.reset();
        view.reset();
        NoteCommands::TearDown();
    }
    // Puts the view in a pose of its own.
    void pose(const std::string& environment, float zoom, float curvature, const Imath::Quatf& object,
              const Imath::Quatf& camera)
    {
        view->mEnvironmentName = environment;
        view->mZoom = zoom;
        view->mCurvature = curvature;
        view->getObjectRotation() = object;
        view->getCameraRotation() = camera;
    }
    std::string alertMessage() const
    {
        auto group = viewer->findGroup("alertDialogLast");
        auto rect = group ? group->findUIObjectRect("msgBox_alertDialogLast") : nullptr;
        auto field = rect ? rect->getTextField(0) : nullptr;
        return field ? field->text() : std::string("(no alert)");
    }

    std::unique_ptr<lumivane_test::EglOffscreenContext> context;
    lumivane_test::TempDir data;
    std::shared_ptr<qorObjectView> view;
};

// Two rotations that are neither the identity nor each other (unit quaternions w, x, y, z).
const Imath::Quatf kObjectTurn(0.5f, -0.5f, 0.5f, 0.5f);
const Imath::Quatf kCameraTurn(0.8f, 0.0f, 0.6f, 0.0f);

::testing::AssertionResult sameRotation(const Imath::Quatf& got, const Imath::Quatf& want)
{
    const float d[4] = {got.r - want.r, got.v.x - want.v.x, got.v.y - want.v.y, got.v.z - want.v.z};
    for (float x : d)
        if (std::abs(x) > 1e-5f)
            return ::testing::AssertionFailure()
                   << "(" << got.r << ", " << got.v.x << ", " << got.v.y << ", " << got.v.z << ") instead of ("
                   << want.r << ", " << want.v.x << ", " << want.v.y << ", " << want.v.z << ")";
    return ::testing::AssertionSuccess();
}

TEST_F(FxNoteCommands, ANoteMadeInTheEffectsViewKeepsThePoseAndOpensBackInIt)
{
    auto panel = build();
    ASSERT_NE(panel, nullptr);
    pose("Studio", 1.75f, 0.4f, kObjectTurn, kCameraTurn);

    // Made in the effects view: the note sent to the page carries the view's pose.
    auto row = madeNote(panel, 7100);
    ASSERT_NE(row, nullptr);
    qorProofNote sent;
    sent.markupXML = recordOf(link->calls("appendImageNote").back())["markupXML"];
    sent.parseFxData();
    ASSERT_TRUE(sent.isFx) << sent.markupXML;
    EXPECT_TRUE(proof->getProofNoteForID(7100)->isFxNote());
    const auto objectSent = qorObjectView::rotationFromXYZW(sent.object_rotation.data());
    const auto cameraSent = qorObjectView::rotationFromXYZW(sent.camera_rotation.data());
    EXPECT_EQ(sent.environment, "Studio");
    EXPECT_FLOAT_EQ(sent.zoom, 1.75f);
    EXPECT_FLOAT_EQ(sent.curvature, 0.4f);
    EXPECT_TRUE(sameRotation(objectSent, kObjectTurn)) << "object";
    EXPECT_TRUE(sameRotation(cameraSent, kCameraTurn)) << "camera";
    // Its text and markups are saved with the pose still in place.
    type(row, "see the foil");
    ASSERT_TRUE(run("doneEditingNote", {"7100"}));
    qorProofNote updated;
    updated.markupXML = recordOf(link->calls("updateImageNote").back())["markupXML"];
    updated.parseFxData();
    EXPECT_TRUE(updated.isFx && updated.environment == "Studio") << updated.markupXML;

    // The view moves on; opening the note puts every part of the pose back, on both sides.
    pose("Office", 1.0f, -0.2f, Imath::Quatf(), Imath::Quatf());
    view->mEnvironmentToShow = "Office";
    view->mObjectName = "Bottle";
    view->mSubstrateToShow = "Paper";
    view->mRequestedCurvature = -0.2f;
    std::fill(std::begin(view->mPending), std::end(view->mPending), 0);
    ASSERT_TRUE(run("editNote", {"7100"}));
    EXPECT_TRUE(row->mEditing);
    EXPECT_EQ(viewer->findGroup("alertDialogLast"), nullptr) << alertMessage();
    EXPECT_EQ(view->mEnvironmentToShow, "Studio");
    EXPECT_EQ(view->mPending[2], 1) << "the environment is loaded again";
    EXPECT_FLOAT_EQ(view->mZoom, 1.75f);
    EXPECT_EQ(view->mObjectName, "Label");
    EXPECT_EQ(view->mSubstrateToShow, "Foil");
    EXPECT_EQ(view->mPending[4], 1) << "the finish is set again";
    ASSERT_NE(view->mModel, nullptr) << "the label is rebuilt";
    EXPECT_EQ(view->mCurved, 1);
    for (qorObjectView* side : {view.get(), view->mBackView.get()}) {
        SCOPED_TRACE(side->mLayerName);
        EXPECT_FLOAT_EQ(side->mCurvature, 0.4f);
        // A later rebuild of the object (a resize) keeps the note's bend.
        EXPECT_FLOAT_EQ(side->mRequestedCurvature, 0.4f);
        EXPECT_TRUE(sameRotation(side->getObjectRotation(), kObjectTurn)) << "object";
        EXPECT_TRUE(sameRotation(side->getCameraRotation(), kCameraTurn)) << "camera";
        // What the next materials step hands the interactors.
        EXPECT_TRUE(sameRotation(side->mSavedObjectRotation, kObjectTurn)) << "kept object";
        EXPECT_TRUE(sameRotation(side->mSavedCameraRotation, kCameraTurn)) << "kept camera";
        EXPECT_EQ(side->mSavedObjectRotationFlag, 0);
        EXPECT_EQ(side->mSavedCameraRotationFlag, 0);
    }
}

TEST_F(FxNoteCommands, AnEffectsNoteOpensInItsEnvironmentOrInOffice)
{
    auto panel = build();
    ASSERT_NE(panel, nullptr);
    auto note = proof->getProofNoteForID(1);
    ASSERT_NE(note, nullptr);
    note->isFx = true;
    note->zoom = 2.0f;
    note->curvature = 0.25f;
    note->object_rotation = qorObjectView::rotationToXYZW(kObjectTurn);
    note->camera_rotation = qorObjectView::rotationToXYZW(kCameraTurn);
    struct Case {
        const char* environment;
        const char* shown;
        const char* alert; // null: none
    } cases[] = {
        {"Studio", "Studio", nullptr},
        {"Gallery", "Gallery", nullptr}, // in the cache only
        {"Garden", "Office", "Missing Environment:\"Garden\". Using Default instead"},
        {"", "Office", "Missing Environment:\"\". Using Default instead"},
        {"../Environments/Studio", "Office", "Missing Environment:\"../Environments/Studio\". Using Default instead"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.environment);
        viewer->removeGroup("alertDialogLast");
        note->environment = c.environment;
        view->mEnvironmentToShow = "Office";
        view->mZoom = 1.0f;
        ASSERT_TRUE(run("editNote", {"1"}));
        EXPECT_EQ(view->mEnvironmentToShow, c.shown);
        EXPECT_EQ(alertMessage(), c.alert ? c.alert : "(no alert)");
        // The rest of the snapshot is shown whatever the environment.
        EXPECT_FLOAT_EQ(view->mZoom, 2.0f);
        EXPECT_FLOAT_EQ(view->mCurvature, 0.25f);
        EXPECT_TRUE(sameRotation(view->getObjectRotation(), kObjectTurn));
        EXPECT_TRUE(panel->getNoteItemForID(1)->mEditing);
        ASSERT_TRUE(run("editNote", {"1"})); // closes again
    }

    // A snapshot stored without its rotations shows the object and the camera unturned.
    viewer->removeGroup("alertDialogLast");
    note->environment = "Studio";
    qorProofNote stored;
    stored.markupXML = "<markup><snapshot type='fx' environment='Studio'/></markup>";
    stored.parseFxData();
    ASSERT_TRUE(stored.isFx);
    note->object_rotation = stored.object_rotation;
    note->camera_rotation = stored.camera_rotation;
    ASSERT_TRUE(run("editNote", {"1"}));
    EXPECT_TRUE(sameRotation(view->getObjectRotation(), Imath::Quatf())) << "object";
    EXPECT_TRUE(sameRotation(view->getCameraRotation(), Imath::Quatf())) << "camera";
    ASSERT_TRUE(run("editNote", {"1"}));

    // Opened from the normal view where effects are available: the effects view comes on
    // and shows the snapshot; on a locked image it does so too, but the note stays closed.
    lumivane_test::TempDir resources;
    std::filesystem::create_directories(resources.path() / "FX" / "Database");
    const std::string savedResources = qorViewerInstance::sResourcesFolder;
    qorViewerInstance::sResourcesFolder = resources.str();
    params->permissions.slots[static_cast<size_t>(qorPermissions::kUseFx)] = true;
    for (const bool locked : {false, true}) {
        SCOPED_TRACE(locked ? "locked" : "open");
        viewer->mQuickNotifications.clear();
        viewer->mFxMode = false;
        proof->locked = locked;
        view->mZoom = 1.0f;
        ASSERT_TRUE(run("editNote", {"1"}));
        EXPECT_TRUE(viewer->mFxMode);
        EXPECT_FLOAT_EQ(view->mZoom, 2.0f);
        EXPECT_EQ(panel->getNoteItemForID(1)->mEditing, !locked);
        EXPECT_EQ(notices(), locked ? std::vector<std::string>{"Image Locked"} : std::vector<std::string>{});
        if (!locked)
            run("editNote", {"1"});
    }
    proof->locked = false;
    qorViewerInstance::sResourcesFolder = savedResources;
}

TEST_F(FxNoteCommands, NotesOutsideTheEffectsViewCarryAndChangeNoPose)
{
    auto panel = build();
    ASSERT_NE(panel, nullptr);
    pose("Studio", 1.75f, 0.4f, kObjectTurn, kCameraTurn);

    // Made outside the effects view, or without a 3-D view: no snapshot.
    struct Case {
        bool fxMode, withView;
    } cases[] = {{false, true}, {true, false}};
    int32_t id = 7200;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "effects " << c.fxMode << ", view " << c.withView);
        viewer->mFxMode = c.fxMode;
        img->mObjectView = c.withView ? view : nullptr;
        ASSERT_NE(madeNote(panel, ++id), nullptr);
        const std::string markup = recordOf(link->calls("appendImageNote").back())["markupXML"];
        EXPECT_EQ(markup.find("snapshot"), std::string::npos) << markup;
        EXPECT_FALSE(proof->getProofNoteForID(id)->isFxNote());
        run("doneEditingNote", {std::to_string(id)});
    }

    // A plain note opened while the effects view stays on (no right to switch it) leaves
    // the 3-D view as it is.
    img->mObjectView = view;
    viewer->mFxMode = true;
    std::fill(std::begin(view->mPending), std::end(view->mPending), 0);
    ASSERT_TRUE(run("editNote", {"4"}));
    EXPECT_TRUE(viewer->mFxMode);
    EXPECT_EQ(alertMessage(), "User Role does not allow FX viewing");
    EXPECT_FLOAT_EQ(view->mZoom, 1.75f);
    EXPECT_FLOAT_EQ(view->mCurvature, 0.4f);
    EXPECT_TRUE(sameRotation(view->getObjectRotation(), kObjectTurn));
    EXPECT_EQ(view->mPending[2], 0);
    EXPECT_EQ(view->mPending[4], 0);
    EXPECT_EQ(view->mModel, nullptr);
}

TEST_F(NoteCommands, UsersFilterDataSurviveCommasAndParentheses)
{
    proof->notes.push_back(makeNote(5, -1, "smith", "by smith"));
    proof->notes.back()->firstName = "Smith,";
    proof->notes.back()->lastName = "Jr.)~newNote(";
    auto panel = build();
    ASSERT_NE(panel, nullptr);
    auto combo = std::dynamic_pointer_cast<qorUIObjectComboBox>(panel->mHeader->findUIObject("usersListCombo"));
    ASSERT_NE(combo, nullptr);
    std::string data;
    for (auto& entry : combo->mItems)
        if (Base64::decode(entry->getData()) == "Smith, Jr.)~newNote(")
            data = entry->getData();
    ASSERT_FALSE(data.empty());
    // The action as the combo sends it, through the viewer's whole dispatch.
    link->scripts.clear();
    ASSERT_TRUE(viewer->viewerChecks("notesUsersCombo.changedTo", {data}, nullptr, 0));
    EXPECT_EQ(viewer->mNotes->mUserFilter, "Smith, Jr.)~newNote(");
    EXPECT_EQ(rowIds(viewer->getNotesPanel()), std::vector<int32_t>{5});
    EXPECT_TRUE(link->calls("appendImageNote").empty());
}

TEST_F(NoteCommands, TheRefreshWatcher)
{
    recordPageScripts();
    viewer->mConfig.autoNotesRefresh = false;
    auto panel = build();
    EXPECT_FALSE(viewer->notesRefreshRunning());
    // Toggled twice, the setting is back; on, a fresh 10000 ms period.
    for (bool expected : {true, false, true}) {
        ASSERT_TRUE(run("toggleNotesRefresh"));
        EXPECT_EQ(viewer->mConfig.autoNotesRefresh, expected);
        EXPECT_EQ(viewer->notesRefreshRunning(), expected);
        if (expected) {
            EXPECT_EQ(viewer->mNotes->mAnnotationsUpdateTimer->mIntervalMs, 10000);
        }
    }
    // A rebuild starts it again; an edit started from a row stops it until the next build.
    viewer->stopAnnotationsUpdateWatcher();
    panel = build();
    EXPECT_TRUE(viewer->notesRefreshRunning());
    run("editNote", {"1"});
    run("updateNoteField", {"1", Base64::encode("x")});
    run("doneEditingNote", {"1"});
    EXPECT_FALSE(viewer->notesRefreshRunning());
    build();
    EXPECT_TRUE(viewer->notesRefreshRunning());

    // The tick asks the page for the current image's notes, unless a markup is being drawn.
    gPageScripts.clear();
    viewer->refreshImageNotes(proof->proofImageID);
    EXPECT_EQ(gPageScripts, std::vector<std::string>{"refreshImageNotes(11)"});
    gPageScripts.clear();
    viewer->mNotes->mDrawingAnnotation = true;
    viewer->refreshImageNotes(proof->proofImageID);
    EXPECT_TRUE(gPageScripts.empty());
    viewer->mNotes->mDrawingAnnotation = false;
    qorViewerInstance::sCallJavascriptV6Callback = nullptr;

    // A refresh answered by an HTML error page leaves the notes and the panel as they were.
    const auto notesBefore = proof->notes;
    const auto panelBefore = viewer->getNotesPanel();
    ASSERT_NE(panelBefore, nullptr);
    const auto rowsBefore = rowIds(panelBefore);
    instance->updateNotesCallback(
        Base64::encode("<html>\n<head><title>500 Internal Server Error</title></head>\n<body>\n"
                       "<h1>Internal Server Error</h1>\n</body>\n</html>\n"));
    EXPECT_EQ(proof->notes, notesBefore);
    EXPECT_EQ(viewer->getNotesPanel(), panelBefore);
    EXPECT_EQ(rowIds(viewer->getNotesPanel()), rowsBefore);
}

TEST_F(NoteCommands, TheNoteToolBarsTools)
{
    auto panel = build();
    ASSERT_NE(panel, nullptr);
    // No edited note: the strip's commands are not taken.
    EXPECT_FALSE(viewer->notebarCheck("togglePinNote", {}));

    ASSERT_TRUE(run("editNote", {"1"}));
    auto row = panel->getNoteItemForID(1);
    ASSERT_NE(row->mNoteBar, nullptr);
    for (const char* id : {"pinNote", "densitoNote", "rectangleNote", "ovalNote", "handNote", "measureNote2"})
        EXPECT_NE(tool(row, id), nullptr) << id;

    // The rectangle chosen while the pin is selected: the pin is released, the rectangle draws.
    ASSERT_TRUE(click(row, "pinNote", "togglePinNote"));
    EXPECT_EQ(layer->mToolType, "bitmap");
    ASSERT_TRUE(click(row, "rectangleNote", "toggleRectangleNote"));
    EXPECT_FALSE(tool(row, "pinNote")->selected());
    EXPECT_TRUE(tool(row, "rectangleNote")->selected());
    EXPECT_EQ(layer->mToolType, "rect");
    EXPECT_EQ(layer->mDrawOwnerID, "1");
    EXPECT_TRUE(row->mChanged);

    // "toggleEditText" releases the buttons but keeps drawing.
    ASSERT_TRUE(run("toggleEditText"));
    EXPECT_FALSE(tool(row, "rectangleNote")->selected());
    EXPECT_EQ(layer->mToolType, "rect");

    // A completed markup re-arms the selected tool; releasing it ends drawing.
    ASSERT_TRUE(click(row, "ovalNote", "toggleOvalNote"));
    viewer->endDrawAnnotation(nullptr);
    EXPECT_TRUE(layer->mToolType.empty());
    ASSERT_TRUE(run("untoggleOrRetoggleNoteIcons"));
    EXPECT_EQ(layer->mToolType, "oval");
    ASSERT_TRUE(click(row, "ovalNote", "toggleOvalNote"));
    EXPECT_TRUE(layer->mToolType.empty());
    for (const char* id : {"pinNote", "densitoNote", "rectangleNote", "ovalNote", "handNote", "measureNote2"})
        EXPECT_FALSE(tool(row, id)->selected()) << id;
}

TEST_F(NoteCommands, CommandsLackingArgumentsAreNotTaken)
{
    for (const auto& [command, args] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"noteColorPicked", {"100%", "0%"}}, {"updateNoteField", {"1"}}, {"deleteNote", {}}, {"editNote", {}}}) {
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(viewer->notesPanelCheck(command, args)) << command;
        EXPECT_NE(::testing::internal::GetCapturedStderr().find("missing arguments"), std::string::npos) << command;
    }
    EXPECT_FALSE(viewer->notesPanelCheck("noSuchNoteCommand", {}));
}

} // namespace

// The tool bar's measure button draws a measure of its own, not a note's, in the viewer's
// unit (pixels at first); a unit chosen on the bar restarts it in that unit.
TEST_F(NoteCommands, TheToolBarsMeasureToolMeasuresInTheViewersUnit)
{
    auto itemMaster = img->mLayerMaster.lock();
    ASSERT_NE(itemMaster, nullptr);
    viewer->createToolBar();
    itemMaster->setGlobalProperty("measurementsUnit", "Inches");

    viewer->setObjectProperty("measureButton", "selected", "true");
    ASSERT_TRUE(viewer->toolbarCheck("toggleMeasureNote", {}, nullptr, 0));
    EXPECT_EQ(itemMaster->getGlobablProperty("measurementsUnit", ""), "Pixels");
    EXPECT_EQ(layer->mToolType, "measure");
    EXPECT_EQ(layer->mDrawOwnerID, "tempExclusive");

    viewer->setObjectProperty("measureButton", "selected", "false");
    ASSERT_TRUE(viewer->toolbarCheck("toggleMeasureNote", {}, nullptr, 0));
    EXPECT_TRUE(layer->mToolType.empty());

    ASSERT_TRUE(viewer->toolbarCheck("measureUnitsChanged", {"Millimeters"}, nullptr, 0));
    EXPECT_EQ(itemMaster->getGlobablProperty("measurementsUnit", ""), "Millimeters");
    EXPECT_EQ(viewer->getObjectProperty("measureButton", "selected"), "true");
    EXPECT_EQ(layer->mToolType, "measure");
    EXPECT_EQ(layer->mDrawOwnerID, "tempExclusive");
}
