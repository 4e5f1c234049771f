// The calibrator's calibration thread: turns the process parameters into a stack of
// processes (calibrate, measure primaries, validate), waits for the user's Continue,
// drives the calibrator's measurement step until each process is finished, finishes each
// process and tears the run down. The run's outcome is the live measurement's error
// text: "completed", "cancelled", "error" or the words of the failure's reason. A run that
// does not complete puts the display's look-up tables back as it found them.
#pragma once

#include "foundation/kxThreadedTask.h"
#include "platform/x11screens/x11Gamma.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

class QORCalibratorPrivate;
class qorProcessParameters;

// The processes one run measures, in order, and the words that describe them in the log.
struct kxProcessStack {
    std::vector<int32_t> processes;
    std::string description;
};

// The stack for the process parameters: calibrate (or update, or natives measured as a
// calibration) followed by primaries and validation as the options ask; a validation
// alone; primaries or gamut alone as a stack of their own type. Any other type gives an
// empty stack, which the thread ends as an error.
kxProcessStack buildProcessStack(const qorProcessParameters& parameters);

class kxCalibrateThread : public kxThreadedTask {
public:
    kxCalibrateThread();
    ~kxCalibrateThread() override;

    void* run() override;
    // Lets the measurement window handle its pending messages, then waits like the base.
    void yeild(int64_t milliseconds) override;
    // The base's checkpoint; an abort request also makes the live error "cancelled".
    bool synchronize() override;
    // End-of-run clean-up: disconnects the sensor and releases the measurement window.
    // Done once; later calls only mark the task ended.
    void destroy() override;

    void doMeasurementTask_Original();
    void doMeasurementTask_MultiProcess(const std::vector<int32_t>& stack, const std::string& description);
    int16_t doMeasurementsReadyPatch(bool first, bool waitForContinue);
    int16_t doInitialPauseMeasurementTask();
    int16_t doMesurementsMeasureLoop(int16_t status);

    // True on the thread that runs this task.
    bool isCurrentThread() const;

    QORCalibratorPrivate* mCalibrator = nullptr; // not owned

private:
    void endMeasuring();
    // Error teardown: live error and info "error" (or `reason`, the words the user is
    // shown, when there is one), then the calibrator ends the task.
    void endWithError(const char* logFormat, int code, const std::string& reason = {});
    void endCancelled(const char* logFormat, int code);
    // The look-up tables of the run's display as a process found them, put back when the
    // run ends without completing: the tables a process was trying out (a white point being
    // adjusted, a linear ramp to measure through) would otherwise stay on the display.
    void keepDisplayRamp();
    void restoreDisplayRamp();

    std::atomic<bool> mCleanedUp{false};
    uint32_t mRampOutput = 0; // 0: no ramp kept
    x11screens::GammaRamp mRamp;
    std::atomic<std::thread::id> mWorker{};
};
