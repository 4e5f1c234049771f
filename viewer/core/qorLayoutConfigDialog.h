// The layout selection dialog: the small grid that a right click on a thumbnail opens
// over the layout. It mirrors the rows and columns of the layout's views, with a free row
// and column on every side while the layout may still grow, and a click on one of its
// cells queues the command that adds, replaces or removes the clicked image there.
#pragma once

#include "qor_overdraw/qorUIElements.h"
#include "qor_overdraw/qorUIGroup.h"

#include <cstdint>
#include <memory>
#include <vector>

class qorLayerMaster;
class qorUIImage;
class qorViewer;

// One position of the layout: row, column, the list index of the image shown there
// (-1 for a free position) and whether that image item knows its image folder.
struct rowColInfo {
    int32_t mRow = 0;
    int32_t mColumn = 0;
    int32_t mIndexInList = -1;
    bool mHasImageFolder = false;
};

// One cell of the dialog's grid.
class qorLayoutUnit : public qorUIColorSwatch {
public:
    // Cell types: a free cell, an image whose folder is known, an image without.
    static constexpr int32_t kFree = 0;
    static constexpr int32_t kImage = 1;
    static constexpr int32_t kImageWithoutFolder = 2;

    qorLayoutUnit(std::shared_ptr<qorLayerMaster> master, int32_t type);
    ~qorLayoutUnit() override;

    void term() override;
    bool mouseMoved(qorViewPoint point) override;
    // Fills the cell by its type; a hovered cell gets its border and, when it shows the
    // right-clicked image, the close icon.
    virtual void renderPlainMode();
    void drawRect(qorVector4 colour, const qorRect& rect);

    int32_t mCellType;
    int32_t mRow = 0;
    int32_t mColumn = 0;
    bool mHovered = false;
    bool mHighlighted = false;
    std::shared_ptr<qorUIImage> mCloseIcon;
};

class qorLayoutConfigDialog : public qorUIGroupDialog {
public:
    explicit qorLayoutConfigDialog(const std::shared_ptr<qorLayerMaster>& master);
    ~qorLayoutConfigDialog() override;

    void term() override;
    void onUpdateProperties() override;
    void onPaintOpenGLContext() override;
    bool mousePressed(bool pressed, const qorTransformVector& point) override;
    bool mouseMoved(const qorTransformVector& point) override;
    // Queues the command of the cell under the point; false when no cell is there or when
    // flag is set.
    virtual bool onClick(const qorTransformVector& point, bool flag);

    // Fills the class-wide grid description from the layout's positions; max is the
    // largest number of rows or columns the layout may have.
    static void setLayoutInfo(const std::vector<rowColInfo>& records, int32_t max);
    // Makes one cell per position of the grid, row by row.
    void buildUnitsRects();
    void setViewer(const std::shared_ptr<qorViewer>& viewer);
    const std::vector<std::shared_ptr<qorLayoutUnit>>& units() const { return mUnits; }

    // One dialog at a time: its grid is described class-wide.
    static int32_t mUnitSize;
    static int32_t mUnitMargin;
    static int32_t mWidth;
    static int32_t mHeight;
    static std::vector<rowColInfo> mLayoutInfo;
    static int32_t mClickedThumbIndexInList;
    static int32_t mMaxRowCol;
    static int32_t mUIRowCount;
    static int32_t mUIColumnCount;
    static int32_t mRowTopInsert;
    static int32_t mColumnLeftInsert;

    std::vector<std::shared_ptr<qorLayoutUnit>> mUnits;

private:
    // Lays a cell's box out inside the dialog's rectangle.
    void layoutUnit(const std::shared_ptr<qorLayoutUnit>& unit);
};

// The factory of the custom group type "layoutConfig".
std::shared_ptr<qorUIGroup> createLayoutConfigDialog(std::shared_ptr<qorLayerMaster> master);
