// Docking of the viewer's edge groups: the thumbnail strip and the tool bar docked or
// floating, the strip hidden for a proof of one image, both hidden during a drag, the
// layout's docked offsets, and the side panel and strip placed beside each other.
#include "navFixture.h"

#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIScrollBar.h"
#include "viewer/core/qorLayoutViewDesktop.h"
#include "viewer/core/qorThumbnailBar.h"

#include <cstdlib>
#include <tuple>

using namespace navtest;

namespace {

class Docking : public ViewerFixture {
protected:
    // The bars as the viewer builds them: the strip from the proof, a 40-pixel tool bar.
    void build(int images)
    {
        useProof(singlePages(images));
        ASSERT_TRUE(viewer->createThumbnailsBar());
        ASSERT_NO_FATAL_FAILURE(makeToolbar({"dockLock"}));
    }
    int number(const std::string& group, const std::string& key) const
    {
        return std::atoi(viewer->getGroupProperty(group, key).c_str());
    }
    qorRect offsets() { return *viewer->dockedOffset(); }
};

TEST_F(Docking, TheFlagsDecideWhatShowsAndWhatTheImagesGiveUp)
{
    struct Case {
        const char* name;
        int images;
        bool dock, panelLocked, hidden;
        bool stripShown, stripFades, toolbarFades;
        bool stripTakesTop, toolbarTakesBottom;
        double right;
    };
    const Case cases[] = {
        {"docked", 10, true, false, false, true, false, false, true, true, 0},
        {"docked, panels locked", 10, true, true, false, true, false, false, true, true, 450},
        {"one image", 1, true, false, false, false, false, false, false, true, 0},
        {"floating", 10, false, false, false, false, true, true, false, false, 0},
        {"hidden for a drag", 10, true, true, true, false, false, false, false, false, 450},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        ASSERT_NO_FATAL_FAILURE(build(c.images));
        viewer->mConfig.panelLocked = c.panelLocked;
        viewer->enableDock(c.dock);
        if (c.hidden)
            viewer->hideDock(true);

        auto strip = viewer->findGroup("thumbnails");
        auto toolbar = viewer->findGroup("toolbar");
        ASSERT_TRUE(strip && toolbar);
        EXPECT_EQ(number("thumbnails", "opacity") != 0, c.stripShown);
        EXPECT_EQ(strip->mFadeEffect, c.stripFades);
        EXPECT_EQ(toolbar->mFadeEffect, c.toolbarFades);
        EXPECT_EQ(viewer->mConfig.toolbarLocked, c.dock);

        const qorRect docked = offsets();
        if (c.stripTakesTop)
            EXPECT_GE(docked.top, number("thumbnails", "height"));
        else
            EXPECT_EQ(docked.top, 0);
        EXPECT_EQ(docked.bottom, c.toolbarTakesBottom ? 40 : 0);
        EXPECT_EQ(docked.left, 0);
        EXPECT_EQ(docked.right, c.right);
    }
}

// The flag is applied again after every proof and notes update: a floating bar the pointer
// had brought in stays shown under it, one faded out stays out.
TEST_F(Docking, ApplyingTheFloatingFlagAgainKeepsEachBarAsShownOrFaded)
{
    for (const bool shown : {true, false}) {
        for (const char* group : {"toolbar", "thumbnails"}) {
            SCOPED_TRACE(std::string(group) + (shown ? ", shown" : ", faded out"));
            restart();
            ASSERT_NO_FATAL_FAILURE(build(10));
            viewer->enableDock(false);
            ASSERT_EQ(number(group, "opacity"), 0);
            if (shown)
                viewer->findGroup(group)->doFade(true);
            viewer->enableDock(false);
            EXPECT_TRUE(viewer->findGroup(group)->mFadeEffect);
            EXPECT_EQ(number(group, "opacity") != 0, shown);
        }
    }
}

TEST_F(Docking, TheEndOfADragBringsTheBarsBackAsTheFlagSays)
{
    ASSERT_NO_FATAL_FAILURE(build(10));
    viewer->enableDock(true);
    const qorRect before = offsets();
    viewer->hideDock(true);
    EXPECT_EQ(number("toolbar", "opacity"), 0);
    viewer->hideDock(false);
    EXPECT_NE(number("thumbnails", "opacity"), 0);
    EXPECT_EQ(offsets().top, before.top);
    EXPECT_EQ(offsets().bottom, before.bottom);
}

TEST_F(Docking, TheShownSidePanelReachesDownToTheToolBarAndCutsTheStrip)
{
    ASSERT_NO_FATAL_FAILURE(build(10));
    // A side panel of any group type: the effects and info panels are found by their name.
    const auto panel = [&](const char* id, int width, int opacity) {
        ASSERT_TRUE(
            viewer->createGroup(std::string("<root><groupBox id='") + id + "' type='strip' content='" +
                                    Base64::encode("<root><VBox x='100%-" + std::to_string(width) + "' y='40' width='" +
                                                   std::to_string(width) + "' height='400' visible='true'/></root>") +
                                    "'/></root>",
                                true));
        viewer->findGroup(id)->mOpacity = static_cast<float>(opacity);
    };
    ASSERT_NO_FATAL_FAILURE(panel("fx", 300, 255));
    viewer->enableDock(true);
    EXPECT_EQ(viewer->getGroupProperty("fx", "y"), "0");
    EXPECT_EQ(viewer->findGroup("fx")->mBox.mRelative.bottom - viewer->findGroup("fx")->mBox.mRelative.top, 600 - 40);
    EXPECT_EQ(number("thumbnails", "width"), 800 - 300);

    // Without a shown panel the strip spans the window.
    viewer->removeGroup("fx");
    viewer->adjustOverlappingGroups();
    EXPECT_EQ(number("thumbnails", "width"), 800);

    // Two panels shown at once (one fading out): only the first in the fixed order is
    // placed, and the strip is cut by its width; a faded-out one and a group the viewer
    // does not hold as its panel ("notes" of another type) count for nothing.
    const struct {
        const char* what;
        std::vector<std::tuple<const char*, int, int>> panels; // id, width, opacity
        const char* placed;                                    // "" for none
        int stripWidth;
    } cases[] = {
        {"info and effects panels", {{"infos", 250, 255}, {"fx", 300, 120}}, "infos", 800 - 250},
        {"the first faded out", {{"infos", 250, 0}, {"fx", 300, 255}}, "fx", 800 - 300},
        {"a notes group that is no notes panel", {{"notes", 350, 255}}, "", 800},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* id : {"infos", "fx", "notes"})
            viewer->removeGroup(id);
        for (const auto& [id, width, opacity] : c.panels)
            ASSERT_NO_FATAL_FAILURE(panel(id, width, opacity));
        viewer->adjustOverlappingGroups();
        EXPECT_EQ(number("thumbnails", "width"), c.stripWidth);
        for (const auto& [id, width, opacity] : c.panels) {
            const bool placed = std::string(id) == c.placed;
            // A placed panel reaches down to the tool bar; the others keep their 400.
            EXPECT_EQ(viewer->findGroup(id)->mBox.mH, placed ? "100%-40" : "400") << id;
        }
    }
}

} // namespace

TEST_F(Docking, TheImagesStartBelowTheStripsScrollBar)
{
    // Ten tiles are wider than the window: the strip shows its scroll bar.
    ASSERT_NO_FATAL_FAILURE(build(10));
    viewer->enableDock(true);
    auto strip = viewer->findGroup("thumbnails");
    ASSERT_TRUE(strip);
    auto bar = strip->mHorizontalScrollBar;
    ASSERT_TRUE(bar && bar->isVisible());
    // The bar is drawn as its whole box, wider than its track.
    const qorRect box = bar->box()->mAbsolute;
    ASSERT_GT(box.bottom - box.top, bar->mTrackRect.bottom - bar->mTrackRect.top);
    EXPECT_GE(offsets().top, box.bottom) << "the bar covers no row of the images";
    // Nor does the shadow it casts below its box.
    ASSERT_GT(bar->drawnShadowSize(), 0);
    EXPECT_GE(offsets().top, box.bottom + bar->drawnShadowSize()) << "the bar's shadow covers rows of the images";
}

TEST_F(Docking, TheStripBuiltAgainForFullScreenOrBackShowsAsTheOneBefore)
{
    const struct {
        const char* what;
        bool dock, shown, fades;
    } cases[] = {
        {"docked", true, true, false},
        {"floating", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        // Ten images, the last five in folder 3; the one on screen is in that folder.
        std::vector<Page> pages = singlePages(10);
        for (size_t i = 5; i < pages.size(); ++i)
            pages[i].folder = 3;
        useProof(pages);
        viewer->mViewerParams->folders = {{3, "Inside Pages"}};
        ASSERT_TRUE(viewer->createThumbnailsBar());
        ASSERT_NO_FATAL_FAILURE(makeToolbar({"dockLock"}));
        viewer->mCurrentProofImage = viewer->mViewerParams->images[7];
        viewer->thumbnailsBar()->selectFolder(3);
        viewer->enableDock(c.dock);
        const qorRect before = offsets();

        // The end of the window's resize after the switch builds the strip again.
        viewer->mDesktopWindow = std::make_shared<qorLayoutViewDesktop>(instance);
        viewer->mDesktopWindow->setLayout(viewer);
        viewer->mWindowModeSwitch = true;
        viewer->mDesktopWindow->resizeDone();

        auto strip = viewer->thumbnailsBar();
        ASSERT_TRUE(strip);
        EXPECT_FALSE(viewer->mWindowModeSwitch);
        EXPECT_EQ(number("thumbnails", "opacity") != 0, c.shown);
        EXPECT_EQ(strip->mFadeEffect, c.fades);
        EXPECT_EQ(strip->mCurrentFolder, 3) << "the strip went back to the root folder";
        EXPECT_EQ(offsets().top, before.top);
        viewer->mDesktopWindow.reset();
    }
}
