// Compare display modes of image items set up from the local test proof server's sample
// through the CPU renderer: the mode texts as the renderers of both images see them, the
// second-image display, the special colours by kind, and the texture lookup of the
// second source while it lives and once it is gone.
#include "viewer/imgFixture.h"

#include "qor_2D/Bitmap.h"

using namespace imgtest;
namespace fs = std::filesystem;

namespace {

class ImgCompare : public CpuImgFixture {
protected:
    // An item of the sample, set up to ready.
    std::shared_ptr<ProbeImg> readyItem() { return CpuImgFixture::readyItem(sampleAddress()); }
};

} // namespace

// Each mode text from a state that shows the second image: what it answers, the compare
// modes of A's and B's renderers, and whether A still shows B.
TEST_F(ImgCompare, ModeTextsSetBothRenderersAndTheSecondImageDisplay)
{
    auto a = readyItem();
    auto b = readyItem();
    ASSERT_TRUE(a->getRenderer() && b->getRenderer());
    a->setSecondSource(b);
    EXPECT_EQ(a->getRenderer()->mSecondTileSource, &texIDGetter4Compare);
    EXPECT_EQ(a->getRenderer()->mSecondTileSourceImage.get(), static_cast<void*>(a.get()));

    struct Case {
        const char* text;
        bool result;
        int32_t modeA, modeB; // -1: as before
        bool showsSecond;
    };
    const Case cases[] = {
        {"showImage", true, 0, 0, false},
        {"showSecondImage", true, 0, 0, true},
        // The flash begins on the item's own plain picture: a mask shown before goes at once,
        // not at the first tick.
        {"flash", true, 0, 0, false},
        {"showImageAndCache", true, 1, 1, false},
        {"showDifferencesToSecondSource", true, 2, 1, false},
        {"showSimilaritiesWithSecondSource", true, 3, 1, false},
        {"showEffect1", true, 4, 1, false},
        {"showEffect2", true, 5, 1, false},
        {"showEffect3", true, 6, 1, false},
        {"showDifferences", false, -1, -1, false}, // unknown: renderers untouched, display off
        {"ShowImage", false, -1, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(a->setDisplayTo("showEffect2"));
        ASSERT_TRUE(a->setDisplayTo("showSecondImage"));
        ASSERT_TRUE(a->mShowSecondImage);
        // A distinct mode left in each renderer shows whether an unknown text touched it.
        a->getRenderer()->mDisplayMode = 5;
        b->getRenderer()->mDisplayMode = 4;
        EXPECT_EQ(a->setDisplayTo(c.text), c.result);
        EXPECT_EQ(a->getRenderer()->mDisplayMode, c.modeA < 0 ? 5 : c.modeA);
        EXPECT_EQ(b->getRenderer()->mDisplayMode, c.modeB < 0 ? 4 : c.modeB);
        EXPECT_EQ(a->mShowSecondImage, c.showsSecond);
        EXPECT_FALSE(b->mShowSecondImage) << "B is set to a plain mode";
    }
}

// An empty text, an item without view and an item whose layout has gone change nothing.
TEST_F(ImgCompare, ModesAndColoursNeedAViewALayoutAndAText)
{
    auto a = readyItem();
    ASSERT_TRUE(a->setDisplayTo("showSecondImage"));
    a->getRenderer()->mDisplayMode = 3;
    EXPECT_FALSE(a->setDisplayTo(""));
    EXPECT_TRUE(a->mShowSecondImage);
    EXPECT_EQ(a->getRenderer()->mDisplayMode, 3);

    a->setParentLayout({});
    a->getRenderer()->mDifferencesColor[0] = 0.75f;
    EXPECT_FALSE(a->setDisplayTo("showImage"));
    EXPECT_FALSE(a->setSpecialColor("differences", "rgb(100%,0%,0%)"));
    EXPECT_TRUE(a->mShowSecondImage);
    EXPECT_EQ(a->getRenderer()->mDisplayMode, 3);
    EXPECT_EQ(a->getRenderer()->mDifferencesColor[0], 0.75f);
    a->setParentLayout(layout);

    auto empty = std::make_shared<ProbeImg>(layout);
    EXPECT_FALSE(empty->setDisplayTo("showImage"));
    EXPECT_FALSE(empty->setSpecialColor("differences", "rgb(100%,0%,0%)"));
    empty->setSecondSource(a); // kept, with no renderer to tell
    EXPECT_EQ(empty->mSecondSource.lock(), a);
}

// Images linked to each other, or an image linked to itself, hand a mode on once and
// come back: both renderers get theirs, and the call returns.
TEST_F(ImgCompare, LinkedRingsEndTheHandOver)
{
    auto a = readyItem();
    auto b = readyItem();
    a->setSecondSource(b);
    b->setSecondSource(a);
    EXPECT_TRUE(a->setDisplayTo("showDifferencesToSecondSource"));
    EXPECT_EQ(a->getRenderer()->mDisplayMode, 2);
    EXPECT_EQ(b->getRenderer()->mDisplayMode, 1);
    EXPECT_TRUE(b->setDisplayTo("showSecondImage"));
    EXPECT_TRUE(b->mShowSecondImage);
    EXPECT_FALSE(a->mShowSecondImage);

    a->setSecondSource(a);
    EXPECT_TRUE(a->setDisplayTo("showEffect3"));
    EXPECT_EQ(a->getRenderer()->mDisplayMode, 6);
    a->setSecondSource(nullptr);
    b->setSecondSource(nullptr);
}

// Colour texts by kind, as stored in the renderer's table entry the drawing reads.
TEST_F(ImgCompare, SpecialColoursByKind)
{
    auto a = readyItem();
    TileRenderer* r = a->getRenderer();
    ASSERT_NE(r, nullptr);
    using Entry = float(TileRenderer::*)[4];
    struct Case {
        const char* kind;
        const char* colour;
        Entry entry;
        std::array<float, 4> stored;
    };
    const Case cases[] = {
        {"differences", "rgba(100%,0%,0%,0.5)", &TileRenderer::mDifferencesColor, {1, 0, 0, 0.5f}},
        {"differences", "rgb(0%,100%,0%)", &TileRenderer::mDifferencesColor, {0, 1, 0, 1}},
        {"differences", "red", &TileRenderer::mDifferencesColor, {0, 0, 0, 0}},
        {"similarities", "transparent", &TileRenderer::mSimilaritiesColor, {0, 0, 0, 0}},
        {"similarities", "rgb(50%,25%,12.5%)", &TileRenderer::mSimilaritiesColor, {0.5f, 0.25f, 0.125f, 1}},
        {"effect", "rgba(0%,0%,100%,0.25)", &TileRenderer::mThirdCompareColor, {0, 0, 1, 0.25f}},
        {"gamutCheck", "rgb(100%,100%,0%)", &TileRenderer::mGamutCheckColor, {1, 1, 0, 1}},
        {"TICCheck", "rgba(20%,40%,60%,1)", &TileRenderer::mTotalInkCheckColor, {0.2f, 0.4f, 0.6f, 1}},
        {"TICCheck", "rgba(20%,40%,60%)", &TileRenderer::mTotalInkCheckColor, {0, 0, 0, 0}}, // no alpha
        {"TICCheck", "", &TileRenderer::mTotalInkCheckColor, {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.colour);
        float* entry = r->*c.entry;
        std::fill(entry, entry + 4, 0.75f);
        EXPECT_TRUE(a->setSpecialColor(c.kind, c.colour));
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(entry[i], c.stored[i]) << "component " << i;
    }

    // Unknown kinds change no entry.
    for (int k = 0; k < 5; ++k)
        std::fill(r->specialColor(k), r->specialColor(k) + 4, 0.75f);
    for (const char* kind : {"", "difference", "Differences", "highlight"}) {
        SCOPED_TRACE(kind);
        EXPECT_FALSE(a->setSpecialColor(kind, "rgb(100%,0%,0%)"));
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(r->specialColor(k)[0], 0.75f) << "kind " << k;
    }
    EXPECT_EQ(r->specialColor(5), nullptr);
    EXPECT_EQ(r->specialColor(-1), nullptr);
}

// A's renderer reaches B's converted tile through the lookup; once B is terminated or
// gone, and for an empty tile id, the answer is 0.
TEST_F(ImgCompare, SecondSourceTexturesUntilItIsRemoved)
{
    auto a = readyItem();
    auto b = std::make_shared<ProbeImg>(layout);
    b->mWindowHandle = layout->mWindowHandle;
    b->mRect = {0, 0, 300, 400};
    ASSERT_TRUE(b->connect2Source(sampleAddress(), layout->mConnectResourcesPath, "", 3, false));
    for (int n = 0; n < 20 && b->mSetupState != qorImg::kSetupReady; ++n)
        b->checkSetupProviderAndImageDone();
    ASSERT_EQ(b->mSetupState, qorImg::kSetupReady);
    layout->mImages = {a, b};

    // B converts one tile: its renderer keeps the converted copy as a texture.
    TileRenderer* rb = b->getRenderer();
    ASSERT_NE(rb, nullptr);
    const char* tile = "(0,0)_0";
    Bitmap input;
    input.setData(4, 4, 4, 8, nullptr, true);
    std::fill(input.data, input.data + input.byteCount, uint8_t(128));
    input.colorType = 5;
    ASSERT_TRUE(rb->setBitmapForTileWithID(input, tile));
    Bitmap* none = nullptr;
    ASSERT_TRUE(rb->renderTileWithIDIntoBitmap(tile, &none, false));
    const uint32_t texture = rb->getTextureIDForOutputCacheWithTileID(tile);
    ASSERT_NE(texture, 0u);

    EXPECT_EQ(a->textureIDForTile(tile), 0u) << "no second source yet";
    a->setSecondSource(b);
    TileRenderer* ra = a->getRenderer();
    ASSERT_NE(ra->mSecondTileSource, nullptr);
    EXPECT_EQ(ra->mSecondTileSource(tile, ra->mSecondTileSourceImage), texture);
    EXPECT_EQ(a->textureIDForTile(tile), texture);
    EXPECT_EQ(a->textureIDForTile(""), 0u);
    EXPECT_EQ(a->textureIDForTile(nullptr), 0u);
    EXPECT_EQ(a->textureIDForTile("(9,9)_0"), 0u) << "a tile B has not converted";

    // Removed from the layout: terminated, then let go.
    layout->mImages = {a};
    b->term();
    EXPECT_EQ(ra->mSecondTileSource(tile, ra->mSecondTileSourceImage), 0u);
    std::weak_ptr<qorImg> gone = b;
    b.reset();
    ASSERT_TRUE(gone.expired());
    EXPECT_EQ(a->textureIDForTile(tile), 0u);
    EXPECT_TRUE(a->setDisplayTo("showDifferencesToSecondSource")) << "no partner to hand on to";
    EXPECT_EQ(ra->mDisplayMode, 2);
    layout->mImages.clear();
}

namespace {

// The overlays drawn: the view whose overlay hook was called and the geometry it was given.
struct DrawnOverlay {
    const qorViewerObject* view;
    int x, y, width, height;
};
std::vector<DrawnOverlay> drawnOverlays;

void recordOverlay(const std::shared_ptr<qorViewerObject>& view, bool, int x, int y, int width, int height, bool, float,
                   float, float, float, float, float, const qorMatrix4&)
{
    drawnOverlays.push_back({view.get(), x, y, width, height});
}

} // namespace

// The flash shows the partner's picture in the item's cell every other tick: the cell keeps
// the item's own overlay (its navigator, its markups) over that picture, placed in the cell,
// as when it shows its own picture. The partner's overlay belongs to the partner's cell.
TEST_F(ImgCompare, TheCellKeepsItsOwnOverlayOverThePartnersPicture)
{
    auto a = readyItem();
    auto b = readyItem();
    ASSERT_TRUE(a->mView && b->mView);
    layout->mImages = {a, b};
    layout->viewport().mContainer = {0, 0, double(context->height()), double(context->width())};
    layout->viewport().mViewport = layout->viewport().mContainer;
    a->setSecondSource(b);
    a->mView->mOverdrawCallback = b->mView->mOverdrawCallback = &recordOverlay;

    for (const char* mode : {"showImage", "showSecondImage", "flash"}) {
        SCOPED_TRACE(mode);
        ASSERT_TRUE(a->setDisplayTo(mode));
        drawnOverlays.clear();
        a->paint(40, 30, false);
        ASSERT_EQ(drawnOverlays.size(), 1u);
        EXPECT_EQ(drawnOverlays[0].view, a->mView.get()) << (drawnOverlays[0].view == b->mView.get() ? "B's" : "?");
        EXPECT_EQ(drawnOverlays[0].x, 40);
        EXPECT_EQ(drawnOverlays[0].y, 30);
        EXPECT_EQ(drawnOverlays[0].width, int(b->mView->mViewWidth));
        EXPECT_EQ(drawnOverlays[0].height, int(b->mView->mViewHeight));
    }
    a->setSecondSource(nullptr);
    layout->mImages.clear();
}
