// Path handling of the UU file object: splitting, joining, extensions, escaping, URLs,
// unique names, binding, and paths longer than the old 255-character limits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/UniversalUtilities/UUFile.h"
#include "support/testSupport.h"

namespace {

// The folder is expected with its closing separator, so folder and name together give the path
// back wherever the path has a separator.
struct SplitCase {
    const char* path;
    const char* folder;
    const char* name;
};

TEST(UUFilePathsTest, SplitPathAtTheLastSeparatorOfAnyKind)
{
    // Without a separator the whole input goes to both outputs, as "c.txt" shows. With a separator
    // at the end the name is empty.
    const SplitCase cases[] = {
        {"/a/b/c.txt", "/a/b/", "c.txt"},         {"c.txt", "c.txt", "c.txt"}, {"HD:Folder:file", "HD:Folder:", "file"},
        {"C:\\dir\\f.tif", "C:\\dir\\", "f.tif"}, {"/a/b/", "/a/b/", ""},      {"", "", ""},
    };
    UUFile file;
    for (const SplitCase& c : cases) {
        // Both buffers start with text so that an empty result has to be written, not just left
        // over.
        char folder[kUTPathSize] = "junk";
        char name[kUTNameSize] = "junk";
        EXPECT_EQ(file.mSplitPath(c.path, folder, name), 0);
        EXPECT_STREQ(folder, c.folder) << c.path;
        EXPECT_STREQ(name, c.name) << c.path;
    }
    char folder[kUTPathSize] = "junk";
    // A null path counts as an empty one, and null is accepted for an output that is not wanted.
    file.mSplitPath(nullptr, folder, nullptr);
    EXPECT_STREQ(folder, "");
}

TEST(UUFilePathsTest, SplitPathHandlesPathsBeyond255CharactersUnderALongHome)
{
    // A home folder of 300 characters: the split must still find the real name, and the
    // outputs stay within their buffers.
    std::string folder = "/" + std::string(299, 'h') + "/";
    // The folder has 301 characters and the name 11, so the path is 312 long. That is past 255 but
    // still fits a kUTPathSize buffer.
    std::string path = folder + "Profile.icc";
    UUFile file;
    char outFolder[kUTPathSize];
    char outName[kUTNameSize];
    file.mSplitPath(path.c_str(), outFolder, outName);
    EXPECT_EQ(std::string(outFolder), folder);
    EXPECT_STREQ(outName, "Profile.icc");

    std::string longName(400, 'n'); // no separator: name is cut to its buffer
    // The folder output takes the whole input here too, and its larger buffer holds all 400
    // characters, while the name stops at 255 plus the NUL.
    file.mSplitPath(longName.c_str(), outFolder, outName);
    EXPECT_EQ(std::strlen(outName), 255u);
    EXPECT_EQ(std::strlen(outFolder), 400u);
}

struct JoinCase {
    const char* folder;
    const char* name;
    const char* path;
};

TEST(UUFilePathsTest, MakeFullPathJoinsWithTheFoldersOwnSeparator)
{
    // The separator is taken from the folder text: ':' if it has one, '\\' if it has only that,
    // and '/' for an empty folder. One already at the end is not doubled, and a null name gives
    // the folder with its separator.
    const JoinCase cases[] = {
        {"/a/b", "c", "/a/b/c"},          {"/a/b/", "c", "/a/b/c"}, {"HD:Folder", "c", "HD:Folder:c"},
        {"C:\\dir", "c", "C:\\dir:c"}, // ':' is chosen before '\\'
        {"dir\\sub", "c", "dir\\sub\\c"}, {"", "c", "/c"},          {"/a", nullptr, "/a/"},
    };
    UUFile file;
    for (const JoinCase& c : cases) {
        char path[kUTPathSize];
        file.mMakeFullPath(c.folder, c.name, path);
        EXPECT_STREQ(path, c.path) << c.folder;
    }
}

TEST(UUFilePathsTest, MakeFullPathRefusesAResultThatDoesNotFit)
{
    // The folder has 506 characters. With a separator and the 8 of "name.txt" that makes 515, more
    // than the 511 that fit beside the NUL.
    std::string folder = "/" + std::string(505, 'f');
    UUFile file;
    char path[kUTPathSize] = "junk";
    // The return value is 0 although the join failed, so the empty path is the only sign of it for
    // a caller of a plain UUFile.
    EXPECT_EQ(file.mMakeFullPath(folder.c_str(), "name.txt", path), 0); // filtered
    EXPECT_STREQ(path, "");
    file.mMakeFullPath(folder.c_str(), "abcd", path); // 506 + 1 + 4 = 511: fits
    EXPECT_EQ(std::strlen(path), 511u);
}

TEST(UUFilePathsTest, ExtensionsBelongToTheLastComponentOnly)
{
    // A dot before the last separator does not count, be it '/' or ':'. Only the last dot of the
    // name starts the extension, and a name that begins with its only dot is all extension.
    const std::pair<const char*, const char*> cases[] = {
        {"/a.b/c", ""}, {"/a/c.tar.gz", ".gz"}, {"x.TIF", ".TIF"},
        {"noext", ""},  {"HD:a.b:c", ""},       {"/a/.hidden", ".hidden"},
    };
    UUFile file;
    for (const auto& [path, ext] : cases) {
        char out[kUTPathSize] = "junk";
        file.mGetExtension(path, out);
        EXPECT_STREQ(out, ext) << path;
        char stripped[kUTPathSize];
        std::strcpy(stripped, path);
        file.mStripExtension(stripped);
        // Whatever mGetExtension returns is exactly what mStripExtension removes: "/a/c.tar" and
        // ".gz" give the input again, and "/a/" is left of "/a/.hidden".
        EXPECT_EQ(std::string(stripped) + out, path);
    }
}

TEST(UUFilePathsTest, StripExtensionWithoutPathStripsTheBoundNames)
{
    UUFile file;
    UTFilePath two{};
    std::strcpy(two.path, "/shown/Image.tif");
    std::strcpy(two.fsPath, "/real/img0001.tif");
    file.mUse(&two);
    file.mStripExtension(nullptr);
    // fsPath has a name part here, so the names come from it and not from "Image.tif". Stripping
    // changes both bound names but leaves the path with its extension.
    EXPECT_STREQ(file.mGetName(), "img0001");
    EXPECT_STREQ(file.mGetFSName(), "img0001");
    EXPECT_STREQ(file.mGetPath(), "/real/img0001.tif");
}

TEST(UUFilePathsTest, FixPathEscapesShellCharactersWithinTheBuffer)
{
    UUFile file;
    // Blank, quote, double quote, parenthesis and backslash each get a backslash in front. The
    // work is done in place, so the buffer needs room for the added characters.
    char path[kUTPathSize] = "/My Files/it's (new) \"x\"\\y";
    EXPECT_EQ(file.mFixPath(path), 0);
    EXPECT_STREQ(path, "/My\\ Files/it\\'s\\ \\(new\\)\\ \\\"x\\\"\\\\y");

    char colon[kUTPathSize] = "HD:My Files";
    // A path with ':' as its separator is returned unchanged, blank included.
    file.mFixPath(colon);
    EXPECT_STREQ(colon, "HD:My Files");

    // Fits exactly: 3 characters, 2 blanks -> 5 characters and a NUL.
    char exact[6] = "a b ";
    exact[3] = '\0'; // "a b"
    // The size is passed because this buffer is far smaller than the kUTPathSize ones of the other
    // calls.
    EXPECT_EQ(file.mFixPath(exact, sizeof exact), 0);
    EXPECT_STREQ(exact, "a\\ b");

    // Too long for its buffer: left as it was, reported.
    std::string spaces(300, ' ');
    char longPath[kUTPathSize];
    std::strcpy(longPath, spaces.c_str());
    // Each blank needs two characters, so 300 of them would take 600. The code reaches the caller
    // although this is a plain UUFile, so it does not pass through the root filter.
    EXPECT_EQ(file.mFixPath(longPath), kUUERR_bufferTooSmall);
    EXPECT_EQ(std::string(longPath), spaces);
}

TEST(UUFilePathsTest, PathToURLPercentEncodesReservedAndNonPrintableBytes)
{
    UUFile file;
    const char* path = "/a b/#1%?\x7F\xC3\xA9~ok/Z9";
    // One input byte can become three characters such as "%20", so this holds the URL of a path of
    // up to 64 bytes. mPathToURL is given no size, so the caller has to provide the room.
    char url[3 * 64 + 1];
    file.mPathToURL(path, url);
    // '/' stays as it is, while '~' is encoded. The two bytes of the accented letter are encoded
    // one by one as %C3%A9.
    EXPECT_STREQ(url, "/a%20b/%231%25%3F%7F%C3%A9%7Eok/Z9");
}

TEST(UUFilePathsTest, MakeUniqueFullPathNumbersTheNameUntilItIsFree)
{
    lumivane_test::TempDir dir;
    UUFile file;
    char path[kUTPathSize];
    // A name that is still free is returned without a number.
    file.mMakeUniqueFullPath(dir.str().c_str(), "x.txt", path);
    EXPECT_EQ(std::string(path), dir.str() + "/x.txt");

    dir.write("x.txt", "1");
    dir.write("x 1.txt", "2");
    // "x.txt" and "x 1.txt" are both taken, so the count goes on to 2. The number follows a blank
    // and stands before the extension, which keeps the file's type visible.
    file.mMakeUniqueFullPath(dir.str().c_str(), "x.txt", path);
    EXPECT_EQ(std::string(path), dir.str() + "/x 2.txt");

    dir.write("noext", "");
    file.mMakeUniqueFullPath(dir.str().c_str(), "noext", path);
    EXPECT_EQ(std::string(path), dir.str() + "/noext 1");
}

TEST(UUFilePathsTest, BindingOneWayTwoWaysAndByFolderAndName)
{
    UUFile file;
    // With a single path the fs path is the same as the plain one, and the object does not count
    // as two-form.
    file.mUse("/a/b/c.txt");
    EXPECT_STREQ(file.mGetFolder(), "/a/b/");
    EXPECT_STREQ(file.mGetName(), "c.txt");
    EXPECT_EQ(file.mIsTwoForm(), 0);
    EXPECT_STREQ(file.mGetFSPath(), "/a/b/c.txt");

    UTFilePath two{};
    std::strcpy(two.path, "/shown/a.tif");
    std::strcpy(two.fsPath, "/real/"); // no name part: the plain path is the first
    file.mUse(&two);
    EXPECT_EQ(file.mIsTwoForm(), 1);
    EXPECT_STREQ(file.mGetPath(), "/shown/a.tif");
    EXPECT_STREQ(file.mGetFSPath(), "/real/");

    // Binding by folder and name replaces the earlier pair completely, so the two-form state must
    // go back to 0.
    file.mUse("/f", "n.txt");
    EXPECT_STREQ(file.mGetPath(), "/f/n.txt");
    EXPECT_EQ(file.mIsTwoForm(), 0);
}

TEST(UUFilePathsTest, APathLongerThan511CharactersBindsToNothing)
{
    UUFile file;
    // The object is bound first to show that a path too long clears the old binding. Otherwise the
    // next operation would act on "/before".
    file.mUse("/before");
    std::string tooLong = "/" + std::string(600, 'p');
    file.mUse(tooLong.c_str());
    EXPECT_STREQ(file.mGetPath(), "");
    EXPECT_EQ(file.mCreate(), kUUERR_nilPtr); // nothing to create, rather than a cut name
}

} // namespace
