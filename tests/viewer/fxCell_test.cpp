// The image item's cell in effects mode: the cell paints the item's 3-D view in place of its
// image view, and the canvas refits that view when it is resized.
#include "viewerImagesFixture.h"

#include "qor_tile/TileRenderer_CPU.h"
#include "support/glTestSupport.h"
#include "support/testSupport.h"
#include "viewer/core/qorViewer.h"
#include "viewer/core/qorObjectView.h"
#include "viewer/core/qorImg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

struct CountingObjectView : qorObjectView {
    using qorObjectView::qorObjectView;
    bool paintGLsub(int x, int y) override
    {
        paints.push_back({x, y});
        return true;
    }
    std::vector<std::pair<int, int>> paints;
};

using FxCell = viewertest::ViewerImages;

TEST_F(FxCell, TheCellPaintsTheEffectsViewAndTheCanvasRefitsIt)
{
    lumivane_test::EglOffscreenContext context(64, 64);
    if (!context.ok())
        LUMIVANE_SKIP_UNLESS_CI() << context.error();
    auto img = item(12, 0, 0);
    select(img);
    img->mView->mImage->mRenderer = new TileRenderer_CPU;
    auto view = std::make_shared<CountingObjectView>(nullptr, "");
    img->mObjectView = view;

    // The cell sizes the 3-D view with its image view.
    img->resize(qorRect{0, 0, 300, 400});
    EXPECT_EQ(view->mViewWidth, 400);
    EXPECT_EQ(view->mViewHeight, 300);

    struct Case {
        bool fxMode, showFx;
        size_t paints;
    };
    for (const Case c : {Case{false, true, 0}, Case{true, false, 0}, Case{true, true, 1}}) {
        view->paints.clear();
        viewer->mFxMode = c.fxMode;
        img->mShowFx = c.showFx;
        img->paint(0, 0, false);
        EXPECT_EQ(view->paints.size(), c.paints) << c.fxMode << c.showFx;
    }

    // Resizing the canvas in effects mode rebuilds the object for the new shape, placed for
    // the cell it is drawn in (a cell wider than 5:4 lowers it), not for the canvas, which
    // also holds the strip and the panels: an object placed for a wide canvas sank under the
    // tool bar.
    const auto placedFor = [](double width, double height) { return -std::max(0.0, width / height - 1.25); };
    for (const bool fx : {false, true}) {
        viewer->mFxMode = fx;
        std::fill(std::begin(view->mPending), std::end(view->mPending), 0);
        view->mObjectInteractor->dolly.dolly.y = 0;
        viewer->mViewRect = {0, 0, 900, 1600};
        viewer->resizeFxObjectGL();
        EXPECT_EQ(view->mPending[3], fx ? 1 : 0) << fx;
        EXPECT_NEAR(view->mObjectInteractor->dolly.dolly.y, fx ? placedFor(400, 300) : 0.0, 1e-6) << fx;
    }
    // The layout resizing the cell places the object for it again, and the cell back at its
    // first size places the object where it was.
    const struct Cell {
        qorRect rect;
        double width, height;
    } cells[] = {{{0, 0, 300, 900}, 900, 300}, {{0, 0, 500, 400}, 400, 500}, {{0, 0, 300, 400}, 400, 300}};
    for (const Cell& cell : cells) {
        img->resize(cell.rect);
        EXPECT_NEAR(view->mObjectInteractor->dolly.dolly.y, placedFor(cell.width, cell.height), 1e-6)
            << cell.width << " x " << cell.height;
    }
    viewer->mFxMode = false;
    img->mObjectView.reset();
}

} // namespace
