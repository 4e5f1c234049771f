// The browser application object of the main program: creates the browser client and
// the one browser window on the splash page when the browser is ready.
#pragma once

#include "platform/webkit/cefLayer.h"

class SimpleHandler;

class SimpleApp : public CefApp {
public:
    SimpleApp() = default;

    void OnBeforeCommandLineProcessing(const std::string& processType, std::vector<std::string>& switches) override;
    void OnContextInitialized() override;

    // Shows or hides the window of a browser, recording it in g_browser.
    static void ShowWindow(CefRefPtr<CefBrowser> browser, bool show);

    // Started for a session: the first window is created hidden.
    bool mSession = false;
};

// The window rectangle at start: the saved one, else 0, 0, 1100 by 750, then the
// minimum size on a scaled user interface.
CefWindowInfo kxMakeMainWindowInfo(bool hidden, double uiScale);
// On a scale above 1.0 a size below 1100 by 750 unscaled becomes 1100 by 750 scaled.
void kxApplyMinimumWindowSize(double uiScale, int& width, int& height);

extern CefRefPtr<SimpleHandler> g_handler;
extern CefRefPtr<CefBrowser> g_browser;
