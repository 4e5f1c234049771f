// Display enumeration, plug-in lists and sensors, calibration targets, profile names and
// the display record's measures, in their empty state: no display, no sensor, nothing
// changed. Each answer is replaced by the working operation as it is written.
#include "QOR_CalSDK/src/qor_calSDK.h"

// ---- display records ----
int qorDisplayParameters::getWidth() const { return 0; }
int qorDisplayParameters::getHeight() const { return 0; }
int qorDisplayParameters::getIndex() const { return 0; }
float qorDisplayParameters::getPPI() const { return 100.0f; }
std::string qorDisplayParameters::getSerial() const { return {}; }

// ---- displays ----
std::vector<std::string> QORCalibratorPrivate::displays(bool) { return {}; }
std::vector<std::string> QORCalibratorPrivate::BenQDisplays(bool, std::vector<int>*) { return {}; }
int QORCalibratorPrivate::getRealDisplayIndex(int n) { return n; }
bool QORCalibratorPrivate::setDisplayParameters(std::string, bool) { return false; }
bool QORCalibratorPrivate::setCurrentDisplay(std::string) { return false; }
bool QORCalibratorPrivate::setCurrentDisplay(int, bool) { return false; }
int QORCalibratorPrivate::currentDisplayIndex() { return -1; }
bool QORCalibratorPrivate::detectDisplayCountChange() { return false; }
std::vector<std::string> QORCalibratorPrivate::getDisplaysName() { return {}; }
std::vector<qorRect> QORCalibratorPrivate::getDisplaysRect() { return {}; }
bool QORCalibratorPrivate::enumerateDevices() { return true; }
bool QORCalibratorPrivate::enumerateDisplays() { return true; }
std::string QORCalibratorPrivate::getDisplaySystemProfileName(int) { return {}; }
bool QORCalibratorPrivate::isKXprofile(int) { return false; }
bool QORCalibratorPrivate::isKXprofile(std::string) { return false; }
bool QORCalibratorPrivate::onCheckCurrentMonitorConnection(bool) { return false; }
bool QORCalibratorPrivate::initializeCalibrators() { return true; }
std::string QORCalibratorPrivate::displayNameWithoutIndex(const std::string& name) { return name; }
std::string QORCalibratorPrivate::onAutoMonitorDetect(bool) { return "done"; }

// ---- plug-ins and sensors ----
std::vector<std::string> QORCalibratorPrivate::viewBoothLamps(std::string) { return {}; }
bool QORCalibratorPrivate::setSensorParameters(std::string, bool) { return false; }
bool QORCalibratorPrivate::calibrateSensor(bool, bool) { return false; }
bool QORCalibratorPrivate::connectSensor() { return false; }
bool QORCalibratorPrivate::enumerateMonitorPlugins() { return true; }
bool QORCalibratorPrivate::enumerateSensorPlugins() { return true; }
bool QORCalibratorPrivate::doSingleMeasurement(float*) { return false; }
bool QORCalibratorPrivate::refreshSensorPlugin() { return false; }
bool QORCalibratorPrivate::onCheckSensorConnection() { return false; }
bool QORCalibratorPrivate::switchSensorPlugin(const std::string&) { return false; }
bool QORCalibratorPrivate::checkSensorConnection(bool) { return false; }
bool QORCalibratorPrivate::disconnectSensor(bool) { return true; }
bool QORCalibratorPrivate::checkSensorRequiresCalibration() { return false; }
bool QORCalibratorPrivate::setSensorAperture() { return false; }
void QORCalibratorPrivate::mutexMeasurementTaskLock() { mMeasurementTaskMutex.lock(); }
void QORCalibratorPrivate::mutexMeasurementTaskUnlock() { mMeasurementTaskMutex.unlock(); }

// ---- calibration targets ----
bool QORCalibratorPrivate::setCalibrationParameters(qorIlluminantParameter&, double, double, bool, int, bool,
                                                    std::string, double)
{
    return false;
}
bool QORCalibratorPrivate::validateEditRange(std::string&, float, float, const char*) { return false; }
void QORCalibratorPrivate::getWhitePointTargetValues(int* code, float* x, float* y)
{
    if (code)
        *code = 0;
    if (x)
        *x = 0;
    if (y)
        *y = 0;
}
bool QORCalibratorPrivate::setupCalibration(qorDisplay*) { return false; }
