// The suite's RGBA pictures written as the image elements load them: 8-bit TIFF, one strip.
#pragma once

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace panel_test {

// `alpha` is EXTRASAMPLE_ASSOCALPHA or EXTRASAMPLE_UNASSALPHA; `fill(y, row)` writes row
// y's width * 4 bytes.
template <class Fill>
void writeRgbaTiff(const std::filesystem::path& path, int width, int height, uint16_t alpha, Fill fill)
{
    TIFF* t = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &alpha);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, height);
    std::vector<uint8_t> row(size_t(width) * 4);
    for (int y = 0; y < height; ++y) {
        fill(y, row.data());
        TIFFWriteScanline(t, row.data(), y, 0);
    }
    TIFFClose(t);
}

} // namespace panel_test
