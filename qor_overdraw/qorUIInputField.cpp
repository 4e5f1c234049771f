#include "qor_overdraw/qorUIInputField.h"

#include "foundation/Base64.h"
#include "foundation/secretText.h"
#include "foundation/myXmlDoc.h"
#include "foundation/utils.h"
#include "qor_overdraw/kxInputManager.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qor_osspecific.h"
#include "qor_overdraw/qor_uihelpers.h"
#include "qor_overdraw/qor_uiobjects.h"
#include "qor_overdraw/qor_uitext.h"

#include <FL/Fl.H>
#include <FL/Fl_Device.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Multiline_Input.H>
#include <FL/Fl_Secret_Input.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/fl_utf8.h>
#include <FL/x.H>
#include <FTGL/ftgl.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <deque>
#include <map>

// Draws and measures text in the FLTK font of an element's face as the element's pixmap font
// places it: each glyph at its pen position along the face's advances unrounded and kerned.
// The X font rounds each advance to a pixel, so its line grew or shrank against the painted
// one by up to a pixel every few glyphs, and the cursor and mouse positions went with it.
// Text in any other font is drawn and measured as the display does.
class qorFaceTextDriver : public Fl_Xlib_Graphics_Driver {
public:
    Fl_Font mFont = FL_HELVETICA;
    FTPixmapFont* mFace = nullptr;

    void draw(const char* str, int n, int x, int y) override
    {
        if (!placesItself()) {
            Fl_Xlib_Graphics_Driver::draw(str, n, x, y);
            return;
        }
        // Each glyph's pen position moves on by the glyph's advance and its kerning with the
        // next: the advance of the pair less the next glyph's own. The pixmap font puts each
        // glyph's bitmap at the whole pixel at or left of the pen.
        double pen = 0;
        for (int at = 0; at < n;) {
            const int length = glyphLength(str, at, n);
            Fl_Xlib_Graphics_Driver::draw(str + at, length, x + int(std::floor(pen)), y);
            const int next = at + length;
            if (next < n) {
                const int nextLength = glyphLength(str, next, n);
                pen += width(str + at, length + nextLength) - width(str + next, nextLength);
            }
            at = next;
        }
    }
    double width(const char* str, int n) override
    {
        if (!placesItself())
            return Fl_Xlib_Graphics_Driver::width(str, n);
        return n > 0 ? double(getStringLengthW(mFace, std::string(str, size_t(n)), false)) : 0.0;
    }
    double width(unsigned int c) override
    {
        if (!placesItself())
            return Fl_Xlib_Graphics_Driver::width(c);
        char utf8[4];
        return width(utf8, fl_utf8encode(c, utf8));
    }

private:
    bool placesItself() { return mFace && Fl_Graphics_Driver::font() == mFont; }
    // The bytes of the UTF-8 character at `at`, within the n bytes.
    static int glyphLength(const char* str, int at, int n) { return std::clamp(fl_utf8len1(str[at]), 1, n - at); }
};

namespace {
logz gTextLog("UIText");

Fl_Color flColour(const qorVector4& c)
{
    auto byte = [](float v) { return uchar(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f) & 0xff); };
    const uchar r = byte(c.x), g = byte(c.y), b = byte(c.z);
    return r == 0 && g == 0 && b == 0 ? FL_BLACK : fl_rgb_color(r, g, b);
}

bool sameColour(const qorVector4& a, const qorVector4& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// The FLTK font that draws with the face file at `path`, the file a text element paints its
// text with. FLTK opens its fonts by family and weight through fontconfig: the file is made
// known to fontconfig (a face of the resources folder is not among the system's), and an FLTK
// font is named after the file's family, with FLTK's leading 'B' for a bold face or a space for
// a regular one. The element's pixmap font renders its glyphs unhinted in grey levels: the X
// font of the file does too, so each glyph has the same pixels in both. Each file gets one
// font for the process; a file fontconfig cannot read gets FL_HELVETICA.
Fl_Font flFontOfFace(const std::string& path)
{
    static std::map<std::string, Fl_Font> fonts;
    // FLTK keeps the name's address: the names live as long as the process.
    static std::deque<std::string> names;
    if (const auto it = fonts.find(path); it != fonts.end())
        return it->second;
    Fl_Font font = FL_HELVETICA;
    int faces = 0;
    const auto* file = reinterpret_cast<const FcChar8*>(path.c_str());
    if (FcPattern* face = FcFreeTypeQuery(file, 0, nullptr, &faces)) {
        FcChar8* family = nullptr;
        int weight = FC_WEIGHT_REGULAR;
        FcPatternGetInteger(face, FC_WEIGHT, 0, &weight);
        if (FcPatternGetString(face, FC_FAMILY, 0, &family) == FcResultMatch && FcConfigAppFontAddFile(nullptr, file)) {
            const std::string rendering =
                "<fontconfig><match target='font'><test name='file'><string>" + xmlEscape(path) +
                "</string></test><edit name='hinting' mode='assign'><bool>false</bool></edit>"
                "<edit name='antialias' mode='assign'><bool>true</bool></edit>"
                "<edit name='rgba' mode='assign'><const>none</const></edit></match></fontconfig>";
            if (!FcConfigParseAndLoadFromMemory(FcConfigGetCurrent(),
                                                reinterpret_cast<const FcChar8*>(rendering.c_str()), FcTrue))
                gTextLog.printf("The face %s keeps the X fonts' rendering\n", path.c_str());
            names.emplace_back(weight >= FC_WEIGHT_BOLD ? "B" : " ");
            names.back() += reinterpret_cast<const char*>(family);
            font = Fl_Font(FL_FREE_FONT + int(names.size()) - 1);
            Fl::set_font(font, names.back().c_str());
        }
        FcPatternDestroy(face);
    }
    if (font == FL_HELVETICA)
        gTextLog.printf("No FLTK font for the face %s: the field draws with FLTK's sans face\n", path.c_str());
    fonts[path] = font;
    return font;
}

// While an input of a field draws or handles an event, the field's text driver stands in for
// the display's with the display's font, colour and clip; the display's is put back after.
class FaceTextInUse {
public:
    FaceTextInUse(qorFaceTextDriver* driver, bool drawing) : mPrevious(fl_graphics_driver), mDrawing(drawing)
    {
        if (!driver || !mPrevious)
            return;
        const Fl_Font font = fl_font();
        const Fl_Fontsize size = fl_size();
        mColour = fl_color();
        // A copy: each driver frees the regions it holds.
        Fl_Region clip = nullptr;
        if (Fl_Region shown = drawing ? fl_clip_region() : nullptr) {
            clip = XCreateRegion();
            XUnionRegion(shown, clip, clip);
        }
        fl_graphics_driver = driver;
        fl_font(font, size);
        if (drawing) {
            fl_color(mColour);
            fl_clip_region(clip);
        }
    }
    ~FaceTextInUse()
    {
        if (!mPrevious || fl_graphics_driver == mPrevious)
            return;
        // The copy of the clip goes with the draw: a region kept would clip whatever drew
        // through the driver next.
        if (mDrawing)
            fl_clip_region(nullptr);
        fl_graphics_driver = mPrevious;
        if (mDrawing) {
            fl_color(mColour);
            fl_restore_clip();
        }
    }
    FaceTextInUse(const FaceTextInUse&) = delete;
    FaceTextInUse& operator=(const FaceTextInUse&) = delete;

private:
    Fl_Graphics_Driver* mPrevious;
    bool mDrawing;
    Fl_Color mColour = FL_BLACK;
};

// An FLTK input that draws and measures its text through a field's text driver.
template <class Input>
class FaceInput : public Input {
public:
    FaceInput(qorFaceTextDriver* driver, int x, int y, int w, int h, const char* label)
        : Input(x, y, w, h, label), mDriver(driver)
    {}
    void draw() override
    {
        FaceTextInUse inUse(mDriver, true);
        Input::draw();
    }
    int handle(int event) override
    {
        FaceTextInUse inUse(mDriver, false);
        return Input::handle(event);
    }

private:
    qorFaceTextDriver* mDriver;
};

// The FLTK font of an edit field's font name: the element's face file, or one of FLTK's own
// faces by name.
Fl_Font flFont(const std::string& name)
{
    if (name == "helvetica_bold")
        return FL_HELVETICA_BOLD;
    if (name.empty() || name == "helvetica")
        return FL_HELVETICA;
    return flFontOfFace(name);
}
} // namespace

qorUIInputField::qorUIInputField(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUITextField> textField)
    : qorUIRender(nullptr), mTextField(std::move(textField))
{
    mLayerMaster = master;
}

qorUIInputField::~qorUIInputField()
{
    mRunning = false;
    if (mSecret) {
        wipeSecret(mCurrentText);
        wipeSecret(mInitialText);
    }
    delete mInput;
    mInput = nullptr;
    delete mWindow;
    mWindow = nullptr;
}

void qorUIInputField::setData(const std::string& xml)
{
    myXmlDoc doc(xml);
    if (!doc.mDoc)
        return;
    if (xmlNodePtr root = xmlDocGetRootElement(doc.mDoc))
        updateProperties(root);
}

void qorUIInputField::updateProperties(xmlNodePtr node)
{
    if (!node)
        return;
    mId = stringProp(node, "id", "");
    mInitialText = Base64::decode(stringProp(node, "text", ""));
    mEmptyValue = stringProp(node, "emptyValue", "");
    mNumber = boolProp(node, "number", false);
    mNumberMin = intProp(node, "numberMinValue", -200000, 0);
    mNumberMax = intProp(node, "numberMaxValue", 200000, 0);
    mFontName = stringProp(node, "font", "helvetica");
    mFontSize = intPropScaled(node, "fontSize", 11, 0);
    mMaxCharacters = intProp(node, "maxCharacters", 1024, 0);
    mMultiline = boolProp(node, "multiline", false);
    mNative = boolProp(node, "native", false) || mMultiline;
    mTopmost = boolProp(node, "topmost", false);
    mSecret = boolProp(node, "secret", false);
    mBackgroundColor = colorProp(node, "backgroundColor", {1, 1, 1, 1});
    mTextColor = colorProp(node, "textColor", {0, 0, 0, 1});
    mSelectionColor = colorProp(node, "selectionColor", {0.5f, 0.5f, 0.5f, 1});
    mReturnAction = stringProp(node, "onReturn", "");
    mChangedAction = stringProp(node, "onChanged", "");
    if (mChangedAction.empty())
        mChangedAction = mReturnAction;
    mCursorPosition = intProp(node, "cursorPosition", -1, 0);

    mBox.mX = stringProp(node, "x", "");
    mBox.mY = stringProp(node, "y", "");
    mBox.mW = stringProp(node, "width", "");
    mBox.mH = stringProp(node, "height", "");
    layOutBox();
}

void qorUIInputField::layOutBox()
{
    qorRect parent = getParentBoxRect();
    parent.top -= 1;
    parent.bottom -= 4;
    updateBox(parent, true);
}

std::pair<int, int> qorUIInputField::windowOrigin() const
{
    // The window's position on the desktop: X11 counts top-down like FLTK, so the OS
    // window's client origin is added as it is. The field's box is where the element is
    // painted, a scrolled list's offset already in it: the window goes there.
    int ax = 0, ay = 0;
    if (mTextField)
        if (qorOSWindow* os = mTextField->appOSWindow())
            os->getPos(ax, ay);
    const qorRect r = uiScaler::reverseScaleRect(mBox.mAbsolute);
    return {int(r.left + ax), int(r.top + ay)};
}

void qorUIInputField::moveTo(int32_t x, int32_t y, int32_t width, int32_t height)
{
    qorMutexLocker hold(mMutex, false, "moveTo");
    mBox.mX = std::to_string(x);
    mBox.mY = std::to_string(y);
    mBox.mW = std::to_string(width);
    mBox.mH = std::to_string(height);
    layOutBox();
    if (!mWindow)
        return;
    const auto [left, top] = windowOrigin();
    const auto [windowW, windowH] = windowSize();
    if (windowW != mWindow->w() || windowH != mWindow->h()) {
        // A field that grew or shrank (a box laid out for another width, another UI scale):
        // the window takes the new size and its input is laid out again inside it, else the
        // input would be clipped, or stand over what lies beside the field.
        gTextLog.printf("qorUIInputField::moveTo %d,%d %dx%d\n", left, top, windowW, windowH);
        mWindow->resize(left, top, windowW, windowH);
        if (mInput) {
            const auto [lineY, lineH] = inputLine(windowH);
            mInput->resize(-1, lineY, windowW + 1, lineH);
        }
        mWindow->redraw();
    } else if (left != mWindow->x() || top != mWindow->y()) {
        // The input inside keeps its place in the window: the element's line moved with its box.
        gTextLog.printf("qorUIInputField::moveTo %d,%d\n", left, top);
        mWindow->position(left, top);
    }
}

std::pair<int, int> qorUIInputField::windowSize() const
{
    return {int(uiScaler::reverseScaleValue(mBox.mRelative.right - mBox.mRelative.left)),
            int(uiScaler::reverseScaleValue(mBox.mRelative.bottom - mBox.mRelative.top))};
}

std::pair<int, int> qorUIInputField::inputLine(int h) const
{
    const int fs = uiScaler::reverseScaleValue(mFontSize);
    fl_font(flFont(mFontName), fs);
    const int lineHeight = fl_height();
    const qorRect r = uiScaler::reverseScaleRect(mBox.mAbsolute);
    // A one-line input draws its line in the middle of its height, a multi-line one from its
    // top, each line's baseline its font's ascent below the line's top. Where the element has
    // painted its line, the input's first line stands on the element's baseline: a one-line
    // input is then one line high. Else, where the element paints its text at its top (a tall
    // field that does not centre its text), the one-line input is one line high at the
    // window's top. The window shows the field's background round the input.
    int lineY = mMultiline ? 0 : -1;
    bool oneLineHigh = !mMultiline && mTextField && !mTextField->mCenterVertically;
    if (mTextField && mTextField->mFirstBaseline >= 0) {
        const double baseline = uiScaler::reverseScaleValue(double(mTextField->mFirstBaseline)) - r.top;
        lineY = int(std::lround(baseline)) - (lineHeight - fl_descent());
        oneLineHigh = !mMultiline;
    }
    if (mMultiline)
        return {lineY, h - lineY};
    return {lineY, oneLineHigh ? std::min(h + 1, lineHeight + 1) : h + 1};
}

void qorUIInputField::create()
{
    gTextLog.printf("qorUIInputField::create()\n");
    const auto [width, height] = windowSize();

    const int fs = uiScaler::reverseScaleValue(mFontSize);
    const qorRect r = uiScaler::reverseScaleRect(mBox.mAbsolute);
    const auto [left, top] = windowOrigin();
    gTextLog.printf("ry=%f, ay=%f, at=%d,%d\n", mBox.mRelative.top, r.top, left, top);

    mWindow = new Fl_Window(left, top, width, height);
    mWindow->clear_border();
    const int w = mWindow->w(), h = mWindow->h();
    const Fl_Font font = flFont(mFontName);
    const auto [lineY, lineH] = inputLine(h);
    fl_font(font, fs);
    mWindow->color(flColour(mBackgroundColor));
    // An input draws its text one pixel right of its left: each input starts a pixel left of
    // the window, so the text starts at the window's left, where the element starts its own.
    // The text is placed as the element places it where the element's pixmap font of that
    // face is known.
    qorFaceTextDriver* driver = nullptr;
    if (const qorFont* face =
            font == FL_HELVETICA || font == FL_HELVETICA_BOLD ? nullptr : qorFont::findFace(mFontName, fs))
        if (face->mFont) {
            mTextDriver = std::make_unique<qorFaceTextDriver>();
            mTextDriver->mFont = font;
            mTextDriver->mFace = face->mFont;
            driver = mTextDriver.get();
        }
    if (mMultiline) {
        auto* input = new FaceInput<Fl_Multiline_Input>(driver, -1, lineY, w + 1, lineH, "&Multiline:");
        input->type(FL_MULTILINE_INPUT_WRAP);
        mInput = input;
    } else if (mSecret) {
        mInput = new FaceInput<Fl_Secret_Input>(driver, -1, lineY, w + 1, lineH, "&Secret:");
    } else {
        mInput = new FaceInput<Fl_Input>(driver, -1, lineY, w + 1, lineH, "Normal:");
    }
    mInput->tab_nav(1);
    mInput->box(FL_FLAT_BOX);
    // The field's own colours: the shared palette entries stay as they are, so other
    // FLTK windows (alerts, the file panel) keep theirs.
    mInput->color(flColour(mBackgroundColor));
    mInput->textcolor(flColour(mTextColor));
    mInput->cursor_color(flColour(mTextColor));
    mInput->selection_color(flColour(mSelectionColor));
    mInput->textfont(font);
    mInput->maximum_size(mMultiline ? mMaxCharacters * 4 : mMaxCharacters);
    mInput->textsize(fs);
    mInput->value(mInitialText.c_str());
    mCurrentText = mInput->value();
    mInput->when(FL_WHEN_CHANGED | FL_WHEN_NOT_CHANGED | FL_WHEN_RELEASE | (mMultiline ? 0 : FL_WHEN_ENTER_KEY));
    if (mCursorPosition >= 0)
        mInput->position(mCursorPosition, mCursorPosition);
    mInput->callback(&qorUIInputField_callback, this);
    mWindow->end();
    mWindow->show();
    make_window_always_on_top(mWindow);
    mNative = true;
    mFocusRequested = true;
    gTextLog.printf("qorUIInputField::createDONE()\n");
}

void qorUIInputField::addToRunningLoop()
{
    gTextLog.printf("addToRunningLoop\n");
    mMutex.lock(false, "addToRunningLoop");
    create();
    mMutex.unlock("addToRunningLoop");
    mRunning = true;
}

void qorUIInputField::removeFromRunningLoop()
{
    gTextLog.printf("removeFromRunningLoop\n");
    mMutex.lock(false, "removeFromRunningLoop");
    Fl_Input_* input = mInput;
    mInput = nullptr;
    mRunning = false;
    // Hiding first: the focus leaves the input while it can no longer call back.
    if (mWindow)
        mWindow->hide();
    delete input;
    delete mWindow;
    mWindow = nullptr;
    mMutex.unlock("removeFromRunningLoop");
}

void qorUIInputField::setFocus()
{
    if (!mWindow || !mInput)
        return;
    // FLTK's focus only sticks while the window holds the X keyboard focus; a window
    // the server has not mapped yet cannot take it, so the request waits for a pass.
    XWindowAttributes attributes;
    if (!fl_xid(mWindow) || !XGetWindowAttributes(fl_display, fl_xid(mWindow), &attributes) ||
        attributes.map_state != IsViewable) {
        mFocusRequested = true;
        return;
    }
    gTextLog.printf("qorUIInputField::setFocus()\n");
    XSetInputFocus(fl_display, fl_xid(mWindow), RevertToParent, CurrentTime);
    mInput->take_focus();
}

bool qorUIInputField::windowHoldsKeyboard() const
{
    if (!mWindow || !fl_xid(mWindow))
        return false;
    Window focused = None;
    int revert = 0;
    XGetInputFocus(fl_display, &focused, &revert);
    return focused == fl_xid(mWindow);
}

bool qorUIInputField::textChanged()
{
    if (!mInput)
        return false;
    return mCurrentText != mInput->value();
}

void qorUIInputField::validateNumber(bool& unchanged)
{
    if (!mNumber || !mInput)
        return;
    std::string value = mInput->value();
    if (value.empty())
        return;
    const int c = mInput->position();
    const char before = c >= 1 && c <= int(value.size()) ? value[c - 1] : 0;
    if (c < 1 || std::isdigit(static_cast<unsigned char>(before)) || before == '+' || before == '-' || before == '.') {
        const float v = uiUtils::string2Float(value);
        const float limited = std::fmin(std::fmax(v, float(mNumberMin)), float(mNumberMax));
        if (limited != v)
            mInput->value(uiUtils::float2String(limited, -1).c_str());
    } else {
        value.erase(size_t(c - 1), 1);
        mInput->value(value.c_str());
        mInput->position(c - 1, c - 1);
        unchanged = false;
    }
}

void qorUIInputField::collectText(bool done)
{
    if (mDone || !mInput)
        return;
    mCurrentText = mInput->value();
    mCursorPosition = mInput->position();
    if (auto master = mLayerMaster.lock())
        master->setNeedsDisplay();
    if (done)
        mDone = true;
    else
        mChanged = true;
    if (manageInputAction())
        mRunning = false;
    if (done || !mRunning) {
        if (mTextField) {
            mTextField->mEditing = false;
            mTextField->closeInput();
        }
        if (mCurrentText.empty())
            mCurrentText = mEmptyValue;
    }
    if (mTextField)
        mTextField->setText(mCurrentText);
}

std::string qorUIInputField::insertText(const std::string& action, const std::string& text)
{
    const size_t p = action.find("?*)");
    if (p == std::string::npos)
        return action;
    std::string out = action.substr(0, p);
    if (action.find("(?*)") == std::string::npos)
        out += ",";
    return out + Base64::encode(text) + ")";
}

bool qorUIInputField::manageInputAction()
{
    const bool wasDone = mDone;
    if (!mDone && !mChanged)
        return wasDone;
    auto master = mLayerMaster.lock();
    // Without a receiver the layer master queues nothing (it checks its callbacks).
    if (!master) {
        mDone = mChanged = false;
        return wasDone;
    }
    // A secret field with a receiver hands its text over directly: a typed password must
    // not pass through the action queue, where anyone reading actions would see it.
    if (mTextField && mTextField->mSecret && mTextField->mSecretReceiver) {
        auto receiver = mTextField->mSecretReceiver;
        const bool committed = mDone;
        mDone = mChanged = false;
        receiver(mCurrentText, committed);
        return wasDone;
    }
    const std::string action = mDone ? mReturnAction : mChangedAction;
    if (!action.empty() && master->instance())
        master->addDelayedAction(insertText(action, mCurrentText));
    mDone = mChanged = false;
    return wasDone;
}

void qorUIInputField::updateTextColor(const qorVector4& colour)
{
    if (sameColour(colour, mTextColor))
        return;
    mTextColor = colour;
    if (mInput) {
        mInput->color(flColour(mBackgroundColor));
        mInput->textcolor(flColour(mTextColor));
        mInput->cursor_color(flColour(mTextColor));
        mInput->redraw();
    }
}

void qorUIInputField_callback(Fl_Widget*, void* data)
{
    auto* field = static_cast<qorUIInputField*>(data);
    if (!field || !field->mRunning)
        return;
    bool unchanged = !field->textChanged();
    // While the keyboard focus moves to the field's window, FLTK takes the focus from the
    // field for a moment (the window's focus-out comes before its focus-in): that unfocus
    // must not end the edit before anything is typed. Only a focus that left the window
    // ends it.
    if (Fl::event() == FL_UNFOCUS && unchanged && field->windowHoldsKeyboard())
        return;
    // A multi-line field's text is collected when its edit ends.
    if (field->mMultiline)
        return;
    field->validateNumber(unchanged);
    field->collectText(unchanged);
}
