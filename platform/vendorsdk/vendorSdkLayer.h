// What every layer over a vendor instrument library shares: the library, loaded at run
// time under the names configured for it, the routines bound from it, and what is missing.
// A layer with the library or any routine missing is not ready: its instrument has no
// device, and each of its calls answers the library's failure instead of calling.
#pragma once

#include <string>

#include "platform/vendorsdk/vendorLibrary.h"
#include "platform/vendorsdk/vendorSdkNames.h"

class vendorSdkLayer {
public:
    vendorSdkLayer(const vendorSdkLayer&) = delete;
    vendorSdkLayer& operator=(const vendorSdkLayer&) = delete;

    bool ready() const { return mMissing.empty(); }
    // The load error or the missing routines; empty when ready.
    const std::string& missing() const { return mMissing; }

protected:
    explicit vendorSdkLayer(vendorSdk sdk);
    ~vendorSdkLayer() = default;

    template <typename T>
    void bind(T& slot, const char* name)
    {
        slot = mLibrary.routine<T>(name);
        if (!slot && mLibrary.loaded())
            mMissing += std::string(mMissing.empty() ? "missing routine " : ", ") + name;
    }

    vendorLibrary mLibrary;
    std::string mMissing;
};
