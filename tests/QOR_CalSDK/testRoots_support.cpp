// Every test program of this folder keeps its folders (working files, profiles, logs) in
// a temporary root, never in the user's own.
#include "support/testSupport.h"

#include <cstdlib>

namespace {

struct TestRoots {
    lumivane_test::TempDir temp;
    TestRoots() { temp.pointFolders({"XDG_DATA_HOME", "XDG_STATE_HOME", "LUMIVANE_SHARED_DIR", "HOME"}); }
};
TestRoots gTestRoots;

} // namespace
