// Normal maps from height maps: the aspect scale, central differences with copied borders, the
// flat cases, and the texture that reaches GL.
#define GL_GLEXT_PROTOTYPES 1
#include "qor_3D/NormalMapHelperFuncs.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "support/glTestSupport.h"
#include "support/testSupport.h"

namespace {

using Normal = NormalMapHelperFuncs::Normal;

// Builds a w by h map by calling value(x, y), column first, for each pixel.
glh::array2<uint8_t> heights(int w, int h, const std::function<uint8_t(int, int)>& value)
{
    glh::array2<uint8_t> a(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            a(x, y) = value(x, y);
    return a;
}

// Maps a component from -1..1 to 0..65535 and truncates: 0 gives 32767.5 and so 32767, 1 gives
// 65535.
uint16_t code(double c) { return uint16_t((c + 1.0) * 32767.5); }

TEST(NormalMaps, TheAspectScaleStretchesTheShorterSide)
{
    // The longer side's axis gets the ratio of the sides and the others stay 1: 256 by 128 gives
    // 256 / 128 = 2 in x, 128 by 256 gives 2 in y.
    struct {
        int w, h;
        Imath::V3f scale;
    } cases[] = {{256, 128, {2, 1, 1}}, {128, 256, {1, 2, 1}}, {64, 64, {1, 1, 1}}};
    for (auto c : cases)
        EXPECT_EQ(NormalMapHelperFuncs::aspectScale(c.w, c.h), c.scale) << c.w << " x " << c.h;
}

TEST(NormalMaps, CentralDifferencesGiveTheCrossProductAndTheBordersCopyTheirNeighbours)
{
    // A step of 255 from the left neighbour to the right one, in the middle column of 3.
    glh::array2<Normal> normals;
    // Only pixel (1, 1) has neighbours on all sides; the other eight take its normal. Its height
    // difference is 255 / 255 = 1 in x and 0 in y, so the cross product of (2, 0, 1) and (0, 2, 0)
    // is (-2, 0, 4), of length sqrt(20).
    NormalMapHelperFuncs::bumpmap_to_normalmap(heights(3, 3, [](int x, int) { return x == 2 ? 255 : 0; }), normals,
                                               Imath::V3f(1, 1, 1));
    const double len = std::sqrt(20.0);
    // In numbers this is (18113, 32767, 62075).
    const Normal expected(code(-2 / len), code(0), code(4 / len));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(normals(x, y), expected) << x << " " << y;
    EXPECT_EQ(expected.x, uint16_t((1 - 2 / len) * 32767.5)); // truncated, not rounded

    // A ramp along y with the aspect scale of a wide image (2, 1, 1): only y tilts.
    NormalMapHelperFuncs::bumpmap_to_normalmap(heights(8, 4, [](int, int y) { return uint8_t(y * 10); }), normals,
                                               Imath::V3f(0, 0, 0));
    // Rows y - 1 and y + 1 differ by 20 of 255. The factor 2 in x scales the y and z parts of the
    // cross product alike, so it cancels when the normal is brought to unit length and does not
    // appear here.
    const double dj = 20.0 / 255.0, l = std::sqrt(4 * dj * dj + 16);
    EXPECT_EQ(normals(3, 1), Normal(code(0), code(-2 * dj / l), code(4 / l)));
    EXPECT_EQ(normals(0, 0), normals(1, 1)); // corner from the copied row and column
    EXPECT_EQ(normals(7, 3), normals(6, 2));

    // An interior bump shows in the borders next to it, not wrapped around to the far side.
    NormalMapHelperFuncs::bumpmap_to_normalmap(heights(5, 5, [](int x, int y) { return x == 2 && y == 1 ? 200 : 0; }),
                                               normals, Imath::V3f(1, 1, 1));
    EXPECT_EQ(normals(1, 0), normals(1, 1));
    // Guards the check before it, which would also pass if both normals were flat: (1, 1) has the
    // bump of 200 as its right neighbour and must tilt.
    EXPECT_NE(normals(1, 1), Normal(32767, 32767, 65535));
    EXPECT_EQ(normals(1, 4), normals(1, 3));
}

TEST(NormalMaps, FlatAndSmallImagesAreFlatEverywhere)
{
    // The normal (0, 0, 1) in 16-bit form, with the two zeros truncated from 32767.5.
    const Normal flat(32767, 32767, 65535);
    struct {
        int w, h;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        uint8_t (*value)(int, int);
    } cases[] = {
        {64, 64, [](int, int) -> uint8_t { return 0; }}, // the placeholder of the bump maps
        {3, 3, [](int, int) -> uint8_t { return 77; }},
        {1, 5, [](int, int y) -> uint8_t { return uint8_t(y * 50); }}, // no interior: never read outside
        {5, 1, [](int x, int) -> uint8_t { return uint8_t(x * 50); }},
        {2, 2, [](int x, int y) -> uint8_t { return uint8_t(x * 100 + y * 20); }},
        {1, 1, [](int, int) -> uint8_t { return 255; }},
    };
    for (auto c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        glh::array2<Normal> normals;
        NormalMapHelperFuncs::bumpmap_to_normalmap(heights(c.w, c.h, c.value), normals, Imath::V3f(0, 0, 0));
        // The output array starts without a size; the converter has to give it that of the height
        // map, even where there is no interior pixel.
        ASSERT_EQ(normals.get_width(), c.w);
        ASSERT_EQ(normals.get_height(), c.h);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                ASSERT_EQ(normals(x, y), flat) << x << " " << y;
    }
}

TEST(NormalMaps, TheUploadedTextureIsTheConvertedMap)
{
    // Declared before the texture object, so it is destroyed after it and the context outlives the
    // texture.
    lumivane_test::EglOffscreenContext context(16, 16);
    if (!context.ok())
        LUMIVANE_SKIP_UNLESS_CI() << context.error();
    Bitmap bump;
    bump.setData(32, 16, 1, 8, nullptr, true);
    bump.setColorType(Bitmap::kColorGray);
    // The row offset uses getRowBytes() and not the width, which stays right if rows are padded.
    // The pattern varies in both directions, so swapped or shifted rows would show.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            bump.getData()[size_t(y) * size_t(bump.getRowBytes()) + size_t(x)] = uint8_t((x * 37 + y * y * 11) & 0xff);
    // The expected map comes from the same converter, so this test covers the upload and leaves
    // the arithmetic to the tests above.
    glh::array2<Normal> expected;
    NormalMapHelperFuncs::bumpmap_to_normalmap(NormalMapHelperFuncs::heightsOf(bump), expected, Imath::V3f(0, 0, 0));
    glh::tex_object_2D texture;
    // Bound before the loop, because the upload and the queries below work on the texture bound to
    // GL_TEXTURE_2D.
    texture.bind();
    // Level 0 must hold the same texels with and without mipmaps.
    for (bool mipmaps : {false, true}) {
        SCOPED_TRACE(mipmaps);
        NormalMapHelperFuncs::create_normalmap_texture_from(bump, GL_TEXTURE_CUBE_MAP, mipmaps);
        GLint width = 0, height = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        // The size is asserted before the read-back: glGetTexImage writes the whole level, and a
        // larger one would run past the 32 * 16 entries of the buffer.
        ASSERT_EQ(width, 32);
        ASSERT_EQ(height, 16);
        std::vector<Normal> back(32 * 16);
        // A row is 32 texels of 6 bytes, 192 in all, so an alignment of 2 adds no padding and the
        // rows follow each other directly.
        glPixelStorei(GL_PACK_ALIGNMENT, 2);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_SHORT, back.data());
        // Row 0 of the texture is row 0 of the map, with no vertical flip; texel (5, 2) is entry 2
        // * 32 + 5 = 69.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 32; ++x)
                ASSERT_EQ(back[size_t(y) * 32 + x], expected(x, y)) << x << " " << y;
    }
}
} // namespace
