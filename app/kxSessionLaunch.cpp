// Session launch in the browser process: the address of a session link, the launch
// check and success timers, and the proof-list address of the last session.
#include "app/kxSessionLaunch.h"

#include "app/kxBridgeNative.h"
#include "app/bridge/kxSessionServer.h"
#include "app/kxShellPaths.h"
#include "app/kxplugin.h"
#include "app/simple_handler.h"
#include "foundation/answerTimeouts.h"
#include "foundation/atomicFile.h"
#include "foundation/kxJavaScript.h"
#include "platform/webkit/cefUrlRequest.h"
#include "foundation/logz.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

qorTimer4Cef* kxTimer = nullptr;
qorTimer4Cef* kxTimerCheck = nullptr;

namespace {

logz gLaunchLog("kxSessionLaunch");

std::string voZedevlistURL;
// The session flag of the page side: set when the page hands the session address on.
bool sPageIsSession = false;

// Items of a text split at "&": an empty item between two "&" stays, a trailing "&"
// adds none.
std::vector<std::string> splitParameters(const std::string& text)
{
    std::vector<std::string> items;
    size_t start = 0;
    while (start < text.size()) {
        const size_t amp = text.find('&', start);
        if (amp == std::string::npos) {
            items.push_back(text.substr(start));
            break;
        }
        items.push_back(text.substr(start, amp - start));
        start = amp + 1;
    }
    return items;
}

// A server as a link may name it: a host name or IPv4 address, or an IPv6 address in
// brackets, with an optional port.
bool isValidHostAndPort(const std::string& authority)
{
    std::string host = authority;
    std::string port;
    if (!host.empty() && host[0] == '[') {
        const size_t close = host.find(']');
        if (close == std::string::npos || close == 1)
            return false;
        for (char c : host.substr(1, close - 1))
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.')
                return false;
        const std::string rest = host.substr(close + 1);
        if (!rest.empty() && rest[0] != ':')
            return false;
        port = rest.empty() ? "" : rest.substr(1);
        if (!rest.empty() && port.empty())
            return false;
    } else {
        if (const size_t colon = host.find(':'); colon != std::string::npos) {
            port = host.substr(colon + 1);
            host.resize(colon);
            if (port.empty())
                return false;
        }
        if (host.empty() || host.size() > 253 || host.front() == '.' || host.front() == '-')
            return false;
        for (char c : host)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-')
                return false;
    }
    if (port.size() > 5)
        return false;
    for (char c : port)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return port.empty() || (std::stoi(port) > 0 && std::stoi(port) <= 65535);
}

bool startsWithScheme(const std::string& text)
{
    std::string lower = text.substr(0, 8);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.starts_with("http://") || lower.starts_with("https://");
}

} // namespace

bool kxIsSessionLink(const std::string& commandLine) { return commandLine.starts_with("kxclient"); }

std::string kxMakeSessionAddress(const std::string& commandLine)
{
    std::string address;
    if (commandLine.starts_with("kxclient://") || commandLine.starts_with("kxclients://")) {
        // The page form: the scheme word becomes "http" ("kxclients" gives "https").
        address = "http" + commandLine.substr(8);
    } else if (commandLine.starts_with("kxclient:?")) {
        const std::vector<std::string> items = splitParameters(commandLine.substr(10));
        if (items.empty())
            return "";
        bool hasTicket = false;
        for (const std::string& item : items) {
            const size_t eq = item.find('=');
            if (eq != std::string::npos && eq > 0 && item.compare(0, eq, "securityTicket") == 0)
                hasTicket = true;
        }
        // Only a real "http://" or "https://" names a scheme; anything else is the host.
        const std::string& server = items[0];
        address = startsWithScheme(server) ? server : "https://" + server;
        address += "/ZevozOdidir/";
        address += hasTicket ? "directWithTicket.html" : "direct.html";
        for (size_t i = 1; i < items.size(); ++i) {
            address += i == 1 ? "?" : "&";
            if (!hasTicket && items[i].starts_with("proofID"))
                address += "jobID" + items[i].substr(7);
            else
                address += items[i];
        }
    } else {
        return "";
    }
    // Session addresses always use https.
    if (address.starts_with("http:") || address.starts_with("HTTP:"))
        address = "https:" + address.substr(5);
    else if (address.starts_with("HTTPS:"))
        address = "https:" + address.substr(6);
    const size_t hostStart = address.find("://") + 3;
    const std::string authority = address.substr(hostStart, address.find_first_of("/?#", hostStart) - hostStart);
    if (!isValidHostAndPort(authority)) {
        fprintf(stderr, "Lumivane Client: the link names no valid server (host[:port]); it is not opened\n");
        return "";
    }
    return address;
}

std::string kxMakeSetSessionScript(const std::string& address)
{
    return "window.setZevozOdidirURLSession('" + kxEscapeJSString(address) + "');";
}

void kxLaunchTimerCallback(CefRefPtr<CefBrowser> browser, qorTimer4Cef* timer)
{
    fprintf(stderr, "\n\n---------------------kxLaunchTimerCallback------------------------\n");
    if (kxCheckLaunchSession(browser, timer))
        fprintf(stderr, "\n\n---------------------stop timer------------------------\n");
}

void kxCheckStartSessionTimer(int64_t window, CefRefPtr<CefBrowser> browser)
{
    fprintf(stderr, "%s\n", "\n\n---------------------kxCheckStartSessionTimer test\n");
    if (!kxIsSessionLink(mainCommandLine))
        return;
    fprintf(stderr, "\n\n---------------------kxCheckStartSessionTimer started------------------------\n");
    delete kxTimer;
    kxTimer = new qorTimer4Cef(window, 500, kxLaunchTimerCallback, std::move(browser));
    kxTimer->start();
}

bool kxCheckLaunchSession(CefRefPtr<CefBrowser> browser, qorTimer4Cef* timer)
{
    fprintf(stderr, "\n\n---------------------kxCheckLaunchSession------------------------\n");
    if (!browser)
        return false;
    CefRefPtr<CefFrame> frame = browser->GetFocusedFrame();
    const std::string commandLine = mainCommandLine;
    if (!kxIsSessionLink(commandLine))
        return false;
    // A script run before the first page has loaded is lost with the page it ran in, and
    // the session would never open: the check comes again at the next firing.
    if (browser->IsLoading()) {
        gLaunchLog.printf("the page is still loading: the session starts at the next check\n");
        return false;
    }

    if (timer)
        timer->stop();
    if (timer == kxTimer) {
        kxTimer = nullptr;
        // The timer is in the middle of calling us: it goes once the call is over.
        CefPostTask(TID_UI, [timer] { delete timer; });
    }

    viewerObj.showSplash();

    const std::string address = kxMakeSessionAddress(commandLine);
    if (address.empty()) {
        mainCommandLine.clear();
        return true;
    }
    const std::string saved = address.substr(0, address.find('?'));
    writeFileAtomically(makeUserTempPath("last_session.txt"), saved.data(), saved.size());
    viewerObj.mIsSession = true;

    // Downloads from the session's pages are allowed from now on; a local proof server's
    // own CA is trusted for its host only when a test or demonstration names it.
    kxSetSessionServer(address);
    if (const char* ca = getenv(kTrustCaEnvironmentVariable); ca && *ca) {
        kxTrustCertificateAuthorityForHost(ca, kxUrlHost(address));
        // Its certificate is learned meanwhile, for a load that comes back cancelled.
        kxPrepareCertificateForPage(address, [] {});
    }

    if (frame && frame->IsValid())
        frame->ExecuteJavaScript(kxMakeSetSessionScript(address), frame->GetURL(), 0);
    return true;
}

void kxSessionLaunchSuccessTimerCallback(CefRefPtr<CefBrowser> browser, qorTimer4Cef*)
{
    if (viewerObj.mViewerStarted)
        return;
    // A session page that never came leaves the error page up for the user to read; the
    // program ends when its window is closed.
    if (kxSessionShowUnloadedPage(browser))
        return;
    gLaunchLog.printf("no desktop viewer started: quitting\n");
    CefQuitMessageLoop();
}

void kxSessionLaunchSuccessTimer(int64_t window, CefRefPtr<CefBrowser> browser)
{
    delete kxTimerCheck;
    viewerObj.mViewerStarted = false;
    // The end-to-end tests that wait the launch out (a session page that never comes) set
    // it shorter; a user's program waits the full time.
    static const int64_t launchWaitMs = answerTimeoutMs("LUMIVANE_LAUNCH_TIMEOUT_MS", 15000);
    kxTimerCheck = new qorTimer4Cef(window, launchWaitMs, kxSessionLaunchSuccessTimerCallback, std::move(browser));
    kxTimerCheck->start();
}

void kxStartSessionLaunch(CefRefPtr<CefBrowser> browser)
{
    const std::string& commandLine = mainCommandLine;
    if (!kxIsSessionLink(commandLine)) {
        viewerObj.mIsSession = false;
        sendShowMessageToRenderer(true);
        return;
    }
    const bool showBrowser = commandLine.size() >= 13 && commandLine.find("showBrowser=1") != std::string::npos;
    viewerObj.mIsSession = true;
    sendShowMessageToRenderer(showBrowser);
    const int64_t window = browser ? browser->GetIdentifier() : 0;
    kxCheckStartSessionTimer(window, browser);
    kxSessionLaunchSuccessTimer(window, browser);
}

std::string makeProofListURLFromLastSessionURL(const std::string& ticket)
{
    const std::string path = makeUserTempPath("last_session.txt");
    if (std::ifstream in(path); in) {
        std::string word;
        if (in >> word)
            voZedevlistURL = word;
        const size_t p = voZedevlistURL.find("ZevozOdidir");
        if (p != std::string::npos && p >= 1)
            voZedevlistURL = voZedevlistURL.substr(0, p) + "spa/#/login?ticket=" + ticket;
    }
    std::remove(path.c_str());
    return voZedevlistURL;
}

namespace {
// The session address the page last asked for, and how often its load was started again.
std::string sRequestedSessionAddress;
int sSessionLoadRetries = 0;
// Whether the session page failed to load, so that the error page shows in its place.
bool sSessionPageFailed = false;
constexpr int kMaxSessionLoadRetries = 3;

void loadInFocusedFrame(CefRefPtr<CefBrowser> browser, const std::string& address)
{
    if (auto frame = browser->GetFocusedFrame(); frame && frame->IsValid())
        frame->LoadURL(address);
}

// The page waits in its call for this answer: the address is loaded once the call has
// returned, so the page's own script does not meet the navigation half-way.
void loadWhenThePageIsFree(CefRefPtr<CefBrowser> browser, const std::string& address)
{
    CefPostTask(TID_UI, [browser, address] { loadInFocusedFrame(browser, address); });
}
} // namespace

bool kxSessionPageLoadFailed(const std::string& failedUrl, const std::string& errorText, int errorCode)
{
    if (failedUrl.empty() || failedUrl != sRequestedSessionAddress)
        return false;
    sSessionPageFailed = true;
    // Named without its query: a session's ticket never reaches the log.
    gLaunchLog.printf("the session page %s did not load (%s, error %d): the error page is shown\n",
                      failedUrl.substr(0, failedUrl.find('?')).c_str(), errorText.c_str(), errorCode);
    return true;
}

bool kxSessionShowUnloadedPage(CefRefPtr<CefBrowser> browser)
{
    if (!browser || sRequestedSessionAddress.empty())
        return false;
    if (sSessionPageFailed)
        return true; // its error page is up
    // Still on its way (a server that takes the connection and never answers), or never
    // started (a port the browser refuses to use): the page on show is not the session's.
    const std::string address = sRequestedSessionAddress;
    const std::string origin = kxUrlOrigin(address);
    auto frame = browser->GetMainFrame();
    const bool onSessionPage = frame && !origin.empty() && kxUrlOrigin(frame->GetURL()) == origin;
    if (onSessionPage && !browser->IsLoading())
        return false;
    sSessionPageFailed = true;
    // The load given up here must not be started again when it ends cancelled.
    sSessionLoadRetries = kMaxSessionLoadRetries;
    gLaunchLog.printf("the session page %s did not load (no answer from the server, error %d): the error page is "
                      "shown\n",
                      address.substr(0, address.find('?')).c_str(), kCefErrTimedOut);
    if (frame)
        frame->LoadURL(kxMakeLoadErrorDataUrl(kxMakeUnansweredSessionPage(address)));
    return true;
}

bool kxSessionRetryCancelledLoad(CefRefPtr<CefBrowser> browser, const std::string& failedUrl)
{
    if (!browser || failedUrl.empty() || failedUrl != sRequestedSessionAddress)
        return false;
    if (sSessionLoadRetries >= kMaxSessionLoadRetries)
        return false;
    ++sSessionLoadRetries;
    gLaunchLog.printf("the session page's load was cancelled: starting it again\n");
    // Started again once the certificate of a server with a named CA is allowed: a load
    // refused for it is what WebKit now and then reports as cancelled, and a load started
    // at once would meet the same refusal. A page given up meanwhile keeps its error page.
    kxPrepareCertificateForPage(failedUrl, [browser, failedUrl] {
        if (!sSessionPageFailed && failedUrl == sRequestedSessionAddress)
            loadInFocusedFrame(browser, failedUrl);
    });
    return true;
}

bool kxSessionAnswerPageRequest(CefRefPtr<CefBrowser> browser, const std::vector<std::string>& fields,
                                std::string& answer)
{
    if (fields.empty())
        return false;
    const std::string& op = fields[0];
    if (op == "isKXSession") {
        answer = sPageIsSession ? "1" : "0";
        return true;
    }
    if (op == "setZevozOdidirURLSession" && fields.size() == 2) {
        answer = "1";
        if (!browser)
            return true;
        sPageIsSession = true;
        if (!fields[1].empty()) {
            // The launch's wait for a viewer counts from here: the start before the page
            // asked (the splash page, the plug-ins) is the program's own work, however long
            // a loaded machine makes it, and must not eat the server's time to answer.
            if (kxTimerCheck && kxTimerCheck->isStarted()) {
                kxTimerCheck->stop();
                kxTimerCheck->start();
            }
            if (fields[1] != sRequestedSessionAddress)
                sSessionLoadRetries = 0;
            sSessionPageFailed = false;
            sRequestedSessionAddress = fields[1];
            loadWhenThePageIsFree(browser, fields[1]);
        }
        return true;
    }
    if (op == "showProofList" && fields.size() == 2) {
        answer = makeProofListURLFromLastSessionURL(fields[1]);
        if (browser && !answer.empty())
            loadWhenThePageIsFree(browser, answer);
        return true;
    }
    return false;
}
