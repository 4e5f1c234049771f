// Entry of "Lumivane Client Helper": WebKit calls it once in each web process it starts,
// with the text the main program handed over (where to reach it).
#include "helper/simpleAppRenderer.h"
#include "platform/webextension/cefRenderLayer.h"

extern "C" __attribute__((visibility("default"))) void webkit_web_extension_initialize_with_user_data(
    void* extension, const void* userData)
{
    auto app = std::make_shared<SimpleAppRenderer>();
    appendLog("session.log", "Helper\n");
    kxRunWebExtension(extension, userData, app);
}
