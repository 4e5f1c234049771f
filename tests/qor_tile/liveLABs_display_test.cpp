// The live Lab read-out on a real X server: a known colour drawn in a GL window, single- or
// double-buffered (the frame drawn and not yet swapped), is read back at three points and
// converted through the profile on the root window; the text of a reading, and the text that
// reaches the X CLIPBOARD selection.
#include "qor_tile/liveLABs.h"
#include "foundation/HandyServices.h"
#include "platform/x11screens/x11Gamma.h"
#include "support/colourOracle.h"
#include "support/rgbProfiles.h"
#include "support/testSupport.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <FL/Fl.H>
#include <FL/x.H>
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "support/clipboardTestSupport.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

TEST(LiveLabText, NumbersAreCutToTwoDecimals)
{
    struct Case {
        qorVector3 lab;
        bool showDelta;
        float delta;
        const char* text;
    };
    const Case cases[] = {
        {{53.2389f, -12.347f, 7.0f}, false, 0, "L(53.23) A(-12.34) B(7)"},
        {{100.0f, 0.0f, -0.004f}, false, 0, "L(100) A(0) B(0)"}, // a cut that leaves -0 is 0
        {{41.999f, 0.125f, -80.5f}, true, 1.259f, "L(41.99) A(0.12) B(-80.5) DeltaE = 1.25"},
        {{50.0f, 10.0f, 10.0f}, true, 0.0f, "L(50) A(10) B(10) DeltaE = 0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(liveLABs::formatInfo(c.lab, c.showDelta, c.delta), c.text);
}

// A display profile with its own primaries and a gamma of 1.8, so that the conversion
// visibly depends on it.
std::vector<uint8_t> displayProfileBytes()
{
    const cmsCIExyYTRIPLE primaries = {{0.68, 0.32, 1.0}, {0.265, 0.69, 1.0}, {0.15, 0.06, 1.0}};
    return lumivane_test::profileBytes(lumivane_test::gammaRGBProfile(lumivane_test::kD65White, primaries, 1.8));
}

// The window kinds a read-out is taken in: the program's own windows are double-buffered,
// and there the frame being drawn is in the back buffer until the swap shows it.
struct WindowKind {
    const char* name;
    bool doubleBuffered;
};
void PrintTo(const WindowKind& k, std::ostream* out) { *out << k.name; }
const WindowKind kWindowKinds[] = {{"SingleBuffered", false}, {"DoubleBuffered", true}};

class LiveLabScreen : public ::testing::TestWithParam<WindowKind> {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            LUMIVANE_SKIP_UNLESS_CI() << "no X display";
        mSavedData = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
        mRoot.pointFolders({"XDG_DATA_HOME"});
        fs::create_directories(mRoot.path() / "data");
        // One connection for the whole program: closing a connection that drew with GL
        // unloads Mesa's driver, and the leak checker can then no longer tell the driver's
        // own lifetime allocations from ours.
        static Display* const sharedDisplay = XOpenDisplay(nullptr);
        mDisplay = sharedDisplay;
        ASSERT_NE(mDisplay, nullptr);

        // The desktop puts the profile on the root window; the user's profile folder holds it.
        mProfile = displayProfileBytes();
        const std::string path = commonFolders::getSystemProfilesFolder() + "live-display.icc";
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(mProfile.data()), std::streamsize(mProfile.size()));
        ASSERT_TRUE(x11screens::setScreenIccProfile(0, mProfile));

        std::vector<int> attributes = {GLX_RGBA, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8};
        if (GetParam().doubleBuffered)
            attributes.push_back(GLX_DOUBLEBUFFER);
        attributes.push_back(None);
        XVisualInfo* visual = glXChooseVisual(mDisplay, DefaultScreen(mDisplay), attributes.data());
        ASSERT_NE(visual, nullptr) << "no " << GetParam().name << " RGB visual";
        XSetWindowAttributes wa{};
        wa.colormap = XCreateColormap(mDisplay, RootWindow(mDisplay, visual->screen), visual->visual, AllocNone);
        wa.event_mask = StructureNotifyMask | ExposureMask;
        mWindow = XCreateWindow(mDisplay, RootWindow(mDisplay, visual->screen), 0, 0, 64, 64, 0, visual->depth,
                                InputOutput, visual->visual, CWColormap | CWEventMask, &wa);
        mContext = glXCreateContext(mDisplay, visual, nullptr, True);
        XFree(visual);
        ASSERT_NE(mContext, nullptr);
        XMapWindow(mDisplay, mWindow);
        XEvent event;
        do
            XNextEvent(mDisplay, &event);
        while (event.type != MapNotify || event.xmap.window != mWindow);
        ASSERT_TRUE(glXMakeCurrent(mDisplay, mWindow, mContext));
    }
    void TearDown() override
    {
        if (mDisplay) {
            x11screens::setScreenIccProfile(0, {});
            glXMakeCurrent(mDisplay, None, nullptr);
            if (mContext)
                glXDestroyContext(mDisplay, mContext);
            if (mWindow)
                XDestroyWindow(mDisplay, mWindow);
            XSync(mDisplay, False);
        }
        if (!mSavedData.empty())
            setenv("XDG_DATA_HOME", mSavedData.c_str(), 1);
    }

    // Draws a frame of one colour, as the canvas does before it reads its points. In a
    // double-buffered window another colour is shown first (drawn and swapped), so that the
    // screen and the frame being drawn differ.
    void draw(uint8_t r, uint8_t g, uint8_t b)
    {
        glViewport(0, 0, 64, 64);
        if (GetParam().doubleBuffered) {
            glClearColor(1.0f - r / 255.0f, 1.0f - g / 255.0f, 1.0f - b / 255.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            glXSwapBuffers(mDisplay, mWindow);
        }
        glClearColor(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glFinish();
    }

    // Little CMS's Lab of a display colour through the root window's profile.
    cmsCIELab expectedLab(uint8_t r, uint8_t g, uint8_t b)
    {
        cmsHPROFILE display = cmsOpenProfileFromMem(mProfile.data(), cmsUInt32Number(mProfile.size()));
        const lumivane_test::LabOracle toLab(display, TYPE_RGB_8, INTENT_PERCEPTUAL);
        cmsCloseProfile(display);
        const uint8_t in[3] = {r, g, b};
        return toLab.lab(in);
    }

    lumivane_test::TempDir mRoot;
    std::string mSavedData;
    std::vector<uint8_t> mProfile;
    Display* mDisplay = nullptr;
    Window mWindow = 0;
    GLXContext mContext = nullptr;
};

TEST_P(LiveLabScreen, DrawnColourReadBackThroughTheDisplayProfile)
{
    const uint8_t r = 51, g = 153, b = 102;
    draw(r, g, b);
    liveLABs store;
    // A read without points does nothing.
    store.readPoints(3);
    EXPECT_TRUE(store.mLabs.empty());

    const qorVector2 points[] = {{2, 2}, {30, 40}, {58, 58}};
    store.clear();
    for (const qorVector2& p : points)
        store.addPoint(p, 0);
    store.readPoints(3);
    EXPECT_TRUE(store.mPoints.empty());
    ASSERT_EQ(store.mLabs.size(), 3u);
    ASSERT_EQ(store.mInfos.size(), 3u);

    const cmsCIELab expected = expectedLab(r, g, b);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(store.mRGBs[i].x, r);
        EXPECT_EQ(store.mRGBs[i].y, g);
        EXPECT_EQ(store.mRGBs[i].z, b);
        const qorVector3 lab = store.lab(i);
        const cmsCIELab got{lab.x, lab.y, lab.z};
        EXPECT_LE(lumivane_test::deltaE2000(got, expected), 1.0)
            << got.L << " " << got.a << " " << got.b << " vs " << expected.L << " " << expected.a << " " << expected.b;
        EXPECT_EQ(store.labInfo(i), liveLABs::formatInfo(lab, false, 0));
    }
    // Past the end: zeros, and the text handed out last.
    EXPECT_EQ(store.lab(5).x, 0.0f);
    EXPECT_EQ(store.delta(5), 0.0f);
    EXPECT_EQ(store.labInfo(5), store.mInfos[2]);

    // The measured colour as reference: the text ends with a zero difference.
    store.mShowDelta = true;
    const qorVector3 measured = store.lab(0);
    store.mReference[0] = measured.x;
    store.mReference[1] = measured.y;
    store.mReference[2] = measured.z;
    store.addPoint(points[1], 0);
    store.readPoints(3);
    ASSERT_EQ(store.mInfos.size(), 1u);
    const std::string info = store.labInfo(0);
    const std::string ending = " DeltaE = 0";
    ASSERT_GE(info.size(), ending.size());
    EXPECT_EQ(info.substr(info.size() - ending.size()), ending) << info;

    // The first text reaches the CLIPBOARD selection.
    store.writeToClipboard();
    EXPECT_EQ(lumivane_test::clipboardText(mDisplay, mWindow, "LIVE_LAB_TEST"), info);
}

INSTANTIATE_TEST_SUITE_P(WindowKinds, LiveLabScreen, ::testing::ValuesIn(kWindowKinds),
                         [](const ::testing::TestParamInfo<WindowKind>& info) { return std::string(info.param.name); });

} // namespace
