// The TIFF writer and reader: round trips of generated rasters, inks, resolution and profile,
// the replacement of the final file, every pixel layout the reader serves, damaged data, the
// RGBA fallback and the Photoshop resources.
#include <gtest/gtest.h>

#include <tiffio.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "qor_2D/Bitmap.h"
#include "qor_2D/TIFFInput.h"
#include "qor_2D/TIFFOutput.h"
#include "support/testSupport.h"

namespace fs = std::filesystem;
using lumivane_test::TempDir;

namespace {

// A raster whose bytes follow a pattern that no two layouts share by accident; float samples
// hold values 0..1.
void pattern(Bitmap& b, int w, int h, int spp, int bits, uint32_t type)
{
    b.setData(w, h, spp, uint32_t(bits), nullptr, true);
    b.setColorType(type);
    const uint64_t samples = uint64_t(w) * h * spp;
    // Samples are written by flat index, so the rows must follow each other without padding.
    // Integer values wrap: 8-bit sample 37 is 37 * 7 + 3 = 262, stored as 6.
    for (uint64_t i = 0; i < samples; ++i) {
        if (bits == 8)
            b.getData()[i] = uint8_t(i * 7 + 3);
        else if (bits == 16)
            reinterpret_cast<uint16_t*>(b.getData())[i] = uint16_t(i * 977 + 11);
        else
            reinterpret_cast<float*>(b.getData())[i] = float(i % 101) / 100.0f;
    }
}

// `tile` is the side of a square tile in pixels, and 0 selects strips; `rowsPerStrip` of 0 makes
// one strip of the full height. When both are set, writeTiff goes by `tile` and ignores the
// strips.
struct Layout {
    uint32_t width = 40, height = 30;
    uint16_t spp = 3, bits = 8, photometric = PHOTOMETRIC_RGB, planar = PLANARCONFIG_CONTIG;
    uint16_t compression = COMPRESSION_NONE, orientation = ORIENTATION_TOPLEFT;
    uint32_t tile = 0, rowsPerStrip = 0;
};

// One grey 8-bit sample per pixel, width x height.
Layout greyLayout(uint32_t width, uint32_t height)
{
    Layout l;
    l.width = width;
    l.height = height;
    l.spp = 1;
    l.photometric = PHOTOMETRIC_MINISBLACK;
    return l;
}

// Writes `pixels` (interleaved, rows top to bottom) with raw libtiff calls in the layout given.
void writeTiff(const std::string& path, const Layout& l, const std::vector<uint8_t>& pixels,
               const std::vector<uint8_t>& photoshop = {})
{
    TIFF* t = TIFFOpen(path.c_str(), "w");
    // A failing ASSERT returns from this helper alone and the calling test runs on. It also needs
    // the function to return void.
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, l.width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, l.height);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, l.spp);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, l.bits);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, l.photometric);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, l.planar);
    TIFFSetField(t, TIFFTAG_COMPRESSION, l.compression);
    TIFFSetField(t, TIFFTAG_ORIENTATION, l.orientation);
    // TIFFSetField is variadic and converts nothing, so the count must already have the 32-bit
    // type that the tag expects. An empty vector writes no tag at all.
    if (!photoshop.empty())
        TIFFSetField(t, TIFFTAG_PHOTOSHOP, uint32_t(photoshop.size()), photoshop.data());
    const size_t sampleBytes = l.bits / 8;
    const size_t pixelBytes = sampleBytes * l.spp;
    // Address of sample s of pixel (x, y) in the interleaved source: in 8-bit RGB 40 pixels wide,
    // sample 1 of pixel (2, 1) is byte (40 + 2) * 3 + 1 = 127.
    auto sampleAt = [&](uint32_t x, uint32_t y, uint16_t s) {
        return &pixels[(size_t(y) * l.width + x) * pixelBytes + s * sampleBytes];
    };
    if (l.tile) {
        TIFFSetField(t, TIFFTAG_TILEWIDTH, l.tile);
        TIFFSetField(t, TIFFTAG_TILELENGTH, l.tile);
        std::vector<uint8_t> tile(size_t(l.tile) * l.tile * pixelBytes);
        for (uint32_t ty = 0; ty < l.height; ty += l.tile)
            for (uint32_t tx = 0; tx < l.width; tx += l.tile) {
                // The buffer is reused, and tiles on the right and bottom edges are filled in
                // part: at 40 x 30 with tiles of 16 the last column has 8 pixels and the last row
                // of tiles 14 rows. Without clearing, the rest would hold pixels of the tile
                // before.
                std::fill(tile.begin(), tile.end(), 0);
                for (uint32_t y = ty; y < std::min(ty + l.tile, l.height); ++y)
                    std::memcpy(&tile[(size_t(y - ty) * l.tile) * pixelBytes], sampleAt(tx, y, 0),
                                std::min(l.tile, l.width - tx) * pixelBytes);
                ASSERT_GE(TIFFWriteTile(t, tile.data(), tx, ty, 0, 0), 0);
            }
    } else {
        const uint32_t rps = l.rowsPerStrip ? l.rowsPerStrip : l.height;
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rps);
        const uint16_t planes = l.planar == PLANARCONFIG_SEPARATE ? l.spp : 1;
        // Rounded up, so a short last strip counts: 30 rows in strips of 7 make 5 strips, the last
        // with 2 rows.
        const uint32_t stripsPerPlane = (l.height + rps - 1) / rps;
        for (uint16_t p = 0; p < planes; ++p)
            for (uint32_t s = 0; s < stripsPerPlane; ++s) {
                const uint32_t rows = std::min(rps, l.height - s * rps);
                std::vector<uint8_t> strip;
                for (uint32_t y = s * rps; y < s * rps + rows; ++y)
                    for (uint32_t x = 0; x < l.width; ++x) {
                        // Contiguous data take the whole pixel, separate planes the one sample
                        // that belongs to plane p.
                        if (planes == 1)
                            strip.insert(strip.end(), sampleAt(x, y, 0), sampleAt(x, y, 0) + pixelBytes);
                        else
                            strip.insert(strip.end(), sampleAt(x, y, p), sampleAt(x, y, p) + sampleBytes);
                    }
                // Strips are numbered plane after plane: 30 rows in strips of 8 give 4 strips a
                // plane, so plane 1 starts at strip 4. libtiff returns -1 on failure, hence the
                // check against 0.
                ASSERT_GE(TIFFWriteEncodedStrip(t, p * stripsPerPlane + s, strip.data(), tmsize_t(strip.size())), 0);
            }
    }
    TIFFClose(t);
}

std::vector<uint8_t> bytesOf(const Layout& l)
{
    std::vector<uint8_t> v(size_t(l.width) * l.height * l.spp * (l.bits / 8));
    // i * 13 alone would repeat every 256 bytes. The second term shifts each repetition: byte 0 is
    // 0 and byte 256 is 1, so rows taken from the wrong place are noticed.
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = uint8_t(i * 13 + i / 251);
    return v;
}

std::vector<std::string> filesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted before tests compare them
    // with a list.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(TIFFRoundTrip, EveryDepthKindAndCompressionReadsBackAsWritten)
{
    struct Kind {
        const char* name;
        int spp;
        uint32_t type;
        // Samples beyond the colour ones: 4 - 3 = 1 for RGB with alpha.
        uint16_t extra;
    };
    const Kind kinds[] = {
        {"grey", 1, 1, 0}, {"RGB+alpha", 4, 2, 1}, {"Lab", 3, 4, 0}, {"CMYK", 4, 5, 0}, {"CMYK+2", 6, 6, 2}};
    // libtiff counts the samples beyond the four inks of a separated file as extra samples.
    TempDir dir;
    for (const int bits : {8, 16, 32})
        for (const Kind& kind : kinds)
            for (const uint16_t compression : {uint16_t(1), uint16_t(5), uint16_t(32946)}) {
                SCOPED_TRACE(std::string(kind.name) + " " + std::to_string(bits) + " bits, compression " +
                             std::to_string(compression));
                Bitmap source;
                pattern(source, 13, 9, kind.spp, bits, kind.type);
                const std::string path = dir.str() + "/image.tif";
                TIFFOutput out(path);
                ASSERT_TRUE(out.writeBitmapToFile(source, compression, 300.0f, false));

                TIFFInput in(path);
                ASSERT_TRUE(in.open());
                in.readHeader();
                EXPECT_EQ(in.compression, compression);
                EXPECT_EQ(in.extraSampleCount, kind.extra);
                EXPECT_FLOAT_EQ(in.dpi, 300.0f);
                // newBitmap is called on a closed reader here and must open the file by itself.
                in.close();
                const auto back = in.newBitmap(0);
                ASSERT_TRUE(back);
                EXPECT_EQ(back->getColorType(), kind.type);
                ASSERT_EQ(back->getSamplesPerPixel(), kind.spp);
                ASSERT_EQ(back->getBitsPerSample(), uint32_t(bits));
                // All the compressions used are lossless, so even float samples must match bit for
                // bit.
                EXPECT_EQ(std::memcmp(back->getData(), source.getData(), source.getByteCount()), 0);
                // Every round writes the same path, so any other name in the folder would be a
                // temporary file left by this round or an earlier one.
                EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"image.tif"});
            }
}

TEST(TIFFRoundTrip, InksResolutionAndProfile)
{
    TempDir dir;
    const std::string profileBytes = "not really a profile, but bytes to carry";
    const std::string profile = dir.write("display.icc", profileBytes).string();
    Bitmap source;
    pattern(source, 8, 8, 6, 8, 6);
    const std::vector<std::string> names = {"Cyan", "Magenta", "Yellow", "Black", "Spot A", "Spot B"};
    const std::vector<std::string> colors = {"cmyk(100,0,0,0)", "cmyk(0,100,0,0)", "cmyk(0,0,100,0)",
                                             "cmyk(0,0,0,100)", "cmyk(1,0,0.5,0)", "rgb(1,0,0)"};
    const std::string path = dir.str() + "/inks.tif";
    TIFFOutput out(path);
    // The writer is handed addresses, so both vectors must live until writeBitmapToFile has
    // returned.
    out.inkNames = &names;
    out.inkColors = &colors;
    out.profilePath = profile;
    ASSERT_TRUE(out.writeBitmapToFile(source, 5, 150.0f, false));

    // What the file holds: the fixed process inks in percent, computed ones as fractions.
    TIFF* raw = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(raw, nullptr);
    uint32_t count = 0;
    uint16_t* values = nullptr;
    ASSERT_EQ(TIFFGetField(raw, 34032, &count, &values), 1);
    // Four values for each of the six inks.
    ASSERT_EQ(count, 24u);
    EXPECT_EQ(std::vector<uint16_t>(values, values + 4), (std::vector<uint16_t>{25500, 0, 0, 0}));
    // Spot A is the fifth ink, so its values start at 4 * 4 = 16. Fractions are scaled by 255 and
    // cut, not rounded: 0.5 * 255 = 127.5 becomes 127. A process ink keeps its percent in the same
    // scale, 100 * 255 = 25500.
    EXPECT_EQ(std::vector<uint16_t>(values + 16, values + 20), (std::vector<uint16_t>{255, 0, 127, 0}));
    // The rgb() colour of Spot B is not turned into ink values; four zeros are stored for it.
    EXPECT_EQ(std::vector<uint16_t>(values + 20, values + 24), (std::vector<uint16_t>{0, 0, 0, 0}));
    // `values` points to memory that libtiff owns, so the checks had to come before this close.
    TIFFClose(raw);

    TIFFInput in(path);
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    ASSERT_TRUE(in.getICCProfile(data, length)); // closed file: a copy
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), length), profileBytes);
    ASSERT_TRUE(in.open());
    in.readHeader();
    EXPECT_EQ(in.inkNames, names);
    // The colours come back from the stored numbers, not from the text given to the writer: 127 /
    // 255 is 0.498039 instead of 0.5, and the rgb() ink returns as four zeros.
    EXPECT_EQ(in.inkColors, (std::vector<std::string>{"cmyk(100,0,0,0)", "cmyk(0,100,0,0)", "cmyk(0,0,100,0)",
                                                      "cmyk(0,0,0,100)", "cmyk(1,0,0.498039,0)", "cmyk(0,0,0,0)"}));
    EXPECT_FLOAT_EQ(in.dpi, 150.0f);
    ASSERT_TRUE(in.getICCProfile(data, length)); // open file: libtiff's own bytes
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), length), profileBytes);

    // Without ink tags a CMYK file has the four process inks.
    Bitmap cmyk;
    pattern(cmyk, 4, 4, 4, 8, 5);
    TIFFOutput plain(dir.str() + "/plain.tif");
    ASSERT_TRUE(plain.writeBitmapToFile(cmyk, 1, 72.0f, false));
    TIFFInput plainIn(dir.str() + "/plain.tif");
    ASSERT_TRUE(plainIn.open());
    plainIn.readHeader();
    EXPECT_EQ(plainIn.inkNames, (std::vector<std::string>{"Cyan", "Magenta", "Yellow", "Black"}));
    EXPECT_EQ(plainIn.inkColors[3], "cmyk(0,0,0,100)");
    EXPECT_FALSE(plainIn.getICCProfile(data, length));
}

TEST(TIFFRoundTrip, AFailedWriteLeavesTheOldFileAndNoTemporary)
{
    TempDir dir;
    const std::string path = dir.str() + "/tile.tif";
    Bitmap good;
    pattern(good, 16, 16, 3, 8, 2);
    ASSERT_TRUE(TIFFOutput(path).writeBitmapToFile(good, 32946, 72.0f, false));
    // Kept for the comparison after the failed write. Writing straight into the final path would
    // fail it, because opening a file for writing empties it first.
    const std::string before = lumivane_test::readFile(path);

    Bitmap other;
    pattern(other, 5, 5, 1, 8, 1);
    // A compression libtiff cannot encode fails the write.
    EXPECT_FALSE(TIFFOutput(path).writeBitmapToFile(other, 9999, 72.0f, false));
    EXPECT_EQ(lumivane_test::readFile(path), before);
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"tile.tif"});
    // A temporary file that cannot be made.
    EXPECT_FALSE(TIFFOutput(dir.str() + "/missing/tile.tif").writeBitmapToFile(other, 1, 72.0f, false));
    // A successful write replaces the file whole.
    ASSERT_TRUE(TIFFOutput(path).writeBitmapToFile(other, 1, 72.0f, false));
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"tile.tif"});
    // The width tells which picture is there: 16 for the old one, 5 for the new.
    EXPECT_EQ(TIFFInput(path).newBitmap()->getWidth(), 5);
}

TEST(TIFFRead, WholeAndBandReadsOfEveryLayout)
{
    struct Case {
        const char* name;
        Layout layout;
        // A `bandRows` of 0 means down to the last row.
        uint32_t bandStart, bandRows;
        bool bandServed;
        bool wholeAsStored = true; // tiled planar data go through the RGBA reader instead
    };
    Layout striped;
    striped.rowsPerStrip = 7;
    Layout stripedLZW = striped;
    stripedLZW.compression = COMPRESSION_LZW;
    stripedLZW.bits = 16;
    Layout planar;
    planar.planar = PLANARCONFIG_SEPARATE;
    planar.rowsPerStrip = 8;
    planar.compression = COMPRESSION_ADOBE_DEFLATE;
    Layout tiled;
    tiled.tile = 16;
    tiled.compression = COMPRESSION_LZW;
    tiled.spp = 4;
    tiled.photometric = PHOTOMETRIC_SEPARATED;
    Layout tiledPlanar = tiled;
    tiledPlanar.planar = PLANARCONFIG_SEPARATE;
    // Separate planes are served when the band starts on a strip boundary: with strips of 8 rows,
    // 8 and 24 do and 10 does not. Contiguous strips and tiles have no such limit; rows 5 and 10
    // lie inside a strip of 7 and a tile of 16.
    const Case cases[] = {
        {"striped", striped, 5, 10, true},
        {"striped LZW 16-bit", stripedLZW, 29, 0, true},
        {"planar aligned", planar, 8, 16, true},
        {"planar unaligned", planar, 10, 16, false},
        {"planar to the bottom", planar, 24, 0, true},
        {"tiled", tiled, 10, 10, true},
        {"tiled planar", tiledPlanar, 0, 16, false, false},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Layout& l = c.layout;
        const std::vector<uint8_t> pixels = bytesOf(l);
        const std::string path = dir.str() + "/layout.tif";
        writeTiff(path, l, pixels);
        const size_t pixelBytes = size_t(l.spp) * l.bits / 8;

        TIFFInput in(path);
        ASSERT_TRUE(in.open());
        in.readHeader();
        // The fill makes bytes that the reader never wrote stand out in the comparison.
        std::vector<uint8_t> whole(pixels.size(), 0xCD);
        if (c.wholeAsStored) {
            ASSERT_TRUE(in.readDataIntoBuffer(whole.data(), 0, 0));
            EXPECT_EQ(whole, pixels);
        }

        // A band: tiled bands come in rows padded to whole tiles.
        const uint32_t rows = (c.bandRows ? std::min(c.bandRows, l.height - c.bandStart) : l.height - c.bandStart);
        // A width of 40 with tiles of 16 is rounded up to 48 pixels a row.
        const uint32_t rowPixels = l.tile ? (l.width + l.tile - 1) / l.tile * l.tile : l.width;
        // Tiled layouts get one tile height of spare rows below the band; for strips `tile` is 0
        // and the buffer is exact.
        std::vector<uint8_t> band(size_t(rowPixels) * (rows + l.tile) * pixelBytes, 0xCD);
        ASSERT_EQ(in.readDataIntoBuffer(band.data(), c.bandStart, c.bandRows), c.bandServed);
        if (!c.bandServed)
            continue;
        // Rows are compared one by one over the real width, which leaves the padding on the right
        // of a tiled band unchecked.
        for (uint32_t r = 0; r < rows; ++r)
            EXPECT_EQ(std::memcmp(&band[size_t(r) * rowPixels * pixelBytes],
                                  &pixels[size_t(c.bandStart + r) * l.width * pixelBytes], l.width * pixelBytes),
                      0)
                << "row " << c.bandStart + r;
    }
}

TEST(TIFFRead, DamagedStripsAndTilesFailTheReadAndGiveNoBitmap)
{
    TempDir dir;
    for (const bool tiledFile : {false, true}) {
        SCOPED_TRACE(tiledFile ? "tiled" : "striped");
        Layout l;
        l.compression = COMPRESSION_ADOBE_DEFLATE;
        l.rowsPerStrip = 10;
        l.tile = tiledFile ? 16 : 0;
        const std::vector<uint8_t> pixels = bytesOf(l);
        const std::string path = dir.str() + "/damaged.tif";
        writeTiff(path, l, pixels);

        // Spoil the compressed data of the second strip or tile.
        TIFF* t = TIFFOpen(path.c_str(), "r");
        ASSERT_NE(t, nullptr);
        uint64_t* offsets = nullptr;
        ASSERT_EQ(TIFFGetField(t, tiledFile ? TIFFTAG_TILEOFFSETS : TIFFTAG_STRIPOFFSETS, &offsets), 1);
        // The array belongs to the open file, so the offset is copied out before the close.
        const uint64_t at = offsets[1];
        TIFFClose(t);
        {
            // Opening for both reading and writing keeps the rest of the file. The inner block
            // ends the stream's life, which flushes the junk to disk before the reader opens the
            // path.
            std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(std::streamoff(at));
            const char junk[8] = {'\x7f', '\x7f', '\x7f', '\x7f', '\x7f', '\x7f', '\x7f', '\x7f'};
            f.write(junk, sizeof junk);
        }

        TIFFInput in(path);
        ASSERT_TRUE(in.open());
        in.readHeader();
        std::vector<uint8_t> whole(pixels.size() + 4096, 0);
        EXPECT_FALSE(in.readDataIntoBuffer(whole.data(), 0, 0));
        // What did decode is kept: the first strip or tile.
        for (size_t row = 0; row < 5; ++row)
            EXPECT_EQ(std::memcmp(&whole[row * l.width * 3], &pixels[row * l.width * 3], 16 * 3), 0);
        if (tiledFile) {
            // One row of tiles, padded from 40 to 48 pixels. The damaged second tile lies in it,
            // so the band must fail too.
            std::vector<uint8_t> band(size_t(48) * 16 * 3, 0);
            EXPECT_FALSE(in.readDataIntoBuffer(band.data(), 0, 16));
        }
        in.close();
        // A direct read hands over the part that decoded, but newBitmap drops the picture
        // altogether.
        EXPECT_EQ(in.newBitmap(0), nullptr);
    }
}

TEST(TIFFRead, OtherOrientationsGoThroughTheRGBAReader)
{
    TempDir dir;
    Layout l = greyLayout(6, 4);
    l.orientation = ORIENTATION_BOTLEFT;
    const std::vector<uint8_t> pixels = bytesOf(l);
    const std::string path = dir.str() + "/grey.tif";
    writeTiff(path, l, pixels);
    TIFFInput in(path);
    ASSERT_TRUE(in.open());
    in.readHeader();
    std::vector<uint8_t> out(pixels.size());
    EXPECT_FALSE(in.readDataIntoBuffer(out.data(), 1, 2)); // no bands this way
    ASSERT_TRUE(in.readDataIntoBuffer(out.data(), 0, 0));
    // The raster keeps libtiff's order (bottom row first), which for a file stored bottom
    // row first is the file's order; grey goes through the luminance weights.
    for (size_t i = 0; i < pixels.size(); ++i) {
        const double v = pixels[i];
        // The weights add up to 1, but the products are rounded doubles and the cast truncates, so
        // the result may fall one below v. The same sum is repeated here instead of comparing with
        // the pixel itself.
        EXPECT_EQ(out[i], uint8_t(0.15 * v + 0.5 * v + 0.35 * v)) << i;
    }

    l.bits = 16;
    writeTiff(path, l, bytesOf(l));
    TIFFInput deep(path);
    ASSERT_TRUE(deep.open());
    deep.readHeader();
    // For 16-bit samples this way reports success and delivers zeros. The 0xAA fill proves that
    // all 48 bytes were written.
    std::vector<uint8_t> zeros(size_t(6) * 4 * 2, 0xAA);
    ASSERT_TRUE(deep.readDataIntoBuffer(zeros.data(), 0, 0));
    EXPECT_EQ(zeros, std::vector<uint8_t>(zeros.size(), 0));
}

namespace {

// Photoshop resources are big-endian whatever the byte order of the TIFF around them, so the bytes
// are placed by hand.
void put16(std::vector<uint8_t>& v, uint16_t x)
{
    v.push_back(uint8_t(x >> 8));
    v.push_back(uint8_t(x));
}

void put32(std::vector<uint8_t>& v, uint32_t x)
{
    put16(v, uint16_t(x >> 16));
    put16(v, uint16_t(x));
}

// A Photoshop resource block with an empty name; `declared` overrides the size field.
void block(std::vector<uint8_t>& v, uint16_t id, const std::vector<uint8_t>& data, int64_t declared = -1)
{
    v.insert(v.end(), {'8', 'B', 'I', 'M'});
    put16(v, id);
    // An empty name is a zero length byte and one pad byte, which keeps the header at 12 bytes.
    put16(v, 0);
    put32(v, declared >= 0 ? uint32_t(declared) : uint32_t(data.size()));
    v.insert(v.end(), data.begin(), data.end());
    if (data.size() % 2)
        v.push_back(0);
}

// A length byte and then the characters, with no terminator: "Spot 1" takes 7 bytes. The length
// must fit in one byte, so names end at 255 characters.
std::vector<uint8_t> pascal(std::initializer_list<std::string> names)
{
    std::vector<uint8_t> v;
    for (const std::string& n : names) {
        v.push_back(uint8_t(n.size()));
        v.insert(v.end(), n.begin(), n.end());
    }
    return v;
}

// A display-information record: colour space, then either a name or RGB components.
std::vector<uint8_t> record(uint16_t space, const std::string& name, std::array<uint16_t, 3> rgb = {})
{
    // A record is 13 bytes whatever its kind, as the reader steps from one to the next by that
    // size. A name has 11 bytes after the colour space, zero-filled when shorter and cut when
    // longer; RGB uses 6 of them.
    std::vector<uint8_t> r;
    put16(r, space);
    if (space == 3) {
        r.insert(r.end(), name.begin(), name.end());
        r.resize(13, 0);
    } else {
        for (const uint16_t c : rgb)
            put16(r, c);
        r.resize(13, 0);
    }
    return r;
}

} // namespace

TEST(TIFFRead, PhotoshopChannelNamesAndDisplayColours)
{
    TempDir dir;
    // Percentages of the four inks by spot name: Orange01 must come back as cmyk(0,0.5,1,0).
    // Unknown7 is not listed and gets four zeros.
    dir.write("CMYKEquivalents.csv", "Orange01 0 50 100 0\nBlue02 100 50 0 0\n");

    // Four bytes stand before the first record, so two records make 4 + 2 * 13 = 30 bytes.
    std::vector<uint8_t> display = {0, 0, 0, 1};
    for (const auto& r : {record(3, "Orange01"), record(3, " Unknown7")})
        display.insert(display.end(), r.begin(), r.end());
    std::vector<uint8_t> rgbDisplay = {0, 0, 0, 1};
    // The expected 0.501961 for 0x8000 is 128 / 255: a component counts by its high byte, and
    // 0xFF00 therefore gives a full 1.
    for (const auto& r : {record(0, "", {0xFF00, 0x8000, 0x0000}), record(0, "", {0, 0, 0xFFFF})})
        rgbDisplay.insert(rgbDisplay.end(), r.begin(), r.end());

    struct Case {
        const char* name;
        std::vector<uint8_t> resources;
        std::vector<std::string> extraNames;
        std::vector<std::string> extraColors;
    };
    std::vector<Case> cases;
    {
        std::vector<uint8_t> r;
        block(r, 0x03EE, pascal({"Spot 1", "Spot 2"}));
        block(r, 0x0435, display);
        cases.push_back(
            {"library spot and missing spot", r, {"Spot 1", "Spot 2"}, {"cmyk(0,0.5,1,0)", "cmyk(0,0,0,0)"}});
    }
    {
        std::vector<uint8_t> r;
        // Without a name resource the extra inks have colours but no names, so the two lists may
        // differ in length.
        block(r, 0x0435, rgbDisplay);
        cases.push_back({"rgb display colours", r, {}, {"rgb(1,0.501961,0)", "rgb(0,0,1)"}});
    }
    {
        // Sizes and name lengths that run past the tag: only what lies inside is read.
        std::vector<uint8_t> r;
        // The name data are 7 bytes long, so `block` adds a zero byte, which the claimed 4000
        // bytes also cover. Neither that empty name nor the unfinished one after it may produce an
        // entry.
        block(r, 0x03EE, pascal({"Spot 1"}), 4000);
        r.push_back(40); // a name length with nothing after it
        cases.push_back({"names past the end", r, {"Spot 1"}, {}});
    }
    {
        // Three stray bytes put the block at an odd offset, and it must still be found.
        std::vector<uint8_t> r = {1, 2, 3};
        // 22 bytes, the prefix, one full record and 5 bytes of the second, under a size field that
        // claims all 30. The incomplete record must give no colour.
        std::vector<uint8_t> cut(display.begin(), display.begin() + 4 + 13 + 5);
        block(r, 0x0435, cut, 30);
        cases.push_back({"display records past the end", r, {}, {"cmyk(0,0.5,1,0)"}});
    }
    {
        std::vector<uint8_t> r;
        // The data end after one of the four bytes of the size field.
        r.insert(r.end(), {'8', 'B', 'I', 'M', 0x03, 0xEE, 0, 0, 0});
        cases.push_back({"a header cut short", r, {}, {}});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layout l;
        l.width = l.height = 4;
        // Six samples in a separated file leave two beyond the process inks, which is where the
        // spot names and colours belong.
        l.spp = 6;
        l.photometric = PHOTOMETRIC_SEPARATED;
        const std::string path = dir.str() + "/spots.tif";
        writeTiff(path, l, bytesOf(l), c.resources);
        TIFFInput in(path);
        // The location is given before readHeader, which fills the ink colours and looks up spot
        // names there.
        EXPECT_TRUE(in.setResourceLocation(dir.str()));
        ASSERT_TRUE(in.open());
        in.readHeader();
        std::vector<std::string> names = {"Cyan", "Magenta", "Yellow", "Black"};
        names.insert(names.end(), c.extraNames.begin(), c.extraNames.end());
        std::vector<std::string> colors = {"cmyk(100,0,0,0)", "cmyk(0,100,0,0)", "cmyk(0,0,100,0)", "cmyk(0,0,0,100)"};
        colors.insert(colors.end(), c.extraColors.begin(), c.extraColors.end());
        EXPECT_EQ(in.inkNames, names);
        EXPECT_EQ(in.inkColors, colors);
    }
}

TEST(TIFFRead, PathsLimitsAndMissingFiles)
{
    TempDir dir;
    Bitmap b;
    pattern(b, 3, 3, 1, 8, 1);
    const std::string path = dir.str() + "/x.tif";
    ASSERT_TRUE(TIFFOutput(path).writeBitmapToFile(b, 1, 72.0f, false));
    // One stray last character (a newline from a listing) is forgiven.
    TIFFInput stray(path + "\n");
    EXPECT_TRUE(stray.open());

    // A missing file gives a null bitmap, while an empty path throws from the constructor.
    // readHeader and close throw on a reader that is not open, so a caller must not close one that
    // failed to open.
    EXPECT_EQ(TIFFInput(dir.str() + "/none.tif").newBitmap(), nullptr);
    EXPECT_THROW(TIFFInput(""), TIFFInputException);
    TIFFInput closed(path);
    EXPECT_THROW(closed.readHeader(), TIFFInputException);
    EXPECT_THROW(closed.close(), TIFFInputException);

    // A header claiming more than a raster may hold is refused before any allocation.
    Layout huge = greyLayout(300000, 2);
    huge.compression = COMPRESSION_ADOBE_DEFLATE;
    writeTiff(dir.str() + "/huge.tif", huge, std::vector<uint8_t>(600000, 0));
    TIFFInput big(dir.str() + "/huge.tif");
    ASSERT_TRUE(big.open());
    EXPECT_THROW(big.readHeader(), TIFFInputException);
    // The refusal leaves the file open, so this close is valid and does not throw.
    big.close();
    // newBitmap meets the same refusal and answers with null instead of passing the exception on.
    EXPECT_EQ(big.newBitmap(), nullptr);
}
