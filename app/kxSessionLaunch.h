// Session launch: a "kxclient" link becomes the proof server's session address, saved
// to "last_session.txt" and handed to the page; the launch timers and the proof-list
// address made from the last session.
#pragma once

#include "app/cefsimple.h"

#include <cstdint>
#include <string>
#include <vector>

// True when the command line is a session link (it begins with "kxclient").
bool kxIsSessionLink(const std::string& commandLine);

// The session address of a link, always https:
//   kxclient://SERVER/path, kxclients://SERVER/path   -> https://SERVER/path
//   kxclient:?SERVER&a=1&proofID=7                    -> https://SERVER/ZevozOdidir/direct.html?a=1&jobID=7
//   kxclient:?SERVER&securityTicket=T&proofID=7       -> https://SERVER/ZevozOdidir/directWithTicket.html?securityTicket=T&proofID=7
// Any other link gives the empty text.
std::string kxMakeSessionAddress(const std::string& commandLine);

// The JavaScript that hands a session address to the page.
std::string kxMakeSetSessionScript(const std::string& address);

// The launch check timer and the launch success timer; none when not running.
extern qorTimer4Cef* kxTimer;
extern qorTimer4Cef* kxTimerCheck;

void kxCheckStartSessionTimer(int64_t window, CefRefPtr<CefBrowser> browser);
void kxLaunchTimerCallback(CefRefPtr<CefBrowser> browser, qorTimer4Cef* timer);
// Handles the session link of `mainCommandLine`; true when it was one.
bool kxCheckLaunchSession(CefRefPtr<CefBrowser> browser, qorTimer4Cef* timer);
void kxSessionLaunchSuccessTimer(int64_t window, CefRefPtr<CefBrowser> browser);
// Quits the program when no desktop viewer has started, unless the session page did not
// load: its error page then stays (see kxSessionShowUnloadedPage).
void kxSessionLaunchSuccessTimerCallback(CefRefPtr<CefBrowser> browser, qorTimer4Cef* timer);
// A load of the session's address failed (the error page names it): noted for the
// launch check, with a log line naming the error and its code. True when the address
// was the session's.
bool kxSessionPageLoadFailed(const std::string& failedUrl, const std::string& errorText, int errorCode);
// Whether the session page never came (its load failed, is still waiting for the server,
// or never started); the browser then shows the error page naming the address, and the
// program does not end by itself. False without a browser or a session address.
bool kxSessionShowUnloadedPage(CefRefPtr<CefBrowser> browser);

// Starts the launch for a browser when `mainCommandLine` is a session link (the session
// flag, the window message and both timers); otherwise marks the program as no session
// and asks for the window to be shown.
void kxStartSessionLaunch(CefRefPtr<CefBrowser> browser);

// The proof-list address for a ticket, made from "last_session.txt" (which it deletes);
// the previous answer when there is no such file, empty before the first.
std::string makeProofListURLFromLastSessionURL(const std::string& ticket);

// The page's session requests that need the main program (the page side has no files
// and may change processes between pages): "setZevozOdidirURLSession" (address: marks
// the page side's session and loads the address), "isKXSession" ("1" or "0") and
// "showProofList" (ticket: loads the proof-list address, answered with it). False when
// the request is none of these.
// A load of the session's address that ended cancelled before it reached the server
// (WebKit reports a load refused for its certificate now and then as cancelled; the
// certificate of a server with a named CA is allowed before the load to spare it that).
// Starts it again (at most a few times per address) and answers true when it did.
bool kxSessionRetryCancelledLoad(CefRefPtr<CefBrowser> browser, const std::string& failedUrl);

bool kxSessionAnswerPageRequest(CefRefPtr<CefBrowser> browser, const std::vector<std::string>& fields,
                                std::string& answer);

// Environment variable naming a CA file trusted for the session server's host (set only
// by tests and demonstrations against a local proof server).
constexpr const char* kTrustCaEnvironmentVariable = "LUMIVANE_TRUST_CA_FILE";
