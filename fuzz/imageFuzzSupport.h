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

constexpr const char* kWorkFolderPattern = "/tmp/image_fuzz_XXXXXX";

inline const std::string& workFolder() { return fuzz_scratch::requiredRoot(kWorkFolderPattern); }

inline std::string writeInput(const uint8_t* data, size_t size, const char* name)
{
    return fuzz_scratch::writeInput(kWorkFolderPattern, data, size, name);
}

// Opens a Reader on the input written as `name` and runs `read` on it: the Refusal the reader
// throws for a file it will not read is its answer; anything else escapes and fails the run.
template <class Reader, class Refusal, class Read>
int readInputAs(const uint8_t* data, size_t size, const char* name, Read read)
{
    Reader in(writeInput(data, size, name));
    if (!in.open())
        return 0;
    try {
        read(in);
    } catch (const Refusal&) {}
    return 0;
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
