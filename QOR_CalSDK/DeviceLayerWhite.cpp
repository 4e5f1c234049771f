// The device layer's white measurement and monitor adjustment: the white of a calibration
// or validation, the DDC steps over the monitor plug-in's controls, and the small
// measuring operations the per-display object uses around them.
#include "QOR_CalSDK/DeviceLayer.h"

#include <cstring>

#include "Profiling/CollectData.h"
#include "Profiling/deltaE.h"
#include "QOR_Instruments/mtMeasure.h"
#include "QOR_Monitors/UUPluginMonitor.h"
#include "foundation/ApplicationServices.h"

extern logz gDeviceLayerLog;

namespace {

constexpr long kFeatureBrightness = 3;
constexpr long kFeatureContrast = 4;
constexpr long kFeatureGains = 5;
// Integer division makes a tick 16 ms, so the 20 ticks of the brightness step wait 320 ms and the
// 200 ticks of the luminance step 3200 ms.
constexpr long kTickMilliseconds = 1000 / 60;

// Patch levels (16-bit) of the DDC steps.
struct DDCLevels {
    uint16_t first;
    uint16_t second;
};
constexpr DDCLevels kBrightnessLevels{12, 38};
constexpr DDCLevels kLuminanceLevels{3276, 9830};
constexpr DDCLevels kContrastLevels{62258, 65535};

// Dividing by 257 maps the 16-bit range onto 0-255 exactly at both ends: 65535 gives 255, and 3276
// gives about 12.7.
void greyColor(float rgb[3], uint16_t level) { rgb[0] = rgb[1] = rgb[2] = level / 257.0f; }

} // namespace

// Measures the start patch, derives the white for conversions from it and, when that patch is the
// one at grayScalePatchesCount[1], also adjusts the display white and records a fresh reading
// through mMeasurement. On the other paths *luminance and fLastLuminance are left untouched.
int16_t Display_Calibrator::DoMeasureWhite(float* luminance, bool* failed)
{
    bool localFailed = false;
    if (!failed)
        failed = &localFailed;
    *failed = false;
    // The white has to be the first patch of a run. The -1 comes before the engine or the
    // instrument is touched.
    if (fCurColor != fStartColor || !fEngine) {
        *failed = true;
        return -1;
    }
    fMeasuring = 1;
    setEngineColor(long(fCurColor));

    // Two passes; the first reading warms the instrument and the display up.
    XYZCol xyz{0, 0, 0};
    SPECTRUM spectrum{};
    for (int pass = 0; pass < 2; ++pass) {
        int16_t err = startMeasurement();
        if (err) {
            *failed = true;
            return err;
        }
        // Polls every 200 ms until the instrument reports done. xyz is overwritten on each poll,
        // so after the second pass it holds that pass's final reading.
        for (;;) {
            deviceLayerWait(200);
            bool done = false;
            err = MT_GetMeasurement(&xyz, &done, &spectrum);
            gDeviceLayerLog.printf("GOT MEASUREMENT: %f %f %f for color %f %f %f\n", double(xyz.X), double(xyz.Y),
                                   double(xyz.Z), double(fEngine->fCurRGB[0]), double(fEngine->fCurRGB[1]),
                                   double(fEngine->fCurRGB[2]));
            if (err) {
                *failed = true;
                return err;
            }
            if (done)
                break;
        }
    }

    XYZCol before{0, 0, 0};
    // Has to be read before the branches below, because both call mSetWhiteForConv, which replaces
    // the value that mGetWhitePoint returns.
    fEngine->mGetWhitePoint(&before);
    fTarget.whiteBeforeCalibX = before.X;
    fTarget.whiteBeforeCalibY = before.Y;
    fTarget.whiteBeforeCalibZ = before.Z;

    float x = 0, y = 0, Y = 0;
    // A reading of zero has no chromaticity, since the conversion divides by X+Y+Z. x and y then
    // stay 0.
    if (xyz.X + xyz.Y + xyz.Z > 0)
        XYZ2xyY(xyz.X, xyz.Y, xyz.Z, &x, &y, &Y);
    if (fProofMode) {
        XYZCol white{0, 0, 0}, red{0, 0, 0}, green{0, 0, 0}, blue{0, 0, 0};
        xyColor whitexy{0, 0};
        CalibTargetData record{};
        bool found = false, hasB2A0 = false;
        if (DoCollectProfStats(&white, &whitexy, &red, &green, &blue, nullptr, &record, &found, &hasB2A0) != 0)
            return 0;
        float wx = 0, wy = 0, wY = 0;
        if (white.X + white.Y + white.Z > 0)
            XYZ2xyY(white.X, white.Y, white.Z, &wx, &wy, &wY);
        // The order matters: mSetWhitePoint stores the target chromaticity that mSetWhiteForConv
        // reads a moment later. The resulting white has the chromaticity from the profile
        // statistics and the luminance just measured.
        fEngine->mSetWhitePoint(wx, wy);
        XYZCol conv{0, 0, 0};
        xyY2XYZ(wx, wy, xyz.Y, &conv.X, &conv.Y, &conv.Z);
        fEngine->mSetWhiteForConv(&conv);
    } else {
        // With code 6 the display's own measured white becomes the target, both as chromaticity
        // and as XYZ, so the conversion white below equals the reading.
        if (fTarget.whiteColTempCode == 6) {
            fEngine->fTargetWhitexy = xyColor{x, y};
            fWhiteTargetXYZ = xyz;
        }
        XYZCol conv{0, 0, 0};
        xyY2XYZ(fEngine->fTargetWhitexy.x, fEngine->fTargetWhitexy.y, xyz.Y, &conv.X, &conv.Y, &conv.Z);
        fEngine->mSetWhiteForConv(&conv);
    }
    if (fProofMode || fTargetMode)
        fProofValCount = 0;
    // For a start patch at another position the work ends here: the conversion white is set, but
    // nothing is adjusted or recorded.
    if (fCurColor != ApplicationServices::grayScalePatchesCount[1])
        return 0;

    if (!fNoAdjust || fTarget.whiteGammaCode == 4) {
        // Brings the target white to the measured luminance and keeps its chromaticity. With a
        // target Y of 100 and a measured Y of 120, X, Y and Z are all multiplied by 1.2. A target
        // without luminance is left as it is, which also avoids dividing by zero.
        if (fWhiteTargetXYZ.Y > 0) {
            const float scale = xyz.Y / fWhiteTargetXYZ.Y;
            fWhiteTargetXYZ.X *= scale;
            fWhiteTargetXYZ.Y *= scale;
            fWhiteTargetXYZ.Z *= scale;
        }
        // -1 marks "no answer". It is set before mSetWhite so that a value left from an earlier
        // run can't be taken for a new one; anything else found afterwards replaces
        // fTargetLuminance.
        gLuminanceAlertResponse[0] = -1;
        XYZCol whiteOut{0, 0, 0};
        // A luminance of 0 is passed when the display is to run at its maximum, otherwise the
        // target luminance.
        const int16_t err = fEngine->mSetWhite(&fDevice, &fWhiteTargetXYZ, &whiteOut,
                                               fMaxLuminance ? 0.0f : float(fTargetLuminance), true);
        if (err) {
            fErrorText = mtMeasure::sMEAS.mLastError;
            *failed = true;
            return err;
        }
        if (gLuminanceAlertResponse[0] != -1)
            fTargetLuminance = gLuminanceAlertResponse[0];
        MT_SetWhitePointforConv(&whiteOut);
    }

    // The first calibration measurement: the white as the display now shows it.
    int16_t err = startMeasurement();
    bool done = false;
    while (!err) {
        deviceLayerWait(100);
        // The reading goes straight into fEngine->fLastXYZ, so that field changes on each poll and
        // not just at the end.
        err = MT_GetMeasurement(&fEngine->fLastXYZ, &done, &spectrum);
        if (err)
            break;
        // A start wavelength above 0 is taken as the sign that the reading carries a spectrum. The
        // check stands before the test of done, so the final poll is covered too.
        if (spectrum.start > 0)
            referenceWhiteCheck(spectrum);
        if (done)
            break;
    }
    if (err) {
        fErrorText = mtMeasure::sMEAS.mLastError;
        *failed = true;
        CancelMeasuring();
        return err;
    }
    LABCol lab{0, 0, 0};
    const RGB16Col patch = fPatches[fCurColor];
    const XYZCol measured = fEngine->fLastXYZ;
    if (luminance)
        *luminance = measured.Y;
    fLastLuminance = measured.Y;
    // mMeasurement files the reading under the index fCurColor and computes Lab against the
    // conversion white set above; its result is the result of this method.
    return fEngine->mMeasurement(&patch, &measured, &lab, &spectrum, fCurColor);
}

// Keeps the white's spectrum in the engine, saves it beside the profile and logs how far it lies
// from a reference one folder higher. It returns nothing, so a failed save or a missing reference
// doesn't stop the measurement.
void Display_Calibrator::referenceWhiteCheck(const SPECTRUM& spectrum)
{
    if (fEngine)
        fEngine->fWhiteSpectrum = spectrum;
    const size_t last = fProfileLocation.rfind('/');
    if (last == std::string::npos)
        return;
    const std::string folder = fProfileLocation.substr(0, last + 1);
    // For "/p/d/x.icc" the current spectrum goes to "/p/d/" and the reference is looked for in
    // "/p/". A slash at position 0 has no parent; without this case last - 1 would wrap round and
    // the search would find the same slash again.
    const size_t parentEnd = last == 0 ? std::string::npos : fProfileLocation.rfind('/', last - 1);
    const std::string currentPath = folder + "WhiteSpectrum.CIE";

    CollectData current;
    bool written = false;
    if (current.mAllocate(1) == 0) {
        current.mMeasSpace = kSigLab;
        current.mDeviceSpace = kSigLab;
        current.mHasSpectra = true;
        current.mEntries[0].spectrum = spectrum;
        std::snprintf(current.mEntries[0].name, sizeof current.mEntries[0].name, "1");
        written = current.mSave(currentPath.c_str(), kSaveSampleID | kSaveSpectra, 0, nullptr) == 0;
    }
    if (parentEnd == std::string::npos || !written)
        return;
    const std::string referencePath = fProfileLocation.substr(0, parentEnd + 1) + "WhiteSpectrum.CIE";
    CollectData* reference = nullptr;
    const int16_t readErr = CollectTheData(referencePath.c_str(), &reference);
    if (readErr == 0 && reference && reference->mCount > 0) {
        SPECTRUM ref = reference->mEntries[0].spectrum;
        SPECTRUM cur = spectrum;
        XYZCol refXYZ{0, 0, 0}, curXYZ{0, 0, 0};
        LABCol refLab{0, 0, 0}, curLab{0, 0, 0};
        Spectral2XYZLAB(ref, &refXYZ, &refLab);
        Spectral2XYZLAB(cur, &curXYZ, &curLab);
        gDeviceLayerLog.printf("\nDeltaE2000 between White Reference and Current White = %f\n",
                               double(DeltaE2000(curLab, refLab, nullptr)));
        gDeviceLayerLog.printf("Spectral RMS error between White Reference and Current White = %f\n\n",
                               double(SpectralRMSError(&cur, &ref)));
    }
    // The set belongs to this method whether or not the read succeeded, and deleting a null
    // pointer does nothing.
    delete reference;
}

// Repeats the white reading for as long as its luminance rises. With 90, 95 and 94 it stops after
// the third, and the reading handed out is that last one, not the highest.
int16_t Display_Calibrator::DoMeasureMaxWhite_BC(XYZCol* xyzOut)
{
    if (!fEngine)
        return -1;
    XYZCol xyz{0, 0, 0};
    SPECTRUM spectrum{};
    bool done = false;
    float lastY = -1;
    int count = 0;
    const int limit = gCC.whiteIterations;
    do {
        const int16_t err = startMeasurement();
        if (err)
            return err;
        // Saves the previous luminance before the call overwrites xyz. It is 0 in the first round,
        // so a reading above 0 leads to at least one more if the limit allows. The limit is tested
        // after counting, which permits whiteIterations + 1 readings.
        lastY = xyz.Y;
        done = false;
        const int16_t readErr = MT_GetMeasurement(&xyz, &done, &spectrum);
        if (readErr)
            return readErr;
        ++count;
    } while (xyz.Y > lastY && count <= limit);
    if (done && xyzOut)
        *xyzOut = xyz;
    if (xyzOut)
        fEngine->fMaxWhite = *xyzOut;
    return 0;
}

namespace {

// What DoBrightnessDDC and DoLuminanceDDC have in common.
struct DDCStep {
    DDCLevels levels;
    long ticks;
    bool luminance; // the luminance form: white for conversions only at maximum, all modes started
};

} // namespace

// Shared course of both steps: measure the start patch, put the plug-in's controls into their
// start state, measure the first grey level, show the second and let the engine iterate from
// there. It writes *failed unconditionally, so callers must pass a valid pointer.
static int16_t runDDCStep(Display_Calibrator& self, const DDCStep& step, bool* failed)
{
    MonCalib* engine = self.fEngine;
    *failed = false;
    if (self.fCurColor != self.fStartColor || !engine) {
        *failed = true;
        return -1;
    }
    self.fMeasuring = 1;
    self.setEngineColor(long(self.fCurColor));
    XYZCol xyz{0, 0, 0};
    SPECTRUM spectrum{};
    int16_t err = self.startMeasurement();
    if (err) {
        *failed = true;
        return err;
    }
    if ((err = self.readUntilDone(&xyz, &spectrum, 0)) != 0) {
        *failed = true;
        return err;
    }
    // The brightness form takes the start patch as conversion white in every case, the luminance
    // form just when running at maximum luminance.
    if (!step.luminance || self.fMaxLuminance)
        engine->fWhiteForConv = xyz;
    UUPluginMonitor* plugin = engine->fPlugin;
    // The luminance form skips the feature test here, but the engine's start methods repeat it
    // themselves and return 0 for a control the plug-in lacks or when there is no plug-in.
    if (step.luminance || (plugin && plugin->mHasFeature(kFeatureBrightness)))
        engine->mBrightnessStart();
    if (step.luminance || (plugin && plugin->mHasFeature(kFeatureContrast)))
        engine->mContrastStart();
    if (step.luminance || (plugin && plugin->mHasFeature(kFeatureGains)))
        engine->mRGBStart();

    float rgb[3];
    greyColor(rgb, step.levels.first);
    self.setEngineColor(rgb);
    deviceLayerWait(step.ticks * kTickMilliseconds);
    // Two readings at the first level, and the second overwrites the first. The engine gets that
    // second value in xyz while the display already shows the second level.
    for (int i = 0; i < 2; ++i) {
        if ((err = self.startMeasurement()) != 0) {
            *failed = true;
            return err;
        }
        if ((err = self.readUntilDone(&xyz, nullptr, 0)) != 0)
            return err;
    }
    greyColor(rgb, step.levels.second);
    self.setEngineColor(rgb);
    err = step.luminance ? engine->mIterateOnWhiteI(&xyz, true) : engine->mIterateOnBlackB(&xyz, true);
    // Of the engine's results, cancellation is the one that sets *failed and ends the measuring;
    // other errors reach the caller as the return value.
    if (err == kCalErrCancelled) {
        *failed = true;
        self.CancelMeasuring();
    }
    return err;
}

int16_t Display_Calibrator::DoBrightnessDDC(bool* failed)
{
    bool localFailed = false;
    return runDDCStep(*this, DDCStep{kBrightnessLevels, 20, false}, failed ? failed : &localFailed);
}

int16_t Display_Calibrator::DoLuminanceDDC(bool* failed)
{
    bool localFailed = false;
    return runDDCStep(*this, DDCStep{kLuminanceLevels, 200, true}, failed ? failed : &localFailed);
}

// Takes one reading at 62258, 95 percent of full scale, then shows full white and hands that
// reading to the engine's contrast iteration. Unlike the other two DDC steps it doesn't require
// the start patch.
int16_t Display_Calibrator::DoContrastDDC(bool* failed)
{
    bool localFailed = false;
    if (!failed)
        failed = &localFailed;
    *failed = false;
    if (!fEngine)
        return -1;
    float rgb[3];
    greyColor(rgb, kContrastLevels.first);
    setEngineColor(rgb);
    XYZCol xyz{0, 0, 0};
    int16_t err = startMeasurement();
    if (err) {
        *failed = true;
        return err;
    }
    if ((err = readUntilDone(&xyz, nullptr, 0)) != 0)
        return err;
    greyColor(rgb, kContrastLevels.second);
    setEngineColor(rgb);
    err = fEngine->mIterateOnWhiteC(&xyz, true);
    if (err == kCalErrCancelled) {
        *failed = true;
        CancelMeasuring();
    }
    return err;
}

int16_t Display_Calibrator::DoRGBDDC(bool* failed)
{
    bool localFailed = false;
    if (!failed)
        failed = &localFailed;
    *failed = false;
    if (!fEngine)
        return -1;
    // The gains go to their start state before the maximum white is measured, so that the reading
    // passed to mMeasureRepeatRGB belongs to that state.
    fEngine->mRGBStart();
    XYZCol maxWhite{0, 0, 0};
    DoMeasureMaxWhite_BC(&maxWhite);
    const int16_t err = fEngine->mMeasureRepeatRGB(&maxWhite, fRepeatLuminance, true);
    if (err == kCalErrCancelled) {
        *failed = true;
        CancelMeasuring();
    }
    return err;
}

int16_t Display_Calibrator::DoMeasureCustomWhite(float* luminance, bool* failed)
{
    bool localFailed = false;
    if (!failed)
        failed = &localFailed;
    *failed = false;
    if (fCurColor != fStartColor || !fEngine) {
        *failed = true;
        CancelMeasuring();
        return -1;
    }
    XYZCol xyz{0, 0, 0}, reference{0, 0, 0};
    const int16_t err = fEngine->mMeasureRepeat(&xyz, &reference, 5, fUseDDC);
    // Written before the error is looked at, so after a failure it holds whatever xyz contains, 0
    // if nothing was read.
    if (luminance)
        *luminance = xyz.Y;
    if (fTempVideoLuts && err == kCalErrCancelled) {
        *failed = true;
        CancelMeasuring();
    }
    return err;
}

int16_t Display_Calibrator::DoMeasureCurrent(bool* failed)
{
    if (failed)
        *failed = false;
    // Without an engine the result is -1 while *failed stays false, so callers have to look at the
    // return value too. The next two methods behave the same way.
    return fEngine ? fEngine->mMeasureLoopOnCurrent() : -1;
}

int16_t Display_Calibrator::DoMeasureIterateOnWhite(bool* failed)
{
    if (failed)
        *failed = false;
    return fEngine ? fEngine->mIterateOnWhite(true) : -1;
}

int16_t Display_Calibrator::DoMeasureRepeatRGB(float luminance, bool* failed)
{
    if (failed)
        *failed = false;
    XYZCol xyz{0, 0, 0};
    return fEngine ? fEngine->mMeasureRepeatRGB(&xyz, luminance, fUseDDC) : -1;
}

int16_t Display_Calibrator::DoSetTempVideoLuts(bool on)
{
    if (on) {
        fTempVideoLuts = true;
        if (fEngine) {
            fEngine->mRGBStart();
            // The luminance curve has to be copied into fLumCurve before the reset replaces it.
            // mResetAllCurves comes last because it ends in mSetCalibration, which sends both the
            // neutral luminance curve and the fresh channel curves to the plug-in.
            fEngine->mGetLumCurve(&fLumCurve);
            fEngine->mResetLumCurve();
            fEngine->mResetAllCurves(&fDevice);
        }
    } else if (fTempVideoLuts) {
        // Runs just when temporary tables were switched on before, so switching off twice or
        // without need can't trigger it on a fresh object.
        RestoreOriginalProfile();
    }
    return 0;
}
