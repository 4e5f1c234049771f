// The optimised-caching progress on the context menu's entry, as the viewer's overlay
// painting sets it from the selected image's stepper: the share and the level while
// preemptive caching is on, nothing otherwise.
#include "viewerMenuSupport.h"

#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_viewer/QORImageViewGL.h"
#include "viewer/core/tilesCaching.h"

using namespace menutest;

namespace {

struct View : QORImageViewGL {
    uint32_t displayID() override { return 0; }
};

class CachingProgressMenu : public MenuViewerFixture {
protected:
    // Walks from the menu group to the row to its text field. A missing link gives "(no entry)",
    // so a lost entry shows up as a text mismatch, not a null dereference.
    std::string entryLabel() const
    {
        auto group = viewer->findGroup("imageContextMenu");
        auto row = group ? group->findUIObjectRect("menuGLCaching") : nullptr;
        auto label = row ? row->findTextField("label") : nullptr;
        return label ? label->text() : "(no entry)";
    }
};

TEST_F(CachingProgressMenu, EntryShowsTheSelectedImagesStepperWhilePreemptive)
{
    auto img = addImage(501);
    auto other = addImage(502);
    viewer->createContextMenu(img, 40, 30);
    ASSERT_EQ(entryLabel(), "Optimized Caching");
    img->mView = std::make_shared<View>();
    other->mView = std::make_shared<View>();
    // The other image's stepper runs at 90 % on level 5, values no case gives to img, so a label
    // taken from the wrong image is recognisable.
    auto otherTiler = std::make_shared<tilesCaching>();
    otherTiler->mRunning = true;
    otherTiler->mPercentDone = 90;
    otherTiler->mLevelCounter = 5;
    other->mView->mTiler = otherTiler;
    other->mAutoGLTilesCaching = true;

    struct Case {
        const char* what;
        bool preemptive, stepper, running, selected;
        int percent, level;
        const char* label;
    };
    // At 0 percent a running stepper reads "loading..." in place of a number; a stopped one at 100
    // still shows its share.
    const Case cases[] = {
        {"loading the level", true, true, true, true, 0, 3, "Optimized Caching (loading...L=3)"},
        {"in progress", true, true, true, true, 40, 2, "Optimized Caching (40 % L=2)"},
        {"finished", true, true, false, true, 100, 2, "Optimized Caching (100 % L=2)"},
        {"preemptive caching off", false, true, true, true, 40, 2, "Optimized Caching"},
        {"no stepper", true, false, false, true, 0, 0, "Optimized Caching"},
        {"another image selected", true, true, true, false, 40, 2, "Optimized Caching (90 % L=5)"},
    };
    // One menu serves all cases, so each paint must replace the text left by the one before:
    // "preemptive caching off" starts from "100 % L=2" and has to clear it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        img->mAutoGLTilesCaching = c.preemptive;
        // Drops the previous case's stepper, so that "no stepper" runs with a null mTiler.
        img->mView->mTiler.reset();
        if (c.stepper) {
            auto tiler = std::make_shared<tilesCaching>();
            tiler->mRunning = c.running;
            tiler->mPercentDone = c.percent;
            tiler->mLevelCounter = c.level;
            img->mView->mTiler = tiler;
        }
        viewer->mSelectedImg = c.selected ? img : other;
        viewer->paintCachingProgress();
        EXPECT_EQ(entryLabel(), c.label);
    }

    // Without images the entry carries no progress.
    viewer->mSelectedImg = img;
    // The last case left img preemptive at 40 % on level 2, so selecting it gives the entry
    // progress to lose.
    viewer->paintCachingProgress();
    ASSERT_NE(entryLabel(), "Optimized Caching");
    const auto kept = viewer->mImages;
    // img stays selected and keeps its stepper, so only the empty list can account for the plain
    // label.
    viewer->mImages.clear();
    viewer->paintCachingProgress();
    EXPECT_EQ(entryLabel(), "Optimized Caching");
    viewer->mImages = kept;
}

} // namespace
