// What the calibrate dialog hands to a run when it is launched: its check boxes painted and
// ticked as the user leaves them, stored in the configuration and passed to the calibrator
// as the measurement process (a recalibration whether calibrating or validating).
#include "calibrationViewerSupport.h"

#include "qor_overdraw/qorUIObjectControls.h"
#include "qor_overdraw/uiBuilder.h"
#include "viewer/calibration/viewerCalibration.h"
#include "viewer/patch/qorColorPatch.h"
#include "viewer/calibration/qorCalibrationState.h"

#include <mutex>

using namespace calibui;

namespace {

// The fake calibrator of the suite, also keeping the measurement process it is given.
class ProcessCalibrator : public FakeCalibrator {
public:
    using FakeCalibrator::FakeCalibrator;
    // Keeps the three arguments as one string, so type 1 with true and false reads "1,true,false".
    // A later call overwrites an earlier one, and an empty string means that the process was never
    // set.
    bool setMeasurementProcess(int type, bool afterCalibration, bool afterPrimaries) override
    {
        process = std::to_string(type) + "," + (afterCalibration ? "true" : "false") + "," +
                  (afterPrimaries ? "true" : "false");
        return true;
    }
    // This setter and the ones after it accept whatever they are given, so a launch in these tests
    // is not refused on their account.
    bool setCurrentDisplay(int, bool) override { return true; }
    bool setDisplayParameters(std::string, bool) override { return true; }
    bool setSensorParameters(std::string, bool) override { return true; }
    bool setCalibrationParameters(qorIlluminantParameter&, double, double, bool, int, bool, std::string,
                                  double) override
    {
        return true;
    }
    std::string process;
};

// recordSent is a free function without access to the fixture, so the commands it receives are
// collected in a global, which has to be cleared before each use.
std::vector<std::string> gSent;
bool recordSent(const std::string& command)
{
    gSent.push_back(command);
    return true;
}

class CalibrateDialogLaunch : public CalibrationViewer {
protected:
    void arrange() override
    {
        process = replaceCalibrator<ProcessCalibrator>();
        gSent.clear();
        // The callback is static and would outlast the test, so TearDown takes it away again,
        // before the viewer itself is torn down.
        qorViewerInstance::sCallCalibratorFunctionCallback = &recordSent;
    }
    void TearDown() override
    {
        qorViewerInstance::sCallCalibratorFunctionCallback = nullptr;
        CalibrationViewer::TearDown();
    }

    // The calibrate dialog with its three check boxes, painted once so that they show
    // their pictures, then ticked as asked.
    void openDialog(bool reCalibrate, bool showReport, bool maskOver)
    {
        uiBuilder builder;
        std::vector<ObjectDescription> boxes;
        // The order must match that of ticks below, because one index pairs an id with its tick.
        const char* ids[] = {"reCalibrate", "showReport", "maskOver"};
        for (int i = 0; i < 3; ++i)
            boxes.push_back({ids[i], "checkbox",
                             builder.buildCheckBoxObject(ids[i], "10", std::to_string(10 + 40 * i), "200", 30, "",
                                                         ids[i], "rgba(100%,100%,100%,100%)", 12, true, false)});
        ASSERT_TRUE(viewer->createGroup(
            groupDocument("calibrate", "strip",
                          "<root><HBox x='100' y='100' width='400' height='200' visible='true'/></root>", boxes),
            true));
        paint();
        const bool ticks[] = {reCalibrate, showReport, maskOver};
        for (int i = 0; i < 3; ++i) {
            auto box =
                std::dynamic_pointer_cast<qorUIObjectCheckBox>(viewer->findGroup("calibrate")->findUIObject(ids[i]));
            ASSERT_TRUE(box);
            box->setSelected(ticks[i]);
            // Read back at once, so a tick that did not take fails here under the box's own name
            // and not later as a wrong measurement process.
            ASSERT_EQ(box->selected(), ticks[i]) << ids[i];
        }
    }

    ProcessCalibrator* process = nullptr;
};

} // namespace

TEST_F(CalibrateDialogLaunch, TheDialogsChoicesReachTheConfigurationAndTheCalibrator)
{
    // The reCalibrate tick outranks the kind of launch: ticked, calibration and validation both
    // give type 4 with afterCalibration true. Unticked, calibration gives type 1 and validation
    // type 2, the only case where afterCalibration is false.
    struct Case {
        const char* name;
        bool validation, reCalibrate, showReport, maskOver;
        std::string process;
    } cases[] = {
        {"calibration", false, false, true, false, "1,true,false"},
        {"recalibration", false, true, false, true, "4,true,false"},
        {"validation ticked for recalibration", true, true, true, true, "4,true,false"},
        {"validation", true, false, false, true, "2,false,false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The dialog of the previous case goes first, so that the lookup by the same id finds the
        // new boxes.
        viewer->removeGroup("calibrate", true);
        ASSERT_NO_FATAL_FAILURE(openDialog(c.reCalibrate, c.showReport, c.maskOver));
        viewer->mCalibration->mCalibrateValidation = c.validation;
        // The stored settings start as the opposite of the dialog's choices. In the first case
        // showReport is ticked, so the configuration begins with false and the check passes only
        // if the launch wrote true.
        viewer->mConfig.showReport = !c.showReport;
        viewer->mConfig.maskOver = !c.maskOver;
        qorColorPatchGL::sCalibrationMaskOverByUser = !c.maskOver;
        gSent.clear();

        kxViewerCalibrationThread thread;
        thread.setViewerObject(viewer);
        // Only the preparation is called, directly on the test's thread, so its results can be
        // read as soon as it returns.
        ASSERT_TRUE(c.validation ? thread.beforeLaunchValidation() : thread.beforeLaunchCalibration(false));
        EXPECT_EQ(process->process, c.process);
        EXPECT_EQ(viewer->mConfig.showReport, c.showReport);
        EXPECT_EQ(viewer->mConfig.maskOver, c.maskOver);
        EXPECT_EQ(qorColorPatchGL::sCalibrationMaskOverByUser, c.maskOver);
        // The whole list is compared: one launch sends this command once and no other.
        EXPECT_EQ(gSent, std::vector<std::string>{"turnViewBoothOff()"});
    }
}

TEST_F(CalibrateDialogLaunch, WithoutAViewerNothingIsPrepared)
{
    // The thread is given no viewer. The empty process and command list show that it gives up
    // before touching the calibrator or sending a command.
    kxViewerCalibrationThread thread;
    EXPECT_FALSE(thread.beforeLaunchCalibration(false));
    EXPECT_TRUE(process->process.empty());
    EXPECT_TRUE(gSent.empty());
}
