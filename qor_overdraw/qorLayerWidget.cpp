// Bitmap widgets: state pictures, their box in view pixels and their drawing.
#include "qor_overdraw/qorLayerWidget.h"

#include "app/runtime/qorRunFlags.h"
#include "qor_2D/Bitmap.h"
#include "qor_3D/GLHelperFuncs.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qor_uiobjects.h"
#include "qor_overdraw/qor_uitext.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <unordered_map>

// Shows one of several pictures per widget state and draws it at the widget's position in view
// pixels. init loads the pictures through a process-wide cache into state slots, and
// setBitmapState copies the slot of the new state into mCurrentBitmap and mCurrentNeutralBitmap,
// the only pictures painting looks at. A paint draws the neutral picture and then the current one,
// as a textured quad or with glDrawPixels as mUseTexture decides. Texture names are kept between
// paints and remade when the scaled copy changes, so painting needs the view's GL context to be
// current. Hit tests rebuild the boxes from the position first, because scrolling and zooming move
// them.
bool qorLayerWidget::sUseTexture = true;
bool qorLayerWidget::sIgnoreRadiusCorrection = false;
bool qorLayerWidget::sDontDeleteTextures = false;
bool& qorLayerWidget::sDisableDraw = gQORDisableDraw;
bool& qorLayerWidget::sKXClient = qorFont::sKXClient;
bool qorLayerWidget::sRendering4Print = false;
qorRect qorLayerWidget::sRendering4PrintViewport{};

namespace {

// Many widgets show the same few pictures (every markup item its delete icon, every pencil
// the pencil): a picture decoded once is shared by all widgets that load it while any of
// them lives. Nothing changes a widget's source picture once it is loaded: drawing works
// from its own scaled copy. A file changed since (size, time or inode) is decoded anew.
class PictureCache {
public:
    // The lock is held while a picture is decoded, so two threads asking for the same file decode
    // it once and the second finds the first one's entry. The price is that loads of different
    // files wait for each other too.
    std::shared_ptr<Bitmap> load(const std::string& path, int quarters)
    {
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || ::access(path.c_str(), R_OK) != 0)
            return loadBitmapAndSetAlpha(path); // fails as it always did
        // The stamp is taken before decoding. If the file is rewritten in between, the entry
        // carries the older stamp, the next load sees a mismatch and decodes again.
        const Stamp stamp{info.st_dev, info.st_ino, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
        // The turn is part of the key because the stored picture is already rotated: the same file
        // at 0 and at 1 quarter turns gives two entries, "0:path" and "1:path".
        const std::string key = std::to_string(quarters) + ':' + path;
        std::lock_guard lock(mMutex);
        auto found = mEntries.find(key);
        if (found != mEntries.end() && found->second.stamp == stamp)
            if (auto shared = found->second.bitmap.lock())
                return shared;
        auto bitmap = loadBitmapAndSetAlpha(path);
        // A failed decode is not stored, so the next load tries the file again.
        if (!bitmap)
            return bitmap;
        // Turned before it is published in the map, since other widgets may share the picture from
        // then on.
        if (quarters != 0)
            bitmap->rotate(quarters * 90);
        // Entries outlive their pictures because they hold weak pointers. From 256 entries on,
        // each new decode first sweeps out the dead ones; 256 is no hard limit, as entries whose
        // picture is still in use stay.
        if (mEntries.size() >= 256)
            std::erase_if(mEntries, [](const auto& entry) { return entry.second.bitmap.expired(); });
        mEntries[key] = {stamp, bitmap};
        return bitmap;
    }

private:
    struct Stamp {
        dev_t device;
        ino_t inode;
        off_t size;
        time_t seconds;
        long nanoseconds;
        bool operator==(const Stamp&) const = default;
    };
    struct Entry {
        Stamp stamp;
        // Weak, so the cache never keeps a picture in memory by itself; the widgets' bitmaps own
        // it.
        std::weak_ptr<Bitmap> bitmap;
    };
    std::mutex mMutex;
    std::unordered_map<std::string, Entry> mEntries;
};

} // namespace

bool loadBitmap(const std::string& path, std::shared_ptr<qorOSBitmapMacOSX>& osBitmap, int rotation)
{
    if (path.empty())
        return false;
    static PictureCache cache;
    // Brings any turn into 0 to 3, negative ones included, so equal turns share one cache entry:
    // -1 gives (-1 + 4) % 4 = 3, and 5 gives 1.
    auto bitmap = cache.load(path, ((rotation % 4) + 4) % 4);
    if (!bitmap)
        return false;
    // Each widget gets its own wrapper, with its own scaled copy, around the shared source
    // picture. Nothing has touched the caller's pointer up to here, so a failed load keeps the old
    // picture.
    osBitmap = std::make_shared<qorOSBitmapMacOSX>();
    osBitmap->noClip = true;
    return osBitmap->create(bitmap, false);
}

// sUseTexture is read once, here: changing it later affects new widgets, while existing ones keep
// their drawing mode.
qorLayerWidget::qorLayerWidget(std::weak_ptr<qorLayerMaster> master)
    : qorLayerItem(std::move(master)), mUseTexture(sUseTexture)
{}

// The qualified call runs this class's term, not an override, since derived parts are already
// destroyed. It may follow an earlier term: the texture names are then 0 and nothing is deleted
// twice.
qorLayerWidget::~qorLayerWidget() { qorLayerWidget::term(); }

void qorLayerWidget::releaseTextures()
{
    // Textures belong to the GL context of the master's view: while the master lives the
    // view may still be drawing with its context elsewhere, so only the names are
    // forgotten; once it has gone they are deleted. Whether deleting is switched off is a
    // file check: asked only when there is a texture to delete.
    const bool anyTexture = mTexture != 0 || mNeutralTexture != 0;
    if (anyTexture && mMaster.expired() && !sDontDeleteTextures && !qorRunFlags::dontDeleteTexturesFlagSet()) {
        if (mTexture != 0)
            glDeleteTextures(1, &mTexture);
        if (mNeutralTexture != 0)
            glDeleteTextures(1, &mNeutralTexture);
    }
    // Cleared in either case, so a later paint makes a new texture instead of binding a name that
    // may be gone.
    mTexture = 0;
    mNeutralTexture = 0;
    mTextureBitmap.reset();
    mNeutralTextureBitmap.reset();
}

void qorLayerWidget::term()
{
    mPath.clear();
    // Decides by mMaster, a base-class member, and therefore comes before the base class's term.
    releaseTextures();
    qorLayerItem::term();
}

void qorLayerWidget::show(bool visible) { mVisible = visible; }

// The range matters because drawing divides by 255 to get alpha: 300 is stored as 255 and gives
// 1.0.
void qorLayerWidget::setOpacity(int opacity) { mOpacity = std::clamp(opacity, 0, 255); }

void qorLayerWidget::setPos(float x, float y, bool repaint) { qorLayerItem::setPos(x, y, repaint); }

void qorLayerWidget::setPos(const qorTransformVector& point, bool repaint) { qorLayerItem::setPos(point, repaint); }

void qorLayerWidget::setSize(float width, float height, bool)
{
    mRect.right = mRect.left + width;
    mRect.bottom = mRect.top + height;
}

void qorLayerWidget::move() { setPos(mPosition, true); }

int qorLayerWidget::width() { return static_cast<int>(mRect.right - mRect.left); }

int qorLayerWidget::height() { return static_cast<int>(mRect.bottom - mRect.top); }

void qorLayerWidget::makeDirty()
{
    if (auto master = mMaster.lock())
        master->setNeedsDisplay();
}

bool qorLayerWidget::init(const qorRect& rectIn, const std::string& path, bool multiState, int rotation)
{
    mPath = path;
    if (multiState) {
        struct Slot {
            const char* suffix;
            std::shared_ptr<qorOSBitmapMacOSX>* bitmap;
            bool required;
        };
        const Slot slots[] = {
            {"_up.tif", &mUpBitmap, true},
            {"_up_neutral.tif", &mUpNeutralBitmap, false},
            {"_down.tif", &mDownBitmap, true},
            {"_down_neutral.tif", &mDownNeutralBitmap, false},
            {"_over.tif", &mOverBitmap, true},
            {"_over_neutral.tif", &mOverNeutralBitmap, false},
            {"_disabled.tif", &mDisabledBitmap, false},
            {"_disabled_neutral.tif", &mDisabledNeutralBitmap, false},
        };
        // A missing optional picture leaves its slot as it was. A missing required one ends init
        // at once, with the slots before it already filled and no state or box set.
        for (const auto& slot : slots)
            if (!loadBitmap(path + slot.suffix, *slot.bitmap, rotation) && slot.required)
                return false;
        // mState starts at -1, so this first call counts as a change and picks the current
        // picture.
        setBitmapState(kStateReleased);
    } else {
        if (!loadBitmap(path, mUpBitmap, rotation))
            return false;
        // A single picture sits in the up slot, which is the one the clicked state shows. The
        // other slots may stay empty: setBitmapState then keeps this picture.
        setBitmapState(kStateClicked);
    }
    qorRect rect = rectIn;
    // Width 0 alone triggers this, and the height passed in is then replaced as well. Fractions of
    // the scaled size are dropped.
    if (rect.right - rect.left == 0 && mUpBitmap && mUpBitmap->source) {
        rect.right = rect.left + static_cast<int>(uiScaler::scaleValue(float(mUpBitmap->source->getWidth())));
        rect.bottom = rect.top + static_cast<int>(uiScaler::scaleValue(float(mUpBitmap->source->getHeight())));
    }
    setRect(rect, false, false);
    makeBoundingRect(false);
    return true;
}

// Fills the slot only. The picture on screen changes when setBitmapState next enters a state that
// uses it.
bool qorLayerWidget::loadDownBitmap(const std::string& path)
{
    if (!mCurrentBitmap)
        return false;
    return loadBitmap(path, mDownBitmap, 0);
}

bool qorLayerWidget::loadDisabledBitmap(const std::string& path)
{
    if (!mCurrentBitmap)
        return false;
    return loadBitmap(path, mDisabledBitmap, 0);
}

// Entering the state the widget is already in does nothing, not even a repaint. An unknown state
// keeps both pictures but is still recorded, passed to the tooltips and repainted.
void qorLayerWidget::setBitmapState(int state)
{
    if (state == mState)
        return;
    mState = state;
    mPreviousState = state;
    std::shared_ptr<qorOSBitmapMacOSX>* picture = nullptr;
    std::shared_ptr<qorOSBitmapMacOSX>* neutral = nullptr;
    switch (state) {
    case kStateClicked:
        picture = &mUpBitmap;
        neutral = &mUpNeutralBitmap;
        break;
    case kStateReleasedFirst:
    case kStateReleased:
        picture = &mDownBitmap;
        neutral = &mDownNeutralBitmap;
        break;
    case kStateOver:
        picture = &mOverBitmap;
        neutral = &mOverNeutralBitmap;
        break;
    case kStateDisabled:
        picture = &mDisabledBitmap;
        neutral = &mDisabledNeutralBitmap;
        break;
    default: break;
    }
    if (picture) {
        // A state without its own picture keeps the one shown so far, but the neutral picture is
        // replaced even by an empty one, so that a neutral of the former state is not left
        // underneath.
        if (*picture)
            mCurrentBitmap = *picture;
        mCurrentNeutralBitmap = *neutral;
    }
    const bool temporaryShow = state == kStateClicked || state == kStateOver;
    for (const auto& tooltip : mTooltips)
        if (tooltip && sTooltipHooks.setTemporaryShowState)
            sTooltipHooks.setTemporaryShowState(*tooltip, temporaryShow);
    makeDirty();
}

// setBitmapState overwrites mPreviousState with the over state, so the old value is put back for
// setPreviousState. From released (2), hovering gives state 3 with previous 2, and leaving returns
// to 2; without this, leaving would find state 3 again and do nothing.
void qorLayerWidget::setMouseOverState()
{
    const int previous = mPreviousState;
    setBitmapState(kStateOver);
    mPreviousState = previous;
}

void qorLayerWidget::setPreviousState() { setBitmapState(mPreviousState); }

void qorLayerWidget::setMouseClickState() { setBitmapState(kStateClicked); }

void qorLayerWidget::setMouseReleaseState() { setBitmapState(kStateReleased); }

void qorLayerWidget::setDisableState() { setBitmapState(kStateDisabled); }

// The size is added in view pixels after the position is converted, so the picture does not grow
// with the zoom. Converting the corners back gives the box in image coordinates, which therefore
// does depend on the zoom.
void qorLayerWidget::makeBoundingRect(bool unrotatedPoint)
{
    qorTransformVector point = mPosition;
    if (unrotatedPoint)
        point.mPoint = point.mUnrotated;
    point.image2View();
    const qorVector2 hot = scaledHotSpot();
    const qorRect scaled = scaledRect();
    mViewBox.left = point.mPoint.x + hot.x;
    mViewBox.top = point.mPoint.y + hot.y;
    mViewBox.right = mViewBox.left + (scaled.right - scaled.left);
    mViewBox.bottom = mViewBox.top + (scaled.bottom - scaled.top);
    qorTransformVector topLeft(static_cast<float>(mViewBox.left), static_cast<float>(mViewBox.top), false, false,
                               mMaster);
    qorTransformVector bottomRight(static_cast<float>(mViewBox.right), static_cast<float>(mViewBox.bottom), false,
                                   false, mMaster);
    topLeft.view2Image();
    bottomRight.view2Image();
    // qorRect is filled in the order top, left, bottom, right.
    mBoundingRect = {topLeft.mPoint.y, topLeft.mPoint.x, bottomRight.mPoint.y, bottomRight.mPoint.x};
}

bool qorLayerWidget::contains(int x, int y, bool inView)
{
    makeBoundingRect(false);
    const qorRect& r = inView ? mViewBox : mBoundingRect;
    // Right and bottom edges are outside: a box from 10 to 20 takes 10 but not 20, so two widgets
    // side by side never both claim the shared edge.
    return r.left <= x && x < r.right && r.top <= y && y < r.bottom;
}

// The point is compared as it stands, without conversion: the caller passes view coordinates when
// inView is set and image coordinates otherwise.
bool qorLayerWidget::contains(const qorTransformVector& point, bool inView)
{
    makeBoundingRect(false);
    const qorRect& r = inView ? mViewBox : mBoundingRect;
    const double x = point.mPoint.x, y = point.mPoint.y;
    return r.left <= x && x < r.right && r.top <= y && y < r.bottom;
}

void qorLayerWidget::linkToScreenAnchorPoint()
{
    // The width tested is that of the last computed box, so no line appears before
    // makeBoundingRect has run once.
    if (!mLinkToScreenAnchor || mBoundingRect.right - mBoundingRect.left == 0)
        return;
    auto layer = mLayer.lock();
    if (!layer)
        return;
    makeBoundingRect(false);
    const qorRect client = layer->getContainerClientRect();
    const qorVector2 anchor{static_cast<float>(client.right), mScreenAnchorOffset.y};
    qorTransformVector from = mPosition;
    from.image2View();
    drawLine(from.mPoint, anchor, 2, {0.3f, 0.3f, 0.3f, 0.1f}, {0.3f, 0.3f, 0.3f, 1.0f});
}

void qorLayerWidget::onPaintOpenGLContext()
{
    if (!mVisible || !mCurrentBitmap)
        return;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // Drawn before the rotation below, so the line does not turn with the picture.
    linkToScreenAnchorPoint();
    qorLayerItem::onPaintOpenGLContext();
    glRotatef(-mLiveRotation, 0, 0, 1);
    // Drawn first to lie underneath, and in plain white so that tint and brightness touch only the
    // current picture. The same picture in both roles is not blended twice.
    if (mCurrentNeutralBitmap && mCurrentNeutralBitmap != mCurrentBitmap)
        drawBitmapOnViewport(mNeutralTexture, mNeutralTextureBitmap, mCurrentNeutralBitmap, {1, 1, 1});
    // Capped at 1: a component of 0.8 at brightness 1.5 gives 1.2 and is used as 1.
    const auto component = [this](float c) { return std::min(1.0f, c * mBrightness); };
    drawBitmapOnViewport(mTexture, mTextureBitmap, mCurrentBitmap,
                         {component(mColor.x), component(mColor.y), component(mColor.z)});
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

// Both sides are raised to at least r, the longer side divided by the square root of 2, and the
// picture is centred in what was added. For 100 x 20 without hot spot r is about 70.7: tx stays
// 100, oy becomes (70.7 - 20) / 2 = 25.4 and ty 70.7. The offsets must be computed before the
// sides are raised.
qorLayerWidget::Quad qorLayerWidget::textureQuad(float hx, float hy, float bw, float bh, bool ignoreRadiusCorrection)
{
    Quad q;
    q.tx = std::fabs(2 * hx) + bw;
    q.ty = std::fabs(2 * hy) + bh;
    if (!ignoreRadiusCorrection) {
        const float r = std::max(q.tx, q.ty) / 1.4142135f;
        if (q.ty < r)
            q.oy = (r - q.ty) / 2;
        if (q.tx < r) {
            q.ox = (r - q.tx) / 2;
            q.tx = r;
        }
        q.ty = std::max(r, q.ty);
    }
    return q;
}

bool qorLayerWidget::create2DTexture(unsigned& texture, std::shared_ptr<Bitmap>& textureBitmap,
                                     const std::shared_ptr<Bitmap>& bitmap, int, int)
{
    // Comparing pointers is enough because textureBitmap holds a reference: the old copy stays
    // alive, so a new one cannot turn up at the same address.
    if (texture != 0 && textureBitmap == bitmap) {
        glBindTexture(GL_TEXTURE_2D, texture);
        return true;
    }
    if (texture != 0)
        glDeleteTextures(1, &texture);
    texture = 0;
    glGenTextures(1, &texture);
    textureBitmap = bitmap;
    glBindTexture(GL_TEXTURE_2D, texture);
    const GLenum error =
        bitmap ? GLHelperFuncs::create_texture_from(*bitmap, GL_TEXTURE_2D, false, 16) : GLenum(GL_INVALID_VALUE);
    if (error == GL_NO_ERROR) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return true;
    }
    std::fprintf(stderr, "*** layerWidget texture creation: Problem creating texture: %s\n",
                 reinterpret_cast<const char*>(gluErrorString(error)));
    glDeleteTextures(1, &texture);
    texture = 0;
    textureBitmap.reset();
    return false;
}

void qorLayerWidget::drawBitmapOnViewport(unsigned& texture, std::shared_ptr<Bitmap>& textureBitmap,
                                          const std::shared_ptr<qorOSBitmapMacOSX>& osBitmap, qorVector3 colour)
{
    if (!osBitmap || !osBitmap->source)
        return;
    qorTransformVector p = mPosition;
    p.image2View();
    const auto layer = mLayer.lock();
    const qorRect clip = layer ? layer->getContainerClientRect() : mParentRect;
    // Margin added left and right of the clip area in raster drawing, for pictures that begin
    // outside it.
    const float m = scaledNumber(100);
    const qorRect sr = scaledRect();
    const float w = static_cast<float>(sr.right - sr.left);
    const float h = static_cast<float>(sr.bottom - sr.top);
    const float alpha = float(mOpacity) / 255.0f;
    if (mUseTexture)
        osBitmap->scaleBitmap(-1, -1, colour, alpha);
    else
        osBitmap->scaleBitmap(static_cast<int>(w), static_cast<int>(h), colour, alpha);
    const std::shared_ptr<Bitmap> copy = osBitmap->scaled;
    if (!copy || !copy->getData())
        return;
    qorVector2 hot = scaledHotSpot();
    if (mMirrored)
        hot.x = -hot.x;
    qorViewport& port = viewport();
    if (mUseTexture) {
        const float bw = float(copy->getWidth()), bh = float(copy->getHeight());
        const Quad q = textureQuad(hot.x, hot.y, bw, bh, sIgnoreRadiusCorrection);
        const float sourceWidth = float(osBitmap->source->getWidth());
        const float sourceHeight = float(osBitmap->source->getHeight());
        const double left = p.mPoint.x + hot.x, top = p.mPoint.y + hot.y;
        // The quad is measured in picture pixels, so each side is multiplied by drawn size over
        // source size: a 64 pixel source drawn 32 wide halves it.
        const qorRect box{top, left, top + q.ty * (h / sourceHeight), left + q.tx * (w / sourceWidth)};
        port.overwriteViewport(box);
        glEnable(GL_TEXTURE_2D);
        if (create2DTexture(texture, textureBitmap, copy, int(bw), int(bh))) {
            enableBlending(true);
            // Places the picture inside the quad in the -1 to 1 range of the viewport, y upwards.
            // For the 100 x 20 picture above, x runs from -1 to 1 and y from about -0.28 to 0.28,
            // the middle 20 of 70.7.
            const float x0 = 2 * q.ox / q.tx - 1, x1 = 2 * (q.ox + bw) / q.tx - 1;
            const float y0 = 2 * (q.ty - (bh + q.oy)) / q.ty - 1, y1 = 2 * (q.ty - q.oy) / q.ty - 1;
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
            // White, as the tint was already given to scaleBitmap and GL_MODULATE would multiply
            // it in a second time.
            glColor4f(1, 1, 1, alpha);
            glBegin(GL_TRIANGLE_STRIP);
            glTexCoord2f(0, 0);
            glVertex2f(x0, y0);
            glTexCoord2f(1, 0);
            glVertex2f(x1, y0);
            glTexCoord2f(0, 1);
            glVertex2f(x0, y1);
            glTexCoord2f(1, 1);
            glVertex2f(x1, y1);
            glEnd();
            enableBlending(false);
        }
        glDisable(GL_TEXTURE_2D);
        port.restoreViewport();
        return;
    }
    const double clipWidth = clip.right - clip.left, clipHeight = clip.bottom - clip.top;
    // Both extents are divisors below. Returning here needs no restoreViewport because the
    // viewport is not yet replaced.
    if (clipWidth + 2 * m <= 0 || clipHeight <= 0)
        return;
    port.overwriteViewport({clip.top, clip.left - m, clip.bottom, clip.right + m});
    // OpenGL drops the whole glDrawPixels when the raster position is outside the clip volume,
    // hence the widened viewport. With a clip 800 wide and m = 100, a picture at the left clip
    // edge gets 2 * 100 / 1000 - 1 = -0.8, still valid.
    const float rasterX = static_cast<float>(2 * (p.mPoint.x + m - clip.left + hot.x) / (clipWidth + 2 * m) - 1);
    double bottom = clipHeight - ((p.mPoint.y - clip.top) + hot.y) - h;
    int skipRows = 0;
    // For the same reason a picture reaching below the clip area starts at its bottom edge, minus
    // the hidden rows. Height 600, top at 590 and h = 30 give bottom = -20: 20 rows are skipped
    // and, of a copy 30 high, 10 are drawn.
    if (bottom < 0) {
        skipRows = static_cast<int>(-bottom);
        bottom = 0;
    }
    const int rows = copy->getHeight() - skipRows;
    const float rasterY = static_cast<float>(2 * bottom / clipHeight - 1);
    if (rows > 0) {
        glRasterPos2f(rasterX, rasterY);
        // A horizontal zoom of -1 makes the pixels run leftwards from the raster position, which
        // is why the hot spot's x was negated too.
        glPixelZoom(mMirrored ? -1.0f : 1.0f, qorLayer::sReverseZoom);
        enableBlending(true);
        glColor4f(colour.x, colour.y, colour.z, 1);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // Counted in pixels, not bytes: 256 bytes per row are 64 RGBA pixels. It lets rows carry
        // padding at their end.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, copy->getRowBytes() / 4);
        glDrawPixels(copy->getWidth(), rows, GL_RGBA, GL_UNSIGNED_BYTE,
                     copy->getData() + size_t(skipRows) * size_t(copy->getRowBytes()));
        // Pixel store settings belong to the context, so OpenGL's defaults, 0 and 4, are put back
        // for later uploads.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        enableBlending(false);
        glPixelZoom(1, qorLayer::sReverseZoom);
    }
    port.restoreViewport();
}
