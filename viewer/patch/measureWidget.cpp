// The measure widget: builds its UI objects from descriptions it writes itself and offers
// the setters that the patch tasks and the patch window call.
#include "viewer/patch/measureWidget.h"

#include "Profiling/DisplayServices.h"
#include "QOR_CalSDK/src/calibratorLiveState.h"
#include "QOR_CalSDK/src/qor_calSDK.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "qor_2D/TIFFInput.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorLayerWidget.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qorUIProgressBar.h"
#include "qor_overdraw/qor_uihelpers.h"
#include "qor_overdraw/qor_uitext.h"
#include "viewer/patch/qorColorPatch.h"

#include <libxml/tree.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

namespace {

// Takes a long so that the int sizes and the truncated colour components in this code share one
// conversion.
std::string num(long v) { return std::to_string(v); }

// One attribute, written as name="value".
std::string attr(const char* name, const std::string& value) { return std::string(" ") + name + "=\"" + value + "\""; }
std::string attr(const char* name, long value) { return attr(name, num(value)); }

// attr writes its value without escaping, so a translated text with a quote or an angle bracket
// would break the description. Base64 contains neither, which is why texts go through here.
std::string text64(const std::string& text) { return attr("text64", Base64::encode(text)); }
// Picture paths are encoded for the same reason as texts.
std::string source64(const std::string& path) { return attr("source64", Base64::encode(path)); }

constexpr const char* kStripColour = "rgba(20%,20%,20%,100%)";

// Null when the object is null or is not a rect, so a findObject result can be passed in without a
// test.
std::shared_ptr<qorUIObjectRect> asRect(const std::shared_ptr<qorUIObject>& object)
{
    return std::dynamic_pointer_cast<qorUIObjectRect>(object);
}

// A null object is ignored, which matters because some objects are optional: the sensor picture,
// for one, exists only when its file could be read.
void setVisibleProperty(const std::shared_ptr<qorUIObject>& object, bool visible)
{
    if (object)
        object->setPropertyValue("visible", visible ? "true" : "false");
}

void patchNeedsDisplay()
{
    if (qorColorPatchGL* patch = qorColorPatchGL::getPatch())
        patch->setNeedsDisplay();
}

// Relabels the continue button and gives it its next action.
void setContinueButton(const std::shared_ptr<qorUIObject>& button, const std::string& label, const char* action)
{
    auto rect = asRect(button);
    if (!rect)
        return;
    if (auto field = rect->findTextField("label"))
        field->setText(" " + ApplicationServices::translate(label));
    // The action is written to the XML node as well as to the live member, so the object's
    // description and its behaviour stay the same.
    if (xmlNodePtr box = rect->getBoxNode())
        xmlSetProp(box, BAD_CAST "onClick", BAD_CAST action);
    rect->mOnClick = action;
}

} // namespace

measureWidget::measureWidget() = default;

measureWidget::~measureWidget()
{
    // The objects' textures go with them here.
    const bool keep = qorLayerWidget::sDontDeleteTextures;
    qorLayerWidget::sDontDeleteTextures = false;
    destroy();
    // The flag is a static of qorLayerWidget and not this widget's own, so its previous value has
    // to be put back.
    qorLayerWidget::sDontDeleteTextures = keep;
}

// Drops the cached layer so that ui() asks the new master for its own. Call destroy() first if the
// widget has objects: it takes them out of the layer of whichever master is set at that moment.
void measureWidget::setMaster(std::shared_ptr<qorLayerMaster> master)
{
    mMaster = std::move(master);
    mUI.reset();
}

// Looks the layer up on first use and keeps it. While the result is null nothing is cached, so a
// later call tries again. The methods that start with this test do nothing until a master with a
// layer is there.
std::shared_ptr<qorUIObjectsLayer> measureWidget::ui()
{
    if (!mUI && mMaster)
        mUI = mMaster->findUIObjects();
    return mUI;
}

// Does nothing without a lock object. setProgressText and showUSBError do not lock by themselves;
// setProgress calls the former with the lock already held.
void measureWidget::lock()
{
    if (mLock)
        mLock->lock(false, "");
}

void measureWidget::unlock()
{
    if (mLock)
        mLock->unlock("");
}

// Gives the first match in creation order, so objects left from an earlier create() would hide the
// new ones of the same id.
std::shared_ptr<qorUIObject> measureWidget::findObject(const std::string& id)
{
    for (const auto& object : mObjects)
        if (object && object->mId == id)
            return object;
    return nullptr;
}

// Ends the objects, removes them from the layer and empties the list, so a second call finds
// nothing to do. The destructor calls it too.
void measureWidget::destroy()
{
    lock();
    for (const auto& object : mObjects) {
        if (!object)
            continue;
        std::fprintf(stderr, "freeing %s\n", object->mId.c_str());
        object->term();
        // Out of the layer too, so that a rebuilt widget leaves no dead objects behind.
        if (auto layer = mUI ? mUI : (mMaster ? mMaster->findUIObjects() : nullptr))
            layer->simplyRemoveUIObject(object);
    }
    mObjects.clear();
    unlock();
}

// Writes the descriptions, creates the objects and sets their first state. It adds to mObjects
// without emptying it, so a widget that is built again needs destroy() before this. The result is
// false only when there is no layer; an object that could not be created is simply left out.
bool measureWidget::create()
{
    auto layer = ui();
    if (!layer)
        return false;
    mLogs.log("DPISCALE = %f\n", mParameters.resolution);

    const float s = mParameters.scale;
    // Scales a layout length and cuts the fraction: at scale 1.5, S(36) is 54 and S(13) is 19, not
    // 19.5.
    auto S = [s](int k) { return static_cast<int>(std::trunc(k * s)); };
    const int W = uiScaler::reverseScaleValue(mParameters.width);
    const int H = uiScaler::reverseScaleValue(mParameters.height);
    // Top of the strip at the widget's lower edge: with H = 400 and scale 1 it is 364. The
    // buttons, the LEDs and the alert are placed relative to it.
    const int Y0 = H - S(36);

    const std::string prompt = ApplicationServices::translate("Click Continue");
    const std::string lutText = ApplicationServices::translate("Writing LUT") + "...";
    const std::string cancelText = ApplicationServices::translate("CANCEL");
    const std::string continueText = ApplicationServices::translate("CONTINUE");
    const std::string alertText = ApplicationServices::translate("Make sure the sensor is in the correct position");
    const std::string usbTitle = ApplicationServices::translate("Connection Error");
    const std::string usbText =
        ApplicationServices::translate("Make sure the display USB cable is properly connected to the computer");
    const std::string align = "left";

    const std::string language = ApplicationServices::localLanguage;
    mLogs.log("looking for special TW case lang=%s\n", language.c_str());
    int indent = 0;
    // Matches a language text that begins with ".zh"; a shorter text just does not match. The
    // indent shifts the labels of the cancel and continue buttons through the button helper below.
    if (language.compare(0, 3, ".zh") == 0) {
        mLogs.log("found special TW case\n");
        indent = 30;
    }

    mLogs.log("mScreenRect is for index=%d\n", mParameters.displayIndex);
    // move() and center() compute with this rectangle, so create() has to run before them for the
    // widget to land on the right display.
    mScreenRect = DisplayServices::getDisplayRectFromIndexTopDown(mParameters.displayIndex);
    mLogs.log("left=%f, top=%f, width=%f, height=%f\n", mScreenRect.left, mScreenRect.top,
              mScreenRect.right - mScreenRect.left, mScreenRect.bottom - mScreenRect.top);

    // The sensor picture, drawn at its physical size with its hot spot on the widget's
    // centre, where the patch colour is.
    bool sensorPicture = false;
    int pw = 0, ph = 0, px = 0, py = 0;
    // A picture that cannot be opened or read is no error: the flag stays false, its description
    // stays empty and the sensorImage object is not created.
    if (!mParameters.sensorPicture.empty()) {
        TIFFInput tiff(mParameters.sensorPicture);
        try {
            if (tiff.open(true)) {
                tiff.readHeader();
                const double d = uiScaler::reverseScaleValue(static_cast<double>(mParameters.resolution));
                // For example, a width of 635 with d = 20 gives 635 * 20 / 127 = 100.
                pw = static_cast<int>(std::trunc(tiff.width * d / 127.0));
                ph = static_cast<int>(std::trunc(tiff.height * d / 127.0));
                // The first two terms give the widget's centre, and the scaled hot spot is taken
                // off it. With W = 600, pw = 100, d = 20 and a hot spot at 254, that is 250 + 50 -
                // 40 = 260, so the hot spot itself lies at 260 + 40 = 300, the middle of the
                // widget.
                px = static_cast<int>(std::trunc((W - pw) / 2 + pw / 2 - mParameters.hotSpot.x * d / 127.0));
                py = static_cast<int>(std::trunc((H - ph) / 2 + ph / 2 - mParameters.hotSpot.y * d / 127.0));
                // Set last, after the header has been read and the sizes are known, so an
                // exception on the way cannot leave a half-measured picture switched on.
                sensorPicture = true;
            }
        } catch (...) {
            sensorPicture = false;
        }
    }

    auto root = [](const std::string& elements) { return "<root>" + elements + "</root>"; };
    auto& d = mDescriptions;
    // The body covers the whole widget. paintBody later rewrites the colour of this box to show a
    // patch.
    d[0] = root("<HBox" + attr("x", 0) + attr("y", 0) + attr("width", W) + attr("height", H) + attr("cornerSize", "0") +
                attr("color", "rgba(100%,100%,100%,100%)") + attr("ignoreMouseEvent", "true") + "/>");
    // This and d[4] are two forms of the same object, borderHighButton, chosen by bottomProgress.
    // Both therefore need a "progressText" field and a progress bar, since the progress setters do
    // not know which form is in use.
    d[1] = root("<HBox" + attr("x", 0) + attr("y", 0) + attr("width", W) + attr("height", S(36)) +
                attr("shadow", "off") + attr("color", kStripColour) + "/>" + "<textField" + attr("id", "progressText") +
                attr("x", S(10)) + attr("y", "0") + attr("width", S(300)) + attr("height", S(22)) +
                attr("align", align) + attr("color", "white") + attr("fontSize", S(13)) + text64(prompt) + "/>" +
                "<progressBar" + attr("x", "33%") + attr("y", "10") + attr("cornerSize", "0") + attr("width", "57%") +
                attr("range", "100") + attr("value", "0") + attr("showPercentage", "true") +
                attr("textColor", "white") + attr("height", S(10) + 3) + attr("barThickness", S(6)) +
                attr("background", kStripColour) + attr("color", "green") + attr("fontSize", S(10)) + "/>");
    // Starts 6 above the lower edge of the top strip, so the two join without a gap: at scale 1 it
    // runs from 30 to 49.
    d[2] =
        root("<HBox" + attr("x", 0) + attr("y", S(36) - 6) + attr("width", W) + attr("height", S(13) + 6) +
             attr("shadow", "off") + attr("color", kStripColour) + "/>" + "<textField" + attr("id", "lutProgressText") +
             attr("x", S(10)) + attr("y", "-8") + attr("width", S(300)) + attr("height", S(22)) + attr("align", align) +
             attr("color", "dark grey") + attr("fontSize", S(13) - 2) + text64(lutText) + "/>" + "<progressBar" +
             attr("x", "33%") + attr("y", "4") + attr("cornerSize", "0") + attr("width", "57%") + attr("range", "100") +
             attr("value", "0") + attr("showPercentage", "false") + attr("textColor", "yellow") +
             attr("height", S(13) - 4) + attr("barThickness", S(6) / 2) + attr("background", kStripColour) +
             attr("color", "white") + attr("fontSize", S(13) - 4) + "/>");
    d[3] = root("<HBox" + attr("x", 0) + attr("y", Y0) + attr("width", W) + attr("height", S(36)) +
                attr("shadow", "off") + attr("color", kStripColour) + "/>");
    // The bottom strip is as wide as the logical height, as the layout has always had it.
    d[4] = root("<HBox" + attr("x", 0) + attr("y", Y0) + attr("width", H) + attr("height", S(36)) +
                attr("shadow", "off") + attr("color", kStripColour) + "/>" + "<textField" + attr("id", "progressText") +
                attr("x", S(43)) + attr("y", "6") + attr("width", S(300)) + attr("height", S(22)) +
                attr("align", align) + attr("color", "white") + attr("fontSize", S(13)) + text64(prompt) + "/>" +
                "<progressBar" + attr("x", S(150)) + attr("y", "14") + attr("cornerSize", "0") + attr("width", S(130)) +
                attr("range", "100") + attr("value", "0") + attr("showPercentage", "true") +
                attr("textColor", "white") + attr("height", S(10) + 3) + attr("barThickness", "6") +
                attr("background", kStripColour) + attr("color", "green") + attr("fontSize", S(10)) + "/>");
    d[5] = root("<HBox" + attr("x", W - S(200)) + attr("y", Y0) + attr("width", S(200)) + attr("height", S(36)) +
                attr("shadow", "off") + attr("color", kStripColour) + "/>");

    // The buttons are laid out from the right edge. With W = 600 and scale 1, continue starts at
    // 465 and cancel at 335, which leaves a gap of 10 between them.
    const int X8 = static_cast<int>(std::trunc(W - S(120) - 15 * s));
    const int X7 = static_cast<int>(std::trunc(X8 - S(120) - 10 * s));
    const int YB = static_cast<int>(std::trunc(Y0 + 9 * s));
    // An empty id writes no id attribute. The text field has to be called "label", because
    // setContinueButton finds it by that name.
    auto button = [&](const std::string& id, int x, const char* action, const std::string& label) {
        return root("<VBox" + (id.empty() ? std::string() : attr("id", id)) + attr("x", x) + attr("y", YB) +
                    attr("onClick", action) + attr("width", S(120)) + attr("height", S(20)) + attr("shadow", "on") +
                    attr("shadowSize", "4") + attr("color", "rgba(15%,15%,15%,100%)") +
                    attr("overHighlight", "rgba(40%,40%,40%,100%)") + attr("clickHighlight", "rgba(0%,0%,90%,100%)") +
                    "/>" + "<textField" + attr("id", "label") + attr("x", indent) + attr("y", "0") +
                    attr("height", S(13) + 2) + attr("margin", "0") + attr("align", "center") + attr("color", "white") +
                    attr("fontSize", S(13)) + text64(label) + "/>");
    };
    d[6] = button("", X7, "cancel", cancelText);
    d[7] = button("continueBox", X8, "continue", continueText);

    // The order here fixes the description numbers 8 to 11 that the entry table uses. The four
    // pictures share one place, and setBlink decides which of the lit ones shows over the unlit
    // one.
    const char* ledIds[4] = {"measLEDOff", "measLED", "measLEDWhite", "measLEDRed"};
    const char* ledFiles[4] = {"led_off.png", "led_on.png", "led_white.png", "led_red.png"};
    for (int i = 0; i < 4; ++i)
        d[8 + i] = root("<VBox" + attr("color", "rgba(0,0,0,0)") + attr("id", ledIds[i]) + attr("x", S(5)) +
                        attr("y", static_cast<long>(std::trunc(Y0 + 10 * s))) + attr("width", S(16)) +
                        attr("height", S(16)) + "/>" + "<image" + attr("opacity", "0.8") + attr("width", S(16)) +
                        attr("height", S(16)) + source64(ledFiles[i]) + attr("margin", "0") + "/>");
    // Hidden until setAction refuses a "continue". At a height of 60 and 80 above the bottom
    // strip, it ends 20 above that strip.
    d[12] =
        root("<HBox" + attr("id", "alertMessage") + attr("visible", "false") + attr("x", 0) + attr("y", Y0 - 80) +
             attr("width", W) + attr("height", "60") + attr("shadow", "off") + attr("color", "rgba(80%,20%,20%,100%)") +
             "/>" + "<textField" + attr("x", "0") + attr("y", "10") + attr("width", W - 20) + attr("height", "16") +
             attr("align", "center") + attr("color", "white") + attr("fontSize", "16") + text64(alertText) + "/>");
    // The entry for sensorImage depends on the same flag, so the empty description is never handed
    // to the layer.
    d[13] = sensorPicture
                ? root("<VBox" + attr("color", "rgba(0,0,0,0)") + attr("id", "sensorImage") + attr("x", px) +
                       attr("y", py) + attr("width", pw) + attr("height", ph) + attr("ignoreMouseEvent", "true") +
                       "/>" + "<image" + attr("opacity", "0.8") + attr("width", pw) + attr("height", ph) +
                       source64(mParameters.sensorPicture) + attr("margin", "0") + "/>")
                : std::string();
    d[14] =
        root("<VBox" + attr("visible", "false") + attr("color", "rgba(0,0,0,0)") + attr("id", "usbErrorImage") +
             attr("x", (W - S(700)) / 2) + attr("y", (H - S(200)) / 2) + attr("width", S(700)) +
             attr("height", S(200)) + "/>" + "<image" + attr("opacity", "0.8") + attr("width", S(700)) +
             attr("height", S(200)) + source64("pic_popup_warning_usb.png") + attr("margin", "0") + "/>" +
             "<textField" + attr("x", "0") + attr("y", "-20") + attr("width", S(700)) + attr("height", "16") +
             attr("align", "center") + attr("color", "dark grey") + attr("fontSize", "16") + text64(usbTitle) + "/>" +
             "<textField" + attr("x", "0") + attr("y", S(200) - 20) + attr("width", S(700)) + attr("height", "16") +
             attr("align", "center") + attr("color", "red") + attr("fontSize", "14") + text64(usbText) + "/>");

    mX = 0;
    mY = 0;
    mLogs.log("built widget mBottomProgressType=%d\n", mParameters.bottomProgress ? 1 : 0);

    const bool lutBar = qorSDKPrivate && qorSDKPrivate->enableWriteLUTProgressBar();
    // Ties an object id to its description and says whether this widget gets it. With
    // bottomProgress the strips take descriptions 4 and 5, otherwise 1 and 3, under the same ids.
    struct Entry {
        const char* id;
        int description;
        bool wanted;
    } entries[] = {
        {"dialogBody", 0, true},    {"borderHighButton", mParameters.bottomProgress ? 4 : 1, true},
        {"lutProgress", 2, lutBar}, {"borderLowButton", mParameters.bottomProgress ? 5 : 3, true},
        {"cancelButton", 6, true},  {"continueButton", 7, true},
        {"measLEDOff", 8, true},    {"measLEDRed", 11, true},
        {"measLED", 9, true},       {"measLEDWhite", 10, true},
        {"alertMessage", 12, true}, {"sensorImage", 13, sensorPicture},
        {"usbErrorBox", 14, true},
    };
    lock();
    for (const Entry& entry : entries) {
        if (!entry.wanted)
            continue;
        auto object = layer->createUIObjectFromXml("rect", entry.id, d[entry.description], nullptr, true);
        if (object) {
            // Replaces whatever id the description gave: "continueBox" becomes "continueButton"
            // and "usbErrorImage" becomes "usbErrorBox". findObject knows the objects by these
            // entry ids.
            object->mId = entry.id;
            mObjects.push_back(object);
        }
    }
    // Released before the calls below, as setBlink takes the lock itself.
    unlock();
    mLogs.log("created objects %d\n", static_cast<int>(mObjects.size()));
    // State 0 hides the three lit LEDs and leaves the unlit picture showing.
    setBlink(0, 0);
    bool usbError = false;
    // The callback answers true when the cable is in order. Without a callback no error is shown.
    if (qorSDKPrivate && qorSDKPrivate->mUSBCableCheckCallback)
        usbError = !qorSDKPrivate->mUSBCableCheckCallback();
    showUSBError(usbError);
    return true;
}

// States 1 and 3 light measLED, state 2 lights measLEDWhite, and other values leave both dark.
// With a non-zero time and state the call blocks its thread for that long and then switches off:
// setBlink(2, 300) shows white for 300 milliseconds.
void measureWidget::setBlink(int state, long milliseconds)
{
    if (!ui())
        return;
    lock();
    auto led = findObject("measLED");
    auto white = findObject("measLEDWhite");
    auto red = findObject("measLEDRed");
    if (state == 3)
        state = 1;
    // Without the LED the widget is not built, so the call ends with no repaint and no waiting.
    // The lock has to be released on this way out too.
    if (!led) {
        unlock();
        return;
    }
    setVisibleProperty(led, state == 1);
    setVisibleProperty(white, state == 2);
    setVisibleProperty(red, false);
    // Released before the sleep, so that other threads can use the widget while the LED is lit.
    unlock();
    patchNeedsDisplay();
    if (milliseconds != 0 && state != 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        // The zero time ends the recursion at this one extra call.
        setBlink(0, 0);
    }
}

// Showing the error also hides the sensor picture and the continue button, so the run cannot be
// continued from the widget. Hiding it touches the error box alone; the other two are not made
// visible again here.
void measureWidget::showUSBError(bool show)
{
    if (!ui())
        return;
    setVisibleProperty(findObject("usbErrorBox"), show);
    if (show) {
        setVisibleProperty(findObject("sensorImage"), false);
        setVisibleProperty(findObject("continueButton"), false);
    }
}

// Shared by both setColor forms. A given vector is remembered in mColor, while a null one leaves
// the remembered colour as it was. False means there is no layer; a missing body or a failed parse
// still returns true.
bool measureWidget::paintBody(const std::string& colour, const qorVector4* kept)
{
    if (!ui())
        return false;
    lock();
    if (kept)
        mColor = *kept;
    // An exception must not leave this method, or the unlock below would be skipped and the widget
    // would stay locked.
    try {
        if (auto body = asRect(findObject("dialogBody"))) {
            if (xmlNodePtr box = body->getBoxNode()) {
                xmlSetProp(box, BAD_CAST "color", BAD_CAST colour.c_str());
                // Setting the attribute changes just the XML node; the box has to be parsed again
                // for the new colour to reach the object.
                body->parseHeaderBox(box);
            }
        }
    } catch (...) {
        mLogs.log("exception caught in setColor()\n");
    }
    unlock();
    return true;
}

// The components are cut to whole numbers: 255, 127.9, 0, 255 becomes "rgba(255,127,0,255)".
// mColor keeps the exact values. The LED is switched on for the patch only if the widget has a
// layer.
void measureWidget::setColor(const qorVector4& colour)
{
    const std::string text =
        "rgba(" + num(static_cast<long>(std::trunc(colour.x))) + "," + num(static_cast<long>(std::trunc(colour.y))) +
        "," + num(static_cast<long>(std::trunc(colour.z))) + "," + num(static_cast<long>(std::trunc(colour.w))) + ")";
    if (paintBody(text, &colour))
        qorColorPatchGL::turnLEDOnAsync(300);
}

// Takes the colour text as it is, leaves mColor alone and does not touch the LED.
void measureWidget::setColor(const std::string& colour) { paintBody(colour, nullptr); }

// Range and value go to the bar unchecked, so the caller keeps the value within the range.
void measureWidget::setProgress(int value, int range)
{
    if (!ui())
        return;
    lock();
    if (auto strip = asRect(findObject("borderHighButton"))) {
        if (strip->mProgressBar) {
            strip->mProgressBar->mRange = range;
            strip->mProgressBar->mValue = value;
        }
    }
    // The prompt is kept: while the widget asks the user to click, a progress report must not
    // replace that text.
    setProgressText(ApplicationServices::translate("Measuring..."), true);
    unlock();
}

void measureWidget::setProgressText(const std::string& text, bool keepPrompt)
{
    if (!ui())
        return;
    auto strip = asRect(findObject("borderHighButton"));
    if (!strip)
        return;
    auto field = strip->findTextField("progressText");
    if (!field)
        return;
    // Compares translated texts, so the prompt is recognised because create() and setAction put it
    // in through the same translation.
    if (keepPrompt && field->text() == ApplicationServices::translate("Click Continue"))
        return;
    field->setText(text);
}

// The last step counts as finished. With a range of 100, value 98 gives yellow text and a bar at
// 98, while 99 turns the text dark grey and empties the bar.
void measureWidget::setLUTProgress(int value, int range)
{
    if (!ui())
        return;
    lock();
    if (auto strip = asRect(findObject("lutProgress"))) {
        if (auto field = strip->findTextField("lutProgressText"))
            field->setTextColor(uiColor::parseColor4(value == range - 1 ? "dark grey" : "yellow"));
        if (strip->mProgressBar) {
            strip->mProgressBar->mRange = range;
            strip->mProgressBar->mValue = value < range - 1 ? value : 0;
        }
    }
    unlock();
}

// Handles the button actions that come in through uiObjectActionCallback4Measure. "continue" and
// "pause" alternate on one button: carrying out either gives the button the other as its next
// action.
void measureWidget::setAction(const std::string& action)
{
    if (qorColorPatchGL::sIgnoreActions) {
        mLogs.log("ignoring action\n");
        return;
    }
    // Handled before the objects are looked up, so a cancel works even when the widget has none.
    // The error is set first and is therefore already there when the thread is told to leave. The
    // hook is optional.
    if (action == "cancel") {
        sharedLiveMeasurement().setError("cancelled");
        const qorColorPatchEngineHooks& hooks = qorColorPatchHooks();
        if (hooks.exitThread)
            hooks.exitThread();
        if (qorSDKPrivate)
            qorSDKPrivate->endSetupWithRun();
        return;
    }
    auto cancelButton = findObject("cancelButton");
    auto continueButton = findObject("continueButton");
    auto alert = findObject("alertMessage");
    if (!cancelButton || !continueButton || !alert)
        return;
    // The prompt is replaced here on purpose, hence false: after a click on continue it no longer
    // applies.
    setProgressText(ApplicationServices::translate(action == "pause" ? "Click Continue" : "Measuring..."), false);
    const qorColorPatchEngineHooks& hooks = qorColorPatchHooks();
    if (action == "continue") {
        // Without the SDK object the sensor counts as being in position. When it is not, the alert
        // shows and the thread is not resumed; the button keeps its "continue" action, so the next
        // click tests the position again.
        const bool inPosition = !qorSDKPrivate || qorSDKPrivate->isSensorMeasurementModeSelected();
        if (!inPosition) {
            setVisibleProperty(alert, true);
            return;
        }
        setVisibleProperty(alert, false);
        setContinueButton(continueButton, "PAUSE", "pause");
        if (hooks.resumeThread)
            hooks.resumeThread();
    } else if (action == "pause") {
        setContinueButton(continueButton, "CONTINUE", "continue");
        if (hooks.pauseThread)
            hooks.pauseThread();
    }
}

// Places the widget by its top-left corner. mX and mY keep the position as asked for, while the
// objects get an offset that, in full screen, is relative to the display.
void measureWidget::move(int x, int y)
{
    lock();
    // During a drag the caller passes the pointer's position, and taking off the point where the
    // widget was grabbed gives its corner.
    if (mDragging) {
        x -= mGrabX;
        y -= mGrabY;
    }
    mX = x;
    mY = y;
    int ox = x, oy = y;
    if (mParameters.fullScreen) {
        // The position is the one the patch window would take (its top-left corner, y
        // downwards); the mask window covers the display from the display's own corner
        // and lays its objects out y downwards too, so the offsets are the plain
        // difference: the widget lands where the patch window would have been.
        ox = static_cast<int>(std::trunc(x - mScreenRect.left));
        oy = static_cast<int>(std::trunc(y - mScreenRect.top));
    }
    // No null test is needed, as create() adds an object only after it was made.
    for (const auto& object : mObjects) {
        object->setOffsetX(ox);
        object->setOffsetY(oy);
    }
    unlock();
}

// On a display 1920 wide that starts at 1920, a widget 600 wide gets dx = 660 and goes to x =
// 2580. A display of zero size gives no shift, so the widget lands on the rectangle's corner
// instead of at a negative distance from it.
void measureWidget::center()
{
    const int dw = static_cast<int>(std::trunc(mScreenRect.right - mScreenRect.left));
    const int dh = static_cast<int>(std::trunc(mScreenRect.bottom - mScreenRect.top));
    const int dx = dw == 0 ? 0 : static_cast<int>(std::trunc((dw - mParameters.width) * 0.5));
    const int dy = dh == 0 ? 0 : static_cast<int>(std::trunc((dh - mParameters.height) * 0.5));
    move(static_cast<int>(std::trunc(mScreenRect.left + dx)), static_cast<int>(std::trunc(mScreenRect.top + dy)));
}

// Works through the opacity and not the "visible" property, so a picture hidden by showUSBError
// stays hidden whatever is set here.
void measureWidget::showOverlay(bool show)
{
    if (!ui())
        return;
    if (auto picture = findObject("sensorImage"))
        picture->setOpacity(show ? 128 : 0);
}

// The pointer arrives untyped and is cast without a check, so the window registered with this
// callback has to be a qorOSWindowGL. The last two arguments belong to the callback's signature
// and are not used.
void uiObjectActionCallback4Measure(void* window, const std::string& action, char*, int)
{
    if (!window)
        return;
    logz logs("uiObjectActionCallback4Measure");
    logs.log("action:%s\n", action.c_str());
    static_cast<qorOSWindowGL*>(window)->widget().setAction(action);
}
