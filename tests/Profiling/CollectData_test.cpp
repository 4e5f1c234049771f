// The measurement data set: storage, entry access, conversions, media white and black,
// K levels, the gamut table and control patches.
#include "Profiling/CollectData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A set of n entries in the given spaces, every entry marked absent the way the reader does.
void makeSet(CollectData& set, int n, uint32_t device, uint32_t meas = kSigBlank, int channels = 4)
{
    ASSERT_EQ(set.mAllocate(n), 0);
    set.mDeviceSpace = device;
    set.mMeasSpace = meas;
    set.mDeviceChannels = static_cast<int16_t>(channels);
    for (int i = 0; i < n; ++i) {
        G_COLOR& e = set.mEntries[i];
        // The number records the original index, which lets tests follow an entry through
        // insertions and deletions.
        e.sampleNumber = i;
        for (float& d : e.device)
            d = -1;
        e.XYZ = {-1, -1, -1};
        // L can mark absence with -1 because it is never negative, but a and b can be, hence the
        // far lower -999.
        e.Lab = {-1, -999, -999};
    }
}

// Channels that are not listed keep the -1 that marks them absent.
void setDevice(G_COLOR& e, std::initializer_list<float> values)
{
    int c = 0;
    for (float v : values)
        e.device[c++] = v;
}

// A 6 x 6 x 6 CMY grid (Y fastest, then M, then C) at K = 0 and again at K = 50.
void makeGrid(CollectData& set)
{
    makeSet(set, 432, kSigCMYK, kSigLab);
    const float steps[6] = {0, 20, 40, 60, 80, 100};
    int i = 0;
    // K is outermost, so each black level is one unbroken block of 6 * 6 * 6 = 216 entries.
    for (float k : {0.0f, 50.0f})
        for (float c : steps)
            for (float m : steps)
                for (float y : steps)
                    setDevice(set.mEntries[i++], {c, m, y, k});
}

TEST(CollectData, AppendKeepsEntriesAndGivesNewOnesTheSpectralGrid)
{
    CollectData set;
    makeSet(set, 10, kSigLab);
    set.mHasSpectra = true;
    // Only entry 0 is given a spectral grid, and it is what the appended entries must take over.
    set.mEntries[0].spectrum = {380, 730, 10, {}};
    set.mEntries[9].Lab = {42, 1, 2};
    // The argument is the new total and not the number to add: 12 adds two entries to the ten.
    ASSERT_EQ(set.mAppend(12), 0);
    EXPECT_EQ(set.mCount, 12);
    EXPECT_FLOAT_EQ(set.mEntries[9].Lab.L, 42);
    for (int i : {10, 11}) {
        EXPECT_EQ(set.mEntries[i].spectrum.start, 380);
        EXPECT_EQ(set.mEntries[i].spectrum.end, 730);
        EXPECT_EQ(set.mEntries[i].spectrum.interval, 10);
        EXPECT_EQ(set.mEntries[i].spectrum.values[0], 0.0);
        // Appended entries start at zero, not with the absent marks that makeSet writes.
        EXPECT_EQ(set.mEntries[i].XYZ.X, 0.0f);
    }
    // A total below the current count shortens the set.
    ASSERT_EQ(set.mAppend(3), 0);
    EXPECT_EQ(set.mCount, 3);
    set.mDeleteEntry(0);
    EXPECT_EQ(set.mCount, 2);
    // The entries behind a deleted one move down, so the former entry 1 is now first.
    EXPECT_EQ(set.mEntries[0].sampleNumber, 1);
}

TEST(CollectData, CopyTakesEntriesAndLevelsButNotChannelNames)
{
    CollectData set, copy;
    makeGrid(set);
    // The levels must be found before copying, or there would be no level count for the copy to
    // take over.
    ASSERT_EQ(set.mGetKLevels(), 0);
    std::strcpy(set.mChannelNames[0], "CMYK_C");
    set.mNamedChannels = 1;
    ASSERT_EQ(set.mComputeGamut(), 0);
    ASSERT_EQ(set.mCopy(&copy), 0);
    EXPECT_EQ(copy.mCount, 432);
    EXPECT_EQ(copy.mDeviceSpace, kSigCMYK);
    EXPECT_EQ(copy.mLevelCount, 2);
    EXPECT_EQ(copy.mEntries[431].device[3], 50.0f);
    // The copy has its own entry array, so changing or deleting one set leaves the other intact.
    EXPECT_NE(copy.mEntries, set.mEntries);
    EXPECT_EQ(copy.mNamedChannels, 0);
    EXPECT_EQ(copy.mChannelNames[0][0], 0);
    ASSERT_NE(copy.mGamut, nullptr); // computed afresh
    // Each set has its own table; sharing one would tie the lifetimes of the two sets together.
    EXPECT_NE(copy.mGamut, set.mGamut);
}

TEST(CollectData, EntryAccessConvertsBySpace)
{
    struct Case {
        // The measurement space decides which stored value is the source, and the device space
        // steps in when it is blank. CMYK with a blank measurement space therefore offers no
        // colour at all.
        uint32_t device, meas;
        bool spectra;
        int16_t labCode, xyzCode;
        bool labFromXYZ, xyzFromLab;
    };
    const Case cases[] = {
        {kSigXYZ, kSigBlank, false, 0, 0, true, false},
        {kSigLab, kSigBlank, false, 0, 0, false, true},
        {kSigCMYK, kSigLab, false, 0, 0, false, true},
        {kSigRGB, kSigXYZ, false, 0, 0, true, false},
        {kSigCMYK, kSigBlank, false, kCDErrNoColorimetry, kCDErrNoColorimetry, false, false},
        {kSigLab, kSigBlank, true, 0, 0, false, false}, // spectra: both as stored
    };
    for (const Case& c : cases) {
        CollectData set;
        makeSet(set, 1, c.device, c.meas);
        set.mHasSpectra = c.spectra;
        // XYZ is the D50 white while Lab has L = 50, deliberately not the same colour. The result
        // then tells which was read: L is 100 if converted from XYZ, and Y is 18.42 if converted
        // from Lab.
        set.mEntries[0].XYZ = {96.42f, 100, 82.49f};
        set.mEntries[0].Lab = {50, 10, -10};
        LABCol lab{};
        XYZCol xyz{};
        EXPECT_EQ(set.mLAB_Entry(0, &lab), c.labCode);
        EXPECT_EQ(set.mXYZ_Entry(0, &xyz), c.xyzCode);
        if (c.labCode == 0) {
            EXPECT_NEAR(lab.L, c.labFromXYZ ? 100 : 50, 1e-3);
        }
        if (c.xyzCode == 0) {
            EXPECT_NEAR(xyz.Y, c.xyzFromLab ? 18.42 : 100, 1e-2);
        }
        // The index is checked before the colour source: the case without colorimetry also has to
        // answer kCDErrIndex here. With one entry, 1 and -1 are the nearest indexes outside.
        EXPECT_EQ(set.mLAB_Entry(1, &lab), kCDErrIndex);
        EXPECT_EQ(set.mXYZ_Entry(-1, &xyz), kCDErrIndex);
    }
}

TEST(CollectData, RGBtoCMY)
{
    CollectData set;
    makeSet(set, 1, kSigRGB);
    // Ink is 100 * (1 - value / 255), so 255 gives 0 and 127.5 gives 50. The stray 7 in the fourth
    // channel must be cleared.
    setDevice(set.mEntries[0], {255, 0, 127.5f, 7});
    ASSERT_EQ(set.mRGBtoCMY(), 0);
    EXPECT_EQ(set.mDeviceSpace, kSigCMY);
    EXPECT_NEAR(set.mEntries[0].device[0], 0, 1e-4);
    EXPECT_NEAR(set.mEntries[0].device[1], 100, 1e-4);
    EXPECT_NEAR(set.mEntries[0].device[2], 50, 1e-4);
    EXPECT_EQ(set.mEntries[0].device[3], 0);
    // The set is CMY by now, so a second call is refused instead of inverting the values again.
    EXPECT_EQ(set.mRGBtoCMY(), kCDErrUnsupportedSpace);
}

TEST(CollectData, LabXYZAndSpectralConversionsNeedValues)
{
    CollectData empty;
    EXPECT_EQ(empty.mLabToXYZ(), kCDErrEmpty);
    EXPECT_EQ(empty.mXYZToLab(), kCDErrEmpty);
    EXPECT_EQ(empty.mSpectralToXYZ(), kCDErrEmpty);

    CollectData set;
    makeSet(set, 2, kSigCMYK, kSigLab);
    EXPECT_EQ(set.mLabToXYZ(), kCDErrEmpty); // L marked absent
    set.mEntries[0].Lab = {100, 0, 0};
    // L = 0 is a real black and must be accepted; only the negative mark counts as absent.
    set.mEntries[1].Lab = {0, 0, 0};
    ASSERT_EQ(set.mLabToXYZ(), 0);
    // L = 100 with a = b = 0 is the D50 white point, 96.42 / 100 / 82.49.
    EXPECT_NEAR(set.mEntries[0].XYZ.X, 96.42, 1e-3);
    EXPECT_NEAR(set.mEntries[0].XYZ.Z, 82.49, 1e-3);

    // Spectra: 10 and 5 nm only for the D50 form; a flat 100 % reflector is the white.
    set.mHasSpectra = true;
    for (int i = 0; i < 2; ++i) {
        set.mEntries[i].spectrum = {380, 730, 20, {}};
        for (int v = 0; v < 18; ++v)
            set.mEntries[i].spectrum.values[v] = 100;
    }
    EXPECT_EQ(set.mSpectralToXYZ(), kCDErrUnsupportedSpace);
    for (int i = 0; i < 2; ++i) {
        set.mEntries[i].spectrum = {380, 730, 10, {}};
        for (int v = 0; v < 36; ++v)
            set.mEntries[i].spectrum.values[v] = 100;
    }
    ASSERT_EQ(set.mSpectralToXYZ(), 0);
    EXPECT_NEAR(set.mEntries[0].Lab.L, 100, 0.01);
    EXPECT_NEAR(set.mEntries[0].Lab.a, 0, 0.01);
    // The conversion fills Lab too, but names XYZ as the measurement space, replacing the Lab set
    // before.
    EXPECT_EQ(set.mMeasSpace, kSigXYZ);

    // Under a given illuminant the reflector is that illuminant's white; a set without a
    // measurement space takes XYZ as its device space.
    SPECTRUM d65;
    Illu2Spectral(IlluminantD65, &d65);
    set.mMeasSpace = kSigBlank;
    set.mDeviceSpace = kSigLab;
    // Half the reflectance gives half of Y, since Y is proportional to the spectrum: 50 where the
    // white has 100.
    for (int v = 0; v < 36; ++v)
        set.mEntries[1].spectrum.values[v] = 50;
    ASSERT_EQ(set.mSpectralToXYZ(d65), 0);
    EXPECT_NEAR(set.mEntries[0].Lab.L, 100, 0.01);
    EXPECT_NEAR(set.mEntries[0].Lab.b, 0, 0.01);
    EXPECT_NEAR(set.mEntries[1].XYZ.Y, 50, 0.01);
    EXPECT_EQ(set.mDeviceSpace, kSigXYZ);
    EXPECT_EQ(set.mMeasSpace, kSigBlank);
}

TEST(CollectData, KLevelsOfATwoLevelGrid)
{
    CollectData set;
    makeGrid(set);
    ASSERT_EQ(set.mGetKLevels(), 0);
    EXPECT_EQ(set.mLevelCount, 2);
    EXPECT_EQ(set.mLevelStart[0], 0);
    EXPECT_EQ(set.mLevelStart[1], 216);
    // Level i spans mLevelStart[i] up to but not including mLevelStart[i + 1]. The last level
    // needs this extra element, so the table holds one more start than there are levels.
    EXPECT_EQ(set.mLevelStart[2], 432); // end mark
    EXPECT_EQ(set.mLevelK[1], 50.0f);
    for (int first : {0, 216}) {
        // Each level's first entry holds the distance between neighbouring steps per axis: 6 * 6 =
        // 36 for C, 6 for M and 1 for Y.
        EXPECT_EQ(set.mEntries[first].axisRuns[0], 36);
        EXPECT_EQ(set.mEntries[first].axisRuns[1], 6);
        EXPECT_EQ(set.mEntries[first].axisRuns[2], 1);
    }
    EXPECT_EQ(set.mLevelGrid[0], 6);
    EXPECT_EQ(set.mLevelGrid[1], 6);
    EXPECT_EQ(set.mEntries[0].levelSize, 216);
    // The last level's levelSize stays 0; its size follows from the level starts, 432 - 216 = 216.
    EXPECT_EQ(set.mEntries[216].levelSize, 0);
}

TEST(CollectData, KLevelsRefuseChartsWithoutPaperOrWithTooManyLevels)
{
    CollectData set;
    makeSet(set, 2, kSigCMYK);
    setDevice(set.mEntries[0], {50, 0, 0, 0});
    // Paper is present, but as the second entry. The chart is refused because it does not begin
    // with paper.
    setDevice(set.mEntries[1], {0, 0, 0, 0});
    EXPECT_EQ(set.mGetKLevels(), kCDErrNoPaper);

    // 99 levels fit the tables (plus the end mark), the 100th does not.
    for (int levels : {99, 100}) {
        CollectData many;
        makeSet(many, levels, kSigCMYK);
        // Each patch forms a K level of its own. K = 0 comes first, so the paper check passes and
        // only the level limit is tested.
        for (int i = 0; i < levels; ++i)
            setDevice(many.mEntries[i], {0, 0, 0, float(i)});
        EXPECT_EQ(many.mGetKLevels(), levels == 99 ? 0 : kCDErrTooManyLevels) << levels;
    }
}

TEST(CollectData, MediaWhiteAndBlackOfACMYKChart)
{
    CollectData set;
    makeSet(set, 5, kSigCMYK, kSigLab);
    setDevice(set.mEntries[0], {0, 0, 0, 0});
    set.mEntries[0].Lab = {95, 0, 0};
    setDevice(set.mEntries[1], {100, 100, 100, 100});
    set.mEntries[1].Lab = {10, 1, 1};
    setDevice(set.mEntries[2], {0.4f, 0.3f, 0.2f, 0.05f}); // below 1 % per ink: paper again
    set.mEntries[2].Lab = {96, 0, 0};
    setDevice(set.mEntries[3], {90, 90, 90, 100});
    // As dark as entry 1 at L = 10 but with a different a, so that a shows which of the two was
    // chosen.
    set.mEntries[3].Lab = {10, 2, 2};
    setDevice(set.mEntries[4], {50, 0, 0, 0});
    set.mEntries[4].Lab = {60, -30, -40};

    XYZCol white, black;
    LABCol whiteLab, blackLab;
    CMYKCol blackDevice;
    ASSERT_EQ(set.mGetMediaWhiteBlack(&white, &black, &whiteLab, &blackLab, &blackDevice), 0);
    EXPECT_EQ(whiteLab.L, 96); // the later paper patch
    EXPECT_EQ(blackLab.a, 1);  // the earlier of the two darkest
    EXPECT_EQ(blackDevice.C, 100);
    EXPECT_NEAR(white.Y, 89.99, 0.05);
    // Besides filling the outputs, the call stores the black's Y in the set itself.
    EXPECT_FLOAT_EQ(set.mReservedColor[4], black.Y);

    CollectData rgb;
    makeSet(rgb, 3, kSigRGB, kSigLab);
    // The RGB device values stay at the absent mark, so here white and black can only be found as
    // the lightest and darkest L.
    rgb.mEntries[0].Lab = {50, 0, 0};
    rgb.mEntries[1].Lab = {99, 0, 0};
    rgb.mEntries[2].Lab = {3, 0, 0};
    ASSERT_EQ(rgb.mGetMediaWhiteBlack(&white, &black, &whiteLab, &blackLab, &blackDevice), 0);
    EXPECT_EQ(whiteLab.L, 99);
    EXPECT_EQ(blackLab.L, 3);

    CollectData lab;
    makeSet(lab, 1, kSigLab);
    EXPECT_EQ(lab.mGetMediaWhiteBlack(&white, &black, &whiteLab, &blackLab, &blackDevice), kCDErrUnsupportedSpace);
}

TEST(CollectData, NormalizeToWhiteScalesByThePaper)
{
    for (bool averaged : {false, true}) {
        CollectData set;
        makeSet(set, 2, kSigCMYK, kSigXYZ);
        setDevice(set.mEntries[0], {0, 0, 0, 0});
        set.mEntries[0].XYZ = {90, 95, 80};
        setDevice(set.mEntries[1], {100, 0, 0, 0});
        set.mEntries[1].XYZ = {20, 30, 40};
        ASSERT_EQ(set.mNormalizeToWhite(averaged), 0);
        // The paper comes back through Lab, so its XYZ is only near (90, 95, 80).
        const double sY = 100.0 / 95;
        // Without averaging each channel is scaled to the D50 white by itself: X by 96.42 / 90 =
        // 1.071. With averaging the X and Z factors are each averaged with the Y factor of 1.053,
        // so X is scaled by 1.062 and 20 becomes 21.24 instead of 21.43.
        const double sX = averaged ? (96.42 / 90 + sY) / 2 : 96.42 / 90;
        const double sZ = averaged ? (sY + 82.49 / 80) / 2 : 82.49 / 80;
        EXPECT_NEAR(set.mEntries[1].XYZ.X, 20 * sX, 0.02) << averaged;
        EXPECT_NEAR(set.mEntries[1].XYZ.Y, 30 * sY, 0.02);
        EXPECT_NEAR(set.mEntries[1].XYZ.Z, 40 * sZ, 0.02);
        if (!averaged) {
            EXPECT_NEAR(set.mEntries[0].Lab.L, 100, 0.01);
        }
    }
}

TEST(CollectData, ControlPatchesEveryPeriod)
{
    CollectData set;
    makeSet(set, 10, kSigRGB);
    // The period counts positions in the finished set, control patches included. White sits at
    // positions 5 and 10, so five patches precede the first but only four lie between the two.
    ASSERT_EQ(set.mAddBW_ControlPatches(5, false), 0);
    ASSERT_EQ(set.mCount, 12);
    // Expected former index at each position, -1 for a white control patch.
    const int expected[12] = {0, 1, 2, 3, 4, -1, 5, 6, 7, 8, -1, 9};
    for (int i = 0; i < 12; ++i) {
        if (expected[i] < 0) {
            EXPECT_STREQ(set.mEntries[i].control, "W") << i;
            EXPECT_EQ(set.mEntries[i].Lab.L, 100);
            EXPECT_EQ(set.mEntries[i].device[0], 0);
        } else {
            EXPECT_EQ(set.mEntries[i].sampleNumber, expected[i]) << i;
            EXPECT_STREQ(set.mEntries[i].control, "");
        }
    }

    CollectData black;
    makeSet(black, 8, kSigCMYK);
    ASSERT_EQ(black.mAddBW_ControlPatches(5, true), 0);
    // Each control position takes a black and a white patch, so 8 patches grow by two pairs to 12.
    ASSERT_EQ(black.mCount, 12);
    EXPECT_STREQ(black.mEntries[10].control, "W");
    // Black stands directly before white, so the white keeps its place on the multiple of the
    // period.
    EXPECT_STREQ(black.mEntries[9].control, "K");
    EXPECT_EQ(black.mEntries[9].device[3], 100);
    EXPECT_EQ(black.mEntries[9].Lab.L, 0);
    // Positions 0 to 8 hold the first pair and seven of the original patches, which leaves the
    // eighth behind the second pair.
    EXPECT_EQ(black.mEntries[11].sampleNumber, 7);
}

TEST(CollectData, ControlPatchPeriodOneIsRefused)
{
    CollectData set;
    makeSet(set, 10, kSigRGB);
    // A period of 1 would claim every position after the first. It is refused before anything is
    // inserted, as the unchanged count shows.
    EXPECT_EQ(set.mAddBW_ControlPatches(1, false), kCDErrFile);
    EXPECT_EQ(set.mCount, 10);
    EXPECT_EQ(set.mAddBW_ControlPatches(0, true), 0); // no period: nothing inserted
    EXPECT_EQ(set.mCount, 10);
    CollectData empty;
    EXPECT_EQ(empty.mAddBW_ControlPatches(5, false), kCDErrEmpty);
}

TEST(CollectData, GamutOfPureRedMarksOneCell)
{
    CollectData set;
    makeSet(set, 1, kSigRGB);
    setDevice(set.mEntries[0], {255, 0, 0});
    ASSERT_EQ(set.mComputeGamut(), 0);
    // Red has hue 0, so it falls into column 0, here of row 10. Cells that no patch reaches hold
    // -1, which keeps them distinct from a real value of 0.
    for (int cell = 0; cell < kGamutRows * kGamutColumns; ++cell)
        EXPECT_EQ(set.mGamut[cell], cell == 10 * kGamutColumns ? 100.0f : -1.0f) << cell;

    // Out-of-range device values stay inside the 16-bit channel; gaps fill along hue.
    CollectData two;
    makeSet(two, 3, kSigRGB);
    setDevice(two.mEntries[0], {255, 0, 0});
    setDevice(two.mEntries[1], {0, 0, 255});
    // With its channels limited to the valid range this patch is pure red again, so it must not
    // mark a cell of its own.
    setDevice(two.mEntries[2], {1e9f, -5, 0});
    ASSERT_EQ(two.mComputeGamut(), 0);
    const float* row = two.mGamut + 10 * kGamutColumns;
    EXPECT_EQ(row[0], 100.0f);
    EXPECT_EQ(row[33], 100.0f); // blue: hue 170/255
    // No patch has this hue. The cell is filled because it lies between red in column 0 and blue
    // in column 33.
    EXPECT_EQ(row[20], 100.0f);
    // Filling stops at the last marked column and does not run on around the hue circle back to
    // red.
    EXPECT_EQ(row[34], -1.0f);

    CollectData lab;
    makeSet(lab, 1, kSigLab);
    EXPECT_EQ(lab.mComputeGamut(), kCDErrUnsupportedSpace);
}

} // namespace
