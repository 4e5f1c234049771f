// The effects UI: the effects side panel built in a live overlay (offsets with and without a
// floating bar, locking, rights, the rows' density fields, the header), its mouse and its
// metallic controls, its commands through the viewer's table, the environment list over a
// database and a cache (names that would break the list or its action text included), the
// effects box under a channel row with its editor, and the channel effect commands with what
// reaches the 3-D view.
#include "proofPanelSupport.h"

#include "app/qorViewerInstance.h"
#include "app/qorViewerRun.h"
#include "foundation/Base64.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIImage.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "qor_overdraw/qorUIObjectControls.h"
#include "qor_overdraw/qorUIObjectListItem.h"
#include "qor_overdraw/qor_uirender.h"
#include "qor_overdraw/qor_uitext.h"
#include "server/DODizIdivaviv.h"
#include "server/qorServiceInstance.h"
#include "support/glTestSupport.h"
#include "support/testSupport.h"
#include "viewer/core/qorQuickNotification.h"
#include "viewer/core/fxPanelLists.h"
#include "viewer/fx/qorFXPanel.h"
#include "viewer/frameRequests.h"
#include "viewer/core/qorObjectView.h"
#include "viewer/panels/qorChannelsPanel.h"
#include "viewer/panels/qorInfoPanel.h"
#include "viewer/uiDescriptionSupport.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace lumivane_test;
namespace fs = std::filesystem;

namespace {

[[maybe_unused]] ::testing::Environment* const gFolders =
    viewertest::usePrivateFolders(viewertest::PrivateFolders::Display::drop);

class SilentPage : public qorServiceInstance {
public:
    void callJavaScriptV6(const std::string&) override {}
    void addDelayedAction(const std::string&, const std::string&) override {}
};

void touch(const fs::path& file, const std::string& text = "x")
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

using viewertest::rgb;

class FxUi : public viewertest::ProofImageOpen {
protected:
    void SetUp() override
    {
        ViewerImages::SetUp();
        openProof("label.tif");
        proof->srcProfID = 5;
        auto profile = std::make_shared<qorProfile>();
        profile->profileID = 5;
        profile->name = "Coated FOGRA39";
        params->profiles.push_back(profile);
        params->permissions.slots[26] = true;
        setChannels({"Cyan", "Magenta", "Yellow", "Black", "Gold", "Silver", "Copper"});
        view = std::make_shared<qorObjectView>(nullptr, data.str());
        view->mChannels.resize(7);
        img->mObjectView = view;
        img->mShowFx = true;
        // Effects are for images with spot channels: the effects switch turns itself off for others.
        img->mHasExtraChannels = true;
        viewer->mFxMode = true;
        page = std::make_shared<SilentPage>();
        DODizIdivaviv::vi = page;
    }
    void TearDown() override
    {
        DODizIdivaviv::vi.reset();
        viewer->removeGroup("fx");
        viewer->removeGroup("channels");
        img->mObjectView.reset();
        ViewerImages::TearDown();
    }
    void setChannels(const std::vector<std::string>& names) { viewertest::setChannels(*img, names); }
    void withOverlay()
    {
        ASSERT_NO_FATAL_FAILURE(viewertest::enableOverlay(*viewer));
        viewertest::overlayOverView(*viewer, *viewer->layerMaster(), 1200, 900);
    }
    // One action as the main loop runs it, through the action text's parsing.
    void act(const std::string& action) { uiObjectAction4Viewer_Callback(viewer, action, nullptr, 0); }
    // What the overlay's objects queued (a list's change action), run in the same way.
    void actQueued()
    {
        auto master = viewer->layerMaster();
        const auto queued = master->queuedActions();
        master->clearDelayedActions();
        for (const std::string& action : queued)
            act(action);
    }
    std::shared_ptr<qorFXPanel> openPanel()
    {
        viewer->togglePanel("fx", true);
        auto panel = std::dynamic_pointer_cast<qorFXPanel>(viewer->getFXPanel());
        EXPECT_TRUE(panel);
        return panel;
    }
    std::shared_ptr<qorChannelsPanel> openChannels()
    {
        viewer->togglePanel("channels", true);
        auto panel = viewer->getChannelsPanel();
        EXPECT_TRUE(panel);
        return panel;
    }
    template <class T = qorUIObject>
    static std::shared_ptr<T> in(const std::shared_ptr<qorUIGroup>& group, const std::string& id)
    {
        return group ? std::dynamic_pointer_cast<T>(group->findUIObject(id)) : nullptr;
    }
    static float valueOf(const std::shared_ptr<qorUIGroup>& group, const std::string& id)
    {
        auto object = in(group, id);
        return object ? static_cast<float>(std::atof(object->getPropertyValue("value").c_str())) : -99.0f;
    }
    static int32_t yOf(const std::shared_ptr<qorUIGroup>& group, const std::string& id)
    {
        auto object = in(group, id);
        return object ? std::atoi(object->mBox.mY.c_str()) : -1;
    }

    TempDir data;
    std::shared_ptr<qorObjectView> view;
    std::shared_ptr<SilentPage> page;
};

// ---- the panel ----

TEST_F(FxUi, PanelBuiltAtItsOffsetsPinnedOrNotWithItsHeader)
{
    withOverlay();
    const struct {
        const char* what;
        bool floating;
        int32_t bar;
        bool pinned;
        int32_t top;
    } cases[] = {
        {"docked, unpinned", false, 0, false, 78},
        {"docked, pinned", false, 0, true, 78},
        {"floating with a bar 40 high", true, 40, false, 118},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        viewer->mConfig.setFloating(c.floating);
        viewer->mFloatingBarHeight = c.bar;
        viewer->mConfig.panelLocked = c.pinned;
        auto panel = openPanel();
        ASSERT_TRUE(panel);
        EXPECT_EQ(viewer->panelSelected(), "fx");
        const int32_t T = c.top;
        const std::map<std::string, int32_t> rows = {
            {"sourceProfilesCombo", T + 10},  {"viewEnvironmentCombo", T + 36},
            {"fxCurveSlider", T + 62},        {"fxViewControl", T + 88},
            {"effectsCombo", T + 156},        {"fxSpotGlossSlider", T + 182},
            {"fxSpotOpacitySlider", T + 208}, {"fxBox", T},
            {"lowButtonsBoxFX", T + 234},     {"resetFxCurve", T + 61},
            {"resetFxControl", T + 108},
        };
        for (const auto& [id, y] : rows)
            EXPECT_EQ(yOf(panel, id), y) << id;
        auto first = panel->getChannelItemByIndex(0);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->mBox.mY, std::to_string(T + 272));
        EXPECT_EQ(panel->channelItems().size(), 7u);
        for (auto& row : panel->channelItems()) {
            auto density = row->findTextField("density");
            ASSERT_TRUE(density);
            EXPECT_FALSE(density->isVisible());
        }
        EXPECT_EQ(panel->mFadeEffect, !c.pinned);
        EXPECT_EQ(panel->mOpacity, 255);
        EXPECT_TRUE(panel->mBackground);
        ASSERT_TRUE(std::dynamic_pointer_cast<qorFXHeader>(panel->getToolbar()));
        EXPECT_EQ(viewer->getCurrentPanelHeader(), panel->getToolbar());
        auto lock = in<qorUIObjectButton>(panel->getToolbar(), "panelsLockButton");
        ASSERT_TRUE(lock);
        EXPECT_EQ(lock->mPendingSelected || lock->selected(), c.pinned);
        EXPECT_EQ(view->mEffectTarget, "Substrate Only");
        EXPECT_EQ(in<qorUIObjectComboBox>(panel, "viewEnvironmentCombo")->getLabel(true), "Office");
        // Editing waits for a channel chosen for metallic editing.
        EXPECT_FALSE(in(panel, "fxSpotOpacitySlider")->isEnabled());
    }
    viewer->mConfig.setFloating(false);
    viewer->mFloatingBarHeight = 0;

    // The header's fx button brings the panel back from another one.
    viewer->togglePanel("infos", true);
    auto header = viewer->getCurrentPanelHeader();
    ASSERT_TRUE(header);
    ASSERT_TRUE(header->findUIObject("fx"));
    act("togglePanel(fx)");
    EXPECT_EQ(viewer->panelSelected(), "fx");
    EXPECT_TRUE(std::dynamic_pointer_cast<qorFXPanel>(viewer->getFXPanel()));
}

TEST_F(FxUi, SourceProfileListFollowsTheRight)
{
    withOverlay();
    for (bool edit : {true, false}) {
        SCOPED_TRACE(edit ? "may edit" : "may not edit");
        params->permissions.slots[26] = edit;
        auto panel = openPanel();
        auto source = in<qorUIObjectComboBox>(panel, "sourceProfilesCombo");
        ASSERT_TRUE(source);
        EXPECT_EQ(source->mEnabled, edit);
        EXPECT_EQ(source->getLabel(true), "Coated FOGRA39");
        EXPECT_EQ(source->mSelectionTextOnDisabled, edit ? "" : "Coated FOGRA39");
    }
}

TEST_F(FxUi, PanelTakesPressesShowsTheLockAndPaintsNothingWhenTransparent)
{
    withOverlay();
    auto master = viewer->layerMaster();
    auto panel = openPanel();
    ASSERT_TRUE(panel);
    panel->onAlignObjects();
    const qorRect content = panel->getRect();
    ASSERT_GT(content.top, panel->qorUIGroup::getRect().top) << "the content starts below the header";
    const auto press = [&](double x, double y, bool pressed) {
        return viewertest::pressPanel(*panel, master, x, y, pressed);
    };
    const double emptyX = content.left + 30, emptyY = content.bottom - 5;
    const float curvature = view->mRequestedCurvature;

    proof->locked = false;
    viewer->removeAllQuickNotifications();
    EXPECT_TRUE(press(emptyX, emptyY, true)) << "an empty part takes the press";
    EXPECT_FALSE(press(emptyX, emptyY, false));
    EXPECT_TRUE(viewer->mQuickNotifications.empty());

    proof->locked = true;
    auto slider = in(panel, "fxCurveSlider");
    ASSERT_TRUE(slider);
    const qorRect s = slider->getRect(false);
    for (const auto& [x, y] : {std::pair{emptyX, emptyY}, std::pair{(s.left + s.right) / 2, (s.top + s.bottom) / 2}}) {
        viewer->removeAllQuickNotifications();
        EXPECT_TRUE(press(x, y, true));
        ASSERT_EQ(viewer->mQuickNotifications.size(), 1u);
        EXPECT_EQ(viewer->mQuickNotifications[0]->text(), "Image Locked");
        EXPECT_TRUE(press(x, y, false)) << "the release is taken too";
    }
    EXPECT_EQ(view->mRequestedCurvature, curvature) << "a locked image is not changed";
    // The header is asked first: its lock button takes the press without the notice.
    ASSERT_NO_FATAL_FAILURE(viewertest::expectTheLockButtonTakesAPress(*panel, *viewer));

    // Transparent: neither the panel nor its header is laid out or drawn.
    panel->mOpacity = 0;
    panel->mClipRect = {};
    panel->getToolbar()->mBox.mAbsolute = {};
    panel->onPaintOpenGLContext();
    EXPECT_EQ(panel->mClipRect.bottom, 0);
    EXPECT_EQ(panel->getToolbar()->mBox.mAbsolute.bottom, 0);
}

// A side panel lays itself out in every paint for the frame being drawn; once drawn it asks
// for no further frame, or the window would be redrawn without end (each software-rendered
// frame of the whole window) for as long as the panel is open. Laid out from outside, it asks
// for the frame that shows the change.
TEST_F(FxUi, ADrawnSidePanelAsksForNoFurtherFrameUntilItChanges)
{
    constexpr int kWidth = 1200, kHeight = 900;
    EglOffscreenContext context(kWidth, kHeight);
    if (!context.ok())
        LUMIVANE_SKIP_UNLESS_CI() << "no offscreen GL context: " << context.error();
    withOverlay();
    viewer->mViewRect = {0, 0, double(kHeight), double(kWidth)};
    auto master = viewer->layerMaster();
    ASSERT_TRUE(master);
    // Whether a frame was asked for since the last look; the main loop's passes serve it.
    const auto frameAsked = [&] { return viewertest::frameAsked(*master); };
    struct Case {
        const char* name;
        std::function<std::shared_ptr<qorPanel>()> open;
    };
    const std::vector<Case> cases = {
        {"infos",
         [&]() -> std::shared_ptr<qorPanel> {
             viewer->togglePanel("infos", true);
             return viewer->getInfoPanel();
         }},
        {"channels", [&]() -> std::shared_ptr<qorPanel> { return openChannels(); }},
        {"fx", [&]() -> std::shared_ptr<qorPanel> { return openPanel(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto panel = c.open();
        ASSERT_TRUE(panel);
        panel->setOpacity(255);
        // The first frames may still make textures and scroll bars; then the panel is drawn.
        int frames = 0;
        bool settled = false;
        frameAsked();
        while (!settled && frames < 6) {
            glClear(GL_COLOR_BUFFER_BIT);
            panel->onPaintOpenGLContext();
            ++frames;
            settled = !frameAsked();
        }
        EXPECT_TRUE(settled) << "every paint of the panel asks for another frame";
        glClear(GL_COLOR_BUFFER_BIT);
        panel->onPaintOpenGLContext();
        EXPECT_FALSE(frameAsked()) << "a paint of the drawn panel asks for another frame";
        panel->onAlignObjects();
        EXPECT_TRUE(frameAsked()) << "a layout from outside is not drawn";
    }
}

TEST_F(FxUi, MetallicChannelEnablesTheMetallicControls)
{
    withOverlay();
    auto panel = openPanel();
    ASSERT_TRUE(panel);
    auto box = panel->findUIObjectRect("fxBox");
    ASSERT_TRUE(box);
    const auto states = [&] {
        std::vector<bool> out;
        for (const char* id : {"effectsCombo", "fxSpotGlossSlider", "fxSpotOpacitySlider"})
            out.push_back(in(panel, id)->isEnabled());
        for (const char* id : {"effectsLabel", "spotGlossLabel", "spotOpacityLabel"}) {
            auto label = box->findByID(id);
            out.push_back(label && label->isEnabled());
        }
        return out;
    };
    const std::vector<bool> on(6, true), off(6, false);
    for (const auto& [index, expected] : {std::pair{4, on}, std::pair{-1, off}, std::pair{0, on}}) {
        panel->channelSelected(index);
        EXPECT_EQ(panel->mSelectedChannel, index);
        EXPECT_EQ(states(), expected) << index;
    }
    // The row's metallic toggle chooses and frees the channel.
    panel->channelSelected(-1);
    auto img = viewer->selectedImg();
    ASSERT_TRUE(img);
    const bool visibleBefore = img->isChannelVisible(4);
    act("toggleSelectChannelMetallic(4)");
    EXPECT_EQ(panel->mSelectedChannel, 4);
    EXPECT_EQ(view->mSelectedChannel, 4);
    EXPECT_EQ(states(), on);
    // Chosen for metallic editing, a shown channel is hidden (its row's show toggle, whose
    // pictures this fixture does not load, is seen on the screen by the program's test).
    EXPECT_TRUE(visibleBefore);
    EXPECT_FALSE(img->isChannelVisible(4));
    act("toggleSelectChannelMetallic(4)");
    EXPECT_EQ(panel->mSelectedChannel, -1);
    EXPECT_EQ(view->mSelectedChannel, -1);
    EXPECT_EQ(states(), off);
}

// ---- the panel's commands ----

TEST_F(FxUi, PanelCommandsReachTheViewThroughTheTable)
{
    withOverlay();
    auto panel = openPanel();
    ASSERT_TRUE(panel);
    const auto setSlider = [&](const char* id, const char* value) { in(panel, id)->setPropertyValue("value", value); };
    using Check = std::function<void()>;
    const struct {
        const char* what;
        std::function<void()> before;
        std::string command;
        std::vector<std::string> args;
        bool handled;
        Check after;
    } cases[] = {
        {"curve slider at 0.25",
         [&] { setSlider("fxCurveSlider", "0.25"); },
         "fxCurveSlider",
         {},
         true,
         [&] {
             EXPECT_FLOAT_EQ(view->mRequestedCurvature, -0.5f);
             EXPECT_EQ(view->mPending[3], 1) << "the object is rebuilt";
         }},
        {"reset of the curve",
         [&] {
             view->resetObjectIndirect(-1.0f);
             viewer->updateFxCurveSlider();
             EXPECT_FLOAT_EQ(valueOf(panel, "fxCurveSlider"), 0.0f);
         },
         "resetFxCurve",
         {},
         true,
         [&] {
             EXPECT_FLOAT_EQ(view->mRequestedCurvature, 0.0f);
             EXPECT_FLOAT_EQ(valueOf(panel, "fxCurveSlider"), 0.5f);
         }},
        {"spot gloss",
         [&] { setSlider("fxSpotGlossSlider", "0.3"); },
         "fxSpotGlossSlider",
         {},
         true,
         [&] { EXPECT_NEAR(view->mSpotGloss, 0.3f, 0.02f); }},
        {"spot opacity",
         [&] { setSlider("fxSpotOpacitySlider", "0"); },
         "fxSpotOpacitySlider",
         {},
         true,
         [&] { EXPECT_FLOAT_EQ(view->mSpotAlpha, 0.0f); }},
        {"camera control",
         [&] { view->setObjectInteractor(); },
         "fxViewControlSelected",
         {"Control Camera"},
         true,
         [&] { EXPECT_EQ(view->mCurrentInteractor, view->mCameraInteractor); }},
        {"any other text is camera control",
         [&] { view->setObjectInteractor(); },
         "fxViewControlSelected",
         {"Control"},
         true,
         [&] { EXPECT_EQ(view->mCurrentInteractor, view->mCameraInteractor); }},
        {"object control",
         [&] { view->setCameraInteractor(); },
         "fxViewControlSelected",
         {"Control Object"},
         true,
         [&] { EXPECT_EQ(view->mCurrentInteractor, view->mObjectInteractor); }},
        {"an environment folder",
         [&] {
             view->mEnvironmentToShow = "Office";
             view->mPending[2] = 0;
         },
         "viewEnvironmentCombo.changedTo",
         {Base64::encode("/data/FX/Environments/Studio")},
         true,
         [&] {
             EXPECT_EQ(view->mEnvironmentToShow, "Studio");
             EXPECT_EQ(view->mPending[2], 1) << "set-up phase 1 loads it";
         }},
        {"a text without a slash",
         [&] {
             view->mEnvironmentToShow = "Office";
             view->mPending[2] = 0;
         },
         "viewEnvironmentCombo.changedTo",
         {Base64::encode(kImportEnvironment)},
         true,
         [&] {
             EXPECT_EQ(view->mEnvironmentToShow, "Office");
             EXPECT_EQ(view->mPending[2], 0);
         }},
        {"a substrate",
         [&] { touch(data.path() / "FX" / "Database" / "Finishes" / "Gloss" / "params.txt", "default\n"); },
         "substrateCombo.changedTo",
         {"Gloss"},
         true,
         [&] { EXPECT_EQ(view->mSubstrateName, "Gloss"); }},
        {"the label shape",
         [&] { view->mObjectName = "Bottle"; },
         "shapesCombo.changedTo",
         {"Label"},
         true,
         [&] { EXPECT_EQ(view->mObjectName, "Label"); }},
        {"the metallic target",
         [] {},
         "effectsCombo.changedTo",
         {"Ink Only"},
         true,
         [&] { EXPECT_EQ(view->mEffectTarget, "Ink Only"); }},
        {"a missing argument",
         [&] { view->mEffectTarget = "Substrate Only"; },
         "effectsCombo.changedTo",
         {},
         false,
         [&] { EXPECT_EQ(view->mEffectTarget, "Substrate Only"); }},
        {"not the panel's", [] {}, "sourceProfilesCombo.changedTo", {"5"}, false, [] {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        EXPECT_EQ(viewer->fxPanelCheck(c.command, c.args), c.handled);
        c.after();
    }

    // Without a view every command is taken and changes nothing.
    img->mObjectView.reset();
    setSlider("fxCurveSlider", "1");
    view->mRequestedCurvature = 0.25f;
    EXPECT_TRUE(viewer->fxPanelCheck("fxCurveSlider", {}));
    EXPECT_TRUE(viewer->fxPanelCheck("viewEnvironmentCombo.changedTo", {Base64::encode("/x/Studio")}));
    EXPECT_FLOAT_EQ(view->mRequestedCurvature, 0.25f);
    img->mObjectView = view;
}

// A set-up drops the item's 3-D view (keeping what it shows) some steps before it makes the
// next one. What the panel sets in between (effect target, spot gloss and opacity, the
// metallic channel) reaches the next view, as the panel's controls go on saying.
TEST_F(FxUi, WhatThePanelSetsBetweenTwoViewsReachesTheNextOne)
{
    withOverlay();
    auto panel = openPanel();
    ASSERT_TRUE(panel);
    view->mSpotAlpha = 1, view->mSpotGloss = 0;
    img->deleteObjectView();
    ASSERT_FALSE(img->mObjectView);
    in(panel, "fxSpotOpacitySlider")->setPropertyValue("value", "0");
    in(panel, "fxSpotGlossSlider")->setPropertyValue("value", "0.3");
    EXPECT_TRUE(viewer->fxPanelCheck("fxSpotOpacitySlider", {}));
    EXPECT_TRUE(viewer->fxPanelCheck("fxSpotGlossSlider", {}));
    EXPECT_TRUE(viewer->fxPanelCheck("effectsCombo.changedTo", {"Ink Only"}));
    viewer->fxMetallicChannelChanged(4, true);
    viewer->updateFxSpotOpacitySlider();
    EXPECT_FLOAT_EQ(valueOf(panel, "fxSpotOpacitySlider"), 0.0f) << "the slider went back";

    // The item's set-up step makes the next view and gives it the saved effects state.
    const auto next = [&] {
        auto made = std::make_shared<qorObjectView>(nullptr, data.str());
        made->mChannels.resize(7);
        img->mObjectView = made;
        img->restoreFXData();
        return made;
    };
    for (const bool savedObject : {true, false}) {
        SCOPED_TRACE(savedObject ? "after a view" : "for an item that had no view");
        if (!savedObject) {
            img->mFxData = {}; // the panel's settings alone
            img->setFxSpotAlpha(0);
            img->setFxSpotGloss(0.3f);
            img->setFxEffectTarget("Ink Only");
            img->setFxSelectedChannel(4);
        }
        const auto made = next();
        EXPECT_FLOAT_EQ(made->mSpotAlpha, 0.0f);
        EXPECT_NEAR(made->mSpotGloss, 0.3f, 0.02f);
        EXPECT_EQ(made->mEffectTarget, "Ink Only");
        EXPECT_EQ(made->mSelectedChannel, 4);
        img->mObjectView.reset();
    }
    // A view of an item the panel never touched starts from its own defaults.
    img->mFxData = {};
    const auto fresh = next();
    EXPECT_FLOAT_EQ(fresh->mSpotAlpha, 1.0f);
    EXPECT_EQ(fresh->mSelectedChannel, -1);
    img->mObjectView = view;
}

// The effects panel built again while the 3-D view stays (after the channels panel, or FX
// mode left and entered again) says what the view shows: the metallic target chosen, the
// metallic controls usable for the channel still chosen, and that channel's row switch on, so
// that its next press frees the channel rather than seeming to choose it. The view keeps the
// target it had.
TEST_F(FxUi, ThePanelBuiltAgainKeepsTheMetallicChoice)
{
    withOverlay();
    ASSERT_TRUE(openPanel());
    act("toggleSelectChannelMetallic(4)");
    ASSERT_TRUE(viewer->fxPanelCheck("effectsCombo.changedTo", {"Ink Only"}));
    ASSERT_EQ(view->mSelectedChannel, 4);
    const auto rowSwitchOn = [](const std::shared_ptr<qorPanel>& panel, int32_t index) {
        auto row = panel ? panel->getChannelItemByIndex(index) : nullptr;
        auto toggle = row ? row->findImage("fx") : nullptr;
        return toggle && toggle->mIsDown;
    };
    for (const char* between : {"channels", "infos"}) {
        SCOPED_TRACE(std::string("back from ") + between);
        if (std::string(between) == "channels")
            EXPECT_TRUE(rowSwitchOn(openChannels(), 4)) << "the channels panel's row";
        else
            viewer->togglePanel(between, true);
        auto panel = openPanel();
        ASSERT_TRUE(panel);
        EXPECT_EQ(view->mEffectTarget, "Ink Only");
        auto targets = in<qorUIObjectComboBox>(panel, "effectsCombo");
        ASSERT_TRUE(targets && targets->getItem(targets->getSelectedIndex()));
        EXPECT_EQ(targets->getItem(targets->getSelectedIndex())->getText(), "Ink Only") << "what the box shows";
        EXPECT_EQ(targets->getLabel(true), "Ink Only");
        EXPECT_EQ(panel->mSelectedChannel, 4);
        for (const char* id : {"effectsCombo", "fxSpotGlossSlider", "fxSpotOpacitySlider"})
            EXPECT_TRUE(in(panel, id)->isEnabled()) << id;
        EXPECT_TRUE(rowSwitchOn(panel, 4));
        EXPECT_FALSE(rowSwitchOn(panel, 5));
    }
    // Its next press frees the channel.
    act("toggleSelectChannelMetallic(4)");
    EXPECT_EQ(view->mSelectedChannel, -1);
    EXPECT_FALSE(in(viewer->getFXPanel(), "fxSpotOpacitySlider")->isEnabled());
}

// The metallic target list opens over the two spot sliders below it: its rows are drawn over
// them and take the presses there, so that a row over a slider is chosen and the slider
// stays as it was.
TEST_F(FxUi, TheOpenMetallicTargetListIsOverTheSpotSliders)
{
    withOverlay();
    auto master = viewer->layerMaster();
    auto panel = openPanel();
    ASSERT_TRUE(panel);
    panel->channelSelected(4);
    panel->onAlignObjects();
    auto combo = in<qorUIObjectComboBox>(panel, "effectsCombo");
    ASSERT_TRUE(combo);
    const auto click = [&](std::pair<double, double> at) {
        viewertest::pressPanel(*panel, master, at.first, at.second, true);
        viewertest::pressPanel(*panel, master, at.first, at.second, false);
        actQueued();
    };
    for (const char* slider : {"fxSpotGlossSlider", "fxSpotOpacitySlider"}) {
        SCOPED_TRACE(slider);
        auto below = in(panel, slider);
        ASSERT_TRUE(below);
        below->setPropertyValue("value", "0.5");
        view->mSpotGloss = 0.5f, view->mSpotAlpha = 0.5f;
        view->mEffectTarget = "none chosen";
        combo->setOpen();
        ASSERT_TRUE(combo->isOpen());
        // The open list's row whose middle lies on the slider's line.
        const qorRect track = below->getRect(false);
        const double y = (track.top + track.bottom) / 2;
        std::string chosen;
        for (int i = 0; i < combo->shownItemCount(); ++i) {
            const qorRect row = combo->getItem(i)->getRect(false);
            if (row.top <= y && y < row.bottom)
                chosen = combo->getItem(i)->getData();
        }
        ASSERT_FALSE(chosen.empty()) << "no row of the open list over the slider";
        click({(track.left + track.right) / 2, y});
        EXPECT_EQ(view->mEffectTarget, chosen);
        EXPECT_FALSE(combo->isOpen());
        EXPECT_FLOAT_EQ(valueOf(panel, slider), 0.5f);
        EXPECT_FLOAT_EQ(view->mSpotGloss, 0.5f);
        EXPECT_FLOAT_EQ(view->mSpotAlpha, 0.5f);
    }
}

// Switching the side panel between "fx" and "infos" starts the view from its defaults.
TEST_F(FxUi, SwitchingEffectsWithThePanelSetsTheViewsDefaults)
{
    for (bool switchPanel : {false, true}) {
        SCOPED_TRACE(switchPanel ? "with the panel" : "without the panel");
        view->mObjectName = "Bottle";
        view->mRequestedCurvature = 0.5f;
        view->mPending[2] = 0;
        viewer->toggleFX(true, switchPanel);
        EXPECT_TRUE(viewer->mFxMode);
        EXPECT_EQ(view->mObjectName, switchPanel ? "Label" : "Bottle");
        EXPECT_FLOAT_EQ(view->mRequestedCurvature, switchPanel ? 0.0f : 0.5f);
        EXPECT_EQ(view->mPending[2], switchPanel ? 1 : 0);
    }
}

// ---- the environment list ----

TEST_F(FxUi, EnvironmentsOfDatabaseAndCacheWithAwkwardNames)
{
    withOverlay();
    const fs::path database = data.path() / "FX" / "Database" / "Environments";
    const fs::path cache = fs::path(qorViewerInstance::getCacheFolder() + "/FX/Environments");
    fs::remove_all(cache);
    const std::string awkward = "It's, (odd) ~ toggleFX()";
    const struct {
        const char* what;
        std::vector<std::string> databaseFiles, cacheFiles;
        // name=path relative to "db/" or "cache/"
        std::vector<std::string> listed;
        // The environment the view is to draw, and the item the box then names.
        std::string viewShows, selected;
        // The database's folders come in the file system's order, so the
        // first ones are compared without regard to their order.
        size_t databaseEntries;
    } cases[] = {
        {"nothing anywhere",
         {},
         {},
         {std::string(kImportEnvironment) + "=" + kImportEnvironment},
         "Office",
         kImportEnvironment,
         0},
        {"folders without the panorama and plain files are skipped",
         {"Office/Environment.tiff", "Maps/AngularMap.lsh", "lower/environment.tiff", "notes.txt"},
         {"stray.tif"},
         {"Office=db/Office", std::string(kImportEnvironment) + "=" + kImportEnvironment},
         "Office",
         "Office",
         1},
        {"a view environment that is not listed leaves the second item",
         {"Office/Environment.tiff"},
         {},
         {"Office=db/Office", std::string(kImportEnvironment) + "=" + kImportEnvironment},
         "Garden",
         kImportEnvironment,
         1},
        {"the cache copy wins in place; cache-only names follow",
         {"Office/Environment.tiff", "Studio/Environment.tiff"},
         {"Studio/Environment.tiff", awkward + "/Environment.tiff"},
         {"Office=db/Office", "Studio=cache/Studio", awkward + "=cache/" + awkward,
          std::string(kImportEnvironment) + "=" + kImportEnvironment},
         "Office",
         "Office",
         2},
        {"a cache-only environment on the view is the one named",
         {"Office/Environment.tiff", "Studio/Environment.tiff"},
         {"Studio/Environment.tiff", awkward + "/Environment.tiff"},
         {"Office=db/Office", "Studio=cache/Studio", awkward + "=cache/" + awkward,
          std::string(kImportEnvironment) + "=" + kImportEnvironment},
         awkward,
         awkward,
         2},
        // The database lists its folders in the file system's order: whichever comes second,
        // the box names the one the view draws.
        {"the view's own environment whatever the listing order",
         {"Office/Environment.tiff", "Studio/Environment.tiff"},
         {"Studio/Environment.tiff", awkward + "/Environment.tiff"},
         {"Office=db/Office", "Studio=cache/Studio", awkward + "=cache/" + awkward,
          std::string(kImportEnvironment) + "=" + kImportEnvironment},
         "Studio",
         "Studio",
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(database);
        fs::remove_all(cache);
        for (const auto& file : c.databaseFiles)
            touch(database / file);
        for (const auto& file : c.cacheFiles)
            touch(cache / file);
        view->mEnvironmentToShow = c.viewShows;
        auto panel = openPanel();
        ASSERT_TRUE(panel);
        auto combo = in<qorUIObjectComboBox>(panel, "viewEnvironmentCombo");
        ASSERT_TRUE(combo);
        std::vector<std::string> listed;
        for (int i = 0; i < combo->shownItemCount(); ++i) {
            auto item = combo->getItem(i);
            ASSERT_TRUE(item);
            std::string path = Base64::decode(item->getData());
            for (const auto& [root, tag] :
                 {std::pair{database.string() + "/", "db/"}, {cache.string() + "/", "cache/"}})
                if (path.rfind(root, 0) == 0)
                    path = tag + path.substr(root.size());
            listed.push_back(item->getText() + "=" + path);
        }
        std::vector<std::string> expected = c.listed;
        if (listed.size() >= c.databaseEntries) {
            std::sort(listed.begin(), listed.begin() + c.databaseEntries);
            std::sort(expected.begin(), expected.begin() + c.databaseEntries);
        }
        EXPECT_EQ(listed, expected);
        auto selected = combo->getItem(combo->getSelectedIndex());
        ASSERT_TRUE(selected);
        EXPECT_EQ(selected->getText(), c.selected);
        EXPECT_EQ(view->mEnvironmentToShow, c.viewShows) << "the list only names it";
    }

    // The awkward name's entry, chosen as the list sends it, loads that environment.
    auto combo = in<qorUIObjectComboBox>(viewer->getFXPanel(), "viewEnvironmentCombo");
    ASSERT_TRUE(combo);
    auto item = combo->getItem(2);
    ASSERT_TRUE(item);
    view->mPending[2] = 0;
    act("viewEnvironmentCombo.changedTo(" + item->getData() + ")");
    EXPECT_EQ(view->mEnvironmentToShow, awkward);
    EXPECT_EQ(view->mPending[2], 1);
    // "[Import Environment...]" chosen changes nothing, and the box goes back to naming the
    // environment the view draws.
    view->mPending[2] = 0;
    combo->selectItem(combo->shownItemCount() - 1, true);
    actQueued();
    EXPECT_EQ(view->mEnvironmentToShow, awkward);
    EXPECT_EQ(view->mPending[2], 0);
    combo = in<qorUIObjectComboBox>(viewer->getFXPanel(), "viewEnvironmentCombo");
    ASSERT_TRUE(combo);
    ASSERT_TRUE(combo->getItem(combo->getSelectedIndex()));
    EXPECT_EQ(combo->getItem(combo->getSelectedIndex())->getText(), awkward);

    // Existence: database or cache, one folder name only.
    EXPECT_TRUE(viewer->checkEnvironmentExists("Office"));
    EXPECT_TRUE(viewer->checkEnvironmentExists(awkward)) << "cache only";
    EXPECT_FALSE(viewer->checkEnvironmentExists("Garden"));
    EXPECT_FALSE(viewer->checkEnvironmentExists("../Environments/Office"));
    fs::remove_all(cache);
}

TEST(FxListDescription, TextsEscapedAndDataInBase64)
{
    const std::string name = "Bob's <\"Gold\"> & co, (1) ~x";
    const ParsedXml list(fxListDescription({{name, "/p/" + name}, {"None", "None"}}));
    ASSERT_TRUE(list.parsed());
    EXPECT_EQ(list.attr("listItem", "text", 0), name);
    EXPECT_EQ(Base64::decode(list.attr("listItem", "data", 0).value_or("")), "/p/" + name);
    EXPECT_EQ(list.attr("listItem", "text", 1), "None");
    EXPECT_EQ(list.attr("listItem", "textColor", 1), "white");
}

// ---- the effects box under a channel row ----

TEST_F(FxUi, EffectsBoxOpensUnderItsRowWithTheEditorBelow)
{
    withOverlay();
    viewer->layerMaster()->clearDelayedActions();
    auto panel = openChannels();
    ASSERT_TRUE(panel);
    const auto queued = viewer->layerMaster()->queuedActions();
    EXPECT_NE(std::find(queued.begin(), queued.end(), "updateFxCombo()"), queued.end());
    EXPECT_EQ(panel->mFxChannel, -1);
    for (const char* id : {"channelFxInfoHeader", "channelFxInfoBox", "channelFxCombo", "channelFxInfoSave",
                           "channelFxEditBox", "channelFxEditOpacity", "channelFxEditEffectsCombo"}) {
        ASSERT_TRUE(in(panel, id)) << id;
        EXPECT_FALSE(in(panel, id)->isVisible()) << id;
    }
    auto row = panel->getChannelItemByIndex(4);
    ASSERT_TRUE(row);
    const int32_t Y = std::atoi(row->mBox.mY.c_str()) + 30 + 2;

    // Opened from the row through the table.
    act("showChannelInfo(4)");
    EXPECT_EQ(panel->mFxChannel, 4);
    EXPECT_TRUE(row->mFxInfoShown);
    const std::map<std::string, int32_t> shown = {{"channelFxInfoHeader", Y},     {"channelFxInfoBox", Y + 30},
                                                  {"channelFxCombo", Y + 62},     {"channelFxInfoLow", Y + 120},
                                                  {"channelFxInfoSave", Y + 124}, {"channelFxInfoCancel", Y + 124}};
    for (const auto& [id, y] : shown) {
        EXPECT_EQ(yOf(panel, id), y) << id;
        EXPECT_TRUE(in(panel, id)->isVisible()) << id;
    }
    EXPECT_FALSE(in(panel, "channelFxCombo")->isEnabled());
    EXPECT_FALSE(in(panel, "channelFxEditBox")->isVisible());

    const struct {
        const char* choice;
        bool editor, list;
        int32_t low;
    } choices[] = {
        {"Custom", true, false, Y + 120 + 188},
        {"None", false, false, Y + 120},
        {"Rendering Effect", false, true, Y + 120},
        {"Custom", true, false, Y + 120 + 188},
    };
    for (const auto& c : choices) {
        SCOPED_TRACE(c.choice);
        act(std::string("channelInfoFXSelected(") + c.choice + ")");
        EXPECT_EQ(in(panel, "channelFxEditBox")->isVisible(), c.editor);
        EXPECT_EQ(in(panel, "channelFxCombo")->isEnabled(), c.list);
        EXPECT_EQ(yOf(panel, "channelFxInfoLow"), c.low);
        EXPECT_EQ(yOf(panel, "channelFxInfoSave"), c.low + 4);
        if (c.editor) {
            EXPECT_EQ(yOf(panel, "channelFxEditBox"), Y + 120);
            EXPECT_EQ(yOf(panel, "channelFxEditType"), Y + 130);
            EXPECT_EQ(yOf(panel, "channelFxEditName"), Y + 270);
        }
    }
    // An open editor stays below the box when the box opens again under another row.
    in<qorUIObjectRadioControl>(panel, "channelFxInfoBox")->setSelectedByData("Custom");
    act("showChannelInfo(4)");
    EXPECT_EQ(panel->mFxChannel, -1) << "the second switch closes the box";
    EXPECT_FALSE(row->mFxInfoShown);
    EXPECT_FALSE(in(panel, "channelFxInfoHeader")->isVisible());
    act("showChannelInfo(5)");
    auto next = panel->getChannelItemByIndex(5);
    const int32_t Y5 = std::atoi(next->mBox.mY.c_str()) + 32;
    EXPECT_EQ(yOf(panel, "channelFxEditBox"), Y5 + 120);
    EXPECT_EQ(yOf(panel, "channelFxInfoLow"), Y5 + 120 + 188) << "Save and Cancel stay clear of the editor";
    act("saveChannelFXInfo()");
    EXPECT_EQ(panel->mFxChannel, -1);
    EXPECT_FALSE(in(panel, "channelFxEditBox")->isVisible());
    act("showChannelInfo(5)");
    act("cancelChannelInfo()");
    EXPECT_EQ(panel->mFxChannel, -1);
}

// A proof update builds the image items anew, and a new item knows its channels only once it
// is set up. In FX mode the item that took the place of one showing its 3-D view shows it again
// as its set-up ends, turned, scaled and curved as the replaced view was, in its environment
// and with the effects panel's settings, its label built at its first frame (when its cell is
// known), with the channels panel built again with its effects boxes and the fx switch lit; an
// image the update left without spot channels ends flat with FX mode off, its switch off and no
// effects box. Outside FX mode the new item stays flat.
TEST_F(FxUi, AProofUpdateShowsThe3DViewAgainOnceTheNewItemIsSetUp)
{
    withOverlay();
    // The tool bar built by the update has the fx switch: the user's right and the effects
    // database.
    TempDir resources;
    fs::create_directories(resources.path() / "FX" / "Database");
    const std::string savedResources = qorViewerInstance::sResourcesFolder;
    qorViewerInstance::sResourcesFolder = resources.str();
    params->permissions.slots[static_cast<size_t>(qorPermissions::kUseFx)] = true;
    const std::vector<std::string> spotted = {"Cyan", "Magenta", "Yellow", "Black", "Gold", "Silver", "Copper"};
    const std::vector<std::string> process = {"Cyan", "Magenta", "Yellow", "Black"};
    const struct {
        const char* what;
        bool fxMode, spotsAfter;
        bool shown3D; // the new item's 3-D view, FX mode and its switch once it is set up
    } cases[] = {
        {"FX mode, spots kept", true, true, true},
        {"FX mode, spots removed", true, false, false},
        {"flat, spots kept", false, true, false},
        {"flat, spots removed", false, false, false},
    };
    float turn = 0.1f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto old = viewer->selectedImg();
        ASSERT_TRUE(old);
        ASSERT_TRUE(old->mObjectView);
        viewertest::setChannels(*old, spotted);
        old->mHasExtraChannels = true;
        viewer->mFxMode = old->mShowFx = c.fxMode;
        // The object and the camera turned by the user.
        const Imath::Quatf object(0.5f, 0.5f, turn, 0.5f), camera(0.0f, turn, 1.0f, 0.0f);
        turn += 0.1f;
        old->mObjectView->getObjectRotation() = object;
        old->mObjectView->getCameraRotation() = camera;
        // The rest of what the view shows: the label's scale (its width to its height) and
        // curvature, the environment, and what the effects panel set.
        qorObjectView& shown = *old->mObjectView;
        shown.mShapeParams[0] = 1.5f;
        shown.mCurvature = shown.mRequestedCurvature = 0.4f;
        shown.mCurvatureSlider = 0.7f;
        shown.mEnvironmentToShow = "Studio";
        shown.setFxEffectTarget("Substrate And Ink");
        shown.mSpotGloss = 0.3f, shown.mSpotAlpha = 0.6f, shown.mSelectedChannel = 5;
        ASSERT_TRUE(openChannels());

        auto fresh = viewertest::proofOfImages(11, 14);
        viewer->applyProofUpdate(*fresh);
        auto item = viewer->selectedImg();
        ASSERT_TRUE(item);
        ASSERT_NE(item, old);
        EXPECT_FALSE(item->mShowFx) << "the item setting up has no 3-D view yet";

        // The item's set-up reaches its last steps with its view and channels.
        item->mView = std::make_shared<viewertest::BareView>();
        item->mView->mImage = std::make_unique<QORImage>();
        item->mView->mImage->mWidth = 600;
        item->mView->mImage->mHeight = 400;
        viewertest::setChannels(*item, c.spotsAfter ? spotted : process);
        item->mHasExtraChannels = c.spotsAfter;
        item->mNeedsColors = false;
        item->mSetupState = 9;
        for (int i = 0; i < 4 && item->mSetupState != qorImg::kSetupReady; ++i)
            item->checkSetupProviderAndImageDone();
        ASSERT_EQ(item->mSetupState, qorImg::kSetupReady);
        ASSERT_TRUE(item->mObjectView);

        EXPECT_EQ(item->mShowFx, c.shown3D);
        EXPECT_EQ(viewer->mFxMode, c.shown3D);
        EXPECT_EQ(viewer->getObjectProperty("fxtoggle", "selected"), c.shown3D ? "true" : "false");
        auto panel = viewer->getChannelsPanel();
        EXPECT_EQ(panel && in(panel, "channelFxInfoHeader"), c.shown3D) << "the effects box under the rows";
        if (c.shown3D) {
            const qorObjectView& now = *item->mObjectView;
            EXPECT_EQ(now.mSavedObjectRotation, object);
            EXPECT_EQ(now.mSavedCameraRotation, camera);
            EXPECT_EQ(now.mShapeParams[0], 1.5f) << "the label's scale";
            EXPECT_EQ(now.mRequestedCurvature, 0.4f);
            EXPECT_EQ(now.mCurvatureSlider, 0.7f);
            EXPECT_EQ(now.mEnvironmentToShow, "Studio");
            EXPECT_EQ(now.mEffectTarget, "Substrate And Ink");
            EXPECT_EQ(now.mSpotGloss, 0.3f);
            EXPECT_EQ(now.mSpotAlpha, 0.6f);
            EXPECT_EQ(now.mSelectedChannel, 5);
            // Built before the layout gives the new view its cell, the label would be fitted to
            // the view's starting shape in place of the cell's.
            EXPECT_TRUE(now.mPending[3]) << "the label is built at the view's first frame";
        }
    }
    viewer->mFxMode = false;
    // The items the updates built, with their views, go as the program takes items away.
    for (const auto& shown : viewer->images())
        if (shown && shown != img)
            shown->deleteObjectView();
    qorViewerInstance::sResourcesFolder = savedResources;
}

TEST_F(FxUi, ChannelEffectCommandsChangeTheRowAndTheView)
{
    withOverlay();
    auto panel = openChannels();
    ASSERT_TRUE(panel);
    viewer->updateFxCombo();
    auto list = in<qorUIObjectComboBox>(panel, "channelFxCombo");
    ASSERT_TRUE(list);
    ASSERT_GE(list->shownItemCount(), 2);
    EXPECT_EQ(list->getItem(0)->getText(), "None");
    EXPECT_EQ(list->getSelectedIndex(), 0);
    const auto dataOf = [&](const std::string& name) {
        for (int i = 0; i < list->shownItemCount(); ++i)
            if (list->getItem(i)->getText() == name)
                return list->getItem(i)->getData();
        return std::string("<absent>");
    };
    const qorFx* glossy = qorObjectView::findFx("Glossy Paper");
    ASSERT_TRUE(glossy);
    auto row5 = panel->getChannelItemByIndex(5);
    auto row6 = panel->getChannelItemByIndex(6);
    ASSERT_TRUE(row5 && row6);

    // A slider moved while no box is open changes nothing.
    const qorFx before = row5->mFx;
    act("fxEditOpacitySlider()");
    EXPECT_EQ(row5->mFx, before);

    // "Glossy Paper" for channel 5, as the list sends it; "None" then leaves it.
    act("showChannelInfo(5)");
    act("channelInfoFXSelected(Rendering Effect)");
    in<qorUIObjectRadioControl>(panel, "channelFxInfoBox")->setSelectedByData("Rendering Effect");
    act("sourceFxCombo.changedTo(" + dataOf("Glossy Paper") + ")");
    EXPECT_EQ(row5->mFx, *glossy);
    EXPECT_EQ(view->mChannels[5].currentFx, *glossy);
    EXPECT_NEAR(valueOf(panel, "channelFxEditGloss"), glossy->gloss, 0.02f);
    EXPECT_EQ(in<qorUIObjectRadioControl>(panel, "channelFxEditType")->getOnClickParameter(), "Substrate");
    act("sourceFxCombo.changedTo(" + dataOf("None") + ")");
    EXPECT_EQ(row5->mFx, *glossy);

    // An effect whose name would cut or chain the action text is listed and applied whole.
    qorFx odd = *glossy;
    odd.name = "Bob's, (odd) ~ saveChannelFXInfo()";
    odd.gloss = 0.6f;
    qorObjectView::addFX(odd);
    viewer->updateFxCombo();
    act("sourceFxCombo.changedTo(" + dataOf(odd.name) + ")");
    EXPECT_EQ(row5->mFx, odd);
    EXPECT_EQ(panel->mFxChannel, 5) << "nothing else ran";
    act("sourceFxCombo.changedTo(" + dataOf("Glossy Paper") + ")");
    EXPECT_EQ(row5->mFx, *glossy);

    // "None" in the box: the list off, the editor away, the record as it was.
    act("channelInfoFXSelected(None)");
    EXPECT_FALSE(list->isEnabled());
    EXPECT_FALSE(in(panel, "channelFxEditBox")->isVisible());
    EXPECT_EQ(row5->mFx, *glossy);

    // Channel 6 becomes the substrate while channel 5 is one.
    row6->mFx.gloss = 0.7f;
    row6->mFx.name = "Six";
    act("showChannelInfo(5)");
    act("showChannelInfo(6)");
    ASSERT_EQ(panel->mFxChannel, 6);
    act("channelInfoFXEditTypeSelected(Substrate)");
    qorFx reset = *glossy;
    reset.setDefault();
    EXPECT_EQ(row5->mFx, reset);
    EXPECT_EQ(row5->mFx.name, "New Fx");
    EXPECT_EQ(view->mChannels[5].currentFx, reset);
    EXPECT_TRUE(row6->mFx.substrate);
    EXPECT_FLOAT_EQ(row6->mFx.gloss, 0.7f);
    EXPECT_EQ(row6->mFx.name, "Six");
    // "Ink" takes the flag back.
    act("channelInfoFXEditTypeSelected(Ink)");
    EXPECT_FALSE(row6->mFx.substrate);
    EXPECT_FALSE(view->mChannels[6].currentFx.substrate);

    // The editor's sliders store into the open row and the view.
    in(panel, "channelFxEditEmboss")->setPropertyValue("value", "0.5");
    act("fxEditEmbossSlider()");
    EXPECT_NEAR(row6->mFx.emboss, 0.5f, 0.02f);
    EXPECT_NEAR(view->mChannels[6].currentFx.emboss, 0.5f, 0.02f);

    // The pattern list shows the record's pattern, "None" for an empty one.
    auto patterns = in<qorUIObjectComboBox>(panel, "channelFxEditEffectsCombo");
    ASSERT_TRUE(patterns);
    for (const auto& [effect, shown] : {std::pair{"Dots", "Dots"}, {"", "None"}, {"Sparkles", "None"}}) {
        row6->mFx.effect = effect;
        viewer->currentChannelInfoFXUpdated();
        EXPECT_EQ(patterns->getLabel(true), shown) << effect;
    }
    auto name = panel->findUIObjectRect("channelFxEditName")->findTextField("fxName");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->text(), "Six");
}

TEST_F(FxUi, ColoursAndVisibleChannelsReachTheView)
{
    withOverlay();
    setChannels({"Cyan", "Magenta", "Yellow", "Black", "Gold"});
    auto panel = openChannels();
    ASSERT_TRUE(panel);
    viewer->updateFXChannelsVisibility();
    EXPECT_EQ(view->mViewChannels, std::vector<int>{}) << "no channel hidden: all";
    act("toggleChannel(2)");
    EXPECT_EQ(view->mViewChannels, (std::vector<int>{0, 1, 3, 4}));
    act("toggleChannel(2)");
    EXPECT_EQ(view->mViewChannels, std::vector<int>{});

    img->mChannelColors[3] = rgb(0.25, 0.5, 0.75);
    for (int32_t index : {3, 9, -1})
        viewer->updateFxObjectColor(index);
    EXPECT_FLOAT_EQ(view->mChannels[3].color[0], 0.25f);
    EXPECT_FLOAT_EQ(view->mChannels[3].color[1], 0.5f);
    EXPECT_FLOAT_EQ(view->mChannels[3].color[2], 0.75f);
}

} // namespace
