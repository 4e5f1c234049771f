// What the profile, download and channel operations need of the rest of the item until
// the item's own code brings it: the stored position of the view.
#include "viewer/qorImg.h"

#include "qor_viewer/QORImageViewGL.h"

void qorImg::storePosition()
{
    if (!mView)
        return;
    mStoredPosition[0] = float(mView->mScrollX);
    mStoredPosition[1] = float(mView->mScrollY);
    mStoredPosition[2] = mView->mRequestedZoom;
    mStoredPosition[3] = mView->mRotation;
    mRestorePosition = true;
}
