// The page side of the bridge in a web process: the application object's render-process
// role, the handler of the bridge functions and the senders of the page's messages.
#pragma once

#include "platform/webextension/cefRenderLayer.h"

#include <string>

// The shell's log hook: writes nothing.
void appendLog(const char* logName, const char* format, ...);

// Render-process role of the application object: binds the bridge on each new
// JavaScript context of an allowed page and receives the main program's messages.
class SimpleAppRenderer : public CefRenderProcessHandler {
public:
    void OnBrowserCreated(CefRefPtr<CefRenderPage> page) override;
    void OnContextCreated(CefRefPtr<CefRenderPage> page, CefV8Context& context) override;
    bool OnProcessMessageReceived(CefRefPtr<CefRenderPage> page, CefRefPtr<CefProcessMessage> message) override;
};

// The handler behind every bound function of one context.
class MyV8Handler : public CefV8Handler {
public:
    bool Execute(const std::string& name, CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments,
                 CefRefPtr<CefV8Value>& retval, std::string& exception) override;
    // The five session functions ("isKXSession", "setZevozOdidirURLSession",
    // "showProofList", "quitBrowserAppIfSession", "quitBrowserApp"); true when answered.
    virtual bool session_Execute(const std::string& name, CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments,
                                 CefRefPtr<CefV8Value>& retval, std::string& exception);
};

// Binds the bridge function table on the context's `window`.
void kxAddFunctions2Context(CefV8Context& context);

// Sends a message from the page to the main program.
void globalSendMessage(CefRefPtr<CefRenderPage> browser, CefRefPtr<CefProcessMessage> message);
// The message of a forwarded call: named like the function, the page's arguments
// flattened (strings, 32-bit integers, other numbers as doubles, booleans; an array's
// elements each as a string; anything else left out).
CefRefPtr<CefProcessMessage> kxMakeForwardedCallMessage(const std::string& name, const CefV8ValueList& arguments);
void sendV8HandlerCommandMessageToThread(CefRefPtr<CefRenderPage> browser, const std::string& name,
                                         const CefV8ValueList& arguments);
void sendShowMessageToBrowser(CefRefPtr<CefRenderPage> browser, bool show);
void sendShowSplashMessageToBrowser(CefRefPtr<CefRenderPage> browser);
// The page's requests to end the program: "quitApplication", and
// "quitApplicationIfSession" (which the main program follows only in a session).
void sendQuitApplicationMessageToBrowser(CefRefPtr<CefRenderPage> browser);
void sendQuitApplicationMessageToBrowserIfSession(CefRefPtr<CefRenderPage> browser);
