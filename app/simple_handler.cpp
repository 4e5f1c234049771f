// The browser client: closing, navigation, load errors, downloads and page messages.
#include "app/simple_handler.h"

#include "app/kxSessionLaunch.h"

#include "app/cefsimple.h"
#include "app/kxBridgeNative.h"
#include "app/kxNativeDispatch.h"
#include "app/bridge/kxSessionServer.h"
#include "app/kxShellLinks.h"
#include "app/kxShellPaths.h"
#include "app/qorQuitFlag.h"
#include "app/simple_app.h"
#include "foundation/ApplicationServices.h"
#include "foundation/OSXServices.h"
#include "foundation/folderRoots.h"
#include "foundation/logz.h"
#include "foundation/myXmlDoc.h"
#include "platform/webkit/cefUrlRequest.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <utility>

namespace {

logz gHandlerLog("SimpleHandler");
SimpleHandler* g_instance = nullptr;
} // namespace

SimpleHandler::SimpleHandler(bool useViews) : mUseViews(useViews) { g_instance = this; }

SimpleHandler::~SimpleHandler()
{
    if (g_instance == this)
        g_instance = nullptr;
    mBrowserList.clear();
}

SimpleHandler* SimpleHandler::GetInstance() { return g_instance; }

std::function<void(CefRefPtr<CefBrowser>, CefRefPtr<CefProcessMessage>)> SimpleHandler::sForwardedCallObserver;

void SimpleHandler::OnTitleChange(CefRefPtr<CefBrowser>, const std::string&)
{
    // The native window keeps the name it was created with.
}

bool SimpleHandler::OnJSAlert(CefRefPtr<CefBrowser>, const std::string& message)
{
    // The browser's own dialog is drawn inside the page's window, which a session hides or
    // the floating widgets cover, and it holds the page's scripts (and with them every later
    // server call's answer) until dismissed there: the user, working in a widget, would be
    // stuck and never told what failed. The program's own box comes up above the windows,
    // once the page has gone on.
    CefPostTask(TID_UI, [message] { SystemWidgets::messageBox_Ok("Lumivane Client", message); });
    return true;
}

std::string kxMailtoAddress(const std::string& url)
{
    std::string text = url;
    if (text.rfind("http://", 0) == 0)
        text = text.substr(7);
    else if (text.rfind("https://", 0) == 0)
        text = text.substr(8);
    if (text.size() > 4 && text.compare(text.size() - 4, 4, "/spa") == 0)
        text.resize(text.size() - 4);
    if (text.rfind("mailto:", 0) != 0)
        return "";
    std::string cleaned;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool slashBeforeQuery =
            text[i] == '/' && i + 1 < text.size() && (text[i + 1] == '?' || text[i + 1] == '&');
        if (!slashBeforeQuery)
            cleaned += text[i];
    }
    return cleaned;
}

bool SimpleHandler::OnBeforeBrowse(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, const std::string& url, bool, bool)
{
    const std::string mailto = kxMailtoAddress(url);
    if (mailto.empty())
        return false;
    if (!kxOpenURLWithDesktop(mailto))
        gHandlerLog.printf("could not hand %s to the mail program\n", mailto.c_str());
    return true;
}

std::string kxMakeLoadErrorPage(const std::string& failedUrl, const std::string& errorText, int errorCode)
{
    return "<html><body bgcolor=\"white\"><h2>Failed to load URL " + xmlEscape(failedUrl) + " with error " +
           xmlEscape(errorText) + " (" + std::to_string(errorCode) + ").</h2></body></html>";
}

std::string kxMakeUnansweredSessionPage(const std::string& sessionUrl)
{
    const std::string address = xmlEscape(sessionUrl.substr(0, sessionUrl.find_first_of("?#")));
    const std::string server = xmlEscape(kxUrlOrigin(sessionUrl));
    return "<html><head><title>The proof server did not answer</title></head><body bgcolor=\"white\">"
           "<h2>The proof server did not answer</h2>"
           "<p>The proof could not be opened: the proof server at " +
           server + " did not answer when its page " + address +
           " was asked for.</p>"
           "<p>What to try:</p><ul>"
           "<li>Check that your computer is connected to the network.</li>"
           "<li>Open the proof's link again in a few minutes: the server may be starting or busy.</li>"
           "<li>If it still does not open, tell the proof server's administrator that " +
           server + " does not answer.</li></ul></body></html>";
}

std::string kxMakeLoadErrorDataUrl(const std::string& page)
{
    return "data:text/html;base64," + CefURIEncode(CefBase64Encode(page.data(), page.size()), false);
}

namespace {

// The session's own page, when its server could not be reached, says so in words; any
// other failed load (and a refused certificate) names its error.
void showLoadError(const CefRefPtr<CefFrame>& frame, const std::string& failedUrl, const std::string& errorText,
                   int errorCode)
{
    const bool sessionPage = kxSessionPageLoadFailed(failedUrl, errorText, errorCode);
    const bool unanswered = sessionPage && errorCode != kCefErrCertAuthorityInvalid;
    frame->LoadURL(kxMakeLoadErrorDataUrl(unanswered ? kxMakeUnansweredSessionPage(failedUrl)
                                                     : kxMakeLoadErrorPage(failedUrl, errorText, errorCode)));
}

} // namespace

void SimpleHandler::OnLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, int errorCode,
                                const std::string& errorText, const std::string& failedUrl)
{
    if (errorCode == kCefErrAborted) {
        if (kxSessionRetryCancelledLoad(browser, failedUrl) || !frame || !failedUrl.starts_with("https:"))
            return;
        // WebKit now and then reports a page it refused for its server's certificate as a
        // cancelled load, without the certificate's error: the certificate is checked here,
        // and a refused page gets the error page of any failed load, unless another load
        // has started or ended meanwhile (a load the user stopped or went past).
        // A server that could not be reached at all (a refused connection) is such a
        // failure too, with the connection's own error.
        const std::string shown = frame->GetURL();
        kxCheckPageCertificate(
            failedUrl, [browser, frame, failedUrl, shown](bool trusted, const std::string& why, int unreached) {
                if ((trusted && !unreached) || browser->IsLoading() || frame->GetURL() != shown)
                    return;
                showLoadError(frame, failedUrl, why, unreached ? unreached : kCefErrCertAuthorityInvalid);
            });
        return;
    }
    if (frame)
        showLoadError(frame, failedUrl, errorText, errorCode);
    else
        kxSessionPageLoadFailed(failedUrl, errorText, errorCode);
}

std::string SimpleHandler::GetDownloadPath(const std::string& suggestedName)
{
    const std::string folder = folderRootPath(FolderRoot::downloads) + "/Lumivane";
    makeFolders(folder);
    // A server-suggested name is reduced to its last element, so it cannot climb out of
    // the folder, and never replaces a file already there.
    std::string name = suggestedName;
    if (size_t slash = name.find_last_of("/\\"); slash != std::string::npos)
        name = name.substr(slash + 1);
    std::string safe;
    for (char c : name)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f)
            safe += c;
    if (safe.empty() || safe == "." || safe == "..")
        safe = "download";
    std::string path = folder + "/" + safe;
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec)))
        return path;
    const size_t dot = safe.rfind('.');
    const std::string stem = (dot == std::string::npos || dot == 0) ? safe : safe.substr(0, dot);
    const std::string ext = (dot == std::string::npos || dot == 0) ? "" : safe.substr(dot);
    for (int n = 1;; ++n) {
        path = folder + "/" + stem + " (" + std::to_string(n) + ")" + ext;
        if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec)))
            return path;
    }
}

void SimpleHandler::OnBeforeDownload(CefRefPtr<CefBrowser> browser, const CefDownloadItem& item,
                                     const std::string& suggestedName, CefBeforeDownloadCallback& callback)
{
    const std::string page = browser ? browser->GetMainFrame()->GetURL() : std::string();
    if (!kxIsSessionServerPage(page)) {
        gHandlerLog.printf("download refused: %s is not a page of the session's server\n", page.c_str());
        return; // not continued: the download is cancelled
    }
    callback.Continue(GetDownloadPath(suggestedName), false);
}

void SimpleHandler::OnDownloadUpdated(CefRefPtr<CefBrowser>, const CefDownloadItem& item,
                                      CefDownloadItemCallback& callback)
{
    // The browser leaves no partial file behind; the user's log says why nothing came.
    if (item.failed && !item.canceled)
        logz("downloads")
            .log("download of %s to %s failed: %s\n", kxUrlOrigin(item.url).c_str(), item.fullPath.c_str(),
                 item.failure.c_str());
    callback.Resume();
}

bool SimpleHandler::holdCloseForViewer(CefRefPtr<CefBrowser> browser)
{
    if (mViewerHold)
        return true; // the close comes at the hold's end
    const auto bridge = kxGetBridgeBrowser();
    if (mViewerHoldDone || !bridge || !bridge->IsSame(browser) || !kxLinks().host->hasViewer())
        return false;
    kxLinks().host->endTextEditing();
    const auto sendsUntil = std::chrono::steady_clock::now() + kNoteSendsHold;
    auto self = shared_from_this();
    mViewerHold = kxStartRunLoopTimer(50, 50, [self, browser, sendsUntil](unsigned) {
        kxViewerHostLink& viewer = *kxLinks().host;
        const auto now = std::chrono::steady_clock::now();
        if (!self->mViewerCloseUntil) {
            const size_t waiting = viewer.noteSendsWaiting();
            if (waiting != 0 && now < sendsUntil)
                return;
            if (waiting != 0) {
                gHandlerLog.printf(
                    "closing with %zu note changes the server has not confirmed: they may not be saved\n", waiting);
                ApplicationServices::appendLog("session.log", "closed with %zu unconfirmed note changes\n", waiting);
            }
            // The viewer closes its proof as when the page closes it: the page learns of the
            // sign-offs made, the downloads under way are let go, the settings are stored.
            self->mViewerCloseUntil = now + kViewerCloseHold;
            viewer.terminateDesktopViewer();
            return;
        }
        if (viewer.hasViewer() && now < *self->mViewerCloseUntil)
            return;
        if (viewer.hasViewer())
            gHandlerLog.printf("closing with the viewer still open: it did not close in time\n");
        kxStopRunLoopTimer(std::exchange(self->mViewerHold, 0u));
        self->mViewerHoldDone = true;
        browser->GetHost()->CloseBrowser(true);
    });
    return true;
}

bool SimpleHandler::DoClose(CefRefPtr<CefBrowser> browser)
{
    // The page sends the notes and takes the viewer's last calls: text typed into a note and
    // not committed yet is handed to its note and sent, and the page's window stays until the
    // server has confirmed what was sent (or the hold has run out) and the viewer has closed,
    // before the window closes and the program quits.
    if (holdCloseForViewer(browser))
        return true;
    // A viewer that did not close in time has its settings stored here, as closing its
    // proof stores them.
    if (const auto bridge = kxGetBridgeBrowser(); bridge && bridge->IsSame(browser))
        kxLinks().host->saveSettings();
    SavePosition(browser);
    if (mBrowserList.size() == 1) {
        mIsClosing = true;
        QORMustQuitSet(true);
    }
    return false;
}

void SimpleHandler::OnBeforeClose(CefRefPtr<CefBrowser> browser)
{
    for (auto it = mBrowserList.begin(); it != mBrowserList.end(); ++it) {
        if ((*it)->IsSame(browser)) {
            mBrowserList.erase(it);
            break;
        }
    }
    if (auto held = kxGetBridgeBrowser(); held && held->IsSame(browser))
        kxSetBridgeBrowser(nullptr);
    if (mBrowserList.empty())
        CefQuitMessageLoop();
}

void SimpleHandler::quit()
{
    if (mIsClosing)
        return;
    if (mBrowserList.empty()) {
        CefQuitMessageLoop();
        return;
    }
    CloseAllBrowsers(false);
}

void SimpleHandler::CloseAllBrowsers(bool force)
{
    if (!CefCurrentlyOn(TID_UI)) {
        auto self = shared_from_this();
        CefPostTask(TID_UI, [self, force] { self->CloseAllBrowsers(force); });
        return;
    }
    // Closing may change the list; work on a copy in list order.
    const auto browsers = mBrowserList;
    for (const auto& browser : browsers)
        browser->GetHost()->CloseBrowser(force);
}

bool SimpleHandler::OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame>, CefProcessId source,
                                             CefRefPtr<CefProcessMessage> message)
{
    fprintf(stderr, "%s\n", "SimpleHandler::OnProcessMessageReceived=");
    fprintf(stderr, "%s\n", message->GetName().c_str());
    fprintf(stderr, "%s\n", "\n");
    if (mIsClosing)
        return true;
    // The page side binds the bridge only for allowed pages; what arrives is checked
    // again here, against the page the browser shows now.
    const std::string page = browser ? browser->GetMainFrame()->GetURL() : std::string();
    if (!kxIsBridgePage(page)) {
        gHandlerLog.printf("message %s refused: %s may not use the bridge\n", message->GetName().c_str(), page.c_str());
        return true;
    }
    if (session_OnProcessMessageReceived(browser, message))
        return true;
    if (kxShellMessage_Execute(browser, message))
        return true;
    if (sForwardedCallObserver)
        sForwardedCallObserver(browser, message);
    if (indirectV8Handler_Execute(browser, source, message))
        return true;
    const std::string& name = message->GetName();
    if (name == "showWindow") {
        const auto& args = message->GetArgumentList();
        const bool show = !args.empty() && std::holds_alternative<bool>(args[0]) && std::get<bool>(args[0]);
        ShowWindow(browser, show);
        return false;
    }
    if (name == "showSplash") {
        if (browser)
            browser->GetMainFrame()->LoadURL(kxMakeSplashUrl());
        return true;
    }
    return false;
}

void SimpleHandler::ShowWindow(CefRefPtr<CefBrowser> browser, bool show)
{
    ShowWindowAs("SimpleHandler::ShowWindow", std::move(browser), show);
}

void SimpleHandler::ShowWindowAs(const char* caller, CefRefPtr<CefBrowser> browser, bool show)
{
    g_browser = browser;
    if (CefCurrentlyOn(TID_RENDERER))
        return;
    fprintf(stderr, "%s show=%s\n", caller, show ? "yes" : "no");
    if (!browser)
        return;
    auto host = browser->GetHost();
    if (!host || !host->HasWindow())
        return;
    fprintf(stderr, "doing it...\n");
    host->SetWindowVisible(show);
}

void SimpleHandler::SavePosition(CefRefPtr<CefBrowser> browser)
{
    if (CefCurrentlyOn(TID_RENDERER) || !browser)
        return;
    int x = 0, y = 0, width = 0, height = 0;
    if (!browser->GetHost()->GetWindowFrame(x, y, width, height))
        return;
    kxSaveDefaultWindowPosition(0, x, y, width, height);
}

void SimpleHandler::GetClientWindowCenter(CefRefPtr<CefBrowser> browser, int& x, int& y)
{
    if (CefCurrentlyOn(TID_RENDERER) || !browser)
        return;
    int fx = 0, fy = 0, width = 0, height = 0;
    if (!browser->GetHost()->GetWindowFrame(fx, fy, width, height))
        return;
    x = static_cast<int>(fx + width * 0.5);
    y = static_cast<int>(fy + height * 0.5);
}
