// The direct drivers of the X-Rite i1Pro / i1Pro 2 (library "i1Pro", "I1_" routines) and
// i1Pro 3 (library "i1Pro3", "I1PRO3_" routines) spectrophotometers: display, ambient and
// reflective modes, calibration on demand, and display readings as x, y, Y with dark
// patches averaged over two or three readings.
#pragma once

#include <string>

#include "QOR_Instruments/instrument.h"

class i1ProSdk;

class i1Pro : public instrument {
public:
    // One library result and the library's texts for it.
    struct ErrorChecker {
        bool failed = false;
        uint32_t code = 0;
        std::string errorText;
        std::string errorNumber;
    };

    i1Pro();

    void init(const std::string& name, const std::string& uiname, qorVector2 hotspot,
              const std::string& iconPath) override;
    void release() override;
    bool connect() override;
    void disconnect() override;
    bool connected() override;
    bool setAperture() override;
    bool setMeasurementType(long type) override;
    bool calibrate() override;
    bool startMeasurement() override;
    bool checkMeasurement() override;
    bool getMeasurement(XYZCol* xyz, SPECTRUM* spectrum) override;
    bool measure(XYZCol* xyz, SPECTRUM* spectrum) override;
    bool measureAmbient(double& lux) override;
    bool calibrateAmbient() override;
    float suspectedTimeout() override;
    // Without the library: whether colord has the instrument.
    bool deviceAttached() override;
    bool deviceMissing() override;
    bool blackCalibrationRequired() override;
    // The library's error table; codes it does not list get the base table's text.
    void setError(int code, const std::string& text = std::string()) override;

    long measurementType() const { return mType; }
    const ErrorChecker& lastResult() const { return mLast; }

    static constexpr int kCheckLimit = 8;

protected:
    explicit i1Pro(i1ProSdk& sdk);

    // Checks one library result, keeping it as the last one; true on success.
    bool check(int32_t result);
    // Keeps the library's texts for a failed result in the last one, and logs them.
    virtual void keepFailure(int32_t result);
    // The black calibration itself, once the tile is known to be wanted; true on success.
    virtual bool calibrateBlack();
    // Stores the last result's code with its text and answers false.
    bool storeLast();
    // The option settings of a display (50), ambient (52) or reflective (49) type.
    virtual int32_t setTypeOptions(long type);
    // One reading's x, y, Y; false with the code stored.
    bool read(float values[3]);
    bool triggerAndRead(float values[3]);
    bool notConnected();

    i1ProSdk& mSdk;
    void* mHandle = nullptr;
    bool mBlackRequired = false;
    ErrorChecker mLast;
    long mType = 0;
    bool mInsideMeasure = false;
    bool mWhiteRequired = false;
};

class i1Pro3 : public i1Pro {
public:
    i1Pro3();
    void release() override;
    bool connect() override;

protected:
    // The texts in the library's larger buffers, logged whatever their number.
    void keepFailure(int32_t result) override;
    // Triggers a reading first and takes a throw from the library as a failed calibration.
    bool calibrateBlack() override;
    int32_t setTypeOptions(long type) override;
};
