// The raw "vcgt" reader and the scaling of the video tables without a display: which tags
// are read and which refused, how entries are scaled, what scaleVideoLUTs does for each
// kind of profile; and the white-point wheel's white and its place in the widget.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <limits>
#include <string>
#include <vector>

#include "Profiling/iccByteOrder.h"
#include "Profiling/lcms.h"
#include "Profiling/lcmsTestProfiles.h"
#include "qor_overdraw/qor_uiobjects.h"
#include "support/testSupport.h"
#include "viewer/calibration/eizoSelfCalibration.h"
#include "viewer/calibration/whitePointTables.h"
#include "widgets/whitePointWheel.h"

using namespace whitePointTables;
using lcms_test::Bytes;

namespace {

// Gives entry i of table c a value that tells the tables apart: entry 255 is 65535, 65435 and
// 65335 for c = 0, 1 and 2. The factor (i > 0) leaves entry 0 at 0 in all three; without it, 0 -
// 100 would wrap to 65436 in the cast.
uint16_t ramp(int c, int i) { return static_cast<uint16_t>(i * 257 - c * 100 * (i > 0)); }

// A "vcgt" of the table form with the given header fields and entries, then extra bytes.
Bytes vcgt(uint32_t type = 0, uint16_t channels = 3, uint16_t entries = 256, uint16_t entrySize = 2,
           size_t entryBytes = 3 * 256 * 2, size_t extra = 0)
{
    // Zero-filled, so the header bytes not set below and the entries past the ramp read as 0. The
    // header is 18 bytes: 82 entry bytes make the tag of 100 bytes, and a full tag is 18 + 1536 =
    // 1554.
    Bytes t(kVcgtHeaderBytes + entryBytes + extra, 0);
    iccPut32(t.data(), iccSig("vcgt"));
    iccPut32(t.data() + 8, type);
    iccPut16(t.data() + 12, channels);
    iccPut16(t.data() + 14, entries);
    iccPut16(t.data() + 16, entrySize);
    // i counts bytes: i / 2 is the entry over all three tables and i / 512 the table. The test i +
    // 1 < entryBytes keeps a half entry unwritten, so with 1535 bytes the last write is at 1532,
    // and with 0 bytes the loop does nothing.
    for (size_t i = 0; i + 1 < entryBytes && i / 2 < 768; i += 2)
        iccPut16(t.data() + kVcgtHeaderBytes + i, ramp(int(i / 512), int((i / 2) % 256)));
    return t;
}

} // namespace

TEST(VideoCardGammaTable, OnlyThreeTablesOf256SixteenBitEntriesAreRead)
{
    struct Case {
        const char* name;
        Bytes tag;
        bool read;
    };
    Bytes badSignature = vcgt();
    badSignature[0] = 'x';
    const Bytes full = vcgt();
    const std::vector<Case> cases = {
        {"the table form, exactly long enough", vcgt(), true},
        {"the table form with bytes after it", vcgt(0, 3, 256, 2, 1536, 40), true},
        {"100 bytes: long enough for the old test, not for the tables", vcgt(0, 3, 256, 2, 82), false},
        {"one entry short", vcgt(0, 3, 256, 2, 1534), false},
        {"one byte short", vcgt(0, 3, 256, 2, 1535), false},
        {"header only", vcgt(0, 3, 256, 2, 0), false},
        {"shorter than the header", Bytes(full.begin(), full.begin() + 17), false},
        {"empty", Bytes(), false},
        {"the formula form", vcgt(1), false},
        {"one channel for all three", vcgt(0, 1, 256, 2, 1536), false},
        {"1024 entries", vcgt(0, 3, 1024, 2, 1536), false},
        {"8-bit entries", vcgt(0, 3, 256, 1, 1536), false},
        {"another tag type", badSignature, false},
    };
    for (const Case& c : cases) {
        VideoTable table;
        // A marker that the ramp does not have at entry 0, so a reader that wrote there before
        // refusing the tag would show.
        table.fill(4242);
        EXPECT_EQ(readVideoCardGammaTable(c.tag.data(), c.tag.size(), table), c.read) << c.name;
        if (c.read) {
            EXPECT_EQ(table[0], ramp(0, 0)) << c.name;
            EXPECT_EQ(table[255], ramp(0, 255)) << c.name;
            // Table 1 starts at 256, so this is 100 * 257 - 100 = 25600. A reader that mixed up
            // the tables or interleaved the channels would give another value here or at 767.
            EXPECT_EQ(table[256 + 100], ramp(1, 100)) << c.name;
            EXPECT_EQ(table[767], ramp(2, 255)) << c.name;
        } else {
            EXPECT_EQ(table[0], 4242) << c.name << ": a refused tag leaves the table alone";
        }
    }
    VideoTable table;
    // 4000 bytes would be long enough for the tables, so a check of the size alone would not
    // refuse this; the null pointer has to be tested too.
    EXPECT_FALSE(readVideoCardGammaTable(nullptr, 4000, table));
}

TEST(VideoCardGammaTable, ScalingTruncatesAndNeverWraps)
{
    struct Case {
        float factor;
        uint16_t entry, scaled;
    } cases[] = {
        {1.0f, 65535, 65535},
        {1.0f, 1234, 1234},
        {200.0f / 255.0f, 65535, 51400},
        {0.5f, 3, 1},
        {0.0f, 65535, 0},
        {1.5f, 50000, 65535}, // would wrap in 16 bits
        {-1.0f, 50000, 0},
        {std::numeric_limits<float>::quiet_NaN(), 50000, 0},
        {std::numeric_limits<float>::infinity(), 1, 65535},
    };
    // The factor 200 / 255 turns 65535 into 200 * 257 = 51400, and 3 * 0.5 = 1.5 is cut to 1.
    // 50000 * 1.5 = 75000 stops at 65535, where 16 bits would have kept 9464. Not-a-number gives 0
    // and infinity the maximum.
    for (const Case& c : cases) {
        VideoTable table;
        table.fill(7);
        table[10] = c.entry;       // red
        table[256 + 10] = c.entry; // green
        table[512 + 10] = c.entry; // blue
        // Just the green factor varies. Red and blue get 1.0 and must come out unchanged, which
        // proves that each factor reaches its own table.
        scaleVideoCardGammaTable(table, 1.0f, c.factor, 1.0f);
        EXPECT_EQ(table[10], c.entry) << c.factor;
        EXPECT_EQ(table[256 + 10], c.scaled) << c.factor << " of " << c.entry;
        EXPECT_EQ(table[512 + 10], c.entry) << c.factor;
    }
}

TEST(VideoCardGammaTable, ScaleVideoLUTsByProfileKind)
{
    unsetenv("DISPLAY"); // tables go nowhere: a good table ends at the display
    lumivane_test::TempDir dir;
    // Writes a test profile with the extra tags and returns its path. The calls run while the case
    // array is built, so the files exist before the loop; good.icc is written twice with the same
    // tags.
    auto profile = [&](const std::string& name, const std::map<uint32_t, Bytes>& tags) {
        const std::string path = dir.str() + "/" + name;
        lcms_test::writeFile(path, lcms_test::srgbProfile(tags));
        return path;
    };
    // The first and last cases use the same good profile, so the apply flag alone decides between
    // notApplied and loadFailed.
    struct Case {
        const char* name;
        std::string path;
        bool apply;
        scaleResult result;
    } cases[] = {
        {"apply false", profile("good.icc", {{iccSig("vcgt"), vcgt()}}), false, scaleResult::notApplied},
        {"no such file", dir.str() + "/missing.icc", true, scaleResult::noProfile},
        {"no vcgt", profile("plain.icc", {}), true, scaleResult::noTable},
        {"a vcgt of 100 bytes", profile("short.icc", {{iccSig("vcgt"), vcgt(0, 3, 256, 2, 82)}}), true,
         scaleResult::unsupported},
        {"a formula", profile("formula.icc", {{iccSig("vcgt"), vcgt(1, 3, 256, 2, 200)}}), true,
         scaleResult::unsupported},
        {"a good table and no display", profile("good.icc", {{iccSig("vcgt"), vcgt()}}), true, scaleResult::loadFailed},
    };
    // gCMS is shared by the whole process, so the flag is put back after the loop. The loop uses
    // EXPECT, since a failed ASSERT would return before that and leave the setting to later tests.
    const bool ignored = gCMS.mIgnoreSystemProfile;
    gCMS.mIgnoreSystemProfile = true;
    for (const Case& c : cases) {
        gCMS.mDisplayProfilePath[0] = c.path;
        EXPECT_EQ(scaleVideoLUTs(0, 1.0f, 0.5f, 1.0f, c.apply), c.result) << c.name;
    }
    gCMS.mIgnoreSystemProfile = ignored;
    gCMS.mDisplayProfilePath[0].clear();
}

TEST(WhitePointWheel, AreaAndTheWidgetsWhitePointOutlivedByItsWheel)
{
    // A widget's wheel takes the widget's white point as its target; once the widget is
    // gone neither the wheel nor the shared pointer writes there.
    auto closing = std::make_unique<eizoWidgetControls>();
    // The static parent has to be set before the wheel is made, because the wheel takes its target
    // from it and the factory call passes no white point.
    qorUIObjectWhitePointWheel::mLabParent = closing->mWhitePoint;
    auto wheel = std::dynamic_pointer_cast<qorUIObjectWhitePointWheel>(createWhitePointWheelObject(nullptr, nullptr));
    ASSERT_TRUE(wheel);
    EXPECT_EQ(wheel->labTarget(), closing->mWhitePoint);
    // Destroying the widget must clear both references. If the wheel shared ownership, labTarget()
    // would still give the white point here.
    closing.reset();
    EXPECT_EQ(wheel->labTarget(), nullptr);
    EXPECT_EQ(qorUIObjectWhitePointWheel::mLabParent, nullptr);
    // Nothing is asserted: a pick without a target just has to return without writing through the
    // dead widget's white point.
    wheel->pickAtCursor();

    // The wheel's area leaves 28 and 32 UI-scaled pixels of the window at its sides.
    struct Window : eizoWidgetControls {
        double controlsWindowWidth() override { return width; }
        double width = 0;
    } window;
    const float scale = uiScaler::mScale;
    for (float s : {1.0f, 2.0f}) {
        uiScaler::mScale = s;
        // The window grows with the scale, so the expected shares stay the same at 1 and 2: left
        // 28 / 700 = 4 percent, right 100 - 32 / 7, about 95.43 percent.
        window.width = 700.0 * s;
        const qorRect r = window.calcWhitePointClientRect();
        EXPECT_DOUBLE_EQ(r.top, 0.0);
        EXPECT_DOUBLE_EQ(r.bottom, 100.0);
        EXPECT_DOUBLE_EQ(r.left, 28.0 * 100.0 / 700.0) << s;
        EXPECT_DOUBLE_EQ(r.right, 100.0 - 32.0 * 100.0 / 700.0) << s;
    }
    uiScaler::mScale = scale;
    // The margins are divided by the window's width, so a width of 0 needs its own answer: from 0
    // to 100 percent.
    window.width = 0; // no window yet: the whole width
    EXPECT_DOUBLE_EQ(window.calcWhitePointClientRect().left, 0.0);
    EXPECT_DOUBLE_EQ(window.calcWhitePointClientRect().right, 100.0);
}
