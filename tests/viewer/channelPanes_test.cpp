// The panes under a channel row of the channels panel: the ink-characteristics pane (its
// places, the curve it shows, what SAVE stores and sends, what CANCEL leaves alone), the
// colour edit area (the row shift, the toggle, SAVE and CANCEL on the edited row only, the
// slider's lightness) and the measure pane (places, samples, the list, the folder of CxF
// files, the names it refuses), and the rows' clicks that open them.
#include "channelPanesFixture.h"
#include "proofPanelSupport.h"

#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/HandyServices.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIElements.h"
#include "qor_overdraw/qorUIObjectControls.h"
#include "qor_overdraw/qorUIObjectListView.h"
#include "qor_overdraw/qor_uitext.h"
#include "server/qorPrintProcess.h"
#include "server/qorProofLink.h"
#include "server/qorServerPrefs.h"
#include "server/qorPermissions.h"
#include "server/qorViewerParams.h"
#include "support/glTestSupport.h"
#include "support/testSupport.h"
#include "viewer/panels/qorChannelsPanel.h"
#include "viewer/panels/qorEditColorArea.h"
#include "viewer/uiDescriptionSupport.h"
#include "viewer/panels/qorPanelsState.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace lumivane_test;

namespace {

// Set during static initialization, so the call has run before the first test's SetUp. Nothing
// reads the pointer, hence the attribute.
[[maybe_unused]] ::testing::Environment* const gFolders =
    viewertest::usePrivateFolders(viewertest::PrivateFolders::Display::drop);

// A curve whose outputs are the inputs plus `gain`, at the 18 fixed inputs.
std::string curveText(float gain)
{
    // The first fixed input is 1, so cell 0 of a grid filled from this curve shows 1 + gain, which
    // the tests use to tell curves apart. The cap matters at the upper end: input 100 with gain 3
    // stays 100.
    auto nodes = qorServerPrefs::makeDummyProcessDataArray();
    for (auto& node : nodes)
        node.output = std::min(node.input + gain, 100.0f);
    return qorPrintProcess::makeProcessDataString(nodes);
}

// Helpers for tests that drive the panes either by calling the viewer's handlers or by sending
// command text through run(). Rows 0 to 3 are the process inks, row 4 is "Gold 50 20 -10" and row
// 5 "Silver". The lookups answer null or "<absent>" for a missing object, so a test can report it.
class ChannelPanes : public viewertest::ChannelPanesFixture {
protected:
    std::string yOf(const std::shared_ptr<qorChannelsPanel>& panel, const char* id)
    {
        auto object = panel->findUIObject(id);
        // Box positions are kept as text, so callers compare with std::to_string; "<absent>" then
        // shows in the failure message instead of a null pointer being followed.
        return object ? object->mBox.mY : "<absent>";
    }
    bool shows(const std::shared_ptr<qorChannelsPanel>& panel, const char* id) { return panel->objectShows(id); }
    // k counts from 0 along the 18 fixed inputs. The answer is null if the grid or the field is
    // missing, so callers that can't be sure of the grid assert first.
    std::shared_ptr<qorUITextField> cell(const std::shared_ptr<qorChannelsPanel>& panel, int k)
    {
        auto grid = panel->findUIObjectRect("channelInfoFlexoCurve");
        return grid ? grid->findTextField("cellValue" + std::to_string(k)) : nullptr;
    }
    std::shared_ptr<qorUIObjectRadioControl> radio(const std::shared_ptr<qorChannelsPanel>& panel)
    {
        return std::dynamic_pointer_cast<qorUIObjectRadioControl>(panel->findUIObject("channelInfoProcess"));
    }
    // Runs a command through the channels panel's dispatcher; its answer.
    bool run(const std::string& command, const std::vector<std::string>& args = {})
    {
        ::testing::internal::CaptureStderr();
        // Google Test allows one capture of stderr at a time, so run() must not be called while a
        // test captures stderr itself; such tests call the viewer directly.
        const bool answer = viewer->channelsPanelCheck(command, args);
        ::testing::internal::GetCapturedStderr();
        return answer;
    }
    // Adds a stored process on the server's side, apart from the proof's own. The reference is to
    // the list's own element, so curves added or erased through it later are what the panel finds.
    // Giving it the proof's process name, "Press A", ties the two together.
    qorPrintProcess& adminProcess(const std::string& name)
    {
        auto& list = viewer->mViewerParams->serverPrefs.printProcesses;
        list.push_back(qorPrintProcess());
        list.back().changeTo(name, false, false);
        return list.back();
    }
};

// ---- the ink-characteristics pane ----

// Rows start at 121 and are 30 high: the pane under row r starts at 121 + 30 r + 32.
TEST_F(ChannelPanes, InkPaneOpensUnderItsRowWithTheGridOnlyForACustomCurve)
{
    auto panel = openPanel();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(panel->findUIObject("channelInfoHeader")) << "built hidden with the panel";
    EXPECT_FALSE(shows(panel, "channelInfoHeader"));
    EXPECT_EQ(panel->mOpenPaneRow, -1);

    // No custom curve: "Use Process Default", no grid, bar and buttons at y + 110 and y + 114.
    run("showChannelInfo", {"4"});
    // For row 4 this is 121 + 120 + 32 = 273, so without the grid the radio control is at 323, the
    // bar at 383 and both buttons at 387.
    const int y = 121 + 4 * 30 + 32;
    EXPECT_TRUE(shows(panel, "channelInfoHeader"));
    EXPECT_EQ(panel->mOpenPaneRow, 4);
    EXPECT_TRUE(panel->getChannelItemByIndex(4)->mSelected);
    EXPECT_EQ(radio(panel)->mSelection, 0);
    EXPECT_FALSE(shows(panel, "channelInfoFlexoCurve"));
    const std::vector<std::pair<const char*, int>> closed = {
        {"channelInfoHeader", y},     {"channelInfoProcess", y + 50}, {"channelInfoLow", y + 110},
        {"channelInfoSave", y + 114}, {"channelInfoCancel", y + 114},
    };
    for (const auto& [id, at] : closed)
        EXPECT_EQ(yOf(panel, id), std::to_string(at)) << id;

    // "Custom": the grid at y + 110, 132 high, the bar 2 below it, cells placed by n.
    viewer->channelInfoProcessSelected(ApplicationServices::translate("Custom"));
    EXPECT_TRUE(shows(panel, "channelInfoFlexoCurve"));
    EXPECT_EQ(yOf(panel, "channelInfoFlexoCurve"), std::to_string(y + 110));
    EXPECT_EQ(panel->findUIObject("channelInfoFlexoCurve")->mBox.mH, "132");
    // With the grid at 383 the bar moves to 383 + 132 + 2 = 517 and the buttons to 521, still 4
    // below the bar's top as in the closed form.
    EXPECT_EQ(yOf(panel, "channelInfoLow"), std::to_string(y + 110 + 132 + 2));
    EXPECT_EQ(yOf(panel, "channelInfoSave"), std::to_string(y + 110 + 132 + 6));
    auto grid = panel->findUIObjectRect("channelInfoFlexoCurve");
    // The cells stand six to a line, 74 apart across and 32 down: x = 28 + 74 * (n % 6), y = 34 +
    // 32 * (n / 6). Cell 17 is thus at 28 + 370 = 398 and 34 + 64 = 98. The four cases are the
    // ends of the first line, the start of the second and the last cell.
    const struct {
        int n;
        const char *x, *y, *label;
    } cells[] = {{0, "28", "34", "1"}, {5, "398", "34", "7"}, {6, "28", "66", "10"}, {17, "398", "98", "100"}};
    for (const auto& c : cells) {
        SCOPED_TRACE(c.n);
        auto value = grid->findTextField("cellValue" + std::to_string(c.n));
        auto label = grid->findTextField("cellLabel" + std::to_string(c.n));
        ASSERT_TRUE(value && label);
        EXPECT_EQ(label->text(), c.label);
        EXPECT_EQ(value->mBox.mX, c.x);
        EXPECT_EQ(value->mBox.mY, c.y);
        EXPECT_EQ(label->mBox.mY, c.y);
    }

    // A curve of its own opens on "Custom" with the grid.
    viewer->cancelChannelInfo();
    EXPECT_FALSE(shows(panel, "channelInfoHeader"));
    EXPECT_FALSE(panel->getChannelItemByIndex(4)->mSelected);
    proof->printProcess.mCurves["Gold 50 20 -10"] = curveText(3);
    run("showChannelInfo", {"4"});
    EXPECT_EQ(radio(panel)->mSelection, 1);
    EXPECT_TRUE(shows(panel, "channelInfoFlexoCurve"));
    // The first input 1 plus the gain of 3.
    EXPECT_EQ(cell(panel, 0)->text(), "4");

    // The info toggle of another row closes the pane.
    run("showChannelInfo", {"1"});
    EXPECT_FALSE(shows(panel, "channelInfoHeader"));
    EXPECT_EQ(panel->mOpenPaneRow, -1);
}

// The grid shows the process's curve of the channel, else the stored process's of the
// channel, of "Spots" for a spot channel, of "All".
TEST_F(ChannelPanes, InkPaneFillsTheGridFromTheFirstCurveFound)
{
    // Each source gets its own gain, so the first cell names the curve used: 3 for the proof's
    // own, 6 for the stored "Silver", 8 for "Spots" and 10 for "All".
    qorPrintProcess& stored = adminProcess("Press A");
    stored.mCurves["Silver"] = curveText(5);
    stored.mCurves["Spots"] = curveText(7);
    stored.mCurves["All"] = curveText(9);
    proof->printProcess.mCurves["Gold 50 20 -10"] = curveText(2);
    const struct {
        int row;
        const char* what;
        const char* firstOutput;
    } cases[] = {
        {4, "the image's own curve", "3"},
        {5, "the stored process's curve of the channel", "6"},
        {1, "a process channel falls back on All", "10"},
    };
    auto panel = openPanel();
    ASSERT_TRUE(panel);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        run("showChannelInfo", {std::to_string(c.row)});
        // Rows 5 and 1 have no curve in the proof's own process, so their pane opens on the
        // default and the grid has to be asked for.
        viewer->channelInfoProcessSelected(ApplicationServices::translate("Custom"));
        ASSERT_TRUE(cell(panel, 0));
        EXPECT_EQ(cell(panel, 0)->text(), c.firstOutput);
        // Closes the pane, so that the next case's command opens one instead of closing this one.
        viewer->cancelChannelInfo();
    }
    // Without a curve of the channel a spot takes "Spots".
    stored.mCurves.erase("Silver");
    run("showChannelInfo", {"5"});
    viewer->channelInfoProcessSelected(ApplicationServices::translate("Custom"));
    EXPECT_EQ(cell(panel, 0)->text(), "8");
}

TEST_F(ChannelPanes, InkPaneSavesTheTypedCurveOnlyOnSaveAndCancelChangesNothing)
{
    auto panel = openPanel();
    ASSERT_TRUE(panel);
    // Curves and opacities are keyed by the full channel name, with the numbers after the ink's
    // name.
    const std::string key = "Gold 50 20 -10";

    // "Custom" and SAVE: the 18 fixed inputs, whole typed outputs, 0 for text, 100 at most.
    run("showChannelInfo", {"4"});
    // The radio control and the command are set separately, so that both say "Custom" by the time
    // SAVE runs.
    radio(panel)->setSelected(1);
    run("channelInfoProcessSelected", {ApplicationServices::translate("Custom")});
    // Outputs are held to 0..100 and cut to whole numbers: 250 becomes 100 and 12.9 becomes 12.
    // Text without a number, and empty text, become 0 and are not refused.
    const struct {
        int cell;
        const char* typed;
        float stored;
    } typed[] = {{0, "250", 100}, {1, "abc", 0}, {2, "37", 37}, {3, "12.9", 12}, {17, "", 0}};
    // The handler takes the typed text in Base64, so each cell's text, even an empty one, has to
    // be encoded first.
    for (const auto& t : typed)
        run("flexoCurveCellEdited", {std::to_string(t.cell), Base64::encode(t.typed)});
    // An empty string means no curve of its own. Reading with [] gives that for a missing key as
    // well as for a cleared one, so the test does not tell the two apart.
    EXPECT_TRUE(proof->printProcess.mCurves[key].empty()) << "nothing changes before SAVE";
    EXPECT_TRUE(link->fieldNames().empty());
    run("saveChannelInfo");
    // The stored text is parsed back before comparing, which ties the test to the values and not
    // to how they are written. The sizes must match first, because the loops below index both
    // arrays.
    const auto nodes = qorPrintProcess::parseProcessDataString(proof->printProcess.mCurves[key]);
    const auto fixed = qorServerPrefs::makeDummyProcessDataArray();
    ASSERT_EQ(nodes.size(), fixed.size());
    for (size_t k = 0; k < nodes.size(); ++k)
        EXPECT_EQ(nodes[k].input, fixed[k].input) << k;
    for (const auto& t : typed)
        EXPECT_EQ(nodes[size_t(t.cell)].output, t.stored) << t.typed;
    EXPECT_EQ(nodes[4].output, 5) << "an untouched cell keeps what it showed";
    EXPECT_EQ(link->fieldNames(), std::vector<std::string>{"printProcesses"});
    EXPECT_FALSE(shows(panel, "channelInfoHeader"));
    EXPECT_EQ(panel->findTextField("printProcess")->text(),
              ApplicationServices::translate("Print Process:") + " " + proof->printProcess.getProcessName(true));
    // "(*)" shows in the process name once the proof has a curve of its own; it must be gone again
    // after the curve is cleared at the end.
    EXPECT_NE(panel->findTextField("printProcess")->text().find("(*)"), std::string::npos);

    // "Use Process Default" then CANCEL: the curve stays and nothing is sent.
    link->scripts.clear();
    const std::string kept = proof->printProcess.mCurves[key];
    // An opacity other than 1 is needed here: CANCEL must leave the 0.5, and the later SAVE must
    // visibly set it back to 1.
    proof->printProcess.mOpacities[key] = 0.5f;
    run("showChannelInfo", {"4"});
    radio(panel)->setSelected(0);
    run("channelInfoProcessSelected", {ApplicationServices::translate("Use Process Default")});
    EXPECT_FALSE(shows(panel, "channelInfoFlexoCurve"));
    run("cancelChannelInfo");
    EXPECT_EQ(proof->printProcess.mCurves[key], kept);
    EXPECT_EQ(proof->printProcess.mOpacities[key], 0.5f);
    EXPECT_TRUE(link->fieldNames().empty());

    // The same with SAVE clears the curve, sets opacity 1 and is sent.
    run("showChannelInfo", {"4"});
    radio(panel)->setSelected(0);
    run("channelInfoProcessSelected", {ApplicationServices::translate("Use Process Default")});
    run("saveChannelInfo");
    // The default is stored as an empty curve with full opacity, and the change is sent like a
    // custom curve, under the same field name.
    EXPECT_EQ(proof->printProcess.mCurves[key], "");
    EXPECT_EQ(proof->printProcess.mOpacities[key], 1.0f);
    EXPECT_EQ(link->fieldNames(), std::vector<std::string>{"printProcesses"});
    EXPECT_EQ(panel->findTextField("printProcess")->text().find("(*)"), std::string::npos);
}

TEST_F(ChannelPanes, InkPaneLockedSaveAndTheOtherPanesRefusal)
{
    for (bool locked : {false, true}) {
        // The lock is set before openPanel() because the buttons get their enabled state as the
        // panel is built. CANCEL stays enabled either way, so a pane can still be closed on a
        // locked proof.
        proof->locked = locked;
        auto panel = openPanel();
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->findUIObject("channelInfoSave")->isEnabled(), !locked);
        EXPECT_TRUE(panel->findUIObject("channelInfoCancel")->isEnabled());
    }
    // The loop ends with a locked proof, so it is unlocked and the panel built again before the
    // panes are tried against each other.
    proof->locked = false;
    auto panel = openPanel();

    // While the measure pane or the colour edit area shows, the ink pane does not open.
    run("showChannelMeasure", {"2"});
    // The measure pane must really be up; otherwise the ink pane staying closed would prove
    // nothing about the refusal.
    ASSERT_TRUE(shows(panel, "channelMeasureHeader"));
    run("showChannelInfo", {"4"});
    EXPECT_FALSE(shows(panel, "channelInfoHeader"));
    run("cancelChannelMeasure");
    run("showEditColor", {"2"});
    ASSERT_TRUE(panel->editColorAreaShows());
    run("showChannelInfo", {"4"});
    EXPECT_FALSE(shows(panel, "channelInfoHeader"));
    run("saveChannelEditColor");
    run("showChannelInfo", {"4"});
    // The command refused twice above now works, so the refusal lasted just as long as the other
    // pane.
    EXPECT_TRUE(shows(panel, "channelInfoHeader"));
    // And the measure pane does not open while the ink pane shows.
    run("showChannelMeasure", {"2"});
    EXPECT_FALSE(shows(panel, "channelMeasureHeader"));
}

// ---- the colour edit area ----

TEST_F(ChannelPanes, EditColorAreaShiftsTheRowsAndTogglesForAnyRow)
{
    auto panel = openPanel();
    ASSERT_TRUE(panel);
    ::testing::internal::CaptureStderr();
    // The area does not have to exist before this call. For row 0 nothing shifts, and the area
    // lies at 121 + 32 = 153, just under that row.
    viewer->showEditColor(0);
    auto area = std::dynamic_pointer_cast<qorEditColorArea>(panel->mEditColorArea);
    ASSERT_TRUE(area) << "made on first use from the group type the panel registers";
    EXPECT_TRUE(area->isVisible());
    EXPECT_EQ(panel->mRowShift, 0);
    EXPECT_EQ(viewer->mPanels->mEditColorPaneChannel, 0);
    EXPECT_EQ(area->mOffsetY, 153);

    // Another row's toggle closes; the next opens for it, row 3 in row 0's place.
    viewer->showEditColor(3);
    // While the area is open the call closes it whatever row it names, so moving to row 3 takes
    // two calls. In between the channel must be back at -1.
    EXPECT_FALSE(area->isVisible());
    EXPECT_EQ(viewer->mPanels->mEditColorPaneChannel, -1);
    viewer->showEditColor(3);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(area->isVisible());
    // Three rows of 30 are shifted up, -90, which puts row 3 where row 0 was. The area can
    // therefore stay at 153 for each row.
    EXPECT_EQ(panel->mRowShift, -90);
    EXPECT_EQ(area->mOffsetY, 153);
    // The log line gives the shift, the area's place and its place without the shift: 153 + 90 =
    // 243. The capture began before the first opening, so the text is searched for and not
    // compared whole.
    EXPECT_NE(log.find("OFFSET=-90 153 243\n"), std::string::npos) << log;

    // Closing brings the rows back; a later rebuild does not open the area again.
    viewer->saveChannelEditColor();
    EXPECT_EQ(panel->mRowShift, 0);
    viewer->createChannelsPanel();
    // createChannelsPanel() makes a new panel, so the earlier pointer would show the old one's
    // state. It has to be fetched again after each rebuild.
    auto rebuilt = viewer->getChannelsPanel();
    ASSERT_TRUE(rebuilt);
    EXPECT_FALSE(rebuilt->editColorAreaShows());

    // A rebuild while it is open opens it again for the row.
    ::testing::internal::CaptureStderr();
    viewer->showEditColor(2);
    viewer->createChannelsPanel();
    ::testing::internal::GetCapturedStderr();
    rebuilt = viewer->getChannelsPanel();
    EXPECT_TRUE(rebuilt->editColorAreaShows());
    // The row is kept in the viewer's mPanels and not in the panel, which is how a new panel knows
    // what to open. Closing sets it to -1, so the rebuild before this one opened nothing.
    EXPECT_EQ(viewer->mPanels->mEditColorPaneChannel, 2);
}

TEST_F(ChannelPanes, EditColorSaveKeepsAndCancelRestoresTheEditedRowOnly)
{
    auto panel = openPanel();
    ASSERT_TRUE(panel);
    const auto colourOf = [&](int row) { return panel->getChannelItemByIndex(row)->swatchColor(); };
    // Rows 0 and 3 start apart, so a close that repaints the wrong row shows.
    const qorVector4 start{0.1f, 0.7f, 0.3f, 1};
    // Differs from the start colour in both red and blue, the two channels compared below, so a
    // mix-up of rows can't pass by chance.
    const qorVector4 first{0.9f, 0.2f, 0.6f, 1};
    panel->getChannelItemByIndex(0)->changeColorSwatch(first);
    // Sends a pick as three byte values in text, 0 to 255, through the dispatcher, whose answer
    // for this command is false.
    const auto pick = [&](const char* r, const char* g, const char* b) {
        EXPECT_FALSE(run("selectedColorInAreaGroup", {r, g, b}));
    };

    const struct {
        const char* what;
        const char* close;
        bool keeps;
    } cases[] = {{"SAVE keeps the picked colour", "saveChannelEditColor", true},
                 {"CANCEL puts the start colour back", "cancelChannelEditColor", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The SAVE case leaves the row red, so each case sets the start colour again before
        // opening. It has to come first, because the colour at opening is what CANCEL goes back
        // to.
        panel->getChannelItemByIndex(3)->changeColorSwatch(start);
        viewer->showEditColor(3);
        pick("255", "0", "0");
        // Read before either button is pressed: a pick paints the row's swatch at once. SAVE
        // therefore just keeps that colour, while CANCEL has to undo it.
        const qorVector4 picked = colourOf(3);
        EXPECT_FLOAT_EQ(picked.x, 1);
        EXPECT_FLOAT_EQ(picked.y, 0);
        run(c.close);
        EXPECT_FALSE(panel->editColorAreaShows());
        const qorVector4 after = colourOf(3);
        EXPECT_FLOAT_EQ(after.x, c.keeps ? 1 : start.x);
        EXPECT_FLOAT_EQ(after.z, c.keeps ? 0 : start.z);
        // Row 0, where the area opened, keeps its own colour.
        EXPECT_FLOAT_EQ(colourOf(0).x, first.x);
        EXPECT_FLOAT_EQ(colourOf(0).z, first.z);
    }

    // A picked colour with alpha below 1 gives the swatch alpha 1; APPLY changes nothing.
    viewer->showEditColor(3);
    // The text form takes percentages, unlike the three byte values above. Its alpha of 40 percent
    // is dropped, so the swatch stays opaque.
    viewer->selectedColorInAreaGroup("rgba(100%,50%,0%,40%)");
    EXPECT_FLOAT_EQ(colourOf(3).w, 1);
    const qorVector4 before = colourOf(3);
    EXPECT_TRUE(run("applyChannelEditColor"));
    // APPLY does not close the area either; SAVE or CANCEL is still needed for that.
    EXPECT_TRUE(panel->editColorAreaShows());
    EXPECT_FLOAT_EQ(colourOf(3).y, before.y);
}

TEST_F(ChannelPanes, EditColorSliderFollowsTheLightnessAndHandlersNeedAPanel)
{
    auto panel = openPanel();
    ASSERT_TRUE(panel);
    ::testing::internal::CaptureStderr();
    // Lightness is the mean of the largest and smallest component: pure red gives (1 + 0) / 2 =
    // 0.5, the same as mid grey, and white gives 1.
    const struct {
        qorVector4 colour;
        float lightness;
    } cases[] = {{{0.5f, 0.5f, 0.5f, 1}, 0.5f}, {{1, 1, 1, 1}, 1.0f}, {{1, 0, 0, 1}, 0.5f}};
    for (const auto& c : cases) {
        // The swatch is painted before the area opens because the wheel, the slider and the start
        // colour are all set from it at that moment.
        panel->getChannelItemByIndex(1)->changeColorSwatch(c.colour);
        viewer->showEditColor(1);
        auto area = std::dynamic_pointer_cast<qorEditColorArea>(panel->mEditColorArea);
        ASSERT_TRUE(area);
        // The wheel reads the colour in bytes: mid grey is 127 of 255.
        EXPECT_NEAR(area->mL, c.lightness, 1.0 / 255);
        auto slider = area->findUIObject("LSlider");
        ASSERT_TRUE(slider);
        // The slider holds its value as text. It gets the same tolerance of one byte step as the
        // wheel: 127 / 255 is about 0.498, within 0.004 of 0.5.
        EXPECT_NEAR(std::atof(slider->getPropertyValue("value").c_str()), c.lightness, 1.0 / 255);
        // The start colour is kept as it was, not rounded to bytes; 0.498 in place of 0.5 would
        // fail here.
        EXPECT_FLOAT_EQ(area->mInitialColor.x, c.colour.x);
        // Closes the area, so that the next colour's call opens it anew.
        viewer->showEditColor(1);
    }
    ::testing::internal::GetCapturedStderr();

    // Without a channels panel nothing happens.
    viewer->removeGroup("channels");
    ASSERT_FALSE(viewer->getChannelsPanel());
    // Every command gets the argument "1", needed or not. The loop has no expectation of its own:
    // the handlers have to get through without a panel, and the check after it shows that none
    // recorded an open colour area.
    for (const char* command : {"saveChannelEditColor", "cancelChannelEditColor", "applyChannelEditColor",
                                "showEditColor", "showChannelMeasure", "showChannelInfo", "saveChannelInfo",
                                "cancelChannelInfo", "measureChannelMeasure", "cancelChannelMeasure"})
        run(command, {"1"});
    viewer->selectedColorInAreaGroup("rgb(1,2,3)");
    viewer->LSlider();
    EXPECT_EQ(viewer->mPanels->mEditColorPaneChannel, -1);
}

// ---- the measure pane ----

TEST_F(ChannelPanes, MeasurePanePlacesSamplesAndKeepsSixteen)
{
    auto panel = openPanel();
    ASSERT_TRUE(panel);
    run("showChannelMeasure", {"4"});
    // Row 4 again gives 273. The sensor list is at 301, the colour list at 331, the bar 100 below
    // that at 431 and the buttons at 435, so as in the ink pane they are 4 below the bar's top.
    const int y = 121 + 4 * 30 + 32;
    const std::vector<std::pair<const char*, int>> places = {
        {"channelMeasureHeader", y},
        {"channelMeasureOrigin", y},
        {"channelMeasureOriginBrowse", y},
        {"channelMeasureSwatch", y},
        {"sensorPluginsCombo4Measure", y + 28},
        {"channelMeasuredColorsList", y + 58},
        {"channelMeasureLow", y + 158},
        {"channelMeasureApply", y + 162},
        {"channelMeasureMeasure", y + 162},
        {"channelMeasureCancel", y + 162},
    };
    for (const auto& [id, at] : places) {
        EXPECT_EQ(yOf(panel, id), std::to_string(at)) << id;
        EXPECT_TRUE(shows(panel, id)) << id;
    }
    EXPECT_EQ(viewer->mPanels->mMeasurePaneChannel, 4);
    // There is nothing to apply until a colour has been measured; the button is checked again
    // after the presses.
    EXPECT_FALSE(panel->findUIObject("channelMeasureApply")->isEnabled());

    // Four presses: the samples in turn, each first, named and reported as a sample.
    const std::vector<qorVector4> samples = {{166 / 255.0f, 1 / 255.0f, 16 / 255.0f, 1},
                                             {88 / 255.0f, 50 / 255.0f, 145 / 255.0f, 1},
                                             {1 / 255.0f, 124 / 255.0f, 190 / 255.0f, 1}};
    // Collects which of the three samples each press gave. A colour that matches none adds
    // nothing, so the size check after the loop catches it.
    std::vector<int> turns;
    for (int press = 0; press < 4; ++press) {
        run("measureChannelMeasure");
        ASSERT_FALSE(panel->mMeasuredColors.empty());
        // New entries go to the front. The reference is used within this press only, because the
        // next one inserts before it.
        const measuredColor& newest = panel->mMeasuredColors.front();
        EXPECT_EQ(newest.name.rfind("CSS-110 sample (", 0), 0u) << newest.name;
        // 31 values, as many as 400 to 700 nm in steps of 10 gives.
        EXPECT_EQ(newest.spectrum.size(), 31u);
        auto list = std::dynamic_pointer_cast<qorUIObjectListView>(panel->findUIObject("channelMeasuredColorsList"));
        ASSERT_TRUE(list);
        auto chosen = list->getSelectedItem();
        ASSERT_TRUE(chosen) << "the newest entry is selected";
        EXPECT_EQ(chosen->getText(), newest.name);
        for (int s = 0; s < 3; ++s)
            if (std::abs(newest.color.x - samples[s].x) < 1e-6 && std::abs(newest.color.z - samples[s].z) < 1e-6)
                turns.push_back(s);
    }
    ASSERT_EQ(turns.size(), 4u);
    // Only the order is checked, not the first sample: 2, 0, 1, 2 passes as well as 0, 1, 2, 0.
    // The fourth press shows the return to the first.
    for (size_t k = 1; k < turns.size(); ++k)
        EXPECT_EQ(turns[k], (turns[k - 1] + 1) % 3);
    EXPECT_TRUE(panel->findUIObject("channelMeasureApply")->isEnabled());
    auto header = panel->findUIObjectRect("channelMeasureHeader");
    auto status = header->findTextField("measureStatusLabel");
    EXPECT_EQ(status->text(), ApplicationServices::translate("Sample data, no instrument reading"));
    // The status has to say that these are samples; a text that begins with "success" would pass
    // them off as a reading.
    EXPECT_FALSE(status->text().rfind("success", 0) == 0);
    EXPECT_EQ(header->findTextField("lastMeasuredLabel")->text(), panel->mLastMeasured);

    // The list keeps the newest 16; a name stored again replaces its entry.
    for (int k = 0; k < 20; ++k)
        panel->storeMeasuredColor("Ink " + std::to_string(k), {0.1f, 0.2f, 0.3f, 1}, std::vector<float>(31, 1));
    // Twenty names on top of the four samples leave "Ink 4" to "Ink 19"; the oldest entries drop
    // off the end.
    EXPECT_EQ(panel->mMeasuredColors.size(), 16u);
    EXPECT_EQ(panel->mMeasuredColors.front().name, "Ink 19");
    // "Ink 10" is still among the 16, so this replaces it: the old entry goes, the new one is put
    // in front and the count stays at 16.
    panel->storeMeasuredColor("Ink 10", {1, 0, 0, 1}, {});
    EXPECT_EQ(panel->mMeasuredColors.size(), 16u);
    EXPECT_EQ(panel->mMeasuredColors.front().name, "Ink 10");
    EXPECT_EQ(std::count_if(panel->mMeasuredColors.begin(), panel->mMeasuredColors.end(),
                            [](const measuredColor& m) { return m.name == "Ink 10"; }),
              1);
    // The colon becomes a space as the name is stored. A time stamp therefore ends up as "10 22
    // 33", the form that getOriginalMeasuredChannelName() takes off again.
    panel->storeMeasuredColor("a:b", {1, 0, 0, 1}, {});
    EXPECT_EQ(panel->mMeasuredColors.front().name, "a b");

    // CANCEL closes; CANCEL again with no pane open only clears the status and the marks.
    run("cancelChannelMeasure");
    EXPECT_FALSE(shows(panel, "channelMeasureHeader"));
    EXPECT_EQ(viewer->mPanels->mMeasurePaneChannel, -1);
    EXPECT_FALSE(panel->getChannelItemByIndex(4)->mSelected);
    // The mark is set by hand with no pane open, to show that CANCEL clears marks on rows other
    // than the pane's last one.
    panel->getChannelItemByIndex(2)->mSelected = true;
    run("cancelChannelMeasure");
    EXPECT_EQ(status->text(), "");
    EXPECT_FALSE(panel->getChannelItemByIndex(2)->mSelected);
}

// Needs no viewer or panel: the name and folder functions are static, so plain strings go in and
// out.
TEST(MeasuredColors, NamesStampsColourTextAndRefusedFolders)
{
    measuredColor colour;
    colour.color = {1, 0.5f, 0, 1};
    EXPECT_EQ(colour.makeRGBString(), "rgba(100%,50%,0%,100%)");
    EXPECT_EQ(qorChannelsPanel::makeMeasuredChannelName("Gold", "2021-05-04 10:22:33"), "Gold (2021-05-04 10:22:33)");

    // Only a stamp with spaces in the time is cut off, together with the blanks and tabs before
    // it. Other text in brackets, and a stamp that still has its colons, belong to the name. A
    // name that is nothing but a stamp leaves an empty base.
    const struct {
        const char *name, *base;
    } bases[] = {
        {"Gold (2021-05-04 10 22 33)", "Gold"},
        {"Gold \t (2021-05-04 10 22 33)", "Gold"},
        {"Gold (matt)", "Gold (matt)"},
        {"Gold (2021-05-04 10:22:33)", "Gold (2021-05-04 10:22:33)"},
        {"Gold", "Gold"},
        {"(2021-05-04 10 22 33)", ""},
    };
    for (const auto& c : bases)
        EXPECT_EQ(qorChannelsPanel::getOriginalMeasuredChannelName(c.name), c.base) << c.name;

    // A server's channel name names a folder below "measured_colors", never another one.
    const std::string root = commonFolders::getUserTmpPath("measured_colors", false);
    // A null folder stands for a refusal, which is an empty path. Names with a slash or dots that
    // lead upwards are refused whole and not shortened; the bare stamp is refused because its base
    // is empty.
    const struct {
        const char *name, *folder;
    } folders[] = {
        {"Gold (2021-05-04 10 22 33)", "Gold/"},
        {"PANTONE 185 C", "PANTONE 185 C/"},
        {"", nullptr},
        {"../../etc", nullptr},
        {"a/b", nullptr},
        {"..", nullptr},
        {"(2021-05-04 10 22 33)", nullptr},
    };
    // An accepted folder ends in "/", which the CxF test relies on when it appends file names
    // directly.
    for (const auto& c : folders)
        EXPECT_EQ(qorChannelsPanel::measuredColorsFolder(c.name), c.folder ? root + c.folder : "") << c.name;
}

// The folder of a channel: CxF files by their lower-cased extension, each ink's full tint
// on paper, an unreadable file only reported, a missing folder made.
TEST_F(ChannelPanes, MeasuredColorsAreReadFromTheChannelsFolder)
{
    // The colour engine works with the default display profile: an sRGB one here.
    TempDir resources;
    const std::string savedResources = commonFolders::customCalibratorResourcesPath;
    // The path is a global that the whole process reads. It must point at the temporary folder
    // before the panel asks for a colour conversion.
    commonFolders::customCalibratorResourcesPath = resources.path().string();
    std::filesystem::create_directories(resources.path() / "Support/Profiles");
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    ASSERT_TRUE(cmsSaveProfileToFile(srgb, (resources.path() / "Support/Profiles/DefaultDisplayProfile.icc").c_str()));
    cmsCloseProfile(srgb);
    // Puts the path back however the test ends, also on a failed ASSERT or a skip. It is declared
    // after the temporary folder and so destroyed before it: the global no longer names the folder
    // when that is removed.
    struct Restore {
        std::string saved;
        ~Restore() { commonFolders::customCalibratorResourcesPath = saved; }
    } restore{savedResources};

    auto panel = openPanel();
    ASSERT_TRUE(panel);
    const std::string folder = qorChannelsPanel::measuredColorsFolder("Silver");
    std::error_code error;
    // Clears what an earlier run may have left, so that the first call finds no folder. The error
    // code form does not throw, whatever the state of the folder.
    std::filesystem::remove_all(folder, error);
    ::testing::internal::CaptureStderr();
    panel->populateMeasuredColorListForChannel("Silver");
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(std::filesystem::is_directory(folder)) << "a missing folder is made";
    EXPECT_TRUE(panel->mMeasuredColors.empty());

    // Builds a small CxF document with two objects of the same spectrum: the paper at tint 0 and
    // the ink at the given tint. Only an ink measured at 100 is to be listed, under the object's
    // name and not the ink's.
    const auto ink = [](const std::string& inkName, const std::string& solidName, int tint) {
        std::string values;
        // 31 reflectances from 0.2 to 0.2 + 30 * 0.02 = 0.8, separated by spaces; the ends are
        // checked against the spectrum read back.
        for (int i = 0; i < 31; ++i)
            values += (i ? " " : "") + std::to_string(0.2 + 0.02 * i);
        const auto object = [&](const std::string& id, const std::string& name) {
            return "<cc:Object ObjectType='Standard' Name='" + name + "' Id='" + id +
                   "'><cc:ColorValues><cc:ReflectanceSpectrum ColorSpecification='cs1'>" + values +
                   "</cc:ReflectanceSpectrum></cc:ColorValues></cc:Object>";
        };
        return "<?xml version='1.0' encoding='UTF-8'?><cc:CxF xmlns:cc='http://colorexchangeformat.com/CxF3-core'>"
               "<cc:Resources><cc:ObjectCollection>" +
               object("paper", "Paper") + object("solid", solidName) +
               "</cc:ObjectCollection><cc:ColorSpecificationCollection><cc:ColorSpecification Id='cs1'>"
               "<cc:TristimulusSpec><cc:Illuminant>D50</cc:Illuminant><cc:Observer>2_Degree</cc:Observer>"
               "</cc:TristimulusSpec><cc:MeasurementSpec><cc:MeasurementType>Spectrum_Reflectance"
               "</cc:MeasurementType><cc:WavelengthRange StartWL='400' Increment='10'/></cc:MeasurementSpec>"
               "</cc:ColorSpecification></cc:ColorSpecificationCollection></cc:Resources><cc:CustomResources>"
               "<sic:SpotInkCharacterisation xmlns:sic='http://colorexchangeformat.com/CxF3-SpotInkCharacterisation' "
               "SpotInkName='" +
               inkName +
               "'><sic:MeasurementSet Background='Substrate'><sic:Measurement TintLevel='0' ObjectRef='paper'/>"
               "<sic:Measurement TintLevel='" +
               std::to_string(tint) +
               "' ObjectRef='solid'/></sic:MeasurementSet></sic:SpotInkCharacterisation></cc:CustomResources>"
               "</cc:CxF>\n";
    };
    const auto write = [&](const std::string& name, const std::string& text) {
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // before the panel reads it.
        std::ofstream(folder + name, std::ios::binary) << text;
    };
    // Just this file passes on all counts. lower.cxf has the right extension but only half a tint;
    // the next two hold a full tint under the wrong extension; the last has the right extension
    // and can't be parsed.
    write("upper.CXF", ink("Silver", "Silver solid", 100));
    write("lower.cxf", ink("Silver", "Silver light", 50));
    write("old.cxf.bak", ink("Silver", "Silver old", 100));
    write("notes.txt", ink("Silver", "Silver text", 100));
    write("broken.cxf", "not a colour file");

    ::testing::internal::CaptureStderr();
    // The stamped name leads to the same folder as plain "Silver", because the stamp is taken off
    // before the folder is chosen.
    panel->populateMeasuredColorListForChannel("Silver (2021-05-04 10 22 33)");
    const std::string log = ::testing::internal::GetCapturedStderr();
    std::vector<std::string> names;
    for (const auto& m : panel->mMeasuredColors)
        names.push_back(m.name);
    // An empty list alone does not justify the skip. If the log has the failure line, the files
    // were being read, and the empty list goes on to fail the next check.
    if (names.empty() && log.find("Failed reading CxF file:") == std::string::npos)
        LUMIVANE_SKIP_UNLESS_CI() << "no colour engine for the default display profile";
    EXPECT_EQ(names, std::vector<std::string>{"Silver solid"}) << "only full tints of .cxf files, any case";
    EXPECT_NE(log.find("Failed reading CxF file:" + folder + "broken.cxf\n"), std::string::npos) << log;
    // Stops here unless there is exactly one entry, since front() must not be called on an empty
    // list.
    ASSERT_EQ(panel->mMeasuredColors.size(), 1u);
    const measuredColor& solid = panel->mMeasuredColors.front();
    ASSERT_EQ(solid.spectrum.size(), 31u);
    EXPECT_NEAR(solid.spectrum[0], 0.2, 1e-6);
    EXPECT_NEAR(solid.spectrum[30], 0.8, 1e-6);
    EXPECT_FLOAT_EQ(solid.color.w, 1);
    // The channel's folder lies outside the temporary resources folder, so it has to be removed
    // separately.
    std::filesystem::remove_all(folder, error);
}

// ---- the rows' clicks ----

TEST_F(ChannelPanes, RowClicksAskForThePanes)
{
    auto panel = openPanel();
    ASSERT_TRUE(panel);
    auto master = viewer->layerMaster();
    ASSERT_TRUE(master);
    auto row = panel->getChannelItemByIndex(4);
    ASSERT_TRUE(row && row->mSwatch);
    qorRect parent = panel->qorUIGroup::getRect();
    // Nothing has been painted, so the boxes are worked out by hand from the outside in: the
    // panel's group, the row within it, then the swatch and the name within the row. In another
    // order the inner boxes would be placed against a stale row.
    row->updateBox(parent, true);
    qorRect rowRect = row->getRect(false);
    row->mSwatch->updateBox(rowRect, false);
    if (auto field = row->findTextField("name"))
        field->updateBox(rowRect, false);
    const qorRect swatch = row->mSwatch->getRect();
    auto name = row->findTextField("name");
    ASSERT_TRUE(name);
    const qorRect nameRect = name->getRect();
    // Makes a click point at the middle of a box, well away from its edges, where rounding could
    // move it into the neighbour.
    const auto at = [&](const qorRect& r) {
        return qorTransformVector(static_cast<float>((r.left + r.right) / 2),
                                  static_cast<float>((r.top + r.bottom) / 2), false, false, master);
    };
    // Runs one click on an emptied queue and gives back what it asked for, keeping the text after
    // the last "~" of each entry. The commands are only queued, so no pane opens and the row keeps
    // its place for the next click.
    const auto queuedAfter = [&](const std::function<void()>& act) {
        master->clearDelayedActions();
        act();
        std::vector<std::string> out;
        for (const auto& action : master->queuedActions())
            out.push_back(action.substr(action.rfind('~') + 1));
        return out;
    };
    EXPECT_EQ(queuedAfter([&] { row->onClick(at(swatch), true); }), std::vector<std::string>{"showEditColor(4)"});
    EXPECT_EQ(queuedAfter([&] { row->onClick(at(nameRect), true); }), std::vector<std::string>{"showChannelInfo(4)"});
    EXPECT_EQ(queuedAfter([&] { row->mouseRightPressed(true, at(swatch)); }),
              std::vector<std::string>{"showChannelMeasure(4)"});
    // A right click opens a pane from the swatch only; on the name it must queue nothing at all.
    EXPECT_TRUE(queuedAfter([&] { row->mouseRightPressed(true, at(nameRect)); }).empty());
}

// The spot-library picker below the rows moves clear of the pane that opens, on the
// screen: below the ink pane's bar, the measure pane's bar and the colour edit area.
TEST_F(ChannelPanes, ThePickerMovesBelowTheOpenPane)
{
    constexpr int kWidth = 800, kHeight = 900;
    // The context is declared first so that it outlives the painting below; the picker's place is
    // read from boxes as painted.
    EglOffscreenContext ctx{kWidth, kHeight};
    if (!ctx.ok())
        LUMIVANE_SKIP_UNLESS_CI() << "no offscreen GL context: " << ctx.error();
    auto master = viewer->layerMaster();
    viewertest::overlayOverView(*viewer, *master, kWidth, kHeight);
    // The height is the third value and the width the fourth.
    viewer->mViewRect = {0, 0, double(kHeight), double(kWidth)};
    // The permission is given before the panel is opened, so that it is in force while the panel
    // and its picker are built.
    viewer->mViewerParams->permissions.slots[qorPermissions::kEditSourceProfile] = true;
    auto panel = openPanel();
    ASSERT_TRUE(panel);
    panel->createPantoneLibObjects(0);
    panel->onPaintOpenGLContext();
    auto bar = panel->findUIObjectRect("resizePantone");
    ASSERT_TRUE(bar);
    ::testing::internal::CaptureStderr();
    // The colour edit area has no named bar at its lower end, so its null entry makes the test
    // take the bottom of the whole area.
    const struct {
        const char *open, *close, *lowest;
    } panes[] = {{"showChannelInfo", "cancelChannelInfo", "channelInfoLow"},
                 {"showChannelMeasure", "cancelChannelMeasure", "channelMeasureLow"},
                 {"showEditColor", "saveChannelEditColor", nullptr}};
    for (const auto& pane : panes) {
        SCOPED_TRACE(pane.open);
        // Drops the split left by the previous pane; otherwise a bar already pushed low enough
        // could pass without having moved for this one.
        viewer->mPanels->mPantoneSplit = -1;
        // Called directly and not through run(), since stderr is already being captured for the
        // whole loop.
        viewer->channelsPanelCheck(pane.open, {"4"});
        // The bar moves as the panel is painted, so its box is out of date until this has run with
        // the pane open.
        panel->onPaintOpenGLContext();
        const double bottom = pane.lowest ? panel->findUIObjectRect(pane.lowest)->getRect(false).bottom
                                          : panel->mEditColorArea->getRect().bottom;
        const qorRect r = bar->getRect(false);
        // Screen positions grow downwards, so the bar's middle must be at or past the pane's lower
        // edge.
        EXPECT_GE((r.top + r.bottom) / 2, bottom) << "the picker's bar lies over the pane";
        // The panes refuse to open beside one another, so each is closed before the next case.
        viewer->channelsPanelCheck(pane.close, {});
    }
    ::testing::internal::GetCapturedStderr();
}

} // namespace
