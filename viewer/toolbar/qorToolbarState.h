// What the viewer keeps for its tool bar's toggles beyond the bar's own group: the total
// ink coverage warning, the compare mode's flashing between the two images, the input held
// across a proof update and a magnification typed while the image sets up. One per viewer,
// owned by it; only the tool bar's code reaches into it.
#pragma once

#include "app/runtime/qorTimer.h"

#include <cstdint>
#include <memory>
#include <string>

struct qorToolbarState {
    // The total ink coverage warning is on for the shown images.
    bool mTICWarning = false;
    // The bar offers "Scale To Life Size" in place of "Scale To Best Fit": the view was last
    // fitted.
    bool mLifeSizeOffered = false;
    // The flash's ticks while it runs (none when it is off), and which image of the pair
    // the next tick shows.
    std::unique_ptr<qorTimer> mCompareFlashTimer;
    bool mCompareFlashState = false;
    // The last press of a toggle that acts at once and opens a chooser when held (the compare
    // masks, the measure tool): its id, and the toggle that was on before it ("" for none;
    // the pressed toggle itself when the press turned it off). A press that turns into a
    // hold puts that state back.
    struct TogglePress {
        std::string toggle;
        std::string onBefore;
    } mLastTogglePress;
    // The input window open over the magnification field or the thumbnails' search field as
    // a proof update builds the bar and the panels anew: which field (its row in the
    // viewer's table of such fields, -1 for none), what is typed in it and where its cursor
    // stands.
    struct HeldInput {
        int field = -1;
        std::string text;
        int cursor = -1;
    } mHeldInput;
    // A magnification typed into the field while the selected image was still setting up
    // (a proof update's new item), which takes no zoom yet: the proof image it was typed for
    // (-1 for none) and the zoom, applied once that image is ready.
    struct TypedZoom {
        int32_t proofImageId = -1;
        float zoom = 0;
    } mZoomTypedDuringSetUp;
};
