// Every test program of this folder keeps its folders (working files, profiles, logs) in
// a temporary root, never in the user's own.
#include "support/testSupport.h"

#include <cstdlib>

namespace {

struct TestRoots {
    lumivane_test::TempDir temp;
    TestRoots()
    {
        setenv("XDG_DATA_HOME", (temp.str() + "/data").c_str(), 1);
        setenv("XDG_STATE_HOME", (temp.str() + "/state").c_str(), 1);
        setenv("LUMIVANE_SHARED_DIR", (temp.str() + "/shared").c_str(), 1);
        setenv("HOME", (temp.str() + "/home").c_str(), 1);
    }
};
TestRoots gTestRoots;

} // namespace
