// The object view's materials: the substrate with its finish and gloss, the paper's maps, the
// bump textures of the BRDF layers and the GPU programs of the drawing effects.
#define GL_GLEXT_PROTOTYPES 1
#include "viewer/core/qorObjectView.h"

#include "qor_2D/Bitmap.h"
#include "qor_2D/TIFFInput.h"
#include "qor_3D/GLHelperFuncs.h"
#include "qor_3D/NormalMapHelperFuncs.h"
#include "qor_3D/fxDatabase.h"
#include "qor_3D/glh.h"
#include "qor_3D/objModel.h"
#include "qor_3D/shrmFolders.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

bool readable(const std::string& path) { return !path.empty() && ::access(path.c_str(), R_OK) == 0; }

// A file below the database or the cache root; the first root that has it.
std::string resolved(const std::string& relative)
{
    // A file found under no root comes back as its relative name, so callers need just the
    // readable test.
    const std::string path = SHRMFolders::defaults().find(relative);
    return path.empty() ? relative : path;
}

// The effect programs by effect number; empty for the effects that load none.
const char* programName(int number)
{
    switch (number) {
    case 3: return "combined2";
    case 7: return "fx";
    default: return "";
    }
}

// Only the label takes another map: its model's first group's material names it, and the
// model, once loaded, draws with a map of that kind. Other objects keep theirs.
bool setLabelMap(qorObjectView& view, const std::string& name, void (objMaterial::*setRef)(const std::string&),
                 bool objModel::*drawsMap)
{
    // Other objects count as success because there is nothing to change. For a label, false means
    // that its model isn't there yet or has no groups or materials. The material index is clamped
    // to the last one, so with 3 materials an index of 5 uses number 2.
    if (view.mObjectName != "Label")
        return true;
    objModel* model = view.mModel;
    if (!model || !model->groups || model->nummaterials == 0)
        return false;
    (model->materials[std::min(model->groups->material, model->nummaterials - 1)].*setRef)(name);
    if (model->bloaded)
        model->*drawsMap = true;
    return true;
}

} // namespace

bool qorObjectView::setSubstrate(const std::string& name)
{
    makeCurrentContextGL();
    // The parameters are read before any member changes, so an unknown substrate leaves the
    // present one as it is.
    const std::string path = getDatabaseFolder() + "/" + fxdb::kFinishes + name + "/" + fxdb::kParamsFile;
    fxdb::FinishParams params;
    if (!fxdb::readFinishParams(path, params)) {
        std::fprintf(stderr, "setSubstrate(%s) Failed\n", path.c_str());
        return false;
    }
    mSubstrateFlags[1] = name == "Foil" ? 1 : 0;
    mSubstrateName = name;
    const bool applied = setFinish(params.finish, params.a, params.b);
    // The finish "default" sets its own gloss values and returns false; the values read from the
    // file must not overwrite those.
    if (applied) {
        mGlossTransparency = params.glossTransparency;
        mGloss = params.gloss;
        mGlossDefinition = params.glossDefinition;
    }
    return applied;
}

bool qorObjectView::setFinish(const std::string& finish, float, float)
{
    // The old map goes first, and its size with it, so a finish without a map file ends with a
    // null map and a size of 0 by 0. That still counts as applied. A file that is there but can't
    // be loaded returns false before the label's maps are touched.
    delete mReflectionMap;
    mReflectionMap = nullptr;
    mReflectionSize[0] = mReflectionSize[1] = 0;
    if (finish == "default") {
        mGlossTransparency = 1;
        mGloss = 0;
        mGlossDefinition = 0;
        return false;
    }
    // The finish's map, where the database or the cache root has it.
    const std::string map = fxdb::findFinishReflectionMap(SHRMFolders::defaults(), finish);
    if (readable(map)) {
        mReflectionMap = new glh::tex_object_2D;
        mReflectionMap->bind();
        if (!GLHelperFuncs::load_texmap(map, true, GL_TEXTURE_2D)) {
            std::fprintf(stderr, "Problem opening 1-D BRDF env map (file %s)\n", map.c_str());
            delete mReflectionMap;
            mReflectionMap = nullptr;
            return false;
        }
        mReflectionMap->parameter(GL_TEXTURE_WRAP_S, GLint(GL_CLAMP_TO_EDGE));
        mReflectionMap->parameter(GL_TEXTURE_WRAP_T, GLint(GL_CLAMP_TO_EDGE));
        mReflectionMap->parameter(GL_TEXTURE_MIN_FILTER, GLint(GL_LINEAR_MIPMAP_LINEAR));
        mReflectionMap->parameter(GL_TEXTURE_MAG_FILTER, GLint(GL_LINEAR));
        // The size is asked of GL itself, at level 0 of the texture, which must still be bound
        // here.
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &mReflectionSize[0]);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &mReflectionSize[1]);
        setAnisotropy(*mReflectionMap, 8.0f);
    }
    // The finish's name also names the label's bump and diffuse maps; for objects other than the
    // label both calls change nothing.
    setBumpMap(finish);
    setModMap(finish);
    return true;
}

bool qorObjectView::setModMap(const std::string& name)
{
    return setLabelMap(*this, name, &objMaterial::setDiffuseMapRef, &objModel::bdiffusemap);
}

bool qorObjectView::setBumpMap(const std::string& name)
{
    return setLabelMap(*this, name, &objMaterial::setBumpMapRef, &objModel::bbumpmap);
}

bool qorObjectView::setFresnel(const std::string& paper)
{
    makeCurrentContextGL();
    delete mPaperSpecialImage;
    mPaperSpecialImage = nullptr;
    const std::string path = getDatabaseFolder() + "/" + fxdb::kPapers + paper + "/" + fxdb::kSpecialMap;
    Bitmap* image = nullptr;
    if (readable(path)) {
        TIFFInput input(path);
        // A file that TIFFInput throws on ends like a missing one, with a null image and the
        // message below.
        try {
            image = input.newBitmapRaw(0);
        } catch (const TIFFInputException&) {
            image = nullptr;
        }
    }
    if (!image) {
        std::fprintf(stderr, "Problem opening image %s", path.c_str());
        return false;
    }
    // The view keeps the bitmap as well as the texture made from it; the next call deletes it.
    mPaperSpecialImage = image;
    delete mPaperSpecialMap;
    mPaperSpecialMap = new glh::tex_object_2D;
    mPaperSpecialMap->bind();
    GLHelperFuncs::load_intensitymap(*mPaperSpecialImage, 0, true);
    return true;
}

bool qorObjectView::setBRDFLayers(const std::string&, const std::vector<std::string>& layerNames)
{
    std::fprintf(stderr, "setBRDFLayers for #=%d\n", int(mBumpMaps.size()));
    mBRDFLayerNames.clear();
    // Only the first name is kept, so at most one bump map is made however many masks the decal
    // has. The names "&s1" and "&s2" give one texture, from the folder of "&s1".
    if (!layerNames.empty())
        mBRDFLayerNames.push_back(layerNames.front());
    for (auto* texture : mBumpMaps)
        delete texture;
    mBumpMaps.clear();
    // Tested after the old textures are gone, so a decal without masks ends with no bump maps, and
    // that is a success.
    if (mDecalMasks.empty() || mBRDFLayerNames.empty())
        return true;
    for (const std::string& layer : mBRDFLayerNames) {
        const std::string folder = std::string(fxdb::kTextures) + layer + "/";
        const std::string bump = resolved(folder + fxdb::kTextureBumpMap);
        std::fprintf(stderr, "BUMP:%s\n%s\n", layerNames.front().c_str(), bump.c_str());
        auto* texture = new glh::tex_object_2D;
        mBumpMaps.push_back(texture);
        texture->bind();
        if (!readable(bump)) {
            // No relief: a flat surface.
            Bitmap flat;
            flat.setData(64, 64, 1, 8, nullptr, true);
            flat.fill(0);
            NormalMapHelperFuncs::create_normalmap_texture_from(flat, GL_TEXTURE_2D, true);
        } else {
            GLHelperFuncs::load_normalmap(bump, true);
            texture->parameter(GL_TEXTURE_MIN_FILTER, GLint(GL_LINEAR_MIPMAP_LINEAR));
            texture->parameter(GL_TEXTURE_MAG_FILTER, GLint(GL_LINEAR));
            // Tuning values that can't be read fall back to the defaults of TextureParams, not to
            // a partly filled struct.
            fxdb::TextureParams params;
            if (!fxdb::readTextureParams(resolved(folder + fxdb::kParamsFile), params))
                params = fxdb::TextureParams{};
            mTextureTuning[0] = params.first;
            mTextureTuning[1] = params.second;
        }
        setAnisotropy(*texture, 8.0f);
        texture->bind();
        // The relief repeats across the label, unlike the masks, which are clamped at their edges
        // because they cover it once.
        texture->parameter(GL_TEXTURE_WRAP_S, GLint(GL_REPEAT));
        texture->parameter(GL_TEXTURE_WRAP_T, GLint(GL_REPEAT));
    }
    return true;
}

bool qorObjectView::setEffect(int number, bool force)
{
    // The size of mVertexPrograms sets the range of effect numbers; the other program lists are
    // indexed by the same slot.
    if (number < 0 || size_t(number) >= mVertexPrograms.size())
        return false;
    mCurrentEffect = number;
    // The vertex program stands for the whole effect: a slot that has one is taken as built.
    // Effects 0 and 1 need none. Past this point the programs are built anew, because of force or
    // because the slot is empty.
    if (!force && (number < 2 || mVertexPrograms[size_t(number)]))
        return true;
    const char* name = programName(number);
    // With force, effects 0 and 1 get here and succeed with nothing to load. A number such as 4
    // has no program and fails, though mCurrentEffect already holds it.
    if (!*name)
        return number < 2;
    makeCurrentContextGL();
    // Remembers the target in force when effect 3 was last built.
    if (number == 3)
        mAppliedEffectTarget = mEffectTarget;
    const size_t slot = size_t(number);
    const std::string path = getDatabaseFolder() + "/" + fxdb::kInternal + name;

    // The old programs and the variants that belong to them go together, so that a variant of an
    // earlier build isn't drawn beside the new program. The pointers are nulled because the build
    // below may fail and leave them unset.
    delete mVertexPrograms[slot];
    delete mFragmentPrograms[slot];
    delete mGLSLPrograms[slot];
    mFragmentPrograms[slot] = nullptr;
    mGLSLPrograms[slot] = nullptr;
    if (number == 3) {
        delete mLabelClearProgram;
        mLabelClearProgram = nullptr;
    }
    if (number == 7) {
        delete mSpotWithoutMetalProgram;
        mSpotWithoutMetalProgram = nullptr;
        delete mSpotOpaqueProgram;
        mSpotOpaqueProgram = nullptr;
        delete mSpotMaskProgram;
        mSpotMaskProgram = nullptr;
    }
    mVertexPrograms[slot] = new glh::vertex_program;
    if (!GLHelperFuncs::load_vertex_program(path, *mVertexPrograms[slot], nullptr)) {
        std::fprintf(stderr, "Error loading vertex program %s!\n", path.c_str());
        if (*mVertexPrograms[slot]->error)
            std::fprintf(stderr, "%s\n", mVertexPrograms[slot]->error);
        delete mVertexPrograms[slot];
        // Null again, so the next call without force tries to build the effect once more instead
        // of taking it as loaded.
        mVertexPrograms[slot] = nullptr;
        return false;
    }
    // Reading the error also clears it, so one left over from earlier calls isn't put down to the
    // fragment program.
    if (const GLenum error = glGetError(); error != GL_NO_ERROR)
        std::fprintf(stderr, "Error before loading program: GL error 0x%04x\n", unsigned(error));

    mFragmentPrograms[slot] = new glh::fragment_program;
    if (GLHelperFuncs::load_fragment_program(path, *mFragmentPrograms[slot], nullptr))
        return true;
    const std::string arb = path + ".fp";
    // Failing here is normal for an effect that has just a GLSL shader, so the message appears
    // only when there is an assembler file that should have loaded.
    if (readable(arb)) {
        std::fprintf(stderr, "Error loading fragment program %s!\n", arb.c_str());
        std::fprintf(stderr, "%s\n", mFragmentPrograms[slot]->error);
    }
    // The database's programs pair an assembler vertex program with a GLSL fragment shader.
    delete mFragmentPrograms[slot];
    mFragmentPrograms[slot] = nullptr;
    mGLSLPrograms[slot] = new glh::GPU_program;
    // The function wants a fragment program object in any case; this temporary one lives until the
    // call ends, while the GLSL result goes into the slot.
    if (GLHelperFuncs::load_fragment_program(path, *std::make_unique<glh::fragment_program>(), mGLSLPrograms[slot])) {
        // A build of the same program with one part left out, or none where it does not build.
        const auto variant = [&path](const char* define, const char* what) -> glh::GPU_program* {
            auto* program = new glh::GPU_program;
            const std::string line = std::string("#define ") + define + " 1\n";
            if (GLHelperFuncs::load_fragment_program(path, *std::make_unique<glh::fragment_program>(), program,
                                                     line.c_str()))
                return program;
            std::fprintf(stderr, "Error loading %s %s!\n%s\n", what, path.c_str(), program->infoLog);
            delete program;
            return nullptr;
        };
        // Without it every triangle is drawn with the label's own program.
        if (number == 3)
            mLabelClearProgram = variant("LABEL_CLEAR_OF_MASK", "the label's program clear of its mask");
        if (number == 7) {
            // Without it the spot layers are drawn with their own program whatever the gloss.
            mSpotWithoutMetalProgram = variant("SPOT_WITHOUT_METAL", "the spot layers' program without the metal");
            // Without it the label is drawn under every spot layer.
            mSpotOpaqueProgram = variant("SPOT_OPAQUE_ONLY", "the spot layers' program for their opaque parts");
            // Without it each spot layer's program runs over all of its triangles.
            mSpotMaskProgram = variant("SPOT_MASK_ONLY", "the spot layers' program for where they show");
        }
        return true;
    }
    std::fprintf(stderr, "Error loading fragment program %s!\n", path.c_str());
    std::fprintf(stderr, "%s\n", mGLSLPrograms[slot]->infoLog);
    delete mGLSLPrograms[slot];
    // The vertex program loaded well but goes too: left in its slot, it would make the next call
    // without force report a finished effect that has no fragment part.
    delete mVertexPrograms[slot];
    mGLSLPrograms[slot] = nullptr;
    mVertexPrograms[slot] = nullptr;
    return false;
}
