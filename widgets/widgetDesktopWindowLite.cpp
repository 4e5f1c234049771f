// The floating widgets' window.
#include "widgets/widgetDesktopWindowLite.h"

#include "app/qorViewerInstance.h"

#include <GL/gl.h>

// Draws one frame of the window: updateGL makes the GL context current, has paintGL clear the view
// and draw the overlay, then swaps the buffers. paintGL does neither of the outer steps, so a
// direct caller must do both.
widgetDesktopWindowLite::widgetDesktopWindowLite(std::shared_ptr<qorViewerInstance> instance)
    : QORImageView_Desktop(std::move(instance))
{}

widgetDesktopWindowLite::~widgetDesktopWindowLite() = default;

void widgetDesktopWindowLite::paintGL()
{
    // Held until the unlock on the last line, so a return added in between would leave the view
    // locked.
    lock(false);
    mOverlayVisible = true;
    const int width = static_cast<int>(mViewWidth);
    const int height = static_cast<int>(mViewHeight);
    mGeometry[2] = mViewWidth;
    mGeometry[3] = mViewHeight;
    if (auto instance = viewerInstance()) {
        // The whole view: the container first, since the GL viewport is counted from its
        // bottom.
        qorViewport& viewport = instance->viewport();
        // Height comes before width: a view 800 wide and 600 high gives {0, 0, 600, 800}.
        const qorRect view{0, 0, static_cast<double>(height), static_cast<double>(width)};
        viewport.mContainer = view;
        viewport.mViewport = view;
        viewport.setViewport(view);
    }
    glClearColor(mClearGrey, mClearGrey, mClearGrey, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    paintOverlay(0, 0, width, height);
    mLiveLABs.readPoints(3);
    unlock();
}

void widgetDesktopWindowLite::updateGL()
{
    if (!mPaintEnabled)
        return;
    if (!makeCurrentContextGL()) {
        mLogs.printf("*****Cannot Set Current contex: updateGL\n");
        return;
    }
    paintGL();
    swapBuffersGL();
    postUpdateTriggers();
}

bool widgetDesktopWindowLite::createWindow(bool decorated, bool, bool, bool, int opacity, bool)
{
    // Only decorated and opacity come from the caller; the other four are fixed.
    return QORImageView_Desktop::createWindow(decorated, true, false, false, opacity, true);
}

void widgetDesktopWindowLite::setClearColor(float grey)
{
    // paintGL clears with this copy, so the new grey shows at the next paint.
    mClearGrey = grey;
    QORImageView_Desktop::setClearColor(grey);
}
