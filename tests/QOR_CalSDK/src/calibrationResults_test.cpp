// The calibration and validation result files: texts written and read back, dates with
// every digit, files with more rows than the record holds, failed writes reported.
#include <gtest/gtest.h>

#include "QOR_CalSDK/DeviceLayer.h"
#include "QOR_CalSDK/src/calibrationResults.h"
#include "foundation/ApplicationServices.h"
#include "support/testSupport.h"

#include <cstring>
#include <memory>
#include <sstream>

using lumivane_test::TempDir;

namespace {

// Splits at line feeds and drops one carriage return before each, because the written text mixes
// both line ends. Blank lines stay in the result as empty strings, and a final line feed adds no
// extra entry.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        out.push_back(l);
    }
    return out;
}

// Gives the channels different values so that a swapped column shows up. A base of 10 yields RGB
// 10, 11, 12, target Lab 5, 6, 7, measured Lab 3.33, 4.33, 5.33, an XYZ of 20 in all three places
// and a delta E of 1.
qorValidationPatch patch(float base, uint16_t colour)
{
    qorValidationPatch p{};
    for (int i = 0; i < 3; ++i) {
        p.mRGB[i] = base + static_cast<float>(i);
        p.mTargetLab[i] = base / 2 + static_cast<float>(i);
        p.mLab[i] = base / 3 + static_cast<float>(i);
        p.mXYZ[i] = base * 2;
        // The sum is an int, so it is cast back to 16 bits; the largest value used here is 2000 +
        // 2.
        p.mColor[i] = static_cast<uint16_t>(colour + i);
    }
    p.mDeltaE = base / 10;
    return p;
}

// A validation file text with `rows` patch rows after a "NUM: num" line.
std::string validationFile(int num, int rows)
{
    // The count line and the number of rows are independent, so a caller can build a file that
    // contradicts itself. Each row has 13 numbers: RGB, target Lab, measured Lab, delta E and the
    // colour triple. The first is the row's own index, which later shows which row landed in which
    // patch.
    std::string text = "RUN_DATE: 20261217153045\nNUM: " + std::to_string(num) + "\n";
    for (int i = 0; i < rows; ++i)
        text += "> " + std::to_string(i) + " 2 3 4 5 6 7 8 9 1.5 100 200 300\n";
    return text;
}

} // namespace

TEST(ValidationResultsFile, WrittenTextReadsBackWithEveryDigitOfTheDates)
{
    auto written = std::make_unique<qorValidationResults>();
    // Fourteen digits are far more than the six that a stream prints by default, yet a double
    // holds every whole number up to about 9.007e15 exactly. That is why the dates can be compared
    // with EXPECT_EQ after the round trip.
    written->mRunDate = 20261217153045.0;
    written->mProfileDate = 20260102030405.0;
    written->mMonitor = "SW2700PT 1";
    written->mAverageDeltaE = 0.75;
    written->mMaximumDeltaE = 2.5;
    written->mBlackPoint[0] = 0.12f;
    written->mBlackPoint[1] = 0.13f;
    written->mBlackPoint[2] = 0.14f;
    written->mCount = 3;
    // The bases are 10, 20 and 30 and the colours start at 0, 1000 and 2000, so rows that change
    // places cannot pass unnoticed.
    for (int i = 0; i < 3; ++i)
        written->mPatches[i] = patch(10.0f * static_cast<float>(i + 1), static_cast<uint16_t>(1000 * i));

    // The profile name is handed over as an argument. mProfile of the written record is never set
    // here, but the reader fills it from the text.
    const std::string text = qorValidationResultsText(*written, "SW2700PT 1_D50_L120_G22");
    EXPECT_NE(text.find("RUN_DATE: 20261217153045\n"), std::string::npos) << text;
    EXPECT_NE(text.find("PROFILE_DATE: 20260102030405\n"), std::string::npos) << text;
    // Nothing sets mLuminance on the written record. The 20 agrees with the XYZ of the first
    // patch, 10 * 2; the other two patches have 40 and 60.
    EXPECT_NE(text.find("LUMINANCE: 20\n"), std::string::npos) << text;
    // Pins the exact bytes between header and rows: the NUM line ends in a bare line feed, while
    // the blank and comment lines after it end in CR LF.
    EXPECT_NE(text.find("NUM: 3\n\r\n# Following are RGB, target Lab, measured Lab, dE values, RGB color\r\n\r\n> "),
              std::string::npos)
        << text;

    // A separate record makes sure that the values compared below come from the text and not from
    // the record that was written.
    auto read = std::make_unique<qorValidationResults>();
    qorReadValidationResults(linesOf(text), *read);
    EXPECT_EQ(read->mRunDate, written->mRunDate);
    EXPECT_EQ(read->mProfileDate, written->mProfileDate);
    EXPECT_EQ(read->mProfile, "SW2700PT 1_D50_L120_G22");
    EXPECT_EQ(read->mMonitor, "SW2700PT 1");
    EXPECT_EQ(read->mCount, 3);
    EXPECT_DOUBLE_EQ(read->mAverageDeltaE, 0.75);
    EXPECT_DOUBLE_EQ(read->mMaximumDeltaE, 2.5);
    EXPECT_FLOAT_EQ(read->mLuminance, 20.0f);
    EXPECT_FLOAT_EQ(read->mBlackPoint[2], 0.14f);
    EXPECT_EQ(read->mColorSpace, kQorValidationColorSpaceRGB);
    for (int i = 0; i < 3; ++i) {
        const qorValidationPatch& w = written->mPatches[i];
        const qorValidationPatch& r = read->mPatches[i];
        for (int c = 0; c < 3; ++c) {
            EXPECT_FLOAT_EQ(r.mRGB[c], w.mRGB[c]);
            // Values such as 10 / 3 have no finite decimal form, so the text can only carry them
            // rounded and the comparison needs a tolerance.
            EXPECT_NEAR(r.mTargetLab[c], w.mTargetLab[c], 1e-4);
            EXPECT_NEAR(r.mLab[c], w.mLab[c], 1e-4);
            // mXYZ is left out of the comparison, since the row has no XYZ columns: the header
            // comment names RGB, the two Labs, dE and RGB color.
            EXPECT_EQ(r.mColor[c], w.mColor[c]);
        }
        EXPECT_NEAR(r.mDeltaE, w.mDeltaE, 1e-5);
    }
}

TEST(ValidationResultsFile, DatesOfTheEarlierShortFormStillRead)
{
    auto read = std::make_unique<qorValidationResults>();
    // With six significant digits 20261217153045 becomes 2.02612e+13, that is 20261200000000: year
    // and month survive, while day and time are lost. The reader has to accept the exponent and
    // not stop at the decimal point.
    qorReadValidationResults({"RUN_DATE: 2.02612e+13", "PROFILE_DATE: 2.02601e+13", "NUM: 0"}, *read);
    EXPECT_EQ(read->mRunDate, 2.02612e13);
    EXPECT_EQ(read->mProfileDate, 2.02601e13);
}

TEST(ValidationResultsFile, NoPatchesWritesNoLuminanceAndACountOfZero)
{
    // A newly constructed record counts no patches, so there is no first patch to take a luminance
    // from and the line is left out altogether, not written as 0.
    auto empty = std::make_unique<qorValidationResults>();
    const std::string text = qorValidationResultsText(*empty, "");
    EXPECT_EQ(text.find("LUMINANCE: "), std::string::npos);
    EXPECT_NE(text.find("\nNUM: 0\n"), std::string::npos);
    // The PROFILE line is written even for an empty name and keeps the blank after the colon.
    EXPECT_NE(text.find("\nPROFILE: \n"), std::string::npos);
    EXPECT_EQ(text.find("> "), std::string::npos);
    // Without a profile name the underscore goes too, so the result is not "validation_.txt".
    EXPECT_EQ(qorValidationResultsFileName(""), "validation.txt");
    EXPECT_EQ(qorValidationResultsFileName("X 1_D65_LMax"), "validation_X 1_D65_LMax.txt");
}

// Rows are kept up to the count the file gives and never past the record's capacity;
// the count itself never exceeds the capacity.
TEST(ValidationResultsFile, RowsStopAtTheCountAndAtTheCapacity)
{
    // The count and the rows kept are checked separately because they can differ. With NUM 4 and
    // two rows the count stays 4, and patches 2 and 3 keep whatever the record held before; the
    // reader does not clear them. With NUM 5000 and 300 rows both end at 200.
    struct Case {
        int num, rows;
        int64_t count; // count read
        int rowsKept;  // patches overwritten
    } cases[] = {
        {3, 3, 3, 3},          {2, 5, 2, 2},                // rows outnumber NUM
        {250, 250, 200, 200},                               // more than the record holds
        {5000, 300, 200, 200}, {-4, 2, 0, 0}, {4, 2, 4, 2}, // fewer rows than NUM
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("NUM " + std::to_string(c.num) + ", rows " + std::to_string(c.rows));
        auto read = std::make_unique<qorValidationResults>();
        for (auto& p : read->mPatches)
            p.mDeltaE = -1; // marks patches the reader did not touch
        qorReadValidationResults(linesOf(validationFile(c.num, c.rows)), *read);
        EXPECT_EQ(read->mCount, c.count);
        // Walks the whole capacity and not just the count, so a row stored beyond the expected end
        // is found as well. The assertion stops at the first wrong patch, which avoids up to 200
        // repeated failures.
        for (int i = 0; i < kQorValidationMaxPatches; ++i) {
            ASSERT_EQ(read->mPatches[i].mDeltaE, i < c.rowsKept ? 1.5 : -1.0) << "patch " << i;
        }
        // With no rows kept the index would be -1. Otherwise the first column must equal the
        // patch's own index, for example 199 after 200 rows, which proves that the rows were
        // stored in order.
        if (c.rowsKept > 0) {
            EXPECT_FLOAT_EQ(read->mPatches[c.rowsKept - 1].mRGB[0], static_cast<float>(c.rowsKept - 1));
        }
    }
}

TEST(ValidationResultsFile, WriterNeverWritesMoreRowsThanTheRecordHolds)
{
    auto results = std::make_unique<qorValidationResults>();
    // Far beyond the capacity of 200: the writer has to cut both the NUM line and its loop, or it
    // would read past the patches.
    results->mCount = 100000;
    const std::string text = qorValidationResultsText(*results, "");
    EXPECT_NE(text.find("\nNUM: 200\n"), std::string::npos);
    size_t rows = 0;
    // The leading line feed restricts the search to row starts, and going on from at + 1 keeps it
    // from finding the same row again.
    for (size_t at = text.find("\n> "); at != std::string::npos; at = text.find("\n> ", at + 1))
        ++rows;
    EXPECT_EQ(rows, 200u);
}

// The device layer's record holds thousands of entries: its counts are cut to what this
// record holds, negative ones to none.
TEST(ValidationResultsConversion, CountsAreCutToTheCapacity)
{
    auto old = std::make_unique<QOR_ValidationResults>();
    // Zeroing every byte also leaves the character arrays as empty strings. This is valid only
    // while the structure has no members that need a constructor.
    std::memset(old.get(), 0, sizeof *old);
    for (int i = 0; i < kMaxCalPatches; ++i) {
        // The index is stored as the colour, so the converted patch tells which entry it came
        // from: with a count of 3, the last patch must show 2.
        old->patches[i].R = static_cast<uint16_t>(i);
        old->patches[i].deltaE = 0.5;
        old->patches[i].xyz = XYZCol{1, 2, 3};
        old->patches[i].targetLab = LABCol{50, 1, -1};
        old->controls[i].index = i;
    }
    old->runDate = 20261217153045;
    std::strcpy(old->profileName, "SW2700PT 1_D50_L120_G22");
    // The old record keeps this date as text and the run date as a number; the conversion has to
    // turn both into the same kind of number.
    std::strcpy(old->profileDate, "20260102030405");
    old->colorSpace = kQorValidationColorSpaceRGB;
    old->blackXYZ = XYZCol{0.1f, 0.2f, 0.3f};

    const struct {
        // Patches and controls are cut independently of each other. The last case puts one exactly
        // at the limit of 200 and the other just one above it.
        int64_t count, controls, expectCount, expectControls;
    } cases[] = {{3, 2, 3, 2}, {kMaxCalPatches, kMaxCalPatches, 200, 200}, {-5, -1, 0, 0}, {200, 201, 200, 200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " patches, " + std::to_string(c.controls) + " controls");
        old->count = c.count;
        old->controlCount = c.controls;
        auto results = std::make_unique<qorValidationResults>();
        // Preset to show that the conversion overwrites it. The result is 0 even though the
        // patches carry a Y of 2, so nothing is derived from them here.
        results->mLuminance = 7;
        results->makeFromOld(*old);
        EXPECT_EQ(results->mCount, c.expectCount);
        EXPECT_EQ(results->mTargetCount, c.expectControls);
        EXPECT_EQ(results->mRunDate, 20261217153045.0);
        EXPECT_EQ(results->mProfileDate, 20260102030405.0);
        EXPECT_EQ(results->mProfile, "SW2700PT 1_D50_L120_G22");
        EXPECT_FLOAT_EQ(results->mBlackPoint[2], 0.3f);
        EXPECT_EQ(results->mLuminance, 0.0f);
        if (c.expectCount > 0) {
            const qorValidationPatch& last = results->mPatches[c.expectCount - 1];
            EXPECT_EQ(last.mColor[0], c.expectCount - 1);
            EXPECT_FLOAT_EQ(last.mXYZ[1], 2.0f);
            EXPECT_FLOAT_EQ(last.mTargetLab[0], 50.0f);
        }
    }
}

TEST(CalibrationResultsFile, HeaderLinesAndTargetTextReadBackWithAnyLineEnd)
{
    qorCalibrationResults results;
    results.mDate = "20261217153045";
    results.mMonitor = "CS2740 1";
    results.mProfile = "CS2740 1_D65_L120_G22.icc";
    results.mUCM = true;
    results.mTargetData.whiteBeforeCalibY = 210.5f;
    results.mTargetData.whiteAfterCalibY = 120.25f;
    // Copied after both white values are set, so that the header lines and the target text agree
    // on them.
    CalibTargetData target = results.mTargetData;
    std::strcpy(target.displayName, "CS2740 1");
    // An old date, so that the stamp which the call below puts into the caller's structure can be
    // seen.
    target.dateTime = 20200101000000.0;

    const std::string text = qorCalibrationResultsText(results, &target);
    // Searching backwards from position 0 can match only at the very start, so this checks the
    // prefix, including the order of the lines and their CR LF ends.
    EXPECT_EQ(text.rfind("DATE: 20261217153045\r\nMONITOR: CS2740 1\r\nUCM: 1\r\nPROFILE: CS2740 1_D65_L120_G22.icc\r\n"
                         "LUM_BEFORE: 210.500000\r\nLUM_AFTER: 120.250000\r\n",
                         0),
              0u)
        << text;
    EXPECT_NE(target.dateTime, 20200101000000.0) << "the target text is stamped now";
    EXPECT_NE(text.find("displayName = CS2740 1\n"), std::string::npos) << text;

    // Removes the line feed of each CR LF pair. The search resumes at the same position, so
    // consecutive pairs are handled too; lines of the target text that end in a bare line feed
    // keep it.
    std::string crOnly = text;
    for (size_t at = crOnly.find("\r\n"); at != std::string::npos; at = crOnly.find("\r\n", at))
        crOnly.erase(at + 1, 1);
    std::string lfOnly = text;
    for (size_t at = lfOnly.find('\r'); at != std::string::npos; at = lfOnly.find('\r', at))
        lfOnly.erase(at, 1);
    for (const std::string& variant : {text, crOnly, lfOnly}) {
        qorCalibrationResults read;
        // Filled beforehand so that a reader which skips the field cannot pass.
        read.mProfile = "left over";
        ASSERT_EQ(qorReadCalibrationResults(variant.c_str(), read), 0);
        EXPECT_EQ(read.mDate, "20261217153045");
        EXPECT_EQ(read.mMonitor, "CS2740 1");
        EXPECT_EQ(read.mProfile, "CS2740 1_D65_L120_G22.icc");
        EXPECT_TRUE(read.mUCM);
        EXPECT_FLOAT_EQ(read.luminanceBefore(), 210.5f);
        EXPECT_FLOAT_EQ(read.luminanceAfter(), 120.25f);
    }

    qorCalibrationResults missing;
    missing.mMonitor = "left over";
    // A text without a MONITOR line is still a success, but the old monitor name must not survive
    // it. Only the null text gives -1.
    EXPECT_EQ(qorReadCalibrationResults("UCM: 0\n", missing), 0);
    EXPECT_TRUE(missing.mMonitor.empty());
    EXPECT_EQ(qorReadCalibrationResults(nullptr, missing), -1);
}

TEST(CalibrationResultsFile, WriteFailureIsReportedAndSuccessWritesTheText)
{
    TempDir dir;
    const std::string good = dir.str() + "/CS2740 1.txt";
    EXPECT_EQ(qorWriteCalibrationResults(good, "DATE: 1\r\n", nullptr), 0);
    EXPECT_EQ(lumivane_test::readFile(good), "DATE: 1\r\n");

    // A folder that cannot exist: its parent is a file.
    const std::string blocked = dir.write("plain", "x").string() + "/sub/CS2740 1.txt";
    // A file in place of the parent folder makes the write fail for every user, whereas a
    // write-protected folder would not stop an administrator.
    EXPECT_NE(qorWriteCalibrationResults(blocked, "DATE: 1\r\n", nullptr), 0);
    EXPECT_NE(qorWriteCalibrationResults("", "DATE: 1\r\n", nullptr), 0);
}

TEST(ResultFileNames, ControlAndNonAsciiCharactersBecomeQuestionMarks)
{
    // The replacement works byte by byte: the accented letter is two bytes in UTF-8 and gives two
    // question marks, so the length stays the same.
    std::string name = "Mon\nitor\xC3\xA9 1.txt";
    EXPECT_EQ(makeString7F(name), name.size());
    EXPECT_EQ(name, "Mon?itor?? 1.txt");
    // The array form edits in place and returns the length without the terminator. The tilde,
    // 0x7E, is the last character that is kept.
    char text[] = "A\tB~";
    EXPECT_EQ(makeString7F(text), 4u);
    EXPECT_STREQ(text, "A?B~");
}

TEST(ResultFileNames, DisplayNamesBecomeOneSafeComponent)
{
    // Slashes become dashes, so the name can no longer lead to another folder, and names made only
    // of dots lose them because "." and ".." are folders themselves. Unlike makeString7F(), this
    // keeps bytes above 0x7F; control characters and 0x7F still become question marks.
    const std::pair<std::string, std::string> cases[] = {
        {"SW2700PT 1", "SW2700PT 1"},
        {"Dell U2720Q (DP-1) 2", "Dell U2720Q (DP-1) 2"},
        {"Ultra\xC3\xA9 1", "Ultra\xC3\xA9 1"}, // already safe: unchanged
        {"../../etc/passwd", "..-..-etc-passwd"},
        {"..", "--"},
        {".", "-"},
        {"a\nb\x7f", "a?b?"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(qorSafeDisplayFileName(in), out) << in;
}
