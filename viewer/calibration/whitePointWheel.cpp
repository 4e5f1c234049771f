// The white-point wheel object: its entry in a UI description, the white it holds and
// the red, green and blue of that white.
#include "viewer/calibration/whitePointWheel.h"

#include "Profiling/xyz.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/uiBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Holds one white as Lab and keeps its red, green and blue in step with it, since setWhite is
// where both are assigned after construction. A white arrives either from setVisible when the
// wheel is shown or from a text command through dispatchAction, which also copies it to the floats
// behind mLabParent. This factory is what registerType hands to the layer under kType, the same
// type name buildUI writes into the description, so the two must stay equal.
std::shared_ptr<qorUIObject> createWheel(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> parent)
{
    return std::make_shared<qorUIObjectWhitePointWheel>(std::move(master), std::move(parent));
}

// %g drops trailing zeros, so 7.0 becomes "7%" and 92.5 becomes "92.5%"; its longest output fits
// the buffer easily.
std::string percent(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g%%", value);
    return text;
}

} // namespace

float* qorUIObjectWhitePointWheel::mLabParent = nullptr;

qorUIObjectWhitePointWheel::qorUIObjectWhitePointWheel(std::shared_ptr<qorLayerMaster> master,
                                                       std::shared_ptr<qorUIObject> parent)
    : qorUIObjectRect(std::move(master), std::move(parent))
{}

qorUIObjectWhitePointWheel::~qorUIObjectWhitePointWheel() = default;

bool qorUIObjectWhitePointWheel::registerType(const std::shared_ptr<qorUIObjectsLayer>& layer)
{
    if (!layer)
        return false;
    layer->addCreateCustomObjectElement(kType, &createWheel);
    return true;
}

void qorUIObjectWhitePointWheel::buildUI(std::shared_ptr<qorLayerMaster>, const qorRect& rect, uiBuilder& builder,
                                         double, double, bool, bool)
{
    uiObjectParams object;
    object.id = kId;
    object.type = kType;
    object.needsAlignment = false;
    object.box.x = percent(rect.left);
    object.box.y = percent(rect.top);
    object.box.width = percent(rect.right - rect.left);
    object.box.height = percent(rect.bottom - rect.top);
    object.box.color = "rgba(0,0,0,0)";
    builder.startObject64(object);
    builder.mContent += builder.startObjectXml(object, true);
    builder.mContent += builder.finishObjectXml();
    builder.finishObject64();
}

// When hiding, L, a and b are ignored and the current white stays.
void qorUIObjectWhitePointWheel::setVisible(bool show, float L, float a, float b)
{
    if (show)
        setWhite(L, a, b);
    qorUIObjectRect::setVisible(show);
}

void qorUIObjectWhitePointWheel::resize(const qorRect& rect) { mArea = rect; }

bool qorUIObjectWhitePointWheel::dispatchAction(const std::string& command, const std::vector<std::string>& args)
{
    if (command != "whitePointWheelChanged" || args.size() < 3)
        return false;
    setWhite(std::strtof(args[0].c_str(), nullptr), std::strtof(args[1].c_str(), nullptr),
             std::strtof(args[2].c_str(), nullptr));
    // The members are copied, not the arguments: if setWhite rejected a value that is not finite,
    // the parent receives the last accepted white.
    if (mLabParent) {
        mLabParent[0] = mL;
        mLabParent[1] = mA;
        mLabParent[2] = mB;
    }
    return true;
}

void qorUIObjectWhitePointWheel::setWhite(float L, float a, float b)
{
    if (!std::isfinite(L) || !std::isfinite(a) || !std::isfinite(b))
        return;
    mL = L;
    mA = a;
    mB = b;
    // XYZ (D50) to linear RGB of a display whose white is D50: the white gives 1, 1, 1.
    static const double kToRGB[3][3] = {
        {3.1338561, -1.6168667, -0.4906146}, {-0.9787684, 1.9161415, 0.0334540}, {0.0719453, -0.2289914, 1.4052427}};
    XYZCol xyz{};
    Lab2XYZ(LABCol{100.0f, a, b}, &xyz); // the lightness does not change the white's balance
    double rgb[3];
    // Colours outside the display's range give negative components, which are raised to 0.
    for (int c = 0; c < 3; ++c)
        rgb[c] = std::max(0.0, kToRGB[c][0] * xyz.X + kToRGB[c][1] * xyz.Y + kToRGB[c][2] * xyz.Z);
    const double top = std::max({rgb[0], rgb[1], rgb[2]});
    int32_t* out[3] = {&mRed, &mGreen, &mBlue};
    // Dividing by the largest channel removes the scale of XYZ and leaves the balance alone: 1.25,
    // 1.0, 0.5 become 255, 204, 102. If no channel is above 0, all three become 255, the neutral
    // white.
    for (int c = 0; c < 3; ++c)
        *out[c] = top > 0.0 ? std::clamp(int32_t(std::lround(rgb[c] / top * 255.0)), 0, 255) : 255;
}
