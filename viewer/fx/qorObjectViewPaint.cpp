// How the object view reaches the screen: every paint first carries out the pending set-up
// (decal layers, tile renderer, environment, object, materials and decal), then draws the
// environment as background, the object with the label's layers in one pass and one blended
// pass per spot channel with an effect. Main thread, with the view's GL context current.
#define GL_GLEXT_PROTOTYPES 1
#include "viewer/core/qorObjectView.h"

#include "app/qorHostedViewer.h"
#include "app/qorViewerInstance.h"
#include "qor_2D/Bitmap.h"
#include "qor_3D/GLHelperFuncs.h"
#include "qor_3D/SHRMManagerBase.h"
#include "qor_3D/fxDatabase.h"
#include "qor_3D/glh.h"
#include "qor_3D/objModel.h"
#include "qor_tile/TileRenderer.h"
#include "server/qorProofImage.h"
#include "viewer/core/qorImagesLayout.h"
#include "viewer/core/tilesCaching.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace {

using ProgramEnvParameter = void (*)(GLenum, GLuint, GLfloat, GLfloat, GLfloat, GLfloat);

void envParameter(GLenum target, GLuint index, float x, float y, float z, float w)
{
    static const auto set = reinterpret_cast<ProgramEnvParameter>(glh::procAddress("glProgramEnvParameter4fARB"));
    if (set)
        set(target, index, x, y, z, w);
}

void checkGL(const char* step)
{
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError())
        std::fprintf(stderr, "OpenGL error after %s: 0x%04x\n", step, unsigned(error));
}

// Uniforms by name on a GLSL program; a name the program does not use is skipped.
struct Uniforms {
    GLuint program = 0;
    GLint at(const char* name) const { return program ? glGetUniformLocation(program, name) : -1; }
    void i(const char* name, int v) const
    {
        if (const GLint l = at(name); l >= 0)
            glUniform1i(l, v);
    }
    void f(const char* name, float v) const
    {
        if (const GLint l = at(name); l >= 0)
            glUniform1f(l, v);
    }
    void f2(const char* name, const float* v) const
    {
        if (const GLint l = at(name); l >= 0)
            glUniform2fv(l, 1, v);
    }
    void f3(const char* name, const float* v) const
    {
        if (const GLint l = at(name); l >= 0)
            glUniform3fv(l, 1, v);
    }
    void f4(const char* name, const float* v) const
    {
        if (const GLint l = at(name); l >= 0)
            glUniform4fv(l, 1, v);
    }
};

void bindOn(GLenum unit, glh::tex_object* texture)
{
    glActiveTexture(unit);
    if (texture)
        texture->bind();
}

void disableTargets()
{
    for (int unit = 0; unit < 8; ++unit) {
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        for (GLenum target : {GLenum(GL_TEXTURE_CUBE_MAP), GLenum(GL_TEXTURE_1D), GLenum(GL_TEXTURE_2D),
                              GLenum(GL_TEXTURE_3D), GLenum(GL_TEXTURE_RECTANGLE_ARB)})
            glDisable(target);
    }
    glActiveTexture(GL_TEXTURE0);
}

} // namespace

// ---- program parameters

void qorObjectView::setDynamicProgramParams()
{
    const float* base = mLabelBaseTransform;
    const float* label = mLabelTransform;
    envParameter(GL_VERTEX_PROGRAM_ARB, 63, base[0] * label[0], base[1] * label[1], 1, 0);
    envParameter(GL_VERTEX_PROGRAM_ARB, 64, base[2] + label[2], base[3] + label[3], 1, 0);
}

void qorObjectView::setBumpScale(float value)
{
    mBumpScale = value;
    envParameter(GL_FRAGMENT_PROGRAM_ARB, 10, mBumpScale, mBumpDefinition, mFresnel ? 1.0f : 0.0f, 0);
    updateGL();
}

void qorObjectView::setBumpDefinition(float value)
{
    mBumpDefinition = value;
    envParameter(GL_FRAGMENT_PROGRAM_ARB, 10, mBumpScale, mBumpDefinition, mFresnel ? 1.0f : 0.0f, 0);
    updateGL();
}

void qorObjectView::specialEffectColor(float rgb[3]) const
{
    const auto set = [rgb](float r, float g, float b) { rgb[0] = r, rgb[1] = g, rgb[2] = b; };
    if (mSubstrateFlags[1])
        set(1, 1, 1);
    else if (mSubstrateName == "BEST Offset SILVER")
        set(0.897f, 0.949f, 0.988f);
    else if (mSubstrateName == "InkJet SILVER")
        set(0.858f, 0.91f, 0.988f);
    else
        set(1.092f, 1.118f, 1.144f);
}

float qorObjectView::noGloss() const
{
    return !mViewChannels.empty() && std::find(mViewChannels.begin(), mViewChannels.end(), -1) == mViewChannels.end()
               ? 1.0f
               : 0.0f;
}

float qorObjectView::latLongStrips(int width, int height)
{
    // A map less than half as high as wide holds less than one strip: one is sent, never a
    // division by zero.
    const float strips = width > 0 ? std::floor(2.0f * float(height) / float(width)) : 0.0f;
    return std::max(strips, 1.0f);
}

int qorObjectView::objectBumpIndex(int maskLayer) const
{
    if (mBumpMaps.empty())
        return -1;
    return std::min(maskLayer, int(mBumpMaps.size()) - 1);
}

int qorObjectView::channelBumpIndex(int maskLayer) const
{
    if (mBumpMaps.empty())
        return -1;
    const int last = int(mBumpMaps.size()) - 1;
    return maskLayer > last ? last : 0;
}

// ---- where the spot layers can show

std::vector<uint8_t> qorObjectView::maskCoverage(const Bitmap& mask, int margin)
{
    const int n = kCoverageBins;
    // The programs read the mask's first sample: 8 or 16 bits unsigned, at most four samples.
    const int bytes = mask.bitsPerSample / 8;
    if (!mask.data || mask.width <= 0 || mask.height <= 0 || mask.isFloat || (bytes != 1 && bytes != 2) ||
        mask.samplesPerPixel < 1 || mask.samplesPerPixel > 4)
        return {};
    std::vector<uint8_t> inked(size_t(n) * size_t(n), 0);
    for (int y = 0; y < mask.height; ++y) {
        const uint8_t* row = mask.data + size_t(y) * size_t(mask.rowBytes);
        const size_t bin = size_t(int64_t(y) * n / mask.height) * size_t(n);
        for (int x = 0; x < mask.width; ++x) {
            const uint8_t* p = row + size_t(x) * size_t(mask.bytesPerPixel);
            if (p[0] != 0 || (bytes == 2 && p[1] != 0))
                inked[bin + size_t(int64_t(x) * n / mask.width)] = 1;
        }
    }
    // Widened by the margin: a minified mask's filtering spreads it over coarser texels.
    std::vector<uint8_t> coverage(inked.size(), 0);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            if (!inked[size_t(y) * size_t(n) + size_t(x)])
                continue;
            for (int v = std::max(0, y - margin); v <= std::min(n - 1, y + margin); ++v)
                for (int u = std::max(0, x - margin); u <= std::min(n - 1, x + margin); ++u)
                    coverage[size_t(v) * size_t(n) + size_t(u)] = 1;
        }
    return coverage;
}

std::vector<uint8_t> qorObjectView::coveredTriangles(const objModel& model, const std::vector<uint8_t>& coverage,
                                                     const float scale[2], const float offset[2])
{
    const int n = kCoverageBins;
    std::vector<uint8_t> covered(model.numtriangles, 0);
    if (coverage.size() != size_t(n) * size_t(n) || model.numtexcoords == 0)
        return covered;
    // The bin of a texture coordinate, clamped as the mask's texture clamps to its edge.
    const auto bin = [](float t) {
        return std::clamp(int(std::floor(t * float(kCoverageBins))), 0, kCoverageBins - 1);
    };
    for (uint32_t index = 0; index < model.numtriangles; ++index) {
        const objTriangle& tri = model.triangles[index];
        float low[2] = {1e30f, 1e30f}, high[2] = {-1e30f, -1e30f};
        bool usable = true;
        for (uint32_t corner : tri.tindices) {
            if (corner == 0 || corner > model.numtexcoords) {
                usable = false;
                break;
            }
            for (int a = 0; a < 2; ++a) {
                const float t = model.texcoords[2 * size_t(corner) + size_t(a)] * scale[a] + offset[a];
                low[a] = std::min(low[a], t);
                high[a] = std::max(high[a], t);
            }
        }
        if (!usable || !std::isfinite(low[0] + low[1] + high[0] + high[1])) {
            covered[index] = 1; // no area to test: drawn as the whole layer would be
            continue;
        }
        const int u0 = bin(std::min(low[0], high[0])), u1 = bin(std::max(low[0], high[0]));
        const int v0 = bin(std::min(low[1], high[1])), v1 = bin(std::max(low[1], high[1]));
        for (int v = v0; v <= v1 && !covered[index]; ++v)
            for (int u = u0; u <= u1; ++u)
                if (coverage[size_t(v) * size_t(n) + size_t(u)]) {
                    covered[index] = 1;
                    break;
                }
    }
    return covered;
}

// ---- the passes

std::vector<uint8_t> qorObjectView::labelTrianglesCovered(const std::vector<uint8_t>& coverage) const
{
    const float scale[2] = {mLabelBaseTransform[0] * mLabelTransform[0], mLabelBaseTransform[1] * mLabelTransform[1]};
    const float offset[2] = {mLabelBaseTransform[2] + mLabelTransform[2], mLabelBaseTransform[3] + mLabelTransform[3]};
    return coveredTriangles(*mModel, coverage, scale, offset);
}

bool qorObjectView::bindPass(int effect, int maskLayer, int channel, glh::GPU_program* program)
{
    const size_t slot = size_t(effect);
    glh::vertex_program* vertex = mVertexPrograms[slot];
    glh::fragment_program* fragment = mFragmentPrograms[slot];
    glh::GPU_program* glsl = program ? program : mGLSLPrograms[slot];
    const bool channelPass = channel >= 0;
    const bool full = channelPass || effect == 3;

    // The programs' rotations: the object's and the camera's inverse, mirrored in x.
    const glh::matrix4 o = mObjectInteractor->trackball.get_flopped_transform();
    const glh::matrix4 c = mCameraInteractor->trackball.get_flopped_inverse_transform();
    for (int row = 0; row < 3; ++row) {
        envParameter(GL_VERTEX_PROGRAM_ARB, GLuint(20 + row), o(row, 0), o(row, 1), o(row, 2), 0);
        envParameter(GL_VERTEX_PROGRAM_ARB, GLuint(23 + row), c(row, 0), c(row, 1), c(row, 2), 0);
    }

    // The converted decal, before any program is bound: its conversion draws with programs of
    // its own.
    GLuint decal = 0;
    if (full && mTileRenderer)
        decal = mTileRenderer->getTextureIDForOutputCacheWithTileID(mDecalTileID.c_str());
    if (full && !decal) {
        std::fputs("render Decal is null in 'combined' rendering\n", stderr);
        return false;
    }

    if (vertex)
        vertex->bind();
    if (fragment)
        fragment->bind();
    Uniforms u;
    if (glsl) {
        glsl->use();
        u.program = glsl->handle;
    }
    setDynamicProgramParams();

    bindOn(GL_TEXTURE4, mPaperSpecialMap);
    u.i("fresnelLUT", 4);
    // The mirror reflection is a cube map: the environment's. A finish's own reflection map
    // (a plain map) goes with the glossy reflection on unit 2.
    bindOn(GL_TEXTURE5, mEnvironmentMap);
    u.i("mirrorReflectionEnv", 5);
    if (!full) {
        bindDragSamplers(mDragDrawing);
        return true;
    }

    glActiveTexture(GL_TEXTURE0);
    mModel->bumpunit = GL_TEXTURE0;
    if (!channelPass) {
        const float mode = mEffectTarget == "Substrate Only" ? 2.0f : mEffectTarget == "Ink Only" ? 1.0f : 0.0f;
        u.f("mode", mode);
    }
    u.i("normalMap", 0);
    glh::tex_object* reflection = mReflectionMap ? static_cast<glh::tex_object*>(mReflectionMap) : mSpecularMap;
    bindOn(GL_TEXTURE2, reflection);
    u.i("reflectionEnv", 2);
    bindOn(GL_TEXTURE3, mDiffuseMap);
    u.i("diffuseEnv", 3);
    if (channelPass) {
        const qorObjectViewChannel& record = mChannels[size_t(channel)];
        const float spot[4] = {record.color[0], record.color[1], record.color[2], mSpotAlpha};
        u.f4("spotColor", spot);
        u.f("spotGloss", mSpotGloss);
    }
    u.f("gloss", mGloss);
    u.f("glossDefinition", mGlossDefinition);
    u.f("glossTransparency", mGlossTransparency);
    u.f("fresnelMultiplier", mFresnel ? 1.0f : 0.0f);
    u.f("bumpScale", channelPass ? 1.0f : mBumpScale);
    u.f("bumpDefinition", mBumpDefinition);
    u.f4("bitSpice", mSpice);
    if (channelPass)
        u.f4("whitePointScale", mWhitePointScale);
    const int width = mReflectionMap ? mReflectionSize[0] : mSpecularSize[0];
    const int height = mReflectionMap ? mReflectionSize[1] : mSpecularSize[1];
    const float strips = latLongStrips(width, height);
    u.f("numberOfLatLongsMinusOne", strips);
    u.f("latLongHeight", 1.0f / strips);
    if (!glsl)
        envParameter(GL_FRAGMENT_PROGRAM_ARB, 0, mGloss, mGlossDefinition, mGlossTransparency, 0);

    // The renderer keeps its converted tiles as rectangle textures, addressed in pixels.
    glActiveTexture(GL_TEXTURE6);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, decal);
    GLint decalWidth = 0, decalHeight = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_RECTANGLE_ARB, 0, GL_TEXTURE_WIDTH, &decalWidth);
    glGetTexLevelParameteriv(GL_TEXTURE_RECTANGLE_ARB, 0, GL_TEXTURE_HEIGHT, &decalHeight);
    u.i("decalMap", 6);
    envParameter(GL_VERTEX_PROGRAM_ARB, 65, float(decalWidth), float(decalHeight), 1, 0);
    envParameter(GL_VERTEX_PROGRAM_ARB, 66, 0, 0, 1, 0);
    const float* tune = mTuneParams[mSubstrateFlags[1] ? 1 : 0];
    u.f4("tuneParams", tune);
    u.f2("bumpParams", mTextureTuning);
    if (!glsl)
        envParameter(GL_FRAGMENT_PROGRAM_ARB, 3, tune[0], tune[1], tune[2], tune[3]);

    bindOn(GL_TEXTURE1,
           maskLayer >= 0 && size_t(maskLayer) < mDecalMasks.size() ? mDecalMasks[size_t(maskLayer)] : nullptr);
    u.i("decalMaskMap", 1);
    const int bump = channelPass ? channelBumpIndex(maskLayer) : objectBumpIndex(maskLayer);
    mBoundBump = bump;
    if (bump >= 0) {
        bindOn(GL_TEXTURE7, mBumpMaps[size_t(bump)]);
        u.i("decalBumpMap", 7);
    }

    bindDragSamplers(mDragDrawing,
                     maskLayer >= 0 && size_t(maskLayer) < mDecalMasks.size() ? mDecalMasks[size_t(maskLayer)]
                                                                              : nullptr,
                     bump >= 0 ? mBumpMaps[size_t(bump)] : nullptr);

    const float noGlossValue = noGloss();
    u.f("invert", float(mSubstrateFlags[0]));
    u.f("noGloss", noGlossValue);
    u.f("noSE", mSubstrateFlags[3] ? 0.0f : 1.0f);
    float se[3];
    specialEffectColor(se);
    u.f3("SEcolor", se);
    if (!glsl)
        envParameter(GL_FRAGMENT_PROGRAM_ARB, 2, 0, (mSubstrateFlags[2] || mSubstrateFlags[0]) ? 1.0f : 0.0f,
                     mSubstrateFlags[2] ? 1.0f : 0.0f, (!mSubstrateFlags[3] || noGlossValue == 1.0f) ? 1.0f : 0.0f);
    glActiveTexture(GL_TEXTURE0);
    return true;
}

void qorObjectView::bindSamplerWithoutAnisotropy(int slot, GLenum unit, glh::tex_object* map)
{
    if (!mDragSamplers[0])
        glGenSamplers(GLsizei(std::size(mDragSamplers)), mDragSamplers);
    const GLuint sampler = mDragSamplers[slot];
    if (!map || !sampler)
        return;
    // The map's own sampling, read off the texture each time (an environment set up during
    // the drag brings other maps), without the anisotropy.
    glActiveTexture(unit);
    map->bind();
    const GLenum target = GLenum(map->target);
    for (GLenum name : {GLenum(GL_TEXTURE_MIN_FILTER), GLenum(GL_TEXTURE_MAG_FILTER), GLenum(GL_TEXTURE_WRAP_S),
                        GLenum(GL_TEXTURE_WRAP_T), GLenum(GL_TEXTURE_WRAP_R)}) {
        GLint value = 0;
        glGetTexParameteriv(target, name, &value);
        glSamplerParameteri(sampler, name, value);
    }
    for (GLenum name : {GLenum(GL_TEXTURE_MIN_LOD), GLenum(GL_TEXTURE_MAX_LOD), GLenum(GL_TEXTURE_LOD_BIAS)}) {
        GLfloat value = 0;
        glGetTexParameterfv(target, name, &value);
        glSamplerParameterf(sampler, name, value);
    }
    glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1.0f);
    glBindSampler(GLuint(unit - GL_TEXTURE0), sampler);
}

void qorObjectView::bindDragSamplers(bool on, glh::tex_object* mask, glh::tex_object* bump)
{
    // The diffuse light, the glossy reflection and the environment, the spot mask and its
    // relief, on the units the passes bind them to: all of them filtered anisotropically at
    // rest.
    constexpr GLenum kUnits[5] = {GL_TEXTURE3, GL_TEXTURE2, GL_TEXTURE5, GL_TEXTURE1, GL_TEXTURE7};
    if (on) {
        glh::tex_object* const maps[5] = {mDiffuseMap, mReflectionMap ? mReflectionMap : mSpecularMap, mEnvironmentMap,
                                          mask, bump};
        for (int i = 0; i < 5; ++i)
            bindSamplerWithoutAnisotropy(i, kUnits[i], maps[i]);
        glActiveTexture(GL_TEXTURE0);
    } else if (mDragSamplers[0]) {
        for (GLenum unit : kUnits)
            glBindSampler(GLuint(unit - GL_TEXTURE0), 0);
    }
}

void qorObjectView::unbindPass(int effect)
{
    bindDragSamplers(false);
    const size_t slot = size_t(effect);
    if (mGLSLPrograms[slot]) {
        glUseProgram(0);
        glDisable(GL_VERTEX_PROGRAM_ARB);
    } else if (mVertexPrograms[slot]) {
        glDisable(GL_VERTEX_PROGRAM_ARB);
        if (mFragmentPrograms[slot])
            glDisable(GL_FRAGMENT_PROGRAM_ARB);
    }
    checkGL("shader disables");
    if (mModel) {
        mModel->diffuseunit = 0;
        mModel->bumpunit = 0;
    }
    disableTargets();
    checkGL("maps disables");
}

void qorObjectView::drawObject(int channel)
{
    const int maskLayer = channel < 0 ? 0 : channel - 4;
    const size_t slot = size_t(mCurrentEffect);
    const bool programs = mCurrentEffect != 0 && (mGLSLPrograms[slot] || mVertexPrograms[slot]);
    if (programs) {
        if (!mEnvironmentMap || !mDiffuseMap || !mSpecularMap || !mPaperSpecialMap) {
            std::fputs("***** KX3D Render: don't have all required maps; cannot render.\n", stderr);
            return;
        }
        if (mCurrentEffect == 3 && size_t(maskLayer) >= mDecalMasks.size()) {
            std::fprintf(stderr,
                         "index=%d ***** KX3D Render: don't have BRDF mask for combined effect; cannot render.\n",
                         maskLayer);
            return;
        }
        if (!bindPass(mCurrentEffect, maskLayer, -1)) {
            unbindPass(mCurrentEffect);
            return;
        }
        checkGL("binds");
        if (!mGLSLPrograms[slot] && mFragmentPrograms[slot])
            glEnable(GL_FRAGMENT_PROGRAM_ARB);
        glEnable(GL_VERTEX_PROGRAM_ARB);
        checkGL("shader enables");
    } else if (mModel) {
        mModel->diffuseunit = GL_TEXTURE0;
    }
    if (mObjectName != "Label")
        mModel->diffuseunit = GL_TEXTURE0;

    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    if (mObjectName != "Label") {
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_DEPTH_TEST);
        glCullFace(GL_FRONT);
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW);
        glClear(GL_DEPTH_BUFFER_BIT);
    }
    transform3D tr;
    getTR(tr, 0);
    // A flat label's triangles clear of its mask are drawn first with the program that leaves
    // the mask's relief and metal out, which reads three maps fewer for each fragment: where
    // the mask reads zero, as almost everywhere there, the label's own program would work them
    // out only to leave them out. It leaves the fragments where the mask reads more, and the
    // label's own program is drawn over the same triangles next: the depth the first drawing
    // wrote turns its fragments away there, and it draws the ones left (without the depth
    // test it would draw them all again). The triangles of a flat label never overlap on the
    // screen, so their order is free; a curved one, which may cover itself, is drawn in one go.
    const std::vector<uint8_t>* coverage =
        programs && mCurrentEffect == 3 && mGLSLPrograms[slot] && mLabelClearProgram && mObjectName == "Label" &&
                !mCurved && glIsEnabled(GL_DEPTH_TEST) && size_t(maskLayer) < mMaskCoverage.size() &&
                !mMaskCoverage[size_t(maskLayer)].empty()
            ? &mMaskCoverage[size_t(maskLayer)]
            : nullptr;
    const glh::matrix4 view = mCameraInteractor->trackball.get_transform();
    if (coverage) {
        mLabelMaskTriangles = labelTrianglesCovered(*coverage);
        mLabelClearTriangles.assign(mLabelMaskTriangles.size(), 0);
        bool anyClear = false;
        for (size_t i = 0; i < mLabelMaskTriangles.size(); ++i) {
            mLabelClearTriangles[i] = mLabelMaskTriangles[i] ? 0 : 1;
            anyClear = anyClear || mLabelClearTriangles[i];
        }
        mModel->drawGroups(nullptr, view, &mLabelMaskTriangles);
        if (anyClear && bindPass(mCurrentEffect, maskLayer, -1, mLabelClearProgram)) {
            checkGL("binds clear of the mask");
            mModel->drawGroups(nullptr, view, &mLabelClearTriangles);
            if (bindPass(mCurrentEffect, maskLayer, -1))
                mModel->drawGroups(nullptr, view, &mLabelClearTriangles);
        }
    } else {
        mLabelMaskTriangles.clear();
        mLabelClearTriangles.clear();
        mModel->drawGroups(mGLSLPrograms[slot] ? nullptr : mFragmentPrograms[slot], view);
    }
    glPopMatrix();
    checkGL("draw groups");
    if (programs)
        unbindPass(mCurrentEffect);
    else {
        mModel->diffuseunit = 0;
        mModel->bumpunit = 0;
        disableTargets();
    }
}

void qorObjectView::drawObjectChannelFx(int channel)
{
    const int maskLayer = channel - 4;
    if (maskLayer < 0 || size_t(maskLayer) >= mDecalMasks.size()) {
        std::fprintf(stderr,
                     "spot index=%d ***** KX3D Render: don't have BRDF mask for combined effect; cannot render.\n",
                     maskLayer);
        return;
    }
    if (!spotLayerDrawable(channel))
        return;
    if (mCurrentEffect != 7 && !setEffect(7, false))
        return;
    // Only the label's triangles where the mask can show: elsewhere the layer's program leaves
    // the label as it is, but would still be run over every fragment.
    const std::vector<uint8_t>* coverage =
        size_t(maskLayer) < mMaskCoverage.size() && !mMaskCoverage[size_t(maskLayer)].empty()
            ? &mMaskCoverage[size_t(maskLayer)]
            : nullptr;
    if (coverage)
        mSpotTriangles = labelTrianglesCovered(*coverage);
    else
        mSpotTriangles.assign(mModel->numtriangles, 1);
    const glh::matrix4 view = mCameraInteractor->trackball.get_transform();
    glMatrixMode(GL_MODELVIEW);

    // Many of those triangles' fragments lie where the mask reads zero, where the program
    // discards them after working them all out (the software renderer runs a program to its
    // end for the fragments it has discarded). The fragments the program keeps are marked
    // first in the depth, by the build that reads the mask alone and keeps the same ones, at
    // a depth of their own (a half or a quarter of the label's, layer by layer, so that the
    // marks of the layer before do not pass); the layer is then drawn where the depth is
    // equal to its own there. The triangles of a flat label never cover each other, so each
    // pixel has one mark, the one its fragment tests; a curved label is drawn as it is.
    bool marked = false;
    GLfloat depthRange[2] = {0, 1};
    GLint depthFunc = GL_LESS;
    GLboolean depthWrites = GL_TRUE;
    const GLboolean depthTest = glIsEnabled(GL_DEPTH_TEST);
    if (mSpotMaskProgram && mGLSLPrograms[7] && mObjectName == "Label" && !mCurved && !isBackObject() &&
        bindPass(7, maskLayer, channel, mSpotMaskProgram)) {
        glEnable(GL_VERTEX_PROGRAM_ARB);
        glGetFloatv(GL_DEPTH_RANGE, depthRange);
        glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
        GLboolean colourMask[4];
        glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_ALWAYS);
        glDepthMask(GL_TRUE);
        const double share = maskLayer % 2 ? 0.25 : 0.5;
        glDepthRange(depthRange[0], depthRange[0] + (depthRange[1] - depthRange[0]) * share);
        glPushMatrix();
        mModel->drawGroups(nullptr, view, coverage ? &mSpotTriangles : nullptr);
        glPopMatrix();
        checkGL("the spot layer's marks");
        glColorMask(colourMask[0], colourMask[1], colourMask[2], colourMask[3]);
        glDepthFunc(GL_EQUAL);
        glDepthMask(GL_FALSE);
        marked = true;
    }
    mSpotDrawnWithinMask = marked;

    // The program bound with the spot gloss the frame draws with: without the metal where
    // it has no weight.
    glh::GPU_program* program = mGLSLPrograms[7] && spotMetalUnseen() ? mSpotWithoutMetalProgram : nullptr;
    mSpotDrawnWithoutMetal = program != nullptr;
    // The depth state the layer found comes back after it.
    const auto restoreDepth = [&] {
        if (!marked)
            return;
        glDepthRange(depthRange[0], depthRange[1]);
        glDepthFunc(GLenum(depthFunc));
        glDepthMask(depthWrites);
        if (!depthTest)
            glDisable(GL_DEPTH_TEST);
    };
    if (!bindPass(7, maskLayer, channel, program)) {
        restoreDepth();
        unbindPass(7);
        return;
    }
    checkGL("binds");
    if (!mGLSLPrograms[7] && mFragmentPrograms[7])
        glEnable(GL_FRAGMENT_PROGRAM_ARB);
    glEnable(GL_VERTEX_PROGRAM_ARB);
    checkGL("shader enables");
    // The layer is laid on twice. The database's GLSL program gives the opacity of both
    // blends in one, a(2 - a), so it is blended once; an assembler program is blended twice.
    const int blends = mGLSLPrograms[7] ? 1 : 2;
    for (int blend = 0; blend < blends; ++blend) {
        glPushMatrix();
        mModel->drawGroups(mGLSLPrograms[7] ? nullptr : mFragmentPrograms[7], view,
                           coverage ? &mSpotTriangles : nullptr);
        glPopMatrix();
    }
    restoreDepth();
    checkGL("draw groups");
    mDrawnLayers.push_back(channel);
    unbindPass(7);
}

bool qorObjectView::spotLayerDrawable(int channel)
{
    const int maskLayer = channel - 4;
    if (maskLayer < 0 || size_t(maskLayer) >= mDecalMasks.size())
        return false;
    if (!mEnvironmentMap || !mDiffuseMap || !mSpecularMap || !mPaperSpecialMap)
        return false;
    if (size_t(channel) >= mChannels.size())
        return false;
    qorObjectViewChannel& record = mChannels[size_t(channel)];
    if (auto instance = viewerInstance())
        if (auto hosted = instance->KXGetHostedViewer())
            if (auto proof = hosted->currentProofImage())
                record.visible = proof->isChannelHidden(record.name) ? 0 : 1;
    return record.visible != 0;
}

void qorObjectView::markOpaqueSpotLayers()
{
    mOpaqueMarkedLayers.clear();
    // The layer's opacity is clamp(mask * spotColor.a * whitePointScale.a) laid on as
    // o(2 - o): one, and so a blend that keeps nothing of the label, wherever the mask reads
    // one, as long as the product of the two is at least one (both positive: a fragment the
    // layer's program discards lays nothing on). Its colour does not depend on the label's.
    const float alpha = mSpotAlpha, whitePoint = mWhitePointScale[3];
    if (!(alpha > 0.0f && whitePoint > 0.0f && alpha * whitePoint >= 1.0f))
        return;
    // Only where the label's passes test the depth and the label never covers itself.
    if (!mSpotOpaqueProgram || !mGLSLPrograms[7] || !mVertexPrograms[7] || mObjectName != "Label" || mCurved ||
        isBackObject() || !glIsEnabled(GL_DEPTH_TEST))
        return;
    GLboolean colourMask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glMatrixMode(GL_MODELVIEW);
    for (int index = 4; index < int(mChannels.size()); ++index) {
        if (index == mDrawnChannel || !spotLayerDrawable(index))
            continue;
        const int maskLayer = index - 4;
        if (!bindPass(7, maskLayer, index, mSpotOpaqueProgram)) {
            unbindPass(7);
            continue;
        }
        glEnable(GL_VERTEX_PROGRAM_ARB);
        // Over the triangles the layer's pass draws that meet a bin the mask inks: a fragment
        // where the mask reads one lies over inked texels.
        const auto grid = [maskLayer](const std::vector<std::vector<uint8_t>>& grids) {
            return size_t(maskLayer) < grids.size() && !grids[size_t(maskLayer)].empty() ? &grids[size_t(maskLayer)]
                                                                                         : nullptr;
        };
        const std::vector<uint8_t>* coverage = grid(mMaskCoverage);
        const std::vector<uint8_t>* inked = grid(mMaskInked);
        std::vector<uint8_t> triangles;
        if (coverage)
            triangles = labelTrianglesCovered(*coverage);
        if (inked) {
            const std::vector<uint8_t> near = labelTrianglesCovered(*inked);
            if (!coverage)
                triangles = near;
            for (size_t i = 0; i < triangles.size() && i < near.size(); ++i)
                triangles[i] = triangles[i] && near[i] ? 1 : 0;
        }
        glPushMatrix();
        mModel->drawGroups(nullptr, mCameraInteractor->trackball.get_transform(),
                           coverage || inked ? &triangles : nullptr);
        glPopMatrix();
        checkGL("the spot layers' opaque parts");
        unbindPass(7);
        mOpaqueMarkedLayers.push_back(index);
    }
    glColorMask(colourMask[0], colourMask[1], colourMask[2], colourMask[3]);
}

bool qorObjectView::spotMetalUnseen() const
{
    // The programs weigh the metal by spotGloss * (1 - noSE): zero when either factor is.
    // A gloss that is not a number keeps the program as it is.
    return mSpotGloss == 0.0f || mSubstrateFlags[3] == 0;
}

void qorObjectView::drawEnvironment()
{
    if (!mEnvironmentMap)
        return;
    glCullFace(GL_BACK);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glActiveTexture(GL_TEXTURE0);
    mEnvironmentMap->bind();
    mEnvironmentMap->enable();
    bindSamplerWithoutAnisotropy(2, GL_TEXTURE0, mEnvironmentMap);

    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    static const float planes[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    glTexGenfv(GL_S, GL_EYE_PLANE, planes[0]);
    glTexGenfv(GL_T, GL_EYE_PLANE, planes[1]);
    glTexGenfv(GL_R, GL_EYE_PLANE, planes[2]);
    glTexGenfv(GL_Q, GL_EYE_PLANE, planes[3]);
    for (GLenum coordinate : {GLenum(GL_S), GLenum(GL_T), GLenum(GL_R)})
        glTexGeni(coordinate, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glEnable(GL_TEXTURE_GEN_R);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);

    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    float inverse[16];
    mCameraInteractor->trackball.get_transform().inverse().get_value(inverse);
    glMultMatrixf(inverse);
    GLHelperFuncs::draw_cube();
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();

    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_GEN_R);
    mEnvironmentMap->disable();
    glBindSampler(0, 0);
    glDisable(GL_CULL_FACE);
}

void qorObjectView::drawEnvironmentBehind()
{
    mEnvironmentBehind = false;
    GLint viewport[4], depthFunc = GL_LESS;
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    const GLboolean depthTest = glIsEnabled(GL_DEPTH_TEST);
    GLfloat depthRange[2] = {0, 1};
    glGetFloatv(GL_DEPTH_RANGE, depthRange);
    glViewport(mBehindViewport[0], mBehindViewport[1], mBehindViewport[2], mBehindViewport[3]);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    objectEnd();
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthRange(1, 1);
    drawEnvironment();
    glDepthRange(depthRange[0], depthRange[1]);
    glDepthFunc(GLenum(depthFunc));
    if (!depthTest)
        glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

bool qorObjectView::copyEnvironmentPicture()
{
    if (!mEnvironmentMap || !mCameraInteractor)
        return false;
    GLint viewport[4], box[4], sampleBuffers = 0;
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_SCISSOR_BOX, box);
    glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
    // A multisampled frame buffer would not take the copy as it takes the drawing.
    if (sampleBuffers != 0 || box[0] < 0 || box[1] < 0 || box[2] <= 0 || box[3] <= 0)
        return false;

    // What the picture shows depends on: the cell and the viewport, the camera, which
    // environment, and how its map is filtered (read off the texture, as the background samples
    // it: without the anisotropy).
    std::vector<float> key(viewport, viewport + 4);
    key.insert(key.end(), box, box + 4);
    float camera[16];
    mCameraInteractor->trackball.get_transform().get_value(camera);
    key.insert(key.end(), camera, camera + 16);
    key.push_back(float(mEnvironmentGeneration));
    key.push_back(float(mEnvironmentMap->texture));
    GLint bound2D = 0;
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound2D);
    mEnvironmentMap->bind();
    for (GLenum name : {GLenum(GL_TEXTURE_MIN_FILTER), GLenum(GL_TEXTURE_MAG_FILTER), GLenum(GL_TEXTURE_WRAP_S),
                        GLenum(GL_TEXTURE_WRAP_T), GLenum(GL_TEXTURE_WRAP_R), GLenum(GL_TEXTURE_BASE_LEVEL),
                        GLenum(GL_TEXTURE_MAX_LEVEL)}) {
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, name, &value);
        key.push_back(float(value));
    }
    for (GLenum name : {GLenum(GL_TEXTURE_MIN_LOD), GLenum(GL_TEXTURE_MAX_LOD), GLenum(GL_TEXTURE_LOD_BIAS)}) {
        GLfloat value = 0;
        glGetTexParameterfv(GL_TEXTURE_CUBE_MAP, name, &value);
        key.push_back(value);
    }
    checkGL("reading the environment's filtering");

    EnvironmentPicture& picture = mEnvironmentPicture;
    const bool kept = picture.made && picture.key == key && glIsTexture(picture.texture);
    if (!kept && picture.lastAsked != key) {
        picture.lastAsked = std::move(key);
        glBindTexture(GL_TEXTURE_2D, GLuint(bound2D));
        return false;
    }
    const int width = box[0] + box[2], height = box[1] + box[3];
    if (!kept) {
        picture.made = false;
        if (!picture.texture || !glIsTexture(picture.texture)) {
            GLuint name = 0;
            glGenTextures(1, &name);
            picture.texture = name;
            picture.width = picture.height = 0;
        }
        if (picture.width != width || picture.height != height) {
            glBindTexture(GL_TEXTURE_2D, picture.texture);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            picture.width = width, picture.height = height;
        }
    }
    glBindTexture(GL_TEXTURE_2D, GLuint(bound2D));

    // The frame buffer the picture is drawn into, and copied from, at the frame's own pixel
    // positions: the same viewport and clip draw the same pixels.
    GLint drawBuffer = 0, readBuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawBuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readBuffer);
    GLuint frame = 0;
    glGenFramebuffers(1, &frame);
    glBindFramebuffer(GL_FRAMEBUFFER, frame);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, picture.texture, 0);
    bool copied = false;
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        if (!kept) {
            // As a frame that draws the environment first draws it.
            const GLboolean depthTest = glIsEnabled(GL_DEPTH_TEST);
            glDisable(GL_DEPTH_TEST);
            objectEnd();
            glMatrixMode(GL_MODELVIEW);
            drawEnvironment();
            if (depthTest)
                glEnable(GL_DEPTH_TEST);
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, frame);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(drawBuffer));
        glBlitFramebuffer(box[0], box[1], width, height, box[0], box[1], width, height, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
        copied = true;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readBuffer));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(drawBuffer));
    glDeleteFramebuffers(1, &frame);
    bool failed = false;
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError()) {
        std::fprintf(stderr, "OpenGL error after the environment's picture: 0x%04x\n", unsigned(error));
        failed = true;
    }
    picture.made = copied && !failed;
    if (picture.made)
        picture.key = picture.lastAsked;
    return picture.made;
}

void qorObjectView::deleteEnvironmentPicture()
{
    if (mEnvironmentPicture.texture)
        glDeleteTextures(1, &mEnvironmentPicture.texture);
    mEnvironmentPicture = EnvironmentPicture{};
}

// ---- set-up phases

void qorObjectView::initializeGlutObjects()
{
    makeInteractors();
    if (mViewHeight > 0)
        mObjectInteractor->dolly.dolly.y = placementFor(mViewWidth, mViewHeight);
}

bool qorObjectView::initializePhase(int phase)
{
    std::fprintf(stderr, "qorObjectView::initializePhase phase=%d\n", phase);
    switch (phase) {
    case 0: {
        initializeGlutObjects();
        const std::string cache = makeFxCachePath();
        delete mTileRenderer;
        mTileRenderer = TileRenderer::newBestAvailableImplementation(0);
        const std::string resources = getDatabaseFolder() + "/" + fxdb::kInternal;
        const std::string location = resources.substr(0, resources.size() - 1);
        if (mTileRenderer && mTileRenderer->setResourceLocation(location) &&
            mTileRenderer->setDefaultProfileFile(fxdb::kPressProfile) &&
            mTileRenderer->setProfileCacheLocation(cache)) {
            mDefaultProfilePath = mTileRenderer->mProfilePath;
            mTileRenderer->setNumberOfTilesToCache(1, uint32_t(-1));
            mTileRenderer->mViewChannelsSuffixEnabled = true;
            mTileRenderer->setViewChannels(mTileRenderer->mViewChannels);
            mTileRenderer->disableSingleChannelProfile();
            return true;
        }
        std::fputs("Critical error: cannot initialize tile engine! Abort.", stderr);
        delete mTileRenderer;
        mTileRenderer = nullptr;
        return false;
    }
    case 1:
        if (mEnvironmentToShow == mEnvironmentName)
            return true;
        return setEnvironment(mEnvironmentToShow);
    case 2: {
        const float curvature = mRequestedCurvature;
        forChain([curvature](qorObjectView& v) { v.mCurvature = curvature; });
        resetObject(curvature);
        return true;
    }
    case 3: {
        if (!mModel)
            return false;
        mFirstSpotChannel = 4;
        setModMap(fxdb::kDefaultPaper);
        setFresnel(fxdb::kDefaultPaper);
        setBumpMap(fxdb::kDefaultPaper);
        if (mLayerFolder.empty())
            mLayerFolder = getDatabaseFolder() + "/" + fxdb::kLabels + mLayerName;
        setDecalMap(mLayerFolder);
        setBumpScale(1);
        setBumpDefinition(0);
        setObjectGroups(std::vector<bool>(100, true));
        setSubstrate(mSubstrateToShow);
        setEffect(1, false);
        setDecalViewChannels({});
        setEffect(1, false);
        const float slider = mCurvatureSlider;
        forChain([slider](qorObjectView& v) { v.mDrawnCurvature = slider; });
        forChain([](qorObjectView& v) {
            v.mObjectInteractor->trackball.r = v.mSavedObjectRotation;
            v.mObjectInteractor->trackball.rFlag = v.mSavedObjectRotationFlag;
            v.mCameraInteractor->trackball.r = v.mSavedCameraRotation;
            v.mCameraInteractor->trackball.rFlag = v.mSavedCameraRotationFlag;
        });
        return true;
    }
    default: return false;
    }
}

// ---- painting

void qorObjectView::warmUpDragDrawing(int x, int y)
{
    const bool pending = std::any_of(std::begin(mPending), std::end(mPending), [](uint8_t f) { return f != 0; });
    if (mDragWarmedUp || !mDrewObject || mDragDrawing || isBackObject() || pending || mLayersPending || mDecalLoading ||
        mConversionRunning || mEnvironmentSetUp)
        return;
    mDragWarmedUp = true;
    // Over one pixel, which is then drawn again as this frame drew it: only the programs are
    // wanted.
    glPushAttrib(GL_SCISSOR_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, 1, 1);
    forChain([](qorObjectView& v) { v.mDragDrawing = true; });
    paintGLsub(x, y);
    forChain([](qorObjectView& v) { v.mDragDrawing = v.mDrawnForDrag = false; });
    paintGLsub(x, y);
    glPopAttrib();
}

bool qorObjectView::paintGLsub(int x, int y)
{
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // Everything this view draws stays inside its cell, whatever the layout: the projection's
    // square viewport reaches past the cell's shorter sides, and a clear or a pass without a
    // viewport of its own would reach the whole window (the thumbnail strip, the panels).
    // A clip the caller has set (a drag's warm-up over one pixel) is kept.
    GLint cell[4] = {x, y, GLint(mViewWidth), GLint(mViewHeight)};
    bool wholeCell = true;
    if (glIsEnabled(GL_SCISSOR_TEST)) {
        GLint outer[4];
        glGetIntegerv(GL_SCISSOR_BOX, outer);
        const GLint left = std::max(cell[0], outer[0]), bottom = std::max(cell[1], outer[1]);
        const GLint right = std::min(cell[0] + cell[2], outer[0] + outer[2]);
        const GLint top = std::min(cell[1] + cell[3], outer[1] + outer[3]);
        wholeCell = left == cell[0] && bottom == cell[1] && right == cell[0] + cell[2] && top == cell[1] + cell[3];
        cell[0] = left, cell[1] = bottom, cell[2] = std::max(0, right - left), cell[3] = std::max(0, top - bottom);
    }
    // The decal conversion and the set-up draw into frame buffers of their own, unclipped.
    const auto clipToCell = [&cell](bool on) {
        if (!on) {
            glDisable(GL_SCISSOR_TEST);
            return;
        }
        glEnable(GL_SCISSOR_TEST);
        glScissor(cell[0], cell[1], cell[2], cell[3]);
    };
    clipToCell(true);
    const bool pending = std::any_of(std::begin(mPending), std::end(mPending), [](uint8_t f) { return f != 0; });
    mDrawnLayers.clear();
    const bool showsNewEnvironment = std::exchange(mEnvironmentSetUp, false);
    const bool atRestAfterDrag = std::exchange(mDrawnForDrag, mDragDrawing) && !mDragDrawing;

    // The object is drawn first and the environment then only where the object left the far
    // plane: drawn first, the environment was shaded under the whole object, which covers
    // it. The label and the object are opaque, so the picture is the same. A flat label and
    // the objects write their depth; a curved label (drawn without depth) and a frame with
    // set-up to do draw the environment first, as the set-up may replace it.
    mEnvironmentBehind =
        !isBackObject() && mEnvironmentMap && !mCurved && !pending && !mLayersPending && !mDecalLoading;
    bool environmentCopied = false;
    // Where the picture of the environment is kept, it is copied in first and nothing is drawn
    // behind the object (only for the cell as a whole: a caller's clip, as the drag's warm-up
    // over one pixel sets, would have it made again).
    if (mEnvironmentBehind && wholeCell && copyEnvironmentPicture())
        mEnvironmentBehind = false, environmentCopied = true;
    if (mEnvironmentBehind || environmentCopied) {
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        std::copy(viewport, viewport + 4, mBehindViewport);
        // The state the environment's pass leaves for the object's.
        glCullFace(GL_BACK);
        glDisable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
        glActiveTexture(GL_TEXTURE0);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        glEnable(GL_DEPTH_TEST);
        glClear(GL_DEPTH_BUFFER_BIT);
    } else if (!isBackObject()) {
        if (mEnvironmentMap) {
            glDisable(GL_DEPTH_TEST);
            objectEnd();
            glMatrixMode(GL_MODELVIEW);
            drawEnvironment();
            glEnable(GL_DEPTH_TEST);
            glClear(GL_DEPTH_BUFFER_BIT);
        } else {
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }
        if (!mPending[1] && !mPending[3] && mLayersPending && mTiler) {
            clipToCell(false);
            if (mConversionRunning) {
                nextConvertTile2Layers();
            } else if (checkIfLayersExistAlready(mTiler->mParams.mLevel)) {
                parseDecalChannels();
                mLayersPending = 0;
            } else {
                startConvertTile2Layers();
                parseDecalChannels();
            }
            clipToCell(true);
        }
    }
    if (mPending[0]) {
        // Once: made again at every paint, the interactors would lose every turn.
        initializeGlutObjects();
        mPending[0] = 0;
    }
    // This frame's environment was drawn before its set-up ran: a phase that finished here
    // (a new environment, object or decal) shows on the next frame, which nothing else may
    // ask for. A phase that failed is tried again on a later frame, without asking for one.
    bool setUpDone = false;
    clipToCell(false);
    for (int phase = 0; phase < 4; ++phase)
        if (mPending[phase + 1]) {
            mPending[phase + 1] = initializePhase(phase) ? 0 : 1;
            setUpDone = setUpDone || !mPending[phase + 1];
            mEnvironmentSetUp = mEnvironmentSetUp || (phase == 1 && !mPending[phase + 1]);
        }
    clipToCell(true);
    if (setUpDone)
        setNeedsDisplay();

    if (mCurved && mBackView)
        mBackView->paintGLsub(x, y);

    // A square viewport over the cell, as large as its larger side and centred on it.
    const int width = int(mViewWidth), height = int(mViewHeight);
    const int size = std::max(width, height);
    glh::glut_perspective_reshaper projector(30.0f, 0.1f, 10.0f);
    projector.width = projector.height = size;
    projector.aspect = height > 0 && mViewAspect > 0 ? float(mViewWidth / mViewHeight) / mViewAspect : 1.0f;
    glViewport(x + (width - size) / 2, y + (height - size) / 2, size, size);
    glMatrixMode(GL_PROJECTION);
    float projection[16];
    projector.projection().get_value(projection);
    glLoadMatrixf(projection);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    paintGL();
    if (mEnvironmentBehind)
        drawEnvironmentBehind(); // nothing of the object was drawn
    objectEnd();
    if (!mCurved && mBackView)
        mBackView->paintGLsub(x, y);

    glDisable(GL_SCISSOR_TEST);
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
    // Loading an environment holds the main thread for a long while after its set-up phase
    // has begun (and said so): this line says that a frame drawn with it is on its way to the
    // screen.
    if (showsNewEnvironment)
        std::fprintf(stderr, "qorObjectView::paintGLsub environment=%s drawn\n", mEnvironmentName.c_str());
    if (atRestAfterDrag && !isBackObject())
        std::fputs("qorObjectView::paintGLsub the frame at rest after a drag drawn\n", stderr);
    warmUpDragDrawing(x, y);
    return true;
}

void qorObjectView::paintGL()
{
    if (mDecalLoading || !mModel || !mModel->bloaded || !mTileRenderer)
        return;
    const char* id = mDecalTileID.c_str();
    if (!mTileRenderer->isInputTileWithIDCached(id))
        return;
    if (!mTileRenderer->isTileWithIDCached(id)) {
        // The conversion draws into a frame buffer of its own with its own viewport and
        // matrices: the view's come back afterwards.
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glDisable(GL_SCISSOR_TEST); // the cell's clip is no part of the converted tile
        mTileRenderer->startNewV10Frame(false);
        mTileRenderer->renderTileWithIDIntoBitmap(id, nullptr, false);
        glPopAttrib();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    }
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    mCameraInteractor->apply_transform();
    mObjectInteractor->apply_transform();
    const float k = mDrawnCurvature;
    glScalef(mShapeParams[0] * k, mShapeParams[1] * k, mShapeParams[2] * k);
    if (bool(mCurved) == isBackObject())
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    if (mCurrentEffect == 1) {
        if (!mModel->bloaded || mModel->nummaterials == 0) {
            setEffect(0, false);
        } else {
            mDrawnChannel = mSelectedChannel;
            setEffect(3, mEffectTarget != mAppliedEffectTarget);
            // The spot layers laid on at an opacity of one replace the label where they lie:
            // it is not drawn there.
            if (mObjectName == "Label")
                markOpaqueSpotLayers();
            else
                mOpaqueMarkedLayers.clear();
            drawObject(mDrawnChannel);
            if (mEnvironmentBehind)
                drawEnvironmentBehind();
            mDrewObject = true;
            if (mDragFrames >= 0)
                ++mDragFrames;
            if (mObjectName == "Label" && !isBackObject()) {
                glDisable(GL_DEPTH_TEST);
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                for (int index = 4; index < int(mChannels.size()); ++index)
                    if (index != mDrawnChannel)
                        drawObjectChannelFx(index);
                glDisable(GL_BLEND);
                glEnable(GL_DEPTH_TEST);
            }
            setEffect(1, false);
        }
    }
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

float qorObjectView::placementFor(double width, double height)
{
    return height > 0 ? -std::max(0.0f, float(width / height) - 1.25f) : 0.0f;
}

void qorObjectView::resizeGL(int width, int height)
{
    const float value = placementFor(width, height);
    forChain([value](qorObjectView& v) {
        v.mPending[3] = 1;
        v.mObjectInteractor->dolly.dolly.y = value;
    });
}

void qorObjectView::setNeedsDisplay()
{
    if (auto layout = mLayout.lock())
        layout->setNeedsDisplay();
}
