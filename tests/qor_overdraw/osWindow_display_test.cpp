// Drawing and overlay windows on one X screen (Xvfb): painting through the update
// callbacks, the draw gate, resize and close, mouse codes from synthetic input, the
// overlay's picture and click-through, and the operations that need no window.
#include <gtest/gtest.h>

#include "viewer/core/qorViewer.h"
#include "app/qorViewerInstance.h"
#include "qor_overdraw/qor_cocoaview.h"
#include "qor_overdraw/qor_osspecificX11.h"
#include "windowTestSupport.h"

#include <FL/fl_draw.H>
#include <FL/gl.h>
#include <X11/Xatom.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace window_test;

namespace {

// The draw gate, the pause flag and the text input hook are globals, so they are set before each
// test and put back after it. Otherwise a test that stops halfway would leave drawing switched off
// for the next one.
class OSWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fl_open_display();
        gQORDisableDraw = false;
        qorViewerInstance::sPauseRendering = false;
        // The hook captures this fixture, so it must not outlive it. TearDown clears it, but only
        // after the windows have been deleted.
        gQOREndTextInput = [this] { ++mTextInputEnds; };
    }
    void TearDown() override
    {
        for (auto* w : mWindows)
            delete w;
        gQOREndTextInput = nullptr;
        gQORDisableDraw = false;
        qorViewerInstance::sPauseRendering = false;
        Fl::flush();
    }
    // Creates a window with a GL view and gives it to the fixture, which deletes it in TearDown.
    // The coordinates are screen positions of the top left corner.
    qorOSWindowX11* drawingWindow(int x, int y, int w, int h)
    {
        qorOSWindowX11* window = createOSWindowMacOSXCocoa(true);
        mWindows.push_back(window);
        window->create(nullptr, x, y, w, h, false, {}, false, nullptr, nullptr, 0, nullptr);
        return window;
    }
    std::vector<qorOSWindowX11*> mWindows;
    int mTextInputEnds = 0;
};

// What a drawing window paints on one paint, by target, callback, pause and gate.
TEST_F(OSWindowTest, UpdateCallbackPaintsAndTheGateDecidesWhat)
{
    struct Case {
        const char* what;
        bool target, callback, paused, disabled;
        uint32_t expected; // window pixel after the paint
        bool callbackRuns;
    } cases[] = {
        {"callback with a target", true, true, false, false, 0x33cc66, true},
        {"no target: the clear grey", false, true, false, false, 0x808080, false},
        {"paused: the clear grey", true, true, true, false, 0x808080, false},
        {"no callback: the clear grey", true, false, false, false, 0x808080, false},
    };
    // Every case gets a new window, so no colour or callback from the case before can carry over
    // into its result.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qorOSWindowX11* window = drawingWindow(40, 50, 120, 90);
        qorGLViewX11* view = window->glView();
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(waitMapped(view));
        // The target is only an address to the window. The callback compares it to show that the
        // same pointer comes back.
        int targetObject = 0, calls = 0;
        bool drawingSeenInside = false;
        // 128 / 255 is 0x80 in each channel, which gives the 0x808080 expected whenever the
        // callback does not run.
        window->setClearColor(128 / 255.0f);
        window->setTarget(c.target ? &targetObject : nullptr);
        if (c.callback)
            window->setUpdateGLViewCallback(&targetObject, [&](void* target, float grey) {
                EXPECT_EQ(target, &targetObject);
                EXPECT_FLOAT_EQ(grey, 128 / 255.0f);
                drawingSeenInside = view->checkCurrentlyDrawing();
                ++calls;
                glClearColor(0x33 / 255.0f, 0xcc / 255.0f, 0x66 / 255.0f, 1.0f);
                glClear(GL_COLOR_BUFFER_BIT);
            });
        // The pause begins only after the window is mapped, so the case is about the paint
        // requested by makeDirty.
        qorViewerInstance::sPauseRendering = c.paused;
        window->makeDirty();
        EXPECT_TRUE(pumpUntil([&] { return windowPixel(view, 60, 45) == c.expected; }))
            << std::hex << windowPixel(view, 60, 45);
        // An exposed window may be painted more than once, so the test asks whether the callback
        // ran, not how often.
        EXPECT_EQ(calls > 0, c.callbackRuns);
        EXPECT_EQ(drawingSeenInside, c.callbackRuns);
        // The flag holds only while a paint is under way. It was true inside the callback and must
        // be false again here.
        EXPECT_FALSE(view->checkCurrentlyDrawing());
        qorViewerInstance::sPauseRendering = false;
    }
}

TEST_F(OSWindowTest, DisabledDrawingPaintsNothingAndKeepsThePicture)
{
    qorOSWindowX11* window = drawingWindow(40, 50, 120, 90);
    qorGLViewX11* view = window->glView();
    ASSERT_TRUE(waitMapped(view));
    int target = 0, calls = 0;
    // The callback reads this by reference, so changing it later changes the colour of the next
    // paint.
    float red = 1.0f;
    window->setTarget(&target);
    window->setUpdateGLViewCallback(&target, [&](void*, float) {
        ++calls;
        glClearColor(red, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    });
    window->makeDirty();
    ASSERT_TRUE(pumpUntil([&] { return windowPixel(view, 5, 5) == 0xff0000; }));
    // The count is taken once red is on screen. After that, any further call must come from the
    // paint that is meant to be suppressed.
    const int before = calls;

    gQORDisableDraw = true;
    // With red at 0 a paint that got past the gate would turn the window black, so the pixel check
    // would notice it as well as the call count.
    red = 0.0f;
    window->makeDirty();
    // A later paint request that is served proves the disabled one was handled too.
    Fl::flush();
    EXPECT_EQ(calls, before);
    EXPECT_FALSE(view->checkCurrentlyDrawing());
    EXPECT_EQ(windowPixel(view, 5, 5), 0xff0000u);

    gQORDisableDraw = false;
    window->makeDirty();
    // Black appears only if the callback runs again, so this shows that opening the gate is enough
    // to resume painting.
    EXPECT_TRUE(pumpUntil([&] { return windowPixel(view, 5, 5) == 0x000000; }));
}

TEST_F(OSWindowTest, ResizeCallsTheResizeCallbackAndCloseEndsTextInput)
{
    qorOSWindowX11* window = drawingWindow(40, 50, 120, 90);
    qorGLViewX11* view = window->glView();
    ASSERT_TRUE(waitMapped(view));
    // The layout has no viewer behind it. It serves only as the object that the callbacks are
    // expected to receive.
    auto layout = std::make_shared<qorImagesLayout>(std::weak_ptr<qorViewerInstance>{});
    window->setLayoutTarget(layout);
    std::vector<std::pair<int, int>> layoutSizes, widgetSizes;
    window->setResizeLayoutCallback(layout, [&](std::shared_ptr<qorImagesLayout> l, int w, int h) {
        EXPECT_EQ(l, layout);
        layoutSizes.emplace_back(w, h);
    });
    // The widget callback is installed next to the layout one so that the test can show which of
    // the two is called.
    window->setResizeGLView4WidgetCallback(
        {}, [&](std::shared_ptr<QORImageViewGL>, int w, int h) { widgetSizes.emplace_back(w, h); });

    window->setSize(200, 150, true);
    ASSERT_TRUE(pumpUntil([&] { return !layoutSizes.empty(); }));
    EXPECT_EQ(layoutSizes.back(), std::make_pair(200, 150));
    EXPECT_TRUE(widgetSizes.empty()); // the layout callback takes precedence
    // A resize ends text input too, so closing is not the only event that calls the hook.
    EXPECT_GE(mTextInputEnds, 1);

    // Paused rendering: resizes call nothing.
    qorViewerInstance::sPauseRendering = true;
    window->setSize(180, 140, true);
    Fl::flush();
    // The count is still 1, from the change to 200 by 150. The change to 180 by 140 under pause
    // added nothing.
    EXPECT_EQ(layoutSizes.size(), 1u);
    qorViewerInstance::sPauseRendering = false;

    // The window manager's close button: text input ends, the window goes away.
    const int endsBefore = mTextInputEnds;
    // This is the message a window manager sends for its close button: type WM_PROTOCOLS, format
    // 32, with WM_DELETE_WINDOW in the first data field and a time in the second.
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = fl_xid(view);
    e.xclient.message_type = XInternAtom(fl_display, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(fl_display, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // Capturing starts before the message is sent, so the line written while the window closes
    // cannot be missed.
    testing::internal::CaptureStderr();
    // With an empty event mask the X server delivers the event to the client that created the
    // window, which is this process.
    XSendEvent(fl_display, fl_xid(view), False, NoEventMask, &e);
    XFlush(fl_display);
    // Both effects are awaited together, so the test does not depend on whether the hook or the
    // hiding comes first.
    const bool closed = pumpUntil([&] { return mTextInputEnds > endsBefore && !view->shown(); });
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(closed);
    EXPECT_NE(err.find("windowWillClose...\n"), std::string::npos);
}

// One delivered mouse event. Code 0 is a left press, 1 a left release, 2 a move or drag and 4 a
// right press. x and y are relative to the window, sx and sy to the screen. flags carries the
// modifiers for a left press and is -1 for the other codes.
struct MouseEvent {
    int code, x, y, sx, sy, flags;
};

TEST_F(OSWindowTest, MouseCodesFromSyntheticInput)
{
    const int left = 100, top = 120;
    qorOSWindowX11* window = drawingWindow(left, top, 200, 150);
    qorGLViewX11* view = window->glView();
    ASSERT_TRUE(waitMapped(view));
    int target = 0;
    std::vector<MouseEvent> events;
    window->setTarget(&target);
    window->setMouseEventCallback(&target, [&](void* t, int code, int x, int y, int sx, int sy, int flags) {
        EXPECT_EQ(t, &target);
        events.push_back({code, x, y, sx, sy, flags});
    });

    // Settle the pointer inside the window first (entering may report a move of its own).
    fakeMotion(left + 5, top + 5);
    ASSERT_TRUE(pumpUntil([&] { return !events.empty(); }));

    enum Action { Move, LeftDown, LeftUp, RightDown, RightUp, DoubleClick };
    // Button steps ignore x and y and happen wherever the pointer was left by the step before, so
    // the order of the rows matters.
    struct Step {
        const char* what;
        Action action;
        int x, y;               // window-relative, for moves
        std::vector<int> codes; // what this step delivers, in order
    } steps[] = {
        {"move", Move, 10, 20, {2}},
        {"left press", LeftDown, 0, 0, {0}},
        {"drag", Move, 30, 45, {2}},
        {"release", LeftUp, 0, 0, {1}},
        {"move near the bottom right", Move, 190, 140, {2}},
        {"right press", RightDown, 0, 0, {4}},
        {"right release delivers nothing", RightUp, 0, 0, {}},
        {"left press again", LeftDown, 0, 0, {0}},
        {"and release", LeftUp, 0, 0, {1}},
        // Within the double-click time: two plain clicks, each press and release delivered.
        {"double click", DoubleClick, 0, 0, {0, 1, 0, 1}},
    };
    // FLTK may add a move of its own after a button event (at the same place), so the
    // button codes are compared without the moves, and a move step waits for its place.
    auto buttonCodes = [&] {
        std::vector<int> codes;
        for (const auto& e : events)
            if (e.code != 2)
                codes.push_back(e.code);
        return codes;
    };
    // The exact place is compared, so a move reported at another position does not end the wait
    // early.
    auto movedTo = [&](int x, int y) {
        for (const auto& e : events)
            if (e.code == 2 && e.x == x && e.y == y)
                return true;
        return false;
    };
    // These follow the pointer's position in the window and start where the settling move above
    // left it.
    int px = 5, py = 5;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // Each step looks only at its own events, and the one before has waited until its events
        // were in.
        events.clear();
        switch (s.action) {
        case Move:
            px = s.x;
            py = s.y;
            fakeMotion(left + px, top + py);
            break;
        case LeftDown: fakeButton(1, true); break;
        case LeftUp: fakeButton(1, false); break;
        case RightDown: fakeButton(3, true); break;
        case RightUp: fakeButton(3, false); break;
        case DoubleClick:
            for (int i = 0; i < 2; ++i) {
                fakeButton(1, true);
                fakeButton(1, false);
            }
            break;
        }
        if (s.action == Move) {
            // A drag with the button held is reported with the same code 2 as a plain move, so
            // both kinds of step wait in the same way.
            ASSERT_TRUE(pumpUntil([&] { return movedTo(px, py); }));
            EXPECT_TRUE(buttonCodes().empty());
            for (const auto& e : events) {
                // Screen and window coordinates differ by the window's origin: a move to (10, 20)
                // in the window is (110, 140) on the screen.
                EXPECT_EQ(e.sx - e.x, left);
                EXPECT_EQ(e.sy - e.y, top);
                EXPECT_EQ(e.flags, -1);
            }
            continue;
        }
        // Follow every button step with a move: once that arrives, the button's own
        // events have all been delivered.
        px += 1;
        // The extra pixel makes this place new, so a move that FLTK repeats at the button's
        // position cannot be taken for it.
        fakeMotion(left + px, top + py);
        ASSERT_TRUE(pumpUntil([&] { return movedTo(px, py); }));
        EXPECT_EQ(buttonCodes(), s.codes);
        for (const auto& e : events)
            if (e.code != 2) {
                // The button acted before the extra move, so its events have the old x, one less
                // than px is now.
                EXPECT_EQ(e.x, px - 1);
                EXPECT_EQ(e.y, py);
                EXPECT_EQ(e.sx, left + px - 1);
                EXPECT_EQ(e.sy, top + py);
                if (e.code != 0) {
                    EXPECT_EQ(e.flags, -1);
                }
            }
    }

    // Control held: still a left press (0) with the modifier in its flags, no right press.
    events.clear();
    // The key goes down before the press and up after the release, so the modifier is held for the
    // whole click.
    fakeKey("Control_L", true);
    fakeButton(1, true);
    fakeButton(1, false);
    fakeKey("Control_L", false);
    px += 1;
    fakeMotion(left + px, top + py);
    ASSERT_TRUE(pumpUntil([&] { return movedTo(px, py); }));
    ASSERT_EQ(buttonCodes(), (std::vector<int>{0, 1}));
    for (const auto& e : events)
        if (e.code == 0) {
            // The flag is tested as a bit, because other modifiers, such as a lock key, may be set
            // in the same value.
            EXPECT_NE(e.flags & FL_CTRL, 0);
        }
}

// The layout receivers come first: its update callback wins over the plain one, and each
// mouse event reaches the layout receiver before the plain one; once the layout has gone
// its update callback still runs (with an empty pointer) and its mouse receiver is skipped.
TEST_F(OSWindowTest, LayoutReceiversComeFirstAndSurviveTheirLayout)
{
    const int left = 300, top = 200;
    qorOSWindowX11* window = drawingWindow(left, top, 160, 120);
    qorGLViewX11* view = window->glView();
    ASSERT_TRUE(waitMapped(view));
    int target = 0;
    auto layout = std::make_shared<qorImagesLayout>(std::weak_ptr<qorViewerInstance>{});
    // All receivers write to one list, so it shows the order of calls between them as well as
    // which of them ran.
    std::vector<std::string> calls;
    window->setTarget(&target);
    window->setLayoutTarget(layout);
    window->setUpdateGLViewCallback(&target, [&](void*, float) { calls.push_back("plain update"); });
    window->setUpdateGLView4LayoutCallback(layout, [&](std::shared_ptr<qorImagesLayout> l, float) {
        calls.push_back(l ? "layout update" : "layout update, no layout");
    });
    window->setMouseEventCallback(
        &target, [&](void*, int code, int, int, int, int, int) { calls.push_back("plain " + std::to_string(code)); });
    window->setMouseEvent4LayoutCallback(layout, [&](std::shared_ptr<qorImagesLayout>, int code, int, int, int, int,
                                                     int) { calls.push_back("layout " + std::to_string(code)); });
    auto has = [&](const std::string& call) { return std::find(calls.begin(), calls.end(), call) != calls.end(); };

    window->makeDirty();
    ASSERT_TRUE(pumpUntil([&] { return has("layout update"); }));
    // Both update callbacks are installed, and only the layout one may run for a paint.
    EXPECT_FALSE(has("plain update"));

    fakeMotion(left + 20, top + 20);
    // The plain receiver is called last for an event, so once its entry is there the layout's
    // entry for the same event is in the list too.
    ASSERT_TRUE(pumpUntil([&] { return has("plain 2"); }));
    calls.clear();
    fakeButton(1, true);
    fakeButton(1, false);
    ASSERT_TRUE(pumpUntil([&] { return has("plain 1"); }));
    std::vector<std::string> buttons;
    // Moves are left out, because FLTK may add some of its own around the button events and the
    // exact comparison below would then fail.
    for (const auto& c : calls)
        if (c.find(" 2") == std::string::npos)
            buttons.push_back(c);
    EXPECT_EQ(buttons, (std::vector<std::string>{"layout 0", "plain 0", "layout 1", "plain 1"}));

    // This releases the layout while the window still has callbacks registered for it. The update
    // callback then gets an empty pointer, which a receiver has to expect.
    layout.reset();
    calls.clear();
    window->makeDirty();
    ASSERT_TRUE(pumpUntil([&] { return has("layout update, no layout"); }));
    fakeButton(1, true);
    fakeButton(1, false);
    ASSERT_TRUE(pumpUntil([&] { return has("plain 1"); }));
    // The layout's entry would come before the plain one, so with "plain 1" in the list a missing
    // "layout 0" means it was skipped, not late.
    EXPECT_FALSE(has("layout 0"));
}

// A picture: a filled rectangle in one colour.
class SolidBitmap : public qorOSBitmap {
public:
    // Counts its calls and keeps the context it was given. The rectangle is far larger than the
    // overlay, so the whole window takes the colour whatever its size, and the pixel 0x2090e0
    // proves that the picture was drawn.
    void blit(void* context) override
    {
        ++blits;
        lastContext = context;
        fl_color(0x20, 0x90, 0xe0);
        fl_rectf(0, 0, 1000, 1000);
    }
    int blits = 0;
    void* lastContext = nullptr;
};

TEST_F(OSWindowTest, OverlayStartsHiddenShowsItsPictureAndLetsClicksThrough)
{
    // The overlay created below covers x 150 to 230 and y 130 to 190 and so lies wholly inside
    // this window. A click on it therefore has a window underneath to land on.
    qorOSWindowX11* below = drawingWindow(100, 100, 300, 200);
    ASSERT_TRUE(waitMapped(below->glView()));
    int target = 0;
    std::vector<MouseEvent> events;
    below->setTarget(&target);
    below->setMouseEventCallback(&target, [&](void*, int code, int x, int y, int sx, int sy, int flags) {
        events.push_back({code, x, y, sx, sy, flags});
    });

    SolidBitmap picture;
    qorOSWindowX11* overlay = createOSWindowMacOSXCocoa(false);
    mWindows.push_back(overlay);
    overlay->setBitmap(&picture);
    overlay->create(nullptr, 150, 130, 80, 60, false, {}, false, nullptr, nullptr, 0, nullptr);
    ASSERT_NE(overlay->overlayView(), nullptr);
    EXPECT_TRUE(overlay->isOverlay());
    Fl::flush();
    // create alone does not show an overlay. The flush gives a pending show or paint the chance to
    // happen, so the hidden state and the zero count mean something.
    EXPECT_FALSE(overlay->overlayView()->shown());
    EXPECT_EQ(picture.blits, 0);
    EXPECT_TRUE(overlay->makeCurrentContext()); // nothing to make current

    overlay->show(true);
    ASSERT_TRUE(waitMapped(overlay->overlayView()));
    ASSERT_TRUE(pumpUntil([&] { return windowPixel(overlay->overlayView(), 40, 30) == 0x2090e0; }));
    // The context handed to blit is the overlay view itself.
    EXPECT_EQ(picture.lastContext, overlay->overlayView());

    // A click in the middle of the overlay lands on the window below.
    fakeMotion(190, 160);
    fakeButton(1, true);
    fakeButton(1, false);
    ASSERT_TRUE(pumpUntil([&] {
        for (const auto& e : events)
            if (e.code == 1)
                return true;
        return false;
    }));
    bool pressed = false;
    for (const auto& e : events)
        if (e.code == 0) {
            pressed = true;
            // The click at (190, 160) on the screen is (90, 60) in the window below, whose origin
            // is (100, 100). Relative to the overlay it would have been (40, 30).
            EXPECT_EQ(e.x, 90);
            EXPECT_EQ(e.y, 60);
        }
    // The loop above also passes when no press arrived, so the press itself has to be checked
    // separately.
    EXPECT_TRUE(pressed);

    overlay->show(false);
    EXPECT_FALSE(overlay->overlayView()->shown());
}

TEST_F(OSWindowTest, GeometryBeforeAndAfterCreateAndDestroyTwice)
{
    qorOSWindowX11* window = createOSWindowMacOSXCocoa(true);
    mWindows.push_back(window);
    // Before create there is no window to move or size, and these calls are dropped: nothing is
    // stored for a later create, and position and width stay 0.
    window->moveTo(5, 6);
    window->setSize(100, 80, true);
    // The odd starting values show that getPos leaves its arguments alone while there is no
    // window. A caller must therefore set them first.
    int x = -7, y = -8;
    window->getPos(x, y);
    EXPECT_EQ(x, -7);
    EXPECT_EQ(y, -8);
    EXPECT_EQ(window->x(), 0);
    EXPECT_EQ(window->y(), 0);
    EXPECT_EQ(window->width(), 0);
    EXPECT_FALSE(window->isCreated());
    EXPECT_FALSE(window->makeCurrentContext());

    window->create(nullptr, 60, 70, 100, 80, false, {}, false, nullptr, nullptr, 0, nullptr);
    qorGLViewX11* view = window->glView();
    ASSERT_TRUE(waitMapped(view));
    EXPECT_TRUE(window->makeCurrentContext());

    // Growing or shrinking with move keeps the top edge where it was.
    window->setSize(140, 50, true);
    ASSERT_TRUE(pumpUntil([&] { return view->w() == 140 && view->h() == 50; }));
    EXPECT_EQ(view->x(), 60);
    EXPECT_EQ(view->y(), 70);
    // The rectangle holds edges, not a size: bottom is 70 + 50 = 120 and right is 60 + 140 = 200.
    const qorRect r = window->getRect(false);
    EXPECT_EQ(r.top, 70);
    EXPECT_EQ(r.left, 60);
    EXPECT_EQ(r.bottom, 120);
    EXPECT_EQ(r.right, 200);
    // Without move only the stored size changes.
    window->setSize(90, 90, false);
    // The stored width and the view's width now differ on purpose, so width() does not always tell
    // the size on screen.
    EXPECT_EQ(window->width(), 90);
    EXPECT_EQ(view->w(), 140);
    window->getPos(x, y);
    EXPECT_EQ(x, 60);
    EXPECT_EQ(y, 70);

    window->destroy();
    EXPECT_FALSE(window->isCreated());
    window->destroy(); // harmless
    EXPECT_FALSE(window->makeCurrentContext());
    window->moveTo(1, 2);
    // The move after destroy is ignored, and the object still reports the last position it had as
    // a window.
    EXPECT_EQ(window->x(), 60);
}

} // namespace
