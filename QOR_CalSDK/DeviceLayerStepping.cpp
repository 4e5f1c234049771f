// The device layer's colour sequences: the start and check operations of each patch of a
// calibration, validation, native, primaries or gamut run, and the three adjustment steps
// of a calibration sequence (first white, second white, greys).
#include "QOR_CalSDK/DeviceLayer.h"

#include <functional>

#include "Profiling/CollectData.h"
#include "QOR_Instruments/mtMeasure.h"
#include "QOR_Monitors/UUPluginMonitor.h"
#include "foundation/ApplicationServices.h"

// Runs a measurement sequence one patch at a time. An initializer or ResetColorSequence places
// fCurColor, a start operation carries out the adjustments due at that index and calls
// startMeasurement, and the matching check operation polls for the reading, passes it to the
// engine and steps on. Calibration, validation and target runs step through fPatches, while the
// native, primaries and gamut runs walk lists of their own and copy each entry into fPatches when
// they reach it. fCurColor links the two halves, so it must not move between the start of a
// measurement and the check that collects it.
extern logz gDeviceLayerLog;

namespace {

// Feature numbers of the monitor plug-in.
constexpr long kFeatureBrightness = 3;
constexpr long kFeatureContrast = 4;
constexpr long kFeatureGains = 5;
// doFirstWhite tests this together with kFeatureBrightness: the plain brightness call is made when
// this feature is present and the other is not.
constexpr long kFeatureCanSetBrightness = 11;

// These three read the table on each call. Entry 3 is matched for equality with fCurColor, while
// entries 5 and 6 bound an inclusive range of greys.
int32_t secondWhiteIndex() { return ApplicationServices::grayScalePatchesCount[3]; }
int32_t grayIterateBegin() { return ApplicationServices::grayScalePatchesCount[5]; }
int32_t grayIterateEnd() { return ApplicationServices::grayScalePatchesCount[6]; }

// A list entry into the patch table: the float truncated, its low 16 bits kept.
RGB16Col toPatch(const RGBCol& c)
{
    // The step through int64_t keeps the conversion defined for values outside 16 bits, which a
    // direct cast from float would not be. So 300.7 becomes 300, 65536.0 becomes 0 and -1.0
    // becomes 65535.
    return RGB16Col{uint16_t(int64_t(c.R)), uint16_t(int64_t(c.G)), uint16_t(int64_t(c.B))};
}

} // namespace

// Moves the indices only: the engine's colour is not set here, and fStartColor must already hold
// the start of the run.
int16_t Display_Calibrator::ResetColorSequence()
{
    fCurColor = fLastColor = int16_t(fStartColor);
    gDeviceLayerLog.printf("START COLOR is: %d\n", int(fStartColor));
    return 0;
}

// Steps through fPatches. The index advances even at the end: with fColorCount 5, stepping from 4
// leaves fCurColor at 5, sets finished and does not call setEngineColor again. The return value is
// 0 in both cases, so finished is the sole sign that the run is over.
int16_t Display_Calibrator::SetNextColor(bool* finished)
{
    fLastColor = fCurColor;
    ++fCurColor;
    bool end = false;
    // fColorCount ends the run; kMaxCalPatches keeps the index inside the patch table even if the
    // count is larger.
    if (fCurColor < fColorCount && fCurColor < kMaxCalPatches)
        setEngineColor(long(fCurColor));
    else
        end = true;
    // Written as true or false, unlike in nextFromList, which sets it to true at the end and
    // otherwise leaves it alone.
    if (finished)
        *finished = end;
    return 0;
}

namespace {

using NextColor = int16_t (Display_Calibrator::*)(bool*);

// Moves to the next entry of the list and prepares it, as SetNextColor does for the
// calibration patches: the patch shown, the engine's colour and fCurColor (which the
// progress and the measurement's patch record follow) always name the same entry.
int16_t nextFromList(Display_Calibrator& self, const std::vector<RGBCol>& list, bool* finished)
{
    // Computed as long, so the range tests below see the value before it is narrowed to 16 bits.
    // Starting from -1 it gives 0, which is how initializeList prepares the first entry.
    const long a = long(self.fCurColor) + 1;
    self.fLastColor = self.fCurColor;
    self.fCurColor = int16_t(a);
    if (a >= 0 && size_t(a) < list.size() && a < kMaxCalPatches) {
        // The table slot is filled before the engine is told the index, so both already agree on
        // the colour. checkMeasurementWith later reads the same slot to learn which patch was on
        // screen.
        self.fPatches[a] = toPatch(list[size_t(a)]);
        self.setEngineColor(a);
    } else if (finished) {
        *finished = true;
    }
    // Past the end the index has moved on, but the table and the engine still hold the last entry.
    // The caller must have cleared finished beforehand, as it is not set to false here.
    return 0;
}

} // namespace

// The three list steppers differ in the vector they walk. They share the signature of SetNextColor
// so that they can be passed around as NextColor.
int16_t Display_Calibrator::SetNextColorNative(bool* finished) { return nextFromList(*this, fNativePatches, finished); }

int16_t Display_Calibrator::SetNextColorPrimaries(bool* finished)
{
    return nextFromList(*this, fPrimariesPatches, finished);
}

int16_t Display_Calibrator::SetNextColorGamut(bool* finished) { return nextFromList(*this, fGamutPatches, finished); }

// Saves the patches of the current run, since a list run overwrites fPatches and fColorCount. A
// float holds every 16-bit integer exactly, so 65535 comes back as 65535 through toPatch.
void Display_Calibrator::BackupCalibrationPatches(std::vector<RGBCol>* list)
{
    if (!list)
        return;
    list->clear();
    for (long i = 0; i < fColorCount && i < kMaxCalPatches; ++i)
        list->push_back(RGBCol{float(fPatches[i].R), float(fPatches[i].G), float(fPatches[i].B)});
}

void Display_Calibrator::RestoreCalibrationPatches(const std::vector<RGBCol>& list)
{
    // An empty list leaves the table and the count as they are, rather than producing a run of no
    // patches.
    if (list.empty())
        return;
    const size_t n = std::min(list.size(), size_t(kMaxCalPatches));
    for (size_t i = 0; i < n; ++i)
        fPatches[i] = toPatch(list[i]);
    // The count follows the restored list. fStartColor, fCurColor and fLastColor are not touched,
    // so a caller that starts again has to reset the sequence itself.
    fColorCount = long(n);
}

namespace {

// Installs a list run: the list becomes the run's patches and its first entry is set up.
long initializeList(Display_Calibrator& self, std::vector<RGBCol>& slot, const std::vector<RGBCol>& list,
                    NextColor next)
{
    // The member must be filled before next is called, because the stepper reads the member and
    // not the list argument.
    slot = list;
    self.fStartColor = 0;
    self.fColorCount = long(list.size());
    // Stepping from before the first entry prepares entry 0.
    self.fCurColor = self.fLastColor = -1;
    // Receives the end flag of an empty list, which is dropped here. Such a run has fColorCount 0,
    // and the caller still gets start index 0.
    bool finished = false;
    (self.*next)(&finished);
    // The step left fLastColor at -1. Both indices now name the first entry, the same state that
    // ResetColorSequence leaves.
    self.fCurColor = self.fLastColor = int16_t(self.fStartColor);
    return self.fStartColor;
}

} // namespace

long Display_Calibrator::InitializeNativePatches(const std::vector<RGBCol>& list)
{
    return initializeList(*this, fNativePatches, list, &Display_Calibrator::SetNextColorNative);
}

long Display_Calibrator::InitializePrimariesPatches(const std::vector<RGBCol>& list)
{
    return initializeList(*this, fPrimariesPatches, list, &Display_Calibrator::SetNextColorPrimaries);
}

long Display_Calibrator::InitializeGamutPatches(const std::vector<RGBCol>& list)
{
    return initializeList(*this, fGamutPatches, list, &Display_Calibrator::SetNextColorGamut);
}

// Adjustments come before startMeasurement, so the reading is taken with them in place. The three
// tests are independent, and the first error ends the operation before the patch is measured. A
// validation run takes its own path and makes none of these adjustments.
int16_t Display_Calibrator::DoStartMeasurement(bool validate)
{
    fErrorText.clear();
    if (validate)
        return doMeasureValidate();
    int16_t err = 0;
    if (fCurColor == fStartColor && (err = doFirstWhite()) != 0)
        return err;
    // fNoAdjust or gamma code 4 skips the second white and the greys. The first white step does
    // not depend on it.
    const bool adjusting = !fNoAdjust && fTarget.whiteGammaCode != 4;
    if (fCurColor == secondWhiteIndex() && adjusting && (err = doSecondWhite()) != 0)
        return err;
    if (fCurColor >= grayIterateBegin() && fCurColor <= grayIterateEnd() && adjusting && (err = doGrays()) != 0)
        return err;
    return startMeasurement();
}

// The list runs start without adjustment steps. The error is kept so that the log line can follow
// the start and the caller still gets the answer.
int16_t Display_Calibrator::DoStartMeasurementNative()
{
    const int16_t err = startMeasurement();
    gDeviceLayerLog.printf("DoStartMeasurementNative fCurColor=%d fStartColor=%d\n", int(fCurColor), int(fStartColor));
    return err;
}

int16_t Display_Calibrator::DoStartMeasurementPrimaries()
{
    const int16_t err = startMeasurement();
    gDeviceLayerLog.printf("DoStartMeasurementPrimaries fCurColor=%d fStartColor=%d\n", int(fCurColor),
                           int(fStartColor));
    return err;
}

int16_t Display_Calibrator::DoStartMeasurementGamut()
{
    const int16_t err = startMeasurement();
    gDeviceLayerLog.printf("DoStartMeasurementGamut fCurColor=%d fStartColor=%d\n", int(fCurColor), int(fStartColor));
    return err;
}

int16_t Display_Calibrator::doMeasureValidate()
{
    // The first patch of a validation is preceded by a white measurement. Its luminance and failed
    // outputs are dropped; an error stops the run before the patch itself is measured.
    if (fCurColor == fStartColor) {
        float luminance = 0;
        bool failed = false;
        const int16_t err = DoMeasureWhite(&luminance, &failed);
        if (err)
            return err;
    }
    return startMeasurement();
}

// Brings the monitor to its starting state and then measures white. The order is brightness,
// contrast, gains, and the white is measured last so that it reflects all of them.
int16_t Display_Calibrator::doFirstWhite()
{
    if (!fEngine)
        return -1;
    UUPluginMonitor* plugin = fEngine->fPlugin;
    // Does not depend on fUseDDC: it serves monitors that can be given a brightness but lack the
    // feature DoBrightnessDDC is used for.
    if (plugin && plugin->mHasFeature(kFeatureCanSetBrightness) && !plugin->mHasFeature(kFeatureBrightness))
        plugin->mIncBrightness(100.0f);
    bool failed = false;
    int16_t err = 0;
    if (fUseDDC && plugin) {
        if (plugin->mHasFeature(kFeatureBrightness) && (err = DoBrightnessDDC(&failed)) != 0)
            return err;
        if (plugin->mHasFeature(kFeatureContrast) && (err = DoContrastDDC(&failed)) != 0)
            return err;
        // Colour temperature code 6 leaves the gains alone.
        if (plugin->mHasFeature(kFeatureGains) && fTarget.whiteColTempCode != 6) {
            // A gain at its limit is not treated as a failure here: the sequence goes on to
            // measure white with what was reached. Other errors end the step.
            err = DoRGBDDC(&failed);
            if (err && err != kCalErrGainAtLimit)
                return err;
        }
    }
    float luminance = 0;
    return DoMeasureWhite(&luminance, &failed);
}

int16_t Display_Calibrator::doSecondWhite()
{
    if (!fEngine)
        return -1;
    // Both entries are put back to -1 before this step measures or sets anything, so an answer
    // from an earlier pass does not carry over.
    gLuminanceAlertResponse[1] = gLuminanceAlertResponse[2] = -1;
    int16_t err = 0;
    // A resumed calibration keeps the gamma adjustment it already has; fResumeCalibration is also
    // passed to mSetWhite below.
    if (!fResumeCalibration && (err = fEngine->mSetGammaAdjust(&fDevice, fTarget.whiteGammaValue)) != 0)
        return err;
    if ((err = startMeasurement()) != 0)
        return err;
    bool done = false;
    MT_GetMeasurement(&fEngine->fLastXYZ, &done);
    XYZCol white{0, 0, 0};
    // A target luminance of 0 is passed when fMaxLuminance is set; otherwise a target of 120 is
    // passed as 120.0.
    err = fEngine->mSetWhite(&fDevice, &fWhiteTargetXYZ, &white, fMaxLuminance ? 0.0f : float(fTargetLuminance),
                             fResumeCalibration);
    if (err) {
        fErrorText = mtMeasure::sMEAS.mLastError;
        return err;
    }
    return fEngine->mSetWhiteForConv(&fEngine->fLastXYZ);
}

int16_t Display_Calibrator::doGrays()
{
    if (!fEngine)
        return -1;
    // The engine gets the grey's position within the range, not the patch index: if the range
    // began at 10, patch 12 would be passed as 2.
    const int16_t err = fEngine->mSetGray(&fDevice, &fEngine->fWhiteForConv, int16_t(fCurColor - grayIterateBegin()));
    if (err) {
        fErrorText = mtMeasure::sMEAS.mLastError;
        return err;
    }
    // Runs once, at the last grey, after mSetGray has succeeded. The values mEndRGB hands back are
    // not used.
    if (fCurColor == grayIterateEnd() && fMonCal.monitorValues[kMonCalUseSpecialFeatures] != 0 && fEngine->fPlugin) {
        RGBCol gains{0, 0, 0};
        float a = 0, b = 0;
        fEngine->fPlugin->mEndRGB(&gains, &a, &b);
    }
    return 0;
}

// Every measurement check: clears done and finished, fetches the reading (into places of
// its own for the outputs passed as null) and, once one has come, sets done and hands it
// with the patch on screen to use, whose answer is the check's. A fetch error is answered
// as it is, no reading yet as 0, a reading without an engine as -1.
static int16_t checkMeasurementWith(
    Display_Calibrator& self, MonCalib* engine, SPECTRUM* spectrum, XYZCol* xyz, LABCol* lab, bool* done,
    bool* finished,
    const std::function<int16_t(XYZCol* xyz, LABCol* lab, SPECTRUM* spectrum, const RGB16Col& patch)>& use)
{
    XYZCol localXYZ{0, 0, 0};
    LABCol localLab{0, 0, 0};
    SPECTRUM localSpectrum{};
    // After these substitutions the handler can use all three pointers without testing them,
    // whatever the caller passed.
    if (!xyz)
        xyz = &localXYZ;
    if (!lab)
        lab = &localLab;
    if (!spectrum)
        spectrum = &localSpectrum;
    bool isDone = false;
    // Cleared before the fetch, so each early return below leaves both flags false.
    if (done)
        *done = false;
    if (finished)
        *finished = false;
    const int16_t err = MT_GetMeasurement(xyz, &isDone, spectrum);
    if (err)
        return err;
    if (!isDone)
        return 0;
    // Set before the engine test, so a reading without an engine reports done together with -1.
    if (done)
        *done = true;
    if (!engine)
        return -1;
    const long i = self.fCurColor;
    // Taken as a copy, so the handler can step to the next patch without changing the colour it
    // was given. An index outside the table yields black.
    const RGB16Col patch = (i >= 0 && i < kMaxCalPatches) ? self.fPatches[i] : RGB16Col{0, 0, 0};
    return use(xyz, lab, spectrum, patch);
}

int16_t Display_Calibrator::DoCheckMeasurement(SPECTRUM* spectrum, XYZCol* xyz, LABCol* lab, bool* done, bool* finished)
{
    return checkMeasurementWith(
        *this, fEngine, spectrum, xyz, lab, done, finished,
        [this, finished](XYZCol* xyz, LABCol* lab, SPECTRUM* spectrum, const RGB16Col& patch) -> int16_t {
            // Black readings are checked in a plain calibration run, not in validation or target
            // mode.
            if (!fProofMode && !fTargetMode && patch.R == 0 && patch.G == 0 && patch.B == 0)
                BlackPointCheck(*xyz);
            // The engine gets the reading in each mode. fCurColor still names the measured patch
            // here because SetNextColor is called last.
            fEngine->mMeasurement(&patch, xyz, lab, spectrum, fCurColor);
            if (fTargetMode) {
                if (!fMeasuredSet)
                    return -1;
                // Patch 0 is the leading white of a target run, so patch 5 belongs to entry 4.
                // Patch 0 itself also maps to entry 0, which patch 1 then overwrites.
                const long k = fCurColor <= 0 ? 0 : fCurColor - 1;
                if (k < fMeasuredSet->mCount) {
                    G_COLOR& entry = fMeasuredSet->mEntries[k];
                    entry.XYZ = *xyz;
                    // A provisional Lab: DoCollectTargetStats computes it again against the white
                    // chosen for evaluation.
                    XYZ2Lab(*xyz, &entry.Lab, fEngine->fWhiteForConv);
                }
            } else if (fProofMode) {
                // Validation readings keep their true Lab: a saturated green lies beyond a* -128.
                XYZ2LabNoLimit(*xyz, lab, fEngine->fLabWhite);
                // Once the record is full, further readings are not stored, but the sequence still
                // runs to its end.
                if (fProofValCount < kMaxProofVals) {
                    QOR_ProofValue& value = fProofVals[fProofValCount];
                    value = QOR_ProofValue{};
                    value.R = patch.R;
                    value.G = patch.G;
                    value.B = patch.B;
                    std::copy(std::begin(fEngine->fCurRGB), std::end(fEngine->fCurRGB), value.rgb);
                    value.xyz = *xyz;
                    value.lab = *lab;
                    value.deltaE = 0;
                    ++fProofValCount;
                }
            }
            return SetNextColor(finished);
        });
}

static int16_t checkListMeasurement(Display_Calibrator& self, MonCalib* engine, SPECTRUM* spectrum, XYZCol* xyz,
                                    LABCol* lab, bool* done, bool* finished, NextColor next)
{
    return checkMeasurementWith(
        self, engine, spectrum, xyz, lab, done, finished,
        [&self, engine, finished, next](XYZCol* xyz, LABCol* lab, SPECTRUM* spectrum, const RGB16Col& patch) {
            // checkMeasurementWith has already returned -1 for a null engine, so it can be used
            // directly. This path neither tests fProofMode nor adds to fProofVals itself.
            engine->mMeasurement(&patch, xyz, lab, spectrum, self.fCurColor);
            // Relies on finished having been cleared by checkMeasurementWith, since the list
            // steppers write it only at the end.
            return (self.*next)(finished);
        });
}

int16_t Display_Calibrator::DoCheckMeasurementNative(SPECTRUM* spectrum, XYZCol* xyz, LABCol* lab, bool* done,
                                                     bool* finished)
{
    return checkListMeasurement(*this, fEngine, spectrum, xyz, lab, done, finished,
                                &Display_Calibrator::SetNextColorNative);
}

int16_t Display_Calibrator::DoCheckMeasurementPrimaries(SPECTRUM* spectrum, XYZCol* xyz, LABCol* lab, bool* done,
                                                        bool* finished)
{
    return checkListMeasurement(*this, fEngine, spectrum, xyz, lab, done, finished,
                                &Display_Calibrator::SetNextColorPrimaries);
}

int16_t Display_Calibrator::DoCheckMeasurementGamut(SPECTRUM* spectrum, XYZCol* xyz, LABCol* lab, bool* done,
                                                    bool* finished)
{
    return checkListMeasurement(*this, fEngine, spectrum, xyz, lab, done, finished,
                                &Display_Calibrator::SetNextColorGamut);
}
