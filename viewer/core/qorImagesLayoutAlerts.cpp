// The layout's quick notifications, its alerts (modal dialogs drawn by the overlay, written
// as UI descriptions) and the tooltips of render elements.
#include "viewer/core/qorImagesLayout.h"

#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/myXmlDoc.h"
#include "foundation/utils.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_uihelpers.h"
#include "qor_overdraw/qor_uiobjects.h"
#include "qor_overdraw/qor_uitext.h"
#include "viewer/core/qorAlertDialog.h"
#include "viewer/core/qorQuickNotification.h"
#include "viewer/core/qorViewer.h"
#include "viewer/core/qorViewerConfig.h"

#include <algorithm>
#include <cmath>

namespace {

std::string n(int value) { return std::to_string(value); }

// Every text from outside (messages, titles, labels, actions) goes into attribute values.
std::string attr(const std::string& text) { return xmlEscape(text); }

std::string root(const std::string& inner) { return "<root>" + inner + "</root>"; }

// A message line of the alert, in the box it is drawn in.
std::string messageLine(const std::string& text)
{
    return "<textField multiline='true' x='0' y='15' width='100%' height='18' align='center' color='white' "
           "fontSize='12' text='" +
           attr(text) + "'></textField>";
}

std::string alertButton(int x, int y, const std::string& action, const std::string& label)
{
    return root("<VBox x='" + n(x) + "' y='" + n(y) + "' width='95' height='20' onClick='" + attr(action) +
                "' shadow='on' shadowSize='4' color='rgba(15%,15%,15%,100%)' "
                "overHighlight='rgba(40%,40%,40%,100%)' clickHighlight='rgba(0%,0%,90%,100%)'></VBox>"
                "<textField id='label' y='0' height='15' margin='0' width='100%' align='center' color='white' "
                "fontSize='13' text='" +
                attr(label) + "'></textField>");
}

struct AlertObject {
    std::string id, type, description;
};

// The objects of an alert in drawing order: box with title, message lines, button strip
// and buttons.
std::vector<AlertObject> alertObjects(const std::string& id, const std::vector<std::string>& lines,
                                      const std::string& okAction, const std::string& cancelAction, bool withCancel,
                                      const std::string& title, int w, int h, int x, int y, const std::string& okLabel)
{
    std::vector<AlertObject> objects;
    objects.push_back({"mainBox_" + id, "titledObject",
                       root("<HBox x='" + n(x) + "' y='" + n(y) + "' width='" + n(w) + "' height='" + n(h) +
                            "' align='top' spacing='4' cornerSize='0' shadow='on' shadowSize='10' "
                            "color='rgba(25%,25%,25%,90%)' borderColor='white' fadeEffect='false'></HBox>"
                            "<titleBar hideButton='false' draggable='false' text='" +
                            attr(title) +
                            "' x='0' y='0' width='100%' height='28' align='left' spacing='4' "
                            "background='rgba(10%,10%,10%,90%)' color='rgba(90%,90%,90%,100%)'></titleBar>")});
    objects.push_back({"msgBox_" + id, "rect",
                       root("<HBox x='" + n(x + 5) + "' y='" + n(y + 28) + "' width='" + n(w - 10) + "' height='" +
                            n(h - 40) + "' align='top' spacing='4' shadow='off' color='rgba(20%,20%,20%,90%)'></HBox>" +
                            (lines.empty() ? std::string() : messageLine(lines[0])))});
    const auto lineBox = [&](int top, const std::string& text) {
        return root("<HBox x='" + n(x + 5) + "' y='" + n(top) + "' width='" + n(w - 10) +
                    "' height='20' align='top' spacing='4' shadow='off' color='rgba(20%,20%,20%,0%)'></HBox>" + text);
    };
    objects.push_back({"msgBoxAlt_" + id, "rect", lineBox(y + 48, lines.size() >= 2 ? messageLine(lines[1]) : "")});
    // Lines after the third are not shown.
    if (lines.size() >= 3)
        objects.push_back({"msgBoxThird_" + id, "rect", lineBox(y + 68, messageLine(lines[2]))});
    objects.push_back({"msgLowButton_" + id, "rect",
                       root("<HBox x='" + n(x + 1) + "' y='" + n(y + h - 37) + "' width='" + n(w - 2) +
                            "' height='36' shadow='off' color='rgba(10%,10%,10%,100%)'></HBox>")});
    objects.push_back({"msgOKButton_" + id, "rect", alertButton(x + w - 100, y + h - 31, okAction, okLabel)});
    if (withCancel)
        objects.push_back(
            {"msgCancelButton_" + id, "rect",
             alertButton(x + w - 200, y + h - 31, cancelAction, ApplicationServices::translate("CANCEL"))});
    return objects;
}

// Render elements show their tooltips on the layout of their layer master's viewer.
void showTooltipOnLayout(qorLayerMaster* master, int x, int y, const std::string& text, const std::string& placement)
{
    if (!master)
        return;
    if (auto viewer = master->KXGetViewer())
        viewer->createTooltip(static_cast<float>(x), static_cast<float>(y), text, placement);
}

[[maybe_unused]] const bool gTooltipHookInstalled = [] {
    qorUIRender::sShowTooltip = &showTooltipOnLayout;
    return true;
}();

} // namespace

// ---- Quick notifications ------------------------------------------------------------

void qorImagesLayout::addQuickNotification(const qorRect& rect, const std::string& text, int fontSize,
                                           const qorVector4& textColor, const qorVector4& backgroundColor,
                                           const qorVector4& borderColor, int opacity, float seconds, int cornerSize)
{
    if (!mLayerMaster)
        return;
    // A notice put at the pointer runs past the view's edge when the pointer is near it (the
    // sign-off form's Done, the notes panel's rows): it is moved back in, as far as the view
    // holds it, so that its text is read whole.
    qorRect placed = rect;
    const qorRect& view = viewport().mContainer;
    const auto shiftInside = [](double& from, double& to, double low, double high) {
        double by = to > high ? high - to : 0;
        if (from + by < low)
            by = low - from;
        from += by;
        to += by;
    };
    if (view.right > view.left && view.bottom > view.top) {
        shiftInside(placed.left, placed.right, view.left, view.right);
        shiftInside(placed.top, placed.bottom, view.top, view.bottom);
    }
    auto notification = std::make_shared<qorQuickNotification>(mLayerMaster);
    mQuickNotifications.push_back(notification);
    notification->show(placed, text, fontSize, textColor, backgroundColor, borderColor, opacity, seconds, cornerSize);
}

void qorImagesLayout::removeQuickNotification(const std::shared_ptr<qorQuickNotification>& notification)
{
    // The argument may be the list's own entry: keep it alive past its erasure.
    const std::shared_ptr<qorQuickNotification> removed = notification;
    const auto it = std::find(mQuickNotifications.begin(), mQuickNotifications.end(), removed);
    if (!removed || it == mQuickNotifications.end())
        return;
    removed->term();
    mQuickNotifications.erase(it);
}

void qorImagesLayout::removeAllQuickNotifications()
{
    std::vector<std::shared_ptr<qorQuickNotification>> removed;
    removed.swap(mQuickNotifications);
    for (const auto& notification : removed)
        notification->term();
}

void qorImagesLayout::renderQuickNotifications()
{
    // Later ones are drawn over earlier ones.
    const auto shown = mQuickNotifications;
    for (const auto& notification : shown)
        notification->render();
}

// ---- Alerts -------------------------------------------------------------------------

int qorImagesLayout::createOKCancelAlert(const std::string& id, const std::vector<std::string>& messageLines,
                                         const std::string& okAction, const std::string& cancelAction,
                                         const std::string& title, int width, int height, int x, int y,
                                         const std::string& okLabel)
{
    // A line feed inside a line breaks it (a text field would draw it as a glyph of its
    // own); one that ends a line starts no empty line after it.
    std::vector<std::string> lines;
    for (const std::string& line : messageLines) {
        if (line.empty())
            lines.push_back(line);
        else
            uiUtils::split(line, '\n', lines);
    }
    const bool withCancel = cancelAction != "?";
    const std::string closing = "cancelAlert(" + id + ")";
    const std::string ok = okAction.empty() ? closing : okAction;
    const std::string cancel = cancelAction.empty() ? closing : cancelAction;

    auto layer = mLayerMaster ? mLayerMaster->findUIObjects() : nullptr;
    auto viewer = viewerSelf();
    if (!layer || !viewer)
        return 0;
    // One alert per id: a second request leaves the open one as it is.
    if (layer->findUIGroup(id))
        return 0;
    layer->addCreateCustomObjectElement("titledObject", &createTitledObject);
    layer->addCreateCustomGroupElement("alertDialog", &createAlertDialog);

    // The box is widened to its longest message line (12-pixel text, inside the box's sides
    // and the line's margins), up to the view's width: a sentence wider than the size asked
    // for would wrap below its one-line box and lose its last words.
    {
        // Measured in both faces a line may be drawn in (text fields show unicode text in
        // their own face).
        float widest = 0;
        for (const bool unicode : {false, true})
            if (FTPixmapFont* font = qorFont::selectFont(12, false, unicode))
                for (const std::string& line : lines)
                    widest = std::max(widest, getStringLengthW(font, line, unicode));
        int needed = static_cast<int>(std::ceil(widest)) + 30;
        if (const int viewWidth = static_cast<int>(mViewRect.right - mViewRect.left); viewWidth > 0)
            needed = std::min(needed, viewWidth);
        width = std::max(width, needed);
    }

    if (x == -1 && y == -1) {
        const float viewWidth = static_cast<float>(mViewRect.right - mViewRect.left);
        const float viewHeight = static_cast<float>(mViewRect.bottom - mViewRect.top);
        x = static_cast<int>(viewWidth / 2 - static_cast<float>(width / 2));
        y = static_cast<int>(viewHeight / 2 - static_cast<float>(height / 2));
        // A window over two displays: centred on the left one.
        const qorViewerConfig* config = getConfig();
        if (config && config->displays.size() >= 2)
            x = static_cast<int>(static_cast<float>(x) - viewWidth / 4);
    }

    const std::string content =
        root("<HBox mouseEventsOnInvisible='true' visibleBackground='false' x='0' y='0' width='100%' "
             "height='100%' color='rgba(0%,0%,0%,0%)' fadeEffect='false'></HBox>");
    std::string document = "<root><groupBox id='" + attr(id) + "' priority='10' content='" + Base64::encode(content) +
                           "' type='alertDialog'/>";
    for (const AlertObject& object :
         alertObjects(id, lines, ok, cancel, withCancel, title, width, height, x, y, okLabel))
        document += "<object64 id='" + attr(object.id) + "' needsAlignment='false' visible='true' content='" +
                    Base64::encode(object.description) + "' type='" + object.type + "'/>";
    document += "</root>";

    viewer->createGroup(document, true);
    viewer->setGroupProperty(id, "priority", "10");
    return 0;
}

int qorImagesLayout::createOKCancelAlert(const std::string& id, const std::string& message, const std::string& okAction,
                                         const std::string& cancelAction, const std::string& title, int width,
                                         int height, int x, int y, const std::string& okLabel)
{
    // A message of several sentences shows one per line, each in a line box of its own; a
    // line feed drawn in one text box would leave the rest of the message out of sight.
    return createOKCancelAlert(id, split(message, '\n'), okAction, cancelAction, title, width, height, x, y, okLabel);
}

int qorImagesLayout::createOKAlert(const std::string& message, const std::string& title, int width, int height, int x,
                                   int y, const std::string& buttonLabel, const std::string& action)
{
    const std::vector<std::string> lines = split(message, '\n');
    const auto breaks = static_cast<int>(std::count(message.begin(), message.end(), '\n'));
    return createOKCancelAlert("alertDialogLast", lines, action, "?", title, width, height + 20 * breaks + 20, x, y,
                               buttonLabel);
}

void qorImagesLayout::cancelAlert(const std::string& id)
{
    // Removed on the next pass, once the action that closed the alert has finished.
    addDelayedAction("removeGroup(" + id + ")");
}

// ---- Tooltips -----------------------------------------------------------------------

void qorImagesLayout::createTooltip(float x, float y, const std::string& text, const std::string& placement)
{
    const int fontSize = uiScaler::scaleValue(10);
    FTPixmapFont* font = qorFont::selectFont(fontSize, false, false);
    if (!font)
        return;
    const float f = static_cast<float>(fontSize);
    const float width = getStringLengthW(font, text, false) + 6;
    const qorRect container = viewport().mContainer;

    if (placement.empty()) {
        // Below the pointer near the top of the window, above it elsewhere.
        if (container.top + (container.bottom - container.top) / 4 > y)
            y += 17;
        else
            y -= f + 16;
        if (x + width > container.right)
            x = static_cast<float>(container.right) - width;
        if (y < container.top)
            y = static_cast<float>(container.top);
        y += 2;
    } else if (placement == "left") {
        x -= width;
    } else if (placement == "right") {
        x += width;
    } else if (placement == "top") {
        y -= f + 16;
    } else if (placement == "bottom") {
        y += 10;
    }

    removeAllQuickNotifications();
    addQuickNotification(qorRect{y, x, y + f + 6, x + width}, text, fontSize, {0.1f, 0.1f, 0.1f, 1}, {1, 1, 0.6f, 1},
                         {0.5f, 0.5f, 0.5f, 1}, 242, 3, 0);
}
