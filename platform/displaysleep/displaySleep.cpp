// The display-sleep hold over the X screen saver and DPMS extensions. The suspension of
// the screen saver lasts as long as the client that asked for it, so the hold keeps its
// own connection to the X server open until it is released.
#include "platform/displaysleep/displaySleep.h"

#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>
#include <X11/extensions/scrnsaver.h>

#include <mutex>

namespace {
std::mutex gHoldMutex;
Display* gConnection = nullptr; // open while the hold is held
bool gSaverSuspended = false;
bool gDPMSWasEnabled = false;
} // namespace

bool displaySleepPrevent()
{
    std::lock_guard<std::mutex> hold(gHoldMutex);
    if (gConnection)
        return true;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;

    int event = 0, error = 0;
    bool held = false;
    if (XScreenSaverQueryExtension(display, &event, &error)) {
        XScreenSaverSuspend(display, True);
        gSaverSuspended = true;
        held = true;
    }
    gDPMSWasEnabled = false;
    if (DPMSQueryExtension(display, &event, &error) && DPMSCapable(display)) {
        CARD16 level = 0;
        BOOL enabled = False;
        if (DPMSInfo(display, &level, &enabled) && enabled) {
            DPMSDisable(display);
            gDPMSWasEnabled = true;
        }
        held = true;
    }
    if (!held) {
        XCloseDisplay(display);
        return false;
    }
    XSync(display, False);
    gConnection = display;
    return true;
}

void displaySleepAllow()
{
    std::lock_guard<std::mutex> hold(gHoldMutex);
    if (!gConnection)
        return;
    if (gSaverSuspended)
        XScreenSaverSuspend(gConnection, False);
    if (gDPMSWasEnabled)
        DPMSEnable(gConnection);
    XSync(gConnection, False);
    XCloseDisplay(gConnection);
    gConnection = nullptr;
    gSaverSuspended = false;
    gDPMSWasEnabled = false;
}

bool displaySleepPrevented()
{
    std::lock_guard<std::mutex> hold(gHoldMutex);
    return gConnection != nullptr;
}
