// The side panel of listed rows: their area's layout, painting with the scroll offset, the
// mouse, and the description pieces the notes and sign-offs panels are built from.
#include "viewer/core/qorListPanel.h"

#include "foundation/Base64.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qorUIScrollBar.h"
#include "qor_overdraw/ui.h"
#include "qor_overdraw/uiBuilder.h"
#include "foundation/ApplicationServices.h"
#include "server/qorProofImage.h"
#include "viewer/core/qorViewer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// ---- rows ----

bool qorListRow::parseHeaderBox(xmlNodePtr node)
{
    const bool parsed = qorUIObjectRect::parseHeaderBox(node);
    if (parsed) {
        xmlChar* id = xmlGetProp(node, BAD_CAST "noteID");
        // A row whose node has no noteID gets -1, while text that is not a number gives 0 through
        // atoi.
        mNoteID = id ? std::atoi(reinterpret_cast<const char*>(id)) : -1;
        // xmlGetProp hands over a copy that the caller must free; it is null when the attribute is
        // absent.
        if (id)
            xmlFree(id);
    }
    return parsed;
}

// ---- layout, painting and the mouse ----

void qorListPanel::onAlignObjects()
{
    // This return comes before mLayoutPending is cleared and before any box is touched, so a
    // refused layout leaves the boxes as they were.
    if (!rowsCanBeLaidOut())
        return;
    updateBox(viewport().mViewport, false);
    // The header is placed in the plain group rectangle, by a qualified call that goes past any
    // override of getRect(); the rows below use the panel's own getRect(). Both are read after
    // updateBox, so they follow the new viewport.
    if (mHeader)
        mHeader->updateBox(qorUIGroup::getRect(), false);
    qorRect parent = getRect();
    if (mVerticalScrollBar && mVerticalScrollBar->isVisible()) {
        // The bar gets a copy of the full rectangle, because the rows' rectangle is narrowed by
        // 16, the bar's width, right after.
        qorRect bar = parent;
        mVerticalScrollBar->updateBox(bar, false);
        // The rows start right of the bar.
        parent.left += 16;
    }
    stackRows(parent);
    mLayoutPending = false;
    rowsStacked();
    setNeedsDisplay();
}

// Places one row at the height given. A hidden row only takes the parent rectangle and returns
// false, so a caller stacking rows can tell that it used no space.
bool qorListPanel::placeRow(qorUIObjectRect& row, const qorRect& parent, const std::string& y)
{
    row.mBox.mParentRect = parent;
    if (!row.isVisible())
        return false;
    if (row.mBox.mY != y)
        row.mBox.mY = y;
    row.mBox.update(false);
    return true;
}

void qorListPanel::onPaintOpenGLContext()
{
    // A fully transparent panel leaves the lock check and the pending layout waiting for the first
    // frame that shows it.
    if (mOpacity == 0)
        return;
    auto v = viewer();
    if (!v)
        return;
    if (auto image = v->mCurrentProofImage; image && image->lockCheckPending) {
        // The flag goes down before the call, so one request sends one check even if the panel is
        // painted again meanwhile.
        image->lockCheckPending = false;
        image->wsCheckImageLocked();
    }
    if (mLayoutPending) {
        onAlignObjects();
        // Cleared here as well, because onAlignObjects leaves it set when the rows cannot be laid
        // out, and every frame would then try again.
        mLayoutPending = false;
    }
    mClipRect = getRect();
    if (mBackgroundVisible) {
        // A true result starts the painting over, and the return keeps this outer pass from
        // painting a second time. The recursion ends only once checkEnableScrollbar() gives false.
        if (checkEnableScrollbar()) {
            onPaintOpenGLContext();
            return;
        }
        paintBackground(*v, mClipRect);
    }
    scrollBarFitted();
    if (mVerticalScrollBar) {
        mVerticalScrollBar->setOpacity(truncInt(mOpacity));
        mVerticalScrollBar->renderScrollBar();
        if (mVerticalScrollBar->mMaximum != 0) {
            // The bar's position is a fraction of the scroll range: with a range of 500 and a
            // position of 0.25 the offset is 125, and every object is moved by -125. The objects
            // are walked only when the whole-number offset changes.
            const float p = std::clamp(mVerticalScrollBar->position(), 0.0f, 1.0f);
            const int32_t offset = truncInt(mVerticalScrollRange * p);
            if (offset != mVerticalScrollPosition) {
                mVerticalScrollPosition = offset;
                for (auto& object : mObjects)
                    object->setOffsetY(-offset);
            }
        }
    }
    // Runs after the scroll offset is settled and before the objects are painted; the header comes
    // last, so it covers rows scrolled beneath it.
    rowsNeededInView();
    paintObjects();
    if (mHeader && mOpacity != 0)
        mHeader->onPaintOpenGLContext();
}

// The header is asked first, since rows can be scrolled under it. A press that no object takes is
// still taken inside the panel's rectangle, after pressOnEmptyRows(); a release there is reported
// as not taken.
bool qorListPanel::mousePressed(bool pressed, const qorTransformVector& point)
{
    if (mHeader && mHeader->mousePressed(pressed, point))
        return true;
    rowsNeededAt(point);
    const bool taken = qorUIGroup::mousePressed(pressed, point);
    if (taken || !pressed)
        return taken;
    if (insideRect(getRect(), viewPointOf(point))) {
        pressOnEmptyRows();
        return true;
    }
    return false;
}

void qorListPanel::setOffsetX(int x)
{
    if (mHeader)
        mHeader->setOffsetX(x);
    qorUIGroup::setOffsetX(x);
}

void qorListPanel::showHeaderObject(const std::string& id, bool show)
{
    if (!mHeader)
        return;
    if (auto object = mHeader->findUIObject(id))
        object->setVisible(show);
}

// ---- descriptions ----

std::string qorListPanel::object64(const std::string& id, const std::string& content, const std::string& type)
{
    // The content is a description of its own, with quotes and angle brackets, and Base64 lets it
    // sit in an attribute. The id and type are inserted as they are, so they must hold no quote or
    // markup.
    return "<object64 id='" + id + "' content='" + Base64::encode(content) + "' type='" + type + "'/>";
}

// The box hangs on the right edge: a width of 450 gives x='100%-450'. The scrollBarLook text lands
// inside the scrollBar tag, so it must be complete attributes.
std::string qorListPanel::panelBody(int32_t width, const std::string& scrollBarLook)
{
    const std::string w = std::to_string(width);
    return "<root><VBox x='100%-" + w + "' y='0' width='" + w +
           "' height='100%-0' cornerSize='10' clip='true' visible='true' shadow='on' shadowSize='8' color='" +
           ui::getColor(ui::kPanelBox) +
           "' fadeEffect='true'/>"
           "<scrollBar x='0' y='0' width='16' height='100%' sticky='true' orientation='vertical' range='10000' "
           "align='center' " +
           scrollBarLook +
           " body='box' barThickness='16' minusButton='toolbar/arrow_up_small.png' "
           "minusButtonDown='toolbar/arrow_up_small_lit.png' plusButton='toolbar/arrow_down_small.png' "
           "plusButtonDown='toolbar/arrow_down_small_lit.png'/></root>";
}

std::string qorListPanel::authorLabel(bool own, const std::string& firstName, const std::string& lastName,
                                      const std::string& userName)
{
    if (own)
        return ApplicationServices::translate("Me");
    const std::string label = firstName + " " + lastName;
    // The label is a lone space only when both names are empty; then the user name stands in.
    return label == " " ? userName : label;
}

qorListPanel::UsersFilter::UsersFilter()
    : all(ApplicationServices::translate("All")), mine(ApplicationServices::translate("Mine")),
      notMine(ApplicationServices::translate("Not Mine")), none(ApplicationServices::translate("None")),
      me(ApplicationServices::translate("Me"))
{}

std::vector<std::string> qorListPanel::UsersFilter::choices() const { return {all, mine, notMine, none}; }

// The fixed choices are tested before the names, so an author whose label equals the word for
// "All" cannot be filtered alone. "Mine" works because authorLabel() gives the user's own entries
// the same translated word that `me` holds.
bool qorListPanel::UsersFilter::shows(const std::string& filter, const std::string& label) const
{
    if (filter == all)
        return true;
    if (filter == mine)
        return label == me;
    if (filter == notMine)
        return label != me;
    if (filter == none)
        return false;
    return label == filter;
}

std::string qorListPanel::usersFilterObjects(const std::string& labelText, const std::string& group,
                                             const std::string& comboId, int32_t width,
                                             const std::vector<std::string>& users, const std::string& action)
{
    // The label and the combo share this height. The label starts at 100%-250 and is 50 wide, so
    // it ends at 100%-200, where the combo begins.
    const std::string y = std::to_string(87);
    std::string out = object64("usersLabel",
                               "<root><HBox x='100%-250' y='" + y +
                                   "' width='50' height='25' color='rgba(20%,20%,20%,80%)'/>"
                                   "<textField x='0' y='0' align='right' color='white' text='" +
                                   labelText + "'/></root>",
                               "rect");
    // Author labels are the server's names: as action data a comma or a parenthesis in one
    // would cut the filter or chain a command, so the data travel in Base64.
    std::vector<std::string> encoded;
    for (const auto& user : users)
        encoded.push_back(Base64::encode(user));
    std::string combo = qorUIObjectsLayer::makeComboBox("usersCombo", group, "100%-200", y, width, 300, 24, 24, "grey",
                                                        "dark grey", "black", "white", users, encoded, {}, false,
                                                        "dark grey", "dark grey", "white", true, action);
    injectProperty(combo, "needsAlignment", "false");
    return out + object64(comboId, combo, "comboBox");
}

void qorListPanel::showHeaderState(const std::shared_ptr<qorUIGroup>& header, bool locked, const std::string& comboId,
                                   const std::string& filter)
{
    if (!header)
        return;
    header->setObjectProperty("panelsLockButton", "selected", locked ? "true" : "false");
    if (auto users = std::dynamic_pointer_cast<qorUIObjectComboBox>(header->findUIObject(comboId))) {
        // The label takes the plain text, but the item is looked up by its data, which
        // usersFilterObjects() stored in Base64, so the filter must be encoded the same way.
        users->setLabel(filter);
        users->selectItemByData(Base64::encode(filter), false);
    }
}
