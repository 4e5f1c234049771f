/*
 * Compresses an 8-bit bitmap of 1, 3 or 4 samples into a JPEG file. The public method checks the
 * shape and hands compress to writeFileAtomically, which supplies the stream. compress feeds
 * libjpeg one row at a time and, when given a callback, waits for rows still being produced, so
 * writing can start before the bitmap is complete.
 */
#include "qor_2D/JPEGOutput.h"

#include "foundation/atomicFile.h"

#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <functional>

namespace {

// libjpeg's fatal errors come back here instead of ending the process.
struct ReturningErrorManager {
    // First member, so that the cast in returnOnError from libjpeg's pointer to this struct holds.
    jpeg_error_mgr pub;
    jmp_buf jump;
};

void returnOnError(j_common_ptr cinfo) { longjmp(reinterpret_cast<ReturningErrorManager*>(cinfo->err)->jump, 1); }

void quietMessage(j_common_ptr) {}

bool colorSpaceFor(int32_t samples, J_COLOR_SPACE& space)
{
    switch (samples) {
    case 1: space = JCS_GRAYSCALE; return true;
    case 3: space = JCS_RGB; return true;
    case 4: space = JCS_CMYK; return true;
    default: return false;
    }
}

// Compresses the bitmap into the stream; false on any library error. Kept apart from the
// caller so that nothing with a destructor lives in the frame that setjmp returns to.
bool compress(const Bitmap& bitmap, J_COLOR_SPACE space, int quality, float dpi, FILE* out,
              const std::function<int32_t(int32_t)>* rowsReady)
{
    jpeg_compress_struct cinfo;
    ReturningErrorManager error;
    cinfo.err = jpeg_std_error(&error.pub);
    error.pub.error_exit = returnOnError;
    error.pub.output_message = quietMessage;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, out);
    cinfo.image_width = JDIMENSION(bitmap.width);
    cinfo.image_height = JDIMENSION(bitmap.height);
    cinfo.input_components = bitmap.samplesPerPixel;
    cinfo.in_color_space = space;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.density_unit = 1; // dots per inch
    // The header field has 16 bits, so a dpi outside its range, or NaN, is written as 0; fractions
    // are cut, 300.7 becoming 300.
    const int density = dpi > 0.0f && dpi < 65535.0f ? int(dpi) : 0;
    cinfo.X_density = UINT16(density);
    cinfo.Y_density = UINT16(density);
    jpeg_start_compress(&cinfo, TRUE);
    const size_t rowBytes = size_t(bitmap.width) * size_t(bitmap.samplesPerPixel);
    // Counts the rows that may be read from the top. Without a callback it starts at the full
    // height and the loop never waits.
    int32_t ready = rowsReady ? 0 : bitmap.height;
    while (cinfo.next_scanline < cinfo.image_height) {
        const auto needed = int32_t(cinfo.next_scanline) + 1;
        if (ready < needed) {
            // Asks for a row count, not an index. The answer may run ahead: if a request for 1
            // returns 16, the next request is for 17. A smaller answer than needed abandons the
            // write.
            ready = (*rowsReady)(needed);
            if (ready < needed) {
                jpeg_destroy_compress(&cinfo);
                return false;
            }
        }
        // Rows are taken as tightly packed, width x samples bytes apart.
        JSAMPROW row = bitmap.data + size_t(cinfo.next_scanline) * rowBytes;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return !std::ferror(out);
}

} // namespace

bool JPEGOutput::writeBitmapToFile(const Bitmap& bitmap, int quality, float dpi)
{
    return writeBitmapToFile(bitmap, quality, dpi, {});
}

bool JPEGOutput::writeBitmapToFile(const Bitmap& bitmap, int quality, float dpi,
                                   const std::function<int32_t(int32_t needed)>& rowsReady)
{
    J_COLOR_SPACE space;
    if (!colorSpaceFor(bitmap.samplesPerPixel, space) || bitmap.bitsPerSample != 8 || !bitmap.data ||
        bitmap.width <= 0 || bitmap.height <= 0 || bitmap.width > JPEG_MAX_DIMENSION ||
        bitmap.height > JPEG_MAX_DIMENSION)
        return false;
    // An empty function, as the shorter overload passes, becomes null, which compress takes as all
    // rows ready.
    const std::function<int32_t(int32_t)>* wait = rowsReady ? &rowsReady : nullptr;
    return writeFileAtomically(path, [&](FILE* out) { return compress(bitmap, space, quality, dpi, out, wait); });
}
