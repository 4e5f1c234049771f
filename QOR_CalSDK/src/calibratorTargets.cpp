// Calibration targets: each value checked against its range and put back in range with a
// message, the black target derived from the contrast ratio, the loop constants chosen,
// and the targets handed to a display's device layer when a process starts.
#include "QOR_CalSDK/DeviceLayer.h"
#include "QOR_CalSDK/MonitorCalibration.h"
#include "QOR_CalSDK/src/qor_calSDK.h"
#include "QOR_CalSDK/src/qor_display.h"
#include "QOR_Monitors/UUPluginMonitor.h"

#include <cmath>
#include <cstdio>

namespace {

// Accepted ranges, inclusive.
constexpr float kMinKelvin = 3000, kMaxKelvin = 12000;
// One range serves both x and y, since each coordinate is checked alone. The bounds are floats
// because validateEditRange parses its text to a float, so a text of "0.27" compares equal to the
// bound and is accepted.
constexpr float kMinChromaticity = 0.27f, kMaxChromaticity = 0.44f;
constexpr float kMinLuminance = 40, kMaxLuminance = 2000;
// Applies to plain exponents only; the two negative curve codes below are handled before this
// range is consulted.
constexpr float kMinGamma = 1.1f, kMaxGamma = 3.0f;
// The black target (luminance / contrast ratio) in cd/m²: from deep-black panels to a
// dim contrast of about 100:1 on the brightest displays.
constexpr float kMinBlackLuminance = 0.05f, kMaxBlackLuminance = 20.0f;

// Gamma codes: -2 is sRGB, -1 (stored as 0) the L* curve.
constexpr double kGammaSRGB = -2.0, kGammaLStar = -1.0;

// Numbers of messages and texts: the shortest form with six significant digits.
std::string shortNumber(double value)
{
    // %g drops trailing zeros and float noise, so 0.05f prints as "0.05" and 12000 as "12000". The
    // result is both shown to the user and parsed back into the stored target.
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Reads text back at float precision. Text that does not start with a number gives -1, which lies
// below each minimum used here.
double readNumber(const std::string& text)
{
    float value = 0;
    return std::sscanf(text.c_str(), "%f", &value) == 1 ? value : -1.0;
}

} // namespace

// Returns true when the value had to be replaced, not when it was valid. The text is rewritten in
// place, so a caller reads the accepted number back from it; in-range text is left untouched.
bool QORCalibratorPrivate::validateEditRange(std::string& value, float minimum, float maximum, const char* label)
{
    // Unreadable or empty text counts as -1 and so ends at the minimum for the ranges used here. A
    // NaN fails both comparisons below and ends at the maximum.
    float number = 0;
    if (std::sscanf(value.c_str(), "%f", &number) != 1)
        number = -1;
    if (number >= minimum && number <= maximum)
        return false;
    value = shortNumber(number < minimum ? minimum : maximum);
    // Without a label the value is still replaced, but no error is recorded and no box is shown.
    if (label) {
        const std::string message = std::string(label) + uitr(" must be between ") + shortNumber(minimum) +
                                    uitr(" and ") + shortNumber(maximum) + uitr("\nClosest value inserted.");
        mLastErrorCode = 2;
        // Messages are appended, so one call that corrects several targets reports them all, one
        // after the other.
        mErrorText = mErrorText.empty() ? message : mErrorText + "\n" + message;
        if (mSDKAlertsUIEnabled)
            uiMessageBox(nullptr, 2, uitr("OK"), true, message, "", "", nullptr, "", "AppIcon.png", nullptr, "", false);
    }
    return true;
}

// Takes over the targets that differ from the stored ones, correcting them on the way. Returns
// false when the illuminant, luminance or gamma had to be replaced, or when onChangedParameters
// fails; corrected values stay stored in either case.
bool QORCalibratorPrivate::setCalibrationParameters(qorIlluminantParameter& illuminant, double luminance, double gamma,
                                                    bool absoluteBlack, int profileType, bool v4, std::string primaries,
                                                    double contrastRatio)
{
    // The two flags are independent: result tells whether the values were accepted as given,
    // changed whether onChangedParameters has to run.
    bool result = true, changed = false;
    qorCalibrationParameters& p = mCalibrationParameters;

    // Must be taken before the copy below, because the luminance step still needs to know whether
    // the illuminant differed.
    const bool illuminantDiffers = !p.mIlluminant.sameAs(illuminant);
    if (illuminantDiffers) {
        p.mIlluminant = illuminant;
        switch (p.mIlluminant.mType) {
        case qorIlluminantParameter::kD50: p.mIlluminant.setD50(); break;
        case qorIlluminantParameter::kD65: p.mIlluminant.setD65(); break;
        case qorIlluminantParameter::kP3: p.mIlluminant.setP3(); break;
        case qorIlluminantParameter::kKelvin: {
            std::string text = std::to_string(p.mIlluminant.mKelvin);
            if (validateEditRange(text, kMinKelvin, kMaxKelvin, "Color temperature")) {
                p.mIlluminant.mKelvin = static_cast<int32_t>(readNumber(text));
                result = false;
            }
            // The white point is computed from the temperature after its correction: a request for
            // 2500 K is stored as 3000 K with the x and y of 3000 K.
            float x = 0, y = 0;
            QOR_K2xy(&x, &y, static_cast<float>(p.mIlluminant.mKelvin));
            p.mIlluminant.mWhitePoint[0] = x;
            p.mIlluminant.mWhitePoint[1] = y;
            break;
        }
        default:
            // The coordinates are corrected separately, so x = 0.25 with y = 0.33 becomes 0.27 and
            // 0.33, which also shifts the hue of the white.
            for (double& coordinate : p.mIlluminant.mWhitePoint) {
                std::string text = shortNumber(coordinate);
                if (validateEditRange(text, kMinChromaticity, kMaxChromaticity, "Chromaticity values")) {
                    coordinate = readNumber(text);
                    result = false;
                }
            }
            break;
        }
    }

    // Compares the request with the stored, already corrected value. A request of 2500 is stored
    // as 2000, so repeating it differs again and is checked and reported again.
    if (luminance != p.mLuminance) {
        p.mLuminance = luminance;
        if (luminance > 0) {
            std::string text = shortNumber(luminance);
            if (validateEditRange(text, kMinLuminance, kMaxLuminance, "Target Luminance")) {
                p.mLuminance = std::trunc(readNumber(text));
                result = false;
            }
        } else {
            // Zero or a negative luminance means no target; setupCalibration turns the stored 0
            // into -1 for the calibrator and marks the display as native luminance.
            p.mLuminance = 0;
        }
        changed = true;
    } else if (illuminantDiffers) {
        changed = true;
    }

    if (primaries != p.mRGBPrimaries) {
        p.mRGBPrimaries = primaries;
        mLogs.printfOrange("rgbPrimaries=%s\n", primaries.c_str());
        changed = true;
    }

    if (gamma != p.mGamma) {
        p.mGamma = gamma;
        // The curve codes are negative and would fail the range check, so they are picked out
        // first.
        if (gamma == kGammaSRGB) {
            p.mGamma = kGammaSRGB;
        } else if (gamma == kGammaLStar) {
            p.mGamma = 0;
        } else {
            std::string text = shortNumber(gamma);
            if (validateEditRange(text, kMinGamma, kMaxGamma, "Gamma value")) {
                p.mGamma = readNumber(text);
                result = false;
            }
        }
        p.mOriginalGamma = p.mGamma;
        changed = true;
    }

    if (absoluteBlack != p.mAbsoluteBlackPoint) {
        p.mAbsoluteBlackPoint = absoluteBlack;
        changed = true;
    }

    // Hands the corrected illuminant back to the caller, including the white point filled in for a
    // preset or a temperature.
    illuminant = p.mIlluminant;

    if (contrastRatio != p.mContrastRatio) {
        p.mContrastRatio = contrastRatio;
        // A luminance of 200 with a ratio of 1000 gives 0.2 cd/m². Without a positive luminance
        // and ratio there is nothing to derive, and -1 leads to a stored 0.
        const double black = (luminance > 0 && contrastRatio > 0)
                                 ? static_cast<double>(static_cast<float>(luminance / contrastRatio))
                                 : -1.0;
        mLogs.printf("CONTRAST IN (nits): %f, CONTRAST RATIO: %d\n", black, static_cast<int>(contrastRatio));
        if (black > 0) {
            p.mBlackLuminance = black;
            std::string text = shortNumber(black);
            // A replaced value keeps the bound itself: a whole number would turn the lower
            // bound into 0, which means "no black target".
            if (validateEditRange(text, kMinBlackLuminance, kMaxBlackLuminance, "Target contrast"))
                p.mBlackLuminance = readNumber(text);
        } else {
            p.mBlackLuminance = 0;
        }
        changed = true;
    }

    if (v4 != p.mV4) {
        p.mV4 = v4;
        changed = true;
    }
    if (profileType != p.mProfileType) {
        p.mProfileType = profileType;
        changed = true;
    }

    // Chosen on each call, even when no target changed. The plug-in name takes precedence over the
    // luminance: at 80 cd/m² spareCount1 is 8 for an Eizo sensor and 10 for others.
    CalibrationConstants constants;
    if (mSensorParameters.mPluginName.find("Eizo") != std::string::npos) {
        constants.whiteIterations = 10;
        constants.grayIterations = 8;
        constants.spareCount1 = 8;
        constants.spareCount2 = 8;
    } else if (p.mLuminance > 0 && p.mLuminance < 100) {
        constants.spareCount1 = 10;
    }
    constants.luminanceTolerance = 1.0f;
    constants.deltaABTolerance = 0.2f;
    setCalibrationConstants(&constants);

    // Each correction above also sets changed, so result is still true when this return is taken.
    if (!changed)
        return result;
    if (!onChangedParameters(false, false, true))
        return false;
    return result;
}

// Translates the illuminant into the calibrator's code and x, y. Any pointer may be null.
// Temperatures and custom whites share code 0, so there the coordinates alone carry the target;
// native white has -1 for both.
void QORCalibratorPrivate::getWhitePointTargetValues(int* code, float* x, float* y)
{
    int c = 0;
    float wx = 0, wy = 0;
    switch (mCalibrationParameters.mIlluminant.mType) {
    case qorIlluminantParameter::kD50:
        c = 1, wx = qorIlluminantParameter::kD50x, wy = qorIlluminantParameter::kD50y;
        break;
    case qorIlluminantParameter::kD65:
        c = 3, wx = qorIlluminantParameter::kD65x, wy = qorIlluminantParameter::kD65y;
        break;
    case qorIlluminantParameter::kP3:
        c = 4, wx = qorIlluminantParameter::kP3x, wy = qorIlluminantParameter::kP3y;
        break;
    case qorIlluminantParameter::kNative: c = 6, wx = -1, wy = -1; break;
    case qorIlluminantParameter::kKelvin:
    case qorIlluminantParameter::kCustom:
        c = 0;
        wx = static_cast<float>(mCalibrationParameters.mIlluminant.mWhitePoint[0]);
        wy = static_cast<float>(mCalibrationParameters.mIlluminant.mWhitePoint[1]);
        break;
    default: return; // the outputs stay as they were
    }
    if (code)
        *code = c;
    if (x)
        *x = wx;
    if (y)
        *y = wy;
}

// Copies the stored targets into the display and its calibrator according to the process type. A
// null display or one not in use is refused before anything is modified.
bool QORCalibratorPrivate::setupCalibration(qorDisplay* display)
{
    if (!display || display->mIsInUse() == 0)
        return false;
    const qorCalibrationParameters& p = mCalibrationParameters;
    // The display gets its own validation targets only with hardware calibration and non-native
    // primaries; otherwise the old list is cleared so that none linger from an earlier process.
    if (!mHardwareCalibration || p.isNativePrimaries()) {
        mLogs.printfOrange("IS Native primaries\n");
        display->mUseLocalProofStats = false;
        display->mValidationTargets.clear();
    } else {
        mLogs.printf("IS NOT  Native primaries\n");
        display->mUseLocalProofStats = true;
        display->mValidationTargets = mValidationTargets;
    }

    int whiteCode = 0;
    float x = 0, y = 0;
    getWhitePointTargetValues(&whiteCode, &x, &y);
    const qorFileInfo profileFile(mCustomProfilePath);
    float c = static_cast<float>(p.mBlackLuminance);
    mLogs.printf("CDONTRAST RATIO=%f\n", static_cast<double>(c));
    if (c == 0)
        c = -1;
    // The callback's ratio rescales the black target only when one is set and no primaries are
    // named: 0.2 with a ratio of 0.5 becomes 0.4. A ratio of 0 leaves it as it is.
    if (c > 0 && p.mRGBPrimaries.empty() && mContrastRatioCallback) {
        const float ratio = mContrastRatioCallback();
        if (ratio != 0)
            c /= ratio;
    }
    const float L = p.mLuminance != 0 ? static_cast<float>(p.mLuminance) : -1.0f;
    const double G = p.mGamma;

    Display_Calibrator* calibrator = display->mCalibrator;
    const int32_t type = mProcessParameters.processType();
    // Without a calibrator, or with a type outside this range, this block is skipped, yet the
    // display fields at the end are still filled in and the method returns true.
    if (calibrator && type >= qorProcessParameters::kCalibrate && type <= qorProcessParameters::kMeasureGamut) {
        // A stored gamma of 0 is the L* curve and selects code 5; sRGB and plain exponents share
        // code 3.
        const int16_t curveCode = G == 0 ? 5 : 3;
        switch (type) {
        case qorProcessParameters::kCalibrate:
        case qorProcessParameters::kUpdateCalibration:
        case qorProcessParameters::kMeasureNative: {
            const std::string serial =
                display->mMonitorPlugin ? display->mMonitorPlugin->mGetMonitorSerialNumber() : std::string();
            // The sRGB code -2 is no usable exponent, so 2.222 is passed in its place. Profile
            // types 1 and 0 each raise their own flag; another value raises neither.
            calibrator->DoCalInitialize(
                profileFile.fileName(), profileFile.baseName(), serial, x, y, static_cast<int16_t>(whiteCode),
                curveCode, G == kGammaSRGB ? 2.222f : static_cast<float>(G), G == 0, L, !p.mAbsoluteBlackPoint, -1,
                static_cast<int>(c), false, p.mProfileType == 1, p.mProfileType == 0, p.mV4, display->mUseDDC, false,
                display->mHasSpecialFeatures);
            // Native measurement needs the same initialization as a calibration and then switches
            // the proof mode, so this call comes after it.
            if (type == qorProcessParameters::kMeasureNative)
                calibrator->DoSetProof_MeasureNative();
            break;
        }
        case qorProcessParameters::kValidate:
        case qorProcessParameters::kCertify:
            // Validation and certification skip DoCalInitialize and write the targets straight
            // into fTarget, before the proof mode is set.
            calibrator->fTarget.whiteTargetx = x;
            calibrator->fTarget.whiteTargety = y;
            calibrator->fTarget.whiteGammaCode = curveCode;
            calibrator->fTarget.whiteGammaValue = static_cast<float>(G);
            calibrator->fTarget.whiteTargetY = L;
            if (calibrator->fEngine)
                calibrator->fEngine->mBlackSetup(!p.mAbsoluteBlackPoint, -1, static_cast<int32_t>(c));
            calibrator->DoSetProof_Validate();
            break;
        // The primaries and gamut measurements receive none of the white, gamma or luminance
        // targets.
        case qorProcessParameters::kMeasurePrimaries: calibrator->DoSetProof_MeasurePrimaries(); break;
        case qorProcessParameters::kMeasureGamut: calibrator->DoSetProof_MeasureGamut(); break;
        default: break;
        }
    }

    display->mCalibrationResultsPath =
        qorDir(display->mGetDisplayFolderPath()).filePath(UUDisplay_Common::mMakeCalibrationResultName());
    display->mIlluminantType = p.mIlluminant.mType;
    // Keeps "no luminance target" as a flag of its own, beside the stored value of 0.
    display->mNativeLuminance = p.mLuminance == 0;
    display->mLuminance = p.mLuminance;
    return true;
}
