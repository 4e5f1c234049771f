// The monitor status dialog on a private Xorg server (dummy driver) with two monitors
// whose EDIDs name a self-calibrating EIZO model and a generic display: the tool bar's
// "calibrate()" opens it, each display shows its own status, and the calibrate button's
// picture follows the status records.
#include "calibrationViewerSupport.h"

#include "qor_overdraw/qorUIImage.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "qor_overdraw/qorUIObjectControls.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "server/qorPermissions.h"
#include "support/xorgDummy.h"
#include "viewer/core/qorCalibrationStatus.h"

using namespace calibui;

namespace {

// Two screens side by side: the first spans x 0 to 800, and the second starts at 800. Their order
// is the display index used throughout: 0 is the EIZO, 1 the generic display, and arrange() stores
// the EDIDs in the same order.
const std::vector<lumivane_test::DummyXorg::Output> kMonitors = {{0, 0, 800, 600}, {800, 0, 640, 480}};

// One server serves the whole suite, while EDIDs, configuration and profiles are set up again for
// each test.
class MonitorStatusOnXorg : public CalibrationViewer {
protected:
    static void SetUpTestSuite() { sXorg = std::make_unique<lumivane_test::DummyXorg>(kMonitors); }
    static void TearDownTestSuite()
    {
        // The server goes first. The source that reports no screens then replaces the one
        // arrange() left, so that a later query in this process does not turn to a server that has
        // ended.
        sXorg.reset();
        DisplayServices::setSource([] { return std::vector<x11screens::ScreenInfo>{}; });
    }

    void SetUp() override
    {
        // Checked before the base set-up, because arranging the displays needs a running server.
        if (!sXorg->ok())
            LUMIVANE_SKIP_UNLESS_CI() << "Xorg with the dummy driver could not be started: " << sXorg->error();
        CalibrationViewer::SetUp();
    }
    void arrange() override
    {
        using lumivane_test::DummyXorg;
        // The EDIDs must be on the server before queryDisplays() runs below, as the monitor names
        // come from them.
        ASSERT_TRUE(DummyXorg::storeEdids({DummyXorg::makeEdid("ENC", "Eizo CG279X", "24681357", 60, 34),
                                           DummyXorg::makeEdid("DEL", "U2720Q", "SN-ABC", 60, 34)}));
        // gCMS outlives the test, so its former value is kept for TearDown() to put back.
        mIgnored = gCMS.mIgnoreSystemProfile;
        gCMS.mIgnoreSystemProfile = true;
        std::filesystem::create_directories(database.path() / "Support");
        database.write("Support/DisplayParams.xml", kDisplayDatabase);
        unloadDDCParams();
        ASSERT_TRUE(ExtendedDisplayServices::initializeGlobalResources(database.str(), true));
        // A null source takes away any substitute list, so the query that follows sees the
        // server's own screens. The count is asserted at once because the names and indexes below
        // assume two displays.
        DisplayServices::setSource(nullptr);
        DisplayServices::queryDisplays(true);
        ASSERT_EQ(DisplayServices::getNamedDisplays().size(), kMonitors.size());
        calibrator->uiNames = {"Eizo CG279X", "U2720Q"};
        // Object names carry a number counted from 1, display indexes count from 0: display 1 is
        // "U2720Q 2".
        calibrator->objectNames = {"Eizo CG279X 1", "U2720Q 2"};
        viewer->mViewerParams->permissions.slots[qorPermissions::slotOf("CanCalibrateMonitor")] = true;
        viewer->mConfig.eizoSelfCalibration.enabled = true;
        viewer->mConfig.displays = {0, 1};
        // The dialog opens on the last selected display, so the first test starts with the EIZO.
        viewer->mConfig.lastSelectedDisplayIndex = 0;
        // A profile left by an earlier test would turn the expected "does not exist" and the red
        // record into a calibrated state.
        for (int32_t display : {0, 1})
            std::filesystem::remove(viewer->makeDisplayProfilePath(display));
    }
    void TearDown() override
    {
        CalibrationViewer::TearDown();
        restoreDisplayState(mIgnored);
    }

    // Gives null when the dialog is closed or its label box is absent.
    std::shared_ptr<qorUITextField> field(const std::string& id)
    {
        auto group = viewer->findGroup("calibrateStatus");
        auto box = group ? group->findUIObjectRect("CalibratelabelsBox") : nullptr;
        return box ? box->findTextField(id) : nullptr;
    }

    static inline std::unique_ptr<lumivane_test::DummyXorg> sXorg;
    lumivane_test::TempDir database;
    bool mIgnored = false;
};

} // namespace

TEST_F(MonitorStatusOnXorg, CalibrateOpensTheDialogAndEachDisplayShowsItsStatus)
{
    // The action is only queued here; runQueue() carries it out and paint() follows before the
    // group is looked up.
    viewer->addDelayedAction("calibrate()");
    runQueue();
    paint();
    ASSERT_TRUE(viewer->findGroup("calibrateStatus")) << "the tool bar's action opens the dialog";
    auto combo = std::dynamic_pointer_cast<qorUIObjectComboBox>(
        viewer->findGroup("calibrateStatus")->findUIObject("displaysCombo"));
    ASSERT_TRUE(combo);

    // The EIZO monitor calibrates itself: its own lines stand for the profile's.
    EXPECT_EQ(field("status")->text(), "Calibrated");
    // The status field already holds "Calibrated" while hidden, so text and visibility are checked
    // separately.
    EXPECT_TRUE(field("selfText")->isVisible());
    EXPECT_FALSE(field("status")->isVisible());
    EXPECT_TRUE(viewer->getCalibrationStatus(0)->mSelfCalibrated);

    // The generic display has no profile for the proof's target.
    viewer->addDelayedAction("displaysCombo.changedTo(1)");
    runQueue();
    EXPECT_EQ(viewer->mConfig.lastSelectedDisplayIndex, 1);
    EXPECT_EQ(field("status")->text(), "Not Calibrated - Profile for the proof target does not exist");
    EXPECT_TRUE(field("status")->isVisible());
    EXPECT_FALSE(field("selfText")->isVisible());

    // With a matching profile it is calibrated.
    writeProfileFor(*viewer, 1, calibratedTag(48, 7));
    // The display stays the same. The change is announced again so that its status is judged anew
    // with the profile just written.
    viewer->addDelayedAction("calibrateStatusDisplayChanged(1)");
    runQueue();
    EXPECT_EQ(field("status")->text(), "Calibrated");
    EXPECT_EQ(field("whitePoint")->text(), qorViewerParams::d50desc + "/160");
}

TEST_F(MonitorStatusOnXorg, TheCalibrateButtonsPictureFollowsTheRecords)
{
    std::shared_ptr<qorUIObjectButton> calibrate;
    // A fatal assertion inside the helper would only leave the helper, so the macro ends this test
    // too, before the button is used.
    ASSERT_NO_FATAL_FAILURE(addCalibrateButton(calibrate));
    auto image = std::make_shared<RecordingImage>(master, calibrate);
    // The recording image takes the place of the button's first image, which makes the picture
    // chosen by the update readable.
    calibrate->mImages.front() = image;
    const auto picture = [](const char* name) {
        return buildResources() + "/assets/toolbar/but_calib_" + name + ".png";
    };

    // The self-calibrated EIZO is green, the generic display without profile red.
    viewer->updateCalibrateIconStatus();
    // One green and one red record together give orange; below, two green ones give green.
    EXPECT_EQ(image->picture, picture("orange"));
    EXPECT_EQ(viewer->getCalibrationStatus(0)->mColor, "green");
    EXPECT_EQ(viewer->getCalibrationStatus(1)->mColor, "red");

    writeProfileFor(*viewer, 1, calibratedTag(48, 7));
    viewer->updateCalibrateIconStatus();
    EXPECT_EQ(image->picture, picture("green"));

    // Only the generic display configured, with its calibration ending in 5 hours.
    viewer->mConfig.displays = {1};
    writeProfileFor(*viewer, 1, calibratedTag(5, 7));
    viewer->updateCalibrateIconStatus();
    // The first argument of the tag is the hours left: 48 gave the plain green picture, 5 gives
    // the counting one with "5" as its text.
    EXPECT_EQ(image->picture, picture("green_count"));
    EXPECT_EQ(calibrate->findTextField("countDown")->text(), "5");
}
