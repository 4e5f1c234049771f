// The floating widgets' window: a desktop GL view with a top-level window of its own,
// created hidden, cleared to a grey and painted by the widget's overlay layer master at
// 72 DPI; its live Lab read-out points are read after every paint.
#pragma once

#include "foundation/logz.h"
#include "qor_tile/liveLABs.h"
#include "qor_viewer/KXDesktopView.h"

#include <memory>

class qorViewerInstance;

class widgetDesktopWindowLite : public QORImageView_Desktop {
public:
    explicit widgetDesktopWindowLite(std::shared_ptr<qorViewerInstance> instance);
    ~widgetDesktopWindowLite() override;

    void postUpdateTriggers() override {}
    // Under the view's drawing lock: the instance's viewport to the view, the clear grey,
    // the overlay hook, the live read-out.
    void paintGL() override;
    // Only once the view is ready; a frame whose context cannot be made current is skipped.
    void updateGL() override;
    // Always hidden at creation, whatever the caller asks.
    bool createWindow(bool decorated, bool second, bool topMost, bool show, int opacity, bool sixth) override;
    void setClearColor(float grey) override;

    float mClearGrey = 1.0f;
    liveLABs mLiveLABs;
    logz mLogs{"widgetDesktopWindowLite"};
};
