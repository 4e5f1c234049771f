// The layout grid: the ordered list of image items of one proof window arranged in rows
// and columns (at most 8 × 8), the selection, the placeholders that fill holes in the
// grid, and the rectangles of the cells. The canvas and the viewer derive from it and
// give its empty hooks their work.
#pragma once

#include "foundation/qorGeometry.h"
#include "foundation/qorMutex.h"
#include "viewer/core/qorImg.h"
#include "viewer/core/qorViewerObject.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class qorImagesLayout;
class qorViewer;
class qorViewerConfig;
class qorViewerInstance;

class qorImagesLayoutPositions : public qorViewerObject {
public:
    // The grid's cells are numbered row × 8 + column in its lookup tables.
    static constexpr int kMaxRows = 8;
    static constexpr int kMaxColumns = 8;
    static constexpr int kMaxCells = kMaxRows * kMaxColumns;

    explicit qorImagesLayoutPositions(std::weak_ptr<qorViewerInstance> instance);
    ~qorImagesLayoutPositions() override;
    qorImagesLayoutPositions(const qorImagesLayoutPositions&) = delete;
    qorImagesLayoutPositions& operator=(const qorImagesLayoutPositions&) = delete;

    // Hooks; the grid's own versions do nothing.
    virtual void selectImgById(const std::string& /*id*/) {}
    virtual void selectImg(std::shared_ptr<qorImg> img);
    virtual void loadImagePosition(std::shared_ptr<qorImg> /*img*/) {}
    virtual void saveImagePosition(std::shared_ptr<qorImg> /*img*/) {}
    virtual void layoutChanged() {}
    virtual void selectedImageChanged() {}
    // An item fitted to its cell took another scale when the cell changed size.
    virtual void fittedImageRescaled(const std::shared_ptr<qorImg>& /*img*/) {}
    virtual void refreshCurrentPanel() {}
    virtual std::shared_ptr<qorImg> setSrc(int32_t /*layoutIndex*/, int32_t /*listIndex*/,
                                           const std::string& /*source*/)
    {
        return {};
    }
    virtual const qorRect* dockedOffset() { return nullptr; }
    virtual qorViewerConfig* getConfig() { return nullptr; }

    // Queries.
    int32_t rowCount() const;
    int32_t columnCount() const;
    int32_t columnCountAt(int32_t row) const;
    int32_t rowCountAt(int32_t column) const;
    std::shared_ptr<qorImg> getImgInLayout(int32_t layoutIndex) const;
    std::shared_ptr<qorImg> getImgInList(int32_t listIndex) const;
    bool isImgInLayout(const std::shared_ptr<qorImg>& img) const;
    bool isImgValid(const std::shared_ptr<qorImg>& img) const;
    int32_t getFirstViewIndex() const;
    int32_t getLastViewIndex() const;
    std::vector<qorRect> calculateImgsRect(const qorRect& viewport);
    std::shared_ptr<qorImg> selectedImg() const { return mSelectedImg.lock(); }
    const std::vector<std::shared_ptr<qorImg>>& images() const { return mImages; }

    // Changes.
    void setMaxViewsCount(int32_t count);
    int32_t maxViewsCount() const { return mMaxViewsCount; }
    int32_t deleteImg(int32_t position, bool terminate);
    int32_t deleteImg(const std::shared_ptr<qorImg>& img, bool terminate);
    void deleteImgs();
    void removingImgFromLayout(const std::shared_ptr<qorImg>& img);
    void removingImgFromLayout(int32_t listIndex, int32_t* row, int32_t* column);
    // False, with the grid unchanged, when the cell lies outside the 8 × 8 grid.
    bool insertImgAt(std::shared_ptr<qorImg> img, int32_t listIndex, int32_t row, int32_t column);
    bool replaceImgAt(std::shared_ptr<qorImg> img, int32_t listIndex, int32_t row, int32_t column);
    void completeGridWithEmptyImgs();
    void _trimGridFromEmptyImgs();

    // Drag preview: while a thumbnail is dragged over the layout, a temporary item shows
    // where it will land (a new cell beside, above or below the image under the pointer, or
    // that image itself as the drop target).
    std::shared_ptr<qorImg> getTemporaryImg() const;
    // Moves the other items of the image's row (horizontal) or column one cell on, from
    // the image's cell.
    void movingImgInLayout(const std::shared_ptr<qorImg>& img, bool horizontal);
    void enableTemporaryImg(const qorVector2& point, const std::string& source);
    // The drop: the temporary item shows the source; the placed image (empty without one).
    std::shared_ptr<qorImg> setTemporarySrc(const std::string& source, int32_t listIndex);
    // The drag was cancelled.
    void releaseTemporarySrc();

    // Page record: [views, step, first list index, last list index]; [1, 1, s, s], s the
    // selected image's list index, when the views do not run at one constant step.
    // distance (from, to) counts the images from one cell's list index to the next; by
    // default the difference of the two.
    std::array<int32_t, 4> getConsecutiveViewsCount(
        const std::function<int32_t(int32_t, int32_t)>& distance = {}) const;

    // Linking: the selected image's zoom, scroll and rotation carried to the others.
    qorImageSynch getCurrentSynchParameters();
    void synchAllImagesWith(const std::shared_ptr<qorImg>& img);

    int32_t mMaxViewsCount = 1;
    std::vector<std::shared_ptr<qorImg>> mImages;
    bool mLayoutSelectionOpen = false;
    std::weak_ptr<qorImg> mSelectedImg;
    std::shared_ptr<qorImg> mPrintImg;
    qorMutex mImagesMutex{""};
    int64_t mWindowHandle = 0;

protected:
    // The viewer this grid is the base of; empty while it is only a grid or a canvas.
    std::shared_ptr<qorViewer> viewerSelf();
    std::shared_ptr<qorImagesLayout> layoutSelf();
};
