// The locked session state of the proof-server client.
#include "server/kxClientState.h"

// Each setter names its field by a member pointer and leaves the locking to put(). Two setter
// calls are two separate locks, so a reader may see the state between them.
void kxClientState::setSecurityTicket(const std::string& ticket) { put(&Snapshot::securityTicket, ticket); }

void kxClientState::setHostURL(const std::string& url) { put(&Snapshot::hostURL, url); }

void kxClientState::setServerAdministrator(bool on) { put(&Snapshot::isServerAdministrator, on); }

void kxClientState::setCompanyAdministrator(bool on) { put(&Snapshot::isCompanyAdministrator, on); }

void kxClientState::setLoggedInUsername(const std::string& name) { put(&Snapshot::loggedInUsername, name); }

void kxClientState::setLoggedInUserCompany(int company) { put(&Snapshot::loggedInUserCompany, company); }

std::string kxClientState::securityTicket() const { return got(&Snapshot::securityTicket); }

std::string kxClientState::hostURL() const { return got(&Snapshot::hostURL); }

// Copies all fields under one lock. Use it for values that must belong together, such as ticket
// and host, since a write can fall between two single getters.
kxClientState::Snapshot kxClientState::snapshot() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mState;
}

void kxClientState::reset()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mState = Snapshot{};
}

kxClientState& kxGetClientState()
{
    // Built on the first call; the language makes this initialisation thread-safe.
    static kxClientState state;
    return state;
}
