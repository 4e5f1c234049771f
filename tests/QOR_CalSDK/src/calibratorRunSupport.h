// What the tests of a measuring run share: a measurement window that records what it is
// asked and answers its paint waits as told, a direct instrument whose connection and
// calibration a test sets; a test waits for what the calibration thread brings about
// through the suites' one wait (support/waitUntil.h).
#pragma once

#include "QOR_CalSDK/src/calibratorPatchWindow.h"
#include "QOR_Instruments/instrument.h"
#include "support/waitUntil.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace calibrator_test {

// A measurement window without a screen: painted unless told otherwise.
class ScriptedWindow : public qorPatchWindowLink {
public:
    bool createsPatchWithMeasurementTask() override { return false; }
    void activate(bool) override {}
    void requestAction(int action) override { record("action " + std::to_string(action)); }
    void setInfo(const std::string&) override {}
    void setDetails(const std::string&) override {}
    void setColor(float r, float g, float b) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        color[0] = r, color[1] = g, color[2] = b;
    }
    bool synchronizeUpdate() override { return painting; }
    void setStatic(bool on) override { record(on ? "static" : "moving"); }
    bool hasMeasureWidget() override { return false; }
    void showSensorOverlay(bool) override {}
    void setInterfaceFlag(bool) override {}
    void setShowSensorImage(bool) override {}
    void processMessages(int) override {}
    bool hasProgressCallback() override { return false; }
    void progress(const std::string&, const std::string&, const std::string&, int, int) override {}

    std::vector<std::string> calls()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mCalls;
    }

    std::atomic<bool> painting{true};
    float color[3] = {-1, -1, -1};

private:
    void record(const std::string& call)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mCalls.push_back(call);
    }
    std::mutex mMutex;
    std::vector<std::string> mCalls;
};

// Installs the window as the calibrator's current one for the test's span.
struct ScopedWindow {
    explicit ScopedWindow(qorPatchWindowLink* window) { setQorPatchWindow(window); }
    ~ScopedWindow() { setQorPatchWindow(nullptr); }
};

// How the scripted instrument answers its connection and its own calibration, set by
// each test before it is connected.
struct DriverScript {
    bool connects = true;
    bool needsWhite = false, needsBlack = false;
    bool calibrates = true;
    std::string ownError; // what the driver says when its calibration failed
};
inline DriverScript gDriverScript;

// A direct instrument that is connected and calibrated as scripted; it takes no readings.
class ScriptedDriver : public instrument {
public:
    bool connect() override
    {
        mConnected = gDriverScript.connects;
        return mConnected;
    }
    bool connected() override { return mConnected; }
    void disconnect() override { mConnected = false; }
    bool calibrate() override
    {
        if (!gDriverScript.calibrates)
            setError(9, gDriverScript.ownError);
        return gDriverScript.calibrates;
    }
    bool isCalibrated() override { return true; }
    bool setAperture() override { return true; }
    bool setMeasurementType(long) override { return true; }
    bool whiteCalibrationRequired() override { return gDriverScript.needsWhite; }
    bool blackCalibrationRequired() override { return gDriverScript.needsBlack; }
    std::string error() override { return gDriverScript.ownError; }
    bool measure(XYZCol*, SPECTRUM*) override { return false; }
    bool checkMeasurement() override { return false; }
    bool getMeasurement(XYZCol*, SPECTRUM*) override { return false; }

private:
    bool mConnected = false;
};

} // namespace calibrator_test
