// The calibration state of one display as the viewer shows it; the calibration user
// interface fills it in.
#pragma once

#include <cstdint>
#include <string>

struct qorCalibrationStatus {
    int32_t mDisplayIndex = 0;
    // "green", "red" or "grey".
    std::string mColor = "green";
    std::string mStatus = "Calibrated";
    std::string mWhitePointText;
    std::string mDateText;
    std::string mCalibratedWhiteText;
    float mAverageDeltaE = 0;
    // The display profile made for the open proof's target.
    std::string mProfilePath;
    // Whole hours left in the calibration interval (set by evalCountDown).
    int32_t mHoursLeft = 0;
    // The server's calibration interval.
    int32_t mIntervalDays = 7;
    // When the display was calibrated, in seconds since the epoch (UTC); 0 when unknown.
    int64_t mCalibrationTime = 0;
    // The monitor's own self-calibration stands for calibration.
    bool mSelfCalibrated = false;

    // For a green status: the hours left of the interval since the calibration; true when
    // 1 to 8 hours are left.
    bool evalCountDown();
};
