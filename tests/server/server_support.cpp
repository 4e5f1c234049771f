// Test helpers of the proof model: private folders for the whole test program.
#include "serverTestSupport.h"

#include "foundation/Base64.h"
#include "support/testSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace lumivane_test {

namespace {

// Points every folder root at a private tree before any test runs.
class PrivateFolders : public ::testing::Environment {
public:
    void SetUp() override
    {
        mRoot = std::make_unique<TempDir>();
        setenv("LUMIVANE_SHARED_DIR", (mRoot->str() + "/shared").c_str(), 1);
        setenv("XDG_DATA_HOME", (mRoot->str() + "/data").c_str(), 1);
        setenv("XDG_STATE_HOME", (mRoot->str() + "/state").c_str(), 1);
        setenv("HOME", (mRoot->str() + "/home").c_str(), 1);
        gShared = mRoot->str() + "/shared";
    }
    void TearDown() override { mRoot.reset(); }

    static std::string gShared;

private:
    std::unique_ptr<TempDir> mRoot;
};

std::string PrivateFolders::gShared;

[[maybe_unused]] ::testing::Environment* const gFolders = ::testing::AddGlobalTestEnvironment(new PrivateFolders);

} // namespace

std::string decodedArgument(const std::string& script)
{
    const size_t open = script.find('\'');
    const size_t close = script.rfind('\'');
    if (open == std::string::npos || close <= open)
        return "";
    return Base64::decode(script.substr(open + 1, close - open - 1));
}

std::string sharedLogsDir() { return PrivateFolders::gShared; }

} // namespace lumivane_test
