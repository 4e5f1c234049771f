// The image context menu of the viewer: which entries it shows and enables under the
// viewer's conditions, its place and toggles, the right press that opens it, the handlers
// of its view switches run as queued actions, and the optimised-caching progress on its entry.
#include "viewerMenuSupport.h"

#include "foundation/Base64.h"
#include "qor_overdraw/qor_uiobjects.h"
#include "qor_tile/liveLABs.h"
#include "qor_viewer/QORImageViewGL.h"
#include "server/DODizIdivaviv.h"
#include "server/qorProofImage.h"

#include <algorithm>
#include <set>

using namespace menutest;

namespace {

class ViewerContextMenu : public MenuViewerFixture {
protected:
    // Calls the builder directly, so a test needs neither a view nor a mouse press. The position
    // counts as device pixels, as a click would give it.
    void openMenu(const std::shared_ptr<qorImg>& img, int x = 40, int y = 30) { viewer->createContextMenu(img, x, y); }

    // Keeps the order of the rows, so comparing the result with an expected list checks the order
    // of the entries as well as their presence.
    static std::vector<std::string> labels(const std::vector<MenuRow>& rows)
    {
        std::vector<std::string> out;
        for (const auto& row : rows)
            out.push_back(row.label);
        return out;
    }

    // A group that stands for the print-process curve editor while it is open.
    void openPrintProcessEditor()
    {
        // The inner layout is XML placed inside an attribute of other XML. Base64 keeps its quotes
        // and angle brackets from ending that attribute early.
        viewer->createGroup("<root><groupBox id=\"splineEditor\" type=\"strip\" content=\"" +
                                Base64::encode("<root><HBox x=\"0\" y=\"0\" width=\"10\" height=\"10\"/></root>") +
                                "\"/></root>",
                            true);
        // Proves that the viewer takes the group for the editor. A fatal assertion leaves only
        // this helper, so the calling test carries on with its next statement after a failure
        // here.
        ASSERT_TRUE(viewer->isPrintProcessEditorUp());
    }
};

} // namespace

// Runs a table of viewer states. For each one the labels must match in full and in order, and each
// row's enabled state must match the table.
TEST_F(ViewerContextMenu, EntriesShownAndEnabledUnderEachCondition)
{
    // The 13 entries for a single image with no special condition, in menu order. The expected
    // lists of the cases are derived from this one, so a renamed or moved entry is changed here,
    // and also wherever the helpers below name it.
    const std::vector<std::string> common = {"Refresh Project",
                                             "Enable Navigation Window",
                                             "Enable Thumbnails Bar",
                                             "Enable Tiles Download Progress",
                                             "Clone Current Image",
                                             "Use White Point For Background Color",
                                             "Enable Current Image Highlight",
                                             "Clear Current Image Cache",
                                             "Optimized Caching",
                                             "Preemptive Optimized Caching",
                                             "Simulate D65",
                                             "Set Proof Target to D65",
                                             "Go Fullscreen Mode"};
    // The list above with `extra` inserted before the entry `before` (order of the menu).
    auto with = [](std::vector<std::string> list, const std::string& before, std::vector<std::string> extra) {
        // The list is taken by value, so the original stays as it was. If the entry to insert
        // before is missing, find gives the end and the extras are appended there.
        list.insert(std::find(list.begin(), list.end(), before), extra.begin(), extra.end());
        return list;
    };
    auto replaced = [](std::vector<std::string> list, const std::string& from, const std::string& to) {
        // Compares whole labels, so replacing "Simulate D65" leaves "Set Proof Target to D65"
        // alone. The D65 and kelvin cases therefore need two nested calls.
        std::replace(list.begin(), list.end(), from, to);
        return list;
    };
    auto without = [](std::vector<std::string> list, const std::string& label) {
        // The label must be in the list, since erasing at the end iterator is undefined.
        list.erase(std::find(list.begin(), list.end(), label));
        return list;
    };
    // A second image adds two entries just before the clone entry: 13 + 2 = 15.
    const std::vector<std::string> twoImages =
        with(common, "Clone Current Image", {"Move File Position", "Close File"});

    // The defaults describe the plain one-image state, so a row names just what differs from it.
    // Designated initialisers must follow the order of these fields, so a new field has to be
    // placed where the rows can still name it in order.
    struct Case {
        const char* name;
        int images = 1;
        bool fx = false;
        bool editor = false;
        const char* panel = "infos";
        bool labReadOut = false;
        int32_t illuminantCode = 4;
        std::string booth = "";
        bool floating = true;
        bool secondIsClone = false;
        std::vector<std::string> expected;
        // Labels expected to be shown but greyed. A label left out of this set must be enabled, so
        // an entry disabled by mistake fails as well.
        std::set<std::string> disabled = {};
    };
    // Some rows exist to show that one condition is not enough. FX mode offers the split view with
    // one image but not with two, the read-out can be copied only together with the channels
    // panel, and a D50 booth leaves the D65 labels as they are. The open editor greys entries and
    // does not remove them.
    const Case cases[] = {
        {.name = "one image", .expected = common},
        {.name = "two images", .images = 2, .expected = twoImages},
        {.name = "FX mode with one image",
         .fx = true,
         .expected = with(common, "Clear Current Image Cache", {"Toggle 2D/FX Split View"})},
        {.name = "FX mode with two images", .images = 2, .fx = true, .expected = twoImages},
        {.name = "print-process editor, one image in FX mode",
         .fx = true,
         .editor = true,
         .expected = with(common, "Clear Current Image Cache", {"Toggle 2D/FX Split View"}),
         .disabled = {"Refresh Project", "Clone Current Image", "Toggle 2D/FX Split View", "Simulate D65",
                      "Set Proof Target to D65"}},
        {.name = "print-process editor, two images",
         .images = 2,
         .editor = true,
         .expected = twoImages,
         .disabled = {"Refresh Project", "Move File Position", "Close File", "Clone Current Image", "Simulate D65",
                      "Set Proof Target to D65"}},
        {.name = "channels panel with a read-out",
         .panel = "channels",
         .labReadOut = true,
         .expected = with(common, "Enable Navigation Window", {"Copy LAB info to Clipboard"})},
        {.name = "channels panel without a read-out", .panel = "channels", .expected = common},
        {.name = "a read-out under another panel", .labReadOut = true, .expected = common},
        {.name = "D65 proof",
         .illuminantCode = 6,
         .expected = replaced(replaced(common, "Simulate D65", "Simulate D50"), "Set Proof Target to D65",
                              "Set Proof Target to D50")},
        {.name = "kelvin proof",
         .illuminantCode = 7,
         .expected = replaced(replaced(common, "Simulate D65", "Simulate D50"), "Set Proof Target to D65",
                              "Set Proof Target to D50")},
        {.name = "D50 booth", .booth = "JUST LED Lighting D50", .expected = common},
        {.name = "full screen",
         .floating = false,
         .expected = replaced(common, "Go Fullscreen Mode", "Exit Fullscreen Mode")},
        {.name = "a clone of the image is open",
         .images = 2,
         .secondIsClone = true,
         .expected = without(twoImages, "Clone Current Image")},
    };
    // The case name goes into the trace, so a failed comparison tells which row of the table it
    // belongs to.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each condition starts from a viewer of its own.
        TearDown();
        // The framework has already called SetUp once and will call TearDown once at the end.
        // Tearing down first and setting up again keeps the calls paired in each round. The state
        // below must be set after this, because it belongs to the new viewer.
        SetUp();
        viewer->mFxMode = c.fx;
        if (c.editor)
            openPrintProcessEditor();
        viewer->setPanelSelected(c.panel);
        // The copy entry is expected in just one of the three rows about it, where this read-out
        // and the channels panel come together.
        viewer->mLiveLABs[0]->mInfos = {c.labReadOut ? "L=50.00 a=1.00 b=2.00" : ""};
        viewer->mLiveLABs[0]->mLastInfo.clear();
        // Codes 6 and 7 turn both white-point labels to D50, while the default of 4 leaves them at
        // D65.
        viewer->mViewerParams->illuminantCode = c.illuminantCode;
        viewer->mViewerParams->viewBooth = c.booth;
        // A floating viewer is offered the way into full screen, and one that is not floating the
        // way out.
        viewer->getConfig()->setFloating(c.floating);
        // The proof lists the image's clone of the same file version, or another file.
        for (const auto& [id, name] : {std::pair<int32_t, const char*>{501, "Cover.tif"},
                                       {502, c.secondIsClone ? "Cover (Clone).tif" : "Inside.tif"}}) {
            auto record = std::make_shared<qorProofImage>(nullptr);
            record->proofImageID = id;
            record->name = name;
            // Both records have this version in all rows, so the version by itself does not remove
            // the clone entry. The clone row differs in the second record's name and in the second
            // image's tile address.
            record->parentFileVersion = 1;
            viewer->mViewerParams->images.push_back(record);
        }
        // The id matches the first record above. The menu is opened on this image even when a
        // second one is added, so the second affects the result only by being open.
        auto clicked = addImage(501, "file:///proofs/101/page_1.tiles");
        if (c.images == 2)
            addImage(502, c.secondIsClone ? "file:///proofs/101/page_1.tiles" : "file:///proofs/102/page_2.tiles");

        openMenu(clicked);
        const auto shown = rows();
        EXPECT_EQ(labels(shown), c.expected);
        for (const auto& row : shown)
            EXPECT_EQ(row.enabled, !c.disabled.count(row.label)) << row.label;
    }
}

// Fixes one state and checks the whole content of each entry: label, action, id and toggle. Two
// images are open so that the move and close entries appear too.
TEST_F(ViewerContextMenu, ActionsTogglesAndPlaceOfTheMenu)
{
    auto clicked = addImage(501, "file:///proofs/101/page_1.tiles");
    addImage(502, "file:///proofs/102/page_2.tiles");
    viewer->mFxMode = false;
    auto proofImage = std::make_shared<qorProofImage>(nullptr);
    // The caching actions must carry this location and not the file address the image was added
    // with. The two differ on purpose in this setup, so a mix-up shows.
    proofImage->imageLocation = "/ProofImages/101/page_1.tiles";
    viewer->mCurrentProofImage = proofImage;
    qorViewerConfig& config = *viewer->getConfig();
    // These five settings alternate between off and on, so an entry wired to its neighbour's
    // setting shows the wrong toggle.
    config.navigationObjectEnabled = false;
    config.thumbnailsBarEnabled = true;
    config.tilesDownloadProgressEnabled = false;
    config.imgBackgroundWhitePoint = true;
    config.imgHighlightEnabled = false;
    // Preemptive caching and the simulated white point are held by the image, not by the viewer's
    // configuration, so they are set on the clicked item.
    clicked->mAutoGLTilesCaching = true;
    clicked->mSimulateOtherWhitePoint = true;

    // The click position is in device pixels; the menu is placed in logical units.
    const float savedScale = uiScaler::mScale;
    uiScaler::mScale = 2;
    openMenu(clicked, 300, 121);
    // The scale is shared by the whole process. It is put back before the first fatal assertion,
    // which could otherwise leave the test with a scale of 2 for those that follow.
    uiScaler::mScale = savedScale;

    auto group = menu();
    ASSERT_TRUE(group);
    // At a scale of 2 the click at (300, 121) becomes (150, 60.5). The odd 121 is there to show
    // that the half is not rounded up to 61.
    EXPECT_EQ(group->mBox.mX, "150");
    EXPECT_EQ(group->mBox.mY, "60");
    EXPECT_EQ(group->mBox.mW, "270");
    EXPECT_EQ(group->getPropertyValue("opacity"), "255");

    const std::string location64 = Base64::encode("/ProofImages/101/page_1.tiles");
    struct Expect {
        const char* label;
        const char* id; // "" for an entry whose id the builder makes
        std::string action;
        int toggle; // -1: a plain entry; else whether it shows on
    };
    // The rows are in menu order. Both images are open, yet the move, close and clone actions must
    // carry 501, the id of the clicked one. The proof target entry has a fixed id but no toggle,
    // so ids and toggles are checked separately.
    const Expect expected[] = {
        {"Refresh Project", "", "refreshProjectFromMenu()", -1},
        {"Enable Navigation Window", "menuNavigation", "toggleNavigationFromMenu()", 0},
        {"Enable Thumbnails Bar", "menuThumbnails", "toggleThumbnailsBarFromMenu()", 1},
        {"Enable Tiles Download Progress", "menuTilesProgress", "toggleTilesProgressFromMenu()", 0},
        {"Move File Position", "", "moveImgById(501)", -1},
        {"Close File", "", "removeImgById(501)", -1},
        {"Clone Current Image", "", "cloneImgById(501)", -1},
        {"Use White Point For Background Color", "menuImgBackgroundWhitePoint", "toggleImgBackground()", 1},
        {"Enable Current Image Highlight", "menuImgHighlight", "toggleImgHighlight()", 0},
        // The location is server text: it travels Base64-encoded.
        {"Clear Current Image Cache", "", "clearImageCache(" + location64 + ")", -1},
        {"Optimized Caching", "menuGLCaching", "toggleGLTilesCaching(" + location64 + ")", 0},
        {"Preemptive Optimized Caching", "menuGLAutoTile", "toggleAutoGLTilesCaching(" + location64 + ")", 1},
        {"Simulate D65", "menuD65", "toggleSimulateOtherWhitePoint()", 1},
        {"Set Proof Target to D65", "menuSwitchWP", "toggleSwitchProofWhitePoint()", -1},
        {"Go Fullscreen Mode", "", "fullscreenViewer()", -1},
    };
    const auto shown = rows();
    // Fatal, because the loop below uses one index for both lists and would read past the end of
    // the expected ones if more rows were shown.
    ASSERT_EQ(shown.size(), std::size(expected));
    std::set<std::string> ids;
    for (size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(expected[i].label);
        EXPECT_EQ(shown[i].label, expected[i].label);
        EXPECT_EQ(shown[i].action, expected[i].action);
        if (*expected[i].id) {
            EXPECT_EQ(shown[i].id, expected[i].id);
        } else {
            // The text of a generated id is left open. It has to exist here, and the set filled
            // below checks that it is unique.
            EXPECT_FALSE(shown[i].id.empty());
        }
        ids.insert(shown[i].id);
        EXPECT_EQ(shown[i].hasToggle, expected[i].toggle >= 0);
        if (expected[i].toggle >= 0) {
            EXPECT_EQ(shown[i].toggleOn, expected[i].toggle == 1);
        }
    }
    // A set drops duplicates, so the sizes agree only if no two rows share an id.
    EXPECT_EQ(ids.size(), shown.size()) << "every entry has an id of its own";

    // A toggle entry carries the off, on and undetermined pictures.
    auto row = group->findUIObjectRect("menuNavigation");
    // The second test keeps front from being called on an empty list, which would be undefined.
    ASSERT_TRUE(row && !row->mImages.empty());
    EXPECT_EQ(row->mImages.front()->mSource, "toolbar/toggleOff.png");
    EXPECT_EQ(row->mImages.front()->mDownImage, "toolbar/toggleOn.png");
    EXPECT_EQ(row->mImages.front()->mDisabledImage, "toolbar/toggleNone.png");

    // A menu built again replaces the open one.
    openMenu(clicked);
    EXPECT_EQ(rows().size(), shown.size());
    // Counts by id over all groups of the viewer. An old menu left beside the new one would give
    // 2.
    EXPECT_EQ(std::count_if(viewer->ui()->groups().begin(), viewer->ui()->groups().end(),
                            [](const auto& g) { return g->mId == "imageContextMenu"; }),
              1);
}

// Takes the real path through the image's mouse handling, where the other tests call the builder
// or dispatch an action.
TEST_F(ViewerContextMenu, ARightPressOnAnImageOpensTheMenuAndAPressOutsideClosesIt)
{
    auto img = addImage(501, "file:///proofs/101/page_1.tiles");
    // A view for the item's mouse handling; nothing is drawn.
    struct PlainView : QORImageViewGL {
        using QORImageViewGL::QORImageViewGL;
        uint32_t displayID() override { return 0; }
    };
    img->mView = std::make_shared<PlainView>(instance);
    img->mViewport.mViewport = {0, 0, 300, 400}; // top, left, bottom, right
    viewer->mSelectedImg = img;

    // The point (120, 80) lies inside the image, which is 400 wide and 300 high. The result tells
    // that the item took the press, and the menu must stand at that same point.
    EXPECT_TRUE(img->mouseEvent(4, 120, 80, 120, 80));
    auto group = menu();
    ASSERT_TRUE(group);
    EXPECT_EQ(group->mBox.mX, "120");
    EXPECT_EQ(group->mBox.mY, "80");
    // The overlay keeps its own pointer to the open menu. It has to be set on opening and cleared
    // on closing, together with the group itself.
    EXPECT_EQ(viewer->ui()->mContextMenuGroup, group);

    // A press inside the menu keeps it; one beside it closes it.
    const qorRect r = group->getRect();
    // The press goes to the viewer and not to the image, as it is the viewer that decides whether
    // an open menu stays. The point is 5 units inside the top left corner.
    viewer->mouseEvent(0, static_cast<int>(r.left) + 5, static_cast<int>(r.top) + 5, 0, 0);
    EXPECT_TRUE(menu());
    // Same height as before but 5 units beyond the right edge, so just the horizontal position
    // decides.
    viewer->mouseEvent(0, static_cast<int>(r.right) + 5, static_cast<int>(r.top) + 5, 0, 0);
    EXPECT_FALSE(menu());
    EXPECT_EQ(viewer->ui()->mContextMenuGroup, nullptr);

    // Outside the image's rectangle a right press opens nothing.
    EXPECT_FALSE(img->mouseEvent(4, 120, 350, 120, 350));
    // The press at y 350 is below the image's bottom of 300, although its x of 120 is within the
    // width. Were height and width swapped, the rectangle would reach down to 400 and the press
    // would wrongly count as inside.
    EXPECT_FALSE(menu());
    // Drops the image's hold on the view within the test, ahead of the fixture's TearDown.
    img->mView.reset();
}

TEST_F(ViewerContextMenu, ViewSwitchesFlipTheirValueAndTheirEntryAndKeepTheMenuOpen)
{
    qorViewerConfig& config = *viewer->getConfig();
    struct Case {
        const char* action;
        const char* entry;
        // A pointer to member lets one loop read and write three different settings of the
        // configuration.
        bool qorViewerConfig::*value;
    };
    const Case cases[] = {
        {"toggleNavigationFromMenu()", "menuNavigation", &qorViewerConfig::navigationObjectEnabled},
        {"toggleThumbnailsBarFromMenu()", "menuThumbnails", &qorViewerConfig::thumbnailsBarEnabled},
        {"toggleTilesProgressFromMenu()", "menuTilesProgress", &qorViewerConfig::tilesDownloadProgressEnabled},
    };
    // The selected image has no overlay of its own here: only the value and the entry change.
    auto img = addImage(501);
    viewer->mSelectedImg = img;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        // Starting from both values catches an action that sets a fixed value instead of flipping
        // it.
        for (bool before : {true, false}) {
            config.*c.value = before;
            // Opened after the value is set, so the entry starts out matching it and the change
            // seen below comes from the action.
            openMenu(img);
            dispatch(c.action);
            EXPECT_EQ(config.*c.value, !before);
            // The rows are read again after the action and kept in a variable, because the row
            // found in them is used through a pointer.
            const auto shown = rows();
            const MenuRow* row = rowById(shown, c.entry);
            ASSERT_TRUE(row) << "the menu stays open";
            EXPECT_EQ(row->toggleOn, !before);
        }
        // Without a menu only the value flips.
        viewer->closeContextMenu();
        dispatch(c.action);
        // The last round started from false and left the value at true, so this extra flip must
        // bring it back to false.
        EXPECT_FALSE(config.*c.value);
        // A switch updates a menu that is open but must not open one.
        EXPECT_FALSE(menu());
    }
}

// Checks the switch's effect on the selected image's overlay, where the navigator is an object
// with the id "navigation". No menu is opened, so the action has to work without one.
TEST_F(ViewerContextMenu, TheNavigationSwitchMakesAndRemovesTheSelectedImagesNavigator)
{
    auto img = addImage(501, "file:///proofs/101/page_1.tiles");
    viewer->mSelectedImg = img;
    auto master = std::make_shared<qorLayerMaster>(nullptr, nullptr);
    master->mViewportRect = {0, 0, 600, 800};
    auto layer = master->createUIObjectsLayer(0);
    ASSERT_TRUE(layer);
    img->mLayerMaster = master;

    viewer->getConfig()->navigationObjectEnabled = false;
    dispatch("toggleNavigationFromMenu()");
    EXPECT_TRUE(viewer->getConfig()->navigationObjectEnabled);
    EXPECT_TRUE(layer->findUIObject("navigation"));
    // The same action again flips the value back, and the navigator must leave the overlay with
    // it.
    dispatch("toggleNavigationFromMenu()");
    EXPECT_FALSE(viewer->getConfig()->navigationObjectEnabled);
    EXPECT_FALSE(layer->findUIObject("navigation"));
    // The local pointers still hold the overlay here. The image lets go of it before the fixture's
    // TearDown.
    img->mLayerMaster.reset();
}

// Covers the other way a navigator comes and goes: through the change of selection instead of the
// menu action.
TEST_F(ViewerContextMenu, AnImageSelectedInTheLayoutGetsANavigatorOnlyWhileTheSwitchIsOn)
{
    // Views for the items' overlays; nothing is drawn.
    struct PlainView : QORImageViewGL {
        using QORImageViewGL::QORImageViewGL;
        uint32_t displayID() override { return 0; }
    };
    // Two images side by side, each with its view and its overlay.
    std::vector<std::shared_ptr<ScaleProbeImg>> items;
    // Holding each overlay and its layer here lets the checks look into an image's layer after the
    // selection has moved on.
    std::vector<std::shared_ptr<qorLayerMaster>> masters;
    std::vector<std::shared_ptr<qorUIObjectsLayer>> layers;
    for (int32_t i = 0; i < 2; ++i) {
        auto img = addImage(501 + i, "file:///proofs/101/page_" + std::to_string(i + 1) + ".tiles");
        img->mView = std::make_shared<PlainView>(instance);
        auto master = std::make_shared<qorLayerMaster>(nullptr, nullptr);
        master->mViewportRect = {0, 0, 600, 400};
        auto layer = master->createUIObjectsLayer(0);
        ASSERT_TRUE(layer);
        img->mLayerMaster = master;
        items.push_back(img);
        masters.push_back(master);
        layers.push_back(layer);
    }
    // The order matters. The round with the switch on leaves a navigator on the second image. In
    // the round with it off, that navigator has to disappear and selecting the image again must
    // not bring it back.
    for (bool on : {true, false}) {
        SCOPED_TRACE(on ? "navigation window switched on" : "navigation window switched off");
        // Written straight into the configuration, so no menu action touches the overlays and the
        // selection calls alone must bring them into line.
        viewer->getConfig()->navigationObjectEnabled = on;
        // Selecting the first image before the second makes the first one an image that is left,
        // which is what the first check below is about.
        viewer->selectImg(items[0]);
        viewer->selectImg(items[1]);
        EXPECT_FALSE(layers[0]->findUIObject("navigation")) << "the image left keeps no navigator";
        EXPECT_EQ(static_cast<bool>(layers[1]->findUIObject("navigation")), on);
    }
    for (auto& img : items) {
        img->mView.reset();
        img->mLayerMaster.reset();
    }
}

// Each action must close the menu, and just one row may also ask the server for the proof.
TEST_F(ViewerContextMenu, RefreshCloseAndCopyCloseTheMenu)
{
    auto img = addImage(501);
    struct Case {
        const char* action;
        bool editor;
        // Whether the action is expected to fill in the shared proof request that is reset before
        // each dispatch.
        bool asksForTheProof;
    };
    const Case cases[] = {
        {"refreshProjectFromMenu()", false, true},
        // The open print-process editor keeps the proof as it is.
        {"refreshProjectFromMenu()", true, false},
        {"closeContextMenu()", false, false},
        {"saveLABToClipboard()", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.action) + (c.editor ? " with the editor" : ""));
        // The viewer is kept from row to row here, so an editor opened by an earlier row has to go
        // before the next one starts.
        viewer->removeGroup("splineEditor");
        if (c.editor)
            openPrintProcessEditor();
        // The request data is static and outlives a row. Without this reset, what the first row
        // requested would still be there in the second, which expects no request.
        DODizIdivaviv::mGetProofData.proofID = 0;
        DODizIdivaviv::mGetProofData.actionName.clear();
        openMenu(img);
        // Makes sure there was a menu to close, otherwise the check after the action would pass
        // without proving anything.
        ASSERT_TRUE(menu());
        dispatch(c.action);
        EXPECT_FALSE(menu());
        EXPECT_EQ(viewer->ui()->mContextMenuGroup, nullptr);
        if (c.asksForTheProof) {
            // The id was set to 0 just before, so 77 can have come only from the action.
            EXPECT_EQ(DODizIdivaviv::mGetProofData.proofID, 77);
            EXPECT_EQ(DODizIdivaviv::mGetProofData.actionName, "~stopEverything()~updateProofCallback()");
        } else {
            EXPECT_TRUE(DODizIdivaviv::mGetProofData.actionName.empty());
        }
    }
}

// The progress is written into the label of an entry in the open menu, and these steps check the
// text for each kind of value.
TEST_F(ViewerContextMenu, CachingProgressOnTheOptimizedCachingEntry)
{
    // Nothing happens without a menu.
    viewer->updateGLTilesCachingProgressInMenu(40, 2);

    auto img = addImage(501);
    openMenu(img);
    struct Step {
        int percent, level;
        const char* label;
    };
    // A percent above 0 is shown with its level, -1 takes the suffix away, and 0 or another
    // negative such as -7 reads as loading. The repeated -1 at the end shows that removing a
    // suffix that is already gone changes nothing.
    const Step steps[] = {
        {40, 2, "Optimized Caching (40 % L=2)"},
        {55, 2, "Optimized Caching (55 % L=2)"},
        {-1, 2, "Optimized Caching"},
        {0, 3, "Optimized Caching (loading...L=3)"},
        {100, 0, "Optimized Caching (100 % L=0)"},
        {-7, 1, "Optimized Caching (loading...L=1)"},
        {-1, 1, "Optimized Caching"},
        {-1, 1, "Optimized Caching"},
    };
    // The steps share one menu, so each starts from the label the last one left. Going from 40 to
    // 55 must replace the old suffix and not add a second one.
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.percent) + " at " + std::to_string(s.level));
        viewer->updateGLTilesCachingProgressInMenu(s.percent, s.level);
        const auto shown = rows();
        const MenuRow* row = rowById(shown, "menuGLCaching");
        ASSERT_TRUE(row);
        EXPECT_EQ(row->label, s.label);
        // This label also contains "Optimized Caching", so an update that looked for its entry by
        // that text could change the wrong row.
        EXPECT_EQ(rowById(shown, "menuGLAutoTile")->label, "Preemptive Optimized Caching");
    }
}
