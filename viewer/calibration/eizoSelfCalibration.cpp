// The EIZO self-calibration of the Displays Calibration widget: binding the selected
// display's monitor, its calibration colour mode and sensor, the targets and schedule it
// calibrates itself to, and the texts of its last result and schedule.
#include "viewer/calibration/eizoSelfCalibration.h"

#include "Profiling/DisplayServices.h"
#include "QOR_Monitors/UUPluginMonitor_EIZO.h"
#include "foundation/ApplicationServices.h"
#include "foundation/OSXServices.h"
#include "foundation/logz.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIObjectControls.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qor_uitext.h"
#include "server/kxClientState.h"
#include "viewer/calibration/whitePointTables.h"
#include "widgets/whitePointWheel.h"

#include <cstdlib>
#include <cstring>

namespace {

logz gWidgetLog("displaysWidget");
logz gSelfLog("Eizo Self");

eizoSdk& sdk() { return eizoSdk::shared(); }

// Day numbers outside 1 to 6 all read as Sunday, 0 included. This fits scheduleSelfCalibration,
// which leaves the day at 0 when it finds no name from Monday to Saturday.
const char* dayName(int32_t day)
{
    static const char* const kDays[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    return day >= 1 && day <= 6 ? kDays[day - 1] : "Sunday";
}

// "h:mm AM": the hour as the monitor counts it up to 12, then less 12.
std::string clockText(int32_t hour, int32_t minute)
{
    // Hour 12 stays 12 and becomes PM, 13 turns into 1 PM, and hour 0 is shown as 0 with AM.
    // Minute 5 is padded to "05".
    const int32_t shown = hour < 13 ? hour : hour - 12;
    std::string minutes = std::to_string(minute);
    if (minutes.size() < 2)
        minutes = "0" + minutes;
    return std::to_string(shown) + ":" + minutes + (hour > 11 ? " PM" : " AM");
}

// Shared by both record versions, which differ only in their lead-in words. The type is passed
// separately because the monitor calls return it beside the record; a type that is neither weekly
// nor daily gives "unspecified" and the day and time are not used.
std::string scheduleText(int32_t type, int32_t day, int32_t hour, int32_t minute, const char* weekly, const char* daily)
{
    if (type == kEM_ScheduleWeekly)
        return std::string(weekly) + dayName(day) + " at " + clockText(hour, minute);
    if (type == kEM_ScheduleDaily)
        return std::string(daily) + clockText(hour, minute);
    return "unspecified";
}

// The white point codes of the second-version target and the chromaticities of the first.
int32_t whitePointCode(const std::string& illuminant)
{
    if (illuminant == "D65")
        return 71;
    if (illuminant == "P3")
        return 68;
    return 70;
}

void whitePointChromaticity(const std::string& illuminant, double& x, double& y)
{
    // Single-precision values, widened as the monitor receives them.
    float fx = 0.3457f, fy = 0.3585f;
    if (illuminant == "D65") {
        fx = 0.3127f;
        fy = 0.329f;
    } else if (illuminant == "P3") {
        fx = 0.314f;
        fy = 0.351f;
    }
    // The widened doubles keep the rounding of the floats, so they are not equal to double
    // literals such as 0.3127. Changing the locals to double would alter the values handed to the
    // monitor.
    x = fx;
    y = fy;
}

// The inputs whose names the monitor binding reports.
struct inputName {
    int32_t source;
    // The line break belongs to the text, because both logs print it through a bare "%s".
    const char* text;
};
constexpr inputName kInputNames[] = {
    {20, "EIZO on DVI1\n"}, {21, "EIZO on DVI2\n"}, {40, "EIZO on HDMI\n"}, {41, "EIZO on HDMI2\n"}};

// The second word's low 16 bits of a failed second-version result in this range: the
// monitor lost the time of its last calibration.
constexpr uint32_t kTimeUnknownFirst = 81, kTimeUnknownLast = 399;

} // namespace

// ---- texts ----

std::string getDateTimeFromSchedule(const EM_SelfCalScheduleV2& schedule, int32_t type)
{
    // Only the low byte of this version's minute field is used; the first version's minute below
    // is taken whole.
    return scheduleText(type, schedule.dayOfWeek, schedule.hour, schedule.minute & 0xFF, "Weekly each ", "Daily at ");
}

std::string getDateTimeFromSchedule(const EM_SelfCalSchedule& schedule, int32_t type)
{
    return scheduleText(type, schedule.dayOfWeek, schedule.hour, schedule.minute, "weekly on ", "daily at ");
}

std::string getDateTimeFromTimeStruct(const EM_Time& time)
{
    static const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                          "July",    "August",   "September", "October", "November", "December"};
    // Months 2 to 12 index the table directly, and everything else, 0 included, reads as January,
    // so a bad month cannot reach outside the array.
    const char* month = time.month >= 2 && time.month <= 12 ? kMonths[time.month - 1] : kMonths[0];
    return std::string(month) + " " + std::to_string(time.day) + ", " + std::to_string(time.year) + " at " +
           clockText(time.hour, time.minute);
}

// ---- the controls ----

// A widget applies stored metamerism targets through the configuration's hook.
eizoWidgetControls::eizoWidgetControls() { whitePointTables::installMetamerismHook(); }
eizoWidgetControls::~eizoWidgetControls()
{
    // A wheel that outlives the widget no longer writes into its white point.
    qorUIObjectWhitePointWheel::forgetLabTarget(mWhitePoint);
}

std::string eizoWidgetControls::controlsUserName() { return kxGetClientState().snapshot().loggedInUsername; }

// A name shorter than six characters is returned whole, so an empty or unusual display name simply
// matches no model.
std::string eizoWidgetControls::eizoModel() const { return mDisplayName.substr(0, 6); }

// Compares the first six characters of the display name with two models. The answer selects the
// mode value of the target, the calls for a built-in sensor and the calls that read the last
// result.
bool eizoWidgetControls::usesFirstVersionCalls() const
{
    const std::string model = eizoModel();
    return model == "CG2420" || model == "CG2730";
}

// Binds once and keeps the handle: later calls return at once, so selectMode has an effect only on
// the call that does the binding. setSelfCalibrationTargets selects the colour mode itself and
// does not depend on it.
bool eizoWidgetControls::initSelfCalibrationMonitor(bool selectMode)
{
    if (mMonitor)
        return true;
    // The flag is set only after success, so a failed start of the device list is tried again on
    // the next call.
    if (!mEizoDeviceListCreated) {
        // The device list is the process's one, shared with the EIZO plug-ins: a second
        // list would re-enumerate the monitors under their handles.
        if (!initEizoDevices())
            return false;
        mEizoDeviceListCreated = true;
    }
    gWidgetLog.printf("Enumerating Eizos\n");
    // The loop has no upper bound of its own; the first null handle marks the end of the list.
    for (int32_t n = 0;; ++n) {
        EM_MonitorHandle monitor = sdk().EnumMonitors(n);
        if (!monitor)
            break;
        char name[128] = {};
        char serial[32] = {};
        EIZO_GetDeviceName(monitor, name, serial);
        gWidgetLog.printf("Index %d, internal index=%d\n", n, mDisplayIndex);
        uint32_t id = 0;
        // Any result but 0 means that the monitor gave no identifier. The fallback then takes the
        // identifier of the system display at the same position n, and the comparison below still
        // has to accept it.
        if (sdk().GetDisplayIDForMac(monitor, &id) != 0) {
            ApplicationServices::appendLog("eizo.log", "EM_GetDisplayIDForMac failed, lets try plan B\n");
            id = DisplayServices::getDisplayIDFromIndex(n);
        }
        // Only the monitor that shows the selected display is bound: self-calibrating
        // another monitor than the one the user chose would change the wrong display. No
        // identifier (0) is no display at all.
        if (id != 0 && id == mDisplayID) {
            mMonitor = monitor;
            gWidgetLog.printf("found serial=%s\n", serial);
            break;
        }
        gWidgetLog.printfRed("err=%d id(%d) vs fID(%d)\n", 0, int(id), int(mDisplayID));
    }
    if (!mMonitor) {
        gWidgetLog.printfRed("No EIZO found for display %s (%d)\n", mDisplayName.c_str(), mDisplayIndex);
        ApplicationServices::appendLog("eizo.log", "Self: No EIZO found for display %s\n", mDisplayName.c_str());
        return false;
    }
    // The monitor remains bound even if choosing the mode fails; the false then speaks of the mode
    // and not of the search.
    return !selectMode || selectEizoCalibrationMode();
}

// Puts the bound monitor into the colour mode in which it is to be calibrated. A query the monitor
// does not support is skipped for type and input, but a supported one that fails ends the
// selection, and a monitor without colour modes cannot be used at all.
bool eizoWidgetControls::selectEizoCalibrationMode()
{
    if (!mMonitor)
        return false;
    int32_t type = 0;
    // The type itself is not used afterwards; the read serves as a test that the monitor answers.
    if (sdk().SupportsMonitorType(mMonitor) && sdk().GetMonitorType(mMonitor, &type) != 0)
        return false;
    int32_t source = 0;
    // Whether an input is known travels on as its own flag, because a source of 0 alone would not
    // tell "not supported" from a real reading.
    const bool haveSource = sdk().SupportsInputSource(mMonitor);
    if (haveSource) {
        if (sdk().GetInputSource(mMonitor, &source) != 0) {
            ApplicationServices::appendLog("eizo.log", "Self: Error, getting EIZO input source\n");
            return false;
        }
        for (const inputName& input : kInputNames)
            if (input.source == source) {
                gSelfLog.printf("%s", input.text);
                ApplicationServices::appendLog("eizo.log", "Self: %s", input.text);
            }
    }
    if (!sdk().SupportsColorMode(mMonitor))
        return false;

    // The monitor's list in its own order: the first entry that meets any rule wins. The
    // self-calibration names the ninth mode without an input.
    int32_t mode = 7;
    if (const char* text = chooseEizoListedColorMode(mMonitor, source, haveSource, mode))
        gSelfLog.printf("%s", mode == 1009 ? "EIZO setting to EM_CM_MODE9 mode\n" : text);

    int32_t result = 0;
    return setEizoCalibrationColorMode(mMonitor, mode, gSelfLog, result);
}

// Needs the monitor bound first. It prefers the built-in sensor, falls back to the swing sensor,
// and records in mSecondVersionCalls which kind of target setSelfCalibrationTargets has to write.
bool eizoWidgetControls::initSelfCalibrationSensor()
{
    if (mSensor)
        return true;
    if (!mMonitor)
        return false;
    EM_SensorHandle sensor = nullptr;
    if (sdk().HasBuiltInCalibrationSensor(mMonitor, &sensor)) {
        mSensor = sensor;
        sdk().InitializeBuiltInCalibrationSensor(sensor);
        const int32_t result = sdk().UpdateBlackCancellationParameter(sensor);
        mBuiltInSensor = true;
        // With a built-in sensor the model decides on the call version; a swing sensor below is
        // served by the first version on every model.
        mSecondVersionCalls = !usesFirstVersionCalls();
        return result == 0;
    }
    if (sdk().HasSwingSensor(mMonitor, &sensor)) {
        mSensor = sensor;
        const int32_t result = sdk().InitializeSwingSensor(sensor);
        mSwingSensor = true;
        mSecondVersionCalls = false;
        return result == 0;
    }
    return false;
}

// Writes luminance, white point and mode to the monitor. Monitor and sensor must already be bound
// by the two init methods, and the colour mode is selected before anything else because
// self-calibration is enabled for whichever mode is current.
bool eizoWidgetControls::setSelfCalibrationTargets()
{
    if (!mMonitor || !mSensor || !selectEizoCalibrationMode())
        return false;
    const int32_t modeValue = usesFirstVersionCalls() ? 8 : 29;
    int32_t result = 0;
    if (mSecondVersionCalls) {
        const int32_t size = sdk().GetSelfCalibrationLUTSize(mMonitor);
        EM_SelfCalTargetV2 target;
        std::memset(&target, 0, sizeof target);
        int32_t extra = 0;
        // The present target is read first and only some of its fields are overwritten, so the
        // others go back as the monitor delivered them. The size and the extra value are handed
        // back with it for the same reason.
        sdk().GetSelfCalibrationTargetV2(mMonitor, &target, size, &extra);
        sdk().EnableSelfCalibrationForCurrentColorMode(mMonitor);
        target.field0 = 0;
        // The field is 16 bits wide; the mask keeps the low word, so 120 stays 120 while 65656
        // would also arrive as 120.
        target.luminance = static_cast<uint16_t>(mTargetLuminance & 0xFFFF);
        target.field8 = 1;
        target.whitePoint = whitePointCode(mIlluminant);
        target.field40 = 0;
        target.field48 = 1;
        target.field112 = 1;
        target.mode = modeValue;
        target.field152 = 1;
        result = sdk().SetSelfCalibrationTargetV2(mMonitor, size, extra, 0, target);
    } else {
        sdk().EnableSelfCalibrationForCurrentColorMode(mMonitor);
        EM_SelfCalTarget target;
        std::memset(&target, 0, sizeof target);
        int32_t extra = 0;
        sdk().GetSelfCalibrationTarget(mMonitor, &target, &extra);
        target.luminance = static_cast<uint16_t>(mTargetLuminance & 0xFFFF);
        // The first version takes the white as a pair of coordinates, where the second takes a
        // code; both are chosen from mIlluminant.
        whitePointChromaticity(mIlluminant, target.whiteX, target.whiteY);
        target.mode = modeValue;
        result = sdk().SetSelfCalibrationTarget(mMonitor, 1, target);
    }
    if (result == 0)
        return true;
    const std::string refused = "This model does not support Self Calibration";
    // While messages are held, the refusal is queued and no message box opens. The return value is
    // false either way, so a caller need not look at the queue to learn of the failure.
    if (mHoldMessages)
        mHeldMessages.push_back(refused);
    else
        SystemWidgets::messageBox_Ok("Eizo", refused);
    return false;
}

// Turns the two combo texts into a schedule record and sends it. The monitor is bound without
// choosing a colour mode, so setting a schedule does not switch the picture on the screen.
bool eizoWidgetControls::scheduleSelfCalibration()
{
    if (!initSelfCalibrationMonitor(false))
        return false;
    EM_SelfCalScheduleV2 schedule;
    std::memset(&schedule, 0, sizeof schedule);
    int32_t type = kEM_ScheduleWeekly;
    if (mScheduleDay == "Daily") {
        type = kEM_ScheduleDaily;
    } else {
        schedule.weekly = 1;
        // Only Monday to Saturday are searched. "Sunday" matches none of them and keeps the 0 left
        // by the clearing, which dayName reads back as Sunday.
        for (int32_t day = 1; day <= 6; ++day)
            if (mScheduleDay == dayName(day))
                schedule.dayOfWeek = day;
    }
    if (mScheduleTime == "Midnight") {
        schedule.hour = 0;
    } else if (mScheduleTime == "Noon") {
        schedule.hour = 12;
    } else {
        // "1AM" ... "11PM": the number, plus 12 after noon.
        schedule.hour = std::atoi(mScheduleTime.c_str());
        const size_t n = mScheduleTime.size();
        // The length is tested first, since n - 2 would wrap round for a shorter text and make
        // compare throw.
        if (n >= 2 && mScheduleTime.compare(n - 2, 2, "PM") == 0)
            schedule.hour += 12;
    }
    schedule.minute = 0;
    return sdk().SetSelfCalibrationScheduleV2(mMonitor, mSelfCalibrationEnabled ? 2 : 0, type, schedule) == 0;
}

// True means that the monitor could be reached, not that its calibration succeeded; that is told
// by the texts and flags. The flags are written only in their own cases, ok solely to false, so
// the caller must preset all three.
bool eizoWidgetControls::getSelfCalibrationResult(std::string& lastResult, std::string& schedule, bool& ok,
                                                  bool& timeMissing, bool& running)
{
    if (!initSelfCalibrationMonitor(true))
        return false;
    const std::string unreadable = ApplicationServices::translate("Failed to read from display");
    int32_t mode = 0, type = 0, extra = 0;
    EM_Time time;
    std::memset(&time, 0, sizeof time);
    int32_t answer = 0;
    uint32_t reason = 0;
    // Set from the model here because this path does not go through initSelfCalibrationSensor.
    mSecondVersionCalls = !usesFirstVersionCalls();
    if (!mSecondVersionCalls) {
        EM_SelfCalSchedule record;
        std::memset(&record, 0, sizeof record);
        // A schedule that cannot be read only replaces its own text; the result is still queried
        // afterwards.
        schedule = sdk().GetSelfCalibrationSchedule(mMonitor, &mode, &type, &record) != 0
                       ? unreadable
                       : getDateTimeFromSchedule(record, type);
        uint32_t value = 0;
        answer = sdk().GetSelfCalibrationResultEx(mMonitor, &value, &time, &extra);
    } else {
        EM_SelfCalScheduleV2 record;
        std::memset(&record, 0, sizeof record);
        schedule = sdk().GetSelfCalibrationScheduleV2(mMonitor, &mode, &type, &record) != 0
                       ? unreadable
                       : getDateTimeFromSchedule(record, type);
        EM_SelfCalResultV2 result{0, 0};
        answer = sdk().GetSelfCalibrationResultV2(mMonitor, &result, &time, &extra);
        // The upper half of the word is dropped before the range test: a detail of 0x00010064
        // leaves 100, which lies between 81 and 399 and so counts as a lost time. The first
        // version has no such word and keeps reason at 0.
        reason = result.detail & 0xFFFFu;
    }
    if (answer == kEM_SelfCalRunning) {
        lastResult = ApplicationServices::translate("Self calibration running now...");
        running = true;
    } else if (answer == kEM_SelfCalFailed) {
        // A lost time sets timeMissing and also clears ok, so a caller that wants to treat it
        // apart from a plain failure has to look at timeMissing first.
        if (mSecondVersionCalls && reason >= kTimeUnknownFirst && reason <= kTimeUnknownLast) {
            lastResult = ApplicationServices::translate("Time of last self calibration unknown");
            timeMissing = true;
        } else {
            lastResult = ApplicationServices::translate("Failed last self calibration");
        }
        ok = false;
    } else if (answer == kVendorSdkMissing) {
        // The library has no result call: no time was read, so none is shown.
        lastResult = unreadable;
    } else {
        lastResult = getDateTimeFromTimeStruct(time);
    }
    return true;
}

// Brings the widget's controls in line with the current state. The toggle has its own argument, so
// it can stay usable while the options it governs are greyed out. Controls missing from the group
// are passed over, and without a group nothing happens.
void eizoWidgetControls::setEnableSelfCalibrationOptions(bool optionsEnabled, bool toggleEnabled)
{
    std::shared_ptr<qorUIGroup> group = controlsGroup();
    if (!group)
        return;
    auto checkBox = [&](const char* id, bool enabled, bool selected) {
        if (auto box = std::dynamic_pointer_cast<qorUIObjectButton>(group->findUIObject(id))) {
            box->setEnable(enabled);
            box->setSelected(selected);
        }
    };
    checkBox("selfCalibrationToggle", toggleEnabled, mSelfCalibrationEnabled);
    for (const char* id : {"illuminantsCombo", "dayOfWeekCombo", "timeCombo"})
        if (auto combo = group->findUIObject(id))
            combo->setEnable(optionsEnabled);
    // The luminance field sits inside a box of its own and is therefore looked up in two steps.
    if (auto box = group->findUIObjectRect("luminanceTargetBox"))
        if (auto field = box->findTextField("luminanceTarget"))
            field->setEnable(optionsEnabled);
    checkBox("startCalibrationToggle", optionsEnabled, mStartCalibrationOnClose);
    if (auto validate = group->findUIObject("validate")) {
        validate->setEnable(optionsEnabled);
        // The button is hidden whatever the arguments say, while the white point editor below
        // stays enabled even when the options are off.
        validate->setVisible(false);
    }
    if (auto edit = group->findUIObject("editWhitePoint"))
        edit->setEnable(true);
}
