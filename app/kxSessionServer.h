// The proof server of the session: pages of its origin may save downloads.
#pragma once

#include <string>

// "scheme://host[:port]" in lower case for http and https addresses; empty otherwise.
std::string kxUrlOrigin(const std::string& url);
// Records the server of the session (any address on it); an empty text forgets it.
void kxSetSessionServer(const std::string& url);
// True when the address lies on the session's server.
bool kxIsSessionServerPage(const std::string& url);
// The session's server as kxUrlOrigin gives it; empty when none is recorded.
std::string kxSessionServerOrigin();
