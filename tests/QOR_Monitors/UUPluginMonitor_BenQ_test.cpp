// The BenQ plug-in over the simulated DNA library: connection and the scaler chosen per
// model, firmware quirks, brightness mapping and steps, display selection, and the
// calibration callbacks driven as the calibrator drives them, with recorded measurements.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <typeinfo>

#include "Profiling/monProfileWriter.h"
#include "Profiling/profStructure.h"
#include "QOR_Monitors/UUPluginMonitor_BenQ.h"
#include "benqSimSupport.h"
#include "support/filledVideoLUT.h"

namespace {

// The calibration callbacks are free functions that take no object and reach the plug-in through
// gCurrentBENQ, so SetUp points it at the fixture's own plug-in. Tests act on the simulated
// library through sim and then read its log, pages and matrices.
class BenQPluginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clearing the card's table must never reach a display here.
        unsetenv("DISPLAY");
        // Tests that loop over models call useSimulated again and must take the new pointer each
        // time, so that no handles, answers or log lines carry over from the previous case.
        sim = &benqsim::useSimulated();
        UUPluginMonitor_BENQ_LCD::mKXClientUse = false;
        gCurrentBENQ = &plugin;
    }
    void TearDown() override
    {
        // Cleared before the plugin member is destroyed, so the global never points at a dead
        // object. mKXClientUse is static as well and would otherwise leak into the next test.
        gCurrentBENQ = nullptr;
        UUPluginMonitor_BENQ_LCD::mKXClientUse = false;
    }
    // One monitor on adapter 11, with the LUT description of its scaler family.
    void attach(const char* name, bool mstar)
    {
        sim->handles = {11};
        sim->names[11] = {name};
        if (mstar) {
            benqsim::setLUTInfo(*sim, 10, 4, 8, 0, 12, 256, 128, 3);
            sim->scalerID = "MST9U";
        } else {
            benqsim::setLUTInfo(*sim, 16, 197, 64, 3, 14, 2200, 128, 0);
            sim->scalerID = "RTD2796";
        }
    }
    // The selection has to come first: mConnect takes no name itself and returns 1 when nothing is
    // selected.
    bool connect(const char* name, int index = 0)
    {
        plugin.selectDisplayFromUI(name, index);
        return plugin.mConnect() == 0;
    }
    // Collects, in order, the values written to picture adjustment 16, the one the plug-in reads
    // as its brightness. rfind with position 0 works as a starts-with test, and the prefix is 24
    // characters long, so the number begins at offset 24. A change of the prefix must change both.
    std::vector<int> brightnessWrites() const
    {
        std::vector<int> values;
        std::istringstream lines(sim->script.log());
        for (std::string call; std::getline(lines, call);)
            if (call.rfind("SetPictureAdjustment 16 ", 0) == 0)
                values.push_back(std::atoi(call.c_str() + 24));
        return values;
    }

    simsdk::BenqState* sim = nullptr;
    UUPluginMonitor_BENQ_LCD plugin;
};

TEST_F(BenQPluginTest, ConnectsAndChoosesTheScalerPerModel)
{
    struct Case {
        const char* name;
        bool mstar;
        bool realtek;
        const char* scalerClass;
    };
    const Case cases[] = {
        {"BenQ SW271C", true, false, "MSTScaler"},          {"BenQ SW270C", true, false, "SW270C_MSTScaler"},
        {"BenQ SW2700PT", false, true, "SW2700_RTKScaler"}, {"BenQ SW271", false, true, "SW271_RTKScaler"},
        {"BenQ SW240", false, true, "SW240_RTKScaler"},     {"BenQ SW320", false, true, "SW320_RTKScaler"},
        {"BenQ SW2401", false, true, "RTKScaler"},
    };
    // Several names begin alike, such as SW271 and SW271C or SW240 and SW2401, so the table also
    // guards against choosing by a bare prefix: SW2401 must get the general RTKScaler and not the
    // SW240 one.
    for (const Case& c : cases) {
        sim = &benqsim::useSimulated();
        attach(c.name, c.mstar);
        UUPluginMonitor_BENQ_LCD p;
        p.selectDisplayFromUI(c.name, 0);
        // Set before connecting, so that mBrightness of 42 below proves the value was read from
        // the monitor during mConnect.
        sim->picture[16] = 42;
        ASSERT_EQ(p.mConnect(), 0) << c.name;
        ASSERT_TRUE(p.dna.scaler) << c.name;
        EXPECT_EQ(p.dna.scaler->isRealtek(), c.realtek) << c.name;
        // typeid on the dereferenced pointer gives the class of the object actually created. The
        // name comes in the compiler's own encoding, so the class name is searched for inside it
        // and not compared whole.
        const std::string type = typeid(*p.dna.scaler).name();
        EXPECT_NE(type.find(c.scalerClass), std::string::npos) << c.name << " " << type;
        EXPECT_EQ(p.mBrightness, 42);
        EXPECT_EQ(p.mSerialNumber, "ABC1234567890");
        EXPECT_TRUE(p.mHasFeature(kMONFeature_canSetBrightness));
    }
}

TEST_F(BenQPluginTest, RefusedAndMissingMonitors)
{
    attach("BenQ PV3200PT", true);
    EXPECT_EQ(plugin.mConnect(), 1) << "no display selected";
    EXPECT_FALSE(connect("BenQ PV3200PT")) << "3200 models are no longer supported";
    EXPECT_FALSE(plugin.dna.scaler);
    // Only the PV3200PT is attached, so this selection names a supported model that is not there.
    EXPECT_FALSE(connect("BenQ SW271"));

    // A library that cannot be used gives the same result, 1, as a missing selection, so a caller
    // cannot tell the two apart by the value.
    benqsim::useMissing();
    UUPluginMonitor_BENQ_LCD other;
    other.selectDisplayFromUI("BenQ SW271", 0);
    EXPECT_EQ(other.mConnect(), 1);
}

TEST_F(BenQPluginTest, SW2700FirmwareAnswersDecideOldFirmware)
{
    struct Case {
        const char* answer;
        const char* firmware;
        bool old;
    };
    const Case cases[] = {
        {"002", "V001_20150611", true}, {"001", "V001_20150611", true}, {"003", "V002_20160726", false}};
    // Two different answers, 001 and 002, lead to the same firmware name and count as old; only
    // 003 gives the later name.
    for (const Case& c : cases) {
        sim = &benqsim::useSimulated();
        attach("BenQ SW2700PT", false);
        sim->firmware = c.answer;
        UUPluginMonitor_BENQ_LCD p;
        p.selectDisplayFromUI("BenQ SW2700PT", 0);
        ASSERT_EQ(p.mConnect(), 0);
        EXPECT_EQ(p.mFirmware, c.firmware) << c.answer;
        EXPECT_EQ(p.dna.scaler->isOldFW(), c.old) << c.answer;
    }
}

TEST_F(BenQPluginTest, InitialBrightnessPerModel)
{
    struct Case {
        const char* name;
        float luminance;
        int brightness;
    };
    const Case cases[] = {
        {"BenQ SW271", 120, 40},    {"BenQ SW2700PT", 20, 0}, {"BenQ SW2700PT", 400, 100},
        {"BenQ SW271C", 135, 50},   {"BenQ SW270C", 120, 50}, {"BenQ SW240", 115, 50},
        {"BenQ SW320", 152.5f, 50}, {"BenQ SW321C", 0, 100},  {"BenQ XL2411", 40, 0},
    };
    // The choice depends on the name in dna.displayName alone, so nothing is connected here. Both
    // ends are covered for the SW2700PT: 20 gives 0 and 400 gives 100. The 50 for an SW271C at 135
    // is the value the calibration run below expects to be written.
    for (const Case& c : cases) {
        plugin.dna.displayName = c.name;
        EXPECT_EQ(plugin.evaluateInitialBrightness(c.luminance), c.brightness) << c.name << " " << c.luminance;
    }
    // Client use overrides the model table: the SW271 at 120, which gave 40 above, now gives full
    // brightness.
    UUPluginMonitor_BENQ_LCD::mKXClientUse = true;
    plugin.dna.displayName = "BenQ SW271";
    EXPECT_EQ(plugin.evaluateInitialBrightness(120), 100);
}

TEST_F(BenQPluginTest, BrightnessSteps)
{
    struct Case {
        float step;
        int from, written;
    };
    const Case cases[] = {{1, 50, 51}, {-10, 50, 45}, {10, 95, 100}, {1, 100, 100}, {-100, 50, 0}};
    // The step is a percentage of the current value, not of the full range: -10 at 50 takes away 5
    // and gives 45. Results are held within 0 to 100, so 10 at 95, which would be 104.5, stops at
    // 100.
    for (const Case& c : cases) {
        sim->script.reset();
        plugin.mBrightness = c.from;
        plugin.mIncBrightness(c.step);
        EXPECT_EQ(plugin.mBrightness, c.written) << c.step << " at " << c.from;
    }
    // A step that rounds back to the current value still moves by one.
    sim->script.reset();
    plugin.mBrightness = 50;
    plugin.mIncBrightness(1);
    EXPECT_EQ(brightnessWrites(), std::vector<int>{51});
}

TEST_F(BenQPluginTest, SelectingTheSameDisplayKeepsTheLUTDescription)
{
    attach("BenQ SW2700PT", false);
    ASSERT_TRUE(connect("BenQ SW2700PT", 1));
    ASSERT_TRUE(plugin.dna.lutInfo.populated());
    // The short name with its _2 suffix and index 1 counts as the display already selected, so the
    // LUT description is kept and the library is not asked for it a second time.
    EXPECT_EQ(plugin.mConnectEx("SW2700PT_2", 1), 0);
    EXPECT_TRUE(plugin.dna.lutInfo.populated());
    EXPECT_EQ(sim->script.count("GetLUTInfo"), 1) << "not read again";
    plugin.selectDisplayFromUI("BenQ SW2700PT", 2);
    EXPECT_FALSE(plugin.dna.lutInfo.populated()) << "another index invalidates it";

    // The map redirects a selection: asking for the SW271C at index 0 ends up on the SW2700PT at
    // index 1, in both the name and the index.
    plugin.initDisplaysSwapMap("BenQ SW271C", 0, "BenQ SW2700PT", 1);
    plugin.selectDisplayFromUI("BenQ SW271C", 0);
    EXPECT_EQ(plugin.mSelectedName, "BenQ SW2700PT");
    EXPECT_EQ(plugin.mDisplayIndex, 1);
}

// Runs without the fixture, which would have put its own plug-in into gCurrentBENQ; here the
// creation function has to fill it. The second call must leave the global on the first object,
// since the callbacks work on whatever it points to.
TEST(BenQPluginCreation, CreatingTwiceGivesTheSameObject)
{
    EXPECT_EQ(UUPluginImplementation_CreateObject_BENQ_LCD(nullptr), kUUERR_nilPtr);
    UTPlugin_data a{};
    UTPlugin_data b{};
    UUPluginImplementation_CreateObject_BENQ_LCD(&a);
    UUPluginMonitor_BENQ_LCD* first = gCurrentBENQ;
    ASSERT_NE(first, nullptr);
    UUPluginImplementation_CreateObject_BENQ_LCD(&b);
    EXPECT_EQ(gCurrentBENQ, first);
    EXPECT_EQ(first->mTest(), "hello from UUPluginMonitor_BENQ_LCD");
}

// ---- calibration callbacks

TEST_F(BenQPluginTest, ContrastCorrectionFactorPerModel)
{
    struct Case {
        const char* name;
        float contrast;
        float factor;
    };
    const Case cases[] = {
        {"BenQ SW270C", 401, 0.5f},  {"BenQ SW270C", 400, 0.75f},  {"BenQ SW271C", 501, 0.5f},
        {"BenQ SW321C", 500, 0.82f}, {"BenQ SW271", 1000, 0.55f},  {"BenQ SW240", 451, 0.75f},
        {"BenQ SW271", 371, 0.94f},  {"BenQ SW271", 171, 1.0f},    {"BenQ SW271", 101, 0.95f},
        {"BenQ SW271", 100, 0.85f},  {"BenQ PV3200PT", 401, 0.7f}, {"BenQ SW2700PT", 400, 0.9f},
        {"BenQ SW320", 401, 0.5f},
    };
    // The contrasts sit on both sides of the limits, which are exclusive: the SW270C gets 0.75 at
    // 400 and 0.5 at 401, and the SW271 gets 0.85 at 100 and 0.95 at 101.
    for (const Case& c : cases) {
        plugin.dna.displayName = c.name;
        plugin.mContrastRatio = c.contrast;
        EXPECT_FLOAT_EQ(getContrastRatio_callback(), c.factor) << c.name << " " << c.contrast;
    }
    // Without a current plug-in the callback must not follow the pointer; it answers with the
    // neutral factor 1.
    gCurrentBENQ = nullptr;
    EXPECT_FLOAT_EQ(getContrastRatio_callback(), 1.0f);
}

TEST_F(BenQPluginTest, ACalibrationRunSendsTablesMatrixAndRestoresBrightness)
{
    attach("BenQ SW271C", true);
    // A starting value other than the expected 50, so the writes checked below must come from the
    // run itself.
    sim->picture[16] = 70;
    ASSERT_TRUE(connect("BenQ SW271C"));
    displayPluginInterface record{};
    displayPluginInterface_setDefaults(record);
    // The defaults go in first and the plug-in then fills in its own callbacks; the other order
    // would overwrite them. From here on the test calls only through the record, as the calibrator
    // does.
    plugin.setupCallbacks(&record);

    // INIT: colour engine of slot 1, brightness for 135 cd/m2, every stage linear.
    record.initMonitor(77, 0, 135, 800.0f);
    EXPECT_EQ(sim->script.count("SetCalibModeIndex 0"), 1);
    EXPECT_EQ(sim->script.count("SetCalibSettingInfo 0 7"), 1);
    EXPECT_EQ(sim->script.count("SetLinearPostGammaLUT 0"), 1);
    EXPECT_EQ(brightnessWrites().back(), 50);

    // Native greys: the repeated one is dropped; the post-gamma table goes out.
    const float greys[] = {0, 0.5f, 0.5f, 0.5f, 50, 20, 21, 22, 50, 20, 21, 22, 100, 95, 100, 108};
    // The array is flat, four floats to a measurement: the level, then X, Y and Z. The count is in
    // measurements, so 4 covers all 16 floats, and three remain once the second reading at level
    // 50 is dropped.
    record.nativeMeasured(const_cast<float*>(greys), 4);
    EXPECT_EQ(plugin.mNativeGreys.size(), 3u);
    EXPECT_FALSE(sim->pages.empty());
    EXPECT_EQ(sim->pages.back().routine, "SetCalibModePostGammaLUT");

    // Primaries: no target primaries, so the MStar identity matrix.
    const float primaries[] = {0, 41, 21, 2, 0, 36, 72, 12, 0, 18, 7, 95, 0, 95, 100, 109};
    record.primariesMeasured(const_cast<float*>(primaries), false);
    ASSERT_EQ(plugin.fPrimariesRGB.size(), 4u);
    // The stored x is the chromaticity X / (X + Y + Z): for red 41 / (41 + 21 + 2), which is 41 /
    // 64 or about 0.64.
    EXPECT_NEAR(plugin.fPrimariesRGB[0].x, 41.0 / 64.0, 1e-4);
    ASSERT_FALSE(sim->matrices.empty());
    const std::vector<uint8_t> identity = {4, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 4, 0};
    EXPECT_EQ(sim->matrices.back(), identity);

    // Calibration completed: end values kept, the engine's table becomes identity.
    VideoLUT* lut = lumivane_test::filledVideoLUT([](int c, int i) { return i * (240 - 10 * c); });
    ASSERT_NE(lut, nullptr);
    // Points into the table's own storage, so after the callback it shows the rewritten entries.
    // The channels lie one after the other, 256 entries each, so 2 * 256 + 100 is entry 100 of
    // blue.
    const auto* entries = static_cast<const uint16_t*>(lut->data);
    record.calibrationCompleted(lut, nullptr);
    EXPECT_EQ(plugin.mRedEnd, 255 * 240);
    EXPECT_EQ(plugin.mBlueEnd, 255 * 220);
    EXPECT_EQ(entries[255], 65535);
    EXPECT_EQ(entries[2 * 256 + 100], 100 * 257);
    float r = 0, g = 0, b = 0;
    bool ok = false;
    // The end values come from the table as it was before being replaced, as a share of 65535:
    // blue ended at 255 * 220 = 56100, about 0.856.
    getEndLUTValues_callback(&r, &g, &b, &ok);
    EXPECT_TRUE(ok);
    EXPECT_FLOAT_EQ(b, 255.0f * 220 / 65535);

    // Apply gamma with the video table: post-gamma from it, identity matrix, linear pre.
    sim->pages.clear();
    sim->matrices.clear();
    benqsim::waits().clear();
    record.applyGamma(true, 2.2f);
    // A table may go out in several pages, so their bytes are joined in sending order before being
    // read. Three channels of 256 two-byte entries need at least 1536 bytes, and the entry checked
    // is the last one of red, high byte first.
    std::vector<uint8_t> post;
    for (const auto& p : sim->pages)
        if (p.routine == "SetCalibModePostGammaLUT")
            post.insert(post.end(), p.bytes.begin(), p.bytes.end());
    ASSERT_GE(post.size(), 6u * 256);
    EXPECT_EQ((post[2 * 255] << 8) | post[2 * 255 + 1], 255 * 240) << "sent with its values unchanged";
    EXPECT_EQ(sim->matrices.size(), 1u);
    EXPECT_EQ(sim->pages.back().routine, "SetCalibModePreGammaLUT");
    // The kept table is used up by applying it, so a second call with the flag set would find
    // nothing to send.
    EXPECT_TRUE(plugin.mCalibrationLUT.empty());
    EXPECT_EQ(brightnessWrites().back(), 50) << "the brightness is written again at the end";
    EXPECT_NE(std::find(benqsim::waits().begin(), benqsim::waits().end(), 4000L), benqsim::waits().end());
    UUPluginMonitor_DisposeVideoLUT(lut);
}

TEST_F(BenQPluginTest, ApplyGammaWithoutTheTableSendsTheToneCurveWithItsBlackOffset)
{
    attach("BenQ SW271C", true);
    ASSERT_TRUE(connect("BenQ SW271C"));
    struct Case {
        float contrast;
        uint16_t first; // the first of 4 pre-gamma entries (gamma 1, largest 1023)
    };
    // SW271C: factor 0.5 above 500 (offset 0.5 / contrast of 1023), else 0.82; none at 0.
    const Case cases[] = {{0, 255},
                          {1000, uint16_t(0.25f * (1023 - 0.5115f) + 0.5115f)},
                          {400, uint16_t(0.25f * (1023 - 1023 * 0.82f / 400) + 1023 * 0.82f / 400)}};
    // The offset is factor * 1023 / contrast, and the first of four entries lies a quarter of the
    // way from it to 1023. Contrast 0 gives 255.75, cut to 255; contrast 1000 has an offset of
    // 0.5115 and gives 256; contrast 400 has an offset of about 2.1 and gives 257.
    for (const Case& c : cases) {
        sim->pages.clear();
        plugin.mContrastRatio = c.contrast;
        plugin.APPLY_GAMMA_callback(false, 1.0f);
        ASSERT_FALSE(sim->pages.empty());
        const auto& first = sim->pages.front();
        EXPECT_EQ(first.routine, "SetCalibModePreGammaLUT");
        EXPECT_EQ((first.bytes[0] << 8) | first.bytes[1], c.first) << c.contrast;
    }
    // With the flag but no kept table nothing is sent, and the brightness still is.
    sim->pages.clear();
    sim->script.reset();
    plugin.APPLY_GAMMA_callback(true, 2.2f);
    EXPECT_TRUE(sim->pages.empty());
    EXPECT_EQ(brightnessWrites().size(), 1u);
}

TEST_F(BenQPluginTest, ClientUseLeavesTheEnginesTableAndTheProfile)
{
    // Must be set before setupCallbacks, which looks at it when deciding what to fill in; the
    // profile and gamma tweak entries then stay null.
    UUPluginMonitor_BENQ_LCD::mKXClientUse = true;
    displayPluginInterface record{};
    displayPluginInterface_setDefaults(record);
    plugin.setupCallbacks(&record);
    EXPECT_EQ(record.injectInICCProfile, nullptr);
    EXPECT_EQ(record.gammaTweak, nullptr);
    EXPECT_EQ(record.loadProfileTime, 5);
    EXPECT_FLOAT_EQ(record.simulationFactor, 0.33f);
    EXPECT_EQ(record.hardwareFlag, 1);

    VideoLUT* lut = UUPluginMonitor_NewVideoLUT();
    auto* entries = static_cast<uint16_t*>(lut->data);
    for (int i = 0; i < 3 * 256; ++i)
        entries[i] = uint16_t((i % 256) * 200);
    record.calibrationCompleted(lut, nullptr);
    // The end values are still taken in client use; only the rewriting and the keeping of the
    // table are left out.
    EXPECT_EQ(plugin.mRedEnd, 255 * 200);
    EXPECT_EQ(entries[255], 255 * 200) << "the engine's table is untouched";
    EXPECT_TRUE(plugin.mCalibrationLUT.empty());
    UUPluginMonitor_DisposeVideoLUT(lut);
}

TEST_F(BenQPluginTest, ProfileCurvesFollowTheTarget)
{
    PROF_STRUCTURE record{};
    int16_t err = 0;
    ICC_MntProf_DATA profile(&record, &err);
    PROF_STRUCTURE own{};
    uint16_t curves[3][256] = {};
    for (int c = 0; c < 3; ++c) {
        own.trcCount[c] = 256;
        own.trc[c] = curves[c];
        curves[c][255] = 65535;
    }
    PROF_STRUCTURE* kept = profile.mData;
    // The profile works on the test's own structure, so the curves can be reset and checked
    // directly. Its original data must be put back at the end, because own is declared later and
    // goes away before the profile does.
    profile.mData = &own;
    struct Case {
        float gamma;
        bool changed;
        int count;
        uint16_t first;
    };
    const Case cases[] = {{2.4f, true, 1, 2400}, {1.8f, true, 1, 1800}, {2.222f, false, 256, 0}, {0.0f, false, 256, 0}};
    for (const Case& c : cases) {
        // A changed case shortens the curve to a single entry, so the count and the first value
        // are restored before each case. That entry is the gamma times 1000: 2.4 is stored as
        // 2400.
        for (int k = 0; k < 3; ++k) {
            own.trcCount[k] = 256;
            curves[k][0] = 0;
        }
        plugin.mTargetGamma = c.gamma;
        EXPECT_EQ(injectInICCProfile_callback(&profile, nullptr), c.changed) << c.gamma;
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(own.trcCount[k], c.count) << c.gamma;
            EXPECT_EQ(curves[k][0], c.first) << c.gamma;
        }
    }
    float values[4] = {};
    plugin.mTargetGamma = 2.4f;
    EXPECT_FALSE(injectInICCProfile_callback(&profile, values)) << "a float array changes nothing";
    EXPECT_EQ(own.trcCount[0], 256);
    profile.mData = kept;
}

TEST_F(BenQPluginTest, UserInterfaceCallbacks)
{
    sim->presetMode = 3;
    sim->presetName = "Calibration 2";
    EXPECT_STREQ(getCurrentPresetModeName_callback(), "Calibration 2");
    EXPECT_EQ(sim->script.count("GetPresetModeName 3"), 1);
    // A failing query gives an empty string and not the name fetched before.
    sim->script.setResult("GetPresetMode", 3588);
    EXPECT_STREQ(getCurrentPresetModeName_callback(), "");
    EXPECT_EQ(sim->script.count("GetPresetMode"), 3);

    // Modes are counted from 1 here and from 0 in the library, so mode 2 becomes index 1.
    EXPECT_TRUE(setCalibrationMode_callback(2));
    EXPECT_EQ(sim->script.count("SetCalibModeIndex 1"), 1);
    EXPECT_EQ(plugin.mCalibrationMode, 1) << "the plug-in's own slot is unchanged";

    sim->picture[16] = 33;
    EXPECT_EQ(getBrightnessPercentage_callback(), 33);
    // When the read fails the callback reports 100, not the 33 it read last.
    sim->script.setResult("GetPictureAdjustment 16", 3588);
    EXPECT_EQ(getBrightnessPercentage_callback(), 100);
    EXPECT_STREQ(getDisplayManufacturer_callback(), "BenQ");

    plugin.dna.displayName = "BenQ PG2401";
    EXPECT_STREQ(displayName_callback(), "");
}

} // namespace
