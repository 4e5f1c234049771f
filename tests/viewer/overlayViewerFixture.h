// A viewer of an instance of its own whose overlay covers the whole view and paints into an
// offscreen EGL context of the view's size, with the overlay's actions run as the main loop
// runs them: for the suites that read the overlay's dialogs and notifications back.
#pragma once

#include "viewerImagesFixture.h"

#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_uitext.h"
#include "support/glTestSupport.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace viewertest {

class OverlayViewerTest : public ::testing::Test {
protected:
    OverlayViewerTest(const char* instanceName, int width, int height)
        : kInstance(instanceName), mWidth(width), mHeight(height), ctx{width, height}
    {}

    void SetUp() override
    {
        ASSERT_TRUE(ctx.ok()) << ctx.error();
        viewer = openViewer(kInstance, instance, {0, 0, double(mHeight), double(mWidth)});
        ASSERT_TRUE(viewer);
        ASSERT_NO_FATAL_FAILURE(enableOverlay(*viewer, &uiObjectAction4Viewer_Callback));
        master = viewer->layerMaster();
        ASSERT_TRUE(master);
        layer = master->findUIObjects();
        ASSERT_TRUE(layer);
        overlayOverView(*viewer, *master, mWidth, mHeight);
        glViewport(0, 0, mWidth, mHeight);
        arrange();
    }
    // What the suite adds once the viewer and its overlay are in place.
    virtual void arrange() {}

    // The message lines the open alert of that id shows, in order; none without the alert.
    std::vector<std::string> alertLines(const std::string& id = "alertDialogLast") const
    {
        std::vector<std::string> lines;
        auto alert = layer->findUIGroup(id);
        for (const char* box : {"msgBox_", "msgBoxAlt_", "msgBoxThird_"}) {
            auto rect = alert ? std::dynamic_pointer_cast<qorUIObjectRect>(alert->findUIObject(box + id)) : nullptr;
            if (rect && !rect->textFields().empty())
                lines.push_back(rect->textFields().front()->text());
        }
        return lines;
    }

    void TearDown() override
    {
        if (viewer)
            viewer->term();
        layer.reset();
        master.reset();
        viewer.reset();
        qorViewerInstance::deleteInstanceById(kInstance);
    }

    const char* const kInstance;
    const int mWidth, mHeight;
    lumivane_test::EglOffscreenContext ctx;
    std::shared_ptr<qorViewerInstance> instance;
    std::shared_ptr<qorViewer> viewer;
    std::shared_ptr<qorLayerMaster> master;
    std::shared_ptr<qorUIObjectsLayer> layer;
};

} // namespace viewertest
