// Delayed actions and repaint requests of one overlay manager.
#include "app/runtime/qorLayerMasterCore.h"

#include "app/runtime/qorHostHooks.h"

#include <algorithm>
#include <mutex>

namespace {

// Both this mutex and the factory slot are function-local statics, built on first use, so
// setFactory also works when called from another file's static initialiser.
std::mutex& factoryMutex()
{
    static std::mutex m;
    return m;
}

qorLayerMasterCore::Factory& installedFactory()
{
    static qorLayerMasterCore::Factory factory;
    return factory;
}

} // namespace

// Instance and container are held weakly, so a layer master keeps neither alive; each use has to
// lock the reference and cope with null.
qorLayerMasterCore::qorLayerMasterCore(std::shared_ptr<qorViewerInstance> instance,
                                       const std::shared_ptr<qorViewerObject>& container)
    : mInstance(instance), mViewerObject(container)
{}

qorLayerMasterCore::~qorLayerMasterCore() = default;

std::shared_ptr<qorLayerMasterCore> qorLayerMasterCore::create(std::shared_ptr<qorViewerInstance> instance,
                                                               const std::shared_ptr<qorViewerObject>& container)
{
    // The factory is copied under the lock and called after its release, so a factory that itself
    // calls create or setFactory does not deadlock.
    Factory factory;
    {
        std::lock_guard<std::mutex> guard(factoryMutex());
        factory = installedFactory();
    }
    if (factory)
        return factory(std::move(instance), container);
    // Shared ownership is required: performDelayedActionsMainThread calls shared_from_this, which
    // throws for an object that no shared_ptr owns.
    return std::make_shared<qorLayerMasterCore>(std::move(instance), container);
}

void qorLayerMasterCore::setFactory(Factory factory)
{
    std::lock_guard<std::mutex> guard(factoryMutex());
    installedFactory() = std::move(factory);
}

// The inner block releases the actions lock before the event lock is taken, so the two are never
// nested here. setNeedsDisplayOS holds the event lock while it calls out, so clearing the event
// callback waits for a repaint running on another thread.
void qorLayerMasterCore::term()
{
    {
        qorMutexLocker hold(mActionsLock, false, "term");
        mPlainActionCallback = nullptr;
        mPlainUserData = nullptr;
        mViewerActionCallback = nullptr;
        mActionViewer.reset();
    }
    qorMutexLocker hold(mMainThreadEventLock, false, "term");
    mLog.printf("set setMainThreadEventCallback in ~qorLayerMasterCore()\n");
    mViewerEventCallback = nullptr;
    mEventViewer.reset();
}

void qorLayerMasterCore::containerDestroyed() { mViewerObject.reset(); }

void qorLayerMasterCore::addDelayedAction(const std::string& action)
{
    if (mClosing)
        return;
    {
        qorMutexLocker hold(mActionsLock, false, "addDelayedAction");
        // The flush marker counts anywhere in the text and empties the queue before the action
        // itself is queued. "~flushDelayedActions~x" thus drops the waiting actions, runs
        // "flushDelayedActions" in the next pass and queues "x" for the one after.
        if (action.find("~flushDelayedActions") != std::string::npos)
            mDelayedActions.clear();
        const bool hasCallback = mViewerActionCallback || mWidgetActionCallback || mPlainActionCallback;
        // A duplicate keeps its earlier place: adding "a" to {"a", "b"} changes nothing. Without a
        // callback the action is dropped, not stored for a later receiver.
        if (!action.empty() && hasCallback &&
            std::find(mDelayedActions.begin(), mDelayedActions.end(), action) == mDelayedActions.end())
            mDelayedActions.push_back(action);
    }
    // Reached also when nothing was queued, so an empty action still requests a repaint.
    mNeedsDisplay = true;
}

void qorLayerMasterCore::clearDelayedActions()
{
    qorMutexLocker hold(mActionsLock, false, "clearDelayedActions");
    mDelayedActions.clear();
}

std::vector<std::string> qorLayerMasterCore::queuedActions()
{
    qorMutexLocker hold(mActionsLock, false, "queuedActions");
    std::vector<std::string> copy = mDelayedActions;
    return copy;
}

// Splits off one leading part and leaves the remainder in the argument: "~a~b" returns "a" and
// leaves "b", while "~~b" returns an empty text and leaves "b". "~a" has no second mark, so it
// returns empty and stays whole. Longer chains nest: "~a~~b~c" leaves "~b~c" for the next pass.
std::string qorLayerMasterCore::extractPrecedingAction(std::string& action)
{
    if (action.size() < 2 || action[0] != '~')
        return {};
    const size_t second = action.find('~', 1);
    if (second == std::string::npos)
        return {};
    std::string prefix = action.substr(1, second - 1);
    action.erase(0, second + 1);
    return prefix;
}

void qorLayerMasterCore::performDelayedActionsMainThread()
{
    if (mClosing)
        return;
    // An action may drop the last outside reference to this layer master.
    auto self = shared_from_this();

    // The receiver: the viewer's, else the widget view's, else the plain one. Copied under
    // the lock so that a setter on another thread cannot change it half-way.
    std::shared_ptr<qorViewer> viewer;
    ViewerActionCallback viewerCallback;
    std::shared_ptr<QORImageViewGL> widget;
    WidgetActionCallback widgetCallback;
    PlainActionCallback plainCallback;
    void* userData = nullptr;
    std::vector<std::string> actions;
    {
        qorMutexLocker hold(mActionsLock, false, "performDelayedActionsMainThread");
        // A receiver that has expired falls through to the next kind. The strong reference taken
        // here keeps the chosen one alive until the whole batch has run.
        if (mViewerActionCallback && (viewer = mActionViewer.lock()))
            viewerCallback = mViewerActionCallback;
        else if (mWidgetActionCallback && (widget = mActionWidget.lock()))
            widgetCallback = mWidgetActionCallback;
        else if (mPlainActionCallback) {
            plainCallback = mPlainActionCallback;
            userData = mPlainUserData;
        } else {
            return; // nobody to receive them: the queue stays
        }
        // Swapping empties the queue and lets callbacks run without the lock, so they may queue
        // actions themselves; those wait for the next pass. Clearing the queue from a callback
        // does not stop the batch already taken.
        actions.swap(mDelayedActions);
    }

    for (std::string action : actions) {
        // "~now~later": the first part runs in this pass, the rest in a later one; "~~rest"
        // has no first part and runs its rest now.
        std::string run = extractPrecedingAction(action);
        if (run.empty())
            run = action;
        else
            addDelayedAction(action);
        if (viewerCallback)
            viewerCallback(viewer, run, nullptr, 0);
        else if (widgetCallback)
            widgetCallback(widget, run, nullptr, 0);
        else
            plainCallback(run, userData);
    }
}

void qorLayerMasterCore::manageNeedsDisplay()
{
    if (mNeedsDisplay)
        setNeedsDisplayOS();
    // A request left pending because its callback was being removed stays for the next pass.
    const bool pending = mNeedsDisplay.load();
    // The next-loop flag is consumed here and becomes the request for the following pass. With
    // both flags set and the repaint delivered, pending is false but the exchange yields true, so
    // exactly one more repaint follows.
    mNeedsDisplay = mNeedsDisplayNextLoop.exchange(false) || pending;
}

void qorLayerMasterCore::setNeedsDisplayOS()
{
    // Never wait: someone is removing a callback right now, so try again on a later pass.
    if (pthread_mutex_trylock(&mMainThreadEventLock.mMutex) != 0)
        return;
    // The raw trylock bypasses the mutex's own wrapper, so the busy mark is set by hand before
    // unlock is called.
    mMainThreadEventLock.mBusy = true;
    std::shared_ptr<qorViewer> viewer = mEventViewer.lock();
    std::shared_ptr<QORImageViewGL> widget = mEventWidget.lock();
    // Viewer first, then widget, then the container's own repaint. The callback runs with the
    // event lock held, so an owner on another thread that takes the lock to remove it cannot do so
    // in mid-call.
    if (mViewerEventCallback && viewer)
        mViewerEventCallback(viewer);
    else if (mWidgetEventCallback && widget)
        mWidgetEventCallback(widget);
    else if (auto view = mViewerObject.lock())
        view->setNeedsDisplayOS();
    mMainThreadEventLock.unlock("setNeedsDisplayOS");
    // Cleared even when no receiver was found, so such a request is not retried. A plain request
    // raised during the callback is cleared too; one in mNeedsDisplayNextLoop survives.
    mNeedsDisplay = false;
}

// Once the container is gone only null matches, so a stale address, even one reused by a new
// object, is never taken for it.
bool qorLayerMasterCore::belongsTo(const qorViewerObject* object) const
{
    auto live = mViewerObject.lock();
    if (live)
        return live.get() == object;
    return object == nullptr;
}

std::shared_ptr<qorViewerObject> qorLayerMasterCore::container() const { return mViewerObject.lock(); }

std::shared_ptr<qorViewer> qorLayerMasterCore::KXGetViewer() const
{
    auto viewerOf = qorRuntimeHooks().viewerOf;
    if (auto instance = mInstance.lock(); instance && viewerOf)
        return viewerOf(*instance);
    return nullptr;
}

// Falls back to the layer master's own viewport when the instance or the hook is absent. Ask again
// instead of keeping the reference, since a later call may answer with a different viewport.
qorViewport& qorLayerMasterCore::viewport()
{
    auto viewportOf = qorRuntimeHooks().viewportOf;
    if (auto instance = mInstance.lock(); instance && viewportOf)
        return viewportOf(*instance);
    return mOwnViewport;
}

void qorLayerMasterCore::setUIObjectAction4ViewerCallback(std::weak_ptr<qorViewer> viewer,
                                                          ViewerActionCallback callback)
{
    // Receiver and callback change together under the lock, so a pass never pairs the old viewer
    // with the new callback.
    qorMutexLocker hold(mActionsLock, false, "setUIObjectAction4ViewerCallback");
    mActionViewer = std::move(viewer);
    mViewerActionCallback = std::move(callback);
}

void qorLayerMasterCore::setUIObjectAction4WidgetCallback(std::weak_ptr<QORImageViewGL> view,
                                                          WidgetActionCallback callback)
{
    qorMutexLocker hold(mActionsLock, false, "setUIObjectAction4WidgetCallback");
    mActionWidget = std::move(view);
    mWidgetActionCallback = std::move(callback);
}

void qorLayerMasterCore::setPlainActionCallback(PlainActionCallback callback, void* userData)
{
    qorMutexLocker hold(mActionsLock, false, "setPlainActionCallback");
    mPlainActionCallback = std::move(callback);
    // The pointer is stored raw and handed back unchanged, so the caller must keep its target
    // alive. A pass that has already copied it may still use it after it is replaced.
    mPlainUserData = userData;
}

// The owners take mMainThreadEventLock themselves around removing these.
void qorLayerMasterCore::setMainThreadEvent4ViewerCallback(std::weak_ptr<qorViewer> viewer,
                                                           ViewerEventCallback callback)
{
    // setNeedsDisplayOS reads this pair under that lock, and its trylock gives up while an owner
    // holds it, leaving the repaint request pending.
    mEventViewer = std::move(viewer);
    mViewerEventCallback = std::move(callback);
}

void qorLayerMasterCore::setMainThreadEvent4WidgetCallback(std::weak_ptr<QORImageViewGL> view,
                                                           WidgetEventCallback callback)
{
    mEventWidget = std::move(view);
    mWidgetEventCallback = std::move(callback);
}
