/*
 * Boils a bitmap down to one height byte per pixel, takes slopes by central differences and hands
 * the coded unit normals to OpenGL. The upload entry runs the chain in one direction, heights,
 * then normals, then GLU or glTexImage2D, and no state is kept between calls. An empty height
 * array marks an unusable bitmap and ends the chain before any GL call. The upload needs a current
 * GL context.
 */
#include "qor_3D/NormalMapHelperFuncs.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// These equal coded(0) and coded(1): 32767.5 truncates to 32767, so a flat fill matches what a
// zero slope gives.
constexpr uint16_t kFlatXY = 32767;
constexpr uint16_t kFlatZ = 65535;

// Rounding can leave a component just past 1; the clamp keeps the cast within 16 bits. For example
// 0.5 becomes 49151.
uint16_t coded(double c) { return uint16_t(std::clamp((c + 1.0) * 32767.5, 0.0, 65535.0)); }
} // namespace

glh::array2<uint8_t> NormalMapHelperFuncs::heightsOf(const Bitmap& bitmap)
{
    glh::array2<uint8_t> heights;
    const int w = bitmap.getWidth(), h = bitmap.getHeight();
    if (!bitmap.getData() || w <= 0 || h <= 0)
        return heights;
    heights.set_size(w, h);
    const int bits = int(bitmap.getBitsPerSample()), pixelBytes = std::max(1, bitmap.getBytesPerPixel());
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = bitmap.getData() + size_t(y) * size_t(bitmap.getRowBytes());
        for (int x = 0; x < w; ++x) {
            const uint8_t* pixel = row + size_t(x) * size_t(pixelBytes);
            uint8_t value = pixel[0];
            if (bits == 16) {
                // Copied out because a pixel address need not be aligned for a wider type. The
                // high byte is the height.
                uint16_t v;
                std::memcpy(&v, pixel, 2);
                value = uint8_t(v >> 8);
            } else if (bits == 32) {
                if (bitmap.getIsFloat()) {
                    float v;
                    std::memcpy(&v, pixel, 4);
                    // NaN would pass through the clamp and make the cast undefined, so non-finite
                    // heights become 0.
                    value = std::isfinite(v) ? uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f) : 0;
                } else {
                    uint32_t v;
                    std::memcpy(&v, pixel, 4);
                    value = uint8_t(v >> 24);
                }
            }
            heights(x, y) = value;
        }
    }
    return heights;
}

Imath::V3f NormalMapHelperFuncs::aspectScale(int width, int height)
{
    // 512 x 256 gives (2, 1, 1); 256 x 512 gives (1, 2, 1).
    const float a = height > 0 ? float(width) / float(height) : 1.0f;
    if (a < 1.0f)
        return Imath::V3f(1.0f, 1.0f / a, 1.0f);
    return Imath::V3f(a, 1.0f, 1.0f);
}

void NormalMapHelperFuncs::bumpmap_to_normalmap(const glh::array2<uint8_t>& heights, glh::array2<Normal>& normals,
                                                Imath::V3f scale)
{
    const int W = heights.get_width(), H = heights.get_height();
    normals.set_size(W, H);
    if (W == 0)
        return;
    if (scale.x == 0.0f || scale.y == 0.0f || scale.z == 0.0f)
        scale = aspectScale(W, H);
    // Below 3 texels on a side there is no interior to copy the borders from: the surface is
    // taken as flat.
    if (W < 3 || H < 3) {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                normals(x, y) = Normal(kFlatXY, kFlatXY, kFlatZ);
        return;
    }
    for (int y = 1; y < H - 1; ++y)
        for (int x = 1; x < W - 1; ++x) {
            const float di = (float(heights(x + 1, y)) - float(heights(x - 1, y))) / 255.0f;
            const float dj = (float(heights(x, y + 1)) - float(heights(x, y - 1))) / 255.0f;
            // With a unit scale, neighbours 0 and 255 along x give (-2, 0, 4), normalised to about
            // (-0.447, 0, 0.894) and coded as (18113, 32767, 62075).
            Imath::V3f n(-2.0f * di * scale.x, -2.0f * dj * scale.y, 4.0f * scale.z);
            const float length = n.length();
            if (length > 1e-5f)
                n /= length;
            normals(x, y) = Normal(coded(n.x), coded(n.y), coded(n.z));
        }
    // Rows go before columns: the corners copied here are not yet valid, and the column pass
    // replaces them from the finished rows.
    for (int x = 0; x < W; ++x) {
        normals(x, 0) = normals(x, 1);
        normals(x, H - 1) = normals(x, H - 2);
    }
    for (int y = 0; y < H; ++y) {
        normals(0, y) = normals(1, y);
        normals(W - 1, y) = normals(W - 2, y);
    }
}

void NormalMapHelperFuncs::create_normalmap_texture_from(const Bitmap& heights, unsigned, bool mipmaps)
{
    glh::array2<uint8_t> h = heightsOf(heights);
    if (h.get_width() == 0)
        return;
    glh::array2<Normal> normals;
    bumpmap_to_normalmap(h, normals, Imath::V3f(0.0f, 0.0f, 0.0f));
    static_assert(sizeof(Normal) == 6, "three packed 16-bit components");
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    // Rows are packed at 6 bytes per texel. An odd width such as 3 gives 18 bytes, which an
    // alignment of 4 would read as 20, skewing each following row.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
    if (mipmaps)
        gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGB16, normals.get_width(), normals.get_height(), GL_RGB, GL_UNSIGNED_SHORT,
                          normals.get_pointer());
    else
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB16, normals.get_width(), normals.get_height(), 0, GL_RGB,
                     GL_UNSIGNED_SHORT, normals.get_pointer());
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}
