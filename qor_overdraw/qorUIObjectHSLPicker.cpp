// The HSL picker and its colour conversions.
#include "qor_overdraw/qorUIObjectHSLPicker.h"

#include "qor_2D/Bitmap.h"
#include "qor_overdraw/qorLayerWidget.h"
#include "qor_overdraw/qorUITerm.h"
#include "qor_overdraw/qor_uirender.h"
#include "qor_overdraw/qor_uihelpers.h"

#include <GL/gl.h>

#include <algorithm>

namespace {

// The field keeps an opaque alpha sample: the widget's drawing copy treats a picture
// without one as fully transparent, which would leave the field invisible.
constexpr int kFieldSamples = 4;

} // namespace

// Takes channels from 0 to 255 and gives hue in whole degrees from 0 to 359, saturation from 0 to
// 360 instead of a percentage, and lightness from 0 to 1. For 255, 128, 0 the lightness is 0.5,
// the saturation 360 and the hue 30, cut down from 30.1.
void RGBtoHSL(int red, int green, int blue, int& hue, int& saturation, float& lightness)
{
    const double r = red / 255.0, g = green / 255.0, b = blue / 255.0;
    const double max = std::max({r, g, b}), min = std::min({r, g, b});
    const double l = (max + min) * 0.5;
    double h = 0, s = 0;
    // Greys, black and white skip this block and keep hue and saturation 0; d would be zero for
    // them and the divisions would fail.
    if (max != min) {
        const double d = max - min;
        s = l < 0.5 ? d / (max + min) : d / (2 - max - min);
        // When two channels share the maximum, either formula gives the same hue: yellow comes to
        // 1, or 60 degrees, through green as well as through red.
        if (max == g)
            h = (b - r) / d + 2;
        else if (max == r)
            h = (g - b) / d;
        if (max == b)
            h = (r - g) / d + 4;
    }
    h *= 60;
    // Hues between magenta and red come out negative: 255, 0, 128 gives about -30.1, which becomes
    // 329.9 and is cut to 329.
    if (h < 0)
        h += 360;
    hue = static_cast<int>(h);
    saturation = static_cast<int>(s * 360);
    lightness = static_cast<float>(l);
}

float HueToRGB(float p, float q, float t)
{
    // Callers shift the hue by a third either way, so one turn is enough to bring t back into
    // range: -1/3 becomes 2/3.
    if (t < 0)
        t += 1;
    if (t > 1)
        t -= 1;
    if (6 * t < 1)
        return p + (q - p) * 6 * t;
    if (2 * t < 1)
        return q;
    if (3 * t < 2)
        return p + (q - p) * (2.0f / 3.0f - t) * 6;
    return p;
}

qorUIObjectHSLPicker::~qorUIObjectHSLPicker() { qorUIObjectHSLPicker::term(); }

void qorUIObjectHSLPicker::term()
{
    releaseField();
    qorUIObjectRect::term();
}

void qorUIObjectHSLPicker::releaseField()
{
    // The widget goes before the bitmap its picture was made from.
    termParts(mFieldWidget);
    mFieldBitmap.reset();
}

bool qorUIObjectHSLPicker::parseHeaderBox(xmlNodePtr node)
{
    if (!qorUIObjectRect::parseHeaderBox(node))
        return false;
    mColorChangedAction = stringProp(node, "colorChanged", "");
    return true;
}

void qorUIObjectHSLPicker::setPropertyValue(const std::string& name, const std::string& value)
{
    // A "color" value is swallowed: it neither moves the cursor nor reaches the base object.
    if (name != "color")
        qorUIObject::setPropertyValue(name, value);
}

void qorUIObjectHSLPicker::setVisible(bool on)
{
    qorUIObject::setVisible(on);
    // Showing or hiding ends a drag, so later moves change nothing until the next press.
    mDragging = false;
    // Hiding drops the field, so buildBitmap() has to run again before the picker can draw it or
    // report a colour other than "0,0,0".
    if (!on)
        releaseField();
}

// Only places the cursor; the field itself is not rebuilt. The returned lightness is the value
// buildBitmap() needs to show the matching field. For 1, 0.5, 0 the cursor lands at column 359,
// row 29, and the result is 0.5.
float qorUIObjectHSLPicker::setInitialColor(const qorVector4& colour)
{
    int hue = 0, saturation = 0;
    float lightness = 0;
    RGBtoHSL(static_cast<int>(colour.x * 255), static_cast<int>(colour.y * 255), static_cast<int>(colour.z * 255), hue,
             saturation, lightness);
    // A fully saturated colour comes out at 360, one past the field's last column; its
    // colour is sampled from the last column instead.
    mCursorX = static_cast<float>(std::min(saturation, kFieldSize - 1));
    mCursorY = static_cast<float>(hue);
    return lightness;
}

// Paints every hue and saturation at one lightness: hue runs down the rows and saturation along
// the columns. Any earlier field is released first.
void qorUIObjectHSLPicker::buildBitmap(float lightness)
{
    auto master = layerMaster();
    if (!master)
        return;
    releaseField();
    auto bitmap = std::make_shared<Bitmap>();
    bitmap->setData(kFieldSize, kFieldSize, kFieldSamples, 8, nullptr, true);
    bitmap->setColorType(Bitmap::kColorRGB);
    const float l = std::clamp(lightness, 0.0f, 1.0f);
    const float third = 0.33333334f;
    for (int y = 0; y < kFieldSize; ++y) {
        const float h = static_cast<float>(y) / kFieldSize;
        // Rows are stepped by rowBytes, which need not equal the width times the bytes per pixel.
        uint8_t* row = bitmap->data + static_cast<size_t>(y) * static_cast<size_t>(bitmap->rowBytes);
        for (int x = 0; x < kFieldSize; ++x) {
            const float s = static_cast<float>(x) / kFieldSize;
            int red, green, blue;
            if (s == 0) {
                red = green = blue = static_cast<int>(l * 255);
            } else {
                // At lightness 0.5, row 0 and column 180, s is 0.5, q is 0.75 and p is 0.25, so
                // the pixel becomes 191, 63, 63. The three channels read the same curve a third of
                // the circle apart.
                const float q = l < 0.5f ? l * (1 + s) : l + s - l * s;
                const float p = 2 * l - q;
                red = static_cast<int>(HueToRGB(p, q, h + third) * 255);
                green = static_cast<int>(HueToRGB(p, q, h) * 255);
                blue = static_cast<int>(HueToRGB(p, q, h - third) * 255);
            }
            uint8_t* pixel = row + static_cast<size_t>(x) * kFieldSamples;
            pixel[0] = static_cast<uint8_t>(red);
            pixel[1] = static_cast<uint8_t>(green);
            pixel[2] = static_cast<uint8_t>(blue);
            pixel[3] = 255;
        }
    }
    mFieldBitmap = bitmap;
    mFieldWidget = std::make_shared<qorLayerWidget>(master);
    auto osBitmap = std::make_shared<qorOSBitmapMacOSX>();
    mFieldWidget->setRect({0, 0, double(kFieldSize), double(kFieldSize)}, false, false);
    osBitmap->noClip = true;
    osBitmap->create(mFieldBitmap, false);
    mFieldWidget->mUpBitmap = osBitmap;
    mFieldWidget->setBitmapState(qorLayerWidget::kStateClicked);
}

// Reads the colour from the picture under the cursor, so the reported value is exactly what the
// field holds there. The form is "red,green,blue" with numbers from 0 to 255.
std::string qorUIObjectHSLPicker::getOnClickParameter()
{
    if (!isVisible() || !mFieldBitmap || !mFieldBitmap->data)
        return "0,0,0";
    const int x = std::clamp(static_cast<int>(mCursorX), 0, mFieldBitmap->width - 1);
    const int y = std::clamp(static_cast<int>(mCursorY), 0, mFieldBitmap->height - 1);
    const uint8_t* pixel = mFieldBitmap->data + static_cast<size_t>(y) * static_cast<size_t>(mFieldBitmap->rowBytes) +
                           static_cast<size_t>(x) * static_cast<size_t>(mFieldBitmap->bytesPerPixel);
    return std::to_string(pixel[0]) + "," + std::to_string(pixel[1]) + "," + std::to_string(pixel[2]);
}

void qorUIObjectHSLPicker::triggerOnSelectedAction()
{
    auto master = layerMaster();
    if (!master)
        return;
    // The colour is sampled when the action is queued, so each action carries the cursor's colour
    // at that moment.
    master->addDelayedAction(qorUIUtils::injectParametersToAction(self(), mColorChangedAction, getOnClickParameter()));
}

// Turns the point into field coordinates measured from the box's top left corner. x and y are
// written even when the result is false, so callers must test it before using them.
bool qorUIObjectHSLPicker::inField(const qorTransformVector& point, float& x, float& y)
{
    const qorRect r = getRect(false);
    const qorViewPoint p = viewPointOf(point);
    x = static_cast<float>(p.x - r.left);
    y = static_cast<float>(p.y - r.top);
    return x >= 0 && x < kFieldSize && y >= 0 && y < kFieldSize;
}

bool qorUIObjectHSLPicker::mousePressed(bool pressed, const qorTransformVector& point)
{
    float x = 0, y = 0;
    if (isEnabled() && inField(point, x, y) && mFieldWidget) {
        mDragging = pressed;
        // Called after mDragging is set so that the press itself already picks a colour; on a
        // release the flag is false and no action is queued.
        mouseMoved(point);
    }
    return qorUIObjectRect::mousePressed(pressed, point);
}

bool qorUIObjectHSLPicker::mouseMoved(const qorTransformVector& point)
{
    float x = 0, y = 0;
    // A drag that leaves the field keeps the last position inside it and goes on when the pointer
    // returns.
    if (mDragging && inField(point, x, y)) {
        mCursorX = x;
        mCursorY = y;
        triggerOnSelectedAction();
    }
    return qorUIObjectRect::mouseMoved(point);
}

bool qorUIObjectHSLPicker::onClick(const qorTransformVector& point, bool pressed)
{
    if (!isEnabled())
        return false;
    return qorUIObjectRect::onClick(point, pressed);
}

void qorUIObjectHSLPicker::onPaintOpenGLContext()
{
    if (!isVisible())
        return;
    if (qorLayerItem::mVisible && mOpacity != 0)
        onPaintOpenGLContextBase();
    if (!mFieldWidget)
        return;
    const qorRect r = getRect(false);
    mFieldWidget->mOwnViewport = uiViewport();
    mFieldWidget->setParentRect(r);
    // The position is cut to whole pixels, so that the field's pixels are not placed between
    // screen pixels.
    mFieldWidget->setPos(qorTransformVector(static_cast<float>(static_cast<int>(r.left)),
                                            static_cast<float>(static_cast<int>(r.top)), false, false, mMaster),
                         false);
    mFieldWidget->setOpacity(255);
    glDisable(GL_BLEND);
    mFieldWidget->onPaintOpenGLContext();

    // The cursor: four short strokes around the point, fading towards it.
    mOwnViewport = uiViewport();
    // The cursor is stored relative to the field, so it follows the box when that moves.
    const float cx = mCursorX + static_cast<float>(r.left), cy = mCursorY + static_cast<float>(r.top);
    const qorVector4 inner{0.3f, 0.3f, 0.3f, 0.1f}, outer{0.3f, 0.3f, 0.3f, 1.0f};
    // Each stroke runs from 1 to 5 pixels away from the point, leaving the picked spot itself
    // uncovered.
    drawLine({cx + 1, cy}, {cx + 5, cy}, 2, inner, outer);
    drawLine({cx - 1, cy}, {cx - 5, cy}, 2, inner, outer);
    drawLine({cx, cy + 1}, {cx, cy + 5}, 2, inner, outer);
    drawLine({cx, cy - 1}, {cx, cy - 5}, 2, inner, outer);
}
