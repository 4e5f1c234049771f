// The markup layer keeps the pictures of its line items between paints. Whatever changes
// the items' pixels - an item added, removed, moved, resized, recoloured, hovered or
// hidden, a stroke growing, the view's zoom, scroll, rotation or size - the next paint
// must show the same frame as drawing every item afresh, on a coloured background (so that
// the kept picture's alpha counts), and an unchanged layer must not be drawn again.
#include "markupFixture.h"
#include "qor_overdraw/qorMarkupPaintCache.h"
#include "support/glTestSupport.h"
#include "support/testSupport.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 320, kHeight = 240;
const qorRect kFrame{0, 0, double(kHeight), double(kWidth)};

// Blending a premultiplied picture once rounds differently from blending each line in
// turn: one step of a channel at most, where smoothed edges blend over the background.
constexpr int kRounding = 1;

struct CachedLayer {
    CachedLayer() : context(kWidth, kHeight)
    {
        qorMarkupPaintCache::sMinimumSegments = 0;
        view(1, 0, 0, kIdentityMatrix4);
        node = m.node("", std::string("1"));
        pencil = std::make_shared<qorAnnotationPencil>(m.master, node);
        pencil->mColor = {1, 0.2f, 0.1f, 1};
        pencil->mLineThickness = 2;
        for (int stroke = 0; stroke < 2; ++stroke) {
            pencil->newLine();
            for (int i = 0; i < 400; ++i) {
                const float t = float(i) / 400;
                pencil->addPoint({40 + 200 * t, 60 + 50 * stroke + 30 * std::sin(t * 17 + float(stroke))});
            }
        }
        add(pencil, "pen");
        rect = shape<qorAnnotationRectangle>("rect", 30, 140, 150, 220);
        rect->mColor = {0.1f, 1, 0.2f, 1};
        oval = shape<qorAnnotationOval>("oval", 170, 130, 290, 215);
        oval->mColor = {1, 1, 0.2f, 0.8f};
        measure = shape<qorAnnotationMeasure>("measure", 200, 20, 300, 100);
        measure->mColor = {0.3f, 0.5f, 1, 1};
    }
    ~CachedLayer()
    {
        qorMarkupPaintCache::sMinimumSegments = 2000;
        qorMarkupPaintCache::sEnabled = true;
    }

    void view(float zoom, float offsetX, float originX, const qorMatrix4& rotation, int width = kWidth,
              int height = kHeight)
    {
        m.master->setViewTransform(0, 0, width, height, offsetX, 0, originX, 0, zoom, 72, rotation);
    }
    void add(const std::shared_ptr<qorAnnotationBase>& item, const char* type)
    {
        item->mType = type;
        item->mLayer = m.layer;
        item->mOwnViewport.mViewport = item->mOwnViewport.mContainer = kFrame;
        node->mItems.push_back(item);
    }
    template <class Kind>
    std::shared_ptr<Kind> shape(const char* type, float x0, float y0, float x1, float y1)
    {
        auto item = std::make_shared<Kind>(m.master, node);
        EXPECT_TRUE(item->init(qorRect{y0, x0, y1, x1}));
        item->mLineThickness = 2.5f;
        add(item, type);
        return item;
    }

    // The frame's colour channels after a paint, cached or with every item drawn.
    std::vector<lumivane_test::Rgba8> paint(bool cached)
    {
        qorMarkupPaintCache::sEnabled = cached;
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0.25f, 0.4f, 0.55f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        m.master->containerPaint();
        glFinish();
        qorMarkupPaintCache::sEnabled = true;
        auto pixels = lumivane_test::readPixelsTopDown(0, 0, kWidth, kHeight);
        // The window shows no alpha, and a blended picture's alpha cannot follow the
        // alpha that blending each line leaves.
        for (auto& p : pixels)
            p.a = 255;
        return pixels;
    }
    int redraws() { return m.layer->paintCache().redraws(); }

    lumivane_test::EglOffscreenContext context;
    Markups m;
    std::shared_ptr<qorAnnotationNode> node;
    std::shared_ptr<qorAnnotationPencil> pencil;
    std::shared_ptr<qorAnnotationRectangle> rect;
    std::shared_ptr<qorAnnotationOval> oval;
    std::shared_ptr<qorAnnotationMeasure> measure;
};

bool sameFrame(const std::vector<lumivane_test::Rgba8>& a, const std::vector<lumivane_test::Rgba8>& b)
{
    return lumivane_test::pixelsNear(a, b, 0);
}

} // namespace

TEST(MarkupPaintCache, AnUnchangedLayerIsBlendedFromItsPictureAndLooksDrawn)
{
    CachedLayer layer;
    if (!layer.context.ok())
        LUMIVANE_SKIP_UNLESS_CI() << layer.context.error();
    const auto drawn = layer.paint(false);
    // The first paint draws the items, the second keeps their picture, the third only
    // blends it.
    const auto first = layer.paint(true);
    EXPECT_EQ(layer.redraws(), 0);
    const auto second = layer.paint(true);
    const int made = layer.redraws();
    EXPECT_GE(made, 1) << "the line items were not kept";
    const auto third = layer.paint(true);
    EXPECT_EQ(layer.redraws(), made) << "an unchanged layer was drawn again";
    EXPECT_TRUE(lumivane_test::pixelsNear(first, drawn, kRounding));
    EXPECT_TRUE(lumivane_test::pixelsNear(second, drawn, kRounding));
    EXPECT_TRUE(lumivane_test::pixelsNear(third, drawn, kRounding));

    // A view scrolled at every paint is drawn directly at every paint.
    for (int step = 1; step <= 3; ++step) {
        layer.view(1, float(step), 0, kIdentityMatrix4);
        layer.paint(true);
    }
    EXPECT_EQ(layer.redraws(), made) << "pictures were made of frames that changed at once";
}

TEST(MarkupPaintCache, EveryChangeOfTheItemsOrTheViewShowsInTheNextPaint)
{
    const qorMatrix4 quarterTurn = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 300, 0, 0, 1};
    struct Change {
        const char* what;
        std::function<void(CachedLayer&)> apply;
    };
    const std::vector<Change> changes = {
        {"a rectangle added",
         [](CachedLayer& l) {
             l.shape<qorAnnotationRectangle>("rect", 100, 20, 180, 110)->mColor = {1, 0, 1, 1};
         }},
        {"the oval removed", [](CachedLayer& l) { l.node->destroyAnnotation(l.oval); }},
        {"the markup deleted", [](CachedLayer& l) { l.m.layer->deleteMarkupWithID("1"); }},
        {"the rectangle dragged",
         [](CachedLayer& l) {
             l.rect->setStartMoving(30, 140);
             l.rect->setMoving(47, 121);
             l.rect->setEndMoving();
         }},
        {"the rectangle's corner moved", [](CachedLayer& l) { l.rect->setEndPoint(180, 230); }},
        {"the oval resized by its handle",
         [](CachedLayer& l) {
             l.oval->manageResizingIndicators(290, 215);
             l.oval->setStartResizing(290, 215);
             l.oval->setResizing(250, 180);
             l.oval->setEndResizing();
             l.oval->mShowResizeIndicators = false;
         }},
        {"the rectangle recoloured",
         [](CachedLayer& l) {
             l.rect->mColor = {0, 0, 1, 1};
         }},
        {"the rectangle drawn thicker", [](CachedLayer& l) { l.rect->mLineThickness = 6; }},
        {"the pencil recoloured",
         [](CachedLayer& l) {
             l.pencil->mColor = {0, 1, 1, 1};
         }},
        {"the pencil drawn thicker", [](CachedLayer& l) { l.pencil->mLineThickness = 5; }},
        {"the pencil's stroke grown",
         [](CachedLayer& l) {
             for (int i = 0; i < 30; ++i)
                 l.pencil->addPoint({240 + 2.0f * i, 110 - 1.5f * i});
         }},
        {"a point of a stroke moved in place", [](CachedLayer& l) { l.pencil->mLines[0][200].y += 40; }},
        {"a new stroke",
         [](CachedLayer& l) {
             l.pencil->newLine();
             l.pencil->addPoint({20, 20});
             l.pencil->addPoint({300, 230});
         }},
        {"the pencil dragged",
         [](CachedLayer& l) {
             l.pencil->setStartMoving(0, 0);
             l.pencil->setMoving(12, 25);
             l.pencil->setEndMoving();
         }},
        {"the measure turned into a horizontal line", [](CachedLayer& l) { l.measure->setLineMode(1); }},
        {"the rectangle under the pointer", [](CachedLayer& l) { l.rect->setMouseOverState(); }},
        // Drawn directly between the kept pictures of the items before and after it.
        {"the rectangle under the pointer with its delete icon",
         [](CachedLayer& l) {
             l.rect->setEnableDeleteIcon(true);
             l.rect->setMouseOverState();
         }},
        {"the rectangle grabbed and moving",
         [](CachedLayer& l) {
             l.rect->setStartMoving(30, 140);
             l.rect->setMoving(60, 150);
         }},
        {"the rectangle highlighted",
         [](CachedLayer& l) {
             l.m.layer->selectMarkupWithID("1", true, true);
             l.rect->mAlpha = 0.5f;
         }},
        {"the pencil faded", [](CachedLayer& l) { l.pencil->mAlpha = 0.4f; }},
        {"the markup hidden", [](CachedLayer& l) { l.m.layer->showMarkupWithID("1", false); }},
        {"the oval hidden", [](CachedLayer& l) { l.oval->show(false); }},
        {"the view zoomed", [](CachedLayer& l) { l.view(1.5f, 0, 0, kIdentityMatrix4); }},
        {"the view scrolled", [](CachedLayer& l) { l.view(1, 23, 0, kIdentityMatrix4); }},
        {"the image origin moved", [&](CachedLayer& l) { l.view(1, 0, 17, kIdentityMatrix4); }},
        {"the view turned", [&](CachedLayer& l) { l.view(1, 0, 0, quarterTurn); }},
        {"the view resized",
         [](CachedLayer& l) {
             const qorRect smaller{0, 0, 200, 260};
             l.view(1, 0, 0, kIdentityMatrix4, 260, 200);
             for (const auto& item : l.node->mItems)
                 item->mOwnViewport.mViewport = item->mOwnViewport.mContainer = smaller;
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        CachedLayer layer;
        if (!layer.context.ok())
            LUMIVANE_SKIP_UNLESS_CI() << layer.context.error();
        layer.paint(true);
        layer.paint(true);
        ASSERT_GE(layer.redraws(), 1);
        const auto before = layer.paint(false);
        change.apply(layer);
        const auto drawn = layer.paint(false);
        ASSERT_FALSE(sameFrame(before, drawn)) << "the change shows nothing; the row checks nothing";
        // The paint after the change, the one that keeps the new picture, and one from it:
        // a single change costs one paint of the items drawn directly, not more.
        int settled = 0;
        for (int paint = 0; paint < 3; ++paint) {
            EXPECT_TRUE(lumivane_test::pixelsNear(layer.paint(true), drawn, kRounding)) << "paint " << paint;
            if (paint == 1)
                settled = layer.redraws();
        }
        EXPECT_EQ(layer.redraws(), settled) << "the pictures were made again at the third paint after the change";
    }
}

// An edit repeated at every paint (a colour being picked, a corner or a shape nudged, shapes
// added or deleted one after another): every paint shows the frame of every item drawn
// afresh, and where the items before and after the edited one stay as they are, their
// pictures are made once and blended at the paints after, instead of the layer being drawn
// again at every paint.
TEST(MarkupPaintCache, AnItemChangingAtEveryPaintLeavesTheOthersBlendedFromTheirPictures)
{
    struct Edit {
        const char* what;
        std::function<void(CachedLayer&)> prepare;
        std::function<void(CachedLayer&, int step)> apply;
        bool othersKept;
    };
    const auto none = [](CachedLayer&) {};
    const std::vector<Edit> edits = {
        {"the rectangle's colour picked", none,
         [](CachedLayer& l, int step) {
             l.rect->mColor = step % 2 ? qorVector4{0.1f, 0.2f, 1, 1} : qorVector4{1, 0.1f, 1, 1};
         },
         true},
        {"the rectangle's corner moved", none,
         [](CachedLayer& l, int step) { l.rect->setEndPoint(150 + 6 * (step + 1), 220 - 4 * (step + 1)); }, true},
        {"the oval moved by a few pixels", none,
         [](CachedLayer& l, int) {
             l.oval->setStartMoving(0, 0);
             l.oval->setMoving(6, 4);
             l.oval->setEndMoving();
         },
         true},
        {"a point of the pencil's stroke moved", none,
         [](CachedLayer& l, int step) { l.pencil->mLines[0][200].y += step % 2 ? -30 : 30; }, true},
        {"a rectangle added", none,
         [](CachedLayer& l, int step) {
             auto added = l.shape<qorAnnotationRectangle>("rect", 20 + 40 * float(step), 15, 50 + 40 * float(step), 50);
             added->mColor = {1, 0.5f, 0, 1};
         },
         false},
        {"a rectangle deleted",
         [](CachedLayer& l) {
             for (int i = 0; i < 6; ++i)
                 l.shape<qorAnnotationRectangle>("rect", 20 + 45 * float(i), 15, 55 + 45 * float(i), 50)->mColor = {
                     1, 0.5f, 0, 1};
         },
         [](CachedLayer& l, int) { l.node->destroyAnnotation(l.node->mItems.back()); }, false},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.what);
        CachedLayer layer;
        if (!layer.context.ok())
            LUMIVANE_SKIP_UNLESS_CI() << layer.context.error();
        edit.prepare(layer);
        layer.paint(true);
        layer.paint(true);
        ASSERT_GE(layer.redraws(), 1);
        auto previous = layer.paint(false);
        const int madeBefore = layer.redraws();
        int madeEarly = 0;
        for (int step = 0; step < 6; ++step) {
            SCOPED_TRACE(step);
            edit.apply(layer, step);
            const auto drawn = layer.paint(false);
            ASSERT_FALSE(sameFrame(previous, drawn)) << "the edit shows nothing; the row checks nothing";
            EXPECT_TRUE(lumivane_test::pixelsNear(layer.paint(true), drawn, kRounding));
            previous = drawn;
            if (step == 1)
                madeEarly = layer.redraws();
        }
        if (edit.othersKept) {
            EXPECT_GT(madeEarly, madeBefore) << "the items around the edited one were drawn at every paint";
            EXPECT_EQ(layer.redraws(), madeEarly) << "the pictures of unchanged items were made again";
        }
    }
}
