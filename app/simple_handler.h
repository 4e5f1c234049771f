// The browser client of the main program: the open browsers, closing and quitting,
// navigation and load errors, downloads, and the messages the page side sends.
#pragma once

#include "platform/webkit/cefLayer.h"

#include <chrono>
#include <functional>
#include <list>
#include <optional>
#include <string>

class SimpleHandler : public CefClient, public std::enable_shared_from_this<SimpleHandler> {
public:
    explicit SimpleHandler(bool useViews);
    ~SimpleHandler() override;

    static SimpleHandler* GetInstance();

    void CloseAllBrowsers(bool force);
    // The program's quit, asked by the user (SIGTERM at log-out, the application's Quit) or
    // by the page: every browser is closed, the page's close taking the text typed, holding
    // for the note sends and closing the viewer, and the last close ends the main loop.
    // Without a browser the main loop ends at once.
    void quit();
    void SetMainHwnd(CefRefPtr<CefBrowser> mainBrowser) { mMainHwnd = std::move(mainBrowser); }
    bool IsClosing() const { return mIsClosing; }
    const std::list<CefRefPtr<CefBrowser>>& browsers() const { return mBrowserList; }

    static void ShowWindow(CefRefPtr<CefBrowser> browser, bool show);
    // The same, its log line naming `caller` ("<caller> show=yes").
    static void ShowWindowAs(const char* caller, CefRefPtr<CefBrowser> browser, bool show);
    static void SavePosition(CefRefPtr<CefBrowser> browser);
    static void GetClientWindowCenter(CefRefPtr<CefBrowser> browser, int& x, int& y);
    // "<downloads>/Lumivane/<safe name>": the base name of the suggested name only, and a
    // free name (" (1)", " (2)" …) when a file of that name exists.
    static std::string GetDownloadPath(const std::string& suggestedName);

    // Runtime notifications.
    bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, CefProcessId source,
                                  CefRefPtr<CefProcessMessage> message) override;
    void OnTitleChange(CefRefPtr<CefBrowser> browser, const std::string& title) override;
    // A page's alert is shown in the program's own alert box, after the page's script has
    // gone on.
    bool OnJSAlert(CefRefPtr<CefBrowser> browser, const std::string& message) override;
    bool session_OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefRefPtr<CefProcessMessage> message);
    void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;
    bool DoClose(CefRefPtr<CefBrowser> browser) override;
    void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;
    bool OnBeforeBrowse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, const std::string& url,
                        bool userGesture, bool isRedirect) override;
    void OnLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, int errorCode,
                     const std::string& errorText, const std::string& failedUrl) override;
    void OnBeforeDownload(CefRefPtr<CefBrowser> browser, const CefDownloadItem& item, const std::string& suggestedName,
                          CefBeforeDownloadCallback& callback) override;
    void OnDownloadUpdated(CefRefPtr<CefBrowser> browser, const CefDownloadItem& item,
                           CefDownloadItemCallback& callback) override;

    // Sees every page message that reaches the native dispatch (tests watch the bridge
    // through it); none by default.
    static std::function<void(CefRefPtr<CefBrowser>, CefRefPtr<CefProcessMessage>)> sForwardedCallObserver;

private:
    // A close of the page's browser with a viewer open first ends the text editing under way,
    // waits with a main-loop timer while the server has not confirmed the notes and note
    // changes sent, then closes the viewer as the page's own close of it does and waits until
    // it has gone (true: the close is held, and made at the hold's end).
    bool holdCloseForViewer(CefRefPtr<CefBrowser> browser);
    // Longer than the server is given to answer a note change before it is sent again.
    static constexpr std::chrono::seconds kNoteSendsHold{20};
    // The viewer's close takes a few main-loop passes; one that does not end in this time
    // does not keep the program from ending.
    static constexpr std::chrono::seconds kViewerCloseHold{10};

    bool mUseViews;
    std::list<CefRefPtr<CefBrowser>> mBrowserList;
    bool mIsClosing = false;
    unsigned mViewerHold = 0; // the hold's timer while one is under way
    bool mViewerHoldDone = false;
    // Set once the viewer has been asked to close: how long the hold waits for it.
    std::optional<std::chrono::steady_clock::time_point> mViewerCloseUntil;
    CefRefPtr<CefBrowser> mMainHwnd;
};

// The "mailto:" address a navigation stands for (after an "http://" or "https://" prefix
// and a "/spa" suffix are looked through), with every "/" before "?" or "&" left out;
// empty when the navigation is not a "mailto:" one.
std::string kxMailtoAddress(const std::string& url);
// The page shown for a failed load, and the data address that shows it.
std::string kxMakeLoadErrorPage(const std::string& failedUrl, const std::string& errorText, int errorCode);
// The page shown in place of a session's page whose server could not be reached: in
// words, the server's address (never the page's query, which holds the ticket), that it
// did not answer and what to try. The error itself goes to the log.
std::string kxMakeUnansweredSessionPage(const std::string& sessionUrl);
std::string kxMakeLoadErrorDataUrl(const std::string& page);
