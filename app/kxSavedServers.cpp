// Saved servers and log-ins of the start page.
#include "app/kxSavedServers.h"

#include "app/bridge/kxBridgeTable.h"
#include "app/kxServerUrlCheck.h"
#include "app/bridge/kxSessionServer.h"
#include "app/kxShellPaths.h"
#include "foundation/ApplicationServices.h"
#include "foundation/logz.h"
#include "foundation/utils.h"
#include "platform/secrets/kxSecretStore.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

logz gMigration("Migration");

std::string joinEntries(const std::vector<std::string>& entries)
{
    std::string text;
    for (const auto& e : entries) {
        if (!text.empty() || &e != &entries.front())
            text += '|';
        text += e;
    }
    return text;
}

void writeList(const std::string& fileName, const std::vector<std::string>& entries)
{
    const std::string path = makeUserTempPath(fileName);
    if (!ApplicationServices::writeTextFile(path.c_str(), joinEntries(entries)))
        gMigration.printf("cannot write %s\n", path.c_str());
}

const char* const kCredsFile = "startup_creds.txt";

} // namespace

std::string kxGetProtocol(const std::string& address)
{
    const std::string low = lowerCase(address);
    const size_t sep = low.find("://");
    if (low.rfind("http", 0) == 0 && sep != std::string::npos)
        return address.substr(0, sep + 3);
    return "http://";
}

std::string kxGetUrlBaseAddress(const std::string& address)
{
    const std::string low = lowerCase(address);
    std::string base = address;
    if (size_t p = low.find("://www."); p != std::string::npos)
        base = address.substr(p + 7);
    else if (size_t q = low.find("://"); q != std::string::npos)
        base = address.substr(q + 3);
    if (size_t slash = base.find('/'); slash != std::string::npos)
        base.resize(slash);
    return base;
}

std::string kxGetUrlBaseAddressWithProtocol(const std::string& address)
{
    if (address == "localhost")
        return address;
    return kxGetProtocol(address) + kxGetUrlBaseAddress(address);
}

std::string url4Test(const std::string& address) { return kxGetUrlBaseAddressWithProtocol(lowerCase(address)); }

std::vector<std::string> private_kxGetSavedUrls(const std::string& fileName)
{
    gMigration.printf("lets get the saved URLs\n");
    std::string text;
    ApplicationServices::readTextFile(makeUserTempPath(fileName).c_str(), text);
    if (text.empty())
        return {};
    return uiUtils::split(text, '|');
}

void private_kxSaveURL(const std::string& entry, const std::string& fileName, char separator)
{
    if (entry.empty())
        return;
    auto serverOf = [separator](const std::string& e) {
        return separator ? e.substr(0, e.find(separator)) : url4Test(e);
    };
    const std::string server = serverOf(entry);
    std::vector<std::string> entries{entry};
    for (const auto& e : private_kxGetSavedUrls(fileName))
        if (serverOf(e) != server)
            entries.push_back(e);
    writeList(fileName, entries);
}

void private_kxDeleteURL(const std::string& entry, const std::string& fileName)
{
    if (entry.empty())
        return;
    auto entries = private_kxGetSavedUrls(fileName);
    std::erase(entries, entry);
    writeList(fileName, entries);
}

std::string kxCredentialKey(const std::string& serverAddress) { return kxSavedServerOrigin(serverAddress); }

void kxMigrateSavedPasswords()
{
    auto entries = private_kxGetSavedUrls(kCredsFile);
    bool changed = false;
    for (auto& e : entries) {
        const size_t first = e.find('*');
        if (first == std::string::npos)
            continue;
        const size_t second = e.find('*', first + 1);
        if (second == std::string::npos)
            continue;
        const std::string key = e.substr(0, first), user = e.substr(first + 1, second - first - 1);
        const kxSecretResult stored = kxSecretStoreSave(key, user, e.substr(second + 1));
        if (stored != kxSecretResult::ok)
            gMigration.printf("a saved password of %s could not be moved to the credential store (%s); "
                              "it is no longer kept\n",
                              key.c_str(), kxSecretResultText(stored));
        e = key + "*" + user; // never again in the file, stored or not
        changed = true;
    }
    if (changed)
        writeList(kCredsFile, entries);
}

namespace {

// Log-ins saved by older versions are keyed by host and port only; the servers of
// sessions are reached over https, so such a key stands for its https origin.
bool keyMatches(const std::string& entryKey, const std::string& key)
{
    if (entryKey == key)
        return true;
    if (entryKey.find("://") != std::string::npos)
        return false;
    return kxCredentialKey("https://" + entryKey) == key;
}

} // namespace

std::string kxGetSavedCredentialForIP(const std::string& serverAddress)
{
    const std::string key = kxCredentialKey(serverAddress);
    if (key.empty())
        return "";
    kxMigrateSavedPasswords();
    for (const auto& e : private_kxGetSavedUrls(kCredsFile)) {
        const size_t star = e.find('*');
        if (star == std::string::npos || !keyMatches(e.substr(0, star), key))
            continue;
        const std::string user = e.substr(star + 1);
        std::string password;
        const kxSecretResult found = kxSecretStoreLookup(e.substr(0, star), user, password);
        if (found != kxSecretResult::ok) {
            if (found != kxSecretResult::notFound)
                gMigration.printf("the saved log-in of %s has no password here: %s\n", key.c_str(),
                                  kxSecretResultText(found));
            return "";
        }
        return user + "*" + password;
    }
    return "";
}

bool kxSaveCredentialForIP(const std::string& serverAddress, const std::string& user, const std::string& password)
{
    const std::string key = kxCredentialKey(serverAddress);
    // "*" and "|" separate the file's fields and entries.
    if (key.empty() || user.find_first_of("*|") != std::string::npos) {
        gMigration.printf("log-in not saved: the server or user name cannot be stored\n");
        return false;
    }
    kxMigrateSavedPasswords();
    const kxSecretResult stored = kxSecretStoreSave(key, user, password);
    if (stored != kxSecretResult::ok) {
        gMigration.printf("log-in of %s not saved: %s\n", key.c_str(), kxSecretResultText(stored));
        return false;
    }
    // A log-in of an older version for the same server goes with the new one.
    auto entries = private_kxGetSavedUrls(kCredsFile);
    std::vector<std::string> kept{key + "*" + user};
    for (const auto& e : entries) {
        const size_t star = e.find('*');
        if (star != std::string::npos && keyMatches(e.substr(0, star), key))
            continue;
        kept.push_back(e);
    }
    writeList(kCredsFile, kept);
    return true;
}

void kxIsServerURLValid(const std::string& address, CefRefPtr<CefBrowser> browser, bool check)
{
    std::string a = address;
    if (a.size() >= 6 && lowerCase(a.substr(a.size() - 4)) != "/spa")
        a += "/spa";
    if (check) {
        kxStartUrlCheck(a, browser);
        return;
    }
    fprintf(stderr, "already found to be valid url, go:%s\n", a.c_str());
    fprintf(stderr, "already found to be valid url\n");
    if (browser)
        browser->GetMainFrame()->LoadURL(a);
}
