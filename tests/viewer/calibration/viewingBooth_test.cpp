// The viewing booth's connection as the viewer drives it: the calibrator commands it sends
// for the proof's and the account's booth, the alert when the booth cannot be initialised
// and its RETRY, the environmental offset sent once per value, and names that would change
// the commands they are put into.
#include "calibrationUiLog.h"
#include "calibrationViewerSupport.h"

#include "foundation/HandyServices.h"
#include "server/qorPermissions.h"
#include "viewer/calibration/viewerCalibration.h"
#include "viewer/calibration/qorCalibrationState.h"

#include <filesystem>
#include <fstream>
#include <optional>

using namespace calibui;

namespace {

// A calibrator's command channel that records the commands and, as the program's channel
// does, reports a booth selection's result at once.
struct RecordingChannel {
    // Kept in the order of arrival, because the tests compare complete lists and so check the
    // sequence as well as the content.
    std::vector<std::string> commands;
    // False unless a test sets it, so after arrange() a selection fails as if the booth were
    // unplugged.
    bool selectionSucceeds = false;
    // A raw, non-owning pointer: arrange() sets it and TearDown() clears it before the base class
    // tears down. While it is null, commands are recorded but no selection gets a result.
    qorViewer* viewer = nullptr;
};
RecordingChannel gChannel;

// The result is reported inside the call, so whatever the viewer sends in response re-enters this
// function before the first call returns.
bool recordCommand(const std::string& command)
{
    // Recorded before the result is reported. Otherwise the offset command sent from within
    // viewboothSelectedReturn would be listed ahead of the selection that caused it.
    gChannel.commands.push_back(command);
    // rfind with position 0 is a prefix test. It matches the quoted and the unquoted selection,
    // but not selectViewBoothHardcopyMode or selectViewBoothIlluminant, which get no result.
    if (command.rfind("selectViewBoothModel(", 0) == 0 && gChannel.viewer)
        gChannel.viewer->viewboothSelectedReturn(gChannel.selectionSucceeds);
    return true;
}

const std::string kLacuna = "The LacunaSolutions SmartLightningSystem viewbooth";
const std::string kJust = "The JUST Normlicht viewbooth";
// Appended to one of the two booth names to form the whole message. Its two line breaks give three
// lines, which the booth button test expects in three separate text boxes.
const std::string kAlertTail =
    " could not be initialized.\nCheck that the booth is connected via USB and is turned on.\nOr, change the "
    "Viewbooth Connection selection in your Account Admin Preferences to None.";

calibrationtest::uiLog gSeen;
void observe(const std::string& operation, const std::string& detail) { gSeen.record(operation, detail); }

// Connects a viewer to the recording channel and the UI log. Both are globals reached through
// plain functions, so each test must start by resetting them and end by unhooking them.
class ViewingBooth : public CalibrationViewer {
protected:
    void arrange() override
    {
        // The reset also clears the viewer pointer, so it has to come before the assignment below.
        gChannel = {};
        gChannel.viewer = viewer.get();
        qorViewerInstance::sCallCalibratorFunctionCallback = &recordCommand;
        gSeen.clear();
        setCalibrationUIObserver(&observe);
        offsetFile = commonFolders::getSharedSupportPath("ViewBoothOffset.txt", true);
        // A file left behind would replace the offset 0 that tests without a file expect. Removing
        // a file that does not exist is not an error.
        std::filesystem::remove(offsetFile);
    }
    void TearDown() override
    {
        // The observer and the command callback outlive a single test, so they are unhooked here,
        // before the base class takes down its part.
        setCalibrationUIObserver(nullptr);
        qorViewerInstance::sCallCalibratorFunctionCallback = nullptr;
        gChannel = {};
        std::filesystem::remove(offsetFile);
        CalibrationViewer::TearDown();
    }

    // A helper the tests call themselves, not GoogleTest's SetUp hook. It only fills in the
    // viewer's parameters; nothing is sent until initializeViewbooth() or a UI action runs.
    void setUp(const std::string& proofBooth, const std::string& preference, bool right)
    {
        viewer->mViewerParams->viewBooth = proofBooth;
        viewer->mViewerParams->viewBoothConnection = preference;
        viewer->mViewerParams->permissions.slots[qorPermissions::slotOf("CanConnectViewbooth")] = right;
    }
    void writeOffset(const std::optional<std::string>& text)
    {
        // Without text the file must be absent, while an empty string leaves an existing file of
        // zero bytes. The table below tests these as two different inputs.
        std::filesystem::remove(offsetFile);
        if (text) {
            // The stream closes at the end of this block, so the text is on disk before the viewer
            // reads it.
            std::ofstream out(offsetFile);
            out << *text;
        }
    }
    // The alert's message, empty when none is shown.
    std::string alert()
    {
        // The group decides whether an alert is showing, since the log keeps messages of alerts
        // that have since been removed.
        if (!viewer->findGroup("viewBoothAlert"))
            return "";
        const auto shown = gSeen.detailsOf("alert");
        // The marker text keeps an alert that logged no message from passing as no alert at all.
        return shown.empty() ? "(shown without a message)" : shown.back();
    }
    std::string illuminant() { return "selectViewBoothIlluminant(" + viewer->mViewerParams->getIlluminant() + ")"; }

    std::string offsetFile;
};

} // namespace

// Each row runs initializeViewbooth() once and compares the complete ordered command list, so a
// surplus or misplaced command fails as well as a missing one.
TEST_F(ViewingBooth, SendsTheSelectionsTheProofAndTheAccountAskFor)
{
    // The two selections differ in their text, quoted with a space against unquoted without one,
    // which is how the expected lists tell them apart. A failure of the first shows no alert; a
    // failure of the second does.
    const std::string quiet = "selectViewBoothModel('SmartLightningSystem', true)";
    const std::string alerting = "selectViewBoothModel(SmartLightningSystem,true)";
    const std::string offset0 = "setViewBoothEnvironmentalOffset(0)";
    struct Case {
        const char* what;
        std::string proofBooth, preference;
        bool right, succeeds;
        // No value means no file, which the first rows expect to give offset 0.
        std::optional<std::string> offsetText;
        std::vector<std::string> commands; // the illuminant command is added where "*" stands
        std::string alert;
        int32_t offset;
    } cases[] = {
        {"the Lacuna booth unplugged: the quiet selection fails silently, the alerting one names it",
         "SmartLightningSystem",
         "LacunaSolutions SmartLightningSystem",
         true,
         false,
         std::nullopt,
         {quiet, offset0, alerting, "selectViewBoothHardcopyMode(false)", "*"},
         kLacuna + kAlertTail,
         0},
        {"any other preference names the JUST booth",
         "SmartLightningSystem",
         "JUST Normlicht",
         true,
         false,
         std::nullopt,
         {quiet, offset0, alerting, "selectViewBoothHardcopyMode(false)", "*"},
         kJust + kAlertTail,
         0},
        {"the preference None: only the quiet selection",
         "SmartLightningSystem",
         "None",
         true,
         false,
         std::nullopt,
         {quiet, offset0},
         "",
         0},
        {"no right: only the quiet selection, and its failure shows nothing",
         "SmartLightningSystem",
         "JUST Normlicht",
         false,
         false,
         std::nullopt,
         {quiet, offset0},
         "",
         0},
        {"the account's booth when the proof names none; a connected booth gets the offset after each selection",
         "",
         "JUST Normlicht",
         true,
         true,
         "-150",
         {"selectViewBoothModel('JUST Normlicht', true)", "setViewBoothEnvironmentalOffset(-150)",
          "selectViewBoothModel(JUST Normlicht,true)", "setViewBoothEnvironmentalOffset(-150)",
          "selectViewBoothHardcopyMode(false)", "*"},
         "",
         -150},
        {"an empty offset file reads 0", "SmartLightningSystem", "", false, true, "", {quiet, offset0}, "", 0},
        {"no booth named anywhere: nothing sent", "", "", true, true, "12", {}, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All rows share one viewer, and a leftover connection would change the next row's
        // commands: the retry test shows a connected viewer skipping the alerting selection and an
        // unchanged offset.
        viewer->resetViewboothStatus();
        viewer->removeGroup("viewBoothAlert", true);
        gSeen.clear();
        gChannel.commands.clear();
        setUp(c.proofBooth, c.preference, c.right);
        gChannel.selectionSucceeds = c.succeeds;
        writeOffset(c.offsetText);
        // Starting from 0, the expected -150 can only come from the file, and the last row's 0
        // shows that its "12" was not taken over when no booth is named.
        viewer->mViewerParams->viewBoothOffset = 0;
        viewer->initializeViewbooth();
        std::vector<std::string> expected = c.commands;
        // The illuminant command depends on the viewer's parameters, so the table holds a
        // placeholder that is filled in here.
        for (std::string& command : expected)
            if (command == "*")
                command = illuminant();
        EXPECT_EQ(gChannel.commands, expected);
        EXPECT_EQ(alert(), c.alert);
        EXPECT_EQ(viewer->mViewerParams->viewBoothOffset, c.offset);
        // The last row has a channel that would succeed, but nothing is sent, so no result arrives
        // and the viewer must stay unconnected.
        EXPECT_EQ(viewer->mCalibration->mViewboothConnected, c.succeeds && !expected.empty());
        if (!c.alert.empty())
            EXPECT_EQ(viewer->mCalibration->mViewboothName, "") << "the next selection is sent again";
    }
}

TEST_F(ViewingBooth, RetrySendsTheSelectionAgainAndAFailedRetryAlertsAgain)
{
    setUp("SmartLightningSystem", "JUST Normlicht", true);
    // The channel still has its default of failing selections, and no offset file exists, so this
    // first attempt ends in the alert with offset 0.
    viewer->initializeViewbooth();
    ASSERT_EQ(alert(), kJust + kAlertTail);

    // RETRY with the booth still off: the alerting selection is sent again although the
    // model did not change, and the alert goes and comes back. (The failed alerting
    // selection forgot the offset, so the quiet one's result sends it again.)
    gChannel.commands.clear();
    // Without this, alert() could return the first attempt's message and hide a retry that logged
    // none.
    gSeen.clear();
    uiObjectAction4Viewer_Callback(viewer, "initializeViewbooth()", nullptr, 0);
    runQueue();
    EXPECT_EQ(gChannel.commands, (std::vector<std::string>{"selectViewBoothModel('SmartLightningSystem', true)",
                                                           "setViewBoothEnvironmentalOffset(0)",
                                                           "selectViewBoothModel(SmartLightningSystem,true)",
                                                           "selectViewBoothHardcopyMode(false)", illuminant()}));
    EXPECT_EQ(alert(), kJust + kAlertTail);

    // RETRY with the booth plugged in: connected, the alert gone, the offset sent.
    gChannel.commands.clear();
    // Now both selections report success, and the offset is expected after each of them, where the
    // failed retry sent it only after the quiet one.
    gChannel.selectionSucceeds = true;
    uiObjectAction4Viewer_Callback(viewer, "initializeViewbooth()", nullptr, 0);
    runQueue();
    // The log still holds the earlier message, so an empty result here means that the alert's
    // group is gone.
    EXPECT_EQ(alert(), "");
    EXPECT_TRUE(viewer->mCalibration->mViewboothConnected);
    EXPECT_EQ(gChannel.commands, (std::vector<std::string>{"selectViewBoothModel('SmartLightningSystem', true)",
                                                           "setViewBoothEnvironmentalOffset(0)",
                                                           "selectViewBoothModel(SmartLightningSystem,true)",
                                                           "setViewBoothEnvironmentalOffset(0)",
                                                           "selectViewBoothHardcopyMode(false)", illuminant()}));

    // Connected again with the same offset: no second alerting selection, no offset.
    gChannel.commands.clear();
    viewer->initializeViewbooth();
    EXPECT_EQ(gChannel.commands, (std::vector<std::string>{"selectViewBoothModel('SmartLightningSystem', true)",
                                                           "selectViewBoothHardcopyMode(false)", illuminant()}));
}

// The names contain characters that have a meaning in a command's text. Unquoted, "Booth, second"
// would give selectViewBoothModel(Booth, second,true), with three arguments instead of two; in the
// quoted form, the apostrophe in "Lacuna's" would end the name early.
TEST_F(ViewingBooth, ANameThatWouldChangeTheCommandIsNeverSent)
{
    for (const std::string name : {"Booth, second", "Booth (2)", "Lacuna's", "say \"hi\"", "a~removeGroup(x)"}) {
        SCOPED_TRACE(name);
        // The name is tried from both sources: as the proof's booth with a usable account
        // preference, then as the preference with no booth in the proof.
        for (const bool fromProof : {true, false}) {
            viewer->resetViewboothStatus();
            viewer->removeGroup("viewBoothAlert", true);
            gSeen.clear();
            gChannel.commands.clear();
            // The channel would accept a selection, so the missing connection and the alert below
            // come from the viewer holding the name back, not from a failing booth.
            gChannel.selectionSucceeds = true;
            setUp(fromProof ? name : "", fromProof ? "JUST Normlicht" : name, true);
            viewer->initializeViewbooth();
            for (const std::string& command : gChannel.commands)
                EXPECT_EQ(command.find("selectViewBoothModel"), std::string::npos) << command;
            // It takes the failed selection's way: no connection, and the alert.
            EXPECT_FALSE(viewer->mCalibration->mViewboothConnected);
            // The text names the JUST booth in both rounds, even for the preference "Lacuna's", as
            // any preference other than the full Lacuna name does.
            EXPECT_EQ(alert(), kJust + kAlertTail);
        }
    }
}

// Unlike the tests above, this one reads the alert's text boxes and button actions from the group
// itself rather than the logged message.
TEST_F(ViewingBooth, ABoothButtonWithoutAConnectedBoothSaysWhatIsWrongAndOffersARetryOnlyForANamedBooth)
{
    const std::string closing = "cancelAlert(viewBoothAlert)";
    struct Case {
        const char* what;
        std::string proofBooth, preference;
        std::vector<std::string> lines; // as shown, one per line box
        std::string okAction, okLabel, cancelAction;
    } cases[] = {
        {"no booth named by the proof or the account: what is missing and where to set it; OK only closes",
         "",
         "",
         {"No viewing booth is set up for this proof or for your account.",
          "To use one, choose it as the Viewbooth Connection in your Account",
          "Admin Preferences, then open the proof again."},
         closing,
         "OK",
         "(none)"},
        {"the proof's booth not connected: the booth to check, with RETRY",
         "SmartLightningSystem",
         "",
         {kJust + " could not be initialized.", "Check that the booth is connected via USB and is turned on.",
          "Or, change the Viewbooth Connection selection in your Account Admin Preferences to None."},
         "initializeViewbooth()",
         "RETRY",
         closing},
        {"the account's booth not connected: the same",
         "",
         "LacunaSolutions SmartLightningSystem",
         {kLacuna + " could not be initialized.", "Check that the booth is connected via USB and is turned on.",
          "Or, change the Viewbooth Connection selection in your Account Admin Preferences to None."},
         "initializeViewbooth()",
         "RETRY",
         closing},
    };
    // Objects in the alert carry the group's name as a suffix, such as msgBox_viewBoothAlert. A
    // missing group, object or text field gives "(none)", so the comparison fails without
    // dereferencing null.
    const auto shown = [this](const std::string& object) {
        auto group = viewer->findGroup("viewBoothAlert");
        auto rect = group ? group->findUIObjectRect(object + "_viewBoothAlert") : nullptr;
        auto field = rect ? rect->getTextField(0) : nullptr;
        return field ? field->text() : std::string("(none)");
    };
    // "(none)" means the button does not exist, as expected of the cancel button when no booth is
    // named; a button without an action would return its own, empty string.
    const auto action = [this](const std::string& object) {
        auto group = viewer->findGroup("viewBoothAlert");
        auto rect = group ? group->findUIObjectRect(object + "_viewBoothAlert") : nullptr;
        return rect ? rect->mOnClick : std::string("(none)");
    };
    for (const Case& c : cases) {
        // The three buttons must behave alike, so each one runs against every row.
        for (const char* button : {"boothBright()", "boothDim()", "boothProof()"}) {
            SCOPED_TRACE(std::string(c.what) + ", " + button);
            viewer->resetViewboothStatus();
            viewer->removeGroup("viewBoothAlert", true);
            gChannel.commands.clear();
            // The right is granted because the retry below has to alert again, and without it a
            // failed selection shows nothing.
            setUp(c.proofBooth, c.preference, true);
            uiObjectAction4Viewer_Callback(viewer, button, nullptr, 0);
            runQueue();
            EXPECT_EQ(gChannel.commands, std::vector<std::string>{}) << "nothing reaches a booth not connected";
            ASSERT_TRUE(viewer->findGroup("viewBoothAlert"));
            EXPECT_EQ((std::vector<std::string>{shown("msgBox"), shown("msgBoxAlt"), shown("msgBoxThird")}), c.lines);
            EXPECT_EQ(action("msgOKButton"), c.okAction);
            EXPECT_EQ(shown("msgOKButton"), c.okLabel);
            EXPECT_EQ(action("msgCancelButton"), c.cancelAction);

            // The alert's OK closes it, or retries the named booth, which fails again here.
            uiObjectAction4Viewer_Callback(viewer, c.okAction.c_str(), nullptr, 0);
            runQueue();
            // With "cancelAlert(viewBoothAlert)" the group must be gone; with
            // "initializeViewbooth()" the selection fails again, as the channel still reports
            // failure, and an alert must be showing.
            EXPECT_EQ(viewer->findGroup("viewBoothAlert") != nullptr, c.okAction != closing);
        }
    }
}
