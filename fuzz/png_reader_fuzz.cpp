// Reads arbitrary bytes as a PNG file through the reader's header and whole-image read.
#include "fuzz/imageFuzzSupport.h"
#include "qor_2D/PNGInput.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = image_fuzz::writeInput(data, size, "input.png");
    PNGInput in(path);
    if (!in.open())
        return 0;
    // No raster is skipped for its size: the reader bounds it by the file's length, and the
    // run's allocation limit fails a header that gets past that bound.
    try {
        in.readHeader();
        in.newBitmap();
    } catch (const PNGInputException&) {}
    return 0;
}
