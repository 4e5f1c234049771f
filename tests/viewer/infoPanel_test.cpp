// The info panel: the values its fields show (units, intents), its two row builders, the
// panel built in a live overlay (rows with and without effects, the scanner row, the low
// box, choices and rights, locking, the mouse), the panel painted (its texts inside their
// boxes, the background opaque while panels are locked), its commands through the viewer's table,
// and the profile and intent commits with what reaches the server and the image.
#include "proofPanelSupport.h"

#include "app/qorViewerRun.h"
#include "foundation/Base64.h"
#include "qor_3D/shrmFolders.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "qor_overdraw/qorUIObjectControls.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_uihelpers.h"
#include "qor_overdraw/qor_uitext.h"
#include "server/qorProofLink.h"
#include "support/glTestSupport.h"
#include "support/testSupport.h"
#include "viewer/core/qorQuickNotification.h"
#include "viewer/measurement/qorMeasPanel.h"
#include "viewer/panels/qorInfoPanel.h"
#include "viewer/uiDescriptionSupport.h"

#include <FTGL/ftgl.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace lumivane_test;

namespace {

// Initialised for its side effect while the program's statics are built, so the folders are
// arranged before main runs a test. Nothing here reads the pointer, hence maybe_unused.
[[maybe_unused]] ::testing::Environment* const gFolders =
    viewertest::usePrivateFolders(viewertest::PrivateFolders::Display::drop);

// ---- values and row builders ----

TEST(InfoPanelValues, DimensionsByUnitAndIntentsByCodeAndName)
{
    // The expected texts follow from 1000 x 500 pixels: 1000 / 300 is 3.33333 inches, times 2.54
    // gives 8.46667 centimetres and times 25.4 gives 84.6667 millimetres, at six significant
    // digits. Unit names must match exactly, so "inches" falls into the same 0 result as "Points".
    // "Pixels" does not divide by the resolution and keeps its numbers at 0 dpi.
    struct Unit {
        const char* unit;
        int32_t dpi;
        const char *width, *height;
    } units[] = {
        {"Pixels", 300, "1000", "500"},
        {"Inches", 300, "3.33333", "1.66667"},
        {"Centimeters", 300, "8.46667", "4.23333"},
        {"Millimeters", 300, "84.6667", "42.3333"},
        {"inches", 300, "0", "0"},
        {"Points", 300, "0", "0"},
        // Without a resolution the physical units have no value (never "inf" or "nan").
        {"Inches", 0, "n/a", "n/a"},
        {"Centimeters", 0, "n/a", "n/a"},
        {"Millimeters", 0, "n/a", "n/a"},
        {"Pixels", 0, "1000", "500"},
    };
    for (const auto& u : units) {
        const auto [w, h] = infoPanelDimensions(u.unit, 1000, 500, u.dpi);
        EXPECT_EQ(w, u.width) << u.unit << " at " << u.dpi;
        EXPECT_EQ(h, u.height) << u.unit << " at " << u.dpi;
    }
    // 1000 pixels at 1000 dpi is exactly one inch, which must read "1" with no decimal point or
    // trailing zeros.
    EXPECT_EQ(infoPanelDimensions("Inches", 1000, 500, 1000).first, "1") << "shortest form";

    // Codes 0 and 2 share a name, so the mapping cannot be inverted: a 2 turned into its name and
    // back becomes 0, as the name table below shows. Codes outside 0 to 3, negative ones included,
    // give a name that none of the intents carries.
    const std::map<int32_t, std::string> codes = {{0, "Perceptual"},     {1, "Relative Colorimetric"},
                                                  {2, "Perceptual"},     {3, "Absolute Colorimetric"},
                                                  {7, "Unknown Intent"}, {-1, "Unknown Intent"}};
    for (const auto& [code, name] : codes)
        EXPECT_EQ(intentNameForCode(code), name) << code;

    // Names are matched exactly, so a lower-case first letter or an empty text counts as unknown.
    // In each row the sent name is the name of the kept code, which keeps the server's intent and
    // the local one equal even for an unknown name.
    struct Name {
        const char* name;
        int32_t kept;
        const char* sent;
    } names[] = {
        {"Perceptual", 0, "Perceptual"},
        {"Relative Colorimetric", 1, "Relative Colorimetric"},
        {"Absolute Colorimetric", 3, "Absolute Colorimetric"},
        // Outside the table: kept as 1, so the server is told the intent of 1.
        {"Saturation", 1, "Relative Colorimetric"},
        {"perceptual", 1, "Relative Colorimetric"},
        {"", 1, "Relative Colorimetric"},
    };
    for (const auto& c : names) {
        EXPECT_EQ(intentCodeForName(c.name), c.kept) << c.name;
        EXPECT_EQ(intentNameToSend(c.name), c.sent) << c.name;
    }
}

TEST(InfoPanelRows, LabelsAreWellFormedAndStandFourAboveTheirCombo)
{
    // The last text holds an apostrophe, angle brackets, an ampersand and double quotes, the
    // characters that would end or break an XML attribute if written unescaped. The label must
    // still parse and give back the same text.
    struct Case {
        const char *id, *text;
        bool hasId;
    } cases[] = {{"", "Source Profile:", false},
                 {"embeddedProfileLabel", "Scanner Profile", true},
                 {"", "Bob's <paper> & \"more\"", false}};
    for (const auto& c : cases) {
        std::string out;
        qorViewer::makeLabelString(c.id, "infos", 40, c.text, out);
        const ParsedXml label(out);
        ASSERT_TRUE(label.parsed()) << out;
        EXPECT_EQ(label.attr("textField", "text"), c.text);
        // With an empty id the attribute has to be left out altogether; an attribute written with
        // an empty value would count as present and fail here.
        EXPECT_EQ(label.attr("textField", "id").has_value(), c.hasId) << out;
        // The given y of 40 comes out as 38, so makeLabelString places the text 2 above the
        // position it is handed.
        EXPECT_EQ(label.attr("textField", "y"), "38");
        EXPECT_EQ(label.attr("textField", "width"), "150");
    }
    // Both strings are output parameters: makeComboString describes the combo and its label in one
    // call, as two separate pieces of XML that are parsed on their own below.
    std::string combo, label;
    const std::vector<std::string> items = {"A & B"}, tags = {"a"};
    qorViewer::makeComboString("papersCombo", "infos", 78, 64, "Paper Substitution:", "", "papersCombo.changedTo",
                               false, false, true, combo, label, true, &items, &tags);
    const ParsedXml c(combo), l(label);
    ASSERT_TRUE(c.parsed());
    ASSERT_TRUE(l.parsed());
    // The combo's outer element may be an HBox or a VBox, and either is accepted; "?" stands in
    // when neither has a y, so the failure message stays readable. 142 is 78 + 64: the combo's y
    // includes the 78 offset of the rows, while the label's y counts from the row area's own top
    // and is 64 - 4 = 60.
    EXPECT_EQ(c.attr("HBox", "y").value_or(c.attr("VBox", "y").value_or("?")), "142");
    EXPECT_EQ(l.attr("textField", "y"), "60");
}

// ---- a viewer with a proof image shown ----

class InfoPanel : public viewertest::ProofImageOpen {
protected:
    // Calls ViewerImages::SetUp by name, and TearDown calls the matching ViewerImages::TearDown,
    // so the two stay a pair. The proof is opened and linked first and its fields are filled in
    // afterwards.
    void SetUp() override
    {
        ViewerImages::SetUp();
        openProof("cover.tif");
        linkPage();
        // The same size and resolution as in the unit table above, so the panel's dimension row
        // can be checked against the same texts, such as 3.33333 X 1.66667 inches.
        proof->width = 1000;
        proof->height = 500;
        proof->dpi = 300;
        proof->numChannels = 4;
        proof->renderingIntent = 1;
        // The combos carry these ids as text, "5", "7" and "9". Since the ids have gaps and do not
        // start at 0, a list position taken for an id would not match. The first entry, 5, is also
        // what several tests expect when nothing in the list fits.
        for (const auto& [id, name] : std::vector<std::pair<int32_t, std::string>>{
                 {5, "Coated FOGRA39"}, {7, "sRGB IEC61966-2.1"}, {9, "ISO Newspaper"}}) {
            auto profile = std::make_shared<qorProfile>();
            profile->profileID = id;
            profile->name = name;
            params->profiles.push_back(profile);
        }
        // The resources folder is a static shared by all viewers in the process. withEffects()
        // overwrites it, so its value is kept here and put back in TearDown; otherwise later tests
        // would run with effects switched on.
        savedResources = qorViewerInstance::sResourcesFolder;
    }
    void TearDown() override
    {
        // The panel leaves the viewer before the base class tears down, and the static folder is
        // put back at the same time, undoing this fixture's own set-up before that of its base.
        viewer->removeGroup("infos");
        qorViewerInstance::sResourcesFolder = savedResources;
        ViewerImages::TearDown();
    }
    void withOverlay() { ASSERT_NO_FATAL_FAILURE(viewertest::enableOverlay(*viewer)); }
    // One action as the main loop runs it.
    void act(const std::string& action) { uiObjectAction4Viewer_Callback(viewer, action, nullptr, 0); }
    // Effects for the user: the right and the database folder.
    void withEffects()
    {
        // Creating the folder is not enough: the static has to point at its parent as well. The
        // effect lasts until TearDown, so within one test whatever needs the state without effects
        // must come before this call.
        std::filesystem::create_directories(resources.path() / "FX" / "Database");
        qorViewerInstance::sResourcesFolder = resources.str();
    }
    // Tests call this again after changing the proof or the configuration, and the panel it
    // returns shows the new values. Pointers to combos or fields taken from an earlier panel have
    // to be fetched anew. The check is an EXPECT because an ASSERT cannot be used in a function
    // that returns a value, so callers follow up with ASSERT_TRUE(panel).
    std::shared_ptr<qorInfoPanel> openPanel()
    {
        viewer->togglePanel("infos", true);
        auto panel = viewer->getInfoPanel();
        EXPECT_TRUE(panel);
        return panel;
    }
    // Gives null both when the id is unknown and when the object found is not a combo, so a null
    // result can serve as the test for an absent row.
    std::shared_ptr<qorUIObjectComboBox> combo(const std::shared_ptr<qorInfoPanel>& panel, const std::string& id)
    {
        return std::dynamic_pointer_cast<qorUIObjectComboBox>(panel->findUIObject(id));
    }
    static std::string selectedData(const std::shared_ptr<qorUIObjectComboBox>& c)
    {
        auto item = c ? c->getSelectedItem() : nullptr;
        return item ? item->mData : "<none>";
    }
    // The y of every text field of the file status box, by its text.
    std::map<std::string, std::string> statusFields(const std::shared_ptr<qorInfoPanel>& panel)
    {
        // Keyed by text, so of two fields with equal text the later one wins; it suits the row
        // labels, which are unique, but not values that may repeat, such as "n/a". The y is the
        // text from the description, not a laid-out coordinate.
        std::map<std::string, std::string> out;
        auto box = std::dynamic_pointer_cast<qorUIObjectRect>(panel->findUIObject("fileStatusBox"));
        if (box)
            for (const auto& field : box->textFields())
                out[field->text()] = field->mBox.mY;
        return out;
    }

    // Lives as long as the fixture object. gtest runs TearDown before destroying the fixture, so
    // the static resources folder no longer points here when this member goes.
    TempDir resources;
    std::string savedResources;
};

TEST_F(InfoPanel, RowsWithAndWithoutEffects)
{
    withOverlay();
    // Rows stand 26 apart, from 90 to 220 without effects. The substrate row takes 142 and moves
    // what lies below it by one step: the paper combo from 142 to 168, the dimensions from 166 to
    // 192, the low box from 318 to 344. A combo's label is 82 less than the combo, 78 for the
    // offset and 4 for the lift: 90 gives 8 and 142 gives 60.
    struct Case {
        bool fx;
        std::map<std::string, std::string> comboY; // combo -> y ("" = absent)
        std::map<std::string, std::string> labelY; // status text -> y
        std::string lowY;
    } cases[] = {
        {false,
         {{"sourceProfilesCombo", "90"},
          {"scanProfilesCombo", "116"},
          {"substratesCombo", ""},
          {"papersCombo", "142"},
          {"printProcessesCombo", "168"},
          {"renderingIntentCombo", "194"},
          {"simProfilesCombo", "220"}},
         {{"Source Profile:", "8"},
          {"Paper Substitution:", "60"},
          {"Print Process:", "86"},
          {"Rendering Intent:", "112"},
          {"Simulation Profile:", "138"},
          {"Dimensions (Pixels):", "166"},
          {"Resolution:", "188"},
          {"Channels:", "210"},
          {"Substrate:", ""}},
         "318"},
        {true,
         {{"substratesCombo", "142"},
          {"papersCombo", "168"},
          {"printProcessesCombo", "194"},
          {"renderingIntentCombo", "220"},
          {"simProfilesCombo", "246"}},
         {{"Substrate:", "60"}, {"Dimensions (Pixels):", "192"}, {"Resolution:", "214"}, {"Channels:", "236"}},
         "344"},
    };
    // The order of the cases matters: withEffects() is not undone between them, so the case
    // without effects has to run first.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fx ? "with effects" : "without effects");
        if (c.fx)
            withEffects();
        EXPECT_EQ(viewer->FXenabled4User(), c.fx);
        auto panel = openPanel();
        ASSERT_TRUE(panel);
        EXPECT_EQ(viewer->panelSelected(), "infos");
        for (const auto& [id, y] : c.comboY) {
            auto object = combo(panel, id);
            // An empty y in the table states that the combo must not exist. The labels use the
            // same convention below, where a text that is not found is compared as an empty
            // string.
            if (y.empty()) {
                EXPECT_FALSE(object) << id;
                continue;
            }
            ASSERT_TRUE(object) << id;
            EXPECT_EQ(object->mBox.mY, y) << id;
        }
        const auto fields = statusFields(panel);
        for (const auto& [text, y] : c.labelY) {
            const auto found = fields.find(text);
            EXPECT_EQ(found == fields.end() ? std::string() : found->second, y) << text;
        }
        auto low = panel->findUIObjectRect("lowButtonsBoxInfo");
        ASSERT_TRUE(low);
        EXPECT_EQ(low->mBox.mY, c.lowY);
    }
}

TEST_F(InfoPanel, ScannerRowShowsTheOutputIntentAndTheHeaderIsThePanels)
{
    withOverlay();
    proof->outputIntent = "n/a";
    auto panel = openPanel();
    ASSERT_TRUE(panel);
    auto scan = combo(panel, "scanProfilesCombo");
    ASSERT_TRUE(scan);
    // The combo is still built when the output intent is "n/a", only hidden, so looking it up
    // succeeds. The intent's text stands in the scanner row instead, in a field at y 38.
    EXPECT_FALSE(scan->isVisible());
    auto box = std::dynamic_pointer_cast<qorUIObjectRect>(panel->findUIObject("fileStatusBox"));
    ASSERT_TRUE(box);
    std::shared_ptr<qorUITextField> intent;
    // The resolution is 300 here, so the dimensions read as numbers and do not add an "n/a" of
    // their own that this search could pick up.
    for (const auto& field : box->textFields())
        if (field->text() == "n/a")
            intent = field;
    ASSERT_TRUE(intent);
    EXPECT_EQ(intent->mBox.mY, "38");
    const qorVector4 grey = uiColor::parseColor4("light grey");
    EXPECT_FLOAT_EQ(intent->mColor.x, grey.x);
    EXPECT_EQ(box->findTextField("embeddedProfileLabel")->text(), "Scanner Profile");

    // The header is the panel's own, with the panel buttons, out of the layer's groups,
    // linked to its panel.
    ASSERT_TRUE(panel->getToolbar());
    // The viewer's current header and the panel's toolbar have to be the same object; a header
    // also registered as a group of the layer would be found by findGroup below.
    EXPECT_EQ(viewer->getCurrentPanelHeader(), panel->getToolbar());
    EXPECT_TRUE(panel->getToolbar()->findUIObject("channels"));
    EXPECT_FALSE(viewer->findGroup("panelHeader"));
    auto header = std::dynamic_pointer_cast<qorInfoHeader>(panel->getToolbar());
    ASSERT_TRUE(header);
    // The link back to the panel is weak and has to be locked for reading, so the header does not
    // keep its panel alive.
    EXPECT_EQ(header->mPanel.lock(), panel);
    EXPECT_TRUE(panel->mBackground);

    // Units: another text gives 0 X 0; without a resolution, n/a.
    const struct {
        const char* unit;
        int32_t dpi;
        const char *width, *height;
    } units[] = {{"Inches", 300, "3.33333", "1.66667"}, {"Furlongs", 300, "0", "0"}, {"Millimeters", 0, "n/a", "n/a"}};
    for (const auto& u : units) {
        // Both the unit and the resolution are set before the panel is opened again, since the
        // texts are compared in the newly opened panel. An unknown unit still appears in the row's
        // label, "Dimensions (Furlongs):", while its values are 0.
        viewer->layerMaster()->setGlobalProperty("measurementsUnit", u.unit);
        proof->dpi = u.dpi;
        panel = openPanel();
        ASSERT_TRUE(panel);
        const auto fields = statusFields(panel);
        EXPECT_TRUE(fields.count(std::string("Dimensions (") + u.unit + "):")) << u.unit;
        auto b = std::dynamic_pointer_cast<qorUIObjectRect>(panel->findUIObject("fileStatusBox"));
        std::vector<std::string> values;
        // Selects the dimension row by its y, 166, which holds because this test runs without
        // effects. The field at x "0" is the row's label and is left out, so width, "X" and height
        // remain in the order in which the box holds them.
        for (const auto& field : b->textFields())
            if (field->mBox.mY == "166" && field->mBox.mX != "0")
                values.push_back(field->text());
        EXPECT_EQ(values, (std::vector<std::string>{u.width, "X", u.height})) << u.unit;
    }
}

TEST_F(InfoPanel, InitialChoicesFollowTheProofImageAndTheRights)
{
    withOverlay();
    withEffects();
    // The rows show the fallbacks. Source profile 99 is not in the list, so the first entry, 5, is
    // selected; simulation 0 or 98 selects "None"; intent 2 selects "Perceptual" just as 0 does. A
    // disabled profile combo shows the name of the proof's profile, such as "ISO Newspaper" for 9,
    // and an empty text if the id is unknown.
    struct Case {
        const char* what;
        bool edit, assign;
        int32_t src, sim, intent;
        const char *substrateName, *substrateURL;
        // expected
        const char *sourceSelected, *simSelected, *intentSelected, *substrateSelected;
        bool sourceOn, simOn, othersOn;
        const char *sourceDisabledText, *simDisabledText;
    } cases[] = {
        {"all rights", true, true, 5, 9, 2, "Linen", "", "5", "9", "Perceptual", "Default", true, true, true, "", ""},
        {"a substrate", true, true, 5, 0, 0, "Linen", "/Substrates/linen.png", "5", "None", "Perceptual", "Default",
         true, true, true, "", ""},
        {"relative", true, true, 7, 0, 1, "", "", "7", "None", "Relative Colorimetric", "Default", true, true, true, "",
         ""},
        {"absolute, no simulation right", true, false, 7, 9, 3, "", "", "7", "9", "Absolute Colorimetric", "Default",
         true, false, true, "", "ISO Newspaper"},
        {"no editing right", false, true, 5, 9, 1, "", "", "5", "9", "Relative Colorimetric", "Default", false, false,
         false, "Coated FOGRA39", "ISO Newspaper"},
        {"unknown profile", false, false, 99, 98, 7, "", "", "5", "None", "<none>", "Default", false, false, false, "",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Slot 26 governs editing: without it all the combos are disabled. Slot 27 adds the right
        // to the simulation profile, and that combo needs both: with 26 alone it is off while the
        // source combo stays on, and with 27 alone both are off.
        params->permissions.slots[26] = c.edit;
        params->permissions.slots[27] = c.assign;
        proof->srcProfID = c.src;
        proof->simProfID = c.sim;
        proof->renderingIntent = c.intent;
        proof->substrateName = c.substrateName;
        proof->substrateURL = c.substrateURL;
        proof->printProcess.mName = "_ServerDefault_";
        // Empties the queue just before the panel is built, so that whatever is found in it
        // afterwards was put there by the build and not by an earlier turn of the loop.
        viewer->layerMaster()->clearDelayedActions();
        auto panel = openPanel();
        ASSERT_TRUE(panel);
        // No combo reports a choice of its own while the panel is built (an intent or a
        // process that no item carries selects nothing, and sends nothing to the server).
        EXPECT_EQ(viewer->layerMaster()->queuedActions(), std::vector<std::string>{});
        auto source = combo(panel, "sourceProfilesCombo");
        auto sim = combo(panel, "simProfilesCombo");
        auto intent = combo(panel, "renderingIntentCombo");
        auto substrate = combo(panel, "substratesCombo");
        ASSERT_TRUE(source && sim && intent && substrate);
        EXPECT_EQ(selectedData(source), c.sourceSelected);
        EXPECT_EQ(selectedData(sim), c.simSelected);
        // For an intent without an entry, the check is that the list does not contain the unknown
        // name at all; -1 is the index for data that is not found. The selection itself is not
        // looked at in this case.
        if (std::string(c.intentSelected) == "<none>")
            EXPECT_EQ(intent->getItemIndexByData("Unknown Intent"), -1);
        else
            EXPECT_EQ(selectedData(intent), c.intentSelected);
        // The entries of the substrate and paper combos carry their data in Base64, unlike those
        // of the profile and intent combos, so it is decoded before the comparison.
        EXPECT_EQ(Base64::decode(selectedData(substrate)), c.substrateSelected);
        EXPECT_EQ(source->mEnabled, c.sourceOn);
        EXPECT_EQ(sim->mEnabled, c.simOn);
        for (const char* id :
             {"scanProfilesCombo", "renderingIntentCombo", "printProcessesCombo", "substratesCombo", "papersCombo"})
            EXPECT_EQ(combo(panel, id)->mEnabled, c.othersOn) << id;
        EXPECT_EQ(source->mSelectionTextOnDisabled, c.sourceDisabledText);
        EXPECT_EQ(sim->mSelectionTextOnDisabled, c.simDisabledText);
        // The intents show translated names and are chosen by their English ones; the
        // profile lists end with the upload entry.
        EXPECT_EQ(intent->getItemIndexByData("Perceptual"), 2);
        // "None" comes first in the simulation list, ahead of the profiles. The next check on the
        // upload entry only requires that it is present, since an index of 0 or more means found.
        EXPECT_EQ(sim->getItem(0)->mData, "None");
        EXPECT_GE(source->getItemIndexByData("[Choose Profile...]"), 0);
        EXPECT_EQ(Base64::decode(selectedData(combo(panel, "papersCombo"))), "None");
    }
}

TEST_F(InfoPanel, LockingAndTheMouse)
{
    withOverlay();
    auto master = viewer->layerMaster();
    // Gives the overlay a view of 1200 x 800, which the layout and the mouse positions further
    // down refer to.
    viewertest::overlayOverView(*viewer, *master, 1200, 800);
    for (bool locked : {false, true}) {
        SCOPED_TRACE(locked ? "panels locked" : "panels unlocked");
        viewer->mConfig.panelLocked = locked;
        auto panel = openPanel();
        ASSERT_TRUE(panel);
        // Locked panels do not fade, unlocked ones do; both are fully opaque right after opening.
        EXPECT_EQ(panel->mFadeEffect, !locked);
        EXPECT_EQ(panel->mOpacity, 255);
        auto lock = std::dynamic_pointer_cast<qorUIObjectButton>(panel->getToolbar()->findUIObject("panelsLockButton"));
        ASSERT_TRUE(lock);
        // The button may hold its new state as pending until it is applied, so either the pending
        // or the current state counts as selected.
        EXPECT_EQ(lock->mPendingSelected || lock->selected(), locked);
    }

    // The loop ends with panelLocked set, so the presses below go to a panel that is locked in
    // place. That is a different lock from the image's, proof->locked, which decides whether the
    // content reacts.
    auto panel = openPanel();
    ASSERT_TRUE(panel);
    // Lays the objects out first; the rectangles read next are used as mouse targets and have to
    // be the final ones.
    panel->onAlignObjects();
    const qorRect content = panel->getRect();
    // The qualified call asks the base class for the rectangle of the whole group, header
    // included, whereas the panel's own getRect() covers the content alone. The ASSERT below
    // confirms the difference, without which the press positions would not mean what they say.
    const qorRect group = panel->qorUIGroup::getRect();
    ASSERT_GT(content.top, group.top) << "the content starts below the header";
    const auto press = [&](double x, double y, bool pressed) {
        return viewertest::pressPanel(*panel, master, x, y, pressed);
    };
    auto sourceCombo = combo(panel, "sourceProfilesCombo");
    ASSERT_TRUE(sourceCombo);
    const qorRect comboRect = sourceCombo->getRect(false);
    // 30 to the right of the left edge clears the scroll bar's strip, and 5 above the bottom lies
    // below the rows, so the press meets no control.
    const double emptyX = content.left + 30, emptyY = content.bottom - 5;

    // Unlocked: an empty press is taken, a release there is not; no notice.
    proof->locked = false;
    // Old notices are dropped so that the count after the presses reflects these presses alone.
    viewer->removeAllQuickNotifications();
    EXPECT_TRUE(press(emptyX, emptyY, true));
    EXPECT_FALSE(press(emptyX, emptyY, false));
    EXPECT_TRUE(viewer->mQuickNotifications.empty());

    // Locked image: a press in the content, even over a combo, tells the user and is taken.
    proof->locked = true;
    // Tries an empty spot and the middle of the source combo. The second shows that the lock is
    // checked before the press reaches the controls: one notice appears and the combo stays
    // closed.
    for (const auto& [x, y] : {std::pair{emptyX, emptyY}, std::pair{(comboRect.left + comboRect.right) / 2,
                                                                    (comboRect.top + comboRect.bottom) / 2}}) {
        viewer->removeAllQuickNotifications();
        EXPECT_TRUE(press(x, y, true));
        ASSERT_EQ(viewer->mQuickNotifications.size(), 1u);
        EXPECT_EQ(viewer->mQuickNotifications[0]->text(), "Image Locked");
        EXPECT_FALSE(sourceCombo->isOpen());
    }
    // The header gets the press first: its lock button takes it, without the notice.
    ASSERT_NO_FATAL_FAILURE(viewertest::expectTheLockButtonTakesAPress(*panel, *viewer));
}

// The panel's column reaches down to the window's bottom edge, where the tool bar lies below
// the panel: a press there (the tool bar's magnification field and the buttons right of it lie
// under the column) is not the panel's, wherever it falls in the column; presses in the
// panel, its scroll bar's strip along the content's left edge included, stay the panel's.
TEST_F(InfoPanel, PressesBelowThePanelAreLeftToTheToolBar)
{
    withOverlay();
    auto master = viewer->layerMaster();
    viewertest::overlayOverView(*viewer, *master, 1201, 800);
    viewer->createToolBar();
    // A locked image takes presses in the content with a notice, as the test before shows, which
    // would hide whether the panel took them in the usual way.
    proof->locked = false;
    // The side panels whose scroll bar is described the group's whole height.
    const struct {
        // The getters are functions because the panel is only fetched after togglePanel has opened
        // it; a pointer stored in the table would have been read too early. The casts bring the
        // two panel types to their common base.
        const char* name;
        std::function<std::shared_ptr<qorPanel>()> panel;
    } panels[] = {
        {"infos", [&] { return std::static_pointer_cast<qorPanel>(viewer->getInfoPanel()); }},
        {"meas", [&] { return std::static_pointer_cast<qorPanel>(viewer->getMeasPanel()); }},
    };
    for (const auto& side : panels) {
        SCOPED_TRACE(side.name);
        viewer->togglePanel(side.name, true);
        auto panel = side.panel();
        ASSERT_TRUE(panel);
        // The groups are fitted around each other before the layout pass, so that the content ends
        // above the tool bar. With a window 800 high and 40 for the bar, the content's bottom may
        // be at most 760, and the bar's middle is at 780.
        viewer->adjustOverlappingGroups();
        panel->onAlignObjects();
        const qorRect content = panel->getRect();
        ASSERT_LE(content.bottom, 800 - 40) << "the panel reaches over the tool bar";
        const double barY = 800 - 20; // the tool bar's middle
        struct Press {
            const char* where;
            double x, y;
            bool panelTakesIt;
        };
        // The tool bar points run across the whole width of the column at one height: its left
        // edge, the strip, the content's side and the right edge. The panel points then repeat the
        // strip and the content higher up, so only the height separates presses that are refused
        // from those that are taken.
        const Press presses[] = {
            {"tool bar at the column's left edge", content.left + 2, barY, false},
            {"tool bar over the scroll bar's strip", content.left + 10, barY, false},
            {"tool bar right of the strip", content.left + 60, barY, false},
            {"tool bar near the column's right edge", content.right - 10, barY, false},
            {"panel, on the scroll bar's strip", content.left + 8, content.top + 20, true},
            {"panel, in its content", content.left + 30, content.bottom - 5, true},
        };
        for (const Press& p : presses) {
            SCOPED_TRACE(p.where);
            EXPECT_EQ(viewertest::pressPanel(*panel, master, p.x, p.y, true), p.panelTakesIt);
            // Each press is released at the same spot, so that no button is still held when the
            // next point is tried. What the release returns is not of interest here.
            viewertest::pressPanel(*panel, master, p.x, p.y, false);
        }
    }
}

// ---- the panel painted ----

// The panel painted offscreen in a window of 1200 x 800 over black.
class InfoPanelPaint : public InfoPanel {
protected:
    // The context is created after the viewer and before the first clear(), because GL calls need
    // a current context. Where no offscreen context can be had there is nothing to paint into, and
    // the error text says why.
    void SetUp() override
    {
        InfoPanel::SetUp();
        context = std::make_unique<EglOffscreenContext>(kWidth, kHeight);
        if (!context->ok())
            LUMIVANE_SKIP_UNLESS_CI() << "no offscreen GL context: " << context->error();
        withOverlay();
        viewertest::overlayOverView(*viewer, *viewer->layerMaster(), kWidth, kHeight);
        // The third value is the height and the fourth the width; swapping them would give a view
        // of 800 x 1200.
        viewer->mViewRect = {0, 0, double(kHeight), double(kWidth)};
        clear();
    }
    static void clear()
    {
        glViewport(0, 0, kWidth, kHeight);
        // glClear is limited by the scissor box. A scissor left on by an earlier paint would
        // confine the clear to that box and leave old pixels outside it.
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // A pixel of the window, y counted from the top.
    static Rgba8 pixel(double x, double yFromTop)
    {
        // GL counts rows from the bottom, so the top row, 0, is read as 799 and the bottom row,
        // 799, as 0. Fractions are cut off, not rounded.
        return readPixel(static_cast<int>(x), kHeight - 1 - static_cast<int>(yFromTop));
    }
    // Where a text element's drawn glyphs lie: the first line's pen position and the
    // font's ascender and descender below it, and the text that line shows.
    struct DrawnText {
        std::string shown;
        float left = 0, top = 0, bottom = 0, right = 0;
    };
    // Reads what the last paint left in the field's render cache, so it has to be called after the
    // panel was painted. No cell, or a cell without a font, means that nothing was drawn. Only the
    // first cell is measured.
    static std::optional<DrawnText> drawn(const qorUITextField& field)
    {
        const auto& cells = field.renderCache().cells;
        if (cells.empty() || !cells.front().font)
            return std::nullopt;
        const textRenderCell& cell = cells.front();
        const float advance = getStringLengthW(cell.font, cell.text, false);
        // The pen's y is taken as the top of the line. FTGL gives the descender as a negative
        // number, so subtracting it adds the part below the baseline: with an ascender of 12 and a
        // descender of -3 the bottom lies 15 below the pen.
        return DrawnText{cell.text, cell.penX, cell.penY, cell.penY + cell.font->Ascender() - cell.font->Descender(),
                         cell.penX + advance};
    }
    static constexpr int kWidth = 1200, kHeight = 800;
    // A member, and so still there while TearDown removes the panel; it is destroyed with the
    // fixture afterwards.
    std::unique_ptr<EglOffscreenContext> context;
};

TEST_F(InfoPanelPaint, RowLabelsAndComboTextsLieInsideTheirBoxes)
{
    // Switches the substrate row on, so that its label and combo are among those measured below.
    // The "n/a" output intent likewise brings the scanner row into its text form.
    withEffects();
    proof->outputIntent = "n/a";
    proof->srcProfID = 5;
    proof->simProfID = 9;
    auto panel = openPanel();
    ASSERT_TRUE(panel);
    // Painting fills the render caches that drawn() reads; without it each field would be reported
    // as not drawn.
    panel->onPaintOpenGLContext();
    auto box = std::dynamic_pointer_cast<qorUIObjectRect>(panel->findUIObject("fileStatusBox"));
    ASSERT_TRUE(box);

    // Each row's label, right-aligned in its column: shown whole and drawn within its box.
    const std::vector<std::string> labels = {
        "Source Profile:",   "Scanner Profile",     "Substrate:",           "Paper Substitution:", "Print Process:",
        "Rendering Intent:", "Simulation Profile:", "Dimensions (Pixels):", "Resolution:",         "Channels:"};
    for (const std::string& text : labels) {
        SCOPED_TRACE(text);
        std::shared_ptr<qorUITextField> label;
        for (const auto& field : box->textFields())
            if (field->text() == text)
                label = field;
        ASSERT_TRUE(label);
        const auto glyphs = drawn(*label);
        ASSERT_TRUE(glyphs) << "not drawn";
        const qorRect r = label->getRect();
        // The cell holds the text as it was drawn, which is shorter than the field's text if it
        // had to be cut. Comparing the two catches a label that fits its box only because part of
        // it is gone.
        EXPECT_EQ(glyphs->shown, text) << "cut to fit its box";
        EXPECT_GE(glyphs->left, r.left);
        // The right and bottom edges allow half a pixel for fractional glyph measures; the left
        // and top edges are exact.
        EXPECT_LE(glyphs->right, r.right + 0.5);
        EXPECT_GE(glyphs->top, r.top);
        EXPECT_LE(glyphs->bottom, r.bottom + 0.5);
    }

    // Each combo's chosen text sits inside its label box.
    for (const char* id : {"sourceProfilesCombo", "substratesCombo", "papersCombo", "printProcessesCombo",
                           "renderingIntentCombo", "simProfilesCombo"}) {
        SCOPED_TRACE(id);
        auto c = combo(panel, id);
        ASSERT_TRUE(c);
        ASSERT_TRUE(c->mLabelField);
        const auto glyphs = drawn(*c->mLabelField);
        ASSERT_TRUE(glyphs) << "no text drawn";
        const qorRect r = c->getRect(false);
        EXPECT_GE(glyphs->top, r.top);
        // The lower limit is the height of the label box counted from the combo's top, not the
        // bottom of the combo's whole rectangle.
        EXPECT_LE(glyphs->bottom, r.top + c->mLabelBoxHeight + 0.5) << "the text runs below the box";
        EXPECT_GE(glyphs->left, r.left);
        EXPECT_LE(glyphs->right, r.right + 0.5);
    }
}

// The source row names the profile the picture is drawn with: the proof's own while it
// draws the image, the one drawn in its place once the image refused it.
TEST_F(InfoPanelPaint, TheSourceRowNamesTheProfileThePictureIsDrawnWith)
{
    proof->srcProfID = 5;
    // An empty text means that the proof's own profile is in use, and the name of profile 5 is
    // shown. Any other text is the name of the substitute, which need not be among the profiles in
    // the list.
    const struct {
        const char* usedInstead;
        const char* shown;
    } cases[] = {{"", "Coated FOGRA39"}, {"CGATS21 CRPC6 coated press", "CGATS21 CRPC6 coated press"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        // Set before the panel is opened, because the source row takes its text while the panel is
        // built and painted.
        img->mSourceProfileUsedInstead = c.usedInstead;
        auto panel = openPanel();
        ASSERT_TRUE(panel);
        panel->onPaintOpenGLContext();
        auto source = combo(panel, "sourceProfilesCombo");
        ASSERT_TRUE(source && source->mLabelField);
        const auto glyphs = drawn(*source->mLabelField);
        ASSERT_TRUE(glyphs) << "no text drawn";
        EXPECT_EQ(glyphs->shown, c.shown);
        // The substitute changes only the text that is shown. The selected entry still carries the
        // id 5, so the proof's setting is not altered by the display.
        EXPECT_EQ(selectedData(source), "5") << "the proof's choice stays chosen";
        // Takes the panel away so that the next case starts from a newly built one.
        viewer->removeGroup("infos");
    }
}

TEST_F(InfoPanelPaint, TheBackgroundIsOpaqueWhilePanelsAreLockedWhateverTheFade)
{
    // Half faded in: unlocked, the background shows at the group's opacity; locked, at full
    // strength. A point low in the panel, below its boxes, shows the background alone.
    const int opacity = 128;
    std::map<bool, Rgba8> shown;
    // Kept outside the loop because the comparison comes after both paints. The value left by the
    // last turn serves for both pixels.
    qorVector4 colour{};
    for (bool locked : {false, true}) {
        SCOPED_TRACE(locked ? "panels locked" : "panels unlocked");
        viewer->mConfig.panelLocked = locked;
        auto panel = openPanel();
        ASSERT_TRUE(panel);
        panel->onAlignObjects();
        // Has to follow the opening, which leaves the panel at an opacity of 255.
        panel->setOpacity(opacity);
        colour = panel->mColor;
        // Back to black before each paint, otherwise the half transparent panel would blend over
        // what was painted before and the expected values would no longer hold.
        clear();
        panel->onPaintOpenGLContext();
        const qorRect r = panel->qorUIGroup::getRect();
        shown[locked] = pixel(r.left + 100, r.bottom - 40);
    }
    // The colour over black at that strength (the frame buffer's own alpha is not shown).
    const auto over = [&](const Rgba8& got, float alpha) {
        // Over black, blending leaves colour times alpha. A component of 0.4 with a colour alpha
        // of 1 gives 102 at full strength and, at opacity 128, 0.4 x 128 / 255 x 255 = 51.
        const auto level = [&](float c) { return static_cast<uint8_t>(std::lround(c * alpha * 255)); };
        // Both alphas are set to 255 so that they compare equal; the other components may be off
        // by 3 levels for rounding.
        return pixelNear({got.r, got.g, got.b, 255}, {level(colour.x), level(colour.y), level(colour.z), 255}, 3);
    };
    // Full strength leaves out the colour's own alpha as well as the group's opacity, while the
    // unlocked value multiplies the two.
    EXPECT_TRUE(over(shown[true], 1));
    EXPECT_TRUE(over(shown[false], opacity / 255.0f * colour.w));
    // Guards against a background so dark that both comparisons would pass within their tolerance:
    // the locked pixel must be clearly brighter in red.
    EXPECT_GT(shown[true].r, shown[false].r + 20);
}

// ---- the profile combos and the commits ----

TEST_F(InfoPanel, ProfileCombosAndTheScannerChoice)
{
    withOverlay();
    // The rows show the order of choice. A custom profile id other than 0 wins, so 9 is selected
    // although the output intent names another profile. Otherwise the output intent is looked up
    // by name, which gives 7 for the sRGB profile. If the name is "n/a", empty or not in the list,
    // the first profile, 5, is selected.
    struct Case {
        int32_t custom;
        const char* outputIntent;
        const char* scanSelected;
    } cases[] = {{0, "sRGB IEC61966-2.1", "7"}, {0, "n/a", "5"}, {9, "sRGB IEC61966-2.1", "9"}, {0, "", "5"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outputIntent);
        proof->customProfID = c.custom;
        proof->outputIntent = c.outputIntent;
        auto panel = openPanel();
        ASSERT_TRUE(panel);
        EXPECT_EQ(selectedData(combo(panel, "scanProfilesCombo")), c.scanSelected);
    }

    auto panel = openPanel();
    ASSERT_TRUE(panel);
    auto scan = combo(panel, "scanProfilesCombo");
    auto box = std::dynamic_pointer_cast<qorUIObjectRect>(panel->findUIObject("fileStatusBox"));
    auto label = box->findTextField("embeddedProfileLabel");
    ASSERT_TRUE(label);
    // The second flag counts only while the combo is shown: the first row asks for a profile as
    // well, yet gets the plain grey label for a hidden combo.
    struct Label {
        bool show, needs;
        const char *text, *colour;
    } labels[] = {{false, true, "Embedded Profile:", "grey"},
                  {true, true, "Select Scanner Profile", "red"},
                  {true, false, "Scanner Profile", "green"}};
    for (const auto& l : labels) {
        viewer->enableScanCombo(l.show, l.needs);
        EXPECT_EQ(scan->isVisible(), l.show);
        EXPECT_EQ(label->text(), l.text);
        const qorVector4 colour = uiColor::parseColor4(l.colour);
        EXPECT_FLOAT_EQ(label->mColor.x, colour.x) << l.text;
        EXPECT_FLOAT_EQ(label->mColor.y, colour.y) << l.text;
    }
    // Without the status box only the combo follows.
    panel->removeObjectRef(box);
    viewer->enableScanCombo(false, false);
    EXPECT_FALSE(scan->isVisible());
    viewer->enableScanCombo(true, false);
    EXPECT_TRUE(scan->isVisible());
    EXPECT_EQ(label->text(), "Scanner Profile");
}

// The panel is built anew whenever another image is selected: the scanner row follows what
// the selected image's scan check found when it set up (selecting a CMYK image and then the
// RGB one again hid the RGB image's scanner-profile choice).
TEST_F(InfoPanel, ThePanelBuiltAnewOffersTheSelectedImagesScannerChoice)
{
    withOverlay();
    // In the first row the label reads "Scanner Profile" although the combo is hidden: a newly
    // built panel keeps the text it was described with, whereas enableScanCombo(false, ...) on an
    // open panel writes "Embedded Profile:".
    struct Case {
        const char* what;
        bool offered, missing;
        bool shown;
        const char* label;
    } cases[] = {
        {"no choice (a CMYK image)", false, false, false, "Scanner Profile"},
        {"an RGB image with its scanner profile", true, false, true, "Scanner Profile"},
        {"an RGB image without a scanner profile", true, true, true, "Select Scanner Profile"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both flags belong to the image item and are set before the panel is opened, since the
        // panel takes them over while it is built.
        img->mScanChoiceOffered = c.offered;
        img->mScanProfileMissing = c.missing;
        auto panel = openPanel();
        ASSERT_TRUE(panel);
        auto scan = combo(panel, "scanProfilesCombo");
        ASSERT_TRUE(scan);
        EXPECT_EQ(scan->isVisible(), c.shown);
        auto box = std::dynamic_pointer_cast<qorUIObjectRect>(panel->findUIObject("fileStatusBox"));
        auto label = box ? box->findTextField("embeddedProfileLabel") : nullptr;
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text(), c.label);
    }
    // The panel of another proof image than the selected item's does not take its choice.
    img->mScanChoiceOffered = true;
    // The selected item stays the same and still offers a choice; only the proof image the panel
    // is about changes. The combo must then be hidden, since the offer belongs to another image.
    viewer->mCurrentProofImage = params->images[1];
    auto panel = openPanel();
    ASSERT_TRUE(panel);
    EXPECT_FALSE(combo(panel, "scanProfilesCombo")->isVisible());
}

TEST_F(InfoPanel, CommitsSendTheFieldThenChangeTheImage)
{
    withOverlay();
    // A profile's address is this folder followed by its id and ".icc", so id 5 becomes "5.icc".
    // The expected addresses in the table are put together from it.
    const std::string server = viewertest::kServer + "/Profiles/";
    // The rows show when the image is set up again. Profile changes hand both addresses over and
    // restart it only if there is a source profile; with source 0 the field is sent and kept,
    // nothing more. An empty simulation address is handed over to mean no simulation, which
    // differs from "-". An intent change restarts the image without handing over addresses.
    struct Case {
        const char* what;
        int32_t src, sim;
        std::string action;
        // expected
        std::vector<std::string> sent;
        int32_t srcAfter, customAfter, simAfter, intentAfter;
        std::string sourceURL, simulationURL; // "-" = not handed over
        bool restarted;
    } cases[] = {
        {"source",
         0,
         9,
         "sourceProfilesCombo.changedTo(5)",
         {"srcProfID=5"},
         5,
         0,
         9,
         1,
         server + "5.icc",
         server + "9.icc",
         true},
        {"no simulation",
         5,
         9,
         "simProfilesCombo.changedTo(None)",
         {"simProfID=0"},
         5,
         0,
         0,
         1,
         server + "5.icc",
         "",
         true},
        {"no simulation without a source",
         0,
         9,
         "simProfilesCombo.changedTo(None)",
         {"simProfID=0"},
         0,
         0,
         0,
         1,
         "-",
         "-",
         false},
        {"a simulation",
         5,
         0,
         "simProfilesCombo.changedTo(9)",
         {"simProfID=9"},
         5,
         0,
         9,
         1,
         server + "5.icc",
         server + "9.icc",
         true},
        {"a scanner profile alone",
         0,
         0,
         "scanProfilesCombo.changedTo(7)",
         {"customProfID=7"},
         0,
         7,
         0,
         1,
         "-",
         "-",
         false},
        {"a scanner profile",
         5,
         0,
         "scanProfilesCombo.changedTo(7)",
         {"customProfID=7"},
         5,
         7,
         0,
         1,
         server + "5.icc",
         "",
         true},
        {"perceptual",
         5,
         0,
         "renderingIntentCombo.changedTo(Perceptual)",
         {"renderingIntent=Perceptual"},
         5,
         0,
         0,
         0,
         "-",
         "-",
         true},
        // An intent outside the table is kept as 1, and the server is told that intent.
        {"an unknown intent",
         5,
         0,
         "renderingIntentCombo.changedTo(Saturation)",
         {"renderingIntent=Relative Colorimetric"},
         5,
         0,
         0,
         1,
         "-",
         "-",
         true},
        // Uploading from disk commits nothing here.
        {"upload", 5, 0, "sourceProfilesCombo.changedTo([Choose Profile...])", {}, 5, 0, 0, 1, "-", "-", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts from the same known state, so no row depends on what the one before it
        // committed.
        proof->srcProfID = c.src;
        proof->simProfID = c.sim;
        proof->customProfID = 0;
        proof->renderingIntent = 1;
        img->mRenderingIntent = 1;
        // The image is marked as ready so that needsSetup() is false before the action; a true
        // value afterwards then comes from the commit.
        img->mSetupState = qorImg::kSetupReady;
        // A marker that no commit writes. It lets an address that was set to the empty text be
        // told apart from one that was not touched.
        img->mSourceProfileURL = img->mSimulationProfileURL = "-";
        // Forgets earlier scripts, so that fields() lists what this action sent and nothing else.
        link->scripts.clear();
        act(c.action);
        EXPECT_EQ(link->fields(), c.sent);
        EXPECT_EQ(proof->srcProfID, c.srcAfter);
        EXPECT_EQ(proof->customProfID, c.customAfter);
        EXPECT_EQ(proof->simProfID, c.simAfter);
        EXPECT_EQ(proof->renderingIntent, c.intentAfter);
        EXPECT_EQ(img->mRenderingIntent, c.intentAfter);
        EXPECT_EQ(img->mSourceProfileURL, c.sourceURL);
        EXPECT_EQ(img->mSimulationProfileURL, c.simulationURL);
        EXPECT_EQ(img->needsSetup(), c.restarted);
    }

    // The page does not take the update: nothing changes, and the user is told the field.
    link->refuse = true;
    // Only the fields that need a new value are set here. simProfID is still 0 from the last row
    // of the table, which is what the loop below expects it to remain.
    proof->srcProfID = 5;
    proof->renderingIntent = 1;
    img->mRenderingIntent = 1;
    img->mSetupState = qorImg::kSetupReady;
    // Each action asks for a value that differs from the present one: intent 0 against 1, source 7
    // against 5, simulation 9 against 0. A change made in spite of the refusal would therefore
    // show.
    for (const auto& [action, field] : std::vector<std::pair<std::string, std::string>>{
             {"renderingIntentCombo.changedTo(Perceptual)", "renderingIntent"},
             {"sourceProfilesCombo.changedTo(7)", "srcProfID"},
             {"simProfilesCombo.changedTo(9)", "simProfID"}}) {
        // Cleared for each action, so that exactly one notice has to come from it.
        viewer->removeAllQuickNotifications();
        act(action);
        EXPECT_EQ(proof->renderingIntent, 1) << action;
        EXPECT_EQ(img->mRenderingIntent, 1) << action;
        EXPECT_EQ(proof->srcProfID, 5) << action;
        EXPECT_EQ(proof->simProfID, 0) << action;
        EXPECT_FALSE(img->needsSetup()) << action;
        ASSERT_EQ(viewer->mQuickNotifications.size(), 1u) << action;
        EXPECT_NE(viewer->mQuickNotifications[0]->text().find(field), std::string::npos);
    }

    // Without a current image item nothing is sent.
    link->refuse = false;
    // The page accepts updates again and the list is emptied, so an empty list at the end is due
    // to the missing image item and not to a refusal or to old entries.
    link->scripts.clear();
    viewer->mSelectedImg.reset();
    viewer->commitRenderingIntent("Perceptual", true);
    EXPECT_TRUE(link->scripts.empty());
}

// ---- the dispatcher ----

// A viewer that notes the print-process editor's operations the dispatcher calls.
class EditorWatchingViewer : public qorViewer {
public:
    using qorViewer::qorViewer;
    // Notes the call without passing it on to qorViewer, so no process is changed. The flag
    // becomes the suffix ":send", which lets one text comparison cover the name and the flag.
    void commitPrintProcess(const std::string& name, bool send) override
    {
        calls.push_back("commit:" + name + (send ? ":send" : ""));
    }
    void duplicateFlexoProcess(const qorPrintProcess& process) override
    {
        calls.push_back("duplicate:" + process.mName);
    }
    void deleteFlexoProcess(const std::string& name) override { calls.push_back("delete:" + name); }
    void editFlexoProcess(const std::string& name) override { calls.push_back("edit:" + name); }
    void flexoResetChannelPressed(const std::string& channel) override { calls.push_back("reset:" + channel); }
    void selectFlexoChannel(const std::string& channel) override { calls.push_back("select:" + channel); }
    // The value arrives as a number already, so the noted text shows what the dispatcher made of
    // its argument.
    void editFlexoProcessPercentageStart(int32_t value) override
    {
        calls.push_back("percent:" + std::to_string(value));
    }
    // In the order of the calls; the test compares the whole list, so a wrong order fails as well
    // as a missing or an extra call.
    std::vector<std::string> calls;
};

class InfoPanelCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The layer master is installed before the viewer is made and before enableOverdraw() is
        // called on it.
        qorLayerMaster::installInHost();
        viewer = viewertest::makeHostedViewer<EditorWatchingViewer>("infoCommands", instance);
        ASSERT_TRUE(viewer);
        // Empty parameters: the viewer starts without a proof image, and the test sets one for the
        // rows that need it.
        viewer->mViewerParams = std::make_shared<qorViewerParams>();
        viewer->enableOverdraw();
    }
    void TearDown() override
    {
        // The fixture's own reference goes first, then the instance is removed, and at last plain
        // qorViewer is installed in the host again, so that the watching class does not stay in
        // place for later tests.
        viewer.reset();
        qorViewerInstance::removeInstanceRef(instance);
        qorViewer::installInHost();
    }
    std::shared_ptr<qorViewerInstance> instance;
    std::shared_ptr<EditorWatchingViewer> viewer;
};

TEST_F(InfoPanelCommands, TheTableInOrderWithItsArgumentRules)
{
    // The name contains a comma, quotes and parentheses, which would collide with the action
    // syntax of name(argument). In Base64 it passes as one plain argument and must come out
    // unchanged.
    const std::string name64 = Base64::encode("Coated, \"web\" (2)");
    // This process name differs from the argument, so the expected "duplicate:Offset/Gravure"
    // shows that the copy is made of the current proof image's process and not of the name in the
    // command.
    auto withProcess = std::make_shared<qorProofImage>(nullptr);
    withProcess->printProcess.mName = "Offset/Gravure";
    // A command counts as not handled both when its name is unknown and when its argument is
    // missing; the last column tells the two apart by the message. Duplicating and editing commit
    // the named process first, deleting does not. Without a proof image the duplicate stops after
    // the commit. "12x" is read up to the first character that is not a digit and gives 12.
    struct Case {
        const char* what;
        std::string command;
        std::vector<std::string> args;
        bool proofImage;
        bool handled;
        std::vector<std::string> calls;
        bool missing; // "missing arguments" written
    } cases[] = {
        {"the lock first, without argument", "panelsLock", {}, false, true, {}, false},
        {"wrong letter case", "PanelsLock", {}, false, false, {}, false},
        {"wrong letter case of a combo", "renderingintentcombo.changedTo", {"Perceptual"}, false, false, {}, false},
        {"the substrate choice", "substratesCombo.changedTo", {"RGVmYXVsdA=="}, false, true, {}, false},
        {"the paper choice", "papersCombo.changedTo", {"Tm9uZQ=="}, false, true, {}, false},
        {"a combo without its argument", "sourceProfilesCombo.changedTo", {}, false, false, {}, true},
        {"reset then select, the key in Base64",
         "flexoResetChannelPressed",
         {Base64::encode("Spot, \"A\" (1)")},
         false,
         true,
         {"reset:Spot, \"A\" (1)", "select:Spot, \"A\" (1)"},
         false},
        {"a number", "editFlexoProcessPercentageStart", {"12x"}, false, true, {"percent:12"}, false},
        {"duplicate without a proof image",
         "duplicateFlexoProcess",
         {name64},
         false,
         true,
         {"commit:Coated, \"web\" (2):send"},
         false},
        {"duplicate with a proof image",
         "duplicateFlexoProcess",
         {name64},
         true,
         true,
         {"commit:Coated, \"web\" (2):send", "duplicate:Offset/Gravure"},
         false},
        {"edit",
         "editFlexoProcess",
         {name64},
         false,
         true,
         {"commit:Coated, \"web\" (2):send", "edit:Coated, \"web\" (2)"},
         false},
        {"delete without argument", "deleteFlexoProcess", {}, false, false, {}, true},
        {"delete", "deleteFlexoProcess", {name64}, false, true, {"delete:Coated, \"web\" (2)"}, false},
        {"a process choice arrives in Base64",
         "printProcessesCombo.changedTo",
         {name64},
         false,
         true,
         {"commit:Coated, \"web\" (2):send"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        viewer->mCurrentProofImage = c.proofImage ? withProcess : nullptr;
        viewer->calls.clear();
        // A context menu is open; the menu entries close it before anything else.
        viewer->ui()->mContextMenuGroup = std::make_shared<qorUIGroup>(viewer->layerMaster());
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(viewer->infoPanelCheck(c.command, c.args), c.handled);
        // Ends the capture started before the command. It has to run in each turn, before the next
        // capture begins.
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.find("missing arguments") != std::string::npos, c.missing) << err;
        EXPECT_EQ(viewer->calls, c.calls);
        // The check covers the menu entries only; for other commands nothing is stated about the
        // menu.
        if (qorViewer::isInfoPanelMenuEntry(c.command))
            EXPECT_FALSE(viewer->ui()->mContextMenuGroup) << "the menu closes first";
    }
}

} // namespace

TEST_F(InfoPanel, ANewViewerResolvesThePreviewsFoldersInTheEffectsDatabase)
{
    // Must come before the viewer is created, because the folders are worked out from the static
    // resources folder at that time.
    withEffects();
    auto instance = qorViewerInstance::createInstance("infoPanelFxFolders");
    auto other = std::dynamic_pointer_cast<qorViewer>(instance->KXCreateViewer_MainThread());
    ASSERT_TRUE(other);
    // A copy, so that the process-wide defaults can be reset on the next line, before the checks,
    // and do not stay set for later tests.
    const SHRMFolders folders = SHRMFolders::defaults();
    SHRMFolders::setDefault({});
    EXPECT_EQ(folders.database, resources.str() + "/FX/Database");
    // The two folders have different roots: the database lies in the resources folder, the cache
    // in the instance's cache folder.
    EXPECT_EQ(folders.cache, qorViewerInstance::getCacheFolder() + "/FX");
    // The checks above are EXPECTs, which do not leave the test when they fail, so this second
    // viewer is ended in either case.
    other->term();
}
