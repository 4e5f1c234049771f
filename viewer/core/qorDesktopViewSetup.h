// Display RGB of an XYZ colour through a display's colour engine lives with the engine
// (qor_tile/SpotColor.h); the viewer's callers include it from here as before.
#pragma once

#include "qor_tile/SpotColor.h"
