// The program binds every built-in instrument and monitor plug-in: the program itself
// defines each one's factory and driver (no driver is left an unresolved weak symbol), and
// an entry that starts as the program does and is linked as it is lists each plug-in by
// name from a resources folder laid out as the program installs it.
#include "support/testSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The nm of the search path; empty when there is none.
std::string findNm()
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const fs::path candidate = fs::path(folder) / "nm";
        if (!folder.empty() && access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    return {};
}

// Demangled symbol name -> nm's type letter.
std::map<std::string, char> symbolsOf(const std::string& nm, const fs::path& program)
{
    const lumivane_test::ProcessResult listed = lumivane_test::runProcess({nm, "-C", program.string()});
    EXPECT_EQ(listed.exitStatus, 0) << program << ": " << listed.err;
    std::map<std::string, char> symbols;
    std::stringstream lines(listed.out);
    std::string line;
    while (std::getline(lines, line)) {
        // "<address> <type> <name>", or "<blanks> <type> <name>" for an undefined symbol.
        const size_t typeAt = line.find_first_not_of(' ', line.find_first_of(' '));
        if (line.size() < 19 || typeAt == std::string::npos || typeAt + 2 >= line.size())
            continue;
        symbols[line.substr(typeAt + 2)] = line[typeAt];
    }
    return symbols;
}

bool startsWithAny(const std::string& name, std::initializer_list<const char*> prefixes)
{
    for (const char* prefix : prefixes)
        if (name.rfind(prefix, 0) == 0)
            return true;
    return false;
}

// The names the entry linked as the program lists for a route over a catalogue folder.
::testing::AssertionResult listPlugins(const std::string& route, const fs::path& folder,
                                       std::multiset<std::string>& listed)
{
    const lumivane_test::ProcessResult run = lumivane_test::runProcess(
        {(lumivane_test::binDir() / "lumivane-client-plugin-list").string(), route, folder.string()});
    if (run.exitStatus != 0)
        return ::testing::AssertionFailure() << "the listing ended with " << run.exitStatus << ": " << run.err;
    std::stringstream lines(run.out);
    for (std::string line; std::getline(lines, line);)
        listed.insert(line);
    return ::testing::AssertionSuccess();
}

} // namespace


TEST(BuiltInPlugins, TheProgramDefinesEveryFactoryAndDriver)
{
    const std::string nm = findNm();
    if (nm.empty()) {
        LUMIVANE_SKIP_UNLESS_CI() << "no nm on the search path";
    }
    // Every built-in plug-in's factory: the bundle's host object, the implementation bound
    // by manifest name, the direct driver by model name.
    const char* const factories[] = {
        "create_spyder()",
        "create_spyderx()",
        "create_discus()",
        "create_eizoSwingSensor()",
        "create_i1DisplayPro()",
        "create_eyeOne3()",
        "create_eyeOne()",
        "create_i1Studio()",
        "create_virtualSensor()",
        "UUPluginImplementation_CreateObject_Manual(UTPlugin_data*)",
        "UUPluginImplementation_CreateObject_Virtual(UTPlugin_data*)",
        "UUPluginImplementation_CreateObject_EyeOne3(UTPlugin_data*)",
        "UUPluginImplementation_CreateObject_EyeOne(UTPlugin_data*)",
        "UUPluginImplementation_CreateObject_Spyder3(UTPlugin_data*)",
        "UUPluginImplementation_CreateObject_SpyderX(UTPlugin_data*)",
        "UUPluginImplementation_CreateObject_EizoSwingSensor(UTPlugin_data*)",
        "UUPluginImplementation_CreateObject_Discus(UTPlugin_data*)",
        "UUPluginImplementation_CreateObject_i1DisplayPro(UTPlugin_data*)",
        "UUPluginImplementation_CreateObject_i1Studio(UTPlugin_data*)",
        "UUPluginImplementation_CreateObject_GenericLCD(UTPlugin_data*)",
        "UUPluginImplementation_CreateObject_AppleLCD(UTPlugin_data*)",
        "UUPluginImplementation_CreateObject_NEC_LCD(UTPlugin_data*)",
        "UUPluginImplementation_CreateObject_Eizo_LCD(UTPlugin_data*)",
        "UUPluginImplementation_CreateObject_BENQ_LCD(UTPlugin_data*)",
        "instrument_new_spyderX()",
        "instrument_new_spyderPro()",
        "instrument_new_i1Pro()",
        "instrument_new_i1Pro3()",
        "instrument_new_i1DisplayPro()",
    };
    for (const char* program : {"lumivane-client", "lumivane-client-plugin-list"}) {
        SCOPED_TRACE(program);
        const std::map<std::string, char> symbols = symbolsOf(nm, lumivane_test::binDir() / program);
        ASSERT_FALSE(symbols.empty());
        for (const char* factory : factories) {
            const auto found = symbols.find(factory);
            EXPECT_TRUE(found != symbols.end() && (found->second == 'T' || found->second == 't'))
                << factory << " is "
                << (found == symbols.end() ? std::string("absent") : std::string(1, found->second));
        }
        for (const auto& [name, type] : symbols)
            if (startsWithAny(name, {"create_", "instrument_new_", "UUPluginImplementation_CreateObject_"})) {
                EXPECT_TRUE(type != 'U' && type != 'w' && type != 'v') << name << " is unresolved (" << type << ")";
            }
    }
}

TEST(BuiltInPlugins, TheEntryLinkedAsTheProgramListsEveryPluginByName)
{
    lumivane_test::TempDir root;
    root.pointFolders({"LUMIVANE_SHARED_DIR", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}, true);
    // The virtual instrument is offered only where its marker is.
    root.write("shared/VIRTUAL.txt", "");

    enum class Route { sensors, instruments, monitors };
    struct Case {
        Route route;
        const char* entry;    // folder entry: a bundle, or a direct driver's description
        const char* name;     // the manifest's name
        const char* uiName;   // the manifest's name for the user
        const char* listedAs; // null: known, but no built-in plug-in answers to it
    };
    const Case cases[] = {
        // The calibrator's instrument list: direct drivers by model, then the bundles'
        // built-in plug-ins (the two-maker instruments under both makers' names).
        {Route::sensors, "1.def", "SpyderX", "SpyderX direct", "SpyderX direct"},
        {Route::sensors, "2.def", "SpyderPro", "SpyderPro direct", "SpyderPro direct"},
        {Route::sensors, "3.def", "i1Pro", "i1Pro direct", "i1Pro direct"},
        {Route::sensors, "4.def", "i1Pro 2", "i1Pro 2 direct", "i1Pro 2 direct"},
        {Route::sensors, "5.def", "i1Pro 3", "i1Pro 3 direct", "i1Pro 3 direct"},
        {Route::sensors, "6.def", "i1Display Pro", "i1Display Pro direct", "i1Display Pro direct"},
        {Route::sensors, "Spyder5.bundle", "Spyder5", "Spyder5", "Spyder5"},
        {Route::sensors, "SpyderX.bundle", "SpyderX", "SpyderX", "SpyderX"},
        {Route::sensors, "Discus.bundle", "Discus", "Discus", "Discus"},
        {Route::sensors, "EizoSwingSensor.bundle", "EizoSwingSensor", "Swing", "Swing"},
        {Route::sensors, "i1Display Pro.bundle", "i1DisplayPro", "i1Display Pro",
         "X-rite i1 Display Pro / Calibrite ColorChecker Display Pro"},
        {Route::sensors, "i1Pro 3.bundle", "EyeOnePro3", "i1Pro 3", "i1Pro 3"},
        {Route::sensors, "i1Pro 2.bundle", "EyeOnePro2", "i1Pro 2", "i1Pro 2"},
        {Route::sensors, "i1Studio.bundle", "i1Studio", "i1Studio", "X-rite i1 Studio / Calibrite ColorChecker Studio"},
        {Route::sensors, "VirtualSensor.bundle", "VirtualSensor", "Virtual Sensor", "Virtual Sensor"},
        {Route::sensors, "i1Display 2.bundle", "EyeOneDisplay", "i1Display 2", nullptr},
        // Hosted instrument plug-ins, bound by manifest name.
        {Route::instruments, "Manual.bundle", "ManualSensor", "Manual Sensor", "Manual Sensor"},
        {Route::instruments, "Virtual.bundle", "VirtualSensor", "Virtual", "Virtual"},
        {Route::instruments, "EyeOne3.bundle", "EyeOnePro3", "EyeOne 3", "EyeOne 3"},
        {Route::instruments, "EyeOne.bundle", "EyeOne", "EyeOne", "EyeOne"},
        {Route::instruments, "Spyder3.bundle", "Spyder3", "Spyder3", "Spyder3"},
        {Route::instruments, "SpyderX.bundle", "SpyderX", "Spyder X", "Spyder X"},
        {Route::instruments, "Swing.bundle", "EizoSwingSensor", "Swing Sensor", "Swing Sensor"},
        {Route::instruments, "Discus.bundle", "Discus", "Discus", "Discus"},
        {Route::instruments, "i1DisplayPro.bundle", "i1DisplayPro", "i1 Display Pro", "i1 Display Pro"},
        {Route::instruments, "i1Studio.bundle", "i1Studio", "i1 Studio", "i1 Studio"},
        {Route::instruments, "Other.bundle", "Colorimeter9000", "Colorimeter", nullptr},
        // Monitor plug-ins, bound by manifest name.
        {Route::monitors, "Generic.bundle", "Generic_LCD", "Generic LCD Monitor", "Generic LCD Monitor"},
        {Route::monitors, "Apple.bundle", "Apple_LCD", "Apple LCD", "Apple LCD"},
        {Route::monitors, "NEC.bundle", "NEC_LCD", "NEC LCD", "NEC LCD"},
        {Route::monitors, "EIZO.bundle", "Eizo_LCD", "EIZO LCD", "EIZO LCD"},
        {Route::monitors, "BenQ.bundle", "BENQ_LCD", "BenQ LCD", "BenQ LCD"},
        {Route::monitors, "Quato.bundle", "Quato_LCD", "Quato LCD", nullptr},
    };
    const std::map<Route, std::string> routes = {
        {Route::sensors, "sensors"}, {Route::instruments, "instruments"}, {Route::monitors, "monitors"}};

    for (const Case& c : cases) {
        const std::string folder = routes.at(c.route) + "/" + c.entry + "/";
        if (fs::path(c.entry).extension() == ".def")
            root.write(folder + "manifest.txt", std::string("name=") + c.name + "\nuiname=" + c.uiName + "\n");
        else
            root.write(folder + "Manifest.txt", std::string("Name = ") + c.name + "\nUIName = " + c.uiName + "\n");
    }
    for (const auto& [route, routeName] : routes) {
        SCOPED_TRACE(routeName);
        std::multiset<std::string> listed;
        ASSERT_TRUE(listPlugins(routeName, root.path() / routeName, listed));
        std::multiset<std::string> expected;
        for (const Case& c : cases)
            if (c.route == route && c.listedAs)
                expected.insert(c.listedAs);
        EXPECT_EQ(listed, expected);
    }
    lumivane_test::unsetFolders({"LUMIVANE_SHARED_DIR", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"});
}

// The catalogues the build ships in the calibrator's resources folder (the module folder
// "plugins/KX" of the program's resources, and its "Resources"; installed the same): the calibrator's
// instrument listing offers every direct driver and every built-in instrument plug-in by
// the name the user sees, the virtual instrument only where its marker is; the full
// listings bind every shipped bundle to an implementation (one listed name per bundle), so
// no implementation is left without an entry; each description folder carries its picture.
TEST(BuiltInPlugins, TheShippedCataloguesListEveryBuiltInPluginByName)
{
    const fs::path resources = lumivane_test::binDir().parent_path() / "resources/plugins/KX/Resources";
    ASSERT_TRUE(fs::is_directory(resources / "Instruments")) << resources;
    ASSERT_TRUE(fs::is_directory(resources / "Monitors")) << resources;

    enum class Route { sensors, instruments, monitors };
    struct Case {
        Route route;
        const char* listedAs;
        bool onlyWithMarker; // the virtual instrument
    };
    const Case cases[] = {
        // Direct drivers, by their description folders.
        {Route::sensors, "SpyderX (direct)", false},
        {Route::sensors, "SpyderPro (direct)", false},
        {Route::sensors, "i1Pro (direct)", false},
        {Route::sensors, "i1Pro 2 (direct)", false},
        {Route::sensors, "i1Pro 3 (direct)", false},
        {Route::sensors, "i1Display Pro (direct)", false},
        // Instrument plug-ins of the calibrator's listing, the two-maker ones under both names.
        {Route::sensors, "Spyder5", false},
        {Route::sensors, "SpyderX", false},
        {Route::sensors, "DISCUS", false},
        {Route::sensors, "EIZO Swing Sensor", false},
        {Route::sensors, "X-rite i1 Display Pro / Calibrite ColorChecker Display Pro", false},
        {Route::sensors, "i1Pro 3", false},
        {Route::sensors, "i1Pro 2", false},
        {Route::sensors, "X-rite i1 Studio / Calibrite ColorChecker Studio", false},
        {Route::sensors, "Virtual Sensor", true},
        // Every instrument implementation, bound by manifest name.
        {Route::instruments, "Manual Sensor", false},
        {Route::instruments, "Virtual Sensor", false},
        {Route::instruments, "Spyder5", false},
        {Route::instruments, "SpyderX", false},
        {Route::instruments, "DISCUS", false},
        {Route::instruments, "EIZO Swing Sensor", false},
        {Route::instruments, "i1Display Pro", false},
        {Route::instruments, "i1Pro 3", false},
        {Route::instruments, "i1Pro 2", false},
        {Route::instruments, "i1Studio", false},
        // Every monitor implementation.
        {Route::monitors, "Generic LCD Monitor", false},
        {Route::monitors, "Apple LCD", false},
        {Route::monitors, "NEC LCD", false},
        {Route::monitors, "Eizo LCD", false},
        {Route::monitors, "BenQ LCD", false},
        {Route::monitors, "Other", false},
    };
    struct RouteRow {
        Route route;
        const char* name;
        const char* folder;
    };
    const RouteRow routes[] = {{Route::sensors, "sensors", "Instruments"},
                               {Route::instruments, "instruments", "Instruments"},
                               {Route::monitors, "monitors", "Monitors"}};

    for (const bool marker : {false, true}) {
        lumivane_test::TempDir root;
        root.pointFolders({"LUMIVANE_SHARED_DIR", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}, true);
        if (marker)
            root.write("shared/VIRTUAL.txt", "");
        for (const RouteRow& route : routes) {
            SCOPED_TRACE(std::string(route.name) + (marker ? " with the virtual marker" : " without it"));
            std::multiset<std::string> listed;
            ASSERT_TRUE(listPlugins(route.name, resources / route.folder, listed));
            std::multiset<std::string> expected;
            for (const Case& c : cases)
                if (c.route == route.route && (marker || !c.onlyWithMarker))
                    expected.insert(c.listedAs);
            EXPECT_EQ(listed, expected);
            if (route.route != Route::sensors) {
                size_t bundles = 0;
                for (const auto& entry : fs::directory_iterator(resources / route.folder))
                    bundles += entry.path().extension() == ".bundle" ? 1 : 0;
                EXPECT_EQ(listed.size(), bundles) << "a shipped bundle is bound to no implementation";
            }
        }
        lumivane_test::unsetFolders({"LUMIVANE_SHARED_DIR", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"});
    }

    for (const auto& entry : fs::directory_iterator(resources / "Instruments"))
        if (entry.path().extension() == ".def") {
            SCOPED_TRACE(entry.path().filename().string());
            EXPECT_TRUE(fs::is_regular_file(entry.path() / "manifest.txt"));
            std::error_code error;
            EXPECT_GT(fs::file_size(entry.path() / "sensor.tif", error), 0u) << error.message();
        }
}
