// The direct driver of the X-Rite i1Display Pro colorimeter: display readings with an
// integration time of 0.2 s, repeated until two consecutive readings agree, the optional
// RGB-LED display correction, and ambient light.
#pragma once

#include <string>

#include "QOR_Instruments/instrument.h"
#include "platform/vendorsdk/i1d3Sdk.h"

class i1DisplayPro : public instrument {
public:
    // Set by the calibrator from its RGB LED option: connect loads the RGB-LED display
    // correction in place of the plain LCD mode.
    static inline bool mEnableRGBLEDAperture = false;

    void init(const std::string& name, const std::string& uiname, qorVector2 hotspot,
              const std::string& iconPath) override;
    void release() override;
    bool connect() override;
    void disconnect() override;
    bool connected() override;
    bool setAperture() override;
    bool setMeasurementType(long type) override;
    // Checks the diffuser is off the sensor; fails with 8003 without a device or with it on.
    bool calibrate() override;
    bool startMeasurement() override;
    bool checkMeasurement() override;
    bool getMeasurement(XYZCol* xyz, SPECTRUM* spectrum) override;
    bool measure(XYZCol* xyz, SPECTRUM* spectrum) override;
    bool measureAmbient(double& lux) override;
    bool calibrateAmbient() override;
    float suspectedTimeout() override;
    bool whiteCalibrationRequired() override;
    bool blackCalibrationRequired() override;
    bool deviceAttached() override;

    long measurementType() const { return mMeasurementType; }
    // The display correction file last loaded (empty when none).
    const std::string& correctionFile() const { return mCorrectionFile; }

private:
    // One reading of the current type; false with the SDK's code stored.
    bool readOnce(XYZCol& xyz, bool first);

    i1d3Handle mHandle = nullptr;
    bool mBlackCalibrationRequired = false;
    bool mWhiteCalibrationRequired = false;
    long mMeasurementType = 0;
    std::string mCorrectionFile;
};
