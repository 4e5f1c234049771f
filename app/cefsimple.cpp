// Start-up, the main loop and shutdown of the main program; the run-loop timer.
#include "app/cefsimple.h"

#include "app/kxBrowserCache.h"
#include "app/kxSessionLaunch.h"
#include "app/kxShellLinks.h"
#include "app/kxShellLinksWiring.h"
#include "app/kxplugin.h"
#include "app/kxSingleInstance.h"
#include "app/qorQuitFlag.h"
#include "app/runtime/qorHostHooks.h"
#include "app/simple_app.h"
#include "app/simple_handler.h"
#include "foundation/logLineText.h"
#include "foundation/ApplicationServices.h"
#include "foundation/folderRoots.h"
#include "platform/mainloop/mainLoop.h"

#include <algorithm>
#include <clocale>
#include <cstdio>

std::string mainCommandLine;
std::vector<qorTimer4Cef*> qorTimer4Cef::sTimers;

void CefQuitMessageLoop() { QORMustQuitSet(true); }

std::string kxJoinCommandLine(int argc, char** argv)
{
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            line += ' ';
        line += argv[i];
    }
    return line;
}

std::string kxCommandLineForLog(const std::string& commandLine)
{
    // Session links carry tickets; a log is no place for them. A secret value is blanked
    // whole, up to the next parameter: a blank inside it does not end it.
    static const char* const kSecretKeys[] = {"ticket", "password", "passwd", "token"};
    std::string out;
    size_t i = 0;
    while (i < commandLine.size()) {
        const size_t eq = commandLine.find('=', i);
        if (eq == std::string::npos) {
            out += commandLine.substr(i);
            break;
        }
        size_t keyStart = commandLine.find_last_of("?&; ", eq);
        keyStart = (keyStart == std::string::npos || keyStart < i) ? i : keyStart + 1;
        std::string key = commandLine.substr(keyStart, eq - keyStart);
        std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
        const bool secret = std::any_of(std::begin(kSecretKeys), std::end(kSecretKeys),
                                        [&](const char* k) { return key.find(k) != std::string::npos; });
        size_t valueEnd = commandLine.find_first_of(secret ? "&" : "&; ", eq + 1);
        if (valueEnd == std::string::npos)
            valueEnd = commandLine.size();
        out += commandLine.substr(i, eq + 1 - i);
        out += secret ? std::string("***") : commandLine.substr(eq + 1, valueEnd - eq - 1);
        i = valueEnd;
    }
    // One log line per start: a line break in a link must not write a line of its own.
    return logLineText(out);
}

std::string kxGetWebExtensionsPath()
{
    return folderRootPath(FolderRoot::executable) + "/../lib/lumivane/web-extensions";
}

void SimpleAppDelegate::handleGetURLEvent(const std::string& url)
{
    mainCommandLine = url;
    if (myApp)
        myApp->mSession = true;
    // A link handed over while the window is open starts its session in that window,
    // as a newly created browser would.
    SimpleHandler* handler = SimpleHandler::GetInstance();
    if (handler && !handler->IsClosing() && !handler->browsers().empty() && kxIsSessionLink(url))
        kxStartSessionLaunch(handler->browsers().front());
}

void SimpleAppDelegate::tryToTerminateApplication()
{
    if (SimpleHandler* handler = SimpleHandler::GetInstance())
        handler->quit();
}

int kxClientMain(int argc, char** argv)
{
    mainCommandLine = kxJoinCommandLine(argc, argv);
    // A session link for a program that already runs is handed to it; this one ends.
    if (kxIsSessionLink(mainCommandLine) && kxHandOverToRunningInstance(mainCommandLine)) {
        fprintf(stderr, "Lumivane Client: the link was handed to the running program\n");
        return 0;
    }

    // The browser cannot run without a window system; nothing else is done then.
    if (!CefLoadLibrary(argc, argv)) {
        fprintf(stderr, "Lumivane Client: the browser cannot start (no display)\n");
        return 1;
    }
    ApplicationServices::checkEnableDbLog();
    ApplicationServices::appendLog("session.log", "start: %s\n", kxCommandLineForLog(mainCommandLine).c_str());

    CefSettings settings;
    kxClearBrowserCacheFilesOnly();
    settings.user_agent = "Lumivane Client";
    const char* locale = setlocale(LC_ALL, "");
    fprintf(stderr,
            "********************************************\nLANGUAGE='%s'\n***************************************\n",
            locale ? locale : "");
    settings.cache_path = kxGetCachePath();
    settings.root_cache_path = kxGetBrowserDataPath();
    settings.web_extensions_path = kxGetWebExtensionsPath();

    auto app = std::make_shared<SimpleApp>();
    if (!CefInitialize(settings, app)) {
        fprintf(stderr, "Lumivane Client: the browser cannot start\n");
        return 1;
    }
    // Forwarded page calls reach the viewer host and the page through these.
    kxInstallShellLinks();

    SimpleAppDelegate delegate(false);
    delegate.setMyApp(app);
    kxOnTerminateRequest([&delegate] { delegate.tryToTerminateApplication(); }, &mainloop::noteTerminationRequest);
    kxListenForHandedLinks([&delegate](const std::string& link) { delegate.handleGetURLEvent(link); });

    QORMustQuitSet(false);
    for (;;) {
        CefDoMessageLoopWork();
        if (QORMustQuit())
            break;
        // The viewer side's events (delayed actions, FLTK, repaints) once per pass.
        if (ApplicationServices::sViewerThreadEventsCallback && ApplicationServices::sViewerThreadEventsCallback() != 0)
            break;
        ApplicationServices::sleep(5);
    }

    // The booth beside the monitor goes back to the light prints are judged in without the
    // program, before the calibrator that drives it goes.
    viewerObj.selectViewBoothHardcopyMode(true);
    // Pending close notifications are delivered by a few more passes; nothing waits
    // for the windows themselves.
    for (int i = 0; i < 3; ++i)
        CefDoMessageLoopWork();
    kxStopListeningForHandedLinks();
    // The input windows go while the viewer they report to stands.
    if (const auto endTextInput = qorRuntimeHooks().endTextInput)
        endTextInput();
    // A calibrator that no closed viewer took with it (the one made with the splash, or the
    // open viewer's at a quit) goes now, releasing its sensors and monitor plug-ins.
    if (const auto& destroyCalibrator = kxLinks().destroyCalibrator)
        destroyCalibrator();
    // The disk cache holds the session's pages, ticket included: it does not outlive the
    // session (it is cleared at start as well, for a program that did not end normally).
    kxClearBrowserCacheFilesOnly();
    ApplicationServices::appendLog("session.log", "end\n");
    return 0;
}

int64_t qorTimer4Cef::firstFiringDelayMs(int64_t intervalMs)
{
    const int64_t seconds = intervalMs / 1000;
    return (seconds < 1 ? 1 : seconds) * 1000;
}

qorTimer4Cef::qorTimer4Cef(int64_t owner, int64_t intervalMs, Callback callback, CefRefPtr<CefBrowser> browser)
    : mOwner(owner), mInterval(intervalMs), mCallback(callback), mBrowser(std::move(browser))
{
    sTimers.push_back(this);
}

qorTimer4Cef::~qorTimer4Cef()
{
    stop();
    if (auto it = std::find(sTimers.begin(), sTimers.end(), this); it != sTimers.end())
        sTimers.erase(it);
}

void qorTimer4Cef::start()
{
    if (mRunLoopTimer)
        return;
    mRunLoopTimer = kxStartRunLoopTimer(firstFiringDelayMs(mInterval), mInterval,
                                        [](unsigned id) { layerTimerProc4Cef(id, nullptr); });
    fprintf(stderr, "STARTED\n");
}

void qorTimer4Cef::stop()
{
    if (!mRunLoopTimer)
        return;
    kxStopRunLoopTimer(mRunLoopTimer);
    mRunLoopTimer = 0;
}

void layerTimerProc4Cef(unsigned runLoopTimer, void*)
{
    auto it = std::find_if(qorTimer4Cef::sTimers.begin(), qorTimer4Cef::sTimers.end(),
                           [runLoopTimer](qorTimer4Cef* t) { return t->mRunLoopTimer == runLoopTimer; });
    if (it == qorTimer4Cef::sTimers.end() || !(*it)->mCallback)
        return;
    qorTimer4Cef* timer = *it;
    CefRefPtr<CefBrowser> browser = timer->mBrowser; // held for the call; the timer may go
    timer->mCallback(browser, timer);
}
