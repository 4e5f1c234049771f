// On a private X server with two monitors: the splash logo is centred on the display asked
// for, replaces a logo already shown and goes away when removed, also through the shell's
// logo link; and the image item's clipboard callback puts its text on the CLIPBOARD
// selection.
#include <gtest/gtest.h>

#include "Profiling/DisplayServices.h"
#include "app/kxShellLinks.h"
#include "qor_overdraw/qorDisplayID.h"
#include "qor_overdraw/qor_osspecificX11.h"
#include "qor_viewer/QORImageViewGL.h"
#include "support/testSupport.h"
#include "support/dummyXorgSuite.h"
#include "viewer/core/kxSplashLogo.h"
#include "viewer/core/qorImgCallbacks.h"

#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xlib.h>

#include "support/clipboardTestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace {

const std::vector<lumivane_test::DummyXorg::Output> kMonitors = {{0, 0, 1024, 768}, {1024, 0, 800, 600}};

struct View : QORImageViewGL {
    uint32_t displayID() override { return 0; }
};

class SplashAndClipboard : public lumivane_test::DummyXorgSuite {
protected:
    static void SetUpTestSuite() { startXorg(kMonitors); }
    static void TearDownTestSuite()
    {
        KXRemoveLogo();
        DummyXorgSuite::TearDownTestSuite();
    }
    void SetUp() override
    {
        if (!sXorg->ok())
            LUMIVANE_SKIP_UNLESS_CI() << "Xorg with the dummy driver could not be started: " << sXorg->error();
        fl_open_display();
        DisplayServices::queryDisplays(true);
        ASSERT_EQ(DisplayServices::getNamedDisplays().size(), 2u);
    }
    void TearDown() override
    {
        KXRemoveLogo();
        kxResetLinks();
        Fl::flush();
    }
    // The centre of the logo's window on the desktop.
    static std::pair<double, double> logoCentre()
    {
        qorOSWindowX11* window = gLogo ? gLogo->window() : nullptr;
        if (!window)
            return {-1, -1};
        return {window->x() + window->width() / 2.0, window->y() + window->height() / 2.0};
    }
    static std::string picture()
    {
        return (lumivane_test::binDir().parent_path() / "resources" / "assets" / "2.tif").string();
    }
};


TEST_F(SplashAndClipboard, LogoIsCentredOnTheDisplayAskedFor)
{
    struct Case {
        int index;   // the display asked for, by its place in the list
        double x, y; // the centre of that display
    };
    const Case cases[] = {{1, 1024 + 400, 300}, {0, 512, 384}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        KXCreateLogo(picture().c_str(), static_cast<int>(DisplayServices::getDisplayIDFromIndex(c.index)));
        ASSERT_NE(gLogo, nullptr);
        EXPECT_EQ(gLogo->number(), 1);
        EXPECT_EQ(gLogo->path(), picture());
        ASSERT_NE(gLogo->window(), nullptr);
        EXPECT_TRUE(gLogo->window()->isCreated());
        const auto [x, y] = logoCentre();
        EXPECT_NEAR(x, c.x, 1);
        EXPECT_NEAR(y, c.y, 1);
    }
    // A second logo replaced the first: the one shown is the last asked for.
    const qorDisplayID* shown = gLogo.get();
    KXLogoOpacity(120);
    EXPECT_EQ(gLogo.get(), shown);
    KXRemoveLogo();
    EXPECT_EQ(gLogo, nullptr);
    KXRemoveLogo(); // nothing shown: nothing happens
    KXLogoOpacity(30);
    EXPECT_EQ(gLogo, nullptr);
}

TEST_F(SplashAndClipboard, LogoOfAnUnknownDisplayOrPicture)
{
    // An identifier that is not online shows the logo on the main display.
    KXCreateLogo(picture().c_str(), 987654);
    ASSERT_NE(gLogo, nullptr);
    const auto [x, y] = logoCentre();
    EXPECT_NEAR(x, 512, 1);
    EXPECT_NEAR(y, 384, 1);
    // A picture that does not load shows nothing and removes the logo shown.
    KXCreateLogo("/nonexistent/Splash.png", 0);
    EXPECT_EQ(gLogo, nullptr);
    KXCreateLogo(nullptr, 0);
    EXPECT_EQ(gLogo, nullptr);
}

TEST_F(SplashAndClipboard, ShellLogoLinkDrivesTheLogo)
{
    kxInstallLogoLink();
    kxLogoLink& link = *kxLinks().logo;
    link.createLogo(picture(), static_cast<int>(DisplayServices::getDisplayIDFromIndex(1)));
    ASSERT_NE(gLogo, nullptr);
    EXPECT_NEAR(logoCentre().first, 1024 + 400, 1);
    link.setOpacity(5);
    link.removeLogo();
    EXPECT_EQ(gLogo, nullptr);
}

TEST_F(SplashAndClipboard, ClipboardHoldsThePixelText)
{
    Display* reader = XOpenDisplay(nullptr);
    ASSERT_NE(reader, nullptr);
    const Window window = XCreateSimpleWindow(reader, DefaultRootWindow(reader), 0, 0, 10, 10, 0, 0, 0);
    auto view = std::make_shared<View>();
    const std::string text = "Cyan=12\nMagenta=0\nYellow=100\nBlack=7\n";
    writeToClipboard_Callback(view, text);
    EXPECT_EQ(lumivane_test::clipboardText(reader, window), text);
    // Without a view the clipboard keeps what it holds.
    writeToClipboard_Callback(nullptr, "other");
    EXPECT_EQ(lumivane_test::clipboardText(reader, window), text);
    XDestroyWindow(reader, window);
    XCloseDisplay(reader);
}

} // namespace
