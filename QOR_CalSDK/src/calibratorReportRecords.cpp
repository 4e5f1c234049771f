// The records the calibrator refills for the user interface: the selected display's look-up
// tables reduced to 256 entries, its validation and calibration reports, and the
// primaries measured in the last primaries pass.
#include "QOR_CalSDK/src/calibratorReportRecords.h"

#include "Profiling/deltaE.h"
#include "QOR_CalSDK/DeviceLayer.h"
#include "QOR_CalSDK/src/kxCalibrator.h"
#include "QOR_CalSDK/src/qor_calSDK.h"
#include "QOR_CalSDK/src/qor_display.h"
#include "QOR_Monitors/UUPluginMonitor.h"

#include <algorithm>
#include <cstring>

qorLutsArray* formatLuts(qorLutsArray& luts, const VideoLUT& table, bool monitorTable)
{
    luts.mElements.resize(kQorLutsEntries);
    for (int i = 0; i < kQorLutsEntries; ++i)
        luts.mElements[static_cast<size_t>(i)].index = i;

    const int32_t entries = table.entries;
    if (entries <= 0)
        return &luts;
    // Longer tables are sampled down; shorter ones fill the first positions only.
    const double positionScale = entries > kQorLutsEntries ? double(kQorLutsEntries) / entries : 1.0;
    // The table's maximum travels in its type field; a table without one is 16-bit full
    // scale. Monitor tables come in the same 16-bit form and take the same scale, so both
    // kinds of curve are drawn on one axis.
    (void)monitorTable;
    const double maximum = table.type > 0 ? double(table.type) : 65535.0;
    const double valueScale = double(kQorLutsEntries) / (maximum + 1.0);
    // The table holds 16-bit entries channel after channel, whatever entry size the
    // profile stored them in; only the first three channels are drawn.
    const auto* values = static_cast<const uint16_t*>(table.data);
    const int32_t channels = std::min(table.channels, 3);
    for (int32_t c = 0; c < channels; ++c) {
        for (int32_t j = 0; j < entries; ++j) {
            const int position = static_cast<int>(positionScale * j);
            if (position >= kQorLutsEntries)
                continue;
            const double value = values ? values[size_t(c) * size_t(entries) + size_t(j)] : double(j);
            const auto scaled = static_cast<int32_t>(value * valueScale + 0.5);
            qorLutsArray::lutsElement& element = luts.mElements[static_cast<size_t>(position)];
            (c == 0 ? element.red : c == 1 ? element.green : element.blue) = scaled;
        }
    }
    return &luts;
}

namespace {

// The selected display's object, or null when nothing is selected or it has none.
qorDisplay* selectedDisplay(QORCalibratorPrivate& calibrator)
{
    qorDisplayParameters* selected = calibrator.getSelected();
    return selected ? selected->mDisplay : nullptr;
}

bool isPrimary(int32_t r, int32_t g, int32_t b, int* which)
{
    const int32_t rgb[3] = {r, g, b};
    for (int k = 0; k < 3; ++k) {
        bool match = true;
        for (int n = 0; n < 3; ++n)
            match = match && rgb[n] == (n == k ? 255 : 0);
        if (match) {
            *which = k;
            return true;
        }
    }
    return false;
}

// Chromaticity and luminance; a colour without light (a black patch, a white never
// read) has no chromaticity and reports 0, 0 rather than the division's NaN.
void chromaticity(float X, float Y, float Z, float* x, float* y, float* outY)
{
    if (!(X + Y + Z > 0)) {
        *x = *y = 0;
        *outY = Y;
        return;
    }
    XYZ2xyY(X, Y, Z, x, y, outY);
}

} // namespace

qorLutsArray* QORCalibratorPrivate::videoLuts()
{
    qorDisplay* display = selectedDisplay(*this);
    if (!display || !display->mCalibrator || !display->mCalibrator->fEngine)
        return nullptr;
    MonCalib* engine = display->mCalibrator->fEngine;
    if (!engine->fVideoLUT)
        display->loadCurrentSystemProfile();
    if (!engine->fVideoLUT)
        return nullptr;
    return formatLuts(mLuts, *engine->fVideoLUT, false);
}

qorLutsArray* QORCalibratorPrivate::monitorLuts()
{
    qorDisplay* display = selectedDisplay(*this);
    if (!display || !display->mCalibrator || !display->mCalibrator->fEngine)
        return nullptr;
    Display_Calibrator* device = display->mCalibrator;
    MonCalib* engine = device->fEngine;
    if (!device->fUseDDC || !engine->fPlugin)
        return nullptr;
    // The plug-in reads the monitor's current state, which refreshes its tables; the
    // values themselves are not needed here.
    RGBCol gains{1.0f, 1.0f, 1.0f};
    float value = 1.0f, third = 0.0f;
    engine->fPlugin->mGetCurrentNormValues(&gains, &value, &third);
    if (!engine->fPlugin->mHasFeature(kMONFeature_3VideoLUTs))
        return nullptr;
    if (!engine->fMonitorLUT)
        return nullptr;
    return formatLuts(mLuts, *engine->fMonitorLUT, true);
}

qorValidationReport* QORCalibratorPrivate::validationReport(bool refresh)
{
    qorDisplay* display = selectedDisplay(*this);
    if (!display)
        return nullptr;
    qorValidationResults& results = display->mValidationResults;
    if (refresh && !display->readValidationResults(&results))
        return nullptr;

    const auto count = static_cast<size_t>(std::clamp<int64_t>(results.mCount, 0, kQorValidationMaxPatches));
    mValidationReport.mEntries.resize(count);
    for (size_t i = 0; i < count; ++i) {
        qorValidationPatch& patch = results.mPatches[i];
        qorValidationReport::colorEntry& entry = mValidationReport.mEntries[i];
        entry.r = static_cast<int32_t>(patch.mRGB[0]);
        entry.g = static_cast<int32_t>(patch.mRGB[1]);
        entry.b = static_cast<int32_t>(patch.mRGB[2]);
        // Pure primaries are judged against the targets the user interface set, when it
        // set all three; the display's results take the new targets and differences.
        int which = 0;
        if (mValidationTargets.size() >= 3 && isPrimary(entry.r, entry.g, entry.b, &which)) {
            const qorVector3& target = mValidationTargets[static_cast<size_t>(which)];
            patch.mTargetLab[0] = target.x;
            patch.mTargetLab[1] = target.y;
            patch.mTargetLab[2] = target.z;
            const LABCol targetLab{target.x, target.y, target.z};
            const LABCol measured{patch.mLab[0], patch.mLab[1], patch.mLab[2]};
            patch.mDeltaE = DeltaE2000(targetLab, measured, nullptr);
        }
        entry.targetL = patch.mTargetLab[0];
        entry.targeta = patch.mTargetLab[1];
        entry.targetb = patch.mTargetLab[2];
        entry.measuredL = patch.mLab[0];
        entry.measureda = patch.mLab[1];
        entry.measuredb = patch.mLab[2];
        chromaticity(patch.mXYZ[0], patch.mXYZ[1], patch.mXYZ[2], &entry.x, &entry.y, &entry.Y);
        entry.deltaE = static_cast<float>(patch.mDeltaE);
    }
    if (count > 0)
        std::memcpy(mValidationReport.mBlackPoint, results.mBlackPoint, sizeof mValidationReport.mBlackPoint);
    return &mValidationReport;
}

qorCalibrationReport* QORCalibratorPrivate::calibrationReport()
{
    qorDisplay* display = selectedDisplay(*this);
    if (!display)
        return nullptr;
    gCalLogs.printf("$$$$ calibrationReport() display index:%d\n", static_cast<int>(display->mGetIndex()));
    qorCalibrationResults& results = display->mCalibrationResults;
    CalibTargetData& target = results.mTargetData;
    if (display->mCalibrator) {
        // The profile's statistics; whatever it could not read stays zero.
        XYZCol white{0, 0, 0};
        xyColor xy{0, 0};
        display->mCalibrator->DoCollectProfStats(&white, &xy, &results.mRedXYZ, &results.mGreenXYZ, &results.mBlueXYZ,
                                                 nullptr, &target, nullptr, nullptr);
        target.whiteAfterCalibX = white.X;
        target.whiteAfterCalibY = white.Y;
        target.whiteAfterCalibZ = white.Z;
    }
    results.mMonitor = display->mUIName;
    gCalLogs.printf("$$$$ whiteAfterCalib=%f,%f,%f\n", double(target.whiteAfterCalibX), double(target.whiteAfterCalibY),
                    double(target.whiteAfterCalibZ));
    gCalLogs.printf("$$$$ lastMeasuredWhite=%f,%f\n", double(target.lastMeasuredWhiteX),
                    double(target.lastMeasuredWhiteY));

    mCalibrationReport.dateTimeUTC.assign(target.dateTimeUTC, strnlen(target.dateTimeUTC, sizeof target.dateTimeUTC));
    mCalibrationReport.targetLuminance = target.whiteTargetY;
    float x = 0, y = 0, Y = 0;
    chromaticity(target.whiteAfterCalibX, target.whiteAfterCalibY, target.whiteAfterCalibZ, &x, &y, &Y);
    mCalibrationReport.achievedx = x;
    mCalibrationReport.achievedy = y;
    mCalibrationReport.achievedLuminance = Y;
    // The white measured at the end of the calibration pass says more than the profile's.
    if (target.lastMeasuredWhiteX != 0) {
        mCalibrationReport.achievedx = target.lastMeasuredWhiteX;
        mCalibrationReport.achievedy = target.lastMeasuredWhiteY;
    }
    gCalLogs.printf("$$$$ mAchievedxy=%f,%f\n", double(mCalibrationReport.achievedx),
                    double(mCalibrationReport.achievedy));
    mCalibrationReport.targetx = target.whiteTargetx;
    mCalibrationReport.targety = target.whiteTargety;
    return &mCalibrationReport;
}

std::vector<qorVector4> QORCalibratorPrivate::getMeasuredPrimaries()
{
    liveMeasurement& live = sharedLiveMeasurement();
    qorMutexLocker hold(live.mLock);
    return {live.mPrimaryRed, live.mPrimaryGreen, live.mPrimaryBlue, live.mPrimaryWhite};
}
