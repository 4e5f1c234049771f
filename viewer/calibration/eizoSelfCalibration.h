// The Displays Calibration widget's display controls: the EIZO self-calibration of the
// selected display (monitor binding, colour mode, sensor, targets, schedule, result texts)
// and the observer-metamerism correction of its white (wheel, stored targets, video tables).
// The widget derives from eizoWidgetControls and supplies its UI group and window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/qorGeometry.h"
#include "platform/vendorsdk/eizoSdk.h"
#include "viewer/core/qorViewerConfig.h"

class qorLayerMaster;
class qorUIGroup;
class uiBuilder;

// ---- schedule and time texts ----

// "Daily at 1:00 PM", "Weekly each Monday at 0:05 AM", "unspecified" for other types.
std::string getDateTimeFromSchedule(const EM_SelfCalScheduleV2& schedule, int32_t type);
// The first version's form: "daily at ...", "weekly on Monday at ...".
std::string getDateTimeFromSchedule(const EM_SelfCalSchedule& schedule, int32_t type);
// "March 5, 2021 at 2:07 PM".
std::string getDateTimeFromTimeStruct(const EM_Time& time);

class eizoWidgetControls {
public:
    eizoWidgetControls();
    virtual ~eizoWidgetControls();
    eizoWidgetControls(const eizoWidgetControls&) = delete;
    eizoWidgetControls& operator=(const eizoWidgetControls&) = delete;

    // ---- EIZO self-calibration ----
    // Binds the monitor handle to the EIZO monitor that shows the selected display (once;
    // a bound handle stays). False, with nothing bound, when no EIZO monitor shows it.
    // With selectMode the monitor is also put into a calibration colour mode.
    bool initSelfCalibrationMonitor(bool selectMode);
    // Puts the monitor into a colour mode with an RGB look-up table.
    bool selectEizoCalibrationMode();
    // Opens the monitor's built-in or swing sensor (once).
    bool initSelfCalibrationSensor();
    // Writes the illuminant, luminance and mode targets; tells the user when the model
    // refuses them.
    bool setSelfCalibrationTargets();
    // Writes the schedule (day, hour, on or off).
    bool scheduleSelfCalibration();
    // Last result and schedule as texts. The caller sets the flags; ok is cleared on a
    // failed calibration, timeMissing set when its time is unknown, running set while one
    // runs. False, changing nothing, when no monitor could be bound.
    bool getSelfCalibrationResult(std::string& lastResult, std::string& schedule, bool& ok, bool& timeMissing,
                                  bool& running);
    // Enables the self-calibration controls (options) and the on/off toggle (toggle).
    void setEnableSelfCalibrationOptions(bool optionsEnabled, bool toggleEnabled);
    // The monitor's model: the first six characters of the display name.
    std::string eizoModel() const;
    // Whether the model uses the first version of the schedule, result and target calls.
    bool usesFirstVersionCalls() const;

    // ---- white point, OMI and video look-up tables ----
    void toggleOMI();
    void setEnableOMIOptions(bool omi);
    // Loads the display's own tables again; with resetTarget the stored target's white
    // goes back to 255, 255, 255 and 100, 0, 0.
    void reloadCurrentProfile(bool resetTarget);
    void showCreateWhitePoint(bool show);
    void buildWhitePointWheelUI(uiBuilder& builder);
    // The wheel's area in percent of the window (top, left, bottom, right).
    qorRect calcWhitePointClientRect();
    void resizeWhitePointWheel();
    // The wheel's "SHOW UI" toggle: the wheel shows its plane and controls, or only the
    // picked colour.
    void toggleWheelUI();
    // Scales the display's tables by the wheel's white and stores the target.
    void applyWP();
    // Scales the display profile's tables by the factors and loads them (apply false:
    // nothing). False when nothing was loaded.
    bool scaleVideoLUTs(float red, float green, float blue, bool apply);
    // Loads three tables of 256 values (red, green, blue) into the display.
    bool setVideoLUTs(const uint16_t* values, bool swapBytes);

    // ---- state ----
    int32_t mDisplayIndex = 0; // the selected display, 0-based
    uint32_t mDisplayID = 0;   // its identifier (DisplayServices::getDisplayIDFromIndex)
    // While set, what the self-calibration has to tell the user is kept here instead of
    // shown: the request runs on a worker thread while the main thread waits for it, and
    // the main thread shows the messages once the wait is over.
    bool mHoldMessages = false;
    std::vector<std::string> mHeldMessages;
    std::string mDisplayName; // its name without the index
    bool mSelfCalibrationEnabled = false;
    bool mEizoDeviceListCreated = false;
    EM_MonitorHandle mMonitor = nullptr;
    EM_SensorHandle mSensor = nullptr;
    bool mBuiltInSensor = false;
    bool mSwingSensor = false;
    bool mStartCalibrationOnClose = false;
    int32_t mTargetLuminance = 160; // cd/m2; below 1 the maximum
    std::string mIlluminant = "D50";
    std::string mScheduleDay = "Daily";
    std::string mScheduleTime = "Midnight";
    bool mSecondVersionCalls = false;
    bool mIsEizo = false;
    qorViewerConfig mConfiguration;              // the widget's copy with its metamerism targets
    float mWhitePoint[3] = {100.0f, 0.0f, 0.0f}; // L, a, b being edited on the wheel
    bool mWheelOption = true;
    bool mOMIEnabled = false;

protected:
    // What the widget supplies: the group holding its controls (null before it is
    // built), its layer master and its window's width in pixels.
    virtual std::shared_ptr<qorUIGroup> controlsGroup() { return nullptr; }
    virtual std::shared_ptr<qorLayerMaster> controlsLayerMaster() { return nullptr; }
    virtual double controlsWindowWidth() { return 0.0; }
    // The user the metamerism targets are stored for.
    virtual std::string controlsUserName();
};
