// A vendor's instrument library, loaded at run time. Where it cannot be loaded there is
// no device: the layer over it reports an error from connect, calibrate and measure and
// never answers 0 with empty data.
#pragma once

#include <string>
#include <vector>

class vendorLibrary {
public:
    // Tries each file name in turn (as dlopen finds them).
    explicit vendorLibrary(const std::vector<std::string>& fileNames);
    ~vendorLibrary();
    vendorLibrary(const vendorLibrary&) = delete;
    vendorLibrary& operator=(const vendorLibrary&) = delete;

    bool loaded() const { return mHandle != nullptr; }
    // Why none of the names could be loaded; empty once loaded.
    const std::string& loadError() const { return mLoadError; }
    // The exported routine, null when the library or the routine is missing.
    void* symbol(const char* name) const;
    template <typename T>
    T routine(const char* name) const
    {
        return reinterpret_cast<T>(symbol(name));
    }

private:
    void* mHandle = nullptr;
    std::string mLoadError;
};
