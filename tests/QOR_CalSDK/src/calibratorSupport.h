// A calibrator for the tests: its resources in a temporary folder, no X display (so the
// display-sleep hold is not taken and no test touches the server's screen saver), and
// the process-wide calibrator destroyed after each test.
#pragma once

#include "QOR_CalSDK/src/qor_calSDK.h"
#include "QOR_Instruments/instrument.h"
#include "foundation/ApplicationServices.h"
#include "support/testSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace calibrator_test {

// A direct instrument that never answers: what a driver does without its hardware.
class SilentInstrument : public instrument {
public:
    bool connect() override { return false; }
    bool calibrate() override { return false; }
    bool isCalibrated() override { return false; }
    bool setAperture() override { return false; }
    bool setMeasurementType(long) override { return false; }
    bool measure(XYZCol*, SPECTRUM*) override { return false; }
    bool checkMeasurement() override { return false; }
    bool getMeasurement(XYZCol*, SPECTRUM*) override { return false; }
};

class CalibratorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        unsetenv("DISPLAY");
        std::filesystem::create_directories(resources.path() / "Support");
    }
    void TearDown() override
    {
        QORDestroyCalibrator();
        qorCalibratorHooks() = qorCalibratorHostHooks{};
    }

    // The process's calibrator, created and initialised.
    QORCalibratorPrivate& created(const std::string& defaultMonitorPlugin = "")
    {
        EXPECT_TRUE(QORCreateCalibrator(nullptr, resources.str(), defaultMonitorPlugin));
        EXPECT_NE(qorSDKPrivate, nullptr);
        return *qorSDKPrivate;
    }

    static std::string logText(const std::string& name)
    {
        return lumivane_test::readFile(ApplicationServices::sharedLogsFolder() + name);
    }

    lumivane_test::TempDir resources;
};

} // namespace calibrator_test
