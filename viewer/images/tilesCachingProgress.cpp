// The caching stepper's progress badge: made on the parameters' layer master, updated at
// each step that still has work, ended with the stepper.
#include "qor_overdraw/qorLayerMaster.h"
#include "viewer/core/qorImagesLayout.h"
#include "viewer/core/qorImg.h"
#include "viewer/core/qorSetupObjects.h"
#include "viewer/core/tilesCaching.h"

void tilesCaching::createProgress()
{
    endProgress();
    auto master = mParams.mMaster.lock();
    if (!master)
        return;
    mProgress = std::make_shared<progressObject>(master);
    mProgress->loadBackground(qorRect{0, 0, 256, 256});
}

void tilesCaching::endProgress()
{
    if (!mProgress)
        return;
    mProgress->term();
    mProgress.reset();
}

void tilesCaching::updateProgress(int value, bool percent, bool repaint)
{
    if (!mProgress)
        return;
    mProgress->mShowPercent = percent;
    mProgress->mValue = value;
    mProgress->setEnable(true);
    if (value != 0 && repaint)
        refresh();
}

void tilesCaching::paintProgress(bool notOnThumbnail)
{
    auto img = mParams.mImage.lock();
    if (!mProgress || !img)
        return;
    qorRect rect = img->getRect();
    // Over the selected thumbnail when asked and there is one; else over the image.
    if (!notOnThumbnail && mParams.mShowOnThumbnail)
        if (auto layout = img->getParentLayout())
            layout->getSelectedThumbnailRect(rect);
    mProgress->paintGL(rect);
}

void tilesCaching::setProgressDownloadMode(bool on)
{
    if (mProgress)
        mProgress->mDownloadMode = on;
}
