// Delayed actions and repaint requests of one overlay manager.
#include "app/qorLayerMaster.h"

#include "app/qorViewerInstance.h"
#include "foundation/HandyServices.h"

#include <GL/gl.h>

#include <algorithm>

// Collects text actions and repaint requests and carries them out later in main-thread passes. An
// action goes from addDelayedAction() into the queue, is taken out by
// performDelayedActionsMainThread() and reaches the viewer callback or the plain one through
// dispatch(). Repaint wishes are merged into two flags that manageNeedsDisplay() shifts by one
// step per pass. A separate list with its own lock holds elements whose textures
// performRender2Textures() refreshes. The instance, container and viewer are held weakly, so each
// use must first check that they still exist.
bool (*qorLayerMaster::sRender2TextureSwitch)() = nullptr;

qorLayerMaster::qorLayerMaster(std::shared_ptr<qorViewerInstance> instance,
                               const std::shared_ptr<qorViewerObject>& container)
    : mResourcesPath(commonFolders::customViewerResourcesPath), mInstance(instance), mContainer(container)
{
}

void qorLayerMaster::addDelayedAction(const std::string& action)
{
    qorMutexLocker hold(mMutex, false, "addDelayedAction");
    if (!mClosing) {
        // The marker is found anywhere in the text and is not removed. With "a" and "b" waiting,
        // adding "~flushDelayedActions" leaves a queue holding just that action, provided a
        // callback is set.
        if (action.find("~flushDelayedActions") != std::string::npos)
            mQueue.clear();
        const bool hasCallback = mViewerCallback || mPlainCallback;
        // Only waiting actions are compared, by exact text, and the earlier one keeps its place.
        // An action already taken out by a running pass can therefore be queued again.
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
    // Swapping leaves an empty queue behind, so whatever a callback adds during this run waits for
    // the next pass instead of extending this one.
    actions.swap(mQueue);
    hold.unlock();

    // An action may drop the last outside reference to this layer master.
    auto self = shared_from_this();
    // The batch is fixed by now: clearDelayedActions() called from a callback empties the new
    // queue but does not stop the actions still to come here.
    for (const std::string& action : actions) {
        // "~now~later": the first part runs in this pass, the rest in the next one.
        if (action.size() > 1 && action[0] == '~') {
            // For "~hide~show" the second tilde is at 5: "hide" runs now and "show" is queued. The
            // rest is split again only if it starts with a tilde itself, so three steps are
            // written "~a~~b~c"; "~a~b~c" would later run "b~c" as one action.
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
    // A living viewer with a callback takes precedence, and the locked pointer keeps it alive
    // during the call. Once it has gone the plain callback gets the action; with neither, the
    // action is dropped.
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
    // A next-loop request moves up one step here. With the flags at false and true, this pass
    // repaints nothing and leaves true and false, so the following pass repaints.
    mNeedsDisplay = mNeedsDisplayNextLoop;
    mNeedsDisplayNextLoop = false;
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
    // Without a living container the master matches only null, so after containerDestroyed() it no
    // longer belongs to its former view.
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
    // The pointer is only stored and handed back with each action; whoever sets it must keep its
    // target alive as long as the callback is in place.
    mPlainUserData = userData;
}

void qorLayerMaster::setNeedsDisplayNextLoop()
{
    mMutex.lock(false, "setNeedsDisplayNextLoop");
    mNeedsDisplayNextLoop = true;
    mMutex.unlock("setNeedsDisplayNextLoop");
}

bool qorLayerMaster::needsDisplay()
{
    mMutex.lock(false, "needsDisplay");
    const bool wanted = mNeedsDisplay;
    mMutex.unlock("needsDisplay");
    return wanted;
}

bool qorLayerMaster::needsDisplayNextLoop()
{
    mMutex.lock(false, "needsDisplayNextLoop");
    const bool wanted = mNeedsDisplayNextLoop;
    mMutex.unlock("needsDisplayNextLoop");
    return wanted;
}

qorViewport* qorLayerMaster::viewport()
{
    // The caller gets a plain pointer that does not keep the instance alive, so fetch it anew for
    // each use rather than storing it.
    if (auto instance = mInstance.lock())
        return &instance->viewport();
    return &mOwnViewport;
}

void qorLayerMaster::addRender2Texture(qorRender2TextureClient* element)
{
    mRender2TextureLock.lock(false, "addRender2Texture");
    mRender2TextureList.push_back(element);
    mRender2TextureLock.unlock("addRender2Texture");
}

void qorLayerMaster::checkRemoveRender2Texture(qorRender2TextureClient* element, bool lock)
{
    // Pass false only when the caller already holds mRender2TextureLock, which is public for that
    // purpose.
    if (lock)
        mRender2TextureLock.lock(false, "checkRemoveRender2Texture");
    // Every occurrence is set to null rather than erased, so the list keeps its length and order;
    // the texture pass skips null entries.
    std::replace(mRender2TextureList.begin(), mRender2TextureList.end(), element,
                 static_cast<qorRender2TextureClient*>(nullptr));
    if (lock)
        mRender2TextureLock.unlock("checkRemoveRender2Texture");
}

std::vector<qorRender2TextureClient*> qorLayerMaster::render2TextureList()
{
    mRender2TextureLock.lock(false, "render2TextureList");
    auto copy = mRender2TextureList;
    mRender2TextureLock.unlock("render2TextureList");
    return copy;
}

void qorLayerMaster::clearRender2Textures()
{
    mRender2TextureLock.lock(false, "clearRender2Textures");
    mRender2TextureList.clear();
    mRender2TextureLock.unlock("clearRender2Textures");
}

bool qorLayerMaster::performRender2Textures()
{
    mRender2TextureLock.lock(false, "performRender2Textures");
    if (mRender2TextureList.empty()) {
        mRender2TextureLock.unlock("performRender2Textures");
        return false;
    }
    std::vector<qorRender2TextureClient*> pending;
    pending.swap(mRender2TextureList);
    // An unset switch counts as off. The pending entries are discarded all the same, and true then
    // means only that the list was not empty.
    if (!sRender2TextureSwitch || !sRender2TextureSwitch()) {
        mRender2TextureLock.unlock("performRender2Textures");
        return true;
    }
    bool asked = false;
    // The scissor test would clip drawing into a texture to the current screen area. The saved
    // state is put back by glPopAttrib() after the loop.
    glPushAttrib(GL_SCISSOR_BIT);
    glDisable(GL_SCISSOR_TEST);
    for (qorRender2TextureClient* element : pending) {
        if (!element || !element->isRender2TextureEnabled() || !element->isDirty())
            continue;
        asked = true;
        // Success clears the dirty mark. A failure turns texture rendering off for the element, so
        // it is not tried again on each pass, and still counts as asked.
        if (element->render2Texture())
            element->setDirty(false);
        else
            element->setEnableRender2Texture(false);
    }
    glPopAttrib();
    mRender2TextureLock.unlock("performRender2Textures");
    return asked;
}
