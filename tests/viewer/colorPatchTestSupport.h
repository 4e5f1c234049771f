// What the measurement patch's on-screen suites share: the main loop run as the runtime host
// runs it, work on a thread of its own while it runs, the patch's X window and widget
// objects, its pixels read back and clicks sent through XTest.
#pragma once

#include "drawingScreen.h"

#include "Profiling/DisplayServices.h"
#include "app/qorViewerInstance.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qor_cocoaview.h"
#include "qor_overdraw/qor_osspecific.h"
#include "qor_overdraw/qor_osspecificX11.h"
#include "qor_overdraw/qor_uiobjects.h"
#include "qor_overdraw/qor_uitext.h"
#include "support/fltkWindowTestSupport.h"
#include "viewer/patch/qorColorPatch.h"

#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>

namespace colorpatch_test {

// The X display opened and read, drawing and rendering on at scale 1, the layer masters
// installed in the host and the overdraw served without waiting.
inline void openScreen()
{
    viewertest::openDrawingScreen();
    qorLayerMaster::installInHost();
    qorOSWindowGL::sDisableOverdrawWait = 0;
}

// One pass of the main loop as the runtime host runs it: the delayed UI actions, window
// events, then the layer masters' repaint requests (which serve the patch's main-thread
// requests).
inline void mainLoopPass()
{
    qorViewerInstance::performInstancesDelayedActions();
    Fl::wait(0.02);
    qorViewerInstance::manageInstancesSetNeedsDisplay();
}

// Whether the X server still has this top-level window of ours (one that was deleted is gone).
inline bool topLevelWindowExists(Window id)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(fl_display, RootWindow(fl_display, fl_screen), &root, &parent, &children, &count))
        return false;
    const bool found = std::find(children, children + count, id) != children + count;
    if (children)
        XFree(children);
    return found;
}

// Main loop passes until the condition holds; false when it did not within the limit.
template <class Condition>
bool pumpUntil(Condition condition, double seconds = 20.0)
{
    return lumivane_test::waitUntil(condition, std::chrono::duration<double>(seconds), &mainLoopPass);
}

// Runs work on a thread of its own (the calibration thread) while the main loop runs.
template <class Work>
auto onWorker(Work work)
{
    auto result = std::async(std::launch::async, work);
    pumpUntil([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 30.0);
    return result.get();
}

// The calibration thread's wait for the paint (after `before`, run on the same worker),
// asked again until it comes: a paint may outlast the handshake's time-out on a software
// renderer under load, or the first paint of a new GL context (its programs are compiled
// then), and the program asks again too. `wait` is the handshake asked (the patch's own
// by default; the calibrator's link to the patch where that is what a test drives).
inline bool paintedSoon(
    const std::function<void()>& before = {},
    const std::function<bool()>& wait = [] { return qorColorPatchGL::synchronizeUpdate(); })
{
    for (int attempt = 0; attempt < 20; ++attempt)
        if (onWorker([&] {
                if (before)
                    before();
                return wait();
            }))
            return true;
    return false;
}

using lumivane_test::viewable;
using lumivane_test::windowPixel;

inline void click(int rootX, int rootY)
{
    XTestFakeMotionEvent(fl_display, -1, rootX, rootY, CurrentTime);
    XTestFakeButtonEvent(fl_display, 1, True, CurrentTime);
    XTestFakeButtonEvent(fl_display, 1, False, CurrentTime);
    XFlush(fl_display);
}

// The patch's X window; null before it has one.
inline Fl_Window* native(qorColorPatchGL* patch)
{
    if (!patch->window() || !patch->window()->desktopWindow())
        return nullptr;
    auto* x11 = dynamic_cast<qorOSWindowX11*>(patch->window()->desktopWindow()->osWindow());
    return x11 ? x11->glView() : nullptr;
}

inline std::shared_ptr<qorUIObjectRect> object(qorColorPatchGL* patch, const std::string& id)
{
    return std::dynamic_pointer_cast<qorUIObjectRect>(patch->window()->widget().findObject(id));
}

} // namespace colorpatch_test
