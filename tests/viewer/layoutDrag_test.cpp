// The layout grid's drag preview (insertion zones, limits, drops, cancelling), the page
// record read by page navigation, and the linking of zoom, scroll and rotation.
#include "viewer/layoutGridSupport.h"
#include "viewer/core/qorImagesLayout.h"
#include "viewer/core/qorViewerConfig.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace gridtest;

namespace {

// A canvas with its own configuration that records the positions it is asked to save.
struct LinkLayout : qorImagesLayout {
    using qorImagesLayout::qorImagesLayout;
    qorViewerConfig* getConfig() override { return &config; }
    void saveImagePosition(std::shared_ptr<qorImg> img) override { saved.push_back(img.get()); }
    qorViewerConfig config;
    std::vector<qorImg*> saved;
};

class LayoutDrag : public ::testing::Test {
protected:
    // Nothing here needs a window; nothing may open one.
    void SetUp() override { unsetenv("DISPLAY"); }
    void TearDown() override { qorImg::mLoadImageLayoutPositionAtSetup = false; }
};

constexpr qorRect kViewport{0, 0, 800, 800};

// The drag moves over the grid after a frame placed its cells.
void dragOver(qorImagesLayout& grid, float x, float y)
{
    placeCells(grid, kViewport);
    grid.enableTemporaryImg({x, y}, "dragged");
}

} // namespace

// The outer eighths of a cell insert a preview beside, above or below the image; the rest
// marks the image as the drop target. A row or a column at its limit takes no further cell.
TEST_F(LayoutDrag, PreviewZonesAndLimits)
{
    // In "AB" each cell is 400 wide and 800 high: A's left eighth ends at x = 50, its right
    // eighth starts after x = 350, its top eighth ends at y = 100, its bottom eighth starts
    // after y = 700.
    struct Case {
        const char* name;
        std::string grid;
        float x, y;
        std::string after;
    } cases[] = {
        {"left eighth", "AB", 49, 400, "+AB"},
        {"left edge of the centre", "AB", 50, 400, "aB"},
        {"right edge of the centre", "AB", 350, 400, "aB"},
        {"right eighth", "AB", 351, 400, "A+B"},
        {"right eighth of the last cell", "AB", 790, 400, "AB+"},
        {"top eighth", "AB", 200, 99, "+B/A."},
        {"bottom eighth", "AB", 200, 701, "AB/+."},
        {"centre", "AB", 200, 400, "aB"},
        {"only the column moves", "AB/CD", 600, 10, "A+/CB/.D"},
        // A row of 8 in a grid of fewer than 8 rows: the left eighth, halfway down, inserts
        // nothing and marks the image.
        {"row of 8", "ABCDEFGH", 202, 400, "ABcDEFGH"},
        // In a grid of 8 rows a row takes at most 7 cells.
        {"8 rows, row of 7", "ABCDEFG/H/I/J/K/L/M/N", 2, 50,
         "aBCDEFG/H....../I....../J....../K....../L....../M....../N......"},
        {"8 rows, row of 6", "ABCDEF/H/I/J/K/L/M/N", 2, 50,
         "+ABCDEF/H....../I....../J....../K....../L....../M....../N......"},
        // A column of 8 takes no further cell; the row beside it still does.
        {"column of 8, top", "A/B/C/D/E/F/G/H", 400, 2, "a/B/C/D/E/F/G/H"},
        {"column of 8, left", "A/B/C/D/E/F/G/H", 2, 50, "+A/B./C./D./E./F./G./H."},
        // In a grid of 8 columns a column takes at most 7 cells.
        {"8 columns, column of 7", "ABCDEFGH/I/J/K/L/M/N", 50, 2,
         "aBCDEFGH/I......./J......./K......./L......./M......./N......."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto grid = gridOf(c.grid);
        dragOver(*grid, c.x, c.y);
        EXPECT_EQ(describe(*grid), c.after);
        const auto temporary = grid->getTemporaryImg();
        ASSERT_TRUE(temporary);
        if (temporary->mSrc.empty()) {
            EXPECT_EQ(temporary->mCellFlag, 0);
            EXPECT_EQ(temporary->proofImageId(), 0);
        }
    }
}

// A full 8 × 8 grid takes no preview anywhere: every point marks the image under it.
TEST_F(LayoutDrag, AFullGridOnlyTakesDropTargets)
{
    auto grid = std::make_shared<qorImagesLayout>(std::weak_ptr<qorViewerInstance>{});
    for (int cell = 0; cell < 64; ++cell) {
        auto img = newImage(grid);
        img->mSrc = "proof/" + std::to_string(cell);
        img->mPosition.mListIndex = cell;
        img->mPosition.setCoords(cell / 8, cell % 8);
        grid->mImages.push_back(img);
    }
    grid->completeGridWithEmptyImgs();
    // Cells are 100 × 100: the points lie in the outer eighths of cell (3, 3).
    for (const auto& point : std::vector<qorVector2>{{301, 350}, {399, 350}, {350, 301}, {350, 399}}) {
        dragOver(*grid, point.x, point.y);
        EXPECT_EQ(grid->mImages.size(), 64u);
        EXPECT_EQ(grid->rowCount(), 8);
        EXPECT_EQ(grid->columnCount(), 8);
        const auto target = grid->getTemporaryImg();
        ASSERT_TRUE(target) << point.x << "," << point.y;
        EXPECT_EQ(target->mPosition.mListIndex, 27);
        grid->releaseTemporarySrc();
    }
}

// While the pointer stays in the preview nothing changes; moving on removes the preview;
// a drop target moved away from keeps its place and loses its mark.
TEST_F(LayoutDrag, ThePreviewFollowsThePointer)
{
    auto grid = gridOf("AB");
    dragOver(*grid, 10, 400);
    ASSERT_EQ(describe(*grid), "+AB");
    const auto preview = grid->getTemporaryImg();
    dragOver(*grid, 100, 100);
    EXPECT_EQ(grid->getTemporaryImg(), preview) << "the pointer is still in the preview";
    EXPECT_EQ(describe(*grid), "+AB");

    // To the centre of B (its cell is the last third until the next frame).
    grid->enableTemporaryImg({666, 400}, "dragged");
    EXPECT_EQ(describe(*grid), "Ab");
    // Back to the centre of A: B stays and loses its mark.
    dragOver(*grid, 200, 400);
    EXPECT_EQ(describe(*grid), "aB");
    // Off every image: no target, no preview.
    grid->enableTemporaryImg({900, 900}, "dragged");
    EXPECT_EQ(describe(*grid), "AB");
    EXPECT_FALSE(grid->getTemporaryImg());
}

// A drop on a preview places the new image in the preview's cell; a drop on an image
// replaces it; both select the result. A cancelled drag drops nothing.
TEST_F(LayoutDrag, DropsAndCancelledDrags)
{
    struct Case {
        const char* name;
        float x, y;
        bool cancel;
        std::string during, after;
    } cases[] = {
        {"on a preview", 10, 400, false, "+AB", "HAB"},   {"on a preview below", 600, 790, false, "AB/.+", "AB/.H"},
        {"on an image", 600, 400, false, "Ab", "AH"},     {"cancelled preview", 10, 400, true, "+AB", "AAB"},
        {"cancelled target", 600, 400, true, "Ab", "AB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto grid = gridOf("AB");
        const auto a = imageOf(*grid, 'A');
        grid->selectImg(a);
        qorImg::mLoadImageLayoutPositionAtSetup = true;
        dragOver(*grid, c.x, c.y);
        ASSERT_EQ(describe(*grid), c.during);
        if (c.cancel)
            grid->releaseTemporarySrc();
        const auto placed = grid->setTemporarySrc("proof/H", 7);
        EXPECT_FALSE(grid->getTemporaryImg());
        // The preview of a cancelled drag stays a cell without a source (list index 0).
        EXPECT_EQ(describe(*grid), c.after);
        if (c.cancel) {
            EXPECT_FALSE(placed);
            EXPECT_EQ(grid->selectedImg(), a);
            EXPECT_TRUE(qorImg::mLoadImageLayoutPositionAtSetup);
            continue;
        }
        ASSERT_TRUE(placed);
        EXPECT_EQ(placed->mSrc, "proof/H");
        EXPECT_EQ(placed->mPosition.mListIndex, 7);
        EXPECT_FALSE(placed->mIsTemporary);
        EXPECT_EQ(grid->selectedImg(), placed);
        EXPECT_FALSE(qorImg::mLoadImageLayoutPositionAtSetup) << "the dropped image does not take a stored cell";
    }
}

// [views, step, first, last]; [1, 1, s, s] (s the selected image's list index) unless the
// views fill the first cells of the 8-wide numbering at one constant step.
TEST_F(LayoutDrag, PageRecord)
{
    struct Case {
        std::string grid;
        char selected;
        std::array<int32_t, 4> record;
    } cases[] = {
        {"", 0, {0, 1, 0, 0}},
        {"C", 'C', {1, 1, 2, 2}},
        {"AB/CD", 'C', {1, 1, 2, 2}},
        {"EFG", 'F', {3, 1, 4, 6}},
        {"GEC", 'E', {3, -2, 2, 6}},
        {"EGF", 'G', {1, 1, 6, 6}},
        {"EFG", 0, {3, 1, 4, 6}},
        {"EG", 0, {2, 2, 4, 6}},
        {"AB/C.", 'B', {1, 1, 1, 1}},
        {"ABCDEFGH/IJKLMNOP", 'J', {16, 1, 0, 15}},
        {"ABCDEFGH/IJKLMNO", 'J', {15, 1, 0, 14}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grid);
        auto grid = gridOf(c.grid);
        if (c.selected)
            grid->selectImg(imageOf(*grid, c.selected));
        EXPECT_EQ(grid->getConsecutiveViewsCount(), c.record);
    }
}

// ---- linking ----

namespace {

// Three images of different widths, each in a 400 × 200 view.
struct Linked {
    std::shared_ptr<LinkLayout> grid = gridOf<LinkLayout>("ABC");
    std::shared_ptr<SizedView> view(char letter) const
    {
        return std::static_pointer_cast<SizedView>(imageOf(*grid, letter)->mView);
    }
    Linked()
    {
        const int32_t widths[] = {1000, 2000, 500};
        for (char letter : {'A', 'B', 'C'}) {
            auto v = std::make_shared<SizedView>(400, 200, widths[letter - 'A'], widths[letter - 'A'] / 2);
            v->mZoom = 1;
            imageOf(*grid, letter)->mView = v;
        }
    }
};

} // namespace

TEST_F(LayoutDrag, SynchronisationRecordOfTheSelectedImage)
{
    Linked linked;
    auto& grid = *linked.grid;
    auto a = linked.view('A');
    a->setScrollPosition(120.5, 60.25);

    // Not filled: linking off, a single image, no selection, a view without an image.
    const qorImageSynch none = grid.getCurrentSynchParameters();
    EXPECT_EQ(none.mValid, 0) << "no selection";
    EXPECT_FLOAT_EQ(none.mZoom, -1);
    grid.selectImg(imageOf(grid, 'A'));
    grid.config.imagesSynchEnabled = false;
    EXPECT_EQ(grid.getCurrentSynchParameters().mValid, 0) << "linking off";
    grid.config.imagesSynchEnabled = true;
    auto single = gridOf<LinkLayout>("A");
    imageOf(*single, 'A')->mView = std::make_shared<SizedView>(400, 200, 1000, 500);
    single->selectImg(imageOf(*single, 'A'));
    EXPECT_EQ(single->getCurrentSynchParameters().mValid, 0) << "a single image";

    struct Case {
        float zoom, rotation;
        bool fit;
    } cases[] = {
        // 1000 × 500 in 400 × 200 fits at 0.4; turned a quarter, 500 × 1000 fits at 0.2.
        {0.4f, 0, true},  {0.4005f, 0, true}, {0.402f, 0, false}, {0.8f, 0, false},
        {0.2f, 90, true}, {0.4f, 90, false},  {0.4f, 180, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zoom << " at " << c.rotation);
        a->mZoom = c.zoom;
        a->setRotation(c.rotation);
        const qorImageSynch s = grid.getCurrentSynchParameters();
        EXPECT_EQ(s.mValid, 1);
        EXPECT_EQ(s.mFit, c.fit ? 1 : 0);
        EXPECT_FLOAT_EQ(s.mZoom, c.zoom);
        EXPECT_FLOAT_EQ(s.mRotation, c.rotation);
        EXPECT_FLOAT_EQ(s.mScrollX, 120.5f);
        EXPECT_FLOAT_EQ(s.mScrollY, 60.25f);
        EXPECT_EQ(s.mWidth, 1000);
        EXPECT_EQ(s.mHeight, 500);
    }
    a->mImage.reset();
    EXPECT_EQ(grid.getCurrentSynchParameters().mValid, 0) << "a view without an image";
}

// The others take the source's zoom and scroll scaled by their widths, or fit when the
// source was fitted; every linked image's position is saved, the source's first.
TEST_F(LayoutDrag, LinkingCarriesZoomScrollAndRotation)
{
    struct Case {
        const char* name;
        bool fit;
        bool stored; // the source keeps a valid record of its own
        float rotation;
        float zoomB, zoomC;
        double scrollBX, scrollCX;
    } cases[] = {
        // A is 1000 wide, B 2000 and C 500.
        {"zoom and scroll", false, false, 90, 0.25f, 1.0f, 200, 50},
        {"fitted", true, false, 0, 0.2f, 0.8f, -1, -1},
        {"the source's own record", false, true, 90, 0.5f, 2.0f, 20, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Linked linked;
        auto& grid = *linked.grid;
        auto source = imageOf(grid, 'A');
        linked.view('B')->setScrollPosition(7, 7);
        linked.view('C')->setScrollPosition(7, 7);
        auto a = linked.view('A');
        a->setRotation(c.rotation);
        a->mZoom = c.fit ? 0.4f : 0.5f; // A fits at 0.4
        a->setScrollPosition(100, 40);
        if (c.stored)
            source->mSynch = {1, 0, 10, 4, 1.0f, 90, 1000, 500};
        grid.synchAllImagesWith(source);

        EXPECT_EQ(grid.saved, (std::vector<qorImg*>{source.get(), source.get(), imageOf(grid, 'B').get(),
                                                    imageOf(grid, 'C').get()}));
        for (char letter : {'B', 'C'}) {
            SCOPED_TRACE(letter);
            auto v = linked.view(letter);
            EXPECT_FLOAT_EQ(v->getZoomFactor(), letter == 'B' ? c.zoomB : c.zoomC);
            EXPECT_FLOAT_EQ(v->mRotation, c.rotation);
            const double scrollX = letter == 'B' ? c.scrollBX : c.scrollCX;
            if (scrollX >= 0) {
                EXPECT_DOUBLE_EQ(v->mScrollX, scrollX);
            }
        }
    }
}

// With linking off only the source's position is saved; a source showing its FX view, a
// placeholder or a single image changes nothing at all; an FX image is left out.
TEST_F(LayoutDrag, WhatLinkingLeavesAlone)
{
    {
        Linked linked;
        linked.grid->config.imagesSynchEnabled = false;
        auto source = imageOf(*linked.grid, 'A');
        linked.view('A')->mZoom = 0.5f;
        linked.grid->synchAllImagesWith(source);
        EXPECT_EQ(linked.grid->saved, std::vector<qorImg*>{source.get()});
        EXPECT_FLOAT_EQ(linked.view('B')->getZoomFactor(), 1);
        EXPECT_FLOAT_EQ(linked.view('C')->getZoomFactor(), 1);
    }
    {
        Linked linked;
        auto source = imageOf(*linked.grid, 'A');
        source->mShowFx = true;
        linked.grid->synchAllImagesWith(source);
        linked.grid->synchAllImagesWith(nullptr);
        EXPECT_TRUE(linked.grid->saved.empty());
    }
    {
        Linked linked;
        auto source = imageOf(*linked.grid, 'A');
        imageOf(*linked.grid, 'C')->mShowFx = true;
        linked.view('A')->mZoom = 0.5f;
        linked.grid->synchAllImagesWith(source);
        EXPECT_FLOAT_EQ(linked.view('B')->getZoomFactor(), 0.25f);
        EXPECT_FLOAT_EQ(linked.view('C')->getZoomFactor(), 1) << "the FX image keeps its zoom";
        EXPECT_EQ(linked.grid->saved.size(), 3u);
    }
    {
        auto single = gridOf<LinkLayout>("A");
        imageOf(*single, 'A')->mView = std::make_shared<SizedView>(400, 200, 1000, 500);
        single->synchAllImagesWith(imageOf(*single, 'A'));
        EXPECT_TRUE(single->saved.empty());
    }
}
