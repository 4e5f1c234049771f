// Texts handed back by the vendor instrument libraries (serial numbers, versions, error
// texts) are copied into the instrument record's fixed areas: whatever bytes they hold,
// with or without a terminator, the copy stays inside the area and is terminated.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "QOR_Instruments/UUPluginInstrument_SDK.h"
#include "platform/vendorsdk/vendorSdk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the area's size; the rest is the library's buffer, held in an
    // allocation of exactly its size so that a read past it is caught.
    const size_t areaSizes[] = {1, 2, 64, 255, 256, 512};
    const size_t areaSize = areaSizes[data[0] % (sizeof areaSizes / sizeof areaSizes[0])];
    const size_t textSize = size - 1;
    std::unique_ptr<char[]> text(new char[textSize ? textSize : 1]);
    if (textSize)
        std::memcpy(text.get(), data + 1, textSize);

    std::unique_ptr<char[]> area(new char[areaSize]);
    std::memset(area.get(), 'x', areaSize);
    const size_t copied = vendorSdk_copyText(area.get(), areaSize, textSize ? text.get() : nullptr, textSize);
    if (copied >= areaSize || area[copied] != '\0' || std::memchr(area.get(), '\0', copied))
        std::abort();

    const std::string taken = vendorSdk_text(textSize ? text.get() : nullptr, textSize);
    if (taken.size() > textSize || taken.find('\0') != std::string::npos)
        std::abort();

    // Into the record's information areas as the plug-ins write them.
    struct Plugin : UUPluginInstrument_SDK {
        Plugin() : UUPluginInstrument_SDK("UUPluginInstrument_SDK", {}) {}
    } plugin;
    UTInstrument_data* record = plugin.mGetInstrumentRecord();
    if (!record)
        return 0;
    UUPluginInstrument_SDK::mSetText(record->serialNumber, sizeof record->serialNumber, taken);
    UUPluginInstrument_SDK::mSetText(record->version, sizeof record->version, taken);
    if (strnlen(record->serialNumber, sizeof record->serialNumber) >= sizeof record->serialNumber ||
        record->date1[0] != '\0')
        std::abort();
    return 0;
}
