// Spot definition services: the 33-row expansion of a solid spectrum, the paper, grey and black
// of a printing condition (white spectrum, white point or embedded target of its profile), and
// the update and refactor of one spot in a definitions file.
#include "Profiling/SpotServices.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>
#include <cstdio>
#include <cstring>
#include <string>

#include <lcms2.h>

#include "Profiling/SpFromP.h"
#include "Profiling/SpotList.h"
#include "Profiling/xyz.h"
#include "foundation/ApplicationServices.h"
#include "foundation/HandyServices.h"

// Builds the tint rows of a spot from one solid spectrum and merges them into definitions files
// that SpotList can group again. expandSpectralIntoCDEx does the expansion; the update, refactor
// and completion calls each find a solid in a different place, pass it through that method, splice
// the result into rows read from a file and finish in writeDefinitions. Backgrounds come from the
// caller, from makeSpectrums (profile data first, working-space neutrals otherwise) or, when null
// is passed, from the expansion itself. Spectra hold percentages, and toGrid aligns them first
// because the expansion pairs bands by index alone.
std::vector<std::unique_ptr<SpotList>> SpotServices::sLists;

namespace {

constexpr uint32_t kTagWtsp = 0x77747370; // "wtsp", the private white-spectrum tag
constexpr uint32_t kTagWtpt = 0x77747074; // "wtpt"
// Eight bytes of type header and four 32-bit fields at offsets 8, 12, 16 and 20, so the values
// begin at byte 24.
constexpr int kWtspHeader = 24;           // type header, start, end, interval, count
constexpr int kTextTagHeader = 8;
constexpr int32_t kDefinitionFlags = kSaveSampleLoc | kSaveControl | kSaveSpectra; // 0x405
constexpr const char* kSeriesWords[3] = {"PAPER", "GREY", "BLACK"};

// Each byte is widened before the shift, because a byte of 0x80 or more shifted by 24 would
// overflow a signed int. The bytes 00 00 01 90 give 400.
uint32_t bigEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// D50 on the definition grid (400..700 nm at 10 nm).
SPECTRUM definitionD50()
{
    SPECTRUM d50{};
    Illu2Spectral(IlluminantD50, &d50);
    Spectral2Spectral(&d50, SpotServices::kDefinitionStart, SpotServices::kDefinitionEnd,
                      SpotServices::kDefinitionInterval);
    return d50;
}

// Brings a spectrum to the given grid: finer steps first where the grid asks for them, the
// ends carried outward where it starts later or ends earlier, then resampled.
void toGrid(SPECTRUM& s, int32_t start, int32_t end, int16_t interval)
{
    // A spectrum without values is returned unchanged, so a caller that depends on the grid has to
    // check it afterwards, as expandSpectralIntoCDEx does with onDefinitionGrid.
    if (SpectrumCount(s) < 1 || (s.start == start && s.end == end && s.interval == interval))
        return;
    if (s.interval == 20 && interval < 20)
        Spectral20toSpectral10(&s);
    // The interval is read again here, so a spectrum that the previous step left at 10 nm can go
    // on to 5 nm in the same call.
    if (s.interval == 10 && interval == 5)
        Spectral10toSpectral5(&s);
    if (s.start > start || s.end < end)
        SpectralExpand(&s, start, end, 0);
    Spectral2Spectral(&s, start, end, interval);
}

void toDefinitionGrid(SPECTRUM& s)
{
    toGrid(s, SpotServices::kDefinitionStart, SpotServices::kDefinitionEnd, SpotServices::kDefinitionInterval);
}

bool onDefinitionGrid(const SPECTRUM& s)
{
    return s.start == SpotServices::kDefinitionStart && s.end == SpotServices::kDefinitionEnd &&
           s.interval == SpotServices::kDefinitionInterval;
}

// The spectrum of a neutral of the working space (R = G = B = level, 0..100).
SPECTRUM neutralSpectrum(float level, const SPECTRUM& illuminant, bool useSpectralProfile, bool choose,
                         XYZCol* xyzOut = nullptr)
{
    XYZCol xyz{};
    RGB2XYZ(level, level, level, &xyz.X, &xyz.Y, &xyz.Z);
    SPECTRUM s{};
    // With choose false the overload without the profile flag is called, and useSpectralProfile
    // has no effect.
    if (choose)
        XYZ2Spectral(xyz, &s, illuminant, Observers, kObserver2, useSpectralProfile);
    else
        XYZ2Spectral(xyz, &s, illuminant, Observers, kObserver2);
    if (xyzOut)
        *xyzOut = xyz;
    return s;
}

std::string fieldText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// Clears the whole field and copies at most size - 1 characters, so the text is cut rather than
// left unterminated and no bytes of an earlier, longer name remain. The size must be at least 1.
void setText(char* field, size_t size, const std::string& text)
{
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

// The series between the tint-0 value v0 and the tint-100 value v100: straight lines through
// the mid value by fifths, then shaped by the tint response. Where v0 equals v100 the series is
// constant.
void fillSeries(double v0, double v100, double gamma, double v[SpotServices::kTintSteps])
{
    // Index t stands for tint t * 10. With v0 = 0.9 and v100 = 0.1 the mid value is 0.5, tint 90
    // gets 0.1 + 0.4 / 5 = 0.18 and tint 40 gets 0.5 + 0.4 / 5 = 0.58.
    v[0] = v0;
    v[10] = v100;
    v[5] = (v100 + v0) * 0.5;
    for (int j = 1; j <= 4; ++j) {
        v[10 - j] = v100 + j * (v[5] - v100) / 5.0; // tints 90, 80, 70, 60
        v[5 - j] = v[5] + j * (v0 - v[5]) / 5.0;    // tints 40, 30, 20, 10
    }
    const double span = v0 - v100;
    // Tint 0 is left out so that the background keeps its exact value. Tint 100 has ratio 0 and so
    // stays at v100 for a positive gamma.
    for (int t = 1; t <= 10; ++t) {
        // Without this case the ratio below would be 0 / 0 wherever the ink leaves the background
        // unchanged.
        if (span == 0.0) {
            v[t] = v100;
            continue;
        }
        // Rounding can push the ratio slightly below zero, and pow of a negative base with a
        // fractional exponent is NaN. For v0 = 0.9, v100 = 0.1 and gamma 1.5, tint 50 has ratio
        // 0.5 and becomes 0.3536 * 0.8 + 0.1 = 0.383, darker than the straight line's 0.5.
        const double ratio = std::max((v[t] - v100) / span, 0.0);
        v[t] = std::pow(ratio, gamma) * span + v100;
    }
}

// The ink's solid over the grey background (fractions 0..1).
double greySolid(double s)
{
    // Very dark solids take a straight line because the power below needs a positive base: n
    // exceeds 0.00912 only once s is above about 0.0201. A solid of 0.01 gives 0.0054625, and a
    // solid of 1.0 takes the curve and gives about 0.307.
    if (s < 0.021)
        return s * 0.54625;
    const double n = s * 0.45375;
    return n + 0.0043 - 0.1084 * std::pow((n - 0.00912) / 0.37562, 1.9484);
}

// A tag's data with its type header, as the tag access hands it out; empty when it cannot be read.
std::vector<uint8_t> tagBytes(CMProfileRef profile, uint32_t tag)
{
    uint32_t size = 0;
    // The first call passes no buffer and only asks for the size; the second one fills a buffer of
    // that size.
    if (commonCMGetProfileElement(profile, tag, &size, nullptr) != 0 || size == 0)
        return {};
    std::vector<uint8_t> bytes(size, 0);
    if (commonCMGetProfileElement(profile, tag, &size, bytes.data()) != 0)
        return {};
    // The second call may report a smaller size than the first. The buffer is cut to it, so
    // callers can trust size() when they check for a complete header.
    bytes.resize(std::min<size_t>(size, bytes.size()));
    return bytes;
}

bool tagExists(CMProfileRef profile, uint32_t tag)
{
    uint16_t found = 0;
    return commonCMProfileElementExists(profile, tag, &found) == 0 && found != 0;
}

// Paper from the white-spectrum tag; false when its start or interval is not positive or it
// holds no values.
bool paperFromWhiteSpectrum(const std::vector<uint8_t>& tag, SPECTRUM& paper)
{
    if (tag.size() < size_t(kWtspHeader))
        return false;
    const auto start = int32_t(bigEndian32(&tag[8]));
    const auto end = int32_t(bigEndian32(&tag[12]));
    const auto interval = int32_t(bigEndian32(&tag[16]));
    // The count is a 16-bit number; never more values than the record or the tag holds.
    size_t n = bigEndian32(&tag[20]) & 0xFFFF;
    // The three limits keep the reads inside the tag and the writes inside the record. A tag of 24
    // bytes has room for no value, gives n = 0 and is refused below.
    n = std::min({n, size_t(kSpectrumValues), (tag.size() - kWtspHeader) / 4});
    if (start <= 0 || interval <= 0 || n == 0)
        return false;
    paper = SPECTRUM{start, end, interval, {}};
    // The values are 16.16 fixed point: 0x00640000 is 6553600, which divided by 65536 gives 100.0.
    for (size_t i = 0; i < n; ++i)
        paper.values[i] = static_cast<float>(bigEndian32(&tag[kWtspHeader + 4 * i]) / 65536.0);
    // The last value is repeated up to and including index kDefinitionBands, one past the
    // definition grid, because createGreySpectrum also reads one value beyond the last wavelength.
    for (size_t i = n; i <= size_t(SpotServices::kDefinitionBands); ++i)
        paper.values[i] = paper.values[n - 1];
    return true;
}

// Writes a text tag's text to path through a temporary file; false when it cannot be written.
bool dumpTextTag(CMProfileRef profile, uint32_t tag, const std::string& path)
{
    const std::vector<uint8_t> bytes = tagBytes(profile, tag);
    std::string text;
    // A tag with nothing after its type header still produces a file, an empty one, and the result
    // then depends on the write alone. The text ends at the first zero byte or at the end of the
    // tag, so it need not be terminated.
    if (bytes.size() > size_t(kTextTagHeader)) {
        const char* body = reinterpret_cast<const char*>(bytes.data()) + kTextTagHeader;
        text.assign(body, strnlen(body, bytes.size() - kTextTagHeader));
    }
    return ApplicationServices::writeTextFile(path.c_str(), text);
}

// The output rows written as a definitions file; every row on the first row's grid, so the
// columns of the file fit every row.
int16_t writeDefinitions(const std::vector<G_COLOR>& rows, const char* path)
{
    CollectData out;
    const int16_t code = out.mAllocate(static_cast<int32_t>(rows.size()));
    if (code != 0)
        return code;
    std::copy(rows.begin(), rows.end(), out.mEntries);
    if (out.mCount > 0) {
        // The grid is taken from whichever row comes first. When an edited library starts with an
        // untouched row measured on another grid, the newly expanded rows are resampled to that
        // grid, not the other way round.
        const SPECTRUM grid = out.mEntries[0].spectrum;
        for (int32_t i = 1; i < out.mCount; ++i)
            toGrid(out.mEntries[i].spectrum, grid.start, grid.end, static_cast<int16_t>(grid.interval));
    }
    // Copying the rows does not set this flag, which belongs to the collection and not to its
    // entries.
    out.mHasSpectra = true;
    return out.mSaveSimple(path, kDefinitionFlags);
}

std::string rowName(const G_COLOR& row) { return fieldText(row.name, sizeof row.name); }

} // namespace

int16_t SpotServices::expandSpectralIntoCDEx(SPECTRUM& solid, double lightness, double gammaFactor, const char* name,
                                             CollectData& data, int32_t& count, const SPECTRUM* paper,
                                             const SPECTRUM* grey, const SPECTRUM* black)
{
    // count is the index of the first row to write, so several spots can be expanded one after
    // another into the same collection.
    if (count < 0)
        return kCDErrFile;
    ApplicationServices::appendLog("tiler.log", "lightnessFactor=%f\n", lightness);
    // A factor of -1 asks for the default exponent 1.5, the same as a factor of 1. A factor of 1.2
    // gives 1.8 and so darker middle tints.
    const double gamma = gammaFactor == -1.0 ? 1.5 : 1.5 * gammaFactor;
    const SPECTRUM d50 = definitionD50();

    // Missing backgrounds are synthesised from the working space's white, mid grey and black.
    bool synthesised = false;
    XYZCol lastSynthesised{};
    // A given background is copied before it is resampled, so the caller's spectrum stays as it
    // was. A synthesised one also leaves its XYZ in lastSynthesised, where a later background
    // replaces an earlier one.
    const auto background = [&](const SPECTRUM* given, float level) {
        if (given) {
            SPECTRUM s = *given;
            toDefinitionGrid(s);
            return s;
        }
        synthesised = true;
        return neutralSpectrum(level, d50, false, true, &lastSynthesised);
    };
    const SPECTRUM P = background(paper, 100.0f);
    const SPECTRUM G = background(grey, 50.0f);
    const SPECTRUM B = background(black, 0.0f);
    // An interval of 0 marks a solid that was never filled in.
    if (solid.interval == 0) {
        // With every background given there is nothing to reconstruct the solid from.
        if (!synthesised)
            return kCDErrFile;
        XYZ2Spectral(lastSynthesised, &solid, d50, Observers, kObserver2);
    }
    // This changes the caller's own spectrum, which is why replaceSpotRows and
    // refactorOneSpotDefinition pass a copy.
    toDefinitionGrid(solid);
    // Catches spectra that toGrid had to leave alone, such as empty ones. It comes before the
    // append, so a refusal here leaves data and count untouched.
    if (!onDefinitionGrid(solid) || !onDefinitionGrid(P) || !onDefinitionGrid(G) || !onDefinitionGrid(B))
        return kCDErrFile;

    const int16_t code = data.mAppend(count + kDefinitionRows);
    if (code != 0)
        return code;

    const std::string label = ApplicationServices::correctCIELabelWrite(name ? name : "");
    // Taken only after the append, so that it points into the array as the append left it.
    G_COLOR* rows = data.mEntries + count;
    for (int s = 0; s < 3; ++s)
        for (int t = 0; t < kTintSteps; ++t) {
            // Rows are ordered by series and then by tint: row 0 is PAPER_0, row 10 PAPER_100, row
            // 11 GREY_0 and row 32 BLACK_100.
            G_COLOR& row = rows[s * kTintSteps + t];
            setText(row.name, sizeof row.name, label);
            char control[kEntryControlLength];
            // SpotList::BuildSpot_List searches for these words followed by an underscore and
            // reads the number after them as the tint, and refactorOneSpotDefinition looks for
            // exactly PAPER_100. The spelling has to stay in step with both.
            std::snprintf(control, sizeof control, "%s_%d", kSeriesWords[s], t * 10);
            setText(row.control, sizeof row.control, control);
            row.spectrum = SPECTRUM{kDefinitionStart, kDefinitionEnd, kDefinitionInterval, {}};
        }

    // The series are worked out on fractions because greySolid and its constants expect 0..1; the
    // result is stored as percentages again.
    for (int w = 0; w < kDefinitionBands; ++w) {
        const double p = P.values[w] / 100.0, s = solid.values[w] / 100.0;
        const double g = G.values[w] / 100.0, b = B.values[w] / 100.0;
        double series[3][kTintSteps];
        fillSeries(p, s, gamma, series[0]);
        fillSeries(g, greySolid(s), gamma, series[1]);
        // Over black the ink's solid is a mix of a little ink and most of the background. With s =
        // 0.5 and b = 0.011 it is 0.058435 + 0.01 = 0.068435.
        fillSeries(b, s * 0.11687 + b * 10.0 / 11.0, gamma, series[2]);
        for (int k = 0; k < 3; ++k)
            for (int t = 0; t < kTintSteps; ++t)
                rows[k * kTintSteps + t].spectrum.values[w] = series[k][t] * 100.0;
    }
    for (int r = 0; r < kDefinitionRows; ++r)
        setText(rows[r].name, sizeof rows[r].name, ApplicationServices::correctCIELabelWrite(rowName(rows[r])));
    // Advanced only once every row is filled, so after a failure count still marks the end of the
    // finished rows.
    count += kDefinitionRows;
    return 0;
}

// Gives the grey half the difference between paper and black, on the paper's grid. Both calls in
// getPaperGreyBlackSpectrums pass a black of zeros, so a paper value of 90 becomes 45. A paper
// without a usable grid is copied as it is.
void createGreySpectrum(const SPECTRUM& paper, SPECTRUM& grey, const SPECTRUM& black)
{
    grey = paper;
    if (paper.interval <= 0 || paper.end < paper.start)
        return;
    // One value past the paper's last wavelength, as the white-spectrum paper carries it.
    const int64_t last = (int64_t(paper.end) - paper.start) / paper.interval + 1;
    // For 400..700 nm at 10 nm last is 31, so indexes 0 to 31 are written, 32 values in all; the
    // second condition keeps wider grids inside the record.
    for (int64_t i = 0; i <= last && i < kSpectrumValues; ++i)
        grey.values[i] = (paper.values[i] - black.values[i]) * 0.5;
}

// Finds the spectrum printed by black ink alone at the level nearest to k. Row i of device and row
// i of spectral must describe the same patch. When no row qualifies, out keeps what the caller put
// there.
void getSpectralFromK(const CollectData& device, const CollectData& spectral, double k, SPECTRUM& out)
{
    const auto valueCount = [](const SPECTRUM& s) {
        if (s.interval == 0)
            return 31;
        const int64_t n = (int64_t(s.end) - s.start) / s.interval + 1;
        return int(std::clamp<int64_t>(n, 0, kSpectrumValues));
    };
    // One more than the largest distance possible between levels of 0..100, so the first pure
    // black patch is taken whatever its level.
    double best = 101.0;
    int tally = 0;
    const int32_t patches = std::min(device.mCount, spectral.mCount);
    for (int32_t i = 0; i < patches; ++i) {
        const G_COLOR& d = device.mEntries[i];
        // Exact comparison: a patch with even a trace of the first three inks is left out.
        if (d.device[0] != 0.0f || d.device[1] != 0.0f || d.device[2] != 0.0f)
            continue;
        const double distance = std::fabs(double(d.device[3]) - k);
        const SPECTRUM& s = spectral.mEntries[i].spectrum;
        // A closer patch discards the sum so far, while an equally close one is added to it. For k
        // = 50 with patches at 40 and 60 both distances are 10, and the result is the average of
        // the two.
        if (distance < best) {
            out = s;
            tally = 1;
            best = distance;
        } else if (distance == best) {
            const int n = std::min(valueCount(out), valueCount(s));
            for (int v = 0; v < n; ++v)
                out.values[v] += s.values[v];
            ++tally;
        }
    }
    if (tally > 1) {
        const int n = valueCount(out);
        for (int v = 0; v < n; ++v)
            out.values[v] /= tally;
    }
}

int16_t getPaperGreyBlackSpectrums(const char* folder, CMProfileRef profile, SPECTRUM& paper, SPECTRUM& grey,
                                   SPECTRUM& black)
{
    icHeader header{};
    const bool headerRead = commonCMGetProfileHeader(profile, &header) == 0;
    const bool hasWhiteSpectrum = tagExists(profile, kTagWtsp);

    // 1. The white spectrum; 2. a white-spectrum tag without a usable start: the white point.
    if (hasWhiteSpectrum) {
        const std::vector<uint8_t> wtsp = tagBytes(profile, kTagWtsp);
        // paper is assigned only after the tag's fields have passed their checks, so a refused tag
        // leaves it unchanged for the next source.
        if (headerRead && paperFromWhiteSpectrum(wtsp, paper)) {
            // The tag describes the paper only, so black is taken as zero reflectance in every
            // band.
            black = SPECTRUM{paper.start, paper.end, paper.interval, {}};
            createGreySpectrum(paper, grey, black);
            return 0;
        }
        const std::vector<uint8_t> wtpt = tagBytes(profile, kTagWtpt);
        if (wtpt.size() >= 20) {
            int32_t fixed[3];
            std::memcpy(fixed, wtpt.data() + 8, sizeof fixed);
            // Dividing 16.16 numbers by 655.36 puts them on the 0..100 scale: 65536 becomes 100.
            const XYZCol white{float(fixed[0] / 655.36), float(fixed[1] / 655.36), float(fixed[2] / 655.36)};
            SPECTRUM d50{};
            Illu2Spectral(IlluminantD50, &d50);
            XYZ2Spectral(white, &paper, d50, Observers, kObserver2);
            paper.start = SpotServices::kDefinitionStart;
            paper.end = SpotServices::kDefinitionEnd;
            paper.interval = SpotServices::kDefinitionInterval;
            // createGreySpectrum reads index 31 as well, one past the 31 bands from 400 to 700 nm.
            paper.values[31] = paper.values[30];
            black = SPECTRUM{paper.start, paper.end, paper.interval, {}};
            createGreySpectrum(paper, grey, black);
            return 0;
        }
    }

    // 3. The characterisation target the profile carries.
    static const uint32_t kPairs[2][2] = {{kTagTarg, kTagTarg}, {kTagDevD, kTagCIED}};
    const uint32_t* pair = nullptr;
    // One tag that holds both device values and measurements is preferred; in that case the same
    // text is written to both files. Otherwise both tags of the second pair must be present.
    for (const auto& candidate : kPairs)
        if (tagExists(profile, candidate[0]) && tagExists(profile, candidate[1])) {
            pair = candidate;
            break;
        }
    if (!pair)
        return kSpotErrNoTarget;
    const std::string base = folder ? folder : "";
    const std::string devicePath = base + "/temporaryCIEcmyk.CIE";
    const std::string spectralPath = base + "/temporaryCIEspectrum.CIE";
    if (!dumpTextTag(profile, pair[0], devicePath) || !dumpTextTag(profile, pair[1], spectralPath))
        return kSpotErrTemporaryFile;

    CollectData* deviceRead = nullptr;
    CollectData* spectralRead = nullptr;
    int16_t code = CollectTheData(devicePath.c_str(), &deviceRead);
    // Ownership is taken before the code is checked, so anything the reader allocated is released
    // on the error path too.
    std::unique_ptr<CollectData> device(deviceRead);
    if (code != 0)
        return code;
    code = CollectTheData(spectralPath.c_str(), &spectralRead);
    std::unique_ptr<CollectData> spectral(spectralRead);
    if (code != 0)
        return code;
    // The two tables are matched by row number alone, so different lengths mean they do not
    // describe the same patches.
    if (!device || !spectral || device->mCount != spectral->mCount)
        return kSpotErrNoTarget;
    if (device->mCount == 0)
        return kSpotErrFailed;

    // A target with colour values only gets spectra reconstructed from them, so that the selection
    // by black level below can work on spectra in either case.
    if (!spectral->mHasSpectra) {
        const SPECTRUM d50 = definitionD50();
        for (int32_t i = 0; i < spectral->mCount; ++i) {
            XYZCol xyz{};
            spectral->mXYZ_Entry(i, &xyz);
            XYZ2Spectral(xyz, &spectral->mEntries[i].spectrum, d50, Observers, kObserver2);
        }
    }
    const SPECTRUM& first = spectral->mEntries[0].spectrum;
    // Only the first row's grid is examined. A refusal here is not fatal for makeSpectrums, which
    // then falls back on the working space's neutrals.
    if (first.start < 10 || first.end < first.start || first.interval <= 0 || first.interval > first.end ||
        SpectrumCount(first) < 1)
        return kSpotErrNoTarget;
    // getSpectralFromK leaves its output alone when the target has no pure black patch, so the
    // first row's spectrum serves as the starting value.
    paper = grey = black = first;
    getSpectralFromK(*device, *spectral, 0.0, paper);
    getSpectralFromK(*device, *spectral, 50.0, grey);
    getSpectralFromK(*device, *spectral, 100.0, black);
    toDefinitionGrid(paper);
    toDefinitionGrid(grey);
    toDefinitionGrid(black);
    return 0;
}

int16_t SpotServices::makeSpectrums(const char* folder, const char* profile, int32_t intent, SPECTRUM& paper,
                                    SPECTRUM& grey, SPECTRUM& black)
{
    const std::string path =
        profile && *profile ? std::string(profile) : commonFolders::getDefaultProfilePath(kSigCMYK);
    uint32_t space = 0;
    int32_t code = commonInitDevice2Lab(path.c_str(), &space, nullptr, intent);
    if (code != 0)
        return static_cast<int16_t>(code);
    CMProfileRef opened = nullptr;
    code = commonOpenProfilePath(path.c_str(), &opened);
    if (code != 0)
        return static_cast<int16_t>(code);
    // Any failure to read the profile's own data ends in the neutrals. All three spectra are
    // replaced together, so values from a half-finished attempt cannot mix with them, and the
    // method fails only if the profile cannot be initialised or opened.
    if (getPaperGreyBlackSpectrums(folder, opened, paper, grey, black) != 0) {
        const SPECTRUM d50 = definitionD50();
        paper = neutralSpectrum(100.0f, d50, true, false);
        grey = neutralSpectrum(50.0f, d50, true, false);
        black = neutralSpectrum(0.0f, d50, true, false);
    }
    commonCMCloseProfile(opened);
    return 0;
}

namespace {

// The definitions of input with each run of the spot's rows replaced by the expansion of
// target over paper, grey and black, named newName, written to outputPath.
int16_t replaceSpotRows(const CollectData& input, const char* spot, const char* newName, const char* outputPath,
                        const SPECTRUM& paper, const SPECTRUM& grey, const SPECTRUM& black, const SPECTRUM& target)
{
    CollectData expanded;
    int32_t count = 0;
    // The expansion resamples its solid in place and target is const, hence the copy.
    SPECTRUM solid = target;
    const std::string label = ApplicationServices::correctCIELabelWrite(newName ? newName : "");
    if (SpotServices::expandSpectralIntoCDEx(solid, 1.0, 1.0, label.c_str(), expanded, count, &paper, &grey, &black) !=
        0)
        return kSpotErrFailed;

    const std::string wanted = ApplicationServices::correctCIELabelWrite(spot ? spot : "");
    std::vector<G_COLOR> rows;
    rows.reserve(size_t(input.mCount) + SpotServices::kDefinitionRows);
    for (int32_t i = 0; i < input.mCount;) {
        // The comparison is exact, letter case included, unlike SpotList::mGetSpot_Index. A spot
        // that is not found is no error: the rows are written as they were read.
        if (rowName(input.mEntries[i]) != wanted) {
            rows.push_back(input.mEntries[i++]);
            continue;
        }
        while (i < input.mCount && rowName(input.mEntries[i]) == wanted)
            ++i;
        // Done once for each run of matching rows, so a name that occurs in two separate places
        // gets the full expansion in both.
        rows.insert(rows.end(), expanded.mEntries, expanded.mEntries + expanded.mCount);
    }
    return writeDefinitions(rows, outputPath);
}

} // namespace

int16_t SpotServices::updateOneSpotDefinition(const char* spot, const char* newName, const char* inputPath,
                                              const char* outputPath, const char* profile, int32_t intent,
                                              const SPECTRUM& target)
{
    CollectData* read = nullptr;
    const int16_t readCode = CollectTheData(inputPath, &read);
    std::unique_ptr<CollectData> input(read);
    if (readCode != 0 || !input)
        return kSpotErrFailed;

    // Without the printing condition's backgrounds the spot is not rewritten at all.
    SPECTRUM paper{}, grey{}, black{};
    // The folder receives the target tables that getPaperGreyBlackSpectrums extracts when the
    // profile has no usable white.
    const std::string folder = commonFolders::getUserTmpPath("cietmp");
    if (makeSpectrums(folder.c_str(), profile, intent, paper, grey, black) != 0)
        return kSpotErrFailed;
    return replaceSpotRows(*input, spot, newName, outputPath, paper, grey, black, target);
}

// Same replacement with backgrounds the caller already has, so no profile is opened and no
// printing condition can fail.
int16_t SpotServices::updateOneSpotDefinition(const char* spot, const char* newName, const char* inputPath,
                                              const char* outputPath, const SPECTRUM& paper, const SPECTRUM& grey,
                                              const SPECTRUM& black, const SPECTRUM& target)
{
    CollectData* read = nullptr;
    const int16_t readCode = CollectTheData(inputPath, &read);
    std::unique_ptr<CollectData> input(read);
    if (readCode != 0 || !input)
        return kSpotErrFailed;
    return replaceSpotRows(*input, spot, newName, outputPath, paper, grey, black, target);
}

// Rebuilds a spot from the solid already in the file: the measured tints are dropped and
// calculated again from its PAPER_100 row, over backgrounds synthesised from the working space
// because no others are passed.
int16_t SpotServices::refactorOneSpotDefinition(const char* spot, const char* newName, const char* inputPath,
                                                const char* outputPath)
{
    CollectData* read = nullptr;
    const int16_t readCode = CollectTheData(inputPath, &read);
    std::unique_ptr<CollectData> input(read);
    if (readCode != 0 || !input)
        return kSpotErrFailed;

    const std::string wanted = ApplicationServices::correctCIELabelWrite(spot ? spot : "");
    const std::string label = ApplicationServices::correctCIELabelWrite(newName ? newName : "");
    std::vector<G_COLOR> rows;
    rows.reserve(size_t(input->mCount));
    for (int32_t i = 0; i < input->mCount;) {
        if (rowName(input->mEntries[i]) != wanted) {
            rows.push_back(input->mEntries[i++]);
            continue;
        }
        const G_COLOR* solidRow = nullptr;
        // The whole run is consumed even after the solid is found, so the old tints do not reach
        // the output. If a run holds several solids, the last one counts. The pointer stays valid
        // because input is not modified.
        for (; i < input->mCount && rowName(input->mEntries[i]) == wanted; ++i)
            if (fieldText(input->mEntries[i].control, sizeof input->mEntries[i].control) == "PAPER_100")
                solidRow = &input->mEntries[i];
        if (!solidRow)
            continue; // a spot without its solid cannot be rebuilt and is left out
        CollectData expanded;
        int32_t count = 0;
        SPECTRUM solid = solidRow->spectrum;
        if (expandSpectralIntoCDEx(solid, 1.0, 1.0, label.c_str(), expanded, count, nullptr, nullptr, nullptr) != 0)
            return kSpotErrFailed;
        rows.insert(rows.end(), expanded.mEntries, expanded.mEntries + expanded.mCount);
    }
    return writeDefinitions(rows, outputPath);
}

// Destroys the lists together with their loaded data and spot processes, so a pointer into one of
// them must not be used afterwards.
void SpotServices::freeAllLibraries() { sLists.clear(); }

// Finds a smooth reflectance on the definition grid whose XYZ under D50 is the given one, by
// solving for the smallest sum of squared changes from a flat grey. Returns false, with spectrum
// untouched, when Y is zero, negative or NaN.
bool SpotServices::reflectanceForXYZ(const XYZCol& xyz, SPECTRUM& spectrum)
{
    constexpr int n = kDefinitionBands;
    if (!(xyz.Y > 0.0f))
        return false;
    // The XYZ weights of each band under D50, scaled so that a perfect white has Y 100.
    SPECTRUM light{};
    Illu2Spectral(IlluminantD50, &light);
    Spectral2Spectral(&light, kDefinitionStart, kDefinitionEnd, kDefinitionInterval);
    const XYZ_COEFFS& observer = *Observers[kObserver2];
    double w[3][n];
    double whiteY = 0;
    for (int i = 0; i < n; ++i) {
        const int nm = kDefinitionStart + i * kDefinitionInterval;
        // Index of the band's wavelength in the observer table; for a table starting at 380 nm in
        // steps of 5, 400 nm is entry 4. The table must cover the whole definition grid.
        const int o = (nm - observer.start) / observer.interval;
        for (int k = 0; k < 3; ++k)
            w[k][i] = light.values[i] * observer.values[o][k];
        whiteY += w[1][i];
    }
    // After scaling the Y weights add up to 100, so a flat reflectance of 0.2 has Y 20, on the
    // same scale as the target.
    for (auto& row : w)
        for (double& v : row)
            v *= 100.0 / whiteY;
    const double target[3] = {xyz.X, xyz.Y, xyz.Z};

    // Least change from the grey of the same luminance that meets the three sums; bands
    // that leave the bounds are held at them and the rest solved again.
    const double low = 0.0005, high = 1.0;
    double r[n];
    bool held[n] = {};
    const double grey = std::clamp(double(xyz.Y) / 100.0, low, high);
    // A round that does not end the loop has fixed at least one more band, and fixed bands are
    // never released, so n + 1 rounds are enough.
    for (int round = 0; round <= n; ++round) {
        // What the free bands still have to contribute: the target less the grey of the free bands
        // and the final values of the held ones. The matrix a sums products of weights over the
        // free bands only.
        double rest[3] = {target[0], target[1], target[2]};
        double a[3][3] = {};
        for (int i = 0; i < n; ++i) {
            const double base = held[i] ? r[i] : grey;
            for (int k = 0; k < 3; ++k) {
                rest[k] -= w[k][i] * base;
                if (!held[i])
                    for (int j = 0; j < 3; ++j)
                        a[k][j] += w[k][i] * w[j][i];
            }
        }
        const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                           a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
        // With fewer than three free bands the three sums can no longer be met independently and
        // the matrix has no inverse. The values of the previous round then stand.
        if (std::fabs(det) < 1e-12)
            break;
        double inv[3][3];
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 3; ++j) {
                // Cyclic indexes give each cofactor its sign without a separate factor. For k = 0
                // and j = 1 the expression is a[2][1] * a[0][2] - a[2][2] * a[0][1].
                const int k1 = (j + 1) % 3, k2 = (j + 2) % 3, j1 = (k + 1) % 3, j2 = (k + 2) % 3;
                inv[k][j] = (a[k1][j1] * a[k2][j2] - a[k1][j2] * a[k2][j1]) / det;
            }
        double lambda[3];
        for (int k = 0; k < 3; ++k)
            lambda[k] = inv[k][0] * rest[0] + inv[k][1] * rest[1] + inv[k][2] * rest[2];
        bool changed = false;
        for (int i = 0; i < n; ++i) {
            if (held[i])
                continue;
            r[i] = grey + w[0][i] * lambda[0] + w[1][i] * lambda[1] + w[2][i] * lambda[2];
            // A band at a bound no longer follows the equations, so the colour is met exactly only
            // if the remaining bands can make up the difference. Very saturated colours may
            // therefore come out approximate, and the method still returns true.
            if (r[i] < low || r[i] > high) {
                r[i] = std::clamp(r[i], low, high);
                held[i] = true;
                changed = true;
            }
        }
        if (!changed)
            break;
    }
    spectrum = SPECTRUM{kDefinitionStart, kDefinitionEnd, kDefinitionInterval, {}};
    // Back to percentages, which puts the values between 0.05 and 100.
    for (int i = 0; i < n; ++i)
        spectrum.values[i] = 100.0 * std::clamp(r[i], low, high);
    return true;
}

// Reads a colour written as lab(L,a,b), cmyk(c,m,y,k) or rgb(r,g,b), in any letter case and with
// spaces allowed, and converts it to Lab. lab is written only on success.
bool SpotServices::channelColourLab(const std::string& colour, const char* cmykProfile, LABCol& lab)
{
    std::string text;
    for (char c : colour)
        if (c != ' ')
            text += char(std::tolower(static_cast<unsigned char>(c)));
    const size_t open = text.find('(');
    const size_t close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return false;
    const std::string kind = text.substr(0, open);
    std::vector<double> values;
    for (size_t at = open + 1; at < close;) {
        const size_t comma = std::min(text.find(',', at), close);
        const std::string number = text.substr(at, comma - at);
        char* end = nullptr;
        const double v = std::strtod(number.c_str(), &end);
        // The whole piece between two commas must be a finite number: an empty piece, "50%" and
        // "nan" all refuse the colour.
        if (number.empty() || end != number.c_str() + number.size() || !std::isfinite(v))
            return false;
        values.push_back(v);
        at = comma + 1;
    }

    cmsCIELab out{};
    if (kind == "lab" && values.size() == 3) {
        out = {values[0], values[1], values[2]};
    } else if ((kind == "cmyk" && values.size() == 4) || (kind == "rgb" && values.size() == 3)) {
        const bool cmyk = kind == "cmyk";
        double device[4] = {0, 0, 0, 0};
        // The scale of an RGB colour is judged from its largest value: rgb(255,128,0) is divided
        // by 255, while rgb(0,1,0) is taken as full green. CMYK values are percentages.
        const double top = cmyk ? 100.0 : (*std::max_element(values.begin(), values.end()) > 1.0 ? 255.0 : 1.0);
        for (size_t i = 0; i < values.size(); ++i)
            device[i] = std::clamp(values[i] / top, 0.0, 1.0);
        cmsHPROFILE source = nullptr;
        if (cmyk && cmykProfile && *cmykProfile) {
            source = cmsOpenProfileFromFile(cmykProfile, "r");
            // A profile for another colour space would misread the four ink values, so it is
            // closed and the colour is treated as if no profile had been given.
            if (source && cmsGetColorSpace(source) != cmsSigCmykData) {
                cmsCloseProfile(source);
                source = nullptr;
            }
        }
        if (cmyk && !source) {
            // No CMYK profile: each ink takes away its complement from white.
            double rgb[3];
            // cmyk(100,0,0,50) becomes R 0, G 0.5 and B 0.5.
            for (int i = 0; i < 3; ++i)
                rgb[i] = (1.0 - device[i]) * (1.0 - device[3]);
            std::copy(rgb, rgb + 3, device);
        }
        // Recorded before source is replaced by sRGB, since it decides both the pixel format and
        // the scale of the input below.
        const bool throughProfile = source != nullptr;
        if (!source)
            source = cmsCreate_sRGBProfile();
        cmsHPROFILE labProfile = cmsCreateLab4Profile(nullptr);
        cmsHTRANSFORM transform = source && labProfile
                                      ? cmsCreateTransform(source, throughProfile ? TYPE_CMYK_DBL : TYPE_RGB_DBL,
                                                           labProfile, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0)
                                      : nullptr;
        if (transform) {
            double input[4];
            // Little CMS expects floating-point CMYK inks as 0..100 but RGB as 0..1.
            for (int i = 0; i < 4; ++i)
                input[i] = throughProfile ? device[i] * 100.0 : device[i];
            cmsDoTransform(transform, input, &out, 1);
            cmsDeleteTransform(transform);
        }
        // The transform does not need its profiles once it exists, so both are closed here whether
        // or not it could be created.
        for (cmsHPROFILE p : {source, labProfile})
            if (p)
                cmsCloseProfile(p);
        if (!transform)
            return false;
    } else {
        return false;
    }
    // Written so that a NaN lightness is refused as well.
    if (!(out.L >= 0.0 && out.L <= 100.0))
        return false;
    lab = {float(out.L), float(out.a), float(out.b)};
    return true;
}

// Adds a definition for each channel the library lacks, derived from the channel's colour. Returns
// how many were added, 0 when there was nothing to add and no file was written, or -1 when writing
// failed. problems receives notes on successful substitutions too, so a non-empty list does not
// mean failure.
int32_t SpotServices::completeSpotDefinitions(const char* definitionsPath, const std::vector<SpotChannel>& channels,
                                              const char* cmykProfile, const char* outputPath,
                                              std::vector<std::string>& problems)
{
    const std::string path = definitionsPath ? definitionsPath : "";
    const std::string file = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    int16_t code = 0;
    std::unique_ptr<SpotList> library;
    if (!path.empty() && access(path.c_str(), R_OK) == 0) {
        library = std::make_unique<SpotList>(path.c_str(), &code);
        // The constructor only loads the rows. mGetSpot_Index searches names that BuildSpot_List
        // fills in, so without this call every channel would look undefined.
        if (code == 0)
            code = library->BuildSpot_List();
        if (code != 0) {
            problems.push_back(file + " could not be read (error " + std::to_string(code) + ")");
            // A library that fails at either stage is dropped as a whole; its rows are not carried
            // over and every channel falls back on its colour.
            library.reset();
        }
    } else {
        problems.push_back(file.empty() ? std::string("the spot definitions are missing") : file + " is missing");
    }

    std::vector<G_COLOR> rows;
    if (library && library->mData)
        rows.assign(library->mData->mEntries, library->mData->mEntries + library->mData->mCount);
    int32_t fromColours = 0;
    for (const SpotChannel& channel : channels) {
        const std::string label = ApplicationServices::correctCIELabelWrite(channel.name);
        // Ignores letter case, so a channel that differs from a library spot only in case keeps
        // the library's definition.
        if (library && library->mGetSpot_Index(label.c_str()) >= 0)
            continue;
        LABCol lab{};
        if (!channelColourLab(channel.colour, cmykProfile, lab)) {
            problems.push_back(channel.name + ": no definition and no usable channel colour (\"" + channel.colour +
                               "\")");
            continue;
        }
        XYZCol xyz{};
        // The same D50 white that reconstructSpectra uses for libraries given as Lab rows, with Y
        // 100 to match the scale of reflectanceForXYZ.
        Lab2XYZ(lab, &xyz, XYZCol{96.42f, 100.0f, 82.49f});
        SPECTRUM solid{};
        // The reconstruction fails only for a luminance that is not above zero, hence the wording
        // of the message.
        if (!reflectanceForXYZ(xyz, solid)) {
            problems.push_back(channel.name + ": its channel colour " + channel.colour + " is black");
            continue;
        }
        CollectData expanded;
        int32_t count = 0;
        if (expandSpectralIntoCDEx(solid, 1.0, 1.0, label.c_str(), expanded, count, nullptr, nullptr, nullptr) != 0) {
            problems.push_back(channel.name + ": its channel colour could not be expanded into a definition");
            continue;
        }
        rows.insert(rows.end(), expanded.mEntries, expanded.mEntries + expanded.mCount);
        ++fromColours;
        problems.push_back(channel.name + ": " + (library ? "not in " + file + ", " : std::string()) +
                           "drawn from its channel colour " + channel.colour);
    }
    // Leaves outputPath untouched, so the caller has to go on using the original definitions when
    // the result is 0.
    if (fromColours == 0)
        return 0;
    // Every row on the expansion's grid, so that the file's columns fit them all.
    for (G_COLOR& row : rows)
        if (row.spectrum.interval > 0)
            toGrid(row.spectrum, kDefinitionStart, kDefinitionEnd, kDefinitionInterval);
    if (!outputPath || rows.empty() || writeDefinitions(rows, outputPath) != 0) {
        problems.push_back(std::string("the definitions could not be written to ") + (outputPath ? outputPath : ""));
        return -1;
    }
    return fromColours;
}
