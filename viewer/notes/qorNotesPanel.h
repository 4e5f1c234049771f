// The notes side panel: one row per note of the current image (each top-level note followed
// by its replies) under a header with the new-note button, the refresh toggle, the users
// filter and the shape colour; the row's states (selected, selected reply, editing), its
// in-place text editing and saving; the scrolling column of rows with the selection of a
// note's thread and its markup; the note tool bar's group.
#pragma once

#include "foundation/qorGeometry.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "viewer/notes/noteDescriptions.h"
#include "viewer/core/qorListPanel.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class qorAnnotationsLayer;
class qorImg;
class qorLayerMaster;
class qorNotesBar;
class qorNotesListPanel;
class qorProofImage;
class qorProofNote;
class qorTimerTrigger;
class qorUIObjectButton;
class qorUITextField;
class qorViewer;

// The decimal text of an integer (the y positions of the header description).
std::string getY(int32_t value);

// The state colours of a row.
inline constexpr qorVector4 kNoteEditingColor{0.98f, 0.93f, 0.89f, 1.0f};
inline constexpr qorVector4 kNoteSelectedColor{0.85f, 0.94f, 0.95f, 1.0f};
inline constexpr qorVector4 kNoteSelectedReplyColor{0.95f, 0.94f, 0.98f, 1.0f};
inline constexpr qorVector4 kNoteWhite{1.0f, 1.0f, 1.0f, 1.0f};

// One row of the notes panel (object type "noteItem").
class qorNoteItem : public qorListRow {
public:
    // How long a click in the text of the row being edited waits before the text input
    // opens, so that the click that asked for it has ended.
    static constexpr float kEditTextDelaySeconds = 0.2f;

    qorNoteItem(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> parent);
    ~qorNoteItem() override;

    void term() override;
    void onPaintOpenGLContext() override;
    void setOffsetY(int y) override { qorUIObjectRect::setOffsetY(y); }
    qorRect getRect(bool withScrollBars) override;
    bool onClick(const qorTransformVector& point, bool pressed) override;
    bool mousePressed(bool pressed, const qorTransformVector& point) override;
    bool mouseMoved(const qorTransformVector& point) override;
    void selectBackgroundColor(qorVector4& body, qorVector4& border) override;
    bool parseChildren(xmlNodePtr node) override;
    // The row without the note bar's strip above it, and with it.
    virtual qorRect getRectNoBar();
    virtual qorRect getRectWithBar();

    std::shared_ptr<qorUITextField> getTextField();
    // Replaces the text shown; with `markChanged` the note is saved when editing ends.
    void setText(const std::string& text, bool markChanged);
    int32_t calculateTextLinesCount();
    void resizeAndSetDirty();
    // The height (as the box writes it) of a row showing `lines` lines of text.
    static std::string rowHeightFor(int32_t lines);
    // On: opens the text input over the note text a moment later (once; a second request
    // meanwhile changes nothing). Off: closes the input, dropping what it held.
    void toggleEditText(bool on);
    // The part of toggleEditText(true) that runs once the delay is over.
    void startEditText();
    bool editTextPending() const;

    void setSelected(bool on);
    void setSelectedReply(bool on);
    void enableEdit(bool unused);
    // Ends the editing; a changed note is saved (text, markups, then the server).
    void disableEdit();
    void enableDone(bool on);
    void enableReply(bool on);
    void setTextFieldsColor(const qorVector4& colour);

    // The note tool bar's strip while a top-level note is edited: six markup tools, none
    // for an effects note (notesCommands.cpp).
    void createNoteBar(bool effects);
    void destroyNoteBar();
    void unselectAllNoteIcons();
    // A tool switched on (the others released first, drawing of its kind started) or off
    // (drawing ended); nothing without the strip or its button.
    void toggleGenericNote(bool on, const std::string& button, const std::string& kind);
    // A selected tool starts drawing again, after its markup was completed.
    void retoggleGenericNote(const std::string& button, const std::string& kind);
    // The strip's tool switched on (its button's id), empty when none is.
    std::string armedTool() const;
    // The tool of that button switched on as a click on it does.
    void armToolOfButton(const std::string& button);
    void togglePinNote(bool on) { toggleGenericNote(on, "pinNote", "bitmap"); }
    void toggleDensitoNote(bool on) { toggleGenericNote(on, "densitoNote", "densitometer"); }
    void toggleRectangleNote(bool on) { toggleGenericNote(on, "rectangleNote", "rect"); }
    void toggleOvalNote(bool on) { toggleGenericNote(on, "ovalNote", "oval"); }
    void toggleHandNote(bool on) { toggleGenericNote(on, "handNote", "pen"); }
    void toggleMeasureNote(bool on) { toggleGenericNote(on, "measureNote2", "measure"); }

    std::shared_ptr<qorNotesListPanel> panel() const { return mPanel.lock(); }
    std::shared_ptr<qorViewer> viewer() const;

    // Shared, so that a notes update that drops the note cannot leave the row pointing at
    // nothing before the panel is built again.
    std::shared_ptr<qorProofNote> mProofNote;
    bool mSelected = false;
    bool mSelectedReply = false;
    bool mEditing = false;
    std::shared_ptr<qorNotesBar> mNoteBar;
    bool mChanged = false;
    // The note's markup as the image showed it when the editing opened (empty for none):
    // DONE sends the note only where it, or the text, was changed since.
    std::string mMarkupWhenOpened;
    // The note's markup as the image of the panel shows it now, shapes not yet put down left
    // out (empty for none); nothing while the image item has no markup layer.
    std::optional<std::string> shownMarkup() const;
    // The text or the markup differs from the note's as the editing opened.
    bool changedSinceOpened();
    bool mHeightChanged = false;
    std::weak_ptr<qorNotesListPanel> mPanel;
    bool mPaintingContent = false;

private:
    // Disarms the pending text input and lets go of the row it held.
    void cancelEditText();
    void armTool(qorViewer& viewer, qorUIObjectButton& button, const std::string& kind, const qorVector4& colour,
                 const std::string& id);
    std::shared_ptr<qorTimerTrigger> mEditTextTrigger;
};

std::shared_ptr<qorUIObject> createNoteItemObject(std::shared_ptr<qorLayerMaster> master,
                                                  std::shared_ptr<qorUIObject> parent);
// The text element's height report: the owner row resizes at its next paint.
void fieldHeightChanged(std::shared_ptr<void> owner);

// The notes panel ("notesPanel"): rows area under the header, scrolled rows.
class qorNotesListPanel : public qorListPanel {
public:
    explicit qorNotesListPanel(const std::shared_ptr<qorLayerMaster>& master);
    ~qorNotesListPanel() override;

    void term() override;
    void addObjectRef(const std::shared_ptr<qorUIObject>& object, const std::shared_ptr<qorUIObjectsLayer>& layer,
                      int index) override;
    bool mouseMoved(const qorTransformVector& point) override;
    bool mouseRightPressed(bool pressed, const qorTransformVector& point) override;
    bool checkDocking(const qorTransformVector& point) override;
    void closeAllEditingOnFocus() override {}

    // A long panel builds its rows as they come into view or are asked for: from this many
    // rows on, a row waits with what its description is written from, its place and its
    // measured height; every row is built whole below it.
    static inline size_t sPendingRowsFrom = 64;
    // The rows of the document order, each with its object id, made into the list (replies
    // under their note); rows are built at once or left waiting as sPendingRowsFrom says.
    void setRows(std::vector<std::pair<std::string, qorNoteRowRecipe>> rows);
    // How many rows the panel lists, built or waiting.
    size_t rowCount() const;
    size_t builtRowCount() const;
    // Builds the waiting rows that lie in (or next to) the rows area as it is scrolled now.
    void buildShownRows();
    // The note of the row listed for `id`, without building the row.
    std::shared_ptr<qorProofNote> noteOfRow(int32_t id) const;
    // The markup layer of the image item the panel was made for.
    std::shared_ptr<qorAnnotationsLayer> markups() const;

    // Rows, in list order (every waiting row is built).
    std::vector<std::shared_ptr<qorNoteItem>> noteItems() const;
    // The rows built so far, in list order.
    std::vector<std::shared_ptr<qorNoteItem>> builtNoteItems() const;
    std::shared_ptr<qorNoteItem> getNoteItemForID(int32_t id) const;
    std::vector<std::shared_ptr<qorNoteItem>> getNoteItemRepliesForID(int32_t id) const;
    std::shared_ptr<qorNoteItem> getEditedNote() const;
    void deleteNoteItem(int32_t id);

    void selectNoteWithID(int32_t id, bool center);
    void clearSelections();
    void uneditAllNotes();
    void dismissLastToggledNote();
    void centerScrollOnNote(const std::shared_ptr<qorNoteItem>& row);
    void centerImageOnNoteWIthID(int32_t id);

    int32_t mPanelWidth = 450;
    int32_t mEditedNoteID = -1;
    std::weak_ptr<qorImg> mImageItem;
    std::shared_ptr<qorProofImage> mProofImage;
    bool mRemeasureRows = false;
    int32_t mNoteToCenter = 0;
    // A panel built anew takes the scroll of the one it replaces (in pixels, -1 for none) as
    // its rows are first fitted, and switches its scroll bar off then if `mScrollBarOffWhenKept`
    // (the markup of the note kept open takes changes).
    int32_t mKeptScrollOffset = -1;
    bool mScrollBarOffWhenKept = false;
    // The note kept open, brought into view after that if it is out of view, once no press
    // is waiting for its release (0 for none).
    int32_t mNoteToShow = 0;
    // The list's scroll in pixels: the one still to be taken, else the one the rows have.
    int32_t scrollOffset() const { return mKeptScrollOffset >= 0 ? mKeptScrollOffset : mVerticalScrollPosition; }

protected:
    // A panel without its viewer lays out no rows (its scroll bar is out of date all the same).
    bool rowsCanBeLaidOut() override;
    // Built and waiting rows alike, each 12 pixels below the one above it.
    void stackRows(const qorRect& parent) override;
    // The lines counted again are done with; the note asked for is centred.
    void rowsStacked() override;
    void rowsNeededInView() override { buildShownRows(); }
    void rowsNeededAt(const qorTransformVector& point) override { buildRowsAt(point); }
    // The kept scroll taken, then the kept note brought into view.
    void scrollBarFitted() override;
    // Ends the drawing of a markup and every selection.
    void pressOnEmptyRows() override;

private:
    // A row of the list: built, or waiting with its recipe, its place and its height.
    struct RowSlot {
        std::string objectId;
        qorNoteRowRecipe recipe;
        std::shared_ptr<qorProofNote> note;
        std::shared_ptr<qorNoteItem> row;
        // As the last layout left them for a waiting row.
        qorRect parentRect;
        std::string y, height = "30";
        int32_t lines = 0;
        // Where the row stood when its text was last measured: the text field keeps the
        // box it had then until the row is painted.
        bool measured = false;
        qorRect measuredParent;
        std::string measuredY, measuredHeight;
        int32_t measuredOffset = 0;
        // The row's rectangle at the last layout and the scroll offset it was taken at.
        double top = 0, bottom = 0;
        int32_t offsetAtLayout = 0;
    };
    // Builds the row of a slot (nothing for one already built) and puts it in its place.
    std::shared_ptr<qorNoteItem> buildRow(RowSlot& slot);
    // Lays a waiting row out as the built ones are, through a measuring row of its kind.
    void layOutWaitingRow(RowSlot& slot, const qorRect& parent, int32_t y, bool remeasure, qorRect& rect);
    std::shared_ptr<qorNoteItem> measuringRow(const RowSlot& slot);
    bool hasWaitingRows() const { return mWaitingRows > 0; }
    void buildRowsAt(const qorTransformVector& point);
    void forgetSlotOf(const std::shared_ptr<qorNoteItem>& row);
    // The first and the last row set the scrolled length: they are always built.
    void buildEnds();

    // Only while rows wait: every row of the list, in list order.
    mutable std::vector<RowSlot> mSlots;
    mutable size_t mWaitingRows = 0;
    // Every row has been taken out of editing (and so painted white) since the build.
    bool mRowsUnedited = false;
    std::shared_ptr<qorNoteItem> mMeasuringRows[4];
};

class qorNotesHeader : public qorUIGroup {
public:
    using qorUIGroup::qorUIGroup;
    ~qorNotesHeader() override;
    void closeAllEditingOnFocus() override {}

    std::weak_ptr<qorNotesListPanel> mPanel;
};

// The note tool bar's group, laid out over the top strip of its row.
class qorNotesBar : public qorUIGroup {
public:
    using qorUIGroup::qorUIGroup;
    ~qorNotesBar() override;
    qorRect getParentBox() override;
    void closeAllEditingOnFocus() override {}

    std::weak_ptr<qorNoteItem> mOwner;
};

std::shared_ptr<qorUIGroup> createNotesListPanelGroup(std::shared_ptr<qorLayerMaster> master);
std::shared_ptr<qorUIGroup> createNotesHeaderGroup(std::shared_ptr<qorLayerMaster> master);
std::shared_ptr<qorUIGroup> createNotesBarGroup(std::shared_ptr<qorLayerMaster> master);
