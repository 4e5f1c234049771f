// The layer over EIZO's monitor control library ("EM_" routines): the EIZO monitors on the
// USB link, their colour modes, brightness, gains and look-up tables, and the sensors they
// carry (swing, integrated front and built-in calibration sensor). It holds exactly the
// routines the EIZO monitor plug-in, the EIZO sensor plug-in and the EIZO sensor driver
// call. Status results are the library's own codes, 0 for success; kVendorSdkMissing while
// the library is not loaded, when the questions ("Supports...", "Has...") answer false and
// the monitor list is empty. The self-calibration routines are optional: a library without
// them still loads, and only those calls answer kVendorSdkMissing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/vendorsdk/vendorSdk.h"

using EM_MonitorHandle = void*;
using EM_SensorHandle = void*;

// EM_InitializeSwingSensor: the sensor's correlation data could not be calculated.
constexpr int32_t kEM_ErrFailedCalculate = static_cast<int32_t>(0x8000000Du);
// EM_GetDisplayIDForMac: no display of the desktop shows the monitor.
constexpr int32_t kEM_ErrNoDisplay = static_cast<int32_t>(0x80000002u);

// Entries of one look-up-table channel (16-bit values) and the 3-D table's grid.
constexpr int kEM_LUTEntries = 256;
constexpr int kEM_3DLUTLevels = 17;
constexpr int kEM_3DLUTValues = kEM_3DLUTLevels * kEM_3DLUTLevels * kEM_3DLUTLevels * 3;

// A patch colour as the built-in and front sensors take it: red in bits 0 to 15, green in
// 16 to 31, blue from bit 32; each component is cut to an integer and to 16 bits.
uint64_t EM_packPatchColor(float red, float green, float blue);

// ---- self-calibration records, as the library lays them out ----

// Schedule of the second version of the calls (passed by value when written).
struct EM_SelfCalScheduleV2 {
    uint8_t reserved0[8];
    uint8_t reserved8;
    uint8_t weekly; // 1 weekly, 0 daily
    uint8_t reserved10[2];
    int32_t dayOfWeek; // 0 Sunday, 1 Monday ... 6 Saturday
    int32_t hour;      // 0-23
    int32_t minute;    // only its low byte is meaningful
};
static_assert(sizeof(EM_SelfCalScheduleV2) == 24);

// Schedule of the first version (read only).
struct EM_SelfCalSchedule {
    int32_t reserved0;
    int32_t dayOfWeek; // 1 Monday ... 6 Saturday, anything else Sunday
    int16_t hour;
    uint8_t minute;
    uint8_t reserved11;
};
static_assert(sizeof(EM_SelfCalSchedule) == 12);

// Schedule types.
constexpr int32_t kEM_ScheduleDaily = 6;
constexpr int32_t kEM_ScheduleWeekly = 7;

// Time of the last self-calibration.
struct EM_Time {
    uint8_t minute;
    uint8_t hour;
    uint8_t day;   // of the month
    uint8_t month; // 1-12
    uint16_t year;
};
static_assert(sizeof(EM_Time) == 6);

// Calibration target of the second version: 160 bytes, read from the library, changed and
// written back. Fields named by their offset carry values whose meaning is the library's.
struct EM_SelfCalTargetV2 {
    int32_t field0;
    uint16_t luminance; // cd/m2
    uint8_t reserved6[2];
    int32_t field8;
    uint8_t reserved12[20];
    int32_t whitePoint; // 70 D50, 71 D65, 68 P3
    uint8_t reserved36[4];
    int64_t field40;
    int64_t field48;
    uint8_t reserved56[56];
    int32_t field112;
    uint8_t reserved116[12];
    int32_t mode;
    uint8_t reserved132[20];
    int32_t field152;
    uint8_t reserved156[4];
};
static_assert(sizeof(EM_SelfCalTargetV2) == 160);

// Calibration target of the first version: 80 bytes.
struct EM_SelfCalTarget {
    uint16_t luminance;
    uint8_t reserved2[6];
    double whiteX;
    double whiteY;
    uint8_t reserved24[48];
    int32_t mode;
    uint8_t reserved76[4];
};
static_assert(sizeof(EM_SelfCalTarget) == 80);

// Result record of the last self-calibration (second version): a first word, then a
// detail word whose low 16 bits tell why a calibration failed.
struct EM_SelfCalResultV2 {
    uint32_t value;
    uint32_t detail;
};

// What the result calls answer besides 0: a self-calibration is running now; the last one
// failed. Any other answer comes with the time of the last calibration.
constexpr int32_t kEM_SelfCalRunning = static_cast<int32_t>(0x8000000Fu);
constexpr int32_t kEM_SelfCalFailed = static_cast<int32_t>(0x80000010u);

class eizoSdk : public vendorSdk {
public:
    // Which display (its identifier) shows the monitor with this serial text; false when
    // none does.
    using DisplayFinder = std::function<bool(const std::string& serial, uint32_t& displayID)>;

    static eizoSdk& shared(); // the library "EizMonCtrl"

    eizoSdk();
    ~eizoSdk() override;

    // ---- library and monitors ----
    int32_t GetSDKVersion(); // 0 while not loaded
    bool CreateEizoDevice();
    // The index-th EIZO monitor, null past the end.
    EM_MonitorHandle EnumMonitors(int32_t index);
    // The display identifier of the desktop output whose EDID serial is the monitor's serial
    // (the library itself offers this only on another platform). kEM_ErrNoDisplay when no
    // output matches or the monitor gives no serial.
    int32_t GetDisplayIDForMac(EM_MonitorHandle monitor, uint32_t* displayID);
    // Replaces how an output is found for a serial (by default the X outputs' EDID serials);
    // an empty finder restores the default.
    void setDisplayFinder(DisplayFinder finder);

    bool SupportsSerial(EM_MonitorHandle monitor);
    int32_t GetSerialSize(EM_MonitorHandle monitor, uint32_t* size);
    // Reads at most size bytes into buffer and always terminates it.
    int32_t GetSerial(EM_MonitorHandle monitor, char* buffer, uint32_t size);
    // The serial text through SupportsSerial, GetSerialSize and GetSerial; "" when none.
    std::string serialText(EM_MonitorHandle monitor);
    bool SupportsMonitorType(EM_MonitorHandle monitor);
    int32_t GetMonitorType(EM_MonitorHandle monitor, int32_t* type);
    bool SupportsInputSource(EM_MonitorHandle monitor);
    // 20 DVI1, 21 DVI2, 30 DisplayPort, 31 DisplayPort2, 40 HDMI, 41 HDMI2.
    int32_t GetInputSource(EM_MonitorHandle monitor, int32_t* source);

    // ---- colour modes and their controls ----
    bool SupportsColorMode(EM_MonitorHandle monitor);
    // index 0 to 49.
    int32_t EnumAvailableColorMode(EM_MonitorHandle monitor, int32_t index, int32_t* mode);
    int32_t SetColorMode(EM_MonitorHandle monitor, int32_t mode);
    bool SupportsRGBLUTForCurrentColorMode(EM_MonitorHandle monitor);
    bool SupportsLUTForCurrentColorMode(EM_MonitorHandle monitor);
    bool SupportsGainForCurrentColorMode(EM_MonitorHandle monitor);
    bool Supports3DLUTForCurrentColorMode(EM_MonitorHandle monitor);
    bool SupportsColorMatrixForCurrentColorMode(EM_MonitorHandle monitor);
    bool SupportsBrightness(EM_MonitorHandle monitor);

    int32_t GetBrightnessRange(EM_MonitorHandle monitor, int32_t* minimum, int32_t* maximum);
    int32_t GetBrightness(EM_MonitorHandle monitor, int32_t* value);
    int32_t SetBrightness(EM_MonitorHandle monitor, int32_t value);
    int32_t GetGainRange(EM_MonitorHandle monitor, int64_t* minimum, int64_t* maximum);
    // channel 0 red, 1 green, 2 blue.
    int32_t GetGain(EM_MonitorHandle monitor, int32_t channel, int32_t* value);
    int32_t SetGain(EM_MonitorHandle monitor, int32_t channel, int32_t value);

    int32_t GetLUTDataRange(EM_MonitorHandle monitor, uint16_t* minimum, uint16_t* maximum);
    int32_t GetRGBLUTDataRange(EM_MonitorHandle monitor, uint16_t* minimum, uint16_t* maximum);
    // data: kEM_LUTEntries values.
    int32_t SetLUT(EM_MonitorHandle monitor, const uint16_t* data);
    int32_t GetLUT(EM_MonitorHandle monitor, uint16_t* data);
    int32_t SetRGBLUT(EM_MonitorHandle monitor, int32_t channel, const uint16_t* data);
    int32_t GetRGBLUT(EM_MonitorHandle monitor, int32_t channel, uint16_t* data);
    // levels: kEM_3DLUTLevels bytes, the grid's levels ended by 0xFF.
    int32_t Get3DLUTGridPoints(EM_MonitorHandle monitor, uint8_t* levels);
    // data: kEM_3DLUTValues values (red, green, blue per grid point, the last index fastest).
    int32_t Set3DLUT(EM_MonitorHandle monitor, const uint16_t* data);
    // kind 1 after a 3-D table, 0 otherwise.
    int32_t Save(EM_MonitorHandle monitor, int32_t kind);

    // ---- sensors ----
    bool HasSwingSensor(EM_MonitorHandle monitor, EM_SensorHandle* sensor);
    bool HasBuiltInCalibrationSensor(EM_MonitorHandle monitor, EM_SensorHandle* sensor);
    bool HasIntegratedFrontSensor(EM_MonitorHandle monitor, EM_SensorHandle* sensor);
    int32_t InitializeBuiltInCalibrationSensor(EM_SensorHandle sensor);
    int32_t UpdateBlackCancellationParameter(EM_SensorHandle sensor);
    // status 1: the sensor is parked (not in measuring position).
    int32_t GetSwingSensorStatus(EM_SensorHandle sensor, int32_t* status);
    int32_t GetIntegratedFrontSensorStatus(EM_SensorHandle sensor, int32_t* status);
    int32_t GetBuiltInCalibrationSensorStatus(EM_SensorHandle sensor, int32_t* status);
    // 0 brings the sensor into measuring position, 1 parks it.
    int32_t SetSwingSensorStatus(EM_SensorHandle sensor, int32_t status);
    int32_t SetIntegratedFrontSensorStatus(EM_SensorHandle sensor, int32_t status);
    int32_t SetBuiltInCalibrationSensorStatus(EM_SensorHandle sensor, int32_t status);
    int32_t CancelCorrelation(EM_SensorHandle sensor);
    // kEM_ErrFailedCalculate when the correlation data cannot be calculated.
    int32_t InitializeSwingSensor(EM_SensorHandle sensor);
    int32_t RestoreFactoryCorrelationData(EM_SensorHandle sensor);
    int32_t CalcIntegratedFrontSensorTemperatureParameter(EM_SensorHandle sensor);
    // xyz receives X, Y, Z (zeros unless the library answers).
    int32_t MeasureXYZ(EM_SensorHandle sensor, double xyz[3]);
    // patch: EM_packPatchColor; mode: 8 for the patch the monitor shows.
    int32_t MeasureXYZWithPatchEx(EM_SensorHandle sensor, int32_t mode, uint64_t patch, double xyz[3]);
    int32_t IntegratedFrontSensorMeasure(EM_SensorHandle sensor, uint64_t patch, double xyz[3]);

    // ---- self-calibration (optional routines) ----
    // Entries of the monitor's self-calibration table; 0 when unknown.
    int32_t GetSelfCalibrationLUTSize(EM_MonitorHandle monitor);
    int32_t GetSelfCalibrationTargetV2(EM_MonitorHandle monitor, EM_SelfCalTargetV2* target, int32_t size,
                                       int32_t* extra);
    int32_t SetSelfCalibrationTargetV2(EM_MonitorHandle monitor, int32_t size, int32_t extra, int32_t flags,
                                       const EM_SelfCalTargetV2& target);
    int32_t EnableSelfCalibrationForCurrentColorMode(EM_MonitorHandle monitor);
    int32_t GetSelfCalibrationTarget(EM_MonitorHandle monitor, EM_SelfCalTarget* target, int32_t* extra);
    int32_t SetSelfCalibrationTarget(EM_MonitorHandle monitor, int32_t kind, const EM_SelfCalTarget& target);
    // mode: 2 scheduled calibration on, 0 off; type: kEM_ScheduleDaily or kEM_ScheduleWeekly.
    int32_t SetSelfCalibrationScheduleV2(EM_MonitorHandle monitor, int32_t mode, int32_t type,
                                         const EM_SelfCalScheduleV2& schedule);
    int32_t GetSelfCalibrationSchedule(EM_MonitorHandle monitor, int32_t* mode, int32_t* type,
                                       EM_SelfCalSchedule* schedule);
    int32_t GetSelfCalibrationScheduleV2(EM_MonitorHandle monitor, int32_t* mode, int32_t* type,
                                         EM_SelfCalScheduleV2* schedule);
    int32_t GetSelfCalibrationResultEx(EM_MonitorHandle monitor, uint32_t* result, EM_Time* time, int32_t* extra);
    int32_t GetSelfCalibrationResultV2(EM_MonitorHandle monitor, EM_SelfCalResultV2* result, EM_Time* time,
                                       int32_t* extra);
    int32_t ExecuteSelfCalibration(EM_MonitorHandle monitor);

protected:
    bool bindRoutines(const vendorLibrary& library) override;
    void clearRoutines() override;

private:
    struct Routines;
    std::unique_ptr<Routines> mRoutines;
    DisplayFinder mFinder;
};

// The process-wide EIZO device list that the monitor plug-in, the sensor plug-in and the
// sensor driver share: created once through EM_CreateEizoDevice (logged on the "Eizo"
// channel). False while it cannot be created; a later call tries again.
bool initEizoDevices();
// Whether the list has been created.
bool eizoDevicesInitialized();
