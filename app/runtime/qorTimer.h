// The repeating timers of the native UI on the main loop, with the global hold a proof
// update uses, and the one-shot press-and-hold trigger of UI objects.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class qorUIAnimatedImage;
class qorQuickNotification;
class qorViewer;
class qorUIObjectRect;
class qorTimerTrigger;

class qorTimer {
public:
    using AnimatedImageCallback = void (*)(std::shared_ptr<qorUIAnimatedImage>);
    using QuickNotificationCallback = void (*)(std::shared_ptr<qorQuickNotification>);
    using ViewerCallback = void (*)(std::shared_ptr<qorViewer>);
    using TriggerCallback = void (*)(std::shared_ptr<qorUIObjectRect>, std::shared_ptr<qorTimerTrigger>);

    // Created stopped; each registers itself in sTimers.
    qorTimer(int64_t userData, int64_t intervalMs, AnimatedImageCallback callback,
             std::shared_ptr<qorUIAnimatedImage> image);
    qorTimer(int64_t userData, int64_t intervalMs, QuickNotificationCallback callback,
             std::shared_ptr<qorQuickNotification> notification);
    qorTimer(int64_t userData, int64_t intervalMs, ViewerCallback callback, std::shared_ptr<qorViewer> viewer);
    // The trigger owns this timer, so the timer refers to it weakly.
    qorTimer(int64_t userData, int64_t intervalMs, TriggerCallback callback, std::shared_ptr<qorUIObjectRect> object,
             std::weak_ptr<qorTimerTrigger> trigger);
    ~qorTimer();
    qorTimer(const qorTimer&) = delete;
    qorTimer& operator=(const qorTimer&) = delete;

    // First firing after the interval, then every interval; an interval of 0 fires once.
    void start();
    void stop();
    bool isRunning() const { return mTimerRef != 0; }

    static void holdAllTimers();
    static void unholdAllTimers();
    // The main loop's procedure for a firing timer.
    static void layerTimerProc(unsigned timerRef, int64_t userData);

    static std::vector<qorTimer*> sTimers;

    unsigned mTimerRef = 0;
    void (*mTimerProc)(unsigned, int64_t) = nullptr;
    int64_t mUserData;
    int64_t mIntervalMs;
    float mStartTime = 0;
    bool mHeld = false;

private:
    qorTimer(int64_t userData, int64_t intervalMs);
    AnimatedImageCallback mAnimatedImageCallback = nullptr;
    QuickNotificationCallback mQuickNotificationCallback = nullptr;
    ViewerCallback mViewerCallback = nullptr;
    TriggerCallback mTriggerCallback = nullptr;
    std::shared_ptr<qorUIAnimatedImage> mAnimatedImage;
    std::shared_ptr<qorQuickNotification> mQuickNotification;
    // Weak: a timer the viewer owns must not keep a closed viewer alive.
    std::weak_ptr<qorViewer> mViewer;
    bool mForViewer = false;
    std::shared_ptr<qorUIObjectRect> mObject;
    std::weak_ptr<qorTimerTrigger> mTrigger;
};

class qorTimerTrigger : public std::enable_shared_from_this<qorTimerTrigger> {
public:
    using Callback = std::function<void(std::shared_ptr<qorUIObjectRect>)>;

    qorTimerTrigger() = default;
    virtual ~qorTimerTrigger();
    qorTimerTrigger(const qorTimerTrigger&) = delete;
    qorTimerTrigger& operator=(const qorTimerTrigger&) = delete;

    // Arms the trigger; with an interval of 0 the callback runs at once instead.
    virtual void startTimer(int64_t userData, std::shared_ptr<qorUIObjectRect> object, Callback callback);
    // Disarms it; the timer goes (safely also from inside its own firing).
    virtual void stopTimer();
    void term() { stopTimer(); }
    void enableTimer(bool /*unused*/, float intervalSeconds) { mInterval = intervalSeconds; }
    bool isArmed() const { return mTimer != nullptr; }
    const qorTimer* timer() const { return mTimer.get(); }

    std::unique_ptr<qorTimer> mTimer;
    float mInterval = 1.0f;
    std::shared_ptr<qorUIObjectRect> mObject;
    Callback mCallback;
};

// The callback of trigger timers: disarms the trigger, then calls its callback.
void triggerTimerCallback(std::shared_ptr<qorUIObjectRect> object, std::shared_ptr<qorTimerTrigger> trigger);
