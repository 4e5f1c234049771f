// The i1Display Pro driver over the simulated colorimeter library: connecting, the
// diffuser check, the settling loop and its bound, the retried time-out, cancel, ambient
// light, the RGB-LED correction and a missing library.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "QOR_Instruments/UUPluginInstrument.h"
#include "QOR_Instruments/i1DisplayPro.h"
#include "QOR_Instruments/mtMeasure.h"
#include "simsdk/simColorimeterSupport.h"
#include "support/testSupport.h"

namespace {

using Reading = simColorimeter::Reading;

// The aperture switch and the cancel flag live outside the driver object, so both SetUp and
// TearDown reset them. The driver is initialised with an image path inside a temporary description
// folder, and that folder is where it looks for its correction file.
class I1DisplayProDriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        i1DisplayPro::mEnableRGBLEDAperture = false;
        mtMeasure::sMEAS.setCancel(false);
        mSim = &simsdk::useColorimeter(i1d3Sdk::shared());
        std::filesystem::create_directories(mTemp.path() / "i1DisplayPro.def");
        mDriver.init("i1Display Pro", "i1Display Pro", {0, 0}, (mTemp.path() / "i1DisplayPro.def/sensor.tif").string());
    }
    void TearDown() override
    {
        mDriver.release();
        mtMeasure::sMEAS.setCancel(false);
        i1DisplayPro::mEnableRGBLEDAperture = false;
    }
    // Connects first, scripts the readings afterwards and then clears the call log, so counts
    // cover only what follows. A failed ASSERT leaves just this helper, not the calling test.
    void connectWith(std::initializer_list<Reading> readings, double drift = 0.0)
    {
        ASSERT_TRUE(mDriver.connect());
        mSim->xyz = readings;
        mSim->drift = drift;
        mSim->calls.clear();
    }

    lumivane_test::TempDir mTemp;
    simColorimeter* mSim = nullptr;
    i1DisplayPro mDriver;
};

} // namespace

TEST_F(I1DisplayProDriverTest, ConnectCases)
{
    struct Case {
        const char* what;
        void (*script)(simColorimeter&);
        bool connected;
        int error;
    };
    // Each results entry is a queue of codes for successive calls. Start-up gets one second try:
    // {3} recovers and ends with error 0, while {3, 4} fails with the later code 4.
    const Case cases[] = {
        {"a device", [](simColorimeter&) {}, true, 0},
        {"no device", [](simColorimeter& s) { s.devices = 0; }, false, 0}, // no error code
        {"start-up fails once", [](simColorimeter& s) { s.results["i1d3Initialize"] = {3}; }, true, 0},
        {"start-up fails twice",
         [](simColorimeter& s) {
             s.results["i1d3Initialize"] = {3, 4};
         },
         false, 4},
        {"open fails", [](simColorimeter& s) { s.results["i1d3DeviceOpen"] = {7}; }, false, 7},
        {"device info refused", [](simColorimeter& s) { s.results["i1d3GetDeviceInfo"] = {12}; }, false, 12},
        {"calibration list refused", [](simColorimeter& s) { s.results["i1d3GetCalibrationList"] = {13}; }, false, 13},
        {"unterminated texts",
         [](simColorimeter& s) {
             s.fillTexts = true;
             s.calibrationCount = 9999;
         },
         true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mDriver.release();
        mDriver.init("i1Display Pro", "i1Display Pro", {0, 0}, "");
        // The library is set up again for each case so that no script carries over. mSim is not
        // reassigned, so the case relies on it still pointing at the object in use.
        simsdk::useColorimeter(i1d3Sdk::shared());
        c.script(*mSim);
        EXPECT_EQ(mDriver.connect(), c.connected);
        EXPECT_EQ(mDriver.connected(), c.connected || mDriver.connect());
        EXPECT_EQ(mDriver.errorCode(), c.error);
        EXPECT_TRUE(mDriver.blackCalibrationRequired());
        if (c.connected) {
            EXPECT_EQ(mDriver.measurementType(), 50);
            EXPECT_EQ(mSim->measurementMode, 1);
        }
    }
    // An open handle is kept by a second connect; disconnect closes it.
    mDriver.disconnect();
    simsdk::useColorimeter(i1d3Sdk::shared());
    ASSERT_TRUE(mDriver.connect());
    ASSERT_TRUE(mDriver.connect());
    EXPECT_EQ(mSim->count("i1d3Initialize"), 1);
    mDriver.disconnect();
    EXPECT_FALSE(mSim->open);
    EXPECT_EQ(mSim->count("i1d3Destroy"), 2);
}

TEST_F(I1DisplayProDriverTest, MissingLibraryOrRoutineMeansNoDevice)
{
    for (bool partial : {false, true}) {
        SCOPED_TRACE(partial ? "a routine missing" : "no library");
        mDriver.release();
        if (partial)
            simsdk::usePartialColorimeter(i1d3Sdk::shared());
        else
            simsdk::useMissing(i1d3Sdk::shared());
        // Ones, so that the final Y of 0 shows that a failed measure clears the caller's result.
        XYZCol xyz{1, 1, 1};
        EXPECT_FALSE(mDriver.connect());
        EXPECT_EQ(mDriver.errorCode(), kINST_notConnected);
        EXPECT_FALSE(mDriver.calibrate());
        EXPECT_FALSE(mDriver.checkMeasurement());
        EXPECT_FALSE(mDriver.measure(&xyz, nullptr));
        EXPECT_EQ(mDriver.errorCode(), kINST_notConnected);
        EXPECT_EQ(xyz.Y, 0.0f);
    }
}

TEST_F(I1DisplayProDriverTest, CalibrationChecksTheDiffuser)
{
    // Without a device: not calibrated, 8003.
    EXPECT_FALSE(mDriver.calibrate());
    EXPECT_EQ(mDriver.errorCode(), kINST_notConnected);
    EXPECT_FALSE(mDriver.isCalibrated());
    ASSERT_TRUE(mDriver.connect());
    mSim->diffuser = 1;
    EXPECT_FALSE(mDriver.calibrate());
    // The device is connected here; the driver gives a diffuser in the wrong position the same
    // code as no device.
    EXPECT_EQ(mDriver.errorCode(), kINST_notConnected);
    EXPECT_FALSE(mDriver.calibrating());
    EXPECT_FALSE(mDriver.isCalibrated());
    mSim->diffuser = 0;
    EXPECT_TRUE(mDriver.calibrate());
    EXPECT_TRUE(mDriver.isCalibrated());
    EXPECT_FALSE(mDriver.blackCalibrationRequired());
    // Already calibrated: the diffuser is not read again.
    mSim->diffuser = 1;
    mSim->calls.clear();
    EXPECT_TRUE(mDriver.calibrate());
    // With the diffuser back at 1 a second look would fail, so the success above and this count
    // both show the early return.
    EXPECT_EQ(mSim->count("i1d3ReadDiffuserPosition"), 0);
}

TEST_F(I1DisplayProDriverTest, ReadingsSettle)
{
    struct Case {
        const char* what;
        std::initializer_list<Reading> readings;
        double drift;
        bool ok;
        int error;
        int reads;
        float Y;
    };
    // A reading is a code followed by X, Y and Z, and the last one listed repeats. Two readings
    // 0.12, 0.15 and 0.09 apart count as settled and the second is kept. With a drift of 1 per
    // reading, Y climbs from 20 to 20 + 10 = 30 at the eleventh, where the loop stops without an
    // error. Code 131 is retried once: 50 is then read and confirmed by a third reading, but two
    // time-outs in a row fail. Code 9 fails at once, and the good first reading is not handed out.
    const Case cases[] = {
        {"0.1 apart", {{0, 40, 50, 30}, {0, 40.12, 50.15, 30.09}}, 0.0, true, 0, 2, 50.15f},
        {"keeps moving: eleven readings, the eleventh kept", {{0, 40, 20, 30}}, 1.0, true, 0, 11, 30.0f},
        {"time-out retried", {{131, 0, 0, 0}, {0, 40, 50, 30}}, 0.0, true, 0, 3, 50.0f},
        {"time-out twice", {{131, 0, 0, 0}, {131, 0, 0, 0}}, 0.0, false, 131, 2, 0.0f},
        {"a later reading fails", {{0, 40, 50, 30}, {9, 0, 0, 0}}, 0.0, false, 9, 2, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mDriver.release();
        simsdk::useColorimeter(i1d3Sdk::shared());
        connectWith(c.readings, c.drift);
        XYZCol xyz{};
        EXPECT_FALSE(mDriver.getMeasurement(&xyz, nullptr));
        EXPECT_EQ(mDriver.errorCode(), kINST_measurementNotReady);
        // Asking before a check is refused with an error, cleared here so that the later
        // comparison sees only the check's own code.
        mDriver.clearError();
        ASSERT_TRUE(mDriver.startMeasurement());
        EXPECT_EQ(mDriver.checkMeasurement(), c.ok);
        EXPECT_EQ(mDriver.errorCode(), c.error);
        EXPECT_EQ(mSim->count("i1d3MeasureXYZ"), c.reads);
        EXPECT_EQ(mDriver.getMeasurement(&xyz, nullptr), c.ok);
        EXPECT_NEAR(xyz.Y, c.Y, 1e-4);
    }
    mDriver.disconnect();
    XYZCol xyz{};
    EXPECT_FALSE(mDriver.getMeasurement(&xyz, nullptr));
    EXPECT_EQ(mDriver.errorCode(), kINST_notConnected);
}

TEST_F(I1DisplayProDriverTest, MeasureAndCancel)
{
    connectWith({{0, 40, 50, 30}});
    XYZCol xyz{};
    EXPECT_TRUE(mDriver.measure(&xyz, nullptr));
    EXPECT_NEAR(xyz.X, 40.0f, 1e-4);
    // A cancel while the readings keep moving ends the check with 8014.
    mSim->xyz = {{0, 40, 20, 30}};
    mSim->drift = 1.0;
    mSim->xyzReads = 0;
    mSim->onReading = [](int reading) {
        // The flag goes up during the fourth reading and the loop ends there, well short of the
        // eleven it allows. TearDown lowers the flag again.
        if (reading == 4)
            mtMeasure::sMEAS.setCancel(true);
    };
    EXPECT_FALSE(mDriver.measure(&xyz, nullptr));
    EXPECT_EQ(mDriver.errorCode(), kINST_aborted);
    EXPECT_EQ(mSim->xyzReads, 4);
    mSim->onReading = nullptr;
}

TEST_F(I1DisplayProDriverTest, AmbientLight)
{
    double lux = 1.0;
    EXPECT_FALSE(mDriver.measureAmbient(lux)); // not connected
    // Unlike the measuring calls, an ambient request without a device leaves no error code.
    EXPECT_EQ(mDriver.errorCode(), 0);
    ASSERT_TRUE(mDriver.connect());
    mSim->ambient = {{0, 0.0, 0.3457, 0.3585}};
    EXPECT_FALSE(mDriver.measureAmbient(lux)); // an illuminance of exactly 0
    EXPECT_EQ(lux, 0.0);
    // The driver stays in ambient mode even though that call returned false.
    EXPECT_EQ(mDriver.measurementType(), 52);
    // The checks now read ambient light; the first reading is scaled like the others.
    mSim->ambient = {{0, 314.0, 0.3457, 0.3585}};
    EXPECT_TRUE(mDriver.measureAmbient(lux));
    EXPECT_EQ(lux, 314.0);
    mSim->calls.clear();
    ASSERT_TRUE(mDriver.startMeasurement());
    ASSERT_TRUE(mDriver.checkMeasurement());
    EXPECT_EQ(mSim->count("i1d3MeasureAmbient"), 2);
    XYZCol xyz{};
    ASSERT_TRUE(mDriver.getMeasurement(&xyz, nullptr));
    // 314 / 3.14 = 100. Dividing by the full value of pi would give about 99.95 and miss the
    // tolerance of 0.001.
    EXPECT_NEAR(xyz.Y, 100.0f, 1e-3);
    mSim->ambient = {{14, 0, 0, 0}};
    EXPECT_FALSE(mDriver.measureAmbient(lux));
    EXPECT_EQ(mDriver.errorCode(), 14);
    EXPECT_TRUE(mDriver.calibrateAmbient());
}

TEST_F(I1DisplayProDriverTest, RGBLEDCorrectionFromTheDescriptionFolder)
{
    // SetUp switched this off; it has to be on before connecting, since connect is what loads the
    // correction.
    i1DisplayPro::mEnableRGBLEDAperture = true;
    const std::string correction = (mTemp.path() / "i1DisplayPro.def/RGBLEDFamily_07Feb11.edr").string();
    // Missing from the description folder: the library's code.
    EXPECT_FALSE(mDriver.connect());
    // With the correction asked for, a missing file fails the connect instead of being skipped.
    EXPECT_EQ(mDriver.errorCode(), 2);
    EXPECT_EQ(mDriver.correctionFile(), correction);
    mTemp.write("i1DisplayPro.def/RGBLEDFamily_07Feb11.edr", "edr");
    mDriver.release();
    ASSERT_TRUE(mDriver.connect());
    EXPECT_EQ(mSim->calibrationFile, correction);
    // The call log includes the argument. Mode 1, which a plain connect sets, is not set when the
    // correction is loaded.
    EXPECT_EQ(mSim->count("i1d3SetMeasurementMode 1"), 0);
}
