// The dialog group types of the calibration user interface (monitor status, calibrate and
// validate, sensor position prompt, calibration report) with the factories the UI-objects
// layer calls for them, and the status lines of the monitor status dialog.
#pragma once

#include "qor_overdraw/qorUIGroup.h"

#include <cstdint>
#include <memory>

struct qorCalibrationStatus;

// The monitor status dialog: group type "calibrateStatus".
class qorCalibrateStatusDialog : public qorUIGroupDialog {
public:
    explicit qorCalibrateStatusDialog(const std::shared_ptr<qorLayerMaster>& master) : qorUIGroupDialog(master) {}
    ~qorCalibrateStatusDialog() override;

    // Shows a display's status in the text elements of the box "CalibratelabelsBox";
    // nothing without the box, and a missing text element is skipped.
    void updateStatus(const qorCalibrationStatus& status);
};

// The calibrate and validate dialog: group type "calibrate". While it is open the set-up
// text pulses so that the user sees the run is alive.
class qorCalibrateDialog : public qorUIGroupDialog {
public:
    explicit qorCalibrateDialog(const std::shared_ptr<qorLayerMaster>& master);
    ~qorCalibrateDialog() override;

    // Every 400 ms: flips the pulse and sets the set-up text's font size to 14 or 13.
    void onAnimate() override;

    int64_t mLastPulseTime = 0;
    bool mPulse = true;
};

// The sensor position prompt: group type "calibrateSensor".
class qorCalibrateSensorDialog : public qorUIGroupDialog {
public:
    explicit qorCalibrateSensorDialog(const std::shared_ptr<qorLayerMaster>& master) : qorUIGroupDialog(master) {}
    ~qorCalibrateSensorDialog() override;
};

// The monitor calibration report pane: group type "validationReport" (which the
// certification report pane maps to its own dialog, so each pane registers it right
// before building its group).
class qorValidationReportDialog : public qorUIGroupDialog {
public:
    explicit qorValidationReportDialog(const std::shared_ptr<qorLayerMaster>& master) : qorUIGroupDialog(master) {}
    ~qorValidationReportDialog() override;
};

std::shared_ptr<qorUIGroup> createCalibrateStatusDialog(std::shared_ptr<qorLayerMaster> master);
std::shared_ptr<qorUIGroup> createCalibrateDialog(std::shared_ptr<qorLayerMaster> master);
std::shared_ptr<qorUIGroup> createCalibrateSensorDialog(std::shared_ptr<qorLayerMaster> master);
std::shared_ptr<qorUIGroup> createValidationReportDialog(std::shared_ptr<qorLayerMaster> master);
