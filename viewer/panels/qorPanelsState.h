// What the viewer keeps for its info and channels panels beyond the panels' own groups: the
// panes under channel rows and the spot-library picker's place (both outlive a panel's
// rebuild), the input window open in a pane while the panel is built anew, the wait for the
// page's answer to changed spot names, the profile upload of a "[Choose Profile...]" choice
// and the wait for a paper's Lab colour. One per viewer, owned by it; only the panels' code
// reaches into it.
#pragma once

#include "app/runtime/qorTimer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class profilesUploadHelper;

// The input window up in a pane under a channel row while the channels panel is built anew
// (a proof update builds it at least twice): the pane and its row, the field, and the text
// and cursor the window held, typed and not yet handed to the field.
struct qorChannelsHeldEdit {
    bool open = false;
    int32_t proofImageID = -1;
    // The effects box's name field, or a cell of the ink pane's curve grid.
    enum class Pane { effects, ink } pane = Pane::effects;
    int32_t channel = -1;
    std::string channelName;
    std::string field;
    std::string text;
    int cursor = -1;
    // The grid's cells as they showed, typed and not yet saved: the pane opened again shows
    // them in place of the stored curve.
    std::vector<std::string> cells;
};

struct qorPanelsState {
    // The panes under a channel row that were open when the panel was last built (-1:
    // none), and the spot-library divider position saved when one opened.
    int32_t mMeasurePaneChannel = -1;
    int32_t mEditColorPaneChannel = -1;
    int32_t mLibraryDividerSaved = -1;
    // Taken from the panel about to be built anew, opened again by the next one built with
    // its rows.
    qorChannelsHeldEdit mHeldEdit;
    // The library value whose colours the list shows (empty: none), and the bar's offset
    // below the panel's top (-1: not placed yet).
    std::string mSelectedPantoneLibrary;
    int32_t mPantoneSplit = -1;
    // An apply or revert sent to the page whose answer the set-up still waits for, and
    // when it was sent.
    bool mSpotsUpdatePending = false;
    int64_t mSpotsUpdateSentMs = 0;
    // The page's answer came for the request that was pending; the set-up's wait is over.
    bool mSpotsUpdated = false;
    // Fires when the wait's time is up, so that it ends with no frame being drawn.
    std::unique_ptr<qorTimer> mSpotsAnswerTimer;
    // The group whose combo receives a profile uploaded through "[Choose Profile...]".
    std::string mProfileUploadGroup;
    // The upload under way for that combo; none until one starts.
    std::shared_ptr<profilesUploadHelper> mProfilesUploadHelper;
    // A paper's Lab colour asked of the server: pending since when, the timer that ends the
    // wait, and the paper's name and colour description the answer is committed with.
    bool mPaperLabPending = false;
    int64_t mPaperLabSentMs = 0;
    std::unique_ptr<qorTimer> mPaperLabTimer;
    std::string mAsyncLabText;
    std::string mAsyncLabName;
};
