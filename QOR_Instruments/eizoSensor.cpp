// The EIZO sensor driver and the sensor steps it shares with the EIZO sensor plug-in.
#include "QOR_Instruments/eizoSensor.h"

#include <cstdio>

#include "QOR_Instruments/UUPluginInstrument.h"
#include "QOR_Instruments/UUPluginInstrument_SDK.h"
#include "QOR_Instruments/measurementsSet.h"
#include "foundation/ApplicationServices.h"

namespace {

eizoSdk& sdk() { return eizoSdk::shared(); }

constexpr long kSwingSettle = 500;  // milliseconds before a swing sensor's status is read
constexpr long kBuiltInRetry = 100; // milliseconds between the built-in sensor's status reads
constexpr int kBuiltInStatusReads = 3;

} // namespace

namespace {

// The library's routines for one kind of sensor, in the order a monitor is searched.
struct SensorKindRoutines {
    int32_t kind;
    bool (eizoSdk::*has)(EM_MonitorHandle monitor, EM_SensorHandle* sensor);
    int32_t (eizoSdk::*getStatus)(EM_SensorHandle sensor, int32_t* status);
    int32_t (eizoSdk::*setStatus)(EM_SensorHandle sensor, int32_t status);
    const char* checkedLine; // logged in "eizo.log" once asked
};

const SensorKindRoutines kSensorKinds[] = {
    {kEizoSwingSensor, &eizoSdk::HasSwingSensor, &eizoSdk::GetSwingSensorStatus, &eizoSdk::SetSwingSensorStatus,
     "EizoSensor swing: checked if has sensor\n"},
    {kEizoBuiltInSensor, &eizoSdk::HasBuiltInCalibrationSensor, &eizoSdk::GetBuiltInCalibrationSensorStatus,
     &eizoSdk::SetBuiltInCalibrationSensorStatus, "EizoSensor built in: checked if has sensor\n"},
    {kEizoFrontSensor, &eizoSdk::HasIntegratedFrontSensor, &eizoSdk::GetIntegratedFrontSensorStatus,
     &eizoSdk::SetIntegratedFrontSensorStatus, "EizoSensor front: checked if has sensor\n"},
};

const SensorKindRoutines* routinesOf(int32_t kind)
{
    for (const SensorKindRoutines& row : kSensorKinds)
        if (row.kind == kind)
            return &row;
    return nullptr;
}

// The built-in sensor is initialised and its black cancellation updated once found.
void prepareBuiltIn(EM_SensorHandle sensor, const std::function<void(const char* line)>& note, int32_t* blackResult)
{
    char line[96];
    std::snprintf(line, sizeof line, "Eizo BuiltIn Sensor: %lx\n",
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(sensor)));
    note(line);
    std::snprintf(line, sizeof line, "EM_InitializeBuiltInCalibrationSensor: %x\n",
                  unsigned(sdk().InitializeBuiltInCalibrationSensor(sensor)));
    note(line);
    const int32_t black = sdk().UpdateBlackCancellationParameter(sensor);
    std::snprintf(line, sizeof line, "EM_UpdateBlackCancellationParameter: %x\n", unsigned(black));
    note(line);
    if (blackResult)
        *blackResult = black;
}

} // namespace

bool eizoSensor_find(EM_MonitorHandle monitor, EM_SensorHandle& sensor, int32_t& kind,
                     const std::function<void(const char* line)>& note, int32_t* blackResult)
{
    for (const SensorKindRoutines& row : kSensorKinds) {
        sensor = nullptr;
        const bool found = (sdk().*row.has)(monitor, &sensor);
        ApplicationServices::appendLog("eizo.log", row.checkedLine);
        if (found) {
            kind = row.kind;
            if (kind == kEizoBuiltInSensor)
                prepareBuiltIn(sensor, note, blackResult);
            return true;
        }
    }
    sensor = nullptr;
    return false;
}

int32_t eizoSensor_getStatus(int32_t kind, EM_SensorHandle sensor, int32_t* status)
{
    const SensorKindRoutines* row = routinesOf(kind);
    return row ? (sdk().*row->getStatus)(sensor, status) : kVendorSdkMissing;
}

int32_t eizoSensor_setStatus(int32_t kind, EM_SensorHandle sensor, int32_t status)
{
    const SensorKindRoutines* row = routinesOf(kind);
    return row ? (sdk().*row->setStatus)(sensor, status) : kVendorSdkMissing;
}

uint64_t eizoSensor_patchColor() { return EM_packPatchColor(gPATCH_COLORS[0], gPATCH_COLORS[1], gPATCH_COLORS[2]); }

void eizoSensor::init(const std::string& name, const std::string& uiname, qorVector2 hotspot,
                      const std::string& iconPath)
{
    instrument::init(name, uiname, hotspot, iconPath);
    mMonitor = mSensor = nullptr;
    mKind = kEizoSwingSensor;
    mEizoDisplayIndex = 0;
    mType = 0;
    mCalibrated = false;
    mCheckLimit = kCheckLimit;
}

void eizoSensor::release() { instrument::release(); }

bool eizoSensor::deviceMissing() { return !sdk().usable(); }

bool eizoSensor::connect()
{
    if (cancelled())
        return false;
    mConnected = false;
    const int32_t version = sdk().GetSDKVersion();
    std::fprintf(stderr, "EIZO SDK version:%f\n", double(version));
    mLog.printf("EIZO SDK version:%f\n", double(version));
    const bool devices = initEizoDevices();
    mLog.printf("EizoSwingSensor: created eizo device\n");
    if (!devices) {
        setError(kINST_notConnected);
        return false;
    }
    mMonitor = sdk().EnumMonitors(mEizoDisplayIndex);
    mLog.printf("EizoSwingSensor: enumed monitors, index =%d\n", mEizoDisplayIndex);
    ApplicationServices::appendLog("eizo.log", "EizoSwingSensor: looking for monitors index=%d\n", mEizoDisplayIndex);
    bool found = false;
    if (mMonitor)
        found = eizoSensor_find(mMonitor, mSensor, mKind, [this](const char* line) { mLog.printf("%s", line); });
    ApplicationServices::appendLog("eizo.log", "EizoSwingSensor: valid=%s\n", found ? "yes" : "no");
    if (!found) {
        mMonitor = mSensor = nullptr;
        mConnected = false;
        setError(kINST_notConnected);
        return false;
    }
    mConnected = true;
    setMeasurementType(kINSTFeature_measTypeEmissive);
    return true;
}

void eizoSensor::close()
{
    if (mConnected)
        eizoSensor_setStatus(mKind, mSensor, 1);
}

void eizoSensor::disconnect()
{
    if (!mConnected)
        return;
    close();
    mLog.printf("EizoSwingSensor: released devices\n");
    mConnected = mMeasuring = mReady = false;
    mMonitor = mSensor = nullptr;
}

bool eizoSensor::connected() { return connectOnDemand(); }

bool eizoSensor::setAperture() { return true; }

bool eizoSensor::connectedQuietly() { return !cancelled() && mConnected; }

bool eizoSensor::setMeasurementType(long type)
{
    if (!connectedQuietly())
        return false;
    mType = type;
    return true;
}

bool eizoSensor::calibrate()
{
    if (!connectedQuietly())
        return false;
    mCalibrated = true;
    return true;
}

bool eizoSensor::calibrateAmbient() { return false; }
bool eizoSensor::measureAmbient(double&) { return false; }
bool eizoSensor::isAutomatic() { return true; }

bool eizoSensor::startMeasurement()
{
    if (!connectedNow())
        return false;
    if (mMeasuring)
        return true;
    int32_t status = 0;
    switch (mKind) {
    case kEizoSwingSensor:
        instrumentWait(kSwingSettle);
        if (sdk().GetSwingSensorStatus(mSensor, &status) == 0 && status == 1) {
            sdk().CancelCorrelation(mSensor);
            int32_t initialised = sdk().InitializeSwingSensor(mSensor);
            sdk().CancelCorrelation(mSensor);
            if (initialised == kEM_ErrFailedCalculate) {
                mLog.printf("Eizo Swing Sensor error: EMERR_FAILED_CALCULATE, lets reset the correlation data!\n");
                sdk().RestoreFactoryCorrelationData(mSensor);
                initialised = sdk().InitializeSwingSensor(mSensor);
            }
            if (initialised != 0) {
                setError(kINST_deviceError);
                return false;
            }
            sdk().SetSwingSensorStatus(mSensor, 0);
        }
        break;
    case kEizoFrontSensor:
        if (sdk().GetIntegratedFrontSensorStatus(mSensor, &status) == 0 && status == 1) {
            sdk().RestoreFactoryCorrelationData(mSensor);
            sdk().CalcIntegratedFrontSensorTemperatureParameter(mSensor);
            sdk().SetIntegratedFrontSensorStatus(mSensor, 0);
        }
        break;
    case kEizoBuiltInSensor:
        for (int attempt = 0; attempt < kBuiltInStatusReads; ++attempt) {
            if (attempt)
                instrumentWait(kBuiltInRetry);
            if (sdk().GetBuiltInCalibrationSensorStatus(mSensor, &status) == 0 && status == 1) {
                sdk().SetBuiltInCalibrationSensorStatus(mSensor, 0);
                break;
            }
        }
        break;
    default: break;
    }
    return instrument::startMeasurement();
}

bool eizoSensor::checkMeasurement()
{
    if (cancelled())
        return false;
    if (!mConnected || !mMeasuring)
        return false;
    double xyz[3] = {0.0, 0.0, 0.0};
    int32_t result = kVendorSdkMissing;
    const uint64_t patch = eizoSensor_patchColor();
    switch (mKind) {
    case kEizoSwingSensor: result = sdk().MeasureXYZ(mSensor, xyz); break;
    case kEizoBuiltInSensor:
        mLog.printf("---Eizo Built-in, r=%d g=%d b=%d\n", int(patch & 0xFFFF), int((patch >> 16) & 0xFFFF),
                    int((patch >> 32) & 0xFFFF));
        result = sdk().MeasureXYZWithPatchEx(mSensor, 8, patch, xyz);
        break;
    case kEizoFrontSensor: result = sdk().IntegratedFrontSensorMeasure(mSensor, patch, xyz); break;
    default: break;
    }
    if (result != 0)
        return false;
    return finishReading(XYZCol{float(xyz[0]), float(xyz[1]), float(xyz[2])});
}

bool eizoSensor::getMeasurement(XYZCol* xyz, SPECTRUM* spectrum) { return copyMeasurement(xyz, spectrum, false); }

bool eizoSensor::measure(XYZCol* xyz, SPECTRUM* spectrum) { return measureLoop(xyz, spectrum); }
float eizoSensor::suspectedTimeout() { return 4.0f; }
void eizoSensor::setDisplayIndex(int index) { mEizoDisplayIndex = index; }
void eizoSensor::setError(int code, const std::string&) { instrument::setError(code); }
