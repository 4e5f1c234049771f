// A calibration bench for the engine's tests: a simulated display read by the virtual
// instrument through the shared measuring object, and a monitor plug-in that loads its
// video table into the display's ramp and, when asked, has gains and a brightness of its own.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "QOR_CalSDK/MonitorCalibration.h"
#include "QOR_Instruments/UUPluginInstrument_Special.h"
#include "QOR_Instruments/measurementsSet.h"
#include "QOR_Instruments/mtMeasure.h"
#include "QOR_Monitors/UUPluginMonitor_GenericLCD.h"
#include "support/simulatedDisplay.h"

namespace calbench {

class SimMonitor : public UUPluginMonitor_GenericLCD {
public:
    explicit SimMonitor(lumivane_test::SimulatedDisplay& display, bool ownControls = false) : mDisplay(display)
    {
        mConnect();
        mInitFeatures();
        if (ownControls) {
            mSetFeature(kMONFeature_Gains);
            mSetFeature(kMONFeature_Brightness);
        }
    }

    long mSetVideoLUT(VideoLUT* lut) override
    {
        if (!lut || !lut->data || lut->channels < 3 || lut->bytesPerEntry != 2)
            return kMON_nilVideoLUT;
        x11screens::GammaRamp ramp;
        const auto* e = static_cast<const uint16_t*>(lut->data);
        std::vector<uint16_t>* ch[3] = {&ramp.red, &ramp.green, &ramp.blue};
        for (int c = 0; c < 3; ++c)
            ch[c]->assign(e + c * lut->entries, e + (c + 1) * lut->entries);
        mDisplay.useRamp(ramp);
        mRamp = ramp;
        ++mTablesLoaded;
        return 0;
    }
    long mCalcSetLUTs(Curves** channels, Curves* tone, VideoLUT** lut, VideoLUT** second, short number) override
    {
        ++mHandOvers;
        mLastMode = number;
        if (mFailTables)
            return kMON_deviceError;
        return UUPluginMonitor_GenericLCD::mCalcSetLUTs(channels, tone, lut, second, number);
    }
    long mIncRGB(RGBCol gains, float) override
    {
        ++mIncRGBCalls;
        if (!mStuck)
            mGains = {std::clamp(gains.R, 0.0f, 1.0f), std::clamp(gains.G, 0.0f, 1.0f),
                      std::clamp(gains.B, 0.0f, 1.0f)};
        return 0;
    }
    long mCurrentRGB(RGBCol* gains) override
    {
        *gains = mGains;
        return 0;
    }
    long mEndRGB(RGBCol* gains, float* brightness, float* third) override
    {
        *gains = mGains;
        *brightness = mBrightness;
        *third = 0.0f;
        return 0;
    }
    long mIncBrightness(float step) override
    {
        mBrightness = std::clamp(mBrightness + step / 100.0f, 0.05f, 1.0f);
        return 0;
    }
    long mGetCurrentNormValues(RGBCol* gains, float* brightness, float* third) override
    {
        *gains = mGains;
        *brightness = mBrightness;
        *third = 0.0f;
        return 0;
    }
    long mGetCurrentValues(MonCal* values) override
    {
        values->monitorValues[kMonCalBrightness] = int32_t(std::lround(mBrightness * 65535.0f));
        values->monitorValues[kMonCalRedGain] = int32_t(std::lround(mGains.R * 65535.0f));
        values->monitorValues[kMonCalGreenGain] = int32_t(std::lround(mGains.G * 65535.0f));
        values->monitorValues[kMonCalBlueGain] = int32_t(std::lround(mGains.B * 65535.0f));
        values->monitorValues[kMonCalUseSpecialFeatures] = mSpecialFeatures;
        return mValuesAnswer;
    }

    lumivane_test::SimulatedDisplay& mDisplay;
    x11screens::GammaRamp mRamp;
    RGBCol mGains{1.0f, 1.0f, 1.0f};
    float mBrightness = 1.0f;
    bool mStuck = false; // the monitor ignores gain changes
    int32_t mSpecialFeatures = 0;
    long mValuesAnswer = 0;
    int mIncRGBCalls = 0;
    int mTablesLoaded = 0;
    bool mFailTables = false; // the tables cannot be loaded
    int mHandOvers = 0;
    short mLastMode = -1;
};

// The display, its monitor, and the virtual instrument behind the shared measuring object.
// Readings go through the monitor's gains and brightness and the ramp it loaded.
class Bench {
public:
    explicit Bench(bool ownControls = false, lumivane_test::SimulatedDisplay::Params params = {})
        : mDisplay(params), mMonitor(mDisplay, ownControls)
    {
        UUPluginInstrument_Virtual_Measurements.setSource([this](const float rgb[3], XYZCol& xyz) {
            const float driven[3] = {rgb[0] * mMonitor.mGains.R, rgb[1] * mMonitor.mGains.G,
                                     rgb[2] * mMonitor.mGains.B};
            xyz = mDisplay.measure(driven);
            xyz.X *= mMonitor.mBrightness;
            xyz.Y *= mMonitor.mBrightness;
            xyz.Z *= mMonitor.mBrightness;
            ++mReadings;
            return true;
        });
        mInstrument.mConnect();
        mtMeasure::sMEAS.setSensor(&mInstrument);
        mtMeasure::sMEAS.setCancel(false);
        show(255, 255, 255);
    }
    ~Bench()
    {
        mtMeasure::sMEAS.setSensor(nullptr);
        UUPluginInstrument_Virtual_Measurements.setSource(nullptr);
    }
    Bench(const Bench&) = delete;
    Bench& operator=(const Bench&) = delete;

    // The patch colour on screen, 0 to 255.
    void show(float r, float g, float b)
    {
        gPATCH_COLORS[0] = r;
        gPATCH_COLORS[1] = g;
        gPATCH_COLORS[2] = b;
    }
    XYZCol read(float r, float g, float b)
    {
        show(r, g, b);
        XYZCol xyz{};
        bool measured = false;
        MT_StartMeasurement(false);
        MT_GetMeasurement(&xyz, &measured);
        return xyz;
    }

    lumivane_test::SimulatedDisplay mDisplay;
    SimMonitor mMonitor;
    UUPluginInstrument_Virtual mInstrument;
    int mReadings = 0;
};

// The engine's tables go to standard error and its log channel; neither is checked by
// the tests that keep one of these.
struct QuietOutput {
    QuietOutput()
    {
        gMonCalibLogs.mEnabled = false;
        testing::internal::CaptureStderr();
    }
    ~QuietOutput()
    {
        testing::internal::GetCapturedStderr();
        gMonCalibLogs.mEnabled = true;
    }
};

inline void chromaticity(const XYZCol& xyz, float* x, float* y)
{
    const float sum = xyz.X + xyz.Y + xyz.Z;
    *x = xyz.X / sum;
    *y = xyz.Y / sum;
}

} // namespace calbench
