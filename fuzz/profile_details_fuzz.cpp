// Feeds the calibration engine arbitrary bytes as its profile-details file ("ProfDetails.txt":
// copyright text and creator code).
#include "QOR_CalSDK/MonitorCalibration.h"
#include "scratchFolder.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string folder = fuzz_scratch::make("/tmp/lumivane_profdetails_fuzzXXXXXX", "/tmp");
    // The details file lies two folder levels above the points file.
    const std::string points = folder + "/Support/DisplayControl.CIE";
    MonCalib engine("fuzz", nullptr, points.c_str(), nullptr);
    std::FILE* file = std::fopen(engine.fProfDetailsPath, "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    char copyright[257];
    std::memset(copyright, 0x5A, sizeof copyright);
    copyright[0] = 0;
    uint32_t creator = 0;
    engine.mReadProfDetails(copyright, &creator);
    // The text never runs past its 256 bytes.
    if (copyright[256] != 0x5A || std::memchr(copyright, 0, 256) == nullptr)
        std::abort();
    return 0;
}
