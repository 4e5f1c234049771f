// Feeds the calibration engine arbitrary bytes as its profile-details file ("ProfDetails.txt":
// copyright text and creator code).
#include "QOR_CalSDK/MonitorCalibration.h"

#include <filesystem>
#include <system_error>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <cstdlib>

namespace {

// The scratch folder of this process, removed when it ends.
std::string& scratchRoot()
{
    static std::string root;
    return root;
}
void removeScratch()
{
    std::error_code ignored;
    if (!scratchRoot().empty())
        std::filesystem::remove_all(scratchRoot(), ignored);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string folder = [] {
        char name[] = "/tmp/lumivane_profdetails_fuzzXXXXXX";
        const char* made = mkdtemp(name);
        // The name is kept before the handler is registered, so it outlives the handler.
        scratchRoot() = made ? made : "";
        if (made)
            std::atexit(removeScratch);
        return std::string(made ? made : "/tmp");
    }();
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
