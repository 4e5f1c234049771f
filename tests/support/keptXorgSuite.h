// A test suite on a private Xorg server with the dummy video driver: the server starts
// once for the suite with the monitors the suite names, and a client of the suite's own
// stays connected until the suite ends, since the server resets its gamma ramps and its
// screens' properties when its last client goes.
#pragma once

#include "support/testSupport.h"
#include "support/xorgDummy.h"

#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace lumivane_test {

class KeptXorgSuite : public ::testing::Test {
protected:
    // Called from the suite's SetUpTestSuite.
    static void startXorg(const std::vector<DummyXorg::Output>& monitors)
    {
        sXorg = std::make_unique<DummyXorg>(monitors);
        if (sXorg->ok())
            sKeeper = XOpenDisplay(nullptr);
    }
    static void TearDownTestSuite()
    {
        if (sKeeper)
            XCloseDisplay(sKeeper);
        sKeeper = nullptr;
        sXorg.reset();
    }
    // Without its server a test is skipped, and fails under CI; with it, the suite's own
    // preparation runs.
    void SetUp() final
    {
        if (!sXorg->ok())
            LUMIVANE_SKIP_UNLESS_CI() << "Xorg with the dummy driver could not be started: " << sXorg->error();
        setUpOnServer();
    }
    virtual void setUpOnServer() {}

    static inline std::unique_ptr<DummyXorg> sXorg;
    static inline Display* sKeeper = nullptr;
};

} // namespace lumivane_test
