// Files the viewer fetches from the proof server: one URL request each in the browser
// process, the body written to a numbered temporary file ("1001.bin", …) that is handed
// to the facade's `streamAsFile` and deleted afterwards.
#pragma once

#include "platform/webkit/cefUrlRequest.h"

#include <cstdint>
#include <string>

class kxDownloadRequest : public CefURLRequestClient {
public:
    kxDownloadRequest(std::string identifier, std::string address);

    void OnRequestComplete(CefRefPtr<CefURLRequest> request) override;
    void OnUploadProgress(CefRefPtr<CefURLRequest> request, int64_t current, int64_t total) override {}
    void OnDownloadProgress(CefRefPtr<CefURLRequest> request, int64_t current, int64_t total) override;
    void OnDownloadData(CefRefPtr<CefURLRequest> request, const void* data, size_t length) override;
    bool GetAuthCredentials(bool isProxy, const std::string& host, int port, const std::string& realm,
                            const std::string& scheme) override
    {
        return false;
    }
    // Delivers a finished request: the file path is empty and the status 1 for a failure.
    virtual void sendToClient(const std::string& identifier, const std::string& address, const std::string& path,
                              int status);
    // Delivers a request whose answer came but could not be written to `folder` (errno
    // `error`): a full disk is not a server that does not answer.
    virtual void sendNotKeptToClient(const std::string& identifier, const std::string& address,
                                     const std::string& folder, int error);

    const std::string& identifier() const { return mIdentifier; }
    const std::string& address() const { return mAddress; }

private:
    std::string mIdentifier;
    std::string mAddress; // the request address without its query part
    int64_t mExpectedSize = 0;
    std::string mData;
};

// True when a received body is the server's "Error 404" text answer.
bool kxIsError404Body(const std::string& body);
// True when an HTTP status counts as a successful answer (2xx).
bool kxIsSuccessfulHttpStatus(int status);

// Starts a download from any thread; returns at once. An empty address starts nothing.
void kxBrowserDownloadRequest(const char* identifier, const char* address);
// The task posted to the main thread: starts the request when the facade holds a browser.
void sendDownloadMessageToBrowser(const std::string& identifier, const std::string& address);
// Starts one request on the main thread.
void kxBrowserDownload(const std::string& identifier, const std::string& address);
// Hands the file to the facade and deletes it; nothing (the file stays) without a browser.
void sendDownloadedMessageToClient(const std::string& identifier, const std::string& address, const std::string& path,
                                   int status);

// Tells the facade that the answer came but could not be kept in `folder` (errno `error`).
void sendNotKeptMessageToClient(const std::string& identifier, const std::string& address, const std::string& folder,
                                int error);

// The number of the last temporary file; starts at 1000.
extern int fileId;
