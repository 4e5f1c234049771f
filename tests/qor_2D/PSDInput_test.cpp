// The PSD reader over documents written by a small generator: colour modes and their stored
// inversions, raw and PackBits data, channel names, and the documents it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "qor_2D/PSDInput.h"
#include "support/testSupport.h"

using lumivane_test::TempDir;

namespace {

// The high byte goes first, the order PSD files use for every number, and each cast to char keeps
// one byte, so bits above the low 16 are dropped. 0x1234 comes out as 0x12, 0x34.
void put16(std::string& v, uint32_t x)
{
    v.push_back(char(x >> 8));
    v.push_back(char(x));
}

void put32(std::string& v, uint32_t x)
{
    put16(v, x >> 16);
    put16(v, x & 0xFFFF);
}

// A negative `declared` writes the true size; zero or more goes into the size field as given, so a
// block can claim 4000 bytes over two. The pad byte follows the real length of the data and is not
// counted in the size field.
std::string resourceBlock(uint16_t id, const std::string& data, int64_t declared = -1)
{
    std::string b = "8BIM";
    put16(b, id);
    b.append(2, '\0'); // empty name and its pad byte
    put32(b, declared >= 0 ? uint32_t(declared) : uint32_t(data.size()));
    b += data;
    if (data.size() % 2)
        b.push_back('\0');
    return b;
}

// A name is a 32-bit count of UTF-16 units, the units, and a zero unit that the count includes:
// "Spot 1" gets count 7 and takes 4 + 14 bytes. `extraCount` raises the count without adding
// units. The uint8_t cast keeps a byte above 0x7F from being sign-extended.
std::string unicodeNames(const std::vector<std::string>& names, int32_t extraCount = 0)
{
    std::string d;
    for (const std::string& n : names) {
        put32(d, uint32_t(n.size() + 1 + extraCount));
        for (const char c : n)
            put16(d, uint8_t(c));
        put16(d, 0);
    }
    return d;
}

struct Document {
    uint16_t channels = 4, depth = 8, mode = 4, version = 1, compression = 0;
    uint32_t width = 5, height = 3;
    std::string colorModeData;
    // The sixteen zero bytes carry no usable resolution, and the mode test expects 300 dpi from
    // them. The block still has to be there with its data: an empty one is among the refused
    // documents.
    std::string resources = resourceBlock(1005, std::string(16, '\0'));
    // Spoils the PackBits data of the last row of the last channel.
    bool damagedRow = false;
    // Bytes left off the end of the file.
    size_t cut = 0;

    // Sample c of pixel i as stored.
    static uint8_t stored(uint32_t i, uint32_t c) { return uint8_t(i * 11 + c * 50 + 1); }

    // The order of the sections is fixed by the format: a 26-byte header, then colour mode data,
    // resources and layers, each behind its own 32-bit length, and the image data last with no
    // length.
    std::string bytes() const
    {
        std::string f = "8BPS";
        put16(f, version);
        f.append(6, '\0');
        put16(f, channels);
        put32(f, height);
        put32(f, width);
        put16(f, depth);
        put16(f, mode);
        put32(f, uint32_t(colorModeData.size()));
        f += colorModeData;
        put32(f, uint32_t(resources.size()));
        f += resources;
        put32(f, 0); // layers and masks
        put16(f, compression);
        std::vector<std::string> rows;
        // Samples are planar: every row of channel 0, then every row of channel 1, and so on.
        for (uint32_t c = 0; c < channels; ++c)
            for (uint32_t y = 0; y < height; ++y) {
                std::string row;
                for (uint32_t x = 0; x < width; ++x)
                    row.push_back(char(stored(y * width + x, c)));
                if (compression == 1) {
                    std::string packed;
                    // A PackBits header n from 0 to 127 copies n + 1 bytes, so five samples get
                    // header 4 and a packed row is six bytes. One run holds at most 128 samples,
                    // which bounds `width` when `compression` is 1.
                    packed.push_back(char(row.size() - 1)); // one literal run
                    packed += row;
                    row = packed;
                }
                rows.push_back(row);
            }
        if (compression == 1) {
            // The row is swapped before the counts are written, so the table says 2 for it and
            // agrees with the data. Header 0x01 announces two literal bytes and one follows.
            if (damagedRow)
                rows.back() = std::string("\x01\x07", 2); // two bytes of five, then nothing
            // The whole count table precedes the packed rows, one 16-bit count per row of each
            // channel: 4 channels of 3 rows take 24 bytes.
            for (const std::string& r : rows)
                put16(f, uint32_t(r.size()));
        }
        for (const std::string& r : rows)
            f += r;
        // `cut` must not exceed the length of the file, or the unsigned difference wraps and
        // substr returns everything.
        return f.substr(0, f.size() - cut);
    }
};

} // namespace

TEST(PSDInput, ModesAndTheirStoredInversions)
{
    struct Case {
        const char* name;
        uint16_t mode, channels;
        int32_t colorType;
        // Channels that come out inverted.
        std::vector<uint32_t> inverted;
    };
    // For multichannel documents the expected inversion depends on the channel count: none of 3,
    // the first four of 6 or 8, and with 9 those from index 4 on.
    const Case cases[] = {
        {"CMYK stored with 0 as full ink", 4, 4, 5, {0, 1, 2, 3}},
        {"multichannel of 6", 7, 6, 6, {0, 1, 2, 3}},
        {"multichannel of 8", 7, 8, 6, {0, 1, 2, 3}},
        {"multichannel of 3", 7, 3, 6, {}},
        {"multichannel of 9", 7, 9, 6, {4, 5, 6, 7, 8}},
        {"RGB", 3, 3, 2, {}},
        {"Lab", 9, 3, 4, {}},
        {"indexed without a colour table", 2, 1, 1, {}},
    };
    TempDir dir;
    for (const Case& c : cases)
        for (const uint16_t compression : {uint16_t(0), uint16_t(1)}) {
            SCOPED_TRACE(std::string(c.name) + (compression ? ", PackBits" : ", raw"));
            Document d;
            d.mode = c.mode;
            d.channels = c.channels;
            d.compression = compression;
            // Appending keeps the resolution block in front of the names.
            d.resources += resourceBlock(1045, unicodeNames({"Spot 1", "Spot 2"}));
            const std::string path = dir.write("doc.psd", d.bytes()).string();
            PSDInput in(path);
            ASSERT_TRUE(in.open());
            const auto bitmap = in.newBitmap();
            ASSERT_TRUE(bitmap);
            EXPECT_EQ(in.colorType, c.colorType);
            EXPECT_EQ(bitmap->getColorType(), uint32_t(c.colorType));
            EXPECT_FLOAT_EQ(in.dpi, 300.0f);
            // As many names as there are channels, at most.
            std::vector<std::string> names = {"Spot 1", "Spot 2"};
            names.resize(std::min<size_t>(2, c.channels));
            EXPECT_EQ(in.channelNames, names);
            ASSERT_EQ(bitmap->getSamplesPerPixel(), c.channels);
            for (uint32_t i = 0; i < d.width * d.height; ++i)
                for (uint32_t ch = 0; ch < c.channels; ++ch) {
                    const bool inv = std::find(c.inverted.begin(), c.inverted.end(), ch) != c.inverted.end();
                    // The first sample of pixel 0 is stored as 1 and comes out as 254 where its
                    // channel is inverted. The file is planar but the bitmap interleaved, hence
                    // the index in the check below, which holds for rows without padding.
                    const uint8_t want = inv ? uint8_t(255 - Document::stored(i, ch)) : Document::stored(i, ch);
                    ASSERT_EQ(bitmap->getData()[i * c.channels + ch], want) << "pixel " << i << " channel " << ch;
                }
            // A second header read changes nothing.
            in.readHeader();
            EXPECT_EQ(in.channels, c.channels);
            // Both outputs start with values that a call doing nothing would leave behind, so the
            // checks show that a failed request clears them. The pointer is never dereferenced.
            const uint8_t* profile = reinterpret_cast<const uint8_t*>(1);
            uint32_t length = 9;
            EXPECT_FALSE(in.getICCProfile(profile, length));
            EXPECT_EQ(profile, nullptr);
            EXPECT_EQ(length, 0u);
        }
}

TEST(PSDInput, PackBitsRows)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> packed;
        size_t width;
        bool ok;
        std::vector<uint8_t> row;
    };
    // Headers 0x81 to 0xFF repeat the next byte 257 - n times: 0xFE gives three, 0xFD four, one
    // too many for a row of three. Headers up to 0x7F copy n + 1 bytes, so 0x03 asks for four.
    const Case cases[] = {
        {"0xFE repeats three times", {0xFE, 'x'}, 3, true, {'x', 'x', 'x'}},
        {"0x80 gives nothing", {0x80, 0x01, 'a', 'b'}, 2, true, {'a', 'b'}},
        {"literal then run", {0x00, 'a', 0xFF, 'b'}, 3, true, {'a', 'b', 'b'}},
        {"run past the row", {0xFD, 'x'}, 3, false, {}},
        {"literal past the row", {0x03, 'a', 'b', 'c', 'd'}, 3, false, {}},
        {"packed bytes end first", {0x02, 'a'}, 3, false, {}},
        {"run without its byte", {0xFE}, 3, false, {}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> row(c.width, 0);
        EXPECT_EQ(unpackBitsRow(c.packed.data(), c.packed.size(), row.data(), c.width), c.ok) << c.name;
        // After a refusal the contents of the row are left unchecked, as part of it may have been
        // written.
        if (c.ok) {
            EXPECT_EQ(row, c.row) << c.name;
        }
    }
}

TEST(PSDInput, RefusedDocumentsAndSections)
{
    struct Case {
        const char* name;
        Document doc;
    };
    std::vector<Case> cases;
    auto add = [&](const char* name, auto change) {
        Document d;
        change(d);
        cases.push_back({name, d});
    };
    for (const uint16_t mode : {0, 1, 5, 6, 8, 10})
        add("refused mode", [mode](Document& d) { d.mode = mode; });
    add("version 2", [](Document& d) { d.version = 2; });
    add("16-bit depth", [](Document& d) { d.depth = 16; });
    add("1-bit depth", [](Document& d) { d.depth = 1; });
    // Mode 7 is read with up to 9 channels in the mode test, so here the count is what gets
    // refused.
    add("33 channels", [](Document& d) { d.mode = 7, d.channels = 33; });
    add("indexed with its colour table",
        [](Document& d) { d.mode = 2, d.channels = 1, d.colorModeData = std::string(768, '\1'); });
    add("compression 2", [](Document& d) { d.compression = 2; });
    add("empty resolution block", [](Document& d) { d.resources = resourceBlock(1005, ""); });
    // Assigning replaces the default resources, so this document has no resolution block either.
    add("a block running past the section", [](Document& d) { d.resources = resourceBlock(1000, "ab", 4000); });
    add("no resolution block and a cut block", [](Document& d) { d.resources = "8BIM"; });
    add("damaged PackBits row", [](Document& d) { d.compression = 1, d.damagedRow = true; });
    add("raw data cut short", [](Document& d) { d.cut = 1; });
    add("count table cut short", [](Document& d) { d.compression = 1, d.height = 200, d.cut = 2000; });

    TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.write("bad.psd", c.doc.bytes()).string();
        PSDInput in(path);
        // Opening succeeds for every one of these; the refusal is an exception from newBitmap, not
        // a null pointer.
        ASSERT_TRUE(in.open());
        EXPECT_THROW(in.newBitmap(), PSDInputException) << c.name;
    }
    Document reserved;
    std::string bytes = reserved.bytes();
    // Bytes 6 to 11, after the signature and the version, are reserved and must be zero.
    bytes[9] = 1;
    PSDInput in(dir.write("reserved.psd", bytes).string());
    ASSERT_TRUE(in.open());
    EXPECT_THROW(in.readHeader(), PSDInputException);
    EXPECT_THROW(PSDInput(""), PSDInputException);
    PSDInput closed(dir.str() + "/none.psd");
    EXPECT_FALSE(closed.open());
    EXPECT_THROW(closed.readHeader(), PSDInputException);
}

// A row table must count no more packed bytes than follow it in the file, or a short file
// could have a caller size a raster of gigabytes from its header: the header is refused.
TEST(PSDInput, PackedRowsPastTheEndOfTheFileAreRefusedWithTheHeader)
{
    TempDir dir;
    Document cut;
    cut.compression = 1;
    // The table counts 12 rows of 6 bytes, 72 in all, and 71 follow it.
    cut.cut = 1;
    const struct {
        const char* name;
        std::string path;
    } cases[] = {
        // 262144 x 16000 grey in 32 kB: a table claiming 4096 packed bytes a row, and no rows.
        {"4 GB claimed by a 32 kB file", (lumivane_test::testDataDir() / "psd-packed-rows-past-the-end.psd").string()},
        {"last packed row one byte short", dir.write("cut.psd", cut.bytes()).string()},
    };
    for (const auto& c : cases) {
        PSDInput in(c.path);
        ASSERT_TRUE(in.open()) << c.name;
        EXPECT_THROW(in.readHeader(), PSDInputException) << c.name;
    }
}

TEST(PSDInput, UnicodeNamesAreBoundedByTheirResource)
{
    TempDir dir;
    Document d;
    // The second name claims far more units than the resource holds.
    d.resources += resourceBlock(1045, unicodeNames({"Spot 1"}) + unicodeNames({"Spot 2"}, 5000));
    PSDInput in(dir.write("names.psd", d.bytes()).string());
    ASSERT_TRUE(in.open());
    in.readHeader();
    EXPECT_EQ(in.channelNames, (std::vector<std::string>{"Spot 1", "Spot 2"}));
}
