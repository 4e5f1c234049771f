// The built-in monitors hand themselves to the monitor bindings at start: before that no
// manifest name is known; after it each binds the implementation it always has;
// registering again adds nothing.
#include <gtest/gtest.h>

#include "QOR_Monitors/monitorHosting.h"
#include "QOR_Monitors/monitorPlugins.h"

TEST(MonitorRegistration, BindingsKnownOnlyOnceRegistered)
{
    struct Case {
        const char* name;
        bool known;
        UTPlugin_CreateObjectProc factory;
    };
    const Case cases[] = {
        {"Generic_LCD", true, UUPluginImplementation_CreateObject_GenericLCD},
        {"Native", true, UUPluginImplementation_CreateObject_GenericLCD},
        {"LCD_Brightness", true, UUPluginImplementation_CreateObject_GenericLCD},
        {"LCD_BrightnessGains", true, UUPluginImplementation_CreateObject_GenericLCD},
        {"Apple_LCD", true, UUPluginImplementation_CreateObject_AppleLCD},
        {"Apple_XDR", true, UUPluginImplementation_CreateObject_AppleLCD},
        {"NEC_LCD", true, UUPluginImplementation_CreateObject_NEC_LCD},
        {"Eizo_LCD", true, UUPluginImplementation_CreateObject_Eizo_LCD},
        {"BENQ_LCD", true, UUPluginImplementation_CreateObject_BENQ_LCD},
        {"GenericCRT", true, nullptr}, // known monitors without an implementation
        {"Quato_LCD", true, nullptr},
        {"generic_lcd", false, nullptr}, // names are compared whole, case and all
        {"Generic_LCD2", false, nullptr},
    };
    for (bool registered : {false, true}) {
        SCOPED_TRACE(registered ? "registered" : "nothing registered");
        if (registered) {
            EXPECT_TRUE(registerMonitorPlugins());
        }
        for (const Case& c : cases) {
            EXPECT_EQ(UUPluginMonitor_IsKnownName(c.name), registered && c.known) << c.name;
            EXPECT_EQ(UUPluginMonitor_FactoryForName(c.name), registered ? c.factory : nullptr) << c.name;
        }
    }
    EXPECT_FALSE(registerMonitorPlugins()); // registering again adds nothing
    EXPECT_EQ(UUPluginMonitor_FactoryForName("Eizo_LCD"), UUPluginImplementation_CreateObject_Eizo_LCD);
}
