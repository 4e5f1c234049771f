// The device layer's white measurement, the steps a calibration and a validation run at
// their patches, and the profile build's file handling, on the simulated display.
#include <gtest/gtest.h>

#include <lcms2.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "QOR_Instruments/mtMeasure.h"
#include "deviceLayerSupport.h"
#include "foundation/ApplicationServices.h"
#include "profileAccuracy.h"
#include "support/testSupport.h"

using namespace devlayer_test;

namespace {

// Counts the steps the start operation runs, without running them.
class CountingCalibrator : public Display_Calibrator {
public:
    int16_t doFirstWhite() override
    {
        ++firstWhites;
        return 0;
    }
    int16_t doSecondWhite() override
    {
        ++secondWhites;
        return 0;
    }
    int16_t doGrays() override
    {
        ++greys;
        return 0;
    }
    int16_t DoMeasureWhite(float*, bool*) override
    {
        ++whites;
        return 0;
    }
    void BlackPointCheck(const XYZCol&) override { ++blacks; }
    int firstWhites = 0, secondWhites = 0, greys = 0, whites = 0, blacks = 0;
};

// Starts and checks every patch of the sequence, showing each through the hook.
void runAll(Display_Calibrator& cal, bool validate)
{
    bool finished = false;
    for (int guard = 0; !finished && guard < 500; ++guard) {
        cal.setEngineColor(long(cal.fCurColor));
        ASSERT_EQ(cal.DoStartMeasurement(validate), 0) << cal.fCurColor;
        bool done = false;
        while (!done)
            ASSERT_EQ(cal.DoCheckMeasurement(nullptr, nullptr, nullptr, &done, &finished), 0);
    }
    ASSERT_TRUE(finished);
}

// A built profile opened twice: as written, and with its tables taken out, so that a case
// holds what the tables predict against what the colorants and curves alone do.
struct TablesAndMatrix {
    explicit TablesAndMatrix(const std::string& path)
        : tables(cmsOpenProfileFromFile(path.c_str(), "r")), matrix(cmsOpenProfileFromFile(path.c_str(), "r"))
    {
        if (matrix)
            for (cmsTagSignature table : {cmsSigAToB0Tag, cmsSigAToB1Tag, cmsSigAToB2Tag})
                cmsWriteTag(matrix, table, nullptr);
    }
    ~TablesAndMatrix()
    {
        if (tables)
            cmsCloseProfile(tables);
        if (matrix)
            cmsCloseProfile(matrix);
    }
    TablesAndMatrix(const TablesAndMatrix&) = delete;
    TablesAndMatrix& operator=(const TablesAndMatrix&) = delete;
    cmsHPROFILE tables;
    cmsHPROFILE matrix;
};

} // namespace

TEST(DeviceLayerSteps, WhichStepsRunAtWhichPatches)
{
    SimulatedRig rig;
    const int32_t* layout = ApplicationServices::grayScalePatchesCount;
    // A calibration runs the first white once, the second white once, each iterated grey;
    // measuring only runs the first white alone.
    for (bool measureOnly : {false, true}) {
        auto* counting = new CountingCalibrator;
        OpenedCalibrator cal(counting);
        ASSERT_EQ(cal->DoCalInitialize("p.icc", "d", "s", 0.3127, 0.329, 3, 3, 2.2f, false, -1, true, 0, 0, false,
                                       false, false, false, false, measureOnly, false),
                  0);
        int blackPatches = 0;
        for (long i = cal->fStartColor; i < cal->fColorCount; ++i)
            blackPatches += cal->fPatches[i].R == 0 && cal->fPatches[i].G == 0 && cal->fPatches[i].B == 0;
        ASSERT_GT(blackPatches, 0);
        runAll(*cal, false);
        EXPECT_EQ(counting->firstWhites, 1) << measureOnly;
        EXPECT_EQ(counting->secondWhites, measureOnly ? 0 : 1);
        EXPECT_EQ(counting->greys, measureOnly ? 0 : layout[6] - layout[5] + 1);
        EXPECT_EQ(counting->blacks, blackPatches);
    }
    // A validation measures the white at its first patch only, and a black patch in
    // proof mode is no black point.
    auto* counting = new CountingCalibrator;
    OpenedCalibrator cal(counting);
    ASSERT_EQ(cal->DoCalInitialize("p.icc", "d", "s", 0.3127, 0.329, 3, 3, 2.2f, false, -1, true, 0, 0, false, false,
                                   false, false, false, true, false),
              0);
    ASSERT_EQ(cal->DoSetProof_Validate(), 0);
    runAll(*cal, true);
    EXPECT_EQ(counting->whites, 1);
    EXPECT_EQ(counting->firstWhites, 0);
    EXPECT_EQ(counting->blacks, 0);
    EXPECT_EQ(cal->fProofValCount, cal->fColorCount - cal->fStartColor);
    long count = 0;
    cal->DoGetNumProofVals(&count);
    EXPECT_EQ(count, cal->fProofValCount - 1);
}

TEST(DeviceLayerWhite, MeasuringTheWhite)
{
    SimulatedRig rig;
    OpenedCalibrator cal;
    cal->fEngine->fPlugin = &rig.monitor;
    ASSERT_EQ(cal->DoCalInitialize("p.icc", "d", "s", 0.3127, 0.329, 3, 3, 2.2f, false, 120, true, 0, 0, false, false,
                                   false, false, false, false, false),
              0);
    // Anywhere but the first patch: refused before any reading.
    cal->fCurColor = int16_t(cal->fStartColor + 1);
    float luminance = 0;
    bool failed = false;
    SimulatedRig::sReadings = 0;
    EXPECT_EQ(cal->DoMeasureWhite(&luminance, &failed), -1);
    EXPECT_TRUE(failed);
    EXPECT_EQ(SimulatedRig::sReadings, 0);

    // A calibration sets the white: a table goes to the display and the white is read again.
    cal->ResetColorSequence();
    ASSERT_EQ(cal->DoMeasureWhite(&luminance, &failed), 0);
    EXPECT_FALSE(failed);
    EXPECT_GT(rig.monitor.mLoads, 0);
    EXPECT_NEAR(luminance, 120.0f, 3.0f);
    EXPECT_FLOAT_EQ(cal->fLastLuminance, luminance);
    EXPECT_NEAR(cal->fTarget.whiteBeforeCalibY, 100.0f, 1e-3); // the white as it was before

    // Native white: the measured chromaticity becomes the target.
    const auto& p = rig.display.params();
    OpenedCalibrator native;
    native->fEngine->fPlugin = &rig.monitor;
    rig.display.useRamp(x11screens::GammaRamp{});
    ASSERT_EQ(native->DoCalInitialize("p.icc", "d", "s", 0.3127, 0.329, 6, 3, 2.2f, false, -1, true, 0, 0, false, false,
                                      false, false, false, false, false),
              0);
    ASSERT_EQ(native->DoMeasureWhite(&luminance, &failed), 0);
    const XYZCol t = native->fWhiteTargetXYZ;
    EXPECT_NEAR(t.X / (t.X + t.Y + t.Z), p.white[0], 2e-3);
    EXPECT_NEAR(native->fEngine->fTargetWhitexy.x, p.white[0], 2e-3);
    EXPECT_NEAR(native->fEngine->fTargetWhitexy.y, p.white[1], 2e-3);

    // Measuring only: the white for conversions is set, the white is not adjusted.
    OpenedCalibrator only;
    RampMonitor quiet(&rig.display);
    only->fEngine->fPlugin = &quiet;
    ASSERT_EQ(only->DoCalInitialize("p.icc", "d", "s", 0.3127, 0.329, 3, 3, 2.2f, false, 120, true, 0, 0, false, false,
                                    false, false, false, true, false),
              0);
    const int loads = quiet.mLoads;
    ASSERT_EQ(only->DoMeasureWhite(&luminance, &failed), 0);
    EXPECT_EQ(quiet.mLoads, loads);
    EXPECT_NEAR(only->fEngine->fWhiteForConv.Y, luminance, 0.5f);
}

TEST(DeviceLayerWhite, BrightestWhiteStopsWhenNoLongerBrighter)
{
    SimulatedRig rig;
    OpenedCalibrator cal;
    XYZCol xyz{0, 0, 0};
    const struct {
        bool rising;
        int readings;
    } cases[] = {{false, 2}, {true, gCC.whiteIterations + 1}};
    for (const auto& c : cases) {
        static float level = 0;
        level = 100;
        if (c.rising)
            rig.useSource([](const float*, XYZCol& out) {
                level += 1;
                out = XYZCol{level * 0.95f, level, level * 1.08f};
                return true;
            });
        else
            rig.useSource(rig.display.source());
        SimulatedRig::sReadings = 0;
        ASSERT_EQ(cal->DoMeasureMaxWhite_BC(&xyz), 0);
        EXPECT_EQ(SimulatedRig::sReadings, c.readings) << c.rising;
        EXPECT_FLOAT_EQ(cal->fEngine->fMaxWhite.Y, xyz.Y);
    }
}

TEST(DeviceLayerProfile, BuildKeepsTheEarlierProfileOnFailure)
{
    SimulatedRig rig;
    OpenedCalibrator cal;
    cal->fEngine->fPlugin = &rig.monitor;
    ASSERT_EQ(cal->DoCalInitialize("Final.icc", "Final", "s", 0.3457, 0.3585, 1, 3, 2.2f, false, 120, true, 0, 0, false,
                                   false, false, false, false, false, false),
              0);
    runAll(*cal, false);
    lumivane_test::TempDir dir;
    const std::string folder = dir.str() + "/";
    // A D50 target whose white ends bluer (Z > Y) is recorded as D65.
    cal->fEngine->fWhiteForConv = XYZCol{95.0f, 100.0f, 109.0f};
    ASSERT_EQ(cal->DoBuildProfile(false, false, folder, false), 0);
    EXPECT_EQ(cal->fTarget.whiteColTempCode, 3);
    const auto first = std::filesystem::file_size(folder + "Final.icc");
    EXPECT_GT(first, 0u);
    EXPECT_FALSE(std::filesystem::exists(folder + "TmpProfile.icc"));

    // A final name that cannot be written: an error, and what was there stays.
    std::filesystem::create_directory(folder + "Blocked.icc");
    std::filesystem::create_directory(folder + "Blocked.icc/inside");
    cal->fProfileFileName = "Blocked.icc";
    EXPECT_NE(cal->DoBuildProfile(false, false, folder, false), 0);
    EXPECT_TRUE(std::filesystem::is_directory(folder + "Blocked.icc/inside"));
    EXPECT_FALSE(std::filesystem::exists(folder + "TmpProfile.icc"));
    EXPECT_EQ(std::filesystem::file_size(folder + "Final.icc"), first);
}

namespace {

// A calibration on the rig's display, made from `params`, towards D50, gamma 2.2 and
// 120 cd/m² with the black luminance asked: initialised and ready for its patches.
int startCalibration(SimulatedRig& rig, OpenedCalibrator& cal, const lumivane_test::SimulatedDisplay::Params& params,
                     const char* name, float blackLuminance)
{
    rig.display = lumivane_test::SimulatedDisplay(params);
    cal->fEngine->fPlugin = &rig.monitor;
    cal->fEngine->mCheckPluginFeatures();
    const std::string file = std::string(name) + ".icc";
    return cal->DoCalInitialize(file.c_str(), name, "s", 0.3457, 0.3585, 3, 3, 2.2f, false, 120, true, blackLuminance,
                                0, false, false, false, false, false, false, false);
}

// A case's display: the simulated display's parameters as the case changes them.
struct DisplayCase {
    const char* what;
    void (*change)(lumivane_test::SimulatedDisplay::Params&);
};

// Calibrates the case's display through its whole patch sequence, the profile named `name`
// and the black luminance `black` asked for; `params` ends as the case made them.
void calibrateCase(SimulatedRig& rig, OpenedCalibrator& cal, lumivane_test::SimulatedDisplay::Params& params,
                   const DisplayCase& c, const char* name, float black)
{
    c.change(params);
    ASSERT_EQ(startCalibration(rig, cal, params, name, black), 0) << c.what;
    ASSERT_EQ(runPatchSequence(*cal, false), 0) << c.what;
}

} // namespace

// A calibration with a relative black and no black luminance asked for (0, or the
// minimum) brings the display's shadows onto the gamma curve lifted by the display's own
// black. The profile's tables and its colorants and curves add that same black (once:
// the colorants are the primaries' own light), so both describe the calibrated display,
// the tables at least as well as the colorants and curves, even where the black is bright.
TEST(DeviceLayerCalibration, ShadowsFollowTheRelativeBlackTarget)
{
    struct Case {
        const char* what;
        float blackLuminance; // cd/m2 asked for
        double displayBlack;  // cd/m2
        double displayWhite;  // cd/m2
        // L*: a grey point's gamma tolerance (0.1) allows about 1 in the deep shadows of a
        // bright black.
        double shadowTolerance;
    } const cases[] = {
        {"no black luminance asked", 0.0f, 0.2, 180.0, 0.75},
        {"the minimum asked", -1.0f, 0.2, 180.0, 0.75},
        {"the minimum of a dim display with a bright black", -1.0f, 0.5, 140.0, 1.5},
    };
    for (const Case& c : cases) {
        SimulatedRig rig;
        lumivane_test::SimulatedDisplay::Params params;
        params.blackLuminance = c.displayBlack;
        params.whiteLuminance = c.displayWhite;
        OpenedCalibrator cal;
        ASSERT_EQ(startCalibration(rig, cal, params, "Shadows", c.blackLuminance), 0) << c.what;
        ASSERT_EQ(runPatchSequence(*cal, false), 0) << c.what;
        // The calibrated display as it now shows greys, relative to its white.
        const float full[3] = {255, 255, 255}, none[3] = {0, 0, 0};
        const double W = rig.display.measure(full).Y;
        const double B = rig.display.measure(none).Y;
        auto lightness = [](double y) { return y > 0.008856 ? 116.0 * std::cbrt(y) - 16.0 : 903.3 * y; };
        for (float v : {8.0f, 16.0f, 24.0f, 32.0f, 48.0f, 64.0f, 96.0f, 128.0f}) {
            const float grey[3] = {v, v, v};
            const double shown = lightness(rig.display.measure(grey).Y / W);
            const double target = lightness((B + (W - B) * std::pow(v / 255.0, 2.2)) / W);
            EXPECT_NEAR(shown, target, c.shadowTolerance) << c.what << " at grey " << v;
        }
        // The same readings as a profile: its tables against its colorants and curves.
        lumivane_test::TempDir dir;
        ASSERT_EQ(cal->DoBuildProfile(false, true, dir.str() + "/", false), 0) << c.what;
        const TablesAndMatrix built(dir.str() + "/Shadows.icc");
        cmsHPROFILE tables = built.tables, matrix = built.matrix;
        ASSERT_TRUE(tables && matrix) << c.what;
        const std::vector<profile_accuracy::Rgb> set = profile_accuracy::independentTestSet();
        const profile_accuracy::Accuracy byTables = profile_accuracy::accuracy(tables, rig.display, set);
        const profile_accuracy::Accuracy byMatrix = profile_accuracy::accuracy(matrix, rig.display, set);
        EXPECT_LE(byTables.average, byMatrix.average + 0.02) << c.what;
        EXPECT_LE(byTables.p95, byMatrix.p95 + 0.05) << c.what;
        EXPECT_LT(byTables.maximum, 1.0) << c.what;
        EXPECT_LT(byMatrix.average, 0.3) << c.what;
        EXPECT_LT(byMatrix.maximum, 1.0) << c.what;
    }
}

// A display whose black the calibration raises after the greys (a bluish native black
// neutralised by lifting red and green at the black point, balanced last): its shadows run
// on the tone the grey points were aimed at from the native black, flat on the raised black
// below the first point. The profile says so too: a curve lifted by the raised black put
// the dark greys up to 1.8 L* too light and missed saturated colours with dark channels.
TEST(DeviceLayerCalibration, ProfileFollowsTheShadowsWhenTheBlackIsRaised)
{
    const DisplayCase cases[] = {
        {"dim 9300 K P3, bright bluish black", lumivane_test::displays::dimP3At9300},
        {"sRGB 6500 K", lumivane_test::displays::srgb},
    };
    for (const DisplayCase& c : cases) {
        SimulatedRig rig;
        lumivane_test::SimulatedDisplay::Params params;
        OpenedCalibrator cal;
        ASSERT_NO_FATAL_FAILURE(calibrateCase(rig, cal, params, c, "Raised", -1.0f));
        lumivane_test::TempDir dir;
        ASSERT_EQ(cal->DoBuildProfile(false, true, dir.str() + "/", false), 0) << c.what;
        const TablesAndMatrix built(dir.str() + "/Raised.icc");
        cmsHPROFILE tables = built.tables, matrix = built.matrix;
        ASSERT_TRUE(tables && matrix) << c.what;
        const float full[3] = {255, 255, 255};
        const double W = rig.display.measure(full).Y;
        auto lightness = [](double y) { return y > 0.008856 ? 116.0 * std::cbrt(y) - 16.0 : 903.3 * y; };
        for (cmsHPROFILE profile : {matrix, tables}) {
            const char* form = profile == matrix ? "colorants and curves" : "tables";
            const lumivane_test::LabOracle predicted(profile, TYPE_RGB_FLT, INTENT_RELATIVE_COLORIMETRIC,
                                                     cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE);
            ASSERT_TRUE(predicted) << c.what << ", " << form;
            for (float v : {4.0f, 8.0f, 16.0f, 24.0f, 32.0f, 48.0f, 64.0f}) {
                const float grey[3] = {v, v, v}, in[3] = {v / 255.0f, v / 255.0f, v / 255.0f};
                // Within what the grey points' own tolerance leaves in the deep shadows.
                EXPECT_NEAR(predicted.lab(in).L, lightness(rig.display.measure(grey).Y / W), 0.75)
                    << c.what << ", " << form << " at grey " << v;
            }
            const profile_accuracy::Accuracy all =
                profile_accuracy::accuracy(profile, rig.display, profile_accuracy::independentTestSet());
            EXPECT_LT(all.average, 0.15) << c.what << ", " << form;
            EXPECT_LT(all.maximum, 0.9) << c.what << ", " << form;
        }
    }
}

// Readings whose own noise exceeds the loops' tolerances: the white balance and each grey
// point end once a few passes bring no improvement, on their best setting, instead of
// running out all their passes; the calibrated greys still follow the target.
TEST(DeviceLayerCalibration, NoisyReadingsEndTheLoopsOnTheirBest)
{
    const DisplayCase cases[] = {
        {"1% noise", [](lumivane_test::SimulatedDisplay::Params& p) { p.noise = 0.01; }},
        {"dim, bright black, 0.5% noise",
         [](lumivane_test::SimulatedDisplay::Params& p) {
             p.whiteLuminance = 140.0;
             p.blackLuminance = 0.5;
             p.noise = 0.005;
         }},
    };
    for (const DisplayCase& c : cases) {
        SimulatedRig rig;
        lumivane_test::SimulatedDisplay::Params params;
        c.change(params);
        OpenedCalibrator cal;
        ASSERT_EQ(startCalibration(rig, cal, params, "Noisy", -1.0f), 0) << c.what;
        SimulatedRig::sReadings = 0;
        ASSERT_EQ(runPatchSequence(*cal, false), 0) << c.what;
        // Run out, the white's 50 passes and the grey points' 31 each took some 300.
        EXPECT_LE(SimulatedRig::sReadings, 200) << c.what;

        params.noise = 0;
        lumivane_test::SimulatedDisplay truth(params);
        truth.useRamp(rig.monitor.mLastRamp);
        const float full[3] = {255, 255, 255}, none[3] = {0, 0, 0};
        const double W = truth.measure(full).Y, B = truth.measure(none).Y;
        EXPECT_NEAR(W, 120.0, 3.0) << c.what;
        auto lightness = [](double y) { return y > 0.008856 ? 116.0 * std::cbrt(y) - 16.0 : 903.3 * y; };
        for (float v : {32.0f, 64.0f, 128.0f, 192.0f}) {
            const float grey[3] = {v, v, v};
            const double shown = lightness(truth.measure(grey).Y / W);
            const double target = lightness((B + (W - B) * std::pow(v / 255.0, 2.2)) / W);
            EXPECT_NEAR(shown, target, 1.0) << c.what << " at grey " << v;
        }
    }
}

// The profile of a calibration on noisy readings describes the display as the calibration
// left it, in its colorants and curves and in its tables alike: the grey points, balanced on
// single noisy readings, leave the greys a little off the aimed tone and colour, and the
// black point gives each channel its own lowest level over a bluish black. Curves of the
// aimed tone put the greys of a 1 %-noise display 0.74 ΔE2000 off on average; a red whose
// light read a hair below the black in Z (a P3 red has none) fell back to its reading with
// the black in it and mispredicted the reds with dark green and blue by 2.5.
TEST(DeviceLayerCalibration, NoisyCalibrationProfilesTheDisplayAsItShows)
{
    const DisplayCase cases[] = {
        {"wide gamut, own gammas, 1% noise", [](lumivane_test::SimulatedDisplay::Params& p) { p.noise = 0.01; }},
        {"dim 9300 K P3, bright bluish black, 0.5% noise",
         [](lumivane_test::SimulatedDisplay::Params& p) {
             lumivane_test::displays::dimP3At9300(p);
             p.noise = 0.005;
         }},
    };
    for (const DisplayCase& c : cases) {
        SimulatedRig rig;
        lumivane_test::SimulatedDisplay::Params params;
        OpenedCalibrator cal;
        ASSERT_NO_FATAL_FAILURE(calibrateCase(rig, cal, params, c, "NoisyProfile", 0.0f));
        lumivane_test::TempDir dir;
        ASSERT_EQ(cal->DoBuildProfile(false, true, dir.str() + "/", false), 0) << c.what;
        // The display as it is, without the noise of its readings, through its last table.
        params.noise = 0;
        lumivane_test::SimulatedDisplay truth(params);
        truth.useRamp(rig.monitor.mLastRamp);
        const TablesAndMatrix built(dir.str() + "/NoisyProfile.icc");
        cmsHPROFILE tables = built.tables, matrix = built.matrix;
        ASSERT_TRUE(tables && matrix) << c.what;
        for (cmsHPROFILE profile : {matrix, tables}) {
            const char* form = profile == matrix ? "colorants and curves" : "tables";
            const profile_accuracy::Accuracy all =
                profile_accuracy::accuracy(profile, truth, profile_accuracy::independentTestSet());
            EXPECT_LE(all.average, 0.5) << c.what << ", " << form;
            EXPECT_LE(all.maximum, 2.0) << c.what << ", " << form;
        }
    }
}

// A calibrated display's profile with 16-bit Lab tables tells the display as well as its
// colorants and curves do, down to the dark saturated colours: its grid, spaced in lightness,
// starts at 0 and adds the black itself. Curves lifted by each channel's share of the black
// started that grid at the black's lightness, and the grid's interpolation put dark saturated
// colours up to 0.6 ΔE2000 off where the curves alone gave 0.3.
TEST(DeviceLayerCalibration, LabTablesOfACalibratedDisplayFollowItsDarkColours)
{
    const DisplayCase cases[] = {
        {"P3 5500 K, gamma 2.6", lumivane_test::displays::p3At5500},
        {"sRGB 6500 K, uneven gammas", lumivane_test::displays::srgbUneven},
    };
    for (const DisplayCase& c : cases) {
        SimulatedRig rig;
        lumivane_test::SimulatedDisplay::Params params;
        OpenedCalibrator cal;
        ASSERT_NO_FATAL_FAILURE(calibrateCase(rig, cal, params, c, "LabTables", 0.0f));
        lumivane_test::TempDir dir;
        cal->fProfileOptions[0] = 1; // 16-bit tables
        cal->fProfileOptions[2] = 1; // Lab connection space
        ASSERT_EQ(cal->DoBuildProfile(false, false, dir.str() + "/", false), 0) << c.what;
        cmsHPROFILE tables = cmsOpenProfileFromFile((dir.str() + "/LabTables.icc").c_str(), "r");
        ASSERT_TRUE(tables) << c.what;
        ASSERT_EQ(cmsGetPCS(tables), cmsSigLabData) << c.what;
        const profile_accuracy::Accuracy all =
            profile_accuracy::accuracy(tables, rig.display, profile_accuracy::independentTestSet());
        EXPECT_LE(all.average, 0.1) << c.what;
        EXPECT_LE(all.maximum, 0.55) << c.what;
        cmsCloseProfile(tables);
    }
}
