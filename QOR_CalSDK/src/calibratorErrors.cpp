// The calibrator's numbered error table: a failing operation records its code and
// message; messages accumulate, one line each, until they are read or shown.
#include "QOR_CalSDK/src/qor_calSDK.h"

#include "QOR_Instruments/UUPluginInstrument.h"
#include "QOR_Instruments/instrument.h"

#include <array>
#include <cstdio>

namespace {
// Code 16 has no text of its own and reads as an unknown code.
const std::array<const char*, 24> kErrorTexts = {
    nullptr,
    "Not implemented yet",
    "Invalid parameter",
    "No sensor currently selected",
    "No sensor currently connected",
    "Sensor connection error.\nUnplug and select a different USB port.\nUse a direct USB port if possible.",
    "Sensor could not be properly disconnected",
    "Sensor failed to set aperture",
    "Sensor failed to set measurement type",
    "Sensor calibration error.\nMake sure the sensor is connected and ready.",
    "Sensor measurement error",
    "No sensor plugin available.\nPlease check your installation",
    "Sensor plugin not found",
    "No display currently selected",
    "Invalid display name",
    "Uninitialized display",
    nullptr,
    "No monitor plugin available.\nPlease check your installation",
    "Monitor plugin not found",
    "Monitor plugin connection error.\nThe selected plugin is incompatible with the display",
    "Error creating monitor folder. Please verify your user permissions",
    "Error loading the system profile",
    "Error while setting the calibration parameters",
    "Error writting result file.\nPlease verify your user permissions",
};
constexpr int16_t kSensorCalibrationError = 9;
} // namespace

std::string QORCalibratorPrivate::errorTableText(int16_t code)
{
    if (code > 0 && code < static_cast<int16_t>(kErrorTexts.size()) && kErrorTexts[code])
        return kErrorTexts[code];
    return "unknown error: " + std::to_string(code);
}

void QORCalibratorPrivate::recordError(int16_t code, const std::string& text)
{
    mLastErrorCode = code;
    std::string message = text.empty() ? errorTableText(code) : text;
    if (text.empty() && code == kSensorCalibrationError) {
        // The sensor's own words say more than the table's.
        std::string own;
        if (instrument::sEnabled && mCurrentSensor)
            own = mCurrentSensor->error();
        else if (mSensorRef)
            own = mSensorRef->lastError();
        if (!own.empty()) {
            std::fprintf(stderr, "Returning a sensor Error from sensor SDK itself: %s\n", own.c_str());
            message = own;
        }
    }
    if (mErrorText.empty())
        mErrorText = message;
    else if (mErrorText.find(message) == std::string::npos)
        mErrorText += "\n" + message;
}

void QORCalibratorPrivate::uiShowError()
{
    if (!mSDKAlertsUIEnabled)
        return;
    uiMessageBox(nullptr, 2, uitr("OK"), true, mErrorText, "Cancel", {}, nullptr, {}, {}, nullptr, {}, false);
    mErrorText.clear();
}

std::string QORCalibratorPrivate::lastErrorOrWarning()
{
    std::string text;
    text.swap(mErrorText);
    mLastErrorCode = 0;
    return text;
}
