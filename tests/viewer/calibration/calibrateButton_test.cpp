// The tool bar's calibrate button: the picture, pressed picture and hours count-down it
// shows for the calibration statuses of the configured displays, the right to calibrate,
// the displays left unmanaged, a display the calibrator does not list, and the gamma
// that goes with a proof's luminance.
#include "calibrationViewerSupport.h"

#include "qor_overdraw/qorUIImage.h"
#include "qor_overdraw/qorUIObjectControls.h"
#include "server/qorPermissions.h"
#include "viewer/calibration/qorCalibrationState.h"

#include <optional>

using namespace calibui;

namespace {

// A status as a case describes it. Nothing stores it in this form: setStatus turns it into a
// profile file or an unmanaged name, and the button's update reads the status back from there.
// hoursLeft reaches the profile of a green display only, so the 30 beside red and grey has no
// effect.
struct StatusGiven {
    int32_t display;
    const char* colour;
    int32_t hoursLeft;
};

// One row of the table below. The names in unmanaged may come from either of the calibrator's two
// name lists, picture and pressed are the name parts that pictureFile completes to a path, and
// count is the exact text expected, empty when no hours are shown.
struct ButtonCase {
    const char* what;
    bool mayCalibrate;
    std::vector<int32_t> displays;
    std::vector<std::string> unmanaged;
    std::vector<StatusGiven> statuses;
    const char* picture;
    const char* pressed;
    const char* count;
};

// The interval in the tag of each green profile that setStatus writes. Tests that need another
// interval call calibratedTag themselves, with 2 days or 1.
constexpr int32_t kIntervalDays = 7;

class CalibrateButton : public CalibrationStatusViewer {
protected:
    // The two name lists run parallel and are indexed by display: display 0 is "Studio" in one and
    // "Studio Monitor 1" in the other. They differ so that a case can tell which name was matched.
    // With two entries each, displays 5 and 7 lie beyond the lists.
    void arrangeStatus() override
    {
        calibrator->uiNames = {"Studio", "Side"};
        calibrator->objectNames = {"Studio Monitor 1", "Side Monitor 2"};
        // A fatal assertion inside the helper leaves only the helper. This wrapper ends the set-up
        // too, before a missing button is dereferenced on the next line.
        ASSERT_NO_FATAL_FAILURE(addCalibrateButton(calibrateButton));
        ASSERT_FALSE(calibrateButton->mImages.empty());
        image = std::make_shared<RecordingImage>(master, calibrateButton);
        // The button's first image is swapped for the recording one, which the fixture shares, so
        // the tests can read the pictures given to it even after the button has left the viewer.
        calibrateButton->mImages.front() = image;
    }

    // What makes the refill give a display that status: green, a profile whose tag says
    // its calibration has that many hours left; red, no profile for the proof's target;
    // grey, the calibrator's display object left unmanaged.
    void setStatus(const StatusGiven& given)
    {
        // Red has no branch: it relies on no profile being there, which removeProfiles ensures
        // between cases. Grey reads objectNames by index, so it may be asked only for display 0 or
        // 1 and only while there is a calibrator.
        const std::string colour = given.colour;
        if (colour == "green")
            writeProfile(given.display, calibratedTag(given.hoursLeft, kIntervalDays));
        else if (colour == "grey")
            viewer->mConfig.unmanaged.add(calibrator->objectNames[static_cast<size_t>(given.display)]);
    }
    // The numbers are the displays used by the table of cases. A case with a further display needs
    // it added here, or its profile would remain for the cases after it.
    void removeProfiles()
    {
        for (int32_t display : {0, 1, 5, 7})
            removeProfile(display);
    }

    std::string count() { return calibrateButton->findTextField("countDown")->text(); }

    static std::string pictureFile(const std::string& name)
    {
        // Completes a name part to the whole path, so "red_lit" becomes but_calib_red_lit.png
        // under assets/toolbar, and the tests compare full paths.
        return buildResources() + "/assets/toolbar/but_calib_" + name + ".png";
    }

    std::shared_ptr<qorUIObjectButton> calibrateButton;
    std::shared_ptr<RecordingImage> image;
};

} // namespace

TEST(KXGamma, MeasuredGammaOnlyForLuminancesTheDisplayCanHoldOtherwiseTwoPointTwo)
{
    // A result of -1 stands for the measured gamma. The limits are tested from both sides: 0 gives
    // 2.2 and 0.5 gives -1, while 200 still gives -1 and 200.5 gives 2.2.
    const struct {
        float luminance;
        float gamma;
    } cases[] = {
        {-1.0f, 2.2f},   {0.0f, 2.2f},   {0.5f, -1.0f},  {80.0f, -1.0f},  {160.0f, -1.0f},
        {200.0f, -1.0f}, {200.5f, 2.2f}, {250.0f, 2.2f}, {1000.0f, 2.2f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(qorViewer::getKXGamma(c.luminance), c.gamma) << "luminance " << c.luminance;
}

TEST_F(CalibrateButton, ShowsThePictureOfTheStatusesOfTheConfiguredDisplays)
{
    // With one deciding display the count shows from 0 to 9 hours: 10 and -3 give plain green, and
    // the pressed picture stays green_lit throughout. The spellings are separate pictures: a
    // single unmanaged display gives "grey", two unmanaged by their object names give "gray", and
    // two unmanaged by their UI names give "info".
    const ButtonCase cases[] = {
        {"no profile for the proof's target", true, {0}, {}, {}, "red", "red_lit", ""},
        {"no right to calibrate", false, {0}, {}, {{0, "green", 30}}, "info", "info_lit", ""},
        {"every configured display unmanaged",
         true,
         {0, 1},
         {"Studio", "Side"},
         {{0, "green", 30}},
         "info",
         "info_lit",
         ""},
        {"green with days left", true, {0}, {}, {{0, "green", 30}}, "green", "green_lit", ""},
        {"green with 9 hours left", true, {0}, {}, {{0, "green", 9}}, "green_count", "green_lit", "9"},
        {"green with 10 hours left", true, {0}, {}, {{0, "green", 10}}, "green", "green_lit", ""},
        {"green in its last hour", true, {0}, {}, {{0, "green", 0}}, "green_count", "green_lit", "0"},
        {"green past its interval", true, {0}, {}, {{0, "green", -3}}, "green", "green_lit", ""},
        {"red", true, {0}, {}, {{0, "red", 30}}, "red", "red_lit", ""},
        {"grey", true, {0}, {}, {{0, "grey", 30}}, "grey", "grey_lit", ""},
        {"two displays of different colours",
         true,
         {0, 1},
         {},
         {{0, "green", 30}, {1, "red", 30}},
         "orange",
         "orange_lit",
         ""},
        {"two green displays, one expiring: no count for two",
         true,
         {0, 1},
         {},
         {{0, "green", 5}, {1, "green", 30}},
         "green",
         "green_lit",
         ""},
        {"first display unmanaged: the second decides alone",
         true,
         {0, 1},
         {"Studio Monitor 1"},
         {{0, "red", 30}, {1, "green", 5}},
         "green_count",
         "green_lit",
         "5"},
        {"second display unmanaged: no orange",
         true,
         {0, 1},
         {"Side Monitor 2"},
         {{0, "green", 30}, {1, "red", 30}},
         "green",
         "green_lit",
         ""},
        {"both unmanaged by their display names",
         true,
         {0, 1},
         {"Studio Monitor 1", "Side Monitor 2"},
         {{0, "green", 30}, {1, "red", 30}},
         "gray",
         "gray_lit",
         ""},
        {"second display beyond the calibrator's list counts as unmanaged",
         true,
         {0, 5},
         {},
         {{0, "green", 30}, {5, "red", 30}},
         "green",
         "green_lit",
         ""},
        {"first display beyond the calibrator's list: the second decides",
         true,
         {7, 1},
         {},
         {{7, "green", 30}, {1, "red", 30}},
         "red",
         "red_lit",
         ""},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one viewer, so statuses and profiles left by the case before are removed
        // first. Otherwise a red case could find the green profile of an earlier one.
        viewer->mCalibration->mCalibrationStatuses.clear();
        removeProfiles();
        viewer->mViewerParams->permissions.slots[qorPermissions::slotOf("CanCalibrateMonitor")] = c.mayCalibrate;
        viewer->mConfig.displays = c.displays;
        viewer->mConfig.unmanaged.fill("");
        for (const std::string& name : c.unmanaged)
            viewer->mConfig.unmanaged.add(name);
        // This follows the reset of the unmanaged names because a grey status adds a name there,
        // which the reset would wipe out.
        for (const StatusGiven& s : c.statuses)
            setStatus(s);
        // Emptied so that the checks below can pass only on pictures set by this update, not on
        // those of the previous case.
        image->picture = image->pressed = "";
        viewer->mCalibration->mCalibrateIconDirty = true;

        viewer->updateCalibrateIconStatus();

        EXPECT_EQ(image->picture, pictureFile(c.picture));
        EXPECT_EQ(image->pressed, pictureFile(c.pressed));
        EXPECT_EQ(count(), c.count);
        EXPECT_FALSE(viewer->mCalibration->mCalibrateIconDirty);
        EXPECT_TRUE(image->isImageLoaded()) << "the picture file exists and loads";
    }
}

TEST_F(CalibrateButton, CountsDownTheHoursLeftOfTheServersInterval)
{
    // Preference and tag both say 2 days here, unlike the fixture's 7, and 4 hours left must come
    // out as the count "4".
    viewer->mViewerParams->serverPrefs.calibrationIntervalInDays = 2;
    viewer->mConfig.displays = {0};
    writeProfile(0, calibratedTag(4, 2));

    viewer->updateCalibrateIconStatus();

    EXPECT_EQ(viewer->getCalibrationStatus(0)->mIntervalDays, 2);
    EXPECT_EQ(viewer->getCalibrationStatus(0)->mHoursLeft, 4);
    EXPECT_EQ(image->picture, pictureFile("green_count"));
    EXPECT_EQ(count(), "4");
}

TEST_F(CalibrateButton, CountDownIsTrueOnlyForAGreenStatusWithOneToEightHoursLeft)
{
    const struct {
        const char* colour;
        int32_t hoursLeft;
        bool expiring;
    } cases[] = {
        {"green", 9, false},  {"green", 8, true}, {"green", 1, true}, {"green", 0, false},
        {"green", -2, false}, {"red", 4, false},  {"grey", 4, false},
    };
    // evalCountDown is called on a bare status that knows only its colour and interval. The hours
    // come from the profile at this path, which the loop rewrites for each case.
    gCMS.mDisplayProfilePath[0] = viewer->makeDisplayProfilePath(0);
    for (const auto& c : cases) {
        writeProfile(0, calibratedTag(c.hoursLeft, 1));
        qorCalibrationStatus status;
        status.mColor = c.colour;
        status.mIntervalDays = 1;
        EXPECT_EQ(status.evalCountDown(), c.expiring) << c.colour << " " << c.hoursLeft;
        // The hours are checked for green alone; for red and grey the test fixes only that no
        // count-down is reported.
        if (std::string(c.colour) == "green") {
            EXPECT_EQ(status.mHoursLeft, c.hoursLeft);
        }
    }
}

TEST_F(CalibrateButton, WithoutTheToolBarsButtonNothingIsSetAndTheRefreshStaysPending)
{
    viewer->mConfig.displays = {0};
    setStatus({0, "green", 5});
    // The fixture still holds the button and its image, so both outlive the group. Display 0 is
    // green with 5 hours left, which would otherwise give a picture, so an empty one shows that
    // nothing was set.
    viewer->removeGroup("toolbar");
    viewer->mCalibration->mCalibrateIconDirty = true;

    viewer->updateCalibrateIconStatus();

    EXPECT_TRUE(viewer->mCalibration->mCalibrateIconDirty);
    EXPECT_TRUE(image->picture.empty());
}

TEST_F(CalibrateButton, AnEmptyDisplayListShowsInfo)
{
    viewer->mConfig.displays.clear();
    viewer->updateCalibrateIconStatus();
    EXPECT_EQ(image->picture, pictureFile("info"));
}

TEST_F(CalibrateButton, WithoutACalibratorTheDisplaysHaveNoNamesToCompare)
{
    // From here on setStatus can serve green and red only, since grey looks up a name in the
    // calibrator.
    calibrator.reset();
    viewer->mConfig.displays = {0, 1};
    setStatus({0, "green", 30});
    setStatus({1, "red", 30});

    viewer->updateCalibrateIconStatus();

    // "unknown" is managed, so the user may calibrate; no display has a name, so none
    // counts as managed for the comparison.
    EXPECT_EQ(image->picture, pictureFile("gray"));
}
