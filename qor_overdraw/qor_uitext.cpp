// Fonts and the text element.
#include "qor_overdraw/qor_uitext.h"

#include "app/runtime/qorRunFlags.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/secretText.h"
#include "foundation/HandyServices.h"
#include "foundation/logz.h"
#include "foundation/myXmlDoc.h"
#include "foundation/qorPathFormat.h"
#include "foundation/utils.h"
#include "qor_overdraw/kxInputManager.h"
#include "qor_overdraw/qorUIInputField.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qorUITerm.h"
#include "qor_overdraw/qor_uihelpers.h"
#include "qor_overdraw/uiBuilder.h"

#include <FL/Fl_Input_.H>
#include <FL/Fl_Window.H>
#include <FTGL/ftgl.h>
#include <GL/gl.h>

#include <algorithm>
#include <exception>
#include <sstream>
#include <map>

namespace {
// Loads and caches fonts by size and style, and uses them to lay out, paint and edit a text
// element. Text given to setText waits as pending until renderBase takes it over. renderTextField
// then picks a routine by alignment, which splits the text into cells in mCache for drawCells to
// paint; later frames repaint those cells until the geometry changes or setDirty(true) drops them.
// The selected font is shared through qorFont::mCurrentFont, so a font must be selected before the
// line height is read. Editing hands the text to an input window run by gFLTKManager, and the
// element paints no text while that window is up.
logz textlogs("UIText", "", true, "", 0);

// Each face name and the free face with the same metrics that stands in for it.
const std::map<std::string, std::vector<std::string>>& systemFaces()
{
    static const std::map<std::string, std::vector<std::string>> faces = {
        {"arial.ttf", {"liberation2/LiberationSans-Regular.ttf", "liberation/LiberationSans-Regular.ttf"}},
        {"arialbd.ttf", {"liberation2/LiberationSans-Bold.ttf", "liberation/LiberationSans-Bold.ttf"}},
        {"Arial Unicode.ttf", {"dejavu/DejaVuSans.ttf"}},
    };
    return faces;
}

} // namespace

// Owns its fonts: addFont puts a font here only after its setup succeeded, and callers just borrow
// the pointers.
std::vector<qorFont*> qorFont::mFonts;

namespace {
// The fonts live as long as the process; they are released with it (after the last
// window, so no GL call is made: pixmap fonts hold only glyph bitmaps).
struct FontTableRelease {
    // gFontTableRelease is defined after mFonts in the same source, so it is destroyed before it
    // and the vector is still alive here.
    ~FontTableRelease()
    {
        for (qorFont* font : qorFont::mFonts)
            delete font;
        // The table and the current font are emptied along with the fonts, so that code running
        // later in the shutdown finds no dangling pointers.
        qorFont::mFonts.clear();
        qorFont::mCurrentFont = nullptr;
    }
} gFontTableRelease;
} // namespace
qorFont* qorFont::mCurrentFont = nullptr;
bool qorFont::sKXClient = false;
// File names are appended to these entries as they stand, so an entry must end with a slash.
std::vector<std::string> qorFont::sSystemFontFolders = {"/usr/share/fonts/truetype/"};

qorFont::~qorFont() { delete mFont; }

std::string findPath4Font(const std::string& name)
{
    std::vector<std::string> candidates = {commonFolders::customViewerResourcesPath + "/" + name,
                                           commonFolders::customCalibratorResourcesPath + "/" + name};
    const auto& faces = systemFaces();
    for (const std::string& folder : qorFont::sSystemFontFolders) {
        candidates.push_back(folder + name);
        if (auto it = faces.find(name); it != faces.end())
            for (const std::string& file : it->second)
                candidates.push_back(folder + file);
    }
    for (const std::string& candidate : candidates)
        if (qorFileInfo(candidate).existsAsFile())
            return candidate;
    return "";
}

qorFont* qorFont::findFont(int size, bool bold, bool unicode)
{
    // setup stores a Unicode font as not bold, so the search must use the same key. Asking for
    // size 12, bold and Unicode looks for mBold == false; with the plain bold flag that font would
    // never be found and a new one would be loaded on each call.
    const bool key = bold && !unicode;
    for (qorFont* font : mFonts)
        if (font->mSize == size && font->mUnicode == unicode && font->mBold == key)
            return font;
    return nullptr;
}

qorFont* qorFont::findFace(const std::string& path, int size)
{
    for (qorFont* font : mFonts)
        if (font->mSize == size && font->mPath == path)
            return font;
    return nullptr;
}

// Makes the font current as well as returning it, loading it on first use. When loading fails the
// current font becomes null, and currentFontLineHeight falls back to its fixed value.
FTPixmapFont* qorFont::selectFont(int size, bool bold, bool unicode)
{
    if (qorFont* font = findFont(size, bold, unicode)) {
        mCurrentFont = font;
        return font->mFont;
    }
    mCurrentFont = addFont(size, bold, unicode);
    return mCurrentFont ? mCurrentFont->mFont : nullptr;
}

// Unlike selectFont this leaves mCurrentFont alone, so a font can be looked up without disturbing
// the one being drawn with. A font that fails to load is deleted and not remembered, so the next
// request tries again.
qorFont* qorFont::addFont(int size, bool bold, bool unicode)
{
    if (qorFont* font = findFont(size, bold, unicode))
        return font;
    textlogs.printf("Adding font for size=%d, bold=%d\n", size, bold ? 1 : 0);
    auto* font = new qorFont;
    if (font->setup(size, bold, unicode)) {
        mFonts.push_back(font);
        textlogs.printf("! Success adding font for size=%d, bold=%d\n", size, bold ? 1 : 0);
        return font;
    }
    delete font;
    textlogs.printf("! Failed adding font for size=%d, bold=%d\n", size, bold ? 1 : 0);
    return nullptr;
}

// Loads the face for a style; the fields take the requested values only once the file has opened.
// Bold selects its own face only when sKXClient is set and the text is not Unicode: bold size 12
// then gives arialbd.ttf, while with sKXClient off it gives "Arial Unicode.ttf".
bool qorFont::setup(int size, bool bold, bool unicode)
{
    std::string face = bold ? "arialbd.ttf" : "arial.ttf";
    if (!sKXClient || unicode)
        face = "Arial Unicode.ttf";
    // Comes last, so it overrides both choices above, for Unicode text too.
    if (qorUITextField::sBoldAsNormal4Unicode)
        face = "arialbd.ttf";
    ApplicationServices::appendLog("font.log", "qorFont::setup\n");
    std::string path = findPath4Font(face);
    // The chosen face may not be installed; the wide-coverage face is the last resort. If that is
    // missing too the path is empty, the font reports an error and setup returns false.
    if (path.empty())
        path = findPath4Font("Arial Unicode.ttf");
    ApplicationServices::appendLog("font.log", "FONT LOAD:%s\n", path.c_str());
    auto* font = new FTPixmapFont(path.c_str());
    if (font->Error() != 0) {
        ApplicationServices::appendLog("font.log", "*******************Failed to open font %s\n", path.c_str());
        textlogs.printf("*******************Failed to open font %s\n", path.c_str());
        delete font;
        mSize = 0;
        mBold = mUnicode = false;
        mFont = nullptr;
        return false;
    }
    textlogs.printf("*******************Selected font %s\n", path.c_str());
    mSize = size;
    // A font size is the em in UI pixels: the descriptions size their boxes for it (a
    // 150-pixel label column, 20-pixel combo rows) and the line height is size + 3. That is
    // 72 dots per inch, which is also what a first FaceSize call gives whatever resolution
    // it names (FTGL sets the character size with the resolution it held before, none).
    // At 120 the glyphs were 5/3 too large: labels cut at the left, combo texts below
    // their boxes.
    font->FaceSize(static_cast<unsigned>(size > 0 ? size : 0), 72);
    font->UseDisplayList(true);
    font->CharMap(ft_encoding_unicode);
    // Must stay the same expression as the key in findFont, or cached fonts are no longer found.
    mBold = bold && !unicode;
    mUnicode = unicode;
    // findFace compares this path, and startEditing hands it to the input window as its font name.
    mPath = path;
    mFont = font;
    return true;
}

// Depends on the font selected last, not on an element: size 12 gives 15. Call it after selectFont
// or resetFontSize, or it gives another element's line height.
int qorFont::currentFontLineHeight() { return mCurrentFont ? mCurrentFont->mSize + 3 : 14; }

// A tab becomes five spaces wherever it stands; the text is not aligned to tab stops. The
// renderers call this before measuring, so the widths and the cells include the spaces.
std::string replaceTabswithSpaces(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\t')
            out += "     ";
        else
            out += c;
    }
    return out;
}

// ---------------------------------------------------------------------------------------

bool qorUITextField::sBoldAsNormal4Unicode = false;

qorUITextField::qorUITextField(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> owner)
    : qorUIRender(master, std::move(owner))
{
    mRender2TextureCapable = true;
    // Written to the field directly: a new element has no cells to drop and needs no redraw
    // request yet.
    mDirty = sDefault2Texture;
    setEnableRender2Texture(sDefault2Texture);
}

qorUITextField::~qorUITextField() { term(); }

// Can run twice, once by the owner and again from the destructor: closeInput forgets the field it
// has scheduled for deletion, and releaseTextImages leaves its list empty.
void qorUITextField::term()
{
    closeInput();
    releaseTextImages();
    mFieldHeightItem.reset();
    termParts(mBackgroundBox);
    qorUIRender::term();
}

bool qorUITextField::check4Unicode(const std::string& text)
{
    // The bytes are read as unsigned because plain char may be signed, and then no byte would
    // compare as 0x80 or more. In UTF-8 such a byte occurs in every character outside ASCII.
    for (unsigned char c : text)
        if (c >= 0x80)
            return true;
    return false;
}

std::string qorUITextField::specialDecorationSubstitutionCheck(const std::string& text)
{
    std::string out = text;
    // Searching for an empty separator would match at position 0 and put " @ " in front of the
    // text, hence the test. Only the first occurrence is replaced.
    if (!ADAPT_SEPARATOR.empty())
        if (const size_t at = out.find(ADAPT_SEPARATOR); at != std::string::npos)
            out.replace(at, ADAPT_SEPARATOR.size(), " @ ");
    return out;
}

// Reads the element from its description node; a null node changes nothing. The order matters: the
// colours are read before the defaults derived from them, the background before
// checkAddBackground, and the box fields before updateBox.
void qorUITextField::updateProperties(xmlNodePtr node)
{
    if (!node)
        return;
    mId = stringProp(node, "id", "");
    // The encoded text wins; the plain attribute is used only when decoding gives nothing.
    mText = Base64::decode(stringProp(node, "text64", ""));
    if (mText.empty())
        mText = stringProp(node, "text", "");
    mVisible = boolProp(node, "visible", true);
    mEditable = boolProp(node, "editable", false);
    mNumber = boolProp(node, "number", false);
    mNumberMin = intProp(node, "numberMinValue", -200000, 1);
    mNumberMax = intProp(node, "numberMaxValue", 200000, 1);
    mMultiline = boolProp(node, "multiline", false);
    mNative = boolProp(node, "native", false) || mMultiline;
    mTopmost = boolProp(node, "topmost", false);
    mSecret = boolProp(node, "secret", false);
    mMaximumCount = intProp(node, "maximumCount", 5000, 1);
    mEmptyValue = stringProp(node, "emptyValue", "");
    mEditCallback = stringProp(node, "editCallback", "");
    mChangedCallback = stringProp(node, "changedCallback", "");
    mColor = colorProp(node, "color", {1, 1, 1, 1});
    // Without the attribute the default is the element's present spacing, not a fixed number as
    // for the other sizes.
    mSpacing = intPropScaled(node, "spacing", uiScaler::reverseScaleValue(mSpacing), 1);
    mCornerSize = intPropScaled(node, "cornerSize", 0, 1);
    mFontSize = intPropScaled(node, "fontSize", 12, 1);
    mWeight = stringProp(node, "weight", "bold");
    mAlign = stringProp(node, "align", "left");
    mCenterVertically = boolProp(node, "centerVertically", true);
    setTooltip(stringProp(node, "tooltip", ""), stringProp(node, "tooltipPos", ""));
    mEndl = boolProp(node, "endl", false);
    mOpaqueTexture = boolProp(node, "background", false);
    mHasBackground = mOpaqueTexture;
    mBackgroundColor = colorProp(node, "backgroundColor", {1, 1, 1, 1});
    mBackgroundMargin = intPropScaled(node, "backgroundMargin", 2, 1);
    // Defaults to the background colour, which checkAddBackground takes to mean that neither a
    // border nor a shadow is wanted.
    mBorderColor = colorProp(node, "borderColor", mBackgroundColor);
    // Half the brightness of the text colour at the same alpha: {1, 1, 1, 1} gives {0.5, 0.5, 0.5,
    // 1}. mColor must have been read by now.
    mDisabledColor = colorProp(node, "disabledColor", {mColor.x / 2, mColor.y / 2, mColor.z / 2, mColor.w});
    mBorderSize = intPropScaled(node, "borderSize", 2, 1);
    mShadowSize = intPropScaled(node, "shadowSize", 0, 1);
    mMasked = boolProp(node, "secret", false);
    // Can only switch the texture off. Multiline, editable and number fields go without one unless
    // the node says notexture="false", and even that does not switch it back on.
    if (boolProp(node, "notexture", mMultiline || mEditable || mNumber))
        setEnableRender2Texture(false);

    // The weight is part of the font key, so it has to be settled here before the text is measured
    // or drawn.
    mUnicode = check4Unicode(mText);
    if (mUnicode)
        mWeight = "normal";
    checkAddBackground();
    qorRect parent = getParentBoxRect();
    mBox.mMargin = mSpacing;
    mBox.mX = stringProp(node, "x", "");
    mBox.mY = stringProp(node, "y", "");
    mBox.mW = stringProp(node, "width", "");
    mBox.mH = stringProp(node, "height", "");
    updateBox(parent, true);
    setDirty(true);
}

// Builds the rectangle behind the text from the values just read, ending the previous one first so
// that repeated updates do not pile up. Without a master or the background attribute nothing is
// created.
void qorUITextField::checkAddBackground()
{
    auto master = mLayerMaster.lock();
    if (!master || !mOpaqueTexture)
        return;
    if (mBackgroundBox)
        mBackgroundBox->term();
    mBackgroundBox = std::make_shared<qorUIObjectRect>(master, nullptr);
    mBackgroundBox->mLayer = master->findUIObjects();
    mBackgroundBox->setOpacity(mOpacity);
    mBackgroundBox->mBorderWidth = mBorderSize;
    mBackgroundBox->mCornerSize = static_cast<float>(mCornerSize);
    mBackgroundBox->mShadowSize = static_cast<float>(mShadowSize);
    const qorVector4& b = mBorderColor;
    const qorVector4& f = mBackgroundColor;
    if (b.x == f.x && b.y == f.y && b.z == f.z && b.w == f.w) {
        mBackgroundBox->mBorderWidth = 0;
        mBackgroundBox->mShadowSize = 0;
    }
}

// Stores the text as pending; renderBase moves it into mText, so a render never sees it change
// halfway. The comparison is with the newest text: if "b" is pending over "a", setting "b" again
// does nothing, while setting "a" still replaces it.
void qorUITextField::setText(const std::string& text)
{
    const std::string& current = mTextPending ? mPendingText : mText;
    if (text == current)
        return;
    // getLinesCount("") counts the lines of mText. The callback runs only when the new text needs
    // more lines than that, and before the new text is stored.
    if (mFieldHeightCallback && getLinesCount("") < getLinesCount(text))
        mFieldHeightCallback(mFieldHeightItem);
    mPendingText = text;
    mTextPending = true;
    // Only ever switches Unicode on; going back to ASCII text keeps the Unicode font until
    // updateProperties runs again.
    if (check4Unicode(text)) {
        mUnicode = true;
        mWeight = "normal";
    }
    setDirty(true);
}

// True throws away the laid-out cells, which is how a change of text or font reaches the screen,
// as checkCache does not compare those. False keeps the cells. Either way a redraw is requested.
void qorUITextField::setDirty(bool dirty)
{
    if (dirty)
        clearCells();
    mDirty = dirty;
    if (auto master = mLayerMaster.lock())
        master->setNeedsDisplay();
}

void qorUITextField::setEnable(bool on)
{
    mEnabled = on;
    setDirty(true);
}

void qorUITextField::setOpacity(int opacity)
{
    mOpacity = opacity;
    if (opacity != 0 && mEditField && mEditField->window())
        mEditField->window()->show();
}

// The box grown by the background margin on each side: with a margin of 2, a box from 100 to 200
// gives 98 to 202, so the width becomes 104. The braces fill top, left, bottom, right.
qorRect qorUITextField::getRect()
{
    const qorRect& r = mBox.mAbsolute;
    const float m = static_cast<float>(mBackgroundMargin);
    const float top = static_cast<float>(r.top) - m, left = static_cast<float>(r.left) - m;
    const float height = static_cast<float>(r.bottom - r.top) + 2 * m;
    const float width = static_cast<float>(r.right - r.left) + 2 * m;
    return {top, left, top + height, left + width};
}

bool qorUITextField::contains(qorViewPoint p) { return qorUIRender::contains(p); }

// Returns whether the press was used. A press outside, a release, or a press on a hidden, disabled
// or read-only element that is not being edited returns false, so it can go on to others.
bool qorUITextField::mousePressed(bool down, qorViewPoint point)
{
    if (!isVisible() || !isEnabled())
        return false;
    if (!down || !contains(point))
        return false;
    if (mEditField) {
        if (mEditing) {
            mEditField->mFocusRequested = true;
            getCursorPosition(point);
        } else {
            gFLTKManager.endActivesEditingExcept(mEditField);
        }
    }
    // Done before startEditing, which writes mCursorPosition into the description of the input so
    // that the caret opens where the user pressed.
    if (mEditable)
        getCursorPosition(point);
    if (mEditing)
        return true;
    if (!mEditable)
        return false;
    startEditing(0);
    return true;
}

// Turns a point into a byte offset in the text by way of the cells of the last layout: first the
// line, then the character. Without cells the result is 0. The position is remembered and also
// given to a live input.
int qorUITextField::getCursorPosition(qorViewPoint point)
{
    const qorRect d = getRect();
    const float lx = point.x - float(d.left + mBackgroundMargin);
    const float ly = point.y - float(d.top);
    int result = 0;
    if (!mCache.cells.empty()) {
        const auto& cells = mCache.cells;
        const float lineHeight = cells.front().lineHeight;
        int line = lineHeight > 0 ? int(ly / lineHeight + 0.49f) : 0;
        if (line < 0 || line >= int(cells.size()))
            line = int(cells.size()) - 1;
        int start = 0;
        for (int i = 0; i < line; ++i)
            start += int(cells[size_t(i)].text.size()) + 1;
        const std::string& t = cells[size_t(line)].text;
        const int n = std::max<int>(int(t.size()), 1);
        // The default when no prefix reaches the point: for a line of five bytes j is 4, so the
        // result is start + 5, the end of the line.
        int j = n - 1;
        for (int k = 1; k < n; ++k) {
            const float advance = cells[size_t(line)].font
                                      ? getStringLengthW(cells[size_t(line)].font, t.substr(0, size_t(k)), mUnicode)
                                      : 0.0f;
            if (advance - 0.36f * float(k - 1) >= lx) {
                j = k - 1;
                break;
            }
        }
        result = start + j + 1;
    }
    mCursorPosition = result;
    textlogs.printf("Cursor Position in field (pox=%f,posy=%f) (boxx=%f,boxy=%f)\n", point.x, point.y, d.left, d.top);
    // Position and mark are the same, so the caret moves without selecting text.
    if (mEditField && mEditField->input())
        mEditField->input()->position(result, result);
    return result;
}

qorOSWindow* qorUITextField::appOSWindow()
{
    // The owner of the master writes its OS window's address there.
    auto master = mLayerMaster.lock();
    return master ? reinterpret_cast<qorOSWindow*>(master->mOSWindow) : nullptr;
}

void qorUITextField::setTextColor(const qorVector4& colour)
{
    mColor = colour;
    if (mEditField)
        mEditField->updateTextColor(colour);
}

namespace {
// Scales components of 0 to 1 up to 255 without rounding, so 0.5 is written as 127.5. Alpha is
// left out.
std::string rgbText(const qorVector4& c)
{
    std::ostringstream out;
    out << "rgb(" << c.x * 255 << "," << c.y * 255 << "," << c.z * 255 << ")";
    return out.str();
}
} // namespace

// Opens an input window over the element. During a running edit it only logs; if a field is left
// over from an ended edit, it closes that one and returns, and the next call opens a new one.
void qorUITextField::startEditing(float offsetY)
{
    const double left = mBox.mAbsolute.left, top = mBox.mAbsolute.top + offsetY;
    if (mEditing && mEditField) {
        textlogs.printf("startEditing (Already Editing), cursorPosition=%d,mBox=%f,%f\n", mCursorPosition, left, top);
        return;
    }
    textlogs.printf("startEditing, cursorPosition=%d,mBox=%f,%f\n", mCursorPosition, left, top);
    if (mEditField) {
        textlogs.printf("startEditing, field already created!\n");
        closeInput();
        return;
    }
    gFLTKManager.closeActives();
    auto master = mLayerMaster.lock();
    auto self = std::static_pointer_cast<qorUITextField>(weak_from_this().lock());
    // The element keeps only a borrowed pointer: gFLTKManager gets the field for creation here and
    // for deletion in closeInput, so it must not be deleted directly.
    auto* field = new qorUIInputField(master, self);
    mNative = true;

    qorVector4 background{127.0f / 255, 127.0f / 255, 127.0f / 255, 1};
    // Without a background of its own the element takes the colour of its owner, so that the
    // window blends in; with neither, the mid grey above remains.
    if (mHasBackground)
        background = mBackgroundColor;
    else if (auto owner = mOwner.lock())
        background = owner->mColor;
    const qorVector4 selection{127.0f / 255, 127.0f / 255, 127.0f / 255, 1};
    // inputPlace reads this offset, so it must be set first; it is kept so that updateBox can
    // place the window again later.
    mEditOffsetY = offsetY;
    const auto [x, y, width, height] = inputPlace();
    // The input draws the typed text in the face file the element paints its text with (its
    // size and weight), so the text keeps its shape and width while it is edited.
    const qorFont* face = qorFont::addFont(mFontSize, mWeight == "bold", mUnicode);
    const std::string fontName = face ? face->mPath : std::string(mWeight == "bold" ? "helvetica_bold" : "helvetica");
    // The builder writes no id: the field's id stays empty.
    std::string xml = uiBuilder().buildInputFieldObject(
        "", mNumber, mMultiline, mTopmost, x, y, width, height, Base64::encode(text()), mMaximumCount, mNumberMin,
        mNumberMax, mEmptyValue, mCursorPosition, true, fontName, mFontSize, rgbText(background), rgbText(mColor),
        rgbText(selection), mEditCallback, mChangedCallback, mSecret);
    field->setData(xml);
    // The description carries the text, merely Base64-encoded, so for a secret field the local
    // string is wiped once setData has had it.
    if (mSecret)
        wipeSecret(xml);
    mEditField = field;
    gFLTKManager.scheduleFLCreation(field);
    // False keeps the cells, which getCursorPosition still needs for presses during the edit, and
    // requests the redraw in which the element stops painting its own text.
    setDirty(false);
    mEditing = true;
}

// Gives x, y, width and height in whole pixels. With a margin of 2 and no offset, a box from (100,
// 40) to (200, 60) gives 98, 40, 104, 21: sideways the margin is included, while the top is that
// of the box itself.
std::array<int32_t, 4> qorUITextField::inputPlace()
{
    // The line is painted from the left of the drawing rectangle (the box less the background
    // margin), and the input draws its line from its window's left: the window spans the
    // drawing rectangle's width, so the typed text starts where the committed text does.
    const qorRect& b = mBox.mAbsolute;
    const qorRect d = getRect();
    return {int32_t(d.left), int32_t(b.top + mEditOffsetY), int32_t(d.right - d.left), int32_t(b.bottom - b.top + 1)};
}

bool qorUITextField::updateBox(qorRect& parentRect, bool force)
{
    const bool moved = qorUIRender::updateBox(parentRect, force);
    // The input window was placed over the element as it stood when the edit began: a layout
    // that moves the element afterwards (a bar laid out again once an image is set up, a list
    // scrolled) takes the window along, so that the typed text stays over the field.
    if (moved && mEditing) {
        lockEditField();
        // Tested separately from mEditing, which can stay true after the field is gone until the
        // next renderBase clears it.
        if (mEditField) {
            const auto [x, y, width, height] = inputPlace();
            mEditField->moveTo(x, y, width, height);
        }
        unlockEditField();
    }
    return moved;
}

// While an input is live its content is newer than the element's text, which receives it only when
// the edit is collected.
std::string qorUITextField::editedText() const
{
    if (mEditing && mEditField && mEditField->input())
        return mEditField->input()->value();
    return text();
}

int qorUITextField::editedCursor() const
{
    if (mEditing && mEditField && mEditField->input())
        return mEditField->input()->position();
    return mCursorPosition;
}

// Ends the edit, taking over the typed text unless discard is set. The text must be collected
// before closeInput, which drops the pointer and schedules the field for deletion. Without a
// running edit it does nothing.
void qorUITextField::endEditing(bool discard)
{
    if (!mEditing)
        return;
    if (mEditField && !discard)
        mEditField->collectText(true);
    closeInput();
    mEditing = false;
    setDirty(true);
}

// Forgets the field before scheduling its deletion, so nothing here can reach it afterwards.
// mEditing is left as it is; endEditing or the next renderBase clears it.
void qorUITextField::closeInput()
{
    if (!mEditField)
        return;
    qorUIInputField* field = mEditField;
    mEditField = nullptr;
    gFLTKManager.scheduleFLDeletion(field);
}

void qorUITextField::resetFontSize() { qorFont::selectFont(mFontSize, mWeight == "bold", mUnicode); }

// Estimates how many lines a text takes in the element's width; an empty argument means mText. It
// divides pixel widths and does not look at word boundaries, so the count can differ from the
// lines renderLeftAligned makes. It also makes the element's font the current one.
int qorUITextField::getLinesCount(const std::string& textIn)
{
    const std::string text = textIn.empty() ? mText : textIn;
    std::vector<std::string> segments;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            segments.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    // A newline at the end adds no line: "a\n" counts as one segment, "a\nb" as two.
    if (start < text.size())
        segments.push_back(text.substr(start));

    FTPixmapFont* font = qorFont::selectFont(mFontSize, mWeight == "bold", mUnicode);
    if (!font)
        return 0;
    const qorRect& r = mBox.mAbsolute;
    const int room = static_cast<int>((r.right - r.left) - 2.0 * mSpacing);
    int lines = 0;
    for (const std::string& segment : segments) {
        // An element narrower than twice its spacing has no room at all: rather than
        // dividing by it, each segment takes one line.
        if (room <= 0) {
            ++lines;
            continue;
        }
        const int o =
            static_cast<int>(getStringLengthW(font, segment, mUnicode)) + static_cast<int>(segment.size()) - 1;
        // Division rounded up: with a room of 100, a width of 250 gives 2 + 1 = 3 lines and 200
        // gives exactly 2. An empty segment has o = -1, which gives 0 + 1, so a blank line still
        // counts.
        lines += o / room + ((o % room != 0 || o == 0) ? 1 : 0);
    }
    return lines;
}

void qorUITextField::renderBase()
{
    if (mTextPending) {
        mText = mPendingText;
        mPendingText.clear();
        mTextPending = false;
    }
    mMutex.lock(false, "renderBase");
    resetFontSize();
    renderTextField();
    // The field may have been closed or disabled since the last frame. As this comes after the
    // drawing, the element's own text returns with the next render.
    if (mEditing && (!mEditField || !mEditField->isEnabled()))
        mEditing = false;
    mMutex.unlock("renderBase");
}

void qorUITextField::renderTextField()
{
    if (!isVisible())
        return;
    FTPixmapFont* font = qorFont::selectFont(mFontSize, mWeight == "bold", mUnicode);
    if (!font)
        return;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Substitution and masking change this copy only; mText keeps the real text.
    std::string s = specialDecorationSubstitutionCheck(mText);
    if (mMasked)
        for (char& c : s)
            if (static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) <= 0x7f)
                c = '*';
    const qorRect d = getRect();
    float x = static_cast<float>(d.left);
    const float width = static_cast<float>(d.right - d.left);
    const float height = static_cast<float>(d.bottom - d.top);
    const float f = static_cast<float>(font->FaceSize());
    // Relies on the selectFont call above having made this element's font the current one. addCell
    // stores the value in each cell for getCursorPosition.
    mLineHeight = static_cast<float>(qorFont::currentFontLineHeight());
    float y = mCenterVertically ? static_cast<float>(d.top) + (height - f) * 0.5f : static_cast<float>(d.top);

    if (mOpaqueTexture && mBackgroundBox) {
        const float a = mOpacity / 255.0f;
        const float m = static_cast<float>(mBackgroundMargin);
        // Copies, because scaling the members by the opacity would make the background fainter
        // with each frame.
        qorVector4 body = mBackgroundColor, border = mBorderColor;
        body.w *= a;
        border.w *= a;
        mBackgroundBox->renderBox({y - m, x - m, y - m + height + 2 * m, x - m + width + 2 * m}, body, border,
                                  0.75f * body.w, static_cast<float>(mCornerSize), static_cast<float>(mShadowSize), 7);
    }
    const float lineTop = mAlign == "centerBoth" ? y + ((height - mLineHeight) + font->Descender()) * 0.5f : y;
    // Computed before the early return below, so the baseline is also up to date while the input
    // window shows the text. The shift comes from the last drawCells.
    mFirstBaseline = lineTop + font->Ascender() + mBaselineShift;
    // While its input window is up, the window shows the text: the element paints its
    // background only, so nothing of its own line (in its own font) shows beside the window.
    if (s.empty() || (mEditing && mEditField))
        return;
    const qorVector4& c = mEnabled ? mColor : mDisabledColor;
    glColor4f(c.x, c.y, c.z, mOpacity / 255.0f);
    const float spacing = static_cast<float>(mSpacing);
    if (mAlign == "left" || mAlign == "relative")
        renderLeftAligned(s, x, y, width, height, spacing, font);
    else if (mAlign == "right")
        renderRightAligned(s, x, y, width, height, spacing, font);
    else if (mAlign == "center")
        renderCenterAligned(s, x, y, width, height, spacing, font);
    else if (mAlign == "centerBoth") {
        // The renderers move the coordinates they are given, so they need a variable they can
        // change.
        float yy = lineTop;
        renderCenterAligned(s, x, yy, width, height, spacing, font);
    }
}

// Repaints the cells of the last layout if they still fit, and returns whether it did. Position,
// size, spacing and viewport size are compared, but not text or font, whose changes must go
// through setDirty(true). On false the new geometry is already stored, and the caller has to add
// cells and draw them.
bool qorUITextField::checkCache(float x, float y, float width, float height, float spacing)
{
    const qorViewport* vp = viewport();
    const qorRect v = vp->mViewport;
    textRenderCache& k = mCache;
    if (k.x != x || k.y != y || k.width != width || k.height != height || k.spacing != spacing ||
        k.viewport.right - k.viewport.left != v.right - v.left ||
        k.viewport.bottom - k.viewport.top != v.bottom - v.top) {
        clearCells();
        k.x = x;
        k.y = y;
        k.width = width;
        k.height = height;
        k.spacing = spacing;
        k.viewport = v;
    }
    if (k.cells.empty())
        return false;
    qorApplyViewport(*viewport());
    drawCells();
    return true;
}

// Records one line with its place in the viewport converted to the range -1 to 1, counted upwards.
// In a viewport 800 by 600 at the origin, px = 200 gives x = -0.5; py = 100 with an ascender of 12
// gives (600 - 112) * 2 / 600 - 1, about 0.63. checkCache must have set the cached viewport
// before.
void qorUITextField::addCell(const std::string& text, float px, float py, FTPixmapFont* font)
{
    textRenderCell cell;
    const qorRect& v = mCache.viewport;
    const double vw = v.right - v.left, vh = v.bottom - v.top;
    cell.text = text;
    cell.viewport = v;
    cell.penX = px;
    cell.penY = py;
    cell.zoom = 1;
    cell.lineHeight = mLineHeight;
    cell.font = font;
    // A viewport without any width or height would mean dividing by zero, so the middle is used
    // instead.
    cell.rasterX = static_cast<float>(vw != 0 ? (px - v.left) * 2.0 / vw - 1.0 : 0.0);
    cell.rasterY = static_cast<float>(vh != 0 ? (vh - (font->Ascender() + (py - v.top))) * 2.0 / vh - 1.0 : 0.0);
    mCache.cells.push_back(cell);
}

// Paints the cells from textures, falling back to glyph by glyph drawing. Both matrices are reset
// so that the raster positions of addCell apply unchanged; the caller must have applied the
// viewport already.
void qorUITextField::drawCells()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Holds pointers into mCache.cells, so no cell may be added or removed before the last loop is
    // done.
    std::vector<const textRenderCell*> direct;
    {
        // The inner scope ends the painter before the direct cells are drawn below.
        qorTextImagePainter painter;
        for (textRenderCell& cell : mCache.cells) {
            if (!cell.font)
                continue;
            if (cell.direct || cell.zoom != 1) {
                direct.push_back(&cell);
                continue;
            }
            float wx = 0, wy = 0;
            if (!painter.windowPosition(cell.rasterX, cell.rasterY, wx, wy))
                continue;
            // The raster position is the line's baseline, counted upwards in the window.
            if (&cell == &mCache.cells.front()) {
                // Only the first cell sets the baseline: the shift is the difference between its
                // exact window height and the whole pixel that height is assigned to.
                mBaselineShift = wy - qorTextImage::wholePixelOf(wy);
                mFirstBaseline = cell.penY + cell.font->Ascender() + mBaselineShift;
            }
            const float px = qorTextImage::phaseOf(wx), py = qorTextImage::phaseOf(wy);
            // An image suits one font, one text and one sub-pixel position. If a line moved by a
            // fraction of a pixel, its old image goes to the spares, where another cell may still
            // pick it up.
            if (!cell.image.matches(cell.font, cell.text, px, py)) {
                if (cell.image.made)
                    mSpareImages.push_back(std::move(cell.image));
                cell.image = qorTextImage{};
                // Spares are tried before a new texture is made. After setDirty(true) the cells
                // are new but their lines are often the same, so most redraws need no new
                // textures.
                const auto spare = std::find_if(mSpareImages.begin(), mSpareImages.end(), [&](const qorTextImage& i) {
                    return i.matches(cell.font, cell.text, px, py);
                });
                if (spare != mSpareImages.end()) {
                    cell.image = std::move(*spare);
                    mSpareImages.erase(spare);
                } else if (!cell.image.make(cell.font, cell.text, px, py)) {
                    textlogs.printf("Text drawn glyph by glyph: no texture for \"%s\"\n", cell.text.c_str());
                    cell.image.release();
                    // Remembered in the cell, so later frames go straight to direct drawing until
                    // the layout is made again.
                    cell.direct = true;
                    direct.push_back(&cell);
                    continue;
                }
            }
            painter.paint(cell.image, wx, wy);
        }
    }
    // What no cell has claimed by now is out of date. Releasing it here, in the middle of drawing,
    // keeps the spares from growing from frame to frame.
    for (qorTextImage& spare : mSpareImages)
        spare.release();
    mSpareImages.clear();
    for (const textRenderCell* cell : direct) {
        try {
            glRasterPos2f(cell->rasterX, cell->rasterY);
            glPixelZoom(1, cell->zoom);
            cell->font->Render(cell->text.c_str(), -1, FTPoint(), FTPoint(), FTGL::RENDER_ALL);
        } catch (const std::exception&) {
            textlogs.printfRed("%s%s\n", "Exception rendering ", cell->text.c_str());
        }
    }
}

// The images move to the spares instead of being released, so that the next drawCells can reuse
// them, and setDirty can call this outside drawing.
void qorUITextField::clearCells()
{
    for (textRenderCell& cell : mCache.cells)
        if (cell.image.made)
            mSpareImages.push_back(std::move(cell.image));
    mCache.cells.clear();
}

void qorUITextField::releaseTextImages()
{
    clearCells();
    bool any = false;
    for (const qorTextImage& image : mSpareImages)
        any = any || image.texture != qorTextImage::kNone;
    // While printing the textures of the view must survive: the names are only forgotten.
    const bool keep = any && qorRunFlags::dontDeleteTexturesFlagSet();
    for (qorTextImage& image : mSpareImages)
        if (!keep)
            image.release();
    mSpareImages.clear();
}

// Breaks the text into lines that fit the width, at newlines, at spaces or within a long word, and
// adds one cell for each. Lines that do not fit the height are left out.
void qorUITextField::renderLeftAligned(std::string s, float& x, float& y, float width, float height, float spacing,
                                       FTPixmapFont* font)
{
    s = replaceTabswithSpaces(s);
    if (checkCache(x, y, width, height, spacing))
        return;
    const float x0 = x, y0 = y;
    float cx = x0, cy = y0;
    const float lineHeight = static_cast<float>(qorFont::currentFontLineHeight());
    size_t pos = 0;
    bool first = true;
    bool done = false;
    while (!done) {
        // The first line is laid out even if the element is too low for it. With a height of 40
        // and lines of 15, the second line ends at 30 and fits; a third would end at 45, so the
        // layout stops.
        if (!first && (cy - y0) + lineHeight > height)
            break;
        first = false;
        std::string buffer;
        size_t lastSpace = 0;
        bool hasSpace = false;
        bool lineDone = false;
        while (!lineDone) {
            if (pos >= s.size()) {
                addCell(buffer, cx, cy, font);
                done = true;
                break;
            }
            const char c = s[pos];
            const unsigned char uc = static_cast<unsigned char>(c);
            // Bytes from 0x80 up are given width 0, so a break comes only at an ASCII character
            // and a multi-byte UTF-8 character is not cut in two.
            const float w = (uc >= 1 && uc <= 127) ? getStringLengthW(font, buffer, mUnicode) : 0.0f;
            if (c == '\n' || c == '\0') {
                addCell(buffer, cx, cy, font);
                if (c == '\n') {
                    cy += lineHeight;
                    cx = x0;
                }
                ++pos;
                lineDone = true;
                break;
            }
            if (c == ' ') {
                lastSpace = buffer.size();
                hasSpace = true;
            }
            buffer += c;
            if (w + 2 * spacing > width) {
                // The buffer already holds the character at pos, hence the + 1. With "hello wor"
                // in the buffer and pos at 8, the line started at 8 + 1 - 9 = 0; the last space is
                // at 5, so "hello" becomes the cell and the next line starts at 6, with the space
                // dropped.
                const size_t lineStart = pos + 1 - buffer.size();
                // A space at the very start does not count, as breaking there would add an empty
                // line.
                if (hasSpace && lastSpace > 0) {
                    addCell(buffer.substr(0, lastSpace), cx, cy, font);
                    pos = lineStart + lastSpace + 1;
                } else if (buffer.size() == 1) {
                    addCell(buffer, cx, cy, font);
                    pos = lineStart + 1;
                } else {
                    addCell(buffer.substr(0, buffer.size() - 1), cx, cy, font);
                    // This is the index of the character just left out of the cell, so it begins
                    // the next line.
                    pos = lineStart + buffer.size() - 1;
                }
                cx = x0;
                cy += lineHeight;
                lineDone = true;
                break;
            }
            ++pos;
        }
    }
    qorApplyViewport(*viewport());
    drawCells();
    x = cx;
    y = cy;
}

// Puts the text on a single line against the right edge. If it is too wide, characters are dropped
// from the front until the rest fits, so the end of the text stays visible. x moves on by the full
// width whether or not the cache was used.
void qorUITextField::renderRightAligned(std::string s, float& x, float& y, float width, float height, float spacing,
                                        FTPixmapFont* font)
{
    s = replaceTabswithSpaces(s);
    if (checkCache(x, y, width, height, spacing)) {
        x += width;
        return;
    }
    const float room = width - 2 * spacing;
    std::string shown = s;
    float w = getStringLengthW(font, s, mUnicode);
    if (w > room && s.size() >= 2) {
        bool found = false;
        for (size_t i = 1; i < s.size(); ++i) {
            const std::string tail = s.substr(i);
            const float tw = getStringLengthW(font, tail, mUnicode);
            if (tw <= room) {
                shown = tail;
                w = tw;
                found = true;
                break;
            }
        }
        if (!found) {
            // Not even the last character fits: show that one, still the end of the text.
            shown = s.substr(s.size() - 1);
            w = getStringLengthW(font, shown, mUnicode);
        }
    }
    // With x = 10, a width of 100, a spacing of 4 and text 30 wide, the line starts at 76 and ends
    // at 106, the spacing short of the right edge at 110.
    addCell(shown, x + width - spacing - w, y, font);
    qorApplyViewport(*viewport());
    drawCells();
    x += width;
}

void qorUITextField::renderCenterAligned(std::string s, float& x, float& y, float width, float height, float spacing,
                                         FTPixmapFont* font)
{
    s = replaceTabswithSpaces(s);
    const float room = width - 2 * spacing;
    const float w = getStringLengthW(font, s, mUnicode);
    // Text too wide to centre is wrapped from the left instead. This is decided before the cache
    // is consulted, as renderLeftAligned does its own cache check and a second one here would
    // paint cached lines without going through it.
    if (w > room) {
        renderLeftAligned(s, x, y, width, height, spacing, font);
        return;
    }
    if (checkCache(x, y, width, height, spacing)) {
        x += width;
        return;
    }
    addCell(s, x + (room - w) * 0.5f, y, font);
    qorApplyViewport(*viewport());
    drawCells();
    x += width;
}
