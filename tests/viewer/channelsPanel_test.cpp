// The channels panel: the naming rules, the rows written for an image's channels (arrows,
// hidden process rows, locked images, ids and gaps), the panel built in a live overlay
// (read-out box, first row, lock properties, decorated process name, header), its row
// commands with their server updates and the failure the user is shown, the stored states
// applied again, and the read-outs under the cursor.
#include "proofPanelSupport.h"

#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/utils.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIImage.h"
#include "qor_overdraw/qorUIObjectControls.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qorUIScrollBar.h"
#include "qor_overdraw/qor_uitext.h"
#include "qor_tile/liveLABs.h"
#include "server/DODizIdivaviv.h"
#include "server/qorServiceInstance.h"
#include "support/recordingPage.h"
#include "support/glTestSupport.h"
#include "support/testSupport.h"
#include "viewer/core/qorQuickNotification.h"
#include "viewer/panels/channelReadouts.h"
#include "viewer/panels/qorChannelsPanel.h"
#include "viewer/uiDescriptionSupport.h"
#include "viewer/panels/qorPanelsState.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace lumivane_test;

namespace {

// The initializer runs before any test body, during static initialization. The pointer itself is
// never read, which is why it is marked maybe_unused.
[[maybe_unused]] ::testing::Environment* const gFolders =
    viewertest::usePrivateFolders(viewertest::PrivateFolders::Display::drop);

// ---- naming rules ----

TEST(ChannelNaming, ProcessIdsSpotRuleAndNameParts)
{
    // A process name gets its one-letter id only at its usual index, and case does not matter:
    // index 1 with "magenta" gives "M", while "Cyan" at index 1 or 4 stays "Cyan". RED, GREEN and
    // blue at 0, 1 and 2 come back in normalized case. "Key" at index 3 is not treated as Black
    // and passes through unchanged.
    struct IdCase {
        int32_t index;
        const char *name, *id;
    } ids[] = {
        {0, "Cyan", "C"},    {0, "RED", "Red"}, {1, "GREEN", "Green"}, {1, "magenta", "M"}, {2, "Yellow", "Y"},
        {2, "blue", "Blue"}, {3, "BLACK", "K"}, {3, "Key", "Key"},     {4, "Cyan", "Cyan"}, {1, "Cyan", "Cyan"},
    };
    for (const auto& c : ids)
        EXPECT_EQ(makeChannelId(c.index, c.name), c.id) << c.index << " " << c.name;

    // Away from the usual places a channel is a spot when its index is missing from the positions.
    // Index 4 with {0, 1, 2, 3, 5, 6} is a spot, and with {0, 1, 2, 3, 4, 5} it is not. The first
    // two rows show the process name winning even though index 0 is missing from {1, 2, 3} and the
    // second list is empty.
    struct SpotCase {
        int32_t index;
        const char* name;
        int32_t profileCount;
        std::vector<int32_t> positions;
        bool spot;
    } spots[] = {
        // A process name at its usual place is never a spot, whatever the profile says.
        {0, "Cyan", 4, {1, 2, 3}, false},
        {3, "black", 0, {}, false},
        // Elsewhere the name does not count: only the profile's positions decide.
        {4, "Cyan", 6, {0, 1, 2, 3, 4, 5}, false},
        {4, "Cyan", 6, {0, 1, 2, 3, 5, 6}, true},
        {4, "Cyan", 4, {0, 1, 2, 3}, true},
        {1, "Orange", 4, {0, 2, 3, 5}, true},
        {1, "Orange", 4, {0, 1, 2, 3}, false},
    };
    for (const auto& c : spots)
        EXPECT_EQ(isChannelSpot(c.index, c.name, c.profileCount, c.positions), c.spot) << c.index << " " << c.name;

    // The name is split at its last asterisk, so the earlier one in "185*C" stays in the first
    // part.
    EXPECT_EQ(deconstructChannelName("PANTONE 185*C*v2"),
              std::make_pair(std::string("PANTONE 185*C"), std::string("v2")));
    // Without an asterisk the whole text is the first part and the second is empty.
    EXPECT_EQ(deconstructChannelName("Gold"), std::make_pair(std::string("Gold"), std::string()));

    // Both constructor arguments can be null here because the checks below need nothing but mName.
    // getName(true) cuts the name at ADAPT_SEPARATOR, and getName(false) returns it whole.
    qorChannelItem row(nullptr, nullptr);
    row.mName = "Orange" + ADAPT_SEPARATOR + "D50";
    EXPECT_EQ(row.getName(true), "Orange");
    EXPECT_EQ(row.getName(false), row.mName);
    // A plain space does not count as the separator, so nothing is cut from this name.
    row.mName = "Orange D50";
    EXPECT_EQ(row.getName(true), "Orange D50");
}

TEST(ChannelRowDescription, PlacesForARowOfHeight30)
{
    // The name holds angle brackets on purpose: written raw they would break the XML, so the row
    // carries the name as Base64 in name64 and the test decodes it again.
    qorChannelRowSpec spec;
    spec.name = "Gold <1>";
    spec.index = 5;
    spec.color = "rgb(200,150,0)";
    spec.x = "100%-450";
    spec.y = 151;
    spec.spot = true;
    spec.fxPresent = true;
    spec.opacityPresent = true;
    const ParsedXml row(makeChannelItemObjectXML(spec));
    ASSERT_TRUE(row.parsed());
    EXPECT_EQ(row.attr("root", "type"), "channelItem");
    EXPECT_EQ(Base64::decode(row.attr("VBox", "name64").value_or("")), "Gold <1>");
    EXPECT_EQ(row.attr("VBox", "isSpot"), "true");
    // Gives the y of the first element with this id. "?" means the element has no y and "<absent>"
    // that there is no such element, so a failed check tells the two cases apart.
    const auto placeOf = [&](const char* id) -> std::string {
        for (xmlNodePtr node : row.elements())
            if (ParsedXml::attrOf(node, "id") == id)
                return ParsedXml::attrOf(node, "y").value_or("?");
        return "<absent>";
    };
    EXPECT_EQ(placeOf("name"), "7");
    EXPECT_EQ(placeOf("show"), "7");
    EXPECT_EQ(placeOf("fx"), "2");
    EXPECT_EQ(placeOf("opacity"), "2");
    EXPECT_EQ(placeOf("down"), "14");
    EXPECT_EQ(row.attr("colorSwatch", "height"), "22");
    // The row's channel index, 5, is written into both commands; the panel's command handler gets
    // it back as the text argument that selects the row.
    EXPECT_EQ(row.attr("image", "onClick", 0), "moveChannelUp(5)");
    EXPECT_EQ(row.attr("image", "onRelease", 0), "setChannelDirty(5)");
}

// ---- a viewer with an image of known channels ----


class ChannelsPanel : public viewertest::ProofImageOpen {
protected:
    // Four process channels are followed by one whose name ends in three Lab numbers, "50 20 -10".
    // The recording page is created after the image is opened and the channels are set, so its
    // scripts hold nothing from that preparation.
    void SetUp() override
    {
        ViewerImages::SetUp();
        openProof("cover.tif");
        setChannels({"Cyan", "Magenta", "Yellow", "Black", "Gold 50 20 -10"});
        page = std::make_shared<RecordingPage>();
        DODizIdivaviv::vi = page;
    }
    // The page pointer is static and would otherwise carry this test's recorder into the next
    // test. The group is removed before the base TearDown, while the viewer can still be used.
    void TearDown() override
    {
        DODizIdivaviv::vi.reset();
        viewer->removeGroup("channels");
        ViewerImages::TearDown();
    }
    void setChannels(const std::vector<std::string>& names) { viewertest::setChannels(*img, names); }
    void withOverlay() { ASSERT_NO_FATAL_FAILURE(viewertest::enableOverlay(*viewer)); }
    // A fatal ASSERT cannot be used in a function that returns a value, so a missing panel is only
    // an EXPECT failure here. Callers that go on to dereference the result assert it themselves.
    std::shared_ptr<qorChannelsPanel> openPanel()
    {
        viewer->togglePanel("channels", true);
        auto panel = viewer->getChannelsPanel();
        EXPECT_TRUE(panel);
        return panel;
    }
    // The web-service calls sent, by operation, each as its argument text.
    std::vector<std::string> sent(const std::string& operation) const
    {
        std::vector<std::string> calls;
        for (const auto& script : page->scripts) {
            // The opening brace is part of the searched text, so an operation whose name merely
            // begins with this one does not match.
            const std::string head = "proxy." + operation + "({";
            const size_t at = script.find(head);
            // Keeps what stands between the opening brace and the first closing brace after it,
            // and one call at most from each script. From "proxy.S_setChannelFx({fx:'0'})" the
            // result is "fx:'0'". A closing brace inside a value would end the text early.
            if (at != std::string::npos)
                calls.push_back(script.substr(at + head.size(), script.find("}", at) - at - head.size()));
        }
        return calls;
    }

    // Shared with the static page pointer, so the tests can read the scripts that the viewer sent
    // through it.
    std::shared_ptr<RecordingPage> page;
};

TEST_F(ChannelsPanel, RowsWrittenForTheImagesChannels)
{
    withOverlay();
    // The y values start at the 10 passed to buildChannelItemsString and grow by 30 for each
    // visible row. A hidden row does not advance y: in the third case the four process rows and
    // Gold all stand at 10. A skipped channel leaves no row and no room, but the rows after it
    // keep their own channel index.
    struct Case {
        const char* what;
        std::vector<std::string> names;
        bool cmykData, locked;
        std::vector<std::string> noColour; // channels without a colour entry
        // Per kept row: "index:y:visible:isSpot:up"
        std::vector<std::string> rows;
    } cases[] = {
        {"no up arrow after Black, one after black",
         {"Cyan", "Magenta", "Yellow", "Black", "Gold", "Silver"},
         true,
         false,
         {},
         {"0:10:true:false:up", "1:40:true:false:up", "2:70:true:false:up", "3:100:true:false:up", "4:130:true:true:-",
          "5:160:true:true:up"}},
        {"a lower-case black keeps the next row's arrow",
         {"Cyan", "Magenta", "Yellow", "black", "Gold"},
         true,
         false,
         {},
         {"0:10:true:false:up", "1:40:true:false:up", "2:70:true:false:up", "3:100:true:false:up",
          "4:130:true:true:up"}},
        {"process rows of an image without CMYK data are hidden and take no room",
         {"Cyan", "Magenta", "Yellow", "Black", "Gold"},
         false,
         false,
         {},
         {"0:10:false:false:up", "1:10:false:false:up", "2:10:false:false:up", "3:10:false:false:up",
          "4:10:true:true:-"}},
        {"a locked image writes no spot row",
         {"Cyan", "Magenta", "Yellow", "Black", "Gold"},
         true,
         true,
         {},
         {"0:10:true:false:up", "1:40:true:false:up", "2:70:true:false:up", "3:100:true:false:up",
          "4:130:true:false:-"}},
        {"dummy and colourless channels leave gaps in the indices",
         {"Cyan", "unused (x)", "Yellow", "Gold", "Silver", "Copper"},
         true,
         false,
         {"Copper"},
         {"0:10:true:false:up", "2:40:true:false:up", "3:70:true:false:up", "4:100:true:true:up"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setChannels(c.names);
        img->mHasCMYKData = c.cmykData;
        proof->locked = c.locked;
        // Shrinking the colour list to i drops entry i and everything after it, so a channel named
        // here has to be the last one. Copper at index 5 leaves the colours 0 to 4.
        for (const auto& missing : c.noColour)
            for (size_t i = 0; i < c.names.size(); ++i)
                if (c.names[i] == missing)
                    img->mChannelColors.resize(i);
        // The builder returns the rows side by side with no common parent, so a root element is
        // put around them to make one XML document.
        const WindowDescription d("<root>" + viewer->buildChannelItemsString(false, 10) + "</root>");
        ASSERT_TRUE(d.parsed());
        std::vector<std::string> rows;
        for (size_t k = 0; k < d.entries().size(); ++k) {
            const auto& e = d.entries()[k];
            // The ids count the written rows from 1, not the channels. In the case with gaps
            // Silver has index 4 but is "channel4", because "unused (x)" was left out before it.
            EXPECT_EQ(e.id, "channel" + std::to_string(k + 1));
            EXPECT_EQ(e.type, "channelItem");
            bool up = false;
            for (xmlNodePtr node : e.content.elements())
                up = up || ParsedXml::attrOf(node, "id") == "up";
            // A missing visible attribute is read as "true", while a missing index, y or isSpot
            // becomes "?" and fails the comparison.
            rows.push_back(e.content.attr("VBox", "index").value_or("?") + ":" +
                           e.content.attr("VBox", "y").value_or("?") + ":" +
                           e.content.attr("VBox", "visible").value_or("true") + ":" +
                           e.content.attr("VBox", "isSpot").value_or("?") + ":" + (up ? "up" : "-"));
        }
        EXPECT_EQ(rows, c.rows);
    }
}

TEST_F(ChannelsPanel, BuiltFromTheHeadersButtonWithReadOutHeaderAndLock)
{
    withOverlay();
    // The header's channels button asks for the panel as any action does.
    viewer->togglePanel("infos", true);
    auto common = viewer->getCurrentPanelHeader();
    ASSERT_TRUE(common) << "the placeholder panels carry the common header";
    auto button = common->findUIObject("channels");
    ASSERT_TRUE(button);

    for (bool locked : {false, true}) {
        SCOPED_TRACE(locked ? "locked" : "unlocked");
        // The lock has to be set before the panel is opened, because the button state and the fade
        // effect are checked on the panel that opening gives.
        viewer->mConfig.panelLocked = locked;
        auto panel = openPanel();
        ASSERT_TRUE(panel);
        EXPECT_EQ(viewer->panelSelected(), "channels");
        ASSERT_TRUE(panel->mHeader);
        EXPECT_EQ(viewer->getCurrentPanelHeader(), panel->mHeader);
        EXPECT_EQ(panel->getToolbar(), panel->mHeader);
        auto lock = std::dynamic_pointer_cast<qorUIObjectButton>(panel->mHeader->findUIObject("panelsLockButton"));
        ASSERT_TRUE(lock);
        // Without its pictures loaded the button keeps the state for its first paint.
        EXPECT_EQ(lock->mPendingSelected || lock->selected(), locked);
        // The fade effect is the opposite of the lock: a locked panel does not fade.
        EXPECT_EQ(panel->mFadeEffect, !locked);
        EXPECT_TRUE(panel->mBackground);

        auto readOut = panel->findUIObjectRect("ticInfo");
        ASSERT_TRUE(readOut);
        // Positions are kept as text, hence the string comparison. The first row begins 40 below
        // the read-out box, at 121 against 81.
        EXPECT_EQ(readOut->mBox.mY, "81");
        auto first = panel->getChannelItemByIndex(0);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->mBox.mY, "121");
        EXPECT_EQ(panel->channelItems().size(), 5u);
        auto process = panel->findTextField("printProcess");
        ASSERT_TRUE(process);
        // The argument true asks for the decorated form of the process name, and the panel has to
        // show that same form after the translated label.
        EXPECT_EQ(process->text(),
                  ApplicationServices::translate("Print Process:") + " " + proof->printProcess.getProcessName(true));
        EXPECT_NE(panel->findTextField("tic"), nullptr);
        // Rows are found by index and by their whole, case-sensitive name.
        EXPECT_EQ(panel->getChannelItemForName("Magenta"), panel->getChannelItemByIndex(1));
        EXPECT_EQ(panel->getChannelItemForName("magenta"), nullptr);
    }
}

// A build starts the spot libraries' manifest downloads only for an image of five or more
// channels with colours, for a user who may edit source profiles; it reopens the pane that
// was open under a row, the measure pane before the edit-colour pane, with the saved
// library divider.
TEST_F(ChannelsPanel, ABuildStartsTheManifestDownloadsAndReopensTheStoredPane)
{
    withOverlay();
    std::vector<std::string> steps;
    // These steps are static and so shared by every viewer. The replacements hold a reference to
    // the local vector, so they must be put back before this test ends. The loop below uses only
    // EXPECT checks, so no failed check can return before that happens.
    const qorViewer::ChannelsPanelSteps installed = qorViewer::sChannelsPanelSteps;
    qorViewer::sChannelsPanelSteps = {
        [&](qorViewer&) { steps.push_back("manifest"); },
        [&](qorViewer&, int32_t channel) { steps.push_back("measure " + std::to_string(channel)); },
        [&](qorViewer&, int32_t channel) { steps.push_back("edit colour " + std::to_string(channel)); },
    };
    using Steps = std::vector<std::string>;
    // A channel of -1 means that no pane was open. The first row meets all three conditions for
    // the manifest, and each of the next three breaks exactly one of them. The last three start no
    // download, so their steps show the pane alone, and with both panes stored the measure pane
    // wins.
    const struct {
        size_t channels;
        bool right, colours;
        int32_t measure, editColor;
        Steps expected;
    } cases[] = {
        {5, true, true, -1, -1, {"manifest"}},
        {4, true, true, -1, -1, {}},
        {5, false, true, -1, -1, {}},
        {5, true, false, -1, -1, {}},
        {4, false, true, 3, -1, {"measure 3"}},
        {4, false, true, 3, 1, {"measure 3"}},
        {4, false, true, -1, 1, {"edit colour 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels, measure " + std::to_string(c.measure) + ", edit colour " +
                     std::to_string(c.editColor));
        const std::vector<std::string> all = {"Cyan", "Magenta", "Yellow", "Black", "Gold 50 20 -10"};
        setChannels({all.begin(), all.begin() + long(c.channels)});
        if (!c.colours)
            img->mChannelColors.clear();
        viewer->mViewerParams->permissions.slots[qorPermissions::kEditSourceProfile] = c.right;
        // The stored state is written before the build. The divider values 240 and 100 differ so
        // that the result shows whether the saved one was taken over.
        viewer->mPanels->mMeasurePaneChannel = c.measure;
        viewer->mPanels->mEditColorPaneChannel = c.editColor;
        viewer->mPanels->mLibraryDividerSaved = 240;
        viewer->mPanels->mPantoneSplit = 100;
        // Cleared last, so that the list holds only what createChannelsPanel itself starts.
        steps.clear();
        viewer->createChannelsPanel();
        EXPECT_EQ(steps, c.expected);
        // The saved divider is applied only when a pane is reopened; otherwise the current split
        // of 100 stays.
        EXPECT_EQ(viewer->mPanels->mPantoneSplit, c.measure != -1 || c.editColor != -1 ? 240 : 100);
    }
    qorViewer::sChannelsPanelSteps = installed;
    viewer->mPanels->mMeasurePaneChannel = viewer->mPanels->mEditColorPaneChannel = -1;
}

TEST_F(ChannelsPanel, RowCommandsChangeImageProofAndServer)
{
    withOverlay();
    auto panel = openPanel();
    ASSERT_TRUE(panel);
    // Runs one command and returns what it wrote to stderr, which is where a missing argument is
    // reported. Googletest allows one stderr capture at a time, so each run ends its capture
    // before the next begins.
    const auto run = [&](const std::string& command, const std::vector<std::string>& args) {
        ::testing::internal::CaptureStderr();
        viewer->channelsPanelCheck(command, args);
        return ::testing::internal::GetCapturedStderr();
    };

    // Without the index nothing is done; text that is no number means row 0.
    for (const char* command : {"toggleChannel", "toggleEditChannelOpacity100", "toggleSelectChannelMetallic",
                                "moveChannelUp", "moveChannelDown"}) {
        SCOPED_TRACE(command);
        EXPECT_NE(run(command, {}).find("missing arguments\n"), std::string::npos);
    }
    EXPECT_TRUE(img->isChannelVisible(0));
    EXPECT_TRUE(page->scripts.empty());

    // Visibility, twice: the hidden list and the values sent follow.
    run("toggleChannel", {"x"});
    // The argument "x" was read as row 0, so it is Cyan that became hidden.
    EXPECT_FALSE(img->isChannelVisible(0));
    EXPECT_EQ(proof->hiddenChannels, "Cyan");
    run("toggleChannel", {"0"});
    EXPECT_TRUE(img->isChannelVisible(0));
    EXPECT_EQ(proof->hiddenChannels, "");
    const auto visibility = sent("S_setChannelVisibility");
    ASSERT_EQ(visibility.size(), 2u);
    // The ids and the channel name go out as quoted strings, whereas the visibility and the ticket
    // are written without quotes.
    EXPECT_EQ(visibility[0],
              "proofID:'42',proofImageID:'11',channelName:'Cyan',visibility:false,securityTicket:ticket");
    EXPECT_NE(visibility[1].find("visibility:true"), std::string::npos);

    // Full opacity on and off.
    run("toggleEditChannelOpacity100", {"4"});
    EXPECT_EQ(img->mChannelOpacity[4], 1.0f);
    EXPECT_TRUE(proof->isChannelOpaque("Gold 50 20 -10"));
    run("toggleEditChannelOpacity100", {"4"});
    // Switched off, the image stores -1 while the server is sent 0, so the two values are not
    // interchangeable.
    EXPECT_EQ(img->mChannelOpacity[4], -1.0f);
    const auto opacity = sent("S_setChannelOpacity");
    ASSERT_EQ(opacity.size(), 2u);
    EXPECT_NE(opacity[0].find("opacity:'1'"), std::string::npos);
    EXPECT_NE(opacity[1].find("opacity:'0'"), std::string::npos);

    // Metallic on channel 2 while channel 0 had it: channel 0 leaves the list too, and the
    // server hears of both.
    setChannels({"Cyan", "Magenta", "Yellow", "Black", "Gold 50 20 -10"});
    // The metallic state lives in two places, the image's flags and the proof's name list, so both
    // are set here to agree before the command runs.
    img->mChannelFx[0] = true;
    proof->fxChannels = "Cyan";
    // Without this the counts below would include scripts from the earlier commands.
    page->scripts.clear();
    run("toggleSelectChannelMetallic", {"2"});
    EXPECT_FALSE(img->mChannelFx[0]);
    EXPECT_TRUE(img->mChannelFx[2]);
    EXPECT_EQ(proof->fxChannels, "Yellow");
    auto fx = sent("S_setChannelFx");
    ASSERT_EQ(fx.size(), 2u);
    // The newly chosen channel is reported first and the one that lost the effect second.
    EXPECT_NE(fx[0].find("channelName:'Yellow',fx:'1'"), std::string::npos);
    EXPECT_NE(fx[1].find("channelName:'Cyan',fx:'0'"), std::string::npos);
    // A second toggle of the same channel switches the effect off and hands it to no other
    // channel.
    run("toggleSelectChannelMetallic", {"2"});
    EXPECT_FALSE(img->mChannelFx[2]);
    EXPECT_EQ(proof->fxChannels, "");

    // Moving row 0 up swaps nothing and still builds the panel again.
    auto before = viewer->getChannelsPanel();
    run("moveChannelUp", {"0"});
    EXPECT_EQ(img->mChannelNames[0], "Cyan");
    // The local pointer keeps the old panel alive, so a new panel cannot get the same address and
    // the comparison proves a rebuild.
    EXPECT_NE(viewer->getChannelsPanel(), before);
    run("moveChannelDown", {"3"});
    // Row 3 changed places with row 4, its lower neighbour.
    EXPECT_EQ(img->mChannelNames[3], "Gold 50 20 -10");
    EXPECT_EQ(img->mChannelNames[4], "Black");

    // The refresh while another panel shows changes nothing.
    viewer->togglePanel("infos", true);
    run("checkRefreshChannelsPanel", {});
    EXPECT_EQ(viewer->panelSelected(), "infos");
    EXPECT_FALSE(viewer->getChannelsPanel());
}

TEST_F(ChannelsPanel, AFailedServerCallIsShownAndNamesTheChannel)
{
    withOverlay();
    auto panel = openPanel();
    ASSERT_TRUE(panel);
    viewer->channelsPanelCheck("toggleChannel", {"4"});
    // This is a copy, so anything sent later does not change what is checked here.
    const auto calls = page->scripts;
    ASSERT_EQ(calls.size(), 1u);
    // The failure reports the operation and the channel name as string literals.
    EXPECT_NE(calls[0].find("window.viewer_webServiceFailed('S_setChannelVisibility','Gold 50 20 -10')"),
              std::string::npos);

    // Notifications left from the steps above are removed, so the single one counted below belongs
    // to this failure.
    viewer->removeAllQuickNotifications();
    // The handler is called directly with what the page would report. Both arguments are Base64
    // encoded and have to come out decoded in the message.
    viewer->viewerChecks("webServiceFailed",
                         {Base64::encode("S_setChannelVisibility"), Base64::encode("Gold 50 20 -10")}, nullptr, 0);
    ASSERT_EQ(viewer->mQuickNotifications.size(), 1u);
    EXPECT_EQ(viewer->mQuickNotifications[0]->text(), "S_setChannelVisibility has failed: Gold 50 20 -10");
}

TEST_F(ChannelsPanel, StoredStatesAppliedWhenTheImageIsReady)
{
    withOverlay();
    // The stored lists hold whole channel names joined by "|". Here they name indices 1 and 4, so
    // exactly these two are false in the visibility flags below.
    proof->hiddenChannels = "Magenta|Gold 50 20 -10";
    proof->opaqueChannels = "Black";
    proof->fxChannels = "Gold 50 20 -10";
    viewer->updateChannelsVisibility();
    viewer->updateChannelsOpacity100();
    viewer->updateChannelsFx();
    EXPECT_EQ(img->mChannelVisible, (std::vector<bool>{true, false, true, true, false}));
    // Only Black at index 3 is set to 1; a channel that is not listed keeps -1, the value that
    // also stands for full opacity switched off.
    EXPECT_EQ(img->mChannelOpacity, (std::vector<float>{-1, -1, -1, 1, -1}));
    EXPECT_EQ(img->mChannelFx, (std::vector<bool>{false, false, false, false, true}));
    EXPECT_TRUE(page->scripts.empty()) << "applying what the server stored tells it nothing";
}

TEST_F(ChannelsPanel, ReadOutsUnderTheCursor)
{
    withOverlay();
    auto panel = openPanel();
    ASSERT_TRUE(panel);

    const pixelDescription parsed = parsePixelDescription("Cyan=10\nMagenta=0\nYellow=100\nBlack=0\nOther=7\n");
    EXPECT_EQ(parsed.names, (std::vector<std::string>{"Cyan", "Magenta", "Yellow", "Black", "Other"}));
    EXPECT_EQ(parsed.values, (std::vector<std::string>{"10", "0", "100", "0", "7"}));
    // Reading stops at the first empty value, so Magenta is not taken either although its own line
    // is complete.
    EXPECT_TRUE(parsePixelDescription("Cyan=\nMagenta=5\n").names.empty()) << "an empty value ends the reading";

    // Every row starts at "0"; a channel without a row is neither shown nor counted.
    panel->setChannelDensities(parsed.names, parsed.values);
    const auto density = [&](int32_t index) {
        auto row = panel->getChannelItemByIndex(index);
        auto field = row ? row->findTextField("density") : nullptr;
        return field ? field->text() : std::string("<none>");
    };
    EXPECT_EQ(density(0), "10");
    EXPECT_EQ(density(1), "0");
    EXPECT_EQ(density(2), "100");
    // Gold has no reading in the parsed text, so its row keeps the starting value.
    EXPECT_EQ(density(4), "0");
    // The sum is 10 + 0 + 100 + 0 = 110. The 7 read for "Other" is left out because no row has
    // that name.
    EXPECT_EQ(panel->findTextField("tic")->text(), ApplicationServices::translate("Total Ink:") + " 110");
    panel->setLiveLAB("L(50.00) A(1.00) B(2.00)");
    EXPECT_EQ(panel->findTextField("lab")->text(),
              ApplicationServices::translate("Lab:") + " L(50.00) A(1.00) B(2.00)");

    // The result is the index of the one channel with ink, or -1 for none or several. Only the
    // exact text "0" counts as no ink: "00" makes channel 1 the single one, and "0.0" beside "5"
    // makes two inked channels and so -1.
    struct InkCase {
        std::vector<std::string> values;
        int32_t single;
    } inks[] = {
        {{"0", "0", "0", "0", "80"}, 4},
        {{"0", "00", "0", "0", "0"}, 1},
        {{"0", "0.0", "0", "5", "0"}, -1},
        {{"0", "0", "0", "0", "0"}, -1},
    };
    for (const auto& c : inks)
        EXPECT_EQ(singleInkedChannel(c.values), c.single);
    float lab[3] = {0, 0, 0};
    // The three numbers at the end of the name are written into the array, with the minus sign
    // kept.
    EXPECT_TRUE(uiUtils::channelNameContainsLAB("Gold 50 20 -10", lab));
    EXPECT_FLOAT_EQ(lab[0], 50);
    EXPECT_FLOAT_EQ(lab[2], -10);
}

// One move over the image and the frame after it: the Lab line shows the colour that frame
// read under the pointer, not the reading of an earlier move (nor nothing after the first).
TEST_F(ChannelsPanel, OneMoveAndItsFrameShowTheLabUnderThePointer)
{
    constexpr int kWidth = 800, kHeight = 600;
    EglOffscreenContext ctx{kWidth, kHeight};
    if (!ctx.ok())
        LUMIVANE_SKIP_UNLESS_CI() << "no offscreen GL context: " << ctx.error();
    withOverlay();
    viewertest::overlayOverView(*viewer, *viewer->layerMaster(), kWidth, kHeight);
    // The height comes before the width in this rectangle.
    viewer->mViewRect = {0, 0, double(kHeight), double(kWidth)};
    // A window handle: the frames are painted into the offscreen context.
    viewer->setHandle(1);
    auto panel = openPanel();
    ASSERT_TRUE(panel);
    auto field = panel->findTextField("lab");
    ASSERT_TRUE(field);
    // Opening the panel has to install this callback for mouse moves over the image. It is
    // asserted first because the move below depends on it.
    ASSERT_EQ(viewer->mImgMouseMovedCallback, &imgMouseMoved4Channel_Callback);
    EXPECT_TRUE(viewertest::oneMoveShowsItsFramesReading(*viewer, panel, img, *field, 0));
}

TEST_F(ChannelsPanel, PaintedRowsScrollAndPressesInTheEmptyPart)
{
    constexpr int kWidth = 800, kHeight = 600;
    EglOffscreenContext ctx{kWidth, kHeight};
    if (!ctx.ok())
        LUMIVANE_SKIP_UNLESS_CI() << "no offscreen GL context: " << ctx.error();
    withOverlay();
    auto master = viewer->layerMaster();
    viewertest::overlayOverView(*viewer, *master, kWidth, kHeight);
    viewer->mViewRect = {0, 0, double(kHeight), double(kWidth)};
    auto panel = openPanel();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(panel->mVerticalScrollBar);
    // Reads the offset of every row, so that one comparison covers all five.
    const auto offsets = [&] {
        std::vector<int> out;
        for (auto& row : panel->channelItems())
            out.push_back(row->getOffsetY());
        return out;
    };

    // Five rows fit: no range, a ratio of 1, no offsets, one paint.
    panel->mPaintCount = 0;
    panel->onPaintOpenGLContext();
    EXPECT_EQ(panel->mPaintCount, 1);
    EXPECT_EQ(panel->mVerticalScrollRange, 0);
    EXPECT_FLOAT_EQ(panel->mVerticalScrollBar->mVisibleRatio, 1.0f);
    EXPECT_EQ(offsets(), std::vector<int>(5, 0));

    // Rows 100 pixels taller than the area, the thumb at the end: every row moves up by 100,
    // and the paint where the bar became needed ran twice.
    const qorRect area = panel->mScrollArea;
    const double rowsHeight = 5 * 30;
    // Chosen so that the rows and the extra length together exceed the area by 100, whatever its
    // height. For an area of 400 the extra is 400 - 150 + 100 = 350, and 150 + 350 = 500 is 100
    // too tall.
    panel->mExtraScrollLength = static_cast<int32_t>((area.bottom - area.top) - rowsHeight + 100);
    // The extra length was written straight into the field, so the panel has to be told to work
    // out its scroll range again.
    panel->mNeedsScrollCheck = true;
    panel->mPaintCount = 0;
    panel->onPaintOpenGLContext();
    EXPECT_EQ(panel->mPaintCount, 2);
    EXPECT_EQ(panel->mVerticalScrollRange, 100);
    // The full travel is the thumb's end position, which stands for the whole range of 100.
    panel->mVerticalScrollBar->mValue = panel->mVerticalScrollBar->mTravel;
    panel->onPaintOpenGLContext();
    EXPECT_EQ(offsets(), std::vector<int>(5, -100));
    // Painted again, the rows stay where they are (the offset is set, never added to).
    panel->mRowShift = -30;
    // The shift of -30 is added to the scroll offset of -100. Two paints in a row would give a
    // different sum if the offset accumulated.
    panel->onPaintOpenGLContext();
    panel->onPaintOpenGLContext();
    EXPECT_EQ(offsets(), std::vector<int>(5, -130));
    panel->mRowShift = 0;

    // A press in the empty part is taken; a release there is not.
    const qorRect r = panel->getRect();
    // The point lies 100 in from the right edge and 5 above the bottom of the panel, below the
    // five rows.
    const qorTransformVector empty(static_cast<float>(r.right - 100), static_cast<float>(r.bottom - 5), false, false,
                                   master);
    EXPECT_TRUE(panel->mousePressed(true, empty));
    EXPECT_FALSE(panel->mousePressed(false, empty));
}

} // namespace
