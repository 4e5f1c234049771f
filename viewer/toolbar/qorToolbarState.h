// What the viewer keeps for its tool bar's toggles beyond the bar's own group: the total
// ink coverage warning and the compare mode's flashing between the two images. One per
// viewer, owned by it; only the tool bar's code reaches into it.
#pragma once

#include "app/runtime/qorTimer.h"

#include <memory>
#include <string>

struct qorToolbarState {
    // The total ink coverage warning is on for the shown images.
    bool mTICWarning = false;
    // The flash's ticks while it runs (none when it is off), and which image of the pair
    // the next tick shows.
    std::unique_ptr<qorTimer> mCompareFlashTimer;
    bool mCompareFlashState = false;
    // The input window open over the magnification field or the thumbnails' search field as
    // a proof update builds the bar and the panels anew: which field (its row in the
    // viewer's table of such fields, -1 for none), what is typed in it and where its cursor
    // stands.
    struct HeldInput {
        int field = -1;
        std::string text;
        int cursor = -1;
    } mHeldInput;
};
