// The UI descriptions of the proof's notes: a note row of the notes panel with its
// author's picture, name, date and text, its delete, reply and done buttons.
#pragma once

#include "qor_overdraw/uiBuilder.h"

#include <cstdint>
#include <string>

// The row of note `noteId`: the text is editable through "updateNoteField(<id>?*)"; a
// reply has no reply button; `effects` shows the "FX" mark.
std::string buildNoteItemObject(uiBuilder& builder, int32_t noteId, int32_t x, int32_t y, const std::string& width,
                                int32_t height, const std::string& text, const std::string& date,
                                const std::string& picture, const std::string& userName, bool reply, bool unusedFlag,
                                bool canDelete, bool effects);

// What a note row's description is written from.
struct qorNoteRowRecipe {
    int32_t noteId = 0;
    bool reply = false;
    bool canDelete = false;
    bool effects = false;
    std::string text, date, picture, userName;
};

// The row's description, as buildNoteItemObject writes it for the panel.
std::string describeNoteRow(const qorNoteRowRecipe& recipe);
