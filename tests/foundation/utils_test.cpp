// Number and text conversions, splitting, channel names with Lab values and the spot
// reference table.
#include "foundation/utils.h"

#include "foundation/HandyServices.h"
#include "support/testSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using lumivane_test::TempDir;

TEST(uiUtilsNumbers, IntegerTextsParseForgivingly)
{
    struct Case {
        const char* text;
        int32_t value;
        const char* cleaned;
    };
    // Characters that are not digits are dropped rather than ending the number: "4-2" gives 42 and
    // "12.5" gives 125. A sign counts only at the start, so "x-3" gives 3. A sign alone stays in
    // the cleaned text but has the value 0.
    const Case cases[] = {
        {"", 0, ""},       {"-", 0, "-"},        {"+", 0, "+"},           {"-12abc", -12, "-12"},
        {"4-2", 42, "42"}, {"12.5", 125, "125"}, {"1 000", 1000, "1000"}, {"+7", 7, "+7"},
        {"abc", 0, ""},    {"x-3", 3, "3"},      {"007", 7, "007"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(uiUtils::string2Int(c.text), c.value) << c.text;
        EXPECT_EQ(uiUtils::correctInt(c.text), c.cleaned) << c.text;
    }
}

TEST(uiUtilsNumbers, LeadingIntegersStopAtTheEndsOfTheIntRange)
{
    struct Case {
        const char* text;
        int32_t value;
    };
    // Here reading stops at the first character that does not fit, so "4-2" gives 4 where
    // string2Int gives 42. Leading blanks and tabs are skipped, but not blanks after the sign.
    // Values beyond the range stop at its ends: 2147483648 gives 2147483647. Leading zeros do not
    // count towards an overflow.
    const Case cases[] = {
        {"", 0},
        {"abc", 0},
        {"  \t-12abc", -12},
        {"+7", 7},
        {"4-2", 4},
        {"- 3", 0},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"-99999999999999999999999", -2147483647 - 1},
        {"000000000000000000000000012", 12},
        {" 12#", 12},
        {"1.9", 1},
        {"+-1", 0},
        {"99999999999", 2147483647},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(uiUtils::leadingInt(c.text), c.value) << c.text;
        // A field cut out of a longer text ends where the view ends.
        const std::string longer = std::string(c.text) + "9";
        // The extra "9" lies just past the view. Reading on to the NUL would turn "+7" into 79.
        EXPECT_EQ(uiUtils::leadingInt(std::string_view(longer).substr(0, longer.size() - 1)), c.value) << c.text;
    }
    EXPECT_EQ(uiUtils::leadingInt(nullptr), 0);
}

TEST(uiUtilsText, XmlCharactersReplaceWhatXmlCannotHold)
{
    // The UTF-8 bytes of U+FFFD, the replacement character.
    const std::string r = "\xEF\xBF\xBD";
    struct Case {
        std::string text, out;
    };
    // Each byte of a bad sequence is replaced on its own, so the three bytes of a surrogate give
    // three replacements. The literal before "b" is split because "b" is a hex digit and would
    // join the \xFE escape. The text with a NUL is built with its length, since it would otherwise
    // end at the NUL.
    const Case cases[] = {
        {"plain & <kept>\t\n", "plain & <kept>\t\n"},
        {"gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80", "gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"a\xFF\xFE"
         "b",
         "a" + r + r + "b"},
        {"\x01x\x1F", r + "x" + r},
        {"\xC0\xAF", r + r},         // an overlong slash
        {"\xED\xA0\x80", r + r + r}, // a surrogate
        {"\xEF\xBF\xBE", r + r + r}, // U+FFFE
        {"\xE2\x82", r + r},         // cut short
        {std::string("nul\0in", 6), "nul" + r + "in"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(uiUtils::xmlCharacters(c.text), c.out) << c.text;
}

TEST(uiUtilsNumbers, FloatTextsParseForgivingly)
{
    struct Case {
        const char* text;
        float value;
        const char* cleaned;
    };
    // Only digits, the first point and a leading sign count. A second point is dropped, so "1.2.3"
    // gives 1.23; a comma is no decimal point, so "1,5" gives 15; exponents are not read, so
    // "2e-3" gives 23.
    const Case cases[] = {
        {"", 0.0f, ""},        {".", 0.0f, "."},          {"-", 0.0f, "-"},
        {"5.", 5.0f, "5."},    {"+3.25", 3.25f, "+3.25"}, {"1,5", 15.0f, "15"},
        {"-.5", -0.5f, "-.5"}, {"1.2.3", 1.23f, "1.23"},  {"2e-3", 23.0f, "23"},
        {"-.", 0.0f, "-."},    {" 62.5 ", 62.5f, "62.5"}, {"-20.1", -20.1f, "-20.1"},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(uiUtils::string2Float(c.text), c.value) << c.text;
        EXPECT_EQ(uiUtils::correctFloat(c.text), c.cleaned) << c.text;
    }
    // Sixty nines exceed the largest float, and the result is infinity rather than an error or
    // zero.
    EXPECT_EQ(uiUtils::string2Float(std::string(60, '9')), std::numeric_limits<float>::infinity());
}

TEST(uiUtilsNumbers, NumbersToText)
{
    EXPECT_EQ(uiUtils::int2String(0), "0");
    EXPECT_EQ(uiUtils::int2String(-42), "-42");
    // This value does not fit in 32 bits, so the parameter must stay wider than int32_t.
    EXPECT_EQ(uiUtils::int2String(9000000000LL), "9000000000");

    struct Case {
        float value;
        int decimals;
        const char* text;
    };
    // Decimals are cut, not rounded: -1.99 with one decimal gives "-1.9". No zeros are filled in,
    // so 2.0 with two decimals gives "2". A text in exponent form is not cut, and a negative count
    // means no cutting.
    const Case cases[] = {
        {3.14159f, 2, "3.14"}, {2.0f, 2, "2"},   {1234567.0f, 0, "1.23457e+06"}, {-1.99f, 1, "-1.9"},
        {2.999f, 0, "2"},      {-2.7f, 0, "-2"}, {3.14159f, 7, "3.14159"},       {1.23456789f, 4, "1.2345"},
        {0.5f, -1, "0.5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(uiUtils::float2String(c.value, c.decimals), c.text) << c.value << " " << c.decimals;
    // Zero from below, given or cut to, reads without a sign; a value that stays below does not.
    const Case zeros[] = {{-0.004f, 2, "0"}, {-0.9f, 0, "0"}, {-0.0f, -1, "0"}, {-0.01f, 2, "-0.01"}};
    for (const Case& c : zeros)
        EXPECT_EQ(uiUtils::float2String(c.value, c.decimals), c.text) << c.value << " " << c.decimals;
}

TEST(uiUtilsNumbers, FloatTruncation)
{
    struct Case {
        float value;
        int decimals;
        float result;
    };
    // The result is a number again, cut towards zero: 1.239 with two decimals gives 1.23, and -2.7
    // with none gives -2. A negative count returns the value unchanged.
    const Case cases[] = {
        {2.96f, 1, 2.9f},  {2.999999f, 1, 2.0f}, {-1.25f, 1, -1.0f},      {0.05f, 1, 0.0f},         {7.3f, 1, 7.3f},
        {-2.7f, 0, -2.0f}, {1.239f, 2, 1.23f},   {1.23456f, 5, 1.23456f}, {1.23456f, -3, 1.23456f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(uiUtils::float2float(c.value, c.decimals), c.result) << c.value << " " << c.decimals;
    EXPECT_EQ(uiUtils::FromUtf8("\xe4\xb8\xad"), "\xe4\xb8\xad");
}

TEST(uiUtilsText, SplitKeepsInnerEmptyPartsOnly)
{
    using V = std::vector<std::string>;
    // The separator ends a part, so nothing follows the last comma: "a,,b," gives three parts, ","
    // gives one empty part and an empty text gives none.
    EXPECT_EQ(uiUtils::split("a,,b,", ','), (V{"a", "", "b"}));
    EXPECT_EQ(uiUtils::split("", ','), V{});
    EXPECT_EQ(uiUtils::split(",", ','), V{""});
    EXPECT_EQ(uiUtils::split("abc", ','), V{"abc"});

    V parts{"x"};
    // This form appends to the vector and does not clear it first; "x" stays in front.
    uiUtils::split("a|b", '|', parts);
    EXPECT_EQ(parts, (V{"x", "a", "b"}));
}

// The reference table and the resources folder are shared by the whole program. Each test here
// points the folder at its own temporary one and starts and ends with an empty table, so that no
// rows pass from one test to another.
class SpotReferenceTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saved before it is overwritten, so that TearDown() can give later tests the folder they
        // expect.
        mSavedResources = commonFolders::customViewerResourcesPath;
        commonFolders::customViewerResourcesPath = mTemp.str();
        uiUtils::mPantoneLabCMYKRefs.clear();
    }
    void TearDown() override
    {
        commonFolders::customViewerResourcesPath = mSavedResources;
        uiUtils::mPantoneLabCMYKRefs.clear();
    }
    // Rows are name|CMYK|Lab, with "^" for a blank in the name. Two rows are unusable: one has too
    // few numbers, the other has letters for CMYK. The others try a blank before a number, an
    // extra field, a "\r\n" ending and a name that itself ends in three numbers. Tests call this
    // themselves, because some need the file to be missing.
    void writeTable()
    {
        mTemp.write("Verification/Spot_PANTONE_Ref.txt", "Reflex^Blue^C|100,73, 0,2|23.1,18.5,-63.2\n"
                                                         "Broken|1,2|3,4,5\n"
                                                         "Unreadable|a,b,c,d|1,2,3\n"
                                                         "Warm^Red^C|0,75,90,0|55.5,65.1,55.9|ignored\r\n"
                                                         "Pale^Blue^300^1^2|1,2,3,4|90,1,2\n");
    }
    TempDir mTemp;
    std::string mSavedResources;
};

TEST_F(SpotReferenceTable, LoadsRowsAndSkipsBrokenOnes)
{
    writeTable();
    uiUtils::loadPantoneLabCMYKRefs();
    // Five rows are written and two are skipped without leaving gaps, so index 1 is already
    // "Warm^Red^C".
    ASSERT_EQ(uiUtils::mPantoneLabCMYKRefs.size(), 3u);
    const pantoneLabCMYKRef& first = uiUtils::mPantoneLabCMYKRefs[0];
    EXPECT_EQ(first.name, "Reflex^Blue^C");
    EXPECT_EQ(first.displayName, "Reflex Blue C");
    EXPECT_FLOAT_EQ(first.cmyk[2], 0.0f);
    EXPECT_FLOAT_EQ(first.lab[2], -63.2f);
    EXPECT_EQ(uiUtils::mPantoneLabCMYKRefs[1].displayName, "Warm Red C");
    EXPECT_FLOAT_EQ(uiUtils::mPantoneLabCMYKRefs[1].lab[2], 55.9f);
}

TEST_F(SpotReferenceTable, ChannelNamesWithLabValues)
{
    float lab[3] = {};
    float cmyk[4] = {};
    // The start values are the opposite of what is expected: spot must be set to false and each
    // cmyk value to -1, the mark for no CMYK known.
    bool spot = true;
    // No table has been written, so the values can only come from the last three parts of the
    // name.
    EXPECT_TRUE(uiUtils::channelNameContainsLAB("Pale Blue 62.5 -3.2 -20.1", lab, &spot, cmyk));
    EXPECT_FLOAT_EQ(lab[0], 62.5f);
    EXPECT_FLOAT_EQ(lab[1], -3.2f);
    EXPECT_FLOAT_EQ(lab[2], -20.1f);
    for (float v : cmyk)
        EXPECT_FLOAT_EQ(v, -1.0f);
    EXPECT_FALSE(spot);

    // Commas and bars separate when blanks do not give three parts; "^" stands for a blank.
    EXPECT_TRUE(uiUtils::channelNameContainsLAB("Tone,50,1,2", lab));
    EXPECT_FLOAT_EQ(lab[0], 50.0f);
    EXPECT_TRUE(uiUtils::channelNameContainsLAB("Tone|40|1|2", lab));
    EXPECT_FLOAT_EQ(lab[0], 40.0f);
    EXPECT_TRUE(uiUtils::channelNameContainsLAB("Tone^30^1^2", lab));
    EXPECT_FLOAT_EQ(lab[0], 30.0f);
    // All outputs may be left out when only the answer is wanted. An L* of 128 is still accepted.
    EXPECT_TRUE(uiUtils::channelNameContainsLAB("X 128 0 0"));
}

TEST_F(SpotReferenceTable, NamesAreLookedUpInTheTable)
{
    writeTable();
    float lab[3] = {};
    float cmyk[4] = {};
    bool spot = false;
    // The name may be written with "^" as in the file or with blanks as below; both find the same
    // row. A hit in the table sets spot and fills in the row's CMYK, here 73 for the second value.
    EXPECT_TRUE(uiUtils::channelNameContainsLAB("Reflex^Blue^C", lab, &spot, cmyk));
    EXPECT_TRUE(spot);
    EXPECT_FLOAT_EQ(lab[0], 23.1f);
    EXPECT_FLOAT_EQ(cmyk[1], 73.0f);

    // An adapted copy finds the colour before the separator.
    spot = false;
    EXPECT_TRUE(uiUtils::channelNameContainsLAB("Warm Red C" + ADAPT_SEPARATOR + "2", lab, &spot, nullptr));
    EXPECT_TRUE(spot);
    EXPECT_FLOAT_EQ(lab[0], 55.5f);

    // Three parts whose L* is out of range: the whole name is looked up.
    EXPECT_TRUE(uiUtils::channelNameContainsLAB("Pale Blue 300 1 2", lab, &spot));
    EXPECT_FLOAT_EQ(lab[0], 90.0f);
    // An L* of 0 is not accepted either, and the table has no row of that name, so both ways fail.
    EXPECT_FALSE(uiUtils::channelNameContainsLAB("Cool Gray 0 1 2"));
    EXPECT_FALSE(uiUtils::channelNameContainsLAB("reflex blue c")); // letter case matters
}

TEST_F(SpotReferenceTable, MissingFileIsLookedForAgain)
{
    bool spot = true;
    // The failed lookup must leave the table empty and not remember the failure: the same call
    // succeeds below once the file is there, without an explicit load.
    EXPECT_FALSE(uiUtils::channelNameContainsLAB("Reflex Blue C", nullptr, &spot));
    EXPECT_FALSE(spot);
    EXPECT_TRUE(uiUtils::mPantoneLabCMYKRefs.empty());
    writeTable();
    EXPECT_TRUE(uiUtils::channelNameContainsLAB("Reflex Blue C", nullptr, &spot));
    EXPECT_TRUE(spot);
}

TEST(textHelpers, CopyBoundedCutsAndAlwaysEndsInANul)
{
    struct Case {
        const char* src; // null allowed
        size_t maxChars;
        const char* copied;
    };
    // maxChars does not count the NUL: "exactly8" with 8 writes nine bytes, so a destination needs
    // room for maxChars + 1. A null source gives an empty text, and a bound of 0 writes just the
    // NUL.
    const Case cases[] = {
        {"short", 8, "short"}, {"exactly8", 8, "exactly8"}, {"longer than eight", 8, "longer t"}, {"", 8, ""},
        {nullptr, 8, ""},      {"anything", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.src ? c.src : "(null)");
        char buffer[16];
        // The filling makes stray writes visible: padding the rest with zeros, as strncpy does,
        // would fail the loop below.
        std::memset(buffer, 'x', sizeof buffer);
        copyBounded(buffer, c.src, c.maxChars);
        EXPECT_STREQ(buffer, c.copied);
        // Nothing after the NUL is written.
        const size_t n = std::strlen(c.copied);
        for (size_t i = n + 1; i < sizeof buffer; ++i)
            EXPECT_EQ(buffer[i], 'x') << i;
    }
    // The source need not end within the bound: only maxChars characters are read.
    const char unterminated[4] = {'a', 'b', 'c', 'd'};
    char out[4];
    copyBounded(out, unterminated, 3);
    EXPECT_STREQ(out, "abc");
}

TEST(textHelpers, LowerCaseChangesOnlyASCIILetters)
{
    EXPECT_EQ(lowerCase("HTTPS://Server.Example/Path?Q=1"), "https://server.example/path?q=1");
    EXPECT_EQ(lowerCase(""), "");
    // The bytes C3 84 and C3 A4 are the UTF-8 forms of a capital and a small a with diaeresis.
    // Both pass through unchanged, so UTF-8 text stays whole.
    EXPECT_EQ(lowerCase("\xC3\x84-\xC3\xA4 AZ az 09"), "\xC3\x84-\xC3\xA4 az az 09");
}

TEST(textHelpers, EqualIgnoringCaseFoldsOnlyASCIILetters)
{
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    } const cases[] = {
        {"SpotDefinitions.CIE", "spotdefinitions.cie", true},
        {"", "", true},
        {"PANTONE 185 C", "pantone 185 c", true},
        {"abc", "abcd", false}, // a prefix is not the name
        {"abc", "abd", false},
        {"\xC3\x84", "\xC3\xA4", false}, // only ASCII letters fold
        {"a_1", "A_1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " | " + c.b);
        EXPECT_EQ(equalIgnoringCase(c.a, c.b), c.equal);
        // Compared in both orders, because a comparison that stops at the end of its first text
        // would take "abc" for "abcd" in one order only.
        EXPECT_EQ(equalIgnoringCase(c.b, c.a), c.equal);
    }
}
