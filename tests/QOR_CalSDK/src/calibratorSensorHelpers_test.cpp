// The calibrator's questions to its selected sensor (direct driver or plug-in object):
// ambient light as text, ambient calibration, the mode switch with its re-selection of a
// lost sensor, the sensor's picture and hot spot; and the virtual sensor's readings.
#include "QOR_Instruments/UUPluginInstrument.h"
#include "support/fixedSetUpDriver.h"
#include "QOR_Instruments/instrument.h"
#include "QOR_Instruments/measurementsSet.h"
#include "calibratorSupport.h"

#include <filesystem>
#include <vector>

using calibrator_test::CalibratorTest;

namespace {

// A driver whose ambient reading, ambient calibration and mode switch the test sets.
class ScriptedDriver : public instrument_test::AgreeingDriver {
public:
    bool measure(XYZCol*, SPECTRUM*) override { return false; }
    bool checkMeasurement() override { return false; }
    bool getMeasurement(XYZCol*, SPECTRUM*) override { return false; }
    // The value is written even when the reading is said to fail, so a caller that looks at the
    // value and not at the result is caught: 42 with `reads` false must give an empty text.
    bool measureAmbient(double& value) override
    {
        value = lux;
        return reads;
    }
    bool calibrateAmbient() override { return ambientCalibrates; }
    // The two modes are exact opposites drawn from one flag, so a driver is always in one of them.
    bool isCalibrationModeSelected() override { return calibrationMode; }
    bool isMeasurementModeSelected() override { return !calibrationMode; }

    double lux = 0;
    bool reads = true, ambientCalibrates = true, calibrationMode = true;
};

// A sensor plug-in object answering the same questions (0 is success for its reading).
class ScriptedPlugin : public UUPluginInstrument {
public:
    // As with the driver, the value is written whatever the result. Success is 0 here, where the
    // driver returns true.
    long measureAmbient(double& value) override
    {
        value = lux;
        return result;
    }
    bool calibrateAmbient() override { return true; }
    // These fixed answers are the reverse of the scripted driver's default, which lets the mode
    // test tell which of the two objects was asked.
    bool mIsCalibrationModeSelected() override { return false; }
    bool mIsMeasurementModeSelected() override { return true; }
    double lux = 0;
    long result = 0;
};

ScriptedDriver* gSpyder = nullptr;

// The model the "Spyder X" description folder names.
instrument* newScriptedSpyder()
{
    gSpyder = new ScriptedDriver;
    // The re-selected sensor starts in measurement mode, unlike a default ScriptedDriver, so the
    // test can expect a true answer from it.
    gSpyder->calibrationMode = false;
    return gSpyder;
}
// The name must equal the `name` in the manifest written by SetUp(); that links the description
// folder to this factory. The tests select by the `uiname`, "Spyder X".
const instrumentDriverRow kScriptedSpyder[] = {{"SpyderX", newScriptedSpyder}};

// Registers the scripted model, writes its description and keeps the global set of virtual
// measurements empty between tests. Tests put plain pointers to their own local sensors into the
// calibrator.
class SensorHelpers : public CalibratorTest {
protected:
    void SetUp() override
    {
        CalibratorTest::SetUp();
        instrument::registerDrivers(kScriptedSpyder);
        resources.write("Instruments/09SpyderX.def/manifest.txt", "name=SpyderX\nuiname=Spyder X\nhotspot=120,85\n");
        UUPluginInstrument_Virtual_Measurements.clear();
    }
    void TearDown() override
    {
        // The sensors of a test body are locals that no longer exist at this point, so the
        // calibrator must forget them before the base class takes it down. The pointer check
        // covers the case that there is no calibrator.
        if (qorSDKPrivate) {
            qorSDKPrivate->mCurrentSensor = nullptr;
            qorSDKPrivate->mSensorRef = nullptr;
        }
        CalibratorTest::TearDown();
        // The switch is static and some tests turn the direct drivers off; left off, later tests
        // would be answered by the plug-in object.
        instrument::sEnabled = true;
        UUPluginInstrument_Virtual_Measurements.clear();
    }
    // The calibrator with no sensor selected.
    QORCalibratorPrivate& withoutSensor()
    {
        QORCalibratorPrivate& calibrator = created();
        calibrator.mCurrentSensor = nullptr;
        calibrator.mSensorRef = nullptr;
        return calibrator;
    }
};

} // namespace

// The text has six significant digits in the style of a default stream: 123.4567 becomes 123.457,
// 100.0 loses its decimals and 1234567 turns to exponent form. A failed reading gives an empty
// text, never a number.
TEST_F(SensorHelpers, AmbientLightAsText)
{
    QORCalibratorPrivate& calibrator = withoutSensor();
    EXPECT_EQ(calibrator.measureAmbient(), "") << "no sensor: the failure text";
    EXPECT_FALSE(calibrator.calibrateAmbient());

    ScriptedDriver driver;
    calibrator.mCurrentSensor = &driver;
    const struct {
        double lux;
        bool reads;
        const char* text;
    } cases[] = {{123.4567, true, "123.457"},
                 {100.0, true, "100"},
                 {0.5, true, "0.5"},
                 {1234567.0, true, "1.23457e+06"},
                 {42.0, false, ""}};
    for (const auto& c : cases) {
        driver.lux = c.lux;
        driver.reads = c.reads;
        EXPECT_EQ(calibrator.measureAmbient(), c.text) << c.lux;
    }
    driver.ambientCalibrates = false;
    EXPECT_FALSE(calibrator.calibrateAmbient());

    // With the direct drivers switched off the plug-in object answers.
    ScriptedPlugin plugin;
    // The driver stays selected, so from here on it is sEnabled alone that decides who answers.
    calibrator.mSensorRef = &plugin;
    instrument::sEnabled = false;
    plugin.lux = 75.25;
    EXPECT_EQ(calibrator.measureAmbient(), "75.25");
    // Any result other than 0 is a failure, although `lux` still holds 75.25 from the reading
    // before.
    plugin.result = 8009;
    EXPECT_EQ(calibrator.measureAmbient(), "");
    // The driver would still refuse its ambient calibration, so a true answer can only come from
    // the plug-in object.
    EXPECT_TRUE(calibrator.calibrateAmbient());
}

TEST_F(SensorHelpers, ModeSwitchOfTheSelectedSensor)
{
    QORCalibratorPrivate& calibrator = withoutSensor();
    ScriptedDriver driver;
    calibrator.mCurrentSensor = &driver;
    EXPECT_TRUE(calibrator.isSensorCalibrationModeSelected());
    EXPECT_FALSE(calibrator.isSensorMeasurementModeSelected());

    ScriptedPlugin plugin;
    calibrator.mSensorRef = &plugin;
    // Both sensors are now set and answer in opposite ways; turning off the direct drivers has to
    // flip both results.
    instrument::sEnabled = false;
    EXPECT_FALSE(calibrator.isSensorCalibrationModeSelected());
    EXPECT_TRUE(calibrator.isSensorMeasurementModeSelected());
}

// Without a current sensor, a mode question first tries to select one by the stored plug-in name.
// An unknown name leaves both answers false; a known one creates the driver, makes it current and
// puts the question to it.
TEST_F(SensorHelpers, LostSensorIsSelectedAgainOnce)
{
    QORCalibratorPrivate& calibrator = withoutSensor();
    calibrator.mSensorParameters.mPluginName = "No Such Sensor";
    EXPECT_FALSE(calibrator.isSensorCalibrationModeSelected());
    EXPECT_FALSE(calibrator.isSensorMeasurementModeSelected());

    calibrator.mSensorParameters.mPluginName = "Spyder X";
    calibrator.mCurrentSensor = nullptr;
    EXPECT_TRUE(calibrator.isSensorMeasurementModeSelected()) << "asked again after the new selection";
    ASSERT_NE(calibrator.mCurrentSensor, nullptr);
    EXPECT_EQ(calibrator.mCurrentSensor->uiname(), "Spyder X");
}

TEST_F(SensorHelpers, PictureAndHotSpotOfTheDriver)
{
    QORCalibratorPrivate& calibrator = withoutSensor();
    std::string path = "unchanged";
    float spot[2] = {-1, -1};
    // Success is returned even with no sensor, so a caller can't tell from the result whether the
    // outputs were filled. They keep whatever they held before the call.
    EXPECT_TRUE(calibrator.getSensorImagePathAndHotSpot(path, spot));
    EXPECT_EQ(path, "unchanged") << "no sensor leaves the outputs";
    EXPECT_EQ(spot[0], -1.0f);

    ScriptedDriver driver;
    driver.init("SpyderX", "Spyder X", qorVector2{120, 85}, "Instruments/spyder.png");
    calibrator.mCurrentSensor = &driver;
    EXPECT_TRUE(calibrator.getSensorImagePathAndHotSpot(path, spot));
    // The relative picture path is resolved against the current directory and its extension
    // changes from .png to .tif.
    EXPECT_EQ(path, (std::filesystem::current_path() / "Instruments/spyder.tif").string());
    EXPECT_EQ(spot[0], 120.0f);
    EXPECT_EQ(spot[1], 85.0f);
}

namespace {

// Y is used for all three XYZ components, since the tests compare nothing but Y. `repeats` holds
// the further readings of the same colour.
measurementsSet::Entry entry(float r, float g, float b, float Y, std::vector<XYZCol> repeats = {})
{
    return measurementsSet::Entry{{r, g, b}, XYZCol{Y, Y, Y}, std::move(repeats)};
}

// The colour has to be set before the reading, because the virtual sensor looks up the set's
// current colour. Each call counts as one more reading of that colour.
float nextY(QORCalibratorPrivate& calibrator, float r, float g, float b)
{
    const float rgb[3] = {r, g, b};
    UUPluginInstrument_Virtual_Measurements.setCurrentColor(rgb);
    return calibrator.xyzFromVirtualSensor().Y;
}

} // namespace

// The set is searched forward from a cursor that includes the entry it stands on. With white,
// grey, white, the second white gives entry 2, and asking again stays there. With only white and
// grey, white after grey finds nothing and reads 0, while grey is still found, so a miss doesn't
// move the cursor.
TEST_F(SensorHelpers, VirtualSensorReadsThePreparedSetInTheCalibrationsOrder)
{
    QORCalibratorPrivate& calibrator = withoutSensor();
    // One reading asked for a colour: the Y the virtual sensor gives, and the entry the
    // search finds for that colour afterwards (-1: none).
    struct Step {
        float r, g, b;
        float Y;
        long found;
    };
    // Reading n of a colour, counted from 1, takes repeats[n] while that exists and the entry's
    // own value after that. Here the readings are 102, 103 and then 100; the first repeat, 101, is
    // never returned. With two repeats the order is the second one, then the entry's own.
    const std::vector<XYZCol> threeRepeats{{0, 101, 0}, {0, 102, 0}, {0, 103, 0}};
    const struct Case {
        const char* name;
        std::vector<measurementsSet::Entry> entries;
        std::vector<Step> steps;
    } cases[] = {
        {"an empty set reads zero", {}, {{255, 255, 255, 0, -1}}},
        {"three repeats give the second, the third, then the entry's own reading",
         {entry(255, 255, 255, 100, threeRepeats)},
         {{255, 255, 255, 102, 0}, {255, 255, 255, 103, 0}, {255, 255, 255, 100, 0}, {255, 255, 255, 100, 0}}},
        {"a new colour counts its readings afresh",
         {entry(255, 255, 255, 100, threeRepeats), entry(128, 128, 128, 21, {{0, 22, 0}, {0, 23, 0}})},
         {{255, 255, 255, 102, 0}, {128, 128, 128, 23, 1}, {128, 128, 128, 21, 1}}},
        {"colours within the tolerance match, others do not",
         {entry(128, 128, 128, 21)},
         {{128.00005f, 128, 128, 21, 0}, {128.0002f, 128, 128, 0, -1}, {10, 10, 10, 0, -1}}},
        {"a colour shown again later takes its later entry",
         {entry(255, 255, 255, 100), entry(128, 128, 128, 21), entry(255, 255, 255, 90)},
         {{255, 255, 255, 100, 0}, {128, 128, 128, 21, 1}, {255, 255, 255, 90, 2}, {255, 255, 255, 90, 2}}},
        {"an entry the cursor has passed is not found again",
         {entry(255, 255, 255, 100), entry(128, 128, 128, 21)},
         {{255, 255, 255, 100, 0}, {128, 128, 128, 21, 1}, {255, 255, 255, 0, -1}, {128, 128, 128, 21, 1}}},
        {"a colour without an entry leaves the cursor where it was",
         {entry(255, 255, 255, 100), entry(128, 128, 128, 21), entry(64, 64, 64, 5)},
         {{128, 128, 128, 21, 1}, {10, 10, 10, 0, -1}, {64, 64, 64, 5, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing between cases removes the old entries, so each case starts its search on its
        // own list alone.
        UUPluginInstrument_Virtual_Measurements.clear();
        for (const measurementsSet::Entry& e : c.entries)
            UUPluginInstrument_Virtual_Measurements.add(e);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            EXPECT_EQ(nextY(calibrator, step.r, step.g, step.b), step.Y) << "reading " << i;
            const float rgb[3] = {step.r, step.g, step.b};
            // The search runs between two readings and must not count as one itself; otherwise the
            // second reading in the three-repeat case would skip 103. The tolerance steps rely on
            // it too: 128.00005 still finds entry 0, while 128.0002 gives -1.
            EXPECT_EQ(UUPluginInstrument_Virtual_Measurements.findMeasurement(rgb), step.found) << "reading " << i;
        }
    }
}
