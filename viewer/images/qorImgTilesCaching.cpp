// Optimised caching as the image items and the viewer drive it: the rendered-tile cache
// switched per image (by the user, or by itself for large multi-channel images), the
// preemptive stepper started for the image's view, and the clearing of an image's cache.
#include "foundation/ApplicationServices.h"
#include "foundation/MiscServices.h"
#include "foundation/logz.h"
#include "qor_tile/TileRenderer.h"
#include "qor_viewer/QORImage.h"
#include "qor_viewer/QORImageProvider.h"
#include "qor_viewer/QORImageViewGL.h"
#include "server/qorViewerParams.h"
#include "viewer/core/cacheLocation.h"
#include "viewer/core/qorImg.h"
#include "viewer/core/qorViewer.h"
#include "viewer/core/tilesCaching.h"

#include <algorithm>
#include <cstdio>

namespace {

// Images this large (either side, in pixels) with four or more samples are cached on disk
// by themselves.
constexpr int32_t kAutoCachingMinSide = 7000;
constexpr int32_t kAutoCachingMinSamples = 4;

// Turns one of the selected image's caching choices over and shows it in the context menu.
void toggleCaching(qorViewer& viewer, bool (qorImg::*isOn)() const, void (qorImg::*setOn)(bool),
                   const std::string& menuToggle)
{
    auto img = viewer.selectedImg();
    if (!img)
        return;
    const bool on = !((*img).*isOn)();
    ((*img).*setOn)(on);
    viewer.setContextMenuToggle(menuToggle, on);
}

} // namespace

// ---- the image item -------------------------------------------------------------------------

void qorImg::setEnableGLTilesCaching(bool on)
{
    mGLTilesCaching = on;
    TileRenderer* renderer = getRenderer();
    if (!renderer)
        return;
    if (on)
        checkDisplayProfileForOptimizedCache();
    renderer->setEnableGLTilesCaching(on, localFolder() + "/rendered");
}

bool qorImg::GLTilesCachingEnabled() const
{
    if (const TileRenderer* renderer = getRenderer())
        return renderer->mRenderedTileCachingEnabled;
    return mGLTilesCaching;
}

void qorImg::checkEnableGLTilesCaching()
{
    QORImage* image = getImage();
    if (!mProvider || !image)
        return;
    logz log("checkEnableGLTilesCaching");
    const int32_t samples = mProvider->spp();
    log.printf("image ssp=%d, width=%d, height=%d\n", samples, image->mWidth, image->mHeight);
    if (samples >= kAutoCachingMinSamples &&
        (image->mWidth >= kAutoCachingMinSide || image->mHeight >= kAutoCachingMinSide)) {
        log.printf("will create secondary cache\n");
        setEnableGLTilesCaching(true);
    }
}

void qorImg::setEnableAutoGLTilesCaching(bool on)
{
    mAutoGLTilesCaching = on;
    if (on) {
        setEnableGLTilesCaching(true);
        checkStartAutoGLTilesCaching();
        return;
    }
    // The rendered-tile cache stays as it is.
    if (mView && mView->mTiler)
        mView->mTiler->endThread();
}

void qorImg::checkStartAutoGLTilesCaching()
{
    if (!mView || !getRenderer() || !mProvider || !mAutoGLTilesCaching)
        return;
    if (mView->mTiler && mView->mTiler->mRunning)
        return;
    checkDisplayProfileForOptimizedCache();
    mView->deleteTiler();
    const tilesCachingParameters params(self(), mProvider->levelIndex(), int64_t(mView->displayID()));
    mView->createTiler(&params);
    mView->startTiling();
}

void qorImg::checkDisplayProfileForOptimizedCache()
{
    TileRenderer* renderer = getRenderer();
    if (!renderer)
        return;
    const std::string path = displayProfilePath();
    const std::string digest = path.empty() ? std::string() : MiscServices::getMD5DigestFor(path, true);
    renderer->mDisplayProfileMD5 = digest;
    const std::string before = mRenderedCacheDisplayMD5;
    mRenderedCacheDisplayMD5 = digest;
    if (before.empty() || before == digest)
        return;
    // Tiles converted for the old display profile are never shown again (their settings
    // folder names that profile): their space is given back.
    const auto params = proofParams();
    if (const auto image = proofImages::getProofImageByID(params.get(), proofImageId())) {
        logz log("cache");
        log.printf("clearing image optimized cache after display profile change\n");
        clearImageOptimizedCache(image->imageLocation);
    }
}

void qorImg::clearImageOptimizedCache(const std::string& imageLocation)
{
    if (auto v = viewer())
        v->clearImageOptimizedCache(imageLocation);
}

// ---- the viewer -----------------------------------------------------------------------------

void qorViewer::toggleGLTilesCaching(const std::string& /*argument*/)
{
    toggleCaching(*this, &qorImg::GLTilesCachingEnabled, &qorImg::setEnableGLTilesCaching, "menuGLCaching");
}

void qorViewer::toggleAutoGLTilesCaching(const std::string& /*argument*/)
{
    toggleCaching(*this, &qorImg::autoGLTilesCachingEnabled, &qorImg::setEnableAutoGLTilesCaching, "menuGLAutoTile");
}

void qorViewer::clearImageOptimizedCache(const std::string& folderName)
{
    std::fprintf(stderr, "clear image optimized cache:%s\n", folderName.c_str());
    closeContextMenu();
    if (folderName.empty() || !mViewerParams || mViewerParams->serverCacheFolder.empty())
        return;
    // The folder name comes with the proof: it may not lead out of the proof's cache folder.
    if (!staysBelow(mViewerParams->serverCacheFolder, folderName + "/rendered/")) {
        std::fprintf(stderr, "clear image optimized cache refused for:%s\n", folderName.c_str());
        return;
    }
    const std::string path = mViewerParams->serverCacheFolder + folderName + "/" + "rendered/";
    std::fprintf(stderr, "deleteFolderAtPath:%s\n", path.c_str());
    ApplicationServices::deleteFolderAtPath(path);
    if (auto img = selectedImg())
        img->checkStartAutoGLTilesCaching();
}
