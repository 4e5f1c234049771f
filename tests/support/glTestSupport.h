// OpenGL test helpers: an offscreen EGL context that needs no X server, reading pixels
// back and comparing them with a tolerance.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace lumivane_test {

// A Mesa compatibility-profile context on the surfaceless EGL platform, current on the
// creating thread, drawing into a frame-buffer object of the given size (RGBA8 colour,
// 24-bit depth). Fixed-function calls, GLSL 1.20 and rectangle textures all work.
class EglOffscreenContext {
public:
    EglOffscreenContext(int width, int height);
    ~EglOffscreenContext();
    EglOffscreenContext(const EglOffscreenContext&) = delete;
    EglOffscreenContext& operator=(const EglOffscreenContext&) = delete;

    // False with the reason in error() when EGL or the frame buffer could not be made.
    bool ok() const { return mOk; }
    const std::string& error() const { return mError; }
    bool makeCurrent();
    // Current on a pbuffer of the same size instead, made on first use: a frame buffer of
    // the window system (frame buffer 0), kept as a window's is (top row first, in the
    // display's pixel order), where the frame-buffer object is kept bottom row first and
    // red first. makeCurrent() goes back to the frame-buffer object.
    bool makeCurrentOnPbuffer();
    int width() const { return mWidth; }
    int height() const { return mHeight; }
    unsigned framebuffer() const { return mFramebuffer; }

private:
    bool fail(const std::string& why);
    void* mDisplay = nullptr;
    void* mContext = nullptr;
    void* mConfig = nullptr;
    void* mPbuffer = nullptr;
    unsigned mFramebuffer = 0, mColour = 0, mDepth = 0;
    int mWidth = 0, mHeight = 0;
    bool mOk = false;
    std::string mError;
};

struct Rgba8 {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

// Reads a rectangle of the bound read frame buffer as RGBA8, rows from the top of the
// rectangle downwards (x, y as GL counts them, from the bottom left).
std::vector<Rgba8> readPixelsTopDown(int x, int y, int width, int height);
Rgba8 readPixel(int x, int y);

// Every channel within `tolerance` of the expected value.
::testing::AssertionResult pixelNear(const Rgba8& got, const Rgba8& want, int tolerance);
// Every pixel within `tolerance`; the message names the first pixel that is not.
::testing::AssertionResult pixelsNear(const std::vector<Rgba8>& got, const std::vector<Rgba8>& want, int tolerance);

} // namespace lumivane_test
