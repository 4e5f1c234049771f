// The display-profile tags the calibration device layer reads back ("vcgt", "mogt",
// "pMC ", "pQOR") come from profiles any program may write: any bytes in them must be
// refused or read within the tag.
#include <lcms2.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Profiling/lcms.h"
#include "QOR_CalSDK/DeviceLayer.h"
#include "foundation/logz.h"

extern logz gLcmsLog;
extern logz gDeviceLayerLog;

namespace {

constexpr cmsTagSignature tag(const char (&s)[5])
{
    return cmsTagSignature((uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
                           (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3])));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    gLcmsLog.mEnabled = false;
    gDeviceLayerLog.mEnabled = false;
    if (size == 0 || size > (1u << 20))
        return 0;
    // The same bytes as each of the four tags of one profile.
    cmsHPROFILE built = cmsCreate_sRGBProfile();
    for (cmsTagSignature sig : {tag("vcgt"), tag("mogt"), tag("pMC "), tag("pQOR")})
        cmsWriteRawTag(built, sig, data, cmsUInt32Number(size));
    cmsUInt32Number length = 0;
    std::vector<uint8_t> bytes;
    if (cmsSaveProfileToMem(built, nullptr, &length) && length > 0) {
        bytes.resize(length);
        cmsSaveProfileToMem(built, bytes.data(), &length);
    }
    cmsCloseProfile(built);
    if (bytes.empty())
        return 0;
    void* profile = gCMS.lcms_OpenProfileFromMem(bytes.data(), bytes.size(), "fuzz.icc");
    if (!profile)
        return 0;
    for (bool video : {true, false}) {
        VideoLUT* lut = nullptr;
        if (Display_Calibrator::LoadVCGT(profile, video, &lut) == 0) {
            // A table that was read is whole: its shape and its block agree.
            if (!lut || !lut->data || lut->channels <= 0 || lut->entries <= 0)
                std::abort();
            const auto* values = static_cast<const volatile uint16_t*>(lut->data);
            (void)values[size_t(lut->channels) * size_t(lut->entries) - 1];
        }
        if (lut)
            std::free(lut->data);
        delete lut;
    }
    MonCal record{};
    Display_Calibrator::LoadMonCal(profile, &record);
    CalibTargetData target{};
    Display_Calibrator::LoadCalibData(profile, &target);
    gCMS.lcms_CloseProfile(profile);
    return 0;
}
