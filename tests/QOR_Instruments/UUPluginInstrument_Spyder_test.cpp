// The Spyder 4/5 and SpyderX plug-ins over the simulated colorimeter library, loaded as
// bundles by the plug-in manager: connecting per generation, the ambient level read while
// connecting, display calibrations by name, bounded settling, cancel, and the one-call
// measuring loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "QOR_Instruments/UUPluginInstrument_Spyder3.h"
#include "QOR_Instruments/UUPluginInstrument_SpyderX.h"
#include "QOR_Instruments/instrumentHosting.h"
#include "QOR_Instruments/instrumentPlugins.h"
#include "platform/vendorsdk/datacolorSdk.h"
#include "simsdk/simColorimeterSupport.h"

namespace {

using Reading = simColorimeter::Reading;

// Matches the whole recorded text, arguments included, so "DC_Startup 1280" doesn't match a start
// with 1024. sim.count, in contrast, is asked with the routine name alone.
bool called(const simColorimeter& sim, const std::string& call)
{
    return std::find(sim.calls.begin(), sim.calls.end(), call) != sim.calls.end();
}

// The one plug-in object of a bundle, as the calibrator drives it.
struct Bundle {
    // Loads the bundle and picks out its instrument. If that is not an SDK instrument, both
    // pointers stay null, so tests assert on plugin before they use record. The pointers are not
    // owned here and must not be used after folder is gone.
    Bundle(const std::string& bundleName, const std::string& pluginName) : folder(bundleName, pluginName)
    {
        plugin = dynamic_cast<UUPluginInstrument_SDK*>(folder.instrument());
        record = plugin ? plugin->mGetInstrumentRecord() : nullptr;
    }
    simsdk::PluginFolder folder;
    UUPluginInstrument_SDK* plugin = nullptr;
    UTInstrument_data* record = nullptr;
};

// The reading hook is a plain function that gets just the number of the reading, so the record to
// abort is handed over in this global. Null turns the hook into a no-op.
UTInstrument_data* gAbortRecord = nullptr;
// Sets the abort byte from inside the third reading, which is how a cancel looks when it arrives
// while a single check is still taking readings.
void abortAtThirdReading(int reading)
{
    if (reading == 3 && gAbortRecord)
        gAbortRecord->abortNow = 1;
}

} // namespace

TEST(SpyderPlugin, ConnectsPerGeneration)
{
    simsdk::PauseRecorder pauses;
    struct Case {
        const char* bundle;
        const char* name;
        // Results are used up one per call; with none scripted, the simulated start succeeds.
        std::vector<int32_t> startups; // scripted Startup results
        long result;
        const char* started; // the Startup call that started the kit
        bool spyder5;
    };
    // The name decides which start value is tried: 1280 (0x500) for a Spyder 5, 1024 (0x400) for a
    // Spyder 4. A named Spyder 5 that fails to start is not tried again as a Spyder 4; the
    // connection fails with 1.
    const Case cases[] = {
        {"Spyder5", "Spyder5", {}, 0, "DC_Startup 1280", true},
        {"Spyder4", "Spyder4", {}, 0, "DC_Startup 1024", false},
        {"Spyder4", "Spyder3", {}, 1, nullptr, false},  // refused without starting anything
        {"Spyder5", "Spyder5", {0}, 1, nullptr, false}, // a Spyder 5 that does not start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bundle) + "/" + c.name);
        // The simulated library has to be in place and scripted before the bundle connects,
        // because the start and the ambient levels are consumed while connecting.
        simColorimeter& sim = simsdk::useColorimeter(datacolorSdk::spyder());
        sim.results["DC_Startup"] = {c.startups.begin(), c.startups.end()};
        sim.ambientLevels = {{1, 40}, {1, 42}};
        pauses.pauses().clear();
        Bundle bundle(c.bundle, c.name);
        ASSERT_NE(bundle.plugin, nullptr);
        EXPECT_STREQ(bundle.folder.record()->className, "UUPluginInstrument_Spyder");
        EXPECT_EQ(bundle.plugin->mConnect(), c.result);
        EXPECT_EQ(bundle.record->connected != 0, c.result == 0);
        auto* spyder = dynamic_cast<UUPluginInstrument_Spyder3_Common*>(bundle.plugin);
        ASSERT_NE(spyder, nullptr);
        // Set once the kit has really started as a Spyder 5, and so still false in the last case,
        // where the name says Spyder5 but the start failed.
        EXPECT_EQ(spyder->mSpyder5, c.spyder5);
        if (c.started) {
            EXPECT_TRUE(called(sim, c.started));
        }
        if (c.result != 0) {
            // The aperture feature is added by a successful connection, so its absence shows that
            // the failed attempt stopped before that point.
            EXPECT_FALSE(bundle.plugin->mHasFeature(kINSTFeature_hasApertures));
            continue;
        }
        EXPECT_TRUE(bundle.plugin->mHasFeature(kINSTFeature_hasApertures));
        // Despite its name, this setting chooses the display calibration for a Spyder 4 as well.
        EXPECT_EQ(sim.calibration, gSpyder5MonitorType);
        if (c.spyder5) {
            // The ambient sensor on, two levels a second apart, the sensor off.
            EXPECT_TRUE(called(sim, "DC_WriteAmbientLightControlRegVal 3"));
            EXPECT_TRUE(called(sim, "DC_WriteAmbientLightControlRegVal 0"));
            // The first level, 40, is read but not kept; the second, 42, is the one stored.
            EXPECT_EQ(gLastAmbient, 42);
            EXPECT_EQ(pauses.pauses(), (std::vector<long>{1000, 1000, 1000}));
            // The ambient light is the second level read while reconnecting.
            sim.ambientLevels = {{1, 60}, {1, 61}};
            double lux = 0.0;
            // Measuring ambient light runs the connection sequence again, so the new pair of
            // levels is consumed and 61 comes back, not the 42 stored earlier.
            EXPECT_EQ(bundle.plugin->measureAmbient(lux), 0);
            EXPECT_EQ(lux, 61.0);
        } else {
            EXPECT_TRUE(called(sim, "DC_SetLED 1 255"));
            // Without an ambient sensor there is nothing to wait for, so a Spyder 4 connects
            // without a pause.
            EXPECT_TRUE(pauses.pauses().empty());
        }
        EXPECT_EQ(bundle.plugin->mDisconnect(), 0);
        // Disconnecting also shuts the library down, not just the flag in the record.
        EXPECT_FALSE(sim.started);
    }
}

TEST(SpyderPlugin, UnlistedNameTriesEachGeneration)
{
    simsdk::PauseRecorder pauses;
    simColorimeter& sim = simsdk::useColorimeter(datacolorSdk::spyder());
    sim.results["DC_Startup"] = {0}; // not a Spyder 5: started as a Spyder 4
    UTPlugin_data record{};
    std::strcpy(record.name, "SpyderPlus");
    ASSERT_EQ(UUPluginImplementation_CreateObject_Spyder3(&record), 0);
    // Created straight from the factory, with no manager involved, so the test owns the object and
    // also has to prepare its interface before connecting.
    std::unique_ptr<UUPluginInstrument_Spyder3> plugin(
        static_cast<UUPluginInstrument_Spyder3*>(static_cast<UUPlugin_Common*>(record.implObject)));
    plugin->mPrepareInterface();
    EXPECT_EQ(plugin->mConnect(), 0);
    EXPECT_TRUE(plugin->mSpyder4);
    // A name that fits no generation is tried as a Spyder 5 first. The one scripted 0 refuses that
    // start; the second call succeeds with 0x400, so mSpyder4 is set.
    EXPECT_EQ(sim.count("DC_Startup"), 2);
    EXPECT_EQ(sim.startupValue, 0x400);
    // A Spyder 4 has no ambient sensor: no level, result 1.
    double lux = 5.0;
    // lux was preset to 5, so reading 0 afterwards shows that the output is cleared even though
    // the call fails.
    EXPECT_EQ(plugin->measureAmbient(lux), 1);
    EXPECT_EQ(lux, 0.0);
}

// A library that loads but lacks a routine has to be treated just like one that isn't there. Each
// operation then answers "not connected", and a measurement still clears its output.
TEST(SpyderPlugin, MissingLibraryOrRoutineMeansNoDevice)
{
    for (const char* bundleName : {"Spyder5", "SpyderX"}) {
        for (bool partial : {false, true}) {
            SCOPED_TRACE(std::string(bundleName) + (partial ? " partial" : " missing"));
            // The SpyderX has a library of its own, so the one to break depends on the bundle
            // under test.
            vendorSdk& sdk = std::string(bundleName) == "SpyderX" ? datacolorSdk::spyderX() : datacolorSdk::spyder();
            if (partial)
                simsdk::usePartialColorimeter(sdk);
            else
                simsdk::useMissing(sdk);
            Bundle bundle(bundleName, bundleName);
            ASSERT_NE(bundle.plugin, nullptr);
            XYZCol xyz{1, 1, 1};
            EXPECT_EQ(bundle.plugin->mConnect(), kINST_notConnected);
            EXPECT_FALSE(bundle.plugin->mIsConnected());
            EXPECT_EQ(bundle.plugin->mCalibrate(98, false), kINST_notConnected);
            EXPECT_EQ(bundle.plugin->mStartMeasurement(), kINST_notConnected);
            EXPECT_EQ(bundle.plugin->mCheckMeasurement(), kINST_notConnected);
            EXPECT_EQ(bundle.plugin->mMeasure(&xyz, nullptr, 1), kINST_notConnected);
            EXPECT_EQ(xyz.Y, 0.0f);
        }
    }
}

TEST(SpyderPlugin, DisplayCalibrationByName)
{
    simColorimeter& sim = simsdk::useColorimeter(datacolorSdk::spyder());
    Bundle bundle("Spyder4", "Spyder4");
    auto* spyder = dynamic_cast<UUPluginInstrument_Spyder3_Common*>(bundle.plugin);
    ASSERT_NE(spyder, nullptr);
    EXPECT_EQ(spyder->mSetApertureText("NG_CCFL"), kINST_notConnected);
    ASSERT_EQ(spyder->mConnect(), 0);
    // The calibration name may sit anywhere in the text, as "Display NG_CCFL2" shows. Since
    // NG_CCFL2 contains NG_CCFL, the longer name has to win: it gives 7, while plain NG_CCFL gives
    // 3. An unknown name is not an error: the result is 0 and no calibration is sent.
    const std::pair<const char*, int32_t> cases[] = {
        {"Standard", 2},  {"Display NG_CCFL2", 7}, {"NG_CCFL", 3},  {"WG_CCFL", 4}, {"NG_WLED", 5},
        {"WG_RGBLED", 6}, {"TOKYOBLUE", 1},        {"Unknown", -1}, {"", -1},
    };
    for (const auto& [text, number] : cases) {
        // Reset to -1 for each text, so a calibration left by the row before can't pass for a new
        // one.
        sim.calibration = -1;
        EXPECT_EQ(spyder->mSetApertureText(text), 0) << text;
        EXPECT_EQ(sim.calibration, number) << text;
    }
    // A number chooses nothing.
    sim.calibration = -1;
    EXPECT_EQ(spyder->mSetAperture(34), 0);
    EXPECT_EQ(sim.calibration, -1);
}

TEST(SpyderPlugin, ReadingsSettleWithinBounds)
{
    simsdk::PauseRecorder pauses;
    struct Case {
        const char* bundle;
        // A status, where 1 is success and 0 failure, followed by X, Y and Z in thousandths: 50000
        // is read as 50.0.
        std::vector<Reading> readings;
        double drift; // thousandths added to Y of each repeated reading
        long result;
        int reads;
        float Y;
    };
    // Readings are repeated until two in a row agree, so even a steady value takes 2 reads. In the
    // third row Y goes 30, 40, 40.01: the first step is too large, the second small enough, and
    // the third reading is kept. With a drift of 1.0 per repeat, Y climbs from 20 to 30 in ten
    // repeats and stops at 11 reads.
    const Case cases[] = {
        {"Spyder4", {{1, 40000, 50000, 30000}}, 0, 0, 2, 50.0f},
        {"Spyder4", {{1, 120500, 80250, 95125}}, 0, 0, 2, 80.25f},
        {"Spyder4", {{1, 40000, 30000, 30000}, {1, 40000, 40000, 30000}, {1, 40000, 40010, 30000}}, 0, 0, 3, 40.01f},
        // Never settling: ten new readings, the last kept.
        {"Spyder4", {{1, 40000, 20000, 30000}}, 1000, 0, 11, 30.0f},
        {"SpyderX", {{1, 40000, 20000, 30000}}, 1000, 0, 11, 30.0f},
        // A failed reading goes on with what the kit left; the result is its detailed error.
        {"Spyder4", {{1, 40000, 50000, 30000}, {0, 40000, 50000, 30000}}, 0, 65542, 2, 50.0f},
        // The SpyderX retries a failed reading once.
        {"SpyderX", {{0, 0, 0, 0}, {1, 40000, 50000, 30000}, {1, 40000, 50000, 30000}}, 0, 65542, 3, 50.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bundle) + " " + std::to_string(c.reads));
        const bool x = std::string(c.bundle) == "SpyderX";
        simColorimeter& sim = simsdk::useColorimeter(x ? datacolorSdk::spyderX() : datacolorSdk::spyder());
        Bundle bundle(c.bundle, c.bundle);
        ASSERT_EQ(bundle.plugin->mConnect(), 0);
        // Scripted after connecting, so the settling loop starts at the first of these readings.
        sim.dcxyz = {c.readings.begin(), c.readings.end()};
        sim.drift = c.drift;
        sim.detailedError = 65542;
        ASSERT_EQ(bundle.plugin->mStartMeasurement(), 0);
        // A non-zero result here does not mean there is no reading. In the failure rows the check
        // returns the detailed error 65542, yet the measurement is finished and mGetMeasurement
        // below hands out Y 50.
        EXPECT_EQ(bundle.plugin->mCheckMeasurement(), c.result);
        EXPECT_EQ(sim.xyzReads, c.reads);
        if (!x) {
            EXPECT_EQ(sim.xyzArgument, 120);
        }
        XYZCol xyz{};
        EXPECT_EQ(bundle.plugin->mGetMeasurement(&xyz, nullptr), 0);
        EXPECT_NEAR(xyz.Y, c.Y, 1e-3);
        // Fetching the reading leaves nothing in progress, so another check needs a new start
        // first.
        EXPECT_EQ(bundle.plugin->mCheckMeasurement(), kINST_notMeasuring);
    }
}

TEST(SpyderPlugin, CancelDuringAReading)
{
    simsdk::PauseRecorder pauses;
    for (const char* name : {"Spyder4", "SpyderX"}) {
        SCOPED_TRACE(name);
        const bool x = std::string(name) == "SpyderX";
        simColorimeter& sim = simsdk::useColorimeter(x ? datacolorSdk::spyderX() : datacolorSdk::spyder());
        Bundle bundle(name, name);
        ASSERT_EQ(bundle.plugin->mConnect(), 0);
        sim.dcxyz = {{1, 40000, 20000, 30000}};
        // The drift keeps readings from settling, so the loop is sure to reach the third one,
        // where the hook sets the abort byte. It stops there, at 3 reads instead of 11.
        sim.drift = 1000;
        gAbortRecord = bundle.record;
        sim.onReading = abortAtThirdReading;
        XYZCol xyz{1, 1, 1};
        EXPECT_EQ(bundle.plugin->mMeasure(&xyz, nullptr, 1), kINST_aborted);
        EXPECT_EQ(sim.xyzReads, 3);
        EXPECT_EQ(xyz.Y, 0.0f);
        // Both are reset within the pass because the record belongs to this pass's bundle; a hook
        // left in place would reach into it after it has gone.
        sim.onReading = nullptr;
        gAbortRecord = nullptr;
        // A disconnect clears the abort flag.
        EXPECT_EQ(bundle.plugin->mDisconnect(), 0);
        EXPECT_EQ(bundle.record->abortNow, 0);
    }
}

TEST(SpyderPlugin, MeasureInOneCall)
{
    simsdk::PauseRecorder pauses;
    simColorimeter& sim = simsdk::useColorimeter(datacolorSdk::spyderX());
    Bundle bundle("SpyderX", "SpyderX");
    ASSERT_EQ(bundle.plugin->mConnect(), 0);
    sim.dcxyz = {{1, 40000, 50000, 30000}};
    XYZCol xyz{};
    EXPECT_EQ(bundle.plugin->mMeasure(&xyz, nullptr, 3), 0);
    EXPECT_NEAR(xyz.X, 40.0f, 1e-4);
    EXPECT_EQ(bundle.record->measureArgument, 3);
    // The settling repeats all take place inside one check, so the measuring loop polls just once
    // however many readings the kit takes.
    EXPECT_EQ(bundle.record->pollCount, 1);
    // Without a connection the start fails and nothing is polled.
    EXPECT_EQ(bundle.plugin->mDisconnect(), 0);
    EXPECT_EQ(bundle.plugin->mMeasure(&xyz, nullptr, 3), kINST_notConnected);
    // The count is set back for each measurement: after the failed start it is 0, not the 1 of the
    // measurement before.
    EXPECT_EQ(bundle.record->pollCount, 0);
}

// The connection needs both levels. If the second one can't be read, the whole connection fails
// with 1 and the record stays unconnected, even though the library had started.
TEST(SpyderXPlugin, ConnectReadsTheAmbientLevelTwice)
{
    simsdk::PauseRecorder pauses;
    struct Case {
        int32_t monitorType;
        std::deque<std::pair<int32_t, uint16_t>> levels;
        std::vector<int32_t> startups;
        long result;
    };
    const Case cases[] = {
        {2, {{1, 30}, {1, 31}}, {}, 0},
        {3, {{1, 30}, {1, 31}}, {}, 0},
        {2, {{1, 30}, {0, 0}}, {}, 1}, // the second level not read
        {2, {}, {0}, 1},               // the library does not start
    };
    for (const Case& c : cases) {
        simColorimeter& sim = simsdk::useColorimeter(datacolorSdk::spyderX());
        sim.ambientLevels = c.levels;
        sim.results["DCX_Startup"] = {c.startups.begin(), c.startups.end()};
        // A global that the plug-in passes on as its display calibration while connecting. It has
        // to be set before mConnect and is put back to 2 after the loop for later tests.
        gSpyderXMonitorType = c.monitorType;
        pauses.pauses().clear();
        Bundle bundle("SpyderX", "SpyderX");
        ASSERT_NE(bundle.plugin, nullptr);
        EXPECT_STREQ(bundle.folder.record()->className, "UUPluginInstrument_SpyderX");
        EXPECT_FLOAT_EQ(bundle.plugin->suspectedTimeout(), 4.0f);
        EXPECT_EQ(bundle.plugin->mConnect(), c.result);
        if (c.result) {
            EXPECT_EQ(bundle.record->connected, 0);
            continue;
        }
        EXPECT_EQ(sim.startupValue, 0xA00);
        EXPECT_EQ(sim.calibration, c.monitorType);
        EXPECT_EQ(UUPluginInstrument_SpyderX::lastAmbient(), 31);
        // Two pauses of a second, against three when a Spyder 5 connects.
        EXPECT_EQ(pauses.pauses(), (std::vector<long>{1000, 1000}));
        // Connected already: the library is left alone.
        sim.calls.clear();
        // The call list was emptied just before, so an empty list now means that a repeated
        // connect did not touch the library at all.
        EXPECT_EQ(bundle.plugin->mConnect(), 0);
        EXPECT_TRUE(sim.calls.empty());
        // Starting twice waits 250 ms once.
        pauses.pauses().clear();
        EXPECT_EQ(bundle.plugin->mStartMeasurement(), 0);
        // The second start finds the instrument already measuring and adds no further pause, but
        // still returns 0.
        EXPECT_EQ(bundle.plugin->mStartMeasurement(), 0);
        EXPECT_EQ(pauses.pauses(), (std::vector<long>{250}));
        // The ambient level is the second one read while reconnecting.
        sim.ambientLevels = {{1, 50}, {1, 55}};
        double lux = 0.0;
        // Reconnects to get the level: the pair 50 and 55 is consumed and the second is returned.
        EXPECT_EQ(bundle.plugin->measureAmbient(lux), 0);
        EXPECT_EQ(lux, 55.0);
    }
    gSpyderXMonitorType = 2;
}

TEST(SpyderXPlugin, ConnectionProbeLeavesTheLibraryShutDown)
{
    simsdk::PauseRecorder pauses;
    simColorimeter& sim = simsdk::useColorimeter(datacolorSdk::spyderX());
    Bundle bundle("SpyderX", "SpyderX");
    EXPECT_TRUE(bundle.plugin->mIsConnected());
    // After a probe the flag in the record is set while the library is shut down, so connected
    // alone does not say that the library is running.
    EXPECT_EQ(bundle.record->connected, 1);
    EXPECT_FALSE(sim.started);
    // The library's error codes come back from mSpyderError with their detail.
    auto* spyderx = dynamic_cast<UUPluginInstrument_SpyderX*>(bundle.plugin);
    sim.detailedError = 65550;
    // In this library 1 is success, so it maps to 0. A 0 is failure and is replaced by the
    // detailed code the library reports.
    EXPECT_EQ(spyderx->mSpyderError(1), 0);
    EXPECT_EQ(spyderx->mSpyderError(0), 65550);
}
