// The whole-file copy of the viewer's image code: the same file under another path is
// left alone, a name differing only in case is another file, existing targets are kept
// unless overwriting is asked, and sources that cannot be read or targets that cannot be
// written are reported without leaving anything behind.
#include "viewer/core/kxLocalFiles.h"

#include "support/testSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using lumivane_test::readFile;
using lumivane_test::TempDir;

namespace {

ino_t inodeOf(const fs::path& p)
{
    struct stat st {};
    return stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(LocalCopyFile, TheSameFileUnderAnotherPathIsLeftAlone)
{
    TempDir dir;
    const fs::path file = dir.write("Tile.tif", "original");
    fs::create_hard_link(file, dir.path() / "hardLink.tif");
    fs::create_symlink(file, dir.path() / "symLink.tif");
    const ino_t before = inodeOf(file);
    // Every spelling reaches the one file: the copy is a success that writes nothing
    // (written through a temporary file, the file would get a new inode).
    for (const fs::path& other :
         {file, dir.path() / "." / "Tile.tif", dir.path() / "hardLink.tif", dir.path() / "symLink.tif"}) {
        SCOPED_TRACE(other.string());
        EXPECT_TRUE(localCopyFile(file.c_str(), other.c_str(), true));
        EXPECT_EQ(inodeOf(file), before);
        EXPECT_EQ(readFile(file), "original");
    }
    EXPECT_TRUE(fs::is_symlink(dir.path() / "symLink.tif"));
    EXPECT_EQ(fs::hard_link_count(file), 2u);
}

TEST(LocalCopyFile, NamesDifferingOnlyInCaseAreTwoFiles)
{
    TempDir dir;
    const fs::path source = dir.write("Tile.tif", "new contents");
    const fs::path target = dir.write("tile.tif", "old");
    EXPECT_TRUE(localCopyFile(source.c_str(), target.c_str(), false)) << "kept, as asked";
    EXPECT_EQ(readFile(target), "old");
    EXPECT_TRUE(localCopyFile(source.c_str(), target.c_str(), true));
    EXPECT_EQ(readFile(target), "new contents");
    EXPECT_EQ(readFile(source), "new contents");
}

TEST(LocalCopyFile, CopiesWholeFilesIncludingEmptyAndBinaryOnes)
{
    TempDir dir;
    std::string binary;
    for (int i = 0; i < 70000; ++i)
        binary.push_back(static_cast<char>(i * 7));
    struct Case {
        const char* name;
        std::string bytes;
    };
    for (const Case& c : {Case{"empty", ""}, Case{"binary", binary}}) {
        SCOPED_TRACE(c.name);
        const fs::path source = dir.write(std::string(c.name) + ".src", c.bytes);
        const fs::path target = dir.path() / (std::string(c.name) + ".dst");
        ASSERT_TRUE(localCopyFile(source.c_str(), target.c_str(), false));
        EXPECT_EQ(readFile(target), c.bytes);
    }
}

TEST(LocalCopyFile, FailuresAreReportedAndLeaveTheTargetAsItWas)
{
    TempDir dir;
    const fs::path source = dir.write("source.tif", "contents");
    const fs::path target = dir.write("target.tif", "kept");
    fs::create_directory(dir.path() / "folder");
    const fs::path notAFolder = dir.write("plain", "x");
    struct Case {
        const char* what;
        fs::path from, to;
    };
    const Case cases[] = {
        {"missing source", dir.path() / "missing.tif", target},
        {"source is a folder", dir.path() / "folder", target},
        {"target folder missing", source, dir.path() / "absent" / "copy.tif"},
        {"target below a plain file", source, notAFolder / "copy.tif"},
        {"target is a folder", source, dir.path() / "folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(localCopyFile(c.from.c_str(), c.to.c_str(), true));
    }
    EXPECT_EQ(readFile(target), "kept");
    EXPECT_TRUE(fs::is_directory(dir.path() / "folder"));
    EXPECT_TRUE(fs::is_empty(dir.path() / "folder"));
    EXPECT_FALSE(localCopyFile(nullptr, target.c_str(), true));
    EXPECT_FALSE(localCopyFile(source.c_str(), "", true));
    // Nothing but the files made here is left in the folder (no temporary files).
    size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 4u);
}

} // namespace
