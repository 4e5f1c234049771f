// The measurement patch with a calibrator behind it: the patch drawn where it is placed,
// under the full-screen black mask and as a window of its own, the widget moved within the
// mask, the LUT-writing strip, the misplaced-sensor alert, the fade-out, and the calibrator
// driving the patch through its window link.
#include <gtest/gtest.h>

#include "colorPatchTestSupport.h"

#include "QOR_CalSDK/src/calibratorLiveState.h"
#include "QOR_CalSDK/src/calibratorPatchWindow.h"
#include "QOR_CalSDK/src/qor_calSDK.h"
#include "support/testSupport.h"
#include "qor_overdraw/qorUIProgressBar.h"
#include "qor_overdraw/qor_uihelpers.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace colorpatch_test;

class CalibratedPatchOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        openScreen();
        qorColorPatchHooks() = qorColorPatchEngineHooks{};
        std::filesystem::create_directories(mResources.path() / "Support");
        ASSERT_TRUE(QORCreateCalibrator(nullptr, mResources.str(), ""));
        ASSERT_NE(qorSDKPrivate, nullptr);
        mInstance = qorViewerInstance::createInstance("calibratedPatchOnScreen");
    }
    void TearDown() override
    {
        pumpUntil([] { return qorColorPatchGL::pendingAsyncTasks() == 0; });
        mainLoopPass(); // a patch deleted by request 5 goes in the pass after it
        delete qorColorPatchGL::getPatch();
        QORDestroyCalibrator();
        qorViewerInstance::removeInstanceRef(mInstance);
        Fl::flush();
    }

    // The patch placed at left 100, top 120, 400 x 300, off the display's centre.
    template <class Patch = qorColorPatchGL>
    Patch* shownPatch()
    {
        auto* patch = new Patch(mInstance, false, 0);
        patch->setScale(1.0f);
        EXPECT_TRUE(patch->init({120, 100, 420, 500}, {0, 0, 0, 0}, false));
        patch->postMainThreadRequest(1);
        EXPECT_TRUE(pumpUntil([&] { return native(patch) && viewable(native(patch)); }));
        EXPECT_TRUE(paintedSoon());
        return patch;
    }

    lumivane_test::TempDir mResources;
    std::shared_ptr<qorViewerInstance> mInstance;
};

// A patch that keeps, in order, every opacity it is given: the fade gives them from the
// calibration thread, and they are read once the fade has returned.
class OpacityRecordingPatch : public qorColorPatchGL {
public:
    using qorColorPatchGL::qorColorPatchGL;
    void setOpacity(int opacity, bool apply, bool hideOverlay) override
    {
        mGiven.push_back(opacity);
        qorColorPatchGL::setOpacity(opacity, apply, hideOverlay);
    }
    std::vector<int> mGiven;
};

} // namespace

// The patch at left 100, top 120, 400 x 300, read back from the screen: under the
// full-screen mask and as a window of its own it covers the same place.
struct Placement {
    const char* name;
    bool mask;
};

void PrintTo(const Placement& placement, std::ostream* out) { *out << placement.name; }

class CalibratedPatchPlacement : public CalibratedPatchOnScreen, public ::testing::WithParamInterface<Placement> {};

TEST_P(CalibratedPatchPlacement, ThePatchIsDrawnWhereItIsPlaced)
{
    using lumivane_test::screenPixel;
    const Placement& c = GetParam();
    const qorRect display = DisplayServices::getDisplayRectFromIndexTopDown(0);
    const int W = int(display.right - display.left), H = int(display.bottom - display.top);
    ASSERT_GT(H, 2 * 420) << "the display keeps the patch apart from its mirror image";
    const uint32_t green = 0x00ff00u, black = 0x000000u;
    // The patch covers x 100-499, y 120-419 of the screen: read inside its edges and, under
    // the mask, just outside them and where it would be if drawn upside down.
    struct Point {
        int x, y;
        const char* where;
    };
    const Point inside[] = {{300, 270, "the patch's centre"},
                            {110, 270, "inside its left edge"},
                            {490, 270, "inside its right edge"},
                            {300, 200, "in its upper half"}};
    const Point outside[] = {{90, 270, "left of it"}, {510, 270, "right of it"},    {300, 110, "above it"},
                             {300, 430, "below it"},  {300, H - 270, "its mirror"}, {50, 50, "the display's corner"}};

    qorSDKPrivate->setEnableShowBlackBackground(c.mask);
    ASSERT_EQ(qorSDKPrivate->isFullscreenCalibrationWidget(), c.mask);
    qorColorPatchGL* patch = shownPatch();
    Fl_Window* window = native(patch);
    ASSERT_NE(window, nullptr);
    if (c.mask) {
        EXPECT_EQ(window->w(), W) << "the mask covers the display";
        EXPECT_EQ(window->h(), H);
    } else {
        EXPECT_EQ(window->w(), 400) << "the window is the patch";
    }
    patch->setColor(0, 255, 0);
    ASSERT_TRUE(paintedSoon());
    for (const Point& p : inside)
        EXPECT_EQ(screenPixel(p.x, p.y), green) << p.where;
    if (c.mask)
        for (const Point& p : outside)
            EXPECT_EQ(screenPixel(p.x, p.y), black) << p.where;
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutTheMask, CalibratedPatchPlacement,
                         ::testing::Values(Placement{"underTheFullScreenMask", true},
                                           Placement{"asAWindowOfItsOwn", false}),
                         [](const ::testing::TestParamInfo<Placement>& info) { return info.param.name; });

TEST_F(CalibratedPatchOnScreen, UnderTheMaskAMoveOrADragMovesOnlyTheWidget)
{
    ASSERT_TRUE(qorSDKPrivate->isFullscreenCalibrationWidget());
    qorColorPatchGL* patch = shownPatch();
    Fl_Window* window = native(patch);
    ASSERT_NE(window, nullptr);
    patch->setColor(0, 255, 0);
    ASSERT_TRUE(paintedSoon());
    const qorRect display = DisplayServices::getDisplayRectFromIndexTopDown(0);
    const int H = int(display.bottom - display.top);

    // Centred on its display.
    const int windowX = window->x();
    patch->window()->widget().center();
    ASSERT_TRUE(paintedSoon());
    const int cx = int(display.right - display.left) / 2, cy = H / 2;
    EXPECT_EQ(windowPixel(window, cx, cy), 0x00ff00u) << "in the display's middle";
    EXPECT_EQ(windowPixel(window, 300, 270), 0x000000u) << "no longer where it was";
    EXPECT_EQ(windowPixel(window, cx - 210, cy), 0x000000u);
    EXPECT_EQ(windowPixel(window, cx - 190, cy), 0x00ff00u);

    // To the display's bottom-left corner, as the patch window would go there.
    patch->window()->moveTo(int(display.left), int(display.bottom) - 300);
    ASSERT_TRUE(paintedSoon());
    EXPECT_EQ(window->x(), windowX);
    EXPECT_EQ(windowPixel(window, 200, H - 150), 0x00ff00u) << "the widget at the window's bottom left";
    EXPECT_EQ(windowPixel(window, 200, 150), 0x000000u) << "not at its top left";
    EXPECT_EQ(windowPixel(window, cx, cy), 0x000000u);

    // Dragged by its body 100 pixels down and 50 to the right: it follows the pointer, and
    // the patch window records where the widget now is.
    measureWidget& widget = patch->window()->widget();
    const int fromX = int(display.left) + 200, fromY = int(display.bottom) - 150;
    XTestFakeMotionEvent(fl_display, -1, fromX, fromY, CurrentTime);
    XTestFakeButtonEvent(fl_display, 1, True, CurrentTime);
    XFlush(fl_display);
    ASSERT_TRUE(pumpUntil([&] { return widget.mDragging; })) << "the press on the body starts a drag";
    XTestFakeMotionEvent(fl_display, -1, fromX + 50, fromY - 100, CurrentTime);
    XFlush(fl_display);
    ASSERT_TRUE(pumpUntil([&] { return widget.y() != int(display.bottom) - 300; }));
    XTestFakeButtonEvent(fl_display, 1, False, CurrentTime);
    XFlush(fl_display);
    ASSERT_TRUE(pumpUntil([&] { return !widget.mDragging; }));
    EXPECT_EQ(widget.x(), int(display.left) + 50);
    EXPECT_EQ(widget.y(), int(display.bottom) - 400);
    const qorRect recorded = patch->window()->getRect(false);
    EXPECT_EQ(recorded.left, display.left + 50);
    EXPECT_EQ(recorded.top, display.bottom - 400);
    ASSERT_TRUE(paintedSoon());
    EXPECT_EQ(windowPixel(window, 250, H - 250), 0x00ff00u) << "the widget under the pointer";
    EXPECT_EQ(windowPixel(window, 250, H - 30), 0x000000u) << "no longer at the bottom";
}

TEST_F(CalibratedPatchOnScreen, LUTStripStatesAndTheMisplacedSensorAlert)
{
    qorSDKPrivate->setEnableShowBlackBackground(false);
    qorSDKPrivate->setEnableWriteLUTProgressBar(true);
    qorColorPatchGL* patch = shownPatch();
    ASSERT_EQ(native(patch)->w(), 400) << "window mode";
    measureWidget& widget = patch->window()->widget();
    auto lut = object(patch, "lutProgress");
    ASSERT_NE(lut, nullptr);
    ASSERT_NE(lut->mProgressBar, nullptr);
    auto text = lut->findTextField("lutProgressText");
    ASSERT_NE(text, nullptr);

    const qorVector4 yellow = uiColor::parseColor4("yellow"), darkGrey = uiColor::parseColor4("dark grey");
    struct Case {
        int value;
        int bar;
        qorVector4 colour;
    } cases[] = {{50, 50, yellow}, {99, 0, darkGrey}, {100, 0, yellow}};
    for (const Case& c : cases) {
        widget.setLUTProgress(c.value, 100);
        EXPECT_EQ(lut->mProgressBar->mValue, c.bar) << c.value;
        EXPECT_EQ(lut->mProgressBar->mRange, 100) << c.value;
        EXPECT_EQ(text->mColor.x, c.colour.x) << c.value;
        EXPECT_EQ(text->mColor.z, c.colour.z) << c.value;
    }
    // The task's scale of 100: 99 of 100 is the finished state.
    widget.setLUTProgress(50, 100);
    qorColorPatchGL::lutProgressAsync(99, 100);
    ASSERT_TRUE(pumpUntil([] { return qorColorPatchGL::pendingAsyncTasks() == 0; }));
    EXPECT_EQ(lut->mProgressBar->mValue, 0);
    EXPECT_EQ(text->mColor.x, darkGrey.x);

    // No sensor in measuring position: "continue" shows the alert and changes nothing else.
    ASSERT_FALSE(qorSDKPrivate->isSensorMeasurementModeSelected());
    widget.setAction("continue");
    EXPECT_TRUE(object(patch, "alertMessage")->isVisible());
    EXPECT_EQ(object(patch, "continueButton")->mOnClick, "continue");
}

TEST_F(CalibratedPatchOnScreen, FadeOutStartsFromTheCurrentOpacity)
{
    qorSDKPrivate->setEnableShowBlackBackground(false);
    auto* patch = shownPatch<OpacityRecordingPatch>();

    // The fade steps down at most once per 100 ms (a step waits that long for the main
    // loop) over the time left from the current opacity: a second from full, half of it
    // from 128. What the fade gives the patch, read afterwards, holds whatever the load:
    // a slow machine only makes fewer, larger steps. A fade that started again from full
    // opacity gives more than 128 first and takes as many steps as one from 255.
    struct Case {
        int from;
        bool apply, hideOverlay;
        int end;         // opacity afterwards
        size_t maxSteps; // opacities given, the closing 0 included
    } cases[] = {{255, true, false, 0, 12}, {128, true, false, 0, 7}, {200, false, true, 200, 10}};
    for (const Case& c : cases) {
        patch->setOpacity(c.from, true, false);
        patch->mGiven.clear();
        onWorker([&] {
            patch->doFade(false, c.apply, c.hideOverlay);
            return 0;
        });
        pumpUntil([&] { return patch->window()->pendingOpacity() < 0; });
        EXPECT_EQ(patch->getOpacity(), c.end) << c.from;
        const std::vector<int>& given = patch->mGiven;
        ASSERT_FALSE(given.empty()) << c.from;
        EXPECT_LE(given.front(), c.from) << "the fade starts from the current opacity";
        EXPECT_TRUE(std::is_sorted(given.rbegin(), given.rend())) << c.from << ": the opacity never rises";
        EXPECT_EQ(given.back(), 0) << c.from;
        EXPECT_LE(given.size(), c.maxSteps)
            << c.from << ": more steps than the time left from the current opacity holds";
    }
    // A fade in shows the patch at full opacity.
    onWorker([&] {
        patch->doFade(true, true, false);
        return 0;
    });
    pumpUntil([&] { return patch->window()->pendingOpacity() < 0; });
    EXPECT_EQ(patch->getOpacity(), 255);
    EXPECT_TRUE(patch->isVisible());
    // Paused with the patch-UI setting on: full opacity.
    patch->togglePause();
    patch->togglePause();
    EXPECT_TRUE(patch->pauseRequested());
    EXPECT_EQ(patch->getOpacity(), 255);
}

TEST_F(CalibratedPatchOnScreen, TheCalibratorDrivesThePatchThroughItsLink)
{
    qorSDKPrivate->setEnableShowBlackBackground(false);
    qorColorPatchGL* patch = shownPatch();
    Fl_Window* window = native(patch);
    ASSERT_NE(qorPatchWindow(), nullptr) << "a current patch installs the link";

    qorSDKPrivate->showColorPatch(false, false);
    EXPECT_TRUE(pumpUntil([&] { return !viewable(window); }));
    qorSDKPrivate->showColorPatch(true, true);
    EXPECT_TRUE(pumpUntil([&] { return viewable(window); }));

    // Through the link: the colour and its paint, from the calibration thread.
    EXPECT_TRUE(paintedSoon([] { qorPatchWindow()->setColor(12, 200, 99); },
                            [] { return qorPatchWindow()->synchronizeUpdate(); }));
    EXPECT_EQ(windowPixel(window, 200, 150), 0x0cc863u);

    // The patch the calibrator lets go stops being current at once, before the main loop
    // deletes it: a run starting in between makes its own patch rather than take this one.
    const Window xid = fl_xid(window);
    qorSDKPrivate->destroyColorPatch();
    EXPECT_EQ(qorColorPatchGL::getPatch(), nullptr);
    EXPECT_EQ(qorPatchWindow(), nullptr) << "the link goes with the patch";
    EXPECT_TRUE(pumpUntil([&] { return !topLevelWindowExists(xid); })) << "the main loop deletes it";
}
