// The UU display object bound to a screen of the X display: name, geometry, resolution
// and folders from the display services; an index with no screen leaves it unbound.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Profiling/DisplayServices.h"
#include "foundation/UniversalUtilities/color/UUDisplay.h"
#include "platform/x11screens/x11Screens.h"
#include "support/testSupport.h"

namespace fs = std::filesystem;
using lumivane_test::TempDir;

TEST(UUDisplayOnScreen, BindsByIndexAndByName)
{
    if (!std::getenv("DISPLAY"))
        LUMIVANE_SKIP_UNLESS_CI() << "needs an X display (run under xvfb-run -a)";
    const auto screens = x11screens::listScreens();
    ASSERT_FALSE(screens.empty());
    const x11screens::ScreenInfo& s = screens[0];

    gUUDisplay_Common_DoNotMakeDisplayFolder = 0;
    TempDir tmp;
    const std::string manager = tmp.str() + "/";
    UUDisplay display;
    display.mSetDisplayManagerPath(manager.c_str());
    ASSERT_EQ(display.mUse(0L), 0);
    EXPECT_TRUE(display.mIsInUse());
    EXPECT_EQ(display.mGet_DisplayID(), s.outputId);
    std::string expectedName = s.name + " 1";
    for (char& c : expectedName)
        if (c == '/')
            c = '-';
    EXPECT_STREQ(display.mGetDisplayName(), expectedName.c_str());
    EXPECT_EQ(display.mGetRect()[1], s.x);
    EXPECT_EQ(display.mGetRect()[0], s.y);
    EXPECT_EQ(display.mGetRect()[3] - display.mGetRect()[1], s.width);
    EXPECT_EQ(display.mGetRect()[2] - display.mGetRect()[0], s.height);
    EXPECT_EQ(display.mGetDpiH(), DisplayServices::getDisplayDPI(s.outputId));
    EXPECT_EQ(display.mGetDisplayFolderPath(), manager + expectedName + "/");
    EXPECT_TRUE(fs::is_directory(display.mGetProfileFolderPath()));

    // Custom resolution and size saved for this display come back on the next binding.
    display.mSetCustomDpi(123, 0);
    display.mSetCustomSize(640, 0);
    UUDisplay again;
    again.mSetDisplayManagerPath(manager.c_str());
    ASSERT_EQ(again.mUse(s.name.c_str()), 0);
    EXPECT_EQ(again.mGetDpiH(), 123);
    EXPECT_EQ(again.mGetSystemDpiH(), DisplayServices::getDisplayDPI(s.outputId));
    EXPECT_EQ(again.mGetRect()[3] - again.mGetRect()[1], 640);
    EXPECT_EQ(again.mGetRect()[2] - again.mGetRect()[0], s.height);

    UUDisplay none;
    EXPECT_EQ(none.mUse(static_cast<long>(screens.size()) + 5), kUUERR_invalidIndex);
    EXPECT_FALSE(none.mIsInUse());
}
