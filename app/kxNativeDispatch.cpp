// No bridge call is dispatched natively yet: every message falls through to the client.
#include "app/kxNativeDispatch.h"

bool indirectV8Handler_Execute(CefRefPtr<CefBrowser>, CefProcessId, CefRefPtr<CefProcessMessage>) {
    return false;
}
