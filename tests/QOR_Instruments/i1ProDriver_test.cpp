// The i1Pro and i1Pro 3 direct drivers over the simulated X-Rite library: connecting with
// and without a device or library, measurement types and calibration, dark-patch
// averaging, the check limit, cancel, and the library's error texts.
#include <gtest/gtest.h>

#include <memory>

#include "QOR_Instruments/UUPluginInstrument_SDK.h"
#include "QOR_Instruments/i1ProDriver.h"
#include "QOR_Instruments/instrumentPlugins.h"
#include "QOR_Instruments/mtMeasure.h"
#include "platform/vendorsdk/xriteSdk.h"
#include "simulatedSdkSupport.h"

namespace {

// Runs the two direct drivers against a simulated vendor library and checks both their answers and
// the library calls they made. Most tests build a DriverSetUp, which puts the simulated library
// behind the SDK layer and then makes and initialises the driver. A test scripts readings, result
// codes or refusals through sdk, calls the driver, and compares the outcome with the script's call
// counts and options. The cancel flag and instrumentWait are shared by the whole process, so the
// set-up sets both before a driver is used. The last test reaches the same drivers through the
// list of supported instruments.
template <typename Driver>
struct DriverSetUp {
    DriverSetUp(i1ProSdk& layer, const char* scriptName)
        : sdk(simsdk::useSimulated(layer, "simxrite", scriptName)), driver(std::make_unique<Driver>())
    {
        // The wait hook returns at once, so pauses made through it cost the tests no time.
        instrumentWait = [](long) {};
        MT_SetCancel(false);
        driver->init("i1Pro", "i1Pro", qorVector2{0, 0}, "");
    }
    // Runs even when a failed ASSERT leaves a test early, so a cancel set there can't reach the
    // next test.
    ~DriverSetUp() { MT_SetCancel(false); }
    // Declared before driver because members are initialised in this order: the simulated library
    // must be in place before the driver is made.
    simsdk::Script& sdk;
    std::unique_ptr<Driver> driver;
};

} // namespace

TEST(i1ProDriver, Connect)
{
    DriverSetUp<i1Pro> t(i1ProSdk::i1Pro(), "I1");
    t.sdk.present = false;
    EXPECT_FALSE(t.driver->connect());
    EXPECT_EQ(t.driver->errorCode(), kINST_notConnected);
    // The same driver object is used again: a failed connect must not keep a later one from
    // succeeding.
    t.sdk.present = true;
    ASSERT_TRUE(t.driver->connect());
    EXPECT_EQ(t.driver->measurementType(), 50);
    EXPECT_TRUE(t.driver->blackCalibrationRequired());
    EXPECT_EQ(t.sdk.option("MeasurementMode"), "EmissionSpot");
    EXPECT_FLOAT_EQ(t.driver->suspectedTimeout(), 4.0f);

    // An instrument in use elsewhere: the library's code and its text.
    t.driver->disconnect();
    // Queued for one function by name. The disconnect above makes connect open the device again
    // and so meet this code.
    t.sdk.queueResult("I1_OpenDevice", 51);
    EXPECT_FALSE(t.driver->connect());
    EXPECT_EQ(t.driver->errorCode(), 51);
    EXPECT_EQ(t.driver->error(), "the device is already in use by another application");
}

TEST(i1ProDriver, MissingLibraryMeansNoDevice)
{
    DriverSetUp<i1Pro> t(i1ProSdk::i1Pro(), "I1");
    // Replaces the simulated library that the set-up has just installed, so the driver is
    // initialised but finds no library from here on.
    simsdk::useMissing(i1ProSdk::i1Pro());
    // Both outputs start non-zero, so the zeros checked at the end show that the failed
    // measurements cleared them.
    XYZCol xyz{1, 1, 1};
    double lux = 3;
    EXPECT_FALSE(t.driver->connect());
    EXPECT_EQ(t.driver->errorCode(), kINST_notConnected);
    for (bool result : {t.driver->calibrate(), t.driver->setMeasurementType(50), t.driver->measure(&xyz, nullptr),
                        t.driver->measureAmbient(lux), t.driver->calibrateAmbient()}) {
        EXPECT_FALSE(result);
        EXPECT_EQ(t.driver->errorCode(), kINST_notConnected);
    }
    EXPECT_EQ(xyz.Y, 0.0f);
    EXPECT_EQ(lux, 0.0);
}

TEST(i1ProDriver, TypesAndCalibration)
{
    DriverSetUp<i1Pro> t(i1ProSdk::i1Pro(), "I1");
    ASSERT_TRUE(t.driver->connect());
    ASSERT_TRUE(t.driver->calibrate());
    EXPECT_EQ(t.sdk.count("I1_Calibrate"), 1);
    EXPECT_TRUE(t.driver->calibrate());
    EXPECT_EQ(t.sdk.count("I1_Calibrate"), 1); // nothing required: no new calibration
    // Choosing the type already in force asks for no new calibration; changing to 52 does.
    EXPECT_TRUE(t.driver->setMeasurementType(50));
    EXPECT_FALSE(t.driver->blackCalibrationRequired());
    EXPECT_TRUE(t.driver->setMeasurementType(52));
    EXPECT_TRUE(t.driver->blackCalibrationRequired());
    EXPECT_EQ(t.sdk.option("MeasurementMode"), "AmbientLightSpot");
    EXPECT_TRUE(t.driver->calibrate());
    EXPECT_EQ(t.sdk.count("I1_Calibrate"), 2); // the new type is calibrated for
    EXPECT_FALSE(t.driver->setMeasurementType(51));
    EXPECT_EQ(t.driver->errorCode(), kINST_invalidMeasType);
    // Without the ambient head setting the instrument measures ambient light as emission.
    t.sdk.refuseOption("MeasurementMode", "AmbientLightSpot", 10);
    EXPECT_TRUE(t.driver->setMeasurementType(52));
    EXPECT_EQ(t.sdk.option("MeasurementMode"), "EmissionSpot");
    // A refused calibration keeps the code with its text.
    t.driver->setMeasurementType(50);
    // The change from 52 back to 50 makes a calibration due again. Without it calibrate would
    // return true, as on its second call above, and never meet the 54.
    t.sdk.queueResult("I1_Calibrate", 54);
    EXPECT_FALSE(t.driver->calibrate());
    EXPECT_EQ(t.driver->errorCode(), 54);
    // A failed calibration must not leave the driver reporting that one is still running.
    EXPECT_FALSE(t.driver->calibrating());
}

TEST(i1ProDriver, DarkPatchesAveragedAndAmbientScaled)
{
    struct Case {
        std::vector<float> Y;
        int readings;
        float expected;
    };
    // The darker the first reading, the more are averaged: 6.0 stands alone, 4.0 and 3.0 give 7.0
    // / 2 = 3.5, and 1.0, 1.5 and 2.0 give 4.5 / 3 = 1.5.
    const Case cases[] = {
        {{6.0f}, 1, 6.0f}, {{4.0f, 3.0f}, 2, 3.5f}, {{1.0f, 1.5f, 2.0f}, 3, 1.5f}, {{2.0f, 3.5f}, 2, 2.75f}};
    DriverSetUp<i1Pro> t(i1ProSdk::i1Pro(), "I1");
    ASSERT_TRUE(t.driver->connect());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Y.front());
        // The script's counts run on through all the cases, so each case compares against its own
        // starting count.
        const int before = t.sdk.count("I1_GetTriStimulus");
        for (float Y : c.Y)
            t.sdk.queueReading(0.3127f, 0.329f, Y);
        XYZCol xyz{};
        SPECTRUM spectrum{};
        // Seeded so that the zero expected below proves measure cleared the spectrum rather than
        // left it alone.
        spectrum.values[3] = 7.0;
        ASSERT_TRUE(t.driver->measure(&xyz, &spectrum));
        EXPECT_EQ(t.sdk.count("I1_GetTriStimulus") - before, c.readings);
        EXPECT_NEAR(xyz.Y, c.expected, 1e-4);
        EXPECT_EQ(spectrum.values[3], 0.0); // this driver reads no spectra
    }
    ASSERT_TRUE(t.driver->setMeasurementType(52));
    t.sdk.queueReading(0.3457f, 0.3585f, 300.0f);
    XYZCol xyz{};
    ASSERT_TRUE(t.driver->measure(&xyz, nullptr));
    // For type 52 the reading is divided by 3.14 twice: 300 / 3.14 is about 95.54, and again about
    // 30.43. The constant matters, since a full-precision pi would give about 30.40, outside the
    // tolerance.
    EXPECT_NEAR(xyz.Y, 300.0f / 3.14f / 3.14f, 1e-3);
    double lux = 0;
    t.sdk.queueReading(0.3457f, 0.3585f, 120.0f);
    EXPECT_TRUE(t.driver->measureAmbient(lux));
    // measureAmbient gives the library's Y unscaled, where measure in this type would turn 120
    // into about 12.17.
    EXPECT_DOUBLE_EQ(lux, 120.0);
    EXPECT_EQ(t.driver->measurementType(), 52);
}

TEST(i1ProDriver, CheckLimitCancelAndErrors)
{
    DriverSetUp<i1Pro> t(i1ProSdk::i1Pro(), "I1");
    ASSERT_TRUE(t.driver->connect());
    XYZCol xyz{};
    // A reading that never arrives: eight checks, then "not measuring".
    t.sdk.samples = 0;
    EXPECT_FALSE(t.driver->measure(&xyz, nullptr));
    EXPECT_EQ(t.driver->errorCode(), kINST_notMeasuring);
    // Each check asks for the sample count once, so this call count equals the number of checks
    // made.
    EXPECT_EQ(t.sdk.count("I1_GetNumberOfAvailableSamples"), i1Pro::kCheckLimit);
    t.driver->disconnect();
    ASSERT_TRUE(t.driver->connect());
    // Cancelled: 8014.
    MT_SetCancel(true);
    // There are still no samples here, so the code tells the two endings apart: a cancel gives
    // kINST_aborted, not kINST_notMeasuring.
    EXPECT_FALSE(t.driver->measure(&xyz, nullptr));
    EXPECT_EQ(t.driver->errorCode(), kINST_aborted);
    MT_SetCancel(false);
    // The library's codes keep their texts; 1 takes the library's own text.
    struct Case {
        int32_t code;
        const char* text;
    };
    const Case cases[] = {
        {53, "a USB power problem was detected."},
        {13, "the device has not been calibrated or the calibration has expired"},
        {1, "lamp failure"},
        {99, "instrument unknown error"},
    };
    t.sdk.samples = 1;
    // The library's text is set for all four codes, yet only 1 shows it. 53 and 13 have texts of
    // their own, and 99 falls through to the unknown error.
    t.sdk.setText("LastErrorText", "lamp failure");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Tied to the reading function, so startMeasurement still succeeds and the check is the
        // first to meet the code.
        t.sdk.queueResult("I1_GetTriStimulus", c.code);
        ASSERT_TRUE(t.driver->startMeasurement());
        EXPECT_FALSE(t.driver->checkMeasurement());
        EXPECT_EQ(t.driver->errorCode(), c.code);
        // A starts-with test: rfind from position 0 can only match at the front, so text after the
        // expected part is allowed.
        EXPECT_EQ(t.driver->error().rfind(c.text, 0), 0u) << t.driver->error();
    }
    t.sdk.queueResult("I1_GetTriStimulus", 53);
    EXPECT_FALSE(t.driver->checkMeasurement());
    // The last result keeps a text apart from error(): for the same 53, error() speaks of a USB
    // power problem.
    EXPECT_EQ(t.driver->lastResult().errorText, "Exception: Insufficient USB Voltage");
    // Within measure a failed check is tried again, up to the limit.
    t.sdk.queueResult("I1_GetTriStimulus", 13);
    t.sdk.queueReading(0.3127f, 0.329f, 80.0f);
    // The first check takes the 13 and fails, the next takes the 80.0, and the earlier failure
    // doesn't spoil the result.
    EXPECT_TRUE(t.driver->measure(&xyz, nullptr));
    EXPECT_NEAR(xyz.Y, 80.0f, 1e-4);
}

TEST(i1Pro3Driver, DiffersFromTheI1Pro)
{
    // This driver has its own SDK layer and function prefix, so counts and queued results must be
    // named with I1PRO3.
    DriverSetUp<i1Pro3> t(i1ProSdk::i1Pro3(), "I1PRO3");
    // A refused precision calibration still leaves the driver connected, in display mode.
    t.sdk.refuseOption("PrecisionCalibration", "1", 10);
    ASSERT_TRUE(t.driver->connect());
    EXPECT_TRUE(t.driver->connected());
    EXPECT_EQ(t.driver->measurementType(), 50);
    // No fallback for the ambient mode: the library's code.
    t.sdk.refuseOption("MeasurementMode", "AmbientLightSpot", 10);
    EXPECT_FALSE(t.driver->setMeasurementType(52));
    EXPECT_EQ(t.driver->errorCode(), 10);
    EXPECT_TRUE(t.driver->setMeasurementType(49));
    EXPECT_EQ(t.sdk.option("MeasurementMode"), "ReflectanceSpot");
    // Calibration: a trial trigger first; a throw from the library is a failure.
    ASSERT_TRUE(t.driver->setMeasurementType(50));
    // Counted after connecting and choosing the type, so only the trigger made by calibrate is
    // measured.
    const int triggers = t.sdk.count("I1PRO3_TriggerMeasurement");
    EXPECT_TRUE(t.driver->calibrate());
    EXPECT_EQ(t.sdk.count("I1PRO3_TriggerMeasurement"), triggers + 1);
    t.sdk.reset();
    ASSERT_TRUE(t.driver->setMeasurementType(49));
    // The driver has to turn the exception into false and a non-zero code; one that escaped would
    // fail the test.
    t.sdk.queueThrow("I1PRO3_Calibrate");
    EXPECT_FALSE(t.driver->calibrate());
    EXPECT_NE(t.driver->errorCode(), 0);
    // Missing library: no device.
    t.driver->release();
    simsdk::useMissing(i1ProSdk::i1Pro3());
    EXPECT_FALSE(t.driver->connect());
    EXPECT_EQ(t.driver->errorCode(), kINST_notConnected);
}

TEST(i1ProDriver, ListedFromTheDescriptionFolders)
{
    // No DriverSetUp here, because the list makes the drivers; both layers need the simulated
    // library before either driver connects.
    simsdk::Script& sdk = simsdk::useSimulated(i1ProSdk::i1Pro(), "simxrite", "I1");
    simsdk::useSimulated(i1ProSdk::i1Pro3(), "simxrite", "I1PRO3");
    instrumentWait = [](long) {};
    lumivane_test::TempDir temp;
    // The result isn't checked, since it is false when the process has already registered the
    // instruments.
    registerInstrumentPlugins(); // as the client does at start
    temp.write("Instruments/05i1Pro2.def/manifest.txt", "name=i1Pro 2\nuiname=X-Rite i1Pro 2\n");
    temp.write("Instruments/06i1Pro3.def/manifest.txt", "name=i1Pro 3\nuiname=X-Rite i1Pro 3\n");
    instrument::enumerateSupportedInstruments((temp.path() / "Instruments").string());
    // The cast gives null both for a name not listed and for a driver of another type, so the null
    // checks below cover both.
    auto* pro2 = dynamic_cast<i1Pro*>(instrument::getByUIname("X-Rite i1Pro 2"));
    auto* pro3 = dynamic_cast<i1Pro3*>(instrument::getByUIname("X-Rite i1Pro 3"));
    ASSERT_NE(pro2, nullptr);
    ASSERT_NE(pro3, nullptr);
    sdk.queueReading(0.3127f, 0.329f, 90.0f);
    ASSERT_TRUE(pro2->connected()); // connects on demand
    XYZCol xyz{};
    EXPECT_TRUE(pro2->measure(&xyz, nullptr));
    EXPECT_NEAR(xyz.Y, 90.0f, 1e-4);
    EXPECT_TRUE(pro3->connect());
    pro2->release();
    pro3->release();
    // Deletes the listed drivers, so pro2 and pro3 must not be used after this; their own release
    // calls come first.
    instrument::releaseInstruments();
}
