// The program's device-layer calibrator: which patch query each pass uses and the whole
// numbers it keeps, the sequence start behind the progress, and full passes through the
// virtual instrument over a simulated display with the Generic LCD plug-in, each step
// feeding the live measurement.
#include "QOR_CalSDK/src/kxCalibrator.h"
#include "QOR_CalSDK/src/qor_calSDK.h"
#include "QOR_Instruments/UUPluginInstrument_Special.h"
#include "QOR_Instruments/mtMeasure.h"
#include "QOR_Monitors/UUPluginMonitor_GenericLCD.h"
#include "support/simulatedDisplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

// Answers every patch query with the same patch and says which query was asked.
class QueriedCalibrator : public kxCalibrator {
public:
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
    std::string asked;

private:
    static int16_t answer(float rgb[3], XYZCol* xyz, long* index, long* count)
    {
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
        kxCalibrator::mMeasured.init(nullptr, c.type, false);
        liveMeasurement::rgbColor rgb;
        XYZCol xyz;
        long index = 0, count = 0;
        calibrator->getCurrentColor(rgb, xyz, index, count);
        EXPECT_EQ(calibrator->asked, c.query);
        EXPECT_EQ(rgb.r, 127.0f);
        EXPECT_EQ(rgb.g, 0.0f);
        EXPECT_EQ(rgb.b, 255.0f);
        EXPECT_EQ(xyz.Y, 40.0f);
        EXPECT_EQ(index, 7);
        EXPECT_EQ(count, 12);
    }
}

TEST(kxCalibratorStepping, ProgressTextKeepsTheDeviceNumbersAfterASequenceStart)
{
    unsetenv("DISPLAY");
    auto calibrator = std::make_unique<kxCalibrator>();
    for (int i = 0; i < 60; ++i) {
        const uint16_t v = uint16_t(i * 1000);
        calibrator->fPatches[i] = RGB16Col{v, v, v};
    }
    calibrator->fStartColor = 40;
    calibrator->fColorCount = 60;
    liveMeasurement& live = kxCalibrator::mMeasured;
    live.init(nullptr, qorProcessParameters::kValidate, false);
    EXPECT_EQ(calibrator->ResetColorSequence(), 0);
    EXPECT_EQ(live.progressSnapshot().sequenceStart, 40);
    EXPECT_EQ(calibrator->fCurColor, 40);

    bool finished = false;
    for (int step = 0; step < 5; ++step)
        EXPECT_EQ(calibrator->SetNextColor(&finished), 0);
    EXPECT_FALSE(finished);
    EXPECT_EQ(live.info(), "Validating 45 of 60");
    const liveMeasurement::progress p = live.progressSnapshot();
    EXPECT_EQ(p.index - p.sequenceStart, 5) << "the callbacks count from the sequence start";
    EXPECT_EQ(p.count - p.sequenceStart, 20);
    // The last patch measured and the next one, on the 0-255 scale in whole numbers.
    EXPECT_EQ(live.mLastColor.r, std::trunc(44000 / 257.0f));
    EXPECT_EQ(live.nextColor().g, std::trunc(45000 / 257.0f));
}

namespace {

// The Generic LCD plug-in whose video table reaches the simulated display's ramp.
class RampLCD : public UUPluginMonitor_GenericLCD {
public:
    explicit RampLCD(lumivane_test::SimulatedDisplay& display) : mDisplay(display) { mInitFeatures(); }
    long mSetVideoLUT(VideoLUT* lut) override
    {
        if (!lut || !lut->data || lut->channels < 3 || lut->bytesPerEntry != 2)
            return -1;
        const auto* e = static_cast<const uint16_t*>(lut->data);
        const size_t n = size_t(lut->entries);
        x11screens::GammaRamp ramp;
        ramp.red.assign(e, e + n);
        ramp.green.assign(e + n, e + 2 * n);
        ramp.blue.assign(e + 2 * n, e + 3 * n);
        mDisplay.useRamp(ramp);
        return 0;
    }
    lumivane_test::SimulatedDisplay& mDisplay;
};

// The virtual instrument reading the simulated display through the shared measuring
// object, the patch colour handed over by the device layer's hook, waits that return at
// once, and the program's calibrator in slot 0 of the device layer's table.
class VirtualRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        unsetenv("DISPLAY");
        UUPluginInstrument_Virtual_Measurements.setSource(display.source());
        sensor.mConnect();
        mtMeasure::sMEAS.setSensor(&sensor);
        mtMeasure::sMEAS.setCancel(false);
        gDeviceLayerHooks.showPatch = [](const float rgb[3]) {
            for (int c = 0; c < 3; ++c)
                gPATCH_COLORS[c] = rgb[c];
        };
        gDeviceLayerHooks.wait = [](long) {};
        QOR_Cleanup();
        cal = new kxCalibrator;
        gDisplayCalibrator[0] = cal;
        params.displayIndex = 0;
        params.displayName = "Test Display";
        params.copyright = "test copyright";
        QOR_OpenWithDisplay(&params);
        ASSERT_TRUE(params.opened);
        cal->fEngine->fPlugin = &monitor;
        cal->fEngine->mCheckPluginFeatures();
    }
    void TearDown() override
    {
        QOR_Cleanup();
        mtMeasure::sMEAS.setSensor(nullptr);
        UUPluginInstrument_Virtual_Measurements.setSource(nullptr);
        gDeviceLayerHooks = DeviceLayerHooks{};
    }

    // Shows each patch (the device layer's own, or the colour the live measurement says
    // comes next), starts and checks it until the sequence ends.
    template <typename Start, typename Check>
    int16_t run(const RGB16Col* patches, bool fromLiveState, Start start, Check check)
    {
        bool finished = false;
        for (int guard = 0; !finished && guard < 1000; ++guard) {
            const long i = cal->fCurColor;
            float rgb[3];
            if (fromLiveState) {
                // What the measurement window shows: the live measurement's next colour.
                const liveMeasurement::rgbColor next = kxCalibrator::mMeasured.nextColor();
                rgb[0] = next.r, rgb[1] = next.g, rgb[2] = next.b;
            } else {
                rgb[0] = patches[i].R / 257.0f, rgb[1] = patches[i].G / 257.0f, rgb[2] = patches[i].B / 257.0f;
            }
            gDeviceLayerHooks.showPatch(rgb);
            if (const int16_t err = start(); err != 0)
                return err;
            gDeviceLayerHooks.showPatch(rgb);
            bool done = false;
            for (int polls = 0; !done && polls < 100; ++polls)
                if (const int16_t err = check(&done, &finished); err != 0)
                    return err;
            if (!done)
                return -1;
        }
        return finished ? 0 : -1;
    }

    lumivane_test::SimulatedDisplay display;
    UUPluginInstrument_Virtual sensor;
    RampLCD monitor{display};
    kxCalibrator* cal = nullptr; // owned by the table
    QOR_DisplayParams params;
};

} // namespace

TEST_F(VirtualRun, CalibrationFeedsGreysAndProgress)
{
    liveMeasurement& live = kxCalibrator::mMeasured;
    live.mGreys.clear();
    live.init(nullptr, qorProcessParameters::kCalibrate, false);
    const double d65[2] = {0.3127, 0.3290};
    ASSERT_EQ(cal->DoCalInitialize("Hooks.icc", "Hooks", "SN1", d65[0], d65[1], 3, 3, 2.2f, false, 120.0, true, 0.0f, 0,
                                   false, false, false, false, false, false, false),
              0);
    const int16_t result = run(
        cal->fPatches, false, [&] { return cal->DoStartMeasurement(false); },
        [&](bool* done, bool* finished) {
            SPECTRUM spectrum{};
            XYZCol xyz;
            LABCol lab;
            return cal->DoCheckMeasurement(&spectrum, &xyz, &lab, done, finished);
        });
    ASSERT_EQ(result, 0) << cal->fErrorText;

    const std::string end = std::to_string(cal->fColorCount);
    EXPECT_EQ(live.info(), "Measuring " + end + " of " + end);
    EXPECT_EQ(live.processTypeInfo(), "...Measuring");
    // The grey ramp of the pass: whole levels, each with the luminance measured on it
    // (the ramp changes as the calibration adjusts the display, so only its bounds hold).
    ASSERT_GE(live.mGreys.size(), 5u);
    for (const auto& [level, grey] : live.mGreys) {
        EXPECT_EQ(grey.x, float(level));
        EXPECT_GE(grey.z, 0.0f) << level;
        EXPECT_LE(grey.z, display.params().whiteLuminance + display.params().blackLuminance + 1) << level;
    }
    EXPECT_EQ(live.mGreys.begin()->first, 0) << "the ramp starts at black";
    EXPECT_LT(live.mGreys.begin()->second.z, 1.0f);
    EXPECT_GT(live.mWhitey, 0.3f) << "the white's chromaticity is kept";
    EXPECT_LT(live.mWhitey, 0.36f);
}

TEST_F(VirtualRun, PrimariesPassRecordsEachPrimary)
{
    liveMeasurement& live = kxCalibrator::mMeasured;
    live.init(nullptr, qorProcessParameters::kMeasurePrimaries, false);
    std::vector<RGBCol> sequence{{65535, 0, 0}, {65535, 0, 0}, {0, 65535, 0},
                                 {0, 0, 65535}, {0, 0, 0},     {65535, 65535, 65535}};
    cal->InitializePrimariesPatches(sequence);
    cal->SetMeasuringPrimaries(true);
    const int16_t result = run(
        nullptr, true, [&] { return cal->DoStartMeasurementPrimaries(); },
        [&](bool* done, bool* finished) {
            SPECTRUM spectrum{};
            XYZCol xyz;
            LABCol lab;
            return cal->DoCheckMeasurementPrimaries(&spectrum, &xyz, &lab, done, finished);
        });
    ASSERT_EQ(result, 0) << cal->fErrorText;

    const struct {
        qorVector4 liveMeasurement::*slot;
        float rgb[3];
    } primaries[] = {{&liveMeasurement::mPrimaryRed, {255, 0, 0}},
                     {&liveMeasurement::mPrimaryGreen, {0, 255, 0}},
                     {&liveMeasurement::mPrimaryBlue, {0, 0, 255}},
                     {&liveMeasurement::mPrimaryWhite, {255, 255, 255}}};
    for (const auto& p : primaries) {
        const XYZCol expected = display.measure(p.rgb);
        const qorVector4& got = live.*p.slot;
        EXPECT_EQ(got.x, 255.0f);
        EXPECT_NEAR(got.z, expected.Y, 1e-3 * expected.Y + 1e-4) << p.rgb[0] << "," << p.rgb[1] << "," << p.rgb[2];
        EXPECT_NEAR(got.y, expected.X, 1e-3 * expected.X + 1e-4);
    }
    EXPECT_EQ(live.progressSnapshot().count, 6);
}
