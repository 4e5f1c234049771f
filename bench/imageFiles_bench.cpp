// Decodes the same 256 x 256 CMYK tiles through TIFFInput and through raw libtiff calls and
// prints the time ratio (TIFFInput / libtiff; the aim is at most 1.1): LZW and Deflate tiles
// one file per tile, as a tile folder holds them, and the tiles of one tiled TIFF.
#include "qor_2D/Bitmap.h"
#include "qor_2D/TIFFInput.h"
#include "qor_2D/TIFFOutput.h"

#include <tiffio.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

constexpr int kTile = 256;
constexpr int kTiles = 48;  // tile files per compression
constexpr int kSide = 2048; // the tiled TIFF: 8 x 8 tiles
constexpr int kRounds = 7;

using Clock = std::chrono::steady_clock;

// CMYK content that compresses like a proof: smooth ramps with a little noise.
void fill(Bitmap& b, int seed)
{
    // The xorshift state must not be zero, or it would stay zero for good; the small seeds used
    // here keep it far from wrapping round.
    uint32_t noise = 2463534242u + uint32_t(seed);
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) {
            noise ^= noise << 13, noise ^= noise >> 17, noise ^= noise << 5;
            uint8_t* p = b.data + size_t(y) * b.rowBytes + size_t(x) * 4;
            // The casts keep the low 8 bits, so the ramps wrap: with seed 10, column 250 gives
            // 260, stored as 4. The second channel repeats after 128 rows, and the fourth peaks at
            // 255 * 255 >> 8 = 254.
            p[0] = uint8_t(x + seed);
            p[1] = uint8_t(y * 2);
            p[2] = uint8_t((x + y) / 2 + (noise & 3));
            p[3] = uint8_t((x * y) >> 8);
        }
}

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Best of several rounds, the two ways taking turns, so that a busy moment of the machine
// does not fall on one of them only.
template <typename A, typename B>
std::pair<double, double> best(A first, B second)
{
    // Larger than any real round, so the first round replaces both.
    double a = 1e30, b = 1e30;
    for (int r = 0; r < kRounds; ++r) {
        auto start = Clock::now();
        first();
        a = std::min(a, seconds(start, Clock::now()));
        start = Clock::now();
        second();
        b = std::min(b, seconds(start, Clock::now()));
    }
    return {a, b};
}

void quiet(const char*, const char*, va_list) {}

} // namespace

int main()
{
    // Set before any file is opened and valid for the whole process, so that no warning is printed
    // inside a timed round. Errors have a separate handler, which stays as it is.
    TIFFSetWarningHandler(quiet);
    char pattern[] = "/tmp/imageFiles_bench_XXXXXX";
    // mkdtemp fills in the X characters in place and returns the same pointer, hence a writable
    // array rather than a string literal.
    const char* made = mkdtemp(pattern);
    if (!made)
        return 1;
    const std::string folder = made;
    // Both readers decode into this one buffer: a tile takes 256 * 256 * 4 = 262,144 bytes, and
    // 4,096 more are spare.
    std::vector<uint8_t> buffer(size_t(kTile) * kTile * 4 + 4096);
    // Volatile, so the read of a decoded byte after each tile cannot be dropped.
    volatile uint32_t checksum = 0;

    for (const uint16_t compression : {uint16_t(COMPRESSION_LZW), uint16_t(32946)}) {
        std::vector<std::string> files;
        for (int i = 0; i < kTiles; ++i) {
            Bitmap tile;
            tile.setData(kTile, kTile, 4, 8, nullptr, true);
            tile.colorType = Bitmap::kColorCMYK;
            fill(tile, i);
            files.push_back(folder + "/tile_" + std::to_string(compression) + "_" + std::to_string(i) + ".tif");
            if (!TIFFOutput(files.back()).writeBitmapToFile(tile, compression, 300.0f, false))
                return 1;
        }
        const auto [ours, raw] = best(
            [&] {
                for (const std::string& f : files) {
                    // A new reader for each file, so opening and header parsing count in the time,
                    // as they do on the libtiff side.
                    TIFFInput in(f);
                    // A lambda cannot return from main, and a tile that failed to decode would
                    // shorten the time, so a failure ends the process.
                    if (!in.open())
                        std::abort();
                    in.readHeader();
                    if (!in.readDataIntoBuffer(buffer.data(), 0, 0))
                        std::abort();
                    checksum = checksum + buffer[100];
                }
            },
            [&] {
                for (const std::string& f : files) {
                    // The "c" turns off libtiff's strip chopping, so strips are read as the file
                    // stores them.
                    TIFF* t = TIFFOpen(f.c_str(), "rc");
                    if (!t)
                        std::abort();
                    // The decoded size of a full strip, which also places strip s in the buffer:
                    // with 16 rows a strip it is 16 * 1,024 = 16,384 bytes, and strip 2 starts at
                    // 32,768. A shorter last strip returns fewer bytes, which is no failure.
                    const tmsize_t stripSize = TIFFStripSize(t);
                    for (uint32_t s = 0; s < TIFFNumberOfStrips(t); ++s)
                        if (TIFFReadEncodedStrip(t, s, buffer.data() + s * stripSize, stripSize) < 0)
                            std::abort();
                    TIFFClose(t);
                    checksum = checksum + buffer[100];
                }
            });
        // The times are for all 48 files together, not for one tile; a ratio above 1 means
        // TIFFInput is the slower.
        std::printf("%s tile files (%d of %dx%d CMYK): TIFFInput %.2f ms, libtiff %.2f ms, ratio %.3f\n",
                    compression == COMPRESSION_LZW ? "LZW" : "Deflate", kTiles, kTile, kTile, ours * 1e3, raw * 1e3,
                    ours / raw);
    }

    // One tiled TIFF.
    const std::string tiled = folder + "/tiled.tif";
    {
        TIFF* t = TIFFOpen(tiled.c_str(), "w");
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, kSide);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, kSide);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 4);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        // These two tags make the file tiled rather than stripped, so they must be set before the
        // first TIFFWriteTile.
        TIFFSetField(t, TIFFTAG_TILEWIDTH, kTile);
        TIFFSetField(t, TIFFTAG_TILELENGTH, kTile);
        Bitmap tile;
        // TIFFWriteTile takes the pixels as one run without row padding, so this relies on
        // rowBytes being exactly 256 * 4 = 1,024.
        tile.setData(kTile, kTile, 4, 8, nullptr, true);
        for (int y = 0, i = 0; y < kSide; y += kTile)
            for (int x = 0; x < kSide; x += kTile, ++i) {
                fill(tile, i);
                TIFFWriteTile(t, tile.data, uint32_t(x), uint32_t(y), 0, 0);
            }
        // Closing writes the directory, so it must come before the file is opened for reading
        // below.
        TIFFClose(t);
    }
    // Unlike the tile files, the tiled TIFF is opened once for each reader outside the timing, so
    // the rounds measure only the fetching and decoding of its 64 tiles.
    TIFFInput in(tiled);
    if (!in.open())
        return 1;
    in.readHeader();
    TIFF* raw = TIFFOpen(tiled.c_str(), "rc");
    const auto [ours, direct] = best(
        [&] {
            // Both readers take the pixel position of a tile's corner, not its index: 0, 256 and
            // so on up to 1,792.
            for (uint32_t y = 0; y < kSide; y += kTile)
                for (uint32_t x = 0; x < kSide; x += kTile) {
                    if (!in.readTileAt(x, y, buffer.data()))
                        std::abort();
                    checksum = checksum + buffer[100];
                }
        },
        [&] {
            for (uint32_t y = 0; y < kSide; y += kTile)
                for (uint32_t x = 0; x < kSide; x += kTile) {
                    if (TIFFReadTile(raw, buffer.data(), x, y, 0, 0) < 0)
                        std::abort();
                    checksum = checksum + buffer[100];
                }
        });
    TIFFClose(raw);
    in.close();
    std::printf("tiled TIFF (%dx%d, LZW, %dx%d tiles): TIFFInput %.2f ms, libtiff %.2f ms, ratio %.3f\n", kSide, kSide,
                kTile, kTile, ours * 1e3, direct * 1e3, ours / direct);
    std::filesystem::remove_all(folder);
    return 0;
}
