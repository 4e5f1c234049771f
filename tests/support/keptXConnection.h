// Display suites keep an X connection of their own for the whole suite: an X server resets
// itself (gamma ramps included) when its last client goes, and the program always has its
// own windows open.
#pragma once

#include <gtest/gtest.h>

#include <X11/Xlib.h>

namespace lumivane_test {

class KeptXConnectionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sKeeper = XOpenDisplay(nullptr); }
    static void TearDownTestSuite()
    {
        if (sKeeper)
            XCloseDisplay(sKeeper);
        sKeeper = nullptr;
    }

    // Null when no X display could be opened.
    inline static Display* sKeeper = nullptr;
};

// The same connection for a whole test program: an environment that opens it before the
// first test and closes it after the last.
class KeptXConnection : public ::testing::Environment {
public:
    void SetUp() override { mKeeper = XOpenDisplay(nullptr); }
    void TearDown() override
    {
        if (mKeeper)
            XCloseDisplay(mKeeper);
        mKeeper = nullptr;
    }

private:
    Display* mKeeper = nullptr;
};

} // namespace lumivane_test
