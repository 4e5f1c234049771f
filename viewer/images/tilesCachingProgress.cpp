// The caching stepper's progress badge: made on the parameters' layer master, updated at
// each step that still has work, ended with the stepper.
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUITerm.h"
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
    mProgress = progressObject::make(master, false);
}

void tilesCaching::endProgress() { termParts(mProgress); }

void tilesCaching::updateProgress(int value, bool percent, bool repaint)
{
    if (mProgress && mProgress->show(value, percent) && repaint)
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
