// Tooltip items: XML text laid out in fields, a box with border and shadow, and placement
// beside a target item.
#include "qor_overdraw/qorTooltip.h"

#include "foundation/myXmlDoc.h"
#include "qor_overdraw/qorBoxPainting.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_uihelpers.h"
#include "qor_overdraw/qor_uiobjects.h"
#include "qor_overdraw/qor_uitext.h"

#include <FTGL/ftgl.h>
#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Shown in place of text that gives no document.
constexpr const char* kUnreadableText = "<root><textField text='ERROR PARSING TEXT'/></root>";

// The caller owns the result and must free it. Empty text gives null, and so does a document
// without a root element, so a non-null result has a root to read.
xmlDocPtr parseText(const std::string& text)
{
    xmlDocPtr doc =
        text.empty() ? nullptr : readOutsideXml(text.data(), text.size(), "UTF-8", kXmlParseRecoverOptions, "tooltip");
    if (doc && !xmlDocGetRootElement(doc)) {
        xmlFreeDoc(doc);
        doc = nullptr;
    }
    return doc;
}

// `present` tells a missing attribute from an empty one, as both come back as "". xmlGetProp
// returns an allocated string, which is copied and then freed here.
std::string attribute(xmlNodePtr node, const char* name, bool& present)
{
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    present = value != nullptr;
    if (!value)
        return "";
    std::string out(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return out;
}

std::string attribute(xmlNodePtr node, const char* name)
{
    bool present = false;
    return attribute(node, name, present);
}

float advance(FTPixmapFont* font, const std::string& text) { return getStringLengthW(font, text, false); }

// Draws a run at the raster position under a projection that turns y over: the glyphs'
// rows go downwards. The font places each glyph's picture by the part of it below the
// baseline, which, drawn downwards, would lift that glyph by twice that part above its
// neighbours (the round foot of a 0 above a 1): each glyph is drawn on its own, lowered by
// it. Pen positions include the kerning with the glyph before.
void renderTurnedOver(const char* text, FTPixmapFont* font)
{
    glPixelZoom(1, -qorLayer::sReverseZoom);
    const std::string run(text);
    for (size_t start = 0; start < run.size();) {
        // Takes one whole UTF-8 character: continuation bytes have the top bits 10, so the bytes
        // C3 A9 31 split into a two-byte character and "1".
        size_t end = start + 1;
        while (end < run.size() && (static_cast<unsigned char>(run[end]) & 0xC0) == 0x80)
            ++end;
        const std::string glyph = run.substr(start, end - start);
        // The advance up to and including this glyph, less the glyph's own, is where it starts. If
        // "AV" advances 13 and "V" alone 8, the V is placed at 5, kerning included.
        const float pen = font->Advance(run.substr(0, end).c_str()) - font->Advance(glyph.c_str());
        // Rounds away from the baseline: a lowest point of -0.3 gives 1 pixel below it.
        const float below = -std::floor(font->BBox(glyph.c_str()).Lower().Yf());
        font->Render(glyph.c_str(), -1, FTPoint(pen, 2 * below), FTPoint(), FTGL::RENDER_ALL);
        start = end;
    }
    // Later runs expect the upright zoom, so the sign is turned back.
    glPixelZoom(1, qorLayer::sReverseZoom);
}

} // namespace

qorTooltip::qorTooltip(std::weak_ptr<qorLayerMaster> master) : qorLayerItem(std::move(master))
{
    mColor = {1, 1, 1, 1};
}

// Frees the document if term() was not called before. A second run is harmless to it, since
// freeDoc() leaves a null pointer behind.
qorTooltip::~qorTooltip() { qorTooltip::term(); }

void qorTooltip::freeDoc()
{
    if (mTextDoc)
        xmlFreeDoc(mTextDoc);
    mTextDoc = nullptr;
}

void qorTooltip::term()
{
    qorLayerItem::term();
    freeDoc();
}

// Sets no target, so managePosition() leaves the place to whoever calls setPos().
bool qorTooltip::init(qorRect textBox)
{
    mTextBox = textBox;
    return true;
}

bool qorTooltip::init(const std::shared_ptr<qorLayerItem>& target, qorRect textBox, bool followsTarget)
{
    // The target is held weakly: the tooltip does not keep it alive, and once it is gone the box
    // stays where it last was.
    mTarget = target;
    mTextBox = textBox;
    mFollowsTarget = followsTarget;
    mTemporaryShow = false;
    return true;
}

// The old document is freed before the new one replaces it. Text that cannot be read still yields
// a box, with the error message in it, while mText keeps the text as given.
void qorTooltip::setText(const std::string& text)
{
    freeDoc();
    mText = text;
    mTextDoc = parseText(text);
    if (!mTextDoc)
        mTextDoc = parseText(kUnreadableText);
}

// Lets the document set the box size, but only when both attributes are there; otherwise the box
// from init() stays. boxWidth='200' with boxHeight='80' gives top 0, left 0, bottom 80, right 200,
// so any earlier offset is dropped. A value that is not a number counts as 0.
void qorTooltip::initTextBox()
{
    xmlNodePtr root = mTextDoc ? xmlDocGetRootElement(mTextDoc) : nullptr;
    if (!root)
        return;
    bool hasWidth = false, hasHeight = false;
    const std::string width = attribute(root, "boxWidth", hasWidth);
    const std::string height = attribute(root, "boxHeight", hasHeight);
    if (!hasWidth || !hasHeight)
        return;
    mTextBox = {0, 0, static_cast<double>(std::atoi(height.c_str())), static_cast<double>(std::atoi(width.c_str()))};
}

// The name and size passed in play no part: the font is requested at 10, the base size that
// scaledFontSize() scales. The result is false when no font could be had.
bool qorTooltip::setupFont(const std::string&, int) { return qorFont::addFont(10, false, false) != nullptr; }

// Grows the box about its middle, except that an edge at exactly 0 stays put. At render scale 2,
// left 100 and right 200 become 50 and 250, while 0 and 100 become 0 and 200. The interface scale
// is applied last, to the whole rectangle.
qorRect qorTooltip::scaledTextBox() const
{
    qorRect r = mTextBox;
    if (auto master = mMaster.lock()) {
        const double s = master->mRenderScale;
        const double width = r.right - r.left, height = r.bottom - r.top;
        const double w = width * s, h = height * s;
        r.left = r.left != 0 ? r.left - (w - width) / 2 : 0;
        r.right = r.left + w;
        r.top = r.top != 0 ? r.top - (h - height) / 2 : 0;
        r.bottom = r.top + h;
    }
    return uiScaler::scaleRect(r);
}

int qorTooltip::scaledTextMargin() const
{
    // The fraction is dropped before the interface scale is applied: a margin of 5 at render scale
    // 1.5 goes on as 7.
    if (auto master = mMaster.lock())
        return uiScaler::scaleValue(static_cast<int>(std::trunc(mTextMargin * master->mRenderScale)));
    return uiScaler::scaleValue(mTextMargin);
}

int qorTooltip::scaledFontSize() const
{
    if (auto master = mMaster.lock())
        return uiScaler::scaleValue(static_cast<int>(std::trunc(master->mRenderScale * 10)));
    return 0;
}

qorViewport& qorTooltip::port()
{
    if (auto master = mMaster.lock())
        return master->viewport();
    return mOwnViewport;
}

// Chooses the side of the target on which the box lies, then sets mPosition to match. It does
// nothing without a master or a living target, or when mFollowsTarget is off, so a position set by
// hand then stays.
void qorTooltip::managePosition()
{
    auto master = mMaster.lock();
    auto target = mTarget.lock();
    if (!master || !target || !mFollowsTarget)
        return;
    const qorRect& v = port().mViewport;
    const float cx = static_cast<float>((v.left + v.right) / 2), cy = static_cast<float>((v.top + v.bottom) / 2);
    // The half-width of the band in which the side is kept. With the middle at 500 and a margin of
    // 200, the box flips left beyond 700 and back below 300; anywhere between, the earlier choice
    // stands.
    const float m = std::trunc(scaledNumber(200));
    qorTransformVector p = mPosition;
    p.image2View();
    // Hysteresis: the side changes only well past the middle, so that a target resting
    // near it does not make the box jump back and forth.
    if (p.mPoint.x > cx + m)
        mFlipLeft = true;
    else if (p.mPoint.x < cx - m)
        mFlipLeft = false;
    if (p.mPoint.y > cy + m)
        mFlipUp = true;
    else if (p.mPoint.y < cy - m)
        mFlipUp = false;

    const qorRect box = scaledTextBox();
    // The box size is known in view units but the target's place in image units. Converting two
    // corners and subtracting leaves the size alone, without the view's offset.
    qorTransformVector origin(0, 0, false, false, mMaster);
    qorTransformVector corner(static_cast<float>(box.right - box.left), static_cast<float>(box.bottom - box.top), false,
                              false, mMaster);
    origin.view2Image();
    corner.view2Image();
    const float imageWidth = corner.mPoint.x - origin.mPoint.x;
    const float imageHeight = corner.mPoint.y - origin.mPoint.y;

    target->mPosition.rotate();
    const float s = renderScale();
    float ax = static_cast<float>(target->x());
    float ay = static_cast<float>(target->y());
    // On the flipped side the box must end at the target instead of starting there, so it moves
    // back by its own size.
    if (mFlipLeft)
        ax -= imageWidth * s;
    if (mFlipUp)
        ay -= imageHeight * s;
    // The gap to the target is added in view units, then the point is converted back, so the image
    // zoom does not stretch the gap.
    qorTransformVector anchor(ax, ay, true, true, mMaster);
    anchor.image2View();
    const float n = 10 * s;
    anchor.mPoint.x += mFlipLeft ? -n : n;
    anchor.mPoint.y += mFlipUp ? -n : n;
    anchor.view2Image();
    // Fractions are cut off, so the box lies on whole image coordinates.
    setPos(static_cast<float>(static_cast<int>(anchor.mPoint.x)), static_cast<float>(static_cast<int>(anchor.mPoint.y)),
           false);
}

// Paints when the tooltip is visible or temporarily shown. The place is settled first because the
// box and the text both read mPosition, and the text follows the box so that it lies on top.
void qorTooltip::onPaintOpenGLContext()
{
    auto master = mMaster.lock();
    if ((!mVisible && !mTemporaryShow) || !master)
        return;
    managePosition();
    qorTransformVector p = mPosition;
    p.image2View();
    const qorRect text = scaledTextBox();
    const double w = text.right - text.left, h = text.bottom - text.top;
    const qorRect r{p.mPoint.y, p.mPoint.x, p.mPoint.y + h, p.mPoint.x + w};

    // The box and its text load matrices of their own: the ones in place, and the matrix
    // mode, are put back afterwards. The items painted after the box are drawn under them,
    // and a tile's renderer pops its own matrices by the mode it left.
    GLfloat projection[16], modelView[16];
    GLint matrixMode = GL_MODELVIEW;
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
    // The drawer lives for this one paint: it has no owner, borrows the master's object layer and
    // is ended by term() as soon as the box is drawn.
    auto drawer = std::make_shared<qorUIObjectRect>(master, nullptr);
    drawer->mLayer = master->findUIObjects();
    // Even a fully opaque tooltip lets a little through: opacity 255 gives 0.8 and 0 gives 0.
    const float a = static_cast<float>(mOpacity) / 255.0f * 0.8f;
    drawer->renderBox(r, {mColor.x, mColor.y, mColor.z, a}, {mBorderColor.x, mBorderColor.y, mBorderColor.z, a},
                      0.75f * a, 0, 4, 7);
    drawer->term();
    paintText();
    // Sets filled polygons again for whatever is painted next.
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(projection);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(modelView);
    glMatrixMode(GLenum(matrixMode));
}

void qorTooltip::paintText()
{
    // Cleared before any early return, so mRuns holds the runs of the latest call and no older
    // ones.
    mRuns.clear();
    if (!mTextDoc)
        return;
    // Repeated on each paint, since setText() may have brought a document with another size.
    initTextBox();
    xmlNodePtr root = xmlDocGetRootElement(mTextDoc);
    if (!root)
        return;
    const qorRect& v = port().mViewport;
    qorTransformVector p = mPosition;
    p.image2View();
    // Text positions count from the view's top-left corner, so the viewport's own origin is taken
    // off.
    const float ox = p.mPoint.x - static_cast<float>(v.left), oy = p.mPoint.y - static_cast<float>(v.top);
    const qorRect box = scaledTextBox();
    const float margin = static_cast<float>(scaledTextMargin());
    const float startX = static_cast<float>(box.left) + ox + margin;
    float x = startX;
    float y = static_cast<float>(box.top) + oy + margin;

    FTPixmapFont* font = qorFont::selectFont(scaledFontSize(), false, false);
    if (!font)
        return;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor4f(mTextColor.x, mTextColor.y, mTextColor.z, 1.0f);

    const float s = renderScale();
    const int boxWidth = static_cast<int>(mTextBox.right - mTextBox.left);
    const int boxHeight = static_cast<int>(mTextBox.bottom - mTextBox.top);
    for (xmlNodePtr child = root->children; child; child = child->next) {
        // Only direct children named textField are drawn; blanks, comments and other elements are
        // passed over.
        if (child->type != XML_ELEMENT_NODE || std::strcmp(reinterpret_cast<const char*>(child->name), "textField"))
            continue;
        bool hasText = false;
        const std::string text = attribute(child, "text", hasText);
        // A field without text is skipped before its offsets are read, so it does not move the
        // fields after it. An empty text attribute does count.
        if (!hasText)
            continue;
        // Offsets add up from field to field.
        x += intValueScaled(attribute(child, "x").c_str(), 0, boxWidth) * s;
        y += intValueScaled(attribute(child, "y").c_str(), 0, boxHeight) * s;
        bool hasWidth = false;
        const std::string widthText = attribute(child, "width", hasWidth);
        // A field without a width of its own spans the whole box.
        const float width = hasWidth ? static_cast<float>(std::atof(widthText.c_str())) : static_cast<float>(boxWidth);
        bool hasAlign = false;
        std::string align = attribute(child, "align", hasAlign);
        if (!hasAlign)
            align = "left";
        // Each of these moves x past the field, so the next field continues to its right. An
        // unknown alignment draws nothing and leaves x where it was.
        if (align == "left")
            renderLeftAligned(text, x, y, width, margin, font);
        else if (align == "right")
            renderRightAligned(text, x, y, width, margin, font);
        else if (align == "center")
            renderCenterAligned(text, x, y, width, margin, font);
        if (attribute(child, "endl") == "true") {
            // Left-aligned text may already have moved y down to its last line, so the step starts
            // from there.
            y += static_cast<float>(font->FaceSize());
            x = startX;
        }
    }
}

// Fills each line until the next character would overflow, then breaks at the last blank, or right
// there when the line has none. On return y is at the last line drawn and x is at the field's
// right edge. Newlines break the line even when mWrap is off.
void qorTooltip::renderLeftAligned(std::string text, float& x, float& y, float width, float margin, FTPixmapFont* font)
{
    const float startX = x;
    const float lineStep = static_cast<float>(font->FaceSize());
    std::string line;
    size_t lastBlank = std::string::npos;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n') {
            renderText(line.c_str(), startX, y, font);
            line.clear();
            lastBlank = std::string::npos;
            y += lineStep;
            ++i;
            continue;
        }
        // Room is kept for a margin on both sides: width 100 with margin 5 breaks once the text
        // passes 90. The test for an empty line lets at least one character onto each line, so the
        // loop moves on even in a field narrower than a character.
        if (mWrap && !line.empty() && advance(font, line + c) + 2 * margin > width) {
            if (lastBlank != std::string::npos) {
                // Cut at the last blank, which is dropped; the rest starts the next line.
                renderText(line.substr(0, lastBlank).c_str(), startX, y, font);
                line = line.substr(lastBlank + 1);
                // What follows the last blank holds no further blank, so this gives npos until a
                // new one is added.
                lastBlank = line.rfind(' ');
            } else {
                renderText(line.c_str(), startX, y, font);
                line.clear();
            }
            y += lineStep;
            // `i` is not advanced: the character that did not fit is tried again on the new line.
            continue;
        }
        // Recorded before the blank is appended, so it is the blank's own index in the line.
        if (c == ' ')
            lastBlank = line.size();
        line += c;
        ++i;
    }
    // The last line has no step after it; moving below it is left to the field's endl attribute.
    if (!line.empty())
        renderText(line.c_str(), startX, y, font);
    x = startX + width;
}

// Text that is too wide loses characters from its front, so that its end stays visible. With
// digits 10 wide, width 70 and margin 10, the room is 50: "1234567" is shown as "34567", starting
// at x + 70 - 10 - 50 = x + 10.
void qorTooltip::renderRightAligned(std::string text, float& x, float& y, float width, float margin, FTPixmapFont* font)
{
    const float room = width - 2 * margin;
    std::string shown = text;
    float w = advance(font, text);
    if (w > room && text.size() >= 2) {
        bool fits = false;
        for (size_t i = 1; i < text.size() && !fits; ++i) {
            const std::string rest = text.substr(i);
            const float rw = advance(font, rest);
            if (rw <= room) {
                shown = rest;
                w = rw;
                fits = true;
            }
        }
        if (!fits) // the whole text, placed as if it were as wide as its last character
            w = advance(font, text.substr(text.size() - 1));
    }
    renderText(shown.c_str(), x + width - margin - w, y, font);
    x += width;
}

void qorTooltip::renderCenterAligned(std::string text, float& x, float& y, float width, float, FTPixmapFont* font)
{
    // In a field 100 wide, text 30 wide starts at x + 35. The margin is not used, and text wider
    // than the field sticks out equally on both sides.
    renderText(text.c_str(), x + width / 2 - advance(font, text) / 2, y, font);
    x += width;
}

void qorTooltip::renderText(const char* text, float x, float y, FTPixmapFont* font)
{
    if (!font || !text)
        return;
    // Recorded in view coordinates before any GL work, so a run is listed even when the view turns
    // out to be empty.
    mRuns.push_back({text, x, y});
    qorViewport& vp = port();
    const qorRect v = vp.mViewport;
    // Raster positions outside the viewport are invalid and drop the whole run: widen the
    // viewport so that runs starting just beside the view still show their visible part.
    const double grow = 100.0 * renderScale();
    const qorRect wide{v.top - grow, v.left - grow, v.bottom + grow, v.right + grow};
    const double w = wide.right - wide.left, h = wide.bottom - wide.top;
    // Guards the divisions below, and returns before the viewport is replaced, so there is nothing
    // to restore.
    if (w <= 0 || h <= 0)
        return;
    vp.overwriteViewport(wide);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Under a projection that turns y over the raster position lands where the window
    // would show it, and the glyphs' rows go downwards from it to stand upright.
    if (vp.mFlipsY)
        glScalef(1, -1, 1);
    // The raster position passes through both matrices, so they must be set before glRasterPos2f
    // is called.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Maps view pixels to the widened viewport's -1 to 1 range. With a view 800 wide and 100 added
    // on each side, x = 0 gives 2 * 100 / 1000 - 1 = -0.8, which is the view's own left edge.
    const double rx = 2.0 * (x + grow) / w - 1.0;
    // y names the top of the line while a raster position is a baseline, so the ascender is added.
    // The result is subtracted from 1 because y counts downwards here and upwards in GL.
    const double ry = 1.0 - 2.0 * (y + font->Ascender() + grow) / h;
    glRasterPos2f(static_cast<float>(rx), static_cast<float>(ry));
    if (vp.mFlipsY) {
        renderTurnedOver(text, font);
    } else {
        glPixelZoom(1, qorLayer::sReverseZoom);
        font->Render(text, -1, FTPoint(), FTPoint(), FTGL::RENDER_ALL);
    }
    // Pairs with overwriteViewport() above; without it the next run would widen a viewport that is
    // already widened.
    vp.restoreViewport();
}

// The rectangle, in view coordinates, that onPaintOpenGLContext() fills, taken from the current
// position without calling managePosition() first. It is empty once the master is gone.
std::optional<qorRect> qorTooltip::viewBox() const
{
    if (mMaster.expired())
        return std::nullopt;
    qorTransformVector p = mPosition;
    p.image2View();
    const qorRect text = scaledTextBox();
    return qorRect{p.mPoint.y, p.mPoint.x, p.mPoint.y + (text.bottom - text.top),
                   p.mPoint.x + (text.right - text.left)};
}

void qorTooltip::renderBox()
{
    const std::optional<qorRect> box = viewBox();
    if (!box)
        return;
    const qorRect& r = *box;
    qorViewport& vp = port();
    const float a = static_cast<float>(mOpacity) / 255.0f * 0.8f;
    qorBoxPainting::body(vp, r, {mColor.x, mColor.y, mColor.z, a}, 0);
    // A border in the body's own colour would not show as a separate line, so it is left out.
    if (mBorderColor.x != mColor.x || mBorderColor.y != mColor.y || mBorderColor.z != mColor.z)
        qorBoxPainting::border(vp, r, {mBorderColor.x, mBorderColor.y, mBorderColor.z, a}, 0, 1);
}

// Gives a raised look: light lines one pixel wide along the top and left edges, and dark strips
// four pixels wide outside the bottom and right edges. For a box from x = 10 to 110 and y = 20 to
// 70, the strips fill y 70 to 74 and x 110 to 114.
void qorTooltip::renderBoxShadow()
{
    const std::optional<qorRect> box = viewBox();
    if (!box)
        return;
    const double l = box->left, t = box->top, r = box->right, b = box->bottom;
    qorViewport& vp = port();
    const qorVector4 light{0.8f, 0.8f, 0.8f, 1.0f}, dark{0.2f, 0.2f, 0.2f, 0.6f};
    qorBoxPainting::body(vp, {t, l, t + 1, r}, light, 0);
    qorBoxPainting::body(vp, {t, l, b, l + 1}, light, 0);
    qorBoxPainting::body(vp, {b, l, b + 4, r + 4}, dark, 0);
    qorBoxPainting::body(vp, {t, r, b + 4, r + 4}, dark, 0);
}

// Hands out the tooltip's operations as a table of functions, none of which captures anything, so
// the table can be copied and kept freely.
qorTooltipHooks qorTooltip::hooks()
{
    qorTooltipHooks h;
    h.paint = [](qorTooltip& t) { t.onPaintOpenGLContext(); };
    h.show = [](qorTooltip& t, bool visible) { t.show(visible); };
    h.setTemporaryShowState = [](qorTooltip& t, bool on) { t.setTemporaryShowSate(on); };
    h.term = [](qorTooltip& t) { t.term(); };
    h.makeNumberBox = [](qorLayerItem& item) {
        auto box = std::make_shared<qorTooltip>(item.mMaster);
        // The item is passed as a shared pointer taken from its weak self reference. If no shared
        // pointer owns the item this is null, and the box simply has no target.
        box->init(item.weak_from_this().lock(), qorRect{}, true);
        box->setupFont("arial.ttf", 12);
        box->mTextColor = {0.1f, 0.1f, 0.1f};
        box->mBorderColor = {0.1f, 0.1f, 0.1f};
        box->mColor = {1, 1, 1, 1};
        // Without wrapping, only a newline in the description starts a new line.
        box->mWrap = false;
        return box;
    };
    h.paintNumberBox = [](qorTooltip& box, const std::string& description, const qorTransformVector& place) {
        // The order matters: the text supplies the document from which initTextBox() takes the
        // size, and the paint draws the box before its own text step reads that size. Without the
        // earlier call, the box would be drawn at the size left from before.
        box.setText(description);
        // The item places its number box itself.
        box.mFollowsTarget = false;
        box.mTextMargin = 0;
        box.setPos(place, false);
        box.initTextBox();
        box.onPaintOpenGLContext();
    };
    return h;
}
