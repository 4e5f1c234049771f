// The vendor-library layers' common part: the table of library names, all-or-nothing
// binding, and bounded copies of the texts the libraries hand back.
#include "platform/vendorsdk/vendorSdk.h"

#include <cstring>
#include <utility>

namespace {

struct LibraryNames {
    const char* sdk;
    std::vector<std::string> files;
};

// The one place the vendor libraries' file names are set.
const LibraryNames kLibraryNames[] = {
    {"i1Pro", {"libi1Pro.so", "libi1Pro.so.4"}},
    {"i1Pro3", {"libi1Pro3.so", "libi1Pro3.so.1"}},
    {"i1Studio", {"libi1Studio.so", "libi1Studio.so.1"}},
    // Colorimeters: the i1Display Pro, the Spyder 4 and 5 kit, SpyderX, the Spyder driver kit.
    {"i1d3", {"libi1d3SDK.so", "libi1d3SDK.so.1"}},
    {"Spyder", {"libdcmtr.so", "libdcmtr.so.1"}},
    {"SpyderX", {"libdcxmtr.so", "libdcxmtr.so.1"}},
    {"Spyder24", {"libdc24mtr.so", "libdc24mtr.so.1"}},
    // Monitor vendors: EIZO monitor control, NEC, and the DISCUS sensor.
    {"EizMonCtrl", {"libEizMonCtrl.so", "libEizMonCtrl.so.1"}},
    {"NECDTINTF", {"libNECDTINTF.so", "libNECDTINTF.so.1"}},
    {"DISCUS", {"libDISCUS.so", "libDISCUS.so.1"}},
    {"BenQDNA", {"libBenQDNA.so", "libBenQVCPDNA.so"}},
};

} // namespace

std::vector<std::string> vendorSdk_defaultLibraryNames(const std::string& sdkName)
{
    for (const LibraryNames& row : kLibraryNames)
        if (sdkName == row.sdk)
            return row.files;
    return {};
}

vendorSdk::vendorSdk(std::string sdkName)
    : mSdkName(std::move(sdkName)), mNames(vendorSdk_defaultLibraryNames(mSdkName))
{}

vendorSdk::~vendorSdk() = default;

bool vendorSdk::load()
{
    if (mBound)
        return true;
    mLibrary = std::make_unique<vendorLibrary>(mNames);
    if (!mLibrary->loaded()) {
        mLoadError = mLibrary->loadError();
        mLibrary.reset();
        return false;
    }
    mMissingRoutine.clear();
    if (!bindRoutines(*mLibrary)) {
        mLoadError = mSdkName + ": routine " + (mMissingRoutine.empty() ? "?" : mMissingRoutine) + " is missing";
        forgetRoutines();
        mLibrary.reset();
        return false;
    }
    mLoadError.clear();
    mBound = true;
    return true;
}

void vendorSdk::forgetRoutines()
{
    for (const auto& clear : mBoundSlots)
        clear();
    mBoundSlots.clear();
    clearRoutines();
}

void vendorSdk::unload()
{
    forgetRoutines();
    mBound = false;
    mLibrary.reset();
}

void vendorSdk::setLibraryNames(std::vector<std::string> names)
{
    unload();
    mNames = std::move(names);
}

std::string vendorSdk_text(const char* text, size_t capacity)
{
    if (!text)
        return std::string();
    if (capacity > kVendorSdkTextLimit)
        capacity = kVendorSdkTextLimit;
    return std::string(text, strnlen(text, capacity));
}

size_t vendorSdk_copyText(char* area, size_t areaSize, const char* text, size_t textCapacity)
{
    if (!area || areaSize == 0)
        return 0;
    size_t n = text ? strnlen(text, textCapacity < kVendorSdkTextLimit ? textCapacity : kVendorSdkTextLimit) : 0;
    if (n > areaSize - 1)
        n = areaSize - 1;
    if (n)
        std::memmove(area, text, n);
    area[n] = '\0';
    return n;
}
