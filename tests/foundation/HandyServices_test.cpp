// Folder locators, folder chains and default profiles, all under temporary roots.
#include "foundation/HandyServices.h"
#include "foundation/folderRoots.h"

#include "foundation/foundationTestSupport.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using lumivane_test::ScopedFolderRoots;
using lumivane_test::modeOf;
using lumivane_test::TempDir;

TEST(folderRoots, OverridesAndDefaults)
{
    ScopedFolderRoots roots;
    EXPECT_EQ(folderRootPath(FolderRoot::sharedSupport), roots.shared());
    EXPECT_EQ(folderRootPath(FolderRoot::userApplicationSupport), roots.data() + "/lumivane");
    EXPECT_EQ(folderRootPath(FolderRoot::userProfiles), roots.data() + "/icc");
    EXPECT_EQ(folderRootPath(FolderRoot::userCache), roots.temp().str() + "/cache/lumivane");
    EXPECT_EQ(folderRootPath(FolderRoot::resources), roots.resources());
    EXPECT_EQ(folderRootPath(FolderRoot::downloads), roots.temp().str() + "/downloads");
    EXPECT_EQ(folderRootPath(FolderRoot::executable), lumivane_test::binDir().string());

    // Without the override two places are right, depending on the system: one below the temporary
    // state folder, or the fixed one under /var/lib.
    roots.setEnv("LUMIVANE_SHARED_DIR", std::nullopt);
    EXPECT_EQ(folderRootPath(FolderRoot::sharedSupport).find(roots.temp().str() + "/state/lumivane/shared") == 0 ||
                  folderRootPath(FolderRoot::sharedSupport) == "/var/lib/lumivane",
              true);
    // Each change shows in the very next call, so the paths must be worked out anew every time and
    // not kept from an earlier call.
    roots.setEnv("XDG_DATA_HOME", std::nullopt);
    EXPECT_EQ(folderRootPath(FolderRoot::userApplicationSupport), roots.home() + "/.local/share/lumivane");
    EXPECT_EQ(folderRootPath(FolderRoot::userProfiles), roots.home() + "/.local/share/icc");
    // A relative cache folder is not a valid one: the default below the home folder applies.
    roots.setEnv("XDG_CACHE_HOME", "relative/cache");
    EXPECT_EQ(folderRootPath(FolderRoot::userCache), roots.home() + "/.cache/lumivane");
    roots.setEnv("XDG_CACHE_HOME", std::nullopt);
    EXPECT_EQ(folderRootPath(FolderRoot::userCache), roots.home() + "/.cache/lumivane");

    // The XDG folder list names the downloads folder when no override is set.
    roots.setEnv("XDG_DOWNLOAD_DIR", std::nullopt);
    // No folder list exists yet at this point, which leaves the plain default below the home
    // folder.
    EXPECT_EQ(folderRootPath(FolderRoot::downloads), roots.home() + "/Downloads");
    roots.temp().write("config/user-dirs.dirs", "# folders\nXDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n");
    // The comment line in the list is passed over, the quotes are dropped and $HOME is replaced by
    // the home folder.
    EXPECT_EQ(folderRootPath(FolderRoot::downloads), roots.home() + "/Fetched");
}

TEST(commonFolders, MakeValidPath)
{
    // A colon is kept only as the second character, where a drive letter would have it, and
    // becomes an underscore elsewhere: a:b:c keeps its first colon and loses the second, while
    // /x:y has its colon one place too late.
    const std::pair<const char*, const char*> cases[] = {
        {"C:/a:b", "C:/a_b"}, {"/x:y", "/x_y"}, {"a:b:c", "a:b_c"}, {"plain/path", "plain/path"}, {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(commonFolders::makeValidPath(in), out) << in;
}

TEST(commonFolders, BreakdownPath)
{
    std::vector<std::string> parts{"untouched"};
    // A null path fails without touching the output, whereas the empty path further down fails and
    // empties it.
    EXPECT_FALSE(breakdownPath(nullptr, parts));
    EXPECT_EQ(parts, (std::vector<std::string>{"untouched"}));
    EXPECT_TRUE(breakdownPath("/a//b/", parts));
    // A leading slash and a doubled one each give an empty part, but a slash at the end gives
    // none.
    EXPECT_EQ(parts, (std::vector<std::string>{"", "a", "", "b"}));
    EXPECT_TRUE(breakdownPath("x\\y", parts));
    // The backslash separates too, and the parts of the call before are replaced, not added to.
    EXPECT_EQ(parts, (std::vector<std::string>{"x", "y"}));
    EXPECT_FALSE(breakdownPath("", parts));
    EXPECT_TRUE(parts.empty());
}

TEST(commonFolders, CreatePathIfNecessary)
{
    TempDir tmp;
    EXPECT_FALSE(createPathIfNecessary(nullptr, false));
    EXPECT_TRUE(createPathIfNecessary(tmp.str().c_str(), false)); // exists already
    // Neither a nor b exists, so the whole chain is made in one call.
    EXPECT_TRUE(createPathIfNecessary((tmp.str() + "/a/b").c_str(), false));
    EXPECT_TRUE(fs::is_directory(tmp.path() / "a" / "b"));
    // With last is file the file's name is not made a folder; the result is about the folders.
    EXPECT_TRUE(createPathIfNecessary((tmp.str() + "/c/d.txt").c_str(), true));
    EXPECT_TRUE(fs::is_directory(tmp.path() / "c"));
    EXPECT_FALSE(fs::exists(tmp.path() / "c" / "d.txt"));
    // A bare file name has no folder part that could be made or found, and the answer is then
    // false.
    EXPECT_FALSE(createPathIfNecessary("lumivane-missing-one.txt", true));
}

TEST(commonFolders, SharedSupportPaths)
{
    ScopedFolderRoots roots;
    EXPECT_EQ(commonFolders::getSharedSupportPath(), roots.shared() + "/");
    EXPECT_EQ(commonFolders::getSharedSupportPath(""), roots.shared() + "/");
    // A default-made iterator is the end, so equality means an empty folder. The root itself must
    // exist, or opening it would throw.
    EXPECT_EQ(fs::directory_iterator(roots.shared()), fs::directory_iterator()); // nothing else made
    // The bits have to match exactly. A mkdir with this mode under a common umask such as 022
    // would yield 01755, which keeps other users from adding files.
    EXPECT_EQ(modeOf(roots.shared()), 01777u);

    // With true the last part counts as a file: only its parent KX is made and the result has no
    // slash at the end. With false, as in the next call, logs is made as well and the slash is
    // added.
    EXPECT_EQ(commonFolders::getSharedSupportPath("KX/logs", true), roots.shared() + "/KX/logs");
    EXPECT_TRUE(fs::is_directory(roots.shared() + "/KX"));
    EXPECT_FALSE(fs::exists(roots.shared() + "/KX/logs"));
    EXPECT_EQ(commonFolders::getSharedSupportPath4Sure("KX/logs", false), roots.shared() + "/KX/logs/");
    EXPECT_TRUE(fs::is_directory(roots.logs()));
    // Shared folders: every user may add, nobody may remove another's files.
    EXPECT_EQ(modeOf(roots.shared() + "/KX"), 01777u);
    EXPECT_EQ(modeOf(roots.logs()), 01777u);

    // The colon is replaced before the folder is made, so the path returned and the folder on disk
    // agree.
    EXPECT_EQ(commonFolders::getSharedSupportPath("Q:R/s", false), roots.shared() + "/Q_R/s/");
    EXPECT_TRUE(fs::is_directory(roots.shared() + "/Q_R/s"));
}

TEST(commonFolders, UserPaths)
{
    ScopedFolderRoots roots;
    const std::string base = roots.data() + "/lumivane";
    EXPECT_EQ(commonFolders::getUserTmpPath(), base + "/RUV/");
    EXPECT_FALSE(fs::exists(base)); // an empty sub-path creates nothing
    // The sub-path already ends in a slash, and the result must not double it.
    EXPECT_EQ(commonFolders::getUserTmpPath("server/", false), base + "/RUV/server/");
    EXPECT_TRUE(fs::is_directory(base + "/RUV/server"));
    // The first argument takes the place that RUV has in getUserTmpPath; the rest follows the same
    // rule for a last part that is a file.
    EXPECT_EQ(commonFolders::getUserCustomTmpPath("Other", "cache/x.bin", true), base + "/Other/cache/x.bin");
    EXPECT_TRUE(fs::is_directory(base + "/Other/cache"));
    EXPECT_FALSE(fs::exists(base + "/Other/cache/x.bin"));

    roots.setEnv("XDG_DATA_HOME", std::nullopt);
    // Both variables have to go: without XDG_DATA_HOME alone the path would still be found below
    // the home folder. The empty sub-path asked for next creates nothing, so the real /tmp stays
    // as it is.
    roots.setEnv("HOME", std::nullopt);
    EXPECT_EQ(commonFolders::getUserTmpPath(), "/tmp/RUV/");
}

TEST(commonFolders, SystemProfilesFolderIsCreated)
{
    ScopedFolderRoots roots;
    // Unlike getUserTmpPath with an empty sub-path, this call creates the folder it names.
    EXPECT_EQ(commonFolders::getSystemProfilesFolder(), roots.data() + "/icc/");
    EXPECT_TRUE(fs::is_directory(roots.data() + "/icc"));
}

TEST(profileServices, SearchOrderOfDefaultProfiles)
{
    ScopedFolderRoots roots;
    // Both paths are statics that come first in the search, so a value left by another test would
    // hide the places checked here.
    commonFolders::customViewerResourcesPath.clear();
    commonFolders::customCalibratorResourcesPath.clear();
    const std::string colorSync = roots.data() + "/icc/";

    // Found nowhere: the user's profile folder, and the shared profiles folder appears.
    EXPECT_EQ(commonFolders::getDefaultProfilePath(0x4C616220u), colorSync + "QOR Lab.icc");
    EXPECT_TRUE(fs::is_directory(roots.shared() + "/QOR/Profiles"));

    // A file in the working folder is never taken.
    TempDir work;
    work.write("Support/Profiles/Default/QOR Lab.icc", "planted");
    // The working folder belongs to the whole process, so it is kept here and put back at the end;
    // later tests would otherwise resolve relative paths inside this test's folder.
    fs::path oldCwd = fs::current_path();
    fs::current_path(work.path());
    EXPECT_EQ(profileServices::getDefaultLABProfilePath(), colorSync + "QOR Lab.icc");

    // Each place wins over the ones after it.
    roots.temp().write("shared/QOR/Profiles/QOR Lab.icc", "shared");
    // Files are added from the weakest place to the strongest and none is removed, so each new one
    // has to win against all before it. Read backwards this gives the order: viewer folder, its
    // Support/Profiles, calibrator folder, its Support/Profiles, resources, shared folder, user's
    // profile folder.
    EXPECT_EQ(profileServices::getDefaultLABProfilePath(), roots.shared() + "/QOR/Profiles/QOR Lab.icc");
    roots.temp().write("resources/Support/Profiles/Default/QOR Lab.icc", "shipped");
    EXPECT_EQ(profileServices::getDefaultLABProfilePath(), roots.resources() + "/Support/Profiles/Default/QOR Lab.icc");
    TempDir calibrator, viewer;
    commonFolders::customCalibratorResourcesPath = calibrator.str();
    calibrator.write("Support/Profiles/QOR Lab.icc", "calibrator");
    EXPECT_EQ(profileServices::getDefaultLABProfilePath(), calibrator.str() + "/Support/Profiles/QOR Lab.icc");
    calibrator.write("QOR Lab.icc", "calibrator");
    EXPECT_EQ(profileServices::getDefaultLABProfilePath(), calibrator.str() + "/QOR Lab.icc");
    // Set only now, so that the calibrator's places were checked with no viewer path in front of
    // them.
    commonFolders::customViewerResourcesPath = viewer.str();
    viewer.write("Support/Profiles/QOR Lab.icc", "viewer");
    EXPECT_EQ(profileServices::getDefaultLABProfilePath(), viewer.str() + "/Support/Profiles/QOR Lab.icc");
    viewer.write("QOR Lab.icc", "viewer");
    EXPECT_EQ(profileServices::getDefaultLABProfilePath(), viewer.str() + "/QOR Lab.icc");
    fs::current_path(oldCwd);
    // The temporary folders go out of scope with this test, so the statics must not keep pointing
    // at them.
    commonFolders::customViewerResourcesPath.clear();
    commonFolders::customCalibratorResourcesPath.clear();
}

TEST(profileServices, ProfileByColourSpace)
{
    ScopedFolderRoots roots;
    const std::string shipped = roots.resources() + "/Support/Profiles/Default/";
    // The first choice for CMYK is left out on purpose, so that the fallback can be seen before
    // the file is added further down.
    for (const char* name : {"KXS.icc", "QOR RGB.icc", "SWOP2006_Coated3v2.icc"})
        roots.temp().write(std::string("resources/Support/Profiles/Default/") + name, "icc");
    // Zero is accepted as a colour space and leads to the same profile as the value in the next
    // call.
    EXPECT_EQ(commonFolders::getDefaultProfilePath(0), shipped + "KXS.icc");
    EXPECT_EQ(commonFolders::getDefaultProfilePath(0x4B585320u), shipped + "KXS.icc");
    EXPECT_EQ(commonFolders::getDefaultProfilePath(0x52474220u), shipped + "QOR RGB.icc");
    // CMYK falls back to the second profile while the first is nowhere.
    EXPECT_EQ(commonFolders::getDefaultProfilePath(0x434D594Bu), shipped + "SWOP2006_Coated3v2.icc");
    roots.temp().write("resources/Support/Profiles/Default/CGATS21_CRPC6.icc", "icc");
    // The same question now has another answer, so the earlier result was not remembered: the disk
    // is searched on each call.
    EXPECT_EQ(commonFolders::getDefaultProfilePath(0x434D594Bu), shipped + "CGATS21_CRPC6.icc");
    EXPECT_EQ(profileServices::getDefaultCMYKProfilePath(), shipped + "CGATS21_CRPC6.icc");
}
