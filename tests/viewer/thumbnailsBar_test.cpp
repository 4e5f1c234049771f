// Building the thumbnail bar from the proof: the description of a proof with two folders
// and a three-page file (hidden pages, file icons, folder tiles and the hidden home tile,
// revision texts, Base64 image keys), the bar built in a live overlay, the search and
// sign-off status filters over its tiles, the layout marks, the key lookup, and the
// status operations that reach the bar.
#include "thumbnailsSupport.h"

#include "app/qorViewerInstance.h"
#include "foundation/Base64.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "support/testSupport.h"
#include "viewer/core/qorImg.h"
#include "viewer/core/qorThumbnailBar.h"
#include "viewer/core/qorUIObjectThumb.h"
#include "viewer/core/qorViewer.h"
#include "viewer/uiDescriptionSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace lumivane_test;

namespace {

// Nothing here needs a window; nothing may open one.
[[maybe_unused]] ::testing::Environment* const gFolders =
    viewertest::usePrivateFolders(viewertest::PrivateFolders::Display::drop);

const std::string kBase = viewertest::kThumbnailsServer;

using ImageRow = viewertest::PageRow;

// Cover (folder 5, version 2), a three-page brochure (folder 6), a poster at the root
// whose name holds ")", "~" and ",", and a clone.
const ImageRow kImages[] = {
    {"Cover.tif", "files/1/", 10, 1, 1, 5, 2, false, "Approved"},
    {"Brochure.pdf", "files/2/p1/", 11, 1, 3, 6, 0, false, "In Review"},
    {"Brochure.pdf", "files/2/p2/", 11, 2, 3, 6, 0, false, "In Review"},
    {"Brochure.pdf", "files/2/p3/", 11, 3, 3, 6, 0, false, "approved"},
    {"Poster (final)~v2,b.tif", "files/3/", 12, 1, 1, 0, 1, false, "Rejected"},
};

std::shared_ptr<qorProofImage> makeImage(const ImageRow& row, int32_t id) { return viewertest::pageImage(id, row); }

class ThumbnailsBar : public ::testing::Test {
protected:
    void SetUp() override
    {
        mViewer = viewertest::openViewerOnServer("thumbnailsBar", mInstance, kBase);
        ASSERT_NE(mViewer, nullptr);
        int32_t id = 100;
        for (const auto& row : kImages)
            mViewer->mViewerParams->images.push_back(makeImage(row, id++));
        mViewer->mViewerParams->folders = {{5, "Covers"}, {6, "Inside Pages"}};
    }
    void TearDown() override { viewertest::closeViewer(mViewer, mInstance); }
    void withOverlay() { viewertest::enableOverlay(*mViewer); }
    std::shared_ptr<qorThumbnailBar> buildBar()
    {
        auto bar = mViewer->createThumbnailsBar();
        EXPECT_NE(bar, nullptr);
        EXPECT_EQ(bar, mViewer->thumbnailsBar());
        return bar;
    }
    // The tiles whose own visible flag is set (what the filters write; what is painted
    // also depends on the bar's folder and fading), in the bar's order: image tiles by
    // list index, then "F5", "F6" and "home".
    std::vector<std::string> shownTiles(const std::shared_ptr<qorThumbnailBar>& bar)
    {
        std::vector<std::string> shown;
        const auto& tiles = bar->mThumbs;
        for (size_t i = 0; i < tiles.size(); ++i) {
            if (!tiles[i]->mVisible)
                continue;
            if (tiles[i]->mHome)
                shown.push_back("home");
            else if (tiles[i]->mIsFolder)
                shown.push_back("F" + std::to_string(tiles[i]->mFolderID));
            else
                shown.push_back(std::to_string(i));
        }
        return shown;
    }
    std::string key(size_t index) const { return kBase + kImages[index].location + kImages[index].name; }

    std::shared_ptr<qorViewerInstance> mInstance;
    std::shared_ptr<qorViewer> mViewer;
};

// The box of a tile description: its first element under the root.
xmlNodePtr tileBox(const DescriptionEntry& e)
{
    return e.content.elements().size() > 1 ? e.content.elements()[1] : nullptr;
}

} // namespace

// ---- the description ----

TEST_F(ThumbnailsBar, DescriptionOfTwoFoldersAndAThreePageFile)
{
    const WindowDescription d(mViewer->thumbnailsBarDescription("thumbnails", 0, 135, false));
    ASSERT_TRUE(d.parsed());
    const std::vector<std::string> ids = {"thumbnails",        "thumbnails_thumb1", "thumbnails_thumb2",
                                          "thumbnails_thumb3", "thumbnails_thumb4", "thumbnails_thumb5",
                                          "thumbnails_thumb6", "thumbnails_thumb7", "thumbnails_thumb8"};
    ASSERT_EQ(d.ids(), ids) << "images first, then the two folders, then the home tile";
    EXPECT_EQ(d.entries()[0].element, "groupBox");
    EXPECT_EQ(d.entries()[0].type, "thumbBar");
    EXPECT_EQ(d.entries()[0].content.attr("HBox", "y"), "0");
    EXPECT_EQ(d.entries()[0].content.attr("HBox", "height"), "135");
    EXPECT_EQ(d.entries()[0].content.attr("scrollBar", "id"), "thumbBarScroller");
    EXPECT_EQ(d.entries()[0].content.attr("scrollBar", "y"), "135");

    const std::string none = "<absent>";
    struct Tile {
        const char* visible;
        const char* fileID;
        const char* page;
        const char* folder;
        std::string openIcon, closeIcon, revision;
    } images[] = {
        {"true", "10", "1", "5", none, none, "File Version: 2"},
        {"true", "11", "1", "6", "toolbar/but_file_expand_up.png", "toolbar/but_file_expand_selected.png", none},
        {"false", "11", "2", "6", none, none, none},
        {"false", "11", "3", "6", none, none, none},
        {"true", "12", "1", "0", none, none, "File Version: 1"},
    };
    for (size_t i = 0; i < std::size(images); ++i) {
        SCOPED_TRACE("image " + std::to_string(i));
        const DescriptionEntry& e = d.entries()[i + 1];
        EXPECT_EQ(e.type, "thumb");
        EXPECT_EQ(ParsedXml::attrOf(tileBox(e), "visible"), images[i].visible);
        EXPECT_EQ(ParsedXml::attrOf(tileBox(e), "imageName"), kImages[i].name);
        EXPECT_EQ(ParsedXml::attrOf(tileBox(e), "url"), kBase + kImages[i].location);
        EXPECT_EQ(e.content.attr("image", "fileID"), images[i].fileID);
        EXPECT_EQ(e.content.attr("image", "pageNumber"), images[i].page);
        EXPECT_EQ(e.content.attr("image", "folderID"), images[i].folder);
        EXPECT_EQ(e.content.attr("image", "proofImageID"), std::to_string(100 + i));
        EXPECT_EQ(e.content.attr("image", "fileOpenIcon").value_or(none), images[i].openIcon);
        EXPECT_EQ(e.content.attr("image", "fileCloseIcon").value_or(none), images[i].closeIcon);
        EXPECT_EQ(e.content.attr("textField", "text", 1).value_or(none), images[i].revision);
        // The click action carries the image key in Base64, whatever the name holds.
        const std::string action = e.content.attr("image", "onClick").value_or("");
        ASSERT_EQ(action.rfind("changeURL(", 0), 0u) << action;
        ASSERT_EQ(action.back(), ')');
        EXPECT_EQ(Base64::decode(action.substr(10, action.size() - 11)), key(i));
    }

    struct Folder {
        const char* name;
        const char* count;
        const char* visible;
        const char* home;
        const char* action;
    } folders[] = {
        {"Covers", "1", "true", "false", "selectFolder(5)"},
        {"Inside Pages", "3", "true", "false", "selectFolder(6)"},
        {"Back to Root", "0", "false", "true", "selectFolder(0)"},
    };
    for (size_t i = 0; i < std::size(folders); ++i) {
        SCOPED_TRACE(folders[i].name);
        const DescriptionEntry& e = d.entries()[6 + i];
        EXPECT_EQ(ParsedXml::attrOf(tileBox(e), "folderName"), folders[i].name);
        EXPECT_EQ(ParsedXml::attrOf(tileBox(e), "imageName"), std::nullopt) << "a folder tile has no image name";
        EXPECT_EQ(ParsedXml::attrOf(tileBox(e), "visible"), folders[i].visible);
        EXPECT_EQ(e.content.attr("image", "filesCount"), folders[i].count);
        EXPECT_EQ(e.content.attr("image", "home"), folders[i].home);
        EXPECT_EQ(e.content.attr("image", "onClick"), folders[i].action);
    }
}

TEST_F(ThumbnailsBar, ListsWithoutFoldersMissingImagesAndTheReadOnlyList)
{
    // No folders: no folder tiles and no home tile. A missing image is skipped and the
    // tiles after it keep consecutive numbers.
    mViewer->mViewerParams->folders.clear();
    mViewer->mViewerParams->images.insert(mViewer->mViewerParams->images.begin() + 1, nullptr);
    const WindowDescription plain(mViewer->thumbnailsBarDescription("thumbnails", 10, 100, false));
    ASSERT_EQ(plain.entries().size(), 6u);
    EXPECT_EQ(plain.entries().back().id, "thumbnails_thumb5");
    EXPECT_EQ(ParsedXml::attrOf(tileBox(plain.entries()[2]), "url"), kBase + kImages[1].location);
    EXPECT_EQ(plain.entries()[0].content.attr("HBox", "y"), "10") << "the offset moves the bar down";
    EXPECT_EQ(plain.entries()[0].content.attr("HBox", "height"), "100");

    // The read-only list is used whole, the regular one not at all.
    auto readOnly = std::make_shared<qorViewerParams>();
    readOnly->images.push_back(makeImage(kImages[4], 900));
    mViewer->setReadOnlyParams(readOnly);
    const WindowDescription other(mViewer->thumbnailsBarDescription("readOnlyThumbnails", 0, 135, true));
    EXPECT_EQ(other.ids(), (std::vector<std::string>{"readOnlyThumbnails", "readOnlyThumbnails_thumb1"}));
    EXPECT_EQ(other.entries()[1].content.attr("image", "proofImageID"), "900");

    mViewer->mViewerParams.reset();
    mViewer->mReadOnlyViewerParams.reset();
    EXPECT_EQ(WindowDescription(mViewer->thumbnailsBarDescription("thumbnails", 0, 135, false)).ids(),
              std::vector<std::string>{"thumbnails"});
}

TEST_F(ThumbnailsBar, KeysFindTheirImageAndUnknownKeysGiveMinusOne)
{
    const struct {
        std::string key;
        int32_t index;
    } cases[] = {
        {key(0), 0},
        {key(3), 3},
        {key(4), 4},
        {kBase + "files/3/poster (final)~v2,b.tif", -1}, // another case
        {kBase + "files/3/", -1},                        // the source, without the name
        {key(4) + " ", -1},
        {"", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mViewer->getProofImageIndex(c.key), c.index) << c.key;
    mViewer->mViewerParams->images.clear();
    EXPECT_EQ(mViewer->getProofImageIndex(key(0)), -1);
    mViewer->mViewerParams.reset();
    EXPECT_EQ(mViewer->getProofImageIndex(key(0)), -1);
}

// ---- the bar in an overlay ----

TEST_F(ThumbnailsBar, TheBarIsBuiltFadedOutWithItsTilesAndSeparator)
{
    // Without an overlay there is no bar, and no filter or mark does anything.
    EXPECT_EQ(mViewer->createThumbnailsBar(), nullptr);
    mViewer->applyFiltersToThumbs();
    mViewer->refreshThumbsIndicators();

    withOverlay();
    auto bar = buildBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->mThumbs.size(), 8u);
    EXPECT_EQ(bar->mSeparator, bar->objects().back()) << "the separator comes after the tiles";
    EXPECT_EQ(mViewer->getGroupProperty("thumbnails", "opacity"), "0");
    EXPECT_EQ(shownTiles(bar), (std::vector<std::string>{"0", "1", "4", "F5", "F6"}));
    EXPECT_EQ(bar->mThumbs[0]->mSignoffStatus, "Approved") << "badges are set once the bar is built";

    // Building again replaces the whole bar.
    auto again = buildBar();
    EXPECT_NE(again, bar);
    EXPECT_EQ(again->mThumbs.size(), 8u);
}

TEST_F(ThumbnailsBar, SearchAndStatusFilters)
{
    withOverlay();
    struct Case {
        const char* name;
        int32_t folder; // the bar's current folder before filtering
        const char* search;
        const char* status;
        std::vector<std::string> shown;
    } cases[] = {
        {"capitals match the name in another case", 0, "COVER", "", {"0", "F5"}},
        {"a folder tile matches by its folder name", 0, "inside", "", {"F6"}},
        {"part of a name", 0, "(final)~", "", {"4"}},
        {"at the root the home tile never matches", 0, "back", "", {}},
        {"inside a folder the home tile always matches", 6, "zzz", "", {"home"}},
        {"the status filter is exact", 0, "", "Approved", {"0"}},
        // The brochure is closed: its later pages stay hidden whatever the filters let through.
        {"both filters together", 0, "brochure", "In Review", {"1"}},
        {"a status no tile has", 0, "", "approved ", {}},
        {"no filter shows every tile but a closed file's later pages", 0, "", "", {"0", "1", "4", "F5", "F6", "home"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bar = buildBar();
        ASSERT_NE(bar, nullptr);
        bar->mCurrentFolder = c.folder;
        mViewer->mConfig.imageSearchText = c.search;
        mViewer->mConfig.signoffStatusFilter = c.status;
        mViewer->applyFiltersToThumbs();
        EXPECT_EQ(shownTiles(bar), c.shown);
    }

    // The bar is filtered while faded out; once it fades in only the matching tiles of
    // the root show.
    auto bar = buildBar();
    ASSERT_NE(bar, nullptr);
    mViewer->mConfig.imageSearchText = "poster";
    mViewer->mConfig.signoffStatusFilter = "";
    mViewer->applyFiltersToThumbs();
    mViewer->setGroupProperty("thumbnails", "opacity", "255");
    ASSERT_TRUE(bar->isVisible());
    std::vector<size_t> painted;
    for (size_t i = 0; i < bar->mThumbs.size(); ++i)
        if (bar->mThumbs[i]->isVisible())
            painted.push_back(i);
    EXPECT_EQ(painted, std::vector<size_t>{4});
}

TEST_F(ThumbnailsBar, LayoutMarksFollowTheLayoutsImages)
{
    withOverlay();
    auto bar = buildBar();
    ASSERT_NE(bar, nullptr);
    // The layout shows images 4 and 1 in cells 0 and 1 (an empty cell between them);
    // image 1 is selected.
    auto place = [&](int32_t list, int32_t cell, bool empty) {
        auto img = std::make_shared<qorImg>(mViewer);
        img->mPosition.mListIndex = list;
        img->mPosition.mLayoutIndex = cell;
        img->mIsEmpty = empty;
        mViewer->mImages.push_back(img);
        return img;
    };
    place(4, 0, false);
    place(2, 2, true);
    auto selected = place(1, 1, false);
    mViewer->mSelectedImg = selected;
    bar->mThumbs[0]->mInLayout = bar->mThumbs[0]->mSelected = true; // marks from before

    mViewer->refreshThumbsIndicators();
    for (size_t i = 0; i < bar->mThumbs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(bar->mThumbs[i]->mInLayout, i == 1 || i == 4);
        EXPECT_EQ(bar->mThumbs[i]->mSelected, i == 1);
    }
    EXPECT_EQ(bar->getSelectedThumb(), bar->mThumbs[1]);

    // The layout asks for the selected tile's rectangle, and for a tile when none is selected.
    qorRect rect{-1, -1, -1, -1};
    EXPECT_TRUE(mViewer->getSelectedThumbnailRect(rect));
    const qorRect tileRect = bar->mThumbs[1]->getRect(false);
    EXPECT_EQ(rect.left, tileRect.left);
    EXPECT_EQ(rect.right, tileRect.right);
    mViewer->selectThumbnailIfNoneSelected(mViewer->mImages[0]);
    EXPECT_EQ(bar->getSelectedThumb(), bar->mThumbs[1]) << "a selected tile stays";
    bar->unselectAll();
    EXPECT_FALSE(mViewer->getSelectedThumbnailRect(rect));
    mViewer->selectThumbnailIfNoneSelected(nullptr);
    EXPECT_EQ(bar->getSelectedThumb(), nullptr);
    mViewer->selectThumbnailIfNoneSelected(mViewer->mImages[0]);
    EXPECT_EQ(bar->getSelectedThumb(), bar->mThumbs[4]);
}

TEST_F(ThumbnailsBar, NewSignoffStatusesReachTheBadges)
{
    withOverlay();
    auto bar = buildBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->mThumbs[4]->mSignoffStatus, "Rejected");
    mViewer->updateSignoffStatuses(
        {"<proof/>", "104|100", "<totalSignoffStatus status='Approved'/>", "<totalSignoffStatus status='Rejected'/>"});
    EXPECT_EQ(bar->mThumbs[4]->mSignoffStatus, "Approved");
    EXPECT_EQ(bar->mThumbs[0]->mSignoffStatus, "Rejected");
    // The status filter sees the new statuses.
    mViewer->mConfig.signoffStatusFilter = "Approved";
    mViewer->applyFiltersToThumbs();
    EXPECT_EQ(shownTiles(bar), std::vector<std::string>{"4"});
}
