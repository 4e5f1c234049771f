// The TIFF, PSD, PNG and JPEG providers over files generated here: direct and pyramid
// modes, tile reads and the bitmaps they refuse, levels, channel names, resolution, and
// hostile headers refused before anything is sized from them.
#include <gtest/gtest.h>

#include <jpeglib.h>
#include <png.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "foundation/OSXServices.h"
#include "qor_viewer/JPEGTilesProvider.h"
#include "qor_viewer/PNGTilesProvider.h"
#include "qor_viewer/PSDTilesProvider.h"
#include "qor_viewer/TIFFTilesProvider.h"
#include "support/jpegFile.h"
#include "support/testSupport.h"

using lumivane_test::TempDir;

namespace {

// Sample c of pixel (x, y) in every generated image.
uint8_t sample(uint32_t x, uint32_t y, uint32_t c) { return uint8_t(x * 7 + y * 13 + c * 50 + 1); }

std::vector<uint8_t> pattern(uint32_t w, uint32_t h, uint32_t spp)
{
    std::vector<uint8_t> v(size_t(w) * h * spp);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (uint32_t c = 0; c < spp; ++c)
                v[(size_t(y) * w + x) * spp + c] = sample(x, y, c);
    return v;
}

// A bitmap the way a caller makes one from a provider's answers.
std::unique_ptr<Bitmap> bitmapFor(QORImageProvider& p)
{
    auto b = std::make_unique<Bitmap>();
    b->setData(p.tileWidth(), p.tileHeight(), p.spp(), uint32_t(p.bps()), nullptr, true);
    b->fill(0);
    return b;
}

uint8_t at(const Bitmap& b, int32_t x, int32_t y, int32_t c)
{
    return b.data[size_t(y) * size_t(b.rowBytes) + size_t(x) * size_t(b.bytesPerPixel) + size_t(c)];
}

// ---- TIFF files through libtiff ----

struct TIFFDirectory {
    uint32_t width = 16, height = 16, spp = 1;
    uint32_t tile = 0; // 0: strips
    uint16_t photometric = PHOTOMETRIC_MINISBLACK;
};

void writeTIFF(const std::string& path, const std::vector<TIFFDirectory>& dirs)
{
    TIFF* t = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(t, nullptr);
    for (const TIFFDirectory& d : dirs) {
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, d.width);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, d.height);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, d.spp);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, d.photometric);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
        TIFFSetField(t, TIFFTAG_XRESOLUTION, 300.0f);
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        const std::vector<uint8_t> px = pattern(d.width, d.height, d.spp);
        if (d.tile) {
            TIFFSetField(t, TIFFTAG_TILEWIDTH, d.tile);
            TIFFSetField(t, TIFFTAG_TILELENGTH, d.tile);
            std::vector<uint8_t> tile(size_t(d.tile) * d.tile * d.spp);
            for (uint32_t ty = 0; ty < d.height; ty += d.tile)
                for (uint32_t tx = 0; tx < d.width; tx += d.tile) {
                    for (uint32_t y = 0; y < d.tile; ++y)
                        for (uint32_t x = 0; x < d.tile; ++x)
                            for (uint32_t c = 0; c < d.spp; ++c)
                                tile[(size_t(y) * d.tile + x) * d.spp + c] = sample(tx + x, ty + y, c);
                    TIFFWriteTile(t, tile.data(), tx, ty, 0, 0);
                }
        } else {
            TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 64);
            for (uint32_t y = 0; y < d.height; ++y)
                TIFFWriteScanline(t, const_cast<uint8_t*>(px.data() + size_t(y) * d.width * d.spp), y, 0);
        }
        TIFFWriteDirectory(t);
    }
    TIFFClose(t);
}

// ---- Hand-made headers for sizes no encoder would write ----

void le16(std::string& v, uint32_t x)
{
    v.push_back(char(x));
    v.push_back(char(x >> 8));
}

void le32(std::string& v, uint32_t x)
{
    le16(v, x & 0xFFFF);
    le16(v, x >> 16);
}

struct TIFFTag {
    uint16_t tag, type;
    uint32_t value;
};

// A little-endian TIFF of one directory: `pixels` right after the header, then the tags, each
// with one value. The caller gives every tag, so a case can leave out or bend any of them.
std::string craftedTIFF(std::vector<TIFFTag> tags, const std::string& pixels)
{
    std::sort(tags.begin(), tags.end(), [](const TIFFTag& a, const TIFFTag& b) { return a.tag < b.tag; });
    std::string f = "II";
    le16(f, 42);
    le32(f, uint32_t(8 + pixels.size()));
    f += pixels;
    le16(f, uint32_t(tags.size()));
    for (const TIFFTag& t : tags) {
        le16(f, t.tag);
        le16(f, t.type);
        le32(f, 1);
        if (t.type == 3) {
            le16(f, t.value);
            le16(f, 0);
        } else {
            le32(f, t.value);
        }
    }
    le32(f, 0);
    return f;
}

// A little-endian TIFF whose one directory claims these sizes over a few bytes of data.
std::string claimedTIFF(uint32_t width, uint32_t height, uint32_t spp, uint32_t bits, uint32_t tile)
{
    std::vector<TIFFTag> e = {{256, 4, width}, {257, 4, height}, {258, 3, bits}, {259, 3, 1},
                              {262, 3, 1},     {277, 3, spp},    {284, 3, 1}};
    const uint32_t dataAt = 8;
    if (tile)
        e.insert(e.end(), {{322, 4, tile}, {323, 4, tile}, {324, 4, dataAt}, {325, 4, 64}});
    else
        e.insert(e.end(), {{273, 4, dataAt}, {278, 4, height}, {279, 4, 64}});
    if (bits == 32)
        e.push_back({339, 3, 3});
    return craftedTIFF(e, std::string(64, '\0'));
}

// ---- PSD documents ----

void be16(std::string& v, uint32_t x)
{
    v.push_back(char(x >> 8));
    v.push_back(char(x));
}

void be32(std::string& v, uint32_t x)
{
    be16(v, x >> 16);
    be16(v, x & 0xFFFF);
}

std::string resourceBlock(uint16_t id, const std::string& data)
{
    std::string b = "8BIM";
    be16(b, id);
    b.append(2, '\0');
    be32(b, uint32_t(data.size()));
    b += data;
    if (data.size() % 2)
        b.push_back('\0');
    return b;
}

// Raw 8-bit planes of the pattern; mode 3 is RGB, 4 CMYK.
std::string psd(uint32_t width, uint32_t height, uint16_t channels, uint16_t mode,
                const std::vector<std::string>& names = {})
{
    std::string f = "8BPS";
    be16(f, 1);
    f.append(6, '\0');
    be16(f, channels);
    be32(f, height);
    be32(f, width);
    be16(f, 8);
    be16(f, mode);
    be32(f, 0);
    std::string resources = resourceBlock(1005, std::string(16, '\0'));
    if (!names.empty()) {
        std::string d;
        for (const std::string& n : names) {
            be32(d, uint32_t(n.size() + 1));
            for (const char c : n)
                be16(d, uint8_t(c));
            be16(d, 0);
        }
        resources += resourceBlock(1045, d);
    }
    be32(f, uint32_t(resources.size()));
    f += resources;
    be32(f, 0);
    be16(f, 0);
    // CMYK planes are stored inverted; the reader turns them back.
    for (uint32_t c = 0; c < channels; ++c)
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
                f.push_back(char(mode == 4 ? 255 - sample(x, y, c) : sample(x, y, c)));
    return f;
}

// ---- PNG and JPEG files ----

void writePNG(const std::string& path, uint32_t w, uint32_t h, int colorType)
{
    const int spp = colorType == PNG_COLOR_TYPE_GRAY         ? 1
                    : colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                    : colorType == PNG_COLOR_TYPE_RGB        ? 3
                                                             : 4;
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    png_init_io(p, f);
    png_set_compression_level(p, 1);
    png_set_IHDR(p, info, w, h, 8, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(p, info);
    std::vector<uint8_t> row(size_t(w) * spp);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x)
            for (int c = 0; c < spp; ++c)
                row[size_t(x) * spp + c] = sample(x, y, uint32_t(c));
        png_write_row(p, row.data());
    }
    png_write_end(p, info);
    png_destroy_write_struct(&p, &info);
    std::fclose(f);
}

void pngChunk(std::string& file, const char* type, const std::string& data)
{
    be32(file, uint32_t(data.size()));
    const std::string body = std::string(type, 4) + data;
    file += body;
    be32(file, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

// A PNG whose header claims these sizes over an empty image stream.
std::string claimedPNG(uint32_t width, uint32_t height)
{
    std::string f("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr;
    be32(ihdr, width);
    be32(ihdr, height);
    ihdr += std::string("\x10\x06\x00\x00\x00", 5); // 16-bit RGBA
    pngChunk(f, "IHDR", ihdr);
    pngChunk(f, "IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
    pngChunk(f, "IEND", "");
    return f;
}

using JPEGFile = lumivane_test::JPEGSpec;

void writeJPEG(const std::string& path, const JPEGFile& j)
{
    ASSERT_TRUE(lumivane_test::writeJPEGFile(path, j)) << path;
}

// An Exif block stating a horizontal resolution in dots per inch.
std::string exifResolution(uint32_t dpi)
{
    std::string t("Exif\0\0", 6);
    t += "II";
    le16(t, 42);
    le32(t, 8);
    le16(t, 3);
    const uint32_t rationals = 8 + 2 + 3 * 12 + 4;
    le16(t, 0x011A), le16(t, 5), le32(t, 1), le32(t, rationals);
    le16(t, 0x011B), le16(t, 5), le32(t, 1), le32(t, rationals + 8);
    le16(t, 0x0128), le16(t, 3), le32(t, 1), le16(t, 2), le16(t, 0);
    le32(t, 0);
    le32(t, dpi), le32(t, 1), le32(t, dpi), le32(t, 1);
    return t;
}

} // namespace

// ---- TIFF ----

TEST(TIFFTilesProvider, ModeLevelsAndTilesFollowTheFileAndTheMaxima)
{
    TempDir dir;
    const struct {
        TIFFDirectory file;
        bool pyramid;
        int32_t tileW, tileH, levels;
    } cases[] = {
        {{2048, 2048, 1, 0}, false, 2048, 2048, 1},
        {{2049, 100, 1, 0}, true, 256, 256, 5},
        {{2300, 2300, 1, 0}, true, 256, 256, 5},
        {{3000, 2100, 3, 512, PHOTOMETRIC_RGB}, false, 512, 512, 1}, // tiled: direct whatever its size
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.file.width) + "x" + std::to_string(c.file.height));
        const std::string path = dir.str() + "/image.tif";
        writeTIFF(path, {c.file});
        TIFFTilesProvider p;
        ASSERT_TRUE(p.initWithContentsOfFile(path, 2048, 2048)) << p.reasonForInitFailure();
        EXPECT_EQ(p.isImageTiled(), c.pyramid || c.file.tile != 0);
        EXPECT_EQ(p.tileWidth(), c.tileW);
        EXPECT_EQ(p.tileHeight(), c.tileH);
        EXPECT_EQ(p.levelCount(), c.levels);
        EXPECT_EQ(p.imageWidth(), int32_t(c.file.width));
        EXPECT_EQ(p.spp(), int32_t(c.file.spp));
        EXPECT_EQ(p.bps(), 8);
        EXPECT_FLOAT_EQ(p.maxVal(), 256.0f);
        EXPECT_FLOAT_EQ(p.dpi(), 300.0f);

        // The last tile of the first row, read into a full-size bitmap.
        const int32_t x = (p.imageWidth() - 1) / p.tileWidth() * p.tileWidth();
        auto b = bitmapFor(p);
        ASSERT_TRUE(p.readDataForTileAt(x, 0, *b));
        EXPECT_EQ(b->width, c.tileW); // the bitmap keeps its shape
        for (int32_t ch = 0; ch < p.spp(); ++ch)
            EXPECT_EQ(at(*b, 0, 1, ch), sample(uint32_t(x), 1, uint32_t(ch)));
        if (c.pyramid) {
            ASSERT_TRUE(p.setLevelIndex(1));
            EXPECT_EQ(p.levelIndex(), 1);
            EXPECT_EQ(p.imageWidth(), int32_t(c.file.width / 2));
            EXPECT_EQ(p.imageHeight(), int32_t(c.file.height / 2));
            EXPECT_EQ(p.tileWidth(), 256);
            EXPECT_FALSE(p.setLevelIndex(c.levels));
        } else {
            EXPECT_FALSE(p.setLevelIndex(1));
        }
    }
}

TEST(TIFFTilesProvider, ReadsRefuseBitmapsOfAnotherShape)
{
    TempDir dir;
    const std::string strips = dir.str() + "/strips.tif", tiles = dir.str() + "/tiles.tif";
    writeTIFF(strips, {{64, 48, 3, 0, PHOTOMETRIC_RGB}});
    writeTIFF(tiles, {{64, 48, 3, 32, PHOTOMETRIC_RGB}});
    for (const std::string& path : {strips, tiles}) {
        SCOPED_TRACE(path);
        TIFFTilesProvider p;
        ASSERT_TRUE(p.initWithContentsOfFile(path, 2048, 2048));
        const struct {
            int32_t dw, dh, spp, bits;
        } shapes[] = {{-1, 0, 3, 8}, {0, -1, 3, 8}, {0, 0, 1, 8}, {0, 0, 4, 8}, {0, 0, 3, 16}};
        for (const auto& s : shapes) {
            Bitmap b;
            b.setData(p.tileWidth() + s.dw, p.tileHeight() + s.dh, s.spp, uint32_t(s.bits), nullptr, true);
            b.fill(0);
            EXPECT_FALSE(p.readDataForTileAt(0, 0, b)) << s.dw << " " << s.dh << " " << s.spp << " " << s.bits;
            EXPECT_EQ(at(b, 0, 1, 0), 0);
        }
        auto good = bitmapFor(p);
        if (path == tiles) {
            EXPECT_FALSE(p.readDataForTileAt(-32, 0, *good));
            EXPECT_FALSE(p.readDataForTileAt(64, 0, *good));
            EXPECT_TRUE(p.readDataForTileAt(32, 32, *good));
        }

        // The whole level in bands: rows from the first row asked for.
        Bitmap band;
        band.setData(64, 8, 3, 8, nullptr, true);
        ASSERT_TRUE(p.readDataForImageInto(band, 40, 8));
        EXPECT_EQ(at(band, 5, 0, 2), sample(5, 40, 2));
        EXPECT_FALSE(p.readDataForImageInto(band, 0, 9));  // more rows than the bitmap holds
        EXPECT_FALSE(p.readDataForImageInto(band, 48, 0)); // below the image
    }
}

TEST(TIFFTilesProvider, LevelsAreDirectoriesOfTheFirstSampleLayout)
{
    TempDir dir;
    const std::string path = dir.str() + "/levels.tif";
    writeTIFF(path, {{64, 64, 3, 32, PHOTOMETRIC_RGB}, {32, 32, 3, 32, PHOTOMETRIC_RGB}, {16, 16, 1, 16}});
    TIFFTilesProvider p;
    ASSERT_TRUE(p.initWithContentsOfFile(path, 2048, 2048));
    EXPECT_EQ(p.levelCount(), 3);
    ASSERT_TRUE(p.setLevelIndex(1));
    EXPECT_EQ(p.imageWidth(), 32);
    auto b = bitmapFor(p);
    EXPECT_TRUE(p.readDataForTileAt(0, 0, *b));
    // The third directory has one sample where the bitmaps the caller makes have three.
    EXPECT_FALSE(p.setLevelIndex(2));
    EXPECT_EQ(p.levelIndex(), 1);
    EXPECT_EQ(p.spp(), 3);
    EXPECT_EQ(p.imageWidth(), 32);
    EXPECT_FALSE(p.setLevelIndex(3));
    EXPECT_FALSE(p.setLevelIndex(-1));
    EXPECT_TRUE(p.setLevelIndex(0));
    EXPECT_EQ(p.imageWidth(), 64);
}

namespace {

// One grey strip of width x height 8-bit pixels whose data starts at offset 8 and claims
// `bytes` bytes; `change` bends the tags for a case (a value of 0 under a tag leaves it out).
std::string greyStripTIFF(uint32_t width, uint32_t height, uint32_t bytes, const std::vector<TIFFTag>& change,
                          const std::string& pixels)
{
    std::vector<TIFFTag> tags = {{256, 4, width}, {257, 4, height}, {258, 3, 8},      {259, 3, 1},     {262, 3, 1},
                                 {273, 4, 8},     {277, 3, 1},      {278, 4, height}, {279, 4, bytes}, {284, 3, 1}};
    for (const TIFFTag& c : change) {
        auto at = std::find_if(tags.begin(), tags.end(), [&](const TIFFTag& t) { return t.tag == c.tag; });
        if (at != tags.end())
            tags.erase(at);
        if (c.type != 0)
            tags.push_back(c);
    }
    return craftedTIFF(tags, pixels);
}

} // namespace

// Every file the provider refuses comes with a reason that says what was wrong with it, so
// that the user's message names the fault instead of only that the image did not open.
TEST(TIFFTilesProvider, EveryRefusalNamesWhatWasWrong)
{
    TempDir dir;
    const std::string few(64, '\x40');
    // 3000 pixels a side is beyond the 2048 the viewer keeps as one tile: the file is read whole.
    const uint32_t big = 3000, full = big * big;
    const struct Case {
        const char* name;
        std::string file;
        const char* says; // a part of the reason naming the fault
    } cases[] = {
        {"width beyond any raster", greyStripTIFF(0x7FFFFFFF, 1, 64, {}, few), "2147483647 x 1 pixels is beyond"},
        {"300 samples a pixel", greyStripTIFF(16, 16, 64, {{277, 3, 300}}, few), "300 samples per pixel"},
        {"40 samples a pixel", greyStripTIFF(16, 16, 64, {{277, 3, 40}}, few), "40 samples per pixel"},
        {"12 bits a sample", greyStripTIFF(big, big, full, {{258, 3, 12}}, few), "12 bits per sample"},
        {"float raster beyond memory", greyStripTIFF(200000, 200000, 64, {{258, 3, 32}, {277, 3, 4}, {339, 3, 3}}, few),
         "MB in memory"},
        {"tiles of 16384 pixels",
         craftedTIFF({{256, 4, 16384},
                      {257, 4, 16384},
                      {258, 3, 8},
                      {259, 3, 1},
                      {262, 3, 1},
                      {277, 3, 1},
                      {284, 3, 1},
                      {322, 4, 16384},
                      {323, 4, 16384},
                      {324, 4, 8},
                      {325, 4, 64}},
                     few),
         "tiles of 16384 x 16384"},
        {"no strip offsets", greyStripTIFF(big, big, full, {{273, 0, 0}}, few), "StripOffsets"},
        {"no width", greyStripTIFF(big, big, full, {{256, 0, 0}}, few), "scanline size is zero"},
        {"unknown compression", greyStripTIFF(big, big, 64, {{259, 3, 34999}}, few), "compression 34999"},
        {"strip cut short", greyStripTIFF(big, big, full, {}, few), "cut short"},
        {"strip past the end of the file", greyStripTIFF(big, big, full, {{273, 4, 50000000}}, few), "cut short"},
        {"LZW strip of noise", greyStripTIFF(big, big, 64, {{259, 3, 5}}, std::string(64, '\xFF')), "damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write("crafted.tif", c.file).string();
        TIFFTilesProvider p;
        EXPECT_FALSE(p.initWithContentsOfFile(path, 2048, 2048));
        const std::string reason = p.reasonForInitFailure();
        EXPECT_NE(reason.find(c.says), std::string::npos) << "reason: \"" << reason << "\"";
    }
}

TEST(TIFFTilesProvider, MissingAndUnreadableFiles)
{
    TempDir dir;
    TIFFTilesProvider p;
    const std::string missing = dir.str() + "/missing.tif";
    EXPECT_FALSE(p.initWithContentsOfFile(missing, 2048, 2048));
    EXPECT_EQ(p.reasonForInitFailure(), "File not found: " + missing);
    const std::string text = dir.write("notes.tif", "just some text\n").string();
    EXPECT_FALSE(p.initWithContentsOfFile(text, 2048, 2048));
    // The words before the colon stay; after it, libtiff's account of what the file is not.
    EXPECT_EQ(p.reasonForInitFailure().rfind("File could not be opened: " + text + ": ", 0), 0u)
        << p.reasonForInitFailure();
    EXPECT_NE(p.reasonForInitFailure().find("magic number"), std::string::npos) << p.reasonForInitFailure();
    EXPECT_EQ(p.imageWidth(), 0);
    EXPECT_EQ(p.levelCount(), 0);
    EXPECT_EQ(p.getChannelNames(), nullptr);
    EXPECT_FLOAT_EQ(p.maxVal(), 0.0f);
}

// ---- PSD ----

TEST(PSDTilesProvider, RGBWithAlphaIsServedAsThreeSamplesInBothModes)
{
    TempDir dir;
    for (const bool pyramid : {false, true}) {
        SCOPED_TRACE(pyramid ? "pyramid" : "direct");
        const uint32_t w = pyramid ? 300 : 16, h = 10;
        const std::string path = dir.write("rgba.psd", psd(w, h, 4, 3)).string();
        PSDTilesProvider p;
        ASSERT_TRUE(p.initWithContentsOfFile(path, 256, 256)) << p.reasonForInitFailure();
        EXPECT_EQ(p.isImageTiled(), pyramid);
        EXPECT_EQ(p.spp(), 3);
        EXPECT_FALSE(p.hasAlpha());
        EXPECT_FALSE(p.isCMYK());
        auto b = bitmapFor(p);
        // Everything past the image proper, the buffer's slack rows included, must stay as it
        // was: the file stores four samples a pixel, the bitmap holds three.
        const size_t total = size_t(b->byteCount) + size_t(Bitmap::kSpareRows) * size_t(b->rowBytes);
        std::memset(b->data + b->byteCount, 0xA5, total - size_t(b->byteCount));
        const int32_t x = pyramid ? 256 : 0;
        ASSERT_TRUE(p.readDataForTileAt(x, 0, *b));
        for (int32_t c = 0; c < 3; ++c) {
            EXPECT_EQ(at(*b, 1, 2, c), sample(uint32_t(x + 1), 2, uint32_t(c)));
            EXPECT_EQ(at(*b, pyramid ? 43 : 15, 9, c), sample(uint32_t(x + (pyramid ? 43 : 15)), 9, uint32_t(c)));
        }
        for (size_t i = size_t(b->byteCount); i < total; ++i)
            ASSERT_EQ(b->data[i], 0xA5) << "written past the image at byte " << i;

        // The whole level through the same path.
        Bitmap whole;
        whole.setData(p.imageWidth(), p.imageHeight(), 3, 8, nullptr, true);
        ASSERT_TRUE(p.readDataForImageInto(whole, 0, 0));
        EXPECT_EQ(at(whole, 7, 3, 2), sample(7, 3, 2));
    }
}

TEST(PSDTilesProvider, ChannelNamesMergeProcessColoursAndTheFilesOwn)
{
    TempDir dir;
    const struct {
        uint16_t channels, mode;
        std::vector<std::string> own, expected;
    } cases[] = {
        {5, 4, {"Cyan", "Magenta", "Yellow", "Black", "Varnish"}, {"Cyan", "Magenta", "Yellow", "Black", "varnish"}},
        {4, 3, {"Transparency"}, {"Red", "Green", "Blue", "transparency_remove"}},
        {5, 3, {"RED", "x", "Blue", "Black", "Spot Blue"}, {"Red", "Green", "Blue", "x", "spot blue"}},
        {1, 2, {}, {"Gray"}}, // the reader's grey document
    };
    for (const auto& c : cases) {
        const std::string path = dir.write("names.psd", psd(8, 4, c.channels, c.mode, c.own)).string();
        PSDTilesProvider p;
        ASSERT_TRUE(p.initWithContentsOfFile(path, 2048, 2048)) << p.reasonForInitFailure() << " " << c.mode;
        ASSERT_NE(p.getChannelNames(), nullptr);
        EXPECT_EQ(*p.getChannelNames(), c.expected);
        EXPECT_EQ(p.isCMYK(), c.mode == 4);
    }
}

// ---- PNG ----

TEST(PNGTilesProvider, ModesNamesAndAlphaByLayout)
{
    TempDir dir;
    const struct {
        uint32_t w, h;
        int colorType;
        bool pyramid;
        int32_t levels;
        std::vector<std::string> names; // empty: none
        bool alpha;
    } cases[] = {
        {3000, 2000, PNG_COLOR_TYPE_RGB, true, 5, {"Red", "Green", "Blue"}, false},
        {2048, 1500, PNG_COLOR_TYPE_RGB, false, 1, {"Red", "Green", "Blue"}, false},
        {20, 10, PNG_COLOR_TYPE_GRAY, false, 1, {"Gray"}, false},
        {20, 10, PNG_COLOR_TYPE_GRAY_ALPHA, false, 1, {}, true},
        {20, 10, PNG_COLOR_TYPE_RGBA, false, 1, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " type " + std::to_string(c.colorType));
        const std::string path = dir.str() + "/image.png";
        writePNG(path, c.w, c.h, c.colorType);
        PNGTilesProvider p;
        ASSERT_TRUE(p.initWithContentsOfFile(path, 2048, 2048)) << p.reasonForInitFailure();
        EXPECT_EQ(p.isImageTiled(), c.pyramid);
        EXPECT_EQ(p.levelCount(), c.levels);
        EXPECT_EQ(p.tileWidth(), c.pyramid ? 256 : int32_t(c.w));
        EXPECT_EQ(p.tileHeight(), c.pyramid ? 256 : int32_t(c.h));
        EXPECT_EQ(p.hasAlpha(), c.alpha);
        if (c.names.empty()) {
            EXPECT_EQ(p.getChannelNames(), nullptr);
        } else {
            ASSERT_NE(p.getChannelNames(), nullptr);
            EXPECT_EQ(*p.getChannelNames(), c.names);
        }
        if (!c.pyramid) {
            EXPECT_FALSE(p.setLevelIndex(0));
        }
        // A tile can be read more than once: the renderer drops tiles and asks again.
        for (int pass = 0; pass < 2; ++pass) {
            auto b = bitmapFor(p);
            ASSERT_TRUE(p.readDataForTileAt(0, 0, *b)) << "pass " << pass;
            EXPECT_EQ(at(*b, 3, 2, p.spp() - 1), sample(3, 2, uint32_t(p.spp() - 1)));
        }
    }
}

// ---- JPEG ----

TEST(JPEGTilesProvider, ResolutionFromTheFileOrTheResolutionProgram)
{
    TempDir dir;
    TempDir tools;
    const std::string tool = tools.write("exiftags", "#!/bin/sh\necho 'Horizontal Resolution: 240 dpi'\n").string();
    ASSERT_EQ(chmod(tool.c_str(), 0755), 0);
    TempDir noTools;
    const struct {
        const char* what;
        int unit, density;
        std::string resources;
        float dpi;
    } cases[] = {
        {"dots per centimetre", 2, 118, "", 299.72f},
        {"dots per inch", 1, 300, tools.str(), 300.0f},
        {"no unit, the program answers", 0, 1, tools.str(), 240.0f},
        {"no unit, no program", 0, 1, noTools.str(), 72.0f},
    };
    for (const auto& c : cases) {
        JPEGFile j;
        j.densityUnit = c.unit;
        j.density = c.density;
        const std::string path = dir.str() + "/scan.jpg";
        writeJPEG(path, j);
        JPEGTilesProvider p;
        if (!c.resources.empty()) {
            ASSERT_TRUE(p.setResourceLocation(c.resources));
        }
        ASSERT_TRUE(p.initWithContentsOfFile(path, 2048, 2048)) << p.reasonForInitFailure();
        EXPECT_NEAR(p.dpi(), c.dpi, 0.005f) << c.what;
    }
}

TEST(JPEGTilesProvider, TheInstalledResolutionProgramReadsExif)
{
    // The build links Debian's exiftags among its resources.
    const std::filesystem::path resources = lumivane_test::binDir().parent_path() / "resources";
    if (!std::filesystem::exists(resources / "exiftags"))
        LUMIVANE_SKIP_UNLESS_CI() << "no exiftags in " << resources;
    TempDir dir;
    JPEGFile j;
    j.densityUnit = 0;
    j.markers = {{1, exifResolution(240)}};
    const std::string path = dir.str() + "/scan.jpeg";
    writeJPEG(path, j);
    JPEGTilesProvider p;
    ASSERT_TRUE(p.setResourceLocation(resources.string()));
    ASSERT_TRUE(p.initWithContentsOfFile(path, 2048, 2048)) << p.reasonForInitFailure();
    EXPECT_NEAR(p.dpi(), 240.0f, 0.005f);
}

TEST(JPEGTilesProvider, CMYKAndRepeatedReads)
{
    TempDir dir;
    JPEGFile j;
    j.components = 4;
    j.space = JCS_CMYK;
    const std::string path = dir.str() + "/cmyk.jpg";
    writeJPEG(path, j);
    JPEGTilesProvider p;
    ASSERT_TRUE(p.initWithContentsOfFile(path, 2048, 2048));
    EXPECT_TRUE(p.isCMYK());
    EXPECT_FALSE(p.hasAlpha());
    EXPECT_EQ(p.spp(), 4);
    ASSERT_NE(p.getChannelNames(), nullptr);
    EXPECT_EQ(*p.getChannelNames(), (std::vector<std::string>{"Cyan", "Magenta", "Yellow", "Black"}));
    for (int pass = 0; pass < 2; ++pass) {
        auto b = bitmapFor(p);
        ASSERT_TRUE(p.readDataForTileAt(0, 0, *b)) << "pass " << pass;
        EXPECT_NEAR(at(*b, 4, 4, 0), 127, 2); // stored inverted, read back as written
    }
}

// ---- Honest files too large to read whole ----

namespace {

// A CMYK document of one grey, its planes compressed as Photoshop writes them (PackBits, each
// row's byte count first): a few bytes a row, whatever its width.
std::string packedPSD(uint32_t width, uint32_t height)
{
    std::string f = "8BPS";
    be16(f, 1);
    f.append(6, '\0');
    be16(f, 4);
    be32(f, height);
    be32(f, width);
    be16(f, 8);
    be16(f, 4);
    be32(f, 0);
    be32(f, 0); // no image resources
    be32(f, 0); // no layers
    be16(f, 1); // PackBits
    std::string row;
    for (uint32_t left = width; left > 0;) {
        const uint32_t run = std::min<uint32_t>(left, 128);
        row.push_back(char(257 - run));
        row.push_back(char(0x80));
        left -= run;
    }
    for (uint32_t i = 0; i < 4 * height; ++i)
        be16(f, uint32_t(row.size()));
    f.reserve(f.size() + size_t(4) * height * row.size());
    for (uint32_t i = 0; i < 4 * height; ++i)
        f += row;
    return f;
}

} // namespace

// A 30000 x 30000 CMYK document is 3.4 GiB of pixels in a 56 MB file: in a child capped far
// below that, it is refused with its size and the limit, and nothing of that size is made.
TEST(ProviderLimitsDeathTest, AnHonestDocumentTooLargeToReadWholeIsRefusedWithItsSize)
{
    TempDir dir;
    const std::string path = dir.write("large.psd", packedPSD(30000, 30000)).string();
    const lumivane_test::ChildMemoryCap cap(512);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            cap.applyInChild();
            PSDTilesProvider p;
            const bool opened = p.initWithContentsOfFile(path, 2048, 2048);
            std::cerr << (opened ? "opened" : p.reasonForInitFailure()) << std::endl;
            // The child ran the test from its start into a folder of its own, and exits
            // here without the folder's destructor: 56 MB would stay behind each run.
            std::error_code ignored;
            std::filesystem::remove_all(dir.path(), ignored);
            std::exit(opened ? 3 : 0);
        },
        testing::ExitedWithCode(0),
        "Image is too large to open: 30000 x 30000 pixels of 4 channels take 3.4 GiB read whole, more than the 1.0 GiB "
        "the viewer reads from a file without tiles of its own");

    // Within the limit such a document opens as before, its pyramid served in tiles.
    const std::string smaller = dir.write("smaller.psd", packedPSD(3000, 2500)).string();
    PSDTilesProvider p;
    ASSERT_TRUE(p.initWithContentsOfFile(smaller, 2048, 2048)) << p.reasonForInitFailure();
    EXPECT_TRUE(p.isImageTiled());
    EXPECT_EQ(p.imageWidth(), 3000);
    EXPECT_EQ(p.spp(), 4);
}

// ---- Hostile headers ----

namespace {

// In a child: the memory is capped far below what the headers claim, alerts go to standard
// error, and every file must be refused. A provider that sized a raster from a header would
// end the child through the allocation failure instead.
void openHostileFiles(const std::vector<std::pair<std::string, std::string>>& files,
                      const lumivane_test::ChildMemoryCap& cap)
{
    OSXServices::setAlertPresenter(
        [](const std::string& title, const std::string& message, const std::vector<std::string>&) {
            std::cerr << "alert: " << title << " / " << message << std::endl;
            return 0;
        });
    cap.applyInChild();
    int accepted = 0;
    for (const auto& [name, path] : files) {
        std::unique_ptr<QORImageProvider> p(QORImageProvider::newBestProviderForFile(path));
        if (!p || p->initWithContentsOfFile(path, 2048, 2048)) {
            std::cerr << "accepted: " << name << std::endl;
            ++accepted;
        } else if (p->reasonForInitFailure().empty()) {
            std::cerr << "no reason: " << name << std::endl;
            ++accepted;
        }
    }
    std::cerr << "refused every file" << std::endl;
    std::exit(accepted == 0 ? 0 : 3);
}

} // namespace

TEST(ProviderLimitsDeathTest, HostileHeadersAreRefusedBeforeAnythingIsSized)
{
    TempDir dir;
    // A small JPEG whose frame header then claims 65000 x 65000 CMYK pixels.
    JPEGFile cmyk;
    cmyk.components = 4;
    cmyk.space = JCS_CMYK;
    const std::string jpeg = dir.str() + "/huge.jpg";
    writeJPEG(jpeg, cmyk);
    std::string bytes = lumivane_test::readFile(jpeg);
    const size_t sof = bytes.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    for (const size_t at : {sof + 5, sof + 7}) {
        bytes[at] = char(0xFD);
        bytes[at + 1] = char(0xE8);
    }
    dir.write("huge.jpg", bytes);

    const std::vector<std::pair<std::string, std::string>> files = {
        {"TIFF 2^31-1 wide", dir.write("wide.tif", claimedTIFF(0x7FFFFFFF, 1, 1, 8, 0)).string()},
        {"TIFF 200 samples", dir.write("samples.tif", claimedTIFF(4000, 4000, 200, 8, 0)).string()},
        {"TIFF 16384 tiles", dir.write("tile.tif", claimedTIFF(16384, 16384, 1, 8, 16384)).string()},
        {"TIFF float 200000 square", dir.write("float.tif", claimedTIFF(200000, 200000, 4, 32, 0)).string()},
        {"PNG 1000000 square", dir.write("huge.png", claimedPNG(1000000, 1000000)).string()},
        {"PSD 30000 square, 24 channels", dir.write("huge.psd", psd(0, 0, 24, 4)).string()},
        {"JPEG 65000 square CMYK", jpeg},
        {"PSD 262144 x 16000 packed, its rows past the end",
         (lumivane_test::testDataDir() / "psd-packed-rows-past-the-end.psd").string()},
    };
    // The PSD's header claims its size after it was written empty.
    std::string doc = lumivane_test::readFile(files[5].second);
    for (int i = 0; i < 2; ++i) {
        doc[14 + 4 * i] = 0, doc[15 + 4 * i] = 0, doc[16 + 4 * i] = char(0x75), doc[17 + 4 * i] = char(0x30);
    }
    dir.write("huge.psd", doc);

    const lumivane_test::ChildMemoryCap cap(512);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(openHostileFiles(files, cap), testing::ExitedWithCode(0), "refused every file");
}
