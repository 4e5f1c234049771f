// Origins are compared as scheme, host and port, so "https://server" never matches
// "https://server.evil" or "http://server". Addresses are read by GLib's URI parser,
// never taken apart by hand.
#include "app/bridge/kxSessionServer.h"

#include <glib.h>

#include <mutex>

namespace {
std::mutex sServerMutex;
std::string sSessionOrigin;

// The parsed address, or null when GLib cannot read it as one.
GUri* parseUri(const std::string& url)
{
    if (url.empty())
        return nullptr;
    return g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
}
} // namespace

std::string kxUrlOrigin(const std::string& url)
{
    // A browser reads a backslash as "/" and drops blanks and control characters where GLib keeps
    // them in the host or user part: such a text has no origin both would agree on.
    for (const char c : url)
        if (c == '\\' || static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
            return "";
    GUri* uri = parseUri(url);
    if (!uri)
        return "";
    std::string origin;
    const std::string scheme = g_uri_get_scheme(uri); // always in lower case
    const char* host = g_uri_get_host(uri);
    if ((scheme == "http" || scheme == "https") && host && host[0]) {
        gchar* lowerHost = g_ascii_strdown(host, -1);
        // An IPv6 literal comes back without its brackets.
        const bool ipv6 = std::string(lowerHost).find(':') != std::string::npos;
        origin = scheme + "://" + (ipv6 ? "[" + std::string(lowerHost) + "]" : std::string(lowerHost));
        g_free(lowerHost);
        const int port = g_uri_get_port(uri);
        const int defaultPort = scheme == "http" ? 80 : 443;
        if (port >= 0 && port != defaultPort)
            origin += ":" + std::to_string(port);
    }
    g_uri_unref(uri);
    return origin;
}

std::string kxUrlHost(const std::string& url)
{
    GUri* uri = parseUri(url);
    if (!uri)
        return "";
    const char* host = g_uri_get_host(uri);
    std::string out = host ? host : "";
    g_uri_unref(uri);
    return out;
}

bool kxIsSameOrigin(const std::string& url, const std::string& origin)
{
    if (origin.empty())
        return false;
    const std::string own = kxUrlOrigin(url);
    return !own.empty() && own == origin;
}

void kxSetSessionServer(const std::string& url)
{
    std::lock_guard<std::mutex> lock(sServerMutex);
    sSessionOrigin = kxUrlOrigin(url);
}

bool kxIsSessionServerPage(const std::string& url) { return kxIsSameOrigin(url, kxSessionServerOrigin()); }

std::string kxSessionServerOrigin()
{
    std::lock_guard<std::mutex> lock(sServerMutex);
    return sSessionOrigin;
}

std::string kxProofServerRefusal(const std::string& server, const std::string& pageUrl)
{
    const std::string origin = kxUrlOrigin(server);
    if (origin.compare(0, 8, "https://") != 0)
        return "The proof server \"" + server + "\" is not an https address.";
    std::string own = kxUrlOrigin(pageUrl);
    if (own.empty())
        own = kxSessionServerOrigin();
    if (!own.empty() && own != origin)
        return "The proof server \"" + server + "\" is not the server of the page that named it (" + own + ").";
    return "";
}
