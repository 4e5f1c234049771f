// The layout grid: the ordered list of image items of one proof window arranged in rows
// and columns (at most 8 × 8), the selection, the placeholders that fill holes in the
// grid, and the rectangles of the cells. The canvas and the viewer derive from it and
// give its empty hooks their work.
#pragma once

#include "foundation/qorGeometry.h"
#include "foundation/qorMutex.h"
#include "viewer/qorImg.h"
#include "viewer/qorViewerObject.h"

#include <cstdint>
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

    // Linking: the selected image's zoom and scroll carried to the others.
    qorImageSynch getCurrentSynchParameters() const;
    void synchAllImagesWith(const std::shared_ptr<qorImg>& img);
    // How many images of consecutive pages the layout shows.
    int32_t getConsecutiveViewsCount() const;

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
