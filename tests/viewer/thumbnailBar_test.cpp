// The thumbnail tiles and the thumbnail bar, built from their descriptions through the
// viewer's overlay as the program builds them: what a tile reads from its description,
// hold-to-drag and the floating tile, clicks and right clicks, the broken-picture check,
// folders, layout marks, multi-page files, sign-off badges, the scroll bar, centring,
// docking, and the image key carried Base64-encoded through the click action.
#include "app/runtime/qorTimer.h"
#include "viewerImagesFixture.h"

#include "app/qorViewerInstance.h"
#include "app/qorViewerRun.h"
#include "foundation/Base64.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorLayerWidget.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIImage.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qorUIScrollBar.h"
#include "qor_overdraw/qor_uitext.h"
#include "qor_overdraw/uiBuilder.h"
#include "server/qorProofImage.h"
#include "server/qorViewerParams.h"
#include "support/glTestSupport.h"
#include "support/testSupport.h"
#include "viewer/core/thumbDescriptions.h"
#include "viewer/core/qorThumbnailBar.h"
#include "viewer/core/qorUIObjectThumb.h"
#include "viewer/core/qorViewer.h"
#include "viewer/printing/qorPrintingState.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <algorithm>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Initialised before main runs, so the folder variables are already redirected when the first
// fixture is set up. The attribute is there because nothing reads the pointer afterwards. The
// callback adds the "tmp" folder under the private root.
[[maybe_unused]] ::testing::Environment* const gFolders = lumivane_test::usePrivateFolders(
    {"XDG_DATA_HOME", "XDG_CACHE_HOME", "TMPDIR", "HOME"},
    [](const lumivane_test::TempDir& root) { fs::create_directories(root.path() / "tmp"); });

// A viewer that notes what the tiles ask of it and the navigation commands it receives.
class RecordingViewer : public qorViewer {
public:
    using qorViewer::qorViewer;
    // The base version is not called: a selection asked for by a tile ends in this list, in order
    // of arrival, and changes nothing in the viewer.
    void selectImgById(const std::string& id) override { selectedIds.push_back(id); }
    void cancelLayoutSelection() override { ++cancels; }
    // The navigation's commands are noted, not carried out.
    void runCommand(const std::string& section, const qorViewerCommand& row, const std::vector<std::string>& args,
                    void* data, int64_t number) override
    {
        // The other sections must still reach the real viewer, because the tests also let ordinary
        // queued commands run through it.
        if (section == "navigation")
            commands.push_back({row.name, args});
        else
            qorViewer::runCommand(section, row, args, data, number);
    }
    // Holds copies of the name and arguments, so a command can be examined after the queue that
    // produced it is gone. The data pointer and the number are not kept.
    struct Command {
        std::string name;
        std::vector<std::string> args;
    };
    std::vector<std::string> selectedIds;
    std::vector<Command> commands;
    int cancels = 0;
};

// One tile of the bar as the viewer describes it.
struct Tile {
    // Not explicit, so a brace list in a vector is enough to describe a tile. {"b.tif", 8, 1, 42}
    // is page 1 of file 8 with proof image 42, in folder 0 and visible; {} is a visible folder
    // tile for folder 0. The url and the icons are not arguments and are set afterwards.
    Tile(std::string imageName = "", int file = 0, int pageNumber = 1, int imageId = 0, int folder = 0,
         bool shown = true, bool homeTile = false)
        : name(std::move(imageName)), fileId(file), page(pageNumber), proofImageId(imageId), folderId(folder),
          visible(shown), home(homeTile)
    {}
    std::string name; // empty: a folder tile
    int fileId;
    int page;
    int proofImageId;
    int folderId;
    bool visible;
    bool home;
    std::string url = "http://server/proofs/img";
    std::string openIcon, closeIcon;
};

// An empty name selects the folder form, whose click action is selectFolder with the folder's
// number. Otherwise both the click action and the second action carry the same key, url plus name.
// Either form is 120 by 135 in size.
std::string tileDescription(const Tile& t)
{
    uiBuilder builder;
    if (t.name.empty())
        return buildFolderThumbObjectW(builder, std::to_string(t.folderId), "Folder " + std::to_string(t.folderId), 0,
                                       0, 120, 135, t.folderId, "", 0, t.visible, t.home,
                                       "selectFolder(" + std::to_string(t.folderId) + ")");
    const std::string key = t.url + t.name;
    return buildThumbObjectW(builder, t.url, t.name, "", 0, 0, 120, 135, t.fileId, t.page, t.proofImageId, t.folderId,
                             t.visible, t.openIcon, t.closeIcon, thumbClickAction(key), thumbSecondAction(key), false);
}

// The bar comes first as a group holding a horizontal box and its scroll bar, followed by one
// object per tile in the order given. The ids count from 1 while the tests count positions from 0:
// "thumbnails_thumb1" is thumb(0).
std::string barDescription(const std::vector<Tile>& tiles)
{
    const std::string content =
        "<root><HBox x='0' y='0' width='100%' height='135' clip='true' visible='true' "
        "color='rgba(40%,40%,40%,100%)' align='left' spacing='4' fadeEffect='true'/>"
        "<scrollBar id='thumbBarScroller' x='0' y='135' width='100%' height='22' range='1000' sticky='true' "
        "orientation='horizontal' align='center' color='rgba(20%,20%,20%,80%)' "
        "cursorColor='rgba(40%,40%,40%,100%)' body='box' barThickness='16'/></root>";
    // The nested description contains single quotes and angle brackets, which would end the
    // attribute early. Base64 text has neither.
    std::string doc = "<root><groupBox id='thumbnails' content='" + Base64::encode(content) + "' type='thumbBar'/>";
    for (size_t i = 0; i < tiles.size(); ++i)
        doc += "<object64 id='thumbnails_thumb" + std::to_string(i + 1) + "' content='" +
               Base64::encode(tileDescription(tiles[i])) + "' type='thumb'/>";
    return doc + "</root>";
}

// A plain group with one visible box at a chosen place. The tests use it both for the "topLevel"
// group that receives floating tiles and for a side panel.
std::string stripGroup(const std::string& id, int x, int y, int width, int height)
{
    const std::string content = "<root><HBox x='" + std::to_string(x) + "' y='" + std::to_string(y) + "' width='" +
                                std::to_string(width) + "' height='" + std::to_string(height) +
                                "' visible='true'/></root>";
    return "<root><groupBox id='" + id + "' content='" + Base64::encode(content) + "' type='strip'/></root>";
}

qorTransformVector at(const std::shared_ptr<qorLayerMaster>& master, double x, double y)
{
    return qorTransformVector(static_cast<float>(x), static_cast<float>(y), false, false, master);
}

// Opened in binary so that line ends and picture bytes compare exactly. A file that cannot be
// opened reads as an empty string.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each test gets its own hosted viewer with an 800 by 600 overlay, a private resources folder and
// an empty parameter set. A test then calls build() and works on the tiles by position, or looks
// at the actions queued in the layer master.
class ThumbnailBar : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Xlib takes its default display from this variable; without it nothing here can connect
        // to a desktop by default.
        unsetenv("DISPLAY");
        qorLayerMaster::installInHost();
        viewer = viewertest::makeHostedViewer<RecordingViewer>("thumbs", instance);
        // A fatal failure in SetUp skips the test body, but TearDown still runs. That is why
        // TearDown has to cope with a bar that was not built.
        ASSERT_TRUE(viewer);
        viewer->mViewerParams = std::make_shared<qorViewerParams>();
        // An ASSERT inside the helper leaves just the helper. This wrapper makes such a failure
        // stop SetUp as well.
        ASSERT_NO_FATAL_FAILURE(viewertest::enableOverlay(*viewer, &uiObjectAction4Viewer_Callback));
        master = viewer->layerMaster();
        ASSERT_TRUE(master);
        viewertest::overlayOverView(*viewer, *master, 800, 600);
        // The pictures the tiles look up: the file button's two states and the missing picture.
        const fs::path toolbar = resources.path() / "assets" / "toolbar";
        fs::create_directories(toolbar);
        // The generated pictures are found relative to the running program, not to the working
        // directory: for /b/bin/test the folder is /b/resources/assets/toolbar.
        const fs::path generated =
            fs::canonical("/proc/self/exe").parent_path().parent_path() / "resources/assets/toolbar";
        // The two copies need to look different from each other by name, not by content: the
        // multi-page test refers to them as the open and the close icon.
        fs::copy_file(generated / "colorMarkGrey.png", toolbar / "but_file_expand_up.png");
        fs::copy_file(generated / "colorMarkGreen.png", toolbar / "but_file_expand_selected.png");
        // The length is passed explicitly: 4 leading bytes and 16 characters of text. The
        // broken-picture test compares cached files with exactly these bytes.
        resources.write("assets/toolbar/missing_icon.jpg", std::string("\xFF\xD8\xFF\xE0 missing picture", 20));
        // Set before a tile is built. The badge test expects its picture paths to begin with this
        // folder.
        master->mResourcesPath = resources.str();
        // Has to come before build(), whose descriptions ask for objects of the types "thumbBar"
        // and "thumb".
        registerThumbnailTypes(viewer->ui());
    }
    void TearDown() override
    {
        // The bar is null when a test failed before building one.
        if (bar)
            for (auto& thumb : bar->mThumbs)
                thumb->term(); // an armed hold trigger holds its tile
        // The references are dropped from the inside out, bar, then master, then viewer, before
        // the instance is removed. Left to the fixture's destructor, they would outlive that
        // removal.
        bar.reset();
        master.reset();
        viewer.reset();
        qorViewerInstance::removeInstanceRef(instance);
        qorViewer::installInHost();
    }

    // Builds the bar "thumbnails" from tile descriptions, as the viewer does.
    void build(const std::vector<Tile>& tiles)
    {
        // The viewer replaces the whole bar: the old group goes first.
        if (bar)
            for (auto& thumb : bar->mThumbs)
                thumb->term();
        viewer->removeGroup("thumbnails", true);
        // The cast gives null if the description produced another kind of group, and the next
        // check then stops the build.
        bar = std::dynamic_pointer_cast<qorThumbnailBar>(viewer->createGroup(barDescription(tiles), true));
        ASSERT_TRUE(bar);
        // Fills mThumbs, which thumb() indexes. The size check after it catches a tile whose
        // description did not become an object.
        bar->enumerateAllThumbs();
        ASSERT_EQ(bar->mThumbs.size(), tiles.size());
    }
    // Positions start at 0 in the order passed to build(). A position past the end throws instead
    // of reading outside the list.
    std::shared_ptr<qorUIObjectThumb> thumb(size_t position) { return bar->mThumbs.at(position); }
    qorTransformVector centreOf(const std::shared_ptr<qorUIObject>& object)
    {
        const qorRect r = object->getRect(false);
        return at(master, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    std::vector<std::string> queued() { return master->queuedActions(); }
    // Matches part of an action's text, so "changeURL" finds the action whatever its argument.
    // Tests that must rule out further actions compare the whole queued() list instead.
    bool isQueued(const std::string& action)
    {
        for (const std::string& a : queued())
            if (a.find(action) != std::string::npos)
                return true;
        return false;
    }
    // Name and proof image number follow from how many images there already are: the first is
    // "image0.tif" with number 100, the second "image1.tif" with 101. An empty status leaves the
    // sign-off text unset, which differs from a status element with an empty value.
    void addImage(int fileId, int page, int total, int folderId, const std::string& status = "")
    {
        auto image = std::make_shared<qorProofImage>(nullptr);
        image->name = "image" + std::to_string(viewer->mViewerParams->images.size()) + ".tif";
        image->imageLocation = "/proofs/" + image->name;
        image->parentFileID = fileId;
        image->pageNumber = page;
        image->totalPages = total;
        image->folderID = folderId;
        image->proofImageID = 100 + static_cast<int>(viewer->mViewerParams->images.size());
        if (!status.empty())
            image->xmlSignoffStatus = "<totalSignoffStatus status='" + status + "'/>";
        viewer->mViewerParams->images.push_back(image);
    }

    lumivane_test::TempDir resources;
    std::shared_ptr<qorViewerInstance> instance;
    std::shared_ptr<RecordingViewer> viewer;
    std::shared_ptr<qorLayerMaster> master;
    std::shared_ptr<qorThumbnailBar> bar;
};

} // namespace

TEST_F(ThumbnailBar, ATileTakesWhatItStandsForFromItsDescription)
{
    // The header attributes go on the HBox and the image attributes on the image element, so the
    // table also fixes which element each value is read from.
    struct Case {
        const char* what;
        std::string header, image;
        bool folder, home;
        int file, page, proofImageId, folderId;
    };
    const Case cases[] = {
        {"an image tile", "imageName='a.tif' url='http://s/a'",
         "fileID='7' pageNumber='3' proofImageID='41' folderID='5'", false, false, 7, 3, 41, 5},
        {"without a page number: page 1", "imageName='b.tif'", "fileID='8'", false, false, 8, 1, 0, 0},
        {"without an image name: a folder", "folderName='Spring'", "folderID='5' home='false'", true, false, 0, 1, 0,
         5},
        {"the home tile", "folderName='Back'", "folderID='0' home='true'", true, true, 0, 1, 0, 0},
    };
    // A bar without tiles is enough here, since the tiles under test are created directly in the
    // overlay layer as "t0" to "t3".
    build({});
    auto layer = viewer->ui();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string description = "<root><HBox x='0' y='0' width='120' height='135' " + c.header +
                                        "/><image source='http://s/a/icon.jpg' " + c.image + "/></root>";
        auto tile = std::dynamic_pointer_cast<qorUIObjectThumb>(
            layer->createUIObjectFromXml("thumb", "t" + std::to_string(n++), description, nullptr, false));
        ASSERT_TRUE(tile);
        EXPECT_EQ(tile->mIsFolder, c.folder);
        EXPECT_EQ(tile->mHome, c.home);
        EXPECT_EQ(tile->mFileID, c.file);
        EXPECT_EQ(tile->mPageNumber, c.page);
        EXPECT_EQ(tile->mProofImageID, c.proofImageId);
        EXPECT_EQ(tile->mFolderID, c.folderId);
        // These tiles are not in the bar's list, so TearDown does not end them.
        tile->term();
    }
}

TEST_F(ThumbnailBar, TilesAreNumberedFromZeroInEachNewBar)
{
    // The first bar has three tiles and the second two. If the numbering carried on across bars,
    // the second would start at 3.
    build({{"a.tif"}, {"b.tif"}, {}});
    build({{"c.tif"}, {"d.tif"}});
    EXPECT_EQ(thumb(0)->mIndexInList, 0);
    EXPECT_EQ(thumb(1)->mIndexInList, 1);
}

TEST_F(ThumbnailBar, HoldingAPressDragsAndAQuickClickNavigates)
{
    build({{"a.tif", 7, 2, 41}, {"b.tif", 8, 1, 42}});
    auto tile = thumb(0);
    const qorTransformVector p = centreOf(tile);
    // The trigger lives in the tile and is reused: the same reference is examined for the held
    // press and again for the quick click.
    const auto& trigger = tile->holdTrigger();

    // Held: the hold fires and queues the drag; the release after it is no click.
    ASSERT_TRUE(tile->mousePressed(true, p));
    EXPECT_FALSE(tile->mReleased);
    ASSERT_TRUE(trigger->isArmed());
    EXPECT_EQ(trigger->timer()->mIntervalMs, 300);
    EXPECT_TRUE(queued().empty()) << "a press alone does not navigate";
    // Calls the timer's procedure by hand with its own reference, so the hold fires at once and
    // the test does not wait 300 milliseconds.
    qorTimer::layerTimerProc(trigger->timer()->mTimerRef, 0);
    std::ostringstream drag;
    // File 7 and page 2 come from the tile, the coordinates from the press. Comparing the whole
    // list also shows that the hold queued nothing else.
    drag << "delayedOnDragThumbAction(7,2," << p.mPoint.x << "," << p.mPoint.y << ")";
    EXPECT_EQ(queued(), std::vector<std::string>{drag.str()});
    tile->mousePressed(false, p);
    EXPECT_TRUE(tile->mReleased);
    EXPECT_FALSE(isQueued("changeURL"));

    // A quick click runs the click action with the tile's image key.
    master->clearDelayedActions();
    // This time the release comes before the timer has fired, which disarms the trigger and makes
    // the pair a click.
    ASSERT_TRUE(tile->mousePressed(true, p));
    tile->mousePressed(false, p);
    EXPECT_FALSE(trigger->isArmed());
    EXPECT_TRUE(isQueued(thumbClickAction("http://server/proofs/imga.tif")));
    EXPECT_FALSE(isQueued("delayedOnDragThumbAction"));
    // The tile is not in the layout, so the click navigates and does not ask the viewer to select
    // an image.
    EXPECT_TRUE(viewer->selectedIds.empty());
}

TEST_F(ThumbnailBar, ATileInTheLayoutSelectsItsImageAndIsNotDragged)
{
    build({{"a.tif", 7, 1, 41}});
    auto tile = thumb(0);
    // Set directly on the tile, without going through the bar's marking methods. The flag alone
    // changes a click from navigation to selection by proof image number, here "41".
    tile->mInLayout = true;
    const qorTransformVector p = centreOf(tile);
    ASSERT_TRUE(tile->mousePressed(true, p));
    EXPECT_FALSE(tile->holdTrigger()->isArmed());
    tile->mousePressed(false, p);
    EXPECT_EQ(viewer->selectedIds, std::vector<std::string>{"41"});
    EXPECT_FALSE(isQueued("changeURL"));

    // Floating tiles are placed in "topLevel". The group must exist here, or its empty object list
    // would show nothing about the refused drag. onDrag returns true in this case, but false when
    // it does create a floating tile.
    ASSERT_TRUE(viewer->createGroup(stripGroup("topLevel", 0, 0, 800, 600), true));
    EXPECT_TRUE(tile->onDrag(p));
    EXPECT_TRUE(viewer->findGroup("topLevel")->objects().empty());

    // While the print-process editor is open a click does nothing but cancel the dialog.
    viewer->selectedIds.clear();
    // onClick now reports false, and the id of the tile is not passed on although the tile is
    // still in the layout.
    viewer->mPrinting->mEditingPrintProcess = true;
    EXPECT_FALSE(tile->onClick(p, true));
    EXPECT_TRUE(viewer->selectedIds.empty());
    EXPECT_GT(viewer->cancels, 0);
}

TEST_F(ThumbnailBar, ARightClickOnATileOpensTheLayoutSelectionForIt)
{
    build({{"a.tif"}, {"b.tif"}, {"c.tif"}});
    // Lays the tiles out side by side, so that the rectangle read below belongs to the third tile
    // alone.
    bar->onAlignObjects();
    auto tile = thumb(2);
    const qorRect r = tile->getRect(false);
    // The fraction shows that the stored position is cut to a whole number: with a left edge of
    // 300, 310.7 is stored as 310.
    const qorTransformVector p = at(master, r.left + 10.7, r.top + 20);
    for (bool pressed : {true, false}) {
        // Press and release each queue the same action. Without clearing, the second round would
        // compare against two entries.
        master->clearDelayedActions();
        EXPECT_TRUE(tile->mouseRightPressed(pressed, p));
        EXPECT_EQ(queued(), std::vector<std::string>{"openLayoutSelection(2)"});
        EXPECT_EQ(qorThumbnailBar::mClickedThumbLeft, static_cast<int>(r.left + 10.7));
    }
    master->clearDelayedActions();
    // One unit past the right edge the tile refuses the press and queues nothing.
    EXPECT_FALSE(tile->mouseRightPressed(true, at(master, r.right + 1, r.top + 20)));
    EXPECT_TRUE(queued().empty());
}

TEST_F(ThumbnailBar, AShortTextInPlaceOfThePictureIsReplacedByTheMissingPicture)
{
    const std::string missing = readFile(resources.str() + "/assets/toolbar/missing_icon.jpg");
    struct Case {
        const char* what;
        std::string cached; // "<none>": not downloaded
        bool replaced, checked;
    };
    // Fewer than 500 bytes of text, where line ends and tabs count as text, are taken for an error
    // message. A file with other bytes counts as a picture and is marked checked. At 500 bytes of
    // text, or with no file, neither flag is set.
    const Case cases[] = {
        {"499 printable bytes", std::string(499, 'x'), true, false},
        {"an error page with line ends and tabs", "<html>\r\n\t404 Not Found\n</html>", true, false},
        {"500 printable bytes", std::string(500, 'x'), false, false},
        {"a short picture", std::string("\x89PNG\r\n\x1a\n", 8), false, true},
        {"not downloaded yet", "<none>", false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tile t{"a.tif"};
        // A new address per case gives a new cached file, so what one case wrote cannot decide the
        // next.
        t.url = "http://server/cases" + std::to_string(n++) + "/img";
        build({t});
        auto tile = thumb(0);
        const std::string cached = makeLocalPathFromURL(t.url + "/icon.jpg", false);
        ASSERT_FALSE(cached.empty());
        if (c.cached != "<none>") {
            // The stream is a temporary that closes at the end of the statement, so the content is
            // on disk before the tile looks at it.
            std::ofstream(cached, std::ios::binary) << c.cached;
        }
        tile->check4BrokenThumbnail();
        EXPECT_EQ(tile->mReplaced, c.replaced);
        EXPECT_EQ(tile->mChecked, c.checked);
        // Replacing overwrites the cached file itself. In the other cases its bytes must be
        // unchanged, and a file that was absent must not be created.
        if (c.cached != "<none>")
            EXPECT_EQ(readFile(cached), c.replaced ? missing : c.cached);
        else
            EXPECT_FALSE(fs::exists(cached));
    }
}

TEST_F(ThumbnailBar, TheFloatingTileIsDroppedOnlyTwentyUnitsAwayFromItsStart)
{
    struct Case {
        double dx, dy;
        std::string source, sent;
        bool dropped;
    };
    // The vertical distance decides, in both directions: 20 up or 25 down drops the tile, 19 up
    // does not, and 300 to the right with no vertical movement does not either. The address sent
    // ends after the first ".tiles"; an address without that part gets "/icon.jpg" appended.
    const Case cases[] = {
        {0, -19, "http://s/p/a.tiles/x", "http://s/p/a.tiles", false},
        {0, -20, "http://s/p/a.tiles/x", "http://s/p/a.tiles", true},
        {300, 0, "http://s/p/plain", "http://s/p/plain/icon.jpg", false},
        {-250, 19.5, "http://s/p/plain", "http://s/p/plain/icon.jpg", false},
        {0, 25, "http://s/a.tiles/b.tiles/c", "http://s/a.tiles", true},
    };
    viewer->createGroup(stripGroup("topLevel", 0, 0, 800, 600), true);
    auto topLevel = viewer->findGroup("topLevel");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy) + " " + c.source);
        Tile t{"a.tif"};
        t.url = c.source;
        // A tile in front puts the dragged one at position 1, so its index cannot be confused with
        // a default of 0.
        build({{"z.tif"}, t});
        auto tile = thumb(1);
        const qorTransformVector start = at(master, 300, 300);
        master->clearDelayedActions();
        // The drag creates the floating tile in "topLevel" and returns false. The dragged tile
        // itself stays in the bar.
        EXPECT_FALSE(tile->onDrag(start));
        auto floating = std::dynamic_pointer_cast<qorUIObjectFloatingThumb>(topLevel->findUIObject("floatingTest"));
        ASSERT_TRUE(floating);
        ASSERT_EQ(topLevel->objects().size(), 1u) << "one floating tile, even after an earlier drag";
        EXPECT_EQ(floating->mSourceIndex, 1);
        EXPECT_TRUE(floating->isMoving());

        const qorTransformVector end = at(master, 300 + c.dx, 300 + c.dy);
        EXPECT_TRUE(floating->mouseMoved(end));
        EXPECT_TRUE(isQueued("moveFloatingThumb(")) << "moves are reported";
        // The address is the last argument of the action, hence the comma before it and the
        // bracket after it.
        EXPECT_TRUE(isQueued("," + c.sent + ")"));
        master->clearDelayedActions();
        // The false stands for the release. A drop sends the address and the source position, here
        // 1; a release too close to the start sends the discard action.
        EXPECT_FALSE(floating->onClick(end, false));
        EXPECT_EQ(queued(), std::vector<std::string>{c.dropped ? "validateFloatingThumb(" + c.sent + ",1)"
                                                               : "discardFloatingThumb()"});
        EXPECT_TRUE(topLevel->objects().empty()) << "the released tile removes itself";
    }
}

TEST_F(ThumbnailBar, FoldersShowTheirOwnImagesAndTheHomeTileLeadsBack)
{
    viewer->mViewerParams->folders = {{5, "Spring"}, {6, "Summer"}};
    // The home tile has folder number 0 like the root images; the home flag is what tells them
    // apart.
    Tile home{"", 0, 1, 0, 0, false, true};
    build({{"root.tif", 1, 1, 10, 0},
           {"spring1.tif", 2, 1, 11, 5},
           {"spring2.tif", 3, 1, 12, 5},
           {"summer.tif", 4, 1, 13, 6},
           {"", 0, 1, 0, 5},
           {"", 0, 1, 0, 6},
           home});
    struct Case {
        int folder;
        std::vector<bool> visible;
        std::string homeName, homeInfo;
    };
    // Folder 0 is the top: it shows the images without a folder and the folder tiles, and hides
    // the home tile. Inside folder 5 the two spring images and the home tile remain, while the
    // tile that opened the folder is hidden.
    const Case cases[] = {
        {5, {false, true, true, false, false, false, true}, "Spring", "Click to go Back"},
        {0, {true, false, false, false, true, true, false}, "", ""},
        {6, {false, false, false, true, false, false, true}, "Summer", "Click to go Back"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        bar->selectFolder(c.folder);
        EXPECT_EQ(bar->mCurrentFolder, c.folder);
        for (size_t i = 0; i < c.visible.size(); ++i)
            EXPECT_EQ(thumb(i)->isVisible(), c.visible[i]) << "tile " << i;
        // At the top the home tile is hidden, so its texts are not examined there.
        if (!c.homeName.empty()) {
            EXPECT_EQ(thumb(6)->findTextField("folderName")->text(), c.homeName);
            EXPECT_EQ(thumb(6)->findTextField("folderInfo")->text(), c.homeInfo);
        }
        bar->enumerateVisibleThumbs();
        // The list of visible tiles is rebuilt by the call above, giving 3, 3 and 2 entries for
        // the three cases. It has to be enumerated again after each folder change.
        EXPECT_EQ(bar->mVisibleThumbs.size(),
                  static_cast<size_t>(std::count(c.visible.begin(), c.visible.end(), true)));
    }
    // A faded-out bar shows no tile.
    bar->mOpacity = 0;
    bar->enumerateVisibleThumbs();
    EXPECT_TRUE(bar->mVisibleThumbs.empty());
}

TEST_F(ThumbnailBar, LayoutMarksOfTheTiles)
{
    build({{"a.tif"}, {"b.tif"}, {"c.tif"}, {"d.tif"}});
    struct Case {
        int position, view;
        bool inLayout, selected;
    };
    // View indexes up to 8 put a tile in the layout, while -1 also makes it the selected one.
    // Positions -1 and 7 lie outside the four tiles and must leave the whole bar unmarked.
    const Case cases[] = {
        {1, 9, false, false},                        // beyond the ninth view: no mark
        {1, 8, true, false},   {1, -1, true, true},  // the selected image
        {-1, 0, false, false}, {7, 0, false, false}, // no such tile
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.position) + " in view " + std::to_string(c.view));
        // Clears the marks of the previous case, so each case starts from an unmarked bar.
        bar->unselectAll();
        bar->setThumbIndexInView(c.position, c.view);
        if (c.position >= 0 && c.position < 4) {
            EXPECT_EQ(thumb(c.position)->mInLayout, c.inLayout);
            EXPECT_EQ(thumb(c.position)->mSelected, c.selected);
        }
        for (int i = 0; i < 4; ++i) {
            if (i != c.position) {
                EXPECT_FALSE(thumb(i)->mInLayout || thumb(i)->mSelected);
            }
        }
    }

    // All marks at once: tiles not listed lose theirs; a later view index above 8 keeps a mark.
    bar->selectThumb(0, false);
    // Marked by hand first, since a view index above 8 gives no mark to an unmarked tile, as the
    // case {1, 9} shows.
    thumb(3)->mInLayout = true;
    // The two lists run in parallel: tile 2 goes with view 0 and tile 3 with view 12. Tile 0,
    // selected just before, is in neither and loses both marks.
    bar->setAllThumbIndexInView({2, 3}, {0, 12});
    EXPECT_FALSE(thumb(0)->mInLayout || thumb(0)->mSelected);
    EXPECT_TRUE(thumb(2)->mInLayout);
    EXPECT_FALSE(thumb(2)->mSelected);
    EXPECT_TRUE(thumb(3)->mInLayout);
    bar->setAllThumbIndexInView({}, {});
    EXPECT_FALSE(bar->getSelectedThumb());
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(thumb(i)->mInLayout);

    // Selecting also puts the tile in the layout. Position -1 means no tile and removes the
    // selection.
    bar->selectThumb(1, false);
    EXPECT_EQ(bar->getSelectedThumb(), thumb(1));
    EXPECT_TRUE(thumb(1)->mInLayout);
    bar->selectThumb(-1, false);
    EXPECT_FALSE(bar->getSelectedThumb());
}

TEST_F(ThumbnailBar, AMultiPageFileOpensAndClosesItsPages)
{
    const std::string up = "toolbar/but_file_expand_up.png", down = "toolbar/but_file_expand_selected.png";
    Tile first{"book.pdf", 9, 1, 20};
    first.openIcon = up;
    first.closeIcon = down;
    // The pages after the first start hidden, so that opening the file has something to show. The
    // icons are given to the first page alone, and that is where the button appears.
    build({{"single.tif", 8, 1, 19}, first, {"book.pdf", 9, 2, 21, 0, false}, {"book.pdf", 9, 3, 22, 0, false}});
    auto button = thumb(1)->mFileButton;
    ASSERT_TRUE(button) << "the first page of a multi-page file has the open button";
    EXPECT_FALSE(thumb(0)->mFileButton);
    EXPECT_FALSE(thumb(2)->mFileButton);

    // The value is the file number as text. Opening puts the button in state 2 and reveals pages 2
    // and 3, which are labelled by page while the first page keeps the file name.
    bar->setPropertyValue("openFile", "9");
    EXPECT_EQ(button->state(), 2);
    EXPECT_TRUE(thumb(2)->isVisible());
    EXPECT_TRUE(thumb(3)->isVisible());
    EXPECT_EQ(thumb(2)->getPropertyValue("thumbName"), "(page 2)");
    EXPECT_EQ(thumb(3)->findTextField("thumbName")->text(), "(page 3)");
    EXPECT_EQ(thumb(1)->getPropertyValue("thumbName"), "book.pdf");

    // A press on the button closes the file again; the click goes no further.
    bar->onAlignObjects();
    // The button's rectangle is read after aligning, because opening the file changed which tiles
    // take up room in the bar.
    const qorRect b = thumb(1)->fileButtonRect();
    const qorTransformVector onButton = at(master, b.left + 1, b.top + 1);
    // Both halves of the click are reported as handled, so the tile starts no drag and queues no
    // navigation although the button lies on top of it.
    EXPECT_TRUE(thumb(1)->onClick(onButton, true));
    EXPECT_TRUE(thumb(1)->onClick(onButton, false));
    EXPECT_EQ(button->state(), 1);
    EXPECT_FALSE(thumb(2)->isVisible());
    EXPECT_FALSE(thumb(3)->isVisible());
    EXPECT_FALSE(isQueued("changeURL"));
    EXPECT_FALSE(thumb(1)->holdTrigger()->isArmed());
}

TEST_F(ThumbnailBar, BadgesFollowTheSignOffModel)
{
    struct Case {
        std::string status, model, icon;
    };
    // With model "6.2" four statuses have badges of their own, while pending, complete and unknown
    // statuses use the status text itself as the picture name. The other models, an empty one
    // included, map the six known statuses to the older names.
    const Case cases[] = {
        {"Approved", "6.2", "signoffsAccepted"},
        {"Approved", "5.x", "Approved"},
        {"Rejected", "6.2", "signoffsRejected"},
        {"Rejected", "5.x", "Rejected"},
        {"In Review", "6.2", "inReview_new"},
        {"In Review", "5.x", "inReview"},
        {"Not Yet Reviewed", "6.2", "notYetReviewed_new"},
        {"Not Yet Reviewed", "", "notYetReviewed"},
        {"Signoffs Pending", "6.2", "Signoffs Pending"},
        {"Signoffs Pending", "5.x", "signoffsPending"},
        {"Signoffs Complete", "6.2", "Signoffs Complete"},
        {"Signoffs Complete", "5.x", "signoffsComplete"},
        {"Something Else", "6.2", "Something Else"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status + " / " + c.model);
        // The viewer is shared by all cases, so the images of the previous one have to go before
        // new ones are added.
        viewer->mViewerParams->images.clear();
        viewer->mViewerParams->serverPrefs.signoffModel = c.model;
        addImage(1, 1, 1, 0, c.status);
        addImage(2, 1, 1, 0); // no status: the old badge stays
        // The tiles have file number 0 and the images 1 and 2, so the pairing here rests on
        // position. The third tile has no image to pair with.
        build({{"a.tif"}, {"b.tif"}, {"c.tif"}});
        bar->updateAllThumbsStatus();
        EXPECT_EQ(thumb(0)->mSignoffStatus, c.status);
        ASSERT_TRUE(thumb(0)->statusBadge());
        EXPECT_EQ(thumb(0)->statusBadge()->mSource, resources.str() + "/assets/toolbar/" + c.icon + ".png");
        EXPECT_FALSE(thumb(1)->statusBadge());
        EXPECT_FALSE(thumb(2)->statusBadge()) << "a tile without a proof image keeps no badge";
        // Marked twice before it is shown, the tile shows the last mark.
        thumb(1)->setStatusMark("approved", "Approved");
        // The second call replaces the mark set just before, and the badge's picture path follows
        // it.
        thumb(1)->setStatusMark(c.icon, c.status);
        ASSERT_TRUE(thumb(1)->statusBadge());
        EXPECT_EQ(thumb(1)->statusBadge()->mSource, resources.str() + "/assets/toolbar/" + c.icon + ".png");
    }
}

TEST_F(ThumbnailBar, TheScrollBarFollowsTheVisibleTiles)
{
    struct Case {
        int tiles;
        bool scrolls;
    };
    // By the described sizes, 3 tiles take 3*120 + 2*4 = 368 units and fit in an 800 wide bar. 12
    // tiles take 12*120 + 11*4 = 1484 and leave 684 to scroll.
    for (const Case& c : {Case{3, false}, Case{12, true}}) {
        SCOPED_TRACE(c.tiles);
        build(std::vector<Tile>(c.tiles, Tile{"a.tif"}));
        bar->onAlignObjects();
        bar->enumerateVisibleThumbs();
        ASSERT_TRUE(bar->mHorizontalScrollBar);
        // Raised by hand so that the call below has work to do; the flag is expected to be lowered
        // once the scroll bar has been adjusted.
        bar->mScrollBarsPending = true;
        bar->checkEnableScrollbar();
        EXPECT_FALSE(bar->mScrollBarsPending);
        const qorRect r = bar->getRect();
        const double span =
            bar->mVisibleThumbs.back()->getRect(false).right - bar->mVisibleThumbs.front()->getRect(false).left;
        if (c.scrolls) {
            // The range is the part of the row that does not fit in the bar, cut to a whole
            // number. It is 0 when everything fits, with a visible ratio of exactly 1.
            EXPECT_EQ(bar->mHorizontalScrollRange, static_cast<int>(span - (r.right - r.left)));
            EXPECT_LT(bar->mHorizontalScrollBar->mVisibleRatio, 1.0f);
        } else {
            EXPECT_EQ(bar->mHorizontalScrollRange, 0);
            EXPECT_EQ(bar->mHorizontalScrollBar->mVisibleRatio, 1.0f);
        }
    }
}

TEST_F(ThumbnailBar, CentringASelectedTile)
{
    struct Case {
        const char* what;
        double tileLeft, tileRight, firstLeft, lastRight, half;
        float expected;
    };
    // First case: the tile's centre is 560, less half the window gives 160, and of the 2000 - 800
    // = 1200 units that can scroll this is 160/1200 of the maximum 1000, about 133. The first tile
    // would give -340 and the last 1540, so they are held at 0 and 1000. Without any travel the
    // current value 321 is returned, which also avoids dividing by zero.
    const Case cases[] = {
        {"a tile in the middle", 500, 620, 0, 2000, 400, 160.0f / 1200 * 1000},
        {"the first tile stays at the start", 0, 120, 0, 2000, 400, 0},
        {"the last tile shows the end", 1880, 2000, 0, 2000, 400, 1000},
        {"tiles spanning exactly the window keep the position", 500, 620, 0, 800, 400, 321},
        {"tiles narrower than the window keep the position", 100, 220, 0, 500, 400, 321},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FLOAT_EQ(thumbCentredScrollValue(c.tileLeft, c.tileRight, c.firstLeft, c.lastRight, c.half, 1000, 321),
                        c.expected);
    }

    // Through the bar: selecting with centring moves the scroll bar, and a bar whose tiles
    // span exactly its width keeps where it is.
    build(std::vector<Tile>(20, Tile{"a.tif"}));
    bar->onAlignObjects();
    bar->enumerateVisibleThumbs();
    auto& scroll = *bar->mHorizontalScrollBar;
    // The scroll bar's own box serves as the window for centring, so it is set to the bar's
    // rectangle. With a maximum of 1 the ends of the row are 0 and 1.
    scroll.mBox.mAbsolute = bar->getRect();
    scroll.mMaximum = 1;
    scroll.mValue = 0;
    bar->selectThumb(19, true);
    EXPECT_FLOAT_EQ(scroll.mValue, 1.0f);
    bar->selectThumb(0, true);
    EXPECT_FLOAT_EQ(scroll.mValue, 0.0f);

    const double span =
        bar->mVisibleThumbs.back()->getRect(false).right - bar->mVisibleThumbs.front()->getRect(false).left;
    // Makes the window exactly as wide as the row of tiles, which leaves no travel. The value
    // stays at 0.25, and the tile is selected all the same.
    scroll.mBox.mAbsolute.right = scroll.mBox.mAbsolute.left + span;
    scroll.mValue = 0.25f;
    bar->selectThumb(10, true);
    EXPECT_FLOAT_EQ(scroll.mValue, 0.25f);
    EXPECT_TRUE(thumb(10)->mSelected);
}

TEST_F(ThumbnailBar, AFadedBarDoesNotComeBackOverTheSidePanel)
{
    build({{"a.tif"}});
    const qorRect r = bar->getRect();
    ASSERT_TRUE(viewer->createGroup(stripGroup("infos", 500, 0, 300, 500), true));
    viewer->setPanelSelected("infos");
    const qorRect panel = viewer->findGroup("infos")->getRect();
    // The points tested lie one unit below the bar's top. The panel has to begin above them,
    // otherwise they would not be over the panel at all.
    ASSERT_LT(panel.top, r.top + 2);

    bar->setOpacity(0);
    ASSERT_EQ(bar->mOpacity, 0);
    master->clearDelayedActions();
    // Over the selected panel the bar refuses: it stays at opacity 0, and the docked groups are
    // not asked to adjust.
    EXPECT_FALSE(bar->checkDocking(at(master, panel.left + 10, r.top + 1)));
    EXPECT_EQ(bar->mOpacity, 0);
    EXPECT_FALSE(isQueued("adjustDockedGroups"));

    // Beside the panel the bar's own docking brings it back.
    EXPECT_TRUE(bar->checkDocking(at(master, panel.left - 100, r.top + 1)));
    EXPECT_TRUE(isQueued("adjustDockedGroups"));
    EXPECT_NE(bar->mOpacity, 0);

    // Without a side panel the base decides as well.
    bar->setOpacity(0);
    viewer->setPanelSelected("");
    // The same point as in the refused attempt. The panel's group still exists, so it is the
    // selection, not the group, that blocked the bar.
    EXPECT_TRUE(bar->checkDocking(at(master, panel.left + 10, r.top + 1)));
}

TEST_F(ThumbnailBar, TheImageKeyReachesNavigationWholeWhateverItHolds)
{
    // The names contain the signs that action text itself is built with: brackets, commas and "~"
    // between chained actions. Put in unencoded, the third name would read as a second command.
    const std::string names[] = {"plain.tif", "a)b.tif", "x~changeURL(evil)~y.tif", "one,two.tif", "é (1).tif"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        Tile t{name, 3, 1, 30};
        build({t});
        auto tile = thumb(0);
        const qorTransformVector p = centreOf(tile);
        master->clearDelayedActions();
        viewer->commands.clear();
        tile->mousePressed(true, p);
        tile->mousePressed(false, p);
        // "~setNeedsDisplay~" runs first; the command itself on the next pass.
        for (int pass = 0; pass < 3 && !queued().empty(); ++pass)
            master->performDelayedActionsMainThread();
        ASSERT_EQ(viewer->commands.size(), 1u) << "one action, nothing chained";
        EXPECT_EQ(viewer->commands[0].name, "changeURL");
        // A single argument shows that the comma in "one,two.tif" did not split the key. Decoding
        // it must return url and name byte for byte.
        ASSERT_EQ(viewer->commands[0].args.size(), 1u);
        EXPECT_EQ(thumbImageKeyFromArgument(viewer->commands[0].args[0]), t.url + name);
    }
    // Text that is not an encoded key gives no key.
    for (const char* bad : {"", "abc", "a)b=", "ab=c", "====", "http://s/x"})
        EXPECT_EQ(thumbImageKeyFromArgument(bad), "") << bad;
}

TEST_F(ThumbnailBar, RunningAClickActionByFileAndPage)
{
    build({{"a.tif", 4, 1}, {"a.tif", 4, 2}, {"b.tif", 5, 1}});
    // File and page together pick the second tile. Its key consists of url and name, without the
    // page number.
    bar->runClickActionForThumb(4, 2);
    EXPECT_TRUE(isQueued(thumbClickAction("http://server/proofs/imga.tif")));
    EXPECT_TRUE(thumb(1)->mReleased);
    master->clearDelayedActions();
    // There is no tile for file 6, so the call queues nothing.
    bar->runClickActionForThumb(6, 1);
    EXPECT_TRUE(queued().empty());
}

namespace {

// The bar painted offscreen, the window's size, over black.
class ThumbnailPaint : public ThumbnailBar {
protected:
    void SetUp() override
    {
        ThumbnailBar::SetUp();
        context = std::make_unique<lumivane_test::EglOffscreenContext>(800, 600);
        ASSERT_TRUE(context->ok()) << context->error();
        glViewport(0, 0, 800, 600);
        // glClear respects the scissor box, so a scissor left on would keep part of the picture
        // from being cleared.
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // A pixel of the window, y counted from the top.
    lumivane_test::Rgba8 pixel(double x, double yFromTop) const
    {
        // OpenGL counts rows from the bottom: the top row 0 is read as 599 and row 599 as 0.
        return lumivane_test::readPixel(static_cast<int>(x), 600 - 1 - static_cast<int>(yFromTop));
    }
    // Destroyed with the fixture, after TearDown has released the bar and the viewer, so they go
    // while the context still exists.
    std::unique_ptr<lumivane_test::EglOffscreenContext> context;
};

} // namespace

TEST_F(ThumbnailPaint, TheFrameShowsTheSelectedTileAndTheTilesInTheLayout)
{
    viewer->mViewerParams->folders = {{5, "Spring"}};
    // The fourth tile belongs to folder 5, and no folder is selected, so it is out of sight in
    // this bar.
    build({{"a.tif"}, {"b.tif"}, {"c.tif"}, {"d.tif", 4, 1, 0, 5}});
    bar->onAlignObjects();
    // The first tile has both marks and is expected in green, which shows that being selected
    // takes precedence over being in the layout.
    thumb(0)->mSelected = thumb(0)->mInLayout = true;
    thumb(1)->mInLayout = true;
    bar->onPaintOpenGLContext();

    struct Case {
        size_t tile;
        lumivane_test::Rgba8 frame;
    };
    for (const Case& c : {Case{0, {0, 255, 0, 255}}, Case{1, {204, 204, 204, 255}}}) {
        SCOPED_TRACE(c.tile);
        const qorRect r = thumb(c.tile)->getRect(false);
        const double middle = (r.top + r.bottom) / 2;
        // Both samples lie in the third column from their edge: for a tile from 0 to 120 these are
        // columns 2 and 117. The tolerance of 3 allows for rounding of colours.
        EXPECT_TRUE(lumivane_test::pixelNear(pixel(r.left + 2, middle), c.frame, 3)) << "left side";
        EXPECT_TRUE(lumivane_test::pixelNear(pixel(r.right - 3, middle), c.frame, 3)) << "right side";
    }
    // An unmarked tile has no frame.
    const qorRect plain = thumb(2)->getRect(false);
    const lumivane_test::Rgba8 edge = pixel(plain.left + 2, (plain.top + plain.bottom) / 2);
    // Green is 255 in the selected frame and 204 in the layout frame, so a value below 100 rules
    // out both.
    EXPECT_LT(edge.g, 100);

    // A tile of another folder paints nothing.
    glDisable(GL_SCISSOR_TEST);
    // Back to black first, so that a black pixel afterwards means the tile itself painted nothing
    // there.
    glClear(GL_COLOR_BUFFER_BIT);
    // Painted directly, not through the bar, so the tile has to decide for itself that it is
    // hidden.
    thumb(3)->onPaintOpenGLContext();
    const qorRect hidden = thumb(3)->getRect(false);
    EXPECT_TRUE(lumivane_test::pixelNear(pixel((hidden.left + hidden.right) / 2, (hidden.top + hidden.bottom) / 2),
                                         {0, 0, 0, 255}, 2));
}
