// The effects database's small text files as a table of cases, read under a comma-decimal locale
// too; the "CMYK_LUT.md5" writer; the exact environment spellings; and the finishes' reflection
// maps resolved through the folder roots, never the working folder.
#include "qor_3D/fxDatabase.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "support/testSupport.h"

namespace fs = std::filesystem;
using lumivane_test::TempDir;

namespace {

// The process in a comma-decimal numeric locale for the scope, when the system has one.
class CommaLocale {
public:
    CommaLocale()
    {
        // A null locale argument only queries the current name. The name is copied into a string
        // at once, because a later setlocale call may overwrite the buffer it points to.
        const char* previous = std::setlocale(LC_NUMERIC, nullptr);
        mSaved = previous ? previous : "C";
        // The first name the system accepts ends the loop. With none of them installed the numeric
        // locale stays as it was, and the comma pass then repeats the plain one.
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
            if (std::setlocale(LC_NUMERIC, name))
                break;
    }
    // The numeric locale belongs to the whole process, so it has to be put back before other code
    // parses or prints numbers.
    ~CommaLocale() { std::setlocale(LC_NUMERIC, mSaved.c_str()); }

private:
    std::string mSaved;
};

// Creates the parent folders first, since an ofstream does not. The stream is a temporary that
// closes at the end of its statement, so the text is on disk when the function returns.
void writeFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// A file that cannot be opened gives an empty string, the same result as an empty file.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(FxDatabaseFiles, ReadersOverATableOfFiles)
{
    // Each reader fills a different struct; the read function flattens that struct into floats, so
    // one loop can compare them all.
    struct Case {
        const char* name;
        const char* text; // null: no file
        std::function<bool(const std::string&, std::vector<float>&)> read;
        bool found;
        std::vector<float> expected;
    };
    // The values are copied out even when the read fails, which lets the missing-file case check
    // the defaults. The sixth value is isDefault() as 1 or 0.
    auto finish = [](const std::string& path, std::vector<float>& out) {
        fxdb::FinishParams p;
        bool ok = fxdb::readFinishParams(path, p);
        out = {p.a, p.b, p.glossTransparency, p.gloss, p.glossDefinition, p.isDefault() ? 1.0f : 0.0f};
        return ok;
    };
    auto texture = [](const std::string& path, std::vector<float>& out) {
        fxdb::TextureParams p;
        bool ok = fxdb::readTextureParams(path, p);
        out = {p.first, p.second};
        return ok;
    };
    auto texscale = [](const std::string& path, std::vector<float>& out) {
        fxdb::TexScale s;
        bool ok = fxdb::readTexScale(path, s);
        out = {s.scaleX, s.scaleY, s.offsetX, s.offsetY};
        return ok;
    };
    // Takes eight floats from the start of rows in storage order, which is also the order of the
    // numbers in the text.
    auto tune = [](const std::string& path, std::vector<float>& out) {
        fxdb::TuneFx t;
        bool ok = fxdb::readTuneFx(path, t);
        out.assign(&t.rows[0][0], &t.rows[0][0] + 8);
        return ok;
    };
    // Returns true whatever happens, so for these cases the found column proves nothing and only
    // the 1 or 0 counts.
    auto intent = [](const std::string& path, std::vector<float>& out) {
        out = {fxdb::isRelativeIntent(fxdb::readProfileWord(path)) ? 1.0f : 0.0f};
        return true;
    };
    // Four pairs of -0.1 and 2. The short file "0.5 1.5" replaces the first pair and leaves the
    // other six values as they are here.
    const std::vector<float> defaultTune = {-0.1f, 2, -0.1f, 2, -0.1f, 2, -0.1f, 2};
    const Case cases[] = {
        {"finish with only its name", "Gloss\n", finish, true, {1, 1, 1, 0, 0, 0}},
        {"finish with both lines",
         "Foil 0.5 2.25\n0.75 0.5 0.125\n",
         finish,
         true,
         {0.5f, 2.25f, 0.75f, 0.5f, 0.125f, 0}},
        {"the default finish ignores line 2", "default 1 1\n0.2 0.3 0.4\n", finish, true, {1, 1, 1, 0, 0, 1}},
        {"missing finish file", nullptr, finish, false, {1, 1, 1, 0, 0, 0}},
        {"texture tuning pair", "0.25 3.5\n", texture, true, {0.25f, 3.5f}},
        {"missing texture params", nullptr, texture, false, {1, 1}},
        {"texture transform", "2 0.5 0.125 -0.25\n", texscale, true, {2, 0.5f, 0.125f, -0.25f}},
        {"missing texture transform", nullptr, texscale, false, {1, 1, 0, 0}},
        {"tuning rows", "-0.2 1.5 -0.3 2.5\n0.1 1 0.2 3\n", tune, true, {-0.2f, 1.5f, -0.3f, 2.5f, 0.1f, 1, 0.2f, 3}},
        {"missing tuning rows", nullptr, tune, false, defaultTune},
        {"short tuning file keeps the rest", "0.5 1.5\n", tune, true, {0.5f, 1.5f, -0.1f, 2, -0.1f, 2, -0.1f, 2}},
        {"relative profile word", "Relative-abc123 more\n", intent, true, {1}},
        {"lower-case relative word", "r\n", intent, true, {1}},
        {"absolute profile word", "abs\n", intent, true, {0}},
        {"missing profile word", nullptr, intent, true, {0}},
    };
    // Both passes expect the same numbers. A parser that followed the locale would stop at the
    // point in the second pass and read "0.25" as 0.
    for (bool comma : {false, true}) {
        // Holds the locale for one pass only; it is restored when the pointer goes out of scope,
        // after the last case.
        std::unique_ptr<CommaLocale> locale;
        if (comma)
            locale = std::make_unique<CommaLocale>();
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (comma ? " (comma locale)" : ""));
            // A fresh folder for each case, so that a case without a file cannot pick up the one
            // written before it.
            TempDir dir;
            const fs::path path = dir.path() / "file.txt";
            if (c.text)
                writeFile(path, c.text);
            std::vector<float> got;
            EXPECT_EQ(c.read(path.string(), got), c.found);
            // Stops here on a wrong count, because the loop below indexes expected by the size of
            // got.
            ASSERT_EQ(got.size(), c.expected.size());
            for (size_t i = 0; i < got.size(); ++i)
                EXPECT_FLOAT_EQ(got[i], c.expected[i]) << "value " << i;
        }
    }
}

TEST(FxDatabaseFiles, FinishLinesAreCutWhereTheReaderStops)
{
    // The first line is read up to 511 characters: a number past that is not seen.
    const std::string longName = "Foil" + std::string(510, ' ') + "7 8\n0.5 0.5 0.5\n";
    fxdb::FinishParams p = fxdb::parseFinishParams(longName);
    EXPECT_EQ(p.finish, "Foil");
    EXPECT_FLOAT_EQ(p.a, 1.0f);
    EXPECT_FLOAT_EQ(p.gloss, 0.5f);
}

TEST(FxDatabaseFiles, CmykLutDigestIsWrittenWithALineFeed)
{
    TempDir label;
    ASSERT_TRUE(fxdb::writeCmykLutMd5(label.str(), "Relative-abc"));
    EXPECT_EQ(readFile(label.path() / "CMYK_LUT.md5"), "Relative-abc\n");
    // The second word is shorter than the first, so this also shows that the old content is
    // replaced and leaves no tail behind.
    ASSERT_TRUE(fxdb::writeCmykLutMd5(label.str(), "abs"));
    EXPECT_EQ(readFile(label.path() / "CMYK_LUT.md5"), "abs\n");
    // The reader gives the word back without the line feed that the writer added.
    EXPECT_EQ(fxdb::readProfileWord((label.path() / "CMYK_LUT.md5").string()), "abs");
    // The writer does not create missing folders; it reports failure instead.
    EXPECT_FALSE(fxdb::writeCmykLutMd5((label.path() / "no" / "such").string(), "abs"));
}

TEST(FxDatabaseFiles, EnvironmentImagesAreFoundByTheirExactNames)
{
    struct Case {
        const char* name;
        std::vector<const char*> files;
        const char* image; // expected file name, or null for no environment
    };
    const Case cases[] = {
        {"only a lower-case environment.tiff", {"environment.tiff"}, nullptr},
        {"only a lower-case cross.tiff", {"cross.tiff", "Specular.tif"}, nullptr},
        {"the panorama", {"Environment.tiff"}, "Environment.tiff"},
        {"the cross is preferred", {"Environment.tiff", "Cross.tiff"}, "Cross.tiff"},
        {"an empty folder", {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        // The content is no image, so a match can rest on the name alone.
        for (const char* file : c.files)
            writeFile(folder.path() / file, "x");
        const std::string image = fxdb::environmentImage(folder.str());
        // The two functions must agree: a folder counts as an environment exactly when an image
        // path comes back, and the path is empty otherwise.
        EXPECT_EQ(fxdb::isEnvironmentFolder(folder.str()), c.image != nullptr);
        EXPECT_EQ(image, c.image ? (folder.path() / c.image).string() : std::string());
    }
}

TEST(FxDatabaseFiles, FinishReflectionMapsResolveThroughTheFolderRoots)
{
    TempDir database, cache, work;
    writeFile(database.path() / "Cache" / "Gloss_reflectionMap.tif", "x");
    writeFile(work.path() / "Cache" / "Foil_reflectionMap.tif", "x");
    // The working folder is process-wide state. It is restored further down, before the temporary
    // folder it points into is removed, and the checks between are EXPECTs, which do not leave the
    // test early.
    const fs::path saved = fs::current_path();
    fs::current_path(work.path());
    const SHRMFolders folders{database.str(), cache.str()};
    EXPECT_EQ(fxdb::findFinishReflectionMap(folders, "Gloss"),
              (database.path() / "Cache" / "Gloss_reflectionMap.tif").string());
    // A map lying only below the working folder is not found.
    EXPECT_EQ(fxdb::findFinishReflectionMap(folders, "Foil"), "");
    // Nothing has made a Cache folder below the cache root yet, so the directory check that
    // follows shows that asking for the write path creates it.
    EXPECT_EQ(fxdb::finishReflectionMapWritePath(folders, "Foil"),
              (cache.path() / "Cache" / "Foil_reflectionMap.tif").string());
    EXPECT_TRUE(fs::is_directory(cache.path() / "Cache"));
    fs::current_path(saved);
    // With an empty cache root the answer is an empty path, not a relative one that would land in
    // the working folder.
    EXPECT_EQ(fxdb::finishReflectionMapWritePath(SHRMFolders{database.str(), ""}, "Foil"), "");
}

TEST(FxDatabaseFiles, DatabaseFolderIsBelowTheDataFolder)
{
    // The test creates no such folder; the expected path is the data folder with a fixed tail.
    EXPECT_EQ(fxdb::databaseFolder("/opt/lumivane/share"), "/opt/lumivane/share/FX/Database");
}

} // namespace
