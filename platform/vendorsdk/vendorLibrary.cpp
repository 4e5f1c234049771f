// Loading vendor instrument libraries.
#include "platform/vendorsdk/vendorLibrary.h"

#include <dlfcn.h>

vendorLibrary::vendorLibrary(const std::vector<std::string>& fileNames)
{
    for (const std::string& name : fileNames) {
        // Once loaded a vendor library stays: such libraries keep state of their own (devices,
        // threads, what their initialisers made) that unloading would cut off.
        mHandle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (mHandle) {
            mLoadError.clear();
            return;
        }
        const char* why = dlerror();
        mLoadError = why ? why : name + ": cannot be loaded";
    }
    if (fileNames.empty())
        mLoadError = "no library named";
}

vendorLibrary::~vendorLibrary()
{
    if (mHandle)
        dlclose(mHandle);
}

void* vendorLibrary::symbol(const char* name) const { return mHandle && name ? dlsym(mHandle, name) : nullptr; }
