/*
 * Decodes a PNG in two steps that share libpng's structures in png and info. readHeader checks the
 * file, requests conversions to one sample format and fills the fields; readDataIntoBuffer then
 * decodes the rows and frees the structures, so one header serves one decode. newBitmap runs both
 * in that order. libpng reports errors by jumping back to the latest setjmp, and both such points
 * free the structures before throwing.
 */
#include "qor_2D/PNGInput.h"
#include "qor_2D/rasterFileBound.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

namespace {

// libpng reports through its own channel; the failure itself comes back as a long jump.
void quietWarning(png_structp, png_const_charp) {}

} // namespace

// The file closes after the decoder's structures, which only keep a pointer to it.
PNGInput::~PNGInput() { destroyStructures(); }

void PNGInput::destroyStructures()
{
    if (png) {
        auto* p = static_cast<png_structp>(png);
        auto* i = static_cast<png_infop>(info);
        png_destroy_read_struct(&p, i ? &i : nullptr, nullptr);
    }
    png = nullptr;
    info = nullptr;
}

void PNGInput::readHeader()
{
    if (headerRead)
        return;
    if (!file)
        throw PNGInputException();
    png_byte signature[8];
    if (std::fread(signature, 1, 8, file) != 8 || png_sig_cmp(signature, 0, 8) != 0)
        throw PNGInputException();
    png_structp p = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, quietWarning);
    if (!p)
        throw PNGInputException();
    png_infop i = png_create_info_struct(p);
    // Stored before i is checked, so that destroyStructures can free p even when the info
    // structure could not be made.
    png = p;
    info = i;
    if (!i) {
        destroyStructures();
        throw PNGInputException();
    }
    if (setjmp(png_jmpbuf(p))) {
        destroyStructures();
        throw PNGInputException();
    }
    png_init_io(p, file);
    // The signature check has already taken these 8 bytes from the file, so libpng must not expect
    // them again.
    png_set_sig_bytes(p, 8);
    png_read_info(p, i);
    if (!rasterFitsFile(file, png_get_image_width(p, i), png_get_image_height(p, i), kMaxPixelsPerFileByte)) {
        destroyStructures();
        throw PNGInputException();
    }
    // Taken before the conversions, so a palette image still counts as palette here and newBitmap
    // labels it RGB.
    pngColorType = png_get_color_type(p, i);
    const int depth = png_get_bit_depth(p, i);
    // One sample format per bitmap: palettes become RGB, small depths 8 bits, and 16-bit
    // samples arrive in the machine's order.
    if (pngColorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(p);
    if (pngColorType == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(p);
    if (depth == 16) {
        const uint16_t probe = 1;
        uint8_t first;
        std::memcpy(&first, &probe, 1);
        if (first == 1)
            png_set_swap(p);
    }
    png_set_interlace_handling(p);
    // Makes the getters below answer for converted rows: a 4-bit palette image without
    // transparency then has 8 bits and 3 channels.
    png_read_update_info(p, i);
    width = int32_t(png_get_image_width(p, i));
    height = int32_t(png_get_image_height(p, i));
    bitsPerSample = png_get_bit_depth(p, i);
    samplesPerPixel = png_get_channels(p, i);
    dpi = 72.0f;
    headerRead = true;
}

bool PNGInput::readDataIntoBuffer(void* buffer, int32_t, int32_t)
{
    if (!file || !png || !headerRead)
        throw PNGInputException();
    auto* p = static_cast<png_structp>(png);
    auto* i = static_cast<png_infop>(info);
    const size_t rowBytes = png_get_rowbytes(p, i);
    // The buffer is sized from the fields, so the rows must match them: 100 RGB pixels of 16 bits
    // need 600 bytes.
    if (rowBytes != size_t(width) * size_t(samplesPerPixel) * size_t(bitsPerSample) / 8) {
        destroyStructures();
        throw PNGInputException();
    }
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int32_t r = 0; r < height; ++r)
        rows[size_t(r)] = static_cast<png_bytep>(buffer) + size_t(r) * rowBytes;
    // The jump point set in readHeader ended with that call, so a new one is needed before more
    // decoding.
    if (setjmp(png_jmpbuf(p))) {
        destroyStructures();
        throw PNGInputException();
    }
    png_read_image(p, rows.data());
    destroyStructures();
    return true;
}

std::shared_ptr<Bitmap> PNGInput::newBitmap()
{
    try {
        readHeader();
    } catch (const PNGInputException&) {
        return nullptr;
    }
    if (width < 1 || height < 1 || !Bitmap::fitsLimits(width, height, samplesPerPixel, bitsPerSample))
        return nullptr;
    auto bitmap = std::make_shared<Bitmap>();
    bitmap->setData(width, height, samplesPerPixel, uint32_t(bitsPerSample), nullptr, true);
    // Only header failures give an empty result; an error in the pixel data leaves as
    // PNGInputException.
    readDataIntoBuffer(bitmap->data);
    bitmap->colorType = pngColorType == PNG_COLOR_TYPE_GRAY ? Bitmap::kColorGray : Bitmap::kColorRGB;
    return bitmap;
}

bool PNGInput::getICCProfile(const uint8_t*& data, uint32_t& length)
{
    data = nullptr;
    length = 0;
    return false;
}
