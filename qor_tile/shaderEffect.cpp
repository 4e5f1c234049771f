// GLSL programs of the tile drawing modes and the 3-D preview, and tile meshes.
#define GL_GLEXT_PROTOTYPES 1
#include "qor_tile/shaderEffect.h"

#include "foundation/ApplicationServices.h"
#include "foundation/logz.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstddef>
#include <cstdio>
#include <utility>

// Builds GLSL programs from source files in one folder and draws tile quads from buffer objects. A
// concrete effect's init() passes its two file names to initWithFiles, which creates the program,
// compiles and attaches both sources, links them and then looks up attribute and uniform locations
// through the virtual getDefaultLocations. The effect must be enabled before matrices or uniforms
// are uploaded, since GL writes them to the program in use. meshEntry is separate from the
// effects: it draws with whatever program is enabled, through the attribute indices stored in it.
std::string shaderEffect::mShadersPath;

// Uniforms that a program lacks; compile errors.
logz gllogs("GLSL", "", true, "", 0);
// Visible in this file alone, unlike gllogs. Compile failures go here, while link and validation
// failures go to stderr.
static logz gShaderLog("Shader", "", true, "", 0);

// With the folder "/res/shaders", "a.glsl" becomes "/res/shaders/a.glsl". An empty folder gives
// "/a.glsl", a path from the file system root, so the folder must be set before an effect is set
// up.
std::string shaderEffect::shaderPath(const std::string& fileName) { return mShadersPath + "/" + fileName; }

// GL numbers its unit names consecutively, so unit 3 gives GL_TEXTURE3. The unit stays active
// afterwards, and later binds go to it.
void shaderEffect::selectUnit(int unit) { glActiveTexture(GL_TEXTURE0 + unit); }

// The filter is stored in the texture object bound to the active unit, so the unit must be
// selected and the texture bound before this is called. The minification filter is left as it is.
void shaderEffect::enableTargetFilter(unsigned target, bool linear)
{
    glEnable(target);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
}

void shaderEffect::setTexture(int unit, unsigned textureName, bool linear)
{
    selectUnit(unit);
    glBindTexture(GL_TEXTURE_RECTANGLE, textureName);
    enableTargetFilter(GL_TEXTURE_RECTANGLE, linear);
}

void shaderEffect::setDefaultMV()
{
    // One array serves both matrices because the upload in setModelView copies the values before
    // the array is filled again. The program must already be in use.
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    setModelView(m);
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    setProjection(m);
}

// Needs the GL context current if anything was created. After a successful finalize() the shader
// list is empty; after a failed compile or link it still holds the shader objects, which are
// released here.
shaderEffectGLSL::~shaderEffectGLSL()
{
    for (unsigned shader : mShaders)
        glDeleteShader(shader);
    mShaders.clear();
    if (mProgram != 0) {
        glDeleteProgram(mProgram);
        mProgram = 0;
    }
}

bool shaderEffectGLSL::init()
{
    (void)glGetString(GL_VERSION);
    // The object keeps a single program name. addShader and addShaders come here only while that
    // name is 0, so adding several shaders fills the same program.
    mProgram = glCreateProgram();
    if (mProgram == 0) {
        std::fprintf(stderr, "Error creating shader program\n");
        return false;
    }
    return true;
}

void shaderEffectGLSL::enable() { glUseProgram(mProgram); }

void shaderEffectGLSL::disable() { glUseProgram(0); }

// Locations exist only in a linked program, so this runs after finalize(). GL also answers -1 for
// a name that is declared but not used by the program, so false does not have to mean a misspelt
// name.
bool shaderEffectGLSL::getDefaultLocations()
{
    mPositionLocation = glGetAttribLocation(mProgram, "Position");
    mTexCoordLocation = glGetAttribLocation(mProgram, "TexCoord");
    mModelViewLocation = glGetUniformLocation(mProgram, "gModelView");
    mProjectionLocation = glGetUniformLocation(mProgram, "gProjection");
    return mPositionLocation != -1 && mTexCoordLocation != -1 && mModelViewLocation != -1 && mProjectionLocation != -1;
}

bool shaderEffectGLSL::compileAndAttach(unsigned shader, const std::string& source, const std::string& fileName)
{
    // The length is passed explicitly, so GL does not search for a terminating zero. GL copies the
    // text during glShaderSource, so the string may go away afterwards.
    const GLchar* text = source.c_str();
    const GLint length = static_cast<GLint>(source.size());
    glShaderSource(shader, 1, &text, &length);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    // A shader that fails here is not attached, but the callers have already listed it in
    // mShaders, so the destructor still deletes it.
    if (!ok) {
        // The limit of 999 includes the terminating zero, so a longer log is cut to 998
        // characters.
        GLchar log[1000] = {0};
        glGetShaderInfoLog(shader, 999, nullptr, log);
        gShaderLog.printf("Error compiling '%s': '%s'\n", fileName.c_str(), log);
        return false;
    }
    glAttachShader(mProgram, shader);
    return true;
}

// Adds one shader from its file as it stands: mFragmentDefines is applied only by addShaders.
bool shaderEffectGLSL::addShader(unsigned type, const std::string& fileName)
{
    // The qualified call matters. A plain init() would reach the concrete effect's override, which
    // runs the whole set-up again from within this step.
    if (mProgram == 0 && !shaderEffectGLSL::init())
        return false;
    std::fprintf(stderr, "adding Shader: %s\n", fileName.c_str());
    std::string source;
    // The file is read before the shader object is created, so a missing file leaves no GL object
    // behind.
    if (!ApplicationServices::readTextFile(shaderPath(fileName).c_str(), source)) {
        std::fprintf(stderr, "FAILED adding Shader: %s\n", fileName.c_str());
        return false;
    }
    const GLuint shader = glCreateShader(type);
    if (shader == 0) {
        std::fprintf(stderr, "Error creating shader type %d\n", static_cast<int>(type));
        return false;
    }
    // Listed before compiling, so that a compile error does not lose the name.
    mShaders.push_back(shader);
    return compileAndAttach(shader, source, fileName);
}

bool shaderEffectGLSL::addShaders(const std::string& vertexFile, const std::string& fragmentFile)
{
    if (mProgram == 0 && !shaderEffectGLSL::init())
        return false;
    std::fprintf(stderr, "reading Vertex Shader: %s\n", vertexFile.c_str());
    std::string vertexSource, fragmentSource;
    // Both files are read before either shader object is created, so an unreadable file ends the
    // set-up with only the program made.
    if (!ApplicationServices::readTextFile(shaderPath(vertexFile).c_str(), vertexSource)) {
        std::fprintf(stderr, "FAILED reading Shader: %s\n", vertexFile.c_str());
        return false;
    }
    std::fprintf(stderr, "reading Fragment Shader: %s\n", fragmentFile.c_str());
    if (!ApplicationServices::readTextFile(shaderPath(fragmentFile).c_str(), fragmentSource)) {
        std::fprintf(stderr, "FAILED reading Shader: %s\n", fragmentFile.c_str());
        return false;
    }
    if (!mFragmentDefines.empty()) {
        // GLSL wants "#version" ahead of other code, so the defines go in just after that line.
        // With "#version 120\n" the line end is at index 12 and the text is inserted at 13. rfind
        // with position 0 tests only the start of the source; without a leading "#version" the
        // defines go to the very front. Line numbers in the compile log then count the inserted
        // lines too.
        const size_t lineEnd = fragmentSource.rfind("#version", 0) == 0 ? fragmentSource.find('\n') : std::string::npos;
        fragmentSource.insert(lineEnd == std::string::npos ? 0 : lineEnd + 1, mFragmentDefines);
    }
    const GLuint vertex = glCreateShader(GL_VERTEX_SHADER);
    if (vertex == 0) {
        std::fprintf(stderr, "Error creating shader type %d\n", GL_VERTEX_SHADER);
        return false;
    }
    const GLuint fragment = glCreateShader(GL_FRAGMENT_SHADER);
    if (fragment == 0) {
        // The vertex shader is not in mShaders yet, so the destructor would not find it; it has to
        // be deleted here.
        glDeleteShader(vertex);
        std::fprintf(stderr, "Error creating shader type %d\n", GL_FRAGMENT_SHADER);
        return false;
    }
    mShaders.push_back(vertex);
    mShaders.push_back(fragment);
    if (!compileAndAttach(vertex, vertexSource, vertexFile))
        return false;
    return compileAndAttach(fragment, fragmentSource, fragmentFile);
}

// Call it once the shaders are attached and before looking up locations. When linking fails, the
// shader objects stay listed for the destructor.
bool shaderEffectGLSL::finalize()
{
    glLinkProgram(mProgram);
    GLint ok = 0;
    glGetProgramiv(mProgram, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLchar log[1024] = {0};
        glGetProgramInfoLog(mProgram, sizeof log, nullptr, log);
        std::fprintf(stderr, "Error linking shader program: '%s'\n", log);
        return false;
    }
    // Deleting an attached shader only marks it; GL frees it together with the program, so the
    // linked program goes on working.
    for (unsigned shader : mShaders)
        glDeleteShader(shader);
    mShaders.clear();
    // The GL error flag also holds errors raised before this method was entered, so false can come
    // from an earlier call. The program is already linked and the shader list emptied at this
    // point.
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        std::fprintf(stderr, "OpenGL error in %s:%d: 0x%x\n", __FILE__, __LINE__, error);
        return false;
    }
    std::fprintf(stderr, "finalized Shader OK\n");
    return true;
}

// GL validates against its current state, so the answer means most just before a draw, with
// textures and uniforms set. The validation outcome goes to stderr; the returned value reports the
// GL error flag.
bool shaderEffectGLSL::validate()
{
    glValidateProgram(mProgram);
    GLint ok = 0;
    glGetProgramiv(mProgram, GL_VALIDATE_STATUS, &ok);
    if (!ok) {
        GLchar log[1024] = {0};
        glGetProgramInfoLog(mProgram, sizeof log, nullptr, log);
        std::fprintf(stderr, "Invalid shader program: '%s'\n", log);
    }
    return glGetError() == GL_NO_ERROR;
}

void shaderEffectGLSL::setModelView(const float matrix[16])
{
    glUniformMatrix4fv(mModelViewLocation, 1, GL_FALSE, matrix);
}

void shaderEffectGLSL::setProjection(const float matrix[16])
{
    // GL_TRUE makes GL read the array row by row. Element 14, which is row 2, column 3 in GL's own
    // column order, arrives as row 3, column 2. Passing GL_FALSE here would break shaders written
    // for the transposed matrix.
    glUniformMatrix4fv(mProjectionLocation, 1, GL_TRUE, matrix);
}

// The order is fixed: sources need a program to attach to, and locations need a linked one. The
// last step is a virtual call and so reaches the concrete effect's lookup. After a failure,
// whatever was created stays with the object until its destructor.
bool shaderEffectGLSL::initWithFiles(const char* vertexFile, const char* fragmentFile)
{
    if (!shaderEffectGLSL::init())
        return false;
    if (!addShaders(vertexFile, fragmentFile))
        return false;
    if (!finalize())
        return false;
    // Missing locations are reported, not fatal: uploads to -1 are ignored by GL.
    getDefaultLocations();
    return true;
}

void shaderEffectGLSL::lookUpUniforms(std::vector<uniformField> uniforms, bool report)
{
    mUniforms = std::move(uniforms);
    // Walks the member, as the parameter has been moved from. The stored pointers lead into the
    // effect object itself, which is why effects must not be copied.
    for (const uniformField& uniform : mUniforms) {
        *uniform.location = glGetUniformLocation(mProgram, uniform.name);
        if (report && *uniform.location == -1)
            gllogs.printfRed("Invalid param %s\n", uniform.name);
    }
}

// ---- the concrete effects ----

// Each field is named as the uniform whose location it keeps.
#define UNIFORM(field) (uniformField{#field, &field})

bool cacheEffect::init() { return initWithFiles("cache2024_2.0.vp", "cache2024_fragment_2.0.glsl"); }

bool cacheEffect::getDefaultLocations()
{
    shaderEffectGLSL::getDefaultLocations();
    // UNIFORM(gModRect) becomes uniformField{"gModRect", &gModRect}, so a field and its uniform in
    // the shader source must be renamed together. Names missing from this program are not logged.
    lookUpUniforms({UNIFORM(gDecalScale), UNIFORM(gDecalOffset), UNIFORM(gModRect), UNIFORM(cacheMap), UNIFORM(modMap),
                    UNIFORM(paperMap), UNIFORM(bitSpice), UNIFORM(whitePointScale)},
                   false);
    return true;
}

bool rgbEffect::init() { return initWithFiles("rgb2024_2.0.vp", "rgb2024_fragment_2.0.glsl"); }

bool rgbEffect::getDefaultLocations()
{
    // The base version fills the four common locations. Its result is dropped, so a missing one
    // does not stop the set-up.
    shaderEffectGLSL::getDefaultLocations();
    lookUpUniforms({UNIFORM(gDecalScale), UNIFORM(gDecalOffset), UNIFORM(gModRect), UNIFORM(decalMap), UNIFORM(modMap),
                    UNIFORM(paperMap), UNIFORM(XYZLUT), UNIFORM(RGB2RGBLUT), UNIFORM(CMYK2CMYKLUT),
                    UNIFORM(XYZtoRGBmatrix), UNIFORM(channelSelector), UNIFORM(bitSpice), UNIFORM(XYZLutCellSize),
                    UNIFORM(wantsTransferLUT), UNIFORM(wantsGamutCheck), UNIFORM(whitePointScale)},
                   true);
    return true;
}

// The define has to be in place before init(), because addShaders inserts it while building the
// fragment source.
cmykEffect::cmykEffect(bool countsSpotPlanes) : mCountsSpotPlanes(countsSpotPlanes)
{
    if (countsSpotPlanes)
        mFragmentDefines = "#define COUNTS_SPOT_PLANES\n";
}

// Both variants load the same two files; the define alone tells them apart.
bool cmykEffect::init() { return initWithFiles("cmyk2024_2.0.vp", "cmyk2024_fragment_2.0.glsl"); }

bool cmykEffect::getDefaultLocations()
{
    shaderEffectGLSL::getDefaultLocations();
    std::vector<uniformField> fields = {UNIFORM(gDecalScale),
                                        UNIFORM(gDecalOffset),
                                        UNIFORM(gModRect),
                                        UNIFORM(decalMap),
                                        UNIFORM(modMap),
                                        UNIFORM(paperMap),
                                        UNIFORM(XYZLUT),
                                        UNIFORM(XYZLUTDefault),
                                        UNIFORM(RGB2RGBLUT),
                                        UNIFORM(CMYK2CMYKLUT),
                                        UNIFORM(XYZtoRGBmatrix),
                                        UNIFORM(channelSelector),
                                        UNIFORM(cmykChannelOpacity),
                                        UNIFORM(bitSpice),
                                        UNIFORM(XYZLutCellSize),
                                        UNIFORM(wantsTransferLUT),
                                        UNIFORM(wantsGamutCheck),
                                        UNIFORM(wantsTotalInkCoverageCheck),
                                        UNIFORM(maxTotalInkCoverage),
                                        UNIFORM(whitePointScale)};
    // Looked up only for the variant. In the plain program both fields stay -1, which GL ignores
    // on upload, and no "Invalid param" is logged for them.
    if (mCountsSpotPlanes) {
        fields.push_back(UNIFORM(decalChannelCount));
        fields.push_back(UNIFORM(decalHeight));
    }
    lookUpUniforms(std::move(fields), true);
    return true;
}

bool spotColorEffect::init() { return initWithFiles("spotcolor2024_2.0.vp", "spotcolor2024_fragment_2.0.glsl"); }

bool spotColorEffect::getDefaultLocations()
{
    shaderEffectGLSL::getDefaultLocations();
    // This effect has no gModRect, modMap or bitSpice field, so drawing code shared with the CMYK
    // or RGB effect must not count on them.
    lookUpUniforms({UNIFORM(gDecalScale),
                    UNIFORM(gDecalOffset),
                    UNIFORM(decalMap),
                    UNIFORM(paperMap),
                    UNIFORM(spotLUT),
                    UNIFORM(spotLUTDefault),
                    UNIFORM(spectralWeightsLUT),
                    UNIFORM(CMYKSpectralLUT),
                    UNIFORM(CMYKSpectralLUTDefault),
                    UNIFORM(XYZLUT),
                    UNIFORM(XYZLUTDefault),
                    UNIFORM(RGB2RGBLUT),
                    UNIFORM(CMYK2CMYKLUT),
                    UNIFORM(Spot2SpotLUT),
                    UNIFORM(normalizer),
                    UNIFORM(XYZtoRGBmatrix),
                    UNIFORM(decalHeight),
                    UNIFORM(planeSkip),
                    UNIFORM(spotSetIndex),
                    UNIFORM(CMYKSpectralLUTCount),
                    UNIFORM(cmykChannelOpacity),
                    UNIFORM(spotChannelSelector),
                    UNIFORM(spotChannelSelector2),
                    UNIFORM(spotChannelOpacity),
                    UNIFORM(spotChannelOpacity2),
                    UNIFORM(CMYKChannelSelector),
                    UNIFORM(wantsTransferLUT),
                    UNIFORM(wantsSpotTransferLUT),
                    UNIFORM(wantsGamutCheck),
                    UNIFORM(wantsTotalInkCoverageCheck),
                    UNIFORM(maxTotalInkCoverage),
                    UNIFORM(whitePointScale)},
                   true);
    return true;
}

bool onechannelEffect::init() { return initWithFiles("onechannel2024_2.0.vp", "onechannel2024_fragment_2.0.glsl"); }

bool onechannelEffect::getDefaultLocations()
{
    shaderEffectGLSL::getDefaultLocations();
    lookUpUniforms({UNIFORM(gDecalScale), UNIFORM(gDecalOffset), UNIFORM(gModRect), UNIFORM(paperMap),
                    UNIFORM(decalMap), UNIFORM(modMap), UNIFORM(XYZLUT), UNIFORM(RGB2RGBLUT), UNIFORM(XYZtoRGBmatrix),
                    UNIFORM(channelSelector), UNIFORM(bitSpice), UNIFORM(XYZLutCellSize), UNIFORM(wantsGamutCheck),
                    UNIFORM(inversionWeight)},
                   true);
    return true;
}

bool compareEffect::init() { return initWithFiles("compare2024_2.0.vp", "compare2024_fragment_2.0.glsl"); }

bool compareEffect::getDefaultLocations()
{
    shaderEffectGLSL::getDefaultLocations();
    // Two images are bound here, through decalMap and decalBMap. Missing names are not logged.
    lookUpUniforms({UNIFORM(gDecalScale), UNIFORM(gDecalOffset), UNIFORM(decalMap), UNIFORM(decalBMap), UNIFORM(mode),
                    UNIFORM(color), UNIFORM(isInvertedColorSpace)},
                   false);
    return true;
}

bool fxEffect::init() { return initWithFiles("fx2024.0.vp", "fx2024_fragment.glsl"); }

bool fxEffect::getDefaultLocations()
{
    shaderEffectGLSL::getDefaultLocations();
    lookUpUniforms({UNIFORM(modelviewCubemapTransform),
                    UNIFORM(cubemapTransform),
                    UNIFORM(gDecalScale),
                    UNIFORM(gDecalOffset),
                    UNIFORM(gTexScale),
                    UNIFORM(gTexOffset),
                    UNIFORM(normalMap),
                    UNIFORM(fresnelLUT),
                    UNIFORM(mirrorReflectionEnv),
                    UNIFORM(diffuseEnv),
                    UNIFORM(reflectionEnv),
                    UNIFORM(decalMap),
                    UNIFORM(decalMaskMap),
                    UNIFORM(decalBumpMap),
                    UNIFORM(spotColor),
                    UNIFORM(spotGloss),
                    UNIFORM(tuneParams),
                    UNIFORM(bumpParams),
                    UNIFORM(invert),
                    UNIFORM(noGloss),
                    UNIFORM(noSE),
                    UNIFORM(SEcolor),
                    UNIFORM(gloss),
                    UNIFORM(glossDefinition),
                    UNIFORM(glossTransparency),
                    UNIFORM(fresnelMultiplier),
                    UNIFORM(bumpScale),
                    UNIFORM(bumpDefinition),
                    UNIFORM(bitSpice),
                    UNIFORM(numberOfLatLongsMinusOne),
                    UNIFORM(latLongHeight)},
                   true);
    return true;
}

#undef UNIFORM

// ---- meshes ----

void meshEntry::generateBuffers()
{
    // Must run before init() and render(), since vb and ib hold 0xffffffff until then. The names
    // get their storage only in init().
    glGenBuffers(1, &vb);
    glGenBuffers(1, &ib);
}

void meshEntry::init(const std::vector<vertexCommon>& vertices, const std::vector<uint32_t>& indices)
{
    // Counts indices, not quads: two quads give 8. With an empty list the count is 0 and render()
    // draws nothing.
    numIndices = static_cast<int32_t>(indices.size());
    glBindBuffer(GL_ARRAY_BUFFER, vb);
    // The size is in bytes: four vertices of 20 bytes take 80. Calling init() again replaces the
    // buffer's old contents.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(vertexCommon)), vertices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
}

void meshEntry::setVertexPointers()
{
    // GL records the buffer bound to GL_ARRAY_BUFFER at this call, so vb must be bound first, as
    // render() does. Texture coordinates start 12 bytes into each 20-byte vertex, so those of
    // vertex 2 are at byte 52. Both indices must have been set from the effect; -1 would turn into
    // a huge unsigned number that GL rejects.
    glVertexAttribPointer(static_cast<GLuint>(positionIndex), 3, GL_FLOAT, GL_FALSE, sizeof(vertexCommon),
                          reinterpret_cast<const void*>(offsetof(vertexCommon, x)));
    glVertexAttribPointer(static_cast<GLuint>(texCoordIndex), 2, GL_FLOAT, GL_FALSE, sizeof(vertexCommon),
                          reinterpret_cast<const void*>(offsetof(vertexCommon, s)));
}

bool meshEntry::render()
{
    glEnableVertexAttribArray(static_cast<GLuint>(positionIndex));
    glEnableVertexAttribArray(static_cast<GLuint>(texCoordIndex));
    glBindBuffer(GL_ARRAY_BUFFER, vb);
    setVertexPointers();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib);
    // With an element buffer bound, the null pointer means offset 0 in that buffer. GL_QUADS
    // exists only in compatibility contexts.
    glDrawElements(GL_QUADS, numIndices, GL_UNSIGNED_INT, nullptr);
    // The arrays are switched off again so that later drawing with other attributes does not read
    // from this mesh. Both buffers stay bound.
    glDisableVertexAttribArray(static_cast<GLuint>(positionIndex));
    glDisableVertexAttribArray(static_cast<GLuint>(texCoordIndex));
    return true;
}
