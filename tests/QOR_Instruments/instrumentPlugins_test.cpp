// The built-in instruments hand themselves to their catalogues at start: before that the
// catalogues find no instrument; after it they find each in the order they always have;
// registering again adds nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <typeinfo>

#include "QOR_Instruments/i1DisplayPro.h"
#include "QOR_Instruments/i1ProDriver.h"
#include "QOR_Instruments/instrument.h"
#include "QOR_Instruments/instrumentHosting.h"
#include "QOR_Instruments/instrumentPlugins.h"
#include "QOR_Instruments/spyderX.h"
#include "foundation/Plugins/UUPluginMgr.h"
#include "support/testSupport.h"

namespace {

// Looks up the same tables of names in three catalogues, the bundle factories, the object
// factories and the driver list, before and after the built-in instruments are registered. On the
// first pass every lookup must come back empty; on the second each must give the factory or driver
// in its row, or null where the row says so. Registration is shared by the process and nothing
// here undoes it. The empty pass therefore has to run first, in a process where nothing has been
// registered yet.
struct BundleCase {
    const char* bundle;
    bool marker; // "VIRTUAL.txt" in the shared-support folder
    // Null when no factory is expected even after registration.
    UUPluginFactory factory;
};

struct BindingCase {
    const char* manifestName;
    UTPlugin_CreateObjectProc factory;
};

struct DriverCase {
    const char* modelName;
    const std::type_info* driver; // null: no driver
};

// The type of the driver the list makes for a model name; null when it makes none.
const std::type_info* listedDriver(lumivane_test::TempDir& temp, const std::string& model)
{
    const std::filesystem::path folder = temp.path() / "Instruments";
    // Cleared so that the list can hold at most the one description written next.
    std::filesystem::remove_all(folder);
    temp.write("Instruments/01Model.def/manifest.txt", "name=" + model + "\nuiname=Listed\n");
    const auto& list = instrument::enumerateSupportedInstruments(folder.string());
    const instrument* first = list.empty() ? nullptr : list.front();
    // Dereferencing gives the type of the actual driver, not of the base. The type_info lives
    // until the program ends, so it may be returned after the driver is deleted.
    const std::type_info* type = first ? &typeid(*first) : nullptr;
    instrument::releaseInstruments();
    return type;
}

} // namespace

TEST(InstrumentRegistration, CataloguesFindTheInstrumentsOnlyOnceRegisteredAndInTheirOrder)
{
    lumivane_test::TempDir temp;
    const std::string shared = (temp.path() / "shared").string();
    std::filesystem::create_directories(shared);
    // Points the marker lookup at this test's folder, replacing any value already in the
    // environment.
    setenv("LUMIVANE_SHARED_DIR", shared.c_str(), 1);

    // Names that fit two rows show which row comes first: "Spyder5 SpyderX" gives create_spyder,
    // and "SpyderX VirtualSensor" gives create_spyderx even with the marker present.
    const BundleCase bundles[] = {
        {"Spyder5.bundle", false, create_spyder},
        {"Spyder4.bundle", false, create_spyder},
        {"SpyderX.bundle", false, create_spyderx},
        {"Discus.bundle", false, create_discus},
        {"EizoSwingSensor.bundle", false, create_eizoSwingSensor},
        {"i1Display Pro Plus.bundle", false, create_i1DisplayPro},
        {"i1Pro 3 Plus.bundle", false, create_eyeOne3},
        {"i1Pro 2.bundle", false, create_eyeOne},
        {"i1Photo.bundle", false, create_eyeOne},
        {"ColorMunki.bundle", false, create_i1Studio},
        {"i1Display 2.bundle", false, nullptr},   // known, without a built-in plug-in
        {"Optix SpyderX.bundle", false, nullptr}, // the first row that names it decides
        {"Spyder5 SpyderX.bundle", false, create_spyder},
        {"VirtualSensor.bundle", false, nullptr}, // only with its marker
        {"VirtualSensor.bundle", true, create_virtualSensor},
        {"Optix VirtualSensor.bundle", true, create_virtualSensor},
        {"SpyderX VirtualSensor.bundle", true, create_spyderx},
        {"Unknown.bundle", true, nullptr},
    };
    // A name may match by a part of itself, as "MyVirtualSensor2" does, and
    // "ManualSensorVirtualSensor" shows the manual row winning. A near miss such as "Discus7"
    // finds nothing, although "Discus6" is known.
    const BindingCase bindings[] = {
        {"ManualSensor", UUPluginImplementation_CreateObject_Manual},
        {"MyVirtualSensor2", UUPluginImplementation_CreateObject_Virtual},
        {"ManualSensorVirtualSensor", UUPluginImplementation_CreateObject_Manual},
        {"EyeOnePro3", UUPluginImplementation_CreateObject_EyeOne3},
        {"EyeOneDisplay", UUPluginImplementation_CreateObject_EyeOne},
        {"Spyder4", UUPluginImplementation_CreateObject_Spyder3},
        {"SpyderX", UUPluginImplementation_CreateObject_SpyderX},
        {"EizoSwingSensor", UUPluginImplementation_CreateObject_EizoSwingSensor},
        {"Discus6", UUPluginImplementation_CreateObject_Discus},
        {"i1DisplayProPlus", UUPluginImplementation_CreateObject_i1DisplayPro},
        {"ColorMunki", UUPluginImplementation_CreateObject_i1Studio},
        {"Spyder4-3", nullptr},
        {"Discus7", nullptr},
    };
    // Two models may share a driver, as "i1Pro" and "i1Pro 2" do, while "i1Pro 3" has its own.
    const DriverCase drivers[] = {
        {"SpyderX", &typeid(spyderX)}, {"SpyderPro", &typeid(spyderPro)}, {"i1Pro", &typeid(i1Pro)},
        {"i1Pro 2", &typeid(i1Pro)},   {"i1Pro 3", &typeid(i1Pro3)},      {"i1Display Pro", &typeid(i1DisplayPro)},
        {"Colorimeter 9000", nullptr},
    };

    for (bool registered : {false, true}) {
        SCOPED_TRACE(registered ? "registered" : "nothing registered");
        if (registered) {
            // True means that this call did the registering; the repeated call after the loop
            // returns false.
            EXPECT_TRUE(registerInstrumentPlugins());
        }
        for (const BundleCase& c : bundles) {
            // The marker is written or removed for every row, so no row depends on the one before
            // it. Removing a file that isn't there is no error.
            if (c.marker)
                temp.write("shared/VIRTUAL.txt", "");
            else
                std::filesystem::remove(temp.path() / "shared" / "VIRTUAL.txt");
            EXPECT_EQ(UUPluginMgr_BuiltInFactoryFor(c.bundle), registered ? c.factory : nullptr) << c.bundle;
        }
        for (const BindingCase& c : bindings)
            EXPECT_EQ(UUPluginInstrument_FactoryForName(c.manifestName), registered ? c.factory : nullptr)
                << c.manifestName;
        for (const DriverCase& c : drivers) {
            const std::type_info* made = listedDriver(temp, c.modelName);
            // A row without a driver must make none on either pass.
            EXPECT_EQ(made != nullptr, registered && c.driver) << c.modelName;
            if (made && c.driver) {
                // Compares the type_info objects, not their addresses, because one type may have
                // more than one such object.
                EXPECT_EQ(*made, *c.driver) << c.modelName;
            }
        }
    }
    // Registering again adds nothing: the catalogues still find the same first rows.
    EXPECT_FALSE(registerInstrumentPlugins());
    EXPECT_EQ(UUPluginMgr_BuiltInFactoryFor("Spyder4.bundle"), create_spyder);
    EXPECT_EQ(UUPluginInstrument_FactoryForName("SpyderX"), UUPluginImplementation_CreateObject_SpyderX);
    // Keeps later tests from looking for the marker in this test's folder.
    unsetenv("LUMIVANE_SHARED_DIR");
}
