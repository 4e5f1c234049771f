// The named runtime contexts of the native side ("Viewer", "Calibrator", "Splash") with
// their registry, delayed actions, overdraw objects, run flags and the callbacks into the
// browser side; the proof open and close record and the proof update callbacks.
#pragma once

#include "app/runtime/qorLayerMasterCore.h"
#include "app/runtime/qorRunFlags.h"
#include "foundation/qorMutex.h"
#include "server/qorProofLink.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class qorHostedViewer;
class qorViewer;
class qorViewerParams;
class qorServerPrefs;

// The request to open a proof and the progress of a proof's closing, shared by the main
// thread and the viewer thread. Every operation takes the record's mutex.
class proofOpenSynch {
public:
    enum class ClosingState { idle, closeRequested, disconnected, readyToDestroy };

    void scheduleProofOpen(const std::string& server, int32_t proofImageID, const std::string& description,
                           const std::string& permissions, const std::string& localPrefs);
    bool proofReady();
    bool proofClosing();
    ClosingState closingState();
    void startClosingProof();
    void continueClosingProof();
    void finishClosingProof();
    void afterClosingProof();
    // Takes the pending open and launches it on the "Viewer" instance.
    void launchProof();

    std::string lastUpdate();
    void setLastUpdate(const std::string& text);

private:
    qorMutex mMutex{""};
    bool mOpenPending = false;
    std::string mServer;
    int32_t mProofImageID = 0;
    std::string mDescription, mPermissions, mLocalPrefs;
    std::string mLastUpdate;
    bool mCloseRequested = false, mDisconnected = false, mReadyToDestroy = false;

    // The closing goes on to `state` (one of its flags at most is set); under the lock, which
    // the trace knows as `step`.
    void mMoveClosingTo(ClosingState state, const char* step);
};

// The run flags and the "no texture" marker are the runtime's (qorRunFlags), read also
// by the overlay toolkit below.
class qorViewerInstance : public qorRunFlags, public std::enable_shared_from_this<qorViewerInstance> {
    struct Token {};

public:
    qorViewerInstance(Token, const std::string& id);
    virtual ~qorViewerInstance();
    qorViewerInstance(const qorViewerInstance&) = delete;
    qorViewerInstance& operator=(const qorViewerInstance&) = delete;

    // ---- registry (main thread) ----
    static std::shared_ptr<qorViewerInstance> createInstance(const std::string& id);
    static void deleteInstanceById(const std::string& id);
    static void removeInstanceRef(const std::shared_ptr<qorViewerInstance>& instance);
    static std::shared_ptr<qorViewerInstance> findInstance(const std::string& id);
    static std::shared_ptr<qorViewer> getExistingKXGetViewer();
    static std::vector<std::shared_ptr<qorViewerInstance>> instances();
    std::shared_ptr<qorViewer> KXGetViewer() const;
    // The same viewer as the host drives it.
    std::shared_ptr<qorHostedViewer> KXGetHostedViewer() const;
    static std::shared_ptr<qorHostedViewer> hostedViewerOf(const std::shared_ptr<qorViewer>& viewer);
    const std::string& id() const { return mId; }

    // ---- delayed actions and repaint ----
    // Any thread. An empty target goes to the viewer layout's queue when it has one,
    // else to the first layer master; a named target to the first layer master of that
    // name; with none, the action is dropped.
    void addDelayedAction(const std::string& action, const std::string& target);
    void clearAllDelayedActions();
    void performDelayedActionsMainThread();
    void manageSetNeedsDisplay();
    static void performInstancesDelayedActions();
    static void manageInstancesSetNeedsDisplay();
    // ---- main-thread calls (the calibration run's measurement window) ----
    // Any thread: work that must run on the main thread (window making), run in order by
    // the main loop's next delayed-actions pass.
    static void callOnMainThread(std::function<void()> work);

    // ---- overdraw objects (main thread) ----
    std::shared_ptr<qorLayerMasterCore> QORCreateOverdrawObject(const std::shared_ptr<qorViewerObject>& object,
                                                                const std::string& name, int64_t id);
    void QORDestroyOverdrawObject(const qorViewerObject* object, bool unused = false);
    std::shared_ptr<qorLayerMasterCore> QORGetOverdrawObject(const qorViewerObject* object) const;
    std::vector<std::shared_ptr<qorLayerMasterCore>> layerMasters() const;

    // ---- the browser side ----
    // Installed by the shell; null until then. The download callback takes the download
    // identifier and the URL; the task callback runs a task on the browser's UI thread.
    static bool (*sCallJavascriptV6Callback)(const std::string& script);
    static void (*sBrowserDownloadByIdCallback)(const std::string& identifier, const std::string& url);
    static bool (*sCallCalibratorFunctionCallback)(const std::string& command);
    static void (*sDoMessageLoopWorkCallback)();
    static void (*sStartRunTaskCallback)(void (*task)(void*), void* data);

    // Null text: true and nothing done; no callback: false. The text is never logged.
    static bool callJavaScriptV6(const char* script);
    static bool callJavaScriptV6(const std::string& script) { return callJavaScriptV6(script.c_str()); }
    static void showProofList(bool show, const std::string& text);
    // Hands a download to the browser; false without a download callback. The caller
    // stamps its download's start time on true.
    static bool startDownload(const std::string& identifier, const std::string& url);
    static bool callCalibratorFunction(const std::string& command);
    void closeAllEditing();
    // The viewer's settings stored, as closing its proof stores them; nothing without a viewer.
    void saveViewerSettings();
    bool makeCurrentContextGL();
    void setEnableUpdateCalibration(bool enable);
    const qorServerPrefs* serverPrefsFromViewer() const;
    static std::string getCacheFolder();
    qorViewport& viewport() { return mViewport; }

    // The offset of a window's content from its frame that placing a native window must
    // take off; 0 on X, which places windows by their content.
    int mDecorationOffsetX = 0, mDecorationOffsetY = 0;

    static std::string sServerVersion, sClientVersion, sResourcesFolder;
    static float sSimulationFactor;
    static int64_t sLoadProfileTime;

    // The proof model's link to this instance (page calls, note ids, session user). It
    // refers to the instance weakly, so parameters never keep their instance alive.
    std::shared_ptr<qorProofLink> proofLink();
    // The instance behind a link made by proofLink(); empty for any other link.
    static std::shared_ptr<qorViewerInstance> fromProofLink(const std::shared_ptr<qorProofLink>& link);

    // ---- viewer loop flag and thread-exit lock ----
    void setTerminateViewerLoopFlag(bool terminate);
    bool isTerminateViewerLoopFlag();
    void setExitViewerThreadFlag(bool set);
    void waitExitViewerThreadFlag();

    // ---- viewer lifetime, proof open and close ----
    void startDesktopViewer(const std::string& server, int32_t proofImageID, const std::string& description,
                            const std::string& permissions, const std::string& localPrefs);
    void terminateDesktopViewer();
    static void manageViewerOpen();
    static void manageViewerTermination();
    // Null while no kind of viewer is installed (qorHostedViewer::setFactory).
    std::shared_ptr<qorViewer> KXCreateViewer_MainThread();
    void ScheduleKXViewerDestroyOnMainThread();
    void KXDisconnectViewer_MainThread();
    void KXDestroyViewer_MainThread();

    // ---- proof updates sent by the page (main thread, from the delayed actions) ----
    void updateProofCallback(const std::string& base64Description);
    void updateReadOnlyProofCallback(const std::string& base64Description);
    void updateNotesCallback(const std::string& base64Notes);

    static proofOpenSynch mProofOpenSynch;
    static int sInstanceCreationIndex;

    // Creates the "Viewer" (and "Calibrator") instances once; repeated calls refresh the
    // global "Viewer" instance. Always true.
    static bool createViewerAndCalibratorInstances(bool (*setup)() = nullptr);

private:
    static std::vector<std::shared_ptr<qorViewerInstance>> sInstances;

    // Parses a proof description update into fresh parameters; null when it fails.
    std::shared_ptr<qorViewerParams> parseUpdate(const std::string& base64Description);

    std::string mId;
    int mCreationIndex = 0;
    // Guards mViewer and mLayerMasters: delayed actions arrive from any thread.
    mutable std::mutex mRefsMutex;
    std::shared_ptr<qorViewer> mViewer;
    std::shared_ptr<qorHostedViewer> mHostedViewer;
    std::vector<std::shared_ptr<qorLayerMasterCore>> mLayerMasters;
    qorViewport mViewport;
    qorMutex mLoopMutex{""};
    bool mTerminateViewerLoop = false;
    qorMutex mThreadExitMutex{""};
    std::shared_ptr<qorProofLink> mProofLink;
};

// The "Viewer" instance, once createViewerAndCalibratorInstances has run.
extern std::shared_ptr<qorViewerInstance> kxViewerInstance;
