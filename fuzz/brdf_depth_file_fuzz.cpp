// Feeds a BRDF table's depth file arbitrary bytes and loads a small table image with the depth
// it states, as a reflection table and as a normal table: a depth of 0 or less, one that does not
// cut the image into whole slices, or a table side above the limit must be refused.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "qor_2D/Bitmap.h"
#include "qor_2D/TIFFOutput.h"
#include "qor_3D/SHRMManagerBase.h"
#include "scratchFolder.h"

namespace {
// An 8 x 24 RGB table image: 1, 2, 3, 4, 6, 8, 12 or 24 slices.
std::string tableImage(const std::string& folder)
{
    const std::string path = folder + "/table.RGB.tif";
    Bitmap image;
    image.setData(8, 24, 3, 8, nullptr, true);
    image.setColorType(Bitmap::kColorRGB);
    for (uint64_t i = 0; i < image.getByteCount(); ++i)
        image.getData()[i] = uint8_t(i * 7);
    if (!TIFFOutput(path).writeBitmapToFile(image, 1, 72, false))
        std::abort();
    return path;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string folder = fuzz_scratch::make("/tmp/lumivane_depthfile_fuzzXXXXXX", "/tmp");
    static const std::string table = tableImage(folder);
    std::FILE* file = std::fopen((folder + "/table.RGB.depth.txt").c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    for (bool normal : {false, true}) {
        SHRMManagerBase manager;
        manager.m_nFileDepth = SHRMManagerBase::readDepth(table);
        bool loaded = normal ? manager.Load3DBRDFNormal(table) : manager.Load3DBRDFReflection(table);
        int depth = manager.m_nFileDepth;
        bool fits = depth > 0 && 24 % depth == 0;
        if (loaded != fits || (loaded && manager.m_brdf.size() != size_t(3) * (normal ? 8 : 1) * 8 * 24))
            std::abort();
    }
    return 0;
}
