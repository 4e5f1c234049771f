// Screens, resolution, the FLTK alert and the main-loop pass on a real (virtual) X display.
#include <gtest/gtest.h>

#include "foundation/OSXServices.h"
#include "platform/fltkdialogs/fltkDialogs.h"
#include "platform/x11screens/x11Screens.h"
#include "support/testSupport.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <unistd.h>

#include <cstdlib>

namespace {

class DesktopDisplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            LUMIVANE_SKIP_UNLESS_CI() << "needs an X display (run under xvfb-run -a)";
    }
};

int gKeyToSend = 0;

// Answers the alert that is up as a user would: a key press, or closing the window.
void answerAlert(void*)
{
    Fl_Window* alert = Fl::modal() ? Fl::modal() : Fl::first_window();
    if (!alert) {
        Fl::repeat_timeout(0.05, answerAlert);
        return;
    }
    if (gKeyToSend == 0) {
        alert->do_callback();
        return;
    }
    Fl::e_keysym = gKeyToSend;
    Fl::e_text = const_cast<char*>("\r");
    Fl::e_length = 1;
    Fl::handle(FL_KEYBOARD, alert);
}

int runAnswered(int key, const std::vector<std::string>& buttons)
{
    gKeyToSend = key;
    Fl::add_timeout(0.2, answerAlert);
    return fltkdialogs::runAlert("Title", "Message", buttons);
}

} // namespace

TEST_F(DesktopDisplay, ScreensAndNames)
{
    const std::vector<x11screens::ScreenInfo> screens = x11screens::listScreens();
    ASSERT_FALSE(screens.empty());
    EXPECT_GT(screens[0].width, 0);
    EXPECT_GT(screens[0].height, 0);
    EXPECT_FALSE(screens[0].name.empty());

    const std::string first = OSXServices::getDisplayNameByIndex(0);
    EXPECT_EQ(first, OSXServices::fixDisplayName(screens[0].name));
    // Past the end: the last screen.
    EXPECT_EQ(OSXServices::getDisplayNameByIndex(1000), OSXServices::fixDisplayName(screens.back().name));
    EXPECT_EQ(OSXServices::getDisplayNameByIndex(-1), first);
}

TEST_F(DesktopDisplay, ResolutionFallsBackWithoutPhysicalSize)
{
    const std::vector<x11screens::ScreenInfo> screens = x11screens::listScreens();
    ASSERT_FALSE(screens.empty());
    const x11screens::ScreenInfo& s = screens[0];
    const float expected = OSXServices::dpiFromSize(s.width, s.mmWidth);
    EXPECT_FLOAT_EQ(OSXServices::getDisplayDPI(s.outputId), expected);
    if (s.mmWidth == 0) {
        EXPECT_FLOAT_EQ(expected, 96.0f); // Xvfb reports no size
    }
    // An identifier that is not online gives the first screen.
    EXPECT_FLOAT_EQ(OSXServices::getDisplayDPI(0xFFFFFFu), expected);
}

TEST_F(DesktopDisplay, AlertReturnChoosesTheFirstButton)
{
    EXPECT_EQ(runAnswered(FL_Enter, {"No", "Yes"}), 0);
    EXPECT_EQ(runAnswered(0, {"Cancel", "Ok"}), 0); // closing the alert
    // Through the service, with the desktop's own presenter.
    gKeyToSend = FL_Enter;
    Fl::add_timeout(0.2, answerAlert);
    EXPECT_FALSE(OSXServices::showAlertYesNo("Question", "Return answers No"));
    gKeyToSend = FL_Enter;
    Fl::add_timeout(0.2, answerAlert);
    EXPECT_EQ(OSXServices::showAlert("Notice", "Return answers Cancel"), 1000);
}

TEST_F(DesktopDisplay, MainLoopPassPumpsFltk)
{
    static bool fired = false;
    ASSERT_TRUE(fltkdialogs::openDisplay());
    Fl_Window window(50, 50, "pump");
    window.end();
    window.show();
    Fl::add_timeout(0.0, [](void*) { fired = true; });
    for (int i = 0; i < 200 && !fired; ++i) {
        EXPECT_TRUE(OSXServices::processMessages());
        usleep(5000);
    }
    EXPECT_TRUE(fired);
    window.hide();
}
