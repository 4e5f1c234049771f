// The EIZO monitor plug-in over the simulated EIZO control library: the monitor of the
// display (and the index fallback only with one EIZO attached), the colour-mode choice,
// ranges clamped and limited by the database, the identity 3-D table, the brightness and
// gain loop and the monitor tables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "QOR_Display/displayParams.h"
#include "QOR_Monitors/UUPluginMonitor_EIZO.h"
#include "QOR_Monitors/monitorWait.h"
#include "simulatedVendors.h"

namespace {

// addMonitor puts a monitor into the simulated library and, for a display other than 0, ties its
// serial to that display in displays. The plug-in looks for the monitor of record()->displayId, so
// a monitor added for display 7 is the one it should find.
class EizoPluginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        unsetenv("DISPLAY"); // video tables go nowhere
        monitorWait = [](long) {};
        state = &simvendors::use(eizoSdk::shared(), "EIZO").eizo;
        state->monitors.clear();
        simvendors::findEizoDisplaysIn(displays);
        plugin.mInit(0);
        record()->displayId = 7;
        setName("ColorEdge CG279X");
    }
    void TearDown() override
    {
        // The finder set in SetUp looks into the fixture's displays, while the shared library
        // object outlives the fixture, so it has to be removed before that member is destroyed.
        eizoSdk::shared().setDisplayFinder({});
        plugin.mDispose(0);
    }
    UTMonitor_data* record() { return plugin.mGetMonitorRecord(); }
    void setName(const char* name) { std::snprintf(record()->name, sizeof record()->name, "%s", name); }
    simsdk::EizoMonitor& addMonitor(const char* serial, uint32_t display)
    {
        return simvendors::addEizoMonitor(*state, displays, serial, display);
    }
    std::vector<int> modesTried() { return state->script.arguments("EM_SetColorMode"); }

    simsdk::EizoState* state = nullptr;
    simvendors::EizoDisplays displays;
    UUPluginMonitor_Eizo_LCD plugin;
};

TEST_F(EizoPluginTest, ConnectsToTheMonitorOfTheDisplayWithClampedRanges)
{
    addMonitor("11111111", 3);
    simsdk::EizoMonitor& m = addMonitor("22222222", 7);
    m.gainMin = -5;
    m.gainMax = 1023;
    m.gains[0] = 300;
    m.brightnessMin = 20;
    m.brightnessMax = 120;
    m.brightnessValue = 90;
    ASSERT_EQ(plugin.mConnect(), 0);
    EXPECT_TRUE(plugin.mConnected);
    // The monitor for display 3 was added first and takes index 0, so index 1 shows that the match
    // was made by display and not by position.
    EXPECT_EQ(record()->enumIndex, 1);
    // The range is unsigned and ends at 512, so the reported -5 to 1023 becomes 0 to 512. The
    // current gain of 300 lies inside and is kept, as are the brightness limits of 20 and 120.
    EXPECT_EQ(plugin.mDDC.red.minimum, 0u);
    EXPECT_EQ(plugin.mDDC.red.maximum, 512u);
    EXPECT_EQ(plugin.mDDC.red.current, 300u);
    EXPECT_EQ(plugin.mDDC.brightness.minimum, 20u);
    EXPECT_EQ(plugin.mDDC.brightness.maximum, 120u);
    EXPECT_EQ(plugin.mDDC.brightness.current, 90u);
    EXPECT_TRUE(plugin.mHasRGBLUTs);
    EXPECT_TRUE(plugin.mHasFeature(7));
    EXPECT_EQ(plugin.mMonCal.monitorValues[kMonCalHasSpecialFeatures], 0x1E9);
    EXPECT_EQ(plugin.mMonCal.monitorValues[kMonCalUseSpecialFeatures] & 0x1CD, 0x1CD);
}

TEST_F(EizoPluginTest, TheIndexFallbackNeedsExactlyOneEizo)
{
    // No output shows the monitor's serial: the display of the plug-in's index is taken
    // only when it is the one EIZO attached.
    addMonitor("33333333", 0);
    plugin.mDisplayIndex = -1;
    EXPECT_EQ(plugin.mConnect(), 0);

    // With two EIZO monitors and no serial to tell them apart, the fallback would be a guess, so
    // connecting fails with the same code as when none is attached.
    addMonitor("44444444", 0);
    EXPECT_EQ(plugin.mConnect(), UUPluginMonitor_Eizo_LCD::kNoEizo);
    EXPECT_FALSE(plugin.mConnected);

    state->monitors.clear();
    EXPECT_EQ(plugin.mConnect(), UUPluginMonitor_Eizo_LCD::kNoEizo);
    setName("ColorEdge CG210 2");
    // This monitor does belong to display 7 and would be found, so the refusal can only come from
    // the name.
    addMonitor("55555555", 7);
    const size_t before = state->script.log().size();
    EXPECT_EQ(plugin.mConnect(), 1);
    EXPECT_EQ(state->script.log().size(), before) << "a CG210 is refused before any enumeration";
}

TEST_F(EizoPluginTest, ColourModeChoice)
{
    struct Case {
        const char* name;
        int calibrationMode;
        int input;
        std::vector<int32_t> modes;
        std::vector<int32_t> withRGB;
        std::vector<int> tried;
    };
    const Case cases[] = {
        {"CG279X", -1, 20, {1, 28, 2}, {}, {28}},
        {"CG279X", -1, 40, {1, 28, 2}, {}, {2}},
        {"CG279X", -1, 30, {3, 1009}, {}, {1009}},
        {"CG277 2", -1, 30, {1}, {}, {1010}},
        {"CG279X", 3, 30, {7}, {30}, {1003, 7, 28, 29, 30}},
        {"CG279X", -1, 30, {}, {99}, {7, 7, 28, 29, 30, 11, 12, 13, 25, 26, 1010, 1009}},
    };
    // Monitors, displays and log are emptied for each case, so the list of modes tried belongs to
    // that case alone. The plug-in itself is reused, with its calibration mode set again each
    // time.
    for (const Case& c : cases) {
        state->monitors.clear();
        displays.clear();
        state->script.reset();
        setName(c.name);
        simsdk::EizoMonitor& m = addMonitor("66666666", 7);
        m.inputSource = c.input;
        m.modes = c.modes;
        m.modesWithRGB = c.withRGB;
        plugin.mCalibrationMode = c.calibrationMode;
        plugin.mConnect();
        // The search ends at the first mode that brings RGB tables. With calibration mode 3 it
        // begins at 1003 and goes on through 7, 28 and 29 to 30, the only one listed with tables.
        // In the last row only 99 has them, which is never tried, so the whole list is used up.
        EXPECT_EQ(modesTried(), c.tried) << c.name << " input " << c.input;
    }
    // Refers to the last row of the table, which therefore has to stay last; the plug-in must not
    // remain marked as connected from an earlier case.
    EXPECT_FALSE(plugin.mConnected) << "no mode with RGB tables";
}

TEST_F(EizoPluginTest, IdentityThreeDTableForACoarseGrid)
{
    simsdk::EizoMonitor& m = addMonitor("77777777", 7);
    m.gridLevels = {0, 64, 128, 0xFF}; // three levels; 0xFF ends them
    ASSERT_EQ(plugin.mConnect(), 0);
    ASSERT_EQ(m.table3D.size(), size_t(kEM_3DLUTValues));
    // The table always has 17 steps on each axis and three values per point, however few levels
    // the grid has. Point (1, 2, 0) thus starts at (1 * 17 + 2) * 17 * 3 = 969.
    auto at = [&](int i, int j, int k) { return size_t(((i * 17 + j) * 17 + k) * 3); };
    // Each point holds its own coordinates, widened from 8 to 16 bits by the factor 257: level 64
    // becomes 16448, and 255 would become 65535.
    EXPECT_EQ(m.table3D[at(1, 2, 0)], 64 * 257);
    EXPECT_EQ(m.table3D[at(1, 2, 0) + 1], 128 * 257);
    EXPECT_EQ(m.table3D[at(1, 2, 1) + 2], 64 * 257);
    EXPECT_EQ(m.table3D[at(2, 2, 2)], 128 * 257);
    EXPECT_EQ(m.table3D[at(1, 1, 3) + 2], 0) << "the 17-step layout is kept past the grid";
    EXPECT_EQ(m.table3D[at(3, 0, 0)], 0);
    ASSERT_FALSE(m.saves.empty());
    EXPECT_NE(std::find(m.saves.begin(), m.saves.end(), 1), m.saves.end());

    // A full grid of 17 levels with no end marker gets no table.
    const uint8_t levels[17] = {};
    EXPECT_EQ(UUPluginMonitor_Eizo_LCD::identity3DLUT(levels, 40).size(), size_t(kEM_3DLUTValues));
}

TEST_F(EizoPluginTest, DatabaseLimits)
{
    DDC_FEATURES f;
    f.brightness.minimum = 20;
    f.brightness.maximum = 120;
    for (DDC_RANGE* g : {&f.red, &f.green, &f.blue}) {
        g->minimum = 0;
        g->maximum = 512;
    }
    ddcParams p;
    p.gainsInMonitor = -1;
    p.luminanceLUTInMonitor = 0;
    p.rgbLUTsInMonitor = 1;
    p.ddcDelay = -1;
    p.ddcDelayBetweenBlocks = -1;
    p.brightnessMax = 80;
    p.gainStart = 120;
    p.gainEnd = 90;
    plugin.mInitDefaultDDC_Control(&f, &p);
    EXPECT_EQ(f.brightness.end, 80u) << "80 % of the span, no offset";
    // 90 % of 512 is 460.8, cut to 460. The start asks for 120 %, beyond the end, and is brought
    // back to that same 460.
    EXPECT_EQ(f.red.end, 460u);
    EXPECT_EQ(f.blue.start, 460u);
    EXPECT_TRUE(plugin.mDontUseSingleLUT);
    EXPECT_FALSE(plugin.mDontUseRGBLUTs);
}

TEST_F(EizoPluginTest, BrightnessAndGainLoop)
{
    simsdk::EizoMonitor& m = addMonitor("88888888", 7);
    m.gainMax = 512;
    ASSERT_EQ(plugin.mConnect(), 0);
    // The end lies below the maximum on purpose, so the cases show which of the two limits the
    // loop: a step from 120 goes back to 100.
    plugin.mDDC.brightness.end = 100;
    plugin.mDDC.brightness.maximum = 120;
    struct Case {
        float step;
        uint32_t from, to;
    };
    // Steps are a percentage of the current value: -10 at 50 takes away 5, and 50 at 90 would give
    // 135 but stops at the end of 100.
    for (const Case& c : {Case{1, 50, 51}, Case{-10, 50, 45}, Case{50, 90, 100}, Case{1, 120, 100}}) {
        plugin.mDDC.brightness.current = c.from;
        plugin.mIncBrightness(c.step);
        EXPECT_EQ(plugin.mDDC.brightness.current, c.to) << c.step << " at " << c.from;
    }

    for (DDC_RANGE* g : {&plugin.mDDC.red, &plugin.mDDC.green, &plugin.mDDC.blue})
        g->end = 400;
    plugin.mDDC.brightness.current = 70;
    // Each gain becomes its factor times the end of its range, so 1.0 gives 400 and 0.5 gives 200.
    plugin.mIncRGB(RGBCol{1.0f, 0.5f, 0.5f}, 0.0f);
    EXPECT_EQ(plugin.mDDC.red.current, 400u);
    EXPECT_EQ(plugin.mDDC.green.current, 200u);
    EXPECT_EQ(plugin.mDDC.blue.current, 200u);
    EXPECT_EQ(plugin.mDDC.brightness.current, 70u) << "brightness left alone";

    for (DDC_RANGE* g : {&plugin.mDDC.red, &plugin.mDDC.green, &plugin.mDDC.blue})
        g->start = g->maximum;
    // The simulated monitor is put at full gain directly, to agree with starts that equal the
    // maximum; the end values reported below are then 1.0.
    m.gains[0] = m.gains[1] = m.gains[2] = 512;
    plugin.mSetRGBStart();
    displayPluginInterface r{};
    displayPluginInterface_setDefaults(r);
    plugin.setupCallbacks(&r);
    float red = 0, green = 0, blue = 0;
    bool ok = false;
    // The record holds this callback under another type. Calling it through a signature that is
    // not its own is undefined, so this cast has to follow any change of the callback's
    // parameters.
    reinterpret_cast<void (*)(float*, float*, float*, bool*)>(r.endLUTValues)(&red, &green, &blue, &ok);
    EXPECT_TRUE(ok);
    EXPECT_FLOAT_EQ(red, 1.0f);
    EXPECT_FLOAT_EQ(blue, 1.0f);
    EXPECT_FLOAT_EQ(r.simulationFactor, 0.2f);
}

TEST_F(EizoPluginTest, MonitorTables)
{
    simsdk::EizoMonitor& m = addMonitor("99999999", 7);
    m.lutMax = 4095;
    ASSERT_EQ(plugin.mConnect(), 0);
    VideoLUT* lut = UUPluginMonitor_NewVideoLUT();
    // Connecting already used the library, so the log is emptied to count only what mSetLUT does.
    // The list of saves is not part of the log and is compared with its size from before.
    state->script.reset();
    const size_t saves = m.saves.size();
    EXPECT_EQ(plugin.mSetLUT(lut, 4), 0);
    EXPECT_EQ(state->script.count("EM_SetLUT"), 0);
    EXPECT_EQ(m.saves.size(), saves + 1) << "saved all the same";

    int16_t err = 0;
    Curves tone(int16_t(0), 1.0f, 256, 255, &err);
    VideoLUT* result = nullptr;
    ASSERT_EQ(plugin.mSetMonitorLUT(&tone, &result), 0);
    ASSERT_NE(result, nullptr);
    // The tone table is scaled to the monitor's own largest value, so the last entry reaches 4095
    // and not 65535.
    EXPECT_EQ(m.rgbTables[2][255], 4095);
    EXPECT_LT(m.rgbTables[0][0], m.rgbTables[0][128]);
    // mSetMonitorLUT hands back a newly made table through its second argument, and the caller has
    // to dispose of it.
    UUPluginMonitor_DisposeVideoLUT(result);
    UUPluginMonitor_DisposeVideoLUT(lut);

    UUPluginMonitor_Eizo_LCD unconnected;
    EXPECT_EQ(unconnected.mSetMonitorLUT(&tone, &result), kMON_dontHaveEIZO);
    EXPECT_EQ(plugin.mGetInfo(), 0);
    EXPECT_STREQ(record()->serialNumber, "not available");
}

} // namespace
