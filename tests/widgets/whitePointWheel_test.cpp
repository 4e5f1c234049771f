// The white-point wheel built from its description into a group: where showing it puts
// the range, the Lab and the cursor; its commands; picking on the plane and the magnifier;
// what a frame paints, read back from an offscreen EGL context and checked against Little
// CMS's conversion through the display's profile; and owners whose Lab triples die while
// another owner's wheel paints.
#include "Profiling/lcms.h"
#include "foundation/Base64.h"
#include "foundation/HandyServices.h"
#include "qor_2D/Bitmap.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIObjectControls.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_uihelpers.h"
#include "qor_overdraw/qor_uitext.h"
#include "qor_overdraw/uiBuilder.h"
#include "support/glTestSupport.h"
#include "support/testSupport.h"
#include "widgets/whitePointWheel.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>

using namespace lumivane_test;

namespace {

const cmsCIExyY kD65 = {0.3127, 0.3290, 1.0};
const cmsCIExyYTRIPLE kSRGBPrimaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
const cmsCIExyYTRIPLE kWidePrimaries = {{0.7347, 0.2653, 1.0}, {0.1152, 0.8264, 1.0}, {0.1566, 0.0177, 1.0}};

// A matrix/TRC display profile with one gamma for all three channels.
std::string writeDisplayProfile(const TempDir& dir, const std::string& name, const cmsCIExyYTRIPLE& primaries,
                                double gamma)
{
    cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&kD65, &primaries, curves);
    cmsFreeToneCurve(curve);
    cmsSetProfileVersion(profile, 2.1);
    const std::string path = (dir.path() / name).string();
    EXPECT_TRUE(cmsSaveProfileToFile(profile, path.c_str()));
    cmsCloseProfile(profile);
    return path;
}

// Little CMS's display bytes of a Lab (D50) through the profile.
Rgba8 lcmsBytes(const std::string& path, double L, double a, double b)
{
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHPROFILE display = cmsOpenProfileFromFile(path.c_str(), "r");
    cmsHTRANSFORM t =
        cmsCreateTransform(lab, TYPE_Lab_DBL, display, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
    cmsCIELab in{L, a, b};
    uint8_t out[3] = {0, 0, 0};
    if (t)
        cmsDoTransform(t, &in, out, 1);
    cmsDeleteTransform(t);
    cmsCloseProfile(display);
    cmsCloseProfile(lab);
    return {out[0], out[1], out[2], 255};
}

// The test program's display: two profiles for displays 0 and 1.
class Wheel : public ::testing::Test {
protected:
    static constexpr int kWidth = 900, kHeight = 700;

    void SetUp() override
    {
        mSavedResources = commonFolders::customCalibratorResourcesPath;
        commonFolders::customCalibratorResourcesPath = (dir.path() / "resources").string();
        srgb = writeDisplayProfile(dir, "srgb.icc", kSRGBPrimaries, 2.2);
        wide = writeDisplayProfile(dir, "wide.icc", kWidePrimaries, 1.8);
        mIgnored = gCMS.mIgnoreSystemProfile;
        gCMS.mIgnoreSystemProfile = true;
        gCMS.mDisplayProfilePath[0] = srgb;
        gCMS.mDisplayProfilePath[1] = wide;
        qorUIObjectWhitePointWheel::mLabParent = nullptr;

        master = std::make_shared<qorLayerMaster>(nullptr, nullptr);
        master->mOwnViewport.mViewport = {0, 0, double(kHeight), double(kWidth)};
        master->mOwnViewport.mContainer = master->mOwnViewport.mViewport;
        master->setPlainActionCallback([](const std::string&, void*) {}, nullptr);
        layer = master->createUIObjectsLayer(0);
    }
    void TearDown() override
    {
        if (group && layer)
            layer->destroyUIGroup(group);
        group.reset();
        qorUIObjectWhitePointWheel::mLabParent = nullptr;
        gCMS.mIgnoreSystemProfile = mIgnored;
        gCMS.mDisplayProfilePath[0].clear();
        gCMS.mDisplayProfilePath[1].clear();
        commonFolders::customCalibratorResourcesPath = mSavedResources;
    }

    // The wheel's description in a group of its own, the wheel at R.
    std::shared_ptr<qorUIObjectWhitePointWheel> build(float* target, bool withRange, const std::string& id = "wheel")
    {
        qorUIObjectWhitePointWheel::mLabParent = target;
        uiBuilder builder;
        uiGroupParams params;
        params.id = id;
        builder.startGroup(params);
        qorUIObjectWhitePointWheel::buildUI(master, {0, 0, 100, 100}, builder, 2, 100, true, withRange);
        builder.finishGroup();
        auto made = layer->createGroup(builder.mDocument, false, nullptr, nullptr);
        if (!made)
            return nullptr;
        if (id == "wheel")
            group = made;
        else
            others.push_back(made);
        auto wheel = std::dynamic_pointer_cast<qorUIObjectWhitePointWheel>(made->findUIObject("WPWheel"));
        if (wheel)
            wheel->mBox.mOverloaded = R;
        return wheel;
    }

    std::string text(const std::shared_ptr<qorUIObjectWhitePointWheel>& wheel, const std::string& id)
    {
        auto field = wheel->findTextField(id);
        return field ? field->text() : "<none>";
    }
    std::string lFieldText()
    {
        auto box = std::dynamic_pointer_cast<qorUIObjectRect>(group->findUIObject("LFieldValueBox"));
        auto field = box ? box->getTextField(0) : nullptr;
        return field ? field->text() : "<none>";
    }

    static qorTransformVector at(double x, double y, const std::shared_ptr<qorLayerMaster>& m)
    {
        return qorTransformVector(float(x), float(y), false, false, m);
    }

    const qorRect R{50, 20, 650, 880}; // top, left, bottom, right
    TempDir dir;
    std::string srgb, wide, mSavedResources;
    bool mIgnored = false;
    std::shared_ptr<qorLayerMaster> master;
    std::shared_ptr<qorUIObjectsLayer> layer;
    std::shared_ptr<qorUIGroup> group;
    std::vector<std::shared_ptr<qorUIGroup>> others;
};

TEST_F(Wheel, ShowingSetsRangeCutLabCursorAndControls)
{
    float lab[3] = {0, 0, 0};
    auto wheel = build(lab, true);
    ASSERT_TRUE(wheel);
    EXPECT_EQ(wheel->labTarget(), lab);
    struct Case {
        float L, a, b;
        float range, cutL, cutA, cutB, cursorX, cursorY;
    } cases[] = {
        {95.678f, 1.999f, -0.5f, 2, 95.67f, 1.99f, -0.5f, 510.72f, 320}, // just below 2: range 2
        {50, 2, 0, 5, 50, 2, 0, 358.4f, 256},                            // exactly 2: the next range
        {50, 0, 10, 128, 50, 0, 10, 256, 236},                           // |b| 10: range 128, step 0.5
        {50, -4.75f, -10, 128, 50, -4.75f, -10, 246.5f, 276},            // the larger of |a|, |b| counts
        {50, 9.99f, 0, 10, 50, 9.99f, 0, 511.744f, 256},                 //
        {60, -0.555f, 0, 2, 60, -0.55f, 0, 185.6f, 256},                 // cut toward zero
        {100, 0, 0, 2, 100, 0, 0, 256, 256},                             // the centre
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.L) + ", " + std::to_string(c.a) + ", " + std::to_string(c.b));
        wheel->setVisible(true, c.L, c.a, c.b);
        EXPECT_TRUE(wheel->isVisible());
        EXPECT_FLOAT_EQ(wheel->mRange, c.range);
        EXPECT_NEAR(wheel->mLab[0], c.cutL, 1e-4);
        EXPECT_NEAR(wheel->mLab[1], c.cutA, 1e-4);
        EXPECT_NEAR(wheel->mLab[2], c.cutB, 1e-4);
        EXPECT_NEAR(wheel->mCursorX, c.cursorX, 0.01);
        EXPECT_NEAR(wheel->mCursorY, c.cursorY, 0.01);
        auto radio = std::dynamic_pointer_cast<qorUIObjectRadioControl>(group->findUIObject("ABrangeSelection"));
        ASSERT_TRUE(radio);
        EXPECT_EQ(radio->mSelection, c.range == 2 ? 0 : c.range == 5 ? 1 : c.range == 10 ? 2 : 3);
        EXPECT_TRUE(wheel->wheelItem() && wheel->focusItem()) << "both images handed to their items";
    }
    EXPECT_EQ(lFieldText(), "100");
    EXPECT_EQ(text(wheel, "WPWheelLab"), "L (100) a (0) b (0)");
    // Values cut to zero from below read without a minus sign.
    wheel->setVisible(true, 50, -0.004f, -0.009f);
    EXPECT_EQ(text(wheel, "WPWheelLab"), "L (50) a (0) b (0)");

    // Placed again in percent of the parent box (top, left, bottom, right), any fixed
    // rectangle dropped.
    wheel->resize({10, 20, 90, 80});
    EXPECT_EQ(wheel->mBox.mX, "20%");
    EXPECT_EQ(wheel->mBox.mY, "10%");
    EXPECT_EQ(wheel->mBox.mW, "60%");
    EXPECT_EQ(wheel->mBox.mH, "80%");
    EXPECT_EQ(wheel->mBox.mOverloaded.right - wheel->mBox.mOverloaded.left, 0);

    wheel->setVisible(false, 0, 0, 0);
    EXPECT_FALSE(wheel->isVisible());
    for (const char* id : {"bottomUp", "LFieldValueBox", "incrementFieldMinus", "ABrangeSelection", "wheelUIToggle"})
        EXPECT_FALSE(group->findUIObject(id)->isVisible()) << id;
    EXPECT_TRUE(wheel->wheelBitmap()) << "hiding keeps the images";
}

TEST_F(Wheel, CommandsChangeLightnessAndRange)
{
    auto wheel = build(nullptr, false);
    ASSERT_TRUE(wheel);
    EXPECT_FALSE(group->findUIObject("ABrangeSelection")) << "no range choice unless asked for";
    wheel->setVisible(true, 99.95f, 0, 0);
    EXPECT_FLOAT_EQ(wheel->mRange, 2) << "without the choice the range comes from the starting Lab";

    struct Case {
        float startL;
        const char* command;
        std::vector<std::string> args;
        float L;
    } cases[] = {
        {99.95f, "incrementAdd", {}, 100},
        {100, "incrementAdd", {}, 100},
        {0.05f, "incrementSub", {}, 0},
        {0, "incrementSub", {}, 0},
        {50, "incrementChanged", {Base64::encode("150")}, 150}, // typed text has no limits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " at " + std::to_string(c.startL));
        wheel->mLab[0] = c.startL;
        EXPECT_TRUE(wheel->dispatchAction(c.command, c.args));
        EXPECT_NEAR(wheel->mLab[0], c.L, 1e-4);
        EXPECT_FLOAT_EQ(wheel->labGrid()[(256 * 512 + 256) * 3], wheel->mLab[0]) << "the plane is rebuilt";
    }
    EXPECT_EQ(lFieldText(), "0") << "the field shows the stepped L*";

    for (const char* command : {"ABrangeSelectionChanged", "incrementChanged"}) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(wheel->dispatchAction(command, {})) << command;
        EXPECT_NE(testing::internal::GetCapturedStderr().find("missing arguments"), std::string::npos) << command;
    }
    EXPECT_FALSE(wheel->dispatchAction("whitePointWheelChanged", {"99", "1", "2"})) << "no such command";
    EXPECT_FALSE(wheel->dispatchAction("closeWidget", {}));
}

TEST_F(Wheel, ARangeChangeKeepsTheCursorPixelSoThePickScales)
{
    float lab[3] = {0, 0, 0};
    auto wheel = build(lab, true);
    ASSERT_TRUE(wheel);
    wheel->setVisible(true, 90, 1, -1);
    wheel->pickAtCursor();
    const float x = wheel->mCursorX, y = wheel->mCursorY;
    EXPECT_NEAR(lab[1], 1.0f, 0.01f);
    EXPECT_NEAR(lab[2], -1.0f, 0.01f);
    ASSERT_TRUE(wheel->dispatchAction("ABrangeSelectionChanged", {"10"}));
    EXPECT_FLOAT_EQ(wheel->mRange, 10);
    EXPECT_FLOAT_EQ(wheel->mCursorX, x);
    EXPECT_FLOAT_EQ(wheel->mCursorY, y);
    wheel->pickAtCursor();
    EXPECT_NEAR(lab[0], 90.0f, 1e-4);
    EXPECT_NEAR(lab[1], 5.0f, 0.05f) << "the same pixel, five times the range";
    EXPECT_NEAR(lab[2], -5.0f, 0.05f);
}

TEST_F(Wheel, RingOnlyUpdatesConvertNothingAndTakeTheBackground)
{
    auto wheel = build(nullptr, true);
    ASSERT_TRUE(wheel);
    wheel->setVisible(true, 50, 0, 0);
    const int64_t full = wheel->conversionCount();
    EXPECT_GT(full, 200000) << "a full update converts the disc";
    const auto& bitmap = *wheel->wheelBitmap();
    const auto pixel = [&](int x, int y) { return bitmap.data + size_t(y) * bitmap.rowBytes + size_t(x) * 4; };
    for (auto [x, y] : {std::pair{0, 0}, {511, 0}, {0, 511}, {511, 511}})
        EXPECT_EQ(pixel(x, y)[3], 0) << "corner " << x << "," << y << " is transparent";

    wheel->mColor = {1.0f, 0.0f, 0.0f, 1.0f};
    const int64_t before = wheel->conversionCount();
    wheel->updateBitmap(true);
    EXPECT_EQ(wheel->conversionCount(), before) << "a ring-only update converts nothing";
    // The ring's pixels on the row through the centre (b* = 0): at a* = -255 steps the
    // background weighs u, the rest is grey 0.1; at -256 steps the plane ends.
    const float u = 1.0f - (2.0f - 255.0f * 2.0f / 256.0f) / (2.0f / 150.0f);
    const uint8_t* ring = pixel(1, 255);
    EXPECT_NEAR(ring[0], (u + 0.1f * (1 - u)) * 255, 1);
    EXPECT_NEAR(ring[1], 0.1f * (1 - u) * 255, 1);
    EXPECT_EQ(ring[3], 255);
    EXPECT_EQ(pixel(0, 255)[3], 0);
    const uint8_t* disc = pixel(256, 255);
    EXPECT_EQ(disc[0], disc[1]) << "the disc keeps its colours";
}

TEST_F(Wheel, AfterFreeingTheNextConversionUsesTheNewDisplaysProfile)
{
    auto wheel = build(nullptr, true);
    ASSERT_TRUE(wheel);
    struct Case {
        int display;
        const std::string* path;
    } cases[] = {{0, &srgb}, {1, &wide}, {0, &srgb}};
    for (const Case& c : cases) {
        wheel->mDisplayIndex = c.display;
        wheel->freeLAB2RGB();
        float rgb[3];
        ASSERT_TRUE(wheel->convertLAB2RGB(60, 30, -20, rgb[0], rgb[1], rgb[2]));
        const Rgba8 want = lcmsBytes(*c.path, 60, 30, -20);
        const Rgba8 got{uint8_t(rgb[0] * 255 + 0.49f), uint8_t(rgb[1] * 255 + 0.49f), uint8_t(rgb[2] * 255 + 0.49f),
                        255};
        EXPECT_TRUE(pixelNear(got, want, 1)) << "display " << c.display;
    }
    // Without freeing, the engine stays on the profile it loaded.
    wheel->mDisplayIndex = 1;
    float rgb[3];
    wheel->convertLAB2RGB(60, 30, -20, rgb[0], rgb[1], rgb[2]);
    const Rgba8 got{uint8_t(rgb[0] * 255 + 0.49f), uint8_t(rgb[1] * 255 + 0.49f), uint8_t(rgb[2] * 255 + 0.49f), 255};
    EXPECT_TRUE(pixelNear(got, lcmsBytes(srgb, 60, 30, -20), 1));
}

// ---- painting, read back ----

class PaintedWheel : public Wheel {
protected:
    void SetUp() override
    {
        Wheel::SetUp();
        if (!ctx.ok())
            LUMIVANE_SKIP_UNLESS_CI() << "no offscreen OpenGL: " << ctx.error();
    }
    void paint(const std::shared_ptr<qorUIObjectWhitePointWheel>& wheel)
    {
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        wheel->onPaintOpenGLContext();
        glFinish();
    }
    // A pixel of the view (top-down coordinates).
    Rgba8 drawn(double x, double y) { return readPixel(int(x), kHeight - 1 - int(y)); }

    EglOffscreenContext ctx{kWidth, kHeight};
};

TEST_F(PaintedWheel, PlaneMagnifierAndPickedColourAsDrawn)
{
    float lab[3] = {0, 0, 0};
    auto wheel = build(lab, true);
    ASSERT_TRUE(wheel);
    wheel->setVisible(true, 50, 0, 0);
    paint(wheel);
    const qorRect P = qorUIObjectWhitePointWheel::planeRect(R);
    EXPECT_DOUBLE_EQ(P.left, R.left + 50);
    EXPECT_DOUBLE_EQ(P.top, (R.top + R.bottom) / 2 - 256);
    const Rgba8 grey = lcmsBytes(srgb, 50, 0, 0);
    // The picked point went to the owner's triple, the read-outs and the box behind it.
    EXPECT_NEAR(lab[0], 50, 1e-4);
    EXPECT_NEAR(lab[1], 0, 1e-4);
    EXPECT_NEAR(lab[2], 0, 1e-4);
    EXPECT_EQ(text(wheel, "WPWheelLab"), "L (50) a (0) b (0)");
    EXPECT_TRUE(pixelNear({uint8_t(wheel->mRGB[0]), uint8_t(wheel->mRGB[1]), uint8_t(wheel->mRGB[2]), 255}, grey, 1));
    // The plane's corners are transparent: the box's picked colour shows there.
    paint(wheel);
    for (auto [x, y] : {std::pair{P.left + 1, P.top + 1}, {P.right - 2, P.top + 1}, {P.left + 1, P.bottom - 2}})
        EXPECT_TRUE(pixelNear(drawn(x, y), grey, 2)) << x << "," << y;
    // The cross-hair: dark strokes beside the cursor (the toolkit's line has a dark edge
    // below a line in the item's colour), none on the cursor pixel itself.
    const double cx = P.left + wheel->mCursorX, cy = P.top + wheel->mCursorY;
    const auto darkest = [&](double x) {
        int least = 255;
        for (int dy = -1; dy <= 2; ++dy)
            least = std::min<int>(least, drawn(x, cy + dy).r);
        return least;
    };
    EXPECT_LT(darkest(cx + 3), grey.r - 30);
    EXPECT_LT(darkest(cx - 3), grey.r - 30);
    EXPECT_GT(darkest(cx + 30), 100) << "away from the strokes the plane shows";
    // The magnifier: the centre cell shows the picked point, cells have grey edges.
    const qorRect M = qorUIObjectWhitePointWheel::focusRect(R);
    EXPECT_DOUBLE_EQ(M.left, R.left + 582);
    EXPECT_TRUE(pixelNear(drawn(M.left + 80, M.top + 80), grey, 1));
    EXPECT_TRUE(pixelNear(drawn(M.left + 64, M.top + 80), {64, 64, 64, 255}, 1));
    // With the cursor moved away, the plane's centre: Lab (50, 0, 0) on the display, as
    // Little CMS converts it; a* grows to the right, b* upward.
    wheel->mCursorX = wheel->mCursorY = 450;
    paint(wheel);
    EXPECT_TRUE(pixelNear(drawn(P.left + 256, P.top + 255), grey, 1));
    EXPECT_TRUE(pixelNear(drawn(P.left + 300, P.top + 200), lcmsBytes(srgb, 50, 44 * 2.0 / 256, 55 * 2.0 / 256), 1));
    EXPECT_TRUE(pixelNear(drawn(P.left + 200, P.top + 320), lcmsBytes(srgb, 50, -56 * 2.0 / 256, -65 * 2.0 / 256), 1));
}

TEST_F(PaintedWheel, PressesOnTheMagnifierStepTheCursorAndDragsMoveItOnlyOverThePlane)
{
    auto wheel = build(nullptr, true);
    ASSERT_TRUE(wheel);
    const qorRect M = qorUIObjectWhitePointWheel::focusRect(R), P = qorUIObjectWhitePointWheel::planeRect(R);
    struct Case {
        double x, y;
        float dx, dy;
    } cases[] = {{M.left + 5, M.top + 5, -2, -2},
                 {M.left + 80, M.top + 80, 0, 0},
                 {M.right - 5, M.bottom - 5, 2, 2},
                 {M.left + 40, M.bottom - 40, -1, 1}};
    for (const Case& c : cases) {
        wheel->setVisible(true, 50, 0, 0);
        paint(wheel);
        ASSERT_TRUE(wheel->onClick(at(c.x, c.y, master), true));
        EXPECT_TRUE(wheel->mDragging);
        EXPECT_FLOAT_EQ(wheel->mCursorX, 256 + c.dx) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(wheel->mCursorY, 256 + c.dy) << c.x << "," << c.y;
        // Dragging over the magnifier moves nothing.
        EXPECT_TRUE(wheel->mouseMoved(at(M.left + 150, M.top + 150, master)));
        EXPECT_FLOAT_EQ(wheel->mCursorX, 256 + c.dx);
        wheel->onClick(at(c.x, c.y, master), false);
        EXPECT_FALSE(wheel->mDragging);
    }
    // A press on the plane puts the cursor there; a drag over the plane follows.
    ASSERT_TRUE(wheel->onClick(at(P.left + 100, P.top + 300, master), true));
    EXPECT_FLOAT_EQ(wheel->mCursorX, 100);
    EXPECT_FLOAT_EQ(wheel->mCursorY, 300);
    EXPECT_TRUE(wheel->mouseMoved(at(P.left + 120, P.top + 310, master)));
    EXPECT_FLOAT_EQ(wheel->mCursorX, 120);
    EXPECT_FLOAT_EQ(wheel->mCursorY, 310);
    EXPECT_TRUE(wheel->mouseRightPressed(true, at(P.left + 10, P.top + 10, master)));
    EXPECT_FALSE(wheel->mDragging);
    EXPECT_TRUE(wheel->mouseMoved(at(P.left + 200, P.top + 200, master)));
    EXPECT_FLOAT_EQ(wheel->mCursorX, 120) << "after a right press a move is no drag";
    EXPECT_FALSE(wheel->mouseRightPressed(true, at(R.right + 5, R.top, master)));
}

TEST_F(PaintedWheel, NothingPickedAndControlsHidden)
{
    float lab[3] = {7, 8, 9};
    auto wheel = build(lab, true);
    ASSERT_TRUE(wheel);
    wheel->setVisible(true, 50, 0, 0);
    // Nothing picked yet: no cross-hair, the read-outs and the triple keep their values.
    wheel->mCursorX = wheel->mCursorY = 0;
    wheel->findTextField("WPWheelLab")->setText("kept");
    paint(wheel);
    EXPECT_EQ(text(wheel, "WPWheelLab"), "kept");
    EXPECT_FLOAT_EQ(lab[0], 7);
    const qorRect P = qorUIObjectWhitePointWheel::planeRect(R);
    const Rgba8 box = drawn(P.left + 3, P.top + 12);
    EXPECT_TRUE(pixelNear(drawn(P.left + 3, P.top), box, 2)) << "no stroke at the plane's corner";

    // The toggle off: only the box in the picked colour.
    wheel->mCursorX = wheel->mCursorY = 256;
    paint(wheel);
    const Rgba8 picked{uint8_t(wheel->mRGB[0]), uint8_t(wheel->mRGB[1]), uint8_t(wheel->mRGB[2]), 255};
    wheel->mShowUI = false;
    wheel->mCursorX = 300;
    paint(wheel);
    const qorRect M = qorUIObjectWhitePointWheel::focusRect(R);
    for (auto [x, y] : {std::pair{P.left + 256, P.top + 255},
                        {P.left + 300, P.top + 256},
                        {M.left + 64, M.top + 80},
                        {M.left + 80, M.top + 80}})
        EXPECT_TRUE(pixelNear(drawn(x, y), picked, 2)) << x << "," << y;
    EXPECT_FLOAT_EQ(lab[1], 0) << "nothing picked while the controls are hidden";
    EXPECT_FALSE(wheel->findTextField("WPWheelLab")->isVisible());
    EXPECT_FALSE(group->findUIObject("LFieldValueBox")->isVisible());
    EXPECT_TRUE(group->findUIObject("wheelUIToggle")->isVisible()) << "the toggle stays";
}

// The read-outs stand over the picked colour, which fills the box: their whole text lies
// inside the box and each line stands out from what is drawn behind it, whether the
// picked colour is light or dark.
TEST_F(PaintedWheel, TheReadOutsShowTheirWholeTextReadablyOverAnyPickedColour)
{
    // The relative luminance of a display pixel, and the contrast of two of them.
    const auto luminance = [](const Rgba8& p) {
        const auto lin = [](uint8_t v) {
            const double c = v / 255.0;
            return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * lin(p.r) + 0.7152 * lin(p.g) + 0.0722 * lin(p.b);
    };
    const auto contrast = [&](const Rgba8& a, const Rgba8& b) {
        const double x = luminance(a), y = luminance(b);
        return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
    };
    auto wheel = build(nullptr, true);
    ASSERT_TRUE(wheel);
    struct Case {
        float L, a, b;          // the wheel's start
        float cursorX, cursorY; // the picked point, in plane pixels
    } cases[] = {
        {100, 0, 0, 256, 256},        // a white: the shortest text
        {100, 1.2f, -0.6f, 100, 420}, // a paper white near the grey axis: long numbers
        {5, -1.5f, 1.5f, 30, 60},     // a near black
        {50, 60, -60, 130, 400},      // a mid-tone at range 128
    };
    for (const Case& c : cases) {
        wheel->setVisible(true, c.L, c.a, c.b);
        wheel->mCursorX = c.cursorX;
        wheel->mCursorY = c.cursorY;
        paint(wheel);
        // The next frames pick nothing, so the read-outs keep what they show; once with
        // their texts and once without them, which leaves what is drawn behind the texts.
        wheel->mCursorX = wheel->mCursorY = 0;
        paint(wheel);
        const auto rows = [&] { return readPixelsTopDown(0, 0, kWidth, kHeight); };
        const std::vector<Rgba8> withText = rows();
        std::map<std::string, std::string> shown;
        for (const char* id : {"WPWheelLab", "WPWheelRGB"}) {
            shown[id] = wheel->findTextField(id)->text();
            wheel->findTextField(id)->setText("");
        }
        paint(wheel);
        const std::vector<Rgba8> behindText = rows();
        for (const char* id : {"WPWheelLab", "WPWheelRGB"}) {
            auto field = wheel->findTextField(id);
            const qorRect f = field->getRect();
            int leftmost = kWidth, rightmost = -1;
            double best = 1;
            for (int y = int(f.top); y < int(f.bottom); ++y)
                for (int x = 0; x < kWidth; ++x) {
                    const size_t i = size_t(y) * kWidth + size_t(x);
                    if (pixelNear(withText[i], behindText[i], 40))
                        continue;
                    leftmost = std::min(leftmost, x);
                    rightmost = std::max(rightmost, x);
                    best = std::max(best, contrast(withText[i], behindText[i]));
                }
            const std::string what = std::string(id) + " '" + shown[id] + "' at L " + std::to_string(c.L);
            ASSERT_GE(rightmost, 0) << what << ": nothing drawn";
            EXPECT_LT(rightmost, R.right - 2) << what << ": cut at the box's right edge";
            EXPECT_GE(leftmost, f.left) << what;
            // The whole line is drawn: its ink spans the text's advance in its font, less
            // the blank sides of the first and last glyphs.
            FTPixmapFont* font = qorFont::selectFont(field->mFontSize, field->mWeight == "bold", field->mUnicode);
            ASSERT_TRUE(font);
            EXPECT_GE(rightmost - leftmost + 1, getStringLength(font, shown[id], field->mUnicode) - 4)
                << what << ": not drawn whole";
            EXPECT_GE(best, 4.5) << what << ": hard to read on what is behind it";
        }
    }
}

// The axis labels beside the magnifier are drawn over the plane: "a-" stands partly over the
// plane's square, and the plane must not cover it, from the first frame on.
TEST_F(PaintedWheel, TheAxisLabelsStandOverThePlaneFromTheFirstFrame)
{
    auto wheel = build(nullptr, true);
    ASSERT_TRUE(wheel);
    wheel->setVisible(true, 100, 0, 0);
    const qorRect P = qorUIObjectWhitePointWheel::planeRect(R), M = qorUIObjectWhitePointWheel::focusRect(R);
    struct Case {
        const char* id;
        double left, top; // where the label's box stands
    } cases[] = {
        {"aMinus", M.left - 28, M.top + 62},
        {"aPlus", M.right + 4, M.top + 62},
        {"bMinus", M.left + 71, M.top - 30},
        {"bPlus", M.left + 71, M.bottom + 6},
    };
    for (int frame = 1; frame <= 2; ++frame) {
        paint(wheel);
        for (const Case& c : cases) {
            auto field = wheel->findTextField(c.id);
            ASSERT_TRUE(field);
            EXPECT_NEAR(field->getRect().left, c.left, 1) << c.id;
            EXPECT_NEAR(field->getRect().top, c.top, 1) << c.id;
            // Black ink in the label's box; for "a-" counted over the plane's square alone
            // (the disc's rim is a lighter grey).
            const double right = std::string(c.id) == "aMinus" ? P.right : c.left + 24;
            int ink = 0;
            for (double y = c.top; y < c.top + 24; ++y)
                for (double x = c.left; x < right; ++x)
                    ink += pixelNear(drawn(x, y), {0, 0, 0, 255}, 12) ? 1 : 0;
            EXPECT_GT(ink, 5) << c.id << " shows its text in frame " << frame;
        }
    }
}

// Two owners, each with its triple: a white-point widget and a colour widget. The first is
// closed while the second's wheel is shown and painting.
TEST_F(PaintedWheel, AnOwnerClosedWhileAnotherOwnersWheelPaints)
{
    struct Owner {
        float lab[3] = {-1, -1, -1};
        ~Owner() { qorUIObjectWhitePointWheel::forgetLabTarget(lab); }
    };
    auto whitePoint = std::make_unique<Owner>();
    auto colours = std::make_unique<Owner>();
    auto wpWheel = build(whitePoint->lab, true, "whitePoint");
    auto colourWheel = build(colours->lab, false, "colours");
    ASSERT_TRUE(wpWheel && colourWheel);
    EXPECT_EQ(qorUIObjectWhitePointWheel::mLabParent, colours->lab) << "the last owner that set it";

    wpWheel->setVisible(true, 95, 1, 1);
    colourWheel->setVisible(true, 40, 20, -30);
    paint(wpWheel);
    paint(colourWheel);
    EXPECT_NEAR(whitePoint->lab[0], 95, 1e-4) << "each triple gets its own wheel's pick";
    EXPECT_NEAR(whitePoint->lab[1], 1, 0.01);
    EXPECT_NEAR(colours->lab[0], 40, 1e-4);
    EXPECT_NEAR(colours->lab[1], 20, 0.5);

    whitePoint.reset(); // its wheel lives on in its group
    EXPECT_EQ(wpWheel->labTarget(), nullptr);
    EXPECT_EQ(colourWheel->labTarget(), colours->lab);
    for (int frame = 0; frame < 3; ++frame) {
        colourWheel->mCursorX += 3;
        paint(colourWheel);
        paint(wpWheel); // writes nowhere: AddressSanitizer would stop a write into the freed owner
    }
    EXPECT_NEAR(colours->lab[0], 40, 1e-4);
    EXPECT_GT(colours->lab[1], 20.5f);

    // The owner the shared pointer names is closed: the pointer is cleared too.
    auto third = std::make_unique<Owner>();
    qorUIObjectWhitePointWheel::mLabParent = third->lab;
    third.reset();
    EXPECT_EQ(qorUIObjectWhitePointWheel::mLabParent, nullptr);
    EXPECT_EQ(colourWheel->labTarget(), colours->lab) << "another owner's wheel keeps its target";
    colours.reset();
    paint(colourWheel);
}

} // namespace
