// The markup layer's picture cache: runs of line-only items drawn once into textures and
// blended over each frame (see qorMarkupPaintCache.h).
#define GL_GLEXT_PROTOTYPES 1
#include "qor_overdraw/qorMarkupPaintCache.h"

#include "qor_overdraw/qorAnnotationsLayer.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorTooltip.h"
#include "qor_overdraw/qor_uiobjects.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <unordered_map>

bool qorMarkupPaintCache::sEnabled = true;
size_t qorMarkupPaintCache::sMinimumSegments = 2000;

namespace {

// Past this many runs in a paint, the further ones are drawn directly.
constexpr size_t kMaximumRuns = 4;
// The side of the squares of a picture that are blended, or skipped when empty.
constexpr int kTile = 32;

class KeyHash {
public:
    void word(uint64_t w)
    {
        mHash = (mHash ^ w) * 0x9E3779B97F4A7C15ull;
        mHash ^= mHash >> 31;
    }
    void add(bool b) { word(b ? 0x5bd1e995u : 0x1b873593u); }
    void add(int v) { word(uint64_t(uint32_t(v)) | 0x100000000ull); }
    void add(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        word(bits);
    }
    void add(double v)
    {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        word(bits);
    }
    void add(const void* p) { word(uint64_t(reinterpret_cast<uintptr_t>(p))); }
    void add(qorVector2 v)
    {
        add(v.x);
        add(v.y);
    }
    void add(const qorVector4& v)
    {
        add(v.x);
        add(v.y);
        add(v.z);
        add(v.w);
    }
    void add(const qorRect& r)
    {
        add(r.left);
        add(r.top);
        add(r.right);
        add(r.bottom);
    }
    void add(const qorTransformVector& p)
    {
        add(p.mPoint);
        add(p.mUnrotated);
        add(p.mIsImage);
    }
    // A run of points, eight bytes at a time.
    void add(const std::vector<qorVector2>& points)
    {
        static_assert(sizeof(qorVector2) == 8 && std::is_trivially_copyable_v<qorVector2>);
        word(points.size());
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(points.data());
        for (size_t i = 0; i < points.size(); ++i) {
            uint64_t w;
            std::memcpy(&w, bytes + 8 * i, 8);
            word(w);
        }
    }
    uint64_t value() const { return mHash; }

private:
    uint64_t mHash = 0xcbf29ce484222325ull;
};

size_t segmentsOf(qorAnnotationBase& item)
{
    if (auto* pencil = dynamic_cast<qorAnnotationPencil*>(&item)) {
        size_t points = 0;
        for (const auto& line : pencil->mLines)
            points += line.size();
        return points;
    }
    if (auto* shape = dynamic_cast<qorAnnotationShape*>(&item))
        return shape->isOval() ? 720 : 10;
    return 0;
}

// Wide lines reach a few pixels past the GL viewport they are drawn in, onto the frame
// beyond the view's rectangle: the pictures keep that much more to the right and above.
constexpr int kOverflow = 32;

// The frame buffer's size that the item's GL viewports address.
void extentOf(qorAnnotationBase& item, int& width, int& height)
{
    const qorViewport& port = item.viewport();
    const double s = port.mBackingScale;
    width = std::max(width, int((port.mContainer.right - port.mContainer.left) * s + 0.5) + kOverflow);
    height = std::max(height, int((port.mContainer.bottom - port.mContainer.top) * s + 0.5) + kOverflow);
}

// Frame buffer bindings, restored when the scope ends.
struct FramebufferBinding {
    FramebufferBinding()
    {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    }
    ~FramebufferBinding()
    {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(draw));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read));
    }
    GLint draw = 0, read = 0;
};

// All fixed-function state and both matrices, restored when the scope ends.
struct SavedState {
    SavedState()
    {
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glMatrixMode(GLenum(mode));
    }
    ~SavedState()
    {
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glPopAttrib();
        glMatrixMode(GLenum(mode));
        glUseProgram(GLuint(program));
    }
    GLint mode = GL_MODELVIEW, program = 0;
};

} // namespace

qorMarkupPaintCache::~qorMarkupPaintCache() = default;

bool qorMarkupPaintCache::cacheable(qorAnnotationsLayer& layer, qorAnnotationBase& item)
{
    const bool pencil = dynamic_cast<qorAnnotationPencil*>(&item) != nullptr;
    const bool shape = dynamic_cast<qorAnnotationShape*>(&item) != nullptr;
    if (!pencil && !shape)
        return false; // pictures
    if (!item.mVisible)
        return true; // draws nothing
    // Depth masks, the pointer-following anchor, the handle rings and the delete icon
    // (which lingers on a clock) are drawn directly.
    if (item.isSelectedForHighlight() || item.mLinkToScreenAnchor || item.mShowResizeIndicators || item.mResizing ||
        item.mMoving)
        return false;
    if (item.mDeleteIcon && item.mEditable &&
        (item.isMouseOver() || item.isMouseClick() || item.mDeleteIconHoverTime != 0))
        return false;
    if (qorLayerItem::sTooltipHooks.paint)
        for (const auto& tooltip : item.mTooltips)
            if (tooltip && (tooltip->mVisible || tooltip->temporaryShowState()))
                return false;
    if (auto* p = dynamic_cast<qorAnnotationPencil*>(&item))
        return !p->mShowPencil && !p->mPressed && p != layer.mPencilInProgress.get();
    auto* s = static_cast<qorAnnotationShape*>(&item);
    return !s->mDrawing && !s->mPressed;
}

uint64_t qorMarkupPaintCache::itemKey(qorAnnotationBase& item)
{
    KeyHash key;
    key.add(static_cast<const void*>(&item));
    key.add(item.mVisible);
    key.add(item.mOpacity);
    key.add(item.mColor);
    key.add(item.mAlpha);
    key.add(item.mMouseOver);
    key.add(item.mMaster.expired());
    const qorViewport& port = item.viewport();
    key.add(port.mViewport);
    key.add(port.mContainer);
    key.add(port.mBackingScale);
    key.add(port.mHold);
    if (auto* pencil = dynamic_cast<qorAnnotationPencil*>(&item)) {
        key.add(pencil->mLineThickness);
        key.word(pencil->mLines.size());
        for (const auto& line : pencil->mLines)
            key.add(line);
    } else if (auto* shape = dynamic_cast<qorAnnotationShape*>(&item)) {
        key.add(shape->mStart);
        key.add(shape->mEnd);
        key.add(shape->mLineThickness);
        key.add(shape->isOval());
        if (auto* measure = dynamic_cast<qorAnnotationMeasure*>(&item)) {
            key.add(measure->mLineMode);
            key.add(measure->mDirection);
        }
    }
    return key.value();
}

void qorMarkupPaintCache::paint(qorAnnotationsLayer& layer,
                                const std::vector<std::shared_ptr<qorAnnotationBase>>& items)
{
    const auto direct = [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
            items[i]->onPaintOpenGLContext();
    };
    auto master = layer.mMaster.lock();
    // Print and export paints, and frames whose depth or stencil tests would clip the
    // lines, draw every item.
    if (!sEnabled || !master || layer.isRenderingInTexture() || qorLayerWidget::sRendering4Print ||
        glIsEnabled(GL_DEPTH_TEST) || glIsEnabled(GL_STENCIL_TEST)) {
        direct(0, items.size());
        return;
    }
    KeyHash view;
    view.add(master->mViewOffset);
    view.add(master->mImageOrigin);
    view.add(master->mZoom);
    view.add(master->mRenderScale);
    for (float m : master->mRotation)
        view.add(m);
    view.add(master->mViewRect);
    view.add(uiScaler::scaleValue(1000.0f));
    // Lines take any program the view left bound.
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    view.add(int(program));

    // Which items may join a run: those whose paint is lines only and that are as they were
    // at the last paint. An item that changed since, or was added, is likely to change again
    // (a colour being picked, a corner being moved, a shape just put down): it is drawn
    // directly between the runs before and after it, so that their pictures are kept, and
    // joins them once it paints unchanged. When no item was kept at the last paint (the
    // layer's first), every item joins at once.
    std::vector<uint64_t> keys(items.size(), 0);
    std::vector<bool> lines(items.size(), false), steady(items.size(), false);
    std::unordered_map<const qorAnnotationBase*, uint64_t> itemKeys;
    itemKeys.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        if (!cacheable(layer, *items[i]))
            continue;
        lines[i] = true;
        keys[i] = itemKey(*items[i]);
        itemKeys[items[i].get()] = keys[i];
        const auto last = mItemKeys.find(items[i].get());
        steady[i] = last == mItemKeys.end() ? mItemKeys.empty() : last->second == keys[i];
    }
    mItemKeys.swap(itemKeys);

    // The run that starts at an item and goes on while the items are taken.
    struct Span {
        size_t end = 0, segments = 0;
        int width = 0, height = 0;
        uint64_t key = 0;
    };
    const auto span = [&](size_t begin, const std::vector<bool>& taken) {
        Span s;
        KeyHash key = view;
        for (s.end = begin; s.end < items.size() && taken[s.end]; ++s.end) {
            s.segments += segmentsOf(*items[s.end]);
            extentOf(*items[s.end], s.width, s.height);
            key.word(keys[s.end]);
        }
        key.add(s.width);
        key.add(s.height);
        s.key = key.value();
        return s;
    };
    // The keys the next paint compares with: this paint's runs, and the runs the line items
    // would have made had no changed item been set apart. So the paint after a single change
    // (a shape hovered, a colour set once) finds the whole run unchanged and makes its
    // picture, as if the changed item had never been drawn on its own.
    std::vector<uint64_t> seen;
    for (size_t i = 0; i < items.size();) {
        if (!lines[i]) {
            ++i;
            continue;
        }
        const Span whole = span(i, lines);
        seen.push_back(whole.key);
        i = whole.end;
    }

    size_t runs = 0;
    for (size_t i = 0; i < items.size();) {
        if (!steady[i]) {
            direct(i, i + 1);
            ++i;
            continue;
        }
        const Span s = span(i, steady);
        seen.push_back(s.key);
        if (s.segments < sMinimumSegments || runs >= kMaximumRuns || s.width <= 0 || s.height <= 0) {
            direct(i, s.end);
            i = s.end;
            continue;
        }
        if (mRuns.size() <= runs)
            mRuns.resize(runs + 1);
        Run& run = mRuns[runs++];
        // A run that changed is drawn directly, and its picture made once it paints
        // unchanged: a view being scrolled or zoomed, or a layer changing every frame,
        // costs no more than drawing it. A picture is kept while its run is drawn directly,
        // for the run may come back as it was (a shape no longer hovered).
        const bool kept = run.valid && run.key == s.key;
        const bool unchanged = kept || std::find(mSeenKeys.begin(), mSeenKeys.end(), s.key) != mSeenKeys.end();
        if (!unchanged || !prepare(run, s.width, s.height)) {
            direct(i, s.end);
            i = s.end;
            continue;
        }
        if (!run.valid || run.key != s.key) {
            draw(run, items, i, s.end, s.width, s.height);
            run.key = s.key;
            run.valid = true;
        }
        composite(run);
        i = s.end;
    }
    mSeenKeys.swap(seen);
}

bool qorMarkupPaintCache::prepare(Run& run, int width, int height)
{
    if (run.texture && glIsTexture(run.texture) && glIsFramebuffer(run.framebuffer) && run.width == width &&
        run.height == height)
        return true;
    run.valid = false;
    FramebufferBinding keepBinding;
    GLint texture = 0, unpack = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpack);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    if (!run.texture || !glIsTexture(run.texture))
        glGenTextures(1, &run.texture);
    glBindTexture(GL_TEXTURE_2D, run.texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, GLuint(texture));
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, GLuint(unpack));
    if (!run.framebuffer || !glIsFramebuffer(run.framebuffer))
        glGenFramebuffers(1, &run.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, run.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, run.texture, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return false;
    run.width = width;
    run.height = height;
    return true;
}

void qorMarkupPaintCache::draw(Run& run, const std::vector<std::shared_ptr<qorAnnotationBase>>& items, size_t begin,
                               size_t end, int width, int height)
{
    ++mRedraws;
    FramebufferBinding keepBinding;
    SavedState keepState;
    glBindFramebuffer(GL_FRAMEBUFFER, run.framebuffer);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, width, height);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    // Alpha accumulates as coverage, so that the texture holds premultiplied colour that
    // blends over the frame as the lines would have.
    qorLayerItem::sPremultipliedBlending = true;
    for (size_t i = begin; i < end; ++i)
        items[i]->onPaintOpenGLContext();
    qorLayerItem::sPremultipliedBlending = false;
    findStrips(run);
}

void qorMarkupPaintCache::findStrips(Run& run)
{
    run.strips.clear();
    // Read as RGBA, the frame buffer's own layout, which copies fastest.
    std::vector<uint32_t> texels(size_t(run.width) * size_t(run.height));
    GLint pack = 0;
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &pack);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, run.framebuffer);
    glReadPixels(0, 0, run.width, run.height, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glPopClientAttrib();
    glBindBuffer(GL_PIXEL_PACK_BUFFER, GLuint(pack));
    // Blending costs by the pixel: only tiles with drawing on them are blended, the empty
    // ones would leave the frame as it is.
    for (int y0 = 0; y0 < run.height; y0 += kTile) {
        const int y1 = std::min(run.height, y0 + kTile);
        std::vector<bool> used(size_t((run.width + kTile - 1) / kTile), false);
        for (int y = y0; y < y1; ++y) {
            const unsigned char* row =
                reinterpret_cast<const unsigned char*>(texels.data() + size_t(y) * size_t(run.width));
            for (int x = 0; x < run.width; ++x)
                if (row[4 * x + 3] != 0)
                    used[size_t(x / kTile)] = true;
        }
        for (size_t t = 0; t < used.size();) {
            if (!used[t]) {
                ++t;
                continue;
            }
            size_t u = t;
            while (u < used.size() && used[u])
                ++u;
            run.strips.insert(run.strips.end(), {int(t) * kTile, y0, std::min(run.width, int(u) * kTile), y1});
            t = u;
        }
    }
}

void qorMarkupPaintCache::composite(const Run& run)
{
    SavedState keepState;
    glUseProgram(0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glViewport(0, 0, run.width, run.height);
    for (GLenum cap :
         {GL_DEPTH_TEST, GL_STENCIL_TEST, GL_LIGHTING, GL_FOG, GL_CULL_FACE, GL_TEXTURE_1D, GL_TEXTURE_3D,
          GL_TEXTURE_CUBE_MAP, GL_TEXTURE_RECTANGLE, GL_COLOR_LOGIC_OP, GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T})
        glDisable(cap);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, run.texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // Texels nothing was drawn on leave the frame as it is: skipping them is exact.
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1, 1, 1, 1);
    const float w = float(run.width), h = float(run.height);
    glBegin(GL_QUADS);
    for (size_t i = 0; i + 3 < run.strips.size(); i += 4) {
        const float x0 = float(run.strips[i]) / w, y0 = float(run.strips[i + 1]) / h;
        const float x1 = float(run.strips[i + 2]) / w, y1 = float(run.strips[i + 3]) / h;
        glTexCoord2f(x0, y0);
        glVertex2f(2 * x0 - 1, 2 * y0 - 1);
        glTexCoord2f(x1, y0);
        glVertex2f(2 * x1 - 1, 2 * y0 - 1);
        glTexCoord2f(x1, y1);
        glVertex2f(2 * x1 - 1, 2 * y1 - 1);
        glTexCoord2f(x0, y1);
        glVertex2f(2 * x0 - 1, 2 * y1 - 1);
    }
    glEnd();
}
