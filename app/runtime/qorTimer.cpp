// UI timers on the main loop's timers, their global hold, and press-and-hold triggers.
#include "app/runtime/qorTimer.h"

#include "foundation/mediaClock.h"
#include "platform/webkit/cefLayer.h"

#include <algorithm>

// Wraps main-loop timers in objects that stay registered in sTimers for their whole life. A firing
// arrives at layerTimerProc with the loop's reference, is matched there to a live, unheld timer,
// and goes on to the callback its constructor stored. Press-and-hold triggers own such a timer:
// their firing passes through triggerTimerCallback, which disarms before calling out. The list has
// no lock, so timers must be created, destroyed and fired on one thread.
std::vector<qorTimer*> qorTimer::sTimers;

qorTimer::qorTimer(int64_t userData, int64_t intervalMs) : mUserData(userData), mIntervalMs(intervalMs)
{
    sTimers.push_back(this);
}

qorTimer::qorTimer(int64_t userData, int64_t intervalMs, AnimatedImageCallback callback,
                   std::shared_ptr<qorUIAnimatedImage> image)
    : qorTimer(userData, intervalMs)
{
    mAnimatedImageCallback = callback;
    mAnimatedImage = std::move(image);
}

qorTimer::qorTimer(int64_t userData, int64_t intervalMs, QuickNotificationCallback callback,
                   std::shared_ptr<qorQuickNotification> notification)
    : qorTimer(userData, intervalMs)
{
    mQuickNotificationCallback = callback;
    mQuickNotification = std::move(notification);
}

qorTimer::qorTimer(int64_t userData, int64_t intervalMs, ViewerCallback callback, std::shared_ptr<qorViewer> viewer)
    : qorTimer(userData, intervalMs)
{
    mViewerCallback = callback;
    // Remembers whether a viewer was given at all, since the weak pointer alone does not tell null
    // from gone: a timer made with null calls back with null, one whose viewer has gone stays
    // silent.
    mForViewer = viewer != nullptr;
    mViewer = viewer;
}

qorTimer::qorTimer(int64_t userData, int64_t intervalMs, TriggerCallback callback,
                   std::shared_ptr<qorUIObjectRect> object, std::weak_ptr<qorTimerTrigger> trigger)
    : qorTimer(userData, intervalMs)
{
    mTriggerCallback = callback;
    mObject = std::move(object);
    mTrigger = std::move(trigger);
}

qorTimer::~qorTimer()
{
    stop();
    if (auto it = std::find(sTimers.begin(), sTimers.end(), this); it != sTimers.end())
        sTimers.erase(it);
}

void qorTimer::start()
{
    stop();
    mTimerProc = &qorTimer::layerTimerProc;
    const int64_t userData = mUserData;
    // The closure captures the user value and not this, so a firing that comes after the timer's
    // destruction touches no freed object; the lookup in sTimers finds no entry for it.
    mTimerRef = kxStartRunLoopTimer(mIntervalMs, mIntervalMs,
                                    [userData](unsigned ref) { qorTimer::layerTimerProc(ref, userData); });
    mStartTime = static_cast<float>(mediaClockSeconds());
}

void qorTimer::stop()
{
    if (mTimerRef)
        kxStopRunLoopTimer(mTimerRef);
    mTimerRef = 0;
    mTimerProc = nullptr;
    mStartTime = 0;
}

// Holding leaves the loop timers running and drops the firings that come meanwhile; they are not
// made up later. A timer created during the hold starts unheld.
void qorTimer::holdAllTimers()
{
    for (qorTimer* timer : sTimers)
        timer->mHeld = true;
}

void qorTimer::unholdAllTimers()
{
    for (qorTimer* timer : sTimers)
        timer->mHeld = false;
}

void qorTimer::layerTimerProc(unsigned timerRef, int64_t /*userData*/)
{
    auto it = std::find_if(sTimers.begin(), sTimers.end(),
                           [timerRef](const qorTimer* t) { return !t->mHeld && t->mTimerRef == timerRef; });
    if (it == sTimers.end())
        return;
    qorTimer* timer = *it;
    // A timer without an interval fires once.
    if (timer->mIntervalMs <= 0)
        timer->stop();
    // Everything the call needs is copied first: the callback may destroy this timer.
    if (timer->mTriggerCallback) {
        auto callback = timer->mTriggerCallback;
        auto object = timer->mObject;
        auto trigger = timer->mTrigger.lock();
        if (trigger)
            callback(object, trigger);
    } else if (timer->mQuickNotificationCallback) {
        auto callback = timer->mQuickNotificationCallback;
        auto target = timer->mQuickNotification;
        callback(target);
    } else if (timer->mAnimatedImageCallback) {
        auto callback = timer->mAnimatedImageCallback;
        auto target = timer->mAnimatedImage;
        callback(target);
    } else if (timer->mViewerCallback) {
        auto callback = timer->mViewerCallback;
        // A viewer that has gone is not called back.
        auto target = timer->mViewer.lock();
        if (target || !timer->mForViewer)
            callback(target);
    }
}

qorTimerTrigger::~qorTimerTrigger()
{
    // Not through the virtual slot: the object is being destroyed.
    qorTimerTrigger::stopTimer();
}

void qorTimerTrigger::startTimer(int64_t userData, std::shared_ptr<qorUIObjectRect> object, Callback callback)
{
    stopTimer();
    mObject = std::move(object);
    mCallback = std::move(callback);
    // Fractions of a millisecond are cut off: 0.25 s gives 250, while 0.0005 s gives 0, which
    // still starts the timer and makes it fire once.
    const auto intervalMs = static_cast<int64_t>(mInterval * 1000.0f);
    // weak_from_this is empty unless a shared_ptr owns the trigger, and layerTimerProc then skips
    // the callback.
    mTimer = std::make_unique<qorTimer>(userData, intervalMs, &triggerTimerCallback, mObject, weak_from_this());
    if (mInterval != 0.0f) {
        mTimer->start();
    } else if (mCallback) {
        mCallback(mObject);
    }
}

void qorTimerTrigger::stopTimer()
{
    // Destroying the timer is safe during its own firing: the firing holds copies.
    mTimer.reset();
}

void triggerTimerCallback(std::shared_ptr<qorUIObjectRect> object, std::shared_ptr<qorTimerTrigger> trigger)
{
    // Disarming comes first so that the callback may call startTimer again; stopping afterwards
    // would destroy the timer it had just armed. The trigger parameter keeps the trigger alive
    // throughout.
    trigger->stopTimer();
    auto callback = trigger->mCallback;
    if (callback)
        callback(object);
}
