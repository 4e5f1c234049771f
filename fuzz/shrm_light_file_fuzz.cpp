// Feeds the 3-D preview's light-file reader arbitrary bytes as "AngularMap.lsh": the stated
// order sizes the coefficient arrays, so only orders 0..100 may be taken.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "qor_3D/SHRMManagerBase.h"
#include "scratchFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string folder = fuzz_scratch::make("/tmp/lumivane_lightfile_fuzzXXXXXX", "/tmp");
    const std::string path = folder + "/AngularMap.lsh";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    SHRMManagerBase manager;
    if (manager.ReadLightFile(path)) {
        const int L = manager.m_nLightOrder;
        if (L < 0 || L > SHRMManagerBase::kMaxLightOrder ||
            manager.m_lightCoeffs.size() != size_t(3) * (L + 1) * (2 * L + 1))
            std::abort();
    }
    return 0;
}
