// The proof's display profiles: every managed display gets the profile its calibration
// status names for the proof's target, the profile it had before is remembered, and the
// colour space of the viewer's window is reset in three queued steps so that every
// transform is rebuilt for the new profiles.
#include "viewer/calibration/viewerCalibration.h"

#include "Profiling/DisplayServices.h"
#include "Profiling/commonCMS.h"
#include "Profiling/lcms.h"
#include "QOR_CalSDK/src/qor_calSDK.h"
#include "QOR_CalSDK/src/qor_display.h"
#include "app/qorViewerInstance.h"
#include "foundation/ApplicationServices.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_viewer/KXDesktopView.h"
#include "server/DODizIdivaviv.h"
#include "server/qorViewerParams.h"
#include "viewer/core/qorLayoutViewDesktop.h"
#include "viewer/core/qorViewer.h"
#include "viewer/calibration/qorCalibrationState.h"

#include <algorithm>
#include <cstdio>

namespace {

logz gProfilesLog("profiles", "###", true);

// A copy of the calibrator's display record at the index, read afresh: the list may
// change while profiles load.
bool displayRecord(size_t index, qorDisplayParameters& record)
{
    // A false result also ends the loop in loadProofProfiles(), so without a calibrator that loop
    // runs no step, and a list that shrinks meanwhile simply ends it sooner.
    if (!qorSDKPrivate || index >= qorSDKPrivate->mDisplays.size())
        return false;
    record = qorSDKPrivate->mDisplays[index];
    return true;
}

} // namespace

// Points the three hooks at the real display services. Whatever had been assigned to them before
// is dropped.
void proofProfileServices::reset()
{
    currentProfilePath = [](int32_t displayIndex) {
        return commonCMGetProfileLocationByAVID(DisplayServices::getDisplayIDFromIndex(displayIndex));
    };
    loadGammaRamp = [](int32_t displayIndex, const std::string& path) {
        gCMS.lcms_LoadGammaRamp(displayIndex, path.c_str());
    };
    setSystemProfile = [](qorDisplay& display, const std::string& path) {
        return display.setSystemProfile(path, true);
    };
}

proofProfileServices& proofProfiles()
{
    // Built on the first call, with its hooks filled in before a caller can see it. Callers get a
    // reference to this one object, so a hook assigned through it stays in force until reset().
    static proofProfileServices services = [] {
        proofProfileServices made;
        made.reset();
        return made;
    }();
    return services;
}

// Walks the calibrator's displays and sets the profile of each one that passes the checks. force
// matters only for displays with slow LUTs, where it turns off the shortcut for an unchanged
// profile. resetAfter asks for the colour space reset, which is queued only if at least one
// profile went through the full path.
void qorViewer::loadProofProfiles(bool force, bool resetAfter)
{
    gProfilesLog.printf("starting\n");
    if (!userCanCalibrateAtThisMoment()) {
        enableProfileLoadingMask(false);
        gProfilesLog.printf("Bailing out.\nEither no managed display selected or user not allowed to manage colors\n");
        return;
    }
    setSelfCalibratedProfiles();
    setupCalibrationParameters();
    initializeViewbooth();
    // The mask stays on for the whole loop. The loop leaves a display with continue and never with
    // return, so the call that turns the mask off again is reached; a new early exit must turn it
    // off itself.
    enableProfileLoadingMask(true);
    int loaded = 0;

    qorDisplayParameters record;
    for (size_t i = 0; displayRecord(i, record); ++i) {
        qorDisplay* display = record.display();
        if (!display)
            continue;
        const std::string name = display->displayName();
        if (std::find(mConfig.unmanaged.begin(), mConfig.unmanaged.end(), name) != mConfig.unmanaged.end()) {
            gProfilesLog.printf("Unmanaged display, do not set the profile...\n");
            continue;
        }
        std::string plugin = record.pluginName();
        // A prefix test: a name that merely begins with "Native" matches too, while a shorter name
        // such as "Nat" does not.
        if (plugin.compare(0, 6, "Native") == 0) {
            gProfilesLog.printf("Native profile display, do not set the profile...\n");
            continue;
        }
        gProfilesLog.printf("Detecting if we are dealing with a slow LUTs monitor...\n");
        // The default plug-in's name does not tell the make of the monitor, so the display's brand
        // takes its place for the test below. A display on the default plug-in with the brand
        // "NEC" thus counts as slow; with an empty brand the plug-in's name stays.
        if (qorSDKPrivate && plugin == qorSDKPrivate->getDefaultMonitorPlugin() && !display->mBrand.empty())
            plugin = display->mBrand;
        const bool slowLUTs = plugin == "BenQ" || plugin == "NEC";
        if (slowLUTs)
            gProfilesLog.printf("Yes we are...\n");

        const int32_t index = record.getIndex();
        // The lookup creates an empty entry for a new index, and empty means not remembered yet.
        // The path has to be read before setSystemProfile() below, or the proof's own profile
        // would be remembered as the earlier one. Later runs keep the first path found.
        std::string& remembered = mConfig.systemProfiles[index];
        if (remembered.empty()) {
            remembered = proofProfiles().currentProfilePath(index);
            gProfilesLog.printf("storing current system profile for display %d:%s\n", index, remembered.c_str());
        }

        qorCalibrationStatus* status = getCalibrationStatus(index);
        if (!status) {
            gProfilesLog.printf("retrieve the current calibration status for seletected display. Assuming one display "
                                "actually...\n");
            fillupCalibrationStatus(index);
            // The first lookup gave null, so the record has to be fetched again after
            // fillupCalibrationStatus() had its chance to create it.
            status = getCalibrationStatus(index);
            if (!status) {
                gProfilesLog.printf("status is null ?\nlets skip the display then...\n");
                continue;
            }
        }
        const std::string target = status->mProfilePath;
        // With slow LUTs, a target equal to the remembered profile needs only its gamma ramp. This
        // path does not raise loaded, so by itself it causes no colour space reset.
        if (slowLUTs && !force && remembered == target) {
            gProfilesLog.printf("(not forcing, so ignore) because same profile already set for display %d:%s\n", index,
                                target.c_str());
            proofProfiles().loadGammaRamp(index, target);
            gProfilesLog.printf("Checking OMI and exit...\n");
            checkEnableOMI(index, true);
            continue;
        }
        // The log shows the place in the list counted from one, so i = 0 is display 1. The other
        // messages print the record's own index.
        gProfilesLog.printf("loading profile for display %d\n", static_cast<int>(i) + 1);
        const float started = ApplicationServices::secondsTime();
        proofProfiles().setSystemProfile(*display, target);
        gProfilesLog.printf("elapsed time = %d seconds\n",
                            static_cast<int>(ApplicationServices::secondsTime() - started));
        gProfilesLog.printf("Checking OMI and exit...\n");
        checkEnableOMI(index, true);
        calibrateStatusDisplayChanged(index);
        ++loaded;
    }

    gProfilesLog.printf("done loading profiles\n");
    enableProfileLoadingMask(false);
    updateCalibrateIconStatus();
    // A pending white-point switch takes the place of the queued reset: the selected image is
    // given its white point again below instead. Otherwise, for display 0, the queued text is
    // "~beforeResetColorSpace()~resetColorSpace(0)", and the second of these steps queues the
    // third.
    if (resetAfter && loaded > 0 && !mCalibration->mProofWhitePointSwitched) {
        if (auto instance = viewerInstance())
            instance->addDelayedAction(
                "~beforeResetColorSpace()~resetColorSpace(" + std::to_string(mDisplayIndex) + ")", "");
    }
    endProgress();
    if (mCalibration->mProofWhitePointSwitched) {
        // Hands the image the value it already has, to apply it again. The flag is cleared even
        // without a selected image, so one switch affects one run.
        if (auto img = selectedImg())
            img->setSimulateOtherWhitePoint(img->simulateOtherWhitePoint());
        mCalibration->mProofWhitePointSwitched = false;
    }
    ApplicationServices::sleep(200);
}

void qorViewer::beforeResetColorSpace()
{
    noteCalibrationUI("beforeResetColorSpace", "");
    // The counterpart is enableEverything() in afterResetColorSpace(), the last of the three
    // steps.
    qorViewerInstance::stopEverything();
}

void qorViewer::resetColorSpace(int /*value*/)
{
    noteCalibrationUI("resetColorSpace", "");
    auto instance = viewerInstance();
    // This must come before the third step is queued, so that the clearing cannot drop it. That
    // step goes to the layer master and not to the instance.
    if (instance)
        instance->clearAllDelayedActions();
    fprintf(stderr, "resetColorSpace() from indirect call, recreate colorspace desktop\n");
    if (mDesktopWindow && mDesktopWindow->view())
        mDesktopWindow->view()->resetColorSpace();
    if (mLayerMaster)
        mLayerMaster->addDelayedAction("afterResetColorSpace()");
}

void qorViewer::afterResetColorSpace()
{
    // A new display profile: rendered tiles made for the old one are cleared.
    for (const auto& img : mImages)
        if (img)
            img->checkDisplayProfileForOptimizedCache();
    noteCalibrationUI("afterResetColorSpace", "");
    auto instance = viewerInstance();
    const std::string last = qorViewerInstance::mProofOpenSynch.lastUpdate();
    // The kept description is replayed first and the work enabled after it. With neither a
    // description nor viewer parameters there is nothing to wait for, so the last branch enables
    // the work at once.
    if (instance && !last.empty()) {
        instance->updateProofCallback(last);
        qorViewerInstance::enableEverything();
    } else if (mViewerParams) {
        // No description kept: the server sends it again, and its arrival re-enables the work.
        DODizIdivaviv::wsGetProofData(mViewerParams->proofID, "~stopEverything()~updateProofCallback()");
    } else {
        qorViewerInstance::enableEverything();
    }
    checkEnableOMI(mDisplayIndex, true);
}

// The next loadProofProfiles() that gets past its permission check reads this flag, applies the
// image's white point again instead of queuing the reset, and clears it.
void qorViewer::markProofWhitePointSwitched() { mCalibration->mProofWhitePointSwitched = true; }
