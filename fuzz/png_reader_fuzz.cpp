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
    try {
        in.readHeader();
        if (in.width > 0 && in.height > 0 &&
            image_fuzz::smallEnough(uint64_t(in.width), uint64_t(in.height), uint64_t(in.samplesPerPixel),
                                    uint64_t(in.bitsPerSample)))
            in.newBitmap();
    } catch (const PNGInputException&) {}
    return 0;
}
