// The print-process curve blob is text that reaches the image's 16-bit transfer tables:
// any text must read and turn into tables without harm, and what is written again reads
// back the same. Input: one byte of sample count and conversion kind, then the blob.
#include "viewer/core/qorImgData.h"
#include "viewer/printing/printProcessBlob.h"

#include "qor_2D/Bitmap.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

std::string rewrite(const std::vector<processLUT>& curves)
{
    std::string blob;
    for (const processLUT& c : curves)
        appendLut2Blob(blob, c.channel, c.processIndex, c.spotIndex, c.values);
    return blob;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int32_t spp = 1 + (data[0] & 0x1f);
    const int32_t kind = (data[0] >> 5) + 2;
    const std::string blob(reinterpret_cast<const char*>(data) + 1, size - 1);

    std::vector<processLUT> curves;
    extractLUTsFromBlob(blob, curves);
    const transferMaps maps = buildTransferMaps(curves, spp, kind);
    for (const Bitmap* map : {maps.process.get(), maps.spot.get()})
        if (map && (map->width != 256 || map->height < 1))
            __builtin_trap();

    // Written once, the blob reads back into itself.
    const std::string written = rewrite(curves);
    std::vector<processLUT> again;
    extractLUTsFromBlob(written, again);
    if (rewrite(again) != written)
        __builtin_trap();
    return 0;
}
