// Shader effects: one GLSL program per drawing mode, built from a vertex and a fragment
// source file in the shaders folder, with the attribute and uniform locations the
// drawing code sets. And meshEntry, the vertex and index buffers a tile quad is drawn
// from. Everything here needs the GL context current (the main thread).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class shaderEffect {
public:
    // The folder of the shader source files; the tile renderer sets it from its
    // resource location before the first effect is set up.
    static std::string mShadersPath;

    virtual ~shaderEffect() = default;
    virtual bool init() = 0;
    virtual int id() { return 0; }
    virtual void enable() = 0;
    virtual void disable() = 0;
    virtual bool getDefaultLocations() = 0;
    virtual bool addShader(unsigned type, const std::string& fileName) = 0;
    virtual bool finalize() = 0;
    virtual bool validate() = 0;
    // The model-view goes up as given; the projection transposed (sources are written
    // for that).
    virtual void setModelView(const float matrix[16]) = 0;
    virtual void setProjection(const float matrix[16]) = 0;
    virtual int positionIndex() = 0;
    virtual int texCoordIndex() = 0;
    virtual void getTextureUnit(unsigned) {}

    // The fixed-function model-view and projection matrices, through the two setters.
    void setDefaultMV();
    // Binds a texture object (anything with bind() and a `target`) to the unit, enables
    // its target and sets its magnification filter.
    template <class TextureObject>
    void setTexture(int unit, TextureObject& texture, bool linear)
    {
        selectUnit(unit);
        texture.bind();
        enableTargetFilter(texture.target, linear);
    }
    // The same for a plain rectangle-texture name.
    void setTexture(int unit, unsigned textureName, bool linear);
    static std::string shaderPath(const std::string& fileName);

private:
    static void selectUnit(int unit);
    static void enableTargetFilter(unsigned target, bool linear);
};

class shaderEffectGLSL : public shaderEffect {
public:
    shaderEffectGLSL() = default;
    ~shaderEffectGLSL() override;
    shaderEffectGLSL(const shaderEffectGLSL&) = delete;
    shaderEffectGLSL& operator=(const shaderEffectGLSL&) = delete;

    // Creates the program object; false (with a message) when GL gives none.
    bool init() override;
    void enable() override;
    void disable() override;
    // "Position", "TexCoord", "gModelView", "gProjection": true when all four are found.
    bool getDefaultLocations() override;
    bool addShader(unsigned type, const std::string& fileName) override;
    // Reads both files, then compiles and attaches the vertex shader and then the
    // fragment shader; stops at the first failure.
    bool addShaders(const std::string& vertexFile, const std::string& fragmentFile);
    // Links; on success deletes the shader objects.
    bool finalize() override;
    bool validate() override;
    void setModelView(const float matrix[16]) override;
    void setProjection(const float matrix[16]) override;
    int positionIndex() override { return mPositionLocation; }
    int texCoordIndex() override { return mTexCoordLocation; }
    void getTextureUnit(unsigned) override {}

    unsigned program() const { return mProgram; }
    const std::vector<unsigned>& shaders() const { return mShaders; }

    // A uniform the drawing code sets: its name in the program and the field of the effect
    // that keeps its location (each field is named as its uniform).
    struct uniformField {
        const char* name;
        int32_t* location;
    };
    // The effect's uniforms in field order, once looked up.
    const std::vector<uniformField>& uniforms() const { return mUniforms; }

protected:
    // Set-up shared by the concrete effects: program, both files, link, locations.
    bool initWithFiles(const char* vertexFile, const char* fragmentFile);
    // Looks each uniform up into its field; with `report`, names the program lacks are
    // logged ("Invalid param").
    void lookUpUniforms(std::vector<uniformField> uniforms, bool report);

    // Lines put into the fragment source after its "#version" line: the "#define"s that
    // pick a variant of one program file.
    std::string mFragmentDefines;
    unsigned mProgram = 0;
    std::vector<unsigned> mShaders;
    int32_t mPositionLocation = -1;
    int32_t mTexCoordLocation = -1;
    int32_t mModelViewLocation = -1;
    int32_t mProjectionLocation = -1;
    std::vector<uniformField> mUniforms;

private:
    bool compileAndAttach(unsigned shader, const std::string& source, const std::string& fileName);
};

class cacheEffect : public shaderEffectGLSL {
public:
    ~cacheEffect() override = default;
    bool init() override;
    int id() override { return 1; }
    bool getDefaultLocations() override;
    int32_t gDecalScale = -1, gDecalOffset = -1, gModRect = -1, cacheMap = -1, modMap = -1, paperMap = -1,
            bitSpice = -1, whitePointScale = -1;
};

class rgbEffect : public shaderEffectGLSL {
public:
    ~rgbEffect() override = default;
    bool init() override;
    int id() override { return 2; }
    bool getDefaultLocations() override;
    int32_t gDecalScale = -1, gDecalOffset = -1, gModRect = -1, decalMap = -1, modMap = -1, paperMap = -1, XYZLUT = -1,
            RGB2RGBLUT = -1, CMYK2CMYKLUT = -1, XYZtoRGBmatrix = -1, channelSelector = -1, bitSpice = -1,
            XYZLutCellSize = -1, wantsTransferLUT = -1, wantsGamutCheck = -1, whitePointScale = -1;
};

// The CMYK program; `countsSpotPlanes` builds its variant for a tile with spot channels drawn
// while they are all hidden, whose total-ink check adds the spots' planes to the process inks.
class cmykEffect : public shaderEffectGLSL {
public:
    explicit cmykEffect(bool countsSpotPlanes = false);
    ~cmykEffect() override = default;
    bool init() override;
    int id() override { return mCountsSpotPlanes ? 9 : 3; }
    bool getDefaultLocations() override;
    int32_t gDecalScale = -1, gDecalOffset = -1, gModRect = -1, decalMap = -1, modMap = -1, paperMap = -1, XYZLUT = -1,
            XYZLUTDefault = -1, RGB2RGBLUT = -1, CMYK2CMYKLUT = -1, XYZtoRGBmatrix = -1, channelSelector = -1,
            cmykChannelOpacity = -1, bitSpice = -1, XYZLutCellSize = -1, wantsTransferLUT = -1, wantsGamutCheck = -1,
            wantsTotalInkCoverageCheck = -1, maxTotalInkCoverage = -1, whitePointScale = -1, decalChannelCount = -1,
            decalHeight = -1;

private:
    bool mCountsSpotPlanes;
};

class spotColorEffect : public shaderEffectGLSL {
public:
    ~spotColorEffect() override = default;
    bool init() override;
    int id() override { return 4; }
    bool getDefaultLocations() override;
    int32_t gDecalScale = -1, gDecalOffset = -1, decalMap = -1, paperMap = -1, spotLUT = -1, spotLUTDefault = -1,
            spectralWeightsLUT = -1, CMYKSpectralLUT = -1, CMYKSpectralLUTDefault = -1, XYZLUT = -1, XYZLUTDefault = -1,
            RGB2RGBLUT = -1, CMYK2CMYKLUT = -1, Spot2SpotLUT = -1, normalizer = -1, XYZtoRGBmatrix = -1,
            decalHeight = -1, planeSkip = -1, spotSetIndex = -1, CMYKSpectralLUTCount = -1, cmykChannelOpacity = -1,
            spotChannelSelector = -1, spotChannelSelector2 = -1, spotChannelOpacity = -1, spotChannelOpacity2 = -1,
            CMYKChannelSelector = -1, wantsTransferLUT = -1, wantsSpotTransferLUT = -1, wantsGamutCheck = -1,
            wantsTotalInkCoverageCheck = -1, maxTotalInkCoverage = -1, whitePointScale = -1;
};

class onechannelEffect : public shaderEffectGLSL {
public:
    ~onechannelEffect() override = default;
    bool init() override;
    int id() override { return 5; }
    bool getDefaultLocations() override;
    int32_t gDecalScale = -1, gDecalOffset = -1, gModRect = -1, paperMap = -1, decalMap = -1, modMap = -1, XYZLUT = -1,
            RGB2RGBLUT = -1, XYZtoRGBmatrix = -1, channelSelector = -1, bitSpice = -1, XYZLutCellSize = -1,
            wantsGamutCheck = -1, inversionWeight = -1;
};

class compareEffect : public shaderEffectGLSL {
public:
    ~compareEffect() override = default;
    bool init() override;
    int id() override { return 7; }
    bool getDefaultLocations() override;
    int32_t gDecalScale = -1, gDecalOffset = -1, decalMap = -1, decalBMap = -1, mode = -1, color = -1,
            isInvertedColorSpace = -1;
};

class fxEffect : public shaderEffectGLSL {
public:
    ~fxEffect() override = default;
    bool init() override;
    int id() override { return 8; }
    bool getDefaultLocations() override;
    int32_t modelviewCubemapTransform = -1, cubemapTransform = -1, gDecalScale = -1, gDecalOffset = -1, gTexScale = -1,
            gTexOffset = -1, normalMap = -1, fresnelLUT = -1, mirrorReflectionEnv = -1, diffuseEnv = -1,
            reflectionEnv = -1, decalMap = -1, decalMaskMap = -1, decalBumpMap = -1, spotColor = -1, spotGloss = -1,
            tuneParams = -1, bumpParams = -1, invert = -1, noGloss = -1, noSE = -1, SEcolor = -1, gloss = -1,
            glossDefinition = -1, glossTransparency = -1, fresnelMultiplier = -1, bumpScale = -1, bumpDefinition = -1,
            bitSpice = -1, numberOfLatLongsMinusOne = -1, latLongHeight = -1;
};

// One vertex as the GPU buffer holds it: position then texture coordinates, 20 bytes.
struct vertexCommon {
    float x, y, z;
    float s, t;
};
static_assert(sizeof(vertexCommon) == 20, "vertices are packed for the GPU");

class meshEntry {
public:
    void generateBuffers();
    // Uploads vertices and indices (every four indices one quad), static draw.
    void init(const std::vector<vertexCommon>& vertices, const std::vector<uint32_t>& indices);
    void setVertexPointers();
    // Draws the quads with the effect's attributes; true.
    bool render();

    unsigned vb = 0xffffffffu;
    unsigned ib = 0xffffffffu;
    int32_t numIndices = 0;
    int32_t positionIndex = -1;
    int32_t texCoordIndex = -1;
};
