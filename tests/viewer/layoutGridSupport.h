// What the layout grid suites share: grids written as text, the grid read back as text,
// cell rectangles placed as a frame would place them, and a GL view of a given size that
// shows an image of a given size (without a window).
#pragma once

#include "qor_viewer/QORImage.h"
#include "qor_viewer/QORImageViewGL.h"
#include "viewer/core/qorImagesLayout.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

namespace gridtest {

// A grid written as rows separated by "/": a letter is an image showing proof image
// (letter − 'A') from the source "proof/<letter>", "." a placeholder.
template <class Layout = qorImagesLayout>
std::shared_ptr<Layout> gridOf(const std::string& rows, bool complete = true,
                               std::weak_ptr<qorViewerInstance> instance = {})
{
    auto grid = std::make_shared<Layout>(instance);
    int row = 0, column = 0;
    for (char c : rows) {
        if (c == '/') {
            ++row;
            column = 0;
            continue;
        }
        auto img = std::make_shared<qorImg>(grid);
        img->mIsEmpty = c == '.';
        img->mPosition.mListIndex = c == '.' ? 0 : c - 'A';
        if (c != '.')
            img->mSrc = std::string("proof/") + c;
        img->mPosition.setCoords(row, column++);
        grid->mImages.push_back(img);
    }
    if (complete)
        grid->completeGridWithEmptyImgs();
    return grid;
}

inline std::shared_ptr<qorImg> imageOf(const qorImagesLayout& grid, char letter)
{
    for (const auto& img : grid.images())
        if (img && !img->mIsEmpty && img->mPosition.mListIndex == letter - 'A')
            return img;
    return nullptr;
}

// The grid written back the same way; "*" marks a cell held twice, "?" one held by none.
// A drag preview (temporary, without a source) is written "+", an image marked as the drop
// target in lower case. Every item's layout index must be its cell number.
inline std::string describe(const qorImagesLayout& grid)
{
    const int rows = grid.rowCount(), columns = grid.columnCount();
    std::vector<std::string> cells(rows, std::string(columns, '?'));
    for (const auto& img : grid.images()) {
        if (!img)
            continue;
        const auto& p = img->mPosition;
        char& cell = cells.at(p.mRow).at(p.mColumn);
        char shown = img->mIsEmpty ? '.' : static_cast<char>('A' + p.mListIndex);
        if (img->mIsTemporary)
            shown = img->mSrc.empty() ? '+' : static_cast<char>(std::tolower(shown));
        cell = cell != '?' ? '*' : shown;
        EXPECT_EQ(p.mLayoutIndex, p.mRow * columns + p.mColumn) << "cell " << p.mRow << "," << p.mColumn;
    }
    std::string out;
    for (int r = 0; r < rows; ++r)
        out += (r ? "/" : "") + cells[r];
    return out;
}

inline std::shared_ptr<qorImg> newImage(const std::shared_ptr<qorImagesLayout>& grid)
{
    return std::make_shared<qorImg>(grid);
}

// Gives every item its cell rectangle in the viewport, as a frame does.
inline void placeCells(qorImagesLayout& grid, const qorRect& viewport)
{
    const auto rects = grid.calculateImgsRect(viewport);
    size_t next = 0;
    for (const auto& img : grid.mImages)
        if (img)
            img->mRect = rects.at(next++);
}

// A view of width × height pixels showing an image of imageWidth × imageHeight pixels.
struct SizedView : QORImageViewGL {
    SizedView(double width, double height, int32_t imageWidth, int32_t imageHeight)
    {
        mViewWidth = width;
        mViewHeight = height;
        mImage = std::make_unique<QORImage>();
        mImage->mWidth = imageWidth;
        mImage->mHeight = imageHeight;
    }
    uint32_t displayID() override { return 0; }
    void setNeedsDisplay() override {}
    void keyEvent(int key, bool down) override { keys.push_back({key, down}); }
    std::vector<std::pair<int, bool>> keys;
};

} // namespace gridtest
