// The viewer's navigation: its commands from the tiles, the tool bar and the layout selection
// dialog, the moves between images, pages and files, the navigation buttons,
// the thumbnail drag onto the layout and the start and end of compare mode.
#include "viewer/core/qorViewer.h"

#include "foundation/logz.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "server/qorProofImage.h"
#include "viewer/core/qorThumbnailBar.h"
#include "viewer/core/qorUIObjectThumb.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {
logz gNavLog("qorViewerNavigation");

using Args = std::vector<std::string>;

// "changeURL": goes to the image with that key, keeping the number of views and their step.
void goToImageKey(qorViewer& viewer, const std::string& key)
{
    viewer.closeContextMenu();
    viewer.unSplitAnyFx();
    const auto record = viewer.pageRecord();
    const int32_t found = viewer.getProofImageIndex(key);
    if (found < 0)
        return;
    auto selected = viewer.selectedImg();
    if (!selected || selected->mPosition.mListIndex == found)
        return;
    viewer.mCenterSelectedThumb = false;
    qorImg::mLoadImageLayoutPositionAtSetup = false;
    viewer.navigateToImage(0, found, record[0], record[1]);
    viewer.splitViewCloneOriginal();
    viewer.layoutChanged();
}

int32_t intArg(const Args& args, size_t i) { return static_cast<int32_t>(std::atoi(args[i].c_str())); }

// One command of the dispatcher: its name, how many arguments it reads and what it does.
struct NavigationCommand {
    const char* name;
    size_t arguments;
    void (*run)(qorViewer& viewer, const Args& args);
};

// Page and file moves do nothing while the print-process editor is open; the command is
// still taken.
void unlessEditing(qorViewer& viewer, void (qorViewer::*move)())
{
    if (!viewer.isPrintProcessEditorUp())
        (viewer.*move)();
}

const NavigationCommand kCommands[] = {
    {"addImage2Layout", 3,
     [](qorViewer& v, const Args& a) {
         v.addImage2Layout(intArg(a, 0), intArg(a, 1), intArg(a, 2));
         v.cancelLayoutSelection();
     }},
    {"replaceImageInLayout", 3,
     [](qorViewer& v, const Args& a) {
         v.replaceImageInLayout(intArg(a, 0), intArg(a, 1), intArg(a, 2));
         v.cancelLayoutSelection();
     }},
    // Row and column come with the command but the list index alone names the image.
    {"removeImageFromLayout", 3,
     [](qorViewer& v, const Args& a) {
         v.removingImgFromLayout(intArg(a, 0), nullptr, nullptr);
         v.layoutChanged();
         v.cancelLayoutSelection();
     }},
    {"openLayoutSelection", 1,
     [](qorViewer& v, const Args& a) {
         if (v.isPrintProcessEditorUp())
             return;
         v.closeContextMenu();
         v.unSplitAnyFx();
         v.openLayoutSelection(intArg(a, 0));
     }},
    {"cancelLayoutSelection", 0, [](qorViewer& v, const Args&) { v.cancelLayoutSelection(); }},
    {"changeURL", 1, [](qorViewer& v, const Args& a) { goToImageKey(v, thumbImageKeyFromArgument(a[0])); }},
    {"selectFolder", 1,
     [](qorViewer& v, const Args& a) {
         if (auto bar = v.thumbnailsBar())
             bar->selectFolder(intArg(a, 0));
     }},
    {"nextPage", 0, [](qorViewer& v, const Args&) { unlessEditing(v, &qorViewer::navigateToNextPage); }},
    {"previousPage", 0, [](qorViewer& v, const Args&) { unlessEditing(v, &qorViewer::navigateToPreviousPage); }},
    {"firstPage", 0, [](qorViewer& v, const Args&) { unlessEditing(v, &qorViewer::navigateToFirstPage); }},
    {"lastPage", 0, [](qorViewer& v, const Args&) { unlessEditing(v, &qorViewer::navigateToLastPage); }},
    {"nextFile", 0, [](qorViewer& v, const Args&) { unlessEditing(v, &qorViewer::navigateToNextFile); }},
    {"previousFile", 0, [](qorViewer& v, const Args&) { unlessEditing(v, &qorViewer::navigateToPreviousFile); }},
    {"moveFloatingThumb", 3,
     [](qorViewer& v, const Args& a) { v.moveFloatingThumb(intArg(a, 0), intArg(a, 1), a[2]); }},
    {"validateFloatingThumb", 2, [](qorViewer& v, const Args& a) { v.validateFloatingThumb(a[0], intArg(a, 1)); }},
    {"discardFloatingThumb", 0, [](qorViewer& v, const Args&) { v.discardFloatingThumb(); }},
    {"delayedOnDragThumbAction", 4,
     [](qorViewer& v, const Args& a) {
         v.delayedOnDragThumbAction(intArg(a, 0), intArg(a, 1), intArg(a, 2), intArg(a, 3));
     }},
};
} // namespace

qorViewerCommands qorViewer::navigationCommands()
{
    qorViewerCommands rows;
    for (const NavigationCommand& entry : kCommands)
        rows.push_back(qorViewerCommand::simple(entry.name, entry.arguments, entry.run));
    return rows;
}

// ---- showing images ----

void qorViewer::navigateToImage(int32_t /*ignored*/, int32_t start, int32_t count, int32_t step)
{
    if (panelSelected() == "notes")
        uneditAllNotes();
    resetCompareEffects();
    dismissCurrentEditing();
    unSplitAnyFx();
    const qorImageSynch synch = getCurrentSynchParameters();
    if (mLayerMaster)
        if (auto bar = thumbnailsBar())
            bar->unselectAll();

    if (count == 0)
        count = 1;
    // The indices start, start + step, ...: count of them, while they stay on the side of
    // start + count × step the step points to. The layout has room for at most
    // kMaxCells of them.
    std::vector<int32_t> indices;
    if (step != 0 && (step > 0) == (count > 0)) {
        const int64_t limit = int64_t{start} + int64_t{count} * step;
        for (int64_t i = start; step > 0 ? i < limit : i > limit; i += step) {
            if (indices.size() >= static_cast<size_t>(kMaxCells))
                break;
            indices.push_back(static_cast<int32_t>(i));
        }
    }

    const int32_t images = proofImages::getProofImagesCount(mViewerParams.get());
    // Under the search or the status filter the views after the first go on over the
    // images whose tiles are shown; a view with none left falls past the end.
    if (filtersSet())
        for (size_t p = 1; p < indices.size(); ++p) {
            const int32_t before = indices[p - 1];
            const int32_t next = before >= 0 && before < images ? shownImageAfter(before, step) : before;
            indices[p] = next <= before ? images : next;
        }
    int32_t first = -1, last = -1;
    std::shared_ptr<qorProofImage> lastPlaced;
    for (size_t p = 0; p < indices.size(); ++p) {
        const int32_t i = indices[p];
        if (i < 0 || i >= images)
            continue;
        auto image = proofImages::getProofImageByIndex(mViewerParams.get(), i);
        if (!image)
            continue;
        auto img = setImageURL(static_cast<int32_t>(p), i, mViewerParams->server + image->imageLocation);
        if (!img)
            continue;
        if (first < 0) {
            selectImg(img);
            openParentFile("thumbnails", img->mPosition.mListIndex);
            selectThumb("thumbnails", img->mPosition.mListIndex);
            first = img->mPosition.mListIndex;
        }
        if (img->mPosition.mListIndex > last)
            last = img->mPosition.mListIndex;
        image->setImageAsViewed();
        img->mSynch = synch;
        if (mFxMode)
            img->setShowFx(true);
        lastPlaced = image;
    }

    layoutChanged();
    if (lastPlaced)
        if (auto bar = thumbnailsBar(); bar && bar->mCurrentFolder != lastPlaced->folderID)
            bar->selectFolder(lastPlaced->folderID);
    checkEnableNavigationButtons(first, last);
    calibrateIconNeedsUpdate();
    setObjectProperty("measureButton", "selected", "false");
}

// ---- pages and files ----

int32_t qorViewer::getSelectedImgIndex() const
{
    auto selected = selectedImg();
    return selected ? selected->mPosition.mListIndex : 0;
}

int32_t qorViewer::getNextFile(int32_t index) const
{
    const int32_t images = proofImages::getProofImagesCount(mViewerParams.get());
    for (int32_t i = std::max(index + 1, 0); i < images; ++i) {
        auto image = proofImages::getProofImageByIndex(mViewerParams.get(), i);
        if (image && image->pageNumber == 1)
            return i;
    }
    return -1;
}

int32_t qorViewer::getPreviousFile(int32_t index) const
{
    const int32_t images = proofImages::getProofImagesCount(mViewerParams.get());
    for (int32_t i = std::min(index, images) - 1; i >= 0; --i) {
        auto image = proofImages::getProofImageByIndex(mViewerParams.get(), i);
        if (image && image->pageNumber == 1)
            return i;
    }
    return -1;
}

int32_t qorViewer::shownImageFrom(int32_t index, int32_t direction) const
{
    const int32_t images = proofImages::getProofImagesCount(mViewerParams.get());
    if (index < 0 || index >= images)
        return index;
    for (int32_t i = index; i >= 0 && i < images; i += direction)
        if (!imageHiddenByFilters(i))
            return i;
    return -1;
}

bool qorViewer::filtersSet() const { return !mConfig.imageSearchText.empty() || !mConfig.signoffStatusFilter.empty(); }

int32_t qorViewer::shownImageAfter(int32_t index, int32_t count) const
{
    const int32_t images = proofImages::getProofImagesCount(mViewerParams.get());
    if (images <= 0)
        return -1;
    const int32_t firstShown = shownImageFrom(0, 1), lastShown = shownImageFrom(images - 1, -1);
    if (firstShown < 0)
        return -1;
    const int32_t direction = count < 0 ? -1 : 1;
    int32_t at = std::clamp(index, firstShown, lastShown);
    for (int32_t moved = 0; moved != count; moved += direction) {
        const int32_t next = shownImageFrom(at + direction, direction);
        if (next < 0 || next >= images)
            break;
        at = next;
    }
    return at;
}

std::array<int32_t, 4> qorViewer::pageRecord() const
{
    if (!filtersSet())
        return getConsecutiveViewsCount();
    // The shown images from one view's image to the next: 0, 2, 5 with 1, 3 and 4 hidden are
    // one step apart.
    const auto shownSteps = getConsecutiveViewsCount([this](int32_t from, int32_t to) {
        const int32_t direction = to < from ? -1 : 1;
        int32_t shown = 0;
        for (int32_t i = from + direction; i != to + direction; i += direction)
            if (!imageHiddenByFilters(i))
                shown += direction;
        return shown;
    });
    // Views that show images the filters hide (placed before the filters changed) have no
    // step in the shown images: their record counts every image.
    return shownSteps[1] > 0 ? shownSteps : getConsecutiveViewsCount();
}

namespace {
// A page starting at the index stops at the last full page, as the last-page button shows
// it: the cells past the end would go on showing images of the page left, and views in no
// order page navigation can step through again.
int32_t lastFullPageFrom(const qorViewer& viewer, int32_t to, int32_t views, int32_t step, int32_t images)
{
    if (to < 0 || step <= 0 || views <= 1)
        return to;
    return std::min(to, std::max(viewer.shownImageAfter(images - 1, -(views - 1) * step), 0));
}

// What every page and file move shares: it goes ahead only while the first image shown is
// in the layout; the target (or -1 for none) comes from the page record.
template <class Target>
void movePage(qorViewer& viewer, bool keepStoredPositions, Target target)
{
    if (!keepStoredPositions)
        qorImg::mLoadImageLayoutPositionAtSetup = false;
    viewer.unSplitAnyFx();
    const auto record = viewer.pageRecord();
    const int32_t views = record[0], step = record[1], first = record[2], last = record[3];
    if (viewer.getImgInList(first)) {
        const int32_t to = target(views, step, first, last);
        if (to >= 0) {
            viewer.mCenterSelectedThumb = true;
            viewer.navigateToImage(0, to, views, step);
        }
    }
    viewer.layoutChanged();
}
} // namespace

// The page moves land on images whose tiles the search and the status filter let through:
// from the page they would show they go on, in the direction of the move, past the images
// the filters hide from the bar.
void qorViewer::navigateToNextPage()
{
    const int32_t images = proofImages::getProofImagesCount(mViewerParams.get());
    movePage(*this, false, [this, images](int32_t views, int32_t step, int32_t first, int32_t last) {
        // A page of consecutive views goes on with the first shown image after it.
        int32_t to = shownImageAfter(first, 1);
        if (step == 1) {
            to = shownImageFrom(last + 1, 1);
            if (to < 0 || to >= images)
                to = shownImageAfter(images - 1, 0);
        }
        to = lastFullPageFrom(*this, to, views, step, images);
        return to == getSelectedImgIndex() ? -1 : to;
    });
}

void qorViewer::navigateToPreviousPage()
{
    movePage(*this, false, [this](int32_t views, int32_t step, int32_t first, int32_t) {
        const int32_t to = shownImageAfter(first, step == 1 ? -views : -1);
        return to == getSelectedImgIndex() ? -1 : to;
    });
}

void qorViewer::navigateToFirstPage()
{
    movePage(*this, false, [this](int32_t, int32_t, int32_t, int32_t) {
        const int32_t to = shownImageFrom(0, 1);
        return to != getSelectedImgIndex() ? to : -1;
    });
}

void qorViewer::navigateToLastPage()
{
    const int32_t images = proofImages::getProofImagesCount(mViewerParams.get());
    if (images == 0)
        return;
    movePage(*this, false, [this, images](int32_t views, int32_t step, int32_t, int32_t) {
        return shownImageAfter(images - 1, 1 - views * step);
    });
}

void qorViewer::navigateToNextFile()
{
    const int32_t images = proofImages::getProofImagesCount(mViewerParams.get());
    movePage(*this, false, [this, images](int32_t views, int32_t step, int32_t, int32_t last) {
        // A file near the end of the proof fills the page from the last full page on.
        const int32_t to = lastFullPageFrom(*this, getNextFile(last), views, step, images);
        return to == getSelectedImgIndex() ? -1 : to;
    });
}

void qorViewer::navigateToPreviousFile()
{
    movePage(*this, true, [this](int32_t, int32_t, int32_t first, int32_t) { return getPreviousFile(first); });
}

// ---- buttons, the bar's file and tile ----

void qorViewer::checkEnableNavigationButtons(int32_t first, int32_t last)
{
    auto flag = [](bool on) { return std::string(on ? "true" : "false"); };
    const int32_t images = proofImages::getProofImagesCount(mViewerParams.get());
    const auto items = std::count_if(mImages.begin(), mImages.end(), [](const auto& img) { return img != nullptr; });
    setObjectProperty("linkImages", "enabled", flag(items >= 2));
    const bool several = images >= 2;
    // The filters may leave no shown image before the first view or after the last one.
    const int32_t after = last >= 0 && last + 1 < images ? shownImageFrom(last + 1, 1) : 0;
    const bool shownBefore = first <= 0 || shownImageFrom(first - 1, -1) >= 0;
    const bool shownAfter = after >= 0 && after < images;
    for (const char* id : {"firstPage", "previousPage"})
        setObjectProperty(id, "enabled", flag(several && first != 0 && shownBefore));
    setObjectProperty("previousFile", "enabled", flag(several && first != 0));
    for (const char* id : {"lastPage", "nextPage"})
        setObjectProperty(id, "enabled", flag(several && last != images - 1 && shownAfter));
    setObjectProperty("nextFile", "enabled", flag(several && getNextFile(last) != -1));
    if (mCurrentProofImage) {
        setObjectProperty("goto", "enabled", flag(mCurrentProofImage->totalPages >= 2));
        setGoToPageValue(mCurrentProofImage->pageNumber);
    }
}

void qorViewer::openParentFile(const std::string& group, int32_t index)
{
    for (int32_t i = index; i >= 0; --i) {
        auto image = proofImages::getProofImageByIndex(mViewerParams.get(), i);
        if (!image || image->pageNumber != 1)
            continue;
        setGroupProperty(group, "openFile", std::to_string(image->parentFileID));
        return;
    }
}

void qorViewer::selectThumb(const std::string& /*group*/, int32_t index)
{
    if (!mLayerMaster)
        return;
    if (auto bar = thumbnailsBar())
        bar->selectThumb(index, mCenterSelectedThumb);
}

// ---- the thumbnail drag ----

void qorViewer::delayedOnDragThumbAction(int32_t fileId, int32_t page, int32_t x, int32_t y)
{
    fprintf(stderr, "delayedOnDragThumbAction x=%d, y=%d\n", x, y);
    auto bar = thumbnailsBar();
    if (!bar)
        return;
    const auto tiles = bar->mVisibleThumbs;
    auto tile = std::find_if(tiles.begin(), tiles.end(), [&](const auto& thumb) {
        return thumb && thumb->mFileID == fileId && thumb->mPageNumber == page;
    });
    if (tile == tiles.end() || (*tile)->mReleased)
        return;
    (*tile)->onDrag(qorTransformVector(static_cast<float>(x), static_cast<float>(y), false, false, mLayerMaster));
}

void qorViewer::moveFloatingThumb(int32_t x, int32_t y, const std::string& source)
{
    if (!mFloatingThumbActive) {
        resetCompareEffects();
        mFloatingThumbActive = true;
        hideDock(true);
    }
    const qorRect& r = mViewRect;
    if (r.left <= x && x < r.right && r.top <= y && y < r.bottom)
        enableTemporaryImg({static_cast<float>(x), static_cast<float>(y)}, source);
}

void qorViewer::validateFloatingThumb(const std::string& source, int32_t index)
{
    mFloatingThumbActive = false;
    hideDock(false);
    const qorImageSynch synch = getCurrentSynchParameters();
    // The tile sends its picture's address cut after the image's folder, without the
    // closing "/" of the location the server gives; connecting an item takes the last
    // character of its address for that "/", so an item made from the tile's text looks
    // for its files in a folder no reader takes. The dropped image opens from the address
    // a click opens it from: the server's address followed by the image's location.
    const auto image = proofImages::getProofImageByIndex(mViewerParams.get(), index);
    const std::string address = image ? mViewerParams->server + image->imageLocation : source;
    if (auto img = setTemporarySrc(address, index))
        img->mSynch = synch;
    fit();
    layoutChanged();
}

void qorViewer::discardFloatingThumb()
{
    mFloatingThumbActive = false;
    hideDock(false);
    releaseTemporarySrc();
}

// ---- after a change of the layout, and compare mode ----

void qorViewer::layoutChanged()
{
    storeShownCells();
    refreshThumbsIndicators();
    checkEnableCompareFunctions();
    const auto items = std::count_if(mImages.begin(), mImages.end(), [](const auto& img) { return img != nullptr; });
    setObjectProperty("linkImages", "enabled", items >= 2 ? "true" : "false");
    setObjectProperty("linkImages", "selected", mConfig.imagesSynchEnabled ? "true" : "false");
}

void qorViewer::startCompareMode()
{
    if (mViewMode == "compare")
        return;
    mViewMode = "compare";
    setMaxViewsCount(2);
    createToolBar();
    checkEnableOMI(mDisplayIndex, false);
    mConfig.imagesSynchEnabled = true;
    enableDock();
    checkEnableCompareFunctions();
}

void qorViewer::endCompareMode()
{
    if (mViewMode != "compare")
        return;
    mViewMode.clear();
    resetCompareEffects();
    createToolBar();
    checkEnableOMI(mDisplayIndex, false);
    setMaxViewsCount(9);
    toggleLinkImages();
    checkEnableCompareFunctions();
    enableDock();
    mConfig.imagesSynchEnabled = true;
}
