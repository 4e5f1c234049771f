// Spot-colour libraries read from definitions files: spots found by label, the out-of-range
// message, layers and solids handed out, angle-resolved groups and their spectra over angle.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Profiling/SpotList.h"
#include "support/testSupport.h"

using lumivane_test::TempDir;

namespace {

// One row to be written to a definitions file. The values are percent reflectances, one per band
// of the grid passed to writeDefinitions; a row with fewer values than the grid has bands makes
// the at() there throw, and surplus values are ignored.
struct Row {
    std::string name;
    std::string control;
    std::vector<double> values;
};

// A wavelength grid in nanometres whose count includes both ends: 400 to 700 by 10 gives 300 / 10
// + 1 = 31 bands. The interval must not be zero, as count divides by it.
struct Grid {
    int start, end, interval;
    int count() const { return (end - start) / interval + 1; }
};

// The default grid of the helpers below. Rows spelled out by hand, such as the "Ink" row with its
// 31 values, have to match its band count.
constexpr Grid kDefinitionGrid{400, 700, 10};

// Writes the rows as a definitions file (names, control texts, spectra), the way spot
// definitions are stored, and returns its path.
std::string writeDefinitions(const TempDir& dir, const std::vector<Row>& rows, Grid grid = kDefinitionGrid)
{
    CollectData data;
    // EXPECT instead of ASSERT, because gtest's fatal assertions need a function returning void
    // and this one returns the path.
    EXPECT_EQ(data.mAllocate(static_cast<int32_t>(rows.size())), 0);
    for (size_t i = 0; i < rows.size(); ++i) {
        G_COLOR& e = data.mEntries[i];
        // strncpy copies at most one character less than the field holds, so a longer name is cut
        // and the field's last byte is not written here.
        std::strncpy(e.name, rows[i].name.c_str(), sizeof e.name - 1);
        std::strncpy(e.control, rows[i].control.c_str(), sizeof e.control - 1);
        e.spectrum.start = grid.start;
        e.spectrum.end = grid.end;
        e.spectrum.interval = grid.interval;
        for (int k = 0; k < grid.count(); ++k)
            e.spectrum.values[k] = rows[i].values.at(k);
    }
    // The entries were filled directly, so the flag saying they hold spectra is set by hand before
    // the save asks for kSaveSpectra. The file name below is fixed: a second call with the same
    // folder writes to the same path.
    data.mHasSpectra = true;
    const std::string path = (dir.path() / "SpotDefinitions.CIE").string();
    EXPECT_EQ(data.mSaveSimple(path.c_str(), kSaveSampleLoc | kSaveControl | kSaveSpectra), 0);
    return path;
}

// The 33 rows of one spot: tints 0..100 on paper, over grey and over black.
void appendSpot(std::vector<Row>& rows, const std::string& name, double solid)
{
    // The order of the series fixes the row numbers the tests index: paper takes rows 0 to 10,
    // grey 11 to 21 and black 22 to 32, with the tint divided by 10 as the offset in each.
    const struct {
        const char* word;
        double background;
    } series[] = {{"PAPER", 90.0}, {"GREY", 40.0}, {"BLACK", 4.0}};
    for (const auto& s : series) {
        for (int t = 0; t <= 100; t += 10) {
            // The solid is given as its reflectance on paper, whose base is 90, and scales with
            // the background. A solid of 45 gives 45 on paper, 20 over grey and 2 over black.
            const double ink = s.background * (solid / 90.0);
            Row row{name, std::string(s.word) + "_" + std::to_string(t), {}};
            for (int k = 0; k < kDefinitionGrid.count(); ++k) {
                // The factor grows from 1.0 at band 0 to 1.06 at band 30, so bands differ. At band
                // 0 the plain numbers hold: a solid of 45 at tint 40 on paper is 90 - 45 * 0.4 =
                // 72.
                const double band = 1.0 + 0.002 * k;
                row.values.push_back((s.background + (ink - s.background) * t / 100.0) * band);
            }
            rows.push_back(row);
        }
    }
}

// A flat paper of 85 where the libraries made here have 90 at band 0, so rescaling to the proof's
// paper changes the results visibly, by a factor of 85/90.
SPECTRUM proofPaper()
{
    SPECTRUM s{kDefinitionGrid.start, kDefinitionGrid.end, kDefinitionGrid.interval, {}};
    for (int k = 0; k < kDefinitionGrid.count(); ++k)
        s.values[k] = 85.0;
    return s;
}

// Members are destroyed in reverse order of declaration, so the list goes before the folder that
// holds its file. Keep mDir first if members are added.
class TwoSpotLibrary : public testing::Test {
protected:
    void SetUp() override
    {
        std::vector<Row> rows;
        appendSpot(rows, "DEEP^BLUE^C", 20.0);
        appendSpot(rows, "Warm^Red", 45.0);
        mPath = writeDefinitions(mDir, rows);
        // Starting at 1 shows that the constructor itself reports success; with 0, a constructor
        // that never wrote the code would pass unnoticed.
        int16_t err = 1;
        mList = std::make_unique<SpotList>(mPath.c_str(), &err);
        ASSERT_EQ(err, 0);
        ASSERT_EQ(mList->BuildSpot_List(), 0);
    }

    TempDir mDir;
    std::string mPath;
    std::unique_ptr<SpotList> mList;
};

TEST_F(TwoSpotLibrary, SpotsAreGroupedByName)
{
    EXPECT_EQ(mList->mSpotCount, 2);
    EXPECT_EQ(mList->mSpotRowCounts, (std::vector<int32_t>{33, 33}));
    EXPECT_STREQ(mList->mSpotNames[0].data(), "DEEP^BLUE^C");
    EXPECT_STREQ(mList->mSpotNames[1].data(), "Warm^Red");
    EXPECT_EQ(mList->mBRDFCount, 0);
    // The tint of every row is read from its control text for the spot process.
    const SpSpotProcess& process = *mList->mProcesses[1];
    // Fatal, because the checks below index rows up to 23 of the second spot.
    ASSERT_EQ(process.mRowCount, 33);
    EXPECT_FLOAT_EQ(process.mRows[4].dE2000, 40.0f);   // PAPER_40
    EXPECT_FLOAT_EQ(process.mRows[21].dE2000, 100.0f); // GREY_100
    EXPECT_FLOAT_EQ(process.mRows[23].dE2000, 10.0f);  // BLACK_10
}

TEST_F(TwoSpotLibrary, LabelsMatchIgnoringCaseButNotTheEscape)
{
    // Only a whole label matches: a shorter or longer one gives -1, as do a blank in place of "^"
    // and an empty label.
    const struct {
        const char* label;
        int32_t index;
    } cases[] = {
        {"deep^blue^c", 0}, {"DEEP^BLUE^C", 0},   {"wARM^rED", 1}, {"DEEP BLUE C", -1},
        {"DEEP^BLUE", -1},  {"DEEP^BLUE^C^", -1}, {"", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mList->mGetSpot_Index(c.label), c.index) << c.label;
}

TEST_F(TwoSpotLibrary, LayerAndSolidAreHandedOut)
{
    SPECTRUM paper = proofPaper(), second = proofPaper();
    std::vector<SPECTRUM> out;
    // The count works both ways. On entry 1 asks for the solid alone, while 0 or 7 gets the layer;
    // on return it holds the number of spectra appended. The vector is not cleared between calls,
    // so the sizes checked here add up.
    int32_t count = 0;
    EXPECT_EQ(mList->mGetSpot1("deep^blue^c", paper, second, out, count), 0);
    EXPECT_EQ(count, 1120);
    EXPECT_EQ(out.size(), 1120u);

    count = 1;
    EXPECT_EQ(mList->mGetSpot1("warm^red", paper, second, out, count), 0);
    EXPECT_EQ(count, 1);
    // The 1120 spectra of the layer are still there and the solid comes after them, which is why
    // the next check reads the last element: 45 * 85 / 90 * 200 = 8500.
    ASSERT_EQ(out.size(), 1121u);
    // The solid on paper of Warm^Red, rescaled from the library's paper (90) to the proof's (85),
    // on the process's output scale (x 200).
    EXPECT_NEAR(out.back().values[0], 45.0 * 85.0 / 90.0 * 200.0, 0.5);

    // Any leftover count must be replaced by the real one. The tint floor of 30 changes values but
    // not the number of spectra: 1120 + 1 + 1120 = 2241.
    count = 7;
    EXPECT_EQ(mList->mGetSpot1("Warm^Red", paper, second, out, count, 30.0f), 0);
    EXPECT_EQ(count, 1120);
    EXPECT_EQ(out.size(), 2241u);
}

TEST_F(TwoSpotLibrary, UnknownLabelIsReportedOutOfRange)
{
    SPECTRUM paper = proofPaper(), second = proofPaper();
    std::vector<SPECTRUM> out;
    // Asking for a layer and asking for a solid have to fail alike, leaving the count and the
    // output as they were. The message shows the failed lookup, -1, against the number of spots,
    // 2.
    for (int32_t asked : {0, 1}) {
        int32_t count = asked;
        testing::internal::CaptureStderr();
        EXPECT_EQ(mList->mGetSpot1("DEEP BLUE C", paper, second, out, count), -32764);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "index is out of range: DEEP BLUE C: -1 vs [0,2]\n");
        EXPECT_EQ(count, asked);
        EXPECT_TRUE(out.empty());
    }
}

TEST(SpotList, SpotsAreOnlyFoundOnceBuilt)
{
    TempDir dir;
    std::vector<Row> rows;
    appendSpot(rows, "Only", 30.0);
    const std::string path = writeDefinitions(dir, rows);
    int16_t err = 1;
    SpotList list(path.c_str(), &err);
    ASSERT_EQ(err, 0);

    SPECTRUM paper = proofPaper(), second = proofPaper();
    std::vector<SPECTRUM> out;
    int32_t count = 1;
    testing::internal::CaptureStderr();
    // The file has been read, but its spots are not grouped until BuildSpot_List runs, so the
    // range in the message is still [0,0].
    EXPECT_EQ(list.mGetSpot1("Only", paper, second, out, count), -32764);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "index is out of range: Only: -1 vs [0,0]\n");

    // A second build replaces the first one's processes rather than adding to them.
    ASSERT_EQ(list.BuildSpot_List(), 0);
    ASSERT_EQ(list.BuildSpot_List(), 0);
    EXPECT_EQ(list.mSpotCount, 1);
    EXPECT_EQ(list.mProcesses.size(), 1u);
    // The refused call above left the count at 1, so this one asks for the solid and gets a single
    // spectrum.
    EXPECT_EQ(list.mGetSpot1("only", paper, second, out, count), 0);
    EXPECT_EQ(out.size(), 1u);
}

TEST(SpotList, UnreadableFileGivesTheReadersCode)
{
    TempDir dir;
    const std::string path = (dir.path() / "missing.CIE").string();
    // Starts at 0, so the -1 checked below must have been written by the constructor.
    int16_t err = 0;
    SpotList list(path.c_str(), &err);
    EXPECT_EQ(err, -1);
    EXPECT_EQ(list.mSpotCount, 0);
    EXPECT_EQ(list.mBRDFCount, 0);
}

// Rows of one angle-resolved measurement: the same value in every band.
Row angleRow(const std::string& name, int angle, double value, Grid grid = kDefinitionGrid)
{
    // The angle is read from the control text and the group from the name, so the number in the
    // name need not agree with the angle.
    return {name, "BRDF1_" + std::to_string(angle), std::vector<double>(grid.count(), value)};
}

TEST(SpotList, AngleResolvedRowsAreGroupedByNameStem)
{
    struct Case {
        const char* what;
        std::vector<Row> rows;
        std::vector<std::string> names;
        std::vector<int32_t> counts;
    };
    const Case cases[] = {
        {"stems",
         {angleRow("Gold_0", 0, 10), angleRow("Gold_45", 45, 20), angleRow("Gold_90", 90, 30),
          angleRow("Silver_0", 0, 40)},
         {"Gold", "Silver"},
         {3, 1}},
        // A name without an underscore leaves an empty stem, which every later name contains.
        {"no underscore",
         {angleRow("Gold", 0, 10), angleRow("Silver_0", 10, 20), angleRow("Copper_5", 5, 30)},
         {"Gold"},
         {3}},
        // Spot rows between groups are no part of them.
        {"mixed",
         {angleRow("Satin_0", 0, 10),
          angleRow("Satin_30", 30, 20),
          {"Ink", "PAPER_0", std::vector<double>(31, 80)},
          angleRow("Matte_0", 0, 30)},
         {"Satin", "Matte"},
         {2, 1}},
    };
    for (const Case& c : cases) {
        // A fresh folder for each case, as writeDefinitions uses the same file name every time.
        TempDir dir;
        int16_t err = 1;
        // The path is a temporary string that lives until the constructor returns; the pointer
        // must not be used after that. No BuildSpot_List follows, since the angle groups exist as
        // soon as the file is read.
        SpotList list(writeDefinitions(dir, c.rows).c_str(), &err);
        ASSERT_EQ(err, 0) << c.what;
        ASSERT_EQ(list.mBRDFCount, static_cast<int32_t>(c.names.size())) << c.what;
        EXPECT_EQ(list.mBRDFRowCounts, c.counts) << c.what;
        for (size_t g = 0; g < c.names.size(); ++g)
            EXPECT_STREQ(list.mBRDFNames[g].data(), c.names[g].c_str()) << c.what;
    }
}

TEST(SpotList, AnglesAreReadFromTheControlText)
{
    TempDir dir;
    int16_t err = 1;
    SpotList list(
        writeDefinitions(dir, {angleRow("Gold_0", 0, 10), angleRow("Gold_45", 45, 20), angleRow("Gold_90", 90, 30)})
            .c_str(),
        &err);
    ASSERT_EQ(err, 0);
    ASSERT_EQ(list.mBRDFCount, 1);
    ASSERT_EQ(list.mBRDFRows[0].size(), 3u);
    // In these rows dE2000 carries the angle in degrees, the same field that carries the tint in
    // the rows of a spot.
    EXPECT_FLOAT_EQ(list.mBRDFRows[0][0].dE2000, 0.0f);
    EXPECT_FLOAT_EQ(list.mBRDFRows[0][1].dE2000, 45.0f);
    EXPECT_FLOAT_EQ(list.mBRDFRows[0][2].dE2000, 90.0f);
}

TEST(SpotList, AngleResolvedSpectraFollowTheAngle)
{
    // Values rising linearly with the angle up to 90 degrees; past the last measured angle the
    // value holds.
    TempDir dir;
    int16_t err = 1;
    SpotList list(
        writeDefinitions(dir, {angleRow("Gold_0", 0, 20), angleRow("Gold_45", 45, 40), angleRow("Gold_90", 90, 60)})
            .c_str(),
        &err);
    ASSERT_EQ(err, 0);
    char name[SpotList::kBRDFNameLength];
    std::vector<SPECTRUM> spectra(8);
    // The steps divide 180 degrees evenly, so step k of 8 lies at k * 22.5. Step 1 falls halfway
    // between the rows at 0 and 45 degrees: (20 + 40) / 2 = 30.
    ASSERT_EQ(list.mGetBRDF1(0, name, spectra.data(), 8), 0);
    EXPECT_STREQ(name, "Gold");
    // Angles 0, 22.5, ..., 157.5 degrees.
    const double expected[8] = {20, 30, 40, 50, 60, 60, 60, 60};
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(spectra[k].start, 400);
        EXPECT_EQ(spectra[k].end, 700);
        EXPECT_EQ(spectra[k].interval, 10);
        for (int b : {0, 15, 30})
            EXPECT_NEAR(spectra[k].values[b], expected[k], 0.05) << "angle step " << k << " band " << b;
    }
}

TEST(SpotList, AngleResolvedSpectraModelAtMostFiftyBands)
{
    // 380 to 780 nm by 5 gives 81 bands, more than the 50 that are modelled over the angle.
    constexpr Grid fine{380, 780, 5};
    std::vector<Row> rows{angleRow("Pearl_0", 0, 30, fine), angleRow("Pearl_90", 90, 70, fine)};
    for (int k = 0; k < fine.count(); ++k)
        rows[0].values[k] = k < 50 ? 30.0 : 5.0 + k;
    TempDir dir;
    int16_t err = 1;
    SpotList list(writeDefinitions(dir, rows, fine).c_str(), &err);
    ASSERT_EQ(err, 0);
    char name[SpotList::kBRDFNameLength];
    std::vector<SPECTRUM> spectra(4);
    // At 45 degrees the modelled bands lie midway between 30 and 70, at 50. Bands from 50 on come
    // from the group's first row: band 60 gives 65, where interpolation would give 67.5.
    ASSERT_EQ(list.mGetBRDF1(0, name, spectra.data(), 4), 0); // 0, 45, 90, 135 degrees
    for (int k = 0; k < fine.count(); ++k) {
        if (k < 50)
            EXPECT_NEAR(spectra[1].values[k], 50.0, 0.05) << k;
        else
            EXPECT_DOUBLE_EQ(spectra[1].values[k], 5.0 + k) << k;
    }
}

TEST(SpotList, AngleResolvedRequestsOutsideTheLibraryAreRefused)
{
    TempDir dir;
    std::vector<Row> rows;
    // A group longer than a curve holds points for: only its first rows are modelled.
    for (int j = 0; j < 150; ++j)
        rows.push_back(angleRow("Long_" + std::to_string(j), j, 10.0 + j * 0.1));
    int16_t err = 1;
    SpotList list(writeDefinitions(dir, rows).c_str(), &err);
    ASSERT_EQ(err, 0);
    ASSERT_EQ(list.mBRDFCount, 1);
    EXPECT_EQ(list.mBRDFRowCounts[0], 150);

    char name[SpotList::kBRDFNameLength];
    std::vector<SPECTRUM> spectra(2);
    // The only group has index 0, so 1 and -1 both fall outside and give the same code as an
    // unknown spot label.
    EXPECT_EQ(list.mGetBRDF1(1, name, spectra.data(), 2), -32764);
    EXPECT_EQ(list.mGetBRDF1(-1, name, spectra.data(), 2), -32764);
    EXPECT_EQ(list.mGetBRDF1(0, name, spectra.data(), 0), -1);
    // The array holds two spectra, so a step count of 65537 has to be refused before anything is
    // written to it.
    EXPECT_EQ(list.mGetBRDF1(0, name, spectra.data(), 65537), -1);
    // Two steps give 0 and 90 degrees. The row for 90 is among those modelled, so the expected
    // value is its own, 10 + 9 = 19.
    ASSERT_EQ(list.mGetBRDF1(0, name, spectra.data(), 2), 0);
    EXPECT_NEAR(spectra[0].values[0], 10.0, 0.05);
    EXPECT_NEAR(spectra[1].values[0], 10.0 + 90 * 0.1, 0.05); // 90 degrees
}

} // namespace
