// Render element base: direct drawing or drawing from a cached texture rendered through
// a frame-buffer object, hit tests, properties by name and the tooltip delay.
#define GL_GLEXT_PROTOTYPES 1
#include "qor_overdraw/qor_uirender.h"

#include "app/runtime/qorRunFlags.h"
#include "foundation/ApplicationServices.h"
#include "qor_overdraw/qorBaseGL.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_uihelpers.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "foundation/qorMutex.h"
#include "foundation/qorPathFormat.h"

#include <cstdio>

// Works on a copy, so the caller's point keeps its image coordinates; a point not marked as image
// passes through unconverted.
qorViewPoint viewPointOf(const qorTransformVector& p)
{
    qorTransformVector v = p;
    if (v.mIsImage)
        v.image2View();
    return {v.mPoint.x, v.mPoint.y};
}
#include <sstream>

bool qorUIRender::mOutsideLoopRender2Texture = false;
int qorUIRender::mPressedKey = 0;
// Time source of the tooltip delay, in milliseconds; a pointer, so that it can be replaced.
int64_t (*qorUIRender::sClock)() = &ApplicationServices::millisecondTime;
void (*qorUIRender::sShowTooltip)(qorLayerMaster*, int, int, const std::string&, const std::string&) = nullptr;

void qorApplyViewport(const qorViewport& viewport)
{
    // While render2Texture draws, the GL viewport covers the texture and must not be moved to the
    // element's place in the window.
    if (viewport.mHold)
        return;
    const qorRect& r = viewport.mViewport;
    // A viewport inside its view (an image's cell below the strip) lies at GL's bottom-up
    // place in the window: taken as it stands, text drawn in it lands above the cell, where
    // the strip covers it. A record without a container keeps its rectangle as GL's.
    if (viewport.mContainer.right - viewport.mContainer.left == 0) {
        glViewport(static_cast<GLint>(r.left), static_cast<GLint>(r.top), static_cast<GLsizei>(r.right - r.left),
                   static_cast<GLsizei>(r.bottom - r.top));
        return;
    }
    int gl[4];
    viewport.glRectFor(r, gl);
    glViewport(gl[0], gl[1], gl[2], gl[3]);
}

namespace {

// Serialises the float formatting of property values.
qorMutex gZ("");

// A view point (y downwards) in normalised device coordinates of the viewport rectangle.
void project(const qorRect& v, double x, double y, float& nx, float& ny)
{
    // With left 100 and width 200, x = 150 gives 50 * 2 / 200 - 1 = -0.5; with top 0 and height
    // 100, y = 25 gives 1 - 0.5 = 0.5. A side of zero length maps to 0 instead of dividing by
    // zero.
    const double w = v.right - v.left, h = v.bottom - v.top;
    nx = static_cast<float>(w != 0 ? (x - v.left) * 2.0 / w - 1.0 : 0.0);
    ny = static_cast<float>(h != 0 ? 1.0 - (y - v.top) * 2.0 / h : 0.0);
}

// Callers unpack this by position, so the order left, top, right, bottom must stay.
struct DeviceRect {
    float l, t, r, b;
};

// A view rectangle in device coordinates of the viewport as it stands, which is then
// made the GL viewport.
DeviceRect projectOntoViewport(qorViewport& vp, const qorRect& rect)
{
    const qorRect saved = vp.mViewport;
    DeviceRect d{};
    project(saved, rect.left, rect.top, d.l, d.t);
    project(saved, rect.right, rect.bottom, d.r, d.b);
    // Under a hold this changes nothing; render2Texture has then already matched the record and
    // the GL viewport to the element.
    qorApplyViewport(vp);
    return d;
}

} // namespace

// Without a master, render draws nothing and term has nothing to give back, while viewport returns
// the element's own record.
qorUIRender::qorUIRender(std::shared_ptr<qorUIObject> owner) : mOwner(owner) {}

qorUIRender::qorUIRender(const std::shared_ptr<qorLayerMaster>& master, std::shared_ptr<qorUIObject> owner)
    : mLayerMaster(master), mOwner(std::move(owner))
{}

qorUIRender::~qorUIRender() { term(); }

// Not null in either case, but a pointer into the master is good only while the master lives.
qorViewport* qorUIRender::viewport()
{
    if (auto master = mLayerMaster.lock())
        return &master->viewport();
    return &mOwnViewport;
}

// An override counts when its width isn't zero. Without an override or a live owner the result is
// that zero-width rectangle.
qorRect qorUIRender::getParentBoxRect()
{
    if (mParentRectOverride.right - mParentRectOverride.left != 0)
        return mParentRectOverride;
    if (auto owner = mOwner.lock())
        return owner->getRect(false);
    return mParentRectOverride;
}

// The master is handed a raw pointer to the element when a texture is queued, so the element has
// to be taken off before it dies; the destructor therefore runs this too. The texture and the
// queue entry go under one lock. Resetting the master link at the end makes a second call return
// at once.
void qorUIRender::term()
{
    auto master = mLayerMaster.lock();
    if (!master)
        return;
    master->mRender2TextureLock.lock(false, "qorUIRender::term");
    if (mTexture != kNoName) {
        // While printing the textures of the view must survive: the name is only forgotten.
        if (!qorRunFlags::dontDeleteTexturesFlagSet())
            qorBaseGL::deleteTexture(mTexture);
        mTexture = kNoName;
    }
    master->checkRemoveRender2Texture(this, false);
    master->mRender2TextureLock.unlock("qorUIRender::term");
    mOwner.reset();
    mLayerMaster.reset();
}

bool qorUIRender::updateBox(qorRect& parentRect, bool force) { return mBox.updateInParent(parentRect, force); }

void qorUIRender::render()
{
    if (!isVisible())
        return;
    auto master = mLayerMaster.lock();
    if (!master)
        return;
    // Direct drawing is used for elements that can't be cached and for those whose texture
    // rendering was switched off after a failure.
    if (!mRender2TextureCapable || !isRender2TextureEnabled()) {
        renderBase();
        return;
    }
    if (isDirty()) {
        if (mOutsideLoopRender2Texture) {
            // Only queued here: until the queue is worked off, the element stays dirty and its
            // previous texture, if it has one, is drawn below.
            master->addRender2Texture(this);
        } else {
            // The scissor box is meant for the window and would clip the drawing into the texture.
            // The pushed attribute holds both the box and the enable flag.
            glPushAttrib(GL_SCISSOR_BIT);
            glDisable(GL_SCISSOR_TEST);
            // On failure no texture is left, so this call draws nothing; the next loop requested
            // below then takes the direct path.
            if (render2Texture())
                setDirty(false);
            else
                setEnableRender2Texture(false);
            glPopAttrib();
            master->setNeedsDisplayNextLoop();
        }
    }
    // The case for an element whose texture is still queued, has failed, or would have been empty.
    if (mTexture == kNoName)
        return;

    const qorRect r = getRect();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, mTexture);
    glColor4f(1, 1, 1, 1);
    glEnable(GL_BLEND);
    // The texture holds premultiplied colour; an opaque one replaces what lies below.
    glBlendFunc(GL_ONE, mOpaqueTexture ? GL_ZERO : GL_ONE_MINUS_SRC_ALPHA);
    const auto [l, t, rr, b] = projectOntoViewport(*viewport(), r);
    // The vertices are already device coordinates, so both matrices must be identity.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glBegin(GL_QUADS);
    // The texture was filled in GL's bottom-up order, so its upper edge, t = 1, belongs to the top
    // of the element.
    glTexCoord2f(0, 1);
    glVertex2f(l, t);
    glTexCoord2f(1, 1);
    glVertex2f(rr, t);
    glTexCoord2f(1, 0);
    glVertex2f(rr, b);
    glTexCoord2f(0, 0);
    glVertex2f(l, b);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// The frame-buffer entry points of GL 3.0 (the same objects and constants as the EXT
// extension): the GL vendor library exports them for GLX and EGL contexts alike.
bool qorUIRender::render2Texture()
{
    // Normally already cleared at the end of the previous run; a name still here belongs to a run
    // that didn't get that far.
    if (mFramebuffer != kNoName) {
        glDeleteFramebuffers(1, &mFramebuffer);
        mFramebuffer = kNoName;
    }
    // The old texture goes before the new one is tried, so a failure leaves none to fall back on.
    qorBaseGL::deleteTexture(mTexture);
    mTexture = kNoName;

    const qorRect r = getRect();
    // Fractions are cut off: a width of 99.7 gives a texture 99 wide.
    const int w = static_cast<int>(r.right - r.left);
    const int h = static_cast<int>(r.bottom - r.top);
    // An empty element counts as success: render marks it as no longer dirty and, without a
    // texture, draws nothing.
    if (w < 1 || h < 1)
        return true;

    unsigned texture = kNoName;
    qorBaseGL::genTexture(texture);
    if (texture == kNoName)
        return false;
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Only reserves storage; the contents are undefined until the clear below.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);

    // The frame buffer drawn into before: a window's default one, or an offscreen one.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    // Saves the viewport, clear colour, blend function and enable flags. The matrices aren't part
    // of it, so projection and modelview are left as identity.
    glPushAttrib(GL_VIEWPORT_BIT | GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT);

    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    mFramebuffer = framebuffer;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    const bool complete = status == GL_FRAMEBUFFER_COMPLETE;
    if (complete) {
        // Fully transparent, so places renderBase leaves untouched let what lies below show
        // through when the texture is blended.
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glViewport(0, 0, w, h);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        qorViewport* vp = viewport();
        // The record may be the master's, shared with other elements, so it is saved whole and
        // restored after drawing. Meanwhile it equals the element's rectangle, which makes an
        // element from 300 to 400 span -1 to 1 and fill the texture.
        const qorViewport saved = *vp;
        vp->mViewport = r;
        vp->mHold = true;
        const int opacity = mOpacity;
        // The content is drawn at full opacity whatever the element's setting, which is put back
        // afterwards.
        mOpacity = 255;
        renderBase();
        mOpacity = opacity;
        *vp = saved;
    } else {
        std::fprintf(stderr, "***vvv*** ERROR2 = %d :%d %d\n", static_cast<int>(status), w, h);
        qorBaseGL::deleteTexture(texture);
        texture = kNoName;
    }
    // The texture outlives the frame buffer it was attached to.
    glDeleteFramebuffers(1, &framebuffer);
    mFramebuffer = kNoName;
    // Deleting the bound frame buffer falls back to the default one, so an offscreen target used
    // before has to be bound again explicitly.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    glBindTexture(GL_TEXTURE_2D, 0);
    glPopAttrib();
    // Stored only now, so during renderBase the element has no texture name; after an incomplete
    // frame buffer it stays without one.
    mTexture = texture;
    return complete;
}

// With blending off, the colour and its alpha replace what was there. The vertices are device
// coordinates, and the matrices aren't loaded here, so the caller must have both at identity.
void qorUIRender::renderBackground(qorRect rect, qorVector4 colour)
{
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glColor4f(colour.x, colour.y, colour.z, colour.w);
    const auto [l, t, r, b] = projectOntoViewport(*viewport(), rect);
    glBegin(GL_QUADS);
    glVertex2f(l, t);
    glVertex2f(r, t);
    glVertex2f(r, b);
    glVertex2f(l, b);
    glEnd();
}

bool qorUIRender::contains(qorViewPoint p)
{
    const qorRect& r = mBox.mAbsolute;
    if (r.right - r.left == 0 || r.bottom - r.top == 0)
        return false;
    // Left and top belong to the element, right and bottom don't, so of two neighbours meeting at
    // x = 100 only the right one contains that point.
    return r.left <= p.x && p.x < r.right && r.top <= p.y && p.y < r.bottom;
}

// There is no timer behind this: it has to be called repeatedly with the pointer position, also
// when the pointer is outside, because that call resets the wait. A clock of 0 means no wait is
// running.
bool qorUIRender::checkTooltipActivation(qorViewPoint p)
{
    auto master = mLayerMaster.lock();
    if (!master || mTooltip.empty())
        return false;
    const qorRect& r = mBox.mAbsolute;
    if (!(r.left <= p.x && p.x < r.right && r.top <= p.y && p.y < r.bottom)) {
        mTooltipClock = 0;
        return false;
    }
    const int64_t now = sClock();
    if (mTooltipClock == 0)
        mTooltipClock = now;
    // A pointer entering at 1000 gets nothing at 1300 and the tooltip at 1301.
    if (now - mTooltipClock < 301)
        return false;
    if (!sShowTooltip)
        return false;
    sShowTooltip(master.get(), static_cast<int>(p.x), static_cast<int>(p.y), mTooltip, mTooltipPlacement);
    // Moving the start into the future holds back a repeat while the pointer rests: shown at 1301,
    // the clock becomes 11301 and the next tooltip is due at 11602. Leaving the element cancels
    // this.
    mTooltipClock = sClock() + 10000;
    return true;
}

void qorUIRender::setPropertyValue(const std::string& name, const std::string& value)
{
    setSwitchProperty(*this, name, value);
}

std::string qorUIRender::getPropertyValue(const std::string& name) { return switchProperty(*this, name); }

void qorUIRender::setProperty(const std::string& name, const std::string& value, xmlNodePtr node)
{
    if (!node)
        return;
    // Adds the attribute or replaces its value; libxml2 makes its own copies and expects UTF-8.
    xmlSetProp(node, reinterpret_cast<const xmlChar*>(name.c_str()), reinterpret_cast<const xmlChar*>(value.c_str()));
}

void qorUIRender::setProperty(const std::string& name, float value, xmlNodePtr node)
{
    gZ.lock(false, "setProperty");
    std::ostringstream text;
    // Default stream formatting keeps six significant digits: 0.1 is written as "0.1", 1234567 as
    // "1.23457e+06".
    text << value;
    const std::string written = text.str();
    gZ.unlock("setProperty");
    setProperty(name, written, node);
}

std::string qorUIRender::getPropertyValue(const std::string& name, xmlNodePtr node)
{
    if (!node)
        return "";
    // A missing attribute and an empty one both end up as an empty string, so callers can't tell
    // them apart.
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name.c_str()));
    if (!value)
        return "";
    // Copied first, because xmlGetProp returns a buffer that the caller has to release with
    // xmlFree.
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

// The widget argument points to the caller's shared pointer, which is filled in place; null is
// refused.
bool qorUIRender::setupButton(const std::string& imageName, std::shared_ptr<qorLayerWidget>* widget)
{
    auto master = mLayerMaster.lock();
    if (!widget || !master)
        return false;
    return qorSetupButton(master, *viewport(), master->findUIObjects(), imageName, *widget);
}

bool qorUIRender::setupButtonDown(const std::string& imageName, std::shared_ptr<qorLayerWidget>* widget)
{
    return widget && qorSetupButtonDown(mLayerMaster.lock(), imageName, *widget);
}

bool qorUIRender::getImagePath(const std::string& name, std::string& path)
{
    return qorFindImagePath(mLayerMaster.lock(), name, path);
}
