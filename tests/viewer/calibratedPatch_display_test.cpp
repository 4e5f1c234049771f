// The measurement patch with a calibrator behind it: the full-screen black mask with the
// widget in the display's middle, the LUT-writing strip, the misplaced-sensor alert, the
// fade-out, and the calibrator driving the patch through its window link.
#include <gtest/gtest.h>

#include "colorPatchTestSupport.h"

#include "QOR_CalSDK/src/calibratorLiveState.h"
#include "QOR_CalSDK/src/calibratorPatchWindow.h"
#include "QOR_CalSDK/src/qor_calSDK.h"
#include "support/testSupport.h"
#include "qor_overdraw/qorUIProgressBar.h"
#include "qor_overdraw/qor_uihelpers.h"

#include <atomic>
#include <filesystem>
#include <chrono>
#include <memory>
#include <thread>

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

    qorColorPatchGL* shownPatch()
    {
        auto* patch = new qorColorPatchGL(mInstance, false, 0);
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

} // namespace

TEST_F(CalibratedPatchOnScreen, FullScreenMaskIsBlackWithThePatchInTheMiddle)
{
    ASSERT_TRUE(qorSDKPrivate->isFullscreenCalibrationWidget());
    qorColorPatchGL* patch = shownPatch();
    Fl_Window* window = native(patch);
    ASSERT_NE(window, nullptr);
    const qorRect display = DisplayServices::getDisplayRectFromIndexTopDown(0);
    EXPECT_EQ(window->w(), display.right - display.left) << "the mask covers the display";
    EXPECT_EQ(window->h(), display.bottom - display.top);

    patch->setColor(0, 255, 0);
    ASSERT_TRUE(paintedSoon());
    // The engine's position is y-up in full-screen mode: left 100, top 120 puts the 400 x
    // 300 widget's top edge 120 + 300 above the display's bottom.
    const int H = int(display.bottom - display.top);
    const int top = H - 420;
    EXPECT_EQ(windowPixel(window, 300, top + 150), 0x00ff00u) << "the patch colour";
    EXPECT_EQ(windowPixel(window, 50, 50), 0x000000u) << "black around it";
    EXPECT_EQ(windowPixel(window, 90, top + 150), 0x000000u) << "just left of the widget";
    EXPECT_EQ(windowPixel(window, 110, top + 150), 0x00ff00u) << "just inside it";

    // Centred on its display; a move in full-screen mode moves the widget only.
    const int windowX = window->x();
    patch->window()->widget().center();
    ASSERT_TRUE(paintedSoon());
    const int cx = int(display.right - display.left) / 2, cy = H / 2;
    EXPECT_EQ(windowPixel(window, cx, cy), 0x00ff00u) << "in the display's middle";
    EXPECT_EQ(windowPixel(window, 300, top + 150), 0x000000u);
    EXPECT_EQ(windowPixel(window, cx - 210, cy), 0x000000u);
    EXPECT_EQ(windowPixel(window, cx - 190, cy), 0x00ff00u);

    patch->window()->moveTo(int(display.left), int(display.bottom) - 300);
    ASSERT_TRUE(paintedSoon());
    EXPECT_EQ(window->x(), windowX);
    EXPECT_EQ(windowPixel(window, 200, 150), 0x00ff00u) << "the widget at the window's top left";
    EXPECT_EQ(windowPixel(window, cx, cy), 0x000000u);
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
    qorColorPatchGL* patch = shownPatch();

    struct Case {
        int from;
        bool apply, hideOverlay;
        int end;    // opacity afterwards
        long maxMs; // the fade lasts at most about this long
    } cases[] = {{255, true, false, 0, 1600}, {128, true, false, 0, 1100}, {200, false, true, 200, 1600}};
    for (const Case& c : cases) {
        patch->setOpacity(c.from, true, false);
        const auto start = std::chrono::steady_clock::now();
        onWorker([&] {
            patch->doFade(false, c.apply, c.hideOverlay);
            return 0;
        });
        const long took = long(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
        pumpUntil([&] { return patch->window()->pendingOpacity() < 0; });
        EXPECT_EQ(patch->getOpacity(), c.end) << c.from;
        EXPECT_LT(took, c.maxMs) << c.from;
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
