/*
 * Keeps a row of thumbnail tiles in step with the open folder, the opened multi-page files, the
 * selection and the sign-off badges, and works out how far the row scrolls. Tiles are addressed by
 * position in mThumbs, which enumerateAllThumbs rebuilds from the group's objects. The same
 * position also picks the proof image in updateThumbStatus, so the two orders have to agree.
 * Painting refreshes mVisibleThumbs, and the scroll bar set-up and the centring measure the row by
 * its first and last entries. Folder changes and file opening both decide tile visibility, and
 * both take the viewer's filters into account.
 */
#include "viewer/core/qorThumbnailBar.h"

#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorLayerWidget.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qorUIScrollBar.h"
#include "server/qorProofImage.h"
#include "server/qorServerPrefs.h"
#include "server/qorViewerParams.h"
#include "viewer/core/qorUIObjectThumb.h"
#include "viewer/core/qorViewer.h"

#include <algorithm>
#include <cstdlib>

int32_t qorThumbnailBar::mClickedThumbLeft = 0;

namespace {

// The badge icons of the sign-off model "6.2" and of the older models.
struct StatusIcons {
    const char* status;
    // A null name means that the model has no icon of its own for this status; the lookup then
    // falls back to the status text.
    const char* model62;
    const char* older;
};
constexpr StatusIcons kStatusIcons[] = {
    {"In Review", "inReview_new", "inReview"},        {"Not Yet Reviewed", "notYetReviewed_new", "notYetReviewed"},
    {"Approved", "signoffsAccepted", nullptr},        {"Rejected", "signoffsRejected", nullptr},
    {"Signoffs Pending", nullptr, "signoffsPending"}, {"Signoffs Complete", nullptr, "signoffsComplete"},
};

} // namespace

// Gives "signoffsAccepted" for "Approved" under model "6.2", but "Approved" itself under another
// model, because that column is null. A status that is not in the table also comes back unchanged.
// The comparison is exact, including case.
std::string thumbStatusIconName(const std::string& status, const std::string& signoffModel)
{
    const bool model62 = signoffModel == "6.2";
    for (const StatusIcons& entry : kStatusIcons)
        if (status == entry.status) {
            const char* icon = model62 ? entry.model62 : entry.older;
            return icon ? icon : status;
        }
    return status;
}

// Works out the scroll value that puts the tile's middle in the middle of the window. With a row
// from 0 to 1000, a half width of 100 and a range of 1, a tile from 400 to 500 gives a window
// start of 350 and a travel of 800, so the value is 0.4375.
float thumbCentredScrollValue(double tileLeft, double tileRight, double firstLeft, double lastRight, double halfWidth,
                              float range, float currentValue)
{
    const double travel = lastRight - firstLeft - 2 * halfWidth;
    // The tiles do not reach past the window: there is nothing to scroll over.
    if (travel <= 0)
        return currentValue;
    double left = tileLeft + (tileRight - tileLeft) * 0.5 - halfWidth;
    // Tiles near either end cannot be centred, so the window stops at the row's edge and the
    // result stays between 0 and range. In a row from 0 to 1000 with a half width of 100, a last
    // tile from 900 to 1000 asks for 850 and gets 800, the full range. The positive travel ensures
    // that the second clamp cannot undo the first.
    if (left < firstLeft)
        left = firstLeft;
    if (left + 2 * halfWidth > lastRight)
        left = lastRight - 2 * halfWidth;
    return static_cast<float>((left - firstLeft) / travel * range);
}

qorThumbnailBar::qorThumbnailBar(const std::shared_ptr<qorLayerMaster>& master) : qorUIGroup(master) {}

qorThumbnailBar::~qorThumbnailBar() = default;

void qorThumbnailBar::term() { qorUIGroup::term(); }

void qorThumbnailBar::onAlignObjects() { qorUIGroup::onAlignObjects(); }

std::string qorThumbnailBar::getPropertyValue(const std::string& name) { return qorUIGroup::getPropertyValue(name); }

void qorThumbnailBar::setClipRect() { mClipRect = getRect(); }

bool qorThumbnailBar::isVisible()
{
    if (mOpacity == 0)
        return false;
    auto master = layerMaster();
    auto viewer = master ? master->KXGetViewer() : nullptr;
    return viewer && viewer->mConfig.thumbnailsBarEnabled;
}

void qorThumbnailBar::onPaintOpenGLContext()
{
    if (!isVisible())
        return;
    // Has to come before the group paints, so that scroll calculations use the tiles shown now and
    // not those of an earlier frame.
    enumerateVisibleThumbs();
    qorUIGroup::onPaintOpenGLContext();
    if (mSeparator) {
        qorRect r = getRect();
        mSeparator->updateBox(r, true);
        mSeparator->onPaintOpenGLContext();
    }
}

// Does its work once per request. With no visible tiles the pending flag stays set, so a later
// call tries again. A result of false can also mean that nothing was pending.
bool qorThumbnailBar::checkEnableScrollbar()
{
    if (!mScrollBarsPending || mVisibleThumbs.empty())
        return false;
    // The front tile supplies the left end of the row and the back tile the right end, so the list
    // must be in layout order.
    const qorRect first = mVisibleThumbs.front()->getRect(false);
    const qorRect last = mVisibleThumbs.back()->getRect(false);
    const qorRect r = getRect();
    bool enabled = false;
    if (mHorizontalScrollBar) {
        mHorizontalScrollBar->mParentRectOverride = r;
        const qorScrollRange range = computeScrollRange(first.left, last.right, mExtraScrollLength, r.right - r.left);
        mHorizontalScrollRange = range.range;
        mHorizontalScrollBar->setTravelRangeRatio(range.ratio);
        enabled = mHorizontalScrollBar->isEnabled();
        // A bar that appeared or disappeared changes the room of the tiles.
        mLayoutPending = mHorizontalScrollBar->mRatioCrossed1;
    }
    mScrollBarsPending = false;
    return enabled;
}

void qorThumbnailBar::setPropertyValue(const std::string& name, const std::string& value)
{
    // This property only opens a file; closing goes through setFileOpen. Text that does not start
    // with a number is read as file id 0.
    if (name == "openFile") {
        setFileOpen(std::atoi(value.c_str()), true);
        onAlignObjects();
        return;
    }
    qorUIGroup::setPropertyValue(name, value);
}

bool qorThumbnailBar::checkDocking(const qorTransformVector& point)
{
    if (mOpacity != 0)
        return qorUIGroup::checkDocking(point);
    auto master = layerMaster();
    auto viewer = master ? master->KXGetViewer() : nullptr;
    if (!viewer)
        return false;
    auto panel = viewer->getCurrentPanel();
    if (!panel)
        return qorUIGroup::checkDocking(point);
    // The faded-out bar does not come back while the pointer is over the side panel.
    if (insideRect(panel->getRect(), viewPointOf(point)))
        return false;
    return qorUIGroup::checkDocking(point);
}

// Folder 0 is the top level: the folder tiles show and the home tile is hidden. In a folder with a
// positive id this is reversed, and the home tile carries that folder's name and leads back. File
// tiles show only in their own folder, with later pages also needing their file to be open.
void qorThumbnailBar::selectFolder(int32_t folderId)
{
    // Stored before the viewer is looked up, because setFileOpen later filters pages against this
    // folder.
    mCurrentFolder = folderId;
    auto master = layerMaster();
    auto viewer = master ? master->KXGetViewer() : nullptr;
    if (!viewer)
        return;
    for (auto& thumb : mThumbs) {
        if (!thumb->mIsFolder) {
            thumb->setVisible(thumb->mFolderID == folderId && fileShowsThumb(*thumb));
        } else if (!thumb->mHome) {
            thumb->setVisible(folderId == 0);
        } else if (folderId > 0) {
            thumb->setFolderText(viewer->mViewerParams ? viewer->mViewerParams->getProofFolderName(folderId) : "");
            thumb->setFolderInfo("Click to go Back");
            thumb->setVisible(true);
        } else {
            thumb->setVisible(false);
        }
    }
    // The search and the status filter in force hold in the folder opened as well.
    if (!viewer->mConfig.imageSearchText.empty() || !viewer->mConfig.signoffStatusFilter.empty())
        viewer->applyFiltersToThumbs();
}

void qorThumbnailBar::unselectAll()
{
    for (auto& thumb : mThumbs)
        thumb->mSelected = thumb->mInLayout = false;
}

std::shared_ptr<qorUIObjectThumb> qorThumbnailBar::getSelectedThumb()
{
    for (auto& thumb : mThumbs)
        if (thumb->mSelected)
            return thumb;
    return nullptr;
}

// The old selection is dropped first, so a negative position, or one past the end, leaves no tile
// selected.
void qorThumbnailBar::selectThumb(int32_t position, bool centre)
{
    unselectAll();
    if (position < 0)
        return;
    if (position < static_cast<int32_t>(mThumbs.size())) {
        auto& thumb = mThumbs[position];
        thumb->mSelected = thumb->mInLayout = true;
        if (centre)
            centerScrollToThumb(thumb);
    }
    setNeedsDisplay();
}

// Relies on the visible list from the last enumeration. Half the scroll bar's width stands for
// half the window, and a row that fits leaves the bar's value alone.
void qorThumbnailBar::centerScrollToThumb(const std::shared_ptr<qorUIObjectThumb>& thumb)
{
    if (!thumb || mVisibleThumbs.empty() || !mHorizontalScrollBar)
        return;
    const qorRect t = thumb->getRect(false);
    const qorRect first = mVisibleThumbs.front()->getRect(false);
    const qorRect last = mVisibleThumbs.back()->getRect(false);
    const qorRect& barRect = mHorizontalScrollBar->mBox.mAbsolute;
    const double half = (barRect.right - barRect.left) * 0.5;
    auto& bar = *mHorizontalScrollBar;
    // The bar's value runs over [0, maximum]; the group scrolls by its position in it.
    bar.mValue = thumbCentredScrollValue(t.left, t.right, first.left, last.right, half, bar.mMaximum, bar.mValue);
}

// A negative view index marks the tile as selected and in the layout; 0 to 8 marks it as in the
// layout only. For example, -1 selects, 3 does not, and 9 changes nothing.
void qorThumbnailBar::setThumbIndexInView(int32_t position, int32_t viewIndex)
{
    if (viewIndex > 8 || position < 0)
        return;
    if (position < static_cast<int32_t>(mThumbs.size())) {
        auto& thumb = mThumbs[position];
        thumb->mInLayout = true;
        thumb->mSelected = viewIndex < 0;
    }
    setNeedsDisplay();
}

void qorThumbnailBar::setAllThumbIndexInView(const std::vector<int32_t>& positions,
                                             const std::vector<int32_t>& viewIndices)
{
    for (size_t i = 0; i < mThumbs.size(); ++i)
        if (std::find(positions.begin(), positions.end(), static_cast<int32_t>(i)) == positions.end())
            mThumbs[i]->mSelected = mThumbs[i]->mInLayout = false;
    // Only complete pairs are applied. With positions {2, 5} and view indices {-1}, tile 2 becomes
    // selected and tile 5 keeps its flags.
    const size_t pairs = std::min(positions.size(), viewIndices.size());
    for (size_t i = 0; i < pairs; ++i)
        setThumbIndexInView(positions[i], viewIndices[i]);
}

void qorThumbnailBar::runClickActionForThumb(int32_t fileId, int32_t pageNumber)
{
    for (auto& thumb : mThumbs)
        if (thumb->mFileID == fileId && thumb->mPageNumber == pageNumber) {
            thumb->checkRunAction(false, true);
            return;
        }
}

void qorThumbnailBar::updateAllThumbsStatus()
{
    for (size_t i = 0; i < mThumbs.size(); ++i)
        updateThumbStatus(static_cast<int32_t>(i));
}

void qorThumbnailBar::updateThumbStatus(int32_t position)
{
    auto master = layerMaster();
    auto viewer = master ? master->KXGetViewer() : nullptr;
    if (!viewer || position < 0 || position >= static_cast<int32_t>(mThumbs.size()))
        return;
    // The tile's position doubles as the image index. If no image is found, the previous badge
    // stays.
    auto image = proofImages::getProofImageByIndex(viewer->mViewerParams.get(), position);
    if (!image)
        return;
    auto& thumb = mThumbs[position];
    const std::string status = image->getSignoffStatus();
    thumb->mSignoffStatus = status;
    const qorServerPrefs* prefs = viewer->serverPrefs();
    // Without server preferences the model is empty, which selects the older icon set.
    thumb->setStatusMark(thumbStatusIconName(status, prefs ? prefs->signoffModel : std::string()), status);
}

// The order of mObjects becomes the position numbering that other methods take as arguments, so
// this has to run again after tiles are added, removed or reordered.
void qorThumbnailBar::enumerateAllThumbs()
{
    mThumbs.clear();
    for (auto& object : mObjects)
        if (object && object->mType == "thumb")
            if (auto thumb = std::dynamic_pointer_cast<qorUIObjectThumb>(object))
                mThumbs.push_back(thumb);
}

// At zero opacity the list stays empty, which makes the scroll bar set-up and the centring return
// early.
void qorThumbnailBar::enumerateVisibleThumbs()
{
    mVisibleThumbs.clear();
    if (mOpacity == 0)
        return;
    for (auto& thumb : mThumbs)
        if (thumb->isVisible())
            mVisibleThumbs.push_back(thumb);
}

bool qorThumbnailBar::isFileOpen(int32_t fileId) const { return mOpenFiles.count(fileId) > 0; }

// Page 3 of file 12 passes only while 12 is in mOpenFiles; a first page passes regardless. The
// folder is not tested here, so callers check it themselves.
bool qorThumbnailBar::fileShowsThumb(const qorUIObjectThumb& thumb) const
{
    return thumb.mIsFolder || thumb.mPageNumber <= 1 || isFileOpen(thumb.mFileID);
}

// The open set is updated before the tiles, so a later selectFolder reaches the same answer
// through fileShowsThumb. Without a viewer there are no filters to ask, and opening shows each
// later page.
void qorThumbnailBar::setFileOpen(int32_t fileId, bool open)
{
    if (open)
        mOpenFiles.insert(fileId);
    else
        mOpenFiles.erase(fileId);
    auto master = layerMaster();
    auto viewer = master ? master->KXGetViewer() : nullptr;
    for (auto& thumb : mThumbs) {
        if (thumb->mFileID != fileId)
            continue;
        if (thumb->mPageNumber == 1) {
            // The first page of a multi-page file carries the button.
            if (!thumb->mFileOpenIcon.empty())
                thumb->buildContent();
            if (thumb->mFileButton)
                thumb->mFileButton->setBitmapState(open ? 2 : 1);
        } else {
            thumb->setPropertyValue("thumbName", "(page " + std::to_string(thumb->mPageNumber) + ")");
            // An opened file shows the pages that the search and the status filter let
            // through, under the names they now carry, as the filters themselves would.
            thumb->setVisible(open && (!viewer || viewer->thumbPassesFilters(*thumb, mCurrentFolder)));
        }
    }
    // Pages have appeared or vanished by now, so the row is aligned after the loop and not per
    // tile.
    onAlignObjects();
}
