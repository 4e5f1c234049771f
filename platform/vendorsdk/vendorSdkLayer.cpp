// Loading a vendor instrument library for its layer.
#include "platform/vendorsdk/vendorSdkLayer.h"

vendorSdkLayer::vendorSdkLayer(vendorSdk sdk) : mLibrary(vendorSdkLibraryNames(sdk))
{
    if (!mLibrary.loaded())
        mMissing = mLibrary.loadError().empty() ? std::string("library not loaded") : mLibrary.loadError();
}
