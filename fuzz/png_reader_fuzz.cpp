// Reads arbitrary bytes as a PNG file through the reader's header and whole-image read.
#include "fuzz/imageFuzzSupport.h"
#include "qor_2D/PNGInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // No raster is skipped for its size: the reader bounds it by the file's length, and the
    // run's allocation limit fails a header that gets past that bound.
    return image_fuzz::readInputAs<PNGInput, PNGInputException>(data, size, "input.png", [](PNGInput& in) {
        in.readHeader();
        in.newBitmap();
    });
}
