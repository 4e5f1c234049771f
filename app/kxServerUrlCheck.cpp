// The reachability check of a proof server.
#include "app/kxServerUrlCheck.h"

#include "app/kxDownloadRequest.h"
#include "app/kxSavedServers.h"
#include "app/kxShellPaths.h"

#include <cstdio>
#include <fstream>
#include <memory>

namespace {

std::string gCheckAddress;

// The check's request: its outcome goes to the browser that asked, not to the viewer's
// downloads.
class kxUrlCheckRequest : public kxDownloadRequest {
public:
    kxUrlCheckRequest(const std::string& address, CefRefPtr<CefBrowser> browser)
        : kxDownloadRequest("urlCheck", address), mBrowser(std::move(browser))
    {}
    void sendToClient(const std::string& /*identifier*/, const std::string& address, const std::string& path,
                      int /*status*/) override
    {
        kxUrlCheckOutcome(mBrowser, address, path);
    }

private:
    CefRefPtr<CefBrowser> mBrowser;
};

} // namespace

std::string kxUrlCheckAddress() { return gCheckAddress; }

void kxStartUrlCheck(const std::string& address, CefRefPtr<CefBrowser> browser)
{
    gCheckAddress = kxGetUrlBaseAddressWithProtocol(address) + "/ZevozOdidir/images/Empty Folder.png";
    auto request = CefRequest::Create();
    request->SetURL(gCheckAddress);
    request->SetMethod("GET");
    CefURLRequest::Create(request, std::make_shared<kxUrlCheckRequest>(gCheckAddress, std::move(browser)), nullptr);
}

void kxUrlCheckOutcome(CefRefPtr<CefBrowser> browser, const std::string& checkAddress, const std::string& path)
{
    bool passed = false;
    if (!path.empty()) {
        char first = 0;
        {
            std::ifstream body(path, std::ios::binary);
            passed = static_cast<bool>(body.get(first)) && first != '<';
        }
        std::remove(path.c_str());
    }
    if (passed)
        kxLoadUrl(browser, checkAddress);
    else
        kxFailedUrl(browser, checkAddress);
}

void kxLoadUrl(CefRefPtr<CefBrowser> browser, const std::string& address)
{
    if (!browser)
        return;
    const std::string server = kxGetUrlBaseAddressWithProtocol(address);
    browser->GetMainFrame()->LoadURL(server);
    private_kxSaveURL(server, "startup.txt");
}

void kxFailedUrl(CefRefPtr<CefBrowser> browser, const std::string& address)
{
    fprintf(stderr, "failed url=%s\n", address.c_str());
    if (browser)
        browser->GetMainFrame()->LoadURL("file://" + kxGetAppResourcesPath() + "/error.htm");
}
