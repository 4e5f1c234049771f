// Passwords of saved log-ins in the Secret Service (libsecret, synchronous calls).
#include "platform/secrets/kxSecretStore.h"

#include <libsecret/secret.h>

#include <cstdio>

namespace {

const SecretSchema* loginSchema()
{
    static const SecretSchema schema = {"org.lumivane.Client.Login",
                                        SECRET_SCHEMA_NONE,
                                        {
                                            {"server", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                        },
                                        0,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    return &schema;
}

// A missing session bus or a bus without the service both mean: no store here.
kxSecretResult failure(GError* error, const char* what)
{
    const bool absent = error && (error->domain == G_IO_ERROR || error->domain == G_DBUS_ERROR ||
                                  g_error_matches(error, SECRET_ERROR, SECRET_ERROR_NO_SUCH_OBJECT));
    fprintf(stderr, "credential store: %s failed: %s\n", what, error ? error->message : "unknown error");
    if (error)
        g_error_free(error);
    return absent ? kxSecretResult::noService : kxSecretResult::failed;
}

} // namespace

kxSecretResult kxSecretStoreSave(const std::string& serverKey, const std::string& user, const std::string& password)
{
    GError* error = nullptr;
    const std::string label = "Lumivane Client log-in " + user + " on " + serverKey;
    const gboolean stored =
        secret_password_store_sync(loginSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(), password.c_str(), nullptr,
                                   &error, "server", serverKey.c_str(), "user", user.c_str(), nullptr);
    if (!stored || error)
        return failure(error, "saving a password");
    return kxSecretResult::ok;
}

kxSecretResult kxSecretStoreLookup(const std::string& serverKey, const std::string& user, std::string& password)
{
    password.clear();
    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync(loginSchema(), nullptr, &error, "server", serverKey.c_str(), "user",
                                               user.c_str(), nullptr);
    if (error)
        return failure(error, "looking a password up");
    if (!found)
        return kxSecretResult::notFound;
    password = found;
    secret_password_free(found);
    return kxSecretResult::ok;
}

kxSecretResult kxSecretStoreRemove(const std::string& serverKey, const std::string& user)
{
    GError* error = nullptr;
    secret_password_clear_sync(loginSchema(), nullptr, &error, "server", serverKey.c_str(), "user", user.c_str(),
                               nullptr);
    if (error)
        return failure(error, "removing a password");
    return kxSecretResult::ok;
}

const char* kxSecretResultText(kxSecretResult result)
{
    switch (result) {
    case kxSecretResult::ok: return "ok";
    case kxSecretResult::notFound: return "no such password";
    case kxSecretResult::noService: return "no Secret Service answers";
    case kxSecretResult::failed: return "the Secret Service failed";
    }
    return "";
}
