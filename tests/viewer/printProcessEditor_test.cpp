// The print-process editor in a live overlay without painting: the process combo by rights
// and process, the commit of a chosen process, the curve editor's opening, channel list and
// change propagation, its channel commands, its node dragging and read-outs, and the
// management of the company's processes (duplicate, delete, rename, save, cancel).
#include "proofPanelSupport.h"

#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "qor_overdraw/qorUIObjectListItem.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_uitext.h"
#include "server/DODizIdivaviv.h"
#include "server/qorPrintProcess.h"
#include "server/qorProofLink.h"
#include "server/qorServerPrefs.h"
#include "support/testSupport.h"
#include "viewer/panels/qorInfoPanel.h"
#include "viewer/printing/printProcessEditor.h"
#include "viewer/printing/qorSplineEditorDialog.h"
#include "viewer/printing/qorPrintingState.h"

#include "qor_overdraw/qorUIImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Nothing reads the pointer; the call in its initializer is what matters, which is why it is
// marked maybe_unused.
[[maybe_unused]] ::testing::Environment* const gFolders =
    viewertest::usePrivateFolders(viewertest::PrivateFolders::Display::drop);

// Builds the text in which a process keeps a curve, from pairs of input and output in percent,
// input first: {50, 60} is the node that turns 50 into 60. It goes through the same serializer as
// the process class, so the tests can compare curves as plain strings.
std::string curveOf(std::initializer_list<std::pair<float, float>> nodes)
{
    std::vector<qorFlexoEntry> list;
    for (const auto& [in, out] : nodes)
        list.push_back({in, out});
    return qorPrintProcess::makeProcessDataString(list);
}

// The text "All" must hold after a whole process is reset. The channel command test also checks
// that its lookup table maps each entry to itself.
const std::string kIdentity = qorPrintProcess::makeProcessDataString(qorServerPrefs::makeProcessGravureArray());

// One image on a proof that uses "Press A". Two copies of that process matter throughout: the
// stored one in the server preferences and the image's own in proof->printProcess. Edits reach the
// image's copy first and the stored one on saving, and many tests check which of the two has
// changed.
class ProcessEditor : public viewertest::ViewerImages {
protected:
    void SetUp() override
    {
        ViewerImages::SetUp();
        // A fatal failure inside a helper only leaves the helper, so the macro is needed to stop
        // the set-up here too.
        ASSERT_NO_FATAL_FAILURE(viewertest::enableOverlay(*viewer));
        img = item(11, 0, 0);
        select(img);
        cmyk(img, {"PANTONE 185 C"});
        proof = params->images[0];
        // The recording link keeps the scripts sent to the page, so a test can look for the update
        // that a commit sends.
        proof->instance = link;
        // The right to edit processes. The combo test switches it off and then expects a disabled
        // combo without edit or new entries and without a menu.
        params->permissions.slots[26] = true;
        // The process that "_ProjectDefault_" stands for, and the one an image falls back to when
        // its own process is deleted.
        params->defaultPrintProcess = "Flexo/InkJet";
        params->serverPrefs.initPrintProcesses("");
        qorPrintProcess press;
        press.mName = "Press A";
        // "C" differs from "All" at input 50 (70 against 60), so a test can tell a channel's own
        // curve from its reference. M, Y, K and the spot get no curve and must fall back.
        press.mCurves["All"] = curveOf({{0, 0}, {50, 60}, {100, 100}});
        press.mCurves["C"] = curveOf({{0, 0}, {50, 70}, {100, 100}});
        // Only C gets an opacity; a channel without an entry reads back as 1.
        press.mOpacities["C"] = 0.5f;
        params->serverPrefs.addPrintProcess(press, "Press A");
        // The viewer's process commands take no image argument; this is the image they work on.
        viewer->mCurrentProofImage = proof;
        // A copy by value: changing the image's process from here on leaves the stored "Press A"
        // as it is.
        proof->printProcess = press;
    }
    void TearDown() override
    {
        // Many tests end with the editor still open, so it is closed here before the base class
        // takes the viewer down. Some tests have closed it already; the call must also work with
        // no editor up.
        viewer->freeSplineEditor();
        viewer->removeGroup("infos");
        ViewerImages::TearDown();
    }
    // Gives the image the four process colours followed by the given spots. The lists are assigned
    // anew, so a second call replaces the spots of the first. The profile names only the process
    // colours, at indices 0 to 3, which are their places at the head of the channel names.
    static void cmyk(const std::shared_ptr<qorImg>& i, const std::vector<std::string>& spots, bool cmykData = true)
    {
        i->mChannelNames = {"Cyan", "Magenta", "Yellow", "Black"};
        i->mChannelNames.insert(i->mChannelNames.end(), spots.begin(), spots.end());
        i->mProfileChannelNames = {"Cyan", "Magenta", "Yellow", "Black"};
        i->mProfileChannelIndices = {0, 1, 2, 3};
        i->mHasCMYKData = cmykData;
    }
    // Looks the combo up afresh on each call, since removing and reopening the panel makes an
    // earlier pointer stale. Null when the panel is not up or has no such combo.
    std::shared_ptr<qorUIObjectComboBox> combo()
    {
        auto panel = viewer->getInfoPanel();
        return panel ? std::dynamic_pointer_cast<qorUIObjectComboBox>(panel->findUIObject("printProcessesCombo"))
                     : nullptr;
    }
    std::shared_ptr<qorSplineEditorDialog> openEditor()
    {
        viewer->mPrinting->mFlexoNewProcess = false;
        viewer->showEditPrintProcess(false);
        auto editor = viewer->findSplineEditor();
        // ASSERT_TRUE cannot be used in a function that returns a value, so this only records the
        // failure; callers must test the pointer before using it.
        EXPECT_TRUE(editor);
        return editor;
    }
    // The curve of every channel edited in the open editor and applied to the process, not
    // saved; the curve's text.
    std::string applyUnsavedEdit(qorSplineEditorDialog& editor)
    {
        viewer->flexoEditorChannelsSelectionChanged("All", false);
        // Only the outputs are replaced; the inputs stay those of the shown curve. The returned
        // text is therefore right only for an "All" curve with nodes at 0, 50 and 100, as "Press
        // A" and its copies have.
        editor.mValues = {0, 10, 100};
        viewer->applyFlexoCurve(false);
        return curveOf({{0, 0}, {50, 10}, {100, 100}});
    }
    // The channel list's rows: text and decoded key.
    std::vector<std::pair<std::string, std::string>> channelRows(const std::shared_ptr<qorSplineEditorDialog>& e)
    {
        std::vector<std::pair<std::string, std::string>> out;
        // If the list is not found the result stays empty, and the caller's comparison with the
        // expected rows fails.
        auto list = std::dynamic_pointer_cast<qorUIObjectListView>(e->findUIObject("channelsSelection"));
        if (list)
            for (const auto& row : list->mItems)
                out.emplace_back(row->getText(), Base64::decode(row->getData()));
        return out;
    }
    // The names in the order of the stored list, which is also the order the combo must show them
    // in.
    std::vector<std::string> storedNames() const
    {
        std::vector<std::string> out;
        for (const auto& p : params->serverPrefs.printProcesses)
            out.push_back(p.mName);
        return out;
    }
    // Whether the channel's row shows the changed mark (white text; grey when unmarked).
    bool rowMarked(const std::shared_ptr<qorSplineEditorDialog>& e, const std::string& key)
    {
        auto list = std::dynamic_pointer_cast<qorUIObjectListView>(e->findUIObject("channelsSelection"));
        if (list)
            for (const auto& row : list->mItems)
                if (Base64::decode(row->getData()) == key && row->mTextField)
                    return row->mTextField->mColor.x == 1.0f;
        // A row that is not found is a failure of its own; the plain false alone would satisfy a
        // caller that expects an unmarked row.
        ADD_FAILURE() << "no row " << key;
        return false;
    }
    bool objectEnabled(const std::shared_ptr<qorUIGroup>& group, const std::string& id)
    {
        return group->getObjectProperty(id, "enabled") == "true";
    }

    std::shared_ptr<qorImg> img;
    // The proof's record of img, which carries the process. A proof update can put another record
    // in its place, so it has to be looked up again afterwards.
    std::shared_ptr<qorProofImage> proof;
    std::shared_ptr<viewertest::RecordingLink> link = std::make_shared<viewertest::RecordingLink>();
};

// ---- the combo and its menu ----

TEST_F(ProcessEditor, ComboItemsStateAndMenuByRightsAndProcess)
{
    struct Case {
        const char* what;
        bool edit;
        std::string process;
        // expected
        std::vector<std::string> tail; // the data after the stored processes
        bool enabled;
        std::vector<std::string> menu; // actions' commands; empty: no menu
    } cases[] = {
        {"no right: the processes only, disabled, no menu", false, "Press A", {}, false, {}},
        {"read-only process: new only, duplicate only",
         true,
         "Offset/Gravure",
         {"", "New Process..."},
         true,
         {"duplicateFlexoProcess"}},
        {"own process: edit and new, all three entries",
         true,
         "Press A",
         {"", "Edit Process...", "New Process..."},
         true,
         {"duplicateFlexoProcess", "editFlexoProcess", "deleteFlexoProcess"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        params->permissions.slots[26] = c.edit;
        proof->printProcess.changeTo(c.process, false, qorServerPrefs::isProcessReadOnly(c.process));
        // The panel is taken away and opened again so that the combo is filled with this case's
        // right and process.
        viewer->removeGroup("infos");
        viewer->togglePanel("infos", true);
        auto box = combo();
        ASSERT_TRUE(box);
        std::vector<std::string> data;
        for (const auto& row : box->mItems)
            data.push_back(Base64::decode(row->getData()));
        // The default entry comes first, then a row without data, the stored processes and the
        // case's tail. For "Press A" that makes eight rows: two, then Offset/Gravure, Flexo/InkJet
        // and Press A, then an empty one, edit and new.
        std::vector<std::string> expected{"_ProjectDefault_", ""};
        for (const auto& name : storedNames())
            expected.push_back(name);
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(data, expected);
        EXPECT_EQ(box->getItem(0)->getText(), "Flexo/InkJet (Default)");
        EXPECT_EQ(box->mEnabled, c.enabled);
        // A disabled combo shows the process name through this separate text; an enabled one
        // leaves it empty and shows its selected row.
        EXPECT_EQ(box->mSelectionTextOnDisabled, c.enabled ? "" : c.process);
        EXPECT_EQ(Base64::decode(box->getSelectedItem()->getData()), c.process);

        box->createContextMenu(40, 50);
        auto menu = viewer->ui()->mContextMenuGroup;
        std::vector<std::string> commands;
        // Objects that are not rectangles, and rectangles without a click action, are passed over,
        // so only the entries that do something are collected.
        if (menu)
            for (const auto& object : menu->objects())
                if (auto rect = std::dynamic_pointer_cast<qorUIObjectRect>(object); rect && !rect->mOnClick.empty()) {
                    // An action reads like "editFlexoProcess(...)". The part before the first
                    // bracket is the command; the whole text is then rebuilt from it to check that
                    // the argument is the encoded name of this case's process.
                    commands.push_back(rect->mOnClick.substr(0, rect->mOnClick.find('(')));
                    EXPECT_EQ(rect->mOnClick, commands.back() + "(" + Base64::encode(c.process) + ")");
                }
        EXPECT_EQ(commands, c.menu);
        // The menu group would otherwise stay up and be taken for the menu of the next case, or
        // for one opened by the check after the loop.
        viewer->closeContextMenu();
    }
    // A right click with nothing selected opens nothing and is not taken.
    auto box = combo();
    box->unselectAll();
    box->mSelectedIndex = -1;
    EXPECT_FALSE(manageProcessContextMenu(box, true, 10, 10));
    EXPECT_FALSE(viewer->ui()->mContextMenuGroup);
    // Without a right click the answer is true even with nothing selected, so the result does not
    // tell whether a process is selected.
    EXPECT_TRUE(manageProcessContextMenu(box, false, 0, 0));
}

TEST_F(ProcessEditor, CommitOfTheDefaultEntryAndOfAnotherProcessKeepsTheStoredOpacities)
{
    // This points at the stored entry itself. Setting M's opacity below changes the list and not
    // the image, so the value can reach the image only through the commit.
    qorPrintProcess* flexo = params->serverPrefs.getAdminProcess("Flexo/InkJet");
    ASSERT_TRUE(flexo);
    flexo->mOpacities["M"] = 0.25f;
    // Starting from the ready state makes the step back to 12 visible as the work of the commit.
    img->mSetupState = qorImg::kSetupReady;
    viewer->commitPrintProcess("_ProjectDefault_", true);
    const qorPrintProcess& p = proof->printProcess;
    EXPECT_TRUE(p.mIsDefault);
    EXPECT_EQ(p.mName, "Flexo/InkJet");
    EXPECT_EQ(p.mCurves.at("All"), flexo->mCurves.at("All"));
    EXPECT_FLOAT_EQ(p.getOpacity4Channel("M"), 0.25f) << "the stored opacity, not 1";
    EXPECT_EQ(img->mSetupState, 12) << "rendered again through the print-process step";
    ASSERT_FALSE(link->scripts.empty());
    EXPECT_NE(link->scripts.back().find("updateProofImage"), std::string::npos);

    // Going on to a second process shows that nothing of the first stays behind: M had 0.25 from
    // Flexo/InkJet and must be back at 1, while C takes the 0.5 stored with "Press A".
    viewer->commitPrintProcess("Press A", false);
    EXPECT_FALSE(proof->printProcess.mIsDefault);
    EXPECT_FLOAT_EQ(proof->printProcess.getOpacity4Channel("C"), 0.5f);
    EXPECT_FLOAT_EQ(proof->printProcess.getOpacity4Channel("M"), 1.0f);
}

// ---- opening, the channel list and propagation ----

TEST_F(ProcessEditor, ChannelListsFollowTheImagesChannels)
{
    struct Case {
        const char* what;
        std::vector<std::string> spots;
        bool cmykData;
        // Text and key of each row. Process colours are keyed by one letter, spots by their full
        // name, and the header row has the key "Spots", which is also the name of the spots'
        // reference curve.
        std::vector<std::pair<std::string, std::string>> rows;
    } cases[] = {
        {"CMYK with two spots: the header once",
         {"PANTONE 185 C", "Varnish"},
         true,
         {{"All channels", "All"},
          {"Cyan", "C"},
          {"Magenta", "M"},
          {"Yellow", "Y"},
          {"Black", "K"},
          {"Spot Colors", "Spots"},
          {"PANTONE 185 C", "PANTONE 185 C"},
          {"Varnish", "Varnish"}}},
        {"no spots: no header",
         {},
         true,
         {{"All channels", "All"}, {"Cyan", "C"}, {"Magenta", "M"}, {"Yellow", "Y"}, {"Black", "K"}}},
        {"no CMYK data: the process colours are left out",
         {"Gold"},
         false,
         {{"All channels", "All"}, {"Spot Colors", "Spots"}, {"Gold", "Gold"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cmyk(img, c.spots, c.cmykData);
        auto editor = openEditor();
        ASSERT_TRUE(editor);
        EXPECT_EQ(channelRows(editor), c.rows);
        // An editor that is already up is not replaced by a second one, so without closing it the
        // next case would see this case's channel list.
        viewer->freeSplineEditor();
    }
}

TEST_F(ProcessEditor, OpenEditorHoldsTheComboAndASecondBarChangesNothing)
{
    // The panel has to be up before the editor opens, or there would be no combo to switch off.
    viewer->togglePanel("infos", true);
    ASSERT_TRUE(combo() && combo()->mEnabled);
    auto editor = openEditor();
    ASSERT_TRUE(editor);
    EXPECT_TRUE(viewer->isPrintProcessEditorUp());
    EXPECT_FALSE(combo()->mEnabled);
    viewer->populatePrintProcessCombo();
    EXPECT_FALSE(combo()->mEnabled) << "refilling keeps it off while the editor is up";
    EXPECT_TRUE(editor->mAutoApply);
    EXPECT_EQ(editor->mValues, (std::vector<float>{0, 60, 100}));
    // The button is off for "All"; the channel command test finds it on again for a spot channel.
    EXPECT_FALSE(objectEnabled(editor, "linearizeCurrentCurve"));
    // Opening also queues the selection of "All" as an action, with the channel key encoded as in
    // the combo's commands.
    EXPECT_EQ(viewer->layerMaster()->queuedActions().back(),
              "flexoEditorChannelsSelectionChanged(" + Base64::encode("All") + ")");

    viewer->createSplineEditorBar({"All channels", "Other"}, "again", "0", "0", 100, 100, false);
    EXPECT_EQ(viewer->findSplineEditor(), editor);
    // All channels, four process colours, the spot header and one spot make seven rows; the second
    // bar's list would have given two.
    EXPECT_EQ(channelRows(editor).size(), 7u);

    viewer->freeSplineEditor();
    EXPECT_FALSE(viewer->isPrintProcessEditorUp());
    EXPECT_TRUE(combo()->mEnabled);
}

TEST_F(ProcessEditor, AnAllEditReachesEveryImageSharingTheProcess)
{
    std::vector<std::shared_ptr<qorProofImage>> proofs(params->images.begin(), params->images.end());
    item(12, 0, 1);
    item(13, 1, 0);
    item(14, 1, 1);
    proofs[1]->printProcess = proof->printProcess;
    proofs[2]->printProcess = proof->printProcess;
    proofs[3]->printProcess.mName = "Offset/Gravure";
    // The two lists run in parallel: index 1 pairs input 40 with output 20, which is the node {40,
    // 20} in the text expected below.
    const std::vector<float> in{0, 40, 100}, out{0, 20, 100};
    ASSERT_TRUE(splineEditorChanged(viewer, "All", in, out));
    const std::string written = curveOf({{0, 0}, {40, 20}, {100, 100}});
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(proofs[size_t(i)]->printProcess.mCurves["All"], written) << i;
    EXPECT_NE(proofs[3]->printProcess.mCurves["All"], written) << "another process is left alone";
}

// The cases build on each other, as they all change the same process: the curve that the two
// refused changes to M must leave alone is the one the first case stored. The last case gives C
// the nodes of "All", {0, 60, 100}, so C no longer needs a curve of its own and its text becomes
// empty.
TEST_F(ProcessEditor, ChangesAreStoredWhateverTheNodeCountAndRefusedWhenUnusable)
{
    auto editor = openEditor();
    struct Case {
        const char* what;
        std::string channel;
        std::vector<float> in, out;
        bool taken;
        std::string stored; // "-": the curve is not changed
    } cases[] = {
        {"three nodes", "M", {0, 50, 100}, {0, 30, 100}, true, curveOf({{0, 0}, {50, 30}, {100, 100}})},
        {"lists of two lengths", "M", {0, 100}, {0, 30, 100}, false, "-"},
        {"one node", "M", {50}, {30}, false, "-"},
        {"back onto its reference keeps no curve", "C", {0, 50, 100}, {0, 60, 100}, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reading a channel that has no curve adds an empty entry, which counts the same as having
        // none.
        const std::string before = proof->printProcess.mCurves[c.channel];
        EXPECT_EQ(splineEditorChanged4Image(viewer, c.channel, c.in, c.out, proof), c.taken);
        EXPECT_EQ(proof->printProcess.mCurves[c.channel], c.stored == "-" ? before : c.stored);
    }
    // A process without a name takes no change, even though two nodes in lists of equal length
    // would otherwise be acceptable.
    proof->printProcess.mName.clear();
    EXPECT_FALSE(splineEditorChanged4Image(viewer, "All", {0, 100}, {0, 100}, proof));
}

// ---- channel commands ----

TEST_F(ProcessEditor, ChannelCommandsShowResetAndMarkCurves)
{
    auto editor = openEditor();
    ASSERT_TRUE(editor);
    qorPrintProcess& p = proof->printProcess;
    viewer->flexoEditorChannelsSelectionChanged("All", false);
    EXPECT_EQ(editor->mInfo, "Process: `Press A`, Channel: `All`");

    // A spot channel without its own or a "Spots" curve shows "All".
    viewer->flexoEditorChannelsSelectionChanged("PANTONE 185 C", false);
    EXPECT_EQ(editor->mValues, (std::vector<float>{0, 60, 100}));
    EXPECT_TRUE(objectEnabled(editor, "linearizeCurrentCurve"));
    // The reference is given by name even when the process has no curve of that name. Here "Spots"
    // does not exist, which is why the nodes shown above are those of "All".
    EXPECT_EQ(viewer->getRefCurveName4Channel("PANTONE 185 C"), "Spots");
    EXPECT_EQ(viewer->getRefCurveName4Channel("C"), "All");

    // A channel equal to its reference is unmarked; one that differs is marked.
    p.mCurves["M"] = p.mCurves["All"];
    p.mCurves["C"] = curveOf({{0, 0}, {50, 70}, {100, 100}});
    // The curves were changed behind the editor's back, so the row marks have to be worked out
    // again. A mark depends on the content: M has an entry of its own here but stays unmarked
    // because its text equals that of "All".
    viewer->updateAllLabel();
    EXPECT_FALSE(rowMarked(editor, "M")) << "equal to its reference";
    EXPECT_TRUE(rowMarked(editor, "C"));

    // Resetting a channel empties its curve and shows its reference.
    viewer->flexoEditorChannelsSelectionChanged("C", false);
    EXPECT_EQ(editor->mValues, (std::vector<float>{0, 70, 100}));
    // With auto apply on, switching channels writes the shown nodes into the channel being left.
    // It is off from here on, so that the curves the test empties stay empty.
    editor->setAutoApply(false);
    viewer->flexoResetChannelPressed("C");
    EXPECT_EQ(p.mCurves["C"], "");
    EXPECT_EQ(editor->mValues, (std::vector<float>{0, 60, 100}));
    EXPECT_FALSE(rowMarked(editor, "C"));

    // Resetting the whole process leaves one curve, "All", the identity; its table
    // changes no tile.
    p.mCurves["Y"] = curveOf({{0, 0}, {100, 90}});
    viewer->linearizeFlexoCurve();
    // The reset may leave entries for other channels behind; what counts is that their text is
    // empty, so that they follow "All".
    for (const auto& [id, text] : p.mCurves)
        EXPECT_EQ(text, id == "All" ? kIdentity : "") << id;
    p.mCurves["Y"].clear();
    viewer->updateAllLabel();
    for (const char* key : {"C", "M", "Y", "K"})
        EXPECT_FALSE(rowMarked(editor, key)) << key;
    // The table has one entry for each 8-bit tone, and entry j must be j itself: entry 128, for
    // example, has to lie between 127.99 and 128.01.
    const std::vector<float> lut = qorPrintProcess::computeProcessLuts(p.getCurve4Channel("All"));
    ASSERT_EQ(lut.size(), 256u);
    for (size_t j = 0; j < lut.size(); ++j)
        EXPECT_NEAR(lut[j], float(j), 0.01) << j;
    EXPECT_TRUE(editor->mProcessModified);

    // A process without any curve shows the identity nodes.
    p.mCurves.clear();
    // With no curve left even "All" offers nothing to fall back on. Only the number of nodes is
    // compared here.
    viewer->flexoEditorChannelsSelectionChanged("K", false);
    EXPECT_EQ(editor->mValues.size(), qorServerPrefs::makeDummyProcessDataArray().size());
}

// Edits the nodes shown for C and then switches to M. With auto apply the edit is stored in C on
// the way out (80 at input 50); without it the edit is dropped and C keeps 70.
TEST_F(ProcessEditor, AutoApplySwitchesChannelsWithoutRebuildingTheImage)
{
    auto editor = openEditor();
    ASSERT_TRUE(editor);
    img->mSetupState = qorImg::kSetupReady;
    struct Case {
        bool autoApply;
        std::string stored;
    } cases[] = {
        {false, curveOf({{0, 0}, {50, 70}, {100, 100}})},
        {true, curveOf({{0, 0}, {50, 80}, {100, 100}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.autoApply);
        editor->setAutoApply(c.autoApply);
        // Put back for each case, so that the stored value can only come from this case's switch.
        proof->printProcess.mCurves["C"] = curveOf({{0, 0}, {50, 70}, {100, 100}});
        viewer->flexoEditorChannelsSelectionChanged("C", false);
        editor->mValues = {0, 80, 100};
        EXPECT_EQ(objectEnabled(editor, "applyFlexoCurve"), !c.autoApply);
        viewer->flexoEditorChannelsSelectionChanged("M", false);
        EXPECT_EQ(proof->printProcess.mCurves["C"], c.stored);
        EXPECT_EQ(img->mSetupState, qorImg::kSetupReady) << "no rebuild on a switch";
    }
}

// The captions of the curve-space and auto-apply switches stand beside their switch
// pictures, not over them (positions in the button, as described).
TEST_F(ProcessEditor, TheSwitchCaptionsStandBesideTheirSwitches)
{
    auto editor = openEditor();
    ASSERT_TRUE(editor);
    for (const char* id : {"curveLookLinear", "autoApplyFlexoCurve"}) {
        SCOPED_TRACE(id);
        auto button = editor->findUIObjectRect(id);
        ASSERT_TRUE(button);
        // Exactly one picture and one caption are required, because the lines below take the first
        // of each.
        ASSERT_EQ(button->mImages.size(), 1u);
        ASSERT_EQ(button->textFields().size(), 1u);
        const qorUIObjectBox &picture = *button->mImages[0]->box(), &caption = *button->textFields()[0]->box();
        // The box positions are texts, so their leading numbers are read with stod. The caption
        // must start at or after the picture's right edge, its x plus its width.
        EXPECT_GE(std::stod(caption.mX), std::stod(picture.mX) + std::stod(picture.mW));
    }
}

// ---- the editor's nodes ----

TEST_F(ProcessEditor, DraggingNodesStaysInThePlotAndBetweenNeighbours)
{
    auto editor = openEditor();
    ASSERT_TRUE(editor);
    editor->mBox.mOverloaded = {100, 0, 450, 650}; // top, left, bottom, right
    // The plot follows from the dialog's box, so it has to be worked out again after the box is
    // set; otherwise the dot positions would not match the box.
    editor->computePlotGeometry();
    // Turns a position in the plot into the coordinates that the click and drag handlers expect.
    const auto at = [&](float x, float y) { return qorTransformVector(x, y, false, false, viewer->layerMaster()); };
    struct Case {
        const char* what;
        bool realCurve;
        int node;
        float dx, dy;
        // What the node must hold after the drag. Vertical moves are held to 0 and 100, with y
        // growing downwards. On a real curve the node also moves sideways but stops one percent
        // short of its neighbours: between 0 and 100 it can reach 1 and 99. Its value stays 60
        // there because the drag is level.
        float value, percent;
    } cases[] = {
        {"far below the plot", false, 1, 0, 1000, 0, 50},
        {"far above the plot", false, 1, 0, -1000, 100, 50},
        {"real curve: not onto the next node", true, 1, 2000, 0, 60, 99},
        {"real curve: not onto the previous node", true, 1, -2000, 0, 60, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        editor->mValues = {0, 60, 100};
        editor->mPercents = {0, 50, 100};
        editor->mRealCurve = c.realCurve;
        // A press soon after the last one asks for the point value window and starts no drag, so
        // the last press is put far in the past.
        editor->mLastClickTime = 0;
        const qorVector2 dot = editor->getDotPos(c.node);
        editor->onClick(at(dot.x, dot.y), true);
        ASSERT_EQ(editor->mDragDot, c.node);
        EXPECT_TRUE(editor->onDrag(at(dot.x + c.dx, dot.y + c.dy)));
        EXPECT_EQ(editor->mValues[size_t(c.node)], c.value);
        EXPECT_EQ(editor->mPercents[size_t(c.node)], c.percent);
        // The button is never released here, since a release after a move would apply the curve.
        // The drag is ended by hand so the next case starts clean.
        editor->mDragDot = -1;
        editor->mCurveChanged = false;
    }
}

// Counts the edited curves handed on; the rest goes to the viewer.
struct CountingHost : qorCurveEditorHost {
    // Shares ownership of the viewer's host, so that host stays alive as long as this one forwards
    // to it.
    explicit CountingHost(std::shared_ptr<qorCurveEditorHost> viewerHost) : viewerHost(std::move(viewerHost)) {}
    // Reports the change as accepted without passing it on, so the process itself stays as it was
    // and only the count shows the call.
    bool curveChanged(const std::string&, const std::vector<float>&, const std::vector<float>&) override
    {
        ++changes;
        return true;
    }
    bool applyPrintProcessToCurrentImage() override { return viewerHost->applyPrintProcessToCurrentImage(); }
    std::optional<std::string> currentProcessName() const override { return viewerHost->currentProcessName(); }
    void refreshDockedStatus() override { viewerHost->refreshDockedStatus(); }

    std::shared_ptr<qorCurveEditorHost> viewerHost;
    int changes = 0;
};

TEST_F(ProcessEditor, AReleaseAppliesOnlyAfterAMoveAndRendersOnlyWithAutoApply)
{
    auto editor = openEditor();
    ASSERT_TRUE(editor);
    editor->mBox.mOverloaded = {100, 0, 450, 650};
    editor->computePlotGeometry();
    auto host = std::make_shared<CountingHost>(curveEditorHostOf(viewer));
    editor->setHost(host);
    // Set directly, so that the test does not depend on the queued channel selection having run.
    editor->mChannelName = "C";
    const auto at = [&](float x, float y) { return qorTransformVector(x, y, false, false, viewer->layerMaster()); };
    struct Case {
        bool move, autoApply;
        int callbacks;
        // A release after a move hands the curve on once, whatever auto apply says; rendering
        // needs both the move and auto apply.
        bool rendered;
    } cases[] = {{false, true, 0, false}, {true, false, 1, false}, {true, true, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.move ? "moved" : "not moved") + (c.autoApply ? ", auto apply" : ""));
        host->changes = 0;
        img->mSetupState = qorImg::kSetupReady;
        editor->mValues = {0, 60, 100};
        editor->mPercents = {0, 50, 100};
        editor->setAutoApply(c.autoApply);
        editor->mLastClickTime = 0;
        const qorVector2 dot = editor->getDotPos(1);
        editor->onClick(at(dot.x, dot.y), true);
        if (c.move)
            editor->onDrag(at(dot.x, dot.y - 30));
        // The release is 30 above the press in every case, yet without a drag in between nothing
        // is handed on: it is the drag that marks the curve as changed, not the distance between
        // press and release.
        editor->onClick(at(dot.x, dot.y - 30), false);
        EXPECT_EQ(host->changes, c.callbacks);
        EXPECT_EQ(img->mSetupState == 12, c.rendered);
        EXPECT_EQ(editor->mDragDot, -1);
    }
    // A second press soon after the first asks for the point value window. The editor reads
    // the clock itself: a press that the clock read after it shows to have come later than
    // 299 ms (a loaded machine held it up) proves nothing, and is released and made again.
    const qorVector2 dot = editor->getDotPos(2);
    bool soon = false;
    for (int attempt = 0; attempt < 20 && !soon; ++attempt) {
        // The press of the attempt before is still held and has to be released before another is
        // made.
        if (attempt > 0)
            editor->onClick(at(dot.x, dot.y), false);
        // Only the action of this attempt may be in the queue, as the whole queue is compared at
        // the end.
        viewer->layerMaster()->clearDelayedActions();
        // The clock is read before the press and again after it, and the editor's own reading
        // falls in between. If the two lie at most 299 ms apart, the editor cannot have seen a
        // longer gap.
        const int64_t first = ApplicationServices::millisecondTime();
        editor->mLastClickTime = first;
        editor->onClick(at(dot.x, dot.y), true);
        soon = ApplicationServices::millisecondTime() - first <= 299;
    }
    ASSERT_TRUE(soon) << "no press came within 299 ms of the first";
    EXPECT_EQ(viewer->layerMaster()->queuedActions(), std::vector<std::string>{"editFlexoProcessPercentageStart(2)"});
    // The second press opens the window for the point and must not take hold of the node as well.
    EXPECT_EQ(editor->mDragDot, -1);
}

TEST(SplineEditorDialog, ReadoutsMarksAndTheViewportCorrection)
{
    // Readouts are cut off, not rounded. As RGB, 50 percent of 255 is 127.5 and shows as 127;
    // otherwise the value 33.37 shows as 33.3, while the percent text keeps two decimals.
    struct Readout {
        float value;
        bool rgb;
        const char *valueText, *percentText;
    } readouts[] = {
        {50, true, "127", "127"},          {100, true, "255", "255"},   {0, true, "0", "0"},
        {33.37f, false, "33.3", "33.37%"}, {100, false, "100", "100%"},
    };
    for (const Readout& r : readouts) {
        EXPECT_EQ(qorSplineEditorDialog::valueReadout(r.value, r.rgb), r.valueText) << r.value;
        EXPECT_EQ(qorSplineEditorDialog::percentReadout(r.value, r.rgb), r.percentText) << r.value;
    }

    // No viewer is needed: the marks follow from the channel name, the nodes and the reference
    // nodes set below.
    qorSplineEditorDialog dialog(nullptr);
    dialog.mValues = {0, 70, 100};
    dialog.mPercents = {0, 50, 100};
    dialog.mRefValues = {0, 60, 100};
    dialog.mRefPercents = {0, 50, 100};
    for (const char* channel : {"All", "C"}) {
        dialog.mChannelName = channel;
        bool modified = false;
        // Node 1 is 70 against a reference of 60. On C that gives the blue mark and sets the flag;
        // on "All", which the other channels refer to, the same difference does not count.
        EXPECT_EQ(dialog.dotPicture(1, -1, modified),
                  std::string(channel) == "All" ? "signoffsComplete" : "colorMarkBlue");
        EXPECT_EQ(modified, std::string(channel) != "All");
        EXPECT_EQ(dialog.dotPicture(0, -1, modified), "signoffsComplete");
        // When the second argument names the node itself, its picture wins over the blue mark,
        // even on C where the node differs from its reference.
        EXPECT_EQ(dialog.dotPicture(1, 1, modified), "signoffsPending");
    }

    // Rectangles are given as top, left, bottom, right, so the view is 1200 wide and 800 high, and
    // the dialogs below are 650 by 350.
    const qorRect view{0, 0, 800, 1200};
    struct Move {
        const char* what;
        qorRect dialog;
        bool moved;
        // The corrected position, or the dialog's own when nothing is moved. The left edge is
        // brought to 1 and the others to 2 inside the view: a dialog too far right goes to 1200 -
        // 2 - 650 = 548. Only one edge is corrected per call, so the dialog that is out on the
        // left and above keeps its top at -50.
        float x, y;
    } moves[] = {
        {"inside", {100, 100, 450, 750}, false, 100, 100},
        {"left and above: the left edge only", {-50, -20, 300, 630}, true, 1, -50},
        {"right", {100, 700, 450, 1350}, true, 1200 - 2 - 650, 100},
        {"above", {-10, 100, 340, 750}, true, 100, 2},
        {"below", {600, 100, 950, 750}, true, 100, 800 - 2 - 350},
    };
    for (const Move& m : moves) {
        qorVector2 to;
        EXPECT_EQ(qorSplineEditorDialog::viewportCorrection(m.dialog, view, to), m.moved) << m.what;
        EXPECT_EQ(to.x, m.x) << m.what;
        EXPECT_EQ(to.y, m.y) << m.what;
    }
}

// ---- management ----

TEST_F(ProcessEditor, DeletingTheImagesProcessReturnsItToTheDefault)
{
    viewer->togglePanel("infos", true);
    // The pending tags are static and outlive a test, so they are emptied first to leave only the
    // one that the deletion adds.
    DODizIdivaviv::mPendingTags.clear();
    viewer->deleteFlexoProcess("Press A");
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"Offset/Gravure", "Flexo/InkJet"}));
    EXPECT_EQ(DODizIdivaviv::mPendingTags, std::vector<std::string>{"defaultProcessesV6"});
    EXPECT_TRUE(proof->printProcess.mIsDefault);
    EXPECT_EQ(proof->printProcess.mName, "Flexo/InkJet");
}

TEST_F(ProcessEditor, DuplicateThenCancelTakesTheNewProcessAwayAgain)
{
    viewer->togglePanel("infos", true);
    // Takes the first free name, so that the new process has to become "Process #2".
    params->serverPrefs.addPrintProcess(proof->printProcess, "Process #1");
    viewer->commitPrintProcess("Offset/Gravure", false);
    // As the combo does for "New Process...": the shown process is remembered.
    viewer->printProcessesCombochangedTo(Base64::encode("Flexo/InkJet"));
    // A copy, because the next call puts another process on the image.
    const auto flexoCurves = proof->printProcess.mCurves;
    // The entry works as a command: it duplicates the process shown, stores the copy under a new
    // name, puts it on the image and opens the editor.
    viewer->printProcessesCombochangedTo(Base64::encode("New Process..."));
    EXPECT_EQ(proof->printProcess.mName, "Process #2");
    EXPECT_EQ(proof->printProcess.mCurves.at("All"), flexoCurves.at("All"));
    ASSERT_TRUE(viewer->findSplineEditor());
    EXPECT_TRUE(viewer->findSplineEditor()->mEditBoxUp) << "the rename box comes up at once";
    EXPECT_NE(std::find(storedNames().begin(), storedNames().end(), "Process #2"), storedNames().end());

    viewer->cancelFlexoProcessEdit();
    const auto names = storedNames();
    EXPECT_EQ(std::find(names.begin(), names.end(), "Process #2"), names.end());
    // Back to the process chosen through the combo, not to Offset/Gravure, which was committed
    // directly before it.
    EXPECT_EQ(proof->printProcess.mName, "Flexo/InkJet");
    EXPECT_FALSE(viewer->isPrintProcessEditorUp());
}

TEST_F(ProcessEditor, CancellingAMenuDuplicateGoesBackToTheProcessBeforeIt)
{
    viewer->togglePanel("infos", true);
    // An old combo action recorded another name.
    viewer->mPrinting->mFlexoProcessNameBeforeEdit = "Offset/Gravure";
    // The menu names Flexo/InkJet while the image is on "Press A", so three names could be
    // restored: the duplicated one, the old recorded one and the image's own. Only the last is
    // right.
    ASSERT_TRUE(viewer->infoPanelCheck("duplicateFlexoProcess", {Base64::encode("Flexo/InkJet")}));
    EXPECT_EQ(proof->printProcess.mName, "Process #1");
    viewer->cancelFlexoProcessEdit();
    EXPECT_EQ(proof->printProcess.mName, "Press A");
}

TEST_F(ProcessEditor, RenameCleansTheNameRefusesOneInUseAndKeepsUnsavedEdits)
{
    viewer->togglePanel("infos", true);
    // The stored entry goes by the name given here, which makes that name one in use.
    params->serverPrefs.addPrintProcess(proof->printProcess, "Taken");
    auto editor = openEditor();
    ASSERT_TRUE(editor);
    auto field = editor->findUIObjectRect("renameEditBox")->findTextField("renameEdit");
    ASSERT_TRUE(field);
    const std::string edited = applyUnsavedEdit(*editor);
    ASSERT_EQ(proof->printProcess.mCurves["All"], edited);
    struct Case {
        const char* typed;
        std::string name;
        // Each case starts from the name the one before left. Outer blanks are cut and each
        // unsuitable character becomes an underscore, so the four at the end of the third name
        // give four underscores. A name in use brings an alert and a blank one does not; both
        // leave the name alone and the box open.
        bool alert, boxOpen;
    } cases[] = {
        {" A/B:C ", "A_B_C", false, false},        {"A_B_C", "A_B_C", false, false}, // its own name
        {"x\\y%z`;,'", "x_y_z____", false, false}, {"Taken", "x_y_z____", true, true},
        {"   ", "x_y_z____", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Clears the alert of the case before, so that one found below belongs to this case.
        viewer->removeGroup("alertDialogLast");
        viewer->renameFlexoProcessStart();
        EXPECT_EQ(editor->getObjectProperty("renameEditBox", "visible"), "true");
        field->setText(c.typed);
        viewer->renameFlexoProcessDone();
        EXPECT_EQ(proof->printProcess.mName, c.name);
        EXPECT_EQ(bool(viewer->findGroup("alertDialogLast")), c.alert);
        EXPECT_EQ(editor->getObjectProperty("renameEditBox", "visible"), c.boxOpen ? "true" : "false");
        EXPECT_EQ(proof->printProcess.mCurves["All"], edited) << "unsaved edits survive a rename";
    }
    // Two renames later the editor still knows the name it was opened with.
    EXPECT_EQ(editor->mOriginalName, "Press A");
    const auto names = storedNames();
    // The rename has already reached the stored list before anything is saved, replacing the old
    // entry and not adding one.
    EXPECT_EQ(std::count(names.begin(), names.end(), "x_y_z____"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Press A"), 0);

    // Saving overwrites the renamed entry; the list holds the new name only.
    viewer->uploadFlexoProcess2Server();
    const auto saved = storedNames();
    EXPECT_EQ(std::count(saved.begin(), saved.end(), "x_y_z____"), 1);
    EXPECT_EQ(std::count(saved.begin(), saved.end(), "Press A"), 0);
    EXPECT_EQ(params->serverPrefs.getAdminProcess("x_y_z____")->mCurves.at("All"), edited);
    EXPECT_FALSE(viewer->isPrintProcessEditorUp());
}

// Saving must add the process when the list no longer has it and not only overwrite an entry. The
// edit made before the list changes shows that the saved curve comes from the image's copy.
TEST_F(ProcessEditor, SavingANewProcessListsItEvenAfterAProofUpdateBroughtBackTheServersList)
{
    viewer->togglePanel("infos", true);
    viewer->printProcessesCombochangedTo(Base64::encode("New Process..."));
    ASSERT_TRUE(viewer->isPrintProcessEditorUp());
    const std::string name = proof->printProcess.mName;
    ASSERT_TRUE(params->serverPrefs.getAdminProcess(name));
    auto editor = viewer->findSplineEditor();
    ASSERT_TRUE(editor);
    const std::string edited = applyUnsavedEdit(*editor);
    ASSERT_EQ(proof->printProcess.mCurves["All"], edited);
    // The proof was updated while the editor was open: the list is the server's again,
    // without the new process.
    params->serverPrefs.removePrintProcess(name);
    // Creating the process may have left a tag behind; only the one from saving is to be counted.
    DODizIdivaviv::mPendingTags.clear();
    viewer->uploadFlexoProcess2Server();
    EXPECT_EQ(DODizIdivaviv::mPendingTags, std::vector<std::string>{"defaultProcessesV6"});
    const auto names = storedNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), name), 1);
    ASSERT_TRUE(params->serverPrefs.getAdminProcess(name));
    EXPECT_EQ(params->serverPrefs.getAdminProcess(name)->mCurves.at("All"), edited);
}

TEST_F(ProcessEditor, CancellingARenameRestoresNameAndStoredCurves)
{
    auto editor = openEditor();
    ASSERT_TRUE(editor);
    // The text is copied, since the stored entry is renamed and restored before it is compared.
    const std::string stored = params->serverPrefs.getAdminProcess("Press A")->mCurves.at("All");
    proof->printProcess.mCurves["All"] = curveOf({{0, 0}, {50, 10}, {100, 100}});
    viewer->renameFlexoProcessStart();
    editor->findUIObjectRect("renameEditBox")->findTextField("renameEdit")->setText("Renamed");
    viewer->renameFlexoProcessDone();
    ASSERT_EQ(proof->printProcess.mName, "Renamed");
    // Cancelling undoes both the rename, on the image and in the stored list, and the edit that
    // was never saved.
    viewer->cancelFlexoProcessEdit();
    EXPECT_EQ(proof->printProcess.mName, "Press A");
    EXPECT_EQ(proof->printProcess.mCurves.at("All"), stored);
    EXPECT_TRUE(params->serverPrefs.getAdminProcess("Press A"));
    EXPECT_FALSE(params->serverPrefs.getAdminProcess("Renamed"));
}

// A rename sends the image's process with its stored curves, and the page answers with the
// proof: while the editor is open the image set up again keeps the edits not saved yet (the
// picture drawn with them, the curves SAVE sends); with the editor closed the server's
// process comes in.
TEST_F(ProcessEditor, AProofUpdateWhileTheEditorIsOpenKeepsTheImagesUnsavedEdits)
{
    const std::string stored = params->serverPrefs.getAdminProcess("Press A")->mCurves.at("All");
    const std::string edited = curveOf({{0, 0}, {50, 10}, {100, 100}});
    for (const bool open : {true, false}) {
        SCOPED_TRACE(open ? "editor open" : "editor closed");
        if (open)
            ASSERT_TRUE(openEditor());
        viewer->mCurrentProofImage = proof;
        proof->printProcess.mCurves["All"] = edited;
        auto fresh = viewertest::proofOfImages(11, 14);
        // The update brings the stored process, without the edit, as the server would send it.
        fresh->images[0]->printProcess = *params->serverPrefs.getAdminProcess("Press A");
        viewer->applyProofUpdate(*fresh);
        // The record is looked up again by the image's id. The old pointer could still show the
        // edited curve and make the closed case look wrong.
        proof = proofImages::getProofImageByID(params.get(), 11);
        ASSERT_TRUE(proof);
        EXPECT_EQ(proof->printProcess.mCurves.at("All"), open ? edited : stored);
        // Ends the first pass, so that the second one runs with the editor closed.
        viewer->freeSplineEditor();
    }
}

} // namespace
