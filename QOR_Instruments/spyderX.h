// The direct drivers of the Datacolor Spyder colorimeters: spyderX on the SpyderX library
// and spyderPro, its twin, on the Spyder driver kit. They start the library and read the
// ambient level when connecting, choose the display calibration by monitor type, and read
// XYZ in thousandths, repeated until two consecutive readings agree.
#pragma once

#include <cstdint>
#include <string>

#include "QOR_Instruments/instrument.h"

class datacolorSdk;

class spyderX : public instrument {
public:
    // The display calibration passed at connect: 2, or 3 with the calibrator's RGB LED option.
    static inline int32_t sMonitorType = 2;
    // The last ambient light level read at connect.
    static inline int32_t sLatsAmbient = 0;

    void init(const std::string& name, const std::string& uiname, qorVector2 hotspot,
              const std::string& iconPath) override;
    void release() override;
    bool connect() override;
    void disconnect() override;
    bool connected() override;
    bool setAperture() override;
    bool setMeasurementType(long type) override;
    bool calibrate() override;
    bool isCalibrated() override;
    bool startMeasurement() override;
    bool checkMeasurement() override;
    bool getMeasurement(XYZCol* xyz, SPECTRUM* spectrum) override;
    bool measure(XYZCol* xyz, SPECTRUM* spectrum) override;
    bool measureAmbient(double& lux) override;
    float suspectedTimeout() override;
    // Without the library: whether colord has one of the models the driver's library serves.
    bool deviceAttached() override;
    bool deviceMissing() override;
    // Library codes get their names ("DCX_ERROR_TIMEOUT"); others the base table's text.
    void setError(int code, const std::string& text = std::string()) override;

    // The name of a library error code with the given prefix ("DCX", "DC24"); null when none.
    static const char* errorName(int code, const std::string& prefix, std::string& name);

protected:
    // What the twins differ in.
    virtual datacolorSdk& library();
    virtual int32_t startupValue() const { return 2560; }
    virtual const char* errorPrefix() const { return "DCX"; }
    virtual int32_t& monitorType() { return sMonitorType; }
    virtual int32_t& lastAmbient() { return sLatsAmbient; }
    // The SpyderX logs its start and its calibration choice, and its first reading.
    virtual bool logsSteps() const { return true; }

    // One reading, retried once; false with the library's detailed error stored.
    bool readOnce(XYZCol& xyz, bool first);
};

class spyderPro : public spyderX {
public:
    // The older Spyders always use the display calibration 2.
    static inline int32_t sMonitorType = 2;
    static inline int32_t sLatsAmbient = 0;

protected:
    datacolorSdk& library() override;
    int32_t startupValue() const override { return 2571; }
    const char* errorPrefix() const override { return "DC24"; }
    int32_t& monitorType() override { return sMonitorType; }
    int32_t& lastAmbient() override { return sLatsAmbient; }
    bool logsSteps() const override { return false; }
};
