// The calibrator as a settings and callback hub: identity texts, options and accessors,
// the callbacks of the embedding user interface and of the monitor plug-ins, the
// translation table, the display-database maintenance, and the user-interface hooks with
// their built-in answers (which ask nothing of a user).
#include "QOR_CalSDK/src/qor_calSDK.h"

#include "Profiling/lcms.h"
#include "QOR_Display/displayParams.h"
#include "foundation/ApplicationServices.h"

#include <cmath>

// Stores the calibrator's options, callbacks and translations in its members and passes some of
// them on to host hooks. Setters mostly just overwrite a member that other calibrator code reads
// later, and a host that wants to hear of a change fills in the shared hooks returned here. A
// monitor plug-in is connected in one step by setupCallbacksFromMonitor, which goes through the
// same setters and so replaces callbacks set earlier. Display selection lives in the display
// records themselves, where getSelected finds it. No lock is taken here, so callers on several
// threads must order their own calls.
qorCalibratorHostHooks& qorCalibratorHooks()
{
    // Built on the first call and shared by the whole process, so a hook set through one
    // calibrator is used by every other one too.
    static qorCalibratorHostHooks hooks;
    return hooks;
}

// ---- identity and instance ----
std::string QORCalibratorPrivate::getBuild() { return "221"; }
// The digits at the end repeat the text of getBuild, so the two have to change together.
std::string QORCalibratorPrivate::getVersion() { return "1.3.7 (1D221)"; }
void QORCalibratorPrivate::setViewerInstance(std::shared_ptr<qorViewerInstance> instance)
{
    // Ownership is shared with the caller, and an instance set earlier is released. Set it before
    // setupCallbacksFromMonitor, which tells the viewer about update calibration only when an
    // instance is present.
    mViewerInstance = std::move(instance);
}
std::shared_ptr<qorViewerInstance> QORCalibratorPrivate::viewerInstance() { return mViewerInstance; }
void QORCalibratorPrivate::enableIntegratedUI() { mIntegratedUI = true; }

// ---- lists and records ----
std::vector<std::string> QORCalibratorPrivate::displayPlugins() { return mMonitorPluginNames; }
std::vector<std::string> QORCalibratorPrivate::viewBoothPlugins() { return mViewBoothNames; }
// Returns the member itself, not a copy as displayPlugins does. Each call refills the list, so
// iterators and references to its elements must not be kept across calls.
std::vector<std::string>& QORCalibratorPrivate::sensorPlugins()
{
    // A device plugged in or out since the last look is seen at the next one.
    mSensorPluginNames = sensorsThere();
    return mSensorPluginNames;
}
std::vector<std::string> QORCalibratorPrivate::illuminants() { return mIlluminants; }
qorDisplayParameters* QORCalibratorPrivate::displayParameters() { return getSelected(); }
// Points at the calibrator's own member, so it is never null, must not be deleted, and changes
// made through it take effect directly. displayParameters above differs: it is null when no
// display is selected.
qorSensorParameters* QORCalibratorPrivate::sensorParameters() { return &mSensorParameters; }
qorCalibrationParameters* QORCalibratorPrivate::calibrationParameters() { return &mCalibrationParameters; }
qorProcessParameters* QORCalibratorPrivate::processParameters() { return &mProcessParameters; }
std::string QORCalibratorPrivate::currentDisplayName() { return mCurrentDisplayName; }

// The result points into mDisplays and is good only while that record stays in place. Callers must
// handle null, which means that no display is selected.
qorDisplayParameters* QORCalibratorPrivate::getSelected()
{
    for (qorDisplayParameters& record : mDisplays)
        if (record.isSelected())
            return &record;
    return nullptr;
}

// Selects one record and deselects the others in the same pass, which keeps at most one selected.
// With three displays, index 1 leaves false, true, false and returns true; index -1 or 3 deselects
// all three and returns false. reloadAllDisplayProfiles relies on this when it passes -1 because
// the earlier display is gone.
bool QORCalibratorPrivate::setSelected(int index)
{
    bool found = false;
    for (size_t i = 0; i < mDisplays.size(); ++i) {
        mDisplays[i].mSelected = index >= 0 && static_cast<size_t>(index) == i;
        // The loop must not stop at the match, since later records may still carry an old
        // selection.
        found = found || mDisplays[i].mSelected;
    }
    return found;
}

// ---- process ----
bool QORCalibratorPrivate::setMeasurementProcess(int type, bool validateAfterCalibration, bool validateAfterPrimaries)
{
    // Only records the choice for a later run: nothing is started, the type is not checked here,
    // and the answer is true for any type.
    mProcessParameters.setProcessType(type);
    mProcessParameters.setValidateAfterCalibration(validateAfterCalibration);
    mProcessParameters.setValidateAfterPrimaries(validateAfterPrimaries);
    return true;
}

void QORCalibratorPrivate::setProcessesSequence(bool on) { mProcessParameters.setProcessesSequence(on); }
bool QORCalibratorPrivate::doesCalibrateAfterMeasureNative()
{
    return mProcessParameters.calibrateAfterMeasureNative();
}
void QORCalibratorPrivate::isSensorConnectionValid() { onCheckSensorConnection(); }
std::string QORCalibratorPrivate::detectDisplay() { return onAutoMonitorDetect(false); }

// ---- options ----
void QORCalibratorPrivate::setSDKAlertsUIEnabled(bool enabled) { mSDKAlertsUIEnabled = enabled; }
bool QORCalibratorPrivate::isIdenticalDisplays() { return mIdenticalDisplays; }
bool QORCalibratorPrivate::hasTwoSimilarBenQDisplayModels() { return mTwoSimilarBenQ; }
void QORCalibratorPrivate::setDefaultMonitorPluginName(std::string name)
{
    mDefaultMonitorPluginName = std::move(name);
}
void QORCalibratorPrivate::setIgnoreSensorMessagesAndStart(bool on) { mIgnoreSensorMessagesAndStart = on; }
void QORCalibratorPrivate::setRememberSensorPosition(bool on) { mRememberSensorPosition = on; }
void QORCalibratorPrivate::setQATool(bool on) { mQATool = on; }
void QORCalibratorPrivate::SetReloadSystemProfileOnError(bool on) { mReloadSystemProfileOnError = on; }
void QORCalibratorPrivate::enableSetupMonitorConnectionCheck(bool on) { mSetupMonitorConnectionCheck = on; }
void QORCalibratorPrivate::setEnableWriteLUTProgressBar(bool on) { mWriteLUTProgressBar = on; }
bool QORCalibratorPrivate::enableWriteLUTProgressBar() { return mWriteLUTProgressBar; }
bool QORCalibratorPrivate::enableI1DisplayProLEDRGB() { return mI1DisplayProLEDRGB; }
bool QORCalibratorPrivate::enableSpyderXLEDRGB() { return mSpyderXLEDRGB; }
// Takes no argument and only ever switches the option on; repeated calls change nothing more.
void QORCalibratorPrivate::dontReloadProfileIfCancel() { mDontReloadProfileIfCancel = true; }
void QORCalibratorPrivate::setHardwareCalibration(bool on) { mHardwareCalibration = on; }
void QORCalibratorPrivate::setEnableUpdateCalibration(bool on) { mEnableUpdateCalibration = on; }
void QORCalibratorPrivate::setValidationTargets(std::vector<qorVector3> targets)
{
    // validationReport uses the first three entries as L, a, b targets for pure red, green and
    // blue, in that order. With fewer than three, it ignores them all and keeps the targets stored
    // with the results.
    mValidationTargets = std::move(targets);
}
void QORCalibratorPrivate::setEnableShowBlackBackground(bool on) { mShowBlackBackground = on; }
AppleMainDisplayCheck* QORCalibratorPrivate::mainDisplayCheck() { return &mMainDisplayCheck; }

void QORCalibratorPrivate::setEnableI1DisplayProLEDRGB(bool on)
{
    mI1DisplayProLEDRGB = on;
    if (auto hook = qorCalibratorHooks().setI1DisplayProLEDRGB)
        hook(on);
}

void QORCalibratorPrivate::setEnableSpyderXLEDRGB(bool on)
{
    mSpyderXLEDRGB = on;
    // SpyderX: display type 3 with the LED backlight, 2 without; Spyder5: 7 or 5.
    if (auto hook = qorCalibratorHooks().setSpyderMonitorTypes)
        hook(on ? 3 : 2, on ? 7 : 5);
}

void QORCalibratorPrivate::setBoldFontAsNormal(bool on)
{
    // No member remembers this setting, so a call made before the hook is installed has no effect.
    if (auto hook = qorCalibratorHooks().setBoldFontAsNormal)
        hook(on);
}

// ---- gamma ----
void QORCalibratorPrivate::applyGamma(bool on, float gamma)
{
    if (mApplyGammaCallback)
        mApplyGammaCallback(on, gamma);
}

// The direct callback wins and its answer is returned as is. Otherwise the monitor plug-in's
// tweak, if any, is called and the result is computed from gamma alone: 2.2 gives 2, and 70000
// wraps to 4464 in 16 bits. NaN fails the range comparison and so gives 0 as well.
int QORCalibratorPrivate::tweakGamma(float gamma)
{
    if (mTweakGammaCallback)
        return mTweakGammaCallback(gamma);
    if (mMonitorGammaTweak)
        mMonitorGammaTweak(gamma);
    // Truncated to a whole number, then to 16 bits; a value no integer holds gives 0
    // rather than an undefined conversion.
    if (!(std::fabs(gamma) < 2147483648.0f))
        return 0;
    return static_cast<int16_t>(static_cast<int32_t>(gamma));
}

// ---- callbacks ----
void QORCalibratorPrivate::setAlertCallback(void* context, qorAlertCallback callback)
{
    // The context is kept as a bare pointer beside its callback and is not owned, so the caller
    // must keep it alive as long as the callback is set.
    mAlertContext = context;
    mAlertCallback = callback;
}

void QORCalibratorPrivate::setAdditionalProgressCallback(void* context, qorAdditionalProgressCallback callback)
{
    mAdditionalProgressContext = context;
    mAdditionalProgressCallback = callback;
}

void QORCalibratorPrivate::setMeasureNativeCompletedCallback(qorMeasureNativeCompletedCallback callback)
{
    mMeasureNativeCompletedCallback = callback;
}

void QORCalibratorPrivate::setMeasurePrimariesCompletedCallback(qorMeasurePrimariesCompletedCallback callback)
{
    mMeasurePrimariesCompletedCallback = callback;
}

void QORCalibratorPrivate::setMeasureGamutCompletedCallback(qorMeasureGamutCompletedCallback callback)
{
    mMeasureGamutCompletedCallback = callback;
}

void QORCalibratorPrivate::setDDCMonitorParametersCallback(qorDDCMonitorParametersCallback callback)
{
    mDDCMonitorParametersCallback = callback;
}

void QORCalibratorPrivate::setGetSpecificDefaultMonitorNameCallback(qorSpecificDefaultMonitorNameCallback callback)
{
    mSpecificDefaultMonitorNameCallback = callback;
}

void QORCalibratorPrivate::setInitMonitorCallback(qorInitMonitorCallback callback) { mInitMonitorCallback = callback; }

void QORCalibratorPrivate::setCalibrationCompletedCallback(qorCalibrationCompletedCallback callback)
{
    mCalibrationCompletedCallback = callback;
}

void QORCalibratorPrivate::setApplyGammaCallback(qorApplyGammaCallback callback) { mApplyGammaCallback = callback; }

void QORCalibratorPrivate::setInjectInICCProfileCallback(qorInjectInICCProfileCallback callback)
{
    mInjectInICCProfileCallback = callback;
}

namespace {
// The plug-in record keeps its callbacks as plain addresses; these give them their types.
template <typename Function>
Function asCallback(void* address)
{
    // Nothing checks that the address really has this signature; a mismatch compiles and goes
    // wrong only when called. A null address stays null.
    return reinterpret_cast<Function>(address);
}

// Writes null into a variable of the plug-in that waits for one of our handlers.
void clearSlot(void* slot)
{
    // The slot is the address of a pointer variable inside the plug-in, so the write goes through
    // it. A plug-in without such a variable passes null and is skipped.
    if (slot)
        *static_cast<void**>(slot) = nullptr;
}
} // namespace

// Takes over a monitor plug-in's flags and callbacks in one go. The record is copied, but the
// addresses in it still point into the plug-in, which must stay loaded while they can be called.
void QORCalibratorPrivate::setupCallbacksFromMonitor(displayPluginInterface& record)
{
    setHardwareCalibration(true);
    mMonitorInterface = record;
    // gCMS is global, so this flag reaches beyond this calibrator; the last plug-in set up decides
    // it.
    gCMS.mMonitorPlugin = record.lcmsFlag != 0;

    const bool updateCalibration = record.updateAfterCalibration != 0;
    setEnableWriteLUTProgressBar(record.showLUTProgress != 0);
    enableSetupMonitorConnectionCheck(record.checkConnection != 0);
    setEnableUpdateCalibration(updateCalibration);
    if (mViewerInstance)
        if (auto hook = qorCalibratorHooks().setEnableUpdateCalibration)
            hook(mViewerInstance.get(), updateCalibration);

    setMeasureNativeCompletedCallback(
        asCallback<qorMeasureNativeCompletedCallback>(reinterpret_cast<void*>(record.nativeMeasured)));
    setMeasurePrimariesCompletedCallback(
        asCallback<qorMeasurePrimariesCompletedCallback>(reinterpret_cast<void*>(record.primariesMeasured)));
    setMeasureGamutCompletedCallback(
        asCallback<qorMeasureGamutCompletedCallback>(reinterpret_cast<void*>(record.gamutMeasured)));
    setDDCMonitorParametersCallback(record.ddcParameters);
    setGetSpecificDefaultMonitorNameCallback(
        asCallback<qorSpecificDefaultMonitorNameCallback>(reinterpret_cast<void*>(record.displayName)));
    setInitMonitorCallback(record.initMonitor);
    setCalibrationCompletedCallback(record.calibrationCompleted);
    setApplyGammaCallback(record.applyGamma);
    // Kept apart from mTweakGammaCallback, so a directly set callback still takes precedence in
    // tweakGamma.
    mMonitorGammaTweak = record.gammaTweak;
    setInjectInICCProfileCallback(
        asCallback<qorInjectInICCProfileCallback>(reinterpret_cast<void*>(record.injectInICCProfile)));
    mContrastRatioCallback = asCallback<float (*)()>(record.getContrastRatio);
    mUSBCableCheckCallback = asCallback<bool (*)()>(record.usbCableCheck);
    mEndLUTValuesCallback = asCallback<void (*)(float*, float*, float*, bool*)>(record.endLUTValues);
    mCancelTaskCallback = asCallback<void (*)()>(record.cancelTask);

    // The calibrator offers the plug-in no progress or wait-delay handler.
    clearSlot(record.lutProgressCallbackSlot);
    clearSlot(record.lutProgressObjectSlot);
    clearSlot(record.waitCallbackSlot);
    clearSlot(record.waitObjectSlot);

    if (auto hook = qorCalibratorHooks().setProfileLoadTiming)
        hook(record.loadProfileTime, record.simulationFactor);
}

// ---- translations ----
void QORCalibratorPrivate::setTranslationSet(std::vector<std::string> entries)
{
    // The new set replaces the old one entirely; texts absent from it are no longer translated.
    mTranslations.clear();
    for (const std::string& entry : entries) {
        const size_t equals = entry.find('=');
        if (equals == std::string::npos) {
            mLogs.printf("setTranslationSet invalid entry:%s\n", entry.c_str());
            continue;
        }
        // Split at the first equals sign, so "a=b=c" maps "a" to "b=c". For a repeated key the
        // last entry wins.
        mTranslations[entry.substr(0, equals)] = entry.substr(equals + 1);
    }
}

std::string QORCalibratorPrivate::translate(std::string text)
{
    auto found = mTranslations.find(text);
    // An unknown text comes back unchanged, so a missing translation shows the original wording
    // instead of a blank.
    return found == mTranslations.end() ? text : found->second;
}

// ---- display database maintenance ----
void QORCalibratorPrivate::reloadDisplayParams()
{
    unloadDDCParams();
    parseDDCParamFile(mResourcesFolder.filePath("Support/DDCParams.txt"));
}

// Writes the update file first and, if asked, the main file after it. False can therefore also
// mean that the update file was changed and only the merge into the main one failed. The database
// in memory is not reloaded here.
bool QORCalibratorPrivate::updateDisplayParams(std::string xml, bool alsoMain)
{
    if (!updateDisplayParamsXml(mResourcesFolder.filePath("Support/update4DisplayParams.xml"), xml, false, true)) {
        ApplicationServices::appendLog("calibrator.log", "updateDisplayParams failed\n");
        return false;
    }
    if (!alsoMain)
        return true;
    const bool merged =
        updateDisplayParamsXml(mResourcesFolder.filePath("Support/displayParams.xml"), xml, false, true);
    if (!merged)
        ApplicationServices::appendLog("calibrator.log", "updateDisplayParams merge failed\n");
    return merged;
}

bool QORCalibratorPrivate::resetDisplayParamsEntry(std::string xml, bool)
{
    const bool removed =
        updateDisplayParamsXml(mResourcesFolder.filePath("Support/update4DisplayParams.xml"), xml, true, true);
    // Reloaded only after a successful removal; on failure the parameters in memory are left as
    // they were.
    if (removed)
        reloadDisplayParams();
    else
        ApplicationServices::appendLog("calibrator.log", "resetDisplayParamsEntry failed\n");
    return removed;
}

// ---- user-interface hooks ----
std::string QORCalibratorPrivate::uitr(const char* text) { return text ? text : ""; }
void QORCalibratorPrivate::uiPrefWriteStr(const char*, const char*) {}
void QORCalibratorPrivate::uiPrefWriteNum(const char*, int) {}
void QORCalibratorPrivate::uiPrefWriteBool(const char*, bool) {}
std::string QORCalibratorPrivate::uiPrefReadStr(const char*, const char* defaultValue)
{
    // Nothing is stored by the write hooks above, so the default is the answer; the null test
    // matters because a string cannot be built from a null pointer.
    return defaultValue ? defaultValue : "";
}
int QORCalibratorPrivate::uiPrefReadNum(const char*, int) { return 0; }
bool QORCalibratorPrivate::uiPrefReadBool(const char*, bool) { return false; }
void QORCalibratorPrivate::uiQuitting() {}

int QORCalibratorPrivate::uiMessageBox(void*, int, const std::string&, bool, const std::string&, const std::string&,
                                       const std::string&, bool*, const std::string&, const std::string&, bool*,
                                       const std::string&, bool)
{
    // Returns at once without touching the two bool pointers, so callers must initialise what
    // these point to.
    return 0;
}

std::string QORCalibratorPrivate::uiGetSaveFileName(const std::string&, const std::string&, void*, const std::string&,
                                                    const std::string&, const std::string&)
{
    // A fixed text, not a path: callers have to recognise it before using the result as a file
    // name.
    return "use default";
}
