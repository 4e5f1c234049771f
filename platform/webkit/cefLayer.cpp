// Browser windows, the message-loop pass, tasks and timers on WebKitGTK 4.1 and GTK 3.
#include "platform/webkit/cefLayer.h"
#include "platform/webkit/cefUrlRequest.h"
#include "platform/webkit/pageRequestFields.h"
#include "platform/webkit/processMessageValues.h"

#include <X11/Xlib.h>
#include <gio/gunixsocketaddress.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <map>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

// State of one browser window, held by shared_ptr: gBrowsers keeps an entry while the browser is
// open, queued tasks keep it alive until they have run, and the frame and host wrappers hold weak
// references. finishClose clears window at once, but view stays set until the queued close task
// has called OnBeforeClose, so a closing browser is recognised by closed, not by a null view.
struct BrowserImpl {
    int id = 0;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    CefRefPtr<CefClient> client;
    bool closed = false;
    // Weak, because a shared pointer to itself would keep the object alive forever.
    std::weak_ptr<BrowserImpl> self;
};

namespace {

// Set by CefLoadLibrary to the thread that calls it. Until then it equals no running thread's id,
// so CefCurrentlyOn answers false.
std::thread::id gMainThread;
// Null until CefInitialize has made it. CreateBrowser refuses to work before that, and a second
// CefInitialize returns false because it is set.
WebKitWebContext* gContext = nullptr;
CefSettings gSettings;
CefRefPtr<CefApp> gApp;
// Counts up from 1, which leaves 0 as GetIdentifier's answer for a wrapper without a browser.
int gNextBrowserId = 1;
// Open browsers; an entry lives until its window has closed.
std::vector<std::shared_ptr<BrowserImpl>> gBrowsers;

// Leads from a WebKit signal, which carries just the view, back to its browser. The result is null
// for a view without an entry in gBrowsers, so the signal handlers test it first.
std::shared_ptr<BrowserImpl> implForView(WebKitWebView* view)
{
    for (auto& b : gBrowsers)
        if (b->view == view)
            return b;
    return nullptr;
}

// Makes a new wrapper at each call, so two CefBrowser pointers for one window differ. Compare them
// with IsSame, which looks at the shared BrowserImpl. A null impl gives a null wrapper.
CefRefPtr<CefBrowser> wrap(const std::shared_ptr<BrowserImpl>& impl)
{
    return impl ? std::make_shared<CefBrowser>(impl) : nullptr;
}

// Load errors in the runtime's numbering, so callers see the codes they expect.
struct ErrorCodeRow {
    // A function rather than a value, since GLib hands out quark numbers at run time and they
    // cannot stand in a constant table.
    GQuark (*domain)();
    int code;
    int netCode;
};
// Several rows may share one result: a name that does not resolve arrives from GIO either as an
// I/O error or as a resolver error, and both become -105. An error without a row here falls back
// to -2 in netErrorCode.
const ErrorCodeRow kErrorCodes[] = {
    {webkit_network_error_quark, WEBKIT_NETWORK_ERROR_CANCELLED, kCefErrAborted},
    {g_io_error_quark, G_IO_ERROR_CANCELLED, kCefErrAborted},
    {webkit_policy_error_quark, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE, kCefErrAborted},
    {webkit_policy_error_quark, WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT, -311},
    {webkit_network_error_quark, WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST, -6},
    {webkit_network_error_quark, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL, -301},
    {g_io_error_quark, G_IO_ERROR_CONNECTION_REFUSED, -102},
    {g_io_error_quark, G_IO_ERROR_HOST_NOT_FOUND, -105},
    {g_resolver_error_quark, G_RESOLVER_ERROR_NOT_FOUND, -105},
    {g_io_error_quark, G_IO_ERROR_TIMED_OUT, kCefErrTimedOut},
    {g_io_error_quark, G_IO_ERROR_NETWORK_UNREACHABLE, -109},
    {g_tls_error_quark, G_TLS_ERROR_BAD_CERTIFICATE, kCefErrCertAuthorityInvalid},
};

// Domain and code must both match, because GLib error codes are unique only within their domain.
// For example, G_IO_ERROR_CONNECTION_REFUSED in the GIO domain gives -102, while the same integer
// in another domain does not match that row.
int netErrorCode(const GError* error)
{
    if (!error)
        return -2;
    for (const auto& row : kErrorCodes)
        if (error->domain == row.domain() && error->code == row.code)
            return row.netCode;
    return -2; // generic failure
}

// Closes in two steps. The window goes now; OnBeforeClose and the removal from gBrowsers follow in
// a posted task, whose captured shared_ptr keeps the browser alive until the client has been told.
void finishClose(const std::shared_ptr<BrowserImpl>& impl)
{
    if (impl->closed)
        return;
    // Set before the window is destroyed, so that a close arriving during the destruction, or a
    // second one later, returns at the check above and OnBeforeClose is queued just once.
    impl->closed = true;
    if (impl->window)
        gtk_widget_destroy(impl->window);
    impl->window = nullptr;
    // The runtime reports the close from a later pass, as the shell's shutdown expects.
    CefPostTask(TID_UI, [impl] {
        if (impl->client)
            impl->client->OnBeforeClose(wrap(impl));
        // Comes after OnBeforeClose, so the closing browser still counts among gBrowsers while its
        // client is being told.
        std::erase(gBrowsers, impl);
        impl->view = nullptr;
    });
}

// Common path of the page's "close" signal and of CloseBrowser(true). The client's DoClose is
// asked in both cases, and when it answers true the window stays and closed remains false, so a
// later close asks again.
void beginClose(const std::shared_ptr<BrowserImpl>& impl)
{
    if (!impl || impl->closed)
        return;
    if (impl->client && impl->client->DoClose(wrap(impl)))
        return; // the client closes it itself
    finishClose(impl);
}

void onViewClose(WebKitWebView* view, gpointer) { beginClose(implForView(view)); }

// TRUE keeps GTK from destroying the window itself. The close goes by way of the page instead:
// when the page agrees, WebKit emits "close", and onViewClose leads to beginClose and finishClose.
gboolean onDeleteEvent(GtkWidget*, GdkEvent*, gpointer data)
{
    auto* view = static_cast<WebKitWebView*>(data);
    webkit_web_view_try_close(view); // the page may refuse; "close" follows when it does not
    return TRUE;
}

void onTitle(WebKitWebView* view, GParamSpec*, gpointer)
{
    auto impl = implForView(view);
    if (!impl || !impl->client)
        return;
    const char* title = webkit_web_view_get_title(view);
    impl->client->OnTitleChange(wrap(impl), title ? title : "");
}

// Tells whether the server wants the response saved instead of shown. The comparison ignores case
// and sees the disposition without its parameters: "Attachment; filename=a.pdf" counts, "inline"
// does not. Responses without HTTP headers are not attachments.
bool isAttachment(WebKitURIResponse* response)
{
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
    if (!headers)
        return false;
    char* disposition = nullptr;
    bool attachment = soup_message_headers_get_content_disposition(headers, &disposition, nullptr) && disposition &&
                      g_ascii_strcasecmp(disposition, "attachment") == 0;
    // The string belongs to the caller after the libsoup call; g_free accepts the null left when
    // there was no such header.
    g_free(disposition);
    return attachment;
}

// Returning TRUE means the decision was made here, FALSE leaves it to WebKit's default. Responses
// are judged by type and header alone; the client is asked about navigations.
gboolean onDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer)
{
    auto impl = implForView(view);
    if (!impl || !impl->client)
        return FALSE;
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        if (isAttachment(webkit_response_policy_decision_get_response(response)) ||
            !webkit_response_policy_decision_is_mime_type_supported(response)) {
            // Turns the load into a download, which then arrives at onDownloadStarted. The page
            // load it interrupts may be reported as failed; the policy-change row in kErrorCodes
            // gives that the "aborted" code, so the client can tell it from a real failure.
            webkit_policy_decision_download(decision);
            return TRUE;
        }
        return FALSE;
    }
    // Both remaining decision types, a navigation and a new window, use this class, so one cast
    // serves them and OnBeforeBrowse hears of both.
    auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = webkit_uri_request_get_uri(request);
    if (impl->client->OnBeforeBrowse(wrap(impl), wrap(impl)->GetMainFrame(), uri ? uri : "",
                                     webkit_navigation_action_is_user_gesture(action),
                                     webkit_navigation_action_is_redirect(action))) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    return FALSE;
}

// With no browser or client to tell, FALSE lets WebKit show its own error page.
gboolean onLoadFailed(WebKitWebView* view, WebKitLoadEvent, gchar* uri, GError* error, gpointer)
{
    auto impl = implForView(view);
    if (!impl || !impl->client)
        return FALSE;
    impl->client->OnLoadError(wrap(impl), wrap(impl)->GetMainFrame(), netErrorCode(error), error ? error->message : "",
                              uri ? uri : "");
    return TRUE; // the client shows its own page; never WebKit's
}

// Turns a message from the web-process extension into a CefProcessMessage. The client's answer is
// returned to WebKit, where true means the message was handled.
gboolean onUserMessage(WebKitWebView* view, WebKitUserMessage* message, gpointer)
{
    auto impl = implForView(view);
    if (!impl || !impl->client)
        return FALSE;
    auto msg = CefProcessMessage::Create(webkit_user_message_get_name(message));
    cefArgumentsFromVariant(webkit_user_message_get_parameters(message), msg->GetArgumentList(), true);
    return impl->client->OnProcessMessageReceived(wrap(impl), wrap(impl)->GetMainFrame(), PID_RENDERER, msg);
}

std::shared_ptr<BrowserImpl> makeBrowser(WebKitWebView* view, const CefWindowInfo& info, CefRefPtr<CefClient> client);

// Answers window.open and links that want a new window. The new view must be related to the one
// that asked, as WebKit requires, and WebKit loads the address into the returned view, so no load
// is started here. Null refuses the window.
GtkWidget* onCreate(WebKitWebView* view, WebKitNavigationAction*, gpointer)
{
    auto parent = implForView(view);
    if (!parent)
        return nullptr;
    auto* popup = WEBKIT_WEB_VIEW(webkit_web_view_new_with_related_view(view));
    CefWindowInfo info;
    info.width = 800;
    info.height = 600;
    info.window_name = parent->window ? gtk_window_get_title(GTK_WINDOW(parent->window)) : "";
    // The popup shares its parent's client, which therefore hears the events of both windows and
    // tells them apart by the browser it is given.
    auto impl = makeBrowser(popup, info, parent->client);
    return GTK_WIDGET(popup);
}

// Takes alerts alone. Confirm, prompt and beforeunload dialogs need an answer from the user, and
// FALSE leaves them to WebKit.
gboolean onScriptDialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer)
{
    if (webkit_script_dialog_get_dialog_type(dialog) != WEBKIT_SCRIPT_DIALOG_ALERT)
        return FALSE;
    auto impl = implForView(view);
    if (!impl || !impl->client)
        return FALSE;
    const char* message = webkit_script_dialog_get_message(dialog);
    // Handled without a reference kept: the page's alert() returns as this does.
    return impl->client->OnJSAlert(wrap(impl), message ? message : "") ? TRUE : FALSE;
}

void connectView(WebKitWebView* view, GtkWidget* window)
{
    g_signal_connect(view, "script-dialog", G_CALLBACK(onScriptDialog), nullptr);
    g_signal_connect(view, "close", G_CALLBACK(onViewClose), nullptr);
    g_signal_connect(view, "notify::title", G_CALLBACK(onTitle), nullptr);
    g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), nullptr);
    g_signal_connect(view, "load-failed", G_CALLBACK(onLoadFailed), nullptr);
    g_signal_connect(view, "user-message-received", G_CALLBACK(onUserMessage), nullptr);
    g_signal_connect(view, "create", G_CALLBACK(onCreate), nullptr);
    // The window's handler gets the view as its data, because the view is what has to be asked
    // whether it may close.
    g_signal_connect(window, "delete-event", G_CALLBACK(onDeleteEvent), view);
    kxConnectTlsTrust(view);
}

// Puts a view into a new top-level window and registers it. The signals are connected and the
// entry added before the caller starts a load, so even the first navigation finds its browser
// through implForView.
std::shared_ptr<BrowserImpl> makeBrowser(WebKitWebView* view, const CefWindowInfo& info, CefRefPtr<CefClient> client)
{
    auto impl = std::make_shared<BrowserImpl>();
    impl->id = gNextBrowserId++;
    impl->view = view;
    impl->client = std::move(client);
    impl->self = impl;
    impl->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(impl->window), info.window_name.c_str());
    // Each side falls back by itself: a width of 640 with a height of 0 opens at 640 by 600.
    gtk_window_set_default_size(GTK_WINDOW(impl->window), info.width > 0 ? info.width : 800,
                                info.height > 0 ? info.height : 600);
    gtk_window_move(GTK_WINDOW(impl->window), info.x, info.y);
    // The view arrives with a floating reference, which the container takes over. From here the
    // window owns the view, and destroying the window lets it go.
    gtk_container_add(GTK_CONTAINER(impl->window), GTK_WIDGET(view));
    gtk_widget_show(GTK_WIDGET(view));
    connectView(view, impl->window);
    gBrowsers.push_back(impl);
    if (!info.hidden)
        gtk_widget_show(impl->window);
    // Posted, so that OnAfterCreated does not run inside the code that asked for the window. A
    // browser closed before the task runs is not announced.
    CefPostTask(TID_UI, [impl] {
        if (!impl->closed && impl->client)
            impl->client->OnAfterCreated(wrap(impl));
    });
    return impl;
}

// Downloads: the destination comes from the client; progress and the end are reported.
struct DownloadState {
    CefDownloadItem item;
    std::weak_ptr<BrowserImpl> browser;
};

// A download may have no view, or one that is no longer registered. The oldest open browser then
// stands in so that some client can name the destination; with none open the result is null and
// onDecideDestination cancels.
std::shared_ptr<BrowserImpl> downloadBrowser(WebKitDownload* download)
{
    if (WebKitWebView* view = webkit_download_get_web_view(download))
        if (auto impl = implForView(view))
            return impl;
    return gBrowsers.empty() ? nullptr : gBrowsers.front();
}

DownloadState* stateOf(WebKitDownload* download)
{
    return static_cast<DownloadState*>(g_object_get_data(G_OBJECT(download), "kx-download"));
}

// Used for progress and for the end alike, so the client tells them apart by the item's flags. The
// weak reference yields nothing once the browser is gone, and the download then goes on
// unreported.
void reportDownload(WebKitDownload* download)
{
    DownloadState* state = stateOf(download);
    if (!state)
        return;
    auto impl = state->browser.lock();
    if (!impl || !impl->client)
        return;
    state->item.receivedBytes = static_cast<int64_t>(webkit_download_get_received_data_length(download));
    CefDownloadItemCallback callback(download);
    impl->client->OnDownloadUpdated(wrap(impl), state->item, callback);
}

gboolean onDecideDestination(WebKitDownload* download, gchar* suggested, gpointer)
{
    DownloadState* state = stateOf(download);
    auto impl = state ? state->browser.lock() : nullptr;
    // Lives on this stack and is read as soon as OnBeforeDownload returns, so the client must call
    // Continue before returning. A later call would come too late to choose a path.
    CefBeforeDownloadCallback callback;
    if (impl && impl->client) {
        state->item.suggestedFileName = suggested ? suggested : "";
        impl->client->OnBeforeDownload(wrap(impl), state->item, state->item.suggestedFileName, callback);
    }
    // Also catches a missing state, browser or client, since continued is then still false. Past
    // this point state is therefore not null.
    if (!callback.continued || callback.path.empty()) {
        webkit_download_cancel(download);
        return TRUE;
    }
    state->item.fullPath = callback.path;
    // A file already at the chosen path makes the download fail instead of being replaced.
    webkit_download_set_allow_overwrite(download, FALSE);
    webkit_download_set_destination(download, callback.path.c_str());
    return TRUE;
}

void onDownloadData(WebKitDownload* download, guint64, gpointer) { reportDownload(download); }

// Only records the failure. WebKit emits "finished" after "failed", and onDownloadFinished does
// the reporting, so the client hears of the end once. A cancelled download carries both failed and
// canceled.
void onDownloadFailed(WebKitDownload* download, GError* error, gpointer)
{
    if (DownloadState* state = stateOf(download)) {
        state->item.failed = true;
        state->item.failure = error && error->message ? error->message : "unknown error";
        state->item.canceled = g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER);
    }
}

void onDownloadFinished(WebKitDownload* download, gpointer)
{
    DownloadState* state = stateOf(download);
    if (!state)
        return;
    state->item.complete = !state->item.failed;
    reportDownload(download);
}

void onDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer)
{
    auto* state = new DownloadState;
    state->browser = downloadBrowser(download);
    if (WebKitURIRequest* request = webkit_download_get_request(download))
        state->item.url = webkit_uri_request_get_uri(request);
    // The download object now owns the state and deletes it when it is itself destroyed, which is
    // why the handlers look it up through stateOf and do not free it. It is attached before the
    // signals are connected, so they find it.
    g_object_set_data_full(G_OBJECT(download), "kx-download", state,
                           [](gpointer p) { delete static_cast<DownloadState*>(p); });
    g_signal_connect(download, "decide-destination", G_CALLBACK(onDecideDestination), nullptr);
    g_signal_connect(download, "received-data", G_CALLBACK(onDownloadData), nullptr);
    g_signal_connect(download, "failed", G_CALLBACK(onDownloadFailed), nullptr);
    g_signal_connect(download, "finished", G_CALLBACK(onDownloadFinished), nullptr);
}

kxPageRequestHandler gPageRequestHandler;
GSocketService* gRequestService = nullptr;
std::string gRequestFolder;

// One request a connection: "<page id>\t<field>\t<field>...\n", fields URI-escaped; the
// answer is one escaped line. The page side writes its request at once and waits.
gboolean onPageRequest(GSocketService*, GSocketConnection* connection, GObject*, gpointer)
{
    GSocket* socket = g_socket_connection_get_socket(connection);
    // This handler runs on the main thread and its reads block, so a peer that connects and stays
    // silent would otherwise stall every window. Each wait for data ends after 5 seconds.
    g_socket_set_timeout(socket, 5);
    GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(connection));
    std::string line;
    char c;
    // Reading also stops at 1 << 20, that is 1048576 bytes, which bounds the memory one request
    // can take.
    while (line.size() < (1u << 20)) {
        gssize n = g_input_stream_read(in, &c, 1, nullptr, nullptr);
        if (n != 1 || c == '\n')
            break;
        line += c;
    }
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        // Split first and unescape afterwards, so an escaped tab inside a field does not divide
        // it. The text after the last tab is kept even when empty: "12", tab, "title", tab gives
        // the three fields "12", "title" and "".
        fields.push_back(unescapeField(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start)));
        if (tab == std::string::npos)
            break;
        start = tab + 1;
    }
    std::string answer;
    // Needs the page id and at least one field. Otherwise the answer stays empty but is still
    // sent, because the page side waits for a line.
    if (gPageRequestHandler && fields.size() >= 2) {
        // Closed browsers are passed over, since their entries outlive their windows by a pass.
        // When no page matches, impl stays null and the handler is called with a null browser.
        const guint64 pageId = g_ascii_strtoull(fields[0].c_str(), nullptr, 10);
        std::shared_ptr<BrowserImpl> impl;
        for (auto& b : gBrowsers)
            if (b->view && !b->closed && webkit_web_view_get_page_id(b->view) == pageId)
                impl = b;
        // Drops the page id, so the handler sees the request's own fields from index 0.
        fields.erase(fields.begin());
        answer = gPageRequestHandler(wrap(impl), fields);
    }
    const std::string reply = escapeField(answer) + "\n";
    g_output_stream_write_all(g_io_stream_get_output_stream(G_IO_STREAM(connection)), reply.data(), reply.size(),
                              nullptr, nullptr, nullptr);
    g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
    return TRUE;
}

// The socket lives in a folder only this user can enter; its path is handed to every
// web process the context starts.
void startPageRequests(WebKitWebContext* context)
{
    std::string pattern = std::string(g_get_user_runtime_dir()) + "/lumivane-bridge-XXXXXX";
    // g_mkdtemp_full writes the chosen name over the X characters, so it needs a writable,
    // zero-terminated buffer. Mode 0700 keeps other users out of the folder.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!g_mkdtemp_full(buf.data(), 0700)) {
        fprintf(stderr, "the page side cannot reach the program: no folder for its socket\n");
        return;
    }
    gRequestFolder = buf.data();
    const std::string path = gRequestFolder + "/bridge";
    GSocketAddress* address = g_unix_socket_address_new(path.c_str());
    gRequestService = g_socket_service_new();
    GError* error = nullptr;
    if (!g_socket_listener_add_address(G_SOCKET_LISTENER(gRequestService), address, G_SOCKET_TYPE_STREAM,
                                       G_SOCKET_PROTOCOL_DEFAULT, nullptr, nullptr, &error)) {
        fprintf(stderr, "the page side cannot reach the program: %s\n", error ? error->message : "");
        if (error)
            g_error_free(error);
        g_object_unref(address);
        return;
    }
    g_object_unref(address);
    g_signal_connect(gRequestService, "incoming", G_CALLBACK(onPageRequest), nullptr);
    g_socket_service_start(gRequestService);
    // Sandbox paths and start-up data reach a web process when it starts, so both are set here,
    // during CefInitialize and before a first view can exist.
    webkit_web_context_add_path_to_sandbox(context, gRequestFolder.c_str(), FALSE);
    webkit_web_context_set_web_extensions_initialization_user_data(context, g_variant_new_string(path.c_str()));
    // The folder's name is a global because atexit takes a plain function, which cannot capture
    // it. The error_code form keeps a failed removal from throwing during exit.
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(gRequestFolder, ec);
    });
}

struct TimerRec {
    // Source of the next firing. onTimer replaces it at each firing, so kxStopRunLoopTimer removes
    // the one that is still waiting.
    guint source = 0;
    int64_t period = 0;
    std::function<void(unsigned)> fire;
};
// GLib is given the id and not a pointer to the record, so a firing whose timer has been stopped
// finds no entry and ends.
std::map<unsigned, TimerRec> gTimers;
unsigned gNextTimerId = 1;

// Each firing is a one-shot source that arms the next one before calling out. Arming first lets
// the callback stop its own timer: kxStopRunLoopTimer then removes the new source and erases the
// record, which is why the function is copied before the call. The finished source is dropped by
// G_SOURCE_REMOVE.
gboolean onTimer(gpointer data)
{
    unsigned id = GPOINTER_TO_UINT(data);
    auto it = gTimers.find(id);
    if (it == gTimers.end())
        return G_SOURCE_REMOVE;
    // After the first firing the timer repeats at its period.
    it->second.source = g_timeout_add(static_cast<guint>(it->second.period), onTimer, data);
    auto fire = it->second.fire; // the callback may stop the timer
    fire(id);
    return G_SOURCE_REMOVE;
}

} // namespace

std::string CefFrame::GetURL() const
{
    auto b = mBrowser.lock();
    const char* uri = (b && b->view) ? webkit_web_view_get_uri(b->view) : nullptr;
    return uri ? uri : "";
}

void CefFrame::LoadURL(const std::string& url)
{
    if (auto b = mBrowser.lock(); b && b->view)
        webkit_web_view_load_uri(b->view, url.c_str());
}

// Starts the script and returns without waiting. No callback is given, so neither its result nor
// its errors come back. The address merely names the source in messages, and the start line is not
// used.
void CefFrame::ExecuteJavaScript(const std::string& code, const std::string& scriptUrl, int)
{
    auto b = mBrowser.lock();
    if (!b || !b->view)
        return;
    webkit_web_view_evaluate_javascript(b->view, code.c_str(), static_cast<gssize>(code.size()), nullptr,
                                        scriptUrl.empty() ? nullptr : scriptUrl.c_str(), nullptr, nullptr, nullptr);
}

void CefBrowserHost::CloseBrowser(bool force)
{
    auto b = mBrowser.lock();
    if (!b || b->closed)
        return;
    // Without force the page is asked, and the close arrives later through the "close" signal if
    // it agrees. With force the page is skipped, though beginClose still lets DoClose hold the
    // window open.
    if (force)
        beginClose(b);
    else
        webkit_web_view_try_close(b->view);
}

bool CefBrowserHost::HasWindow() const
{
    auto b = mBrowser.lock();
    return b && b->window;
}

// When the answer is false the four outputs are left as they were, so the caller must check it
// first.
bool CefBrowserHost::GetWindowFrame(int& x, int& y, int& width, int& height) const
{
    auto b = mBrowser.lock();
    if (!b || !b->window)
        return false;
    gtk_window_get_position(GTK_WINDOW(b->window), &x, &y);
    gtk_window_get_size(GTK_WINDOW(b->window), &width, &height);
    return true;
}

void CefBrowserHost::SetWindowVisible(bool visible)
{
    auto b = mBrowser.lock();
    if (!b || !b->window)
        return;
    if (visible)
        gtk_widget_show(b->window);
    else
        gtk_widget_hide(b->window);
}

bool CefBrowserHost::IsWindowVisible() const
{
    auto b = mBrowser.lock();
    return b && b->window && gtk_widget_get_visible(b->window);
}

// True means the window is queued, not that it exists; it is made in a later pass, and the
// arguments are copied into the task for that. False means CefInitialize has not yet made the
// context.
bool CefBrowserHost::CreateBrowser(const CefWindowInfo& info, CefRefPtr<CefClient> client, const std::string& url,
                                   const CefBrowserSettings& settings)
{
    if (!gContext)
        return false;
    CefPostTask(TID_UI, [info, client, url, settings] {
        WebKitSettings* ws = webkit_settings_new();
        webkit_settings_set_user_agent(ws, gSettings.user_agent.c_str());
        webkit_settings_set_javascript_can_open_windows_automatically(ws, FALSE);
        // The context can be set only while the view is being constructed, hence g_object_new with
        // properties.
        auto* view =
            WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", gContext, "settings", ws, nullptr));
        // The view holds its own reference to the settings, so ours is given back.
        g_object_unref(ws);
        makeBrowser(view, info, client);
        webkit_web_view_load_uri(view, url.c_str());
    });
    return true;
}

bool CefBrowser::IsLoading() const
{
    if (!mImpl || !mImpl->view)
        return false;
    const char* uri = webkit_web_view_get_uri(mImpl->view);
    // A view without an address has not begun its first page and counts as loading, so a caller
    // waiting for the page does not take a fresh window for a finished one.
    return webkit_web_view_is_loading(mImpl->view) || !uri || !*uri;
}

int CefBrowser::GetIdentifier() const { return mImpl ? mImpl->id : 0; }

void* CefBrowser::webView() const { return mImpl ? mImpl->view : nullptr; }

// True says the message was handed to WebKit, not that the page side received it. The variant and
// the message start with floating references that the calls take over, so nothing is released
// here.
bool CefBrowser::SendProcessMessage(const CefRefPtr<CefProcessMessage>& message)
{
    if (!mImpl || !mImpl->view || !message)
        return false;
    // The browser side sends the empty value as a text that is not there.
    GVariant* arguments = cefArgumentsToVariant(message->GetArgumentList(),
                                                [] { return g_variant_new_maybe(G_VARIANT_TYPE_STRING, nullptr); });
    WebKitUserMessage* msg = webkit_user_message_new(message->GetName().c_str(), arguments);
    webkit_web_view_send_message_to_page(mImpl->view, msg, nullptr, nullptr, nullptr);
    return true;
}

void CefDownloadItemCallback::Cancel() { webkit_download_cancel(static_cast<WebKitDownload*>(mDownload)); }

bool CefLoadLibrary(int& argc, char**& argv)
{
    gMainThread = std::this_thread::get_id();
    // Has to come before any other Xlib call, and gtk_init_check opens the display.
    XInitThreads();
    return gtk_init_check(&argc, &argv);
}

bool CefInitialize(const CefSettings& settings, CefRefPtr<CefApp> app)
{
    if (gContext)
        return false;
    gSettings = settings;
    gApp = std::move(app);
    std::vector<std::string> switches;
    if (gApp)
        gApp->OnBeforeCommandLineProcessing("", switches);

    // A cache path of "/tmp/app" puts the disk cache below "/tmp/app/Cache". Empty paths are
    // passed as null, which leaves WebKit its default folders.
    const std::string cacheDir = settings.cache_path.empty() ? std::string() : settings.cache_path + "/Cache";
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
        "base-cache-directory", cacheDir.empty() ? nullptr : cacheDir.c_str(), "base-data-directory",
        settings.root_cache_path.empty() ? nullptr : settings.root_cache_path.c_str(), nullptr);
    // A bad certificate ends the load with an error instead of being ignored.
    webkit_website_data_manager_set_tls_errors_policy(manager, WEBKIT_TLS_ERRORS_POLICY_FAIL);
    gContext = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
    // Session pages carry the session's ticket in their address: nothing of them is kept in
    // the disk cache, where a crash would leave it until the next start clears the cache.
    webkit_web_context_set_cache_model(gContext, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    // Must be settled before the first web process starts, because it cannot be changed for a
    // running one.
    webkit_web_context_set_sandbox_enabled(gContext, TRUE);
    std::error_code ec;
    if (!settings.web_extensions_path.empty() && std::filesystem::is_directory(settings.web_extensions_path, ec)) {
        // The sandbox hides folders it was not told about, so without this the web process could
        // not read the extension it is meant to load. TRUE makes the folder read-only there.
        webkit_web_context_add_path_to_sandbox(gContext, settings.web_extensions_path.c_str(), TRUE);
        webkit_web_context_set_web_extensions_directory(gContext, settings.web_extensions_path.c_str());
    }
    g_signal_connect(gContext, "download-started", G_CALLBACK(onDownloadStarted), nullptr);
    startPageRequests(gContext);
    // Queued so that the app is called from a message-loop pass, after CefInitialize has returned
    // to its caller.
    CefPostTask(TID_UI, [] {
        if (gApp)
            gApp->OnContextInitialized();
    });
    return true;
}

void* kxWebContext() { return gContext; }

int kxNetErrorCode(const void* gerror) { return netErrorCode(static_cast<const GError*>(gerror)); }

// FALSE keeps it from waiting when nothing is ready. One pass runs the ready sources of the
// highest priority, so less urgent ones may need further calls.
void CefDoMessageLoopWork() { g_main_context_iteration(nullptr, FALSE); }

bool CefCurrentlyOn(CefThreadId id) { return id == TID_UI && std::this_thread::get_id() == gMainThread; }

// The thread argument is ignored: everything goes to GLib's default context, which the message
// loop runs. The function is moved to the heap and the source's destroy callback deletes it, which
// also releases whatever it captured.
void CefPostTask(CefThreadId, std::function<void()> task)
{
    auto* heap = new std::function<void()>(std::move(task));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer p) -> gboolean {
            (*static_cast<std::function<void()>*>(p))();
            return G_SOURCE_REMOVE;
        },
        heap, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

std::string CefBase64Encode(const void* data, size_t size)
{
    gchar* b64 = g_base64_encode(static_cast<const guchar*>(data), size);
    std::string out(b64);
    g_free(b64);
    return out;
}

// Everything but unreserved characters is percent-encoded, byte by byte. With usePlus, spaces are
// let through and then turned into plus signs; a plus in the text is already %2B by then, so the
// two stay distinct: "a b+c" becomes "a+b%2Bc".
std::string CefURIEncode(const std::string& text, bool usePlus)
{
    gchar* esc = g_uri_escape_string(text.c_str(), usePlus ? " " : nullptr, FALSE);
    std::string out(esc);
    g_free(esc);
    if (usePlus)
        for (auto& c : out)
            if (c == ' ')
                c = '+';
    return out;
}

// Negative times count as 0. The period runs from one firing to the arming of the next, so firstMs
// 100 with periodMs 250 fires at about 100, 350 and 600. A period of 0 fires again as soon as the
// loop allows, until the timer is stopped.
unsigned kxStartRunLoopTimer(int64_t firstMs, int64_t periodMs, std::function<void(unsigned)> fire)
{
    unsigned id = gNextTimerId++;
    TimerRec& rec = gTimers[id];
    rec.period = periodMs < 0 ? 0 : periodMs;
    rec.fire = std::move(fire);
    rec.source = g_timeout_add(static_cast<guint>(firstMs < 0 ? 0 : firstMs), onTimer, GUINT_TO_POINTER(id));
    return id;
}

// An unknown or already stopped id does nothing. May be called from the timer's own callback,
// since onTimer has copied what it still needs.
void kxStopRunLoopTimer(unsigned id)
{
    auto it = gTimers.find(id);
    if (it == gTimers.end())
        return;
    if (it->second.source)
        g_source_remove(it->second.source);
    gTimers.erase(it);
}

void kxSetPageRequestHandler(kxPageRequestHandler handler) { gPageRequestHandler = std::move(handler); }

void kxPrintHtml(CefRefPtr<CefBrowser> browser, const std::string& html)
{
    auto* parentView = browser ? static_cast<WebKitWebView*>(browser->webView()) : nullptr;
    if (!parentView)
        return;
    // For a widget outside any window GTK returns the topmost widget, which need not be a window;
    // that is why it is checked before it serves as the dialog's parent.
    GtkWidget* parentWindow = gtk_widget_get_toplevel(GTK_WIDGET(parentView));
    // The text is laid out in a page of its own that nobody sees; it goes with the print.
    auto* view = WEBKIT_WEB_VIEW(g_object_ref_sink(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", webkit_web_view_get_context(parentView), nullptr)));
    g_object_set_data(G_OBJECT(view), "kx-print-parent", gtk_widget_is_toplevel(parentWindow) ? parentWindow : nullptr);
    // Printing waits for the finished event, since the earlier ones come before the whole text is
    // loaded. The reference taken on the view above keeps it alive without a window until the
    // print operation's "finished" handler releases both.
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent event, gpointer) {
                         if (event != WEBKIT_LOAD_FINISHED)
                             return;
                         WebKitPrintOperation* op = webkit_print_operation_new(v);
                         g_signal_connect(op, "finished", G_CALLBACK(+[](WebKitPrintOperation* o, gpointer page) {
                                              g_object_unref(o);
                                              g_object_unref(page);
                                          }),
                                          v);
                         auto* parent = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(v), "kx-print-parent"));
                         webkit_print_operation_run_dialog(op, parent ? GTK_WINDOW(parent) : nullptr);
                     }),
                     nullptr);
    webkit_web_view_load_html(view, html.c_str(), "about:blank");
}

bool kxOpenURLWithDesktop(const std::string& url)
{
    GError* error = nullptr;
    gboolean ok = g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error);
    if (error)
        g_error_free(error);
    return ok;
}

namespace {

// The signal is taken by a handler of our own rather than by GLib's signal source: that
// source runs only in a pass of the GLib loop, and a modal loop (an alert waiting in
// FLTK's loop, called from a page callback) holds that pass up until it ends. The
// handler notes the request at once and wakes the GLib loop through a pipe.
int gTerminatePipe[2] = {-1, -1};
// Atomic because the signal handler may read it at any moment, even while kxOnTerminateRequest is
// replacing it.
std::atomic<void (*)()> gAtTerminateSignal{nullptr};

// May interrupt the program anywhere, so it does no more than call atSignal and write a byte;
// locking or allocating here could deadlock. errno is put back because the interrupted code may be
// about to read it.
extern "C" void onTerminateSignal(int)
{
    const int saved = errno;
    if (void (*atSignal)() = gAtTerminateSignal.load())
        atSignal();
    const char byte = 1;
    if (write(gTerminatePipe[1], &byte, 1) < 0) {
        // A full pipe already holds a wake-up.
    }
    errno = saved;
}

} // namespace

void kxOnTerminateRequest(std::function<void()> handler, void (*atSignal)())
{
    static std::function<void()> sHandler;
    sHandler = std::move(handler);
    gAtTerminateSignal = atSignal;
    // A later call replaces both callbacks, but the pipe, its watch and the signal handlers are
    // set up just once.
    if (gTerminatePipe[0] >= 0)
        return;
    // Non-blocking at both ends: the signal handler must not hang on a full pipe, and the draining
    // loop below ends when the pipe is empty instead of waiting for more.
    if (pipe2(gTerminatePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::perror("Lumivane Client: no pipe for the terminate signals");
        return;
    }
    auto onWake = [](gint fd, GIOCondition, gpointer) -> gboolean {
        char drained[64];
        // Takes every waiting byte, so three signals that arrive before one pass lead to a single
        // call of the handler.
        while (read(fd, drained, sizeof drained) > 0) {}
        if (sHandler)
            sHandler();
        return G_SOURCE_CONTINUE;
    };
    g_unix_fd_add(gTerminatePipe[0], G_IO_IN, onWake, nullptr);
    // Installed last, when the pipe and its watch exist, so the first signal already has somewhere
    // to write. SA_RESTART lets interrupted system calls resume where the system supports it.
    struct sigaction action {};
    action.sa_handler = onTerminateSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// Right and bottom lie just past the display: one at x 1920 with a width of 1280 gives left 1920
// and right 3200. Without a display connection the list is empty.
std::vector<kxDisplayRect> kxDisplayRects()
{
    std::vector<kxDisplayRect> rects;
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
        return rects;
    for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
        GdkRectangle g;
        gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &g);
        rects.push_back({g.x, g.y, g.x + g.width, g.y + g.height});
    }
    return rects;
}
