// The built-in instruments' rows in their catalogues, handed over at start. The rows keep
// the order in which the catalogues have always looked them up: the first match wins.
#include "QOR_Instruments/instrumentPlugins.h"

#include "QOR_Instruments/instrument.h"
#include "QOR_Instruments/instrumentHosting.h"
#include "foundation/Plugins/UUPluginMgr.h"

namespace {

// Bundles of the plug-in manager's simple listing, by a part of their name.
const UUBuiltInPluginRow kBundles[] = {
    {{"Optix", "i1Display 2", "EyeOneDisplay"}, nullptr},
    {{"Spyder5", "Spyder4", nullptr}, create_spyder},
    {{"SpyderX", nullptr, nullptr}, create_spyderx},
    {{"Discus", nullptr, nullptr}, create_discus},
    {{"EizoSwingSensor", nullptr, nullptr}, create_eizoSwingSensor},
    {{"i1Display Pro", "i1Display Pro Plus", nullptr}, create_i1DisplayPro},
    {{"i1Pro 3", "i1Pro 3 Plus", nullptr}, create_eyeOne3},
    {{"i1Pro 2", "i1Photo", nullptr}, create_eyeOne},
    {{"i1Studio", "ColorMunki", nullptr}, create_i1Studio},
    {{"VirtualSensor", nullptr, nullptr}, create_virtualSensor, "VIRTUAL.txt"},
};

// Instruments sold under two makers' names.
const UUPluginUINameRow kShownNames[] = {
    {"i1Display Pro", "X-rite i1 Display Pro / Calibrite ColorChecker Display Pro"},
    {"i1Display Pro Plus", "X-rite i1 Display Pro Plus / Calibrite ColorChecker Display Plus"},
    {"i1Studio", "X-rite i1 Studio / Calibrite ColorChecker Studio"},
};

// Implementations by manifest name: the device-less instruments by a part of the name,
// the others by the whole name.
using Match = UUPluginInstrumentBinding::Match;
// Lookup runs from top to bottom, so the two "contains" rows are tried before any whole name:
// "VirtualSensor2" binds to the virtual implementation, and a new "equals" name that includes
// "ManualSensor" would never reach its own row. Whole names get no such leeway: "Discus6" binds,
// while "Discus7" matches nothing and gets no factory. Each further model name therefore needs its
// own row, even when it shares an implementation. These names come from plug-in manifests and are
// spelled differently from the model names in kDrivers, such as "i1DisplayPro" here and "i1Display
// Pro" there.
const UUPluginInstrumentBinding kBindings[] = {
    {Match::contains, "ManualSensor", UUPluginImplementation_CreateObject_Manual},
    {Match::contains, "VirtualSensor", UUPluginImplementation_CreateObject_Virtual},
    {Match::equals, "EyeOnePro3", UUPluginImplementation_CreateObject_EyeOne3},
    {Match::equals, "EyeOne", UUPluginImplementation_CreateObject_EyeOne},
    {Match::equals, "EyeOnePro", UUPluginImplementation_CreateObject_EyeOne},
    {Match::equals, "EyeOnePro1", UUPluginImplementation_CreateObject_EyeOne},
    {Match::equals, "EyeOnePro2", UUPluginImplementation_CreateObject_EyeOne},
    {Match::equals, "EyeOnePro4", UUPluginImplementation_CreateObject_EyeOne},
    {Match::equals, "EyeOneDisplay", UUPluginImplementation_CreateObject_EyeOne},
    {Match::equals, "Spyder3", UUPluginImplementation_CreateObject_Spyder3},
    {Match::equals, "Spyder4", UUPluginImplementation_CreateObject_Spyder3},
    {Match::equals, "Spyder5", UUPluginImplementation_CreateObject_Spyder3},
    {Match::equals, "SpyderX", UUPluginImplementation_CreateObject_SpyderX},
    {Match::equals, "EizoSwingSensor", UUPluginImplementation_CreateObject_EizoSwingSensor},
    {Match::equals, "Discus", UUPluginImplementation_CreateObject_Discus},
    {Match::equals, "Discus1", UUPluginImplementation_CreateObject_Discus},
    {Match::equals, "Discus2", UUPluginImplementation_CreateObject_Discus},
    {Match::equals, "Discus3", UUPluginImplementation_CreateObject_Discus},
    {Match::equals, "Discus4", UUPluginImplementation_CreateObject_Discus},
    {Match::equals, "Discus5", UUPluginImplementation_CreateObject_Discus},
    {Match::equals, "Discus6", UUPluginImplementation_CreateObject_Discus},
    {Match::equals, "i1DisplayPro", UUPluginImplementation_CreateObject_i1DisplayPro},
    {Match::equals, "i1DisplayProPlus", UUPluginImplementation_CreateObject_i1DisplayPro},
    {Match::equals, "i1DisplayPro2", UUPluginImplementation_CreateObject_i1DisplayPro},
    {Match::equals, "i1DisplayPro3", UUPluginImplementation_CreateObject_i1DisplayPro},
    {Match::equals, "i1DisplayPro4", UUPluginImplementation_CreateObject_i1DisplayPro},
    {Match::equals, "i1Studio", UUPluginImplementation_CreateObject_i1Studio},
    {Match::equals, "ColorMunki", UUPluginImplementation_CreateObject_i1Studio},
};

// Direct drivers by the model name of a description folder.
const instrumentDriverRow kDrivers[] = {
    {"SpyderX", instrument_new_spyderX}, {"SpyderPro", instrument_new_spyderPro},
    {"i1Pro", instrument_new_i1Pro},     {"i1Pro 2", instrument_new_i1Pro},
    {"i1Pro 3", instrument_new_i1Pro3},  {"i1Display Pro", instrument_new_i1DisplayPro},
};

} // namespace

// Has to run before the catalogues are consulted. The row tables have static storage, so they stay
// valid for the whole run whether a catalogue copies them or only refers to them. The result is
// true when at least one catalogue took new rows, so it does not show that all four did.
bool registerInstrumentPlugins()
{
    bool added = UUPluginMgr_RegisterBuiltInPlugins(kBundles);
    // The |= operator always evaluates its right side. Chaining the calls with || would stop after
    // the first success and leave the remaining catalogues empty.
    added |= UUPluginMgr_RegisterUINames(kShownNames);
    // Needed before a plug-in's load callback: with no rows, UUPluginInstrument_FactoryForName
    // returns null for every name.
    added |= UUPluginInstrument_RegisterBindings(kBindings);
    // Needed before enumerateSupportedInstruments: without these rows driverFor finds no model and
    // every description folder is passed over. Both "i1Pro" and "i1Pro 2" lead to the same
    // factory, so one driver class serves the two models.
    added |= instrument::registerDrivers(kDrivers);
    return added;
}
