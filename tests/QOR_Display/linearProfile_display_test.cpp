// The linear profile of a self-calibrating monitor on the second of two monitors (a
// private Xorg on the dummy driver): written, assigned, opened by Little CMS, and read
// back through the display's identifier by the calibration tag reader.
#include <gtest/gtest.h>

#include "Profiling/DisplayServices.h"
#include "Profiling/lcms.h"
#include "QOR_Display/pQORTag.h"
#include "platform/x11screens/x11Gamma.h"
#include "support/keptXorgSuite.h"
#include "support/testSupport.h"
#include "support/xorgDummy.h"

#include <X11/Xlib.h>
#include <lcms2.h>

#include <memory>

namespace {

// The second monitor starts at x 640, where the first one ends, so the two sit side by side
// without overlapping.
const std::vector<lumivane_test::DummyXorg::Output> kMonitors = {{0, 0, 640, 480}, {640, 0, 800, 600}};

class SelfCalibrated : public lumivane_test::KeptXorgSuite {
protected:
    static void SetUpTestSuite() { startXorg(kMonitors); }
    void setUpOnServer() override { DisplayServices::queryDisplays(true); }
};

} // namespace

TEST_F(SelfCalibrated, LinearProfileCarriesItsTargetsForTheTagReader)
{
    // Indexes count from 0, so 1 is the second monitor; an identifier of 0 stands for no display.
    const uint32_t second = DisplayServices::getDisplayIDFromIndex(1);
    ASSERT_NE(second, 0u);
    // A curved ramp first, so that linearising shows.
    std::vector<float> curve(256);
    // Squares scaled to 0..1: entry 128 is 16384 / 65025, about 0.252, well below the 0.502 of a
    // straight line.
    for (size_t i = 0; i < curve.size(); ++i)
        curve[i] = static_cast<float>(i * i) / (255.0f * 255.0f);
    ASSERT_EQ(x11screens::setOutputGamma(second, curve.data(), curve.data(), curve.data(), curve.size()),
              x11screens::kGammaOk);

    gCMS.lcms_setKXLinearProfileMakeQORtag(1, "D50", 160, "CG279X", "Eizo");
    x11screens::GammaRamp ramp;
    ASSERT_EQ(x11screens::getOutputGamma(second, ramp), x11screens::kGammaOk);
    // Resampling to 256 entries makes index 128 independent of the server's own ramp size. On a
    // straight 16-bit ramp entry i is i * 257, as 255 * 257 = 65535.
    const std::vector<uint16_t> linear = x11screens::resampleRamp(ramp.red, 256);
    EXPECT_EQ(linear[128], 128 * 257) << "the video table of the display is linear";

    pQORTag tag(second);
    ASSERT_TRUE(tag.tagRead) << tag.errorText;
    CalibTargetData d;
    ASSERT_EQ(tag.loadCalibData(d), 0);
    EXPECT_EQ(d.version, 1);
    EXPECT_STREQ(d.displayName, "CG279X");
    EXPECT_STREQ(d.monitorPlugin, "Eizo");
    EXPECT_EQ(d.whiteColTempCode, 1);
    EXPECT_FALSE(d.whiteDoMaxLuminance);
    EXPECT_FLOAT_EQ(d.whiteTargetx, 0.3457f);
    EXPECT_FLOAT_EQ(d.whiteTargety, 0.3585f);
    EXPECT_FLOAT_EQ(d.whiteTargetY, 160.0f);
    // X and Z follow from the target: X = x / y * Y = 0.3457 / 0.3585 * 160 = 154.287, and Z = (1
    // - x - y) / y * Y = 0.2958 / 0.3585 * 160 = 132.017.
    EXPECT_NEAR(d.whiteAfterCalibX, 154.287, 1e-3);
    EXPECT_NEAR(d.whiteAfterCalibZ, 132.017, 1e-3);
    std::string status;
    EXPECT_FALSE(tag.doesProfileMatch("dStandard: D50", 30, 100, 200, 1, 1, status));
    EXPECT_EQ(status, "Profile Expired. Over 30 days old.") << "never validated";

    cmsHPROFILE profile = cmsOpenProfileFromFile(tag.path.c_str(), "r");
    ASSERT_NE(profile, nullptr) << tag.path;
    // Little CMS returns this tag as an array of three curves. The profile owns whatever
    // cmsReadTag returns, so nothing is freed here and the pointers end with cmsCloseProfile.
    const auto* vcgt = static_cast<cmsToneCurve**>(cmsReadTag(profile, cmsSigVcgtTag));
    ASSERT_NE(vcgt, nullptr);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(cmsEvalToneCurveFloat(vcgt[c], 0.5f), 0.5f, 1e-3) << "linear vcgt, channel " << c;
    const auto* trc = static_cast<cmsToneCurve*>(cmsReadTag(profile, cmsSigRedTRCTag));
    ASSERT_NE(trc, nullptr);
    // The estimate is -1 when the curve strays from a pure power law by more than the given
    // precision, so this checks the shape as well as the exponent.
    EXPECT_NEAR(cmsEstimateGamma(trc, 0.01), 2.2, 0.01);
    const auto* white = static_cast<cmsCIEXYZ*>(cmsReadTag(profile, cmsSigMediaWhitePointTag));
    ASSERT_NE(white, nullptr);
    cmsCIExyY xyY;
    // Chromaticity drops the luminance, so the scale of the stored white does not matter.
    cmsXYZ2xyY(&xyY, white);
    EXPECT_NEAR(xyY.x, 0.3457, 2e-3);
    EXPECT_NEAR(xyY.y, 0.3585, 2e-3);
    cmsCloseProfile(profile);
}
