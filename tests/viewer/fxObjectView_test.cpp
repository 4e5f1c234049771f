// The 3-D object view: the effect record and list, the view's state and back chain, the mouse
// interactors, the shape and environment loaders and the GLSL wrappers. The loaders and the
// wrappers run on an offscreen context over small databases made in a temporary folder.
#define GL_GLEXT_PROTOTYPES 1
#include "app/qorViewerInstance.h"
#include "foundation/qorGeometry.h"
#include "qor_2D/Bitmap.h"
#include "qor_2D/TIFFOutput.h"
#include "qor_3D/GLHelperFuncs.h"
#include "qor_3D/fxDatabase.h"
#include "qor_3D/objModel.h"
#include "qor_3D/shaderARB.h"
#include "qor_3D/shrmFolders.h"
#include "support/glTestSupport.h"
#include "support/testSupport.h"
#include "viewer/core/qorObjectView.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The first constructor argument is null in each test here. The result is a shared_ptr because
// mBackView takes one, so a view made here can also be hung behind another. Tests that read
// nothing from a database leave the folder empty.
std::shared_ptr<qorObjectView> makeView(const std::string& dataFolder = {})
{
    return std::make_shared<qorObjectView>(nullptr, dataFolder);
}

// Counts by address without following the pointer: 0 means not registered, 1 registered, and 2
// would betray a double registration. Because nothing is dereferenced, a test can still ask about
// an interactor whose view is gone.
size_t listed(const glh::glut_interactor* interactor)
{
    return size_t(std::count(glh::interactors.begin(), glh::interactors.end(), interactor));
}

// Press and release go through the global glh entry point, which serves whatever stands in the
// shared interactor list, while the move goes through the view. The second argument is GLUT's
// button state, 0 for down and 1 for up. The whole distance is covered in a single move.
void drag(int x0, int y0, int x1, int y1, qorObjectView& view)
{
    glh::glut_mouse_function(0, 0, x0, y0);
    view.mouseMoveEvent(float(x1), float(y1), 0);
    glh::glut_mouse_function(0, 1, x1, y1);
}

// Compares exactly, without a tolerance, so it suits rotations that were assigned rather than
// computed. The quaternion (-1, 0, 0, 0) stands for the same rotation but is reported as not
// identity.
bool isIdentity(const Imath::Quatf& q) { return q.r == 1.0f && q.v.x == 0.0f && q.v.y == 0.0f && q.v.z == 0.0f; }

} // namespace

TEST(FxRecord, DefaultsAssignmentAndBuiltInEffects)
{
    // Apart from the emboss, each field set here differs from what setDefault is expected to
    // leave, so a field it skipped would show in the comparison.
    qorFx fx;
    fx.emboss = 0.6f;
    fx.substrate = true;
    fx.gloss = 0.7f;
    fx.opacity = 0.2f;
    fx.effect = "Dots";
    fx.setDefault();
    EXPECT_EQ(fx, (qorFx{true, false, "New Fx", 1.0f, 0.0f, 0.6f, ""})) << "the emboss survives";

    // Picking a built-in effect makes the row's record a built-in one again.
    makeView();
    // findFx is static, so it still answers here although the view made just above was a temporary
    // and is already destroyed.
    const qorFx* paper = qorObjectView::findFx("Paper");
    ASSERT_NE(paper, nullptr);
    fx = *paper;
    EXPECT_FALSE(fx.custom);
    // Only the pattern name differs between the two records, which shows that the comparison looks
    // at it and, further down, that assignment copies it.
    qorFx patterned = fx;
    patterned.effect = "Fans";
    EXPECT_NE(patterned, fx);
    fx = patterned;
    EXPECT_EQ(fx.effect, "Fans");
}

TEST(FxList, BuiltInsOnceUniqueByExactName)
{
    // Two views are made so that built-ins added once per view would show up as ten names in place
    // of five.
    auto a = makeView();
    auto b = makeView();
    auto& list = qorObjectView::getFXs();
    std::vector<std::string> names;
    for (const qorFx& fx : list)
        names.push_back(fx.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Paper", "Glossy Paper", "Foil", "Default Ink", "Metallic Ink"}));
    const qorFx* foil = qorObjectView::findFx("Foil");
    ASSERT_NE(foil, nullptr);
    EXPECT_TRUE(foil->substrate);
    EXPECT_FLOAT_EQ(foil->gloss, 0.8f);
    EXPECT_EQ(qorObjectView::findFx("paper"), nullptr);

    // Works on a copy, so the list keeps its old record until addFX is called. Adding a record
    // under a name already listed replaces it where it stands: the size stays 5 and "Default Ink"
    // stays at index 3.
    qorFx replaced = *qorObjectView::findFx("Default Ink");
    replaced.gloss = 0.9f;
    replaced.effect = "Dots";
    qorObjectView::addFX(replaced);
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[3].name, "Default Ink");
    EXPECT_FLOAT_EQ(list[3].gloss, 0.9f);
    EXPECT_EQ(list[3].effect, "Dots");
    // Put back for the other tests of the process.
    replaced.gloss = 0.05f;
    replaced.effect.clear();
    qorObjectView::addFX(replaced);
}

TEST(FxObjectView, StateChannelsDefaultsAndBackChain)
{
    auto view = makeView("/data");
    EXPECT_TRUE(isIdentity(view->getObjectRotation()));
    EXPECT_EQ(view->getDatabaseFolder(), "/data/FX/Database");
    EXPECT_FLOAT_EQ(view->mZoom, 1.0f);
    // A view made after the effects panel was built shows the effects on the substrate, as
    // the panel's effects list starts (the proof's inks would otherwise show under a
    // spot whose layer is faded out).
    EXPECT_EQ(view->mEffectTarget, "Substrate Only");

    view->mChannels.resize(2);
    qorFx fx;
    fx.name = "Metallic Ink";
    fx.gloss = 0.4f;
    // With two channels the valid indexes are 0 and 1. Index 2 is just past the end and -1 lies
    // before the start; both must be ignored without touching a channel, for the effect as well as
    // for the colour.
    view->updateChannelCurrentFx(2, fx);
    view->updateChannelCurrentColor(2, qorVector3{1, 1, 1});
    view->updateChannelCurrentFx(-1, fx);
    for (const auto& channel : view->mChannels) {
        EXPECT_EQ(channel.currentFx, qorFx{});
        EXPECT_EQ(channel.color[0], 0.0f);
    }
    view->updateChannelCurrentFx(1, fx);
    EXPECT_EQ(view->mChannels[1].currentFx, fx);

    // The layer name has to match as a whole. "FxBackX" would pass a test of the first letters
    // only, and an empty name must count as a front object.
    for (const auto& [name, back] : std::vector<std::pair<std::string, bool>>{
             {"FxLabel", false}, {"FxBackX", false}, {"FxBack", true}, {"", false}}) {
        view->mLayerName = name;
        EXPECT_EQ(view->isBackObject(), back) << name;
    }
    view->mLayerName = "FxLabel";

    // Builds a chain of three views, so that a walk which stopped after the first back view would
    // miss the last one.
    view->mBackView = makeView("/data");
    view->mBackView->mBackView = makeView("/data");
    view->mEnvironmentToShow = "Studio";
    view->mSubstrateToShow = "Gloss";
    view->mObjectName = "Bottle";
    view->mSavedObjectRotation = Imath::Quatf(0, 1, 0, 0);
    view->mSavedCameraRotationFlag = 1;
    // Clears the front view's flags first, so those found set afterwards come from setDefaults and
    // not from construction.
    std::fill(std::begin(view->mPending), std::end(view->mPending), 0);
    view->setDefaults();
    EXPECT_EQ(view->mEnvironmentToShow, "Studio");
    EXPECT_EQ(view->mSubstrateToShow, "Gloss");
    EXPECT_EQ(view->mObjectName, "Label");
    EXPECT_TRUE(isIdentity(view->mSavedObjectRotation));
    EXPECT_EQ(view->mSavedCameraRotationFlag, 1) << "the flag bytes keep their values";
    EXPECT_EQ(view->mPending[2], 1);
    EXPECT_EQ(view->mPending[4], 1);
    for (auto* v = view.get(); v; v = v->mBackView.get())
        EXPECT_EQ(v->mPending[3], 1) << "phase 2 along the chain";

    // The first call kept the names already chosen, "Studio" and "Gloss". With both emptied, the
    // second call has to fall back to its own defaults instead.
    view->mEnvironmentToShow.clear();
    view->mSubstrateToShow.clear();
    view->setDefaults();
    EXPECT_EQ(view->mEnvironmentToShow, "Office");
    EXPECT_EQ(view->mSubstrateToShow, "Foil");

    // The curvature is stored and the rebuild flagged rather than done on the spot; no GL context
    // exists in this test.
    view->resetObjectIndirect(0.3f);
    EXPECT_FLOAT_EQ(view->mRequestedCurvature, 0.3f);
    EXPECT_EQ(view->mPending[3], 1);

    // The look-up tables' folder exists once asked for, without a trailing separator.
    const std::string fxCache = qorObjectView::makeFxCachePath();
    // The file name of a path that ends in a separator is empty, so this equality also proves that
    // the returned path has none.
    EXPECT_EQ(fs::path(fxCache).filename(), "fxCache");
    EXPECT_TRUE(fs::is_directory(fxCache));
}

TEST(FxObjectView, TransformOfTheCameraRotationRowByRow)
{
    auto view = makeView();
    view->setViewRectSize(640, 480);
    auto& trackball = view->mCameraInteractor->trackball;
    trackball.r = glh::quaternionFromAxisAngle(Imath::V3f(0, 1, 0), float(M_PI / 2));
    // The centre is kept off the origin so that a matrix which merely rotates fails the comparison
    // below.
    trackball.centroid = Imath::V3f(1, 2, 3);

    transform3D tr;
    view->getTR(tr, 0);
    EXPECT_FLOAT_EQ(tr.fov, 30.0f);
    EXPECT_FLOAT_EQ(tr.nearClip, 0.1f);
    EXPECT_FLOAT_EQ(tr.farClip, 10.0f);
    EXPECT_FLOAT_EQ(tr.viewportWidth, 640.0f);
    EXPECT_FLOAT_EQ(tr.viewportHeight, 480.0f);
    EXPECT_FLOAT_EQ(tr.camera[2], -6.0f);
    EXPECT_EQ(tr.flags[0], 0);
    EXPECT_EQ(tr.flags[1], 1);
    // 90 degrees about y turns x into -z; around c = (1, 2, 3): p' = R (p - c) + c.
    const float expected[16] = {0, 0, 1, 1 - 3, 0, 1, 0, 0, -1, 0, 0, 3 + 1, 0, 0, 0, 1};
    // The matrix is stored row by row, with the translation c - R c in elements 3, 7 and 11. This
    // R takes (x, y, z) to (z, y, -x), so R c = (3, 2, -1) and the translation is (-2, 0, 4). The
    // tolerance is needed because the cosine of a float quarter turn is not exactly zero.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(tr.model[i], expected[i], 1e-5f) << "element " << i;
}

TEST(FxObjectView, InteractorsShareOneListAndTurnWhatIsCurrent)
{
    auto view = makeView();
    auto other = makeView();
    EXPECT_EQ(listed(view->mObjectInteractor), 1u);
    EXPECT_EQ(listed(other->mObjectInteractor), 1u);
    EXPECT_EQ(listed(view->mReshaper), 1u);
    EXPECT_EQ(listed(view->mLabelInteractor), 0u) << "the label does not follow the mouse";

    // Called twice in a row on purpose: choosing the interactor that is already current must not
    // enter it a second time.
    view->setObjectInteractor();
    view->setObjectInteractor();
    EXPECT_EQ(listed(view->mObjectInteractor), 1u);

    // A drag in the working folder writes nothing there.
    lumivane_test::TempDir work;
    // The working folder belongs to the whole process and is put back below, before the temporary
    // one is removed. Keep the checks in between as EXPECT: a failing ASSERT would return early
    // and leave later tests in a deleted folder.
    const fs::path before = fs::current_path();
    fs::current_path(work.path());
    view->mDecalTileID = "FxLabel";
    // The trackball sizes are set by hand because no window reports one. In a square of 200, the
    // drags start at the centre (100, 100) and end halfway to an edge.
    view->mCameraInteractor->trackball.w = view->mObjectInteractor->trackball.w = 200;
    view->mCameraInteractor->trackball.h = view->mObjectInteractor->trackball.h = 200;
    view->setCameraInteractor();
    EXPECT_EQ(listed(view->mObjectInteractor), 0u);
    EXPECT_EQ(listed(view->mCameraInteractor), 1u);
    drag(100, 100, 150, 100, *view);
    EXPECT_FALSE(isIdentity(view->getCameraRotation()));
    EXPECT_TRUE(isIdentity(view->getObjectRotation()));
    EXPECT_TRUE(fs::is_empty(work.path()));
    fs::current_path(before);

    view->setObjectInteractor();
    // Must be a copy. The accessor hands out the live rotation, so comparing against a reference
    // to it would hold even if the second drag had turned the camera.
    const Imath::Quatf camera = view->getCameraRotation();
    drag(100, 100, 100, 150, *view);
    EXPECT_FALSE(isIdentity(view->getObjectRotation()));
    EXPECT_EQ(view->getCameraRotation(), camera);

    const auto* gone = other->mObjectInteractor;
    // Drops the last owner, so the view is destroyed here and must take its interactors out of the
    // shared list. The address saved above is compared, not followed.
    other.reset();
    EXPECT_EQ(listed(gone), 0u) << "a view leaves nothing of its own in the list";
}

TEST(FxObjectView, ResetInteractorsGivesEachShapeItsPoseAlongTheChain)
{
    auto view = makeView();
    view->mBackView = makeView();
    // The expected pose of each shape: its first shape parameter, the vertical pan, and whether
    // the object ends unturned. The bottle is the one that starts with a rotation of its own.
    struct Case {
        const char* shape;
        float shape0;
        float panY;
        bool identity;
    } cases[] = {{"Label", 1 / 1.333f, 0, true}, {"Bottle", 0.6f, -1, false}, {"Beer", 8, -1.2f, true}};
    for (const Case& c : cases) {
        view->mObjectName = view->mBackView->mObjectName = c.shape;
        view->mViewAspect = view->mBackView->mViewAspect = 1.333f;
        // Spoils the object rotation of the front view and the camera rotation of the back view
        // with half turns, so the reset has to reach both kinds of interactor and follow the
        // chain.
        view->mObjectInteractor->trackball.r = Imath::Quatf(0, 0, 1, 0);
        view->mBackView->mCameraInteractor->trackball.r = Imath::Quatf(0, 1, 0, 0);
        view->resetInteractors();
        EXPECT_NEAR(view->mShapeParams[0], c.shape0, 1e-6f) << c.shape;
        EXPECT_NEAR(view->mBackView->mShapeParams[0], c.shape0, 1e-6f) << c.shape;
        // For the label the first parameter is one over the aspect, 1 / 1.333 or about 0.75, and
        // the second is 1. The other two shapes carry the same number in both, such as 0.6 and 0.6
        // for the bottle.
        EXPECT_FLOAT_EQ(view->mShapeParams[1], c.shape0 == 1 / 1.333f ? 1.0f : c.shape0) << c.shape;
        EXPECT_FLOAT_EQ(view->mObjectInteractor->pan.pan.y, c.panY) << c.shape;
        EXPECT_EQ(isIdentity(view->getObjectRotation()), c.identity) << c.shape;
        EXPECT_TRUE(isIdentity(view->getCameraRotation())) << c.shape;
        EXPECT_TRUE(isIdentity(view->mBackView->getCameraRotation())) << c.shape;
    }
}

TEST(FxObjectView, AnisotropyOnlyWithTheExtensionAndWithinTheDriver)
{
    EXPECT_EQ(qorObjectView::anisotropyFor(16, "GL_ARB_texture_cube_map", 16), 0.0f);
    // A null extension string counts as the extension being absent and must not be searched.
    EXPECT_EQ(qorObjectView::anisotropyFor(16, nullptr, 16), 0.0f);
    // With the extension present the result is the smaller of the wanted value and the driver's
    // limit: 16 against 4 gives 4, and below 8 against 16 gives 8.
    EXPECT_EQ(qorObjectView::anisotropyFor(16, "GL_EXT_texture_filter_anisotropic", 4), 4.0f);
    EXPECT_EQ(qorObjectView::anisotropyFor(8, "GL_A GL_EXT_texture_filter_anisotropic", 16), 8.0f);
}

// ---- on a GL context

namespace {

// Writes a small RGB picture with a gradient, making its folder first. The inner loop runs over
// bytes, three to a pixel. The largest value among the sizes used here is 40 + 47 + 7 = 94, for 16
// x 8, so nothing wraps in a byte. A failed ASSERT leaves this helper but not the calling test.
void writeTiff(const fs::path& path, int width, int height)
{
    Bitmap b;
    b.setData(width, height, 3, 8, nullptr, true);
    b.colorType = Bitmap::kColorRGB;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 3; ++x)
            b.data[size_t(y) * size_t(b.rowBytes) + size_t(x)] = uint8_t(40 + x + y);
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(TIFFOutput(path.string()).writeBitmapToFile(b, 1, 72.0f, false)) << path;
}

// Leaves the cube map bound. The size starts at -1 because a failing GL query does not write its
// result, so a texture without storage cannot pass for one of a plausible size.
GLint faceSize(glh::tex_object& cube)
{
    cube.bind();
    GLint size = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_CUBE_MAP_POSITIVE_X, 0, GL_TEXTURE_WIDTH, &size);
    return size;
}

// Two groups of one triangle each.
const char* kTwoGroups = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nvt 0 0\nvt 1 0\nvt 0 1\n"
                         "g front\nf 1/1 2/2 3/3\ng back\nf 2/2 4/1 3/3\n";

class FxObjectViewGL : public ::testing::Test {
protected:
    void SetUp() override
    {
        context = std::make_unique<lumivane_test::EglOffscreenContext>(32, 32);
        if (!context->ok())
            LUMIVANE_SKIP_UNLESS_CI() << context->error();
        database = data.path() / "FX" / "Database";
        // Sets the process-wide default folders, database first and cache root second, to this
        // test's temporary ones. It has to happen before a view loads anything.
        SHRMFolders::setDefault({database.string(), cache.str()});
    }
    // Resets the default so that later tests are not pointed at folders deleted with this fixture.
    void TearDown() override { SHRMFolders::setDefault({}); }

    // The sizes differ so that a test can tell which file was read. A cross is three faces wide
    // and four high, so 12 x 16 gives faces of 4 and 6 x 8 faces of 2, while the specular picture
    // is recognised by its 8 x 16.
    void environment(const fs::path& folder, bool cross, bool panorama, bool maps)
    {
        if (cross)
            writeTiff(folder / "Cross.tiff", 12, 16);
        if (panorama)
            writeTiff(folder / "Environment.tiff", 16, 8);
        if (maps) {
            writeTiff(folder / "DiffuseCrosses.tiff", 6, 8);
            writeTiff(folder / "Specular.tif", 8, 16);
        }
    }

    // The views are locals of the test bodies, so they go while this context still exists and can
    // release their GL objects in it.
    std::unique_ptr<lumivane_test::EglOffscreenContext> context;
    lumivane_test::TempDir data, cache;
    fs::path database;
};

} // namespace

TEST_F(FxObjectViewGL, EnvironmentsLoadFromTheirFolders)
{
    auto view = makeView(data.str());
    const fs::path environments = database / "Environments";
    environment(environments / "Both", true, true, true);
    environment(environments / "PanoramaOnly", false, true, true);
    lumivane_test::TempDir other;
    environment(other.path() / "Elsewhere", true, false, true);
    // With both maps supplied nothing should be generated, so stderr is captured to look for the
    // message about a generated file.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(view->setEnvironment("Both"));
    const std::string noMaking = testing::internal::GetCapturedStderr();
    EXPECT_EQ(noMaking.find("Cannot open generated"), std::string::npos) << noMaking;
    ASSERT_NE(view->mEnvironmentMap, nullptr);
    EXPECT_EQ(faceSize(*view->mEnvironmentMap), 4) << "the cross (12 x 16) is preferred to the panorama";
    EXPECT_EQ(view->mEnvironmentName, "Both");
    EXPECT_EQ(view->mSpecularSize[0], 8);
    EXPECT_EQ(view->mSpecularSize[1], 16);
    // No tuning file exists in this folder, so each row must hold the built-in values.
    for (const float* row : view->mTuneParams)
        EXPECT_EQ(std::vector<float>(row, row + 4), (std::vector<float>{-0.1f, 2, -0.1f, 2}));

    // Kept to show that "None" takes away the environment map alone: the diffuse and specular maps
    // must remain the very same objects.
    auto* diffuse = view->mDiffuseMap;
    auto* specular = view->mSpecularMap;
    EXPECT_TRUE(view->setEnvironment("None"));
    EXPECT_EQ(view->mEnvironmentMap, nullptr);
    EXPECT_EQ(view->mDiffuseMap, diffuse);
    EXPECT_EQ(view->mSpecularMap, specular);

    // The panorama alone loads; a tuning file gives its two rows.
    std::ofstream(environments / "PanoramaOnly" / "tunefx.txt") << "1 2 3 4 5 6 7 8\n";
    ASSERT_TRUE(view->setEnvironment("PanoramaOnly"));
    ASSERT_NE(view->mEnvironmentMap, nullptr);
    EXPECT_EQ(faceSize(*view->mEnvironmentMap), GLHelperFuncs::latlongFaceSize(8));
    EXPECT_EQ(std::vector<float>(view->mTuneParams[1], view->mTuneParams[1] + 4), (std::vector<float>{5, 6, 7, 8}));
    EXPECT_TRUE(view->setEnvironment("Elsewhere", other.str()));

    testing::internal::CaptureStderr();
    EXPECT_FALSE(view->setEnvironment("Nowhere"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("No environment folder found for Nowhere"),
              std::string::npos);

    // Found only below the viewer's cache folder.
    const std::string name = "CacheOnly" + std::to_string(::getpid());
    // This is the viewer's own cache folder and not one of the fixture's, hence the process id in
    // the name, which keeps test processes running side by side apart, and the removal by hand
    // below.
    const fs::path cached = fs::path(qorViewerInstance::getCacheFolder()) / "FX" / "Environments" / name;
    environment(cached, true, false, true);
    EXPECT_TRUE(view->setEnvironment(name));
    fs::remove_all(cached);
}

TEST_F(FxObjectViewGL, AMadeDiffuseMapIsReadBackBeforeMakingAnother)
{
    // A read-only database environment without maps whose diffuse map was made earlier: it is
    // read from the cache root and not made again.
    auto view = makeView(data.str());
    environment(database / "Environments" / "Made", true, false, false);
    writeTiff(cache.path() / "Environments" / "Made" / "DiffuseCrosses.tif", 6, 8);
    writeTiff(cache.path() / "Environments" / "Made" / "Specular.tif", 8, 16);
    // Without write permission, a map made beside the environment could not be stored. The
    // permission is given back at the end so that the temporary folder can be emptied.
    fs::permissions(database / "Environments" / "Made", fs::perms::owner_write, fs::perm_options::remove);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(view->setEnvironment("Made"));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.find("Cannot open generated"), std::string::npos) << log;
    EXPECT_EQ(view->mSpecularSize[1], 16);
    EXPECT_FALSE(fs::exists(database / "Environments" / "Made" / "DiffuseCrosses.tif"));
    fs::permissions(database / "Environments" / "Made", fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(FxObjectViewGL, ObjectsShapesAndTheBackView)
{
    auto view = makeView(data.str());
    view->mImageFolder = data.str();
    view->setViewRectSize(400, 300);

    // A shape that is not a label only logs.
    view->mObjectName = "Bottle";
    testing::internal::CaptureStderr();
    // The curvature is printed with six decimals, and the whole text is compared, so any extra
    // message fails the test as well.
    view->resetObject(0.5f);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "CREATE OBJECT=0.500000\n");
    EXPECT_EQ(view->mModel, nullptr);

    view->mObjectName = "Label";
    view->mTwoSided = 1;
    // Runs flat first and then curved on the same view. The second pass must update the back view
    // made by the first, not hang another one behind it.
    for (const auto& [curvature, curved] : std::vector<std::pair<float, int>>{{0.0f, 0}, {0.5f, 1}}) {
        view->resetObject(curvature);
        EXPECT_EQ(view->mCurved, curved) << curvature;
        ASSERT_NE(view->mBackView, nullptr);
        EXPECT_FLOAT_EQ(view->mBackView->mCurvature, curvature);
    }
    // Holds shared ownership, so the back view's address cannot be reused and the later
    // comparisons really mean the same object.
    const auto back = view->mBackView;
    EXPECT_EQ(back->mLayerName, "FxBack");
    EXPECT_EQ(back->mLayerFolder, data.str() + "/FxBack");
    EXPECT_EQ(back->mBackView, nullptr) << "twice makes one back view";
    EXPECT_FLOAT_EQ(view->mViewAspect, 400.0f / 300.0f);
    EXPECT_FALSE(view->loadShape("Label"));
    EXPECT_EQ(view->mBackView, back);

    // A shape folder without a model keeps what is shown.
    objModel* model = view->mModel;
    fs::create_directories(database / "Objects" / "Empty");
    // The folder exists but holds no model. The load must fail before it drops anything, so the
    // model, the name, the two-sided flag and the back view are each checked afterwards.
    EXPECT_FALSE(view->loadShape("Empty"));
    EXPECT_EQ(view->mModel, model);
    EXPECT_EQ(view->mObjectName, "Label");
    EXPECT_EQ(view->mTwoSided, 1);
    EXPECT_EQ(view->mBackView, back);

    // A shape with two groups gets a display list each and drops the back side.
    fs::create_directories(database / "Objects" / "Pair");
    std::ofstream(database / "Objects" / "Pair" / "model.obj") << kTwoGroups;
    ASSERT_TRUE(view->loadShape("Pair"));
    EXPECT_EQ(view->mObjectName, "Pair");
    EXPECT_EQ(view->mTwoSided, 0);
    EXPECT_EQ(view->mBackView, nullptr);
    ASSERT_NE(view->mModel, nullptr);
    int lists = 0;
    // Counts a group only if its wrapper reports a valid list and GL knows the name, which needs
    // the context to be current.
    for (objGroup* g = view->mModel->groups; g; g = g->next)
        lists += g->displaylist.is_valid() && glIsList(g->displaylist.dlist);
    EXPECT_EQ(lists, 2);
}

TEST_F(FxObjectViewGL, ShaderFilesAndUniforms)
{
    lumivane_test::TempDir folder;
    const std::string base = folder.str() + "/";
    {
        simpleShader shader;
        std::ofstream(base + "fragOnly.fp") << "void main() { gl_FragColor = vec4(1.0); }\n";
        // The shader is given by folder, with its trailing slash, and base name; the .vs and .fp
        // endings are added by init. With just the fragment file present, the error must name the
        // missing vertex file by its full path.
        EXPECT_FALSE(shader.init(base, "fragOnly"));
        EXPECT_EQ(shader.getLastError(), "cannot open shader file: " + base + "fragOnly.vs");
    }
    // No line feed after the last line; no "TextureSampler" in the program.
    std::ofstream(base + "bare.vs") << "#version 120\nattribute vec3 vertexPosition_modelspace;\nuniform mat4 MVP;\n"
                                       "void main() { gl_Position = MVP * vec4(vertexPosition_modelspace, 1.0); }";
    std::ofstream(base + "bare.fp") << "#version 120\nvoid main() { gl_FragColor = vec4(1.0); }";
    simpleShader shader;
    ASSERT_TRUE(shader.init(base, "bare")) << shader.getLastError();
    EXPECT_EQ(shader.name(), "bare");
    EXPECT_GE(shader.mUniforms.at("MVP"), 0);
    // The at() call throws for an absent key, so this also checks that the wrapper recorded the
    // name. The value -1 is GL's answer for a uniform the program does not have.
    EXPECT_EQ(shader.mUniforms.at("TextureSampler"), -1);
    EXPECT_EQ(shader.getUniformLocation("nothing"), -1);
    shader.enable();
    shader.setTexture2D("nothing", 0); // ignored
    // GL keeps an error until it is asked for, so this covers the calls since the last query and
    // not just the ignored texture.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    shader.disable();
}

TEST_F(FxObjectViewGL, TheShippedBottleLoadsWithItsProgram)
{
    const std::string resources = (lumivane_test::binDir().parent_path() / "resources").string();
    auto view = makeView(resources);
    view->setViewRectSize(400, 300);
    // Set beforehand so that the 0 expected below can only come from loading the shape.
    view->mTwoSided = 1;
    ASSERT_TRUE(view->loadShape("Bottle"));
    EXPECT_EQ(view->mObjectName, "Bottle");
    EXPECT_EQ(view->mTwoSided, 0);
    EXPECT_FLOAT_EQ(view->mShapeParams[0], 0.6f);
    ASSERT_NE(view->mModel, nullptr);
    int groups = 0, lists = 0;
    for (objGroup* g = view->mModel->groups; g; g = g->next) {
        ++groups;
        lists += g->displaylist.is_valid() && glIsList(g->displaylist.dlist);
    }
    EXPECT_EQ(groups, 2);
    EXPECT_EQ(lists, 2);
    // An ASSERT because the next line uses operator[], which would insert an empty entry for a
    // missing name, and then follows it.
    ASSERT_EQ(view->mShaders.count("simple"), 1u) << "the shipped plain program compiles and links";
    EXPECT_GE(view->mShaders["simple"]->mUniforms.at("MVP"), 0);
}

TEST_F(FxObjectViewGL, MissingMapsAreMadeOnceBelowTheCacheRoot)
{
    // An environment with only its panorama and light file: its diffuse and specular maps are
    // made below the cache root (never into the database) and read from there the next time.
    const fs::path shipped =
        fs::path(fxdb::databaseFolder((lumivane_test::binDir().parent_path() / "resources").string()));
    const fs::path folder = database / "Environments" / "Gen";
    fs::create_directories(folder);
    fs::create_directories(database / "Cache");
    fs::copy_file(shipped / "Environments" / "Office" / "Environment.tiff", folder / "Environment.tiff");
    fs::copy_file(shipped / "Environments" / "Office" / "AngularMap.lsh", folder / "AngularMap.lsh");
    // The link leads to the shipped file itself, so code under test must only read it: a write
    // would go through to the resources.
    fs::create_symlink(shipped / "Cache" / "dphongmat.out", database / "Cache" / "dphongmat.out");
    auto view = makeView(data.str());
    ASSERT_TRUE(view->setEnvironment("Gen"));
    const fs::path made = cache.path() / "Environments" / "Gen";
    EXPECT_TRUE(fs::exists(made / "DiffuseCrosses.tif"));
    EXPECT_TRUE(fs::exists(made / "Specular.tif"));
    EXPECT_FALSE(fs::exists(folder / "DiffuseCrosses.tif"));
    EXPECT_FALSE(fs::exists(folder / "Specular.tif"));
    EXPECT_GT(view->mSpecularSize[1], 0);

    // Unchanged write times after a second load show that the maps were read back and not made
    // again. The captured log serves to explain a failure.
    const auto stamp = fs::last_write_time(made / "DiffuseCrosses.tif");
    const auto specularStamp = fs::last_write_time(made / "Specular.tif");
    testing::internal::CaptureStderr();
    ASSERT_TRUE(view->setEnvironment("Gen"));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(fs::last_write_time(made / "DiffuseCrosses.tif"), stamp) << log;
    EXPECT_EQ(fs::last_write_time(made / "Specular.tif"), specularStamp) << log;
}
