// The layout grid: view counts, removal, insertion, replacement, trimming, cell
// rectangles and the insertions the 8 × 8 cell table cannot hold.
#include "viewer/layoutGridSupport.h"
#include "viewer/core/qorImagesLayout.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace gridtest;

// Each test writes a small grid as text with gridOf, makes one change or query, and compares the
// result with the text describe gives back. Since describe also checks that every item's layout
// index equals row × columns + column, those comparisons cover the numbering as well as the
// placement. The table-driven tests build a new grid for each case, so no case sees the changes of
// another.
TEST(LayoutGrid, MaximumViewCountIsClampedAndTrimsTheList)
{
    struct Case {
        int32_t count;
        std::string grid;
        int32_t stored;
        size_t entries;
        std::string after;
    } cases[] = {
        {0, "A", 1, 1, "A"},      {1, "A", 1, 1, "A"},      {-3, "A", 1, 1, "A"},
        {100, "AB", 64, 2, "AB"}, {2, "ABCDE", 2, 2, "AB"}, // positions 4, 3 and 2 go
    };
    for (const auto& c : cases) {
        auto grid = gridOf(c.grid);
        grid->setMaxViewsCount(c.count);
        EXPECT_EQ(grid->maxViewsCount(), c.stored) << c.count;
        // describe skips null entries, so only the size shows whether a trimmed image left the
        // list or merely left a null slot behind.
        EXPECT_EQ(grid->images().size(), c.entries) << c.count;
        EXPECT_EQ(describe(*grid), c.after) << c.count;
    }
}

TEST(LayoutGrid, ChangesKeepTheGridComplete)
{
    // `change` makes the call and judges what it returned; the grid it leaves is compared
    // separately with `after`. Letters are list indexes, so inserting with index 3 shows as "D".
    struct Case {
        const char* what;
        std::string before;
        std::function<bool(const std::shared_ptr<qorImagesLayout>&)> change;
        std::string after;
    } cases[] = {
        {"removing the only image of row 0 moves the row below up", "A./BC",
         [](const auto& g) {
             g->removingImgFromLayout(imageOf(*g, 'A'));
             return true;
         },
         "BC"},
        {"removing by list index reports the cell", "AB/CD",
         [](const auto& g) {
             // Both start at -1, which is no valid cell, so an output that is never written fails
             // the check. List index 3 is "D", at row 1, column 1.
             int32_t row = -1, column = -1;
             g->removingImgFromLayout(3, &row, &column);
             return row == 1 && column == 1;
         },
         "AB/C."},
        {"inserting at row -1 pushes every row down", "AB",
         [](const auto& g) { return g->insertImgAt(newImage(g), 3, -1, 0); }, "D./AB"},
        {"inserting at column -1 pushes every column right", "A/B",
         [](const auto& g) { return g->insertImgAt(newImage(g), 3, 0, -1); }, "DA/.B"},
        {"inserting in a new column fills it with placeholders", "A/B",
         [](const auto& g) { return g->insertImgAt(newImage(g), 3, 1, 1); }, "A./BD"},
        {"inserting an image already shown moves it", "AB/C.",
         [](const auto& g) { return g->insertImgAt(newImage(g), 1, 1, 1); }, "A./CB"},
        {"a terminating delete keeps the list's length", "AB",
         [](const auto& g) { return g->deleteImg(1, true) == 1 && g->images().size() == 2 && !g->images()[1]; }, "A"},
        {"a delete outside the list does nothing", "AB", [](const auto& g) { return g->deleteImg(5, false) == -1; },
         "AB"},
        {"replacing at an empty grid cell fails", "AB",
         [](const auto& g) { return !g->replaceImgAt(newImage(g), 4, 3, 3); }, "AB"},
    };
    for (const auto& c : cases) {
        auto grid = gridOf(c.before);
        EXPECT_TRUE(c.change(grid)) << c.what;
        EXPECT_EQ(describe(*grid), c.after) << c.what;
    }
}

TEST(LayoutGrid, ReplacementTakesOverThePositionAndTheCellFlag)
{
    auto grid = gridOf("AB/CD");
    auto old = imageOf(*grid, 'D');
    // A distinctive flag and the selection are set on the old image first, so that the checks
    // below can tell they were carried over to the new one.
    old->mCellFlag = 5;
    grid->selectImg(old);
    auto fresh = newImage(grid);
    // List index 7 reads back as "H" ('A' + 7), and cell (1, 1) of a grid two columns wide has
    // layout index 1 × 2 + 1 = 3.
    ASSERT_TRUE(grid->replaceImgAt(fresh, 7, 1, 1));
    EXPECT_EQ(describe(*grid), "AB/CH");
    EXPECT_EQ(fresh->mPosition.mLayoutIndex, 3);
    EXPECT_EQ(fresh->mCellFlag, 5);
    EXPECT_EQ(grid->selectedImg(), fresh);
    EXPECT_FALSE(old->mTerminated); // released, not terminated
}

TEST(LayoutGrid, TrimmingDropsEmptyRowsColumnsAndPlaceholders)
{
    // Row 1 and column 1 hold only placeholders. Once both are gone, B moves from (2, 2) to (1,
    // 1), and the seven placeholders leave the list.
    auto grid = gridOf("A../.../..B", false);
    grid->_trimGridFromEmptyImgs();
    ASSERT_EQ(grid->images().size(), 2u);
    EXPECT_EQ(imageOf(*grid, 'B')->mPosition.mRow, 1);
    EXPECT_EQ(imageOf(*grid, 'B')->mPosition.mColumn, 1);
    // Trimming leaves two cells of the 2 × 2 grid without an item, which describe would write as
    // "?", so the grid is completed before it is compared.
    grid->completeGridWithEmptyImgs();
    EXPECT_EQ(describe(*grid), "A./.B");
    EXPECT_EQ(grid->getFirstViewIndex(), 0);
    EXPECT_EQ(grid->getLastViewIndex(), 1);

    auto placeholders = gridOf("..", false);
    EXPECT_EQ(placeholders->getFirstViewIndex(), -1);
    EXPECT_EQ(std::make_shared<qorImagesLayout>(std::weak_ptr<qorViewerInstance>{})->getLastViewIndex(), 0);
}

TEST(LayoutGrid, CellRectanglesShareTheViewportLessTheDockedMargins)
{
    // Rectangles are written top, left, bottom, right. In the second case the docked margins take
    // 40 from the top and 300 from the right: each cell is (1000 − 40) / 2 = 480 high and (1600 −
    // 300) / 2 = 650 wide.
    struct Case {
        std::string grid;
        qorRect viewport, docked;
        std::vector<qorRect> cells;
    } cases[] = {
        {"ABC",
         {0, 0, 600, 1000},
         {},
         {{0, 0, 600, 1000 / 3.0}, {0, 1000 / 3.0, 600, 2000 / 3.0}, {0, 2000 / 3.0, 600, 1000}}},
        {"AB/CD",
         {0, 0, 1000, 1600},
         {40, 0, 0, 300},
         {{40, 0, 520, 650}, {40, 650, 520, 1300}, {520, 0, 1000, 650}, {520, 650, 1000, 1300}}},
    };
    for (const auto& c : cases) {
        auto grid = gridOf(c.grid);
        grid->mDockedOffset = c.docked;
        const auto rects = grid->calculateImgsRect(c.viewport);
        // Must stop the test on a mismatch, because the loop indexes both lists by the same i.
        ASSERT_EQ(rects.size(), c.cells.size()) << c.grid;
        for (size_t i = 0; i < rects.size(); ++i) {
            EXPECT_NEAR(rects[i].top, c.cells[i].top, 0.01) << c.grid << " cell " << i;
            EXPECT_NEAR(rects[i].left, c.cells[i].left, 0.01) << c.grid << " cell " << i;
            EXPECT_NEAR(rects[i].bottom, c.cells[i].bottom, 0.01) << c.grid << " cell " << i;
            EXPECT_NEAR(rects[i].right, c.cells[i].right, 0.01) << c.grid << " cell " << i;
        }
    }
    EXPECT_TRUE(gridOf("")->calculateImgsRect({0, 0, 600, 1000}).empty());
}

// The cell table holds 8 × 8 cells numbered row × 8 + column: an insertion that would
// place an image outside it is refused and leaves the grid as it was.
TEST(LayoutGrid, InsertionsOutsideTheEightByEightTableAreRefused)
{
    // With all eight rows or columns in use, an insertion at -1 would push the last image to index
    // 8, one past the table.
    const std::string eightRows = "A/B/C/D/E/F/G/H";
    const std::string eightColumns = "ABCDEFGH";
    struct Case {
        std::string grid;
        int32_t row, column;
    } cases[] = {
        {"A", 8, 0}, {"A", 0, 8}, {"A", 12, 12}, {eightRows, -1, 0}, {eightColumns, 0, -1},
    };
    for (const auto& c : cases) {
        auto grid = gridOf(c.grid);
        const std::string before = describe(*grid);
        const size_t entries = grid->images().size();
        // List index 20 ("U") occurs in none of these grids, so the call is a true insertion and
        // not the move of an image already shown.
        EXPECT_FALSE(grid->insertImgAt(newImage(grid), 20, c.row, c.column)) << c.row << "," << c.column;
        EXPECT_EQ(describe(*grid), before) << c.row << "," << c.column;
        EXPECT_EQ(grid->images().size(), entries);
    }
    // The last row of the table still takes images.
    auto grid = gridOf(eightRows);
    EXPECT_TRUE(grid->insertImgAt(newImage(grid), 20, 7, 1));
    EXPECT_EQ(describe(*grid), "A./B./C./D./E./F./G./HU");
    // The layout index follows the grid's current two columns, 7 × 2 + 1 = 15, and not the table's
    // own numbering, which would give 7 × 8 + 1 = 57.
    EXPECT_EQ(imageOf(*grid, 'U')->mPosition.mLayoutIndex, 15);
}
