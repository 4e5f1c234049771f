// The instruments through colord, with no vendor library installed: colord's dummy sensor
// stands for the one family the marker file names, and that family's plug-in, direct
// driver and the shared measuring object list, lock, read and release it unchanged, while
// every other family sees nothing. A sensor another program holds and a colord that goes
// away mid-run end in the drivers' own errors.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "QOR_Instruments/UUPluginInstrument_SDK.h"
#include "QOR_Instruments/UUPluginInstrument_i1DisplayPro.h"
#include "QOR_Instruments/UUPluginInstrument_i1Studio.h"
#include "QOR_Instruments/i1DisplayPro.h"
#include "QOR_Instruments/i1ProDriver.h"
#include "QOR_Instruments/mtMeasure.h"
#include "QOR_Instruments/spyderX.h"
#include "platform/colord/colordLayer.h"
#include "platform/colord/colordSensors.h"
#include "platform/vendorsdk/colordInstrument.h"
#include "platform/vendorsdk/datacolorSdk.h"
#include "platform/vendorsdk/i1d3Sdk.h"
#include "platform/vendorsdk/xriteSdk.h"
#include "simulatedSdkSupport.h"
#include "support/colordService.h"
#include "support/testSupport.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

// The dummy's fixed display reading (colord's XYZ, taken as cd/m²).
constexpr double kDummyX = 0.027596, kDummyY = 0.0304019, kDummyZ = 0.0556391;
// The dummy's ambient reading: lux in X.
constexpr double kDummyLux = 7.7;

bool dummyLocked()
{
    for (const colordSensors::Sensor& sensor : colordSensors::list(3000ms))
        if (sensor.kind == CD_SENSOR_KIND_DUMMY)
            return sensor.locked;
    return false;
}

// Waits for colord's word that the dummy is (or is not) locked, for at most the bound.
bool dummyLockedBecomes(bool locked)
{
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end) {
        if (dummyLocked() == locked)
            return true;
        std::this_thread::yield();
    }
    return false;
}

// colord's dummy takes two seconds a reading, which the suite's some fifty readings need not
// wait: its readings take this long (the case that needs the sensor busy a while gives it
// back its own time).
constexpr auto kQuickReading = 100ms;

// Every vendor-library layer with a colord back end.
std::vector<colordVendorSdk*> colordLayers()
{
    return {&i1d3Sdk::shared(), &datacolorSdk::spyder(), &datacolorSdk::spyderX(), &datacolorSdk::spyder24(),
            &i1ProSdk::i1Pro(), &i1ProSdk::i1Pro3(),     &i1StudioSdk::shared()};
}

class ColordInstrumentTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sService = new lumivane_test::ColordService;
        lumivane_test::ColordService::Options options;
        options.dummyReading = kQuickReading;
        if (!sService->start(options))
            GTEST_FAIL() << "colord did not start: " << sService->error();
    }
    static void TearDownTestSuite()
    {
        delete sService;
        sService = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(sService && sService->ok()) << (sService ? sService->colordLog() : "");
        sService->setDummyReading(kQuickReading);
        std::filesystem::create_directories(mTemp.path() / "shared");
        setenv("LUMIVANE_SHARED_DIR", (mTemp.path() / "shared").c_str(), 1);
        // No vendor library: the layers answer from colord.
        for (colordVendorSdk* layer : colordLayers())
            layer->setLibraryNames({"lib" + layer->sdkName() + "-not-installed.so"});
        // The drivers' pauses (the Spyders' between ambient readings) pass at once.
        instrumentWait = [](long) {};
        mtMeasure::sMEAS.setCancel(false);
        // The measuring object's pause between failed attempts, which lets a real device
        // settle, would only slow the failing readings here.
        mRetryDelay = mtMeasure::sMEAS.mRetryDelay;
        mtMeasure::sMEAS.mRetryDelay = 1;
    }
    void TearDown() override
    {
        for (colordVendorSdk* layer : colordLayers()) {
            layer->colord().close();
            layer->colord().setBounds(colordInstrument::Bounds{});
        }
        mtMeasure::sMEAS.mInstrument = nullptr;
        mtMeasure::sMEAS.setSensor(nullptr);
        mtMeasure::sMEAS.mRetryDelay = mRetryDelay;
        unsetenv("LUMIVANE_SHARED_DIR");
    }
    void mark(const char* family) { mTemp.write("shared/COLORD-DUMMY.txt", std::string(family) + "\n"); }
    // Starts a direct driver as the calibrator does, named as the instrument's family.
    void init(instrument& driver, const std::string& name)
    {
        driver.init(name, name, {0, 0}, (mTemp.path() / "sensor.tif").string());
    }

    // One reading through the measuring routine's own calls from the sensor it was handed:
    // the dummy's luminance.
    static void expectRoutineReading()
    {
        XYZCol shared{};
        bool measured = false;
        EXPECT_EQ(MT_StartMeasurement(false), 0);
        EXPECT_EQ(MT_GetMeasurement(&shared, &measured), 0);
        EXPECT_TRUE(measured);
        EXPECT_NEAR(shared.Y, kDummyY, 1e-6);
    }

    lumivane_test::TempDir mTemp;
    int mRetryDelay = 0;
    static inline lumivane_test::ColordService* sService = nullptr;
};

} // namespace

TEST_F(ColordInstrumentTest, TheDummyStandsOnlyForTheFamilyTheMarkerNames)
{
    struct Case {
        const char* marker; // null: no marker file
        unsigned devices;
    };
    const Case cases[] = {{nullptr, 0}, {"i1Display Pro", 1}, {"  i1Display Pro \r", 1}, {"Spyder", 0}, {"", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.marker ? c.marker : "no marker");
        std::filesystem::remove(mTemp.path() / "shared/COLORD-DUMMY.txt");
        if (c.marker)
            mark(c.marker);
        EXPECT_EQ(i1d3Sdk::shared().i1d3GetNumberOfDevices(), c.devices);
        EXPECT_EQ(i1d3Sdk::shared().usable(), c.devices > 0);
    }
    // Without any instrument of the family the layer answers as a missing library does,
    // and the driver finds no device.
    std::filesystem::remove(mTemp.path() / "shared/COLORD-DUMMY.txt");
    EXPECT_EQ(i1d3Sdk::shared().i1d3Initialize(), i1d3ErrNoLibrary);
    i1DisplayPro driver;
    init(driver, "i1Display Pro");
    EXPECT_FALSE(driver.connect());
    EXPECT_EQ(driver.errorCode(), 8003);
    driver.release();
}

// The direct driver and the plug-in, each on its own and through the shared measuring
// object: connecting locks the dummy, a display and an ambient reading are the dummy's,
// disconnecting releases it.
TEST_F(ColordInstrumentTest, ListedLockedReadAndReleased)
{
    mark("i1Display Pro");
    {
        SCOPED_TRACE("direct driver");
        i1DisplayPro driver;
        init(driver, "i1Display Pro");
        ASSERT_TRUE(driver.connect()) << driver.errorCode();
        EXPECT_TRUE(dummyLocked());
        EXPECT_TRUE(driver.calibrate()); // the diffuser reads as off the sensor
        XYZCol xyz{};
        ASSERT_TRUE(driver.measure(&xyz, nullptr)) << driver.errorCode();
        EXPECT_NEAR(xyz.X, kDummyX, 1e-6);
        EXPECT_NEAR(xyz.Y, kDummyY, 1e-6);
        EXPECT_NEAR(xyz.Z, kDummyZ, 1e-6);
        double lux = 0.0;
        EXPECT_TRUE(driver.measureAmbient(lux));
        EXPECT_NEAR(lux, kDummyLux, 1e-6);
        driver.setMeasurementType(kINSTFeature_measTypeEmissive);

        mtMeasure::sMEAS.mInstrument = &driver;
        expectRoutineReading();
        mtMeasure::sMEAS.mInstrument = nullptr;

        driver.disconnect();
        EXPECT_FALSE(dummyLocked());
        driver.release();
    }
    {
        SCOPED_TRACE("plug-in");
        simsdk::PluginFolder folder("i1Display Pro", "i1DisplayPro");
        auto* plugin = dynamic_cast<UUPluginInstrument_i1DisplayPro_Common*>(folder.instrument());
        ASSERT_NE(plugin, nullptr);
        ASSERT_EQ(plugin->mConnect(), 0);
        EXPECT_TRUE(plugin->mIsConnected());
        EXPECT_TRUE(dummyLocked());
        EXPECT_EQ(plugin->mSetAperture(kINSTFeature_apertureCRT), 0);
        XYZCol xyz{};
        EXPECT_EQ(plugin->mStartMeasurement(), 0);
        EXPECT_EQ(plugin->mCheckMeasurement(), 0);
        EXPECT_EQ(plugin->mGetMeasurement(&xyz, nullptr), 0);
        EXPECT_NEAR(xyz.X, kDummyX, 1e-6);
        EXPECT_NEAR(xyz.Z, kDummyZ, 1e-6);

        mtMeasure::sMEAS.setSensor(plugin);
        expectRoutineReading();
        mtMeasure::sMEAS.setSensor(nullptr);

        EXPECT_EQ(plugin->mDisconnect(), 0);
        EXPECT_FALSE(dummyLocked());
    }
}

// Each family in turn named by the marker: only its layer has the dummy; its direct driver
// and its plug-in each find it there, lock it on connecting, read the dummy's display
// reading (the Spyders' libraries give thousandths) and let it go on disconnecting.
TEST_F(ColordInstrumentTest, EachFamilyNamedDrivesTheDummyAndNoOtherSeesIt)
{
    struct Family {
        const char* marker;
        colordVendorSdk* layer;
        std::function<instrument*()> driver; // empty: the family has no direct driver
        const char* bundle;                  // null: no plug-in
        const char* pluginName;
        double tolerance;
    };
    const Family families[] = {
        // Its driver and plug-in have the test above to themselves.
        {"i1Display Pro", &i1d3Sdk::shared(), nullptr, nullptr, nullptr, 1e-6},
        {"Spyder", &datacolorSdk::spyder(), nullptr, "Spyder5", "Spyder5", 6e-4},
        {"SpyderX", &datacolorSdk::spyderX(), [] { return new spyderX; }, "SpyderX", "SpyderX", 6e-4},
        {"SpyderPro", &datacolorSdk::spyder24(), [] { return new spyderPro; }, nullptr, nullptr, 6e-4},
        {"i1Pro", &i1ProSdk::i1Pro(), [] { return new i1Pro; }, "i1Pro 2", "EyeOnePro2", 1e-5},
        {"i1Pro 3", &i1ProSdk::i1Pro3(), [] { return new i1Pro3; }, "i1Pro 3", "EyeOnePro3", 1e-5},
        {"i1Studio", &i1StudioSdk::shared(), nullptr, "i1Studio", "i1Studio", 1e-5},
    };
    auto expectDummy = [](const XYZCol& xyz, double tolerance) {
        EXPECT_NEAR(xyz.X, kDummyX, tolerance);
        EXPECT_NEAR(xyz.Y, kDummyY, tolerance);
        EXPECT_NEAR(xyz.Z, kDummyZ, tolerance);
    };
    for (const Family& family : families) {
        SCOPED_TRACE(family.marker);
        mark(family.marker);
        for (colordVendorSdk* layer : colordLayers()) {
            SCOPED_TRACE(layer->sdkName());
            EXPECT_EQ(layer->colord().count(), layer == family.layer ? 1u : 0u);
            EXPECT_EQ(layer->usable(), layer == family.layer);
        }
        if (family.driver) {
            SCOPED_TRACE("direct driver");
            std::unique_ptr<instrument> driver(family.driver());
            init(*driver, family.marker);
            EXPECT_TRUE(driver->deviceAttached());
            ASSERT_TRUE(driver->connect()) << driver->errorCode();
            EXPECT_TRUE(dummyLocked());
            EXPECT_TRUE(driver->calibrate()) << driver->errorCode();
            XYZCol xyz{};
            ASSERT_TRUE(driver->measure(&xyz, nullptr)) << driver->errorCode();
            expectDummy(xyz, family.tolerance);
            driver->disconnect();
            EXPECT_FALSE(dummyLocked());
            driver->release();
        }
        if (family.bundle) {
            SCOPED_TRACE("plug-in");
            simsdk::PluginFolder folder(family.bundle, family.pluginName);
            auto* plugin = dynamic_cast<UUPluginInstrument_SDK*>(folder.instrument());
            ASSERT_NE(plugin, nullptr);
            EXPECT_TRUE(plugin->mDeviceAttached());
            ASSERT_EQ(plugin->mConnect(), 0);
            EXPECT_TRUE(plugin->mIsConnected());
            EXPECT_TRUE(dummyLocked());
            XYZCol xyz{};
            ASSERT_EQ(plugin->mStartMeasurement(), 0);
            long checked = kINST_measurementNotReady;
            for (int polls = 0; checked == kINST_measurementNotReady && polls < 3; ++polls)
                checked = plugin->mCheckMeasurement();
            ASSERT_EQ(checked, 0);
            ASSERT_EQ(plugin->mGetMeasurement(&xyz, nullptr), 0);
            expectDummy(xyz, family.tolerance);
            EXPECT_EQ(plugin->mDisconnect(), 0);
            EXPECT_FALSE(dummyLocked());
        }
    }
}

// What colord does not give, answered the closest honest way: the i1Pro's reflective mode is
// refused rather than read as an emissive reading, its ambient reading and the SpyderX's are
// colord's lux, and the i1Studio's dial reads as on the white tile until it has calibrated
// (which needs nothing of colord's sensor), then as on the substrate, until it lets go.
TEST_F(ColordInstrumentTest, WhatColordDoesNotGiveIsAnsweredTheClosestWay)
{
    {
        SCOPED_TRACE("i1Pro");
        mark("i1Pro");
        i1Pro driver;
        init(driver, "i1Pro");
        ASSERT_TRUE(driver.connect()) << driver.errorCode();
        EXPECT_FALSE(driver.setMeasurementType(kINSTFeature_measTypeReflective));
        EXPECT_EQ(driver.errorCode(), 8002);
        EXPECT_EQ(driver.error(), "instrument device error");
        // A reflective trigger takes no reading in its place.
        EXPECT_NE(i1ProSdk::i1Pro().SetOption(nullptr, "MeasurementMode", "SingleReflectance"), 0);
        EXPECT_NE(i1ProSdk::i1Pro().TriggerMeasurement(nullptr), 0);
        EXPECT_EQ(i1ProSdk::i1Pro().GetNumberOfAvailableSamples(nullptr), 0);
        double lux = 0.0;
        EXPECT_TRUE(driver.measureAmbient(lux)) << driver.errorCode();
        EXPECT_NEAR(lux, kDummyLux, 1e-5);
        driver.disconnect();
        driver.release();
        EXPECT_FALSE(dummyLocked());
    }
    {
        SCOPED_TRACE("SpyderX");
        mark("SpyderX");
        spyderX driver;
        init(driver, "SpyderX");
        ASSERT_TRUE(driver.connect()) << driver.errorCode();
        double lux = 0.0;
        EXPECT_TRUE(driver.measureAmbient(lux));
        // The library's level is a whole number.
        EXPECT_EQ(lux, std::round(kDummyLux));
        driver.disconnect();
        driver.release();
        EXPECT_FALSE(dummyLocked());
    }
    {
        SCOPED_TRACE("i1Studio");
        mark("i1Studio");
        simsdk::PluginFolder folder("i1Studio", "i1Studio");
        auto* plugin = dynamic_cast<UUPluginInstrument_i1Studio*>(folder.instrument());
        ASSERT_NE(plugin, nullptr);
        simsdk::HostScript host;
        host.install(plugin);
        ASSERT_EQ(plugin->mConnect(), 0);
        ASSERT_TRUE(plugin->mIsConnected());
        EXPECT_TRUE(plugin->mIsCalibrationModeSelected());
        EXPECT_FALSE(plugin->mIsMeasurementModeSelected());
        host.answers = {2, 2};
        EXPECT_EQ(plugin->mCalibrate(98, false), 0);
        EXPECT_TRUE(plugin->mCalibrated());
        EXPECT_TRUE(plugin->mIsMeasurementModeSelected());
        EXPECT_EQ(plugin->mDisconnect(), 0);
        EXPECT_FALSE(dummyLocked());
        ASSERT_TRUE(plugin->mIsConnected());
        EXPECT_TRUE(plugin->mIsCalibrationModeSelected());
        EXPECT_EQ(plugin->mDisconnect(), 0);
    }
}

// A sensor another program has locked: each family's driver reports a device error, and
// once the other program lets it go the driver connects.
TEST_F(ColordInstrumentTest, ASensorAnotherProgramHoldsIsADeviceError)
{
    const char* argv[] = {"colormgr", "sensor-lock", nullptr};
    pid_t other = -1;
    ASSERT_EQ(posix_spawnp(&other, "colormgr", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    ASSERT_TRUE(dummyLockedBecomes(true)) << "colormgr did not lock the dummy";

    struct Held {
        const char* marker;
        std::function<instrument*()> driver;
    };
    const Held others[] = {
        {"SpyderX", [] { return new spyderX; }},
        {"SpyderPro", [] { return new spyderPro; }},
        {"i1Pro", [] { return new i1Pro; }},
        {"i1Pro 3", [] { return new i1Pro3; }},
    };
    for (const Held& held : others) {
        SCOPED_TRACE(held.marker);
        mark(held.marker);
        std::unique_ptr<instrument> driver(held.driver());
        init(*driver, held.marker);
        EXPECT_FALSE(driver->connect());
        EXPECT_EQ(driver->errorCode(), 8002);
        EXPECT_EQ(driver->error(), "instrument device error");
        driver->release();
    }

    mark("i1Display Pro");
    i1DisplayPro driver;
    init(driver, "i1Display Pro");
    EXPECT_FALSE(driver.connect());
    EXPECT_EQ(driver.errorCode(), 8002);
    EXPECT_STREQ(instrument::errorText(driver.errorCode()), "instrument device error");

    kill(other, SIGTERM);
    waitpid(other, nullptr, 0);
    ASSERT_TRUE(dummyLockedBecomes(false));
    EXPECT_TRUE(driver.connect()) << driver.errorCode();
    driver.release();
    EXPECT_FALSE(dummyLocked());
}

// A call still open at its bound ends as not answered, with its cancellable cancelled (so
// that libcolord drops the request); a ready callback that comes after the caller returned
// runs none of the call's steps, and the layer goes on serving calls.
TEST_F(ColordInstrumentTest, ACallPastItsBoundIsCancelledAndRunsNoStepAfterwards)
{
    gpointer pending = nullptr;
    GCancellable* cancellable = nullptr;
    std::atomic<bool> stepRan{false};
    const colordLayer::Result result = colordLayer::run(2s, [&](colordLayer::Call& call) {
        cancellable = G_CANCELLABLE(g_object_ref(call.cancellable()));
        pending = call.next([&stepRan](colordLayer::Call& call, GObject*, GAsyncResult*) {
            stepRan = true;
            call.done();
        });
    });
    EXPECT_EQ(result.outcome, colordLayer::Outcome::timedOut) << colordLayer::describe(result);
    ASSERT_NE(pending, nullptr) << "the call never started";
    EXPECT_TRUE(g_cancellable_is_cancelled(cancellable));
    colordLayer::runOnLayerThread([pending] { colordLayer_onReady(nullptr, nullptr, pending); });
    EXPECT_FALSE(stepRan);
    g_object_unref(cancellable);
    EXPECT_TRUE(colordLayer::run(10s, [](colordLayer::Call& call) { call.done(); }).ok());
}

// colord that stops answering mid-run (a hung service, held with SIGSTOP): every reading,
// whichever way it is asked for, ends at the sample bound in the drivers' not-ready error
// with the cause in the log, and nothing of the abandoned call touches the caller's buffer
// later. Once colord goes on, it still holds the lock for this program, and the next reading
// waits while the sensor finishes the readings it was left with, then is the dummy's.
TEST_F(ColordInstrumentTest, AReadingColordDoesNotAnswerEndsAtTheBoundAsNotReady)
{
    mark("i1Display Pro");
    i1DisplayPro driver;
    init(driver, "i1Display Pro");
    ASSERT_TRUE(driver.connect()) << driver.errorCode();
    simsdk::PluginFolder folder("i1Display Pro", "i1DisplayPro");
    auto* plugin = dynamic_cast<UUPluginInstrument_i1DisplayPro_Common*>(folder.instrument());
    ASSERT_NE(plugin, nullptr);
    ASSERT_EQ(plugin->mConnect(), 0);
    const std::string sensorPath = i1d3Sdk::shared().colord().openSensor().objectPath;
    ASSERT_FALSE(sensorPath.empty());

    colordInstrument::Bounds quick;
    quick.sample = 300ms;
    i1d3Sdk::shared().colord().setBounds(quick);
    const std::string cause = "no answer in time (colord did not answer: no answer within 300 ms)";
    // The readings left with colord keep the sensor busy for colord's own time once it goes
    // on, past the moment the driver's next reading reaches it.
    sService->setDummyReading(0ms);
    sService->pause();

    struct Case {
        const char* how;
        std::function<int32_t()> read; // the error number the reading ends in
    };
    double buffer[3] = {0.0, 0.0, 0.0};
    const Case cases[] = {
        {"direct driver's check",
         [&] {
             EXPECT_TRUE(driver.startMeasurement());
             EXPECT_FALSE(driver.checkMeasurement());
             EXPECT_STREQ(driver.error().c_str(), "instrument measurement not ready");
             return int32_t(driver.errorCode());
         }},
        {"direct driver's ambient reading",
         [&] {
             double lux = 1.0;
             EXPECT_FALSE(driver.measureAmbient(lux));
             EXPECT_EQ(lux, 0.0);
             driver.setMeasurementType(kINSTFeature_measTypeEmissive);
             return int32_t(driver.errorCode());
         }},
        {"plug-in's check",
         [&] {
             EXPECT_EQ(plugin->mStartMeasurement(), 0);
             return int32_t(plugin->mCheckMeasurement());
         }},
        {"measuring object with the direct driver",
         [&] {
             mtMeasure::sMEAS.mInstrument = &driver;
             XYZCol xyz{};
             bool measured = true;
             EXPECT_EQ(MT_StartMeasurement(false), 0);
             const short result = MT_GetMeasurement(&xyz, &measured);
             EXPECT_FALSE(measured);
             // What the run's message shows.
             EXPECT_EQ(mtMeasure::sMEAS.mLastError, "instrument measurement not ready");
             mtMeasure::sMEAS.mInstrument = nullptr;
             return int32_t(result);
         }},
        {"colord's sensor itself",
         [&] {
             const colordSensors::Answer answer = colordSensors::sample(sensorPath, CD_SENSOR_CAP_LCD, buffer, 300ms);
             // Marked: a step of the abandoned call that still ran would overwrite it.
             buffer[0] = buffer[1] = buffer[2] = -1.0;
             EXPECT_EQ(answer.status, colordSensors::Status::timedOut) << answer.cause;
             std::fprintf(stderr, "%s (%s)\n", colordSensors::statusText(answer.status), answer.cause.c_str());
             return answer.status == colordSensors::Status::timedOut ? int32_t(kColordInstrumentNotReady) : 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        testing::internal::CaptureStderr();
        const int32_t code = c.read();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, kColordInstrumentNotReady) << log;
        EXPECT_STREQ(instrument::errorText(code), "instrument measurement not ready");
        EXPECT_NE(log.find(cause), std::string::npos) << log;
    }

    sService->resume();
    i1d3Sdk::shared().colord().setBounds(colordInstrument::Bounds{});
    EXPECT_TRUE(dummyLocked());
    XYZCol xyz{};
    // colord first finishes the readings it was left with: the sensor is busy meanwhile.
    testing::internal::CaptureStderr();
    const bool measured = driver.measure(&xyz, nullptr);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(measured) << driver.errorCode() << "\n" << log;
    EXPECT_NEAR(xyz.Y, kDummyY, 1e-6);
    EXPECT_NE(log.find("is busy (sensor not idle: measuring): reading once it is idle"), std::string::npos) << log;
    // colord has since answered the abandoned samples.
    EXPECT_EQ(buffer[0], -1.0);
    EXPECT_EQ(buffer[1], -1.0);
    EXPECT_EQ(buffer[2], -1.0);
    EXPECT_EQ(plugin->mDisconnect(), 0);
    driver.release();
    EXPECT_FALSE(dummyLocked());
}

// colord leaving the bus mid-run: the open instrument's readings end at once in the
// drivers' disconnect error, and the instrument is no longer listed. Last: it ends the
// suite's colord.
TEST_F(ColordInstrumentTest, ColordGoneMidRunIsNotConnected)
{
    mark("i1Display Pro");
    i1DisplayPro driver;
    init(driver, "i1Display Pro");
    ASSERT_TRUE(driver.connect());
    simsdk::PluginFolder folder("i1Display Pro", "i1DisplayPro");
    auto* plugin = dynamic_cast<UUPluginInstrument_i1DisplayPro_Common*>(folder.instrument());
    ASSERT_NE(plugin, nullptr);
    ASSERT_EQ(plugin->mConnect(), 0);

    sService->stopColord();

    // The driver's reading fails at every check and ends as its bounded loop does.
    XYZCol xyz{};
    EXPECT_FALSE(driver.measure(&xyz, nullptr));
    EXPECT_EQ(driver.errorCode(), 8007);
    EXPECT_STREQ(instrument::errorText(driver.errorCode()), "instrument not measuring");
    EXPECT_FALSE(driver.checkMeasurement());
    EXPECT_EQ(driver.errorCode(), 8003);
    EXPECT_STREQ(instrument::errorText(driver.errorCode()), "instrument not connected");
    EXPECT_EQ(plugin->mStartMeasurement(), 0);
    EXPECT_EQ(plugin->mCheckMeasurement(), 8003);
    // Through the measuring object, as a calibration measures: the attempts fail, and the
    // run's message is the missing instrument's, not the not-ready the fetch after a failed
    // check answers.
    mtMeasure::sMEAS.mInstrument = &driver;
    bool measured = true;
    EXPECT_EQ(MT_StartMeasurement(false), 0);
    EXPECT_EQ(MT_GetMeasurement(&xyz, &measured), 8009);
    EXPECT_FALSE(measured);
    EXPECT_EQ(mtMeasure::sMEAS.mLastError, "instrument not connected");
    mtMeasure::sMEAS.mInstrument = nullptr;
    EXPECT_EQ(i1d3Sdk::shared().i1d3GetNumberOfDevices(), 0);
    driver.disconnect();
    EXPECT_EQ(plugin->mDisconnect(), 0);
    EXPECT_FALSE(i1d3Sdk::shared().colord().isOpen());
    driver.release();
}
