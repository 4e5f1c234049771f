// The host's plug-in object: binding through the host callback, loading the bundle's
// shared library with dlopen, the entry routine, and unloading with ShutDown.
#include "foundation/Plugins/UUPlugin.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The code of a bundle that cannot be made or loaded, and of a routine it does not export.
constexpr long kBundleNotLoaded = -4960;
constexpr long kRoutineNotFound = -2802;

std::string resolved(const std::string& path)
{
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

bool isInside(const std::string& path, const std::string& folder)
{
    const std::string prefix = folder == "/" ? folder : folder + "/";
    return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

std::string UUPlugin_ResolveExecutable(const char* pluginFolder, const char* executable)
{
    if (!pluginFolder || !*pluginFolder || !executable || !*executable)
        return {};
    std::string folder = pluginFolder;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const size_t slash = folder.rfind('/');
    const std::string pluginsFolder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);

    const std::string realPlugins = resolved(pluginsFolder);
    const std::string realFolder = resolved(folder);
    const std::string realExecutable = resolved(executable);
    if (realPlugins.empty() || realFolder.empty() || realExecutable.empty())
        return {};
    if (!isInside(realFolder, realPlugins) || !isInside(realExecutable, realFolder))
        return {};
    struct stat st {};
    if (stat(realExecutable.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    return realExecutable;
}

UUPlugin::UUPlugin() { UUPlugin::mResetOwnLevel(); }

UUPlugin::~UUPlugin() { UUPlugin::mUnload(); }

void UUPlugin::mResetOwnLevel()
{
    mKeepBundle = 0;
    mBundle = nullptr;
    mLookedUpRoutine = nullptr;
    mSetClassName("UUPlugin");
}

long UUPlugin::mInit(short level)
{
    long result = 0;
    // A plug-in still loaded is shut down and unloaded rather than forgotten.
    mUnload();
    if (level == 0)
        result = UUPlugin_Common::mInit(0);
    mResetOwnLevel();
    return result;
}

long UUPlugin::mDispose(short level)
{
    mUnload();
    if (level == 0)
        UUPlugin_Common::mDispose(0);
    return 0;
}

void UUPlugin::mDontDisposeBundle() { mKeepBundle = 1; }

UUPlugin* UUPlugin::mNew() { return new UUPlugin; }

long UUPlugin::mLoadBundle()
{
    if (mIsImplementationSide())
        return mError(kUUERR_notImplemented);
    if (!mRecord)
        return mError(kUUERR_nilPtr);
    mRecord->hostObject = this;
    mCallback(kUTPluginCallback_Load);
    if (mEntryRoutine)
        return 0;

    if (mBundle)
        return 0;
    if (!mRecord->executablePath[0])
        return mError(kUUERR_nilPtr);
    // The manifest names the executable; only a regular file inside the plug-in's own
    // folder is ever loaded as code.
    const std::string executable = UUPlugin_ResolveExecutable(mRecord->folderPath, mRecord->executablePath);
    if (executable.empty()) {
        char text[2 * kUTPluginPathSize + 64];
        std::snprintf(text, sizeof text, "!!! %s: not found at\n(%s)", mRecord->name, mRecord->executablePath);
        mMessage(text);
        return mError(kBundleNotLoaded);
    }
    mBundle = dlopen(executable.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!mBundle) {
        char text[kUTPluginNameSize + 64];
        std::snprintf(text, sizeof text, "!!! %s: CFBundleLoadExecutable failed!", mRecord->name);
        mMessage(text);
        const char* why = dlerror();
        mDebugMessagef("%s", why ? why : "");
        return mError(kBundleNotLoaded);
    }
    return 0;
}

long UUPlugin::mGetRoutine(UTPlugin_MainProc* slot, const char* name)
{
    if (mIsImplementationSide())
        return mError(kUUERR_notImplemented);
    if (!slot || !name)
        return mError(kUUERR_nilPtr);
    if (*slot)
        return 0;
    if (!mBundle) {
        if (const long result = mLoadBundle())
            return result;
    }
    void* address = mBundle ? dlsym(mBundle, name) : nullptr;
    if (!address)
        return mError(kRoutineNotFound);
    *slot = reinterpret_cast<UTPlugin_MainProc>(address);
    return 0;
}

long UUPlugin::mMain(long selector)
{
    if (mIsImplementationSide())
        return mError(kUUERR_notImplemented);
    UTPlugin_MainProc routine = mEntryRoutine;
    if (!routine) {
        if (const long result = mGetRoutine(&mLookedUpRoutine, "UUPlugin_Main"))
            return result;
        routine = mLookedUpRoutine;
    }
    if (!routine)
        return mError(kUUERR_nilPtr);
    return routine(mRecord, selector);
}

long UUPlugin::mUnload()
{
    if (mIsImplementationSide())
        return mError(kUUERR_notImplemented);
    // A plug-in whose routine the host bound is told to shut down as well once it has an
    // implementation side, so its object and record do not outlive the host's.
    const bool setUp = mRecord && mRecord->implObject;
    if (mLookedUpRoutine || (mEntryRoutine && setUp)) {
        mMain(kUTPluginSelector_ShutDown);
        // ShutDown destroyed the implementation side and the record it owned.
        if (mRecordBorrowed) {
            mRecord = nullptr;
            mRecordBorrowed = 0;
        } else if (mRecord) {
            mRecord->implObject = nullptr;
            mRecord->implRecord = nullptr;
            mRecord->kindRecord = nullptr;
        }
        if (mKindRecordBorrowed) {
            mKindRecord = nullptr;
            mKindRecordBorrowed = 0;
            mKindRecordSize = 0;
        }
    }
    if (mBundle && !mKeepBundle)
        dlclose(mBundle);
    mBundle = nullptr;
    mLookedUpRoutine = nullptr;
    return 0;
}
