// The image view the benchmarks paint: it draws in whatever GL context is current, or none,
// and never asks for a repaint, since a benchmark paints it when it times it.
#pragma once

#include "qor_viewer/QORImageViewGL.h"

#include <cstdint>

namespace bench {

class BenchView : public QORImageViewGL {
public:
    // `drawsInCurrentContext`: the view paints into the context current on this thread rather
    // than into one of its own.
    explicit BenchView(uint32_t display = 0, bool drawsInCurrentContext = false) : mDisplay(display)
    {
        if (drawsInCurrentContext)
            mUsesInstanceContext = true;
    }
    uint32_t displayID() override { return mDisplay; }
    void setNeedsDisplay() override {}

private:
    uint32_t mDisplay;
};

} // namespace bench
