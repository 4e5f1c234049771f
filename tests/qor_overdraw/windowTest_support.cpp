// Window test helpers over FLTK's X connection.
#include "windowTestSupport.h"

#include "app/qorViewerInstance.h"
#include "platform/x11windows/x11WindowState.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qor_cocoaview.h"
#include "qor_overdraw/qor_osspecificX11.h"
#include "qor_overdraw/qor_uitext.h"

#include <FL/gl.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cstdlib>

namespace window_test {

// Gives the window suites a mapped drawing window with a layer master, and wraps the X calls that
// send input and read pixels back. Painting registered through paintEachFrame raises paints as
// frames are drawn; once it is above zero, grab copies the server's pixels for pixel and
// expectColours to read. Input runs the other way: rootOrigin turns window coordinates into root
// ones, XTest hands the events to the X server, and with forwarding on they reach the master
// through the window's callback. Everything shares fl_display, so the constructor opens it first.
PanelWindow::PanelWindow(int width, int height) : width(width), height(height)
{
    fl_open_display();
    // These flags are shared by the whole process and keep their values after the window is
    // destroyed.
    gQORDisableDraw = false;
    qorViewerInstance::sPauseRendering = false;
    qorFont::sKXClient = true;
    window.reset(createOSWindowMacOSXCocoa(true));
    window->create(nullptr, 30, 40, width, height, false, {}, false, nullptr, nullptr, 0, nullptr);
    view = window->glView();
    // The view is tested first so that waitMapped never gets a null window; mapped is then false
    // as well.
    mapped = view && waitMapped(view);
    master = std::make_shared<qorLayerMaster>(nullptr, nullptr);
    // Height comes before width here: a 300 by 200 window gives {0, 0, 200, 300}.
    const qorRect viewRect{0, 0, double(height), double(width)};
    master->mViewportRect = viewRect;
    master->mOwnViewport.mViewport = viewRect;
    master->mOwnViewport.mContainer = viewRect;
}

// Defaulted here because the header only forward-declares qorOSWindowX11, and unique_ptr needs the
// complete type to delete it.
PanelWindow::~PanelWindow() = default;

void PanelWindow::rootOrigin(int& x, int& y) const
{
    Window child;
    XTranslateCoordinates(fl_display, fl_xid(view), RootWindow(fl_display, DefaultScreen(fl_display)), 0, 0, &x, &y,
                          &child);
}

void PanelWindow::clickAt(int x, int y) const
{
    int rootX = 0, rootY = 0;
    rootOrigin(rootX, rootY);
    // An XTest button event carries no position, so the pointer has to move first. With the origin
    // at (130, 140), a click at (5, 6) lands on (135, 146).
    fakeMotion(rootX + x, rootY + y);
    fakeButton(1, true);
    fakeButton(1, false);
}

void expectColours(const PanelWindow& shown, const std::vector<ColourProbe>& probes)
{
    for (const ColourProbe& p : probes) {
        const uint32_t got = shown.pixel(p.x, p.y);
        bool near = true;
        // Channels are compared as signed ints, so a darker pixel gives a negative difference
        // instead of wrapping: 0x7e against 0x80 is 2 apart.
        for (int shift : {0, 8, 16})
            near = near && std::abs(int((got >> shift) & 0xff) - int((p.colour >> shift) & 0xff)) <= p.tolerance;
        EXPECT_TRUE(near) << p.what << " at " << p.x << "," << p.y << ": " << std::hex << got << " for " << p.colour
                          << std::dec;
    }
}

bool PanelWindow::queued(const std::string& action) const
{
    const auto actions = master->queuedActions();
    return std::find(actions.begin(), actions.end(), action) != actions.end();
}

void PanelWindow::paintEachFrame(std::function<void()> paint, bool forwardMouse)
{
    window->setTarget(&mTarget);
    window->setClearColor(0.0f);
    window->setUpdateGLViewCallback(&mTarget, [this, paint = std::move(paint)](void*, float) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        paint();
        // Counted after paint returns, so a nonzero count means one whole callback has run.
        ++paints;
    });
    if (forwardMouse)
        window->setMouseEventCallback(
            &mTarget, [this](void*, int code, int x, int y, int, int, int) { master->manageMouseEvent(code, x, y); });
    window->makeDirty();
}

bool PanelWindow::grab() { return paints > 0 && view && windowPixels(view, width, height, pixels); }

bool waitMapped(Fl_Window* window)
{
    return pumpUntil([&] { return lumivane_test::viewable(window); });
}

bool windowPixels(Fl_Window* window, int width, int height, std::vector<uint32_t>& pixels)
{
    XSync(fl_display, False);
    XImage* image = XGetImage(fl_display, fl_xid(window), 0, 0, width, height, AllPlanes, ZPixmap);
    if (!image)
        return false;
    pixels.assign(size_t(width) * height, 0);
    // The mask drops what lies above 24 bits: 0xff102030 becomes 0x102030.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[size_t(y) * width + x] = static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xffffffu;
    XDestroyImage(image);
    return true;
}

void fakeMotion(int rootX, int rootY)
{
    XTestFakeMotionEvent(fl_display, -1, rootX, rootY, CurrentTime);
    XFlush(fl_display);
}

void fakeButton(unsigned button, bool press)
{
    XTestFakeButtonEvent(fl_display, button, press ? True : False, CurrentTime);
    XFlush(fl_display);
}

void fakeKey(const char* keysymName, bool press)
{
    // The name is the keysym's without the XK_ prefix, such as "Return". A keycode stands for a
    // physical key, so a shifted character needs Shift pressed separately.
    const KeyCode code = XKeysymToKeycode(fl_display, XStringToKeysym(keysymName));
    XTestFakeKeyEvent(fl_display, code, press ? True : False, CurrentTime);
    XFlush(fl_display);
}

std::vector<std::string> netWmState(Fl_Window* window) { return x11windows::netWmState(fl_display, fl_xid(window)); }

} // namespace window_test

namespace window_test {

::testing::AssertionResult isShown(const PanelWindow& shown)
{
    // Checked before mapped, which is false too when there is no view.
    if (!shown.view)
        return ::testing::AssertionFailure() << "the window made no GL view";
    if (!shown.mapped)
        return ::testing::AssertionFailure() << "the window was not mapped";
    return ::testing::AssertionSuccess();
}

std::shared_ptr<qorUIObjectsLayer> panelLayer(PanelWindow& shown, const std::string& resources, bool ignoreActions)
{
    if (!resources.empty())
        shown.master->mResourcesPath = resources;
    if (ignoreActions)
        shown.master->setPlainActionCallback([](const std::string&, void*) {}, nullptr);
    return shown.master->createUIObjectsLayer(0);
}

} // namespace window_test
