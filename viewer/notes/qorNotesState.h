// What the viewer keeps for the notes and their markups between two calls: the users
// filter of the notes panel, the markup colour, whether a markup is being drawn, the note in
// editing and its markup while the panel is built anew, and the two timers of the notes (the refresh watcher and the check of additions waiting for
// their server ids). The viewer owns one; the notes' own sources are the only ones that
// need its fields, so a new field here rebuilds them alone.
#pragma once

#include "app/runtime/qorTimer.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

// The note the user is writing while the notes panel is built anew: the row in its editing,
// with the text as the row's field (or its open input window) held it.
struct qorNotesHeldEdit {
    bool open = false;
    int32_t proofImageID = -1;
    int32_t noteID = -1;
    std::string text;
    // The input window was up, with its cursor there.
    bool typing = false;
    int cursor = -1;
    // The row had changes not yet sent.
    bool changed = false;
    // The note's markup as drawn on the image (not yet stored with the note), and the tool of
    // the note's strip that was switched on.
    bool hasMarkup = false;
    std::string markupXML;
    std::string tool;
    // The note's markup as the layer showed it when the note was opened: what DONE tells a
    // change by.
    std::string markupWhenOpened;
    // How far the list was scrolled (in pixels): the panel built anew keeps it.
    int32_t scrollOffset = 0;
};

// The markup of the note reopened in editing, waiting for its image's markups: the image item
// built anew by a proof update has its markup layer only once it is set up.
struct qorNotesHeldMarkup {
    bool open = false;
    int32_t proofImageID = -1;
    int32_t noteID = -1;
    std::string markupXML;
    std::string tool;
};

// How far the notes list of an image was scrolled (in pixels) as its panel was last taken
// away to be built anew with no note in editing (the page's notes refresh after DONE).
struct qorNotesHeldScroll {
    bool open = false;
    int32_t proofImageID = -1;
    int32_t offset = 0;
};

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
    // The note in editing of a panel about to be built anew (a proof update builds the open
    // panel again): taken before the old panel goes, opened again by the new one.
    qorNotesHeldEdit mHeldEdit;
    qorNotesHeldMarkup mHeldMarkup;
    qorNotesHeldScroll mHeldScroll;
    // New notes' temporary ids and the server's ids they took: a row opened before its note's
    // id came still names the temporary one in its commands (DONE, Reply, its text).
    std::map<int32_t, int32_t> mRenumbered;

    // The timers go first when the state goes: declared last.
    // The notes refresh watcher: asks the page for the current image's notes.
    std::unique_ptr<qorTimer> mAnnotationsUpdateTimer;
    // The check of new notes and sign-offs waiting for their ids; made at the first
    // addition, dropped once none waits.
    std::unique_ptr<qorTimer> mNoteIdsTimer;
};
