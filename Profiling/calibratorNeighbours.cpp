// Linear video table of a display, the calibrator's preference read and the calibration
// target keys, as the display profile code needs them.
#include "Profiling/calibratorNeighbours.h"

#include "foundation/logz.h"
#include "platform/x11screens/x11Gamma.h"

#include <cmath>
#include <iterator>
#include <vector>

namespace {
// Logs through its own channel name, apart from the colour layer's log that commonCMS.cpp writes
// to.
logz gMonitorLog("UUPluginMonitor", "", true, "", 0);
}

// The second parameter is ignored. Every call builds the ramp afresh, so nothing is kept between
// displays.
void Util_linearizeVideoLUT(int displayID, int)
{
    // Entry i is i × 257 (0, 257, ..., 65535) in every channel.
    std::vector<float> ramp(256);
    for (size_t i = 0; i < ramp.size(); ++i) {
        // Rounding to a whole 16-bit entry comes before the division, so the float stands for
        // exactly that entry: i = 128 gives 32896, and 32896 / 65535 is about 0.50196, the same as
        // 128 / 255.
        const double entry = std::floor(std::fmin(std::fmax(double(i) * 257.0, 0.0), 65535.0) + 0.5);
        ramp[i] = static_cast<float>(entry / 65535.0);
    }
    // One ramp serves as red, green and blue, which keeps greys neutral.
    const int err = x11screens::setOutputGamma(static_cast<uint32_t>(displayID), ramp.data(), ramp.data(), ramp.data(),
                                               ramp.size());
    if (err != x11screens::kGammaOk)
        gMonitorLog.printf("GammaRamp(PlugIn): error: Unable to poperly set Video LUTs!, Error Code: %d\n", err);
}

// A null default becomes an empty text, because a std::string must not be built from a null
// pointer.
std::string calibratorPrefReadStr(const char*, const char* defaultValue) { return defaultValue ? defaultValue : ""; }

// Some keys differ only in the case of the last letter, such as whiteTargety and whiteTargetY, so
// they must be compared with case.
const char* const kCalibTargetDataKeys[] = {
    "version",
    "dateTime",
    "dateTimeUTC",
    "displayName",
    "displaySerialNumber",
    "monitorPlugin",
    "whiteGammaCode",
    "whiteGammaValue",
    "whiteTargetBooth",
    "whiteTargetLamp",
    "whiteColTempCode",
    "whiteDoMaxLuminance",
    "whiteTargetx",
    "whiteTargety",
    "whiteTargetY",
    "whiteOriginR",
    "whiteOriginG",
    "whiteOriginB",
    "lutEndPointR",
    "lutEndPointG",
    "lutEndPointB",
    "whiteAdjustR",
    "whiteAdjustG",
    "whiteAdjustB",
    "whiteBeforeCalibX",
    "whiteBeforeCalibY",
    "whiteBeforeCalibZ",
    "whiteAfterCalibX",
    "whiteAfterCalibY",
    "whiteAfterCalibZ",
    "blackDoRelative",
    "blackUseContrast",
    "blackContrastRatio",
    "blackDoMinLuminance",
    "blackTargetx",
    "blackTargety",
    "blackTargetY",
    "blackBeforeCalibX",
    "blackBeforeCalibY",
    "blackBeforeCalibZ",
    "blackAfterCalibX",
    "blackAfterCalibY",
    "blackAfterCalibZ",
    "DDC_brightness",
    "DDC_contrast",
    "DDC_redGain",
    "DDC_greenGain",
    "DDC_blueGain",
    "DDC_hasSpecialFeatures",
    "DDC_useSpecialFeatures",
    "lastMeasuredWhiteX",
    "lastMeasuredWhiteY",
    "lastValidationDateTimeUTC",
    "averageDeltaE",
    "maximumDeltaE",
};
// Users of the header see an array without a size and need this count. The extern declaration in
// the header gives both constants external linkage; without it they would be local to this file.
const size_t kCalibTargetDataKeyCount = std::size(kCalibTargetDataKeys);
