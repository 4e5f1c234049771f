// The library's error reporter and its code texts.
#include "foundation/UniversalUtilities/UUError.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>

#include "platform/macmemory/MacMemory.h"

short gUUError_debugCode = 0;
char gUUError_appName[256] = "";

namespace {

struct CodeText {
    long code;
    const char* text;
};

#define UU_ERROR_CODE_TEXT(name, value) {value, #name},
constexpr CodeText kLibraryTexts[] = {UU_ERROR_CODE_LIST(UU_ERROR_CODE_TEXT)};
#undef UU_ERROR_CODE_TEXT

// Texts of the file-system codes, printed after the number.
constexpr CodeText kSystemTexts[] = {
    {-33, "directory full"},
    {-34, "disk full"},
    {-35, "no such volume"},
    {-36, "I/O error"},
    {-37, "bad name"},
    {-38, "file not open"},
    {-39, "end of file"},
    {-40, "positioning error"},
    {-42, "too many files open"},
    {-43, "file not found"},
    {-44, "write protected"},
    {-45, "file locked"},
    {-46, "volume locked"},
    {-47, "file busy"},
    {-48, "duplicate file name"},
    {-49, "file already open for writing"},
    {-50, "parameter"},
    {-54, "permissions error"},
    {-61, "write permissions error"},
    {-120, "directory not found"},
    {-124, "server volume has been disconnected"},
    {-192, "resource not found"},
    {-193, "resource file not found"},
    {-1303, "files on different volumes"},
    {-1409, "named fork does not exist"},
    {-1410, "file/fork name is too long"},
    {-4200, "cmElementTagNotFound"},
    {-4202, "cmCantDeleteElement"},
    {-4204, "a profile must contain a 'cs1 ' tag to be valid"},
    {-4205, "operation not supported for this profile location"},
    {-5000, "insufficient access privileges for operation"},
};

const char* findText(const CodeText* table, size_t count, long code)
{
    for (size_t i = 0; i < count; ++i)
        if (table[i].code == code)
            return table[i].text;
    return nullptr;
}

// Longest message text passed on; longer texts are cut.
constexpr int kMaxMessageText = 8191;

void writeDebugLine(const char* text)
{
    if (gUUError_debugCode < 1 || gUUError_debugCode > 3)
        return;
    time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    char clock[16];
    strftime(clock, sizeof clock, "%H:%M:%S", &local);
    long ticks = static_cast<long>(TickCount() % 60u);
    // Built whole first so that the line reaches standard error in one write.
    static thread_local char line[sizeof gUUError_appName + 32 + kMaxMessageText + 2];
    int n =
        std::snprintf(line, sizeof line, "%s %s.%03ld: %.*s\n", gUUError_appName, clock, ticks, kMaxMessageText, text);
    if (n < 0)
        return;
    size_t len = static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1;
    std::fwrite(line, 1, len, stderr);
    std::fflush(stderr);
}

} // namespace

long UUError_Common::mInit(short) { return 0; }

long UUError_Common::mDispose(short) { return 0; }

short UUError_Common::mErrorString(long code, char* text)
{
    if (!text)
        return 0;
    text[0] = '\0';
    if (code == kUUERR_base) {
        std::snprintf(text, kUUErrorStringSize, "%ld", code);
        return 1;
    }
    const char* found = nullptr;
    if (code > kUUERR_base && code <= kUUERR_last) {
        found = findText(kLibraryTexts, std::size(kLibraryTexts), code);
        if (!found)
            return 0;
        std::snprintf(text, kUUErrorStringSize, "%s", found);
        return 1;
    }
    found = findText(kSystemTexts, std::size(kSystemTexts), code);
    if (!found)
        return 0;
    std::snprintf(text, kUUErrorStringSize, "%ld %s", code, found);
    return 1;
}

void UUError_Common::mSetDebug(short level) { gUUError_debugCode = level; }

short UUError_Common::mDebugging() { return gUUError_debugCode; }

void UUError_Common::mMessage(const char* text) { std::fprintf(stderr, "%s\n", text ? text : ""); }

void UUError::mMessage(const char* text) { writeDebugLine(text ? text : ""); }

long UUError::mError(long code)
{
    if (code == 0)
        return 0;
    char text[kUUErrorStringSize] = {};
    const bool found = mErrorString(code, text);
    mMessage(UUError_ReportLine(code, found, text).c_str());
    return code;
}

std::string UUError_ReportLine(long code, bool found, const char* text)
{
    return "ERROR: " + (found ? std::string(text) : std::to_string(code));
}

void UUError_Message(const char* text)
{
    if (!text)
        return;
    writeDebugLine(text);
}

void UUError_SetAppName(const char* name)
{
    if (!name)
        return;
    std::snprintf(gUUError_appName, sizeof gUUError_appName, "%.255s", name);
}
