// A plug-in library as a bundle holds it: exports "UUPlugin_Main", fills the record's
// routines and answers Setup, ShutDown, a "Ping" selector and a failing selector. Each
// call it sees is appended to the file named by LUMIVANE_TEST_PLUGIN_LOG.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/Plugins/UUPlugin.h"
#include "foundation/Plugins/UUPlugin_Main.h"

namespace {

constexpr long kSelectorPing = 100;
constexpr long kSelectorFail = 7;

void logCall(const char* what)
{
    const char* path = std::getenv("LUMIVANE_TEST_PLUGIN_LOG");
    if (!path)
        return;
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s\n", what);
        std::fclose(f);
    }
}

class TestBundleImplementation : public UUPlugin {
public:
    TestBundleImplementation()
    {
        mImplementationVersion = 2.5;
        mSetClassName("TestBundleImplementation");
    }
    ~TestBundleImplementation() override { logCall("destroyed"); }
    long mGetSelectorDescription(long selector, char* text) override
    {
        if (selector == kSelectorPing) {
            std::snprintf(text, kUUPluginDescriptionSize, "Ping");
            return 0;
        }
        return UUPlugin::mGetSelectorDescription(selector, text);
    }
};

long createObject(UTPlugin_data* record)
{
    auto* object = new TestBundleImplementation;
    return object->mAdjustDataStorage(record);
}

long mainRoutine(UTPlugin_data* record, long selector)
{
    switch (selector) {
    case kUTPluginSelector_Setup:
        logCall("Setup");
        std::snprintf(reinterpret_cast<char*>(record->implRecord->kindStatus), 14, "ready");
        return 0;
    case kUTPluginSelector_ShutDown: logCall("ShutDown"); return 0;
    case kSelectorPing:
        std::snprintf(record->pb.params, sizeof record->pb.params, "pong from %s", record->className);
        return 0;
    case kSelectorFail: return kUUERR_notFound;
    default: return kUUERR_notImplemented;
    }
}

} // namespace

// The name the host looks the entry up by; the framework's routine does the rest.
extern "C" __attribute__((visibility("default"))) long TestPlugin_Entry(UTPlugin_data* record,
                                                                        long selector) __asm__("UUPlugin_Main");

extern "C" long TestPlugin_Entry(UTPlugin_data* record, long selector)
{
    if (record) {
        record->createObjectProc = createObject;
        record->mainProc = mainRoutine;
    }
    return UUPlugin_Main(record, selector);
}
