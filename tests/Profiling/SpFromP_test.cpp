// Spectral data from printer profiles: tag dumps, targets carried as "targ" or as
// "CIED" + "DevD" in profiles made here, the converter, the list and grid tables, and the
// band search of the XYZ-to-spectrum service.
#include "Profiling/SpFromP.h"

#include <gtest/gtest.h>

#include <lcms2.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Profiling/deltaE.h"
#include "Profiling/iccByteOrder.h"
#include "foundation/HandyServices.h"
#include "lcmsTestProfiles.h"
#include "printerTargets.h"
#include "support/testSupport.h"

namespace fs = std::filesystem;

namespace {

using lumivane_test::TempDir;
using namespace printer_test;

constexpr int kValues = 31;
const std::vector<float> kGrid = {0, 25, 50, 75, 100};
const std::vector<float> kBlacks = {0, 50, 100};

SPECTRUM d50Spectrum()
{
    SPECTRUM s{};
    Illu2Spectral(IlluminantD50, &s);
    return s;
}

// Lab of CMYK percentages through a profile, absolute colorimetric (Little CMS directly).
LABCol profileLab(const std::string& profilePath, const double cmyk[4])
{
    cmsHPROFILE device = cmsOpenProfileFromFile(profilePath.c_str(), "r");
    cmsHPROFILE lab = cmsCreateLab2Profile(nullptr);
    cmsHTRANSFORM t = cmsCreateTransform(device, TYPE_CMYK_DBL, lab, TYPE_Lab_DBL, INTENT_ABSOLUTE_COLORIMETRIC, 0);
    cmsCIELab out{};
    cmsDoTransform(t, cmyk, &out, 1);
    cmsDeleteTransform(t);
    cmsCloseProfile(lab);
    cmsCloseProfile(device);
    return LABCol{float(out.L), float(out.a), float(out.b)};
}

// The texts of a target consistent with Debian's ghostscript CMYK profile: its grid's Lab
// through the profile, each given a spectrum by the band search. Made once.
struct ProfileTargets {
    std::string targ;    // device values, spectra and Lab
    std::string cied;    // spectra and Lab
    std::string devd;    // device values
    std::string labOnly; // device values and Lab, no spectra
};

const ProfileTargets& profileTargets()
{
    static const ProfileTargets texts = [] {
        TempDir dir;
        CollectData chart;
        makeChart(chart, kGrid, kBlacks, 4);
        const SPECTRUM d50 = d50Spectrum();
        for (int32_t i = 0; i < chart.mCount; ++i) {
            G_COLOR& e = chart.mEntries[i];
            const double cmyk[4] = {e.device[0], e.device[1], e.device[2], e.device[3]};
            e.Lab = profileLab(lcms_test::cmykProfilePath(), cmyk);
            Lab2XYZ(e.Lab, &e.XYZ);
            XYZ2Spectral(e.XYZ, &e.spectrum, d50, Observers, kObserver2, false);
            e.spectrum.end = 700; // the search's 32nd slot is not part of the spectrum
            Spectral2XYZLAB(e.spectrum, &e.XYZ, &e.Lab);
        }
        ProfileTargets t;
        t.targ = chartText(chart, kSaveSampleID | kSaveCMYK | kSaveSpectra | kSaveLab, dir.str());
        t.cied = chartText(chart, kSaveSampleID | kSaveSpectra | kSaveLab, dir.str());
        t.devd = chartText(chart, kSaveSampleID | kSaveCMYK, dir.str());
        t.labOnly = chartText(chart, kSaveSampleID | kSaveCMYK | kSaveLab, dir.str());
        return t;
    }();
    return texts;
}

// A copy of a profile with the given texts stored as "text" tags.
std::string profileWith(const TempDir& dir, const std::string& name, const std::map<uint32_t, std::string>& texts,
                        const std::string& base = lcms_test::cmykProfilePath())
{
    const lcms_test::Bytes bytes = lcms_test::readFile(base);
    cmsHPROFILE h = cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size()));
    for (const auto& [sig, text] : texts) {
        lcms_test::Bytes tag = {'t', 'e', 'x', 't', 0, 0, 0, 0};
        tag.insert(tag.end(), text.begin(), text.end());
        tag.push_back(0);
        cmsWriteRawTag(h, cmsTagSignature(sig), tag.data(), cmsUInt32Number(tag.size()));
    }
    const std::string path = (dir.path() / name).string();
    EXPECT_TRUE(cmsSaveProfileToFile(h, path.c_str()));
    cmsCloseProfile(h);
    return path;
}

std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

XYZCol xyzOf(const std::string& profilePath, double c, double m, double y, double k)
{
    const double cmyk[4] = {c, m, y, k};
    XYZCol xyz;
    Lab2XYZ(profileLab(profilePath, cmyk), &xyz);
    return xyz;
}

float spectrumDeltaE(const SPECTRUM& s, const XYZCol& xyz)
{
    XYZCol got;
    LABCol lab, want;
    Spectral2XYZLAB(s, &got, &lab);
    XYZ2Lab(xyz, &want);
    return DeltaE(lab, want, nullptr);
}

class ProfileSpectra : public ::testing::Test {
protected:
    void SetUp() override { commonSetNullProfileFolder(dir.str().c_str()); }
    TempDir dir;
};

TEST_F(ProfileSpectra, DumpWritesTheTagWithoutItsTypeHeader)
{
    const std::string profile = profileWith(dir, "dump.icc", {{kTagTarg, "CGATS.17\nBEGIN_DATA\nEND_DATA\n"}});
    CMProfileRef ref = nullptr;
    ASSERT_EQ(commonOpenProfilePath(profile.c_str(), &ref), 0);
    const fs::path out = dir.path() / "targ.txt";
    EXPECT_EQ(dumpProfileTag(ref, kTagTarg, out.c_str()), 0);
    EXPECT_EQ(readText(out), std::string("CGATS.17\nBEGIN_DATA\nEND_DATA\n") + '\0');

    const fs::path absent = dir.path() / "absent.txt";
    EXPECT_NE(dumpProfileTag(ref, kTagCIED, absent.c_str()), 0);
    EXPECT_FALSE(fs::exists(absent));
    EXPECT_EQ(dumpProfileTag(ref, kTagTarg, (dir.path() / "no" / "folder.txt").c_str()), -1);
    commonCMCloseProfile(ref);
}

// A converter built from "targ" gives spectra whose colour is close to the XYZ asked for.
TEST_F(ProfileSpectra, ConverterFromTheTargetTag)
{
    const std::string profile = profileWith(dir, "targ.icc", {{kTagTarg, profileTargets().targ}});
    int16_t err = 1;
    SpFromP converter(profile.c_str(), &err);
    ASSERT_EQ(err, 0);
    ASSERT_NE(converter.fCD, nullptr);
    EXPECT_EQ(converter.fCD->fInterpType, cSPECTRAL);
    EXPECT_EQ(converter.fDataSpace, kSigCMYK);
    EXPECT_EQ(converter.fData->mCount, 375);
    EXPECT_FALSE(fs::exists(converter.fTargetPath)); // the extraction's file is gone

    const double cases[][4] = {{0, 0, 0, 0}, {20, 40, 60, 10}, {50, 50, 50, 50}, {75, 5, 35, 0}, {10, 80, 30, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c[0] << " " << c[1] << " " << c[2] << " " << c[3]);
        const XYZCol xyz = xyzOf(profile, c[0], c[1], c[2], c[3]);
        SPECTRUM s{};
        ASSERT_EQ(converter.mXYZ2Spectral(&xyz, &s, 1), 0);
        EXPECT_EQ(s.start, 400);
        EXPECT_EQ(s.end, 700);
        EXPECT_EQ(s.interval, 10);
        EXPECT_LT(spectrumDeltaE(s, xyz), 10.0f); // the converter's own acceptance
    }
    // Far outside what the printer can make: the spectrum is written, the result is -1.
    const XYZCol saturated = {10.0f, 40.0f, 2.0f};
    SPECTRUM s{};
    EXPECT_EQ(converter.mXYZ2Spectral(&saturated, &s, 1), -1);
    EXPECT_EQ(s.start, 400);
}

// "CIED" with "DevD" yields the same merged target as "targ".
TEST_F(ProfileSpectra, MeasurementAndDeviceTagsAreMerged)
{
    const std::string targ = profileWith(dir, "targ.icc", {{kTagTarg, profileTargets().targ}});
    const std::string pair =
        profileWith(dir, "pair.icc", {{kTagCIED, profileTargets().cied}, {kTagDevD, profileTargets().devd}});
    int16_t err1 = 1, err2 = 1;
    SpFromP fromTarg(targ.c_str(), &err1);
    SpFromP fromPair(pair.c_str(), &err2);
    ASSERT_EQ(err1, 0);
    ASSERT_EQ(err2, 0);
    EXPECT_EQ(fromPair.fData->mCount, fromTarg.fData->mCount);
    EXPECT_EQ(fromPair.fDataSpace, kSigCMYK);
    const XYZCol xyz = xyzOf(targ, 30, 20, 10, 5);
    SPECTRUM a{}, b{};
    ASSERT_EQ(fromTarg.mXYZ2Spectral(&xyz, &a, 1), 0);
    ASSERT_EQ(fromPair.mXYZ2Spectral(&xyz, &b, 1), 0);
    for (int i = 0; i < kValues; ++i)
        EXPECT_NEAR(a.values[i], b.values[i], 1e-4) << i;
}

// Without either tag nothing is read, not even a target an earlier extraction left behind.
TEST_F(ProfileSpectra, NoTargetTagFailsEvenWithAStaleTargetFile)
{
    const fs::path stale = fs::path(commonFolders::getUserTmpPath("Profiles")) / "KXS.CIE";
    std::ofstream(stale) << profileTargets().targ;
    const std::string bare = profileWith(dir, "bare.icc", {});
    int16_t err = 0;
    SpFromP converter(bare.c_str(), &err);
    EXPECT_NE(err, 0);
    EXPECT_EQ(converter.fCD, nullptr);
    const XYZCol xyz = {40, 40, 40};
    SPECTRUM s{};
    EXPECT_NE(converter.mXYZ2Spectral(&xyz, &s, 1), 0);
    EXPECT_EQ(LoadSaveTarget(nullptr, 0, 3, 0, bare.c_str(), nullptr), err);
    fs::remove(stale);
}

TEST_F(ProfileSpectra, UnusableProfilesAndTargets)
{
    int16_t err = 0;
    SpFromP missing((dir.path() / "missing.icc").c_str(), &err);
    EXPECT_NE(err, 0);
    // A target without spectra cannot give spectra.
    const std::string labOnly = profileWith(dir, "lab.icc", {{kTagTarg, profileTargets().labOnly}});
    SpFromP colorimetric(labOnly.c_str(), &err);
    EXPECT_EQ(err, -1);
    float out[kSpectralSlots];
    const uint16_t xyz[3] = {1000, 1000, 1000};
    EXPECT_EQ(LoadSaveTarget(xyz, 1, 3, 0, labOnly.c_str(), out), -1);
    // A grey profile's data colour space is refused.
    const std::string gray =
        profileWith(dir, "gray.icc", {{kTagTarg, profileTargets().targ}}, "/usr/share/color/icc/ghostscript/sgray.icc");
    SpFromP grey(gray.c_str(), &err);
    EXPECT_EQ(err, -1);
}

// Each converter converts through its own profile, whatever was prepared after it.
TEST_F(ProfileSpectra, EachConverterKeepsItsOwnProfile)
{
    const std::string first = profileWith(dir, "first.icc", {{kTagTarg, profileTargets().targ}});
    const std::string second = profileWith(dir, "second.icc", {{kTagTarg, profileTargets().targ}},
                                           "/usr/share/color/icc/ghostscript/ps_cmyk.icc");
    const XYZCol xyz = xyzOf(first, 60, 10, 20, 0);
    int16_t err = 1;
    SpFromP a(first.c_str(), &err);
    ASSERT_EQ(err, 0);
    SPECTRUM before{}, after{}, other{};
    ASSERT_EQ(a.mXYZ2Spectral(&xyz, &before, 1), 0);
    SpFromP b(second.c_str(), &err);
    ASSERT_EQ(err, 0);
    b.mXYZ2Spectral(&xyz, &other, 1);
    ASSERT_EQ(a.mXYZ2Spectral(&xyz, &after, 1), 0);
    double differs = 0;
    for (int i = 0; i < kValues; ++i) {
        EXPECT_EQ(before.values[i], after.values[i]) << i;
        differs += std::fabs(before.values[i] - other.values[i]);
    }
    EXPECT_GT(differs, 0.1); // the second profile does convert differently
}

// The list form: 32 values per colour, the converter's spectrum / 200; black included.
TEST_F(ProfileSpectra, ListFormGivesTheSpectraOfTheColours)
{
    const std::string profile = profileWith(dir, "list.icc", {{kTagTarg, profileTargets().targ}});
    const XYZCol mid = xyzOf(profile, 20, 40, 60, 10);
    auto to16 = [](float v) { return uint16_t(std::lround(v / 0.0030518044f)); };
    // Stride 4: every colour carries a fourth word that is skipped.
    const uint16_t xyz[] = {0, 0, 0, 9, to16(mid.X), to16(mid.Y), to16(mid.Z), 9};
    std::vector<float> out(2 * kSpectralSlots, -1.0f);
    ASSERT_EQ(LoadSaveTarget(xyz, 2, 4, 0, profile.c_str(), out.data()), 0);

    int16_t err = 1;
    SpFromP converter(profile.c_str(), &err);
    ASSERT_EQ(err, 0);
    const XYZCol colours[2] = {{0, 0, 0}, {xyz[4] * 0.0030518044f, xyz[5] * 0.0030518044f, xyz[6] * 0.0030518044f}};
    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        SPECTRUM s{};
        converter.mXYZ2Spectral(&colours[c], &s, 1);
        for (int i = 0; i < kValues; ++i) {
            EXPECT_NEAR(out[c * kSpectralSlots + i], s.values[i] / 200.0, 1e-5) << i;
            EXPECT_GE(out[c * kSpectralSlots + i], 0.0f);
            EXPECT_LE(out[c * kSpectralSlots + i], 0.6f);
        }
    }
    // Nothing asked for, nothing written.
    EXPECT_EQ(LoadSaveTarget(xyz, 0, 4, 0, profile.c_str(), out.data()), 0);
}

// Grid form over the synthetic printer's measurement text.
class GridTables : public ::testing::Test {
protected:
    std::string write(const CollectData& chart, int32_t flags, const std::string& name)
    {
        const std::string path = (dir.path() / name).string();
        EXPECT_EQ(chart.mSave(path.c_str(), flags, -1, nullptr), 0);
        return path;
    }
    TempDir dir;
};

TEST_F(GridTables, NodeCountsAndTheirChecks)
{
    CollectData chart;
    makeChart(chart, kGrid, kBlacks, 4);
    const std::string target = write(chart, kSaveSampleID | kSaveCMYK | kSaveSpectra | kSaveLab, "grid.CIE");
    const struct {
        int32_t sizes[4];
        int32_t given, result, expected;
    } cases[] = {
        {{16, 16, 16, 16}, 0, 0, 65536}, // 100 reached despite accumulated steps
        {{16, 16, 16, 16}, 65536, 0, 65536},   {{16, 16, 16, 16}, 4096, -2, 4096},
        {{17, 5, 3, 2}, 0, 0, 17 * 5 * 3 * 2}, {{1, 2, 2, 2}, 0, 0, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sizes[0] << " count " << c.given);
        int32_t count = c.given;
        EXPECT_EQ(LoadSaveTarget(target.c_str(), "", c.sizes, false, &count, nullptr), c.result);
        EXPECT_EQ(count, c.expected);
    }
}

TEST_F(GridTables, SpectraAtTheGridNodes)
{
    CollectData chart;
    makeChart(chart, kGrid, kBlacks, 4);
    const std::string target = write(chart, kSaveSampleID | kSaveCMYK | kSaveSpectra | kSaveLab, "grid.CIE");
    const int32_t sizes[4] = {3, 3, 3, 3};
    int32_t count = 0;
    std::vector<float> out(81 * kSpectralSlots, -1.0f);
    ASSERT_EQ(LoadSaveTarget(target.c_str(), "", sizes, false, &count, out.data()), 0);
    ASSERT_EQ(count, 81);
    // Node (c, m, y, k) of the 3-grid is entry ((c * 3 + m) * 3 + y) * 3 + k.
    const int nodes[][4] = {{0, 0, 0, 0}, {2, 2, 2, 2}, {1, 0, 2, 1}, {0, 1, 1, 0}};
    for (const auto& n : nodes) {
        SCOPED_TRACE(testing::Message() << n[0] << n[1] << n[2] << n[3]);
        const float* v = &out[size_t((((n[0] * 3 + n[1]) * 3 + n[2]) * 3 + n[3]) * kSpectralSlots)];
        const SPECTRUM want = printerSpectrum(50.0f * n[0], 50.0f * n[1], 50.0f * n[2], 50.0f * n[3]);
        // Smoothing of the measured grid moves the nodes a little.
        for (int i = 0; i < kValues; ++i)
            EXPECT_NEAR(v[i], want.values[i] / 200.0, 0.02) << i;
    }
}

// A target measured at 20 nm keeps its grid in the model; the table is still read at
// 400, 410, ... 700 nm.
TEST_F(GridTables, CoarseSpectraAreReadAtTheTablesWavelengths)
{
    CollectData chart;
    makeChart(chart, kGrid, kBlacks, 4);
    for (int32_t i = 0; i < chart.mCount; ++i)
        Spectral2Spectral(&chart.mEntries[i].spectrum, 400, 700, 20);
    const std::string target = write(chart, kSaveSampleID | kSaveCMYK | kSaveSpectra | kSaveLab, "coarse.CIE");
    const int32_t sizes[4] = {2, 2, 2, 2};
    int32_t count = 0;
    std::vector<float> out(16 * kSpectralSlots, -1.0f);
    ASSERT_EQ(LoadSaveTarget(target.c_str(), "", sizes, false, &count, out.data()), 0);
    // Full cyan, node (1, 0, 0, 0): its spectrum changes steeply at the long end. Between the
    // 20 nm values the table holds their mean, close to the 10 nm truth.
    const float* cyan = &out[8 * kSpectralSlots];
    const SPECTRUM truth = printerSpectrum(100, 0, 0, 0);
    for (int i = 0; i < kValues; ++i)
        EXPECT_NEAR(cyan[i], truth.values[i] / 200.0, 0.012) << i;
    EXPECT_EQ(cyan[kSpectralSlots - 1], cyan[kValues - 1]);
}

TEST_F(GridTables, ColorimetricTargetsGiveXYZ)
{
    CollectData chart;
    makeChart(chart, kGrid, kBlacks, 4);
    const std::string target = write(chart, kSaveSampleID | kSaveCMYK | kSaveLab, "lab.CIE");
    const int32_t sizes[4] = {2, 2, 2, 2};
    int32_t count = 0;
    std::vector<float> out(16 * 3, -1.0f);
    ASSERT_EQ(LoadSaveTarget(target.c_str(), "", sizes, false, &count, out.data()), 0);
    XYZCol paper;
    Lab2XYZ(printerLab(0, 0, 0, 0), &paper);
    EXPECT_NEAR(out[0], paper.X, 0.5);
    EXPECT_NEAR(out[1], paper.Y, 0.5);
    EXPECT_NEAR(out[2], paper.Z, 0.5);
    EXPECT_LT(out[15 * 3 + 1], 5.0f); // all inks: dark
}

// Patches with a fifth ink are left out; the rest is read as a CMYK target.
TEST_F(GridTables, FifthInkPatchesAreLeftOut)
{
    CollectData plain;
    makeChart(plain, {0, 50, 100}, {0, 100}, 4);
    const std::string plainPath = write(plain, kSaveSampleID | kSaveCMYK | kSaveSpectra | kSaveLab, "plain.CIE");

    CollectData five;
    makeChart(five, {0, 50, 100}, {0, 100}, 4);
    const int32_t n = five.mCount;
    ASSERT_EQ(five.mAppend(n + 10), 0);
    for (int32_t i = n; i < n + 10; ++i) {
        G_COLOR& e = five.mEntries[i];
        e = five.mEntries[i - n];
        e.sampleNumber = i + 1;
        e.device[4] = 60.0f;
        e.spectrum = printerSpectrum(e.device[0], e.device[1], e.device[2], e.device[3], 60.0f);
        Spectral2XYZLAB(e.spectrum, &e.XYZ, &e.Lab);
    }
    five.mDeviceSpace = SigNCLR(5);
    five.mDeviceChannels = 5;
    const std::string fivePath =
        write(five, kSaveSampleID | kSaveCMYK | kSaveExtraChannels | kSaveSpectra | kSaveLab, "five.CIE");
    CollectData* read = nullptr;
    ASSERT_EQ(CollectTheData(fivePath.c_str(), &read), 0);
    EXPECT_EQ(read->mDeviceChannels, 5);
    EXPECT_EQ(read->mCount, n + 10);
    delete read;
    const int32_t sizes[4] = {3, 3, 3, 2};
    int32_t countPlain = 0, countFive = 0;
    std::vector<float> a(54 * kSpectralSlots), b(54 * kSpectralSlots);
    ASSERT_EQ(LoadSaveTarget(plainPath.c_str(), "", sizes, false, &countPlain, a.data()), 0);
    ASSERT_EQ(LoadSaveTarget(fivePath.c_str(), "", sizes, false, &countFive, b.data()), 0);
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_NEAR(a[i], b[i], 1e-6) << i;
}

TEST_F(GridTables, UnreadableTargetsReturnTheReadersError)
{
    const int32_t sizes[4] = {2, 2, 2, 2};
    int32_t count = 0;
    EXPECT_EQ(LoadSaveTarget((dir.path() / "missing.CIE").c_str(), "", sizes, false, &count, nullptr), kCDErrFile);
    EXPECT_EQ(count, 0);
}

// The band search: flat start, then bands steered by Z, X and Y.
TEST(BandSearch, ReachesTheColourUnderTheIlluminant)
{
    const SPECTRUM d50 = d50Spectrum();
    const struct {
        const char* what;
        XYZCol xyz;
        float tolerance; // CIEDE2000
    } cases[] = {
        {"mid grey", {0.2f * 96.42f, 20.0f, 0.2f * 82.49f}, 2.0f},
        {"light grey", {0.8f * 96.42f, 80.0f, 0.8f * 82.49f}, 2.0f},
        {"warm", {40.0f, 35.0f, 15.0f}, 5.0f},
        {"cool", {25.0f, 30.0f, 50.0f}, 5.0f},
        {"black", {0.0f, 0.0f, 0.0f}, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SPECTRUM s{};
        EXPECT_EQ(XYZ2Spectral(c.xyz, &s, d50, Observers, kObserver2, false), 0);
        EXPECT_EQ(s.start, 400);
        EXPECT_EQ(s.end, 700);
        EXPECT_EQ(s.interval, 10);
        XYZCol got;
        LABCol lab, want;
        Spectral2XYZLAB(s, &got, &lab, d50, Observers, kObserver2);
        XYZCol white;
        Spectral2XYZ(d50, &white, Observers, kObserver2);
        const float scale = 100.0f / white.Y;
        XYZ2Lab(c.xyz, &want, XYZCol{white.X * scale, 100.0f, white.Z * scale});
        EXPECT_LT(DeltaE2000(lab, want, nullptr), c.tolerance);
        for (int i = 0; i < kValues; ++i)
            EXPECT_GE(s.values[i], 0.0);
    }
}

// The grey's search starts at the flat spectrum whose L first reaches the grey's.
TEST(BandSearch, GreyStartsFlat)
{
    const SPECTRUM d50 = d50Spectrum();
    SPECTRUM s{};
    XYZ2Spectral(XYZCol{0.2f * 96.42f, 20.0f, 0.2f * 82.49f}, &s, d50, Observers, kObserver2, false);
    // 20 % reflectance is the flat answer; band steps of 1 % keep it near flat.
    for (int i = 0; i < kValues; ++i)
        EXPECT_NEAR(s.values[i], 20.0, 3.0) << i;
}

// Without the profile converter the search answers, and the converter is never made.
TEST(BandSearch, ProfileConverterOnlyWhenAllowed)
{
    const SPECTRUM d50 = d50Spectrum();
    ASSERT_EQ(fSpFromP, nullptr);
    SPECTRUM s{};
    XYZ2Spectral(XYZCol{30, 30, 30}, &s, d50, Observers, kObserver2, false);
    EXPECT_EQ(fSpFromP, nullptr);
    // An empty illuminant falls back to D50 rather than dividing by a zero white.
    const SPECTRUM none = {0, 0, 0, {}};
    SPECTRUM fallback{};
    XYZ2Spectral(XYZCol{30, 30, 30}, &fallback, none, Observers, kObserver2, false);
    for (int i = 0; i < kValues; ++i)
        EXPECT_TRUE(std::isfinite(fallback.values[i]));

    // Allowed: the converter of the default spectral profile is made once and kept; where
    // it cannot be prepared the search answers as before.
    SPECTRUM viaDefault{};
    EXPECT_EQ(XYZ2Spectral(XYZCol{30, 30, 30}, &viaDefault, d50, Observers, kObserver2), 0);
    ASSERT_NE(fSpFromP, nullptr);
    SpFromP* made = fSpFromP;
    XYZ2Spectral(XYZCol{30, 30, 30}, &viaDefault, d50, Observers, kObserver2, true);
    EXPECT_EQ(fSpFromP, made);
    if (fSpFromP->fInitErr != 0) {
        for (int i = 0; i < kValues; ++i)
            EXPECT_EQ(viaDefault.values[i], s.values[i]);
    }
}

} // namespace
