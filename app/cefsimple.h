// Entry of the main program: start-up, the main loop and shutdown, the session command
// line, the quit request and the run-loop timer that calls back with a browser.
#pragma once

#include "platform/webkit/cefLayer.h"

#include <cstdint>
#include <string>
#include <vector>

// The session command line: the program's arguments joined with blanks (UTF-8).
extern std::string mainCommandLine;

// Asks the main loop to end at its next check (raises the quit flag only).
void CefQuitMessageLoop();

// Arguments 1..argc-1 joined with one blank, unchanged; empty without arguments.
std::string kxJoinCommandLine(int argc, char** argv);

// The command line as it may be written to "session.log": values of parameters that
// carry tickets or passwords are blanked out.
std::string kxCommandLineForLog(const std::string& commandLine);

// The whole program; `main` only calls this. 0 after a normal run, 1 when the browser
// cannot start (no display, or the web context cannot be made).
int kxClientMain(int argc, char** argv);

// Folder of the web-process extension (the helper module), loaded into every page process.
std::string kxGetWebExtensionsPath();

class SimpleApp;

// The application delegate: its only work on Linux is the terminate request.
class SimpleAppDelegate {
public:
    explicit SimpleAppDelegate(bool withChromeRuntime) : with_chrome_runtime_(withChromeRuntime) {}
    void setMyApp(CefRefPtr<SimpleApp> app) { myApp = std::move(app); }
    // A link that reached the program from outside (handed over by a later start):
    // it becomes the session command line and, with a window open, starts its session.
    void handleGetURLEvent(const std::string& url);
    // Closes every browser without force; the program then ends through the quit flag.
    void tryToTerminateApplication();

private:
    bool with_chrome_runtime_;
    CefRefPtr<SimpleApp> myApp;
};

// Calls a function with a browser after a delay on the main loop, then repeatedly.
class qorTimer4Cef {
public:
    using Callback = void (*)(CefRefPtr<CefBrowser> browser, qorTimer4Cef* timer);

    qorTimer4Cef(int64_t owner, int64_t intervalMs, Callback callback, CefRefPtr<CefBrowser> browser);
    ~qorTimer4Cef();
    qorTimer4Cef(const qorTimer4Cef&) = delete;
    qorTimer4Cef& operator=(const qorTimer4Cef&) = delete;

    // First firing after the interval in whole seconds but at least 1 s; then every interval.
    void start();
    void stop();
    bool isStarted() const { return mRunLoopTimer != 0; }
    int64_t owner() const { return mOwner; }
    int64_t interval() const { return mInterval; }

    static std::vector<qorTimer4Cef*> sTimers;

    // First firing delay in milliseconds for an interval.
    static int64_t firstFiringDelayMs(int64_t intervalMs);

private:
    friend void layerTimerProc4Cef(unsigned runLoopTimer, void* info);
    unsigned mRunLoopTimer = 0;
    int64_t mOwner;
    int64_t mInterval;
    Callback mCallback;
    CefRefPtr<CefBrowser> mBrowser;
};

// Dispatches a firing of a run-loop timer to its live qorTimer4Cef, if any.
void layerTimerProc4Cef(unsigned runLoopTimer, void* info);
