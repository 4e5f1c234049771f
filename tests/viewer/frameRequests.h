// Whether the viewer asked for a frame, as the tests that check its frame requests read it.
#pragma once

#include "app/runtime/qorLayerMasterCore.h"

namespace viewertest {

// Whether a frame was asked for since the last look (now or for the next loop); the main
// loop's two passes that serve such requests are run, so that the next look starts afresh.
inline bool frameAsked(qorLayerMasterCore& master)
{
    const bool asked = master.needsDisplay() || master.needsDisplayNextLoop();
    master.manageNeedsDisplay();
    master.manageNeedsDisplay();
    return asked;
}

} // namespace viewertest
