// The device layer's validations: a target set of reference colours shown through the
// display's profile, and the profile validation against what the profile and its
// calibration record promise, with their ΔE2000 statistics.
#include "QOR_CalSDK/DeviceLayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "Profiling/CollectData.h"
#include "Profiling/deltaE.h"
#include "Profiling/lcms.h"
#include "Profiling/lcmsTransforms.h"
#include "Profiling/monProfile.h"

// Prepares validation runs and turns their readings into colour differences. For a target set,
// DoSetProfile_Evaluate converts a file of reference colours into display patches,
// DoCheckMeasurement fills fMeasuredSet, and DoCollectTargetStats compares the two sets. For a
// profile validation, DoSetProof_Validate sets the patches, the readings gather in fProofVals, and
// DoCollectProofStats computes the expected colours and the differences. fTargetSet, fMeasuredSet
// and fTargetRGB are parallel by index and must be changed together. The averages and maxima of
// both kinds cover grey patches, while the other patches still get a difference of their own.
extern logz gDeviceLayerLog;

namespace {

constexpr int64_t kSpaceRGB = 0x52474220;    // "RGB "
constexpr int32_t kMeasuredFileColumns = 82; // sample identifiers, CMYK and Lab
constexpr int32_t kMeasurementsColumns = 12298;

// Either field marks a control, but differently: any control text beginning with W counts, while
// the name must be exactly "W". The black test follows the same pattern with K.
bool isWhiteControl(const G_COLOR& e) { return e.control[0] == 'W' || std::strcmp(e.name, "W") == 0; }
bool isBlackControl(const G_COLOR& e) { return e.control[0] == 'K' || std::strcmp(e.name, "K") == 0; }

// Clamps first and then truncates: -3 gives 0, 12.9 gives 12 and 70000 gives 65535.
uint16_t clamp16(double v) { return uint16_t(std::clamp(v, 0.0, 65535.0)); }

// The 16-bit encodings of the colour-management transforms.
void encodeLab(const LABCol& lab, CMColor* c)
{
    // Both branches amount to 256 steps per unit around 32768, as 32767 / 127.99609375 is 256. So
    // -128 gives 0, 0 gives 32768 and 127.99609375 gives 65535; values beyond these ends are
    // clamped.
    auto ab = [](float v) {
        return v < 0 ? clamp16(v * 256.0 + 32768.0) : clamp16(v * 32767.0 / 127.99609375 + 32768.0);
    };
    // L runs from 0 to 100 over the full word: 100 gives 65535, and 50 gives 32767 after
    // truncation.
    c->w[0] = clamp16(lab.L * 65535.0 / 100.0);
    c->w[1] = ab(lab.a);
    c->w[2] = ab(lab.b);
    c->w[3] = 0;
}

LABCol decodeLab(const CMColor& c)
{
    // The inverse of encodeLab. 255.99609375 is 65535 / 256, so a and b are the word divided by
    // 256, less 128: 32768 gives 0 and 0 gives -128.
    return LABCol{float(c.w[0] / 65535.0 * 100.0), float(c.w[1] / 65535.0 * 255.99609375 - 128.0),
                  float(c.w[2] / 65535.0 * 255.99609375 - 128.0)};
}

// Decides which patches enter the averages and maxima. Full white counts as grey; black does not,
// and neither do the zeroed rows of fTargetRGB.
bool isGreyPatch(uint16_t r, uint16_t g, uint16_t b) { return r == g && g == b && r != 0; }

// Spreads white controls through a target set: every index of the grown set that is a
// multiple of the interval holds a white control, and every entry of the file lies in it
// exactly once, in its order (the set grows by ceil(count / (interval - 1)) entries).
int16_t spreadWhiteControls(CollectData* set, int interval)
{
    const int32_t n = set->mCount;
    if (n <= 0)
        return kCDErrEmpty;
    // An interval of 1 would leave no index for the file's entries and would divide by zero below.
    if (interval < 2)
        return kCDErrFile;
    // Computed in 64 bits so the sum cannot overflow. With 10 entries and interval 5 it is 10 + 13
    // / 4 = 13: whites at 0, 5 and 10, and ten places for the entries.
    const int64_t grown = int64_t(n) + (int64_t(n) + interval - 2) / (interval - 1);
    if (grown > kMaxCalPatches)
        return kCalErrTooManyTargets;
    // The loop below rewrites the set from the front, so without this copy the entries would be
    // overwritten before they were read.
    std::vector<G_COLOR> entries(set->mEntries, set->mEntries + n);
    if (const int16_t err = set->mAppend(int32_t(grown)); err != 0)
        return err;
    size_t source = 0;
    for (int32_t j = 0; j < int32_t(grown); ++j) {
        G_COLOR& e = set->mEntries[j];
        if (j % interval != 0) {
            e = entries[source++];
            continue;
        }
        // Starts from the first entry so that fields not set below hold values from the file. The
        // fields that identify and describe the colour are then replaced.
        e = entries[0];
        std::memset(e.name, 0, sizeof e.name);
        std::memset(e.control, 0, sizeof e.control);
        // These are the marks isWhiteControl looks for, so the entry is shown as full white and
        // later treated as a control by DoCollectTargetStats.
        std::strcpy(e.name, "W");
        std::strcpy(e.control, "W");
        for (float& d : e.device)
            d = 0.0f;
        // Tristimulus values are not negative, so -1 stands out as not measured. The Lab is that
        // of the reference white.
        e.XYZ = XYZCol{-1.0f, -1.0f, -1.0f};
        e.Lab = LABCol{100.0f, 0.0f, 0.0f};
    }
    return 0;
}

} // namespace

// Turns a target file into patches in stages: device values go to Lab through the source profile,
// Lab goes to the display's profile, and entry i becomes patch i + 1 behind a leading white. The
// run's indices and fTargetMode are set at the end, so an error leaves those as they were,
// although fTargetSet and fMeasuredSet may already have been replaced.
int16_t Display_Calibrator::DoSetProfile_Evaluate(const std::string& targetFile, const std::string& sourceProfile,
                                                  double x, double y)
{
    if (!fEngine)
        return -1;
    delete fTargetSet;
    // Cleared at once, so the member does not point to the deleted set while the new one is being
    // read.
    fTargetSet = nullptr;
    CollectData* set = nullptr;
    int16_t err = CollectTheData(targetFile.c_str(), &set);
    // Stored before the error is tested, so whatever CollectTheData handed back belongs to the
    // object and is deleted on the next call.
    fTargetSet = set;
    if (err)
        return err;
    std::string comment;
    // The marker counts when the comment could be read; a failure to read it means the transform
    // is applied.
    const bool noTransform =
        CollectTheComment(targetFile.c_str(), &comment) == 0 && comment.find("NOTRANSFORM") != std::string::npos;
    if (noTransform)
        gDeviceLayerLog.printf("No Color Transform applied to data, measuring ONLY!\n");
    // Zero turns the spreading off. A value of 1 or below zero is refused by spreadWhiteControls
    // with kCDErrFile.
    if (gWhiteMeasureRepeatEvaluation != 0) {
        if ((err = spreadWhiteControls(fTargetSet, gWhiteMeasureRepeatEvaluation)) != 0)
            return err;
        fTargetSet->mSave(workingPath("RefAdded.CIE").c_str());
    }
    // Patch 0 is the leading white: the set and the validation record must both fit.
    const int32_t count = fTargetSet->mCount;
    // Tested after the whites are spread, because that step changes the count.
    if (count <= 0)
        return kCDErrEmpty;
    if (count + 1 > kMaxCalPatches) {
        gDeviceLayerLog.printfRed("target set of %d patches is larger than the validation record\n", int(count));
        return kCalErrTooManyTargets;
    }
    delete fMeasuredSet;
    // The measured set starts as a copy, so entry k means the same colour in both sets. It also
    // carries the device values along, which DoCollectTargetStats reports beside the readings.
    fMeasuredSet = new CollectData;
    if ((err = fTargetSet->mCopy(fMeasuredSet)) != 0)
        return err;

    // Without device values the set's space is that of its measurements.
    const uint32_t space = fTargetSet->mDeviceSpace;
    const bool device = space == kSigRGB || space == kSigCMYK;
    std::string source = sourceProfile;
    uint32_t outSpace = 0;
    if (device) {
        if ((err = int16_t(commonInitDevice2Lab(source.c_str(), &outSpace, nullptr, 3))) != 0) {
            gDeviceLayerLog.printf("Failed to initialize Lab Profile: %s\n", source.c_str());
            return err;
        }
    } else if (space == kSigLab) {
        // A Lab set has no source profile of its own, so the null profile takes that place in the
        // transform below.
        if ((err = int16_t(commonPrepareNullProfile(nullptr))) != 0)
            return err;
        char nullPath[1024] = {};
        commonGetNullProfilePath(nullPath);
        source = nullPath;
    }
    // The display's profile: the one asked for in place of the current one, if any.
    std::string displayProfile = fCustomProfilePath;
    // Without a custom profile, the system's profile for this display is used.
    if (displayProfile.empty()) {
        char path[1024] = {};
        commonGetSystemProfilePath(uint32_t(fDevice.displayID), path);
        displayProfile = path;
    }
    if ((err = int16_t(commonInitDevice2Device(source.c_str(), displayProfile.c_str(), &outSpace, 3))) != 0)
        return err;
    // The device-to-device transform is already open at this point, so a failure here has to close
    // it before returning.
    if ((err = int16_t(commonInitLab2Dest(displayProfile.c_str(), &outSpace, nullptr, 3))) != 0) {
        gCMS.lcms_DeInitDevice2Device();
        return err;
    }

    std::vector<CMColor> first, second;
    // Both arrays are allocated inside one block, so running out of memory becomes kCalErrMemory
    // after the open transform is closed, instead of an exception that leaves the method.
    try {
        first.assign(size_t(count), CMColor{});
        second.assign(size_t(count), CMColor{});
    } catch (const std::bad_alloc&) {
        gCMS.lcms_DeInitDevice2Device();
        return kCalErrMemory;
    }
    for (int32_t i = 0; i < count; ++i) {
        const G_COLOR& e = fTargetSet->mEntries[i];
        CMColor& c = first[size_t(i)];
        // CMYK is in percent and RGB in 0 to 255, both brought to 16 bits: 50 percent gives 32767,
        // and an RGB value of 128 gives 128 * 257 = 32896. A set in none of the three spaces keeps
        // zero words.
        if (space == kSigCMYK) {
            for (int k = 0; k < 4; ++k)
                c.w[k] = clamp16(e.device[k] * 65535.0 / 100.0);
        } else if (space == kSigRGB) {
            for (int k = 0; k < 3; ++k)
                c.w[k] = clamp16(double(e.device[k]) * 257.0);
        } else if (space == kSigLab) {
            encodeLab(e.Lab, &c);
        }
    }
    // For device values, the reference becomes the Lab that the source profile assigns to them,
    // replacing what the file gave. DoCollectTargetStats measures the difference against this Lab.
    // It happens with NOTRANSFORM as well.
    if (device) {
        commonDevice2Lab(first.data(), second.data(), uint32_t(count));
        for (int32_t i = 0; i < count; ++i)
            fTargetSet->mEntries[i].Lab = decodeLab(second[size_t(i)]);
    }
    // The encoded words go to the screen as they are. Otherwise Lab is converted for the display:
    // a device set first takes the Lab computed above, while a Lab set already holds it in first.
    if (noTransform) {
        second = first;
    } else {
        if (device)
            first = second;
        commonLab2Dest(first.data(), second.data(), uint32_t(count));
    }

    fWhiteTargetxy[0] = float(x);
    fWhiteTargetxy[1] = float(y);
    fEngine->mSetWhitePoint(fWhiteTargetxy[0], fWhiteTargetxy[1]);
    // Read back after mSetWhitePoint, so the target white is the engine's own value for these
    // coordinates.
    fWhiteTargetXYZ = fEngine->fWhiteForConv;

    fPatches[0] = RGB16Col{65535, 65535, 65535};
    // Rows for control entries are not written below and stay zero. The rows are indexed by target
    // entry, not by patch, so they are one behind fPatches.
    std::memset(fTargetRGB, 0, sizeof fTargetRGB);
    for (int32_t i = 0; i < count; ++i) {
        const G_COLOR& e = fTargetSet->mEntries[i];
        // Controls are shown as full white or full black whatever the transform made of them,
        // since they serve as references and not as colours to be compared.
        if (isWhiteControl(e)) {
            fPatches[i + 1] = RGB16Col{65535, 65535, 65535};
        } else if (isBlackControl(e)) {
            fPatches[i + 1] = RGB16Col{0, 0, 0};
        } else {
            const CMColor& c = second[size_t(i)];
            fTargetRGB[i][0] = c.w[0];
            fTargetRGB[i][1] = c.w[1];
            fTargetRGB[i][2] = c.w[2];
            fPatches[i + 1] = RGB16Col{c.w[0], c.w[1], c.w[2]};
        }
    }
    gCMS.lcms_DeInitDevice2Device();
    fStartColor = 0;
    // Includes the leading white: 24 entries make 25 patches.
    fColorCount = count + 1;
    fProofValCount = 0;
    fTargetMode = true;
    // Comes after fStartColor is set, because the current index is taken from it.
    ResetColorSequence();
    return 0;
}

int16_t Display_Calibrator::DoSetProof_Validate()
{
    if (!fEngine)
        return -1;
    // Receives the addresses of the start index and the count, so it has to come before
    // ResetColorSequence, which reads the start index.
    fEngine->mSetPatches(4, &fStartColor, &fColorCount);
    fWhiteTargetXYZ = fEngine->fWhiteForConv;
    ResetColorSequence();
    // From here on, DoCheckMeasurement appends its readings to fProofVals.
    fProofMode = true;
    return 0;
}

// Switches the mode without touching patches or indices; InitializeNativePatches and its
// counterparts set those up.
int16_t Display_Calibrator::DoSetProof_MeasureNative()
{
    if (!fEngine)
        return -1;
    fProofMode = true;
    return 0;
}

int16_t Display_Calibrator::DoSetProof_MeasurePrimaries() { return DoSetProof_MeasureNative(); }

int16_t Display_Calibrator::DoSetProof_MeasureGamut() { return DoSetProof_MeasureNative(); }

int16_t Display_Calibrator::DoGetNumProofVals(long* count)
{
    long n = fProofValCount;
    for (long i = 0; i < fProofValCount && i < kMaxProofVals; ++i)
        if (fProofVals[i].R == 0 && fProofVals[i].G == 0 && fProofVals[i].B == 0) {
            // One black is left out at most, as the loop ends at the first one found: 16 values
            // with a black give 15.
            --n;
            break;
        }
    if (count)
        *count = n;
    return 0;
}

// Works in three passes: average the white readings, recompute each Lab while taking the controls
// out, then compare what remains. The second pass removes the control rows from both sets and from
// fTargetRGB, so a repeated call no longer finds them.
int16_t Display_Calibrator::DoCollectTargetStats(QOR_ValidationResults* results)
{
    if (!results)
        return -1;
    // Cleared before the preconditions are tested, so a caller that gets -1 sees zeros and not old
    // figures.
    std::memset(results, 0, sizeof *results);
    if (!fTargetSet || !fMeasuredSet || !fEngine)
        return -1;
    results->colorSpace = int64_t(fTargetSet->mDeviceSpace);

    const XYZCol engineWhite = fEngine->fWhiteForConv;
    // The engine's white counts as the first sample. With Y of 98 there and controls of 100 and
    // 102, the average Y is 300 / 3 = 100. Without controls no average is reported.
    XYZCol sum = engineWhite;
    int whites = 1;
    for (int32_t i = 0; i < fMeasuredSet->mCount; ++i) {
        const G_COLOR& e = fMeasuredSet->mEntries[i];
        if (isWhiteControl(e)) {
            sum.X += e.XYZ.X;
            sum.Y += e.XYZ.Y;
            sum.Z += e.XYZ.Z;
            ++whites;
        }
    }
    const bool averaged = whites > 1;
    if (averaged)
        results->averageWhite = XYZCol{sum.X / whites, sum.Y / whites, sum.Z / whites};
    const bool useAverage = gUseAverageWhiteEvaluation && averaged;
    XYZCol evaluation = useAverage ? results->averageWhite : engineWhite;
    auto addControl = [&](bool white, bool black, int32_t index, const XYZCol& xyz, const LABCol& lab) {
        // Further controls are dropped once the array is full; they are still removed from the
        // sets.
        if (results->controlCount >= kMaxCalPatches)
            return;
        QOR_ValidationControl& c = results->controls[results->controlCount++];
        c.white = white ? 1 : 0;
        c.black = black ? 1 : 0;
        c.index = index;
        c.xyz = xyz;
        c.lab = lab;
    };
    if (averaged) {
        LABCol lab{0, 0, 0};
        XYZ2Lab(engineWhite, &lab, evaluation);
        addControl(true, false, 1, engineWhite, lab);
    }

    int32_t i = 0;
    // Counts the rows of fTargetRGB still in use. It is kept apart from the set's count because
    // the array has a fixed size.
    int32_t targetRows = std::min<int32_t>(fMeasuredSet->mCount, kMaxCalPatches);
    while (i < fMeasuredSet->mCount && i < fTargetSet->mCount) {
        G_COLOR& e = fMeasuredSet->mEntries[i];
        const bool white = isWhiteControl(e), black = isBlackControl(e);
        // Without the average, each white control becomes the reference for the entries after it,
        // up to the next one, so the evaluation follows a display whose white drifts during the
        // run.
        if (white && !useAverage)
            evaluation = e.XYZ;
        // Follows the change of reference, so in this mode a white control is evaluated against
        // itself.
        XYZ2Lab(e.XYZ, &e.Lab, evaluation);
        if (white || black) {
            // The index is a position in the list as already shortened. With controls at 0 and 5
            // of the original list, the second is recorded as 4, the number of colours before it.
            addControl(white, black, i, e.XYZ, e.Lab);
            // The same row leaves both sets and fTargetRGB, which keeps the three aligned. The
            // index does not advance, because the next entry has moved into this place.
            fMeasuredSet->mDeleteEntry(i);
            fTargetSet->mDeleteEntry(i);
            if (i < targetRows - 1)
                std::memmove(fTargetRGB[i], fTargetRGB[i + 1], sizeof fTargetRGB[0] * size_t(targetRows - 1 - i));
            if (targetRows > 0) {
                // The freed last row is cleared, so no copy of a moved row remains at the end.
                std::memset(fTargetRGB[targetRows - 1], 0, sizeof fTargetRGB[0]);
                --targetRows;
            }
            continue;
        }
        ++i;
    }

    const int32_t count = std::min(fMeasuredSet->mCount, fTargetSet->mCount);
    results->count = std::min<int32_t>(count, kMaxCalPatches);
    double total = 0, maximum = 0;
    int64_t counted = 0;
    const bool rgbSet = results->colorSpace == kSpaceRGB;
    for (int32_t k = 0; k < results->count; ++k) {
        const G_COLOR& measured = fMeasuredSet->mEntries[k];
        const G_COLOR& target = fTargetSet->mEntries[k];
        QOR_ProofValue& p = results->patches[k];
        const double dE = DeltaE2000(target.Lab, measured.Lab, nullptr);
        p.R = fTargetRGB[k][0];
        p.G = fTargetRGB[k][1];
        p.B = fTargetRGB[k][2];
        for (int c = 0; c < 4; ++c)
            p.device[c] = measured.device[c];
        p.deltaE = dE;
        // Given on the 0 to 255 scale: the device values of an RGB set, or otherwise the displayed
        // words divided by 257, so 32896 becomes 128.
        for (int c = 0; c < 3; ++c)
            p.rgb[c] = rgbSet ? measured.device[c] : fTargetRGB[k][c] / 257.0f;
        p.xyz = measured.XYZ;
        p.lab = measured.Lab;
        p.targetLab = target.Lab;
        // Only greys feed the average and maximum, but the difference of each patch has been
        // stored above.
        if (isGreyPatch(p.R, p.G, p.B)) {
            total += dE;
            maximum = std::max(maximum, dE);
            ++counted;
        }
    }
    // Nothing counted: both figures stay 0 and countedPatches says so.
    results->countedPatches = counted;
    results->averageDeltaE = counted ? total / double(counted) : 0.0;
    results->maximumDeltaE = counted ? maximum : 0.0;
    // The same figures go to the target record and to fProfileDeltaE. They are 0 when no grey was
    // counted, so countedPatches is needed to tell that from a perfect match.
    fTarget.averageDeltaE = fProfileDeltaE[0] = float(results->averageDeltaE);
    fTarget.maximumDeltaE = fProfileDeltaE[1] = float(results->maximumDeltaE);

    fMeasuredSet->mSave(workingPath("TargetMeasured.CIE").c_str(), kMeasuredFileColumns, 0, nullptr);
    fMeasuredSet->mSave(workingPath("ZBRW_Measurements.txt").c_str(), kMeasurementsColumns, 0, nullptr);
    return 0;
}

// Scales the first value so that Y is 100: 190, 200, 218 becomes 95, 100, 109. The first value is
// therefore expected to be the white patch. With no values, or a Y of zero, the D50 white is
// returned, which also avoids a division by zero.
XYZCol Display_Calibrator::proofWhite(const QOR_ProofValue* values, long count)
{
    if (count > 0 && values[0].xyz.Y > 0) {
        const XYZCol& w = values[0].xyz;
        return XYZCol{w.X * 100.0f / w.Y, 100.0f, w.Z * 100.0f / w.Y};
    }
    return XYZCol{96.42f, 100.0f, 82.49f};
}

XYZCol Display_Calibrator::relativeBlackTarget(const CalibTargetData& record)
{
    XYZCol black{0, 0, 0};
    if (record.blackDoRelative) {
        // A target luminance of zero or less falls back to the black measured after calibration.
        // Without a relative black the result stays at zero.
        const float Y = record.blackTargetY > 0 ? record.blackTargetY : record.blackAfterCalibY;
        xyY2XYZ(record.blackTargetx, record.blackTargety, Y, &black.X, &black.Y, &black.Z);
    }
    return black;
}

// Takes a primary on the scale where white has Y 1 and brings it to the scale of white with Y 100:
// a Y of 0.25 becomes 25. The unlimited conversion keeps strongly saturated primaries from being
// clipped.
LABCol Display_Calibrator::primaryLab(const XYZCol& primary, const XYZCol& white)
{
    LABCol lab{0, 0, 0};
    XYZ2LabNoLimit(XYZCol{primary.X * 100.0f, primary.Y * 100.0f, primary.Z * 100.0f}, &lab, white);
    return lab;
}

// Scales X, Y and Z separately so that the three primaries add up to white. Y values of 40, 140
// and 20 with a white of 100 become 20, 70 and 10. A sum that is not positive gives 0 for that
// component instead of a division by zero.
void Display_Calibrator::scalePrimariesToWhite(XYZCol primaries[3], const XYZCol& white)
{
    XYZCol* p = primaries;
    const float sx = p[0].X + p[1].X + p[2].X, sy = p[0].Y + p[1].Y + p[2].Y, sz = p[0].Z + p[1].Z + p[2].Z;
    for (int i = 0; i < 3; ++i) {
        p[i].X = sx > 0 ? p[i].X * white.X / sx : 0;
        p[i].Y = sy > 0 ? p[i].Y * white.Y / sy : 0;
        p[i].Z = sz > 0 ? p[i].Z * white.Z / sz : 0;
    }
}

// Computes the expected Lab for each recorded patch and its difference from the measured one, then
// gathers the statistics. The answer of DoCollectProfStats is returned at the end, so the results
// are filled in even when it is an error.
int16_t Display_Calibrator::DoCollectProofStats(QOR_ValidationResults* results)
{
    if (!results)
        return -1;
    std::memset(results, 0, sizeof *results);
    if (!fEngine)
        return -1;
    // Read before DoCollectProfStats, and fTarget is read again after it. The test for a gamma law
    // uses the earlier value when a calibration record was found, while the exponent is the later
    // value.
    const float rememberedGamma = fTarget.whiteGammaValue;
    const long values = std::min<long>(fProofValCount, kMaxProofVals);
    const XYZCol Wn = proofWhite(fProofVals, values);
    XYZCol profileWhite{0, 0, 0}, red{0, 0, 0}, green{0, 0, 0}, blue{0, 0, 0};
    xyColor whitexy{0, 0};
    float matrix[9] = {};
    CalibTargetData record{};
    bool found = false, hasB2A0 = false;
    const int16_t answer =
        DoCollectProfStats(&profileWhite, &whitexy, &red, &green, &blue, matrix, &record, &found, &hasB2A0);
    const bool gammaLaw = (answer != 0 || !found) ? fTarget.whiteGammaValue > 0 : rememberedGamma > 1;
    const float gamma = fTarget.whiteGammaValue;

    gDeviceLayerLog.printf("CHECK BLACK\n");
    XYZCol measuredBlack{0, 0, 0};
    // If several blacks were measured, the last one is kept.
    for (long k = 0; k < values; ++k) {
        const QOR_ProofValue& v = fProofVals[k];
        if (v.R == 0 && v.G == 0 && v.B == 0) {
            measuredBlack = v.xyz;
            results->blackXYZ = v.xyz;
            gDeviceLayerLog.printf("WE HAVE BLACK %f %f %f\n", double(v.xyz.X), double(v.xyz.Y), double(v.xyz.Z));
        }
    }
    if (values > 0) {
        LABCol a{0, 0, 0}, b{0, 0, 0};
        XYZ2Lab(profileWhite, &a, profileWhite);
        XYZ2Lab(fProofVals[0].xyz, &b, profileWhite);
        gDeviceLayerLog.printf("\n===Validation===\nProfile white xyz: \t\t\t%4.1f\t%4.1f\t%4.1f\n",
                               double(profileWhite.X), double(profileWhite.Y), double(profileWhite.Z));
        gDeviceLayerLog.printf("Measured white xyz, dE: \t%4.1f\t%4.1f\t%4.1f\t%4.1f\n", double(fProofVals[0].xyz.X),
                               double(fProofVals[0].xyz.Y), double(fProofVals[0].xyz.Z),
                               double(DeltaE2000(a, b, nullptr)));
        gDeviceLayerLog.printf("\nNormalized measured white xyz: \t%4.1f\t%4.1f\t%4.1f\n", double(Wn.X), double(Wn.Y),
                               double(Wn.Z));
    }
    const XYZCol blackTarget = relativeBlackTarget(record);
    auto logLab = [](const LABCol& t, const LABCol& m, double dE) {
        gDeviceLayerLog.printf("Lab target,meas,dE: \t%4.1f\t%4.1f\t%4.1f\t%4.1f\t%4.1f\t%4.1f\t%4.1f\t\n", double(t.L),
                               double(t.a), double(t.b), double(m.L), double(m.a), double(m.b), dE);
    };
    auto colorantTarget = [&](const XYZCol& colorant) { return primaryLab(colorant, Wn); };
    for (long k = 0; k < values; ++k) {
        QOR_ProofValue& v = fProofVals[k];
        // The red patch stands for a group: green and blue must follow it directly, and the bound
        // on k makes sure both were recorded.
        if (v.R == 65535 && v.G == 0 && v.B == 0 && k + 2 < values) {
            XYZCol p[3] = {fProofVals[k].xyz, fProofVals[k + 1].xyz, fProofVals[k + 2].xyz};
            scalePrimariesToWhite(p, Wn);
            // Code 1 leaves the scaled primaries unadapted. Otherwise they go to the 0 to 1 scale
            // for the adaptation and back to 0 to 100 afterwards, to match Wn.
            if (record.whiteColTempCode != 1) {
                for (XYZCol& c : p)
                    c = XYZCol{c.X / 100.0f, c.Y / 100.0f, c.Z / 100.0f};
                gDeviceLayerLog.printf("\nRed XYZ:\t%5.4f\t%5.4f\t%5.4f\n", double(p[0].X), double(p[0].Y),
                                       double(p[0].Z));
                gDeviceLayerLog.printf("Green XYZ:\t%5.4f\t%5.4f\t%5.4f\n", double(p[1].X), double(p[1].Y),
                                       double(p[1].Z));
                gDeviceLayerLog.printf("Blue XYZ:\t%5.4f\t%5.4f\t%5.4f\n\n", double(p[2].X), double(p[2].Y),
                                       double(p[2].Z));
                MonProfile adapt;
                // A copy, because the adaptation takes a pointer that is not const and
                // profileWhite is the value to keep.
                XYZCol white = profileWhite;
                adapt.mChromaticAdapt(&p[0], &p[1], &p[2], &white, nullptr);
                gDeviceLayerLog.printf("After chromatic Adaptation\nRed XYZ:\t%5.4f\t%5.4f\t%5.4f\n", double(p[0].X),
                                       double(p[0].Y), double(p[0].Z));
                gDeviceLayerLog.printf("Green XYZ:\t%5.4f\t%5.4f\t%5.4f\n", double(p[1].X), double(p[1].Y),
                                       double(p[1].Z));
                gDeviceLayerLog.printf("Blue XYZ:\t%5.4f\t%5.4f\t%5.4f\n\n", double(p[2].X), double(p[2].Y),
                                       double(p[2].Z));
                for (XYZCol& c : p)
                    c = XYZCol{c.X * 100.0f, c.Y * 100.0f, c.Z * 100.0f};
            }
            // Replaces the Lab of all three patches at once. The green and blue branches in the
            // next two passes depend on this, since they compare the Lab they find and do not
            // scale it themselves.
            for (int j = 0; j < 3; ++j)
                XYZ2LabNoLimit(p[j], &fProofVals[k + j].lab, Wn);
            v.targetLab = colorantTarget(red);
            v.deltaE = DeltaE2000(v.targetLab, v.lab, nullptr);
            logLab(v.targetLab, v.lab, v.deltaE);
        } else if ((v.R == 0 && v.G == 65535 && v.B == 0) || (v.R == 0 && v.G == 0 && v.B == 65535)) {
            // One of the two channels is at full scale here, so testing green is enough to choose
            // the colorant.
            v.targetLab = colorantTarget(v.G == 65535 ? green : blue);
            v.deltaE = DeltaE2000(v.targetLab, v.lab, nullptr);
            logLab(v.targetLab, v.lab, v.deltaE);
        } else {
            // All remaining patches are treated as neutral, with the first channel as the level.
            const float r = v.rgb[0];
            // Without a gamma law, the level maps linearly to L: 127.5 gives 50. L2L then fits it
            // to the profile white and the black target.
            LABCol target{r / 2.55f, 0, 0};
            float scaled = target.L;
            L2L(target.L, &scaled, profileWhite.Y, blackTarget.Y);
            target.L = scaled;
            if (gammaLaw) {
                // With a gamma law, the level gives a luminance instead: 128 with gamma 2.2 gives
                // about 21.95. Scaling Wn by it yields a neutral colour, of which only L is kept;
                // a and b are set to 0. This replaces the linear target above.
                const float Y = 100.0f * std::pow(r / 255.0f, gamma);
                LABCol lab{0, 0, 0};
                XYZ2Lab(XYZCol{Wn.X * Y / 100.0f, Y, Wn.Z * Y / 100.0f}, &lab, Wn, measuredBlack.Y);
                target = LABCol{lab.L, 0, 0};
            }
            v.targetLab = target;
            v.deltaE = DeltaE2000(target, v.lab, nullptr);
        }
    }
    long used = values;
    // With a relative black, the last of 16 values is left out. The stored count is lowered too,
    // so DoGetNumProofVals and later calls also work with 15.
    if (fEngine->fRelativeBlack && used == 16)
        used = fProofValCount = 15;
    results->count = used;
    double total = 0, maximum = 0;
    int64_t counted = 0;
    for (long k = 0; k < used; ++k) {
        results->patches[k] = fProofVals[k];
        const QOR_ProofValue& v = fProofVals[k];
        if (isGreyPatch(v.R, v.G, v.B)) {
            total += float(v.deltaE);
            maximum = std::max(maximum, v.deltaE);
            ++counted;
        }
    }
    results->countedPatches = counted;
    // Zero when no grey was measured, which also keeps the average from dividing by zero.
    results->maximumDeltaE = counted ? maximum : 0.0;
    results->averageDeltaE = counted ? double(float(total) / float(counted)) : 0.0;
    results->colorSpace = kSpaceRGB;
    fTarget.averageDeltaE = float(results->averageDeltaE);
    fTarget.maximumDeltaE = float(results->maximumDeltaE);
    gDeviceLayerLog.printfBlue("dE avg, dE max: \t%4.1f\t%4.1f\n", results->averageDeltaE, results->maximumDeltaE);
    return answer;
}

// Packs the results into a flat list of bytes and computes the figures again in float over the
// same grey patches. Either output figure may be null.
int16_t Display_Calibrator::DoCollectProofStats(std::vector<uint8_t>* compact, float* average, float* maximum)
{
    if (average)
        *average = 0;
    if (maximum)
        *maximum = 0;
    // Allocated on the heap, as the record contains whole arrays of patches and controls.
    auto results = std::make_unique<QOR_ValidationResults>();
    const int16_t err = DoCollectProofStats(results.get());
    // An error ends here even though the full record may be filled, so compact keeps its old
    // contents and the figures stay at 0. Without a list to fill, the figures stay at 0 as well.
    if (err || !compact)
        return err;
    compact->clear();
    float total = 0, largest = 0;
    int counted = 0;
    for (int64_t k = 0; k < results->count; ++k) {
        const QOR_ProofValue& p = results->patches[k];
        // Back to 0 to 255 with rounding: 32896 / 257 is 128, and adding 0.5 before truncation
        // rounds values in between to the nearest level.
        const int64_t rgb[3] = {int64_t(p.R / 257.0 + 0.5), int64_t(p.G / 257.0 + 0.5), int64_t(p.B / 257.0 + 0.5)};
        const float dE = float(p.deltaE);
        // Each entry is 28 bytes: three 64-bit integers and a float, copied one after the other
        // without padding and in the byte order of the machine. A reader must step by 28 and not
        // by the size of a struct, which could be padded to 32.
        uint8_t entry[28];
        std::memcpy(entry, rgb, 24);
        std::memcpy(entry + 24, &dE, 4);
        compact->insert(compact->end(), entry, entry + 28);
        if (isGreyPatch(p.R, p.G, p.B)) {
            total += dE;
            largest = std::max(largest, dE);
            ++counted;
        }
    }
    if (maximum)
        *maximum = largest;
    if (average)
        *average = counted ? total / float(counted) : 0.0f;
    return 0;
}
