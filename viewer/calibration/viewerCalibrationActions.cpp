// The viewer's side of the calibration run: its actions (launching a calibration or a
// validation, the sensor prompt's answers, the main-thread work of the worker), the
// calibrator's parameters for the proof, and the calibrate dialog's and panes' operations
// the run calls.
#include "viewer/calibration/viewerCalibration.h"

#include "QOR_CalSDK/src/QORCalibrator.h"
#include "app/qorViewerInstance.h"
#include "foundation/ApplicationServices.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIObjectControls.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qor_uitext.h"
#include "server/qorPermissions.h"
#include "viewer/calibration/qorCalibrationDialogs.h"
#include "server/qorViewerParams.h"
#include "viewer/core/qorViewer.h"
#include "viewer/calibration/qorCalibrationState.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Hides and removes the sensor prompt.
void closeSensorPrompt(qorViewer& viewer)
{
    viewer.hideGroup("calibrateSensor");
    viewer.removeGroup("calibrateSensor");
}

void writeStatus(calibrationSynch& sync, const std::string& text)
{
    qorMutexLocker hold(sync.mMutex, false, "");
    sync.mProcessStatus = text;
}

// Launches a calibration or a validation run; one run at a time.
void launchRun(qorViewer& viewer, bool validation)
{
    const std::string command = validation ? "launchValidation" : "launchCalibration";
    if (qorSDK)
        qorSDK->refreshSensorPlugin();
    if (!validation) {
        if (viewer.findGroup("calibrate")) {
            // With an empty driver list the remembered driver stays.
            if (const std::string chosen = chosenSetupPlugin(viewer, "displayPluginsCombo"); !chosen.empty())
                viewer.mConfig.lastDisplayPlugin = chosen;
            viewer.mConfig.save(false, false);
            viewer.fillupCalibrationStatus(viewer.mConfig.lastSelectedDisplayIndex);
            viewer.updateCalibrateIconStatus();
        }
    }
    // One run at a time: the calibrator drives one measurement.
    if (viewer.mCalibration->mCalibrationThread && viewer.mCalibration->mCalibrationThread->isActive()) {
        fprintf(stderr, "a calibration run is still going: %s ignored\n", command.c_str());
        return;
    }
    auto thread = std::make_shared<kxViewerCalibrationThread>();
    thread->setViewerObject(viewer.self());
    if (validation)
        thread->beforeLaunchValidation();
    else
        thread->beforeLaunchCalibration(false);
    thread->createPatch();
    thread->start();
    viewer.mCalibration->mCalibrationThread = thread;
}

// A display index argument; text that is no number gives 0.
int32_t displayArgument(const std::vector<std::string>& args)
{
    return static_cast<int32_t>(std::strtol(args.front().c_str(), nullptr, 10));
}

} // namespace

// ---- actions ----

qorViewerCommands qorViewer::calibrationCommands()
{
    using C = qorViewerCommand;
    return {
        C::simple(calibrationMainThreadWork::kCommand, 0,
                  [](qorViewer&, const C::Args&) { calibrationMainThreadWork::runPending(); }),
        C::simple("launchCalibration", 0, [](qorViewer& v, const C::Args&) { launchRun(v, false); }),
        C::simple("launchValidation", 0, [](qorViewer& v, const C::Args&) { launchRun(v, true); }),
        C::call("continueCalibration", &qorViewer::continueCalibration),
        C::simple("cancelCalibrateSensor", 0,
                  [](qorViewer& v, const C::Args&) {
                      v.cancelCalibrateSensor();
                      v.determineIfMainDisplay();
                  }),
        C::simple("loadMatchingProfiles", 0, [](qorViewer& v, const C::Args&) { v.loadProofProfiles(true, true); }),
        // The monitor status dialog and its refresh.
        C::simple("calibrate", 0,
                  [](qorViewer& v, const C::Args&) {
                      if (v.isPrintProcessEditorUp())
                          return;
                      v.untoggleMeasureTool();
                      v.openCalibrateStatus();
                  }),
        // The dialog kept the window from hiding when the program is deactivated; once
        // it is gone the window's display decides again.
        C::simple("cancelCalibrateStatus", 0,
                  [](qorViewer& v, const C::Args&) {
                      v.cancelCalibrateStatus();
                      v.determineIfMainDisplay();
                  }),
        C::call("checkSelfCalibrationResultInMonitor", &qorViewer::checkSelfCalibrationResultInMonitor),
        C::call("toggleIgnoreSelfCalibration", &qorViewer::toggleIgnoreSelfCalibration),
        C::simple("displaysCombo.changedTo", 1,
                  [](qorViewer& v, const C::Args& a) { v.displaysComboChanged(displayArgument(a)); }),
        C::simple("calibrateStatusDisplayChanged", 1,
                  [](qorViewer& v, const C::Args& a) { v.calibrateStatusDisplayChanged(displayArgument(a)); }),
        C::call("identifySelectedDisplay", &qorViewer::startIdentifySelectedDisplay),
        C::call("stopIdentify", &qorViewer::stopIdentifyDisplay),
        // The set-up dialog, its plug-in lists, the sensor prompt and the report pane.
        // The measurement panel's sensor is given up even while the curve editor is open.
        C::simple("calibrateSelectedMonitor", 0,
                  [](qorViewer& v, const C::Args&) {
                      v.unselectSensorInMeasPanel();
                      if (v.isPrintProcessEditorUp())
                          return;
                      v.untoggleMeasureTool();
                      v.calibrateSelectedMonitor(false);
                  }),
        C::simple("validateSelectedMonitor", 0,
                  [](qorViewer& v, const C::Args&) {
                      v.unselectSensorInMeasPanel();
                      if (v.isPrintProcessEditorUp())
                          return;
                      v.untoggleMeasureTool();
                      v.validateSelectedMonitor();
                  }),
        C::call("cancelCalibrate", &qorViewer::cancelCalibrate),
        C::call("cancelValidate", &qorViewer::cancelValidate),
        C::call("closeCalibration", &qorViewer::closeCalibration),
        C::simple("displayPluginsCombo.changedTo", 1,
                  [](qorViewer& v, const C::Args& a) { v.calibrateSelectionDisplayPluginChanged(displayArgument(a)); }),
        C::call("queryDisplayDevicesList", &qorViewer::queryDisplayDevicesList),
        C::call("querySensorDevicesList", &qorViewer::querySensorDevicesList),
        C::call("createSensorPositionPane", &qorViewer::createSensorPositionPane),
        C::simple("createReportPane", 0, [](qorViewer& v, const C::Args&) { v.createReportPane(false); }),
        C::simple("hideReportPane", 0,
                  [](qorViewer& v, const C::Args&) {
                      v.hideReportPane();
                      v.determineIfMainDisplay();
                  }),
        C::call("closeReportPane", &qorViewer::closeReportPane),
        C::call("showValidationDetails", &qorViewer::showValidationDetails),
        // The booth alert's RETRY.
        C::simple("initializeViewbooth", 0,
                  [](qorViewer& v, const C::Args&) {
                      v.untoggleMeasureTool();
                      v.initializeViewbooth();
                  }),
    };
}

void qorViewer::continueCalibration()
{
    noteCalibrationUI("continueCalibration", "");
    closeSensorPrompt(*this);
    writeStatus(mCalibration->mCalibrationSynch, "sensor calibrated");
}

void qorViewer::cancelCalibrateSensor()
{
    noteCalibrationUI("cancelCalibrateSensor", "");
    closeSensorPrompt(*this);
    // The worker waits on the prompt's answer: a cancel ends its run.
    writeStatus(mCalibration->mCalibrationSynch, "cancelled");
}

bool qorViewer::isTerminating() const { return qorViewerInstance::sCancelMeasuring; }

// ---- the calibrator's parameters for the proof ----

void qorViewer::setupCalibrationParameters()
{
    bool reCalibrate = false;
    if (auto group = findGroup("calibrate"))
        if (auto box = std::dynamic_pointer_cast<qorUIObjectCheckBox>(group->findUIObject("reCalibrate")))
            reCalibrate = box->selected();
    if (mConfig.lastDisplayPlugin.empty())
        mConfig.lastDisplayPlugin = "Other";
    if (!qorSDK)
        return;
    qorSDK->setSDKColorPatchUIEnabled(true, false, true);
    qorSDK->setSDKAlertsUIEnabled(false);
    qorSDK->enableUIOnPatch();
    // The run is for the calibration display the status dialog chose, which need not be
    // the one the viewer's window is on.
    qorSDK->setCurrentDisplay(mConfig.lastSelectedDisplayIndex, false);
    qorSDK->setDisplayParameters(mConfig.lastDisplayPlugin, true);
    qorSDK->setSensorParameters(mConfig.lastSensorPlugin, true);
    if (reCalibrate)
        qorSDK->setMeasurementProcess(4, true, false);
    else if (mCalibration->mCalibrateValidation)
        qorSDK->setMeasurementProcess(2, false, false);
    else
        qorSDK->setMeasurementProcess(1, true, false);

    qorIlluminantParameter illuminant;
    float luminance = 0;
    if (mViewerParams) {
        mViewerParams->fillIlluminantParameters(illuminant);
        luminance = static_cast<float>(mViewerParams->getLuminance());
    }
    qorSDK->setCalibrationParameters(illuminant, luminance, getKXGamma(luminance), true, 1, true, "", 0.0);
}

// ---- the calibrate dialog, the sensor prompt and the report pane ----

void qorViewer::updateCalibrationSetupText(const std::string& text)
{
    noteCalibrationUI("setupText", text);
    if (!mLayerMaster)
        return;
    auto group = findGroup("calibrate");
    auto box = group ? group->findUIObjectRect("calibrateLabelsBox") : nullptr;
    if (auto field = box ? box->findTextField("calibrationSetupText") : nullptr)
        field->setText(text);
    setNeedsDisplay();
}

void qorViewer::cancelCalibrate()
{
    noteCalibrationUI("cancelCalibrate", "");
    removeGroup("calibrate");
    fillupCalibrationStatus(mConfig.lastSelectedDisplayIndex);
    updateCalibrateIconStatus();
}

void qorViewer::hideCalibrate()
{
    noteCalibrationUI("hideCalibrate", "");
    hideGroup("calibrate");
}

// ---- the tool bar's booth buttons ----

void qorViewer::setButtonBoothBright(int state)
{
    static const char* const kButtons[] = {"boothDim", "boothBright", "boothProof"};
    if (state < 0 || state > 2)
        return;
    auto toolbar = findGroup("toolbar");
    if (!toolbar)
        return;
    for (int i = 0; i < 3; ++i)
        if (auto button = toolbar->findUIObject(kButtons[i]))
            button->setVisible(i == state);
}
