// Reads arbitrary bytes as a Photoshop document: header, resource blocks, Unicode channel
// names, row tables and PackBits rows.
#include "fuzz/imageFuzzSupport.h"
#include "qor_2D/PSDInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = image_fuzz::writeInput(data, size, "input.psd");
    PSDInput in(path);
    if (!in.open())
        return 0;
    // No size gate before the raster: what the header passes is bounded by the bytes the file
    // holds, and scripts/fuzz.sh's allocation limit fails the run on anything larger.
    try {
        in.newBitmap();
    } catch (const PSDInputException&) {}
    return 0;
}
