// The TIFF writer of the build-time picture generators: 8-bit RGBA rows with unassociated
// alpha, LZW-compressed with libtiff, written beside the target and renamed over it so that
// a failed run leaves no half file. Header-only: each generator is a program of its own file.
#pragma once

#include "atomicFile.h"

#include <tiffio.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace generators {

// `rgba` holds width × height pixels, row after row.
inline bool writeTIFF(const std::filesystem::path& path, int width, int height, const std::vector<uint8_t>& rgba)
{
    const std::string temporary = temporaryBeside(path);
    TIFF* tif = TIFFOpen(temporary.c_str(), "w");
    if (!tif)
        return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
    bool ok = true;
    for (int y = 0; y < height && ok; ++y)
        ok = TIFFWriteScanline(tif, const_cast<uint8_t*>(&rgba[size_t(y) * width * 4]), y) >= 0;
    TIFFClose(tif);
    return commitTemporary(temporary, path, ok);
}

} // namespace generators
