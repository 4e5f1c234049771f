// URL requests made by native code (the runtime's URL request facility) on libsoup 3,
// sending and keeping the web views' cookies; and the one explicit extra trust anchor a
// test or demo run may name for its proof server.
#pragma once

#include "platform/webkit/cefLayer.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

enum cef_urlrequest_status_t { UR_UNKNOWN = 0, UR_SUCCESS, UR_IO_PENDING, UR_CANCELED, UR_FAILED };

// What to fetch: an address and a method, without headers or body.
class CefRequest {
public:
    static CefRefPtr<CefRequest> Create() { return std::make_shared<CefRequest>(); }
    void SetURL(const std::string& url) { mUrl = url; }
    void SetMethod(const std::string& method) { mMethod = method; }
    const std::string& GetURL() const { return mUrl; }
    const std::string& GetMethod() const { return mMethod; }

private:
    std::string mUrl;
    std::string mMethod = "GET";
};

// The answer's status line; a status of 0 means no answer arrived.
class CefResponse {
public:
    int GetStatus() const { return mStatus; }
    const std::string& GetStatusText() const { return mStatusText; }
    int mStatus = 0;
    std::string mStatusText;
};

class CefURLRequest;

// Callbacks of one request, all on the main thread.
class CefURLRequestClient {
public:
    virtual ~CefURLRequestClient() = default;
    virtual void OnRequestComplete(CefRefPtr<CefURLRequest> request) = 0;
    virtual void OnUploadProgress(CefRefPtr<CefURLRequest> request, int64_t current, int64_t total) = 0;
    virtual void OnDownloadProgress(CefRefPtr<CefURLRequest> request, int64_t current, int64_t total) = 0;
    virtual void OnDownloadData(CefRefPtr<CefURLRequest> request, const void* data, size_t length) = 0;
    // Answer false to give no credentials: an authentication challenge then ends the request.
    virtual bool GetAuthCredentials(bool isProxy, const std::string& host, int port, const std::string& realm,
                                    const std::string& scheme) = 0;
};

struct UrlRequestImpl;

class CefURLRequest : public std::enable_shared_from_this<CefURLRequest> {
public:
    // Starts the request at once (asynchronously); must be called on the main thread. The
    // context argument is unused: every request shares the browser's cookies.
    static CefRefPtr<CefURLRequest> Create(CefRefPtr<CefRequest> request, CefRefPtr<CefURLRequestClient> client,
                                           void* context);
    // UR_SUCCESS when the transfer ended normally, whatever the HTTP status was.
    cef_urlrequest_status_t GetRequestStatus() const { return mStatus; }
    // 0, or the runtime's network error number.
    int GetRequestError() const { return mError; }
    CefRefPtr<CefResponse> GetResponse() const { return mResponse; }
    CefRefPtr<CefRequest> GetRequest() const { return mRequest; }

    // Internal: the request's state as the transfer goes.
    CefRefPtr<CefRequest> mRequest;
    CefRefPtr<CefURLRequestClient> mClient;
    CefRefPtr<CefResponse> mResponse = std::make_shared<CefResponse>();
    cef_urlrequest_status_t mStatus = UR_IO_PENDING;
    int mError = 0;
};

// Trusts certificates issued by the CA in this PEM file for the host (a name or an IP
// address), besides the system's trust store, for pages and for URL requests. Meant for
// a local proof server with its own CA; certificate checking itself stays on. An empty
// file name forgets the setting.
void kxTrustCertificateAuthorityForHost(const std::string& caFile, const std::string& host);

// Runs `then` from a later pass of the main loop, once a page of the address can load
// without the browser's certificate refusal: for the host the CA above was named for,
// the certificate its server presents is learned by a TLS handshake of this process's
// own (no request is sent) and, when the CA vouches for it, allowed for the host's pages.
// A refused first load is otherwise reported by WebKit now and then as cancelled, never
// reaching the check that trusts the certificate, and every load again would meet the
// same refusal. `then` runs whatever the handshake gave: a server the CA does not vouch
// for, or that does not answer, still meets the refusal or the wait of the page's own load.
void kxPrepareCertificateForPage(const std::string& url, std::function<void()> then);

// Calls `then` from a later pass of the main loop with whether the server of an https
// address presents a certificate this program trusts (the system's authorities, or the CA
// named above for its host), learned by a TLS handshake of its own on a worker thread (no
// request is sent); without trust, `why` says what the handshake met. A server that does
// not answer, or an address that is not https, counts as trusted: nothing was refused.
// `unreached` is the load-error code of a connection that could not be made (refused,
// no such host, timed out), `why` then naming it; 0 when the server was reached.
void kxCheckPageCertificate(const std::string& url,
                            std::function<void(bool trusted, const std::string& why, int unreached)> then);

// Internal to the layer: connects a web view to the trust setting above.
void kxConnectTlsTrust(void* webView);
// Internal to the layer: the one web context (a WebKitWebContext), none before CefInitialize.
void* kxWebContext();
// Internal to the layer: the runtime's error number for a GLib error.
int kxNetErrorCode(const void* gerror);
