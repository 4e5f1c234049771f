// The PNG writer of the build-time picture generators: 8-bit RGBA rows encoded with
// libpng, written beside the target and renamed over it so that a failed run leaves no
// half file. Header-only: each generator is a program of its own file.
#pragma once

#include "atomicFile.h"

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace generators {

// Creates the target's folder, lets `encode` write the temporary file, and renames it over
// the target only when both the encoding and the close succeeded.
inline bool writeAtomically(const std::filesystem::path& path, const std::function<bool(FILE*)>& encode)
{
    const std::string temporary = temporaryBeside(path);
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        return false;
    bool ok = encode(file);
    ok = std::fclose(file) == 0 && ok;
    return commitTemporary(temporary, path, ok);
}

// `rgba` holds width × height pixels, row after row. libpng reports errors by
// long-jumping back here; nothing local changes after setjmp.
inline bool encodePNG(FILE* file, int width, int height, const std::vector<uint8_t>& rgba)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(png ? &png : nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<uint8_t*>(&rgba[size_t(y) * width * 4]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

inline bool writePNG(const std::filesystem::path& path, int width, int height, const std::vector<uint8_t>& rgba)
{
    return writeAtomically(path, [&](FILE* file) { return encodePNG(file, width, height, rgba); });
}

} // namespace generators
