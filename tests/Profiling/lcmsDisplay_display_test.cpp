// Display side of the colour-management layer on a real X server (Xvfb): video look-up
// tables loaded into the CRTC and read back, profiles assigned to and found for a display.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Profiling/DisplayServices.h"
#include "Profiling/commonCMS.h"
#include "Profiling/iccByteOrder.h"
#include "Profiling/lcms.h"
#include "foundation/HandyServices.h"
#include "lcmsTestProfiles.h"
#include "screenFixture.h"
#include "platform/x11screens/x11Gamma.h"
#include "platform/x11screens/x11Screens.h"
#include "support/testSupport.h"

namespace {

using namespace lcms_test;
using lumivane_test::TempDir;

uint16_t curvedEntry(int c, int i) { return static_cast<uint16_t>((int64_t(i) * i * 65535) / (255 * 255) - c * i); }
uint16_t flatEntry(int c, int) { return static_cast<uint16_t>(20000 + 1000 * c); }

class LcmsDisplay : public FirstScreenTest {
protected:
    void SetUp() override
    {
        FirstScreenTest::SetUp();
        if (!screenReady())
            return;
        commonFolders::customCalibratorResourcesPath = dir.str();
    }

    // Puts a known ramp into the CRTC.
    void loadRamp(uint16_t (*entry)(int, int))
    {
        float r[256], g[256], b[256];
        for (int i = 0; i < 256; ++i) {
            r[i] = entry(0, i) / 65535.0f;
            g[i] = entry(1, i) / 65535.0f;
            b[i] = entry(2, i) / 65535.0f;
        }
        ASSERT_EQ(x11screens::setOutputGamma(id, r, g, b, 256), x11screens::kGammaOk);
    }

    void expectRamp(uint16_t (*entry)(int, int))
    {
        x11screens::GammaRamp ramp;
        ASSERT_EQ(x11screens::getOutputGamma(id, ramp), x11screens::kGammaOk);
        ASSERT_EQ(ramp.red.size(), 256u); // Xvfb's ramp
        for (int i = 0; i < 256; ++i) {
            ASSERT_EQ(ramp.red[i], entry(0, i)) << i;
            ASSERT_EQ(ramp.green[i], entry(1, i)) << i;
            ASSERT_EQ(ramp.blue[i], entry(2, i)) << i;
        }
    }

    std::string writeProfile(const std::string& name, const std::map<uint32_t, Bytes>& tags)
    {
        const std::string path = dir.str() + "/" + name;
        writeFile(path, srgbProfile(tags));
        return path;
    }

    TempDir dir;
};

TEST_F(LcmsDisplay, VideoTableIsLoadedIntoTheCrtcAndReadBack)
{
    loadRamp(flatEntry);
    const std::string path = writeProfile("calibrated.icc", {{iccSig("vcgt"), vcgtTag(curvedEntry)}});
    EXPECT_EQ(gCMS.lcms_LoadGammaRamp(0, path.c_str()), 0);
    expectRamp(curvedEntry);
}

// A table of another declared layout: channels × entries of entrySize bytes, channel c
// a straight line from 0 to 1 - 0.1 c.
Bytes declaredVcgt(int channels, int entries, int entrySize)
{
    Bytes t(18 + size_t(channels) * entries * entrySize, 0);
    iccPut32(t.data(), iccSig("vcgt"));
    iccPut16(t.data() + 12, uint16_t(channels));
    iccPut16(t.data() + 14, uint16_t(entries));
    iccPut16(t.data() + 16, uint16_t(entrySize));
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < entries; ++i) {
            uint8_t* at = t.data() + 18 + (size_t(c) * entries + i) * entrySize;
            const double value = (1.0 - 0.1 * c) * i / (entries - 1);
            if (entrySize == 2)
                iccPut16(at, uint16_t(std::lround(value * 65535.0)));
            else
                *at = uint8_t(std::lround(value * 255.0));
        }
    return t;
}

TEST_F(LcmsDisplay, TablesOfOtherDeclaredLayoutsAreLoadedAsDeclared)
{
    struct Case {
        int channels, entries, entrySize;
    } cases[] = {{3, 1024, 2}, {3, 256, 1}, {1, 256, 2}};
    for (const Case& c : cases) {
        loadRamp(flatEntry);
        const Bytes vcgt = declaredVcgt(c.channels, c.entries, c.entrySize);
        const std::string path = writeProfile("declared.icc", {{iccSig("vcgt"), vcgt}});
        EXPECT_EQ(gCMS.lcms_LoadGammaRamp(0, path.c_str()), 0);
        x11screens::GammaRamp ramp;
        ASSERT_EQ(x11screens::getOutputGamma(id, ramp), x11screens::kGammaOk);
        const std::vector<uint16_t>* channels[3] = {&ramp.red, &ramp.green, &ramp.blue};
        for (int ch = 0; ch < 3; ++ch) {
            const int source = c.channels == 3 ? ch : 0;
            for (int i = 0; i < 256; i += 15) {
                const double expected = (1.0 - 0.1 * source) * i / 255.0 * 65535.0;
                EXPECT_NEAR((*channels[ch])[i], expected, c.entrySize == 1 ? 260 : 2)
                    << c.channels << "x" << c.entries << "x" << c.entrySize << " channel " << ch << " entry " << i;
            }
        }
    }
}

TEST_F(LcmsDisplay, ProfilesWithoutAUsableTableLeaveTheRampAlone)
{
    Bytes formula(48, 0); // a formula-type table is shorter than 101 bytes
    iccPut32(formula.data(), iccSig("vcgt"));
    iccPut32(formula.data() + 8, 1);
    Bytes shortTable = vcgtTag(curvedEntry);
    shortTable.resize(18 + 3 * 512 - 2);
    const std::string cases[] = {
        writeProfile("plain.icc", {}),
        writeProfile("formula.icc", {{iccSig("vcgt"), formula}}),
        writeProfile("short.icc", {{iccSig("vcgt"), shortTable}}),
        dir.str() + "/missing.icc",
    };
    for (const std::string& path : cases) {
        loadRamp(flatEntry);
        EXPECT_EQ(gCMS.lcms_LoadGammaRamp(0, path.c_str()), 0) << path;
        expectRamp(flatEntry);
    }
    // No such display: nothing is loaded anywhere.
    const std::string good = writeProfile("good.icc", {{iccSig("vcgt"), vcgtTag(curvedEntry)}});
    EXPECT_EQ(gCMS.lcms_LoadGammaRamp(7, good.c_str()), 0);
    expectRamp(flatEntry);
}

TEST_F(LcmsDisplay, AssignedProfileIsTheDisplaysCurrentProfile)
{
    const std::string path = commonFolders::getSystemProfilesFolder() + "Calibrated.icc";
    writeFile(path, srgbProfile({{iccSig("vcgt"), vcgtTag(curvedEntry)}}, "Calibrated"));
    loadRamp(flatEntry);
    ASSERT_EQ(gCMS.lcms_SetSystemProfile(0, path.c_str(), false, false), 1);
    // The display carries the profile, and its table is loaded as the desktop would.
    Bytes property;
    ASSERT_TRUE(x11screens::getScreenIccProfile(0, property));
    EXPECT_EQ(property, readFile(path));
    expectRamp(curvedEntry);

    bool factory = true;
    EXPECT_EQ(gCMS.lcms_GetSystemProfilePath(0, &factory), path);
    EXPECT_EQ(commonCMGetProfileLocationByAVID(id), path);
    EXPECT_EQ(commonCMGetProfileLocationByAVID(id + 1000), "") << "a display that is not online";
    CMProfileRef current = nullptr;
    ASSERT_EQ(commonCMGetProfileByAVID(0, &current), 0);
    char name[256];
    commonGetRealProfileName(current, name);
    EXPECT_STREQ(name, "Calibrated");

    // The current profile saved with a new tag (a validation's results in the calibration
    // tag) is what the display carries from then on; saving another file leaves it alone.
    const std::string results = std::string("text", 4) + std::string(4, '\0') + "averageDeltaE = 0.45" + '\0';
    ASSERT_EQ(commonProfWriteTagPtr(current, iccSig("pQOR"), results.data(), uint32_t(results.size())), 0);
    commonCMCloseProfile(current);
    ASSERT_TRUE(x11screens::getScreenIccProfile(0, property));
    EXPECT_EQ(property, readFile(path)) << "the display keeps the profile as it was before the save";
    EXPECT_NE(property.size(), 0u);
    const Bytes saved = property;
    const std::string other = commonFolders::getSystemProfilesFolder() + "Other.icc";
    writeFile(other, srgbProfile({}, "Other"));
    CMProfileRef another = nullptr;
    ASSERT_EQ(commonOpenProfilePath(other.c_str(), &another), 0);
    ASSERT_EQ(commonProfWriteTagPtr(another, iccSig("pQOR"), results.data(), uint32_t(results.size())), 0);
    commonCMCloseProfile(another);
    ASSERT_TRUE(x11screens::getScreenIccProfile(0, property));
    EXPECT_EQ(property, saved);

    // Back to the display's own profile: nothing of ours is current any more.
    ASSERT_EQ(gCMS.lcms_SetSystemProfile(0, nullptr, false, true), 1);
    EXPECT_FALSE(x11screens::getScreenIccProfile(0, property));
    factory = false;
    EXPECT_EQ(gCMS.lcms_GetSystemProfilePath(0, &factory), dir.str() + "/Support/Profiles/DefaultDisplayProfile.icc");
    EXPECT_TRUE(factory);
}

// The profile the desktop put on the root window is the display's profile. A file that
// holds the same bytes, in the folders where the user, colord, ArgyllCMS or the machine
// keep profiles, gives it its path; without one it is kept as a file of the program's own,
// named from its description.
TEST_F(LcmsDisplay, ProfileSetByTheDesktopIsTheDisplaysProfile)
{
    const std::string home = std::getenv("HOME");
    const std::string machineProfile = "/usr/share/color/icc/ghostscript/a98.icc";
    struct Case {
        const char* what;
        Bytes bytes;
        std::string file;     // where a file with these bytes lies; "" for none
        std::string keptName; // the name of the kept file when no file holds them
    } cases[] = {
        {"the user's profiles", srgbProfile({}, "Desktop"), commonFolders::getSystemProfilesFolder() + "desktop.icc",
         ""},
        {"ArgyllCMS's folder", srgbProfile({}, "Argyll"), home + "/.local/share/color/icc/Argyll display.icc", ""},
        {"colord's folder in the home", srgbProfile({}, "colord"), home + "/.local/share/icc/edid-1234.icc", ""},
        {"no file", srgbProfile({}, "Wide: gamut/display"), "", "Wide_ gamut_display.icc"},
        {"no file, no name in the description", srgbProfile({}, " ... "), "", "Display 0.icc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.file.empty()) {
            std::filesystem::create_directories(std::filesystem::path(c.file).parent_path());
            writeFile(c.file, c.bytes);
        }
        ASSERT_TRUE(x11screens::setScreenIccProfile(0, c.bytes));
        char found[256] = {0};
        bool factory = true;
        ASSERT_TRUE(gCMS.getProfileLocationByIndex(0, found, factory));
        EXPECT_FALSE(factory);
        if (!c.file.empty()) {
            EXPECT_EQ(std::string(found), c.file);
        } else {
            EXPECT_EQ(std::filesystem::path(found).filename().string(), c.keptName);
            EXPECT_EQ(std::filesystem::path(found).parent_path().parent_path().filename().string(), "Display Profiles");
        }
        EXPECT_EQ(readFile(found), c.bytes);
        EXPECT_EQ(gCMS.lcms_GetSystemProfilePath(0, &factory), std::string(found));
        if (!c.file.empty())
            std::filesystem::remove(c.file);
    }
    // One kept file per display: the earlier profile's went with the new one.
    char found[256] = {0};
    bool factory = true;
    ASSERT_TRUE(gCMS.getProfileLocationByIndex(0, found, factory));
    size_t kept = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(found).parent_path()))
        kept += entry.is_regular_file();
    EXPECT_EQ(kept, 1u);

    // A profile the machine's folders hold is found there.
    if (std::filesystem::exists(machineProfile)) {
        ASSERT_TRUE(x11screens::setScreenIccProfile(0, readFile(machineProfile)));
        ASSERT_TRUE(gCMS.getProfileLocationByIndex(0, found, factory));
        EXPECT_EQ(std::string(found), machineProfile);
    }

    // Bytes that are no profile: none, and not the factory one either.
    ASSERT_TRUE(x11screens::setScreenIccProfile(0, Bytes(300, 'x')));
    EXPECT_FALSE(gCMS.getProfileLocationByIndex(0, found, factory));
    EXPECT_FALSE(factory);
}

TEST_F(LcmsDisplay, FailedAssignmentsAreReported)
{
    loadRamp(flatEntry);
    EXPECT_EQ(gCMS.lcms_SetSystemProfile(0, (dir.str() + "/missing.icc").c_str(), false, false), -1);
    const std::string notProfile = dir.str() + "/text.icc";
    writeFile(notProfile, Bytes(300, 'x'));
    EXPECT_EQ(gCMS.lcms_SetSystemProfile(0, notProfile.c_str(), true, false), -1);
    const std::string good = writeProfile("good.icc", {});
    EXPECT_EQ(gCMS.lcms_SetSystemProfile(6, good.c_str(), false, false), -1); // no such display
    Bytes property;
    EXPECT_FALSE(x11screens::getScreenIccProfile(0, property));
    expectRamp(flatEntry);

    // The record of the assignment cannot be written: the display keeps its profile.
    const Bytes desktop = srgbProfile({}, "Desktop");
    ASSERT_TRUE(x11screens::setScreenIccProfile(0, desktop));
    const std::string record = commonFolders::getSystemProfilesFolder() + "display-" + std::to_string(id) + ".current";
    std::filesystem::create_directories(record + "/blocker");
    const std::string calibrated = writeProfile("cal.icc", {{iccSig("vcgt"), vcgtTag(curvedEntry)}});
    EXPECT_EQ(gCMS.lcms_SetSystemProfile(0, calibrated.c_str(), false, false), -1);
    ASSERT_TRUE(x11screens::getScreenIccProfile(0, property));
    EXPECT_EQ(property, desktop);
    expectRamp(flatEntry);
    std::filesystem::remove_all(record);
}

TEST_F(LcmsDisplay, DisplayIndexesAndIdentifiers)
{
    EXPECT_EQ(DisplayServices::getDisplayIDFromIndex(0), id);
    EXPECT_EQ(DisplayServices::getDisplayIndexFromID(id), 0);
    EXPECT_EQ(DisplayServices::getDisplayIDFromIndex(5), 0u);
    EXPECT_EQ(DisplayServices::getDisplayIDFromIndex(-1), 0u);
    EXPECT_EQ(DisplayServices::getDisplayIndexFromID(id + 1000), -1);
    EXPECT_EQ(DisplayServices::getDisplayNameFromID(id + 1000), "Unknown Display");
    EXPECT_FALSE(DisplayServices::getDisplayNameFromID(id).empty());
}

} // namespace
