// Progress objects: the layout's progress display and global spinner, and each image's
// tile-download progress and spot-recalculation progress. All are made on the layout's
// layer master and painted over the layout or over one image cell.
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_viewer/QORImage.h"
#include "qor_viewer/QORImageProvider.h"
#include "qor_viewer/QORImageViewGL.h"
#include "viewer/core/qorImagesLayout.h"
#include "viewer/core/qorImg.h"
#include "viewer/core/qorSetupObjects.h"
#include "viewer/core/qorViewerConfig.h"

namespace {

constexpr qorRect kProgressBackground{0, 0, 256, 256};

void endOne(std::shared_ptr<progressObject>& object)
{
    if (!object)
        return;
    object->term();
    object.reset();
}

std::shared_ptr<progressObject> makeOne(const std::shared_ptr<qorLayerMaster>& master, bool spinner)
{
    auto object = std::make_shared<progressObject>(master);
    object->mShowSecondImage = spinner;
    object->loadBackground(kProgressBackground);
    return object;
}

} // namespace

// ---- the layout's pair ----

void qorImagesLayout::createProgress(int kind)
{
    endProgress();
    if (!mLayerMaster)
        return;
    if (kind != 0)
        mGlobalSpinner = makeOne(mLayerMaster, true);
    else
        mProgressObject = makeOne(mLayerMaster, false);
}

void qorImagesLayout::startGlobalSpinner(const qorVector2& /*position*/) { createProgress(1); }

void qorImagesLayout::updateProgress(int32_t value, bool percent, bool repaint)
{
    for (auto* object : {&mProgressObject, &mGlobalSpinner}) {
        if (!*object)
            continue;
        (*object)->mValue = value;
        (*object)->mShowPercent = percent;
        (*object)->setEnable(true);
        if (value != 0 && repaint)
            setNeedsDisplay();
    }
}

void qorImagesLayout::stopGlobalSpinner() { endProgress(); }

void qorImagesLayout::endProgress()
{
    endOne(mProgressObject);
    endOne(mGlobalSpinner);
}

// ---- the image's pair ----

void qorImg::stopSpinner()
{
    if (auto layout = getParentLayout())
        layout->endProgress();
}

void qorImg::createProgress()
{
    endProgress();
    auto layout = getParentLayout();
    const qorViewerConfig* config = layout ? layout->getConfig() : nullptr;
    if (!layout || !layout->layerMaster() || (config && !config->tilesDownloadProgressEnabled))
        return;
    mProgress = makeOne(layout->layerMaster(), true);
    // Shown only once enough tiles failed.
    mProgress->setEnable(false);
}

void qorImg::endProgress() { endOne(mProgress); }

void qorImg::createSpotProgress()
{
    endSpotProgress();
    auto layout = getParentLayout();
    if (!layout || !layout->layerMaster())
        return;
    mSpotProgress = makeOne(layout->layerMaster(), false);
}

void qorImg::endSpotProgress() { endOne(mSpotProgress); }

void qorImg::updateSpotProgress(int32_t value, bool percent, bool repaint)
{
    if (!mSpotProgress)
        return;
    mSpotProgress->mValue = value;
    mSpotProgress->mShowPercent = percent;
    mSpotProgress->setEnable(true);
    if (value != 0 && repaint)
        if (auto layout = getParentLayout())
            layout->setNeedsDisplay();
}

void qorImg::paintProgress()
{
    if (!mProgress || !mView || !mView->getImage() || !mProvider)
        return;
    const std::vector<std::string>* failed = mProvider->getFailedTiles();
    const size_t count = failed ? failed->size() : 0;
    // A few failed tiles are retried quietly.
    if (count < 4)
        return;
    mProgress->mShowPercent = false;
    mProgress->mValue = static_cast<int32_t>(count);
    mProgress->setEnable(true);
    mProgress->paintGL(mRect);
}

void qorImg::paintSpotProgress()
{
    if (mSpotProgress)
        mSpotProgress->paintGL(mRect);
}
