// The browser runtime as the shell sees it, on WebKitGTK: browser windows (a GtkWindow
// holding a WebKitWebView), the one-pass message loop, main-thread tasks and timers.
// Only the pieces the shell calls exist; nothing here knows about the shell.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

template <class T>
using CefRefPtr = std::shared_ptr<T>;
using CefString = std::string; // UTF-8 throughout

enum CefThreadId { TID_UI, TID_RENDERER };
enum CefProcessId { PID_BROWSER, PID_RENDERER };

// The runtime's "aborted" load error: a navigation replaced or cancelled.
constexpr int kCefErrAborted = -3;
// The runtime's "timed out" load error: the server did not answer in time.
constexpr int kCefErrTimedOut = -7;
// The runtime's load error for a server certificate no trusted authority vouches for.
constexpr int kCefErrCertAuthorityInvalid = -202;

struct CefSettings {
    std::string user_agent;
    std::string cache_path;      // disk caches go below "<cache_path>/Cache"
    std::string root_cache_path; // user data: cookies, local storage
    // Folder of the web-process extension. When it exists it is loaded into every web
    // process and added (read-only) to the web-process sandbox, which stays on.
    std::string web_extensions_path;
};

struct CefWindowInfo {
    int x = 0, y = 0, width = 0, height = 0;
    bool hidden = false;
    std::string window_name;
};

struct CefBrowserSettings {
    bool javascript_close_windows = false;
};

// One value of a process message: what the page side can carry.
using CefValue = std::variant<std::monostate, bool, int, double, std::string>;

class CefProcessMessage {
public:
    explicit CefProcessMessage(std::string name) : mName(std::move(name)) {}
    static CefRefPtr<CefProcessMessage> Create(const std::string& name)
    {
        return std::make_shared<CefProcessMessage>(name);
    }
    const std::string& GetName() const { return mName; }
    std::vector<CefValue>& GetArgumentList() { return mArgs; }
    const std::vector<CefValue>& GetArgumentList() const { return mArgs; }

private:
    std::string mName;
    std::vector<CefValue> mArgs;
};

struct BrowserImpl;
class CefBrowser;

// The page's main frame (WebKitGTK reports loads and runs scripts per view).
class CefFrame {
public:
    explicit CefFrame(std::weak_ptr<BrowserImpl> b) : mBrowser(std::move(b)) {}
    bool IsValid() const { return !mBrowser.expired(); }
    bool IsMain() const { return true; }
    std::string GetURL() const;
    void LoadURL(const std::string& url);
    void ExecuteJavaScript(const std::string& code, const std::string& scriptUrl, int startLine);

private:
    std::weak_ptr<BrowserImpl> mBrowser;
};

// The native side of a browser: its top-level window.
class CefBrowserHost {
public:
    explicit CefBrowserHost(std::weak_ptr<BrowserImpl> b) : mBrowser(std::move(b)) {}
    // Without force the page may refuse (beforeunload); with force it closes at once.
    void CloseBrowser(bool force);
    bool HasWindow() const;
    // Frame of the window in screen coordinates; false when there is no window.
    bool GetWindowFrame(int& x, int& y, int& width, int& height) const;
    void SetWindowVisible(bool visible);
    bool IsWindowVisible() const;
    // Creates a browser window asynchronously; the client hears OnAfterCreated.
    static bool CreateBrowser(const CefWindowInfo& info, CefRefPtr<class CefClient> client, const std::string& url,
                              const CefBrowserSettings& settings);

private:
    std::weak_ptr<BrowserImpl> mBrowser;
};

class CefBrowser {
public:
    explicit CefBrowser(std::shared_ptr<BrowserImpl> impl) : mImpl(std::move(impl)) {}
    int GetIdentifier() const;
    bool IsSame(const CefRefPtr<CefBrowser>& other) const { return other && other->mImpl == mImpl; }
    CefRefPtr<CefFrame> GetMainFrame() const { return std::make_shared<CefFrame>(mImpl); }
    CefRefPtr<CefFrame> GetFocusedFrame() const { return GetMainFrame(); }
    CefRefPtr<CefBrowserHost> GetHost() const { return std::make_shared<CefBrowserHost>(mImpl); }
    // True while the main frame has a navigation in progress (also before its first page).
    bool IsLoading() const;
    // Sends a message to the page side (the web-process extension).
    bool SendProcessMessage(const CefRefPtr<CefProcessMessage>& message);
    // The WebKitWebView, for code in platform/ that needs more than this class offers.
    void* webView() const;

private:
    std::shared_ptr<BrowserImpl> mImpl;
};

class CefDownloadItem {
public:
    std::string url;
    std::string suggestedFileName;
    std::string fullPath; // destination once chosen
    int64_t receivedBytes = 0;
    int64_t totalBytes = -1;
    bool complete = false;
    bool canceled = false;
    bool failed = false;
    std::string failure; // why it failed, as the browser says
    bool IsComplete() const { return complete; }
    bool IsCanceled() const { return canceled; }
    bool IsInProgress() const { return !complete && !canceled && !failed; }
    const std::string& GetURL() const { return url; }
    const std::string& GetFullPath() const { return fullPath; }
};

// Handed to OnBeforeDownload: Continue with a path saves there; not continuing cancels.
class CefBeforeDownloadCallback {
public:
    void Continue(const std::string& downloadPath, bool showDialog)
    {
        path = downloadPath;
        continued = true;
    }
    std::string path;
    bool continued = false;
};

class CefDownloadItemCallback {
public:
    explicit CefDownloadItemCallback(void* download) : mDownload(download) {}
    void Cancel();
    void Pause() {}
    // WebKitGTK never pauses a download by itself, so there is nothing to resume.
    void Resume() {}

private:
    void* mDownload;
};

// Notifications of the browser windows, all on the main thread.
class CefClient {
public:
    virtual ~CefClient() = default;
    virtual void OnAfterCreated(CefRefPtr<CefBrowser> browser) {}
    virtual bool DoClose(CefRefPtr<CefBrowser> browser) { return false; }
    virtual void OnBeforeClose(CefRefPtr<CefBrowser> browser) {}
    virtual void OnTitleChange(CefRefPtr<CefBrowser> browser, const std::string& title) {}
    // Answer true to cancel the navigation.
    virtual bool OnBeforeBrowse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, const std::string& url,
                                bool userGesture, bool isRedirect)
    {
        return false;
    }
    virtual void OnLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, int errorCode,
                             const std::string& errorText, const std::string& failedUrl)
    {}
    virtual void OnBeforeDownload(CefRefPtr<CefBrowser> browser, const CefDownloadItem& item,
                                  const std::string& suggestedName, CefBeforeDownloadCallback& callback)
    {}
    virtual void OnDownloadUpdated(CefRefPtr<CefBrowser> browser, const CefDownloadItem& item,
                                   CefDownloadItemCallback& callback)
    {}
    virtual bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, CefProcessId source,
                                          CefRefPtr<CefProcessMessage> message)
    {
        return false;
    }
    // A page's alert(). True when the client tells the user itself: the page's script then
    // goes on at once. False leaves it to the browser's own dialog in the page, which holds
    // the page's scripts until it is dismissed.
    virtual bool OnJSAlert(CefRefPtr<CefBrowser> browser, const std::string& message) { return false; }
};

class CefApp {
public:
    virtual ~CefApp() = default;
    virtual void OnBeforeCommandLineProcessing(const std::string& processType, std::vector<std::string>& switches) {}
    // Called once, from a message-loop pass after CefInitialize.
    virtual void OnContextInitialized() {}
};

// Connects to the window system (X11). False when there is no display: nothing can run.
bool CefLoadLibrary(int& argc, char**& argv);
// Creates the web context with the settings and queues OnContextInitialized.
bool CefInitialize(const CefSettings& settings, CefRefPtr<CefApp> app);
// One non-blocking pass of the main context: pending events, timers and tasks.
void CefDoMessageLoopWork();
bool CefCurrentlyOn(CefThreadId id);
// Runs the task on the main thread during a later pass; callable from any thread.
void CefPostTask(CefThreadId id, std::function<void()> task);

// Base64 and URI encoding as the runtime offers them.
std::string CefBase64Encode(const void* data, size_t size);
std::string CefURIEncode(const std::string& text, bool usePlus);

// Main-loop timer: first firing after firstMs, then every periodMs, on the main thread.
unsigned kxStartRunLoopTimer(int64_t firstMs, int64_t periodMs, std::function<void(unsigned)> fire);
void kxStopRunLoopTimer(unsigned id);

// Requests of the page side that need an answer before the page's call returns. They
// reach the main program over a private socket (in a folder of its own, added to the
// web-process sandbox) and are answered on the main thread, for the browser whose page
// asked (none when the page is no longer shown). Fields and answer are texts.
using kxPageRequestHandler =
    std::function<std::string(CefRefPtr<CefBrowser> browser, const std::vector<std::string>& fields)>;
void kxSetPageRequestHandler(kxPageRequestHandler handler);

// Prints an HTML text through WebKit's print operation (with the print dialog), laid
// out in a page of its own beside the browser's window.
void kxPrintHtml(CefRefPtr<CefBrowser> browser, const std::string& html);

// Hands an address to the desktop's URL-open service (mail program for "mailto:").
bool kxOpenURLWithDesktop(const std::string& url);

// Calls the handler on the main thread when the session asks the program to end
// (SIGTERM, SIGINT): the Linux form of the application's terminate request. `atSignal`,
// when given, runs in the signal handler itself, the moment the signal comes (it must be
// safe there): it lets a modal loop that keeps the main loop from running end at once.
void kxOnTerminateRequest(std::function<void()> handler, void (*atSignal)() = nullptr);

struct kxDisplayRect {
    int left, top, right, bottom;
};
// Rectangles of the connected displays, in screen coordinates.
std::vector<kxDisplayRect> kxDisplayRects();
