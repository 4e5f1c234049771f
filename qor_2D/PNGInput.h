// Reads a whole PNG file through libpng into an interleaved Bitmap. Palette images become
// RGB, samples below 8 bits become 8-bit, and 16-bit samples come in the machine's byte order,
// so that the fields, the buffer and the colour type agree.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "qor_2D/Bitmap.h"
#include "qor_2D/ImageFileInput.h"

class PNGInputException {};

class PNGInput : public ImageFileInput<PNGInputException> {
public:
    // The most pixels one byte of a file can describe: deflate gives at most 1032 bytes for
    // one, and a pixel takes at least one bit of them. A header declaring more than the
    // file's length allows is refused before anything is sized from it.
    static constexpr uint64_t kMaxPixelsPerFileByte = 8 * 1032;

    using ImageFileInput::ImageFileInput;
    ~PNGInput();

    // Throws for a damaged header and for one that declares more pixels than the file can
    // hold.
    void readHeader();
    // The whole image, once per header; the two integers are not used.
    bool readDataIntoBuffer(void* buffer, int32_t unused1 = 0, int32_t unused2 = 0);
    // Empty for a header that cannot be read or holds no pixels.
    std::shared_ptr<Bitmap> newBitmap();
    // No embedded profile is offered: false, null and 0.
    bool getICCProfile(const uint8_t*& data, uint32_t& length);

    uint8_t pngColorType = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerSample = 0;
    int32_t samplesPerPixel = 0;
    float dpi = 72.0f;
    const uint8_t* iccData = nullptr;
    uint32_t iccLength = 0;
    void* png = nullptr;
    void* info = nullptr;
    bool headerRead = false;

private:
    void destroyStructures();
};
