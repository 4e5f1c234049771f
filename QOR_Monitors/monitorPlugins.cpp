// The built-in monitors' rows in the monitor bindings, handed over at start.
#include "QOR_Monitors/monitorPlugins.h"

#include "QOR_Monitors/monitorHosting.h"

namespace {

// "GenericCRT" and "Quato_LCD" are known monitors without an implementation.
const UUPluginMonitorBinding kBindings[] = {
    {"Generic_LCD", UUPluginImplementation_CreateObject_GenericLCD},
    {"Native", UUPluginImplementation_CreateObject_GenericLCD},
    {"LCD_Brightness", UUPluginImplementation_CreateObject_GenericLCD},
    {"LCD_BrightnessGains", UUPluginImplementation_CreateObject_GenericLCD},
    {"Apple_LCD", UUPluginImplementation_CreateObject_AppleLCD},
    {"Apple_XDR", UUPluginImplementation_CreateObject_AppleLCD},
    {"NEC_LCD", UUPluginImplementation_CreateObject_NEC_LCD},
    {"Eizo_LCD", UUPluginImplementation_CreateObject_Eizo_LCD},
    {"BENQ_LCD", UUPluginImplementation_CreateObject_BENQ_LCD},
    {"GenericCRT", nullptr},
    {"Quato_LCD", nullptr},
};

} // namespace

bool registerMonitorPlugins() { return UUPluginMonitor_RegisterBindings(kBindings); }
