// The measurement patch window: the coloured area that the sensor reads during display
// calibration and validation. qorColorPatch is the abstract patch, qorColorPatchGL its one
// implementation (one per process, reachable through sCurrentPatch), built from a patch OS
// window (qorOSWindowGL) that owns a lite desktop GL window and the measure widget.
//
// All window work happens on the main thread. The calibration thread writes a request
// code into the patch and asks for a redraw; the main loop serves the request. Measuring
// events and progress become short tasks on threads of their own, and after a colour
// change the calibration thread waits on the paint handshake (synchronizeUpdate) until the
// colour has really been painted.
#pragma once

#include "foundation/logz.h"
#include "foundation/qorGeometry.h"
#include "foundation/qorMutex.h"
#include "qor_viewer/KXDesktopView.h"
#include "viewer/patch/measureWidget.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class qorViewerInstance;
class qorLayerMaster;
class qorOSWindow;
class qorColorPatchGL;

// ---- the paint handshake ----

class synchPatchUpdate {
public:
    // Records a new request and asks the current patch for a redraw, under one hold.
    void requestPaint();
    // The painter: the requested paint has been drawn.
    void notifyPaintDone();
    // The painter: a frame of the patch window begins to be drawn, or is on the screen.
    void notifyFrameBegun();
    void notifyFramePresented();
    // The main loop, on its pass over the patch's pending display: it has asked the window
    // for a frame (the window's flush in a later pass draws it).
    void notifyRedrawAsked();
    bool requested();
    bool painted();
    // True when a pending request can no longer expect its paint: the window has painted
    // nothing (no frame drawn, none shown) for longer than limit milliseconds since the
    // request or its last frame while the main loop asked it for frames, or while the main
    // loop did not come round to it at all for a frame's limit (stalled); or several frames
    // were shown without answering it, or the clock ran backwards. A slow paint under way
    // is waited for, and so is a main loop busy with other work (another window's long
    // paint on a loaded machine) before it reaches the patch. Without a window
    // (`hasWindow` false) nothing can paint: the limit alone decides. False when nothing
    // is requested.
    bool timedOut(long limit, bool hasWindow = true);
    void abortRequest();

    // Frames shown after a request without answering it, beyond which it has failed.
    static constexpr int kUnansweredFramesLimit = 3;
    // Frames asked of the window with none begun, beyond which its flushes pass it by.
    static constexpr int kUnansweredAsksLimit = 3;
    // How long one frame may be drawn before it is taken as stuck.
    static constexpr long kFrameLimitMs = 20000;

private:
    bool mRequested = false;
    bool mPainted = false;
    long mRequestTime = 0;
    bool mFrameInProgress = false;
    long mFrameBegan = 0;
    long mLastFrameActivity = 0;
    int mUnansweredFrames = 0;
    int mAsksSinceFrame = 0;
    bool mLoggedBusyLoop = false;
    qorMutex mMutex{""};
    logz mLogs{"synchPatchUpdate", "green"};
};

// One asynchronous patch task, allocated by the sender and freed by the task thread.
struct colorPatchTaskParams {
    enum colorPatchTask : int {
        kCreate = 0,
        kDestroy = 1,
        kShowWithOverlay = 2,
        kShowWithoutOverlay = 3,
        kHide = 4,
        kNeedsDisplay = 5,
        kNothing = 6,
        kLEDOn = 7,
        kLEDWhite = 8,
        kLEDRed = 9,
        kLEDOff = 10,
        kLUTProgress = 11,
        kProgress = 12,
        kColor = 13,
    };
    int task = 0;
    void* data = nullptr; // LED tasks: a duration in milliseconds carried in the pointer value
    float value = 0;      // progress tasks: fraction done, 0 to 1
    std::string text;     // colour task: the colour text
};

// ---- what the patch needs of the calibration engine ----
// The engine installs these; empty ones do nothing (or answer as noted).
struct qorColorPatchEngineHooks {
    // The calibration thread: waits while it is paused; false when it is to stop. Without
    // a hook: true.
    bool (*synchronize)() = nullptr;
    void (*pauseThread)() = nullptr;
    void (*resumeThread)() = nullptr;
    // Cancels the calibration thread (runs its completion callback, then exits it); false
    // when the engine has no calibration thread.
    bool (*exitThread)() = nullptr;
    // The engine's measurement task teardown (sets sDestroying, cancels, stops the thread).
    void (*destroyMeasurementTask)() = nullptr;
    // The engine's patch creation on its selected display; false when that failed.
    bool (*createColorPatch)(bool flag) = nullptr;
    // The engine's patch deletion (posts main-thread request 5).
    void (*destroyColorPatch)() = nullptr;
    // Whether the selected sensor positions itself; the answer is recorded on the engine.
    void (*recordAutomaticSensor)() = nullptr;
};
qorColorPatchEngineHooks& qorColorPatchHooks();

// Installs the engine operations above (over the calibrator's calibration thread), the
// device layer's patch-colour and wait hooks and the calibrator's mask and client
// queries. The program calls it once at start.
void installColorPatchHooks();
// The calibrator's link to the patch window: installed while a patch is current.
void installColorPatchLink(bool on);

// The process-wide DDC abort flag; clearing the patch's cancel request clears it too.
extern bool gDDCAbortNow;

// ---- the patch ----

class qorOSWindowGL;

class qorColorPatch {
public:
    qorColorPatch() = default;
    virtual ~qorColorPatch();
    qorColorPatch(const qorColorPatch&) = delete;
    qorColorPatch& operator=(const qorColorPatch&) = delete;

    virtual bool init(const qorRect& position, const qorRect& clip, bool bottomProgress);
    virtual void term();
    virtual void processMessages(long milliseconds);
    virtual void show(bool show);
    virtual bool isVisible();
    virtual bool move();
    virtual void resize();
    virtual void setMessage(const std::string& message);
    virtual void setInfo(const std::string&, const std::string&) {}
    virtual void setColor(float, float, float) {}
    virtual void doFade(bool fadeIn, bool apply, bool hideOverlay);
    virtual void setOpacity(int opacity, bool apply, bool unused);
    virtual int getOpacity();
    virtual void setOverlayParams(const std::string& path, qorVector2 hotSpot, float resolution);
    virtual void showOverlay(bool show, bool unused);
    virtual void resetColorSpace();
    virtual bool setNeedsDisplay();
    virtual void repaintNow();
    virtual void setStatic(bool) {}
    virtual bool cancelRequested();
    virtual bool pauseRequested();
    virtual void clearCancelRequest();
    virtual void requestCancel();
    virtual void clearPause();
    virtual void forcePause();
    virtual void togglePause();
    virtual void activate(bool active);
    virtual void setPos(int x, int y);
    virtual void setSize(int width, int height);
    virtual void setScale(float scale);
    virtual void confirmResized(int width, int height);
    virtual void confirmMoved(int x, int y);
    virtual void setStartMoving(int x, int y);
    virtual void setMoving(int x, int y);
    virtual void setEndMoving();
    virtual bool isMoving();
    virtual int getDisplayOnIndex();
    virtual void setDisplayIndex(int index);
    virtual void setManualSensor(bool on);
    virtual void setVirtualSensor(bool on);
    virtual bool isSensorImageEnabled();
    virtual void setShowSensorImage(bool show);
    virtual logz* logs();

    qorOSWindowGL* window() const { return mWindow; }
    int displayIndex() const { return mDisplayIndex; }
    bool isActive() const { return mActive; }

    int mStartMouseX = 0, mStartMouseY = 0;
    int mStartWindowX = 0, mStartWindowY = 0;
    qorRect mClipRect{0, 0, 0, 0};
    bool mMoving = false;
    bool mCancelRequested = false;
    bool mPauseRequested = true;
    bool mActive = false;
    bool mManualSensor = false;
    bool mVirtualSensor = false;
    std::string mMessage;

protected:
    qorOSWindowGL* mWindow = nullptr; // owned
    bool mSensorImageDisabled = true;
    int mDisplayIndex = 0;
    std::string mOverlayImagePath;
    qorVector2 mOverlayHotSpot{0, 0};
    float mOverlayDPI = 0;
    logz mLogs{""};
    bool mVisible = false;
};

class qorColorPatchGL : public qorColorPatch {
public:
    qorColorPatchGL(std::shared_ptr<qorViewerInstance> instance, bool showSensorImage, int displayIndex);
    ~qorColorPatchGL() override;

    bool init(const qorRect& position, const qorRect& clip, bool bottomProgress) override;
    void term() override;
    bool move() override;
    void setColor(float red, float green, float blue) override;
    bool setNeedsDisplay() override;
    void setStatic(bool on) override;
    void clearPause() override;

    // Main-thread requests: 1 show, 2 show without sensor picture, 3 hide, 4 hide the
    // picture, 5 hide and delete, 6 hide and free; anything else repaints.
    void postMainThreadRequest(int request);
    static void mainThreadEventColorPatchCallback(void* patch);

    static qorColorPatchGL* getPatch() { return sCurrentPatch.load(); }
    // The patch stops being current, and the calibrator's link goes with it, when it
    // still is the current one.
    static void releaseCurrent(qorColorPatchGL* patch);
    static bool createColorPatchMainThread();
    static void lockPatch();
    static void releasePatch();
    static void makeDirtyAsync();
    static void processPatchMessages(long);
    static void destroyMutex() {}

    // Patch tasks, each on a short-lived thread of its own.
    static void performAsyncTask(int task, void* data, float value, const std::string& text);
    static void turnLEDOnAsync(long milliseconds);
    static void turnLEDWhiteAsync(long milliseconds);
    static void turnLEDRedAsync(long milliseconds);
    static void turnLEDOffAsync(long milliseconds);
    static void measProgressAsync(int done, int total);
    static void lutProgressAsync(int done, int total);
    static void destroyColorPatchAsync();
    // Requests one paint of the patch and waits for it, at most about 300 ms; true when
    // the paint came.
    static bool synchronizeUpdate();
    // Tasks started and not yet finished (tests wait for them to drain).
    static int pendingAsyncTasks();

    std::shared_ptr<qorViewerInstance> mViewerInstance;
    bool mStatic = false;
    // Posted by any thread, taken by the main thread: a request posted while the main
    // thread serves another is not lost.
    std::atomic<int> mMainThreadRequest{0};

    static std::atomic<qorColorPatchGL*> sCurrentPatch;
    static synchPatchUpdate sSync;
    static bool sDestroying;
    static bool sIgnoreActions;
    static bool sCalibrationMaskOverByUser;
    static bool sCreatePatchWithMeasurementTask;
    static qorMutex sPatchAccessMutex;
    static qorMutex sDestroyMutex;
    static logz sLogs;
};

// Engine callbacks that the patch installs (the first argument is the patch).
void setCalSDKProgressCallback(void* data, const std::string& info, const std::string& details,
                               const std::string& error, int done, int total);
void setCalSDKLUTProgressCallback(void* data, int done, int total);
void setCalSDKMeasurementMadeCallback(void* data, const char* text, int code);
void setWaitDelayCallback(void* data, long milliseconds, bool skipWait, bool white);

// ---- the patch OS window ----

// The minimal desktop GL window of the patch: clears in its grey, runs the overdraw hook
// and reports paints to the handshake.
class qorDesktopWindowLite : public QORImageView_Desktop {
public:
    explicit qorDesktopWindowLite(std::shared_ptr<qorViewerInstance> instance);
    ~qorDesktopWindowLite() override;

    void paintGL() override;
    void updateGL() override;
    bool createWindow(bool decorated, bool second, bool topMost, bool show, int opacity, bool sixth) override;
    void moveTo(float x, float y) override;
    void setOpacity(int opacity);
    void setClearColor(float grey) override;
    // A frame is on the screen: answers the paint request it was drawn for, or asks for
    // another paint for a request that came while it was drawn.
    void framePresented();

    std::shared_ptr<qorLayerMaster> mMaster;
    float mClearGrey = 1.0f;
    bool mFullScreen = false;
    // The last paint began with a request pending: its frame answers it once shown.
    bool mAnswersPaintRequest = false;
    // A request came while the last paint was drawn: another paint follows it.
    bool mRepaintForRequest = false;
};

class qorOSWindowGL {
public:
    qorOSWindowGL(std::shared_ptr<qorViewerInstance> instance, int displayIndex);
    ~qorOSWindowGL();
    qorOSWindowGL(const qorOSWindowGL&) = delete;
    qorOSWindowGL& operator=(const qorOSWindowGL&) = delete;

    bool create(qorOSWindow* parent, int x, int y, int width, int height);
    bool createWidget(qorColorPatchGL* patch);
    bool isCreated();
    void* getHandle();
    void show(bool show);
    void moveTo(int x, int y);
    bool setNeedsDisplay();
    void updateNow();
    void setOpacity(int opacity);
    int x() const { return mX; }
    int y() const { return mY; }
    int width() const { return mWidth; }
    int height() const { return mHeight; }
    qorRect getRect(bool unused = false) const;
    void setPos(int x, int y, bool apply);
    void setSize(int width, int height, bool apply);
    void setScale(float scale) { mScale = scale; }
    float scale() const { return mScale; }
    void setColor(float red, float green, float blue);
    void setOverlayParams(const std::string& path, qorVector2 hotSpot, float resolution);
    void setBottomProgress(bool on) { mBottomProgress = on; }
    void setMainThreadCallback(void (*callback)(void*), void* data);

    void enableOverdraw();
    void disableOverdraw();
    bool mouseClicked(int x, int y);
    bool mouseReleased(int x, int y);
    bool mouseMoved(int x, int y);

    bool isFullScreen() const;
    // Main thread: carries out the showing, moving and opacity changes that other threads
    // asked for (they never touch the X window themselves).
    void applyPendingWindowChanges();
    int pendingOpacity() const { return mPendingOpacity.load(); }
    measureWidget& widget() { return mWidget; }
    std::shared_ptr<qorDesktopWindowLite> desktopWindow() const { return mDesktopWindow; }
    std::shared_ptr<qorLayerMaster> master() const { return mMaster; }

    // How long disableOverdraw lets a paint in progress end.
    static long sDisableOverdrawWait;

private:
    // Asks the main loop for a pass of the patch's main-thread handler.
    void requestMainThreadPass();

    std::shared_ptr<qorViewerInstance> mViewerInstance;
    std::shared_ptr<qorLayerMaster> mMaster;
    std::shared_ptr<qorDesktopWindowLite> mDesktopWindow;
    measureWidget mWidget;
    std::string mResourcesFolder;
    bool mBottomProgress = false;
    float mScale = 1.0f;
    logz mLogs{"qorOSWindowGL"};
    int mDisplayIndex = 0;
    std::string mOverlayImagePath;
    qorVector2 mOverlayHotSpot{0, 0};
    float mOverlayDPI = 0;
    void (*mMainThreadCallback)(void*) = nullptr;
    void* mMainThreadCallbackData = nullptr;
    int mX = 0, mY = 0, mWidth = 0, mHeight = 0;
    // Window changes asked for off the main thread: -1 none.
    std::atomic<int> mPendingShow{-1};
    std::atomic<int> mPendingOpacity{-1};
    std::atomic<int64_t> mPendingMove{-1}; // x in the high, y in the low 32 bits
};

void handleMouseEvents4Measure(void* window, int type, int x, int y, int screenX, int screenY);
void handleMouseEvents4FullscreenMeasureWidget(void* window, int type, int x, int y, int screenX, int screenY);
