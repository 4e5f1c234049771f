// The Displays Calibration widget driven through its actions, as its layer master receives
// them: the controls it builds from the server-preferences answer, the display choice
// against a small display database, the toggles and schedule choices, closing with the
// stored options and the self-calibration request; the validation summary read from the
// plain report at the tolerance boundaries; and the validation worker handing the
// widget's changes to the main thread.
#include "QOR_CalSDK/src/qor_calSDK.h"
#include "QOR_Display/ExtendedDisplayServices.h"
#include "QOR_Display/displayParams.h"
#include "Profiling/DisplayServices.h"
#include "app/kxCalibratorWiring.h"
#include "app/coreFunctions.h"
#include "app/kxShellLinks.h"
#include "app/qorViewerInstance.h"
#include "foundation/Base64.h"
#include "platform/x11screens/x11Screens.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "qor_overdraw/qorUIObjectControls.h"
#include "qor_overdraw/qorUIObjectListItem.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_uitext.h"
#include "server/DODizIdivaviv.h"
#include "server/kxClientState.h"
#include "server/qorServiceInstance.h"
#include "support/recordingPage.h"
#include "support/glTestSupport.h"
#include "support/screenInfo.h"
#include "support/testSupport.h"
#include "viewer/calibration/eizoWidget.h"
#include "viewer/calibration/eizoWidgetValidation.h"
#include "widgets/whitePointWheel.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

namespace {

using lumivane_test::TempDir;

// Two displays: one the database describes as an EIZO ("Eizo *"), one it does not.
const char* const kDatabase = R"(<?xml version="1.0" encoding="UTF-8"?>
<displays>
  <brand name="EIZO">
    <model filter="Eizo *"><product uiname="*"/></model>
  </brand>
  <brand name="DELL">
    <model filter="DELL U2720Q"><product uiname="U2720Q"/></model>
  </brand>
</displays>
)";

// A calibrator that lists the two displays and two illuminants of the database.
class ListingCalibrator : public QORCalibratorPrivate {
public:
    using QORCalibratorPrivate::QORCalibratorPrivate;
    std::vector<std::string> displays(bool) override { return names; }
    std::vector<std::string> names{"DELL U2720Q 1", "Eizo CG279X 2"};
    std::vector<std::string> illuminants() override { return {"D50", "D65"}; }
};

// The lines the summary reads, replaced per case.
std::vector<std::string> gReportLines;
std::thread::id gReportReader;
std::vector<std::string> scriptedReport(int32_t)
{
    gReportReader = std::this_thread::get_id();
    return gReportLines;
}
std::vector<std::string> gOpenedFolders;
std::vector<const floatingWidget*> gLinkedCallsFor;
void recordFolder(const std::string& path) { gOpenedFolders.push_back(path); }

// One patch of the plain report, in the report's order of keys.
std::vector<std::string> patch(int r, int g, int b, const std::string& measuredY, const std::string& delta)
{
    std::vector<std::string> lines = {"Index:0",
                                      "Red:" + std::to_string(r),
                                      "Green:" + std::to_string(g),
                                      "Blue:" + std::to_string(b),
                                      "TargetL:50",
                                      "MeasuredL:50"};
    if (!measuredY.empty())
        lines.push_back("MeasuredY:" + measuredY);
    lines.push_back("Delta:" + delta);
    return lines;
}

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all = {"Validation Report"};
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

using lumivane_test::RecordingPage;

class DisplaysWidget : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mContext.ok()) << mContext.error();
        unsetenv("DISPLAY");
        mRoot.pointFolders({"XDG_DATA_HOME", "XDG_STATE_HOME", "LUMIVANE_SHARED_DIR", "HOME"});

        DisplayServices::setSource([] {
            return std::vector<x11screens::ScreenInfo>{
                lumivane_test::screenInfo(70, "DELL U2720Q", 0, 0, 1920, 1080, true),
                lumivane_test::screenInfo(71, "Eizo CG279X", 1920, 0, 2560, 1440)};
        });
        std::filesystem::create_directories(mRoot.path() / "resources" / "Support");
        mRoot.write("resources/Support/DisplayParams.xml", kDatabase);
        unloadDDCParams();
        ASSERT_TRUE(ExtendedDisplayServices::initializeGlobalResources(mRoot.str() + "/resources", true));

        mCalibrator = std::make_unique<ListingCalibrator>(nullptr, mRoot.str() + "/resources");
        qorSDK = mCalibrator.get();
        kxLinks().calibrator = &kxProgramCalibratorLink();

        eizoWidget::sValidationReportLines = &scriptedReport;
        eizoWidget::sOpenFolder = &recordFolder;
        gReportLines.clear();
        gOpenedFolders.clear();

        // The toggles' pictures, drawn into the build's resources.
        qorViewerInstance::sResourcesFolder = (lumivane_test::binDir().parent_path() / "resources").string();
        mInstance = qorViewerInstance::createInstance("Viewer");
        eizoWidget::registerDisplaysWidget();
        // The start-up calls to the server are recorded, not made.
        floatingWidget::sStartLinkedCalls = [](const std::shared_ptr<floatingWidget>& widget) {
            gLinkedCallsFor.push_back(widget.get());
        };
        gLinkedCallsFor.clear();
        mWidget = std::dynamic_pointer_cast<eizoWidget>(floatingWidget::startWidget(mInstance, "displays", 10, 20));
        ASSERT_NE(mWidget, nullptr);
    }

    void TearDown() override
    {
        if (mWidget && mWidget->layerMaster() && !mWidget->layerMaster()->mClosing)
            mWidget->term();
        mWidget.reset();
        qorViewerInstance::deleteInstanceById("Viewer");
        kxLinks().calibrator = nullptr;
        qorSDK = nullptr;
        mCalibrator.reset();
        unloadDDCParams();
        DisplayServices::resourcesPath.clear();
        DisplayServices::setSource([] { return std::vector<x11screens::ScreenInfo>{}; });
        eizoWidget::sValidationReportLines = &eizoWidgetValidationReportLines;
        floatingWidget::sStartLinkedCalls = &DODizIdivaviv::startLinkedCalls;
    }

    // The page's answer to the server-preferences query, as the shell queues it.
    void answerServerPrefs(const std::string& reply)
    {
        mInstance->addDelayedAction("getAsyncServerPrefsDataReturn(" + Base64::encode(reply) + ")", "displays");
        mInstance->performDelayedActionsMainThread();
    }
    // Queues the actions for the widget and runs one main-loop pass of delayed actions.
    void act(std::initializer_list<std::string> actions)
    {
        for (const std::string& action : actions)
            mInstance->addDelayedAction(action, "displays");
        mInstance->performDelayedActionsMainThread();
    }
    // Whether the worker's request for the main thread waits in the widget's queue.
    bool mainThreadWorkQueued()
    {
        const std::vector<std::string> actions = mWidget->layerMaster()->queuedActions();
        return std::find(actions.begin(), actions.end(), calibrationMainThreadWork::kAction) != actions.end();
    }
    std::shared_ptr<qorUIObjectRect> object(const std::string& id)
    {
        return mWidget->findObjectAs<qorUIObjectRect>(id);
    }
    std::string text(const std::string& id)
    {
        auto o = object(id);
        auto field = o ? o->getTextField(0) : nullptr;
        return field ? field->text() : std::string("<none>");
    }
    // Sets a toggle as a click on it leaves it.
    void setToggle(const std::string& id, bool on)
    {
        auto button = mWidget->findObjectAs<qorUIObjectButton>(id);
        ASSERT_NE(button, nullptr) << id;
        // Its pictures, which hold its state, load as its first paint loads them.
        if (!button->imageWidget())
            button->loadImages();
        ASSERT_NE(button->imageWidget(), nullptr) << id << ": its pictures did not load";
        button->setSelected(on);
        ASSERT_EQ(button->selected(), on) << id;
    }
    std::string storedConfig() { return lumivane_test::readFile(qorViewerConfig::configFilePath()); }

    static constexpr int kSize = 700;
    lumivane_test::EglOffscreenContext mContext{kSize, kSize};
    TempDir mRoot;
    std::unique_ptr<ListingCalibrator> mCalibrator;
    std::shared_ptr<qorViewerInstance> mInstance;
    std::shared_ptr<eizoWidget> mWidget;
};

TEST_F(DisplaysWidget, TheServerAnswerBuildsTheControlsOnceAndShowsTheWidget)
{
    // An answer without the preferences element still builds and shows the widget.
    answerServerPrefs("<answer>no preferences here</answer>");
    ASSERT_NE(mWidget->group(), nullptr);
    EXPECT_TRUE(mWidget->isShown());
    EXPECT_EQ(mWidget->windowTitle(), "Displays Calibration");

    struct Control {
        const char* id;
        const char* x;
        const char* y;
        const char* width;
        const char* height;
        const char* text; // first text element; nullptr: not checked
    };
    const Control controls[] = {
        {"selfCalibrationToggle", "50", "40", "36", "28", "Self Calibration Options"},
        {"startCalibrationToggle", "50", "190", "36", "28", "Start a self calibration on close"},
        {"validate", "50", "230", "200", "23", "VALIDATE DISPLAY"},
        {"OMIToggle", "350", "40", "36", "28", "Observer Metamerism Intent"},
        {"reloadCurrentProfile", "350", "80", "200", "23", "RESET OMI"},
        {"editWhitePoint", "350", "120", "200", "23", "EDIT WHITE POINT"},
        {"greyAverageLabel", "50", "270", "200", "16", "Grey Balance Delta Average:"},
        {"greyAverageResult", "260", "270", "50", "16", "0.654"},
        {"greyAverageText", "310", "270", "70", "16", "(Passed)"},
        {"lumiDeltaLabel", "50", "290", "200", "16", "White Point Luminance Delta:"},
        {"lumAverageResult", "260", "290", "50", "16", "0.92"},
        {"lumiAverageText", "310", "290", "70", "16", "(Failed)"},
        {"findValidationReport", "50%-17", "320", "34", "34", nullptr},
        {"luminanceTargetBox", "50", "100", "50", "22", "160"},
        {"timeCombo", "50", "160", "200", "100", nullptr},
        {"dayOfWeekCombo", "50", "130", "200", "100", nullptr},
        {"illuminantsCombo", "50", "70", "200", "300", nullptr},
        {"displaysCombo", "50", "10", "100%-100", "300", nullptr},
        {"identifyDisplay", "100%-40", "10", "22", "22", nullptr},
        {"applyWP", "100%-280", "100%-25", "130", "23", "APPLY"},
        {"cancelWP", "100%-120", "100%-25", "80", "23", "CANCEL"},
        {"doneConfiguration", "50%-40", "100%-25", "80", "23", "CLOSE"},
    };
    for (const Control& c : controls) {
        SCOPED_TRACE(c.id);
        auto o = object(c.id);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->mBox.mX, c.x);
        EXPECT_EQ(o->mBox.mY, c.y);
        EXPECT_EQ(o->mBox.mW, c.width);
        EXPECT_EQ(o->mBox.mH, c.height);
        if (c.text)
            EXPECT_EQ(text(c.id), c.text);
    }

    // The lists: the calibrator's displays and illuminants (with "P3"), the days and hours.
    struct List {
        const char* id;
        std::vector<std::string> items;
    };
    const List lists[] = {
        {"displaysCombo", {"DELL U2720Q 1", "Eizo CG279X 2"}},
        {"illuminantsCombo", {"D50", "D65", "P3"}},
        {"dayOfWeekCombo", {"Daily", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"}},
        {"timeCombo", {"Midnight", "1AM", "2AM", "3AM", "4AM", "5AM", "6AM", "7AM", "8AM", "9AM", "10AM", "11AM",
                       "Noon",     "1PM", "2PM", "3PM", "4PM", "5PM", "6PM", "7PM", "8PM", "9PM", "10PM", "11PM"}},
    };
    for (const List& l : lists) {
        auto combo = mWidget->findObjectAs<qorUIObjectComboBox>(l.id);
        ASSERT_NE(combo, nullptr) << l.id;
        std::vector<std::string> items;
        for (int i = 0; combo->getItem(i); ++i)
            items.push_back(combo->getItem(i)->getData());
        EXPECT_EQ(items, l.items) << l.id;
    }

    // The summary waits for a validation.
    for (const char* id : {"greyAverageLabel", "greyAverageResult", "greyAverageText", "lumiDeltaLabel",
                           "lumAverageResult", "lumiAverageText", "findValidationReport"})
        EXPECT_FALSE(object(id)->isVisible()) << id;

    // A second answer replaces the group instead of adding one.
    answerServerPrefs("<r><xmlPrefs><calibrationIntervalInDays>3</calibrationIntervalInDays></xmlPrefs></r>");
    int groups = 0;
    for (const auto& group : mWidget->ui()->groups())
        groups += group && group->mId == "eizoWidget" ? 1 : 0;
    EXPECT_EQ(groups, 1);
}

TEST_F(DisplaysWidget, TheFirstQueryAsksForTheServerPreferencesLaterOnesOnlyRefresh)
{
    auto page = std::make_shared<RecordingPage>();
    DODizIdivaviv::vi = page;
    struct Case {
        const char* name;
        bool first;
        std::string ticket;
        std::vector<std::string> parts; // of the one program sent; empty: nothing sent
    };
    const Case cases[] = {
        {"without a stored ticket the page's own is used",
         true,
         "",
         {"proxy.S_getServerPrefs({adminSecurityTicket:ticket},true,",
          "window.displaysWidget_getAsyncServerPrefsDataReturn(res,'displays:",
          "alert('Server data query has failed')"}},
        {"a stored ticket is quoted", true, "T-1'x", {"adminSecurityTicket:'T-1\\'x'"}},
        {"a refresh sends nothing", false, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        page->scripts.clear();
        gWidgetName = "colors";
        kxGetClientState().setSecurityTicket(c.ticket);
        mWidget->getAsyncData(c.first);
        if (c.parts.empty()) {
            EXPECT_TRUE(page->scripts.empty());
            continue;
        }
        EXPECT_EQ(gWidgetName, "displays");
        ASSERT_EQ(page->scripts.size(), 1u);
        for (const std::string& part : c.parts)
            EXPECT_NE(page->scripts[0].find(part), std::string::npos) << part << " in " << page->scripts[0];
    }
    kxGetClientState().setSecurityTicket("");
    DODizIdivaviv::vi.reset();
}

TEST_F(DisplaysWidget, ThePageOpensTheWidgetOnceThroughTheServerClient)
{
    mWidget->term();
    ASSERT_EQ(wizMan.findWidgetByName("displays"), nullptr);
    auto page = std::make_shared<RecordingPage>();
    DODizIdivaviv::vi = page;
    const auto savedViewer = kxViewerInstance;
    kxViewerInstance = mInstance;
    eizoWidget::installInHost();

    DODizIdivaviv::mPendingWidget = pendingWidget{"displays", 5, 6};
    DODizIdivaviv::loadWSDLReturned();
    auto opened = std::dynamic_pointer_cast<eizoWidget>(wizMan.findWidgetByName("displays"));
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->mParams.x, 5);
    EXPECT_EQ(opened->mParams.y, 6);
    EXPECT_EQ(opened->mParams.title, "Displays Calibration");
    EXPECT_EQ(opened->mParams.closeButtonLabel, "CLOSE");
    // Opening starts the server client's start-up calls for the widget; once they are
    // done, the client asks the widget for its data, which it does on the main thread.
    EXPECT_EQ(gLinkedCallsFor.back(), opened.get());
    page->scripts.clear();
    std::thread([opened] { DODizIdivaviv::sGetAsyncData(opened, true); }).join();
    EXPECT_TRUE(page->scripts.empty());
    mInstance->performDelayedActionsMainThread();
    ASSERT_EQ(page->scripts.size(), 1u);
    EXPECT_NE(page->scripts[0].find("S_getServerPrefs"), std::string::npos);
    // A second request closes the open widget and opens a new one.
    auto reopened = floatingWidget::startWidget(mInstance, "displays", 0, 0);
    ASSERT_NE(reopened, nullptr);
    EXPECT_NE(reopened, opened);
    EXPECT_TRUE(opened->layerMaster()->mClosing);
    EXPECT_EQ(wizMan.findWidgetByName("displays"), reopened);
    opened = std::dynamic_pointer_cast<eizoWidget>(reopened);

    opened->term();
    DODizIdivaviv::sStartWidget = nullptr;
    DODizIdivaviv::sGetAsyncData = nullptr;
    DODizIdivaviv::vi.reset();
    kxViewerInstance = savedViewer;
}

TEST_F(DisplaysWidget, WithoutAClosingLabelThereIsNoDoneButton)
{
    mWidget->mParams.closeButtonLabel.clear();
    answerServerPrefs("<r/>");
    EXPECT_NE(object("validate"), nullptr);
    EXPECT_EQ(object("doneConfiguration"), nullptr);
}

TEST_F(DisplaysWidget, AnEmptyDisplayListSelectsNoDisplay)
{
    mCalibrator->names.clear();
    mWidget->mDisplayName = "before";
    answerServerPrefs("<r/>");
    auto combo = mWidget->findObjectAs<qorUIObjectComboBox>("displaysCombo");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->getItem(0), nullptr);
    act({"getAsyncDataReturn(" + Base64::encode("refresh") + ")"});
    EXPECT_EQ(mWidget->mDisplayName, "before");
}

TEST_F(DisplaysWidget, TheServerPreferencesElementIsCutFromTheReply)
{
    const std::pair<std::string, std::string> cases[] = {
        {"a<xmlPrefs><x/></xmlPrefs>b</xmlPrefs>", "<xmlPrefs><x/></xmlPrefs>"},
        {"a<xmlPrefs><x/>", "<xmlPrefs><x/>"},
        {"<xmlPrefs id='1'><x/></xmlPrefs>", ""},
        {"nothing", ""},
    };
    for (const auto& [reply, element] : cases)
        EXPECT_EQ(eizoWidget::extractServerPrefs(reply), element) << reply;
}

TEST_F(DisplaysWidget, TheDisplayChoiceSetsNameIndexAndWhetherItIsAnEizo)
{
    answerServerPrefs("<r/>");
    struct Case {
        std::string entry;
        std::string name;
        int32_t index;
        bool eizo;
    };
    const Case cases[] = {
        {"Eizo CG279X 2", "Eizo CG279X", 1, true},
        {"DELL U2720Q 1", "DELL U2720Q", 0, false},
        {"Solo", "Solo", 0, false}, // no blank: the whole entry, index 0
        {"Unknown 7 2", "Unknown 7", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        act({"changedDisplaySelection(" + c.entry + ")"});
        EXPECT_EQ(mWidget->mDisplayName, c.name);
        EXPECT_EQ(mWidget->mDisplayIndex, c.index);
        EXPECT_EQ(mWidget->mCurrentDisplayIndex, c.index);
        EXPECT_EQ(mWidget->mIsEizo, c.eizo);
        EXPECT_EQ(mWidget->mDisplayID, DisplayServices::getDisplayIDFromIndex(c.index));
        // Self-calibration is offered for an EIZO only.
        EXPECT_EQ(object("selfCalibrationToggle")->isEnabled(), c.eizo);
    }

    // An EIZO shows the stored choices; a choice not in its list falls back to the first.
    mWidget->mIlluminant = "D65";
    mWidget->mScheduleDay = "Friday";
    mWidget->mScheduleTime = "Teatime";
    mWidget->mTargetLuminance = 120;
    act({"changedDisplaySelection(Eizo CG279X 2)"});
    EXPECT_EQ(mWidget->findObjectAs<qorUIObjectComboBox>("illuminantsCombo")->getSelectedItem()->getData(), "D65");
    EXPECT_EQ(mWidget->findObjectAs<qorUIObjectComboBox>("dayOfWeekCombo")->getSelectedItem()->getData(), "Friday");
    EXPECT_EQ(mWidget->findObjectAs<qorUIObjectComboBox>("timeCombo")->getSelectedItem()->getData(), "Midnight");
    EXPECT_EQ(object("luminanceTargetBox")->findTextField("luminanceTarget")->text(), "120");
    // The combos send their selection back on the next pass.
    mInstance->performDelayedActionsMainThread();
    EXPECT_EQ(mWidget->mIlluminant, "D65");
    EXPECT_EQ(mWidget->mScheduleDay, "Friday");
    EXPECT_EQ(mWidget->mScheduleTime, "Midnight");
}

TEST_F(DisplaysWidget, ActionsSetTheChoicesAndMissingArgumentsChangeNothing)
{
    answerServerPrefs("<r/>");
    struct Case {
        const char* name;
        std::vector<std::string> actions;
        bool selfCalibration, startOnClose;
        int32_t luminance;
        const char* illuminant;
        const char* day;
        const char* time;
    };
    const Case cases[] = {
        {"toggles read their boxes",
         {"toggleSelfCalibration()", "toggleStartCalibrationOnClose()"},
         true,
         true,
         160,
         "D50",
         "Daily",
         "Midnight"},
        {"luminance arrives encoded",
         {"luminanceTargetChanged(" + Base64::encode("180") + ")"},
         false,
         false,
         180,
         "D50",
         "Daily",
         "Midnight"},
        {"schedule choices",
         {"changedIlluminantSelection(P3)", "changedDayOfWeekSelection(Sunday)", "changedTimeSelection(11PM)"},
         false,
         false,
         160,
         "P3",
         "Sunday",
         "11PM"},
        {"missing arguments",
         {"changedIlluminantSelection()", "luminanceTargetChanged()", "changedTimeSelection()"},
         false,
         false,
         160,
         "D50",
         "Daily",
         "Midnight"},
    };
    // The self-calibration controls are offered for the EIZO display.
    act({"changedDisplaySelection(Eizo CG279X 2)"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mWidget->mSelfCalibrationEnabled = false;
        mWidget->mStartCalibrationOnClose = false;
        mWidget->mTargetLuminance = 160;
        mWidget->mIlluminant = "D50";
        mWidget->mScheduleDay = "Daily";
        mWidget->mScheduleTime = "Midnight";
        for (const std::string& action : c.actions) {
            // A click leaves the toggle selected before its action arrives.
            if (action == "toggleSelfCalibration()")
                setToggle("selfCalibrationToggle", true);
            if (action == "toggleStartCalibrationOnClose()")
                setToggle("startCalibrationToggle", true);
            act({action});
        }
        EXPECT_EQ(mWidget->mSelfCalibrationEnabled, c.selfCalibration);
        EXPECT_EQ(mWidget->mStartCalibrationOnClose, c.startOnClose);
        EXPECT_EQ(mWidget->mTargetLuminance, c.luminance);
        EXPECT_EQ(mWidget->mIlluminant, c.illuminant);
        EXPECT_EQ(mWidget->mScheduleDay, c.day);
        EXPECT_EQ(mWidget->mScheduleTime, c.time);
    }
    EXPECT_FALSE(mWidget->dispatchAction("changedDisplaySelection", {}));

    // Cancelling the white point only resets the edited white.
    mWidget->mWhitePoint[0] = 80;
    mWidget->mWhitePoint[1] = 3;
    act({"cancelWP()"});
    EXPECT_EQ(mWidget->mWhitePoint[0], 100);
    EXPECT_EQ(mWidget->mWhitePoint[1], 0);

    // "Find Report" opens the shared report folder, made when missing.
    act({"showValidationDetails()"});
    ASSERT_EQ(gOpenedFolders.size(), 1u);
    EXPECT_EQ(gOpenedFolders[0], mRoot.str() + "/shared/KX Report/");
    EXPECT_TRUE(std::filesystem::is_directory(gOpenedFolders[0]));
}

TEST_F(DisplaysWidget, TheWhitePointIsPickedOnTheWheelThroughTheWidgetsActions)
{
    answerServerPrefs("<r/>");
    auto wheel = mWidget->findObjectAs<qorUIObjectWhitePointWheel>(qorUIObjectWhitePointWheel::kId);
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ(wheel->labTarget(), mWidget->mWhitePoint) << "the wheel writes into the widget's white point";
    for (const char* id : {"LFieldValueBox", "ABrangeSelection", "incrementFieldMinus", "incrementFieldPlus"})
        EXPECT_NE(object(id), nullptr) << id;

    act({"editWhitePoint()"});
    EXPECT_TRUE(wheel->isVisible());
    EXPECT_FLOAT_EQ(wheel->mRange, 2);
    EXPECT_FLOAT_EQ(wheel->mCursorX, 256);
    // The wheel's own commands reach it through the widget.
    act({"incrementSub()", "ABrangeSelectionChanged(10)"});
    EXPECT_NEAR(wheel->mLab[0], 99.9f, 1e-4);
    EXPECT_FLOAT_EQ(wheel->mRange, 10);
    wheel->mCursorX += 128; // a* 5 at range 10
    wheel->pickAtCursor();
    EXPECT_NEAR(mWidget->mWhitePoint[0], 99.9f, 1e-4);
    EXPECT_NEAR(mWidget->mWhitePoint[1], 5.0f, 1e-4);
    // The old way of setting the white by numbers is gone.
    EXPECT_FALSE(wheel->dispatchAction("whitePointWheelChanged", {"90", "1", "2"}));
    EXPECT_NEAR(mWidget->mWhitePoint[1], 5.0f, 1e-4);

    // SHOW UI off: the wheel keeps only the picked colour, and a wheel built again starts so.
    setToggle("wheelUIToggle", false);
    act({"toggleWheelUI()"});
    EXPECT_FALSE(wheel->mShowUI);
    EXPECT_FALSE(mWidget->mWheelOption);
    act({"cancelWP()"});
    EXPECT_FALSE(wheel->isVisible());
}

TEST_F(DisplaysWidget, ClosingStoresTheOptionsAndWaitsForTheSelfCalibrationRequest)
{
    answerServerPrefs("<r/>");
    act({"changedIlluminantSelection(D65)", "changedDayOfWeekSelection(Monday)", "changedTimeSelection(Noon)",
         "luminanceTargetChanged(" + Base64::encode("0") + ")"});
    act({"changedDisplaySelection(Eizo CG279X 2)"});
    setToggle("selfCalibrationToggle", true);
    act({"toggleSelfCalibration()"});
    setToggle("startCalibrationToggle", true);
    act({"toggleStartCalibrationOnClose()"});

    act({"closeWidget(displays)"});
    // The request was made on its own thread, whatever its outcome, before closing ended.
    EXPECT_TRUE(mWidget->isEizoCalibrationStarted());
    EXPECT_FALSE(mWidget->isShown());
    EXPECT_EQ(wizMan.findWidgetByName("displays"), nullptr);

    const std::string stored = storedConfig();
    for (const char* line : {"calibration:eizoSelfEnabled=1\n", "calibration:eizoSelfIlluminant=D65\n",
                             "calibration:eizoSelfLuminance=0\n", "calibration:eizoSelfScheduleDay=Monday\n",
                             "calibration:eizoSelfScheduleTime=Noon\n"})
        EXPECT_NE(stored.find(line), std::string::npos) << line;
}

// ---- the summary ----

TEST_F(DisplaysWidget, TheSummaryPassesBelowItsTolerancesOnly)
{
    answerServerPrefs("<r/>");
    // The white patch with its measured Y; its difference counts in the grey average.
    const auto white = [](const std::string& Y, const std::string& delta = "0.2") {
        return patch(255, 255, 255, Y, delta);
    };
    struct Case {
        const char* name;
        int32_t target;
        std::vector<std::string> report;
        const char* grey;
        bool greyPassed;
        const char* luminance;
        bool luminancePassed;
    };
    const Case cases[] = {
        {"only black and primaries: nothing averaged, no white", 160,
         joined({patch(0, 0, 0, "0.5", "9"), patch(255, 0, 0, "30", "9"), patch(0, 255, 0, "90", "9"),
                 patch(0, 0, 255, "10", "9")}),
         "0", true, "100% Y", false},
        {"an average of exactly 1 fails", 160,
         joined({patch(128, 128, 128, "40", "0.5"), patch(64, 64, 64, "10", "1.5"), white("160", "1")}), "1", false,
         "0% Y", true},
        {"just under 1 passes, cut to three decimals", 160,
         joined({patch(128, 128, 128, "40", "0.99999"), white("160", "0.99999")}), "0.999", true, "0% Y", true},
        {"a deviation of exactly 20 percent fails", 160, joined({white("128")}), "0.2", true, "20% Y", false},
        {"just under 20 percent passes", 160, joined({white("128.1")}), "0.2", true, "19.937% Y", true},
        {"above the target deviates as much", 160, joined({white("192")}), "0.2", true, "20% Y", false},
        {"a white without its measured Y deviates fully", 160, joined({patch(255, 255, 255, "", "0.3")}), "0.3", true,
         "100% Y", false},
        {"maximum luminance is not compared", 0, joined({white("90")}), "0.2", true, "0% Y", true},
    };
    const qorVector4 green{0, 1, 0, 1}, red{1, 0, 0, 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mWidget->mTargetLuminance = c.target;
        gReportLines = c.report;
        mWidget->showValidationReport(true);
        EXPECT_EQ(text("greyAverageResult"), c.grey);
        EXPECT_EQ(text("greyAverageText"), c.greyPassed ? "(Passed)" : "(Failed)");
        EXPECT_EQ(text("lumAverageResult"), c.luminance);
        EXPECT_EQ(text("lumiAverageText"), c.luminancePassed ? "(Passed)" : "(Failed)");
        const qorVector4 greyColour = object("greyAverageText")->getTextField(0)->mColor;
        const qorVector4 lumColour = object("lumiAverageText")->getTextField(0)->mColor;
        EXPECT_EQ(greyColour.x, (c.greyPassed ? green : red).x);
        EXPECT_EQ(greyColour.y, (c.greyPassed ? green : red).y);
        EXPECT_EQ(lumColour.x, (c.luminancePassed ? green : red).x);
        EXPECT_EQ(lumColour.y, (c.luminancePassed ? green : red).y);
        EXPECT_TRUE(object("findValidationReport")->isVisible());
    }
}

// ---- the validation worker and the main thread ----

TEST_F(DisplaysWidget, TheValidationWorkerHasTheWidgetChangedOnTheMainThread)
{
    answerServerPrefs("<r/>");
    gReportLines = joined({patch(128, 128, 128, "40", "0.4"), patch(255, 255, 255, "150", "0.2")});
    mWidget->setEnableValidateButton(false);
    const std::thread::id mainThread = std::this_thread::get_id();

    kxWidgetCalibrationThread worker(mWidget);
    bool ran = false;
    std::thread thread([&] { ran = worker.finishOnMainThread(); });

    // The worker waits with its work queued; nothing of the widget has changed yet.
    const auto queued = [&] { return mainThreadWorkQueued(); };
    while (!queued())
        std::this_thread::yield();
    EXPECT_FALSE(object("validate")->isEnabled());
    EXPECT_FALSE(object("doneConfiguration")->isEnabled());
    EXPECT_FALSE(object("greyAverageResult")->isVisible());

    // The main loop's pass runs it here.
    mInstance->performDelayedActionsMainThread();
    thread.join();
    EXPECT_TRUE(ran);
    EXPECT_EQ(gReportReader, mainThread);
    EXPECT_TRUE(object("validate")->isEnabled());
    EXPECT_TRUE(object("doneConfiguration")->isEnabled());
    EXPECT_TRUE(object("greyAverageResult")->isVisible());
    EXPECT_EQ(text("greyAverageResult"), "0.3");
    EXPECT_EQ(text("lumAverageResult"), "6.25% Y");
}

// A colour-space reset clears every queued action of the instance, the worker's request
// among them: the worker asks again, and its work still reaches the widget.
TEST_F(DisplaysWidget, AValidationEndWhoseRequestWasClearedStillReachesTheWidget)
{
    answerServerPrefs("<r/>");
    gReportLines = joined({patch(128, 128, 128, "40", "0.4"), patch(255, 255, 255, "150", "0.2")});
    mWidget->setEnableValidateButton(false);
    kxWidgetCalibrationThread worker(mWidget);
    std::atomic<bool> ran{false};
    std::thread thread([&] { ran = worker.finishOnMainThread(); });
    const auto queued = [&] { return mainThreadWorkQueued(); };
    EXPECT_TRUE(lumivane_test::waitUntil(queued)) << "the worker never asked for the main thread";
    mInstance->clearAllDelayedActions();
    EXPECT_FALSE(queued());

    const bool reached =
        lumivane_test::waitUntil([&] { return object("validate")->isEnabled(); }, lumivane_test::kWaitLimit,
                                 [&] {
                                     mInstance->performDelayedActionsMainThread();
                                     std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                 });
    if (!reached) {
        ADD_FAILURE() << "the cleared request was not made again";
        mWidget->term(); // the closed widget lets the worker go
        thread.join();
        return;
    }
    thread.join();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(object("greyAverageResult")->isVisible());
    EXPECT_EQ(text("greyAverageResult"), "0.3");
}

// Letting a worker go waits for its thread; the thread that does it may be the main thread
// the worker is waiting for, so the worker's wait ends.
TEST_F(DisplaysWidget, LettingGoOfAWorkerThatWaitsForTheMainThreadEnds)
{
    answerServerPrefs("<r/>");
    mWidget->setEnableValidateButton(false);
    // Without a viewer the run has nothing to do: the worker goes straight to handing the
    // widget's end to the main thread.
    auto worker = std::make_shared<kxWidgetCalibrationThread>(mWidget);
    const auto queued = [&] { return mainThreadWorkQueued(); };
    ASSERT_TRUE(worker->start());
    ASSERT_TRUE(lumivane_test::waitUntil(queued)) << "the worker never asked for the main thread";

    // Let go without a main-loop pass (on a helper thread, so that a wait that never ends
    // shows as a failure: the main loop then runs the work and frees it).
    std::atomic<bool> released{false};
    std::thread releasing([&] {
        worker.reset();
        released = true;
    });
    const bool ended = lumivane_test::waitUntil([&] { return released.load(); });
    EXPECT_TRUE(ended) << "letting go of the worker waited for the main thread";
    if (!ended)
        mInstance->performDelayedActionsMainThread();
    releasing.join();
    // The work still runs when the main loop comes to it.
    mInstance->performDelayedActionsMainThread();
    EXPECT_TRUE(object("validate")->isEnabled());
}

TEST_F(DisplaysWidget, AWorkerWaitingForAClosedWidgetGivesUp)
{
    answerServerPrefs("<r/>");
    mWidget->setEnableValidateButton(false);
    kxWidgetCalibrationThread worker(mWidget);
    std::thread thread([&] { EXPECT_FALSE(worker.finishOnMainThread()); });
    while (!mainThreadWorkQueued())
        std::this_thread::yield();
    // Closed before the main loop came to the worker's work.
    EXPECT_TRUE(mWidget->dispatchAction("closeWidget", {"displays"}));
    thread.join();
    EXPECT_FALSE(object("validate") && object("validate")->isEnabled());
}

} // namespace
