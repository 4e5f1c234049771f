// The calibration engine's life cycle, patch sets and patch table, the calibration-points
// file, the recording of measurements, the white point, the curve accessors, the hooks
// and the hand-over of the curves to the monitor plug-in.
#include "QOR_CalSDK/MonitorCalibration.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "QOR_Instruments/mtMeasure.h"
#include "QOR_Monitors/UUPluginMonitor.h"
#include "foundation/ApplicationServices.h"
#include "foundation/HandyServices.h"
#include "foundation/OSXServices.h"

CalibrationConstants gCC;
// A value other than 0 overrides the grid resolution in mSetup, including one read from the points
// file; 0 lets the file's value stand.
int32_t gfProfileGridRes = 2;
float gLuminanceAlertResponse[3] = {-1.0f, -1.0f, -1.0f};
// Static, so the resolution is shared by all engines: a points file loaded through one of them
// changes it for the others.
int32_t MonCalib::fProfileGridRes = 3;
logz gMonCalibLogs("MonitorCalibration", "", true, "blue");

namespace {

constexpr const char* kDefaultPointsFile = "DisplayControl.CIE";
constexpr const char* kDefaultDDCFile = "DisplayControl.DDC";
constexpr int kDefaultPointCount = 13;
constexpr float kDefaultPointStep = 6.6923075f;
constexpr int kMaxGridResolution = 10;

// Positions in ApplicationServices::grayScalePatchesCount.
int32_t grayCount() { return std::clamp(ApplicationServices::grayScalePatchesCount[0], 2, kMonMaxGrayLevels); }
// References into the shared patch-count array, so an assignment through them changes what other
// users of that array see.
int32_t& grayIterateBegin() { return ApplicationServices::grayScalePatchesCount[5]; }
int32_t& grayIterateEnd() { return ApplicationServices::grayScalePatchesCount[6]; }

void copyPath(char (&to)[256], const char* from) { std::snprintf(to, sizeof to, "%s", from ? from : ""); }

// Percent to 16 bits, cut off rather than rounded: 50 gives 32767. Values outside 0-100 are
// clamped first, since converting an out-of-range double to uint16_t is undefined.
uint16_t to16(float percent)
{
    const double v = std::clamp(double(percent) * 65535.0 / 100.0, 0.0, 65535.0);
    return uint16_t(v);
}

// Returns a curve owned by the caller, or null with *err set. The half-built curve is deleted
// here, so callers have nothing to clean up after a failure.
Curves* newChannelCurve(float gamma, int16_t* err)
{
    *err = 0;
    auto* curve = new Curves(0, gamma, 256, 255, err);
    if (*err) {
        delete curve;
        return nullptr;
    }
    return curve;
}

} // namespace

CalibrationConstants* getCalibrationConstants() { return &gCC; }

std::string MonCalibWorkingFile(const char* name) { return commonFolders::getUserTmpPath(name, true); }

void setCalibrationConstants(const CalibrationConstants* constants)
{
    if (constants)
        gCC = *constants;
}

// ---- calibration-points file ----

void DefaultCurves(Curves* curves[3], const char* path, int64_t* kinds, int64_t* pointCount, bool* black,
                   int32_t* gridResolution)
{
    (void)black; // no caller reads it
    // Loads the point positions of the three channel curves from the file, or a built-in set if it
    // can't be read. The curves become identities (y = x) in both cases. Each output pointer may
    // be null, and so may single curves or the whole array.
    if (!path || !*path)
        path = kDefaultPointsFile;
    if (kinds) {
        std::fill(kinds, kinds + kMonMaxCalPoints, 0);
        // The count is reset, and later filled from a file, just when kinds is given as well; the
        // fallback set below reports its count without kinds.
        if (pointCount)
            *pointCount = 0;
    }
    CollectData* data = nullptr;
    const int16_t read = CollectTheData(path, &data);
    if (read != 0 || !data) {
        // The reader may have left an object behind despite an error, so it is released on this
        // path too.
        delete data;
        float x[kDefaultPointCount];
        // Gives 0, 6.69, 13.38 and so on up to 73.6 for the twelfth point; the thirteenth is put
        // at exactly 100 so that the curve reaches full scale.
        for (int i = 0; i < kDefaultPointCount; ++i)
            x[i] = i == kDefaultPointCount - 1 ? 100.0f : kDefaultPointStep * float(i);
        for (int c = 0; c < 3 && curves; ++c)
            if (curves[c])
                curves[c]->mSetPoints(x, x, kDefaultPointCount);
        if (pointCount)
            *pointCount = kDefaultPointCount;
        return;
    }
    std::string comment;
    // The file's comment can carry the grid resolution as a leading number. Anything below 2
    // becomes 1, the primaries-only set, and 17 would become 10. Text that doesn't start with a
    // number leaves the caller's value alone.
    if (gridResolution && CollectTheComment(path, &comment) == 0 && !comment.empty()) {
        long value = 0;
        if (std::sscanf(comment.c_str(), "%ld", &value) == 1)
            *gridResolution = int32_t(value < 2 ? 1 : std::min<long>(value, kMaxGridResolution));
    }
    const int rows = data->mCount;
    // A file with no rows or more than kMonMaxCalPoints rows is ignored: the curves keep their
    // points, and x can't overflow.
    if (rows <= kMonMaxCalPoints && rows > 0) {
        float x[kMonMaxCalPoints];
        for (int r = 0; r < rows; ++r) {
            const G_COLOR& entry = data->mEntries[r];
            // The X column holds the point's position on the curve, not a measured colour. The
            // first letter of the row's name gives its kind, which mSetup uses to leave points out
            // of the validation list.
            x[r] = entry.XYZ.X;
            if (kinds)
                kinds[r] = entry.name[0] == 'L'   ? int64_t(kMonPointLightness)
                           : entry.name[0] == 'G' ? int64_t(kMonPointGray)
                                                  : int64_t(kMonPointPlain);
        }
        if (kinds && pointCount)
            *pointCount = rows;
        for (int c = 0; c < 3 && curves; ++c)
            if (curves[c])
                curves[c]->mSetPoints(x, x, rows);
    }
    delete data;
}

// ---- life cycle ----

MonCalib::MonCalib(const char* name, void* ownerData, const char* calPointsPath, float* unused)
{
    fMonCal.lumCount = 0;
    fMonCal.curveCount = 0;
    // Has to be set before mInit, which builds the channel curves with this gamma.
    fGamma = 1.0f;
    mInit(name, ownerData, calPointsPath, unused);
}

MonCalib::~MonCalib() { mDispose(); }

int16_t MonCalib::mInit(const char* name, void* ownerData, const char* calPointsPath, float*)
{
    // Hooks are cleared on each call, so they must be installed after mInit. Data sets and curves
    // from an earlier run are released before new ones are made.
    fWhiteValuesProc = nullptr;
    fRGB1Proc = nullptr;
    fBrightnessProc = nullptr;
    fContrastProc = nullptr;
    fWhitePointMeasureProc = nullptr;
    fSpectralScaleProc = nullptr;
    fSpectralProc = nullptr;
    fWhitePointSpectralProc = nullptr;
    fCancelProc = nullptr;
    fPauseProc = nullptr;
    fToleranceProc = nullptr;
    fTargetFailedProc = nullptr;
    delete fCalData;
    fCalData = nullptr;
    delete fProfData;
    fProfData = nullptr;

    int16_t err = 0;
    delete fLumCurve;
    fLumCurve = newChannelCurve(1.0f, &err);
    if (err)
        return err;
    for (auto*& curve : fMonCurves) {
        delete curve;
        // On failure the slot receives null, not a dangling pointer. mInit then returns before the
        // fields below are set; the constructor drops that error, but mSetup refuses to work
        // without all three curves.
        curve = newChannelCurve(fGamma, &err);
        if (err)
            return err;
    }

    copyPath(fName, name);
    fOwnerData = ownerData;
    fNumCalPatches = fNumProfPatches = fFirstProfPatch = fVal_Patches = 0;
    std::fill(std::begin(fDDCGains), std::end(fDDCGains), -1.0f);
    fDDCBrightness = fDDCAux = -1.0f;
    // The chromaticity of D50, in keeping with the D50 Lab white set below, until mSetWhitePoint
    // supplies another.
    fProfileWhitexy = fTargetWhitexy = {0.3457f, 0.3585f};
    // Negative values can't come from a real reading, so they mark the maximum white as not
    // measured yet; mSetup puts them back at the start of each set-up.
    fMaxWhite = {-1.0f, -1.0f, -1.0f};
    fLabWhite = kD50White;
    fRelativeBlack = true;
    fBlackLuminance = 0.0f;
    fContrastRatio = 0;
    fGrayBlackXYZ = fBlackXYZ = fBlackTarget = {0.0f, 0.0f, 0.0f};
    fGrayAimBlackY = -1.0f;
    fGrayAimFirstLevel = 0.0f;
    fCalibratedBlackXYZ = {0.0f, 0.0f, 0.0f};
    fGrayLUT.count = 0;
    fPrimariesxy[0] = {0.625f, 0.34f};
    fPrimariesxy[1] = {0.28f, 0.595f};
    fPrimariesxy[2] = {0.155f, 0.07f};
    for (XYZCol& reading : fPrimaryReadings)
        reading = {0.0f, 0.0f, 0.0f};
    fBrightnessScale = 3.5f;
    fContrastScale = 20.0f;
    fSpectralScale = 1.0f;
    fProfileReady = false;
    fLightnessCalibration = true;
    std::fill(std::begin(fPatchKinds), std::end(fPatchKinds), 0);
    fLastLab = {-1.0f, 0.0f, 0.0f};
    fNumDisplayControlCIEPoints = 0;
    fNumSkippedPoints = 0;

    copyPath(fCalPointsPath, kDefaultPointsFile);
    copyPath(fDDCPath, kDefaultDDCFile);
    fAuxPath[0] = 0;
    fProfDetailsPath[0] = 0;
    if (calPointsPath && *calPointsPath) {
        copyPath(fCalPointsPath, calPointsPath);
        copyPath(fDDCPath, calPointsPath);
        copyPath(fProfDetailsPath, calPointsPath);
        const size_t length = std::strlen(fDDCPath);
        // Overwrites the last three characters, so "points.CIE" becomes "points.DDC". This relies
        // on a three-letter extension.
        if (length >= 3)
            std::memcpy(fDDCPath + length - 3, "DDC", 3);
    }
    // "ProfDetails.txt" lies two folder levels above the points file.
    const char separator = std::strchr(fProfDetailsPath, ':') ? ':' : '/';
    // For "/cal/run/x/pts.CIE" the first cut leaves "/cal/run/x" and the second "/cal/run/",
    // giving "/cal/run/ProfDetails.txt". If the path has fewer than two separators the folder
    // becomes empty and the bare file name remains.
    char* last = std::strrchr(fProfDetailsPath, separator);
    if (last) {
        *last = 0;
        char* second = std::strrchr(fProfDetailsPath, separator);
        if (second)
            second[1] = 0;
        else
            fProfDetailsPath[0] = 0;
    } else {
        fProfDetailsPath[0] = 0;
    }
    const size_t used = std::strlen(fProfDetailsPath);
    std::snprintf(fProfDetailsPath + used, sizeof fProfDetailsPath - used, "%s", "ProfDetails.txt");
    return 0;
}

// Sets each pointer to null after releasing it, so a second call, for instance the destructor's,
// finds nothing left to free twice.
void MonCalib::mDispose()
{
    delete fCalData;
    fCalData = nullptr;
    delete fProfData;
    fProfData = nullptr;
    delete fLumCurve;
    fLumCurve = nullptr;
    for (auto*& curve : fMonCurves) {
        delete curve;
        curve = nullptr;
    }
    // The tables the plug-in computed into the engine's pointers are the engine's.
    UUPluginMonitor_DisposeVideoLUT(fVideoLUT);
    fVideoLUT = nullptr;
    UUPluginMonitor_DisposeVideoLUT(fMonitorLUT);
    fMonitorLUT = nullptr;
}

// ---- set-up and patches ----

int16_t MonCalib::mCreateGrayScale()
{
    // Fills the calibration set in a fixed layout: the grey scale from white down to black, a
    // second white, then the curve points from highest to lowest. mSetup and mMeasurement find
    // entries by these positions, so the order can't change here alone.
    if (!fCalData || !fMonCurves[0])
        return kMonCalErrMissing;
    const int32_t n = grayCount();
    for (int32_t i = 0; i < n && i < fCalData->mCount; ++i) {
        // With n = 5 the levels are 100, 75, 50, 25 and 0. grayCount never returns less than 2,
        // which keeps n - 1 from being zero.
        const double level = 100.0 - double(i) * 100.0 / double(n - 1);
        G_COLOR& entry = fCalData->mEntries[i];
        entry.device[0] = entry.device[1] = entry.device[2] = float(level);
        // The table runs the other way, from black to white, so entry 0 is the darkest level.
        // mMeasurement later fills in the measured luminance at the same reversed slot.
        fGrayLUT.entry[n - 1 - i].output = float(level);
    }
    fGrayLUT.count = int16_t(n);
    DefaultCurves(fMonCurves, fCalPointsPath, nullptr, nullptr, nullptr, nullptr);
    if (n < fCalData->mCount) {
        G_COLOR& white = fCalData->mEntries[n];
        white.device[0] = white.device[1] = white.device[2] = 100.0f;
    }
    const int points = fMonCurves[0]->mNumPoints;
    for (int j = 0; j < points && n + 1 + j < fCalData->mCount; ++j) {
        G_COLOR& entry = fCalData->mEntries[n + 1 + j];
        // The curve stores its points in ascending order, so they are read from the end: j = 0
        // takes the highest.
        const float x = fMonCurves[0]->mPointX[points - 1 - j];
        entry.device[0] = entry.device[1] = entry.device[2] = x;
    }
    return 0;
}

int16_t MonCalib::mCreateProfilePoints(int32_t n)
{
    if (!fProfData)
        return kMonCalErrMissing;
    // Resolution 1 means no grid at all, just the three full primaries, so this set contains no
    // black patch.
    if (n <= 1) {
        const float primaries[3][3] = {{100, 0, 0}, {0, 100, 0}, {0, 0, 100}};
        for (int p = 0; p < 3 && p < fProfData->mCount; ++p)
            std::copy(primaries[p], primaries[p] + 3, fProfData->mEntries[p].device);
        return 0;
    }
    const double step = 100.0 / double(n - 1);
    int32_t index = 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n && index < fProfData->mCount; ++k, ++index) {
                float* device = fProfData->mEntries[index].device;
                // Blue changes fastest and red slowest, from white down to black. With n = 3 the
                // patch at index 5 has i = 0, j = 1 and k = 2, which is 100, 50, 0. The last patch
                // is black.
                device[0] = float(100.0 - step * i);
                device[1] = float(100.0 - step * j);
                device[2] = float(100.0 - step * k);
            }
    return 0;
}

// Builds the patch sets in table order: calibration, profile, then validation. The curves come
// first because their number of points decides the size of the calibration set. Either data set is
// replaced on the way, so readings from an earlier run are gone.
int16_t MonCalib::mSetup(MonDevice*, long* count, RGB16Col* patchTable, bool setCalibration, bool keepCurves)
{
    fMaxWhite = {-1.0f, -1.0f, -1.0f};
    fNumSkippedPoints = 0;
    if (!fMonCurves[0] || !fMonCurves[1] || !fMonCurves[2])
        return kMonCalErrMissing;
    if (!keepCurves)
        DefaultCurves(fMonCurves, fCalPointsPath, fPatchKinds, &fNumDisplayControlCIEPoints, nullptr, &fProfileGridRes);
    std::fprintf(stderr, "&&&& \tgfProfileGridRes=%d   fProfileGridRes=%d   fMonCurves[0]->fC_ncpoints=%d\n",
                 gfProfileGridRes, fProfileGridRes, int(fMonCurves[0]->mNumPoints));
    // Comes after DefaultCurves on purpose, so that a global value other than 0 wins over the one
    // from the points file.
    if (gfProfileGridRes != 0)
        fProfileGridRes = gfProfileGridRes;
    const int32_t gridRes = std::clamp(fProfileGridRes, 1, kMaxGridResolution);

    // Calibration set: grey scale, second white, curve points.
    const int32_t grays = grayCount();
    const int32_t points = std::clamp<int32_t>(fMonCurves[0]->mNumPoints, 0, kMonMaxCalPoints);
    const int32_t calCount = grays + points + 1;
    // With 11 greys, 13 points and resolution 2 there are 25 calibration and 8 profile patches.
    // The test below adds the largest possible validation list, so later appends can't run past a
    // caller's table of kMonPatchTableSize entries.
    const int32_t profCount = gridRes == 1 ? 3 : gridRes * gridRes * gridRes;
    // Kept curve points + R, G, B, K at most.
    if (calCount + profCount + points + 4 > kMonPatchTableSize)
        return kMonCalErrMissing;

    delete fCalData;
    fCalData = new CollectData;
    if (int16_t err = fCalData->mAllocate(calCount))
        return err;
    fNumCalPatches = int16_t(fCalData->mCount);
    // The last index of the curve points, inclusive: a begin of 12 with 13 points gives 24. It
    // goes into the shared patch-count array, so it holds for code outside this engine too.
    grayIterateEnd() = grayIterateBegin() + points - 1;
    std::fprintf(stderr, "kGrayIterateEnd=%d\n", grayIterateEnd());
    fCalData->mDeviceSpace = kSigRGB;
    fCalData->mDeviceChannels = 3;
    // The entries need their device values before the loop below copies them into the patch table.
    if (int16_t err = mCreateGrayScale())
        return err;

    long total = 0;
    auto append = [&](uint16_t r, uint16_t g, uint16_t b) {
        // Without a table the patches are still counted, so a caller can ask for the number alone.
        if (patchTable)
            patchTable[total] = RGB16Col{r, g, b};
        ++total;
    };
    for (int32_t i = 0; i < fCalData->mCount; ++i) {
        const float* d = fCalData->mEntries[i].device;
        append(to16(d[0]), to16(d[1]), to16(d[2]));
    }

    // Profile set: the RGB grid.
    delete fProfData;
    fProfData = new CollectData;
    if (int16_t err = fProfData->mAllocate(profCount))
        return err;
    fProfData->mDeviceSpace = kSigRGB;
    fProfData->mDeviceChannels = 3;
    if (int16_t err = mCreateProfilePoints(gridRes))
        return err;
    fNumProfPatches = int16_t(fProfData->mCount);
    // The total at this moment is the number of calibration patches, and so the table index of the
    // first profile patch.
    fFirstProfPatch = int16_t(total);
    for (int32_t i = 0; i < fProfData->mCount; ++i) {
        G_COLOR& entry = fProfData->mEntries[i];
        std::snprintf(entry.name, sizeof entry.name, "%d", int(i + 1));
        append(to16(entry.device[0]), to16(entry.device[1]), to16(entry.device[2]));
    }

    // Validation list: the curve points, highest first, without the lowest, and without
    // the 'L' and 'G' points unless they are asked for.
    int32_t kept = 0;
    // The condition j + 1 < points leaves out the lowest point, which comes last in this order.
    // The black patch appended below covers that end.
    for (int32_t j = 0; j + 1 < points; ++j) {
        // Kinds are stored in the file's ascending order but the entries in descending order, so
        // two indexes are needed: with 13 points, j = 0 pairs kind 12 with the first entry after
        // the second white.
        const int32_t pointIndex = points - 1 - j;
        const int64_t kind = fPatchKinds[pointIndex];
        if ((kind == kMonPointLightness || kind == kMonPointGray) &&
            !ApplicationServices::includeLPatchesToValidationList) {
            ++fNumSkippedPoints;
            continue;
        }
        const float* d = fCalData->mEntries[grays + 1 + j].device;
        append(to16(d[0]), to16(d[1]), to16(d[2]));
        ++kept;
    }
    // Changes from the number of rows in the file to the number of points kept for validation: 13
    // points with 2 skipped leave 10, and with the four patches below fVal_Patches becomes 14.
    fNumDisplayControlCIEPoints = std::max<int64_t>(0, points - 1 - fNumSkippedPoints);
    append(65535, 0, 0);
    append(0, 65535, 0);
    append(0, 0, 65535);
    append(0, 0, 0);
    fVal_Patches = int16_t(kept + 4);
    std::fprintf(stderr, "&&&& \ttotalPatches=%ld   fNumDisplayControlCIEPoints=%ld   fVal_Patches=%d\n", total,
                 long(fNumDisplayControlCIEPoints), int(fVal_Patches));
    if (count)
        *count = total;
    // Sending the curves to the monitor comes last, when the curves and both patch sets are
    // complete.
    if (setCalibration)
        return mSetCalibration(nullptr, 0);
    return 0;
}

void MonCalib::mSetPatches(int16_t kind, long* first, long* end) const
{
    // The result is a half-open range, so end is one past the last patch. An unknown kind gives
    // just patch 0.
    long from = 0, to = 1;
    switch (kind) {
    case 0: to = fNumCalPatches; break;
    case 1:
    case 2: to = fNumCalPatches + fNumProfPatches; break;
    case 4:
        // Validation patches follow both other sets. With 25 calibration, 8 profile and 14
        // validation patches the range is 33 to 47.
        from = fNumCalPatches + fNumProfPatches;
        to = from + fVal_Patches;
        break;
    case 5: to = ApplicationServices::grayScalePatchesCount[0] + 3; break;
    default: break;
    }
    if (first)
        *first = from;
    if (end)
        *end = to;
}

void MonCalib::mSetCalPointsFile(const char* pointsPath, const char* ddcPath, const char* auxPath,
                                 const char* profDetailsPath)
{
    // A null path leaves the stored one as it is, while an empty string replaces it.
    if (pointsPath)
        copyPath(fCalPointsPath, pointsPath);
    if (ddcPath)
        copyPath(fDDCPath, ddcPath);
    if (auxPath)
        copyPath(fAuxPath, auxPath);
    if (profDetailsPath)
        copyPath(fProfDetailsPath, profDetailsPath);
}

// Stores a reading under its index in the patch table mSetup built: calibration entries first,
// then profile entries. It also derives the primaries, the black and the grey table, and writes
// the measured target after the last profile patch.
int16_t MonCalib::mMeasurement(const RGB16Col* patchRGB, const XYZCol* xyz, LABCol* labOut, const SPECTRUM* spectrum,
                               long index)
{
    if (!xyz)
        return kMonCalErrMissing;
    LABCol lab{};
    // Lab is relative to fLabWhite, so the white must be set through mSetWhiteForConv or
    // mSetWhitePoint before patches are recorded. Values stored earlier aren't recomputed when it
    // changes.
    XYZ2Lab(*xyz, &lab, fLabWhite);
    if (labOut)
        *labOut = lab;
    fLastXYZ = *xyz;
    fLastLab = lab;
    gMonCalibLogs.printf("RGB-XYZ-Lab\t%3d\t%3d\t%3d\t%5.4f\t%5.4f\t%5.4f\t%5.4f\t%5.4f\t%5.4f\n", int(fCurRGB[0]),
                         int(fCurRGB[1]), int(fCurRGB[2]), xyz->X, xyz->Y, xyz->Z, lab.L, lab.a, lab.b);
    // Validation patches lie beyond this range and get the error, but fLastXYZ, fLastLab and
    // *labOut are already up to date by then.
    if (index < 0 || index >= long(fNumCalPatches) + long(fNumProfPatches))
        return kMonCalErrMissing;
    if (index < fNumCalPatches) {
        if (fCalData && index < fCalData->mCount)
            fCalData->mEntries[index].XYZ = *xyz;
    } else if (fProfData) {
        const long p = index - fNumCalPatches;
        if (p < fProfData->mCount) {
            G_COLOR& entry = fProfData->mEntries[p];
            entry.XYZ = *xyz;
            if (spectrum)
                entry.spectrum = *spectrum;
        }
        if (patchRGB) {
            // Primaries and black are recognised by their exact 16-bit values, not by position, so
            // this works for the grid as well as for the primaries-only set.
            const RGB16Col c = *patchRGB;
            auto setPrimary = [&](int which, XYZCol& to, SPECTRUM& toSpectrum) {
                float x = 0, y = 0, Y = 0;
                const float sum = xyz->X + xyz->Y + xyz->Z;
                // A zero reading has no chromaticity, so the previous one is kept while the
                // reading itself is still stored.
                if (sum > 0.0f) {
                    XYZ2xyY(xyz->X, xyz->Y, xyz->Z, &x, &y, &Y);
                    fPrimariesxy[which] = {x, y};
                }
                fPrimaryReadings[which] = *xyz;
                to = *xyz;
                if (spectrum)
                    toSpectrum = *spectrum;
            };
            if (c.R == 65535 && c.G == 0 && c.B == 0)
                setPrimary(0, fRedXYZ, fRedSpectrum);
            else if (c.R == 0 && c.G == 65535 && c.B == 0)
                setPrimary(1, fGreenXYZ, fGreenSpectrum);
            else if (c.R == 0 && c.G == 0 && c.B == 65535)
                setPrimary(2, fBlueXYZ, fBlueSpectrum);
            else if (c.R == 0 && c.G == 0 && c.B == 0) {
                fBlackXYZ = *xyz;
                fCalibratedBlackXYZ = *xyz;
                fBlackLab = lab;
                if (spectrum)
                    fBlackSpectrum = *spectrum;
            }
        }
        if (index == long(fNumCalPatches) + long(fNumProfPatches) - 1 && fCalData) {
            // The measured target: the grid, then the grey scale and the second white, on
            // the 0-255 scale. It is written from a copy so that a repeated last patch
            // writes the same file again instead of growing and rescaling the set.
            CollectData target;
            if (int16_t err = fProfData->mCopy(&target))
                return err;
            const int32_t grid = target.mCount;
            // Takes the curve points off the end of the calibration set, leaving the greys and the
            // second white: 25 entries with 13 points give 12. The curves must still have the
            // number of points they had in mSetup.
            const int32_t extra = std::max<int32_t>(0, fCalData->mCount - fMonCurves[0]->mNumPoints);
            if (int16_t err = target.mAppend(grid + extra))
                return err;
            for (int32_t i = 0; i < extra; ++i) {
                target.mEntries[grid + i] = fCalData->mEntries[i];
                // Numbering continues after the grid, so with 8 grid patches the first grey is
                // named "9".
                std::snprintf(target.mEntries[grid + i].name, kEntryNameLength, "%d", int(grid + i + 1));
            }
            for (int32_t i = 0; i < target.mCount; ++i)
                for (int c = 0; c < 3; ++c)
                    target.mEntries[i].device[c] *= 2.55f;
            target.mDeviceSpace = kSigRGB;
            target.mDeviceChannels = 3;
            target.mMeasSpace = kSigXYZ;
            target.mMeasChannels = 3;
            const std::string path = MonCalibWorkingFile("MonData.CIE");
            if (int16_t err = target.mSave(path.c_str(), kSaveSampleID | kSaveRGB | kSaveXYZ, 0, nullptr))
                return err;
        }
    }
    const int32_t grays = grayCount();
    if (index < grays) {
        // Patches arrive from white to black while the tables run from black to white. With 11
        // greys, patch 0 goes to slot 10 and joins the output level that mCreateGrayScale put
        // there.
        const long slot = grays - 1 - index;
        fGrayLab[slot] = lab;
        fGrayLUT.entry[slot].input = xyz->Y;
        // The last grey is black. A black patch in the profile set later replaces fBlackXYZ and
        // fBlackLab, whereas fGrayBlackXYZ keeps this reading.
        if (index == grays - 1) {
            fGrayBlackXYZ = *xyz;
            fBlackXYZ = *xyz;
            fBlackLab = lab;
        }
    }
    return 0;
}

// ---- white point ----

int16_t MonCalib::mSetWhitePoint(float x, float y)
{
    // Sets profile and target chromaticity together and puts both whites at Y = 100.
    // mSetWhiteForConv afterwards brings in the measured luminance without touching the
    // chromaticity.
    fProfileWhitexy = fTargetWhitexy = {x, y};
    XYZCol white{};
    xyY2XYZ(x, y, 100.0f, &white.X, &white.Y, &white.Z);
    fLabWhite = fWhiteForConv = white;
    return 0;
}

int16_t MonCalib::mGetWhitePoint(XYZCol* white) const
{
    if (white)
        *white = fWhiteForConv;
    return 0;
}

int16_t MonCalib::mSetWhiteForConv(const XYZCol* measuredWhite)
{
    if (!measuredWhite)
        return kMonCalErrMissing;
    // A very dark white is reported but still used. The messages come first so that they can show
    // the old Lab white before it is replaced.
    if (measuredWhite->Y <= 1.0f) {
        std::fprintf(stderr, "\nERROR! White for Conv. xyz: \t%4.1f\t%4.1f\t%4.1f\n", fLabWhite.X, fLabWhite.Y,
                     fLabWhite.Z);
        std::fprintf(stderr, "\nERROR! White . xyz: \t%4.1f\t%4.1f\t%4.1f\n", measuredWhite->X, measuredWhite->Y,
                     measuredWhite->Z);
    }
    XYZCol white{};
    // Just the luminance of the reading counts; its X and Z are ignored and the chromaticity is
    // that of the target. Lab values therefore refer to the aimed-at white, not to the one on the
    // display.
    xyY2XYZ(fTargetWhitexy.x, fTargetWhitexy.y, measuredWhite->Y, &white.X, &white.Y, &white.Z);
    fWhiteForConv = fLabWhite = white;
    std::fprintf(stderr, "\nWhite for Conv. xyz: \t%4.1f\t%4.1f\t%4.1f\n", white.X, white.Y, white.Z);
    return 0;
}

// ---- curves ----

void MonCalib::mGetAllCurves(Curves* red, Curves* green, Curves* blue)
{
    Curves* to[3] = {red, green, blue};
    for (int c = 0; c < 3; ++c) {
        Curves* curve = fMonCurves[c];
        if (!curve)
            continue;
        // Moves the end scale into the points without changing the effective curve: with an end of
        // 80, a point at 50 becomes 40 and the scale 100. The engine's own curves are changed as
        // well, even where the caller passes null.
        const float end = curve->mOutScaleMax;
        for (int i = 0; i < curve->mNumPoints; ++i)
            curve->mPointY[i] *= end / 100.0f;
        curve->mOutScaleMax = 100.0f;
        if (to[c])
            curve->mCopy(*to[c]);
    }
}

// The counterpart of mGetAllCurves: it takes the caller's curves and moves their top value back
// into the end scale, shifted by delta. Where a curve is null the engine's own is used. Nothing is
// sent to the monitor here.
void MonCalib::mRecalcAllCurves(Curves* red, Curves* green, Curves* blue, float redDelta, float greenDelta,
                                float blueDelta)
{
    Curves* from[3] = {red, green, blue};
    const float delta[3] = {redDelta, greenDelta, blueDelta};
    for (int c = 0; c < 3; ++c) {
        Curves* curve = fMonCurves[c];
        if (!curve)
            continue;
        if (from[c])
            from[c]->mCopy(*curve);
        if (curve->mNumPoints <= 0)
            continue;
        // With a last point of 80 and a delta of -2 the scale becomes 78 and the points are
        // stretched by 100/80, so the last one is 100 and the effective top 78. A last point of 0
        // can't be stretched and leaves the points alone.
        const float d = curve->mPointY[curve->mNumPoints - 1];
        curve->mOutScaleMax = d + delta[c];
        if (d != 0.0f)
            for (int i = 0; i < curve->mNumPoints; ++i)
                curve->mPointY[i] *= 100.0f / d;
    }
}

int16_t MonCalib::mGetCurveEndpoints(float* red, float* green, float* blue) const
{
    float* out[3] = {red, green, blue};
    for (int c = 0; c < 3; ++c) {
        const Curves* curve = fMonCurves[c];
        if (!curve || !out[c])
            continue;
        // The top of a curve can be held in two places. A scale below 100 is itself the end value;
        // at 100 or more the last point is.
        if (curve->mOutScaleMax < 100.0f || curve->mNumPoints <= 0)
            *out[c] = curve->mOutScaleMax;
        else
            *out[c] = curve->mPointY[curve->mNumPoints - 1];
    }
    return 0;
}

int16_t MonCalib::mSetCurveEndpoints(MonDevice*, float red, float green, float blue)
{
    const float value[3] = {red, green, blue};
    for (int c = 0; c < 3; ++c) {
        Curves* curve = fMonCurves[c];
        if (!curve)
            continue;
        // Writes to the same place mGetCurveEndpoints reads from. In the second form all points
        // are scaled together to keep the shape: a last point of 80 and a new value of 60 multiply
        // each by 0.75.
        if (curve->mOutScaleMax < 100.0f || curve->mNumPoints <= 0) {
            curve->mOutScaleMax = value[c];
            continue;
        }
        const float last = curve->mPointY[curve->mNumPoints - 1];
        if (last == 0.0f)
            continue;
        const float scale = value[c] / last;
        for (int i = 0; i < curve->mNumPoints; ++i)
            curve->mPointY[i] *= scale;
    }
    return mSetCalibration(nullptr, 0);
}

int16_t MonCalib::mGetLumCurve(Curves** curve)
{
    if (!curve || !fLumCurve)
        return kMonCalErrMissing;
    // A null pointer on entry gets a new curve that the caller then owns; an existing curve is
    // overwritten and stays the caller's.
    if (!*curve) {
        int16_t err = 0;
        *curve = newChannelCurve(1.0f, &err);
        if (err)
            return err;
    }
    fLumCurve->mCopy(**curve);
    return 0;
}

int16_t MonCalib::mResetLumCurve()
{
    int16_t err = 0;
    Curves* curve = newChannelCurve(1.0f, &err);
    if (err)
        return err;
    // The old curve is deleted once its replacement exists, so a failure leaves the engine with a
    // usable curve.
    delete fLumCurve;
    fLumCurve = curve;
    return 0;
}

int16_t MonCalib::mResetAllCurves(MonDevice*)
{
    for (auto*& curve : fMonCurves) {
        int16_t err = 0;
        // Replaced channel by channel. If one fails, the channels before it are already reset, the
        // others keep their old curves and the monitor isn't updated.
        Curves* fresh = newChannelCurve(fGamma, &err);
        if (err)
            return err;
        delete curve;
        curve = fresh;
    }
    // Passes no grid resolution, so a reset of the curves can't change the size of the profile
    // set.
    DefaultCurves(fMonCurves, fCalPointsPath, fPatchKinds, &fNumDisplayControlCIEPoints, nullptr, nullptr);
    return mSetCalibration(nullptr, 0);
}

// ---- monitor plug-in ----

int16_t MonCalib::mSetCalibration(MonDevice*, int16_t mode)
{
    // Read first, so that fields not written below keep the monitor's present values. Called
    // later, it could overwrite the curves copied in here.
    if (fPlugin)
        fPlugin->mGetCurrentValues(&fMonCal);
    if (fLumCurve) {
        // Clamped to the fixed arrays of fMonCal; further points of a longer curve are left out of
        // the record.
        const int count = std::clamp<int>(fLumCurve->mNumPoints, 0, kMonCalLumPoints);
        fMonCal.lumCount = int16_t(count);
        for (int i = 0; i < count; ++i) {
            fMonCal.lumX[i] = fLumCurve->mPointX[i];
            fMonCal.lumY[i] = fLumCurve->mPointY[i];
        }
    }
    if (fMonCurves[0])
        fMonCal.curveCount = int16_t(std::clamp<int>(fMonCurves[0]->mNumPoints, 0, kMonCalCurvePoints));
    for (int c = 0; c < 3; ++c) {
        const Curves* curve = fMonCurves[c];
        if (!curve)
            continue;
        fMonCal.gamma[c] = curve->mGamma;
        const int count = std::clamp<int>(curve->mNumPoints, 0, kMonCalCurvePoints);
        for (int i = 0; i < count; ++i) {
            fMonCal.curveX[c][i] = curve->mPointX[i];
            // The record has no end scale, so it is multiplied in: a point at 50 with a scale of
            // 80 is stored as 40.
            fMonCal.curveY[c][i] = curve->mPointY[i] * curve->mOutScaleMax / 100.0f;
        }
    }
    if (fPlugin)
        return mSetPluginCalibration(mode);
    gMonCalibLogs.printf("NO MONITOR CALIBRATION PLUGIN-------------\n");
    return 0;
}

int16_t MonCalib::mSetPluginCalibration(int16_t mode)
{
    // A plug-in without the three video tables counts as success, since there is nothing to load.
    if (!fPlugin || !fPlugin->mHasFeature(kMONFeature_3VideoLUTs))
        return 0;
    if (!fLumCurve || !fMonCurves[0] || !fMonCurves[1] || !fMonCurves[2])
        return kMonCalErrMissing;
    // The curves have to be computed from their points before the plug-in gets them, or it would
    // work with results from before the last change.
    fLumCurve->mCompute();
    for (auto* curve : fMonCurves)
        curve->mCompute();
    // The plug-in puts its tables into the two pointers; they stay with the engine, and mDispose
    // releases them.
    return int16_t(fPlugin->mCalcSetLUTs(fMonCurves, fLumCurve, &fVideoLUT, &fMonitorLUT, mode));
}

void MonCalib::mCheckPluginFeatures()
{
    // Without a plug-in the flag keeps its previous value.
    if (fPlugin)
        fNoVideoLUTs = !fPlugin->mHasFeature(kMONFeature_3VideoLUTs);
}

int16_t MonCalib::mCalibrationStart(int16_t value) { return fPlugin ? int16_t(fPlugin->mCalibrationStart(value)) : 0; }

int16_t MonCalib::mBrightnessStart()
{
    // A missing plug-in or control yields 0, the same as success, so callers can start each
    // control without asking first. The contrast and gain versions follow the same rule.
    return fPlugin && fPlugin->mHasFeature(kMONFeature_Brightness) ? int16_t(fPlugin->mSetBrightnessStart()) : 0;
}

int16_t MonCalib::mContrastStart()
{
    return fPlugin && fPlugin->mHasFeature(kMONFeature_Contrast) ? int16_t(fPlugin->mSetContrastStart()) : 0;
}

int16_t MonCalib::mRGBStart()
{
    return fPlugin && fPlugin->mHasFeature(kMONFeature_Gains) ? int16_t(fPlugin->mSetRGBStart()) : 0;
}

int16_t MonCalib::mSetPluginIncBrightness(float step)
{
    // Either of the two features is enough here, whereas mBrightnessStart insists on the first.
    if (fPlugin && (fPlugin->mHasFeature(kMONFeature_Brightness) || fPlugin->mHasFeature(kMONFeature_canSetBrightness)))
        return int16_t(fPlugin->mIncBrightness(step));
    return 0;
}

// ---- hooks ----

void MonCalib::mSetWhiteValuesProc(MonWhiteValuesProc proc, void* data)
{
    // All hooks with a data argument share fProcData, so the setter called last decides what each
    // of them receives. They must therefore be installed with the same data pointer.
    fWhiteValuesProc = proc;
    fProcData = data;
}
void MonCalib::mSetRGB1Proc(MonRGB1Proc proc) { fRGB1Proc = proc; }
void MonCalib::mSetBrightnessProc(MonValueProc proc, void* data)
{
    fBrightnessProc = proc;
    fProcData = data;
}
void MonCalib::mSetContrastProc(MonValueProc proc, void* data)
{
    fContrastProc = proc;
    fProcData = data;
}
void MonCalib::mSetWhitePointMeasureProc(MonWhitePointMeasureProc proc, void* data)
{
    fWhitePointMeasureProc = proc;
    fProcData = data;
}
void MonCalib::mSpectralScaleProc(MonSpectralScaleProc proc) { fSpectralScaleProc = proc; }
void MonCalib::mSpectralProc(MonSpectralProc proc) { fSpectralProc = proc; }
void MonCalib::mSetWhitePointSpectralProc(MonWhiteSpectrumProc proc, void* data)
{
    fWhitePointSpectralProc = proc;
    fProcData = data;
}
void MonCalib::mCancelProc(MonCancelProc proc) { fCancelProc = proc; }
void MonCalib::mPauseProc(MonPauseProc proc) { fPauseProc = proc; }
void MonCalib::mTargetProcs(MonToleranceProc tolerance, MonTargetFailedProc failed)
{
    fToleranceProc = tolerance;
    fTargetFailedProc = failed;
}
void MonCalib::mSetLightnessCalibration(bool flag) { fLightnessCalibration = flag; }

// ---- measuring helpers shared by the loops ----

bool MonCalib::mCancelled() { return fCancelProc && fCancelProc(); }

// Returns true if the user cancels during the pause, false once it is over or if there was none.
// The sleep keeps the loop from spinning, and the cancel hook is asked on each round so that a
// pause can still be left.
bool MonCalib::mWaitWhilePaused()
{
    while (fPauseProc && fPauseProc() != 0) {
        if (mCancelled())
            return true;
        ApplicationServices::sleep(10);
    }
    return false;
}

// Loops until the instrument reports state 4, a finished measurement, or state 5, which also
// returns 0 but sets *stopped. Callers must check *stopped before they use the patch.
int16_t MonCalib::mWaitForMeasurement(Patch_def* patch, bool* stopped)
{
    *stopped = false;
    for (;;) {
        short state = 0;
        if (const short err = MT_GetDeviceMessage(patch, &state))
            return err;
        if (state == 4)
            return 0;
        if (state == 5) {
            *stopped = true;
            return 0;
        }
        // Asked after the message, so a measurement that finishes in the same round is still
        // delivered rather than dropped.
        if (mCancelled())
            return kMonCalErrCancelled;
    }
}

bool MonCalib::mReportMeasurement(const Patch_def& patch, LABCol* lab, bool whiteValues)
{
    // Lab is computed before the hooks run because the record below carries it. The result true
    // means cancelled, and in that case the spectral hook is skipped although the white values may
    // already have been reported.
    XYZ2Lab(patch.xyz, lab, fLabWhite);
    if (whiteValues)
        mUpdateWhite(&patch.xyz);
    if (mCancelled())
        return true;
    if (fSpectralProc) {
        // The record lives on the stack, so the hook has to copy whatever it wants to keep after
        // it returns.
        MonPatchRecord record;
        record.xyz = patch.xyz;
        record.lab = *lab;
        record.device[0] = fCurRGB[0];
        record.device[1] = fCurRGB[1];
        record.device[2] = fCurRGB[2];
        record.device[3] = -1.0f;
        record.spectrum = patch.spectrum;
        fSpectralProc(&record);
    }
    return false;
}

int16_t MonCalib::mUpdateWhite(const XYZCol* xyz)
{
    if (!xyz || !fWhiteValuesProc)
        return 0;
    // Starts as x = y = 0 with the measured luminance, which is what the hook receives for a
    // reading of zero, where the chromaticity can't be computed.
    float xyY[3] = {0.0f, 0.0f, xyz->Y};
    if (xyz->X + xyz->Y + xyz->Z > 0.0f)
        XYZ2xyY(xyz->X, xyz->Y, xyz->Z, &xyY[0], &xyY[1], &xyY[2]);
    LABCol lab{};
    XYZ2Lab(*xyz, &lab, fLabWhite);
    return fWhiteValuesProc(fProcData, xyz, xyY, &lab);
}
