// The viewer's side of the notes panel: the panel built (and rebuilt whole) from the
// current image's notes with the users filter and the rights deciding which threads show,
// each note's markup shown or hidden to match; the header with the new-note button, the
// refresh toggle, the users filter and the shape colour; the text of one row; the shape
// colour taken from the user's own markups.
#include "viewer/core/qorViewer.h"

#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/MiscServices.h"
#include "foundation/myXmlDoc.h"
#include "qor_overdraw/kxInputManager.h"
#include "qor_overdraw/qorAnnotationsLayer.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qorUIScrollBar.h"
#include "qor_overdraw/qor_uitext.h"
#include "qor_overdraw/ui.h"
#include "qor_overdraw/uiBuilder.h"
#include "server/qorPermissions.h"
#include "server/qorProofImage.h"
#include "server/qorViewerParams.h"
#include "viewer/core/customElements.h"
#include "viewer/core/qorImg.h"
#include "viewer/notes/noteDescriptions.h"
#include "viewer/notes/qorNotesPanel.h"
#include "viewer/notes/qorNotesState.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kPanelWidth = 450;

constexpr auto object64 = &qorListPanel::object64;

} // namespace

std::shared_ptr<qorNotesListPanel> qorViewer::getNotesPanel() const { return panelNamed<qorNotesListPanel>("notes"); }

void qorViewer::holdNoteEditing()
{
    // Held once: a panel already taken away (or one built since with no note in editing)
    // leaves the note held.
    auto panel = getNotesPanel();
    // The list keeps its scroll in the panel built anew for the same image, a note in editing
    // or not (held once, as the note: a panel built since and not yet fitted tells the scroll
    // it was given).
    if (panel && mCurrentProofImage && !mNotes->mHeldScroll.open)
        mNotes->mHeldScroll = {true, mCurrentProofImage->proofImageID, panel->scrollOffset()};
    auto row = panel ? panel->getEditedNote() : nullptr;
    if (!row || !row->mEditing || !row->mProofNote || !mCurrentProofImage)
        return;
    const qorProofNote& note = *row->mProofNote;
    qorNotesHeldEdit held;
    held.open = true;
    // The panel lists the current image's notes.
    held.proofImageID = mCurrentProofImage->proofImageID;
    held.noteID = note.NoteID;
    auto field = row->getTextField();
    // The input window holds what is typed; a note's text reaches the row only as its
    // typing ends.
    // An input about to open (a panel built anew once already) counts as open.
    held.typing = field && (field->mEditing || row->editTextPending());
    held.text = field ? field->editedText() : note.getText();
    held.cursor = field ? field->editedCursor() : -1;
    held.changed = row->mChanged || held.text != note.getText();
    // The markup drawn for the note stays on the image's markup layer until DONE stores it
    // with the note, and a proof update builds the image items anew without it.
    if (auto markups = panel->markups())
        if (auto markup = markups->getMarkupByID(std::to_string(note.NoteID))) {
            held.markupXML = markup->makeXmlText(true);
            held.hasMarkup = !held.markupXML.empty();
        }
    held.tool = row->armedTool();
    held.markupWhenOpened = row->mMarkupWhenOpened;
    held.scrollOffset = panel->scrollOffset();
    // Held a second time once the image item holding the markup is gone: what the first
    // time took stays.
    const qorNotesHeldEdit& before = mNotes->mHeldEdit;
    if (before.open && before.proofImageID == held.proofImageID && before.noteID == held.noteID) {
        if (!held.hasMarkup && before.hasMarkup) {
            held.hasMarkup = true;
            held.markupXML = before.markupXML;
        }
        if (held.tool.empty())
            held.tool = before.tool;
    }
    mNotes->mHeldEdit = std::move(held);
}

void qorViewer::holdEditedMarkupOf(const std::shared_ptr<qorImg>& img)
{
    if (mNotes->mHeldMarkup.open || !img || img != mSelectedImg.lock() || !mCurrentProofImage ||
        img->proofImageId() != mCurrentProofImage->proofImageID)
        return;
    auto panel = getNotesPanel();
    auto row = panel ? panel->getEditedNote() : nullptr;
    auto master = img->mLayerMaster.lock();
    auto markups = master ? master->findAnnotations() : nullptr;
    if (!row || !row->mEditing || !row->mProofNote || !markups)
        return;
    auto markup = markups->getMarkupByID(std::to_string(row->mProofNote->NoteID));
    const std::string tool = row->armedTool();
    if (!markup && tool.empty())
        return;
    qorNotesHeldMarkup& held = mNotes->mHeldMarkup;
    held.open = true;
    held.proofImageID = mCurrentProofImage->proofImageID;
    held.noteID = row->mProofNote->NoteID;
    held.markupXML = markup ? markup->makeXmlText(true) : std::string();
    held.tool = tool;
}

// The held markup put back on the selected image's markup layer, in place of the one its
// note stores, taking changes, with the tool that was switched on switched on again: only
// while the note is in editing in the panel over that image. An image item without its
// markup layer yet leaves it held for its set-up.
void qorViewer::restoreHeldMarkup(const std::shared_ptr<qorImg>& img)
{
    qorNotesHeldMarkup& held = mNotes->mHeldMarkup;
    if (!held.open || !img || img != mSelectedImg.lock() || img->proofImageId() != held.proofImageID)
        return;
    auto master = img->mLayerMaster.lock();
    auto markups = master ? master->findAnnotations() : nullptr;
    if (!markups)
        return;
    const qorNotesHeldMarkup taken = std::move(held);
    held = {};
    auto panel = getNotesPanel();
    auto row = panel ? panel->getEditedNote() : nullptr;
    if (!row || !row->mEditing || !row->mProofNote || row->mProofNote->NoteID != taken.noteID || !mCurrentProofImage ||
        mCurrentProofImage->proofImageID != taken.proofImageID)
        return;
    const std::string id = std::to_string(taken.noteID);
    if (!taken.markupXML.empty()) {
        if (auto stored = markups->getMarkupByID(id))
            markups->destroyAnnotationNode(stored);
        markups->importMarkupsFromXML(taken.markupXML, id);
        // The note's own markup, as the markups of the notes are: the shapes its tools draw
        // next join it.
        if (auto markup = markups->getMarkupByID(id))
            markup->mOwnerID = id;
        markups->unselectAllMarkups();
        // A markup drawn and not yet stored is a change of the note, DONE sends it; the
        // markup the note had as it was opened, put back as it was, is none.
        if (taken.markupXML != row->mMarkupWhenOpened)
            row->mChanged = true;
    }
    markups->setEnableMarkupEditing(id, true);
    if (!taken.tool.empty())
        row->armToolOfButton(taken.tool);
    master->setNeedsDisplay();
    setNeedsDisplay();
}

// DONE before the image item built anew is set up: the markup held for the set-up is the
// note's as drawn, stored with the note as DONE stores a layer's; a change of the note where
// it is not the markup the note had as it was opened. Nothing is put back on the image then.
void qorViewer::takeHeldMarkupInto(qorNoteItem& row)
{
    qorNotesHeldMarkup& held = mNotes->mHeldMarkup;
    if (!held.open || !row.mProofNote || held.noteID != row.mProofNote->NoteID)
        return;
    const qorNotesHeldMarkup taken = std::move(held);
    held = {};
    if (taken.markupXML.empty() || taken.markupXML == row.mMarkupWhenOpened)
        return;
    storeNoteMarkup(*row.mProofNote, taken.markupXML);
    row.mChanged = true;
}

// The note held in editing opened again in the panel built anew: only over the same image,
// for a note the image still has and the user may still change (own note or the right to
// change others', the image not locked, the display calibrated). Otherwise it is dropped:
// nothing of it is sent.
void qorViewer::resumeHeldNoteEditing(const std::shared_ptr<qorNotesListPanel>& panel)
{
    qorNotesHeldEdit held = std::move(mNotes->mHeldEdit);
    mNotes->mHeldEdit = {};
    const qorNotesHeldScroll scroll = std::exchange(mNotes->mHeldScroll, {});
    if (panel && scroll.open && mCurrentProofImage && scroll.proofImageID == mCurrentProofImage->proofImageID)
        panel->mKeptScrollOffset = scroll.offset;
    // The markup held for an earlier build of this update goes with the note if the note is
    // not opened again.
    const auto drop = [this] { mNotes->mHeldMarkup = {}; };
    if (!held.open || !panel || !mCurrentProofImage || held.proofImageID != mCurrentProofImage->proofImageID)
        return drop();
    auto note = mCurrentProofImage->getProofNoteForID(held.noteID);
    const bool mayEdit =
        note && (isSignedInUser(note->Username) || qorPermissions::granted(permissions(), "CanEditOtherUserNote"));
    if (!mayEdit || mCurrentProofImage->locked || !isCalibrated())
        return drop();
    auto row = panel->getNoteItemForID(held.noteID);
    if (!row)
        return drop();
    // Selected as the note was when it was opened: its thread, and its markup shown picked.
    panel->selectNoteWithID(held.noteID, false);
    row->enableEdit(true);
    // A change is told from the note as it was opened, before the update.
    row->mMarkupWhenOpened = held.markupWhenOpened;
    panel->mEditedNoteID = held.noteID;
    // The list is scrolled as the old one was, as its rows are first fitted; the note is
    // brought into view only if it is out of view then, and not while a press waits for its
    // release (moving the rows under it would land the click on another row).
    panel->mKeptScrollOffset = held.scrollOffset;
    panel->mNoteToShow = held.noteID;
    // As opening the note for editing does: its markup takes changes, the list stays put
    // (its scroll bar switched off once the kept scroll is taken: a bar switched off is not
    // fitted to the rows).
    if (note->ParentNoteID == -1)
        if (auto markups = panel->markups()) {
            markups->setEnableMarkupEditing(std::to_string(held.noteID), true);
            panel->mScrollBarOffWhenKept = true;
        }
    auto field = row->getTextField();
    if (field && field->text() != held.text)
        row->setText(held.text, false);
    if (held.changed)
        row->mChanged = true;
    // The input window opens as a click into the text opens it: a moment later, over the row
    // where the panel's first paints have placed it.
    if (held.typing && field) {
        if (held.cursor >= 0)
            field->mCursorPosition = held.cursor;
        row->toggleEditText(true);
    }
    panel->mLayoutPending = true;
    // The markup as drawn goes back on the image, now or as the image item built anew is set
    // up.
    if (held.hasMarkup || !held.tool.empty()) {
        qorNotesHeldMarkup& markup = mNotes->mHeldMarkup;
        markup.open = true;
        markup.proofImageID = held.proofImageID;
        markup.noteID = held.noteID;
        markup.markupXML = held.hasMarkup ? held.markupXML : std::string();
        markup.tool = held.tool;
    } else if (mNotes->mHeldMarkup.open && mNotes->mHeldMarkup.noteID != held.noteID)
        drop();
    restoreHeldMarkup(panel->mImageItem.lock());
}

std::string qorViewer::noteAuthorLabel(const qorProofNote& note) const
{
    return qorListPanel::authorLabel(isSignedInUser(note.Username), note.firstName, note.lastName, note.Username);
}

qorNoteRowRecipe qorViewer::noteRowRecipe(const qorProofNote& note)
{
    const bool own = isSignedInUser(note.Username);
    const std::string icon =
        getBaseURL() + (mViewerParams ? mViewerParams->getUserIconURL(note.Username) : "/UsersIcon/default.png");
    qorNoteRowRecipe recipe;
    recipe.noteId = note.NoteID;
    recipe.reply = note.ParentNoteID != -1;
    recipe.canDelete = own || qorPermissions::granted(permissions(), "CanDeleteOtherUserNote");
    recipe.effects = note.isFxNote();
    // The text as the user wrote it: the stored form's escapes undone, "<text/>" empty (it
    // travels in Base64, byte for byte).
    recipe.text = note.getText();
    // Names and dates as the server sent them may hold what a description cannot: the row
    // shows a replacement character there instead of losing its description.
    recipe.date =
        xmlCharactersOnly(MiscServices::getDateTimeSmart(MiscServices::convertToLocalDateTime(note.createDate)));
    recipe.picture = xmlCharactersOnly(icon);
    recipe.userName = xmlCharactersOnly(noteAuthorLabel(note));
    return recipe;
}

std::string qorViewer::makeNoteStringFromProofNote(const qorProofNote& note)
{
    return describeNoteRow(noteRowRecipe(note));
}

void qorViewer::createNotesListPanel()
{
    removeGroup("notes");
    addCustomElements(ui(),
                      {{"notesHeader", &createNotesHeaderGroup},
                       {"notesPanel", &createNotesListPanelGroup},
                       {"notesBar", &createNotesBarGroup}},
                      {{"noteItem", &createNoteItemObject}});

    const qorListPanel::UsersFilter users;
    const std::string& me = users.me;
    std::vector<std::string> labels = users.choices();
    std::vector<std::string> data = labels;

    std::shared_ptr<qorAnnotationsLayer> markups;
    if (auto img = selectedImg())
        if (auto master = img->mLayerMaster.lock())
            markups = master->findAnnotations();

    const qorPermissions* rights = permissions();
    const bool viewOthers = qorPermissions::granted(rights, "CanViewOtherUserNote");
    const std::string filter = mNotes->mUserFilter;
    const auto shown = [&](const std::string& label) { return users.shows(filter, label); };
    std::vector<qorNoteRowRecipe> rows;
    if (mCurrentProofImage) {
        for (const auto& top : mCurrentProofImage->notes) {
            if (!top)
                continue;
            std::vector<std::shared_ptr<qorProofNote>> thread{top};
            thread.insert(thread.end(), top->replies.begin(), top->replies.end());
            for (const auto& entry : thread) {
                if (!entry)
                    continue;
                const std::string label = noteAuthorLabel(*entry);
                if (label != me && std::find(data.begin(), data.end(), label) == data.end()) {
                    labels.push_back(label);
                    data.push_back(label);
                }
                const bool filteredOut = entry->ParentNoteID == -1 && !shown(label);
                const bool allowed = isSignedInUser(entry->Username) || viewOthers;
                if (filteredOut || !allowed) {
                    if (markups)
                        markups->showMarkupWithID(std::to_string(entry->NoteID), false);
                    break;
                }
                rows.push_back(noteRowRecipe(*entry));
                if (markups)
                    markups->showMarkupWithID(std::to_string(entry->NoteID), true);
            }
        }
    }

    const std::string body =
        qorListPanel::panelBody(kPanelWidth, "cursor='rgba(60%,60%,60%,100%)' color='rgba(20%,20%,20%,100%)'");
    // A long list's rows wait, built as they come into view or are asked for; a short one
    // is built whole with the panel.
    const bool waiting = rows.size() >= qorNotesListPanel::sPendingRowsFrom;
    std::string document = "<root><groupBox id='notes' content='" + Base64::encode(body) + "' type='notesPanel'/>";
    if (!waiting)
        for (size_t k = 0; k < rows.size(); ++k)
            document += object64("note" + std::to_string(k + 1), describeNoteRow(rows[k]), "noteItem");
    document += "</root>";
    auto panel = std::dynamic_pointer_cast<qorNotesListPanel>(createGroup(document, true));
    if (!panel)
        return;
    if (waiting) {
        std::vector<std::pair<std::string, qorNoteRowRecipe>> named;
        named.reserve(rows.size());
        for (size_t k = 0; k < rows.size(); ++k)
            named.emplace_back("note" + std::to_string(k + 1), std::move(rows[k]));
        panel->setRows(std::move(named));
        // As the panel's document does for the rows it carries.
        panel->onAlignObjects();
        panel->setOpacity(255);
    }

    // ---- the header ----
    const bool locked = panelLocked();
    const bool autoRefresh = mConfig.autoNotesRefresh;
    std::string header;
    header += object64("newNoteButton",
                       // Enabled whatever the rights: a user who may not add notes is told so when
                       // pressing it, where a disabled "+" drawn in its pressed colour did nothing.
                       qorUIObjectsLayer::makeButtonObjectXML(
                           true, "newNote", "toolbar/but_add.png", "toolbar/but_add_down.png",
                           "toolbar/but_add_down.png", "newNote()", "held()", "Create a new Note", false, "10",
                           getY(84), 32, 32, true, false, "", "", 0, 0, 0, "", false, false),
                       "button");
    const bool oldServer = mViewerParams && mViewerParams->serverBuild() < "6D189";
    std::string refresh = qorUIObjectsLayer::makeCheckBoxObjectXML("", "", oldServer ? "dummy" : "toggleNotesRefresh()",
                                                                   "", "100%-48", getY(89), 32, 32, true, 0);
    if (oldServer)
        injectProperty(refresh, "enabled", "false");
    else if (autoRefresh)
        injectProperty(refresh, "selected", "true");
    header += object64("refreshNotes", refresh, "checkbox");
    header += qorListPanel::usersFilterObjects(xmlEscape(ApplicationServices::translate("Filter") + ": "), "notes",
                                               "usersListCombo", 140, data, "notesUsersCombo.changedTo");
    header += object64("noteColor",
                       "<root type='colorSwatch'><HBox x='40' y='" + getY(87) +
                           "' width='150' height='25' color='rgba(20%,20%,20%,80%)' colorPicker='noteColorPicker'/>"
                           "<textField x='0' y='0' width='83' align='right' color='white' text='" +
                           xmlEscape(ApplicationServices::translate("Shape Color") + ":") +
                           "'/><colorSwatch x='88' y='2' color='" + xmlEscape(mNotes->mMarkupColor) +
                           "' cornerSize='0' borderColor='black' width='57' height='21'/></root>",
                       "colorSwatch");
    header += object64(
        "noteColorPicker",
        "<root type='colorPicker'><HBox id='noteColor' visible='false' onVisible='notesUsersCombo.hide()' x='187' y='" +
            getY(86) +
            "' width='208' height='28' cornerSize='6' color='rgba(20%,20%,20%,80%)'/>"
            "<colorSwatch x='6'   y='6' width='16' height='16' onSelected='noteColorPicked(?*)' color='red' "
            "borderColor='black'/>"
            "<colorSwatch x='26'  y='6' width='16' height='16' onSelected='noteColorPicked(?*)' color='green' "
            "borderColor='black'/>"
            "<colorSwatch x='46' y='6' width='16' height='16' onSelected='noteColorPicked(?*)' color='blue' "
            "borderColor='black'/>"
            "<colorSwatch x='66' y='6' width='16' height='16' onSelected='noteColorPicked(?*)' color='cyan' "
            "borderColor='black'/>"
            "<colorSwatch x='86' y='6' width='16' height='16' onSelected='noteColorPicked(?*)' color='magenta' "
            "borderColor='black'/>"
            "<colorSwatch x='106' y='6' width='16' height='16' onSelected='noteColorPicked(?*)' color='yellow' "
            "borderColor='black'/>"
            "<colorSwatch x='126' y='6' width='16' height='16' onSelected='noteColorPicked(?*)' color='orange' "
            "borderColor='black'/>"
            "<colorSwatch x='146' y='6' width='16' height='16' onSelected='noteColorPicked(?*)' color='white' "
            "borderColor='black'/>"
            "<colorSwatch x='166' y='6' width='16' height='16' onSelected='noteColorPicked(?*)' color='black' "
            "borderColor='black'/>"
            "<colorSwatch x='186' y='6' width='16' height='16' onSelected='noteColorPicked(?*)' color='grey' "
            "borderColor='black'/></root>",
        "colorPicker");
    const std::string title = mCurrentProofImage ? mCurrentProofImage->name : std::string("Loading...");
    auto headerGroup = createGroup(
        "<root>" + header + makePanelHeaderBase("notesHeader", kPanelWidth, 125, title, "notes") + "</root>", false);
    panel->mHeader = headerGroup;

    // ---- finishing ----
    if (headerGroup) {
        headerGroup->mAllowMouseEventsOutsideContainer = true;
        initPanelHeaderBase(headerGroup);
    }
    panel->mRemeasureRows = true;
    panel->mLayoutPending = true;
    setGroupProperty("notes", "fadeEffect", locked ? "false" : "true");
    setGroupProperty("notes", "opacity", locked ? "255" : "0");
    panel->setOpacity(255);
    qorListPanel::showHeaderState(headerGroup, locked, "usersListCombo", mNotes->mUserFilter);
    panel->initBackground();
    adjustOverlappingGroups();
    selectNotesColorFromCurrentImage();
    resumeHeldNoteEditing(panel);
    if (autoRefresh) {
        stopAnnotationsUpdateWatcher();
        startAnnotationsUpdateWatcher(10000);
    }
}

void qorViewer::selectNotesColorFromCurrentImage()
{
    auto panel = getNotesPanel();
    if (!panel)
        return;
    auto markups = panel->markups();
    if (!markups)
        return;
    for (const auto& node : markups->mNodes) {
        if (!node)
            continue;
        auto note = panel->noteOfRow(std::atoi(node->mID.c_str()));
        if (!note || !isSignedInUser(note->Username))
            continue;
        if (node->mItems.empty() || !node->mItems.front())
            continue;
        const qorVector4 c = node->mItems.front()->mColor;
        const auto part = [](float v) { return std::to_string(static_cast<int32_t>(v * 255)); };
        noteColorPicked("rgb(" + part(c.x) + "," + part(c.y) + "," + part(c.z) + ")", false);
        return;
    }
}

void qorViewer::notesUsersComboSetShow(bool show)
{
    if (auto panel = getNotesPanel())
        panel->showHeaderObject("usersListCombo", show);
}

void qorViewer::uneditAllNotes()
{
    if (auto panel = getNotesPanel())
        panel->uneditAllNotes();
}

bool qorViewer::pressTakesMarkupInEditing(int x, int y)
{
    auto panel = getNotesPanel();
    auto row = panel ? panel->getEditedNote() : nullptr;
    auto img = selectedImg();
    auto master = img ? img->mLayerMaster.lock() : nullptr;
    return row && row->mEditing && master && master->pressTakesMarkup(std::to_string(row->mNoteID), x, y);
}
