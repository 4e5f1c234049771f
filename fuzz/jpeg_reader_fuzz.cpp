// Reads arbitrary bytes as a JPEG file: the header, the ICC profile joined from APP2 chunks,
// the rows in two bands, and the whole picture once more as one bitmap.
#include "fuzz/imageFuzzSupport.h"
#include "qor_2D/JPEGInput.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = image_fuzz::writeInput(data, size, "input.jpg");
    JPEGInput in(path);
    if (!in.open() || !in.readHeader(nullptr))
        return 0;
    const uint8_t* icc = nullptr;
    uint32_t length = 0;
    in.getICCProfile(icc, length);
    // No raster is skipped for its size: the reader bounds it by the file's length, and the
    // run's allocation limit fails a header that gets past that bound.
    if (in.width < 1 || in.height < 1 || in.bitsPerSample != 8)
        return 0;
    {
        const size_t rowBytes = size_t(in.width) * size_t(in.samplesPerPixel);
        std::vector<uint8_t> rows(rowBytes * size_t(in.height));
        const int32_t half = in.height / 2;
        if (in.readDataIntoBuffer(rows.data(), 0, half))
            in.readDataIntoBuffer(rows.data() + rowBytes * size_t(half), half, 0);
    }
    JPEGInput whole(path);
    if (whole.open())
        whole.newBitmap();
    return 0;
}
