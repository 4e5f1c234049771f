// Feeds the calibration engine arbitrary bytes as its calibration-points file, then lays
// out the patch sets from whatever points, kinds and grid it read.
#include "QOR_CalSDK/MonitorCalibration.h"
#include "scratchFolder.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string& scratchFile()
{
    static const std::string path =
        fuzz_scratch::make("/tmp/lumivane_points_fuzzXXXXXX", "/tmp") + "/Support/DisplayControl.CIE";
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = scratchFile();
    const std::string folder = path.substr(0, path.rfind('/'));
    if (access(folder.c_str(), F_OK) != 0 && mkdir(folder.c_str(), 0700) != 0)
        return 0;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    gMonCalibLogs.mEnabled = false;
    const int32_t savedGrid = gfProfileGridRes;
    for (int32_t grid : {2, 0}) {
        gfProfileGridRes = grid; // 0: the file's own grid resolution
        MonCalib engine("fuzz", nullptr, path.c_str(), nullptr);
        std::vector<RGB16Col> table(kMonPatchTableSize);
        long count = 0;
        if (engine.mSetup(nullptr, &count, table.data(), false, false) == 0) {
            long first = 0, end = 0;
            for (int16_t kind = 0; kind <= 5; ++kind)
                engine.mSetPatches(kind, &first, &end);
        }
    }
    gfProfileGridRes = savedGrid;
    return 0;
}
