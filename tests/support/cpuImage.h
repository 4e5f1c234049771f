// A proof image that converts on the CPU renderer, whatever route its format takes: for
// the suites and benchmarks that compare or time the CPU conversion without a GL context.
#pragma once

#include "qor_tile/TileRenderer_CPU.h"
#include "qor_viewer/QORImage.h"

#include <cstdint>

namespace lumivane_test {

class CPUImage : public QORImage {
protected:
    TileRenderer* makeRenderer(RendererRoute, uint32_t displayID) override
    {
        auto* renderer = new TileRenderer_CPU();
        if (renderer->init(displayID))
            return renderer;
        delete renderer;
        return nullptr;
    }
};

} // namespace lumivane_test
