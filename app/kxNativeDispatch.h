// Native side of the bridge: turns each forwarded page call into work of the facade,
// the web-service client, the widget receivers and the viewer runtime host.
#pragma once

#include "platform/webkit/cefLayer.h"

#include <string>
#include <vector>

// Handles a forwarded bridge call from the page; true when its name is one of the
// table's (exact, case-sensitive), false otherwise.
bool indirectV8Handler_Execute(CefRefPtr<CefBrowser> browser, CefProcessId source,
                               CefRefPtr<CefProcessMessage> message);

// Every name the dispatcher answers, in table order.
std::vector<std::string> kxNativeDispatchNames();
