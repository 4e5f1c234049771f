// The set-up of a calibration or validation run as the user meets it: the set-up dialog
// opened from the monitor status dialog (where it stands, its texts by mode, its options,
// its pulsing progress line, CLOSE keeping the driver), the display driver and sensor
// combos with the rules of the chosen driver, the sensor position prompt and the report
// pane of a run's results.
#include "calibrationUiLog.h"
#include "calibrationViewerSupport.h"
#include "viewer/desktopOpener.h"

#include "QOR_Display/ExtendedDisplayServices.h"
#include "foundation/ApplicationServices.h"
#include "foundation/HandyServices.h"
#include "qor_overdraw/qor_uihelpers.h"
#include "qor_overdraw/qorUIImage.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "qor_overdraw/qorUIObjectControls.h"
#include "qor_overdraw/qorUIObjectListItem.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qorUITitleBar.h"
#include "server/qorPermissions.h"
#include "support/waitUntil.h"
#include "viewer/calibration/qorCalibrationDialogs.h"
#include "viewer/calibration/viewerCalibration.h"
#include "viewer/core/qorAlertDialog.h"
#include "viewer/calibration/qorCalibrationState.h"

#include <cctype>
#include <cstdlib>
#include <fstream>

using namespace calibui;

namespace {

// These numbers serve as display indices in the configuration and as keys of the calibration
// statuses, and they also pick the display out of the named display list.
constexpr int32_t kEizo = 0, kGeneric = 1;

// The log is a global because the observer is handed over as a plain function address, which
// cannot carry a fixture with it. arrangeStatus() empties it so that a test counts its own
// operations only.
calibrationtest::uiLog gSeen;
void observe(const std::string& operation, const std::string& detail) { gSeen.record(operation, detail); }

// The suite's calibrator with the plug-in lists the test gives.
class PluginCalibrator : public FakeCalibrator {
public:
    using FakeCalibrator::FakeCalibrator;
    // This list is returned as a copy and the sensor list by reference. Both read the public
    // members at the time of the call, so a test has to change the names before it opens the
    // dialog.
    std::vector<std::string> displayPlugins() override { return displayNames; }
    std::vector<std::string>& sensorPlugins() override { return sensorNames; }
    // Reports success and leaves sensorNames alone, so a refresh cannot bring back sensors that a
    // test has taken away.
    bool refreshSensorPlugin() override { return true; }
    std::vector<std::string> displayNames{"Eizo LCD", "Generic LCD Monitor", "Native Display"};
    std::vector<std::string> sensorNames{"i1Display", "i1Studio", "Virtual Sensor"};
};

// The comparison is exact on purpose: the expected colours come from the same parser as named
// colours, so no tolerance is needed.
bool same(const qorVector4& a, const qorVector4& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

// Looks the display up by its index field, not by its position in the list. An index that no
// display has gives an empty name.
std::string desktopName(int32_t index)
{
    for (const displayConfiguration& display : ExtendedDisplayServices::getDesktopConfiguration().displays)
        if (display.index == index)
            return display.name;
    return "";
}

// Common ground of the set-up, prompt and report tests. It builds on the status dialog's fixture,
// because the user reaches the set-up dialog through that one, and adds changeable plug-in lists,
// a log of operations and lookups by object id.
class CalibrationSetup : public CalibrationStatusViewer {
protected:
    // The configuration covers display 0 while the last selected display is 1. The two are kept
    // apart so that a test can tell which one a piece of code uses: titles, records and driver
    // matching go by the selected display, the dialog's place by how many displays are covered.
    void arrangeStatus() override
    {
        plugins = replaceCalibrator<PluginCalibrator>();
        calibrator->uiNames = {"Eizo CG279X", "U2720Q"};
        calibrator->objectNames = {"Eizo CG279X 1", "U2720Q 2"};
        gSeen.clear();
        setCalibrationUIObserver(&observe);
        viewer->mViewerParams->permissions.slots[qorPermissions::slotOf("CanCalibrateMonitor")] = true;
        viewer->mConfig.displays = {kEizo};
        viewer->mConfig.lastSelectedDisplayIndex = kGeneric;
        viewer->mConfig.lastDisplayPlugin = "Generic LCD Monitor";
        viewer->mConfig.lastSensorPlugin = "i1Studio";
    }
    // The observer is taken away before the base class dismantles the viewer, so nothing done
    // during that is logged. The navigator paths are static and would otherwise carry over into
    // the next test.
    void TearDown() override
    {
        setCalibrationUIObserver(nullptr);
        qorViewer::sColorNavigatorPaths.clear();
        CalibrationStatusViewer::TearDown();
    }

    // The status dialog, then its CALIBRATE or VALIDATE pressed as the user does.
    std::shared_ptr<qorUIGroup> openSetup(bool validate)
    {
        // Failures in this helper are EXPECTs followed by a null return, because a fatal assertion
        // is not allowed in a function that returns a value. Callers therefore wrap the call in
        // ASSERT_TRUE.
        viewer->toolbarCheck("calibrate", {}, nullptr, 0);
        runQueue();
        paint();
        auto status = viewer->findGroup("calibrateStatus");
        EXPECT_TRUE(status);
        auto pressed =
            status ? status->findUIObject(validate ? "calibrateStatusValidateButton" : "calibrateStatusCalibrateButton")
                   : nullptr;
        EXPECT_TRUE(pressed);
        if (!pressed)
            return nullptr;
        // The click goes to the middle of the button's own rectangle, so the helper keeps working
        // when the layout moves.
        const qorRect r = pressed->getRect(false);
        click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        // The press queues its action; its dispatch builds the set-up dialog.
        for (int pass = 0; pass < 5 && !viewer->findGroup("calibrate"); ++pass)
            master->performDelayedActionsMainThread();
        // Then the status dialog's removal and the driver choice's rules.
        runQueue();
        paint();
        // Null when five passes did not bring the dialog up. The bound keeps a press that does
        // nothing from looping without end.
        return viewer->findGroup("calibrate");
    }

    // Gives null both for a missing group and for a missing id, so callers check a single pointer.
    std::shared_ptr<qorUIObject> object(const std::string& id, const char* group = "calibrate")
    {
        auto g = viewer->findGroup(group);
        return g ? g->findUIObject(id) : nullptr;
    }
    // An object that exists but is not a combo box gives null as well, just as a missing one does.
    std::shared_ptr<qorUIObjectComboBox> comboBox(const std::string& id)
    {
        return std::dynamic_pointer_cast<qorUIObjectComboBox>(object(id));
    }
    // The labels are text fields inside one rectangle, so they are reached through that box and
    // not by an object lookup of their own.
    std::shared_ptr<qorUITextField> label(const std::string& id)
    {
        auto box = std::dynamic_pointer_cast<qorUIObjectRect>(object("calibrateLabelsBox"));
        return box ? box->findTextField(id) : nullptr;
    }
    // A missing object is reported as a failure besides giving false. Without that,
    // EXPECT_FALSE(visible(...)) would pass for an id that no longer exists.
    bool visible(const std::string& id)
    {
        auto o = object(id);
        EXPECT_TRUE(o) << id;
        return o && o->isVisible();
    }
    // The -1 only gives the comparison a value to work with; the missing object itself has already
    // been reported.
    double left(const std::string& id, const char* group = "calibrate")
    {
        auto o = object(id, group);
        EXPECT_TRUE(o) << id;
        return o ? o->getRect(false).left : -1;
    }
    std::string onClick(const std::string& id)
    {
        auto rect = std::dynamic_pointer_cast<qorUIObjectRect>(object(id));
        return rect ? rect->mOnClick : "";
    }
    // Each missing link between frame and caption ends in the same placeholder text, which matches
    // no expected title, so the comparison fails with a readable message instead of a crash.
    std::string title(const char* frame, const char* group)
    {
        // The caption takes its text when it is drawn.
        paint();
        auto o = std::dynamic_pointer_cast<qorUIObjectTitle>(object(frame, group));
        if (!o || !o->titleBar() || !o->titleBar()->mCaption)
            return "(no title)";
        return o->titleBar()->mCaption->text();
    }
    // Joins the shown text and the stored data of each item, such as "DELL=DELL", so one
    // comparison covers both and their order. The box must not be null.
    std::vector<std::string> itemNames(const std::shared_ptr<qorUIObjectComboBox>& box)
    {
        std::vector<std::string> out;
        for (const auto& item : box->mItems)
            out.push_back(item->getText() + "=" + item->getData());
        return out;
    }
    // Hands the action text to the viewer's callback without a mouse press, then runs the queue so
    // that a removal queued by the action has happened before the caller looks.
    void dispatchAndRun(const std::string& action)
    {
        uiObjectAction4Viewer_Callback(viewer, action, nullptr, 0);
        runQueue();
    }
    // Chooses a driver as the user does: the combo's choice, then its queued action.
    void chooseDriver(const std::string& name)
    {
        // A fatal assertion here leaves only this helper, not the test that called it. That is why
        // callers wrap it in ASSERT_NO_FATAL_FAILURE.
        auto box = comboBox("displayPluginsCombo");
        ASSERT_TRUE(box);
        box->selectItemByData(name, true);
        runQueue();
        // The combo's label follows its choice when it is drawn.
        paint();
    }

    // The same calibrator the viewer works with, kept under its own type so that tests can reach
    // the lists. This pointer does not own it and is set again in arrangeStatus() for each test.
    PluginCalibrator* plugins = nullptr;
};

} // namespace

// ---- the set-up dialog ----

TEST_F(CalibrationSetup, OpensFromTheStatusDialogAtTheAnchorWithTheTextsOfItsMode)
{
    // The anchor is the middle of the dialog: half the width with one covered display, a quarter
    // of it with two. The offsets checked below are measured from it, so the 250 to the left of
    // the anchor marks the frame's edge in both layouts.
    const struct {
        const char* what;
        std::vector<int32_t> displays;
        bool validate;
        double anchor;
    } cases[] = {
        {"calibration, one display", {kEizo}, false, 0.5 * kWidth},
        {"calibration, two displays", {kEizo, kGeneric}, false, 0.25 * kWidth},
        {"validation, one display", {kEizo}, true, 0.5 * kWidth},
        {"validation, two displays", {kEizo, kGeneric}, true, 0.25 * kWidth},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        viewer->mConfig.displays = c.displays;
        // The covered displays are set before the dialog opens, since its place is worked out from
        // their number.
        ASSERT_TRUE(openSetup(c.validate));
        EXPECT_EQ(viewer->mCalibration->mCalibrateValidation, c.validate);
        EXPECT_DOUBLE_EQ(left("mainBox1"), c.anchor - 250);
        EXPECT_DOUBLE_EQ(left("calibrateLabelsBox"), c.anchor - 245);
        EXPECT_DOUBLE_EQ(left("sensorPluginsCombo"), c.anchor - 125);
        // CONTINUE and CLOSE stand at the same place. That works because the driver's rules show
        // one of them at a time, as the native driver test checks.
        EXPECT_DOUBLE_EQ(left("calibrateContinueButton1"), c.anchor + 150);
        EXPECT_DOUBLE_EQ(left("closeButton1"), c.anchor + 150);
        EXPECT_DOUBLE_EQ(left("calibrateCancelButton1"), c.anchor + 50);
        // The title names the selected display 1, even in the cases where display 0 is the only
        // one covered.
        EXPECT_EQ(title("mainBox1", "calibrate"),
                  std::string(c.validate ? "Monitor Validation: " : "Monitor Calibration: ") + desktopName(kGeneric));
        EXPECT_EQ(onClick("calibrateContinueButton1"), c.validate ? "launchValidation()" : "launchCalibration()");
        EXPECT_EQ(onClick("calibrateCancelButton1"), c.validate ? "cancelValidate()" : "cancelCalibrate()");
        EXPECT_EQ(onClick("closeButton1"), "closeCalibration()");
        // Validation keeps the display driver row hidden and its combo disabled.
        auto driver = comboBox("displayPluginsCombo");
        ASSERT_TRUE(driver);
        EXPECT_EQ(driver->isVisible(), !c.validate);
        EXPECT_EQ(driver->isEnabled(), !c.validate);
        ASSERT_TRUE(label("displayDriver"));
        EXPECT_EQ(label("displayDriver")->isVisible(), !c.validate);
        ASSERT_TRUE(label("status"));
        EXPECT_EQ(label("status")->text(), "160");
        // The status dialog is gone once its queued removal ran.
        EXPECT_FALSE(viewer->findGroup("calibrateStatus"));
        // Each mode leaves through its own cancel action. The dialog has to be gone before the
        // next case, because openSetup() stops waiting as soon as it finds a group of that name
        // and would hand back the old one.
        dispatchAndRun(c.validate ? "cancelValidate()" : "cancelCalibrate()");
        EXPECT_FALSE(viewer->findGroup("calibrate"));
    }
}

TEST_F(CalibrationSetup, EveryLineOfTheTargetsShowsWholeOnOneRowInsideTheDialog)
{
    for (const bool validate : {false, true}) {
        SCOPED_TRACE(validate ? "validation" : "calibration");
        ASSERT_TRUE(openSetup(validate));
        // The cells examined below belong to the render cache, so the dialog is drawn before they
        // are read.
        paint();
        auto frame = object("mainBox1");
        auto box = std::dynamic_pointer_cast<qorUIObjectRect>(object("calibrateLabelsBox"));
        ASSERT_TRUE(frame && box);
        const qorRect dialog = frame->getRect(false);
        // Records that the mode's opening sentence was among the fields. Without it the loop would
        // also pass over a box with no visible text at all.
        bool introSeen = false;
        for (const auto& field : box->textFields()) {
            // Hidden and empty fields are skipped, as there is no drawn text of theirs to measure.
            if (!field->isVisible() || field->text().empty())
                continue;
            SCOPED_TRACE(field->text());
            introSeen = introSeen ||
                        field->text() == std::string(validate ? "Validate this monitor to the following targets:"
                                                              : "Calibrate this monitor to the following targets:");
            const auto& cells = field->renderCache().cells;
            // A text wrapped onto a second row is cut off by its one-row field.
            ASSERT_EQ(cells.size(), 1u) << "drawn on " << cells.size() << " rows";
            const textRenderCell& cell = cells.front();
            ASSERT_TRUE(cell.font);
            // The cell has to hold the complete text; a shortened one would fit the dialog and
            // still be wrong.
            EXPECT_EQ(cell.text, field->text());
            EXPECT_GE(cell.penX, dialog.left);
            // The right end of the text is its pen position plus the width measured in the font it
            // was drawn with.
            EXPECT_LE(cell.penX + getStringLengthW(cell.font, cell.text, false), dialog.right);
        }
        EXPECT_TRUE(introSeen);
        dispatchAndRun(validate ? "cancelValidate()" : "cancelCalibrate()");
    }
}

TEST_F(CalibrationSetup, TheStatusDialogLeavesThroughTheQueueWithoutHoldingUpTheMainThread)
{
    viewer->toolbarCheck("calibrate", {}, nullptr, 0);
    runQueue();
    // Empties the queue so that the front entry read below can only come from the command that
    // follows.
    master->clearDelayedActions();
    // The command is given directly instead of pressing the button, because a press goes through
    // the queue itself and would hide what happens at once.
    viewer->toolbarCheck("calibrateSelectedMonitor", {}, nullptr, 0);
    // At once: the status dialog hidden, its removal queued before the driver choice's
    // action, and the set-up dialog shown.
    auto status = viewer->findGroup("calibrateStatus");
    ASSERT_TRUE(status);
    EXPECT_FALSE(status->isVisible());
    const auto queued = master->queuedActions();
    // Checked with a fatal assertion because front() on an empty vector is undefined.
    ASSERT_FALSE(queued.empty());
    // The order matters: the removal stands ahead of whatever the new dialog queues, so the old
    // dialog leaves first.
    EXPECT_EQ(queued.front(), "cancelCalibrateStatus()");
    auto setup = viewer->findGroup("calibrate");
    ASSERT_TRUE(setup);
    EXPECT_TRUE(setup->isVisible());
    runQueue();
    EXPECT_FALSE(viewer->findGroup("calibrateStatus"));
    EXPECT_TRUE(viewer->findGroup("calibrate"));
}

TEST_F(CalibrationSetup, TheOptionsComeUpAsTheConfigurationLeftThem)
{
    for (const bool showReport : {false, true})
        for (const bool maskOver : {false, true}) {
            // The trace reads as two digits, report first: "01" is no report with the mask on.
            SCOPED_TRACE(std::to_string(showReport) + std::to_string(maskOver));
            viewer->mConfig.showReport = showReport;
            viewer->mConfig.maskOver = maskOver;
            // The options are set before each opening, and each case opens a new dialog, so the
            // boxes can only show what the configuration held at that moment.
            ASSERT_TRUE(openSetup(false));
            auto report = std::dynamic_pointer_cast<qorUIObjectCheckBox>(object("showReport"));
            auto mask = std::dynamic_pointer_cast<qorUIObjectCheckBox>(object("maskOver"));
            ASSERT_TRUE(report && mask);
            EXPECT_EQ(report->selected(), showReport);
            EXPECT_EQ(mask->selected(), maskOver);
            dispatchAndRun("cancelCalibrate()");
        }
}

TEST_F(CalibrationSetup, TheProgressLineKeepsItsTextAndPulses)
{
    ASSERT_TRUE(openSetup(false));
    auto dialog = std::dynamic_pointer_cast<qorCalibrateDialog>(viewer->findGroup("calibrate"));
    ASSERT_TRUE(dialog);
    viewer->updateCalibrationSetupText("Setting up Parameters...");
    auto line = label("calibrationSetupText");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text(), "Setting up Parameters...");
    // The pulse is switched on by hand and onAnimate() is called directly, so the test decides
    // when a flip is due and needs no frames to be drawn.
    dialog->mPulse = true;
    // Each round makes one flip that is due: the first call leaves size 13, the second 14, the
    // third 13 again. The sequence shows that the size swings between two values and does not keep
    // growing or shrinking.
    for (const int size : {13, 14, 13}) {
        // Setting the last pulse 401 ms back puts the call just past the 400 ms interval, so the
        // flip is due without any waiting.
        dialog->mLastPulseTime = ApplicationServices::millisecondTime() - 401;
        dialog->onAnimate();
        EXPECT_EQ(line->mFontSize, size);
        // Within 400 ms of that flip nothing changes. The dialog reads the clock itself: a
        // call that the clock read after it shows to have come later than that (a loaded
        // machine held it up) proves nothing, and is made again once a flip it was then
        // entitled to has been undone.
        bool within = false;
        for (int attempt = 0; attempt < 20 && !within; ++attempt) {
            // With the last flip put 300 ms back, the call has 100 ms left in which to run before
            // another flip would be due.
            const int64_t flipped = ApplicationServices::millisecondTime() - 300;
            dialog->mLastPulseTime = flipped;
            dialog->onAnimate();
            // The clock is read after the call, so this figure is at least as large as the one the
            // dialog saw. If it is still within 400 ms, the dialog's own reading was too, and the
            // attempt counts.
            within = ApplicationServices::millisecondTime() - flipped <= 400;
            // A late call may have flipped rightly, say from 13 to 14. One more flip, made due in
            // the same way, brings the size back to 13, so the next attempt starts from the
            // expected state.
            if (!within && line->mFontSize != size) {
                dialog->mLastPulseTime = ApplicationServices::millisecondTime() - 401;
                dialog->onAnimate();
            }
        }
        // Twenty late calls in a row end the test here with their own message, so a slow machine
        // is not mistaken for a wrong font size.
        ASSERT_TRUE(within) << "no call came within 400 ms of the flip";
        EXPECT_EQ(line->mFontSize, size);
        EXPECT_EQ(line->text(), "Setting up Parameters...");
    }
}

TEST_F(CalibrationSetup, WhoMayCalibrateAtThisMoment)
{
    const struct {
        const char* what;
        bool right;
        std::vector<int32_t> displays;
        std::vector<std::string> names;
        // Names of unmanaged displays, joined by a bar: "A|B" holds both A and B.
        std::string unmanaged;
        // The expected answer: the user needs the right and at least one covered display whose
        // name is not in the unmanaged list. With displays 0 and 1 and "A" unmanaged, B is enough;
        // with "A|B" nothing is left.
        bool may;
    } cases[] = {
        {"no right", false, {0}, {"A", "B"}, "", false},
        {"no covered display", true, {}, {"A", "B"}, "", false},
        {"a managed display", true, {0}, {"A", "B"}, "", true},
        {"every covered display unmanaged", true, {0, 1}, {"A", "B"}, "A|B", false},
        {"the second one managed", true, {0, 1}, {"A", "B"}, "A", true},
        {"an index beyond the list is the first, unmanaged", true, {5}, {"A", "B"}, "A", false},
        {"an index beyond the list is the first, managed", true, {5}, {"A", "B"}, "B", true},
        {"no names from the calibrator: unknown", true, {0}, {}, "unknown", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        viewer->mViewerParams->permissions.slots[qorPermissions::slotOf("CanCalibrateMonitor")] = c.right;
        viewer->mConfig.displays = c.displays;
        // The display names come from the calibrator. Index 5 in a list of two falls back to the
        // first name, A, so "A" unmanaged refuses and "B" unmanaged allows. An empty list makes
        // the name "unknown", which can itself be listed as unmanaged.
        calibrator->uiNames = c.names;
        // Every slot gets the same text, so the outcome does not depend on which of them the
        // viewer reads.
        viewer->mConfig.unmanaged.fill(c.unmanaged);
        EXPECT_EQ(viewer->userCanCalibrateAtThisMoment(), c.may);
    }
}

TEST_F(CalibrationSetup, CloseKeepsTheChosenDriverAndSavesIt)
{
    ASSERT_TRUE(openSetup(false));
    ASSERT_NO_FATAL_FAILURE(chooseDriver("Native Display"));
    // Overwrites what the choice had stored. If the name is back after CLOSE, it was taken from
    // the combo and not merely left standing in the configuration.
    viewer->mConfig.lastDisplayPlugin = "something else";
    // With the statuses emptied here, the one found after closing must have been made by CLOSE.
    viewer->mCalibration->mCalibrationStatuses.clear();
    dispatchAndRun("closeCalibration()");
    EXPECT_EQ(viewer->mConfig.lastDisplayPlugin, "Native Display");
    EXPECT_FALSE(viewer->findGroup("calibrate"));
    EXPECT_TRUE(viewer->getCalibrationStatus(kGeneric)) << "the calibration display's status is refilled";
    // The file is read as well as the configuration in memory, since a value that was set but not
    // written would be lost at the next start.
    const std::string saved = lumivane_test::readFile(qorViewerConfig::configFilePath());
    EXPECT_NE(saved.find("calibration:lastDisplayPlugin=Native Display"), std::string::npos);
}

// ---- display driver and sensor ----

TEST_F(CalibrationSetup, TheCombosListTheCalibratorsPluginsWithTheLastChoices)
{
    ASSERT_TRUE(openSetup(false));
    auto driver = comboBox("displayPluginsCombo");
    auto sensor = comboBox("sensorPluginsCombo");
    ASSERT_TRUE(driver && sensor);
    // The lists are compared whole, so a missing, doubled or reordered plug-in fails too.
    EXPECT_EQ(itemNames(driver),
              (std::vector<std::string>{"Eizo LCD=Eizo LCD", "Generic LCD Monitor=Generic LCD Monitor",
                                        "Native Display=Native Display"}));
    EXPECT_EQ(itemNames(sensor),
              (std::vector<std::string>{"i1Display=i1Display", "i1Studio=i1Studio", "Virtual Sensor=Virtual Sensor"}));
    ASSERT_TRUE(driver->getSelectedItem());
    // The selection comes from the remembered names, not from the top of the list: the driver
    // stands second of three and so does the sensor.
    EXPECT_EQ(driver->getSelectedItem()->getData(), "Generic LCD Monitor");
    ASSERT_TRUE(sensor->getSelectedItem());
    EXPECT_EQ(sensor->getSelectedItem()->getData(), "i1Studio");
    EXPECT_FALSE(visible("pluginWarning"));
    // The viewer keeps the driver names apart from the combo. Matching a driver to a display's
    // name works on this kept list.
    EXPECT_EQ(viewer->mCalibration->mDisplayPluginNames, plugins->displayNames);
}

TEST_F(CalibrationSetup, AnEmptyDriverListAsksForARestart)
{
    // The list has to be empty before the dialog opens, because the warning is decided from what
    // the calibrator then returns.
    plugins->displayNames.clear();
    ASSERT_TRUE(openSetup(false));
    EXPECT_TRUE(visible("pluginWarning"));
    auto box = std::dynamic_pointer_cast<qorUIObjectRect>(object("pluginWarning"));
    ASSERT_TRUE(box && box->findTextField("warning"));
    EXPECT_EQ(box->findTextField("warning")->text(), "Restart the Application and try again (Weak signal)");
    // A list pushed into the open dialog takes the warning back, with no need to open it again.
    viewer->setDisplayPluginsArray({"Generic LCD Monitor"});
    EXPECT_FALSE(visible("pluginWarning"));
}

TEST_F(CalibrationSetup, WithNoSensorThereTheStatusLineSaysWhatToDo)
{
    const std::string hint = "No sensor connected: plug one in and open this dialog again";
    plugins->sensorNames.clear();
    ASSERT_TRUE(openSetup(false));
    auto line = label("calibrationSetupText");
    ASSERT_TRUE(line);
    EXPECT_TRUE(itemNames(comboBox("sensorPluginsCombo")).empty());
    EXPECT_EQ(line->text(), hint);

    // A list that arrives later (a device plugged in, pushed) takes the line back; the run's
    // own texts are left alone.
    struct Step {
        // The list pushed in this step; an empty one stands for the sensor being unplugged.
        std::vector<std::string> names;
        // Text written to the line before the push, or null to leave the line as the previous step
        // left it.
        const char* lineBefore;
        std::string lineAfter;
    };
    // The steps build on each other. The first list clears the hint shown since opening, the empty
    // one brings it back, and the third arrives while a run's text stands there, which must
    // survive. So a push clears the line only when the line holds the hint.
    const Step steps[] = {
        {{"i1Display Pro"}, nullptr, ""},
        {{}, nullptr, hint},
        {{"i1Display Pro"}, "Setting up Parameters...", "Setting up Parameters..."},
    };
    for (const Step& step : steps) {
        if (step.lineBefore)
            viewer->updateCalibrationSetupText(step.lineBefore);
        viewer->setSensorPluginsArray(step.names);
        EXPECT_EQ(line->text(), step.lineAfter) << step.names.size() << " names";
    }
    // CONTINUE on the empty list keeps the remembered instrument: the list's prompt is none.
    viewer->setSensorPluginsArray({});
    {
        // The thread object is used for its preparation step alone. The call runs here, on the
        // test's own thread, and no calibration is started.
        kxViewerCalibrationThread thread;
        thread.setViewerObject(viewer);
        thread.beforeLaunchCalibration(false);
    }
    // The combo shows its prompt at this point, so a preparation that copied the label unchecked
    // would have stored the prompt as the sensor.
    EXPECT_EQ(viewer->mConfig.lastSensorPlugin, "i1Studio");
    dispatchAndRun("cancelCalibrate()");

    // With an instrument there the line stays empty.
    plugins->sensorNames = {"i1Display Pro"};
    // The dialog is opened afresh, because the check concerns the line as it first comes up and
    // not one cleared by a push.
    ASSERT_TRUE(openSetup(false));
    ASSERT_TRUE(label("calibrationSetupText"));
    EXPECT_EQ(label("calibrationSetupText")->text(), "");
}

TEST_F(CalibrationSetup, AnEmptyPluginListShowsItsPromptAndKeepsTheRememberedChoices)
{
    // A list that is empty when the dialog opens, or pushed empty later (the sensor
    // unplugged), leaves nothing chosen: the combo reads the prompt, not the plug-in it
    // showed before, and neither CLOSE nor the launch stores the prompt as the choice.
    const struct {
        const char* what;
        // False empties the calibrator's driver list before opening; true opens with the full
        // list, which lets a later push take it away.
        bool driversAtOpen;
        const char* emptied; // the combo whose list is then pushed empty, or none
        bool close;          // CLOSE, else CONTINUE's preparation of the run
    } cases[] = {
        {"no drivers at open, CLOSE", false, nullptr, true},
        {"no drivers at open, CONTINUE", false, nullptr, false},
        {"drivers pushed empty, CLOSE", true, "displayPluginsCombo", true},
        {"drivers pushed empty, CONTINUE", true, "displayPluginsCombo", false},
        {"sensors pushed empty, CONTINUE", true, "sensorPluginsCombo", false},
    };
    // The fixture's list is copied first, because the cases overwrite it and the later ones need
    // it complete again.
    const std::vector<std::string> drivers = plugins->displayNames;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        plugins->displayNames = c.driversAtOpen ? drivers : std::vector<std::string>{};
        // Both remembered names are put back for each case, so a value lost in one case cannot
        // make the next one fail as well.
        viewer->mConfig.lastDisplayPlugin = "Generic LCD Monitor";
        viewer->mConfig.lastSensorPlugin = "i1Studio";
        ASSERT_TRUE(openSetup(false));
        // When nothing is pushed, the combo to examine is the drivers' one, which was already
        // empty at opening.
        const std::string emptied = c.emptied ? c.emptied : "displayPluginsCombo";
        if (c.emptied) {
            // The combo must show a real name first. Otherwise the prompt seen after the push
            // would not prove that the push replaced it.
            ASSERT_EQ(comboBox(emptied)->getLabel(true),
                      emptied == "sensorPluginsCombo" ? "i1Studio" : "Generic LCD Monitor");
            if (emptied == "sensorPluginsCombo")
                viewer->setSensorPluginsArray({});
            else
                viewer->setDisplayPluginsArray({});
        }
        paint();
        auto box = comboBox(emptied);
        ASSERT_TRUE(box);
        EXPECT_TRUE(itemNames(box).empty());
        // Both forms of the label are checked, so that neither still names the plug-in shown
        // before.
        EXPECT_EQ(box->getLabel(true), "Select an item...");
        EXPECT_EQ(box->getLabel(false), "Select an item...");
        if (c.close) {
            dispatchAndRun("closeCalibration()");
        } else {
            kxViewerCalibrationThread thread;
            thread.setViewerObject(viewer);
            thread.beforeLaunchCalibration(false);
        }
        // Both names are compared in every case, so emptying one list is also shown to leave the
        // other choice alone.
        EXPECT_EQ(viewer->mConfig.lastDisplayPlugin, "Generic LCD Monitor");
        EXPECT_EQ(viewer->mConfig.lastSensorPlugin, "i1Studio");
        const std::string saved = lumivane_test::readFile(qorViewerConfig::configFilePath());
        // The search uses the beginning of the prompt and covers the whole file, so the prompt is
        // found whichever key it was stored under.
        EXPECT_EQ(saved.find("Select an item"), std::string::npos) << "the prompt was saved";
        // CLOSE has already removed the dialog while CONTINUE's preparation may leave it up, so it
        // is cancelled only if it is still there.
        if (viewer->findGroup("calibrate"))
            dispatchAndRun("cancelCalibrate()");
    }
}

TEST_F(CalibrationSetup, TheRememberedDriverFollowsTheCalibrationDisplaysName)
{
    const auto displays = DisplayServices::getNamedDisplays();
    ASSERT_EQ(displays.size(), 2u);
    const std::string first = displays[kEizo].name, second = displays[kGeneric].name;
    // The cases cut prefixes of four and six letters from the first name and of three from the
    // second, so shorter names would turn them into different cases.
    ASSERT_GE(first.size(), 6u);
    ASSERT_GE(second.size(), 3u);
    std::string lower = first;
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which a plain char may hold for letters outside ASCII.
    for (char& ch : lower)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // The rule behind the cases: the first plug-in in list order whose name begins the display's
    // name, with letter case counting, becomes the driver; without one the remembered driver
    // stays. For a display "ABCDEFG" and the plug-ins "ABCD" and "ABCDEF" the result is "ABCD",
    // since order decides and not length.
    const struct {
        const char* what;
        std::vector<std::string> plugins;
        std::string remembered;
        int32_t display;
        std::string expected;
    } cases[] = {
        {"the first prefix wins", {first.substr(0, 4), first.substr(0, 6), second}, "Other", kEizo, first.substr(0, 4)},
        {"the second display", {first, second.substr(0, 3)}, "Other", kGeneric, second.substr(0, 3)},
        {"no prefix keeps the remembered one", {first, "Generic LCD Monitor"}, "Other", kGeneric, "Other"},
        {"a longer name is no prefix", {first + " Pro"}, "Other", kEizo, "Other"},
        {"letter case counts", {lower, second}, "Other", kEizo, "Other"},
        {"a native driver stays", {first}, "Native Display", kEizo, "Native Display"},
        {"five letters are not native", {first}, "Nativ", kEizo, first},
        {"a display beyond the named ones", {first}, "Other", 5, "Other"},
        {"a negative display", {first}, "Other", -1, "Other"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // List, remembered driver and display are set directly and no dialog is opened, so the
        // matching is tested on its own.
        viewer->mCalibration->mDisplayPluginNames = c.plugins;
        viewer->mConfig.lastDisplayPlugin = c.remembered;
        viewer->mConfig.lastSelectedDisplayIndex = c.display;
        viewer->matchDisplayPluginWithDisplayName();
        EXPECT_EQ(viewer->mConfig.lastDisplayPlugin, c.expected);
        // A driver counts as native when its name begins with "Native"; rfind with position 0
        // tests just that beginning. The remembered "Nativ" is one letter short, so it is replaced
        // by a match like any other name.
        EXPECT_EQ(viewer->isPluginNative(), c.expected.rfind("Native", 0) == 0);
    }
}

TEST_F(CalibrationSetup, ANativeDriverLeavesOnlyCloseInCalibration)
{
    const struct {
        const char* what;
        bool validate;
        std::string driver;
        bool rest; // sensor, its label, the options and CONTINUE
        // CLOSE is the reverse of CONTINUE in calibration with a native driver, which leaves
        // nothing to continue with. In validation the driver makes no difference and CONTINUE
        // stays.
        bool close;
    } cases[] = {
        {"calibration, native", false, "Native Display", false, true},
        {"calibration, another driver", false, "Generic LCD Monitor", true, false},
        {"validation, native", true, "Native Display", true, false},
        {"validation, another driver", true, "Eizo LCD", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(openSetup(c.validate));
        // In validation the combo is hidden and disabled, but the choice is made through the
        // object itself, so the driver's rules still run and can be shown to change nothing there.
        ASSERT_NO_FATAL_FAILURE(chooseDriver(c.driver));
        EXPECT_EQ(viewer->mConfig.lastDisplayPlugin, c.driver);
        for (const char* id : {"sensorPluginsCombo", "showReport", "maskOver", "calibrateContinueButton1"})
            EXPECT_EQ(visible(id), c.rest) << id;
        ASSERT_TRUE(label("calibrationSensor"));
        EXPECT_EQ(label("calibrationSensor")->isVisible(), c.rest);
        EXPECT_EQ(visible("closeButton1"), c.close);
        // Another driver reverses the choice's rules.
        if (!c.validate && c.close) {
            // Going back to an ordinary driver in the same dialog shows that the hidden controls
            // are brought back and not lost until the next opening.
            ASSERT_NO_FATAL_FAILURE(chooseDriver("Eizo LCD"));
            EXPECT_TRUE(visible("calibrateContinueButton1"));
            EXPECT_FALSE(visible("closeButton1"));
        }
        dispatchAndRun(c.validate ? "cancelValidate()" : "cancelCalibrate()");
    }
}

TEST_F(CalibrationSetup, AnEizoDriverWarnsWhenColorNavigatorIsInstalled)
{
    lumivane_test::TempDir applications;
    // Three places are listed and only the last one exists, so the warning appears only if the
    // search goes on past missing entries.
    qorViewer::sColorNavigatorPaths = {(applications.path() / "ColorNavigator 7.app").string(),
                                       (applications.path() / "ColorNavigator 6.app").string(),
                                       (applications.path() / "ColorNavigator 8.app").string()};
    std::filesystem::create_directories(applications.path() / "ColorNavigator 8.app");
    // Two spellings of the same name are offered to show that the warning depends on the letter
    // case.
    plugins->displayNames = {"Eizo LCD", "EIZO LCD", "Generic LCD Monitor"};
    ASSERT_TRUE(openSetup(false));
    auto box = std::dynamic_pointer_cast<qorUIObjectRect>(object("calibrateLabelsBox"));
    ASSERT_TRUE(box);
    auto warning = box->findImage("colorNavigatorWarning");
    ASSERT_TRUE(warning);
    // The first driver comes again at the end, after two that do not warn, so the warning is shown
    // to return as well as to disappear.
    const struct {
        const char* driver;
        bool warned;
    } cases[] = {{"Eizo LCD", true}, {"EIZO LCD", false}, {"Generic LCD Monitor", false}, {"Eizo LCD", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.driver);
        ASSERT_NO_FATAL_FAILURE(chooseDriver(c.driver));
        EXPECT_EQ(warning->isVisible(), c.warned);
    }
    // Without the application nothing warns.
    std::filesystem::remove(applications.path() / "ColorNavigator 8.app");
    // This chooses the driver that is already selected. The warning has to go all the same, so the
    // choice's action runs again and looks for the application anew.
    ASSERT_NO_FATAL_FAILURE(chooseDriver("Eizo LCD"));
    EXPECT_FALSE(warning->isVisible());
}

TEST_F(CalibrationSetup, ASecondPushedListOnlyChangesTheCombo)
{
    ASSERT_TRUE(openSetup(false));
    // A copy is taken, as the comparison after the push needs the list as it was before.
    const std::vector<std::string> kept = viewer->mCalibration->mDisplayPluginNames;
    ASSERT_EQ(kept, plugins->displayNames);
    viewer->mConfig.lastDisplayPlugin = "Generic LCD Monitor";
    // Neither name is in the kept list. The combo takes them over, while the kept names and the
    // remembered driver stay as they were.
    viewer->setDisplayPluginsArray({"DELL", "Other Driver"});
    EXPECT_EQ(viewer->mCalibration->mDisplayPluginNames, kept);
    EXPECT_EQ(viewer->mConfig.lastDisplayPlugin, "Generic LCD Monitor");
    EXPECT_EQ(itemNames(comboBox("displayPluginsCombo")),
              (std::vector<std::string>{"DELL=DELL", "Other Driver=Other Driver"}));

    // A first list, pushed while none is kept, is kept and matched to the display's name.
    const std::string name = DisplayServices::getNamedDisplays().at(kGeneric).name;
    // An empty kept list is what makes the next push count as the first one.
    viewer->mCalibration->mDisplayPluginNames.clear();
    viewer->setDisplayPluginsArray({"Eizo", name});
    EXPECT_EQ(viewer->mCalibration->mDisplayPluginNames, (std::vector<std::string>{"Eizo", name}));
    // The second entry is the display's full name and so begins it; it is chosen over "Eizo",
    // which stands first in the list but does not match this display.
    EXPECT_EQ(viewer->mConfig.lastDisplayPlugin, name);
}

// ---- the sensor position prompt ----

class SensorPrompt : public CalibrationSetup {
protected:
    // The resource folder is a static setting shared by the whole program. It is saved here and
    // pointed at the build's resources, so that the picture can be found.
    void SetUp() override
    {
        CalibrationSetup::SetUp();
        mResources = commonFolders::customCalibratorResourcesPath;
        commonFolders::customCalibratorResourcesPath = buildResources();
    }
    void TearDown() override
    {
        // Restored before the base class tears down, and from the saved value, so a test that
        // points the folder elsewhere needs no clean-up of its own.
        commonFolders::customCalibratorResourcesPath = mResources;
        CalibrationSetup::TearDown();
    }
    // The resource folder as it was before the test.
    std::string mResources;
};

TEST_F(SensorPrompt, TellsWhereToPutEachSensorAndShowsTheDial)
{
    const std::string dial = "Turn the sensor dial into calibration mode position.";
    const std::string tile = "Position the sensor onto the white calibration tile.";
    const std::string table =
        "Position the sensor on the table or other flat, solid surface to block out the ambient light.";
    // The cases pin down how sensor names are matched. "new i1Pro 2" gets the tile text, so the
    // name may stand inside a longer one, while "i1Pro 3 plus" with a small p falls through to the
    // table text, so letter case counts. Names that match nothing get the table text too.
    const struct {
        const char* sensor;
        std::vector<int32_t> displays;
        bool validated;
        std::string instruction;
        bool picture;
    } cases[] = {
        {"i1Studio", {kEizo}, false, dial, true},      {"ColorMunki Photo", {kEizo, kGeneric}, true, dial, true},
        {"i1Pro 3 Plus", {kEizo}, false, tile, false}, {"new i1Pro 2", {kEizo, kGeneric}, false, tile, false},
        {"i1Pro 3 plus", {kEizo}, true, table, false}, {"Virtual Sensor", {kEizo}, false, table, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sensor);
        viewer->mConfig.displays = c.displays;
        viewer->mConfig.lastSensorPlugin = c.sensor;
        ASSERT_TRUE(openSetup(c.validated));
        // Opens the prompt by its command, as a run does when it needs the sensor placed; no run
        // is going on here.
        viewer->toolbarCheck("createSensorPositionPane", {}, nullptr, 0);
        // The set-up dialog is hidden at once and removed on a later pass.
        auto setup = viewer->findGroup("calibrate");
        ASSERT_TRUE(setup);
        EXPECT_FALSE(setup->isVisible());
        runQueue();
        paint();
        EXPECT_FALSE(viewer->findGroup("calibrate"));
        auto prompt = viewer->findGroup("calibrateSensor");
        ASSERT_TRUE(prompt);
        EXPECT_TRUE(prompt->isVisible());
        // The prompt follows the same rule as the set-up dialog: a quarter of the width from two
        // covered displays on, half of it otherwise.
        const double anchor = (c.displays.size() >= 2 ? 0.25 : 0.5) * kWidth;
        EXPECT_DOUBLE_EQ(left("mainBox2", "calibrateSensor"), anchor - 250);
        // A validation's prompt is titled as the calibrator's sensor set-up is.
        EXPECT_EQ(title("mainBox2", "calibrateSensor"), "Monitor Calibration: " + desktopName(kGeneric));
        auto labels = std::dynamic_pointer_cast<qorUIObjectRect>(prompt->findUIObject("labelsBox2"));
        ASSERT_TRUE(labels);
        ASSERT_EQ(labels->textFields().size(), 3u);
        EXPECT_EQ(labels->textFields()[0]->text(), "Sensor Calibration");
        EXPECT_EQ(labels->textFields()[1]->text(), c.instruction);
        EXPECT_EQ(labels->textFields()[2]->text(), "When ready, click Continue");
        auto picture = std::dynamic_pointer_cast<qorUIObjectRect>(prompt->findUIObject("imageBox2"));
        // For a sensor without a dial the picture box is not made at all, so the test looks for a
        // missing object and not for a hidden one.
        EXPECT_EQ(picture != nullptr, c.picture);
        if (picture) {
            const qorRect r = picture->getRect(false);
            // The box is 128 wide and centred on the anchor, so its left edge lies 64 before it.
            EXPECT_DOUBLE_EQ(r.left, anchor - 64);
            EXPECT_DOUBLE_EQ(r.right - r.left, 128);
            EXPECT_DOUBLE_EQ(r.bottom - r.top, 128);
            ASSERT_FALSE(picture->mImages.empty());
            EXPECT_EQ(picture->mImages.front()->getRect().right - picture->mImages.front()->getRect().left, 128);
        }
        // Called directly, this removes the prompt at once, with no queue to run. The next case
        // then starts without it.
        viewer->cancelCalibrateSensor();
        EXPECT_FALSE(viewer->findGroup("calibrateSensor"));
    }
    // The picture the prompt names is one of the program's resources.
    EXPECT_TRUE(std::filesystem::is_regular_file(buildResources() + "/assets/calibrate_i1Studio.png"));
}

TEST_F(SensorPrompt, ContinueReleasesTheRunAndCancelEndsIt)
{
    const struct {
        const char* button;
        std::string status;
        const char* seen;
    } cases[] = {
        {"calibrateContinueButton2", "sensor calibrated", "continueCalibration"},
        {"calibrateCancelButton2", "cancelled", "cancelCalibrateSensor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        gSeen.clear();
        {
            // The status is shared with the calibration's thread, so it is changed under its
            // mutex. The inner block gives the lock back before the click, whose action changes
            // the same status.
            qorMutexLocker hold(viewer->mCalibration->mCalibrationSynch.mMutex, false, "");
            // Puts the run into the state of waiting for the sensor, so that the status found
            // after the click can only come from the button.
            viewer->mCalibration->mCalibrationSynch.mProcessStatus = "position sensor";
        }
        viewer->createSensorPositionPane();
        runQueue();
        paint();
        auto pressed = object(c.button, "calibrateSensor");
        ASSERT_TRUE(pressed);
        const qorRect r = pressed->getRect(false);
        click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        runQueue();
        EXPECT_FALSE(viewer->findGroup("calibrateSensor"));
        qorMutexLocker hold(viewer->mCalibration->mCalibrationSynch.mMutex, false, "");
        EXPECT_EQ(viewer->mCalibration->mCalibrationSynch.mProcessStatus, c.status);
        // Exactly one entry: a press handled twice would leave the same status and show up only
        // here.
        EXPECT_EQ(gSeen.detailsOf(c.seen).size(), 1u);
    }
}

// Each dialog of a calibration lies above the side panel (its header's priority is 4): the
// set-up dialog and the sensor prompt came at the lowest priority, under a locked panel
// that in a narrow window covers their CONTINUE and took its clicks.
TEST_F(SensorPrompt, EveryDialogOfTheRunLiesAboveTheSidePanel)
{
    // Each dialog is fetched as soon as it exists, because the next step hides or removes it. The
    // shared pointers keep the groups alive, so their priorities can be compared together at the
    // end.
    viewer->mConfig.displays = {kEizo};
    viewer->mConfig.lastSensorPlugin = "Virtual Sensor";
    viewer->openCalibrateStatus();
    const std::shared_ptr<qorUIGroup> status = viewer->findGroup("calibrateStatus");
    ASSERT_TRUE(openSetup(false));
    const std::shared_ptr<qorUIGroup> setup = viewer->findGroup("calibrate");
    viewer->toolbarCheck("createSensorPositionPane", {}, nullptr, 0);
    const std::shared_ptr<qorUIGroup> prompt = viewer->findGroup("calibrateSensor");
    viewer->createReportPane(false);
    const std::shared_ptr<qorUIGroup> report = viewer->findGroup("showValidationReport");
    const struct {
        const char* what;
        std::shared_ptr<qorUIGroup> group;
    } dialogs[] = {{"status", status}, {"set-up", setup}, {"sensor prompt", prompt}, {"report", report}};
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.what);
        ASSERT_TRUE(d.group);
        // Strictly greater, because a dialog with the header's own priority would not be sure to
        // lie above it.
        EXPECT_GT(d.group->mPriority, 4);
    }
}

TEST_F(SensorPrompt, AMissingPictureOnlyLeavesTheBoxEmpty)
{
    lumivane_test::TempDir empty;
    // The folder exists but holds no assets, so loading the picture fails while the rest of the
    // prompt is built. TearDown() puts the real folder back.
    commonFolders::customCalibratorResourcesPath = empty.str();
    viewer->mConfig.lastSensorPlugin = "i1Studio";
    viewer->createSensorPositionPane();
    auto prompt = viewer->findGroup("calibrateSensor");
    ASSERT_TRUE(prompt);
    EXPECT_TRUE(prompt->isVisible());
    // The box belongs to the prompt whether or not its picture loads, and CONTINUE must be there
    // too, or the run could not go on.
    EXPECT_TRUE(prompt->findUIObject("imageBox2"));
    EXPECT_TRUE(prompt->findUIObject("calibrateContinueButton2"));
}

// ---- the report pane ----

class ReportPane : public CalibrationSetup {
protected:
    void SetUp() override
    {
        CalibrationSetup::SetUp();
        // The pane reads the record of this display, so the records below are stored under the
        // same index.
        viewer->mCalibration->mCalibrateStatusDisplay = kGeneric;
    }
    // The record of a run whose calibrated white was measured.
    void record(float average, int32_t target, float measured)
    {
        // A new record replaces the former one, so no figure from an earlier case is left behind.
        // The third value of the white is its luminance, the one the report compares with the
        // target.
        auto status = std::make_unique<qorCalibrationStatus>();
        status->mAverageDeltaE = average;
        status->mCalibratedLuminance = target;
        status->mCalibratedWhite[0] = 0.3457f;
        status->mCalibratedWhite[1] = 0.3585f;
        status->mCalibratedWhite[2] = measured;
        viewer->mCalibration->mCalibrationStatuses[kGeneric] = std::move(status);
    }
    // Returns the texts in the order of the fields. An empty list means that the pane or its box
    // is missing.
    std::vector<std::string> rows()
    {
        std::vector<std::string> out;
        auto box = std::dynamic_pointer_cast<qorUIObjectRect>(object("ValidatelabelsBox", "showValidationReport"));
        if (box)
            for (const auto& field : box->textFields())
                out.push_back(field->text());
        return out;
    }
    // A row that does not exist gives a default vector, so the access stays within the list.
    qorVector4 colourOf(size_t row)
    {
        auto box = std::dynamic_pointer_cast<qorUIObjectRect>(object("ValidatelabelsBox", "showValidationReport"));
        return box && row < box->textFields().size() ? box->textFields()[row]->mColor : qorVector4{};
    }
    // Calls the removal directly, so the pane has gone without a pass of the queue, and the next
    // case cannot find the old one.
    void closePane()
    {
        viewer->closeReportPane();
        EXPECT_FALSE(viewer->findGroup("showValidationReport"));
    }
};

TEST_F(ReportPane, ShowsTheVerdictsAtTheirLimits)
{
    const std::string passed = " (Passed)", failed = " (Failed)";
    // The verdicts need an average below 1 and a luminance less than a fifth off. For 158.9
    // against 160 the difference is 1.1 / 160 = 0.6875 %, shown as 0.68: figures are cut off, not
    // rounded, just as 0.9999 shows as 0.999 and 158.9 as 158. 80.5 against 100 is 19.5 % off and
    // passes; 120 against 160 is 25 % off and fails.
    const struct {
        const char* what;
        float average;
        // The value -1 stands for the display's maximum. There is then no figure to miss, so the
        // difference is 0 whatever was measured.
        int32_t target;
        float measured;
        std::vector<std::string> rows;
    } cases[] = {
        {"just under the average limit",
         0.9999f,
         160,
         158.9f,
         {"Monitor Calibration Report", "Grey Balance Delta Average:", "0.999", passed,
          "White Point Luminance Delta:", "0.68% Y", passed, "[Target=160/Calibrated=158]"}},
        {"at the average limit, a fifth off the luminance",
         1.0f,
         160,
         120.0f,
         {"Monitor Calibration Report", "Grey Balance Delta Average:", "1", failed,
          "White Point Luminance Delta:", "25% Y", failed, "[Target=160/Calibrated=120]"}},
        {"just within a fifth",
         0.25f,
         100,
         80.5f,
         {"Monitor Calibration Report", "Grey Balance Delta Average:", "0.25", passed,
          "White Point Luminance Delta:", "19.5% Y", passed, "[Target=100/Calibrated=80]"}},
        {"the display's maximum",
         0.5f,
         -1,
         212.0f,
         {"Monitor Calibration Report", "Grey Balance Delta Average:", "0.5", passed,
          "White Point Luminance Delta:", "0% Y", passed, "[Target=Maximum]"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        record(c.average, c.target, c.measured);
        viewer->toolbarCheck("createReportPane", {}, nullptr, 0);
        auto pane = viewer->findGroup("showValidationReport");
        ASSERT_TRUE(pane);
        EXPECT_TRUE(pane->isVisible());
        EXPECT_EQ(title("mainBox3", "showValidationReport"), "Monitor Calibration: " + desktopName(kGeneric));
        EXPECT_EQ(rows(), c.rows);
        const qorVector4 green = uiColor::parseColor4("green"), red = uiColor::parseColor4("red");
        // Rows 3 and 6 are the two verdicts, counted from 0. The colour is derived from the
        // expected text, so text and colour cannot disagree unnoticed.
        EXPECT_TRUE(same(colourOf(3), c.rows[3] == passed ? green : red));
        EXPECT_TRUE(same(colourOf(6), c.rows[6] == passed ? green : red));
        ASSERT_NO_FATAL_FAILURE(closePane());
    }
}

TEST_F(ReportPane, ANativeDriverHasNoAverageRowAndNoRecordFailsBoth)
{
    viewer->mConfig.lastDisplayPlugin = "Native Display";
    // The average of 0.2 would pass, so the row is missing because of the native driver and not
    // for want of a figure.
    record(0.2f, 160, 160.0f);
    viewer->createReportPane(false);
    EXPECT_EQ(rows(), (std::vector<std::string>{"Monitor Calibration Report", "White Point Luminance Delta:", "0% Y",
                                                " (Passed)", "[Target=160/Calibrated=160]"}));
    ASSERT_NO_FATAL_FAILURE(closePane());

    viewer->mConfig.lastDisplayPlugin = "Generic LCD Monitor";
    // With no record the figures stay empty and both verdicts fail, so a display that was never
    // measured is not reported as good.
    viewer->mCalibration->mCalibrationStatuses.clear();
    viewer->createReportPane(false);
    EXPECT_EQ(rows(), (std::vector<std::string>{"Monitor Calibration Report", "Grey Balance Delta Average:", "",
                                                " (Failed)", "White Point Luminance Delta:", "", " (Failed)", ""}));
    EXPECT_TRUE(same(colourOf(3), uiColor::parseColor4("red")));
    EXPECT_TRUE(same(colourOf(6), uiColor::parseColor4("red")));
}

TEST_F(ReportPane, CloseHidesAtOnceAndRemovesOnTheNextPass)
{
    record(0.2f, 160, 160.0f);
    viewer->createReportPane(false);
    paint();
    auto close = object("closeButton", "showValidationReport");
    ASSERT_TRUE(close);
    const qorRect r = close->getRect(false);
    click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    // The press's action runs pass by pass; the pass that hides the pane leaves it in the
    // layer with its removal queued.
    auto pane = viewer->findGroup("showValidationReport");
    ASSERT_TRUE(pane);
    // The loop stops at the pass that hides the pane, so the state between hiding and removal can
    // be examined; five passes are the limit.
    for (int pass = 0; pass < 5 && pane->isVisible(); ++pass)
        master->performDelayedActionsMainThread();
    EXPECT_FALSE(pane->isVisible());
    EXPECT_EQ(viewer->findGroup("showValidationReport"), pane) << "still in the layer until the next pass";
    // The whole queue is compared, so the removal is the one action left and stands there once.
    EXPECT_EQ(master->queuedActions(), std::vector<std::string>{"closeReportPane()"});
    runQueue();
    EXPECT_FALSE(viewer->findGroup("showValidationReport"));
    EXPECT_EQ(gSeen.shown({"hideReportPane", "closeReportPane"}),
              (std::vector<std::string>{"hideReportPane", "closeReportPane"}));
}

TEST_F(ReportPane, ShowDetailsMinimisesTheViewerAndOpensTheReportFolder)
{
    // The desktop's opener is a script first in the search path that writes down its argument.
    lumivane_test::TempDir bin;
    // The file the script leaves behind once it has been called.
    const std::string opened = (bin.path() / "opened.txt").string();
    // The script writes to a ".part" file and then renames it, so the awaited name appears only
    // when its content is complete. printf '%s' adds no line end, which lets the text be compared
    // with the path as it is.
    const viewertest::OpenerFirstInPath opener(bin, "#!/bin/sh\nprintf '%s' \"$1\" > '" + opened + ".part' && mv '" +
                                                        opened + ".part' '" + opened + "'\n");

    record(0.2f, 160, 160.0f);
    viewer->createReportPane(false);
    paint();
    auto details = object("showDetailsButton", "showValidationReport");
    ASSERT_TRUE(details);
    const qorRect r = details->getRect(false);
    click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    runQueue();
    EXPECT_TRUE(viewer->mMinimized);
    // The opener runs as a process of its own, so the test has to wait for its file.
    ASSERT_TRUE(lumivane_test::waitUntil([&] { return std::filesystem::exists(opened); }));
    const std::string folder = lumivane_test::readFile(opened);
    EXPECT_EQ(folder, commonFolders::getSharedSupportPath4Sure("KX Report", false));
    // The folder must exist by the time the desktop is asked to show it.
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST_F(ReportPane, ARecordWithoutCalibratedWhiteTakesTheLastValidationsResults)
{
    const struct {
        const char* what;
        // This setting comes before the proof's luminance: enabled, it makes the target 140
        // although the proof asks for 160.
        bool selfCalibration;
        bool maximum;
        std::string target; // the start of the target line
    } cases[] = {
        {"the monitor's own calibration sets the target", true, false, "[Target=140/Calibrated="},
        {"else the proof's luminance", false, false, "[Target=160/Calibrated="},
        {"the proof's maximum luminance", false, true, "[Target=Maximum]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        viewer->mConfig.eizoSelfCalibration.enabled = c.selfCalibration;
        viewer->mConfig.eizoSelfCalibration.luminance = 140;
        viewer->mViewerParams->useMaxLum = c.maximum;
        viewer->mViewerParams->lumValue = 160;
        // The fresh record has no measured white, which is what makes the pane turn to the last
        // validation. It is renewed for each case because the previous pane filled it in.
        viewer->mCalibration->mCalibrationStatuses[kGeneric] = std::make_unique<qorCalibrationStatus>();
        viewer->createReportPane(false);
        // Read after the pane was made, since making the pane is what fills the record.
        const qorCalibrationStatus* status = viewer->getCalibrationStatus(kGeneric);
        ASSERT_TRUE(status);
        // The results table's figures are copied into the record.
        const calibrationReportValues& values = qorSDK->reportValues();
        EXPECT_EQ(status->mAverageDeltaE, values.mAverageDelta);
        EXPECT_EQ(status->mMaximumDeltaE, values.mMaximumDelta);
        EXPECT_EQ(status->mCalibratedWhite[2], values.mAchievedLuminance);
        // The order of choice: 140 from the monitor's own calibration, else -1 when the proof asks
        // for the maximum, else the proof's 160.
        EXPECT_EQ(status->mCalibratedLuminance, c.selfCalibration ? 140 : c.maximum ? -1 : 160);
        const std::vector<std::string> shown = rows();
        ASSERT_EQ(shown.size(), 8u);
        // Only the start of the line is compared, because the calibrated figure after it depends
        // on the SDK's results.
        EXPECT_EQ(shown[7].rfind(c.target, 0), 0u) << shown[7];
        ASSERT_NO_FATAL_FAILURE(closePane());
    }
}

TEST_F(CalibrationSetup, TheCombosShowTheirChoiceBeforeTheDialogIsDrawn)
{
    // A launch or a CLOSE may come before the first frame: the labels already name the
    // remembered choices.
    viewer->toolbarCheck("calibrateSelectedMonitor", {}, nullptr, 0);
    // Nothing has been painted up to here, so the labels read below owe nothing to a drawing pass.
    auto driver = comboBox("displayPluginsCombo");
    auto sensor = comboBox("sensorPluginsCombo");
    ASSERT_TRUE(driver && sensor);
    EXPECT_EQ(driver->getLabel(true), "Generic LCD Monitor");
    EXPECT_EQ(sensor->getLabel(true), "i1Studio");
    // Called before any frame. The remembered driver has to survive, which it would not if CLOSE
    // found an empty label and stored it.
    viewer->closeCalibration();
    EXPECT_EQ(viewer->mConfig.lastDisplayPlugin, "Generic LCD Monitor");
}

TEST_F(CalibrationSetup, TheOpenersWaitWhileThePrintProcessEditorIsUp)
{
    for (const char* opener : {"calibrateSelectedMonitor", "validateSelectedMonitor"}) {
        SCOPED_TRACE(opener);
        // A nearly empty group is enough: the openers hold back because a group of this name
        // exists, whatever it contains.
        ASSERT_TRUE(viewer->createGroup(
            groupDocument("splineEditor", "strip",
                          "<root><HBox x='0' y='0' width='200' height='100' visible='true'/></root>"),
            true));
        // The command reports success although no dialog opens, so a caller does not take it for
        // an unknown one.
        EXPECT_TRUE(viewer->toolbarCheck(opener, {}, nullptr, 0)) << "the command is taken";
        EXPECT_FALSE(viewer->findGroup("calibrate"));
        viewer->removeGroup("splineEditor");
        runQueue();
        // The same command with the editor gone opens the dialog, which shows that the editor
        // alone had held it back.
        viewer->toolbarCheck(opener, {}, nullptr, 0);
        EXPECT_TRUE(viewer->findGroup("calibrate"));
        // The validation's cancel action serves to clear away the dialog after both openers, so
        // the next round starts without it.
        dispatchAndRun("cancelValidate()");
    }
}
