// Every test program of this folder keeps its folders (working files, profiles, logs) in
// a temporary root, never in the user's own.
#include "support/startupFolders.h"

namespace {
const lumivane_test::StartupFolders gTestRoots({"XDG_DATA_HOME", "XDG_STATE_HOME", "LUMIVANE_SHARED_DIR", "HOME"});
} // namespace
