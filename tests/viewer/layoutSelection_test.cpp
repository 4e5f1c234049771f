// The layout selection dialog: the grid it makes of the layout, the commands its cells
// queue, and the viewer's placement of the right-clicked image that those commands run.
#include "navFixture.h"

#include "viewer/core/qorLayoutConfigDialog.h"
#include "viewer/core/qorThumbnailBar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

using navtest::Page;

namespace {

// The tests work on a live viewer: they place images, open the dialog, press its cells and compare
// the command text that lands in the queue. Pressing a cell changes no layout by itself; a test
// that wants the effect passes the text on to dispatch().
class LayoutSelection : public navtest::ViewerFixture {
protected:
    void SetUp() override
    {
        navtest::ViewerFixture::SetUp();
        // This is a static, so a value set by one test would carry over into the next. Zero makes
        // the dialog open in the middle of the view.
        qorThumbnailBar::mClickedThumbLeft = 0;
    }

    // Places proof images at (row, column) cells, as the dialog's add command does.
    void place(const std::vector<std::array<int32_t, 3>>& cells)
    {
        // Each triple is image index, row, column. The images go in one after another, so a later
        // position refers to the layout the earlier ones left.
        for (const auto& [index, row, column] : cells)
            viewer->addImage2Layout(index, row, column);
    }

    std::shared_ptr<qorLayoutConfigDialog> dialog()
    {
        // Null when no such group exists, which is how the tests tell that the dialog is closed.
        return std::dynamic_pointer_cast<qorLayoutConfigDialog>(viewer->findGroup("layoutSelection"));
    }

    std::shared_ptr<qorLayoutUnit> unitAt(int32_t row, int32_t column)
    {
        // The dialog must be open, since its pointer is used unchecked. Positions here are grid
        // positions, which count the free leading row and column, not layout positions.
        for (const auto& unit : dialog()->units())
            if (unit->mRow == row && unit->mColumn == column)
                return unit;
        return nullptr;
    }

    // Releases the pointer over the middle of the cell at that grid position; what the
    // dialog queued.
    std::vector<std::string> clickCell(int32_t row, int32_t column)
    {
        auto unit = unitAt(row, column);
        EXPECT_TRUE(unit) << row << "," << column;
        // EXPECT_TRUE records the failure but lets the function run on, so this return keeps the
        // null unit from being used.
        if (!unit)
            return {};
        const qorRect r = unit->mBox.mAbsolute;
        const qorTransformVector point(static_cast<float>((r.left + r.right) / 2),
                                       static_cast<float>((r.top + r.bottom) / 2), false, false, viewer->layerMaster());
        // Drains whatever was queued before, so that the result holds only what this click adds.
        takeQueued();
        EXPECT_TRUE(dialog()->mousePressed(false, point));
        return takeQueued();
    }
};

} // namespace

TEST(LayoutSelectionGrid, TheGridMirrorsTheLayoutWithFreeRowsAndColumnsWhileItMayGrow)
{
    struct Case {
        const char* what;
        std::vector<rowColInfo> records;
        int32_t rows, columns, rowInsert, columnInsert;
    };
    // One image per row in column 0. The third value repeats the record's position in the vector,
    // so the loop below can use a cell's mIndexInList as a subscript into the records.
    auto column = [](int32_t count) {
        std::vector<rowColInfo> records;
        for (int32_t r = 0; r < count; ++r)
            records.push_back({r, 0, r, true});
        return records;
    };
    auto row = [](int32_t count) {
        std::vector<rowColInfo> records;
        for (int32_t c = 0; c < count; ++c)
            records.push_back({0, c, c, true});
        return records;
    };
    // Below the limit of 8 a dimension gets one free line on each side: seven rows give 9. At the
    // limit it gets none, so eight rows stay 8 and the leading insert is 0. An empty layout has
    // just 2 by 2 cells.
    const Case cases[] = {
        {"no images", {}, 2, 2, 1, 1},
        {"one image", column(1), 3, 3, 1, 1},
        {"two rows", column(2), 4, 3, 1, 1},
        {"seven rows", column(7), 9, 3, 1, 1},
        {"eight rows: no extra row", column(8), 8, 3, 0, 1},
        {"eight columns: no extra column", row(8), 3, 8, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qorLayoutConfigDialog::setLayoutInfo(c.records, 8);
        EXPECT_EQ(qorLayoutConfigDialog::mUIRowCount, c.rows);
        EXPECT_EQ(qorLayoutConfigDialog::mUIColumnCount, c.columns);
        EXPECT_EQ(qorLayoutConfigDialog::mRowTopInsert, c.rowInsert);
        EXPECT_EQ(qorLayoutConfigDialog::mColumnLeftInsert, c.columnInsert);
        // A cell takes 53 units and the border 3, so two rows in one column make a panel 3 + 3 *
        // 53 = 162 wide and 3 + 4 * 53 = 215 high.
        EXPECT_EQ(qorLayoutConfigDialog::mWidth, 3 + c.columns * 53);
        EXPECT_EQ(qorLayoutConfigDialog::mHeight, 3 + c.rows * 53);
        ASSERT_EQ(qorLayoutConfigDialog::mLayoutInfo.size(), static_cast<size_t>(c.rows * c.columns));
        // Every image sits one row and column in when extra ones lie before it; the rest
        // of the grid is free.
        size_t images = 0;
        for (const rowColInfo& cell : qorLayoutConfigDialog::mLayoutInfo)
            if (cell.mIndexInList != -1) {
                ++images;
                const auto& record = c.records[static_cast<size_t>(cell.mIndexInList)];
                EXPECT_EQ(cell.mRow, record.mRow + c.rowInsert);
                EXPECT_EQ(cell.mColumn, record.mColumn + c.columnInsert);
            }
        // Without this count, a grid that lost its images would pass, because the checks in the
        // loop run only for cells that hold one.
        EXPECT_EQ(images, c.records.size());
    }
}

TEST_F(LayoutSelection, AOneByOneLayoutOpensAThreeByThreeGridWhoseCellsQueueTheirPlacement)
{
    place({{{0, 0, 0}}});
    ASSERT_EQ(shown(), std::vector<int32_t>{0});

    ASSERT_TRUE(viewer->navigationCheck("openLayoutSelection", {"0"}));
    ASSERT_TRUE(dialog());
    EXPECT_TRUE(viewer->mLayoutSelectionOpen);
    EXPECT_EQ(dialog()->units().size(), 9u);
    // The image's cell is not highlighted in a 3 × 3 grid, even for the clicked image.
    EXPECT_FALSE(unitAt(1, 1)->mHighlighted);
    EXPECT_EQ(unitAt(1, 1)->mCellType, qorLayoutUnit::kImage);

    struct Click {
        int32_t row, column;
        std::string command;
    };
    // A command carries the clicked image's index, then the layout position, which is the grid
    // position less the leading insert of 1. Grid (0,0) becomes (-1,-1), before the first row and
    // column, and (2,2) becomes (1,1). The only image's own cell queues a replacement, not a
    // removal.
    const Click clicks[] = {
        {0, 0, "addImage2Layout(0,-1,-1)"},
        {2, 2, "addImage2Layout(0,1,1)"},
        {0, 1, "addImage2Layout(0,-1,0)"},
        {1, 1, "replaceImageInLayout(0,0,0)"},
    };
    for (const Click& c : clicks) {
        SCOPED_TRACE(c.command);
        // The queued command is compared but not run, so the dialog and its grid stay as they are
        // for the next click.
        EXPECT_EQ(clickCell(c.row, c.column), std::vector<std::string>{c.command});
        EXPECT_TRUE(unitAt(c.row, c.column)->isSelected());
    }

    // A press outside the dialog is not the dialog's.
    const qorRect box = dialog()->getRect();
    EXPECT_FALSE(dialog()->mousePressed(
        false, qorTransformVector(static_cast<float>(box.left - 5), 10, false, false, viewer->layerMaster())));
}

TEST_F(LayoutSelection, TheDialogSitsOverTheClickedTileOrInTheMiddleOfTheView)
{
    place({{{0, 0, 0}}});
    const int32_t width = 3 + 3 * 53;
    // With no clicked tile (0) the panel, 162 wide, is centred on 400 and starts at 319. With a
    // tile at 100 it starts 2 further right, at 102, and its first cell at 105.
    struct Case {
        int32_t clickedLeft;
        int32_t left;
    } cases[] = {
        {0, 400 - width / 2},
        {100, 100 + 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clickedLeft);
        qorThumbnailBar::mClickedThumbLeft = c.clickedLeft;
        viewer->openLayoutSelection(0);
        ASSERT_TRUE(dialog());
        EXPECT_EQ(dialog()->getRect().left, c.left);
        // The cells lie inside the dialog's panel, from its left edge on.
        EXPECT_EQ(unitAt(0, 0)->mBox.mAbsolute.left, c.left + 3);
    }
}

TEST_F(LayoutSelection, InATwoByOneLayoutTheClickedImagesCellIsHighlightedAndRemovesIt)
{
    place({{{0, 0, 0}}, {{1, 1, 0}}});
    ASSERT_EQ(shown(), (std::vector<int32_t>{0, 1}));

    viewer->openLayoutSelection(1);
    ASSERT_TRUE(dialog());
    EXPECT_EQ(dialog()->units().size(), 12u);
    // Grid rows: the extra row, the two layout rows, the extra row.
    EXPECT_FALSE(unitAt(1, 1)->mHighlighted);
    // Image 1 lies at layout (1,0), which the leading inserts move to grid (2,1).
    EXPECT_TRUE(unitAt(2, 1)->mHighlighted);
    EXPECT_EQ(clickCell(1, 1), std::vector<std::string>{"replaceImageInLayout(1,0,0)"});
    const auto removal = clickCell(2, 1);
    ASSERT_EQ(removal, std::vector<std::string>{"removeImageFromLayout(1,1,0)"});

    // The command takes the image out and closes the dialog.
    dispatch(removal.front());
    EXPECT_EQ(shown(), std::vector<int32_t>{0});
    EXPECT_FALSE(dialog());
    EXPECT_FALSE(viewer->mLayoutSelectionOpen);
}

TEST_F(LayoutSelection, WithEightRowsNoExtraRowIsOffered)
{
    for (int32_t r = 0; r < 8; ++r)
        viewer->addImage2Layout(r, r, 0);
    ASSERT_EQ(shown().size(), 8u);
    // Image 9 is not in the layout, so no cell is its own and an occupied cell offers a
    // replacement.
    viewer->openLayoutSelection(9);
    ASSERT_TRUE(dialog());
    EXPECT_EQ(dialog()->units().size(), 8u * 3u);
    // The top row of the grid is the layout's first row, with free cells beside it.
    EXPECT_EQ(unitAt(0, 1)->mCellType, qorLayoutUnit::kImage);
    EXPECT_EQ(clickCell(0, 1), std::vector<std::string>{"replaceImageInLayout(9,0,0)"});
    // Only columns have a leading insert here: grid row 7 is layout row 7, while grid column 2 is
    // layout column 1.
    EXPECT_EQ(clickCell(7, 2), std::vector<std::string>{"addImage2Layout(9,7,1)"});
}

TEST_F(LayoutSelection, TheCommandsPlaceTheImageAndCloseTheDialog)
{
    place({{{0, 0, 0}}});
    struct Step {
        std::string action;
        std::vector<int32_t> shown;
        int32_t rows, columns;
    };
    // The steps build on each other. Adding 4 at row -1 opens a new row on top, so 0 and 3 move
    // down to row 1. In the last step 4 leaves that top row for (1,2); the emptied row disappears
    // and one row of three remains.
    const Step steps[] = {
        {"addImage2Layout(3,0,1)", {0, 3}, 1, 2},
        {"addImage2Layout(4,-1,0)", {4, 0, 3}, 2, 2},
        {"replaceImageInLayout(5,1,1)", {4, 0, 5}, 2, 2},
        // An image already shown moves to its new place.
        {"addImage2Layout(4,1,2)", {0, 5, 4}, 1, 3},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.action);
        // Every command closes the dialog, so it is opened anew for each step.
        viewer->openLayoutSelection(0);
        ASSERT_TRUE(viewer->mLayoutSelectionOpen);
        dispatch(s.action);
        EXPECT_EQ(shown(), s.shown);
        EXPECT_EQ(viewer->rowCount(), s.rows);
        EXPECT_EQ(viewer->columnCount(), s.columns);
        EXPECT_FALSE(dialog());
        EXPECT_FALSE(viewer->mLayoutSelectionOpen);
    }
}

TEST_F(LayoutSelection, ReplacingAnImageByItselfOnlyNotifies)
{
    place({{{0, 0, 0}}, {{1, 0, 1}}});
    // A copy, not a reference, so that it still holds the old images after the calls below.
    const auto before = viewer->mImages;
    const int changes = viewer->layoutChanges;

    viewer->replaceImageInLayout(1, 0, 1);
    EXPECT_EQ(viewer->mImages, before);
    EXPECT_EQ(viewer->layoutChanges, changes + 1);

    // Another image at the same place is a replacement.
    viewer->replaceImageInLayout(2, 0, 1);
    EXPECT_EQ(shown(), (std::vector<int32_t>{0, 2}));
    EXPECT_NE(viewer->getImgInList(2), before[1]);
}

TEST_F(LayoutSelection, CancellingRemovesTheDialogAndAnotherOpeningReplacesIt)
{
    place({{{0, 0, 0}}});
    viewer->openLayoutSelection(0);
    // Holding this pointer keeps the first dialog's object alive, so the second cannot reuse its
    // address and the comparison below is meaningful.
    auto first = dialog();
    ASSERT_TRUE(first);
    viewer->openLayoutSelection(0);
    ASSERT_TRUE(dialog());
    EXPECT_NE(dialog(), first);
    const auto& groups = viewer->ui()->groups();
    // Looking the group up by its id yields one dialog even if two were present, so the groups are
    // counted.
    EXPECT_EQ(std::count_if(groups.begin(), groups.end(), [](const auto& g) { return g->mId == "layoutSelection"; }),
              1);

    dispatch("cancelLayoutSelection()");
    EXPECT_FALSE(dialog());
    EXPECT_FALSE(viewer->mLayoutSelectionOpen);

    // The dialog's own cancel button queues the same command.
    viewer->openLayoutSelection(0);
    auto cancel = dialog()->findUIObject("lsCancel");
    ASSERT_TRUE(cancel);
    EXPECT_TRUE(cancel->isVisible());
}

TEST_F(LayoutSelection, WhileThePrintProcessEditorIsOpenNoDialogOpens)
{
    place({{{0, 0, 0}}});
    // A group with the id splineEditor is enough to stand for the open editor. Its content is
    // itself XML, passed Base64-encoded within the attribute.
    ASSERT_TRUE(viewer->createGroup("<root><groupBox id='splineEditor' type='strip' content='" +
                                        Base64::encode("<root><HBox x='0' y='0' width='10' height='10'/></root>") +
                                        "'/></root>",
                                    true));
    // The command still counts as handled, although no dialog appears.
    EXPECT_TRUE(viewer->navigationCheck("openLayoutSelection", {"0"}));
    EXPECT_FALSE(dialog());
}
