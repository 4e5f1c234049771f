// The spot adjustment: the adapted-Lab file's lines, the spot list and the choice of a
// spot, the search in screen mode over a stubbed screen colour (phases, early ends, the
// stored Lab, the progress and the number of steps), cancelling, measurement mode over the
// simulated colorimeter, the server steps that store and apply the adapted colour, and two
// viewers each with its own choices and read-outs.
#include "viewer/viewerImagesFixture.h"
#include "measPanelSupport.h"

#include "Profiling/deltaE.h"
#include "QOR_Instruments/i1DisplayPro.h"
#include "QOR_Instruments/mtMeasure.h"
#include "QOR_Instruments/simsdk/simColorimeterSupport.h"
#include "app/qorViewerRun.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/HandyServices.h"
#include "foundation/OSXServices.h"
#include "foundation/utils.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "qor_overdraw/qorUIObjectListItem.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qorUIElements.h"
#include "qor_overdraw/qor_uitext.h"
#include "server/DODizIdivaviv.h"
#include "server/qorPermissions.h"
#include "support/recordingPage.h"
#include "support/testSupport.h"
#include "viewer/core/qorSetupObjects.h"
#include "viewer/measurement/qorMeasPanel.h"
#include "viewer/measurement/qorMeasurementState.h"
#include "viewer/measurement/spotAdaptation.h"
#include "viewer/panels/qorChannelsPanel.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace lumivane_test;

namespace {

using meastest::enabled;
using meastest::visible;

[[maybe_unused]] ::testing::Environment* const gFolders =
    viewertest::usePrivateFolders(viewertest::PrivateFolders::Display::drop);

namespace fs = std::filesystem;

// ---- the adapted-Lab file, apart from the viewer ----

TEST(AdaptedLabFile, LinesHostsAndDefinitions)
{
    EXPECT_EQ(spotAdaptFileLine("Ink^50^10^-20", {52.129f, -7.0f, 3.999f}, "2026-12-19T18:00:00Z"),
              "Ink^50^10^-20#52.12,-7,3.99#2026-12-19T18:00:00Z");
    EXPECT_EQ(spotAdaptColorDefinition("Ink^1_++_(adapted)", {52.125f, -7.0f, 0.5f}),
              "Ink^1_++_(adapted)[52.125,-7,0.5]");

    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::vector<std::string> expected;
    } cases[] = {
        {"a new spot is appended", {"Other#1,2,3#t"}, {"Other#1,2,3#t", "Ink#new"}},
        {"the same spot keeps one line", {"Ink#1,2,3#t", "Other#1,2,3#t"}, {"Ink#new", "Other#1,2,3#t"}},
        {"short lines are other spots' data", {"A#1,2,3", "", "B", "Ink#old"}, {"A#1,2,3", "B", "Ink#new"}},
        {"a longer name that starts alike stays", {"Ink 2#1,2,3#t"}, {"Ink 2#1,2,3#t", "Ink#new"}},
        {"only the first of two is replaced", {"Ink#a", "Ink#b"}, {"Ink#new", "Ink#b"}},
        {"an empty file", {}, {"Ink#new"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(spotAdaptReplaceLine(c.lines, "Ink", "Ink#new"), c.expected);
    }

    const std::pair<const char*, const char*> hosts[] = {
        {"https://proofs.example.test/Profiles/3.icc", "proofs.example.test"},
        {"http://h:8080/p.icc", "h:8080"},
        {"proofs.example.test/p.icc", "proofs.example.test"},
        {"https://no-slash", ""},
        {"", ""},
    };
    for (const auto& [address, host] : hosts)
        EXPECT_EQ(spotAdaptHostOf(address), host) << address;
}

// ---- the viewer with the panel ----

// The last spot's name holds what an action text could not carry as it is.
const std::vector<std::string> kChannels = {"Cyan", "Magenta", "Yellow", "Black", "Ink 50 10 -20", "Varnish, (gloss)"};

void writeSRGBProfile(const fs::path& path)
{
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    EXPECT_TRUE(cmsSaveProfileToFile(profile, path.string().c_str()));
    cmsCloseProfile(profile);
}


class SpotAdaptation : public meastest::MeasViewer {
protected:
    void SetUp() override
    {
        MeasViewer::SetUp();
        proof->name = "cover.tif";
        params->permissions.slots[qorPermissions::kEditSourceProfile] = true;
        params->companyId = "7";
        img->mChannelNames = kChannels;
        img->mChannelColors.assign(kChannels.size(), {{"R", "0"}, {"G", "0"}, {"B", "0"}});
        img->mChannelColors[4] = {{"R", "1"}, {"G", "0.5"}, {"B", "0.2"}};
        img->mChannelColors[5] = {{"R", "0.1"}, {"G", "0.2"}, {"B", "0.3"}};
        img->mChannelVisible.assign(kChannels.size(), true);
        img->mChannelOpacity.assign(kChannels.size(), -1.0f);
        img->mChannelFx.assign(kChannels.size(), false);
        img->mProfileChannelNames = {"Cyan", "Magenta", "Yellow", "Black"};
        img->mProfileChannelIndices = {0, 1, 2, 3};
        img->mSourceProfileURL = viewertest::kServer + "/Profiles/3.icc";
        ASSERT_NO_FATAL_FAILURE(viewertest::enableOverlay(*viewer, &uiObjectAction4Viewer_Callback));
        master = std::dynamic_pointer_cast<qorLayerMaster>(viewer->layerMaster());
        ASSERT_TRUE(master);
        page = std::make_shared<RecordingPage>();
        DODizIdivaviv::vi = page;
        resetState();
        fs::remove_all(fs::path(spotAdaptFilePath("proofs.example.test")).parent_path());
        mtMeasure::sMEAS.setCancel(false);
        // The display's profile the adapted Lab is shown through.
        savedCalibratorResources = commonFolders::customCalibratorResourcesPath;
        commonFolders::customCalibratorResourcesPath = calibratorResources.str();
        fs::create_directories(calibratorResources.path() / "Support/Profiles");
        writeSRGBProfile(calibratorResources.path() / "Support/Profiles/DefaultDisplayProfile.icc");
    }
    void TearDown() override
    {
        master->clearDelayedActions();
        viewer->removeGroup("channels");
        DODizIdivaviv::vi.reset();
        commonFolders::customCalibratorResourcesPath = savedCalibratorResources;
        MeasViewer::TearDown();
    }
    void resetState() override
    {
        qorMeasurementState& state = measurement();
        state.resetSpotAdaptation();
        qorMeasurementState::sScreenColour = nullptr;
        qorMeasurementState::sClock = [] { return int64_t(0); };
        state.mMediaSet = mediaWedgeDesc{};
        state.mCertificationSelected = 0;
        state.mSensor.reset();
        state.mSensorSelection.clear();
        state.mSpotSelection.clear();
        state.mSelectedSpotChannelIndex = -1;
        state._XF = state._YF = state._ZF = 1.0f;
    }
    std::shared_ptr<qorMeasPanel> openPanel()
    {
        viewer->togglePanel("meas", true);
        auto panel = viewer->getMeasPanel();
        EXPECT_TRUE(panel);
        master->performDelayedActionsMainThread();
        return panel;
    }
    void act(const std::string& action) { uiObjectAction4Viewer_Callback(viewer, action, nullptr, 0); }
    void choose(const std::string& name) { act("spotColorsCombo.changedTo(" + Base64::encode(name) + ")"); }
    // One pass of the main loop: a frame is painted, then the queued actions run.
    void pass()
    {
        ++viewer->mFramesPainted;
        master->performDelayedActionsMainThread();
    }
    // Passes until nothing is queued; the number of passes that ran a step.
    int runToEnd()
    {
        int steps = 0;
        for (; steps < 400 && !master->queuedActions().empty(); ++steps)
            pass();
        EXPECT_TRUE(master->queuedActions().empty());
        return steps;
    }
    std::string field(qorMeasPanel& panel, const std::string& id)
    {
        auto text = panel.findTextField(id);
        return text ? text->text() : "<none>";
    }
    // The web-service calls sent, each as "operation:arguments".
    std::vector<std::string> sent() const
    {
        std::vector<std::string> calls;
        for (const auto& script : page->scripts) {
            const size_t at = script.rfind("proxy.");
            if (at == std::string::npos)
                continue;
            const size_t open = script.find("({", at);
            calls.push_back(script.substr(at + 6, open - at - 6) + ":" +
                            script.substr(open + 2, script.find("}", open) - open - 2));
        }
        return calls;
    }
    std::vector<std::string> fileLines() const
    {
        std::vector<std::string> lines;
        std::ifstream in(spotAdaptFilePath("proofs.example.test"));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    static bool same(const LABCol& a, const LABCol& b, float tolerance = 1e-4f)
    {
        return std::fabs(a.L - b.L) < tolerance && std::fabs(a.a - b.a) < tolerance && std::fabs(a.b - b.b) < tolerance;
    }

    std::shared_ptr<qorLayerMaster> master;
    std::shared_ptr<RecordingPage> page;
    TempDir calibratorResources;
    std::string savedCalibratorResources;
};

TEST_F(SpotAdaptation, TheSpotListAndTheChoiceOfASpot)
{
    auto panel = openPanel();
    ASSERT_TRUE(panel);
    auto combo = std::dynamic_pointer_cast<qorUIObjectComboBox>(panel->findUIObject("spotColorsCombo"));
    ASSERT_TRUE(combo);
    // "None", the spot channels with their swatches, then "SHOW PROOF"; values in Base64.
    std::vector<std::string> items;
    for (const auto& item : combo->mItems)
        if (item)
            items.push_back(item->getText() + "=" + Base64::decode(item->mData));
    EXPECT_EQ(items, (std::vector<std::string>{"None=None", "Ink 50 10 -20=Ink 50 10 -20",
                                               "Varnish, (gloss)=Varnish, (gloss)", "SHOW PROOF=SHOW PROOF"}));
    const auto popup = qorMeasPanel::buildSpotColorsPopup("100%-220", "165", img, "meas");
    ASSERT_EQ(popup.size(), 4u);
    // Each spot carries its channel colour, cut to whole steps of 255, as its swatch.
    ASSERT_GE(combo->mItems.size(), 2u);
    ASSERT_TRUE(combo->mItems[1] && combo->mItems[1]->mColorSwatch);
    EXPECT_NEAR(combo->mItems[1]->mColorSwatch->mColor.x, 1.0f, 1e-4);
    EXPECT_NEAR(combo->mItems[1]->mColorSwatch->mColor.y, 127 / 255.0f, 1e-3);
    EXPECT_NEAR(combo->mItems[1]->mColorSwatch->mColor.z, 51 / 255.0f, 1e-3);
    EXPECT_FALSE(combo->mItems[0] && combo->mItems[0]->mColorSwatch);
    EXPECT_NE(popup[1].find("onClick='adaptColorMeasPanel(true)'"), std::string::npos);
    EXPECT_NE(popup[3].find("visible='false'"), std::string::npos);
    EXPECT_FALSE(enabled(*panel, "adaptAndApplyButton")) << "no spot chosen";

    struct Case {
        const char* name;
        int solid;     // the image's solid channel afterwards
        LABCol target; // the panel's target afterwards
        bool inTile;   // the measuring tile shows the target
        bool buttons;  // the adapt buttons are enabled
    } cases[] = {
        {"Ink 50 10 -20", 4, {50, 10, -20}, true, true},
        {"SHOW PROOF", -1, {100, 0, 0}, false, false},
        {"Varnish, (gloss)", 5, {100, 0, 0}, false, true}, // drawn solid, but no Lab to aim at
        {"None", 5, {100, 0, 0}, false, false},            // a name of no channel changes nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        choose(c.name);
        EXPECT_EQ(measurement().mSpotSelection, c.name);
        EXPECT_EQ(img->solidChannel(), c.solid);
        EXPECT_EQ(measurement().mSelectedSpotChannelIndex, c.solid);
        EXPECT_TRUE(same(panel->mTargetLAB, c.target));
        EXPECT_EQ(viewer->hasLabPatchValue(), c.inTile);
        if (c.inTile)
            EXPECT_TRUE(same({viewer->mPatchLab.x, viewer->mPatchLab.y, viewer->mPatchLab.z}, c.target));
        EXPECT_EQ(enabled(*panel, "adaptAndApplyButton"), c.buttons);
        EXPECT_FALSE(visible(*panel, "cancelAdaptButton"));
    }

    // With no target the read-outs give no difference.
    choose("SHOW PROOF");
    adjustSpotColorCallback(panel.get(), {50, 10, -20});
    EXPECT_EQ(field(*panel, "adaptedDeltaE"), "");
    EXPECT_EQ(field(*panel, "adaptedLAB").rfind("L (50) A (10) B (-20)", 0), 0u);
    // A panel that is not the open one is never written to.
    adjustSpotColorCallback(reinterpret_cast<void*>(0x10), {1, 2, 3});

    // A spot without a Lab, or no spot at all: "Invalid Target", nothing queued, buttons idle.
    for (const char* name : {"Varnish, (gloss)", "SHOW PROOF"}) {
        SCOPED_TRACE(name);
        choose(name);
        alerts.clear();
        act("adaptColorMeasPanel(true)");
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0], "Invalid Target|Select a channel that contains the expected LAB values in its name");
        EXPECT_TRUE(master->queuedActions().empty());
        EXPECT_FALSE(measurement().mUpdateColorObj);
        EXPECT_FALSE(visible(*panel, "cancelAdaptButton"));
    }

    // A panel built again shows the same spot.
    choose("Ink 50 10 -20");
    viewer->togglePanel("infos", true);
    viewer->setLAB_PatchRenderValue({-1, -1, -1}, {-1, -1, -1, -1}, "");
    panel = openPanel();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(viewer->hasLabPatchValue());
    EXPECT_TRUE(same(panel->mTargetLAB, {50, 10, -20}));
}

TEST_F(SpotAdaptation, ChoosingASpotClearsTheRenderedTilesAndKeepsTheSourceTiles)
{
    TempDir cache;
    params->serverCacheFolder = cache.str() + "/";
    const fs::path image = cache.path() / proof->imageLocation.substr(1);
    fs::create_directories(image / "rendered" / "settings");
    std::ofstream(image / "rendered" / "settings" / "0_0_0.tif") << "rendered";
    std::ofstream(image / "0_0_0.jpg") << "source";
    auto panel = openPanel();
    ASSERT_TRUE(panel);
    choose("None");
    EXPECT_TRUE(fs::exists(image / "rendered")) << "a choice of no channel keeps them";
    choose("Ink 50 10 -20");
    EXPECT_FALSE(fs::exists(image / "rendered"));
    EXPECT_TRUE(fs::exists(image / "0_0_0.jpg"));
}

// The screen shows each trial shifted by a fixed bias: the search must take it out.
TEST_F(SpotAdaptation, ScreenModeSearchesThePhasesAndStoresTheBestLab)
{
    struct Case {
        const char* what;
        LABCol bias;   // what the screen adds to the trial; constant: shows nothing else
        bool constant; // the screen shows one colour whatever is tried
        int trials[6]; // trials judged per phase
        LABCol stored; // the Lab stored
    } cases[] = {
        {"a display off by (2, -3, 4)", {2, -3, 4}, false, {5, 17, 3, 11, 11, 11}, {48, 13, -24}},
        {"a display that is right", {0, 0, 0}, false, {9, 11, 11, 11, 11, 11}, {50, 10, -20}},
        // Nothing gets better or worse: no phase ends early, every trial is made.
        {"a screen that never changes", {0, 0, 0}, true, {15, 29, 29, 11, 11, 11}, {45.25f, 4.25f, -25.75f}},
    };
    auto panel = openPanel();
    ASSERT_TRUE(panel);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file is kept from case to case: the spot keeps one line.
        measurement().resetSpotAdaptation();
        choose("Ink 50 10 -20");
        page->scripts.clear();
        int judged[8] = {};
        std::vector<int32_t> progress;
        qorMeasurementState::sScreenColour = [&](const updateSpotColorTmp& state, qorImg& image) {
            ++judged[state.phase];
            if (image.mSpotProgress)
                progress.push_back(image.mSpotProgress->mValue);
            const LABCol& t = c.constant ? LABCol{60, 0, 0} : state.trialLab;
            return std::optional<qorVector3>(qorVector3{t.L + c.bias.L, t.a + c.bias.a, t.b + c.bias.b});
        };
        act("adaptColorMeasPanel(false)");
        EXPECT_TRUE(visible(*panel, "cancelAdaptButton"));
        EXPECT_FALSE(enabled(*panel, "adaptAndApplyButton"));
        ASSERT_TRUE(measurement().mUpdateColorObj);
        const int steps = 1 + runToEnd();
        int trials = 0;
        for (int p = 0; p < 6; ++p) {
            EXPECT_EQ(judged[p], c.trials[p]) << "phase " << p;
            trials += judged[p];
        }
        // One start step, one per trial, one per phase change and one finish step; the
        // finish's own trial is not judged.
        EXPECT_EQ(steps, 1 + trials + 6 + 1);
        EXPECT_LE(steps, 1 + 15 + 29 + 29 + 11 + 11 + 11 + 6 + 1);
        EXPECT_FALSE(measurement().mUpdateColorObj);
        EXPECT_TRUE(same(measurement().mAdapt_BestLAB, c.stored, 1e-3f));
        // The progress is shown in percent up to the last phase, and the bar is gone at the end.
        ASSERT_FALSE(progress.empty());
        EXPECT_GE(*std::min_element(progress.begin(), progress.end()), 0);
        EXPECT_LE(*std::max_element(progress.begin(), progress.end()), 100);
        EXPECT_GE(progress.back(), 90);
        EXPECT_FALSE(img->mSpotProgress);
        // The buttons are idle again; the read-outs show the stored Lab.
        EXPECT_TRUE(enabled(*panel, "adaptAndApplyButton"));
        EXPECT_FALSE(visible(*panel, "cancelAdaptButton"));
        EXPECT_EQ(field(*panel, "adaptedLAB"), measLabText(c.stored));
        const auto lines = fileLines();
        ASSERT_EQ(lines.size(), 1u) << "one line for the spot however often it is adapted";
        EXPECT_EQ(lines[0].rfind(spotAdaptFileLine("Ink^50^10^-20", c.stored, "").c_str(), 0), 0u) << lines[0];
        const auto calls = sent();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].rfind("S_CreateColorLibrary:", 0), 0u) << calls[0];
    }
}

TEST_F(SpotAdaptation, CancelEndsTheRunAndTheNextCommandStartsAfresh)
{
    auto panel = openPanel();
    ASSERT_TRUE(panel);
    choose("Ink 50 10 -20");
    qorMeasurementState::sScreenColour = [](const updateSpotColorTmp& state, qorImg&) {
        return std::optional<qorVector3>(qorVector3{state.trialLab.L, state.trialLab.a, state.trialLab.b});
    };
    for (const char* cancel : {"cancelAdaptColorMeasPanel()", "cancelMeasureColorMeasPanel()"}) {
        SCOPED_TRACE(cancel);
        act("adaptColorMeasPanel(true)");
        for (int i = 0; i < 12; ++i)
            pass();
        ASSERT_TRUE(measurement().mUpdateColorObj);
        EXPECT_EQ(measurement().mUpdateColorObj->phase, 1);
        act(cancel);
        EXPECT_EQ(measurement().mUpdateColorObj->phase, 7);
        EXPECT_EQ(runToEnd(), 1) << "the next step releases the state";
        EXPECT_FALSE(measurement().mUpdateColorObj);
        EXPECT_TRUE(sent().empty()) << "nothing is stored";
        EXPECT_TRUE(enabled(*panel, "adaptAndApplyButton"));
        EXPECT_FALSE(visible(*panel, "cancelAdaptButton"));
    }
    // The next command starts a new run from its first phase.
    act("adaptColorMeasPanel(false)");
    ASSERT_TRUE(measurement().mUpdateColorObj);
    EXPECT_EQ(measurement().mUpdateColorObj->phase, 0);
    EXPECT_FLOAT_EQ(measurement().mUpdateColorObj->stepL, -4);
    EXPECT_EQ(master->queuedActions(), std::vector<std::string>{"updateSpotColor(4)"});
}

TEST_F(SpotAdaptation, MeasurementModeWaitsForTheReadingAndAFailedReadingEndsTheRun)
{
    simColorimeter* sim = &simsdk::useColorimeter(i1d3Sdk::shared());
    viewer->mConfig.lastCorrelationFactor = 1.0f;
    auto panel = openPanel();
    ASSERT_TRUE(panel);
    act("sensorsCombo.changedTo(i1Display Pro)");
    act("measureColorMeasPanel(true)"); // calibrates
    choose("Ink 50 10 -20");
    alerts.clear();
    sim->xyz = {{0, 20, 18, 5}};

    act("measureAdaptColorMeasPanel()");
    ASSERT_TRUE(measurement().mUpdateColorObj);
    EXPECT_TRUE(measurement().mUpdateColorObj->byMeasurement);
    EXPECT_TRUE(visible(*panel, "cancelMeasureButton"));
    pass(); // the first trial is written
    const int readings = sim->count("i1d3MeasureXYZ");
    // Without a frame painted since the trial the step waits and reads nothing.
    master->performDelayedActionsMainThread();
    EXPECT_EQ(sim->count("i1d3MeasureXYZ"), readings);
    EXPECT_EQ(master->queuedActions(), std::vector<std::string>{"updateSpotColor(4)"});
    pass();
    EXPECT_GT(sim->count("i1d3MeasureXYZ"), readings);
    EXPECT_TRUE(panel->mHasMeasurement);
    EXPECT_EQ(field(*panel, "measuredLAB").rfind("L (", 0), 0u) << "the Measured box is written";
    EXPECT_TRUE(alerts.empty()) << alerts.front();

    // A reading that fails ends the run with a message; the buttons are idle again.
    sim->xyz.assign(40, simColorimeter::Reading{7, 0, 0, 0});
    runToEnd();
    EXPECT_FALSE(measurement().mUpdateColorObj);
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ(alerts.back().rfind("Spot Adaptation Stopped|", 0), 0u) << alerts.back();
    EXPECT_TRUE(enabled(*panel, "measureButton"));
    EXPECT_FALSE(visible(*panel, "cancelMeasureButton"));
    EXPECT_FALSE(img->mSpotProgress);
    EXPECT_TRUE(sent().empty()) << "nothing is stored";
    act("sensorsCombo.changedTo(None)");
}

TEST_F(SpotAdaptation, ServerStepsCreateAddAndApply)
{
    viewer->togglePanel("channels", true);
    auto channels = viewer->getChannelsPanel();
    ASSERT_TRUE(channels);
    measurement().mSelectedSpotChannelIndex = 4;
    measurement().mApplySpotAfterAdaptation = true;
    const LABCol lab{48.5f, 12.25f, -21};
    // A channel adapted before is stored under its first name again.
    viewer->storeAdaptedLAB("Ink^50^10^-20_++_(adapted)", img->mSourceProfileURL, lab);
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_EQ(sent()[0], "S_CreateColorLibrary:libraryName:'7/ADAPTED__colorLib',isPaper:false,securityTicket:ticket");
    viewer->colorLibUpdatedReturn();
    ASSERT_EQ(sent().size(), 2u);
    EXPECT_EQ(sent()[1], "S_APIAddLabColorToLibrary:libraryPath:'7/ADAPTED__colorLib',colorDef:'Ink^50^10^-20_++_("
                         "adapted)[48.5,12.25,-21]',securityTicket:ticket");
    EXPECT_NE(page->scripts[1].find("alert('S_APIAddLabColorToLibrary has failed')"), std::string::npos);
    EXPECT_NE(page->scripts[1].find("window.viewer_colorLibUpdatedReturn()"), std::string::npos);
    viewer->colorLibUpdatedReturn();
    EXPECT_EQ(sent().size(), 2u);
    EXPECT_FALSE(measurement().serverStepsBusy());
    // Applied: the adapted name in display form, the swatch from 0 to 1, the names sent.
    EXPECT_EQ(img->mChannelNames[4], "Ink 50 10 -20_++_(adapted)");
    qorVector3 rgb{0, 0, 0};
    ASSERT_TRUE(qorImagesLayout::Utils_LAB2RGB({lab.L, lab.a, lab.b}, rgb));
    auto row = channels->getChannelItemByIndex(4);
    ASSERT_TRUE(row && row->mSwatch);
    EXPECT_FLOAT_EQ(row->mSwatch->mColor.x, rgb.x);
    EXPECT_FLOAT_EQ(row->mSwatch->mColor.y, rgb.y);
    EXPECT_LE(row->mSwatch->mColor.x, 1.0f);
    const auto queued = master->queuedActions();
    EXPECT_NE(std::find(queued.begin(), queued.end(), "applyChannelNameChanges()"), queued.end());
    // A late callback does nothing.
    viewer->colorLibUpdatedReturn();
    EXPECT_EQ(sent().size(), 2u);
    const auto lines = fileLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("Ink^50^10^-20_++_(adapted)#48.5,12.25,-21#", 0), 0u) << lines[0];
}

TEST_F(SpotAdaptation, TheChosenSpotFollowsItsChannelToTheAdaptedName)
{
    const std::string adapted = "Ink 50 10 -20_++_(adapted)";
    struct Case {
        const char* what;
        bool apply;     // ADAPT SPOT AND APPLY, not ADAPT SPOT ONLY
        bool panelOpen; // the measurement panel is the one shown when the apply comes
        std::string chosen;
    } cases[] = {
        {"applied, panel open", true, true, adapted},
        {"applied, panel closed", true, false, adapted},
        {"adapted only", false, true, "Ink 50 10 -20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        img->mChannelNames = kChannels;
        openPanel();
        choose("Ink 50 10 -20");
        // Built again, the panel's list shows the choice as a pick of the user's does.
        auto panel = openPanel();
        ASSERT_TRUE(panel);
        if (!c.panelOpen)
            viewer->togglePanel("channels", true);
        measurement().mApplySpotAfterAdaptation = c.apply;
        viewer->storeAdaptedLAB("Ink^50^10^-20", img->mSourceProfileURL, {48.5f, 12.25f, -21});
        viewer->colorLibUpdatedReturn();
        viewer->colorLibUpdatedReturn();
        ASSERT_FALSE(measurement().serverStepsBusy());
        EXPECT_EQ(measurement().mSpotSelection, c.chosen);

        // The panel as the user sees it: the one left open, or the one shown afterwards.
        if (!c.panelOpen)
            openPanel();
        panel = viewer->getMeasPanel();
        ASSERT_TRUE(panel);
        auto combo = std::dynamic_pointer_cast<qorUIObjectComboBox>(panel->findUIObject("spotColorsCombo"));
        ASSERT_TRUE(combo);
        EXPECT_EQ(combo->getLabel(true), c.chosen);
        EXPECT_GE(combo->getItemIndexByData(Base64::encode(c.chosen)), 0);
        // The measuring tile draws the spot under the name its channel now has.
        EXPECT_EQ(viewer->mPatchSpot, c.chosen);
        EXPECT_TRUE(same({viewer->mPatchLab.x, viewer->mPatchLab.y, viewer->mPatchLab.z}, {50, 10, -20}));
        EXPECT_EQ(measurement().mSelectedSpotChannelIndex, 4);
        EXPECT_EQ(img->solidChannel(), 4);
        master->clearDelayedActions();
        choose("SHOW PROOF");
    }
}

TEST_F(SpotAdaptation, UnansweredStepsTimeOutAndBadAddressesOrFilesAreTold)
{
    int64_t now = 0;
    qorMeasurementState::sClock = [&] { return now; };
    // The add fails in the page: no callback comes, the steps stay until the time-out.
    viewer->storeAdaptedLAB("Ink^50^10^-20", img->mSourceProfileURL, {50, 10, -20});
    viewer->colorLibUpdatedReturn();
    EXPECT_TRUE(measurement().serverStepsBusy());
    now += 59000;
    EXPECT_FALSE(viewer->checkAdaptServerStepsTimeout());
    now += 2000;
    alerts.clear();
    EXPECT_TRUE(viewer->checkAdaptServerStepsTimeout());
    EXPECT_FALSE(measurement().serverStepsBusy());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].rfind("Adapted Colour Not Stored|", 0), 0u);
    // A late callback then runs no stale step; a new store starts with the create.
    page->scripts.clear();
    viewer->colorLibUpdatedReturn();
    EXPECT_TRUE(sent().empty());
    viewer->storeAdaptedLAB("Ink^50^10^-20", img->mSourceProfileURL, {50, 10, -20});
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_EQ(sent()[0].rfind("S_CreateColorLibrary:", 0), 0u);

    // A profile address without "/": nothing stored, nothing sent.
    measurement().resetSpotAdaptation();
    qorMeasurementState::sClock = [&] { return now; };
    page->scripts.clear();
    fs::remove_all(fs::path(spotAdaptFilePath("proofs.example.test")).parent_path());
    viewer->storeAdaptedLAB("Ink", "https://proofs.example.test", {50, 10, -20});
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(fileLines().empty());

    // A file that cannot be written is told; the server steps still run.
    const std::string path = spotAdaptFilePath("proofs.example.test");
    fs::create_directories(path);
    alerts.clear();
    viewer->storeAdaptedLAB("Ink", img->mSourceProfileURL, {50, 10, -20});
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].rfind("Adapted Colour Not Saved|", 0), 0u);
    EXPECT_EQ(sent().size(), 1u);
    fs::remove_all(path);
}

TEST_F(SpotAdaptation, TheHostLinkForwardsTheLibraryCallback)
{
    // The page's "viewer_colorLibUpdatedReturn" reaches the viewer through its host link
    // as the hosted viewer's operation.
    qorHostedViewer& hosted = *viewer;
    viewer->storeAdaptedLAB("Ink", img->mSourceProfileURL, {50, 10, -20});
    hosted.colorLibUpdatedReturn();
    ASSERT_EQ(sent().size(), 2u);
    EXPECT_EQ(sent()[1].rfind("S_APIAddLabColorToLibrary:", 0), 0u);
}

TEST_F(SpotAdaptation, EachViewerKeepsItsOwnChoicesAndARunWritesToThePanelItStartedFrom)
{
    auto panel = openPanel();
    ASSERT_TRUE(panel);
    choose("Ink 50 10 -20");
    // A second viewer of the same proof, with its own measurement panel.
    std::shared_ptr<qorViewerInstance> otherInstance;
    auto other = viewertest::openViewer("otherViewer", otherInstance);
    ASSERT_TRUE(other);
    other->mViewerParams = params;
    other->mCurrentProofImage = proof;
    ASSERT_NO_FATAL_FAILURE(viewertest::enableOverlay(*other, &uiObjectAction4Viewer_Callback));
    other->togglePanel("meas", true);
    auto otherPanel = other->getMeasPanel();
    ASSERT_TRUE(otherPanel);
    qorMeasurementState& otherState = *other->mMeasurement;
    // The other viewer's panel starts from its own defaults; this viewer's choices stay.
    EXPECT_EQ(otherState.mCertificationSelected, 1);
    EXPECT_EQ(otherState.mSpotSelection, "");
    EXPECT_EQ(otherState.mSelectedSpotChannelIndex, -1);
    EXPECT_EQ(measurement().mCertificationSelected, 0);
    EXPECT_EQ(measurement().mSpotSelection, "Ink 50 10 -20");
    EXPECT_EQ(measurement().mSelectedSpotChannelIndex, 4);

    // Each read-out goes to the panel it names, in the boxes of its own viewer's mode.
    measurement().mAdjustSpotByMeasurement = false;
    otherState.mAdjustSpotByMeasurement = true;
    adjustSpotColorCallback(otherPanel.get(), {40, 5, 5});
    adjustSpotColorCallback(panel.get(), {50, 10, -20});
    struct Case {
        qorMeasPanel* panel;
        const char* field;
        const char* starts; // the text the field starts with; "" for an empty field
    } cases[] = {
        {otherPanel.get(), "measuredLAB", "L (40) A (5) B (5)"},
        {otherPanel.get(), "adaptedLAB", ""},
        {panel.get(), "adaptedLAB", "L (50) A (10) B (-20)"},
        {panel.get(), "measuredLAB", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.panel == panel.get() ? "this viewer " : "other viewer ") + c.field);
        const std::string text = field(*c.panel, c.field);
        if (*c.starts)
            EXPECT_EQ(text.rfind(c.starts, 0), 0u) << text;
        else
            EXPECT_EQ(text, "");
    }

    otherPanel.reset();
    other->removeGroup("meas");
    viewertest::closeViewer(other, otherInstance);
}

} // namespace
