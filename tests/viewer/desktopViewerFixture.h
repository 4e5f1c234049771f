// The window tests' viewer: an instance of its own whose viewer is set up for a desktop
// window on the X display, with a remembered floating rectangle of 1500 x 1000 at (100, 50).
// The desktop window itself is made by each test (initDesktopView, showDesktopView).
#pragma once

#include <gtest/gtest.h>

#include "Profiling/DisplayServices.h"
#include "app/qorViewerInstance.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qor_osspecific.h"
#include "qor_overdraw/qor_uiobjects.h"
#include "viewer/core/qorViewer.h"

#include <FL/Fl.H>
#include <FL/x.H>

#include <memory>
#include <string>

namespace viewertest {

class DesktopViewerTest : public ::testing::Test {
protected:
    explicit DesktopViewerTest(std::string instanceName) : mName(std::move(instanceName)) {}

    void SetUp() override
    {
        fl_open_display();
        DisplayServices::queryDisplays(true);
        uiScaler::mScale = 1.0f;
        qorViewerInstance::sPauseRendering = false;
        gQORDisableDraw = false;
        qorViewer::installInHost();
        qorLayerMaster::installInHost();
        mInstance = qorViewerInstance::createInstance(mName);
        mViewer = mInstance->KXCreateViewer_MainThread();
        ASSERT_NE(mViewer, nullptr);
        mViewer->mConfig.lastFloatingTop = 50;
        mViewer->mConfig.lastFloatingLeft = 100;
        mViewer->mConfig.lastFloatingBottom = 1050;
        mViewer->mConfig.lastFloatingRight = 1600;
    }
    void TearDown() override
    {
        if (mViewer)
            mViewer->destroyDesktopView();
        mViewer.reset();
        if (mInstance)
            qorViewerInstance::removeInstanceRef(mInstance);
        Fl::flush();
    }

    std::shared_ptr<qorViewerInstance> mInstance;
    std::shared_ptr<qorViewer> mViewer;

private:
    std::string mName;
};

} // namespace viewertest
