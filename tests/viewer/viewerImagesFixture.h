// A viewer with image items that have GL views over bare proof images of a known size:
// enough for what the viewer does with zoom, scroll, rotation and stored positions,
// without tiles, a renderer or a window.
#pragma once

#include "app/qorViewerInstance.h"
#include "qor_overdraw/qorAnnotationsLayer.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_viewer/QORImage.h"
#include "qor_viewer/QORImageViewGL.h"
#include "server/qorProofImage.h"
#include "support/testSupport.h"
#include "viewer/qorImg.h"
#include "viewer/qorViewer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace viewertest {

class PrivateFolders : public ::testing::Environment {
public:
    void SetUp() override
    {
        // Nothing here needs a window, and none may open on a display the run happens to have.
        unsetenv("DISPLAY");
        mRoot = std::make_unique<lumivane_test::TempDir>();
        setenv("LUMIVANE_SHARED_DIR", (mRoot->str() + "/shared").c_str(), 1);
        setenv("XDG_DATA_HOME", (mRoot->str() + "/data").c_str(), 1);
        setenv("XDG_STATE_HOME", (mRoot->str() + "/state").c_str(), 1);
        setenv("HOME", (mRoot->str() + "/home").c_str(), 1);
    }
    void TearDown() override { mRoot.reset(); }

private:
    std::unique_ptr<lumivane_test::TempDir> mRoot;
};
inline ::testing::Environment* const gFolders = ::testing::AddGlobalTestEnvironment(new PrivateFolders);

// A view that repaints nothing.
struct BareView : QORImageViewGL {
    using QORImageViewGL::QORImageViewGL;
    uint32_t displayID() override { return 0; }
    void setNeedsDisplay() override {}
};

inline const std::string kServer = "https://proofs.example.test";

inline std::string remoteFolderOf(int32_t id) { return kServer + "/ProofImages/" + std::to_string(id) + ".tiles"; }

class ViewerImages : public ::testing::Test {
protected:
    void SetUp() override
    {
        qorViewer::installInHost();
        instance = qorViewerInstance::createInstance("viewerImages");
        viewer = instance->KXCreateViewer_MainThread();
        ASSERT_NE(viewer, nullptr);
        viewer->mViewRect = {0, 0, 600, 800};
        params = std::make_shared<qorViewerParams>();
        params->server = kServer;
        params->proofID = 42;
        // The proof's images in list order: ids 11 to 14.
        for (int32_t id = 11; id <= 14; ++id) {
            auto image = std::make_shared<qorProofImage>(nullptr);
            image->proofImageID = id;
            image->imageLocation = "/ProofImages/" + std::to_string(id) + ".tiles";
            params->images.push_back(image);
        }
        viewer->mViewerParams = params;
    }
    void TearDown() override
    {
        for (auto& img : items)
            img->term();
        items.clear();
        viewer->mSelectedImg.reset();
        viewer->dropSavedImagePositions();
        viewer.reset();
        qorViewerInstance::removeInstanceRef(instance);
    }

    // An image item of the proof image `id` placed at the cell, ready, with a view of
    // viewWidth × viewHeight over an image of width × height pixels.
    std::shared_ptr<qorImg> item(int32_t id, int32_t row, int32_t column, int width = 2000, int height = 1000,
                                 int viewWidth = 400, int viewHeight = 300)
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

    std::shared_ptr<qorViewerInstance> instance;
    std::shared_ptr<qorViewer> viewer;
    std::shared_ptr<qorViewerParams> params;
    std::vector<std::shared_ptr<qorImg>> items;
    std::vector<std::shared_ptr<qorLayerMaster>> masters;
};

} // namespace viewertest
