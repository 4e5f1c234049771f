// The direct driver of the sensors EIZO monitors carry (the swing sensor over the screen,
// the integrated front sensor and the built-in calibration sensor), through the EIZO
// monitor control library. Built-in and front sensors read a patch the monitor shows
// itself, so each reading passes the colour of the patch on screen. Also the steps the
// EIZO sensor plug-in shares with it: finding a monitor's sensor and moving it in and out
// of measuring position.
#pragma once

#include <cstdint>
#include <functional>

#include "QOR_Instruments/instrument.h"
#include "platform/vendorsdk/eizoSdk.h"

// The sensor kinds, in the numbering both the driver and the plug-in keep.
enum eizoSensorKind : int32_t {
    kEizoSwingSensor = 0,
    kEizoFrontSensor = 1,
    kEizoBuiltInSensor = 2,
};

// Looks for a sensor on the monitor: the swing sensor first, then the built-in
// calibration sensor (initialised and its black cancellation updated), then the front
// sensor. A line goes to "eizo.log" after each question; note receives the built-in
// sensor's steps; the black-cancellation result goes to
// blackResult when given. False when there is none.
bool eizoSensor_find(EM_MonitorHandle monitor, EM_SensorHandle& sensor, int32_t& kind,
                     const std::function<void(const char* line)>& note, int32_t* blackResult = nullptr);
// The sensor's status (1: parked) and its setter (0 brings it into position, 1 parks it),
// by kind; other kinds answer kVendorSdkMissing.
int32_t eizoSensor_getStatus(int32_t kind, EM_SensorHandle sensor, int32_t* status);
int32_t eizoSensor_setStatus(int32_t kind, EM_SensorHandle sensor, int32_t status);
// The patch on screen as the sensors take it (from gPATCH_COLORS).
uint64_t eizoSensor_patchColor();

class eizoSensor : public instrument {
public:
    static constexpr int kCheckLimit = 8;

    void init(const std::string& name, const std::string& uiname, qorVector2 hotspot,
              const std::string& iconPath) override;
    void release() override;
    bool connect() override;
    bool deviceMissing() override;
    void close() override;
    void disconnect() override;
    bool connected() override;
    bool setAperture() override;
    bool setMeasurementType(long type) override;
    bool calibrate() override;
    bool calibrateAmbient() override;
    bool measureAmbient(double& lux) override;
    bool isAutomatic() override;
    bool startMeasurement() override;
    bool checkMeasurement() override;
    bool getMeasurement(XYZCol* xyz, SPECTRUM* spectrum) override;
    bool measure(XYZCol* xyz, SPECTRUM* spectrum) override;
    float suspectedTimeout() override;
    void setDisplayIndex(int index) override;
    void setError(int code, const std::string& text = std::string()) override;

    int32_t sensorKind() const { return mKind; }
    long measurementType() const { return mType; }
    int displayIndex() const { return mEizoDisplayIndex; }

private:
    // The guard of the steps that only keep a choice: false when cancelled or not
    // connected, setting no error.
    bool connectedQuietly();

    EM_MonitorHandle mMonitor = nullptr;
    EM_SensorHandle mSensor = nullptr;
    int mEizoDisplayIndex = 0;
    int32_t mKind = kEizoSwingSensor;
    long mType = 0;
};
