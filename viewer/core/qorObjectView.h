// The 3-D material preview of one image item: the proof image as a label on a lit object in a
// photographed environment, each channel with its own effect. It draws in the layout window's
// context. A two-sided label has a chain of back views (`mBackView`), each drawing one more
// side; what must reach every side loops over the chain. Operations from the panels, notes,
// tool bar and image item only set names, values and pending flags; the scene work runs inside
// paints. Main thread only.
#pragma once

#include "qor_3D/glhInteract.h"
#include "qor_viewer/KXDesktopView.h"
#include "viewer/core/qorFx.h"

#include <Imath/ImathQuat.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class Bitmap;
class QORImageProvider;
class SHRMManagerBase;
class tilesCaching;
class TileRenderer;
class objModel;
class shaderBase;
struct qorVector3;
namespace glh {
class fragment_program;
class vertex_program;
class GPU_program;
} // namespace glh

// A 4 x 4 float matrix stored row by row.
namespace matrix4 {
void initTranslationTransform(float* rowByRow, float x, float y, float z);
}

// What the model's drawing needs of the camera.
struct transform3D {
    transform3D();

    float fov = 30.0f;
    float viewportWidth = 0, viewportHeight = 0;
    float nearClip = 0.1f, farClip = 10.0f;
    float camera[3] = {0, 0, 0};
    float model[16];       // row by row
    float translation[16]; // row by row
    uint8_t flags[2] = {0, 0};
};

struct qorObjectViewChannel {
    void updateCurrentFx(const qorFx& fx) { currentFx = fx; }

    std::string name;
    float color[3] = {0, 0, 0};
    std::string fxName; // from the image's per-channel effect list
    qorFx currentFx;
    uint8_t visible = 1;
};

class qorObjectView : public KXDesktopView {
public:
    qorObjectView(std::shared_ptr<qorViewerInstance> instance, const std::string& dataFolder);
    ~qorObjectView() override;

    // ---- the effect list, shared by every view of the process
    static std::vector<qorFx>& getFXs();
    // Exact, byte for byte; null when none has the name.
    static qorFx* findFx(const std::string& name);
    // Replaces the entry of the same name in place, else appends.
    static void addFX(const qorFx& fx);
    static void loadExistingFXs();

    // ---- channels
    void updateChannelCurrentFx(int index, const qorFx& fx);
    void updateChannelCurrentColor(int index, const qorVector3& color);

    // ---- state
    void resetObjectIndirect(float curvature);
    void setDefaults();
    bool isBackObject() const { return mLayerName == "FxBack"; }
    std::string getDatabaseFolder() const;
    static std::string makeFxCachePath();
    Imath::Quatf& getObjectRotation() { return mObjectInteractor->trackball.r; }
    Imath::Quatf& getCameraRotation() { return mCameraInteractor->trackball.r; }
    // A rotation as the notes and the image item keep it: four floats x, y, z, w.
    static std::array<float, 4> rotationToXYZW(const Imath::Quatf& q) { return {q.v.x, q.v.y, q.v.z, q.r}; }
    static Imath::Quatf rotationFromXYZW(const float* xyzw) { return {xyzw[3], xyzw[0], xyzw[1], xyzw[2]}; }
    void getTR(transform3D& tr, int view) const;
    void objectEnd();

    // ---- object and environment
    bool setObject(const std::string& name);
    void resetObject(float curvature);
    bool setEnvironment(const std::string& name, const std::string& folder = {});
    bool loadShape(const std::string& name);
    // The blank paper layers of a side that shows no image (the back of the label).
    bool createPaperLayers();

    // ---- materials and effect programs
    bool setSubstrate(const std::string& name);
    bool setFinish(const std::string& finish, float a, float b);
    bool setModMap(const std::string& name);
    bool setBumpMap(const std::string& name);
    bool setFresnel(const std::string& paper);
    bool setBRDFLayers(const std::string& name, const std::vector<std::string>& layerNames);
    bool setEffect(int number, bool force);
    void setFxEffectTarget(const std::string& target) { mEffectTarget = target; }

    // ---- the decal and its layer files
    bool setDecalMap(const std::string& folder);
    // The first word of a file; empty when it cannot be read.
    static std::string firstWordOf(const std::string& path);
    // The colour table's name for a label folder: one flat file name inside the cache folder.
    static std::string lutIDFor(const std::string& labelFolder);
    // The layer file of channel k (0: the whole image, 1..: "Cyan" … "Black", "s0", "s1" …).
    std::string layerFilePath(int k) const;
    bool checkIfLayersExistAlready(int level);
    bool startConvertTile2Layers();
    bool nextConvertTile2Layers();
    void endConvertTile2Layers();
    bool checkEnoughMemoryAtLevel();
    // Bytes of a whole image read at once, the width rounded up to 4.
    static uint64_t wholeImageBytes(int64_t width, int64_t height, int bitsPerSample, int samplesPerPixel);
    static constexpr uint64_t kWholeImageLimit = 524288000;
    bool parseDecalChannels();
    // Reads the channel records from the text of an image's properties; see parseDecalChannels.
    bool parseDecalChannelsFromText(const std::string& text);
    void setDecalViewChannels(const std::vector<int>& channels);
    // The channels of the decal proper (spot channels with a mask are drawn as layers of their own).
    uint32_t decalChannelKey(const std::vector<int>& channels) const;
    // The source of the layer files: the image folder opened as an image. Tests put a source of
    // their own here.
    static std::function<QORImageProvider*(const std::string&)> sLayerSourceFactory;
    QORImageProvider* newLayerSource() const;
    // Moves the source (and the tiler) to coarser levels until the whole image fits the limit;
    // the level taken, -1 when even the coarsest does not fit (it is then read there).
    static int fitLevelToMemory(QORImageProvider& source, tilesCaching* tiler);
    // Writes the layer file of the current conversion step from the source and moves on; the
    // progress to show (10 for the whole-image file, k x 100 / N for channel k), 0 past the end.
    int writeLayerStep(QORImageProvider& source);
    // The display colour of a channel, from the image item that owns the view; false when it
    // has none.
    std::function<bool(int, qorVector3&)> mChannelColorSource;
    int mDecalIntent = 0;
    // The names of the decal's mask layers, in the order of their textures.
    std::vector<std::string> mMaskNames;

    // ---- interaction
    void setObjectInteractor();
    void setCameraInteractor();
    void resetInteractors();
    void mouseMoveEvent(float x, float y, int mode);

    // ---- the view
    bool paintGLsub(int x, int y) override;
    void paintGL() override;
    bool initializePhase(int phase);
    void initializeGlutObjects();
    using KXDesktopView::resizeGL;
    void resizeGL(int width, int height);
    // Where the object stands in a view of that size: lower in one wider than 5 : 4 (the
    // object interactor's dolly y).
    static float placementFor(double width, double height);
    void setObjectGroups(const std::vector<bool>&) { updateGL(); }
    void setNeedsDisplay() override;
    void setNeedsDisplayOS() override {}
    void keyEvent(int, bool) override {}
    qorOSWindow* osWindow() override { return nullptr; }
    bool mouseEvent(int type, int x, int y, int a, int b) override;
    int64_t getWindowHandle() override { return mWindowHandle; }
    void setViewRectSize(int width, int height) override;
    void initializeGL() override {}
    void updateGL() override {}
    bool setProfileAndSimulationProfile(const std::string& sourcePath, const char* simulationPath, int intent) override;
    // The display holding the view's position; -1 when none does.
    uint32_t displayID() override;
    void transferHandleFromLayout(std::shared_ptr<qorImagesLayout> layout, bool shared) override;
    void setOnDisplay(int) override {}
    void setNoTopMostLevel() override {}
    void setTopMostLevel() override {}
    void setTopLevel() override {}
    void setNormalLevel() override {}
    void setView(const qorRect&, int) override {}
    void setLayout(std::shared_ptr<qorImagesLayout> layout) override { mLayout = layout; }
    void moveTo(float, float) override {}
    void maximize() override {}
    void minimize() override {}
    void restore() override {}
    void loadIcon(const std::string&) override {}
    void enableIcon(bool) override {}

    // ---- state, in the order the view keeps it
    std::string mDataFolder; // holds "FX/Database"
    objModel* mModel = nullptr;
    SHRMManagerBase* mSHRMManager = nullptr;
    TileRenderer* mTileRenderer = nullptr;
    std::vector<qorObjectViewChannel> mChannels;
    glh::tex_object_cube_map* mEnvironmentMap = nullptr;
    glh::tex_object_cube_map* mDiffuseMap = nullptr;
    glh::tex_object_2D* mSpecularMap = nullptr;
    int mSpecularSize[2] = {0, 0}; // width, height of "Specular.tif"
    glh::tex_object_2D* mPaperSpecialMap = nullptr;
    glh::tex_object_2D* mReflectionMap = nullptr;
    std::vector<glh::tex_object_2D*> mDecalMasks;
    std::vector<glh::tex_object_2D*> mBumpMaps;
    std::vector<std::string> mBRDFLayerNames;
    std::vector<int> mViewChannels, mViewChannels2;
    std::vector<int> mMaskChannels;
    uint8_t mSubstrateFlags[4] = {0, 0, 0, 1};
    std::map<std::string, shaderBase*> mShaders;
    std::array<glh::vertex_program*, 10> mVertexPrograms{};
    std::array<glh::fragment_program*, 10> mFragmentPrograms{};
    std::array<glh::GPU_program*, 10> mGLSLPrograms{};
    Bitmap* mPaperSpecialImage = nullptr;
    std::string mEnvironmentName;
    std::string mDecalTileID;
    std::string mSubstrateName;
    std::string mImageFolder;
    std::string mLayerFolder;
    std::string mPrinterProfilePath;
    uint8_t mLayersPending = 1;
    glh::glut_perspective_reshaper* mReshaper = nullptr;
    glh::glut_simple_mouse_interactor* mCameraInteractor = nullptr;
    glh::glut_simple_mouse_interactor* mObjectInteractor = nullptr;
    glh::glut_simple_mouse_interactor* mLabelInteractor = nullptr;
    glh::glut_simple_mouse_interactor* mCurrentInteractor = nullptr;
    float mLabelBaseTransform[4] = {1, 1, 0, 0};
    float mLabelTransform[4] = {1, 1, 0, 0};
    int mLabelSize[2] = {0, 0};
    float mTuneParams[2][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
    float mTextureTuning[2] = {0, 0};
    float mSpice[4] = {0, 0, 0, 0};
    float mWhitePointScale[4] = {1, 1, 1, 1};
    int mCurrentEffect = 0;
    float mGlossTransparency = 1, mGloss = 0, mGlossDefinition = 0;
    float mBumpScale = 1, mBumpDefinition = 0;
    uint8_t mFresnel = 1;
    uint8_t mDecalLoading = 0;
    float mShapeParams[3] = {1, 1, 1};
    float mDrawnCurvature = 1;
    int mFirstSpotChannel = -1;
    uint8_t mConversionRunning = 0;
    int mConversionStep = 0;
    // The interactor flag, then phases 0 (tile renderer), 1 (environment), 2 (object) and
    // 3 (materials and decal).
    uint8_t mPending[5] = {0, 1, 0, 0, 0};
    // An environment was set up by the last frame: the next one is the first to show it.
    bool mEnvironmentSetUp = false;
    std::shared_ptr<qorObjectView> mBackView;
    std::string mLayerName = "FxLabel";
    uint8_t mTwoSided = 0;
    uint8_t mCurved = 0;
    float mViewAspect = 1.333f;
    float mCurvature = -1.25f;
    int mDrawnChannel = -1, mSelectedChannel = -1;
    std::string mObjectName = "Label";
    std::string mEnvironmentToShow = "Office";
    std::string mSubstrateToShow = "Foil";
    float mCurvatureSlider = 1;
    float mRequestedCurvature = 0;
    Imath::Quatf mSavedObjectRotation{1, 0, 0, 0};
    uint8_t mSavedObjectRotationFlag = 0;
    Imath::Quatf mSavedCameraRotation{1, 0, 0, 0};
    uint8_t mSavedCameraRotationFlag = 0;
    // What the effects are shown on. The effects panel starts on the substrate and sets it on
    // the view it finds; a view made after the panel was built shows the same.
    std::string mEffectTarget = "Substrate Only", mAppliedEffectTarget;
    float mSpotGloss = 0, mSpotAlpha = 1;

    // ---- drawing passes
    void drawObject(int channel);
    void drawObjectChannelFx(int channel);
    // The environment around the camera: the cube map seen from its centre. A pixel's footprint
    // on the map there is as wide as it is tall, so the map's anisotropy (kept for the label's
    // mirror reflection) would add nothing, and the software renderer's anisotropic lookups
    // across a face's edge land on texels far away, which drew each edge of the cube as a
    // dotted line: it is sampled without it, at rest and dragged alike.
    void drawEnvironment();
    // The environment drawn behind what this frame has drawn so far, in the cell's viewport
    // kept in mBehindViewport: at the far plane, where nothing was drawn.
    void drawEnvironmentBehind();
    // Whether this frame's environment waits to be drawn behind the object, and the viewport
    // it is drawn in.
    bool mEnvironmentBehind = false;
    int mBehindViewport[4] = {0, 0, 0, 0};
    // The environment's picture over the cell, kept in a texture while what it shows stays the
    // same: the camera, the cell and its viewport, the environment map and its filtering. A
    // drag that turns the object, a frame at rest after it and a change of a material then
    // copy it in place of shading it again. A picture is made the second frame in a row that asks for it: a turning camera asks
    // for a new one every frame, and its frames draw the environment behind the object as
    // before, where the object leaves it visible.
    struct EnvironmentPicture {
        std::vector<float> key, lastAsked;
        uint32_t texture = 0;
        int width = 0, height = 0;
        bool made = false;
    };
    EnvironmentPicture mEnvironmentPicture;
    // Counts the environments set up: a new one can take the old one's texture name.
    uint32_t mEnvironmentGeneration = 0;
    // Copies the environment's picture over the cell (the scissor box) into the frame buffer,
    // made first when it is due; false when the frame must draw the environment itself.
    bool copyEnvironmentPicture();
    void deleteEnvironmentPicture();
    void setDynamicProgramParams();
    void setBumpScale(float value);
    void setBumpDefinition(float value);
    // The special-effect colour of the substrate.
    void specialEffectColor(float rgb[3]) const;
    // 1 when the shown channel list names channels and none of them is -1.
    float noGloss() const;
    // The strips of a lat-long map of this size, as the programs count them (at least 1).
    static float latLongStrips(int width, int height);
    // The bump texture the object pass and the channel pass bind for a mask layer; -1 for none.
    int objectBumpIndex(int maskLayer) const;
    int channelBumpIndex(int maskLayer) const;
    // Where a mask layer can show, for drawing its channel pass only there: a grid of
    // kCoverageBins x kCoverageBins flags over the mask's texture coordinates (row 0 at t = 0),
    // set where a texel is not zero and widened by kCoverageMargin bins, past what the
    // filtering of a minified mask reaches. Empty (everywhere) for a mask it cannot read.
    // A margin of 0 gives the bins the mask inks.
    static constexpr int kCoverageBins = 64, kCoverageMargin = 4;
    static std::vector<uint8_t> maskCoverage(const Bitmap& mask, int margin = kCoverageMargin);
    // A flag per triangle record of the model: 1 where the triangle's texture area, through
    // the label's scale and offset and clamped to the texture, meets the coverage.
    static std::vector<uint8_t> coveredTriangles(const objModel& model, const std::vector<uint8_t>& coverage,
                                                 const float scale[2], const float offset[2]);
    // One per mask texture, in its order: the coverage, and the bins the mask inks.
    std::vector<std::vector<uint8_t>> mMaskCoverage, mMaskInked;
    // The triangles the last channel pass drew (a flag per triangle record).
    std::vector<uint8_t> mSpotTriangles;
    // The label's program built for the triangles clear of its mask, where the mask reads
    // zero and the spot relief and metal leave the label as it is: it reads the mask but not
    // their maps, and leaves the fragments where the mask reads more to the label's own
    // program. Null where the label's program is not a GLSL one.
    glh::GPU_program* mLabelClearProgram = nullptr;
    // The spot layers' program built without the metal, for a spot gloss (or a substrate
    // without special effect) that gives the metal no weight: the program would read the
    // environment there only to mix none of it in. Null where that program is not a GLSL one.
    glh::GPU_program* mSpotWithoutMetalProgram = nullptr;
    // True where the spot layers' metal has no weight: the program built without it gives
    // the same colours.
    bool spotMetalUnseen() const;
    // Whether the last spot layer drawn was drawn with the program without the metal.
    bool mSpotDrawnWithoutMetal = false;
    // The spot layers' program built to mark, in the depth alone, where a layer will be laid
    // on at an opacity of one: drawn there, the layer's colour replaces whatever the label
    // drew, so the label's passes are turned away there by the depth test. Null where that
    // program is not a GLSL one.
    glh::GPU_program* mSpotOpaqueProgram = nullptr;
    // The spot layers' program built to mark, in the depth alone, the fragments a layer's
    // program keeps (where its mask and opacity are above zero): the layer drawn next, tested
    // against that depth, is worked out only there, not over the rest of its triangles where
    // its program would leave the label as it is. Null where that program is not a GLSL one.
    glh::GPU_program* mSpotMaskProgram = nullptr;
    // Whether the last spot layer drawn was tested against the depth its mask marked.
    bool mSpotDrawnWithinMask = false;
    // The spot layers the last frame marked so before drawing the label.
    std::vector<int> mOpaqueMarkedLayers;
    // Whether the spot layer of `channel` is drawn by this frame's channel pass: its mask
    // and the maps are there, and the proof shows the channel.
    bool spotLayerDrawable(int channel);
    // Marks where the spot layers drawn over a flat label with the depth test on will lay
    // themselves on at an opacity of one, before the label is drawn.
    void markOpaqueSpotLayers();
    // The label's triangles near its mask and those clear of it (a flag per triangle record),
    // as the last label pass drew them.
    std::vector<uint8_t> mLabelMaskTriangles, mLabelClearTriangles;
    // The channel indices the last frame drew as effect layers.
    std::vector<int> mDrawnLayers;
    // The bump texture the last pass bound on unit 7; -1 for none.
    int mBoundBump = -1;
    // The frames drawn with the object since a drag's press, told on its release so that how
    // smoothly a drag turns the object can be read off the program's output; -1 while no
    // drag is on.
    int mDragFrames = -1;
    std::chrono::steady_clock::time_point mDragStart;
    // While a drag turns the object (from the press on), its passes sample the environment's
    // maps, the spot masks and their relief without their anisotropic filtering: on a software
    // renderer that filtering is most of a frame's time, and a drag drawn with it turns the
    // object in jerks.
    // The passes bind sampler objects of their own over the maps' units for it and leave the
    // textures as they are; the release draws the frame without them, so the picture at rest
    // is the one it always was.
    bool mDragDrawing = false;
    // Whether the last frame was drawn for the drag.
    bool mDrawnForDrag = false;
    // The sampler objects (GL names) of the diffuse, reflection and environment maps and of
    // a pass's spot mask and its relief; made at the first frame (the background takes the
    // environment map's).
    uint32_t mDragSamplers[5] = {0, 0, 0, 0, 0};
    // The software renderer compiles the passes' programs again for the drag's sampling, which
    // held a first drag's first frames back by a second: the first frame that draws the
    // object with its environment set up then draws the drag's passes over one pixel, and
    // that pixel again as it drew it. Again after each environment set-up.
    bool mDrewObject = false;
    bool mDragWarmedUp = false;
    void warmUpDragDrawing(int x, int y);
    // Binds the drag's samplers over the maps a pass has bound, or unbinds them.
    void bindDragSamplers(bool on, glh::tex_object* mask = nullptr, glh::tex_object* bump = nullptr);
    // Binds the sampler `slot` of mDragSamplers, set as `map` samples but without its
    // anisotropy, on `unit`.
    void bindSamplerWithoutAnisotropy(int slot, uint32_t unit, glh::tex_object* map);

    float mFoil = 0;
    int mReflectionSize[2] = {0, 0};
    std::string mDefaultProfilePath;

    // The anisotropy a map asks for, limited to what the driver offers; 0 (nothing set) without
    // the extension.
    static float anisotropyFor(float wanted, const char* extensions, float driverMaximum);

private:
    // The shading list emptied for the current environment, and every view of the chain
    // given this view's aspect.
    void restartShading();
    void makeInteractors();
    void deleteInteractors();
    void buildDisplayLists();
    void setAnisotropy(glh::tex_object& texture, float wanted);
    // Binds the maps and sets the inputs of a pass, on `program` in place of the effect's own
    // GLSL program where one is given; false when the pass must not draw.
    bool bindPass(int effect, int maskLayer, int channel, glh::GPU_program* program = nullptr);
    // The label's triangles whose part of the label a mask's coverage grid marks, the grid
    // placed on the label as the label's maps are.
    std::vector<uint8_t> labelTrianglesCovered(const std::vector<uint8_t>& coverage) const;
    void unbindPass(int effect);
    template <class F>
    void forChain(F&& f)
    {
        for (qorObjectView* v = this; v; v = v->mBackView.get())
            f(*v);
    }
};
