// The first step once the user continued: what a calibration and a validation ask of the
// monitor and its plug-in, a monitor that will not connect, and the check that two BenQ
// monitors of one model are not mixed up (brightness changed between two readings,
// swap announced when the reading does not follow).
#include "Profiling/DisplayServices.h"
#include "QOR_CalSDK/src/qor_display.h"
#include "QOR_Instruments/UUPluginInstrument_Special.h"
#include "QOR_Instruments/mtMeasure.h"
#include "QOR_Monitors/UUPluginMonitor_GenericLCD.h"
#include "calibratorRunSupport.h"
#include "calibratorSupport.h"
#include "platform/x11screens/x11Screens.h"

using calibrator_test::CalibratorTest;
using calibrator_test::ScopedWindow;
using calibrator_test::ScriptedWindow;

namespace {

// The DisplayServices source lambda reads this list when it is called, so it has to live outside
// the fixture object; SetUp fills it and TearDown empties it for the next test.
std::vector<x11screens::ScreenInfo> gScreens;

// What the monitor plug-in's callbacks were asked, and what they answer.
struct MonitorState {
    std::string brand = "BenQ", preset;
    bool hasPreset = true;
    int brightness = 70;
    // Holds each write in order, while brightness keeps only the latest value, so a test can tell
    // "changed and restored" from "never touched".
    std::vector<int> brightnessSet;
    std::vector<int> modes;
    std::vector<std::string> swaps;
    std::vector<std::string> inits;
    bool followsBrightness = true; // false: the patch is on the other display
};
MonitorState gMonitor;

// The pointer refers to the string inside gMonitor and is good only until that string is next
// assigned.
const char* brandOf() { return gMonitor.brand.c_str(); }
const char* presetOf() { return gMonitor.preset.c_str(); }
int brightnessOf() { return gMonitor.brightness; }
// The value is stored as well as recorded, because the virtual sensor's source computes its
// reading from it.
void setBrightnessOf(int value)
{
    gMonitor.brightnessSet.push_back(value);
    gMonitor.brightness = value;
}
bool setMode(int mode)
{
    gMonitor.modes.push_back(mode);
    return true;
}
// One announcement becomes one string, so names and indexes are compared together: empty names
// with index -1 on both sides give ",-1->,-1".
void swapMap(const char* current, int currentIndex, const char* other, int otherIndex)
{
    gMonitor.swaps.push_back(std::string(current) + "," + std::to_string(currentIndex) + "->" + other + "," +
                             std::to_string(otherIndex));
}
// The contrast is cut to its whole part before it is recorded, so 0.9 would appear as 0.
void initMonitor(long id, long index, long luminance, float contrast)
{
    gMonitor.inits.push_back(std::to_string(id) + " " + std::to_string(index) + " " + std::to_string(luminance) + " " +
                             std::to_string(int(contrast)));
}

// A Generic LCD plug-in that hands the calibrator an init-monitor callback.
class InitLCD : public UUPluginMonitor_GenericLCD {
public:
    // The base class goes first, so nothing it writes to the record can undo the callback assigned
    // after it.
    void setupCallbacks(void* record) override
    {
        UUPluginMonitor_GenericLCD::setupCallbacks(record);
        static_cast<displayPluginInterface*>(record)->initMonitor = &initMonitor;
    }
};

// Puts two screens side by side and gives the first one a monitor plug-in whose callbacks and
// sensor readings both come from gMonitor. Setting gMonitor's fields therefore decides what the
// calibrator sees.
class FirstStep : public CalibratorTest {
protected:
    void SetUp() override
    {
        CalibratorTest::SetUp();
        // The screens touch without overlapping: i = 0 is output 101 at x 0, i = 1 is output 102
        // at x 1920.
        for (uint32_t i = 0; i < 2; ++i) {
            x11screens::ScreenInfo screen;
            screen.outputId = 101 + i, screen.name = i ? "BenQ SW2700 B" : "BenQ SW2700 A";
            screen.x = int(i) * 1920, screen.width = 1920, screen.height = 1080;
            gScreens.push_back(screen);
        }
        // This comes before created(), because the calibrator is expected to come up with both of
        // these screens in its display list.
        DisplayServices::setSource([] { return gScreens; });
        gMonitor = MonitorState{};
        // The patch reads brighter with the brightness only when it is on the monitor the
        // plug-in drives.
        UUPluginInstrument_Virtual_Measurements.setSource([](const float*, XYZCol& xyz) {
            // Brightness 60 reads as XYZ 57, 60, 63. When the patch is on the other display the
            // level stays 100 whatever brightness is set, so two readings come out equal.
            const float level = gMonitor.followsBrightness ? float(gMonitor.brightness) : 100.0f;
            xyz = XYZCol{level * 0.95f, level, level * 1.05f};
            return true;
        });
        sensor.mConnect();
        mtMeasure::sMEAS.setSensor(&sensor);
        MT_SetCancel(false);

        calibrator = &created();
        // A fatal failure here leaves SetUp before mDisplays[0] is indexed, and the test body is
        // not run.
        ASSERT_EQ(calibrator->mDisplays.size(), 2u);
        calibrator->setCurrentDisplay(0, true);
        display = calibrator->mDisplays[0].mDisplay;
        display->mMonitorPlugin = &monitor;
        display->mConnected = true;
        displayPluginInterface& record = calibrator->mMonitorInterface;
        // The record's fields are untyped pointers, so the compiler cannot check these casts. Each
        // function's signature above has to match the one the calibrator calls it with.
        record.getDisplayManufacturer = reinterpret_cast<void*>(&brandOf);
        record.getPresetModeName = reinterpret_cast<void*>(&presetOf);
        record.getBrightnessPercentage = reinterpret_cast<void*>(&brightnessOf);
        record.setBrightnessPercentage = reinterpret_cast<void*>(&setBrightnessOf);
        record.setCalibrationMode = reinterpret_cast<void*>(&setMode);
        record.initDisplaySwapMap = reinterpret_cast<void*>(&swapMap);
    }
    void TearDown() override
    {
        // The calibrator goes first, while the sensor, the plug-in and the sources it was given
        // still exist. The measurement object then has to drop its pointer to the sensor, which is
        // a member of this fixture.
        QORDestroyCalibrator();
        CalibratorTest::TearDown();
        mtMeasure::sMEAS.setSensor(nullptr);
        UUPluginInstrument_Virtual_Measurements.setSource(nullptr);
        DisplayServices::setSource(nullptr);
        gScreens.clear();
    }

    UUPluginInstrument_Virtual sensor;
    InitLCD monitor;
    QORCalibratorPrivate* calibrator = nullptr;
    qorDisplay* display = nullptr;
};

} // namespace

// The check writes brightness 100, then 60, with a reading under each. If the patch follows, the
// readings are 100 and 60 and the display is the expected one; if both are 100, the original
// brightness is written back and the display is marked as not connected.
TEST_F(FirstStep, TwinBenQCheck)
{
    const std::string reset = ",-1->,-1";
    const struct {
        const char* name;
        std::string brand;
        bool twins;
        std::string preset;
        bool hasPreset;
        int brightness;
        bool follows;
        bool otherIsBenQ;
        // A swap still returns 0, with the lost connection as its sign; -1 is for a mismatch with
        // no second BenQ display to swap to.
        int result;
        // The case that starts at 70 and does not follow expects {100, 60, 70}, the last being the
        // restore. When the patch follows, 60 is the last write.
        std::vector<int> brightnessSet, modes;
        int swapsAfterReset; // swap announcements after the reset
        bool stillConnected;
    } cases[] = {
        {"another brand", "Generic", true, "Standard", true, 70, true, true, 0, {}, {}, 0, true},
        {"one BenQ only", "BenQ", false, "Standard", true, 70, true, true, 0, {}, {}, 0, true},
        {"the patch follows: expected display",
         "BenQ",
         true,
         "Standard",
         true,
         70,
         true,
         true,
         0,
         {100, 60},
         {1},
         0,
         true},
        {"a calibration preset is left alone", "BenQ", true, "cal1", true, 70, true, true, 0, {100, 60}, {}, 0, true},
        {"no preset callback", "BenQ", true, "Standard", false, 70, true, true, 0, {100, 60}, {}, 0, true},
        {"the patch does not follow: swap", "BenQ", true, "", true, 70, false, true, 0, {100, 60, 70}, {}, 1, false},
        {"brightness 0 is not restored", "BenQ", true, "", true, 0, false, true, 0, {100, 60}, {}, 1, false},
        {"no other BenQ display", "BenQ", true, "", true, 70, false, false, -1, {100, 60, 70}, {}, 0, false},
    };
    ScriptedWindow window;
    // Declared after the window, so it is destroyed before the window it refers to.
    ScopedWindow installed(&window);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case with empty records, so the expected writes and announcements count from
        // zero.
        gMonitor = MonitorState{};
        gMonitor.brand = c.brand;
        gMonitor.preset = c.preset;
        gMonitor.brightness = c.brightness;
        gMonitor.followsBrightness = c.follows;
        calibrator->mMonitorInterface.getPresetModeName = c.hasPreset ? reinterpret_cast<void*>(&presetOf) : nullptr;
        calibrator->mTwoSimilarBenQ = c.twins;
        // This record says BenQ even in the "another brand" case. There only the plug-in's own
        // answer differs, and that alone is enough to skip the brightness test.
        calibrator->mDisplays[0].mBrand = "BenQ";
        calibrator->mDisplays[1].mBrand = c.otherIsBenQ ? "BenQ" : "Other";
        // The system names here carry no brand: the records' brands decide.
        display->setDisplayName("SW2700 A");
        calibrator->mDisplays[1].mDisplay->setDisplayName("SW2700 B");
        // The swap cases leave the display disconnected, so the flag has to be set again for the
        // next one.
        display->mConnected = true;

        EXPECT_EQ(calibrator->runDisplayIdentificationCheck(), c.result);
        EXPECT_EQ(gMonitor.brightnessSet, c.brightnessSet);
        EXPECT_EQ(gMonitor.modes, c.modes);
        ASSERT_GE(gMonitor.swaps.size(), 1u);
        EXPECT_EQ(gMonitor.swaps.front(), reset) << "the swap map is reset first";
        ASSERT_EQ(gMonitor.swaps.size(), size_t(1 + c.swapsAfterReset));
        // Without a second announcement the last entry is the reset itself, so the names are
        // compared only when a swap was expected.
        if (c.swapsAfterReset)
            EXPECT_EQ(gMonitor.swaps.back(), "SW2700 A,0->" + calibrator->mDisplays[1].mDisplay->mUIName + ",1");
        EXPECT_EQ(display->mConnected, c.stillConnected);
    }
}

// The validation has to come first: the calibration after it replaces the callbacks that the
// validation is shown to leave alone.
TEST_F(FirstStep, WhatCalibrationAndValidationAskOfTheMonitor)
{
    ScriptedWindow window;
    ScopedWindow installed(&window);
    calibrator->mCalibrationParameters.mLuminance = 120.4;

    // A validation neither connects the monitor nor takes over its callbacks.
    calibrator->mProcessParameters.setProcessType(qorProcessParameters::kValidate);
    display->mConnected = false;
    EXPECT_EQ(calibrator->firstStepMeasurementTask(), 0);
    EXPECT_FALSE(display->mConnected);
    EXPECT_TRUE(gMonitor.inits.empty());
    EXPECT_NE(calibrator->mMonitorInterface.getDisplayManufacturer, nullptr) << "the test's callbacks stay";

    // A calibration of a connected monitor takes its callbacks and tells it the targets.
    calibrator->mProcessParameters.setProcessType(qorProcessParameters::kCalibrate);
    display->mConnected = true;
    EXPECT_EQ(calibrator->firstStepMeasurementTask(), 0);
    ASSERT_EQ(gMonitor.inits.size(), 1u);
    // The fields are the display's id, index 0, the luminance 120.4 as the whole number 120, and
    // contrast 0.
    EXPECT_EQ(gMonitor.inits[0], std::to_string(display->displayID()) + " 0 120 0");
    EXPECT_EQ(calibrator->mMonitorInterface.getDisplayManufacturer, nullptr) << "the plug-in's record replaced them";

    // A monitor that will not connect ends the step with error 19.
    display->mConnected = false;
    // Clearing the pointer along with the flag keeps the step from using the fixture's plug-in;
    // the name is then one that no plug-in answers to.
    display->mMonitorPlugin = nullptr;
    display->mMonitorPluginName = "No Such Monitor";
    calibrator->lastErrorOrWarning();
    // The step's result and the error code are separate values: the step returns 1, and the
    // reason, 19, is read from the calibrator.
    EXPECT_EQ(calibrator->firstStepMeasurementTask(), 1);
    EXPECT_EQ(calibrator->lastErrorCode(), 19);

    // Without a measurement window there is nothing to do yet.
    setQorPatchWindow(nullptr);
    // The monitor still cannot connect, yet the result is 0 instead of 1, so the missing window
    // settles the matter before any connection failure can be reported.
    EXPECT_EQ(calibrator->firstStepMeasurementTask(), 0);
}
