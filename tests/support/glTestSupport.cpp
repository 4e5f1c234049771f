// Offscreen EGL context and pixel comparison for the OpenGL suites.
#define GL_GLEXT_PROTOTYPES 1
#include "support/glTestSupport.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>
#include <sstream>

namespace lumivane_test {

// Builds in a fixed order, display, API, config, context, then frame buffer, each step needing the
// one before. A failing step records its reason through fail() and returns early, so mOk turns
// true only on the last line. The constructor does not throw for such a failure: check ok() before
// drawing.
EglOffscreenContext::EglOffscreenContext(int width, int height) : mWidth(width), mHeight(height)
{
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        fail("eglGetPlatformDisplayEXT is missing");
        return;
    }
    EGLDisplay dpy = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (dpy == EGL_NO_DISPLAY || !eglInitialize(dpy, nullptr, nullptr)) {
        fail("no surfaceless EGL display");
        return;
    }
    // Stored only once initialised, since the destructor and both makeCurrent calls take a
    // non-null mDisplay as usable.
    mDisplay = dpy;
    if (!eglBindAPI(EGL_OPENGL_API)) {
        fail("EGL has no desktop OpenGL");
        return;
    }
    // Eight bits a channel with alpha, as the program's windows ask for: a pbuffer of this
    // config is then kept as such a window is.
    const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE,
                                    EGL_OPENGL_BIT,
                                    EGL_SURFACE_TYPE,
                                    EGL_PBUFFER_BIT,
                                    EGL_RED_SIZE,
                                    8,
                                    EGL_GREEN_SIZE,
                                    8,
                                    EGL_BLUE_SIZE,
                                    8,
                                    EGL_ALPHA_SIZE,
                                    8,
                                    EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig can succeed and still match nothing, hence the test of count as well. The
    // second try drops the channel sizes and the pbuffer demand, as the frame-buffer object brings
    // its own storage.
    if (!eglChooseConfig(dpy, configAttribs, &config, 1, &count) || count == 0) {
        const EGLint anyConfig[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
        if (!eglChooseConfig(dpy, anyConfig, &config, 1, &count) || count == 0) {
            fail("no EGL config for OpenGL");
            return;
        }
    }
    // 2.1 asks for the compatibility profile: fixed-function calls stay available.
    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 2, EGL_CONTEXT_MINOR_VERSION, 1, EGL_NONE};
    EGLContext ctx = eglCreateContext(dpy, config, EGL_NO_CONTEXT, contextAttribs);
    if (ctx == EGL_NO_CONTEXT) {
        fail("eglCreateContext failed");
        return;
    }
    // Kept before the context is made current, so that the destructor destroys it even if the next
    // step fails.
    mContext = ctx;
    mConfig = config;
    if (!eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx)) {
        fail("eglMakeCurrent without surface failed");
        return;
    }
    glGenFramebuffers(1, &mFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
    glGenRenderbuffers(1, &mColour);
    glBindRenderbuffer(GL_RENDERBUFFER, mColour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, mColour);
    glGenRenderbuffers(1, &mDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, mDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, mDepth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        fail("frame buffer incomplete");
        return;
    }
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // A context first made current without a surface starts with an empty viewport, so the size
    // has to be set here.
    glViewport(0, 0, width, height);
    // glGetError hands out one recorded error a call; looping until none is left keeps errors of
    // the set-up out of a test's own checks.
    while (glGetError() != GL_NO_ERROR) {}
    mOk = true;
}

EglOffscreenContext::~EglOffscreenContext()
{
    // GL names can be deleted only with their context current. A name still 0 was never generated,
    // as after an early return of the constructor.
    if (mContext && makeCurrent()) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (mFramebuffer)
            glDeleteFramebuffers(1, &mFramebuffer);
        if (mColour)
            glDeleteRenderbuffers(1, &mColour);
        if (mDepth)
            glDeleteRenderbuffers(1, &mDepth);
    }
    if (mDisplay) {
        // Released first, because EGL puts off destroying a surface or context that is still
        // current.
        eglMakeCurrent(static_cast<EGLDisplay>(mDisplay), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (mPbuffer)
            eglDestroySurface(static_cast<EGLDisplay>(mDisplay), static_cast<EGLSurface>(mPbuffer));
        if (mContext)
            eglDestroyContext(static_cast<EGLDisplay>(mDisplay), static_cast<EGLContext>(mContext));
    }
}

bool EglOffscreenContext::makeCurrent()
{
    if (!mDisplay || !mContext)
        return false;
    if (!eglMakeCurrent(static_cast<EGLDisplay>(mDisplay), EGL_NO_SURFACE, EGL_NO_SURFACE,
                        static_cast<EGLContext>(mContext)))
        return false;
    // The binding belongs to the context, so after makeCurrentOnPbuffer() it would still be frame
    // buffer 0.
    if (mFramebuffer)
        glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
    return true;
}

bool EglOffscreenContext::makeCurrentOnPbuffer()
{
    if (!mDisplay || !mContext)
        return false;
    auto* dpy = static_cast<EGLDisplay>(mDisplay);
    // Created once and reused until the destructor. After a failed creation mPbuffer stays null,
    // so the next call tries again.
    if (!mPbuffer) {
        const EGLint attribs[] = {EGL_WIDTH, mWidth, EGL_HEIGHT, mHeight, EGL_NONE};
        EGLSurface surface = eglCreatePbufferSurface(dpy, static_cast<EGLConfig>(mConfig), attribs);
        if (surface == EGL_NO_SURFACE)
            return false;
        mPbuffer = surface;
    }
    auto* surface = static_cast<EGLSurface>(mPbuffer);
    if (!eglMakeCurrent(dpy, surface, surface, static_cast<EGLContext>(mContext)))
        return false;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, mWidth, mHeight);
    return true;
}

// Reads eglGetError(), which reports on the latest EGL call and resets it, so call this before any
// other EGL call. After a GL failure the number says nothing about the cause.
bool EglOffscreenContext::fail(const std::string& why)
{
    std::ostringstream s;
    s << why << " (EGL error 0x" << std::hex << eglGetError() << ")";
    mError = s.str();
    mOk = false;
    return false;
}

std::vector<Rgba8> readPixelsTopDown(int x, int y, int width, int height)
{
    std::vector<Rgba8> bottomUp(static_cast<size_t>(width) * height);
    // Rows are packed without padding, to match the vector's layout. The setting stays in the
    // context afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    std::vector<Rgba8> rows(bottomUp.size());
    // GL delivers the bottom row first, so rows are mirrored. With width 4 and height 3, row 0,
    // column 1 comes from index (3 - 1 - 0) * 4 + 1 = 9.
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col)
            rows[static_cast<size_t>(row) * width + col] =
                bottomUp[static_cast<size_t>(height - 1 - row) * width + col];
    return rows;
}

Rgba8 readPixel(int x, int y) { return readPixelsTopDown(x, y, 1, 1).front(); }

static std::string describe(const Rgba8& p)
{
    // The casts to int print numbers; a stream would write uint8_t as characters.
    std::ostringstream s;
    s << "(" << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ", " << int(p.a) << ")";
    return s.str();
}

::testing::AssertionResult pixelNear(const Rgba8& got, const Rgba8& want, int tolerance)
{
    // The channels are promoted to int, so a difference may go below zero without wrapping. The
    // limit is inclusive and alpha counts too: 10 against 12 passes at tolerance 2, 10 against 13
    // does not.
    const bool near = std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
                      std::abs(got.b - want.b) <= tolerance && std::abs(got.a - want.a) <= tolerance;
    if (near)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel " << describe(got) << " is not within " << tolerance << " of "
                                         << describe(want);
}

::testing::AssertionResult pixelsNear(const std::vector<Rgba8>& got, const std::vector<Rgba8>& want, int tolerance)
{
    // Checked first, as the loop indexes `want` by the size of `got`. Two empty vectors compare as
    // equal.
    if (got.size() != want.size())
        return ::testing::AssertionFailure() << got.size() << " pixels read, " << want.size() << " expected";
    for (size_t i = 0; i < got.size(); ++i) {
        // Stops at the first mismatch. The index counts along the rows: in an image 4 wide, pixel
        // 9 is column 1 of row 2, both from 0.
        auto one = pixelNear(got[i], want[i], tolerance);
        if (!one)
            return ::testing::AssertionFailure() << "pixel " << i << ": " << one.message();
    }
    return ::testing::AssertionSuccess();
}

} // namespace lumivane_test
