// The calibrator's sensor: direct instruments listed before plug-ins, the virtual
// instrument listed through its marker, connection and measurement through it, the error
// of a sensor that does not answer, and selection kept or forgotten on disconnection.
#include "QOR_Instruments/UUPluginInstrument_Special.h"
#include "QOR_Instruments/instrument.h"
#include "QOR_Instruments/instrumentPlugins.h"
#include "QOR_Instruments/mtMeasure.h"
#include "foundation/Plugins/UUPluginMgr.h"
#include "calibratorSupport.h"
#include "foundation/HandyServices.h"

#include <fstream>

using calibrator_test::CalibratorTest;

namespace {

// The model the "Spyder X" description folder names, ahead of the program's own driver.
const instrumentDriverRow kSilentSpyder[] = {
    {"SpyderX", []() -> instrument* { return new calibrator_test::SilentInstrument; }}};

// Fixture for the sensor tests. Drivers, the enabled flag and the list of virtual readings are
// static or global, so they outlive a test; SetUp and TearDown together keep one test's choices
// from reaching the next.
class CalibratorSensors : public CalibratorTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the manifests below are written through its
        // resources member.
        CalibratorTest::SetUp();
        instrument::registerDrivers(kSilentSpyder);
        registerInstrumentPlugins(); // as the client does at start
        resources.write("Instruments/VirtualSensor.bundle/Manifest.txt",
                        "Name = VirtualSensor\nUIName = Virtual Sensor\n");
        resources.write("Instruments/09SpyderX.def/manifest.txt", "name=SpyderX\nuiname=Spyder X\nhotspot=120,85\n");
        // The marker is an empty file, so its presence counts and not its content.
        const std::string marker = commonFolders::getSharedSupportPath("VIRTUAL.txt", true);
        // An output stream does not create missing folders; without this step the marker would
        // silently not be written.
        std::filesystem::create_directories(std::filesystem::path(marker).parent_path());
        std::ofstream(marker) << "";
        UUPluginInstrument_Virtual_Measurements.clear();
    }
    void TearDown() override
    {
        CalibratorTest::TearDown();
        // One test switches direct drivers off. Restoring the flag here rather than in that test
        // also covers a run that a failed ASSERT ends early.
        instrument::sEnabled = true;
        UUPluginInstrument_Virtual_Measurements.clear();
    }
};

} // namespace

TEST_F(CalibratorSensors, DirectInstrumentsComeFirstAndTheVirtualOneIsListed)
{
    QORCalibratorPrivate& calibrator = created();
    // The names expected are the manifests' uiname values, with the space, not the name values
    // "SpyderX" and "VirtualSensor".
    EXPECT_EQ(calibrator.sensorPlugins(), (std::vector<std::string>{"Spyder X", "Virtual Sensor"}));
    // The test itself selects nothing, so the first name in the list is the one in force.
    EXPECT_EQ(calibrator.mSensorParameters.mPluginName, "Spyder X");
}

TEST_F(CalibratorSensors, VirtualSensorConnectsAndMeasures)
{
    QORCalibratorPrivate& calibrator = created();
    ASSERT_TRUE(calibrator.setSensorParameters("Virtual Sensor", false));
    EXPECT_EQ(calibrator.mCurrentSensor, nullptr) << "selecting a plug-in forgets the direct instrument";
    ASSERT_NE(calibrator.mSensorRef, nullptr);
    EXPECT_EQ(mtMeasure::sMEAS.mInstrument, nullptr);

    // The entry pairs the patch colour 255,255,255 with the reading 95,100,108. The patch globals
    // below are set to the same colour, and the measurement must then give the middle value, 100,
    // in xyz[1].
    measurementsSet::Entry white{{255, 255, 255}, {95, 100, 108}, {}};
    UUPluginInstrument_Virtual_Measurements.add(white);
    gPATCH_COLORS[0] = gPATCH_COLORS[1] = gPATCH_COLORS[2] = 255;
    float xyz[3] = {};
    ASSERT_TRUE(calibrator.doSingleMeasurement(xyz));
    EXPECT_FLOAT_EQ(xyz[1], 100.0f);
    EXPECT_TRUE(calibrator.checkSensorConnection(false));

    // Disconnected but kept, then forgotten.
    EXPECT_TRUE(calibrator.disconnectSensor(false));
    EXPECT_NE(calibrator.mSensorRef, nullptr);
    calibrator.lastErrorOrWarning();
    // A sensor that is kept but disconnected fails this check with code 3, whereas
    // onCheckSensorConnection afterwards succeeds on the same sensor and sets the status text.
    EXPECT_FALSE(calibrator.checkSensorConnection(false));
    EXPECT_EQ(calibrator.lastErrorCode(), 3);
    EXPECT_TRUE(calibrator.onCheckSensorConnection());
    EXPECT_EQ(calibrator.mSensorParameters.mStatusText, "(Responding)");
    EXPECT_TRUE(calibrator.disconnectSensor(true));
    // The argument decides the outcome: false left mSensorRef in place above, true clears it.
    EXPECT_EQ(calibrator.mSensorRef, nullptr);
}

TEST_F(CalibratorSensors, SensorThatDoesNotAnswerRecordsCode5)
{
    QORCalibratorPrivate& calibrator = created();
    calibrator.lastErrorOrWarning();
    // Selecting a silent instrument succeeds; its silence only shows in connectSensor below, which
    // fails with code 5.
    ASSERT_TRUE(calibrator.switchSensorPlugin("Spyder X"));
    ASSERT_NE(calibrator.mCurrentSensor, nullptr);
    // The measuring object and the calibrator must point to the same instrument, or readings would
    // go to another one than the selected.
    EXPECT_EQ(mtMeasure::sMEAS.mInstrument, calibrator.mCurrentSensor);
    // The same name again keeps it.
    instrument* kept = calibrator.mCurrentSensor;
    EXPECT_TRUE(calibrator.switchSensorPlugin("Spyder X"));
    EXPECT_EQ(calibrator.mCurrentSensor, kept);

    calibrator.mSensorParameters.mPluginName = "Spyder X";
    EXPECT_FALSE(calibrator.connectSensor());
    EXPECT_EQ(calibrator.lastErrorCode(), 5);
    EXPECT_EQ(calibrator.errorText(),
              "Sensor connection error.\nUnplug and select a different USB port.\nUse a direct USB port if possible.");
    EXPECT_FALSE(calibrator.onCheckSensorConnection());
    EXPECT_EQ(calibrator.mSensorParameters.mStatusText, "(Failing)");
}

TEST_F(CalibratorSensors, WithoutDirectDriversADirectNameIsNotFound)
{
    // Set before the calibrator is created, so that direct drivers are already off during its
    // creation.
    instrument::sEnabled = false;
    QORCalibratorPrivate& calibrator = created();
    calibrator.lastErrorOrWarning();
    // The Spyder X manifest is still on disk, yet the name is gone from the list: a description
    // folder without a usable driver is not offered. Selecting it by name gives code 12, not the 5
    // of a silent sensor.
    EXPECT_EQ(calibrator.sensorPlugins(), (std::vector<std::string>{"Virtual Sensor"}));
    EXPECT_FALSE(calibrator.switchSensorPlugin("Spyder X"));
    EXPECT_EQ(calibrator.lastErrorCode(), 12);
    EXPECT_EQ(calibrator.mSensorRef, nullptr);
    EXPECT_TRUE(calibrator.disconnectSensor(true)); // nothing selected: nothing to do
}
