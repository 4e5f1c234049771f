// What the viewer suites share: private user folders for the test program, and a viewer
// with image items that have GL views over bare proof images of a known size: enough for
// what the viewer does with zoom, scroll, rotation and stored positions, without tiles, a
// renderer or a window.
#pragma once

#include "app/qorHostedViewer.h"
#include "app/qorViewerInstance.h"
#include "foundation/ApplicationServices.h"
#include "qor_overdraw/qorAnnotationsLayer.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qor_uitext.h"
#include "qor_tile/liveLABs.h"
#include "qor_viewer/QORImage.h"
#include "qor_viewer/QORImageViewGL.h"
#include "server/qorProofImage.h"
#include "server/qorViewerParams.h"
#include "support/testSupport.h"
#include "viewer/core/qorImg.h"
#include "viewer/core/qorViewer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace viewertest {

// Every per-user folder root of a test program (shared support, data, state, cache and
// home) below one temporary folder, so that no test reads or leaves anything in the
// user's own. Suites that make no window also drop DISPLAY: nothing may open a window on a
// display the run happens to have.
class PrivateFolders : public lumivane_test::PrivateFoldersEnvironment {
public:
    enum class Display { keep, drop };
    explicit PrivateFolders(Display display = Display::keep)
        : PrivateFoldersEnvironment(
              {"LUMIVANE_SHARED_DIR", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "HOME"}),
          mDisplay(display)
    {}
    void SetUp() override
    {
        if (mDisplay == Display::drop)
            unsetenv("DISPLAY");
        PrivateFoldersEnvironment::SetUp();
    }

private:
    Display mDisplay;
};

// Puts the private folders in place for the whole test program; called once per program,
// by the test file or by the fixture header its suite shares.
inline ::testing::Environment* usePrivateFolders(PrivateFolders::Display display)
{
    return ::testing::AddGlobalTestEnvironment(new PrivateFolders(display));
}

// A viewer of a new instance named `name`, as the host makes it, over a view of the
// rectangle given; null when none could be made.
inline std::shared_ptr<qorViewer> openViewer(const std::string& name, std::shared_ptr<qorViewerInstance>& instance,
                                             const qorRect& viewRect = {0, 0, 600, 800})
{
    qorViewer::installInHost();
    instance = qorViewerInstance::createInstance(name);
    auto viewer = instance->KXCreateViewer_MainThread();
    if (viewer)
        viewer->mViewRect = viewRect;
    return viewer;
}

// Drops the test's hold on the viewer, then the instance's.
inline void closeViewer(std::shared_ptr<qorViewer>& viewer, const std::shared_ptr<qorViewerInstance>& instance)
{
    viewer.reset();
    qorViewerInstance::removeInstanceRef(instance);
}

// A receiver of the overlay's actions that runs none: they stay queued, so that a test can
// read what was asked for.
inline void keepActionsQueued(std::shared_ptr<qorViewer>, const std::string&, void*, int64_t) {}

// Gives the viewer its overlay, whose actions go to `run`.
inline void enableOverlay(qorViewer& viewer, qorLayerMasterCore::ViewerActionCallback run = &keepActionsQueued)
{
    viewer.enableOverdraw();
    ASSERT_NE(viewer.layerMaster(), nullptr);
    viewer.setUIAction4ViewerCallback(run);
}

// The overlay over a view of width x height pixels: the viewport, its container and the
// master's rectangles cover it, and image and view pixels coincide (72 dpi gives a render
// scale of 1).
inline void overlayOverView(qorViewer& viewer, qorLayerMaster& master, int width, int height)
{
    qorViewport& view = viewer.viewport();
    view.mViewport = view.mContainer = {0, 0, double(height), double(width)};
    master.mContainerRect = master.mViewportRect = view.mContainer;
    master.setViewTransform(0, 0, width, height, 0, 0, 0, 0, 1.0f, 72.0f, kIdentityMatrix4);
}

// One pointer move over the image, handed to the panel through the callback it gave the
// layout, and the frame after it: the panel's Lab line shows what that frame read into the
// panel's live Lab store (its index in mLiveLABs), not the reading of an earlier move.
inline ::testing::AssertionResult oneMoveShowsItsFramesReading(qorViewer& viewer, std::shared_ptr<qorUIGroup> panel,
                                                               std::shared_ptr<qorImg> img, const qorUITextField& line,
                                                               size_t store)
{
    if (!viewer.mImgMouseMovedCallback)
        return ::testing::AssertionFailure() << "the panel gave the layout no pointer callback";
    viewer.mImgMouseMovedCallback(std::move(panel), std::move(img), 100, 100);
    viewer.updateGL();
    const auto& readOut = viewer.mLiveLABs[store];
    if (!readOut || readOut->mInfos.size() != 1)
        return ::testing::AssertionFailure() << "the frame read no point";
    const std::string expected = ApplicationServices::translate("Lab:") + " " + readOut->mInfos[0];
    if (line.text() != expected)
        return ::testing::AssertionFailure() << "the line reads \"" << line.text() << "\", not \"" << expected << "\"";
    return ::testing::AssertionSuccess();
}

// The scripts the viewer ran in the page, in order, while recordPageScripts() is in force.
inline std::vector<std::string> gPageScripts;
inline bool recordPageScript(const std::string& script)
{
    gPageScripts.push_back(script);
    return true;
}
inline void recordPageScripts()
{
    gPageScripts.clear();
    qorViewerInstance::sCallJavascriptV6Callback = &recordPageScript;
}

inline const std::string kServer = "https://proofs.example.test";

// A proof on kServer whose images, in list order, have the ids first to last and lie in
// "/ProofImages/<id>.tiles".
inline std::shared_ptr<qorViewerParams> proofOfImages(int32_t first, int32_t last)
{
    auto params = std::make_shared<qorViewerParams>();
    params->server = kServer;
    for (int32_t id = first; id <= last; ++id) {
        auto image = std::make_shared<qorProofImage>(nullptr);
        image->proofImageID = id;
        image->imageLocation = "/ProofImages/" + std::to_string(id) + ".tiles";
        params->images.push_back(image);
    }
    return params;
}

// A view that repaints nothing.
struct BareView : QORImageViewGL {
    using QORImageViewGL::QORImageViewGL;
    uint32_t displayID() override { return 0; }
    void setNeedsDisplay() override {}
};

inline std::string remoteFolderOf(int32_t id) { return kServer + "/ProofImages/" + std::to_string(id) + ".tiles"; }

// An image item of the viewer's layout for the proof image `id`, ready, with a view of
// viewWidth × viewHeight over an image of width × height pixels at zoom 1; not placed yet.
inline std::shared_ptr<qorImg> readyImageItem(const std::shared_ptr<qorViewer>& viewer, int32_t id, int width = 2000,
                                              int height = 1000, int viewWidth = 400, int viewHeight = 300)
{
    auto img = std::make_shared<qorImg>(std::weak_ptr<qorImagesLayout>(viewer));
    img->setProofImageId(id);
    img->tileBaseURL = remoteFolderOf(id);
    img->mSetupState = qorImg::kSetupReady;
    img->mView = std::make_shared<BareView>();
    img->mView->mImage = std::make_unique<QORImage>();
    img->mView->mImage->mWidth = width;
    img->mView->mImage->mHeight = height;
    img->mView->setViewRectSize(viewWidth, viewHeight);
    img->mView->setZoomFactor(1);
    return img;
}

class ViewerImages : public ::testing::Test {
protected:
    void SetUp() override
    {
        viewer = openViewer("viewerImages", instance);
        ASSERT_NE(viewer, nullptr);
        params = proofOfImages(11, 14);
        params->proofID = 42;
        viewer->mViewerParams = params;
    }
    void TearDown() override
    {
        for (auto& img : items)
            img->term();
        items.clear();
        viewer->mSelectedImg.reset();
        viewer->dropSavedImagePositions();
        closeViewer(viewer, instance);
    }

    // An image item of the proof image `id` placed at the cell, ready, with a view of
    // viewWidth × viewHeight over an image of width × height pixels.
    std::shared_ptr<qorImg> item(int32_t id, int32_t row, int32_t column, int width = 2000, int height = 1000,
                                 int viewWidth = 400, int viewHeight = 300)
    {
        auto img = readyImageItem(viewer, id, width, height, viewWidth, viewHeight);
        EXPECT_TRUE(viewer->insertImgAt(img, id - 11, row, column));
        items.push_back(img);
        return img;
    }

    // A layer master with a markups layer for the item.
    std::shared_ptr<qorAnnotationsLayer> markups(const std::shared_ptr<qorImg>& img)
    {
        auto master = std::make_shared<qorLayerMaster>(instance, img->mView);
        masters.push_back(master);
        img->mLayerMaster = master;
        return master->createAnnotationLayer(0);
    }

    void select(const std::shared_ptr<qorImg>& img) { viewer->mSelectedImg = img; }
    // The item of proof image `id` in the first cell, selected, showing `proof` as the
    // viewer's current proof image.
    std::shared_ptr<qorImg> currentItem(int32_t id, const std::shared_ptr<qorProofImage>& proof)
    {
        auto img = item(id, 0, 0);
        select(img);
        viewer->mCurrentProofImage = proof;
        return img;
    }

    std::shared_ptr<qorViewerInstance> instance;
    std::shared_ptr<qorViewer> viewer;
    std::shared_ptr<qorViewerParams> params;
    std::vector<std::shared_ptr<qorImg>> items;
    std::vector<std::shared_ptr<qorLayerMaster>> masters;
};

// A viewer of the subclass for a new instance named `name`, made by the host's factory as the
// program makes its own, over a view of 600 × 800; null when none could be made. The caller
// installs the host's other hooks first.
template <class Viewer>
std::shared_ptr<Viewer> makeHostedViewer(const std::string& name, std::shared_ptr<qorViewerInstance>& instance)
{
    qorHostedViewer::setFactory([](std::shared_ptr<qorViewerInstance> made) {
        auto v = std::make_shared<Viewer>(std::move(made));
        return qorHostedViewer::Made{v, v};
    });
    instance = qorViewerInstance::createInstance(name);
    auto viewer = std::dynamic_pointer_cast<Viewer>(instance->KXCreateViewer_MainThread());
    if (viewer)
        viewer->mViewRect = {0, 0, 600, 800};
    return viewer;
}

// The parameters of a proof the session's user can send to others of its users.
inline std::shared_ptr<qorViewerParams> proofWithUsers(const char* proofName, const char* username,
                                                       std::initializer_list<const char*> others)
{
    auto params = std::make_shared<qorViewerParams>();
    params->proofName = proofName;
    params->username = username;
    for (const char* name : others) {
        auto user = std::make_shared<qorUser>();
        user->username = name;
        params->users.push_back(user);
    }
    return params;
}

} // namespace viewertest
