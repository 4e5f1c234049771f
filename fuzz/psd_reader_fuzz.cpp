// Reads arbitrary bytes as a Photoshop document: header, resource blocks, Unicode channel
// names, row tables and PackBits rows.
#include "fuzz/imageFuzzSupport.h"
#include "qor_2D/PSDInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // No size gate before the raster: what the header passes is bounded by the bytes the file
    // holds, and scripts/fuzz.sh's allocation limit fails the run on anything larger.
    return image_fuzz::readInputAs<PSDInput, PSDInputException>(data, size, "input.psd",
                                                                [](PSDInput& in) { in.newBitmap(); });
}
