// The side-panel base, the channels panel with its header, and the channel rows.
#include "viewer/panels/qorChannelsPanel.h"

#include "foundation/Base64.h"
#include "foundation/myXmlDoc.h"
#include "foundation/utils.h"
#include "qor_overdraw/qorMasterLayer.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIElements.h"
#include "qor_overdraw/qorUIImage.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qorUIScrollBar.h"
#include "qor_overdraw/qorUITerm.h"
#include "qor_overdraw/qor_uihelpers.h"
#include "qor_overdraw/qor_uitext.h"
#include "qor_overdraw/uiBuilder.h"
#include "viewer/core/qorViewer.h"
#include "viewer/core/qorImg.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <span>

namespace {

// The cast to unsigned char matters: std::tolower is undefined for a negative value, which a byte
// above 127 gives where char is signed. The text goes through byte by byte, so multi-byte
// characters are not folded as characters.
std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

// ---- the panes' objects ----

void qorChannelsPanel::addPaneObjects(const std::shared_ptr<qorUIObjectsLayer>& layer, const paneObject* objects,
                                      size_t count, bool hidden)
{
    // An object that cannot be built is skipped and the others still join the panel. Hiding comes
    // before the object is added to the group, so a hidden pane's objects are never visible
    // members of it.
    for (const paneObject& object : std::span(objects, count))
        if (auto made = layer->createUIObjectFromXml(object.type, object.id, object.description, nullptr, false)) {
            if (hidden)
                made->setVisible(false);
            addObjectRef(made, layer, -1);
        }
}

// ---- naming rules ----

namespace {

// The process channels at their usual places, by lower-case name, and their short ids.
struct ProcessChannel {
    int32_t index;
    const char* name;
    const char* id;
};
// Places 0 to 2 each have two names, one for CMY and one for RGB; place 3 has only black. Names
// must be lower case here, because makeChannelId compares them with a lowered name. Each id must
// hold a capital letter, because isChannelSpot recognises a process channel by its id differing
// from the lowered name.
constexpr ProcessChannel kProcessChannels[] = {
    {0, "cyan", "C"},   {0, "red", "Red"},   {1, "magenta", "M"}, {1, "green", "Green"},
    {2, "yellow", "Y"}, {2, "blue", "Blue"}, {3, "black", "K"},
};

} // namespace

// Name and place must both match. "Cyan" at index 0 becomes "C", but at index 4 it stays "Cyan". A
// name that is not renamed comes back in its own case, not lowered.
std::string makeChannelId(int32_t index, const std::string& name)
{
    const std::string n = lower(name);
    for (const ProcessChannel& channel : kProcessChannels)
        if (channel.index == index && n == channel.name)
            return channel.id;
    return name;
}

// A process name at its usual place is never a spot, whatever the profile says: "Magenta" at 1
// becomes "M", which differs from "magenta", so the answer is false at once. The profile's
// positions are asked only about the remaining names.
bool isChannelSpot(int32_t index, const std::string& name, int32_t profileChannelCount,
                   const std::vector<int32_t>& profileChannelPositions)
{
    // makeChannelId renames exactly the process names at their usual places.
    if (makeChannelId(index, lower(name)) != lower(name))
        return false;
    // With 4 profile channels and positions {0, 1, 2, 3}, "Orange" at 3 is found and is no spot;
    // at 4 it lies past the count and is one. The size test also makes an index beyond a short
    // position list a spot.
    if (index >= 0 && index < profileChannelCount && size_t(index) < profileChannelPositions.size())
        return std::find(profileChannelPositions.begin(), profileChannelPositions.end(), index) ==
               profileChannelPositions.end();
    return true;
}

// The last star divides, so "A*B*C" gives "A*B" and "C". A name ending in a star and a name
// without one both give an empty second part.
std::pair<std::string, std::string> deconstructChannelName(const std::string& name)
{
    const size_t star = name.rfind('*');
    if (star == std::string::npos)
        return {name, ""};
    return {name.substr(0, star), name.substr(star + 1)};
}

// ---- row description ----

std::string makeChannelItemObjectXML(const qorChannelRowSpec& row)
{
    const auto n = [](int32_t v) { return std::to_string(v); };
    const auto b = [](bool v) { return std::string(v ? "true" : "false"); };
    const std::string i = n(row.index);
    const int32_t h = row.height;
    // The shared tail of the row's buttons starts with the quote that closes the onClick value, so
    // each onClick before it must be left open after its bracket. It also closes the element.
    const std::string dirty = "' onRelease='setChannelDirty(" + i + ")' transferAction='false'/>";
    std::string out = "<root type='channelItem'>";
    // The name travels as Base64 and so needs no escaping inside the quoted attribute; x, like the
    // swatch's colour further down, is plain text and has to be escaped. parseHeaderBox reads
    // name64, index and isSpot back from this box.
    out += "<VBox name64='" + Base64::encode(row.name) + "' index='" + i + "' x='" + xmlEscape(row.x) + "' y='" +
           n(row.y) + "' width='" + n(row.width) + "' height='" + n(h) +
           "' color='dark grey' borderColor='light grey' isSpot='" + b(row.spot) + "'/>";
    if (!row.noUp)
        out += "<image id='up' visible='" + b(row.spot) +
               "' align='absolute' x='2' y='0' width='16' height='16' source='toolbar/up1.png' "
               "down='toolbar/up1_selected.png' disabled='toolbar/up1.png' tooltip='Move Channel Up' margin='0' "
               "onClick='moveChannelUp(" +
               i + ")" + dirty;
    // The down arrow stands on the row's bottom edge: in a row 40 high its y is 24. Like the up
    // arrow it is written for process channels too, but invisible, so that only spots can be moved
    // with it.
    if (!row.noDown)
        out += "<image id='down' visible='" + b(row.spot) + "' align='absolute' x='2' y='" + n(h - 16) +
               "' width='16' height='16' source='toolbar/down1.png' down='toolbar/down1_selected.png' "
               "disabled='toolbar/down1.png' tooltip='Move Channel Down' margin='0' onClick='moveChannelDown(" +
               i + ")" + dirty;
    out += "<colorSwatch id='color' x='20' y='4' color='" + xmlEscape(row.color) +
           "' cornerSize='0' shadow='on' shadowSize='4' borderColor='black' width='" + n(row.swatchWidth) +
           "' height='" + n(h - 8) + "'/>";
    out += "<textField id='density' x='20' y='4' width='" + n(row.swatchWidth) +
           "' height='16' align='center' color='white' fontSize='16' text='100'/>";
    // The name starts 6 to the right of the swatch, which begins at 20: a swatch 30 wide ends at
    // 50 and the name stands at 56. Halving the height left over centres it, giving y 12 in a row
    // 40 high.
    out += "<textField id='name' x='" + n(row.swatchWidth + 26) + "' y='" + n((h - 16) / 2) +
           "' height='16' align='left' color='white' fontSize='12' text64='" + Base64::encode(row.name) + "'/>";
    if (row.fxPresent)
        out += "<image enabled='true' id='fx' toggle='true' isDown='" + b(row.fxDown) +
               "' align='absolute' x='100%-90' y='" + n((h - 25) / 2) +
               "' width='25' height='25' source='toolbar/metallic_off.png' down='toolbar/metallic_on.png' "
               "disabled='toolbar/metallic_off.png' tooltip='' margin='0' onClick='toggleSelectChannelMetallic(" +
               i + ")" + dirty;
    if (row.opacityPresent)
        out += "<image enabled='" + b(row.opacityEnabled) + "' id='opacity' toggle='true' isDown='" + b(row.opaque) +
               "' align='absolute' x='100%-60' y='" + n((h - 25) / 2) +
               "' width='25' height='25' source='toolbar/OIP.png' down='toolbar/OIP_down.png' "
               "disabled='toolbar/OIP_disabled.png' tooltip='' margin='0' onClick='toggleEditChannelOpacity100(" +
               i + ")" + dirty;
    out += "<image id='show' toggle='true' isDown='" + b(row.visible) + "' align='absolute' x='100%-30' y='" +
           n((h - 16) / 2) +
           "' width='16' height='16' source='toolbar/checkbox_off.png' down='toolbar/checkbox_on.png' "
           "disabled='toolbar/checkbox_off.png' tooltip='show/hide channel' margin='0' onClick='toggleChannel(" +
           i + ")" + dirty;
    // The warning sign covers the swatch's upper right corner: with a swatch 30 wide it runs from
    // 34 to 50, where the swatch ends. It is written for every row and only its visibility depends
    // on the simulated flag, so it can be switched without building the row again.
    out += "<image id='simulated' onClick='showChannelInfo(" + i + ")' onRelease='setChannelDirty(" + i +
           ")' visible='" + b(row.simulated) + "' align='absolute' margin='0' x='" + n(row.swatchWidth + 4) +
           "' y='0' width='16' height='16' source='warning.tif' down='warning.tif' disabled='warning.tif'/>";
    out += "</root>";
    return out;
}

// ---- the channel row ----

qorChannelItem::qorChannelItem(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> parent)
    : qorUIObjectRect(std::move(master), std::move(parent))
{}

qorChannelItem::~qorChannelItem() = default;

// The base reads the box first, and a box it refuses leaves the row's own fields untouched. A
// missing or non-numeric index becomes 0, and getChannelItemByIndex would then find this row as
// the first channel.
bool qorChannelItem::parseHeaderBox(xmlNodePtr node)
{
    if (!qorUIObjectRect::parseHeaderBox(node))
        return false;
    mIsSpot = boolProp(node, "isSpot", false);
    mName = Base64::decode(stringProp(node, "name64", ""));
    mIndex = std::atoi(stringProp(node, "index", "0").c_str());
    return true;
}

// A second colorSwatch element sets up the existing swatch again instead of making another, so a
// row has at most one. Returning true tells parseChildren that the element is used up.
bool qorChannelItem::checkAddColorSwatch(xmlNodePtr node)
{
    if (!node || !xmlStrEqual(node->name, BAD_CAST "colorSwatch"))
        return false;
    if (!mSwatch) {
        mSwatch = std::make_shared<qorUIColorSwatch>(layerMaster(), self());
        mSwatch->init();
    }
    initRenderObject(mSwatch, node);
    return true;
}

// False means that nothing was added: another type, no layer, or a combo that could not be built.
// parseChildren then hands the element to the base. A later combo replaces mCombo.
bool qorChannelItem::checkAddComboBox(const std::string& type, const std::string& id, const std::string& content,
                                      bool needsAlignment)
{
    if (type != "comboBox")
        return false;
    auto layer = masterUILayer(*this);
    auto combo = layer ? layer->createUIObjectFromXml(type, id, content, self(), true) : nullptr;
    if (!combo)
        return false;
    combo->mNeedsAlignment = needsAlignment;
    combo->mAutomaticHorizontalAlignment = false;
    // With a parent group the combo is registered there as well, so the group knows it as one of
    // its objects; the row still paints it and passes it clicks through mCombo.
    if (auto group = mParentGroup.lock())
        group->addObjectRef(combo, layer, -1);
    mCombo = combo;
    return true;
}

bool qorChannelItem::parseChildren(xmlNodePtr node)
{
    if (checkAddColorSwatch(node))
        return true;
    // The content of an object64 element is a whole object description, in Base64 so that it fits
    // into one attribute. Elements that are not taken here fall through to the base, as do all
    // other kinds.
    if (node && xmlStrEqual(node->name, BAD_CAST "object64")) {
        const std::string content = Base64::decode(stringProp(node, "content", ""));
        if (checkAddComboBox(stringProp(node, "type", ""), stringProp(node, "id", ""), content,
                             boolProp(node, "needsAlignment", true)))
            return true;
    }
    return qorUIObjectRect::parseChildren(node);
}

// mName keeps the whole name and only the text field gets the form shortened with "...". Lookups
// by name compare mName, so they still work for a row whose shown name is cut.
void qorChannelItem::setName(const std::string& name)
{
    mName = name;
    auto field = findTextField("name");
    if (!field)
        return;
    const qorRect r = getRect(false);
    field->setText(formatStringLength(field->mFontSize, name, nullptr, "...", truncInt(r.right - r.left)));
}

// With cut, the name ends before the first ADAPT_SEPARATOR. A name without one comes back whole,
// and a name that begins with it gives an empty text.
std::string qorChannelItem::getName(bool cut) const
{
    if (!cut)
        return mName;
    const size_t at = mName.find(ADAPT_SEPARATOR);
    return at == std::string::npos ? mName : mName.substr(0, at);
}

void qorChannelItem::setDensity(const std::string& text)
{
    auto field = findTextField("density");
    if (!field)
        return;
    field->setText(text);
    setNeedsDisplay();
}

void qorChannelItem::changeColorSwatch(const qorVector4& colour)
{
    if (mSwatch)
        mSwatch->mColor = colour;
}

// The combo's own area counts as part of the row, even where it reaches beyond the row's box.
bool qorChannelItem::contains(const qorTransformVector& point)
{
    return qorUIObjectRect::contains(point) || (mCombo && mCombo->contains(point));
}

void qorChannelItem::renderBackgroud(qorRect r, int layers)
{
    qorUIObjectRect::renderBackgroud(r, layers);
    // The swatch is drawn after the base background so that it lies on top, and only in a pass
    // whose lowest layer bit is set.
    if ((layers & 1) && mSwatch) {
        mSwatch->updateBox(r, false);
        mSwatch->renderColorSwatch();
    }
}

// Scissoring uses the parent group's clip rectangle, which the channels panel sets to its scroll
// area before it paints the rows. The selection frame lies 2 inside the box, and the combo comes
// last so that it covers the row's other parts. The scissor must be switched off again on the way
// out, or it would cut whatever is painted next.
void qorChannelItem::onPaintOpenGLContext()
{
    auto group = mParentGroup.lock();
    const bool clip = group && group->mClip;
    if (clip)
        enableGroupBoxScissor(true);
    qorUIObjectRect::onPaintOpenGLContext();
    if (mSelected) {
        const qorRect r = getRect(false);
        renderBoxBorder({r.top + 2, r.left + 2, r.bottom - 2, r.right - 2}, {1, 0, 0, 1}, 0, 4);
    }
    if (mCombo) {
        qorRect r = getRect(false);
        mCombo->updateBox(r, false);
        mCombo->onPaintOpenGLContext();
    }
    if (clip)
        enableGroupBoxScissor(false);
}

// The combo has first call, as it may lie over the row's buttons. If it takes the event, neither
// the images nor the panes see it. The base gets the event in every case, so its own press state
// also follows events that were taken here.
bool qorChannelItem::onClick(const qorTransformVector& point, bool pressed)
{
    bool taken = false;
    if (mCombo)
        taken = mCombo->onClick(point, pressed);
    if (!taken) {
        const qorViewPoint p = viewPointOf(point);
        // The loop runs over a copy, so a click that changes mImages cannot upset it. It does not
        // stop at the first image that takes the event: every image gets to see the press or
        // release.
        for (auto& image : std::vector<std::shared_ptr<qorUIImage>>(mImages))
            if (image && image->onClick(p, pressed))
                taken = true;
        // The swatch opens the colour edit area, the name the ink pane.
        if (!taken && pressed && isEnabled() && isVisible())
            taken = askForPane(mSwatch && mSwatch->contains(p) ? "showEditColor" : "") ||
                    askForPane(findTextField("name") && findTextField("name")->contains(p) ? "showChannelInfo" : "");
    }
    return qorUIObjectRect::onClick(point, pressed) || taken;
}

// The command is queued on the layer master, not run inside the click; channel 3 gives
// "showEditColor(3)". An empty command answers false, which lets onClick try the swatch and then
// the name in one expression.
bool qorChannelItem::askForPane(const std::string& command)
{
    auto master = layerMaster();
    if (command.empty() || !master)
        return false;
    master->addDelayedAction(command + "(" + std::to_string(mIndex) + ")");
    return true;
}

// Only a right press on the swatch counts; the release and the rest of the row are left to others.
bool qorChannelItem::mouseRightPressed(bool pressed, const qorTransformVector& point)
{
    if (!pressed || !isVisible() || !mSwatch || !mSwatch->contains(viewPointOf(point)))
        return false;
    return askForPane("showChannelMeasure");
}

bool qorChannelItem::mouseMoved(const qorTransformVector& point) { return mCombo && mCombo->mouseMoved(point); }

std::shared_ptr<qorUIObject> createChannelItemObject(std::shared_ptr<qorLayerMaster> master,
                                                     std::shared_ptr<qorUIObject> parent)
{
    return std::make_shared<qorChannelItem>(std::move(master), std::move(parent));
}

// ---- the side-panel base ----

qorPanel::~qorPanel() { qorPanel::term(); }

void qorPanel::term()
{
    // The header and background are held by the panel apart from the group's objects, so they are
    // ended here, before the base ends the group.
    termParts(mHeader, mBackground);
    qorUIGroup::term();
}

// The viewer the panel was given goes first; the layer master's is the fallback when that one was
// never set or has gone. The result can be null.
std::shared_ptr<qorViewer> qorPanel::viewer() const
{
    if (auto v = mViewer.lock())
        return v;
    return viewerOf(layerMaster());
}

std::shared_ptr<qorViewer> qorPanel::viewerOf(const std::shared_ptr<qorLayerMaster>& master)
{
    return master ? master->KXGetViewer() : nullptr;
}

// The header is a group of its own that the base does not reach, so this and the next three
// methods pass each call on to it first. Without that the header would keep its old properties,
// fade state or opacity while the panel changes.
void qorPanel::onUpdateProperties()
{
    if (auto header = getToolbar())
        header->onUpdateProperties();
    qorUIGroup::onUpdateProperties();
}

void qorPanel::setUpdateProperties()
{
    if (auto header = getToolbar())
        header->setUpdateProperties();
    qorUIGroup::setUpdateProperties();
}

bool qorPanel::doFade(bool fadeIn)
{
    if (auto header = getToolbar())
        header->doFade(fadeIn);
    return qorUIGroup::doFade(fadeIn);
}

void qorPanel::setOpacity(int value)
{
    if (auto header = getToolbar())
        header->setOpacity(value);
    qorUIGroup::setOpacity(value);
}

// This is the content's rectangle, not the panel's: its top moves to 2 below the header. A panel
// top of 100 and a header bottom of 30 give 132. Code that needs the whole panel calls
// qorUIGroup::getRect. The call also places the header's box again as a side effect.
qorRect qorPanel::getRect()
{
    qorRect r = qorUIGroup::getRect();
    if (auto header = getToolbar()) {
        header->updateBox(r, false);
        r.top = header->mBox.mAbsolute.bottom + 2 + r.top;
    }
    return r;
}

bool qorPanel::mouseMoved(const qorTransformVector& point)
{
    // Both calls are made before the results are joined, so that the group hears of the move even
    // when the header has taken it and can drop its hover state.
    auto header = getToolbar();
    const bool onHeader = header && header->mouseMoved(point);
    const bool onGroup = qorUIGroup::mouseMoved(point);
    return onHeader || onGroup;
}

bool qorPanel::mousePressed(bool pressed, const qorTransformVector& point)
{
    return pressOnImageSettings(pressed, point);
}

bool qorPanel::pressOnImageSettings(bool pressed, const qorTransformVector& point)
{
    auto v = viewerOf(layerMaster());
    if (!v)
        return false;
    // The order sets the priorities. The header is asked before the lock, so its buttons work on a
    // locked image. The lock comes before the group, so no control in the content can change that
    // image.
    if (auto header = getToolbar(); header && header->mousePressed(pressed, point))
        return true;
    const bool inContent = insideRect(getRect(), viewPointOf(point));
    if (inContent && v->mCurrentProofImage && v->mCurrentProofImage->locked) {
        v->notifyImageLocked();
        return true;
    }
    if (qorUIGroup::mousePressed(pressed, point))
        return true;
    // A press in the content that nothing took is still reported as taken, so it does not reach
    // what lies under the panel. A release that nothing took is passed on.
    return pressed && inContent;
}

void qorPanel::onAlignObjects()
{
    if (!layOutContent())
        return;
    setNeedsDisplay();
}

// The panel's box has to be placed before the header's, which is laid out inside it, and the
// header before the scroll bar, whose getRect starts below the header. Without a document nothing
// is placed and the answer is false. It asks for no redraw; onAlignObjects adds that.
bool qorPanel::layOutContent()
{
    if (!mDoc)
        return false;
    scrollExtentChanged();
    updateBox(viewport().mViewport, mLook.alignContent);
    if (mHeader)
        mHeader->updateBox(qorUIGroup::getRect(), mLook.alignHeader);
    if (mLook.scrollBarAlongContent && mVerticalScrollBar) {
        qorRect content = getRect();
        mVerticalScrollBar->updateBox(content, false);
    }
    mNeedsAlignment = false;
    return true;
}

std::shared_ptr<qorViewer> qorPanel::placeForPaint()
{
    auto v = viewer();
    if (mOpacity == 0 || !v)
        return nullptr;
    updateBox(v->mViewRect, false);
    // Laid out for the frame being drawn: asking for another frame here would redraw the
    // window without end while the panel is open.
    layOutContent();
    // Cleared here as well, because layOutContent returns early and leaves the flag set when the
    // panel has no document.
    mNeedsAlignment = false;
    return v;
}

void qorPanel::paintBackground(const qorViewer& viewer, const qorRect& box, qorRect* group)
{
    if (!mBackground)
        return;
    const float alpha = backgroundAlpha(viewer.panelLocked());
    const qorVector4 colour{mColor.x, mColor.y, mColor.z, alpha};
    if (group)
        mBackground->updateBox(*group, false);
    mBackground->renderBox(box, colour, colour, 0.75f * alpha, 0, static_cast<float>(mShadowSize), 7);
}

// The copy holds shared pointers, so an object stays alive and the loop valid even if painting
// changes mObjects. Without a group rectangle the objects are painted where they were last placed.
void qorPanel::paintObjects(qorRect* group)
{
    for (auto& object : std::vector<std::shared_ptr<qorUIObject>>(mObjects)) {
        if (!object || !object->isVisible())
            continue;
        if (group)
            object->updateBox(*group, false);
        object->onPaintOpenGLContext();
    }
}

void qorPanel::onPaintOpenGLContext()
{
    auto v = placeForPaint();
    if (!v)
        return;
    mClipRect = getRect();
    // True means that the scroll bar's state has changed and the boxes just computed are out of
    // date. The pass is dropped, and depending on the look it starts over at once; that repetition
    // ends when the check answers false.
    if (checkEnableScrollbar()) {
        if (mLook.paintAgainForScrollBar)
            onPaintOpenGLContext();
        return;
    }
    qorRect B = qorUIGroup::getRect();
    paintBackground(*v, mLook.backgroundBelowHeader ? mClipRect : B, &B);
    paintObjects(&B);
    if (mOpacity != 0 && mHeader) {
        mHeader->updateBox(B, mLook.alignHeaderInPaint);
        mHeader->onPaintOpenGLContext();
    }
}

// The background has no parent and is not among mObjects, so paintObjects does not draw it;
// paintBackground does, and skips it when there was no master to make it with.
void qorPanel::initBackground()
{
    auto master = layerMaster();
    if (!master)
        return;
    auto box = std::make_shared<qorUIObjectRect>(master, nullptr);
    box->mLayer = master->findUIObjects();
    box->setOpacity(static_cast<int>(mOpacity));
    mBackground = box;
}

// A null header is allowed and leaves the panel without one. A locked panel gets no fade effect
// and full opacity as properties, an unlocked one the fade and 0. setOpacity(255) must come after
// them, so that the last value set is full opacity in both cases.
void qorPanel::takeHeader(qorViewer& viewer, const std::string& groupId, std::shared_ptr<qorUIGroup> header)
{
    mHeader = header;
    if (header) {
        header->mAllowMouseEventsOutsideContainer = true;
        viewer.initPanelHeaderBase(header);
    }
    mNeedsAlignment = true;
    const bool locked = viewer.panelLocked();
    viewer.setGroupProperty(groupId, "fadeEffect", locked ? "false" : "true");
    viewer.setGroupProperty(groupId, "opacity", locked ? "255" : "0");
    setOpacity(255);
    if (header)
        header->setObjectProperty("panelsLockButton", "selected", locked ? "true" : "false");
}

std::vector<std::shared_ptr<qorChannelItem>> qorPanel::channelItems() const
{
    return objectsOfType<qorChannelItem>("channelItem");
}

namespace {

// The first channel row among the objects that matches.
template <class Objects, class Match>
std::shared_ptr<qorChannelItem> firstChannelItem(const Objects& objects, Match match)
{
    // The type text stands in for a runtime check: the static cast is valid only as long as
    // objects of type "channelItem" are qorChannelItem. If several rows match, the first in the
    // group's order wins.
    for (const auto& object : objects)
        if (object && object->mType == "channelItem") {
            auto row = std::static_pointer_cast<qorChannelItem>(object);
            if (match(*row))
                return row;
        }
    return nullptr;
}

} // namespace

std::shared_ptr<qorChannelItem> qorPanel::getChannelItemByIndex(int32_t index) const
{
    return firstChannelItem(mObjects, [index](const qorChannelItem& row) { return row.mIndex == index; });
}

// The comparison is exact: case counts, and so does everything from the ADAPT_SEPARATOR on. A name
// from getName(true) may therefore find nothing.
std::shared_ptr<qorChannelItem> qorPanel::getChannelItemForName(const std::string& name) const
{
    return firstChannelItem(mObjects, [&name](const qorChannelItem& row) { return row.mName == name; });
}

// ---- the channels panel ----

qorChannelsPanel::qorChannelsPanel(const std::shared_ptr<qorLayerMaster>& master) : qorPanel(master)
{
    mExtraScrollLength = 0;
}

qorChannelsPanel::~qorChannelsPanel() { setEnablePixelDataCallback(false); }

void qorChannelsPanel::setOpacity(int value)
{
    qorPanel::setOpacity(value);
    setEnablePixelDataCallback(value != 0);
}

// The answer is true when the scroll bar has just crossed the point between needed and not needed,
// and the caller must then start its paint again. The early returns below leave mNeedsScrollCheck
// set, so the check is repeated with the next paint until the rows are there.
bool qorChannelsPanel::checkEnableScrollbar()
{
    if (!mNeedsScrollCheck)
        return false;
    auto v = viewer();
    auto img = v ? v->selectedImg() : nullptr;
    const int32_t n = img ? static_cast<int32_t>(img->mChannelNames.size()) : 0;
    auto first = n > 0 ? getChannelItemByIndex(0) : nullptr;
    if (!first)
        return false;
    std::shared_ptr<qorChannelItem> last;
    // Some indexes may have no row, so the search goes down from the last channel. It always ends
    // with a row, because index 0 was found above.
    for (int32_t i = n - 1; i >= 0 && !last; --i)
        last = getChannelItemByIndex(i);
    const double top = first->getRect(false).top;
    const double bottom = last->getRect(false).bottom;
    const qorRect R = getRect();
    if (!v->getChannelsPanel())
        return false;
    qorRect area = R;
    area.top = top;
    if (auto divider = findUIObjectRect("resizePantone"))
        area.bottom = divider->getRect(false).top - 16;
    // The area is kept before it is moved and narrowed for the bar: painting clips the rows to it.
    // Its bottom is 16 above the "resizePantone" divider where there is one.
    mScrollArea = area;
    bool result = false;
    if (mVerticalScrollBar) {
        if (top != 0) {
            const int32_t y = std::atoi(v->getGroupProperty("channels", "y").c_str());
            area.top -= y;
            area.bottom -= y;
        }
        // The bar spans the rows area's height on a strip at its right edge: laid over the
        // whole area, it would take every press meant for the rows' controls whenever the
        // rows overflow (as they do in a short window).
        area.left = std::max(area.left, area.right - static_cast<double>(mVerticalScrollBar->mBarThickness));
        mVerticalScrollBar->mBox.mAbsolute = area;
        // The text forms of y and height are set along with the absolute box, so that the two
        // descriptions of the bar's place agree. Fractions are cut off.
        mVerticalScrollBar->mBox.mY = std::to_string(truncInt(area.top));
        mVerticalScrollBar->mBox.mH = std::to_string(truncInt(area.bottom - area.top));
        const qorScrollRange s = computeScrollRange(top, bottom, mExtraScrollLength, area.bottom - area.top);
        mVerticalScrollRange = s.range;
        // The flag is cleared first so that, when read below, it tells of a crossing made by this
        // very call and not of an earlier one.
        mVerticalScrollBar->mRatioCrossed1 = false;
        mVerticalScrollBar->setTravelRangeRatio(s.ratio);
        result = mVerticalScrollBar->mRatioCrossed1;
    }
    mNeedsScrollCheck = false;
    mNeedsAlignment = result;
    return result;
}

void qorChannelsPanel::onPaintOpenGLContext()
{
    ++mPaintCount;
    auto v = placeForPaint();
    if (!v)
        return;
    const qorRect R = getRect();
    const bool unchanged = R.top == mClipRect.top && R.left == mClipRect.left && R.bottom == mClipRect.bottom &&
                           R.right == mClipRect.right;
    mClipRect = R;
    qorRect B = qorUIGroup::getRect();
    if (checkEnableScrollbar()) {
        onPaintOpenGLContext();
        return;
    }
    // The Pantone combo is fitted again only when the content rectangle differs from the one last
    // painted, not with every frame.
    if (!unchanged)
        v->resizePantoneCombo(-1);
    for (const char* id : {"pantoneButtonsLow", "pantoneRevert", "pantoneApply"})
        if (auto box = findUIObjectRect(id))
            box->updateBox(B, false);
    paintBackground(*v, R, &B);
    const auto rows = channelItems();
    mSavedClipRect = mClipRect;
    mClipRect = mScrollArea;
    // The rows are painted from last to first, so where two overlap, as with a combo reaching down
    // over the next row, the earlier one lies on top. The parent group is set before painting
    // because the row reads its clip setting from it.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        (*it)->mParentGroup = std::static_pointer_cast<qorUIGroup>(shared_from_this());
        (*it)->updateBox(B, false);
        (*it)->onPaintOpenGLContext();
    }
    mClipRect = getRect();
    if (mVerticalScrollBar) {
        mVerticalScrollBar->setOpacity(static_cast<int>(mOpacity));
        mVerticalScrollBar->updateBox(B, false);
        mVerticalScrollBar->renderScrollBar();
    }
    // The rows' offset: the bar's share of the range, plus the edit-colour pane's shift,
    // set once per paint from their own parts (never added onto the last offset).
    int32_t scrolled = mRowsScrollOffset;
    // With a travel of 0 the last offset stays. Otherwise a range of 400 with the bar at 30 of 120
    // gives 0.25 and so 100; with a row shift of 60 each row gets the offset -40. The rows are
    // already painted in this pass, so a new offset shows from the next one.
    if (mVerticalScrollBar && mVerticalScrollBar->mTravel != 0) {
        const float f = std::clamp(mVerticalScrollBar->mValue / mVerticalScrollBar->mTravel, 0.0f, 1.0f);
        scrolled = truncInt(mVerticalScrollRange * f);
    }
    if (scrolled != mRowsScrollOffset || mRowShift != mAppliedRowShift || mVerticalScrollPosition != scrolled) {
        mRowsScrollOffset = scrolled;
        mAppliedRowShift = mRowShift;
        mVerticalScrollPosition = scrolled;
        for (auto& row : rows)
            row->setOffsetY(-scrolled + mRowShift);
    }
    auto img = v->selectedImg();
    // While the image shows its effects the other objects are not cut to the rows' area, and the
    // clip rectangle is the whole content.
    const bool scissor = !(img && img->mShowFx);
    if (scissor) {
        mSavedClipRect = mClipRect;
        mClipRect = mScrollArea;
    } else {
        mClipRect = getRect();
    }
    for (auto& object : std::vector<std::shared_ptr<qorUIObject>>(mObjects)) {
        if (!object || object->mType == "channelItem" || !object->isVisible())
            continue;
        // The "ticInfo" object and the picker's objects are never scissored, so they can reach
        // beyond the scroll area.
        const bool clipIt = object->mId != "ticInfo" && !isPickerObject(object->mId);
        if (clipIt)
            object->enableGroupBoxScissor(scissor);
        object->updateBox(B, false);
        object->onPaintOpenGLContext();
        if (clipIt)
            object->enableGroupBoxScissor(false);
    }
    mClipRect = getRect();
    if (mEditColorArea && mEditColorArea->isVisible()) {
        mEditColorArea->updateBox(B, false);
        mEditColorArea->onPaintOpenGLContext();
    }
    if (mHeader)
        mHeader->onPaintOpenGLContext();
}

bool qorChannelsPanel::mousePressed(bool pressed, const qorTransformVector& point)
{
    auto v = viewer();
    if (!v)
        return false;
    if (mHeader && mHeader->mousePressed(pressed, point))
        return true;
    // The area's description lets it take the mouse while hidden, as every built group may;
    // closed, its wheel, sample column and buttons would still answer over the rows below.
    // Open, it covers the rows shifted under it: a press on it that none of its controls
    // takes (the wheel's, for one) goes no further.
    if (editColorAreaShows() &&
        (mEditColorArea->mousePressed(pressed, point) || insideRect(mEditColorArea->getRect(), viewPointOf(point))))
        return true;
    bool taken = qorUIGroup::mousePressed(pressed, point);
    // A press stops at the first taker, but a release goes on to the rows even when the group took
    // it, so that a row's control that was pressed also learns of its release.
    if (!(pressed && taken))
        for (auto& row : channelItems())
            if (row->mousePressed(pressed, point)) {
                taken = true;
                break;
            }
    // A press on empty panel space drops the selection of the image's notes and goes no further.
    if (pressed && !taken && insideRect(getRect(), viewPointOf(point))) {
        v->unselectNotesCurrentImg();
        taken = true;
    }
    return taken;
}

bool qorChannelsPanel::mouseMoved(const qorTransformVector& point)
{
    // The header is asked first in every case, so its hover state stays current even when the
    // colour area then takes the move and the group is not told.
    const bool h = mHeader && mHeader->mouseMoved(point);
    if (editColorAreaShows() && mEditColorArea->mouseMoved(point))
        return true;
    return h || qorUIGroup::mouseMoved(point);
}

void qorChannelsPanel::refreshChannelNamesAndColors()
{
    auto img = mImage.lock();
    // Names and colours are read by the same index below, so lists of different length are left
    // alone as a whole.
    if (!img || img->mChannelNames.size() != img->mChannelColors.size())
        return;
    for (size_t i = 0; i < img->mChannelNames.size(); ++i) {
        auto row = getChannelItemByIndex(static_cast<int32_t>(i));
        if (!row)
            continue;
        const std::string& name = img->mChannelNames[i];
        row->setName(name);
        const auto& colour = img->mChannelColors[i];
        // The components are stored as text. A missing key counts as 0, so a colour with only "R"
        // at "0.5" becomes 0.5, 0, 0 with full alpha.
        const auto component = [&](const char* key) {
            const auto found = colour.find(key);
            return found == colour.end() ? 0.0f : static_cast<float>(std::atof(found->second.c_str()));
        };
        row->changeColorSwatch({component("R"), component("G"), component("B"), 1});
        if (auto adjust = row->findImage("adjustSpot"))
            adjust->setVisible(uiUtils::channelNameContainsLAB(name));
    }
}

// This clears only the rows' selected flag, which draws their red frame; the image's data stay as
// they are.
void qorChannelsPanel::uneditChannels()
{
    auto img = mImage.lock();
    if (!img)
        return;
    for (size_t i = 0; i < img->mChannelNames.size(); ++i)
        if (auto row = getChannelItemByIndex(static_cast<int32_t>(i)))
            row->mSelected = false;
}

std::shared_ptr<qorUITextField> qorChannelsPanel::findTextField(const std::string& id) const
{
    // Only objects of type "rect" are searched. The channel rows have a type of their own and are
    // passed over, which matters because each of them holds fields named "name" and "density".
    for (const auto& object : mObjects)
        if (object && object->mType == "rect")
            if (auto field = std::static_pointer_cast<qorUIObjectRect>(object)->findTextField(id))
                return field;
    return nullptr;
}

// ---- the header ----

qorChannelsHeader::~qorChannelsHeader() = default;

void qorChannelsHeader::onAlignObjects() { updateBox(getParentBox(), false); }

// The header is placed in the panel's whole box, as the panel's getRect already starts below the
// header. If the panel is gone, the header keeps to its own rectangle.
qorRect qorChannelsHeader::getParentBox()
{
    auto panel = mPanel.lock();
    if (!panel)
        return getRect();
    return panel->wholeBox();
}

std::shared_ptr<qorUIGroup> createChannelsHeaderGroup(std::shared_ptr<qorLayerMaster> master)
{
    // The header is tied to the channels panel the viewer has at this moment, so the panel must be
    // made first; otherwise getParentBox finds none.
    return makePanelGroup<qorChannelsHeader>(
        master, [](qorChannelsHeader& header, qorViewer& v) { header.mPanel = v.getChannelsPanel(); });
}

std::shared_ptr<qorUIGroup> createChannelsPanelGroup(std::shared_ptr<qorLayerMaster> master)
{
    return makePanelGroup<qorChannelsPanel>(master, [](qorChannelsPanel& panel, qorViewer& v) {
        // The image is the one selected when the panel is made. refreshChannelNamesAndColors and
        // uneditChannels work on this image, while the scroll check and painting ask the viewer
        // for its current selection.
        panel.mImage = v.selectedImg();
        panel.mProofImage = v.mCurrentProofImage;
    });
}
