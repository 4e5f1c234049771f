// The plug-in manifest: line ends, defaults, joined paths, name order and application codes.
#include <gtest/gtest.h>

#include <string>

#include "foundation/Plugins/UUPlugin.h"
#include "pluginsTestSupport.h"

namespace {

using lumivane_test::TempDir;
using plugins_test::makeBundle;

// Reads the manifest text through a plug-in bound to a fresh folder.
struct Read {
    UUPlugin plugin;
    std::string folder;
    // Differs from the 0 of a successful read, so a check made before readManifest has run would
    // fail.
    long result = -1;
    const UTPlugin_data& r() const { return *plugin.mGetRecord(); }
};

void readManifest(Read& read, const TempDir& dir, const std::string& manifest, const char* appCode = "*ALL*")
{
    // The folder ends with a slash because file names from the manifest are put straight behind
    // it: "probe.png" becomes the folder followed by "probe.png". The path has to be set before
    // the manifest can be read.
    read.folder = makeBundle(dir.path(), "P.bundle", manifest).string() + "/";
    read.plugin.mSetPath(read.folder.c_str());
    read.result = read.plugin.mReadManifest(appCode);
}

std::string withLineEnds(const char* lineEnd)
{
    const char* lines[] = {"Name = Probe",
                           "UIName = The Probe",
                           "Image = probe.png",
                           "Top View Image = top.png",
                           "Hot Spot = 12,-3",
                           "Delay = 120",
                           "DelayPortrait = 240",
                           "Automatic = 1",
                           "LoadCalibration = gain=2",
                           "LoadCalibrationFile = cal.txt",
                           "MAC/Executable = probe.so"};
    std::string text;
    // The last line gets its end too, since the reader ignores a line that has none.
    for (const char* line : lines)
        text += std::string(line) + lineEnd;
    return text;
}

TEST(UUPluginManifestTest, EveryLineEndReadsTheSame)
{
    for (const char* lineEnd : {"\n", "\r", "\r\n"}) {
        // Each round needs its own folder, as readManifest always uses the bundle name P.bundle.
        TempDir dir;
        Read read;
        readManifest(read, dir, withLineEnds(lineEnd));
        // PrintToString writes the control characters as escapes, so a failure names the line end
        // in a readable form.
        SCOPED_TRACE(testing::PrintToString(std::string(lineEnd)));
        EXPECT_EQ(read.result, 0);
        EXPECT_STREQ(read.r().name, "Probe");
        EXPECT_STREQ(read.r().uiName, "The Probe");
        // The four file entries come back joined to the bundle folder, while plain texts such as
        // loadCalibration are kept as they stand.
        EXPECT_EQ(read.r().imagePath, read.folder + "probe.png");
        EXPECT_EQ(read.r().topViewImagePath, read.folder + "top.png");
        EXPECT_EQ(read.r().hotSpotX, 12);
        EXPECT_EQ(read.r().hotSpotY, -3);
        EXPECT_EQ(read.r().delay, 120);
        EXPECT_EQ(read.r().delayPortrait, 240);
        EXPECT_EQ(read.r().automatic, 1);
        EXPECT_STREQ(read.r().loadCalibration, "gain=2");
        EXPECT_EQ(read.r().loadCalibrationFile, read.folder + "cal.txt");
        EXPECT_EQ(read.r().executablePath, read.folder + "probe.so");
    }
}

TEST(UUPluginManifestTest, ALastLineWithoutLineEndCountsAsAbsent)
{
    TempDir dir;
    Read read;
    // "Delay = 80" has no line end and is ignored, so the delay keeps its default of 50. The lines
    // before it count as usual.
    readManifest(read, dir, "Name = Probe\nAutomatic = 2\nDelay = 80");
    EXPECT_EQ(read.result, 0);
    EXPECT_EQ(read.r().delay, 50);
    EXPECT_EQ(read.r().delayPortrait, 50);
    EXPECT_EQ(read.r().automatic, 0); // only 1 means yes
    EXPECT_EQ(read.r().hotSpotX, 0);
    EXPECT_STREQ(read.r().loadCalibration, "");
    // Without an entry the path is empty, not the bare bundle folder.
    EXPECT_STREQ(read.r().executablePath, "");
}

// A number the manifest holds but that cannot be read keeps its default, and the log says
// which file and line held it.
TEST(UUPluginManifestTest, UnreadableNumbersAreLoggedWithFileAndLine)
{
    const struct {
        const char* manifest;
        int line;
    } cases[] = {
        {"Name = Probe\nHot Spot = 12\n", 2},
        {"Name = Probe\r\n\r\nDelay = soon\r\n", 3},
        {"Name = Probe\rUIName = P\rDelayPortrait = x\r", 3},
        {"Automatic = yes\n", 1},
    };
    for (const auto& c : cases) {
        TempDir dir;
        Read read;
        // The capture has to be running before the manifest is read, and getting the text ends it,
        // so each case sees only its own log.
        testing::internal::CaptureStderr();
        readManifest(read, dir, c.manifest);
        const std::string log = testing::internal::GetCapturedStderr();
        // An unreadable number does not make the read fail; the log is the only sign of it.
        EXPECT_EQ(read.result, 0) << c.manifest;
        EXPECT_EQ(read.r().hotSpotX, 0);
        EXPECT_EQ(read.r().delay, 50);
        EXPECT_EQ(read.r().delayPortrait, 50);
        EXPECT_EQ(read.r().automatic, 0);
        const std::string where = "Manifest.txt:" + std::to_string(c.line) + ": ";
        EXPECT_NE(log.find(where), std::string::npos) << where << "\n" << log;
    }
}

TEST(UUPluginManifestTest, UINameDefaultsToTheNameAndKeysMatchInsideOtherKeys)
{
    {
        TempDir dir;
        Read read;
        readManifest(read, dir, "Name = Probe\n");
        EXPECT_STREQ(read.r().uiName, "Probe");
    }
    {
        // "Name = " is found inside "UIName = " when that line comes first.
        TempDir dir;
        Read read;
        readManifest(read, dir, "UIName = Shown\nName = Probe\n");
        EXPECT_STREQ(read.r().name, "Shown");
        EXPECT_STREQ(read.r().uiName, "Shown");
    }
    {
        TempDir dir;
        Read read;
        readManifest(read, dir, "Name = " + std::string(400, 'n') + "\n");
        // A name of 400 characters is cut to its first 255 and still ends properly, so it can be
        // read as a text.
        EXPECT_EQ(std::string(read.r().name), std::string(255, 'n'));
    }
}

TEST(UUPluginManifestTest, AMissingManifestReadsAsEmpty)
{
    TempDir dir;
    UUPlugin plugin;
    const std::string folder = dir.str() + "/none.bundle/";
    plugin.mSetPath(folder.c_str());
    // The folder was never created, yet the read reports 0 and leaves an empty name and the
    // default delay, so the result alone does not tell a caller that the manifest is absent.
    EXPECT_EQ(plugin.mReadManifest("KXV"), 0);
    EXPECT_STREQ(plugin.mGetRecord()->name, "");
    EXPECT_EQ(plugin.mGetRecord()->delay, 50);
}

struct AppCodeCase {
    const char* line;    // the AppCodes line, or null for none
    const char* appCode; // the manager's code
    long result;
};

TEST(UUPluginManifestTest, ApplicationCodesAdmitOrRefuse)
{
    // Only a list that is present, not empty and without the manager's code refuses the plug-in.
    // "*ALL*" admits on either side, in the manifest or as the manager's code.
    const AppCodeCase cases[] = {
        {nullptr, "KXV", 0},
        {"AppCodes = \n", "KXV", 0},
        {"AppCodes = KXC, KXV\n", "KXV", 0},
        {"AppCodes = *ALL*\n", "KXV", 0},
        {"AppCodes = KXC\n", "*ALL*", 0},
        {"AppCodes = KXC\n", "KXV", kUUERR_invalid},
        {"AppCodes = KXC", "KXV", 0}, // no line end: absent
    };
    for (const AppCodeCase& c : cases) {
        TempDir dir;
        Read read;
        // The test for null matters: a std::string must not be built from a null pointer.
        readManifest(read, dir, std::string("Name = Probe\n") + (c.line ? c.line : ""), c.appCode);
        EXPECT_EQ(read.result, c.result) << (c.line ? c.line : "(none)") << " / " << c.appCode;
    }
}

} // namespace
