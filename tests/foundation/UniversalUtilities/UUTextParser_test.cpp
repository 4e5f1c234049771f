// The UU text parser: "key = value" lookups, searching, replacing, line and XML writing,
// files, and Base64 of bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/UniversalUtilities/UUTextParser.h"
#include "support/testSupport.h"

namespace {

using lumivane_test::TempDir;

std::string textOf(const UUTextParser& parser)
{
    // A parser without text may give a null pointer, which std::string cannot take. The copy goes
    // by length, so a zero byte inside the text would not cut it short.
    return parser.mGetTextPtr() ? std::string(parser.mGetTextPtr(), parser.mGetLength()) : std::string();
}

// Lines are counted over LF, CR and CR LF alike; a value that is no number is logged with
// the file and the line that hold it, and read as before.
TEST(UUTextParserTest, RefusedNumbersNameTheFileAndLine)
{
    const struct {
        const char* text;
        const char* key;
        int line;
        double value;
    } cases[] = {
        {"Gain = two\n", "Gain", 1, 0.0},
        {"A = 1\nB = 2\nGain = x5\n", "Gain", 3, 0.0},
        {"A = 1\r\n\r\nGain = none\r\n", "Gain", 3, 0.0},
        {"A = 1\rB = 2\rC = 3\rGain = -\r\n", "Gain", 4, 0.0},
    };
    TempDir dir;
    for (const auto& c : cases) {
        const std::string path = dir.write("settings.txt", c.text).string();
        UUTextParser p;
        // With one argument mSetText takes a path and reads the file; with a second argument of 0,
        // as further down, it takes the text itself.
        p.mSetText(path.c_str());
        EXPECT_STREQ(p.mGetPath(), path.c_str());
        testing::internal::CaptureStderr();
        // The default of 9.0 is for a missing key only. A key whose value is no number gives 0,
        // and mGetBool likewise gives 0 and not its default of 1.
        EXPECT_EQ(p.mGetNumber(c.key, 9.0), c.value) << c.text;
        EXPECT_EQ(p.mGetBool(c.key, 1), 0) << c.text;
        const std::string log = testing::internal::GetCapturedStderr();
        const std::string where = path + ":" + std::to_string(c.line) + ": ";
        EXPECT_NE(log.find(where), std::string::npos) << where << "\n" << log;
        EXPECT_EQ(p.mLineAt(p.mGetLength()), c.line + 1) << c.text;
    }
    UUTextParser fine;
    fine.mSetText("Gain = 2.5\n", 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(fine.mGetNumber("Gain", 0), 2.5);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // Text that was set directly has no path, so "(text)" takes its place in messages.
    EXPECT_EQ(fine.mWhere(0), "(text):1");
}

TEST(UUTextParserTest, KeysAreMatchedAnywhereInALine)
{
    UUTextParser p;
    p.mSetText("Gain = 2\nMaxGain = 5\n", 0);
    // "Gain = " also occurs inside the second line; the lookup returns the occurrence that comes
    // first in the text.
    EXPECT_EQ(p.mGetNumber("Gain", -1), 2.0);
    EXPECT_EQ(p.mGetNumber("MaxGain", -1), 5.0);
    EXPECT_EQ(p.mGetNumber("axGain", -1), 5.0); // a key is any substring before " = "
    EXPECT_EQ(p.mFound(), 1);
}

TEST(UUTextParserTest, MissingKeysGiveTheDefaultAndClearTheFoundFlag)
{
    UUTextParser p;
    p.mSetText("On = 0\nName = Probe\n", 0);
    EXPECT_EQ(p.mGetBool("On", 1), 0);
    EXPECT_EQ(p.mFound(), 1);
    EXPECT_EQ(p.mGetBool("Off", 1), 1);
    // The flag describes the latest lookup only, so it has to be read before the next one. It is
    // also what tells a stored value from an equal default.
    EXPECT_EQ(p.mFound(), 0);
    EXPECT_STREQ(p.mGetString("Missing", "fallback"), "fallback");
    EXPECT_EQ(p.mFound(), 0);
    EXPECT_STREQ(p.mGetString("Name", "fallback"), "Probe");

    UUTextParser empty;
    // A parser that was never given text answers each lookup with the default, and so does a null
    // key.
    EXPECT_EQ(empty.mGetNumber("Gain", 7.5), 7.5);
    EXPECT_STREQ(empty.mGetString(nullptr, "d"), "d");
}

TEST(UUTextParserTest, CarriageReturnsStayInStringValuesOnly)
{
    UUTextParser p;
    p.mSetText("Gain = 2.5\r\nOn = 1\r\nName = Probe\r\n", 0);
    // A string value runs up to the LF, so the CR of a Windows line ending stays in it. Callers
    // that compare or show such values have to expect it; numbers and flags read correctly despite
    // it.
    EXPECT_STREQ(p.mGetString("Name", ""), "Probe\r");
    EXPECT_EQ(p.mGetNumber("Gain", 0), 2.5);
    EXPECT_EQ(p.mGetBool("On", 0), 1);
}

TEST(UUTextParserTest, StringValuesAreCutAndBracedValuesMayBeLong)
{
    const std::string longValue(600, 'v');
    UUTextParser p;
    p.mSetText(("Short = " + longValue + "\nBlock = {" + longValue + "}\n").c_str(), 0);
    // mGetString cuts the value to 255 characters without a sign of it. mGetString2 takes what
    // stands between the braces, without them, and returns all 600 characters.
    EXPECT_EQ(std::string(p.mGetString("Short", "")), longValue.substr(0, 255));
    EXPECT_EQ(std::string(p.mGetString2("Block", "")), longValue);
    EXPECT_STREQ(p.mGetString2("None", "dflt"), "dflt");
}

TEST(UUTextParserTest, SearchesMoveThePosition)
{
    UUTextParser p;
    p.mSetText("{a{b}c}d", 0);
    // Starting at 1 puts the outer opening brace behind the position. The brace at 2 opens a
    // nested level that the one at 4 closes, so the match is the one at 6, and the position moves
    // just past it to 7.
    p.mSetPos(1);
    const char* closer = p.mFindStringConsiderNesting("}", "{");
    ASSERT_NE(closer, nullptr);
    EXPECT_EQ(closer - p.mGetTextPtr(), 6);
    EXPECT_EQ(p.mGetPos(), 7);
    EXPECT_EQ(p.mFindStringConsiderNesting("}", "{"), nullptr);

    p.mSetText("abcabc", 0);
    // The position was 7 before, beyond this shorter text, so finding "bc" at 1 shows that new
    // text starts again from the front.
    EXPECT_NE(p.mFindString("bc"), nullptr);
    EXPECT_EQ(p.mGetPos(), 3);
    EXPECT_EQ(p.mFindString("zz"), nullptr);
    EXPECT_EQ(p.mGetPos(), 3);
    p.mSetPos(5);
    ASSERT_NE(p.mFindStringGoingBackwards("abc"), nullptr);
    EXPECT_EQ(p.mGetPos(), 3);
    EXPECT_EQ(p.mFindStringGoingBackwards("zz"), nullptr);
    // A failed backward search ends at 0, whereas the failed forward search above left the
    // position at 3.
    EXPECT_EQ(p.mGetPos(), 0);

    // Positions outside the text are refused; the class's filter drops the code.
    EXPECT_EQ(p.mSetPos(6), 0);
    EXPECT_EQ(p.mGetPos(), 0);
}

TEST(UUTextParserTest, StringBetweenAndTagData)
{
    UUTextParser p;
    p.mSetText("<a><name>Probe</name></a>", 0);
    char buffer[64];
    // The maximum does not count the closing zero, so a buffer of 64 takes at most 63 characters.
    EXPECT_EQ(p.mGetTagData("name", buffer, 63), 0);
    EXPECT_STREQ(buffer, "Probe");
    // The start is that of the content, not of the tag: "<a>" takes 0 to 2 and "<name>" 3 to 8, so
    // "Probe" begins at 9.
    EXPECT_EQ(p.mGetLastStart(), 9);

    p.mSetPos(0);
    EXPECT_EQ(p.mGetStringBetween("<name>", "</name>", buffer, 3), 0);
    EXPECT_STREQ(buffer, "Pro"); // at most the maximum

    p.mSetPos(0);
    // A failed search leaves nothing old behind: the buffer becomes empty and the last start
    // becomes -1.
    EXPECT_EQ(p.mGetStringBetween("<none>", "</none>", buffer, 63), kUUERR_notFound);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(p.mGetLastStart(), -1);
}

// The range includes from and excludes to, so 1 and 3 in "abcdef" cover "bc". Equal positions
// insert without removing, and the length is a valid position, which is how "g" is appended at 6.
// result is the code that the call returns.
struct ReplaceCase {
    const char* text;
    long from;
    long to;
    const char* replacement;
    long result;
    const char* expected;
};

TEST(UUTextParserTest, ReplacingByPositions)
{
    const ReplaceCase cases[] = {
        {"abcdef", 1, 3, "XY", 0, "aXYdef"},
        {"abcdef", 1, 3, "X", 0, "aXdef"},
        {"abcdef", 0, 6, "", 0, ""},
        {"abcdef", 6, 6, "g", 0, "abcdefg"},
        {"abcdef", -1, 3, "X", kUUERR_invalidIndex, "abcdef"},
        {"abcdef", 3, 1, "X", kUUERR_invalidIndex, "abcdef"},
        {"abcdef", 2, 9, "X", kUUERR_invalidIndex, "abcdef"},
        {"abcdef", 1, 3, nullptr, kUUERR_nilPtr, "abcdef"},
    };
    for (const ReplaceCase& c : cases) {
        UUTextParser p;
        p.mSetText(c.text, 0);
        EXPECT_EQ(p.mReplaceString(c.from, c.to, c.replacement), c.result) << c.text << " " << c.from;
        EXPECT_EQ(textOf(p), c.expected) << c.from << ".." << c.to;
        // The position is checked for successful cases only: it ends right behind the new text,
        // such as 1 + 2 = 3 for "XY". The condition also keeps strlen away from the null
        // replacement.
        if (c.result == 0) {
            EXPECT_EQ(p.mGetPos(), c.from + static_cast<long>(strlen(c.replacement)));
        }
    }
}

TEST(UUTextParserTest, ReplacingByMarkersAndSearches)
{
    UUTextParser p;
    p.mSetText("x[ab]y", 0);
    // The markers are replaced along with the text between them, so nothing is left for a second
    // call to find.
    EXPECT_EQ(p.mReplaceTextBetween("[", "]", "Z"), 0);
    EXPECT_EQ(textOf(p), "xZy");
    p.mSetPos(0);
    EXPECT_EQ(p.mReplaceTextBetween("[", "]", "Z"), kUUERR_notFound);
    EXPECT_EQ(p.mReplaceTextBetween(nullptr, "]", "Z"), kUUERR_nilPtr);

    p.mSetText("one two one", 0);
    // Only the first match from the position onwards is replaced, and the position stops behind
    // the new text. The next call therefore goes on from 1 and finds "two".
    EXPECT_EQ(p.mReplaceString("one", "1"), 0);
    EXPECT_EQ(textOf(p), "1 two one");
    EXPECT_EQ(p.mGetPos(), 1);
    EXPECT_EQ(p.mReplaceString("two", "2"), 0);
    EXPECT_EQ(p.mReplaceString("zzz", "2"), kUUERR_notFound);
    EXPECT_EQ(p.mReplaceString(nullptr, "2"), kUUERR_nilPtr);
    EXPECT_EQ(textOf(p), "1 2 one");

    p.mSetText("abcdef", 0);
    p.mSetPos(4);
    EXPECT_EQ(p.mReplaceTextBetween(1, 3, "WXYZ"), 0);
    EXPECT_EQ(textOf(p), "aWXYZdef");
    // Unlike mReplaceString, this overload keeps the position on the same character: replacing 2
    // characters by 4 moves it from 4 to 6, still at "e".
    EXPECT_EQ(p.mGetPos(), 6); // moved by the change in length
    EXPECT_EQ(p.mReplaceTextBetween(3, 1, "X"), kUUERR_invalid);
}

TEST(UUTextParserTest, ReplaceAllStopsAfterNineHundredNinetyNineReplacements)
{
    UUTextParser p;
    p.mSetText("a", 0);
    // The new text is searched again, so replacing "a" by "aa" would not end without the limit.
    // Each round adds one character, and 1 + 999 gives 1000. Reaching the limit still returns 0.
    EXPECT_EQ(p.mReplaceAllStrings("a", "aa"), 0);
    EXPECT_EQ(p.mGetLength(), 1000);

    p.mSetText("k=1;k=2;k=3", 0);
    EXPECT_EQ(p.mReplaceAllStrings("k=", "key: "), 0);
    EXPECT_EQ(textOf(p), "key: 1;key: 2;key: 3");
}

TEST(UUTextParserTest, ValueLinesReadBackThroughTheLookups)
{
    UUTextParser p;
    // The first argument has to carry the " = " itself, because it is written unchanged and the
    // lookups need it to find the key.
    p.mAddValue("Name = ", "Probe 1");
    p.mAddValue("Gain = ", 2.25);
    p.mAddValue("Count = ", 12);
    p.mAddValue("On = ", true);
    p.mAddValue_long("Big = ", 1234567890123L);
    EXPECT_EQ(textOf(p), "Name = Probe 1\nGain = 2.250000\nCount = 12\nOn = 1\nBig = 1234567890123\n");
    EXPECT_STREQ(p.mGetString("Name", ""), "Probe 1");
    EXPECT_EQ(p.mGetNumber("Gain", 0), 2.25);
    EXPECT_EQ(p.mGetBool("On", 0), 1);
    // The number is too large for 32 bits but below 2 to the power of 53, so a double holds it
    // exactly and the comparison can be strict.
    EXPECT_EQ(p.mGetNumber("Big", 0), 1234567890123.0);
}

TEST(UUTextParserTest, TextGrowsAndInsertsAtThePosition)
{
    UUTextParser p;
    std::string expected;
    for (int i = 0; i < 3000; ++i) {
        p.mAddText("0123456789", 10);
        expected += "0123456789";
    }
    EXPECT_EQ(textOf(p), expected);
    p.mSetPos(5);
    p.mInsertText("<>", 2);
    EXPECT_EQ(p.mGetPos(), 7);
    EXPECT_EQ(textOf(p).substr(0, 12), "01234<>56789");
    EXPECT_EQ(p.mAddText(nullptr, 3), 0);
    EXPECT_EQ(p.mAddText("x", 0), 0);
    // 3000 pieces of 10 characters and the 2 inserted ones make 30002, so the null text and the
    // zero length added nothing.
    EXPECT_EQ(p.mGetLength(), 30002);

    char out[8];
    p.mGetText(out, 7);
    EXPECT_STREQ(out, "01234<>");
}

TEST(UUTextParserTest, SmallXmlDocument)
{
    UUTextParser p;
    p.mStartXML();
    p.mOpenTag("a", nullptr);
    p.mAddString("x");
    p.mCloseTag();
    EXPECT_EQ(textOf(p), "<?xml version='1.0' encoding='utf-8' ?>\n\n<a>x\n</a>\n");
}

TEST(UUTextParserTest, NestedXmlWithAttributesCommentsAndIndent)
{
    UUTextParser p;
    // The header and the tab have to be set first, because mStartXML writes the header at once.
    p.mSetXMLHeader("<?xml version='1.0'?>");
    p.mSetTab("  ");
    p.mStartXML();
    p.mOpenTag("calibration", "version=\"2\"");
    // mOpenTag adds no line break of its own, so text can follow directly as in "<white>6500". A
    // tag that holds other tags needs this call.
    p.mAddLF();
    p.mAddComment("white point");
    p.mOpenTag("white", nullptr);
    p.mAddDouble(6500);
    p.mCloseTag();
    p.mOpenTag("gamma", nullptr);
    p.mAddLong(-2);
    p.mCloseTag();
    p.mOpenTag("on", nullptr);
    p.mAddBoolean(false);
    // Two tags are still open here, "on" and "calibration". mEndXML closes them from the inside
    // out and then adds one more line break.
    p.mEndXML();
    EXPECT_EQ(textOf(p),
              "<?xml version='1.0'?>\n\n"
              "<calibration version=\"2\">\n"
              "<!-- white point -->\n"
              "  <white>6500.000000</white>\n"
              "  <gamma>-2</gamma>\n"
              "  <on>false</on>\n"
              "\n" // the outermost tag closes on a line of its own
              "</calibration>\n\n");
    EXPECT_EQ(p.mGetDepth(), 0);
    EXPECT_EQ(p.mCloseTag(), 0); // underflow: the class's filter drops the code
    EXPECT_EQ(p.mGetDepth(), 0);
}

TEST(UUTextParserTest, TheThirtyThirdNestedTagWritesNothing)
{
    UUTextParser p;
    p.mStartXML();
    for (int i = 0; i < 32; ++i)
        p.mOpenTag("t", nullptr);
    const std::string before = textOf(p);
    p.mOpenTag("deeper", "a=\"1\"");
    EXPECT_EQ(textOf(p), before);
    // The refused tag does not raise the depth, so a caller that still paired it with mCloseTag
    // would close one of the outer tags instead.
    EXPECT_EQ(p.mGetDepth(), 32);
    p.mEndXML();
    EXPECT_EQ(p.mGetDepth(), 0);
    EXPECT_EQ(textOf(p).find("deeper"), std::string::npos);
}

TEST(UUTextParserTest, FilesAreReadAndReplacedWhole)
{
    TempDir dir;
    const std::string path = (dir.path() / "out.txt").string();
    UUTextParser p;
    p.mAddValue("Name = ", "Probe");
    EXPECT_EQ(p.mWriteTextToFile(path.c_str(), nullptr), 0);
    EXPECT_EQ(lumivane_test::readFile(path), "Name = Probe\n");

    UUTextParser q;
    EXPECT_EQ(q.mSetText(path.c_str()), 0);
    EXPECT_STREQ(q.mGetString("Name", ""), "Probe");
    // A missing file also returns 0, but the text loaded before is gone. Callers have to look at
    // the length to notice it.
    EXPECT_EQ(q.mSetText((dir.path() / "missing.txt").string().c_str()), 0);
    EXPECT_EQ(q.mGetLength(), 0);
}

TEST(UUTextParserTest, AFailedWriteIsReportedAndLeavesNothingBehind)
{
    TempDir dir;
    UUTextParser p;
    p.mAddString("data");
    const std::string inMissingFolder = (dir.path() / "no" / "out.txt").string();
    EXPECT_LT(p.mWriteTextToFile(inMissingFolder.c_str(), nullptr), 0);
    EXPECT_EQ(p.mWriteTextToFile(nullptr, nullptr), kUUERR_nilPtr);

    // A target that is a folder is not replaced, and no temporary file stays beside it.
    std::filesystem::create_directory(dir.path() / "folder");
    EXPECT_NE(p.mWriteTextToFile((dir.path() / "folder").string().c_str(), nullptr), 0);
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "folder"));
    // The single entry is the folder itself. It also shows that the failed write did not create
    // the missing folder "no".
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

std::string toBase64(const std::string& bytes)
{
    UUTextParser p;
    Ptr text = nullptr;
    long length = -1;
    // The result is a zero-terminated block that the caller frees. A null block would turn into
    // "<null>", whose 6 characters would not match the length, so it cannot pass unnoticed.
    EXPECT_EQ(p.mConvertToBase64(bytes.data(), static_cast<long>(bytes.size()), &text, &length), 0);
    std::string out = text ? std::string(text) : "<null>";
    EXPECT_EQ(static_cast<long>(out.size()), length);
    DisposePtr(text);
    return out;
}

std::string fromBase64(const std::string& text, long n = -1)
{
    UUTextParser p;
    Ptr data = nullptr;
    long length = -1;
    EXPECT_EQ(p.mConvertFromBase64(text.data(), n < 0 ? static_cast<long>(text.size()) : n, &data, &length), 0);
    // Decoded data may hold zero bytes, so the string is built with the length and not up to the
    // first zero.
    std::string out = data ? std::string(data, length) : "<null>";
    DisposePtr(data);
    return out;
}

TEST(UUTextParserTest, Base64Examples)
{
    // One byte fills two characters and two signs of padding: the bits 01001101 split into 010011,
    // which is T, and 01 filled up to 010000, which is Q.
    EXPECT_EQ(toBase64("M"), "TQ==");
    EXPECT_EQ(toBase64(""), "");
    EXPECT_EQ(toBase64("Ma"), "TWE=");
    EXPECT_EQ(toBase64("Man"), "TWFu");
    EXPECT_EQ(fromBase64("TWFu"), "Man");
    EXPECT_EQ(fromBase64("TWE="), "Ma");
    EXPECT_EQ(fromBase64("TQ==TWFu"), "M");      // decoding stops at the first '='
    EXPECT_EQ(fromBase64("TWFuTWFu", 4), "Man"); // only characters within n are read
}

TEST(UUTextParserTest, Base64RoundTripOfEveryByteValue)
{
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    const std::string text = toBase64(bytes);
    // 256 bytes make 85 groups of three and one byte over, so 86 groups of four characters: 344.
    EXPECT_EQ(text.size(), 344u);
    EXPECT_EQ(fromBase64(text), bytes);
}

// The skipped bytes fall inside a group as well as between groups, so decoding has to gather four
// valid characters however far apart they are. The literal is split after \xff because the F that
// follows is a hex digit and would be read as part of the escape.
TEST(UUTextParserTest, Base64DecodingSkipsBytesOutsideTheAlphabet)
{
    // Bytes of 128 and above, line breaks and blanks are not part of the alphabet.
    EXPECT_EQ(fromBase64("TW\xff"
                         "Fu\r\n\x80TWFu \xc3\xa9"),
              "ManMan");
}

} // namespace
