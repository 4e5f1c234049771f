// Texture uploads, cube maps, conversions, the map loaders and program files on an
// offscreen context, checked by reading the textures back.
#define GL_GLEXT_PROTOTYPES 1
#include "qor_2D/TIFFOutput.h"
#include "qor_3D/GLHelperFuncs.h"
#include "support/glTestSupport.h"
#include "support/testSupport.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <Imath/half.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// GoogleTest builds a new fixture object for each test, so every test starts with its own GL
// context and its own unused texture name. No texture state carries over from one test to the
// next.
class GLHelperFuncsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        context = std::make_unique<lumivane_test::EglOffscreenContext>(64, 64);
        if (!context->ok())
            LUMIVANE_SKIP_UNLESS_CI() << context->error();
        glGenTextures(1, &texture);
        // Reading the error takes it off GL's record. One left by the set-up calls could otherwise
        // be taken for a failure of the upload under test, whose result is compared with
        // GL_NO_ERROR.
        glGetError();
    }
    void TearDown() override
    {
        // TearDown runs even when SetUp stopped early. The name is then still 0, and the check
        // avoids a GL call that might have no context behind it.
        if (texture)
            glDeleteTextures(1, &texture);
    }

    // Asks for one property of mipmap level 0. A failing query leaves v untouched, so the -1 shows
    // up as a mismatch. A level that was never given an image reports width 0, which the refusal
    // test relies on.
    static GLint level0(GLenum target, GLenum what)
    {
        GLint v = -1;
        glGetTexLevelParameteriv(target, 0, what, &v);
        return v;
    }
    // glGetTexImage takes no buffer size and writes the whole of level 0, so `texels` must be at
    // least width times height of that level. As RGBA floats each texel fills four entries: texel
    // n starts at 4 * n. Luminance comes back in red alone, with green and blue 0, and a missing
    // alpha reads as 1. The -1 filling makes entries that were never written stand out.
    static std::vector<float> readBack(GLenum target, int texels)
    {
        std::vector<float> rgba(size_t(texels) * 4, -1.0f);
        glGetTexImage(target, 0, GL_RGBA, GL_FLOAT, rgba.data());
        return rgba;
    }

    // Destroyed with the fixture object, after TearDown has run, so the context still exists when
    // the texture is deleted.
    std::unique_ptr<lumivane_test::EglOffscreenContext> context;
    GLuint texture = 0;
};

// A 2 x 2 bitmap whose samples all hold one fraction of full scale, stored at its depth.
Bitmap uniform(int samples, int bits, bool half, float fraction)
{
    Bitmap b;
    b.setData(2, 2, samples, uint32_t(bits), nullptr, true);
    // 16 bits can hold integers or half floats, so only this flag tells them apart. It is set for
    // 32 bits whatever `half` says, which is why the 32-bit rows of the format table can leave
    // `half` false.
    b.isFloat = bits == 32 || half;
    // Runs over 2 x 2 pixels times the samples as one packed sequence, with no gap between the
    // rows. With a fraction of 0.25, 8 bits store 64 (63.75 + 0.5, cut) and 16 bits store 16384.
    // Read back, 64 / 255 is 0.251, hence the tolerance of 0.01 in the checks.
    for (int i = 0; i < 4 * samples; ++i) {
        if (bits == 8) {
            b.data[i] = uint8_t(fraction * 255.0f + 0.5f);
        } else if (bits == 16) {
            const uint16_t v = half ? Imath::half(fraction).bits() : uint16_t(fraction * 65535.0f + 0.5f);
            std::memcpy(b.data + 2 * i, &v, 2);
        } else {
            std::memcpy(b.data + 4 * i, &fraction, 4);
        }
    }
    return b;
}

} // namespace

TEST_F(GLHelperFuncsTest, UploadFormatTable)
{
    // The extension list is handed over as text, so the expected table does not depend on what the
    // driver offers.
    const char* all = "GL_ARB_texture_float GL_ARB_half_float_pixel";
    struct Row {
        int samples, bits;
        bool half;
        GLint internal;
        GLenum format, type;
    };
    // Four sample counts for each of four storage kinds. For one and two 8-bit samples the
    // internal format is the plain component count, 1 or 2, which older GL accepts in place of a
    // sized format.
    const Row rows[] = {
        {1, 8, false, 1, GL_LUMINANCE, GL_UNSIGNED_BYTE},
        {2, 8, false, 2, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE},
        {3, 8, false, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE},
        {4, 8, false, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE},
        {1, 16, false, GL_LUMINANCE16, GL_LUMINANCE, GL_UNSIGNED_SHORT},
        {2, 16, false, GL_LUMINANCE16_ALPHA16, GL_LUMINANCE_ALPHA, GL_UNSIGNED_SHORT},
        {3, 16, false, GL_RGB16, GL_RGB, GL_UNSIGNED_SHORT},
        {4, 16, false, GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT},
        {1, 16, true, GL_LUMINANCE16F_ARB, GL_LUMINANCE, GL_HALF_FLOAT},
        {2, 16, true, GL_LUMINANCE_ALPHA16F_ARB, GL_LUMINANCE_ALPHA, GL_HALF_FLOAT},
        {3, 16, true, GL_RGB16F_ARB, GL_RGB, GL_HALF_FLOAT},
        {4, 16, true, GL_RGBA16F_ARB, GL_RGBA, GL_HALF_FLOAT},
        {1, 32, false, GL_LUMINANCE32F_ARB, GL_LUMINANCE, GL_FLOAT},
        {2, 32, false, GL_LUMINANCE_ALPHA32F_ARB, GL_LUMINANCE_ALPHA, GL_FLOAT},
        {3, 32, false, GL_RGB32F_ARB, GL_RGB, GL_FLOAT},
        {4, 32, false, GL_RGBA32F_ARB, GL_RGBA, GL_FLOAT},
    };
    for (const Row& row : rows) {
        const std::string what =
            std::to_string(row.samples) + " samples, " + std::to_string(row.bits) + (row.half ? " half" : "") + " bits";
        const Bitmap b = uniform(row.samples, row.bits, row.half, 0.25f);
        const auto tf = GLHelperFuncs::textureFormatFor(b, all);
        EXPECT_EQ(tf.internalFormat, row.internal) << what;
        EXPECT_EQ(tf.format, row.format) << what;
        EXPECT_EQ(tf.type, row.type) << what;

        // Uploaded into this driver and read back: the first sample in red, the last (for
        // two and four samples) in alpha.
        glBindTexture(GL_TEXTURE_2D, texture);
        // The same texture name is used for every row, each upload replacing level 0. The
        // assertion ends the test on failure, because the texture could still hold the previous
        // row's picture and the read-back would say nothing about this one.
        ASSERT_EQ(GLHelperFuncs::create_texture_from(b, GL_TEXTURE_2D, false, 16), GLenum(GL_NO_ERROR)) << what;
        EXPECT_EQ(level0(GL_TEXTURE_2D, GL_TEXTURE_WIDTH), 2) << what;
        const std::vector<float> back = readBack(GL_TEXTURE_2D, 4);
        EXPECT_NEAR(back[0], 0.25f, 0.01f) << what;
        // One and three samples carry no alpha. GL fills in 1.0 there, so comparing with 0.25
        // makes sense only for the even counts.
        if (row.samples % 2 == 0) {
            EXPECT_NEAR(back[3], 0.25f, 0.01f) << what;
        }
    }

    // Float formats only with their extensions, matched as whole names.
    const Bitmap half = uniform(3, 16, true, 0.5f), floats = uniform(3, 32, false, 0.5f);
    // An internal format of 0 means that no format fits. Half floats are refused with
    // GL_ARB_texture_float alone, while the table above gets them with GL_ARB_half_float_pixel
    // added. The Apple extension is enough by itself.
    EXPECT_EQ(GLHelperFuncs::textureFormatFor(half, "GL_ARB_texture_float").internalFormat, 0);
    EXPECT_EQ(GLHelperFuncs::textureFormatFor(half, "GL_APPLE_float_pixels").internalFormat, GL_RGB16F_ARB);
    // "GL_ARB_texture_floatX" contains the wanted name as a prefix, so a plain substring search
    // would accept it and this check would fail. A null list, tested below, counts as having no
    // extensions.
    EXPECT_EQ(GLHelperFuncs::textureFormatFor(floats, "GL_ARB_half_float_pixel GL_ARB_texture_floatX").internalFormat,
              0);
    EXPECT_EQ(GLHelperFuncs::textureFormatFor(floats, "GL_ATI_texture_float").internalFormat, GL_RGB32F_ARB);
    EXPECT_EQ(GLHelperFuncs::textureFormatFor(floats, nullptr).internalFormat, 0);
}

TEST_F(GLHelperFuncsTest, RefusalsAndPlanesOfFour)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    Bitmap twelve = uniform(3, 8, false, 0.5f);
    // The bitmap is built with 8-bit storage and only its declared depth is changed afterwards, so
    // the depth is the one thing left to refuse.
    twelve.bitsPerSample = 12;
    EXPECT_EQ(GLHelperFuncs::create_texture_from(twelve, GL_TEXTURE_2D, false, 16), GLenum(GL_INVALID_VALUE));
    EXPECT_EQ(level0(GL_TEXTURE_2D, GL_TEXTURE_WIDTH), 0); // nothing uploaded

    // Eight samples at width 256: two RGBA texels per pixel, side by side.
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // Two texels for each of 256 pixels need a texture 512 wide. Without that room the upload
    // below could not have the expected size.
    ASSERT_GE(maxSize / 256, 2);
    Bitmap eight;
    // Each pixel holds the samples 0, 30, ... 210, so a value tells which sample it came from.
    eight.setData(256, 3, 8, 8, nullptr, true);
    for (int i = 0; i < 256 * 3 * 8; ++i)
        eight.data[i] = uint8_t((i % 8) * 30);
    ASSERT_EQ(GLHelperFuncs::create_texture_from(eight, GL_TEXTURE_2D, false, 16), GLenum(GL_NO_ERROR));
    EXPECT_EQ(level0(GL_TEXTURE_2D, GL_TEXTURE_WIDTH), 512);
    EXPECT_EQ(level0(GL_TEXTURE_2D, GL_TEXTURE_HEIGHT), 3);
    // The first eight floats are the two texels of pixel 0: samples 0 to 3, then 4 to 7. Had the
    // planes been laid out as two halves of 256, the second texel would belong to pixel 1 and
    // start again at 0 instead of 120.
    const std::vector<float> back = readBack(GL_TEXTURE_2D, 512 * 3);
    for (int s = 0; s < 8; ++s)
        EXPECT_NEAR(back[size_t(s)] * 255.0f, s * 30, 0.5f) << "sample " << s;

    // Six samples have no whole plane for the last two: refused.
    Bitmap six;
    six.setData(4, 4, 6, 8, nullptr, true);
    EXPECT_EQ(GLHelperFuncs::create_texture_from(six, GL_TEXTURE_2D, false, 16), GLenum(GL_INVALID_VALUE));
}

TEST_F(GLHelperFuncsTest, PowerOfTwoAndConversions)
{
    Bitmap tall;
    // Both sides go down to a power of two, not to the nearest one: 100 becomes 64 although 128 is
    // closer, and 300 becomes 256.
    tall.setData(100, 300, 3, 8, nullptr, true);
    std::memset(tall.data, 200, size_t(tall.byteCount));
    std::unique_ptr<Bitmap> resized{GLHelperFuncs::newBitmapPowerOf2(tall, -1, -1, 0, false)};
    ASSERT_TRUE(resized);
    EXPECT_EQ(resized->width, 64);
    EXPECT_EQ(resized->height, 256);
    EXPECT_EQ(resized->data[3 * (64 * 100 + 30)], 200); // a uniform picture stays uniform
    // Here the result has 16 bits and a single sample, so a pixel is found at 2 * (row * 64 +
    // column). Widening multiplies by 257, which takes 255 to 65535. The sample 200 becomes 51400,
    // and inverted 14135.
    std::unique_ptr<Bitmap> inverted{GLHelperFuncs::newBitmapPowerOf2(tall, 16, 1, 1, true)};
    ASSERT_TRUE(inverted);
    uint16_t v;
    std::memcpy(&v, inverted->data + 2 * (64 * 10 + 10), 2);
    EXPECT_EQ(v, 65535 - 200 * 257);

    Bitmap square;
    square.setData(256, 256, 4, 8, nullptr, true);
    // Null means that no new bitmap was made: the sides are powers of two already and the depth
    // and sample count are the ones asked for. Asking for inversion does not change that, so a
    // caller has to expect null here too.
    EXPECT_EQ(GLHelperFuncs::newBitmapPowerOf2(square, -1, -1, 0, true), nullptr);
    EXPECT_EQ(GLHelperFuncs::newBitmapPowerOf2(square, 8, 4, 0, false), nullptr);

    // Half floats and back.
    auto* eight = new Bitmap(uniform(3, 8, false, 1.0f));
    Bitmap* half = GLHelperFuncs::convertBitmapToHalf(eight);
    ASSERT_TRUE(half->isFloat);
    EXPECT_EQ(half->bitsPerSample, 16u);
    uint16_t raw;
    std::memcpy(&raw, half->data, 2);
    EXPECT_EQ(raw, Imath::half(1.0f).bits());
    Bitmap* sixteen = GLHelperFuncs::convertBitmapTo16bps(half);
    EXPECT_EQ(sixteen, half); // converted in place
    EXPECT_FALSE(sixteen->isFloat);
    std::memcpy(&raw, sixteen->data, 2);
    EXPECT_EQ(raw, 65535);
    delete sixteen;

    // Planes of four, side by side.
    Bitmap six;
    six.setData(2, 1, 6, 8, nullptr, true);
    // Pixel 0 holds the bytes 10 to 15 and pixel 1 holds 16 to 21.
    for (int i = 0; i < 12; ++i)
        six.data[i] = uint8_t(10 + i);
    // Six samples need two planes of four, so two pixels become four texels: plane 0 of both
    // pixels, then plane 1 of both. Channel 4 of pixel 0 (14) therefore lands in texel 2 and
    // channel 5 of pixel 1 (21) in texel 3. The upload of eight samples above differs, keeping the
    // two texels of a pixel next to each other. Six samples are accepted here, though
    // create_texture_from refuses them.
    std::unique_ptr<Bitmap> planar{GLHelperFuncs::convertBitmapInto4PlanarBitmap(six, nullptr)};
    ASSERT_TRUE(planar);
    EXPECT_EQ(planar->width, 4);
    EXPECT_EQ(planar->data[4 * 1 + 0], 16); // pixel 1, channels 0..3
    EXPECT_EQ(planar->data[4 * 2 + 0], 14); // plane 1 of pixel 0: channels 4, 5
    EXPECT_EQ(planar->data[4 * 3 + 1], 21);
    Bitmap four;
    four.setData(2, 2, 4, 8, nullptr, true);
    // Four samples already make one plane, so there is nothing to rearrange and the result is
    // null.
    EXPECT_EQ(GLHelperFuncs::convertBitmapInto4PlanarBitmap(four, nullptr), nullptr);
}

TEST_F(GLHelperFuncsTest, CubeMapFaceSizes)
{
    struct Row {
        int height, face;
    };
    // The face is the largest power of two that fits into half the height. A height of 63 gives 31
    // and so 16, while 64 gives exactly 32.
    for (const Row r : {Row{2048, 1024}, Row{1024, 512}, Row{63, 16}, Row{64, 32}})
        EXPECT_EQ(GLHelperFuncs::latlongFaceSize(r.height), r.face) << r.height;

    // A uniform latitude-longitude picture gives six faces of its colour.
    glBindTexture(GL_TEXTURE_CUBE_MAP, texture);
    Bitmap latlong;
    latlong.setData(128, 64, 3, 8, nullptr, true);
    for (int i = 0; i < 128 * 64; ++i) {
        latlong.data[3 * i] = 200;
        latlong.data[3 * i + 1] = 100;
        latlong.data[3 * i + 2] = 50;
    }
    GLHelperFuncs::init_cubemap_from_latlong_image(latlong, false);
    // GL numbers the six face targets consecutively from positive X to negative Z, so they can be
    // counted through. The cross test below adds an index to the first one for the same reason.
    for (GLenum face = GL_TEXTURE_CUBE_MAP_POSITIVE_X; face <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z; ++face) {
        ASSERT_EQ(level0(face, GL_TEXTURE_WIDTH), 32) << face;
        const std::vector<float> back = readBack(face, 32 * 32);
        EXPECT_NEAR(back[4 * 100] * 255.0f, 200, 1.0f) << face;
        EXPECT_NEAR(back[4 * 100 + 2] * 255.0f, 50, 1.0f) << face;
    }

    // A vertical cross 96 x 128: faces of 32, each of its own grey, the negative Z face
    // turned by 180 degrees.
    Bitmap cross;
    cross.setData(96, 128, 3, 8, nullptr, true);
    std::memset(cross.data, 0, size_t(cross.byteCount));
    // Column and row of each face in a grid of 3 x 4 cells of 32 pixels, listed in the order of
    // GL's face targets. Negative Z, for example, sits at {1, 3}, so its cell starts at x = 32, y
    // = 96.
    const int places[6][2] = {{2, 1}, {0, 1}, {1, 0}, {1, 2}, {1, 1}, {1, 3}}; // +X -X +Y -Y +Z -Z
    for (int f = 0; f < 6; ++f)
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                uint8_t* p = cross.data + size_t((places[f][1] * 32 + y) * 96 + places[f][0] * 32 + x) * 3;
                // Red runs 20, 50, ... 170. The steps of 30 are far beyond the tolerance of 0.5,
                // so two swapped faces cannot pass. The marker goes into green to leave the red
                // check undisturbed.
                p[0] = uint8_t(20 + 30 * f);
                p[1] = f == 5 && y == 0 && x == 0 ? 255 : 0; // a marker in the corner of -Z
            }
    GLHelperFuncs::init_cubemap_from_cross_image(cross, false, -1);
    for (int f = 0; f < 6; ++f) {
        const GLenum face = GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f);
        ASSERT_EQ(level0(face, GL_TEXTURE_WIDTH), 32) << f;
        const std::vector<float> back = readBack(face, 32 * 32);
        EXPECT_NEAR(back[4 * 33] * 255.0f, 20 + 30 * f, 0.5f) << f;
        // A half turn takes the first texel to the last, 32 * 32 - 1 = 1023. Checking both ends
        // tells the turn from a plain copy, and also from a mirroring along one axis.
        if (f == 5) {
            EXPECT_NEAR(back[1], 0.0f, 0.01f);                     // moved from the top left ...
            EXPECT_NEAR(back[4 * (32 * 32 - 1) + 1], 1.0f, 0.01f); // ... to the bottom right
        }
    }
}

TEST_F(GLHelperFuncsTest, ProgramTextIsCutAfterItsLimit)
{
    // The process id keeps test runs going on at the same time out of each other's files.
    const fs::path folder = fs::path(::testing::TempDir()) / ("glhelper-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string shader = "void main() { gl_Position = ftransform(); }\n";
    // Pads the shader with blanks up to `junkAt` and puts text there that cannot compile. `junkAt`
    // must not be less than the shader's length, or resize would cut the shader itself. The
    // temporary stream closes at the end of its statement, so the file is complete before it is
    // loaded. The path is returned without its ending, which the loader adds.
    const auto write = [&](const std::string& base, size_t junkAt) {
        std::string text = shader;
        text.resize(junkAt, ' ');
        text += "this is not a shader";
        std::ofstream((folder / (base + "_vertex.glsl")).string(), std::ios::binary) << text;
        return (folder / base).string();
    };
    struct Row {
        const char* name;
        size_t junkAt;
        bool loads;
    };
    // The junk is 20 characters long. Starting at the limit it is dropped entirely and the shader
    // compiles. Starting 20 earlier it ends exactly at the limit, is still read in full and breaks
    // the compilation, so the pair pins the limit from both sides.
    for (const Row r : {Row{"cut", GLHelperFuncs::kProgramTextLimit, true},
                        Row{"inside", GLHelperFuncs::kProgramTextLimit - 20, false}}) {
        glh::vertex_program assembler;
        glh::GPU_program glsl;
        EXPECT_EQ(GLHelperFuncs::load_vertex_program(write(r.name, r.junkAt), assembler, &glsl), r.loads) << r.name;
        // Holds for both rows: the program object is created even when its text does not compile.
        EXPECT_TRUE(glsl.created);
    }
    // Assembler-level programs from ".vp" files; GL's complaint is kept.
    std::ofstream((folder / "plain.vp").string()) << "!!ARBvp1.0\nMOV result.position, vertex.position;\nEND\n";
    std::ofstream((folder / "broken.vp").string()) << "!!ARBvp1.0\nNOT AN INSTRUCTION;\nEND\n";
    // A null GLSL program makes the loader take the ".vp" file, whereas a given one made it read
    // "_vertex.glsl" above.
    glh::vertex_program plain, broken;
    EXPECT_TRUE(GLHelperFuncs::load_vertex_program((folder / "plain").string(), plain, nullptr)) << plain.error;
    EXPECT_TRUE(plain.generated);
    EXPECT_FALSE(GLHelperFuncs::load_vertex_program((folder / "broken").string(), broken, nullptr));
    EXPECT_NE(broken.error[0], '\0');

    glh::vertex_program assembler;
    glh::GPU_program glsl;
    EXPECT_FALSE(GLHelperFuncs::load_vertex_program((folder / "absent").string(), assembler, &glsl));
    glh::fragment_program fragment;
    EXPECT_FALSE(GLHelperFuncs::load_fragment_program((folder / "absent").string(), fragment, &glsl));
    fs::remove_all(folder);
}

// A fragment shader's defines go right after its version line, wherever that stands (a
// comment may come before it), or open a text that has none: the shader compiles with them,
// and without them a shader that needs them does not.
TEST_F(GLHelperFuncsTest, FragmentShaderDefinesFollowTheVersionLine)
{
    const fs::path folder = fs::path(::testing::TempDir()) / ("glhelper-defines-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // SHADE is defined nowhere in the body, so the shader compiles only if the defines really
    // reach it.
    const std::string body = "void main() { gl_FragColor = vec4(SHADE); }\n";
    struct Row {
        const char* name;
        std::string text;
        const char* defines;
        bool loads;
    };
    // GLSL allows nothing but comments and white space before #version, so defines put at the very
    // top would break the first two rows. The second row also passes two defines, which must both
    // go in as whole lines.
    for (const Row& r : {Row{"version first", "#version 120\n" + body, "#define SHADE 0.5\n", true},
                         Row{"comment first", "// the shade is defined\n#version 120\n" + body,
                             "#define SHADE 0.5\n#define UNUSED 1\n", true},
                         Row{"no version", body, "#define SHADE 0.5\n", true},
                         Row{"no defines", "#version 120\n" + body, nullptr, false}}) {
        // Every row writes the same file again. Opening it for output empties it first, so nothing
        // of a longer earlier text remains.
        std::ofstream((folder / (std::string("shade") + "_fragment.glsl")).string(), std::ios::binary) << r.text;
        glh::fragment_program assembler;
        glh::GPU_program glsl;
        EXPECT_EQ(GLHelperFuncs::load_fragment_program((folder / "shade").string(), assembler, &glsl, r.defines),
                  r.loads)
            << r.name << ": " << glsl.infoLog;
    }
    fs::remove_all(folder);
}

namespace {

// A TIFF picture of one colour per pixel given by `value`(x, y, channel), 8 bits.
template <typename Value>
std::string writeTiff(const fs::path& path, int width, int height, int samples, Value value)
{
    Bitmap b;
    b.setData(width, height, samples, 8, nullptr, true);
    b.colorType = samples >= 3 ? Bitmap::kColorRGB : Bitmap::kColorGray;
    // Rows are addressed through rowBytes, so the picture comes out right even if a row is longer
    // than width * samples.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < samples; ++c)
                b.data[size_t(y) * size_t(b.rowBytes) + size_t(x) * size_t(samples) + size_t(c)] = value(x, y, c);
    // A failed write is reported with EXPECT because ASSERT returns without a value and cannot be
    // used in a function that returns one.
    EXPECT_TRUE(TIFFOutput(path.string()).writeBitmapToFile(b, 1, 72.0f, false)) << path;
    return path.string();
}

GLint parameter(GLenum target, GLenum what)
{
    // As in level0, a failing query leaves -1, which equals none of the GL constants compared with
    // it.
    GLint v = -1;
    glGetTexParameteriv(target, what, &v);
    return v;
}

} // namespace

TEST_F(GLHelperFuncsTest, CubeMapLoadsFromOneFileOrSixFaces)
{
    lumivane_test::TempDir dir;
    glBindTexture(GL_TEXTURE_CUBE_MAP, texture);

    // One file: twice as wide as tall is latitude-longitude, anything else a cross.
    const auto colour = [](int, int, int c) { return uint8_t(c == 0 ? 200 : c == 1 ? 100 : 50); };
    struct OneFile {
        const char* name;
        int width, height, face;
        bool mipmaps;
    };
    // 129 x 64 is not exactly twice as wide as tall but still has to be taken as
    // latitude-longitude, with faces of 32 from its height. Cut up as a cross it would give cells
    // 129 / 3 = 43 wide.
    for (const OneFile f : {OneFile{"latlong.tif", 128, 64, 32, false}, OneFile{"latlong1.tif", 129, 64, 32, true},
                            OneFile{"cross.tif", 96, 128, 32, false}}) {
        SCOPED_TRACE(f.name);
        const std::string path = writeTiff(dir.path() / f.name, f.width, f.height, 3, colour);
        ASSERT_TRUE(GLHelperFuncs::load_cubemap(path, f.mipmaps, -1));
        for (GLenum face = GL_TEXTURE_CUBE_MAP_POSITIVE_X; face <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z; ++face) {
            ASSERT_EQ(level0(face, GL_TEXTURE_WIDTH), f.face) << face;
            const std::vector<float> back = readBack(face, f.face * f.face);
            EXPECT_NEAR(back[4 * 40] * 255.0f, 200, 1.0f) << face;
            EXPECT_NEAR(back[4 * 40 + 1] * 255.0f, 100, 1.0f) << face;
        }
        // GL's default minifying filter reads mipmaps, and a texture without them would be
        // incomplete under it. So the filter has to follow the mipmap flag.
        EXPECT_EQ(parameter(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER),
                  f.mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
        EXPECT_EQ(parameter(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
        for (GLenum wrap : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R})
            EXPECT_EQ(parameter(GL_TEXTURE_CUBE_MAP, wrap), GL_CLAMP_TO_EDGE) << wrap;
    }

    // Six files "<base>_posx.tiff" ... "<base>_negz.tiff", each to its own face.
    const char* const suffixes[6] = {"_posx", "_negx", "_posy", "_negy", "_posz", "_negz"};
    const fs::path base = dir.path() / "sky";
    // The suffixes stand in the order of GL's face targets, so the index f picks the file, its red
    // value and the face it must end up on.
    for (int f = 0; f < 6; ++f)
        writeTiff(base.string() + suffixes[f] + ".tiff", 8, 8, 3, [f](int, int, int) { return uint8_t(20 + 30 * f); });
    ASSERT_TRUE(GLHelperFuncs::load_cubemap(base.string(), false, -1));
    for (int f = 0; f < 6; ++f) {
        const GLenum face = GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f);
        ASSERT_EQ(level0(face, GL_TEXTURE_WIDTH), 8) << suffixes[f];
        EXPECT_NEAR(readBack(face, 64)[4 * 9] * 255.0f, 20 + 30 * f, 0.5f) << suffixes[f];
    }
    // One face missing: refused.
    fs::remove(base.string() + "_negy.tiff");
    EXPECT_FALSE(GLHelperFuncs::load_cubemap(base.string(), false, -1));
    EXPECT_FALSE(GLHelperFuncs::load_cubemap((dir.path() / "nothing").string(), false, -1));
}

TEST_F(GLHelperFuncsTest, TextureMapWidensToFourSamplesAndSetsItsFilters)
{
    lumivane_test::TempDir dir;
    // Samples go into the first channels; added colour channels are 0 and alpha opaque.
    struct Row {
        int samples;
        GLenum target;
        bool mipmaps;
        float rgba[4];
    };
    const auto ramp = [](int, int, int c) { return uint8_t(40 + 50 * c); }; // 40, 90, 140, 190
    // The expected values are on the 0 to 255 scale. A single sample goes into red only and is not
    // spread over the colours: {40, 0, 0, 255}.
    for (const Row r :
         {Row{1, GL_TEXTURE_2D, false, {40, 0, 0, 255}}, Row{2, GL_TEXTURE_2D, true, {40, 90, 0, 255}},
          Row{3, GL_TEXTURE_2D, false, {40, 90, 140, 255}}, Row{4, GL_TEXTURE_2D, false, {40, 90, 140, 190}},
          Row{3, GL_TEXTURE_RECTANGLE_ARB, false, {40, 90, 140, 255}}}) {
        SCOPED_TRACE(std::to_string(r.samples) + " samples, target " + std::to_string(r.target));
        const std::string path =
            writeTiff(dir.path() / ("map" + std::to_string(r.samples) + ".tif"), 4, 4, r.samples, ramp);
        GLuint t = 0;
        // A texture name is tied to the target it is first bound to. The rows use both 2D and
        // rectangle targets, so each one makes its own name instead of sharing the fixture's.
        glGenTextures(1, &t);
        glBindTexture(r.target, t);
        // A new 2D texture repeats by default. Clamping set before the load and still found after
        // it shows that the loader does not touch the wrap mode.
        glTexParameteri(r.target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE); // left as it is
        ASSERT_TRUE(GLHelperFuncs::load_texmap(path, r.mipmaps, r.target));
        ASSERT_EQ(level0(r.target, GL_TEXTURE_WIDTH), 4);
        const std::vector<float> back = readBack(r.target, 16);
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(back[4 * 5 + c] * 255.0f, r.rgba[c], 1.0f) << "channel " << c;
        // The red component reports GL_FLOAT only for a floating-point format; an integer-scaled
        // one would report GL_UNSIGNED_NORMALIZED. This is checked for the rectangle target only.
        if (r.target != GL_TEXTURE_2D) { // half floats
            GLint type = 0;
            glGetTexLevelParameteriv(r.target, 0, GL_TEXTURE_RED_TYPE, &type);
            EXPECT_EQ(type, GL_FLOAT);
        }
        EXPECT_EQ(parameter(r.target, GL_TEXTURE_MIN_FILTER), r.mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
        EXPECT_EQ(parameter(r.target, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
        EXPECT_EQ(parameter(r.target, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
        glDeleteTextures(1, &t);
    }

    const std::string missing = (dir.path() / "missing.tif").string();
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(GLHelperFuncs::load_texmap(missing, false, GL_TEXTURE_2D));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Error loading image " + missing + "\n"),
              std::string::npos);
}

TEST_F(GLHelperFuncsTest, NormalAndIntensityMaps)
{
    lumivane_test::TempDir dir;
    glBindTexture(GL_TEXTURE_2D, texture);
    // A colour normal map is resampled to powers of two and repeats.
    const std::string rgb =
        writeTiff(dir.path() / "normals.tif", 100, 300, 3, [](int, int, int c) { return uint8_t(c == 2 ? 255 : 128); });
    // 100 x 300 comes out as 64 x 256, the same rounding down as in the power-of-two test.
    ASSERT_TRUE(GLHelperFuncs::load_normalmap(rgb, true));
    EXPECT_EQ(level0(GL_TEXTURE_2D, GL_TEXTURE_WIDTH), 64);
    EXPECT_EQ(level0(GL_TEXTURE_2D, GL_TEXTURE_HEIGHT), 256);
    EXPECT_EQ(parameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(parameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(parameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T), GL_REPEAT);

    // A flat height map (resampled to at least 64 on a side) gives normals straight up.
    const std::string height = writeTiff(dir.path() / "height.tif", 32, 32, 1, [](int, int, int) { return 77; });
    // Equal neighbours have no slope, so the normal is (0, 0, 1) whatever the constant height is.
    // Stored as n * 0.5 + 0.5, that reads back as 0.5 in red and 1.0 in blue.
    ASSERT_TRUE(GLHelperFuncs::load_normalmap(height, false));
    ASSERT_EQ(level0(GL_TEXTURE_2D, GL_TEXTURE_WIDTH), 64);
    const std::vector<float> up = readBack(GL_TEXTURE_2D, 64 * 64);
    EXPECT_NEAR(up[4 * 100 + 2], 1.0f, 0.02f);
    EXPECT_NEAR(up[4 * 100], 0.5f, 0.02f);

    const std::string two = writeTiff(dir.path() / "two.tif", 8, 8, 2, [](int, int, int) { return 9; });
    ::testing::internal::CaptureStderr();
    // Two channels are neither a height map, which has one, nor a colour normal map, which has
    // three. The load is refused with a message on stderr.
    EXPECT_FALSE(GLHelperFuncs::load_normalmap(two, false));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Unsupported number of channels in image " + two),
              std::string::npos);
    EXPECT_FALSE(GLHelperFuncs::load_normalmap((dir.path() / "absent.tif").string(), false));

    // Intensity maps filter linearly even with mipmaps, and clamp.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    // The wrap mode was set to repeat just before, so the clamping found below must come from this
    // call. Unlike the loaders above, it takes a bitmap in memory and not a path.
    ASSERT_TRUE(GLHelperFuncs::load_intensitymap(uniform(1, 8, false, 0.5f), 0, true));
    EXPECT_EQ(parameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(parameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(parameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(GLHelperFuncs::load_intensitymap(uniform(1, 12, false, 0.5f), 0, false));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find(
                  "*** GLHelperFuncs::load_intensitymap(): Problem creating texture. Abort.\n"),
              std::string::npos);
}
