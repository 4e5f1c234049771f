// Display profile reloading over two fake screens: which profile each case assigns, all
// displays with one failing, loader threads of both kinds at once with their own
// arguments, the busy refusal, termination waiting for a loader, and the resets of
// look-up tables and connections.
#include "Profiling/DisplayServices.h"
#include "Profiling/lcms.h"
#include "QOR_CalSDK/DeviceLayer.h"
#include "QOR_CalSDK/src/qor_display.h"
#include "QOR_Instruments/UUPluginInstrument_Special.h"
#include "QOR_Instruments/mtMeasure.h"
#include "QOR_Monitors/monitorHosting.h"
#include "QOR_Monitors/monitorPlugins.h"
#include "calibratorSupport.h"
#include "platform/x11screens/x11Screens.h"

#include <condition_variable>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

using calibrator_test::CalibratorTest;

namespace {

std::vector<x11screens::ScreenInfo> gScreens;

// Where the loaders wait: closed, every assignment blocks until it is opened.
struct Gate {
    std::mutex lock;
    std::condition_variable changed;
    bool open = true;
    int entered = 0;

    void close()
    {
        std::lock_guard<std::mutex> hold(lock);
        open = false;
    }
    void release()
    {
        {
            std::lock_guard<std::mutex> hold(lock);
            open = true;
        }
        changed.notify_all();
    }
    void waitForEntries(int count)
    {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return entered >= count; });
    }
};
Gate gGate;

// A device layer that records the profiles it is asked to assign (and may refuse them),
// passing through the gate.
class RecordingCalibrator : public Display_Calibrator {
public:
    int16_t SetSystemProfile(const std::string& path) override
    {
        std::unique_lock<std::mutex> hold(gGate.lock);
        assigned.push_back(path);
        ++gGate.entered;
        gGate.changed.notify_all();
        gGate.changed.wait(hold, [] { return gGate.open; });
        ++completed;
        return refuse ? -1 : 0;
    }
    int16_t DoSetTempVideoLuts(bool on) override
    {
        linearTables = on;
        return 0;
    }
    std::vector<std::string> assigned; // under the gate's lock
    int completed = 0;
    bool refuse = false;
    bool linearTables = false;
};

class CalibratorReload : public CalibratorTest {
protected:
    void SetUp() override
    {
        CalibratorTest::SetUp();
        registerMonitorPlugins(); // as the client does at start
        gGate.open = true;
        gGate.entered = 0;
        gScreens = {calibrator_test::screen(101, "SW2700", 0), calibrator_test::screen(102, "U2720Q", 1920)};
        DisplayServices::setSource([] { return gScreens; });
        resources.write("Monitors/Generic_LCD.bundle/Manifest.txt", "Name = Generic_LCD\nUIName = Generic_LCD\n");
        savedIgnore = gCMS.mIgnoreSystemProfile;
        // The displays' current profiles are files of the test, not the X screens'.
        gCMS.mIgnoreSystemProfile = true;

        calibrator = &created("Generic_LCD");
        ASSERT_EQ(calibrator->mDisplays.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            current[i] = profile("current" + std::to_string(i) + ".icc");
            gCMS.mDisplayProfilePath[i] = current[i];
            qorDisplay* display = calibrator->mDisplays[i].mDisplay;
            originals[i] = display->mCalibrator;
            display->mCalibrator = &recorders[i];
        }
    }
    void TearDown() override
    {
        gGate.release();
        if (calibrator)
            calibrator->joinProfileLoaders();
        // Displays still there get their own device layer back (the table deletes it).
        if (qorSDKPrivate)
            for (size_t i = 0; i < qorSDKPrivate->mDisplays.size() && i < 2; ++i)
                qorSDKPrivate->mDisplays[i].mDisplay->mCalibrator = originals[i];
        CalibratorTest::TearDown();
        for (std::string& path : gCMS.mDisplayProfilePath)
            path.clear();
        gCMS.mIgnoreSystemProfile = savedIgnore;
        DisplayServices::setSource(nullptr);
        gScreens.clear();
    }

    std::string profile(const std::string& name)
    {
        const std::string path = resources.str() + "/" + name;
        EXPECT_EQ(gCMS.lcms_createIdentityProfile(cmsCIExyY{0.3457, 0.3585, 1}, "sRGB", 120.0f, 2.2f, false,
                                                  path.c_str(), "", nullptr),
                  0);
        return path;
    }

    // The profile a matching reload of display index looks for, written to disk.
    std::string matchingProfileOnDisk(int index)
    {
        const int selected = calibrator->currentDisplayIndex();
        calibrator->setSelected(index);
        const std::string path = calibrator->makeDefaultProfilePath();
        calibrator->setSelected(selected);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        EXPECT_EQ(gCMS.lcms_createIdentityProfile(cmsCIExyY{0.3457, 0.3585, 1}, "sRGB", 120.0f, 2.2f, false,
                                                  path.c_str(), "", nullptr),
                  0);
        return path;
    }

    std::vector<std::string> assignedTo(int index)
    {
        std::lock_guard<std::mutex> hold(gGate.lock);
        return recorders[index].assigned;
    }

    QORCalibratorPrivate* calibrator = nullptr;
    RecordingCalibrator recorders[2];
    Display_Calibrator* originals[2] = {};
    std::string current[2];
    bool savedIgnore = false;
};

} // namespace

TEST_F(CalibratorReload, SelectedDisplayGetsTheProfileItsCaseAsksFor)
{
    const std::string matching = matchingProfileOnDisk(0);
    const struct {
        const char* name;
        bool matching;
        bool matchingOnDisk;
        int32_t setupStep;
        bool connecting;
        bool refuse;
        bool result;
        std::string assigned; // empty: nothing
        const char* logged;   // in "loadProfileTest.log"
    } cases[] = {
        {"current profile", false, true, 0, false, false, true, current[0],
         "Leaving onReloadProfile: we have just set and loaded the profile"},
        {"matching profile on disk", true, true, 0, false, false, true, matching, "This display is: "},
        {"matching profile missing", true, false, 0, false, false, true, current[0],
         "--the matching profile does not exist, lets load a default display profile"},
        {"during a set-up", false, true, 2, false, false, false, "", "Entering onReloadProfile"},
        {"while the set-up connects", false, true, 2, true, false, true, current[0], "This display is: "},
        {"assignment refused", false, true, 0, false, true, false, current[0],
         "---we have failed to set the profile, lets try the current system profile"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.matchingOnDisk)
            std::filesystem::rename(matching, matching + ".away");
        {
            std::lock_guard<std::mutex> hold(gGate.lock);
            recorders[0].assigned.clear();
        }
        recorders[0].refuse = c.refuse;
        calibrator->mSetupStep = c.setupStep;
        calibrator->mSetupConnecting = c.connecting;
        EXPECT_EQ(calibrator->reloadDisplayProfile(c.matching), c.result);
        const std::vector<std::string> assigned = assignedTo(0);
        if (c.assigned.empty())
            EXPECT_TRUE(assigned.empty());
        else
            EXPECT_EQ(assigned, std::vector<std::string>{c.assigned});
        EXPECT_TRUE(assignedTo(1).empty());
        EXPECT_NE(logText("loadProfileTest.log").find(c.logged), std::string::npos);
        calibrator->mSetupStep = 0;
        calibrator->mSetupConnecting = false;
        if (!c.matchingOnDisk)
            std::filesystem::rename(matching + ".away", matching);
    }
    EXPECT_NE(logText("viewer.log").find("Display profile loaded\n"), std::string::npos);

    // Without a selected display: error 13.
    calibrator->setSelected(-1);
    EXPECT_FALSE(calibrator->reloadDisplayProfile(false));
    EXPECT_EQ(calibrator->lastErrorCode(), 13);
}

TEST_F(CalibratorReload, AllDisplaysAreReloadedAndTheSelectionComesBack)
{
    const struct {
        const char* name;
        bool refuseFirst;
        bool result;
    } cases[] = {{"both assigned", false, true}, {"first refused", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (RecordingCalibrator& r : recorders)
            r.assigned.clear();
        recorders[0].refuse = c.refuseFirst;
        calibrator->setSelected(1);
        EXPECT_EQ(calibrator->reloadAllDisplayProfiles(false), c.result);
        // The display after the refused one is reloaded all the same.
        EXPECT_EQ(assignedTo(0), std::vector<std::string>{current[0]});
        EXPECT_EQ(assignedTo(1), std::vector<std::string>{current[1]});
        EXPECT_EQ(calibrator->currentDisplayIndex(), 1);
    }
}

// A loader of each kind at once: each reads its own matching flag; a second request of
// a running kind is refused with "busy"; once ended, loaders of both kinds start again.
TEST_F(CalibratorReload, LoaderThreadsKeepTheirOwnArguments)
{
    const std::string matching = matchingProfileOnDisk(0);
    calibrator->setSelected(0);
    gGate.close();
    ASSERT_TRUE(calibrator->reloadDisplayProfileThreaded(false));
    EXPECT_EQ(calibrator->loadedProfileStatus(), "loading");
    gGate.waitForEntries(1);
    EXPECT_FALSE(calibrator->reloadDisplayProfileThreaded(true));
    EXPECT_EQ(calibrator->loadedProfileStatus(), "busy");
    ASSERT_TRUE(calibrator->reloadAllDisplayProfilesThreaded(true));
    EXPECT_FALSE(calibrator->reloadAllDisplayProfilesThreaded(false));
    gGate.waitForEntries(2);
    EXPECT_EQ(assignedTo(0), (std::vector<std::string>{current[0], matching}));
    gGate.release();
    calibrator->joinProfileLoaders();
    EXPECT_EQ(calibrator->loadedProfileStatus(), "loaded");
    EXPECT_EQ(assignedTo(1), std::vector<std::string>{current[1]}) << "no matching profile for the second display";
    EXPECT_EQ(calibrator->currentDisplayIndex(), 0);

    // Ended loaders make room; a failed load says "error".
    const struct {
        bool (QORCalibratorPrivate::*start)(bool);
        bool refuse;
        const char* status;
    } again[] = {{&QORCalibratorPrivate::reloadDisplayProfileThreaded, true, "error"},
                 {&QORCalibratorPrivate::reloadAllDisplayProfilesThreaded, false, "loaded"},
                 {&QORCalibratorPrivate::reloadDisplayProfileThreaded, false, "loaded"}};
    for (const auto& a : again) {
        SCOPED_TRACE(a.status);
        recorders[0].refuse = a.refuse;
        EXPECT_TRUE((calibrator->*a.start)(false));
        calibrator->joinProfileLoaders();
        EXPECT_EQ(calibrator->loadedProfileStatus(), a.status);
    }
}

TEST_F(CalibratorReload, TerminationWaitsForARunningLoader)
{
    gGate.close();
    ASSERT_TRUE(calibrator->reloadAllDisplayProfilesThreaded(false));
    gGate.waitForEntries(1);
    // The gate opens once termination has been asked for; termination returns only
    // after the loader has gone through both displays and said so.
    std::promise<void> terminating;
    std::thread opener([asked = terminating.get_future()]() mutable {
        asked.wait();
        gGate.release();
    });
    terminating.set_value();
    calibrator->terminate();
    opener.join();
    EXPECT_EQ(calibrator->loadedProfileStatus(), "loaded");
    std::lock_guard<std::mutex> hold(gGate.lock);
    EXPECT_EQ(recorders[0].completed + recorders[1].completed, 2);
}

TEST_F(CalibratorReload, ResetsOfLookUpTablesAndConnections)
{
    // Look-up tables: refused during a set-up, else linear tables and the factory reset.
    calibrator->mSetupStep = 3;
    EXPECT_FALSE(calibrator->resetDisplayLUTs());
    EXPECT_FALSE(recorders[0].linearTables);
    calibrator->mSetupStep = 0;
    EXPECT_TRUE(calibrator->resetDisplayLUTs());
    EXPECT_TRUE(recorders[0].linearTables);

    // Connections: every plug-in name and the sensor forgotten.
    UUPluginInstrument_Virtual sensor;
    calibrator->mSensorRef = &sensor;
    mtMeasure::sMEAS.setSensor(&sensor);
    ASSERT_FALSE(calibrator->mDisplays[0].mDisplay->mMonitorPluginName.empty());
    calibrator->resetCalibrationConnections();
    for (const qorDisplayParameters& record : calibrator->mDisplays)
        EXPECT_TRUE(record.mDisplay->mMonitorPluginName.empty());
    EXPECT_EQ(calibrator->mSensorRef, nullptr);
    EXPECT_EQ(calibrator->mCurrentSensor, nullptr);
    EXPECT_EQ(mtMeasure::sMEAS.sensor(), nullptr);
}
