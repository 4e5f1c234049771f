// The plug-in object of the host: loads the plug-in bundle's shared library (or uses the
// entry routine the host callback binds), calls the entry routine and unloads.
#pragma once

#include <string>

#include "foundation/Plugins/UUPlugin_Common.h"

class UUPlugin : public UUPlugin_Common {
public:
    UUPlugin();
    ~UUPlugin() override;

    long mInit(short level) override;
    // Unloads first; level 0 then releases the records.
    long mDispose(short level) override;

    void mDontDisposeBundle() override;
    // Sends ShutDown to a plug-in that was set up, then unloads its shared library.
    long mUnload() override;
    UUPlugin* mNew() override;
    // Calls the bound entry routine, else "UUPlugin_Main" of the bundle's library.
    long mMain(long selector) override;

    // Looks the exported routine up in the bundle's library, loading it first.
    virtual long mGetRoutine(UTPlugin_MainProc* slot, const char* name);
    // Lets the host callback bind the plug-in; otherwise loads the bundle's library, which
    // must be a regular file inside the plug-in's folder within its plug-ins folder.
    virtual long mLoadBundle();

    bool mIsBundleLoaded() const { return mBundle != nullptr; }

protected:
    void mResetOwnLevel();

    int64_t mKeepBundle;
    void* mBundle; // handle of the loaded shared library
    UTPlugin_MainProc mLookedUpRoutine;
};

// The resolved form of executable when it is a regular file inside the resolved plug-in
// folder, and that folder lies inside the folder holding it (the plug-ins folder);
// empty otherwise.
std::string UUPlugin_ResolveExecutable(const char* pluginFolder, const char* executable);
