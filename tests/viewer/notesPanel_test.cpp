// The notes panel in a live overlay: which threads a build lists for each users filter and
// set of rights, the markups it shows and hides, the combo's authors, the labels, the
// refresh toggle by server build, the title without an image and the type registrations;
// the layout and scrolling of the rows; the selection of a thread with its markup and the
// image centred on it; and the rows: clicks, editing colours, saving, the delayed text
// input and texts that need escaping.
#include "proofPanelSupport.h"

#include "app/qorViewerRun.h"
#include "app/runtime/qorTimer.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "qor_overdraw/kxInputManager.h"
#include "qor_overdraw/qorUIInputField.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "qor_overdraw/qorUIObjectControls.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qorUIScrollBar.h"
#include "qor_overdraw/qor_uitext.h"
#include "server/qorPermissions.h"
#include "server/qorProofLink.h"
#include "support/testSupport.h"
#include "viewer/notes/noteMarkups.h"
#include "viewer/notes/qorNotesPanel.h"
#include "viewer/notes/qorNotesState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

[[maybe_unused]] ::testing::Environment* const gFolders =
    viewertest::usePrivateFolders(viewertest::PrivateFolders::Display::drop);

using namespace viewertest;

// The viewer with the note commands it would hand on recorded.
class RecordingViewer : public qorViewer {
public:
    using qorViewer::qorViewer;
    void editNote(const std::string& id, bool) override { edits.push_back(id); }
    void updateNoteField(const std::string& id, const std::string& text) override
    {
        fields.push_back(id + ":" + Base64::decode(text));
    }
    void stopAnnotationsUpdateWatcher() override { ++watcherStops; }
    void startAnnotationsUpdateWatcher(int64_t period) override { watcherStarts.push_back(period); }
    std::vector<std::string> edits, fields;
    int watcherStops = 0;
    std::vector<int64_t> watcherStarts;
};

class NotesPanel : public ViewerImages {
protected:
    void SetUp() override
    {
        recorder = openViewerAs<RecordingViewer>("notesPanel", instance, viewer);
        ASSERT_NE(viewer, nullptr);
        ASSERT_NE(recorder, nullptr);
        params = openAnnsProof(*viewer, 12, 42, "Proof Server 6.1 (build 6D189)");
        proof = params->images[0];
        proof->name = "cover.tif";
        proof->height = 1000;
        proof->proofID = 42;
        link = std::make_shared<RecordingLink>();
        link->model = "6.2";
        proof->instance = link;
        // A (ann) with replies by bob and by ann; B (bob); C (carl, without names) with a
        // reply by bob.
        addThread(makeNote(101, -1, "ann", "Ann", "Lee", "A"),
                  {makeNote(111, 101, "bob", "Bob", "Stone", "A1"), makeNote(112, 101, "ann", "Ann", "Lee", "A2")});
        addThread(makeNote(102, -1, "bob", "Bob", "Stone", "B"), {});
        addThread(makeNote(103, -1, "carl", "", "", "C"), {makeNote(131, 103, "dora", "Dora", "Mays", "C1")});

        ASSERT_NO_FATAL_FAILURE(liveOverlay(*viewer, master, 800, 600));
        img = currentItem(11, proof);
        layer = markups(img);
        // Replies carry markups of their own too: they are put on the layer with their notes'.
        applyNoteMarkupsTo(params.get(), img);
    }
    void TearDown() override
    {
        viewer->removeGroup("notes");
        recorder.reset();
        ViewerImages::TearDown();
    }
    void addThread(std::shared_ptr<qorProofNote> top, std::vector<std::shared_ptr<qorProofNote>> replies)
    {
        top->replies = std::move(replies);
        proof->notes.push_back(top);
    }
    std::shared_ptr<qorNotesListPanel> build()
    {
        viewer->createNotesListPanel();
        auto panel = viewer->getNotesPanel();
        EXPECT_NE(panel, nullptr);
        return panel;
    }
    // The rows' note texts in list order.
    static std::vector<std::string> texts(const std::shared_ptr<qorNotesListPanel>& panel)
    {
        std::vector<std::string> out;
        for (auto& row : panel->noteItems()) {
            auto field = row->getTextField();
            out.push_back(field ? field->text() : "<no text>");
        }
        return out;
    }
    bool markupShown(int32_t id)
    {
        auto node = layer->getMarkupByID(std::to_string(id));
        return node && !node->mItems.empty() && node->mItems.front()->mVisible;
    }
    void setRight(const char* name, bool granted) { viewertest::setRight(*params, name, granted); }
    std::shared_ptr<qorUIObjectComboBox> usersCombo(const std::shared_ptr<qorNotesListPanel>& panel)
    {
        return panel->mHeader
                   ? std::dynamic_pointer_cast<qorUIObjectComboBox>(panel->mHeader->findUIObject("usersListCombo"))
                   : nullptr;
    }
    // A click on the middle of a row's text (or of its top strip).
    qorTransformVector pointIn(const std::shared_ptr<qorNoteItem>& row, bool inText)
    {
        qorRect r = row->getRectNoBar();
        if (inText) {
            auto field = row->getTextField();
            r = field->getRect();
        }
        const float x = static_cast<float>(inText ? r.left + 5 : r.right - 5);
        const float y = static_cast<float>(inText ? r.top + 3 : r.top + 3);
        return qorTransformVector(x, y, false, false, master);
    }
    void layOut(const std::shared_ptr<qorNotesListPanel>& panel)
    {
        panel->onAlignObjects();
        panel->mClipRect = panel->getRect();
    }

    std::shared_ptr<RecordingViewer> recorder;
    std::shared_ptr<qorLayerMaster> master;
    std::shared_ptr<qorProofImage> proof;
    std::shared_ptr<RecordingLink> link;
    std::shared_ptr<qorImg> img;
    std::shared_ptr<qorAnnotationsLayer> layer;
};

// ---- construction ----

TEST_F(NotesPanel, ThreadsListedByFilterAndRightsWithTheirMarkups)
{
    struct Case {
        const char* what;
        std::string filter;
        bool viewOthers;
        std::vector<std::string> rows;
        std::vector<int32_t> shown, hidden;
    } cases[] = {
        {"All: the last top-level note comes first, each followed by its replies",
         "All",
         true,
         {"C", "C1", "B", "A", "A1", "A2"},
         {101, 111, 112, 102, 103, 131},
         {}},
        {"Mine: another user's reply under one's own note is listed",
         "Mine",
         true,
         {"A", "A1", "A2"},
         {101, 111, 112},
         {102, 103}},
        {"Not Mine", "Not Mine", true, {"C", "C1", "B"}, {102, 103, 131}, {101}},
        {"an author's label", "Bob Stone", true, {"B"}, {102}, {101, 103}},
        {"a user without names is filtered by login", "carl", true, {"C", "C1"}, {103, 131}, {101, 102}},
        {"without the right the thread stops at another's reply; later own replies go too",
         "Mine",
         false,
         {"A"},
         {101},
         {111}},
        {"None lists nothing", "None", true, {}, {}, {101, 102, 103}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every markup starts shown, so that what a build hides is seen.
        for (auto& node : layer->mNodes)
            node->show(true);
        setRight("CanViewOtherUserNote", c.viewOthers);
        viewer->mNotes->mUserFilter = c.filter;
        auto panel = build();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(texts(panel), c.rows);
        for (int32_t id : c.shown)
            EXPECT_TRUE(markupShown(id)) << id;
        for (int32_t id : c.hidden)
            EXPECT_FALSE(markupShown(id)) << id;
        if (c.filter == "Not Mine" || c.filter == "Bob Stone") {
            // A filtered-out top-level note hides only its own markup: its replies keep theirs.
            EXPECT_TRUE(markupShown(111));
            EXPECT_TRUE(markupShown(112));
        }
    }
}

TEST_F(NotesPanel, ComboOffersTopLevelAuthorsAndLabelsNameTheAuthor)
{
    viewer->mNotes->mUserFilter = "None";
    auto panel = build();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->noteItems().empty());
    auto combo = usersCombo(panel);
    ASSERT_NE(combo, nullptr);
    std::vector<std::string> data;
    // The data travel in Base64.
    for (auto& entry : combo->mItems)
        data.push_back(Base64::decode(entry->getData()));
    // The authors of the top-level notes, not those of the replies cut off with them; never
    // oneself.
    EXPECT_EQ(data, (std::vector<std::string>{"All", "Mine", "Not Mine", "None", "Bob Stone", "carl"}));
    ASSERT_NE(combo->getSelectedItem(), nullptr);
    EXPECT_EQ(Base64::decode(combo->getSelectedItem()->getData()), "None");

    viewer->mNotes->mUserFilter = "All";
    panel = build();
    std::map<int32_t, std::string> labels;
    for (auto& row : panel->noteItems())
        labels[row->mNoteID] = row->findTextField("userName")->text();
    EXPECT_EQ(labels[101], "Me");
    EXPECT_EQ(labels[112], "Me");
    EXPECT_EQ(labels[102], "Bob Stone");
    EXPECT_EQ(labels[103], "carl");
    EXPECT_EQ(labels[131], "Dora Mays");
}

TEST_F(NotesPanel, SwatchTakesTheColourOfOnesFirstMarkupWithItems)
{
    struct Case {
        const char* what;
        std::vector<int32_t> emptied; // markups left without items
        std::string filter, colour;
    } cases[] = {
        // (10%, 50%, 100%) truncated, not rounded.
        {"one's first markup", {}, "All", "rgb(25,127,255)"},
        {"an own markup without items is skipped: the own reply's", {101}, "All", "rgb(255,0,0)"},
        {"other users' markups never count", {101, 112}, "All", "yellow"},
        {"a markup without a row in the panel does not count", {}, "None", "yellow"},
    };
    layer->getMarkupByID("112")->mItems.front()->mColor = {1, 0, 0, 1};
    const auto items101 = layer->getMarkupByID("101")->mItems, items112 = layer->getMarkupByID("112")->mItems;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        layer->getMarkupByID("101")->mItems = items101;
        layer->getMarkupByID("112")->mItems = items112;
        for (int32_t id : c.emptied)
            layer->getMarkupByID(std::to_string(id))->mItems.clear();
        viewer->mNotes->mMarkupColor = "yellow";
        viewer->mNotes->mUserFilter = c.filter;
        auto panel = build();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(viewer->mNotes->mMarkupColor, c.colour);
    }
    // Taking a colour shows the users combo again.
    viewer->mNotes->mUserFilter = "All";
    auto panel = build();
    ASSERT_NE(panel, nullptr);
    auto combo = usersCombo(panel);
    ASSERT_NE(combo, nullptr);
    viewer->notesUsersComboSetShow(false);
    EXPECT_FALSE(combo->isVisible());
    viewer->selectNotesColorFromCurrentImage();
    EXPECT_TRUE(combo->isVisible());
}

TEST_F(NotesPanel, RefreshToggleFollowsTheServerBuild)
{
    struct Case {
        const char* build;
        bool autoRefresh;
        const char* onClick;
        bool enabled, selected;
        std::vector<int64_t> watcherStarts;
    } cases[] = {
        {"6D188", true, "dummy", false, false, {10000}},
        {"6D189", true, "toggleNotesRefresh()", true, true, {10000}},
        {"6D189", false, "toggleNotesRefresh()", true, false, {}},
        {"7A001", false, "toggleNotesRefresh()", true, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.build) + (c.autoRefresh ? " auto" : ""));
        params->serverVersion = std::string("Proof Server (build ") + c.build + ")";
        viewer->mConfig.autoNotesRefresh = c.autoRefresh;
        recorder->watcherStarts.clear();
        auto panel = build();
        ASSERT_NE(panel, nullptr);
        auto toggle = std::dynamic_pointer_cast<qorUIObjectButton>(panel->mHeader->findUIObject("refreshNotes"));
        ASSERT_NE(toggle, nullptr);
        EXPECT_EQ(toggle->mOnClick, c.onClick);
        EXPECT_EQ(toggle->isEnabled(), c.enabled);
        // The toggle shows its state from its first paint on.
        EXPECT_EQ(toggle->mPendingSelected, c.selected);
        // A build with auto refresh on restarts the watcher with its 10 s period.
        EXPECT_EQ(recorder->watcherStarts, c.watcherStarts);
    }
}

TEST_F(NotesPanel, NoCurrentImageAndSecondBuild)
{
    viewer->mCurrentProofImage.reset();
    auto panel = build();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->noteItems().empty());
    auto header = panel->mHeader;
    ASSERT_NE(header, nullptr);
    bool loading = false;
    for (auto& object : header->objects())
        if (auto rect = std::dynamic_pointer_cast<qorUIObjectRect>(object))
            for (auto& field : rect->textFields())
                loading = loading || field->text() == "File: Loading...";
    EXPECT_TRUE(loading) << "the title says the image is still loading";

    // A second build registers the types again: the later registration holds, and the
    // panel found is the new one.
    auto ui = viewer->ui();
    ui->addCreateCustomObjectElement("noteItem", [](std::shared_ptr<qorLayerMaster>, std::shared_ptr<qorUIObject>) {
        return std::shared_ptr<qorUIObject>();
    });
    viewer->mCurrentProofImage = proof;
    auto again = build();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, panel);
    EXPECT_EQ(ui->getCreateCustomObjectElementCallback("noteItem"), &createNoteItemObject);
    EXPECT_EQ(again->noteItems().size(), 6u);
    // The info panel is the one shown at the start; the notes header becomes the current
    // header only once the notes panel is selected.
    EXPECT_NE(viewer->getCurrentPanelHeader(), again->mHeader) << "the notes panel is not selected yet";
    viewer->setPanelSelected("notes");
    EXPECT_EQ(viewer->getCurrentPanelHeader(), again->mHeader);
}

TEST_F(NotesPanel, TheHeadersActionOpensThePanelAndANotesUpdateRebuildsIt)
{
    // The action the header's notes button sends, through the viewer's action entry.
    uiObjectAction4Viewer_Callback(viewer, "togglePanel(notes)", nullptr, 0);
    auto panel = viewer->getNotesPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(viewer->panelSelected(), "notes");
    EXPECT_EQ(viewer->getCurrentPanelHeader(), panel->mHeader);
    EXPECT_EQ(panel->noteItems().size(), 6u);

    // The page's notes update: the panel is built again from the notes as they are now.
    addThread(makeNote(104, -1, "ann", "Ann", "Lee", "D"), {});
    viewer->notesUpdated();
    auto rebuilt = viewer->getNotesPanel();
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_NE(rebuilt, panel);
    EXPECT_EQ(texts(rebuilt), (std::vector<std::string>{"D", "C", "C1", "B", "A", "A1", "A2"}));

    // The viewer's end of all editing reaches the panel.
    auto row = rebuilt->getNoteItemForID(104);
    row->enableEdit(false);
    rebuilt->mEditedNoteID = 104;
    viewer->uneditAllNotes();
    EXPECT_FALSE(row->mEditing);
    EXPECT_EQ(rebuilt->mEditedNoteID, -1);

    // With another side panel up, an update (a save's answer) leaves that panel where it is;
    // the notes panel opened afterwards shows the notes as they are then.
    uiObjectAction4Viewer_Callback(viewer, "togglePanel(infos)", nullptr, 0);
    ASSERT_EQ(viewer->panelSelected(), "infos");
    const auto infos = viewer->getCurrentPanelHeader();
    addThread(makeNote(105, -1, "ann", "Ann", "Lee", "E"), {});
    viewer->notesUpdated();
    EXPECT_EQ(viewer->getNotesPanel(), nullptr) << "the update put the notes panel over the info panel";
    EXPECT_EQ(viewer->panelSelected(), "infos");
    EXPECT_EQ(viewer->getCurrentPanelHeader(), infos);
    uiObjectAction4Viewer_Callback(viewer, "togglePanel(notes)", nullptr, 0);
    ASSERT_NE(viewer->getNotesPanel(), nullptr);
    EXPECT_EQ(texts(viewer->getNotesPanel()), (std::vector<std::string>{"E", "D", "C", "C1", "B", "A", "A1", "A2"}));
}

// ---- layout and scrolling ----

TEST_F(NotesPanel, RowsStackUnderTheHeaderAndScrollIntoView)
{
    auto panel = build();
    ASSERT_NE(panel, nullptr);
    layOut(panel); // the build's measuring of the rows
    // Three rows of 100, 140 and 100 pixels.
    panel->deleteNoteItem(101);
    auto rows = panel->noteItems();
    ASSERT_EQ(rows.size(), 3u) << "a thread goes with its replies";
    const char* heights[] = {"100", "140", "100"};
    for (size_t k = 0; k < 3; ++k)
        rows[k]->mBox.mH = heights[k];
    layOut(panel);
    const qorRect R = panel->getRect();
    EXPECT_EQ(rows[0]->mBox.mY, "2");
    EXPECT_EQ(rows[1]->mBox.mY, "114");
    EXPECT_EQ(rows[2]->mBox.mY, "266");
    EXPECT_EQ(rows[1]->getRectNoBar().top, R.top + 114);
    const double withBar = rows[0]->getRectNoBar().left;

    // An invisible row takes no room: hiding the middle row moves the last one up.
    rows[1]->setVisible(false);
    layOut(panel);
    EXPECT_EQ(rows[2]->mBox.mY, "114");
    rows[1]->setVisible(true);

    // Without the scroll bar the rows start 16 pixels further left.
    ASSERT_NE(panel->mVerticalScrollBar, nullptr);
    panel->mVerticalScrollBar->mSticky = false;
    panel->mVerticalScrollBar->mVisibleRatio = 1;
    layOut(panel);
    EXPECT_EQ(withBar - rows[0]->getRectNoBar().left, 16);
    panel->mVerticalScrollBar->mSticky = true;
    layOut(panel);

    // Scrolling a row into view.
    auto bar = panel->mVerticalScrollBar;
    bar->mMaximum = 1;
    bar->mBox.mAbsolute = {R.top, R.left, R.top + 200, R.left + 16};
    struct Case {
        const char* what;
        qorRect view; // the visible rows area
        size_t row;
        float before, after;
    } cases[] = {
        {"a fully visible row stays", R, 1, 0.3f, 0.3f},
        // F = R.top + 2, L = R.top + 366, h = 100: the middle of row 2 (R.top + 316) less
        // 150 gives t = R.top + 166, past L - 2h = R.top + 166: (164 / 164).
        {"a row below the view scrolls to the end", {R.top, R.left, R.top + 250, R.right}, 2, 0, 1},
        // Row 1 is 140 tall, more than 150 - 50: taken as 150 - 100 = 50 tall. t = 114 +
        // 25 - 150 < F: the top.
        {"a tall row counts as the view less 100", {R.top + 200, R.left, R.top + 350, R.right}, 1, 0.7f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bar->mValue = c.before;
        panel->mClipRect = c.view;
        panel->centerScrollOnNote(rows[c.row]);
        EXPECT_FLOAT_EQ(bar->mValue, c.after);
    }

    // Rows that just fill the view leave no span to scroll: the position stays (no NaN).
    bar->mBox.mAbsolute = {R.top, R.left, R.top + 364, R.left + 16};
    bar->mValue = 0.25f;
    panel->mClipRect = {R.top + 400, R.left, R.top + 500, R.right};
    panel->centerScrollOnNote(rows[2]);
    EXPECT_FLOAT_EQ(bar->mValue, 0.25f);
}

// The header's controls lie at the top of the panel, above the rows: after a change that
// lays the header out again (the panel built anew on a notes update, a row's editor or the
// colour picker opened or closed) they are drawn in their places from the next frame on,
// and a press on the "+" there in that frame is taken; so is a press before the first frame
// of a panel built anew, while the screen still shows the one it replaced.
TEST_F(NotesPanel, TheHeadersControlsStayInPlaceAndTakeThePressInTheFrameAfterALayout)
{
    setRight("CanAddFileNote", true);
    auto panel = build();
    ASSERT_NE(panel, nullptr);
    panel->onPaintOpenGLContext();
    panel->onPaintOpenGLContext();
    const char* const controls[] = {"newNoteButton", "refreshNotes", "usersListCombo", "noteColor"};
    const auto places = [&] {
        std::vector<std::vector<double>> out;
        for (const char* id : controls) {
            auto object = panel->mHeader ? panel->mHeader->findUIObject(id) : nullptr;
            const qorRect r = object ? object->getRect(false) : qorRect{};
            out.push_back({r.left, r.top, r.right, r.bottom});
        }
        return out;
    };
    const auto drawn = places();
    const std::vector<double>& plus = drawn.front();
    ASSERT_GT(plus[3], plus[1]);
    ASSERT_LT(plus[3], panel->getRect().top) << "the \"+\" is drawn in the header, above the rows";
    const int x = int((plus[0] + plus[2]) / 2), y = int((plus[1] + plus[3]) / 2);
    const auto row = [&] { return panel->getNoteItemForID(101); };
    const auto picker = [&] { return panel->mHeader->findUIObject("noteColorPicker"); };
    const struct {
        const char* change;
        bool painted;
        std::function<void()> make;
    } changes[] = {
        {"built again", true, [&] { panel = build(); }},
        {"built again, its first frame not painted yet", false, [&] { panel = build(); }},
        {"a row's editor opened", true, [&] { row()->enableEdit(false); }},
        {"the editor closed", true, [&] { viewer->uneditAllNotes(); }},
        {"the colour picker opened", true, [&] { picker()->setVisible(true); }},
        {"the colour picker closed", true, [&] { picker()->setVisible(false); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.change);
        ASSERT_NO_FATAL_FAILURE(c.make());
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(panel->mHeader, nullptr);
        if (c.painted)
            panel->onPaintOpenGLContext();
        EXPECT_EQ(places(), drawn);
        master->clearDelayedActions();
        EXPECT_TRUE(master->manageMouseEvent(0, x, y));
        master->manageMouseEvent(1, x, y);
        const auto queued = master->queuedActions();
        EXPECT_NE(std::find_if(queued.begin(), queued.end(),
                               [](const std::string& a) { return a.find("newNote()") != std::string::npos; }),
                  queued.end())
            << ::testing::PrintToString(queued);
    }
}

// A role that may not add notes is told so when pressing the header's "+", which stays
// pressable (drawn disabled it showed its pressed picture and did nothing); no note is made
// and nothing is sent. (With the right the same press opens a note for writing, which needs
// a display: NotesPanelOnScreen and NoteCommands take that path.)
TEST_F(NotesPanel, WithoutTheRightToAddNotesThePlusSaysSoAndMakesNoNote)
{
    setRight("CanAddFileNote", false);
    auto panel = build();
    ASSERT_NE(panel, nullptr);
    panel->onPaintOpenGLContext();
    auto plus = panel->mHeader ? panel->mHeader->findUIObject("newNoteButton") : nullptr;
    ASSERT_NE(plus, nullptr);
    const qorRect r = plus->getRect(false);
    const int x = int((r.left + r.right) / 2), y = int((r.top + r.bottom) / 2);
    master->clearDelayedActions();
    master->manageMouseEvent(0, x, y);
    master->manageMouseEvent(1, x, y);
    const auto queued = master->queuedActions();
    EXPECT_NE(std::find_if(queued.begin(), queued.end(),
                           [](const std::string& a) { return a.find("newNote()") != std::string::npos; }),
              queued.end())
        << "the press did not reach \"+\": " << ::testing::PrintToString(queued);
    master->clearDelayedActions();
    viewer->mQuickNotifications.clear();
    link->scripts.clear();
    const size_t notes = proof->notes.size();
    // The image locked as well: a command that went on to make the note stops at the lock's
    // notice, before the input window it would open here, where no display is.
    proof->locked = true;
    ASSERT_TRUE(viewer->notesPanelCheck("newNote", {}));
    proof->locked = false;
    EXPECT_EQ(viewertest::notices(*viewer), std::vector<std::string>{"Not Allowed to Add Notes"});
    EXPECT_EQ(proof->notes.size(), notes) << "a note made without the right";
    EXPECT_EQ(panel->getEditedNote(), nullptr);
    EXPECT_TRUE(link->scripts.empty()) << ::testing::PrintToString(link->scripts);
}

// ---- selection ----

TEST_F(NotesPanel, SelectingAReplySelectsItsThreadAndCentresTheImage)
{
    auto panel = build();
    ASSERT_NE(panel, nullptr);
    img->mView->setScrollPosition(5, 5);
    panel->selectNoteWithID(111, true);
    auto top = panel->getNoteItemForID(101);
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(top->mSelected);
    for (int32_t id : {111, 112}) {
        EXPECT_TRUE(panel->getNoteItemForID(id)->mSelectedReply) << id;
        EXPECT_FALSE(panel->getNoteItemForID(id)->mSelected) << id;
    }
    EXPECT_FALSE(panel->getNoteItemForID(102)->mSelected);
    auto node = layer->getMarkupByID("101");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(layer->mCurrentNode.lock(), node);
    EXPECT_TRUE(node->mHighlighted);
    // The markup (101, 200)-(301, 400) has its middle at (201, 300); the view shows 400 × 300
    // image pixels of an image 1000 high.
    const auto g = img->mView->geometry();
    EXPECT_DOUBLE_EQ(g.scrollX, 201 - 200);
    EXPECT_DOUBLE_EQ(g.scrollY, 1000 - (300 + 150));

    // Selecting again unselects everything.
    panel->selectNoteWithID(101, true);
    for (auto& row : panel->noteItems()) {
        EXPECT_FALSE(row->mSelected) << row->mNoteID;
        EXPECT_FALSE(row->mSelectedReply) << row->mNoteID;
    }
    EXPECT_EQ(layer->mCurrentNode.lock(), nullptr);

    // A markup without items leaves the view where it is.
    layer->getMarkupByID("102")->mItems.clear();
    img->mView->setScrollPosition(7, 8);
    panel->selectNoteWithID(102, true);
    EXPECT_TRUE(panel->getNoteItemForID(102)->mSelected);
    EXPECT_DOUBLE_EQ(img->mView->geometry().scrollX, 7);
    EXPECT_DOUBLE_EQ(img->mView->geometry().scrollY, 8);
}

TEST_F(NotesPanel, PressOnTheEmptyAreaClearsAllAndOpacityZeroTakesNothing)
{
    auto panel = build();
    ASSERT_NE(panel, nullptr);
    layOut(panel);
    panel->selectNoteWithID(102, false);
    ASSERT_TRUE(panel->getNoteItemForID(102)->mSelected);
    // An oval started on the note's markup and not placed yet.
    auto node = layer->getMarkupByID("102");
    ASSERT_NE(node, nullptr);
    const size_t shapes = node->mItems.size();
    auto imageMaster = img->mLayerMaster.lock();
    ASSERT_NE(imageMaster, nullptr);
    imageMaster->startDrawAnnotation("102", "oval", {0, 0, 1}, 1);
    ASSERT_EQ(node->mItems.size(), shapes + 1);
    const qorRect R = panel->getRect();
    // Between the scroll bar and the rows.
    const qorTransformVector empty(static_cast<float>(R.left + 21), static_cast<float>(R.top + 50), false, false,
                                   master);
    EXPECT_TRUE(panel->mousePressed(true, empty));
    EXPECT_EQ(node->mItems.size(), shapes) << "the unfinished oval is dropped";
    EXPECT_FALSE(panel->getNoteItemForID(102)->mSelected);
    EXPECT_EQ(layer->mCurrentNode.lock(), nullptr);
    EXPECT_FALSE(panel->mousePressed(false, empty)) << "a release on the empty area is not taken";

    // Faded out completely: no row takes a click or a press.
    auto row = panel->getNoteItemForID(102);
    panel->setOpacity(0);
    EXPECT_FALSE(row->mousePressed(true, pointIn(row, false)));
    EXPECT_FALSE(row->onClick(pointIn(row, false), true));
    EXPECT_FALSE(row->mSelected);
    // Nor is anything drawn: the paint stops before it would ask the page about the lock
    // the server's numbering of a sign-off left pending.
    proof->lockCheckPending = true;
    link->scripts.clear();
    panel->onPaintOpenGLContext();
    EXPECT_TRUE(proof->lockCheckPending);
    EXPECT_TRUE(link->scripts.empty());
    panel->setOpacity(255);
    panel->onPaintOpenGLContext();
    EXPECT_FALSE(proof->lockCheckPending);
    EXPECT_EQ(link->scripts, std::vector<std::string>{"checkImageIsLocked(11);"});
}

// ---- rows ----

TEST_F(NotesPanel, ClicksSelectAndOpenByAuthorAndRights)
{
    struct Case {
        const char* what;
        int32_t note;
        bool editOthers;
        int32_t selected; // the row selected afterwards
        std::vector<std::string> edits;
    } cases[] = {
        {"the author's click selects the thread and opens the note", 101, false, 101, {"101"}},
        {"a click on a reply selects the thread but never opens the reply", 112, true, 101, {}},
        {"another's note without the right is only selected", 102, false, 102, {}},
        {"another's note with the right is opened", 102, true, 102, {"102"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setRight("CanEditOtherUserNote", c.editOthers);
        auto panel = build();
        ASSERT_NE(panel, nullptr);
        layOut(panel);
        recorder->edits.clear();
        auto row = panel->getNoteItemForID(c.note);
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(row->onClick(pointIn(row, false), true));
        EXPECT_TRUE(panel->getNoteItemForID(c.selected)->mSelected);
        EXPECT_EQ(recorder->edits, c.edits);
    }
}

TEST_F(NotesPanel, EditingColoursSavingAndTheDelayedTextInput)
{
    auto panel = build();
    ASSERT_NE(panel, nullptr);
    layOut(panel);
    auto row = panel->getNoteItemForID(101);
    ASSERT_NE(row, nullptr);
    const auto colourOf = [&] {
        qorVector4 body, border;
        row->selectBackgroundColor(body, border);
        return body;
    };
    const auto same = [](const qorVector4& a, const qorVector4& b) {
        return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
    };
    panel->selectNoteWithID(101, false);
    EXPECT_TRUE(same(colourOf(), kNoteSelectedColor));
    row->enableEdit(false);
    EXPECT_TRUE(row->mSelected) << "opening a row's editing keeps its selection";
    EXPECT_TRUE(same(colourOf(), kNoteEditingColor));
    EXPECT_TRUE(same(row->getTextField()->mBackgroundColor, kNoteEditingColor));

    // Ending an unchanged edit sends nothing and writes no "SAVING NOTE".
    testing::internal::CaptureStderr();
    row->disableEdit();
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("SAVING NOTE"), std::string::npos);
    EXPECT_TRUE(link->scripts.empty());
    EXPECT_TRUE(recorder->fields.empty());
    EXPECT_TRUE(same(colourOf(), kNoteSelectedColor));

    // A changed note is saved: its text to the note command, then the note to the page, and
    // the server's notes asked for, which tell whether it arrived.
    row->enableEdit(false);
    row->setText("A, changed", true);
    testing::internal::CaptureStderr();
    row->disableEdit();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("SAVING NOTE\n"), std::string::npos);
    EXPECT_EQ(recorder->fields, std::vector<std::string>{"101:A, changed"});
    ASSERT_EQ(link->scripts.size(), 2u);
    EXPECT_EQ(link->scripts[0].rfind("updateImageNote(42,", 0), 0u);
    EXPECT_EQ(link->scripts[1].rfind("refreshImageNotes(", 0), 0u) << link->scripts[1];
    EXPECT_FALSE(row->mChanged);

    // The text input opens from the main loop 200 ms later; a second request meanwhile
    // changes nothing, and the click that asked for it is not kept waiting.
    row->enableEdit(false);
    row->toggleEditText(true);
    ASSERT_TRUE(row->editTextPending());
    row->toggleEditText(true);
    EXPECT_TRUE(row->editTextPending());
    EXPECT_FALSE(row->getTextField()->mEditing) << "nothing opens before the delay";
    row->toggleEditText(false);
    EXPECT_FALSE(row->editTextPending()) << "closing drops a pending opening";

    // A click outside the text ends the open inputs, not the editing, and queues no text
    // input; a click in the text asks for the input again.
    row->mEditing = true;
    ASSERT_NE(kxInputManager::mFLTKManager, nullptr);
    qorUIInputField open(master, nullptr);
    kxInputManager::mFLTKManager->storeAsActive(&open);
    master->clearDelayedActions();
    EXPECT_TRUE(row->onClick(pointIn(row, false), true));
    EXPECT_TRUE(open.mEndRequested);
    EXPECT_TRUE(row->mEditing);
    EXPECT_TRUE(master->queuedActions().empty());
    kxInputManager::mFLTKManager->removeFromActive(&open);
    EXPECT_TRUE(row->onClick(pointIn(row, true), true));
    EXPECT_TRUE(row->mEditing);
    const auto queued = master->queuedActions();
    EXPECT_NE(std::find(queued.begin(), queued.end(), "toggleEditText(true)"), queued.end());
    // While a note is being edited the panel does not dock.
    panel->mEditedNoteID = 101;
    EXPECT_FALSE(panel->checkDocking(pointIn(row, false)));
    panel->mEditedNoteID = -1;
}

TEST_F(NotesPanel, PendingTextInputRunsFromTheMainLoop)
{
    auto panel = build();
    ASSERT_NE(panel, nullptr);
    layOut(panel);
    auto row = panel->getNoteItemForID(101);
    row->toggleEditText(true);
    ASSERT_TRUE(row->editTextPending());
    // The row's trigger armed one live 200 ms timer; the main loop fires it.
    const qorTimer* armed = nullptr;
    for (const qorTimer* timer : qorTimer::sTimers)
        if (timer->isRunning() && timer->mIntervalMs == 200)
            armed = timer;
    ASSERT_NE(armed, nullptr);
    // The input opened meanwhile (by a later request that found none pending): the firing
    // opens no second one.
    auto field = row->getTextField();
    field->mEditing = true;
    testing::internal::CaptureStderr();
    qorTimer::layerTimerProc(armed->mTimerRef, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("toggleEditText rc.y="), std::string::npos);
    EXPECT_FALSE(row->editTextPending());
    EXPECT_EQ(field->mEditField, nullptr);
    field->mEditing = false;
}

TEST_F(NotesPanel, RowHeightFollowsTheTextLines)
{
    // The text's 13-pixel face draws 16-pixel lines: up to four lines fit the 100-pixel
    // row, five make it 110 and six 126.
    const struct {
        int lines;
        const char* height;
    } cases[] = {{1, "100"}, {2, "100"}, {4, "100"}, {5, "110"}, {6, "126"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        std::string text = "line 1";
        for (int k = 2; k <= c.lines; ++k)
            text += "\nline " + std::to_string(k);
        proof->notes[1]->setText(text);
        auto panel = build();
        ASSERT_NE(panel, nullptr);
        layOut(panel);
        auto row = panel->getNoteItemForID(102);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->mBox.mH, c.height);
        EXPECT_EQ(row->getRectWithBar().bottom - row->getRectWithBar().top, std::stoi(c.height));
    }
}

TEST_F(NotesPanel, TextsThatNeedEscapingShowAsWritten)
{
    const std::string texts[] = {"Fish & chips", "a < b > c", "Grüße, Ærø, 東京", "\"quoted\" 'single'", ""};
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        proof->notes[1]->setText(text);
        auto panel = build();
        ASSERT_NE(panel, nullptr);
        auto row = panel->getNoteItemForID(102);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->getTextField()->text(), text);
    }
    // An empty text element written as "<text/>" gives an empty text.
    proof->notes[1]->markupXML = "<markup><text/><shape type='rect'/></markup>";
    auto panel = build();
    EXPECT_EQ(panel->getNoteItemForID(102)->getTextField()->text(), "");
}

} // namespace

// ---- long panels ----

// A long panel leaves its rows waiting and builds each when it comes into view or is asked
// for; whatever is done to it, the rows then answer exactly as those of a panel built whole.
class LongNotesPanel : public NotesPanel {
protected:
    void SetUp() override
    {
        NotesPanel::SetUp();
        if (HasFatalFailure())
            return;
        const std::string wrapped = "A note long enough to wrap over several lines of its row: the ink on the left "
                                    "edge of the cover runs too heavy, please check the cyan and the black plates.";
        const std::string texts[] = {wrapped, "one\ntwo\nthree\nfour\nfive", "Grüße – ñandú", "", "Tom & <Jerry>",
                                     "short"};
        const char* users[][3] = {{"ann", "Ann", "Lee"}, {"bob", "Bob", "Stone"}, {"carl", "", ""}};
        for (int k = 0; k < 24; ++k) {
            const int32_t id = 1000 + 10 * k;
            const auto* u = users[k % 3];
            std::vector<std::shared_ptr<qorProofNote>> replies;
            for (int r = 1; r <= k % 3; ++r) {
                const auto* by = users[(k + r) % 3];
                replies.push_back(makeNote(id + r, id, by[0], by[1], by[2], texts[(k + r) % 6]));
            }
            addThread(makeNote(id, -1, u[0], u[1], u[2], texts[k % 6]), std::move(replies));
        }
        for (auto& top : proof->notes)
            if (top->NoteID >= 1000) {
                layer->mDrawOwnerID = std::to_string(top->NoteID);
                layer->importMarkupsFromXML(top->markupXML);
            }
        layer->unselectAllMarkups();
    }
    void TearDown() override
    {
        qorNotesListPanel::sPendingRowsFrom = kDefaultPendingFrom;
        NotesPanel::TearDown();
    }
    // A panel built whole, or one whose rows (but the first and the last) wait.
    std::shared_ptr<qorNotesListPanel> buildAs(bool waiting)
    {
        qorNotesListPanel::sPendingRowsFrom = waiting ? 1 : size_t(-1);
        auto panel = build();
        qorNotesListPanel::sPendingRowsFrom = kDefaultPendingFrom;
        if (panel && waiting)
            EXPECT_EQ(panel->builtRowCount(), 2u) << "the rows wait";
        return panel;
    }
    // Everything the panel's rows show and answer, row by row, and the selection.
    std::vector<std::string> look(const std::shared_ptr<qorNotesListPanel>& panel)
    {
        std::vector<std::string> out;
        const auto colour = [](const qorVector4& c) {
            return std::to_string(c.x) + "," + std::to_string(c.y) + "," + std::to_string(c.z) + "," +
                   std::to_string(c.w);
        };
        for (auto& row : panel->noteItems()) {
            std::string s = row->mId + " note " + std::to_string(row->mNoteID) + " of " +
                            (row->mProofNote ? std::to_string(row->mProofNote->NoteID) : "-") + " y " + row->mBox.mY +
                            " h " + row->mBox.mH + " lines " + std::to_string(row->mLinesCount);
            const qorRect r = row->getRectWithBar();
            s += " rect " + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
                 std::to_string(r.bottom);
            s += std::string(" sel ") + (row->mSelected ? "1" : "0") + (row->mSelectedReply ? "1" : "0") +
                 (row->mEditing ? "1" : "0") + (row->mChanged ? "1" : "0") + (row->isVisible() ? "1" : "0");
            s += " opacity " + std::to_string(row->mOpacity) + " offset " + std::to_string(row->getOffsetY());
            for (auto& field : row->textFields()) {
                const qorRect f = field->getRect();
                s += " [" + field->mId + " '" + field->text() + "' " + colour(field->mBackgroundColor) + " " +
                     colour(field->mBorderColor) + " " + std::to_string(f.left) + "," + std::to_string(f.right) +
                     (field->mFieldHeightCallback ? " watched" : "") + (field->isVisible() ? "" : " hidden") + "]";
            }
            for (auto& button : row->mButtons)
                if (button)
                    s += " (" + button->mId + (button->isVisible() ? " shown" : " hidden") + ")";
            out.push_back(s);
        }
        auto current = layer->mCurrentNode.lock();
        out.push_back("markup " + (current ? current->mID : std::string("-")));
        for (auto& node : layer->mNodes)
            if (node && node->mHighlighted)
                out.push_back("highlighted " + node->mID);
        out.push_back("edits " + std::to_string(recorder->edits.size()));
        return out;
    }

    static constexpr size_t kDefaultPendingFrom = 64;
    double mFourthTextTop = 0;
};

TEST_F(LongNotesPanel, WaitingRowsAnswerAsAPanelBuiltWhole)
{
    ASSERT_EQ(qorNotesListPanel::sPendingRowsFrom, kDefaultPendingFrom);
    // What is done to the panel before every row is read.
    struct Case {
        const char* what;
        std::function<void(qorNotesListPanel&)> act;
        bool selects;
    } cases[] = {
        {"laid out once",
         [](qorNotesListPanel& p) {
             p.onAlignObjects();
             p.mClipRect = p.getRect();
         },
         false},
        {"a reply deep in the list selects its thread",
         [](qorNotesListPanel& p) {
             p.onAlignObjects();
             p.selectNoteWithID(1131, true);
         },
         true},
        {"all editing ended, then the first thread and one in the middle deleted",
         [](qorNotesListPanel& p) {
             p.onAlignObjects();
             p.uneditAllNotes();
             p.deleteNoteItem(1230);
             p.deleteNoteItem(1110);
             p.onAlignObjects();
             p.mClipRect = p.getRect();
             p.checkEnableScrollbar();
         },
         false},
        {"a press and release on the text of the fourth row",
         [this](qorNotesListPanel& p) {
             p.onAlignObjects();
             p.mClipRect = p.getRect();
             const qorTransformVector at(static_cast<float>(p.getRect().left + 80),
                                         static_cast<float>(mFourthTextTop + 3), false, false, master);
             p.mousePressed(true, at);
             p.mousePressed(false, at);
         },
         false},
        {"scrolled as a paint scrolls, then laid out again",
         [](qorNotesListPanel& p) {
             p.onAlignObjects();
             p.mVerticalScrollPosition = 300;
             for (auto& row : p.builtNoteItems())
                 row->setOffsetY(-300);
             p.onAlignObjects();
             p.mClipRect = p.getRect();
             p.buildShownRows();
         },
         false},
        {"a row deep in the list scrolled into view",
         [](qorNotesListPanel& p) {
             p.onAlignObjects();
             const qorRect R = p.getRect();
             p.mClipRect = R;
             auto bar = p.mVerticalScrollBar;
             if (!bar)
                 return;
             bar->mMaximum = 1;
             bar->mBox.mAbsolute = {R.top, R.left, R.top + 200, R.left + 16};
             p.centerScrollOnNote(p.getNoteItemForID(1150));
             p.mNoteToCenter = 1000;
             p.onAlignObjects();
         },
         false},
    };
    {
        // The fourth row's text, from a panel built whole.
        auto whole = buildAs(false);
        ASSERT_NE(whole, nullptr);
        whole->onAlignObjects();
        auto rows = whole->noteItems();
        ASSERT_GT(rows.size(), 40u);
        mFourthTextTop = rows[3]->getTextField()->getRect().top;
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> looks[2];
        std::vector<double> scroll[2];
        for (bool waiting : {false, true}) {
            recorder->edits.clear();
            layer->unselectAllMarkups();
            auto panel = buildAs(waiting);
            ASSERT_NE(panel, nullptr);
            c.act(*panel);
            looks[waiting] = look(panel);
            scroll[waiting] = {panel->mVerticalScrollBar ? panel->mVerticalScrollBar->mValue : -1.0,
                               double(panel->mVerticalScrollRange), double(panel->mVerticalScrollPosition)};
            viewer->removeGroup("notes");
        }
        EXPECT_EQ(looks[true], looks[false]);
        EXPECT_EQ(scroll[true], scroll[false]);
        if (c.selects)
            EXPECT_TRUE(std::any_of(looks[true].begin(), looks[true].end(),
                                    [](const std::string& row) { return row.find(" sel 1") != std::string::npos; }));
    }
}

TEST_F(LongNotesPanel, RowsComeAsTheyAreShownOrAskedFor)
{
    auto panel = buildAs(true);
    ASSERT_NE(panel, nullptr);
    layOut(panel);
    const size_t all = panel->rowCount();
    EXPECT_GT(all, 40u);
    EXPECT_EQ(panel->builtRowCount(), 2u) << "a layout builds nothing";
    // The shape colour comes from one's own markups without building their rows.
    viewer->selectNotesColorFromCurrentImage();
    EXPECT_EQ(panel->builtRowCount(), 2u);
    // A row asked for by its note is built alone.
    ASSERT_NE(panel->getNoteItemForID(1050), nullptr);
    EXPECT_EQ(panel->builtRowCount(), 3u);
    // Painting builds the rows in and next to the view, not the whole list.
    panel->buildShownRows();
    const size_t shown = panel->builtRowCount();
    EXPECT_GT(shown, 3u);
    EXPECT_LT(shown, all);
    // Reading every row builds the rest.
    EXPECT_EQ(panel->noteItems().size(), all);
    EXPECT_EQ(panel->rowCount(), all);
}
