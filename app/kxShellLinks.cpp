// The installed services of the shell and the locked session state of the web-service
// client.
#include "app/kxShellLinks.h"

namespace {
kxBrowserLink gNoBrowser;
kxViewerHostLink gNoHost;
kxWebServiceLink gNoWebService;
kxDownloadRegistryLink gNoDownloads;
kxBoothLink gNoBooth;
kxLogoLink gNoLogo;

kxShellLinks absentLinks() {
    return kxShellLinks{&gNoBrowser, &gNoHost, &gNoWebService, &gNoDownloads, &gNoBooth, &gNoLogo, nullptr, {}, {}};
}
} // namespace

kxShellLinks& kxLinks() {
    static kxShellLinks links = absentLinks();
    return links;
}

void kxResetLinks() { kxLinks() = absentLinks(); }

void kxClientState::setSecurityTicket(const std::string& ticket) {
    std::lock_guard<std::mutex> lock(mMutex);
    mState.securityTicket = ticket;
}

void kxClientState::setHostURL(const std::string& url) {
    std::lock_guard<std::mutex> lock(mMutex);
    mState.hostURL = url;
}

void kxClientState::setServerAdministrator(bool on) {
    std::lock_guard<std::mutex> lock(mMutex);
    mState.isServerAdministrator = on;
}

void kxClientState::setCompanyAdministrator(bool on) {
    std::lock_guard<std::mutex> lock(mMutex);
    mState.isCompanyAdministrator = on;
}

void kxClientState::setLoggedInUsername(const std::string& name) {
    std::lock_guard<std::mutex> lock(mMutex);
    mState.loggedInUsername = name;
}

void kxClientState::setLoggedInUserCompany(int company) {
    std::lock_guard<std::mutex> lock(mMutex);
    mState.loggedInUserCompany = company;
}

std::string kxClientState::securityTicket() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mState.securityTicket;
}

std::string kxClientState::hostURL() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mState.hostURL;
}

kxClientState::Snapshot kxClientState::snapshot() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mState;
}

void kxClientState::reset() {
    std::lock_guard<std::mutex> lock(mMutex);
    mState = Snapshot{};
}

kxClientState& kxGetClientState() {
    static kxClientState state;
    return state;
}
