// The direct driver of the X-Rite i1Display Pro colorimeter: display readings with an
// integration time of 0.2 s, repeated until two consecutive readings agree, the optional
// RGB-LED display correction, and ambient light.
#pragma once

#include <string>

#include "QOR_Instruments/instrument.h"
#include "foundation/logz.h"
#include "platform/vendorsdk/i1d3Sdk.h"

// How opening an i1d3 session ended: the library's code of the step that failed (0 when
// every step went through), or no instrument found, or no memory for the calibration lists.
struct i1d3Opening {
    i1d3Status err = 0;
    bool noInstrument = false;
    bool noMemory = false;
};

// The connection sequence the i1Display Pro plug-in and its direct driver share: starts the
// library (once more when the first start fails) and takes the first device unless `handle`
// already holds one; opens it, up to `openAttempts` times, and on failure closes it, ends
// the library and clears `handle`; sets the 0.2 s integration time and the LED control, and
// logs the device, its calibrations and the active one. Progress goes through `info` of
// `log`, failures in red; the display mode is left to the caller.
i1d3Opening i1d3_openSession(i1d3Sdk& sdk, i1d3Handle& handle, int openAttempts, logz& log,
                             void (logz::*info)(const char*, ...));
// One reading of an open session, ambient light or display XYZ; a first display reading
// that times out is taken once more. False on failure; `err` holds the library's code,
// which on success may be its measuring warning.
bool i1d3_readOnce(i1d3Sdk& sdk, i1d3Handle handle, bool ambient, bool first, logz& log, XYZCol& xyz, i1d3Status& err);
// Closes the device of an open session and ends the library, saying so through `info`.
void i1d3_closeSession(i1d3Sdk& sdk, i1d3Handle handle, logz& log, void (logz::*info)(const char*, ...));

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
    bool deviceMissing() override;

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
