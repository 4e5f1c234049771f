// What the calibration user interface did, in order, and whether each step happened on the
// main thread: the calibration suites' observers record into it from any thread.
#pragma once

#include "platform/mainloop/mainLoop.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace calibrationtest {

class uiLog {
public:
    void record(const std::string& operation, const std::string& detail)
    {
        std::lock_guard<std::mutex> hold(mMutex);
        mSeen.push_back({operation, detail, mainloop::isMainThread()});
    }
    void clear()
    {
        std::lock_guard<std::mutex> hold(mMutex);
        mSeen.clear();
    }
    // The steps that are one of `operations`, as "operation" or "operation:detail".
    std::vector<std::string> shown(const std::vector<std::string>& operations) const
    {
        std::lock_guard<std::mutex> hold(mMutex);
        std::vector<std::string> out;
        for (const Seen& seen : mSeen)
            if (std::find(operations.begin(), operations.end(), seen.operation) != operations.end())
                out.push_back(seen.detail.empty() ? seen.operation : seen.operation + ":" + seen.detail);
        return out;
    }
    // The details of every `operation` step.
    std::vector<std::string> detailsOf(const std::string& operation) const
    {
        std::lock_guard<std::mutex> hold(mMutex);
        std::vector<std::string> out;
        for (const Seen& seen : mSeen)
            if (seen.operation == operation)
                out.push_back(seen.detail);
        return out;
    }
    std::vector<std::string> offMainThread() const
    {
        std::lock_guard<std::mutex> hold(mMutex);
        std::vector<std::string> out;
        for (const Seen& seen : mSeen)
            if (!seen.mainThread)
                out.push_back(seen.operation);
        return out;
    }

private:
    struct Seen {
        std::string operation, detail;
        bool mainThread = false;
    };
    mutable std::mutex mMutex;
    std::vector<Seen> mSeen;
};

// The dialogs, panes and alerts a user sees during a run.
inline const std::vector<std::string> kShownToTheUser = {"alert",        "sensorPrompt",          "continueCalibration",
                                                         "reportPane",   "cancelCalibrateSensor", "cancelCalibrate",
                                                         "hideCalibrate"};

} // namespace calibrationtest
