// The UU file object on real files in a temporary folder: codes, create/open/read/write,
// type sniffing, the line reader, copying, rename, move, delete, folders and dates.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "foundation/UniversalUtilities/UUFile.h"
#include "support/testSupport.h"

namespace fs = std::filesystem;
using lumivane_test::readFile;
using lumivane_test::TempDir;

namespace {

// Lets every code through and keeps the diagnostic texts, as the plug-in classes do.
class StrictFile : public UUFile {
public:
    // A plain UUFile returns 0 for codes that go through mError. Tests that must see such a code
    // use this class instead.
    long mError(long code) override { return code; }
    // The text is copied into a string, so it stays readable after the caller's buffer has gone.
    void mDebugMessage(const char* text) override { messages.push_back(text); }
    std::vector<std::string> messages;
};

TEST(UUFileTest, ErrnoValuesMapToTheLibrarysFileSystemCodes)
{
    // Several errno values share a code: ENOSPC and EDQUOT, EBUSY and ENOTEMPTY, EACCES and EPERM.
    // The original errno cannot be recovered from the result.
    const std::pair<int, long> cases[] = {
        {0, 0},         {ENOENT, -43},         {ENOSPC, -34},    {EDQUOT, -34},  {EIO, -36},    {EMFILE, -42},
        {EROFS, -44},   {EBUSY, -47},          {ENOTEMPTY, -47}, {EEXIST, -48},  {EINVAL, -50}, {ENOTDIR, -120},
        {EXDEV, -1303}, {ENAMETOOLONG, -1410}, {EACCES, -5000},  {EPERM, -5000}, {EBADF, -38},  {ESPIPE, -40},
        {ENOMEM, 7003}, {EPROTO, -36}, // anything unlisted is an I/O error
    };
    for (const auto& [err, code] : cases)
        EXPECT_EQ(UUFile_CodeFromErrno(err), code) << err;
}

TEST(UUFileTest, CreateKeepsAnExistingFileAndWritesGoWhereThePositionIs)
{
    TempDir dir;
    auto path = dir.write("data.bin", std::string(100, 'a'));
    UUFile file;
    file.mUse(path.c_str());
    // The file already holds 100 bytes, and mCreate must succeed without emptying it, or the
    // contents compared at the end would be gone.
    EXPECT_EQ(file.mCreate(), 0);
    ASSERT_EQ(file.mOpenRW(), 0);
    // The position is 0 after opening, so this overwrites the first ten bytes and does not append.
    EXPECT_EQ(file.mWrite("0123456789", 10), 0);
    EXPECT_EQ(file.mSetPos(50), 0);
    EXPECT_EQ(file.mWrite("Z", 1), 0);
    long size = 0;
    EXPECT_EQ(file.mGetEOF(&size), 0);
    // Both writes stayed inside the existing data, so the length is unchanged: 10 + 40 + 1 + 49 =
    // 100.
    EXPECT_EQ(size, 100);
    EXPECT_EQ(file.mClose(), 0);
    std::string expected = "0123456789" + std::string(40, 'a') + "Z" + std::string(49, 'a');
    EXPECT_EQ(readFile(path), expected);

    file.mUse((dir.path() / "new.bin").c_str());
    EXPECT_EQ(file.mCreate(), 0);
    EXPECT_EQ(fs::file_size(dir.path() / "new.bin"), 0u);
}

TEST(UUFileTest, CreateAndOpenReportWhatWentWrong)
{
    TempDir dir;
    StrictFile file;
    // The parent folder does not exist. Creating reports that the folder is missing, while both
    // ways of opening report only that the file was not found.
    file.mUse((dir.path() / "missing" / "x.bin").c_str());
    EXPECT_EQ(file.mCreate(), kUUOSErr_dirNotFound);
    EXPECT_EQ(file.mOpenR(), kUUERR_notFound);
    EXPECT_EQ(file.mOpenRW(), kUUERR_notFound);
    file.mUse(dir.str().c_str()); // a folder has no data to open
    EXPECT_EQ(file.mOpenR(), kUUOSErr_param);

    auto path = dir.write("ro.bin", "abc");
    file.mUse(path.c_str());
    ASSERT_EQ(file.mOpenR(), 0);
    // The file is open for reading only, so a write and a change of length must both be refused.
    // The last check confirms that neither touched the data.
    EXPECT_EQ(file.mWrite("x", 1), kUUOSErr_writePermissions);
    EXPECT_EQ(file.mSetEOF(0), kUUOSErr_writePermissions);
    char buffer[8] = {};
    // The 3 bytes that exist are still delivered along with the end-of-file code. The zeroed
    // buffer supplies the NUL for the comparison.
    EXPECT_EQ(file.mRead(buffer, 5), kUUOSErr_eof); // asked past the end
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(file.mSetPos(-1), kUUOSErr_position);
    file.mClose();
    EXPECT_EQ(readFile(path), "abc");
}

TEST(UUFileTest, ExistsOpensForReadingAndLeavesTheFileClosed)
{
    TempDir dir;
    auto path = dir.write("here.txt", "x");
    UUFile file;
    file.mUse("/bound/before");
    EXPECT_EQ(file.mExists(""), 0);
    EXPECT_STREQ(file.mGetPath(), "/bound/before"); // "" does not rebind
    // A path that is not empty becomes the new binding, so the object now refers to the file that
    // was asked about.
    EXPECT_EQ(file.mExists(path.c_str()), 1);
    EXPECT_STREQ(file.mGetPath(), path.c_str());
    ASSERT_EQ(file.mOpenR(), 0);
    // Null asks about the bound path. The check closes the file even though it was open before, so
    // a caller has to open it again before reading on.
    EXPECT_EQ(file.mExists(nullptr), 1);
    EXPECT_EQ(file.mIsOpen(), 0);
    EXPECT_EQ(file.mExists((dir.path() / "nope").c_str()), 0);
    // A folder gives 0, in line with mOpenR refusing one. mFolderExists is the call for folders.
    EXPECT_EQ(file.mExists(dir.str().c_str()), 0);
}

struct TypeCase {
    const char* name;
    std::string bytes;
    short type;
};

TEST(UUFileTest, FileTypeFromSignatureThenExtension)
{
    // The padding makes the short signatures long enough to be examined; "MM" alone would be only
    // 2 bytes.
    const std::string pad(12, '\0');
    // Strings with a zero byte inside are built with an explicit length, as they would end at that
    // byte otherwise. The literal before "Exif" is split because E is a hex digit and would be
    // read as part of \x10. The files with a signature are named .bin so that the extension cannot
    // help, and the plain text ones depend on the extension alone, whose case does not matter.
    const TypeCase cases[] = {
        {"a.bin", "MM" + pad, kUUFileType_TIFF},
        {"b.bin", "II*" + pad, kUUFileType_TIFF},
        {"c.bin", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF", 10) + pad, kUUFileType_JPEG},
        {"d.bin",
         std::string("\xFF\xD8\xFF\xE1\0\x10"
                     "Exif",
                     10) +
             pad,
         kUUFileType_JPEG},
        {"e.bin", "%PDF-1.7" + pad, kUUFileType_PDF},
        {"f.bin", "*SIF" + pad, kUUFileType_SIF},
        {"g.bin", "8BPS" + pad, kUUFileType_Photoshop},
        {"h.TIFF", "plain text", kUUFileType_TIFF},
        {"i.Jpeg", "plain text", kUUFileType_JPEG},
        {"j.eps", "plain text", kUUFileType_EPS},
        {"k.ps", "plain text", kUUFileType_PostScript},
        {"l.psd", "plain text", kUUFileType_Photoshop}, // .ps does not match .psd
        {"m.png", "plain text", kUUFileType_PNG},
        {"n.siff", "plain text", kUUFileType_SIF},
        {"o.txt", "plain text", kUUFileType_unknown},
        {"p", "plain text", kUUFileType_unknown},
        {"q.tif", "MM short", kUUFileType_unknown}, // 9 bytes: too short for anything
    };
    TempDir dir;
    for (const TypeCase& c : cases) {
        auto path = dir.write(c.name, c.bytes);
        UUFile file;
        EXPECT_EQ(file.mDetermineFileType(path.c_str()), c.type) << c.name;
        // The method opened the file itself, so it must close it again.
        EXPECT_EQ(file.mIsOpen(), 0);
    }
    UUFile file;
    EXPECT_EQ(file.mDetermineFileType((dir.path() / "missing.tif").c_str()), kUUFileType_unknown);

    // An open file is examined whatever the argument says.
    file.mUse((dir.path() / "a.bin").c_str());
    ASSERT_EQ(file.mOpenR(), 0);
    // The argument names the PDF, but the open TIFF is what gets examined, and it is left open for
    // its user.
    EXPECT_EQ(file.mDetermineFileType((dir.path() / "e.bin").c_str()), kUUFileType_TIFF);
    EXPECT_EQ(file.mIsOpen(), 1);
}

TEST(UUFileTest, ReadIntoNewPointerGivesANulTerminatedZeroPaddedBlock)
{
    TempDir dir;
    auto path = dir.write("whole.txt", "hello");
    UUFile file;
    file.mUse(path.c_str());
    Ptr block = nullptr;
    long size = -1;
    EXPECT_EQ(file.mReadIntoNewPointer(&block, &size), 0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, 5);
    // Nine bytes are compared: the 5 of the text and 4 zeros after it. The zeros are not part of
    // the reported size, so the block can be used as a C string.
    EXPECT_EQ(std::memcmp(block, "hello\0\0\0\0", 9), 0);
    EXPECT_EQ(file.mIsOpen(), 0);
    // The block belongs to the caller, who has to release it with DisposePtr.
    DisposePtr(block);

    // Nothing there: the root filter lets the sequence go on to an empty block.
    StrictFile quiet;
    quiet.mUse((dir.path() / "none").c_str());
    UUFile missing;
    missing.mUse((dir.path() / "none").c_str());
    // The failed open is filtered to 0, so a caller of a plain UUFile cannot tell a missing file
    // from an empty one. In both cases there is a block to release.
    EXPECT_EQ(missing.mReadIntoNewPointer(&block, &size), 0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(std::memcmp(block, "\0\0\0\0", 4), 0);
    DisposePtr(block);
    // With the code let through, the sequence stops at the failed open. block still held the
    // released pointer from the call before, so finding null shows that the method clears it on
    // failure.
    EXPECT_EQ(quiet.mReadIntoNewPointer(&block, &size), kUUERR_notFound);
    EXPECT_EQ(block, nullptr);
    EXPECT_THAT(quiet.messages, testing::Contains(testing::HasSubstr("error opening file")));
}

// rows is the capacity given to the reader and count the number it should report. texts may list
// more rows than count, since a row can hold text without being counted.
struct LinesCase {
    std::string bytes;
    long rows;
    long count;
    std::vector<std::string> texts; // rows[0..] as left by the reader
};

TEST(UUFileTest, ReadLinesSkipsEmptyLinesAndCountsOnlyEndedRows)
{
    const std::string longLine(600, 'L');
    // In the first case "c" has no line end, so it is stored in the third row but count stays 2.
    // In the fifth the 600-character line keeps its first 511 characters, is not counted and ends
    // the reading, so "y" never appears.
    const LinesCase cases[] = {
        {"a\r\n\r\nb\nc", 10, 2, {"a", "b", "c", ""}},
        {"a\r\n\r\nb\nc", 1, 1, {"a"}},
        {"\n\n\r", 3, 0, {"", "", ""}},
        {"one\rtwo\r", 2, 2, {"one", "two"}},
        {"x\n" + longLine + "\ny\n", 5, 1, {"x", longLine.substr(0, 511), ""}},
        {"", 2, 0, {"", ""}},
    };
    TempDir dir;
    for (const LinesCase& c : cases) {
        auto path = dir.write("lines.txt", c.bytes);
        UUFile file;
        file.mUse(path.c_str());
        // The rows are one block of kUUFileLineSize bytes each, filled with 'J' so that a row
        // expected to be empty must have been cleared by the reader.
        std::vector<char> storage(static_cast<size_t>(c.rows) * kUUFileLineSize, 'J');
        // Casting to a pointer to whole rows makes rows[i] step by one line buffer.
        auto* rows = reinterpret_cast<char(*)[kUUFileLineSize]>(storage.data());
        long count = -1;
        EXPECT_EQ(file.mReadLines(c.rows, rows, &count), 0);
        EXPECT_EQ(count, c.count) << c.bytes.substr(0, 20);
        for (size_t i = 0; i < c.texts.size(); ++i)
            EXPECT_EQ(std::string(rows[i]), c.texts[i]) << c.bytes.substr(0, 20) << " row " << i;
    }
}

TEST(UUFileTest, CopyDataFromFileAppendsTheSourceRange)
{
    TempDir dir;
    auto from = dir.write("from.bin", "0123456789");
    auto to = dir.write("to.bin", "");
    UUFile source;
    source.mUse(from.c_str());
    ASSERT_EQ(source.mOpenR(), 0);
    UUFile target;
    target.mUse(to.c_str());
    ASSERT_EQ(target.mOpenRW(), 0);
    // Offset 2 and length 3 copy "234". The next copy follows at the target's current position,
    // which gives "234" and then all ten digits.
    EXPECT_EQ(target.mCopyDataFromFile(&source, 2, 3), 0);
    EXPECT_EQ(target.mCopyDataFromFile(&source, 0, 0), 0); // below 1: the whole file
    // The target is closed before its contents are read back by path.
    target.mClose();
    EXPECT_EQ(readFile(to), "2340123456789");

    StrictFile strict;
    EXPECT_EQ(strict.mCopyDataFromFile(nullptr, 0, 1), kUUERR_invalidObject);
}

TEST(UUFileTest, RenameInPlaceNeverReplacesAndTakesOnlyBareNames)
{
    TempDir dir;
    auto path = dir.write("old.txt", "old");
    dir.write("taken.txt", "taken");
    StrictFile file;
    file.mUse(path.c_str());
    // A bare POSIX rename would replace "taken.txt" without a word, so the method has to find the
    // existing file and refuse.
    EXPECT_EQ(file.mRename("taken.txt"), kUUOSErr_duplicateFileName);
    EXPECT_EQ(readFile(dir.path() / "taken.txt"), "taken");
    // A separator or a dot name would lead out of the file's own folder or name no file at all, so
    // these are refused before anything is renamed.
    for (const char* bad : {"", ".", "..", "../escape.txt", "sub/x.txt"})
        EXPECT_EQ(file.mRename(bad), kUUOSErr_badName) << bad;
    // 256 characters are one more than the 255 a name may have.
    EXPECT_EQ(file.mRename(std::string(256, 'n').c_str()), kUUOSErr_nameTooLong);
    EXPECT_THAT(file.messages, testing::Contains(testing::StartsWith("rename ")));

    EXPECT_EQ(file.mRename("new.txt"), 0);
    EXPECT_EQ(readFile(dir.path() / "new.txt"), "old");
    EXPECT_FALSE(fs::exists(path));
    // The binding still names "old.txt", which has gone, and renaming nothing returns 0 even in
    // this unfiltered class. To go on with the renamed file, bind its new path first.
    EXPECT_EQ(file.mRename("again.txt"), 0); // nothing at the bound path any more
}

TEST(UUFileTest, MoveToFolderCopiesThenDeletes)
{
    TempDir dir;
    fs::create_directory(dir.path() / "dest");
    auto path = dir.write("move.bin", std::string("\0\1\2move", 7));
    // The 50 bytes already there must be cut as well as overwritten. Otherwise 43 of them would
    // follow the 7 that are moved.
    dir.write("dest/move.bin", std::string(50, 'o')); // longer file already there
    UUFile file;
    file.mUse(path.c_str());
    EXPECT_EQ(file.mMoveToFolder((dir.path() / "dest").c_str()), 0);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(readFile(dir.path() / "dest" / "move.bin"), std::string("\0\1\2move", 7));

    // Into its own folder: nothing to do, nothing lost.
    file.mUse((dir.path() / "dest" / "move.bin").c_str());
    // Source and target are the same path here. Copying and then deleting would destroy the only
    // copy.
    EXPECT_EQ(file.mMoveToFolder((dir.path() / "dest").c_str()), 0);
    EXPECT_EQ(readFile(dir.path() / "dest" / "move.bin"), std::string("\0\1\2move", 7));
}

// Out of memory for the whole-file block, as the platform would give it.
class NoMemoryFile : public UUFile {
public:
    long mReadIntoNewPointer(Ptr* block, long* size) override
    {
        *block = nullptr;
        *size = 0;
        // This goes through the root filter, so the caller receives 0 and only the null block
        // shows that the read failed. mMoveToFolder must check the block and must not rely on the
        // return value.
        return mError(kUUERR_memFull);
    }
};

TEST(UUFileTest, MoveToFolderKeepsTheSourceWhenTheCopyFails)
{
    TempDir dir;
    fs::create_directory(dir.path() / "dest");
    auto path = dir.write("keep.txt", "precious");

    NoMemoryFile noMemory;
    noMemory.mUse(path.c_str());
    // Moving reports its failure directly even on a class that filters codes, because the caller
    // has to know whether the source is still there.
    EXPECT_EQ(noMemory.mMoveToFolder((dir.path() / "dest").c_str()), kUUERR_memFull);
    EXPECT_EQ(readFile(path), "precious");
    EXPECT_FALSE(fs::exists(dir.path() / "dest" / "keep.txt")); // no empty copy left

    UUFile file;
    file.mUse(path.c_str());
    EXPECT_EQ(file.mMoveToFolder((dir.path() / "nowhere").c_str()), kUUOSErr_dirNotFound);
    // A folder with the file's name takes the target path, so the copy cannot be opened. The
    // source is deleted only after a good copy, and here it has to survive.
    fs::create_directory(dir.path() / "dest" / "keep.txt"); // a folder in the way
    EXPECT_EQ(file.mMoveToFolder((dir.path() / "dest").c_str()), kUUOSErr_param);
    EXPECT_EQ(readFile(path), "precious");
}

TEST(UUFileTest, MoveUniquelyRenamesFirstWhenTheNameIsTaken)
{
    TempDir dir;
    fs::create_directory(dir.path() / "dest");
    dir.write("dest/r.txt", "there");
    auto path = dir.write("r.txt", "mine");
    UUFile file;
    file.mUse(path.c_str());
    // The source is first renamed to "r 1.txt" in its own folder and then moved under that name.
    // That is why neither name may be left in the source folder, while the file already in dest
    // keeps its contents.
    EXPECT_EQ(file.mMoveUniquelyToFolder((dir.path() / "dest").c_str()), 0);
    EXPECT_EQ(readFile(dir.path() / "dest" / "r.txt"), "there");
    EXPECT_EQ(readFile(dir.path() / "dest" / "r 1.txt"), "mine");
    EXPECT_FALSE(fs::exists(dir.path() / "r.txt"));
    EXPECT_FALSE(fs::exists(dir.path() / "r 1.txt"));
}

TEST(UUFileTest, DeleteReportsFailureAfterRetryingABusyFolder)
{
    TempDir dir;
    auto path = dir.write("gone.txt", "x");
    UUFile file;
    file.mUse(path.c_str());
    EXPECT_EQ(file.mDelete(), 0);
    EXPECT_FALSE(fs::exists(path));
    // The file has just been deleted, and this plain UUFile still reports it as not found, so the
    // codes of mDelete are not filtered.
    EXPECT_EQ(file.mDelete(), kUUERR_notFound);

    fs::create_directory(dir.path() / "empty");
    file.mUse((dir.path() / "empty").c_str());
    // An empty folder is deleted through the same call as a file.
    EXPECT_EQ(file.mDelete(), 0);

    // A folder that still holds a file stays busy: ten more tries, 100 ms apart.
    dir.write("full/inside.txt", "x");
    file.mUse((dir.path() / "full").c_str());
    // The steady clock is not moved by changes of the system time, which could falsify the
    // measured wait.
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(file.mDelete(), kUUOSErr_fileBusy);
    // Ten waits of 100 ms make about 1000 ms. The bound of 900 leaves some slack and still fails
    // if the retries are skipped.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
    EXPECT_TRUE(fs::exists(dir.path() / "full" / "inside.txt"));
}

TEST(UUFileTest, CreateFolderMakesASearchableFolderAndReportsFailure)
{
    TempDir dir;
    UUFile folder;
    // The path ends in a separator, which creating and checking a folder both have to accept.
    folder.mUse((dir.path() / "Display 1/").c_str());
    EXPECT_EQ(folder.mFolderExists(), 0);
    EXPECT_EQ(folder.mCreateFolder(), 0);
    EXPECT_EQ(folder.mFolderExists(), 1);
    struct stat st {};
    ASSERT_EQ(stat((dir.path() / "Display 1").c_str(), &st), 0);
    // Only the owner's read, write and search bits are compared, as the others depend on the
    // process's umask. Without the search bit no file could be created inside.
    EXPECT_EQ(st.st_mode & 0700, 0700u);
    EXPECT_EQ(folder.mCreateFolder(), 0); // already there

    // Files can be made inside it, as the display code does next.
    UUFile settings;
    settings.mUse((dir.path() / "Display 1").c_str(), "Settings");
    EXPECT_EQ(settings.mCreate(), 0);

    folder.mUse((dir.path() / "a" / "b").c_str());
    // Only the last folder of a path is made. "a" is missing, so the call fails instead of
    // creating both.
    EXPECT_EQ(folder.mCreateFolder(), kUUOSErr_dirNotFound);
    auto file = dir.write("plain", "x");
    folder.mUse(file.c_str());
    // A plain file in the way is an error, whereas a folder that already exists gave 0 above.
    // mFolderExists likewise returns 0 for the file.
    EXPECT_EQ(folder.mCreateFolder(), kUUOSErr_duplicateFileName);
    EXPECT_EQ(folder.mFolderExists(), 0);
}

TEST(UUFileTest, DatesAreInGreenwichTime)
{
    TempDir dir;
    auto path = dir.write("dated.txt", "x");
    struct timespec times[2] = {{0, 0}, {0, 0}};
    // The first entry is the access time and the second the modification time, both in seconds
    // since 1970 UTC. A result in local time would miss the expected hour in zones away from
    // Greenwich.
    times[0].tv_sec = times[1].tv_sec = 1700000000; // 2023-11-14 22:13:20 UTC
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    UUFile file;
    file.mUse(path.c_str());
    UTDateTime created{}, modified{};
    EXPECT_EQ(file.mGetCreationAndModDate(&created, &modified), 0);
    EXPECT_EQ(modified.year, 2023);
    EXPECT_EQ(modified.month, 11);
    EXPECT_EQ(modified.day, 14);
    EXPECT_EQ(modified.hour, 22);
    EXPECT_EQ(modified.minute, 13);
    EXPECT_EQ(modified.second, 20);
    // utimensat cannot set a creation date, so only a lower limit can be checked for it.
    EXPECT_GE(created.year, 2023);
    EXPECT_EQ(file.mGetCreationAndModDate(nullptr, &modified), 0);

    file.mUse((dir.path() / "none").c_str());
    EXPECT_EQ(file.mGetCreationAndModDate(&created, &modified), kUUERR_notFound);
    // modified still held 2023 from the calls before, so a year of 0 shows that the output is
    // cleared when the file is missing.
    EXPECT_EQ(modified.year, 0);
    file.mUse("");
    // An empty binding gives a different code from a bound path with no file behind it.
    EXPECT_EQ(file.mGetCreationAndModDate(&created, &modified), kUUERR_nilPtr);

    // The object is still bound to the empty path, so there is nothing to mark.
    EXPECT_EQ(file.mMarkAsModified(), -1);
    file.mUse(path.c_str());
    EXPECT_EQ(file.mMarkAsModified(), 0);
    file.mGetCreationAndModDate(nullptr, &modified);
    // Marking sets the time to now, which moves the year on from the 2023 set at the start.
    EXPECT_GT(modified.year, 2023);
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    // Only the pointer to the name is kept, so the name must outlive the object. The callers here
    // pass string literals.
    ScopedEnv(const char* name, const std::string& value) : mName(name)
    {
        const char* old = std::getenv(name);
        // This tells a variable that was not set from one set to an empty string, so the
        // destructor can remove the first and restore the second.
        mHad = old != nullptr;
        if (old)
            mOld = old;
        // The old value was copied before this call because setenv may invalidate the pointer that
        // getenv returned. The 1 asks for an existing value to be replaced.
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (mHad)
            setenv(mName, mOld.c_str(), 1);
        else
            unsetenv(mName);
    }

private:
    const char* mName;
    bool mHad = false;
    std::string mOld;
};

TEST(UUFileTest, UserFoldersComeFromHomeAndXdgAndStayWithinTheirBuffers)
{
    TempDir dir;
    ScopedEnv home("HOME", dir.str());
    ScopedEnv data("XDG_DATA_HOME", (dir.path() / "data").string());
    UUFile file;
    char path[UUFile::kProfileFolderSize];
    std::memset(path, 'x', sizeof path);
    // A missing desktop folder is not an error: the call returns 0 and the empty path tells the
    // caller.
    EXPECT_EQ(file.mGetPathToDesktop(path), 0);
    EXPECT_STREQ(path, ""); // no desktop folder
    fs::create_directory(dir.path() / "Desktop");
    file.mGetPathToDesktop(path);
    EXPECT_EQ(std::string(path), dir.str() + "/Desktop");

    // The folder lies under XDG_DATA_HOME and does not exist yet. The call creates it, as the
    // check on the directory below confirms.
    EXPECT_EQ(file.mGetPathToColorSyncUserProfilesFolder(path), 0);
    EXPECT_EQ(std::string(path), dir.str() + "/data/icc");
    EXPECT_TRUE(fs::is_directory(path));
    file.mGetPathToColorSyncFolder(path);
    EXPECT_EQ(std::string(path), dir.str() + "/data/icc");
    file.mGetPathToColorSyncSystemProfilesFolder(path);
    EXPECT_STREQ(path, "/usr/share/color/icc");

    // A home folder too long for the 256-byte desktop output gives an empty path.
    fs::path deep = dir.path();
    // Three components of 100 characters take the path past 255, while each stays within the
    // length allowed for a single name.
    for (int i = 0; i < 3; ++i)
        deep /= std::string(100, 'd');
    // The desktop folder really exists here, so the empty result can only come from the length of
    // the path.
    fs::create_directories(deep / "Desktop");
    // This second object for HOME saves the value set by the first. Locals are destroyed in
    // reverse order, so HOME returns to that value and then to the one from before the test.
    ScopedEnv longHome("HOME", deep.string());
    // The 16 bytes after kUTNameSize are a guard zone, and the 'x' checked at its start shows a
    // write beyond the permitted size.
    char small[kUTNameSize + 16];
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(file.mGetPathToDesktop(small), 0);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(small[kUTNameSize], 'x'); // nothing written past the buffer
}

TEST(UUFileTest, FileListsAreReleasedOnlyWhenOwned)
{
    UUFile file;
    // A non-null owner marks the entries as the list's own. The value 1 is only a marker here,
    // while the block comes from NewPtrClear so that it can really be released.
    UTFile_list owned{reinterpret_cast<void*>(1), 3, NewPtrClear(64)};
    EXPECT_EQ(file.mDisposeFileList(&owned), 0);
    EXPECT_EQ(owned.owner, nullptr);
    EXPECT_EQ(owned.count, 0);
    EXPECT_EQ(owned.entries, nullptr);
    char borrowed[8];
    // The entries are a local array and the owner is null. Releasing them would hand stack memory
    // to the allocator, so the method may only clear the pointer.
    UTFile_list view{nullptr, 1, borrowed};
    EXPECT_EQ(file.mDisposeFileList(&view), 0); // not freed: it is not the list's
    EXPECT_EQ(view.entries, nullptr);
    EXPECT_EQ(file.mListFiles(&view, 0), 0);
    EXPECT_EQ(file.mPickProfile(0, nullptr), kUUERR_notImplemented);
}

} // namespace
