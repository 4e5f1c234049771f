// Text lines kept as alpha textures: made once through the pixmap font's own glyph drawing in
// an offscreen frame buffer, then painted as one quad per line.
#define GL_GLEXT_PROTOTYPES 1
#include "qor_overdraw/qorTextImage.h"

#include "qor_overdraw/qorBaseGL.h"

#include <FTGL/ftgl.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace {

// Room around the font's box of a line: the box is the glyphs' outlines, their antialiased
// pixels and the rounding of each glyph's place reach a pixel or two beyond it.
constexpr int kRoom = 4;

// Rounds up to an even number, with 0 for anything not positive: 5 gives 6, 6 stays 6, -3 gives 0.
int evenAtLeast(int value) { return value <= 0 ? 0 : (value + 1) / 2 * 2; }

// 5 gives 8, 8 stays 8, and values below 1 give 1.
int roundUpToPowerOfTwo(int value)
{
    int power = 1;
    while (power < value)
        power *= 2;
    return power;
}

// The frame-buffer state a capture replaces, put back when it goes.
struct FrameBufferBindings {
    // These bindings belong to no attribute group, so glPushAttrib does not save them and they are
    // read here one by one.
    GLint draw = 0, read = 0, renderbuffer = 0, program = 0;
    FrameBufferBindings()
    {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
        glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    }
    ~FrameBufferBindings()
    {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
        glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(renderbuffer));
        // capture() unbinds a program only when one was in use, so zero needs no restoring.
        if (program != 0)
            glUseProgram(static_cast<GLuint>(program));
    }
};

// The line drawn white over nothing at the raster position (x, y) of a w × h buffer: the red
// channel then holds each pixel's coverage, overlapping glyphs composited as they blend on the
// screen. Empty when the buffer could not be made.
std::vector<unsigned char> capture(FTPixmapFont* font, const std::string& text, int w, int h, float x, float y)
{
    std::vector<unsigned char> coverage;
    // The attribute stacks cover the drawing state and the pixel-store settings changed below. The
    // inner block ends before they are popped, so the caller's framebuffer is bound again by then;
    // the popped state includes the draw buffer, which GL applies to the framebuffer bound at that
    // moment.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    {
        FrameBufferBindings saved;
        if (saved.program != 0)
            glUseProgram(0);
        GLuint renderbuffer = 0, framebuffer = 0;
        glGenRenderbuffers(1, &renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
            glViewport(0, 0, w, h);
            for (GLenum capability : {GL_SCISSOR_TEST, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_ALPHA_TEST, GL_LIGHTING,
                                      GL_FOG, GL_COLOR_LOGIC_OP})
                glDisable(capability);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT);
            glPixelZoom(1, 1);
            // Pixel transfer settings act on glReadPixels as well as on the glyph copies, so a
            // bias left by the caller would shift the coverage read back.
            for (GLenum bias : {GL_RED_BIAS, GL_GREEN_BIAS, GL_BLUE_BIAS, GL_ALPHA_BIAS})
                glPixelTransferf(bias, 0);
            glPixelTransferi(GL_MAP_COLOR, GL_FALSE);
            // The raster position takes its colour from the current colour when it is set, so
            // white must be chosen before glWindowPos2f.
            glColor4f(1, 1, 1, 1);
            // glWindowPos2f takes window pixels directly, so the caller's matrices need no
            // resetting.
            glWindowPos2f(x, y);
            font->Render(text.c_str(), -1, FTPoint(), FTPoint(), FTGL::RENDER_ALL);
            coverage.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
            // Rows are read back tightly packed, which make() relies on when it indexes by row * w
            // + column.
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glPixelStorei(GL_PACK_ROW_LENGTH, 0);
            glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
            glPixelStorei(GL_PACK_SKIP_ROWS, 0);
            glReadPixels(0, 0, w, h, GL_RED, GL_UNSIGNED_BYTE, coverage.data());
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteRenderbuffers(1, &renderbuffer);
    }
    glPopClientAttrib();
    glPopAttrib();
    return coverage;
}

} // namespace

// The result lies from 0 up to but not including 2: 10.25 gives 0.25, 2.5 gives 0.5 and 3.5 gives
// 1.5. The last two must differ because 2.5 rounds down to 2 while 3.5 rounds up to 4.
float qorTextImage::phaseOf(float window)
{
    const float fraction = window - std::floor(window);
    if (fraction == 0.5f)
        return window - 2 * std::floor(window / 2);
    return fraction;
}

// Clearing `made` is enough to make matches() fail, so the old font and text may stay.
void qorTextImage::release()
{
    if (texture != kNone)
        qorBaseGL::deleteTexture(texture);
    texture = kNone;
    made = false;
    width = height = textureWidth = textureHeight = 0;
    spans.clear();
}

// The key fields are stored before anything can fail, but matches() also asks for `made`, which
// stays false after a failure, so a failed line is not mistaken for a finished one.
bool qorTextImage::make(FTPixmapFont* f, const std::string& t, float px, float py)
{
    release();
    font = f;
    text = t;
    phaseX = px;
    phaseY = py;
    // Nothing to draw counts as a success without a texture; paint() skips such an image.
    if (!f || t.empty()) {
        made = true;
        return true;
    }
    const FTBBox box = f->BBox(t.c_str());
    const float lx = box.Lower().Xf(), ly = box.Lower().Yf(), ux = box.Upper().Xf(), uy = box.Upper().Yf();
    // Converting a NaN or an infinity to int is undefined, so such a box is refused first.
    if (!std::isfinite(lx) || !std::isfinite(ly) || !std::isfinite(ux) || !std::isfinite(uy))
        return false;
    // The buffer holds the box and its room with the raster position at an even pixel plus
    // the phase (below 2), so the font rounds each glyph's place as it would on the screen.
    const int x0 = static_cast<int>(std::floor(lx)) - kRoom, x1 = static_cast<int>(std::ceil(ux)) + kRoom;
    const int y0 = static_cast<int>(std::floor(ly)) - kRoom, y1 = static_cast<int>(std::ceil(uy)) + kRoom;
    // The origin lies far enough in to hold ink left of and below the raster position. For a box
    // from -1.3 to 57.2, x0 is -6 and x1 is 62, so ox is 6 and w is 6 + 62 + 2 = 70; the final 2
    // leaves room for the phase.
    const int ox = evenAtLeast(-x0), oy = evenAtLeast(-y0);
    const int w = ox + std::max(x1, 0) + 2, h = oy + std::max(y1, 0) + 2;
    GLint largest = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largest);
    if (w > largest || h > largest)
        return false;
    // Because ox and oy are even, adding them does not change which way a half-pixel tie rounds.
    const std::vector<unsigned char> coverage = capture(f, t, w, h, float(ox) + px, float(oy) + py);
    if (coverage.empty())
        return false;

    // Only the pixels the glyphs cover are kept.
    int left = w, right = -1, bottom = h, top = -1;
    for (int row = 0; row < h; ++row)
        for (int column = 0; column < w; ++column)
            if (coverage[static_cast<size_t>(row) * static_cast<size_t>(w) + static_cast<size_t>(column)] != 0) {
                left = std::min(left, column);
                right = std::max(right, column);
                bottom = std::min(bottom, row);
                top = std::max(top, row);
            }
    // Set before the blank test, so that a line of spaces counts as made and is not captured again
    // while its key matches.
    made = true;
    if (right < 0)
        return true;
    const int cw = right - left + 1, ch = top - bottom + 1;
    // Powers of two sampled at whole texels: the software rasteriser's quickest lookup.
    const int tw = roundUpToPowerOfTwo(cw), th = roundUpToPowerOfTwo(ch);
    // The padding beyond the image is zero, so it is transparent.
    std::vector<unsigned char> kept(static_cast<size_t>(tw) * static_cast<size_t>(th), 0);
    for (int row = 0; row < ch; ++row)
        std::copy_n(coverage.begin() + static_cast<std::ptrdiff_t>((bottom + row) * w + left), cw,
                    kept.begin() + static_cast<std::ptrdiff_t>(row * tw));
    spans.clear();
    // Each pass collects neighbouring inked columns and stops at the first blank one. With ink in
    // columns 0 to 4 and 6 to 9, the spans start at 0 and 6 with widths 5 and 4. A pass that
    // starts on a blank column leaves `high` at -1, adds no span and moves on by one.
    for (int column = 0; column < cw;) {
        int low = ch, high = -1, end = column;
        for (; end < cw; ++end) {
            int columnLow = ch, columnHigh = -1;
            for (int row = 0; row < ch; ++row)
                if (kept[static_cast<size_t>(row) * static_cast<size_t>(tw) + static_cast<size_t>(end)] != 0) {
                    columnLow = std::min(columnLow, row);
                    // Rows are visited upwards, so the last hit is the highest.
                    columnHigh = row;
                }
            if (columnHigh < 0)
                break;
            low = std::min(low, columnLow);
            high = std::max(high, columnHigh);
        }
        if (high >= 0)
            spans.push_back({column, low, end - column, high - low + 1});
        column = end + 1;
    }

    unsigned name = kNone;
    qorBaseGL::genTexture(name);
    // `made` was set above and has to be taken back, or matches() would accept an image without
    // its texture.
    if (name == kNone) {
        made = false;
        return false;
    }
    // The binding and the unpack settings are saved by hand and put back after the upload, so
    // texture uploads elsewhere see no change.
    GLint bound = 0, alignment = 4, rowLength = 0, skipPixels = 0, skipRows = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
    glGetIntegerv(GL_UNPACK_SKIP_PIXELS, &skipPixels);
    glGetIntegerv(GL_UNPACK_SKIP_ROWS, &skipRows);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    // An alpha-only texture lets the current colour supply the text's colour at paint time, so one
    // image serves every colour.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, tw, th, 0, GL_ALPHA, GL_UNSIGNED_BYTE, kept.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, skipPixels);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, skipRows);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    texture = name;
    // Turns buffer pixels into offsets from the whole-pixel origin: ink starting at column 7 with
    // ox = 6 gives left = 1. The locals hide the members of the same name, hence `this->`.
    this->left = left - ox;
    this->bottom = bottom - oy;
    width = cw;
    height = ch;
    textureWidth = tw;
    textureHeight = th;
    return true;
}

// ---------------------------------------------------------------------------------------

qorTextImagePainter::qorTextImagePainter() { glGetIntegerv(GL_VIEWPORT, mViewport); }

// If nothing was painted, begin() never ran and there is nothing to pop. The projection is popped
// before the attributes, since popping those also brings back the caller's matrix mode.
qorTextImagePainter::~qorTextImagePainter()
{
    if (!mBegun)
        return;
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
    if (mProgram != 0)
        glUseProgram(static_cast<GLuint>(mProgram));
}

bool qorTextImagePainter::windowPosition(float ndcX, float ndcY, float& x, float& y) const
{
    // The clip test of a raster position and the viewport transform, as GL applies them.
    if (!(ndcX >= -1 && ndcX <= 1 && ndcY >= -1 && ndcY <= 1))
        return false;
    const float halfWidth = static_cast<float>(mViewport[2]) * 0.5f;
    const float halfHeight = static_cast<float>(mViewport[3]) * 0.5f;
    // With a viewport at x = 100 and 800 wide, ndcX = 0.5 gives 0.5 * 400 + (400 + 100) = 700.
    x = ndcX * halfWidth + (halfWidth + static_cast<float>(mViewport[0]));
    y = ndcY * halfHeight + (halfHeight + static_cast<float>(mViewport[1]));
    return true;
}

// Runs at the first paint, so a painter that draws nothing leaves the GL state alone. The colour
// in force at this point is the one that tints the text.
void qorTextImagePainter::begin()
{
    mBegun = true;
    GLfloat colour[4] = {1, 1, 1, 1};
    glGetFloatv(GL_CURRENT_COLOR, colour);
    glGetIntegerv(GL_CURRENT_PROGRAM, &mProgram);
    if (mProgram != 0)
        glUseProgram(0);
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT | GL_VIEWPORT_BIT | GL_TRANSFORM_BIT |
                 GL_CURRENT_BIT);
    // A pixel copy is clipped by the window alone: the viewport spans the largest window, in
    // window pixels.
    GLint largest[2] = {16384, 16384};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, largest);
    glViewport(0, 0, largest[0], largest[1]);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // One unit is now one window pixel, counted from the lower-left corner, so paint() can pass
    // window positions as vertices.
    glOrtho(0, largest[0], 0, largest[1], -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_CULL_FACE);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Modulating multiplies the current colour's alpha by the stored coverage, which the blend
    // function then uses.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glColor4fv(colour);
}

void qorTextImagePainter::paint(const qorTextImage& image, float windowX, float windowY)
{
    if (image.texture == qorTextImage::kNone || image.width <= 0 || image.height <= 0)
        return;
    if (!mBegun)
        begin();
    // Taking the phase off leaves the whole-pixel shift: windowX = 103.25 with phase 0.25 and left
    // = 1 starts the image at 104. The position must have the phase the image was made at, or the
    // quads fall between pixels and nearest sampling may pick the wrong texels.
    const float l = (windowX - image.phaseX) + static_cast<float>(image.left);
    const float b = (windowY - image.phaseY) + static_cast<float>(image.bottom);
    const float sx = 1.0f / static_cast<float>(image.textureWidth), sy = 1.0f / static_cast<float>(image.textureHeight);
    glBindTexture(GL_TEXTURE_2D, image.texture);
    glBegin(GL_QUADS);
    for (const qorTextImage::Span& span : image.spans) {
        const float x0 = static_cast<float>(span.x), y0 = static_cast<float>(span.y);
        const float x1 = x0 + static_cast<float>(span.width), y1 = y0 + static_cast<float>(span.height);
        // Spans start and end on texel edges, so each screen pixel samples the middle of one
        // texel. In a texture 64 wide, a span at 8 with width 5 runs from 8/64 to 13/64.
        glTexCoord2f(x0 * sx, y0 * sy);
        glVertex2f(l + x0, b + y0);
        glTexCoord2f(x1 * sx, y0 * sy);
        glVertex2f(l + x1, b + y0);
        glTexCoord2f(x1 * sx, y1 * sy);
        glVertex2f(l + x1, b + y1);
        glTexCoord2f(x0 * sx, y1 * sy);
        glVertex2f(l + x0, b + y1);
    }
    glEnd();
}
