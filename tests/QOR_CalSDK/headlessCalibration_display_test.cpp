// The device layer on a private Xorg server (dummy video driver): the headless
// calibration with the generic LCD plug-in loading its video tables into the output's
// gamma ramp (read back by the simulated display at every reading), and the display's
// assigned profile read back into the calibrator.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstring>
#include <memory>

#include "Profiling/DisplayServices.h"
#include "Profiling/calibratorNeighbours.h"
#include "QOR_Monitors/UUPluginMonitor_GenericLCD.h"
#include "headlessCalibration.h"
#include "platform/x11screens/x11Screens.h"
#include "support/testSupport.h"
#include "support/xorgDummy.h"

using namespace devlayer_test;

namespace {

// A private Xorg server with one output whose 256-entry gamma ramp the test drives; a
// client stays connected for the whole test, since the server resets its ramps when its
// last client goes.
class XorgOutput : public ::testing::Test {
protected:
    void SetUp() override
    {
        mXorg =
            std::make_unique<lumivane_test::DummyXorg>(std::vector<lumivane_test::DummyXorg::Output>{{0, 0, 640, 480}});
        if (!mXorg->ok())
            LUMIVANE_SKIP_UNLESS_CI() << "Xorg with the dummy driver could not be started: " << mXorg->error();
        mKeeper = XOpenDisplay(nullptr);
        ASSERT_NE(mKeeper, nullptr);
        const auto screens = x11screens::listScreens();
        ASSERT_EQ(screens.size(), 1u);
        output = screens[0].outputId;
        ASSERT_EQ(x11screens::getOutputGamma(output, ramp), x11screens::kGammaOk);
        if (ramp.red.size() != 256)
            LUMIVANE_SKIP_UNLESS_CI() << "the output's ramp is not 256 entries long";
    }
    void TearDown() override
    {
        if (mKeeper)
            XCloseDisplay(mKeeper);
    }

    uint32_t output = 0;
    x11screens::GammaRamp ramp;

private:
    std::unique_ptr<lumivane_test::DummyXorg> mXorg;
    Display* mKeeper = nullptr;
};

using HeadlessCalibrationXorg = XorgOutput;
using DeviceLayerXorg = XorgOutput;

} // namespace

TEST_F(HeadlessCalibrationXorg, CalibratesThroughTheOutputRamp)
{
    Util_linearizeVideoLUT(int(output));

    gKeepDisplay = true;
    {
        SimulatedRig rig;
        rig.display.useOutput(output);
        UUPluginMonitor_GenericLCD monitor;
        monitor.mSetMonitorInfo(output, nullptr, "generic");
        monitor.mInitFeatures();
        lumivane_test::TempDir dir;
        calibrateBuildAndValidate(
            rig.display, monitor,
            [output = output] {
                x11screens::GammaRamp now;
                x11screens::getOutputGamma(output, now);
                return now;
            },
            dir.str());
    }
    gKeepDisplay = false;
    Util_linearizeVideoLUT(int(output));
}

TEST_F(DeviceLayerXorg, AssignedProfileIsReadBack)
{
    gKeepDisplay = true;
    {
        lumivane_test::TempDir dir;
        std::vector<uint16_t> table(3 * 256);
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 256; ++i)
                table[size_t(c * 256 + i)] = uint16_t(i * (240 - 20 * c));
        const std::string tagged = (dir.path() / "tagged.icc").string();
        writeProfile(tagged, {{sig("vcgt"), lutTag(3, 256, 2, table)},
                              {sig("pQOR"), textTag("version = 1\nwhiteGammaValue = 2.4\n")}});
        const std::string plain = (dir.path() / "plain.icc").string();
        writeProfile(plain, {{sig("vcgt"), lutTag(3, 256, 2, std::vector<uint16_t>(3 * 256, 1000))}});

        UUPluginMonitor_GenericLCD monitor;
        monitor.mSetMonitorInfo(output, nullptr, "generic");
        monitor.mInitFeatures();
        OpenedCalibrator cal;
        cal->fEngine->fPlugin = &monitor;
        cal->fDisplayIndex = 0;
        cal->fDisplayID = DisplayServices::getDisplayIDFromIndex(0);
        ASSERT_NE(cal->fDisplayID, 0u);

        // Assigned with its calibration record: the record, the video table, the output's ramp.
        EXPECT_EQ(cal->SetSystemProfile(tagged), 1);
        EXPECT_FLOAT_EQ(cal->fTarget.whiteGammaValue, 2.4f);
        ASSERT_NE(cal->fEngine->fVideoLUT, nullptr);
        EXPECT_EQ(static_cast<const uint16_t*>(cal->fEngine->fVideoLUT->data)[256 + 100], 100 * 220);
        ASSERT_EQ(x11screens::getOutputGamma(output, ramp), x11screens::kGammaOk);
        EXPECT_EQ(ramp.green[100], 100 * 220);
        EXPECT_EQ(cal->GetProfInfo(), 0);
        EXPECT_EQ(cal->fProfileLocation, tagged);
        EXPECT_FALSE(cal->fIsOwnProfile);
        EXPECT_FALSE(cal->fProfileDate.empty());

        // A validation's results go into the assigned profile's record.
        cal->fTarget.averageDeltaE = 0.75f;
        EXPECT_EQ(cal->DoUpdateProfileWithValidation(), 0);
        CMProfileRef reopened = nullptr;
        ASSERT_EQ(commonOpenProfilePath(tagged.c_str(), &reopened), 0);
        CalibTargetData stored{};
        EXPECT_EQ(Display_Calibrator::LoadCalibData(reopened, &stored), 0);
        commonCMCloseProfile(reopened);
        EXPECT_FLOAT_EQ(stored.averageDeltaE, 0.75f);
        EXPECT_FLOAT_EQ(stored.whiteGammaValue, 2.4f);
        EXPECT_EQ(std::strlen(stored.lastValidationDateTimeUTC), 20u);

        // Without the record: the table loads, the record stays, the answer is -1.
        EXPECT_EQ(cal->SetSystemProfile(plain), 1);
        EXPECT_EQ(cal->LoadDisplaySettings(nullptr), -1);
        EXPECT_FLOAT_EQ(cal->fTarget.whiteGammaValue, 2.4f);
        EXPECT_EQ(static_cast<const uint16_t*>(cal->fEngine->fVideoLUT->data)[256 + 100], 1000);
        Util_linearizeVideoLUT(int(output));
    }
    gKeepDisplay = false;
}
