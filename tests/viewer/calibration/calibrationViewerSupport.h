// What the calibration user-interface suites share: a viewer with its overlay drawing into
// an offscreen EGL context, whose queued actions run through the program's dispatcher; a
// calibrator whose display names the test chooses; a layer master that records the
// display identification icons instead of opening their windows; UI descriptions of
// groups and objects.
#pragma once

#include "../viewerImagesFixture.h"

#include "QOR_CalSDK/src/qor_calSDK.h"
#include "app/qorViewerInstance.h"
#include "app/qorViewerRun.h"
#include "foundation/Base64.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_uiobjects.h"
#include "qor_overdraw/qor_uitext.h"
#include "server/qorViewerParams.h"
#include "support/glTestSupport.h"
#include "support/testSupport.h"
#include "viewer/core/qorViewer.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace calibui {

// No window is opened: the overlay paints offscreen and the identification icons are
// recorded.
inline ::testing::Environment* const gFolders =
    viewertest::usePrivateFolders(viewertest::PrivateFolders::Display::drop);

// The calibrator of the process, with the display names the test gives: the UI names
// (what the desktop dialog puts into the unmanaged list) and the names of the
// calibrator's display objects (what the calibrate button compares).
class FakeCalibrator : public QORCalibratorPrivate {
public:
    explicit FakeCalibrator(const std::string& resources) : QORCalibratorPrivate(nullptr, resources) {}
    std::vector<std::string> displays(bool useDisplayNames) override { return useDisplayNames ? objectNames : uiNames; }

    std::vector<std::string> uiNames;
    std::vector<std::string> objectNames;
};

// A layer master that keeps the identification icons it was asked to show and counts the
// times they were all removed; with `showIcons` it also shows them (tests with an X server).
class RecordingMaster : public qorLayerMaster {
public:
    using qorLayerMaster::qorLayerMaster;
    void showDisplayIconID(int displayIndex, bool show) override
    {
        shown.emplace_back(displayIndex, show);
        if (showIcons)
            qorLayerMaster::showDisplayIconID(displayIndex, show);
    }
    void freeDisplayIconIDs() override
    {
        ++freed;
        if (showIcons)
            qorLayerMaster::freeDisplayIconIDs();
    }

    std::vector<std::pair<int, bool>> shown;
    int freed = 0;
    bool showIcons = false;
};

// A window-level description of one group and its objects (id, type, content).
struct ObjectDescription {
    std::string id, type, content;
};
inline std::string groupDocument(const std::string& id, const std::string& type, const std::string& content,
                                 const std::vector<ObjectDescription>& objects = {})
{
    std::string doc = "<root><groupBox id='" + id + "' type='" + type + "' content='" + Base64::encode(content) + "'/>";
    for (const ObjectDescription& o : objects)
        doc += "<object64 id='" + o.id + "' type='" + o.type + "' content='" + Base64::encode(o.content) + "'/>";
    return doc + "</root>";
}

// The build tree's resources: the viewer's pictures below "assets".
inline std::string buildResources() { return (lumivane_test::binDir().parent_path() / "resources").string(); }

class CalibrationViewer : public ::testing::Test {
protected:
    static constexpr int kWidth = 1600, kHeight = 900;

    void SetUp() override
    {
        ASSERT_TRUE(ctx.ok()) << ctx.error();
        qorFont::sKXClient = true;
        uiScaler::mScale = 1.0f;
        viewer = viewertest::openViewer(instanceName(), instance, {0, 0, double(kHeight), double(kWidth)});
        ASSERT_TRUE(viewer);
        viewer->mConnectResourcesPath = buildResources();
        qorLayerMasterCore::setFactory(
            [](std::shared_ptr<qorViewerInstance> host, const std::shared_ptr<qorViewerObject>& object) {
                return std::make_shared<RecordingMaster>(std::move(host), object);
            });
        ASSERT_NO_FATAL_FAILURE(viewertest::enableOverlay(*viewer, &uiObjectAction4Viewer_Callback));
        master = std::dynamic_pointer_cast<RecordingMaster>(viewer->layerMaster());
        ASSERT_TRUE(master);
        layer = master->findUIObjects();
        ASSERT_TRUE(layer);
        viewertest::overlayOverView(*viewer, *master, kWidth, kHeight);
        glViewport(0, 0, kWidth, kHeight);

        viewer->mViewerParams = std::make_shared<qorViewerParams>();
        viewer->mViewerParams->proofID = 4711;
        viewer->mConfig.loaded = true;
        calibrator = std::make_unique<FakeCalibrator>(calibratorResources.str());
        calibrator->uiNames = {"Studio", "Side"};
        calibrator->objectNames = {"Studio Monitor 1", "Side Monitor 2"};
    }

    void TearDown() override
    {
        calibrator.reset();
        if (viewer)
            viewer->term();
        layer.reset();
        master.reset();
        viewer.reset();
        qorViewerInstance::deleteInstanceById(instanceName());
        qorLayerMaster::installInHost();
        uiScaler::mScale = 1.0f;
    }

    static std::string instanceName() { return "calibrationUI"; }

    // Runs the queued actions pass by pass, as the main loop does, until none is left.
    void runQueue()
    {
        for (int pass = 0; pass < 5 && !master->queuedActions().empty(); ++pass)
            master->performDelayedActionsMainThread();
    }

    void paint()
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        master->containerPaint();
        glFinish();
    }

    // A press and a release at a point of the view, as the window passes them on.
    void press(double x, double y) { master->manageMouseEvent(0, int(x), int(y)); }
    void release(double x, double y) { master->manageMouseEvent(1, int(x), int(y)); }
    void click(double x, double y)
    {
        press(x, y);
        release(x, y);
    }

    lumivane_test::EglOffscreenContext ctx{kWidth, kHeight};
    lumivane_test::TempDir calibratorResources;
    std::shared_ptr<qorViewerInstance> instance;
    std::shared_ptr<qorViewer> viewer;
    std::shared_ptr<RecordingMaster> master;
    std::shared_ptr<qorUIObjectsLayer> layer;
    std::unique_ptr<FakeCalibrator> calibrator;
};

} // namespace calibui
