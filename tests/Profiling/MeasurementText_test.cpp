// The measurement text: reading (numbering, spectra, spaces, extra channels, hostile files),
// the probes, the three writers and write -> read round trips.
#include "Profiling/CollectData.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/smallDisk.h"
#include "support/testSupport.h"

namespace {

using lumivane_test::TempDir;

// Outcome of one read: the reader's return code and the set it filled. The set is held here by
// unique_ptr, so a test can look at it whatever the code was.
struct Read {
    int16_t code;
    std::unique_ptr<CollectData> set;
};

// Writes the text into the temporary folder and reads it back through CollectTheData. The name
// matters: its extension decides whether the bytes are unscrambled, and the refusal checks look
// for "t.CIE:" in the log. Calls that use the same name in one folder replace the earlier file.
Read readText(const TempDir& dir, const std::string& text, const std::string& name = "t.CIE")
{
    auto path = dir.write(name, text);
    Read r{0, std::make_unique<CollectData>()};
    // CollectTheData takes a pointer to a pointer, so it gets a plain copy. Ownership stays with
    // r.set, and the tests rely on the reader filling this very set rather than a new one.
    CollectData* p = r.set.get();
    r.code = CollectTheData(path.c_str(), &p);
    return r;
}

std::string wrap(const std::string& format, const std::vector<std::string>& rows, const std::string& header = "")
{
    std::string t = "Reference File\n" + header + "BEGIN_DATA_FORMAT\n" + format + "\nEND_DATA_FORMAT\nBEGIN_DATA\n";
    for (const auto& r : rows)
        t += r + "\n";
    return t + "END_DATA\n";
}

// A spectral table at the given wavelengths; value of row r at column c from f(r, c).
std::string spectralFile(const std::string& prefix, int start, int end, int step, double scale)
{
    std::string format = "SAMPLE_ID";
    // The end wavelength is included: 380 to 730 in steps of 10 gives 36 columns.
    for (int w = start; w <= end; w += step)
        format += "\t" + prefix + std::to_string(w);
    std::vector<std::string> rows;
    // Row 0 is flat at 0.9 times the scale. Row 1 climbs by 0.01 times the scale per column, so at
    // scale 100 it reads 10, 11, 12 and so on, which makes a shifted or interpolated column
    // visible.
    for (int r = 0; r < 2; ++r) {
        std::ostringstream row;
        row << r + 1;
        for (int w = start, c = 0; w <= end; w += step, ++c)
            row << '\t' << scale * (r == 0 ? 0.9 : 0.1 + 0.01 * c);
        rows.push_back(row.str());
    }
    return wrap(format, rows);
}

// Files that number their samples from 1 and files that number them from 0 must both give 0, 1, 2.
// Where the names come from depends on which of SAMPLE_ID, SAMPLE_LOC and the keyword are present,
// so the cases vary these.
TEST(MeasurementText, SampleNumbersBecomeZeroBased)
{
    struct Case {
        const char* text;
        std::vector<int> numbers;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"BEGIN_DATA_FORMAT\nSAMPLE_ID SAMPLE_LOC LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\nBEGIN_DATA\n"
         "1 A1 50 0 0\n2 A2 60 0 0\n3 A3 70 0 0\nEND_DATA\n",
         {0, 1, 2},
         {"A1", "A2", "A3"}},
        {"BEGIN_DATA_FORMAT\nSAMPLE_ID SAMPLE_LOC LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\nBEGIN_DATA\n"
         "0 A1 50 0 0\n1 A2 60 0 0\n2 A3 70 0 0\nEND_DATA\n",
         {0, 1, 2},
         {"A1", "A2", "A3"}},
        {"BEGIN_DATA_FORMAT\nSAMPLE_LOC LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\nBEGIN_DATA\n"
         "A1 50 0 0\nA2 60 0 0\nA3 70 0 0\nEND_DATA\n",
         {0, 1, 2},
         {"", "", ""}}, // SAMPLE_LOC without SAMPLE_ID or keyword: an extra channel
        {"KEYWORD \"SAMPLE_LOC\"\nBEGIN_DATA_FORMAT\nSAMPLE_LOC LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\nBEGIN_DATA\n"
         "A1 50 0 0\nA2 60 0 0\nA3 70 0 0\nEND_DATA\n",
         {0, 1, 2},
         {"A1", "A2", "A3"}},
        // SAMPLE_ID alone is the name; entries are numbered in order.
        {"BEGIN_DATA_FORMAT\nSAMPLE_ID LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\nBEGIN_DATA\n"
         "P7 50 0 0\nP8 60 0 0\n# comment\nP9 70 0 0\nEND_DATA\n",
         {0, 1, 2},
         {"P7", "P8", "P9"}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        Read r = readText(dir, c.text);
        ASSERT_EQ(r.code, 0) << c.text;
        // An assertion and not an expectation, because the loop below indexes three entries. In
        // the last case it also shows that the comment line between the rows is not counted as a
        // sample.
        ASSERT_EQ(r.set->mCount, 3) << c.text;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(r.set->mEntries[i].sampleNumber, c.numbers[i]) << c.text;
            EXPECT_EQ(std::string(r.set->mEntries[i].name), c.names[i]) << c.text;
        }
    }
}

// One table is rewritten with four kinds of line end and must give the same two entries. Two-byte
// ends must not add rows, and no stray end byte may stick to the last value of a row or to a name.
TEST(MeasurementText, LineEndsLFCRAndCRLF)
{
    const std::string lf = "BEGIN_DATA_FORMAT\nSAMPLE_ID SAMPLE_LOC XYZ_X XYZ_Y XYZ_Z\nEND_DATA_FORMAT\n"
                           "BEGIN_DATA\n1 A 10 20 30\n2 B 40 50 60\nEND_DATA\n";
    TempDir dir;
    for (const char* end : {"\n", "\r", "\r\n", "\n\r"}) {
        std::string text;
        // Replaces the newlines of the template and copies other characters as they are, so the
        // four texts differ in nothing but their line ends.
        for (char ch : lf)
            text += ch == '\n' ? std::string(end) : std::string(1, ch);
        Read r = readText(dir, text);
        ASSERT_EQ(r.code, 0);
        // The message prints the first byte of the line end as a number, so "\n" and "\n\r" both
        // show 10, and "\r" and "\r\n" both show 13.
        ASSERT_EQ(r.set->mCount, 2) << "line end " << int(end[0]);
        EXPECT_EQ(r.set->mEntries[1].XYZ.Z, 60.0f);
        EXPECT_STREQ(r.set->mEntries[1].name, "B");
    }
}

// The same two curves are written once as fractions (0.9) and once as percentages (90). The reader
// has to bring both to the percent scale, or the colours computed from them would differ by a
// factor of 100.
TEST(MeasurementText, FractionalAndPercentSpectraGiveTheSameColour)
{
    TempDir dir;
    Read fraction = readText(dir, spectralFile("nm", 380, 730, 10, 1.0));
    Read percent = readText(dir, spectralFile("nm", 380, 730, 10, 100.0));
    ASSERT_EQ(fraction.code, 0);
    ASSERT_EQ(percent.code, 0);
    for (Read* r : {&fraction, &percent}) {
        CollectData& s = *r->set;
        EXPECT_TRUE(s.mHasSpectra);
        EXPECT_EQ(s.mDeviceSpace, kSigLab); // no device columns: the measurement space moves
        EXPECT_EQ(s.mMeasSpace, kSigBlank);
        EXPECT_EQ(s.mEntries[0].spectrum.start, 380);
        EXPECT_EQ(s.mEntries[0].spectrum.end, 730);
        EXPECT_EQ(s.mEntries[0].spectrum.interval, 10);
        // Index 5 is 430 nm. Row 0 is flat, so 90 is expected there from the file with 0.9 as well
        // as from the one with 90.
        EXPECT_NEAR(s.mEntries[0].spectrum.values[5], 90, 1e-4);
        EXPECT_NEAR(s.mEntries[0].XYZ.Y, 90 * 0.983, 0.3); // tabulated D50: a perfect white is Y 98.3
    }
    // Row 1 rises from 10 to 45 percent and so is not neutral; comparing its Lab.b checks the
    // colour as well as the lightness.
    EXPECT_NEAR(fraction.set->mEntries[1].XYZ.Y, percent.set->mEntries[1].XYZ.Y, 1e-3);
    EXPECT_NEAR(fraction.set->mEntries[1].Lab.b, percent.set->mEntries[1].Lab.b, 1e-3);
}

// Sixteen columns 20 nm apart become 31 values 10 nm apart. The range stays 400 to 700, since new
// values are put between the measured ones and none outside them.
TEST(MeasurementText, TwentyNanometreSpectraAreHalved)
{
    TempDir dir;
    Read r = readText(dir, spectralFile("SPECTRAL_NM_", 400, 700, 20, 100.0));
    ASSERT_EQ(r.code, 0);
    const SPECTRUM& s = r.set->mEntries[1].spectrum;
    EXPECT_EQ(s.interval, 10);
    EXPECT_EQ(s.start, 400);
    EXPECT_EQ(s.end, 700);
    EXPECT_NEAR(s.values[0], 10, 1e-4);
    EXPECT_NEAR(s.values[1], 10.5, 1e-4); // plain midpoint of 10 and 11
    EXPECT_NEAR(s.values[2], 11, 1e-4);
    // Computes the colour again from the stored, already halved spectrum. The entry's Lab must
    // agree with it, which ties the stored colour to the stored curve.
    XYZCol xyz;
    Spectral2XYZ(s, &xyz);
    LABCol lab;
    XYZ2Lab(xyz, &lab);
    EXPECT_NEAR(r.set->mEntries[1].Lab.L, lab.L, 1e-4);
}

// A file with measurement columns alone gets the missing one of XYZ and Lab computed. Once device
// columns are present, the missing form keeps its absent marks, so code that uses such a set must
// test for them.
TEST(MeasurementText, ColorimetricFilesFillTheOtherFormOnlyWithoutDeviceColumns)
{
    TempDir dir;
    // XYZ only, brightest Y 250: Lab relative to that patch.
    Read xyz = readText(dir, wrap("SAMPLE_ID XYZ_X XYZ_Y XYZ_Z", {"1 100 250 200", "2 50 60 70"}));
    ASSERT_EQ(xyz.code, 0);
    EXPECT_EQ(xyz.set->mDeviceSpace, kSigXYZ);
    // Patch 1 has the highest Y and serves as its own white, so it must come out as L 100, a 0, b
    // 0 although its Y is 250.
    EXPECT_NEAR(xyz.set->mEntries[0].Lab.L, 100, 1e-4);
    EXPECT_NEAR(xyz.set->mEntries[0].Lab.a, 0, 1e-4);
    LABCol rel;
    // The third argument is the white, here patch 1. Patch 2 therefore has a relative Y of 60 /
    // 250 = 0.24, not 0.6.
    XYZ2Lab(XYZCol{50, 60, 70}, &rel, XYZCol{100, 250, 200});
    EXPECT_NEAR(xyz.set->mEntries[1].Lab.L, rel.L, 1e-4);

    // ... with RGB columns as well: Lab stays marked absent.
    Read rgb = readText(dir, wrap("SAMPLE_ID RGB_R RGB_G RGB_B XYZ_X XYZ_Y XYZ_Z", {"1 255 255 255 100 250 200"}));
    ASSERT_EQ(rgb.code, 0);
    EXPECT_EQ(rgb.set->mDeviceSpace, kSigRGB);
    EXPECT_EQ(rgb.set->mMeasSpace, kSigXYZ);
    EXPECT_EQ(rgb.set->mDeviceChannels, 3);
    EXPECT_EQ(rgb.set->mMeasChannels, 3);
    // The absent marks are compared exactly: L is -1, and a and b are -999. Zero could not serve
    // as a mark, because it is a valid value for all three.
    EXPECT_EQ(rgb.set->mEntries[0].Lab.L, -1.0f);
    EXPECT_EQ(rgb.set->mEntries[0].Lab.a, -999.0f);
    EXPECT_EQ(rgb.set->mEntries[0].Lab.b, -999.0f);

    // Lab only: XYZ from D50; a CMYK chart keeps XYZ absent.
    Read lab = readText(dir, wrap("SAMPLE_ID LAB_L LAB_A LAB_B", {"1 100 0 0"}));
    ASSERT_EQ(lab.code, 0);
    // L 100 with a and b at 0 is the white itself, so X must equal that of D50, 96.42.
    EXPECT_NEAR(lab.set->mEntries[0].XYZ.X, 96.42, 1e-3);
    Read cmyk = readText(dir, wrap("SAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K LAB_L LAB_A LAB_B", {"1 0 0 0 0 100 0 0"}));
    ASSERT_EQ(cmyk.code, 0);
    EXPECT_EQ(cmyk.set->mDeviceSpace, kSigCMYK);
    EXPECT_EQ(cmyk.set->mMeasSpace, kSigLab);
    // The absent mark of XYZ is -1 in X, the counterpart of the -1 in Lab.L above.
    EXPECT_EQ(cmyk.set->mEntries[0].XYZ.X, -1.0f);
    // Process channels keep the column heading as their channel name; index 3 is the fourth device
    // column.
    EXPECT_STREQ(cmyk.set->mChannelNames[3], "CMYK_K");

    // xyY columns become XYZ.
    Read xyY = readText(dir, wrap("SAMPLE_ID xyY_x xyY_y xyY_Y", {"1 0.3457 0.3585 100"}));
    ASSERT_EQ(xyY.code, 0);
    // X = x * Y / y, here 0.3457 * 100 / 0.3585 = 96.43.
    EXPECT_NEAR(xyY.set->mEntries[0].XYZ.X, 96.43, 0.05);
}

// The number in front of CLR gives the channel count and with it the device space; the number
// behind it gives the position.
TEST(MeasurementText, NColourColumnsAndShortNames)
{
    TempDir dir;
    Read r = readText(dir, wrap("SAMPLE_ID 6CLR_1 6CLR_2 6CLR_3 6CLR_4 6CLR_5 6CLR_6 LAB_L LAB_A LAB_B",
                                {"1 10 20 30 40 50 60 50 0 0"}));
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.set->mDeviceSpace, SigNCLR(6));
    EXPECT_EQ(r.set->mDeviceChannels, 6);
    EXPECT_EQ(r.set->mEntries[0].device[5], 60.0f);
    // N-colour channels are stored under a shortened name: the column 6CLR_3 is called CLR3 in the
    // set, unlike CMYK_K, which keeps its heading.
    EXPECT_STREQ(r.set->mChannelNames[2], "CLR3");

    // A column named C alone is CMYK_C by the comparison rule.
    Read c = readText(dir, wrap("SAMPLE_ID C LAB_L LAB_A LAB_B", {"1 42 50 0 0"}));
    ASSERT_EQ(c.code, 0);
    EXPECT_EQ(c.set->mDeviceSpace, kSigCMYK);
    EXPECT_EQ(c.set->mEntries[0].device[0], 42.0f);
}

// A column the reader does not know is kept as an extra device channel behind the known ones,
// together with its heading. A spectrum block in the header turns this off.
TEST(MeasurementText, UnrecognisedColumnsBecomeExtraChannels)
{
    TempDir dir;
    Read r =
        readText(dir, wrap("SAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K DE2000 LAB_L LAB_A LAB_B", {"1 0 0 0 0 1.5 95 0 0"}));
    ASSERT_EQ(r.code, 0);
    // Four CMYK channels plus DE2000 make five. The extra value goes to slot 4, although its
    // column stands between the device and the Lab columns.
    EXPECT_EQ(r.set->mDeviceChannels, 5);
    EXPECT_EQ(r.set->mEntries[0].device[4], 1.5f);
    EXPECT_STREQ(r.set->mChannelNames[4], "DE2000");

    // Not in a file with a spectrum block.
    Read s =
        readText(dir, wrap("SAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K DE2000 LAB_L LAB_A LAB_B", {"1 0 0 0 0 1.5 95 0 0"},
                           "BEGIN_SPECTRUM\nSPECTRUM_START 380\nSPECTRUM_END 730\nSPECTRUM_INC 10\nEND_SPECTRUM\n"));
    ASSERT_EQ(s.code, 0);
    // The fields and the row are the same as above and there is no spectral column; the block
    // alone makes the difference. The count stays 4, and slot 4 holds -1, its value when nothing
    // was read into it.
    EXPECT_EQ(s.set->mDeviceChannels, 4);
    EXPECT_EQ(s.set->mEntries[0].device[4], -1.0f);
}

// Hostile or broken files: nothing is written past a record, and the files that cannot be
// read sensibly are refused.
TEST(MeasurementText, HostileFilesAreBoundedOrRefused)
{
    TempDir dir;
    std::string many = "SAMPLE_ID";
    std::string row = "1";
    // Column EXTRAi holds the value i, so each kept channel shows which column it came from.
    for (int i = 0; i < 20; ++i) {
        many += " EXTRA" + std::to_string(i);
        row += " " + std::to_string(i);
    }
    // Twenty unrecognised columns: the first eight are kept, the rest left out.
    Read extra = readText(dir, wrap(many, {row}));
    ASSERT_EQ(extra.code, 0);
    EXPECT_EQ(extra.set->mDeviceChannels, 8);
    EXPECT_EQ(extra.set->mEntries[0].device[7], 7.0f);
    EXPECT_STREQ(extra.set->mChannelNames[7], "EXTRA7");
    // The first name slot behind the eight kept channels must still be empty, which shows that the
    // ninth column left no trace in the name table.
    EXPECT_EQ(extra.set->mChannelNames[8][0], 0);

    // Thirty declared keywords: the named-channel count stays within the name table, and
    // the writer names no channel that does not exist.
    std::string keywords;
    // K0 to K29 are declared, but the table below has columns for K0 and K1 alone. The two counts
    // checked afterwards therefore differ: names are limited by the name table, device channels by
    // the columns found.
    for (int i = 0; i < 30; ++i)
        keywords += "KEYWORD K" + std::to_string(i) + "\n";
    Read named = readText(dir, wrap("SAMPLE_ID K0 K1 LAB_L LAB_A LAB_B", {"1 5 6 50 0 0"}, keywords));
    ASSERT_EQ(named.code, 0);
    EXPECT_EQ(named.set->mNamedChannels, kChannelNames);
    EXPECT_EQ(named.set->mDeviceChannels, 2);
    const std::string out = (dir.path() / "named.CIE").string();
    ASSERT_EQ(named.set->mSave(out.c_str(), kSaveSampleID | kSaveNamedChannels | kSaveLab, -1, nullptr), 0);
    const std::string written = lumivane_test::readFile(out);
    // The blank line directly after K1 is part of the searched text, so a further KEYWORD line
    // would make the search fail.
    EXPECT_NE(written.find("KEYWORD\tK0\nKEYWORD\tK1\n\n"), std::string::npos);
    // The sample number 1 of the file was stored as 0 and is written as 0000. Channel values are
    // padded to five characters with two decimals, and Lab has three decimals.
    EXPECT_NE(written.find("0000\t 5.00\t 6.00\t50.000"), std::string::npos);

    // Long values: names, controls and tokens are cut to their fields.
    const std::string longName(300, 'N'), longControl(50, 'C');
    Read longs = readText(dir, "KEYWORD CONTROL\n" + wrap("SAMPLE_ID SAMPLE_LOC CONTROL LAB_L LAB_A LAB_B",
                                                          {"1 " + longName + " " + longControl + " 50 0 0"}));
    ASSERT_EQ(longs.code, 0);
    EXPECT_EQ(std::strlen(longs.set->mEntries[0].name), 100u); // a value text holds 100 characters
    // One place of the control field is kept for the terminating zero.
    EXPECT_EQ(std::strlen(longs.set->mEntries[0].control), size_t(kEntryControlLength - 1));
    // The columns behind the long texts must still line up. If the cut-off rest of a name or
    // control were taken as the next value, L would not be 50.
    EXPECT_EQ(longs.set->mEntries[0].Lab.L, 50.0f);

    // Texts that are no finite number read as 0.
    Read odd = readText(dir, wrap("SAMPLE_ID LAB_L LAB_A LAB_B", {"1 nan inf 1e99", "2 -nan -inf 12"}));
    ASSERT_EQ(odd.code, 0);
    EXPECT_EQ(odd.set->mEntries[0].Lab.L, 0.0f);
    EXPECT_EQ(odd.set->mEntries[0].Lab.a, 0.0f);
    EXPECT_EQ(odd.set->mEntries[0].Lab.b, 0.0f);
    // The 12 after two unreadable values is still read into b, so a bad text costs its own column
    // and not the rest of the row.
    EXPECT_EQ(odd.set->mEntries[1].Lab.b, 12.0f);

    // Each refusal names the file and the line of the refused input on the log channel.
    struct Refused {
        const char* why;
        std::string text;
        // Counted from 1, as it appears in the log behind the file name.
        int line;
    };
    std::string wide = "SAMPLE_ID";
    // Together with SAMPLE_ID the loop makes 122 columns, F0 to F120 being 121 of them.
    for (int i = 0; i < 121; ++i)
        wide += " F" + std::to_string(i);
    // 62 columns over 121 nm: an interval of 1 nm would need 122 values.
    std::string span = "SAMPLE_ID";
    // 380 to 440 gives 61 columns, and nm501 below is the 62nd. The one distant wavelength
    // stretches the range without adding many columns.
    for (int w = 380; w <= 440; ++w)
        span += " nm" + std::to_string(w);
    span += " nm501";
    // Three lines, one of them blank, so the field line moves from 3 to 6. A line counter that
    // skipped blank lines would report 5.
    const std::string header = "ORIGINATOR\n\nKEYWORD X\n"; // moves the field list to line 6
    // For texts that stop too early, the expected line is the last one with content, not the empty
    // one behind the final newline. The CR LF case expects 3, so each pair must count as one line
    // end, and the last case shows that comment lines count too.
    const Refused refused[] = {
        {"121 fields", wrap(wide, {"1"}), 3},
        {"121 fields after a header", wrap(wide, {"1"}, header), 6},
        {"repeated wavelength", wrap("SAMPLE_ID nm380 nm380 nm380", {"1 0.1 0.2 0.3"}), 3},
        {"repeated wavelength after a header", wrap("SAMPLE_ID nm380 nm380", {"1 0.1 0.2"}, header), 6},
        {"too-close wavelengths", wrap("SAMPLE_ID nm380 nm381 nm381 nm382", {"1 0.1 0.2 0.3 0.4"}), 3},
        {"single spectral column", wrap("SAMPLE_ID nm380 LAB_L", {"1 0.1 50"}), 3},
        {"span beyond 120 values", wrap(span, {"1 0.1 0.2 0.3"}), 3},
        {"descending bare list", "SAMPLE_ID R_730 R_720 R_380\nBEGIN_DATA\n1 1 2 3\nEND_DATA\n", 1},
        {"ends inside the data format", "BEGIN_DATA_FORMAT\nSAMPLE_ID LAB_L\n", 2},
        {"ends inside the data format, CR LF", "# made by hand\r\nBEGIN_DATA_FORMAT\r\nSAMPLE_ID LAB_L\r\n", 3},
        {"ends inside the field list", "SAMPLE_ID LAB_L LAB_A LAB_B", 1},
        {"ends inside the field list after a comment", "# one\n# two\nSAMPLE_ID LAB_L LAB_A", 3},
    };
    for (const Refused& r : refused) {
        // Capture starts before the read and is collected right after it, so the text searched
        // below belongs to this one refusal.
        testing::internal::CaptureStderr();
        EXPECT_EQ(readText(dir, r.text).code, kCDErrFile) << r.why;
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("t.CIE:" + std::to_string(r.line) + ": "), std::string::npos) << r.why << "\n" << log;
    }

    // A set on the stack serves as well as one on the heap. A missing file gives the same code as
    // refused content, so the code alone does not tell the two apart.
    CollectData set;
    CollectData* p = &set;
    EXPECT_EQ(CollectTheData((dir.path() / "missing.CIE").c_str(), &p), kCDErrFile);

    // Without a set the reader makes one for the caller.
    CollectData* made = nullptr;
    ASSERT_EQ(CollectTheData(dir.write("ok.CIE", wrap("SAMPLE_ID LAB_L LAB_A LAB_B", {"1 50 0 0"})).c_str(), &made), 0);
    // Takes ownership before the next assertion, so the set the reader made is freed even if a
    // later check leaves the test early.
    std::unique_ptr<CollectData> owned(made);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->mCount, 1);
}

// Scrambling works in place and keeps the length. The reader undoes it on the strength of the file
// name alone, in upper or lower case, not by looking at the bytes.
TEST(MeasurementText, ScrambledFilesAreReadLikePlainOnes)
{
    const std::string text = wrap("SAMPLE_ID SAMPLE_LOC LAB_L LAB_A LAB_B", {"1 A1 50 1 2", "2 A2 60 3 4"});
    // A copy is scrambled, because the plain text is needed at the end to check that unscrambling
    // restores it.
    std::string scrambled = text;
    ScrambleMeasurementText(reinterpret_cast<unsigned char*>(scrambled.data()), scrambled.size());
    EXPECT_NE(scrambled, text);
    TempDir dir;
    for (const char* name : {"chart.CIEX", "chart.ciex"}) {
        Read r = readText(dir, scrambled, name);
        ASSERT_EQ(r.code, 0);
        ASSERT_EQ(r.set->mCount, 2);
        EXPECT_STREQ(r.set->mEntries[1].name, "A2");
        EXPECT_EQ(r.set->mEntries[1].Lab.b, 4.0f);
    }
    // The same bytes under a plain name are not unscrambled.
    EXPECT_EQ(readText(dir, scrambled, "chart.CIE").set->mCount, 0);
    // This has to come last: it turns the buffer back into plain text, and the reads above need
    // the scrambled bytes.
    UnscrambleMeasurementText(reinterpret_cast<unsigned char*>(scrambled.data()), scrambled.size());
    EXPECT_EQ(scrambled, text);
}

// The probes look into a file without building a set: one tells whether the field list has
// spectral columns, the other fetches the comment block.
TEST(MeasurementText, ProbesForSpectraAndComments)
{
    TempDir dir;
    struct Case {
        std::string text;
        int expected;
    };
    const Case cases[] = {
        {"BEGIN_DATA_FORMAT\nSAMPLE_ID\tR_380\tR_390\nEND_DATA_FORMAT\n", 1},
        {"BEGIN_DATA_FORMAT\nSAMPLE_ID\tXYZ_X\tXYZ_Y\nEND_DATA_FORMAT\n", 0},
        {"BEGIN_DATA_FORMAT\nSAMPLE_ID nm380 nm390\nEND_DATA_FORMAT\n", 1},
        {"BEGIN_DATA_FORMAT\nSPECTRAL_NM_380\nEND_DATA_FORMAT\n", 1},
        {"BEGIN_DATA\n1 2\nEND_DATA\nBEGIN_DATA_FORMAT\nSAMPLE_ID\tR_380\n", 0}, // stops at BEGIN_DATA
    };
    for (const Case& c : cases)
        EXPECT_EQ(hasSpectrum(dir.write("s.CIE", c.text).c_str()), c.expected) << c.text;
    // A file that cannot be opened gives 0, the same answer as a file without spectra.
    EXPECT_EQ(hasSpectrum((dir.path() / "missing").c_str()), 0);

    const auto withComment = dir.write("c.CIE", "Reference File\n\nBEGIN_COMMENT\n12\nEND_COMMENT\n");
    char text[64];
    ASSERT_EQ(CollectTheComment(withComment.c_str(), text, sizeof text), 0);
    // The BEGIN and END lines are left out, but the newline of the comment line itself is kept.
    EXPECT_STREQ(text, "12\n");
    char small[3];
    // Three bytes hold "12" and the terminating zero, so the newline is dropped. The result is
    // still 0: a shortened comment is not reported as an error.
    ASSERT_EQ(CollectTheComment(withComment.c_str(), small, sizeof small), 0);
    EXPECT_STREQ(small, "12"); // bounded by the buffer
    // A readable file without a comment block and a missing file give the same code.
    EXPECT_EQ(CollectTheComment(dir.write("n.CIE", "Reference File\n").c_str(), text, sizeof text), kCDErrFile);
    EXPECT_EQ(CollectTheComment((dir.path() / "missing").c_str(), text, sizeof text), kCDErrFile);
}

// --- writers ----------------------------------------------------------------------------

void fillSpectra(CollectData& set, int start, int end, int interval)
{
    // Works on the entries that exist, so the set must be allocated first. Value v of entry i is
    // 10 + i + 0.5 * v; entry 1 at index 30 therefore holds 26, a figure used further down.
    set.mHasSpectra = true;
    for (int i = 0; i < set.mCount; ++i) {
        SPECTRUM& s = set.mEntries[i].spectrum;
        s.start = start;
        s.end = end;
        s.interval = interval;
        // Both ends count: 380 to 730 by 10 fills 36 values, 1 to 120 by 1 fills 120.
        for (int v = 0; v <= (end - start) / interval; ++v)
            s.values[v] = 10 + i + 0.5 * v;
    }
}

// mSave with the path alone picks the columns from the colour spaces of the set, where the longer
// form takes flags.
TEST(MeasurementText, SimpleReferenceFile)
{
    TempDir dir;
    CollectData rgb;
    ASSERT_EQ(rgb.mAllocate(2), 0);
    rgb.mDeviceSpace = kSigRGB;
    rgb.mEntries[0].device[0] = 255;
    rgb.mEntries[0].device[2] = 128;
    const std::string path = (dir.path() / "rgb.CIE").string();
    ASSERT_EQ(rgb.mSave(path.c_str()), 0);
    // The whole file is compared. The entries have no names, so the writer numbers them C0 and C1,
    // and the channels not set above appear as 0.00.
    EXPECT_EQ(lumivane_test::readFile(path),
              "Reference File\nNUMBER_OF_FIELDS\t4\nBEGIN_DATA_FORMAT\nSAMPLE_ID\tRGB_R\tRGB_G\tRGB_B\n"
              "END_DATA_FORMAT\n\nBEGIN_DATA\nC0\t255.00\t 0.00\t128.00\nC1\t 0.00\t 0.00\t 0.00\nEND_DATA\n");

    CollectData lab;
    ASSERT_EQ(lab.mAllocate(1), 0);
    lab.mDeviceSpace = kSigCMYK;
    // The measurement space is what makes this CMYK set writable; the set further down has none
    // and is refused.
    lab.mMeasSpace = kSigLab;
    lab.mEntries[0].Lab = {100, 0, 0};
    ASSERT_EQ(lab.mSave(path.c_str()), 0);
    CollectData back;
    CollectData* p = &back;
    ASSERT_EQ(CollectTheData(path.c_str(), &p), 0);
    EXPECT_STREQ(back.mEntries[0].name, "C0");
    EXPECT_NEAR(back.mEntries[0].XYZ.X, 96.42, 0.01);
    EXPECT_NEAR(back.mEntries[0].Lab.L, 100, 0.01);

    // A refused save leaves the former file as it was.
    const std::string former = lumivane_test::readFile(path);
    CollectData cmyk;
    ASSERT_EQ(cmyk.mAllocate(1), 0);
    cmyk.mDeviceSpace = kSigCMYK;
    EXPECT_EQ(cmyk.mSave(path.c_str()), kCDErrUnsupportedSpace);
    EXPECT_EQ(lumivane_test::readFile(path), former);
    // Without mAllocate the set has no entries, and that is reported with a code of its own.
    CollectData empty;
    EXPECT_EQ(empty.mSave(path.c_str()), kCDErrEmpty);
    EXPECT_EQ(rgb.mSave((dir.path() / "no" / "such" / "folder.CIE").c_str()), kCDErrFile);
}

TEST(MeasurementText, FullWriterSpectralLayout)
{
    TempDir dir;
    CollectData set;
    ASSERT_EQ(set.mAllocate(2), 0);
    fillSpectra(set, 380, 730, 10);
    const std::string path = (dir.path() / "s.CIE").string();
    // The 6 selects SAMPLE_ID and the spectral columns, as the field line expected below shows.
    ASSERT_EQ(set.mSave(path.c_str(), 6, -1, nullptr), 0);
    const std::string text = lumivane_test::readFile(path);
    std::string fields = "SAMPLE_ID\t";
    for (int w = 380; w <= 730; w += 10)
        fields += "R_" + std::to_string(w) + "\t";
    // The field line ends with a tab before its newline. The first row is numbered 0000, and
    // spectral values have four decimals.
    EXPECT_NE(text.find("\nBEGIN_DATA_FORMAT\n" + fields + "\nEND_DATA_FORMAT\n\nBEGIN_DATA\n0000\t10.0000\t10.5000\t"),
              std::string::npos);

    // 120 values are one too many for the field line; the former file stays.
    fillSpectra(set, 1, 120, 1);
    EXPECT_EQ(set.mSave(path.c_str(), 6, -1, nullptr), kCDErrGridAxis);
    EXPECT_EQ(lumivane_test::readFile(path), text);

    // Rows longer than any fixed row buffer are written whole and read back.
    fillSpectra(set, 380, 730, 10);
    // With four decimals 1e30 takes 36 characters, so 36 values with their tabs make 1332, well
    // over the 1007 checked below. Entry 1 alone is changed; row 0 keeps its usual length.
    for (int v = 0; v < 36; ++v)
        set.mEntries[1].spectrum.values[v] = 1e30;
    ASSERT_EQ(set.mSave(path.c_str(), 6, -1, nullptr), 0);
    const std::string longRows = lumivane_test::readFile(path);
    // The search starts at "BEGIN_DATA\n", whose newline keeps it from matching BEGIN_DATA_FORMAT.
    // Adding 1 steps over the newline in front of the row.
    const size_t rowStart = longRows.find("\n0000\t", longRows.find("BEGIN_DATA\n")) + 1;
    // The distance between the ends of the first and the second row, which is the length of the
    // second row plus its newline.
    EXPECT_GT(longRows.find('\n', longRows.find('\n', rowStart) + 1) - longRows.find('\n', rowStart), 1007u);
    CollectData longBack;
    CollectData* lp = &longBack;
    ASSERT_EQ(CollectTheData(path.c_str(), &lp), 0);
    EXPECT_FLOAT_EQ(static_cast<float>(longBack.mEntries[1].spectrum.values[35]), 1e30f);

    // Comment, extra text, ignored entries.
    fillSpectra(set, 380, 730, 10);
    // The control text "I" marks an entry as ignored. With kSaveSkipIgnored its row is left out
    // below, while the PATCHES line still gives the size of the whole set, 2.
    std::strcpy(set.mEntries[1].control, "I");
    // The number 12 becomes the text of the comment block, and the extra text is placed between
    // that block and the data format.
    ASSERT_EQ(set.mSave(path.c_str(), kSaveSampleLoc | kSaveSkipIgnored, 12, "EXTRA LINE\n"), 0);
    EXPECT_EQ(lumivane_test::readFile(path),
              "Reference File\n\nKEYWORD\tCONTROL\nKEYWORD\tSAMPLE_LOC\nPATCHES 2\n\n\nBEGIN_COMMENT\n12\n"
              "END_COMMENT\n\nEXTRA LINE\n\nBEGIN_DATA_FORMAT\nSAMPLE_LOC\t\nEND_DATA_FORMAT\n\nBEGIN_DATA\n1\t\n"
              "END_DATA\n");
    char comment[16];
    ASSERT_EQ(CollectTheComment(path.c_str(), comment, sizeof comment), 0);
    EXPECT_STREQ(comment, "12\n");
}

// Every flag of the full writer read back.
TEST(MeasurementText, FullWriterRoundTripPerFlag)
{
    TempDir dir;
    const std::string path = (dir.path() / "rt.CIE").string();
    // Fills three entries with values that can be told apart: channel c of entry i holds 10 * i +
    // c, so 23 can come from nowhere but entry 2, channel 3. LCh matches Lab: a -3 and b 4 give a
    // chroma of 5 and a hue of 126.87 degrees. A failed assertion in here leaves the lambda, not
    // the test.
    auto make = [](CollectData& set, uint32_t device, int channels) {
        ASSERT_EQ(set.mAllocate(3), 0);
        set.mDeviceSpace = device;
        set.mMeasSpace = kSigLab;
        set.mDeviceChannels = static_cast<int16_t>(channels);
        for (int i = 0; i < 3; ++i) {
            G_COLOR& e = set.mEntries[i];
            e.sampleNumber = i;
            std::snprintf(e.name, sizeof e.name, "P%d", i + 1);
            std::strcpy(e.control, i == 1 ? "W" : "");
            for (int c = 0; c < 8; ++c)
                e.device[c] = 10.0f * i + c;
            e.XYZ = {10.0f + i, 20.0f + i, 30.0f + i};
            e.Lab = {50.0f + i, -3.0f, 4.0f};
            e.LCh = {50.0f + i, 5.0f, 126.87f};
            e.dE2000 = 0.5f * i;
        }
    };
    auto readBack = [&](CollectData& back) {
        CollectData* p = &back;
        ASSERT_EQ(CollectTheData(path.c_str(), &p), 0);
        ASSERT_EQ(back.mCount, 3);
    };

    struct Case {
        const char* flag;
        int32_t flags;
        uint32_t device;
        int channels;
        // A plain function pointer, so the checks below cannot capture anything and see nothing
        // but the set read back. Null marks the case that needs its own steps in the loop.
        void (*check)(const CollectData& back);
    };
    const Case cases[] = {
        {"SAMPLE_ID", kSaveSampleID | kSaveLab, kSigCMYK, 4,
         [](const CollectData& b) {
             for (int i = 0; i < 3; ++i)
                 EXPECT_EQ(b.mEntries[i].sampleNumber, i);
             EXPECT_STREQ(b.mEntries[2].name, "0002"); // SAMPLE_ID alone is read as the name
         }},
        {"SAMPLE_ID+SAMPLE_LOC", kSaveSampleID | kSaveSampleLoc | kSaveLab, kSigCMYK, 4,
         [](const CollectData& b) {
             EXPECT_EQ(b.mEntries[2].sampleNumber, 2);
             EXPECT_STREQ(b.mEntries[2].name, "P3");
         }},
        {"SAMPLE_LOC", kSaveSampleLoc | kSaveLab, kSigCMYK, 4,
         [](const CollectData& b) { EXPECT_STREQ(b.mEntries[0].name, "P1"); }},
        {"CONTROL", kSaveControl | kSaveLab, kSigCMYK, 4,
         [](const CollectData& b) {
             // Entry 0 was saved with an empty control text and comes back as "N"; an empty
             // control does not survive a round trip.
             EXPECT_STREQ(b.mEntries[0].control, "N");
             EXPECT_STREQ(b.mEntries[1].control, "W");
         }},
        {"CMYK", kSaveCMYK | kSaveLab, kSigCMYK, 4,
         [](const CollectData& b) {
             EXPECT_EQ(b.mDeviceSpace, kSigCMYK);
             EXPECT_EQ(b.mEntries[2].device[3], 23.0f);
         }},
        {"CMY", kSaveCMY | kSaveLab, kSigCMY, 3,
         [](const CollectData& b) {
             EXPECT_EQ(b.mDeviceSpace, kSigCMY);
             EXPECT_EQ(b.mEntries[2].device[2], 22.0f);
         }},
        {"RGB", kSaveRGB | kSaveLab, kSigRGB, 3,
         [](const CollectData& b) {
             EXPECT_EQ(b.mDeviceSpace, kSigRGB);
             EXPECT_EQ(b.mEntries[1].device[0], 10.0f);
         }},
        // MCH0..MCH4 come back as extra channels (the reader takes MCH4..MCH8 as n-colour).
        {"MCH", kSaveCMY | kSaveExtraChannels | kSaveLab, kSigCMY, 6,
         [](const CollectData& b) {
             // Six channels with CMY leave three extra ones, written as MCH columns. They return
             // to slots 3 to 5 with their values: 20 + 3 = 23 and 20 + 5 = 25.
             EXPECT_EQ(b.mDeviceChannels, 6);
             EXPECT_EQ(b.mEntries[2].device[3], 23.0f);
             EXPECT_EQ(b.mEntries[2].device[5], 25.0f);
         }},
        {"DE2000", kSaveCMYK | kSaveDE2000 | kSaveLab, kSigCMYK, 4,
         [](const CollectData& b) {
             // The dE2000 of entry 2 is 0.5 * 2 = 1. It is written from its own field but comes
             // back as an extra device channel behind the four CMYK ones.
             EXPECT_EQ(b.mEntries[2].device[4], 1.0f);
             EXPECT_STREQ(b.mChannelNames[4], "DE2000");
         }},
        {"XYZ", kSaveCMYK | kSaveXYZ, kSigCMYK, 4,
         [](const CollectData& b) {
             // The set was saved with Lab as its measurement space, but the flag wrote XYZ
             // columns, and the reader goes by the columns it finds.
             EXPECT_EQ(b.mMeasSpace, kSigXYZ);
             EXPECT_FLOAT_EQ(b.mEntries[2].XYZ.Z, 32.0f);
         }},
        {"LAB", kSaveCMYK | kSaveLab, kSigCMYK, 4,
         [](const CollectData& b) {
             EXPECT_EQ(b.mMeasSpace, kSigLab);
             EXPECT_FLOAT_EQ(b.mEntries[2].Lab.L, 52.0f);
             EXPECT_FLOAT_EQ(b.mEntries[2].Lab.a, -3.0f);
         }},
        {"LCH", kSaveCMYK | kSaveLCh, kSigCMYK, 4,
         [](const CollectData& b) {
             EXPECT_EQ(b.mMeasSpace, kSigLCh);
             EXPECT_FLOAT_EQ(b.mEntries[2].LCh.H, 126.87f);
         }},
        {"skip ignored", kSaveSampleLoc | kSaveLab | kSaveSkipIgnored, kSigCMYK, 4, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        CollectData set;
        make(set, c.device, c.channels);
        ASSERT_EQ(set.mSave(path.c_str(), c.flags, -1, nullptr), 0);
        if (!c.check) {
            // The entry is marked after make, which sets the control texts anew. The set is then
            // saved again over the first file.
            std::strcpy(set.mEntries[1].control, "I");
            ASSERT_EQ(set.mSave(path.c_str(), c.flags, -1, nullptr), 0);
            CollectData back;
            CollectData* p = &back;
            ASSERT_EQ(CollectTheData(path.c_str(), &p), 0);
            // Entry 1 is gone, so P3 moves up to index 1. readBack cannot be used here because it
            // insists on three entries.
            ASSERT_EQ(back.mCount, 2);
            EXPECT_STREQ(back.mEntries[1].name, "P3");
            continue;
        }
        CollectData back;
        readBack(back);
        c.check(back);
    }

    // Spectra (flags 6): names empty apart from the id text, numbers 0.., spectra restored.
    CollectData set;
    make(set, kSigCMYK, 4);
    fillSpectra(set, 380, 730, 10);
    ASSERT_EQ(set.mSave(path.c_str(), 6, -1, nullptr), 0);
    CollectData back;
    readBack(back);
    EXPECT_TRUE(back.mHasSpectra);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(back.mEntries[i].sampleNumber, i);
        EXPECT_EQ(back.mEntries[i].spectrum.interval, 10);
        // The tolerance fits the four decimals the writer gives a spectral value.
        for (int v = 0; v < 36; ++v)
            EXPECT_NEAR(back.mEntries[i].spectrum.values[v], set.mEntries[i].spectrum.values[v], 1e-4);
    }

    // Named channels (flag 0x800) are declared as keywords and read back by name.
    CollectData namedSet;
    make(namedSet, kSigCMYK, 5);
    std::strcpy(namedSet.mChannelNames[4], "GLOSS");
    // The name in slot 4 and this count belong together: four CMYK channels come first, then one
    // named channel, which makes the five passed to make.
    namedSet.mNamedChannels = 1;
    ASSERT_EQ(namedSet.mSave(path.c_str(), kSaveCMYK | kSaveNamedChannels | kSaveLab, -1, nullptr), 0);
    CollectData namedBack;
    readBack(namedBack);
    EXPECT_EQ(namedBack.mNamedChannels, 1);
    EXPECT_STREQ(namedBack.mChannelNames[4], "GLOSS");
    EXPECT_EQ(namedBack.mEntries[2].device[4], 24.0f);
}

// Every flag of the blank-separated writer read back.
TEST(MeasurementText, SimpleWriterRoundTripPerFlag)
{
    TempDir dir;
    const std::string path = (dir.path() / "simple.CIE").string();
    CollectData set;
    ASSERT_EQ(set.mAllocate(2), 0);
    set.mDeviceSpace = kSigCMYK;
    // This writer separates its columns with blanks, so the name uses a caret where a blank would
    // split it into two values.
    std::strcpy(set.mEntries[0].name, "Spot^One");
    std::strcpy(set.mEntries[0].control, "PAPER_0");
    for (int i = 0; i < 2; ++i) {
        // Channel c of entry i holds 1.25 * (c + 1) + i: entry 1 has 4.75 in channel 2 and 6 in
        // channel 3. Quarters are exact in float and short in text.
        for (int c = 0; c < 4; ++c)
            set.mEntries[i].device[c] = 1.25f * (c + 1) + i;
        set.mEntries[i].XYZ = {11.5f, 12.5f, 13.5f + i};
        set.mEntries[i].Lab = {40.25f + i, 1.5f, -2.5f};
    }
    fillSpectra(set, 400, 700, 10);

    struct Case {
        const char* flag;
        int32_t flags;
        void (*check)(const CollectData& back);
    };
    // All cases save the same CMYK set. The RGB case shows that the flags choose the columns,
    // whatever the device space of the set is.
    const Case cases[] = {
        {"spot definitions 0x405", kSaveSampleLoc | kSaveControl | kSaveSpectra,
         [](const CollectData& b) {
             EXPECT_STREQ(b.mEntries[0].name, "Spot^One");
             // Entry 1 has no name and is written with its position counted from 1, hence "2"; its
             // empty control becomes "N", as in the full writer.
             EXPECT_STREQ(b.mEntries[1].name, "2");
             EXPECT_STREQ(b.mEntries[0].control, "PAPER_0");
             EXPECT_STREQ(b.mEntries[1].control, "N");
             EXPECT_TRUE(b.mHasSpectra);
             EXPECT_EQ(b.mEntries[1].spectrum.start, 400);
             EXPECT_NEAR(b.mEntries[1].spectrum.values[30], 26, 1e-4);
         }},
        {"SAMPLE_LOC", kSaveSampleLoc, [](const CollectData& b) { EXPECT_STREQ(b.mEntries[0].name, "Spot^One"); }},
        {"CONTROL", kSaveControl, [](const CollectData& b) { EXPECT_STREQ(b.mEntries[0].control, "PAPER_0"); }},
        {"spectra", kSaveSpectra,
         [](const CollectData& b) { EXPECT_NEAR(b.mEntries[0].spectrum.values[1], 10.5, 1e-4); }},
        {"CMYK", kSaveCMYK,
         [](const CollectData& b) {
             EXPECT_EQ(b.mDeviceSpace, kSigCMYK);
             EXPECT_FLOAT_EQ(b.mEntries[1].device[3], 6.0f);
         }},
        {"RGB", kSaveRGB, [](const CollectData& b) { EXPECT_FLOAT_EQ(b.mEntries[1].device[2], 4.75f); }},
        {"XYZ", kSaveXYZ, [](const CollectData& b) { EXPECT_FLOAT_EQ(b.mEntries[1].XYZ.Z, 14.5f); }},
        {"LAB", kSaveLab, [](const CollectData& b) { EXPECT_FLOAT_EQ(b.mEntries[1].Lab.L, 41.25f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        ASSERT_EQ(set.mSaveSimple(path.c_str(), c.flags), 0);
        CollectData back;
        CollectData* p = &back;
        ASSERT_EQ(CollectTheData(path.c_str(), &p), 0);
        ASSERT_EQ(back.mCount, 2);
        c.check(back);
    }

    // The layout the spot-colour services rely on.
    ASSERT_EQ(set.mSaveSimple(path.c_str(), 0x405), 0);
    const std::string text = lumivane_test::readFile(path);
    // rfind with position 0 can match nowhere but at the start, so this compares the beginning of
    // the file. The field list runs over two lines, with a newline after SAMPLE_LOC, which a
    // reader of this layout has to accept.
    EXPECT_EQ(text.rfind("Reference File\n\nKEYWORD\tCONTROL\nKEYWORD\tSAMPLE_LOC\nPATCHES 2\n\nBEGIN_DATA_FORMAT\n"
                         "SAMPLE_LOC\nCONTROL R_400 R_410",
                         0),
              0u);
    // Two blanks follow the control text, and values are written without trailing zeros: 10 and
    // not 10.0000.
    EXPECT_NE(text.find("\nSpot^One PAPER_0  10 10.5 11 "), std::string::npos);

    CollectData empty;
    EXPECT_EQ(empty.mSaveSimple(path.c_str(), 0x405), kCDErrEmpty);
    // A file that cannot be written is reported.
    EXPECT_EQ(set.mSaveSimple((dir.path() / "no" / "folder.CIE").c_str(), 0x405), kCDErrFile);
}

} // namespace

// Measurement files hold calibration and verification data: a save that fails part-way
// (a full disk, here a file-size limit) or is killed leaves the former file whole.
TEST(MeasurementText, ASaveThatFailsOrIsKilledKeepsTheFormerFile)
{
    TempDir dir;
    const std::string path = (dir.path() / "m.CIE").string();
    // Two sets of very different size, so that the files they give cannot be mistaken for each
    // other and a cut-off one matches neither.
    CollectData small;
    ASSERT_EQ(small.mAllocate(2), 0);
    fillSpectra(small, 380, 730, 10);
    ASSERT_EQ(small.mSave(path.c_str(), 6, -1, nullptr), 0);
    const std::string former = lumivane_test::readFile(path);

    CollectData big;
    ASSERT_EQ(big.mAllocate(2000), 0);
    fillSpectra(big, 380, 730, 10);

    // The saves run in a child process, so the limit does not touch the test itself. All three
    // files are far above 16 KiB: even the shortest, with 2000 RGB rows of at least 21 bytes,
    // needs over 40,000.
    const std::optional<int> failures = lumivane_test::exitCodeWithFileLimit(16 * 1024, [&] {
        CollectData rgb;
        rgb.mAllocate(2000);
        rgb.mDeviceSpace = kSigRGB;
        // Each comparison adds 1 when the save reported failure. The sum is the child's exit code,
        // the way the result gets back to the parent.
        return (big.mSave(path.c_str(), 6, -1, nullptr) == kCDErrFile) + (rgb.mSave(path.c_str()) == kCDErrFile) +
               (big.mSaveSimple(path.c_str(), 0x405) == kCDErrFile);
    });
    // The result is an optional, so it has to be tested before it is dereferenced below.
    ASSERT_TRUE(failures) << "the saving child did not start or did not exit";
    EXPECT_EQ(*failures, 3) << "every failed save reports failure";
    EXPECT_EQ(lumivane_test::readFile(path), former);

    // Killed while saving, again and again: the file is always one whole save.
    ASSERT_EQ(big.mSave(path.c_str(), 6, -1, nullptr), 0);
    // From here on two contents are valid, the small file and this one; whatever a killed save
    // leaves must equal one of them.
    const std::string bigText = lumivane_test::readFile(path);
    int status = 0;
    for (int round = 0; round < 20; ++round) {
        // Through this pipe the child tells that its first save is done, so that the kill falls
        // into the saves that follow and not before any work has started.
        int started[2];
        ASSERT_EQ(pipe(started), 0);
        const pid_t saver = fork();
        ASSERT_GE(saver, 0);
        if (saver == 0) {
            close(started[0]);
            // The first round saves the small set and reports; all later rounds save the big one.
            // The loop has no exit, so the child cannot fall through into the rest of the test
            // program and runs until it is killed.
            for (bool told = false;; told = true) {
                const CollectData& set = (told ? big : small);
                set.mSave(path.c_str(), 6, -1, nullptr);
                if (!told) {
                    const char c = 'x';
                    (void)!write(started[1], &c, 1);
                }
            }
        }
        // The parent gives up its own write end before reading. Otherwise, if the child died
        // early, the read would wait for ever instead of returning 0.
        close(started[1]);
        char c;
        ASSERT_EQ(read(started[0], &c, 1), 1);
        close(started[0]);
        // SIGKILL cannot be caught, so the child gets no chance to tidy up or finish its write.
        kill(saver, SIGKILL);
        // Waits until the child is really gone, so nothing can change the file while it is read
        // below, and no zombie is left behind.
        waitpid(saver, &status, 0);
        const std::string now = lumivane_test::readFile(path);
        // The message gives the size and not the content, which is enough to recognise a cut-off
        // file among texts of this length.
        EXPECT_TRUE(now == former || now == bigText) << "round " << round << ": " << now.size() << " bytes";
    }
}
