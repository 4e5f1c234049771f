// The main program's side of the bridge: which pages may use it, the page's requests
// that need an answer at once, the shell functions the page sends, and JavaScript that
// native code runs in the page.
#pragma once

#include "app/bridge/kxBridgeTable.h"
#include "platform/webkit/cefLayer.h"

#include <string>
#include <vector>

// The allowed origins as they stand now: the session's server, the servers of
// "startup.txt", the resources folder.
kxBridgeOrigins kxCurrentBridgeOrigins();
// Whether a page at this address may use the bridge now.
bool kxIsBridgePage(const std::string& url);

// Answers a request of the page shown in the browser (see kxSetPageRequestHandler).
// Every request but the binding question is refused ("") unless the browser's page
// may use the bridge; log-ins are answered for the page's own server only.
std::string kxAnswerPageRequest(CefRefPtr<CefBrowser> browser, const std::vector<std::string>& fields);
// Installs kxAnswerPageRequest as the handler of the page's requests.
void kxStartBridgeRequests();

// The shell functions the page sends as messages ("print", "setURLDirect",
// "setZevozOdidirURL"); true when the message was one of them.
bool kxShellMessage_Execute(CefRefPtr<CefBrowser> browser, CefRefPtr<CefProcessMessage> message);

// The saved servers joined for the page: "|" before an entry whenever the text so far
// is not empty.
std::string kxJoinSavedUrls(const std::vector<std::string>& entries);

// The browser whose main frame runs native code's JavaScript; none at first.
void kxSetBridgeBrowser(CefRefPtr<CefBrowser> browser);
CefRefPtr<CefBrowser> kxGetBridgeBrowser();

// Runs the text in the page's main frame later, on the main thread, in call order;
// callable from any thread; always true. An empty text is dropped.
bool kxExecuteJavaScriptRequest(const char* javaScript);
// The task the request posts: runs the text when a browser is held.
void sendExecuteJavaScriptMessageToBrowser(const std::string& javaScript);
// Runs the text in the held browser's main frame now (main thread).
void kxExecuteJavaScript(const std::string& javaScript);

// Sends "showWindow" with the flag to the page side of the held browser.
void sendShowMessageToRenderer(bool show);

// One pass of the browser's message loop.
void kxDoMessageLoopWork();
// Runs the function with the pointer later on the main thread (the browser's UI thread;
// the main program has no page thread, so either flag lands there).
void kxCefPostTask(void (*function)(void*), void* pointer, bool onUIThread);
// The hide-proof-list option: the file "HIDE.txt" exists in the shared-support folder.
bool KXClient_checkHideProoflistOption();
