// The i1Display Pro plug-in over the simulated colorimeter library, loaded as a bundle by
// the plug-in manager: connecting, the diffuser check, settling readings, ambient
// readings and their scaling, apertures, and a missing library.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "QOR_Instruments/UUPluginInstrument_i1DisplayPro.h"
#include "platform/vendorsdk/i1d3Sdk.h"
#include "simsdk/simColorimeterSupport.h"

namespace {

using Reading = simColorimeter::Reading;

// Each test gets a simulated library and a freshly loaded bundle. The device handle is shared by
// the whole process, not held per plug-in object, so the fixture has to close it between tests and
// between the cases inside one.
class I1DisplayProPluginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gEnableRGBLEDAperture = false;
        mSim = &simsdk::useColorimeter(i1d3Sdk::shared());
        open();
    }
    void TearDown() override
    {
        // Must come while mFolder is still alive, since it disconnects through the plug-in that
        // folder loaded.
        forgetDevice();
        gEnableRGBLEDAperture = false;
    }
    void open(const std::string& extraFile = std::string())
    {
        // The old device is closed through the old mPlugin, so this has to happen before the
        // folder is replaced and the pointer goes stale.
        forgetDevice();
        mFolder = std::make_unique<simsdk::PluginFolder>("i1Display Pro", "i1DisplayPro", extraFile, "edr");
        mPlugin = dynamic_cast<UUPluginInstrument_i1DisplayPro_Common*>(mFolder->instrument());
        ASSERT_NE(mPlugin, nullptr);
        mRecord = mPlugin->mGetInstrumentRecord();
    }
    // Closes the process-wide device whatever state a case left it in.
    void forgetDevice()
    {
        // True on the first open of a test, when no bundle has been loaded yet.
        if (!mPlugin)
            return;
        // A failed connection leaves this flag at 0. It is set by hand so that the disconnect
        // below runs as it would for a connected instrument.
        mRecord->connected = 1;
        mPlugin->mDisconnect();
    }
    void connectWith(std::initializer_list<Reading> readings, double drift = 0.0)
    {
        // Connects before scripting the readings and empties the call list last, so the counts a
        // test checks cover the measurement alone.
        ASSERT_EQ(mPlugin->mConnect(), 0);
        mSim->xyz = readings;
        mSim->drift = drift;
        mSim->calls.clear();
    }

    simColorimeter* mSim = nullptr;
    std::unique_ptr<simsdk::PluginFolder> mFolder;
    UUPluginInstrument_i1DisplayPro_Common* mPlugin = nullptr;
    UTInstrument_data* mRecord = nullptr;
};

} // namespace

TEST_F(I1DisplayProPluginTest, LoadedAsABundle)
{
    EXPECT_STREQ(mFolder->record()->className, "UUPluginInstrument_i1DisplayPro");
    EXPECT_DOUBLE_EQ(mPlugin->mGetImplementationVersion(), 1.1);
    for (long feature : {0, 98, 50, 65, 145, 150, 33, 34})
        EXPECT_TRUE(mPlugin->mHasFeature(feature)) << feature;
    // 52 is not offered as a feature, although measureAmbient stores that number as the
    // measurement type.
    EXPECT_FALSE(mPlugin->mHasFeature(52));
    EXPECT_FLOAT_EQ(mPlugin->suspectedTimeout(), 3.0f);
    EXPECT_EQ(mPlugin->mGetInfo(), 0);
    EXPECT_STREQ(mRecord->date1, "Feb 10, 2006");
    EXPECT_STREQ(mRecord->date2, "Feb 11, 2006");
    EXPECT_EQ(mPlugin->mInstrumentTest1(), 0);
    EXPECT_EQ(mRecord->testValue, 17.5);
    EXPECT_FALSE(mPlugin->mButtonWasPressed());
}

TEST_F(I1DisplayProPluginTest, ConnectCases)
{
    struct Case {
        const char* what;
        void (*script)(simColorimeter&);
        long result;
        bool connected;
        int opens;
    };
    // Starting the library and opening the device are each tried twice, and the error returned is
    // that of the second try: 3 then 4 gives 4 with no open, 7 then 8 gives 8 after two opens. The
    // LED, serial number and mode steps are not retried; their first error ends the connection.
    const Case cases[] = {
        {"a device", [](simColorimeter&) {}, 0, true, 1},
        {"no device", [](simColorimeter& s) { s.devices = 0; }, -1, false, 0},
        {"start-up fails once", [](simColorimeter& s) { s.results["i1d3Initialize"] = {3}; }, 0, true, 1},
        {"start-up fails twice",
         [](simColorimeter& s) {
             s.results["i1d3Initialize"] = {3, 4};
         },
         4, false, 0},
        {"open fails once", [](simColorimeter& s) { s.results["i1d3DeviceOpen"] = {7}; }, 0, true, 2},
        {"open fails twice",
         [](simColorimeter& s) {
             s.results["i1d3DeviceOpen"] = {7, 8};
         },
         8, false, 2},
        {"LED refused", [](simColorimeter& s) { s.results["i1d3SetLEDControl"] = {9}; }, 9, false, 1},
        {"serial refused", [](simColorimeter& s) { s.results["i1d3GetSerialNumber"] = {10}; }, 10, false, 1},
        {"LCD mode refused", [](simColorimeter& s) { s.results["i1d3SetMeasurementMode"] = {11}; }, 11, false, 1},
        // Texts filled to the end of their buffers and a count past the list are read within bounds.
        {"unterminated texts",
         [](simColorimeter& s) {
             s.fillTexts = true;
             s.calibrationCount = 5000;
         },
         0, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Closes what the case before left open and loads the bundle again; only then is the
        // library set up anew, so that closing doesn't count in this case's calls. mSim goes on
        // referring to the same simulated library.
        open();
        simsdk::useColorimeter(i1d3Sdk::shared());
        c.script(*mSim);
        EXPECT_EQ(mPlugin->mConnect(), c.result);
        EXPECT_EQ(mRecord->connected != 0, c.connected);
        EXPECT_EQ(mSim->count("i1d3DeviceOpen"), c.opens);
        if (c.connected) {
            EXPECT_TRUE(mPlugin->mIsConnected());
            EXPECT_TRUE(mRecord->blackCalibrationRequired);
            const auto& calls = mSim->calls;
            // These steps are recorded with their arguments, so a changed LCD time, LED setting or
            // measurement mode fails here, not just a missing call.
            for (const char* call :
                 {"i1d3SetTargetLCDTime 0.2", "i1d3SetLEDControl 1 10 0.3 0.6", "i1d3SetMeasurementMode 1"})
                EXPECT_NE(std::find(calls.begin(), calls.end(), call), calls.end()) << call;
        }
    }
    // A second connect keeps the open handle.
    open();
    simsdk::useColorimeter(i1d3Sdk::shared());
    ASSERT_EQ(mPlugin->mConnect(), 0);
    ASSERT_EQ(mPlugin->mConnect(), 0);
    EXPECT_EQ(mSim->count("i1d3Initialize"), 1);
    EXPECT_EQ(mSim->count("i1d3DeviceOpen"), 2);
    EXPECT_EQ(mPlugin->mDisconnect(), 0);
    EXPECT_FALSE(mPlugin->mIsConnected());
    EXPECT_FALSE(mSim->open);
}

// Both a library that can't be loaded and one lacking a routine end in "not connected" for each
// operation. xyz and lux start at 1 to show that a refused reading still sets its output to 0.
TEST_F(I1DisplayProPluginTest, MissingLibraryOrRoutineMeansNoDevice)
{
    for (bool partial : {false, true}) {
        SCOPED_TRACE(partial ? "a routine missing" : "no library");
        open();
        if (partial)
            simsdk::usePartialColorimeter(i1d3Sdk::shared());
        else
            simsdk::useMissing(i1d3Sdk::shared());
        XYZCol xyz{1, 1, 1};
        EXPECT_EQ(mPlugin->mConnect(), kINST_notConnected);
        EXPECT_FALSE(mPlugin->mIsConnected());
        EXPECT_EQ(mPlugin->mCalibrate(98, false), kINST_notConnected);
        EXPECT_EQ(mPlugin->mSetAperture(34), kINST_notConnected);
        EXPECT_EQ(mPlugin->mSetMeasurementType(50), kINST_notConnected);
        EXPECT_EQ(mPlugin->mCheckMeasurement(), kINST_notConnected);
        EXPECT_EQ(mPlugin->mGetMeasurement(&xyz, nullptr), kINST_notConnected);
        EXPECT_EQ(xyz.Y, 0.0f);
        double lux = 1.0;
        EXPECT_EQ(mPlugin->measureAmbient(lux), kINST_notConnected);
        EXPECT_EQ(lux, 0.0);
    }
}

TEST_F(I1DisplayProPluginTest, CalibrationChecksTheDiffuser)
{
    // Without a device: no calibration, not a success.
    EXPECT_EQ(mPlugin->mCalibrate(98, false), kINST_notConnected);
    // The refusal comes before the library is asked, so the diffuser position was not read.
    EXPECT_EQ(mSim->count("i1d3ReadDiffuserPosition"), 0);
    ASSERT_EQ(mPlugin->mConnect(), 0);
    // Positions 0 and 2 pass; position 1 is refused as "not connected", though the device is
    // there. An error from reading the position, here 5, is returned unchanged.
    const std::tuple<uint8_t, int32_t, long> cases[] = {{0, 0, 0}, {2, 0, 0}, {1, 0, kINST_notConnected}, {0, 5, 5}};
    for (const auto& [position, readResult, expected] : cases) {
        mSim->diffuser = position;
        if (readResult)
            mSim->results["i1d3ReadDiffuserPosition"] = {readResult};
        // Set by hand, so the 0 expected after a refused diffuser shows that mCalibrate ends the
        // calibration state itself.
        mRecord->calibrating = 1;
        EXPECT_EQ(mPlugin->mCalibrate(98, false), expected) << int(position);
        if (expected == kINST_notConnected) {
            EXPECT_EQ(mRecord->calibrating, 0);
        }
    }
}

TEST_F(I1DisplayProPluginTest, ReadingsSettle)
{
    struct Case {
        const char* what;
        std::initializer_list<Reading> readings;
        double drift;
        long result;
        int reads;
        float Y;
    };
    // A reading is repeated until it agrees with the one before. Y going 30, 40, 45, 45.02 settles
    // on the last step of 0.02 after 4 reads. Result -1 is a warning: the value counts and -1 is
    // passed on. Result 131, a time-out, is retried once if it hits the first reading; other
    // errors end the check at once.
    const Case cases[] = {
        {"settled at once", {{0, 40, 50, 30}}, 0.0, 0, 2, 50.0f},
        {"settles after some",
         {{0, 40, 30, 30}, {0, 40, 40, 30}, {0, 40, 45, 30}, {0, 40, 45.02, 30}},
         0.0,
         0,
         4,
         45.02f},
        // Never settling: the first and ten more, the eleventh kept.
        {"at the bound", {{0, 40, 20, 30}}, 1.0, 0, 11, 30.0f},
        {"warning counts as a reading", {{-1, 40, 50, 30}, {-1, 40, 50, 30}}, 0.0, -1, 2, 50.0f},
        {"first timed out, retried", {{131, 0, 0, 0}, {0, 40, 50, 30}, {0, 40, 50, 30}}, 0.0, 0, 3, 50.0f},
        {"first timed out twice", {{131, 0, 0, 0}, {131, 0, 0, 0}}, 0.0, 131, 2, 0.0f},
        {"first fails", {{5, 0, 0, 0}}, 0.0, 5, 1, 0.0f},
        {"a later reading fails", {{0, 40, 50, 30}, {6, 0, 0, 0}}, 0.0, 6, 2, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open();
        simsdk::useColorimeter(i1d3Sdk::shared());
        connectWith(c.readings, c.drift);
        ASSERT_EQ(mPlugin->mStartMeasurement(), 0);
        EXPECT_EQ(mPlugin->mCheckMeasurement(), c.result);
        EXPECT_EQ(mSim->count("i1d3MeasureXYZ"), c.reads);
        XYZCol xyz{};
        // Unlike the Spyder plug-ins, an error here discards the whole measurement: after a later
        // reading fails, the good first one isn't handed out and fetching reports "not ready".
        const bool ok = c.result == 0 || c.result == -1;
        EXPECT_EQ(mPlugin->mGetMeasurement(&xyz, nullptr), ok ? 0L : long(kINST_measurementNotReady));
        EXPECT_NEAR(xyz.Y, c.Y, 1e-4);
    }
}

TEST_F(I1DisplayProPluginTest, CancelDuringAReading)
{
    // A drift of 1.0 per reading keeps the values from settling, so the third reading is reached.
    connectWith({{0, 40, 20, 30}}, 1.0);
    UTInstrument_data* record = mRecord;
    // Static, so the lambda below can use it without capturing anything.
    static UTInstrument_data* sRecord;
    sRecord = record;
    mSim->onReading = [](int reading) {
        if (reading == 3)
            sRecord->abortNow = 1;
    };
    ASSERT_EQ(mPlugin->mStartMeasurement(), 0);
    EXPECT_EQ(mPlugin->mCheckMeasurement(), kINST_aborted);
    EXPECT_EQ(mSim->count("i1d3MeasureXYZ"), 3);
    // The two readings completed before the cancel are not offered as a result.
    EXPECT_EQ(mRecord->ready, 0);
    mSim->onReading = nullptr;
}

TEST_F(I1DisplayProPluginTest, AmbientReadingsAreScaledAlike)
{
    ASSERT_EQ(mPlugin->mConnect(), 0);
    // A 314 lux D50-white reading: 100 after the scaling, the first like the others.
    mSim->ambient = {{0, 314.0, 0.3457, 0.3585}};
    double lux = 0.0;
    EXPECT_EQ(mPlugin->measureAmbient(lux), 0);
    // measureAmbient returns the illuminance as it was read, 314. The scaling shows only in the
    // measurement path below, where 314 / 3.14 gives a Y of 100; dividing by pi would give 99.95,
    // outside the tolerance.
    EXPECT_DOUBLE_EQ(lux, 314.0);
    EXPECT_EQ(mRecord->measurementType, 52);
    // The type stays ambient: the checks read ambient light from now on.
    mSim->calls.clear();
    ASSERT_EQ(mPlugin->mStartMeasurement(), 0);
    EXPECT_EQ(mPlugin->mCheckMeasurement(), 0);
    // Both readings have to be scaled before they are compared. If the first were left at 314 and
    // the second were 100, they would disagree and a third read would follow.
    EXPECT_EQ(mSim->count("i1d3MeasureAmbient"), 2); // the first agreed with the second
    EXPECT_EQ(mSim->count("i1d3MeasureXYZ"), 0);
    XYZCol xyz{};
    ASSERT_EQ(mPlugin->mGetMeasurement(&xyz, nullptr), 0);
    EXPECT_NEAR(xyz.Y, 100.0f, 1e-3);
    // An error of the ambient reading is returned as the library's.
    mSim->ambient = {{12, 0, 0, 0}};
    EXPECT_EQ(mPlugin->measureAmbient(lux), 12);
    ASSERT_EQ(mPlugin->mStartMeasurement(), 0);
    EXPECT_EQ(mPlugin->mCheckMeasurement(), 0); // the queued error was used; the last reading repeats
}

TEST_F(I1DisplayProPluginTest, AperturesAndDisplayCorrections)
{
    ASSERT_EQ(mPlugin->mConnect(), 0);
    EXPECT_EQ(mPlugin->mSetAperture(33), 0);
    EXPECT_EQ(mSim->measurementMode, 0);
    EXPECT_EQ(mPlugin->mSetAperture(34), 0);
    EXPECT_EQ(mSim->measurementMode, 1);
    // Scripted for one call, so the library refuses the next mode change and its code 21 comes
    // back unchanged. An unknown aperture number gets the plug-in's own code instead.
    mSim->results["i1d3SetMeasurementMode"] = {21};
    EXPECT_EQ(mPlugin->mSetAperture(33), 21); // the library's own answer
    EXPECT_EQ(mPlugin->mSetAperture(77), kINST_invalidAperture);
    // A correction file by path.
    const std::string path = mFolder->bundleFolder() + "Manifest.txt";
    // Any file that exists will do here, because the simulated library just records the path; the
    // manifest is simply at hand.
    EXPECT_EQ(mPlugin->mSetApertureText(path.c_str()), 0);
    EXPECT_EQ(mSim->calibrationFile, path);
    EXPECT_EQ(mPlugin->calibrationFile(), path);
    EXPECT_EQ(mPlugin->mSetApertureText("/no/such.edr"), 2);
}

TEST_F(I1DisplayProPluginTest, RGBLEDCorrectionChoice)
{
    struct Case {
        bool enabled;
        bool filePresent;
        long result;
    };
    // Switched off, the correction is ignored even if its file is there, and the LCD mode is set.
    // Switched on, the file in the bundle folder takes the place of the mode call. Switched on
    // without the file, connecting fails with 2.
    for (const Case& c : {Case{false, true, 0}, Case{true, true, 0}, Case{true, false, 2}}) {
        SCOPED_TRACE(std::to_string(c.enabled) + std::to_string(c.filePresent));
        // Has to be set before mConnect, which is where the choice between mode and correction
        // file is made. TearDown switches it off again.
        gEnableRGBLEDAperture = c.enabled;
        open(c.filePresent ? "RGBLEDFamily_07Feb11.edr" : "");
        simsdk::useColorimeter(i1d3Sdk::shared());
        EXPECT_EQ(mPlugin->mConnect(), c.result);
        if (!c.enabled) {
            EXPECT_EQ(mSim->count("i1d3SetCalibrationFromFile"), 0);
            EXPECT_EQ(mSim->measurementMode, 1);
            continue;
        }
        EXPECT_EQ(mSim->count("i1d3SetMeasurementMode"), 0);
        EXPECT_EQ(mPlugin->calibrationFile(), mFolder->bundleFolder() + "RGBLEDFamily_07Feb11.edr");
        // With the file absent, the plug-in still remembers the path it tried, while the library
        // has taken no file.
        EXPECT_EQ(mSim->calibrationFile, c.filePresent ? mPlugin->calibrationFile() : "");
    }
}
