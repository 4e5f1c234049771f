// What the image-file fuzz targets share: a private work folder, the input written to a file
// there (the readers take paths), and the bound on what a target lets a reader allocate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace image_fuzz {

// Rasters above this many bytes are legal but only slow the search down.
constexpr uint64_t kMaxRasterBytes = uint64_t(64) << 20;

inline const std::string& workFolder()
{
    static const std::string folder = [] {
        char name[] = "/tmp/image_fuzz_XXXXXX";
        const char* made = mkdtemp(name);
        if (!made)
            std::abort();
        return std::string(made);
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

inline bool smallEnough(uint64_t width, uint64_t height, uint64_t samples, uint64_t bits)
{
    return width * height * samples * (bits / 8 + 1) <= kMaxRasterBytes;
}

} // namespace image_fuzz
