// The tile-folder provider over folders built here: both tile naming layouts, the pyramid
// levels, what a description may and may not claim, lists, short descriptions that lean on
// the probe tile, clones, failed tiles, tiles that do not fit the image, and the test proof
// server's sample folder read tile by tile.
#include <gtest/gtest.h>

#include <tiffio.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "qor_2D/Bitmap.h"
#include "qor_viewer/TIFFTOFProvider.h"
#include "support/sampleProof.h"
#include "support/testSupport.h"

namespace fs = std::filesystem;
using lumivane_test::TempDir;

namespace {

// The death test compares the failure reason with this exact text. The table of accepted and
// refused descriptions spells the same words out, so both places change together if the provider's
// message does.
const std::string kIncorrect = "Image has problems: incorrect meta data";

// What writeTile puts into one TIFF. Tests fill it by position in the order width, height, spp,
// bits, photometric, dpi, value, icc, inks, so a field added or moved in the middle silently
// shifts the values of those initialisers.
struct Tile {
    uint32_t width = 32, height = 32;
    uint16_t spp = 4, bits = 8, photometric = PHOTOMETRIC_SEPARATED;
    // Zero means that no resolution tags are written, which is how a test gets a tile whose
    // resolution the provider has to fill in itself.
    float dpi = 0.0f;
    // The sum is cut to eight bits. With value 10 the four samples of a CMYK pixel are 10, 11, 12
    // and 13, so a read that mixes up samples shows at once.
    uint8_t value = 0; // sample s of every pixel holds value + s
    std::vector<uint8_t> icc;
    // Left empty, no ink tags are written. The names are listed in sample order.
    std::vector<std::string> inks;
};

// Creates missing parent folders and writes the tile as a single strip. The ASSERT macros only
// leave this function: a failed write marks the test as failed, but the caller carries on.
void writeTile(const fs::path& path, const Tile& t)
{
    fs::create_directories(path.parent_path());
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr) << path;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, t.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, t.height);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, t.spp);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, t.bits);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, t.photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // One strip as high as the image, so that the single write of strip 0 below covers the whole
    // tile.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, t.height);
    if (t.bits == 32)
        TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP);
    // Samples beyond the colour ones are alpha; a separated image's further samples are inks.
    const uint16_t colour = t.photometric == PHOTOMETRIC_RGB ? 3 : 1;
    // Grey with two samples gives one extra sample, RGB with three gives none. Separated images
    // skip this whatever their sample count, so a five-sample tile is CMYK plus one ink.
    if (t.photometric != PHOTOMETRIC_SEPARATED && t.spp > colour) {
        std::vector<uint16_t> extra(t.spp - colour, EXTRASAMPLE_UNASSALPHA);
        // TIFFSetField takes variable arguments, so nothing converts the types. The count is cast
        // to the 16-bit type that libtiff reads for this tag; the same holds for the casts of the
        // profile length and the ink counts.
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(extra.size()), extra.data());
    }
    if (t.dpi > 0.0f) {
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, t.dpi);
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, t.dpi);
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    }
    if (!t.icc.empty())
        TIFFSetField(tif, TIFFTAG_ICCPROFILE, uint32_t(t.icc.size()), t.icc.data());
    // libtiff wants the ink names as one block in which each name ends with a zero byte, along
    // with the block's full length. "Cyan" and "Magenta" make 5 + 8 = 13 bytes.
    if (!t.inks.empty()) {
        std::string names;
        for (const auto& ink : t.inks)
            names += ink + '\0';
        TIFFSetField(tif, TIFFTAG_NUMBEROFINKS, uint16_t(t.inks.size()));
        TIFFSetField(tif, TIFFTAG_INKNAMES, int(names.size()), names.data());
    }
    const size_t bytes = t.bits / 8;
    std::vector<uint8_t> pixels(size_t(t.width) * t.height * t.spp * bytes);
    // Samples are interleaved, so the index modulo the sample count is the sample's place in its
    // pixel. At four samples, index 6 is sample 2 of the second pixel.
    for (size_t i = 0; i < size_t(t.width) * t.height * t.spp; ++i) {
        const uint8_t v = uint8_t(t.value + i % t.spp);
        if (t.bits == 8) {
            pixels[i] = v;
        } else if (t.bits == 16) {
            // Multiplying by 257 repeats the byte in both halves, which spreads 0 to 255 over the
            // full 16-bit range: 65 becomes 16705, or 0x4141, and 255 becomes 65535. The
            // whole-level test expects exactly these products.
            const uint16_t w = uint16_t(v * 257);
            std::memcpy(&pixels[i * 2], &w, 2);
        } else {
            // Floating-point samples run from 0 to 1, so 255 becomes 1.0.
            const float f = v / 255.0f;
            std::memcpy(&pixels[i * 4], &f, 4);
        }
    }
    // libtiff returns -1 on failure and the number of bytes otherwise, hence the comparison with
    // zero.
    ASSERT_GE(TIFFWriteEncodedStrip(tif, 0, pixels.data(), tmsize_t(pixels.size())), 0);
    // Closing writes out the TIFF directory. Before this the file is not complete enough for the
    // provider to read.
    TIFFClose(tif);
}

using Attributes = std::vector<std::pair<std::string, std::string>>;

// Writes ImageProperties.xml with one element that holds the attributes in the given order. Values
// go in unescaped, so a test must not pass quotes, ampersands or "<". An existing description is
// overwritten, which lets one folder serve several descriptions in turn.
void writeDescription(const fs::path& folder, const Attributes& attributes)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<IMAGE_PROPERTIES";
    for (const auto& [name, value] : attributes)
        xml += " " + name + "=\"" + value + "\"";
    xml += "/>\n";
    fs::create_directories(folder);
    std::FILE* f = std::fopen((folder / "ImageProperties.xml").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(xml.data(), 1, xml.size(), f);
    std::fclose(f);
}

// A full description (eleven attributes) of an 8-bit CMYK image in the level-file layout,
// with the named attributes replaced, added or (with an empty name's value "-") removed.
Attributes fullDescription(int width, int height, int tile, const Attributes& changes = {})
{
    // The number of attributes matters: below ten the provider takes the sample layout from the
    // probe tile. One attribute can be removed from these eleven and the description still counts
    // as full; removing two would change what a test exercises.
    Attributes a = {{"WIDTH", std::to_string(width)},
                    {"HEIGHT", std::to_string(height)},
                    {"NUMTILES", "1"},
                    {"NUMIMAGES", "1"},
                    {"VERSION", "0.999"},
                    {"TILESIZE", std::to_string(tile)},
                    {"SPP", "4"},
                    {"BPS", "8"},
                    {"ISCMYK", "1"},
                    {"ISNCOLOR", "0"},
                    {"DPI", "300"}};
    for (const auto& change : changes) {
        const std::string& name = change.first;
        const std::string& value = change.second;
        auto it = std::find_if(a.begin(), a.end(), [&](const auto& p) { return p.first == name; });
        // Removing a name that is not there does nothing. Because "-" is the mark for removal, it
        // cannot be given as a value.
        if (value == "-") {
            if (it != a.end())
                a.erase(it);
        } else if (it != a.end()) {
            // Replacing in place keeps the attribute count, so changing BPS to 16 still leaves
            // eleven.
            it->second = value;
        } else {
            a.emplace_back(name, value);
        }
    }
    return a;
}

// Uses EXPECT, so the caller gets a provider object even when opening did not go as expected. The
// failure reason is printed with the mismatch.
std::unique_ptr<TIFFTOFProvider> openFolder(const fs::path& folder, bool expected = true)
{
    auto p = std::make_unique<TIFFTOFProvider>();
    EXPECT_EQ(p->initWithContentsOfFile(folder.string(), 2048, 2048), expected) << p->reasonForInitFailure();
    return p;
}

// Makes a bitmap of exactly one full tile in the provider's sample layout, so the folder must be
// open first. The fill is a marker: bytes still 0xEE after a read were not written by it. The test
// tiles use values well away from 238, so the two are not confused.
Bitmap tileBitmap(TIFFTOFProvider& p, uint8_t fill = 0xEE)
{
    Bitmap b;
    b.setData(p.tileWidth(), p.tileHeight(), p.spp(), uint32_t(p.bps()), nullptr, true);
    std::memset(b.data, fill, size_t(b.byteCount));
    return b;
}

// Addresses bytes, so s is a sample index only for 8-bit data. In a 64-pixel tile of four samples,
// rowBytes is 256 and sample 0 at (63, 63) is byte 63 * 256 + 63 * 4 = 16380.
uint8_t sampleAt(const Bitmap& b, int x, int y, int s)
{
    return b.data[size_t(y) * b.rowBytes + x * b.bytesPerPixel + s];
}

} // namespace

// Tile names of both layouts, and reads that find the tile of each name.
TEST(TileFolder, BothNamingLayoutsNameAndReadTheirTiles)
{
    // In the grouped layout the name is depth-column-row, with the depth counted from the smallest
    // level: level 0 of 4 at (512, 256) gives 3-2-1, and level 3 gives 0-0-0. The level-file
    // layout keeps the level as it is and names the pixel offsets, y before x. A missing VERSION
    // selects the grouped layout, as "1.8" does.
    struct Case {
        const char* version; // null: no VERSION attribute
        const char* subFolder;
        int level, x, y;
        const char* name;
    } cases[] = {
        {nullptr, nullptr, 0, 512, 256, "/TileGroup0/3-2-1.tif"},
        {"1.8", nullptr, 0, 512, 256, "/TileGroup0/3-2-1.tif"},
        {"1.8", nullptr, 3, 0, 0, "/TileGroup0/0-0-0.tif"},
        {"1.8", nullptr, 1, 256, 0, "/TileGroup0/2-1-0.tif"},
        {"0.999", nullptr, 2, 512, 256, "/TIF/L02_Q0_Y00256_X00512.tif"},
        {"0.999", nullptr, 0, 1792, 512, "/TIF/L00_Q0_Y00512_X01792.tif"},
        {"0.999", "/TIF_cmyk", 1, 256, 0, "/TIF_cmyk/L01_Q0_Y00000_X00256.tif"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path folder = dir.path() / "image.tiles";
        // 2000 x 600 with 256-pixel tiles: 4 levels.
        writeDescription(folder, fullDescription(2000, 600, 256, {{"VERSION", c.version ? c.version : "-"}}));
        TIFFTOFProvider p;
        // The folder name is set before opening and carries its own leading slash. It replaces
        // "/TIF" in the tile names and in the probe tile's name.
        if (c.subFolder)
            p.setTIFFFolderName(c.subFolder);
        ASSERT_TRUE(p.initWithContentsOfFile(folder.string(), 0, 0)) << p.reasonForInitFailure();
        ASSERT_EQ(p.levelCount(), 4);
        ASSERT_TRUE(p.setLevelIndex(c.level));
        EXPECT_EQ(p.tilePath(c.x, c.y), folder.string() + c.name);
        // The probe path stays the same whichever level is chosen. In the level-file layout it
        // uses level number 99, in the grouped layout it is the single tile of the smallest level.
        EXPECT_EQ(p.probeTilePath(),
                  folder.string() + (c.version && std::string(c.version) == "0.999"
                                         ? std::string(c.subFolder ? c.subFolder : "/TIF") + "/L99_Q0_Y00000_X00000.tif"
                                         : std::string("/TileGroup0/0-0-0.tif")));

        Tile t;
        t.width = t.height = 256;
        t.value = 40;
        // The tile is written only now, after the folder was opened. Opening a full description
        // thus does not need any tile to exist; the file is looked up when it is read.
        writeTile(folder.string() + c.name, t);
        Bitmap b = tileBitmap(p);
        ASSERT_TRUE(p.readDataForTileAt(c.x, c.y, b));
        // The last pixel shows that the whole 256 x 256 tile arrived, and the next check that the
        // samples kept their order: 40 + 3 = 43.
        EXPECT_EQ(sampleAt(b, 255, 255, 0), 40);
        EXPECT_EQ(sampleAt(b, 7, 3, 3), 43);
        // An empty list of failed tiles is reported as a null pointer, so a caller has to test the
        // pointer before using it.
        EXPECT_EQ(p.getFailedTiles(), nullptr);
    }
}

TEST(TileFolder, LevelCountsAndLevelSizes)
{
    // Levels are added by halving until the longer side fits one tile. 2305 with 256-pixel tiles
    // goes 2305, 1152, 576, 288, 144: five levels. 600 with 17-pixel tiles goes on past 18 to 9,
    // which makes seven. The width of level 1 is not checked where there is only one level.
    struct Case {
        int width, height, tile, levels, level1Width;
    } cases[] = {
        {256, 256, 256, 1, 128},  {257, 10, 256, 2, 128},    {1000, 600, 256, 3, 500}, {2000, 600, 256, 4, 1000},
        {2305, 40, 256, 5, 1152}, {1001, 1001, 256, 3, 500}, {600, 400, 17, 7, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "/" + std::to_string(c.tile));
        TempDir dir;
        writeDescription(dir.path(), fullDescription(c.width, c.height, c.tile));
        auto p = openFolder(dir.path());
        EXPECT_EQ(p->levelCount(), c.levels);
        EXPECT_EQ(p->levelIndex(), 0);
        EXPECT_EQ(p->imageWidth(), c.width);
        EXPECT_EQ(p->imageHeight(), c.height);
        // Valid indexes run from 0 to levelCount() - 1. A refused index must leave the current
        // level alone, which is checked after both attempts.
        EXPECT_FALSE(p->setLevelIndex(c.levels)) << "one past the last level";
        EXPECT_FALSE(p->setLevelIndex(-1));
        EXPECT_EQ(p->levelIndex(), 0);
        if (c.levels > 1) {
            ASSERT_TRUE(p->setLevelIndex(1));
            // Halving rounds down: 1001 becomes 500 and 2305 becomes 1152. The image size answers
            // for the current level, not for level 0.
            EXPECT_EQ(p->imageWidth(), c.level1Width);
            EXPECT_EQ(p->imageHeight(), c.height >> 1);
            EXPECT_EQ(p->tileWidth(), c.tile) << "the tile size is the same on every level";
        }
    }
}

// What a description may claim. Sizes from outside are bounded before anything is sized
// from them; a value too large for 32 bits saturates and is refused, never wrapped.
TEST(TileFolder, DescriptionsAcceptedAndRefused)
{
    // Several limits act together. A tile may be within the side limit and still be refused for
    // its bytes: 1024 x 1024 x 32 samples x 2 bytes is 64 MiB and passes, while 4 bytes per sample
    // make 128 MiB and fail. A missing tile count is accepted but a count of 0 is not; that
    // description still has ten attributes, so it needs no probe tile.
    struct Case {
        const char* what;
        Attributes attributes;
        const char* reason; // null: accepted
    } cases[] = {
        {"tile size 17", fullDescription(100, 100, 17), nullptr},
        {"tile size 16", fullDescription(100, 100, 16), "Image has problems: incorrect meta data"},
        {"12 bits", fullDescription(100, 100, 256, {{"BPS", "12"}}), "Image has problems: incorrect meta data"},
        {"16 bits", fullDescription(100, 100, 256, {{"BPS", "16"}}), nullptr},
        {"one sample", fullDescription(100, 100, 256, {{"SPP", "1"}}), "Image has problems: incorrect meta data"},
        {"32 samples", fullDescription(100, 100, 256, {{"SPP", "32"}}), nullptr},
        {"33 samples", fullDescription(100, 100, 256, {{"SPP", "33"}}), "Image has problems: incorrect meta data"},
        {"SPP 1000", fullDescription(100, 100, 256, {{"SPP", "1000"}}), "Image has problems: incorrect meta data"},
        {"huge tile size", fullDescription(100, 100, 1000000), "Image has problems: incorrect meta data"},
        {"largest tile size", fullDescription(5000, 5000, TIFFTOFProvider::kMaxTileSize), nullptr},
        {"one past the largest tile size", fullDescription(5000, 5000, TIFFTOFProvider::kMaxTileSize + 1),
         "Image has problems: incorrect meta data"},
        {"tiles of 8192, each a 256 MiB TIFF", fullDescription(30000, 30000, 8192, {{"SPP", "4"}, {"BPS", "8"}}),
         "Image has problems: incorrect meta data"},
        {"largest tile of 32 samples of 16 bits (64 MiB)",
         fullDescription(5000, 5000, 1024, {{"SPP", "32"}, {"BPS", "16"}}), nullptr},
        {"largest tile of 32 samples of 32 bits (128 MiB)",
         fullDescription(5000, 5000, 1024, {{"SPP", "32"}, {"BPS", "32"}}), "Image has problems: incorrect meta data"},
        {"tile of 16384 x 32 x 4 bytes", fullDescription(100, 100, 16384, {{"SPP", "32"}, {"BPS", "32"}}),
         "Image has problems: incorrect meta data"},
        {"2^31-1 wide", fullDescription(2147483647, 100, 256), "Image has problems: incorrect meta data"},
        {"2^31-1 high", fullDescription(100, 2147483647, 256), "Image has problems: incorrect meta data"},
        {"2^32+1 wide (would wrap to 1)", fullDescription(0, 100, 256, {{"WIDTH", "4294967297"}}),
         "Image has problems: incorrect meta data"},
        {"largest side", fullDescription(int(Bitmap::kMaxSide), 100, 256), nullptr},
        {"one past the largest side", fullDescription(int(Bitmap::kMaxSide) + 1, 100, 256),
         "Image has problems: incorrect meta data"},
        {"zero width", fullDescription(0, 100, 256), "Image has problems: incorrect meta data"},
        {"negative height", fullDescription(100, -4, 256), "Image has problems: incorrect meta data"},
        {"no tile count", fullDescription(100, 100, 256, {{"NUMTILES", "-"}}), nullptr},
        {"tile count 0", fullDescription(100, 100, 256, {{"NUMTILES", "0"}}),
         "Image has problems: incorrect meta data"},
        {"image count 0", fullDescription(100, 100, 256, {{"NUMIMAGES", "0"}}),
         "Image has problems: incorrect meta data"},
        {"blanks, sign and trailing text", fullDescription(0, 100, 256, {{"WIDTH", "  +120px"}}), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        writeDescription(dir.path(), c.attributes);
        TIFFTOFProvider p;
        const bool ok = p.initWithContentsOfFile(dir.str(), 2048, 2048);
        EXPECT_EQ(ok, c.reason == nullptr) << p.reasonForInitFailure();
        // The return value and isValid() must agree, since callers may look at either one.
        EXPECT_EQ(p.isValid(), ok);
        // For an accepted description the product is taken in 64 bits and must not be zero,
        // because callers size their tile buffers from these four answers.
        if (c.reason)
            EXPECT_EQ(p.reasonForInitFailure(), c.reason);
        else
            EXPECT_GT(uint64_t(p.tileWidth()) * p.tileHeight() * p.spp() * (p.bps() / 8), 0u);
    }
}

// The same hostile descriptions in a process whose address space is capped: nothing is
// allocated for them, and a caller that sizes its tile from what an accepted description
// answers stays small.
namespace {

// Runs in the child process of the death test and reports through its exit code and stderr: 0 with
// "all refused", or 1 with what went wrong. It never returns to the caller.
void openHostileDescriptionsUnderACap(const lumivane_test::ChildMemoryCap& cap)
{
    // These sizes would be ruinous if believed. The second asks for 16384 x 16384 x 32 x 4 bytes,
    // which is 2^35, or 32 GiB, and in 32-bit arithmetic would wrap to 0 and look harmless.
    const Attributes hostile[] = {
        fullDescription(100, 100, 1000000),
        fullDescription(100, 100, 16384, {{"SPP", "32"}, {"BPS", "32"}}),
        fullDescription(100, 100, 4096, {{"SPP", "1000"}}),
        fullDescription(2147483647, 2147483647, 256),
        fullDescription(100, 100, 2147483647),
    };
    TempDir dir;
    // The cap comes after the descriptions and the temporary folder are made, so only what follows
    // has to live within it. A large allocation that throws uncaught would end the child without
    // the expected exit code.
    cap.applyInChild();
    for (const Attributes& attributes : hostile) {
        writeDescription(dir.path(), attributes);
        TIFFTOFProvider p;
        // Being refused is not enough; the reason has to be the one for bad metadata, so a folder
        // that fails for another cause does not pass.
        if (p.initWithContentsOfFile(dir.str(), 0, 0) || p.reasonForInitFailure() != kIncorrect) {
            std::cerr << "accepted" << std::endl;
            std::exit(1);
        }
        // The bitmap is left without a size on purpose. After a refused open the read must fail,
        // not give the bitmap the size that the description claimed.
        Bitmap whole;
        if (p.readDataForImageInto(whole)) {
            std::cerr << "read" << std::endl;
            std::exit(1);
        }
    }
    // EXPECT_EXIT matches its pattern against the child's stderr, so the message has to go there
    // and not to stdout.
    std::cerr << "all refused" << std::endl;
    std::exit(0);
}

} // namespace

TEST(TileFolderDeathTest, HostileDescriptionsAreRefusedWithoutALargeAllocation)
{
    const lumivane_test::ChildMemoryCap cap(1024);
    // In this style the child starts the test program afresh and runs this test up to the death
    // test, instead of continuing from a plain fork. The flag has to be set before EXPECT_EXIT.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(openHostileDescriptionsUnderACap(cap), testing::ExitedWithCode(0), "all refused");
}

TEST(TileFolder, ListsSplitAtCommasWithCommaInsideItems)
{
    const std::string longName(5000, 'x');
    // The text is split first and "(comma)" is replaced afterwards, so "(comma)(comma)" is one
    // item ",," and not three empty ones. Empty items are dropped. An unfinished "(comma" stays as
    // it is, and replaced text is not looked at again: "(comma)comma)" gives ",comma)".
    struct Case {
        std::string text;
        std::vector<std::string> items;
    } cases[] = {
        {"Cyan,,Magenta,", {"Cyan", "Magenta"}},
        {"Spot 1(comma)A", {"Spot 1,A"}},
        {"cmyk(100(comma)0(comma)0(comma)0),cmyk(0(comma)100(comma)0(comma)0)", {"cmyk(100,0,0,0)", "cmyk(0,100,0,0)"}},
        {"(comma)(comma)", {",,"}},
        {"a(comma", {"a(comma"}},
        {"(comma)comma)", {",comma)"}},
        {",,,", {}},
        {"", {}},
        {longName + "," + longName, {longName, longName}}, // any length
    };
    for (const Case& c : cases) {
        // Cut to 60 characters, because the longest text here has 10001 and would flood the log of
        // a failure.
        SCOPED_TRACE(c.text.substr(0, 60));
        EXPECT_EQ(TIFFTOFProvider::splitList(c.text), c.items);

        TempDir dir;
        writeDescription(
            dir.path(),
            fullDescription(100, 100, 256,
                            {{"CHANNELNAMES", c.text}, {"SIMULATED_CHANNELNAMES", c.text}, {"CHANNELCOLORS", c.text}}));
        auto p = openFolder(dir.path());
        // The three attributes go through the same splitting. A text that leaves no items gives a
        // null pointer rather than an empty list.
        for (const auto* list : {p->getChannelNames(), p->getSimulatedChannelNames(), p->getChannelColors()}) {
            if (c.items.empty()) {
                EXPECT_EQ(list, nullptr);
            } else {
                ASSERT_NE(list, nullptr);
                EXPECT_EQ(*list, c.items);
            }
        }
        // Only channel names bring the definitions path with them.
        if (c.text.empty()) {
            EXPECT_EQ(p->getChannelDefinitions(), nullptr);
        } else {
            // The text decides here, not the items: ",,," yields no channel names, yet the path is
            // set because the attribute was not empty.
            ASSERT_NE(p->getChannelDefinitions(), nullptr);
            EXPECT_EQ(*p->getChannelDefinitions(), dir.str() + "/SpotDefinitions.CIE");
        }
    }
}

// Descriptions of fewer than ten attributes take the sample layout from the probe tile.
TEST(TileFolder, ShortDescriptionsTakeTheSampleLayoutFromTheProbeTile)
{
    // Six attributes, with no SPP, BPS, ISCMYK or DPI among them. VERSION 0.999 fixes the layout
    // and with it the name of the probe tile.
    const Attributes shortOne = {{"WIDTH", "300"},   {"HEIGHT", "200"},    {"NUMTILES", "2"},
                                 {"NUMIMAGES", "1"}, {"VERSION", "0.999"}, {"TILESIZE", "256"}};
    // The probe tiles are far smaller than the 256-pixel tile size, since only their tags are of
    // interest. One sample and 40 samples lie outside the accepted range just as they do in a full
    // description, but the message differs: it speaks of a file that could not be opened.
    struct Case {
        const char* what;
        bool probe;
        Tile tile;
        const char* reason; // null: accepted; "probe": the probe path
        int spp, bits;
        bool cmyk;
        float dpi;
    } cases[] = {
        {"CMYK with a spot", true,
         Tile{16, 16, 5, 8, PHOTOMETRIC_SEPARATED, 200.0f, 0, {}, {"Cyan", "Magenta", "Yellow", "Black", "Orange"}},
         nullptr, 5, 8, true, 200.0f},
        {"RGB 16-bit without resolution", true, Tile{16, 16, 3, 16, PHOTOMETRIC_RGB, 0.0f, 0, {}, {}}, nullptr, 3, 16,
         false, 72.0f},
        {"grey, one sample", true, Tile{16, 16, 1, 8, PHOTOMETRIC_MINISBLACK, 72.0f, 0, {}, {}},
         "File could not be opened: incorrect meta data", 0, 0, false, 0},
        {"40 samples", true, Tile{4, 4, 40, 8, PHOTOMETRIC_SEPARATED, 72.0f, 0, {}, {}},
         "File could not be opened: incorrect meta data", 0, 0, false, 0},
        {"no probe tile", false, Tile{}, "probe", 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        writeDescription(dir.path(), shortOne);
        const std::string probe = dir.str() + "/TIF/L99_Q0_Y00000_X00000.tif";
        if (c.probe)
            writeTile(probe, c.tile);
        TIFFTOFProvider p;
        const bool ok = p.initWithContentsOfFile(dir.str(), 0, 0);
        ASSERT_EQ(ok, c.reason == nullptr) << p.reasonForInitFailure();
        if (c.reason) {
            // Without a probe tile the message ends in the full path of the file that was wanted;
            // the other refusals have a fixed text.
            EXPECT_EQ(p.reasonForInitFailure(),
                      std::string(c.reason) == "probe" ? "File could not be opened: " + probe : c.reason);
            // A provider that failed to open answers 0 here, so the value is not a usable divisor
            // until the open succeeded.
            EXPECT_EQ(p.maxVal(), 0.0f);
            continue;
        }
        EXPECT_EQ(p.spp(), c.spp);
        EXPECT_EQ(p.bps(), c.bits);
        // Five separated samples count as CMYK with a spot colour and not as N-colour; the RGB
        // probe is neither.
        EXPECT_EQ(p.isCMYK(), c.cmyk);
        EXPECT_FALSE(p.isNColor());
        // 200 comes from the resolution tags of the probe tile. The RGB tile has none, and 72
        // stands in.
        EXPECT_FLOAT_EQ(p.dpi(), c.dpi);
        EXPECT_EQ(p.getSimulatedChannelNames(), nullptr);
        ASSERT_NE(p.getChannelDefinitions(), nullptr) << "set even without a definitions file";
        EXPECT_EQ(*p.getChannelDefinitions(), dir.str() + "/SpotDefinitions.CIE");
        // The ink names of the probe tile serve as channel names, spot colour included and in the
        // same order.
        if (c.cmyk) {
            ASSERT_NE(p.getChannelNames(), nullptr);
            EXPECT_EQ(*p.getChannelNames(), c.tile.inks);
        }
    }
}

// A clone's description lies in a "clone" folder inside the image it was cloned from, and
// its tiles and profile are those of that image.
TEST(TileFolder, CloneFoldersReadTheirTilesFromTheImageTheyCameFrom)
{
    TempDir dir;
    const fs::path image = dir.path() / "image.tiles";
    // Only the clone gets a description. The image folder around it holds nothing but tiles, so a
    // read that succeeds must have combined the two.
    writeDescription(image / "clone", fullDescription(64, 64, 64, {{"CHANNELNAMES", "Cyan,Magenta,Yellow,Black"}}));
    Tile t;
    t.width = t.height = 64;
    t.value = 90;
    // These 200 equal bytes are no real profile. They only have to come back unchanged, in the
    // same number. Both tile files carry them, so the check does not depend on which of the two is
    // read for the profile.
    t.icc = std::vector<uint8_t>(200, 7);
    writeTile(image / "TIF/L00_Q0_Y00000_X00000.tif", t);
    writeTile(image / "TIF/L99_Q0_Y00000_X00000.tif", t);

    struct Case {
        std::string path;
        bool ok;
        std::string folder;
        bool tilesFound;
    } cases[] = {
        {(image / "clone").string() + "/", true, image.string(), true},
        // Without the trailing "/" the folder is not taken for a clone.
        {(image / "clone").string(), true, (image / "clone").string(), false},
        // A missing description still moves a clone to its image, so the image is fetched there.
        {(dir.path() / "other" / "clone").string() + "/", false, (dir.path() / "other").string(), false},
        {"clone/", false, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        TIFFTOFProvider p;
        EXPECT_EQ(p.initWithContentsOfFile(c.path, 0, 0), c.ok) << p.reasonForInitFailure();
        // Checked before the failed cases are skipped, because the folder path has a meaning after
        // a failed open as well.
        EXPECT_EQ(p.folderPath(), c.folder);
        if (!c.ok)
            continue;
        // Opened without the slash, the clone is an image of its own. Its description is found,
        // but there is no TIF folder beneath it, so the tile read fails.
        if (!c.tilesFound) {
            Bitmap b = tileBitmap(p);
            EXPECT_FALSE(p.readDataForTileAt(0, 0, b));
            continue;
        }
        ASSERT_NE(p.getChannelDefinitions(), nullptr);
        // The path still ends in its slash, so the expected text has two in a row:
        // ".../clone//SpotDefinitions.CIE". The provider joins the texts without tidying them, and
        // the comparison relies on that.
        EXPECT_EQ(*p.getChannelDefinitions(), c.path + "/SpotDefinitions.CIE") << "the clone's own definitions";
        Bitmap b = tileBitmap(p);
        ASSERT_TRUE(p.readDataForTileAt(0, 0, b));
        EXPECT_EQ(sampleAt(b, 10, 10, 0), 90);
        // The provider hands out a pointer and a length. The bytes are copied for the comparison
        // while the provider is still alive, and the test does not free them.
        const uint8_t* icc = nullptr;
        uint64_t length = 0;
        ASSERT_TRUE(p.getICCProfile(icc, length));
        EXPECT_EQ(std::vector<uint8_t>(icc, icc + length), t.icc);
    }
}

TEST(TileFolder, AMissingTileIsListedOnceUntilCleared)
{
    TempDir dir;
    writeDescription(dir.path(), fullDescription(600, 400, 256));
    auto p = openFolder(dir.path());
    Bitmap b = tileBitmap(*p);
    // No tile has been written, so this file is missing. Asking a second time fails again but must
    // not add a second entry.
    EXPECT_FALSE(p->readDataForTileAt(256, 0, b));
    EXPECT_FALSE(p->readDataForTileAt(256, 0, b));
    // Not a TIFF at all: listed as well, so that it is fetched again.
    const std::string notTiff = dir.str() + "/TIF/L00_Q0_Y00256_X00000.tif";
    dir.write("TIF/L00_Q0_Y00256_X00000.tif", "<html>404 Not Found</html>\n");
    EXPECT_FALSE(p->readDataForTileAt(0, 256, b));
    ASSERT_NE(p->getFailedTiles(), nullptr);
    // The entries are full paths in the order of the first failure, with the missing tile ahead of
    // the file that is no TIFF.
    EXPECT_EQ(*p->getFailedTiles(), (std::vector<std::string>{dir.str() + "/TIF/L00_Q0_Y00000_X00256.tif", notTiff}));
    EXPECT_TRUE(p->isValid()) << "a missing tile does not spoil the image";
    p->clearFailedTiles();
    // After clearing, the pointer is null again, the same answer as before anything failed.
    EXPECT_EQ(p->getFailedTiles(), nullptr);
}

// Tiles that do not fit the image: other depths and oversized tiles spoil the image for good;
// a tile with fewer samples is refused and leaves the caller's bitmap as it was; extra samples
// and edge tiles reach the top-left corner.
TEST(TileFolder, TilesThatDoNotFitTheImage)
{
    // far0 tells how much was written: the 20 x 30 edge tile fills the corner with 10 but leaves
    // (63, 63) at the marker 0xEE. With five samples the first four are kept, so sample 3 is 13. A
    // refused tile must leave the marker in place everywhere that is checked.
    struct Case {
        const char* what;
        Tile tile;
        bool read, validAfter;
        uint8_t corner0, corner3; // samples 0 and 3 at (0, 0) after the read
        uint8_t far0;             // sample 0 at (63, 63)
    } cases[] = {
        {"a full tile", Tile{64, 64, 4, 8, PHOTOMETRIC_SEPARATED, 0, 10, {}, {}}, true, true, 10, 13, 10},
        {"16 bits in an 8-bit image", Tile{64, 64, 4, 16, PHOTOMETRIC_SEPARATED, 0, 10, {}, {}}, false, false, 0xEE,
         0xEE, 0xEE},
        {"larger than the tile size", Tile{65, 64, 4, 8, PHOTOMETRIC_SEPARATED, 0, 10, {}, {}}, false, false, 0xEE,
         0xEE, 0xEE},
        {"fewer samples", Tile{64, 64, 3, 8, PHOTOMETRIC_RGB, 0, 10, {}, {}}, false, true, 0xEE, 0xEE, 0xEE},
        {"an extra sample", Tile{64, 64, 5, 8, PHOTOMETRIC_SEPARATED, 0, 10, {}, {}}, true, true, 10, 13, 10},
        {"40 samples", Tile{64, 64, 40, 8, PHOTOMETRIC_SEPARATED, 0, 10, {}, {}}, false, true, 0xEE, 0xEE, 0xEE},
        {"an edge tile", Tile{20, 30, 4, 8, PHOTOMETRIC_SEPARATED, 0, 10, {}, {}}, true, true, 10, 13, 0xEE},
        {"an edge tile with fewer samples", Tile{20, 30, 2, 8, PHOTOMETRIC_MINISBLACK, 0, 10, {}, {}}, false, true,
         0xEE, 0xEE, 0xEE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // 128 x 64 with 64-pixel tiles is two tiles side by side: the one under test at x = 0 and
        // a good one at x = 64.
        writeDescription(dir.path(), fullDescription(128, 64, 64));
        writeTile(dir.path() / "TIF/L00_Q0_Y00000_X00000.tif", c.tile);
        writeTile(dir.path() / "TIF/L00_Q0_Y00000_X00064.tif",
                  Tile{64, 64, 4, 8, PHOTOMETRIC_SEPARATED, 0, 50, {}, {}});
        auto p = openFolder(dir.path());
        Bitmap b = tileBitmap(*p);
        EXPECT_EQ(p->readDataForTileAt(0, 0, b), c.read);
        EXPECT_EQ(b.width, 64);
        EXPECT_EQ(b.height, 64);
        EXPECT_EQ(b.samplesPerPixel, 4) << "the caller's bitmap keeps its shape";
        EXPECT_EQ(b.bytesPerPixel, 4);
        // 64 pixels of 4 bytes. The shape is checked after refused reads too, because a caller
        // reuses the same bitmap for its next tile, as is done below.
        EXPECT_EQ(b.rowBytes, 256);
        EXPECT_EQ(sampleAt(b, 0, 0, 0), c.corner0);
        EXPECT_EQ(sampleAt(b, 0, 0, 3), c.corner3);
        EXPECT_EQ(sampleAt(b, 63, 63, 0), c.far0);
        EXPECT_EQ(p->isValid(), c.validAfter);
        // 2 to the power of 8 for 8-bit samples while the image is valid, and 0 once it is
        // spoiled.
        EXPECT_EQ(p->maxVal(), c.validAfter ? 256.0f : 0.0f);
        // The good tile beside it reads only while the image is still valid.
        EXPECT_EQ(p->readDataForTileAt(64, 0, b), c.validAfter);
        // Holds for the refused tiles as well. The files were there and were TIFFs, so fetching
        // them again would change nothing; the list is for tiles that are missing or unreadable.
        EXPECT_EQ(p->getFailedTiles(), nullptr) << "a tile that was read is not fetched again";
    }
}

TEST(TileFolder, WholeLevelReadsAndSampleValues)
{
    TempDir dir;
    // Two samples without CMYK are grey plus alpha, which hasAlpha() confirms below.
    writeDescription(dir.path(), fullDescription(100, 70, 64, {{"BPS", "16"}, {"SPP", "2"}, {"ISCMYK", "0"}}));
    for (int y : {0, 64})
        for (int x : {0, 64}) {
            char name[64];
            std::snprintf(name, sizeof name, "TIF/L00_Q0_Y%05d_X%05d.tif", y, x);
            // The tiles in the last column and row are cut to the image: 100 - 64 = 36 wide and 70
            // - 64 = 6 high. The values 1, 65, 65 and 129 come from x + y + 1, so the far corner
            // differs from the others.
            writeTile(dir.path() / name, Tile{uint32_t(x ? 36 : 64),
                                              uint32_t(y ? 6 : 64),
                                              2,
                                              16,
                                              PHOTOMETRIC_MINISBLACK,
                                              0,
                                              uint8_t(x + y + 1),
                                              {},
                                              {}});
        }
    auto p = openFolder(dir.path());
    EXPECT_TRUE(p->hasAlpha());
    EXPECT_EQ(p->maxVal(), 65536.0f);
    Bitmap whole;
    whole.setData(100, 70, 2, 16, nullptr, true);
    ASSERT_TRUE(p->readDataForImageInto(whole, 0, 0));
    // rowBytes counts bytes, so the row is found before the cast to 16-bit samples. The index x *
    // 2 then steps over two samples per pixel and lands on the grey one.
    auto at = [&](int x, int y) { return reinterpret_cast<const uint16_t*>(whole.data + y * whole.rowBytes)[x * 2]; };
    EXPECT_EQ(at(0, 0), 1 * 257);
    EXPECT_EQ(at(99, 0), 65 * 257);
    EXPECT_EQ(at(0, 69), 65 * 257);
    // (99, 69) is the last pixel of the image and lies in the 36 x 6 corner tile, so tiles are
    // placed by their offset and cut at the edge: 129 * 257 = 33153.
    EXPECT_EQ(at(99, 69), 129 * 257);

    Bitmap tooSmall;
    // One column short of the level is enough to be refused.
    tooSmall.setData(99, 70, 2, 16, nullptr, true);
    EXPECT_FALSE(p->readDataForImageInto(tooSmall, 0, 0));
    // The provider stays open while the file goes. The same read that just worked now reports
    // failure, so an earlier success is not remembered in place of the file.
    fs::remove(dir.path() / "TIF/L00_Q0_Y00064_X00064.tif");
    EXPECT_FALSE(p->readDataForImageInto(whole, 0, 0)) << "true only when every tile was read";
}

// The local test proof server's sample proof, written by the same generator the server serves
// it from: the folder opens and every tile of every level reads.
TEST(TileFolder, TheTestProofServersSampleFolderReadsEveryTile)
{
    TempDir dir;
    const auto run = lumivane_test::writeSampleProofs(dir.str());
    // Stops here when the generator failed, with its error output, since the checks below would
    // only repeat that the folder is missing.
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const fs::path folder = dir.path() / "root/ProofImages/101/sample_cmyk.tiles";
    auto p = openFolder(folder);
    EXPECT_EQ(p->imageWidth(), 600);
    EXPECT_EQ(p->imageHeight(), 400);
    EXPECT_EQ(p->levelCount(), 3);
    EXPECT_EQ(p->spp(), 4);
    EXPECT_TRUE(p->isCMYK());
    EXPECT_TRUE(p->hasCMYKData());
    EXPECT_FLOAT_EQ(p->dpi(), 150.0f);
    ASSERT_NE(p->getChannelColors(), nullptr);
    // The commas inside the colour show that the "(comma)" escapes of the description were undone
    // and that the list was split only between colours.
    EXPECT_EQ(p->getChannelColors()->front(), "cmyk(100,0,0,0)");
    ASSERT_NE(p->profileName(), nullptr);
    EXPECT_EQ(*p->profileName(), "Ghostscript default CMYK");
    const uint8_t* icc = nullptr;
    uint64_t length = 0;
    ASSERT_TRUE(p->getICCProfile(icc, length));
    // The length is compared with the generated profile file, so the profile has to come through
    // in full.
    EXPECT_EQ(length, fs::file_size(dir.path() / "root/Profiles/1.icc"));

    int tiles = 0;
    for (int level = 0; level < p->levelCount(); ++level) {
        // The level is chosen before the loops because their bounds come from imageWidth() and
        // imageHeight(), which shrink with it.
        ASSERT_TRUE(p->setLevelIndex(level));
        for (int y = 0; y < p->imageHeight(); y += p->tileHeight())
            for (int x = 0; x < p->imageWidth(); x += p->tileWidth()) {
                // The bitmap has the full tile size at the edges too; a smaller edge tile fills
                // only its top-left part.
                Bitmap b = tileBitmap(*p);
                EXPECT_TRUE(p->readDataForTileAt(x, y, b)) << level << " " << x << "," << y;
                // The sample draws a black frame around every level.
                if (x == 0 && y == 0) {
                    // Sample 3 is black in CMYK, and 255 is full coverage.
                    EXPECT_EQ(sampleAt(b, 0, 0, 3), 255);
                }
                ++tiles;
            }
        // Made anew for each level, because a whole-level read needs a bitmap of that level's
        // size.
        Bitmap whole;
        whole.setData(p->imageWidth(), p->imageHeight(), 4, 8, nullptr, true);
        EXPECT_TRUE(p->readDataForImageInto(whole, 0, 0));
    }
    // 600 x 400 takes 3 x 2 tiles, 300 x 200 takes 2 x 1 and 150 x 100 a single one. The count
    // guards against loops that end early and check nothing.
    EXPECT_EQ(tiles, 6 + 2 + 1);
    EXPECT_EQ(p->getFailedTiles(), nullptr);
}
