// Delayed actions and repaint requests of one overlay manager.
#include "app/qorLayerMaster.h"

#include <algorithm>

qorLayerMaster::qorLayerMaster(std::shared_ptr<qorViewerInstance> instance,
                               const std::shared_ptr<qorViewerObject>& container)
    : mInstance(instance), mContainer(container)
{
}

void qorLayerMaster::addDelayedAction(const std::string& action)
{
    qorMutexLocker hold(mMutex, false, "addDelayedAction");
    if (!mClosing) {
        if (action.find("~flushDelayedActions") != std::string::npos)
            mQueue.clear();
        const bool hasCallback = mViewerCallback || mPlainCallback;
        if (!action.empty() && hasCallback && std::find(mQueue.begin(), mQueue.end(), action) == mQueue.end())
            mQueue.push_back(action);
        mNeedsDisplay = true;
    }
}

void qorLayerMaster::clearDelayedActions()
{
    qorMutexLocker hold(mMutex, false, "clearDelayedActions");
    mQueue.clear();
}

std::vector<std::string> qorLayerMaster::queuedActions()
{
    qorMutexLocker hold(mMutex, false, "queuedActions");
    std::vector<std::string> copy = mQueue;
    return copy;
}

void qorLayerMaster::performDelayedActionsMainThread()
{
    if (mClosing)
        return;
    std::vector<std::string> actions;
    qorMutexLocker hold(mMutex, false, "performDelayedActionsMainThread");
    actions.swap(mQueue);
    hold.unlock();

    // An action may drop the last outside reference to this layer master.
    auto self = shared_from_this();
    for (const std::string& action : actions) {
        // "~now~later": the first part runs in this pass, the rest in the next one.
        if (action.size() > 1 && action[0] == '~') {
            const size_t second = action.find('~', 1);
            if (second != std::string::npos) {
                dispatch(action.substr(1, second - 1));
                addDelayedAction(action.substr(second + 1));
                continue;
            }
        }
        dispatch(action);
    }
}

void qorLayerMaster::dispatch(const std::string& action)
{
    if (auto viewer = mViewer.lock(); viewer && mViewerCallback) {
        mViewerCallback(viewer, action, nullptr, 0);
        return;
    }
    if (mPlainCallback)
        mPlainCallback(action, mPlainUserData);
}

void qorLayerMaster::setNeedsDisplay()
{
    qorMutexLocker hold(mMutex, false, "setNeedsDisplay");
    mNeedsDisplay = true;
}

void qorLayerMaster::manageNeedsDisplay()
{
    qorMutexLocker hold(mMutex, false, "manageNeedsDisplay");
    const bool repaint = mNeedsDisplay;
    mNeedsDisplay = false;
    hold.unlock();
    if (!repaint)
        return;
    if (auto view = mContainer.lock())
        view->setNeedsDisplayOS();
}

void qorLayerMaster::containerDestroyed()
{
    mContainer.reset();
}

bool qorLayerMaster::belongsTo(const qorViewerObject* object) const
{
    auto live = mContainer.lock();
    if (live)
        return live.get() == object;
    return object == nullptr;
}

std::shared_ptr<qorViewerObject> qorLayerMaster::container() const
{
    return mContainer.lock();
}

void qorLayerMaster::setViewerActionCallback(std::weak_ptr<qorViewer> viewer, ViewerActionCallback callback)
{
    qorMutexLocker hold(mMutex, false, "setViewerActionCallback");
    mViewer = std::move(viewer);
    mViewerCallback = std::move(callback);
}

void qorLayerMaster::setPlainActionCallback(PlainActionCallback callback, void* userData)
{
    qorMutexLocker hold(mMutex, false, "setPlainActionCallback");
    mPlainCallback = std::move(callback);
    mPlainUserData = userData;
}
