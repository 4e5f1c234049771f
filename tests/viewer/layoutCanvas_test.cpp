// The layout canvas's frame, painted into an offscreen EGL context and read back: the
// background, the images area left by docked panels, the grid lines and the veil, the
// paint lock, the full-screen hint, addresses, and the frames asked for after a frame.
#include "viewerImagesFixture.h"

#include "Profiling/DisplayServices.h"
#include "app/qorViewerInstance.h"
#include "platform/x11screens/x11Screens.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_tile/liveLABs.h"
#include "support/glTestSupport.h"
#include "support/screenInfo.h"
#include "support/testSupport.h"
#include "viewer/core/qorImagesLayout.h"
#include "viewer/core/qorQuickNotification.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using lumivane_test::EglOffscreenContext;
using lumivane_test::pixelNear;
using lumivane_test::readPixel;
using lumivane_test::Rgba8;

namespace {

// The canvas paints offscreen: no X window is made for it, even under an X server.
[[maybe_unused]] ::testing::Environment* const gFolders =
    viewertest::usePrivateFolders(viewertest::PrivateFolders::Display::drop);

// The theme's layout background, "rgb(80%,80%,80%)".
const Rgba8 kBackground{204, 204, 204, 255};
const Rgba8 kGridLine{128, 128, 128, 255};
// Half-transparent white blended over it (alpha blends too: 0.5 × 0.5 + 1 × 0.5).
const Rgba8 kVeiled{230, 230, 230, 191};

// An image item that needs a given number of set-up steps.
struct SteppingImg : qorImg {
    using qorImg::qorImg;
    bool checkSetupProviderAndImageDone() override { return steps > 0 && --steps > 0; }
    int steps = 0;
};

class LayoutCanvas : public ::testing::Test {
protected:
    // A canvas with a window handle and a window of width × height.
    std::shared_ptr<qorImagesLayout> canvas(int width, int height, std::weak_ptr<qorViewerInstance> instance = {})
    {
        auto layout = std::make_shared<qorImagesLayout>(std::move(instance));
        layout->mViewRect = {0, 0, static_cast<double>(height), static_cast<double>(width)};
        layout->setHandle(1);
        return layout;
    }
    // Images in one row of the grid; ready but without a view, they draw nothing in their cells
    // (an image still setting up paints its cell white).
    static void addRow(const std::shared_ptr<qorImagesLayout>& layout, int images)
    {
        for (int i = 0; i < images; ++i) {
            auto img = std::make_shared<qorImg>(layout);
            img->mSetupState = qorImg::kSetupReady;
            ASSERT_TRUE(layout->insertImgAt(img, i, 0, i));
        }
    }
    // GL counts rows from the bottom; the canvas from the top.
    static Rgba8 at(const EglOffscreenContext& context, int x, int yFromTop)
    {
        return readPixel(x, context.height() - 1 - yFromTop);
    }
};

} // namespace

TEST_F(LayoutCanvas, BackgroundGridLinesAndVeil)
{
    EglOffscreenContext context(200, 100);
    ASSERT_TRUE(context.ok()) << context.error();
    auto layout = canvas(200, 100);
    addRow(layout, 2);

    layout->updateGL();
    EXPECT_EQ(layout->mFramesPainted, 1);
    EXPECT_TRUE(pixelNear(at(context, 50, 50), kBackground, 2));
    EXPECT_TRUE(pixelNear(at(context, 150, 20), kBackground, 2));
    // The line between the two columns, at x = 100 of the images area.
    const Rgba8 left = at(context, 99, 50), right = at(context, 100, 50);
    EXPECT_TRUE(pixelNear(left, kGridLine, 2) || pixelNear(right, kGridLine, 2));

    // Layout selection open: the whole window is veiled with half-transparent white.
    layout->mLayoutSelectionOpen = true;
    layout->updateGL();
    EXPECT_TRUE(pixelNear(at(context, 50, 50), kVeiled, 3));
    EXPECT_TRUE(pixelNear(at(context, 150, 80), kVeiled, 3));
}

TEST_F(LayoutCanvas, DockedMarginsLeaveTheImagesArea)
{
    EglOffscreenContext context(1600, 1000);
    ASSERT_TRUE(context.ok()) << context.error();
    auto layout = canvas(1600, 1000);
    layout->mDockedOffset = {40, 0, 0, 300};
    addRow(layout, 2);
    layout->updateGL();
    EXPECT_EQ(layout->mImagesRect.top, 40);
    EXPECT_EQ(layout->mImagesRect.left, 0);
    EXPECT_EQ(layout->mImagesRect.bottom, 1000);
    EXPECT_EQ(layout->mImagesRect.right, 1300);
    ASSERT_EQ(layout->mCellRects.size(), 2u);
    EXPECT_EQ(layout->mCellRects[1].left, 650);
    EXPECT_EQ(layout->mCellRects[1].top, 40);
    EXPECT_EQ(layout->mCellRects[1].bottom, 1000);
    // The frame ends with the whole window as the drawing viewport.
    EXPECT_EQ(layout->viewport().mViewport.right, 1600);
    EXPECT_EQ(layout->viewport().mViewport.bottom, 1000);
}

TEST_F(LayoutCanvas, ALockedFrameOnlySwapsAndUnlocks)
{
    EglOffscreenContext context(64, 64);
    ASSERT_TRUE(context.ok()) << context.error();
    auto layout = canvas(64, 64);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    layout->mPaintLock = true;
    layout->updateGL();
    EXPECT_FALSE(layout->mPaintLock);
    EXPECT_EQ(layout->mFramesPainted, 0);
    EXPECT_TRUE(pixelNear(at(context, 10, 10), {255, 0, 0, 255}, 0));

    layout->updateGL();
    EXPECT_EQ(layout->mFramesPainted, 1);
    EXPECT_TRUE(pixelNear(at(context, 10, 10), kBackground, 2));

    // Without a window handle (and without a desktop window) nothing is painted.
    auto unplaced = std::make_shared<qorImagesLayout>(std::weak_ptr<qorViewerInstance>{});
    unplaced->updateGL();
    EXPECT_EQ(unplaced->mFramesPainted, 0);
}

TEST_F(LayoutCanvas, ResolveFullURL)
{
    auto layout = canvas(10, 10);
    layout->mBaseURL = "https://proofs.example.test/";
    const struct {
        const char* address;
        const char* resolved;
    } cases[] = {
        {"file:///tmp/a.tif", "file:///tmp/a.tif"},
        {"https://other.test/x", "https://other.test/x"},
        {"http://other.test/x", "http://other.test/x"},
        {"ProofImages/101/tile.tif", "https://proofs.example.test/ProofImages/101/tile.tif"},
        {"ftp://other.test/x", "https://proofs.example.test/ftp://other.test/x"},
        {"https:/half", "https://proofs.example.test/https:/half"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(layout->resolveFullURL(c.address), c.resolved) << c.address;
}

// With an overlay, the full-screen hint becomes a notification centred in the images
// area, and a frame without work asks for no further frames.
TEST_F(LayoutCanvas, FullScreenHintAndFramesAskedForAfterAFrame)
{
    EglOffscreenContext context(1600, 1000);
    ASSERT_TRUE(context.ok()) << context.error();
    qorLayerMaster::installInHost();
    auto instance = qorViewerInstance::createInstance("canvas");
    {
        auto layout = canvas(1600, 1000, instance);
        layout->mDockedOffset = {40, 0, 0, 300};
        layout->enableOverdraw();
        ASSERT_NE(layout->layerMaster(), nullptr);
        // Full screen on a display of the canvas's size.
        const x11screens::ScreenInfo display = lumivane_test::screenInfo(90, "", 0, 0, 1600, 1000);
        DisplayServices::setSource([display] { return std::vector<x11screens::ScreenInfo>{display}; });
        layout->initDesktopView(0, true);
        DisplayServices::setSource(nullptr);
        EXPECT_TRUE(layout->mShowESCMessage);

        layout->updateGL();
        EXPECT_FALSE(layout->mShowESCMessage);
        ASSERT_EQ(layout->mQuickNotifications.size(), 1u);
        const qorRect hint = layout->mQuickNotifications[0]->box()->mAbsolute;
        EXPECT_EQ(hint.top, 40 + 960 / 2 - 25);
        EXPECT_EQ(hint.left, 1300 / 2 - 300);
        EXPECT_EQ(hint.bottom - hint.top, 50);
        EXPECT_EQ(hint.right - hint.left, 600);

        // Idle: no image has set-up work, so no frame is asked for.
        auto master = layout->layerMaster();
        master->manageNeedsDisplay();
        master->manageNeedsDisplay();
        layout->updateGL();
        EXPECT_FALSE(master->needsDisplay());
        EXPECT_FALSE(master->needsDisplayNextLoop());

        // An image with two set-up steps left asks for frames until its set-up is done.
        auto img = std::make_shared<SteppingImg>(layout);
        img->steps = 2;
        ASSERT_TRUE(layout->insertImgAt(img, 0, 0, 0));
        layout->updateGL();
        EXPECT_TRUE(master->needsDisplay());
        EXPECT_TRUE(master->needsDisplayNextLoop());
        master->manageNeedsDisplay();
        master->manageNeedsDisplay();
        layout->updateGL();
        EXPECT_FALSE(master->needsDisplay());
        layout->term();
    }
    qorViewerInstance::removeInstanceRef(instance);
}

// The three live Lab stores read the points they were asked for in the next frame, after
// the images, and forget them; stores without points read nothing.
TEST_F(LayoutCanvas, LiveLabStoresReadTheirPointsEachFrame)
{
    EglOffscreenContext context(200, 100);
    ASSERT_TRUE(context.ok()) << context.error();
    auto layout = canvas(200, 100);
    for (const auto& store : layout->mLiveLABs)
        ASSERT_TRUE(store);
    layout->mLiveLABs[0]->addPoint({50, 50}, 0);
    layout->mLiveLABs[2]->addPoint({10, 10}, 0);
    layout->mLiveLABs[2]->addPoint({150, 80}, 0);

    layout->updateGL();
    EXPECT_TRUE(layout->mLiveLABs[0]->mPoints.empty());
    EXPECT_EQ(layout->mLiveLABs[0]->mLabs.size(), 1u);
    EXPECT_TRUE(layout->mLiveLABs[1]->mLabs.empty());
    EXPECT_TRUE(layout->mLiveLABs[2]->mPoints.empty());
    EXPECT_EQ(layout->mLiveLABs[2]->mLabs.size(), 2u);
}
