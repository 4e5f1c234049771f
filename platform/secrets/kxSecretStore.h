// The platform's credential store: one password per server key and user name, kept by
// the desktop's Secret Service. Nothing here ever writes a password to a file.
#pragma once

#include <string>

enum class kxSecretResult {
    ok,        // stored, or found
    notFound,  // the service answered and holds no such password
    noService, // no Secret Service answered: nothing was stored
    failed     // the service answered with an error
};

// Stores (or replaces) the password of a user on a server.
kxSecretResult kxSecretStoreSave(const std::string& serverKey, const std::string& user, const std::string& password);
// Looks the password up; `password` is emptied unless the answer is ok.
kxSecretResult kxSecretStoreLookup(const std::string& serverKey, const std::string& user, std::string& password);
// Removes the password of a user on a server (ok also when there was none).
kxSecretResult kxSecretStoreRemove(const std::string& serverKey, const std::string& user);
// The text of a result, for the log lines of the callers.
const char* kxSecretResultText(kxSecretResult result);
