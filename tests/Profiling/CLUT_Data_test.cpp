// The printer characterisation model on a synthetic printer: a CMYK (or CMY) grid whose
// spectra come from a simple ink formula, written as a measurement text and read back.
#include "Profiling/CLUT_Data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Profiling/deltaE.h"
#include "Profiling/spectral.h"
#include "printerTargets.h"
#include "support/testSupport.h"

namespace {

using lumivane_test::TempDir;
using namespace printer_test;

// Checks that a colour model built from a measured chart gives back the chart's colours on its
// grid nodes, plausible ones between them, and an error code when it has no usable data. The tests
// build a chart, write it to a temporary file, read it back, create Lab or spectral surfaces from
// it and query them with device values in percent. Expected values come from the chart's own
// patches, found through nodeIndex, or from the ink formula that made the chart. A last test
// covers the profile-side record that sizes the tables a model is constructed from.
constexpr int kValues = 31;

const std::vector<float> kGrid5 = {0, 25, 50, 75, 100};

// Writes the chart (K outermost, then C, M, Y fastest) as a measurement text and reads it back.
std::unique_ptr<CollectData> makeTarget(const TempDir& dir, const std::vector<float>& grid,
                                        const std::vector<float>& blacks, bool cmyk = true,
                                        const std::string& name = "printer.CIE")
{
    // The chart goes through a file and back, so the models work on what the reader produced and
    // not on the generated chart. `set` owns the object throughout; p is a plain pointer to it for
    // the reader's interface.
    CollectData chart;
    makeChart(chart, grid, blacks, cmyk ? 4 : 3);
    const std::string path = (dir.path() / name).string();
    const int32_t flags = kSaveSampleID | (cmyk ? kSaveCMYK : kSaveCMY) | kSaveSpectra | kSaveXYZ | kSaveLab;
    // EXPECT and not ASSERT here and in Model's constructor: a fatal assertion returns without a
    // value, which neither this function nor a constructor permits.
    EXPECT_EQ(chart.mSave(path.c_str(), flags, -1, nullptr), 0);
    auto set = std::make_unique<CollectData>();
    CollectData* p = set.get();
    EXPECT_EQ(CollectTheData(path.c_str(), &p), 0);
    return set;
}

// A CMYK description sized by the profile-side record, and the model made from it.
struct Model {
    // Declared first and so destroyed last. The profile record is given this description's address
    // and clears table pointers in it when destroyed, so the description must outlive it.
    PROF_STRUCTURE description;
    std::unique_ptr<ICC_PrProf_DATA> profile;
    std::unique_ptr<CLUT_Data> clut;

    explicit Model(uint32_t space = kSigCMYK)
    {
        description.colourSpace = space;
        description.A2B0.type = description.B2A0.type = kSigMft2;
        // Starting from 1 makes the check below fail unless the constructor itself writes 0.
        int16_t err = 1;
        profile = std::make_unique<ICC_PrProf_DATA>(&description, &err);
        EXPECT_EQ(err, 0);
        err = 1;
        clut = std::make_unique<CLUT_Data>(description, PROF_CREATION_FLAGS{}, &err);
        EXPECT_EQ(err, 0);
    }
};

G_COLOR queryAt(float c, float m, float y, float k)
{
    G_COLOR q{};
    q.device[0] = c;
    q.device[1] = m;
    q.device[2] = y;
    q.device[3] = k;
    return q;
}

// Index of a node of makeTarget's layout.
int nodeIndex(int n, int level, int c, int m, int y) { return ((level * n + c) * n + m) * n + y; }

// Each test gets its own chart of 5 x 5 x 5 CMY nodes at three K levels, 375 patches, so a test
// may alter patches without affecting another. A failed assertion in SetUp keeps the test body
// from running.
class PrinterModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        target = makeTarget(dir, kGrid5, {0, 40, 100});
        ASSERT_EQ(target->mDeviceSpace, kSigCMYK);
        ASSERT_TRUE(target->mHasSpectra);
    }
    TempDir dir;
    std::unique_ptr<CollectData> target;
};

TEST_F(PrinterModel, ConstructionLeavesNoModelAndQueriesRefuse)
{
    Model model;
    EXPECT_EQ(model.clut->fInterpType, cNONE);
    EXPECT_EQ(model.clut->fSurfacesPerSlice, 1);
    EXPECT_EQ(model.clut->fDataSpace, kSigCMYK);
    G_COLOR q = queryAt(10, 20, 30, 40);
    // Recognisable values put in before the queries; finding them afterwards shows that a refused
    // query leaves the colour alone.
    q.Lab = {1, 2, 3};
    q.spectrum.start = 7;
    EXPECT_EQ(model.clut->mInterpolate_S_4D(&q), -1);
    EXPECT_EQ(model.clut->mInterpolate_S_sp(&q), -1);
    EXPECT_EQ(model.clut->mInterpolate_S_sp_CMY(&q, 0), -1);
    EXPECT_EQ(q.Lab.L, 1.0f);
    EXPECT_EQ(q.Lab.b, 3.0f);
    EXPECT_EQ(q.spectrum.start, 7);
}

TEST_F(PrinterModel, LabSurfacesFollowTheGrid)
{
    Model model;
    ASSERT_EQ(model.clut->mCreate_TargetSurfaces_4D(target.get()), 0);
    EXPECT_EQ(model.clut->fGridSize, 5);
    EXPECT_EQ(model.clut->fKLevels, 3);
    // One step in C skips 5 x 5 = 25 patches, in M 5, in Y 1 and in K a whole level of 125. These
    // strides, held in C, M, Y, K order, must agree with nodeIndex.
    EXPECT_EQ(model.clut->fStrides[0], 25);
    EXPECT_EQ(model.clut->fStrides[1], 5);
    EXPECT_EQ(model.clut->fStrides[2], 1);
    EXPECT_EQ(model.clut->fStrides[3], 125);
}

// Nodes, including every channel at 100 (last node, fraction 0), give the node's Lab.
TEST_F(PrinterModel, LabOnGridNodesIsTheNodesLab)
{
    Model model;
    ASSERT_EQ(model.clut->mCreate_TargetSurfaces_4D(target.get()), 0);
    struct Case {
        int level, c, m, y;
    } cases[] = {{0, 0, 0, 0}, {0, 4, 4, 4}, {0, 1, 2, 3}, {1, 2, 0, 4}, {2, 4, 4, 4},
                 {2, 0, 0, 0}, {1, 3, 3, 1}, {0, 4, 0, 0}, {2, 0, 4, 2}};
    const float blacks[] = {0, 40, 100};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "node " << c.level << " " << c.c << " " << c.m << " " << c.y);
        G_COLOR q = queryAt(kGrid5[c.c], kGrid5[c.m], kGrid5[c.y], blacks[c.level]);
        ASSERT_EQ(model.clut->mInterpolate_S_4D(&q), 0);
        // For the case {1, 2, 0, 4} the index is ((1 * 5 + 2) * 5 + 0) * 5 + 4 = 179, the patch
        // with C 50, M 0, Y 100 and K 40.
        const LABCol& node = target->mEntries[nodeIndex(5, c.level, c.c, c.m, c.y)].Lab;
        EXPECT_NEAR(q.Lab.L, node.L, 1e-3);
        EXPECT_NEAR(q.Lab.a, node.a, 1e-3);
        EXPECT_NEAR(q.Lab.b, node.b, 1e-3);
        XYZCol xyz;
        Lab2XYZ(q.Lab, &xyz);
        EXPECT_NEAR(q.XYZ.Y, xyz.Y, 1e-3);
    }
}

// Between nodes the model follows the printer about as closely as trilinear interpolation of
// the nodes does (up to 4 on this steep synthetic printer); a wrong cell or slice is far off.
TEST_F(PrinterModel, LabBetweenNodesFollowsThePrinter)
{
    Model model;
    ASSERT_EQ(model.clut->mCreate_TargetSurfaces_4D(target.get()), 0);
    // 12.5, 37.5, 62.5 and 87.5 are cell centres, the farthest points from the nodes. K 20 and 70
    // lie midway between levels, and K 99 is just short of the last one.
    const float cases[][4] = {{12.5f, 12.5f, 12.5f, 0}, {37.5f, 62.5f, 87.5f, 0}, {10, 80, 30, 0},  {60, 5, 95, 0},
                              {50, 50, 50, 20},         {33, 66, 12, 70},         {90, 90, 90, 40}, {5, 5, 5, 99},
                              {70, 20, 45, 55}};
    for (const auto& v : cases) {
        SCOPED_TRACE(testing::Message() << v[0] << " " << v[1] << " " << v[2] << " " << v[3]);
        G_COLOR q = queryAt(v[0], v[1], v[2], v[3]);
        ASSERT_EQ(model.clut->mInterpolate_S_4D(&q), 0);
        EXPECT_LT(DeltaE(q.Lab, printerLab(v[0], v[1], v[2], v[3]), nullptr), 5.0f);
    }
}

// On a CMY node, K between two levels mixes the two levels' node colours linearly.
TEST_F(PrinterModel, LabBetweenBlackLevelsIsLinearInK)
{
    Model model;
    ASSERT_EQ(model.clut->mCreate_TargetSurfaces_4D(target.get()), 0);
    // The weight is the distance from the lower level over the gap: K 10 gives 10 / 40 = 0.25, and
    // K 85 gives (85 - 40) / (100 - 40) = 0.75.
    const struct {
        float k;
        int low, high;
        float weight;
    } cases[] = {{10, 0, 1, 0.25f}, {20, 0, 1, 0.5f}, {70, 1, 2, 0.5f}, {85, 1, 2, 0.75f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.k);
        // C 25, M 75 and Y 50 are nodes 1, 3 and 2, so nothing but K is interpolated.
        G_COLOR q = queryAt(25, 75, 50, c.k);
        ASSERT_EQ(model.clut->mInterpolate_S_4D(&q), 0);
        const LABCol& a = target->mEntries[nodeIndex(5, c.low, 1, 3, 2)].Lab;
        const LABCol& b = target->mEntries[nodeIndex(5, c.high, 1, 3, 2)].Lab;
        EXPECT_NEAR(q.Lab.L, (1 - c.weight) * a.L + c.weight * b.L, 1e-3);
        EXPECT_NEAR(q.Lab.a, (1 - c.weight) * a.a + c.weight * b.a, 1e-3);
        EXPECT_NEAR(q.Lab.b, (1 - c.weight) * a.b + c.weight * b.b, 1e-3);
    }
}

// Lab beyond L 0..100 and a, b -128..128 is limited; XYZ keeps the unlimited colour.
TEST_F(PrinterModel, LabIsLimitedButXYZIsNot)
{
    // Changed before the surfaces are created, because they are built from the patches' Lab. The
    // patch keeps its device values of 0, so it still passes as paper.
    target->mEntries[nodeIndex(5, 0, 0, 0, 0)].Lab = {106, 140, -150};
    Model model;
    ASSERT_EQ(model.clut->mCreate_TargetSurfaces_4D(target.get()), 0);
    G_COLOR q = queryAt(0, 0, 0, 0);
    ASSERT_EQ(model.clut->mInterpolate_S_4D(&q), 0);
    EXPECT_FLOAT_EQ(q.Lab.L, 100.0f);
    EXPECT_FLOAT_EQ(q.Lab.a, 128.0f);
    EXPECT_FLOAT_EQ(q.Lab.b, -128.0f);
    XYZCol expected;
    Lab2XYZ(LABCol{106, 140, -150}, &expected);
    EXPECT_NEAR(q.XYZ.Y, expected.Y, 1e-2);
    // L 106 corresponds to Y = 100 * ((106 + 16) / 116)^3, about 116. An XYZ computed from the
    // limited L of 100 would stop at 100 and fail here.
    EXPECT_GT(q.XYZ.Y, 100.0f);
}

// Device values outside 0..100 are held to the first and last nodes.
TEST_F(PrinterModel, ValuesOutsideTheGridAreHeldToItsEdges)
{
    Model model;
    ASSERT_EQ(model.clut->mCreate_TargetSurfaces_4D(target.get()), 0);
    // Each pair holds a query outside the grid and the edge it must match. The Y value of 100 in
    // the second pair is on the edge itself.
    const float cases[][2][4] = {{{-20, -5, -1, -10}, {0, 0, 0, 0}}, {{130, 101, 100, 150}, {100, 100, 100, 100}}};
    for (const auto& c : cases) {
        G_COLOR outside = queryAt(c[0][0], c[0][1], c[0][2], c[0][3]);
        G_COLOR edge = queryAt(c[1][0], c[1][1], c[1][2], c[1][3]);
        ASSERT_EQ(model.clut->mInterpolate_S_4D(&outside), 0);
        ASSERT_EQ(model.clut->mInterpolate_S_4D(&edge), 0);
        EXPECT_NEAR(outside.Lab.L, edge.Lab.L, 1e-4);
        EXPECT_NEAR(outside.Lab.a, edge.Lab.a, 1e-4);
        EXPECT_TRUE(std::isfinite(outside.XYZ.X));
    }
}

TEST_F(PrinterModel, SpectraOnNodesAreTheNodesSpectra)
{
    Model model;
    ASSERT_EQ(model.clut->mCreate_TargetSurfaces_sp(target.get()), 0);
    EXPECT_EQ(model.clut->fSurfacesPerSlice, 11);
    EXPECT_EQ(model.clut->fNumSpectralLevels, 3);
    const struct {
        int level, c, m, y;
        float k;
    } cases[] = {{0, 0, 0, 0, 0}, {0, 4, 4, 4, 0}, {1, 2, 1, 3, 40}, {2, 4, 0, 2, 100}, {2, 4, 4, 4, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << " " << c.c << " " << c.m << " " << c.y);
        G_COLOR q = queryAt(kGrid5[c.c], kGrid5[c.m], kGrid5[c.y], c.k);
        q.spectrum.values[kValues] = -7; // past the range: never written
        ASSERT_EQ(model.clut->mInterpolate_S_sp(&q), 0);
        EXPECT_EQ(q.spectrum.start, 400);
        EXPECT_EQ(q.spectrum.end, 700);
        EXPECT_EQ(q.spectrum.interval, 10);
        // 400 to 700 in steps of 10 is (700 - 400) / 10 + 1 = 31 values, so the last index is 30
        // and the marker at index 31 lies just past them.
        EXPECT_EQ(SpectrumCount(q.spectrum), kValues);
        EXPECT_EQ(q.spectrum.values[kValues], -7);
        const SPECTRUM& node = target->mEntries[nodeIndex(5, c.level, c.c, c.m, c.y)].spectrum;
        for (int i = 0; i < kValues; ++i)
            EXPECT_NEAR(q.spectrum.values[i], node.values[i], 1e-3) << i;
    }
}

TEST_F(PrinterModel, SpectraBetweenNodesFollowThePrinter)
{
    Model model;
    ASSERT_EQ(model.clut->mCreate_TargetSurfaces_sp(target.get()), 0);
    const float cases[][4] = {{12.5f, 12.5f, 12.5f, 0}, {37.5f, 62.5f, 87.5f, 0}, {60, 5, 95, 40}, {50, 50, 50, 70}};
    for (const auto& v : cases) {
        SCOPED_TRACE(testing::Message() << v[0] << " " << v[1] << " " << v[2] << " " << v[3]);
        G_COLOR q = queryAt(v[0], v[1], v[2], v[3]);
        ASSERT_EQ(model.clut->mInterpolate_S_sp(&q), 0);
        XYZCol xyz;
        LABCol lab;
        // The interpolated spectrum is converted to Lab so that it can be compared with the
        // formula's colour as a colour difference.
        Spectral2XYZLAB(q.spectrum, &xyz, &lab);
        // K between levels mixes spectra linearly, so the tolerance is wider than for Lab.
        EXPECT_LT(DeltaE(lab, printerLab(v[0], v[1], v[2], v[3]), nullptr), 6.0f);
    }
}

// Between K levels each value is the K-weighted mix of the two levels' spectra.
TEST_F(PrinterModel, SpectraBetweenBlackLevelsMixLinearly)
{
    Model model;
    ASSERT_EQ(model.clut->mCreate_TargetSurfaces_sp(target.get()), 0);
    // C 75, M 25 and Y 50 are nodes 3, 1 and 2, so the two spectra differ in K level alone: 40
    // here and 100 below.
    const SPECTRUM& low = target->mEntries[nodeIndex(5, 1, 3, 1, 2)].spectrum;
    const SPECTRUM& high = target->mEntries[nodeIndex(5, 2, 3, 1, 2)].spectrum;
    G_COLOR q = queryAt(75, 25, 50, 55); // 40 -> 100: weight 0.25 on the darker level
    ASSERT_EQ(model.clut->mInterpolate_S_sp(&q), 0);
    for (int i = 0; i < kValues; ++i)
        EXPECT_NEAR(q.spectrum.values[i], 0.75 * low.values[i] + 0.25 * high.values[i], 1e-3);
}

// A CMYK target of one K level, and a CMY target, answer the same whatever K is.
TEST(PrinterModelTargets, OneLevelIgnoresK)
{
    TempDir dir;
    for (bool cmyk : {true, false}) {
        SCOPED_TRACE(cmyk ? "CMYK" : "CMY");
        // Both charts share one folder, so each gets its own file name.
        auto target = makeTarget(dir, kGrid5, {0}, cmyk, cmyk ? "one.CIE" : "cmy.CIE");
        Model model(cmyk ? kSigCMYK : kSigCMY);
        ASSERT_EQ(model.clut->mCreate_TargetSurfaces_sp(target.get()), 0);
        G_COLOR none = queryAt(30, 60, 20, 0);
        G_COLOR full = queryAt(30, 60, 20, 100);
        // The results are compared for exact equality further down: with a single level, K must
        // not enter the arithmetic at all, not even with a tiny weight.
        ASSERT_EQ(model.clut->mInterpolate_S_sp(&none), 0);
        ASSERT_EQ(model.clut->mInterpolate_S_sp(&full), 0);
        for (int i = 0; i < kValues; ++i)
            EXPECT_EQ(none.spectrum.values[i], full.spectrum.values[i]);
        // The only level is level 0; no level 1 exists.
        EXPECT_EQ(model.clut->mInterpolate_S_sp_CMY(&full, 1), -1);
    }
}

// K below the lightest level answers with the lightest level, never the darkest one.
TEST(PrinterModelTargets, KBelowTheFirstLevelUsesTheFirstLevel)
{
    TempDir dir;
    auto target = makeTarget(dir, {0, 50, 100}, {10, 100});
    Model model;
    ASSERT_EQ(model.clut->mCreate_TargetSurfaces_sp(target.get()), 0);
    // K 0 lies below the first level of 10. Continuing the line between the levels would give the
    // darker one a weight of (0 - 10) / 90, about -0.11; the expected spectrum is the first
    // level's, unmixed.
    G_COLOR q = queryAt(50, 50, 50, 0);
    ASSERT_EQ(model.clut->mInterpolate_S_sp(&q), 0);
    const SPECTRUM& lightest = target->mEntries[nodeIndex(3, 0, 1, 1, 1)].spectrum;
    for (int i = 0; i < kValues; ++i)
        EXPECT_NEAR(q.spectrum.values[i], lightest.values[i], 1e-3);
}

// Targets the model cannot take are refused before a patch outside the set is read.
TEST(PrinterModelTargets, UnusableTargetsAreRefused)
{
    TempDir dir;
    struct Case {
        const char* what;
        // Damages an intact chart of 27 patches at each of two K levels. Taking 3 from the count
        // leaves 24 in the second level, and 27 + 8 leaves it a 2 x 2 x 2 grid. The spectral cases
        // touch the wavelength range alone, so Lab creation still succeeds on them.
        void (*spoil)(CollectData&);
        int16_t lab, spectral;
    } cases[] = {
        {"first patch is not paper", [](CollectData& s) { s.mEntries[0].device[0] = 50; }, kCDErrNoPaper,
         kCDErrNoPaper},
        {"grid cut short", [](CollectData& s) { s.mCount -= 3; }, -1, -1},
        {"second level smaller than the first", [](CollectData& s) { s.mCount = 27 + 8; }, -1, -1},
        {"no spectral range", [](CollectData& s) { s.mEntries[0].spectrum.interval = 0; }, 0, -1},
        {"spectral range beyond the record", [](CollectData& s) { s.mEntries[0].spectrum.end = 400 + 10 * 130; }, 0,
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, since spoil changes it in place.
        auto target = makeTarget(dir, {0, 50, 100}, {0, 100});
        c.spoil(*target);
        Model lab, spectral;
        EXPECT_EQ(lab.clut->mCreate_TargetSurfaces_4D(target.get()), c.lab);
        EXPECT_EQ(spectral.clut->mCreate_TargetSurfaces_sp(target.get()), c.spectral);
        G_COLOR q = queryAt(50, 50, 50, 50);
        // After a failed creation the model must refuse queries just as a newly constructed one
        // does.
        if (c.lab != 0) {
            EXPECT_EQ(lab.clut->mInterpolate_S_4D(&q), -1);
        }
        if (c.spectral != 0) {
            EXPECT_EQ(spectral.clut->mInterpolate_S_sp(&q), -1);
        }
    }
    // A grid of one node per channel cannot make a surface.
    auto single = makeTarget(dir, {0}, {0});
    Model model;
    // With one node there is no second one to interpolate towards, although the patch itself is
    // valid paper.
    EXPECT_EQ(model.clut->mCreate_TargetSurfaces_4D(single.get()), -1);
}

TEST(PrinterProfileSide, TablesAreSizedFromTheColourSpace)
{
    const struct {
        uint32_t space;
        int16_t channels, a2bGrid;
    } cases[] = {{kSigCMYK, 4, kPrinterGrid4}, {kSigCMY, 3, kPrinterGrid3}, {kSigRGB, 3, kPrinterGrid3}};
    for (const auto& c : cases) {
        PROF_STRUCTURE d;
        d.colourSpace = c.space;
        int16_t err = 1;
        {
            // Lives in an inner block so that its destructor runs before the check after the
            // block, which expects the table pointer in `d` to be null again. The model is built
            // inside the block, while the tables exist.
            ICC_PrProf_DATA profile(&d, &err);
            ASSERT_EQ(err, 0);
            EXPECT_EQ(d.A2B0.type, kSigMft2);
            // A2B tables lead from device channels to three colour values and B2A tables back, so
            // the channel counts trade places: 4 in and 3 out for CMYK, then 3 in and 4 out.
            EXPECT_EQ(d.A2B0.inputChannels, c.channels);
            EXPECT_EQ(d.A2B0.outputChannels, 3);
            EXPECT_EQ(d.A2B0.gridPoints, c.a2bGrid);
            EXPECT_EQ(d.B2A0.inputChannels, 3);
            EXPECT_EQ(d.B2A0.outputChannels, c.channels);
            ASSERT_NE(d.B2A2.gridData, nullptr);
            EXPECT_EQ(d.B2A2.gridDataSize, d.B2A0.gridDataSize);
            // Identity curves: the first and last 16-bit entries.
            uint16_t first, last;
            // The tables are addressed in bytes, so memcpy reads the 16-bit entries without
            // depending on alignment. The last entry starts two bytes before the end. Both
            // expected values, 0 and 65535, read the same in either byte order.
            std::memcpy(&first, d.A2B1.inputTables[0], 2);
            std::memcpy(&last, d.A2B1.inputTables[0] + d.A2B1.inputTableSize - 2, 2);
            EXPECT_EQ(first, 0);
            EXPECT_EQ(last, 65535);
            CLUT_Data model(d, PROF_CREATION_FLAGS{}, &err);
            EXPECT_EQ(err, 0);
            ASSERT_NE(model.fGamut, nullptr);
            EXPECT_EQ(model.fGamut->fHues, 361);
            EXPECT_EQ(model.fGamut->fLightness, 101);
            EXPECT_STREQ(model.fGamut->fReferenceName, "ZudazodeVED.icc");
        }
        EXPECT_EQ(d.A2B0.gridData, nullptr);
    }
    PROF_STRUCTURE lab;
    lab.colourSpace = kSigLab;
    // Starts at 0 here, so the expected -1 must come from the constructor refusing a Lab device
    // space.
    int16_t err = 0;
    ICC_PrProf_DATA refused(&lab, &err);
    EXPECT_EQ(err, -1);
}

} // namespace
