// The program's calibrator behind the shell: the module's creation makes it through the
// calibrator link, the flat entry points and the calibrator string commands then reach
// it, and its destruction takes the link away again.
#include "QOR_CalSDK/src/qor_calSDK.h"
#include "app/coreFunctions.h"
#include "app/kxCalibratorCommands.h"
#include "app/kxCalibratorWiring.h"
#include "app/kxplugin.h"
#include "app/qorViewerInstance.h"
#include "dispatchFakes.h"
#include "Profiling/lcms.h"
#include "foundation/ApplicationServices.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace dispatch_test;

// Runs the shell against the program's real calibrator instead of a journaling fake, and reads the
// results from the calibrator's own fields, the status texts and the files it writes. The fixture
// installs the calibrator link and lays out a module folder; a test then brings the calibrator
// into being through create() or through the viewer host before it uses qorSDKPrivate. That
// pointer, the links and the host hooks are shared by the whole process, so the destructor clears
// the calibrator and the hooks after each test.
class CalibratorWiring : public LinkedShell {
protected:
    CalibratorWiring()
    {
        unsetenv("DISPLAY"); // the calibrator would hold the test server's screen saver
        // Clears the link before the installation, so that a calibrator link found later can only
        // come from the creation under test.
        kxLinks().calibrator = nullptr;
        kxInstallCalibratorLink();
        host.instance = false; // the module is not created yet
        std::filesystem::create_directories(dir.path() / "module/Resources/Support");
    }
    ~CalibratorWiring() override
    {
        // A calibrator left alive would be kept by the next test's creation, along with its
        // settings, because a second creation makes no new one. The first test has already
        // destroyed its own, so this call must also accept that none exists.
        kxDestroyCalibrator();
        qorCalibratorHooks() = qorCalibratorHostHooks{};
    }
    std::string module() const { return (dir.path() / "module").string(); }
};

TEST_F(CalibratorWiring, TheModulesCreationMakesTheOneCalibratorAndLinksIt)
{
    EXPECT_EQ(illuminants(), std::vector<std::string>{}) << "absent before";
    EXPECT_TRUE(create(module().c_str()));
    ASSERT_NE(qorSDKPrivate, nullptr);
    EXPECT_EQ(kxLinks().calibrator, &kxProgramCalibratorLink());
    EXPECT_EQ(qorSDKPrivate->mResourcesFolder.path(), module() + "/Resources/");
    EXPECT_TRUE(ApplicationServices::isLogFileInBlackList("calibrator.log"))
        << "the module's log set-up that needs a calibrator has run";

    QORCalibratorPrivate* first = qorSDKPrivate;
    // A second creation under another plug-in name must leave the existing object in place, which
    // the saved pointer shows.
    kxLinks().createCalibrator(module() + "/Resources", "Other Plugin");
    EXPECT_EQ(qorSDKPrivate, first) << "one calibrator per process";

    kxDestroyCalibrator();
    EXPECT_EQ(kxLinks().calibrator, nullptr);
    EXPECT_EQ(qorSDK, nullptr);
}

TEST_F(CalibratorWiring, FlatEntryPointsAndStringCommandsReachTheCalibrator)
{
    ASSERT_TRUE(create(module().c_str()));
    QORCalibratorPrivate& calibrator = *qorSDKPrivate;

    EXPECT_EQ(illuminants(), (std::vector<std::string>{"D50", "D65", "P3"}));
    EXPECT_EQ(displayParameters(), std::vector<std::string>{}) << "no display selected";

    // The calls that the fakes journal as cal.colorPatchUI:1|0|1 and cal.alertsUI:0 show up here
    // as calibrator fields; the middle 0, for example, leaves mPatchOption2 false. The closing 1
    // selects process type 4, and the 0 in the next command selects 1.
    kxExecuteCalibratorFunctionRequest("setCalibrationParameters(6500K, 120.5, 0, Generic, Virtual, 1)");
    EXPECT_EQ(calibrator.processParameters()->processType(), 4) << "update calibration";
    EXPECT_TRUE(calibrator.processParameters()->validateAfterCalibration());
    EXPECT_FALSE(calibrator.mPatchOption2) << "patch options true, false, true";
    EXPECT_TRUE(calibrator.mShowSensorImage);
    EXPECT_FALSE(calibrator.mSDKAlertsUIEnabled);
    EXPECT_EQ(calibrator.mPatchWidth, 600) << "the interface on the patch";

    kxExecuteCalibratorFunctionRequest("setCalibrationParameters(D65, 100, 0, , , 0)");
    EXPECT_EQ(calibrator.processParameters()->processType(), 1) << "calibrate";

    // Without a selected display the set-up fails at its first step and says why.
    EXPECT_EQ(std::string(setupMeasurementProcessEasy()), "error:No display currently selected");
    // The status text is the same reason without its "error:" prefix.
    EXPECT_EQ(std::string(getSetupMeasurementStatusText()), "No display currently selected");
    EXPECT_EQ(std::string(getLoadedProfileStatusText()), "");
    // The connection check runs in the background and ends in "error" for want of a display.
    EXPECT_TRUE(kxExecuteCalibratorFunctionRequest("connectMonitorCheck()"));
    // The command's true only says that the check has started. Without this wait the status could
    // still be the text of the failed set-up above.
    calibrator.waitForConnectionCheck();
    EXPECT_EQ(std::string(getSetupMeasurementStatusText()), "error");

    cancelMeasurements(true);
    EXPECT_TRUE(calibrator.mDontReloadProfileIfCancel);
}

TEST_F(CalibratorWiring, AMonitorsTimingsReachTheViewerInstance)
{
    ASSERT_TRUE(create(module().c_str()));
    displayPluginInterface record{};
    displayPluginInterface_setDefaults(record);
    // Only these two values are changed from the defaults, and they must arrive in static members
    // of qorViewerInstance, which are read without an instance.
    record.loadProfileTime = 5;
    record.simulationFactor = 0.33f;
    qorSDKPrivate->setupCallbacksFromMonitor(record);
    EXPECT_EQ(qorViewerInstance::sLoadProfileTime, 5);
    EXPECT_FLOAT_EQ(qorViewerInstance::sSimulationFactor, 0.33f);
}

TEST_F(CalibratorWiring, TheViewerHostMakesTheCalibratorWithItsCalibratorInstance)
{
    // No create() call here: the viewer host takes the resources folder from this static member,
    // so it has to be set before the instances are made.
    qorViewerInstance::sResourcesFolder = module() + "/Resources";
    EXPECT_TRUE(qorViewerInstance::createViewerAndCalibratorInstances());
    ASSERT_NE(qorSDKPrivate, nullptr);
    EXPECT_EQ(kxLinks().calibrator, &kxProgramCalibratorLink());
    EXPECT_EQ(qorSDKPrivate->viewerInstance(), qorViewerInstance::findInstance("Calibrator"));
    EXPECT_TRUE(qorSDKPrivate->enableI1DisplayProLEDRGB());
    EXPECT_FALSE(qorSDKPrivate->mShowBlackBackground);
    EXPECT_TRUE(gCMS.mValidationAssignsProfile);

    QORCalibratorPrivate* first = qorSDKPrivate;
    // Repeating the call still answers true, but keeps the first calibrator.
    EXPECT_TRUE(qorViewerInstance::createViewerAndCalibratorInstances());
    EXPECT_EQ(qorSDKPrivate, first);
}

TEST_F(CalibratorWiring, TheExportCommandWritesTheReportAndAnswersItsPath)
{
    ASSERT_TRUE(create(module().c_str()));
    const std::string folder = (dir.path() / "shared" / "KX Report").string() + "/";
    const std::string path = viewerObj.exportReport(false, true, "View 27_D50.icc");
    // Only the start of the path is fixed, as rfind with position 0 tests for a prefix. The
    // assertion stops the test before a wrong path is read.
    ASSERT_EQ(path.rfind(folder + "KX_Validation_Report_", 0), 0u) << path;
    EXPECT_NE(lumivane_test::readFile(path).find("View 27_D50.icc"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(folder + "KX_Quick_Report.txt"));
    // The page's command text takes the same way; its second flag names the file.
    EXPECT_TRUE(kxExecuteCalibratorFunctionRequest("exportReport(false, false, 'View 27_D50.icc')"));
    // The command answers only true or false, so the new file has to be looked for by its prefix.
    // The folder also holds the earlier validation report, since a second flag of true names the
    // file KX_Validation_Report_ and false KX_Calibration_Report_; hence one match among the
    // entries is enough.
    bool calibrationReport = false;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        calibrationReport =
            calibrationReport || entry.path().filename().string().rfind("KX_Calibration_Report_", 0) == 0;
    EXPECT_TRUE(calibrationReport);
}
