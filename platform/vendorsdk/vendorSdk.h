// The shape every layer over a vendor's instrument library takes: the library is opened at
// run time under the file names set for it in one table, and every routine the layer
// calls is bound by name. A layer whose library or any routine is missing counts as not
// loaded: its calls answer kVendorSdkMissing and empty texts, never success.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vendorsdk/vendorLibrary.h"

// What every call of a layer answers while its library is not loaded.
constexpr int32_t kVendorSdkMissing = -1;

// The file names a vendor library is looked for under (as dlopen finds them), by the
// layer's name ("i1Pro", "i1Pro3", "i1Studio", ...). Empty for an unknown name.
std::vector<std::string> vendorSdk_defaultLibraryNames(const std::string& sdkName);

class vendorSdk {
public:
    explicit vendorSdk(std::string sdkName);
    virtual ~vendorSdk();
    vendorSdk(const vendorSdk&) = delete;
    vendorSdk& operator=(const vendorSdk&) = delete;

    // Opens the library and binds every routine; true only when all are there. A failed
    // load is tried again by the next call.
    bool load();
    // Forgets the routines and closes the library.
    void unload();
    bool loaded() const { return mBound; }
    // Whether the layer can reach a device: its library loads, or (a layer that answers
    // from colord without it) colord has one of the family's instruments now.
    bool usable() { return load() || answersFromColord(); }
    // Why the last load failed (a missing file or routine); empty once loaded.
    const std::string& loadError() const { return mLoadError; }
    const std::string& sdkName() const { return mSdkName; }
    // The file names tried, from the table unless replaced; replacing them unloads.
    const std::vector<std::string>& libraryNames() const { return mNames; }
    void setLibraryNames(std::vector<std::string> names);
    // The loaded library itself (null while not loaded).
    const vendorLibrary* library() const { return mBound ? mLibrary.get() : nullptr; }

protected:
    // Layers with a colord back end: true while they answer from colord (no library, and
    // colord has an instrument of theirs).
    virtual bool answersFromColord() { return false; }
    // Binds each routine the layer calls; false when one is missing.
    virtual bool bindRoutines(const vendorLibrary& library) = 0;
    // Sets back to null the routines a layer set without bind(); the base sets back every
    // one that bind() was given.
    virtual void clearRoutines() {}

    // Binds one routine by name, noting the first one missing; the routine is set back to
    // null with the others when the layer unloads or its load fails.
    template <typename T>
    bool bind(const vendorLibrary& library, T& slot, const std::string& name)
    {
        slot = library.routine<T>(name.c_str());
        mBoundSlots.emplace_back([&slot] { slot = nullptr; });
        if (!slot && mMissingRoutine.empty())
            mMissingRoutine = name;
        return slot != nullptr;
    }

private:
    // Every routine back to null: those bind() was given, then the layer's own.
    void forgetRoutines();

    std::string mSdkName;
    std::vector<std::string> mNames;
    std::unique_ptr<vendorLibrary> mLibrary;
    bool mBound = false;
    std::string mLoadError;
    std::string mMissingRoutine;
    std::vector<std::function<void()>> mBoundSlots;
};

// The longest text taken from a vendor library; longer answers are cut there.
constexpr size_t kVendorSdkTextLimit = 4096;

// A text a vendor library handed back: read up to its terminator but never past capacity
// bytes (nor kVendorSdkTextLimit), so an unterminated buffer is safe. Null gives "".
std::string vendorSdk_text(const char* text, size_t capacity = kVendorSdkTextLimit);

// Copies a vendor text into a fixed area of areaSize bytes: at most areaSize - 1 bytes,
// read no further than textCapacity bytes of the source, and always terminated. Returns
// the number of bytes copied (0 for a null or empty text, or an area of size 0).
size_t vendorSdk_copyText(char* area, size_t areaSize, const char* text, size_t textCapacity = kVendorSdkTextLimit);
