// The layout selection dialog and its cells, and the viewer's operations that open and
// close it and carry out the image placements its cells queue.
#include "viewer/core/qorLayoutConfigDialog.h"

#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/logz.h"
#include "foundation/myXmlDoc.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIImage.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qorUITerm.h"
#include "qor_overdraw/qor_uiobjects.h"
#include "server/qorProofImage.h"
#include "viewer/core/qorThumbnailBar.h"
#include "viewer/core/qorViewer.h"

#include <GL/gl.h>

#include <algorithm>
#include <string>

namespace {
logz gLog("qorLayoutConfigDialog");

// The pointer in view pixels, as render elements take it.
const qorVector4 kSwatchColour{0.5f, 0.5f, 0.5f, 1};
const qorVector4 kSwatchBorder{0.7f, 0.7f, 0.7f, 1};
// A selected cell takes this as its mColor when the dialog paints; the others go back to
// kSwatchColour in the same pass.
const qorVector4 kSelectedColour{1, 0, 0, 1};
const qorVector4 kHoverBorder{0, 1, 1, 1};
// Before scaling: renderPlainMode passes it through uiScaler when it draws the border.
constexpr int kHoverBorderWidth = 3;
constexpr int kCloseIconSize = 32;

// A new image item of the layout for the proof image at that list index, with the
// layout's window handle as every item of the layout has it.
std::shared_ptr<qorImg> makeLayoutImage(const std::shared_ptr<qorViewer>& viewer, int32_t index)
{
    // The window handle and the proof image list both come from the viewer, so without one there
    // is no item to make.
    if (!viewer)
        return nullptr;
    auto img = std::make_shared<qorImg>(viewer);
    img->mWindowHandle = viewer->mWindowHandle;
    auto image = proofImages::getProofImageByIndex(viewer->mViewerParams.get(), index);
    // An index without a proof image still gives an item, with id 0; putImageInLayout looks the
    // image up itself and drops such an item.
    img->setProofImageId(image ? image->proofImageID : 0);
    return img;
}
} // namespace

// ---- a cell ----

qorLayoutUnit::qorLayoutUnit(std::shared_ptr<qorLayerMaster> master, int32_t type)
    : qorUIColorSwatch(std::move(master), nullptr), mCellType(type)
{}

// The qualified call names the version that runs, since a destructor does not dispatch to derived
// classes. A cell that its dialog has already ended goes through term() a second time here, so
// term() has to stand being repeated.
qorLayoutUnit::~qorLayoutUnit() { qorLayoutUnit::term(); }

void qorLayoutUnit::term()
{
    // The icon belongs to this cell alone, so it is ended here, before the base class gives up its
    // own parts.
    termParts(mCloseIcon);
    qorUIColorSwatch::term();
}

bool qorLayoutUnit::mouseMoved(qorViewPoint point)
{
    // Worked out afresh on each move, so a cell that the pointer has left loses its border and
    // icon as soon as it is told of the new point.
    mHovered = contains(point);
    return mHovered;
}

void qorLayoutUnit::drawRect(qorVector4 colour, const qorRect& rect)
{
    // buildUnitsRects supplies the drawing box after the constructor has run; until then the cell
    // draws nothing.
    if (!mDrawingBox)
        return;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Opacity runs from 0 to 255 and scales the alpha: at 51, an alpha of 1 becomes 0.2. The
    // colour is a copy, so the scaling does not add up from frame to frame.
    colour.w *= static_cast<float>(mOpacity) / 255.0f;
    mDrawingBox->renderBox(rect, colour, colour, 0, 0, 0, 3);
}

void qorLayoutUnit::renderPlainMode()
{
    // The absolute box is the result of the last layoutUnit call, which the dialog makes just
    // before it renders the cell.
    const qorRect box = mBox.mAbsolute;
    switch (mCellType) {
    case kFree: drawRect({0.902f, 0.902f, 0.902f, 1}, box); break;
    case kImage:
        // Only the right-clicked image's cell is highlighted. It is drawn darkest and offers the
        // close icon, in line with onClick, which queues a removal for it and a replacement for
        // the other image cells.
        if (mHighlighted) {
            drawRect({0.196f, 0.196f, 0.196f, 1}, box);
            if (mHovered) {
                auto master = layerMaster();
                // The icon is made at the first hover and then kept, so a cell that is never
                // hovered loads no picture. If the master is gone, the cell is drawn without it.
                if (!mCloseIcon && master) {
                    mCloseIcon = std::make_shared<qorUIImage>(master, nullptr);
                    mCloseIcon->mSource = master->mResourcesPath + "/assets/toolbar/close_down.png";
                    mCloseIcon->setOpacity(255);
                    // Integer division: (50 - 32) / 3 gives 6, which places the icon nearer the
                    // top left corner than the centre.
                    const int offset = (qorLayoutConfigDialog::mUnitSize - kCloseIconSize) / 3;
                    mCloseIcon->mBox.mX = mCloseIcon->mBox.mY = std::to_string(offset);
                    mCloseIcon->mBox.mW = mCloseIcon->mBox.mH = std::to_string(kCloseIconSize);
                }
                if (mCloseIcon) {
                    const double inset = uiScaler::scaleValue(3.0);
                    // Set again for each frame because the cell's box moves with the dialog. The
                    // order is top, left, bottom, right, and the inset is scaled since the box is
                    // already in view pixels.
                    mCloseIcon->mParentRectOverride = {box.top + inset, box.left + inset, box.bottom - inset,
                                                       box.right - inset};
                    mCloseIcon->render();
                }
            }
        } else {
            drawRect({0.353f, 0.353f, 0.353f, 1}, box);
        }
        break;
    case kImageWithoutFolder: drawRect({0.667f, 0.667f, 0.667f, 1}, box); break;
    // An unknown type draws nothing at all; returning here also skips the hover border.
    default: return;
    }
    // The border comes after the fill and the icon so that neither covers it.
    if (mHovered && mDrawingBox) {
        qorVector4 border = kHoverBorder;
        border.w *= static_cast<float>(mOpacity) / 255.0f;
        mDrawingBox->renderBoxBorder(box, border, 0, static_cast<int>(uiScaler::scaleValue(kHoverBorderWidth)));
    }
}

// ---- the dialog ----

int32_t qorLayoutConfigDialog::mUnitSize = 50;
// The gap between neighbouring cells and also along the grid's edges. Like the cell size it is
// unscaled, as are the dialog's width and height made from the two.
int32_t qorLayoutConfigDialog::mUnitMargin = 3;
int32_t qorLayoutConfigDialog::mWidth = 150;
int32_t qorLayoutConfigDialog::mHeight = 150;
// Row by row, mUIRowCount × mUIColumnCount records; the cell at row r and column c is at r *
// mUIColumnCount + c.
std::vector<rowColInfo> qorLayoutConfigDialog::mLayoutInfo;
int32_t qorLayoutConfigDialog::mClickedThumbIndexInList = 0;
int32_t qorLayoutConfigDialog::mMaxRowCol = 0;
int32_t qorLayoutConfigDialog::mUIRowCount = 0;
int32_t qorLayoutConfigDialog::mUIColumnCount = 0;
// This and mColumnLeftInsert are 1 while the layout may grow in that direction and 0 otherwise.
// setLayoutInfo adds them to go from a layout position to a grid cell, and onClick subtracts them
// to go back.
int32_t qorLayoutConfigDialog::mRowTopInsert = 0;
int32_t qorLayoutConfigDialog::mColumnLeftInsert = 0;

qorLayoutConfigDialog::qorLayoutConfigDialog(const std::shared_ptr<qorLayerMaster>& master) : qorUIGroupDialog(master)
{}

qorLayoutConfigDialog::~qorLayoutConfigDialog() { qorLayoutConfigDialog::term(); }

void qorLayoutConfigDialog::term()
{
    // Each cell is ended before the list lets go of it, so its icon is released even if somebody
    // else still holds the cell.
    for (auto& unit : mUnits)
        unit->term();
    mUnits.clear();
    qorUIGroupDialog::term();
}

std::shared_ptr<qorUIGroup> createLayoutConfigDialog(std::shared_ptr<qorLayerMaster> master)
{
    // The new dialog is not ready to paint: openLayoutSelection gives it its viewer and sets
    // mReady once the group exists.
    return std::make_shared<qorLayoutConfigDialog>(master);
}

// With max 3, one row of two images gives rows 1 and columns 2; both may grow, so the grid has 1 +
// 2 = 3 rows and 2 + 2 = 4 columns. The width is then 3 + 4 × 53 = 215 and the height 3 + 3 × 53 =
// 162. Without records and with room to grow the grid is 2 by 2, all free.
void qorLayoutConfigDialog::setLayoutInfo(const std::vector<rowColInfo>& records, int32_t max)
{
    mMaxRowCol = max;
    // Positions count from 0, so the number of rows is the highest row plus one; gaps between
    // occupied rows count too.
    int32_t rows = 0, columns = 0;
    for (const auto& record : records) {
        rows = std::max(rows, record.mRow + 1);
        columns = std::max(columns, record.mColumn + 1);
    }
    // While the layout may grow, a free row (column) lies before and after it.
    mRowTopInsert = rows < max ? 1 : 0;
    mUIRowCount = rows + 2 * mRowTopInsert;
    mColumnLeftInsert = columns < max ? 1 : 0;
    mUIColumnCount = columns + 2 * mColumnLeftInsert;

    // Everything starts as a fresh record, whose index -1 means free; the loop over the records
    // then fills in only the occupied positions.
    mLayoutInfo.assign(static_cast<size_t>(mUIRowCount) * static_cast<size_t>(mUIColumnCount), rowColInfo{});
    for (int32_t r = 0; r < mUIRowCount; ++r)
        for (int32_t c = 0; c < mUIColumnCount; ++c) {
            auto& cell = mLayoutInfo[static_cast<size_t>(r * mUIColumnCount + c)];
            cell.mRow = r;
            cell.mColumn = c;
        }
    for (const auto& record : records) {
        const int32_t r = record.mRow + mRowTopInsert, c = record.mColumn + mColumnLeftInsert;
        // The signs are tested on the record's own values: with an extra row, a row of -1 would
        // shift to 0 and pass as a valid grid row. When two records share a position, the later
        // one stands.
        if (record.mRow < 0 || record.mColumn < 0 || r >= mUIRowCount || c >= mUIColumnCount)
            continue;
        auto& cell = mLayoutInfo[static_cast<size_t>(r * mUIColumnCount + c)];
        cell.mIndexInList = record.mIndexInList;
        cell.mHasImageFolder = record.mHasImageFolder;
    }
    // One margin at the leading edge, then a cell and a margin for each column; the height follows
    // the same rule.
    mWidth = mUnitMargin + mUIColumnCount * (mUnitMargin + mUnitSize);
    mHeight = mUnitMargin + mUIRowCount * (mUnitMargin + mUnitSize);
}

void qorLayoutConfigDialog::layoutUnit(const std::shared_ptr<qorLayoutUnit>& unit)
{
    // The dialog's current rectangle is read at each call, so laying the cells out again makes
    // them follow the dialog.
    qorRect rect = getRect();
    unit->updateBox(rect, true);
}

void qorLayoutConfigDialog::buildUnitsRects()
{
    // A rebuild starts from nothing: the old cells are ended first, and they stay gone even when
    // the master no longer exists.
    for (auto& unit : mUnits)
        unit->term();
    mUnits.clear();
    auto master = mLayerMaster.lock();
    if (!master)
        return;
    // No cell is highlighted in a grid of three by three, so a click on an image there queues a
    // replacement and not a removal. A layout of a single image with room to grow has this grid,
    // as 1 + 2 × 1 is 3 each way.
    const bool threeByThree = mUIRowCount == 3 && mUIColumnCount == 3;
    for (int32_t r = 0; r < mUIRowCount; ++r) {
        for (int32_t c = 0; c < mUIColumnCount; ++c) {
            const size_t at = static_cast<size_t>(r * mUIColumnCount + c);
            // Guards against counts that are larger than the stored description; the cells made so
            // far are kept.
            if (at >= mLayoutInfo.size())
                return;
            const rowColInfo& record = mLayoutInfo[at];
            // The index decides first: a position with index -1 is free whatever its folder flag
            // says.
            const int32_t type = record.mIndexInList == -1 ? qorLayoutUnit::kFree
                                 : record.mHasImageFolder  ? qorLayoutUnit::kImage
                                                           : qorLayoutUnit::kImageWithoutFolder;
            auto unit = std::make_shared<qorLayoutUnit>(master, type);
            unit->mHighlighted = !threeByThree && record.mIndexInList == mClickedThumbIndexInList;
            unit->mRow = r;
            unit->mColumn = c;
            unit->mColor = kSwatchColour;
            unit->mBorderColor = kSwatchBorder;
            // Relative to the dialog and unscaled: column 0 starts at 3, column 1 at 3 + 53 = 56.
            unit->mBox.mX = std::to_string(mUnitMargin + c * (mUnitMargin + mUnitSize));
            unit->mBox.mY = std::to_string(mUnitMargin + r * (mUnitMargin + mUnitSize));
            unit->mBox.mW = unit->mBox.mH = std::to_string(mUnitSize);
            layoutUnit(unit);
            // Each cell has a rectangle object of its own for its fills and its hover border. Its
            // opacity is copied from the dialog here and again at each paint.
            auto drawing = std::make_shared<qorUIObjectRect>(master, nullptr);
            drawing->mLayer = master->findUIObjects();
            drawing->setOpacity(static_cast<int>(mOpacity));
            unit->mDrawingBox = drawing;
            unit->setOpacity(static_cast<int>(mOpacity));
            mUnits.push_back(unit);
        }
    }
}

void qorLayoutConfigDialog::setViewer(const std::shared_ptr<qorViewer>& viewer) { mViewer = viewer; }

void qorLayoutConfigDialog::onUpdateProperties()
{
    // The cells are built once, from the class-wide description, so setLayoutInfo must have run
    // before the group is created. A later change of the description does not reach cells that
    // already exist.
    if (mUnits.empty())
        buildUnitsRects();
    qorUIGroupDialog::onUpdateProperties();
    // The group's own box is a transparent cover of the view: its panel, band and cancel
    // button are its objects, which are shown and take the pointer.
    mVisible = true;
    // Set after the base's update because the group's description says visible='false', and these
    // values are the ones that have to stand.
    mBackgroundVisible = false;
    mMouseEventsOnInvisible = true;
    for (auto& unit : mUnits)
        layoutUnit(unit);
}

void qorLayoutConfigDialog::onPaintOpenGLContext()
{
    // Stays unset until openLayoutSelection has handed over the viewer, so a dialog that is still
    // being set up paints nothing.
    if (!mReady)
        return;
    // The objects are placed from the view's origin: the dialog's own box is emptied while
    // the base paints them.
    const qorRect absolute = mBox.mAbsolute, overloaded = mBox.mOverloaded;
    mBox.mAbsolute = mBox.mOverloaded = qorRect{};
    qorUIGroupDialog::onPaintOpenGLContext();
    // The saved rectangles go back before the cells are handled; left empty, they would lose the
    // dialog's place for everything after this paint.
    mBox.mAbsolute = absolute;
    mBox.mOverloaded = overloaded;
    for (auto& unit : mUnits) {
        unit->mColor = unit->isSelected() ? kSelectedColour : kSwatchColour;
        if (unit->mDrawingBox)
            unit->mDrawingBox->setOpacity(static_cast<int>(mOpacity));
        // Opacity and box are refreshed before the cell draws, since both enter into its colours
        // and its position.
        unit->setOpacity(static_cast<int>(mOpacity));
        layoutUnit(unit);
        unit->renderPlainMode();
    }
}

bool qorLayoutConfigDialog::mouseMoved(const qorTransformVector& point)
{
    const qorViewPoint p = viewPointOf(point);
    if (!insideRect(getRect(), p))
        return false;
    // All cells hear of the move, not just the one hit, so that the cell the pointer came from
    // drops its hover state.
    for (auto& unit : mUnits)
        unit->mouseMoved(p);
    return true;
}

bool qorLayoutConfigDialog::mousePressed(bool pressed, const qorTransformVector& point)
{
    if (!insideRect(getRect(), viewPointOf(point)))
        return false;
    // The command is queued on release, not on press. A release on a cell ends here; a press, or a
    // release between the cells, goes on to the base class. Either way the event counts as taken
    // once it lies inside the dialog.
    if (!pressed && onClick(point, false))
        return true;
    qorUIGroupDialog::mousePressed(pressed, point);
    return true;
}

bool qorLayoutConfigDialog::onClick(const qorTransformVector& point, bool flag)
{
    const qorViewPoint p = viewPointOf(point);
    auto found = std::find_if(mUnits.begin(), mUnits.end(), [&](const auto& unit) { return unit->contains(p); });
    if (found == mUnits.end() || flag)
        return false;
    auto unit = *found;
    unit->setSelected(true);
    // The extra rows and columns are addressed as -1 and as the layout's row or column count.
    const std::string place = std::to_string(mClickedThumbIndexInList) + "," +
                              std::to_string(unit->mRow - mRowTopInsert) + "," +
                              std::to_string(unit->mColumn - mColumnLeftInsert) + ")";
    std::string command;
    switch (unit->mCellType) {
    case qorLayoutUnit::kFree:
    case qorLayoutUnit::kImageWithoutFolder: command = "addImage2Layout(" + place; break;
    case qorLayoutUnit::kImage:
        // The index sent is that of the clicked thumbnail, not of the image in the cell. For a
        // removal the two are equal, because that is what highlights the cell.
        command = (unit->mHighlighted ? "removeImageFromLayout(" : "replaceImageInLayout(") + place;
        break;
    default: break;
    }
    if (!command.empty())
        if (auto master = mLayerMaster.lock())
            master->addDelayedAction(command);
    // A cell was hit, so the click counts as handled even if no command could be queued.
    return true;
}

// ---- the viewer's side ----

void qorViewer::openLayoutSelection(int32_t index)
{
    // An open dialog goes first: the grid description is shared by the class and is about to be
    // overwritten.
    cancelLayoutSelection();
    // Has to be set before createGroup, as the cells compare their own index with it when they are
    // built.
    qorLayoutConfigDialog::mClickedThumbIndexInList = index;

    std::vector<rowColInfo> records;
    for (const auto& img : mImages) {
        // Temporary items get no cell and do not enlarge the grid.
        if (!img || img->mIsTemporary)
            continue;
        rowColInfo record;
        record.mRow = img->mPosition.mRow;
        record.mColumn = img->mPosition.mColumn;
        // A placeholder keeps the grid's size but shows no image: its cell is free.
        record.mIndexInList = img->mIsEmpty ? -1 : img->mPosition.mListIndex;
        record.mHasImageFolder = !img->mIsEmpty && !img->localFolder().empty();
        records.push_back(record);
    }
    // The one limit serves for rows and columns alike. The call also sets the width and height
    // that the descriptions below are built from.
    qorLayoutConfigDialog::setLayoutInfo(records, kMaxRows);

    auto layer = ui();
    // The type has to be known before createGroup meets type='layoutConfig' in the description.
    if (layer)
        layer->addCreateCustomGroupElement("layoutConfig", &createLayoutConfigDialog);

    const int32_t width = qorLayoutConfigDialog::mWidth, height = qorLayoutConfigDialog::mHeight;
    int32_t centre = 0;
    // The thumbnail's left edge is in scaled pixels and is turned back into unscaled units. With
    // an edge at 100 and a width of 215 the centre is 100 + 107 + 2 = 209, and x becomes 102, just
    // right of that edge. An edge of 0 means no thumbnail position, and the view's middle is
    // taken.
    if (qorThumbnailBar::mClickedThumbLeft != 0)
        centre = uiScaler::reverseScaleValue(static_cast<int>(qorThumbnailBar::mClickedThumbLeft)) + width / 2 + 2;
    else
        centre = uiScaler::reverseScaleValue(static_cast<int>((mViewRect.left + mViewRect.right) / 2));
    const int32_t x = centre - width / 2;
    const std::string xs = std::to_string(x);

    auto wrap = [](const std::string& body) { return "<root>" + body + "</root>"; };
    // The group's own box shares its x with the panel, because the cells are laid out in the
    // former and have to appear on the latter.
    const std::string content = wrap("<HBox visible='false' x='" + xs +
                                     "' y='0' width='100%' height='100%' color='rgba(0%,0%,0%,0%)' "
                                     "fadeEffect='false'></HBox>");
    // The panel is 32 higher than the grid to leave room for the band with the cancel button.
    const std::string mainPanel =
        wrap("<HBox x='" + xs + "' y='0' width='" + std::to_string(width) + "' height='" + std::to_string(height + 32) +
             "' align='top' spacing='4' cornerSize='0' shadow='on' shadowSize='10' color='rgba(20%,20%,20%,90%)' "
             "fadeEffect='false'></HBox>");
    const std::string lowerBand =
        wrap("<HBox x='" + xs + "' y='" + std::to_string(height) + "' width='" + std::to_string(width) +
             "' height='32' shadow='off' color='rgba(15%,15%,15%,100%)'/>");
    // The button is 100 wide, hence the centre less 50, and sits 5 below the top of the band. The
    // translated label is escaped because it stands inside an attribute.
    const std::string cancelButton =
        wrap("<VBox x='" + std::to_string(centre - 50) + "' y='" + std::to_string(height + 5) +
             "' disableAfterClick='true' onClick='cancelLayoutSelection()' width='100' height='20' shadow='on' "
             "shadowSize='4' color='rgba(15%,15%,15%,100%)' overHighlight='rgba(40%,40%,40%,100%)' "
             "clickHighlight='rgba(0%,0%,90%,100%)'/>"
             "<textField id='label' y='0' height='15' margin='0' width='100%' align='center' color='white' "
             "fontSize='13' notexture='false' text='" +
             xmlEscape(ApplicationServices::translate("CANCEL")) + "'/>");
    // Base64 lets a description with quotes and angle brackets of its own sit inside a quoted
    // attribute.
    auto object64 = [](const std::string& id, const std::string& description) {
        return "<object64 id='" + id + "' needsAlignment='false' visible='true' content='" +
               Base64::encode(description) + "' type='rect'/>";
    };
    const std::string description =
        wrap("<groupBox id='layoutSelection' content='" + Base64::encode(content) + "' type='layoutConfig'/>" +
             object64("lsMain", mainPanel) + object64("lsLow", lowerBand) + object64("lsCancel", cancelButton));

    auto group = createGroup(description, true);
    auto dialog = std::dynamic_pointer_cast<qorLayoutConfigDialog>(group);
    // Nothing was created: mLayoutSelectionOpen stays false, as cancelLayoutSelection left it.
    if (!group)
        return;
    if (dialog) {
        dialog->setViewer(self());
        // Comes after setViewer, as it is what lets the dialog paint.
        dialog->mReady = true;
    }
    setGroupProperty("layoutSelection", "priority", "5");
    mLayoutSelectionOpen = true;
}

void qorViewer::cancelLayoutSelection()
{
    // Also called when no dialog is open, at the start of each openLayoutSelection.
    removeGroup("layoutSelection");
    mLayoutSelectionOpen = false;
}

// Row and column are layout positions as onClick writes them: -1 stands for a new one before the
// first, the current count for one after the last.
void qorViewer::addImage2Layout(int32_t index, int32_t row, int32_t column)
{
    putImageInLayout(index, row, column, false, "addImage2Layout");
}

void qorViewer::replaceImageInLayout(int32_t index, int32_t row, int32_t column)
{
    putImageInLayout(index, row, column, true, "replaceImageInLayout");
}

void qorViewer::putImageInLayout(int32_t index, int32_t row, int32_t column, bool replace, const char* caller)
{
    auto image = proofImages::getProofImageByIndex(mViewerParams.get(), index);
    auto img = makeLayoutImage(self(), index);
    // Both are needed: the image for its id and location, the item to be placed. Nothing in the
    // layout has been touched yet.
    if (!image || !img)
        return;
    // This flag belongs to the class, so it holds for other items too, and it stays cleared on
    // every way out of the function.
    qorImg::mLoadImageLayoutPositionAtSetup = false;
    if (replace)
        for (const auto& current : mImages)
            if (current && !current->mIsEmpty && current->mPosition.mRow == row &&
                current->mPosition.mColumn == column && current->proofImageId() == image->proofImageID) {
                // The cell shows this very image: nothing to replace.
                layoutChanged();
                return;
            }
    // Joined as they are, with no separator added between server and location.
    const std::string source = mViewerParams->server + image->imageLocation;
    // The item is placed before it is connected to its source. When the placement fails, the item
    // is simply let go and no image is requested.
    const bool placed = replace ? replaceImgAt(img, index, row, column) : insertImgAt(img, index, row, column);
    if (!placed) {
        gLog.printf("%s: no %s at row %d column %d\n", caller, replace ? "image" : "place", row, column);
        return;
    }
    connectImg2Source(img, index, source);
    // Reached only after a successful placement, so the layout is not reported as changed when
    // nothing was placed.
    layoutChanged();
}
