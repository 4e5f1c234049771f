// Origins are compared as scheme, host and port, so "https://server" never matches
// "https://server.evil" or "http://server".
#include "app/kxSessionServer.h"

#include <algorithm>
#include <mutex>

namespace {
// Held for each read or write of sSessionOrigin below.
std::mutex sServerMutex;
std::string sSessionOrigin;
}

std::string kxUrlOrigin(const std::string& url) {
    std::string lowerUrl = url;
    std::transform(lowerUrl.begin(), lowerUrl.end(), lowerUrl.begin(), [](unsigned char c) { return std::tolower(c); });
    std::string scheme;
    if (lowerUrl.rfind("http://", 0) == 0) scheme = "http";
    else if (lowerUrl.rfind("https://", 0) == 0) scheme = "https";
    else return "";
    const size_t start = scheme.size() + 3;
    // Cutting here first keeps an "@" or ":443" in the path or query out of the steps below.
    size_t end = lowerUrl.find_first_of("/?#", start);
    std::string authority = lowerUrl.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Credentials before "@" are not part of the origin.
    if (size_t at = authority.rfind('@'); at != std::string::npos) authority = authority.substr(at + 1);
    if (authority.empty()) return "";
    const std::string defaultPort = scheme == "http" ? ":80" : ":443";
    if (authority.size() > defaultPort.size() &&
        authority.compare(authority.size() - defaultPort.size(), defaultPort.size(), defaultPort) == 0)
        authority.resize(authority.size() - defaultPort.size());
    return scheme + "://" + authority;
}

void kxSetSessionServer(const std::string& url) {
    std::lock_guard<std::mutex> lock(sServerMutex);
    // An address that is not http or https also yields the empty text, so it clears the recorded
    // server.
    sSessionOrigin = kxUrlOrigin(url);
}

bool kxIsSessionServerPage(const std::string& url) {
    const std::string origin = kxUrlOrigin(url);
    std::lock_guard<std::mutex> lock(sServerMutex);
    // Without the empty check, a non-web address would match while no server is recorded.
    return !origin.empty() && origin == sSessionOrigin;
}

std::string kxSessionServerOrigin() {
    std::lock_guard<std::mutex> lock(sServerMutex);
    // The returned copy is made before the lock is released.
    return sSessionOrigin;
}
