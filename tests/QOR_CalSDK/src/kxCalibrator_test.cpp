// The program's device-layer calibrator: which patch query each pass uses and the whole
// numbers it keeps, the sequence start behind the progress, and full passes through the
// virtual instrument over a simulated display with the Generic LCD plug-in, each step
// feeding the live measurement.
#include "Profiling/DisplayServices.h"
#include "QOR_CalSDK/src/kxCalibrator.h"
#include "QOR_CalSDK/src/qor_calSDK.h"
#include "QOR_CalSDK/src/qor_display.h"
#include "QOR_Instruments/UUPluginInstrument_Special.h"
#include "QOR_Instruments/mtMeasure.h"
#include "QOR_Monitors/UUPluginMonitor_GenericLCD.h"
#include "calibratorSupport.h"
#include "platform/x11screens/x11Screens.h"
#include "support/simulatedDisplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

// Answers every patch query with the same patch and says which query was asked.
class QueriedCalibrator : public kxCalibrator {
public:
    // This query has one more output than the other two, the trailing bool, which is left unset
    // here.
    int16_t DoGetCurColor(float rgb[3], XYZCol* xyz, LABCol*, long* index, long* count, bool*) override
    {
        asked = "general";
        return answer(rgb, xyz, index, count);
    }
    int16_t DoGetCurColorNative(float rgb[3], XYZCol* xyz, LABCol*, long* index, long* count) override
    {
        asked = "native";
        return answer(rgb, xyz, index, count);
    }
    int16_t DoGetCurColorPrimaries(float rgb[3], XYZCol* xyz, LABCol*, long* index, long* count) override
    {
        asked = "primaries";
        return answer(rgb, xyz, index, count);
    }
    // Holds the name of the latest query; the overrides differ in nothing else, so it alone tells
    // which one getCurrentColor picked.
    std::string asked;

private:
    static int16_t answer(float rgb[3], XYZCol* xyz, long* index, long* count)
    {
        // Fractions chosen so that rounding and cutting differ: 127.6 must become 127 and 255.9
        // must become 255, where rounding would give 128 and 256.
        rgb[0] = 127.6f;
        rgb[1] = 0.2f;
        rgb[2] = 255.9f;
        *xyz = XYZCol{30, 40, 50};
        *index = 7;
        *count = 12;
        return 0;
    }
};

} // namespace

TEST(kxCalibratorQuery, EachPassAsksItsOwnQueryAndKeepsWholeNumbers)
{
    // Native and primaries passes have a query of their own. The gamut pass has none and shares
    // the general one with calibration and validation.
    const struct {
        int32_t type;
        const char* query;
    } cases[] = {{qorProcessParameters::kCalibrate, "general"},
                 {qorProcessParameters::kValidate, "general"},
                 {qorProcessParameters::kMeasureNative, "native"},
                 {qorProcessParameters::kMeasurePrimaries, "primaries"},
                 {qorProcessParameters::kMeasureGamut, "general"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        auto calibrator = std::make_unique<QueriedCalibrator>();
        // getCurrentColor picks the query by the process type held in the shared live measurement,
        // so the type is set there and not on the calibrator.
        kxCalibrator::mMeasured.init(nullptr, c.type, false);
        liveMeasurement::rgbColor rgb;
        XYZCol xyz;
        long index = 0, count = 0;
        calibrator->getCurrentColor(rgb, xyz, index, count);
        EXPECT_EQ(calibrator->asked, c.query);
        EXPECT_EQ(rgb.r, 127.0f);
        EXPECT_EQ(rgb.g, 0.0f);
        EXPECT_EQ(rgb.b, 255.0f);
        // The measured colour, the index and the count pass through unchanged; the cut to whole
        // numbers applies to the patch colour.
        EXPECT_EQ(xyz.Y, 40.0f);
        EXPECT_EQ(index, 7);
        EXPECT_EQ(count, 12);
    }
}

TEST(kxCalibratorStepping, ProgressTextKeepsTheDeviceNumbersAfterASequenceStart)
{
    // With DISPLAY unset, Xlib has no default display to open, so the result does not depend on
    // the machine's screen.
    unsetenv("DISPLAY");
    auto calibrator = std::make_unique<kxCalibrator>();
    // Patch i is a grey of i * 1000, so a colour found later tells which patch it came from. The
    // highest, 59000, still fits in 16 bits.
    for (int i = 0; i < 60; ++i) {
        const uint16_t v = uint16_t(i * 1000);
        calibrator->fPatches[i] = RGB16Col{v, v, v};
    }
    // The sequence starts at patch 40 of 60, which leaves 20 patches to measure.
    calibrator->fStartColor = 40;
    calibrator->fColorCount = 60;
    liveMeasurement& live = kxCalibrator::mMeasured;
    // Comes before the reset, because ResetColorSequence records the sequence start in the live
    // measurement and init prepares that state for a new pass.
    live.init(nullptr, qorProcessParameters::kValidate, false);
    EXPECT_EQ(calibrator->ResetColorSequence(), 0);
    EXPECT_EQ(live.progressSnapshot().sequenceStart, 40);
    EXPECT_EQ(calibrator->fCurColor, 40);

    bool finished = false;
    // Five steps lead from patch 40 to patch 45, well short of 60, so the sequence must not report
    // its end.
    for (int step = 0; step < 5; ++step)
        EXPECT_EQ(calibrator->SetNextColor(&finished), 0);
    EXPECT_FALSE(finished);
    EXPECT_EQ(live.info(), "Validating 45 of 60");
    // The snapshot keeps the device's numbers, 45 and 60. Taking off the start of 40 gives the 5
    // of 20 that a progress bar needs.
    const liveMeasurement::progress p = live.progressSnapshot();
    EXPECT_EQ(p.index - p.sequenceStart, 5) << "the callbacks count from the sequence start";
    EXPECT_EQ(p.count - p.sequenceStart, 20);
    // The last patch measured and the next one, on the 0-255 scale in whole numbers.
    EXPECT_EQ(live.mLastColor.r, std::trunc(44000 / 257.0f));
    // Dividing by 257 maps 0-65535 onto 0-255. Patch 44 gives 44000 / 257 = 171.2, kept as 171,
    // and patch 45 gives 45000 / 257 = 175.1, kept as 175.
    EXPECT_EQ(live.nextColor().g, std::trunc(45000 / 257.0f));
}

namespace {

// The virtual instrument reading the simulated display through the shared measuring
// object, the patch colour handed over by the device layer's hook, waits that return at
// once, and the program's calibrator in slot 0 of the device layer's table.
class VirtualRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        unsetenv("DISPLAY");
        // The instrument takes its readings from this shared source, so it is set before the
        // sensor connects and is removed again in TearDown.
        UUPluginInstrument_Virtual_Measurements.setSource(display.source());
        sensor.mConnect();
        mtMeasure::sMEAS.setSensor(&sensor);
        // The measuring object is shared by the whole program; a cancel left over from an earlier
        // test would otherwise reach this run.
        mtMeasure::sMEAS.setCancel(false);
        calibrator_test::showPatchesToVirtualInstrument();
        // Empties the calibrator table first, so that slot 0 is free for the calibrator put there
        // next.
        QOR_Cleanup();
        cal = new kxCalibrator;
        // The slot is filled before the display is opened, so that opening works on this
        // calibrator. From here on the table owns it and the fixture must not delete it.
        gDisplayCalibrator[0] = cal;
        params.displayIndex = 0;
        params.displayName = "Test Display";
        params.copyright = "test copyright";
        QOR_OpenWithDisplay(&params);
        // The lines below go through fEngine, so a display that did not open has to stop the
        // set-up here.
        ASSERT_TRUE(params.opened);
        // Swaps in the simulated LCD as the monitor plug-in. The features depend on the plug-in,
        // so they are checked again right after the swap.
        cal->fEngine->fPlugin = &monitor;
        cal->fEngine->mCheckPluginFeatures();
    }
    void TearDown() override
    {
        // Runs first, while the sensor and the monitor that the calibrator uses still exist. The
        // shared pointers to fixture members are cleared next, before those members are destroyed.
        QOR_Cleanup();
        mtMeasure::sMEAS.setSensor(nullptr);
        UUPluginInstrument_Virtual_Measurements.setSource(nullptr);
        // Puts back empty hooks, so that later tests do not show patches through this fixture's
        // set-up.
        gDeviceLayerHooks = DeviceLayerHooks{};
    }

    // Shows each patch (the device layer's own, or the colour the live measurement says
    // comes next), starts and checks it until the sequence ends.
    template <typename Start, typename Check>
    int16_t run(const RGB16Col* patches, bool fromLiveState, Start start, Check check)
    {
        bool finished = false;
        // The guard of 1000 patches turns a sequence that does not end into a failure instead of a
        // hang.
        for (int guard = 0; !finished && guard < 1000; ++guard) {
            // Read anew for each patch, because the device layer moves fCurColor forward when a
            // reading is complete.
            const long i = cal->fCurColor;
            float rgb[3];
            if (fromLiveState) {
                // What the measurement window shows: the live measurement's next colour.
                const liveMeasurement::rgbColor next = kxCalibrator::mMeasured.nextColor();
                rgb[0] = next.r, rgb[1] = next.g, rgb[2] = next.b;
            } else {
                // The patches are 16-bit and the hook takes 0-255: 65535 / 257 is exactly 255.
                // This branch needs a patch list; callers that pass nullptr take the live colour
                // instead.
                rgb[0] = patches[i].R / 257.0f, rgb[1] = patches[i].G / 257.0f, rgb[2] = patches[i].B / 257.0f;
            }
            // The patch is shown before the start and again after it, so the simulated display
            // holds this colour both while the measurement starts and while it is polled.
            gDeviceLayerHooks.showPatch(rgb);
            if (const int16_t err = start(); err != 0)
                return err;
            gDeviceLayerHooks.showPatch(rgb);
            bool done = false;
            // One reading may take several checks. done ends the polling for this patch, finished
            // ends the whole sequence, and an error code goes straight back to the test.
            for (int polls = 0; !done && polls < 100; ++polls)
                if (const int16_t err = check(&done, &finished); err != 0)
                    return err;
            // A reading that is still not complete after 100 checks fails the run with -1.
            if (!done)
                return -1;
        }
        return finished ? 0 : -1;
    }

    // Declared before the monitor, which is built with a reference to it: members are constructed
    // in this order and destroyed in reverse.
    lumivane_test::SimulatedDisplay display;
    UUPluginInstrument_Virtual sensor;
    calibrator_test::RampLCD monitor{display};
    kxCalibrator* cal = nullptr; // owned by the table
    QOR_DisplayParams params;
};

} // namespace

TEST_F(VirtualRun, CalibrationFeedsGreysAndProgress)
{
    liveMeasurement& live = kxCalibrator::mMeasured;
    // The live measurement is static and outlives a test, so greys from an earlier pass would
    // otherwise mix with the ones checked below.
    live.mGreys.clear();
    live.init(nullptr, qorProcessParameters::kCalibrate, false);
    const double d65[2] = {0.3127, 0.3290};
    // Asks for the D65 coordinates, gamma 2.2 and 120 as luminance, with a relative black. The
    // targets have to be set before the first patch is read from fPatches.
    ASSERT_EQ(cal->DoCalInitialize("Hooks.icc", "Hooks", "SN1", d65[0], d65[1], 3, 3, 2.2f, false, 120.0, true, 0.0f, 0,
                                   false, false, false, false, false, false, false),
              0);
    // Uses the device layer's own patches, looked up at each step, since the calibration changes
    // them while it runs.
    const int16_t result = run(
        cal->fPatches, false, [&] { return cal->DoStartMeasurement(false); },
        [&](bool* done, bool* finished) {
            SPECTRUM spectrum{};
            XYZCol xyz;
            LABCol lab;
            return cal->DoCheckMeasurement(&spectrum, &xyz, &lab, done, finished);
        });
    ASSERT_EQ(result, 0) << cal->fErrorText;

    // The total comes from the calibrator and not from a constant, so the check holds however many
    // patches the pass needed.
    const std::string end = std::to_string(cal->fColorCount);
    EXPECT_EQ(live.info(), "Measuring " + end + " of " + end);
    EXPECT_EQ(live.processTypeInfo(), "...Measuring");
    // The grey ramp of the pass: whole levels, each with the luminance measured on it
    // (the ramp changes as the calibration adjusts the display, so only its bounds hold).
    ASSERT_GE(live.mGreys.size(), 5u);
    // Each entry is keyed by its grey level; x repeats that level and z holds the measured
    // luminance.
    for (const auto& [level, grey] : live.mGreys) {
        EXPECT_EQ(grey.x, float(level));
        EXPECT_GE(grey.z, 0.0f) << level;
        // The upper bound is the simulated white plus its black, with 1 added as a margin.
        EXPECT_LE(grey.z, display.params().whiteLuminance + display.params().blackLuminance + 1) << level;
    }
    EXPECT_EQ(live.mGreys.begin()->first, 0) << "the ramp starts at black";
    EXPECT_LT(live.mGreys.begin()->second.z, 1.0f);
    // The range encloses the requested y of 0.329 loosely: the check is that a plausible white was
    // kept, not how exactly it was reached.
    EXPECT_GT(live.mWhitey, 0.3f) << "the white's chromaticity is kept";
    EXPECT_LT(live.mWhitey, 0.36f);
}

TEST_F(VirtualRun, PrimariesPassRecordsEachPrimary)
{
    liveMeasurement& live = kxCalibrator::mMeasured;
    live.init(nullptr, qorProcessParameters::kMeasurePrimaries, false);
    // Red appears twice and black once, so six readings fill the four slots compared below, and
    // the repeated red must not shift the later colours into the wrong slot.
    std::vector<RGBCol> sequence{{65535, 0, 0}, {65535, 0, 0}, {0, 65535, 0},
                                 {0, 0, 65535}, {0, 0, 0},     {65535, 65535, 65535}};
    cal->InitializePrimariesPatches(sequence);
    cal->SetMeasuringPrimaries(true);
    // Passes no patch list: the colours come from the live measurement, which is also what the
    // measurement window would show.
    const int16_t result = run(
        nullptr, true, [&] { return cal->DoStartMeasurementPrimaries(); },
        [&](bool* done, bool* finished) {
            SPECTRUM spectrum{};
            XYZCol xyz;
            LABCol lab;
            return cal->DoCheckMeasurementPrimaries(&spectrum, &xyz, &lab, done, finished);
        });
    ASSERT_EQ(result, 0) << cal->fErrorText;

    // Pairs each slot, as a pointer to member, with the 0-255 colour that should have filled it.
    const struct {
        qorVector4 liveMeasurement::*slot;
        float rgb[3];
    } primaries[] = {{&liveMeasurement::mPrimaryRed, {255, 0, 0}},
                     {&liveMeasurement::mPrimaryGreen, {0, 255, 0}},
                     {&liveMeasurement::mPrimaryBlue, {0, 0, 255}},
                     {&liveMeasurement::mPrimaryWhite, {255, 255, 255}}};
    for (const auto& p : primaries) {
        // The reference is the simulated display measured directly with the same colour, so the
        // comparison covers the whole path through instrument and calibrator.
        const XYZCol expected = display.measure(p.rgb);
        // In a slot, x is the drive level, y the measured X and z the measured Y.
        const qorVector4& got = live.*p.slot;
        EXPECT_EQ(got.x, 255.0f);
        // Allows a deviation of 0.1 percent plus 1e-4, so that very small values are not held to a
        // purely relative limit.
        EXPECT_NEAR(got.z, expected.Y, 1e-3 * expected.Y + 1e-4) << p.rgb[0] << "," << p.rgb[1] << "," << p.rgb[2];
        EXPECT_NEAR(got.y, expected.X, 1e-3 * expected.X + 1e-4);
    }
    EXPECT_EQ(live.progressSnapshot().count, 6);
}

namespace {

// Kept outside the fixture because the source is a lambda without captures; it hands out a copy of
// the current list at each call.
std::vector<x11screens::ScreenInfo> gScreens;

class kxCalibratorEnumeration : public calibrator_test::CalibratorTest {
protected:
    void SetUp() override
    {
        CalibratorTest::SetUp();
        gScreens = {calibrator_test::screen(101, "SW2700", 0), calibrator_test::screen(102, "U2720Q", 1920)};
        // Installed before a test creates the calibrator, which builds its display list from this
        // source.
        DisplayServices::setSource([] { return gScreens; });
    }
    void TearDown() override
    {
        // The base class is torn down first, so the source still answers with the two screens
        // while that happens.
        CalibratorTest::TearDown();
        DisplayServices::setSource(nullptr);
        gScreens.clear();
    }
};

} // namespace

TEST_F(kxCalibratorEnumeration, EachDisplayGetsTheProgramCalibrator)
{
    QORCalibratorPrivate& calibrator = created();
    // The loop below indexes both entries, so a different number of displays has to end the test
    // here.
    ASSERT_EQ(calibrator.mDisplays.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        qorDisplay* display = calibrator.mDisplays[i].mDisplay;
        ASSERT_NE(display, nullptr);
        // Compares the pointers themselves: the display must drive the very object in the table,
        // not a second calibrator of the same kind.
        EXPECT_EQ(display->mCalibrator, gDisplayCalibrator[i]) << "the table owns what the display drives";
        EXPECT_NE(dynamic_cast<kxCalibrator*>(display->mCalibrator), nullptr);
    }
    // Two displays fill slots 0 and 1; the next slot must stay empty.
    EXPECT_EQ(gDisplayCalibrator[2], nullptr);
    // Initialised again, the table holds new calibrators and the displays follow.
    ASSERT_TRUE(calibrator.initializeCalibrators());
    // If a display kept its earlier pointer, it would no longer match the object that the table
    // owns.
    EXPECT_EQ(calibrator.mDisplays[1].mDisplay->mCalibrator, gDisplayCalibrator[1]);
    EXPECT_NE(dynamic_cast<kxCalibrator*>(gDisplayCalibrator[1]), nullptr);
}

// Each list pass measures every entry once: at each reading the patch the window shows
// (the live next colour), the engine's colour, the patch record and the progress number
// all name the entry being read, and the pass ends at its own count (never "Measuring 7
// of 6").
TEST_F(VirtualRun, ListPassesReadEachEntryOnceUnderItsOwnNumber)
{
    using Initialize = long (Display_Calibrator::*)(const std::vector<RGBCol>&);
    using Start = int16_t (Display_Calibrator::*)();
    using Check = int16_t (Display_Calibrator::*)(SPECTRUM*, XYZCol*, LABCol*, bool*, bool*);
    using Measuring = void (Display_Calibrator::*)(bool);
    // The repeated red at the start makes a skipped or doubled first reading show up, as every
    // later entry would then be compared with the wrong colour.
    const std::vector<RGBCol> list{{65535, 0, 0}, {65535, 0, 0}, {0, 65535, 0},
                                   {0, 0, 65535}, {0, 0, 0},     {65535, 65535, 65535}};
    // Pointers to members let the three kinds of pass go through one loop, each with its own
    // initialise, measuring switch, start and check.
    const struct {
        const char* name;
        int32_t type;
        Initialize initialize;
        Measuring measuring;
        Start start;
        Check check;
    } cases[] = {
        {"natives", qorProcessParameters::kMeasureNative, &Display_Calibrator::InitializeNativePatches,
         &Display_Calibrator::SetMeasuringNative, &Display_Calibrator::DoStartMeasurementNative,
         &Display_Calibrator::DoCheckMeasurementNative},
        {"primaries", qorProcessParameters::kMeasurePrimaries, &Display_Calibrator::InitializePrimariesPatches,
         &Display_Calibrator::SetMeasuringPrimaries, &Display_Calibrator::DoStartMeasurementPrimaries,
         &Display_Calibrator::DoCheckMeasurementPrimaries},
        {"gamut", qorProcessParameters::kMeasureGamut, &Display_Calibrator::InitializeGamutPatches,
         &Display_Calibrator::SetMeasuringGamut, &Display_Calibrator::DoStartMeasurementGamut,
         &Display_Calibrator::DoCheckMeasurementGamut},
    };
    liveMeasurement& live = kxCalibrator::mMeasured;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same calibrator serves all three passes, so the type and progress are set anew
        // before the next list is loaded.
        live.init(nullptr, c.type, false);
        EXPECT_EQ((cal->*c.initialize)(list), 0);
        (cal->*c.measuring)(true);
        // The pass must begin at the first entry, wherever the pass before it stopped.
        EXPECT_EQ(cal->fCurColor, 0);
        size_t readings = 0;
        const int16_t result = run(
            nullptr, true, [&] { return (cal->*c.start)(); },
            [&](bool* done, bool* finished) {
                // Taken before the check runs, because a completed check moves on to the next
                // entry.
                const long i = cal->fCurColor;
                EXPECT_GE(i, 0);
                EXPECT_LT(size_t(i), list.size()) << "a reading past the list";
                // The expectations above do not stop the function, so this return keeps the index
                // inside the list; the -1 ends the run and fails the test.
                if (i < 0 || size_t(i) >= list.size())
                    return int16_t(-1);
                const RGBCol& entry = list[size_t(i)];
                EXPECT_EQ(cal->fPatches[i].R, uint16_t(entry.R)) << i;
                EXPECT_EQ(cal->fPatches[i].G, uint16_t(entry.G)) << i;
                // The engine works on the 0-255 scale without cutting, whereas the shown patch
                // below is compared in whole numbers.
                EXPECT_FLOAT_EQ(cal->fEngine->fCurRGB[1], entry.G / 257.0f) << i;
                // gPATCH_COLORS is what the hook last put on the simulated display, so this ties
                // the visible patch to the entry being read.
                EXPECT_FLOAT_EQ(gPATCH_COLORS[0], std::trunc(entry.R / 257.0f)) << "shown " << i;
                EXPECT_FLOAT_EQ(gPATCH_COLORS[2], std::trunc(entry.B / 257.0f)) << "shown " << i;
                SPECTRUM spectrum{};
                XYZCol xyz;
                LABCol lab;
                const int16_t r = (cal->*c.check)(&spectrum, &xyz, &lab, done, finished);
                // Polls that find the reading still under way are not counted, so the total equals
                // the number of entries read.
                if (*done)
                    ++readings;
                return r;
            });
        ASSERT_EQ(result, 0) << cal->fErrorText;
        EXPECT_EQ(readings, list.size());
        // The final text is compared for the primaries and gamut passes alone; for the natives,
        // the count of readings above has to do.
        if (c.type != qorProcessParameters::kMeasureNative)
            EXPECT_EQ(live.info(), "Measuring 6 of 6");
    }
}
