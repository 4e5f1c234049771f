// Splitting, rebuilding and creating paths; folder values.
#include "foundation/qorPathFormat.h"

#include "support/testSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using lumivane_test::TempDir;

namespace {

// One row gives a path and the six texts expected from splitting it. In each row fullPath is
// directory plus fileName, and fileName is baseName plus extension; the query stands outside
// fullPath. A new row should keep to this.
struct SplitCase {
    const char* path;
    const char* directory;
    const char* fullPath;
    const char* fileName;
    const char* baseName;
    const char* extension;
    const char* query;
};

// The last dot starts the extension, so "archive.tar.gz" gives "archive.tar" and ".gz". A last
// component without a dot counts as part of the folder. The last question mark starts the query:
// "a.php?u=1?v=2" keeps "?u=1" in the extension and has the query "?v=2". The local paths name
// folders that are not expected on disk, because an existing folder would change the result.
const SplitCase kSplitCases[] = {
    {"/nonexistent-lv/x/proof.v2/image.tif", "/nonexistent-lv/x/proof.v2/", "/nonexistent-lv/x/proof.v2/image.tif",
     "image.tif", "image", ".tif", ""},
    {"/nonexistent-lv/archive.tar.gz", "/nonexistent-lv/", "/nonexistent-lv/archive.tar.gz", "archive.tar.gz",
     "archive.tar", ".gz", ""},
    {"/nonexistent-lv/x/README", "/nonexistent-lv/x/README", "/nonexistent-lv/x/README", "", "", "", ""},
    {"/nonexistent-lv/x/.hidden", "/nonexistent-lv/x/", "/nonexistent-lv/x/.hidden", ".hidden", "", ".hidden", ""},
    {"C:\\data\\a.icc", "C:/data/", "C:/data/a.icc", "a.icc", "a", ".icc", ""},
    {"http://server/img/a.jpg?x=1&y=2", "http://server/img/", "http://server/img/a.jpg", "a.jpg", "a", ".jpg",
     "?x=1&y=2"},
    {"http://server/a.php?u=1?v=2", "http://server/", "http://server/a.php?u=1", "a.php?u=1", "a", ".php?u=1", "?v=2"},
    {"relative/../up/file.txt", "relative/../up/", "relative/../up/file.txt", "file.txt", "file", ".txt", ""},
    {"", "", "", "", "", "", ""},
};

} // namespace

TEST(qorPathFormat, SplitsPathsAndURLs)
{
    for (const SplitCase& c : kSplitCases) {
        SCOPED_TRACE(c.path);
        qorPathFormat p(c.path);
        EXPECT_EQ(p.mDirectory, c.directory);
        EXPECT_EQ(p.mFullPath, c.fullPath);
        EXPECT_EQ(p.mFileName, c.fileName);
        EXPECT_EQ(p.mBaseName, c.baseName);
        EXPECT_EQ(p.mExtension, c.extension);
        EXPECT_EQ(p.mQuery, c.query);
        // Constructing a path does not fill mComponents; that takes a call to breakdown().
        EXPECT_TRUE(p.mComponents.empty());
    }
    // A null pointer is accepted and gives an empty path.
    qorPathFormat fromNull(static_cast<const char*>(nullptr));
    EXPECT_EQ(fromNull.mFullPath, "");
}

TEST(qorPathFormat, ExistingFolderWithDotIsAFolderAndDotlessFileIsNoFile)
{
    TempDir tmp;
    // The folder has to exist before the path object is built: only the look at the disk tells
    // "a.b" from a file with the extension ".b".
    fs::create_directories(tmp.path() / "a.b");
    qorPathFormat folder(tmp.str() + "/a.b");
    // The directory stays as given, with no slash added; the case below shows that a given slash
    // is kept.
    EXPECT_EQ(folder.mDirectory, tmp.str() + "/a.b");
    EXPECT_EQ(folder.mFileName, "");
    qorPathFormat withSlash(tmp.str() + "/a.b/");
    EXPECT_EQ(withSlash.mDirectory, tmp.str() + "/a.b/");

    tmp.write("README", "text");
    qorFileInfo readme(tmp.str() + "/README");
    // The missing dot makes "README" a folder path, so it has no file name. exists() still finds
    // it on disk, while existsAsFile() answers false although a regular file is there.
    EXPECT_EQ(readme.fileName(), "");
    EXPECT_TRUE(readme.exists());
    EXPECT_FALSE(readme.existsAsFile());

    tmp.write("data.txt", "text");
    qorFileInfo file(tmp.str() + "/data.txt");
    EXPECT_TRUE(file.existsAsFile());
    EXPECT_FALSE(qorFileInfo(tmp.str() + "/missing.txt").exists());
}

// breakdown() splits at both kinds of separator. "/a//b/c.txt" has an empty part in front and one
// between "a" and "b"; only the front one stays, and it tells an absolute path from a relative
// one.
TEST(qorPathFormat, BreakdownKeepsLeadingEmptyComponentOnly)
{
    qorPathFormat p("/a//b/c.txt");
    p.breakdown();
    EXPECT_EQ(p.mComponents, (std::vector<std::string>{"", "a", "b", "c.txt"}));
    qorPathFormat rel("x\\y");
    rel.breakdown();
    EXPECT_EQ(rel.mComponents, (std::vector<std::string>{"x", "y"}));
}

TEST(qorPathFormat, SetSeparationReplacesBothSeparators)
{
    std::string text = "a/b\\c";
    // The text is changed in place.
    qorPathFormat::setSeparation(text, ':');
    EXPECT_EQ(text, "a:b:c");
}

TEST(qorPathFormat, CreatePathResolvesParentComponents)
{
    TempDir tmp;
    // The ".." cancels "b" before folders are made: a/b/../c becomes a/c, and no folder "b" is
    // left behind.
    qorPathFormat p(tmp.str() + "/a/b/../c/");
    EXPECT_TRUE(p.createPath());
    EXPECT_TRUE(fs::is_directory(tmp.path() / "a" / "c"));
    EXPECT_FALSE(fs::exists(tmp.path() / "a" / "b"));
    // createPath() also writes the resolved path back into the object, so later reads no longer
    // see the "..".
    EXPECT_EQ(p.mFullPath, tmp.str() + "/a/c/");
    EXPECT_EQ(p.mDirectory, tmp.str() + "/a/c/");

    // The root alone, and an empty path, create nothing and do not fail.
    qorPathFormat root("/");
    EXPECT_TRUE(root.createPath());
    EXPECT_EQ(root.mFullPath, "/");
    qorPathFormat empty("");
    // The empty path returns false, unlike the root, which returns true.
    EXPECT_FALSE(empty.createPath());

    // Without the create flag nothing happens.
    qorPathFormat untouched(tmp.str() + "/q/r/");
    // The result is true even though no folder was made, so it does not prove that the path
    // exists.
    EXPECT_TRUE(untouched.reformat(false));
    EXPECT_FALSE(fs::exists(tmp.path() / "q"));

    // A file path makes a folder of the file's name.
    qorPathFormat filePath(tmp.str() + "/d/name.txt");
    // The last component becomes a folder despite its extension. A caller who wants only the
    // parent folder has to pass just the directory part.
    EXPECT_TRUE(filePath.createPath());
    EXPECT_TRUE(fs::is_directory(tmp.path() / "d" / "name.txt"));
}

TEST(qorPathFormat, RebuildAndSettersDropTheQuery)
{
    qorFileInfo f("http://server/img/a.jpg?x=1");
    // The extension is passed with its dot. Setting it rebuilds the full path from directory, base
    // name and extension, which is why "?x=1" disappears, while givenPath() keeps the text as it
    // came in.
    f.setExtension(".png");
    EXPECT_EQ(f.absFilePath(), "http://server/img/a.png");
    EXPECT_EQ(f.mQuery, "");
    EXPECT_EQ(f.givenPath(), "http://server/img/a.jpg?x=1");

    qorFileInfo g("/nonexistent-lv/x/image.tif");
    g.setBaseName("other");
    EXPECT_EQ(g.absFilePath(), "/nonexistent-lv/x/other.tif");
    // The folder is given without a closing slash; one is added before the name is joined,
    // otherwise the result would be "yother.tif".
    g.setDir("/nonexistent-lv/y");
    EXPECT_EQ(g.absFilePath(), "/nonexistent-lv/y/other.tif");
    EXPECT_EQ(g.dir().path(), "/nonexistent-lv/y/");
}

// A blank in the file name becomes "%20" in the full path too; a name without blanks is left
// unchanged.
TEST(qorFileInfo, ReplaceSpacesInName)
{
    qorFileInfo f("/nonexistent-lv/x/my file.txt");
    f.replaceSpacesInName();
    EXPECT_EQ(f.absFilePath(), "/nonexistent-lv/x/my%20file.txt");
    qorFileInfo plain("/nonexistent-lv/x/plain.txt");
    plain.replaceSpacesInName();
    EXPECT_EQ(plain.absFilePath(), "/nonexistent-lv/x/plain.txt");
}

TEST(qorFileInfo, HostNames)
{
    const std::pair<const char*, const char*> cases[] = {
        {"http://server/img/a.jpg?x=1&y=2", "server/"},
        {"https://proof.example.com/a/b.png", "proof.example.com/"},
        {"http://server", "server"},
        {"file:///tmp/a.txt", ""},
        {"ftp://server/a.txt", "localhost/"},
        {"/local/a.txt", "localhost/"},
    };
    for (const auto& [url, host] : cases) {
        SCOPED_TRACE(url);
        EXPECT_EQ(qorFileInfo(url).hostName(), host);
    }
}

TEST(qorDir, CompletesAndBuildsFilePaths)
{
    EXPECT_EQ(qorDir("/x/y").path(), "/x/y/");
    EXPECT_EQ(qorDir("/x/y/").path(), "/x/y/");
    // An empty folder stays empty: a slash added here would turn it into the root.
    EXPECT_EQ(qorDir("").path(), "");
    EXPECT_EQ(qorDir(static_cast<const char*>(nullptr)).path(), "");
    EXPECT_EQ(qorDir("\\x\\y").path(), "/x/y/");
    EXPECT_EQ(qorDir("/x/y").filePath("a.txt"), "/x/y/a.txt");
    // The joined path goes through the same splitting as others, so backslashes are turned and the
    // query is dropped.
    EXPECT_EQ(qorDir("/x/y").filePath("sub\\a.txt?q=1"), "/x/y/sub/a.txt");

    std::string text = "abc";
    qorDir::completeFolderPath(text);
    EXPECT_EQ(text, "abc/");
    std::string back = "abc\\";
    // A closing backslash already counts as complete and is not turned into a slash, unlike in the
    // constructor.
    qorDir::completeFolderPath(back);
    EXPECT_EQ(back, "abc\\");
}

TEST(qorDir, MkdirExistsAndRecursiveRmdir)
{
    TempDir tmp;
    qorDir d(tmp.str() + "/one/two");
    EXPECT_FALSE(d.exists());
    // "one" does not exist yet either, so mkdir() has to create the missing parents as well.
    EXPECT_TRUE(d.mkdir());
    EXPECT_TRUE(d.exists());
    EXPECT_TRUE(d.mkdir("three"));
    EXPECT_TRUE(fs::is_directory(tmp.path() / "one" / "two" / "three"));

    // A link inside the folder is removed, never followed.
    TempDir outside;
    // This file lives in a second temporary folder reached only through the link; its survival
    // shows that rmdir() removed the link and not what it points to.
    outside.write("keep.txt", "keep");
    fs::create_directory_symlink(outside.path(), tmp.path() / "one" / "two" / "link");
    tmp.write("one/two/three/file.txt", "x");
    qorDir(tmp.str() + "/one").rmdir();
    EXPECT_FALSE(fs::exists(tmp.path() / "one"));
    EXPECT_TRUE(fs::exists(outside.path() / "keep.txt"));

    qorDir(tmp.str() + "/never").rmdir(); // a missing folder is no error
}

TEST(pathChecks, TellFilesFoldersAndNothingApart)
{
    TempDir tmp;
    tmp.write("file.txt", "text");
    fs::create_directories(tmp.path() / "folder");
    fs::create_symlink(tmp.path() / "file.txt", tmp.path() / "linkToFile");
    fs::create_symlink(tmp.path() / "folder", tmp.path() / "linkToFolder");
    // The target "gone" is never created. The checks look at what a link leads to, so this one
    // counts as nothing at all.
    fs::create_symlink(tmp.path() / "gone", tmp.path() / "dangling");

    struct Case {
        std::string path;
        bool any, file, folder, readable;
    };
    const std::string base = tmp.str() + "/";
    // A link answers like its target, and a closing slash does not change the answer for a folder.
    // A path that goes on below a regular file is simply not there.
    const Case cases[] = {
        {base + "file.txt", true, true, false, true},
        {base + "folder", true, false, true, true},
        {base + "folder/", true, false, true, true},
        {base + "linkToFile", true, true, false, true},
        {base + "linkToFolder", true, false, true, true},
        {base + "dangling", false, false, false, false},
        {base + "missing.txt", false, false, false, false},
        {base + "file.txt/below", false, false, false, false},
        {"", false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(pathExists(c.path), c.any);
        EXPECT_EQ(fileExists(c.path), c.file);
        EXPECT_EQ(folderExists(c.path), c.folder);
        EXPECT_EQ(pathReadable(c.path), c.readable);
    }
}
