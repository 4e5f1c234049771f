// The measurement patch on an X screen: created, shown, recoloured and hidden through its
// main-thread requests while a worker thread plays the calibration thread; the colour read
// back from the screen; the widget's layout; CONTINUE, PAUSE and CANCEL clicked through
// X events; progress and LED tasks on their own threads.
#include <gtest/gtest.h>

#include "colorPatchTestSupport.h"

#include "QOR_CalSDK/src/calibratorLiveState.h"
#include "foundation/ApplicationServices.h"
#include "qor_overdraw/qorUIProgressBar.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

using namespace colorpatch_test;

std::atomic<int> gResumed{0}, gPaused{0}, gExited{0};

class ColorPatchOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        openScreen();
        qorColorPatchGL::sIgnoreActions = false;
        gResumed = gPaused = gExited = 0;
        qorColorPatchHooks() = qorColorPatchEngineHooks{};
        qorColorPatchHooks().resumeThread = [] { ++gResumed; };
        qorColorPatchHooks().pauseThread = [] { ++gPaused; };
        qorColorPatchHooks().exitThread = [] {
            ++gExited;
            return true;
        };
        mInstance = qorViewerInstance::createInstance("colorPatchOnScreen");
    }
    void TearDown() override
    {
        pumpUntil([] { return qorColorPatchGL::pendingAsyncTasks() == 0; });
        mainLoopPass(); // a patch deleted by request 5 goes in the pass after it
        delete qorColorPatchGL::getPatch();
        qorColorPatchHooks() = qorColorPatchEngineHooks{};
        qorViewerInstance::removeInstanceRef(mInstance);
        Fl::flush();
    }

    // A patch of 400 x 300 at (100, 120), shown through request 1 and painted once.
    qorColorPatchGL* shownPatch(float scale = 1.0f)
    {
        auto* patch = new qorColorPatchGL(mInstance, false, 0);
        patch->setScale(scale);
        EXPECT_TRUE(patch->init({120, 100, 420, 500}, {0, 0, 0, 0}, false));
        patch->postMainThreadRequest(1);
        EXPECT_TRUE(pumpUntil([&] { return native(patch) && viewable(native(patch)); }));
        EXPECT_TRUE(paintedSoon());
        return patch;
    }

    static std::string continueLabel(qorColorPatchGL* patch)
    {
        auto button = object(patch, "continueButton");
        auto label = button ? button->findTextField("label") : nullptr;
        return label ? label->text() : "";
    }

    std::shared_ptr<qorViewerInstance> mInstance;
};

} // namespace

TEST_F(ColorPatchOnScreen, TheColourSetIsTheColourOnScreen)
{
    qorColorPatchGL* patch = shownPatch();
    Fl_Window* window = native(patch);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->w(), 400);
    EXPECT_EQ(window->h(), 300);
    EXPECT_TRUE(patch->isVisible());

    struct Case {
        float r, g, b;
        uint32_t pixel;
    } cases[] = {
        {255, 0, 0, 0xff0000},
        {0, 128, 255, 0x0080ff},
        {10.9f, 20.2f, 30.5f, 0x0a141e}, // the widget truncates to whole 0-255 steps
        {255, 255, 255, 0xffffff},
    };
    for (const Case& c : cases) {
        // The calibration thread sets the colour and waits until it is on screen.
        const bool painted = paintedSoon([&] { patch->setColor(c.r, c.g, c.b); });
        EXPECT_TRUE(painted);
        // The paint is done; the swapped frame reaches the X server a moment later.
        uint32_t shown = 0;
        pumpUntil([&] { return (shown = windowPixel(window, 200, 150)) == c.pixel; }, 5.0);
        EXPECT_EQ(shown, c.pixel) << c.r << "," << c.g << "," << c.b;
    }
}

TEST_F(ColorPatchOnScreen, RequestsHideShowFreeAndDeleteOnTheMainThread)
{
    qorColorPatchGL* patch = shownPatch();
    Fl_Window* window = native(patch);
    ASSERT_NE(window, nullptr);

    patch->postMainThreadRequest(3);
    EXPECT_TRUE(pumpUntil([&] { return !viewable(window); }));
    EXPECT_FALSE(patch->isVisible());
    EXPECT_EQ(patch->mMainThreadRequest, 0) << "a served request is cleared";

    patch->postMainThreadRequest(2);
    EXPECT_TRUE(pumpUntil([&] { return viewable(window); }));
    EXPECT_TRUE(patch->isVisible());

    // 6: hidden and freed; the object stays and can still be deleted.
    patch->postMainThreadRequest(6);
    EXPECT_TRUE(pumpUntil([&] { return qorColorPatchGL::getPatch() == nullptr; }));
    EXPECT_FALSE(patch->isVisible());
    delete patch;

    // 5: hidden and deleted on the main thread, also while an LED flash task still sleeps
    // inside the widget (the deletion waits for it).
    qorColorPatchGL* second = shownPatch();
    qorColorPatchGL::turnLEDOnAsync(200);
    second->postMainThreadRequest(5);
    EXPECT_TRUE(pumpUntil([&] { return qorColorPatchGL::getPatch() == nullptr; }));
    mainLoopPass();
    EXPECT_EQ(qorColorPatchGL::pendingAsyncTasks(), 0);
}

TEST_F(ColorPatchOnScreen, WidgetLayoutAtAKnownSize)
{
    qorColorPatchGL* patch = shownPatch();
    const measureWidget& widget = patch->window()->widget();
    // Body, strips, buttons, four LEDs, alert and USB box (no LUT strip, no sensor picture).
    EXPECT_EQ(widget.objects().size(), 11u);
    EXPECT_NE(widget.descriptions()[0].find("width=\"400\" height=\"300\""), std::string::npos);
    EXPECT_NE(widget.descriptions()[3].find("y=\"264\" width=\"400\" height=\"36\""), std::string::npos);

    struct Case {
        const char* id;
        double left, top, width, height;
    } cases[] = {
        {"dialogBody", 0, 0, 400, 300},        {"borderHighButton", 0, 0, 400, 36},
        {"borderLowButton", 0, 264, 400, 36},  {"cancelButton", 135, 273, 120, 20},
        {"continueButton", 265, 273, 120, 20}, {"measLEDOff", 5, 274, 16, 16},
    };
    for (const Case& c : cases) {
        auto o = object(patch, c.id);
        ASSERT_NE(o, nullptr) << c.id;
        const qorRect r = o->getRect(false);
        EXPECT_EQ(r.left, c.left) << c.id;
        EXPECT_EQ(r.top, c.top) << c.id;
        EXPECT_EQ(r.right - r.left, c.width) << c.id;
        EXPECT_EQ(r.bottom - r.top, c.height) << c.id;
    }
    EXPECT_EQ(continueLabel(patch), "CONTINUE") << "a new widget is paused";
    auto alert = object(patch, "alertMessage");
    ASSERT_NE(alert, nullptr);
    EXPECT_FALSE(alert->isVisible());

    // Chinese labels are indented by 30, all others start at 0.
    struct Language {
        const char* code;
        const char* label;
    } languages[] = {{".zh_TW", "<textField id=\"label\" x=\"30\""}, {".fr", "<textField id=\"label\" x=\"0\""}};
    const std::string kept = ApplicationServices::localLanguage;
    for (const Language& l : languages) {
        ApplicationServices::localLanguage = l.code;
        EXPECT_TRUE(patch->init({120, 100, 420, 500}, {0, 0, 0, 0}, false));
        EXPECT_NE(patch->window()->widget().descriptions()[6].find(l.label), std::string::npos) << l.code;
        EXPECT_NE(patch->window()->widget().descriptions()[7].find(l.label), std::string::npos) << l.code;
    }
    ApplicationServices::localLanguage = kept;

    // The strip of the bottom progress: description 5 for the high strip.
    qorColorPatchGL* bottom = patch;
    EXPECT_TRUE(bottom->init({120, 100, 420, 500}, {0, 0, 0, 0}, true));
    auto high = object(bottom, "borderHighButton");
    ASSERT_NE(high, nullptr);
    EXPECT_EQ(high->mDefinition, bottom->window()->widget().descriptions()[4]);
    auto low = object(bottom, "borderLowButton");
    ASSERT_NE(low, nullptr);
    EXPECT_EQ(low->mDefinition, bottom->window()->widget().descriptions()[5]);
}

TEST_F(ColorPatchOnScreen, ContinuePauseAndCancelClickedThroughEvents)
{
    qorColorPatchGL* patch = shownPatch();
    Fl_Window* window = native(patch);
    ASSERT_NE(window, nullptr);
    int rootX = 0, rootY = 0;
    Window child;
    XTranslateCoordinates(fl_display, fl_xid(window), RootWindow(fl_display, fl_screen), 0, 0, &rootX, &rootY, &child);

    // The continue button at (265, 273), 120 x 20.
    click(rootX + 325, rootY + 283);
    EXPECT_TRUE(pumpUntil([] { return gResumed.load() == 1; }));
    EXPECT_EQ(continueLabel(patch), " PAUSE");
    EXPECT_EQ(object(patch, "continueButton")->mOnClick, "pause");
    EXPECT_EQ(patch->window()->x(), 100) << "a press on a button does not drag the patch";

    click(rootX + 325, rootY + 283);
    EXPECT_TRUE(pumpUntil([] { return gPaused.load() == 1; }));
    EXPECT_EQ(continueLabel(patch), " CONTINUE");
    EXPECT_EQ(gResumed.load(), 1);

    // The cancel button at (135, 273).
    sharedLiveMeasurement().mError.clear();
    click(rootX + 195, rootY + 283);
    EXPECT_TRUE(pumpUntil([] { return gExited.load() == 1; }));
    EXPECT_EQ(sharedLiveMeasurement().error(), "cancelled");

    // While the engine talks to the monitor the buttons do nothing.
    qorColorPatchGL::sIgnoreActions = true;
    patch->window()->widget().setAction("continue");
    EXPECT_EQ(gResumed.load(), 1);
    qorColorPatchGL::sIgnoreActions = false;
}

TEST_F(ColorPatchOnScreen, TasksUpdateTheWidgetFromTheirOwnThreads)
{
    qorColorPatchGL* patch = shownPatch();
    measureWidget& widget = patch->window()->widget();

    qorColorPatchGL::measProgressAsync(3, 4);
    ASSERT_TRUE(pumpUntil([] { return qorColorPatchGL::pendingAsyncTasks() == 0; }));
    auto high = object(patch, "borderHighButton");
    ASSERT_NE(high, nullptr);
    ASSERT_NE(high->mProgressBar, nullptr);
    EXPECT_EQ(high->mProgressBar->mValue, 75);
    EXPECT_EQ(high->mProgressBar->mRange, 100);
    EXPECT_EQ(high->findTextField("progressText")->text(), "Click Continue") << "progress keeps the prompt";

    // LED: on for a coloured body, off for a black one.
    struct Case {
        float r, g, b;
        bool ledOn;
    } cases[] = {{200, 10, 10, true}, {0, 0, 0, false}};
    for (const Case& c : cases) {
        onWorker([&] {
            patch->setColor(c.r, c.g, c.b); // flashes the LED for 300 ms on its own thread
            return 0;
        });
        ASSERT_TRUE(pumpUntil([] { return qorColorPatchGL::pendingAsyncTasks() == 0; }));
        qorColorPatchGL::turnLEDOnAsync(0);
        ASSERT_TRUE(pumpUntil([] { return qorColorPatchGL::pendingAsyncTasks() == 0; }));
        EXPECT_EQ(object(patch, "measLED")->isVisible(), c.ledOn) << c.r;
        EXPECT_TRUE(object(patch, "measLEDOff")->isVisible()) << "the off picture stays under the others";
        EXPECT_FALSE(object(patch, "measLEDRed")->isVisible());
    }
    widget.setBlink(3, 0);
    EXPECT_TRUE(object(patch, "measLED")->isVisible()) << "red shows the on picture";
    widget.setBlink(0, 0);

    // The white LED for 150 ms, then only the off picture.
    qorColorPatchGL::turnLEDWhiteAsync(150);
    ASSERT_TRUE(pumpUntil([] { return qorColorPatchGL::pendingAsyncTasks() == 0; }));
    EXPECT_FALSE(object(patch, "measLEDWhite")->isVisible());
    EXPECT_FALSE(object(patch, "measLED")->isVisible());
}

TEST_F(ColorPatchOnScreen, ShowingHidingAndMovingFromOtherThreadsHappenOnTheMainThread)
{
    qorColorPatchGL* patch = shownPatch();
    Fl_Window* window = native(patch);
    ASSERT_NE(window, nullptr);

    // Task 4 hides on its own thread; the X window changes only in a main-loop pass.
    qorColorPatchGL::performAsyncTask(colorPatchTaskParams::kHide, nullptr, 0, {});
    EXPECT_TRUE(pumpUntil([&] { return !viewable(window); }));
    EXPECT_FALSE(patch->isActive());
    qorColorPatchGL::performAsyncTask(colorPatchTaskParams::kShowWithOverlay, nullptr, 0, {});
    EXPECT_TRUE(pumpUntil([&] { return viewable(window); }));
    EXPECT_TRUE(patch->isActive());

    // The engine moves the patch and pauses it from its thread.
    onWorker([&] {
        patch->setPos(300, 260);
        patch->togglePause(); // a new patch is paused: this resumes it
        patch->togglePause(); // and pauses it again, dimmed without a patch UI setting
        return 0;
    });
    EXPECT_EQ(patch->getOpacity(), 90);
    EXPECT_TRUE(pumpUntil([&] { return window->x() == 300 && window->y() == 260; }));
    EXPECT_TRUE(pumpUntil([&] { return patch->window()->pendingOpacity() < 0; }));
    EXPECT_EQ(patch->getOpacity(), 90);
    EXPECT_EQ(patch->getDisplayOnIndex(), 0);

    // A static patch stays where it is (the position is only recorded).
    patch->setStatic(true);
    patch->setPos(10, 10);
    mainLoopPass();
    EXPECT_EQ(window->x(), 300);
    EXPECT_EQ(patch->window()->x(), 10);
    patch->setStartMoving(5, 5);
    EXPECT_FALSE(patch->isMoving()) << "a static patch cannot be dragged";
    patch->setStatic(false);

    // Dragging in window mode: a press outside the controls starts it from the recorded
    // position, and the window follows the mouse.
    handleMouseEvents4Measure(patch->window(), 0, 200, 100, 500, 360);
    EXPECT_TRUE(patch->isMoving());
    handleMouseEvents4Measure(patch->window(), 2, 210, 110, 520, 390);
    EXPECT_EQ(patch->window()->x(), 30);
    EXPECT_EQ(patch->window()->y(), 40);
    handleMouseEvents4Measure(patch->window(), 1, 210, 110, 520, 390);
    EXPECT_FALSE(patch->isMoving());
    EXPECT_TRUE(pumpUntil([&] { return window->x() == 30 && window->y() == 40; }));
}
