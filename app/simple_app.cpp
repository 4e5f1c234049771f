// Browser-process role of the application object.
#include "app/simple_app.h"

#include "app/kxBridgeNative.h"
#include "app/kxSavedServers.h"
#include "app/kxShellPaths.h"
#include "app/simple_handler.h"

#include <cstdio>

// Starts the browser side: once the context is ready it runs the start-up steps, creates the
// client and opens the splash page in a window whose rectangle is worked out here. g_handler
// shares ownership of the client, and ShowWindow records its browser in g_browser.
CefRefPtr<SimpleHandler> g_handler;
CefRefPtr<CefBrowser> g_browser;

void SimpleApp::OnBeforeCommandLineProcessing(const std::string&, std::vector<std::string>& switches)
{
    fprintf(stderr, "SIMPLE:OnBeforeCommandLineProcessing\n");
    switches.push_back("disable-site-isolation-trials");
}

void kxApplyMinimumWindowSize(double uiScale, int& width, int& height)
{
    if (uiScale <= 1.0)
        return;
    // Sizes are compared in unscaled units, cut to whole numbers: at scale 2.0 a width of 1500
    // gives 750 and is raised to 2200, while 2200 gives 1100 and stays.
    if (static_cast<int>(width / uiScale) <= 1099)
        width = static_cast<int>(1100 * uiScale);
    if (static_cast<int>(height / uiScale) <= 749)
        height = static_cast<int>(750 * uiScale);
}

CefWindowInfo kxMakeMainWindowInfo(bool hidden, double uiScale)
{
    CefWindowInfo info;
    info.window_name = "Lumivane Client";
    info.hidden = hidden;
    int x = 0, y = 0, width = 0, height = 0;
    if (!kxGetDefaultWindowPosition(x, y, width, height)) {
        // All four values are set again, so nothing a failed lookup may have written is kept.
        x = 0;
        y = 0;
        width = 1100;
        height = 750;
    }
    kxApplyMinimumWindowSize(uiScale, width, height);
    info.x = x;
    info.y = y;
    info.width = width;
    info.height = height;
    return info;
}

void SimpleApp::ShowWindow(CefRefPtr<CefBrowser> browser, bool show)
{
    SimpleHandler::ShowWindowAs("ClientApp::ShowWindow", std::move(browser), show);
}

void SimpleApp::OnContextInitialized()
{
    fprintf(stderr, "SIMPLE:OnContextInitialized\n");
    kxStartBridgeRequests();
    kxMigrateSavedPasswords();
    // The handler must be owned by a shared_ptr, because its closing code calls shared_from_this.
    g_handler = std::make_shared<SimpleHandler>(false);
    CefBrowserSettings browserSettings;
    browserSettings.javascript_close_windows = false;
    const std::string url = kxMakeSplashUrl();
    // The user-interface scale belongs to the viewer's UI layer; until it is set the
    // window is laid out unscaled.
    const CefWindowInfo info = kxMakeMainWindowInfo(mSession, 1.0);
    CefBrowserHost::CreateBrowser(info, g_handler, url, browserSettings);
}
