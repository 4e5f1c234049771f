// The side panels' header (its description with and without the measurement right, the
// panel frames, the status filter's entries per sign-off model, outside texts kept as
// attribute values) and its handlers in a live overlay (the filter in force, "Show
// Projects List", the Base64 search text, clear and paste), then the viewer's status
// operations: the panel lock, the page's log-in status and new sign-off statuses.
#include "viewerImagesFixture.h"

#include "app/qorViewerInstance.h"
#include "app/qorViewerRun.h"
#include "foundation/Base64.h"
#include "qor_overdraw/generators/pngWriter.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIInputField.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIImage.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_uitext.h"
#include "qor_overdraw/uiBuilder.h"
#include "support/testSupport.h"
#include "viewer/core/qorViewer.h"
#include "viewer/uiDescriptionSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace lumivane_test;

namespace {

// Nothing here needs a window; nothing may open one.
[[maybe_unused]] ::testing::Environment* const gFolders =
    viewertest::usePrivateFolders(viewertest::PrivateFolders::Display::drop);

// A reference, so clearing it here empties the shared record itself; the Projects List test does
// that between two commands to show that the second one sends no script.
std::vector<std::string>& gScripts = viewertest::gPageScripts;

// A one-pixel grey picture: enough for a button to take its up and down states.
bool writeTinyPng(const std::filesystem::path& path)
{
    // Missing parent folders are created, and folders that already exist are no error, so several
    // pictures can be written into the same directory one after another.
    std::filesystem::create_directories(path.parent_path());
    return generators::writePNG(path, 1, 1, {128, 128, 128, 255});
}

// Gives each test a viewer and parameters of its own, which tests change directly before a header
// is built or a command is run. The instance name is the same for the whole suite, so one test's
// viewer has to be closed before the next one opens. Tests that only read the header's description
// need no overlay; tests on live objects must call withOverlay or enableOverlay before openHeader.
class PanelHeader : public ::testing::Test {
protected:
    void SetUp() override
    {
        viewertest::recordPageScripts();
        // The rectangle is given as top, left, bottom, right, so this view is 1200 wide and 800
        // high.
        mViewer = viewertest::openViewer("panelHeader", mInstance, {0, 0, 800, 1200});
        // A fatal failure here ends SetUp, and gtest then skips the test body, so no test works on
        // a null viewer. TearDown still runs.
        ASSERT_NE(mViewer, nullptr);
        // Fresh parameters per test keep a right or sign-off model set by one test from leaking
        // into the next. The ticket is a recognisable value that the Projects List test looks for
        // in the script sent to the page.
        mViewer->mViewerParams = std::make_shared<qorViewerParams>();
        mViewer->mViewerParams->securityTicket = "ticket-7";
    }
    void TearDown() override
    {
        viewertest::closeViewer(mViewer, mInstance);
        // The callback is static and outlives this instance, so without the reset it would still
        // be set when the next test or suite starts.
        qorViewerInstance::sCallJavascriptV6Callback = nullptr;
    }
    // Has to be called before the header is described, since the description is built from the
    // right as it stands at that moment.
    void setMeasureRight(bool on)
    {
        mViewer->mViewerParams->permissions.slots[qorPermissions::kEditSourceProfile] = on;
    }
    // Returns void because gtest's fatal assertions return from the function they stand in without
    // a value.
    void withOverlay() { ASSERT_NO_FATAL_FAILURE(viewertest::enableOverlay(*mViewer)); }
    // Opens the information panel, which builds its own header, for a proof image shown
    // (then put back as it was).
    std::shared_ptr<qorUIGroup> openHeader()
    {
        // An image already shown is left alone; one is made up only when there is none. Putting
        // the earlier value back matters for the paste test, which relies on no proof image being
        // shown after the header has opened.
        const auto previous = mViewer->mCurrentProofImage;
        if (!previous) {
            auto image = std::make_shared<qorProofImage>(nullptr);
            image->name = "proof.tif";
            mViewer->mCurrentProofImage = image;
        }
        mViewer->togglePanel("infos", true);
        mViewer->mCurrentProofImage = previous;
        return mViewer->getCurrentPanelHeader();
    }
    // Looks the combo up anew through the current panel, so the result belongs to the header now
    // open. It is null without a header, without that object, or when the object is of another
    // type, so callers assert it before use.
    std::shared_ptr<qorUIObjectComboBox> filterCombo()
    {
        auto header = mViewer->getCurrentPanelHeader();
        return header ? std::dynamic_pointer_cast<qorUIObjectComboBox>(header->findUIObject("filterDropdown"))
                      : nullptr;
    }
    // The editable text is a field named "search" inside the box object "searchImages", hence the
    // two lookups. Null at either step gives null.
    std::shared_ptr<qorUITextField> searchField()
    {
        auto header = mViewer->getCurrentPanelHeader();
        auto box = header ? std::dynamic_pointer_cast<qorUIObjectRect>(header->findUIObject("searchImages")) : nullptr;
        return box ? box->findTextField("search") : nullptr;
    }
    // Hands the command straight to the viewer and bypasses the overlay's action queue. Tests that
    // must prove the path through the queue call performDelayedActionsMainThread instead.
    bool run(const std::string& command, const std::vector<std::string>& args)
    {
        return mViewer->viewerChecks(command, args, nullptr, 0);
    }
    // The x of an object's box in a header description.
    static std::string boxX(const WindowDescription& d, const std::string& id)
    {
        const DescriptionEntry* e = d.entry(id);
        // Two different markers keep a missing element apart from one that is there without a
        // position, so a failed comparison shows which of the two happened.
        if (!e)
            return "<absent>";
        // Elements are laid out by either a horizontal or a vertical box; the horizontal one is
        // asked first and the vertical one only if it has no x.
        auto x = e->content.attr("HBox", "x");
        if (!x)
            x = e->content.attr("VBox", "x");
        return x.value_or("<no box>");
    }

    std::shared_ptr<qorViewerInstance> mInstance;
    std::shared_ptr<qorViewer> mViewer;
};

} // namespace

// ---- the description ----

TEST_F(PanelHeader, ButtonsAndTitleMoveWithTheMeasurementRight)
{
    // Long enough to need shortening at both widths below, so a wrong width shows up in the
    // expected title.
    const std::string longName = "A rather long proof file name that cannot fit in the title box at all.tif";
    // Buttons stand 40 apart. With the right, "meas" takes 100%-360 and everything after it moves
    // 40 to the right, as "notes" does from 100%-360 to 100%-320. The title starts 40 later and
    // loses the same 40 in width, 182 to 142. The name gets 30 less than the title box: 182 - 30 =
    // 152 and 142 - 30 = 112.
    struct Case {
        bool measure;
        const char *meas, *notes, *signoffs, *fx, *titleX, *titleWidth;
        int nameWidth;
    } cases[] = {
        {false, "<absent>", "100%-360", "100%-320", "100%-280", "100%-220", "182", 152},
        {true, "100%-360", "100%-320", "100%-280", "100%-240", "100%-180", "142", 112},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.measure ? "with CanEditSourceProfile" : "without CanEditSourceProfile");
        setMeasureRight(c.measure);
        // The header comes as a run of sibling elements with no common parent, so a root is put
        // around it to make it one parsable document.
        const WindowDescription d("<root>" + mViewer->makePanelHeaderBase("infoHeader", 450, 78, longName, "infos") +
                                  "</root>");
        ASSERT_TRUE(d.parsed());
        EXPECT_EQ(boxX(d, "infos"), "100%-440");
        EXPECT_EQ(boxX(d, "channels"), "100%-400");
        // The warning shares the channels button's x and so lies on top of it.
        EXPECT_EQ(boxX(d, "channelsWarning"), "100%-400");
        EXPECT_EQ(boxX(d, "meas"), c.meas);
        // Without the right the frame is left out of the description altogether, not just hidden.
        EXPECT_EQ(d.entry("measFrame") != nullptr, c.measure);
        EXPECT_EQ(boxX(d, "notes"), c.notes);
        EXPECT_EQ(boxX(d, "signoffs"), c.signoffs);
        EXPECT_EQ(boxX(d, "fx"), c.fx);
        EXPECT_EQ(boxX(d, "fxFrame"), c.fx) << "each frame sits on its button";
        EXPECT_EQ(boxX(d, "title"), c.titleX);
        const DescriptionEntry* title = d.entry("title");
        ASSERT_NE(title, nullptr);
        // The expected text is made with the same shortening function, so this checks the width
        // handed to it and the "File: " prefix, not how the shortening itself works.
        EXPECT_EQ(title->content.attr("VBox", "width"), c.titleWidth);
        EXPECT_EQ(title->content.attr("textField", "text"),
                  "File: " + formatStringLength(13, longName, nullptr, "...", c.nameWidth));

        // The order: frame then button per panel, the warning after the channels button,
        // then title, lock, separator and the search part led by the group element.
        std::vector<std::string> expected = {"infosFrame", "infos", "channelsFrame", "channels", "channelsWarning"};
        if (c.measure)
            expected.insert(expected.end(), {"measFrame", "meas"});
        expected.insert(expected.end(), {"notesFrame", "notes", "signoffsFrame", "signoffs", "fxFrame", "fx", "title",
                                         "panelsLockButton", "separation", "panelHeader", "searchLabel", "searchImages",
                                         "clearSearch", "copyPasteSearch", "filterDropdown", "separation1"});
        // Comparing whole vectors checks the order as well as the presence of every id; an added,
        // dropped or swapped element fails here.
        EXPECT_EQ(d.ids(), expected);
        EXPECT_EQ(d.entry("panelHeader")->element, "groupBox");
        EXPECT_EQ(d.entry("panelHeader")->type, "infoHeader");
        EXPECT_EQ(d.entry("panelHeader")->content.attr("VBox", "height"), "78");
        // A button acts in two steps: the press moves the frame and the release opens or closes
        // the panel. The test of pressed buttons below depends on this split.
        EXPECT_EQ(d.entry("notes")->content.attr("image", "onClick"), "showPannelFrame4(notes)");
        EXPECT_EQ(d.entry("notes")->content.attr("image", "onRelease"), "togglePanel(notes)");
    }
}

// Visibility and picture of the FX button have separate sources: mFxMode decides whether it is
// visible, the passed panel whether it is lit. The "meas" case has FX mode on and another panel
// open, so the button is visible but unlit.
TEST_F(PanelHeader, OnlyThePassedPanelsFrameShowsAndTheFxButtonFollowsFxMode)
{
    // The "meas" case needs its frame to exist, and the frame is described only with this right.
    setMeasureRight(true);
    struct Case {
        const char* panel;
        bool fxMode;
        const char* shownFrame; // "" for none
        const char* fxImage;
        const char* fxVisible;
    } cases[] = {
        {"infos", false, "infosFrame", "toolbar/but_fx.png", "false"},
        {"meas", true, "measFrame", "toolbar/but_fx.png", "true"},
        {"fx", true, "fxFrame", "toolbar/but_fx_lit.png", "true"},
        {"signoffs", false, "signoffsFrame", "toolbar/but_fx.png", "false"},
        {"toolbar", false, "", "toolbar/but_fx.png", "false"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.panel);
        mViewer->mFxMode = c.fxMode;
        const WindowDescription d("<root>" + mViewer->makePanelHeaderBase("FXHeader", 450, 78, "x.tif", c.panel) +
                                  "</root>");
        int shown = 0;
        for (const auto& e : d.entries()) {
            // The length is tested first because size() is unsigned: for the id "fx", 2 - 5 would
            // wrap to a huge position and compare would throw.
            if (e.id.size() < 5 || e.id.compare(e.id.size() - 5, 5, "Frame") != 0)
                continue;
            // A missing attribute compares unequal to "true", so a frame without one counts as
            // hidden.
            const bool visible = e.content.attr("image", "visible") == "true";
            EXPECT_EQ(visible, e.id == c.shownFrame) << e.id;
            shown += visible ? 1 : 0;
        }
        // The loop judges only frames that are present. The count also catches an expected frame
        // missing from the description, which would otherwise pass unnoticed. "toolbar" has no
        // frame, so its count is 0.
        EXPECT_EQ(shown, std::string(c.shownFrame).empty() ? 0 : 1);
        const DescriptionEntry* fx = d.entry("fx");
        ASSERT_NE(fx, nullptr) << "the FX button is always described";
        EXPECT_EQ(fx->content.attr("image", "source"), c.fxImage);
        EXPECT_EQ(fx->content.attr("HBox", "visible"), c.fxVisible);
    }
}

TEST_F(PanelHeader, PressingAPanelButtonMovesTheFrameToIt)
{
    withOverlay();
    auto header = openHeader();
    ASSERT_NE(header, nullptr);
    ASSERT_EQ(mViewer->panelSelected(), "infos");
    // Which frames of the live header show.
    const auto shownFrames = [&] {
        std::vector<std::string> shown;
        for (const char* panel : {"infos", "channels", "meas", "notes", "signoffs", "fx"}) {
            auto box = std::dynamic_pointer_cast<qorUIObjectRect>(header->findUIObject(std::string(panel) + "Frame"));
            auto image = box ? box->findImage("image") : nullptr;
            if (image && image->isVisible())
                shown.push_back(panel);
        }
        return shown;
    };
    using Shown = std::vector<std::string>;
    EXPECT_EQ(shownFrames(), Shown{"infos"});

    // The cases build on one another, so their order matters. "notes" hides the open panel's frame
    // and shows its own. "infos" hides and then shows the same frame, while "notes" stays because
    // it isn't the open panel. "nothing" hides "infos" again and finds no frame to show, which
    // leaves "notes".
    const struct {
        const char* pressed;
        Shown shown;
    } cases[] = {
        {"notes", {"notes"}},          // the open panel's frame goes, the pressed one's shows
        {"infos", {"infos", "notes"}}, // the open panel is still "infos" until the release
        {"nothing", {"notes"}},        // a name without a frame only takes the open one's away
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pressed);
        EXPECT_TRUE(run("showPannelFrame4", {c.pressed}));
        EXPECT_EQ(shownFrames(), c.shown);
    }

    // With no panel open nothing changes.
    mViewer->setPanelSelected("");
    EXPECT_TRUE(run("showPannelFrame4", {"signoffs"}));
    EXPECT_EQ(shownFrames(), Shown{"notes"});
}

// The model is matched as the whole text "6.2": "6.20", "5.x" and an empty model all get the
// "Signoffs Pending" and "Signoffs Complete" values. Only the values at positions 3 and 4 differ;
// the labels stay the same for every model.
TEST_F(PanelHeader, StatusFilterEntriesFollowTheServersSignoffModel)
{
    const std::vector<std::string> labels = {"Show All",      "Show New Posting", "Show In Review",
                                             "Show Accepted", "Show Rejected",    "Show Projects List"};
    const std::string none = "<absent>";
    struct Case {
        const char* model;
        std::vector<std::string> values;
    } cases[] = {
        {"6.2", {none, "Not Yet Reviewed", "In Review", "Approved", "Rejected", "Projects List"}},
        {"5.x", {none, "Not Yet Reviewed", "In Review", "Signoffs Pending", "Signoffs Complete", "Projects List"}},
        {"6.20", {none, "Not Yet Reviewed", "In Review", "Signoffs Pending", "Signoffs Complete", "Projects List"}},
        {"", {none, "Not Yet Reviewed", "In Review", "Signoffs Pending", "Signoffs Complete", "Projects List"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("signoffModel '") + c.model + "'");
        mViewer->mViewerParams->serverPrefs.signoffModel = c.model;
        const WindowDescription d("<root>" + mViewer->makePanelHeaderBase("notesHeader", 450, 125, "", "notes") +
                                  "</root>");
        const DescriptionEntry* dropdown = d.entry("filterDropdown");
        ASSERT_NE(dropdown, nullptr);
        EXPECT_EQ(dropdown->type, "dropDown");
        // Fatal on purpose: the loop below pairs labels and values by position, which makes sense
        // only if the counts agree.
        ASSERT_EQ(dropdown->content.count("listItem"), labels.size());
        for (size_t i = 0; i < labels.size(); ++i) {
            EXPECT_EQ(dropdown->content.attr("listItem", "text", i), labels[i]);
            // "Show All" carries no data attribute at all, which value_or turns into the
            // "<absent>" marker.
            EXPECT_EQ(dropdown->content.attr("listItem", "data", i).value_or(none), c.values[i]) << labels[i];
        }
        EXPECT_EQ(dropdown->content.attr("HBox", "changedSelectionAction"), "thumbImagesSignoffFilterChanged");
        EXPECT_EQ(dropdown->content.attr("HBox", "capitalizeLabel"), "true");
        EXPECT_EQ(dropdown->content.attr("textField", "text"), "Show All");
    }
}

TEST_F(PanelHeader, OutsideTextsStayAttributeValues)
{
    setMeasureRight(false);
    // The samples cover quotes and markup that could end an attribute or open an element, letters
    // outside ASCII, and the brackets, tilde and comma that have a meaning in action strings.
    const std::string searches[] = {"it's \"<b>\" & more", "Grüße ÉTÉ", "a)b~c,d"};
    for (const auto& search : searches) {
        SCOPED_TRACE(search);
        mViewer->mConfig.imageSearchText = search;
        const std::string file = "o'n&<s>\"v\".tif";
        const WindowDescription d("<root>" + mViewer->makePanelHeaderBase("infoHeader", 450, 78, file, "infos") +
                                  "</root>");
        ASSERT_TRUE(d.parsed());
        ASSERT_NE(d.entry("searchImages"), nullptr);
        EXPECT_EQ(d.entry("searchImages")->content.attr("textField", "text"), search);
        // The callback reads the same for every sample, so the search text isn't built into it.
        EXPECT_EQ(d.entry("searchImages")->content.attr("textField", "changedCallback"),
                  "thumbImagesSearchFilterChanged(?*)");
        // 152 is the name width that goes with a header without the measurement right, as set
        // above.
        EXPECT_EQ(d.entry("title")->content.attr("textField", "text"),
                  "File: " + formatStringLength(13, file, nullptr, "...", 152));
        // 21 is 5 elements up to the channels warning plus 16 from the notes frame on; the
        // measurement right would add 2 more.
        EXPECT_EQ(d.entries().size(), 21u) << "no text opened or closed an element";
    }
}

// ---- the header's handlers in a live overlay ----

TEST_F(PanelHeader, TheFilterDropdownShowsTheFilterInForce)
{
    withOverlay();
    // "Approved" is an entry only under this model, so it has to be set before the header is built
    // for index 3 to exist.
    mViewer->mViewerParams->serverPrefs.signoffModel = "6.2";
    const struct {
        const char* filter;
        int index;
    } cases[] = {{"", 0}, {"In Review", 2}, {"Approved", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        // The filter is set before the header opens, because opening is what selects the matching
        // entry. The indices are positions in the dropdown: "In Review" is 2 and "Approved" is 3,
        // counted from "Show All" at 0.
        mViewer->mConfig.signoffStatusFilter = c.filter;
        ASSERT_NE(openHeader(), nullptr);
        auto combo = filterCombo();
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->getSelectedIndex(), c.index);
    }
    mViewer->initPanelHeaderBase(nullptr); // an absent group is no fault
}

TEST_F(PanelHeader, ShowProjectsListKeepsTheFilterAndOpensTheProofList)
{
    withOverlay();
    mViewer->mViewerParams->serverPrefs.signoffModel = "6.2";
    mViewer->mConfig.signoffStatusFilter = "Approved";
    ASSERT_NE(openHeader(), nullptr);
    auto combo = filterCombo();
    ASSERT_NE(combo, nullptr);
    // The user picks the last entry; the combo shows it until the handler puts the filter back.
    combo->selectItem(5, false);
    ASSERT_EQ(combo->getSelectedIndex(), 5);

    EXPECT_TRUE(run("thumbImagesSignoffFilterChanged", {"Projects List"}));
    // "Projects List" is a command placed among the filters. It must never be stored as one, or no
    // image would be matched by a real status; the combo therefore goes back from entry 5 to 3.
    EXPECT_EQ(mViewer->mConfig.signoffStatusFilter, "Approved");
    EXPECT_EQ(combo->getSelectedIndex(), 3) << "the filter in force is selected again";
    EXPECT_TRUE(mViewer->isMinimized());
    // Fatal because the next checks read the first script.
    ASSERT_EQ(gScripts.size(), 1u);
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(gScripts[0].rfind("showProofList(1, ", 0), 0u) << gScripts[0];
    EXPECT_NE(gScripts[0].find("ticket-7"), std::string::npos) << gScripts[0];

    // Any other entry becomes the filter.
    gScripts.clear();
    EXPECT_TRUE(run("thumbImagesSignoffFilterChanged", {"Rejected"}));
    EXPECT_EQ(mViewer->mConfig.signoffStatusFilter, "Rejected");
    EXPECT_TRUE(gScripts.empty());
}

// Entries picked in the dropdown reach the filter through the overlay's action, as the
// program's main loop hands it on; "Show All" carries the empty value ("…Changed()") and
// takes a filter in force away again.
TEST_F(PanelHeader, EachPickedFilterEntryIsTheFilterShowAllIncluded)
{
    // Unlike withOverlay, this passes the callback that hands queued overlay actions to the
    // viewer; the picks below reach the filter through it.
    ASSERT_NO_FATAL_FAILURE(viewertest::enableOverlay(*mViewer, &uiObjectAction4Viewer_Callback));
    mViewer->mViewerParams->serverPrefs.signoffModel = "6.2";
    ASSERT_NE(openHeader(), nullptr);
    auto combo = filterCombo();
    ASSERT_NE(combo, nullptr);
    auto master = mViewer->layerMaster();
    const struct {
        int entry;
        const char* filter;
    } picks[] = {{3, "Approved"}, {0, ""}, {4, "Rejected"}, {1, "Not Yet Reviewed"}, {2, "In Review"}, {0, ""}};
    for (const auto& p : picks) {
        SCOPED_TRACE(p.entry);
        combo->selectItem(p.entry, true);
        // An action may queue another one, so one pass may not be enough. The limit of three keeps
        // a queue that refills itself from hanging the test.
        for (int pass = 0; pass < 3 && !master->queuedActions().empty(); ++pass)
            master->performDelayedActionsMainThread();
        EXPECT_EQ(mViewer->mConfig.signoffStatusFilter, p.filter);
        EXPECT_EQ(combo->getSelectedIndex(), p.entry);
    }
}

TEST_F(PanelHeader, TheSearchTextArrivesInBase64)
{
    // The third text holds a bracket, a tilde and a comma, which would disturb an action string if
    // sent as they are; the Base64 alphabet has none of them. The empty text checks an argument
    // that is present but empty.
    const std::string texts[] = {"Grüße", "ÉTÉ çà 東京", "cover)~page,2", ""};
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        // A known earlier value makes sure that an empty result comes from the handler and wasn't
        // there before.
        mViewer->mConfig.imageSearchText = "previous";
        EXPECT_TRUE(run("thumbImagesSearchFilterChanged", {Base64::encode(text)}));
        EXPECT_EQ(mViewer->mConfig.imageSearchText, text);
    }
    // Without an argument (what an emptied field sends) the search is empty.
    mViewer->mConfig.imageSearchText = "previous";
    // The argument list itself is empty here, so the handler may not read a first argument without
    // checking.
    EXPECT_TRUE(run("thumbImagesSearchFilterChanged", {}));
    EXPECT_EQ(mViewer->mConfig.imageSearchText, "");
}

// Each edit of the search field reaches the search through the overlay's action, as the
// program's main loop hands it on; erasing the text sends "…Changed()" and takes the
// search away, where the last letter left had stayed the search under an empty field.
TEST_F(PanelHeader, EachEditOfTheSearchFieldIsTheSearchTheEmptiedFieldIncluded)
{
    ASSERT_NO_FATAL_FAILURE(viewertest::enableOverlay(*mViewer, &uiObjectAction4Viewer_Callback));
    ASSERT_NE(openHeader(), nullptr);
    auto field = searchField();
    ASSERT_NE(field, nullptr);
    auto master = mViewer->layerMaster();
    for (const char* text : {"rgb", "r", "", "Grüße", ""}) {
        SCOPED_TRACE(text);
        // The action is built from the field's own edit callback, so the text travels the full
        // way: put into the callback, queued, handed to the viewer and decoded. "Grüße" has to
        // arrive unchanged.
        master->addDelayedAction(qorUIInputField::insertText(field->mEditCallback, text));
        for (int pass = 0; pass < 3 && !master->queuedActions().empty(); ++pass)
            master->performDelayedActionsMainThread();
        EXPECT_EQ(mViewer->mConfig.imageSearchText, text);
    }
}

TEST_F(PanelHeader, ClearAndPasteWriteTheSearchField)
{
    // The stored search is set before the header is built, which is how "old" gets into the field.
    withOverlay();
    mViewer->mConfig.imageSearchText = "old";
    ASSERT_NE(openHeader(), nullptr);
    ASSERT_NE(searchField(), nullptr);
    EXPECT_EQ(searchField()->text(), "old");

    // Paste without a proof image shown: nothing.
    EXPECT_TRUE(run("copyPasteImageName", {}));
    EXPECT_EQ(searchField()->text(), "old");
    EXPECT_EQ(mViewer->mConfig.imageSearchText, "old");

    auto image = std::make_shared<qorProofImage>(nullptr);
    image->name = "Cover & back.tif";
    // The current image is set only now; openHeader put it back to null, which the paste above
    // needed.
    mViewer->mCurrentProofImage = image;
    EXPECT_TRUE(run("copyPasteImageName", {}));
    // Field and stored search are written together and must agree; the ampersand shows that the
    // name arrives as plain text, not in escaped form.
    EXPECT_EQ(searchField()->text(), "Cover & back.tif");
    EXPECT_EQ(mViewer->mConfig.imageSearchText, "Cover & back.tif");

    EXPECT_TRUE(run("clearImageSearchField", {}));
    EXPECT_EQ(searchField()->text(), "");
    EXPECT_EQ(mViewer->mConfig.imageSearchText, "");

    // With no panel open there is no field to write: the stored text stays.
    mViewer->mConfig.imageSearchText = "stays";
    mViewer->setPanelSelected("");
    // The stored text is tied to the field: without an open panel the call returns with neither
    // changed.
    mViewer->updateSearchText("ignored");
    EXPECT_EQ(mViewer->mConfig.imageSearchText, "stays");
}

// ---- viewer status ----

TEST_F(PanelHeader, PanelLockFollowsTheLockButton)
{
    withOverlay();
    // The lock button's pictures, so that it can be down.
    TempDir resources;
    for (const char* name : {"but_dock_unlocked.png", "but_dock_locked.png"})
        ASSERT_TRUE(writeTinyPng(resources.path() / "assets" / "toolbar" / name));
    // The path has to be set before the header is built and its pictures are loaded, because the
    // button looks for them there.
    mViewer->layerMaster()->mResourcesPath = resources.str();

    // No panel open: nothing changes, not even the stored lock.
    mViewer->mConfig.panelLocked = true;
    EXPECT_TRUE(run("panelsLock", {}));
    EXPECT_TRUE(mViewer->mConfig.panelLocked);

    auto header = openHeader();
    ASSERT_NE(header, nullptr);
    auto button = std::dynamic_pointer_cast<qorUIObjectRect>(header->findUIObject("panelsLockButton"));
    ASSERT_NE(button, nullptr);
    button->loadImages();
    auto panel = mViewer->getCurrentPanel();
    ASSERT_NE(panel, nullptr);
    // The handler copies the button's state and doesn't flip the stored value, so each case sets
    // the button first. Starting with false after the stored true, the three cases go through both
    // directions.
    const struct {
        const char* button;
        bool locked;
    } cases[] = {{"false", false}, {"true", true}, {"false", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        header->setObjectProperty("panelsLockButton", "selected", c.button);
        EXPECT_TRUE(run("panelsLock", {}));
        EXPECT_EQ(mViewer->mConfig.panelLocked, c.locked);
        EXPECT_EQ(panel->mFadeEffect, !c.locked) << "a locked panel does not fade out";
        // Running the handler must leave the button as it was, or button and stored lock would
        // drift apart.
        EXPECT_EQ(header->getObjectProperty("panelsLockButton", "selected"), c.button);
    }
}

// Only the empty status and the exact text "valid" pass quietly. The comparison respects case, so
// "Valid" raises the alert, and the alert shows the status text itself.
TEST_F(PanelHeader, LoginStatusOtherThanValidShowsTheQuitAlert)
{
    withOverlay();
    const struct {
        const char* status;
        bool alert;
    } cases[] = {
        {"", false}, {"valid", false}, {"expired", true}, {"Valid", true}, {"Session <b>'lost'</b> & gone", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        // Takes away the alert of the case before, which would otherwise be found again and hide a
        // missing one.
        mViewer->removeGroup("alertDialogLast");
        mViewer->loginStatusCallback(c.status);
        auto alert = mViewer->findGroup("alertDialogLast");
        ASSERT_EQ(alert != nullptr, c.alert);
        if (!c.alert)
            continue;
        auto message = std::dynamic_pointer_cast<qorUIObjectRect>(alert->findUIObject("msgBox_alertDialogLast"));
        ASSERT_NE(message, nullptr);
        // front() on an empty vector is undefined, so the fields are checked with a fatal
        // assertion first.
        ASSERT_FALSE(message->textFields().empty());
        // The status with markup must come back letter for letter, which shows that it is escaped
        // on its way into the alert's description.
        EXPECT_EQ(message->textFields().front()->text(), c.status);
        auto button = std::dynamic_pointer_cast<qorUIObjectRect>(alert->findUIObject("msgOKButton_alertDialogLast"));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->mOnClick, "exitViewer()");
        ASSERT_FALSE(button->textFields().empty());
        EXPECT_EQ(button->textFields().front()->text(), "QUIT");
    }
}

TEST_F(PanelHeader, SignoffStatusesReachTheProofWithoutABar)
{
    auto image = std::make_shared<qorProofImage>(nullptr);
    image->proofImageID = 31;
    mViewer->mViewerParams->images.push_back(image);
    // The first text is the status of the whole proof; after it come an image's id and that
    // image's status. "31" is matched against proofImageID, so the third text lands on this image.
    mViewer->updateSignoffStatuses({"<proof/>", "31", "<totalSignoffStatus status='Approved'/>"});
    EXPECT_EQ(mViewer->mViewerParams->xmlSignoffStatus, "<proof/>");
    EXPECT_EQ(image->xmlSignoffStatus, "<totalSignoffStatus status='Approved'/>");

    // Without a proof nothing happens; without a bar there is no thumbnail rectangle.
    mViewer->mViewerParams.reset();
    mViewer->updateSignoffStatuses({"<proof/>"});
    // Four different numbers make any write visible: on false the rectangle has to keep top 1 and
    // right 4.
    qorRect rect{1, 2, 3, 4};
    EXPECT_FALSE(mViewer->getSelectedThumbnailRect(rect));
    EXPECT_EQ(rect.top, 1);
    EXPECT_EQ(rect.right, 4);
}
