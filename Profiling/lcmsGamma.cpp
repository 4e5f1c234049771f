// Loading a display profile's video look-up table ("vcgt") into the display.
#include "Profiling/lcms.h"

#include "Profiling/DisplayServices.h"
#include "Profiling/iccByteOrder.h"
#include "foundation/logz.h"
#include "platform/x11screens/x11Gamma.h"

#include <algorithm>
#include <vector>

extern logz gLcmsLog;

namespace {
constexpr uint32_t kVcgtEntriesOffset = 18;
constexpr uint32_t kVcgtChannelBytes = 512; // 256 entries of 2 bytes
} // namespace

namespace {

// A table whose header declares another layout than three channels of 256 16-bit
// entries (other calibrators write 1024 entries, 8-bit entries or one channel for all
// three) is loaded as declared: read as the usual layout it would put wrong values into
// the display. False, loading nothing, for the usual layout and for anything that is
// not a complete table of one or three channels.
bool loadDeclaredLayout(int32_t index, const uint8_t* d, uint32_t size)
{
    if (size < kVcgtEntriesOffset || iccGet32(d + 8) != 0)
        return false;
    const uint32_t channels = iccGet16(d + 12), entries = iccGet16(d + 14), entrySize = iccGet16(d + 16);
    if (channels == 3 && entries == 256 && entrySize == 2)
        return false;
    if ((channels != 1 && channels != 3) || (entrySize != 1 && entrySize != 2) || entries < 2 ||
        kVcgtEntriesOffset + uint64_t(channels) * entries * entrySize > size)
        return false;
    std::vector<float> ramp[3];
    for (uint32_t c = 0; c < 3; ++c) {
        const uint8_t* at = d + kVcgtEntriesOffset + (channels == 3 ? c : 0) * entries * entrySize;
        ramp[c].resize(entries);
        for (uint32_t i = 0; i < entries; ++i)
            ramp[c][i] = entrySize == 2 ? iccGet16(at + 2 * i) / 65535.0f : at[i] / 255.0f;
    }
    const int err = x11screens::setOutputGamma(DisplayServices::getDisplayIDFromIndex(index), ramp[0].data(),
                                               ramp[1].data(), ramp[2].data(), entries);
    if (err != 0)
        gLcmsLog.printf("GammaRamp(PlugIn): error: Unable to poperly set Video LUTs!, Error Code: %d\n", err);
    return true;
}

} // namespace

float getLUTValue(const uint8_t* bigEndianEntry)
{
    const uint16_t raw = iccGet16(bigEndianEntry);
    const float v = static_cast<float>(raw) / 65535.0f;
    if (v > 1.0f) {
        gLcmsLog.printf("Gamma value too big=%d-->%f\n", raw, static_cast<double>(v));
        return 1.0f;
    }
    return v;
}

int16_t setVideoLUT2Flip(uint32_t displayID, const uint8_t* entries)
{
    float red[256], green[256], blue[256];
    for (int i = 0; i < 256; ++i) {
        red[i] = getLUTValue(entries + 2 * i);
        green[i] = getLUTValue(entries + 2 * (256 + i));
        blue[i] = getLUTValue(entries + 2 * (512 + i));
    }
    const int err = x11screens::setOutputGamma(displayID, red, green, blue, 256);
    if (err != 0)
        gLcmsLog.printf("GammaRamp(PlugIn): error: Unable to poperly set Video LUTs!, Error Code: %d\n", err);
    return static_cast<int16_t>(err);
}

int16_t lcms::lcms_LoadGammaRamp(int32_t index, const char* path)
{
    void* profile = lcms_OpenProfileFromFile(path);
    auto* p = static_cast<lcmsProfile*>(profile);
    if (!p) {
        gLcmsLog.printf("GammaRamp(system): error: Unable to properly set Video LUTs!, Unable to open profile: %s\n",
                        path ? path : "");
        return 0;
    }
    const auto it =
        std::find_if(p->tags.begin(), p->tags.end(), [](const lcmsTag& t) { return t.sig == iccSig("vcgt"); });
    if (it == p->tags.end()) {
        gLcmsLog.printf("GammaRamp(system): error: Unable to properly set Video LUTs! No vcgt tag in profile: %s !\n",
                        path);
        lcms_CloseProfile(profile);
        return 0;
    }
    if (uint64_t(it->offset) + it->size <= p->bytes.size() && it->size >= 101 &&
        loadDeclaredLayout(index, p->bytes.data() + it->offset, it->size)) {
        lcms_CloseProfile(profile);
        return 0;
    }
    if (it->size < 101 || it->size < kVcgtEntriesOffset + 3 * kVcgtChannelBytes) {
        gLcmsLog.printf("GammaRamp(system): unsupported vcgt curve in profile: %s !\n", path);
        lcms_CloseProfile(profile);
        return 0;
    }
    // The table is taken in file order straight from the profile's bytes (the tag table
    // reader has checked that the tag lies inside them).
    if (uint64_t(it->offset) + it->size > p->bytes.size()) {
        lcms_CloseProfile(profile);
        return 1;
    }
    const uint8_t* data = p->bytes.data() + it->offset;
    setVideoLUT2Flip(DisplayServices::getDisplayIDFromIndex(index), data + kVcgtEntriesOffset);
    lcms_CloseProfile(profile);
    return 0;
}
