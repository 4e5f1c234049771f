// Spectral data from printer profiles: target extraction, preparation of the measured grid,
// the printer model's spectral tables, and the XYZ-to-spectrum service with its band search.
#include "Profiling/SpFromP.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "Profiling/ChartGrids.h"
#include "Profiling/deltaE.h"
#include "Profiling/iccTagEncoders.h"
#include "foundation/HandyServices.h"
#include "foundation/logz.h"

// Default for the XYZ2Spectral overload without a switch: when true, the profile-based conversion
// is tried first and the band search is only the fallback.
bool fUseSpectralProfile = true;
// Shared converter, created on the first XYZ2Spectral call that asks for the profile. XYZ2Spectral
// keeps it even if its initialisation failed, so later calls go straight to the band search
// instead of preparing the profile again.
SpFromP* fSpFromP = nullptr;

namespace {

logz gSpectralLog("spectral", "", true);

// ICC tag data opens with a 4-byte type signature and 4 reserved bytes; the payload follows.
constexpr uint32_t kTypeHeaderBytes = 8;
constexpr int kModelStart = 400, kModelEnd = 700, kModelStep = 10;
constexpr int kModelValues = (kModelEnd - kModelStart) / kModelStep + 1; // 31
constexpr float kXYZ16Step = 0.0030518044f;                              // 200 / 65535
constexpr float kMaxDeltaE = 10.0f;

// Which caller prepares the target: the steps differ a little.
enum class Form { grid, list, converter };

// The prepared target and the model built on it, released together.
struct Prepared {
    // Declaration order matters: members are destroyed in reverse, so the model goes before the
    // data set it reads.
    std::unique_ptr<CollectData> data;
    PROF_STRUCTURE description;
    std::unique_ptr<ICC_PrProf_DATA> profile;
    std::unique_ptr<CLUT_Data> model;
};

// A new, empty file of a unique name in the per-user "Profiles" temporary folder: an
// extraction never reads what an earlier one (or anyone else) left at a fixed path.
std::string uniqueTempFile(const std::string& stem, const char* suffix)
{
    const std::string folder = commonFolders::getUserTmpPath("Profiles");
    std::string name = stem.empty() ? "KXS" : stem;
    // Separators in the stem become underscores, so the name cannot point into another folder.
    for (char& c : name)
        if (c == '/' || c == '\\')
            c = '_';
    std::string pattern = folder + name + "-XXXXXX" + suffix;
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // mkstemps needs the suffix length to find the six X characters in front of it. It creates the
    // file as well as naming it, so the descriptor can be closed at once and the file reopened
    // later by path. An empty string tells the caller that creation failed.
    const int fd = mkstemps(buffer.data(), int(std::strlen(suffix)));
    if (fd < 0)
        return std::string();
    close(fd);
    return std::string(buffer.data());
}

// Removes the temporary files of one extraction when it goes out of scope.
struct TempFiles {
    std::vector<std::string> paths;
    ~TempFiles()
    {
        for (const std::string& p : paths)
            if (!p.empty())
                unlink(p.c_str());
    }
};

// Writes the profile's target to targetPath ("targ"), or its measurement half there and its
// device half to devicePath ("CIED" and "DevD"). 0; the layer's codes; -1 for a data colour
// space other than CMYK, Lab or RGB; the code of the last dump when nothing was extracted.
int16_t extractTarget(const char* profilePath, const std::string& targetPath, const std::string& devicePath)
{
    CMProfileLocation location{};
    location.locType = cmPathBasedProfile;
    std::snprintf(location.path, sizeof location.path, "%s", profilePath ? profilePath : "");
    CMProfileRef profile = nullptr;
    if (const int32_t err = commonCMOpenProfile(&profile, &location))
        return int16_t(err);
    icHeader header{};
    int16_t result = int16_t(commonCMGetProfileHeader(profile, &header));
    // From here on a failure only sets result and skips the later steps, so the profile is still
    // closed at the end.
    if (result == 0) {
        const uint32_t space = gCMS.adjustColorSpace(header.colorSpace);
        if (space != kSigCMYK && space != kSigLab && space != kSigRGB)
            result = kSpErrUnusable;
    }
    // A whole target in one tag is preferred; the two halves are tried only when that dump fails.
    // The status of the device half is ignored: without it devicePath keeps whatever it held, and
    // prepareModel opens that file only if the first one leaves a colour space blank.
    if (result == 0 && dumpProfileTag(profile, kTagTarg, targetPath.c_str()) != 0) {
        result = dumpProfileTag(profile, kTagCIED, targetPath.c_str());
        if (result == 0)
            dumpProfileTag(profile, kTagDevD, devicePath.c_str());
    }
    commonCMCloseProfile(profile);
    return result;
}

// Keeps the patches whose fifth channel is exactly 0 and makes the set a CMYK set.
void dropExtraInkPatches(CollectData& set)
{
    // Compacts in place: kept never exceeds i, so no entry is overwritten before it has been read.
    // With fifth channels 0, 20, 0 the third entry moves to index 1 and the count becomes 2.
    int32_t kept = 0;
    for (int32_t i = 0; i < set.mCount; ++i)
        if (set.mEntries[i].device[4] == 0.0f) {
            if (kept != i)
                set.mEntries[kept] = set.mEntries[i];
            ++kept;
        }
    set.mCount = kept;
    set.mDeviceSpace = kSigCMYK;
    set.mDeviceChannels = 4;
}

// Reads, merges, converts, smooths and models a target; any non-zero status ends it.
int16_t prepareModel(const char* targetPath, const char* devicePath, Form form, bool normalise, Prepared* out)
{
    const SPECTRUM none = {0, 0, 0, {}}; // empty: every recomputation uses D50
    out->data = std::make_unique<CollectData>();
    CollectData* data = out->data.get();
    if (const int16_t err = CollectTheData(targetPath, &data))
        return err;

    // A blank device or measurement space means the first file held only one half of the target.
    // The other half is read from devicePath and merged; everything below works on data alone.
    if (data->mDeviceSpace == kSigBlank || data->mMeasSpace == kSigBlank) {
        auto device = std::make_unique<CollectData>();
        CollectData* second = device.get();
        if (const int16_t err = CollectTheData(devicePath, &second))
            return err;
        if (data->mCount < second->mCount) {
            if (const int16_t err = AlignLabels(&second, &data))
                return err;
        }
        if (const int16_t err = MergeData(*second, *data))
            return err;
    }
    // The list and converter forms hold RGB targets as CMY, which matches xyzToDevice: it returns
    // 100 minus each RGB percentage, so queries and model nodes use the same scale. The grid form
    // leaves the set as read.
    if (form != Form::grid && data->mDeviceSpace == kSigRGB) {
        if (const int16_t err = data->mRGBtoCMY())
            return err;
    }
    if (data->mDeviceChannels >= 5)
        dropExtraInkPatches(*data);
    if (normalise) {
        if (const int16_t err = data->mNormalizeToWhite(false))
            return err;
    }

    // Read only now, because the RGB conversion and the removal of extra inks can change the
    // device space the model is built for.
    out->description.colourSpace = data->mDeviceSpace;
    out->description.A2B0.type = kSigMft2;
    out->description.B2A0.type = kSigMft2;
    int16_t err = 0;
    out->profile = std::make_unique<ICC_PrProf_DATA>(&out->description, &err);
    if (err)
        return err;
    out->model = std::make_unique<CLUT_Data>(out->description, PROF_CREATION_FLAGS{}, &err);
    if (err)
        return err;

    if ((err = AverageDoublettes(*data, none)))
        return err;
    // XYZ is computed before the spectra are resampled to 400 to 700 nm, so it comes from the
    // measured range and not from the shortened one.
    if (data->mHasSpectra) {
        if ((err = data->mSpectralToXYZ(none)))
            return err;
        for (int32_t i = 0; i < data->mCount; ++i)
            Spectral2Spectral(&data->mEntries[i].spectrum, kModelStart, kModelEnd, kModelStep);
    } else if (form != Form::grid) {
        // Without spectra only the grid form can go on, since it may output XYZ; the other two
        // forms must deliver spectra.
        return kSpErrUnusable;
    }

    if ((err = Smooth1DWedges(*data, 1.0f, none)))
        return err;
    // Both are scratch sets. The grid is extracted from a copy of the data, a second copy is
    // smoothed along the first three device axes, and the two are blended. The result in grid then
    // replaces the contents of data, so the model is built on the blended grid and not on the raw
    // patches.
    CollectData grid, smoothing;
    if ((err = data->mCopy(&grid)))
        return err;
    CollectData* gridp = &grid;
    if ((err = ExtractTargetGrid(&gridp)))
        return err;
    if ((err = grid.mCopy(&smoothing)))
        return err;
    for (int axis = 0; axis < 3; ++axis)
        if ((err = SmoothDim_Grid(smoothing, axis, none)))
            return err;
    if ((err = Blend3DGrids(grid, smoothing, 1.0f, 4.0f, none)))
        return err;
    if ((err = grid.mCopy(data)))
        return err;

    // The interpolation type records which tables were built. Callers test it to choose between
    // mInterpolate_S_sp and mInterpolate_S_4D, so it must be set together with the matching create
    // call.
    if (data->mHasSpectra) {
        if ((err = out->model->mCreate_TargetSurfaces_sp(data)))
            return err;
        out->model->fInterpType = cSPECTRAL;
    } else {
        if ((err = out->model->mCreate_TargetSurfaces_4D(data)))
            return err;
        out->model->fInterpType = cLAB;
    }
    return 0;
}

// A Lab-to-device colour world of the converter's own, from the null Lab profile to the
// printer profile at the given intent; space receives the profile's data colour space.
int16_t linkLab2Dest(const char* profilePath, int16_t intent, CMWorldRef* world, uint32_t* space)
{
    *world = nullptr;
    if (const int32_t err = commonPrepareNullProfile(nullptr))
        return int16_t(err);
    char nullPath[1024] = {0};
    commonGetNullProfilePath(nullPath);
    CMProfileRef lab = nullptr, dest = nullptr;
    // Each step runs only if the one before succeeded, and both profiles are closed on every path
    // from here. Callers use the world after that.
    int16_t result = int16_t(commonOpenProfilePath(nullPath, &lab));
    if (result == 0)
        result = int16_t(commonOpenProfilePath(profilePath, &dest));
    if (result == 0) {
        icHeader header{};
        commonCMGetProfileHeader(lab, &header);
        header.renderingIntent = uint32_t(intent); // the chain takes its first profile's intent
        commonCMSetProfileHeader(lab, &header);
        commonCMGetProfileHeader(dest, &header);
        *space = gCMS.adjustColorSpace(header.colorSpace);
        const NCMConcatProfilePair set(lab, dest, uint32_t(intent));
        result = int16_t(commonNCWConcatColorWorld(world, &set.head, nullptr, nullptr));
        // Success without a world is turned into an error, so a status of 0 guarantees callers a
        // non-null world.
        if (result == 0 && !*world)
            result = 1;
    }
    commonCMCloseProfile(lab);
    commonCMCloseProfile(dest);
    return result;
}

// Limits first and truncates after: 70000 gives 65535, -5 gives 0 and 128.9 gives 128. Converting
// an out-of-range double directly would be undefined.
uint16_t clampWord(double v) { return uint16_t(std::clamp(v, 0.0, 65535.0)); }

// The 16-bit Lab of the conversion: L x 65535 / 100; a and b x 256 below 0, else
// x 32767 / 127.99609375, plus 32768; truncated.
void encodeLab(const LABCol& lab, CMColor* colour)
{
    // 32767 / 127.99609375 is exactly 256, so both branches have the same slope: 10 encodes as
    // 35328, 0 as 32768 and -10 as 30208. L = 50 gives 32767.5, truncated to 32767.
    auto ab = [](float v) { return clampWord((v < 0 ? v * 256.0 : v * 32767.0 / 127.99609375) + 32768.0); };
    colour->w[0] = clampWord(lab.L * 65535.0 / 100.0);
    colour->w[1] = ab(lab.a);
    colour->w[2] = ab(lab.b);
    colour->w[3] = 0;
}

// One XYZ colour to device percentages through the world; lab receives its Lab.
int16_t xyzToDevice(CMWorldRef world, uint32_t space, const XYZCol& xyz, LABCol* lab, float device[4])
{
    XYZ2Lab(xyz, lab);
    CMColor colour;
    encodeLab(*lab, &colour);
    // The colour is converted in place: the words hold Lab before the call and device values after
    // it.
    if (const int32_t err = commonCWMatchColors(world, &colour, 1))
        return int16_t(err);
    for (int i = 0; i < 4; ++i) {
        const float v = float(colour.w[i]) * 100.0f / 65535.0f;
        // For RGB the percentage is inverted, so word 65535 becomes 0 and word 0 becomes 100. The
        // fourth value is left as the caller set it, which is why callers pass a zeroed query.
        device[i] = space == kSigRGB ? (i < 3 ? 100.0f - v : device[i]) : v;
        device[i] = std::clamp(device[i], 0.0f, 100.0f);
    }
    return 0;
}

// The 32 output values of one spectrum: the values at 400, 410, ... 700 nm / 200 and the
// last one repeated. A model on a coarser grid (a 20 nm target) is read at those wavelengths
// by linear interpolation, never by position, and never past its own values.
void writeSpectrum(const SPECTRUM& s, float* out)
{
    const int count = SpectrumCount(s);
    if (s.start == kModelStart && s.interval == kModelStep && count >= kModelValues) {
        for (int i = 0; i < kModelValues; ++i)
            out[i] = float(s.values[i]) / kSpectralScale;
    } else {
        for (int i = 0; i < kModelValues; ++i) {
            double v = 0.0;
            if (count > 0) {
                // The position is a fractional index into the model's own values. With a start of
                // 400 and an interval of 20, 410 nm gives 0.5, the mean of the first two values;
                // with a start of 380 and an interval of 10, 400 nm gives index 2. Wavelengths
                // outside the range take the nearest end value.
                const double at =
                    std::clamp(double(kModelStart + kModelStep * i - s.start) / s.interval, 0.0, double(count - 1));
                const int low = int(at);
                const int high = std::min(low + 1, count - 1);
                v = s.values[low] + (at - low) * (s.values[high] - s.values[low]);
            }
            out[i] = float(v) / kSpectralScale;
        }
    }
    out[kSpectralSlots - 1] = out[kModelValues - 1];
}

// Node values of one channel: 0, s, 2s, ... while at most 100.1 (s accumulated in single
// precision), each limited to 100. A grid size below 2 gives the one node 0.
std::vector<float> gridWalk(int32_t size)
{
    std::vector<float> nodes;
    if (size < 2)
        return {0.0f};
    const float step = 100.0f / float(size - 1);
    // Size 5 gives 0, 25, 50, 75, 100. The margin above 100 keeps the last node when accumulated
    // rounding lands slightly over it, and the limit then brings that node back to 100.
    for (float v = 0.0f; v <= 100.1f; v += step)
        nodes.push_back(std::min(v, 100.0f));
    return nodes;
}

} // namespace

// Copies one tag's payload to a file. A first read with a null buffer obtains the size and a
// second fetches the bytes. Returns 0, the layer's code, kSpTagAbsent, or -1 when the file cannot
// be written in full.
int16_t dumpProfileTag(CMProfileRef profile, uint32_t tag, const char* path)
{
    uint32_t size = 0;
    if (const int32_t err = commonCMGetProfileElement(profile, tag, &size, nullptr))
        return int16_t(err);
    std::vector<uint8_t> buffer(size);
    uint16_t found = 0;
    if (const int32_t err = commonCMProfileElementExists(profile, tag, &found))
        return int16_t(err);
    if (!found)
        return kSpTagAbsent;
    if (const int32_t err = commonCMGetProfileElement(profile, tag, &size, buffer.data()))
        return int16_t(err);
    // The second read may change size; the limit keeps the write inside the buffer allocated from
    // the first.
    size = std::min<uint32_t>(size, uint32_t(buffer.size()));
    FILE* file = path ? std::fopen(path, "w") : nullptr;
    if (!file)
        return -1;
    size_t written = 0;
    if (size > kTypeHeaderBytes)
        written = std::fwrite(buffer.data() + kTypeHeaderBytes, 1, size - kTypeHeaderBytes, file);
    const bool closed = std::fclose(file) == 0;
    // A tag with nothing after its type header counts as a failure, which lets extractTarget fall
    // back to the other tags. The close is checked because buffered data may only reach the disk
    // then.
    return written > 0 && written == size - kTypeHeaderBytes && closed ? 0 : -1;
}

// Evaluates the modelled target on a regular four-channel grid, the last channel varying fastest.
// Each node yields kSpectralSlots floats for a spectral target, otherwise three for XYZ, so the
// output size depends on the target. Grid sizes 3, 3, 3, 2 give 54 nodes: 1728 floats with
// spectra, 162 without.
int16_t LoadSaveTarget(const char* targetPath, const char* devicePath, const int32_t gridSizes[4], bool normalise,
                       int32_t* count, float* output)
{
    myPrintf(stderr, "LoadSaveTarget 2\n");
    if (!gridSizes || !count)
        return kSpErrUnusable;
    Prepared prepared;
    if (const int16_t err = prepareModel(targetPath, devicePath, Form::grid, normalise, &prepared))
        return err;

    std::vector<float> walks[4];
    int64_t nodes = 1;
    for (int i = 0; i < 4; ++i) {
        walks[i] = gridWalk(gridSizes[i]);
        nodes *= int64_t(walks[i].size());
    }
    if (nodes > INT32_MAX)
        return kSpErrUnusable;
    // A count of 0 is filled in with the number of nodes; any other value must match it exactly.
    // With a null output the call ends after this, so it can serve as a size query, although the
    // target has already been prepared in full.
    if (*count == 0)
        *count = int32_t(nodes);
    else if (*count != nodes)
        return kSpErrCount;
    if (!output)
        return 0;

    CLUT_Data& model = *prepared.model;
    const bool spectral = model.fInterpType == cSPECTRAL;
    float* out = output;
    G_COLOR query{};
    for (float c : walks[0])
        for (float m : walks[1])
            for (float y : walks[2])
                for (float k : walks[3]) {
                    query.device[0] = c;
                    query.device[1] = m;
                    query.device[2] = y;
                    query.device[3] = k;
                    if (spectral) {
                        if (const int16_t err = model.mInterpolate_S_sp(&query))
                            return err;
                        writeSpectrum(query.spectrum, out);
                        out += kSpectralSlots;
                    } else {
                        if (const int16_t err = model.mInterpolate_S_4D(&query))
                            return err;
                        *out++ = query.XYZ.X;
                        *out++ = query.XYZ.Y;
                        *out++ = query.XYZ.Z;
                    }
                }
    return 0;
}

// Converts 16-bit XYZ colours to spectra through the profile's own target: XYZ to Lab, Lab to
// device values through the colour world, device values to a spectrum through the model. The
// stride counts 16-bit words from one colour to the next, and each colour writes kSpectralSlots
// floats.
int16_t LoadSaveTarget(const uint16_t* xyz, int32_t count, int16_t stride, int16_t /*unused*/, const char* profilePath,
                       float* output)
{
    if (!profilePath)
        return kSpErrUnusable;
    std::string name = profilePath;
    std::replace(name.begin(), name.end(), '\\', '/');
    name = name.substr(name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1);
    // Only the last extension is cut: "dir/Press.v2.icc" becomes "Press.v2". A name without a dot
    // stays whole.
    name = name.substr(0, name.rfind('.'));

    TempFiles temp;
    const std::string targetPath = uniqueTempFile(name, ".CIE");
    const std::string devicePath = uniqueTempFile(name, ".dev");
    // Registered before the check, so if only one file could be created it is still removed.
    temp.paths = {targetPath, devicePath};
    if (targetPath.empty() || devicePath.empty())
        return kSpErrUnusable;
    myPrintf(stderr, "\n..............................................\nKXS.CIE path=%s\n", targetPath.c_str());

    if (const int16_t err = extractTarget(profilePath, targetPath, devicePath))
        return err;
    Prepared prepared;
    if (const int16_t err = prepareModel(targetPath.c_str(), devicePath.c_str(), Form::list, false, &prepared))
        return err;
    CMWorldRef world = nullptr;
    uint32_t space = 0;
    const int16_t linked = linkLab2Dest(profilePath, 3, &world, &space);
    // The guard takes the world before the status is examined, so it is disposed of on every
    // return below.
    std::unique_ptr<void, void (*)(void*)> worldGuard(world, [](void* w) { commonCWDisposeColorWorld(w); });
    if (linked)
        return linked;
    // Tested only after preparation and linking, so a call with nothing to convert still reports
    // whether the profile is usable.
    if (!output || !xyz || count <= 0)
        return 0;

    gSpectralLog.startTimer("elapsed");
    gSpectralLog.printf("numColors=%d\n", count);
    // Errors leave the loop by break rather than return so that the timer is always ended. Spectra
    // written before the failing colour stay in output.
    int16_t result = 0;
    const uint16_t* in = xyz;
    float* out = output;
    CLUT_Data& model = *prepared.model;
    for (int32_t i = 0; i < count; ++i) {
        const XYZCol colour = {in[0] * kXYZ16Step, in[1] * kXYZ16Step, in[2] * kXYZ16Step};
        G_COLOR query{};
        LABCol lab;
        if ((result = xyzToDevice(world, space, colour, &lab, query.device)))
            break;
        if (model.fInterpType != cSPECTRAL) {
            result = kSpErrUnusable;
            break;
        }
        if ((result = model.mInterpolate_S_sp(&query)))
            break;
        writeSpectrum(query.spectrum, out);
        out += kSpectralSlots;
        in += stride;
    }
    gSpectralLog.endTimer(true, "", false);
    return result;
}

SpFromP::SpFromP(const char* profilePath, int16_t* err) : fProfilePath(profilePath ? profilePath : "")
{
    fTargetPath = commonFolders::getUserTmpPath("Profiles") + "KXS.CIE";
    // A constructor cannot return a status, so it is kept in fInitErr, and mXYZ2Spectral returns
    // it on each call while it is non-zero.
    fInitErr = mInit();
    if (err)
        *err = fInitErr;
}

SpFromP::~SpFromP()
{
    // The model goes first because it reads the data set.
    delete fCD;
    delete fData;
    commonCWDisposeColorWorld(fLab2Dest);
}

int16_t SpFromP::mInit()
{
    // Releases an earlier state, so the function can run again. The pointers are cleared because
    // an early return below would otherwise leave them dangling for the destructor to free a
    // second time.
    delete fCD;
    delete fData;
    fCD = nullptr;
    fData = nullptr;
    commonCWDisposeColorWorld(fLab2Dest);
    fLab2Dest = nullptr;

    TempFiles temp;
    fTargetPath = uniqueTempFile("KXS", ".CIE");
    const std::string devicePath = uniqueTempFile("KXS", ".dev");
    temp.paths = {fTargetPath, devicePath};
    if (fTargetPath.empty() || devicePath.empty())
        return kSpErrUnusable;
    if (const int16_t err = extractTarget(fProfilePath.c_str(), fTargetPath, devicePath))
        return err;

    Prepared prepared;
    // The measurements are normalised to white for intents up to 2; intent 3 keeps them as
    // measured.
    if (const int16_t err =
            prepareModel(fTargetPath.c_str(), devicePath.c_str(), Form::converter, fIntent <= 2, &prepared))
        return err;
    fDataSpace = prepared.data->mDeviceSpace;
    if (const int16_t err = linkLab2Dest(fProfilePath.c_str(), 3, &fLab2Dest, &fDestSpace))
        return err;
    // The model keeps reading its data set; the profile-side tables go with prepared.
    fData = prepared.data.release();
    // Ownership passes to the object only after every step has succeeded; on an earlier error
    // prepared frees both and the members stay null.
    fCD = prepared.model.release();
    return 0;
}

int16_t SpFromP::mXYZ2Spectral(const XYZCol* xyz, SPECTRUM* spectrum, int32_t count)
{
    if (fInitErr)
        return fInitErr;
    if (!xyz || !spectrum || !fLab2Dest)
        return kSpErrUnusable;
    for (int32_t i = 0; i < count; ++i) {
        G_COLOR query{};
        LABCol target;
        if (const int16_t err = xyzToDevice(fLab2Dest, fDestSpace, xyz[i], &target, query.device))
            return err;
        if (!fCD || fCD->fInterpType != cSPECTRAL) {
            myPrintf(stderr, "SpFromP::mXYZ2Spectral ERROR: (CLUT_Data*)fCD)->fInterpType != cSPECTRAL\n");
            return kSpErrUnusable;
        }
        if (const int16_t err = fCD->mInterpolate_S_sp(&query))
            return err;
        spectrum[i] = query.spectrum;
        XYZCol got;
        LABCol lab;
        Spectral2XYZLAB(spectrum[i], &got, &lab);
        // Only a single colour is checked by converting its spectrum back to Lab: a difference of
        // 10 or more is refused, which sends XYZ2Spectral to its band search. The spectrum has
        // already been written by then. Longer lists are not checked.
        if (count == 1 && DeltaE(lab, target, nullptr) >= kMaxDeltaE)
            return kSpErrUnusable;
    }
    return 0;
}

namespace {

// The band search of XYZ2Spectral.
struct BandSearch {
    // Illuminant and observers are held by reference or pointer, so they must outlive the search.
    const SPECTRUM& illuminant;
    const XYZ_COEFFS* const* observers;
    int observer;
    LABCol targetLab;

    void measure(const SPECTRUM& s, XYZCol* xyz, LABCol* lab) const
    {
        Spectral2XYZLAB(s, xyz, lab, illuminant, observers, observer);
    }
};

// Percent reflectance a band may reach before the search gives it up: a band the observer
// does not see would otherwise rise for ever.
constexpr int kMaxBandValue = 1000;
constexpr int kMaxFlatValue = 1000;
constexpr int kMaxPasses = 11;

} // namespace

// Finds a spectrum whose colour under the illuminant approaches xyz. If the profile route is off
// or fails, a flat spectrum is raised to the target lightness, then three wavelength bands are
// adjusted in turn and the closest result is kept. The status is 0 even when the match is only
// approximate or spectrum is null.
int16_t XYZ2Spectral(const XYZCol& xyz, SPECTRUM* spectrum, const SPECTRUM& illuminant,
                     const XYZ_COEFFS* const observers[], int16_t observer, bool useSpectralProfile)
{
    if (!spectrum)
        return 0;
    if (useSpectralProfile) {
        if (!fSpFromP) {
            int16_t err = 0;
            fSpFromP = new (std::nothrow) SpFromP(commonFolders::getDefaultProfilePath(0x4B585320u).c_str(), &err);
        }
        if (fSpFromP && fSpFromP->fInitErr == 0 && fSpFromP->mXYZ2Spectral(&xyz, spectrum, 1) == 0)
            return 0;
    }

    // An illuminant the conversions cannot use (empty, or dark) is replaced by D50.
    SPECTRUM light = illuminant;
    XYZCol white{};
    if (SpectrumCount(light) > 0)
        Spectral2XYZ(light, &white, observers, observer);
    if (SpectrumCount(light) <= 0 || !(white.Y > 0.0f)) {
        Illu2Spectral(IlluminantD50, &light);
        Spectral2XYZ(light, &white, observers, observer);
    }
    // Scales the white to Y = 100, the reference for the target's Lab: a white with Y = 50 is
    // doubled in all three components.
    const float scale = 100.0f / white.Y;
    white = {white.X * scale, white.Y * scale, white.Z * scale};

    BandSearch search{light, observers, observer, {}};
    XYZ2Lab(xyz, &search.targetLab, white);

    SPECTRUM current{kModelStart, kModelEnd, kModelStep, {}};
    XYZCol now;
    LABCol lab;
    // Starts from the darkest flat spectrum whose L reaches the target, or from level 1000 if none
    // does. The negated comparison also ends the loop if L is not a number.
    for (int d = 0; d <= kMaxFlatValue; ++d) {
        for (int i = 0; i < kSpectralSlots; ++i)
            current.values[i] = d;
        search.measure(current, &now, &lab);
        if (!(lab.L < search.targetLab.L))
            break;
    }
    float best = DeltaE2000(lab, search.targetLab, nullptr);
    SPECTRUM bestSpectrum = current;

    // Indexes 0 to 9 are 400 to 490 nm and steer Z, 20 to the end are 600 to 700 nm plus the
    // repeated last slot and steer X, and 10 to 19 are 500 to 590 nm and steer Y. The middle band
    // comes last, correcting Y after the outer two have moved.
    struct Band {
        int first, last; // value indexes, the last inclusive
        int steer;       // 0 X, 1 Y, 2 Z
    } const bands[3] = {{0, 9, 2}, {20, kSpectralSlots - 1, 0}, {10, 19, 1}};
    auto steering = [](const XYZCol& c, int which) { return which == 0 ? c.X : which == 1 ? c.Y : c.Z; };

    float last = best;
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        for (const Band& band : bands) {
            search.measure(current, &now, &lab);
            const float target = steering(xyz, band.steer);
            // The direction is fixed for the whole visit to the band; an exact match counts as
            // downwards.
            const int step = target > steering(now, band.steer) ? 1 : -1;
            for (;;) {
                // All values of a band are equal, so the first stands for the rest. A band at 1
                // cannot go lower because 0 is refused, and then it stays unchanged.
                const double value = current.values[band.first] + step;
                if (value <= 0.0 || value > kMaxBandValue)
                    break;
                for (int i = band.first; i <= band.last; ++i)
                    current.values[i] = value;
                search.measure(current, &now, &lab);
                const float v = steering(now, band.steer);
                // At least one step is taken before this test. The band stops within 1 unit of the
                // target, so 39 is close enough to 40, or once the component leaves the range from
                // 0 to below 150.
                if (!(std::fabs(target - v) > 1.0f && v >= 0.0f && v < 150.0f))
                    break;
            }
            // Here lab belongs to current on both ways out of the loop, since each change is
            // measured at once. Later bands can worsen the match, so the best spectrum is stored
            // separately.
            last = DeltaE2000(lab, search.targetLab, nullptr);
            if (last < best) {
                best = last;
                bestSpectrum = current;
            }
        }
        // Ends the passes once the state after the middle band is within 3; what is returned is
        // still the best one seen.
        if (!(last > 3.0f))
            break;
    }
    *spectrum = bestSpectrum;
    return 0;
}

int16_t XYZ2Spectral(const XYZCol& xyz, SPECTRUM* spectrum, const SPECTRUM& illuminant,
                     const XYZ_COEFFS* const observers[], int16_t observer)
{
    return XYZ2Spectral(xyz, spectrum, illuminant, observers, observer, fUseSpectralProfile);
}
