// The monitor status dialog and its refresh: where it stands for one and for two
// configured displays, CALIBRATE for users who may not calibrate, the values that arrive
// with the display chooser's queued action, the choice of another display, the identify
// icon, the rebuild after a resize; the refresh's visibility and enable states, the
// monitor's self-calibration lines (read from a simulated EIZO monitor), the tool bar's
// metamerism mask and the profiles prepared for self-calibrated displays; closing the
// calibration dialogs lets the window's display decide again whether it hides with the
// program.
#include "calibrationUiLog.h"
#include "calibrationViewerSupport.h"

#include "QOR_Monitors/simulatedVendors.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "qor_overdraw/qorUIObjectControls.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qor_uihelpers.h"
#include "server/qorPermissions.h"
#include "viewer/calibration/viewerCalibration.h"
#include "viewer/core/qorLayoutViewDesktop.h"
#include "viewer/calibration/qorCalibrationState.h"

using namespace calibui;

namespace {

// Display indexes, used for the configuration, for the status records and as positions in the
// calibrator's name lists.
constexpr int32_t kEizo = 0, kGeneric = 1;

// At namespace level because the observer is a plain function and can carry no state. It outlives
// a test, so arrangeStatus() clears it.
calibrationtest::uiLog gSeen;
void observe(const std::string& operation, const std::string& detail) { gSeen.record(operation, detail); }

// The viewer's window on a display the test chooses, keeping what it was told about hiding
// when the program is deactivated.
class RecordingWindow final : public qorLayoutViewDesktop {
public:
    // The display number is fixed for the window's life; a test that needs another display makes
    // another window.
    RecordingWindow(std::shared_ptr<qorViewerInstance> instance, uint32_t display)
        : qorLayoutViewDesktop(std::move(instance)), mDisplay(display)
    {}
    uint32_t displayID() override { return mDisplay; }
    // Records the request without passing it to the base class, so the order and number of calls
    // can be compared exactly.
    void setHideWhenDeactivated(bool hide) override { hides.push_back(hide); }

    std::vector<bool> hides;

private:
    uint32_t mDisplay;
};

class MonitorStatus : public CalibrationStatusViewer {
protected:
    // The starting point is deliberately uneven: only the EIZO is configured, yet the generic
    // display was selected last. The dialog therefore opens on a display outside the configured
    // list unless a test changes this.
    void arrangeStatus() override
    {
        gSeen.clear();
        setCalibrationUIObserver(&observe);
        mayCalibrate(true);
        viewer->mConfig.displays = {kEizo};
        viewer->mConfig.lastSelectedDisplayIndex = kGeneric;
    }
    void TearDown() override
    {
        // Taken away before the base class tears down, so nothing that happens there is recorded.
        setCalibrationUIObserver(nullptr);
        CalibrationStatusViewer::TearDown();
    }

    void mayCalibrate(bool may)
    {
        viewer->mViewerParams->permissions.slots[qorPermissions::slotOf("CanCalibrateMonitor")] = may;
    }

    // Opens the dialog through the tool bar's command and paints, but does not run the queue. The
    // values are still empty on return, and a test that needs them calls runQueue() itself. The
    // result is null when the dialog did not open.
    std::shared_ptr<qorUIGroup> open()
    {
        viewer->toolbarCheck("calibrate", {}, nullptr, 0);
        paint();
        return viewer->findGroup("calibrateStatus");
    }

    // Looks the dialog up on every call instead of keeping it, so it still finds the right object
    // after a rebuild.
    std::shared_ptr<qorUIObject> object(const std::string& id)
    {
        auto group = viewer->findGroup("calibrateStatus");
        return group ? group->findUIObject(id) : nullptr;
    }
    // The text fields belong to the label box and not to the group itself, so the box is found
    // first. Null when either is absent.
    std::shared_ptr<qorUITextField> field(const std::string& id)
    {
        auto box = std::dynamic_pointer_cast<qorUIObjectRect>(object("CalibratelabelsBox"));
        return box ? box->findTextField(id) : nullptr;
    }
    // A missing field is reported as a failure and then counts as hidden, so a check that expects
    // a hidden row cannot pass merely because the row is gone.
    bool shown(const std::string& id)
    {
        auto f = field(id);
        EXPECT_TRUE(f) << id;
        return f && f->isVisible();
    }
    // A missing object fails the test here; the -1 only lets the caller go on to its other checks.
    double left(const std::string& id)
    {
        auto o = object(id);
        EXPECT_TRUE(o) << id;
        return o ? o->getRect(false).left : -1;
    }
};

} // namespace

TEST_F(MonitorStatus, StandsAtTheAnchorOfOneOrTwoDisplaysWithTheToggleAndCheckAtTheMiddle)
{
    // The anchor is the middle of the window for one display and a quarter of the width for two.
    // With a width of 2000 the main box would start at 1000 - 250 = 750, or at 500 - 250 = 250.
    const struct {
        std::vector<int32_t> displays;
        double anchor;
        const char* infoX;
    } cases[] = {{{kEizo}, 0.5 * kWidth, "50%+185"}, {{kEizo, kGeneric}, 0.25 * kWidth, "25%+185"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.displays.size());
        viewer->mConfig.displays = c.displays;
        ASSERT_TRUE(open());
        EXPECT_DOUBLE_EQ(left("mainBox4"), c.anchor - 250);
        EXPECT_DOUBLE_EQ(left("displaysCombo"), c.anchor - 125);
        EXPECT_DOUBLE_EQ(left("info"), c.anchor + 185) << "the identify icon at the anchor plus 185";
        // Written with its sign, not left to a reader that takes a bare number as added.
        EXPECT_EQ(object("info")->mBox.mX, c.infoX);
        EXPECT_DOUBLE_EQ(left("calibrateStatusCalibrateButton"), c.anchor + 50);
        // Measured from the middle of the window and not from the anchor, so these two stay in
        // place in both cases.
        EXPECT_DOUBLE_EQ(left("ignoreSelfCalibrationToggle"), 0.5 * kWidth - 240);
        EXPECT_DOUBLE_EQ(left("selfCalibrationCheckButton"), 0.5 * kWidth - 240);
        // Cancelling takes effect for findGroup() after the queue and a paint. The next case must
        // start without the old dialog, or it would measure that one.
        viewer->cancelCalibrateStatus();
        runQueue();
        paint();
        EXPECT_FALSE(viewer->findGroup("calibrateStatus"));
    }
}

TEST_F(MonitorStatus, CalibrateIsDisabledAndHalfGreyForWhoMayNotCalibrate)
{
    // Either reason is enough to disable the button. In the last case the EIZO is the one
    // configured display, so naming it alone makes every configured display unmanaged.
    const struct {
        const char* what;
        bool may;
        std::vector<std::string> unmanaged;
        bool enabled;
    } cases[] = {
        {"the right and a managed display", true, {}, true},
        {"no right to calibrate", false, {}, false},
        {"every configured display unmanaged", true, {"Eizo CG279X"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mayCalibrate(c.may);
        // Reset for each case, so a name from one case does not reach the next.
        viewer->mConfig.unmanaged.fill("");
        for (const std::string& name : c.unmanaged)
            viewer->mConfig.unmanaged.add(name);
        ASSERT_TRUE(open());
        auto calibrate = std::dynamic_pointer_cast<qorUIObjectRect>(object("calibrateStatusCalibrateButton"));
        ASSERT_TRUE(calibrate);
        EXPECT_EQ(calibrate->isEnabled(), c.enabled);
        // Half grey halves red, green and blue; the alpha checked below stays 1, so the label is
        // dimmed and not made transparent.
        const float grey = c.enabled ? 1.0f : 0.5f;
        const qorVector4 colour = calibrate->findTextField("label")->mColor;
        EXPECT_FLOAT_EQ(colour.x, grey);
        EXPECT_FLOAT_EQ(colour.y, grey);
        EXPECT_FLOAT_EQ(colour.z, grey);
        EXPECT_FLOAT_EQ(colour.w, 1.0f);
        viewer->cancelCalibrateStatus();
        runQueue();
    }
}

TEST_F(MonitorStatus, ValuesArriveWithTheQueuedDisplayChoiceAndAnotherChoiceIsKept)
{
    ASSERT_TRUE(open());
    EXPECT_EQ(field("status")->text(), "") << "empty until the queued choice runs";
    // The display is known as soon as the dialog opens, while its texts wait for the queued
    // choice.
    EXPECT_EQ(viewer->mCalibration->mCalibrateStatusDisplay, kGeneric);
    runQueue();
    EXPECT_EQ(field("status")->text(), "Not Calibrated - Profile for the proof target does not exist");
    EXPECT_EQ(viewer->getCalibrationStatus(kGeneric)->mDisplayIndex, kGeneric);

    // The chooser's other display becomes the shown and the calibration display, saved
    // with the configuration when the dialog is cancelled.
    writeProfile(kEizo, calibratedTag(48, 7));
    // Unlike the choice made on opening, this one acts at once: the checks below pass without
    // running the queue.
    viewer->extraCheck("displaysCombo.changedTo", {std::to_string(kEizo)});
    EXPECT_EQ(viewer->mCalibration->mCalibrateStatusDisplay, kEizo);
    EXPECT_EQ(viewer->mConfig.lastSelectedDisplayIndex, kEizo);
    EXPECT_EQ(field("status")->text(), "Calibrated");
    EXPECT_EQ(field("whitePoint")->text(), qorViewerParams::d50desc + "/160");
    viewer->extraCheck("cancelCalibrateStatus", {});
    // Loaded into a fresh object, so the check reads what was stored and not the viewer's own
    // copy.
    qorViewerConfig saved;
    saved.load(true, false);
    EXPECT_EQ(saved.lastSelectedDisplayIndex, kEizo);
    runQueue();
    paint();
    EXPECT_FALSE(viewer->findGroup("calibrateStatus"));
}

TEST_F(MonitorStatus, PressingTheInfoIconShowsTheDisplayNumberUntilReleased)
{
    ASSERT_TRUE(open());
    runQueue();
    const qorRect icon = object("info")->getRect(false);
    // The press goes to the centre of the icon's rectangle, taken from the laid-out object so the
    // test does not depend on its size.
    const double x = (icon.left + icon.right) / 2, y = (icon.top + icon.bottom) / 2;
    press(x, y);
    runQueue();
    // Asserted, as front() on an empty list would be undefined.
    ASSERT_EQ(master->shown.size(), 1u);
    EXPECT_EQ(master->shown.front(), std::make_pair(int(kGeneric), true));
    EXPECT_EQ(master->freed, 0);
    release(x, y);
    runQueue();
    // The release frees the number once and shows none again, so the list of shown numbers keeps
    // its single entry.
    EXPECT_EQ(master->freed, 1);
    EXPECT_EQ(master->shown.size(), 1u);
}

TEST_F(MonitorStatus, AResizeBuildsTheDialogAgainAndClosesTheDesktopDialog)
{
    ASSERT_TRUE(open());
    runQueue();
    viewer->openDesktopConfig();
    paint();
    // Holding the old group keeps its memory in use. The new group cannot get the same address,
    // which makes the comparison of the two pointers below reliable.
    const auto before = viewer->findGroup("calibrateStatus");
    // Changed from one display to two before the resize, so a dialog built anew must move its
    // anchor from 50% to 25% of the width.
    viewer->mConfig.displays = {kEizo, kGeneric};

    viewer->calibrateStatusDisplayResized();
    runQueue();
    paint();

    const auto after = viewer->findGroup("calibrateStatus");
    ASSERT_TRUE(after);
    EXPECT_NE(after, before);
    EXPECT_DOUBLE_EQ(left("mainBox4"), 0.25 * kWidth - 250) << "built for the new display count";
    // One resize request leads to exactly one recorded rebuild.
    EXPECT_EQ(gSeen.detailsOf("calibrateStatusResized").size(), 1u);
    // The top-level group may be gone altogether once the dialog is closed, so its absence counts
    // as closed too.
    const auto topLevel = layer->findUIGroup("topLevel");
    EXPECT_TRUE(!topLevel || !topLevel->findUIObject("desktopConfig")) << "the desktop dialog is closed";
}

TEST_F(MonitorStatus, RefreshShowsSelfCalibrationOrTheProfileRowsForTheCalibrationDisplay)
{
    // The first five flags are the input, the other seven and the status text the outcome. The
    // self-calibration rows and the status rows exclude each other in each case. The result rows
    // need more than a visible status: they stay hidden for an unmanaged display and for the
    // native plug-in. The second and third cases differ only in the right to calibrate, which
    // decides the calibrate button.
    const struct {
        const char* what;
        int32_t display;
        bool selfEnabled, ignore, native, unmanaged, may;
        bool toggleShown, toggleEnabled, checkEnabled, calibrateEnabled, selfRows, statusRows, resultRows;
        const char* status;
    } cases[] = {
        {"self-calibrating, enabled", kEizo, true, false, false, false, true, //
         true, true, true, false, true, false, false, "Calibrated"},
        {"self-calibrating, no right", kEizo, true, true, false, false, false, //
         true, true, false, false, false, true, true, "Calibrated"},
        {"self-calibrating, ignored", kEizo, true, true, false, false, true, //
         true, true, false, true, false, true, true, "Calibrated"},
        {"self-calibrating, unmanaged", kEizo, true, false, false, true, true, //
         true, true, false, true, false, true, false, "Unmanaged"},
        {"a generic display", kGeneric, true, false, false, false, true, //
         false, false, false, true, false, true, true, "Calibrated"},
        {"the native plug-in", kGeneric, false, false, true, false, true, //
         false, false, false, true, false, true, false, "Calibrated (Native)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every input is written for each case, including those that are off, because the viewer's
        // configuration is carried from one case to the next.
        viewer->mConfig.eizoSelfCalibration.enabled = c.selfEnabled;
        viewer->mConfig.eizoSelfCalibration.ignoreSelfCalibration = c.ignore;
        viewer->mConfig.lastDisplayPlugin = c.native ? "Native Display" : "Generic LCD Monitor";
        viewer->mConfig.displays = {kEizo, kGeneric};
        viewer->mConfig.unmanaged.fill("");
        if (c.unmanaged)
            viewer->mConfig.unmanaged.add(calibrator->objectNames[static_cast<size_t>(c.display)]);
        mayCalibrate(c.may);
        // Chooses the display the dialog opens on, so this must come before open().
        viewer->mConfig.lastSelectedDisplayIndex = c.display;
        // A matching profile exists in every case, so the differences come from the flags and not
        // from a missing profile.
        writeProfile(c.display, calibratedTag(48, 7));
        ASSERT_TRUE(open());
        // Runs the queued display choice, which fills in the values and settles the states checked
        // below.
        runQueue();

        auto toggle = object("ignoreSelfCalibrationToggle");
        ASSERT_TRUE(toggle);
        EXPECT_EQ(toggle->isVisible(), c.toggleShown);
        EXPECT_EQ(toggle->isEnabled(), c.toggleEnabled);
        EXPECT_EQ(object("selfCalibrationCheckButton")->isEnabled(), c.checkEnabled);
        EXPECT_EQ(object("calibrateStatusCalibrateButton")->isEnabled(), c.calibrateEnabled);
        for (const char* id : {"selfLabel", "selfText", "selfLastCalibrated", "selfNextSchedule"})
            EXPECT_EQ(shown(id), c.selfRows) << id;
        for (const char* id : {"statusLabel", "status"})
            EXPECT_EQ(shown(id), c.statusRows) << id;
        for (const char* id : {"whitePoint", "date", "calibratedWhite", "averageDelta"})
            EXPECT_EQ(shown(id), c.resultRows) << id;
        EXPECT_EQ(field("status")->text(), c.status);
        auto cancel = std::dynamic_pointer_cast<qorUIObjectRect>(object("calibrateStatusCancelButton"));
        // The button that cancels is labelled CLOSE in every case, whether or not the display can
        // be calibrated.
        EXPECT_EQ(cancel->getTextField(0)->text(), "CLOSE");
        viewer->cancelCalibrateStatus();
        runQueue();
        paint();
    }
}

TEST_F(MonitorStatus, TheIgnoreToggleJudgesTheMonitorByItsProfile)
{
    viewer->mConfig.eizoSelfCalibration.enabled = true;
    viewer->mConfig.lastSelectedDisplayIndex = kEizo;
    ASSERT_TRUE(open());
    runQueue();
    // The state before the toggle: the monitor counts as self-calibrated, and calibrating it by
    // hand is barred.
    EXPECT_EQ(viewer->getCalibrationStatus(kEizo)->mSelfCalibrated, true);
    EXPECT_FALSE(object("calibrateStatusCalibrateButton")->isEnabled());

    // The command carries no arguments, so the button is put in its selected state first, as a
    // click would leave it.
    std::dynamic_pointer_cast<qorUIObjectButton>(object("ignoreSelfCalibrationToggle"))->setSelected(true);
    // Cleared so that a true value afterwards can come only from the command.
    viewer->mCalibration->mCalibrateIconDirty = false;
    viewer->extraCheck("toggleIgnoreSelfCalibration", {});

    EXPECT_TRUE(viewer->mConfig.eizoSelfCalibration.ignoreSelfCalibration);
    EXPECT_TRUE(viewer->mCalibration->mCalibrateIconDirty);
    // The same monitor now lacks a calibration, because its own result no longer counts and there
    // is no profile for it. The rows change over and the calibrate button becomes usable, without
    // running the queue.
    EXPECT_EQ(viewer->getCalibrationStatus(kEizo)->mSelfCalibrated, false);
    EXPECT_EQ(field("status")->text(), "Not Calibrated - Profile for the proof target does not exist");
    EXPECT_TRUE(shown("status"));
    EXPECT_FALSE(shown("selfText"));
    EXPECT_TRUE(object("calibrateStatusCalibrateButton")->isEnabled());
}

TEST_F(MonitorStatus, AMonitorThatCannotBeReadShowsSoInRed)
{
    viewer->mConfig.eizoSelfCalibration.enabled = true;
    viewer->mConfig.lastSelectedDisplayIndex = kEizo;
    ASSERT_TRUE(open());
    runQueue();
    // No simulated monitor is set up in this test, so the reading fails.
    viewer->extraCheck("checkSelfCalibrationResultInMonitor", {});
    EXPECT_EQ(field("selfNextSchedule")->text(), "Failed to read from display");
    // The message stands in the schedule field, while the colour is checked on the field for the
    // last calibration.
    const qorVector4 red = field("selfLastCalibrated")->mColor;
    EXPECT_FLOAT_EQ(red.x, 1.0f);
    EXPECT_FLOAT_EQ(red.y, 0.0f);
    EXPECT_FLOAT_EQ(red.z, 0.0f);
}

TEST_F(MonitorStatus, TheLastSelfCalibrationIsColouredByItsResult)
{
    // The simulated EIZO library with one monitor, which shows the EIZO display (output 70).
    simsdk::EizoState& eizo = simvendors::use(eizoSdk::shared(), "EIZO").eizo;
    // Ties the simulated monitor's serial number to output 70. The return value tells whether the
    // serial matched; the id is written in either case.
    eizoSdk::shared().setDisplayFinder([](const std::string& serial, uint32_t& id) {
        id = 70;
        return serial == "11111111";
    });
    // The simulated library and the finder are shared beyond this test. A destructor undoes them
    // even when an ASSERT leaves the test early.
    struct Undo {
        simsdk::EizoState& eizo;
        ~Undo()
        {
            eizo.monitors.clear();
            eizoSdk::shared().setDisplayFinder({});
        }
    } undo{eizo};

    viewer->mConfig.eizoSelfCalibration.enabled = true;
    viewer->mConfig.lastSelectedDisplayIndex = kEizo;
    ASSERT_TRUE(open());
    runQueue();
    // The result code alone does not settle the colour: the same failure code with detail 81 means
    // that just the time was lost and stays green, while detail 80 is a real failure and turns
    // red.
    const struct {
        const char* what;
        int32_t result;
        uint32_t detail;
        const char* last;
        const char* colour;
    } cases[] = {
        {"the last one succeeded", 0, 0, "March 5, 2021 at 2:07 PM", "green"},
        {"one is running now", kEM_SelfCalRunning, 0, "Self calibration running now...", "orange"},
        {"its time was lost", kEM_SelfCalFailed, 81, "Time of last self calibration unknown", "green"},
        {"the last one failed", kEM_SelfCalFailed, 80, "Failed last self calibration", "red"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a newly made monitor, so no field of the previous one remains. The
        // reference taken below stays valid because nothing more is added to the list during the
        // case.
        eizo.monitors.clear();
        eizo.monitors.emplace_back();
        simsdk::EizoMonitor& monitor = eizo.monitors.back();
        monitor.serial = "11111111";
        monitor.modes = {7};
        monitor.self.result = c.result;
        monitor.self.resultDetail = c.detail;
        // Minute, hour, day, month, year: 7, 14, 5, 3, 2021 is shown as "March 5, 2021 at 2:07
        // PM".
        monitor.self.time = EM_Time{7, 14, 5, 3, 2021};
        monitor.self.scheduleType = kEM_ScheduleWeekly;
        // Day 2 is Tuesday, and 20:15 is shown as 8:15 PM. The schedule is the same in all cases,
        // so its text and grey colour must not depend on the last result.
        monitor.self.scheduleV2.dayOfWeek = 2;
        monitor.self.scheduleV2.hour = 20;
        monitor.self.scheduleV2.minute = 15;
        // Another colour first, so that each case shows its own.
        field("selfLastCalibrated")->setTextColor(uiColor::parseColor4("blue"));

        ASSERT_TRUE(viewer->toolbarCheck("checkSelfCalibrationResultInMonitor", {}, nullptr, 0));

        EXPECT_EQ(field("selfLastCalibrated")->text(), c.last);
        // Compared with the parsed colour name and not with fixed numbers, so the test follows the
        // program's own definition of each colour.
        const qorVector4 shown = field("selfLastCalibrated")->mColor, wanted = uiColor::parseColor4(c.colour);
        EXPECT_FLOAT_EQ(shown.x, wanted.x);
        EXPECT_FLOAT_EQ(shown.y, wanted.y);
        EXPECT_FLOAT_EQ(shown.z, wanted.z);
        EXPECT_EQ(field("selfNextSchedule")->text(), "Weekly each Tuesday at 8:15 PM");
        const qorVector4 grey = field("selfNextSchedule")->mColor, lightGrey = uiColor::parseColor4("light grey");
        EXPECT_FLOAT_EQ(grey.x, lightGrey.x);
        EXPECT_FLOAT_EQ(grey.y, lightGrey.y);
        EXPECT_FLOAT_EQ(grey.z, lightGrey.z);
    }
}

TEST_F(MonitorStatus, ClosingACalibrationDialogLetsTheWindowsDisplayDecideItsHiding)
{
    // The primary output is 70: only a window there hides when the program is deactivated.
    // Closing the report pane for good checks nothing again: hiding it did.
    const struct {
        const char* command;
        uint32_t display;
        std::vector<bool> told; // after the dialog's own "keep shown"
    } cases[] = {
        {"cancelCalibrateStatus", 70, {true}}, {"cancelCalibrateStatus", 71, {false}},
        {"cancelCalibrateSensor", 70, {true}}, {"cancelCalibrateSensor", 71, {false}},
        {"hideReportPane", 70, {true}},        {"hideReportPane", 71, {false}},
        {"closeReportPane", 70, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " on " + std::to_string(c.display));
        auto window = std::make_shared<RecordingWindow>(instance, c.display);
        // In place before open(), because opening the dialog is what makes the first recorded
        // call.
        viewer->mDesktopWindow = window;
        ASSERT_TRUE(open());
        ASSERT_EQ(window->hides, std::vector<bool>{false}) << "the dialog keeps the window shown";
        EXPECT_TRUE(viewer->toolbarCheck(c.command, {}, nullptr, 0));
        // The recorded list starts with the dialog's false. On display 70 the cancelling commands
        // give {false, true}, on 71 {false, false}, and closeReportPane leaves {false}.
        std::vector<bool> expected{false};
        expected.insert(expected.end(), c.told.begin(), c.told.end());
        EXPECT_EQ(window->hides, expected);
        // The other commands leave the status dialog open, so it is closed here for the next case.
        // This comes after the comparison, since closing it tells the window once more.
        if (std::string(c.command) != "cancelCalibrateStatus")
            viewer->cancelCalibrateStatus();
        runQueue();
        paint();
        // The viewer lets go of this case's window after the queue has run, so the closing actions
        // still had it.
        viewer->mDesktopWindow.reset();
    }
}

TEST_F(MonitorStatus, CalibrateReleasesTheMeasureToolFirst)
{
    viewer->createToolBar();
    paint();
    ASSERT_TRUE(viewer->findGroup("toolbar"));
    // Selected beforehand and confirmed released after open(), so the change comes from opening
    // the dialog.
    viewer->setObjectProperty("measureButton", "selected", "true");
    ASSERT_TRUE(open());
    EXPECT_EQ(viewer->getObjectProperty("measureButton", "selected"), "false");
}

TEST_F(MonitorStatus, TheMetamerismMaskOnlyForAnActiveTargetOfTheSignedInUser)
{
    // A template for both tool bar buttons; the %s is replaced by the button's id.
    const std::string button = "<objectXml type='button' id='%s'><HBox x='0' y='0' width='34' height='34'/>"
                               "<image source='toolbar/but_calib_gray.png' x='0' y='0' width='34' height='34'/>"
                               "</objectXml>";
    // Works on a copy of the template, so the placeholder is still there for the next button. The
    // 2 is the length of "%s".
    const auto described = [&](const char* id) {
        std::string text = button;
        text.replace(text.find("%s"), 2, id);
        return ObjectDescription{id, "button", text};
    };
    ASSERT_TRUE(viewer->createGroup(
        groupDocument("toolbar", "strip", "<root><HBox x='0' y='0' width='400' height='40' visible='true'/></root>",
                      {described("calibrate"), described("OMIenabled")}),
        true));
    paint();
    auto mask = viewer->findGroup("toolbar")->findUIObject("OMIenabled");
    ASSERT_TRUE(mask);
    // Matched with the part of a target before the '#', which is why the target of "bert" does not
    // count.
    viewer->mViewerParams->username = "anna";
    // A target reads user#display, then two groups of numbers, then 1 for active or 0 for switched
    // off. The first case meets all three conditions: user, display and the closing 1. The next
    // three each break exactly one of them.
    const struct {
        const char* what;
        std::string target;
        bool shown;
    } cases[] = {
        {"the user's active target for the display", "anna#U2720Q:250,240,230:99,0,1:1", true},
        {"the user's target switched off", "anna#U2720Q:250,240,230:99,0,1:0", false},
        {"another user's target", "bert#U2720Q:250,240,230:99,0,1:1", false},
        {"a target of another display", "anna#CG279X:250,240,230:99,0,1:1", false},
        {"no target", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        viewer->mConfig.metamerism.fill(c.target);
        // Set to the opposite of what is expected, so a call that changed nothing would fail in
        // every case.
        mask->setVisible(!c.shown);
        viewer->checkEnableOMI(kGeneric, false);
        EXPECT_EQ(mask->isVisible(), c.shown);
        // The mask stays disabled even when shown.
        EXPECT_FALSE(mask->isEnabled()) << "an indicator";
    }
}

TEST_F(MonitorStatus, ProfilesArePreparedForTheConfiguredSelfCalibratedDisplays)
{
    viewer->mConfig.eizoSelfCalibration.enabled = true;
    // With both displays configured only index "0", the EIZO, is recorded. The return value tells
    // whether any profile was prepared, so an empty list and the generic display alone both give
    // false.
    const struct {
        std::vector<int32_t> displays;
        bool prepared;
        std::vector<std::string> which;
    } cases[] = {
        {{}, false, {}},
        {{kGeneric}, false, {}},
        {{kEizo}, true, {"0"}},
        {{kGeneric, kEizo}, true, {"0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.displays.size());
        // The log is emptied for each case, otherwise the "0" of one case would be counted again
        // in the next.
        gSeen.clear();
        viewer->mConfig.displays = c.displays;
        EXPECT_EQ(viewer->setSelfCalibratedProfiles(), c.prepared);
        EXPECT_EQ(gSeen.detailsOf("selfCalibratedProfile"), c.which);
    }
    // Self-calibration is still enabled here; the ignore flag alone is enough to stop the
    // preparation.
    viewer->mConfig.eizoSelfCalibration.ignoreSelfCalibration = true;
    viewer->mConfig.displays = {kEizo};
    EXPECT_FALSE(viewer->setSelfCalibratedProfiles()) << "ignored: judged by its own profile";
}

TEST_F(MonitorStatus, CalibrateWaitsWhileThePrintProcessEditorIsUp)
{
    // The group's name is what holds the dialog back; a bare strip without any objects is enough.
    ASSERT_TRUE(
        viewer->createGroup(groupDocument("splineEditor", "strip",
                                          "<root><HBox x='0' y='0' width='200' height='100' visible='true'/></root>"),
                            true));
    EXPECT_FALSE(open());
    viewer->removeGroup("splineEditor");
    // The removal is carried through before the second attempt, which is a new command and not the
    // first one resumed.
    runQueue();
    paint();
    EXPECT_TRUE(open());
}
