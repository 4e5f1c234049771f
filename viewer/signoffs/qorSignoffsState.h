// What the viewer keeps for the sign-offs between two calls: the users filter of the
// sign-offs panel, the all-files choice of the entry form, and whether this session made
// a sign-off the proof list must hear of when the proof closes. The viewer owns one; the
// sign-offs' own sources are the only ones that need its fields.
#pragma once

#include <string>

struct qorSignoffsState {
    // The sign-offs panel's users filter: the value of its combo ("All" translated, set by
    // the viewer, or a user's name).
    std::string mUserFilter;
    // The entry form's "signoff all files" toggle: a sign-off goes to every image of the
    // proof when the user has the right; remembered from one form to the next.
    bool mAllFiles = true;
    // A sign-off got its server id in this session: closing the proof tells the page so
    // that the proof list shows the new status.
    bool mChanged = false;
};
