// Spot-colour libraries: rows of a spot definitions file grouped into spots (each with its
// spectral process) and into angle-resolved groups, looked up by label or by group index.
#include "Profiling/SpotList.h"

#include "Profiling/SpotServices.h"
#include "Profiling/spectral.h"
#include "Profiling/xyz.h"
#include "foundation/utils.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr int16_t kOutOfMemory = -108;
constexpr int16_t kUnusable = -1;
constexpr const char* kNoLabel = "no label";
// 200 / 65535 in single precision: a 16-bit table entry back to the file's value scale.
constexpr float kTable16ToValue = 0.0030518044f;

std::string fieldText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

std::string rowName(const G_COLOR& row) { return fieldText(row.name, sizeof row.name); }

// Position of word in the row's control mark (the mark need not be terminated), or npos.
size_t controlFind(const G_COLOR& row, const char* word)
{
    return fieldText(row.control, sizeof row.control).find(word);
}

// The whole number after word in the control mark ("PAPER_" 40 gives 40), written into the
// row's dE2000 field where the spot process reads the tint. A mark whose word is followed by no
// number reads as 0.
void storeControlNumber(G_COLOR& row, const char* word, size_t at)
{
    const std::string control = fieldText(row.control, sizeof row.control);
    const std::string format = std::string(word) + "%d";
    int number = 0;
    if (std::sscanf(control.c_str() + at, format.c_str(), &number) != 1)
        number = 0;
    row.dE2000 = static_cast<float>(number);
}

template <size_t N>
void copyName(std::array<char, N>& to, const std::string& from)
{
    to.fill(0);
    std::memcpy(to.data(), from.data(), std::min(from.size(), N - 1));
}

} // namespace

SpotList::SpotList(const char* path, int16_t* err) : mPath(path ? path : "")
{
    const int16_t code = mInit();
    if (err)
        *err = code;
}

SpotList::~SpotList() { mDispose(); }

void SpotList::mDispose()
{
    delete mData;
    mData = nullptr;
    mBRDFCount = 0;
    mBRDFRowCounts.clear();
    mBRDFRows.clear();
    mBRDFNames.clear();
    mSpotCount = 0;
    mSpotRowCounts.clear();
    mProcesses.clear();
    mSpotNames.clear();
}

// Definitions given as CIELAB rows (no spectral columns): each row gets the reflectance
// spectrum reconstructed from its colour under D50, on the grid the spot expansion writes,
// so that the spot processes work on them as on measured spectra. Rows without a colour
// keep no spectrum (their spot cannot be computed).
static void reconstructSpectra(CollectData& data)
{
    if (data.mHasSpectra)
        return;
    const XYZCol white = {96.42f, 100.0f, 82.49f};
    bool all = data.mCount > 0;
    for (int32_t i = 0; i < data.mCount; ++i) {
        G_COLOR& row = data.mEntries[i];
        if (!(row.Lab.L >= 0.0f) || row.Lab.a < -500.0f || row.Lab.b < -500.0f) {
            all = false;
            continue;
        }
        XYZCol xyz{};
        Lab2XYZ(row.Lab, &xyz, white);
        if (!SpotServices::reflectanceForXYZ(xyz, row.spectrum))
            all = false;
    }
    data.mHasSpectra = all;
}

int16_t SpotList::mInit()
{
    mDispose();
    const int16_t code = CollectTheData(mPath.c_str(), &mData);
    if (code != 0)
        return code;
    if (!mData)
        return kOutOfMemory;
    reconstructSpectra(*mData);

    struct Group {
        int32_t first;
        int32_t members;
        std::string name;
    };
    try {
        std::vector<Group> groups;
        std::string key = kNoLabel;
        for (int32_t i = 0; i < mData->mCount; ++i) {
            G_COLOR& row = mData->mEntries[i];
            const size_t at = controlFind(row, "BRDF1_");
            if (at == std::string::npos)
                continue;
            storeControlNumber(row, "BRDF1_", at);
            const std::string name = rowName(row);
            if (!groups.empty() && name.find(key) != std::string::npos) {
                ++groups.back().members;
                continue;
            }
            // A new group is named by the row's name up to its last underscore; a name with no
            // underscore after its first character keeps its name and leaves an empty key,
            // which every later name contains.
            const size_t cut = name.rfind('_');
            const bool cuttable = cut != std::string::npos && cut >= 1;
            key = cuttable ? name.substr(0, cut) : std::string();
            groups.push_back({i, 1, cuttable ? key : name});
        }

        mBRDFRowCounts.reserve(groups.size());
        mBRDFRows.reserve(groups.size());
        mBRDFNames.reserve(groups.size());
        for (const Group& group : groups) {
            // The group's rows are the run of consecutive rows from its first member, as long
            // as the group has members (always inside the set: every member follows the first).
            const int32_t end = std::min(group.first + group.members, mData->mCount);
            mBRDFRows.emplace_back(mData->mEntries + group.first, mData->mEntries + end);
            mBRDFRowCounts.push_back(end - group.first);
            mBRDFNames.emplace_back();
            copyName(mBRDFNames.back(), group.name);
        }
        mBRDFCount = static_cast<int32_t>(groups.size());
    } catch (const std::bad_alloc&) {
        mBRDFRowCounts.clear();
        mBRDFRows.clear();
        mBRDFNames.clear();
        mBRDFCount = 0;
        return kOutOfMemory;
    }
    return 0;
}

int16_t SpotList::BuildSpot_List()
{
    mProcesses.clear();
    mSpotRowCounts.clear();
    mSpotNames.clear();
    mSpotCount = 0;
    if (!mData)
        return 0;

    struct Spot {
        int32_t first;
        int32_t members;
    };
    static const char* const kSeries[] = {"PAPER_", "GREY_", "BLACK_"};
    try {
        std::vector<Spot> spots;
        std::string key = kNoLabel;
        for (int32_t i = 0; i < mData->mCount; ++i) {
            G_COLOR& row = mData->mEntries[i];
            const char* word = nullptr;
            size_t at = std::string::npos;
            for (const char* series : kSeries) {
                at = controlFind(row, series);
                if (at != std::string::npos) {
                    word = series;
                    break;
                }
            }
            if (!word)
                continue;
            storeControlNumber(row, word, at);
            // Rows of one spot carry exactly the same name (letter case included).
            const std::string name = rowName(row);
            if (!spots.empty() && name == key) {
                ++spots.back().members;
                continue;
            }
            key = name;
            spots.push_back({i, 1});
        }

        mProcesses.reserve(spots.size());
        mSpotRowCounts.reserve(spots.size());
        mSpotNames.reserve(spots.size());
        for (const Spot& spot : spots) {
            auto process = std::make_unique<SpSpotProcess>();
            const int32_t count = std::min(spot.members, mData->mCount - spot.first);
            const int16_t code = process->mInit(mData->mEntries + spot.first, count);
            if (code != 0)
                return code;
            mProcesses.push_back(std::move(process));
            mSpotRowCounts.push_back(count);
            mSpotNames.emplace_back();
            copyName(mSpotNames.back(), rowName(mData->mEntries[spot.first]));
            mSpotCount = static_cast<int32_t>(mProcesses.size());
        }
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    }
    return 0;
}

int32_t SpotList::mGetSpot_Index(const char* label) const
{
    const std::string wanted = label ? label : "";
    for (int32_t i = 0; i < mSpotCount; ++i)
        if (equalIgnoringCase(std::string(mSpotNames[i].data()), wanted))
            return i;
    return -1;
}

int16_t SpotList::mGetSpot1(const char* label, SPECTRUM& paper, SPECTRUM& second, std::vector<SPECTRUM>& out,
                            int32_t& count)
{
    return spot(label, paper, second, out, count, false, 0.0f);
}

int16_t SpotList::mGetSpot1(const char* label, SPECTRUM& paper, SPECTRUM& second, std::vector<SPECTRUM>& out,
                            int32_t& count, float minimumTint)
{
    return spot(label, paper, second, out, count, true, minimumTint);
}

int16_t SpotList::spot(const char* label, SPECTRUM& paper, SPECTRUM& second, std::vector<SPECTRUM>& out, int32_t& count,
                       bool floor, float minimumTint)
{
    const int32_t index = mGetSpot_Index(label);
    if (index < 0 || index >= mSpotCount || index >= static_cast<int32_t>(mProcesses.size())) {
        std::fprintf(stderr, "index is out of range: %s: %d vs [%d,%d]\n", label ? label : "", index, 0, mSpotCount);
        return kCDErrIndex;
    }
    SpSpotProcess& process = *mProcesses[index];
    if (count == 1)
        return process.mGet1Spectrum(out, paper, second);
    count = kLayerCount;
    return floor ? process.mGet2DLayer(out, kLayerSteps, paper, second, minimumTint)
                 : process.mGet2DLayer(out, kLayerSteps, paper, second);
}

int16_t SpotList::mGetBRDF1(int32_t group, char name[kBRDFNameLength], SPECTRUM* spectra, int32_t n)
{
    if (group < 0 || group >= mBRDFCount || group >= static_cast<int32_t>(mBRDFRows.size()))
        return kCDErrIndex;
    if (n < 1 || n > kBRDFCurveEntries || !spectra)
        return kUnusable;
    if (name)
        std::memcpy(name, mBRDFNames[group].data(), kBRDFNameLength);

    const std::vector<G_COLOR>& rows = mBRDFRows[group];
    if (rows.empty())
        return kUnusable;
    // A group whose first row carries no spectrum has no bands to model.
    const SPECTRUM& first = rows[0].spectrum;
    const int count = SpectrumCount(first);
    if (count < 1)
        return kUnusable;
    const int bands = std::min(count, kMaxBRDFBands);
    const int32_t step = kBRDFCurveEntries / n;
    spectra[0] = first;

    // One curve over angle per band; a group longer than a curve's points uses its first rows.
    const int points = std::min<int>(static_cast<int>(rows.size()), kMaxBRDFRows);
    std::vector<std::unique_ptr<Curves>> curves;
    try {
        curves.reserve(bands);
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    }
    for (int b = 0; b < bands; ++b) {
        int16_t err = 0;
        std::unique_ptr<Curves> curve(new (std::nothrow) Curves(kBRDFCurveEntries, &err));
        if (!curve)
            return kOutOfMemory;
        if (err != 0)
            return err;
        for (int j = 0; j < points; ++j) {
            const double x = static_cast<double>(rows[j].dE2000) * 100.0 / 180.0;
            curve->mPointX[j] = std::min(static_cast<float>(x), 90.0f);
            curve->mPointY[j] = static_cast<float>(rows[j].spectrum.values[b] * 0.5);
        }
        curve->mNumPoints = static_cast<int16_t>(points);
        curve->mCompute();
        curves.push_back(std::move(curve));
    }

    for (int32_t k = 0; k < n; ++k) {
        spectra[k] = first;
        const int64_t entry = static_cast<int64_t>(k) * step;
        for (int b = 0; b < bands; ++b)
            spectra[k].values[b] = static_cast<float>(curves[b]->mTable16[entry]) * kTable16ToValue;
    }
    return 0;
}
