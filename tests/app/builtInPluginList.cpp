// A test entry linked as the program is (lumivane_program) that starts as the program
// does and lists, one name a line, the plug-ins its catalogues find in a folder:
//   lumivane-client-plugin-list <route> <folder>
// Routes: "sensors" - the calibrator's instrument listing (direct drivers by description
// folder, then built-in plug-ins by bundle name); "instruments" and "monitors" - the
// hosted plug-ins, bound to their implementations by manifest name.
#include "QOR_Instruments/UUPluginInstrument.h"
#include "QOR_Instruments/instrument.h"
#include "QOR_Instruments/instrumentHosting.h"
#include "QOR_Monitors/UUPluginMonitor.h"
#include "QOR_Monitors/monitorHosting.h"
#include "app/main/programStart.h"
#include "foundation/Plugins/UUPluginMgr.h"

#include <cstdio>
#include <string>

namespace {

// The calibrator's code for its plug-in managers.
const char* const kAppCode = "*VQTM*";

void printListed(UUPluginMgr& manager)
{
    for (short i = 0;; ++i) {
        UUPlugin* plugin = manager.mFindPluginByIndex(i);
        if (!plugin)
            break;
        std::printf("%s\n", plugin->mGetRecord() ? plugin->mGetRecord()->uiName : "");
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s sensors|instruments|monitors <folder>\n", argv[0]);
        return 2;
    }
    lumivaneProgramStart();
    const std::string route = argv[1];
    const std::string folder = argv[2];
    UUPluginMgr manager;
    manager.mSetAppCode(kAppCode);
    if (route == "sensors") {
        for (instrument* driver : instrument::enumerateSupportedInstruments(folder))
            std::printf("%s\n", driver->uiname().c_str());
        instrument::releaseInstruments();
        manager.mSetPluginCallback(sensorsPluginCallback);
        UUPluginInstrument prototype;
        manager.mListPluginsSimple(folder.c_str(), &prototype);
    } else if (route == "instruments") {
        manager.mSetPluginCallback(sensorsPluginCallback);
        UUPluginInstrument prototype;
        manager.mListPlugins(folder.c_str(), &prototype);
    } else if (route == "monitors") {
        manager.mSetPluginCallback(monitorsPluginCallback);
        UUPluginMonitor prototype;
        manager.mListPlugins(folder.c_str(), &prototype);
    } else {
        std::fprintf(stderr, "unknown route %s\n", route.c_str());
        return 2;
    }
    printListed(manager);
    std::fflush(stdout);
    return 0;
}
