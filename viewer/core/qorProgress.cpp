// Progress objects: the layout's progress display and global spinner, and each image's
// tile-download progress and spot-recalculation progress. All are made on the layout's
// layer master and painted over the layout or over one image cell.
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUITerm.h"
#include "qor_viewer/QORImage.h"
#include "qor_viewer/QORImageProvider.h"
#include "qor_viewer/QORImageViewGL.h"
#include "viewer/core/qorImagesLayout.h"
#include "viewer/core/qorImg.h"
#include "viewer/core/qorSetupObjects.h"
#include "viewer/core/qorViewerConfig.h"

// ---- the layout's pair ----

void qorImagesLayout::createProgress(int kind)
{
    endProgress();
    if (!mLayerMaster)
        return;
    if (kind != 0)
        mGlobalSpinner = progressObject::make(mLayerMaster, true);
    else
        mProgressObject = progressObject::make(mLayerMaster, false);
}

void qorImagesLayout::startGlobalSpinner(const qorVector2& /*position*/) { createProgress(1); }

void qorImagesLayout::updateProgress(int32_t value, bool percent, bool repaint)
{
    for (auto* object : {&mProgressObject, &mGlobalSpinner})
        if (*object && (*object)->show(value, percent) && repaint)
            setNeedsDisplay();
}

void qorImagesLayout::stopGlobalSpinner() { endProgress(); }

void qorImagesLayout::endProgress() { termParts(mProgressObject, mGlobalSpinner); }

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
    mProgress = progressObject::make(layout->layerMaster(), true);
    // Shown only once enough tiles failed.
    mProgress->setEnable(false);
}

void qorImg::endProgress() { termParts(mProgress); }

void qorImg::createSpotProgress()
{
    endSpotProgress();
    auto layout = getParentLayout();
    if (!layout || !layout->layerMaster())
        return;
    mSpotProgress = progressObject::make(layout->layerMaster(), false);
}

void qorImg::endSpotProgress() { termParts(mSpotProgress); }

void qorImg::updateSpotProgress(int32_t value, bool percent, bool repaint)
{
    if (mSpotProgress && mSpotProgress->show(value, percent) && repaint)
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
