// The browser client's side of session launch: browsers as they are created, and the
// page's requests to quit. The page's quit is the program's own (SimpleHandler::quit): the
// viewer is left open while the page's close takes the text typed and holds for the note
// sends, which only an open viewer sees confirmed; the close then closes the viewer.
#include "app/cefsimple.h"
#include "app/kxSessionLaunch.h"
#include "app/kxplugin.h"
#include "app/qorQuitFlag.h"
#include "app/simple_handler.h"
#include "app/kxBridgeNative.h"

#include <cstdio>

void SimpleHandler::OnAfterCreated(CefRefPtr<CefBrowser> browser)
{
    fprintf(stderr, "SimpleHandler::OnAfterCreated\n");
    viewerObj.setBrowserObject(browser);
    mBrowserList.push_back(browser);
    SetMainHwnd(browser);
    // Native code's JavaScript runs in the first browser's main frame.
    if (!kxGetBridgeBrowser())
        kxSetBridgeBrowser(browser);
    kxStartSessionLaunch(browser);
}

bool SimpleHandler::session_OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                                     CefRefPtr<CefProcessMessage> message)
{
    const std::string& name = message->GetName();
    if (name == "quitApplicationIfSession") {
        fprintf(stderr, "quitApplicationIfSession received\n");
        if (QORMustQuit())
            return true;
        if (viewerObj.mIsSession) {
            quit();
        } else {
            fprintf(stderr, "Quit now but not the main loop, we are in a viewer but not a session\n");
            if (KXClient_checkHideProoflistOption())
                ShowWindow(browser, true);
        }
        return true;
    }
    if (name == "quitApplication") {
        fprintf(stderr, "quitApplication received\n");
        if (QORMustQuit())
            return true;
        quit();
        return true;
    }
    return false;
}
