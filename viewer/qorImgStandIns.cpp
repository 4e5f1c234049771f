// What the profile, download and channel operations need of the rest of the item until
// the item's own set-up and painting bring it: the stored position of the view.
#include "viewer/qorImg.h"

void qorImg::storePosition()
{
    // The view's scroll, zoom and rotation are copied by the item's view code; here only
    // the request to restore them is remembered.
    if (mView)
        mRestorePosition = true;
}
