// The proof-server client's session state (ticket, host, administrator flags, user name
// and company): the bridge writes it on the main thread and the linked-call and upload
// workers read it, so every access takes the lock.
#pragma once

#include <mutex>
#include <string>

class kxClientState {
public:
    struct Snapshot {
        std::string securityTicket;
        std::string hostURL;
        bool isServerAdministrator = false;
        bool isCompanyAdministrator = false;
        std::string loggedInUsername;
        int loggedInUserCompany = 0;
    };

    void setSecurityTicket(const std::string& ticket);
    void setHostURL(const std::string& url);
    void setServerAdministrator(bool on);
    void setCompanyAdministrator(bool on);
    void setLoggedInUsername(const std::string& name);
    void setLoggedInUserCompany(int company);

    std::string securityTicket() const;
    std::string hostURL() const;
    Snapshot snapshot() const;
    void reset();

private:
    // One field of the state written under the lock.
    template <class Field, class Value>
    void put(Field Snapshot::*field, const Value& value)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mState.*field = value;
    }

    // One field of the state read under the lock.
    template <class Field>
    Field got(Field Snapshot::*field) const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mState.*field;
    }

    mutable std::mutex mMutex;
    Snapshot mState;
};

// The one session state of the process.
kxClientState& kxGetClientState();
