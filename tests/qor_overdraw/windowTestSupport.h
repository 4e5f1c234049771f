// Shared by the window suites: pumping FLTK until something happened, synthetic input
// through XTest, reading window pixels and EWMH state.
#pragma once

// Before X11, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xlib.h>

#include "support/fltkWindowTestSupport.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class qorGLViewX11;
class qorLayerMaster;
class qorOSWindowX11;

namespace window_test {

// A drawing window of the given size at (30, 40), mapped on the X screen, and a layer
// master whose viewport covers it; drawing, rendering and the viewer's fonts are on.
struct PanelWindow {
    PanelWindow(int width, int height);
    ~PanelWindow();

    // Every frame clears the window to black, runs `paint` and counts itself in `paints`;
    // with forwardMouse the window's mouse events go to the master. Asks for a first frame.
    void paintEachFrame(std::function<void()> paint, bool forwardMouse);
    // After the first frame: the window's pixels read back into `pixels`; false before it
    // or when the server gave no image.
    bool grab();
    uint32_t pixel(int x, int y) const { return pixels[size_t(y) * width + x]; }
    // The window's top-left on the root window, where input sent through the X server lands.
    void rootOrigin(int& x, int& y) const;
    // A press and release of the first button at (x, y) of the window, through XTest.
    void clickAt(int x, int y) const;
    // The master has the action queued.
    bool queued(const std::string& action) const;

    int width, height;
    std::unique_ptr<qorOSWindowX11> window;
    qorGLViewX11* view = nullptr; // null when the window made no GL view
    std::shared_ptr<qorLayerMaster> master;
    bool mapped = false;
    int paints = 0;
    std::vector<uint32_t> pixels;

private:
    int mTarget = 0;
};

// A window pixel expected in a colour (0xRRGGBB), each channel within the tolerance.
struct ColourProbe {
    int x, y;
    uint32_t colour;
    const char* what;
    int tolerance = 0;
};
// Each probe's pixel of the grabbed window is its colour; a failure names the probe, where
// it is and the colour found.
void expectColours(const PanelWindow& shown, const std::vector<ColourProbe>& probes);

// Handles events until the condition holds; false when it did not within the limit.
using lumivane_test::pumpUntil;

// The window is mapped and the server has told FLTK so.
bool waitMapped(Fl_Window* window);

// 0xRRGGBB of a pixel of the window (window-relative, top-down).
using lumivane_test::windowPixel;

// The window's top-left width × height pixels as 0xRRGGBB, row by row; false when the
// server gave no image.
bool windowPixels(Fl_Window* window, int width, int height, std::vector<uint32_t>& pixels);

void fakeMotion(int rootX, int rootY);
void fakeButton(unsigned button, bool press);
void fakeKey(const char* keysymName, bool press);

// The atoms in the window's _NET_WM_STATE property.
std::vector<std::string> netWmState(Fl_Window* window);

} // namespace window_test

class qorUIObjectsLayer;

namespace window_test {

// The window made its GL view and was mapped; the failure says which it lacks.
::testing::AssertionResult isShown(const PanelWindow& shown);

// The objects layer a suite builds its panel in, made on the window's master after the
// master takes `resources` (when not empty) as its resources folder and, with
// `ignoreActions`, a plain-action callback that does nothing.
std::shared_ptr<qorUIObjectsLayer> panelLayer(PanelWindow& shown, const std::string& resources, bool ignoreActions);

} // namespace window_test
