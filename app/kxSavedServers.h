// The proof servers the user saved ("startup.txt"), the saved log-ins
// ("startup_creds.txt" for server and user name, the desktop's credential store for
// the password) and the address rules that tell one server from another.
#pragma once

#include "platform/webkit/cefLayer.h"

#include <string>
#include <vector>

// Address parts; tests work on a lowercase copy, results keep the address's case.
std::string kxGetProtocol(const std::string& address);
std::string kxGetUrlBaseAddress(const std::string& address);
std::string kxGetUrlBaseAddressWithProtocol(const std::string& address);
std::string url4Test(const std::string& address);

// Saved lists in the per-user folder: entries separated by "|", newest first.
std::vector<std::string> private_kxGetSavedUrls(const std::string& fileName);
// Adds the entry first and drops the entries of the same server: the same comparison
// key without separator, the same text before the separator with one.
void private_kxSaveURL(const std::string& entry, const std::string& fileName, char separator = '\0');
// Drops every entry exactly equal to the text.
void private_kxDeleteURL(const std::string& entry, const std::string& fileName);

// The key of a saved log-in: scheme, host and port of the server ("https://host:8443").
std::string kxCredentialKey(const std::string& serverAddress);
// "user*password" of the log-in saved for the server, or "" (also when the store holds
// no password for it, or no store answers).
std::string kxGetSavedCredentialForIP(const std::string& serverAddress);
// Saves the log-in: the user name in "startup_creds.txt", the password in the store.
// False (and nothing saved) when the store cannot keep the password or the texts
// cannot be stored ("*" or "|" in them).
bool kxSaveCredentialForIP(const std::string& serverAddress, const std::string& user, const std::string& password);
// Moves passwords written by older versions into the store and rewrites
// "startup_creds.txt" without them. Run at start and before every log-in look-up.
void kxMigrateSavedPasswords();

// Opens a server address in the browser's main frame ("/spa" added when missing); with
// check, the server is checked first and its address opens only when it answers
// (kxServerUrlCheck.h).
void kxIsServerURLValid(const std::string& address, CefRefPtr<CefBrowser> browser, bool check);
