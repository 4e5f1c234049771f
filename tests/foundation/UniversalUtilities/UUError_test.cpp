// Error texts and messages of the UU library, and the root class's life cycle and filter.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/UniversalUtilities/UUBase.h"
#include "foundation/UniversalUtilities/UUError.h"
#include "foundation/UniversalUtilities/UUFile.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// Restores the process-wide reporter state after each test.
class UUErrorTest : public testing::Test {
protected:
    // gUUError_debugCode and gUUError_appName are globals, so a level or name set by one test
    // would still be in force in the next. Saving both here lets the tests below change them
    // freely.
    void SetUp() override
    {
        savedLevel = gUUError_debugCode;
        // The array is copied as raw bytes, not as a string, so whatever follows the terminating
        // NUL comes back as well. The size comes from savedName, which must therefore stay as
        // large as gUUError_appName.
        std::memcpy(savedName, gUUError_appName, sizeof savedName);
    }
    void TearDown() override
    {
        // TearDown also runs after a failed ASSERT, so a test that stops half way does not leave
        // its level behind.
        gUUError_debugCode = savedLevel;
        std::memcpy(gUUError_appName, savedName, sizeof savedName);
    }
    short savedLevel = 0;
    char savedName[256] = {};
};

// One lookup: the code asked for, the return value expected (1 when there is a text, 0 when not)
// and the exact text left in the buffer.
struct TextCase {
    long code;
    short found;
    const char* text;
};

TEST_F(UUErrorTest, ErrorStringGivesTheTextOfEachKindOfCode)
{
    // The table covers both ends of the 7000 range, the numbers just outside it, gaps inside it
    // and negative system codes. 7000 counts as found with only its number as text, while 12345
    // gives 0 and an empty string.
    const TextCase cases[] = {
        {7000, 1, "7000"},
        {7001, 1, "kUUERR_notImplemented"},
        {7007, 1, "kUUERR_fileNotOpen"},
        {7019, 1, "kUUERR_recordAndStructureSizeMismatch"},
        {7070, 1, "kUUERR_initRegionError"},
        {7071, 0, ""}, // gaps in the table have no text
        {7074, 0, ""},
        {7098, 1, "kUUERR_notApplicable"},
        {7099, 0, ""},
        {6999, 0, ""},
        {-43, 1, "-43 file not found"},
        {-41, 0, ""},
        {-4204, 1, "-4204 a profile must contain a 'cs1 ' tag to be valid"},
        {-5000, 1, "-5000 insufficient access privileges for operation"},
        {0, 0, ""},
        {12345, 0, ""},
    };
    UUError error;
    for (const TextCase& c : cases) {
        char text[kUUErrorStringSize];
        // With 'x' in every byte, a lookup that left the buffer alone or forgot the NUL could not
        // pass. Codes without a text must still write an empty string.
        std::memset(text, 'x', sizeof text);
        EXPECT_EQ(error.mErrorString(c.code, text), c.found) << c.code;
        EXPECT_STREQ(text, c.text) << c.code;
    }
}

TEST_F(UUErrorTest, EveryListedLibraryCodeHasItsNameAsText)
{
    // The header's constants and the reporter's texts come from one list; spot-check that
    // the names line up with their numbers at both ends and in the middle.
    UUError error;
    char text[kUUErrorStringSize];
    // The sum works because mErrorString returns 1 for a code with a text and 0 for one without.
    int withText = 0;
    for (long code = 7001; code <= 7098; ++code)
        withText += error.mErrorString(code, text);
    EXPECT_EQ(withText, 96); // 98 numbers less 7071 and 7074, which are not listed
    error.mErrorString(kUUERR_couldntCreateFolder, text);
    EXPECT_STREQ(text, "kUUERR_couldntCreateFolder");
    EXPECT_EQ(kUUERR_couldntCreateFolder, 7048);
}

struct LevelCase {
    short level;
    bool prints;
};

TEST_F(UUErrorTest, ErrorPrintsOnlyAtDebugLevelsOneToThreeAndAlwaysReturnsTheCode)
{
    // The name is the first word of each printed line, so the pattern below depends on it.
    // TearDown puts the old one back.
    UUError_SetAppName("Calibrator");
    const LevelCase cases[] = {{0, false}, {1, true}, {2, true}, {3, true}, {4, false}, {-1, false}};
    for (const LevelCase& c : cases) {
        UUError error;
        error.mSetDebug(c.level);
        EXPECT_EQ(error.mDebugging(), c.level);
        CaptureStderr();
        // The code comes back whether or not a line was printed, so a caller can return the result
        // of mError directly at any level.
        EXPECT_EQ(error.mError(kUUERR_fileNotOpen), kUUERR_fileNotOpen);
        std::string out = GetCapturedStderr();
        if (c.prints) {
            // MatchesRegex must match the whole output, so a second line would fail too. The last
            // time field has three digits and runs from 000 to 059.
            EXPECT_THAT(out, testing::MatchesRegex("Calibrator [0-9][0-9]:[0-9][0-9]:[0-9][0-9]\\.0[0-5][0-9]: "
                                                   "ERROR: kUUERR_fileNotOpen\n"))
                << c.level;
        } else {
            EXPECT_EQ(out, "") << c.level;
        }
    }
}

TEST_F(UUErrorTest, ErrorWithZeroIsSilentAndCodesWithoutTextAreReportedByNumber)
{
    // Level 2 is one of the printing levels, so silence for code 0 comes from the code and not
    // from the level.
    gUUError_debugCode = 2;
    UUError error;
    CaptureStderr();
    EXPECT_EQ(error.mError(0), 0);
    EXPECT_EQ(GetCapturedStderr(), "");

    // The earlier capture was ended first, because only one stderr capture can be active at a
    // time. All three calls then write into this one.
    CaptureStderr();
    EXPECT_EQ(error.mError(7000), 7000);
    EXPECT_EQ(error.mError(12345), 12345);
    EXPECT_EQ(error.mError(-43), -43);
    std::string out = GetCapturedStderr();
    EXPECT_THAT(out, testing::HasSubstr(": ERROR: 7000\n"));
    // mErrorString has no text for 12345, yet mError still prints its number, so an unlisted code
    // is not lost.
    EXPECT_THAT(out, testing::HasSubstr(": ERROR: 12345\n"));
    EXPECT_THAT(out, testing::HasSubstr(": ERROR: -43 file not found\n"));
}

TEST_F(UUErrorTest, CommonMessagePrintsWhateverTheLevelAndFreeMessageFollowsIt)
{
    gUUError_debugCode = 0;
    UUError_Common common;
    // At level 0 the object's mMessage still prints, as bare text without name or time.
    // UUError_Message stays silent at that level for a text and for null alike.
    CaptureStderr();
    common.mMessage("plain text");
    UUError_Message("not at level 0");
    UUError_Message(nullptr);
    EXPECT_EQ(GetCapturedStderr(), "plain text\n");

    gUUError_debugCode = 1;
    CaptureStderr();
    // Null must also be accepted when printing is on. The check looks at the end of the output,
    // where the next message has to stand.
    UUError_Message(nullptr);
    UUError_Message("shown");
    EXPECT_THAT(GetCapturedStderr(), testing::EndsWith(": shown\n"));
}

TEST_F(UUErrorTest, LongMessagesAreCutAndLongNamesStoredAsTheirFirst255)
{
    std::string longName(300, 'n');
    // 255 characters and the NUL fill the 256 bytes of the name, so 45 of these 300 are dropped.
    UUError_SetAppName(longName.c_str());
    EXPECT_EQ(std::string(gUUError_appName), longName.substr(0, 255));
    // Null leaves the current name in place, so the length is still 255.
    UUError_SetAppName(nullptr);
    EXPECT_EQ(std::strlen(gUUError_appName), 255u);

    UUError_SetAppName("A");
    gUUError_debugCode = 3;
    std::string longText(10000, 't');
    CaptureStderr();
    UUError_Message(longText.c_str());
    std::string out = GetCapturedStderr();
    ASSERT_THAT(out, testing::EndsWith("\n"));
    // The prefix is 16 characters with the one-letter name. With 8191 characters of text and the
    // newline that makes 8208, so the cut applies to the text alone and the line end survives.
    // Only the length is compared, as the clock differs at each run.
    EXPECT_EQ(out.size(), std::string("A 00:00:00.000: ").size() + 8191 + 1);
}

// ---- the root class

// Records what the hooks receive and lets chosen codes through.
class PassingFile : public UUFile {
public:
    // The root version turns each code into 0. Returning it unchanged lets operations that end in
    // mError hand the code to their caller.
    long mError(long code) override
    {
        seen.push_back(code);
        return code;
    }
    void mDebugMessage(const char* text) override { messages.push_back(text); }
    std::vector<long> seen;
    std::vector<std::string> messages;
};

TEST(UUBaseTest, RootFilterDropsEveryCodeSoUnsupportedOperationsReportSuccess)
{
    UUBase base;
    for (long code : {0L, 7001L, 7007L, -43L})
        EXPECT_EQ(base.mError(code), 0);

    UUFile_Common portable;
    // The 0 comes from the root filter, so it does not prove that a file was made or removed.
    // Methods that return a code directly, like mPickProfile below, bypass the filter.
    EXPECT_EQ(portable.mCreate(), 0);
    EXPECT_EQ(portable.mDelete(), 0);
    EXPECT_EQ(portable.mPickProfile(0, nullptr), kUUERR_notImplemented); // direct
    // The fields start non-zero so that the check on year shows the method clears its output even
    // when it is not implemented. Null is accepted for the date not wanted.
    UTDateTime created{1, 2, 3, 4, 5, 6};
    EXPECT_EQ(portable.mGetCreationAndModDate(&created, nullptr), kUUERR_notImplemented);
    EXPECT_EQ(created.year, 0);
    EXPECT_EQ(portable.mFolderExists(), 0);
}

TEST(UUBaseTest, LocalDebugMessagesToggleAndQuery)
{
    UUBase base;
    // The argument 0 switches the messages off and 3 flips them, so the two calls with 3 go from 1
    // to 0 and back. The other values tried here, 2, 7 and -1, only return the current state.
    EXPECT_EQ(base.mDoLocalDebugMessage(2), 1); // on after construction; 2 only asks
    EXPECT_EQ(base.mDoLocalDebugMessage(3), 0);
    EXPECT_EQ(base.mDoLocalDebugMessage(3), 1);
    EXPECT_EQ(base.mDoLocalDebugMessage(0), 0);
    EXPECT_EQ(base.mDoLocalDebugMessage(7), 0);
    base.mInit(0);
    EXPECT_EQ(base.mDoLocalDebugMessage(-1), 1);
    EXPECT_EQ(base.mDebugging(), 0);
}

TEST(UUBaseTest, EachLevelWritesItsNameAndReinitialisingRestoresTheNewState)
{
    UUBase base;
    EXPECT_STREQ(base.mGetClassName(), "UUBase");
    UUFile_Common portable;
    EXPECT_STREQ(portable.mGetClassName(), "UUFile_Common");
    // Base constructors run before derived ones, so the last name written is that of the most
    // derived class.
    UUFile file;
    EXPECT_STREQ(file.mGetClassName(), "UUFile");

    file.mUse("/tmp/x.txt");
    file.mDoLocalDebugMessage(0);
    // The argument 1 limits mInit to the object's own level, so the path and the switched-off
    // messages survive. With 0, as below, the levels beneath are reset too: the path is empty and
    // messages are on again.
    EXPECT_EQ(file.mInit(1), 0); // own level only: the binding belongs to the portable level
    EXPECT_STREQ(file.mGetPath(), "/tmp/x.txt");
    EXPECT_EQ(file.mDoLocalDebugMessage(2), 0);
    EXPECT_EQ(file.mDispose(0), 0);
    EXPECT_EQ(file.mInit(0), 0);
    EXPECT_STREQ(file.mGetPath(), "");
    EXPECT_STREQ(file.mGetClassName(), "UUFile");
    EXPECT_EQ(file.mDoLocalDebugMessage(2), 1);
}

TEST(UUBaseTest, SubclassFilterSeesTheCodesOfOperationsOnAClosedFile)
{
    PassingFile file;
    char byte = 0;
    // No file was bound or opened, so both calls end in mError with the same code, which this
    // class records and passes on.
    EXPECT_EQ(file.mRead(&byte, 1), kUUERR_fileNotOpen);
    EXPECT_EQ(file.mSetPos(0), kUUERR_fileNotOpen);
    UUFile plain;
    // The same failure looks like success here, and byte holds nothing from a file. Callers of a
    // plain UUFile cannot rely on the return value of these operations.
    EXPECT_EQ(plain.mRead(&byte, 1), 0); // the root filter swallows it
    EXPECT_EQ(plain.mWrite(&byte, 1), 0);
    EXPECT_EQ(plain.mFlush(), 0);
    EXPECT_THAT(file.seen, testing::ElementsAre(kUUERR_fileNotOpen, kUUERR_fileNotOpen));
}

} // namespace
