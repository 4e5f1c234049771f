// The records the calibrator refills for the user interface: look-up tables reduced to
// 256 entries, the validation report with its primaries judged against the user's
// targets, the calibration report, and null answers without a selected display.
#include "QOR_CalSDK/MonitorCalibration.h"
#include "QOR_CalSDK/src/calibratorReportRecords.h"
#include "QOR_Monitors/UUPluginMonitor.h"
#include "Profiling/deltaE.h"
#include "reportRecordsSupport.h"

#include <cstring>
#include <memory>
#include <vector>

using calibrator_test::ReportPatch;
using ReportRecords = calibrator_test::ReportTest;

namespace {

// A table of `entries` per channel and `channels` channels, each entry given by `value`.
struct TableFixture {
    // Entries lie channel after channel: entry j of channel c sits at c * entries + j, so in a 3 x
    // 256 table green starts at 256. `maximum` goes into lut.type. `entrySize` only changes
    // bytesPerEntry, since the stored values are uint16_t whatever it says. With a null `value`
    // nothing is stored and lut.data is not set here. lut.data points into this object's own
    // vector, so a copied fixture would still point at the source's buffer; the case table below
    // builds each fixture in place.
    TableFixture(int32_t channels, int32_t entries, int32_t maximum, uint16_t (*value)(int32_t c, int32_t j),
                 int32_t entrySize = 2)
    {
        lut.channels = channels;
        lut.entries = entries;
        lut.bytesPerEntry = entrySize;
        lut.type = maximum;
        if (value) {
            data.resize(size_t(channels) * size_t(entries));
            for (int32_t c = 0; c < channels; ++c)
                for (int32_t j = 0; j < entries; ++j)
                    data[size_t(c) * size_t(entries) + size_t(j)] = value(c, j);
            lut.data = data.data();
        }
    }
    std::vector<uint16_t> data;
    VideoLUT lut;
};

// Any c other than 0 or 1 reads blue, so callers keep c within 0 to 2.
int32_t channelOf(const qorLutsArray::lutsElement& e, int c) { return c == 0 ? e.red : c == 1 ? e.green : e.blue; }

} // namespace

// Expected values follow one formula: value * 256 / (maximum + 1), plus 0.5, cut to an integer.
// The output scale therefore runs from 0 to 256, not 255: 65535 * 256 / 65536 + 0.5 is 256.496,
// giving 256. In the first case blue at position 128 holds 32896, which is 128.5 before rounding
// and becomes 129. With 1024 entries position 0 reads entry 3, so red is 192 / 256 + 0.5 = 1.25,
// giving 1, and position 255 reads the last entry, 1023.
TEST(FormatLuts, TablesOfAnySizeBecome256EntriesOnTheTablesScale)
{
    // Every case starts from a record whose channels hold -7, so untouched positions show.
    const struct {
        const char* what;
        TableFixture table;
        // Expected value of channel c at position k; -7 for a position left alone.
        int32_t (*expected)(int c, int k);
    } cases[] = {
        {"256 entries, 16-bit full scale: 65535 is 256, 0 is 0",
         TableFixture(3, 256, 65535,
                      [](int32_t c, int32_t j) { return uint16_t(c == 0   ? 65535
                                                                 : c == 1 ? 0
                                                                          : j * 257); }),
         [](int c, int k) { return c == 0   ? 256
                                   : c == 1 ? 0
                                            : int32_t(k * 257 * 256.0 / 65536 + 0.5); }},
        {"1024 entries: position k from entry 4k + 3",
         TableFixture(3, 1024, 65535, [](int32_t c, int32_t j) { return uint16_t(j * 64 + c); }),
         [](int c, int k) { return int32_t(((4 * k + 3) * 64 + c) * 256.0 / 65536 + 0.5); }},
        {"128 entries fill the first half; the rest keeps its values",
         TableFixture(3, 128, 255, [](int32_t, int32_t j) { return uint16_t(2 * j); }),
         [](int, int k) { return k < 128 ? int32_t(2 * k * 256.0 / 256 + 0.5) : -7; }},
        {"no data: an identity ramp on the table's scale", TableFixture(3, 256, 1023, nullptr),
         [](int, int k) { return int32_t(k * 256.0 / 1024 + 0.5); }},
        {"one channel: green and blue are never read",
         TableFixture(1, 256, 65535, [](int32_t, int32_t) { return uint16_t(32768); }),
         [](int c, int) { return c == 0 ? 128 : -7; }},
        {"entries stored from 8-bit values are 16-bit entries all the same",
         TableFixture(
             3, 256, 65535, [](int32_t c, int32_t j) { return uint16_t(c == 2 ? 65535 : j * 257); }, 1),
         [](int c, int k) { return c == 2 ? 256 : int32_t(k * 257 * 256.0 / 65536 + 0.5); }},
        {"a table without a maximum is 16-bit full scale",
         TableFixture(3, 256, 0, [](int32_t, int32_t) { return uint16_t(65535); }), [](int, int) { return 256; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qorLutsArray luts;
        // The index starts at 99 and the channels at -7, neither of which a conversion here
        // produces, so a position that was skipped can be told from one that was written.
        luts.mElements.assign(256, qorLutsArray::lutsElement{99, -7, -7, -7});
        // The expected values don't depend on the flag: a video table and a monitor table must be
        // reduced in the same way.
        for (const bool monitor : {false, true}) {
            // Each flag value gets a fresh copy; otherwise values written in the first pass could
            // hide positions the second one fails to write.
            qorLutsArray copy = luts;
            // The record is filled in place and its own address comes back, so the result can be
            // used directly as the answer.
            ASSERT_EQ(formatLuts(copy, c.table.lut, monitor), &copy);
            ASSERT_EQ(copy.mElements.size(), 256u);
            for (int k = 0; k < 256; ++k) {
                // The index is rewritten at all 256 positions, even where the channels stay alone,
                // as in the upper half of the 128-entry case.
                EXPECT_EQ(copy.mElements[size_t(k)].index, k);
                for (int ch = 0; ch < 3; ++ch)
                    ASSERT_EQ(channelOf(copy.mElements[size_t(k)], ch), c.expected(ch, k))
                        << "position " << k << " channel " << ch << (monitor ? " (monitor)" : "");
            }
        }
    }
}

// The display exists and is then deselected, so the null answers come from the missing selection
// and not from an empty display list. The primaries still answer because they are read from the
// shared live measurement, which belongs to no display.
TEST_F(ReportRecords, WithoutASelectedDisplayOnlyThePrimariesAnswer)
{
    QORCalibratorPrivate& calibrator = withDisplay();
    // Only green is filled. It must come back at position 1 of four, with 60 in z, while position
    // 0 stays zero.
    sharedLiveMeasurement().mPrimaryGreen = qorVector4{255, 30, 60, 10};
    calibrator.setSelected(-1);
    EXPECT_EQ(calibrator.videoLuts(), nullptr);
    EXPECT_EQ(calibrator.monitorLuts(), nullptr);
    EXPECT_EQ(calibrator.validationReport(false), nullptr);
    EXPECT_EQ(calibrator.validationReport(true), nullptr);
    EXPECT_EQ(calibrator.calibrationReport(), nullptr);
    const std::vector<qorVector4> primaries = calibrator.getMeasuredPrimaries();
    ASSERT_EQ(primaries.size(), 4u);
    EXPECT_FLOAT_EQ(primaries[1].z, 60);
    EXPECT_FLOAT_EQ(primaries[0].x, 0) << "a primary never measured is zeros";
    // The live measurement is shared beyond this test, so green is put back to zeros for whatever
    // reads it next.
    sharedLiveMeasurement().mPrimaryGreen = qorVector4{};
}

// A user target replaces a primary's own target only when there are three of them. In that case
// the colour difference is computed anew and also written back to the display's results; with
// fewer targets the patch keeps its stored target and difference.
TEST_F(ReportRecords, PrimariesAreJudgedAgainstTheUsersTargetsWhenAllThreeAreSet)
{
    QORCalibratorPrivate& calibrator = withDisplay();
    // The order is white, red, green, blue, black, which the index tests below rely on. Each row
    // holds the device colour, the measured XYZ, the measured Lab, the patch's own target Lab and
    // its stored difference. Black has an XYZ sum of zero, which exercises the chromaticity
    // without a divisor.
    const std::vector<ReportPatch> patches = {
        {{255, 255, 255}, {95.05f, 100, 108.9f}, {100, 0, 0}, {100, 0.5f, 0}, 0.4},
        {{255, 0, 0}, {41, 21, 2}, {53, 80, 67}, {54, 81, 70}, 1.5},
        {{0, 255, 0}, {36, 72, 12}, {88, -86, 83}, {87, -86, 83}, 0.9},
        {{0, 0, 255}, {18, 7, 95}, {32, 79, -108}, {32, 79, -107}, 0.7},
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0.1},
    };
    // These differ from the patches' own targets, for example red 50, 70, 60 against 54, 81, 70,
    // so the report shows which of the two was used.
    const std::vector<qorVector3> targets = {{50, 70, 60}, {85, -80, 80}, {30, 70, -100}};
    const struct {
        const char* what;
        size_t targetCount;
        bool replaced;
    } cases[] = {{"three targets", 3, true}, {"two targets", 2, false}, {"none", 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The patches are set again for each case because the first one overwrites the primaries'
        // stored differences. Without this, the two-target case would find the recomputed value
        // for red instead of 1.5.
        setPatches(patches);
        display().mValidationResults.mBlackPoint[1] = 0.12f;
        // The target list is passed even when it is empty, so the three targets of the first case
        // don't carry over into the later ones.
        calibrator.setValidationTargets({targets.begin(), targets.begin() + long(c.targetCount)});
        const qorValidationReport* report = calibrator.validationReport(false);
        ASSERT_NE(report, nullptr);
        ASSERT_EQ(report->mEntries.size(), patches.size());
        EXPECT_FLOAT_EQ(report->mBlackPoint[1], 0.12f);
        for (size_t i = 0; i < patches.size(); ++i) {
            const qorValidationReport::colorEntry& e = report->mEntries[i];
            const ReportPatch& p = patches[i];
            EXPECT_EQ(e.r, int32_t(p.rgb[0]));
            EXPECT_EQ(e.b, int32_t(p.rgb[2]));
            EXPECT_FLOAT_EQ(e.measureda, p.lab[1]);
            EXPECT_FLOAT_EQ(e.Y, p.xyz[1]);
            // Chromaticity x is X / (X + Y + Z): white gives 95.05 / 303.95, about 0.3127. For
            // black the sum is 0 and the report must hold 0 instead of the result of a division by
            // zero.
            const float sum = p.xyz[0] + p.xyz[1] + p.xyz[2];
            EXPECT_FLOAT_EQ(e.x, sum > 0 ? p.xyz[0] / sum : 0) << "patch " << i;
            // Positions 1 to 3 are red, green and blue, so patch i takes target i - 1. White and
            // black keep their own targets even when three are set.
            const bool primary = i >= 1 && i <= 3;
            if (c.replaced && primary) {
                const qorVector3& t = targets[i - 1];
                EXPECT_FLOAT_EQ(e.targetL, t.x);
                EXPECT_FLOAT_EQ(e.targetb, t.z);
                const float expected = DeltaE2000(LABCol{t.x, t.y, t.z}, LABCol{p.lab[0], p.lab[1], p.lab[2]}, nullptr);
                EXPECT_FLOAT_EQ(e.deltaE, expected);
                EXPECT_FLOAT_EQ(float(display().mValidationResults.mPatches[i].mDeltaE), expected)
                    << "the display's results take the new difference";
            } else {
                // The stored difference is passed through, not recomputed: black has equal
                // measured and target Lab values, for which a new computation would give 0, yet
                // 0.1 is expected.
                EXPECT_FLOAT_EQ(e.targetL, p.targetLab[0]);
                EXPECT_FLOAT_EQ(e.deltaE, float(p.deltaE));
            }
        }
    }

    // Fewer patches the next time: the list shrinks, the black point stays as it was
    // when there are none.
    setPatches({});
    // The 3 differs from the 0.12 of the earlier reports, so the check below can tell a kept black
    // point from a newly copied one.
    display().mValidationResults.mBlackPoint[1] = 3;
    const qorValidationReport* empty = calibrator.validationReport(false);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->mEntries.empty());
    EXPECT_FLOAT_EQ(empty->mBlackPoint[1], 0.12f);
    EXPECT_EQ(calibrator.validationReport(true), nullptr) << "no results file to read again";
}

// The achieved chromaticity comes from the last measured x and y when they are set, and otherwise
// from the profile's white. The achieved luminance is the profile white's Y in both cases, so the
// second row still expects 100.
TEST_F(ReportRecords, CalibrationReportTakesTheLastMeasuredWhiteOverTheProfiles)
{
    QORCalibratorPrivate& calibrator = withDisplay("Acme", "View 27");
    const struct {
        const char* what;
        XYZCol white;
        float lastx, lasty;
        float achievedx, achievedy, achievedY;
    } cases[] = {
        {"profile white", {96.42f, 100, 82.49f}, 0, 0, 96.42f / 278.91f, 100 / 278.91f, 100},
        {"measured white", {96.42f, 100, 82.49f}, 0.3401f, 0.3552f, 0.3401f, 0.3552f, 100},
        {"no white at all", {0, 0, 0}, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setCalibration("2026-03-01T14:05:09Z", 0.3457f, 0.3585f, 120, c.white, c.lastx, c.lasty);
        const qorCalibrationReport* report = calibrator.calibrationReport();
        ASSERT_NE(report, nullptr);
        EXPECT_EQ(report->dateTimeUTC, "2026-03-01T14:05:09Z");
        EXPECT_FLOAT_EQ(report->targetLuminance, 120);
        EXPECT_FLOAT_EQ(report->targetx, 0.3457f);
        EXPECT_FLOAT_EQ(report->targety, 0.3585f);
        EXPECT_NEAR(report->achievedx, c.achievedx, 1e-6);
        EXPECT_NEAR(report->achievedy, c.achievedy, 1e-6);
        EXPECT_FLOAT_EQ(report->achievedLuminance, c.achievedY);
        // The display's own results are checked next to the report. Their white keeps the
        // profile's Z even in the row with a measured white, and the monitor name is the second
        // argument given to withDisplay().
        const qorCalibrationResults& results = display().mCalibrationResults;
        EXPECT_EQ(results.mMonitor, "View 27");
        EXPECT_FLOAT_EQ(results.mTargetData.whiteAfterCalibZ, c.white.Z);
        // The 41 and 95 are not set in this test; they come with the fixture's display and
        // calibration.
        EXPECT_FLOAT_EQ(results.mRedXYZ.X, 41);
        EXPECT_FLOAT_EQ(results.mBlueXYZ.Z, 95);
    }
}

namespace {

// A monitor plug-in that may or may not load its own three look-up tables.
class TableMonitor : public UUPluginMonitor {
public:
    // Every feature other than the three tables is denied, whatever `threeTables` says.
    bool mHasFeature(long feature) override { return feature == kMONFeature_3VideoLUTs && threeTables; }
    // Only counts the call and leaves the three outputs as they were; 0 is returned each time. The
    // counter shows whether the monitor was read before its tables were used.
    long mGetCurrentNormValues(RGBCol*, float*, float*) override
    {
        ++asked;
        return 0;
    }
    bool threeTables = true;
    int asked = 0;
};

// Fills all 768 entries, three channels of 256, with one value. The loop relies on the new table
// having room for that many 16-bit entries.
VideoLUT* fullScaleTable(uint16_t value)
{
    VideoLUT* lut = UUPluginMonitor_NewVideoLUT();
    auto* entries = static_cast<uint16_t*>(lut->data);
    for (int i = 0; i < 3 * 256; ++i)
        entries[i] = value;
    return lut;
}

} // namespace

// Video tables need only an engine on the selected display. Monitor tables need a DDC connection,
// a plug-in and that plug-in's support for three tables, and each of the last three cases takes
// away exactly one of these.
TEST_F(ReportRecords, LookUpTablesComeFromTheSelectedDisplaysEngine)
{
    QORCalibratorPrivate& calibrator = withDisplay();
    EXPECT_EQ(calibrator.videoLuts(), nullptr) << "no engine";
    mDevice.fEngine = new MonCalib("display", nullptr, nullptr, nullptr);
    MonCalib& engine = *mDevice.fEngine;
    engine.fVideoLUT = fullScaleTable(32768);
    const qorLutsArray* video = calibrator.videoLuts();
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->mElements.size(), 256u);
    // 32768 * 256 / 65536 is 128, and the added 0.5 is cut off again.
    EXPECT_EQ(video->mElements[200].green, 128);

    TableMonitor plugin;
    engine.fMonitorLUT = fullScaleTable(65535);
    const struct {
        const char* what;
        bool ddc, plugin, threeTables;
        bool answers;
    } cases[] = {
        {"over DDC with three tables", true, true, true, true},
        {"not over DDC", false, true, true, false},
        {"no plug-in", true, false, true, false},
        {"plug-in without its own tables", true, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mDevice.fUseDDC = c.ddc;
        engine.fPlugin = c.plugin ? &plugin : nullptr;
        plugin.threeTables = c.threeTables;
        // One plug-in object serves all cases and its counter keeps growing, so each case compares
        // against the count at its start.
        const int asked = plugin.asked;
        const qorLutsArray* monitor = calibrator.monitorLuts();
        EXPECT_EQ(monitor != nullptr, c.answers);
        if (monitor) {
            EXPECT_EQ(monitor->mElements[17].blue, 256);
        }
        // The plug-in without tables of its own is still asked once, although the answer is null:
        // the reading comes before the table feature decides. Without DDC there is no reading at
        // all.
        EXPECT_EQ(plugin.asked - asked, c.ddc && c.plugin ? 1 : 0) << "the plug-in reads the monitor first";
    }
    // The plug-in is a local of this test while the engine hangs on the fixture's device, so the
    // pointer must be cleared before the plug-in goes out of scope.
    engine.fPlugin = nullptr;
}
