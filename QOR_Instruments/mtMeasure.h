// The one measuring object of the process: every colour measurement goes through it, one
// at a time under its mutex, whether the instrument is a plug-in or a direct driver. It
// retries failed attempts, corrects the chromaticity, reports progress to the patch
// window and carries the cancel flag the drivers consult.
#pragma once

#include <string>

#include "Profiling/spectral.h"
#include "Profiling/xyz.h"
#include "foundation/logz.h"
#include "foundation/qorMutex.h"

class UUPluginInstrument;
class instrument;

// What getSensorMessage fills: the patch's reading, the copy made when its spectrum is
// read, and its spectrum.
struct Patch_def {
    XYZCol xyz{0.0f, 0.0f, 0.0f};
    XYZCol spectralXYZ{0.0f, 0.0f, 0.0f};
    SPECTRUM spectrum{};
};

class mtMeasure {
public:
    using MeasurementCallback = void (*)(void* data, const char* text, int code);
    using WaitCallback = void (*)(void* data, long milliseconds, bool skip, bool white);

    mtMeasure();

    // Takes the measuring mutex; with requireDevice, gives it back and answers false when
    // no device is attached.
    bool lock(bool requireDevice);
    void unlock();
    void setSensor(UUPluginInstrument* sensor);
    UUPluginInstrument* sensor() const { return mSensor; }
    void setCancel(bool cancel);
    bool isCancelled();

    // 0, 1 (no device, or it refused to start) or 8014 (cancelled).
    short startMeasurement(bool unused);
    short getMeasurement(XYZCol* xyz, bool* measured);
    short getMeasurement(XYZCol* xyz, bool* measured, SPECTRUM* spectrum);
    short getSpectralMeasurement(SPECTRUM* spectrum);
    // message: 0 nothing measured, 4 measured, 5 a pass failed.
    short getSensorMessage(Patch_def* patch, short* message);

    // A plug-in that stays busy is polled again after this pause, for at most the bound.
    static constexpr long kBusyPollMilliseconds = 5;
    static constexpr long kBusyBoundMilliseconds = 30000;

    static mtMeasure sMEAS;

    instrument* mInstrument = nullptr; // the direct driver in use, written by the calibrator
    int mRetries = 4;
    int mRetryDelay = 500; // milliseconds
    xyColor mxyCorrection{0.0f, 0.0f};
    XYZCol mWhitePoint{96.42f, 100.0f, 82.49f};
    void* mCallbackData = nullptr;
    MeasurementCallback mMeasurementCallback = nullptr;
    void* mWaitCallbackData = nullptr;
    WaitCallback mWaitCallback = nullptr;
    bool mStarted = false;
    // The direct driver's text of the failed start or attempt since the last good reading.
    std::string mLastError;
    // The longest a busy plug-in is polled before the attempt counts as failed.
    long mBusyBoundMilliseconds = kBusyBoundMilliseconds;

private:
    bool useDriver() const;
    bool supportsSpectra();
    void wait(long milliseconds);
    // Polls a plug-in that answers busy, pausing between polls; 8009 when the bound passes,
    // 8014 when cancelled.
    long checkPlugin();

    logz mLog;
    qorMutex mMeasureMutex;
    qorMutex mCancelMutex;
    UUPluginInstrument* mSensor = nullptr;
    bool mCancelled = false;
};

short MT_StartMeasurement(bool unused);
short MT_GetMeasurement(XYZCol* xyz, bool* measured);
short MT_GetMeasurement(XYZCol* xyz, bool* measured, SPECTRUM* spectrum);
short MT_GetDeviceMessage(Patch_def* patch, short* message);
short MT_SetxyCorrection(xyColor correction);
void MT_SetWhitePointforConv(const XYZCol* white);
void MT_SetCancel(bool cancel);
