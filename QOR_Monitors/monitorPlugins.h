// The monitors this library carries, and the call that hands them to the monitor host
// callback's bindings (by manifest name).
#pragma once

struct UTPlugin_data;

// Hands every built-in monitor to the bindings; a program calls it at start, before a
// calibrator lists its monitors. False when they had been handed over before: calling it
// again adds nothing.
bool registerMonitorPlugins();

// The implementation factories of the built-in monitors.
long UUPluginImplementation_CreateObject_GenericLCD(UTPlugin_data* record);
long UUPluginImplementation_CreateObject_AppleLCD(UTPlugin_data* record);
long UUPluginImplementation_CreateObject_NEC_LCD(UTPlugin_data* record);
long UUPluginImplementation_CreateObject_Eizo_LCD(UTPlugin_data* record);
long UUPluginImplementation_CreateObject_BENQ_LCD(UTPlugin_data* record);
