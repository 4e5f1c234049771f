// What the image-file fuzz targets share: a private work folder, the input written to a file
// there (the readers take paths), and the bound on the buffers a target makes for a reader
// whose rasters the file's length does not bound.
#pragma once

#include "scratchFolder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace image_fuzz {

// The most a target allocates as a caller's buffer: a quarter of the run's allocation limit
// (scripts/fuzz.sh: -malloc_limit_mb=2048), so that the reader's own copies of the raster
// still fit beside it and any larger allocation is the reader's own, failing the run.
constexpr uint64_t kMaxCallerBytes = uint64_t(512) << 20;

inline const std::string& workFolder()
{
    static const std::string folder = [] {
        const std::string made = fuzz_scratch::make("/tmp/image_fuzz_XXXXXX", "");
        if (made.empty())
            std::abort();
        return made;
    }();
    return folder;
}

inline std::string writeInput(const uint8_t* data, size_t size, const char* name)
{
    const std::string path = workFolder() + "/" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        std::abort();
    if (size)
        std::fwrite(data, 1, size, file);
    std::fclose(file);
    return path;
}

// Whether a raster's buffer, and a copy of four bytes a pixel (a reader's RGBA decoding of
// layouts it cannot read directly), each stay within kMaxCallerBytes.
inline bool smallEnough(uint64_t width, uint64_t height, uint64_t samples, uint64_t bits)
{
    constexpr uint64_t kSide = uint64_t(1) << 24; // keeps the products below exact
    if (width > kSide || height > kSide || samples > 256 || bits > 64)
        return false;
    const uint64_t pixelBytes = std::max<uint64_t>(samples * ((bits + 7) / 8), 4);
    return width * height * pixelBytes <= kMaxCallerBytes;
}

} // namespace image_fuzz
