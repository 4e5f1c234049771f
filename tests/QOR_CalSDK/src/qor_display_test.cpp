// The per-display object: the patch under the sensor for every database position, the
// monitor plug-in binding with its errors, a profile's plug-in taken over at assignment,
// and the display's result files written through its results folder.
#include "Profiling/DisplayServices.h"
#include "Profiling/lcms.h"
#include "QOR_CalSDK/DeviceLayer.h"
#include "QOR_CalSDK/src/qor_display.h"
#include "QOR_Monitors/monitorHosting.h"
#include "QOR_Monitors/monitorPlugins.h"
#include "platform/x11screens/x11Screens.h"
#include "calibratorSupport.h"

#include <cmath>
#include <cstring>
#include <memory>

using calibrator_test::CalibratorTest;

namespace {

std::vector<x11screens::ScreenInfo> gScreens;

// A device layer that records the profile it is asked to assign.
class RecordingCalibrator : public Display_Calibrator {
public:
    int16_t SetSystemProfile(const std::string& path) override
    {
        assigned.push_back(path);
        return 0;
    }
    std::vector<std::string> assigned;
};

class DisplayObject : public CalibratorTest {
protected:
    void SetUp() override
    {
        CalibratorTest::SetUp();
        registerMonitorPlugins(); // as the client does at start
        x11screens::ScreenInfo wide, square;
        wide.outputId = 101, wide.name = "SW2700", wide.width = 1920, wide.height = 1080;
        square.outputId = 102, square.name = "Square", square.x = 1920, square.width = 1000, square.height = 1000;
        gScreens = {wide, square};
        DisplayServices::setSource([] { return gScreens; });
        // Generic plug-ins under two UI names; the second stands for a BenQ monitor's.
        resources.write("Monitors/Generic_LCD.bundle/Manifest.txt",
                        "Name = Generic_LCD\nUIName = Generic LCD\nImage = generic.png\n");
        resources.write("Monitors/Native.bundle/Manifest.txt", "Name = Native\nUIName = BenQ\n");
    }
    void TearDown() override
    {
        CalibratorTest::TearDown();
        DisplayServices::setSource(nullptr);
    }

    // A display profile whose private tag names a monitor plug-in.
    std::string profileNaming(const std::string& plugin)
    {
        CalibTargetData data{};
        std::snprintf(data.monitorPlugin, sizeof data.monitorPlugin, "%s", plugin.c_str());
        data.dateTime = 20260101000000.0;
        const std::string text = CalibTargetData_TagText(&data);
        std::vector<uint8_t> tag(8 + text.size() + 1, 0);
        std::memcpy(tag.data() + 8, text.c_str(), text.size());
        const std::string path = resources.str() + "/" + plugin + ".icc";
        EXPECT_EQ(gCMS.lcms_createIdentityProfile(cmsCIExyY{0.3127, 0.329, 1}, "sRGB", 120.0f, 2.2f, false,
                                                  path.c_str(), "Eizo", tag.data()),
                  0);
        return path;
    }
};

} // namespace

TEST_F(DisplayObject, PatchUnderTheSensorFollowsTheDatabasePosition)
{
    gScreens.clear();
    created(); // no displays of its own: only the display objects below
    x11screens::ScreenInfo wide, square;
    wide.outputId = 101, wide.width = 1920, wide.height = 1080;
    square.outputId = 102, square.x = 1920, square.width = 1000, square.height = 1000;
    gScreens = {wide, square};
    DisplayServices::queryDisplays(true);

    const double w = 200, h = 100;
    const struct {
        int index;
        std::string landscape, portrait;
        double top, left; // of the patch
        bool flipped;
    } cases[] = {
        {0, "up", "", 980, 860, true}, // bottom edge: the database's sense is reversed
        {0, "down", "", 0, 860, false},
        {0, "left", "", 490, 0, false},
        {0, "right", "", 490, 1720, false},
        {0, "up_left", "", 980, 380, true},
        {0, "down_right", "", 0, 1340, false},
        {0, "left_up", "", 760, 0, true},
        {0, "right_down", "", 220, 1720, false},
        {0, "120,0", "", 1030, 20, true},   // centred 120 right of the left edge, on the bottom edge
        {0, "120:300", "", 730, 20, false}, // 300 above the bottom edge
        {0, "120;0", "", 490, 860, false},  // not a pair: centred
        {0, "nowhere", "", 490, 860, false},
        {1, "down", "up", 900, 2320, true}, // a square display uses the portrait position
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.landscape + " / " + c.portrait);
        qorDisplay display(static_cast<uint64_t>(c.index));
        display.mLandscapeSensorPosition = c.landscape;
        display.mPortraitSensorPosition = c.portrait;
        qorRect clip, patch;
        bool flipped = !c.flipped;
        display.determineSensorPatchPosition(clip, patch, w, h, flipped);
        EXPECT_DOUBLE_EQ(patch.top, c.top);
        EXPECT_DOUBLE_EQ(patch.left, c.left);
        EXPECT_DOUBLE_EQ(patch.bottom - patch.top, h);
        EXPECT_DOUBLE_EQ(patch.right - patch.left, w);
        EXPECT_EQ(flipped, c.flipped);
        EXPECT_DOUBLE_EQ(clip.right - clip.left, c.index == 0 ? 1920 : 1000);
    }
}

TEST_F(DisplayObject, PluginBindingAndItsErrors)
{
    // Without the calibrator's plug-in list: error 17.
    {
        qorDisplay display(0);
        EXPECT_FALSE(display.switchMonitorPlugin("Generic LCD"));
        EXPECT_FALSE(display.isMonitorPluginConnected("Generic LCD"));
    }
    QORCalibratorPrivate& calibrator = created("Generic LCD");
    ASSERT_EQ(calibrator.mDisplays.size(), 2u);
    qorDisplay& display = *calibrator.mDisplays[0].mDisplay;
    calibrator.lastErrorOrWarning();

    EXPECT_FALSE(display.switchMonitorPlugin("Unknown"));
    EXPECT_EQ(calibrator.lastErrorCode(), 18);
    EXPECT_TRUE(calibrator.errorText().empty()) << "the display prints and clears the text";

    ASSERT_TRUE(display.switchMonitorPlugin("Generic LCD"));
    EXPECT_EQ(display.mMonitorPluginName, "Generic LCD");
    EXPECT_NE(display.mMonitorPluginImage.find("generic.png"), std::string::npos);
    EXPECT_FALSE(display.isMonitorPluginConnected("Generic LCD"));
    ASSERT_TRUE(display.connectMonitor(false, true));
    EXPECT_TRUE(display.isMonitorPluginConnected("Generic LCD"));
    EXPECT_FALSE(display.isMonitorPluginConnected("BenQ")) << "not the display's plug-in";
    EXPECT_TRUE(display.switchMonitorPlugin("Generic LCD")); // already bound: kept, still connected
    EXPECT_TRUE(display.mConnected);

    display.disconnectMonitor();
    EXPECT_EQ(display.mMonitorPlugin, nullptr);
    EXPECT_FALSE(display.mConnected);
    // Connecting binds the named plug-in again; a validation leaves the monitor alone.
    calibrator.mProcessParameters.setProcessType(qorProcessParameters::kValidate);
    EXPECT_TRUE(display.connectMonitor(false, false));
    EXPECT_EQ(display.mMonitorPlugin, nullptr);
    EXPECT_TRUE(display.connectMonitor(false, true));
    EXPECT_NE(display.mMonitorPlugin, nullptr);
}

TEST_F(DisplayObject, AssignedProfileBringsItsPlugin)
{
    QORCalibratorPrivate& calibrator = created("Generic LCD");
    qorDisplay& display = *calibrator.mDisplays[0].mDisplay;
    RecordingCalibrator device;
    display.mCalibrator = &device;
    ASSERT_TRUE(display.switchMonitorPlugin("Generic LCD"));
    ASSERT_TRUE(display.connectMonitor(false, true));

    // Same plug-in: nothing switches or reconnects.
    const std::string same = profileNaming("Generic LCD");
    ASSERT_TRUE(display.setSystemProfile(same, true));
    EXPECT_EQ(display.mMonitorPluginName, "Generic LCD");
    EXPECT_TRUE(display.mConnected);
    EXPECT_EQ(display.mSystemProfilePath, same);

    // "BenQ": switched, not connected.
    ASSERT_TRUE(display.setSystemProfile(profileNaming("BenQ"), true));
    EXPECT_EQ(display.mMonitorPluginName, "BenQ");
    EXPECT_FALSE(display.mConnected);

    // A file that is no profile assigns nothing and answers true.
    const std::string junk = resources.write("junk.icc", "not a profile").string();
    EXPECT_TRUE(display.setSystemProfile(junk, true));
    EXPECT_EQ(display.mMonitorPluginName, "BenQ");
    EXPECT_EQ(device.assigned.size(), 2u);
    display.mCalibrator = nullptr;
}

TEST_F(DisplayObject, ResultFilesGoToTheResultsFolder)
{
    QORCalibratorPrivate& calibrator = created("Generic LCD");
    qorDisplay& display = *calibrator.mDisplays[0].mDisplay;
    calibrator.mCalibrationParameters.mIlluminant.setD50();
    calibrator.mCalibrationParameters.mLuminance = 120;
    calibrator.mCalibrationParameters.mGamma = 2.2;
    const std::string folder = resources.str() + "/results/";
    std::filesystem::create_directories(folder);
    display.mSetHistoryPath(folder.c_str());
    EXPECT_STREQ(display.resultsFolderPath(), folder.c_str());

    // Calibration: the monitor's name makes the file name, made safe.
    qorCalibrationResults calibration;
    calibration.mMonitor = "Mon/itor\n1";
    calibration.mDate = "20261217153045";
    ASSERT_EQ(display.mSaveCalibrationResults(&calibration, nullptr, nullptr), 0);
    const std::string written = lumivane_test::readFile(folder + "Mon-itor?1.txt");
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.rfind("DATE: 20261217153045\r\nMONITOR: Mon/itor\n1\r\n", 0), 0u);
    qorCalibrationResults read;
    EXPECT_EQ(display.mReadCalibrationResults(written.c_str(), &read), 0);
    EXPECT_EQ(read.mDate, "20261217153045");

    // An unwritable folder is reported.
    const std::string blocked = resources.write("plain", "x").string() + "/sub/";
    EXPECT_NE(display.mSaveCalibrationResults(&calibration, "x.txt", blocked.c_str()), 0);

    // Validation: written under the display's profile text and read back by its UI name.
    auto results = std::make_unique<qorValidationResults>();
    results->mMonitor = display.mUIName;
    results->mRunDate = 20261217153045.0;
    results->mCount = 1;
    results->mPatches[0].mXYZ[1] = 118.5f;
    ASSERT_TRUE(display.saveValidationResults(results.get()));
    EXPECT_EQ(results->mFile.fileName(), "validation_SW2700PT 1_D50_L120_G22.txt");
    auto back = std::make_unique<qorValidationResults>();
    ASSERT_TRUE(display.readValidationResults(back.get()));
    EXPECT_EQ(back->mRunDate, 20261217153045.0);
    EXPECT_FLOAT_EQ(back->mLuminance, 118.5f);
    EXPECT_EQ(back->mProfile, "SW2700PT 1_D50_L120_G22");

    display.mSetHistoryPath(blocked.c_str());
    EXPECT_FALSE(display.saveValidationResults(results.get()));
    EXPECT_FALSE(display.readValidationResults(back.get()));
}
