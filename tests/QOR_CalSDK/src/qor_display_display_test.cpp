// A display's new profile assigned at the end of a process, on a private Xorg server with
// two monitors: the colour-management settings decide, and the profile lands in the
// "_ICC_PROFILE" property of the display's own screen only.
#include <gtest/gtest.h>

#include "Profiling/DisplayServices.h"
#include "Profiling/lcms.h"
#include "QOR_CalSDK/src/qor_calSDK.h"
#include "QOR_CalSDK/src/qor_display.h"
#include "platform/x11screens/x11Gamma.h"
#include "support/keptXorgSuite.h"
#include "support/testSupport.h"
#include "support/xorgDummy.h"

#include <X11/Xlib.h>

#include <array>
#include <filesystem>
#include <memory>

namespace {

// Two fixtures' worth of checks run against one server: profile assignment on display 1, then the
// calibrator's view of both monitors. The tests steer assignment through the global gCMS settings
// and read the outcome back from the X screens, not from the display object. Because gCMS and the
// screen properties outlive a test, setUpOnServer records the settings and TearDown puts them back
// and clears both screens. The second monitor begins at x = 800, where the first one ends.
const std::vector<lumivane_test::DummyXorg::Output> kMonitors = {{0, 0, 800, 600}, {800, 0, 640, 480}};

class TwoMonitorsAssignment : public lumivane_test::KeptXorgSuite {
protected:
    static void SetUpTestSuite() { startXorg(kMonitors); }
    static void TearDownTestSuite()
    {
        KeptXorgSuite::TearDownTestSuite();
        DisplayServices::queryDisplays(true);
    }
    void setUpOnServer() override
    {
        DisplayServices::queryDisplays(true);
        // Index 1 must resolve to a real display, or the assignment checks would have no second
        // screen to look at.
        ASSERT_EQ(DisplayServices::getDisplayIDFromIndex(1) != 0, true);
        // The order matters: TearDown restores these by position, 0 for validation, 1 for
        // primaries, 2 for the ignored system profile.
        saved = {gCMS.mValidationAssignsProfile, gCMS.mPrimariesAssignProfile, gCMS.mIgnoreSystemProfile};
    }
    void TearDown() override
    {
        // If setUpOnServer never ran, saved still holds its false defaults, and restoring from it
        // would overwrite the real settings.
        if (!sXorg || !sXorg->ok())
            return;
        x11screens::setScreenIccProfile(0, {});
        x11screens::setScreenIccProfile(1, {});
        gCMS.mValidationAssignsProfile = saved[0];
        gCMS.mPrimariesAssignProfile = saved[1];
        gCMS.mIgnoreSystemProfile = saved[2];
        gCMS.mDisplayProfilePath[1].clear();
    }

    std::array<bool, 3> saved{};
    lumivane_test::TempDir temp;
};

} // namespace

TEST_F(TwoMonitorsAssignment, EndOfProcessAssignsOnTheDisplaysOwnScreen)
{
    const std::string profile = temp.str() + "/U2720Q 2_D65_L120_G22.icc";
    ASSERT_EQ(gCMS.lcms_createIdentityProfile(cmsCIExyY{0.3127, 0.329, 1}, "sRGB", 120.0f, 2.2f, false, profile.c_str(),
                                              "Eizo", nullptr),
              0);
    const std::string bytesText = lumivane_test::readFile(profile);
    const std::vector<uint8_t> expected(bytesText.begin(), bytesText.end());

    qorDisplay display(1);
    ASSERT_EQ(display.mUse(1L), 0);

    // Each row turns on at most one setting, so a failure points at a single rule. With all three
    // off, "Calibration" assigns but "Validation" does not; turning afterValidation on swaps the
    // two.
    const struct {
        const char* process;
        bool afterValidation, afterPrimaries, keptLocal, hasPath;
        bool assigned;
    } cases[] = {
        {"Calibration", false, false, false, true, true},
        {"Calibration", true, false, false, true, false}, // waits for the validation
        {"Validation", true, false, false, true, true},
        {"Validation", false, false, false, true, false},
        {"Primaries", false, true, false, true, true},
        {"Primaries", false, false, false, true, false},
        {"Other", false, false, false, true, true},
        {"Calibration", false, false, true, true, false}, // profiles kept local
        {"Calibration", false, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.process) + (c.afterValidation ? " after-validation" : "") +
                     (c.afterPrimaries ? " after-primaries" : "") + (c.keptLocal ? " local" : "") +
                     (c.hasPath ? "" : " no path"));
        // Without this, the profile assigned by the first row would still be on the screen in the
        // second, which expects none.
        x11screens::setScreenIccProfile(1, {});
        gCMS.mValidationAssignsProfile = c.afterValidation;
        gCMS.mPrimariesAssignProfile = c.afterPrimaries;
        gCMS.mIgnoreSystemProfile = c.keptLocal;
        gCMS.mDisplayProfilePath[1] = c.hasPath ? profile : "";
        EXPECT_EQ(display.checkSetSystemProfile(c.process), c.assigned);
        std::vector<uint8_t> onScreen;
        const bool present = x11screens::getScreenIccProfile(1, onScreen);
        // The whole file is compared byte for byte; in a row that expects no assignment, an absent
        // property and different content both count as not assigned.
        EXPECT_EQ(present && onScreen == expected, c.assigned);
        std::vector<uint8_t> other;
        // A property that exists but is empty counts as no profile.
        EXPECT_FALSE(x11screens::getScreenIccProfile(0, other) && !other.empty()) << "the other screen";
    }

    // A profile that cannot be assigned is reported, not taken for done.
    gCMS.mValidationAssignsProfile = false;
    // With these settings the first table row was assigned, so the refusal below can only come
    // from the file's content.
    gCMS.mIgnoreSystemProfile = false;
    gCMS.mDisplayProfilePath[1] = temp.write("broken.icc", "not a profile").string();
    EXPECT_FALSE(display.checkSetSystemProfile("Calibration"));
}

// The calibrator enumerates the server's two monitors with their own bounds, selects
// the first, and a selection beyond them changes nothing.
TEST_F(TwoMonitorsAssignment, CalibratorEnumeratesBothMonitors)
{
    std::filesystem::create_directories(temp.path() / "Support");
    ASSERT_TRUE(QORCreateCalibrator(nullptr, temp.str(), ""));
    QORCalibratorPrivate& calibrator = *qorSDKPrivate;
    ASSERT_EQ(calibrator.mDisplays.size(), 2u);
    EXPECT_EQ(calibrator.currentDisplayIndex(), 0);
    const std::vector<qorRect> rects = calibrator.getDisplaysRect();
    ASSERT_EQ(rects.size(), 2u);
    // Width is right minus left, so the check does not depend on where the monitor sits on the
    // desktop.
    EXPECT_DOUBLE_EQ(rects[0].right - rects[0].left, 800);
    EXPECT_DOUBLE_EQ(rects[1].right - rects[1].left, 640);
    EXPECT_EQ(calibrator.mDisplays[1].getWidth(), 640);
    EXPECT_EQ(calibrator.mDisplays[1].getHeight(), 480);
    const std::vector<std::string> names = calibrator.displays(true);
    ASSERT_EQ(names.size(), 2u);
    // Names end in a number counted from one, so index 1 ends in " 2".
    EXPECT_EQ(names[1].substr(names[1].size() - 2), " 2");
    // Valid indexes are 0 and 1, which makes 2 the first one out of range.
    EXPECT_FALSE(calibrator.setCurrentDisplay(2, false));
    EXPECT_EQ(calibrator.currentDisplayIndex(), 0);
    EXPECT_FALSE(calibrator.detectDisplayCountChange());
    // This comes last because calibrator refers to the object behind qorSDKPrivate.
    QORDestroyCalibrator();
}
