// What the context-menu and white-point suites share: private user folders, a viewer with
// its overlay whose queued actions run through the program's dispatcher, image items that
// record the white-point scale they hand to their view, and the rows of the open menu.
#pragma once

#include "viewerImagesFixture.h"

#include "app/qorViewerInstance.h"
#include "app/qorViewerRun.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIImage.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_uitext.h"
#include "server/qorViewerParams.h"
#include "support/testSupport.h"
#include "viewer/core/qorViewer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace menutest {

// The clipboard and the windows stay closed: these suites need no display.
inline ::testing::Environment* const gFolders =
    viewertest::usePrivateFolders(viewertest::PrivateFolders::Display::drop);

// An image item that keeps every white-point scale it gives its view.
struct ScaleProbeImg : qorImg {
    using qorImg::qorImg;
    void viewSetWhitePointScale(float r, float g, float b) override { scales.push_back({r, g, b}); }
    std::vector<std::array<float, 3>> scales;
};

// One row of the open context menu as the user sees it.
struct MenuRow {
    std::string id, label, action;
    bool enabled = false;
    bool hasToggle = false;
    bool toggleOn = false;
};

class MenuViewerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        viewer = viewertest::openViewer("menu", instance);
        ASSERT_NE(viewer, nullptr);
        viewer->mViewerParams = std::make_shared<qorViewerParams>();
        viewer->mViewerParams->proofID = 77;
        ASSERT_NO_FATAL_FAILURE(viewertest::enableOverlay(*viewer, &uiObjectAction4Viewer_Callback));
    }
    void TearDown() override
    {
        for (auto& img : images)
            img->term();
        images.clear();
        viewertest::closeViewer(viewer, instance);
    }

    // An image item of the viewer in the next cell of the first row, showing the address.
    std::shared_ptr<ScaleProbeImg> addImage(int32_t proofImageId, const std::string& address = "")
    {
        auto img = std::make_shared<ScaleProbeImg>(viewer);
        img->setProofImageId(proofImageId);
        if (!address.empty()) {
            EXPECT_TRUE(img->connect2Source(address, "", "", 3, false));
        }
        const auto column = static_cast<int32_t>(images.size());
        EXPECT_TRUE(viewer->insertImgAt(img, column, 0, column));
        images.push_back(img);
        return img;
    }

    // Runs an action as the main loop runs a queued one.
    void dispatch(const std::string& action) { uiObjectAction4Viewer_Callback(viewer, action, nullptr, 0); }

    std::vector<std::string> queued() const { return viewer->layerMaster()->queuedActions(); }

    std::shared_ptr<qorUIGroup> menu() const { return viewer->findGroup("imageContextMenu"); }

    // The rows of the open menu in order; empty without a menu.
    std::vector<MenuRow> rows() const
    {
        std::vector<MenuRow> out;
        auto group = menu();
        if (!group)
            return out;
        for (const auto& object : group->objects()) {
            auto rect = std::dynamic_pointer_cast<qorUIObjectRect>(object);
            auto label = rect ? rect->findTextField("label") : nullptr;
            if (!label)
                continue;
            MenuRow row{rect->mId, label->text(), rect->mOnClick, rect->isEnabled()};
            if (!rect->mImages.empty() && rect->mImages.front()) {
                row.hasToggle = true;
                row.toggleOn = rect->mImages.front()->mIsDown;
            }
            out.push_back(row);
        }
        return out;
    }
    static const MenuRow* rowById(const std::vector<MenuRow>& rows, const std::string& id)
    {
        for (const auto& row : rows)
            if (row.id == id)
                return &row;
        return nullptr;
    }

    std::shared_ptr<qorViewerInstance> instance;
    std::shared_ptr<qorViewer> viewer;
    std::vector<std::shared_ptr<ScaleProbeImg>> images;
};

} // namespace menutest
