// The window tests' viewer: an instance of its own whose viewer is set up for a desktop
// window on the X display, with a remembered floating rectangle of 1500 x 1000 at (100, 50).
// The desktop window itself is made by each test (initDesktopView, showDesktopView).
#pragma once

#include <gtest/gtest.h>

#include "drawingScreen.h"

#include "Profiling/DisplayServices.h"
#include "app/qorViewerInstance.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qor_osspecific.h"
#include "qor_overdraw/qor_cocoaview.h"
#include "qor_overdraw/qor_osspecificX11.h"
#include "qor_overdraw/qor_uiobjects.h"
#include "support/fltkWindowTestSupport.h"
#include "viewer/core/qorLayoutViewDesktop.h"
#include "viewer/core/qorViewer.h"

#include <FL/Fl.H>
#include <FL/x.H>

#include <cctype>
#include <memory>
#include <string>

namespace viewertest {

// The viewer's instance is named after the test suite, with a small first letter.
class DesktopViewerTest : public ::testing::Test {
protected:
    DesktopViewerTest() : mName(::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name())
    {
        mName[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(mName[0])));
    }

    void SetUp() override
    {
        openDrawingScreen();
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

    // Shows the viewer's desktop window with its overlay on display 0; gives its X window and
    // the FLTK window the picture is drawn in, which may not be mapped yet.
    void showOnDisplay0(qorOSWindowX11*& os, Fl_Window*& native)
    {
        mViewer->initDesktopView(0, false);
        mViewer->enableOverdraw();
        ASSERT_TRUE(mViewer->showDesktopView());
        ASSERT_NE(mViewer->mDesktopWindow, nullptr);
        os = dynamic_cast<qorOSWindowX11*>(mViewer->mDesktopWindow->getWindow());
        ASSERT_NE(os, nullptr);
        native = os->glView();
        ASSERT_NE(native, nullptr);
    }
    static bool mapped(Fl_Window* window)
    {
        return lumivane_test::pumpUntil([&] { return lumivane_test::viewable(window); });
    }
    // showOnDisplay0, then waits until the window is mapped.
    void showMappedOnDisplay0(qorOSWindowX11*& os, Fl_Window*& native)
    {
        ASSERT_NO_FATAL_FAILURE(showOnDisplay0(os, native));
        ASSERT_TRUE(mapped(native));
    }
    // Display 0's rectangle: the tests place their windows for a 1920 x 1080 screen.
    static void fullHdScreen(qorRect& screen)
    {
        screen = DisplayServices::getDisplayRectFromIndexTopDown(0);
        ASSERT_GE(screen.right - screen.left, 1700) << "run with a 1920 x 1080 screen";
        ASSERT_GE(screen.bottom - screen.top, 1080) << "run with a 1920 x 1080 screen";
    }

    std::shared_ptr<qorViewerInstance> mInstance;
    std::shared_ptr<qorViewer> mViewer;

private:
    std::string mName;
};

} // namespace viewertest
