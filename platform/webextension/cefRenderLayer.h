// The browser runtime's page side as the bridge sees it, on WebKitGTK's web-process
// extension: page values, functions bound on a frame's `window`, the page's messages
// to the main program, and a request that the main program answers before the page's
// call returns.
#pragma once

#include "platform/webkit/cefLayer.h" // CefProcessMessage, CefValue, CefRefPtr

#include <cstdint>
#include <string>
#include <vector>

// A copy of a value the page passed or receives.
class CefV8Value {
public:
    enum class Type { undefined, null, boolean, integer, number, string, array, other };
    static CefRefPtr<CefV8Value> CreateUndefined();
    static CefRefPtr<CefV8Value> CreateNull();
    static CefRefPtr<CefV8Value> CreateBool(bool value);
    static CefRefPtr<CefV8Value> CreateInt(int value);
    static CefRefPtr<CefV8Value> CreateDouble(double value);
    static CefRefPtr<CefV8Value> CreateString(const std::string& value);
    static CefRefPtr<CefV8Value> CreateArray(std::vector<CefRefPtr<CefV8Value>> items);
    static CefRefPtr<CefV8Value> CreateOther();

    Type type() const { return mType; }
    bool IsUndefined() const { return mType == Type::undefined; }
    bool IsNull() const { return mType == Type::null; }
    bool IsBool() const { return mType == Type::boolean; }
    bool IsInt() const { return mType == Type::integer; }
    bool IsDouble() const { return mType == Type::integer || mType == Type::number; }
    bool IsString() const { return mType == Type::string; }
    bool IsArray() const { return mType == Type::array; }
    // Another type reads as "", 0 or false; an integer read as a number keeps its value.
    std::string GetStringValue() const { return mType == Type::string ? mString : std::string(); }
    int GetIntValue() const { return mType == Type::integer ? mInt : 0; }
    double GetDoubleValue() const { return mType == Type::integer ? mInt : mType == Type::number ? mDouble : 0.0; }
    bool GetBoolValue() const { return mType == Type::boolean && mBool; }
    int GetArrayLength() const { return static_cast<int>(mItems.size()); }
    CefRefPtr<CefV8Value> GetValue(int index) const;

private:
    // A new value of the type; with the field that type reads set to the value.
    static CefRefPtr<CefV8Value> made(Type type);
    template <class Field>
    static CefRefPtr<CefV8Value> made(Type type, Field CefV8Value::*field, Field value);

    Type mType = Type::undefined;
    bool mBool = false;
    int mInt = 0;
    double mDouble = 0;
    std::string mString;
    std::vector<CefRefPtr<CefV8Value>> mItems;
};
using CefV8ValueList = std::vector<CefRefPtr<CefV8Value>>;

// The handler behind bound functions; retval left empty gives the page undefined.
class CefV8Handler {
public:
    virtual ~CefV8Handler() = default;
    virtual bool Execute(const std::string& name, CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments,
                         CefRefPtr<CefV8Value>& retval, std::string& exception) = 0;
};

// A page of this web process (the runtime's browser on the page side).
class CefRenderPage {
public:
    explicit CefRenderPage(void* webPage) : mPage(webPage) {}
    uint64_t GetIdentifier() const;
    std::string GetMainFrameURL() const;
    // Sends a message to the main program; its arguments travel typed, in order.
    bool SendProcessMessage(const CefRefPtr<CefProcessMessage>& message) const;
    // Asks the main program and waits for its one-line answer ("" when it cannot be
    // asked). The main program answers for this page only.
    std::string Request(const std::vector<std::string>& fields) const;
    void* webPage() const { return mPage; }

private:
    void* mPage;
};

// The JavaScript context of one frame.
class CefV8Context {
public:
    CefV8Context(void* jsContext, CefRefPtr<CefRenderPage> page, std::string frameUrl, bool mainFrame)
        : mContext(jsContext), mPage(std::move(page)), mFrameUrl(std::move(frameUrl)), mMainFrame(mainFrame)
    {}
    // The context of the bound function now running; none outside such a call.
    static CefV8Context* GetCurrentContext();
    CefRefPtr<CefRenderPage> GetBrowser() const { return mPage; }
    const std::string& GetFrameURL() const { return mFrameUrl; }
    bool IsMainFrame() const { return mMainFrame; }
    // Binds a function on the context's global object (the page's `window`); a
    // read-only one cannot be replaced by the page.
    void SetFunction(const std::string& name, CefRefPtr<CefV8Handler> handler, bool readOnly);

private:
    void* mContext;
    CefRefPtr<CefRenderPage> mPage;
    std::string mFrameUrl;
    bool mMainFrame;
};

// The render-process role of the application object.
class CefRenderProcessHandler {
public:
    virtual ~CefRenderProcessHandler() = default;
    virtual void OnBrowserCreated(CefRefPtr<CefRenderPage> page) {}
    // A frame got a new JavaScript context (a new document).
    virtual void OnContextCreated(CefRefPtr<CefRenderPage> page, CefV8Context& context) {}
    virtual bool OnProcessMessageReceived(CefRefPtr<CefRenderPage> page, CefRefPtr<CefProcessMessage> message)
    {
        return false;
    }
};

// Runs the handler for every page of this web process. `extension` is the
// WebKitWebExtension, `userData` the GVariant the main program handed to it.
void kxRunWebExtension(void* extension, const void* userData, CefRefPtr<CefRenderProcessHandler> handler);
