// The plug-in manager: lists the plug-in bundles of a folder, sets one host-side object
// up per plug-in, keeps up to 128 of them, sorts them and finds them by index or name.
#pragma once

#include <map>
#include <span>
#include <string>
#include <vector>

#include "foundation/Plugins/UUPlugin.h"
#include "foundation/UniversalUtilities/UUBase.h"

// Most plug-ins one manager holds.
constexpr int kUUPluginMgrMaxPlugins = 128;
constexpr int kUUPluginMgrAppCodeSize = 256;

// Built-in plug-ins: which host-side object a bundle's name picks. The manager names none
// of them: each plug-in family hands its rows over at start (registerInstrumentPlugins in
// QOR_Instruments), before any manager lists a folder.
using UUPluginFactory = UUPlugin* (*)();
struct UUBuiltInPluginRow {
    // Parts of a bundle's name that pick this row (null where fewer than three).
    const char* names[3];
    // Makes a new host-side object, not yet set up, owned by the caller. Null: the bundle
    // is known but has no built-in plug-in, and is skipped.
    UUPluginFactory factory;
    // When set, the row holds only while this file is in the shared-support folder, and
    // only for a bundle to which the unmarked rows give no plug-in.
    const char* markerFile = nullptr;
};
// The name shown for a listed plug-in whose manifest gives uiName.
struct UUPluginUINameRow {
    const char* uiName;
    const char* shownName;
};

// Hand a family's rows to every plug-in manager; false, and nothing added, when these rows
// were handed over before. The first unmarked row whose name a bundle's name contains
// decides; then the marked rows, in order.
bool UUPluginMgr_RegisterBuiltInPlugins(std::span<const UUBuiltInPluginRow> rows);
bool UUPluginMgr_RegisterUINames(std::span<const UUPluginUINameRow> rows);
// The factory the rows handed over give a bundle's name; null when none.
UUPluginFactory UUPluginMgr_BuiltInFactoryFor(const std::string& bundleName);

// The manager's folder listing: one map per entry ("filename", "isDir", "isAMatch").
// With extensions (written as they must equal a name's extension without its dot), only
// folders, names without a dot and names with a wanted extension are kept.
std::vector<std::map<std::string, std::string>> getEntriesForDirectoryAtPath(
    const std::string& path, const std::vector<std::string>* extensions);

class UUPluginMgr : public UUBase {
public:
    UUPluginMgr();
    ~UUPluginMgr() override;

    long mInit(short level) override;
    long mDispose(short level) override;

    virtual long mEnableDebug(long value);
    virtual long mSetAppCode(const char* code);
    virtual long mSetPluginCallback(UTPlugin_CallbackProc callback);
    virtual long mNumPlugins();
    // The built-in plug-ins whose bundles ("*.bundle") are in the folder (see
    // UUPluginMgr_RegisterBuiltInPlugins).
    virtual long mListPluginsSimple(const char* folder, UUPlugin* prototype);
    // Every plug-in bundle of the folder, each made by prototype->mNew().
    virtual long mListPlugins(const char* folder, UUPlugin* prototype);
    // By record name in byte order; the indexes follow.
    virtual long mSortPlugins(long unused);
    virtual long mUnloadPlugins();
    virtual UUPlugin* mFindPluginByIndex(short index);
    virtual UUPlugin* mFindPluginByName(const char* name);
    virtual UUPlugin* mFindPluginByUIName(const char* name);

    const char* mGetAppCode() const { return mAppCode; }

private:
    void mResetOwnLevel();
    // Gives a new object the manager's settings and runs the set-up chain; destroys it and
    // returns false on the first failure.
    bool mSetUpPlugin(UUPlugin* plugin, const std::string& folder);
    // Appends, or destroys the object when the list is full.
    void mAppend(UUPlugin* plugin);

    int64_t mDebug;
    UTPlugin_CallbackProc mCallback;
    int64_t mCount;
    UUPlugin* mPlugins[kUUPluginMgrMaxPlugins];
    char mAppCode[kUUPluginMgrAppCodeSize];
};
