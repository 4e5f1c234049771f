// The calibrator's parameter records: one per display, the sensor choice, the target
// illuminant, the calibration targets and the process to run; and the colour
// temperature text of a chromaticity.
#pragma once

#include <cstdint>
#include <string>

class qorDisplay;

// Correlated colour temperature of a chromaticity as text ("6505K"), by McCamy's formula.
std::string xy2CCT(double x, double y);

// One display as offered to the user interface.
class qorDisplayParameters {
public:
    std::string uiName() const { return mUIName; }
    std::string nameSansBrand() const { return mNameSansBrand; }
    std::string brand() const { return mBrand; }
    std::string pluginName() const { return mPluginName; }
    bool isSelected() const { return mSelected; }
    qorDisplay* display() const { return mDisplay; }

    // Whole points of the display object's rectangle; 0 without a display object.
    int getWidth() const;
    int getHeight() const;
    // The display object's display index; 0 without one.
    int getIndex() const;
    // Pixels per inch from the display database, else the display's own; 100 without one.
    float getPPI() const;
    // Serial number the display's monitor plug-in reports; empty without one.
    std::string getSerial() const;

    std::string mUIName;
    std::string mNameSansBrand;
    std::string mBrand;
    std::string mPluginName;
    bool mSelected = false;
    qorDisplay* mDisplay = nullptr; // not owned: the calibrator deletes it (freeDisplays)
};

class qorSensorParameters {
public:
    std::string pluginName() const { return mPluginName; }

    std::string mPluginName;
    std::string mStatusText; // "(Responding)" or "(Failing)", translated
    bool mEnableSounds = true;
};

class qorIlluminantParameter {
public:
    // Illuminant kinds.
    enum : int16_t { kD50 = 4, kD65 = 6, kP3 = 8, kNative = 10, kKelvin = 11, kCustom = 12 };
    // The fixed white points (x, y) of the named illuminants, single-precision values.
    static constexpr float kD50x = 0.3457f, kD50y = 0.3585f;
    static constexpr float kD65x = 0.3127f, kD65y = 0.329f;
    static constexpr float kP3x = 0.314f, kP3y = 0.351f;

    void setD50();
    void setD65();
    void setP3();
    void setKelvin(int32_t kelvin);
    void setWhitePoint(double x, double y);
    // A booth's illuminant code: D50 unless the code starts with "D65".
    void setViewboothCode(const std::string& code);

    bool isViewbooth() const { return mType == kD50 && !mViewboothCode.empty(); }
    int32_t kelvin() const { return mKelvin; }
    const double* whitePoint() const { return mWhitePoint; }
    double* whitePoint() { return mWhitePoint; }
    int16_t type() const { return mType; }
    const std::string& viewboothCode() const { return mViewboothCode; }
    bool sameAs(const qorIlluminantParameter& other) const;
    // The booth code, the colour temperature ("5001K", "5400K") or "x,y".
    std::string makeString() const;

    int16_t mType = kD65;
    int32_t mKelvin = 0;
    double mWhitePoint[2] = {0.0, 0.0};
    std::string mViewboothCode;
};

class qorCalibrationParameters {
public:
    int32_t profileType() const { return mProfileType; }
    qorIlluminantParameter* illuminant() { return &mIlluminant; }
    const qorIlluminantParameter* illuminant() const { return &mIlluminant; }
    double luminance() const { return mLuminance; }
    // The black target in cd/m² (derived from luminance and contrast ratio).
    double contrastRatio() const { return mBlackLuminance; }
    double gamma() const { return mGamma; }
    double originalGamma() const { return mOriginalGamma; }
    bool absoluteBlackPoint() const { return mAbsoluteBlackPoint; }
    bool v4() const { return mV4; }
    std::string rgbPrimaries() const { return mRGBPrimaries; }
    bool isNativePrimaries() const { return mRGBPrimaries.empty() || mRGBPrimaries == "Panel Native"; }

    int32_t mProfileType = 1;
    qorIlluminantParameter mIlluminant;
    double mLuminance = 0.0; // cd/m²; 0: the display's native maximum
    double mGamma = 0.0;     // 0 and -2 are special values
    double mOriginalGamma = 0.0;
    bool mAbsoluteBlackPoint = true;
    bool mV4 = true;
    std::string mRGBPrimaries;
    double mContrastRatio = 0.0; // 0 or less: none asked for
    double mBlackLuminance = 0.0;
};

class qorProcessParameters {
public:
    // Process types.
    enum : int32_t {
        kNone = 0,
        kCalibrate = 1,
        kValidate = 2,
        kCertify = 3,
        kUpdateCalibration = 4,
        kMeasureNative = 5,
        kMeasurePrimaries = 6,
        kMeasureGamut = 7
    };

    int32_t processType() const { return mProcessType; }
    void setProcessType(int32_t type) { mProcessType = type; }
    bool validateAfterCalibration() const { return mValidateAfterCalibration; }
    void setValidateAfterCalibration(bool on) { mValidateAfterCalibration = on; }
    void setValidateAfterPrimaries(bool on) { mValidateAfterPrimaries = on; }
    bool validateAfterPrimaries() const { return mValidateAfterPrimaries; }
    void setProcessesSequence(bool on) { mProcessesSequence = on; }
    bool processesSequence() const { return mProcessesSequence; }
    bool measurePrimariesAfterCalibration() const { return !mProcessesSequence; }
    bool deGammaRightAfterCalibration() const { return !mProcessesSequence; }
    bool calibrateAfterMeasureNative() const { return false; }

    int32_t mProcessType = kNone;
    bool mValidateAfterCalibration = true;
    bool mValidateAfterPrimaries = false;
    bool mProcessesSequence = true;
    bool mUpdateFromLoadedProfile = false;
};
