// The calibration state of one display as the viewer shows it; the calibration user
// interface fills it in.
#pragma once

#include <cstdint>
#include <string>

struct qorCalibrationStatus {
    int32_t mDisplayIndex = 0;
    std::string mStatus;
    // Viewer calibration run and proof display profiles: the display profile for the
    // proof's target, and whether the monitor calibrates itself.
    std::string mProfilePath;
    bool mSelfCalibrated = false;
};
