// The program's device-layer calibrator: each colour step of a run also feeds the live
// measurement the user interface reads, and the main measuring phases are logged.
#pragma once

#include "QOR_CalSDK/DeviceLayer.h"
#include "QOR_CalSDK/src/calibratorLiveState.h"
#include "foundation/logz.h"

class kxCalibrator : public Display_Calibrator {
public:
    kxCalibrator() = default;
    ~kxCalibrator() override = default;

    // The patch current in the running sequence: its colour with each channel truncated
    // to a whole number (0-255 scale), its XYZ, its index and the end of the sequence.
    void getCurrentColor(liveMeasurement::rgbColor& rgb, XYZCol& xyz, long& index, long& count);

    int16_t DoStartMeasurement(bool validate) override;
    int16_t doMeasureValidate() override;
    int16_t doFirstWhite() override;
    int16_t doSecondWhite() override;
    int16_t doGrays() override;
    int16_t ResetColorSequence() override;
    int16_t SetNextColor(bool* finished) override;
    int16_t SetNextColorNative(bool* finished) override;
    int16_t SetNextColorPrimaries(bool* finished) override;
    // The gamut pass publishes its colours too: the measurement window shows what the
    // live measurement says comes next.
    int16_t SetNextColorGamut(bool* finished) override;
    void BlackPointCheck(const XYZCol& black) override;

    // The live state of the run, shared by every display's calibrator.
    static liveMeasurement mMeasured;

private:
    // The patch just measured becomes the live last colour and XYZ; its index and count
    // are given back.
    void recordMeasuredPatch(long& index, long& count);
    // The new current patch becomes the live next colour and XYZ (and, when asked, the
    // live patch index and count).
    void recordNextPatch(bool withIndex);

    logz mLog{"kxCalibrator", "", true, ""};
};
