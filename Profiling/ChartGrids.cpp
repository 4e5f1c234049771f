// Chart preparation for printer characterisation: merging, label alignment, grid extraction,
// duplicate averaging, wedge and grid smoothing, grid blending.
#include "Profiling/ChartGrids.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <tuple>
#include <vector>

#include "Profiling/deltaE.h"

namespace {

// A spectrum without a valid range counts as zero values, so the loops over it do nothing.
int valueCount(const SPECTRUM& s) { return std::max(SpectrumCount(s), 0); }

// Device channels that make two patches equal: 5 to 8 for "5CLR" .. "8CLR", 4 for CMYK,
// 3 for everything else.
int compareChannels(uint32_t space)
{
    const int n = NCLRChannels(space);
    // Counts below 5 are not taken from here; they fall through to the CMYK test.
    if (n >= 5)
        return n;
    return space == kSigCMYK ? 4 : 3;
}

bool gridSpace(uint32_t space) { return space == kSigCMY || space == kSigCMYK || space == kSigRGB; }

// Colours after a change: from the spectra (under the illuminant when one is given, else
// D50), otherwise through the given conversion.
int16_t recomputeFromSpectra(CollectData& set, const SPECTRUM& illuminant)
{
    // An illuminant whose end lies below 1 stands for "none given" and selects the D50 route.
    return illuminant.end >= 1 ? set.mSpectralToXYZ(illuminant) : set.mSpectralToXYZ();
}

// Sorts the values and hands them over in a new array that the caller must release with delete[].
// The output is written only on success, so after an error there is nothing to release.
int16_t fillLevels(std::vector<float>& values, FLOAT_ARRAY* levels)
{
    std::sort(values.begin(), values.end());
    // The count is stored as int16_t, so a longer list could not be represented.
    if (values.size() > static_cast<size_t>(INT16_MAX))
        return kCDErrTooManyLevels;
    // At least one element is allocated, so an empty list still yields a valid block, with count
    // 0.
    float* block = new (std::nothrow) float[std::max<size_t>(values.size(), 1)];
    if (!block)
        return kCDErrMemory;
    std::copy(values.begin(), values.end(), block);
    levels->values = block;
    levels->count = static_cast<int16_t>(values.size());
    return 0;
}

// Distinct values of a channel over the entries that pass the K filter.
int16_t distinct(const CollectData& set, int channel, bool byK, float k, FLOAT_ARRAY* levels)
{
    std::vector<float> values;
    for (int32_t i = 0; i < set.mCount; ++i) {
        const float* d = set.mEntries[i].device;
        // K is compared exactly. That works because the callers take k from the set's own values,
        // as CountBlacks returns them.
        if (byK && d[3] != k)
            continue;
        const float v = d[channel];
        if (std::isnan(v))
            continue; // no level, and it would break the ordering
        if (std::find(values.begin(), values.end(), v) == values.end())
            values.push_back(v);
    }
    return fillLevels(values, levels);
}

// The index of grid point (i, j, k) of a level starting at s, or -1 outside the set.
int32_t gridIndex(const CollectData& set, int32_t s, const int32_t runs[3], int64_t i, int64_t j, int64_t k)
{
    // Computed in 64 bits so that large steps cannot wrap before the range test. With s = 100 and
    // runs 9, 3, 1 the point (1, 0, 2) is entry 100 + 9 + 0 + 2 = 111.
    const int64_t v = s + i * runs[0] + j * runs[1] + k * runs[2];
    return (v >= 0 && v < set.mCount) ? static_cast<int32_t>(v) : -1;
}

// Whether every point of every K level's grid lies inside the set.
bool gridsInside(const CollectData& set)
{
    for (int l = 0; l < set.mLevelCount; ++l) {
        const int32_t s = set.mLevelStart[l];
        const int g = set.mLevelGrid[l];
        // A level without a grid has no points to check and does not fail the set.
        if (g <= 0)
            continue;
        if (s < 0 || s >= set.mCount)
            return false;
        const int32_t* runs = set.mEntries[s].axisRuns;
        // With no negative run the far corner has the highest index of the grid, so the single
        // test of (g-1, g-1, g-1) below covers all its points.
        if (runs[0] < 0 || runs[1] < 0 || runs[2] < 0)
            return false;
        if (gridIndex(set, s, runs, g - 1, g - 1, g - 1) < 0)
            return false;
    }
    return true;
}

// value = (1 - w) value + w other, on the spectrum or on L, a and b.
void mixColour(G_COLOR& e, const G_COLOR& other, float w, bool spectra)
{
    if (spectra) {
        // The shorter spectrum sets the length; values of e beyond it stay as they are.
        const int n = std::min(valueCount(e.spectrum), valueCount(other.spectrum));
        for (int v = 0; v < n; ++v)
            e.spectrum.values[v] = (1 - w) * e.spectrum.values[v] + w * other.spectrum.values[v];
    } else {
        e.Lab.L = (1 - w) * e.Lab.L + w * other.Lab.L;
        e.Lab.a = (1 - w) * e.Lab.a + w * other.Lab.a;
        e.Lab.b = (1 - w) * e.Lab.b + w * other.Lab.b;
    }
}

// The colour parts that smoothing works on.
struct Colour {
    // Held by value: smoothing overwrites entries in place and still needs a neighbour's colour
    // from before its own change.
    SPECTRUM spectrum;
    LABCol Lab;
};
Colour colourOf(const G_COLOR& e) { return {e.spectrum, e.Lab}; }

// own becomes a (own) + b (own + wPrev prev + wNext next) / 2, with a = 1 - s and b = s.
void smoothPoint(G_COLOR& e, const Colour& own, const Colour& prev, const G_COLOR& next, double wPrev, double wNext,
                 double strength, bool spectra)
{
    // Strength 0 keeps the point and strength 1 gives the mean of the point and its weighted
    // neighbours. For own 54, neighbours 40 and 80 and weights 0.75 and 0.25, the neighbours give
    // 50: the result is 52 at strength 1 and 53 at 0.5.
    auto f = [&](double o, double p, double n) {
        return o * (1.0 - strength) + strength * (o + wPrev * p + wNext * n) * 0.5;
    };
    if (spectra) {
        const int n = valueCount(own.spectrum);
        for (int v = 0; v < n; ++v)
            e.spectrum.values[v] = f(own.spectrum.values[v], prev.spectrum.values[v], next.spectrum.values[v]);
    } else {
        e.Lab.L = static_cast<float>(f(own.Lab.L, prev.Lab.L, next.Lab.L));
        e.Lab.a = static_cast<float>(f(own.Lab.a, prev.Lab.a, next.Lab.a));
        e.Lab.b = static_cast<float>(f(own.Lab.b, prev.Lab.b, next.Lab.b));
        // On the Lab route XYZ is brought into step at once. On the spectral route Lab and XYZ are
        // stale until the caller recomputes the whole set.
        Lab2XYZ(e.Lab, &e.XYZ);
    }
}

} // namespace

// Gives the measured entries of target the device values of source, matched purely by index. Both
// sets must already be in the same order, and only their counts are checked. The measured colours
// of target are not touched.
int16_t MergeData(const CollectData& source, CollectData& target)
{
    if (source.mCount != target.mCount)
        return kCDErrSizeMismatch;
    for (int32_t i = 0; i < source.mCount; ++i) {
        G_COLOR& t = target.mEntries[i];
        const G_COLOR& s = source.mEntries[i];
        std::memcpy(t.control, s.control, sizeof t.control);
        std::memcpy(t.device, s.device, sizeof t.device);
        t.reservedValue = s.reservedValue;
    }
    // Must come before the next assignment: the old device space of target is kept as its
    // measurement space and would otherwise be lost.
    if (target.mMeasSpace == kSigBlank)
        target.mMeasSpace = target.mDeviceSpace;
    target.mDeviceSpace = source.mDeviceSpace;
    target.mDeviceChannels = source.mDeviceChannels;
    return 0;
}

namespace {
// A patch label: the first character of the name and the number after it (as A12).
std::pair<char, long> labelOf(const G_COLOR& e)
{
    // The name may fill its whole field without a terminating zero, so the length is bounded and
    // the digits are copied into a string before strtol reads them.
    const size_t n = strnlen(e.name, sizeof e.name);
    if (n == 0)
        return {0, 0};
    std::string rest(e.name + 1, n - 1);
    // Labels compare by number, not by text: A1 and A01 are equal, and a name without digits gets
    // number 0.
    return {e.name[0], std::strtol(rest.c_str(), nullptr, 10)};
}
} // namespace

// Deletes measured patches until entry d carries the label of reference entry d. Measured A1, A2,
// A3, A4 against reference A1, A3 loses A2 in the loop and A4 in the final cut. Both sets must
// list their shared labels in the same order. On a mismatch the deletions already made remain.
int16_t AlignLabels(CollectData** measured, CollectData** reference)
{
    CollectData& m = **measured;
    const CollectData& r = **reference;
    for (int32_t d = 0; d < r.mCount; ++d) {
        const auto wanted = labelOf(r.mEntries[d]);
        for (;;) {
            // Measured entries ran out before the wanted label turned up. This test also ends the
            // loop, since each deletion shortens the set.
            if (d >= m.mCount)
                return kCDErrSizeMismatch;
            if (labelOf(m.mEntries[d]) == wanted)
                break;
            m.mDeleteEntry(d);
        }
    }
    if (m.mCount > r.mCount)
        m.mCount = r.mCount;
    return m.mCount == r.mCount ? 0 : kCDErrSizeMismatch;
}

// Lists the distinct values of one channel over all patches, in ascending order. The caller owns
// levels->values afterwards.
int16_t CountColors(CollectData** set, FLOAT_ARRAY* levels, int16_t channel)
{
    const CollectData& s = **set;
    if (!gridSpace(s.mDeviceSpace))
        return kCDErrUnsupportedSpace;
    if (channel < 0 || channel >= kDeviceChannels)
        return kCDErrIndex;
    return distinct(s, channel, false, 0.0f, levels);
}

// As above, but only over patches whose K equals k, which is why a set without a K channel is
// refused.
int16_t CountColors(CollectData** set, FLOAT_ARRAY* levels, int16_t channel, float k)
{
    const CollectData& s = **set;
    if (s.mDeviceSpace != kSigCMYK)
        return kCDErrUnsupportedSpace;
    if (channel < 0 || channel >= kDeviceChannels)
        return kCDErrIndex;
    return distinct(s, channel, true, k, levels);
}

int16_t CountBlacks(CollectData** set, FLOAT_ARRAY* levels)
{
    const CollectData& s = **set;
    if (s.mDeviceSpace != kSigCMYK)
        return kCDErrUnsupportedSpace;
    return distinct(s, 3, false, 0.0f, levels);
}

namespace {
// Counts channel hits, not patches: a patch 50, 50, 0 adds 2 for the value 50. K itself is not
// counted, it only filters.
int32_t occurrences(const CollectData& s, float value, bool byK, float k)
{
    int32_t count = 0;
    for (int32_t i = 0; i < s.mCount; ++i) {
        const float* d = s.mEntries[i].device;
        if (byK && d[3] != k)
            continue;
        for (int c = 0; c < 3; ++c)
            if (d[c] == value)
                ++count;
    }
    return count;
}
} // namespace

int16_t CountOccurrence(CollectData** set, float value, int32_t* count)
{
    const CollectData& s = **set;
    if (s.mDeviceSpace != kSigRGB && s.mDeviceSpace != kSigCMY)
        return kCDErrUnsupportedSpace;
    *count = occurrences(s, value, false, 0.0f);
    return 0;
}

int16_t CountOccurrence(CollectData** set, int32_t* count, float value, float k)
{
    const CollectData& s = **set;
    if (s.mDeviceSpace != kSigCMYK)
        return kCDErrUnsupportedSpace;
    *count = occurrences(s, value, true, k);
    return 0;
}

// Finds the largest set of levels it can reach by dropping one at a time for which all n x n x n
// patches exist, then writes that cube to target from *next on and advances *next. The caller's
// level array is only read, and remains the caller's to release.
int16_t CopyGrid(CollectData** source, CollectData** target, FLOAT_ARRAY levels, float k, int32_t* next)
{
    CollectData& src = **source;
    CollectData& dst = **target;
    const bool cmyk = src.mDeviceSpace == kSigCMYK;
    const float top = src.mDeviceSpace == kSigRGB ? 255.0f : 100.0f;
    // A working copy, because both passes below erase levels from it.
    std::vector<float> lv(levels.values, levels.values + std::max<int16_t>(levels.count, 0));

    // The first patch of every device triple at this K.
    std::map<std::tuple<float, float, float>, int32_t> firstPatch;
    for (int32_t i = 0; i < src.mCount; ++i) {
        const float* d = src.mEntries[i].device;
        if (cmyk && d[3] != k)
            continue;
        // A NaN would break the ordering of the map's keys.
        if (std::isnan(d[0]) || std::isnan(d[1]) || std::isnan(d[2]))
            continue;
        // emplace does not replace an existing key, so of several equal patches the first one
        // supplies the colour.
        firstPatch.emplace(std::make_tuple(d[0], d[1], d[2]), i);
    }

    // 1. Pruning: a middle level stays only when it appears in a patch with two other inks.
    for (bool again = true; again;) {
        again = false;
        for (size_t x = 0; x < lv.size(); ++x) {
            const float v = lv[x];
            // Paper and full ink are the ends of the grid and are exempt from pruning.
            if (v == 0.0f || v == top)
                continue;
            bool used = false;
            for (int32_t i = 0; i < src.mCount && !used; ++i) {
                const float* d = src.mEntries[i].device;
                if (cmyk && d[3] != k)
                    continue;
                // The level has to stand in channel 0, with channels 1 and 2 both nonzero and
                // channel 1 at a different value.
                used = d[0] == v && d[1] != 0 && d[2] != 0 && d[1] != v;
            }
            if (!used) {
                lv.erase(lv.begin() + static_cast<std::ptrdiff_t>(x));
                // Erasing shifts the later levels down, so the scan starts again from the front.
                again = true;
                break;
            }
        }
    }

    // 2. Completion: drop levels until every triple of the remaining ones exists.
    auto occurrence = [&](float v) -> int32_t {
        // The fixed high count makes 0 look frequent, so that other levels tend to be dropped
        // before it.
        if (v == 0.0f)
            return 10000;
        int32_t count = 0;
        if (cmyk)
            CountOccurrence(source, &count, v, k);
        else
            CountOccurrence(source, v, &count);
        return count;
    };
    for (bool again = true; again;) {
        again = false;
        const size_t n = lv.size();
        for (size_t i = 0; i < n && !again; ++i)
            for (size_t j = 0; j < n && !again; ++j)
                for (size_t q = 0; q < n && !again; ++q) {
                    if (firstPatch.count(std::make_tuple(lv[i], lv[j], lv[q])))
                        continue;
                    const int32_t ci = occurrence(lv[i]), cj = occurrence(lv[j]), cq = occurrence(lv[q]);
                    float drop;
                    // A missing triple costs its rarest level. Positions i and j lose theirs only
                    // as the strict minimum; otherwise, ties included, the level at q goes. Counts
                    // 4, 9, 9 drop lv[i], while 4, 4, 9 drop lv[q].
                    if (ci < cj && ci < cq)
                        drop = lv[i];
                    else if (cj < ci && cj < cq)
                        drop = lv[j];
                    else
                        drop = lv[q];
                    // Each round removes one level, so the search ends at the latest with an empty
                    // list.
                    lv.erase(std::find(lv.begin(), lv.end(), drop));
                    again = true;
                }
    }

    // 3. Copy the grid, channel 0 outermost.
    const int64_t n = static_cast<int64_t>(lv.size());
    // Fewer than two levels span no cell. Nothing is written and *next stays put, which
    // ExtractTargetGrid sees as a size of 0.
    if (n < 2)
        return 0;
    // 64-bit on purpose: 1291 levels already give more cells than an int32_t can hold.
    const int64_t cells = n * n * n;
    const int64_t wanted = std::max<int64_t>(int64_t(dst.mCount) + cells, int64_t(*next) + cells);
    if (wanted > INT32_MAX || *next < 0)
        return kCDErrMemory;
    // The argument is the total number of entries wanted, not the number to add.
    if (int16_t err = dst.mAppend(static_cast<int32_t>(wanted)))
        return err;
    for (int64_t i = 0; i < n; ++i)
        for (int64_t j = 0; j < n; ++j)
            for (int64_t q = 0; q < n; ++q) {
                // The completion pass has made sure that each of these triples is present, so at()
                // finds it.
                const int32_t from = firstPatch.at(std::make_tuple(lv[i], lv[j], lv[q]));
                // The last channel runs fastest: with n = 3 the point (1, 0, 2) lands 9 + 0 + 2 =
                // 11 entries after the start of the cube.
                dst.mEntries[(*next)++] = src.mEntries[from];
            }
    return 0;
}

// Replaces the chart by its regular grid: one cube for CMY or RGB, one cube per K level in
// ascending K for CMYK. The cubes are collected in a separate set while the original chart is
// still being read, so an error before the final copy leaves the chart unchanged.
int16_t ExtractTargetGrid(CollectData** set)
{
    CollectData& chart = **set;
    if (!gridSpace(chart.mDeviceSpace))
        return kCDErrUnsupportedSpace;
    const bool cmyk = chart.mDeviceSpace == kSigCMYK;

    // Starts as a copy of the chart and is then emptied; CopyGrid fills it again from index 0.
    CollectData work;
    if (int16_t err = chart.mCopy(&work))
        return err;
    work.mDispose();
    work.mCount = 0;
    CollectData* workp = &work;
    int32_t next = 0;

    if (!cmyk) {
        FLOAT_ARRAY levels;
        if (int16_t err = CountColors(set, &levels, 0))
            return err;
        const int16_t err = CopyGrid(set, &workp, levels, 0.0f, &next);
        delete[] levels.values;
        if (err)
            return err;
    } else {
        FLOAT_ARRAY blacks;
        if (int16_t err = CountBlacks(set, &blacks))
            return err;
        std::vector<float> ks(blacks.values, blacks.values + blacks.count);
        delete[] blacks.values;
        // For each K level the entry count of its cube and where it begins; size 0 marks a level
        // that takes no part.
        std::vector<int32_t> sizes(ks.size(), 0), starts(ks.size(), 0);
        for (size_t q = 0; q < ks.size(); ++q) {
            FLOAT_ARRAY levels;
            if (int16_t err = CountColors(set, &levels, 0, ks[q]))
                return err;
            std::vector<float> lv(levels.values, levels.values + levels.count);
            int16_t err = 0;
            // A K level takes part only when its grid reaches the full ink.
            if (!lv.empty() && std::fabs(lv.back() - 100.0f) <= 1e-6f) {
                starts[q] = next;
                err = CopyGrid(set, &workp, levels, ks[q], &next);
                sizes[q] = next - starts[q];
                // Earlier levels (not the first) with smaller grids than this one are dropped.
                int dropped = -1;
                // Walks back to the nearest cube at least as large as the new one. p is unsigned,
                // so the q > 0 test guards the start value, and stopping at 1 spares level 0.
                for (size_t p = q - 1; !err && q > 0 && p >= 1; --p) {
                    if (sizes[p] == 0)
                        continue;
                    if (sizes[p] >= sizes[q])
                        break;
                    sizes[p] = 0;
                    dropped = static_cast<int>(p);
                }
                if (!err && dropped >= 0) {
                    // The new cube was written behind the dropped ones, so the set is cut back to
                    // the lowest of them and the cube copied again there. With sizes 729, 125, 64
                    // and a new 216, both 125 and 64 go, and the new cube occupies 729 to 944.
                    next = starts[dropped];
                    err = work.mAppend(next);
                    starts[q] = next;
                    if (!err)
                        err = CopyGrid(set, &workp, levels, ks[q], &next);
                    sizes[q] = next - starts[q];
                }
            }
            delete[] levels.values;
            if (err)
                return err;
        }
    }

    // Cuts off entries beyond the last one written.
    if (next < work.mCount)
        work.mAppend(next);
    if (int16_t err = work.mCopy(&chart))
        return err;

    if (chart.mCount > 1) {
        const float* d = chart.mEntries[chart.mCount - 1].device;
        const int channels = cmyk ? 4 : 3;
        for (int c = 0; c < channels; ++c)
            if (!(std::fabs(d[c] - 100.0f) <= 1e-6f))
                return kCDErrNoSolid;
    } else if (chart.mCount == 0) {
        return kCDErrNoSolid;
    }
    return 0;
}

// Smooths each grid line along one axis at full strength, so an inner node becomes the mean of
// itself and the value interpolated between its two neighbours. The first and last nodes of a line
// keep their colours.
int16_t SmoothDim_Grid(CollectData& set, int32_t axis, const SPECTRUM& illuminant)
{
    // Fills in the level starts and grid sizes that gridsInside and the loops below depend on, so
    // it has to run first.
    if (int16_t err = set.mGetKLevels())
        return err;
    if (axis < 0 || axis > 2)
        return kCDErrGridAxis;
    if (!gridsInside(set))
        return kCDErrIndex;
    const bool spectra = set.mHasSpectra;
    const int o1 = axis == 0 ? 1 : 0, o2 = axis == 2 ? 1 : 2; // the two other axes

    for (int l = 0; l < set.mLevelCount; ++l) {
        const int g = set.mLevelGrid[l];
        // Index of the last node. With n = 1 there is no inner node and the level passes through
        // unchanged.
        const int n = g > 0 ? g - 1 : 0;
        const int32_t s = set.mLevelStart[l];
        if (n < 1)
            continue;
        const int32_t runs[3] = {set.mEntries[s].axisRuns[0], set.mEntries[s].axisRuns[1], set.mEntries[s].axisRuns[2]};
        const int32_t r = runs[axis];
        std::vector<double> width(n), wPrev(n + 1), wNext(n + 1);
        for (int x = 0; x < n; ++x) {
            // Distance in device values from node x to node x + 1. Zero means that the set does
            // not advance along this axis, and it could make the weights below divide by zero.
            width[x] = double(set.mEntries[s + (x + 1) * r].device[axis]) - set.mEntries[s + x * r].device[axis];
            if (width[x] == 0.0)
                return kCDErrGridAxis;
        }
        for (int x = 1; x < n; ++x) {
            // The nearer neighbour weighs more. For nodes at 0, 10 and 40 the widths are 10 and
            // 30, so the previous node gets 30 / 40 = 0.75 and the next 0.25.
            wPrev[x] = width[x] / (width[x - 1] + width[x]);
            wNext[x] = 1.0 - wPrev[x];
        }
        for (int u = 0; u < g; ++u)
            for (int v = 0; v < g; ++v) {
                int32_t other[3] = {0, 0, 0};
                other[o1] = u;
                other[o2] = v;
                const int32_t base = s + other[0] * runs[0] + other[1] * runs[1] + other[2] * runs[2];
                Colour prev = colourOf(set.mEntries[base]);
                for (int x = 1; x < n; ++x) {
                    G_COLOR& e = set.mEntries[base + x * r];
                    const Colour own = colourOf(e);
                    smoothPoint(e, own, prev, set.mEntries[base + (x + 1) * r], wPrev[x], wNext[x], 1.0, spectra);
                    // Passes on the colour from before smoothing; using the new one would drag
                    // each change along the rest of the line.
                    prev = own;
                }
            }
    }
    return spectra ? recomputeFromSpectra(set, illuminant) : 0;
}

// Pulls the target's colours towards those of other at the grid points of other. Both sets are
// addressed with the same index, so they must share one entry order; device values are not
// compared.
int16_t Blend3DGrids(CollectData& target, CollectData& other, float strength, float threshold,
                     const SPECTRUM& illuminant)
{
    if (int16_t err = other.mGetKLevels())
        return err;
    if (!gridsInside(other))
        return kCDErrIndex;
    for (int l = 0; l < other.mLevelCount; ++l) {
        const int g = other.mLevelGrid[l];
        const int32_t s = other.mLevelStart[l];
        if (g <= 0)
            continue;
        const int32_t* runs = other.mEntries[s].axisRuns;
        for (int i = 0; i < g; ++i)
            for (int j = 0; j < g; ++j)
                for (int k = 0; k < g; ++k) {
                    const int32_t idx = gridIndex(other, s, runs, i, j, k);
                    if (idx < 0 || idx >= target.mCount)
                        continue;
                    G_COLOR& t = target.mEntries[idx];
                    const G_COLOR& o = other.mEntries[idx];
                    // Smooth1DWedges has already treated this patch. It is skipped once and the
                    // mark cleared, so a second blend would include it.
                    if (t.flags & kEntrySmoothed) {
                        t.flags &= ~kEntrySmoothed;
                        continue;
                    }
                    const float e = DeltaE(t.Lab, o.Lab, nullptr);
                    // Beyond the threshold the weight falls as the difference grows, which limits
                    // the shift to about strength * threshold. With strength 0.5 and threshold 2,
                    // a difference of 4 gives weight 0.25.
                    float w = e < threshold ? strength : strength * threshold / e;
                    const float chroma2 = t.Lab.a * t.Lab.a + t.Lab.b * t.Lab.b;
                    // Near-neutral colours, with chroma below 4, are moved less, down to not at
                    // all on the grey axis. Chroma 2 gives 4 / 16, a quarter of the weight.
                    if (chroma2 < 16.0f)
                        w *= chroma2 / 16.0f;
                    mixColour(t, o, w, other.mHasSpectra);
                }
    }
    return target.mHasSpectra ? recomputeFromSpectra(target, illuminant) : target.mLabToXYZ();
}

// Gives all patches with exactly equal device values their common mean, without removing any, so
// count and order of the set stay the same.
int16_t AverageDoublettes(CollectData& set, const SPECTRUM& illuminant)
{
    const int channels = compareChannels(set.mDeviceSpace);
    auto same = [&](const G_COLOR& a, const G_COLOR& b) {
        for (int c = 0; c < channels; ++c)
            if (a.device[c] != b.device[c])
                return false;
        return true;
    };
    std::vector<int32_t> group;
    for (int32_t i = 0; i < set.mCount; ++i) {
        group.assign(1, i);
        // Only later entries are searched. Members of a group are visited again as i, but then
        // already hold the same mean, so averaging them once more changes nothing beyond rounding.
        for (int32_t j = i + 1; j < set.mCount; ++j)
            if (same(set.mEntries[i], set.mEntries[j]))
                group.push_back(j);
        if (group.size() < 2)
            continue;
        const double size = static_cast<double>(group.size());
        if (set.mHasSpectra) {
            // The first patch of the group sets the number of values for all its members.
            const int n = valueCount(set.mEntries[i].spectrum);
            double sum[kSpectrumValues] = {};
            for (int32_t m : group)
                for (int v = 0; v < n; ++v)
                    sum[v] += set.mEntries[m].spectrum.values[v];
            for (int32_t m : group)
                for (int v = 0; v < n; ++v)
                    set.mEntries[m].spectrum.values[v] = sum[v] / size;
        } else {
            double x = 0, y = 0, z = 0;
            for (int32_t m : group) {
                x += set.mEntries[m].XYZ.X;
                y += set.mEntries[m].XYZ.Y;
                z += set.mEntries[m].XYZ.Z;
            }
            for (int32_t m : group)
                set.mEntries[m].XYZ = {float(x / size), float(y / size), float(z / size)};
        }
    }
    // Averaging changed only the spectra or only XYZ; the other colour values are derived again
    // from them here.
    if (set.mHasSpectra)
        recomputeFromSpectra(set, illuminant);
    else
        set.mXYZToLab();
    return 0;
}

// Smooths the single-ink ramps, one per channel, and marks the patches for Blend3DGrids to leave
// alone. The end steps of a ramp keep their colours.
int16_t Smooth1DWedges(CollectData& set, float strength, const SPECTRUM& illuminant)
{
    const int channels = compareChannels(set.mDeviceSpace);
    const bool spectra = set.mHasSpectra;
    for (int u = 0; u < channels; ++u) {
        std::vector<int32_t> steps, duplicates;
        for (int32_t i = 0; i < set.mCount; ++i) {
            const float* d = set.mEntries[i].device;
            bool wedge = true;
            // A patch belongs to the ramp of u when all other channels are 0. The blank patch
            // therefore belongs to every ramp, as its step at 0.
            for (int c = 0; c < channels && wedge; ++c)
                if (c != u && d[c] != 0.0f)
                    wedge = false;
            if (!wedge)
                continue;
            bool seen = false;
            // Each ink value enters the ramp once, through its first patch. A repeated value would
            // give a step of zero width and distort the weights.
            for (int32_t s : steps)
                if (set.mEntries[s].device[u] == d[u])
                    seen = true;
            (seen ? duplicates : steps).push_back(i);
        }
        if (steps.size() < 3)
            continue;
        std::stable_sort(steps.begin(), steps.end(),
                         [&](int32_t a, int32_t b) { return set.mEntries[a].device[u] < set.mEntries[b].device[u]; });
        Colour prev = colourOf(set.mEntries[steps[0]]);
        for (size_t x = 1; x + 1 < steps.size(); ++x) {
            G_COLOR& e = set.mEntries[steps[x]];
            const G_COLOR& next = set.mEntries[steps[x + 1]];
            const double prevU = set.mEntries[steps[x - 1]].device[u];
            // Weight of the previous step, larger the closer it lies: steps 0, 10, 40 give (40 -
            // 10) / (40 - 0) = 0.75, leaving 0.25 for the next step.
            const double D = (double(next.device[u]) - e.device[u]) / (double(next.device[u]) - prevU);
            const Colour own = colourOf(e);
            smoothPoint(e, own, prev, next, D, 1.0 - D, strength, spectra);
            e.flags |= kEntrySmoothed;
            prev = own;
            // Further patches with this ink value take over the smoothed colour, so equal device
            // values do not end up with different results.
            for (int32_t m : duplicates) {
                G_COLOR& dup = set.mEntries[m];
                if (dup.device[u] != e.device[u])
                    continue;
                if (spectra) {
                    dup.spectrum = e.spectrum;
                } else {
                    dup.Lab = e.Lab;
                    dup.XYZ = e.XYZ;
                }
            }
        }
        for (int32_t m : duplicates)
            set.mEntries[m].flags |= kEntrySmoothed;
    }
    // Needed only for spectra: on the Lab route smoothPoint has already updated XYZ.
    if (spectra)
        recomputeFromSpectra(set, illuminant);
    return 0;
}
