// The overlay manager of one view or window as the viewer runtime host uses it: its
// queue of delayed actions with their dispatch, and its repaint requests.
#pragma once

#include "foundation/qorMutex.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class qorViewer;
class qorViewerInstance;

// Anything that can own a layer master: a GL view, a window, a floating widget.
class qorViewerObject {
public:
    virtual ~qorViewerObject() = default;
    // Carries out a repaint of the object's view (asked for by its layer master).
    virtual void setNeedsDisplayOS() {}
};

// The viewport shared by an instance's layer masters.
struct qorViewport {
    double top = 0, left = 0, bottom = 0, right = 0;
    // While set, drawing code leaves the GL viewport as it is (rendering into a texture).
    bool mHold = false;
};

// What the layer master's texture pass needs of a render element whose cached texture
// is refreshed outside its own paint.
class qorRender2TextureClient {
public:
    virtual ~qorRender2TextureClient() = default;
    virtual bool isRender2TextureEnabled() = 0;
    virtual bool isDirty() = 0;
    virtual bool render2Texture() = 0;
    virtual void setDirty(bool dirty) = 0;
    virtual void setEnableRender2Texture(bool on) = 0;
};

class qorLayerMaster : public std::enable_shared_from_this<qorLayerMaster> {
public:
    using ViewerActionCallback =
        std::function<void(std::shared_ptr<qorViewer> viewer, const std::string& action, void* data, int64_t number)>;
    using PlainActionCallback = std::function<void(const std::string& action, void* userData)>;

    // The container is kept weakly: the layer master never keeps its view alive.
    qorLayerMaster(std::shared_ptr<qorViewerInstance> instance, const std::shared_ptr<qorViewerObject>& container);
    qorLayerMaster(const qorLayerMaster&) = delete;
    qorLayerMaster& operator=(const qorLayerMaster&) = delete;

    // Any thread. "~flushDelayedActions" empties the queue first; a duplicate, an empty
    // action or one without any action callback is not queued; a repaint is asked for
    // in every case.
    void addDelayedAction(const std::string& action);
    void clearDelayedActions();
    // Main thread: takes the whole queue under the mutex, then runs the actions without it.
    void performDelayedActionsMainThread();
    // Main thread: repaints the view when a repaint was asked for since the last pass.
    void manageNeedsDisplay();
    void setNeedsDisplay();
    // A repaint on the pass after the next one (a refreshed texture is shown then).
    void setNeedsDisplayNextLoop();
    bool needsDisplay();
    bool needsDisplayNextLoop();

    // The instance's viewport, or the master's own once the instance has gone.
    qorViewport* viewport();

    // Render elements waiting for a texture refresh (not owned; entries may be null).
    // Any thread may add; the pass runs on the main thread with the GL context current.
    void addRender2Texture(qorRender2TextureClient* element);
    void checkRemoveRender2Texture(qorRender2TextureClient* element, bool lock);
    bool performRender2Textures();
    void clearRender2Textures();
    std::vector<qorRender2TextureClient*> render2TextureList();
    // Whether the texture pass renders at all (the text elements' texture switch).
    static bool (*sRender2TextureSwitch)();

    void containerDestroyed();
    // Whether this layer master belongs to the object (see the host's ownership rule).
    bool belongsTo(const qorViewerObject* object) const;
    std::shared_ptr<qorViewerObject> container() const;

    void setViewerActionCallback(std::weak_ptr<qorViewer> viewer, ViewerActionCallback callback);
    void setPlainActionCallback(PlainActionCallback callback, void* userData);
    void destroyWatermarkPatch() { ++mWatermarkRemovals; }

    std::vector<std::string> queuedActions();

    std::string mName;
    int64_t mId = 0;
    std::string mResourcesPath;
    qorViewport mOwnViewport;
    qorMutex mRender2TextureLock{""};
    bool mClosing = false;
    int mWatermarkRemovals = 0;

private:
    std::weak_ptr<qorViewerInstance> mInstance;
    std::weak_ptr<qorViewerObject> mContainer;
    qorMutex mMutex{""};
    std::vector<std::string> mQueue;
    bool mNeedsDisplay = false;
    bool mNeedsDisplayNextLoop = false;
    std::vector<qorRender2TextureClient*> mRender2TextureList;

    std::weak_ptr<qorViewer> mViewer;
    ViewerActionCallback mViewerCallback;
    PlainActionCallback mPlainCallback;
    void* mPlainUserData = nullptr;
    void dispatch(const std::string& action);
};
