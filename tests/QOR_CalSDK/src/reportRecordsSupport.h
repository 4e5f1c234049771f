// A calibrator with one selected display whose last calibration and validation the tests
// choose: the validation patches are put in the display's results, and the profile
// statistics of the calibration come from a device layer that answers fixed values.
#pragma once

#include "QOR_CalSDK/DeviceLayer.h"
#include "QOR_CalSDK/src/qor_display.h"
#include "calibratorSupport.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace calibrator_test {

// The statistics of the display's current profile as a test sets them.
class ProfileStatsCalibrator : public Display_Calibrator {
public:
    int16_t DoCollectProfStats(XYZCol* white, xyColor*, XYZCol* red, XYZCol* green, XYZCol* blue, float*,
                               CalibTargetData* record, bool*, bool*) override
    {
        *white = mWhite;
        *red = XYZCol{41, 21, 2};
        *green = XYZCol{36, 72, 12};
        *blue = XYZCol{18, 7, 95};
        *record = mRecord;
        return 0;
    }

    XYZCol mWhite{0, 0, 0};
    CalibTargetData mRecord{};
};

// One validated patch: the colour shown (0-255), measured XYZ and Lab, target Lab, dE.
struct ReportPatch {
    float rgb[3];
    float xyz[3];
    float lab[3];
    float targetLab[3];
    double deltaE;
};

class ReportTest : public CalibratorTest {
protected:
    // The calibrator with one display, brand and name given, selected.
    QORCalibratorPrivate& withDisplay(const std::string& brand = "Acme", const std::string& name = "View 27")
    {
        QORCalibratorPrivate& calibrator = created();
        auto* display = new qorDisplay(0);
        display->mBrand = brand;
        display->mUIName = name;
        qorDisplayParameters record;
        record.mUIName = name;
        record.mBrand = brand;
        record.mDisplay = display;
        calibrator.mDisplays.push_back(record);
        calibrator.setSelected(0);
        display->mCalibrator = &mDevice;
        return calibrator;
    }

    qorDisplay& display() { return *qorSDKPrivate->mDisplays.at(0).mDisplay; }

    void setPatches(const std::vector<ReportPatch>& patches)
    {
        qorValidationResults& results = display().mValidationResults;
        results.mCount = static_cast<int64_t>(patches.size());
        for (size_t i = 0; i < patches.size(); ++i) {
            qorValidationPatch& p = results.mPatches[i];
            std::memcpy(p.mRGB, patches[i].rgb, sizeof p.mRGB);
            std::memcpy(p.mXYZ, patches[i].xyz, sizeof p.mXYZ);
            std::memcpy(p.mLab, patches[i].lab, sizeof p.mLab);
            std::memcpy(p.mTargetLab, patches[i].targetLab, sizeof p.mTargetLab);
            p.mDeltaE = patches[i].deltaE;
        }
    }

    // The last calibration: its date, targets and the profile's white.
    void setCalibration(const char* date, float targetx, float targety, float targetY, XYZCol white,
                        float lastMeasuredx = 0, float lastMeasuredy = 0)
    {
        CalibTargetData& record = mDevice.mRecord;
        std::strncpy(record.dateTimeUTC, date, sizeof record.dateTimeUTC - 1);
        record.whiteTargetx = targetx;
        record.whiteTargety = targety;
        record.whiteTargetY = targetY;
        record.lastMeasuredWhiteX = lastMeasuredx;
        record.lastMeasuredWhiteY = lastMeasuredy;
        mDevice.mWhite = white;
    }

    void TearDown() override
    {
        // The device layer is the test's; the display object goes with the calibrator.
        if (qorSDKPrivate && !qorSDKPrivate->mDisplays.empty() && qorSDKPrivate->mDisplays[0].mDisplay)
            qorSDKPrivate->mDisplays[0].mDisplay->mCalibrator = nullptr;
        CalibratorTest::TearDown();
    }

    ProfileStatsCalibrator mDevice;
};

} // namespace calibrator_test
