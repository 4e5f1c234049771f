// What the viewer keeps for the sign-offs between two calls: the users filter of the
// sign-offs panel, the all-files choice of the entry form, the open form while the panel is
// built anew, and whether this session made a sign-off the proof list must hear of when the
// proof closes. The viewer owns one; the sign-offs' own sources are the only ones that need
// its fields.
#pragma once

#include "foundation/secretText.h"

#include <cstdint>
#include <string>

// What the user has put into the open entry form, and the image it is open over.
struct qorSignoffsOpenForm {
    bool open = false;
    int32_t proofImageID = -1;
    std::string status, comments, password;
    bool passwordWarning = false;
    // The form's text field whose input window was up (its text above as the window held
    // it, typed and not yet handed over), the window's cursor, and whether the status list
    // was open: each is shown again as it was.
    enum class Editor { none, comments, password } editor = Editor::none;
    int cursor = -1;
    bool statusListOpen = false;

    qorSignoffsOpenForm() = default;
    qorSignoffsOpenForm(const qorSignoffsOpenForm&) = delete;
    qorSignoffsOpenForm& operator=(const qorSignoffsOpenForm&) = delete;
    qorSignoffsOpenForm(qorSignoffsOpenForm&&) = default;
    qorSignoffsOpenForm& operator=(qorSignoffsOpenForm&&) = default;
    ~qorSignoffsOpenForm() { wipeSecret(password); }
};

struct qorSignoffsState {
    // The sign-offs panel's users filter: the value of its combo ("All" translated, set by
    // the viewer, or a user's name).
    std::string mUserFilter;
    // The entry form's "signoff all files" toggle: a sign-off goes to every image of the
    // proof when the user has the right; remembered from one form to the next.
    bool mAllFiles = true;
    // The entry form of a panel about to be built anew (a proof update builds the open panel
    // again): taken before the old panel goes, shown again by the new one.
    qorSignoffsOpenForm mHeldForm;
    // A sign-off got its server id in this session: closing the proof tells the page so
    // that the proof list shows the new status.
    bool mChanged = false;
};
