// Entry of the native side of the bridge for forwarded page calls.
#pragma once

#include "platform/webkit/cefLayer.h"

// Handles a forwarded bridge call from the page; true when it was one.
bool indirectV8Handler_Execute(CefRefPtr<CefBrowser> browser, CefProcessId source,
                               CefRefPtr<CefProcessMessage> message);
