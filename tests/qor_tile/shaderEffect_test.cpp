// Shader effects on an offscreen context, with small shader files of the tests' own.
#define GL_GLEXT_PROTOTYPES 1
#include "qor_tile/shaderEffect.h"
#include "support/glTestSupport.h"
#include "support/testSupport.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <set>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// One row ties an effect class to what the tests expect of it: its id, the two file names it opens
// in the shaders folder, and whether it prints "Invalid param" for a uniform the program lacks.
// make builds a new effect per call, so no program or uniform location carries over from one step
// to the next.
struct EffectRow {
    const char* name;
    int id;
    const char* vertexFile;
    const char* fragmentFile;
    bool reportsMissing;
    std::function<std::unique_ptr<shaderEffectGLSL>()> make;
};

// The returned unique_ptr<E> converts to a unique_ptr of the base, which lets effects of different
// classes sit in one table. It passes no constructor argument, so the row that needs one writes
// its own lambda.
template <class E>
std::function<std::unique_ptr<shaderEffectGLSL>()> maker()
{
    return [] { return std::make_unique<E>(); };
}

const std::vector<EffectRow>& effects()
{
    // Built on the first call and shared afterwards. Tests pick rows by position (0 cache, 1 rgb,
    // 2 cmyk, 5 compare), so a new row belongs at the end. The last row opens the same two files
    // as the cmyk row and differs from it in id and constructor argument.
    static const std::vector<EffectRow> rows = {
        {"cache", 1, "cache2024_2.0.vp", "cache2024_fragment_2.0.glsl", false, maker<cacheEffect>()},
        {"rgb", 2, "rgb2024_2.0.vp", "rgb2024_fragment_2.0.glsl", true, maker<rgbEffect>()},
        {"cmyk", 3, "cmyk2024_2.0.vp", "cmyk2024_fragment_2.0.glsl", true, maker<cmykEffect>()},
        {"spotColor", 4, "spotcolor2024_2.0.vp", "spotcolor2024_fragment_2.0.glsl", true, maker<spotColorEffect>()},
        {"onechannel", 5, "onechannel2024_2.0.vp", "onechannel2024_fragment_2.0.glsl", true, maker<onechannelEffect>()},
        {"compare", 7, "compare2024_2.0.vp", "compare2024_fragment_2.0.glsl", false, maker<compareEffect>()},
        {"fx", 8, "fx2024.0.vp", "fx2024_fragment.glsl", true, maker<fxEffect>()},
        {"cmyk counting hidden spots", 9, "cmyk2024_2.0.vp", "cmyk2024_fragment_2.0.glsl", true,
         [] { return std::make_unique<cmykEffect>(true); }},
    };
    return rows;
}

// Both attributes and both matrices feed an output, so the linker keeps them active. An attribute
// that fed nothing could be dropped, and the checks that its index is not -1 would fail.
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
    // For {"a"} the text gains "uniform float a;" and "sum += a;". An empty list gives a valid
    // program with no uniforms here. All are declared float whatever the effect takes them for,
    // since a lookup goes by name and not by type.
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

// Each test gets its own 32 x 32 context and its own folder. Both are members, so they exist
// before SetUp runs and outlast the effects a test creates in its body.
class ShaderEffectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!mContext.ok())
            LUMIVANE_SKIP_UNLESS_CI() << "no offscreen OpenGL: " << mContext.error();
        // The path is a static member shared by all effects in the process. TearDown clears it, or
        // a later test would look into a folder that belonged to this one.
        shaderEffect::mShadersPath = mDir.str();
    }
    void TearDown() override { shaderEffect::mShadersPath.clear(); }

    // Replaces the row's pair of files, so a test can call it again to change what the next init()
    // reads. The vertex argument is there for a source that must not compile.
    void writeFiles(const EffectRow& row, const std::vector<std::string>& uniforms,
                    const std::string& vertex = kVertexSource)
    {
        mDir.write(row.vertexFile, vertex);
        mDir.write(row.fragmentFile, fragmentSource(uniforms));
    }

    // The names of the uniforms the effect looks up, as it looks them up in a program that
    // has none of them.
    std::vector<std::string> uniformNames(const EffectRow& row)
    {
        // Links a program without uniforms just to learn the names from uniforms(). It leaves that
        // bare pair of files on disk, so a caller has to write the files again before it makes the
        // effect it wants to check.
        writeFiles(row, {});
        auto effect = row.make();
        // Reporting effects print a line per missing uniform here, which is expected and kept out
        // of the log. Google Test allows one stderr capture at a time, so this one must be closed
        // before the caller opens its own.
        testing::internal::CaptureStderr();
        EXPECT_TRUE(effect->init()) << testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStderr();
        std::vector<std::string> names;
        for (const auto& uniform : effect->uniforms())
            names.push_back(uniform.name);
        return names;
    }
    // The locations the effect's fields keep, in field order.
    static std::vector<int32_t> locations(const shaderEffectGLSL& effect)
    {
        // uniform.location points at a field inside the effect. Copying the values out gives a
        // list in the order of uniforms(), so index i here belongs to name i there.
        std::vector<int32_t> out;
        for (const auto& uniform : effect.uniforms())
            out.push_back(*uniform.location);
        return out;
    }

    lumivane_test::EglOffscreenContext mContext{32, 32};
    lumivane_test::TempDir mDir;
};

TEST_F(ShaderEffectTest, EveryEffectLinksItsOwnFilesAndFindsItsUniforms)
{
    for (const EffectRow& row : effects()) {
        SCOPED_TRACE(row.name);
        const std::vector<std::string> uniforms = uniformNames(row);
        writeFiles(row, uniforms);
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
        // Every uniform kept in a field of its own, at the location the program gives its name.
        const std::vector<int32_t> kept = locations(*effect);
        // Fatal on a mismatch, because the loop below uses one index for both lists.
        ASSERT_EQ(kept.size(), uniforms.size());
        // Holds field addresses, not locations. If two names were tied to the same field, the
        // second insert would report false; the later lookup would have overwritten the earlier
        // location.
        std::set<const int32_t*> fields;
        for (size_t i = 0; i < kept.size(); ++i) {
            EXPECT_NE(kept[i], -1) << uniforms[i];
            EXPECT_EQ(kept[i], glGetUniformLocation(effect->program(), uniforms[i].c_str())) << uniforms[i];
            EXPECT_TRUE(fields.insert(effect->uniforms()[i].location).second) << uniforms[i] << " shares a field";
        }
        EXPECT_THAT(err, HasSubstr(std::string("reading Vertex Shader: ") + row.vertexFile));
        EXPECT_THAT(err, HasSubstr("finalized Shader OK"));
        EXPECT_THAT(err, Not(HasSubstr("Invalid param")));
    }
}

TEST_F(ShaderEffectTest, MissingUniformIsReportedByTheEffectsThatReportAndInitStillSucceeds)
{
    for (const EffectRow& row : effects()) {
        SCOPED_TRACE(row.name);
        // Drops the last name: from {a, b, c} the shader declares a and b. As locations() keeps
        // the same order, the dropped one is its last entry.
        std::vector<std::string> fewer = uniformNames(row);
        const std::string dropped = fewer.back();
        fewer.pop_back();
        writeFiles(row, fewer);
        auto effect = row.make();
        testing::internal::CaptureStderr();
        const bool ok = effect->init();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(ok) << err;
        // OpenGL answers -1 for a name the program does not have and ignores values set at
        // location -1. The effect can therefore go on working without that uniform.
        EXPECT_EQ(locations(*effect).back(), -1);
        if (row.reportsMissing)
            EXPECT_THAT(err, HasSubstr("Invalid param " + dropped));
        else
            EXPECT_THAT(err, Not(HasSubstr("Invalid param")));
    }
}

// The tile programs the build lays out declare every uniform their effect looks up, under
// its name (a uniform the program does not use may still be dropped by the compiler, and
// its location is then -1).
TEST_F(ShaderEffectTest, TheShippedTileProgramsDeclareEveryUniformTheirEffectLooksUp)
{
    const std::filesystem::path shipped = lumivane_test::binDir().parent_path() / "resources" / "TileEngine";
    shaderEffect::mShadersPath = shipped.string();
    // Matches a type word, a name and an optional array size: "uniform sampler2D tex[4];" yields
    // "tex". It does not match two names in one declaration or a precision word before the type.
    // It searches plain text, so a declaration inside a comment counts too.
    const std::regex declaration(R"(\buniform\s+\w+\s+(\w+)\s*(\[[^\]]*\])?\s*;)");
    for (const EffectRow& row : effects()) {
        if (row.id == 8)
            continue; // the 3-D preview's program, not a tile program
        SCOPED_TRACE(row.name);
        // Names from both files go into one set, since a uniform may be declared in either stage
        // of the program.
        std::set<std::string> declared;
        for (const char* file : {row.vertexFile, row.fragmentFile}) {
            const std::string source = lumivane_test::readFile(shipped / file);
            ASSERT_FALSE(source.empty()) << shipped / file;
            for (std::sregex_iterator m(source.begin(), source.end(), declaration), end; m != end; ++m)
                declared.insert((*m)[1]);
        }
        auto effect = row.make();
        testing::internal::CaptureStderr();
        const bool ok = effect->init();
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(ok) << err;
        ASSERT_FALSE(effect->uniforms().empty());
        for (const auto& uniform : effect->uniforms()) {
            EXPECT_EQ(declared.count(uniform.name), 1u) << uniform.name << " is not declared in " << row.fragmentFile;
            // Compares with the program's own answer instead of asking for a location other than
            // -1. For a uniform the compiler dropped both sides are -1, and the check holds.
            EXPECT_EQ(*uniform.location, glGetUniformLocation(effect->program(), uniform.name)) << uniform.name;
        }
    }
}

TEST_F(ShaderEffectTest, MissingFilesFailInit)
{
    const EffectRow& row = effects()[1]; // rgb
    // Each case starts with neither file and writes the ones it flags. In the first case both are
    // unavailable and the vertex file is the one reported, because it is read first.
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
        // Removing a file that is not there is no error for std::filesystem::remove, so the first
        // round needs no check.
        std::filesystem::remove(mDir.path() / row.vertexFile);
        std::filesystem::remove(mDir.path() / row.fragmentFile);
        if (c.writeVertex)
            mDir.write(row.vertexFile, kVertexSource);
        if (c.writeFragment)
            mDir.write(row.fragmentFile, fragmentSource({}));
        shaderEffect::mShadersPath = c.shadersPath;
        auto effect = row.make();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(effect->init());
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_THAT(err, HasSubstr("FAILED reading Shader: " + c.failedName + "\n"));
        EXPECT_TRUE(effect->shaders().empty()); // no shader object made
    }
    // Relies on the last case above having set the path back to the test folder.
    EXPECT_EQ(shaderEffect::shaderPath("x.glsl"), mDir.str() + "/x.glsl");
}

TEST_F(ShaderEffectTest, VertexCompileErrorStopsBeforeTheFragmentShader)
{
    const EffectRow& row = effects()[2]; // cmyk
    writeFiles(row, {}, "#version 120\nvoid main() { this is not glsl }\n");
    auto effect = row.make();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(effect->init());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_THAT(err, HasSubstr(std::string("Error compiling '") + row.vertexFile + "'"));
    EXPECT_THAT(err, Not(HasSubstr(std::string("Error compiling '") + row.fragmentFile)));
    // Both objects exist and stay listed until destruction; the fragment one never compiled.
    ASSERT_EQ(effect->shaders().size(), 2u);
    // Starts at 1 so that a query that wrote nothing could not pass for GL_FALSE.
    GLint compiled = 1;
    glGetShaderiv(effect->shaders()[1], GL_COMPILE_STATUS, &compiled);
    EXPECT_EQ(compiled, GL_FALSE);
    // The name is copied first because the list goes away with the effect. Afterwards glIsShader
    // shows that the destructor deleted the object.
    const GLuint fragment = effect->shaders()[1];
    effect.reset();
    EXPECT_FALSE(glIsShader(fragment));
}

TEST_F(ShaderEffectTest, ProjectionArrivesTransposedAndModelViewNot)
{
    const EffectRow& row = effects()[0];
    writeFiles(row, uniformNames(row));
    cacheEffect effect;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(effect.init()) << testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStderr();
    // With the values 1 to 16 a transposed matrix is easy to tell from a plain one: element 1 is 2
    // as loaded and 5 when transposed.
    float m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = static_cast<float>(i + 1); // not symmetric
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(m);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(m);
    // The effect's program has to be current before its uniforms are set. The matrices are loaded
    // beforehand because setDefaultMV takes no argument and picks them up from OpenGL's matrix
    // state.
    effect.enable();
    effect.setDefaultMV();
    const GLint mv = glGetUniformLocation(effect.program(), "gModelView");
    const GLint proj = glGetUniformLocation(effect.program(), "gProjection");
    float gotMV[16], gotProj[16];
    glGetUniformfv(effect.program(), mv, gotMV);
    glGetUniformfv(effect.program(), proj, gotProj);
    for (int col = 0; col < 4; ++col)
        for (int r = 0; r < 4; ++r) {
            // Both arrays are indexed column by column. For col 0, r 1 the model view must give
            // m[1] = 2 and the projection m[4] = 5.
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
    writeFiles(row, uniformNames(row));
    compareEffect effect;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(effect.init()) << testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStderr();

    meshEntry mesh;
    mesh.generateBuffers();
    // The program decides the attribute locations when it links, so the mesh can take them only
    // after init() has succeeded.
    mesh.positionIndex = effect.positionIndex();
    mesh.texCoordIndex = effect.texCoordIndex();
    // One quad over the left half of the frame buffer.
    mesh.init({{-1, -1, 0, 0, 0}, {0, -1, 0, 1, 0}, {0, 1, 0, 1, 1}, {-1, 1, 0, 0, 1}}, {0, 1, 2, 3});
    EXPECT_EQ(mesh.numIndices, 4);

    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // With both matrices as identity the vertex positions are clip coordinates. The quad from x =
    // -1 to 0 then covers pixel columns 0 to 15 of the 32.
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    effect.enable();
    effect.setModelView(identity);
    effect.setProjection(identity);
    EXPECT_TRUE(mesh.render());
    effect.disable();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // Column 4 lies inside the quad and must have the fragment shader's red; column 28 lies
    // outside and must keep the blue of the clear.
    EXPECT_TRUE(lumivane_test::pixelNear(lumivane_test::readPixel(4, 16), {255, 0, 0, 255}, 1));
    EXPECT_TRUE(lumivane_test::pixelNear(lumivane_test::readPixel(28, 16), {0, 0, 255, 255}, 1));
    // The test deletes the mesh's two buffers itself, while the context still exists.
    glDeleteBuffers(1, &mesh.vb);
    glDeleteBuffers(1, &mesh.ib);
}

} // namespace
