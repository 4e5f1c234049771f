// The library's error reporter: texts of the kUUERR_ and file-system codes, and the
// debug-level-gated message line on standard error.
#pragma once

#include <string>

#include "foundation/UniversalUtilities/UUErrorCodes.h"

// Process-wide debug level (messages print at 1, 2 or 3) and the application name put in
// front of each message. Set once at start-up, before worker threads use the library.
extern short gUUError_debugCode;
extern char gUUError_appName[256];

// Size the text buffer of mErrorString must have.
constexpr int kUUErrorStringSize = 512;

class UUError_Common {
public:
    UUError_Common() = default;
    virtual ~UUError_Common() = default;

    virtual long mInit(short level);
    virtual long mDispose(short level);
    // Writes the code's text into text (at least kUUErrorStringSize bytes) and returns 1;
    // a code without a text leaves it empty and returns 0.
    virtual short mErrorString(long code, char* text);
    virtual void mSetDebug(short level);
    virtual short mDebugging();
    // Writes the text and a line feed to standard error, whatever the debug level.
    virtual void mMessage(const char* text);
};

class UUError : public UUError_Common {
public:
    // One line "<app> HH:MM:SS.ttt: text" on standard error, only at debug levels 1 to 3.
    void mMessage(const char* text) override;
    // 0 gives 0 silently; any other code is reported as "ERROR: <text>" and returned.
    virtual long mError(long code);
};

// The line a failure is reported with: "ERROR: " and text, the code's text when found (as
// mErrorString answers), else the code's number.
std::string UUError_ReportLine(long code, bool found, const char* text);
// As UUError::mMessage; a null text is ignored.
void UUError_Message(const char* text);
// Copies at most 255 characters of the name; a null name is ignored.
void UUError_SetAppName(const char* name);
