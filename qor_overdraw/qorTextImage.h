// A line of text drawn once by its pixmap font into an offscreen buffer and kept as an alpha
// texture, so that a repaint draws the line as one textured quad instead of a pixel copy per glyph.
#pragma once

#include <cmath>
#include <string>
#include <vector>

class FTPixmapFont;

// The font places each glyph at its rounded raster position, so a line's pixels depend on where
// the raster position falls between pixels (its phase) and not on the whole pixels: an image made
// at one phase serves every position with that phase, shifted by whole pixels.
struct qorTextImage {
    static constexpr unsigned kNone = 100000;

    // The phase of a window coordinate: its fraction, and at exactly half a pixel its parity too
    // (a tie is rounded to the even neighbour).
    static float phaseOf(float window);
    // The whole window coordinate a line's raster position is shown on: the nearest, a position
    // half way between two going up (a pixel rectangle takes the pixels whose centres are
    // inside it, not on its lower edge).
    static float wholePixelOf(float window) { return std::floor(window + 0.5f); }

    // Draws the line at the phases into an offscreen buffer and keeps its coverage as a texture,
    // with the GL context current. False when no offscreen buffer could be had for it (the line
    // must then be drawn glyph by glyph); a line that covers no pixel keeps no texture.
    bool make(FTPixmapFont* font, const std::string& text, float phaseX, float phaseY);
    // Deletes the texture (with the GL context current).
    void release();
    bool matches(FTPixmapFont* f, const std::string& t, float px, float py) const
    {
        return made && font == f && phaseX == px && phaseY == py && text == t;
    }

    // A run of columns with ink and the rows its ink spans, in pixels of the image: only these
    // are painted, which spares a software rasteriser the empty space between the glyphs.
    struct Span {
        int x = 0, y = 0, width = 0, height = 0;
    };

    bool made = false;
    unsigned texture = kNone;
    // The image's lower-left pixel and size, from the whole-pixel part of the raster position;
    // the texture is larger (powers of two), the image in its lower-left corner.
    int left = 0, bottom = 0, width = 0, height = 0;
    int textureWidth = 0, textureHeight = 0;
    std::vector<Span> spans;
    float phaseX = 0, phaseY = 0;
    FTPixmapFont* font = nullptr;
    std::string text;
};

// Draws text images in the colour current when it was made, blended as the font blends its
// glyphs and clipped as a pixel copy is (by the window and the scissor box, not by the viewport).
// The state it changes is restored when it goes.
class qorTextImagePainter {
public:
    qorTextImagePainter();
    ~qorTextImagePainter();
    qorTextImagePainter(const qorTextImagePainter&) = delete;
    qorTextImagePainter& operator=(const qorTextImagePainter&) = delete;

    // The window position of a raster position given in the current viewport's normalised
    // device coordinates; false when GL would refuse that raster position (outside the view),
    // which drops the whole line.
    bool windowPosition(float ndcX, float ndcY, float& x, float& y) const;
    // The image with its raster position at the window position it was made for.
    void paint(const qorTextImage& image, float windowX, float windowY);

private:
    void begin();
    int mViewport[4] = {0, 0, 0, 0};
    bool mBegun = false;
    int mProgram = 0;
};
