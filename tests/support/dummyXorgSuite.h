// A test suite on a private Xorg server with the dummy video driver: the server starts once
// for the suite with the monitors the suite names, and stops after FLTK has let go of it.
#pragma once

#include "support/xorgDummy.h"

#include <FL/x.H>
#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace lumivane_test {

class DummyXorgSuite : public ::testing::Test {
protected:
    // Called from the suite's SetUpTestSuite; each test checks sXorg->ok() before it starts.
    static void startXorg(const std::vector<DummyXorg::Output>& monitors)
    {
        sXorg = std::make_unique<DummyXorg>(monitors);
    }
    static void TearDownTestSuite()
    {
        // FLTK keeps its connection; closing it first lets the server go quietly.
        if (fl_display) {
            XCloseDisplay(fl_display);
            fl_display = nullptr;
        }
        sXorg.reset();
    }

    static inline std::unique_ptr<DummyXorg> sXorg;
};

} // namespace lumivane_test
