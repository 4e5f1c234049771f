// The shell's calibrator link over QORCalibrator: texts and records of the shell's
// interface translated to and from the calibrator's own.
#include "app/kxCalibratorWiring.h"

#include "QOR_CalSDK/reports/CalibrationReports.h"
#include "QOR_CalSDK/src/qor_calSDK.h"
#include "app/kxShellLinks.h"
#include "app/qorHostedViewer.h"
#include "app/qorViewerInstance.h"

namespace {

// Adapts the shell's calibrator interface to the one calibrator held in qorSDK, turning illuminant
// choices, set-up status and display records into the other side's types. Installing stores
// function pointers and creates nothing; the calibrator comes into being when the shell calls
// createCalibrator, which publishes the link only if qorSDK is then set. Calls through the link
// reach qorSDK without a check, so the link must be absent whenever the calibrator is. Destruction
// keeps that rule: the link is withdrawn, running calibrations are ended, and then the calibrator
// is destroyed.
qorIlluminantParameter illuminantOf(const kxIlluminantChoice& choice)
{
    qorIlluminantParameter illuminant;
    // Only the fields that belong to the kind are read: kelvin with kelvinValue 5000 calls
    // setKelvin(5000) and ignores x, y and code. There is no default branch, so another kind value
    // would leave the illuminant as constructed.
    switch (choice.kind) {
    case kxIlluminantChoice::D50: illuminant.setD50(); break;
    case kxIlluminantChoice::D65: illuminant.setD65(); break;
    case kxIlluminantChoice::P3: illuminant.setP3(); break;
    case kxIlluminantChoice::kelvin: illuminant.setKelvin(choice.kelvinValue); break;
    case kxIlluminantChoice::whitePoint: illuminant.setWhitePoint(choice.x, choice.y); break;
    case kxIlluminantChoice::viewboothCode: illuminant.setViewboothCode(choice.code); break;
    }
    return illuminant;
}

kxSetupStatus shellStatusOf(const qorSetupMeasurementStatus& status)
{
    kxSetupStatus shell;
    // The two flags are never both true; both false stands for the remaining states. The message
    // number is copied in every state, so test isMessage before using it.
    shell.isMessage = status.mState == qorSetupMeasurementStatus::kMessage;
    shell.messageID = status.mMessageID;
    shell.isError = status.mState == qorSetupMeasurementStatus::kError;
    shell.text = status.text();
    return shell;
}

class ProgramCalibratorLink : public kxCalibratorLink {
public:
    bool setCurrentDisplay(int index, bool force) override { return sdk().setCurrentDisplay(index, force); }
    void setMeasurementProcess(int code, bool generic, bool third) override
    {
        sdk().setMeasurementProcess(code, generic, third);
    }
    bool isDisplayConnectionValid(bool async) override { return sdk().isDisplayConnectionValid(async); }
    std::optional<kxSetupStatus> measurementSetupStatus() override
    {
        // A null pointer becomes an empty optional, which keeps "no status" apart from a status
        // that is neither message nor error.
        const qorSetupMeasurementStatus* status = sdk().measurementSetupStatus();
        if (!status)
            return std::nullopt;
        return shellStatusOf(*status);
    }
    kxSetupStatus setupMeasurementProcess() override
    {
        return shellStatusOf(sdk().setupMeasurementProcess(nullptr, nullptr));
    }
    std::string measurementError() override
    {
        liveMeasurement* live = sdk().measurementStatus();
        // Empty text is also the answer when there is no live measurement record, so it does not
        // prove that a measurement ran.
        return live ? live->error() : std::string();
    }
    std::string loadedProfileStatus() override { return sdk().loadedProfileStatus(); }
    std::string exportReport(bool first, bool validation, const std::string& profileName) override
    {
        // The leading colons pick the global report function; without them the name would find
        // this member, which takes other arguments.
        return ::exportReport(sdk().reportValues(), first, validation, profileName);
    }
    std::vector<std::string> displays(bool flag) override { return sdk().displays(flag); }
    std::vector<std::string> displayPlugins() override { return sdk().displayPlugins(); }
    std::vector<std::string> sensorPlugins() override { return sdk().sensorPlugins(); }
    std::vector<std::string> illuminants() override { return sdk().illuminants(); }
    std::optional<kxDisplayParameters> displayParameters() override
    {
        const qorDisplayParameters* record = sdk().displayParameters();
        if (!record)
            return std::nullopt;
        // The values are copied into the shell's own record, so the caller holds no pointer to the
        // calibrator's record.
        kxDisplayParameters shell;
        shell.uiName = record->uiName();
        shell.brand = record->brand();
        shell.serial = record->getSerial();
        shell.width = record->getWidth();
        shell.height = record->getHeight();
        shell.ppi = record->getPPI();
        return shell;
    }
    int setDisplayParameters(const std::string& params, bool flag) override
    {
        // The shell's interface answers with an int, so success is 1 and failure is 0, with no
        // other codes; the sensor and calibration setters do the same.
        return sdk().setDisplayParameters(params, flag) ? 1 : 0;
    }
    int setSensorParameters(const std::string& params, bool flag) override
    {
        return sdk().setSensorParameters(params, flag) ? 1 : 0;
    }
    int setCalibrationParameters(const kxIlluminantChoice& choice, double luminance, double gamma, bool absoluteBlack,
                                 int profileType, bool v4, const std::string& primaries, double contrast) override
    {
        qorIlluminantParameter illuminant = illuminantOf(choice);
        return sdk().setCalibrationParameters(illuminant, luminance, gamma, absoluteBlack, profileType, v4, primaries,
                                              contrast)
                   ? 1
                   : 0;
    }
    void setSDKAlertsUIEnabled(bool enabled) override { sdk().setSDKAlertsUIEnabled(enabled); }
    void setSDKColorPatchUIEnabled(bool a, bool b, bool c) override { sdk().setSDKColorPatchUIEnabled(a, b, c); }
    bool reloadDisplayProfileThreaded(bool flag) override { return sdk().reloadDisplayProfileThreaded(flag); }
    bool reloadAllDisplayProfilesThreaded(bool flag) override { return sdk().reloadAllDisplayProfilesThreaded(flag); }
    void resetCalibrationConnections() override { sdk().resetCalibrationConnections(); }
    bool enableUIOnPatch() override { return sdk().enableUIOnPatch(); }
    void dontReloadProfileIfCancel() override { sdk().dontReloadProfileIfCancel(); }

private:
    // Installed only once the calibrator exists, and taken away before it goes.
    static QORCalibrator& sdk() { return *qorSDK; }
};

void setViewerUpdateCalibration(qorViewerInstance* instance, bool on)
{
    // A null instance is ignored, so this hook may be called before a viewer exists.
    if (instance)
        instance->setEnableUpdateCalibration(on);
}

void setViewerProfileLoadTiming(int64_t loadProfileTime, float simulationFactor)
{
    // Both values are static members, so one call sets them for all viewer instances.
    qorViewerInstance::sLoadProfileTime = loadProfileTime;
    qorViewerInstance::sSimulationFactor = simulationFactor;
}

void createCalibrator(const std::string& resourcesPath, const std::string& defaultMonitorPlugin)
{
    // The calibrator reports to the "Calibrator" instance once the viewer host has made
    // it; the module's own creation comes earlier, with the "Splash" instance.
    std::shared_ptr<qorViewerInstance> instance = qorViewerInstance::findInstance("Calibrator");
    // If neither instance is found, the null pointer is passed on to the creation call.
    if (!instance)
        instance = qorViewerInstance::findInstance("Splash");
    QORCreateCalibrator(instance, resourcesPath, defaultMonitorPlugin);
    // The link is published only when creation left a calibrator behind; otherwise the first call
    // through it would dereference a null qorSDK.
    if (qorSDK)
        kxLinks().calibrator = &kxProgramCalibratorLink();
}

} // namespace

kxCalibratorLink& kxProgramCalibratorLink()
{
    // Built at the first call and kept at one address, which kxDestroyCalibrator relies on for its
    // comparison. The object holds no state of its own, so it can outlast one calibrator and serve
    // the next.
    static ProgramCalibratorLink link;
    return link;
}

void kxDestroyCalibrator()
{
    kxShellLinks& links = kxLinks();
    // Only this program's own link is cleared; a different one installed in its place stays.
    if (links.calibrator == &kxProgramCalibratorLink())
        links.calibrator = nullptr;
    // At a quit the open viewer's proof was never closed: a calibration run it has going
    // ends now, while the calibrator its worker reads still stands.
    for (const auto& instance : qorViewerInstance::instances())
        if (auto viewer = instance->KXGetHostedViewer())
            viewer->endCalibrationRun();
    // This must come last, after the link is gone and each hosted viewer has been told to end its
    // run.
    QORDestroyCalibrator();
}

void kxInstallCalibratorLink()
{
    // Taken by reference, since the assignments must land in the shared hooks. They are set before
    // createCalibrator is published below, so a calibrator made through it finds them in place.
    qorCalibratorHostHooks& hooks = qorCalibratorHooks();
    hooks.setEnableUpdateCalibration = setViewerUpdateCalibration;
    hooks.setProfileLoadTiming = setViewerProfileLoadTiming;
    kxLinks().createCalibrator = createCalibrator;
    kxLinks().destroyCalibrator = kxDestroyCalibrator;
}
