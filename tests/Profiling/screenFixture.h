// The X screen under the colour layer's display tests: one connection kept open for the
// whole suite, the first RandR output, and that display's profile assignment and record
// removed after each test.
#pragma once

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/HandyServices.h"
#include "platform/x11screens/x11Gamma.h"
#include "platform/x11screens/x11Screens.h"
#include "support/keptXConnection.h"
#include "support/testSupport.h"

namespace lcms_test {

class FirstScreenTest : public lumivane_test::KeptXConnectionTest {
protected:
    // Skips without a display; else `id` is the first output's. A subclass's SetUp calls
    // this first and returns when the test is skipped or failed.
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            LUMIVANE_SKIP_UNLESS_CI() << "no X display";
        const auto screens = x11screens::listScreens();
        ASSERT_FALSE(screens.empty());
        id = screens[0].outputId;
        ASSERT_NE(id, 0u) << "the server has no RandR output";
    }
    bool screenReady() const { return !IsSkipped() && !HasFatalFailure(); }

    void TearDown() override
    {
        if (id == 0)
            return;
        x11screens::setScreenIccProfile(0, {});
        std::error_code ec;
        std::filesystem::remove_all(
            commonFolders::getSystemProfilesFolder() + "display-" + std::to_string(id) + ".current", ec);
    }

    uint32_t id = 0;
};

} // namespace lcms_test
