// The overlay layer master outside a window: points between image and view coordinates,
// mouse routing, the render-to-texture list, global properties and markup drawing.
#include "app/qorViewerInstance.h"
#include "foundation/HandyServices.h"
#include "qor_overdraw/qorAnnotationsLayer.h"
#include "panelFixture.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIObjectsLayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

std::shared_ptr<qorLayerMaster> makeMaster() { return std::make_shared<qorLayerMaster>(nullptr, nullptr); }

// Zoom 2, origin (10, 20), no offset, view rectangle at left 100, top 50.
void setTransform(qorLayerMaster& master, const qorMatrix4& rotation = kIdentityMatrix4)
{
    master.setViewTransform(100, 50, 400, 300, 0, 0, 10, 20, 2, 72, rotation);
}

qorMatrix4 rotation90()
{
    // x' = -y, y' = x, column-major, with a translation to keep the image in view.
    return {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 300, 0, 0, 1};
}

// Records what the master routes to it and takes what it is told to.
struct RecordingUI : qorUIObjectsLayer {
    using qorUIObjectsLayer::qorUIObjectsLayer;
    bool mouseMoved(const qorTransformVector& p) override { return record("move", false, p); }
    bool mousePressed(bool pressed, const qorTransformVector& p) override { return record("press", pressed, p); }
    bool mouseRightPressed(bool pressed, const qorTransformVector& p) override { return record("right", pressed, p); }
    bool record(const std::string& what, bool pressed, const qorTransformVector& p)
    {
        calls.push_back(what + (pressed ? "+" : "-"));
        points.push_back(p);
        return take;
    }
    std::vector<std::string> calls;
    std::vector<qorTransformVector> points;
    bool take = false;
};

struct RecordingNotes : qorAnnotationsLayer {
    using qorAnnotationsLayer::qorAnnotationsLayer;
    bool mouseMoved(const qorTransformVector& p) override
    {
        calls.push_back("move");
        points.push_back(p);
        return true;
    }
    bool mousePressed(bool pressed, const qorTransformVector& p) override
    {
        calls.push_back(pressed ? "press+" : "press-");
        points.push_back(p);
        return true;
    }
    bool mousePressed(bool pressed, int x, int y) override
    {
        calls.push_back(std::string("window") + (pressed ? "+" : "-"));
        return qorAnnotationsLayer::mousePressed(pressed, x, y);
    }
    std::vector<std::string> calls;
    std::vector<qorTransformVector> points;
};

// A master whose layers are the recording ones.
struct RecordingMaster : qorLayerMaster {
    RecordingMaster() : qorLayerMaster(nullptr, nullptr) {}
    std::shared_ptr<qorUIObjectsLayer> makeUIObjectsLayer() override
    {
        return std::make_shared<RecordingUI>(std::static_pointer_cast<qorLayerMaster>(shared_from_this()));
    }
    std::shared_ptr<qorAnnotationsLayer> makeAnnotationsLayer() override
    {
        return std::make_shared<RecordingNotes>(std::static_pointer_cast<qorLayerMaster>(shared_from_this()));
    }
};

} // namespace

TEST(TransformVector, ImageAndViewConvertBothWays)
{
    auto master = makeMaster();
    setTransform(*master);
    qorTransformVector p(15, 30, true, true, master);
    p.image2View();
    EXPECT_FALSE(p.mIsImage);
    EXPECT_FLOAT_EQ(p.mPoint.x, 110);
    EXPECT_FLOAT_EQ(p.mPoint.y, 70);
    p.view2Image();
    EXPECT_TRUE(p.mIsImage);
    EXPECT_FLOAT_EQ(p.mPoint.x, 15);
    EXPECT_FLOAT_EQ(p.mPoint.y, 30);

    // Without a live master a point stays where it is.
    qorTransformVector orphan(15, 30, true, true, std::weak_ptr<qorLayerMaster>());
    orphan.image2View();
    EXPECT_TRUE(orphan.mIsImage);
    EXPECT_FLOAT_EQ(orphan.mPoint.x, 15);
}

TEST(TransformVector, RotatedImagePointsKeepBothForms)
{
    auto master = makeMaster();
    setTransform(*master, rotation90());
    // An unrotated image point: its rotated form follows the matrix.
    qorTransformVector p(15, 30, true, false, master);
    EXPECT_FLOAT_EQ(p.mPoint.x, 270); // 300 - 30
    EXPECT_FLOAT_EQ(p.mPoint.y, 15);
    p.image2View();
    p.view2Image();
    EXPECT_NEAR(p.mPoint.x, 270, 1e-4);
    EXPECT_NEAR(p.mPoint.y, 15, 1e-4);
    EXPECT_NEAR(p.mUnrotated.x, 15, 1e-4);
    EXPECT_NEAR(p.mUnrotated.y, 30, 1e-4);

    // A view point comes back as the rotated image point with its unrotated form.
    qorTransformVector v(110, 70, false, false, master);
    v.view2Image();
    qorTransformVector back(v.mUnrotated, true, false, master);
    back.image2View();
    EXPECT_NEAR(back.mPoint.x, 110, 1e-3);
    EXPECT_NEAR(back.mPoint.y, 70, 1e-3);
}

TEST(TransformVector, ProjectMapsCornersToDeviceCoordinates)
{
    const qorRect rect{50, 100, 350, 500}; // top, left, bottom, right
    struct Corner {
        float x, y, px, py;
    };
    for (const Corner& c :
         {Corner{100, 50, -1, 1}, Corner{500, 350, 1, -1}, Corner{100, 350, -1, -1}, Corner{300, 200, 0, 0}}) {
        qorTransformVector p(c.x, c.y, false, false, {});
        p.project(rect);
        EXPECT_FLOAT_EQ(p.mProjected.x, c.px) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(p.mProjected.y, c.py) << c.x << "," << c.y;
    }
}

TEST(LayerItem, PositionMovesTheRectangleAndTruncatesItsSize)
{
    auto master = makeMaster();
    auto item = std::make_shared<qorLayerItem>(master);
    item->mRect = {0, 0, 5.4, 10.7};
    item->setPos(20, 30, false);
    EXPECT_DOUBLE_EQ(item->mRect.left, 20);
    EXPECT_DOUBLE_EQ(item->mRect.right, 30); // 10.7 wide keeps 10
    EXPECT_DOUBLE_EQ(item->mRect.bottom, 35);
    EXPECT_FALSE(master->needsDisplay());
    // A move without a start lands exactly where asked; with a start it keeps the grip.
    item->setMoving(7, 9);
    EXPECT_EQ(item->x(), 7);
    EXPECT_TRUE(item->mPlaced);
    item->setStartMoving(10, 10);
    item->setMoving(15, 12);
    EXPECT_EQ(item->x(), 12);
    EXPECT_EQ(item->y(), 11);
    item->setPos(0, 0, true);
    EXPECT_TRUE(master->needsDisplay());
    EXPECT_EQ(qorLayerItem::numberBoxWidth(9), 16);
    EXPECT_EQ(qorLayerItem::numberBoxWidth(10), 23);
    EXPECT_EQ(qorLayerItem::numberBoxWidth(12345), 44);
}

TEST(LayerMasterMouse, PressesOutsideTheViewAreRefusedMovesRouted)
{
    struct Case {
        int event, x, y;
        bool uiTakes, routed;
        std::vector<std::string> ui, notes;
    };
    const std::vector<Case> cases = {
        {0, 500, 70, false, false, {}, {}},             // press at the right edge
        {4, 99, 70, false, false, {}, {}},              // right press left of the view
        {0, 110, 350, false, false, {}, {}},            // press at the bottom edge
        {2, 500, 70, false, true, {"move-"}, {"move"}}, // a move there is routed
        {0, 110, 70, false, true, {"press+"}, {"press+"}},
        {4, 110, 70, false, true, {"right+"}, {"press-"}}, // a right press is a press to the UI
        {1, 110, 70, true, true, {"press-"}, {}},          // the UI layer took it
        {7, 110, 70, false, true, {"press-"}, {"press-"}}, // unknown codes release
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "event " << c.event << " at " << c.x << "," << c.y);
        auto master = std::make_shared<RecordingMaster>();
        setTransform(*master); // view 100..500 x 50..350
        auto ui = std::static_pointer_cast<RecordingUI>(master->createUIObjectsLayer(0));
        auto notes = std::static_pointer_cast<RecordingNotes>(master->createAnnotationLayer(0));
        ui->take = c.uiTakes;
        EXPECT_EQ(master->manageMouseEvent(c.event, c.x, c.y), c.routed);
        EXPECT_EQ(ui->calls, c.ui);
        EXPECT_EQ(notes->calls, c.notes);
        if (!notes->points.empty()) { // image coordinates for the markups
            EXPECT_TRUE(notes->points[0].mIsImage);
            EXPECT_FLOAT_EQ(notes->points[0].mPoint.x, (c.x - 100) / 2.0f + 10);
            EXPECT_FLOAT_EQ(notes->points[0].mPoint.y, (c.y - 50) / 2.0f + 20);
        }
        if (!ui->points.empty()) { // view coordinates for the UI
            EXPECT_FALSE(ui->points[0].mIsImage);
            EXPECT_FLOAT_EQ(ui->points[0].mPoint.x, c.x);
        }
    }
    // Without layers nothing takes it.
    auto bare = makeMaster();
    setTransform(*bare);
    EXPECT_FALSE(bare->manageMouseEvent(2, 110, 70));
}

TEST(LayerMaster, LayersAreAddedOnceAndClosedWithTheContainer)
{
    auto master = makeMaster();
    struct ClosingLayer : qorLayer {
        using qorLayer::qorLayer;
        void containerClosed() override { ++closed; }
        int closed = 0;
    };
    auto layer = std::make_shared<ClosingLayer>(master);
    master->addLayer(layer);
    master->addLayer(layer);
    EXPECT_EQ(master->layers().size(), 1u);
    auto first = master->createUIObjectsLayer(5);
    auto second = master->createUIObjectsLayer(6);
    EXPECT_EQ(master->findUIObjects(), second);
    EXPECT_EQ(master->layers().size(), 3u); // the earlier one stays and keeps painting
    EXPECT_EQ(second->mContainer, 6);
    master->containerDestroyed();
    EXPECT_EQ(layer->closed, 1);
    EXPECT_TRUE(master->layers().empty());
}

TEST(LayerMaster, TheUnitPropertyRefreshesMeasuresOnEverySetting)
{
    struct Measure : qorAnnotationMeasure {
        using qorAnnotationMeasure::qorAnnotationMeasure;
        void setMeasureStringToTooltip() override { ++refreshed; }
        int refreshed = 0;
    };
    auto master = std::make_shared<RecordingMaster>();
    auto notes = master->createAnnotationLayer(0);
    notes->createAnnotationNode(std::string("m1"));
    auto markup = notes->getMarkupByID("m1");
    auto measure = std::make_shared<Measure>(master, markup);
    measure->mType = "measure";
    auto rect = std::make_shared<Measure>(master, markup);
    rect->mType = "rect";
    markup->mItems = {measure, rect};

    EXPECT_EQ(master->getGlobablProperty("measurementsUnit", "Pixels"), "Pixels");
    master->setGlobalProperty("measurementsUnit", "Inches");
    // The same value again still refreshes: a measure made since then follows it too.
    master->setGlobalProperty("measurementsUnit", "Inches");
    EXPECT_EQ(measure->refreshed, 2);
    EXPECT_EQ(rect->refreshed, 0);
    EXPECT_EQ(master->getGlobablProperty("measurementsUnit", "Pixels"), "Inches");
}

TEST(LayerMaster, MarkupDrawingLeavesNoShapeForAClickWithoutDrag)
{
    auto master = std::make_shared<RecordingMaster>();
    master->mResourcesPath = panel_test::builtResources();
    auto notes = std::static_pointer_cast<RecordingNotes>(master->createAnnotationLayer(0));

    master->startDrawAnnotation("m1", "pen", {1, 0, 0}, 3);
    auto markup = notes->getMarkupByID("m1");
    ASSERT_NE(markup, nullptr);
    ASSERT_EQ(markup->mItems.size(), 1u);
    EXPECT_EQ(notes->mPencilInProgress, markup->mItems[0]);
    EXPECT_TRUE(notes->mPencilInProgress->mShowPencil);
    EXPECT_TRUE(notes->selectedAnnotation()->mWaitingForPlacement);
    EXPECT_EQ(notes->mCurrentNode.lock(), markup);
    master->endDrawAnnotation();
    EXPECT_TRUE(markup->mItems.empty());
    EXPECT_EQ(notes->mPencilInProgress, nullptr);
    // Ending the drawing releases the button where a real release would.
    EXPECT_EQ(notes->calls, std::vector<std::string>{"window-"});
    EXPECT_TRUE(notes->mToolType.empty());

    // A placed shape stays, no longer waiting.
    master->startDrawAnnotation("m1", "rect", {0, 1, 0}, 1);
    auto rect = notes->selectedAnnotation();
    ASSERT_NE(rect, nullptr);
    rect->setMoving(4, 4);
    master->endDrawAnnotation();
    ASSERT_EQ(markup->mItems.size(), 1u);
    EXPECT_FALSE(markup->mItems[0]->mWaitingForPlacement);
    EXPECT_FALSE(notes->selectedAnnotation());

    // An unknown tool creates nothing; suspending drops the shape being drawn.
    master->startDrawAnnotation("m1", "laser", {0, 0, 1}, 1);
    EXPECT_EQ(markup->mItems.size(), 1u);
    master->startDrawAnnotation("m1", "oval", {0, 0, 1}, 1);
    EXPECT_EQ(markup->mItems.size(), 2u);
    master->suspendDrawAnnotation(true);
    EXPECT_EQ(markup->mItems.size(), 1u);
    EXPECT_TRUE(notes->mToolType.empty());
    // A finished shape that is only selected stays.
    notes->selectAnnotation(markup->mItems[0]);
    master->suspendDrawAnnotation(true);
    EXPECT_EQ(markup->mItems.size(), 1u);
}

namespace {

struct FakeElement : qorRender2TextureTarget {
    bool isRender2TextureEnabled() override { return enabled; }
    bool isDirty() override { return dirty; }
    bool render2Texture() override
    {
        ++renders;
        return succeeds;
    }
    void setDirty(bool d) override { dirty = d; }
    void setEnableRender2Texture(bool e) override { enabled = e; }
    bool enabled = true, dirty = true, succeeds = true;
    int renders = 0;
};

} // namespace

TEST(LayerMaster, RenderToTextureListServesDirtyElementsOnce)
{
    auto master = makeMaster();
    EXPECT_FALSE(master->performRender2Textures());
    qorRender2TextureTarget::sDefault2Texture = true; // the text elements' switch
    FakeElement ok, failing, clean, gone;
    failing.succeeds = false;
    clean.dirty = false;
    for (auto* e : {&ok, &failing, &clean, &gone, &ok})
        master->addRender2Texture(e);
    master->checkRemoveRender2Texture(&gone, true);
    EXPECT_EQ(master->render2TextureList(),
              (std::vector<qorRender2TextureTarget*>{&ok, &failing, &clean, nullptr, &ok}));
    EXPECT_TRUE(master->performRender2Textures());
    EXPECT_EQ(ok.renders, 1); // clean after its first refresh
    EXPECT_FALSE(ok.dirty);
    EXPECT_FALSE(failing.enabled); // draws directly from now on
    EXPECT_EQ(clean.renders, 0);
    EXPECT_EQ(gone.renders, 0);
    EXPECT_TRUE(master->render2TextureList().empty());
    qorRender2TextureTarget::sDefault2Texture = false;

    // With the switch off the list is emptied and nothing is refreshed.
    FakeElement idle;
    master->addRender2Texture(&idle);
    EXPECT_TRUE(master->performRender2Textures());
    EXPECT_EQ(idle.renders, 0);
    EXPECT_TRUE(master->render2TextureList().empty());
}

TEST(LayerMaster, HostMakesToolkitMastersAndTheRenderHookFindsThem)
{
    qorLayerMaster::installInHost();
    auto instance = qorViewerInstance::createInstance("layerMasterHookTest");
    struct View : qorViewerObject {};
    auto view = std::make_shared<View>();
    auto core = instance->QORCreateOverdrawObject(view, "measurementWidget", 1);
    auto master = std::dynamic_pointer_cast<qorLayerMaster>(core);
    ASSERT_TRUE(master);
    struct PaintingLayer : qorLayer {
        using qorLayer::qorLayer;
        void containerPaint() override
        {
            ++paints;
            inTexture.push_back(isRenderingInTexture());
        }
        int paints = 0;
        std::vector<bool> inTexture;
    };
    auto layer = std::make_shared<PaintingLayer>(master);
    master->addLayer(layer);
    // A print or export paint (the texture pass) is one the markups draw their numbers in;
    // the pass ends with the paint.
    QOROverdrawRenderCallback(view, true, 100, 50, 400, 300, false, 0, 0, 10, 20, 2, 144, rotation90());
    EXPECT_FALSE(master->mRenderingInTexture);
    QOROverdrawRenderCallback(view, false, 100, 50, 400, 300, false, 0, 0, 10, 20, 2, 144, rotation90());
    EXPECT_EQ(layer->paints, 2);
    EXPECT_EQ(layer->inTexture, (std::vector<bool>{true, false}));
    EXPECT_FLOAT_EQ(master->mZoom, 2);
    EXPECT_FLOAT_EQ(master->mRenderScale, 2);
    EXPECT_DOUBLE_EQ(master->mViewportRect.right, 500);
    EXPECT_DOUBLE_EQ(master->mViewportRect.bottom, 350);
    EXPECT_EQ(master->mRotation, rotation90());
    // A view without a master is left alone.
    QOROverdrawRenderCallback(std::make_shared<View>(), false, 0, 0, 1, 1, false, 0, 0, 0, 0, 1, 72, kIdentityMatrix4);
    instance->QORDestroyOverdrawObject(view.get());
    qorViewerInstance::removeInstanceRef(instance);
    qorLayerMasterCore::setFactory(nullptr);
}

TEST(LayerMaster, WatermarkTilesRepeatAtThePatchWidthFromTheViewOrigin)
{
    auto master = makeMaster();
    // As the image layout paints: no view rectangle, zoom 2, origin (10, 20); a 400 x 300 viewport.
    master->setViewTransform(0, 0, 0, 0, 0, 0, 10, 20, 2, 72, kIdentityMatrix4);
    EXPECT_TRUE(master->watermarkTilePositions(128).empty()); // no viewport yet
    master->viewport().mViewport = {0, 0, 300, 400};
    EXPECT_TRUE(master->watermarkTilePositions(0).empty());
    const auto tiles = master->watermarkTilePositions(128);
    ASSERT_EQ(tiles.size(), 4u * 3u); // x 0, 128, 256, 384; y 0, 128, 256
    for (const auto& tile : tiles) {
        qorTransformVector view = tile;
        view.image2View();
        const float x = view.mPoint.x, y = view.mPoint.y;
        EXPECT_FLOAT_EQ(std::fmod(x, 128.0f), 0) << x;
        EXPECT_FLOAT_EQ(std::fmod(y, 128.0f), 0) << y;
    }
    EXPECT_FLOAT_EQ(tiles[0].mPoint.x, 10); // the first tile sits at the view origin
    EXPECT_FLOAT_EQ(tiles[0].mPoint.y, 20);
    EXPECT_FLOAT_EQ(tiles[1].mPoint.y, 20 + 64); // 128 view pixels are 64 image pixels
}

TEST(LayerMaster, DisplayNumberPicturesByClampedIndex)
{
    const std::string saved = commonFolders::customViewerResourcesPath;
    commonFolders::customViewerResourcesPath = "/nonexistent-overlay-resources";
    auto master = makeMaster();
    struct Case {
        int index;
        const char* picture;
    };
    for (const Case& c : {Case{9, "6.tif"}, Case{-3, "1.tif"}, Case{2, "3.tif"}}) {
        ::testing::internal::CaptureStderr();
        master->showDisplayIconID(c.index, true);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, std::string("---ERROR: unable to locate id image /nonexistent-overlay-resources/assets/") +
                           c.picture + "\n");
    }
    ::testing::internal::CaptureStderr();
    master->showDisplayIconID(9, false); // nothing shown: nothing to say
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    commonFolders::customViewerResourcesPath = saved;
}

TEST(Viewport, GLRectangleIsBottomUpAndScaled)
{
    qorViewport port;
    port.mContainer = {0, 0, 300, 400};
    port.mBackingScale = 2;
    int gl[4];
    port.glRectFor({10, 20, 110, 220}, gl);
    EXPECT_EQ(std::vector<int>(gl, gl + 4), (std::vector<int>{40, 380, 400, 200}));

    // The viewport follows the container client rectangle of a layer.
    auto master = makeMaster();
    master->mContainerRect = {0, 0, 480, 640};
    master->setViewTransform(5, 6, 100, 50, 0, 0, 0, 0, 1, 72, kIdentityMatrix4);
    auto windowed = std::make_shared<qorLayer>(master);
    windowed->setContainer(77);
    qorViewport fresh;
    fresh.initFromLayer(windowed);
    EXPECT_DOUBLE_EQ(fresh.mViewport.right, 640);
    EXPECT_DOUBLE_EQ(fresh.mContainer.bottom, 480);   // taken while it had no width
    auto inView = std::make_shared<qorLayer>(master); // no container: the view's rectangle
    fresh.initFromLayer(inView);
    EXPECT_DOUBLE_EQ(fresh.mViewport.left, 5);
    EXPECT_DOUBLE_EQ(fresh.mViewport.bottom, 56);
    EXPECT_DOUBLE_EQ(fresh.mContainer.right, 640); // kept
}
