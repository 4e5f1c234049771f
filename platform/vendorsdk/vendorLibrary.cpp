// Loading vendor instrument libraries.
#include "platform/vendorsdk/vendorLibrary.h"

#include <dlfcn.h>

vendorLibrary::vendorLibrary(const std::vector<std::string>& fileNames)
{
    for (const std::string& name : fileNames) {
        mHandle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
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
