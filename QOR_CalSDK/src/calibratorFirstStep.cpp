// The first step of a run once the user has continued: the selected display's monitor
// is connected and its plug-in's callbacks taken over, the monitor is told what is about
// to be calibrated, and the calibration is set up. Before it, for a calibration with two
// BenQ monitors of one model attached, a check that the plug-in drives the display under
// the patch: the monitor's brightness is changed between two readings, and a reading
// that does not follow means the plug-in addresses the other display.
#include "QOR_CalSDK/src/calibratorPatchWindow.h"
#include "QOR_CalSDK/src/qor_calSDK.h"
#include "QOR_CalSDK/src/qor_display.h"
#include "QOR_Instruments/mtMeasure.h"
#include "foundation/ApplicationServices.h"

#include <cmath>
#include <cstring>

namespace {

// The monitor plug-in's display swap map as last announced.
std::string gSwapCurrentName, gSwapOtherName;

std::string callText(void* callback)
{
    if (!callback)
        return "";
    const char* text = reinterpret_cast<const char* (*)()>(callback)();
    return text ? text : "";
}

void setIgnoreActions(bool on)
{
    if (patchWindowHooks().setIgnoreActions)
        patchWindowHooks().setIgnoreActions(on);
}

void setBrightness(const displayPluginInterface& record, int value)
{
    if (record.setBrightnessPercentage)
        reinterpret_cast<void (*)(int)>(record.setBrightnessPercentage)(value);
}

XYZCol measureOnce()
{
    XYZCol xyz{0, 0, 0};
    bool measured = false;
    if (MT_StartMeasurement(true) == 0)
        MT_GetMeasurement(&xyz, &measured);
    return xyz;
}

} // namespace

// Tells the monitor plug-in which display it should address instead of which.
void initDisplaysSwapMap(const displayPluginInterface& record, const std::string& currentName, int currentIndex,
                         const std::string& otherName, int otherIndex)
{
    gSwapCurrentName = currentName;
    gSwapOtherName = otherName;
    if (!record.initDisplaySwapMap)
        return;
    reinterpret_cast<void (*)(const char*, int, const char*, int)>(record.initDisplaySwapMap)(
        gSwapCurrentName.c_str(), currentIndex, gSwapOtherName.c_str(), otherIndex);
}

qorDisplay* QORCalibratorPrivate::patchDisplay()
{
    mLogs.printf("Display Index for the Patch is: %d, current index is:%d\n", currentDisplayIndex(),
                 currentDisplayIndex());
    qorDisplay* display = getCurrentDisplay();
    if (!display)
        recordError(13, "");
    return display;
}

int QORCalibratorPrivate::selectAndConnectDisplay()
{
    if (!qorPatchWindow())
        return 0;
    qorDisplay* display = patchDisplay();
    if (!display)
        return 1;
    if (display->mMonitorPlugin && display->mConnected)
        return 0;
    setIgnoreActions(true);
    const bool connected = display->connectMonitor(false, false);
    setIgnoreActions(false);
    if (!connected) {
        recordError(19, "");
        return 1;
    }
    return 0;
}

int16_t QORCalibratorPrivate::firstStepMeasurementTask()
{
    mLogs.printf("before INIT_callback\n");
    if (!qorPatchWindow())
        return 0;
    qorDisplay* display = patchDisplay();
    if (!display)
        return 13;
    if (mProcessParameters.processType() != qorProcessParameters::kValidate) {
        const int r = selectAndConnectDisplay();
        if (r != 0)
            return int16_t(r);
        display->setMonitorCallbacks();
        const uint32_t id = display->displayID();
        mLogs.printf("Transfering Display ID:%d\n", int(id));
        if (mInitMonitorCallback)
            mInitMonitorCallback(long(id), long(currentDisplayIndex()), long(mCalibrationParameters.luminance()),
                                 float(mCalibrationParameters.contrastRatio()));
    }
    mLogs.printf("SETUP CALIBRATION\n");
    return setupCalibration(display) ? 0 : 22;
}

int QORCalibratorPrivate::runDisplayIdentificationCheck()
{
    initDisplaysSwapMap(mMonitorInterface, "", -1, "", -1);
    const std::string brand = callText(mMonitorInterface.getDisplayManufacturer);
    if (brand != "BenQ" || !hasTwoSimilarBenQDisplayModels())
        return 0;

    logz channel("MEAS TEST");
    channel.printf("Connect the display for sure now...\n");
    if (selectAndConnectDisplay() != 0)
        return 1;

    const std::string preset = callText(mMonitorInterface.getPresetModeName);
    channel.printf("Current Preset:%s\n", preset.c_str());
    if (!preset.empty() && preset.compare(0, 3, "cal") != 0) {
        channel.printf("Let us set the Calibration mode then\n");
        if (mMonitorInterface.setCalibrationMode)
            reinterpret_cast<bool (*)(int)>(mMonitorInterface.setCalibrationMode)(1);
    }
    const int brightness = mMonitorInterface.getBrightnessPercentage
                               ? reinterpret_cast<int (*)()>(mMonitorInterface.getBrightnessPercentage)()
                               : 100;
    channel.printf("retrieved the current brightness...%d\n", brightness);

    setBrightness(mMonitorInterface, 100);
    ApplicationServices::sleep(300);
    const XYZCol first = measureOnce();
    setBrightness(mMonitorInterface, 60);
    ApplicationServices::sleep(300);
    const XYZCol second = measureOnce();
    channel.printf("x(%f)y(%f)z(%f) vs x(%f)y(%f)z(%f)\n", double(first.X), double(first.Y), double(first.Z),
                   double(second.X), double(second.Y), double(second.Z));
    if (std::fabs(first.X - second.X) > 5 || std::fabs(first.Y - second.Y) > 5 || std::fabs(first.Z - second.Z) > 5) {
        channel.printf("The patch is on the expected display\n");
        return 0;
    }
    channel.printf("restoring the previous brightness (since it is the wrong display)...%d\n", brightness);
    if (brightness != 0) {
        setBrightness(mMonitorInterface, brightness);
        ApplicationServices::sleep(300);
    }
    if (qorDisplay* display = getCurrentDisplay())
        display->mConnected = false;
    return selectOtherBenQDisplayInDNA(false);
}

int QORCalibratorPrivate::selectOtherBenQDisplayInDNA(bool)
{
    logz channel("DNA Swap");
    const int current = currentDisplayIndex();
    for (size_t i = 0; i < mDisplays.size(); ++i) {
        if (int(i) == current)
            continue;
        const qorDisplayParameters& record = mDisplays[i];
        const std::string systemName = record.mDisplay ? record.mDisplay->displayName() : "";
        if (systemName.compare(0, 4, "BenQ") != 0 && record.mBrand != "BenQ")
            continue;
        const std::string uiName = record.mDisplay ? record.mDisplay->mUIName : record.mUIName;
        channel.printf("let's switch to this display:%s index %d\n", uiName.c_str(), int(i));
        const std::string currentName = current >= 0 && mDisplays[size_t(current)].mDisplay
                                            ? mDisplays[size_t(current)].mDisplay->displayName()
                                            : "";
        initDisplaysSwapMap(mMonitorInterface, currentName, current, uiName, int(i));
        return 0;
    }
    return -1;
}
