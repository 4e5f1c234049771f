// The calibration state of one display as the viewer shows it; the calibration user
// interface fills it in.
#pragma once

#include <cstdint>
#include <string>

struct qorCalibrationStatus {
    int32_t mDisplayIndex = 0;
    std::string mStatus;
};
