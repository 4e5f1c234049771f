// The plug-in manager: listing bundles, the built-in instrument factories, sorting and
// finding plug-ins.
#include "foundation/Plugins/UUPluginMgr.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "foundation/HandyServices.h"
#include "foundation/MiscServices.h"
#include "foundation/utils.h"

// The instrument drivers may be left out of a program: their factories are then null.
UUPlugin* create_spyder() __attribute__((weak));
UUPlugin* create_spyderx() __attribute__((weak));
UUPlugin* create_discus() __attribute__((weak));
UUPlugin* create_eizoSwingSensor() __attribute__((weak));
UUPlugin* create_i1DisplayPro() __attribute__((weak));
UUPlugin* create_eyeOne3() __attribute__((weak));
UUPlugin* create_eyeOne() __attribute__((weak));
UUPlugin* create_i1Studio() __attribute__((weak));
UUPlugin* create_virtualSensor() __attribute__((weak));

namespace {

typedef UUPlugin* (*Factory)();

// Which built-in plug-in a bundle's name picks; the first row that matches wins, a null
// factory skips the bundle.
struct FactoryRow {
    const char* names[3];
    Factory factory;
};

const FactoryRow kFactories[] = {
    {{"Optix", "i1Display 2", "EyeOneDisplay"}, nullptr},
    {{"Spyder5", "Spyder4", nullptr}, create_spyder},
    {{"SpyderX", nullptr, nullptr}, create_spyderx},
    {{"Discus", nullptr, nullptr}, create_discus},
    {{"EizoSwingSensor", nullptr, nullptr}, create_eizoSwingSensor},
    {{"i1Display Pro", "i1Display Pro Plus", nullptr}, create_i1DisplayPro},
    {{"i1Pro 3", "i1Pro 3 Plus", nullptr}, create_eyeOne3},
    {{"i1Pro 2", "i1Photo", nullptr}, create_eyeOne},
    {{"i1Studio", "ColorMunki", nullptr}, create_i1Studio},
};

Factory factoryFor(const std::string& name)
{
    for (const FactoryRow& row : kFactories)
        for (const char* wanted : row.names)
            if (wanted && name.find(wanted) != std::string::npos)
                return row.factory;
    return nullptr;
}

// UI names of instruments sold under two makers' names.
const char* const kUINames[][2] = {
    {"i1Display Pro", "X-rite i1 Display Pro / Calibrite ColorChecker Display Pro"},
    {"i1Display Pro Plus", "X-rite i1 Display Pro Plus / Calibrite ColorChecker Display Plus"},
    {"i1Studio", "X-rite i1 Studio / Calibrite ColorChecker Studio"},
};

// A "VirtualSensor" bundle stands for the virtual instrument where its marker file is.
Factory virtualFactoryFor(const std::string& name)
{
    if (name.find("VirtualSensor") == std::string::npos)
        return nullptr;
    std::error_code ec;
    const bool marked = std::filesystem::is_regular_file(commonFolders::getSharedSupportPath("VIRTUAL.txt", true), ec);
    return marked ? create_virtualSensor : nullptr;
}

const char* recordName(const UUPlugin* plugin)
{
    const UTPlugin_data* record = plugin ? plugin->mGetRecord() : nullptr;
    return record ? record->name : "";
}

} // namespace

std::vector<std::map<std::string, std::string>> getEntriesForDirectoryAtPath(const std::string& path,
                                                                             const std::vector<std::string>* extensions)
{
    auto entries = MiscServices::getEntriesForDirectoryAtPath(path, extensions, true);
    for (auto& entry : entries) {
        entry.erase("isTOF");
        entry.erase("iconPath");
    }
    return entries;
}

UUPluginMgr::UUPluginMgr() : mCount(0), mPlugins{} { UUPluginMgr::mResetOwnLevel(); }

UUPluginMgr::~UUPluginMgr() { UUPluginMgr::mUnloadPlugins(); }

void UUPluginMgr::mResetOwnLevel()
{
    mDebug = 0;
    mCallback = nullptr;
    mCount = 0;
    std::fill(std::begin(mPlugins), std::end(mPlugins), nullptr);
    copyBounded(mAppCode, "*ALL*", kUUPluginMgrAppCodeSize - 1);
    mSetClassName("UUPluginMgr");
}

long UUPluginMgr::mInit(short level)
{
    long result = 0;
    if (level == 0)
        result = UUBase::mInit(0);
    mUnloadPlugins();
    mResetOwnLevel();
    return result;
}

long UUPluginMgr::mDispose(short level)
{
    mUnloadPlugins();
    if (level == 0)
        UUBase::mDispose(0);
    return 0;
}

long UUPluginMgr::mEnableDebug(long value)
{
    mDebug = value;
    return 0;
}

long UUPluginMgr::mSetAppCode(const char* code)
{
    copyBounded(mAppCode, code, kUUPluginMgrAppCodeSize - 1);
    return 0;
}

long UUPluginMgr::mSetPluginCallback(UTPlugin_CallbackProc callback)
{
    mCallback = callback;
    return 0;
}

long UUPluginMgr::mNumPlugins() { return mCount; }

bool UUPluginMgr::mSetUpPlugin(UUPlugin* plugin, const std::string& folder)
{
    plugin->mEnableDebug(mDebug);
    plugin->mSetCallback(mCallback);
    if (plugin->mSetPath(folder.c_str()) || plugin->mReadManifest(mAppCode) || plugin->mLoadBundle() ||
        plugin->mPreparePlugin()) {
        delete plugin;
        return false;
    }
    return true;
}

void UUPluginMgr::mAppend(UUPlugin* plugin)
{
    if (mCount >= kUUPluginMgrMaxPlugins) {
        delete plugin;
        return;
    }
    mPlugins[mCount++] = plugin;
}

long UUPluginMgr::mListPluginsSimple(const char* folder, UUPlugin*)
{
    if (!folder)
        return 0;
    const std::vector<std::string> wanted = {"bundle"};
    for (const auto& entry : MiscServices::getEntriesForDirectoryAtPath(folder, &wanted, false)) {
        const std::string name = entry.at("filename");
        Factory factory = factoryFor(name);
        if (!factory)
            factory = virtualFactoryFor(name);
        UUPlugin* plugin = factory ? factory() : nullptr;
        if (!plugin) {
            if (mDebug)
                mDebugMessagef("%s: no built-in plug-in for this bundle, skipped.", name.c_str());
            continue;
        }
        if (!mSetUpPlugin(plugin, std::string(folder) + "/" + name + "/"))
            continue;

        plugin->mInitFeatures();
        if (UTPlugin_data* record = plugin->mGetRecord()) {
            for (const auto& names : kUINames)
                if (std::strcmp(record->uiName, names[0]) == 0) {
                    copyBounded(record->uiName, names[1], kUTPluginNameSize - 1);
                    break;
                }
        }
        mAppend(plugin);
    }
    return 0;
}

long UUPluginMgr::mListPlugins(const char* folder, UUPlugin* prototype)
{
    if (!folder || !prototype)
        return 0;
    const std::vector<std::string> wanted = {".bundle"};
    for (const auto& entry : getEntriesForDirectoryAtPath(folder, &wanted)) {
        const std::string name = entry.at("filename");
        if (name == "08RID.bundle")
            continue;
        UUPlugin* plugin = prototype->mNew();
        if (!plugin)
            continue;
        if (!mSetUpPlugin(plugin, std::string(folder) + "/" + name + "/"))
            continue;
        plugin->mSetPluginIndex(mCount);
        mAppend(plugin);
    }
    return 0;
}

long UUPluginMgr::mSortPlugins(long)
{
    std::sort(mPlugins, mPlugins + mCount,
              [](const UUPlugin* a, const UUPlugin* b) { return std::strcmp(recordName(a), recordName(b)) < 0; });
    for (long i = 0; i < mCount; ++i)
        mPlugins[i]->mSetPluginIndex(i);
    if (mDebug) {
        if (mCount == 1)
            mDebugMessage("Found 1 Plugin:");
        else
            mDebugMessagef("Found %ld Plugins:", static_cast<long>(mCount));
        for (long i = 0; i < mCount; ++i) {
            const UTPlugin_data* record = mPlugins[i]->mGetRecord();
            mDebugMessagef("%ld) %s (%s)", i, recordName(mPlugins[i]), record ? record->executablePath : "");
        }
    }
    return 0;
}

long UUPluginMgr::mUnloadPlugins()
{
    for (long i = 0; i < mCount; ++i) {
        if (!mPlugins[i])
            continue;
        mPlugins[i]->mUnload();
        delete mPlugins[i];
        mPlugins[i] = nullptr;
    }
    mCount = 0;
    return 0;
}

UUPlugin* UUPluginMgr::mFindPluginByIndex(short index)
{
    if (index < 0 || index >= mCount)
        return nullptr;
    return mPlugins[index];
}

UUPlugin* UUPluginMgr::mFindPluginByName(const char* name)
{
    if (!name || !*name)
        return nullptr;
    for (long i = 0; i < mCount; ++i) {
        const UTPlugin_data* record = mPlugins[i]->mGetRecord();
        if (record && std::strcmp(record->name, name) == 0)
            return mPlugins[i];
    }
    return nullptr;
}

UUPlugin* UUPluginMgr::mFindPluginByUIName(const char* name)
{
    if (!name || !*name)
        return nullptr;
    for (long i = 0; i < mCount; ++i) {
        const UTPlugin_data* record = mPlugins[i]->mGetRecord();
        if (record && std::strcmp(record->uiName, name) == 0)
            return mPlugins[i];
    }
    return nullptr;
}
