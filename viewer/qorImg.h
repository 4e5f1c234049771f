// An image item of the layout: one cell of the grid showing one proof image. What the
// grid keeps in it is here; its set-up, painting and downloads are added with the image
// items themselves.
#pragma once

#include "foundation/qorGeometry.h"
#include "server/downloadHandler.h"

#include <cstdint>
#include <memory>
#include <string>

class qorImagesLayout;
class QORImageViewGL;

// An item's place in the layout: which proof image (list index), which cell (layout
// index, row × column count + column; -1 when not laid out), and the cell's row and column.
struct qorImgPosition {
    int32_t mListIndex = 0;
    int32_t mLayoutIndex = -1;
    int32_t mRow = 0;
    int32_t mColumn = 0;
    void setCoords(int32_t row, int32_t column)
    {
        mRow = row;
        mColumn = column;
    }
};

// Zoom, scroll position, rotation, fit flag and source size carried to linked images.
struct qorImageSynch {
    float mZoom = 1.0f;
    qorVector2 mScroll;
    float mRotation = 0.0f;
    bool mFit = true;
    qorVector2 mSourceSize;
};

class qorImg : public fileDownloader {
public:
    // The set-up state at which an item is ready to paint.
    static constexpr int kSetupReady = 14;

    qorImg() = default;
    explicit qorImg(std::weak_ptr<qorImagesLayout> layout);
    ~qorImg() override;

    std::shared_ptr<qorImagesLayout> getParentLayout() const override { return mParentLayout.lock(); }
    void setParentLayout(std::weak_ptr<qorImagesLayout> layout) { mParentLayout = std::move(layout); }

    // Releases what the item holds; it is not used afterwards.
    virtual void term();
    virtual void isBeingUnselected() {}
    virtual void enableNavigationObject(bool /*shown*/) {}
    virtual void updateGPUStatus() {}
    void setProofImageId(int32_t id) { mProofImageId = id; }
    int32_t proofImageId() const { return mProofImageId; }

    // Frame work: one set-up step; true while more steps remain.
    virtual bool checkSetupProviderAndImageDone() { return false; }
    bool isSetupReady() const { return mSetupState >= kSetupReady; }
    // Whether its proof image still has tiles waiting.
    virtual bool hasTilesWaiting() const { return false; }
    virtual void resize(const qorRect& rect) { mRect = rect; }
    virtual void paint(double /*left*/, double /*top*/, bool /*first*/) {}
    virtual void paintInitializing(const qorRect& /*rect*/) {}
    // The cell size handed to the item's GL view.
    virtual void setViewRectSize(int /*width*/, int /*height*/) {}
    // FX mode needs spot channels and the original image, not a clone.
    void setShowFx(bool show);
    // Compare modes, forwarded by the layout.
    virtual void setSecondSource(std::shared_ptr<qorImg> /*second*/) {}
    virtual void setDisplayTo(const std::string& /*mode*/) {}
    virtual void setSpecialColor(const std::string& /*what*/, const std::string& /*colour*/) {}

    qorImgPosition mPosition;
    bool mIsEmpty = false;
    bool mIsTemporary = false;
    // Moves with the position when an image replaces another in its cell.
    uint8_t mCellFlag = 0;
    qorImageSynch mSynch;
    bool mShowFx = false;
    bool mHasExtraChannels = false;
    qorRect mRect;
    std::string mSrc;
    std::shared_ptr<QORImageViewGL> mView;
    int64_t mWindowHandle = 0;
    int mSetupState = 0;
    bool mTerminated = false;

    // Profiles, channel names, downloads, RGB-as-CMYK tiles and channel colours.
    // (end of profiles, downloads and channels)

private:
    // State of the profiles, downloads and channels.
    // (end of profiles, downloads and channels state)

    std::weak_ptr<qorImagesLayout> mParentLayout;
    int32_t mProofImageId = 0;
};
