// Display and printer profiles from outside through the tile engine's own tag reading:
// the display tables (curves, colorants, the private calibration text), the A2B grid and
// the white spectrum must be safe for any bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "Profiling/commonCMS.h"
#include "Profiling/lcms.h"
#include "foundation/HandyServices.h"
#include "foundation/logz.h"
#include "qor_tile/SpotColor.h"
#include "scratchFolder.h"

extern logz gLcmsLog;

namespace {

const std::string& scratchPath()
{
    static const std::string path = fuzz_scratch::makeFile("/tmp/spotColorProfile-fuzz-XXXXXX");
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    gLcmsLog.mEnabled = false;
    // No default display profile to fall back on: only the given bytes are read.
    commonFolders::customCalibratorResourcesPath = "/nonexistent";
    const std::string& path = scratchPath();
    if (!fuzz_scratch::writeFile(path, std::string(reinterpret_cast<const char*>(data), size)))
        return 0;

    static SpotColor* engine = new SpotColor(); // one engine, as the display's pooled one
    engine->mTablesCurrent = false;
    engine->computeLUTs(path.c_str());

    CMProfileRef profile = nullptr;
    if (commonOpenProfilePath(path.c_str(), &profile) == 0 && profile) {
        bool blackRelative = false, hasB2A0 = false;
        int16_t code = 0;
        SpotColor::analyzeProfile(profile, blackRelative, hasB2A0, code);
        for (int32_t intent = 0; intent < 4; ++intent) {
            int32_t grid = 0;
            SpotColor::readA2BxFromProfile(profile, intent, grid);
        }
        commonCMCloseProfile(profile);
    }
    float white[32], second[32];
    SpotColor::readSpectrum(path.c_str(), white, second);
    return 0;
}
