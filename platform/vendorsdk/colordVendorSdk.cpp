// The routing of a vendor-library layer to colord.
#include "platform/vendorsdk/colordVendorSdk.h"

#include <utility>

#include "platform/vendorsdk/colordInstrument.h"

namespace {

// Handles start at 1, so that no sensor's handle is null (the callers take null for none).
constexpr uintptr_t kFirstColordHandle = 1;

} // namespace

colordVendorSdk::colordVendorSdk(std::string sdkName, std::unique_ptr<colordInstrument> colord)
    : vendorSdk(std::move(sdkName)), mColord(std::move(colord))
{}

colordVendorSdk::~colordVendorSdk() = default;

// load() is asked first, so once the library loads the answer is false and colord's sensors are
// not counted.
bool colordVendorSdk::colordDeviceAttached() { return !load() && mColord->count() > 0; }

bool colordVendorSdk::answersFromColord() { return mColord->count() > 0; }

// The open sensor is tested as well as the count, so a sensor that leaves colord's list while open
// keeps its calls going to colord.
bool colordVendorSdk::routesToColord() { return mColord->isOpen() || answersFromColord(); }

void* colordVendorSdk::colordHandle(unsigned index)
{
    // The handle is a number in a pointer's clothing and must not be dereferenced: index 0 gives
    // 1, index 2 gives 3.
    return reinterpret_cast<void*>(uintptr_t(index) + kFirstColordHandle);
}

unsigned colordVendorSdk::colordIndex(const void* handle)
{
    // Undoes colordHandle, so 3 gives 2. Null must be kept out: it wraps to the largest unsigned
    // value.
    return unsigned(reinterpret_cast<uintptr_t>(handle) - kFirstColordHandle);
}

std::vector<void*> colordVendorSdk::colordHandles()
{
    std::vector<void*> handles;
    const unsigned count = mColord->count();
    for (unsigned i = 0; i < count; ++i)
        handles.push_back(colordHandle(i));
    return handles;
}

int32_t colordVendorSdk::colordRelease(int32_t missing)
{
    // Read before close(), which would otherwise hide that a sensor was open.
    const bool wasOpen = mColord->isOpen();
    mColord->close();
    return wasOpen || answersFromColord() ? 0 : missing;
}
