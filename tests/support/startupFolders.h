// A private tree of folders made as a test program starts, for the programs whose code
// may look its folders up while it starts.
#pragma once

#include "support/testSupport.h"

#include <initializer_list>
#include <string_view>

namespace lumivane_test {

// Made before main and before any test, with these folder variables pointed into it, so
// that nothing the program does, even while it starts, finds the user's own folders.
struct StartupFolders {
    TempDir temp;
    explicit StartupFolders(std::initializer_list<std::string_view> variables) { temp.pointFolders(variables); }
};

} // namespace lumivane_test
