// File names of the vendor instrument libraries.
#include "platform/vendorsdk/vendorSdkNames.h"

#include <map>
#include <mutex>

namespace {

std::mutex gNamesMutex;
std::map<vendorSdk, std::vector<std::string>> gOverrides;

std::vector<std::string> usualNames(vendorSdk sdk)
{
    switch (sdk) {
    case vendorSdk::i1d3: return {"libi1d3SDK.so", "libi1d3SDK.so.1"};
    case vendorSdk::spyder: return {"libdcmtr.so", "libdcmtr.so.1"};
    case vendorSdk::spyderX: return {"libdcxmtr.so", "libdcxmtr.so.1"};
    case vendorSdk::spyder24: return {"libdc24mtr.so", "libdc24mtr.so.1"};
    }
    return {};
}

} // namespace

std::vector<std::string> vendorSdkLibraryNames(vendorSdk sdk)
{
    std::lock_guard<std::mutex> lock(gNamesMutex);
    const auto found = gOverrides.find(sdk);
    if (found != gOverrides.end())
        return found->second;
    return usualNames(sdk);
}

void vendorSdkSetLibraryNames(vendorSdk sdk, const std::vector<std::string>& names)
{
    std::lock_guard<std::mutex> lock(gNamesMutex);
    if (names.empty())
        gOverrides.erase(sdk);
    else
        gOverrides[sdk] = names;
}
