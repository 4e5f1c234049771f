// The display's profile and the desktop's colour service, on the test's X server with a colord
// of the test's own on a private system bus: a profile assigned to the display becomes the
// default of colord's device for its output as well; colord's default is the display's
// profile when the root window carries none; colord gone costs an assignment nothing but the
// registration; and the copy that ArgyllCMS's "dispwin -I" installs is found by its bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Profiling/DisplayServices.h"
#include "Profiling/commonCMS.h"
#include "Profiling/lcms.h"
#include "foundation/HandyServices.h"
#include "foundation/folderRoots.h"
#include "lcmsTestProfiles.h"
#include "platform/x11screens/x11Gamma.h"
#include "platform/x11screens/x11Screens.h"
#include "screenFixture.h"
#include "support/colordService.h"
#include "support/testSupport.h"

namespace {

using namespace lcms_test;
using lumivane_test::ColordService;
using lumivane_test::runProcess;
using lumivane_test::TempDir;

const char* const kDispwin = "/usr/bin/dispwin";

class LcmsColord : public FirstScreenTest {
protected:
    static void SetUpTestSuite()
    {
        FirstScreenTest::SetUpTestSuite();
        sColord = std::make_unique<ColordService>();
        sColord->start(ColordService::Options{false, std::chrono::milliseconds(20000)});
    }
    static void TearDownTestSuite()
    {
        sColord.reset();
        FirstScreenTest::TearDownTestSuite();
    }

    void SetUp() override
    {
        FirstScreenTest::SetUp();
        if (!screenReady())
            return;
        commonFolders::customCalibratorResourcesPath = dir.str();
        dir.pointFolders({"XDG_CONFIG_HOME"}, true);
        const auto screens = x11screens::listScreens();
        output = screens[0].connector;
        ASSERT_FALSE(output.empty()) << "the first screen has no XRandR output name";
    }

    void needColord()
    {
        if (!sColord->ok())
            LUMIVANE_SKIP_UNLESS_CI() << "colord could not be started: " << sColord->error();
    }

    std::string writeProfile(const std::string& name, const std::string& description)
    {
        const std::string path = dir.str() + "/" + name;
        writeFile(path, srgbProfile({}, description));
        return path;
    }

    std::string found()
    {
        char path[256] = {0};
        bool factory = true;
        if (!gCMS.getProfileLocationByIndex(0, path, factory))
            return factory ? "(the factory profile)" : "(none)";
        return path;
    }

    inline static std::unique_ptr<ColordService> sColord;
    TempDir dir;
    std::string output;
};

// Each assignment of a profile of the display's own is the default of colord's device for
// the output (made, as the desktop would, where colord had none) and the root window's
// profile; the linear profile a measurement runs under is put on the display only.
TEST_F(LcmsColord, AnAssignedProfileIsColordsDefaultForTheOutput)
{
    needColord();
    if (IsSkipped())
        return;
    const std::string first = writeProfile("First.icc", "First calibration");
    const std::string second = writeProfile("Second.icc", "Second calibration");
    const std::string linear = writeProfile("Linear.icc", "Linear");
    struct Step {
        const char* what;
        std::string path;
        bool linear;
        std::string colordDefault; // what colord holds afterwards
    } steps[] = {
        {"a first calibration", first, false, first},
        {"a second one", second, false, second},
        {"the linear profile", linear, true, second},
        {"the first again", first, false, first},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_EQ(gCMS.lcms_SetSystemProfile(0, step.path.c_str(), step.linear, false), 1);
        Bytes onRoot;
        ASSERT_TRUE(x11screens::getScreenIccProfile(0, onRoot));
        EXPECT_EQ(onRoot, readFile(step.path));
        EXPECT_EQ(lumivane_test::colordDefaultProfileFile(output), step.colordDefault) << sColord->colordLog();
    }
    const auto device = runProcess({"/usr/bin/colormgr", "find-device-by-property", "XRANDR_name", output});
    EXPECT_NE(device.out.find("xrandr-"), std::string::npos) << device.out;

    // Back to the display's own profile: the assigned one leaves the root window and colord's
    // device, so that neither names it as the display's profile any longer.
    ASSERT_EQ(gCMS.lcms_SetSystemProfile(0, nullptr, false, true), 1);
    Bytes onRoot;
    EXPECT_FALSE(x11screens::getScreenIccProfile(0, onRoot));
    EXPECT_NE(lumivane_test::colordDefaultProfileFile(output), first) << sColord->colordLog();
    EXPECT_NE(found(), first);
}

// With no profile on the root window and none assigned by the program, the display's profile
// is the one colord holds as the output's default; with colord gone, the factory one, and
// an assignment still reaches the root window.
TEST_F(LcmsColord, ColordsDefaultServesWhenTheRootWindowCarriesNone)
{
    needColord();
    if (IsSkipped())
        return;
    const std::string held = writeProfile("Held by colord.icc", "Held by colord");
    ASSERT_EQ(gCMS.lcms_SetSystemProfile(0, held.c_str(), false, false), 1);
    ASSERT_EQ(lumivane_test::colordDefaultProfileFile(output), held);
    // The program's own assignment and the property go; colord keeps its default.
    std::filesystem::remove(commonFolders::getSystemProfilesFolder() + "display-" + std::to_string(id) + ".current");
    ASSERT_TRUE(x11screens::setScreenIccProfile(0, {}));
    EXPECT_EQ(found(), held);
    bool factory = true;
    EXPECT_EQ(gCMS.lcms_GetSystemProfilePath(0, &factory), held);

    sColord->stopColord();
    EXPECT_EQ(found(), "(the factory profile)");
    const std::string later = writeProfile("Later.icc", "Later calibration");
    ASSERT_EQ(gCMS.lcms_SetSystemProfile(0, later.c_str(), false, false), 1);
    Bytes onRoot;
    ASSERT_TRUE(x11screens::getScreenIccProfile(0, onRoot));
    EXPECT_EQ(onRoot, readFile(later));
}

// ArgyllCMS's dispwin installs a display's profile as a copy in the user's configuration
// folder and puts its bytes on the root window: the copy is the display's profile file, not
// one of the program's own named from the description.
TEST_F(LcmsColord, TheProfileDispwinInstalledIsFoundByItsBytes)
{
    const std::string reference = "/usr/share/color/argyll/ref/sRGB.icm";
    if (!std::filesystem::exists(kDispwin) || !std::filesystem::exists(reference))
        LUMIVANE_SKIP_UNLESS_CI() << "ArgyllCMS's dispwin and its sRGB profile are not installed";
    const std::string mine = dir.str() + "/Argyll display.icm";
    std::filesystem::copy_file(reference, mine);
    const auto installed = runProcess({kDispwin, "-d1", "-I", mine});
    ASSERT_EQ(installed.exitStatus, 0) << installed.out << installed.err;
    const std::string copy = xdgConfigHome() + "/color/icc/devices/display/Argyll display.icm";
    ASSERT_TRUE(std::filesystem::exists(copy)) << installed.out << installed.err;
    Bytes onRoot;
    ASSERT_TRUE(x11screens::getScreenIccProfile(0, onRoot)) << "dispwin put no profile on the root window";
    ASSERT_EQ(onRoot, readFile(copy));
    EXPECT_EQ(found(), copy);
}

} // namespace
