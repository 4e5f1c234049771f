// Writes one Bitmap as a single-strip TIFF file through libtiff, with its colour
// interpretation, resolution, optional alpha, ink names and colours and an embedded ICC
// profile. The file is written under a temporary name and renamed over the final one only
// when complete, so readers never see a half-written file.
#pragma once

#include <string>
#include <vector>

#include "qor_2D/Bitmap.h"

typedef struct tiff TIFF;

class TIFFOutputException {};

class TIFFOutput {
public:
    explicit TIFFOutput(const std::string& path);
    TIFFOutput(const TIFFOutput&) = delete;
    TIFFOutput& operator=(const TIFFOutput&) = delete;
    ~TIFFOutput();

    void close();
    // True when the file was written completely and renamed into place. On any failure the
    // temporary file is removed, the file at `path` is left as it was, and the answer is false.
    bool writeBitmapToFile(const Bitmap& bitmap, uint16_t compression, float dpi, bool append);

    static uint16_t photometricFor(uint32_t colorType, bool& alphaAllowed);

    std::string path;
    std::string profilePath;
    TIFF* tif = nullptr;
    const std::vector<std::string>* inkNames = nullptr;
    const std::vector<std::string>* inkColors = nullptr;
};
