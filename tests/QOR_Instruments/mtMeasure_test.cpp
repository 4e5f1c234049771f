// The shared measuring object: no device, cancel, retries with their pauses, busy
// instruments polled with a pause and within a bound, the chromaticity correction, the
// spectral form and the patch messages.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "QOR_Instruments/UUPluginInstrument.h"
#include "support/fixedSetUpDriver.h"
#include "QOR_Instruments/instrument.h"
#include "QOR_Instruments/mtMeasure.h"

namespace {

// A plug-in that answers from a script of check results (the last one repeats).
class ScriptedSensor : public UUPluginInstrument {
public:
    std::vector<long> checks;
    size_t checkCalls = 0;
    int starts = 0;
    XYZCol reading{20.0f, 21.0f, 22.0f};
    long mStartMeasurement() override
    {
        ++starts;
        return 0;
    }
    long mCheckMeasurement() override
    {
        const long r = checks.empty() ? 0 : checks[std::min(checkCalls, checks.size() - 1)];
        ++checkCalls;
        return r;
    }
    long mGetMeasurement(XYZCol* xyz, SPECTRUM*) override
    {
        const long last = checks.empty() ? 0 : checks[std::min(checkCalls, checks.size()) - 1];
        if (last)
            return last;
        if (xyz)
            *xyz = reading;
        return 0;
    }
};

// A direct driver whose first attempts fail.
class ScriptedDriver : public instrument_test::AgreeingDriver {
public:
    int failures = 1;
    bool measure(XYZCol* xyz, SPECTRUM* spectrum) override { return measureLoop(xyz, spectrum); }
    bool checkMeasurement() override
    {
        if (failures-- > 0) {
            setError(8002);
            return false;
        }
        mXYZ = XYZCol{1, 2, 3};
        mReady = true;
        return true;
    }
    bool getMeasurement(XYZCol* xyz, SPECTRUM*) override
    {
        if (!mReady)
            return false;
        if (xyz)
            *xyz = mXYZ;
        return true;
    }
};

// A direct driver whose every check fails with its code; its fetch then answers that no
// reading is ready, as the drivers' fetches do.
class FailingDriver : public ScriptedDriver {
public:
    int checkCode = 8003;
    bool checkMeasurement() override
    {
        setError(checkCode);
        return false;
    }
    bool getMeasurement(XYZCol*, SPECTRUM*) override
    {
        setError(8009);
        return false;
    }
};

std::vector<int> gCodes;
std::vector<long> gWaits;
void recordCode(void*, const char*, int code) { gCodes.push_back(code); }
void recordWait(void*, long ms, bool, bool) { gWaits.push_back(ms); }

class MeasureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gCodes.clear();
        gWaits.clear();
        m.setSensor(nullptr);
        m.mInstrument = nullptr;
        m.setCancel(false);
        m.mxyCorrection = {0, 0};
        m.mMeasurementCallback = recordCode;
        m.mWaitCallback = recordWait;
        m.mBusyBoundMilliseconds = mtMeasure::kBusyBoundMilliseconds;
    }
    void TearDown() override
    {
        m.setSensor(nullptr);
        m.mInstrument = nullptr;
        m.setCancel(false);
        m.mMeasurementCallback = nullptr;
        m.mWaitCallback = nullptr;
    }
    // True when the measuring mutex is free (taken and given back at once).
    static bool mutexFree()
    {
        std::atomic<bool> taken{false};
        std::thread([&] {
            m.lock(false);
            taken = true;
            m.unlock();
        }).join();
        return taken;
    }
    static inline mtMeasure& m = mtMeasure::sMEAS;
};

} // namespace

TEST_F(MeasureTest, NoDeviceLeavesTheMutexFree)
{
    XYZCol xyz;
    bool measured = true;
    SPECTRUM spectrum;
    Patch_def patch;
    short message = -1;
    EXPECT_EQ(MT_StartMeasurement(false), 1);
    EXPECT_EQ(MT_GetMeasurement(&xyz, &measured), 1);
    EXPECT_EQ(MT_GetMeasurement(&xyz, &measured, &spectrum), 1);
    EXPECT_EQ(MT_GetDeviceMessage(&patch, &message), 1);
    EXPECT_TRUE(mutexFree());
    EXPECT_TRUE(gCodes.empty());
}

TEST_F(MeasureTest, CancelStopsBeforeTheDevice)
{
    ScriptedSensor sensor;
    m.setSensor(&sensor);
    MT_SetCancel(true);
    XYZCol xyz;
    bool measured = false;
    EXPECT_EQ(MT_StartMeasurement(false), 8014);
    EXPECT_EQ(sensor.starts, 0);
    EXPECT_TRUE(gCodes.empty());
    EXPECT_EQ(MT_GetMeasurement(&xyz, &measured), 8014);
    EXPECT_EQ(sensor.checkCalls, 0u);
    EXPECT_TRUE(mutexFree());
}

TEST_F(MeasureTest, FourFailedAttemptsReturnTheFourthCode)
{
    ScriptedSensor sensor;
    sensor.checks = {8002, 8002, 8002, 8010};
    m.setSensor(&sensor);
    XYZCol xyz;
    bool measured = true;
    EXPECT_EQ(MT_StartMeasurement(false), 0);
    EXPECT_EQ(MT_GetMeasurement(&xyz, &measured), 8010);
    EXPECT_FALSE(measured);
    EXPECT_EQ(gWaits, (std::vector<long>{500, 500, 500, 500})); // after every attempt, the last included
    EXPECT_EQ(gCodes, (std::vector<int>{0, 3, 3, 3, 3}));
    EXPECT_TRUE(mutexFree());
}

TEST_F(MeasureTest, DriverFailsOnceThenMeasures)
{
    ScriptedDriver driver;
    driver.init("Test", "Test", {0, 0}, "");
    m.mInstrument = &driver;
    XYZCol xyz;
    bool measured = false;
    EXPECT_EQ(MT_StartMeasurement(false), 0);
    EXPECT_EQ(MT_GetMeasurement(&xyz, &measured), 0);
    EXPECT_TRUE(measured);
    EXPECT_EQ(xyz.Z, 3.0f);
    EXPECT_EQ(gCodes, (std::vector<int>{0, 3, 1}));
    EXPECT_EQ(m.mLastError, "") << "the good reading leaves the failed attempt's text behind";
}

// What a run's message would show after each reading of a sequence: the text of a failed
// reading, and nothing once a reading has succeeded, whichever instrument made it.
TEST_F(MeasureTest, AGoodReadingLeavesNoEarlierFailuresText)
{
    enum Reading { driverFails, driverFailsOnce, driverGood, pluginGood, pluginFails };
    struct Case {
        const char* what;
        std::vector<Reading> readings;
        std::vector<std::string> texts; // after each reading
    };
    const Case cases[] = {
        {"failed, then good", {driverFails, driverGood}, {"instrument not connected", ""}},
        {"good, then failed", {driverGood, driverFails}, {"", "instrument not connected"}},
        {"a retried reading", {driverFails, driverFailsOnce}, {"instrument not connected", ""}},
        {"failed, then good through a plug-in", {driverFails, pluginGood}, {"instrument not connected", ""}},
        // A plug-in's failure has no driver text: what it leaves is an earlier one's, if any.
        {"good, then a plug-in's failure",
         {driverFails, driverGood, pluginFails},
         {"instrument not connected", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m.mLastError.clear();
        for (size_t i = 0; i < c.readings.size(); ++i) {
            FailingDriver failing;
            failing.init("Test", "Test", {0, 0}, "");
            ScriptedDriver scripted;
            scripted.init("Test", "Test", {0, 0}, "");
            scripted.failures = c.readings[i] == driverFailsOnce ? 1 : 0;
            ScriptedSensor sensor;
            sensor.checks = {c.readings[i] == pluginFails ? 8002L : 0L};
            m.mInstrument = c.readings[i] == driverFails                                      ? &failing
                            : c.readings[i] == driverGood || c.readings[i] == driverFailsOnce ? &scripted
                                                                                              : nullptr;
            m.setSensor(m.mInstrument ? nullptr : &sensor);
            XYZCol xyz;
            bool measured = false;
            EXPECT_EQ(MT_StartMeasurement(false), 0);
            MT_GetMeasurement(&xyz, &measured);
            EXPECT_EQ(measured, c.readings[i] != driverFails && c.readings[i] != pluginFails) << "reading " << i;
            EXPECT_EQ(m.mLastError, c.texts[i]) << "after reading " << i;
            m.mInstrument = nullptr;
            m.setSensor(nullptr);
        }
    }
}

// The failed attempts' text (what a run's message shows) is why the check failed, not the
// fetch's not-ready that follows it; the code stays the fetch's.
TEST_F(MeasureTest, AFailedDriverCheckGivesItsOwnText)
{
    struct Case {
        int checkCode;
        const char* text;
    };
    const Case cases[] = {{8003, "instrument not connected"},
                          {8009, "instrument measurement not ready"},
                          {8002, "instrument device error"},
                          {131, "instrument unknown error"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.checkCode);
        FailingDriver driver;
        driver.init("Test", "Test", {0, 0}, "");
        driver.checkCode = c.checkCode;
        m.mInstrument = &driver;
        m.mLastError.clear();
        XYZCol xyz;
        bool measured = true;
        EXPECT_EQ(MT_StartMeasurement(false), 0);
        EXPECT_EQ(MT_GetMeasurement(&xyz, &measured), 8009);
        EXPECT_FALSE(measured);
        EXPECT_EQ(m.mLastError, c.text);
        m.mInstrument = nullptr;
    }
}

TEST_F(MeasureTest, BusyInstrumentIsPolledWithPausesWithinItsBound)
{
    // Busy three times, then done: three short pauses, no retry.
    ScriptedSensor sensor;
    sensor.checks = {8009, 8009, 8009, 0};
    m.setSensor(&sensor);
    XYZCol xyz;
    bool measured = false;
    EXPECT_EQ(MT_GetMeasurement(&xyz, &measured), 0);
    EXPECT_TRUE(measured);
    EXPECT_EQ(gWaits, (std::vector<long>(3, mtMeasure::kBusyPollMilliseconds)));

    // Busy for ever: each attempt gives up at the bound with the busy code.
    ScriptedSensor stuck;
    stuck.checks = {8009};
    m.setSensor(&stuck);
    m.mBusyBoundMilliseconds = 20;
    m.mWaitCallback = nullptr; // plain sleeps, so the bound passes
    m.mRetryDelay = 1;
    EXPECT_EQ(MT_GetMeasurement(&xyz, &measured), 8009);
    EXPECT_FALSE(measured);
    m.mRetryDelay = 500;
    EXPECT_TRUE(mutexFree());
}

TEST_F(MeasureTest, CancelWhileBusy)
{
    ScriptedSensor stuck;
    stuck.checks = {8009};
    m.setSensor(&stuck);
    // The wait callback stands for the user pressing cancel during the pauses.
    m.mWaitCallback = [](void*, long, bool, bool) {
        static int calls = 0;
        if (++calls == 3)
            mtMeasure::sMEAS.setCancel(true);
    };
    XYZCol xyz;
    bool measured = false;
    EXPECT_EQ(MT_GetMeasurement(&xyz, &measured), 8014);
    EXPECT_TRUE(mutexFree());
}

TEST_F(MeasureTest, ChromaticityCorrection)
{
    ScriptedSensor sensor;
    const double x = 0.3127, y = 0.3290, Y = 50.0;
    sensor.reading = XYZCol{float(x * Y / y), float(Y), float((1 - x - y) * Y / y)};
    m.setSensor(&sensor);
    XYZCol xyz;
    bool measured = false;
    EXPECT_EQ(MT_GetMeasurement(&xyz, &measured), 0);
    EXPECT_EQ(xyz.X, sensor.reading.X); // no correction: unchanged
    MT_SetxyCorrection({0.01f, -0.02f});
    EXPECT_EQ(MT_GetMeasurement(&xyz, &measured), 0);
    const double sum = double(xyz.X) + xyz.Y + xyz.Z;
    EXPECT_NEAR(xyz.X / sum, 0.3227, 1e-5);
    EXPECT_NEAR(xyz.Y / sum, 0.3090, 1e-5);
    EXPECT_NEAR(xyz.Y, 50.0, 1e-4);
}

TEST_F(MeasureTest, SpectraAndPatchMessages)
{
    ScriptedSensor sensor;
    m.setSensor(&sensor);
    XYZCol xyz;
    bool measured = false;
    SPECTRUM spectrum{};
    spectrum.start = 380;
    spectrum.interval = 10;
    EXPECT_EQ(MT_GetMeasurement(&xyz, &measured, &spectrum), 0); // no spectral feature
    EXPECT_EQ(spectrum.start, 0);
    EXPECT_EQ(spectrum.interval, 0);

    Patch_def patch;
    short message = 0;
    EXPECT_EQ(MT_GetDeviceMessage(&patch, &message), 0);
    EXPECT_EQ(message, 4);
    EXPECT_EQ(patch.xyz.Y, 21.0f);

    ScriptedSensor failing;
    failing.checks = {8002};
    m.setSensor(&failing);
    EXPECT_EQ(MT_GetDeviceMessage(&patch, &message), 8002);
    EXPECT_EQ(message, 5);
}
