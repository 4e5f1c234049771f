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
    try {
        in.readHeader();
        if (image_fuzz::smallEnough(uint64_t(in.width), uint64_t(in.height), uint64_t(in.channels), 8))
            in.newBitmap();
    } catch (const PSDInputException&) {}
    return 0;
}
