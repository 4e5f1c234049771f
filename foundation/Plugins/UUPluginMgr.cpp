// The plug-in manager: listing bundles, the built-in plug-ins' registration table,
// sorting and finding plug-ins.
#include "foundation/Plugins/UUPluginMgr.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "foundation/HandyServices.h"
#include "foundation/MiscServices.h"
#include "foundation/Plugins/UURegistrationTable.h"
#include "foundation/utils.h"

namespace {

UURegistrationTable<UUBuiltInPluginRow>& builtInPlugins()
{
    static UURegistrationTable<UUBuiltInPluginRow> table;
    return table;
}

UURegistrationTable<UUPluginUINameRow>& shownUINames()
{
    static UURegistrationTable<UUPluginUINameRow> table;
    return table;
}

bool namesMatch(const UUBuiltInPluginRow& row, const std::string& name)
{
    for (const char* wanted : row.names)
        if (wanted && name.find(wanted) != std::string::npos)
            return true;
    return false;
}

bool markerPresent(const char* markerFile)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(commonFolders::getSharedSupportPath(markerFile, true), ec);
}

const char* recordName(const UUPlugin* plugin)
{
    const UTPlugin_data* record = plugin ? plugin->mGetRecord() : nullptr;
    return record ? record->name : "";
}

// The first of the `count` plug-ins whose record holds `name` in `field`; none for no name.
UUPlugin* pluginWithRecordName(UUPlugin* const plugins[], int64_t count,
                               char (UTPlugin_data::*field)[kUTPluginNameSize], const char* name)
{
    if (!name || !*name)
        return nullptr;
    for (long i = 0; i < count; ++i) {
        const UTPlugin_data* record = plugins[i]->mGetRecord();
        if (record && std::strcmp(record->*field, name) == 0)
            return plugins[i];
    }
    return nullptr;
}

} // namespace

bool UUPluginMgr_RegisterBuiltInPlugins(std::span<const UUBuiltInPluginRow> rows) { return builtInPlugins().add(rows); }

bool UUPluginMgr_RegisterUINames(std::span<const UUPluginUINameRow> rows) { return shownUINames().add(rows); }

UUPluginFactory UUPluginMgr_BuiltInFactoryFor(const std::string& bundleName)
{
    const std::vector<UUBuiltInPluginRow> rows = builtInPlugins().rows();
    // The first unmarked row that names the bundle decides, a null factory included ...
    for (const UUBuiltInPluginRow& row : rows)
        if (!row.markerFile && namesMatch(row, bundleName)) {
            if (row.factory)
                return row.factory;
            break;
        }
    // ... and where it gives no plug-in, a marked row may, while its marker file is there.
    for (const UUBuiltInPluginRow& row : rows)
        if (row.markerFile && row.factory && namesMatch(row, bundleName) && markerPresent(row.markerFile))
            return row.factory;
    return nullptr;
}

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
        const UUPluginFactory factory = UUPluginMgr_BuiltInFactoryFor(name);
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
            for (const UUPluginUINameRow& names : shownUINames().rows())
                if (std::strcmp(record->uiName, names.uiName) == 0) {
                    copyBounded(record->uiName, names.shownName, kUTPluginNameSize - 1);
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
    return pluginWithRecordName(mPlugins, mCount, &UTPlugin_data::name, name);
}

UUPlugin* UUPluginMgr::mFindPluginByUIName(const char* name)
{
    return pluginWithRecordName(mPlugins, mCount, &UTPlugin_data::uiName, name);
}
