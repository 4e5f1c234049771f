// Simulated vendor libraries and instrument bundles for the instrument tests.
#include "simulatedSdkSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "QOR_Instruments/instrumentHosting.h"

namespace simsdk {

std::string libraryPath(const std::string& target)
{
    return (lumivane_test::binDir() / ("lib" + target + ".so")).string();
}

Script& useSimulated(vendorSdk& sdk, const std::string& target, const char* scriptName)
{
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
    mManager = std::make_unique<UUPluginMgr>();
    mManager->mSetAppCode("*DORI*");
    mManager->mSetPluginCallback(sensorsPluginCallback);
    UUPluginInstrument prototype;
    mManager->mListPluginsSimple((mTemp.path() / "Instruments").c_str(), &prototype);
    if (mManager->mNumPlugins() < 1)
        return;
    mHost = dynamic_cast<UUPluginInstrument*>(mManager->mFindPluginByIndex(0));
    if (mHost && mHost->mGetRecord())
        mInstrument = dynamic_cast<UUPluginInstrument*>(
            static_cast<UUPlugin_Common*>(mHost->mGetRecord()->implObject));
}

PluginFolder::~PluginFolder() { mManager.reset(); }

} // namespace simsdk
