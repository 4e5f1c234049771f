// The calibrator keeps the displays awake from its initialisation to its termination:
// the screen saver is suspended and, on a server with DPMS, DPMS is off while it exists
// and back as it was afterwards. (Neither Xvfb nor the dummy Xorg driver offers DPMS:
// there the DPMS checks are skipped.)
#include "QOR_CalSDK/src/qor_calSDK.h"
#include "platform/displaysleep/displaySleep.h"
#include "support/testSupport.h"

#include <gtest/gtest.h>

// After the test framework: the X headers define names such as None and Bool.
#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>

namespace {

class DisplaySleep : public ::testing::Test {
protected:
    void SetUp() override
    {
        mDisplay = XOpenDisplay(nullptr);
        if (!mDisplay)
            LUMIVANE_SKIP_UNLESS_CI() << "no X display";
        int event = 0, error = 0;
        mHasDPMS = DPMSQueryExtension(mDisplay, &event, &error) && DPMSCapable(mDisplay);
    }
    void TearDown() override
    {
        QORDestroyCalibrator();
        displaySleepAllow();
        if (mDisplay) {
            if (mHasDPMS)
                DPMSEnable(mDisplay);
            XCloseDisplay(mDisplay);
        }
    }

    bool dpmsEnabled()
    {
        CARD16 level = 0;
        BOOL enabled = False;
        DPMSInfo(mDisplay, &level, &enabled);
        return enabled;
    }
    void setDPMS(bool on)
    {
        if (!mHasDPMS)
            return;
        if (on)
            DPMSEnable(mDisplay);
        else
            DPMSDisable(mDisplay);
        XSync(mDisplay, False);
    }

    Display* mDisplay = nullptr;
    bool mHasDPMS = false;
    lumivane_test::TempDir resources;
};

} // namespace

TEST_F(DisplaySleep, TheCalibratorHoldsTheDisplaysAwakeForItsLifetime)
{
    setDPMS(true);
    ASSERT_TRUE(QORCreateCalibrator(nullptr, resources.str(), ""));
    EXPECT_TRUE(QORCalibratorPrivate::isPreventingSleep());
    if (mHasDPMS) {
        EXPECT_FALSE(dpmsEnabled());
    }

    QORDestroyCalibrator();
    EXPECT_FALSE(QORCalibratorPrivate::isPreventingSleep()) << "released at termination";
    if (mHasDPMS) {
        EXPECT_TRUE(dpmsEnabled()) << "restored at termination";
    }
}

TEST_F(DisplaySleep, OneHoldAtATimeAndDPMSLeftAsItWas)
{
    setDPMS(false);
    EXPECT_TRUE(displaySleepPrevent());
    EXPECT_TRUE(displaySleepPrevent()) << "a second hold is the same hold";
    displaySleepAllow();
    EXPECT_FALSE(displaySleepPrevented());
    if (mHasDPMS) {
        EXPECT_FALSE(dpmsEnabled()) << "DPMS was off before the hold";
    }
    displaySleepAllow(); // nothing held: nothing happens
    EXPECT_TRUE(displaySleepPrevent()) << "a released hold can be taken again";
}
