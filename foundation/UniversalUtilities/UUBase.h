// Root class of the UU utility library: life cycle (mInit/mDispose by level), the error
// filter every operation reports through, and the debug-message hooks.
#pragma once

#include <cstdint>

#include "foundation/UniversalUtilities/UUErrorCodes.h"

class UUBase {
public:
    UUBase();
    virtual ~UUBase();
    // The objects of the level chain own their records and handles: none is copied.
    UUBase(const UUBase&) = delete;
    UUBase& operator=(const UUBase&) = delete;

    // level 0: reset every level from the root up; any other level: only this class's own.
    virtual long mInit(short level);
    // Releases what this level holds; level 0 goes on down to the root.
    virtual long mDispose(short level);
    // Every failure passes through here; an operation stops only when this is non-zero.
    // The root drops every code, so the utility classes carry on after failures.
    virtual long mError(long code);
    virtual void mMessage(const char* text);
    virtual void mDebugMessage(const char* text);
    virtual void mSetDebug(short level);
    virtual void mSetDebugOff();
    virtual short mDebugging();
    // 0 off, 1 on, 3 toggle, anything else only asks; returns 1 when on afterwards.
    virtual short mDoLocalDebugMessage(short request);
    virtual void setupCallbacks(void* callbacks);

    // The class name of the most derived level that was constructed or initialised.
    const char* mGetClassName() const { return mClassName; }

    static constexpr int kClassNameSize = 64;

protected:
    // Each level writes its own name while it is constructed and initialised.
    void mSetClassName(const char* name);
    // Formats a diagnostic text and hands it to mDebugMessage.
    void mDebugMessagef(const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    int64_t mState; // 2 after construction and mInit; nobody reads it
    char mClassName[kClassNameSize];
    short mLocalDebugOff;
};
