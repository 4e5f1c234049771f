// The proof server of the session: pages of its origin may save downloads.
#pragma once

#include <string>

// "scheme://host[:port]" for http and https addresses, scheme and host in lower case and
// the scheme's default port left out; empty for any other address or one GLib's URI
// parser refuses.
std::string kxUrlOrigin(const std::string& url);
// The host of an address as GLib's URI parser reads it (an IPv6 literal without its
// brackets); empty when there is none.
std::string kxUrlHost(const std::string& url);
// The one check of "same origin": true when the address is an http or https address
// whose origin is `origin` (a kxUrlOrigin form). An empty origin matches nothing.
bool kxIsSameOrigin(const std::string& url, const std::string& origin);
// Records the server of the session (any address on it); an empty text forgets it.
void kxSetSessionServer(const std::string& url);
// True when the address lies on the session's server (kxIsSameOrigin with its origin).
bool kxIsSessionServerPage(const std::string& url);
// The session's server as kxUrlOrigin gives it; empty when none is recorded.
std::string kxSessionServerOrigin();
// Why a page may not name `server` as the proof server of the viewer it starts; empty when it
// may. The proof server is an https address of the page's own origin (for a page without an
// http or https origin, such as a resource page or none known, the session's server when one
// is recorded): a page cannot point the viewer at a local folder, at plain http or at another
// server.
std::string kxProofServerRefusal(const std::string& server, const std::string& pageUrl);
