// The calibrator's host callback for monitor plug-ins: binds the built-in implementation
// of a plug-in by its manifest name and answers the plug-ins' messages.
#pragma once

#include <span>

#include "foundation/Plugins/UTPlugin_data.h"

// Kind 0 binds the entry routines and the implementation factory for an MNTR host object
// whose manifest names a known monitor ("GenericCRT" and "Quato_LCD" are known but have no
// implementation, so their set-up fails). Kind 1 answers 2 in the record's answer word,
// kind 2 answers 0, kinds 3 and 4 do nothing, 5 and 6 play the sound file or note; kinds
// above 6 give 7001.
long monitorsPluginCallback(UTPlugin_data* record, long kind);

// The implementation factory the callback binds for a manifest name; null when none.
UTPlugin_CreateObjectProc UUPluginMonitor_FactoryForName(const char* name);
// True for the manifest names the callback binds at all.
bool UUPluginMonitor_IsKnownName(const char* name);

// Which implementation a manifest name binds. The callback names none: the monitor
// plug-ins hand their rows over at start (registerMonitorPlugins, monitorPlugins.h).
struct UUPluginMonitorBinding {
    const char* name;
    // Null: a known monitor without an implementation (its set-up fails).
    UTPlugin_CreateObjectProc factory;
};
// False, and nothing added, when these rows were handed over before. The first row equal
// to a manifest name decides.
bool UUPluginMonitor_RegisterBindings(std::span<const UUPluginMonitorBinding> rows);

class UUPlugin;
class UUPluginMonitor;
// The monitor that does the work of a listed plug-in: a plug-in built into the program
// runs in this process, and its implementation-side object (sharing the host's record)
// does the monitor's work, while the host object's own operations do nothing. Other
// plug-ins answer through their host object; null when the plug-in is no monitor.
UUPluginMonitor* UUPluginMonitor_Working(UUPlugin* plugin);
