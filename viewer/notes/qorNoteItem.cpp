// One row of the notes panel: the note's states and colours, the DONE and Reply controls,
// opening and ending the editing (a changed note is saved), the text with the row height
// it needs, the text input opened in place, clicks and presses, painting under the note
// bar, and the rectangles with and without the bar.
#include "viewer/notes/qorNotesPanel.h"

#include "app/runtime/qorTimer.h"
#include "foundation/Base64.h"
#include "qor_overdraw/kxInputManager.h"
#include "qor_overdraw/qorAnnotationsLayer.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIImage.h"
#include "qor_overdraw/qorUIObjectControls.h"
#include "qor_overdraw/qorUIScrollBar.h"
#include "qor_overdraw/qorUITerm.h"
#include "qor_overdraw/qor_uitext.h"
#include "server/qorPermissions.h"
#include "server/qorProofImage.h"
#include "server/qorViewerParams.h"
#include "viewer/core/qorViewer.h"

#include <cstdio>

namespace {

// The row's own text elements that take the state colours.
constexpr const char* kColouredFields[] = {"userName", "noteDate", "text", "fxLogo"};

} // namespace

qorNoteItem::qorNoteItem(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> parent)
    : qorListRow(std::move(master), std::move(parent)), mEditTextTrigger(std::make_shared<qorTimerTrigger>())
{
    // A note row made without a description names no note.
    mNoteID = 0;
    mEditTextTrigger->enableTimer(false, kEditTextDelaySeconds);
}

qorNoteItem::~qorNoteItem()
{
    cancelEditText();
    destroyNoteBar();
    mPanel.reset();
}

void qorNoteItem::term()
{
    cancelEditText();
    // The text element holds the row for its height report: let go of it with the row.
    if (auto field = getTextField())
        field->setFieldHeightChangedCallback(nullptr, nullptr);
    destroyNoteBar();
    qorUIObjectRect::term();
}

void qorNoteItem::cancelEditText()
{
    if (!mEditTextTrigger)
        return;
    mEditTextTrigger->stopTimer();
    mEditTextTrigger->mObject.reset();
    mEditTextTrigger->mCallback = nullptr;
}

std::shared_ptr<qorUIObject> createNoteItemObject(std::shared_ptr<qorLayerMaster> master,
                                                  std::shared_ptr<qorUIObject> parent)
{
    return std::make_shared<qorNoteItem>(std::move(master), std::move(parent));
}

void fieldHeightChanged(std::shared_ptr<void> owner)
{
    if (auto row = std::static_pointer_cast<qorNoteItem>(owner))
        row->mHeightChanged = true;
}

std::shared_ptr<qorViewer> qorNoteItem::viewer() const
{
    auto master = layerMaster();
    return master ? master->KXGetViewer() : nullptr;
}

// ---- description ----

bool qorNoteItem::parseChildren(xmlNodePtr node)
{
    // The "done" and "reply" buttons are objects of their own, kept in description order.
    if (checkAddButton(node))
        return true;
    return qorUIObjectRect::parseChildren(node);
}

// ---- states ----

void qorNoteItem::selectBackgroundColor(qorVector4& body, qorVector4& border)
{
    qorUIObjectRect::selectBackgroundColor(body, border);
    if (mEditing)
        body = kNoteEditingColor;
    else if (mSelected)
        body = kNoteSelectedColor;
    else if (mSelectedReply)
        body = kNoteSelectedReplyColor;
}

void qorNoteItem::setTextFieldsColor(const qorVector4& colour)
{
    for (const char* id : kColouredFields) {
        auto field = findTextField(id);
        if (!field)
            continue;
        if (field->mId == "text")
            field->setFieldHeightChangedCallback(&fieldHeightChanged, shared_from_this());
        field->mBackgroundColor = colour;
        field->mBorderColor = colour;
        field->setDirty(true);
    }
}

void qorNoteItem::setSelected(bool on)
{
    mSelected = on;
    setTextFieldsColor(mEditing ? kNoteEditingColor : on ? kNoteSelectedColor : kNoteWhite);
}

void qorNoteItem::setSelectedReply(bool on)
{
    mSelectedReply = on;
    setTextFieldsColor(mEditing ? kNoteEditingColor : on ? kNoteSelectedReplyColor : kNoteWhite);
}

void qorNoteItem::enableDone(bool on)
{
    for (auto& object : mButtons)
        if (object && object->mId == "done") {
            object->setVisible(on);
            object->setEnable(on);
            enableReply(!on);
            break;
        }
    if (auto image = findImage("done")) {
        image->setVisible(on);
        enableReply(!on);
    }
    if (auto label = findTextField("doneText"))
        label->setVisible(on);
}

void qorNoteItem::enableReply(bool on)
{
    for (auto& object : mButtons)
        if (object && object->mId == "reply") {
            object->setVisible(on);
            object->setEnable(on);
            break;
        }
    if (auto image = findImage("reply"))
        image->setVisible(on);
    if (auto label = findTextField("replyText"))
        label->setVisible(on);
}

void qorNoteItem::enableEdit(bool /*unused*/)
{
    auto owner = panel();
    if (owner)
        owner->uneditAllNotes();
    enableDone(true);
    mEditing = true;
    mMarkupWhenOpened = shownMarkup().value_or(std::string());
    if (mProofNote && mProofNote->ParentNoteID == -1)
        createNoteBar(mProofNote->isFxNote());
    setTextFieldsColor(kNoteEditingColor);
    if (owner)
        owner->mLayoutPending = true;
}

std::optional<std::string> qorNoteItem::shownMarkup() const
{
    auto owner = panel();
    auto markups = owner ? owner->markups() : nullptr;
    if (!markups)
        return std::nullopt;
    auto markup = mProofNote ? markups->getMarkupByID(std::to_string(mProofNote->NoteID)) : nullptr;
    return markup ? markup->makeXmlText(true) : std::string();
}

bool qorNoteItem::changedSinceOpened()
{
    if (!mProofNote)
        return false;
    if (mChanged)
        return true;
    // A text typed into the input window reaches the row as the input closes, before the
    // note has it.
    if (auto field = getTextField(); field && field->text() != mProofNote->getText())
        return true;
    const std::optional<std::string> shown = shownMarkup();
    return shown && *shown != mMarkupWhenOpened;
}

void qorNoteItem::disableEdit()
{
    auto v = viewer();
    if (!v)
        return;
    auto owner = panel();
    if (owner && mProofNote && owner->mEditedNoteID == mProofNote->NoteID)
        owner->mEditedNoteID = -1;
    enableDone(false);
    mEditing = false;
    cancelEditText();
    auto field = getTextField();
    // A multi-line input hands its text over only as its own edit ends, a pass of the main
    // loop after the press that ends the row's (a press on the picture, on another control):
    // what is typed there and not handed over yet is the note's change, taken here, or the
    // row would end as unchanged and the words would never reach the server.
    bool typedTaken = false, textStored = false;
    if (field && field->mEditing)
        if (const std::string typed = field->editedText(); typed != field->text()) {
            setText(typed, true);
            typedTaken = true;
        }
    if (mChanged) {
        v->stopAnnotationsUpdateWatcher();
        if (mProofNote && mProofNote->NoteID > 0 && field) {
            v->updateNoteField(std::to_string(mProofNote->NoteID), Base64::encode(field->text()));
            textStored = true;
        }
        std::fprintf(stderr, "SAVING NOTE\n");
        v->endDrawAnnotation(mProofNote.get());
        v->saveAnnotationShapes(mProofNote.get());
        if (mProofNote)
            if (auto image = v->mCurrentProofImage) {
                image->wsUpdateNote(*mProofNote);
                // Kept until the server's copy shows it, and sent again if it does not.
                v->watchPendingIds();
            }
        mChanged = false;
    }
    // The text taken and stored is not handed over a second time: it would mark the ended row
    // changed, and the next clearing of the selections would send the note again. A note
    // without its server id yet gets the text as the input hands it over.
    if (field)
        field->endEditing(typedTaken && textStored);
    destroyNoteBar();
    setTextFieldsColor(mSelected ? kNoteSelectedColor : mSelectedReply ? kNoteSelectedReplyColor : kNoteWhite);
    if (owner) {
        owner->mLayoutPending = true;
        if (owner->mVerticalScrollBar)
            owner->mVerticalScrollBar->setEnable(true);
    }
}

// ---- the note tool bar ----

void qorNoteItem::destroyNoteBar() { termParts(mNoteBar); }

void qorNoteItem::unselectAllNoteIcons()
{
    if (!mNoteBar)
        return;
    for (const char* id : {"pinNote", "densitoNote", "rectangleNote", "ovalNote", "handNote", "measureNote2"})
        if (auto button = std::dynamic_pointer_cast<qorUIObjectButton>(mNoteBar->findUIObject(id)))
            button->setSelected(false);
}

// ---- text and height ----

std::shared_ptr<qorUITextField> qorNoteItem::getTextField() { return findTextField("text"); }

void qorNoteItem::setText(const std::string& text, bool markChanged)
{
    auto field = getTextField();
    if (!field)
        return;
    if (markChanged)
        mChanged = true;
    field->setText(text);
    mLinesCount = calculateTextLinesCount();
    resizeAndSetDirty();
}

int32_t qorNoteItem::calculateTextLinesCount()
{
    auto field = getTextField();
    if (!field)
        return 2;
    qorRect r = getRectWithBar();
    field->updateBox(r, false);
    const int count = field->getLinesCount("");
    return count >= 3 ? count : 2;
}

std::string qorNoteItem::rowHeightFor(int32_t lines)
{
    const int h = qorFont::currentFontLineHeight() * lines;
    return std::to_string((h >= 71 ? h : 70) + 30);
}

void qorNoteItem::resizeAndSetDirty()
{
    mBox.mH = rowHeightFor(mLinesCount);
    mBox.update(false);
    if (auto owner = panel())
        owner->mLayoutPending = true;
    makeDirty();
}

bool qorNoteItem::editTextPending() const { return mEditTextTrigger && mEditTextTrigger->isArmed(); }

void qorNoteItem::toggleEditText(bool on)
{
    auto field = getTextField();
    if (!field)
        return;
    // Typing and a markup tool exclude each other: the tools' buttons are released (the
    // drawing itself goes on until it ends).
    if (on)
        unselectAllNoteIcons();
    if (!on) {
        cancelEditText();
        field->endEditing(false);
        return;
    }
    if (field->mEditing || editTextPending())
        return;
    // The rest runs from the main loop a moment later: the loop keeps painting and
    // handling input meanwhile.
    auto master = layerMaster();
    mEditTextTrigger->startTimer(master ? master->mContainer : 0,
                                 std::static_pointer_cast<qorUIObjectRect>(shared_from_this()),
                                 [](std::shared_ptr<qorUIObjectRect> object) {
                                     if (auto row = std::static_pointer_cast<qorNoteItem>(object))
                                         row->startEditText();
                                 });
}

void qorNoteItem::startEditText()
{
    cancelEditText();
    auto field = getTextField();
    if (!field || field->mEditing)
        return;
    unselectAllNoteIcons();
    mLinesCount = calculateTextLinesCount();
    resizeAndSetDirty();
    auto owner = panel();
    if (owner)
        owner->onAlignObjects();
    qorRect r = getRectNoBar();
    if (owner) {
        const qorRect v = owner->mClipRect;
        std::fprintf(stderr, "qorNoteItem::toggleEditText rc.y=%f, box.y=%f\n", r.top, v.top);
        if (r.top < v.top + 3)
            r.top = v.top + 3;
        if (r.bottom > v.bottom + 3)
            r.bottom = v.bottom + 3;
    }
    field->updateBox(r, false);
    field->startEditing(0);
}

// ---- mouse ----

bool qorNoteItem::onClick(const qorTransformVector& point, bool pressed)
{
    auto v = viewer();
    if (!v)
        return false;
    auto owner = panel();
    if (!owner || owner->mOpacity == 0)
        return false;
    const bool r = qorUIObjectRect::onClick(point, pressed);
    if (!pressed || r)
        return r;
    if (!contains(point))
        return false;
    for (auto& button : std::vector<std::shared_ptr<qorUIObject>>(mButtons))
        if (button && button->onClick(point, true))
            return true;
    if (mProofNote)
        owner->selectNoteWithID(mProofNote->NoteID, true);
    const qorViewerParams* params = v->mViewerParams.get();
    const qorPermissions* rights = v->permissions();
    const bool mayEdit = mProofNote && ((params && mProofNote->Username == params->username) ||
                                        (rights && rights->get(qorPermissions::slotOf("CanEditOtherUserNote"))));
    auto field = getTextField();
    const qorViewPoint p = viewPointOf(point);
    if (field)
        field->mCursorPosition = field->getCursorPosition(p);
    const bool inText = mayEdit && field && field->contains(p);
    if (!inText) {
        if (kxInputManager::mFLTKManager)
            kxInputManager::mFLTKManager->endActivesEditingExcept(nullptr);
        if (!mayEdit)
            return true;
    }
    // A reply is never opened from its row.
    if (mProofNote && mProofNote->ParentNoteID == -1) {
        if (!mEditing) {
            owner->centerScrollOnNote(std::static_pointer_cast<qorNoteItem>(shared_from_this()));
            v->editNote(std::to_string(mNoteID), false);
        } else if (inText) {
            v->stopAnnotationsUpdateWatcher();
            v->addDelayedAction("toggleEditText(true)", 0);
        }
    }
    return true;
}

bool qorNoteItem::mousePressed(bool pressed, const qorTransformVector& point)
{
    auto owner = panel();
    if (!owner || owner->mOpacity == 0)
        return false;
    for (auto& button : std::vector<std::shared_ptr<qorUIObject>>(mButtons))
        if (button && button->isVisible() && button->mousePressed(pressed, point))
            return true;
    if (mNoteBar && mNoteBar->mousePressed(pressed, point))
        return true;
    return qorUIObjectRect::mousePressed(pressed, point);
}

bool qorNoteItem::mouseMoved(const qorTransformVector& point)
{
    for (auto& button : std::vector<std::shared_ptr<qorUIObject>>(mButtons))
        if (button && button->isVisible() && button->mouseMoved(point))
            return true;
    return qorUIObjectRect::mouseMoved(point);
}

// ---- painting and geometry ----

void qorNoteItem::onPaintOpenGLContext()
{
    auto group = mGroup.lock();
    const bool clip = group && group->mClip;
    if (clip)
        enableGroupBoxScissor(true);
    if (mNoteBar) {
        if (mNoteBar->updateBox(mNoteBar->getParentBox(), false)) {
            mNoteBar->mLayoutPending = true;
            if (auto owner = panel())
                owner->mLayoutPending = true;
        }
        mNoteBar->onPaintOpenGLContext();
    }
    // The content, the "done" and "reply" buttons included, is drawn below the bar.
    mPaintingContent = true;
    qorUIObjectRect::onPaintOpenGLContext();
    mPaintingContent = false;
    if (clip)
        enableGroupBoxScissor(false);
    if (mHeightChanged) {
        resizeAndSetDirty();
        mHeightChanged = false;
    }
}

qorRect qorNoteItem::getRectWithBar()
{
    qorRect r = qorUIObjectRect::getRect(false);
    if (mNoteBar) {
        const qorRect bar = mNoteBar->getRect();
        r.bottom += bar.bottom - bar.top;
    }
    return r;
}

qorRect qorNoteItem::getRectNoBar()
{
    qorRect r = qorUIObjectRect::getRect(false);
    if (mNoteBar) {
        const qorRect bar = mNoteBar->getRect();
        r.top += bar.bottom - bar.top;
        r.bottom += bar.bottom - bar.top;
    }
    return r;
}

qorRect qorNoteItem::getRect(bool /*withScrollBars*/) { return mPaintingContent ? getRectNoBar() : getRectWithBar(); }
