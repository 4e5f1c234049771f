// Page side on WebKitGTK's web-process extension: JavaScriptCore values and functions,
// messages to the main program and its synchronous answers over the bridge socket.
#include "platform/webextension/cefRenderLayer.h"

#include "platform/webkit/pageRequestFields.h"
#include "platform/webkit/processMessageValues.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <webkit2/webkit-web-extension.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

namespace {

std::string gSocketPath;
CefRefPtr<CefRenderProcessHandler> gHandler;
thread_local CefV8Context* gCurrentContext = nullptr;

CefRefPtr<CefV8Value> fromJS(JSCValue* v, int depth = 0)
{
    if (!v || jsc_value_is_undefined(v))
        return CefV8Value::CreateUndefined();
    if (jsc_value_is_null(v))
        return CefV8Value::CreateNull();
    if (jsc_value_is_boolean(v))
        return CefV8Value::CreateBool(jsc_value_to_boolean(v));
    if (jsc_value_is_number(v)) {
        const double d = jsc_value_to_double(v);
        const bool integral = std::isfinite(d) && d == std::trunc(d) && d >= std::numeric_limits<int>::min() &&
                              d <= std::numeric_limits<int>::max() && !(d == 0 && std::signbit(d));
        return integral ? CefV8Value::CreateInt(static_cast<int>(d)) : CefV8Value::CreateDouble(d);
    }
    if (jsc_value_is_string(v)) {
        gchar* s = jsc_value_to_string(v);
        auto r = CefV8Value::CreateString(s ? s : "");
        g_free(s);
        return r;
    }
    if (jsc_value_is_array(v) && depth < 4) {
        JSCValue* len = jsc_value_object_get_property(v, "length");
        const int n = len ? jsc_value_to_int32(len) : 0;
        if (len)
            g_object_unref(len);
        std::vector<CefRefPtr<CefV8Value>> items;
        for (int i = 0; i < n && i < 100000; ++i) {
            JSCValue* item = jsc_value_object_get_property_at_index(v, static_cast<guint>(i));
            items.push_back(fromJS(item, depth + 1));
            if (item)
                g_object_unref(item);
        }
        return CefV8Value::CreateArray(std::move(items));
    }
    return CefV8Value::CreateOther();
}

JSCValue* toJS(JSCContext* ctx, const CefRefPtr<CefV8Value>& v)
{
    if (!v)
        return jsc_value_new_undefined(ctx);
    switch (v->type()) {
    case CefV8Value::Type::null: return jsc_value_new_null(ctx);
    case CefV8Value::Type::boolean: return jsc_value_new_boolean(ctx, v->GetBoolValue());
    case CefV8Value::Type::integer: return jsc_value_new_number(ctx, v->GetIntValue());
    case CefV8Value::Type::number: return jsc_value_new_number(ctx, v->GetDoubleValue());
    case CefV8Value::Type::string: return jsc_value_new_string(ctx, v->GetStringValue().c_str());
    case CefV8Value::Type::array: {
        JSCValue* array = jsc_value_new_array(ctx, G_TYPE_NONE);
        for (int i = 0; i < v->GetArrayLength(); ++i) {
            JSCValue* item = toJS(ctx, v->GetValue(i));
            jsc_value_object_set_property_at_index(array, static_cast<guint>(i), item);
            g_object_unref(item);
        }
        return array;
    }
    default: return jsc_value_new_undefined(ctx);
    }
}

// One bound function: the context it lives in and its handler.
struct Binding {
    std::string name;
    CefRefPtr<CefV8Handler> handler;
    std::shared_ptr<CefV8Context> context;
};

JSCValue* callBound(GPtrArray* args, gpointer data)
{
    auto* binding = static_cast<Binding*>(data);
    JSCContext* ctx = jsc_context_get_current();
    CefV8ValueList list;
    for (guint i = 0; args && i < args->len; ++i)
        list.push_back(fromJS(static_cast<JSCValue*>(args->pdata[i])));
    CefRefPtr<CefV8Value> retval;
    std::string exception;
    CefV8Context* previous = gCurrentContext;
    gCurrentContext = binding->context.get();
    const bool handled = binding->handler->Execute(binding->name, nullptr, list, retval, exception);
    gCurrentContext = previous;
    return (handled && retval) ? toJS(ctx, retval) : jsc_value_new_undefined(ctx);
}

gboolean onPageMessage(WebKitWebPage* page, WebKitUserMessage* message, gpointer)
{
    if (!gHandler)
        return FALSE;
    auto msg = CefProcessMessage::Create(webkit_user_message_get_name(message));
    cefArgumentsFromVariant(webkit_user_message_get_parameters(message), msg->GetArgumentList(), false);
    gHandler->OnProcessMessageReceived(std::make_shared<CefRenderPage>(page), msg);
    return FALSE;
}

void onPageCreated(WebKitWebExtension*, WebKitWebPage* page, gpointer)
{
    g_signal_connect(page, "user-message-received", G_CALLBACK(onPageMessage), nullptr);
    if (gHandler)
        gHandler->OnBrowserCreated(std::make_shared<CefRenderPage>(page));
}

void onWindowObjectCleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer)
{
    if (!gHandler)
        return;
    JSCContext* ctx = webkit_frame_get_js_context_for_script_world(frame, world);
    const char* uri = webkit_frame_get_uri(frame);
    CefV8Context context(ctx, std::make_shared<CefRenderPage>(page), uri ? uri : "", webkit_frame_is_main_frame(frame));
    gHandler->OnContextCreated(context.GetBrowser(), context);
    g_object_unref(ctx);
}

} // namespace

CefRefPtr<CefV8Value> CefV8Value::made(Type type)
{
    auto v = std::make_shared<CefV8Value>();
    v->mType = type;
    return v;
}
template <class Field>
CefRefPtr<CefV8Value> CefV8Value::made(Type type, Field CefV8Value::*field, Field value)
{
    auto v = made(type);
    (*v).*field = std::move(value);
    return v;
}
CefRefPtr<CefV8Value> CefV8Value::CreateUndefined() { return std::make_shared<CefV8Value>(); }
CefRefPtr<CefV8Value> CefV8Value::CreateNull() { return made(Type::null); }
CefRefPtr<CefV8Value> CefV8Value::CreateBool(bool value) { return made(Type::boolean, &CefV8Value::mBool, value); }
CefRefPtr<CefV8Value> CefV8Value::CreateInt(int value) { return made(Type::integer, &CefV8Value::mInt, value); }
CefRefPtr<CefV8Value> CefV8Value::CreateDouble(double value) { return made(Type::number, &CefV8Value::mDouble, value); }
CefRefPtr<CefV8Value> CefV8Value::CreateString(const std::string& value)
{
    return made(Type::string, &CefV8Value::mString, value);
}
CefRefPtr<CefV8Value> CefV8Value::CreateArray(std::vector<CefRefPtr<CefV8Value>> items)
{
    return made(Type::array, &CefV8Value::mItems, std::move(items));
}
CefRefPtr<CefV8Value> CefV8Value::CreateOther() { return made(Type::other); }
CefRefPtr<CefV8Value> CefV8Value::GetValue(int index) const
{
    return (index >= 0 && index < GetArrayLength()) ? mItems[static_cast<size_t>(index)] : CreateUndefined();
}

uint64_t CefRenderPage::GetIdentifier() const { return webkit_web_page_get_id(WEBKIT_WEB_PAGE(mPage)); }

std::string CefRenderPage::GetMainFrameURL() const
{
    const char* uri = webkit_web_page_get_uri(WEBKIT_WEB_PAGE(mPage));
    return uri ? uri : "";
}

bool CefRenderPage::SendProcessMessage(const CefRefPtr<CefProcessMessage>& message) const
{
    if (!message)
        return false;
    // The page side sends the empty value as an empty text.
    GVariant* arguments = cefArgumentsToVariant(message->GetArgumentList(), [] { return g_variant_new_string(""); });
    WebKitUserMessage* msg = webkit_user_message_new(message->GetName().c_str(), arguments);
    webkit_web_page_send_message_to_view(WEBKIT_WEB_PAGE(mPage), msg, nullptr, nullptr, nullptr);
    return true;
}

std::string CefRenderPage::Request(const std::vector<std::string>& fields) const
{
    if (gSocketPath.empty())
        return "";
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (gSocketPath.size() >= sizeof addr.sun_path)
        return "";
    std::memcpy(addr.sun_path, gSocketPath.c_str(), gSocketPath.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return "";
    timeval limit{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    std::string answer;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        std::string line = std::to_string(GetIdentifier());
        for (const auto& f : fields)
            line += "\t" + escapeField(f);
        line += "\n";
        bool sent = true;
        for (size_t done = 0; done < line.size();) {
            const ssize_t n = write(fd, line.data() + done, line.size() - done);
            if (n <= 0) {
                sent = false;
                break;
            }
            done += static_cast<size_t>(n);
        }
        std::string reply;
        char buf[4096];
        while (sent) {
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0)
                break;
            reply.append(buf, static_cast<size_t>(n));
            if (reply.find('\n') != std::string::npos)
                break;
        }
        if (size_t nl = reply.find('\n'); nl != std::string::npos)
            answer = unescapeField(reply.substr(0, nl));
    }
    close(fd);
    return answer;
}

CefV8Context* CefV8Context::GetCurrentContext() { return gCurrentContext; }

void CefV8Context::SetFunction(const std::string& name, CefRefPtr<CefV8Handler> handler, bool readOnly)
{
    auto* ctx = static_cast<JSCContext*>(mContext);
    auto* binding = new Binding{name, std::move(handler), std::make_shared<CefV8Context>(*this)};
    binding->context->mContext = nullptr; // the JavaScript context is not kept past binding
    JSCValue* fn = jsc_value_new_function_variadic(
        ctx, name.c_str(), G_CALLBACK(callBound), binding, [](gpointer p) { delete static_cast<Binding*>(p); },
        JSC_TYPE_VALUE);
    JSCValue* global = jsc_context_get_global_object(ctx);
    const auto flags = static_cast<JSCValuePropertyFlags>(
        JSC_VALUE_PROPERTY_CONFIGURABLE | JSC_VALUE_PROPERTY_ENUMERABLE | (readOnly ? 0 : JSC_VALUE_PROPERTY_WRITABLE));
    jsc_value_object_define_property_data(global, name.c_str(), flags, fn);
    g_object_unref(global);
    g_object_unref(fn);
}

void kxRunWebExtension(void* extension, const void* userData, CefRefPtr<CefRenderProcessHandler> handler)
{
    gHandler = std::move(handler);
    auto* data = static_cast<const GVariant*>(userData);
    if (data && g_variant_is_of_type(const_cast<GVariant*>(data), G_VARIANT_TYPE_STRING))
        gSocketPath = g_variant_get_string(const_cast<GVariant*>(data), nullptr);
    g_signal_connect(extension, "page-created", G_CALLBACK(onPageCreated), nullptr);
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(onWindowObjectCleared),
                     nullptr);
}
