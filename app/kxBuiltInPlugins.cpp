/*
 * Holds the addresses of the built-in device factories in two tables, one for plug-ins and one for
 * instrument drivers, so that the linker must bring their implementations into the program. The
 * single public function walks both tables and counts the entries. It calls none of the factories,
 * so no device object is created here. A call to it from the program also makes the linker take in
 * this code, and with it the tables, when it comes from a static library.
 */
#include "app/kxBuiltInPlugins.h"

#include <iterator>

// Declaring the names is enough, since only pointers to these types are used; the device headers
// stay out of this code.
struct UTPlugin_data;
class instrument;

// The plug-in managers look the factories up as weak symbols, so that a program without a
// device does not carry it; naming them here brings them into the program.
long UUPluginImplementation_CreateObject_EyeOne(UTPlugin_data*);
long UUPluginImplementation_CreateObject_EyeOne3(UTPlugin_data*);
long UUPluginImplementation_CreateObject_i1Studio(UTPlugin_data*);
long UUPluginImplementation_CreateObject_i1DisplayPro(UTPlugin_data*);
long UUPluginImplementation_CreateObject_Spyder3(UTPlugin_data*);
long UUPluginImplementation_CreateObject_SpyderX(UTPlugin_data*);
long UUPluginImplementation_CreateObject_EizoSwingSensor(UTPlugin_data*);
long UUPluginImplementation_CreateObject_Discus(UTPlugin_data*);
long UUPluginImplementation_CreateObject_Manual(UTPlugin_data*);
long UUPluginImplementation_CreateObject_Virtual(UTPlugin_data*);
long UUPluginImplementation_CreateObject_GenericLCD(UTPlugin_data*);
long UUPluginImplementation_CreateObject_AppleLCD(UTPlugin_data*);
long UUPluginImplementation_CreateObject_NEC_LCD(UTPlugin_data*);
long UUPluginImplementation_CreateObject_Eizo_LCD(UTPlugin_data*);
long UUPluginImplementation_CreateObject_BENQ_LCD(UTPlugin_data*);
instrument* instrument_new_i1Pro();
instrument* instrument_new_i1Pro3();
instrument* instrument_new_i1DisplayPro();
instrument* instrument_new_spyderX();
instrument* instrument_new_spyderPro();

namespace {

using PluginFactory = long (*)(UTPlugin_data*);
using DriverFactory = instrument* (*)();

// A new plug-in needs its declaration above and its entry here; the declaration alone creates no
// reference for the linker.
const PluginFactory kPlugins[] = {
    UUPluginImplementation_CreateObject_EyeOne,       UUPluginImplementation_CreateObject_EyeOne3,
    UUPluginImplementation_CreateObject_i1Studio,     UUPluginImplementation_CreateObject_i1DisplayPro,
    UUPluginImplementation_CreateObject_Spyder3,      UUPluginImplementation_CreateObject_SpyderX,
    UUPluginImplementation_CreateObject_EizoSwingSensor, UUPluginImplementation_CreateObject_Discus,
    UUPluginImplementation_CreateObject_Manual,       UUPluginImplementation_CreateObject_Virtual,
    UUPluginImplementation_CreateObject_GenericLCD,   UUPluginImplementation_CreateObject_AppleLCD,
    UUPluginImplementation_CreateObject_NEC_LCD,      UUPluginImplementation_CreateObject_Eizo_LCD,
    UUPluginImplementation_CreateObject_BENQ_LCD,
};
// A table of its own, because these factories take no argument and return the driver itself, not a
// long.
const DriverFactory kDrivers[] = {instrument_new_i1Pro, instrument_new_i1Pro3, instrument_new_i1DisplayPro,
                                  instrument_new_spyderX, instrument_new_spyderPro};

} // namespace

// With 15 plug-ins and 5 drivers the result is 20; a factory whose address is null would not be
// counted.
size_t kxLinkBuiltInPlugins()
{
    size_t count = 0;
    for (PluginFactory factory : kPlugins)
        count += factory != nullptr;
    for (DriverFactory factory : kDrivers)
        count += factory != nullptr;
    return count;
}
