// What the calibration user-interface suites share: a calibrator that answers each phase
// of a run from a script and records what it was asked, and a viewer with its overlay whose
// queued actions run through the program's dispatcher on the test's (main) thread.
#pragma once

#include "QOR_CalSDK/src/qor_calSDK.h"
#include "QOR_CalSDK/src/qor_display.h"
#include "viewer/viewerMenuSupport.h"

#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace calibrationtest {

// A calibrator whose answers come from scripts: each list is read in turn and its last
// entry repeats. Everything it is asked is recorded in order.
class ScriptedCalibrator : public QORCalibratorPrivate {
public:
    // The null first argument goes straight to the base constructor; the scripts need no setup,
    // since their defaults describe a run that connects, sets up and completes at once.
    explicit ScriptedCalibrator(const std::string& resources) : QORCalibratorPrivate(nullptr, resources) {}

    // Sets only the state and the id, so a test can script a prompt by number; mText keeps its
    // default.
    static qorSetupMeasurementStatus message(int32_t id)
    {
        qorSetupMeasurementStatus s;
        s.mState = qorSetupMeasurementStatus::kMessage;
        s.mMessageID = id;
        return s;
    }
    static qorSetupMeasurementStatus error(const std::string& text)
    {
        qorSetupMeasurementStatus s;
        s.mState = qorSetupMeasurementStatus::kError;
        s.mText = text;
        return s;
    }
    static qorSetupMeasurementStatus success()
    {
        qorSetupMeasurementStatus s;
        s.mState = qorSetupMeasurementStatus::kSuccess;
        return s;
    }

    // ---- the run's phases ----
    bool isDisplayConnectionValid(bool async) override
    {
        note("isDisplayConnectionValid(" + std::string(async ? "true" : "false") + ")");
        return true;
    }
    // Polls are not added to the recorded calls. Only mText comes from the script; mState stays as
    // mConnection was constructed. The same object is handed out each time, so a pointer from an
    // earlier call shows the newest text.
    qorSetupMeasurementStatus* measurementSetupStatus() override
    {
        std::lock_guard<std::mutex> hold(mMutex);
        mConnection.mText = next(connection);
        return &mConnection;
    }
    // The progress callback is ignored, so a script can steer the run only through the returned
    // status.
    qorSetupMeasurementStatus setupMeasurementProcess(qorSetupProgressCallback, void*) override
    {
        std::lock_guard<std::mutex> hold(mMutex);
        calls.push_back("setupMeasurementProcess");
        // An empty script means success. With setup = {message(3), success()}, the first call
        // returns message 3 and later ones return success, because the last entry is never popped.
        if (setup.empty())
            return success();
        qorSetupMeasurementStatus s = setup.front();
        if (setup.size() > 1)
            setup.pop_front();
        return s;
    }
    // Each script text, "completed" included, reaches the caller through setError. Reads are
    // counted in liveReads rather than recorded, so the number of polls does not change what
    // recorded() returns.
    liveMeasurement* measurementStatus() override
    {
        std::string text;
        {
            std::lock_guard<std::mutex> hold(mMutex);
            text = next(live);
            ++liveReads;
        }
        mLive.setError(text);
        return &mLive;
    }
    void setInMeasurementProcess(bool on) override
    {
        note(std::string("setInMeasurementProcess(") + (on ? "true)" : "false)"));
    }
    bool refreshSensorPlugin() override
    {
        note("refreshSensorPlugin");
        return true;
    }

    // ---- parameters ----
    bool setCurrentDisplay(int index, bool force) override
    {
        // Arguments are joined without spaces, for example "setCurrentDisplay(1,true)";
        // expectations must match this text exactly.
        note("setCurrentDisplay(" + std::to_string(index) + "," + (force ? "true" : "false") + ")");
        return true;
    }
    bool setDisplayParameters(std::string plugin, bool) override
    {
        note("setDisplayParameters(" + plugin + ")");
        return true;
    }
    bool setSensorParameters(std::string sensor, bool) override
    {
        note("setSensorParameters(" + sensor + ")");
        return true;
    }
    bool setMeasurementProcess(int type, bool afterCalibration, bool afterPrimaries) override
    {
        note("setMeasurementProcess(" + std::to_string(type) + "," + (afterCalibration ? "true" : "false") + "," +
             (afterPrimaries ? "true" : "false") + ")");
        return true;
    }
    // Keeps just the luminance and gamma of the latest call; the record holds the name without
    // arguments.
    bool setCalibrationParameters(qorIlluminantParameter&, double luminance, double gamma, bool, int, bool, std::string,
                                  double) override
    {
        std::lock_guard<std::mutex> hold(mMutex);
        lastLuminance = luminance;
        lastGamma = gamma;
        // Appends directly because note() would lock mMutex again, and a std::mutex must not be
        // locked twice by one thread.
        calls.push_back("setCalibrationParameters");
        return true;
    }
    std::vector<std::string> displays(bool) override
    {
        std::lock_guard<std::mutex> hold(mMutex);
        return displayNames;
    }

    // Adds a display record with its own display object (the calibrator deletes it).
    qorDisplay* addDisplay(int index, const std::string& name, const std::string& plugin, const std::string& brand = "")
    {
        auto* display = new qorDisplay(static_cast<uint64_t>(index));
        display->setDisplayName(name);
        display->mBrand = brand;
        qorDisplayParameters record;
        record.mUIName = name;
        record.mPluginName = plugin;
        record.mBrand = brand;
        record.mDisplay = display;
        mDisplays.push_back(record);
        displayNames.push_back(name);
        return display;
    }

    // Returns a copy, so a test can inspect it while other threads go on recording.
    std::vector<std::string> recorded()
    {
        std::lock_guard<std::mutex> hold(mMutex);
        return calls;
    }
    int liveReadCount()
    {
        std::lock_guard<std::mutex> hold(mMutex);
        return liveReads;
    }

    // Fill the scripts before a run starts: the overrides read and shorten them under mMutex,
    // which tests cannot take.
    std::deque<std::string> connection{"connected"};
    std::deque<qorSetupMeasurementStatus> setup;
    std::deque<std::string> live{"completed"};
    std::vector<std::string> displayNames;
    double lastLuminance = 0, lastGamma = 0;

private:
    // Takes mMutex itself, so call it only when the lock is not held.
    void note(const std::string& call)
    {
        std::lock_guard<std::mutex> hold(mMutex);
        calls.push_back(call);
    }
    // Takes no lock; the caller must hold mMutex. {"a", "b"} yields a, b, b and so on, while an
    // empty script yields an empty text.
    static std::string next(std::deque<std::string>& script)
    {
        if (script.empty())
            return {};
        std::string text = script.front();
        if (script.size() > 1)
            script.pop_front();
        return text;
    }

    std::mutex mMutex;
    std::vector<std::string> calls;
    int liveReads = 0;
    qorSetupMeasurementStatus mConnection;
    liveMeasurement mLive;
};

} // namespace calibrationtest
