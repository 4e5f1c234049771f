// Shared by the suite's offscreen cases: a layer master whose viewport covers an offscreen
// EGL context, UI objects made from descriptions and ended after the case (an armed timer
// would otherwise outlive it), painting one object and reading it back in view
// coordinates, and the folders and pictures those objects load.
#pragma once

#include "foundation/Base64.h"
#include "foundation/HandyServices.h"
#include "foundation/myXmlDoc.h"
#include "qor_2D/Bitmap.h"
#include "qor_overdraw/qorLayer.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_uiobjects.h"
#include "qor_overdraw/qor_uitext.h"
#include "support/glTestSupport.h"
#include "support/testSupport.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace panel_test {

// The resources the build lays beside the test programs (fonts, toolbar pictures).
inline std::string builtResources()
{
    return (std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "resources").string();
}

// A panel's object element: its description base64-encoded as a panel carries it, placed
// where it says rather than aligned with its neighbours.
inline std::string object64(const std::string& id, const std::string& type, const std::string& description)
{
    return "<object64 id=\"" + id + "\" type=\"" + type + "\" content=\"" + Base64::encode(description) +
           "\" needsAlignment=\"false\"/>";
}

// A layer master whose own viewport, and the container around it, is width x height view
// pixels.
inline std::shared_ptr<qorLayerMaster> masterOver(double width, double height)
{
    auto master = std::make_shared<qorLayerMaster>(nullptr, nullptr);
    master->mOwnViewport.mViewport = {0, 0, height, width};
    master->mOwnViewport.mContainer = master->mOwnViewport.mViewport;
    return master;
}

// The whole width x height frame buffer cleared to black of the given opacity.
inline void clearFrame(int width, int height, float alpha)
{
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, alpha);
    glClear(GL_COLOR_BUFFER_BIT);
}

// A w x h bitmap of 8-bit samples, every pixel r, g, b, a (the first `samples` of them:
// 1 is grey, 3 RGB, 4 RGBA).
inline Bitmap solidBitmap(int w, int h, int samples, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
{
    Bitmap bm;
    bm.setData(w, h, samples, 8, nullptr, true);
    bm.colorType = samples == 1 ? Bitmap::kColorGray : Bitmap::kColorRGB;
    for (int i = 0; i < w * h; ++i) {
        uint8_t* p = bm.data + size_t(i) * size_t(samples);
        const uint8_t v[4] = {r, g, b, a};
        std::memcpy(p, v, size_t(samples));
    }
    return bm;
}

// 8-bit RGB or RGBA rows of a bitmap as a PNG file; false when it could not be written.
inline bool writePNG(const std::filesystem::path& path, const Bitmap& bm)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(bm.width), png_uint_32(bm.height), 8,
                 bm.samplesPerPixel == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < bm.height; ++y)
        png_write_row(png, bm.data + size_t(y) * size_t(bm.rowBytes));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return true;
}

// For the whole program: the shared, data and home folders in a temporary folder, the
// viewer's resources an empty folder inside it (a case lays there the pictures it needs),
// and the fonts the viewer's own.
class ResourceFolders : public ::testing::Environment {
public:
    void SetUp() override
    {
        root = std::make_unique<lumivane_test::TempDir>();
        root->pointFolders({"LUMIVANE_SHARED_DIR", "XDG_DATA_HOME", "HOME"});
        commonFolders::customViewerResourcesPath = resources().string();
        commonFolders::customCalibratorResourcesPath = "";
        std::filesystem::create_directories(resources());
        qorFont::sKXClient = true;
    }
    void TearDown() override { root.reset(); }
    std::filesystem::path resources() const { return root->path() / "resources"; }

    std::unique_ptr<lumivane_test::TempDir> root;
};

// What a case's master has besides its viewport, and how the frame starts; or-ed together.
enum PanelSetup : unsigned {
    kQueueActions = 1,       // the whole viewport rectangle too, the actions asked for queued
    kBuiltResources = 2,     // the pictures and fonts of the build's resources
    kObjectsLayer = 4,       // a UI objects layer, in `layer`
    kClearedTransparent = 8, // the frame cleared to transparent black
    kClearedBlack = 16,      // the frame cleared to opaque black
    kOneToOneView = 32,      // image and view pixels coincide; 72 dpi gives a render scale of 1
};

// A case on a width x height offscreen context with a layer master over all of it.
class OffscreenPanel : public ::testing::Test {
protected:
    OffscreenPanel(int width, int height, unsigned setup = 0) : ctx{width, height}, mSetup(setup) {}

    void SetUp() override
    {
        ASSERT_TRUE(ctx.ok()) << ctx.error();
        master = masterOver(ctx.width(), ctx.height());
        if (mSetup & kQueueActions) {
            master->mViewportRect = master->mOwnViewport.mViewport;
            master->setPlainActionCallback([](const std::string&, void*) {}, nullptr);
        }
        if (mSetup & kBuiltResources)
            master->mResourcesPath = builtResources();
        if (mSetup & kObjectsLayer)
            layer = master->createUIObjectsLayer(0);
        if (mSetup & kOneToOneView)
            master->setViewTransform(0, 0, ctx.width(), ctx.height(), 0, 0, 0, 0, 1.0f, 72.0f, kIdentityMatrix4);
        prepare();
        if (mSetup & (kClearedTransparent | kClearedBlack))
            clearFrame(ctx.width(), ctx.height(), (mSetup & kClearedBlack) ? 1 : 0);
    }
    // What a case's fixture adds once the master is there.
    virtual void prepare() {}
    void TearDown() override
    {
        for (auto& object : made)
            object->term();
    }

    template <class Object>
    std::shared_ptr<Object> make(const std::string& description)
    {
        auto object = std::make_shared<Object>(master, nullptr);
        object->setDefinition(description);
        made.push_back(object);
        return object;
    }
    // One frame of the object alone on black of the given opacity.
    void paint(const std::shared_ptr<qorUIObject>& object, float alpha = 0)
    {
        clearFrame(ctx.width(), ctx.height(), alpha);
        object->onPaintOpenGLContext();
        glFinish();
    }
    // A pixel by view coordinates (y downwards).
    lumivane_test::Rgba8 at(int x, int y) const { return lumivane_test::readPixel(x, ctx.height() - 1 - y); }
    qorTransformVector point(float x, float y) const { return qorTransformVector(x, y, false, true, master); }
    // The master has the action queued.
    bool queued(const std::string& action) const
    {
        const auto actions = master->queuedActions();
        return std::find(actions.begin(), actions.end(), action) != actions.end();
    }

    lumivane_test::EglOffscreenContext ctx;
    std::shared_ptr<qorLayerMaster> master;
    std::shared_ptr<qorUIObjectsLayer> layer;
    std::vector<std::shared_ptr<qorUIObject>> made;

private:
    unsigned mSetup;
};

// A case of UI objects that are laid out but never drawn: a master of 800 x 600 view pixels
// with its actions queued and a UI objects layer.
class ObjectsLayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        master = std::make_shared<qorLayerMaster>(nullptr, nullptr);
        master->mViewportRect = {0, 0, 600, 800};
        master->setPlainActionCallback([](const std::string&, void*) {}, nullptr);
        layer = master->createUIObjectsLayer(0);
    }

    std::shared_ptr<qorLayerMaster> master;
    std::shared_ptr<qorUIObjectsLayer> layer;
};

} // namespace panel_test

namespace panel_test {

// A layer master whose own viewport is `viewport`, its plain actions handed to a callback
// that does nothing.
inline std::shared_ptr<qorLayerMaster> quietMasterIn(const qorRect& viewport)
{
    auto master = std::make_shared<qorLayerMaster>(nullptr, nullptr);
    master->mOwnViewport.mViewport = viewport;
    master->setPlainActionCallback([](const std::string&, void*) {}, nullptr);
    return master;
}

// Cases on render elements read from their descriptions, with a quiet master over a view of
// 300 x 400; the elements made are ended after the case.
class ElementCase : public ::testing::Test {
protected:
    void SetUp() override { master = quietMasterIn({0, 0, 300, 400}); }
    void TearDown() override
    {
        for (auto& e : made)
            e->term();
    }
    // An element placed in `parent`, given the description's properties.
    template <class Element>
    std::shared_ptr<Element> make(const std::string& description, const qorRect& parent = {0, 0, 300, 400})
    {
        auto e = std::make_shared<Element>(master, nullptr);
        e->mParentRectOverride = parent;
        myXmlDoc doc(description);
        e->updateProperties(xmlDocGetRootElement(doc.mDoc));
        made.push_back(e);
        return e;
    }

    std::shared_ptr<qorLayerMaster> master;
    std::vector<std::shared_ptr<qorUIRender>> made;
};

} // namespace panel_test

namespace panel_test {

// A suite whose cases share the shared, data and home folders of a temporary folder and
// draw text in the viewer's own fonts.
class PrivateFoldersSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        root = new lumivane_test::TempDir;
        root->pointFolders({"LUMIVANE_SHARED_DIR", "XDG_DATA_HOME", "HOME"});
        qorFont::sKXClient = true;
    }
    static void TearDownTestSuite() { delete root; }

    static inline lumivane_test::TempDir* root = nullptr;
};

} // namespace panel_test

namespace panel_test {

// A window-level description of one strip group: the group's own box, base64-encoded as
// the group carries it, and the objects placed in it.
inline std::string stripGroup(const std::string& id, const std::string& box, const std::string& objects)
{
    return "<root><groupBox id=\"" + id + "\" type=\"strip\" content=\"" + Base64::encode(box) + "\"/>" + objects +
           "</root>";
}

// A group's box over all of it, opaque in the given colour, so that the pixels behind the
// objects are known.
inline std::string opaqueBox(const std::string& colour)
{
    return "<root><HBox x=\"0\" y=\"0\" width=\"100%\" height=\"100%\" color=\"" + colour +
           "\" slightlyTransparentBackground=\"false\"/></root>";
}

} // namespace panel_test
