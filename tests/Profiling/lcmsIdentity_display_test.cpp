// The start-up profile on a real X server (Xvfb): the display's video table made linear,
// the written profile assigned, and a profile that could not be written never assigned.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Profiling/calibratorNeighbours.h"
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

// Extends the screen fixture with a temporary folder for the profiles. The inherited `id` names
// the output whose gamma ramp the helpers load and read back, while the profile calls take screen
// index 0.
class StartupProfileDisplay : public FirstScreenTest {
protected:
    void SetUp() override
    {
        // The base set-up runs before screenReady() is asked; without a ready screen the global
        // settings below stay as they were.
        FirstScreenTest::SetUp();
        if (!screenReady())
            return;
        gCMS.mIgnoreSystemProfile = false;
        commonFolders::customCalibratorResourcesPath = dir.str();
    }

    // Loads a squared curve, so that a linear table found later must come from the code under
    // test: entry 128 is 128² / 255², about 0.25, where a straight line has 0.50.
    void loadCurvedRamp()
    {
        float r[256];
        for (int i = 0; i < 256; ++i)
            r[i] = float(i * i) / (255.0f * 255.0f);
        ASSERT_EQ(x11screens::setOutputGamma(id, r, r, r, 256), x11screens::kGammaOk);
    }

    // Linear means entry i holds i × 257, which spreads 0..255 over all 16 bits: 128 gives 32896
    // and 255 gives 65535.
    void expectLinearRamp()
    {
        x11screens::GammaRamp ramp;
        ASSERT_EQ(x11screens::getOutputGamma(id, ramp), x11screens::kGammaOk);
        ASSERT_EQ(ramp.red.size(), 256u);
        for (int i : {0, 1, 128, 200, 255}) {
            EXPECT_EQ(ramp.red[i], i * 257) << i;
            EXPECT_EQ(ramp.green[i], i * 257) << i;
            EXPECT_EQ(ramp.blue[i], i * 257) << i;
        }
    }

    TempDir dir;
};

TEST_F(StartupProfileDisplay, LinearVideoTable)
{
    loadCurvedRamp();
    Util_linearizeVideoLUT(int(id));
    expectLinearRamp();
}

TEST_F(StartupProfileDisplay, LinearProfileIsWrittenAssignedAndFound)
{
    loadCurvedRamp();
    EXPECT_EQ(gCMS.lcms_setKXLinearProfileMakeQORtag(0, "D65", 120, "Test Display", "Generic"), 1);
    expectLinearRamp();
    // Index 0 shows up as the number 1 after the display name, and the system folder string
    // already ends with a separator, unlike the local one used below.
    const std::string file = commonFolders::getSystemProfilesFolder() + "self_Test Display 1_D65_L120.icc";
    ASSERT_TRUE(std::filesystem::exists(file));
    std::vector<uint8_t> assigned;
    ASSERT_TRUE(x11screens::getScreenIccProfile(0, assigned));
    EXPECT_EQ(assigned, readFile(file));
    EXPECT_EQ(gCMS.lcms_GetSystemProfilePath(0), file);
    EXPECT_FALSE(gCMS.mIgnoreSystemProfile);

    // Kept local, the profile goes to the display's own folder and is still assigned.
    gCMS.mIgnoreSystemProfile = true;
    EXPECT_EQ(gCMS.lcms_setKXLinearProfileMakeQORtag(0, "D50", 0, "Test Display", "Generic"), 1);
    EXPECT_TRUE(gCMS.mIgnoreSystemProfile);
    gCMS.mIgnoreSystemProfile = false;
    // A luminance of 0 stands for the maximum and is written as "LMax".
    const std::string local = gCMS.lcms_GetLocalDisplayProfileBaseFolder(0) + "/self_Test Display 1_D50_LMax.icc";
    ASSERT_TRUE(std::filesystem::exists(local));
    ASSERT_TRUE(x11screens::getScreenIccProfile(0, assigned));
    EXPECT_EQ(assigned, readFile(local));
}

TEST_F(StartupProfileDisplay, AProfileThatWasNotWrittenIsNotAssigned)
{
    // A good profile is assigned first, giving the failed call a former state that it must leave
    // alone.
    const std::string good = (dir.path() / "good.icc").string();
    ASSERT_EQ(gCMS.lcms_setStartupProfile(0, 0.3127f, 0.329f, 100, 2.2f, "sRGB", "Eizo", good.c_str(), true, nullptr),
              1);
    const std::vector<uint8_t> before = readFile(good);

    // The target is a folder: the profile cannot be written there.
    const std::string blocked = (dir.path() / "blocked.icc").string();
    // A folder at the target path stops the write even when the tests run as root, which
    // permission bits would not.
    std::filesystem::create_directories(blocked);
    // Loaded after the first call, so a linear table at the end could only come from the failed
    // one.
    loadCurvedRamp();
    EXPECT_EQ(
        gCMS.lcms_setStartupProfile(0, 0.3457f, 0.3585f, 100, 2.2f, "sRGB", "Eizo", blocked.c_str(), true, nullptr),
        lcms::kStartupProfileNotWritten);
    std::vector<uint8_t> assigned;
    ASSERT_TRUE(x11screens::getScreenIccProfile(0, assigned));
    EXPECT_EQ(assigned, before);
    EXPECT_EQ(gCMS.lcms_GetSystemProfilePath(0), good);
    x11screens::GammaRamp ramp;
    ASSERT_EQ(x11screens::getOutputGamma(id, ramp), x11screens::kGammaOk);
    EXPECT_NE(ramp.red[128], 128 * 257) << "the curved ramp stays";
}

} // namespace
