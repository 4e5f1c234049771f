// The EIZO self-calibration of the Displays Calibration widget.
#include "viewer/calibration/eizoSelfCalibration.h"

std::string getDateTimeFromSchedule(const EM_SelfCalScheduleV2&, int32_t) { return "unspecified"; }
std::string getDateTimeFromSchedule(const EM_SelfCalSchedule&, int32_t) { return "unspecified"; }
std::string getDateTimeFromTimeStruct(const EM_Time&) { return ""; }

eizoWidgetControls::eizoWidgetControls() = default;
eizoWidgetControls::~eizoWidgetControls() = default;

bool eizoWidgetControls::initSelfCalibrationMonitor(bool) { return false; }
bool eizoWidgetControls::selectEizoCalibrationMode() { return false; }
bool eizoWidgetControls::initSelfCalibrationSensor() { return false; }
bool eizoWidgetControls::setSelfCalibrationTargets() { return false; }
bool eizoWidgetControls::scheduleSelfCalibration() { return false; }
bool eizoWidgetControls::getSelfCalibrationResult(std::string&, std::string&, bool&, bool&, bool&) { return false; }
void eizoWidgetControls::setEnableSelfCalibrationOptions(bool, bool) {}
std::string eizoWidgetControls::eizoModel() const { return mDisplayName.substr(0, 6); }
bool eizoWidgetControls::usesFirstVersionCalls() const { return false; }
std::string eizoWidgetControls::controlsUserName() { return ""; }
