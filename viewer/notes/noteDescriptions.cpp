// The description of a note row of the notes panel, built with the toolkit's builder.
#include "viewer/notes/noteDescriptions.h"

#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "viewer/core/descriptionFields.h"

// Builds one note row as a single XML string: the object's box and attributes come first, then its
// child images, text fields and buttons, then the closing part. The note id is written into each
// command string, which is how a click or an edit finds its note again. describeNoteRow fills in
// the arguments from a recipe and supplies the fixed geometry.
std::string buildNoteItemObject(uiBuilder& builder, int32_t noteId, int32_t x, int32_t y, const std::string& width,
                                int32_t height, const std::string& text, const std::string& date,
                                const std::string& picture, const std::string& userName, bool reply, bool,
                                bool canDelete, bool effects)
{
    const std::string id = uiBuilder::int2String(noteId);
    uiObjectParams object;
    object.type = "noteItem";
    object.box.x = uiBuilder::int2String(x);
    object.box.y = uiBuilder::int2String(y);
    object.box.width = width;
    object.box.height = uiBuilder::int2String(height);
    object.box.color = "rgba(100%,100%,100%,100%)";
    object.box.visible = true;
    object.box.cornerSize = 0;
    object.box.shadow = false;
    std::string s = builder.startObjectXml(object, false);
    // Written whole: as a six-digit number an id of a million or more came back as another.
    uiBuilder::addInteger(s, "noteID", noteId);
    uiBuilder::addString(s, "overHighlight", "rgba(0%,90%,90%,80%)");
    uiBuilder::addString(s, "clickHighlight", "rgba(90%,90%,0%,80%)");
    // The id and highlight attributes belong to the row itself, so they are added before the box
    // is finished; the children follow it.
    s += builder.finishBox();

    uiClickImageParams user = placedClickImage("12", "4", "32", "32", picture);
    user.margin = 2;
    s += builder.buildClickImage(user);
    // The delete icon sits just below the picture, which ends at 4 + 32 = 36.
    if (canDelete) {
        uiClickImageParams remove = placedClickImage("12", "38", "16", "16", "toolbar/but_delete.png");
        remove.onClick = "deleteNote(" + id + ")";
        remove.transferAction = false;
        s += builder.buildClickImage(remove);
    }
    if (effects) {
        uiTextFieldParams fx = placedTextField("fxLogo", "100%-60", "35", "60", "40", "left", "grey", 12, "FX");
        fx.weight = "bold";
        fx.backgroundColor = "white";
        fx.centerVertically = false;
        s += builder.buildTextField(fx);
    }
    // The text travels in Base64 only: an empty note shows an empty field, not a blank.
    uiTextFieldParams note =
        placedTextField("text", "48", "28", effects ? "100%-110" : "100%-65", "100%-28", "left", "black", 13, "");
    note.text64 = Base64::encode(text);
    note.multiline = true;
    note.editable = false;
    // The updateNoteField command takes two arguments, the id and the text in Base64, and decodes
    // the second.
    note.editCallback = "updateNoteField(" + id + "?*)";
    note.backgroundColor = "white";
    note.centerVertically = false;
    s += builder.buildTextField(note);

    uiTextFieldParams name = placedTextField("userName", "48", "3", "200", "20", "left", "grey", 12, userName);
    name.backgroundColor = "white";
    name.centerVertically = false;
    s += builder.buildTextField(name);

    uiTextFieldParams when = placedTextField("noteDate", "100%-140", "3", "130", "20", "right", "grey", 12, date);
    when.backgroundColor = "white";
    when.centerVertically = false;
    s += builder.buildTextField(when);

    if (!reply) {
        // The flag is static and so shared by all builders: the caller's value is put back, not a
        // fixed false, before DONE is built.
        const bool saved = uiBuilder::sDisableTextFieldTextures;
        uiBuilder::sDisableTextFieldTextures = true;
        s += builder.buildBasicLabelButton(true, "reply", "replyToNote(" + id + ")", "", false, false, "2", "57", 30,
                                           20, ApplicationServices::translate("Reply"), 0, 0, 11, "grey", true, "white",
                                           "light grey", "dark grey");
        uiBuilder::sDisableTextFieldTextures = saved;
    }
    // DONE is written for replies too and nearly covers Reply (60 to 80 against 57 to 77), so the
    // two rely on not being shown together.
    s += builder.buildBasicLabelButton(true, "done", "doneEditingNote(" + id + ")", "", false, false, "2", "60", 40, 20,
                                       ApplicationServices::translate("DONE"), 0, 0, 11, "white", true, "dark grey",
                                       "black", "dark grey");
    return s + builder.finishObjectXml();
}

std::string describeNoteRow(const qorNoteRowRecipe& recipe)
{
    uiBuilder builder;
    // A reply is indented by 40 and narrowed by the same 40, so right edges line up: in a panel
    // 1000 wide, 50 + 930 and 10 + 970 both end at 980.
    return buildNoteItemObject(builder, recipe.noteId, recipe.reply ? 50 : 10, 10, recipe.reply ? "99%-60" : "99%-20",
                               30, recipe.text, recipe.date, recipe.picture, recipe.userName, recipe.reply, false,
                               recipe.canDelete, recipe.effects);
}
