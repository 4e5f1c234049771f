// What the navigation and layout selection suites share: private user folders, a proof of
// generated pages, and a viewer with an overlay whose actions are queued, not run, so that
// a test can read what a tile or a dialog cell asked for and run it itself.
#pragma once

#include "viewerImagesFixture.h"

#include "app/qorViewerInstance.h"
#include "app/qorViewerRun.h"
#include "foundation/Base64.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "server/qorProofImage.h"
#include "support/testSupport.h"
#include "viewer/core/qorViewer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace navtest {

// No window is made here: no X connection either, even under an X server.
inline ::testing::Environment* const gFolders =
    viewertest::usePrivateFolders(viewertest::PrivateFolders::Display::drop);

inline const std::string kServer = "https://proofs.example.test";

// One proof image: its file, its page and the file's page count, its folder and name.
struct Page {
    int32_t file;
    int32_t page = 1;
    int32_t pages = 1;
    int32_t folder = 0;
    std::string name = {};
};

// Single-page files 1, 2, ...
inline std::vector<Page> singlePages(int count)
{
    std::vector<Page> pages;
    for (int i = 0; i < count; ++i)
        pages.push_back({i + 1});
    return pages;
}

inline std::shared_ptr<qorViewerParams> makeProof(const std::vector<Page>& pages)
{
    auto params = std::make_shared<qorViewerParams>();
    params->server = kServer;
    for (size_t i = 0; i < pages.size(); ++i) {
        auto image = std::make_shared<qorProofImage>(nullptr);
        image->proofImageID = 100 + static_cast<int32_t>(i);
        image->parentFileID = pages[i].file;
        image->pageNumber = pages[i].page;
        image->totalPages = pages[i].pages;
        image->folderID = pages[i].folder;
        image->name = pages[i].name.empty() ? "image" + std::to_string(i) + ".tif" : pages[i].name;
        image->imageLocation = "/ProofImages/" + std::to_string(image->proofImageID) + ".tiles";
        params->images.push_back(image);
    }
    return params;
}

// A viewer that counts its layout notifications.
class CountingViewer : public qorViewer {
public:
    using qorViewer::qorViewer;
    void layoutChanged() override
    {
        ++layoutChanges;
        qorViewer::layoutChanged();
    }
    int layoutChanges = 0;
};

class ViewerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        qorLayerMaster::installInHost();
        viewer = viewertest::makeHostedViewer<CountingViewer>("navigation", instance);
        ASSERT_TRUE(viewer);
        viewer->mViewerParams = makeProof(singlePages(10));
        viewer->mBaseURL = kServer;
        viewer->enableOverdraw();
        ASSERT_NE(viewer->layerMaster(), nullptr);
        // The overlay's view, as its window would give it.
        viewer->layerMaster()->mViewportRect = viewer->layerMaster()->mContainerRect = viewer->mViewRect;
        // Queued actions stay queued until a test runs them.
        viewer->setUIAction4ViewerCallback([](std::shared_ptr<qorViewer>, const std::string&, void*, int64_t) {});
    }
    void TearDown() override
    {
        if (viewer)
            viewer->term();
        viewer.reset();
        if (instance)
            qorViewerInstance::removeInstanceRef(instance);
        instance.reset();
        qorViewer::installInHost();
    }
    // A fresh viewer, for the cases of a table that each start anew.
    void restart()
    {
        TearDown();
        SetUp();
    }

    void useProof(const std::vector<Page>& pages) { viewer->mViewerParams = makeProof(pages); }

    // Runs one action as the main loop's dispatcher does; what went to standard error.
    std::string dispatch(const std::string& action)
    {
        ::testing::internal::CaptureStderr();
        uiObjectAction4Viewer_Callback(viewer, action, nullptr, 0);
        return ::testing::internal::GetCapturedStderr();
    }

    // The list indices the layout shows, in the order of its cells.
    std::vector<int32_t> shown() const
    {
        std::vector<std::shared_ptr<qorImg>> items;
        for (const auto& img : viewer->mImages)
            if (img && !img->mIsEmpty && !img->mIsTemporary)
                items.push_back(img);
        std::sort(items.begin(), items.end(),
                  [](const auto& a, const auto& b) { return a->mPosition.mLayoutIndex < b->mPosition.mLayoutIndex; });
        std::vector<int32_t> indices;
        for (const auto& img : items)
            indices.push_back(img->mPosition.mListIndex);
        return indices;
    }

    // The actions queued on the viewer's overlay since the last call; the queue is emptied.
    std::vector<std::string> takeQueued()
    {
        auto queued = viewer->layerMaster()->queuedActions();
        viewer->layerMaster()->clearDelayedActions();
        return queued;
    }

    // A group "toolbar" with one box object per id, as the tool bar's buttons are found.
    void makeToolbar(const std::vector<std::string>& ids)
    {
        std::string description = "<root><groupBox id='toolbar' type='strip' content='" +
                                  Base64::encode("<root><HBox x='0' y='0' width='800' height='40'/></root>") + "'/>";
        for (const std::string& id : ids)
            description += "<object64 id='" + id + "' needsAlignment='false' content='" +
                           Base64::encode("<root><VBox x='0' y='0' width='20' height='20'/></root>") +
                           "' type='rect'/>";
        description += "</root>";
        ASSERT_TRUE(viewer->createGroup(description, true));
    }

    std::shared_ptr<qorViewerInstance> instance;
    std::shared_ptr<CountingViewer> viewer;
};

} // namespace navtest
