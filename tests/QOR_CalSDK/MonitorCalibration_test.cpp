// The calibration engine's set-up: the calibration points (file or the 13 defaults), the
// patch sets and table with their ranges, the recording of measurements with the
// "MonData.CIE" target, the curve end points and the grey-table and gamma evaluation.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "QOR_CalSDK/MonitorCalibration.h"
#include "foundation/ApplicationServices.h"
#include "foundation/HandyServices.h"
#include "support/testSupport.h"

using lumivane_test::TempDir;

namespace {

// A calibration-points file: a comment line, then one row per point (name, level).
std::string pointsFile(const TempDir& dir, const std::string& comment, const std::vector<std::string>& names,
                       const std::vector<float>& levels)
{
    std::ostringstream text;
    text << "CGATS.17\n";
    if (!comment.empty())
        text << "BEGIN_COMMENT\n" << comment << "\nEND_COMMENT\n";
    text << "BEGIN_DATA_FORMAT\nSAMPLE_ID XYZ_X XYZ_Y XYZ_Z\nEND_DATA_FORMAT\nBEGIN_DATA\n";
    for (size_t i = 0; i < levels.size(); ++i)
        text << names[i] << " " << levels[i] << " " << levels[i] << " " << levels[i] << "\n";
    text << "END_DATA\n";
    return dir.write("Support/DisplayControl.CIE", text.str()).string();
}

struct GridOverride {
    explicit GridOverride(int32_t value) : saved(gfProfileGridRes) { gfProfileGridRes = value; }
    ~GridOverride() { gfProfileGridRes = saved; }
    int32_t saved;
};

std::vector<RGB16Col> setUp(MonCalib& engine, long* count)
{
    std::vector<RGB16Col> table(kMonPatchTableSize);
    testing::internal::CaptureStderr();
    EXPECT_EQ(engine.mSetup(nullptr, count, table.data(), false, false), 0);
    testing::internal::GetCapturedStderr();
    table.resize(size_t(*count));
    return table;
}

uint16_t level16(double percent) { return uint16_t(percent * 65535.0 / 100.0); }

} // namespace

TEST(MonCalibSetup, DefaultPointsGivePatchSetsAndRanges)
{
    TempDir dir;
    const std::string missing = (dir.path() / "Support" / "DisplayControl.CIE").string();
    MonCalib engine("display", nullptr, missing.c_str(), nullptr);
    EXPECT_EQ(std::string(engine.fDDCPath), (dir.path() / "Support" / "DisplayControl.DDC").string());
    EXPECT_EQ(std::string(engine.fProfDetailsPath), dir.str() + "/ProfDetails.txt");

    long count = 0;
    const std::vector<RGB16Col> table = setUp(engine, &count);
    // 33 greys, the second white and 13 curve points; a grid of 2; 12 points plus R, G, B, K.
    EXPECT_EQ(engine.fNumCalPatches, 33 + 1 + 13);
    EXPECT_EQ(engine.fNumProfPatches, 8);
    EXPECT_EQ(engine.fVal_Patches, 16);
    EXPECT_EQ(engine.fNumDisplayControlCIEPoints, 12);
    ASSERT_EQ(count, 47 + 8 + 16);
    EXPECT_EQ(ApplicationServices::grayScalePatchesCount[6], 34 + 12);

    struct Patch {
        long index;
        double r, g, b; // percent
    } const patches[] = {
        {0, 100, 100, 100},  {1, 96.875, 96.875, 96.875},
        {32, 0, 0, 0},       {33, 100, 100, 100},
        {34, 100, 100, 100}, {35, 73.6153825, 73.6153825, 73.6153825},
        {46, 0, 0, 0},       {47, 100, 100, 100},
        {48, 100, 100, 0},   {54, 0, 0, 0},
        {55, 100, 100, 100}, {66, 6.6923075, 6.6923075, 6.6923075},
        {67, 100, 0, 0},     {68, 0, 100, 0},
        {69, 0, 0, 100},     {70, 0, 0, 0},
    };
    for (const Patch& p : patches) {
        EXPECT_NEAR(table[size_t(p.index)].R, level16(p.r), 1) << p.index;
        EXPECT_NEAR(table[size_t(p.index)].G, level16(p.g), 1) << p.index;
        EXPECT_NEAR(table[size_t(p.index)].B, level16(p.b), 1) << p.index;
    }
    // The grey table runs upward from black.
    ASSERT_EQ(engine.fGrayLUT.count, 33);
    EXPECT_FLOAT_EQ(engine.fGrayLUT.entry[0].output, 0.0f);
    EXPECT_FLOAT_EQ(engine.fGrayLUT.entry[32].output, 100.0f);

    struct Range {
        int16_t kind;
        long first, end;
    } const ranges[] = {{0, 0, 47}, {1, 0, 55}, {2, 0, 55}, {3, 0, 1}, {4, 55, 71}, {5, 0, 36}, {9, 0, 1}};
    for (const Range& r : ranges) {
        long first = -1, end = -1;
        engine.mSetPatches(r.kind, &first, &end);
        EXPECT_EQ(first, r.first) << r.kind;
        EXPECT_EQ(end, r.end) << r.kind;
    }
}

TEST(MonCalibSetup, PointsFileSetsPointsKindsAndGrid)
{
    struct Case {
        const char* what;
        std::string comment;
        std::vector<std::string> names;
        std::vector<float> levels;
        int32_t override;
        int points;            // curve points after set-up
        int profilePatches;    // grid patches
        int validationPatches; // kept points + 4
        int skipped;
    };
    const std::vector<float> five = {0, 25, 50, 75, 100};
    std::vector<std::string> many(22, "P");
    std::vector<float> manyLevels(22);
    for (int i = 0; i < 22; ++i)
        manyLevels[size_t(i)] = float(i) * 100.0f / 21.0f;
    const Case cases[] = {
        {"plain points, default grid", "", {"A", "B", "C", "D", "E"}, five, 2, 5, 8, 4 + 4, 0},
        {"comment 12 limits the grid to 10", "12", {"A", "B", "C", "D", "E"}, five, 0, 5, 1000, 4 + 4, 0},
        {"comment 1 is a grid of primaries", "1", {"A", "B", "C", "D", "E"}, five, 0, 5, 3, 4 + 4, 0},
        {"comment 0 as well", "0", {"A", "B", "C", "D", "E"}, five, 0, 5, 3, 4 + 4, 0},
        {"L and G points stay out of the validation list", "", {"K", "L1", "G1", "M", "W"}, five, 2, 5, 8, 2 + 4, 2},
        // Too many rows: the curves keep what they had (the five identity points of a new curve).
        {"22 rows change nothing", "", many, manyLevels, 2, 5, 8, 4 + 4, 0},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = pointsFile(dir, c.comment, c.names, c.levels);
        GridOverride grid(c.override);
        MonCalib engine("display", nullptr, path.c_str(), nullptr);
        long count = 0;
        setUp(engine, &count);
        EXPECT_EQ(engine.fMonCurves[0]->mNumPoints, c.points) << c.what;
        EXPECT_EQ(engine.fNumProfPatches, c.profilePatches) << c.what;
        EXPECT_EQ(engine.fVal_Patches, c.validationPatches) << c.what;
        EXPECT_EQ(engine.fNumSkippedPoints, c.skipped) << c.what;
        EXPECT_EQ(count, engine.fNumCalPatches + engine.fNumProfPatches + engine.fVal_Patches) << c.what;
        if (std::string(c.what).find("L and G") == 0) {
            EXPECT_EQ(engine.fPatchKinds[1], kMonPointLightness);
            EXPECT_EQ(engine.fPatchKinds[2], kMonPointGray);
            EXPECT_EQ(engine.fNumDisplayControlCIEPoints, 2);
        }
        if (std::string(c.what).find("22 rows") == 0) {
            int64_t kinds[kMonMaxCalPoints];
            int64_t points = -1;
            DefaultCurves(engine.fMonCurves, path.c_str(), kinds, &points, nullptr, nullptr);
            EXPECT_EQ(points, 0);
        }
    }
}

TEST(MonCalibMeasurement, RecordsGreysPrimariesAndWritesTheTarget)
{
    TempDir dir;
    const std::string missing = (dir.path() / "none.CIE").string();
    MonCalib engine("display", nullptr, missing.c_str(), nullptr);
    long count = 0;
    const std::vector<RGB16Col> table = setUp(engine, &count);
    const long profEnd = engine.fNumCalPatches + engine.fNumProfPatches;

    // Each patch reads as its own level, so the file shows which record went where.
    auto measure = [&](long index) {
        const RGB16Col c = table[size_t(index)];
        const XYZCol xyz{c.R / 655.35f + 1.0f, c.G / 655.35f + 1.0f, c.B / 655.35f + 1.0f};
        LABCol lab{};
        return engine.mMeasurement(&c, &xyz, &lab, nullptr, index);
    };
    for (long i = 0; i < profEnd; ++i)
        ASSERT_EQ(measure(i), 0) << i;
    EXPECT_EQ(measure(profEnd), -1); // a validation patch is not recorded

    // Greys: the table's inputs and the black.
    EXPECT_NEAR(engine.fGrayLUT.entry[32].input, 101.0f, 1e-3);
    EXPECT_NEAR(engine.fGrayLUT.entry[0].input, 1.0f, 1e-3);
    EXPECT_NEAR(engine.fBlackXYZ.Y, 1.0f, 1e-3);
    // The red primary of the grid (100, 0, 0) gives its chromaticity.
    EXPECT_NEAR(engine.fRedXYZ.X, 101.0f, 1e-3);
    EXPECT_NEAR(engine.fPrimariesxy[0].x, 101.0f / 103.0f, 1e-4);

    const std::string target = MonCalibWorkingFile("MonData.CIE");
    EXPECT_EQ(target, commonFolders::getUserTmpPath("MonData.CIE", true));
    const std::string first = lumivane_test::readFile(target);
    ASSERT_FALSE(first.empty());
    // Grid then grey scale and second white, device values 0-255.
    EXPECT_NE(first.find("PATCHES 42"), std::string::npos) << first; // 8 + 33 + 1
    EXPECT_NE(first.find("255"), std::string::npos);
    EXPECT_EQ(first.find("100.0"), std::string::npos) << "values left in percent";
    // Measuring the last patch again writes the same target.
    std::filesystem::remove(target);
    ASSERT_EQ(measure(profEnd - 1), 0);
    EXPECT_EQ(lumivane_test::readFile(target), first);
}

TEST(MonCalibCurves, EndPointsMoveGainsOrPoints)
{
    MonCalib engine("display", nullptr, nullptr, nullptr);
    Curves* red = engine.fMonCurves[0];
    testing::internal::CaptureStdout();
    // End point 100: the points scale so the last becomes the new value.
    ASSERT_EQ(engine.mSetCurveEndpoints(nullptr, 80.0f, 100.0f, 90.0f), 0);
    float r = 0, g = 0, b = 0;
    engine.mGetCurveEndpoints(&r, &g, &b);
    EXPECT_FLOAT_EQ(r, 80.0f);
    EXPECT_FLOAT_EQ(g, 100.0f);
    EXPECT_FLOAT_EQ(b, 90.0f);
    EXPECT_FLOAT_EQ(red->mPointY[2], 40.0f);
    // Below 100 the end point itself moves.
    red->mOutScaleMax = 95.0f;
    engine.mSetCurveEndpoints(nullptr, 70.0f, 100.0f, 90.0f);
    engine.mGetCurveEndpoints(&r, &g, &b);
    EXPECT_FLOAT_EQ(r, 70.0f);
    EXPECT_FLOAT_EQ(red->mPointY[4], 80.0f);
    // Folding the end point into the points.
    engine.mGetAllCurves(nullptr, nullptr, nullptr);
    EXPECT_FLOAT_EQ(red->mOutScaleMax, 100.0f);
    EXPECT_FLOAT_EQ(red->mPointY[4], 56.0f);
    // Recalculating: every y over the last one, the end point = last + delta.
    engine.mRecalcAllCurves(nullptr, nullptr, nullptr, 1.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(red->mOutScaleMax, 57.0f);
    EXPECT_FLOAT_EQ(red->mPointY[4], 100.0f);
    testing::internal::GetCapturedStdout();

    // The calibration record carries the y values scaled by the end point.
    red->mOutScaleMax = 50.0f;
    engine.mSetCalibration(nullptr, 0);
    EXPECT_EQ(engine.fMonCal.curveCount, 5);
    EXPECT_FLOAT_EQ(engine.fMonCal.curveY[0][4], 50.0f);
    EXPECT_FLOAT_EQ(engine.fMonCal.curveX[0][4], 100.0f);
}

TEST(MonCalibCurves, FindXInterpolatesAndExtrapolates)
{
    FLOAT_LUT lut;
    lut.count = 4;
    lut.entry[0] = {0.0f, 0.5f};
    lut.entry[1] = {50.0f, 20.0f};
    lut.entry[2] = {50.0f, 30.0f}; // a flat pair of outputs
    lut.entry[3] = {100.0f, 100.0f};
    struct Case {
        float y, offset, expected;
    } const cases[] = {
        {0.2f, 0, 0.0f},             // below the first pair
        {10.25f, 0, 25.0f},          // between pairs
        {25.0f, 0, 50.0f},           // flat pair
        {65.0f, 0, 75.0f},           // between 30 and 100
        {135.0f, 0, 125.0f},         // above the top: along the last two pairs
        {10.25f, -0.5f, 23.717949f}, // inputs read as input - offset
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Find_X(c.y, &lut, c.offset), c.expected, 1e-3) << c.y;
    FLOAT_LUT empty;
    EXPECT_EQ(Find_X(5.0f, &empty, 0.0f), 0.0f);
}

TEST(MonCalibCurves, CalculatedGammaFollowsSrgbOnly)
{
    const float half = ApplicationServices::getCalculatedGammaAt(0.5f, 2.222f);
    // The closest power to the sRGB curve at half level, on the 0.01 grid.
    const double s = std::pow((0.5 + 0.055) / 1.055, 2.4);
    EXPECT_NEAR(std::pow(0.5, double(half)), s, std::pow(0.5, 2.2) - std::pow(0.5, 2.21));
    EXPECT_GT(half, 2.1f);
    EXPECT_LT(half, 2.3f);
    EXPECT_FLOAT_EQ(ApplicationServices::getCalculatedGammaAt(0.5f, 1.8f), 1.8f);
    EXPECT_FLOAT_EQ(ApplicationServices::getCalculatedGammaAt(0.5f, 2.2221f), 2.2221f);
    // Near black the sRGB curve is linear: a far lower exponent (0.02 gives 0.00155).
    EXPECT_NEAR(ApplicationServices::getCalculatedGammaAt(0.02f, 2.222f), 1.65f, 0.006f);
}
