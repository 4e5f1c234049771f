// The plug-in manager: lists the plug-in bundles of a folder, sets one host-side object
// up per plug-in, keeps up to 128 of them, sorts them and finds them by index or name.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "foundation/Plugins/UUPlugin.h"
#include "foundation/UniversalUtilities/UUBase.h"

// Most plug-ins one manager holds.
constexpr int kUUPluginMgrMaxPlugins = 128;
constexpr int kUUPluginMgrAppCodeSize = 256;

// Factories of the built-in instrument plug-ins (the instrument drivers define them): each
// returns a new host-side object, not yet set up, owned by the caller; null when the
// driver is not part of the program.
UUPlugin* create_spyder();
UUPlugin* create_spyderx();
UUPlugin* create_discus();
UUPlugin* create_eizoSwingSensor();
UUPlugin* create_i1DisplayPro();
UUPlugin* create_eyeOne3();
UUPlugin* create_eyeOne();
UUPlugin* create_i1Studio();
// The virtual instrument, listed only where the marker file "VIRTUAL.txt" is in the
// shared-support folder (so that calibrations can run without hardware).
UUPlugin* create_virtualSensor();

// The manager's folder listing: one map per entry ("filename", "isDir", "isAMatch").
// With extensions (written as they must equal a name's extension without its dot), only
// folders, names without a dot and names with a wanted extension are kept.
std::vector<std::map<std::string, std::string>> getEntriesForDirectoryAtPath(
    const std::string& path, const std::vector<std::string>* extensions);

class UUPluginMgr : public UUBase {
public:
    UUPluginMgr();
    ~UUPluginMgr() override;
    UUPluginMgr(const UUPluginMgr&) = delete;
    UUPluginMgr& operator=(const UUPluginMgr&) = delete;

    long mInit(short level) override;
    long mDispose(short level) override;

    virtual long mEnableDebug(long value);
    virtual long mSetAppCode(const char* code);
    virtual long mSetPluginCallback(UTPlugin_CallbackProc callback);
    virtual long mNumPlugins();
    // The built-in instrument plug-ins whose bundles ("*.bundle") are in the folder.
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
