// The reachability check of a proof server before its address is opened: a small image
// every proof server serves is fetched; the server's pages open when it arrives, the
// client's error page when it does not.
#pragma once

#include "platform/webkit/cefLayer.h"

#include <string>

// The address of the image of the last check ("" before any); replaced by each check.
std::string kxUrlCheckAddress();
// Starts the check of a server address (the "/spa" page address is fine): the request
// "urlCheck" of the server's "/ZevozOdidir/images/Empty Folder.png". Its outcome calls
// kxLoadUrl or kxFailedUrl with the check address on a later main-loop pass.
void kxStartUrlCheck(const std::string& address, CefRefPtr<CefBrowser> browser);
// The outcome of a check request: the downloaded body's file, "" when the request failed.
// A missing body or one that begins with "<" (an HTML page instead of the image) fails.
void kxUrlCheckOutcome(CefRefPtr<CefBrowser> browser, const std::string& checkAddress, const std::string& path);
// A passed check: the browser loads the server's address (scheme, host and port), which
// is saved first in "startup.txt". Nothing without a browser.
void kxLoadUrl(CefRefPtr<CefBrowser> browser, const std::string& address);
// A failed check: the browser shows the client's error page.
void kxFailedUrl(CefRefPtr<CefBrowser> browser, const std::string& address);
