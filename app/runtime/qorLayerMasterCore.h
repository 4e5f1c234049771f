// The part of a view's overlay manager that the viewer runtime host drives from its main
// loop: the queue of delayed UI actions with their dispatch, and the repaint requests.
// The overlay toolkit's layer master (layers, painting, mouse routing) derives from it;
// the host creates masters through the factory that the toolkit installs, so that the
// host never needs the toolkit's headers. It lives below the toolkit and asks the host
// about its instance through the runtime's hooks (qorHostHooks.h).
#pragma once

#include "foundation/logz.h"
#include "foundation/qorGeometry.h"
#include "foundation/qorMutex.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class qorViewer;
class qorViewerInstance;
class qorLayer;
class QORImageViewGL;

// Anything that can own a layer master: a GL view, a window, a floating widget, the
// viewer's layout. It can make a shared pointer to itself for the callbacks it is handed
// to, and knows the runtime instance it was made for.
class qorViewerObject : public std::enable_shared_from_this<qorViewerObject> {
public:
    qorViewerObject() = default;
    explicit qorViewerObject(std::weak_ptr<qorViewerInstance> instance) : mViewerInstance(std::move(instance)) {}
    virtual ~qorViewerObject() = default;
    std::shared_ptr<qorViewerInstance> viewerInstance() const { return mViewerInstance.lock(); }
    // Carries out a repaint of the object's view (asked for by its layer master when no
    // main-thread event callback is installed).
    virtual void setNeedsDisplayOS() {}

protected:
    // Weak: the instance owns its viewer, which is one of these objects.
    std::weak_ptr<qorViewerInstance> mViewerInstance;
};

// The GL viewport of the UI, one per runtime instance. Its GL operations belong to the
// overlay toolkit, which defines them; the host only keeps the record.
struct qorViewport {
    qorRect mViewport;  // view pixels, y growing downwards
    qorRect mContainer; // the view's full rectangle
    bool mHold = false; // set while a render element draws into its texture
    double mBackingScale = 1.0;
    // Set while the overlay paints a tile of a picture written to a file: the tile's
    // projection turns y over, so that its rows come out top first. The box painting and
    // the tooltips' text, which load projections of their own, keep that turn.
    bool mFlipsY = false;

    // GL's bottom-up window rectangle of r: x, y, width, height in device pixels.
    void glRectFor(const qorRect& r, int out[4]) const;
    // Sets the GL viewport to r and remembers it; nothing while held.
    void setViewport(const qorRect& r);
    // The same, also while held.
    void overwriteViewport(const qorRect& r);
    // Back to the remembered rectangle.
    void restoreViewport();
    // The layer's container client rectangle; the container too while it has no width.
    void initFromLayer(const std::shared_ptr<qorLayer>& layer);
};

class qorLayerMasterCore : public std::enable_shared_from_this<qorLayerMasterCore> {
public:
    using ViewerActionCallback =
        std::function<void(std::shared_ptr<qorViewer> viewer, const std::string& action, void* data, int64_t number)>;
    using WidgetActionCallback = std::function<void(std::shared_ptr<QORImageViewGL> view, const std::string& action,
                                                    void* data, int64_t number)>;
    using PlainActionCallback = std::function<void(const std::string& action, void* userData)>;
    using ViewerEventCallback = std::function<void(std::shared_ptr<qorViewer> viewer)>;
    using WidgetEventCallback = std::function<void(std::shared_ptr<QORImageViewGL> view)>;
    using Factory = std::function<std::shared_ptr<qorLayerMasterCore>(std::shared_ptr<qorViewerInstance>,
                                                                      const std::shared_ptr<qorViewerObject>&)>;

    // The container is kept weakly: the layer master never keeps its view alive.
    qorLayerMasterCore(std::shared_ptr<qorViewerInstance> instance, const std::shared_ptr<qorViewerObject>& container);
    qorLayerMasterCore(const qorLayerMasterCore&) = delete;
    qorLayerMasterCore& operator=(const qorLayerMasterCore&) = delete;
    virtual ~qorLayerMasterCore();

    // A master of the installed kind (the overlay toolkit's), or of this one without a factory.
    static std::shared_ptr<qorLayerMasterCore> create(std::shared_ptr<qorViewerInstance> instance,
                                                      const std::shared_ptr<qorViewerObject>& container);
    static void setFactory(Factory factory);

    // Clears the plain and viewer callbacks (the main-thread event one under its lock).
    virtual void term();
    // The view went away: the toolkit's master closes its layers here.
    virtual void containerDestroyed();
    // The host drops the watermark when the proof changes; the toolkit's master keeps one.
    virtual void destroyWatermarkPatch() {}

    // Any thread. "~flushDelayedActions" empties the queue first; a duplicate, an empty
    // action or one without any action callback is not queued; a repaint is asked for
    // in every case.
    void addDelayedAction(const std::string& action);
    void clearDelayedActions();
    // Main thread: takes the whole queue under the lock, then runs the actions without it.
    void performDelayedActionsMainThread();
    // Splits a leading "~name~" off action and returns name; empty when there is none.
    static std::string extractPrecedingAction(std::string& action);
    std::vector<std::string> queuedActions();

    // Any thread: a repaint on this pass, or on the following one.
    void setNeedsDisplay() { mNeedsDisplay = true; }
    void setNeedsDisplayNextLoop() { mNeedsDisplayNextLoop = true; }
    bool needsDisplay() const { return mNeedsDisplay; }
    bool needsDisplayNextLoop() const { return mNeedsDisplayNextLoop; }
    // Main thread, once per pass: serves the repaint requests with one event at most.
    void manageNeedsDisplay();
    // Asks the owner to repaint now; leaves the request pending when a callback is being
    // removed at this moment.
    void setNeedsDisplayOS();

    // Whether this layer master belongs to the object (see the host's ownership rule).
    bool belongsTo(const qorViewerObject* object) const;
    std::shared_ptr<qorViewerObject> container() const;
    std::shared_ptr<qorViewerInstance> instance() const { return mInstance.lock(); }
    std::shared_ptr<qorViewer> KXGetViewer() const;
    qorViewport& viewport();

    void setUIObjectAction4ViewerCallback(std::weak_ptr<qorViewer> viewer, ViewerActionCallback callback);
    void setUIObjectAction4WidgetCallback(std::weak_ptr<QORImageViewGL> view, WidgetActionCallback callback);
    void setMainThreadEvent4ViewerCallback(std::weak_ptr<qorViewer> viewer, ViewerEventCallback callback);
    void setMainThreadEvent4WidgetCallback(std::weak_ptr<QORImageViewGL> view, WidgetEventCallback callback);
    // The measurement window's receiver: a function with its own user value.
    void setPlainActionCallback(PlainActionCallback callback, void* userData);

    std::string mName;
    int64_t mId = 0;
    std::atomic<bool> mClosing{false};
    qorViewport mOwnViewport;

    qorMutex mActionsLock{"layerMasterActions"};
    qorMutex mViewerLock{"layerMasterViewer"};
    qorMutex mMainThreadEventLock{"layerMasterMainThreadEvent"};
    logz mLog{"", "layerMaster-->"};

protected:
    std::weak_ptr<qorViewerInstance> mInstance;
    std::weak_ptr<qorViewerObject> mViewerObject;

private:
    std::vector<std::string> mDelayedActions;
    std::atomic<bool> mNeedsDisplay{false};
    std::atomic<bool> mNeedsDisplayNextLoop{false};

    // Callbacks: written on the main thread, read by addDelayedAction under mActionsLock.
    std::weak_ptr<qorViewer> mActionViewer;
    ViewerActionCallback mViewerActionCallback;
    std::weak_ptr<QORImageViewGL> mActionWidget;
    WidgetActionCallback mWidgetActionCallback;
    PlainActionCallback mPlainActionCallback;
    void* mPlainUserData = nullptr;
    std::weak_ptr<qorViewer> mEventViewer;
    ViewerEventCallback mViewerEventCallback;
    std::weak_ptr<QORImageViewGL> mEventWidget;
    WidgetEventCallback mWidgetEventCallback;
};
