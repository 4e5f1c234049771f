// The locked session state of the proof-server client.
#include "server/kxClientState.h"

void kxClientState::setSecurityTicket(const std::string& ticket)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mState.securityTicket = ticket;
}

void kxClientState::setHostURL(const std::string& url)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mState.hostURL = url;
}

void kxClientState::setServerAdministrator(bool on)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mState.isServerAdministrator = on;
}

void kxClientState::setCompanyAdministrator(bool on)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mState.isCompanyAdministrator = on;
}

void kxClientState::setLoggedInUsername(const std::string& name)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mState.loggedInUsername = name;
}

void kxClientState::setLoggedInUserCompany(int company)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mState.loggedInUserCompany = company;
}

std::string kxClientState::securityTicket() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mState.securityTicket;
}

std::string kxClientState::hostURL() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mState.hostURL;
}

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
    static kxClientState state;
    return state;
}
