// The white point applied to a display of a real X server (Xvfb with RandR gamma): a white
// picked on the full wheel, converted through the display's profile, scales the display
// profile's tables, which are read back from the output; OMI off puts the profile's own
// tables back and on applies the stored target again.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "Profiling/DisplayServices.h"
#include "Profiling/iccByteOrder.h"
#include "Profiling/lcms.h"
#include "Profiling/lcmsTestProfiles.h"
#include "platform/x11screens/x11Gamma.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/uiBuilder.h"
#include "server/kxClientState.h"
#include "support/keptXConnection.h"
#include "support/testSupport.h"
#include "viewer/calibration/eizoSelfCalibration.h"
#include "widgets/whitePointWheel.h"

namespace {

uint16_t curved(int c, int i) { return static_cast<uint16_t>((int64_t(i) * i * 65535) / (255 * 255) - c * i); }

struct Controls : eizoWidgetControls {
    std::shared_ptr<qorUIGroup> controlsGroup() override { return group; }
    double controlsWindowWidth() override { return 700.0; }
    std::string controlsUserName() override { return "ann"; }
    std::shared_ptr<qorUIGroup> group;
};

class WhitePointOnDisplay : public lumivane_test::KeptXConnectionTest {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY") || !sKeeper)
            LUMIVANE_SKIP_UNLESS_CI() << "no X display";
        id = DisplayServices::getDisplayIDFromIndex(0);
        ASSERT_NE(id, 0u) << "the server has no RandR output";
        x11screens::GammaRamp ramp;
        ASSERT_EQ(x11screens::getOutputGamma(id, ramp), x11screens::kGammaOk);
        if (ramp.red.size() != 256)
            LUMIVANE_SKIP_UNLESS_CI() << "the output has no 256-entry gamma ramp";

        const std::string path = dir.str() + "/display.icc";
        lcms_test::writeFile(path, lcms_test::srgbProfile({{iccSig("vcgt"), lcms_test::vcgtTag(curved)}}));
        mIgnored = gCMS.mIgnoreSystemProfile;
        gCMS.mIgnoreSystemProfile = true;
        gCMS.mDisplayProfilePath[0] = path;

        // The widget's group: the wheel with its apply and cancel buttons, and the OMI toggle.
        master = std::make_shared<qorLayerMaster>(nullptr, nullptr);
        master->setPlainActionCallback([](const std::string&, void*) {}, nullptr);
        layer = master->createUIObjectsLayer(0);
        layer->addCreateCustomObjectElement(qorUIObjectWhitePointWheel::kType, &createWhitePointWheelObject);
        uiBuilder builder;
        uiGroupParams params;
        params.id = "displays";
        builder.startGroup(params);
        controls.buildWhitePointWheelUI(builder);
        builder.addRect(true, "applyWP", "0", "0", "10", "10", "white", "applyWP()", false, 0);
        builder.addRect(true, "cancelWP", "0", "0", "10", "10", "white", "cancelWP()", false, 0);
        uiObjectParams toggle;
        toggle.id = "OMIToggle";
        toggle.type = "checkbox";
        builder.startObject64(toggle);
        builder.mContent += builder.startObjectXml(toggle, true);
        builder.mContent += builder.finishObjectXml();
        builder.finishObject64();
        builder.finishGroup();
        controls.group = layer->createGroup(builder.mDocument, false, nullptr, nullptr);
        ASSERT_TRUE(controls.group);
        wheel = std::dynamic_pointer_cast<qorUIObjectWhitePointWheel>(controls.group->findUIObject("WPWheel"));
        ASSERT_TRUE(wheel) << builder.mDocument;
        controls.mDisplayIndex = 0;
        controls.mDisplayName = "ColorEdge CG279X 1";
    }
    void TearDown() override
    {
        if (!mIgnored.has_value())
            return;
        gCMS.mIgnoreSystemProfile = *mIgnored;
        gCMS.mDisplayProfilePath[0].clear();
    }

    // The output's ramp is the profile's table with each channel times its factor.
    void expectScaled(const double factors[3])
    {
        x11screens::GammaRamp ramp;
        ASSERT_EQ(x11screens::getOutputGamma(id, ramp), x11screens::kGammaOk);
        const std::vector<uint16_t>* channels[3] = {&ramp.red, &ramp.green, &ramp.blue};
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 256; ++i) {
                const double expected = double(uint16_t(double(curved(c, i)) * float(factors[c])));
                ASSERT_NEAR((*channels[c])[size_t(i)], expected, 1.0) << "channel " << c << " entry " << i;
            }
    }

    uint32_t id = 0;
    lumivane_test::TempDir dir;
    std::optional<bool> mIgnored;
    std::shared_ptr<qorLayerMaster> master;
    std::shared_ptr<qorUIObjectsLayer> layer;
    std::shared_ptr<qorUIObjectWhitePointWheel> wheel;
    Controls controls;
};

} // namespace

TEST_F(WhitePointOnDisplay, WheelWhiteScalesTheLoadedRampAndIsStoredForTheUser)
{
    // Cursor offsets from the white on the wheel's plane (a* to the right, b* upward).
    struct Case {
        float dx, dy;
        bool tinted; // near a* = b* = 0 at L* 100 the display may clip every channel to full
    } cases[] = {{0, 0, false}, {200, 0, true}, {-150, -100, true}, {60, 180, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        controls.showCreateWhitePoint(true);
        EXPECT_TRUE(wheel->isVisible());
        EXPECT_TRUE(controls.group->findUIObject("applyWP")->isVisible());
        // The user points into the plane; the next frame picks the point under the cursor.
        wheel->mCursorX += c.dx;
        wheel->mCursorY += c.dy;
        wheel->pickAtCursor();
        const float L = wheel->mLab[0], a = wheel->mLab[1], b = wheel->mLab[2];
        EXPECT_FLOAT_EQ(controls.mWhitePoint[1], a) << "the widget's white point follows the pick";
        // The picked white's display colour, through the display's own profile.
        float rgb[3];
        ASSERT_TRUE(wheel->convertLAB2RGB(L, a, b, rgb[0], rgb[1], rgb[2]));
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_EQ(wheel->mRGB[ch], int(rgb[ch] * 255 + 0.49f)) << ch;
        const int R = wheel->mRGB[0], G = wheel->mRGB[1], B = wheel->mRGB[2];
        if (c.tinted)
            EXPECT_FALSE(R == 255 && G == 255 && B == 255) << "a tinted white";
        controls.applyWP();
        const double factors[3] = {1.0 - (255.0 - R) / 255.0, 1.0 - (255.0 - G) / 255.0, 1.0 - (255.0 - B) / 255.0};
        expectScaled(factors);
        EXPECT_FALSE(wheel->isVisible());
        EXPECT_FALSE(controls.group->findUIObject("cancelWP")->isVisible());

        const metamerismTarget* target = controls.mConfiguration.metamerism.find("ann", "ColorEdge CG279X 1");
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->displayName, "ColorEdge CG279X");
        EXPECT_FLOAT_EQ(target->red, float(R));
        EXPECT_FLOAT_EQ(target->green, float(G));
        EXPECT_FLOAT_EQ(target->blue, float(B));
        EXPECT_FLOAT_EQ(target->a, a);
        EXPECT_FLOAT_EQ(target->b, b);
        controls.mWhitePoint[0] = 100;
        controls.mWhitePoint[1] = controls.mWhitePoint[2] = 0;
    }
    EXPECT_EQ(controls.mConfiguration.metamerism.size(), 1u) << "one target per user and display";
}

TEST_F(WhitePointOnDisplay, OMIOffRestoresTheProfileAndOnAppliesTheStoredTarget)
{
    const double unchanged[3] = {1.0, 1.0, 1.0};
    const double stored[3] = {1.0, 200.0 / 255.0, 1.0};
    wheel->mRGB[0] = 255; // as a frame leaves it after a pick
    wheel->mRGB[1] = 200;
    wheel->mRGB[2] = 255;
    controls.mOMIEnabled = true;
    controls.applyWP();
    expectScaled(stored);

    controls.setEnableOMIOptions(false);
    expectScaled(unchanged);
    const metamerismTarget* target = controls.mConfiguration.metamerism.find("ann", "ColorEdge CG279X 1");
    ASSERT_NE(target, nullptr) << "turning OMI off keeps the target";
    EXPECT_FLOAT_EQ(target->green, 200.0f);

    controls.setEnableOMIOptions(true);
    expectScaled(stored);

    // "RESET OMI": the profile's own tables and a target back at the initial white.
    controls.reloadCurrentProfile(true);
    expectScaled(unchanged);
    EXPECT_FLOAT_EQ(target->green, 255.0f);
    EXPECT_FLOAT_EQ(target->L, 100.0f);
    controls.setEnableOMIOptions(true);
    expectScaled(unchanged);
}
