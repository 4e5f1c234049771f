// The device implementations the program ships. Their bundles in the calibrator's
// "Instruments" and "Monitors" folders only name them; the plug-in managers bind each bundle
// to its implementation here, in the program.
#pragma once

#include <cstddef>

// Makes the program carry every built-in instrument, instrument driver and monitor
// implementation; the number of them.
size_t kxLinkBuiltInPlugins();
