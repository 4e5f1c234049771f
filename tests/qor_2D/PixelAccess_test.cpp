// Reads at whole, fractional and sequential positions, and the JPEG writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "qor_2D/Bitmap.h"
#include "qor_2D/JPEGInput.h"
#include "qor_2D/JPEGOutput.h"
#include "qor_2D/PixelAccess.h"
#include "support/testSupport.h"

namespace fs = std::filesystem;

namespace {

// A 4 x 3 one-sample 16-bit bitmap whose pixel (x, y) holds 1000 + 100 x + 10 y.
void fillGrid(Bitmap& b)
{
    b.setData(4, 3, 1, 16, nullptr, true);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            // Pixel (2, 1) holds 1210. Rows are found through getRowBytes, so padding would do no
            // harm, and memcpy stores the value without needing an aligned pointer.
            const uint16_t v = uint16_t(1000 + 100 * x + 10 * y);
            std::memcpy(b.getData() + y * b.getRowBytes() + x * 2, &v, 2);
        }
}

// The process id keeps test runs in parallel out of each other's folder. Both JPEG tests count the
// entries they find here, so a stray file would fail them, and each removes the folder at its end.
fs::path scratchFolder()
{
    const fs::path folder = fs::path(::testing::TempDir()) / ("pixelaccess-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    return folder;
}

} // namespace

TEST(PixelAccess, ValuesAndSampleConversions)
{
    // 8-bit 255 reads 65535 and writes back as 255; a 16-bit 65535 stays.
    Bitmap eight;
    eight.setData(1, 1, 1, 8, nullptr, true);
    eight.getData()[0] = 255;
    PixelAccessNearestNeighbor a8(eight, 0);
    Pixel p(4);
    ASSERT_TRUE(a8.getPixelAt(0, 0, p));
    EXPECT_EQ(p.values[0], 65535);
    // The record still holds 65535 from the read. Clearing the byte first means that the 255
    // checked below can come from setPixelAt alone.
    eight.getData()[0] = 0;
    ASSERT_TRUE(a8.setPixelAt(0, 0, p));
    EXPECT_EQ(eight.getData()[0], 255);

    // Float samples read into integer records rounded half up: 0.4 -> 0, 0.6 -> 1.
    Bitmap flt;
    flt.setData(2, 1, 1, 32, nullptr, true);
    const float samples[2] = {0.4f, 0.6f};
    std::memcpy(flt.getData(), samples, sizeof samples);
    PixelAccessNearestNeighbor af(flt, 0);
    // Float samples are not stretched to the 16-bit range as 8-bit ones are: 0.6 reads as 1, not
    // as 39321.
    ASSERT_TRUE(af.getPixelAt(0, 0, p));
    EXPECT_EQ(p.values[0], 0);
    ASSERT_TRUE(af.getPixelAt(1, 0, p));
    EXPECT_EQ(p.values[0], 1);

    // Records: rounding to even, blends, normalisers, samples in use.
    FloatPixel f(4);
    f.values[0] = 2.5f;
    f.values[1] = 3.5f;
    // 2.5 tells the two roundings apart: half up would give 3, to even gives 2. The 3.5 beside it
    // would be 4 either way.
    EXPECT_EQ(Pixel(f).values[0], 2);
    EXPECT_EQ(Pixel(f).values[1], 4);
    f.computeNormalizerFor(16);
    EXPECT_FLOAT_EQ(f.fullScale[3], 65535.0f);
    EXPECT_FLOAT_EQ(f.normalizer[0], 1.0f / 65535.0f);
    Pixel lo(4), hi(4);
    lo.values[0] = 10;
    hi.values[0] = 21;
    lo.values[1] = hi.values[1] = 7;
    lo.blendWith(hi, 0.5f);
    EXPECT_EQ(lo.values[0], 16); // 15.5 to even
    EXPECT_EQ(lo.values[1], 7);

    Bitmap six;
    six.setData(1, 1, 6, 8, nullptr, true);
    // With 4 as its second argument an accessor has 6 - 4 = 2 samples left, so the request for
    // four is cut to two. With 0 there are six to choose from and the request stands.
    PixelAccessBilinear all(six, 0), skipped(six, 4);
    all.setNSamplesToUse(4, -1);
    skipped.setNSamplesToUse(4, -1);
    EXPECT_EQ(all.samplesToUse(), 4);
    EXPECT_EQ(skipped.samplesToUse(), 2);
}

TEST(PixelAccess, FractionalReadsTable)
{
    Bitmap grid;
    fillGrid(grid);
    PixelAccessNearestNeighbor nearest(grid, 0);
    PixelAccessBilinear bilinear(grid, 0);
    const auto px = [](int x, int y) { return 1000 + 100 * x + 10 * y; };

    struct Case {
        const char* what;
        bool bilinearRead;
        float x, y;
        bool ok;
        int expected;
    };
    // The two reads place pixel centres differently. Nearest has them at whole numbers: 2.49
    // belongs to pixel 2, 2.5 to pixel 3, and 3.5 to pixel 4, which is outside. Bilinear has them
    // at halves: (1.5, 1.5) is pixel (1, 1) alone, 1110, and x = 2.0 lies midway to 1210, giving
    // 1160.
    const Case cases[] = {
        {"nearest just below half", false, 2.49f, 0.0f, true, px(2, 0)},
        {"nearest at half", false, 2.5f, 0.0f, true, px(3, 0)},
        {"nearest past the right edge", false, 3.5f, 0.0f, false, -1},
        {"bilinear at a centre", true, 1.5f, 1.5f, true, px(1, 1)},
        {"bilinear between two centres", true, 2.0f, 1.5f, true, (px(1, 1) + px(2, 1)) / 2},
        {"bilinear more than a pixel outside", true, -0.6f, 0.5f, false, 0},
        {"bilinear blends with zero outside", true, -0.4f, 0.5f, true, int(std::nearbyint(0.1f * float(px(0, 0))))},
    };
    // The last two cases lie on either side of the reach of a bilinear read. The centre of the
    // left column is at 0.5, so -0.4 is 0.9 away and keeps a tenth of 1000, which is 100; -0.6 is
    // 1.1 away and is refused.
    for (const Case& c : cases) {
        Pixel p(4);
        p.values[0] = -1;
        const bool ok = c.bilinearRead ? bilinear.getPixelAt(c.x, c.y, p) : nearest.getPixelAt(c.x, c.y, p);
        EXPECT_EQ(ok, c.ok) << c.what;
        EXPECT_NEAR(p.values[0], c.expected, 1) << c.what;
    }

    // Float bilinear reads do not round.
    FloatPixel f(4);
    ASSERT_TRUE(bilinear.getPixelAt(2.0f, 1.5f, f));
    EXPECT_FLOAT_EQ(f.values[0], (px(1, 1) + px(2, 1)) / 2.0f);
    // Ordered comparisons with NaN are false, so a check that looks for positions below or above
    // the range would let this one through.
    EXPECT_FALSE(bilinear.getPixelAt(std::nanf(""), 0.5f, f));
}

TEST(PixelAccess, SequentialWalkCoversEveryPixelRowAfterRow)
{
    Bitmap grid;
    fillGrid(grid);
    PixelAccessNearestNeighbor walk(grid, 0);
    Pixel p(4);
    // A read at a position sets where the walk starts without using that pixel up: the first
    // getNextPixel returns (0, 0) again.
    ASSERT_TRUE(walk.getPixelAt(0, 0, p));
    for (int i = 0; i < 12; ++i) {
        ASSERT_TRUE(walk.getNextPixel(p)) << i;
        EXPECT_EQ(p.values[0], 1000 + 100 * (i % 4) + 10 * (i / 4)) << i;
    }
    EXPECT_FALSE(walk.getNextPixel(p)); // never past the last pixel

    // Sequential writes into float bitmaps keep an integer record's value as it is.
    Bitmap flt;
    flt.setData(2, 1, 1, 32, nullptr, true);
    PixelAccessNearestNeighbor out(flt, 0);
    Pixel v(4);
    v.values[0] = 512;
    // No position was set on this accessor, and its first sequential write lands on pixel 0. 512
    // is stored as 512.0, not divided by 65535.
    ASSERT_TRUE(out.setNextPixel(v));
    FloatPixel half(4);
    half.values[0] = 0.25f;
    ASSERT_TRUE(out.setNextPixel(half));
    float stored[2];
    std::memcpy(stored, flt.getData(), sizeof stored);
    EXPECT_FLOAT_EQ(stored[0], 512.0f);
    EXPECT_FLOAT_EQ(stored[1], 0.25f);
}

TEST(JPEGOutput, RoundTripAndRefusals)
{
    const fs::path folder = scratchFolder();

    // A smooth ramp at quality 100 comes back within 2 levels.
    Bitmap ramp;
    ramp.setData(64, 32, 3, 8, nullptr, true);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            uint8_t* q = ramp.getData() + y * ramp.getRowBytes() + x * 3;
            // Red runs from 64 to 127, green from 64 to 95 and blue stays at 128, all far enough
            // from 0 and 255 that the colour conversion does not clip.
            q[0] = uint8_t(64 + x);
            q[1] = uint8_t(64 + y);
            q[2] = 128;
        }
    const fs::path good = folder / "ramp.jpg";
    ASSERT_TRUE(JPEGOutput(good.string()).writeBitmapToFile(ramp, 100, 150.0f));
    JPEGInput in(good.string());
    ASSERT_TRUE(in.open());
    ASSERT_TRUE(in.readHeader());
    EXPECT_EQ(in.width, 64);
    EXPECT_EQ(in.height, 32);
    EXPECT_EQ(in.samplesPerPixel, 3);
    EXPECT_FLOAT_EQ(in.dpi, 150.0f);
    std::shared_ptr<Bitmap> back = in.newBitmap();
    ASSERT_TRUE(back);
    int worst = 0;
    // Bytes are compared by flat index, which needs both bitmaps to have the same row length.
    for (uint64_t i = 0; i < ramp.getByteCount(); ++i)
        worst = std::max(worst, std::abs(int(back->getData()[i]) - int(ramp.getData()[i])));
    EXPECT_LE(worst, 2);

    // Refused bitmaps create nothing and leave an existing file as it was.
    Bitmap twoSamples;
    twoSamples.setData(8, 8, 2, 8, nullptr, true);
    std::memset(twoSamples.getData(), 0, twoSamples.getByteCount());
    const fs::path refused = folder / "two.jpg";
    EXPECT_FALSE(JPEGOutput(refused.string()).writeBitmapToFile(twoSamples, 90, 72.0f));
    EXPECT_FALSE(fs::exists(refused));
    const auto sizeBefore = fs::file_size(good);
    EXPECT_FALSE(JPEGOutput(good.string()).writeBitmapToFile(twoSamples, 90, 72.0f));
    EXPECT_EQ(fs::file_size(good), sizeBefore);

    // An unwritable place fails without leaving anything behind.
    EXPECT_FALSE(JPEGOutput((folder / "missing" / "x.jpg").string()).writeBitmapToFile(ramp, 90, 72.0f));
    int entries = 0;
    // Whatever is not the good picture counts as one, so a temporary file left by a refusal or by
    // the failed write shows up here.
    for (const auto& e : fs::directory_iterator(folder))
        entries += e.path() != good;
    EXPECT_EQ(entries, 0);
    fs::remove_all(folder);
}

// A picture compressed while it is filled from the top, rows handed out in bands as a
// renderer finishes them, gives the bytes of the finished picture written at once; a
// filling that stops part-way leaves the file that was there and nothing new.
TEST(JPEGOutput, RowsWrittenAsTheyAreFinishedGiveTheSameFile)
{
    const fs::path folder = scratchFolder();
    Bitmap picture;
    picture.setData(300, 200, 3, 8, nullptr, true);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) {
            uint8_t* q = picture.getData() + y * picture.getRowBytes() + x * 3;
            // The sums wrap at 256 and make a busy picture. The loss of JPEG does not matter here,
            // since two files are compared and not pixels.
            q[0] = uint8_t(x * 7 + y);
            q[1] = uint8_t(y * 3);
            q[2] = uint8_t((x ^ y) & 0xff);
        }
    const fs::path whole = folder / "whole.jpg", banded = folder / "banded.jpg";
    ASSERT_TRUE(JPEGOutput(whole.string()).writeBitmapToFile(picture, 100, 300.0f));

    struct Case {
        int32_t band;   // rows handed out at a time
        int32_t stopAt; // rows after which the filling stops; 0 never
    };
    for (const Case c : {Case{64, 0}, Case{1, 0}, Case{256, 0}, Case{64, 128}, Case{1, 1}}) {
        SCOPED_TRACE(std::to_string(c.band) + " " + std::to_string(c.stopAt));
        std::vector<int32_t> asked;
        // The stream is a temporary that closes at the end of this statement, so "old" is on disk
        // before the writer starts.
        std::ofstream(banded, std::ios::binary) << "old";
        const bool written =
            JPEGOutput(banded.string()).writeBitmapToFile(picture, 100, 300.0f, [&](int32_t needed) -> int32_t {
                asked.push_back(needed);
                // `needed` is rounded up to whole bands and capped at the height: with bands of
                // 64, 65 gives 128 and 193 gives 200. Once that passes `stopAt`, the answer is
                // `stopAt`, fewer rows than needed, which tells the writer to give up.
                const int32_t ready = std::min(200, (needed + c.band - 1) / c.band * c.band);
                return c.stopAt && ready > c.stopAt ? c.stopAt : ready;
            });
        ASSERT_FALSE(asked.empty());
        // The writer goes down the picture, so a request never asks for fewer rows than an earlier
        // one.
        EXPECT_TRUE(std::is_sorted(asked.begin(), asked.end()));
        if (c.stopAt) {
            EXPECT_FALSE(written);
            EXPECT_EQ(lumivane_test::readFile(banded), "old");
        } else {
            EXPECT_TRUE(written);
            EXPECT_EQ(lumivane_test::readFile(banded), lumivane_test::readFile(whole));
            // The writer may ask again only when the rows it was given are used up: 4 requests for
            // bands of 64, 200 for single rows, 1 for a band of 256.
            EXPECT_EQ(asked.size(), size_t((200 + c.band - 1) / c.band));
        }
        int entries = 0;
        for (const auto& e : fs::directory_iterator(folder))
            entries += e.path() != whole && e.path() != banded;
        EXPECT_EQ(entries, 0);
    }
    fs::remove_all(folder);
}
