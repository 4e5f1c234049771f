// The i1Pro 2 plug-in over a simulated i1Pro library, listed as a bundle by the plug-in
// manager: connecting with and without a device or library, the black calibration and
// its prompts, dark-patch averaging, ambient scaling, error translation and cancel.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "QOR_Instruments/UUPluginInstrument_EyeOne.h"
#include "QOR_Instruments/mtMeasure.h"
#include "platform/vendorsdk/xriteSdk.h"
#include "simulatedSdkSupport.h"

namespace {

class EyeOneTest : public ::testing::Test, protected simsdk::ListedPlugin<UUPluginInstrument_EyeOne> {
protected:
    void SetUp() override
    {
        sdk = listOverSimulated(i1ProSdk::i1Pro(), "simxrite", "I1", "i1Pro 2", "EyeOnePro2");
        sdk->setText("SDKVersion", "4.2.0");
    }

    void connect()
    {
        ASSERT_EQ(plugin->mConnect(), 0);
        ASSERT_EQ(record->connected, 1);
    }

    // Start, poll until done, fetch: the result of the first failing step or of the fetch.
    long read(XYZCol& xyz)
    {
        if (const long started = plugin->mStartMeasurement())
            return started;
        long checked = kINST_measurementNotReady;
        for (int polls = 0; checked == kINST_measurementNotReady && polls < 3; ++polls)
            checked = plugin->mCheckMeasurement();
        if (checked)
            return checked;
        return plugin->mGetMeasurement(&xyz, nullptr);
    }

    simsdk::Script* sdk = nullptr;
};

} // namespace

TEST_F(EyeOneTest, ListedAsBundleAndBoundByName)
{
    EXPECT_STREQ(folder->record()->className, "UUPluginInstrument_EyeOne");
    EXPECT_EQ(folder->host()->mGetInstrumentRecord(), record); // host and implementation share the record
    for (long feature : {0L, 49L, 50L, 52L, 65L, 97L, 98L, 145L, 146L, 147L})
        EXPECT_TRUE(plugin->mHasFeature(feature)) << feature;
    EXPECT_FALSE(plugin->mHasFeature(34));
    EXPECT_FLOAT_EQ(plugin->suspectedTimeout(), 3.5f);
}

TEST_F(EyeOneTest, ConnectWithAndWithoutDevice)
{
    // No instrument attached: the library's own "not connected" number.
    sdk->present = false;
    EXPECT_EQ(plugin->mConnect(), 12);
    EXPECT_EQ(record->connected, 0);
    EXPECT_FALSE(plugin->mIsConnected());

    // Attached: connected in the emissive mode, black calibration required.
    sdk->present = true;
    connect();
    EXPECT_EQ(record->measurementType, 50);
    EXPECT_EQ(sdk->option("MeasurementMode"), "EmissionSpot");
    EXPECT_EQ(sdk->option("ColorSpaceDescription.Type"), "CIExyY");
    EXPECT_TRUE(plugin->mBlackCalibrationRequired());
    EXPECT_TRUE(plugin->mIsConnected());

    // An instrument that will not open is not taken as connected.
    EXPECT_EQ(plugin->mDisconnect(), 0);
    EXPECT_EQ(sdk->option("MeasurementMode"), "Cleanup");
    sdk->queueResult("I1_OpenDevice", 51);
    EXPECT_EQ(plugin->mConnect(), kINST_deviceError);
    EXPECT_EQ(record->connected, 0);
    EXPECT_EQ(plugin->mStartMeasurement(), kINST_notConnected);
}

TEST_F(EyeOneTest, MissingLibraryOrRoutineMeansNoDevice)
{
    // A missing library, then a library without the routines: no device either way.
    for (const bool libraryMissing : {true, false}) {
        if (libraryMissing)
            simsdk::useMissing(i1ProSdk::i1Pro());
        else
            i1ProSdk::i1Pro().setLibraryNames({"libm.so.6"});
        XYZCol xyz{1, 1, 1};
        double lux = 5.0;
        EXPECT_EQ(plugin->mConnect(), kINST_notConnected) << libraryMissing;
        EXPECT_EQ(record->connected, 0);
        EXPECT_FALSE(plugin->mIsConnected());
        EXPECT_EQ(plugin->mCalibrate(98, false), kINST_notConnected);
        EXPECT_EQ(plugin->mSetMeasurementType(50), kINST_notConnected);
        EXPECT_EQ(plugin->mStartMeasurement(), kINST_notConnected);
        EXPECT_EQ(plugin->mCheckMeasurement(), kINST_notConnected);
        EXPECT_EQ(plugin->mGetMeasurement(&xyz, nullptr), kINST_notConnected);
        EXPECT_EQ(xyz.Y, 0.0f);
        EXPECT_EQ(plugin->mGetInfo(), kINST_notConnected);
        EXPECT_EQ(plugin->mMeasure(&xyz, nullptr, 1), kINST_notConnected);
        EXPECT_EQ(plugin->measureAmbient(lux), 1);
        EXPECT_EQ(lux, 0.0);
        EXPECT_FALSE(plugin->calibrateAmbient());
        EXPECT_FALSE(plugin->mButtonWasPressed());
    }
}

TEST_F(EyeOneTest, BlackCalibrationPrompts)
{
    struct Case {
        const char* name;
        std::vector<int32_t> answers; // the user's answers, in order
        std::vector<int32_t> results; // what I1_Calibrate answers, in order
        long expected;
        size_t prompts; // the calibration prompts and the alert of a shown error
        bool stillRequired;
    };
    const Case cases[] = {
        {"calibrated", {2}, {0}, 0, 1, false},
        {"declined", {1}, {}, kUUERR_userCanceled, 1, true},
        {"off the tile, tried again", {2, 2}, {54, 0}, 0, 2, false},
        {"off the tile, given up", {2, 1}, {54}, kINST_notOnWhiteTile, 2, true},
        {"not calibrated, tried again", {2, 2}, {13, 0}, 0, 2, false},
        {"unplugged", {2}, {12}, kINST_notConnected, 2, true},
        {"other failure", {2}, {10}, kINST_deviceError, 2, true},
    };
    connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plugin->mRequireBlackCalibration(true);
        host.prompts.clear();
        host.answers.assign(c.answers.begin(), c.answers.end());
        for (int32_t result : c.results)
            sdk->queueResult("I1_Calibrate", result);
        EXPECT_EQ(plugin->mCalibrate(98, false), c.expected);
        EXPECT_EQ(host.prompts.size(), c.prompts);
        EXPECT_EQ(plugin->mBlackCalibrationRequired(), c.stillRequired);
        EXPECT_EQ(record->calibrating, 0);
    }
}

TEST_F(EyeOneTest, CalibrationOffTheTileEndsEvenWhenTheHostAlwaysRetries)
{
    connect();
    sdk->setResult("I1_Calibrate", 54);
    host.defaultAnswer = 2; // the calibrator's callback answers "Try Again" without asking
    EXPECT_EQ(plugin->mCalibrate(98, false), kINST_notOnWhiteTile);
    EXPECT_EQ(sdk->count("I1_Calibrate"), UUPluginInstrument_EyeOne::kBlackCalibrationAttempts);
}

TEST_F(EyeOneTest, AlreadyCalibratedAsksNothing)
{
    connect();
    host.answers = {2};
    ASSERT_EQ(plugin->mCalibrate(98, false), 0);
    host.prompts.clear();
    // With the flag set and nothing required, a trial reading that works is enough.
    EXPECT_EQ(plugin->mCalibrate(98, true), 0);
    EXPECT_TRUE(host.prompts.empty());
    // The instrument says it is not calibrated: the prompt comes after all.
    sdk->queueResult("I1_TriggerMeasurement", 13);
    EXPECT_EQ(plugin->mCalibrate(98, true), 0);
    EXPECT_EQ(host.prompts, std::vector<std::string>{"Black Calibration"});
    // The white calibration, and modes the instrument does not have.
    EXPECT_EQ(plugin->mCalibrate(97, false), 0);
    EXPECT_EQ(plugin->mCalibrate(99, false), kINST_notSupported);
}

TEST_F(EyeOneTest, DarkPatchesAreAveraged)
{
    struct Case {
        std::vector<float> Y; // the readings' luminances, in order
        int readings;         // readings taken
        float expected;
    };
    const Case cases[] = {
        {{6.0f}, 1, 6.0f},        {{5.01f}, 1, 5.01f},           {{5.0f, 4.0f}, 2, 4.5f},       {{4.0f, 2.0f}, 2, 3.0f},
        {{2.0f, 3.5f}, 2, 2.75f}, {{2.0f, 2.5f, 3.0f}, 3, 2.5f}, {{1.0f, 1.5f, 2.0f}, 3, 1.5f},
    };
    connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Y.front());
        const int before = sdk->count("I1_GetTriStimulus");
        for (float Y : c.Y)
            sdk->queueReading(0.3127f, 0.329f, Y);
        XYZCol xyz{};
        ASSERT_EQ(read(xyz), 0);
        EXPECT_EQ(sdk->count("I1_GetTriStimulus") - before, c.readings);
        EXPECT_NEAR(xyz.Y, c.expected, 1e-4);
        EXPECT_NEAR(xyz.X, c.expected * 0.3127f / 0.329f, 1e-3);
    }
}

TEST_F(EyeOneTest, AmbientReadingsAndTheirScaling)
{
    connect();
    // Through the measuring steps: the converted XYZ divided by 3.14 twice.
    ASSERT_EQ(plugin->mSetMeasurementType(52), 0);
    EXPECT_EQ(sdk->option("MeasurementMode"), "AmbientLightSpot");
    EXPECT_TRUE(plugin->mBlackCalibrationRequired());
    sdk->queueReading(0.3457f, 0.3585f, 300.0f);
    XYZCol xyz{};
    ASSERT_EQ(read(xyz), 0);
    EXPECT_NEAR(xyz.Y, 300.0f / 3.14f / 3.14f, 1e-3);

    // An instrument without the ambient head setting falls back to the emissive mode.
    sdk->refuseOption("MeasurementMode", "AmbientLightSpot", 10);
    ASSERT_EQ(plugin->mSetMeasurementType(50), 0);
    ASSERT_EQ(plugin->mSetMeasurementType(52), 0);
    EXPECT_EQ(sdk->option("MeasurementMode"), "EmissionSpot");

    // measureAmbient answers the plain Y.
    double lux = 0.0;
    sdk->queueReading(0.3457f, 0.3585f, 250.0f);
    EXPECT_EQ(plugin->measureAmbient(lux), 0);
    EXPECT_DOUBLE_EQ(lux, 250.0);
    sdk->samples = 0;
    EXPECT_EQ(plugin->measureAmbient(lux), 1);
    sdk->samples = 1;

    // The one-call form asks for the ambient head first.
    ASSERT_EQ(plugin->mSetMeasurementType(50), 0);
    host.answers = {1};
    EXPECT_EQ(plugin->mMeasure(&xyz, nullptr, 1), kUUERR_userCanceled);
    sdk->queueReading(0.3457f, 0.3585f, 100.0f);
    host.kinds.clear();
    EXPECT_EQ(plugin->mMeasure(&xyz, nullptr, 7), 0);
    // Only the start is made as an ambient one: the type, and so the reading's scale, stay.
    EXPECT_NEAR(xyz.Y, 100.0f, 1e-3);
    EXPECT_EQ(record->measurementType, 50);
    EXPECT_EQ(host.kinds.back(), kINSTCallback_Measured);
    EXPECT_EQ(record->measureArgument, 7);
}

TEST_F(EyeOneTest, LibraryErrorsTranslated)
{
    struct Case {
        int32_t sdkCode;
        long expected;
    };
    const Case cases[] = {{12, kINST_notConnected}, {13, kINST_notCalibrated}, {54, kINST_notOnWhiteTile},
                          {10, kINST_deviceError},  {1, kINST_deviceError},    {99, kINST_deviceError}};
    connect();
    sdk->setText("LastErrorText", "lamp failure");
    sdk->setText("LastErrorNumber", "1F");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sdkCode);
        sdk->queueResult("I1_GetTriStimulus", c.sdkCode);
        XYZCol xyz{};
        EXPECT_EQ(read(xyz), c.expected);
        EXPECT_EQ(UUPluginInstrument_EyeOne::lastResult(), c.expected); // kept translated
        EXPECT_EQ(plugin->lastError(), "lamp failure");
        EXPECT_EQ(record->ready, 0);
    }
    // The USB power problem has its own text; a later success clears the text.
    sdk->queueResult("I1_TriggerMeasurement", 53);
    EXPECT_EQ(plugin->mStartMeasurement(), 53);
    EXPECT_EQ(plugin->lastError(), "Exception: Insufficient USB Voltage");
    XYZCol xyz{};
    EXPECT_EQ(read(xyz), 0);
    EXPECT_EQ(plugin->lastError(), "");
}

TEST_F(EyeOneTest, NotReadyInterruptedAndCancelled)
{
    connect();
    XYZCol xyz{9, 9, 9};
    EXPECT_EQ(plugin->mGetMeasurement(&xyz, nullptr), kINST_measurementNotReady);
    EXPECT_EQ(xyz.X, 0.0f);
    EXPECT_EQ(plugin->mCheckMeasurement(), kINST_notMeasuring);

    // The instrument never has a reading: the user cancels after three polls.
    sdk->samples = 0;
    host.abortAfterPolls = 3;
    EXPECT_EQ(plugin->mMeasure(&xyz, nullptr, 1), kINST_aborted);
    EXPECT_EQ(host.polls, 3);
    for (long result : {plugin->mConnect(), plugin->mStartMeasurement(), plugin->mCheckMeasurement(),
                        plugin->mCalibrate(98, false), plugin->mGetInfo()})
        EXPECT_EQ(result, kINST_aborted);
    // Disconnecting clears the abort; the host's "interrupt" answer ends a reading too.
    plugin->mDisconnect();
    connect();
    host.abortAfterPolls = -1;
    host.interruptPolls = true;
    EXPECT_EQ(plugin->mMeasure(&xyz, nullptr, 1), 0); // 7084, which the error rule reports as 0
    EXPECT_EQ(record->ready, 0);
}

TEST_F(EyeOneTest, InformationTextsAreBounded)
{
    connect();
    sdk->setText("SerialNumber", std::string(600, '7'));
    sdk->setText("SDKVersion", "");
    ASSERT_EQ(plugin->mGetInfo(), 0);
    EXPECT_EQ(strnlen(record->serialNumber, sizeof record->serialNumber), sizeof record->serialNumber - 1);
    EXPECT_STREQ(record->version, "not available");
    sdk->setText("SerialNumber", "1234567");
    ASSERT_EQ(plugin->mGetInfo(), 0);
    EXPECT_STREQ(record->serialNumber, "1234567");
}

TEST(EyeOneCorrection, AddedToTheFirstReadingOnly)
{
    instrumentWait = [](long) {};
    simsdk::Script& sdk = simsdk::useSimulated(i1ProSdk::i1Pro(), "simxrite", "I1");
    // A white measured at x 0.3357, y 0.3485: the correction is (+0.01, +0.01).
    simsdk::PluginFolder folder("i1Pro 2", "EyeOnePro2", "corrxyfile.txt",
                                "Reference File\nBEGIN_DATA_FORMAT\nSAMPLE_ID XYZ_X XYZ_Y XYZ_Z\nEND_DATA_FORMAT\n"
                                "BEGIN_DATA\n1 96.3256 100 90.6169\nEND_DATA\n");
    auto* plugin = folder.instrument();
    ASSERT_NE(plugin, nullptr);
    ASSERT_EQ(plugin->mConnect(), 0);
    const xyColor correction = UUPluginInstrument_EyeOne::chromaticityCorrection();
    EXPECT_NEAR(correction.x, 0.01f, 1e-4);
    EXPECT_NEAR(correction.y, 0.01f, 1e-4);

    struct Case {
        std::vector<float> Y;
        float x; // the result's chromaticity x
    };
    // A bright patch: corrected; a dim one: the corrected first averaged with an uncorrected second.
    const Case cases[] = {{{10.0f}, 0.31f}, {{4.0f, 4.0f}, 0.305f}};
    for (const Case& c : cases) {
        for (float Y : c.Y)
            sdk.queueReading(0.30f, 0.32f, Y);
        ASSERT_EQ(plugin->mStartMeasurement(), 0);
        ASSERT_EQ(plugin->mCheckMeasurement(), 0);
        XYZCol xyz{};
        ASSERT_EQ(plugin->mGetMeasurement(&xyz, nullptr), 0);
        float x = 0, y = 0, Y = 0;
        XYZ2xyY(xyz.X, xyz.Y, xyz.Z, &x, &y, &Y);
        EXPECT_NEAR(x, c.x, 1e-4) << c.Y.front();
    }
}

TEST_F(EyeOneTest, MeasuresThroughTheMeasuringObject)
{
    connect();
    mtMeasure& measuring = mtMeasure::sMEAS;
    measuring.setSensor(plugin);
    measuring.mWaitCallback = [](void*, long, bool, bool) {};
    sdk->queueReading(0.3127f, 0.329f, 1.0f); // a dim patch: three readings averaged
    sdk->queueReading(0.3127f, 0.329f, 1.2f);
    sdk->queueReading(0.3127f, 0.329f, 1.4f);
    XYZCol xyz{};
    bool measured = false;
    EXPECT_EQ(MT_StartMeasurement(false), 0);
    EXPECT_EQ(MT_GetMeasurement(&xyz, &measured), 0);
    EXPECT_TRUE(measured);
    EXPECT_NEAR(xyz.Y, 1.2f, 1e-4);
    // An instrument that stops answering fails the reading instead of giving a black one.
    sdk->setResult("I1_GetTriStimulus", 12);
    EXPECT_EQ(MT_StartMeasurement(false), 0);
    EXPECT_NE(MT_GetMeasurement(&xyz, &measured), 0);
    EXPECT_FALSE(measured);
    measuring.setSensor(nullptr);
    measuring.mWaitCallback = nullptr;
}
