// The image element (icons, pictures, button faces with pressed and disabled pictures,
// previews) and the animated image that plays a folder of frame pictures.
#pragma once

#include "qor_overdraw/qor_uirender.h"

#include <memory>
#include <string>
#include <vector>

class qorLayerWidget;
class qorTimer;

class qorUIImage : public qorUIRender {
public:
    qorUIImage(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> owner);
    ~qorUIImage() override;

    void term() override;
    void updateProperties(xmlNodePtr node) override;
    void renderBase() override { renderImage(); }
    qorRect getRect() override { return mDrawRect; }
    bool mousePressed(bool down, qorViewPoint point) override;
    bool mouseMoved(qorViewPoint point) override;
    bool onClick(qorViewPoint point, bool down) override;
    bool isMouseOver() override;

    virtual bool setupImage(const std::string& path, qorRect rect, int rotation);
    virtual void renderImage();
    virtual bool setupDownImage(const std::string& path);
    virtual bool setupDisabledImage(const std::string& path);
    virtual bool isImageLoaded();
    virtual void setLiveRotation(float rotation) { mLiveRotation = rotation; }
    virtual void setMouseOver(bool on) { mMouseOver = on; }

    // Places the picture inside the box by the alignment rule; sets the draw rectangle.
    void calculateRect();
    // Finds the picture's file (path, "file://" address, resources asset, cached download)
    // and loads it, or asks for the download.
    void checkLoadImage();
    void checkDownloadImage(const std::string& url);
    void loadRemainingStates();
    void setUpState();
    void setDownState();

    const std::shared_ptr<qorLayerWidget>& widget() const { return mWidget; }

    qorRect mDrawRect;
    int mMargin = 0;
    bool mPreviewImage = false;
    bool mNoTexture = false;
    std::string mSource;
    std::string mResolvedSource;
    std::string mLocalFile;
    bool mDownloadPending = false;
    int mDownloadChecks = 0;
    int mDownloadCheckLimit = 2;
    std::string mOnClick;
    std::string mOnRightClick;
    std::string mOnRelease;
    std::string mOnHold;
    float mHoldDelay = 0.4f;
    bool mTransferAction = false;
    float mLiveRotation = 0;
    bool mPreserveRatio = false;
    bool mOriginalSize = false;
    std::string mAlign = "left";
    bool mIsDown = false;
    bool mToggle = false;
    std::string mDownImage;
    std::string mDisabledImage;
    bool mMouseOver = false;
    // The turn of the previewed picture, set by the owner that shows previews.
    float mPreviewRotation = 0;

protected:
    int rotation();
    std::shared_ptr<qorLayerWidget> mWidget;
};

class qorUIAnimatedImage : public qorUIImage {
public:
    qorUIAnimatedImage(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> owner);
    ~qorUIAnimatedImage() override;

    void term() override;
    bool setupImage(const std::string& path, qorRect rect, int rotation) override;
    void renderImage() override;
    bool isImageLoaded() override { return !mFrames.empty(); }

    virtual void startAnimation();
    virtual void stopAnimation(float seconds);
    // Picks the frame for the current time and fades; true when something changed.
    virtual bool animate();
    virtual float getCurrentTime();

    // The media clock in seconds; replaceable so that time can be driven explicitly.
    static double (*sClock)();

    float mTimeLength = 0.5f;
    float mStartTime = 0;
    float mCurrentTime = 0;
    std::unique_ptr<qorTimer> mTimer;
    int mFrameIndex = 0;
    std::vector<std::shared_ptr<qorUIImage>> mFrames;
    bool mLoop = true;
    bool mUseTimer = true;
    bool mRunning = false;
    bool mFading = false;
    float mFadeEnd = 0;
    float mFadeStart = 0;
};

// The place in the per-user image cache for a picture's URL: the host's folder followed by
// the path's folders (and the file name unless folderOnly). Percent-encoded segments are
// decoded; a URL with an empty, "." or ".." segment gets "" so that nothing is written
// outside the cache.
std::string makeLocalPathFromURL(const std::string& url, bool folderOnly);

// The animation timer's entry.
void animatedTimerCallback(std::shared_ptr<qorUIAnimatedImage> image);
