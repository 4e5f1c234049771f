// Test helpers of the proof model: private folders for the whole test program.
#include "serverTestSupport.h"

#include "foundation/Base64.h"
#include "support/testSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace lumivane_test {

namespace {

// Points every folder root at a private tree before any test runs.
std::string gShared;

[[maybe_unused]] ::testing::Environment* const gFolders =
    usePrivateFolders({"LUMIVANE_SHARED_DIR", "XDG_DATA_HOME", "XDG_STATE_HOME", "HOME"},
                      [](const TempDir& root) { gShared = root.str() + "/shared"; });

} // namespace

std::string decodedArgument(const std::string& script)
{
    const size_t open = script.find('\'');
    const size_t close = script.rfind('\'');
    if (open == std::string::npos || close <= open)
        return "";
    return Base64::decode(script.substr(open + 1, close - open - 1));
}

std::string sharedLogsDir() { return gShared; }

} // namespace lumivane_test
