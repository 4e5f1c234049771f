// URL requests on libsoup 3 with the web context's cookie store, and the extra trust
// anchor for a local proof server.
#include "platform/webkit/cefUrlRequest.h"

#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <set>
#include <vector>

namespace {

SoupSession* gSession = nullptr;
std::string gTrustedHost;
GTlsDatabase* gTrustedCa = nullptr;
// Requests in flight, held until their completion has been reported.
std::set<CefRefPtr<CefURLRequest>> gInFlight;

constexpr int kErrInvalidUrl = -300;
constexpr int kErrCertInvalid = -207;

// True when the certificate chains up to the CA and names the host.
bool vouchedFor(GTlsDatabase* ca, GTlsCertificate* certificate, const std::string& host)
{
    if (!ca || !certificate || host.empty())
        return false;
    GSocketConnectable* identity = g_network_address_new(host.c_str(), 0);
    GError* error = nullptr;
    const GTlsCertificateFlags flags =
        g_tls_database_verify_chain(ca, certificate, G_TLS_DATABASE_PURPOSE_AUTHENTICATE_SERVER, identity, nullptr,
                                    G_TLS_DATABASE_VERIFY_NONE, nullptr, &error);
    g_object_unref(identity);
    if (error) {
        g_error_free(error);
        return false;
    }
    return flags == 0;
}

// True when the certificate chains up to the named CA and names the host it was named for.
bool trustedByExtraCa(GTlsCertificate* certificate, const std::string& host)
{
    return host == gTrustedHost && vouchedFor(gTrustedCa, certificate, host);
}

std::string hostOfUri(const char* uri)
{
    GUri* parsed = uri ? g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr) : nullptr;
    if (!parsed)
        return "";
    const char* host = g_uri_get_host(parsed);
    std::string out = host ? host : "";
    g_uri_unref(parsed);
    return out;
}

// Hosts whose certificate the web context has been told to allow (WebKit keeps them for
// the process's life).
std::set<std::string> gPageAllowedHosts;

// A handshake under way for the trusted host, with what waits for its end. It runs on a
// worker thread: the TLS library's first set-up in this process (the system's trust store
// among it) would otherwise hold the main loop for seconds on a slow machine.
struct CertificateHandshake {
    std::string host;
    guint16 port = 443;
    GTlsDatabase* ca = nullptr;         // the named CA, held for the thread
    GTlsCertificate* vouched = nullptr; // the server's certificate, when the CA vouches for it
    std::string failure;
    bool refused = false; // the handshake ended on the certificate
    int unreached = 0;    // the load-error code of a connection that was never made
    std::vector<std::function<void()>> waiting;
};
CertificateHandshake* gHandshake = nullptr;

// A server that takes the connection and never answers holds the handshake no longer
// than this.
constexpr guint kHandshakeTimeoutSeconds = 10;

gboolean onHandshakeCertificate(GTlsConnection*, GTlsCertificate* certificate, GTlsCertificateFlags, gpointer data)
{
    auto* handshake = static_cast<CertificateHandshake*>(data);
    if (!vouchedFor(handshake->ca, certificate, handshake->host))
        return FALSE;
    if (handshake->vouched)
        g_object_unref(handshake->vouched);
    handshake->vouched = G_TLS_CERTIFICATE(g_object_ref(certificate));
    return TRUE;
}

void onHandshakeEvent(GSocketClient*, GSocketClientEvent event, GSocketConnectable*, GIOStream* connection,
                      gpointer data)
{
    if (event == G_SOCKET_CLIENT_TLS_HANDSHAKING && G_IS_TLS_CONNECTION(connection))
        g_signal_connect(connection, "accept-certificate", G_CALLBACK(onHandshakeCertificate), data);
}

// Notes that the connection was made, whatever the handshake over it meets after.
void onConnectedEvent(GSocketClient*, GSocketClientEvent event, GSocketConnectable*, GIOStream*, gpointer data)
{
    if (event == G_SOCKET_CLIENT_CONNECTED)
        *static_cast<bool*>(data) = true;
}

// On the worker thread: connects, shakes hands and closes; only the host and port go out.
void shakeHands(GTask* task, gpointer, gpointer data, GCancellable*)
{
    auto* handshake = static_cast<CertificateHandshake*>(data);
    GSocketClient* client = g_socket_client_new();
    g_socket_client_set_tls(client, TRUE);
    g_socket_client_set_timeout(client, kHandshakeTimeoutSeconds);
    g_signal_connect(client, "event", G_CALLBACK(onHandshakeEvent), handshake);
    GSocketConnectable* server = g_network_address_new(handshake->host.c_str(), handshake->port);
    GError* error = nullptr;
    bool reachedServer = false;
    g_signal_connect(client, "event", G_CALLBACK(onConnectedEvent), &reachedServer);
    if (GSocketConnection* connection = g_socket_client_connect(client, server, nullptr, &error)) {
        g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
        g_object_unref(connection);
    }
    if (error) {
        handshake->failure = error->message;
        handshake->refused = error->domain == G_TLS_ERROR;
        if (!handshake->refused && !handshake->vouched && !reachedServer)
            handshake->unreached = kxNetErrorCode(error);
        g_error_free(error);
    }
    g_object_unref(server);
    g_object_unref(client);
    g_task_return_boolean(task, TRUE);
}

// Back on the main loop.
void onHandshakeDone(GObject*, GAsyncResult*, gpointer data)
{
    auto* handshake = static_cast<CertificateHandshake*>(data);
    if (!handshake->failure.empty())
        fprintf(stderr, "no certificate learned from %s: %s\n", handshake->host.c_str(), handshake->failure.c_str());
    auto* context = static_cast<WebKitWebContext*>(kxWebContext());
    if (handshake->vouched && context) {
        webkit_web_context_allow_tls_certificate_for_host(context, handshake->vouched, handshake->host.c_str());
        gPageAllowedHosts.insert(handshake->host);
    }
    if (handshake->vouched)
        g_object_unref(handshake->vouched);
    if (handshake->ca)
        g_object_unref(handshake->ca);
    if (gHandshake == handshake)
        gHandshake = nullptr;
    for (auto& then : handshake->waiting)
        then();
    delete handshake;
}

// Runs the handshake for the address's port on a worker thread; it ends in onHandshakeDone.
void startHandshake(CertificateHandshake* handshake, const std::string& url)
{
    GUri* parsed = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (parsed && g_uri_get_port(parsed) > 0)
        handshake->port = static_cast<guint16>(g_uri_get_port(parsed));
    if (parsed)
        g_uri_unref(parsed);
    GTask* task = g_task_new(nullptr, nullptr, onHandshakeDone, handshake);
    g_task_set_task_data(task, handshake, nullptr);
    g_task_run_in_thread(task, shakeHands);
    g_object_unref(task);
}

gboolean onAcceptCertificate(SoupMessage* msg, GTlsCertificate* certificate, GTlsCertificateFlags, gpointer)
{
    const char* host = g_uri_get_host(soup_message_get_uri(msg));
    return trustedByExtraCa(certificate, host ? host : "") ? TRUE : FALSE;
}

gboolean onPageTlsErrors(WebKitWebView* view, gchar* failingUri, GTlsCertificate* certificate, GTlsCertificateFlags,
                         gpointer)
{
    const std::string host = hostOfUri(failingUri);
    if (!trustedByExtraCa(certificate, host)) {
        fprintf(stderr, "certificate of %s not trusted\n", host.c_str());
        return FALSE; // the load fails as usual
    }
    fprintf(stderr, "certificate of %s issued by the named CA: trusted\n", host.c_str());
    webkit_web_context_allow_tls_certificate_for_host(webkit_web_view_get_context(view), certificate, host.c_str());
    gPageAllowedHosts.insert(host);
    // Loaded again once the failed load has ended; a load started from inside this signal
    // would be cancelled by its end.
    g_object_ref(view);
    std::string uri = failingUri;
    CefPostTask(TID_UI, [view, uri] {
        webkit_web_view_load_uri(view, uri.c_str());
        g_object_unref(view);
    });
    return TRUE;
}

SoupSession* session()
{
    if (!gSession)
        gSession = soup_session_new_with_options("timeout", 60, nullptr);
    return gSession;
}

WebKitCookieManager* cookieManager()
{
    auto* context = static_cast<WebKitWebContext*>(kxWebContext());
    if (!context)
        return nullptr;
    return webkit_website_data_manager_get_cookie_manager(webkit_web_context_get_website_data_manager(context));
}

struct Transfer {
    CefRefPtr<CefURLRequest> request;
    SoupMessage* message = nullptr;
    GInputStream* body = nullptr;
    int64_t received = 0;
    int64_t total = -1;
};

void complete(Transfer* t, cef_urlrequest_status_t status, int error)
{
    CefRefPtr<CefURLRequest> request = t->request;
    request->mStatus = status;
    request->mError = error;
    if (t->message) {
        request->mResponse->mStatus = static_cast<int>(soup_message_get_status(t->message));
        const char* reason = soup_message_get_reason_phrase(t->message);
        request->mResponse->mStatusText = reason ? reason : "";
    }
    if (t->body)
        g_object_unref(t->body);
    if (t->message)
        g_object_unref(t->message);
    delete t;
    if (request->mClient)
        request->mClient->OnRequestComplete(request);
    gInFlight.erase(request);
}

// Cookies the server set go into the browser's store, as a page load would keep them.
void keepResponseCookies(SoupMessage* message)
{
    WebKitCookieManager* manager = cookieManager();
    if (!manager)
        return;
    GSList* cookies = soup_cookies_from_response(message);
    for (GSList* c = cookies; c; c = c->next)
        webkit_cookie_manager_add_cookie(manager, static_cast<SoupCookie*>(c->data), nullptr, nullptr, nullptr);
    soup_cookies_free(cookies);
}

void readNext(Transfer* t);

void onRead(GObject* source, GAsyncResult* result, gpointer data)
{
    auto* t = static_cast<Transfer*>(data);
    GError* error = nullptr;
    GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
    if (!bytes) {
        const int code = kxNetErrorCode(error);
        g_error_free(error);
        complete(t, UR_FAILED, code);
        return;
    }
    gsize size = 0;
    const void* chunk = g_bytes_get_data(bytes, &size);
    if (size == 0) {
        g_bytes_unref(bytes);
        complete(t, UR_SUCCESS, 0);
        return;
    }
    t->received += static_cast<int64_t>(size);
    if (auto client = t->request->mClient) {
        client->OnDownloadProgress(t->request, t->received, t->total);
        client->OnDownloadData(t->request, chunk, size);
    }
    g_bytes_unref(bytes);
    readNext(t);
}

void readNext(Transfer* t)
{
    g_input_stream_read_bytes_async(t->body, 64 * 1024, G_PRIORITY_DEFAULT, nullptr, onRead, t);
}

void onSent(GObject* source, GAsyncResult* result, gpointer data)
{
    auto* t = static_cast<Transfer*>(data);
    GError* error = nullptr;
    t->body = soup_session_send_finish(SOUP_SESSION(source), result, &error);
    if (!t->body) {
        const bool tls = error && error->domain == G_TLS_ERROR;
        const int code = tls ? kErrCertInvalid : kxNetErrorCode(error);
        if (error)
            g_error_free(error);
        complete(t, UR_FAILED, code);
        return;
    }
    keepResponseCookies(t->message);
    const goffset length = soup_message_headers_get_content_length(soup_message_get_response_headers(t->message));
    t->total = length > 0 ? static_cast<int64_t>(length) : -1;
    readNext(t);
}

void send(Transfer* t)
{
    g_signal_connect(t->message, "accept-certificate", G_CALLBACK(onAcceptCertificate), nullptr);
    // No credentials are offered: an authentication challenge ends the request.
    g_signal_connect(t->message, "authenticate",
                     G_CALLBACK(+[](SoupMessage*, SoupAuth*, gboolean, gpointer) -> gboolean { return FALSE; }),
                     nullptr);
    soup_session_send_async(session(), t->message, G_PRIORITY_DEFAULT, nullptr, onSent, t);
}

void onCookies(GObject* source, GAsyncResult* result, gpointer data)
{
    auto* t = static_cast<Transfer*>(data);
    GList* cookies = webkit_cookie_manager_get_cookies_finish(WEBKIT_COOKIE_MANAGER(source), result, nullptr);
    GSList* list = nullptr;
    for (GList* c = cookies; c; c = c->next)
        list = g_slist_prepend(list, c->data);
    list = g_slist_reverse(list);
    if (list)
        soup_cookies_to_request(list, t->message);
    g_slist_free(list);
    g_list_free_full(cookies, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
    send(t);
}

} // namespace

CefRefPtr<CefURLRequest> CefURLRequest::Create(CefRefPtr<CefRequest> request, CefRefPtr<CefURLRequestClient> client,
                                               void*)
{
    auto r = std::make_shared<CefURLRequest>();
    r->mRequest = request ? request : CefRequest::Create();
    r->mClient = std::move(client);
    gInFlight.insert(r);
    auto* t = new Transfer;
    t->request = r;
    t->message = soup_message_new(r->mRequest->GetMethod().c_str(), r->mRequest->GetURL().c_str());
    if (!t->message) {
        // Reported from a later pass, as every completion is.
        CefPostTask(TID_UI, [t] { complete(t, UR_FAILED, kErrInvalidUrl); });
        return r;
    }
    if (WebKitCookieManager* manager = cookieManager())
        webkit_cookie_manager_get_cookies(manager, r->mRequest->GetURL().c_str(), nullptr, onCookies, t);
    else
        send(t);
    return r;
}

void kxTrustCertificateAuthorityForHost(const std::string& caFile, const std::string& host)
{
    if (gTrustedCa)
        g_object_unref(gTrustedCa);
    gTrustedCa = nullptr;
    gTrustedHost = host;
    if (caFile.empty())
        return;
    GError* error = nullptr;
    gTrustedCa = g_tls_file_database_new(caFile.c_str(), &error);
    if (error) {
        fprintf(stderr, "the certificate authority file %s cannot be read: %s\n", caFile.c_str(), error->message);
        g_error_free(error);
    }
}

void kxPrepareCertificateForPage(const std::string& url, std::function<void()> then)
{
    const std::string host = hostOfUri(url.c_str());
    const bool needed = gTrustedCa && !host.empty() && host == gTrustedHost && url.starts_with("https:") &&
                        !gPageAllowedHosts.contains(host) && kxWebContext();
    if (!needed) {
        CefPostTask(TID_UI, std::move(then));
        return;
    }
    if (gHandshake && gHandshake->host == host) {
        gHandshake->waiting.push_back(std::move(then));
        return;
    }
    auto* handshake = new CertificateHandshake;
    handshake->host = host;
    handshake->ca = G_TLS_DATABASE(g_object_ref(gTrustedCa));
    handshake->waiting.push_back(std::move(then));
    gHandshake = handshake;
    startHandshake(handshake, url);
}

void kxCheckPageCertificate(const std::string& url,
                            std::function<void(bool trusted, const std::string& why, int unreached)> then)
{
    const std::string host = hostOfUri(url.c_str());
    if (!url.starts_with("https:") || host.empty()) {
        CefPostTask(TID_UI, [then = std::move(then)] { then(true, "", 0); });
        return;
    }
    auto* handshake = new CertificateHandshake;
    handshake->host = host;
    if (gTrustedCa && host == gTrustedHost)
        handshake->ca = G_TLS_DATABASE(g_object_ref(gTrustedCa));
    handshake->waiting.push_back([handshake, then = std::move(then)] {
        const bool told = handshake->refused || handshake->unreached;
        then(!handshake->refused, told ? handshake->failure : std::string(), handshake->unreached);
    });
    startHandshake(handshake, url);
}

void kxConnectTlsTrust(void* webView)
{
    g_signal_connect(webView, "load-failed-with-tls-errors", G_CALLBACK(onPageTlsErrors), nullptr);
}
