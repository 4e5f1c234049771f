// Browser URL requests for the viewer's downloads.
#include "app/kxDownloadRequest.h"

#include "app/kxplugin.h"
#include "foundation/ApplicationServices.h"
#include "foundation/HandyServices.h"
#include "foundation/logz.h"

#include <cstdint>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

// Fetches a file by URL and hands its body to the viewer facade through a numbered temporary file.
// A request may come from another thread, so its texts are copied and a task on the UI thread
// starts it if a browser exists. Chunks then gather in memory until completion picks one of three
// outcomes: file delivered, answer received but not storable, or request failed. The sending
// functions check for the browser again, since it may have gone meanwhile. The file counter is
// shared by all requests without a lock, so completions must stay on one thread.
static logz gDownloadLog("kxDownloadRequest");

int fileId = 1000;

bool kxIsError404Body(const std::string& body)
{
    // The text sought has nine characters, so a shorter body cannot hold it. The whole body is
    // searched, not just its start.
    return body.size() >= 9 && body.find("Error 404") != std::string::npos;
}

bool kxIsSuccessfulHttpStatus(int status) { return status >= 200 && status <= 299; }

kxDownloadRequest::kxDownloadRequest(std::string identifier, std::string address)
    : mIdentifier(std::move(identifier)), mAddress(std::move(address))
{
    // Only the reported address loses its query: "a/b.tif?v=2" becomes "a/b.tif", while the
    // request itself is sent with the full address. Without a question mark, find gives npos and
    // the whole text stays.
    mAddress = mAddress.substr(0, mAddress.find('?'));
}

void kxDownloadRequest::OnDownloadProgress(CefRefPtr<CefURLRequest>, int64_t, int64_t total) { mExpectedSize = total; }

void kxDownloadRequest::OnDownloadData(CefRefPtr<CefURLRequest>, const void* data, size_t length)
{
    // Appending with an explicit length keeps zero bytes, which binary files contain.
    if (length)
        mData.append(static_cast<const char*>(data), length);
}

void kxDownloadRequest::OnRequestComplete(CefRefPtr<CefURLRequest> request)
{
    const cef_urlrequest_status_t status = request->GetRequestStatus();
    int error = request->GetRequestError();
    // A missing response gives 0, which lies outside 200 to 299, so the request counts as failed
    // below.
    const int httpStatus = request->GetResponse() ? request->GetResponse()->GetStatus() : 0;
    bool ok = status == UR_SUCCESS && error == 0;
    std::string reason = ok ? "" : "request ended with code " + std::to_string(error);
    if (ok && !kxIsSuccessfulHttpStatus(httpStatus)) {
        // A refused or failed answer is never the file that was asked for.
        gDownloadLog.printf("OnRequestComplete error: HTTP status %d\n", httpStatus);
        ok = false;
        reason = "HTTP status " + std::to_string(httpStatus);
    }
    // This catches an error text that arrives with a successful HTTP status.
    if (ok && kxIsError404Body(mData)) {
        fprintf(stderr,
                "OnRequestComplete error 404:\n---------------------------------------\n%s\n"
                "----------------------------------------\n",
                mData.c_str());
        ok = false;
        error = 0;
        reason = "the server answered \"Error 404\"";
    }
    std::string path;
    int notKept = 0;
    if (ok) {
        // Counted up only for an accepted answer: from 1000 the first file is 1001.bin, a refused
        // answer uses no number, and the next good one is 1002.bin.
        ++fileId;
        path = commonFolders::getUserTmpPath(std::to_string(fileId) + ".bin", true);
        // A file that could not be written whole (full disk) is not handed on as if it were.
        if (mData.size() > UINT32_MAX ||
            !ApplicationServices::writeBinaryFile(path.c_str(), mData.data(), static_cast<uint32_t>(mData.size()))) {
            // An oversized body is never passed to the writer, so errno would say nothing about it
            // and EFBIG is used. Otherwise a zero errno becomes EIO, which keeps notKept nonzero;
            // the branches below depend on that.
            notKept = mData.size() > UINT32_MAX ? EFBIG : (errno != 0 ? errno : EIO);
            ok = false;
            reason = "the file could not be written to " + path + ": " + std::strerror(notKept);
        }
    }
    if (ok) {
        sendToClient(mIdentifier, mAddress, path, 0);
    } else if (notKept != 0) {
        logz("downloads").log("download of %s failed: %s\n", mAddress.c_str(), reason.c_str());
        gDownloadLog.printf("download of %s failed: %s\n", mAddress.c_str(), reason.c_str());
        sendNotKeptToClient(mIdentifier, mAddress, std::filesystem::path(path).parent_path().string(), notKept);
    } else {
        fprintf(stderr,
                "OnRequestComplete error:\n---------------------------------------\nCode:%d\n"
                "----------------------------------------\n",
                error);
        logz("downloads").log("download of %s failed: %s\n", mAddress.c_str(), reason.c_str());
        sendToClient(mIdentifier, mAddress, "", 1);
    }
    // Cleared only after the outcome is sent, so the body does not stay in memory as long as this
    // object does.
    mData.clear();
    mExpectedSize = 0;
}

void kxDownloadRequest::sendToClient(const std::string& identifier, const std::string& address, const std::string& path,
                                     int status)
{
    sendDownloadedMessageToClient(identifier, address, path, status);
}

void kxDownloadRequest::sendNotKeptToClient(const std::string& identifier, const std::string& address,
                                            const std::string& folder, int error)
{
    sendNotKeptMessageToClient(identifier, address, folder, error);
}

void sendNotKeptMessageToClient(const std::string& identifier, const std::string& address, const std::string& folder,
                                int error)
{
    if (viewerObj.browserObject())
        viewerObj.downloadNotKept(identifier.c_str(), address.c_str(), folder.c_str(), error);
}

void sendDownloadedMessageToClient(const std::string& identifier, const std::string& address, const std::string& path,
                                   int)
{
    if (!viewerObj.browserObject())
        return;
    // The facade must be done with the file when this returns, because it is deleted next. A
    // failure also passes here, recognisable by its empty path, since the status is not forwarded.
    viewerObj.streamAsFile(identifier.c_str(), address.c_str(), path.c_str());
    if (!path.empty())
        std::remove(path.c_str());
}

void kxBrowserDownload(const std::string& identifier, const std::string& address)
{
    auto request = CefRequest::Create();
    request->SetURL(address);
    request->SetMethod("GET");
    auto client = std::make_shared<kxDownloadRequest>(identifier, address);
    CefURLRequest::Create(request, client, nullptr);
}

void sendDownloadMessageToBrowser(const std::string& identifier, const std::string& address)
{
    // Checked when the task runs, not when it was posted, as the browser may have closed in
    // between.
    if (viewerObj.browserObject())
        kxBrowserDownload(identifier, address);
}

void kxBrowserDownloadRequest(const char* identifier, const char* address)
{
    if (!address || !*address)
        return;
    // The task outlives this call, so it needs copies rather than the caller's pointers. A null
    // identifier becomes empty text.
    std::string id = identifier ? identifier : "";
    std::string url = address;
    CefPostTask(TID_UI, [id, url] { sendDownloadMessageToBrowser(id, url); });
}
