// Root class of the UU utility library.
#include "foundation/UniversalUtilities/UUBase.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

UUBase::UUBase() { UUBase::mInit(1); }

UUBase::~UUBase() = default;

long UUBase::mInit(short)
{
    // The root is the last level whatever the argument.
    mState = 2;
    mSetClassName("UUBase");
    mLocalDebugOff = 0;
    return 0;
}

long UUBase::mDispose(short) { return 0; }

long UUBase::mError(long) { return 0; }

void UUBase::mMessage(const char*) {}

void UUBase::mDebugMessage(const char*) {}

void UUBase::mSetDebug(short) {}

void UUBase::mSetDebugOff() {}

short UUBase::mDebugging() { return 0; }

short UUBase::mDoLocalDebugMessage(short request)
{
    switch (request) {
    case 0: mLocalDebugOff = 1; break;
    case 1: mLocalDebugOff = 0; break;
    case 3: mLocalDebugOff = mLocalDebugOff ? 0 : 1; break;
    default: break;
    }
    return mLocalDebugOff ? 0 : 1;
}

void UUBase::setupCallbacks(void*) {}

void UUBase::mSetClassName(const char* name) { std::snprintf(mClassName, sizeof mClassName, "%s", name ? name : ""); }

void UUBase::mDebugMessagef(const char* format, ...)
{
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    mDebugMessage(text);
}
