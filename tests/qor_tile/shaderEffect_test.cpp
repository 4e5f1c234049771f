// Shader effects on an offscreen context, with small shader files of the tests' own.
#define GL_GLEXT_PROTOTYPES 1
#include "qor_tile/shaderEffect.h"
#include "support/glTestSupport.h"
#include "support/testSupport.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

struct EffectRow {
    const char* name;
    int id;
    const char* vertexFile;
    const char* fragmentFile;
    bool reportsMissing;
    std::vector<std::string> uniforms;
    std::function<std::unique_ptr<shaderEffectGLSL>()> make;
    // The effect's uniform locations in field order.
    std::function<std::vector<int32_t>(shaderEffectGLSL&)> locations;
};

template <class E>
std::function<std::unique_ptr<shaderEffectGLSL>()> maker()
{
    return [] { return std::make_unique<E>(); };
}

const std::vector<EffectRow>& effects()
{
    static const std::vector<EffectRow> rows = {
        {"cache",
         1,
         "cache2024_2.0.vp",
         "cache2024_fragment_2.0.glsl",
         false,
         {"gDecalScale", "gDecalOffset", "gModRect", "cacheMap", "modMap", "paperMap", "bitSpice", "whitePointScale"},
         maker<cacheEffect>(),
         [](shaderEffectGLSL& e) {
             auto& c = static_cast<cacheEffect&>(e);
             return std::vector<int32_t>{c.gDecalScale, c.gDecalOffset, c.gModRect, c.cacheMap,
                                         c.modMap,      c.paperMap,     c.bitSpice, c.whitePointScale};
         }},
        {"rgb",
         2,
         "rgb2024_2.0.vp",
         "rgb2024_fragment_2.0.glsl",
         true,
         {"gDecalScale", "gDecalOffset", "gModRect", "decalMap", "modMap", "paperMap", "XYZLUT", "RGB2RGBLUT",
          "CMYK2CMYKLUT", "XYZtoRGBmatrix", "channelSelector", "bitSpice", "XYZLutCellSize", "wantsTransferLUT",
          "wantsGamutCheck", "whitePointScale"},
         maker<rgbEffect>(),
         [](shaderEffectGLSL& e) {
             auto& c = static_cast<rgbEffect&>(e);
             return std::vector<int32_t>{c.gDecalScale,    c.gDecalOffset,     c.gModRect,        c.decalMap,
                                         c.modMap,         c.paperMap,         c.XYZLUT,          c.RGB2RGBLUT,
                                         c.CMYK2CMYKLUT,   c.XYZtoRGBmatrix,   c.channelSelector, c.bitSpice,
                                         c.XYZLutCellSize, c.wantsTransferLUT, c.wantsGamutCheck, c.whitePointScale};
         }},
        {"cmyk",
         3,
         "cmyk2024_2.0.vp",
         "cmyk2024_fragment_2.0.glsl",
         true,
         {"gDecalScale",
          "gDecalOffset",
          "gModRect",
          "decalMap",
          "modMap",
          "paperMap",
          "XYZLUT",
          "XYZLUTDefault",
          "RGB2RGBLUT",
          "CMYK2CMYKLUT",
          "XYZtoRGBmatrix",
          "channelSelector",
          "cmykChannelOpacity",
          "bitSpice",
          "XYZLutCellSize",
          "wantsTransferLUT",
          "wantsGamutCheck",
          "wantsTotalInkCoverageCheck",
          "maxTotalInkCoverage",
          "whitePointScale"},
         maker<cmykEffect>(),
         [](shaderEffectGLSL& e) {
             auto& c = static_cast<cmykEffect&>(e);
             return std::vector<int32_t>{c.gDecalScale,
                                         c.gDecalOffset,
                                         c.gModRect,
                                         c.decalMap,
                                         c.modMap,
                                         c.paperMap,
                                         c.XYZLUT,
                                         c.XYZLUTDefault,
                                         c.RGB2RGBLUT,
                                         c.CMYK2CMYKLUT,
                                         c.XYZtoRGBmatrix,
                                         c.channelSelector,
                                         c.cmykChannelOpacity,
                                         c.bitSpice,
                                         c.XYZLutCellSize,
                                         c.wantsTransferLUT,
                                         c.wantsGamutCheck,
                                         c.wantsTotalInkCoverageCheck,
                                         c.maxTotalInkCoverage,
                                         c.whitePointScale};
         }},
        {"spotColor",
         4,
         "spotcolor2024_2.0.vp",
         "spotcolor2024_fragment_2.0.glsl",
         true,
         {"gDecalScale",
          "gDecalOffset",
          "decalMap",
          "paperMap",
          "spotLUT",
          "spotLUTDefault",
          "spectralWeightsLUT",
          "CMYKSpectralLUT",
          "CMYKSpectralLUTDefault",
          "XYZLUT",
          "XYZLUTDefault",
          "RGB2RGBLUT",
          "CMYK2CMYKLUT",
          "Spot2SpotLUT",
          "normalizer",
          "XYZtoRGBmatrix",
          "decalHeight",
          "planeSkip",
          "spotSetIndex",
          "CMYKSpectralLUTCount",
          "cmykChannelOpacity",
          "spotChannelSelector",
          "spotChannelSelector2",
          "spotChannelOpacity",
          "spotChannelOpacity2",
          "CMYKChannelSelector",
          "wantsTransferLUT",
          "wantsSpotTransferLUT",
          "wantsGamutCheck",
          "wantsTotalInkCoverageCheck",
          "maxTotalInkCoverage",
          "whitePointScale"},
         maker<spotColorEffect>(),
         [](shaderEffectGLSL& e) {
             auto& c = static_cast<spotColorEffect&>(e);
             return std::vector<int32_t>{c.gDecalScale,
                                         c.gDecalOffset,
                                         c.decalMap,
                                         c.paperMap,
                                         c.spotLUT,
                                         c.spotLUTDefault,
                                         c.spectralWeightsLUT,
                                         c.CMYKSpectralLUT,
                                         c.CMYKSpectralLUTDefault,
                                         c.XYZLUT,
                                         c.XYZLUTDefault,
                                         c.RGB2RGBLUT,
                                         c.CMYK2CMYKLUT,
                                         c.Spot2SpotLUT,
                                         c.normalizer,
                                         c.XYZtoRGBmatrix,
                                         c.decalHeight,
                                         c.planeSkip,
                                         c.spotSetIndex,
                                         c.CMYKSpectralLUTCount,
                                         c.cmykChannelOpacity,
                                         c.spotChannelSelector,
                                         c.spotChannelSelector2,
                                         c.spotChannelOpacity,
                                         c.spotChannelOpacity2,
                                         c.CMYKChannelSelector,
                                         c.wantsTransferLUT,
                                         c.wantsSpotTransferLUT,
                                         c.wantsGamutCheck,
                                         c.wantsTotalInkCoverageCheck,
                                         c.maxTotalInkCoverage,
                                         c.whitePointScale};
         }},
        {"onechannel",
         5,
         "onechannel2024_2.0.vp",
         "onechannel2024_fragment_2.0.glsl",
         true,
         {"gDecalScale", "gDecalOffset", "gModRect", "paperMap", "decalMap", "modMap", "XYZLUT", "RGB2RGBLUT",
          "XYZtoRGBmatrix", "channelSelector", "bitSpice", "XYZLutCellSize", "wantsGamutCheck", "inversionWeight"},
         maker<onechannelEffect>(),
         [](shaderEffectGLSL& e) {
             auto& c = static_cast<onechannelEffect&>(e);
             return std::vector<int32_t>{c.gDecalScale,     c.gDecalOffset,    c.gModRect, c.paperMap,
                                         c.decalMap,        c.modMap,          c.XYZLUT,   c.RGB2RGBLUT,
                                         c.XYZtoRGBmatrix,  c.channelSelector, c.bitSpice, c.XYZLutCellSize,
                                         c.wantsGamutCheck, c.inversionWeight};
         }},
        {"compare",
         7,
         "compare2024_2.0.vp",
         "compare2024_fragment_2.0.glsl",
         false,
         {"gDecalScale", "gDecalOffset", "decalMap", "decalBMap", "mode", "color", "isInvertedColorSpace"},
         maker<compareEffect>(),
         [](shaderEffectGLSL& e) {
             auto& c = static_cast<compareEffect&>(e);
             return std::vector<int32_t>{c.gDecalScale, c.gDecalOffset,        c.decalMap, c.decalBMap, c.mode,
                                         c.color,       c.isInvertedColorSpace};
         }},
        {"fx",
         8,
         "fx2024.0.vp",
         "fx2024_fragment.glsl",
         true,
         {"modelviewCubemapTransform",
          "cubemapTransform",
          "gDecalScale",
          "gDecalOffset",
          "gTexScale",
          "gTexOffset",
          "normalMap",
          "fresnelLUT",
          "mirrorReflectionEnv",
          "diffuseEnv",
          "reflectionEnv",
          "decalMap",
          "decalMaskMap",
          "decalBumpMap",
          "spotColor",
          "spotGloss",
          "tuneParams",
          "bumpParams",
          "invert",
          "noGloss",
          "noSE",
          "SEcolor",
          "gloss",
          "glossDefinition",
          "glossTransparency",
          "fresnelMultiplier",
          "bumpScale",
          "bumpDefinition",
          "bitSpice",
          "numberOfLatLongsMinusOne",
          "latLongHeight"},
         maker<fxEffect>(),
         [](shaderEffectGLSL& e) {
             auto& c = static_cast<fxEffect&>(e);
             return std::vector<int32_t>{c.modelviewCubemapTransform,
                                         c.cubemapTransform,
                                         c.gDecalScale,
                                         c.gDecalOffset,
                                         c.gTexScale,
                                         c.gTexOffset,
                                         c.normalMap,
                                         c.fresnelLUT,
                                         c.mirrorReflectionEnv,
                                         c.diffuseEnv,
                                         c.reflectionEnv,
                                         c.decalMap,
                                         c.decalMaskMap,
                                         c.decalBumpMap,
                                         c.spotColor,
                                         c.spotGloss,
                                         c.tuneParams,
                                         c.bumpParams,
                                         c.invert,
                                         c.noGloss,
                                         c.noSE,
                                         c.SEcolor,
                                         c.gloss,
                                         c.glossDefinition,
                                         c.glossTransparency,
                                         c.fresnelMultiplier,
                                         c.bumpScale,
                                         c.bumpDefinition,
                                         c.bitSpice,
                                         c.numberOfLatLongsMinusOne,
                                         c.latLongHeight};
         }},
    };
    return rows;
}

const char* kVertexSource = "#version 120\n"
                            "attribute vec3 Position;\n"
                            "attribute vec2 TexCoord;\n"
                            "uniform mat4 gModelView;\n"
                            "uniform mat4 gProjection;\n"
                            "varying vec2 uv;\n"
                            "void main() {\n"
                            "  uv = TexCoord;\n"
                            "  gl_Position = gProjection * gModelView * vec4(Position, 1.0);\n"
                            "}\n";

// A fragment shader that uses every named uniform (unused ones would be dropped by the
// compiler) and paints opaque red.
std::string fragmentSource(const std::vector<std::string>& uniforms)
{
    std::string s = "#version 120\nvarying vec2 uv;\n";
    for (const auto& u : uniforms)
        s += "uniform float " + u + ";\n";
    s += "void main() {\n  float sum = uv.x + uv.y;\n";
    for (const auto& u : uniforms)
        s += "  sum += " + u + ";\n";
    // The uniforms read 0 and the texture coordinates stay within 0..2, so the branch
    // is never taken; it keeps every input alive.
    s += "  gl_FragColor = sum > 1.0e30 ? vec4(0.0) : vec4(1.0, 0.0, 0.0, 1.0);\n}\n";
    return s;
}

class ShaderEffectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!mContext.ok())
            LUMIVANE_SKIP_UNLESS_CI() << "no offscreen OpenGL: " << mContext.error();
        shaderEffect::mShadersPath = mDir.str();
    }
    void TearDown() override { shaderEffect::mShadersPath.clear(); }

    void writeFiles(const EffectRow& row, const std::vector<std::string>& uniforms,
                    const std::string& vertex = kVertexSource)
    {
        mDir.write(row.vertexFile, vertex);
        mDir.write(row.fragmentFile, fragmentSource(uniforms));
    }

    lumivane_test::EglOffscreenContext mContext{32, 32};
    lumivane_test::TempDir mDir;
};

TEST_F(ShaderEffectTest, EveryEffectLinksItsOwnFilesAndFindsItsUniforms)
{
    for (const EffectRow& row : effects()) {
        SCOPED_TRACE(row.name);
        writeFiles(row, row.uniforms);
        auto effect = row.make();
        testing::internal::CaptureStderr();
        const bool ok = effect->init();
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(ok) << err;
        EXPECT_EQ(effect->id(), row.id);
        EXPECT_NE(effect->program(), 0u);
        EXPECT_TRUE(effect->shaders().empty()); // deleted after linking
        EXPECT_NE(effect->positionIndex(), -1);
        EXPECT_NE(effect->texCoordIndex(), -1);
        const std::vector<int32_t> locations = row.locations(*effect);
        ASSERT_EQ(locations.size(), row.uniforms.size());
        for (size_t i = 0; i < locations.size(); ++i)
            EXPECT_EQ(locations[i], glGetUniformLocation(effect->program(), row.uniforms[i].c_str()))
                << row.uniforms[i];
        EXPECT_THAT(err, HasSubstr(std::string("reading Vertex Shader: ") + row.vertexFile));
        EXPECT_THAT(err, HasSubstr("finalized Shader OK"));
        EXPECT_THAT(err, Not(HasSubstr("Invalid param")));
    }
}

TEST_F(ShaderEffectTest, MissingUniformIsReportedByTheEffectsThatReportAndInitStillSucceeds)
{
    for (const EffectRow& row : effects()) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> fewer = row.uniforms;
        const std::string dropped = fewer.back();
        fewer.pop_back();
        writeFiles(row, fewer);
        auto effect = row.make();
        testing::internal::CaptureStderr();
        const bool ok = effect->init();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(ok) << err;
        EXPECT_EQ(row.locations(*effect).back(), -1);
        if (row.reportsMissing)
            EXPECT_THAT(err, HasSubstr("Invalid param " + dropped));
        else
            EXPECT_THAT(err, Not(HasSubstr("Invalid param")));
    }
}

TEST_F(ShaderEffectTest, MissingFilesFailInit)
{
    const EffectRow& row = effects()[1]; // rgb
    struct Case {
        const char* what;
        std::string shadersPath;
        bool writeVertex, writeFragment;
        std::string failedName;
    } cases[] = {
        {"no shaders folder set", "", false, false, row.vertexFile},
        {"vertex file missing", mDir.str(), false, true, row.vertexFile},
        {"fragment file missing", mDir.str(), true, false, row.fragmentFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(mDir.path() / row.vertexFile);
        std::filesystem::remove(mDir.path() / row.fragmentFile);
        if (c.writeVertex)
            mDir.write(row.vertexFile, kVertexSource);
        if (c.writeFragment)
            mDir.write(row.fragmentFile, fragmentSource(row.uniforms));
        shaderEffect::mShadersPath = c.shadersPath;
        auto effect = row.make();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(effect->init());
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_THAT(err, HasSubstr("FAILED reading Shader: " + c.failedName + "\n"));
        EXPECT_TRUE(effect->shaders().empty()); // no shader object made
    }
    EXPECT_EQ(shaderEffect::shaderPath("x.glsl"), mDir.str() + "/x.glsl");
}

TEST_F(ShaderEffectTest, VertexCompileErrorStopsBeforeTheFragmentShader)
{
    const EffectRow& row = effects()[2]; // cmyk
    writeFiles(row, row.uniforms, "#version 120\nvoid main() { this is not glsl }\n");
    auto effect = row.make();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(effect->init());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_THAT(err, HasSubstr(std::string("Error compiling '") + row.vertexFile + "'"));
    EXPECT_THAT(err, Not(HasSubstr(std::string("Error compiling '") + row.fragmentFile)));
    // Both objects exist and stay listed until destruction; the fragment one never compiled.
    ASSERT_EQ(effect->shaders().size(), 2u);
    GLint compiled = 1;
    glGetShaderiv(effect->shaders()[1], GL_COMPILE_STATUS, &compiled);
    EXPECT_EQ(compiled, GL_FALSE);
    const GLuint fragment = effect->shaders()[1];
    effect.reset();
    EXPECT_FALSE(glIsShader(fragment));
}

TEST_F(ShaderEffectTest, ProjectionArrivesTransposedAndModelViewNot)
{
    const EffectRow& row = effects()[0];
    writeFiles(row, row.uniforms);
    cacheEffect effect;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(effect.init()) << testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStderr();
    float m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = static_cast<float>(i + 1); // not symmetric
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(m);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(m);
    effect.enable();
    effect.setDefaultMV();
    const GLint mv = glGetUniformLocation(effect.program(), "gModelView");
    const GLint proj = glGetUniformLocation(effect.program(), "gProjection");
    float gotMV[16], gotProj[16];
    glGetUniformfv(effect.program(), mv, gotMV);
    glGetUniformfv(effect.program(), proj, gotProj);
    for (int col = 0; col < 4; ++col)
        for (int r = 0; r < 4; ++r) {
            EXPECT_EQ(gotMV[col * 4 + r], m[col * 4 + r]);
            EXPECT_EQ(gotProj[col * 4 + r], m[r * 4 + col]);
        }
    effect.disable();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

TEST_F(ShaderEffectTest, MeshDrawsQuadsThroughTheEffect)
{
    const EffectRow& row = effects()[5]; // compare
    writeFiles(row, row.uniforms);
    compareEffect effect;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(effect.init()) << testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStderr();

    meshEntry mesh;
    mesh.generateBuffers();
    mesh.positionIndex = effect.positionIndex();
    mesh.texCoordIndex = effect.texCoordIndex();
    // One quad over the left half of the frame buffer.
    mesh.init({{-1, -1, 0, 0, 0}, {0, -1, 0, 1, 0}, {0, 1, 0, 1, 1}, {-1, 1, 0, 0, 1}}, {0, 1, 2, 3});
    EXPECT_EQ(mesh.numIndices, 4);

    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    effect.enable();
    effect.setModelView(identity);
    effect.setProjection(identity);
    EXPECT_TRUE(mesh.render());
    effect.disable();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(lumivane_test::pixelNear(lumivane_test::readPixel(4, 16), {255, 0, 0, 255}, 1));
    EXPECT_TRUE(lumivane_test::pixelNear(lumivane_test::readPixel(28, 16), {0, 0, 255, 255}, 1));
    glDeleteBuffers(1, &mesh.vb);
    glDeleteBuffers(1, &mesh.ib);
}

} // namespace
