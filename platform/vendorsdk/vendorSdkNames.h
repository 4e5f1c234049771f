// The vendor instrument libraries the layers beside this file load, and the one place that
// names their files.
#pragma once

#include <string>
#include <vector>

enum class vendorSdk {
    i1d3,     // X-Rite i1Display Pro
    spyder,   // Datacolor Spyder 4 and 5 kit (DC_)
    spyderX,  // Datacolor SpyderX library (DCX_)
    spyder24, // Datacolor Spyder driver kit of the direct driver (DC24_)
};

// The file names tried for a library, in turn, as dlopen finds them.
std::vector<std::string> vendorSdkLibraryNames(vendorSdk sdk);
// Replaces the names tried (an installation with the library elsewhere, the tests' simulated
// libraries); an empty list gives back the usual names. Read at the layer's next load.
void vendorSdkSetLibraryNames(vendorSdk sdk, const std::vector<std::string>& names);
