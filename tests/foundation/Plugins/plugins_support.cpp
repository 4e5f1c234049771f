// Test helpers for the plug-in framework.
#include "pluginsTestSupport.h"

#include <cstdio>
#include <cstring>
#include <fstream>

#include "foundation/Plugins/UUPluginMgr.h"
#include "foundation/Plugins/UUPlugin_Main.h"
#include "foundation/UniversalUtilities/UUError.h"

namespace plugins_test {

// The routines below are plain functions reached through pointers with just a record and a
// selector, so what they see has to go into a global.
Calls gCalls;
int TestImplementation::sLive = 0;

TestImplementation::TestImplementation()
{
    mImplementationVersion = 1.1;
    mSetClassName("TestImplementation");
    ++sLive;
}

TestImplementation::~TestImplementation() { --sLive; }

long TestImplementation::mGetSelectorDescription(long selector, char* text)
{
    if (selector == kSelectorPing) {
        std::snprintf(text, kUUPluginDescriptionSize, "Ping");
        return 0;
    }
    return UUPlugin::mGetSelectorDescription(selector, text);
}

long testCreateObject(UTPlugin_data* record)
{
    // Compares ten characters, so longer names with this beginning fail too.
    if (std::strncmp(record->name, "FailCreate", 10) == 0)
        return kUUERR_memFull;
    auto* object = new TestImplementation;
    // mAdjustDataStorage ties object and record together. An object that skips it leaves
    // implRecord unset, and preparing the plug-in then fails with kUUERR_notInitialized.
    return object->mAdjustDataStorage(record);
}

long testMainRoutine(UTPlugin_data* record, long selector)
{
    // Noted before the switch, so refused selectors are listed as well.
    gCalls.mainSelectors.push_back(selector);
    // Copied during the call because the entry routine puts the earlier name back afterwards.
    gCalls.appNameDuringMain = gUUError_appName;
    switch (selector) {
    case kUTPluginSelector_Setup: return 0;
    case kUTPluginSelector_ShutDown: return gCalls.shutDownResult;
    case kSelectorPing: std::snprintf(record->pb.params, sizeof record->pb.params, "pong"); return 0;
    case kSelectorFail: return kUUERR_notFound;
    default: return kUUERR_notImplemented;
    }
}

long testHostCallback(UTPlugin_data* record, long selector)
{
    gCalls.callbackSelectors.push_back(selector);
    if (!record)
        return 0;
    // "Builtin Probe" differs from "Bundle" at the third letter and is bound; "Bundle A" is left
    // alone, and the host has to find an entry routine elsewhere. The answer is 0 in both cases.
    if (selector == kUTPluginCallback_Load && std::strncmp(record->name, "Bundle", 6) != 0) {
        // The record must already point back to its host object when Load is sent.
        auto* host = static_cast<UUPlugin_Common*>(record->hostObject);
        host->mSetEntryRoutine(UUPlugin_Main);
        record->mainProc = testMainRoutine;
        record->createObjectProc = testCreateObject;
    }
    return 0;
}

std::filesystem::path makeBundle(const std::filesystem::path& pluginsFolder, const std::string& name,
                                 const std::string& manifest)
{
    const std::filesystem::path folder = pluginsFolder / name;
    std::filesystem::create_directories(folder);
    // The temporary stream closes at the end of this statement, so the manifest is complete on
    // disk before the path is returned.
    std::ofstream(folder / "Manifest.txt", std::ios::binary) << manifest;
    return folder;
}

// Only builds the path; whether the library exists is not checked.
std::filesystem::path testPluginLibrary() { return lumivane_test::binDir() / "TestPlugin.so"; }

namespace {

UUPlugin* made(const char* name)
{
    // Noted when a factory runs, not when it is registered, so the list gives the order of use.
    gCalls.factories.push_back(name);
    return new InstrumentPlugin;
}

// A row holds up to three bundle names, padded with nullptr, and a factory. The first row has
// names but no factory, so it can add nothing to gCalls.factories.
const UUBuiltInPluginRow kTestFactories[] = {
    {{"Optix", "i1Display 2", "EyeOneDisplay"}, nullptr},
    {{"Spyder5", "Spyder4", nullptr}, [] { return made("spyder"); }},
    {{"SpyderX", nullptr, nullptr}, [] { return made("spyderx"); }},
    {{"Discus", nullptr, nullptr}, [] { return made("discus"); }},
    {{"EizoSwingSensor", nullptr, nullptr}, [] { return made("eizoSwingSensor"); }},
    {{"i1Display Pro", "i1Display Pro Plus", nullptr}, [] { return made("i1DisplayPro"); }},
    {{"i1Pro 3", "i1Pro 3 Plus", nullptr}, [] { return made("eyeOne3"); }},
    {{"i1Pro 2", "i1Photo", nullptr}, [] { return made("eyeOne"); }},
    {{"i1Studio", "ColorMunki", nullptr}, [] { return made("i1Studio"); }},
};

const UUPluginUINameRow kTestShownNames[] = {
    {"i1Display Pro", "X-rite i1 Display Pro / Calibrite ColorChecker Display Pro"},
    {"i1Display Pro Plus", "X-rite i1 Display Pro Plus / Calibrite ColorChecker Display Plus"},
    {"i1Studio", "X-rite i1 Studio / Calibrite ColorChecker Studio"},
};

} // namespace

void registerTestInstrumentFactories()
{
    // Both tables have static storage and outlive whatever the manager keeps of them.
    UUPluginMgr_RegisterBuiltInPlugins(kTestFactories);
    UUPluginMgr_RegisterUINames(kTestShownNames);
}

} // namespace plugins_test
