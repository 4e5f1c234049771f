// The darkest levels of a calibration's video table stay apart, whatever the display's
// black and the black the calibration aims at: the in-memory calibration of a simulated
// display, its profile's "vcgt" read back with Little CMS.
#include <gtest/gtest.h>

#include <lcms2.h>

#include <filesystem>

#include "deviceLayerSupport.h"
#include "support/darkestLevels.h"
#include "support/testSupport.h"

using namespace devlayer_test;
using lumivane_test::SimulatedDisplay;

namespace {

struct BlackCase {
    const char* what;
    void (*display)(SimulatedDisplay::Params&);
    bool relativeBlack;
    float blackLuminance; // cd/m2; 0 with a relative black: the display's own black
    bool lightness;       // the L* target instead of gamma 2.2
    bool raisedBlack;     // the target black lies above the display's
};

void wideGamut(SimulatedDisplay::Params&) {}

struct Outcome {
    std::vector<std::vector<uint16_t>> vcgt;
    x11screens::GammaRamp ramp;
};

Outcome calibrate(const BlackCase& c, const std::string& folder)
{
    Outcome out;
    SimulatedRig rig;
    SimulatedDisplay::Params params;
    c.display(params);
    rig.display = SimulatedDisplay(params);
    OpenedCalibrator cal;
    EXPECT_TRUE(cal.params.opened);
    cal->fEngine->fPlugin = &rig.monitor;
    cal->fEngine->mCheckPluginFeatures();
    const double d65[2] = {0.3127, 0.3290};
    EXPECT_EQ(cal->DoCalInitialize("Dark.icc", "Dark", "SN1", d65[0], d65[1], 3, 3, 2.2f, c.lightness, 120.0,
                                   c.relativeBlack, c.blackLuminance, 0, false, false, false, false, false, false,
                                   false),
              0);
    if (const int16_t err = runPatchSequence(*cal, false)) {
        ADD_FAILURE() << "the calibration ended with " << err << ": " << cal->fErrorText;
        return out;
    }
    out.ramp = rig.monitor.mLastRamp;
    EXPECT_EQ(cal->DoBuildProfile(false, true, folder + "/", false), 0);
    cmsHPROFILE profile = cmsOpenProfileFromFile((folder + "/Dark.icc").c_str(), "r");
    if (!profile) {
        ADD_FAILURE() << "no profile in " << folder;
        return out;
    }
    std::vector<uint8_t> tag(8192);
    tag.resize(cmsReadRawTag(profile, cmsTagSignature(sig("vcgt")), tag.data(), cmsUInt32Number(tag.size())));
    cmsCloseProfile(profile);
    out.vcgt = lumivane_test::vcgtChannels(tag);
    return out;
}

} // namespace

// The display's black (0.2 cd/m2, or a bright bluish 0.5) lies above an absolute black and
// under a black luminance of 1 cd/m2; the relative black of no luminance is its own. Levels
// aimed below the display's black once all came out as entry 0: the first 8, 9 and 12
// entries of red, green and blue on the wide-gamut display.
TEST(DarkestLevels, EveryBlackTargetKeepsTheDarkestLevelsApart)
{
    const BlackCase cases[] = {
        {"wide gamut, absolute black", wideGamut, false, -1.0f, false, false},
        {"wide gamut, absolute black, L*", wideGamut, false, -1.0f, true, false},
        {"wide gamut, the display's own black", wideGamut, true, 0.0f, false, false},
        {"wide gamut, a black of 1 cd/m2", wideGamut, true, 1.0f, false, true},
        {"sRGB display, absolute black", lumivane_test::displays::srgb, false, -1.0f, false, false},
        {"dim P3 with a bright black, absolute black", lumivane_test::displays::dimP3At9300, false, -1.0f, false,
         false},
        {"dim P3 with a bright black, a black of 0.3 cd/m2", lumivane_test::displays::dimP3At9300, true, 0.3f, false,
         false},
    };
    for (const BlackCase& c : cases) {
        SCOPED_TRACE(c.what);
        lumivane_test::TempDir dir;
        const Outcome out = calibrate(c, dir.str());
        ASSERT_EQ(out.vcgt.size(), 3u);
        EXPECT_EQ(lumivane_test::darkestLevelsBroken(out.vcgt), "");
        // The table is the ramp the display was left with.
        const std::vector<uint16_t>* ramp[3] = {&out.ramp.red, &out.ramp.green, &out.ramp.blue};
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_EQ(out.vcgt[size_t(ch)], *ramp[ch]) << ch;
        // A black the display can show only by lighting its channels starts the table
        // there; one below the display's starts it at (or next to) the display's black.
        for (int ch = 0; ch < 3; ++ch) {
            if (c.raisedBlack)
                EXPECT_GT(out.vcgt[size_t(ch)][0], 1000) << ch;
            else
                EXPECT_LT(out.vcgt[size_t(ch)][0], 4000) << ch;
        }
    }
}
