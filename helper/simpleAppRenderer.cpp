// Page side of the bridge: binding, dispatch of the page's calls and their messages.
// Files and log-ins are never touched here: the main program answers for them.
#include "helper/simpleAppRenderer.h"

#include "app/bridge/kxBridgeTable.h"

#include <cstdio>
#include <thread>

// Binds one handler behind the functions of the bridge table on each page the main program allows,
// then turns the page's calls into traffic to that program. Calls travel two ways: Request brings
// an answer back to the waiting call, while SendProcessMessage passes on a named message and
// returns nothing to the page. Execute tries the session functions first, then chooses by the
// route of the name, and a few answers are made here without asking. The sending helpers accept a
// null browser and then send nothing.
void appendLog(const char*, const char*, ...) {}

void SimpleAppRenderer::OnBrowserCreated(CefRefPtr<CefRenderPage>) { fprintf(stderr, "SIMPLE:OnBrowserCreated\n"); }

void SimpleAppRenderer::OnContextCreated(CefRefPtr<CefRenderPage> page, CefV8Context& context)
{
    fprintf(stderr, "SIMPLE:OnContextCreated\n");
    // Only pages of the session's server, of a saved server and the program's own pages
    // get the bridge; the main program decides.
    if (page->Request({"bridgeOrigin", context.GetFrameURL()}) != "1")
        return;
    // Reached only on the exact answer "1"; an empty or different answer leaves the page without
    // the bridge.
    kxAddFunctions2Context(context);
}

// Logs the message's name and returns false whatever the message is; no state changes here.
bool SimpleAppRenderer::OnProcessMessageReceived(CefRefPtr<CefRenderPage>, CefRefPtr<CefProcessMessage> message)
{
    fprintf(stderr, "%s\n", "ClientApp::OnProcessMessageReceived=");
    fprintf(stderr, "%s\n", message->GetName().c_str());
    fprintf(stderr, "%s\n", "\n");
    fprintf(stderr, "SIMPLE:OnProcessMessageReceived\n");
    // "showWindow" only records the browser in a page process: it has no window.
    return false;
}

void kxAddFunctions2Context(CefV8Context& context)
{
    // All functions of the context share this one handler, which tells them apart by the name
    // passed to Execute.
    auto handler = std::make_shared<MyV8Handler>();
    for (size_t i = 0; i < myFunctionsCount; ++i)
        context.SetFunction(myFunctions[i].name, handler, myFunctions[i].attribute == V8_PROPERTY_ATTRIBUTE_READONLY);
}

void globalSendMessage(CefRefPtr<CefRenderPage> browser, CefRefPtr<CefProcessMessage> message)
{
    // Without a browser the message is dropped silently, and the caller is not told.
    if (browser)
        browser->SendProcessMessage(message);
}

// Arguments keep their order but lose their grouping: ("a", ["b", "c"], 7) becomes the four
// entries "a", "b", "c", 7, so the receiver cannot see where an array began or ended. IsInt is
// tested before IsDouble, so a value that answers to both is sent as an integer.
CefRefPtr<CefProcessMessage> kxMakeForwardedCallMessage(const std::string& name, const CefV8ValueList& arguments)
{
    auto message = CefProcessMessage::Create(name);
    auto& out = message->GetArgumentList();
    for (const auto& a : arguments) {
        // A skipped argument leaves no gap: the ones after it move up one place in the message.
        if (!a)
            continue;
        if (a->IsString())
            out.emplace_back(a->GetStringValue());
        else if (a->IsInt())
            out.emplace_back(a->GetIntValue());
        else if (a->IsDouble())
            out.emplace_back(a->GetDoubleValue());
        else if (a->IsBool())
            out.emplace_back(a->GetBoolValue());
        else if (a->IsArray())
            for (int i = 0; i < a->GetArrayLength(); ++i)
                out.emplace_back(a->GetValue(i)->GetStringValue());
    }
    return message;
}

void sendV8HandlerCommandMessageToThread(CefRefPtr<CefRenderPage> browser, const std::string& name,
                                         const CefV8ValueList& arguments)
{
    if (!browser)
        return;
    globalSendMessage(browser, kxMakeForwardedCallMessage(name, arguments));
}

void sendShowMessageToBrowser(CefRefPtr<CefRenderPage> browser, bool show)
{
    fprintf(stderr, "SHOW MESSAGE BROWSER 2 \n");
    if (!browser)
        return;
    auto message = CefProcessMessage::Create("showWindow");
    message->GetArgumentList().emplace_back(show);
    browser->SendProcessMessage(message);
}

void sendShowSplashMessageToBrowser(CefRefPtr<CefRenderPage> browser)
{
    fprintf(stderr, "SHOW MESSAGE BROWSER 1\n");
    if (browser)
        browser->SendProcessMessage(CefProcessMessage::Create("showSplash"));
}

namespace {

// Gives undefined for an index past the end and for a null entry, so callers can convert the
// result without checking the argument count first.
CefRefPtr<CefV8Value> arg(const CefV8ValueList& arguments, size_t i)
{
    return i < arguments.size() && arguments[i] ? arguments[i] : CefV8Value::CreateUndefined();
}

// Shell functions whose work is the main program's: asked over the request channel, so
// that a later call of the page sees their effect.
bool askMainProgram(CefRefPtr<CefRenderPage> browser, const std::string& name, const CefV8ValueList& arguments,
                    size_t count, CefRefPtr<CefV8Value>& retval, bool answerIsValue)
{
    // The count -1, converted to size_t, means any number of arguments. It turns this check off
    // and also stops the loop below, so such a call sends the name alone, even if the page passed
    // arguments.
    if (count != static_cast<size_t>(-1) && arguments.size() != count)
        return false;
    std::vector<std::string> fields{name};
    for (size_t i = 0; i < arguments.size() && count != static_cast<size_t>(-1); ++i)
        fields.push_back(arg(arguments, i)->GetStringValue());
    // With no browser the answer is an empty string, and the call still counts as handled: false
    // is returned only for a wrong argument count.
    const std::string answer = browser ? browser->Request(fields) : std::string();
    if (answerIsValue)
        retval = CefV8Value::CreateString(answer);
    return true;
}

} // namespace

void sendQuitApplicationMessageToBrowser(CefRefPtr<CefRenderPage> browser)
{
    fprintf(stderr, "Send Quit Application to browser\n");
    if (browser)
        browser->SendProcessMessage(CefProcessMessage::Create("quitApplication"));
}

void sendQuitApplicationMessageToBrowserIfSession(CefRefPtr<CefRenderPage> browser)
{
    fprintf(stderr, "Send Quit Application to browser if session\n");
    if (browser)
        browser->SendProcessMessage(CefProcessMessage::Create("quitApplicationIfSession"));
}

// Returns false both for a name it does not know and for "setZevozOdidirURLSession" with a wrong
// argument count; in either case Execute goes on to look up the route of the name.
bool MyV8Handler::session_Execute(const std::string& name, CefRefPtr<CefV8Value>, const CefV8ValueList& arguments,
                                  CefRefPtr<CefV8Value>& retval, std::string&)
{
    CefV8Context* context = CefV8Context::GetCurrentContext();
    CefRefPtr<CefRenderPage> browser = context ? context->GetBrowser() : nullptr;
    // The session flag, the last session's file and loading pages are the main program's.
    if (name == "isKXSession") {
        // No browser, or any answer other than "1", reads as no session.
        retval = CefV8Value::CreateBool(browser && browser->Request({name}) == "1");
        return true;
    }
    if (name == "setZevozOdidirURLSession") {
        if (arguments.size() != 1)
            return false;
        if (browser)
            browser->Request({name, arg(arguments, 0)->GetStringValue()});
        return true;
    }
    if (name == "showProofList") {
        // The first argument is not used; without a ticket there is no proof list to show.
        if (arguments.size() < 2)
            return true;
        if (browser)
            browser->Request({name, arg(arguments, 1)->GetStringValue()});
        return true;
    }
    if (name == "quitBrowserAppIfSession") {
        sendQuitApplicationMessageToBrowserIfSession(browser);
        return true;
    }
    if (name == "quitBrowserApp") {
        sendQuitApplicationMessageToBrowser(browser);
        return true;
    }
    return false;
}

// Returns true when the call was dealt with, which does not mean that retval was set. A shell name
// that matches no branch falls past the other route tests and ends at the final false.
bool MyV8Handler::Execute(const std::string& name, CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments,
                          CefRefPtr<CefV8Value>& retval, std::string& exception)
{
    CefV8Context* context = CefV8Context::GetCurrentContext();
    CefRefPtr<CefRenderPage> browser = context ? context->GetBrowser() : nullptr;
    if (session_Execute(name, object, arguments, retval, exception))
        return true;

    const kxBridgeRoute route = kxBridgeRouteOf(name);
    if (route == kxBridgeRoute::shell) {
        constexpr size_t any = static_cast<size_t>(-1);
        if (name == "viewer_checkCompatibility") {
            // The cast folds two range checks into one: -1 becomes a very large unsigned number,
            // so only 0 and 1 give true.
            retval = CefV8Value::CreateBool(static_cast<unsigned>(arg(arguments, 0)->GetIntValue()) < 2u);
            return true;
        }
        if (name == "showBrowser") {
            sendShowMessageToBrowser(browser, arg(arguments, 0)->GetBoolValue());
            return true;
        }
        if (name == "clearCache") {
            // The main program clears both stores and shows the splash page.
            return askMainProgram(browser, name, arguments, any, retval, false);
        }
        if (name == "clientVersion") {
            retval = CefV8Value::CreateString(kxClientVersion);
            return true;
        }
        if (name == "showSplash") {
            sendShowSplashMessageToBrowser(browser);
            return true;
        }
        // Only the first argument travels, as a string; further ones are ignored.
        if (name == "setURLDirect" || name == "print") {
            auto message = CefProcessMessage::Create(name);
            message->GetArgumentList().emplace_back(arg(arguments, 0)->GetStringValue());
            globalSendMessage(browser, message);
            return true;
        }
        if (name == "setZevozOdidirURL") {
            if (arguments.size() != 1)
                return false;
            sendV8HandlerCommandMessageToThread(browser, name, arguments);
            return true;
        }
        if (name == "loadURLs") {
            // The result can be ignored: with any count accepted the helper returns true, and
            // asking for the answer as value makes it set retval, which the log line below
            // dereferences.
            askMainProgram(browser, name, arguments, any, retval, true);
            fprintf(stderr, "returned...%s\n", retval->GetStringValue().c_str());
            return true;
        }
        if (name == "saveURL" || name == "deleteURL")
            return askMainProgram(browser, name, arguments, 1, retval, false);
        if (name == "loadCredentialForIP")
            return askMainProgram(browser, name, arguments, 1, retval, true);
        // Needs exactly three arguments; with another count nothing is sent and Execute returns
        // false.
        if (name == "saveCredentialForIP")
            return askMainProgram(browser, name, arguments, 3, retval, false);
        if (name == "viewer_version") {
            // This process holds no viewer: the facade's version text is empty here.
            retval = CefV8Value::CreateString("");
            return true;
        }
    }
    if (route == kxBridgeRoute::forward) {
        // The page gets no answer from a forwarded call, since retval stays as the caller passed
        // it.
        fprintf(stderr, "sendV8HandlerCommandMessageToThread %s\n", name.c_str());
        sendV8HandlerCommandMessageToThread(browser, name, arguments);
        return true;
    }
    if (route == kxBridgeRoute::viewBooth) {
        // Selecting a model is the one call on this route with a result. Its order matters:
        // "viewBoothBegin" is asked before the command goes out, and "viewBoothEnd" collects the
        // outcome afterwards. Other names on the route only send their message.
        const bool select = name == "calibrator_selectViewBoothModel";
        if (select && browser)
            browser->Request({"viewBoothBegin"});
        fprintf(stderr, "sendV8HandlerCommandMessageToThread %s\n", name.c_str());
        sendV8HandlerCommandMessageToThread(browser, name, arguments);
        if (select) {
            // Blocks the calling thread for two seconds between sending the command and asking for
            // its outcome.
            std::this_thread::sleep_for(std::chrono::seconds(2));
            retval = CefV8Value::CreateBool(browser && browser->Request({"viewBoothEnd"}) == "1");
        }
        return true;
    }
    fprintf(stderr, "Execute, we want to initialize the plugins now...\n");
    // Each calibrator call counts as handled. The name decides only the type of the empty answer,
    // so the page gets false, "" or an empty array, and for none retval is left alone.
    if (route == kxBridgeRoute::calibrator) {
        // The calibrator runs in the main program; this process's facade has none, so its
        // guards give the empty answers.
        switch (kxCalibratorAnswerOf(name)) {
        case kxBridgeAnswer::boolean: retval = CefV8Value::CreateBool(false); break;
        case kxBridgeAnswer::string: retval = CefV8Value::CreateString(""); break;
        case kxBridgeAnswer::stringArray: retval = CefV8Value::CreateArray({}); break;
        case kxBridgeAnswer::none: break;
        }
        return true;
    }
    return false;
}
