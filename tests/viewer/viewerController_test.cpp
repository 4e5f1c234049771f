// The viewer controller: side-panel switching, groups and properties with and without an
// overlay, Escape, the context menu's closing, and the close sequence with the end of the
// session.
#include "viewerImagesFixture.h"

#include "app/qorViewerInstance.h"
#include "foundation/Base64.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "support/testSupport.h"
#include "server/qorProofImage.h"
#include "viewer/core/qorViewer.h"
#include "viewer/calibration/qorCalibrationState.h"
#include "viewer/signoffs/qorSignoffsState.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Initialising this variable makes the call run before main, so the folder environment is
// registered before gtest starts any test. gtest owns the environment and deletes it, so nothing
// here may free the pointer. With Display::keep, DISPLAY stays as the run found it.
[[maybe_unused]] ::testing::Environment* const gFolders =
    viewertest::usePrivateFolders(viewertest::PrivateFolders::Display::keep);

// An alias of the fixture header's list, not a copy. recordPageScripts() empties it in SetUp, so a
// test sees no scripts of the test before it.
std::vector<std::string>& gScripts = viewertest::gPageScripts;

// A group description: a box of the given place and size.
std::string groupDescription(const std::string& id, int x, int y, int width, int height)
{
    // Two XML documents, one inside the other: the inner one travels as Base64 in the content
    // attribute, because its own quotes would end that attribute early. The id goes in unescaped,
    // so it must hold no quotes or markup.
    return "<root><groupBox id=\"" + id + "\" type=\"strip\" content=\"" +
           Base64::encode("<root><HBox x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
                          std::to_string(width) + "\" height=\"" + std::to_string(height) + "\"/></root>") +
           "\"/></root>";
}

// Gives each test a new instance and viewer with no overlay; a test that needs one calls
// withOverlay() itself, which lets the groups test check the state before it.
class ViewerController : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Recording starts before the viewer is opened, so a script run during opening would be
        // seen too.
        viewertest::recordPageScripts();
        mViewer = viewertest::openViewer("controller", mInstance);
        ASSERT_NE(mViewer, nullptr);
        mViewer->mViewerParams = std::make_shared<qorViewerParams>();
        mViewer->mViewerParams->proofID = 77;
    }
    void TearDown() override
    {
        // gtest calls TearDown even when the assertion in SetUp failed, so mViewer may be null
        // here; resetting a null pointer is harmless. The script callback is static and outlives
        // the fixture, so it is cleared, and last, so that it stays in place while the viewer
        // closes.
        viewertest::closeViewer(mViewer, mInstance);
        qorViewerInstance::sCallJavascriptV6Callback = nullptr;
    }
    // The overlay, with a receiver of the viewer's actions so that they can be queued.
    void withOverlay() { viewertest::enableOverlay(*mViewer); }
    std::shared_ptr<qorViewerInstance> mInstance;
    std::shared_ptr<qorViewer> mViewer;
};

} // namespace

TEST_F(ViewerController, PanelSwitching)
{
    withOverlay();
    // The info panel is built for the proof image shown.
    mViewer->mCurrentProofImage = std::make_shared<qorProofImage>(nullptr);
    // Some names open only under a condition and otherwise fall back to "infos": "meas" needs the
    // kEditSourceProfile permission, "fx" needs mFxMode. The third row has the permission but no
    // fx mode, so "fx" still gives "infos". Names that are no panel, such as "toolbar" or the
    // empty one, fall back as well.
    struct Case {
        const char* name;
        bool fxMode, canEditSourceProfile;
        const char* opens;
    } cases[] = {
        {"meas", false, false, "infos"}, {"meas", false, true, "meas"},          {"fx", false, true, "infos"},
        {"fx", true, false, "fx"},       {"notes", false, false, "notes"},       {"toolbar", false, false, "infos"},
        {"", false, false, "infos"},     {"signoffs", false, false, "signoffs"},
    };
    for (const auto& c : cases) {
        // Puts each case on the same start. No row expects "channels", so a switch that did
        // nothing would fail instead of passing on the panel left by the row before.
        mViewer->togglePanel("channels", true);
        mViewer->mFxMode = c.fxMode;
        mViewer->mViewerParams->permissions.slots[qorPermissions::kEditSourceProfile] = c.canEditSourceProfile;
        mViewer->togglePanel(c.name, false);
        EXPECT_EQ(mViewer->panelSelected(), c.opens) << c.name;
        auto panel = mViewer->getCurrentPanel();
        ASSERT_NE(panel, nullptr) << c.name;
        EXPECT_EQ(panel, mViewer->findGroup(c.opens));
        // Only the open panel exists.
        for (const auto& id : qorViewer::kPanelIds)
            EXPECT_EQ(mViewer->findGroup(id) != nullptr, id == c.opens) << c.name << ": " << id;
    }

    // The open panel again: kept without force, built anew with it.
    auto open = mViewer->getCurrentPanel();
    mViewer->togglePanel(mViewer->panelSelected(), false);
    EXPECT_EQ(mViewer->getCurrentPanel(), open);
    mViewer->togglePanel(mViewer->panelSelected(), true);
    // Checked apart from the next line, because null would also differ from the old panel.
    EXPECT_NE(mViewer->getCurrentPanel(), nullptr);
    EXPECT_NE(mViewer->getCurrentPanel(), open);

    // A selected name outside the six panels has no current panel, even with such a group.
    mViewer->createGroup(groupDescription("toolbar", 0, 0, 10, 10), true);
    // Sets the name directly: togglePanel() would turn "toolbar" into "infos", as the table above
    // shows.
    mViewer->setPanelSelected("toolbar");
    EXPECT_EQ(mViewer->getCurrentPanel(), nullptr);
}

TEST_F(ViewerController, GroupsAndPropertiesWithAndWithoutAnOverlay)
{
    // No overlay: every operation does nothing and answers empty.
    EXPECT_EQ(mViewer->ui(), nullptr);
    EXPECT_EQ(mViewer->createGroup(groupDescription("box", 10, 20, 100, 50), true), nullptr);
    EXPECT_EQ(mViewer->findGroup("box"), nullptr);
    mViewer->setGroupProperty("box", "x", "5");
    EXPECT_EQ(mViewer->getGroupProperty("box", "x"), "");
    mViewer->setObjectProperty("button", "visible", "false");
    EXPECT_EQ(mViewer->getObjectProperty("button", "visible"), "");
    mViewer->removeGroup("box");
    mViewer->togglePanel("notes", false);
    EXPECT_EQ(mViewer->getCurrentPanel(), nullptr);

    withOverlay();
    auto group = mViewer->createGroup(groupDescription("box", 10, 20, 100, 50), true);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(mViewer->findGroup("box"), group);
    mViewer->setGroupProperty("box", "x", "30");
    EXPECT_EQ(mViewer->getGroupProperty("box", "x"), "30");
    // The width still has its value from the description, so setting x left it alone.
    EXPECT_EQ(mViewer->getGroupProperty("box", "width"), "100");
    EXPECT_EQ(mViewer->getGroupProperty("nothing", "x"), "");
    // Hiding clears the group's visible flag; removal is a separate step below.
    mViewer->hideGroup("box");
    EXPECT_FALSE(group->mVisible);
    // An unknown id must be accepted quietly.
    mViewer->removeGroup("nothing");
    mViewer->removeGroup("box", true);
    EXPECT_EQ(mViewer->findGroup("box"), nullptr);
}

TEST_F(ViewerController, EscapeRestoresTheFloatingViewerOnlyFromFullScreen)
{
    withOverlay();
    auto master = mViewer->layerMaster();
    // The order matters after the loop: the last pass leaves the viewer not floating, so the
    // restoring action at the end has something to change.
    for (bool floating : {true, false}) {
        // Empties the queue so that what is read below comes from this key press alone.
        master->clearDelayedActions();
        mViewer->getConfig()->setFloating(floating);
        mViewer->keyEvent(27);
        const auto queued = master->queuedActions();
        if (floating)
            EXPECT_TRUE(queued.empty());
        else
            EXPECT_EQ(queued, std::vector<std::string>{"restoreFloatingViewer()"});
    }
    // The queued action makes the viewer floating again.
    EXPECT_TRUE(mViewer->viewerChecks("restoreFloatingViewer", {}, nullptr, 0));
    EXPECT_TRUE(mViewer->getConfig()->floating());
}

TEST_F(ViewerController, ContextMenuClosesOnAPressOutsideItOnly)
{
    withOverlay();
    // The menu's rectangle is half-open: left 100 and width 200 give right 300, so x = 299 is
    // inside and x = 300 is outside. Likewise top 100 and height 50 make y = 149 the last row
    // inside.
    struct Case {
        int x, y;
        bool closes;
    } cases[] = {
        {150, 120, false}, // inside
        {100, 100, false}, // left and top edges belong to it
        {299, 149, false}, // last pixel inside
        {300, 120, true},  // right edge does not
        {150, 150, true},  // nor the bottom edge
        {99, 120, true},   {150, 99, true},
    };
    for (const auto& c : cases) {
        // Built anew for each case, since a closing press removes the group; the removal at the
        // end of the pass clears a menu that stayed open.
        auto menu = mViewer->createGroup(groupDescription("imageContextMenu", 100, 100, 200, 50), true);
        ASSERT_NE(menu, nullptr);
        // Held as the layer's one context menu, as the menu builder holds it.
        mViewer->ui()->mContextMenuGroup = menu;
        const qorRect rect = menu->getRect();
        ASSERT_EQ(rect.left, 100);
        ASSERT_EQ(rect.top, 100);
        ASSERT_EQ(rect.right, 300);
        ASSERT_EQ(rect.bottom, 150);
        mViewer->mouseEvent(0, c.x, c.y, c.x, c.y);
        EXPECT_EQ(mViewer->findGroup("imageContextMenu") == nullptr, c.closes) << c.x << "," << c.y;
        mViewer->removeGroup("imageContextMenu");
    }
    // A move or a release closes nothing.
    mViewer->createGroup(groupDescription("imageContextMenu", 100, 100, 200, 50), true);
    mViewer->mouseEvent(2, 10, 10, 10, 10);
    mViewer->mouseEvent(1, 10, 10, 10, 10);
    EXPECT_NE(mViewer->findGroup("imageContextMenu"), nullptr);
    EXPECT_EQ(mViewer->mLastMousePosition.x, 10);
}

TEST_F(ViewerController, CloseSequenceTellsThePageOnlyAfterASignOff)
{
    withOverlay();
    // Without a changed sign-off the page hears nothing, yet the close still runs and takes the
    // paint lock.
    mViewer->closeProof();
    EXPECT_TRUE(gScripts.empty());
    EXPECT_TRUE(mViewer->mPaintLock);

    // This flag decides whether the page is told. The calibration entries are there so that the
    // emptying of the map can be seen.
    mViewer->mSignoffs->mChanged = true;
    mViewer->mCalibration->mCalibrationStatuses[0] = std::make_unique<qorCalibrationStatus>();
    mViewer->mCalibration->mCalibrationStatuses[1] = std::make_unique<qorCalibrationStatus>();
    mViewer->closeProof();
    // The 77 is the proofID given in SetUp.
    EXPECT_EQ(gScripts, std::vector<std::string>{"closeProof(77,1);"});
    EXPECT_FALSE(mViewer->mSignoffs->mChanged);
    EXPECT_TRUE(mViewer->mCalibration->mCalibrationStatuses.empty());
    EXPECT_EQ(mViewer->selectedImg(), nullptr);
    // The flag was cleared by the previous close, so closing again adds no second script.
    mViewer->closeProof();
    EXPECT_EQ(gScripts.size(), 1u);
}

TEST_F(ViewerController, TerminateSessionRemovesTheGroupsAndTheOverlay)
{
    withOverlay();
    for (const char* id : {"toolbar", "thumbnails", "infos", "meas", "imageContextMenu"})
        mViewer->createGroup(groupDescription(id, 0, 0, 10, 10), true);
    // The item is passed as a temporary, so the test keeps no strong reference. Holding one here
    // would keep the item alive and make the expired() check at the end fail.
    ASSERT_TRUE(mViewer->insertImgAt(std::make_shared<qorImg>(mViewer), 0, 0, 0));
    const std::weak_ptr<qorImg> img = mViewer->images()[0];
    // Fetched before the session ends, because the viewer has no layer master afterwards and the
    // groups are then looked up through the layer itself.
    auto layer = mViewer->ui();
    ASSERT_NE(layer, nullptr);

    mViewer->terminateSession();
    for (const char* id : {"toolbar", "thumbnails", "infos", "imageContextMenu"})
        EXPECT_EQ(layer->findUIGroup(id), nullptr) << id;
    EXPECT_EQ(mViewer->mViewerParams, nullptr);
    EXPECT_EQ(mViewer->layerMaster(), nullptr);
    EXPECT_TRUE(mInstance->layerMasters().empty());
    EXPECT_TRUE(mViewer->images().empty());
    EXPECT_TRUE(img.expired());
}

TEST_F(ViewerController, ToolBarActionsThatCloseAlerts)
{
    withOverlay();
    mViewer->createGroup(groupDescription("alertX", 0, 0, 10, 10), true);
    auto master = mViewer->layerMaster();
    // Drops whatever was queued earlier, so the exact comparison below sees just the alert's
    // action.
    master->clearDelayedActions();

    // Closing an alert removes its group on a later pass, after the closing action.
    EXPECT_TRUE(mViewer->viewerChecks("cancelAlert", {"alertX"}, nullptr, 0));
    EXPECT_EQ(master->queuedActions(), std::vector<std::string>{"removeGroup(alertX)"});
    EXPECT_NE(mViewer->findGroup("alertX"), nullptr);
    // The fixture's receiver runs no queued action, so the test performs the removal itself. The
    // result tells whether the name was recognised: true here, false for "somethingElse".
    EXPECT_TRUE(mViewer->viewerChecks("removeGroup", {"alertX"}, nullptr, 0));
    EXPECT_EQ(mViewer->findGroup("alertX"), nullptr);
    EXPECT_FALSE(mViewer->viewerChecks("somethingElse", {}, nullptr, 0));
}
