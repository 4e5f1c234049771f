// What the viewer keeps for the notes and their markups between two calls: the users
// filter of the notes panel, the markup colour, whether a markup is being drawn, and the
// two timers of the notes (the refresh watcher and the check of additions waiting for
// their server ids). The viewer owns one; the notes' own sources are the only ones that
// need its fields, so a new field here rebuilds them alone.
#pragma once

#include "app/runtime/qorTimer.h"

#include <memory>
#include <string>

struct qorNotesState {
    // The notes panel's users filter: the value of its combo ("All" translated, set by the
    // viewer, or a user's name).
    std::string mUserFilter;
    // The colour of new markups and of the current image's own markups; the colour picker
    // changes it.
    std::string mMarkupColor = "yellow";
    // A markup is being drawn: the page's notes updates are dropped, the notes are not
    // asked again and the note in editing stays open.
    bool mDrawingAnnotation = false;

    // The timers go first when the state goes: declared last.
    // The notes refresh watcher: asks the page for the current image's notes.
    std::unique_ptr<qorTimer> mAnnotationsUpdateTimer;
    // The check of new notes and sign-offs waiting for their ids; made at the first
    // addition, dropped once none waits.
    std::unique_ptr<qorTimer> mNoteIdsTimer;
};
