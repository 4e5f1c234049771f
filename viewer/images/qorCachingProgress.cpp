// The progress badge of optimised caching: a count (or share) in a box with its background
// picture and, while source tiles download, a download icon, drawn over the selected
// image or its thumbnail; and the progress on the context menu's caching entry.
#include "foundation/HandyServices.h"
#include "qor_overdraw/qorUIImage.h"
#include "qor_viewer/QORImageViewGL.h"
#include "viewer/core/qorImg.h"
#include "viewer/core/qorSetupObjects.h"
#include "viewer/core/qorViewer.h"
#include "viewer/core/tilesCaching.h"

#include <GL/gl.h>

#include <cmath>
#include <string>

namespace {

constexpr const char* kBackgroundPicture = "/assets/toolbar/progress.png";
constexpr const char* kDownloadPicture = "/assets/toolbar/download.png";
// The download icon as loaded: a square of this side.
constexpr double kIconSide = 16;
// Above this height the badge's unit is the height / 25, else the height / 8.
constexpr double kTallRectangle = 300;

} // namespace

// ---- the badge ----

int progressObject::badgeUnit(double height)
{
    return static_cast<int>(height > kTallRectangle ? height / 25 : height / 8);
}

bool progressObject::loadBackground(const qorRect& rect)
{
    auto master = layerMaster();
    if (!master)
        return false;
    const std::string resources = commonFolders::customViewerResourcesPath;
    const double w = rect.right - rect.left, h = rect.bottom - rect.top;
    mBackground = std::make_shared<qorUIImage>(master, nullptr);
    mBackground->setupImage(resources + kBackgroundPicture, rect, 0);
    mDownloadIcon = std::make_shared<qorUIImage>(master, nullptr);
    const double iconLeft = rect.left + 0.625 * w, iconTop = rect.top + 0.5 * h - kIconSide / 2;
    mDownloadIcon->setupImage(resources + kDownloadPicture,
                              qorRect{iconTop, iconLeft, iconTop + kIconSide, iconLeft + kIconSide}, 0);
    return true;
}

void progressObject::paintGL(const qorRect& rect)
{
    if (!mEnabled)
        return;
    const double w = rect.right - rect.left, h = rect.bottom - rect.top;
    const double cx = rect.left + w / 2, cy = rect.top + h / 2;
    if (qorViewport* port = viewport())
        port->setViewport(rect);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColor4f(0.2f, 0.2f, 0.9f, 0.9f);

    const std::string text = std::to_string(mValue) + (mShowPercent ? "%" : "");
    const double n = static_cast<double>(text.size());
    const int unit = badgeUnit(h);
    const double t = unit;
    if (mBackground) {
        mBackground->setOpacity(200);
        mBackground->box()->setOverloaded(qorRect{cy - 2 * t, cx - 2 * t, cy + 2 * t, cx + 2 * t}, false);
        mBackground->render();
    }
    if (mDownloadMode && mDownloadIcon) {
        // 2.5 units right of the background's left edge, centred on it vertically.
        const double left = cx + t / 2, top = cy - std::floor(t / 2);
        mDownloadIcon->box()->setOverloaded(qorRect{top, left, top + t, left + t}, false);
        mDownloadIcon->render();
    }
    // One line of n characters of the unit's size, a quarter unit left of the centre so
    // that the icon fits on its right.
    const double left = cx - n * t / 2 - std::floor(t / 4), top = cy - t / 2;
    mBox.mAbsolute = qorRect{top, left, top + t, left + n * t};
    mHasBackground = false;
    mSpacing = 0;
    mFontSize = unit;
    mWeight = "normal";
    setEnableRender2Texture(false);
    mColor = {1, 1, 1, 1};
    mAlign = "center";
    setOpacity(200);
    setText(text);
    render();
    glDisable(GL_BLEND);
    // The elements set their own viewports; the overlay painting after the badge gets its own back.
    if (qorViewport* port = viewport())
        port->restoreViewport();
}

// ---- the view's and the layout's part ----

void QORImageViewGL::paintProgress()
{
    if (mTiler && mTiler->mRunning)
        mTiler->paintProgress(false);
}

void qorViewer::paintCachingProgress()
{
    if (mImages.empty()) {
        updateGLTilesCachingProgressInMenu(-1, 0);
        return;
    }
    const auto selected = mSelectedImg.lock();
    int percent = -1, level = 0;
    bool preemptive = false;
    for (const auto& img : mImages) {
        if (!img || !img->mView || img != selected)
            continue;
        img->mView->paintProgress();
        const std::shared_ptr<tilesCaching>& tiler = img->mView->mTiler;
        // The 3-D object view paints its own progress once it is built.
        preemptive = img->autoGLTilesCachingEnabled();
        if (tiler) {
            percent = tiler->mPercentDone;
            level = tiler->mLevelCounter;
        }
    }
    // A stepper started by other means than preemptive caching shows no progress here.
    updateGLTilesCachingProgressInMenu(preemptive ? percent : -1, level);
}
