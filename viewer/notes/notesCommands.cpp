// The notes panel's and the note tool bar's commands: making notes and replies (their rows
// open at once and take the server's ids when these come), opening, finishing and deleting
// (after the user confirms), storing typed texts, recolouring the user's markups, selecting
// a note from its markup, the users filter, the notes refresh watcher, the quick notices,
// and the tool bar's six markup tools.
#include "viewer/core/qorViewer.h"

#include "app/qorViewerInstance.h"
#include "app/runtime/qorTimer.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/mediaClock.h"
#include "qor_overdraw/qorAnnotationsLayer.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIObjectControls.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qorUIScrollBar.h"
#include "qor_overdraw/qor_uihelpers.h"
#include "qor_overdraw/qor_uitext.h"
#include "qor_overdraw/uiBuilder.h"
#include "viewer/core/descriptionFields.h"
#include "viewer/core/qorObjectView.h"
#include "server/qorProofImage.h"
#include "server/qorViewerParams.h"
#include "viewer/core/qorImg.h"
#include "viewer/notes/noteMarkups.h"
#include "viewer/notes/qorNotesPanel.h"
#include "viewer/notes/qorNotesState.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

using Args = qorViewerCommand::Args;

constexpr int64_t kNotesRefreshMs = 10000;
// How often the notes waiting for their ids are looked at.
constexpr int64_t kNoteIdsCheckMs = 1000;
constexpr const char* kDeleteNoteAlert = "deleteNoteAlert";

int32_t noteIdOf(const std::string& text) { return std::atoi(text.c_str()); }

void watchAnnotationsUpdateCallback(std::shared_ptr<qorViewer> viewer)
{
    if (viewer && viewer->mCurrentProofImage)
        viewer->refreshImageNotes(viewer->mCurrentProofImage->proofImageID);
}

void noteIdsCheckCallback(std::shared_ptr<qorViewer> viewer)
{
    if (viewer)
        viewer->checkPendingNoteIds(mediaClockSeconds());
}

// The tools of the note tool bar, in their order on the strip.
struct NoteTool {
    const char* button;
    const char* image;
    const char* imageDown;
    const char* action;
    const char* tooltip;
    const char* kind;
};
constexpr NoteTool kNoteTools[] = {
    {"pinNote", "toolbar/but_pin.png", "toolbar/but_pin_down.png", "togglePinNote()", "Toggle Pin Note", "bitmap"},
    {"densitoNote", "toolbar/but_eyedropper.png", "toolbar/but_eyedropper_down.png", "toggleDensitoNote()",
     "Toggle Densito Note", "densitometer"},
    {"rectangleNote", "toolbar/but_rectangle.png", "toolbar/but_rectangle_down.png", "toggleRectangleNote()",
     "Toggle Rectangle Note", "rect"},
    {"ovalNote", "toolbar/but_oval.png", "toolbar/but_oval_down.png", "toggleOvalNote()", "Toggle Oval Note", "oval"},
    {"handNote", "toolbar/but_note_pencil.png", "toolbar/but_note_pencil_down.png",
     "~setNeedsDisplay()~toggleHandNote()", "Toggle Pencil Note", "pen"},
    {"measureNote2", "toolbar/but_measure.png", "toolbar/but_measure_down.png", "toggleMeasureNote2()",
     "Toggle Measure Note", "measure"},
};

const NoteTool* toolOfButton(const std::string& button)
{
    for (const NoteTool& tool : kNoteTools)
        if (button == tool.button)
            return &tool;
    return nullptr;
}

// The row being edited in the open panel; null without panel or edited note.
std::shared_ptr<qorNoteItem> editedRow(qorViewer& viewer)
{
    auto panel = viewer.getNotesPanel();
    return panel ? panel->getEditedNote() : nullptr;
}

// A tool command of the strip: the tool follows its button's state (the click has
// already flipped it); a strip without the button passes off.
qorViewerCommand toolCommand(const char* name, const char* button)
{
    return {name, 0, [button](qorViewer& viewer, const Args&, void*, int64_t) {
                auto row = editedRow(viewer);
                if (!row || !row->mNoteBar)
                    return;
                auto found = std::dynamic_pointer_cast<qorUIObjectButton>(row->mNoteBar->findUIObject(button));
                row->toggleGenericNote(found && found->selected(), button, toolOfButton(button)->kind);
            }};
}

// The environment an effects note opens in when its own is not installed here.
constexpr const char* kDefaultEnvironment = "Office";

// What the 3-D view shows, kept with a note made in the effects view.
void takeFxSnapshot(qorProofNote& note, qorObjectView& view)
{
    // The environment on screen; before the view's first one has loaded, the one it loads.
    note.environment = view.mEnvironmentName.empty() ? view.mEnvironmentToShow : view.mEnvironmentName;
    note.zoom = view.mZoom;
    note.curvature = view.mCurvature;
    note.object_rotation = qorObjectView::rotationToXYZW(view.getObjectRotation());
    note.camera_rotation = qorObjectView::rotationToXYZW(view.getCameraRotation());
    note.isFx = true;
    // A new note has no fragment yet, and the snapshot needs one: it goes to the server with
    // the note itself, not only with a later edit the user may never make.
    if (note.markupXML.empty())
        note.setText("");
    else
        note.insertFxData();
}

// Puts a note's effects snapshot back on the 3-D view: its environment, zoom, curvature and
// both rotations, on the foil label rebuilt for that curvature.
void showFxSnapshot(qorObjectView& view, const qorProofNote& note, const std::string& environment)
{
    view.mEnvironmentToShow = environment;
    view.mPending[2] = 1; // the environment loads on the next frame
    view.mZoom = note.zoom;
    // A snapshot without its rotations reads them as four zeros, which is no rotation at all
    // (it would shrink the scene to a point): such a snapshot shows the object unturned.
    const auto rotationOf = [](const std::array<float, 4>& xyzw) {
        const Imath::Quatf q = qorObjectView::rotationFromXYZW(xyzw.data());
        return q.length() > 1e-6f ? q : Imath::Quatf();
    };
    const Imath::Quatf object = rotationOf(note.object_rotation);
    const Imath::Quatf camera = rotationOf(note.camera_rotation);
    // Every side of the label: the materials step hands each side its own kept rotations, and
    // an object rebuild of any side takes its own requested curvature, so a later rebuild (a
    // resize) keeps the note's bend.
    for (qorObjectView* side = &view; side; side = side->mBackView.get()) {
        side->mCurvature = note.curvature;
        side->mRequestedCurvature = note.curvature;
        side->mSavedObjectRotation = object;
        side->mSavedObjectRotationFlag = 0;
        side->mSavedCameraRotation = camera;
        side->mSavedCameraRotationFlag = 0;
        side->getObjectRotation() = object;
        side->mObjectInteractor->trackball.rFlag = 0;
        side->getCameraRotation() = camera;
        side->mCameraInteractor->trackball.rFlag = 0;
    }
    view.mObjectName = "Label";
    view.mSubstrateToShow = "Foil";
    view.mPending[4] = 1; // the finish is set on the next frame
    view.resetObject(note.curvature);
}

} // namespace

// ---- the dispatchers' rows ----

qorViewerCommands qorViewer::notesPanelCommands()
{
    // A row's command names its note as the row was made: a new note's temporary id is the
    // server's id once that has come.
    const auto current = [](qorViewer& viewer, const std::string& noteId) {
        const auto found = viewer.mNotes->mRenumbered.find(noteIdOf(noteId));
        return found == viewer.mNotes->mRenumbered.end() ? noteId : std::to_string(found->second);
    };
    const auto byNote = [current](std::string name, void (qorViewer::*operation)(const std::string&)) {
        return qorViewerCommand{std::move(name), 1,
                                [current, operation](qorViewer& viewer, const Args& args, void*, int64_t) {
                                    (viewer.*operation)(current(viewer, args[0]));
                                }};
    };
    return {
        qorViewerCommand::call("toggleNotesRefresh", &qorViewer::toggleNotesRefresh),
        {"newNote", 0,
         [](qorViewer& viewer, const Args&, void*, int64_t) {
             // The panel's "+": a role that may not add notes is told so by the pointer.
             if (!qorPermissions::granted(viewer.permissions(), "CanAddFileNote")) {
                 viewer.notifyAtPointer("Not Allowed to Add Notes");
                 return;
             }
             viewer.newNote(-1);
         }},
        {"noteColorPicked", 3,
         [](qorViewer& viewer, const Args& args, void*, int64_t) {
             viewer.noteColorPicked("rgb(" + args[0] + "," + args[1] + "," + args[2] + ")", true);
         }},
        qorViewerCommand::withText("notesUsersCombo.changedTo", &qorViewer::notesUsersComboChanged),
        {"notesUsersCombo.hide", 0,
         [](qorViewer& viewer, const Args&, void*, int64_t) { viewer.notesUsersComboSetShow(false); }},
        {"updateNoteField", 2,
         [current](qorViewer& viewer, const Args& args, void*, int64_t) {
             viewer.updateNoteField(current(viewer, args[0]), args[1]);
         }},
        byNote("setNoteDirty", &qorViewer::setNoteDirty),
        {"editNote", 1,
         [current](qorViewer& viewer, const Args& args, void*, int64_t) {
             viewer.editNote(current(viewer, args[0]), false);
         }},
        byNote("deleteNote", &qorViewer::deleteNote),
        byNote("replyToNote", &qorViewer::replyToNote),
        byNote("doneEditingNote", &qorViewer::doneEditingNote),
        qorViewerCommand::withText("selectNoteWithIDandCenter", &qorViewer::selectNoteWithIDandCenter),
        // The delete alert's OK, which names the note as it was asked for.
        byNote("deleteNoteConfirmed", &qorViewer::deleteNoteConfirmed),
    };
}

qorViewerCommands qorViewer::notebarCommands()
{
    return {
        {"untoggleAllNoteIcons", 0,
         [](qorViewer& viewer, const Args&, void*, int64_t) {
             viewer.untoggleAllNoteIcons();
             viewer.setNeedsDisplay();
         }},
        {"untoggleOrRetoggleNoteIcons", 0,
         [](qorViewer& viewer, const Args&, void*, int64_t) {
             viewer.untoggleOrRetoggleNoteIcons();
             viewer.setNeedsDisplay();
         }},
        {"toggleEditText", 0,
         [](qorViewer& viewer, const Args&, void*, int64_t) {
             if (auto row = editedRow(viewer))
                 row->toggleEditText(true);
             viewer.setNeedsDisplay();
         }},
        toolCommand("togglePinNote", "pinNote"),
        toolCommand("toggleDensitoNote", "densitoNote"),
        toolCommand("toggleRectangleNote", "rectangleNote"),
        toolCommand("toggleOvalNote", "ovalNote"),
        toolCommand("toggleHandNote", "handNote"),
        toolCommand("toggleMeasureNote2", "measureNote2"),
        {"createTestNotes1", 0,
         [](qorViewer& viewer, const Args&, void*, int64_t) { viewer.test_CreateMultipleNotesOnCurrentImage(30); }},
    };
}

// ---- notices ----

void qorViewer::notifyAtPointer(const char* text)
{
    const double x = mLastMousePosition.x, y = mLastMousePosition.y;
    addQuickNotification({y - 4, x, y + 20, x + 180}, text, 14, {0.2f, 0.2f, 0.2f, 1}, {0, 1, 1, 1},
                         {0.2f, 0.2f, 0.2f, 1}, 250, 2, 0);
    setNeedsDisplay();
}

void qorViewer::notifyNotCalibrated() { notifyAtPointer("Not Calibrated"); }

bool qorViewer::refusesAnnotationChange(bool imageLocked)
{
    if (imageLocked) {
        notifyImageLocked();
        return true;
    }
    if (!isCalibrated()) {
        notifyNotCalibrated();
        return true;
    }
    return false;
}

// ---- lookups ----

std::shared_ptr<qorNoteItem> qorViewer::findNote(const std::string& noteId)
{
    if (!mCurrentProofImage || !mCurrentProofImage->getProofNoteForID(noteIdOf(noteId)))
        return nullptr;
    auto panel = getNotesPanel();
    return panel ? panel->getNoteItemForID(noteIdOf(noteId)) : nullptr;
}

// ---- making notes ----

void qorViewer::newNote(int32_t parentId)
{
    std::fprintf(stderr, "newNote\n");
    auto panel = getNotesPanel();
    if (panel) {
        panel->dismissLastToggledNote();
        panel->clearSelections();
    }
    untoggleMeasureTool();
    if (!mCurrentProofImage)
        return;
    stopAnnotationsUpdateWatcher();
    if (refusesAnnotationChange(mCurrentProofImage->locked))
        return;
    auto note = std::make_shared<qorProofNote>();
    note->NoteID = qorProofNote::mLastNoteID++;
    note->ParentNoteID = parentId;
    note->ObjectID = mCurrentProofImage->proofImageID;
    note->noteType = "pageNote";
    if (mViewerParams) {
        note->Username = mViewerParams->username;
        note->firstName = mViewerParams->firstName;
        note->lastName = mViewerParams->lastName;
    }
    auto img = selectedImg();
    if (mFxMode && img && img->mObjectView)
        takeFxSnapshot(*note, *img->mObjectView);
    mCurrentProofImage->addNewNote(note);
    if (panel) {
        panel->mLayoutPending = true;
        if (panel->mVerticalScrollBar)
            panel->mVerticalScrollBar->setEnable(true);
    }
    // Its row opens at once, for typing: the server's id may be long in coming (a slow or
    // failing server, or additions queued before it), and what the user types meanwhile is
    // kept in the note and sent with it, or after it once its id has come.
    if (panel && getNotesPanel() == panel && !panel->getNoteItemForID(note->NoteID))
        openNewNoteRow(*note);
    // The id is awaited a limited time, and the note sent again without it.
    watchPendingIds();
}

void qorViewer::watchPendingIds()
{
    if (!mNotes->mNoteIdsTimer) {
        mNotes->mNoteIdsTimer = std::make_unique<qorTimer>(0, kNoteIdsCheckMs, &noteIdsCheckCallback, self());
        mNotes->mNoteIdsTimer->start();
    }
}

void qorViewer::replyToNote(const std::string& noteId)
{
    auto row = findNote(noteId);
    // A reply names its note by the server's id: a note still waiting for its id takes none.
    if (row && row->mProofNote && mCurrentProofImage && mCurrentProofImage->pendingAdditions().waits(*row->mProofNote))
        return;
    if (row)
        newNote(noteIdOf(noteId));
}

void qorViewer::assignProofNoteID(qorProofNote& note, int32_t id)
{
    if (note.NoteID == id)
        return;
    stopAnnotationsUpdateWatcher();
    const std::string was = std::to_string(note.NoteID);
    // The editing held over a panel built anew follows the note to its id.
    for (int32_t* held : {&mNotes->mHeldEdit.noteID, &mNotes->mHeldMarkup.noteID})
        if (*held == note.NoteID)
            *held = id;
    mNotes->mRenumbered[note.NoteID] = id;
    // The note takes its id whatever the panel shows: it is the server's note from now on.
    note.NoteID = id;
    auto panel = getNotesPanel();
    // Its row only when the panel lists the note's image; otherwise the panel's next
    // build for that image lists it.
    if (!panel || !mCurrentProofImage || mCurrentProofImage->getProofNoteForID(id).get() != &note)
        return;
    auto row = panel->getNoteItemForID(id);
    if (!row || row->mProofNote.get() != &note) {
        openNewNoteRow(note);
        return;
    }
    // The row opened as the note was made keeps what is typed in it; the markup drawn
    // meanwhile, and a tool still drawing, go on under the note's id.
    const std::string now = std::to_string(id);
    if (panel->mEditedNoteID == row->mNoteID)
        panel->mEditedNoteID = id;
    row->mNoteID = id;
    row->mId = "note" + now;
    if (auto markups = panel->markups())
        if (auto markup = markups->getMarkupByID(was)) {
            markup->mID = now;
            if (markup->mOwnerID == was)
                markup->mOwnerID = now;
        }
    if (row->mEditing) {
        if (auto markups = panel->markups())
            markups->setEnableMarkupEditing(now, true);
        if (const std::string tool = row->armedTool(); !tool.empty())
            row->armToolOfButton(tool);
    }
    setNeedsDisplay();
}

void qorViewer::openNewNoteRow(qorProofNote& note)
{
    auto panel = getNotesPanel();
    if (!panel || !mCurrentProofImage || mCurrentProofImage->getProofNoteForID(note.NoteID).get() != &note)
        return;
    const int32_t id = note.NoteID;
    auto layer = ui();
    if (!layer)
        return;
    const std::string description = makeNoteStringFromProofNote(note);
    auto object = layer->createUIObjectFromXml("noteItem", "note" + std::to_string(id), description, nullptr, false);
    auto row = std::dynamic_pointer_cast<qorNoteItem>(object);
    if (row) {
        row->mProofNote = mCurrentProofImage->getProofNoteForID(id);
        panel->addObjectRef(row, layer, -1);
        row->mPanel = panel;
        row->setText("", false);
        panel->selectNoteWithID(id, true);
        row->enableEdit(true);
        panel->onAlignObjects();
        row->setOffsetY(panel->mOffsetY);
        if (auto field = row->getTextField()) {
            qorRect box = row->getRectNoBar();
            field->updateBox(box, false);
            field->startEditing(0);
        }
        panel->mEditedNoteID = id;
        panel->mNoteToCenter = id;
    }
    panel->mRemeasureRows = true;
    panel->mLayoutPending = true;
    setNeedsDisplay();
}

void qorViewer::checkPendingNoteIds(double now)
{
    std::shared_ptr<qorProofImage> any = mCurrentProofImage;
    if (!any && mViewerParams && !mViewerParams->images.empty())
        any = mViewerParams->images.front();
    if (!any) {
        mNotes->mNoteIdsTimer.reset();
        return;
    }
    // An addition without its id is kept on screen and in the queue: the user is told once
    // that it is not saved yet, it is sent again once its late id can no longer come, and the
    // user is told when an id does come.
    qorPendingAdditions& pending = any->pendingAdditions();
    const double x = mLastMousePosition.x, y = mLastMousePosition.y;
    const auto tell = [&](const char* text, bool saved) {
        std::fprintf(stderr, "told: %s\n", text);
        addQuickNotification({y - 4, x, y + 20, x + 300}, text, 14, {0.2f, 0.2f, 0.2f, 1},
                             saved ? qorVector4{0.6f, 1, 0.6f, 1} : qorVector4{1, 0.4f, 0.4f, 1}, {0.2f, 0.2f, 0.2f, 1},
                             250, 4, 0);
        setNeedsDisplay();
    };
    const auto overdue = pending.overdue(now);
    if (!overdue.notes.empty()) {
        std::fprintf(stderr, "a new note got no id from the server yet\n");
        tell("The note is not saved yet", false);
    }
    if (!overdue.signoffs.empty()) {
        std::fprintf(stderr, "a new sign-off got no id from the server yet\n");
        tell("The sign-off is not saved yet", false);
    }
    const auto again = pending.dueForSending(now);
    const auto owner = [&](const auto& has) -> std::shared_ptr<qorProofImage> {
        if (mViewerParams)
            for (const auto& image : mViewerParams->images)
                if (image && has(*image))
                    return image;
        return nullptr;
    };
    for (const auto& note : again.notes)
        if (auto image = owner([&](const qorProofImage& i) { return i.getProofNoteForID(note->NoteID) == note; }))
            image->sendNoteAgain(note, now);
    for (const auto& signoff : again.signoffs)
        if (auto image =
                owner([&](const qorProofImage& i) { return i.getProofSignoffForID(signoff->NoteID) == signoff; }))
            image->sendSignoffAgain(signoff, now);
    // One given up (its item deleted meanwhile or not) leaves the turn to the next waiting.
    any->sendWaitingAddition(now);
    if (!again.empty())
        std::fprintf(stderr, "a new note or sign-off the server did not store: sent again\n");
    if (pending.takeSavedLateNotes() > 0)
        tell("The note is saved", true);
    if (pending.takeSavedLateSignoffs() > 0)
        tell("The sign-off is saved", true);
    // A change the server has not shown for a while is sent again, and the user told (once) that
    // it is not saved yet; once the server's copy shows one of those, that it is.
    qorPendingUpdates& updates = any->pendingUpdates();
    const auto due = updates.due(now);
    bool told = false;
    for (const auto& update : due) {
        bool resent = false;
        if (mViewerParams)
            for (const auto& image : mViewerParams->images)
                if (image && image->proofImageID == update.proofImageID) {
                    resent = image->wsResendNoteUpdate(update);
                    break;
                }
        if (!resent) {
            updates.forget(update.proofImageID, update.noteID); // its note was deleted meanwhile
            continue;
        }
        if (!update.toldUnsaved)
            told = true;
    }
    if (!due.empty())
        std::fprintf(stderr, "a note change is not in the server's notes: sent again\n");
    if (told) {
        addQuickNotification({y - 4, x, y + 20, x + 300}, "The note is not saved yet: it is sent again", 14,
                             {0.2f, 0.2f, 0.2f, 1}, {1, 0.4f, 0.4f, 1}, {0.2f, 0.2f, 0.2f, 1}, 250, 4, 0);
        setNeedsDisplay();
    }
    if (updates.takeSavedAfterRetry() > 0) {
        addQuickNotification({y - 4, x, y + 20, x + 260}, "The note is saved", 14, {0.2f, 0.2f, 0.2f, 1},
                             {0.6f, 1, 0.6f, 1}, {0.2f, 0.2f, 0.2f, 1}, 250, 4, 0);
        setNeedsDisplay();
    }
    if (!pending.waitingNotes() && !pending.waitingSignoffs() && updates.empty())
        mNotes->mNoteIdsTimer.reset();
}

// ---- editing ----

void qorViewer::editNote(const std::string& noteId, bool /*flag*/)
{
    if (mCurrentProofImage) {
        auto note = mCurrentProofImage->getProofNoteForID(noteIdOf(noteId));
        if (note && note->isFxNote() != mFxMode) {
            if (FXenabled4User())
                toggleFX(!mFxMode, false);
            else
                createOKAlert("User Role does not allow FX viewing", "Lumivane", 280, 120, -1, -1, "OK", "");
        }
        auto img = selectedImg();
        // Only a note made in the effects view has a snapshot to show.
        if (note && note->isFxNote() && mFxMode && img && img->mObjectView) {
            std::string environment = note->environment;
            if (!checkEnvironmentExists(environment)) {
                createOKAlert("Missing Environment:\"" + environment + "\". Using Default instead", "Lumivane", 280,
                              120, -1, -1, "OK", "");
                environment = kDefaultEnvironment;
            }
            showFxSnapshot(*img->mObjectView, *note, environment);
            updateFxCurveSlider();
            parseEnvironments(); // an open effects panel names the note's environment
            setNeedsDisplay();
        }
    }
    if (refusesAnnotationChange(mCurrentProofImage && mCurrentProofImage->locked))
        return;
    untoggleMeasureTool();
    auto row = findNote(noteId);
    auto panel = getNotesPanel();
    if (!row || !panel)
        return;
    auto markups = panel ? panel->markups() : nullptr;
    if (row->mEditing) {
        row->disableEdit();
        if (markups)
            markups->setEnableMarkupEditing(noteId, false);
        return;
    }
    row->enableEdit(true);
    panel->mEditedNoteID = noteIdOf(noteId);
    if (markups) {
        markups->setEnableMarkupEditing(noteId, true);
        if (panel->mVerticalScrollBar)
            panel->mVerticalScrollBar->setEnable(false);
    }
}

void qorViewer::doneEditingNote(const std::string& noteId)
{
    // The image item a proof update builds anew has its markup layer only once it is set up:
    // a DONE that comes before (pressed on the old panel as the update came, or on the panel
    // built anew) ends the note all the same, its markup as drawn taken from what is held for
    // the set-up.
    auto img = selectedImg();
    auto master = img ? img->mLayerMaster.lock() : nullptr;
    auto panel = getNotesPanel();
    if (panel)
        panel->dismissLastToggledNote();
    if (auto markups = master ? master->findAnnotations() : nullptr) {
        markups->unselectAllMarkups();
        // The markup's editing ends with its row's: its items let go of their delete icons
        // now, not at the pointer's next move over the picture.
        markups->setEnableMarkupEditing(noteId, false);
        master->setNeedsDisplay();
        setNeedsDisplay();
    }
    auto row = findNote(noteId);
    if (row && row->mEditing)
        takeHeldMarkupInto(*row);
    // Clearing the selections ends the editing of every row, which saves a changed note,
    // selected or not: that row is not sent a second time.
    const bool savedByClearing = row && row->mEditing && row->mChanged;
    // DONE is shown only on a row in its editing. One that reaches a row no longer in editing
    // came across a panel built anew between the press and this command: the row holds the
    // note as last stored, not what the user wrote, and sending it would store that (an
    // empty text for a new reply) over the user's words.
    const bool editing = row && row->mEditing;
    untoggleAllNoteIcons();
    if (panel)
        panel->clearSelections();
    if (!row || !editing)
        return;
    if (savedByClearing && !row->mEditing) {
        if (auto field = row->getTextField())
            field->setEnableRender2Texture(false);
        return;
    }
    if (row->mProofNote) {
        // Only a change is sent: a note opened and left as it was (its markup put back as drawn
        // after a proof update included) sends nothing.
        const bool changed = row->changedSinceOpened();
        saveAnnotationShapes(row->mProofNote.get());
        if (changed)
            row->mChanged = true;
    }
    if (auto field = row->getTextField())
        field->setEnableRender2Texture(false);
    row->disableEdit();
}

void qorViewer::deleteNote(const std::string& noteId)
{
    if (refusesAnnotationChange(mCurrentProofImage && mCurrentProofImage->locked))
        return;
    if (!findNote(noteId))
        return;
    // Deleting takes the note's replies with it on the server: the user confirms first.
    const std::string id = std::to_string(noteIdOf(noteId));
    createOKCancelAlert(kDeleteNoteAlert,
                        std::vector<std::string>{ApplicationServices::translate("Delete this note and its replies?")},
                        "deleteNoteConfirmed(" + id + ")", "", "Lumivane", 320, 140, -1, -1, "OK");
}

void qorViewer::deleteNoteConfirmed(const std::string& noteId)
{
    cancelAlert(kDeleteNoteAlert);
    if (mCurrentProofImage && mCurrentProofImage->locked) {
        notifyImageLocked();
        return;
    }
    auto row = findNote(noteId);
    if (!row)
        return;
    // A changed row is saved first: its update reaches the page before the deletion.
    row->disableEdit();
    if (auto panel = getNotesPanel()) {
        panel->deleteNoteItem(noteIdOf(noteId));
        panel->mLayoutPending = true;
        if (panel->mVerticalScrollBar)
            panel->mVerticalScrollBar->setEnable(true);
        setNeedsDisplay();
    }
    // The replies go with the note on the server: their markups leave the image too.
    deleteAnnotationWithID(std::to_string(noteIdOf(noteId)));
    if (mCurrentProofImage) {
        if (auto note = mCurrentProofImage->getProofNoteForID(noteIdOf(noteId)))
            for (const auto& reply : note->replies)
                if (reply)
                    deleteAnnotationWithID(std::to_string(reply->NoteID));
        mCurrentProofImage->deleteNoteForID(noteIdOf(noteId));
    }
}

void qorViewer::updateNoteField(const std::string& noteId, const std::string& base64Text)
{
    if (!mCurrentProofImage)
        return;
    auto note = mCurrentProofImage->getProofNoteForID(noteIdOf(noteId));
    if (!note)
        return;
    const std::string text = Base64::decode(base64Text);
    note->setText(text);
    if (auto panel = getNotesPanel())
        if (auto row = panel->getNoteItemForID(note->NoteID))
            row->setText(text, true);
}

void qorViewer::setNoteDirty(const std::string& noteId)
{
    if (findNote(noteId) && getNotesPanel())
        setNeedsDisplay();
}

// ---- colours ----

void qorViewer::noteColorPicked(const std::string& colour, bool apply)
{
    mNotes->mMarkupColor = colour;
    if (auto panel = getNotesPanel())
        if (panel->mHeader)
            panel->mHeader->setObjectProperty("noteColor", "color", colour);
    notesUsersComboSetShow(true);
    if (apply)
        applyColorToCurrentImageMarkups();
}

void qorViewer::applyColorToCurrentImageMarkups()
{
    const qorVector4 c = uiColor::parseColor4(mNotes->mMarkupColor);
    auto panel = getNotesPanel();
    auto markups = panel ? panel->markups() : nullptr;
    if (!markups)
        return;
    for (const auto& node : markups->mNodes) {
        if (!node)
            continue;
        auto row = panel->getNoteItemForID(std::atoi(node->mID.c_str()));
        if (!row || !row->mProofNote || !isSignedInUser(row->mProofNote->Username))
            continue;
        bool changed = false;
        for (const auto& item : node->mItems) {
            if (!item)
                continue;
            qorVector4& mine = item->mColor;
            if (mine.x != c.x || mine.y != c.y || mine.z != c.z || mine.w != 1.0f) {
                mine = {c.x, c.y, c.z, 1.0f};
                changed = true;
            }
        }
        if (!changed)
            continue;
        row->mColor = c;
        saveAnnotationShapes(row->mProofNote.get());
        if (mCurrentProofImage) {
            mCurrentProofImage->wsUpdateNote(*row->mProofNote);
            watchPendingIds();
        }
    }
}

// ---- selection and filter ----

void qorViewer::selectNoteWithIDandCenter(const std::string& noteId)
{
    if (!getNotesPanel())
        togglePanel("notes", false);
    auto panel = getNotesPanel();
    if (!panel)
        return;
    panel->selectNoteWithID(noteIdOf(noteId), false);
    if (auto row = panel->getNoteItemForID(noteIdOf(noteId)))
        panel->centerScrollOnNote(row);
}

void qorViewer::notesUsersComboChanged(const std::string& base64Value)
{
    // The combo's data travels in Base64: an author's name may hold commas or parentheses.
    mNotes->mUserFilter = Base64::decode(base64Value);
    unselectNotesCurrentImg();
    createNotesListPanel();
}

// ---- the refresh watcher ----

void qorViewer::startAnnotationsUpdateWatcher(int64_t periodMs)
{
    mNotes->mAnnotationsUpdateTimer.reset();
    mNotes->mAnnotationsUpdateTimer = std::make_unique<qorTimer>(0, periodMs, &watchAnnotationsUpdateCallback, self());
    mNotes->mAnnotationsUpdateTimer->start();
}

void qorViewer::stopAnnotationsUpdateWatcher() { mNotes->mAnnotationsUpdateTimer.reset(); }

bool qorViewer::notesRefreshRunning() const
{
    return mNotes->mAnnotationsUpdateTimer && mNotes->mAnnotationsUpdateTimer->isRunning();
}

void qorViewer::toggleNotesRefresh()
{
    mConfig.autoNotesRefresh = !mConfig.autoNotesRefresh;
    stopAnnotationsUpdateWatcher();
    if (mConfig.autoNotesRefresh)
        startAnnotationsUpdateWatcher(kNotesRefreshMs);
}

void qorViewer::refreshImageNotes(int32_t proofImageId)
{
    if (mNotes->mDrawingAnnotation)
        return;
    qorViewerInstance::callJavaScriptV6("refreshImageNotes(" + std::to_string(proofImageId) + ")");
}

// ---- the note tool bar ----

void qorViewer::untoggleAllNoteIcons()
{
    auto row = editedRow(*this);
    if (!row)
        return;
    row->toggleEditText(false);
    for (const NoteTool& tool : kNoteTools)
        row->toggleGenericNote(false, tool.button, tool.kind);
}

void qorViewer::untoggleOrRetoggleNoteIcons()
{
    auto row = editedRow(*this);
    if (!row)
        return;
    for (const NoteTool& tool : kNoteTools)
        row->retoggleGenericNote(tool.button, tool.kind);
}

void qorViewer::untoggleMeasureTool()
{
    setObjectProperty("measureButton", "selected", "false");
    deleteAnnotationWithID("tempExclusive");
    endDrawAnnotation(nullptr);
}

void qorViewer::test_CreateMultipleNotesOnCurrentImage(int32_t count)
{
    if (!mCurrentProofImage || count <= 0)
        return;
    const float pi = 3.1415927f;
    for (int32_t k = 0; k < count; ++k) {
        auto note = std::make_shared<qorProofNote>();
        note->NoteID = qorProofNote::mLastNoteID++;
        note->ParentNoteID = -1;
        note->ObjectID = mCurrentProofImage->proofImageID;
        if (mViewerParams) {
            note->Username = mViewerParams->username;
            note->firstName = mViewerParams->firstName;
            note->lastName = mViewerParams->lastName;
        }
        std::ostringstream xml;
        xml << "<?xml version='1.0'?><markup><shape type='pen'  lineThickness='2' color='rgb(90%,20%,100%)'>";
        const float o = 40.0f * static_cast<float>(k);
        for (int j = 0; j < 360; j += 3) {
            const float a = static_cast<float>(j) * pi / 180.0f, b = static_cast<float>(j + 3) * pi / 180.0f;
            xml << "<line x1='" << 25 * std::sin(a) + o << "' y1='" << 25 * std::cos(a) + o << "' x2='"
                << 25 * std::sin(b) + o << "' y2 ='" << 25 * std::cos(b) + o << "'/>";
        }
        xml << "</shape></markup>";
        note->markupXML = xml.str();
        mCurrentProofImage->addNewNote(note);
    }
}

// ---- the row's strip ----

void qorNoteItem::createNoteBar(bool effects)
{
    destroyNoteBar();
    auto v = viewer();
    if (!v)
        return;
    const bool noTools = effects || v->mFxMode;
    uiGroupParams group = barGroup("notebar", "notesBar", "0");
    group.stripBox.cornerSize = 0;
    group.stripBox.opacity = 255;
    uiBuilder builder;
    builder.startGroup(group);
    if (!noTools) {
        builder.addSpacer("100%", "0", true);
        for (const NoteTool& tool : kNoteTools)
            builder.addButton(true, tool.button, tool.image, tool.imageDown, tool.imageDown, tool.action, "held()",
                              tool.tooltip, true, "0", "2", 32, 32, true, false, "", "", 0, 0, 0, "", false, false,
                              0.4f);
    }
    builder.finishGroup();
    auto bar = std::dynamic_pointer_cast<qorNotesBar>(v->createGroup(builder.mDocument, false));
    if (!bar)
        return;
    bar->mOwner = std::static_pointer_cast<qorNoteItem>(shared_from_this());
    mNoteBar = bar;
}

void qorNoteItem::toggleGenericNote(bool on, const std::string& button, const std::string& kind)
{
    auto v = viewer();
    if (!v)
        return;
    if (auto owner = v->getNotesPanel())
        owner->dismissLastToggledNote();
    const qorVector4 c = uiColor::parseColor4(v->mNotes->mMarkupColor);
    const std::string id = std::to_string(mNoteID);
    auto found = mNoteBar ? std::dynamic_pointer_cast<qorUIObjectButton>(mNoteBar->findUIObject(button)) : nullptr;
    if (!found)
        return;
    if (on) {
        unselectAllNoteIcons();
        armTool(*v, *found, kind, c, id);
        return;
    }
    v->endDrawAnnotation(mProofNote.get());
    found->setSelected(false);
}

void qorNoteItem::retoggleGenericNote(const std::string& button, const std::string& kind)
{
    auto v = viewer();
    if (!v || !mNoteBar)
        return;
    auto found = std::dynamic_pointer_cast<qorUIObjectButton>(mNoteBar->findUIObject(button));
    if (!found || !found->selected())
        return;
    armTool(*v, *found, kind, uiColor::parseColor4(v->mNotes->mMarkupColor), std::to_string(mNoteID));
}

std::string qorNoteItem::armedTool() const
{
    if (!mNoteBar)
        return {};
    for (const NoteTool& tool : kNoteTools)
        if (auto found = std::dynamic_pointer_cast<qorUIObjectButton>(mNoteBar->findUIObject(tool.button));
            found && found->selected())
            return tool.button;
    return {};
}

void qorNoteItem::armToolOfButton(const std::string& button)
{
    if (const NoteTool* tool = toolOfButton(button))
        toggleGenericNote(true, tool->button, tool->kind);
}

void qorNoteItem::armTool(qorViewer& v, qorUIObjectButton& button, const std::string& kind, const qorVector4& colour,
                          const std::string& id)
{
    v.startDrawAnnotation(kind, id, colour.x, colour.y, colour.z, 1.0f);
    v.enableAnnotationEditing(id, true);
    button.setSelected(true);
    mChanged = true;
    if (auto field = getTextField())
        field->endEditing(false);
}

bool qorViewer::drawingAnnotation() const { return mNotes->mDrawingAnnotation; }

void qorViewer::setDrawingAnnotation(bool drawing) { mNotes->mDrawingAnnotation = drawing; }

void qorViewer::applyMetadata(std::shared_ptr<qorImg> img)
{
    // The markups are built from the notes as stored: the note in editing keeps its markup as
    // drawn (a proof update's image item built anew takes the one held as the update began).
    holdEditedMarkupOf(img);
    applyNoteMarkupsTo(mViewerParams.get(), img);
    restoreHeldMarkup(img);
}

void qorViewer::clearNoteMarkups(const std::shared_ptr<qorImg>& img) { clearNoteMarkupsOf(img); }
