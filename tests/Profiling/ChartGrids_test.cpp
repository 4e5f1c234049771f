// Chart preparation: merging, label alignment, level counting, grid extraction, smoothing,
// blending and duplicate averaging.
#include "Profiling/ChartGrids.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// An all-zero spectrum, passed wherever these tests supply no illuminant. Expected colours are
// then worked out with Lab2XYZ and XYZ2Lab, called without a white of their own.
const SPECTRUM kNoIlluminant = {0, 0, 0, {}};

// An ASSERT in a void helper returns from the helper only, so after a failed allocation the
// calling test still runs on. Any space other than CMYK gets three device channels, Lab included.
void makeSet(CollectData& set, int n, uint32_t device, uint32_t meas = kSigLab)
{
    ASSERT_EQ(set.mAllocate(n), 0);
    set.mDeviceSpace = device;
    set.mMeasSpace = meas;
    set.mDeviceChannels = device == kSigCMYK ? 4 : 3;
}

// Fills channels from 0 upward for as many values as are given; the channels after them keep what
// they held.
void setDevice(G_COLOR& e, std::initializer_list<float> values)
{
    int c = 0;
    for (float v : values)
        e.device[c++] = v;
}

// A complete CMY grid over the levels (channel 0 outermost), Lab from the device values.
void makeGrid(CollectData& set, const std::vector<float>& levels, float k = 0, uint32_t space = kSigCMY)
{
    const int n = static_cast<int>(levels.size());
    // Counting from the patches already present lets one set be built from several grids. Only the
    // first call into an empty set allocates and sets the spaces; later calls append, and their
    // space argument has no effect.
    const int first = set.mCount;
    if (first == 0)
        makeSet(set, n * n * n, space);
    else
        ASSERT_EQ(set.mAppend(first + n * n * n), 0);
    int i = first;
    for (float c : levels)
        for (float m : levels)
            for (float y : levels) {
                // K goes into device[3] for CMY and RGB sets too, where the callers leave it at 0.
                setDevice(set.mEntries[i], {c, m, y, k});
                // Lab is linear in every ink, so a middle level lies exactly between evenly spaced
                // neighbours. For (50, 100, 0) at K = 0 this gives L = 100 - 150 / 4 = 62.5 and a
                // = 25 - 25 = 0.
                set.mEntries[i].Lab = {100 - (c + m + y + k) / 4, c / 2 - m / 4, m / 3 - y / 2};
                ++i;
            }
}

// Copies the values out, so the result outlives the array. The array itself is not released here;
// the tests do that with delete[].
std::vector<float> levelsOf(const FLOAT_ARRAY& a) { return std::vector<float>(a.values, a.values + a.count); }

TEST(ChartGrids, MergeGivesTheMeasuredSetTheDeviceValues)
{
    CollectData reference, measured;
    makeSet(reference, 2, kSigCMYK);
    // Lab stands as the device space with no measurement space, as in a set that holds colours
    // only. The merge has to move Lab over to the measurement side before CMYK can take its place.
    makeSet(measured, 2, kSigLab, kSigBlank);
    setDevice(reference.mEntries[1], {10, 20, 30, 40});
    std::strcpy(reference.mEntries[1].control, "W");
    std::strcpy(measured.mEntries[1].name, "M2");
    measured.mEntries[1].Lab = {50, 1, 2};
    ASSERT_EQ(MergeData(reference, measured), 0);
    EXPECT_EQ(measured.mDeviceSpace, kSigCMYK);
    EXPECT_EQ(measured.mMeasSpace, kSigLab);
    EXPECT_EQ(measured.mDeviceChannels, 4);
    EXPECT_EQ(measured.mEntries[1].device[3], 40.0f);
    // The control mark comes from the reference, while the name and the Lab value stay those of
    // the measured set.
    EXPECT_STREQ(measured.mEntries[1].control, "W");
    EXPECT_STREQ(measured.mEntries[1].name, "M2");
    EXPECT_EQ(measured.mEntries[1].Lab.a, 1.0f);

    CollectData shorter;
    makeSet(shorter, 1, kSigLab, kSigBlank);
    EXPECT_EQ(MergeData(reference, shorter), kCDErrSizeMismatch);
    // The size is checked before anything is written: on a mismatch of 2 against 1 the set still
    // has its old device space.
    EXPECT_EQ(shorter.mDeviceSpace, kSigLab);
}

TEST(ChartGrids, AlignLabels)
{
    // result is looked at only when code is 0; for a refused pair it stays empty.
    struct Case {
        std::vector<const char*> measured, reference;
        int16_t code;
        std::vector<const char*> result;
    };
    const Case cases[] = {
        {{"A1", "A2", "X9", "A3"}, {"A1", "A2", "A3"}, 0, {"A1", "A2", "A3"}},
        {{"A1", "A3"}, {"A1", "A2"}, kCDErrSizeMismatch, {}},
        {{"A1", "A2", "A3", "A4"}, {"A1", "A2"}, 0, {"A1", "A2"}}, // longer: cut
        {{"A01", "B2"}, {"A1", "B02"}, 0, {"A01", "B2"}},          // labels compare as numbers
    };
    for (const Case& c : cases) {
        CollectData m, r;
        makeSet(m, static_cast<int>(c.measured.size()), kSigLab);
        makeSet(r, static_cast<int>(c.reference.size()), kSigCMYK);
        for (size_t i = 0; i < c.measured.size(); ++i)
            std::strcpy(m.mEntries[i].name, c.measured[i]);
        for (size_t i = 0; i < c.reference.size(); ++i)
            std::strcpy(r.mEntries[i].name, c.reference[i]);
        // The function takes the addresses of the pointers, yet the checks below read m itself, so
        // the entries must be removed in the set that was passed in.
        CollectData *mp = &m, *rp = &r;
        EXPECT_EQ(AlignLabels(&mp, &rp), c.code);
        if (c.code != 0)
            continue;
        // Entries without a partner in the reference disappear. In the first case X9 is dropped
        // from the middle and A3 moves up to index 2, level with the reference. In the second,
        // both sets have two entries but A3 has no match, which is reported as a size mismatch.
        ASSERT_EQ(m.mCount, static_cast<int32_t>(c.result.size()));
        for (size_t i = 0; i < c.result.size(); ++i)
            EXPECT_STREQ(m.mEntries[i].name, c.result[i]);
    }
}

TEST(ChartGrids, CountingLevelsAndOccurrences)
{
    CollectData cmy;
    makeSet(cmy, 5, kSigCMY);
    // Unsorted and with 40 twice, so the expected {0, 10, 40, 100} shows that levels come back
    // ascending and without repeats.
    const float c0[5] = {0, 40, 10, 100, 40};
    for (int i = 0; i < 5; ++i)
        setDevice(cmy.mEntries[i], {c0[i], 40, 0});
    CollectData* p = &cmy;
    FLOAT_ARRAY levels;
    ASSERT_EQ(CountColors(&p, &levels, 0), 0);
    EXPECT_EQ(levelsOf(levels), (std::vector<float>{0, 10, 40, 100}));
    // A successful count hands over a new array that the caller must release before the structure
    // is used again.
    delete[] levels.values;
    int32_t count = 0;
    ASSERT_EQ(CountOccurrence(&p, 40.0f, &count), 0);
    EXPECT_EQ(count, 7); // two in channel 0, five in channel 1
    // A CMY set has no black channel to count, and channel 9 does not exist. Neither failing call
    // hands over an array, so no delete[] follows.
    EXPECT_EQ(CountBlacks(&p, &levels), kCDErrUnsupportedSpace);
    EXPECT_EQ(CountColors(&p, &levels, 9), kCDErrIndex);

    CollectData cmyk;
    makeSet(cmyk, 4, kSigCMYK);
    setDevice(cmyk.mEntries[0], {0, 0, 0, 50});
    setDevice(cmyk.mEntries[1], {20, 0, 0, 0});
    setDevice(cmyk.mEntries[2], {30, 30, 0, 50});
    setDevice(cmyk.mEntries[3], {40, 0, 0, 0});
    p = &cmyk;
    ASSERT_EQ(CountBlacks(&p, &levels), 0);
    EXPECT_EQ(levelsOf(levels), (std::vector<float>{0, 50}));
    delete[] levels.values;
    // The last argument restricts the count to one K level. At K = 50 only entries 0 and 2 remain,
    // with C = 0 and 30; the 20 and 40 of the K = 0 entries must not appear.
    ASSERT_EQ(CountColors(&p, &levels, 0, 50.0f), 0);
    EXPECT_EQ(levelsOf(levels), (std::vector<float>{0, 30}));
    delete[] levels.values;
    ASSERT_EQ(CountOccurrence(&p, &count, 30.0f, 50.0f), 0);
    // Entry 2 counts twice, once for C and once for M, since matches are counted per channel and
    // not per patch.
    EXPECT_EQ(count, 2);
    // For CMYK the K level has to be given; the form without it is accepted only for sets such as
    // the CMY one above.
    EXPECT_EQ(CountOccurrence(&p, 30.0f, &count), kCDErrUnsupportedSpace);
}

TEST(ChartGrids, CopyGridTakesACompleteGridAndDropsIncompleteLevels)
{
    // Without one patch of the middle level, that level can no longer form a full cube. It is
    // dropped on all three axes, which leaves 0 and 100 and so 2 * 2 * 2 = 8 patches.
    for (bool missing : {false, true}) {
        SCOPED_TRACE(missing ? "(50, 100, 50) missing" : "complete");
        CollectData chart;
        makeGrid(chart, {0, 50, 100});
        if (missing) {
            for (int i = 0; i < chart.mCount; ++i) {
                const float* d = chart.mEntries[i].device;
                if (d[0] == 50 && d[1] == 100 && d[2] == 50) {
                    chart.mDeleteEntry(i);
                    // Deleting moves the later entries down, so d no longer points at the patch it
                    // was taken from; the loop has to end here.
                    break;
                }
            }
        }
        CollectData target;
        // The target starts without entries and is given only its device space; CopyGrid makes the
        // room itself.
        target.mDeviceSpace = kSigCMY;
        CollectData *sp = &chart, *tp = &target;
        FLOAT_ARRAY levels;
        // The levels of channel 0 serve as the candidates for all three axes.
        ASSERT_EQ(CountColors(&sp, &levels, 0), 0);
        // Position in the target at which writing starts; on return it stands behind the last
        // patch written, here equal to the patch count.
        int32_t next = 0;
        ASSERT_EQ(CopyGrid(&sp, &tp, levels, 0.0f, &next), 0);
        delete[] levels.values;
        const int n = missing ? 2 : 3;
        ASSERT_EQ(next, n * n * n);
        ASSERT_EQ(target.mCount, n * n * n);
        const float step = missing ? 100.0f : 50.0f;
        int i = 0;
        // Channel 0 must be outermost in the result. In the complete case index 15 = 1 * 9 + 2 * 3
        // + 0 is (50, 100, 0).
        for (int a = 0; a < n; ++a)
            for (int b = 0; b < n; ++b)
                for (int c = 0; c < n; ++c, ++i) {
                    EXPECT_EQ(target.mEntries[i].device[0], a * step) << i;
                    EXPECT_EQ(target.mEntries[i].device[1], b * step) << i;
                    EXPECT_EQ(target.mEntries[i].device[2], c * step) << i;
                }
    }
}

TEST(ChartGrids, ExtractTargetGrid)
{
    // A CMY chart with wedges and duplicates around its grid.
    CollectData chart;
    makeSet(chart, 2, kSigCMY);
    setDevice(chart.mEntries[0], {0, 0, 0});
    setDevice(chart.mEntries[1], {25, 0, 0}); // wedge step without a grid
    // Appends to the two patches above, giving 29. Extraction must drop both the second paper
    // patch and the 25 % step to arrive at 27.
    makeGrid(chart, {0, 50, 100});
    CollectData* p = &chart;
    ASSERT_EQ(ExtractTargetGrid(&p), 0);
    ASSERT_EQ(chart.mCount, 27);
    EXPECT_EQ(chart.mEntries[26].device[0], 100.0f);
    // After extraction the set holds no gamut table.
    EXPECT_EQ(chart.mGamut, nullptr);

    // CMYK: a K level with a smaller grid between two larger ones is dropped.
    CollectData cmyk;
    makeGrid(cmyk, {0, 50, 100}, 0, kSigCMYK);
    makeGrid(cmyk, {0, 100}, 40, kSigCMYK);
    makeGrid(cmyk, {0, 50, 100}, 70, kSigCMYK);
    makeGrid(cmyk, {0, 50, 100}, 100, kSigCMYK);
    p = &cmyk;
    ASSERT_EQ(ExtractTargetGrid(&p), 0);
    // 27 + 8 + 27 + 27 = 89 patches go in and three levels of 27 come out. K = 70 therefore starts
    // directly at entry 27.
    ASSERT_EQ(cmyk.mCount, 81);
    EXPECT_EQ(cmyk.mEntries[27].device[3], 70.0f);
    EXPECT_EQ(cmyk.mEntries[80].device[3], 100.0f);

    // RGB charts end at 255, not at the solid of 100.
    CollectData rgb;
    makeGrid(rgb, {0, 128, 255}, 0, kSigRGB);
    p = &rgb;
    EXPECT_EQ(ExtractTargetGrid(&p), kCDErrNoSolid);

    CollectData lab;
    makeSet(lab, 1, kSigLab);
    p = &lab;
    EXPECT_EQ(ExtractTargetGrid(&p), kCDErrUnsupportedSpace);
}

TEST(ChartGrids, SmoothGridLines)
{
    CollectData grid;
    makeGrid(grid, {0, 50, 100}, 0, kSigCMYK);
    CollectData original;
    // Smoothing works in place, so the expected values have to be formed from an untouched copy.
    ASSERT_EQ(grid.mCopy(&original), 0);
    ASSERT_EQ(SmoothDim_Grid(grid, 0, kNoIlluminant), 0);
    // Even steps: every inner point becomes (own + (previous + next) / 2) / 2 along C.
    for (int i = 0; i < grid.mCount; ++i) {
        const G_COLOR& e = grid.mEntries[i];
        if (e.device[0] != 50) {
            EXPECT_EQ(e.Lab.L, original.mEntries[i].Lab.L) << i;
            continue;
        }
        // C is outermost with three levels, so its neighbours lie 3 * 3 = 9 entries away. The C =
        // 50 patches are entries 9 to 17, which keeps both indexes within 0 to 26.
        const float own = original.mEntries[i].Lab.a, prev = original.mEntries[i - 9].Lab.a,
                    next = original.mEntries[i + 9].Lab.a;
        EXPECT_NEAR(e.Lab.a, (own + (prev + next) / 2) / 2, 1e-4) << i;
        XYZCol xyz;
        Lab2XYZ(e.Lab, &xyz);
        // XYZ has to follow the smoothed Lab, or the two would describe different colours.
        EXPECT_NEAR(e.XYZ.Y, xyz.Y, 1e-4);
    }

    // Uneven steps weight the neighbours by distance.
    CollectData uneven;
    makeGrid(uneven, {0, 25, 100}, 0, kSigCMYK);
    // L equals the yellow value. Entry 1 has Y = 25 between 0 and 100: weighted by distance the
    // neighbours give 0.75 * 0 + 0.25 * 100 = 25, whereas their plain mean of 50 would pull it to
    // 37.5.
    for (int i = 0; i < uneven.mCount; ++i)
        uneven.mEntries[i].Lab.L = uneven.mEntries[i].device[2];
    ASSERT_EQ(SmoothDim_Grid(uneven, 2, kNoIlluminant), 0);
    EXPECT_NEAR(uneven.mEntries[1].Lab.L, 25, 1e-4); // linear values stay where they are

    CollectData flat;
    makeGrid(flat, {0, 50, 100}, 0, kSigCMYK);
    for (int i = 0; i < flat.mCount; ++i)
        if (flat.mEntries[i].device[0] == 50)
            flat.mEntries[i].device[0] = 100; // two equal levels on C
    EXPECT_EQ(SmoothDim_Grid(flat, 0, kNoIlluminant), kCDErrGridAxis);
    // Only channels 0 to 2 are grid axes; K is not one of them.
    EXPECT_EQ(SmoothDim_Grid(grid, 3, kNoIlluminant), kCDErrGridAxis);

    // A chart whose runs would address patches past its end is refused, not read beyond.
    CollectData broken;
    makeGrid(broken, {0, 50, 100}, 0, kSigCMYK);
    // C is now 0 for entries 0 to 17 and first changes at entry 18 instead of 9. Two steps of that
    // length would lead to entry 36 in a set of 27.
    for (int i = 0; i < broken.mCount; ++i)
        if (broken.mEntries[i].device[0] == 50)
            broken.mEntries[i].device[0] = 0;
    EXPECT_EQ(SmoothDim_Grid(broken, 0, kNoIlluminant), kCDErrIndex);
    CollectData other;
    makeGrid(other, {0, 50, 100}, 0, kSigCMYK);
    // The target is intact here, so the blend has to check the other grid as well.
    EXPECT_EQ(Blend3DGrids(other, broken, 0.5f, 2.0f, kNoIlluminant), kCDErrIndex);
}

TEST(ChartGrids, BlendMovesTowardTheOtherGridWithinLimits)
{
    // With full strength the 1 dE case moves by 0.5 * 1. At 4 dE the weight falls to 0.5 * 2 / 4 =
    // 0.25, so L moves by 1.0. The low-chroma case has 0.5 / 4 = 0.125.
    struct Case {
        const char* what;
        LABCol target, other;
        uint64_t flags;
        float expectedL;
    };
    // Strength 0.5, threshold 2.
    const Case cases[] = {
        {"1 dE apart: halfway", {50, 10, 10}, {51, 10, 10}, 0, 50.5f},
        {"4 dE apart: weight 0.25", {50, 10, 10}, {54, 10, 10}, 0, 51.0f},
        {"chroma 2: a quarter of the weight", {50, 2, 0}, {51, 2, 0}, 0, 50.125f},
        {"flagged by wedge smoothing: left alone", {50, 10, 10}, {51, 10, 10}, kEntrySmoothed, 50.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CollectData target, other;
        makeGrid(target, {0, 100}, 0, kSigCMYK);
        makeGrid(other, {0, 100}, 0, kSigCMYK);
        // All eight patches of the two-level grid get the same values, so entry 5 can stand for
        // the rest.
        for (int i = 0; i < 8; ++i) {
            target.mEntries[i].Lab = c.target;
            target.mEntries[i].flags = c.flags;
            other.mEntries[i].Lab = c.other;
        }
        ASSERT_EQ(Blend3DGrids(target, other, 0.5f, 2.0f, kNoIlluminant), 0);
        EXPECT_NEAR(target.mEntries[5].Lab.L, c.expectedL, 1e-4);
        EXPECT_EQ(target.mEntries[5].flags & kEntrySmoothed, 0u); // a flag is consumed once
        XYZCol xyz;
        Lab2XYZ(target.mEntries[5].Lab, &xyz);
        // The test never sets XYZ, so it must be written even for the flagged patch whose Lab
        // stays put.
        EXPECT_NEAR(target.mEntries[5].XYZ.Y, xyz.Y, 1e-4);
    }
}

TEST(ChartGrids, AverageDuplicates)
{
    CollectData set;
    makeSet(set, 4, kSigCMY, kSigXYZ);
    const float ys[4] = {40, 42, 30, 44};
    for (int i = 0; i < 4; ++i) {
        setDevice(set.mEntries[i], {i == 2 ? 10.0f : 20.0f, 30, 40});
        set.mEntries[i].XYZ = {ys[i], ys[i], ys[i]};
    }
    ASSERT_EQ(AverageDoublettes(set, kNoIlluminant), 0);
    // Entries 0, 1 and 3 share (20, 30, 40) and each receives (40 + 42 + 44) / 3 = 42. No
    // duplicate is removed, and entry 2 with its different first channel keeps 30.
    for (int i : {0, 1, 3})
        EXPECT_FLOAT_EQ(set.mEntries[i].XYZ.Y, 42.0f);
    EXPECT_FLOAT_EQ(set.mEntries[2].XYZ.Y, 30.0f);
    LABCol lab;
    XYZ2Lab(XYZCol{42, 42, 42}, &lab);
    EXPECT_NEAR(set.mEntries[3].Lab.L, lab.L, 1e-4);

    // With spectra the spectra are averaged and the colours recomputed from them.
    CollectData spectral;
    makeSet(spectral, 2, kSigCMYK, kSigLab);
    spectral.mHasSpectra = true;
    for (int i = 0; i < 2; ++i) {
        setDevice(spectral.mEntries[i], {0, 0, 0, 0});
        spectral.mEntries[i].spectrum = {380, 730, 10, {}};
        // 36 values cover 380 to 730 in steps of 10, both ends included.
        for (int v = 0; v < 36; ++v)
            spectral.mEntries[i].spectrum.values[v] = i == 0 ? 80 : 100;
    }
    ASSERT_EQ(AverageDoublettes(spectral, kNoIlluminant), 0);
    EXPECT_DOUBLE_EQ(spectral.mEntries[1].spectrum.values[7], 90.0);
    // No Lab was set beforehand, so the value can only come from the averaged spectrum; a flat 90
    // % reflector has L near 96.
    EXPECT_GT(spectral.mEntries[0].Lab.L, 90.0f);
}

TEST(ChartGrids, SmoothSingleInkWedges)
{
    CollectData set;
    makeSet(set, 7, kSigCMYK);
    const float c[5] = {0, 25, 50, 75, 100}, L[5] = {100, 80, 62, 45, 30};
    for (int i = 0; i < 5; ++i) {
        // Paper lands in entry 4, the 25 % step in entry 3 and the solid in entry 0, so neighbours
        // must be found by ink value and not by index.
        setDevice(set.mEntries[4 - i], {c[i], 0, 0, 0}); // out of order on purpose
        set.mEntries[4 - i].Lab = {L[i], 0, 0};
    }
    setDevice(set.mEntries[5], {25, 0, 0, 0}); // a duplicate of the 25 % step
    set.mEntries[5].Lab = {79, 0, 0};
    setDevice(set.mEntries[6], {25, 10, 0, 0}); // not on a wedge
    set.mEntries[6].Lab = {70, 0, 0};

    ASSERT_EQ(Smooth1DWedges(set, 1.0f, kNoIlluminant), 0);
    EXPECT_NEAR(set.mEntries[3].Lab.L, (80 + 0.5f * 100 + 0.5f * 62) / 2, 1e-4); // 80.5
    EXPECT_NE(set.mEntries[3].flags & kEntrySmoothed, 0u);
    // The duplicate started at 79 but ends on the same 80.5 as entry 3. Smoothing it from its own
    // value would have given 80.
    EXPECT_NEAR(set.mEntries[5].Lab.L, 80.5, 1e-4);
    // Duplicates are flagged as well, since Blend3DGrids leaves alone only patches that carry the
    // flag.
    EXPECT_NE(set.mEntries[5].flags & kEntrySmoothed, 0u);
    EXPECT_EQ(set.mEntries[4].flags & kEntrySmoothed, 0u); // the paper end stays
    EXPECT_EQ(set.mEntries[4].Lab.L, 100.0f);
    // Two inks are above zero, so the patch belongs to no single-ink wedge and keeps its value,
    // though its C matches a step.
    EXPECT_EQ(set.mEntries[6].Lab.L, 70.0f);

    // Strength 0 leaves every step where it was.
    CollectData still;
    makeSet(still, 3, kSigCMY);
    for (int i = 0; i < 3; ++i) {
        setDevice(still.mEntries[i], {50.0f * i, 0, 0});
        // L runs 100, 90, 60. Full strength would move the middle step to (90 + 80) / 2 = 85, so
        // an unchanged 90 shows that the strength is applied.
        still.mEntries[i].Lab = {100.0f - 10 * i * i, 0, 0};
    }
    ASSERT_EQ(Smooth1DWedges(still, 0.0f, kNoIlluminant), 0);
    EXPECT_FLOAT_EQ(still.mEntries[1].Lab.L, 90.0f);
}

} // namespace
