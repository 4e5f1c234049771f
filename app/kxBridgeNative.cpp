// Main program side of the bridge: page checks, page requests, shell messages and
// JavaScript run in the page.
#include "app/kxBridgeNative.h"
#include "app/kxSessionLaunch.h"

#include "app/kxBrowserCache.h"
#include "app/kxSavedServers.h"
#include "app/bridge/kxSessionServer.h"
#include "app/kxShellPaths.h"
#include "foundation/HandyServices.h"
#include "foundation/logz.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <mutex>

namespace {

logz gBridgeLog("kxBridgeNative");

// Guards sBridgeBrowser and is held only while the reference is copied in or out, never during a
// call into the browser.
std::mutex sBrowserMutex;
CefRefPtr<CefBrowser> sBridgeBrowser;

// Answers empty text for an index past the end and for a value that is not a string, so a message
// with missing or mistyped arguments cannot throw.
std::string argText(const std::vector<CefValue>& args, size_t i)
{
    if (i < args.size())
        if (auto* s = std::get_if<std::string>(&args[i]))
            return *s;
    return "";
}

// Both viewing-booth requests take the path from here, so the file that one clears is the file
// that the other looks for.
std::string viewBoothFile() { return commonFolders::getSharedSupportPath("ViewBooth.txt", true); }

// Resource pages are the program's own: they may look up and save the log-in of any
// server. A server's page only its own.
bool mayUseLogin(const std::string& pageUrl, const std::string& serverAddress)
{
    if (kxUrlOrigin(pageUrl).empty())
        return true; // a resource page (already allowed)
    // The page is compared with the log-in key of the address, not with the address as the page
    // wrote it.
    const std::string key = kxCredentialKey(serverAddress);
    return kxIsSameOrigin(pageUrl, key);
}

} // namespace

// Built anew at every call, so a server added by "saveURL" or dropped by "deleteURL" counts from
// the next check on. Saved entries that yield no origin are left out, which keeps an empty origin
// off the list.
kxBridgeOrigins kxCurrentBridgeOrigins()
{
    kxBridgeOrigins allowed;
    allowed.sessionOrigin = kxSessionServerOrigin();
    for (const std::string& entry : private_kxGetSavedUrls("startup.txt"))
        if (std::string origin = kxSavedServerOrigin(entry); !origin.empty())
            allowed.savedOrigins.push_back(origin);
    allowed.resourcesFolder = kxGetAppResourcesPath();
    return allowed;
}

bool kxIsBridgePage(const std::string& url) { return kxIsBridgeOrigin(url, kxCurrentBridgeOrigins()); }

// {"a", "b"} gives "a|b". Empty entries at the front leave no trace, so {"", "a"} gives "a", while
// a later one keeps its separator: {"a", ""} gives "a|".
std::string kxJoinSavedUrls(const std::vector<std::string>& entries)
{
    std::string text;
    for (const auto& e : entries) {
        if (!text.empty())
            text += '|';
        text += e;
    }
    return text;
}

// The first field is the operation, the rest its arguments. The order of the steps matters: the
// binding question, then the page check, then the session's requests, then the operations below.
// An unknown operation, or one with the wrong number of fields, falls through to the empty answer
// at the end.
std::string kxAnswerPageRequest(CefRefPtr<CefBrowser> browser, const std::vector<std::string>& fields)
{
    if (fields.empty())
        return "";
    const std::string& op = fields[0];
    auto arg = [&](size_t i) { return i < fields.size() ? fields[i] : std::string(); };
    // Judges the address given in the request, not the page in the browser, so it has to come
    // before the page check.
    if (op == "bridgeOrigin")
        return kxIsBridgePage(arg(1)) ? "1" : "0";

    // The address comes from the browser's main frame, not from the request, so a page cannot name
    // another origin as its own. Without a browser it stays empty and the request is refused.
    const std::string page = browser ? browser->GetMainFrame()->GetURL() : std::string();
    if (!browser || !kxIsBridgePage(page)) {
        gBridgeLog.printf("bridge request %s refused: %s may not use the bridge\n", op.c_str(),
                          kxUrlOrigin(page).c_str());
        return "";
    }
    // Runs only after the page check. An operation that the session answers never reaches the ones
    // below.
    if (std::string answer; kxSessionAnswerPageRequest(browser, fields, answer))
        return answer;
    if (op == "loadURLs")
        return kxJoinSavedUrls(private_kxGetSavedUrls("startup.txt"));
    // The count includes the operation itself: "saveURL" and one address make 2, and
    // "saveCredentialForIP" with its three arguments makes 4.
    if (op == "saveURL" && fields.size() == 2) {
        private_kxSaveURL(arg(1), "startup.txt");
        return "1";
    }
    if (op == "deleteURL" && fields.size() == 2) {
        private_kxDeleteURL(arg(1), "startup.txt");
        return "1";
    }
    if (op == "loadCredentialForIP" && fields.size() == 2) {
        if (!mayUseLogin(page, arg(1))) {
            gBridgeLog.printf("log-in of another server refused to %s\n", kxUrlOrigin(page).c_str());
            return "";
        }
        return kxGetSavedCredentialForIP(arg(1));
    }
    if (op == "saveCredentialForIP" && fields.size() == 4) {
        if (!mayUseLogin(page, arg(1))) {
            gBridgeLog.printf("log-in of another server refused to %s\n", kxUrlOrigin(page).c_str());
            return "";
        }
        return kxSaveCredentialForIP(arg(1), arg(2), arg(3)) ? "1" : "";
    }
    if (op == "clearCache") {
        kxClearBrowserCacheEx();
        kxClearCache();
        // The page that asked is replaced by the splash page once both caches have been cleared.
        browser->GetMainFrame()->LoadURL(kxMakeSplashUrl());
        return "1";
    }
    // The viewing-booth selection: the outcome file of the selection is cleared before
    // the call is forwarded and read two seconds later.
    if (op == "viewBoothBegin") {
        // A file left by an earlier selection would make "viewBoothEnd" report success for this
        // one. The error code keeps a missing file from throwing.
        std::error_code ec;
        std::filesystem::remove(viewBoothFile(), ec);
        return "1";
    }
    if (op == "viewBoothEnd") {
        std::error_code ec;
        // Only the presence of the file counts; its content is not read. It is removed once seen,
        // so asking again without a new selection gives "0".
        const bool selected = std::filesystem::is_regular_file(viewBoothFile(), ec);
        if (selected)
            std::filesystem::remove(viewBoothFile(), ec);
        return selected ? "1" : "0";
    }
    return "";
}

void kxStartBridgeRequests() { kxSetPageRequestHandler(kxAnswerPageRequest); }

// A known name counts as handled even when its argument is missing; false leaves the message to
// the caller.
bool kxShellMessage_Execute(CefRefPtr<CefBrowser> browser, CefRefPtr<CefProcessMessage> message)
{
    const std::string& name = message->GetName();
    const auto& args = message->GetArgumentList();
    if (name == "print") {
        kxPrintHtml(browser, argText(args, 0));
        return true;
    }
    // An address that is no text (or none) opens nothing.
    if (name == "setURLDirect") {
        if (browser && !argText(args, 0).empty())
            browser->GetMainFrame()->LoadURL(argText(args, 0));
        return true;
    }
    if (name == "setZevozOdidirURL") {
        if (!argText(args, 0).empty())
            kxIsServerURLValid(argText(args, 0), browser, false);
        return true;
    }
    return false;
}

// A null reference lets go of the browser; JavaScript and window messages are then dropped until
// another one is set.
void kxSetBridgeBrowser(CefRefPtr<CefBrowser> browser)
{
    std::lock_guard<std::mutex> lock(sBrowserMutex);
    sBridgeBrowser = std::move(browser);
}

CefRefPtr<CefBrowser> kxGetBridgeBrowser()
{
    std::lock_guard<std::mutex> lock(sBrowserMutex);
    return sBridgeBrowser;
}

bool kxExecuteJavaScriptRequest(const char* javaScript)
{
    if (!javaScript || !*javaScript)
        return true;
    // The task runs after this function has returned, when the caller's buffer may be gone, so it
    // carries its own copy.
    std::string copy(javaScript);
    CefPostTask(TID_UI, [copy = std::move(copy)] { sendExecuteJavaScriptMessageToBrowser(copy); });
    return true;
}

// The browser is looked up when the task runs, not when it is posted, because it can be set or
// released in between.
void sendExecuteJavaScriptMessageToBrowser(const std::string& javaScript)
{
    if (kxGetBridgeBrowser())
        kxExecuteJavaScript(javaScript);
}

void kxExecuteJavaScript(const std::string& javaScript)
{
    // The local reference keeps the browser alive for the whole call, even if another thread
    // replaces the held one meanwhile.
    CefRefPtr<CefBrowser> browser = kxGetBridgeBrowser();
    if (!browser)
        return;
    CefRefPtr<CefFrame> frame = browser->GetMainFrame();
    if (!frame)
        return;
    // The frame's own address is given as the script's source, so script errors are reported
    // against the page.
    frame->ExecuteJavaScript(javaScript, frame->GetURL(), 0);
}

void sendShowMessageToRenderer(bool show)
{
    fprintf(stderr, "SHOW MESSAGE RENDERER\n");
    CefRefPtr<CefBrowser> browser = kxGetBridgeBrowser();
    if (!browser)
        return;
    auto message = CefProcessMessage::Create("showWindow");
    message->GetArgumentList().emplace_back(show);
    browser->SendProcessMessage(message);
}

void kxDoMessageLoopWork() { CefDoMessageLoopWork(); }

// Only the pointer's value is kept in the task: what it points to must stay alive until the
// function has run, and freeing it is left to the caller or the function. A null function posts
// nothing.
void kxCefPostTask(void (*function)(void*), void* pointer, bool onUIThread)
{
    if (!function)
        return;
    CefPostTask(onUIThread ? TID_UI : TID_RENDERER, [function, pointer] { function(pointer); });
}

// Looked up at each call, so adding or removing the file takes effect without a restart. A folder
// of that name does not count, and a failed look-up reads as false.
bool KXClient_checkHideProoflistOption()
{
    std::error_code ec;
    return std::filesystem::is_regular_file(commonFolders::getSharedSupportPath("HIDE.txt", true), ec);
}
