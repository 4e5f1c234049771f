// What the benchmarks of the viewer's panels that paint start from: private folders first, so
// that the GL driver's caches land there too, then an offscreen context of the view's size,
// the host set up and a viewer over the view.
#pragma once

#include "benchSupport.h"
#include "glBenchSupport.h"
#include "viewerBenchSupport.h"
#include "support/glTestSupport.h"
#include "support/testSupport.h"

#include <memory>
#include <optional>

namespace bench {

struct PanelScene {
    PanelScene(int width, int height)
    {
        usePrivateFolders(root.str());
        context.emplace(width, height);
        if (!contextReady(*context))
            return;
        qorViewer::installInHost();
        session.emplace(width, height);
    }
    // False when a step failed (the context's failure told).
    bool ready() const { return session && session->viewer; }
    // The viewer; only when ready.
    std::shared_ptr<qorViewer>& viewer() { return session->viewer; }

    lumivane_test::TempDir root;
    std::optional<lumivane_test::EglOffscreenContext> context;
    std::optional<BenchViewer> session;
};

} // namespace bench
