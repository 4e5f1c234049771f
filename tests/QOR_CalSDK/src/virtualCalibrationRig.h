// The rig of the end-to-end calibration programs: a private Xorg server (dummy driver) whose
// one output is named "Virtual LCD" by its EDID, the program's calibrator made by the viewer
// host over a resources tree with the virtual instrument and the generic monitor plug-in, and
// a sensor that reads the simulated display through the pixel on screen and the output's ramp.
#pragma once

#include <gtest/gtest.h>

#include <lcms2.h>

#include "Profiling/DisplayServices.h"
#include "Profiling/calibratorNeighbours.h"
#include "Profiling/lcms.h"
#include "QOR_CalSDK/Config_Default.h"
#include "QOR_CalSDK/reports/CalibrationReports.h"
#include "QOR_CalSDK/profileAccuracy.h"
#include "QOR_CalSDK/src/calibrationResults.h"
#include "QOR_CalSDK/src/qor_calSDK.h"
#include "QOR_CalSDK/src/qor_display.h"
#include "QOR_CalSDK/src/kxCalibrateThread.h"
#include "QOR_Display/pQORTag.h"
#include "QOR_Instruments/UUPluginInstrument_Special.h"
#include "QOR_Instruments/instrumentPlugins.h"
#include "QOR_Instruments/measurementsSet.h"
#include "QOR_Instruments/mtMeasure.h"
#include "QOR_Monitors/monitorHosting.h"
#include "QOR_Monitors/monitorPlugins.h"
#include "foundation/Plugins/UUPluginMgr.h"
#include "app/kxCalibratorWiring.h"
#include "app/qorViewerInstance.h"
#include "foundation/ApplicationServices.h"
#include "foundation/HandyServices.h"
#include "platform/x11screens/x11Gamma.h"
#include "platform/x11screens/x11Screens.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qor_osspecific.h"
#include "qor_overdraw/qor_uiobjects.h"
#include "support/fltkWindowTestSupport.h"
#include "support/simulatedDisplay.h"
#include "support/testSupport.h"
#include "support/xorgDummy.h"
#include "support/xPixel.h"
#include "viewer/colorPatchTestSupport.h"
#include "viewer/patch/qorColorPatch.h"

#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace virtualcal {

namespace fs = std::filesystem;
using lumivane_test::DummyXorg;
using lumivane_test::SimulatedDisplay;

constexpr char kMonitorName[] = "Virtual LCD";
const std::vector<DummyXorg::Output> kOutputs = {{0, 0, 1280, 1024}};
// One run, set-up to its last teardown, on a loaded machine with a software renderer.
constexpr double kRunLimitSeconds = 600.0;
constexpr double kStepLimitSeconds = 120.0;
// D50 as the calibrator's targets name it.
constexpr double kD50[2] = {0.3457, 0.3585};
constexpr double kTargetLuminance = 120.0;

// ---- the main loop ----

// The main loop as the runtime host runs it, shared with the patch window's suites.
using colorpatch_test::mainLoopPass;
using colorpatch_test::pumpUntil;

// ---- the instrument ----

// What the virtual instrument reads: the simulated display, shown the pixel that is on
// screen under the middle of the patch (read over a connection of its own), through the
// gamma ramp the output has at that moment. The patch on screen must be the colour the
// calibrator asked for: a reading waits a little for the swapped frame to reach the
// server, and one that never shows it is counted.
class PatchSensor {
public:
    // dark: a sensor that does not face the patches (left lying on the desk): every reading
    // is the same faint colour, whatever the screen shows.
    enum class Mode { reads, fails, busy, dark };

    PatchSensor(SimulatedDisplay& display, int x, int y) : mDisplay(display), mX(x), mY(y) {}
    ~PatchSensor()
    {
        release();
        UUPluginInstrument_Virtual_Measurements.setSource(nullptr);
        if (mConnection)
            XCloseDisplay(mConnection);
    }

    void install()
    {
        UUPluginInstrument_Virtual_Measurements.setSource(
            [this](const float rgb[3], XYZCol& xyz) { return read(rgb, xyz); });
    }
    void setMode(Mode mode)
    {
        std::lock_guard<std::mutex> hold(mMutex);
        mMode = mode;
        mReleased = false;
    }
    // Lets a busy reading end (without a value).
    void release()
    {
        {
            std::lock_guard<std::mutex> hold(mMutex);
            mReleased = true;
        }
        mWake.notify_all();
    }
    void resetCounts()
    {
        mReadings = 0;
        mUnpainted = 0;
        mAttempts = 0;
    }

    std::atomic<int> mReadings{0}, mUnpainted{0}, mAttempts{0};
    std::atomic<bool> mBusy{false};

private:
    uint32_t pixel()
    {
        if (!mConnection)
            mConnection = XOpenDisplay(nullptr);
        if (!mConnection)
            return 0xdeadbeef;
        return lumivane_test::drawablePixel(mConnection, DefaultRootWindow(mConnection), mX, mY);
    }

    static bool shows(uint32_t value, const float rgb[3])
    {
        const int shown[3] = {int((value >> 16) & 0xff), int((value >> 8) & 0xff), int(value & 0xff)};
        for (int c = 0; c < 3; ++c)
            if (std::abs(shown[c] - int(std::lround(rgb[c]))) > 1)
                return false;
        return true;
    }

    bool read(const float rgb[3], XYZCol& xyz)
    {
        ++mAttempts;
        Mode mode;
        {
            std::lock_guard<std::mutex> hold(mMutex);
            mode = mMode;
        }
        if (mode == Mode::fails)
            return false;
        if (mode == Mode::busy) {
            // A device that never finishes its reading: it gives up only when the measuring
            // object is cancelled, as a polling driver does, or when the test ends.
            mBusy = true;
            std::unique_lock<std::mutex> hold(mMutex);
            while (!mReleased && !mtMeasure::sMEAS.isCancelled())
                mWake.wait_for(hold, std::chrono::milliseconds(5));
            mBusy = false;
            return false;
        }
        if (mode == Mode::dark) {
            xyz = XYZCol{0.0276f, 0.0304f, 0.0556f};
            ++mReadings;
            return true;
        }
        std::lock_guard<std::mutex> hold(mScreenMutex);
        uint32_t value = pixel();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!shows(value, rgb) && std::chrono::steady_clock::now() < deadline) {
            if (mConnection)
                XSync(mConnection, False);
            value = pixel();
        }
        if (!shows(value, rgb))
            ++mUnpainted;
        const float onScreen[3] = {float((value >> 16) & 0xff), float((value >> 8) & 0xff), float(value & 0xff)};
        xyz = mDisplay.measure(onScreen);
        ++mReadings;
        return true;
    }

    SimulatedDisplay& mDisplay;
    const int mX, mY;
    Display* mConnection = nullptr;
    std::mutex mScreenMutex;
    std::mutex mMutex;
    std::condition_variable mWake;
    Mode mMode = Mode::reads;
    bool mReleased = false;
};

// ---- the resources tree ----

// What the calibrator finds where the program installs it: the virtual instrument's
// bundle (listed through its marker in the shared-support folder), the generic monitor
// plug-in's bundle, the display database and the profile details; no calibration points
// file, so the engine uses its own patch set. The program's instruments and monitors are
// handed to their catalogues, as the client does at start.
inline void writeResources(lumivane_test::TempDir& resources)
{
    registerInstrumentPlugins();
    registerMonitorPlugins();
    resources.write("Instruments/VirtualSensor.bundle/Manifest.txt", "Name = VirtualSensor\nUIName = Virtual Sensor\n");
    resources.write("Monitors/Generic_LCD.bundle/Manifest.txt", "Name = Generic_LCD\nUIName = Generic LCD Monitor\n");
    resources.write("Support/DisplayParams.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<displays><brand name="Generic"><model filter="Virtual LCD"><product type="lcd" uiname="Virtual LCD">
</product></model></brand></displays>
)");
    resources.write("Support/ProfDetails.txt", std::string("PROFDETAILS\nBEGIN_DATA\nCOPYRIGHT\tCopyright Lumivane "
                                                           "test resources\nPROFCREATOR LMVN\nEND_DATA\n"));
    const std::string marker = commonFolders::getSharedSupportPath("VIRTUAL.txt", true);
    fs::create_directories(fs::path(marker).parent_path());
    std::ofstream(marker) << "";
}

inline measureWidget* patchWidget()
{
    qorColorPatchGL* patch = qorColorPatchGL::getPatch();
    return patch && patch->window() ? &patch->window()->widget() : nullptr;
}

inline bool waitingForContinue()
{
    kxCalibrateThread* thread = qorSDKPrivate ? qorSDKPrivate->mCalibrationThread : nullptr;
    measureWidget* widget = patchWidget();
    return thread && thread->isPaused() && widget && widget->findObject("continueButton");
}

// A run's end: "completed", "cancelled", "error" or the message of its failure.
inline bool runEnded(const std::string& error) { return !error.empty(); }

// The rig, made once per program and shared by its cases.
struct VirtualRig {
    static void setUp()
    {
        XInitThreads();
        sXorg = std::make_unique<DummyXorg>(kOutputs);
        if (!sXorg->ok())
            return;
        // The dummy driver has no EDID option: the monitor's name reaches the output the way
        // a monitor's own EDID does, as the output's EDID property.
        sEdidStored = DummyXorg::storeEdids({DummyXorg::makeEdid("LMV", kMonitorName, "VL-0001", 34, 27)});
        // The server resets its ramps and properties when its last client goes: keep one.
        sKeeper = XOpenDisplay(nullptr);
        const auto screens = x11screens::listScreens();
        if (screens.size() == 1)
            sOutput = screens[0].outputId;
        Util_linearizeVideoLUT(int(sOutput));

        // The program: the measurement window's hooks, the calibrator link, the display
        // list, then the viewer host's instances make the calibrator.
        colorpatch_test::openScreen();
        installColorPatchHooks();
        kxInstallCalibratorLink();
        sResources = std::make_unique<lumivane_test::TempDir>();
        writeResources(*sResources);
        qorViewerInstance::sResourcesFolder = sResources->str();
        qorViewerInstance::createViewerAndCalibratorInstances();

        sDisplay = std::make_unique<SimulatedDisplay>();
        sDisplay->useOutput(sOutput);
        const qorRect rect = DisplayServices::getDisplayRectFromIndexTopDown(0);
        sSensor = std::make_unique<PatchSensor>(*sDisplay, int((rect.left + rect.right) / 2),
                                                int((rect.top + rect.bottom) / 2));
    }

    static void tearDown()
    {
        if (sSensor)
            sSensor->release();
        if (qorSDKPrivate)
            qorSDKPrivate->destroyMeasurementTask();
        pumpUntil([] { return qorColorPatchGL::pendingAsyncTasks() == 0; }, 20.0);
        mainLoopPass();
        delete qorColorPatchGL::getPatch();
        kxDestroyCalibrator();
        sSensor.reset();
        sDisplay.reset();
        if (sOutput)
            Util_linearizeVideoLUT(int(sOutput));
        if (fl_display) {
            XCloseDisplay(fl_display);
            fl_display = nullptr;
        }
        if (sKeeper)
            XCloseDisplay(sKeeper);
        sKeeper = nullptr;
        sXorg.reset();
        DisplayServices::queryDisplays(true);
        sResources.reset();
    }

    static inline std::unique_ptr<DummyXorg> sXorg;
    static inline Display* sKeeper = nullptr;
    static inline bool sEdidStored = false;
    static inline uint32_t sOutput = 0;
    static inline std::unique_ptr<lumivane_test::TempDir> sResources;
    static inline std::unique_ptr<SimulatedDisplay> sDisplay;
    static inline std::unique_ptr<PatchSensor> sSensor;
};

} // namespace virtualcal
