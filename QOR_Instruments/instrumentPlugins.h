// The instruments this library carries, and the call that hands them to their catalogues:
// the plug-in manager's built-in plug-ins (by bundle name), the instrument host callback's
// bindings (by manifest name) and the list of direct drivers (by model name).
#pragma once

struct UTPlugin_data;
class UUPlugin;
class instrument;

// Hands every built-in instrument to its catalogues, in the order the catalogues look them
// up; a program calls it at start, before a calibrator lists its instruments. False when
// everything had been handed over before: calling it again adds nothing.
bool registerInstrumentPlugins();

// The host-side objects of the built-in instrument plug-ins, picked by bundle name: each
// returns a new object, not yet set up, owned by the caller.
UUPlugin* create_spyder();
UUPlugin* create_spyderx();
UUPlugin* create_discus();
UUPlugin* create_eizoSwingSensor();
UUPlugin* create_i1DisplayPro();
UUPlugin* create_eyeOne3();
UUPlugin* create_eyeOne();
UUPlugin* create_i1Studio();
// The virtual instrument, listed only where the marker file "VIRTUAL.txt" is in the
// shared-support folder (so that calibrations can run without hardware).
UUPlugin* create_virtualSensor();

// The implementation factories of the built-in instruments, bound by manifest name.
long UUPluginImplementation_CreateObject_EyeOne3(UTPlugin_data* record);
long UUPluginImplementation_CreateObject_EyeOne(UTPlugin_data* record);
long UUPluginImplementation_CreateObject_Manual(UTPlugin_data* record);
long UUPluginImplementation_CreateObject_Virtual(UTPlugin_data* record);
long UUPluginImplementation_CreateObject_Spyder3(UTPlugin_data* record);
long UUPluginImplementation_CreateObject_SpyderX(UTPlugin_data* record);
long UUPluginImplementation_CreateObject_EizoSwingSensor(UTPlugin_data* record);
long UUPluginImplementation_CreateObject_Discus(UTPlugin_data* record);
long UUPluginImplementation_CreateObject_i1DisplayPro(UTPlugin_data* record);
long UUPluginImplementation_CreateObject_i1Studio(UTPlugin_data* record);

// The direct drivers of the supported models, by description model name.
instrument* instrument_new_spyderX();
instrument* instrument_new_spyderPro();
instrument* instrument_new_i1Pro();
instrument* instrument_new_i1Pro3();
instrument* instrument_new_i1DisplayPro();
