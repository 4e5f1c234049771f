// Reads arbitrary bytes as a TIFF file: every directory's header with its inks and Photoshop
// resources (spot colours looked up in a small library), the profile, whole reads, bands and
// tiles. The reader must stay inside its buffers whatever the file claims.
#include "fuzz/imageFuzzSupport.h"
#include "qor_2D/TIFFInput.h"

#include <tiffio.h>

#include <vector>

namespace {

// Writes the input to a file, opens it with the TIFF reader and walks up to four directories,
// reading header, profile and pixels of each into buffers sized from the header's own claims. Size
// checks come before each allocation, so a huge claimed image is skipped. The handler here drops
// libtiff's messages, which damaged input would otherwise produce in bulk.
void quiet(const char*, const char*, va_list) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool once = [] {
        TIFFSetErrorHandler(quiet);
        TIFFSetWarningHandler(quiet);
        // Goes into the same folder that setResourceLocation names below, so the spot colour
        // lookup finds these two entries.
        FILE* library = std::fopen((image_fuzz::workFolder() + "/CMYKEquivalents.csv").c_str(), "w");
        if (library) {
            std::fputs("Orange01 0 50 100 0\nBlue02 100 50 0 0\n", library);
            std::fclose(library);
        }
        return true;
    }();
    (void)once;
    const std::string path = image_fuzz::writeInput(data, size, "input.tif");
    TIFFInput in(path);
    in.setResourceLocation(image_fuzz::workFolder());
    if (!in.open())
        return 0;
    const uint16_t count = in.getImageCount();
    for (uint16_t index = 0; index < count && index < 4; ++index) {
        // The try sits inside the loop, so a directory that throws is given up while the next one
        // is still read.
        try {
            if (!in.setImageIndex(index))
                break;
            in.readHeader();
            const uint8_t* icc = nullptr;
            uint32_t length = 0;
            in.getICCProfile(icc, length);
            if (!image_fuzz::smallEnough(in.width, in.height, in.samplesPerPixel, in.bitsPerSample) ||
                !Bitmap::fitsLimits(in.width, in.height, in.samplesPerPixel, in.bitsPerSample))
                continue;
            const uint64_t pixelBytes = uint64_t(in.samplesPerPixel) * in.bitsPerSample / 8;
            // Rounds the width up to whole tiles: 100 with tiles of 64 gives 163 / 64 = 2 tiles,
            // so 128.
            const uint64_t padded =
                in.tiled ? (uint64_t(in.width) + in.tileWidth - 1) / in.tileWidth * in.tileWidth : in.width;
            if (!image_fuzz::smallEnough(padded, uint64_t(in.height) + in.tileLength, in.samplesPerPixel,
                                         in.bitsPerSample))
                continue;
            std::vector<uint8_t> buffer(size_t(padded * (in.height + in.tileLength) * pixelBytes + 64));
            in.readDataIntoBuffer(buffer.data(), 0, 0);
            // A band from the middle: a height of 9 reads 4 rows starting at row 4.
            in.readDataIntoBuffer(buffer.data(), in.height / 2, in.height / 3 + 1);
            if (in.tiled &&
                image_fuzz::smallEnough(in.tileWidth, in.tileLength, in.samplesPerPixel, in.bitsPerSample)) {
                std::vector<uint8_t> tile(size_t(uint64_t(in.tileWidth) * in.tileLength * pixelBytes + 64));
                in.readTileAt(0, 0, tile.data());
            }
        } catch (const TIFFInputException&) {}
    }
    in.close();
    return 0;
}
