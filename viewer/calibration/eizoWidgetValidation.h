// The Displays Calibration widget's validation worker: the viewer's calibration run with
// the widget's report settings, after which the widget's validate button and summary are
// updated on the main thread.
#pragma once

#include "viewer/calibration/viewerCalibration.h"

#include <memory>
#include <string>
#include <vector>

class eizoWidget;

class kxWidgetCalibrationThread : public kxViewerCalibrationThread {
public:
    explicit kxWidgetCalibrationThread(std::shared_ptr<eizoWidget> widget);
    ~kxWidgetCalibrationThread() override;

    // The validation run: report without RGB values and tolerances 1.0 (average) and 2.0
    // (maximum) for the run, the viewer's run, then the widget's end of validation on the
    // main thread; the RGB values come back into the report afterwards.
    void* run() override;
    // Hands the widget's end of validation (validate button, summary) to the main thread
    // and waits until it ran there, or until the widget's layer master closes or this
    // worker is let go. False when it did not run.
    bool finishOnMainThread();

private:
    std::shared_ptr<eizoWidget> mWidget;
};

// The plain validation report of the calibrator as "key:value" lines.
std::vector<std::string> eizoWidgetValidationReportLines(int32_t precision);
