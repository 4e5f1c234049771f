// Runs the 3-D preview of an image item: its model, the maps of the surrounding environment, the
// mouse interactors and, for a two-sided label, a second view for the back that hangs on
// mBackView. Some calls, such as resetObjectIndirect and setDefaults, only store what is wanted
// and raise a flag in mPending; setObject, resetObject and setEnvironment make the GL context
// current and do the work at once. State that front and back must share is written through
// forChain or copied in resetObject. The effect list and the interactor kit's list are shared by
// all views of the process.
#define GL_GLEXT_PROTOTYPES 1
#include "viewer/core/qorObjectView.h"

#include "app/qorViewerInstance.h"
#include "Profiling/DisplayServices.h"
#include "foundation/HandyServices.h"
#include "foundation/qorGeometry.h"
#include "qor_2D/Bitmap.h"
#include "qor_2D/TIFFInput.h"
#include "qor_3D/GLHelperFuncs.h"
#include "qor_3D/SHRMManagerBase.h"
#include "qor_3D/SH_Utils.h"
#include "qor_3D/fxDatabase.h"
#include "qor_3D/objModel.h"
#include "qor_3D/qorMap.h"
#include "qor_3D/shaderARB.h"
#include "qor_3D/shrmFolders.h"
#include "qor_overdraw/qor_osspecific.h"
#include "qor_tile/TileRenderer.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

namespace {

// One list for the whole process. Each new view runs loadExistingFXs on it, which puts the five
// built-in effects back to their built-in values and leaves effects of other names alone.
std::vector<qorFx> gExistingFXs;

// Holds for folders as well as files, and setEnvironment uses it for both. An empty path counts as
// unreadable, so the result of a search that found nothing can be passed straight in.
bool readable(const std::string& path) { return !path.empty() && ::access(path.c_str(), R_OK) == 0; }

// The first readable file of the candidates; empty when none is.
std::string firstReadable(std::initializer_list<std::string> candidates)
{
    for (const std::string& path : candidates)
        if (readable(path))
            return path;
    return {};
}

// Copies the rotation and its flag only. The target keeps its size, its button and above all its
// parent_rot, which points at the camera rotation of its own view.
void copyRotation(glh::glut_trackball& to, const glh::glut_trackball& from)
{
    to.r = from.r;
    to.rFlag = from.rFlag;
}

} // namespace

void matrix4::initTranslationTransform(float* m, float x, float y, float z)
{
    // In a 4 by 4 matrix stored row by row the diagonal is at 0, 5, 10 and 15, the multiples of
    // five. The translation fills the last column, at 3, 7 and 11.
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    m[3] = x;
    m[7] = y;
    m[11] = z;
}

transform3D::transform3D()
{
    matrix4::initTranslationTransform(model, 0, 0, 0);
    matrix4::initTranslationTransform(translation, 0, 0, 0);
}

// ---- construction and destruction

qorObjectView::qorObjectView(std::shared_ptr<qorViewerInstance> instance, const std::string& dataFolder)
    : KXDesktopView(std::move(instance))
{
    mDataFolder = dataFolder;
    mZoom = 1.0f;
    makeInteractors();
    loadExistingFXs();
    createTiler(nullptr);
}

// The view owns these raw pointers. Deleting a null one does nothing, so a view that never loaded
// a model or an environment goes the same way.
qorObjectView::~qorObjectView()
{
    delete mModel;
    delete mSHRMManager;
    delete mTileRenderer;
    delete mEnvironmentMap;
    delete mDiffuseMap;
    delete mSpecularMap;
    delete mPaperSpecialMap;
    delete mReflectionMap;
    for (auto* texture : mDecalMasks)
        delete texture;
    for (auto* texture : mBumpMaps)
        delete texture;
    for (auto& [name, shader] : mShaders)
        delete shader;
    // The three program lists run in parallel: they must have the same length, as the first one's
    // size drives the loop for all.
    for (size_t i = 0; i < mVertexPrograms.size(); ++i) {
        delete mVertexPrograms[i];
        delete mFragmentPrograms[i];
        delete mGLSLPrograms[i];
    }
    delete mLabelClearProgram;
    delete mSpotWithoutMetalProgram;
    delete mSpotOpaqueProgram;
    delete mSpotMaskProgram;
    delete mPaperSpecialImage;
    // A view that never made its samplers makes no GL call here. Once one name is set the whole
    // array can be passed, because glDeleteSamplers ignores zeros.
    if (std::any_of(std::begin(mDragSamplers), std::end(mDragSamplers), [](uint32_t name) { return name != 0; }))
        glDeleteSamplers(GLsizei(std::size(mDragSamplers)), mDragSamplers);
    deleteEnvironmentPicture();
    deleteInteractors();
    mBackView.reset();
}

void qorObjectView::makeInteractors()
{
    // Lets the set be made anew: the old interactors leave the kit's list before their pointers
    // are overwritten.
    deleteInteractors();
    // The clip range 0.1 to 10 surrounds an object that stands six units away, with four units
    // left behind its centre.
    mReshaper = new glh::glut_perspective_reshaper(60.0f, 0.1f, 10.0f);
    mReshaper->aspect = 1.0f;

    mCameraInteractor = new glh::glut_simple_mouse_interactor;
    mCameraInteractor->trackball.binding.button = 0;
    mCameraInteractor->pan.binding.button = 1;
    mCameraInteractor->dolly.binding.button = 2;
    mCameraInteractor->dolly.dolly.z = -6.0f; // the camera stands six units from the object

    mObjectInteractor = new glh::glut_simple_mouse_interactor;
    mObjectInteractor->trackball.binding.button = 0;
    mObjectInteractor->pan.binding.button = 1;
    mObjectInteractor->dolly.binding.button = 2;
    // The object's trackball reads the camera's rotation through this pointer, so both interactors
    // have to be made and deleted together.
    mObjectInteractor->trackball.parent_rot = &mCameraInteractor->trackball.r;

    mLabelInteractor = new glh::glut_simple_mouse_interactor;
    mLabelInteractor->trackball.binding.button = 0;
    mLabelInteractor->pan.binding.button = 0;
    mLabelInteractor->dolly.binding.button = 0;
    mLabelInteractor->dolly.binding.modifiers = 1;

    // Of the object and camera interactors only the current one is in the kit's list;
    // handOverInteractor swaps them. The label interactor is not added.
    mCurrentInteractor = mObjectInteractor;
    glh::glut_add_interactor(mReshaper);
    glh::glut_add_interactor(mCurrentInteractor);
}

void qorObjectView::deleteInteractors()
{
    // The kit's list is process-wide: nothing of this view may stay in it.
    for (glh::glut_interactor* interactor : std::initializer_list<glh::glut_interactor*>{
             mReshaper, mCameraInteractor, mObjectInteractor, mLabelInteractor})
        if (interactor)
            glh::glut_remove_interactor(interactor);
    delete mReshaper;
    delete mCameraInteractor;
    delete mObjectInteractor;
    delete mLabelInteractor;
    // Cleared so that a second call finds nothing to remove or delete. mCurrentInteractor is only
    // another name for one of the interactors above, so it is cleared but not deleted itself.
    mReshaper = nullptr;
    mCameraInteractor = mObjectInteractor = mLabelInteractor = mCurrentInteractor = nullptr;
}

// ---- the effect list

std::vector<qorFx>& qorObjectView::getFXs() { return gExistingFXs; }

// The pointer goes into the shared vector and can dangle as soon as addFX appends an effect, so
// use it at once and do not store it. Names must match exactly; null means there is none.
qorFx* qorObjectView::findFx(const std::string& name)
{
    for (qorFx& fx : gExistingFXs)
        if (fx.name == name)
            return &fx;
    return nullptr;
}

// Names stay unique: an effect of a known name is overwritten at its place, so the order of the
// list does not change; a new name goes to the end.
void qorObjectView::addFX(const qorFx& fx)
{
    if (qorFx* existing = findFx(fx.name))
        *existing = fx;
    else
        gExistingFXs.push_back(fx);
}

void qorObjectView::loadExistingFXs()
{
    // One record serves all five effects. The lambda sets name, substrate and gloss each time,
    // while custom, opacity and emboss keep the values given here.
    qorFx fx;
    fx.custom = false;
    fx.substrate = true;
    fx.opacity = 1.0f;
    fx.emboss = 0.0f;
    const auto add = [&fx](const char* name, bool substrate, float gloss) {
        fx.name = name;
        fx.substrate = substrate;
        fx.gloss = gloss;
        addFX(fx);
    };
    add("Paper", true, 0.0f);
    add("Glossy Paper", true, 0.2f);
    // Foil is the substrate effect; the default substrate to show has the same name.
    add("Foil", true, 0.8f);
    add("Default Ink", false, 0.05f);
    add("Metallic Ink", false, 0.4f);
}

// ---- channels and state

void qorObjectView::updateChannelCurrentFx(int index, const qorFx& fx)
{
    // The sign is tested before the cast, since -1 as size_t would be a huge number. An index
    // outside the channels is ignored.
    if (index >= 0 && size_t(index) < mChannels.size())
        mChannels[size_t(index)].updateCurrentFx(fx);
}

void qorObjectView::updateChannelCurrentColor(int index, const qorVector3& color)
{
    if (index < 0 || size_t(index) >= mChannels.size())
        return;
    float* c = mChannels[size_t(index)].color;
    c[0] = color.x, c[1] = color.y, c[2] = color.z;
}

// Makes no GL call, so a panel command can use it without the context. The curve slider's 0 to 1
// arrives here as -1 to 1: a slider at 0.75 gives 2 * (0.75 - 0.5) = 0.5, the middle gives a flat
// 0.
void qorObjectView::resetObjectIndirect(float curvature)
{
    mRequestedCurvature = curvature;
    mPending[3] = 1;
}

// An environment or substrate chosen earlier is kept and only an empty name is filled in. Flag 2
// goes with the environment to show, 4 with the substrate and 3 with the object; the last is
// raised along the whole chain, the others on this view alone.
void qorObjectView::setDefaults()
{
    if (mEnvironmentToShow.empty())
        mEnvironmentToShow = "Office";
    mPending[2] = 1;
    mCurvatureSlider = 1.0f;
    mRequestedCurvature = 0.0f;
    mSavedObjectRotation = glh::quaternionIdentity();
    mSavedCameraRotation = glh::quaternionIdentity();
    mObjectName = "Label";
    if (mSubstrateToShow.empty())
        mSubstrateToShow = "Foil";
    mPending[4] = 1;
    forChain([](qorObjectView& v) { v.mPending[3] = 1; });
}

std::string qorObjectView::getDatabaseFolder() const { return fxdb::databaseFolder(mDataFolder); }

std::string qorObjectView::makeFxCachePath()
{
    const std::string path = commonFolders::getUserTmpPath(fxdb::kFxCacheFolder, true);
    std::error_code error;
    // The error_code forms do not throw, and create_directory makes only the last folder of the
    // path. The path is returned either way, so it is no proof that the folder exists.
    if (!std::filesystem::is_directory(path, error))
        std::filesystem::create_directory(path, error);
    return path;
}

// Only the camera's position and rotation go in; the object interactor's own rotation is not part
// of this matrix.
void qorObjectView::getTR(transform3D& tr, int) const
{
    tr.fov = 30.0f;
    tr.viewportWidth = float(mViewWidth);
    tr.viewportHeight = float(mViewHeight);
    tr.nearClip = 0.1f;
    tr.farClip = 10.0f;
    const Imath::V3f& camera = mCameraInteractor->dolly.dolly;
    tr.camera[0] = camera.x, tr.camera[1] = camera.y, tr.camera[2] = camera.z;
    // The column-vector matrix written row by row.
    const glh::matrix4 m = mCameraInteractor->trackball.get_transform();
    // Row 1, column 2 lands in model[6], the same layout initTranslationTransform writes.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            tr.model[row * 4 + column] = m(row, column);
    tr.flags[0] = 0;
    tr.flags[1] = 1;
}

void qorObjectView::objectEnd()
{
    // Leaves GL_PROJECTION as the current matrix mode, so code that goes on with the model view
    // has to switch back itself.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1.0, 1.0, -1.0, 1.0, -1.0, 1.0);
}

// ---- object

void qorObjectView::buildDisplayLists()
{
    if (!mModel)
        return;
    // Texture and material are asked for only when the model has them; a mesh without texture
    // coordinates or materials is drawn smooth shaded alone.
    uint32_t mode = objModel::kSmooth;
    if (mModel->numtexcoords > 0) {
        mode |= objModel::kTexture;
        mModel->texcoordunit = GL_TEXTURE0;
    }
    if (mModel->nummaterials > 0)
        mode |= objModel::kMaterial;
    mModel->buildDisplayLists(mode);
}

bool qorObjectView::setObject(const std::string& name)
{
    makeCurrentContextGL();
    const std::string path = getDatabaseFolder() + "/" + fxdb::kObjects + name + "/" + fxdb::kModelFile;
    // Read before dropping anything: a shape that cannot be read leaves the current one.
    auto model = std::make_unique<objModel>(path);
    if (!model->bloaded) {
        std::fprintf(stderr, "Problem opening model %s (file %s)\n", name.c_str(), path.c_str());
        return false;
    }
    // From here on the new shape is certain. The order counts: restartShading uses the new
    // manager, and buildDisplayLists works on mModel, which therefore has to be the new model by
    // then.
    delete mModel;
    delete mSHRMManager;
    mSHRMManager = new SHRMManagerBase;
    restartShading();
    mModel = model.release();
    buildDisplayLists();

    // mShaders owns the shader, and the destructor deletes it. One that fails to initialise is not
    // kept, so the next shape tries again; the shape itself still counts as loaded.
    if (!mShaders.count("simple")) {
        auto* shader = new simpleShader;
        if (shader->init(getDatabaseFolder() + "/" + fxdb::kInternal, "simple")) {
            mShaders[shader->name()] = shader;
        } else {
            std::fprintf(stderr, "%s\n", shader->getLastError().c_str());
            delete shader;
        }
    }
    return true;
}

// Needs mSHRMManager, which is used without a test; both callers make sure of it first.
void qorObjectView::restartShading()
{
    mSHRMManager->m_pShrmList->Free();
    mSHRMManager->m_strEnvironment = mEnvironmentName;
    // A view without a height yet keeps its former aspect, which also avoids a division by zero.
    if (mViewHeight != 0) {
        const float aspect = float(mViewWidth / mViewHeight);
        forChain([aspect](qorObjectView& v) { v.mViewAspect = aspect; });
    }
}

void qorObjectView::resetObject(float curvature)
{
    std::fprintf(stderr, "CREATE OBJECT=%f\n", curvature);
    // Only the label is a generated grid. Shapes read from the database have no curvature to
    // rebuild, so a request for them ends here.
    if (mObjectName != "Label")
        return;
    makeCurrentContextGL();
    if (!mModel) {
        if (!mSHRMManager)
            mSHRMManager = new SHRMManagerBase;
        mModel = new objModel;
    }
    restartShading();
    // The model object is reused: free() empties it, whether it held a grid or a loaded shape,
    // before the new grid goes in.
    mModel->free();
    mModel->createGridObject(30, isBackObject(), mShapeParams[0], curvature);
    mCurved = curvature > 0;
    forChain([curvature](qorObjectView& v) { v.mCurvature = curvature; });
    buildDisplayLists();
    if (!mTwoSided)
        return;

    // The back is made by the first two-sided rebuild and then kept until loadShape drops it. It
    // draws in the instance's context and starts with the front's sizes, choices and saved
    // rotations.
    if (!mBackView) {
        auto back = std::make_shared<qorObjectView>(viewerInstance(), mDataFolder);
        back->mUsesInstanceContext = true;
        back->mScrollX = mScrollX, back->mScrollY = mScrollY;
        back->mViewWidth = mViewWidth, back->mViewHeight = mViewHeight;
        back->mLabelSize[0] = mLabelSize[0], back->mLabelSize[1] = mLabelSize[1];
        back->mLayersPending = 0;
        back->mPrinterProfilePath = mPrinterProfilePath;
        back->mLayerName = fxdb::kBackLabel;
        back->mLayerFolder = mImageFolder + "/" + fxdb::kBackLabel;
        back->mImageFolder = mImageFolder;
        back->transferHandleFromLayout(mLayout.lock(), true);
        back->createPaperLayers(); // the back shows blank paper
        back->mObjectName = mObjectName;
        back->mEnvironmentToShow = mEnvironmentToShow;
        back->mPending[2] = 1;
        back->mSubstrateToShow = mSubstrateToShow;
        back->mPending[4] = 1;
        back->mCurvatureSlider = mCurvatureSlider;
        back->mRequestedCurvature = mRequestedCurvature;
        back->mCurvature = curvature; // the back is the same surface until it is rebuilt
        back->mSavedObjectRotation = mSavedObjectRotation;
        back->mSavedObjectRotationFlag = mSavedObjectRotationFlag;
        back->mSavedCameraRotation = mSavedCameraRotation;
        back->mSavedCameraRotationFlag = mSavedCameraRotationFlag;
        mBackView = back;
    }
    const float* shape = mShapeParams;
    const auto& object = mObjectInteractor->trackball;
    const auto& camera = mCameraInteractor->trackball;
    // Done on every rebuild, not just for a new back, so that the back keeps the front's shape and
    // rotation.
    for (qorObjectView* v = mBackView.get(); v; v = v->mBackView.get()) {
        std::copy(shape, shape + 3, v->mShapeParams);
        copyRotation(v->mObjectInteractor->trackball, object);
        copyRotation(v->mCameraInteractor->trackball, camera);
    }
    // The back's mesh is not built here; its own flags ask for that.
    mBackView->mPending[1] = 1;
    mBackView->mPending[3] = 1;
}

// Returns true only for a shape read from the database. The label gives false although it has been
// set, so false alone does not mean failure.
bool qorObjectView::loadShape(const std::string& name)
{
    if (name == "Label") {
        // Name and two-sidedness come before resetObject, which does nothing under another name
        // and makes the back only when mTwoSided is set. resetInteractors follows, so it reaches
        // the back too.
        mObjectName = "Label";
        mTwoSided = 1;
        resetObject(mCurvature);
        resetInteractors();
        return false;
    }
    if (!setObject(name))
        return false;
    // Reached only once the new shape is loaded; after a failed load the label keeps its back. The
    // name is set before resetInteractors, which picks the placement by it.
    mBackView.reset(); // the shape has no back side
    mObjectName = name;
    mTwoSided = 0;
    resetInteractors();
    return true;
}

// ---- environment

float qorObjectView::anisotropyFor(float wanted, const char* extensions, float driverMaximum)
{
    // Zero means the extension is missing and nothing may be set. Otherwise the wish is cut to the
    // driver's limit, which counts as at least 1: wanted 16 with a limit of 8 gives 8, and with a
    // limit of 0 gives 1.
    if (!extensions || !std::strstr(extensions, "GL_EXT_texture_filter_anisotropic"))
        return 0.0f;
    return std::min(wanted, std::max(driverMaximum, 1.0f));
}

void qorObjectView::setAnisotropy(glh::tex_object& texture, float wanted)
{
    float maximum = 1.0f;
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // This first call only tests for the extension; the limit itself may not be queried without
    // it. The real value follows with the limit the driver reports.
    const float value = anisotropyFor(wanted, extensions, 0.0f);
    if (value == 0.0f)
        return;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maximum);
    texture.bind();
    texture.parameter(GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropyFor(wanted, extensions, maximum));
}

bool qorObjectView::setEnvironment(const std::string& name, const std::string& folder)
{
    makeCurrentContextGL();
    delete mEnvironmentMap;
    // Cleared at once because several returns follow, and a stale pointer would be deleted again
    // by the next call or the destructor.
    mEnvironmentMap = nullptr;
    ++mEnvironmentGeneration;
    mDragWarmedUp = false; // other maps, compiled for again
    // "None" drops the environment map alone; the diffuse and specular maps and mEnvironmentName
    // stay as they were.
    if (name == "None")
        return true;

    std::string environmentFolder =
        folder.empty() ? getDatabaseFolder() + "/" + fxdb::kEnvironments + name : folder + "/" + name;
    // The given folder, or the database when none is given, is tried first and the viewer's cache
    // folder second.
    if (!readable(environmentFolder)) {
        environmentFolder = qorViewerInstance::getCacheFolder() + fxdb::kCachedEnvironments + name;
        if (!readable(environmentFolder)) {
            std::fprintf(stderr, "No environment folder found for %s\n", name.c_str());
            return false;
        }
    }
    const std::string cross = environmentFolder + "/" + fxdb::kCrossImage;
    const std::string panorama = environmentFolder + "/" + fxdb::kEnvironmentImage;
    mEnvironmentMap = new glh::tex_object_cube_map;
    mEnvironmentMap->bind();
    // The loader is handed no texture object: it fills the one bound just before. The cross image
    // is preferred and the panorama used when there is none.
    if (!GLHelperFuncs::load_cubemap(readable(cross) ? cross : panorama, true, -1)) {
        std::fprintf(stderr, "Problem opening environment %s (file %s or %s)\n", name.c_str(), cross.c_str(),
                     panorama.c_str());
        delete mEnvironmentMap;
        mEnvironmentMap = nullptr;
        return false;
    }
    setAnisotropy(*mEnvironmentMap, 16.0f);

    // Maps that are made here go below the cache root, in a folder of the environment's name: the
    // installed database is read only. A map made once is read from there the next time.
    const SHRMFolders roots = SHRMFolders::defaults();
    const std::string madeFolder = roots.cache + "/" + fxdb::kEnvironments + name + "/";
    const auto madePath = [&](const char* file) {
        return roots.writePath(std::string(fxdb::kEnvironments) + name + "/" + file);
    };

    delete mDiffuseMap;
    mDiffuseMap = new glh::tex_object_cube_map;
    mDiffuseMap->bind();
    std::string diffuse = firstReadable({environmentFolder + "/" + fxdb::kDiffuseCrosses,
                                         environmentFolder + "/" + fxdb::kDiffuseCrossesGenerated,
                                         madeFolder + fxdb::kDiffuseCrossesGenerated});
    // A file that is found but does not load is treated like a missing one: the map is made below
    // the cache root and read from there. If that fails too, a message is printed and the set-up
    // goes on.
    if (diffuse.empty() || !GLHelperFuncs::load_cubemap(diffuse, true, -1)) {
        diffuse = madePath(fxdb::kDiffuseCrossesGenerated);
        if (!diffuse.empty())
            SH_Utils::producePhongImageSequence({1}, name, 128, diffuse, false, 1.0f);
        // Bound again, because producing the images may have left another texture bound and the
        // load would then fill that one.
        mDiffuseMap->bind();
        if (diffuse.empty() || !GLHelperFuncs::load_cubemap(diffuse, true, -1))
            std::fprintf(stderr, "Cannot open generated DiffuseCrosses.tif\n");
    }
    setAnisotropy(*mDiffuseMap, 16.0f);

    delete mSpecularMap;
    mSpecularMap = new glh::tex_object_2D;
    mSpecularMap->bind();
    std::string specular =
        firstReadable({environmentFolder + "/" + fxdb::kSpecularMap, madeFolder + fxdb::kSpecularMap});
    // Same path as for the diffuse map, but a flat 2-D texture. Afterwards specular names the file
    // the map came from, found or made, which the size is read from below.
    if (specular.empty() || !GLHelperFuncs::load_texmap(specular, true, GL_TEXTURE_2D)) {
        specular = madePath(fxdb::kSpecularMap);
        if (!specular.empty())
            SH_Utils::producePhongImageSequence({3000, 1000, 270, 90, 30, 10}, name, 256, specular, true, 1.0f);
        mSpecularMap->bind();
        if (specular.empty() || !GLHelperFuncs::load_texmap(specular, true, GL_TEXTURE_2D))
            std::fprintf(stderr, "Cannot open generated SpecularCrosses.tiff\n");
        mSpecularMap->bind();
    }
    setAnisotropy(*mSpecularMap, 8.0f);

    // The shaders work out the number of strips from the map's size.
    mSpecularSize[0] = mSpecularSize[1] = 0;
    if (readable(specular)) {
        TIFFInput input(specular);
        if (input.open()) {
            try {
                input.readHeader();
                mSpecularSize[0] = int(input.width);
                mSpecularSize[1] = int(input.height);
            } catch (const TIFFInputException&) {}
        }
    }
    // The wrap mode applies to the bound texture. Repeating in S lets filtering run on across the
    // left and right edges of the map.
    mSpecularMap->bind();
    mSpecularMap->parameter(GL_TEXTURE_WRAP_S, GLint(GL_REPEAT));

    fxdb::TuneFx tune;
    // A failed read may leave some rows filled, so the defaults are put back as a whole.
    if (!fxdb::readTuneFx(environmentFolder + "/" + fxdb::kTuneFxFile, tune))
        tune = fxdb::TuneFx{};
    std::memcpy(mTuneParams, tune.rows, sizeof mTuneParams);
    // Set last: an environment that could not be loaded leaves the former name in place.
    mEnvironmentName = name;
    return true;
}

// ---- interaction

namespace {

// The interactor that takes the mouse over keeps the size of the trackball it replaces.
void handOverInteractor(glh::glut_simple_mouse_interactor*& current, glh::glut_simple_mouse_interactor* next)
{
    // The old one leaves before the new one enters, so the two never take the same mouse move.
    // Handing over to the interactor that is already current just takes it out and puts it back.
    glh::glut_remove_interactor(current);
    next->trackball.w = current->trackball.w;
    next->trackball.h = current->trackball.h;
    current = next;
    glh::glut_add_interactor(next);
}

} // namespace

void qorObjectView::setObjectInteractor()
{
    forChain([](qorObjectView& v) {
        handOverInteractor(v.mCurrentInteractor, v.mObjectInteractor);
        // The object returns to the centre when it takes the mouse over; the camera's counterpart
        // keeps its pan.
        v.mObjectInteractor->pan.pan = Imath::V3f(0, 0, 0);
    });
}

void qorObjectView::setCameraInteractor()
{
    forChain([](qorObjectView& v) { handOverInteractor(v.mCurrentInteractor, v.mCameraInteractor); });
}

void qorObjectView::resetInteractors()
{
    auto& object = mObjectInteractor->trackball;
    object.r = glh::quaternionIdentity();
    const auto shapeOnChain = [this](float x, float y, float z) {
        forChain([&](qorObjectView& v) { v.mShapeParams[0] = x, v.mShapeParams[1] = y, v.mShapeParams[2] = z; });
    };
    if (mObjectName == "Bottle") {
        object.r = Imath::Quatf(0.504608f, -0.377185f, -0.455954f, -0.628656f);
        object.rFlag = 0;
        mObjectInteractor->pan.pan = Imath::V3f(0, -1, 0);
        shapeOnChain(0.6f, 0.6f, 0.6f);
    } else if (mObjectName == "Beer") {
        mObjectInteractor->pan.pan = Imath::V3f(0, -1.2f, 0);
        shapeOnChain(8, 8, 8);
    } else {
        // The label is as wide as the view's aspect asks: an aspect of 2 gives the shape 0.5, 1,
        // 1.
        shapeOnChain(1.0f / mViewAspect, 1, 1);
        mObjectInteractor->pan.pan = Imath::V3f(0, 0, 0);
    }
    mCameraInteractor->trackball.r = glh::quaternionIdentity();
    // The back runs the same reset for its own interactors, so both sides face the same way again.
    if (mBackView)
        mBackView->resetInteractors();
}

void qorObjectView::mouseMoveEvent(float x, float y, int mode)
{
    glh::glut_motion_function(int(x), int(y));
    // The label follows the label interactor's pan; that interactor takes no mouse input, so
    // this keeps the label where its folder's "texscale.txt" put it. Nothing is written: the
    // transform belongs to the label folder.
    const float dx = mLabelInteractor->pan.dx, dy = mLabelInteractor->pan.dy;
    float* t = mLabelTransform;
    if (mode == 1) {
        // Scales about the label's centre: each offset moves by half the change in scale. With dy
        // 50 the factor is 1.5; a scale of 1 with offset 0 becomes 1.5 with offset -0.25, and 0.5
        // still maps to 0.5.
        const float factor = dy / 100.0f + 1.0f;
        for (int i = 0; i < 2; ++i) {
            const float scaled = t[i] * factor;
            t[2 + i] += t[i] * 0.5f - scaled * 0.5f;
            t[i] = scaled;
        }
    } else {
        t[2] += -dy / 100.0f;
        t[3] += dx / 100.0f;
    }
}

// ---- the view

bool qorObjectView::mouseEvent(int type, int x, int y, int a, int b)
{
    // Without a shading manager no object has been set up, and the event goes to the base class
    // only. Type 0 is a press, 1 a release and 2 a move.
    if (mSHRMManager) {
        if (type == 2)
            mouseMoveEvent(float(x), float(y), 0);
        else if (type == 0 || type == 1)
            glh::glut_mouse_function(0, type == 1 ? 1 : 0, x, y);
        // The press's own frame is the drag's first: drawn at full quality, it would hold the
        // first move back by as long as several of the drag's frames.
        if (type == 0) {
            // Zero or more means a drag is running and -1 that none is, so a release without a
            // press prints no count.
            mDragFrames = 0;
            mDragStart = std::chrono::steady_clock::now();
            mDragDrawing = true;
        } else if (type == 1 && mDragFrames >= 0) {
            if (!isBackObject())
                std::fprintf(stderr, "3-D view: %d frames drawn in %.2f s of dragging\n", mDragFrames,
                             std::chrono::duration<double>(std::chrono::steady_clock::now() - mDragStart).count());
            mDragFrames = -1;
            // Tests and clears the flag in one step, so the full-quality frame is asked for once
            // per drag.
            if (std::exchange(mDragDrawing, false))
                setNeedsDisplay(); // the frame at rest, with the maps' full filtering
        }
        // The back gets the same event, so its rotation follows the front's.
        if (mBackView)
            mBackView->mouseEvent(type, x, y, a, b);
    }
    return KXDesktopView::mouseEvent(type, x, y, a, b);
}

void qorObjectView::setViewRectSize(int width, int height)
{
    // Both placements are worked out before the stored size is overwritten, since the comparison
    // needs the old one.
    const float before = placementFor(mViewWidth, mViewHeight), after = placementFor(width, height);
    mViewWidth = width;
    mViewHeight = height;
    if (mBackView)
        mBackView->setViewRectSize(width, height);
    // A cell the layout gives another shape places the object again, as the set-up placed it
    // for the cell; a cell that keeps its placement leaves it where it is (the user's moves
    // included).
    if (mObjectInteractor && width > 0 && height > 0 && after != before)
        mObjectInteractor->dolly.dolly.y = after;
}

bool qorObjectView::setProfileAndSimulationProfile(const std::string& sourcePath, const char*, int)
{
    // Only the source path is kept, and a back made later copies it; the other two arguments are
    // not used.
    mPrinterProfilePath = sourcePath;
    return true;
}

void qorObjectView::transferHandleFromLayout(std::shared_ptr<qorImagesLayout> layout, bool shared)
{
    // The layout is not kept alive: users have to lock mLayout and allow for null. Passing null
    // clears it but leaves the context choice and the window handle unchanged.
    mLayout = layout;
    if (!layout)
        return;
    mUsesInstanceContext = shared;
    if (qorOSWindow* window = KXLayoutWindow(layout))
        mWindowHandle = reinterpret_cast<int64_t>(window->getHandle());
}

uint32_t qorObjectView::displayID()
{
    const long id = DisplayServices::getDisplayIDFromLocation(int(mScrollX), int(mScrollY), false);
    // An id of -1 comes back as the largest 32-bit value, 4294967295, so callers compare with that
    // and not with a negative number.
    return id == -1 ? uint32_t(-1) : uint32_t(id);
}
