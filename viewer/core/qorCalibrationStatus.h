// The calibration state of one display as the viewer shows it: one record per display
// index, made and refilled by the viewer on the main thread (the calibration worker reads
// its profile path and self-calibrated flag inside its main-thread hand-over).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class qorViewer;

struct qorCalibrationStatus {
    // The viewer that owns the record. Weak: the viewer owns its records, so a shared
    // reference here would keep every viewer alive.
    std::weak_ptr<qorViewer> mViewer;
    int32_t mDisplayIndex = 0;
    // "green", "red" or "grey".
    std::string mColor = "green";
    std::string mStatus = "Calibrated";
    // Calibrated white luminance in cd/m² (whole part).
    int32_t mCalibratedLuminance = 10;
    // The proof's target: illuminant label "/" luminance label.
    std::string mWhitePointText;
    std::string mDateText;
    // The white measured after calibration, as the calibration data give it.
    float mCalibratedWhite[3] = {0, 0, 0};
    std::string mCalibratedWhiteText;
    float mAverageDeltaE = 0;
    float mMaximumDeltaE = 0;
    // The display profile made for the open proof's target.
    std::string mProfilePath;
    // Whole hours left in the calibration interval (set by evalCountDown).
    int32_t mHoursLeft = 0;
    // The server's calibration interval.
    int32_t mIntervalDays = 7;
    // The monitor's own self-calibration stands for calibration.
    bool mSelfCalibrated = false;

    // "Calibrated" and "Calibrated (Native)" count; "Not Calibrated..." and "Unmanaged"
    // do not.
    bool isCalibrated() const;
    // For a green status: the hours left of the server's current interval since the
    // calibration recorded in the tag of the display's current profile; true when 1 to 8
    // hours are left.
    bool evalCountDown();
};
