// Test helpers for the plug-in framework: an in-process implementation side, a host
// callback that binds it like the calibrator's callbacks bind the built-in plug-ins,
// registered instrument factories, and plug-in folders on disk.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/Plugins/UUPlugin.h"
#include "support/testSupport.h"

namespace plugins_test {

// Selectors the test implementation answers besides Setup and ShutDown.
constexpr long kSelectorPing = 100;
constexpr long kSelectorFail = 7;

// The implementation side made by testCreateObject.
class TestImplementation : public UUPlugin {
public:
    TestImplementation();
    ~TestImplementation() override;
    long mGetSelectorDescription(long selector, char* text) override;
    static int sLive; // objects alive now
};

// A host-side object whose error filter lets every code through.
class StrictPlugin : public UUPlugin {
public:
    long mError(long code) override { return code; }
    UUPlugin* mNew() override { return new StrictPlugin; }
};

// A host-side instrument object, as the built-in factories make them.
class InstrumentPlugin : public UUPlugin {
public:
    InstrumentPlugin() { mKindCode = kUUPluginKind_Instrument; }
};

long testCreateObject(UTPlugin_data* record);
long testMainRoutine(UTPlugin_data* record, long selector);

// What the test routines and the callback saw.
struct Calls {
    std::vector<long> callbackSelectors;
    std::vector<long> mainSelectors;
    std::vector<std::string> factories; // names of the factories called
    long shutDownResult = 0;            // what the main routine answers to ShutDown
    std::string appNameDuringMain;
    void clear() { *this = Calls(); }
};
extern Calls gCalls;

// Binds records whose name does not start with "Bundle" to the framework's entry routine
// and the test implementation, as the host callbacks do for the built-in plug-ins.
long testHostCallback(UTPlugin_data* record, long selector);

// Hands the manager a table of built-in instrument plug-ins whose factories record their
// name in gCalls.factories, with the bundle names and shown names of the instrument
// drivers' own table; repeated calls add nothing.
void registerTestInstrumentFactories();

// A plug-in folder with the manifest; returns its path.
std::filesystem::path makeBundle(const std::filesystem::path& pluginsFolder, const std::string& name,
                                 const std::string& manifest);
// The test plug-in library built beside the tests.
std::filesystem::path testPluginLibrary();

} // namespace plugins_test
