// The PNG and JPEG readers over files generated here with libpng and libjpeg: sample formats,
// colour types, bands, density and the resolution tool, ICC chunks and damaged files.
#include <gtest/gtest.h>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qor_2D/JPEGInput.h"
#include "qor_2D/PNGInput.h"
#include "support/jpegFile.h"
#include "support/testSupport.h"

using lumivane_test::TempDir;

namespace {

struct PNGImage {
    uint32_t width = 1, height = 1;
    int depth = 8, colorType = PNG_COLOR_TYPE_RGB;
    // Must hold exactly height rows, each padded to whole bytes, since the writer derives the row
    // size from the length of this vector.
    std::vector<uint8_t> rows; // packed rows as PNG stores them (16-bit big-endian)
    std::vector<png_color> palette;
};

// The ASSERT macros leave a function with a plain return, so this one has to be void. A failed
// open marks the test as failed but leaves only this function; the caller carries on.
void writePNG(const std::string& path, const PNGImage& image)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    png_init_io(p, f);
    png_set_IHDR(p, info, image.width, image.height, image.depth, image.colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!image.palette.empty())
        png_set_PLTE(p, info, image.palette.data(), int(image.palette.size()));
    png_write_info(p, info);
    // Division by the height gives the packed row size. Ten 1-bit pixels in one row are stored as
    // 2 bytes, so 2 / 1 = 2.
    const size_t rowBytes = image.rows.size() / image.height;
    for (uint32_t y = 0; y < image.height; ++y)
        png_write_row(p, image.rows.data() + y * rowBytes);
    png_write_end(p, info);
    png_destroy_write_struct(&p, &info);
    std::fclose(f);
}

// Appends one PNG chunk: length, type, data, CRC. The length counts the data alone, while the CRC
// covers type and data together. Both numbers are written high byte first, whatever the machine's
// order.
void chunk(std::string& file, const char* type, const std::string& data)
{
    const uint32_t n = uint32_t(data.size());
    const char length[4] = {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
    file.append(length, 4);
    std::string body = std::string(type, 4) + data;
    file += body;
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size())));
    const char c[4] = {char(crc >> 24), char(crc >> 16), char(crc >> 8), char(crc)};
    file.append(c, 4);
}

using JPEGImage = lumivane_test::JPEGSpec;

// Returns the path so that a call can stand inside a reader's constructor. As it returns a value,
// it can use EXPECT but not ASSERT, and a failed write shows up again when the file is opened.
std::string writeJPEG(const std::string& path, const JPEGImage& image)
{
    EXPECT_TRUE(lumivane_test::writeJPEGFile(path, image)) << path;
    return path;
}

// Flat pixels survive JPEG's losses exactly enough to compare.
JPEGImage flat(int components, J_COLOR_SPACE space, uint8_t value, int width = 16, int height = 8)
{
    JPEGImage j;
    j.width = width;
    j.height = height;
    j.components = components;
    j.space = space;
    // The first factor is widened to size_t, so the product is not worked out in int.
    j.pixels.assign(size_t(width) * height * components, value);
    return j;
}

std::string iccChunk(int sequence, int count, const std::string& bytes)
{
    // The length is given because the signature ends in a zero byte that a plain C string would
    // lose. With the two counters the header is 14 bytes; sequence numbers start at 1.
    std::string m("ICC_PROFILE\0", 12);
    m.push_back(char(sequence));
    m.push_back(char(count));
    return m + bytes;
}

} // namespace

TEST(PNGInput, SampleFormatsAndColourTypes)
{
    TempDir dir;
    struct Case {
        const char* name;
        PNGImage image;
        int samples, bits;
        uint32_t colorType;
        std::vector<uint8_t> firstBytes; // of the bitmap, in the machine's order
    };
    std::vector<Case> cases;
    {
        PNGImage i;
        i.rows = {10, 20, 30};
        cases.push_back({"1 pixel RGB", i, 3, 8, 2, {10, 20, 30}});
    }
    {
        PNGImage i;
        i.width = 2;
        i.depth = 16;
        // PNG stores 16-bit samples high byte first, and the bitmap must hold them in the
        // machine's order. Building the expected bytes from uint16_t values keeps the test right
        // on either kind of machine.
        i.colorType = PNG_COLOR_TYPE_GRAY;
        i.rows = {0x12, 0x34, 0xAB, 0xCD};
        const uint16_t a = 0x1234, b = 0xABCD;
        std::vector<uint8_t> native(4);
        std::memcpy(native.data(), &a, 2);
        std::memcpy(native.data() + 2, &b, 2);
        cases.push_back({"16-bit grey", i, 1, 16, 1, native});
    }
    {
        PNGImage i;
        i.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
        i.rows = {90, 200};
        // Grey with alpha is reported as colour type 2, the same as RGB, so the sample count of 2
        // is what tells them apart.
        cases.push_back({"grey + alpha", i, 2, 8, 2, {90, 200}});
    }
    {
        PNGImage i;
        i.width = 3;
        i.depth = 8;
        i.colorType = PNG_COLOR_TYPE_PALETTE;
        i.palette = {{1, 2, 3}, {200, 100, 50}};
        // Indices are replaced by their palette colours: index 1 becomes 200, 100, 50, and the
        // bitmap has three samples a pixel.
        i.rows = {1, 0, 1};
        cases.push_back({"palette", i, 3, 8, 2, {200, 100, 50, 1, 2, 3, 200, 100, 50}});
    }
    {
        PNGImage i;
        i.width = 10;
        i.depth = 1;
        i.colorType = PNG_COLOR_TYPE_GRAY;
        // Ten pixels fill the first byte and the top two bits of the second; the other six bits
        // are padding. A set bit must widen to 255, not 1, so the second byte 01 gives 0 and 255.
        i.rows = {0b10100000, 0b01000000};
        cases.push_back({"1-bit grey", i, 1, 8, 1, {255, 0, 255, 0, 0, 0, 0, 0, 0, 255}});
    }
    {
        PNGImage i;
        i.width = 3;
        i.depth = 2;
        i.colorType = PNG_COLOR_TYPE_PALETTE;
        i.palette = {{0, 0, 0}, {9, 8, 7}, {1, 1, 1}, {4, 5, 6}};
        // Two bits a pixel, highest first: 01, 11, 11 and two bits of padding. The colours are
        // palette entries 1, 3 and 3.
        i.rows = {0b01111100};
        cases.push_back({"2-bit palette", i, 3, 8, 2, {9, 8, 7, 4, 5, 6, 4, 5, 6}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.str() + "/image.png";
        writePNG(path, c.image);
        PNGInput in(path);
        ASSERT_TRUE(in.open());
        const auto bitmap = in.newBitmap();
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(bitmap->getWidth(), int32_t(c.image.width));
        EXPECT_EQ(bitmap->getSamplesPerPixel(), c.samples);
        EXPECT_EQ(bitmap->getBitsPerSample(), uint32_t(c.bits));
        EXPECT_EQ(bitmap->getColorType(), c.colorType);
        // The images here are one row high, so the expected bytes cover the whole bitmap.
        EXPECT_EQ(std::vector<uint8_t>(bitmap->getData(), bitmap->getData() + c.firstBytes.size()), c.firstBytes);
        // The writer puts no density chunk in the file, so this is the reader's default.
        EXPECT_FLOAT_EQ(in.dpi, 72.0f);
        // The data are read once per header.
        std::vector<uint8_t> again(64);
        // newBitmap has already consumed the image data, and a second read through the same reader
        // must throw.
        EXPECT_THROW(in.readDataIntoBuffer(again.data()), PNGInputException);
    }
}

TEST(PNGInput, EmptyDamagedAndMissingFiles)
{
    TempDir dir;
    // A header that claims no width: no bitmap.
    std::string zero("\x89PNG\r\n\x1a\n", 8);
    // The 13 bytes are width 0, height 1, depth 8, colour type 2 and three zeros. The explicit
    // length is needed because the string starts with zero bytes.
    chunk(zero, "IHDR", std::string("\0\0\0\0\0\0\0\1\x08\x02\0\0\0", 13));
    chunk(zero, "IEND", "");
    PNGInput empty(dir.write("zero.png", zero).string());
    // Opening succeeds for a file with unusable content, as it does for the text file further
    // down; the fault is reported when the bitmap is asked for.
    ASSERT_TRUE(empty.open());
    EXPECT_EQ(empty.newBitmap(), nullptr);

    // Image data cut short: the read fails with the reader's exception.
    PNGImage i;
    i.width = 64;
    i.height = 64;
    i.rows.assign(64 * 64 * 3, 0);
    // The multiplication spreads k over the high bits, so the bytes look like noise and deflate
    // can hardly shrink them. That keeps the file long, and half of it ends inside the image data.
    for (size_t k = 0; k < i.rows.size(); ++k)
        i.rows[k] = uint8_t(k * 2654435761u >> 24);
    writePNG(dir.str() + "/full.png", i);
    const std::string full = lumivane_test::readFile(dir.path() / "full.png");
    PNGInput cut(dir.write("cut.png", full.substr(0, full.size() / 2)).string());
    ASSERT_TRUE(cut.open());
    EXPECT_THROW(cut.newBitmap(), PNGInputException);

    PNGInput notPNG(dir.write("text.png", "plain text, no image").string());
    ASSERT_TRUE(notPNG.open());
    EXPECT_EQ(notPNG.newBitmap(), nullptr);
    // An empty path is refused by the constructor itself, whereas a missing file is found by open,
    // which returns false. Closing a reader that never opened its file throws.
    EXPECT_THROW(PNGInput(""), PNGInputException);
    PNGInput missing(dir.str() + "/none.png");
    EXPECT_FALSE(missing.open());
    EXPECT_THROW(missing.close(), PNGInputException);
}

// A header is refused when it declares more pixels than the file's bytes can describe
// (deflate gives at most 1032 bytes for one, a pixel takes at least a bit), before anything
// is sized from it; the most compressible real file still reads.
TEST(PNGInput, HeadersBeyondTheFileAreRefused)
{
    TempDir dir;
    // An RGB header of side x side pixels followed by so many compressed rows of zeros.
    const auto declaring = [](uint32_t side, uint32_t rows) {
        std::string bytes("\x89PNG\r\n\x1a\n", 8);
        std::string ihdr;
        // Writes the side as four bytes, high byte first: 30000 gives 00 00 75 30. Width and
        // height are the same here, so the string is then simply doubled.
        for (int shift = 24; shift >= 0; shift -= 8)
            ihdr.push_back(char(side >> shift));
        ihdr += ihdr;
        ihdr += std::string("\x08\x02\0\0\0", 5);
        chunk(bytes, "IHDR", ihdr);
        // Each row is one filter byte and three bytes a pixel. For side 16 that is 49 bytes, 784
        // for all 16 rows. A zero filter byte means the row is stored unfiltered.
        std::vector<uint8_t> filtered((1 + size_t(side) * 3) * rows, 0);
        // compressBound gives room for the worst case. compress2 then lowers packedSize to the
        // bytes really used, and only those go into the chunk.
        std::vector<uint8_t> packed(compressBound(uLong(filtered.size())));
        uLongf packedSize = uLongf(packed.size());
        compress2(packed.data(), &packedSize, filtered.data(), uLong(filtered.size()), 9);
        chunk(bytes, "IDAT", std::string(reinterpret_cast<const char*>(packed.data()), packedSize));
        chunk(bytes, "IEND", "");
        return bytes;
    };
    // 2048 x 2048 one-bit grey, all black: deflate's best on the plainest rows.
    PNGImage black;
    // One bit a pixel makes 2048 / 8 = 256 bytes a row, which is the second factor in the size
    // below.
    black.width = black.height = 2048;
    black.depth = 1;
    black.colorType = PNG_COLOR_TYPE_GRAY;
    black.rows.assign(size_t(2048) * 256, 0);
    writePNG(dir.str() + "/black.png", black);
    const std::string plainest = lumivane_test::readFile(dir.path() / "black.png");

    struct Case {
        const char* name;
        std::string bytes;
        int32_t side; // 0: refused
    };
    // At one bit a pixel, 30000 x 30000 is 112.5 million bytes; divided by 1032, a file would need
    // about 109,000 bytes. For the black image it is 524,288 / 1032, about 508 bytes, so that file
    // lies close to the limit on the accepted side.
    const Case cases[] = {
        {"30000 x 30000 RGB declared in a few hundred bytes", declaring(30000, 1), 0},
        {"1000000 x 1000000 RGB declared", declaring(1000000, 1), 0},
        {"2048 x 2048 one-bit grey in a few hundred bytes", plainest, 2048},
        {"16 x 16 RGB", declaring(16, 16), 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write("case.png", c.bytes).string();
        PNGInput header(path);
        ASSERT_TRUE(header.open());
        // The same refusal shows in two ways: readHeader throws, while newBitmap on a second
        // reader gives no bitmap. Callers of either must be ready for their form.
        if (c.side == 0) {
            EXPECT_THROW(header.readHeader(), PNGInputException);
        } else {
            ASSERT_NO_THROW(header.readHeader());
            EXPECT_EQ(header.width, c.side);
        }
        PNGInput whole(path);
        ASSERT_TRUE(whole.open());
        const auto bitmap = whole.newBitmap();
        EXPECT_EQ(bitmap ? bitmap->width : 0, c.side);
    }
}

TEST(JPEGInput, ColourSpacesAndInvertedCMYK)
{
    TempDir dir;
    struct Case {
        const char* name;
        JPEGImage image;
        uint32_t colorType;
        int samples;
        uint8_t expected;
    };
    // The CMYK case stores 40 and must read back 255 - 40 = 215; grey and RGB come back unchanged.
    // Colour types are 1 for grey, 2 for RGB and 5 for CMYK.
    const Case cases[] = {
        {"grey", flat(1, JCS_GRAYSCALE, 77), 1, 1, 77},
        {"RGB", flat(3, JCS_RGB, 128), 2, 3, 128},
        // Stored inverted, as Adobe writes CMYK: 255 comes to mean full ink.
        {"CMYK", flat(4, JCS_CMYK, 40), 5, 4, 215},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JPEGInput in(writeJPEG(dir.str() + "/image.jpg", c.image));
        ASSERT_TRUE(in.open());
        const auto bitmap = in.newBitmap();
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(bitmap->getColorType(), c.colorType);
        ASSERT_EQ(bitmap->getSamplesPerPixel(), c.samples);
        // Even flat areas can shift by one step in the colour conversion and rounding, hence the
        // tolerance of 1.
        for (uint64_t k = 0; k < bitmap->getByteCount(); ++k)
            ASSERT_NEAR(bitmap->getData()[k], c.expected, 1) << k;
    }
}

TEST(JPEGInput, BandsComeInOrder)
{
    TempDir dir;
    JPEGImage image = flat(3, JCS_RGB, 0, 8, 200);
    // Eight RGB pixels make 24 bytes a row, each holding the row number, so a sample read from a
    // band tells which row it came from.
    for (int y = 0; y < 200; ++y)
        std::memset(&image.pixels[size_t(y) * 24], y, 24);
    const std::string path = writeJPEG(dir.str() + "/bands.jpg", image);
    std::vector<uint8_t> band(100 * 24);

    JPEGInput early(path);
    ASSERT_TRUE(early.open());
    ASSERT_TRUE(early.readHeader());
    EXPECT_FALSE(early.readDataIntoBuffer(band.data(), 50, 50)); // not from the top

    JPEGInput in(path);
    ASSERT_TRUE(in.open());
    ASSERT_TRUE(in.readHeader());
    // The buffer holds one band of 100 rows, and each band is written from its start. Row 99 is
    // therefore at 99 * 24 in the first band, and row 100 at 0 in the second.
    ASSERT_TRUE(in.readDataIntoBuffer(band.data(), 0, 100));
    EXPECT_NEAR(band[99 * 24], 99, 2);
    EXPECT_FALSE(in.readDataIntoBuffer(band.data(), 0, 100)); // already delivered
    ASSERT_TRUE(in.readDataIntoBuffer(band.data(), 100, 100));
    EXPECT_NEAR(band[0], 100, 2);
    EXPECT_NEAR(band[99 * 24], 199, 2);
    // The reader counts the rows it has delivered. This count ends at the image height and is the
    // row the next band would have to start with.
    EXPECT_EQ(in.nextRow, 200);
}

// A header is refused when it declares more pixels than the file's bytes can describe, and a
// file that ends before its last row fails its read instead of coming back padded.
TEST(JPEGInput, CutFilesAndHeadersBeyondTheFileAreRefused)
{
    TempDir dir;
    const std::string small = lumivane_test::readFile(writeJPEG(dir.str() + "/small.jpg", flat(1, JCS_GRAYSCALE, 128)));
    // FF C0 starts the baseline frame header. After the marker come two length bytes and one for
    // the precision, so the height is at offset 5 and the width at offset 7.
    const size_t sof = small.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    const auto declaring = [&](uint16_t side) {
        std::string bytes = small.substr(0, small.size() - 2); // no end marker: cut inside the scan
        // Height and width are overwritten in place, high byte first: 30000 becomes 75 30. The
        // scan still holds data for 16 x 8 pixels, which is what makes the claim impossible.
        for (size_t at : {sof + 5, sof + 7}) {
            bytes[at] = char(side >> 8);
            bytes[at + 1] = char(side & 0xFF);
        }
        return bytes;
    };
    JPEGImage noise = flat(3, JCS_RGB, 0, 128, 128);
    uint32_t state = 1;
    // A small generator with a fixed start gives the same noise on each run. Noise compresses
    // badly, so most of the file is scan data and a cut at 60% falls inside it.
    for (uint8_t& v : noise.pixels)
        v = uint8_t((state = state * 1103515245u + 12345u) >> 24);
    const std::string whole = lumivane_test::readFile(writeJPEG(dir.str() + "/noise.jpg", noise));

    struct Case {
        const char* name;
        std::string bytes;
        bool header, pixels;
    };
    // The two flags are the results expected of readHeader and of newBitmap. The cut file passes
    // the first and fails the second, as its header is intact and of a believable size.
    const Case cases[] = {
        {"30000 × 30000 declared in a few hundred bytes", declaring(30000), false, false},
        {"65000 × 65000 grey declared", declaring(65000), false, false},
        {"the file cut after 60% of its scan", whole.substr(0, whole.size() * 6 / 10), true, false},
        {"the whole file", whole, true, true},
    };
    for (const Case& c : cases) {
        const std::string path = dir.write("case.jpg", c.bytes).string();
        JPEGInput in(path);
        ASSERT_TRUE(in.open()) << c.name;
        EXPECT_EQ(in.readHeader(), c.header) << c.name;
        JPEGInput again(path);
        ASSERT_TRUE(again.open()) << c.name;
        EXPECT_EQ(bool(again.newBitmap()), c.pixels) << c.name;
        if (c.header) {
            std::vector<uint8_t> rows(size_t(128) * 128 * 3);
            // The bands are read in order, and the && skips the second call once the first has
            // failed. That second call passes 0 as its row count, yet one of the two has to fail
            // for the cut file.
            EXPECT_EQ(in.readDataIntoBuffer(rows.data(), 0, 64) && in.readDataIntoBuffer(rows.data(), 64, 0), c.pixels)
                << c.name;
        }
    }
}

TEST(JPEGInput, DensityAndTheResolutionTool)
{
    TempDir dir;
    // The tool answers only for a file given as its single argument.
    const std::string tool = dir.write("resolution", "#!/bin/sh\n[ $# -eq 1 ] && [ -f \"$1\" ] || exit 1\n"
                                                     "echo 'Make: none'\necho 'Horizontal Resolution: 240 dpi'\n")
                                 .string();
    // Prints 12,000 bytes before its answer, so the line with 600 lies beyond the part of the
    // output the reader takes, and the density stays at the default.
    const std::string chatty = dir.write("chatty", "#!/bin/sh\nhead -c 12000 /dev/zero | tr '\\0' x\n"
                                                   "echo 'Horizontal Resolution: 600 dpi'\n")
                                   .string();
    // The scripts are written as ordinary files and must be made executable before the reader can
    // run them.
    chmod(tool.c_str(), 0755);
    chmod(chatty.c_str(), 0755);

    struct Case {
        const char* name;
        int unit, density;
        std::string tool;
        float dpi;
    };
    // Dots per centimetre are multiplied by 2.54: 118 gives 299.72. The tool is consulted only
    // when the file names no unit, and without a usable answer the result is 72.
    const Case cases[] = {
        {"dots per inch", 1, 300, "", 300.0f},
        {"dots per centimetre", 2, 118, "", 299.72f},
        {"no unit, no tool", 0, 1, "", 72.0f},
        {"no unit, the tool", 0, 1, tool, 240.0f},
        {"no unit, the tool's answer beyond what is read", 0, 1, chatty, 72.0f},
        {"no unit, a tool that is not there", 0, 1, dir.str() + "/none", 72.0f},
        {"a unit, the tool not asked", 1, 150, tool, 150.0f},
    };
    for (const Case& c : cases) {
        JPEGImage image = flat(1, JCS_GRAYSCALE, 10);
        image.densityUnit = c.unit;
        image.density = c.density;
        // The file name holds spaces, a semicolon and a shell substitution. The tool has to
        // receive it as one unchanged argument; split or expanded, its own check would fail and
        // the 240 dpi case would end at 72.
        JPEGInput in(writeJPEG(dir.str() + "/with spaces; and $(marks).jpg", image));
        ASSERT_TRUE(in.open());
        // An empty tool name in the table stands for no tool and is passed as a null pointer.
        ASSERT_TRUE(in.readHeader(c.tool.empty() ? nullptr : c.tool.c_str()));
        EXPECT_NEAR(in.dpi, c.dpi, 0.01f) << c.name;
    }
}

TEST(JPEGInput, ICCProfileChunks)
{
    TempDir dir;
    // A JPEG marker segment holds at most 65,533 bytes, so the 60,000 bytes and their 14-byte
    // header still fit into one.
    const std::string a(100, 'a'), b(60000, 'b'), c(7, 'c');
    struct Case {
        const char* name;
        std::vector<std::string> markers;
        bool found;
        std::string profile;
    };
    // Chunks are joined by sequence number, not by their order in the file. A gap, a repeat, a
    // sequence of 0, differing counts or an empty result means there is no profile at all, never a
    // partial one.
    const Case cases[] = {
        {"three chunks given 2, 1, 3", {iccChunk(2, 3, b), iccChunk(1, 3, a), iccChunk(3, 3, c)}, true, a + b + c},
        {"one chunk", {iccChunk(1, 1, c)}, true, c},
        {"chunk 2 of 3 missing", {iccChunk(1, 3, a), iccChunk(3, 3, c)}, false, ""},
        {"counts disagree", {iccChunk(1, 2, a), iccChunk(2, 3, c)}, false, ""},
        {"sequence 0", {iccChunk(0, 1, a)}, false, ""},
        {"repeated chunk", {iccChunk(1, 2, a), iccChunk(1, 2, a)}, false, ""},
        {"empty chunks", {iccChunk(1, 1, "")}, false, ""},
        {"other APP2 data only", {"FPXR\0 something"}, false, ""},
        {"no markers", {}, false, ""},
    };
    for (const Case& k : cases) {
        JPEGImage image = flat(3, JCS_RGB, 1);
        for (const std::string& marker : k.markers)
            image.markers.push_back({2, marker});
        JPEGInput in(writeJPEG(dir.str() + "/icc.jpg", image));
        const uint8_t* data = nullptr;
        uint32_t length = 0;
        // Asking before open is allowed and returns false.
        EXPECT_FALSE(in.getICCProfile(data, length)) << "closed file";
        ASSERT_TRUE(in.open());
        EXPECT_EQ(in.getICCProfile(data, length), k.found) << k.name;
        // Without a profile the pointer stays null, and the length is then taken as 0, so the
        // comparison is with an empty string.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), data ? length : 0), k.profile) << k.name;
        // Reading the pixels still works after the markers were looked at.
        EXPECT_TRUE(in.newBitmap()) << k.name;
    }
}

// libjpeg's standard error handler ends the process, so the reader has to catch fatal errors
// itself and turn them into a false or null result.
TEST(JPEGInput, DamagedFilesFailWithoutEndingTheProcess)
{
    TempDir dir;
    const std::string whole = lumivane_test::readFile(writeJPEG(dir.str() + "/whole.jpg", flat(3, JCS_RGB, 9, 64, 64)));
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string badTable = whole;
    const size_t dht = badTable.find("\xFF\xC4");
    ASSERT_NE(dht, std::string::npos);
    // The byte after the marker and the two length bytes holds the table class in its upper half
    // and the table number in its lower half. 0x7F asks for class 7, where the format knows just 0
    // and 1.
    badTable[dht + 4] = 0x7F; // a Huffman table class that does not exist
    const Case cases[] = {
        {"only the start marker", whole.substr(0, 2)},
        {"cut inside the header", whole.substr(0, 120)},
        {"not a JPEG", "GIF89a and nothing else"},
        {"a bad Huffman table", badTable},
    };
    for (const Case& c : cases) {
        // One reader takes all three calls in turn: after the header has failed, asking for a
        // bitmap or for rows must also fail quietly instead of touching a broken decoder.
        JPEGInput in(dir.write("bad.jpg", c.bytes).string());
        ASSERT_TRUE(in.open());
        EXPECT_FALSE(in.readHeader()) << c.name;
        EXPECT_EQ(in.newBitmap(), nullptr) << c.name;
        std::vector<uint8_t> buffer(64 * 64 * 3);
        EXPECT_FALSE(in.readDataIntoBuffer(buffer.data(), 0, 0)) << c.name;
    }
    JPEGInput missing(dir.str() + "/none.jpg");
    EXPECT_FALSE(missing.open());
    // Reading the header after a failed open is allowed and simply returns false.
    EXPECT_FALSE(missing.readHeader());
}
