// The EIZO sensors over a simulated EIZO monitor control library: the layer (missing
// library, the display of a monitor found by its serial, patch colours), the sensor
// plug-in listed as a bundle, and the direct driver.
#include <gtest/gtest.h>

#include "QOR_Instruments/UUPluginInstrument_EizoSwingSensor.h"
#include "QOR_Instruments/eizoSensor.h"
#include "QOR_Instruments/measurementsSet.h"
#include "simulatedVendorsSupport.h"

namespace {

// Tests, plug-in and driver meet on this one shared object, so whatever a test sets on it outlasts
// that test unless it is set again.
eizoSdk& sdk() { return eizoSdk::shared(); }

// Before each test SetUp selects the simulated library, empties the wait log and blackens the
// patch colours. Tests shape the monitors through state, and queue result codes or count library
// calls through script.
class EizoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        instrumentWait = [](long milliseconds) { gWaited.push_back(milliseconds); };
        gWaited.clear();
        script = &simsdk::useSimulated(sdk(), "simvendors", "EIZO");
        state = &simsdk::vendorsState(sdk()).eizo;
        // The patch colours are globals that the measuring code packs, so values from an earlier
        // test would otherwise end up in the next measurement.
        gPATCH_COLORS[0] = gPATCH_COLORS[1] = gPATCH_COLORS[2] = 0.0f;
    }

    // A monitor with the given sensors (swing, front, built-in).
    simsdk::EizoMonitor& addMonitor(bool swing, bool front, bool builtIn)
    {
        simsdk::EizoMonitor& m = state->monitors.emplace_back();
        m.serial = "2540" + std::to_string(state->monitors.size());
        m.hasSensor[kEizoSwingSensor] = swing;
        m.hasSensor[kEizoFrontSensor] = front;
        m.hasSensor[kEizoBuiltInSensor] = builtIn;
        return m;
    }

    static inline std::vector<long> gWaited;
    simsdk::Script* script = nullptr;
    simsdk::EizoState* state = nullptr;
};

// Drives the simulated library through the plug-in's entry points, with record showing the state
// the plug-in reports: connected, measuring and ready.
class EizoPluginTest : public EizoTest, protected simsdk::ListedPlugin<UUPluginInstrument_EizoSwingSensor> {
protected:
    void SetUp() override
    {
        EizoTest::SetUp();
        list("EizoSwingSensor", "EizoSwingSensor");
    }
    void TearDown() override
    {
        if (plugin)
            plugin->mDisconnect();
    }
};

class EizoDriverTest : public EizoTest {
protected:
    void SetUp() override
    {
        EizoTest::SetUp();
        driver.init("Eizo Sensor", "Eizo Sensor", qorVector2{250.0f, 250.0f}, "");
    }
    void TearDown() override { driver.disconnect(); }

    eizoSensor driver;
};

} // namespace

TEST(EizoLayer, MissingLibraryHasNoMonitorsAndAnswersErrors)
{
    simsdk::useMissing(sdk());
    EXPECT_FALSE(sdk().CreateEizoDevice());
    EXPECT_FALSE(initEizoDevices());
    EXPECT_FALSE(eizoDevicesInitialized());
    EXPECT_EQ(sdk().EnumMonitors(0), nullptr);
    EM_SensorHandle sensor = nullptr;
    EXPECT_FALSE(sdk().HasSwingSensor(nullptr, &sensor));
    // Non-zero values give the later check its meaning: the failed call must write zeros. The
    // display id below follows the opposite rule and keeps the caller's 7.
    double xyz[3] = {1.0, 1.0, 1.0};
    EXPECT_EQ(sdk().MeasureXYZ(nullptr, xyz), kVendorSdkMissing);
    EXPECT_EQ(xyz[1], 0.0);
    uint32_t id = 7;
    EXPECT_NE(sdk().GetDisplayIDForMac(nullptr, &id), 0);
    EXPECT_EQ(id, 7u);
    EXPECT_EQ(vendorSdk_defaultLibraryNames("EizMonCtrl").front(), "libEizMonCtrl.so");
}

TEST(EizoLayer, PatchColourPacksIntegerPartsOfEachComponent)
{
    struct Case {
        float r, g, b;
        uint64_t packed;
    };
    // Each component takes 16 bits: red from bit 0, green from bit 16, blue from bit 32. The
    // fraction is cut, not rounded, so 255.9 gives 255 and 0.5 gives 0; out-of-range values are
    // clamped, so -3 gives 0 and 70000 gives 65535. Blue is cast to uint64_t first because
    // shifting a 32-bit value by 32 is undefined.
    const Case cases[] = {
        {255.0f, 128.0f, 0.0f, 255u | (128u << 16)},
        {255.9f, 0.5f, 17.2f, 255u | (uint64_t(17) << 32)},
        {-3.0f, 70000.0f, 1.0f, (uint64_t(65535) << 16) | (uint64_t(1) << 32)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EM_packPatchColor(c.r, c.g, c.b), c.packed) << c.r << " " << c.g << " " << c.b;
}

TEST_F(EizoTest, DisplayOfAMonitorIsFoundByItsSerial)
{
    addMonitor(true, false, false).serial = "21937001";
    // This monitor cannot report a serial, so its lookup has to fail before the finder is asked;
    // the asked list below proves that.
    addMonitor(true, false, false).supportsSerial = false;
    std::vector<std::string> asked;
    // The finder holds asked by reference and sits on the shared object, so it is removed further
    // down before that vector goes out of scope.
    sdk().setDisplayFinder([&](const std::string& serial, uint32_t& id) {
        asked.push_back(serial);
        if (serial != "21937001")
            return false;
        id = 0x1b4;
        return true;
    });
    uint32_t id = 0;
    EXPECT_EQ(sdk().GetDisplayIDForMac(sdk().EnumMonitors(0), &id), 0);
    EXPECT_EQ(id, 0x1b4u);
    id = 0;
    EXPECT_EQ(sdk().GetDisplayIDForMac(sdk().EnumMonitors(1), &id), kEM_ErrNoDisplay);
    EXPECT_EQ(id, 0u);
    state->monitors[0].serial = "99999999";
    EXPECT_EQ(sdk().GetDisplayIDForMac(sdk().EnumMonitors(0), &id), kEM_ErrNoDisplay);
    EXPECT_EQ(asked, (std::vector<std::string>{"21937001", "99999999"}));
    sdk().setDisplayFinder(nullptr);

    // A serial longer than the size the library gave is cut there, never read past.
    state->monitors[0].serial = std::string(40, '7');
    char buffer[9];
    // Nine bytes hold eight digits and the terminator, so 40 sevens come back as eight.
    EXPECT_EQ(sdk().GetSerial(sdk().EnumMonitors(0), buffer, sizeof buffer), 0);
    EXPECT_EQ(std::string(buffer), std::string(8, '7'));
}

TEST_F(EizoTest, DeviceListIsCreatedOnce)
{
    state->createOk = false;
    EXPECT_FALSE(initEizoDevices());
    state->createOk = true;
    EXPECT_TRUE(initEizoDevices());
    EXPECT_TRUE(initEizoDevices());
    // Only the failed attempt and the successful one reach the library; the third call is answered
    // from the remembered success. A failure is not remembered, so a later try can still succeed.
    EXPECT_EQ(script->count("EM_CreateEizoDevice"), 2);
    EXPECT_TRUE(eizoDevicesInitialized());
}

TEST_F(EizoPluginTest, ConnectTakesTheFirstSensorKindFound)
{
    struct Case {
        bool swing, front, builtIn;
        bool connected;
        int32_t kind;
    };
    const Case cases[] = {
        {true, false, true, true, kEizoSwingSensor}, // swing before built-in
        {false, true, true, true, kEizoBuiltInSensor},
        {false, true, false, true, kEizoFrontSensor},
        {false, false, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        state->monitors.clear();
        addMonitor(c.swing, c.front, c.builtIn);
        // A missing sensor is not an error here: mConnect still returns 0, and only the connected
        // state tells the two outcomes apart.
        EXPECT_EQ(plugin->mConnect(), 0);
        EXPECT_EQ(record->connected, c.connected ? 1 : 0);
        EXPECT_EQ(plugin->mIsConnected(), c.connected);
        if (c.connected) {
            EXPECT_EQ(UUPluginInstrument_EizoSwingSensor_kind(), c.kind);
        }
        plugin->mDisconnect();
    }
    // Totals over all four rows. Two rows have a built-in sensor but one initialisation is made,
    // so having the sensor is not enough to start it.
    EXPECT_EQ(script->count("EM_InitializeBuiltInCalibrationSensor"), 1);
    EXPECT_EQ(script->count("EM_UpdateBlackCancellationParameter"), 1);

    // No monitor at the record's display index.
    record->displayIndex = 3;
    EXPECT_EQ(plugin->mConnect(), 0);
    EXPECT_FALSE(plugin->mIsConnected());
    EXPECT_EQ(plugin->mSetAperture(kINSTFeature_apertureLCD), kINST_notConnected);
}

TEST_F(EizoPluginTest, BuiltInAndFrontSensorsArePassedThePatchColour)
{
    for (const bool builtIn : {true, false}) {
        SCOPED_TRACE(builtIn);
        state->monitors.clear();
        simsdk::EizoMonitor& m = addMonitor(false, !builtIn, builtIn);
        ASSERT_EQ(plugin->mConnect(), 0);
        EXPECT_EQ(plugin->mSetAperture(12345), 0);
        gPATCH_COLORS[0] = 255.9f;
        gPATCH_COLORS[1] = 128.0f;
        gPATCH_COLORS[2] = 0.0f;
        state->readings = {{{95.0, 100.0, 108.0}}};
        XYZCol xyz{};
        // The order start, check, get matters: the check takes the reading and the get only hands
        // it over.
        ASSERT_EQ(plugin->mStartMeasurement(), 0);
        EXPECT_EQ(plugin->mCheckMeasurement(), 0);
        EXPECT_EQ(plugin->mGetMeasurement(&xyz, nullptr), 0);
        EXPECT_FLOAT_EQ(xyz.Y, 100.0f);
        ASSERT_EQ(m.patches.size(), 1u);
        EXPECT_EQ(m.patches[0], 255u | (128u << 16));
        if (builtIn) {
            EXPECT_EQ(m.patchModes, std::vector<int32_t>{8});
        }
        plugin->mDisconnect();
        // Status 1 means parked, 0 in position. m is still valid because the list is cleared only
        // at the next round.
        EXPECT_EQ(m.status[builtIn ? kEizoBuiltInSensor : kEizoFrontSensor], 1); // parked again
    }
}

TEST_F(EizoPluginTest, StartBringsEachSensorKindIntoPosition)
{
    // Swing sensor parked: correlation cancelled around the initialisation; a failed
    // calculation restores the factory correlation and initialises once more.
    simsdk::EizoMonitor& m = addMonitor(true, false, false);
    ASSERT_EQ(plugin->mConnect(), 0);
    // A queued result serves one call, so the first initialisation fails and the repeat succeeds.
    script->queueResult("EM_InitializeSwingSensor", kEM_ErrFailedCalculate);
    EXPECT_EQ(plugin->mStartMeasurement(), 0);
    EXPECT_EQ(script->count("EM_InitializeSwingSensor"), 2);
    EXPECT_EQ(script->count("EM_RestoreFactoryCorrelationData"), 1);
    EXPECT_EQ(script->count("EM_CancelCorrelation"), 2);
    EXPECT_EQ(m.status[kEizoSwingSensor], 0);
    EXPECT_EQ(record->measuring, 1);
    EXPECT_EQ(gWaited.front(), 500);

    // Any other initialisation failure fails the start at once.
    m.status[kEizoSwingSensor] = 1;
    record->measuring = 0;
    // Only kEM_ErrFailedCalculate earns a restore and a repeat; this code comes back as
    // kINST_deviceError.
    script->queueResult("EM_InitializeSwingSensor", 5);
    EXPECT_EQ(plugin->mStartMeasurement(), kINST_deviceError);
    EXPECT_EQ(record->measuring, 0);
    EXPECT_EQ(m.status[kEizoSwingSensor], 1);
    plugin->mDisconnect();

    // A built-in sensor already in position is asked three times, then measured.
    state->monitors.clear();
    simsdk::EizoMonitor& b = addMonitor(false, false, true);
    b.status[kEizoBuiltInSensor] = 0;
    ASSERT_EQ(plugin->mConnect(), 0);
    // Drops the waits logged by the connect and the swing starts, leaving only those of the start
    // below.
    gWaited.clear();
    EXPECT_EQ(plugin->mStartMeasurement(), 0);
    EXPECT_EQ(script->count("EM_GetBuiltInCalibrationSensorStatus"), 3);
    EXPECT_EQ(gWaited, (std::vector<long>{100, 100, 100}));
    EXPECT_EQ(plugin->mCheckMeasurement(), 0);
    EXPECT_EQ(record->ready, 1);
}

TEST_F(EizoPluginTest, FailedReadingLeavesReadyClear)
{
    addMonitor(true, false, false);
    ASSERT_EQ(plugin->mConnect(), 0);
    ASSERT_EQ(plugin->mStartMeasurement(), 0);
    state->readings = {{{1.0, 2.0, 3.0}}};
    // The library's own code is not passed on: the plug-in answers kINST_deviceError.
    script->queueResult("EM_MeasureXYZ", 0x2A);
    EXPECT_EQ(plugin->mCheckMeasurement(), kINST_deviceError);
    EXPECT_EQ(record->ready, 0);
    XYZCol xyz{};
    EXPECT_EQ(plugin->mGetMeasurement(&xyz, nullptr), kINST_measurementNotReady);
    // No new start is needed. A failed reading leaves the measurement running, so checking again
    // can succeed.
    EXPECT_EQ(plugin->mCheckMeasurement(), 0);
    EXPECT_EQ(plugin->mGetMeasurement(&xyz, nullptr), 0);
    EXPECT_FLOAT_EQ(xyz.Z, 3.0f);
}

TEST_F(EizoDriverTest, ConnectFindsTheSensorOfTheDisplayIndex)
{
    addMonitor(false, false, false);
    addMonitor(true, false, true);
    EXPECT_FALSE(driver.connect()); // index 0: a monitor without sensors
    driver.setDisplayIndex(1);
    EXPECT_TRUE(driver.connect());
    EXPECT_EQ(driver.sensorKind(), kEizoSwingSensor);
    EXPECT_EQ(driver.measurementType(), 50);
    EXPECT_TRUE(driver.isAutomatic());
    double lux = 3.0;
    EXPECT_FALSE(driver.measureAmbient(lux));
    EXPECT_EQ(lux, 3.0);
    EXPECT_TRUE(driver.calibrate());
    EXPECT_TRUE(driver.isCalibrated());
    driver.disconnect();
    EXPECT_EQ(state->monitors[1].status[kEizoSwingSensor], 1);
    // Two monitors exist, so index 5 finds none. The driver reports this by returning false, where
    // the plug-in returns 0 and stays unconnected.
    driver.setDisplayIndex(5);
    EXPECT_FALSE(driver.connect());
}

TEST_F(EizoDriverTest, MeasuresThePatchOnScreenAndRetriesFailedReadings)
{
    simsdk::EizoMonitor& m = addMonitor(false, false, true);
    ASSERT_TRUE(driver.connect());
    gPATCH_COLORS[0] = 255.0f;
    gPATCH_COLORS[1] = 128.0f;
    gPATCH_COLORS[2] = 0.0f;
    state->readings = {{{40.0, 42.0, 44.0}}};
    // One failed call, then normal readings. The simulated monitor logs the patch for the failed
    // call too, hence two equal entries in patches.
    script->queueResult("EM_MeasureXYZWithPatchEx", 3);
    XYZCol xyz{};
    EXPECT_TRUE(driver.measure(&xyz, nullptr));
    EXPECT_FLOAT_EQ(xyz.Y, 42.0f);
    EXPECT_EQ(m.patches, (std::vector<uint64_t>{255u | (128u << 16), 255u | (128u << 16)}));

    // Readings that keep failing end at the check limit.
    script->setResult("EM_MeasureXYZWithPatchEx", 3);
    EXPECT_FALSE(driver.measure(&xyz, nullptr));
    EXPECT_EQ(driver.errorCode(), kINST_notMeasuring);
    EXPECT_FALSE(driver.measurementReady());
    // The first measure made two calls, so the failing one made exactly kCheckLimit.
    EXPECT_EQ(m.patches.size(), 2u + eizoSensor::kCheckLimit);
}

TEST_F(EizoDriverTest, SwingSensorInitialisationFailureFailsTheStart)
{
    simsdk::EizoMonitor& m = addMonitor(true, false, false);
    ASSERT_TRUE(driver.connect());
    // One code for the first initialisation and one for the repeat after the factory restore. A
    // second failure ends the start, so the restore is done once.
    script->queueResult("EM_InitializeSwingSensor", kEM_ErrFailedCalculate);
    script->queueResult("EM_InitializeSwingSensor", kEM_ErrFailedCalculate);
    EXPECT_FALSE(driver.startMeasurement());
    EXPECT_EQ(script->count("EM_RestoreFactoryCorrelationData"), 1);
    EXPECT_EQ(m.status[kEizoSwingSensor], 1);
    // A new start gets a fresh recovery: this single failure is absorbed by the repeat and the
    // sensor ends in position.
    script->queueResult("EM_InitializeSwingSensor", kEM_ErrFailedCalculate);
    EXPECT_TRUE(driver.startMeasurement());
    EXPECT_EQ(m.status[kEizoSwingSensor], 0);
}
