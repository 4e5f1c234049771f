// Whole-file reading and writing, copying, folder removal, error pages, text fixes and
// profile names of ApplicationServices.
#include "foundation/ApplicationServices.h"

#include "support/smallDisk.h"
#include "support/testSupport.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

namespace fs = std::filesystem;
using lumivane_test::readFile;
using lumivane_test::TempDir;

// Reading into a string clears the string first, so a failed read hands back empty text and never
// the caller's old content.
TEST(ApplicationServicesRead, TextWholeAndMissing)
{
    TempDir tmp;
    std::string text = "stale";
    EXPECT_FALSE(ApplicationServices::readTextFile((tmp.str() + "/missing").c_str(), text));
    EXPECT_TRUE(text.empty());

    // The old text is put back because the call before cleared it. An empty file is a success with
    // empty text, so only the return value tells it from a missing file.
    text = "stale";
    EXPECT_TRUE(ApplicationServices::readTextFile(tmp.write("empty", "").c_str(), text));
    EXPECT_TRUE(text.empty());

    // The explicit length 5 is needed to get the bytes after the zero into the file. The reader's
    // text ends at the first zero byte, so "ab\0cd" comes back as "ab".
    EXPECT_TRUE(ApplicationServices::readTextFile(tmp.write("z", std::string("ab\0cd", 5)).c_str(), text));
    EXPECT_EQ(text, "ab");

    EXPECT_FALSE(ApplicationServices::readTextFile(tmp.str().c_str(), text)) << "a folder is no file";
    // The cast gives the null pointer the path's type; a null path is answered with false.
    EXPECT_FALSE(ApplicationServices::readTextFile(static_cast<const char*>(nullptr), text));
}

// A line feed ends a line, and a carriage return just before it goes too, provided that the line
// holds something else. A last line without a line feed still counts.
TEST(ApplicationServicesRead, LinesWithLfCrAndCrLf)
{
    TempDir tmp;
    using V = std::vector<std::string>;
    struct Case {
        const char* content;
        V lines;
    };
    // In "trail \n\n" the blank at the line's end is dropped as well, while the empty second line
    // is kept as an entry of its own.
    const Case cases[] = {
        {"a\nb\n", {"a", "b"}},
        {"a\r\nb\r\nlast", {"a", "b", "last"}},
        {"\r\nx\n", {"\r", "x"}},     // a lone CR is kept
        {"one\rtwo\n", {"one\rtwo"}}, // only line feeds end lines
        {"trail \n\n", {"trail", ""}},
        {"\xe4\xb8\xad\xe6\x96\x87\n", {"\xe4\xb8\xad\xe6\x96\x87"}}, // multi-byte ending kept
        {"", {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The list starts filled to show that the lines replace its content and are not appended
        // to it.
        V lines{"stale"};
        const std::string path = tmp.write("f" + std::to_string(n++), c.content);
        EXPECT_TRUE(ApplicationServices::readTextFile(path.c_str(), lines));
        EXPECT_EQ(lines, c.lines) << c.content;
    }
    // A missing file empties the list too, as it does for the string.
    V lines{"stale"};
    EXPECT_FALSE(ApplicationServices::readTextFile((tmp.str() + "/missing").c_str(), lines));
    EXPECT_TRUE(lines.empty());
}

// The map form merges into the caller's map: "keep" survives, and a key read from the file
// overwrites the old value.
TEST(ApplicationServicesRead, KeyValueLines)
{
    TempDir tmp;
    std::map<std::string, std::string> entries{{"keep", "1"}, {"a", "old"}};
    // Line by line: a=1 is later replaced by a=2, b=2=3 is dropped for its second separator, c=
    // for its missing value and noequals for having no separator. "=empty" is kept under the empty
    // key. parseTranslations is more lenient and keeps both a=b and empty values.
    const std::string path = tmp.write("map", "a=1\r\nb=2=3\nc=\n=empty\nnoequals\na=2\n");
    EXPECT_TRUE(ApplicationServices::readTextFile(path.c_str(), entries));
    const std::map<std::string, std::string> expected{{"keep", "1"}, {"a", "2"}, {"", "empty"}};
    EXPECT_EQ(entries, expected);
    // Unlike the string and line forms, a failed read leaves the map untouched.
    EXPECT_FALSE(ApplicationServices::readTextFile((tmp.str() + "/missing").c_str(), entries));
    EXPECT_EQ(entries, expected);
}

// The reader allocates the buffer and the caller owns it, to be released with delete[].
TEST(ApplicationServicesRead, BinaryFiles)
{
    TempDir tmp;
    const std::string bytes("\x00\x01\xff\x10", 4);
    unsigned char* buffer = nullptr;
    // A length of 99 shows that the call really writes the length.
    uint32_t length = 99;
    ASSERT_TRUE(ApplicationServices::readBinaryFile(tmp.write("b", bytes).c_str(), buffer, length));
    ASSERT_EQ(length, 4u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), length), bytes);
    delete[] buffer;

    // For an empty file the call succeeds, sets the length to 0 and leaves the pointer alone. A
    // caller that always releases the buffer must therefore set the pointer to null beforehand, or
    // it would delete whatever the pointer held.
    unsigned char sentinel = 0;
    buffer = &sentinel;
    EXPECT_TRUE(ApplicationServices::readBinaryFile(tmp.write("e", "").c_str(), buffer, length));
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(buffer, &sentinel);
    EXPECT_FALSE(ApplicationServices::readBinaryFile((tmp.str() + "/missing").c_str(), buffer, length));
    EXPECT_EQ(buffer, &sentinel);
}

TEST(ApplicationServicesWrite, ReplacesFilesWhole)
{
    TempDir tmp;
    const std::string path = tmp.str() + "/out.txt";
    // The first text is the longer one, so that any tail left over from it would show after the
    // second write.
    EXPECT_TRUE(ApplicationServices::writeTextFile(path.c_str(), std::string("first version, longer")));
    EXPECT_TRUE(ApplicationServices::writeTextFile(path.c_str(), std::string("second")));
    EXPECT_EQ(readFile(path), "second");
    // The list form puts a line feed after each entry, the empty and the last one included: three
    // entries give "a\n\nb\n".
    EXPECT_TRUE(ApplicationServices::writeTextFile(path.c_str(), std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(readFile(path), "a\n\nb\n");
    const std::string bin("\x00\x02", 2);
    EXPECT_TRUE(ApplicationServices::writeBinaryFile(path.c_str(), bin.data(), 2));
    EXPECT_EQ(readFile(path), bin);

    // Permissions of the replaced file stay; no temporary file is left behind.
    chmod(path.c_str(), 0640);
    EXPECT_TRUE(ApplicationServices::writeTextFile(path.c_str(), std::string("x")));
    struct stat st {};
    stat(path.c_str(), &st);
    // The mask removes the file type bits from st_mode, so that just the permission bits are
    // compared.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // The folder holds out.txt and nothing else; a forgotten temporary file would make the count
    // 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 1);

    // Through a symbolic link the link stays and its target gets the text.
    fs::create_symlink(path, tmp.path() / "link");
    EXPECT_TRUE(ApplicationServices::writeTextFile((tmp.str() + "/link").c_str(), std::string("via link")));
    // Both checks are needed: renaming a new file over the link would give the right text through
    // the link's path, but would replace the link and leave its target old.
    EXPECT_TRUE(fs::is_symlink(tmp.path() / "link"));
    EXPECT_EQ(readFile(path), "via link");

    // Missing parent folders are not created; the write fails.
    EXPECT_FALSE(ApplicationServices::writeTextFile((tmp.str() + "/no/such/folder/f").c_str(), std::string("x")));
    EXPECT_FALSE(ApplicationServices::writeBinaryFile((tmp.str() + "/no/f").c_str(), "x", 1));
}

// Writes that fail part-way (a full disk, here a file size limit) report failure and
// leave the earlier file as it was.
TEST(ApplicationServicesWrite, FailedWritesKeepTheOldFile)
{
    TempDir tmp;
    const std::string path = tmp.str() + "/keep.bin";
    // The copy's source is written before the limit applies, since its 256 KiB could not be
    // written under it.
    const std::string source = tmp.write("big", std::string(256 * 1024, 'b'));
    const std::string good(1000, 'g');
    ASSERT_TRUE(ApplicationServices::writeBinaryFile(path.c_str(), good.data(), static_cast<uint32_t>(good.size())));

    // The writes run in a child process, so the limit does not touch the test itself, and the
    // number of failures comes back as the exit code. Each write is over the 64 KiB: twice 128
    // KiB, then 2000 lines of 101 bytes (202000), then the copy's 256 KiB.
    const std::optional<int> failures = lumivane_test::exitCodeWithFileLimit(64 * 1024, [&] {
        const std::string big(128 * 1024, 'x');
        int failed = 0;
        failed += !ApplicationServices::writeBinaryFile(path.c_str(), big.data(), static_cast<uint32_t>(big.size()));
        failed += !ApplicationServices::writeTextFile(path.c_str(), big);
        failed +=
            !ApplicationServices::writeTextFile(path.c_str(), std::vector<std::string>(2000, std::string(100, 'l')));
        failed += !ApplicationServices::copyFile(path.c_str(), source.c_str());
        return failed;
    });
    ASSERT_TRUE(failures) << "the writing child did not start or did not exit";
    EXPECT_EQ(*failures, 4) << "every failed write reports failure";
    EXPECT_EQ(readFile(path), good);
    // Two entries remain, keep.bin and big, so the four failed writes left no partial files.
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 2);
}

// The destination is the first argument and the source the second.
TEST(ApplicationServicesWrite, CopyFile)
{
    TempDir tmp;
    std::string content;
    // As 7 is odd, i * 7 runs through all 256 byte values, zero bytes included, so a copy that
    // treated the content as text would be cut short.
    for (int i = 0; i < 300000; ++i)
        content += static_cast<char>(i * 7); // more than one block
    const std::string source = tmp.write("src", content);
    const std::string dest = tmp.str() + "/dst";
    tmp.write("dst", "old");
    EXPECT_TRUE(ApplicationServices::copyFile(dest.c_str(), source.c_str()));
    EXPECT_EQ(readFile(dest), content);
    // Copying a file onto itself succeeds and must not empty it, which opening the destination for
    // writing before reading the source would do.
    EXPECT_TRUE(ApplicationServices::copyFile(source.c_str(), source.c_str()));
    EXPECT_EQ(readFile(source), content);
    EXPECT_FALSE(ApplicationServices::copyFile(dest.c_str(), (tmp.str() + "/missing").c_str()));
    EXPECT_EQ(readFile(dest), content);
    // A source that cannot be read to its end (a folder) is no copy.
    EXPECT_FALSE(ApplicationServices::copyFile(dest.c_str(), tmp.str().c_str()));
    EXPECT_EQ(readFile(dest), content);
}

TEST(ApplicationServicesFolders, DeleteFolderAtPath)
{
    TempDir tmp;
    // This folder lies outside the tree to be deleted and is the target of the link inside it.
    TempDir outside;
    const std::string victim = outside.write("precious", "keep me");
    tmp.write("tree/a/b/c.txt", "x");
    tmp.write("tree/d.txt", "y");
    fs::create_directory_symlink(outside.path(), tmp.path() / "tree/a/link");
    EXPECT_TRUE(ApplicationServices::deleteFolderAtPath(tmp.str() + "/tree"));
    EXPECT_FALSE(fs::exists(tmp.path() / "tree"));
    EXPECT_EQ(readFile(victim), "keep me") << "links are removed, never followed";
    // A folder that does not exist counts as deleted.
    EXPECT_TRUE(ApplicationServices::deleteFolderAtPath(tmp.str() + "/never-there"));
    // The quote, $(name), semicolon and star must be taken literally, as parts of one folder name;
    // a shell command built from this path would read them as syntax.
    const std::string odd = tmp.str() + "/it's $(name) ; *";
    tmp.write("it's $(name) ; */f", "z");
    EXPECT_TRUE(ApplicationServices::deleteFolderAtPath(odd));
    EXPECT_FALSE(fs::exists(odd));
}

TEST(ApplicationServicesFolders, Is404ErrorFile)
{
    TempDir tmp;
    // The page has 1 + 19 + 1 = 21 lines. It begins with "<" and carries the mark from its second
    // line on, yet its length keeps it from counting as an error page.
    std::string page21 = "<html>\n";
    for (int i = 0; i < 19; ++i)
        page21 += "<p>404 Not Found</p>\n";
    page21 += "</html>\n";
    struct Case {
        std::string content;
        bool isError;
    };
    // The first line must begin with "<" and a 404 mark must follow: "404 Not Found" in upper or
    // lower case, or a bare "404 " right after a ">", as in the third case.
    const Case cases[] = {
        {"<html><title>404 Not Found</title></html>", true},
        {"<h1>404 not found</h1>\n", true},
        {"<html>\n<b>>404 </b>\n", true},
        {page21, false},
        {"<svg>tile data without the marks</svg>", false},
        {"404 Not Found", false},                // does not begin with "<"
        {"\n<html>404 Not Found</html>", false}, // empty first line
        {"", false},
    };
    int n = 0;
    for (const Case& c : cases)
        EXPECT_EQ(ApplicationServices::is404ErrorFile(tmp.write("p" + std::to_string(n++), c.content).c_str()),
                  c.isError)
            << c.content;
    // A missing file is no error page, so false does not tell that there is a file to use.
    EXPECT_FALSE(ApplicationServices::is404ErrorFile((tmp.str() + "/missing").c_str()));
}

TEST(ApplicationServicesText, Fixes)
{
    // Both kinds of quote become a backquote, comma and plus an underscore, equals sign and
    // ampersand a hyphen; the blank stays.
    EXPECT_EQ(ApplicationServices::filterNameString("a\"b'c,d+e=f&g h"), "a`b`c_d_e-f-g h");
    // The second argument is a set of characters, each replaced on its own, not a sequence to
    // search for. A null set changes nothing.
    EXPECT_EQ(ApplicationServices::correctString("a.b:c", ".:", '/'), "a/b/c");
    EXPECT_EQ(ApplicationServices::correctString("a.b", nullptr, '/'), "a.b");
    EXPECT_EQ(ApplicationServices::correctCIELabelWrite("Warm Red C"), "Warm^Red^C");
    EXPECT_EQ(ApplicationServices::correctCIELabelRead("Warm^Red^C"), "Warm Red C");
}

// The parts are joined by underscores in a fixed order: "self" for an own profile, model, white
// point, label, luminance, gamma, relative value.
TEST(ApplicationServicesText, MakeProfileString)
{
    struct Case {
        std::string model;
        int kind, luminance;
        float gamma;
        // True leaves out the "Rel" part, whatever the value of relative; when false, 50.7 is cut
        // to Rel50, not rounded up.
        bool noRelative;
        float relative;
        int temperature;
        // The coordinates are written as four decimals without the point: 0.3127 and 0.329 give
        // WP(3127-3290).
        float x, y;
        std::string whitePoint, label;
        bool own;
        std::string expected;
    };
    // SW2700 gains its "PT" just once, also when the model already ends in it. Luminance 0 or less
    // becomes LMax. Gamma is written times ten (2.2 gives G22), -2 gives G(sRGB), and 0 and -1
    // leave the part out. A white point text wins over the kind, as "Custom" does over D65, and
    // the unknown kind 99 leaves an empty part, hence the double underscore.
    const Case cases[] = {
        {"SW2700", 6, 0, 2.2f, true, 0, 0, 0, 0, "", "", false, "SW2700PT_D65_LMax_G22"},
        {"SW2700PT", 4, 120, 1.8f, false, 50.7f, 0, 0, 0, "", "", true, "self_SW2700PT_D50_L120_G18_Rel50"},
        {"CG", 11, 80, -2.0f, true, 0, 6500, 0, 0, "", "proof", false, "CG_K6500_proof_L80_G(sRGB)"},
        {"CG", 12, 80, 0.0f, true, 0, 0, 0.3127f, 0.329f, "", "", false, "CG_WP(3127-3290)_L80"},
        {"CG", 99, -5, -1.0f, true, 0, 0, 0, 0, "", "", false, "CG__LMax"},
        {"CG", 6, 100, 2.4f, true, 0, 0, 0, 0, "Custom", "", false, "CG_Custom_L100_G24"},
        {"Lab", 7, 1, 1.0f, true, 0, 0, 0, 0, "", "", false, "Lab_K5400_L1_G10"},
        {"Lab", 8, 1, 1.0f, true, 0, 0, 0, 0, "", "", false, "Lab_P3_L1_G10"},
        {"Lab", 10, 1, 1.0f, true, 0, 0, 0, 0, "", "", false, "Lab_Native_L1_G10"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ApplicationServices::makeProfileString(c.model, c.kind, c.luminance, c.gamma, c.noRelative,
                                                         c.relative, c.temperature, c.x, c.y, c.whitePoint, c.label,
                                                         c.own),
                  c.expected);
}
