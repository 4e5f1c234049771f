// The browser client's side of session launch: the list of browsers as they are created.
#include "app/simple_handler.h"

#include "app/kxBridgeNative.h"

#include <cstdio>

void SimpleHandler::OnAfterCreated(CefRefPtr<CefBrowser> browser) {
    fprintf(stderr, "SimpleHandler::OnAfterCreated\n");
    mBrowserList.push_back(browser);
    SetMainHwnd(browser);
    // Native code's JavaScript runs in the first browser's main frame.
    if (!kxGetBridgeBrowser()) kxSetBridgeBrowser(browser);
}

bool SimpleHandler::session_OnProcessMessageReceived(CefRefPtr<CefBrowser>, CefRefPtr<CefProcessMessage>) {
    return false;
}
