// JPEG files for the suites that read them: written by libjpeg at quality 100, with the
// markers a case needs.
#pragma once

#include <jpeglib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace lumivane_test {

struct JPEGSpec {
    int width = 16, height = 8, components = 3;
    J_COLOR_SPACE space = JCS_RGB;
    int densityUnit = 1, density = 72;
    // (n of APPn, payload), in file order.
    std::vector<std::pair<int, std::string>> markers;
    // Rows of width * components samples; none: every sample 128.
    std::vector<uint8_t> pixels;
};

// False when the file could not be made.
inline bool writeJPEGFile(const std::string& path, const JPEGSpec& spec)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = JDIMENSION(spec.width);
    c.image_height = JDIMENSION(spec.height);
    c.input_components = spec.components;
    c.in_color_space = spec.space;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 100, TRUE);
    c.density_unit = UINT8(spec.densityUnit);
    c.X_density = UINT16(spec.density);
    c.Y_density = UINT16(spec.density);
    jpeg_start_compress(&c, TRUE);
    for (const auto& [app, payload] : spec.markers)
        jpeg_write_marker(&c, JPEG_APP0 + app, reinterpret_cast<const JOCTET*>(payload.data()),
                          unsigned(payload.size()));
    const size_t rowBytes = size_t(spec.width) * size_t(spec.components);
    const std::vector<uint8_t> flat(spec.pixels.empty() ? rowBytes : 0, 128);
    for (int y = 0; y < spec.height; ++y) {
        JSAMPROW row = const_cast<JSAMPROW>(spec.pixels.empty() ? flat.data() : spec.pixels.data() + y * rowBytes);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
    return true;
}

} // namespace lumivane_test
