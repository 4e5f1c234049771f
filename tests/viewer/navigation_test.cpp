// The viewer's navigation: page and file moves as the tool bar's buttons send them, the
// buttons' states, going to a tile's image by its key, the thumbnail drag onto the
// layout, compare mode, and commands that come without their arguments.
#include "navFixture.h"

#include "qor_viewer/QORImageProvider.h"
#include "viewer/core/qorThumbnailBar.h"
#include "viewer/core/qorUIObjectThumb.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using navtest::Page;

namespace {

// Adds nothing to the shared fixture. It gives these tests a suite name of their own, and each
// test starts with the viewer and ten single-page images that SetUp makes.
class Navigation : public navtest::ViewerFixture {};

// Pages 1 to 3 of a file at 2..4 between single-page files.
std::vector<Page> filesWithThreePages() { return {{1}, {2}, {3, 1, 3}, {3, 2, 3}, {3, 3, 3}, {4}, {5}}; }

} // namespace

// Runs a table of moves, each on a fresh viewer: show a starting page, dispatch one command as
// text, then compare the list indices now shown. The indices count from 0 while file numbers count
// from 1, so with single-page files index 4 is file 5.
TEST_F(Navigation, PageAndFileMoves)
{
    struct Case {
        const char* what;
        std::vector<Page> proof;
        // The images shown first: navigateToImage (start, count, step).
        int32_t start, count, step;
        const char* command;
        // Expected list indices in cell order. The first one is also the image that must be
        // selected after the move.
        std::vector<int32_t> shown;
    };
    const auto ten = navtest::singlePages(10);
    // A move that would run past the end is pulled back until the views are full. With five images
    // and two views at 2 and 3, the next page would start at 4 and have one image, so it starts at
    // 5 - 2 = 3 and shows 3 and 4. With views two apart, the page after 2, 4, 6 starts at the
    // skipped image 3 and shows 3, 5, 7. Moving to the previous file lands on that file's first
    // page: from index 5 to index 2, not 4.
    const Case cases[] = {
        {"one view, next", ten, 4, 1, 1, "nextPage", {5}},
        {"one view, previous", ten, 4, 1, 1, "previousPage", {3}},
        {"two views, next", ten, 4, 2, 1, "nextPage", {6, 7}},
        {"two views, previous", ten, 4, 2, 1, "previousPage", {2, 3}},
        {"three views two apart, next", ten, 2, 3, 2, "nextPage", {3, 5, 7}},
        {"two views, last", ten, 0, 2, 1, "lastPage", {8, 9}},
        {"two views, first", ten, 6, 2, 1, "firstPage", {0, 1}},
        {"first page while at 0", ten, 0, 1, 1, "firstPage", {0}},
        {"previous page at the start", ten, 0, 2, 1, "previousPage", {0, 1}},
        {"previous page stops at 0", ten, 1, 2, 1, "previousPage", {0, 1}},
        {"next file from a middle page", filesWithThreePages(), 3, 1, 1, "nextFile", {5}},
        {"previous file from a single page", filesWithThreePages(), 5, 1, 1, "previousFile", {2}},
        {"previous file from the first file", filesWithThreePages(), 0, 1, 1, "previousFile", {0}},
        {"next file after the last", filesWithThreePages(), 6, 1, 1, "nextFile", {6}},
        {"two views, next onto a page past the end", navtest::singlePages(5), 2, 2, 1, "nextPage", {3, 4}},
        {"three views two apart, next at the end", navtest::singlePages(8), 3, 3, 2, "nextPage", {3, 5, 7}},
        {"two views, next file onto the last file", filesWithThreePages(), 4, 2, 1, "nextFile", {5, 6}},
        {"three views, next file near the end", navtest::singlePages(5), 0, 3, 1, "nextFile", {2, 3, 4}},
        {"three views two apart, next file at the end", navtest::singlePages(8), 1, 3, 2, "nextFile", {3, 5, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The restart has to come before useProof, because SetUp installs its own ten-image proof
        // and would overwrite the one of the case.
        restart();
        useProof(c.proof);
        viewer->navigateToImage(0, c.start, c.count, c.step);
        // Read after the starting page is shown, so that the notifications from that navigation
        // are not counted as the command's own.
        const int changes = viewer->layoutChanges;
        // The table holds the bare command name and the dispatcher takes a call, so "()" is added.
        // dispatch returns what was written to standard error, and an empty string means that the
        // command raised no complaint.
        EXPECT_EQ(dispatch(std::string(c.command) + "()"), "");
        EXPECT_EQ(shown(), c.shown);
        // Every move refreshes the layout's marks and buttons, moved or not.
        EXPECT_GT(viewer->layoutChanges, changes);
        // Stops the test here when nothing is selected, since the next line reads through the
        // pointer.
        ASSERT_TRUE(viewer->selectedImg());
        EXPECT_EQ(viewer->selectedImg()->mPosition.mListIndex, c.shown.front());
    }
}

// An open group with the id "splineEditor" blocks navigation. The commands still count as handled,
// so the result to check is the unchanged layout together with a return value of true.
TEST_F(Navigation, MovesAreHeldWhileThePrintProcessEditorIsOpen)
{
    // Index 4 of ten lies in the middle, so each of the six commands would show another image if
    // it were carried out: 5 or 3 for the neighbours, 0 or 9 for the ends.
    viewer->navigateToImage(0, 4, 1, 1);
    ASSERT_TRUE(viewer->createGroup("<root><groupBox id='splineEditor' type='strip' content='" +
                                        Base64::encode("<root><HBox x='0' y='0' width='10' height='10'/></root>") +
                                        "'/></root>",
                                    true));
    for (const char* command : {"nextPage", "previousPage", "firstPage", "lastPage", "nextFile", "previousFile"}) {
        SCOPED_TRACE(command);
        // True tells the caller that the command was taken here, even though it moved nothing. A
        // false would mean that it is left for other dispatchers.
        EXPECT_TRUE(viewer->navigationCheck(command, {}));
        EXPECT_EQ(shown(), std::vector<int32_t>{4});
    }
}

// Checks the "enabled" property of the tool bar's buttons after one navigation per case. The file
// buttons and the page buttons are judged separately, which shows only with a file of several
// pages.
TEST_F(Navigation, TheNavigationButtonsFollowWhatIsShown)
{
    const std::vector<std::string> buttons = {"firstPage", "previousPage", "previousFile", "lastPage",
                                              "nextPage",  "nextFile",     "linkImages",   "goto"};
    struct Case {
        const char* what;
        std::vector<Page> proof;
        int32_t start, count;
        std::map<std::string, bool> enabled;
    };
    // In the last case index 2 is page 2 of file 2, the last file. A page still follows at index
    // 3, so "nextPage" is on, but no file follows, so "nextFile" is off. It is also the one case
    // where "goto" is on, as the image shown belongs to a file with more than one page.
    // "linkImages" is on in the two cases with two views and off with one.
    const Case cases[] = {
        {"first image",
         navtest::singlePages(10),
         0,
         1,
         {{"firstPage", false},
          {"previousPage", false},
          {"previousFile", false},
          {"lastPage", true},
          {"nextPage", true},
          {"nextFile", true},
          {"linkImages", false},
          {"goto", false}}},
        {"middle, two views",
         navtest::singlePages(10),
         4,
         2,
         {{"firstPage", true},
          {"previousPage", true},
          {"previousFile", true},
          {"lastPage", true},
          {"nextPage", true},
          {"nextFile", true},
          {"linkImages", true},
          {"goto", false}}},
        {"last two",
         navtest::singlePages(10),
         8,
         2,
         {{"firstPage", true},
          {"previousPage", true},
          {"previousFile", true},
          {"lastPage", false},
          {"nextPage", false},
          {"nextFile", false},
          {"linkImages", true},
          {"goto", false}}},
        {"a single image",
         navtest::singlePages(1),
         0,
         1,
         {{"firstPage", false},
          {"previousPage", false},
          {"previousFile", false},
          {"lastPage", false},
          {"nextPage", false},
          {"nextFile", false},
          {"linkImages", false},
          {"goto", false}}},
        {"second page of the last file",
         {{1}, {2, 1, 3}, {2, 2, 3}, {2, 3, 3}},
         2,
         1,
         {{"firstPage", true},
          {"previousPage", true},
          {"previousFile", true},
          {"lastPage", true},
          {"nextPage", true},
          {"nextFile", false},
          {"linkImages", false},
          {"goto", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        // The buttons belong to the overlay of the current viewer, so they are made again after
        // each restart, and before the navigation whose effect on them is checked.
        makeToolbar(buttons);
        useProof(c.proof);
        viewer->navigateToImage(0, c.start, c.count, 1);
        for (const auto& [id, enabled] : c.enabled)
            EXPECT_EQ(viewer->getObjectProperty(id, "enabled"), enabled ? "true" : "false") << id;
    }
}

// Actions travel as text, in which parentheses and commas have a meaning, so image names holding
// such characters must not change what is run. The test sends each tile's action through the queue
// and the dispatcher and expects exactly the image asked for.
TEST_F(Navigation, ATilesKeyGoesToItsImageWhateverItsNameHolds)
{
    std::vector<Page> proof = navtest::singlePages(4);
    proof[1].name = "proof (final).tif";
    // This name looks like the end of one call followed by a second call, "nextPage()". Were it
    // put into the action text as it stands, the action could be read as two commands, and the
    // image shown would not be index 2.
    proof[2].name = "a~b),c~nextPage().tif";
    proof[3].name = "plain.tif";
    useProof(proof);
    viewer->navigateToImage(0, 0, 1, 1);
    // Takes the key from the viewer's own proof data, as a tile would carry it, so the test
    // doesn't depend on how a key is built.
    auto key = [this](int32_t index) {
        const auto& image = viewer->mViewerParams->images[static_cast<size_t>(index)];
        return viewer->proofImageKey(*image);
    };
    struct Case {
        int32_t index;
        // The order matters. The viewer starts at 0 and goes to 2, 1, 3 and 0, so each step has to
        // change the image. The last step leaves image 0 shown, which the checks with unusable
        // keys below rely on.
        std::vector<int32_t> shown;
    } cases[] = {{2, {2}}, {1, {1}}, {3, {3}}, {0, {0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        // The tile's action, queued and run as the main loop runs it.
        viewer->layerMaster()->addDelayedAction(thumbClickAction(key(c.index)));
        // Empties the queue as well as reading it, so that the next round sees only its own
        // action.
        const auto queued = takeQueued();
        // One tile click must give one queued action, whatever the name holds. The check also
        // protects the call to front() on the next line.
        ASSERT_EQ(queued.size(), 1u);
        EXPECT_EQ(dispatch(queued.front()), "");
        EXPECT_EQ(shown(), c.shown);
    }
    // A key that no image has, or text that is no key, changes nothing.
    for (const std::string& action :
         {thumbClickAction(navtest::kServer + "/nowhere.tiles" + "x.tif"), std::string("changeURL(not base64!)")}) {
        SCOPED_TRACE(action);
        // The text on standard error is not compared here, since only the unchanged layout matters
        // for these two actions.
        dispatch(action);
        EXPECT_EQ(shown(), std::vector<int32_t>{0});
    }
}

// Calls navigationCheck directly with too few arguments and checks that the command is refused
// with a message and leaves no trace in the layout, the layout selection or the drag state.
TEST_F(Navigation, ACommandWithoutItsArgumentsIsNotCarriedOut)
{
    viewer->navigateToImage(0, 2, 1, 1);
    // A copy of the list of image pointers. Comparing it later compares the pointers, so an image
    // replaced by a new object for the same list index would be noticed too.
    const auto before = viewer->mImages;
    struct Case {
        const char* command;
        std::vector<std::string> args;
    };
    // Each entry stops short of what its command needs. "moveFloatingThumb", for example, gets the
    // two coordinates but not the source address that follows them in a real drag, and
    // "validateFloatingThumb" gets the source but not the number after it.
    const Case cases[] = {
        {"changeURL", {}},
        {"addImage2Layout", {"3", "0"}},
        {"replaceImageInLayout", {"3"}},
        {"removeImageFromLayout", {"2", "0"}},
        {"openLayoutSelection", {}},
        {"selectFolder", {}},
        {"moveFloatingThumb", {"10", "10"}},
        {"validateFloatingThumb", {"source"}},
        {"delayedOnDragThumbAction", {"1", "1", "10"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ::testing::internal::CaptureStderr();
        // False is also the answer for an unknown command, so the message on the next line is what
        // proves that the command was recognised and refused for its arguments.
        EXPECT_FALSE(viewer->navigationCheck(c.command, c.args));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "missing arguments\n");
        EXPECT_EQ(viewer->mImages, before);
        EXPECT_FALSE(viewer->mLayoutSelectionOpen);
        EXPECT_FALSE(viewer->mFloatingThumbActive);
    }
    // Unknown commands are left to the next dispatchers.
    EXPECT_FALSE(viewer->navigationCheck("nextpage", {}));
    EXPECT_FALSE(viewer->navigationCheck("someOtherCommand", {"1"}));
}

// One drag session after another on the same viewer. The steps build on each other, so their order
// is part of the test: each starts from the layout and drag state that the step before it left.
TEST_F(Navigation, AThumbnailDraggedOntoTheLayout)
{
    viewer->navigateToImage(0, 0, 1, 1);
    // The image's cell as the last frame laid it out: the whole view.
    viewer->getImgInList(0)->mRect = {0, 0, 600, 800};
    // makeProof numbers images from 100, so id 103 is list index 3, the image expected to join the
    // layout.
    const std::string source = navtest::kServer + "/ProofImages/103.tiles";
    struct Step {
        const char* what;
        std::string action;
        // Serves for two checks: the dock is hidden exactly while a floating thumbnail is active,
        // so both flags are compared with this value.
        bool dockHidden;
        bool preview;
        std::vector<int32_t> shown;
    };
    // In the cell set above, 600 is the height and 800 the width: x = 780 is still over the layout
    // and gives a preview, x = 900 is outside and gives none. The drop after the preview turns {0}
    // into {0, 3}. The last drop has no move before it, hence no preview to accept, and leaves the
    // layout as it was.
    const Step steps[] = {
        {"a move outside the layout hides the dock only",
         "moveFloatingThumb(900,100," + source + ")",
         true,
         false,
         {0}},
        {"a move over the layout shows the preview", "moveFloatingThumb(780,300," + source + ")", true, true, {0}},
        {"the drop makes it an image of the layout", "validateFloatingThumb(" + source + ",3)", false, false, {0, 3}},
        {"another drag", "moveFloatingThumb(50,300," + source + ")", true, true, {0, 3}},
        {"discarded", "discardFloatingThumb()", false, false, {0, 3}},
        {"a drop that never entered the layout", "validateFloatingThumb(" + source + ",3)", false, false, {0, 3}},
    };
    // The images with a source, in the order of their cells: a cancelled preview stays as a
    // cell without one.
    auto placed = [this] {
        // Pairs of layout index and list index. Pairs sort by their first member, so sorting them
        // puts the list indices in the order of the cells.
        std::vector<std::pair<int32_t, int32_t>> cells;
        for (const auto& img : viewer->mImages)
            if (img && !img->mSrc.empty())
                cells.push_back({img->mPosition.mLayoutIndex, img->mPosition.mListIndex});
        std::sort(cells.begin(), cells.end());
        std::vector<int32_t> indices;
        for (const auto& cell : cells)
            indices.push_back(cell.second);
        return indices;
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        dispatch(s.action);
        EXPECT_EQ(viewer->mDockHidden, s.dockHidden);
        EXPECT_EQ(viewer->mFloatingThumbActive, s.dockHidden);
        // The temporary image is the preview. It must exist after a move over the layout and be
        // gone after a drop or a discard, otherwise the layout would keep a cell for a drag that
        // has ended.
        EXPECT_EQ(viewer->getTemporaryImg() != nullptr, s.preview);
        EXPECT_EQ(placed(), s.shown);
    }
}

// The server gives each image's location as its folder with a closing "/"; a tile sends
// its picture's address cut after the folder, without it. A tile dropped beside the
// image shown opens its image from the address a click gives, in the same folder, and a
// reader takes that folder.
TEST_F(Navigation, AThumbnailDroppedOnTheLayoutOpensAsAClickOpensIt)
{
    // Changes the proof held by the viewer at the time of the call. A restart brings a new proof
    // without the closing slash, so this has to be called again after it.
    auto withClosingSlash = [this] {
        for (const auto& image : viewer->mViewerParams->images)
            image->imageLocation += "/";
    };
    withClosingSlash();
    viewer->navigateToImage(0, 3, 1, 1);
    const auto clicked = viewer->getImgInList(3);
    ASSERT_TRUE(clicked);
    // Kept as strings because the viewer they come from is torn down by the restart below. They
    // are the reference for the image opened by the drop.
    const std::string clickedAddress = clicked->remoteAddress(), clickedFolder = clicked->localBaseFolder();
    EXPECT_EQ(clickedAddress, navtest::kServer + "/ProofImages/103.tiles/");

    restart();
    withClosingSlash();
    viewer->navigateToImage(0, 0, 1, 1);
    viewer->getImgInList(0)->mRect = {0, 0, 600, 800};
    // Cuts the picture's name and the slash before it, so ".../103.tiles/icon.jpg" becomes
    // ".../103.tiles". This differs from the proof's own location by the closing slash, which is
    // the difference the drop has to bridge.
    const std::string source = thumbSourceForLayout(navtest::kServer + "/ProofImages/103.tiles/icon.jpg");
    ASSERT_EQ(source, navtest::kServer + "/ProofImages/103.tiles");
    // Below the image: the layout splits, the dropped image in the lower cell.
    dispatch("moveFloatingThumb(400,590," + source + ")");
    dispatch("validateFloatingThumb(" + source + ",3)");
    EXPECT_EQ(shown(), (std::vector<int32_t>{0, 3}));
    const auto dropped = viewer->getImgInList(3);
    ASSERT_TRUE(dropped);
    // After the drop the new image is the selected one, although image 0 holds the first cell.
    EXPECT_EQ(viewer->selectedImg(), dropped);
    EXPECT_EQ(dropped->proofImageId(), 103);
    // The drop was given an address without the closing slash, yet the image must carry the same
    // address as the clicked one. Otherwise one image would have two addresses and two local
    // folders.
    EXPECT_EQ(dropped->remoteAddress(), clickedAddress);
    EXPECT_EQ(dropped->localBaseFolder(), clickedFolder);
    // The factory returns a plain pointer that the test owns, so it is wrapped at once. A null
    // pointer means that no reader accepts the folder.
    std::unique_ptr<QORImageProvider> reader(QORImageProvider::newBestProviderForFile(dropped->localBaseFolder()));
    EXPECT_TRUE(reader) << "no reader takes " << dropped->localBaseFolder();
}

// Starting or ending compare mode twice in a row must act like doing it once. The limit on views
// from before the mode has to survive a second start and come back at the end.
TEST_F(Navigation, CompareModeStartedAndEndedTwice)
{
    viewer->navigateToImage(0, 0, 3, 1);
    // The value must differ from the limit of 2 used while comparing, so that its return can be
    // seen.
    viewer->setMaxViewsCount(9);
    struct Step {
        void (qorViewer::*run)();
        const char* mode;
        int32_t maxViews;
    };
    // The second start is the telling step. The limit is already 2 by then, and if that were saved
    // as the one to restore, the following end would give 2 instead of 9. The first step ends a
    // mode that was not started.
    const Step steps[] = {
        {&qorViewer::endCompareMode, "", 9},          {&qorViewer::startCompareMode, "compare", 2},
        {&qorViewer::startCompareMode, "compare", 2}, {&qorViewer::endCompareMode, "", 9},
        {&qorViewer::endCompareMode, "", 9},          {&qorViewer::startCompareMode, "compare", 2},
        {&qorViewer::endCompareMode, "", 9},
    };
    int step = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(step++);
        // Cleared before each step, so that a true value afterwards can only come from the call
        // under test.
        viewer->mConfig.imagesSynchEnabled = false;
        // Has to be worked out before the call, which may change the mode. Starting while already
        // comparing gives true != true, so no change is expected and the link flag must stay
        // false.
        const bool changes = (s.mode == std::string("compare")) != (viewer->mViewMode == "compare");
        (viewer.get()->*s.run)();
        EXPECT_EQ(viewer->mViewMode, s.mode);
        EXPECT_EQ(viewer->maxViewsCount(), s.maxViews);
        // Entering and leaving link the images; a call that changes nothing leaves them.
        EXPECT_EQ(viewer->mConfig.imagesSynchEnabled, changes);
    }
    // Two views at most while comparing: the third image left the layout.
    EXPECT_LE(shown().size(), 2u);
}

// The thumbnail bar must follow navigation that didn't come from the bar: it switches to the
// image's folder, marks its tile and opens its file.
TEST_F(Navigation, TheBarFollowsTheImageShown)
{
    // Files 1 and 2 at the root; a three-page file and file 4 in folder 5.
    useProof({{1}, {2}, {3, 1, 3, 5}, {3, 2, 3, 5}, {3, 3, 3, 5}, {4, 1, 1, 5}});
    // Folders are part of the proof's data, so they are set after useProof, which replaces that
    // data, and before the bar is built from it.
    viewer->mViewerParams->folders = {{5, "Five"}};
    auto bar = viewer->createThumbnailsBar();
    ASSERT_TRUE(bar);
    // The checks below index the first six tiles directly, so a shorter list ends the test here.
    ASSERT_GE(bar->mThumbs.size(), 6u);

    struct Case {
        const char* what;
        int32_t start;
        int32_t folder;
        bool pagesShown;
    } cases[] = {
        {"a page of the file in the folder", 3, 5, true},
        {"an image at the root: the folder's tiles are hidden", 1, 0, false},
        {"the file's first page", 2, 5, true},
    };
    // There is no restart between these cases. The second one has to hide tiles that the first one
    // showed, and the third has to bring them back.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        viewer->navigateToImage(0, c.start, 1, 1);
        EXPECT_EQ(bar->mCurrentFolder, c.folder);
        // Compares all six tiles, so a selection mark left behind on the image shown before would
        // fail as well as a missing one.
        for (size_t i = 0; i < 6; ++i)
            EXPECT_EQ(bar->mThumbs[i]->mSelected, static_cast<int32_t>(i) == c.start) << i;
        // The image's file is open in the bar: its later pages are shown.
        EXPECT_EQ(bar->mThumbs[3]->mVisible && bar->mThumbs[4]->mVisible, c.pagesShown);
    }
}

// Page moves count only the images that pass the filters. Each case sets the filters, shows one
// image and dispatches one command. When nothing passes in that direction, the image shown stays.
TEST_F(Navigation, PageMovesPassOverTheImagesTheFiltersHide)
{
    struct Case {
        const char* what;
        const char* search;
        const char* status;
        int32_t start;
        const char* command;
        int32_t shown;
    };
    // The search "rgb" lets 0, 2 and 5 through; the status "Approved" lets 1 and 4 through.
    const Case cases[] = {
        {"next over a hidden image", "rgb", "", 0, "nextPage", 2},
        {"next over two hidden images", "rgb", "", 2, "nextPage", 5},
        {"previous over two hidden images", "rgb", "", 5, "previousPage", 2},
        {"previous over a hidden image", "rgb", "", 2, "previousPage", 0},
        {"next with nothing shown after it", "rgb", "", 5, "nextPage", 5},
        {"first page", "rgb", "", 5, "firstPage", 0},
        {"last page", "rgb", "", 0, "lastPage", 5},
        {"status: next", "", "Approved", 1, "nextPage", 4},
        {"status: previous", "", "Approved", 4, "previousPage", 1},
        {"status: the last page is hidden", "", "Approved", 1, "lastPage", 4},
        {"status: the first page is hidden", "", "Approved", 4, "firstPage", 1},
        {"search and status together let nothing through", "rgb", "Approved", 0, "nextPage", 0},
        {"no filter steps onto every image", "", "", 0, "nextPage", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        std::vector<Page> proof = navtest::singlePages(6);
        // The search ignores case: "rgb" also has to find "back_RGB.tif" at index 2. The names at
        // 1 and 4, the two approved images, do not contain it, so both filters together let
        // nothing through.
        const char* names[] = {"cover_rgb.tif", "inside.tif", "back_RGB.tif",
                               "flap.tif",      "spine.tif",  "insert_rgb.tif"};
        for (size_t i = 0; i < proof.size(); ++i)
            proof[i].name = names[i];
        useProof(proof);
        // The sign-off status is set on the bar's tiles, so the bar must exist before the statuses
        // are given and the filters applied.
        auto bar = viewer->createThumbnailsBar();
        ASSERT_TRUE(bar);
        for (size_t i : {1u, 4u})
            bar->mThumbs[i]->mSignoffStatus = "Approved";
        viewer->mConfig.imageSearchText = c.search;
        viewer->mConfig.signoffStatusFilter = c.status;
        // Setting the two texts in the configuration is not enough for the test: the filters are
        // applied here, before the starting image is shown.
        viewer->applyFiltersToThumbs();
        viewer->navigateToImage(0, c.start, 1, 1);
        EXPECT_EQ(dispatch(std::string(c.command) + "()"), "");
        EXPECT_EQ(shown(), std::vector<int32_t>{c.shown});
    }
}

// A pulled-back page shifts the pages before it. After 2 and 3 comes 3 and 4, and two steps back
// from 3 is 1, so the previous page shows 1 and 2 rather than the page the test began with.
TEST_F(Navigation, NextPageAtTheEndLeavesAPageThatPreviousPageLeavesAgain)
{
    // Five images in two views: the page after 2 and 3 holds one image only.
    useProof(navtest::singlePages(5));
    viewer->navigateToImage(0, 2, 2, 1);
    dispatch("nextPage()");
    EXPECT_EQ(shown(), (std::vector<int32_t>{3, 4}));
    dispatch("previousPage()");
    EXPECT_EQ(shown(), (std::vector<int32_t>{1, 2}));
}

namespace {
// Ten images; the search "rgb" lets 1, 3, 6 and 8 through, the status "Approved" 1 and 6.
std::vector<Page> proofWithFourRgbImages()
{
    std::vector<Page> proof = navtest::singlePages(10);
    // The names carry their index, and the four matching ones end in "_rgb", for example
    // "page3_rgb.tif". The statuses are not part of the proof made here, so a test that needs them
    // sets them on the tiles.
    for (size_t i = 0; i < proof.size(); ++i)
        proof[i].name = (i == 1 || i == 3 || i == 6 || i == 8) ? "page" + std::to_string(i) + "_rgb.tif"
                                                               : "page" + std::to_string(i) + ".tif";
    return proof;
}
} // namespace

// With several views, the filters apply to each view and not just to the first. Under "rgb" the
// images that count are 1, 3, 6 and 8, so two views from 1 show 1 and 3, not 1 and 2.
TEST_F(Navigation, EveryViewOfAPagePassesOverTheImagesTheFiltersHide)
{
    struct Case {
        const char* what;
        const char* search;
        const char* status;
        // The page shown first: navigateToImage (start, count, 1).
        int32_t start, count;
        // Null when the case only checks which images the first page shows.
        const char* command;
        std::vector<int32_t> shown;
        // The filters set after the page is shown.
        bool filtersAfter = false;
    };
    // Pulling back at the end also works on the filtered images. With three views on 1, 3, 6 the
    // next page would hold only 8, so it becomes 3, 6, 8. In the last case 0 and 1 are on screen
    // before the search is set. The next page starts after 1, the last image shown, and gives 3
    // and 6.
    const Case cases[] = {
        {"two views show two shown images", "rgb", "", 1, 2, nullptr, {1, 3}},
        {"three views", "rgb", "", 1, 3, nullptr, {1, 3, 6}},
        {"two views: next page", "rgb", "", 1, 2, "nextPage", {6, 8}},
        {"two views: previous page", "rgb", "", 6, 2, "previousPage", {1, 3}},
        {"two views: last page", "rgb", "", 1, 2, "lastPage", {6, 8}},
        {"two views: first page", "rgb", "", 6, 2, "firstPage", {1, 3}},
        {"two views: nothing shown after the page", "rgb", "", 6, 2, "nextPage", {6, 8}},
        {"three views: next stops at the last full page", "rgb", "", 1, 3, "nextPage", {3, 6, 8}},
        {"status filter: two views", "", "Approved", 1, 2, nullptr, {1, 6}},
        {"no filter: two views", "", "", 1, 2, "nextPage", {3, 4}},
        {"search set over a page showing hidden images: next", "rgb", "", 0, 2, "nextPage", {3, 6}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        useProof(proofWithFourRgbImages());
        auto bar = viewer->createThumbnailsBar();
        ASSERT_TRUE(bar);
        for (size_t i : {1u, 6u})
            bar->mThumbs[i]->mSignoffStatus = "Approved";
        // Here the page is filled while no filter is set, so hidden images can already be on
        // screen when the filters come.
        if (c.filtersAfter)
            viewer->navigateToImage(0, c.start, c.count, 1);
        viewer->mConfig.imageSearchText = c.search;
        viewer->mConfig.signoffStatusFilter = c.status;
        viewer->applyFiltersToThumbs();
        if (!c.filtersAfter)
            viewer->navigateToImage(0, c.start, c.count, 1);
        if (c.command)
            EXPECT_EQ(dispatch(std::string(c.command) + "()"), "");
        EXPECT_EQ(shown(), c.shown);
    }
}

// The page buttons must agree with what the page moves can reach. Two views from 1 show 1 and 3,
// and "firstPage" is off although image 0 exists. Two views from 6 show 6 and 8, and "nextPage" is
// off although image 9 exists.
TEST_F(Navigation, PageButtonsAreOffWhenTheFiltersShowNothingFurther)
{
    struct Case {
        const char* what;
        int32_t start;
        std::map<std::string, bool> enabled;
    };
    // Under the search "rgb": image 0 before the first shown image and 9 after the last
    // are hidden.
    const Case cases[] = {
        {"the first shown page",
         1,
         {{"firstPage", false}, {"previousPage", false}, {"lastPage", true}, {"nextPage", true}}},
        {"the last shown page",
         6,
         {{"firstPage", true}, {"previousPage", true}, {"lastPage", false}, {"nextPage", false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        makeToolbar({"firstPage", "previousPage", "lastPage", "nextPage"});
        useProof(proofWithFourRgbImages());
        ASSERT_TRUE(viewer->createThumbnailsBar());
        viewer->mConfig.imageSearchText = "rgb";
        // Applied before the navigation, so that the page is filled and the button states are set
        // with the search in force.
        viewer->applyFiltersToThumbs();
        viewer->navigateToImage(0, c.start, 2, 1);
        for (const auto& [id, enabled] : c.enabled)
            EXPECT_EQ(viewer->getObjectProperty(id, "enabled"), enabled ? "true" : "false") << id;
    }
}

// Filters hide and show tiles, and so does closing a file. Showing tiles again after a filter must
// not open a file that the user left closed, and must not close one that was opened.
TEST_F(Navigation, AClosedFileStaysClosedWhenTheFiltersChange)
{
    struct Case {
        const char* what;
        // A plain function pointer, which the lambdas in the table can convert to because they
        // capture nothing. Each receives the viewer and bar of its own run.
        void (*act)(qorViewer& viewer, qorThumbnailBar& bar);
        bool pagesShown;
    };
    // The proof gives no names, so makeProof names the images "image0.tif" to "image4.tif". The
    // search "image1" therefore matches one image, the first page of file 2, while "image" matches
    // all five, including the later pages, which must still stay hidden in a closed file.
    const Case cases[] = {
        {"search set, then cleared",
         [](qorViewer& v, qorThumbnailBar&) {
             v.mConfig.imageSearchText = "image1";
             v.applyFiltersToThumbs();
             v.mConfig.imageSearchText.clear();
             v.applyFiltersToThumbs();
         },
         false},
        {"a search every name holds",
         [](qorViewer& v, qorThumbnailBar&) {
             v.mConfig.imageSearchText = "image";
             v.applyFiltersToThumbs();
         },
         false},
        {"status filter set, then cleared",
         [](qorViewer& v, qorThumbnailBar&) {
             v.mConfig.signoffStatusFilter = "Approved";
             v.applyFiltersToThumbs();
             v.mConfig.signoffStatusFilter.clear();
             v.applyFiltersToThumbs();
         },
         false},
        {"the root folder shown again", [](qorViewer&, qorThumbnailBar& bar) { bar.selectFolder(0); }, false},
        {"opened, then search set and cleared",
         [](qorViewer& v, qorThumbnailBar& bar) {
             // The argument is the file's number, not a list index. File 2 begins at index 1.
             bar.setFileOpen(2, true);
             v.mConfig.imageSearchText = "image1";
             v.applyFiltersToThumbs();
             v.mConfig.imageSearchText.clear();
             v.applyFiltersToThumbs();
         },
         true},
        {"opened and closed, then search cleared",
         [](qorViewer& v, qorThumbnailBar& bar) {
             bar.setFileOpen(2, true);
             bar.setFileOpen(2, false);
             v.mConfig.imageSearchText = "image";
             v.applyFiltersToThumbs();
             v.mConfig.imageSearchText.clear();
             v.applyFiltersToThumbs();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        // File 2 has three pages, at 1 to 3.
        useProof({{1}, {2, 1, 3}, {2, 2, 3}, {2, 3, 3}, {3}});
        auto bar = viewer->createThumbnailsBar();
        ASSERT_TRUE(bar);
        ASSERT_GE(bar->mThumbs.size(), 5u);
        c.act(*viewer, *bar);
        // Indices 2 and 3 are the later pages of file 2, the tiles that opening and closing the
        // file affects.
        EXPECT_EQ(bar->mThumbs[2]->mVisible, c.pagesShown);
        EXPECT_EQ(bar->mThumbs[3]->mVisible, c.pagesShown);
        // The first page of each file stands for the file in the bar, so it stays visible whether
        // the file is open or closed.
        for (size_t i : {0u, 1u, 4u})
            EXPECT_TRUE(bar->mThumbs[i]->mVisible) << i;
    }
}

// A later page is visible only if its file is open and the filters let it through. Here the
// filters are set first and the file is opened afterwards, so opening has to respect them.
TEST_F(Navigation, AnOpenedFileShowsOnlyThePagesTheFiltersLetThrough)
{
    struct Case {
        const char* what;
        const char* search;
        const char* status;
        bool page2Shown, page3Shown;
    };
    // File 2 has three pages, at 1 to 3; only its third page is approved.
    const Case cases[] = {
        {"no filter", "", "", true, true},
        {"the status filter", "", "Approved", false, true},
        {"a search no name holds", "brochure", "", false, false},
    };
    // Each case runs twice, because a file can be opened in two ways and both must give the same
    // visible tiles.
    for (const Case& c : cases)
        for (const bool byProperty : {false, true}) {
            SCOPED_TRACE(std::string(c.what) +
                         (byProperty ? ", opened by the bar's property" : ", opened by its button"));
            restart();
            useProof({{1}, {2, 1, 3}, {2, 2, 3}, {2, 3, 3}, {3}});
            auto bar = viewer->createThumbnailsBar();
            ASSERT_TRUE(bar);
            ASSERT_GE(bar->mThumbs.size(), 5u);
            bar->mThumbs[3]->mSignoffStatus = "Approved";
            viewer->mConfig.imageSearchText = c.search;
            viewer->mConfig.signoffStatusFilter = c.status;
            viewer->applyFiltersToThumbs();
            // The property takes the file number as text, while setFileOpen takes it as a number
            // together with the wanted state.
            if (byProperty)
                bar->setPropertyValue("openFile", "2");
            else
                bar->setFileOpen(2, true);
            EXPECT_EQ(bar->mThumbs[2]->mVisible, c.page2Shown);
            EXPECT_EQ(bar->mThumbs[3]->mVisible, c.page3Shown);
            // What the filters give when applied again is what the opening gave.
            viewer->applyFiltersToThumbs();
            EXPECT_EQ(bar->mThumbs[2]->mVisible, c.page2Shown);
            EXPECT_EQ(bar->mThumbs[3]->mVisible, c.page3Shown);
        }
}

// The proof's data comes updated from the server (as it does after an image is first
// viewed) and the bar is built again: an opened file stays open, a closed one closed.
TEST_F(Navigation, AnOpenedFileStaysOpenWhenTheProofComesUpdated)
{
    struct Case {
        const char* what;
        void (*act)(qorViewer& viewer, qorThumbnailBar& bar);
        bool pagesShown;
    };
    // Navigating to a page of the file opens it too, be it the first page or the last, and that
    // has to last through the update just as the button's choice does. The last two cases make
    // sure that the rebuilt bar doesn't open files by itself.
    const Case cases[] = {
        {"opened by its button", [](qorViewer&, qorThumbnailBar& bar) { bar.setFileOpen(2, true); }, true},
        {"its first page shown", [](qorViewer& v, qorThumbnailBar&) { v.navigateToImage(0, 1, 1, 1); }, true},
        {"its last page shown", [](qorViewer& v, qorThumbnailBar&) { v.navigateToImage(0, 3, 1, 1); }, true},
        {"opened and closed",
         [](qorViewer&, qorThumbnailBar& bar) {
             bar.setFileOpen(2, true);
             bar.setFileOpen(2, false);
         },
         false},
        {"never opened", [](qorViewer&, qorThumbnailBar&) {}, false},
    };
    // File 2 has three pages, at 1 to 3.
    const std::vector<Page> proof = {{1}, {2, 1, 3}, {2, 2, 3}, {2, 3, 3}, {3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        useProof(proof);
        // Built before the action runs, since the opened state under test arises on this first
        // bar.
        auto bar = viewer->createThumbnailsBar();
        ASSERT_TRUE(bar);
        c.act(*viewer, *bar);
        // The update has the same content as the current proof but consists of new objects, so any
        // difference seen in the bar afterwards comes from the rebuilding and not from changed
        // data.
        viewer->applyProofUpdate(*navtest::makeProof(proof));
        auto rebuilt = viewer->thumbnailsBar();
        ASSERT_TRUE(rebuilt);
        // Goes on only if the update really made another bar. With the same object the checks
        // below would merely read back the state set before the update.
        ASSERT_NE(rebuilt, bar);
        ASSERT_GE(rebuilt->mThumbs.size(), 5u);
        // Checks the remembered state apart from the visible tiles below, as a bar could keep one
        // and lose the other.
        EXPECT_EQ(rebuilt->isFileOpen(2), c.pagesShown);
        EXPECT_EQ(rebuilt->mThumbs[2]->mVisible, c.pagesShown);
        EXPECT_EQ(rebuilt->mThumbs[3]->mVisible, c.pagesShown);
    }
}
