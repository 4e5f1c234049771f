// Simulated vendor libraries and instrument bundles for the instrument tests.
#include "simulatedSdkSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <vector>

#include "QOR_Instruments/instrumentHosting.h"
#include "QOR_Instruments/instrumentPlugins.h"

namespace simsdk {

std::string libraryPath(const std::string& target)
{
    return (lumivane_test::binDir() / ("lib" + target + ".so")).string();
}

Script& useSimulated(vendorSdk& sdk, const std::string& target, const char* scriptName)
{
    // Held open for the whole run, so that a layer unloading its library (as plug-ins do
    // when disposed) never takes the script away from under the test.
    static std::map<std::string, std::unique_ptr<vendorLibrary>> keepers;
    auto& keeper = keepers[target];
    if (!keeper)
        keeper = std::make_unique<vendorLibrary>(std::vector<std::string>{libraryPath(target)});
    sdk.setLibraryNames({libraryPath(target)});
    const bool loaded = sdk.load();
    EXPECT_TRUE(loaded) << sdk.loadError();
    if (!loaded)
        throw std::runtime_error("simulated library not loaded: " + sdk.loadError());
    auto find = sdk.library()->routine<Script* (*)(const char*)>("simsdk_script");
    Script* script = find ? find(scriptName) : nullptr;
    if (!script)
        throw std::runtime_error(std::string("no script ") + scriptName);
    script->reset();
    return *script;
}

void useMissing(vendorSdk& sdk) { sdk.setLibraryNames({"liblumivane-no-such-vendor-sdk.so"}); }

PluginFolder::PluginFolder(const std::string& bundleName, const std::string& pluginName, const std::string& extraFile,
                           const std::string& extraText)
{
    const std::string bundle = "Instruments/" + bundleName + ".bundle";
    std::filesystem::create_directories(mTemp.path() / bundle);
    mTemp.write(bundle + "/Manifest.txt", "Name = " + pluginName + "\nUIName = " + pluginName + "\n");
    if (!extraFile.empty())
        mTemp.write(bundle + "/" + extraFile, extraText);
    mBundleFolder = (mTemp.path() / bundle).string() + "/";
    registerInstrumentPlugins(); // as the client does at start
    mManager = std::make_unique<UUPluginMgr>();
    mManager->mSetAppCode("*DORI*");
    mManager->mSetPluginCallback(sensorsPluginCallback);
    UUPluginInstrument prototype;
    mManager->mListPluginsSimple((mTemp.path() / "Instruments").c_str(), &prototype);
    if (mManager->mNumPlugins() < 1)
        return;
    mHost = dynamic_cast<UUPluginInstrument*>(mManager->mFindPluginByIndex(0));
    if (mHost && mHost->mGetRecord())
        mInstrument = dynamic_cast<UUPluginInstrument*>(static_cast<UUPlugin_Common*>(mHost->mGetRecord()->implObject));
}

HostScript* HostScript::sCurrent = nullptr;

namespace {

long scriptedCallback(UTPlugin_data* record, long kind)
{
    HostScript* host = HostScript::sCurrent;
    if (!host || !record)
        return 0;
    host->kinds.push_back(kind);
    if (kind == kUTPluginCallback_ModalMessage) {
        const char* title = reinterpret_cast<const char*>(record) + 4232;
        host->prompts.emplace_back(title, strnlen(title, 256));
        int32_t answer = host->defaultAnswer;
        if (!host->answers.empty()) {
            answer = host->answers.front();
            host->answers.pop_front();
        }
        record->pb.messageState = answer;
    } else if (kind == kINSTCallback_Polled) {
        ++host->polls;
        record->pb.messageState = host->interruptPolls ? 1 : 2;
        if (host->abortAfterPolls >= 0 && host->polls >= host->abortAfterPolls) {
            auto* kindRecord = static_cast<UTInstrument_data*>(record->kindRecord);
            if (kindRecord)
                kindRecord->abortNow = 1;
        }
    }
    return 0;
}

} // namespace

void HostScript::install(UUPluginInstrument* instrument)
{
    sCurrent = this;
    if (instrument && instrument->mGetRecord())
        instrument->mGetRecord()->callback = scriptedCallback;
}

PluginFolder::~PluginFolder() { mManager.reset(); }

} // namespace simsdk
