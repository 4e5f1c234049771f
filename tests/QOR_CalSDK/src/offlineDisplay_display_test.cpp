// A display switched off after it was chosen (its monitor unplugged), on a private Xorg
// server with three monitors: its identifier is found nowhere, its profile is assigned to
// no other display, its name chooses no other display, and the displays still online
// keep their own, at their new places in the list.
#include <gtest/gtest.h>

#include "Profiling/DisplayServices.h"
#include "Profiling/lcms.h"
#include "QOR_CalSDK/src/qor_display.h"
#include "platform/x11screens/x11Gamma.h"
#include "support/testSupport.h"
#include "support/xorgDummy.h"

#include <X11/Xlib.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::vector<lumivane_test::DummyXorg::Output> kMonitors = {
    {0, 0, 800, 600}, {800, 0, 640, 480}, {1440, 0, 720, 400}};

} // namespace

TEST(OfflineDisplay, NoOtherDisplayStandsInForOneSwitchedOff)
{
    lumivane_test::DummyXorg xorg(kMonitors);
    if (!xorg.ok())
        LUMIVANE_SKIP_UNLESS_CI() << "Xorg with the dummy driver could not be started: " << xorg.error();
    Display* keeper = XOpenDisplay(nullptr); // the server keeps its properties while a client is connected
    ASSERT_NE(keeper, nullptr);
    lumivane_test::TempDir temp;
    const std::array<bool, 2> saved = {gCMS.mValidationAssignsProfile, gCMS.mIgnoreSystemProfile};
    gCMS.mValidationAssignsProfile = false;
    gCMS.mIgnoreSystemProfile = false;

    DisplayServices::queryDisplays(true);
    ASSERT_EQ(DisplayServices::getNamedDisplays().size(), kMonitors.size());
    std::vector<std::unique_ptr<qorDisplay>> chosen;
    std::vector<std::string> profiles, names;
    for (int i = 0; i < int(kMonitors.size()); ++i) {
        chosen.push_back(std::make_unique<qorDisplay>(i));
        ASSERT_EQ(chosen.back()->mUse(long(i)), 0);
        names.push_back(DisplayServices::getDisplayNameFromID(chosen.back()->displayID()));
        profiles.push_back(temp.str() + "/display" + std::to_string(i) + ".icc");
        ASSERT_EQ(gCMS.lcms_createIdentityProfile(cmsCIExyY{0.3127, 0.329, 1}, "sRGB", 100.0f + float(i), 2.2f, false,
                                                  profiles.back().c_str(), "Eizo", nullptr),
                  0);
        gCMS.mDisplayProfilePath[i] = profiles.back();
    }
    ASSERT_NE(names[1], names[0]);
    ASSERT_NE(names[1], names[2]);

    // The middle monitor goes; the third moves up to the second place in the list.
    ASSERT_TRUE(lumivane_test::DummyXorg::switchOffOutput(1));
    DisplayServices::queryDisplays(true);
    ASSERT_EQ(DisplayServices::getNamedDisplays().size(), kMonitors.size() - 1);

    const struct {
        int chosenAt;
        int32_t indexNow; // -1: not online
    } cases[] = {{0, 0}, {1, -1}, {2, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE("the display chosen at " + std::to_string(c.chosenAt));
        qorDisplay& display = *chosen[size_t(c.chosenAt)];
        for (int screen = 0; screen < 2; ++screen)
            x11screens::setScreenIccProfile(screen, {});
        EXPECT_EQ(DisplayServices::getDisplayIndexFromID(display.displayID()), c.indexNow);

        // Its new profile lands on its own screen, or on none once it has gone.
        EXPECT_EQ(display.checkSetSystemProfile("Calibration"), c.indexNow >= 0);
        const std::string bytes = lumivane_test::readFile(profiles[size_t(c.chosenAt)]);
        for (int screen = 0; screen < 2; ++screen) {
            std::vector<uint8_t> onScreen;
            const bool has = x11screens::getScreenIccProfile(screen, onScreen) && !onScreen.empty();
            EXPECT_EQ(has, screen == c.indexNow) << "screen " << screen;
            if (has) {
                EXPECT_EQ(std::string(onScreen.begin(), onScreen.end()), bytes) << "screen " << screen;
            }
        }

        // Chosen again by its name: found where it is now, or not at all.
        qorDisplay byName(c.chosenAt);
        EXPECT_EQ(byName.mUse(names[size_t(c.chosenAt)].c_str()) == 0, c.indexNow >= 0);
        if (c.indexNow >= 0) {
            EXPECT_EQ(byName.displayID(), display.displayID());
        }
    }

    for (int screen = 0; screen < 2; ++screen)
        x11screens::setScreenIccProfile(screen, {});
    for (size_t i = 0; i < kMonitors.size(); ++i)
        gCMS.mDisplayProfilePath[i].clear();
    gCMS.mValidationAssignsProfile = saved[0];
    gCMS.mIgnoreSystemProfile = saved[1];
    XCloseDisplay(keeper);
}
