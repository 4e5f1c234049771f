// The default spectral printer profile "KXS.icc" as the build generates it: found as the
// default profile, a CMYK printer profile whose embedded target reads as a spectral CMYK chart,
// whose tables agree with that target and invert each other, whose solids and overprints print
// the offset-printing aims, and whose gamut tag tells printable colours from others.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <lcms2.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Profiling/CollectData.h"
#include "Profiling/SpFromP.h"
#include "foundation/HandyServices.h"
#include "support/colourOracle.h"
#include "support/testSupport.h"

namespace {

std::filesystem::path kxsPath()
{
    return lumivane_test::binDir().parent_path() / "resources" / "Support" / "Profiles" / "Default" / "KXS.icc";
}

class KXSProfile : public testing::Test {
protected:
    void SetUp() override
    {
        mProfile = cmsOpenProfileFromFile(kxsPath().c_str(), "r");
        ASSERT_NE(mProfile, nullptr) << kxsPath();
    }
    void TearDown() override
    {
        if (mProfile)
            cmsCloseProfile(mProfile);
    }

    // The embedded target read by the system's measurement text reader.
    std::unique_ptr<CollectData> target()
    {
        const auto sig = static_cast<cmsTagSignature>(0x74617267); // "targ"
        const cmsUInt32Number size = cmsReadRawTag(mProfile, sig, nullptr, 0);
        EXPECT_GT(size, 8);
        std::vector<char> raw(size > 0 ? size : 0);
        if (size <= 8 || cmsReadRawTag(mProfile, sig, raw.data(), size) != size)
            return nullptr;
        EXPECT_EQ(std::string(raw.data(), 4), "text");
        const std::string text(raw.data() + 8, strnlen(raw.data() + 8, raw.size() - 8));
        auto data = std::make_unique<CollectData>();
        EXPECT_EQ(CollectTheDataFromText("KXS.CIE", text.c_str(), text.size(), data.get()), 0);
        return data;
    }

    cmsHPROFILE mProfile = nullptr;
};

TEST_F(KXSProfile, IsTheDefaultSpectralProfile)
{
    const std::string savedViewer = commonFolders::customViewerResourcesPath;
    const std::string savedCalibrator = commonFolders::customCalibratorResourcesPath;
    commonFolders::customViewerResourcesPath.clear();
    commonFolders::customCalibratorResourcesPath.clear();
    const std::string found = commonFolders::getDefaultProfilePath(0x4B585320u); // "KXS "
    commonFolders::customViewerResourcesPath = savedViewer;
    commonFolders::customCalibratorResourcesPath = savedCalibrator;
    EXPECT_EQ(std::filesystem::weakly_canonical(found), std::filesystem::weakly_canonical(kxsPath()));

    EXPECT_EQ(cmsGetDeviceClass(mProfile), cmsSigOutputClass);
    EXPECT_EQ(cmsGetColorSpace(mProfile), cmsSigCmykData);
    EXPECT_EQ(cmsGetPCS(mProfile), cmsSigLabData);
    for (cmsTagSignature tag :
         {cmsSigAToB0Tag, cmsSigAToB1Tag, cmsSigBToA0Tag, cmsSigBToA1Tag, cmsSigMediaWhitePointTag, cmsSigGamutTag})
        EXPECT_TRUE(cmsIsTag(mProfile, tag)) << std::hex << tag;
}

TEST_F(KXSProfile, EmbeddedTargetIsASpectralCMYKGrid)
{
    const auto data = target();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->mDeviceSpace, kSigCMYK);
    EXPECT_TRUE(data->mHasSpectra);
    ASSERT_EQ(data->mCount, 6 * 6 * 6 * 6);
    const G_COLOR& paper = data->mEntries[0];
    EXPECT_EQ(paper.spectrum.start, 380);
    EXPECT_EQ(paper.spectrum.end, 730);
    EXPECT_EQ(paper.spectrum.interval, 10);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(paper.device[c], 0.0f);
    const G_COLOR& last = data->mEntries[data->mCount - 1];
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(last.device[c], 100.0f);
    // One full CMY grid per black level, as the grid extraction of printer charts expects.
    EXPECT_EQ(data->mGetKLevels(), 0);
    EXPECT_EQ(data->mLevelCount, 6);
}

TEST_F(KXSProfile, TablesAgreeWithTheTargetAndInvertEachOther)
{
    const auto data = target();
    ASSERT_TRUE(data);
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM forward = cmsCreateTransform(mProfile, TYPE_CMYK_DBL, lab, TYPE_Lab_DBL, INTENT_ABSOLUTE_COLORIMETRIC,
                                               cmsFLAGS_NOOPTIMIZE);
    cmsHTRANSFORM backward = cmsCreateTransform(lab, TYPE_Lab_DBL, mProfile, TYPE_CMYK_DBL,
                                                INTENT_ABSOLUTE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
    ASSERT_NE(forward, nullptr);
    ASSERT_NE(backward, nullptr);

    std::vector<double> tableErrors, roundTrips;
    for (int32_t i = 0; i < data->mCount; ++i) {
        const G_COLOR& e = data->mEntries[i];
        const double device[4] = {e.device[0], e.device[1], e.device[2], e.device[3]};
        cmsCIELab measured{e.Lab.L, e.Lab.a, e.Lab.b}, table{}, back{};
        cmsDoTransform(forward, device, &table, 1);
        tableErrors.push_back(lumivane_test::deltaE76(measured, table));
        double separated[4] = {};
        cmsDoTransform(backward, &measured, separated, 1);
        cmsDoTransform(forward, separated, &back, 1);
        roundTrips.push_back(lumivane_test::deltaE76(measured, back));
    }
    cmsDeleteTransform(forward);
    cmsDeleteTransform(backward);
    cmsCloseProfile(lab);

    const auto percentile = [](std::vector<double> v, double p) {
        std::sort(v.begin(), v.end());
        return v[size_t(p * double(v.size() - 1))];
    };
    EXPECT_LT(percentile(tableErrors, 0.5), 0.5);
    EXPECT_LT(percentile(tableErrors, 0.95), 2.0);
    // Every chart colour is printable, so the separation finds it again, up to the
    // interpolation of the 17-point inverse table near the gamut's edges.
    EXPECT_LT(percentile(roundTrips, 0.5), 1.5);
    EXPECT_LT(percentile(roundTrips, 0.9), 3.0);
    EXPECT_LT(percentile(roundTrips, 1.0), 8.0);
}

TEST_F(KXSProfile, SolidsAndOverprintsMeetTheOffsetPrintingAims)
{
    // ISO 12647-2:2004/Amd 1:2007, paper type 1 (gloss coated), CIELAB D50/2 degrees over a
    // black backing. The blue (C+M) aim is the amendment's 24/22/-46; the 2004 text gave
    // 24/17/-46, and the profile stays within tolerance of both.
    const struct {
        const char* name;
        double cmyk[4];
        cmsCIELab aim;
    } cases[] = {
        {"paper", {0, 0, 0, 0}, {95, 0, -2}},
        {"K", {0, 0, 0, 100}, {16, 0, 0}},
        {"C", {100, 0, 0, 0}, {55, -37, -50}},
        {"M", {0, 100, 0, 0}, {48, 74, -3}},
        {"Y", {0, 0, 100, 0}, {89, -5, 93}},
        {"R (M+Y)", {0, 100, 100, 0}, {47, 68, 48}},
        {"G (C+Y)", {100, 0, 100, 0}, {50, -65, 27}},
        {"B (C+M)", {100, 100, 0, 0}, {24, 22, -46}},
        {"B (C+M), 2004", {100, 100, 0, 0}, {24, 17, -46}},
        {"CMY", {100, 100, 100, 0}, {23, 0, 0}},
    };
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM absolute =
        cmsCreateTransform(mProfile, TYPE_CMYK_DBL, lab, TYPE_Lab_DBL, INTENT_ABSOLUTE_COLORIMETRIC, 0);
    ASSERT_NE(absolute, nullptr);
    for (const auto& c : cases) {
        cmsCIELab printed{};
        cmsDoTransform(absolute, c.cmyk, &printed, 1);
        EXPECT_LT(lumivane_test::deltaE76(printed, c.aim), 5.0)
            << c.name << " prints " << printed.L << " " << printed.a << " " << printed.b;
    }
    cmsDeleteTransform(absolute);
    cmsCloseProfile(lab);
}

TEST_F(KXSProfile, GamutTagTellsPrintableColoursFromOthers)
{
    auto* gamut = static_cast<cmsPipeline*>(cmsReadTag(mProfile, cmsSigGamutTag));
    ASSERT_NE(gamut, nullptr);
    ASSERT_EQ(cmsPipelineInputChannels(gamut), 3u);
    ASSERT_EQ(cmsPipelineOutputChannels(gamut), 1u);
    // The tag reads the connection space as the profile's version-2 16-bit Lab.
    const auto outOfGamut = [&](const cmsCIELab& pcs) {
        cmsUInt16Number in[3];
        cmsFloat2LabEncodedV2(in, &pcs);
        cmsUInt16Number out[1] = {0};
        cmsPipelineEval16(in, out, gamut);
        return out[0] != 0;
    };

    // Chart colours away from the gamut's surface (no ink at 0 or 100 %, where the surface
    // runs) are printed by the press, so they read as inside; nearer the surface the tag's grid
    // blurs the boundary.
    const auto data = target();
    ASSERT_TRUE(data);
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM relative =
        cmsCreateTransform(mProfile, TYPE_CMYK_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    ASSERT_NE(relative, nullptr);
    int inside = 0, interior = 0;
    for (int32_t i = 0; i < data->mCount; ++i) {
        const G_COLOR& e = data->mEntries[i];
        const double device[4] = {e.device[0], e.device[1], e.device[2], e.device[3]};
        if (std::any_of(device, device + 4, [](double v) { return v <= 0 || v >= 100; }))
            continue;
        ++interior;
        cmsCIELab pcs{};
        cmsDoTransform(relative, device, &pcs, 1);
        inside += outOfGamut(pcs) ? 0 : 1;
    }
    cmsDeleteTransform(relative);
    cmsCloseProfile(lab);
    EXPECT_GT(interior, 200);
    EXPECT_GT(inside, interior * 9 / 10) << inside << " of " << interior;
    for (const cmsCIELab& pcs : {cmsCIELab{50, 20, 20}, cmsCIELab{70, 0, 0}, cmsCIELab{40, -10, -20}})
        EXPECT_FALSE(outOfGamut(pcs)) << pcs.L << " " << pcs.a << " " << pcs.b;
    // Colours far beyond any process-colour print.
    for (const cmsCIELab& pcs : {cmsCIELab{50, 0, -120}, cmsCIELab{50, 120, 0}, cmsCIELab{70, -110, 60},
                                 cmsCIELab{95, 0, 120}, cmsCIELab{30, 90, -110}})
        EXPECT_TRUE(outOfGamut(pcs)) << pcs.L << " " << pcs.a << " " << pcs.b;
}

TEST_F(KXSProfile, BuildsTheSpectralConverter)
{
    // The spectral model rebuilt from the embedded target gives chart colours their spectra back.
    const auto data = target();
    ASSERT_TRUE(data);
    int16_t err = 1;
    SpFromP converter(kxsPath().c_str(), &err);
    ASSERT_EQ(err, 0);
    for (int32_t i : {0, 100, 500, 900}) {
        const G_COLOR& e = data->mEntries[i];
        SPECTRUM spectrum{};
        EXPECT_EQ(converter.mXYZ2Spectral(&e.XYZ, &spectrum, 1), 0) << i;
        XYZCol xyz{};
        LABCol lab{};
        Spectral2XYZLAB(spectrum, &xyz, &lab);
        EXPECT_NEAR(lab.L, e.Lab.L, 5.0f) << i; // through the smoothed model and the inverse table
    }
}

} // namespace
