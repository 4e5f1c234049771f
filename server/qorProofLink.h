// What the proof model needs from the viewer and its page: the page channel that runs the
// model's JavaScript calls, the notes and sign-off panels that take ids from the server,
// and the session user and sign-off model of the open proof. The viewer instance
// implements it; tests use a recording stand-in.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class qorPendingAdditions;
class qorPendingUpdates;
class qorProofNote;
class qorProofSignoff;

class qorProofLink {
public:
    virtual ~qorProofLink() = default;
    // Runs a JavaScript text in the page's main frame; does nothing without a page.
    virtual void callJavaScriptV6(const std::string& script) = 0;
    // The same, saying whether the page took the program (false without a page channel).
    virtual bool runJavaScript(const std::string& script)
    {
        callJavaScriptV6(script);
        return true;
    }
    // The notes panel gives the note the server's id (and renames its item).
    virtual void assignProofNoteID(qorProofNote& note, int32_t id) = 0;
    // The sign-off panel gives the sign-off the server's id.
    virtual void assignProofSignoffID(qorProofSignoff& signoff, int32_t id) = 0;
    // The user name of the open proof's session.
    virtual std::string sessionUsername() const = 0;
    // The open proof's server preferences' sign-off model ("5.x", "6.2" …).
    virtual std::string signoffModel() const = 0;

    // The notes and sign-offs sent through this proof's page and waiting for their server
    // ids: one queue for every image of the proof, in send order (qorProofImage.h).
    std::shared_ptr<qorPendingAdditions> mAdditions;
    // The note changes sent through this proof's page and not yet seen in the server's copy.
    std::shared_ptr<qorPendingUpdates> mUpdates;
};

// Process-wide values the description reader hands on: the server's build code, the
// security ticket, the administrator flags, the production-manager flag of the list
// actions, and the translations to load. The web-service client installs its own.
class qorProofSessionHooks {
public:
    virtual ~qorProofSessionHooks() = default;
    virtual void setServerVersion(const std::string& version) = 0;
    virtual void setSecurityTicket(const std::string& ticket) = 0;
    virtual void setServerAdministrator(bool flag) = 0;
    virtual void setCompanyAdministrator(bool flag) = 0;
    virtual void setUserIsProductionManager(bool flag) = 0;
    virtual void loadTranslations(const std::string& language) = 0;
};

// The hooks in use; never null. Installing null puts the built-in store back.
qorProofSessionHooks& proofSessionHooks();
void setProofSessionHooks(qorProofSessionHooks* hooks);

// The built-in store: keeps the values, loads translations through the foundation.
class qorProofSessionValues : public qorProofSessionHooks {
public:
    void setServerVersion(const std::string& version) override { serverVersion = version; }
    void setSecurityTicket(const std::string& ticket) override { securityTicket = ticket; }
    void setServerAdministrator(bool flag) override { isServerAdministrator = flag; }
    void setCompanyAdministrator(bool flag) override { isCompanyAdministrator = flag; }
    void setUserIsProductionManager(bool flag) override { userIsProductionManager = flag; }
    void loadTranslations(const std::string& language) override;

    std::string serverVersion;
    std::string securityTicket;
    bool isServerAdministrator = false;
    bool isCompanyAdministrator = false;
    bool userIsProductionManager = false;
};
