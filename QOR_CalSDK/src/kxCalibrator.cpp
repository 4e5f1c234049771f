// The program's device-layer calibrator: the colour steps of the base, each feeding the
// live measurement (last and next patch, their XYZ, the patch number and count, the grey,
// native and primary collections), and the measuring phases on the class's channel.
#include "QOR_CalSDK/src/kxCalibrator.h"

#include <cmath>

// Publishes a run's colour steps to the live record, which the calibrators share through this one
// static object. Each SetNextColor variant copies the patch just measured into the record, lets
// the base move the sequence on, then copies the new current patch as the one to show next. That
// order matters, since both copies read whichever patch is current at the time. The closing
// updateInfo builds the progress text from the stored numbers and notifies the callbacks. The
// phase methods only add log lines around the base.
liveMeasurement kxCalibrator::mMeasured;

// The live process type picks the base's getter: 6 reads the primaries, 5 the natives, and other
// types go through DoGetCurColor. So mMeasured.init must have set the type before a sequence is
// stepped.
void kxCalibrator::getCurrentColor(liveMeasurement::rgbColor& rgb, XYZCol& xyz, long& index, long& count)
{
    float value[3] = {0, 0, 0};
    xyz = XYZCol{0, 0, 0};
    index = count = 0;
    switch (mMeasured.mProcessType) {
    case 6: DoGetCurColorPrimaries(value, &xyz, nullptr, &index, &count); break;
    case 5: DoGetCurColorNative(value, &xyz, nullptr, &index, &count); break;
    default: {
        bool special = false;
        DoGetCurColor(value, &xyz, nullptr, &index, &count, &special);
        break;
    }
    }
    // Truncation gives whole levels, which the live record relies on when it compares channels for
    // equality and uses them as keys: 127.6, 127.2, 127.9 becomes 127, 127, 127 and counts as a
    // grey.
    rgb.r = std::trunc(value[0]);
    rgb.g = std::trunc(value[1]);
    rgb.b = std::trunc(value[2]);
}

void kxCalibrator::recordMeasuredPatch(long& index, long& count)
{
    liveMeasurement::rgbColor rgb;
    XYZCol xyz;
    getCurrentColor(rgb, xyz, index, count);
    mMeasured.setLastColor(rgb);
    const float last[3] = {xyz.X, xyz.Y, xyz.Z};
    mMeasured.setLastXYZ(last);
}

void kxCalibrator::recordNextPatch(bool withIndex)
{
    liveMeasurement::rgbColor rgb;
    XYZCol xyz;
    long index = 0, count = 0;
    getCurrentColor(rgb, xyz, index, count);
    mMeasured.setNextColor(rgb);
    const float next[3] = {xyz.X, xyz.Y, xyz.Z};
    mMeasured.setNextXYZ(next);
    // Without the index the record keeps the numbers it already has; the native pass needs this,
    // because it has stored those of the measured patch.
    if (withIndex) {
        mMeasured.setPatchIndex(int32_t(index));
        mMeasured.setPatchCount(int32_t(count));
    }
}

int16_t kxCalibrator::SetNextColor(bool* finished)
{
    long index = 0, count = 0;
    recordMeasuredPatch(index, count);
    // Works from the last colour and XYZ in the record, so it has to follow recordMeasuredPatch.
    mMeasured.updateGreyForDeGamma();
    Display_Calibrator::SetNextColor(finished);
    recordNextPatch(true);
    mMeasured.updateInfo();
    return 0;
}

int16_t kxCalibrator::SetNextColorPrimaries(bool* finished)
{
    long index = 0, count = 0;
    // Before the first entry (the pass being prepared) nothing has been measured yet.
    if (fCurColor >= 0) {
        recordMeasuredPatch(index, count);
        mMeasured.updatePrimaries();
    }
    Display_Calibrator::SetNextColorPrimaries(finished);
    recordNextPatch(true);
    mMeasured.updateInfo();
    return 0;
}

int16_t kxCalibrator::SetNextColorGamut(bool* finished)
{
    long index = 0, count = 0;
    if (fCurColor >= 0) {
        recordMeasuredPatch(index, count);
        mMeasured.updateGamut();
    }
    Display_Calibrator::SetNextColorGamut(finished);
    recordNextPatch(true);
    mMeasured.updateInfo();
    return 0;
}

int16_t kxCalibrator::SetNextColorNative(bool* finished)
{
    // The native pass numbers the patch just measured, not the one coming.
    long index = 0, count = 0;
    if (fCurColor >= 0) {
        recordMeasuredPatch(index, count);
        mMeasured.setPatchIndex(int32_t(index));
        mMeasured.setPatchCount(int32_t(count));
        mMeasured.updateNatives();
    }
    Display_Calibrator::SetNextColorNative(finished);
    recordNextPatch(false);
    mMeasured.updateInfo();
    return 0;
}

int16_t kxCalibrator::ResetColorSequence()
{
    Display_Calibrator::ResetColorSequence();
    // Read after the base's reset, so the start index that the reset leaves is the one published.
    // Progress is later counted from it.
    mMeasured.setSequenceStart(fStartColor);
    return 0;
}

int16_t kxCalibrator::DoStartMeasurement(bool validate)
{
    mLog.printfBlue("***DoStartMeasurement begins\n");
    // The base's result is passed back unchanged; a "begins" line without its "ends" line in the
    // log means that the base phase has not returned.
    const int16_t result = Display_Calibrator::DoStartMeasurement(validate);
    mLog.printfBlue("**DoStartMeasurement ends\n");
    return result;
}

int16_t kxCalibrator::doMeasureValidate()
{
    mLog.printfBlue("doMeasureValidate\n");
    return Display_Calibrator::doMeasureValidate();
}

int16_t kxCalibrator::doFirstWhite()
{
    mLog.printfBlue("doFirstWhite begins\n");
    const int16_t result = Display_Calibrator::doFirstWhite();
    mLog.printfBlue("doFirstWhite ends\n");
    return result;
}

int16_t kxCalibrator::doSecondWhite()
{
    mLog.printfBlue("doSecondWhite begins\n");
    const int16_t result = Display_Calibrator::doSecondWhite();
    mLog.printfBlue("doSecondWhite ends\n");
    return result;
}

int16_t kxCalibrator::doGrays()
{
    mLog.printfBlue("doGrays begins\n");
    const int16_t result = Display_Calibrator::doGrays();
    mLog.printfBlue("doGrays ends\n");
    return result;
}

void kxCalibrator::BlackPointCheck(const XYZCol& black)
{
    // Logged before the base's check, so the reading is on record whatever the check does with it.
    mLog.printfBlue("Checking Blackpoint X=%f,Y=%f,Z=%f\n", double(black.X), double(black.Y), double(black.Z));
    Display_Calibrator::BlackPointCheck(black);
}
