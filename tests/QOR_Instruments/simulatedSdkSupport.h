// Test support for the vendor-library instruments: points a layer at a simulated library
// (or at none) and reaches its script, and lists instrument bundles with the plug-in
// manager as the calibrator does.
#pragma once

#include <deque>
#include <memory>
#include <vector>
#include <string>

#include "QOR_Instruments/UUPluginInstrument.h"
#include "QOR_Instruments/UUPluginInstrument_SDK.h"
#include "foundation/Plugins/UUPluginMgr.h"
#include "platform/vendorsdk/vendorSdk.h"
#include "simsdk/simScript.h"
#include "support/testSupport.h"

namespace simsdk {

// The path of a simulated library built by the suite ("simxrite" -> bin/libsimxrite.so).
std::string libraryPath(const std::string& target);

// Points the layer at the simulated library, loads it, and returns the named script of
// that library, reset. Fails the test (fatally) when it cannot be loaded.
Script& useSimulated(vendorSdk& sdk, const std::string& target, const char* scriptName);
// Points the layer at a library that does not exist.
void useMissing(vendorSdk& sdk);

// A plug-ins folder with one instrument bundle, listed by a plug-in manager through the
// calibrator's host callback, as the calibrator lists its instruments.
class PluginFolder {
public:
    // bundleName picks the built-in plug-in ("i1Pro 2.bundle"); pluginName is the
    // manifest's name, which binds the implementation ("EyeOnePro2").
    PluginFolder(const std::string& bundleName, const std::string& pluginName,
                 const std::string& extraFile = std::string(), const std::string& extraText = std::string());
    ~PluginFolder();
    // The implementation object the calibrator drives; null when the bundle was not listed.
    UUPluginInstrument* instrument() const { return mInstrument; }
    UUPluginInstrument* host() const { return mHost; }
    UTPlugin_data* record() const { return mHost ? mHost->mGetRecord() : nullptr; }
    const std::string& bundleFolder() const { return mBundleFolder; }

private:
    lumivane_test::TempDir mTemp;
    std::unique_ptr<UUPluginMgr> mManager;
    UUPluginInstrument* mHost = nullptr;
    UUPluginInstrument* mInstrument = nullptr;
    std::string mBundleFolder;
};

// A host callback standing in for the calibrator's: records every callback kind and the
// title of every prompt, answers prompts from a queue (then with defaultAnswer), and can
// answer polls with "interrupt" or set the abort flag after some polls.
struct HostScript {
    std::vector<long> kinds;
    std::vector<std::string> prompts;
    std::deque<int32_t> answers;
    int32_t defaultAnswer = 2;
    bool interruptPolls = false;
    int abortAfterPolls = -1; // -1: never
    int polls = 0;

    // Installs this script as the callback of the implementation's record.
    void install(UUPluginInstrument* instrument);
    static HostScript* sCurrent;
};

// A plug-in of class Plugin listed from its bundle, with its record and a host callback
// installed on it, as a fixture drives it the way the calibrator does.
template <class Plugin>
struct ListedPlugin {
    // Lists the bundle (see PluginFolder); fails the test (fatally) when its implementation
    // is not a Plugin.
    void list(const std::string& bundleName, const std::string& pluginName)
    {
        folder = std::make_unique<PluginFolder>(bundleName, pluginName);
        plugin = dynamic_cast<Plugin*>(folder->instrument());
        ASSERT_NE(plugin, nullptr);
        record = plugin->mGetInstrumentRecord();
        host.install(plugin);
    }
    // Points the layer at the simulated library (see useSimulated), lets the library's
    // pauses pass at once and lists the bundle; answers the library's script.
    Script* listOverSimulated(vendorSdk& sdk, const std::string& target, const char* scriptName,
                              const std::string& bundleName, const std::string& pluginName)
    {
        instrumentWait = [](long) {};
        Script* script = &useSimulated(sdk, target, scriptName);
        list(bundleName, pluginName);
        return script;
    }

    std::unique_ptr<PluginFolder> folder;
    Plugin* plugin = nullptr;
    UTInstrument_data* record = nullptr;
    HostScript host;
};

} // namespace simsdk
