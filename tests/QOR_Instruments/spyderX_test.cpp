// The Spyder drivers over the simulated colorimeter library: start-up values and monitor
// types, thousandths, the settling limit of eight, retried readings and the error names,
// ambient light, and a missing library.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "QOR_Instruments/UUPluginInstrument.h"
#include "QOR_Instruments/mtMeasure.h"
#include "QOR_Instruments/spyderX.h"
#include "platform/vendorsdk/datacolorSdk.h"
#include "simsdk/simColorimeterSupport.h"

namespace {

using Reading = simColorimeter::Reading;

struct Twin {
    const char* name;
    std::unique_ptr<spyderX> (*make)();
    datacolorSdk& (*sdk)();
    const char* prefix;
    int32_t startup;
};

const Twin kTwins[] = {
    {"SpyderX", [] { return std::unique_ptr<spyderX>(new spyderX); }, datacolorSdk::spyderX, "DCX", 2560},
    {"SpyderPro", [] { return std::unique_ptr<spyderX>(new spyderPro); }, datacolorSdk::spyder24, "DC24", 2571},
};

} // namespace

TEST(SpyderDrivers, ConnectStartsAndChoosesTheCalibration)
{
    simsdk::PauseRecorder pauses;
    spyderX::sMonitorType = 3; // the RGB LED option, for the SpyderX only
    for (const Twin& twin : kTwins) {
        SCOPED_TRACE(twin.name);
        simColorimeter& sim = simsdk::useColorimeter(twin.sdk());
        sim.ambientLevels = {{1, 12}, {1, 14}};
        pauses.pauses().clear();
        auto driver = twin.make();
        driver->init(twin.name, twin.name, {0, 0}, "");
        EXPECT_TRUE(driver->connect());
        EXPECT_EQ(sim.startupValue, twin.startup);
        EXPECT_EQ(sim.calibration, std::string(twin.name) == "SpyderX" ? 3 : 2);
        EXPECT_EQ(pauses.pauses(), (std::vector<long>{1000, 1000}));
        EXPECT_EQ(sim.count(std::string(twin.prefix) + "_ReadAmbientLightLevel"), 2);
        // measureAmbient reconnects and reports the level read then.
        sim.ambientLevels = {{1, 20}, {1, 21}};
        double lux = 0.0;
        EXPECT_TRUE(driver->measureAmbient(lux));
        EXPECT_EQ(lux, 21.0);
        // A reconnect that cannot read the level: false, lux 0.
        sim.ambientLevels = {{1, 20}, {0, 0}};
        EXPECT_FALSE(driver->measureAmbient(lux));
        EXPECT_EQ(lux, 0.0);
        EXPECT_EQ(driver->errorCode(), 0);
        // A start-up failure fails without an error code.
        sim.results[std::string(twin.prefix) + "_Startup"] = {0};
        driver->disconnect();
        EXPECT_FALSE(driver->connect());
        EXPECT_EQ(driver->errorCode(), 0);
        // The probe connects, disconnects and keeps the flag.
        EXPECT_TRUE(driver->connected());
        EXPECT_FALSE(sim.started);
        driver->release();
    }
    spyderX::sMonitorType = 2;
}

TEST(SpyderDrivers, MissingLibraryOrRoutineMeansNoDevice)
{
    for (const Twin& twin : kTwins)
        for (bool partial : {false, true}) {
            SCOPED_TRACE(std::string(twin.name) + (partial ? " partial" : " missing"));
            if (partial)
                simsdk::usePartialColorimeter(twin.sdk());
            else
                simsdk::useMissing(twin.sdk());
            auto driver = twin.make();
            driver->init(twin.name, twin.name, {0, 0}, "");
            EXPECT_FALSE(driver->connect());
            EXPECT_EQ(driver->errorCode(), kINST_notConnected);
            EXPECT_FALSE(driver->checkMeasurement());
            EXPECT_EQ(driver->errorCode(), kINST_notConnected);
        }
}

TEST(SpyderDrivers, ReadingsSettleWithinTheCheckLimit)
{
    simsdk::PauseRecorder pauses;
    struct Case {
        const char* what;
        std::vector<Reading> readings;
        double drift;
        bool ok;
        int reads;
        XYZCol xyz;
    };
    const Case cases[] = {
        {"thousandths", {{1, 120500, 130250, 95125}}, 0, true, 2, {120.5f, 130.25f, 95.125f}},
        {"0.1 apart", {{1, 40000, 50000, 30000}, {1, 40120, 50150, 30090}}, 0, true, 2, {40.12f, 50.15f, 30.09f}},
        // Keeps moving: eight new readings, the eighth kept.
        {"keeps moving", {{1, 40000, 20000, 30000}}, 1000, true, 9, {40.0f, 28.0f, 30.0f}},
        {"a failed reading retried",
         {{1, 40000, 50000, 30000}, {0, 0, 0, 0}, {1, 40000, 50000, 30000}},
         0,
         true,
         3,
         {40.0f, 50.0f, 30.0f}},
        {"failed twice", {{1, 40000, 50000, 30000}, {0, 0, 0, 0}, {0, 0, 0, 0}}, 0, false, 3, {0, 0, 0}},
    };
    for (const Twin& twin : kTwins)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(twin.name) + " " + c.what);
            simColorimeter& sim = simsdk::useColorimeter(twin.sdk());
            sim.ambientLevels = {{1, 1}, {1, 1}};
            auto driver = twin.make();
            driver->init(twin.name, twin.name, {0, 0}, "");
            ASSERT_TRUE(driver->connect());
            EXPECT_FALSE(driver->checkMeasurement());
            EXPECT_EQ(driver->errorCode(), kINST_notMeasuring);
            sim.dcxyz = {c.readings.begin(), c.readings.end()};
            sim.drift = c.drift;
            sim.detailedError = 65542;
            driver->clearError();
            ASSERT_TRUE(driver->startMeasurement());
            EXPECT_EQ(driver->checkMeasurement(), c.ok);
            EXPECT_EQ(sim.xyzReads, c.reads);
            if (!c.ok) {
                EXPECT_EQ(driver->errorCode(), 65542);
                EXPECT_EQ(driver->error(), std::string(twin.prefix) + "_ERROR_TIMEOUT");
            }
            XYZCol xyz{};
            EXPECT_EQ(driver->getMeasurement(&xyz, nullptr), c.ok);
            EXPECT_NEAR(xyz.X, c.xyz.X, 1e-3);
            EXPECT_NEAR(xyz.Y, c.xyz.Y, 1e-3);
            EXPECT_NEAR(xyz.Z, c.xyz.Z, 1e-3);
            driver->release();
        }
}

TEST(SpyderDrivers, ErrorNames)
{
    spyderPro pro;
    spyderX x;
    const std::tuple<int, const char*, const char*> cases[] = {
        {65537, "DCX_ERROR_NOT_INITIALIZED", "DC24_ERROR_NOT_INITIALIZED"},
        {65557, "DCX_ERROR_BAD_CHECKSUM_USB", "DC24_ERROR_BAD_CHECKSUM_USB"},
        {131081, "DCX_WARNING_CHECKSUM_FAILED", "DC24_WARNING_CHECKSUM_FAILED"},
        {8009, "instrument measurement not ready", "instrument measurement not ready"},
        {65543, "instrument unknown error", "instrument unknown error"},
    };
    for (const auto& [code, xName, proName] : cases) {
        x.setError(code);
        pro.setError(code);
        EXPECT_EQ(x.error(), xName);
        EXPECT_EQ(pro.error(), proName);
        EXPECT_EQ(pro.errorCode(), code);
    }
}

TEST(SpyderDrivers, MeasureEndsAtTheFirstFailingCheck)
{
    simsdk::PauseRecorder pauses;
    simColorimeter& sim = simsdk::useColorimeter(datacolorSdk::spyderX());
    sim.ambientLevels = {{1, 1}, {1, 1}};
    spyderX driver;
    driver.init("SpyderX", "SpyderX", {0, 0}, "");
    ASSERT_TRUE(driver.connect());
    sim.dcxyz = {{1, 40000, 50000, 30000}};
    XYZCol xyz{};
    EXPECT_TRUE(driver.measure(&xyz, nullptr));
    EXPECT_NEAR(xyz.Y, 50.0f, 1e-3);
    sim.dcxyz = {{0, 0, 0, 0}, {0, 0, 0, 0}};
    sim.xyzReads = 0;
    EXPECT_FALSE(driver.measure(&xyz, nullptr));
    EXPECT_EQ(sim.xyzReads, 2);
    // A cancel between readings ends the check with 8014.
    sim.dcxyz = {{1, 40000, 20000, 30000}};
    sim.drift = 1000;
    sim.xyzReads = 0;
    sim.onReading = [](int reading) {
        if (reading == 3)
            mtMeasure::sMEAS.setCancel(true);
    };
    EXPECT_FALSE(driver.measure(&xyz, nullptr));
    EXPECT_EQ(driver.errorCode(), kINST_aborted);
    EXPECT_EQ(sim.xyzReads, 3);
    sim.onReading = nullptr;
    mtMeasure::sMEAS.setCancel(false);
    driver.release();
}
