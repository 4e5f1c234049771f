// The sign-offs panel's column of rows and its header: the layout that stacks the rows
// (each as high as its comments need), painting with the scroll offset and the cross of a
// void row, the mouse, centring a row, the entry form's layout, fields and warnings, and
// the three factories.
#include "viewer/signoffs/qorSignoffsPanel.h"

#include "foundation/secretText.h"
#include "qor_overdraw/qorMasterLayer.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "qor_overdraw/qorUIObjectListItem.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qorUIScrollBar.h"
#include "qor_overdraw/qor_uitext.h"
#include "server/qorProofImage.h"
#include "viewer/core/qorViewer.h"
#include "qor_overdraw/clipSpaceDrawing.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

// ---- rows ----

qorSignoffItem::~qorSignoffItem() { mPanel.reset(); }

// The new row knows neither its panel nor its sign-off yet; addObjectRef links both when the row
// joins the panel.
std::shared_ptr<qorUIObject> createSignoffItemObject(std::shared_ptr<qorLayerMaster> master,
                                                     std::shared_ptr<qorUIObject> parent)
{
    return std::make_shared<qorSignoffItem>(std::move(master), std::move(parent));
}

// The base reads the row first, and the void mark is taken only when that succeeded. A missing
// attribute, or a value other than exactly "true", leaves the row not void.
bool qorSignoffItem::parseHeaderBox(xmlNodePtr node)
{
    const bool parsed = qorListRow::parseHeaderBox(node);
    if (parsed) {
        // xmlGetProp returns a copy the caller has to free, or null when the attribute is absent.
        xmlChar* isVoid = xmlGetProp(node, BAD_CAST "void");
        mVoid = isVoid && std::string(reinterpret_cast<const char*>(isVoid)) == "true";
        if (isVoid)
            xmlFree(isVoid);
    }
    return parsed;
}

// Marks the sign-off record when it still exists, greys the status field and sets the flag that
// makes the next paint draw the cross. The row is marked even when the record is gone.
void qorSignoffItem::setVoid()
{
    if (auto signoff = mSignoff.lock())
        signoff->setVoid();
    if (auto status = getStatusTextField()) {
        status->mBackgroundColor = {178 / 255.0f, 178 / 255.0f, 178 / 255.0f, 1.0f};
        status->setDirty(true);
    }
    mVoid = true;
    makeDirty();
}

// Lays the field out in the row's present rectangle before counting, so the row has to be placed
// first. Gives 0 without a text field, which stackRows raises to 1.
int32_t qorSignoffItem::calculateTextLinesCount()
{
    auto field = getTextField();
    if (!field)
        return 0;
    qorRect r = qorUIObjectRect::getRect(false);
    field->updateBox(r, false);
    return field->getLinesCount("");
}

namespace {
// The comments field of a row description starts 74 pixels down (makeSignoffItemObjectXML);
// a one-line row (112) keeps 5 pixels under its 33-pixel field.
constexpr int kCommentsTop = 74, kCommentsBottomGap = 5;
} // namespace

// Derives the row's height from mLinesCount, which must be current. With a face size of 12 one
// line gives 112 and a field of 33. Three lines at a line height of 20 need 79 + 60 = 139, more
// than the 136 of the first formula, so the row becomes 139 and the field 60.
void qorSignoffItem::resizeAndSetDirty()
{
    if (auto field = getTextField()) {
        // Selecting the font comes first because both the face size and the line height below are
        // read from the current font.
        if (qorFont::selectFont(field->mFontSize, field->mWeight == "bold", false) && qorFont::mCurrentFont) {
            // The face size per comment line, over the 100 pixels of the row's fixed parts.
            const int lines = std::max(1, mLinesCount);
            int height = qorFont::mCurrentFont->mSize * lines + 100;
            // The comments field reaches down the row (one line: its own 33 pixels), and
            // the row grows further where its lines, drawn a line height apart, would not
            // fit: a field draws no line that does not fit in it, so comments of three
            // lines showed two.
            const int below = kCommentsTop + kCommentsBottomGap;
            height = std::max(height, below + qorFont::currentFontLineHeight() * lines);
            mBox.mH = std::to_string(height);
            mBox.update(false);
            field->mBox.mH = std::to_string(height - below);
            field->mBox.update(false);
            field->setDirty(true);
        }
    }
    // A new height moves the rows below this one, so the whole panel is laid out again.
    if (auto owner = panel())
        owner->mLayoutPending = true;
    makeDirty();
}

void qorSignoffItem::onPaintOpenGLContext()
{
    // The group is locked once for the whole paint, so the scissor is switched off on the same
    // group that switched it on.
    auto group = mGroup.lock();
    if (group)
        enableGroupBoxScissor(true);
    qorUIObjectRect::onPaintOpenGLContext();
    if (mVoid) {
        // A void sign-off stays listed, crossed out.
        auto layer = masterUILayer(*this);
        if (layer) {
            qorViewport& vp = layer->viewport();
            vp.setViewport(vp.mViewport);
            const qorRect r = qorUIObjectRect::getRect(false);
            // Half the row's height serves in both directions, which makes the cross a square in
            // the row's middle. A row from 100 to 212, centred on x 150, gets lines between x 99
            // and 201 and y 105 and 207.
            const double h = (r.bottom - r.top) / 2, c = (r.left + r.right) / 2;
            const qorRect v = vp.mViewport;
            // The minimum of 1 keeps an empty viewport from causing a division by zero.
            const double w = std::max(1.0, v.right - v.left), hh = std::max(1.0, v.bottom - v.top);
            // Pixels become clip coordinates from -1 to 1: in a viewport 800 wide starting at 0, x
            // 200 becomes -0.5. For y the sign turns, as pixels count downwards.
            const auto nx = [&](double x) { return static_cast<float>((x - v.left) / w * 2 - 1); };
            const auto ny = [&](double y) { return static_cast<float>(1 - (y - v.top) / hh * 2); };
            // OpenGL answers this query with two values, front and back, so the array needs both
            // places.
            GLint polygon[2] = {GL_FILL, GL_FILL};
            glGetIntegerv(GL_POLYGON_MODE, polygon);
            const GLboolean blend = glIsEnabled(GL_BLEND);
            identityMatrices();
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glColor4f(0.5f, 0.5f, 0.5f, 0.7f);
            glLineWidth(12);
            glBegin(GL_LINES);
            glVertex2f(nx(c - h + 5), ny(r.top + 5));
            glVertex2f(nx(c + h - 5), ny(r.bottom - 5));
            glVertex2f(nx(c + h - 5), ny(r.top + 5));
            glVertex2f(nx(c - h + 5), ny(r.bottom - 5));
            glEnd();
            glLineWidth(1);
            if (!blend)
                glDisable(GL_BLEND);
            glPolygonMode(GL_FRONT_AND_BACK, static_cast<GLenum>(polygon[0]));
        }
    }
    if (group)
        enableGroupBoxScissor(false);
}

// ---- the panel ----

qorSignoffsListPanel::qorSignoffsListPanel(const std::shared_ptr<qorLayerMaster>& master) : qorListPanel(master)
{
    mExtraScrollLength = 100;
}

// term can run a second time here after the owner has already called it, so its steps have to bear
// being repeated.
qorSignoffsListPanel::~qorSignoffsListPanel() { qorSignoffsListPanel::term(); }

void qorSignoffsListPanel::term()
{
    // The typed password goes with the panel.
    if (auto h = header())
        h->clearInputFields();
    qorPanel::term();
}

std::shared_ptr<qorSignoffsHeader> qorSignoffsListPanel::header() const
{
    return std::dynamic_pointer_cast<qorSignoffsHeader>(mHeader);
}

// Returns the rows in the order of mObjects, which is also their order from top to bottom. The
// list is a copy holding its own references, so a row can be removed while a caller walks it.
std::vector<std::shared_ptr<qorSignoffItem>> qorSignoffsListPanel::signoffItems() const
{
    std::vector<std::shared_ptr<qorSignoffItem>> rows;
    for (const auto& object : mObjects)
        if (object && object->mType == "signoffItem")
            if (auto row = std::dynamic_pointer_cast<qorSignoffItem>(object))
                rows.push_back(row);
    return rows;
}

// Searches by the linked sign-off record, so a row whose record is gone or was never linked is not
// found; getSignoffItemForRowID uses the number kept in the row itself.
std::shared_ptr<qorSignoffItem> qorSignoffsListPanel::getSignoffItemForID(int32_t id) const
{
    for (auto& row : signoffItems())
        if (auto signoff = row->mSignoff.lock(); signoff && signoff->NoteID == id)
            return row;
    return nullptr;
}

std::shared_ptr<qorSignoffItem> qorSignoffsListPanel::getSignoffItemForRowID(int32_t id) const
{
    for (auto& row : signoffItems())
        if (row->mNoteID == id)
            return row;
    return nullptr;
}

void qorSignoffsListPanel::addObjectRef(const std::shared_ptr<qorUIObject>& object,
                                        const std::shared_ptr<qorUIObjectsLayer>& layer, int index)
{
    // Adding an object twice would list, stack and paint it twice.
    if (!object || std::find(mObjects.begin(), mObjects.end(), object) != mObjects.end())
        return;
    qorUIGroup::addObjectRef(object, layer, index);
    auto row = std::dynamic_pointer_cast<qorSignoffItem>(object);
    if (!row)
        return;
    row->mPanel = std::static_pointer_cast<qorSignoffsListPanel>(shared_from_this());
    // The link is made by the row's mNoteID, which has to be set before the row is added. Without
    // a proof image the row stays unlinked and getSignoffItemForID will not find it.
    if (mProofImage)
        row->mSignoff = mProofImage->getProofSignoffForID(row->mNoteID);
    row->setOpacity(truncInt(mOpacity));
}

// Has to run while the sign-off record still exists, since the row is found through it. The local
// reference keeps the row alive between its removal and term.
void qorSignoffsListPanel::deleteSignoffItem(int32_t id)
{
    auto row = getSignoffItemForID(id);
    if (!row)
        return;
    removeObjectRef(row);
    row->term();
}

bool qorSignoffsListPanel::checkDocking(const qorTransformVector& point)
{
    if (auto h = header(); h && h->formShown())
        return false;
    return qorUIGroup::checkDocking(point);
}

// Opening and closing both hide the comments, password and all-files fields, so a caller that
// needs one has to switch it on afterwards. Nothing is moved here: the pending flags leave that to
// the next layout. Typed values stay; clearInputFields removes them.
void qorSignoffsListPanel::setEnableCreateDialog(bool open)
{
    auto h = header();
    if (!h)
        return;
    h->mEditing = open;
    h->mShowComments = h->mShowPassword = h->mShowAllFiles = false;
    if (open)
        h->enableDone(false);
    h->showPasswordWarning(false);
    h->mLayoutPending = true;
    mLayoutPending = true;
    mScrollBarsPending = true;
}

// ---- layout and painting ----

bool qorSignoffsListPanel::rowsCanBeLaidOut()
{
    if (mDefinition.empty())
        return false;
    mScrollBarsPending = true;
    return true;
}

// Stacks the rows from y 2 downwards. Rectangles are in scaled pixels while y is unscaled, hence
// the conversion back. At scale 1 a first row 112 high puts the next one at 2 + 112 + 12 = 126. A
// row that placeRow turns down takes no room.
void qorSignoffsListPanel::stackRows(const qorRect& parent)
{
    int32_t y = 2;
    for (auto& row : signoffItems()) {
        if (!placeRow(*row, parent, std::to_string(y)))
            continue;
        // Counting needs the row's rectangle, so it follows placeRow, and the rectangle is read
        // again below because the row may have grown.
        if (mRecountLines) {
            row->mLinesCount = std::max(1, row->calculateTextLinesCount());
            row->resizeAndSetDirty();
        }
        const qorRect r = row->qorUIObjectRect::getRect(false);
        y += uiScaler::reverseScaleValue(truncInt(r.bottom - r.top) + 12);
    }
}

void qorSignoffsListPanel::rowsStacked()
{
    // Cleared once the rows are counted. resizeAndSetDirty asks for another layout, and with the
    // flag still set each layout would count again and ask for the next.
    mRecountLines = false;
    // Centring waits until the rows have their final places. 0 means no request, and a request is
    // dropped even when its row is not found.
    if (mCenterOnSignoffID != 0) {
        if (auto row = getSignoffItemForID(mCenterOnSignoffID))
            centerScrollOnSignoff(row);
        mCenterOnSignoffID = 0;
    }
}

// Turns a row's top and bottom (T, B), the list's top and bottom (F, L) and the visible height V
// into a scroll bar value from 0 to range. For a row from 500 to 600 in a list from 0 to 1000 with
// 400 visible, the view should start at 350; of the 600 that can scroll this is 0.583, or 58.3 for
// a range of 100.
float signoffScrollPosition(double T, double B, double F, double L, double V, float range, float current)
{
    double target = (T + B) / 2 - V / 2;
    target = std::max(target, F);
    if (target + V > L)
        target = L - V;
    // Rows that just fill the list (or less) leave nothing to scroll: the position stays.
    const double span = L - F - V;
    if (!(span > 0))
        return current;
    return static_cast<float>(std::clamp((target - F) / span, 0.0, 1.0) * range);
}

// Only differences between row positions count, so an offset shared by all rows cancels out. The
// scroll bar's own height stands for the visible height.
void qorSignoffsListPanel::centerScrollOnSignoff(const std::shared_ptr<qorSignoffItem>& row)
{
    const auto rows = signoffItems();
    if (!row || rows.empty() || !mVerticalScrollBar)
        return;
    const qorRect r = row->qorUIObjectRect::getRect(false);
    const double F = rows.front()->qorUIObjectRect::getRect(false).top;
    const double L = rows.back()->qorUIObjectRect::getRect(false).bottom;
    const qorRect bar = mVerticalScrollBar->mBox.mAbsolute;
    mVerticalScrollBar->mValue = signoffScrollPosition(r.top, r.bottom, F, L, bar.bottom - bar.top,
                                                       mVerticalScrollBar->mMaximum, mVerticalScrollBar->mValue);
}

// ---- mouse ----

bool qorSignoffsListPanel::mousePressed(bool pressed, const qorTransformVector& point)
{
    if (!viewer())
        return false;
    return qorListPanel::mousePressed(pressed, point);
}

void qorSignoffsListPanel::pressOnEmptyRows()
{
    if (auto v = viewer())
        v->unselectNotesCurrentImg();
}

// ---- the header and its entry form ----

qorSignoffsHeader::~qorSignoffsHeader() { wipeSecret(mPassword); }

void qorSignoffsHeader::term()
{
    // The receiver is taken off before the group's term, while the field can still be looked up,
    // so a late edit no longer reaches this header.
    if (auto field = rowField("newSignoffPasswordBox", "passwordText"))
        field->mSecretReceiver = nullptr;
    qorUIGroup::term();
}

std::shared_ptr<qorViewer> qorSignoffsHeader::viewer() const
{
    auto master = layerMaster();
    return master ? master->KXGetViewer() : nullptr;
}

// Gives null when either the box or the field in it is missing, so callers test the result before
// use.
std::shared_ptr<qorUITextField> qorSignoffsHeader::rowField(const std::string& row, const std::string& field)
{
    auto box = findUIObjectRect(row);
    return box ? box->findTextField(field) : nullptr;
}

qorRect qorSignoffsHeader::getParentBox()
{
    // The panel's whole box, as the panel lays its header out: its content box starts below
    // the header, and a header placed in it was drawn, and took presses, a header's height
    // too low until the panel's next layout put it back.
    if (auto panel = mPanel.lock())
        return panel->wholeBox();
    return qorUIGroup::getRect();
}

// Places the form from the top down, and only shown elements take room. With everything shown, the
// status is at 130, comments at 162, password at 220, the check box at 258, the low box at 290 and
// the buttons at 294. With no optional field, the low box is at 162 and the buttons at 166.
void qorSignoffsHeader::onAlignObjects()
{
    if (!viewer())
        return;
    qorRect R = qorUIGroup::getRect();
    int32_t y = 130;
    // Returns the object even when it was just hidden, so callers test the flag as well before
    // moving y on; a missing element gives null and takes no room.
    const auto place = [&](const std::string& id, bool shown, int32_t at, const char* height = nullptr) {
        auto object = findUIObject(id);
        if (!object)
            return std::shared_ptr<qorUIObject>();
        object->setVisible(shown);
        if (shown) {
            object->mBox.mY = std::to_string(at);
            if (height)
                object->mBox.mH = height;
            object->updateBox(R, true);
        }
        return object;
    };
    place("newSignoffStatusBox", mEditing, 130);
    place("statusSignoffCombo", mEditing, 130);
    if (mEditing)
        y = 162;
    if (auto comments = place("newSignoffCommentsBox", mShowComments, y, "68")) {
        if (mShowComments) {
            if (auto box = std::dynamic_pointer_cast<qorUIObjectRect>(comments)) {
                if (auto star = box->findTextField("star"))
                    star->setVisible(mCommentsRequired);
                auto text = box->findTextField("commentsText");
                if (text) {
                    text->mBorderColor = mCommentsRequired ? qorVector4{1, 0, 0, 1} : qorVector4{0, 0, 0, 1};
                    text->setDirty(true);
                }
                if (auto warning = box->findTextField("warning"))
                    warning->setVisible(text && text->text().empty() && mCommentsRequired);
            }
            y += 58;
        }
    }
    if (place("newSignoffPasswordBox", mShowPassword, y, "50") && mShowPassword)
        y += 38;
    if (place("signoffAllFilesCheckBox", mShowAllFiles, y) && mShowAllFiles)
        y += 32;
    if (place("lowButtonsBox", mEditing, y) && mEditing)
        y += 4;
    place("doneButtonBox", mEditing, y);
    place("cancelButtonBox", mEditing, y);
    // The header's own height is the same with the form open or closed; the form starts below it,
    // at 130.
    mBox.mH = "126";
    updateBox(getParentBox(), false);
    mLayoutPending = false;
    if (auto panel = mPanel.lock()) {
        panel->mLayoutPending = true;
        panel->mScrollBarsPending = true;
        panel->setNeedsDisplay();
    }
}

void qorSignoffsHeader::endEditing()
{
    if (auto comments = rowField("newSignoffCommentsBox", "commentsText"))
        comments->endEditing(true);
    if (auto password = rowField("newSignoffPasswordBox", "passwordText"))
        password->endEditing(true);
}

// Editing ends first, so that an edit in progress cannot bring its text back into an emptied
// field. The status goes before the other two because their setters refresh the Done button from
// it.
void qorSignoffsHeader::clearInputFields()
{
    endEditing();
    setSignoffStatus("");
    setSignoffComments("");
    setSignoffPassword("");
}

void qorSignoffsHeader::setSignoffStatus(const std::string& status)
{
    auto combo = std::dynamic_pointer_cast<qorUIObjectComboBox>(findUIObject("statusSignoffCombo"));
    int found = -1;
    if (combo) {
        const auto& items = combo->mItems;
        for (size_t k = 0; k < items.size(); ++k)
            if (items[k] && items[k]->mData == status) {
                found = static_cast<int>(k);
                break;
            }
    }
    // The first entry of the list stands for no status, so mStatus stays empty and Done stays off.
    if (found == 0) {
        mStatus.clear();
        return;
    }
    // A value outside the list leaves no item selected (selecting -1 would pick the first
    // row and announce it).
    if (combo && found > 0)
        combo->selectItem(found, false);
    else if (combo)
        combo->unselectAll();
    mStatus = status;
}

void qorSignoffsHeader::setSignoffComments(const std::string& text)
{
    if (auto field = rowField("newSignoffCommentsBox", "commentsText"))
        field->setText(text);
    showWarning(text.empty() && mCommentsRequired);
    mComments = text;
    checkEnableDone();
}

// Keeps the field and mPassword in step. The old characters are wiped before the new text is
// stored, because assigning a string alone may leave them in memory. The text passed in must not
// be mPassword itself, which is wiped before the copy.
void qorSignoffsHeader::setSignoffPassword(const std::string& text)
{
    if (auto field = rowField("newSignoffPasswordBox", "passwordText")) {
        if (text.empty())
            wipeSecret(field->mText);
        field->setText(text);
    }
    wipeSecret(mPassword);
    mPassword = text;
    checkEnableDone();
}

void qorSignoffsHeader::showWarning(bool show)
{
    if (auto warning = rowField("newSignoffCommentsBox", "warning"))
        warning->setVisible(show);
}

void qorSignoffsHeader::showPasswordWarning(bool show)
{
    if (auto warning = rowField("newSignoffPasswordBox", "warning"))
        warning->setVisible(show);
}

void qorSignoffsHeader::enableDone(bool on)
{
    auto done = findUIObjectRect("doneButtonBox");
    if (!done)
        return;
    done->setEnable(on);
    if (auto text = done->findTextField("doneText"))
        text->setTextColor(on ? qorVector4{1, 1, 1, 1} : qorVector4{0.5f, 0.5f, 0.5f, 1});
}

// Has to be called after mStatus or mEditing changes: setSignoffStatus does not do it, while the
// comments and password setters do.
void qorSignoffsHeader::checkEnableDone()
{
    if (!viewer())
        return;
    // Done waits for a status: a sign-off without one would approve or reject nothing.
    enableDone(mEditing && !mStatus.empty());
    setNeedsDisplay();
}

void qorSignoffsHeader::attachPasswordField()
{
    auto field = rowField("newSignoffPasswordBox", "passwordText");
    if (!field)
        return;
    // The field belongs to this header, so a strong reference in its callback would form a cycle
    // and neither would be released.
    std::weak_ptr<qorSignoffsHeader> self = std::static_pointer_cast<qorSignoffsHeader>(shared_from_this());
    field->mSecretReceiver = [self](const std::string& text, bool committed) {
        auto header = self.lock();
        if (!header)
            return;
        header->setSignoffPassword(text);
        // Typing clears "Invalid Password".
        if (!committed)
            header->showPasswordWarning(false);
        if (auto v = header->viewer())
            v->setNeedsDisplay();
    };
}

// ---- factories ----

std::shared_ptr<qorUIGroup> createSignoffsListPanelGroup(std::shared_ptr<qorLayerMaster> master)
{
    // The proof image is set at creation because addObjectRef needs it to link the rows that
    // follow.
    return makePanelGroup<qorSignoffsListPanel>(
        master, [](qorSignoffsListPanel& panel, qorViewer& v) { panel.mProofImage = v.mCurrentProofImage; });
}

std::shared_ptr<qorUIGroup> createSignoffsHeaderGroup(std::shared_ptr<qorLayerMaster> master)
{
    // The viewer should already know its panel here; otherwise getParentBox falls back to the
    // header's own rectangle and a layout of the header cannot ask the panel to follow.
    return makePanelGroup<qorSignoffsHeader>(
        master, [](qorSignoffsHeader& header, qorViewer& v) { header.mPanel = v.getSignoffsPanel(); });
}
