// The viewing booth beside the monitor: when the proof's display profiles are loaded the
// viewer selects the booth model the proof or the account names, takes it out of hard-copy
// mode, sets the proof's light and applies this computer's environmental offset, all as
// calibrator commands; a booth that cannot be initialised gets an alert with RETRY, and
// when no booth is named at all the booth controls' alert says so and offers no RETRY.
#include "app/qorViewerInstance.h"
#include "foundation/ApplicationServices.h"
#include "foundation/HandyServices.h"
#include "foundation/utils.h"
#include "server/qorPermissions.h"
#include "server/qorViewerParams.h"
#include "viewer/calibration/calibrationDialogParts.h"
#include "viewer/calibration/viewerCalibration.h"
#include "viewer/core/qorViewer.h"
#include "viewer/calibration/qorCalibrationState.h"

#include <string>

namespace {

const char* const kAlert = "viewBoothAlert";

// The calibrator's command reader splits its arguments at "," and strips quotes, and the
// delayed-action queue splits at "~": a model name holding one of these, or a bracket,
// would change the command. Such a name is never sent.
bool isSendableModel(const std::string& model) { return model.find_first_of(",()'\"~") == std::string::npos; }

// The booth model to connect: the proof's, else the one chosen in the account's
// preferences; empty when neither names one.
std::string namedBooth(const qorViewerParams* params)
{
    if (!params)
        return {};
    return params->viewBooth.empty() ? params->getViewboothPrefConnection() : params->viewBooth;
}

void send(const std::string& command)
{
    noteCalibrationUI("calibratorCommand", command);
    qorViewerInstance::callCalibratorFunction(command);
}

} // namespace

void qorViewer::initializeViewbooth()
{
    logz& log = calibrationDialogs::log();
    // The alert goes at once rather than on a later pass: a RETRY that fails again must be
    // able to show it anew, and an alert of that id still standing would be kept instead.
    if (findGroup(kAlert))
        removeGroup(kAlert, true);
    const std::string model = namedBooth(mViewerParams.get());
    if (model.empty()) {
        log.printf("No viewbooth selected in Admin or Proof parameters\n");
        return;
    }
    log.printf("Selecting %s viewbooth in Proof\n", model.c_str());
    mCalibration->mViewboothSelecting = true;
    if (isSendableModel(model)) {
        send("selectViewBoothModel('" + model + "', true)");
    } else {
        log.printf("viewbooth model name refused: %s\n", model.c_str());
        viewboothSelectedReturn(false);
    }

    const qorPermissions* rights = permissions();
    if (!rights || !rights->get(qorPermissions::slotOf("CanConnectViewbooth")) || !mViewerParams)
        return;
    const std::string preference = mViewerParams->getViewboothPrefConnection();
    log.printf("Viewbooth pref connection is set to: %s\n", preference.c_str());
    if (preference == "None")
        return;
    selectAndSetViewbooth(model);
    send("selectViewBoothHardcopyMode(false)");
    send("selectViewBoothIlluminant(" + mViewerParams->getIlluminant() + ")");
}

void qorViewer::selectAndSetViewbooth(const std::string& model)
{
    if (model == mCalibration->mViewboothName)
        return;
    mCalibration->mViewboothName = model;
    mCalibration->mViewboothOffset = -1000;
    mCalibration->mViewboothConnected = false;
    mCalibration->mViewboothSelecting = false;
    if (isSendableModel(model)) {
        send("selectViewBoothModel(" + model + ",true)");
    } else {
        calibrationDialogs::log().printf("viewbooth model name refused: %s\n", model.c_str());
        viewboothSelectedReturn(false);
    }
}

bool qorViewer::viewboothConnected() const { return mCalibration && mCalibration->mViewboothConnected; }

void qorViewer::viewboothSelectedReturn(bool ok)
{
    noteCalibrationUI("viewboothSelected", ok ? "true" : "false");
    mCalibration->mViewboothConnected = ok;
    if (!ok && !mCalibration->mViewboothSelecting) {
        showViewboothAlert();
        return;
    }
    // A missing or empty offset file reads 0.
    std::string text;
    const std::string file = commonFolders::getSharedSupportPath("ViewBoothOffset.txt", true);
    ApplicationServices::readTextFile(file.c_str(), text);
    const int32_t offset = uiUtils::string2Int(text);
    if (mViewerParams)
        mViewerParams->viewBoothOffset = offset;
    setViewboothOffset(offset);
}

void qorViewer::setViewboothOffset(int32_t offset)
{
    if (offset == mCalibration->mViewboothOffset)
        return;
    mCalibration->mViewboothOffset = offset;
    send("setViewBoothEnvironmentalOffset(" + std::to_string(offset) + ")");
}

void qorViewer::showViewboothAlert()
{
    const std::string preference = mViewerParams ? mViewerParams->getViewboothPrefConnection() : std::string();
    const std::string booth = preference == "LacunaSolutions SmartLightningSystem"
                                  ? "The LacunaSolutions SmartLightningSystem viewbooth"
                                  : "The JUST Normlicht viewbooth";
    // The next selection is sent again, whatever the model.
    mCalibration->mViewboothName.clear();
    const std::string message = booth +
                                " could not be initialized.\nCheck that the booth is connected via USB and is turned "
                                "on.\nOr, change the Viewbooth Connection selection in your Account Admin Preferences "
                                "to None.";
    noteCalibrationUI("alert", message);
    createOKCancelAlert(kAlert, message, "initializeViewbooth()", "", "Lumivane", 350, 180, -1, -1, "RETRY");
}

void qorViewer::showBoothControlAlert()
{
    if (!namedBooth(mViewerParams.get()).empty()) {
        showViewboothAlert();
        return;
    }
    // With no booth named there is nothing to check at the booth and nothing a retry could
    // connect: the user is told what is missing and where to set it, and the alert only
    // closes.
    const std::string message = "No viewing booth is set up for this proof or for your account.\nTo use one, choose "
                                "it as the Viewbooth Connection in your Account\nAdmin Preferences, then open the "
                                "proof again.";
    noteCalibrationUI("alert", message);
    createOKCancelAlert(kAlert, message, "", "?", "Lumivane", 350, 180, -1, -1, "OK");
}

void qorViewer::resetViewboothStatus()
{
    mCalibration->mViewboothName.clear();
    mCalibration->mViewboothOffset = -1000;
    mCalibration->mViewboothConnected = false;
}
