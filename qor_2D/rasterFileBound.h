// The bound the image readers put on a header's raster by the file it comes from: a format
// packs at most so many pixels into one byte of a file, so a header that declares more is a
// bomb or a file cut short. The readers refuse it before anything is sized from it, and what
// they decode stays bounded by the file's length.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>

// Whether width x height pixels can come from the open file, in a format that packs at most
// `pixelsPerFileByte` pixels into one byte; false when the file's length cannot be learnt.
inline bool rasterFitsFile(std::FILE* file, int64_t width, int64_t height, uint64_t pixelsPerFileByte)
{
    struct stat info {};
    if (!file || width < 0 || height < 0 || pixelsPerFileByte == 0 || fstat(fileno(file), &info) != 0 ||
        info.st_size < 0)
        return false;
    // Sides within 32 bits keep the product exact; larger ones come from no file.
    if (uint64_t(width) > UINT32_MAX || uint64_t(height) > UINT32_MAX)
        return false;
    const uint64_t pixels = uint64_t(width) * uint64_t(height);
    return (pixels + pixelsPerFileByte - 1) / pixelsPerFileByte <= uint64_t(info.st_size);
}
