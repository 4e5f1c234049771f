// Writes the overlay's own pictures into an "assets" folder: "watermark.tif", the tile
// laid over views whose displays are not calibrated, and "delete.tif", the delete icon
// of markups. Both are 8-bit RGBA with unassociated alpha.
#include <tiffio.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Picture {
    int width, height;
    std::vector<uint8_t> rgba;
    Picture(int w, int h) : width(w), height(h), rgba(size_t(w) * h * 4, 0) {}
    void set(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
    {
        uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
        p[0] = r;
        p[1] = g;
        p[2] = b;
        p[3] = a;
    }
};

bool writeTiff(const Picture& picture, const std::string& path)
{
    const std::string temporary = path + ".tmp";
    TIFF* tif = TIFFOpen(temporary.c_str(), "w");
    if (!tif)
        return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, picture.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, picture.height);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, picture.height);
    bool ok = true;
    for (int y = 0; y < picture.height && ok; ++y)
        ok = TIFFWriteScanline(tif, const_cast<uint8_t*>(&picture.rgba[size_t(y) * picture.width * 4]), y) >= 0;
    TIFFClose(tif);
    std::error_code error;
    if (ok)
        std::filesystem::rename(temporary, path, error);
    if (!ok || error) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

// Faint grey diagonal bands: seamless when tiled, since the band period divides the size.
Picture watermark()
{
    Picture p(512, 512);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const int d = (x + y) % 128;
            const bool band = d < 24;
            p.set(x, y, 128, 128, 128, band ? 70 : 0);
        }
    return p;
}

// A red disc with a white cross, transparent around it.
Picture deleteIcon()
{
    Picture p(50, 50);
    const double c = 24.5;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const double dx = x - c, dy = y - c;
            const double r = std::sqrt(dx * dx + dy * dy);
            if (r > 22)
                continue;
            const bool cross = r < 15 && (std::abs(dx - dy) < 3.5 || std::abs(dx + dy) < 3.5);
            if (cross)
                p.set(x, y, 255, 255, 255, 255);
            else
                p.set(x, y, 200, 30, 30, 230);
        }
    return p;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: makeOverlayAssets <assets folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!writeTiff(watermark(), folder + "/watermark.tif") || !writeTiff(deleteIcon(), folder + "/delete.tif")) {
        std::fprintf(stderr, "makeOverlayAssets: cannot write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
