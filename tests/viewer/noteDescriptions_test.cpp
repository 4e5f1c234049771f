// The notes' descriptions: a note row carries its text and its author's picture byte for
// byte, edits its text through its own id, and builds its reply label without textures.
#include "foundation/Base64.h"
#include "qor_overdraw/uiBuilder.h"
#include "qor_overdraw/uiDescriptionTree.h"
#include "viewer/notes/noteDescriptions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace lumivane_test;

namespace {

TEST(NoteDescriptions, NoteRowKeepsEveryByte)
{
    // Base64 fields: every byte value, a NUL included.
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    uiBuilder b;
    const Tree note(
        buildNoteItemObject(b, 5, 0, 0, "100%", 80, bytes, "today", bytes, "me", false, false, true, false));
    ASSERT_TRUE(note.parsed());
    EXPECT_EQ(Base64::decode(note.attr("textField", 0, "text64")), bytes);
    EXPECT_EQ(Base64::decode(note.attr("image", 0, "source64")), bytes);
    EXPECT_EQ(note.attr("textField", 0, "editCallback"), "updateNoteField(5?*)");
    EXPECT_EQ(note.attr("objectXml", 1, "id"), "reply");
    EXPECT_EQ(note.attr("textField", 3, "notexture"), "true") << "the reply label is built without textures";
    EXPECT_FALSE(uiBuilder::sDisableTextFieldTextures);
}

// The row finds its note by the id it carries: every id comes back whole, a million and
// more included (a six-digit number would have made 1234567 into 1).
TEST(NoteDescriptions, NoteRowCarriesItsIdWhole)
{
    for (int32_t id : {5, 999999, 1000000, 1234567, 16777217, 2147483647}) {
        SCOPED_TRACE(id);
        qorNoteRowRecipe recipe;
        recipe.noteId = id;
        recipe.text = "text";
        const Tree note(describeNoteRow(recipe));
        ASSERT_TRUE(note.parsed());
        EXPECT_EQ(note.attr("HBox", 0, "noteID"), std::to_string(id));
        EXPECT_EQ(note.attr("textField", 0, "editCallback"), "updateNoteField(" + std::to_string(id) + "?*)");
    }
}

} // namespace
