// The viewer instances: registry, delayed actions, overdraw objects, run flags, the
// browser-side callbacks, the viewer-loop handshake, proof open and close sequencing and
// the proof updates.
#include "app/qorViewerInstance.h"

#include "QOR_CalSDK/src/QORCalibrator.h"
#include "Profiling/lcms.h"
#include "app/kxShellLinks.h"
#include "app/kxToolkitWiring.h"
#include "app/qorHostedViewer.h"
#include "app/qorViewerRun.h"
#include "app/runtime/qorTimer.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/HandyServices.h"
#include "foundation/kxJavaScript.h"
#include "foundation/logz.h"
#include "server/qorProofDescription.h"

#include <algorithm>
#include <cstdio>
#include <set>

// Second owner of the "Viewer" instance, beside the registry: createViewerAndCalibratorInstances
// sets it and launchProof opens proofs on it, so dropping the registry entry alone does not
// destroy that instance.
std::shared_ptr<qorViewerInstance> kxViewerInstance;

std::vector<std::shared_ptr<qorViewerInstance>> qorViewerInstance::sInstances;
// The constructor takes this value and then raises it, so the first instance gets 1. While it
// still reads 1, no instance has been made, which createViewerAndCalibratorInstances uses to run
// its log set-up once.
int qorViewerInstance::sInstanceCreationIndex = 1;
// Null until the host sets it, like the callbacks below, and each caller answers a null in its own
// way: callJavaScriptV6 and startDownload report false, callCalibratorFunction still reports true.
bool (*qorViewerInstance::sCallJavascriptV6Callback)(const std::string&) = nullptr;
void (*qorViewerInstance::sBrowserDownloadByIdCallback)(const std::string&, const std::string&) = nullptr;
bool (*qorViewerInstance::sCallCalibratorFunctionCallback)(const std::string&) = nullptr;
void (*qorViewerInstance::sDoMessageLoopWorkCallback)() = nullptr;
void (*qorViewerInstance::sStartRunTaskCallback)(void (*)(void*), void*) = nullptr;
std::string qorViewerInstance::sServerVersion;
std::string qorViewerInstance::sClientVersion;
std::string qorViewerInstance::sResourcesFolder;
float qorViewerInstance::sSimulationFactor = 0.5f;
int64_t qorViewerInstance::sLoadProfileTime = 10;
// One object for all instances, so there is a single pending open and a single closing state in
// the process, not one per viewer.
proofOpenSynch qorViewerInstance::mProofOpenSynch;

namespace {
logz gTermLog("TERM", "", true, "orange");

// The proof model's view of an instance; weak, so that parameters and proof images
// never keep their instance alive.
class qorViewerInstanceLink : public qorProofLink {
public:
    explicit qorViewerInstanceLink(std::weak_ptr<qorViewerInstance> instance) : mInstance(std::move(instance)) {}

    void callJavaScriptV6(const std::string& script) override { qorViewerInstance::callJavaScriptV6(script); }
    bool runJavaScript(const std::string& script) override { return qorViewerInstance::callJavaScriptV6(script); }
    // The viewer renumbers the note and gives it its row; without a viewer the note is
    // renumbered alone.
    void assignProofNoteID(qorProofNote& note, int32_t id) override
    {
        // The returned reference keeps the viewer alive for the length of the call, even if the
        // instance drops it meanwhile.
        if (auto viewer = hostedViewer())
            viewer->assignProofNoteID(note, id);
        else
            note.NoteID = id;
    }
    void assignProofSignoffID(qorProofSignoff& signoff, int32_t id) override
    {
        if (auto viewer = hostedViewer())
            viewer->assignProofSignoffID(signoff, id);
        else
            signoff.NoteID = id;
    }
    // Looked up at each call rather than stored, so the name follows the parameters the viewer has
    // now. With the instance, viewer or parameters gone it is empty.
    std::string sessionUsername() const override
    {
        auto params = paramsNow();
        return params ? params->username : std::string();
    }
    std::string signoffModel() const override
    {
        auto params = paramsNow();
        // "5.x" stands in only when there are no parameters to read; an empty model in existing
        // preferences is returned as it is.
        return params ? params->serverPrefs.signoffModel : std::string("5.x");
    }
    std::shared_ptr<qorViewerInstance> instance() const { return mInstance.lock(); }

private:
    // The viewer the instance hosts now; null once the instance or its viewer has gone.
    std::shared_ptr<qorHostedViewer> hostedViewer() const
    {
        // KXGetHostedViewer takes mRefsMutex, which is not recursive, so no method of this link
        // that reaches the viewer may be called while that lock is held.
        auto instance = mInstance.lock();
        return instance ? instance->KXGetHostedViewer() : nullptr;
    }
    std::shared_ptr<qorViewerParams> paramsNow() const
    {
        auto viewer = hostedViewer();
        return viewer ? viewer->viewerParams() : nullptr;
    }
    std::weak_ptr<qorViewerInstance> mInstance;
};
} // namespace

// ---- proofOpenSynch ----

void proofOpenSynch::scheduleProofOpen(const std::string& server, int32_t proofImageID, const std::string& description,
                                       const std::string& permissions, const std::string& localPrefs)
{
    // Only records the request; manageViewerOpen launches it later. All the fields change under
    // one lock, so a launch cannot mix two requests, and a second request made before the launch
    // replaces the first.
    qorMutexLocker hold(mMutex, false, "scheduleProofOpen");
    mServer = server;
    mProofImageID = proofImageID;
    mDescription = description;
    mPermissions = permissions;
    mLocalPrefs = localPrefs;
    mOpenPending = true;
    // Released first, so the hook can ask for the proof state without blocking on this lock. The
    // request is already complete by the time the hook is installed.
    hold.unlock();
    installViewerEventsHook();
}

bool proofOpenSynch::proofReady()
{
    // Only looks at the flag. The request stays pending, however often it is asked for, until
    // launchProof takes it.
    qorMutexLocker hold(mMutex, false, "proofReady");
    const bool ready = mOpenPending;
    return ready;
}

bool proofOpenSynch::proofClosing() { return closingState() != ClosingState::idle; }

proofOpenSynch::ClosingState proofOpenSynch::closingState()
{
    qorMutexLocker hold(mMutex, false, "closingState");
    // Read under one lock so that the three flags belong to the same moment. mMoveClosingTo leaves
    // at most one of them set; with none set the state is idle.
    const ClosingState state = mCloseRequested   ? ClosingState::closeRequested
                               : mDisconnected   ? ClosingState::disconnected
                               : mReadyToDestroy ? ClosingState::readyToDestroy
                                                 : ClosingState::idle;
    return state;
}

// Writes all three flags in one locked step: moving to disconnected, for example, gives false,
// true, false. The state before is not checked, so startClosingProof during a later step puts the
// closing back to its beginning. The normal round is closeRequested, disconnected, readyToDestroy,
// idle.
void proofOpenSynch::mMoveClosingTo(ClosingState state, const char* step)
{
    qorMutexLocker hold(mMutex, false, step);
    mCloseRequested = state == ClosingState::closeRequested;
    mDisconnected = state == ClosingState::disconnected;
    mReadyToDestroy = state == ClosingState::readyToDestroy;
    // A closing that is over takes the proof's last update text with it.
    if (state == ClosingState::idle)
        mLastUpdate.clear();
}

void proofOpenSynch::startClosingProof() { mMoveClosingTo(ClosingState::closeRequested, "startClosingProof"); }

void proofOpenSynch::continueClosingProof() { mMoveClosingTo(ClosingState::disconnected, "continueClosingProof"); }

void proofOpenSynch::finishClosingProof() { mMoveClosingTo(ClosingState::readyToDestroy, "finishClosingProof"); }

void proofOpenSynch::afterClosingProof() { mMoveClosingTo(ClosingState::idle, "afterClosingProof"); }

void proofOpenSynch::launchProof()
{
    qorMutexLocker hold(mMutex, false, "launchProof");
    // Cleared before the launch, not after it: a request scheduled while the viewer is starting
    // sets the flag again and gets its own launch, where clearing it afterwards would lose that
    // request.
    mOpenPending = false;
    // Copies, because once the lock is released another scheduleProofOpen may overwrite the
    // members while the viewer is still reading its arguments.
    const std::string server = mServer, description = mDescription, permissions = mPermissions,
                      localPrefs = mLocalPrefs;
    const int32_t proofImageID = mProofImageID;
    hold.unlock();
    // Runs without the lock, so opening may use this object again. It needs kxViewerInstance, so
    // createViewerAndCalibratorInstances has to come first.
    startViewerFloating(kxViewerInstance, server, proofImageID, description, permissions, localPrefs);
}

std::string proofOpenSynch::lastUpdate()
{
    qorMutexLocker hold(mMutex, false, "lastUpdate");
    std::string text = mLastUpdate;
    return text;
}

void proofOpenSynch::setLastUpdate(const std::string& text)
{
    // The text is kept as it was received, still in base64, so whoever applies it again has to
    // decode it as parseUpdate does.
    qorMutexLocker hold(mMutex, false, "setLastUpdate");
    mLastUpdate = text;
}

// ---- construction and registry ----

qorViewerInstance::qorViewerInstance(Token, const std::string& id) : mId(id), mCreationIndex(sInstanceCreationIndex++)
{}

qorViewerInstance::~qorViewerInstance()
{
    // Both lines are written before the members are released, since the language destroys members
    // after the destructor's body.
    ApplicationServices::dbLog("~qorViewerInstance destructor this=%p\n", static_cast<void*>(this));
    ApplicationServices::dbLog("DONE() ~qorViewerInstance destructor this=%p\n", static_cast<void*>(this));
}

std::shared_ptr<qorViewerInstance> qorViewerInstance::createInstance(const std::string& id)
{
    // Keeps ids unique in the registry, so findInstance has one possible answer. The earlier
    // instance is only unlisted here and lives on while someone else holds it.
    deleteInstanceById(id);
    // From the first instance on, layer masters have a host to ask.
    kxInstallToolkitHooks();
    // Has to be owned by a shared pointer: proofLink, QORCreateOverdrawObject and
    // KXCreateViewer_MainThread obtain further references from the instance itself.
    auto instance = std::make_shared<qorViewerInstance>(Token{}, id);
    sInstances.push_back(instance);
    return instance;
}

void qorViewerInstance::deleteInstanceById(const std::string& id)
{
    if (auto instance = findInstance(id))
        removeInstanceRef(instance);
}

void qorViewerInstance::removeInstanceRef(const std::shared_ptr<qorViewerInstance>& instance)
{
    // Drops the registry's reference only. An instance that is not listed is ignored, so removing
    // one twice does no harm.
    auto it = std::find(sInstances.begin(), sInstances.end(), instance);
    if (it != sInstances.end())
        sInstances.erase(it);
}

std::shared_ptr<qorViewerInstance> qorViewerInstance::findInstance(const std::string& id)
{
    for (const auto& instance : sInstances)
        if (instance->mId == id)
            return instance;
    return nullptr;
}

// Returns a copy, so loops over it keep their instances alive and the registry may change while
// they run.
std::vector<std::shared_ptr<qorViewerInstance>> qorViewerInstance::instances() { return sInstances; }

std::shared_ptr<qorViewer> qorViewerInstance::getExistingKXGetViewer()
{
    for (const auto& instance : sInstances)
        if (auto viewer = instance->KXGetViewer())
            return viewer;
    return nullptr;
}

std::shared_ptr<qorViewer> qorViewerInstance::KXGetViewer() const
{
    // The pointer is copied under the lock, and the copy keeps the viewer alive for the caller
    // even if KXDestroyViewer_MainThread resets the member right after.
    std::lock_guard<std::mutex> guard(mRefsMutex);
    return mViewer;
}

std::shared_ptr<qorHostedViewer> qorViewerInstance::KXGetHostedViewer() const
{
    std::lock_guard<std::mutex> guard(mRefsMutex);
    return mHostedViewer;
}

std::shared_ptr<qorHostedViewer> qorViewerInstance::hostedViewerOf(const std::shared_ptr<qorViewer>& viewer)
{
    if (!viewer)
        return nullptr;
    for (const auto& instance : sInstances) {
        // Both members are read under one lock rather than through the two getters; a viewer
        // destroyed or replaced between two getter calls would otherwise give a mismatched pair.
        std::lock_guard<std::mutex> guard(instance->mRefsMutex);
        if (instance->mViewer == viewer)
            return instance->mHostedViewer;
    }
    return nullptr;
}

// ---- delayed actions and repaint ----

void qorViewerInstance::addDelayedAction(const std::string& action, const std::string& target)
{
    // Chooses one master. An empty target means the layout's master or, without one, the first in
    // the list; a name means the first master that bears it. With masters A and B, target "B"
    // picks B, and an empty target without a layout master picks A. If nothing matches, the action
    // is dropped.
    std::shared_ptr<qorLayerMasterCore> master;
    {
        std::lock_guard<std::mutex> guard(mRefsMutex);
        // layoutMaster is called with mRefsMutex held, so it must not come back to a method of
        // this instance that takes the same lock.
        if (target.empty() && mHostedViewer && mHostedViewer->layoutMaster()) {
            master = mHostedViewer->layoutMaster();
        } else {
            for (const auto& candidate : mLayerMasters) {
                if (target.empty() || candidate->mName == target) {
                    master = candidate;
                    break;
                }
            }
        }
    }
    // Called after the lock is released, so the master is free to use the instance; the local
    // reference keeps it alive even if it is unlisted meanwhile.
    if (master)
        master->addDelayedAction(action);
}

std::vector<std::shared_ptr<qorLayerMasterCore>> qorViewerInstance::layerMasters() const
{
    // A copy, so the loops below call the masters without the lock and an action may create or
    // destroy masters. One that is unlisted during a loop still gets its turn from the copy.
    std::lock_guard<std::mutex> guard(mRefsMutex);
    return mLayerMasters;
}

void qorViewerInstance::clearAllDelayedActions()
{
    for (const auto& master : layerMasters())
        master->clearDelayedActions();
}

void qorViewerInstance::performDelayedActionsMainThread()
{
    for (const auto& master : layerMasters())
        master->performDelayedActionsMainThread();
}

void qorViewerInstance::manageSetNeedsDisplay()
{
    for (const auto& master : layerMasters())
        master->manageNeedsDisplay();
}

namespace {
std::mutex gMainThreadCallsMutex;
std::vector<std::function<void()>> gMainThreadCalls;
} // namespace

// Queues the work even if the caller is already on the main thread; it runs at the next
// performInstancesDelayedActions. An empty function must not be passed, because calling it there
// throws.
void qorViewerInstance::callOnMainThread(std::function<void()> work)
{
    std::lock_guard<std::mutex> hold(gMainThreadCallsMutex);
    gMainThreadCalls.push_back(std::move(work));
}

void qorViewerInstance::performInstancesDelayedActions()
{
    std::vector<std::function<void()>> calls;
    {
        std::lock_guard<std::mutex> hold(gMainThreadCallsMutex);
        // Empties the queue in one step, so the calls run without the lock and may queue more
        // work. If call A queues B, this round runs A and the next runs B; a call that queues
        // itself again therefore cannot keep this loop going forever.
        calls.swap(gMainThreadCalls);
    }
    for (const auto& call : calls)
        call();
    // Comes after the queued calls, so a delayed action added by one of them is already with its
    // master when the masters are served.
    for (const auto& instance : instances())
        instance->performDelayedActionsMainThread();
}

void qorViewerInstance::manageInstancesSetNeedsDisplay()
{
    for (const auto& instance : instances())
        instance->manageSetNeedsDisplay();
}

// ---- overdraw objects ----

std::shared_ptr<qorLayerMasterCore> qorViewerInstance::QORCreateOverdrawObject(
    const std::shared_ptr<qorViewerObject>& object, const std::string& name, int64_t id)
{
    // Keeps one master per object by removing an earlier one. This has to happen before the lock
    // below is taken, since the removal locks the same mutex.
    QORDestroyOverdrawObject(object.get());
    auto master = qorLayerMasterCore::create(shared_from_this(), object);
    // Name and id are set before the master is listed, so a search by name cannot meet a
    // half-prepared one.
    master->mName = name;
    master->mId = id;
    std::lock_guard<std::mutex> guard(mRefsMutex);
    mLayerMasters.push_back(master);
    return master;
}

void qorViewerInstance::QORDestroyOverdrawObject(const qorViewerObject* object, bool /*unused*/)
{
    setSpecialRenderFlags4Termination();
    // Holds the removed masters until they have been told. They are unlisted under the lock and
    // notified after it, so containerDestroyed may call the instance, and QORGetOverdrawObject no
    // longer finds them by then.
    std::vector<std::shared_ptr<qorLayerMasterCore>> gone;
    {
        std::lock_guard<std::mutex> guard(mRefsMutex);
        for (auto it = mLayerMasters.begin(); it != mLayerMasters.end();) {
            if ((*it)->belongsTo(object)) {
                gone.push_back(*it);
                // erase already returns the following element, so the iterator advances only in
                // the other branch. If two neighbours belong to the object, advancing here too
                // would skip the second.
                it = mLayerMasters.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const auto& master : gone)
        master->containerDestroyed();
}

std::shared_ptr<qorLayerMasterCore> qorViewerInstance::QORGetOverdrawObject(const qorViewerObject* object) const
{
    std::lock_guard<std::mutex> guard(mRefsMutex);
    for (const auto& master : mLayerMasters) {
        // A closing master may still be listed, but must not be handed out for new work.
        if (master->mClosing)
            continue;
        // A null object asks for any master: the first that is not closing is returned.
        if (!object)
            return master;
        // A master whose container is gone matches no object.
        auto container = master->container();
        if (container && container.get() == object)
            return master;
    }
    return nullptr;
}

// ---- browser side ----

bool qorViewerInstance::callJavaScriptV6(const char* script)
{
    // Tested first, because the callback takes a std::string, which cannot be made from null. A
    // null script counts as done and gives true; a missing callback gives false; otherwise the
    // callback's own answer is returned.
    if (!script)
        return true;
    if (!sCallJavascriptV6Callback)
        return false;
    return sCallJavascriptV6Callback(script);
}

void qorViewerInstance::showProofList(bool show, const std::string& text)
{
    // kxJSStringLiteral turns the text into a script literal, so no quotes are added around it
    // here. With show true the call starts showProofList(1, and the text follows as second
    // argument.
    callJavaScriptV6("showProofList(" + std::string(show ? "1" : "0") + ", " + kxJSStringLiteral(text) + ");");
}

bool qorViewerInstance::startDownload(const std::string& identifier, const std::string& url)
{
    if (!sBrowserDownloadByIdCallback)
        return false;
    // The true that follows means the request was handed to the browser side, not that the
    // download has finished.
    sBrowserDownloadByIdCallback(identifier, url);
    return true;
}

bool qorViewerInstance::callCalibratorFunction(const std::string& command)
{
    // The callback's answer is dropped: the result is true whether it succeeded, failed or is not
    // set.
    if (sCallCalibratorFunctionCallback)
        sCallCalibratorFunctionCallback(command);
    return true;
}

void qorViewerInstance::closeAllEditing()
{
    if (auto viewer = KXGetHostedViewer())
        viewer->closeAllEditing();
}

void qorViewerInstance::saveViewerSettings()
{
    if (auto viewer = KXGetHostedViewer())
        viewer->saveSettings();
}

bool qorViewerInstance::makeCurrentContextGL()
{
    auto viewer = KXGetHostedViewer();
    // Without a viewer there is no context to switch, which counts as success.
    return viewer ? viewer->makeCurrentContextGL() : true;
}

void qorViewerInstance::setEnableUpdateCalibration(bool enable)
{
    if (auto viewer = KXGetHostedViewer())
        viewer->setEnableUpdateCalibration(enable);
}

const qorServerPrefs* qorViewerInstance::serverPrefsFromViewer() const
{
    auto viewer = KXGetHostedViewer();
    // A plain pointer that keeps nothing alive: callers should test it for null, read what they
    // need at once and not store it.
    return viewer ? viewer->serverPrefs() : nullptr;
}

std::string qorViewerInstance::getCacheFolder() { return commonFolders::getSharedSupportPath("Lumivane/Cache"); }

std::shared_ptr<qorProofLink> qorViewerInstance::proofLink()
{
    // Made on first use and then shared. The link gets a weak reference, so the instance holding
    // its own link does not form a cycle that would keep it alive.
    if (!mProofLink)
        mProofLink = std::make_shared<qorViewerInstanceLink>(weak_from_this());
    return mProofLink;
}

std::shared_ptr<qorViewerInstance> qorViewerInstance::fromProofLink(const std::shared_ptr<qorProofLink>& link)
{
    // A null link, or one of another class, gives null here; a link of the right class gives null
    // too once its instance has gone.
    auto own = std::dynamic_pointer_cast<qorViewerInstanceLink>(link);
    return own ? own->instance() : nullptr;
}

// ---- viewer loop flag and thread-exit lock ----

void qorViewerInstance::setTerminateViewerLoopFlag(bool terminate)
{
    qorMutexLocker hold(mLoopMutex, false, "setTerminateViewerLoopFlag");
    mTerminateViewerLoop = terminate;
}

bool qorViewerInstance::isTerminateViewerLoopFlag()
{
    qorMutexLocker hold(mLoopMutex, false, "isTerminateViewerLoopFlag");
    const bool terminate = mTerminateViewerLoop;
    return terminate;
}

// The lock stays held after a call with true, so each such call needs a matching one with false;
// until then waitExitViewerThreadFlag blocks.
void qorViewerInstance::setExitViewerThreadFlag(bool set)
{
    if (set)
        mThreadExitMutex.lock(false, "setExitViewerThreadFlag");
    else
        mThreadExitMutex.unlock("setExitViewerThreadFlag");
}

void qorViewerInstance::waitExitViewerThreadFlag()
{
    // Taken and given back at once: the point is to wait until the viewer thread lets go.
    qorMutexLocker hold(mThreadExitMutex, false, "waitExitViewerThreadFlag");
}

// ---- viewer lifetime ----

void qorViewerInstance::startDesktopViewer(const std::string& server, int32_t proofImageID,
                                           const std::string& description, const std::string& permissions,
                                           const std::string& localPrefs)
{
    // Returns before anything is opened; manageViewerOpen does the opening in a later round.
    mProofOpenSynch.scheduleProofOpen(server, proofImageID, description, permissions, localPrefs);
    ApplicationServices::dbLog("PROOFIMAGEID=%d\n", proofImageID);
}

void qorViewerInstance::terminateDesktopViewer()
{
    // The flag is raised before the wait, so that the viewer loop can learn it should end, and
    // lowered after it, so that a later loop does not stop at once. Waiting first could block with
    // nothing asking the loop to finish.
    setTerminateViewerLoopFlag(true);
    waitExitViewerThreadFlag();
    setTerminateViewerLoopFlag(false);
}

void qorViewerInstance::manageViewerOpen()
{
    // An open waits for a closing to end, but is not lost: proofReady leaves the request pending,
    // so one scheduled during a closing is launched in the first round after the state is idle
    // again.
    if (!mProofOpenSynch.proofClosing() && mProofOpenSynch.proofReady())
        mProofOpenSynch.launchProof();
}

void qorViewerInstance::manageViewerTermination()
{
    // Moves the closing on by one step for each hosted viewer. With one viewer that is not
    // minimized, the first call closes the proof, the second marks it ready and the third destroys
    // it. The state is shared, so a second viewer in the same call sees what the first one's turn
    // left.
    for (const auto& instance : instances()) {
        // Held for the whole turn, so the viewer stays alive through the call that drops the
        // instance's references to it.
        auto viewer = instance->KXGetHostedViewer();
        if (!viewer)
            continue;
        switch (mProofOpenSynch.closingState()) {
        case proofOpenSynch::ClosingState::closeRequested:
            gTermLog.printfOrange("disconnectKXViewer\n");
            if (viewer->isMinimized()) {
                gTermLog.printfOrange("-->minimized..restore first\n");
                viewer->restoreViewer();
                // The closing stays at its first step, so the next call looks again and
                // disconnects once the viewer is no longer minimized.
                mProofOpenSynch.startClosingProof();
            } else {
                instance->KXDisconnectViewer_MainThread();
            }
            break;
        case proofOpenSynch::ClosingState::disconnected:
            gTermLog.printfOrange("disconnectedReady2Destroy\n");
            // Leaves one round between closing the proof and destroying the viewer; nothing is
            // torn down in this step.
            mProofOpenSynch.finishClosingProof();
            break;
        case proofOpenSynch::ClosingState::readyToDestroy:
            gTermLog.printfOrange("destroyKXViewer!\n");
            instance->KXDestroyViewer_MainThread();
            break;
        case proofOpenSynch::ClosingState::idle: break;
        }
    }
}

std::shared_ptr<qorViewer> qorViewerInstance::KXCreateViewer_MainThread()
{
    // Made before the lock is taken, so creation may call the instance's getters. If either half
    // is missing nothing is stored and the current viewer stays as it is.
    auto made = qorHostedViewer::create(shared_from_this());
    if (!made.viewer || !made.hosted)
        return nullptr;
    std::lock_guard<std::mutex> guard(mRefsMutex);
    // Set together under one lock, so a reader cannot pair a new viewer with an old host side.
    mViewer = made.viewer;
    mHostedViewer = made.hosted;
    return made.viewer;
}

// Only asks for the closing; manageViewerTermination carries it out step by step in later rounds.
void qorViewerInstance::ScheduleKXViewerDestroyOnMainThread() { mProofOpenSynch.startClosingProof(); }

void qorViewerInstance::KXDisconnectViewer_MainThread()
{
    auto viewer = KXGetHostedViewer();
    if (!viewer) {
        // Nothing is left to disconnect or destroy, so the remaining steps are skipped and the
        // state becomes idle.
        mProofOpenSynch.afterClosingProof();
        return;
    }
    fprintf(stderr, "KXDisconnectViewer_MainThread...\n");
    viewer->closeProof();
    // Only after closeProof has returned; from here on the next round treats the proof as closed.
    mProofOpenSynch.continueClosingProof();
}

void qorViewerInstance::KXDestroyViewer_MainThread()
{
    if (auto viewer = KXGetHostedViewer()) {
        fprintf(stderr, "KXDestroyViewer_MainThread...\n");
        ApplicationServices::dbLog("Destroy viewer\n");
        ApplicationServices::dbLog("terminateSession\n");
        // The session ends and the window goes while the viewer is still registered, so code
        // reached from these two calls can still find it through the instance.
        viewer->terminateSession();
        ApplicationServices::dbLog("destroyDesktopView\n");
        viewer->destroyDesktopView();
        ApplicationServices::dbLog("delete viewer\n");
        {
            std::lock_guard<std::mutex> guard(mRefsMutex);
            // The local reference outlives this block, so the hosted viewer's destructor does not
            // run with mRefsMutex held, where a call to a getter would deadlock.
            mViewer.reset();
            mHostedViewer.reset();
        }
        viewer.reset();
        ApplicationServices::dbLog("KXDestroyViewer out\n");
        setTerminateViewerLoopFlag(false);
        // The calibrator goes with the viewer; the next viewer makes it again.
        if (const auto& destroyCalibrator = kxLinks().destroyCalibrator)
            destroyCalibrator();
    }
    // Reached with or without a viewer. It returns the state to idle, which clears the last update
    // text and lets manageViewerOpen launch a waiting proof.
    mProofOpenSynch.afterClosingProof();
}

// ---- proof updates ----

std::shared_ptr<qorViewerParams> qorViewerInstance::parseUpdate(const std::string& base64Description)
{
    const std::string description = Base64::decode(base64Description);
    // An error page in place of the description would close every open image and take
    // away the user's rights; the open proof stays as it is.
    auto fresh = std::make_shared<qorViewerParams>(proofLink());
    // Parses into a separate record, so a text that fails halfway leaves the open proof's
    // parameters untouched.
    if (!parseProofUpdate(*fresh, description)) {
        myPrintf("proof update ignored: the text holds no proof description\n");
        return nullptr;
    }
    return fresh;
}

void qorViewerInstance::updateProofCallback(const std::string& base64Description)
{
    auto viewer = KXGetHostedViewer();
    if (!viewer || !viewer->viewerParams()) {
        // The user interface is enabled again even when there is nothing to update. This exit lies
        // before the timers are held, so hold and unhold stay paired.
        enableEverything();
        return;
    }
    qorTimer::holdAllTimers();
    if (auto fresh = parseUpdate(base64Description)) {
        // Kept for a colour-space reset to apply again; an error page is not kept in place
        // of the last description.
        mProofOpenSynch.setLastUpdate(base64Description);
        // The text is stored before this call, so code reached from here that asks for lastUpdate
        // gets the update being applied.
        viewer->applyProofUpdate(*fresh);
    } else {
        // Nothing rebuilt: the views paused for the update are drawn again as they were.
        viewer->setNeedsDisplay();
    }
    // The fresh record now holds the previous images and profiles; it goes here, and
    // whatever still uses one of them keeps that one alive.
    enableEverything();
    qorTimer::unholdAllTimers();
}

void qorViewerInstance::updateReadOnlyProofCallback(const std::string& base64Description)
{
    auto viewer = KXGetHostedViewer();
    // Unlike updateProofCallback, this does not ask for open parameters, because the read-only
    // record arrives complete.
    if (!viewer) {
        enableEverything();
        return;
    }
    mProofOpenSynch.setLastUpdate(base64Description);
    qorTimer::holdAllTimers();
    if (auto fresh = parseUpdate(base64Description))
        viewer->setReadOnlyParams(std::move(fresh));
    enableEverything();
    qorTimer::unholdAllTimers();
}

void qorViewerInstance::updateNotesCallback(const std::string& base64Notes)
{
    auto viewer = KXGetHostedViewer();
    // The parameters are used below without a null test, so this relies on acceptsNotesUpdate
    // answering false while there are none.
    if (!viewer || !viewer->acceptsNotesUpdate())
        return;
    qorTimer::holdAllTimers();
    // Notes are parsed straight into the open parameters, not into a fresh record, and the text is
    // not stored as the last update. The viewer is told only when parsing succeeds.
    if (parseNotes(*viewer->viewerParams(), Base64::decode(base64Notes)))
        viewer->notesUpdated();
    enableEverything();
    qorTimer::unholdAllTimers();
}

// ---- one-time set-up ----

bool qorViewerInstance::createViewerAndCalibratorInstances(bool (*setup)())
{
    // Has to come before the first createInstance below, which raises the index; later calls then
    // skip the log set-up. The answer of setup is not used.
    if (sInstanceCreationIndex == 1) {
        if (setup)
            setup();
        for (const char* name : {"Dazuvaz Iruzuv.log", "BenQ.log", "QA.log", "calibrator2.log", "IE.log", "server.log",
                                 "viewer2.log", "errors.log"})
            ApplicationServices::addLogFile2BlackList(name);
        for (const char* name : {"VOZedev.log", "DBLOG.log", "MEAS_TIME.log", "MEAS.log", "Gamma.log", "viewer.log",
                                 "loadProfileTest.log", ApplicationServices::kDebugLog, "eizo.log", "font.log",
                                 "calibrator.log", "BenQ.log", "QA.log", "ALL.log", "MEAS_TIME.log", "errors.log"})
            ApplicationServices::clearLog(name, 0);
    }
    // An existing instance is reused, because createInstance would unlist it and put a new one
    // without a viewer in its place.
    auto viewerInstance = findInstance("Viewer");
    if (!viewerInstance)
        viewerInstance = createInstance("Viewer");
    commonFolders::customViewerResourcesPath = sResourcesFolder;
    const int32_t patchCounts[6] = {33, 0, 32, 33, 34, 34};
    // Copies six entries, so the destination array needs room for at least six.
    std::copy(std::begin(patchCounts), std::end(patchCounts), ApplicationServices::grayScalePatchesCount);
    kxViewerInstance = viewerInstance;
    // The calibrator's instance is made once; the calibrator itself once it can be made.
    if (!findInstance("Calibrator")) {
        createInstance("Calibrator");
        commonFolders::customCalibratorResourcesPath = sResourcesFolder;
    }
    kxShellLinks& links = kxLinks();
    // Tried at each call until there is a calibrator: if createCalibrator is not linked yet, this
    // call passes over it and a later one can still make it.
    if (!links.calibrator && links.createCalibrator) {
        links.createCalibrator(sResourcesFolder, "");
        // Creation may leave either pointer null, so the settings are applied only when both the
        // calibrator and the SDK are there.
        if (links.calibrator && qorSDK) {
            // The client's profile handling: the display profile becomes the system
            // profile when a validation ends, and validations write their results into it.
            gCMS.mValidationAssignsProfile = true;
            gCMS.mUpdateProfileWithValidation = true;
            qorSDK->setEnableI1DisplayProLEDRGB(true);
            qorSDK->setEnableShowBlackBackground(false);
        }
    }
    return true;
}
