// The white-point wheel: its description, the plane and magnifier images over a grid of
// Lab values, the colour conversion through the display's profile, painting and picking.
#include "widgets/whitePointWheel.h"

#include "Profiling/lcms.h"
#include "Profiling/xyz.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/utils.h"
#include "qor_2D/Bitmap.h"
#include "qor_2D/PixelAccess.h"
#include "qor_overdraw/qorBoxPainting.h"
#include "qor_overdraw/qorLayerWidget.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIObjectControls.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_uihelpers.h"
#include "qor_overdraw/qor_uitext.h"
#include "qor_overdraw/uiBuilder.h"
#include "qor_tile/SpotColor.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The literals 512 and 256 in gridRow, gridColumn, setVisible and planeRect stand for this size
// and its half, so they and the constant must change together.
constexpr int kN = qorUIObjectWhitePointWheel::kPlaneSize;
constexpr int kCentre = kN / 2;
constexpr float kEdgeGrey = 0.1f;

// The controls of the wheel's own group, shown and hidden with it.
const char* const kGroupControls[] = {"bottomUp",           "LFieldValueBox",   "incrementFieldMinus",
                                      "incrementFieldPlus", "ABrangeSelection", "wheelUIToggle"};
// Of those, the ones that follow the toggle while painting.
const char* const kToggledControls[] = {"LFieldValueBox", "incrementFieldMinus", "incrementFieldPlus",
                                        "ABrangeSelection"};
const char* const kAxisLabels[] = {"aMinus", "aPlus", "bMinus", "bPlus"};

// The wheels alive, so that an owner that dies can clear every target in its triple.
std::vector<qorUIObjectWhitePointWheel*>& liveWheels()
{
    // Made on the first call, so it exists by the time the first wheel's constructor adds itself.
    // It holds plain pointers and owns nothing: the destructor has to take each wheel out again.
    static std::vector<qorUIObjectWhitePointWheel*> wheels;
    return wheels;
}

// True for a pointer to any of the three floats, not just the first, so a target set to the middle
// of a triple is found too. Null on either side gives false.
bool pointsInto(const float* p, const float* triple) { return p && triple && p >= triple && p < triple + 3; }

std::string percent(double value) { return uiUtils::float2String(static_cast<float>(value), -1) + "%"; }

// Values outside 0 to 1 are clamped first, so the cast cannot wrap. Adding 0.49 rounds an exact
// half down: 0.5 gives 127.5 + 0.49 = 127.99, which becomes 127, while 1.0 gives 255.49 and stays
// 255.
uint8_t byteOf(float value)
{
    const float v = std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.49f;
    return static_cast<uint8_t>(std::min(255, static_cast<int>(v)));
}

// Two decimals, cut toward zero, as the read-outs of colours are cut everywhere.
float cut2(float v) { return uiUtils::float2float(v, 2); }

// Works on a copy, so the caller's point keeps its own coordinate space. A point already in view
// coordinates passes through unchanged.
qorVector2 viewPoint(const qorTransformVector& p)
{
    qorTransformVector v = p;
    if (v.mIsImage)
        v.image2View();
    return v.mPoint;
}

// The right and bottom edges are left out, so a point inside the plane's rectangle gives an offset
// from 0 to just under its size.
bool inside(const qorRect& r, qorVector2 p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// The read-outs stand over the picked colour, which fills the box and may be any colour
// from white to black: each line gets a dark backing of its own, on which both inks read.
constexpr const char* kReadOutBacking = "rgba(10%,10%,10%,100%)";
constexpr const char* kLabInk = "rgba(50%,65%,100%,100%)"; // a light blue
constexpr const char* kRGBInk = "cyan";
// The read-outs start this far left of the box's right edge, or further left when their
// text needs more room, and end this far before it.
constexpr int kReadOutOffset = 150, kReadOutRightGap = 6;

// The place and width given here are provisional. As soon as updateInfo has measured the text, it
// overwrites the box's x and width and leaves y and height as they are.
uiTextFieldParams readOut(const std::string& id, const std::string& y, const std::string& text,
                          const std::string& colour)
{
    uiTextFieldParams p;
    p.id = id;
    p.x = "100%-" + std::to_string(kReadOutOffset);
    p.y = y;
    p.width = "100%";
    p.height = "16";
    p.text = text;
    p.color = colour;
    p.fontSize = 11;
    p.weight = "normal";
    p.align = "left";
    p.editable = false;
    p.maximumCount = 1000;
    p.notexture = true;
    p.backgroundColor = kReadOutBacking;
    return p;
}

// The position of 0, 0 is only a start: each paint moves the label beside the magnifier. The 24 by
// 24 box matters, since the offsets used there count on it.
uiTextFieldParams axisLabel(const std::string& id, const std::string& text)
{
    uiTextFieldParams p;
    p.id = id;
    p.x = "0";
    p.y = "0";
    p.width = "24";
    p.height = "24";
    p.text = text;
    p.color = "black";
    p.fontSize = 22;
    p.weight = "bold";
    return p;
}

} // namespace

// The factory takes only a master and a parent, so this static is how a target reaches a new
// wheel: the constructor copies whatever it holds at that moment. Setting it later does not change
// wheels that already exist.
float* qorUIObjectWhitePointWheel::mLabParent = nullptr;

std::shared_ptr<qorUIObject> createWhitePointWheelObject(std::shared_ptr<qorLayerMaster> master,
                                                         std::shared_ptr<qorUIObject> parent)
{
    return std::make_shared<qorUIObjectWhitePointWheel>(std::move(master), std::move(parent));
}

qorUIObjectWhitePointWheel::qorUIObjectWhitePointWheel(std::shared_ptr<qorLayerMaster> master,
                                                       std::shared_ptr<qorUIObject> parent)
    : qorUIObjectRect(std::move(master), std::move(parent)), mLabTarget(mLabParent)
{
    liveWheels().push_back(this);
}

// The call names this class's term outright, since no override further down can run from a
// destructor. term may already have run by then, which is why it tests its items for null. Leaving
// the list keeps forgetLabTarget from touching a dead wheel.
qorUIObjectWhitePointWheel::~qorUIObjectWhitePointWheel()
{
    qorUIObjectWhitePointWheel::term();
    auto& wheels = liveWheels();
    wheels.erase(std::remove(wheels.begin(), wheels.end(), this), wheels.end());
}

// The magnifier's item is dropped under mMutex because updateFocusBitmap replaces it and the paint
// draws it under the same lock. The lock is released before the base class is torn down. The
// bitmaps and the colour engine stay; freeLAB2RGB drops the latter.
void qorUIObjectWhitePointWheel::term()
{
    {
        qorMutexLocker hold(mMutex, false, "whitePointWheel::term");
        if (mFocusItem)
            mFocusItem->term();
        mFocusItem.reset();
    }
    if (mWheelItem)
        mWheelItem->term();
    mWheelItem.reset();
    qorUIObjectRect::term();
}

// For the owner of the three floats to call before they go away. It clears the pending static as
// well as the live wheels, otherwise the next wheel made would pick up the dead address. A wheel
// without a target goes on working and pickAtCursor just skips the write.
void qorUIObjectWhitePointWheel::forgetLabTarget(const float* triple)
{
    if (pointsInto(mLabParent, triple))
        mLabParent = nullptr;
    for (qorUIObjectWhitePointWheel* wheel : liveWheels())
        if (pointsInto(wheel->mLabTarget, triple))
            wheel->mLabTarget = nullptr;
}

// ---- description ----

void qorUIObjectWhitePointWheel::buildUI(std::shared_ptr<qorLayerMaster> master, const qorRect& rect,
                                         uiBuilder& builder, float, float startL, bool showUI, bool withRange)
{
    // The type is registered with the layer before the description that names it is written, so
    // the factory is known when the object is to be made. Without a master or a layer the
    // description is still written.
    if (master)
        if (auto layer = master->findUIObjects())
            layer->addCreateCustomObjectElement(kType, &createWhitePointWheelObject);

    uiObjectParams object;
    object.id = kId;
    object.type = kType;
    object.box.x = percent(rect.left);
    object.box.y = percent(rect.top);
    object.box.width = percent(rect.right - rect.left);
    object.box.height = percent(rect.bottom - rect.top);
    object.box.color = "dark grey";
    object.box.enabled = true;
    object.box.shadow = false;
    builder.startObject64(object);
    builder.mContent += builder.startObjectXml(object, true);
    uiTextFieldParams lab = readOut(std::string(kId) + "Lab", "100%-70", "L(100) a(0) b(0)", kLabInk);
    builder.mContent += builder.buildTextField(lab);
    uiTextFieldParams rgb = readOut(std::string(kId) + "RGB", "100%-50", "R(255) G(255) B(255)", kRGBInk);
    builder.mContent += builder.buildTextField(rgb);
    // The b labels are named for the image row they sit by: "bPlus" below the magnifier
    // reads "b-", "bMinus" above it "b+".
    const std::pair<const char*, const char*> labels[] = {
        {"aMinus", "a-"}, {"aPlus", "a+"}, {"bPlus", "b-"}, {"bMinus", "b+"}};
    for (const auto& [id, text] : labels) {
        uiTextFieldParams p = axisLabel(id, text);
        builder.mContent += builder.buildTextField(p);
    }
    // The read-outs and axis labels above lie inside the object and are found with findTextField.
    // The controls that follow are added after it is closed and belong to the group, so the other
    // methods look them up through findGroup.
    builder.mContent += builder.finishObjectXml();
    builder.finishObject64();

    builder.addRect(true, "bottomUp", "0", "100%-65", "100%", "35", "black", "", false, 0);
    // The data strings are the link between the buttons and mRange: setVisible selects a button by
    // the range written as a whole number, and dispatchAction parses the string sent back. A new
    // range needs a matching step in setVisible. Without the group, lookups of it find null and
    // are skipped.
    if (withRange)
        builder.addRadioGroup("ABrangeSelection", true, true, "120", "100%-58", "280", 20, 0, "rgba(20%,20%,20%,100%)",
                              "rgba(100%,100%,100%,100%)", "ABrangeSelectionChanged(?*)", 0,
                              {"ab 0-2", "ab 0-5", "ab 0-10", "ab 0-128"}, {"2", "5", "10", "128"});
    builder.addTextEditField(true, "LFieldValue", true, 6, "43", "100%-57", 45, 16, false,
                             uiUtils::float2String(startL, -1), "1.0", "nothing()", "incrementChanged(?*)", 0, 13,
                             "white", "rgba(20%,20%,20%,100%)", "left");
    builder.addBasicIconButton(true, "incrementFieldMinus", "toolbar/but_zoomout.png", "toolbar/but_zoomout.png",
                               "toolbar/but_zoomout.png", "incrementSub()", "", "", false, "25", "100%-57", 16, 16,
                               true);
    builder.addBasicIconButton(true, "incrementFieldPlus", "toolbar/but_zoomin.png", "toolbar/but_zoomin.png",
                               "toolbar/but_zoomin.png", "incrementAdd()", "", "", false, "90", "100%-57", 16, 16,
                               true);
    builder.addToggleButton(true, showUI, "wheelUIToggle", "toggleWheelUI()", ApplicationServices::translate("Show UI"),
                            "0", "100%-28", 32, 28, true, false, true, "wheelUIToggleLabel",
                            ApplicationServices::translate("SHOW UI"), 36, 6, 13, "white", false);
}

// Writes the same percent expressions as buildUI. Only the box changes size: the plane and the
// magnifier keep their fixed pixel sizes and follow the box's left edge and vertical centre.
void qorUIObjectWhitePointWheel::resize(const qorRect& rect)
{
    mBox.mX = percent(rect.left);
    mBox.mY = percent(rect.top);
    mBox.mW = percent(rect.right - rect.left);
    mBox.mH = percent(rect.bottom - rect.top);
    mBox.setOverloaded(qorRect{}, false);
    mBox.update(false);
}

// ---- showing and commands ----

void qorUIObjectWhitePointWheel::setControlsVisible(bool show, bool groupControls)
{
    // setVisible passes true to show or hide the whole set. The paint passes false and handles the
    // group's controls from the shorter list, because hiding all of them with the UI would also
    // hide the toggle that brings it back.
    if (groupControls)
        if (auto group = findGroup())
            for (const char* id : kGroupControls)
                if (auto control = group->findUIObject(id))
                    control->setVisible(show);
    for (const char* id : kAxisLabels)
        if (auto text = findTextField(id))
            text->setVisible(show);
}

// Order matters when showing: range, L and cursor are set first, updateBitmap then fills the Lab
// grid from them, and updateFocusBitmap reads that grid. Hiding returns early and leaves the last
// values and images in place.
void qorUIObjectWhitePointWheel::setVisible(bool show, float L, float a, float b)
{
    qorUIObject::setVisible(show);
    setControlsVisible(show, true);
    if (!show)
        return;
    const float m = std::max(std::fabs(a), std::fabs(b));
    // Takes the smallest range that is strictly larger than both |a| and |b|. A value of exactly 2
    // goes to range 5, since at range 2 it would lie on the rim and not within the disc.
    mRange = m < 2.0f ? 2.0f : m < 5.0f ? 5.0f : m < 10.0f ? 10.0f : 128.0f;
    const float step = mRange / 256.0f;
    mLab[0] = cut2(L);
    mLab[1] = cut2(a);
    mLab[2] = cut2(b);
    // The inverse of the grid's formula, with y turned so that positive b is up. For a = 3 and b =
    // -1 the range is 5 and the step 5/256, so the cursor lands at x = 153.6 + 256 = 409.6 and y =
    // 512 - 204.8 = 307.2.
    mCursorX = mLab[1] / step + 256.0f;
    mCursorY = 512.0f - (mLab[2] / step + 256.0f);
    if (auto group = findGroup()) {
        if (auto box = std::dynamic_pointer_cast<qorUIObjectRect>(group->findUIObject("LFieldValueBox")))
            if (auto field = box->getTextField(0))
                field->setText(uiUtils::float2String(L, -1));
        if (auto radio = std::dynamic_pointer_cast<qorUIObjectRadioControl>(group->findUIObject("ABrangeSelection")))
            radio->setSelectedByData(uiUtils::int2String(static_cast<int64_t>(mRange)));
    }
    updateBitmap(false);
    updateFocusBitmap();
    updateInfo();
}

// Returns true only for a command handled here. The cursor stays where it is on a range change, so
// it comes to mean another colour: x = 384 is a = 1 at range 2 but a = 5 at range 10. The next
// paint with the UI shown picks that new value.
bool qorUIObjectWhitePointWheel::dispatchAction(const std::string& command, const std::vector<std::string>& args)
{
    const bool takesArgument = command == "ABrangeSelectionChanged" || command == "incrementChanged";
    if (takesArgument && args.empty()) {
        std::fprintf(stderr, "missing arguments\n");
        return false;
    }
    if (command == "ABrangeSelectionChanged") {
        mRange = uiUtils::string2Float(args.front());
    } else if (command == "incrementChanged") {
        // The typed text arrives Base64-encoded, unlike the range, which comes as plain digits.
        mLab[0] = uiUtils::string2Float(Base64::decode(args.front()));
    } else if (command == "incrementAdd" || command == "incrementSub") {
        // The buttons move L by 0.1 and stop at 0 and 100, so 99.95 goes to 100. They have to
        // write the field themselves, whereas a typed value is already in it.
        mLab[0] = command == "incrementAdd" ? std::min(mLab[0] + 0.1f, 100.0f) : std::max(mLab[0] - 0.1f, 0.0f);
        if (auto group = findGroup())
            if (auto box = std::dynamic_pointer_cast<qorUIObjectRect>(group->findUIObject("LFieldValueBox")))
                if (auto field = box->getTextField(0))
                    field->setText(uiUtils::float2String(mLab[0], -1));
    } else {
        return false;
    }
    // L and the range are baked into the Lab grid, so the whole grid is refilled. Without this the
    // next pickAtCursor would copy the old L from the grid back over mLab.
    updateBitmap(false);
    return true;
}

// ---- colour conversion ----

bool qorUIObjectWhitePointWheel::ensureEngine()
{
    if (mColorEngine && mXYZ2RGBMatrix && mRGB2RGBLut)
        return true;
    if (mColorEngine)
        return false; // made, but its tables could not be had: not tried again until freed
    std::string path = gCMS.lcms_GetSystemProfilePath(mDisplayIndex);
    if (path.empty())
        path = SpotColor::defaultDisplayProfilePath();
    // If the engine cannot be made, mColorEngine stays null and the next conversion tries again.
    // That differs from an engine that was made but gave no tables, which is turned away above.
    try {
        mColorEngine = std::make_unique<SpotColor>();
    } catch (const CannotInitializeCMMException&) {
        return false;
    }
    mXYZ2RGBMatrix = mColorEngine->getXYZ2RGBMatrix(path.c_str());
    mRGB2RGBLut = mColorEngine->getRGB2RGBLut(path.c_str());
    // A table of zero width counts as missing, so the accessor is made only over a table with
    // content and the return value below reports the failure.
    if (mRGB2RGBLut && mRGB2RGBLut->getWidth() > 0)
        mLutAccess = std::make_unique<PixelAccessNearestNeighbor>(*mRGB2RGBLut, 0);
    else
        mRGB2RGBLut = nullptr;
    return mXYZ2RGBMatrix && mRGB2RGBLut;
}

// The outputs are zeroed before anything can fail, so without an engine the colour is black. The
// image loops rely on this, as they ignore the result. The counter also counts failed attempts.
bool qorUIObjectWhitePointWheel::convertLAB2RGB(float L, float a, float b, float& red, float& green, float& blue)
{
    ++mConversions;
    red = green = blue = 0.0f;
    if (!ensureEngine())
        return false;
    XYZCol xyz{};
    Lab2XYZ(LABCol{L, a, b}, &xyz);
    const float values[3] = {xyz.X, xyz.Y, xyz.Z};
    return SpotColor_getDeviceRGBForXYZ(mColorEngine.get(), mXYZ2RGBMatrix, mLutAccess.get(), values, red, green, blue);
}

// The accessor was built over the engine's table, so it goes before the engine. The display
// profile's path is read only when an engine is made, so a changed profile takes effect after this
// call, at the next conversion.
void qorUIObjectWhitePointWheel::freeLAB2RGB()
{
    mXYZ2RGBMatrix = nullptr;
    mRGB2RGBLut = nullptr;
    mLutAccess.reset();
    mColorEngine.reset();
}

// ---- images ----

int qorUIObjectWhitePointWheel::gridRow(float planeY)
{
    // Grid rows count upward with b while plane y counts downward: y = 256 is row 256, where b is
    // 0, and y = 1 is row 511, the highest b. A y that falls off the grid gives the centre row, so
    // the index is always valid.
    const float r = 512.0f - planeY;
    return (r >= 0.0f && r < 512.0f) ? static_cast<int>(r) : kCentre;
}

int qorUIObjectWhitePointWheel::gridColumn(float planeX)
{
    return (planeX >= 0.0f && planeX < 512.0f) ? static_cast<int>(planeX) : kCentre;
}

// Creates the bitmap and the grid once and keeps them, so it can be called before every use. Until
// updateBitmap(false) has run, each grid cell is Lab 0, 0, 0, and a pick would return that.
void qorUIObjectWhitePointWheel::ensurePlane()
{
    if (!mWheelBitmap) {
        mWheelBitmap = std::make_shared<Bitmap>();
        mWheelBitmap->setData(kN, kN, 4, 8, nullptr, true);
        mWheelBitmap->setColorType(Bitmap::kColorRGB);
        std::memset(mWheelBitmap->data, 0, size_t(mWheelBitmap->rowBytes) * kN);
    }
    if (mLabGrid.empty())
        mLabGrid.assign(size_t(kN) * kN * 3, 0.0f);
}

// The ring depends on the range alone, so its pixels are kept as byte offsets with a weight
// instead of being searched for on every paint. ensurePlane must have run, since the offsets use
// the bitmap's row length.
void qorUIObjectWhitePointWheel::rebuildRing()
{
    mRing.clear();
    mRingRange = mRange;
    // The ring is range/150 thick and a pixel is range/256 wide, so the ring is about 1.7 pixels
    // at every range.
    const float step = 2.0f * mRange / kN, edge = mRange / 150.0f;
    for (int r = 0; r < kN; ++r) {
        const float b = float(r - kCentre) * step;
        for (int c = 0; c < kN; ++c) {
            const float a = float(c - kCentre) * step;
            const float w = std::sqrt(a * a + b * b);
            if (w >= mRange - edge && w < mRange) {
                const uint32_t offset = uint32_t((kN - 1 - r) * mWheelBitmap->rowBytes + c * 4);
                // The weight is 0 at the ring's inner side and nears 1 at the rim. With range 10
                // the edge is 0.0667, so a distance of 9.95 gives 1 - 0.05/0.0667 = 0.25: a
                // quarter box colour and three quarters grey.
                mRing.emplace_back(offset, 1.0f - (mRange - w) / edge);
            }
        }
    }
}

bool qorUIObjectWhitePointWheel::handOver(std::shared_ptr<qorLayerWidget>& item, const std::shared_ptr<Bitmap>& bitmap,
                                          int size)
{
    auto master = layerMaster();
    if (!master) {
        item.reset();
        return false;
    }
    // One item per image: it is given each new picture, so that its texture is replaced,
    // not left behind in the view's context every frame.
    if (!item)
        item = std::make_shared<qorLayerWidget>(master);
    auto os = std::make_shared<qorOSBitmapMacOSX>();
    os->noClip = true;
    item->setRect({0, 0, double(size), double(size)}, false, false);
    // The item gets a copy of the bitmap, because the wheel goes on writing into its own one. On
    // failure the item is dropped, so callers must test it again before painting.
    if (!bitmap || !os->create(std::make_shared<Bitmap>(*bitmap), false)) {
        item->term();
        item.reset();
        return false;
    }
    item->mUpBitmap = os;
    // Clearing the state first makes the next call a real change of state even when the item was
    // already in the clicked state from the previous picture.
    item->mState = -1;
    item->setBitmapState(qorLayerWidget::kStateClicked);
    return true;
}

// A full pass converts every pixel of the disc and is needed when L or the range changes. The
// ring-only pass rewrites just the rim, which blends into the box's colour and so must follow each
// new pick; that is cheap enough for every paint.
void qorUIObjectWhitePointWheel::updateBitmap(bool ringOnly)
{
    ensurePlane();
    if (mRingRange != mRange)
        rebuildRing();
    const float step = 2.0f * mRange / kN, edge = mRange / 150.0f;
    uint8_t* data = mWheelBitmap->data;
    const int rowBytes = mWheelBitmap->rowBytes;
    const float bg[3] = {mColor.x, mColor.y, mColor.z};
    if (!ringOnly) {
        const float L = mLab[0];
        for (int r = kN - 1; r >= 0; --r) {
            const float b = float(r - kCentre) * step;
            uint8_t* row = data + size_t(kN - 1 - r) * size_t(rowBytes);
            float* grid = mLabGrid.data() + size_t(r) * kN * 3;
            for (int c = 0; c < kN; ++c) {
                const float a = float(c - kCentre) * step;
                // Written before the tests on distance, for the whole square. The magnifier and
                // the pick also read cells on the ring and in the corners, which would otherwise
                // keep values from an earlier L or range.
                grid[c * 3] = L;
                grid[c * 3 + 1] = a;
                grid[c * 3 + 2] = b;
                const float w = std::sqrt(a * a + b * b);
                uint8_t* px = row + c * 4;
                if (w >= mRange) {
                    px[0] = px[1] = px[2] = px[3] = 0;
                    continue;
                }
                // These bounds must match those in rebuildRing. A pixel skipped here but absent
                // from the ring's list would keep its old colour.
                if (w >= mRange - edge)
                    continue; // the ring, below
                float rgb[3];
                convertLAB2RGB(L, a, b, rgb[0], rgb[1], rgb[2]);
                // The last edge width inside the ring fades to grey, so colour, grey and
                // background meet without a step. At range 10 and distance 9.9, k is 0.0333/0.0667
                // = 0.5, and a channel of 0.8 becomes 0.4 + 0.05 = 0.45.
                if (w > mRange - 2.0f * edge) {
                    const float k = ((mRange - edge) - w) / edge;
                    for (float& v : rgb)
                        v = v * k + kEdgeGrey * (1.0f - k);
                }
                px[0] = byteOf(rgb[0]);
                px[1] = byteOf(rgb[1]);
                px[2] = byteOf(rgb[2]);
                px[3] = 255;
            }
        }
    }
    for (const auto& [offset, u] : mRing) {
        uint8_t* px = data + offset;
        for (int ch = 0; ch < 3; ++ch)
            px[ch] = byteOf(bg[ch] * u + kEdgeGrey * (1.0f - u));
        px[3] = 255;
    }
    if (handOver(mWheelItem, mWheelBitmap, kN))
        setNeedsDisplay();
}

// Draws the grid cells around the cursor as large squares, with the cursor's own cell at index 2
// each way. The colours come from the Lab grid and not from the plane's pixels, so neither the
// ring nor its fade shows up here.
void qorUIObjectWhitePointWheel::updateFocusBitmap()
{
    {
        qorMutexLocker hold(mMutex, false, "whitePointWheel::updateFocusBitmap");
        if (!mFocusBitmap) {
            mFocusBitmap = std::make_shared<Bitmap>();
            mFocusBitmap->setData(kFocusSize, kFocusSize, 4, 8, nullptr, true);
            mFocusBitmap->setColorType(Bitmap::kColorRGB);
        }
        ensurePlane();
        const uint8_t edge = byteOf(0.25f);
        for (int i = 0; i < kCells; ++i)
            for (int j = 0; j < kCells; ++j) {
                const int row = gridRow(mCursorY - 2.0f + float(i));
                const int column = gridColumn(mCursorX - 2.0f + float(j));
                const float* lab = mLabGrid.data() + (size_t(row) * kN + size_t(column)) * 3;
                float rgb[3];
                convertLAB2RGB(lab[0], lab[1], lab[2], rgb[0], rgb[1], rgb[2]);
                const uint8_t bytes[3] = {byteOf(rgb[0]), byteOf(rgb[1]), byteOf(rgb[2])};
                for (int y = 0; y < kCellSize; ++y) {
                    uint8_t* px = mFocusBitmap->data + size_t(i * kCellSize + y) * size_t(mFocusBitmap->rowBytes) +
                                  size_t(j * kCellSize) * 4;
                    for (int x = 0; x < kCellSize; ++x, px += 4) {
                        // Each cell carries its own one-pixel frame, so two neighbours are parted
                        // by a line two pixels wide.
                        const bool border = x == 0 || y == 0 || x == kCellSize - 1 || y == kCellSize - 1;
                        for (int ch = 0; ch < 3; ++ch)
                            px[ch] = border ? edge : bytes[ch];
                        px[3] = 255;
                    }
                }
            }
        // Still under the lock, since this may replace or drop mFocusItem while another holder of
        // mMutex is using it.
        handOver(mFocusItem, mFocusBitmap, kFocusSize);
    }
    setNeedsDisplay();
}

// Works in two passes: the first sets both texts and finds the wider one, the second gives both
// boxes that width and start. A field that is missing or has no font does not count, and if
// nothing could be measured the boxes stay as they were.
void qorUIObjectWhitePointWheel::updateInfo()
{
    const std::pair<std::shared_ptr<qorUITextField>, std::string> readOuts[] = {
        {findTextField(std::string(kId) + "Lab"), "L (" + uiUtils::float2String(mLab[0], -1) + ") a (" +
                                                      uiUtils::float2String(mLab[1], -1) + ") b (" +
                                                      uiUtils::float2String(mLab[2], -1) + ")"},
        {findTextField(std::string(kId) + "RGB"), "R (" + std::to_string(mRGB[0]) + ") G (" + std::to_string(mRGB[1]) +
                                                      ") B (" + std::to_string(mRGB[2]) + ")"}};
    // Both lines start at one place, far enough left that the longer ends inside the box:
    // six significant digits of a* and b* run well past the room a fixed place leaves.
    int width = 0;
    for (const auto& [field, text] : readOuts)
        if (field) {
            field->setText(text);
            if (FTPixmapFont* font = qorFont::selectFont(field->mFontSize, field->mWeight == "bold", field->mUnicode))
                width = std::max(width, static_cast<int>(std::ceil(getStringLength(font, text, field->mUnicode))));
        }
    if (width == 0)
        return;
    // The box's expressions count unscaled pixels; the font measures scaled ones.
    const int textWidth = static_cast<int>(std::ceil(uiScaler::reverseScaleValue(float(width))));
    // With a text 100 wide the fixed 150 wins. With 180 the offset is 186, so the box starts 186
    // from the right edge and ends 6 before it.
    const int offset = std::max(kReadOutOffset, textWidth + kReadOutRightGap);
    for (const auto& [field, text] : readOuts)
        if (field) {
            field->box()->mX = "100%-" + std::to_string(offset);
            field->box()->mW = std::to_string(textWidth);
            field->box()->update(false);
        }
}

// Reads the Lab value from the grid, so the pick is not limited to the 8 bits of the image. The
// target, if there is one, must have room for three floats from where it points.
void qorUIObjectWhitePointWheel::pickAtCursor()
{
    ensurePlane();
    const int row = gridRow(mCursorY), column = gridColumn(mCursorX);
    const float* lab = mLabGrid.data() + (size_t(row) * kN + size_t(column)) * 3;
    const float picked[3] = {lab[0], lab[1], lab[2]};
    if (mLabTarget)
        std::copy(picked, picked + 3, mLabTarget);
    float rgb[3];
    convertLAB2RGB(picked[0], picked[1], picked[2], rgb[0], rgb[1], rgb[2]);
    std::copy(picked, picked + 3, mLab);
    for (int ch = 0; ch < 3; ++ch)
        mRGB[ch] = static_cast<int32_t>(std::clamp(rgb[ch], 0.0f, 1.0f) * 255.0f + 0.49f);
    updateInfo();
    const qorVector4 colour{rgb[0], rgb[1], rgb[2], 1.0f};
    // All three colours are set alike, so the box keeps showing the picked colour while the mouse
    // is over it or pressed.
    mColor = colour;
    mOverHighlight = colour;
    mClickHighlight = colour;
}

// ---- painting ----

qorRect qorUIObjectWhitePointWheel::planeRect(const qorRect& R)
{
    // The plane is centred vertically and never scaled. In a box from 0 to 800 the centre is 400,
    // so the plane runs from 144 to 656.
    const double centre = (R.top + R.bottom) / 2.0;
    const double top = centre - 256.0, left = R.left + kPlaneLeft;
    return {top, left, top + kN, left + kN};
}

qorRect qorUIObjectWhitePointWheel::focusRect(const qorRect& R)
{
    const double centre = (R.top + R.bottom) / 2.0;
    const double top = centre - 80.0, left = R.left + kFocusLeft;
    return {top, left, top + kFocusSize, left + kFocusSize};
}

// The item's rectangle starts at 0, 0 and carries only the size; the place is given by setPos.
// Blending is turned off first, so the image replaces what lies below it. The item must not be
// null.
void qorUIObjectWhitePointWheel::paintItem(const std::shared_ptr<qorLayerWidget>& item, const qorRect& where,
                                           const qorRect& R)
{
    item->mOwnViewport = uiViewport();
    item->setParentRect(R);
    item->setRect({0, 0, where.bottom - where.top, where.right - where.left}, false, false);
    item->setPos(qorTransformVector(float(where.left), float(where.top), false, false, mMaster), false);
    item->setOpacity(255);
    glDisable(GL_BLEND);
    item->onPaintOpenGLContext();
}

void qorUIObjectWhitePointWheel::onPaintOpenGLContext()
{
    if (!isVisible())
        return;
    auto group = findGroup();
    // The scissor is switched on and off by the same flag, read once, so the two calls stay
    // paired. An early return added between them would leave it on.
    const bool clip = group && group->mClip;
    if (clip)
        enableGroupBoxScissor(true);
    const qorRect R = getRect(false);

    if (auto text = findTextField(std::string(kId) + "Lab"))
        text->setVisible(mShowUI);
    if (auto text = findTextField(std::string(kId) + "RGB"))
        text->setVisible(mShowUI);
    if (group)
        for (const char* id : kToggledControls)
            if (auto control = group->findUIObject(id))
                control->setVisible(mShowUI);
    setControlsVisible(mShowUI, false);

    // The axis labels stand by the magnifier, "a-" partly over the plane's square: they are
    // placed before anything is drawn and drawn after the plane and the magnifier, so that
    // neither covers them.
    const qorRect M = focusRect(R);
    // The labels' boxes count from the object's own top-left.
    const auto place = [&](const char* id, double x, double y) {
        if (auto text = findTextField(id)) {
            text->box()->setX(static_cast<int>(x - R.left), true);
            text->box()->setY(static_cast<int>(y - R.top), true);
        }
    };
    // The labels are 24 square, so 28 to the left leaves a gap of 4, as on the right, and 30 above
    // leaves a gap of 6, as below.
    place("aMinus", M.left - 28, M.top + 62);
    place("aPlus", M.right + 4, M.top + 62);
    place("bMinus", M.left + 71, M.top - 30);
    place("bPlus", M.left + 71, M.bottom + 6);
    // They leave the box's texts for the base paint and come back after it; hiding them
    // instead would lay the whole group out again on every frame.
    const std::vector<std::shared_ptr<qorUITextField>> texts = mTextFields;
    std::vector<std::shared_ptr<qorUITextField>> labels;
    for (const char* id : kAxisLabels)
        if (auto text = findTextField(id); text && text->isVisible())
            labels.push_back(text);
    std::erase_if(mTextFields,
                  [&](const auto& text) { return std::find(labels.begin(), labels.end(), text) != labels.end(); });
    qorUIObjectRect::onPaintOpenGLContext();
    // The saved list goes back whole, which also restores the order of the texts. A text added to
    // the list during the base paint would be lost here.
    mTextFields = texts;

    if (mWheelItem && mShowUI) {
        // The ring is redrawn before this paint's pick, so it uses the box colour left by the
        // previous one. The item is tested again afterwards because the update may have dropped
        // it.
        updateBitmap(true);
        const qorRect P = planeRect(R);
        if (mWheelItem)
            paintItem(mWheelItem, P, R);
        // A cursor at exactly 0, 0 means that none has been set: no cross is drawn and nothing is
        // picked, so the target keeps its value.
        if (mCursorX != 0.0f || mCursorY != 0.0f) {
            mOwnViewport = uiViewport();
            const float px = float(P.left) + mCursorX, py = float(P.top) + mCursorY;
            const qorVector4 ink{0.1f, 0.1f, 0.1f, 1.0f};
            drawLine({px + 1, py}, {px + 5, py}, 1, ink, ink);
            drawLine({px - 1, py}, {px - 5, py}, 1, ink, ink);
            drawLine({px, py + 1}, {px, py + 5}, 1, ink, ink);
            drawLine({px, py - 1}, {px, py - 5}, 1, ink, ink);
            // The pick happens here and not in the mouse handlers, which only move the cursor. The
            // target and the read-outs therefore change at the next paint with the UI shown.
            pickAtCursor();
        }
        if (mFocusItem) {
            // Called before the lock is taken, since it takes the same mutex itself. It may also
            // drop the item, hence the second test under the lock.
            updateFocusBitmap();
            qorMutexLocker hold(mMutex, false, "whitePointWheel::paint");
            if (mFocusItem)
                paintItem(mFocusItem, M, R);
        }
    }
    if (qorLayerItem::mVisible && mOpacity != 0)
        for (const auto& text : labels) {
            // The label's colour is changed only for this draw and put back, otherwise a disabled
            // wheel would dim it further on each paint.
            const qorVector4 ink = text->mColor;
            if (!isEnabled())
                text->mColor = qorBoxPainting::disabledColour(ink);
            qorRect parent = R;
            text->updateBox(parent, false);
            text->render();
            text->mColor = ink;
        }
    if (clip)
        enableGroupBoxScissor(false);
}

// ---- mouse ----

bool qorUIObjectWhitePointWheel::onClick(const qorTransformVector& point, bool pressed)
{
    if (!pressed) {
        mDragging = false;
        return qorUIObjectRect::onClick(point, pressed);
    }
    if (!contains(point))
        return qorUIObjectRect::onClick(point, pressed);
    const qorRect R = getRect(false);
    const qorVector2 p = viewPoint(point);
    const qorRect M = focusRect(R), P = planeRect(R);
    // The magnifier is tested first, so it gets the click wherever it and the plane overlap.
    if (mFocusItem && inside(M, p)) {
        mDragging = true;
        // Moves the cursor by whole cells relative to the middle one. In a magnifier 160 wide, a
        // click 100 from its left gives 5 * 100 / 160 = 3.125, cut to 3, so the cursor moves one
        // to the right; the middle cell gives 0.
        mCursorX += float(static_cast<int>(5.0 * (p.x - M.left) / (M.right - M.left)) - 2);
        mCursorY += float(static_cast<int>(5.0 * (p.y - M.top) / (M.bottom - M.top)) - 2);
    } else if (mWheelItem && inside(P, p)) {
        mDragging = true;
        mCursorX = float(p.x - P.left);
        mCursorY = float(p.y - P.top);
    }
    // A press anywhere in the box counts as handled, even beside both images, and is not passed to
    // the base class.
    return true;
}

bool qorUIObjectWhitePointWheel::mouseMoved(const qorTransformVector& point)
{
    if (qorUIObjectRect::mouseMoved(point))
        return true;
    if (!contains(point))
        return false;
    if (!mDragging)
        return true;
    const qorRect R = getRect(false);
    const qorVector2 p = viewPoint(point);
    // A drag across the magnifier leaves the cursor alone. Its clicks are relative steps, so
    // applying them on every move would make the cursor run away.
    if (mFocusItem && inside(focusRect(R), p))
        return true;
    const qorRect P = planeRect(R);
    // Once the pointer leaves the plane the cursor keeps its last place there, and it follows
    // again if the drag comes back.
    if (mWheelItem && inside(P, p)) {
        mCursorX = float(p.x - P.left);
        mCursorY = float(p.y - P.top);
    }
    return true;
}

// Ends a drag wherever the pointer is, but claims the event only inside the box. The pressed flag
// is ignored, so a release does the same.
bool qorUIObjectWhitePointWheel::mouseRightPressed(bool, const qorTransformVector& point)
{
    mDragging = false;
    return contains(point);
}
