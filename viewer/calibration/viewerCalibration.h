// The viewer's calibration run: the worker thread that checks the display connection, runs
// the calibrator's measurement set-up with its sensor prompts, watches the running
// calibration and starts what follows it (report, viewing booth, colour-space reset); and
// the hand-over through which worker threads have user-interface work done on the main
// thread.
#pragma once

#include "foundation/kxThreadedTask.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class qorViewer;
class qorDisplay;
struct calibrationSynch;

// Where the calibration UI operations take effect (on the main thread) they report the
// operation's name and its main text to the observer, when one is installed (tests watch
// what the user is shown through it). Install it from the main thread while no run goes on.
using calibrationUIObserver = std::function<void(const std::string& operation, const std::string& detail)>;
void setCalibrationUIObserver(calibrationUIObserver observer);
void noteCalibrationUI(const std::string& operation, const std::string& detail);

// The display-profile services the proof profile loading uses: the path of a display's
// current system profile, loading only a profile's gamma ramp into a display, and making a
// profile a display's system profile. Tests replace them; reset() brings the system's back.
struct proofProfileServices {
    std::function<std::string(int32_t displayIndex)> currentProfilePath;
    std::function<void(int32_t displayIndex, const std::string& path)> loadGammaRamp;
    std::function<bool(qorDisplay& display, const std::string& path)> setSystemProfile;
    void reset();
};
proofProfileServices& proofProfiles();

// The plug-in chosen in the set-up dialog's combo of that id ("displayPluginsCombo",
// "sensorPluginsCombo"): its selected item's name. Empty without the dialog, the combo or a
// selection: the label of an empty list is its prompt, not a plug-in, and is never stored as
// the choice.
std::string chosenSetupPlugin(qorViewer& viewer, const char* comboId);

// Work that a worker thread hands to the main thread. UI groups (dialogs, alerts, set-up
// texts) belong to the main thread: a worker queues the work here and asks for the delayed
// action kAction, whose dispatch on the main thread runs all the queued work in order.
class calibrationMainThreadWork {
public:
    // The delayed action that runs the queued work.
    static const char* const kAction;  // "runCalibrationMainThreadWork()"
    static const char* const kCommand; // its command name

    // Queues work; queueAction queues kAction where the work will be picked up (it answers
    // false when nothing can run it, and the work is then dropped). With wait, returns once
    // the work has run (true), or false when giveUp answered true first (the work still runs
    // later if the main thread gets to it); while it waits untaken, queueAction is asked
    // again now and then, as the main thread may have dropped the queued action. Without
    // wait, true once queued. Called on the main thread itself, the work runs at once.
    static bool post(std::function<void()> work, const std::function<bool()>& queueAction, bool wait,
                     const std::function<bool()>& giveUp);
    // Main thread: runs all the queued work in order.
    static void runPending();
};

class kxViewerCalibrationThread : public kxThreadedTask {
public:
    kxViewerCalibrationThread();
    // Releases the viewer, then the base; a run still going is stopped first.
    ~kxViewerCalibrationThread() override;

    // Main thread, before start.
    void setViewerObject(std::shared_ptr<qorViewer> viewer);
    bool beforeLaunchCalibration(bool validate);
    bool beforeLaunchValidation();
    void createPatch();

    // The whole run, on the worker thread; always returns null (0).
    void* run() override;
    // Its steps.
    bool launchCalibration();
    int setupMeasurementProcess();
    int setupSensorProcess_threaded();
    void watchCalibrationProcess_threaded();
    void watchCalibrationProcessHandler();

    calibrationSynch& calibrationSync();
    void setCalibrationProcessStatus(const std::string& text);

    // Lets the measurement patch window process its messages, then waits.
    void yeild(int64_t milliseconds) override;
    bool synchronize() override;
    // The end-of-thread callback handed to the calibrator's set-up process.
    static void exitThread(void* thread);

    // The watch loop goes on while set; outcome of the watch: 0 completed, 1 failed.
    std::atomic<bool> mWatching{false};
    std::atomic<int> mWatchResult{0};
    // Seconds without an answer from the display check after which the calibrate dialog
    // is removed and the clock restarted.
    double mConnectionTimeoutSeconds = 300.0;

protected:
    // Has work done on the main thread with the viewer (see calibrationMainThreadWork);
    // with wait, returns once it ran, or early when the viewer terminates or this thread
    // is being destroyed. False when it did not run (no viewer, nothing to run it).
    bool onMainThread(std::function<void(qorViewer&)> work, bool wait = true);
    // The viewer is terminating (or this thread is being destroyed).
    bool terminating() const;

    std::shared_ptr<qorViewer> mViewer;
    // The calibrate dialog was opened for a validation (read when the run is prepared).
    bool mValidate = false;
    // Set by the destructor: waits for the main thread end at once.
    std::atomic<bool> mReleasing{false};
};
