// The entry routine of a plug-in's implementation side.
#include "foundation/Plugins/UUPlugin_Main.h"

#include <cstdio>
#include <cstring>

#include "foundation/Plugins/UUPlugin_Common.h"
#include "foundation/UniversalUtilities/UUError.h"

namespace {

// The application name of the error reporter, set back on every way out.
class AppNameScope {
public:
    explicit AppNameScope(const UTPlugin_data* record)
    {
        std::memcpy(mSaved, gUUError_appName, sizeof mSaved);
        mSaved[sizeof mSaved - 1] = '\0';
        if (record) {
            char name[kUTPluginNameSize];
            std::memcpy(name, record->name, sizeof name);
            name[sizeof name - 1] = '\0';
            UUError_SetAppName(name);
        }
    }
    ~AppNameScope() { UUError_SetAppName(mSaved); }
    AppNameScope(const AppNameScope&) = delete;
    AppNameScope& operator=(const AppNameScope&) = delete;

private:
    char mSaved[sizeof gUUError_appName];
};

// The text of a code from a fresh error reporter, else the code in decimal.
void codeText(long code, char* text)
{
    UUError error;
    if (!error.mErrorString(code, text))
        std::snprintf(text, kUUErrorStringSize, "%ld", code);
}

// A failure met before an implementation-side object was at hand.
long earlyFailure(const UTPlugin_data* record, const char* description, long selector, long code)
{
    if (record && record->debug) {
        char text[kUUErrorStringSize];
        codeText(code, text);
        char line[kUUErrorStringSize + kUUPluginDescriptionSize + 64];
        std::snprintf(line, sizeof line, "<< %s (%ld) ERROR: %s", description, selector, text);
        UUError_Message(line);
    }
    return code;
}

} // namespace

long UUPlugin_Main(UTPlugin_data* record, long selector)
{
    AppNameScope appName(record);
    if (!record)
        return earlyFailure(record, "", selector, kUUERR_nilPtr);

    char line[kUUErrorStringSize + kUUPluginDescriptionSize + 64];
    if (selector == kUTPluginSelector_Setup) {
        if (!record->createObjectProc) {
            std::snprintf(line, sizeof line, "%s: UUPluginImplementation_CreateObject_Proc is nil!", record->name);
            UUError_Message(line);
            return earlyFailure(record, "", selector, kUUERR_nilPtr);
        }
        if (const long result = record->createObjectProc(record))
            return earlyFailure(record, "", selector, result);
    }

    auto* object = static_cast<UUPlugin_Common*>(record->implObject);
    if (!object)
        return earlyFailure(record, "", selector, kUUERR_invalidObject);

    object->mSetImplementationSide();
    char description[kUUPluginDescriptionSize] = "";
    object->mGetSelectorDescription(selector, description);
    const bool debug = record->debug != 0;
    if (debug) {
        std::snprintf(line, sizeof line, ">> %s (%ld)", description, selector);
        object->mDebugMessage(line);
    }

    long result;
    if (!record->mainProc) {
        std::snprintf(line, sizeof line, "%s: UUPluginImplementation_Main_Proc is nil!", record->name);
        UUError_Message(line);
        result = kUUERR_nilPtr;
    } else {
        result = record->mainProc(record, selector);
    }

    char text[kUUErrorStringSize] = "";
    if (result && !object->mErrorString(result, text))
        std::snprintf(text, sizeof text, "%ld", result);

    bool destroyed = false;
    if (selector == kUTPluginSelector_ShutDown) {
        // The object may own this very record: nothing of it is read once it is gone.
        const bool recordDies = object->mGetRecord() == record;
        delete object;
        destroyed = true;
        if (!recordDies) {
            record->implObject = nullptr;
            record->implRecord = nullptr;
            record->kindRecord = nullptr;
        }
        if (result) {
            if (debug) {
                std::snprintf(line, sizeof line, "<< %s (%ld) ERROR: %s", description, selector, text);
                UUError_Message(line);
            }
            return result;
        }
    }

    if (debug) {
        if (result)
            std::snprintf(line, sizeof line, "<< %s (%ld) ERROR: %s", description, selector, text);
        else
            std::snprintf(line, sizeof line, "<< %s (%ld)", description, selector);
        if (destroyed)
            UUError_Message(line);
        else
            object->mMessage(line);
    }
    return result;
}
