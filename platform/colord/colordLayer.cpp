// The colord layer's thread, its GLib main context, and bounded calls on it.
#include "platform/colord/colordLayer.h"

#include <gio/gio.h>

#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

namespace colordLayer {

// Runs colord calls as chains of steps on one GLib thread while the caller waits with a time
// limit. run() posts the start, which reuses or connects the client; colordLayer_onReady then runs
// the steps that Call::next packed, until finish() stores the first result and wakes the caller.
// The caller and the pending steps share this state, and it lives until the last of them lets go.
// Steps hold stepMutex and take mutex inside it, so the caller must not hold mutex while it asks
// for stepMutex.
struct Call::State {
    std::mutex mutex;
    std::condition_variable ended;
    // Held while a step runs; the caller takes it to stop waiting, so no step is running
    // (nor runs later) once run() has returned.
    std::mutex stepMutex;
    bool finished = false;
    // Set once the caller stopped waiting: no step runs after that.
    bool abandoned = false;
    Result result;
    // One for the whole call: cancelling it ends whichever routine is open at that moment.
    GCancellable* cancellable = g_cancellable_new();
    // A reference of the call's own, so the client stays valid for its steps even when the layer
    // drops its client meanwhile.
    CdClient* client = nullptr;
    ~State()
    {
        g_object_unref(cancellable);
        if (client)
            g_object_unref(client);
    }
};

namespace {

const char kServiceName[] = "org.freedesktop.ColorManager";

// Made by Call::next and freed by colordLayer_onReady, so each one must go to a routine that calls
// back exactly once.
struct PendingStep {
    std::shared_ptr<Call::State> state;
    Step step;
};

// The connection, the watch id and the client are touched on the layer's thread alone and need no
// lock; the running flags and the watches are read from other threads and are guarded by mMutex.
class Layer {
public:
    Layer()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        // The lock is held while the thread starts, and the wait releases it; runThread can
        // publish the context and loop only then, so the constructor returns with both set.
        mThread = std::thread([this] { runThread(); });
        mStarted.wait(lock, [this] { return mLoop != nullptr; });
    }

    GMainContext* context() const { return mContext; }

    // Runs work on the layer's thread, soon.
    void post(std::function<void()> work)
    {
        // GLib carries a single pointer, so the work moves to the heap and the destroy callback
        // deletes it after it ran. Posted from the layer's thread itself, it runs at once, inside
        // this call.
        auto* heap = new std::function<void()>(std::move(work));
        g_main_context_invoke_full(
            mContext, G_PRIORITY_DEFAULT,
            [](gpointer p) -> gboolean {
                (*static_cast<std::function<void()>*>(p))();
                return G_SOURCE_REMOVE;
            },
            heap, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
    }

    // On the layer's thread: the client, connected, or null with the bus's reason.
    CdClient* client() const { return mClient; }
    // Takes over the caller's reference and releases the one held before; null just drops the
    // client.
    void setClient(CdClient* client)
    {
        if (mClient)
            g_object_unref(mClient);
        mClient = client;
    }

    bool running() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mRunning;
    }

    unsigned addWatch(std::function<void(bool)> watch)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mWatches[++mLastWatch] = std::move(watch);
        return mLastWatch;
    }
    void removeWatch(unsigned id)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mWatches.erase(id);
    }

    // On the layer's thread: follows colord on the bus, from a fresh bus connection once the
    // last one closed (the system bus went away).
    void ensureWatch()
    {
        if (mConnection && !g_dbus_connection_is_closed(mConnection))
            return;
        // The old watch goes before its connection, and the client with them, since it talked over
        // the closed connection.
        if (mWatchId) {
            g_bus_unwatch_name(mWatchId);
            mWatchId = 0;
        }
        if (mConnection) {
            g_object_unref(mConnection);
            mConnection = nullptr;
        }
        setClient(nullptr);
        GError* error = nullptr;
        mConnection = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
        if (!mConnection) {
            // Said once, not at every call that finds the bus still missing.
            if (running() || !mRunningKnown)
                fprintf(stderr, "colord: no system bus: %s\n", error ? error->message : "unknown error");
            g_clear_error(&error);
            noteRunning(false);
            return;
        }
        // The process-wide system bus connection would end the program when the bus goes away.
        g_dbus_connection_set_exit_on_close(mConnection, FALSE);
        // GLib calls one of the two handlers soon after this even if nothing changes, so the
        // present state needs no query of its own. They arrive in the context that is
        // thread-default here, which is why this must run on the layer's thread.
        mWatchId = g_bus_watch_name_on_connection(
            mConnection, kServiceName, G_BUS_NAME_WATCHER_FLAGS_NONE,
            [](GDBusConnection*, const gchar*, const gchar*, gpointer self) {
                static_cast<Layer*>(self)->noteRunning(true);
            },
            [](GDBusConnection*, const gchar*, gpointer self) {
                auto* layer = static_cast<Layer*>(self);
                // A client of a colord that left holds proxies of objects that are gone.
                layer->setClient(nullptr);
                layer->noteRunning(false);
            },
            this, nullptr);
    }

private:
    void runThread()
    {
        GMainContext* context = g_main_context_new();
        // Makes this context the one where asynchronous GIO and libcolord work started on this
        // thread delivers its callbacks.
        g_main_context_push_thread_default(context);
        GMainLoop* loop = g_main_loop_new(context, FALSE);
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mContext = context;
            mLoop = loop;
        }
        mStarted.notify_all();
        g_main_loop_run(loop);
    }

    void noteRunning(bool running)
    {
        std::map<unsigned, std::function<void(bool)>> watches;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            // Repeats are dropped, but the first report passes even when it is false, the initial
            // value of mRunning.
            if (mRunning == running && mRunningKnown)
                return;
            mRunning = running;
            mRunningKnown = true;
            // Watches are called from a copy, without the lock, so a watch may add or remove
            // watches without deadlocking.
            watches = mWatches;
        }
        fprintf(stderr, "colord: the colour service is %s\n", running ? "on the system bus" : "not on the system bus");
        for (auto& entry : watches)
            entry.second(running);
    }

    mutable std::mutex mMutex;
    std::condition_variable mStarted;
    std::thread mThread;
    GMainContext* mContext = nullptr;
    GMainLoop* mLoop = nullptr;
    GDBusConnection* mConnection = nullptr;
    guint mWatchId = 0;
    CdClient* mClient = nullptr;
    bool mRunning = false, mRunningKnown = false;
    std::map<unsigned, std::function<void(bool)>> mWatches;
    unsigned mLastWatch = 0;
};

// The layer lives as long as the process: its thread keeps running its loop to the end.
Layer& layer()
{
    // Never deleted: destroying a Layer whose thread is still joinable would end the process
    // through std::terminate.
    static Layer* instance = new Layer;
    return *instance;
}

// The first end of a call wins; a later done() or failed() changes nothing.
void finish(const std::shared_ptr<Call::State>& state, Result result)
{
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        if (state->finished)
            return;
        state->finished = true;
        state->result = std::move(result);
    }
    state->ended.notify_all();
}

// Takes the error and frees it, after copying its words, domain and code. Null gives a failed
// result with "unknown error". An error outside the lists below, such as a refused permission,
// stays failed.
Result errorResult(GError* error)
{
    Result result;
    result.outcome = Outcome::failed;
    if (error) {
        result.error = error->message;
        result.domain = error->domain;
        result.code = error->code;
        if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED) ||
            g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT) ||
            g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_TIMEOUT))
            result.outcome = Outcome::timedOut;
        // The bus answers NoReply for a call whose service left the bus before it answered
        // (colord stopped mid-reading).
        else if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY) ||
                 g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
                 g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
                 g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT) ||
                 g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD) ||
                 g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CLOSED) ||
                 g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_FOUND) ||
                 g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED))
            result.outcome = Outcome::noService;
        g_error_free(error);
    } else {
        result.error = "unknown error";
    }
    return result;
}

} // namespace

CdClient* Call::client() const { return mState->client; }
GCancellable* Call::cancellable() const { return mState->cancellable; }

gpointer Call::next(Step step) { return new PendingStep{mState, std::move(step)}; }

void Call::done() { finish(mState, Result{Outcome::ok, {}}); }

void Call::failed(GError* error) { finish(mState, errorResult(error)); }

void Call::failed(std::string why) { finish(mState, Result{Outcome::failed, std::move(why)}); }

// Must not be called on the layer's thread, and so not from a service watch: the wait would block
// the loop that delivers the answers.
Result run(std::chrono::milliseconds bound, std::function<void(Call&)> start)
{
    Layer& self = layer();
    auto state = std::make_shared<Call::State>();
    self.post([state, start] {
        std::lock_guard<std::mutex> stepLock(state->stepMutex);
        // The caller may have given up before the loop reached this work; what start would write
        // to may be gone.
        if (state->abandoned)
            return;
        Layer& layer = colordLayer::layer();
        layer.ensureWatch();
        // Runs within the step that connected the client, or this first one.
        auto begin = [state, start](CdClient* client) {
            state->client = CD_CLIENT(g_object_ref(client));
            Call call(state);
            start(call);
        };
        // A connected client is reused, so the connecting step below runs for the first call and
        // again after the client was dropped.
        if (CdClient* client = layer.client(); client && cd_client_get_connected(client)) {
            begin(client);
            return;
        }
        CdClient* fresh = cd_client_new();
        Call call(state);
        cd_client_connect(fresh, state->cancellable, colordLayer_onReady,
                          call.next([fresh, begin, state](Call&, GObject*, GAsyncResult* result) {
                              GError* error = nullptr;
                              if (!cd_client_connect_finish(fresh, result, &error)) {
                                  g_object_unref(fresh);
                                  Result why = errorResult(error);
                                  // A plain error while connecting means that colord was not
                                  // reached, not that it refused a request.
                                  if (why.outcome == Outcome::failed)
                                      why.outcome = Outcome::noService;
                                  finish(state, why);
                                  return;
                              }
                              // cd_client_connect answers success with no colord on the bus.
                              if (!cd_client_get_has_server(fresh)) {
                                  g_object_unref(fresh);
                                  finish(state, Result{Outcome::noService, "colord is not running"});
                                  return;
                              }
                              // The layer takes over the reference from cd_client_new; begin adds
                              // the call's own.
                              colordLayer::layer().setClient(fresh);
                              begin(fresh);
                          }));
    });

    bool answered;
    {
        std::unique_lock<std::mutex> lock(state->mutex);
        // Waits on the flag, so an answer that came before the wait, or a spurious wakeup, is
        // handled correctly.
        answered = state->ended.wait_for(lock, bound, [&] { return state->finished; });
    }
    {
        // Waits for a step that is running now to return, then bars later ones. Only after this
        // may the caller release what its steps write to.
        std::lock_guard<std::mutex> stepLock(state->stepMutex);
        state->abandoned = true;
    }
    if (!answered) {
        // The open routine then calls back as cancelled, and colordLayer_onReady frees its data
        // without running the step.
        g_cancellable_cancel(state->cancellable);
        return Result{Outcome::timedOut, "no answer within " + std::to_string(bound.count()) + " ms"};
    }
    Result result;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        result = state->result;
    }
    // An error that came because colord left during the call is reported as a missing service.
    if (result.outcome == Outcome::failed && !self.running())
        result.outcome = Outcome::noService;
    return result;
}

void runOnLayerThread(std::function<void()> work)
{
    // Shared with the work, because the waiter may see the flag and return before notify_all has
    // run. The wait has no time limit.
    auto done = std::make_shared<std::pair<std::mutex, std::condition_variable>>();
    auto finished = std::make_shared<bool>(false);
    layer().post([work, done, finished] {
        work();
        {
            std::lock_guard<std::mutex> lock(done->first);
            *finished = true;
        }
        done->second.notify_all();
    });
    std::unique_lock<std::mutex> lock(done->first);
    done->second.wait(lock, [&] { return *finished; });
}

bool serviceRunning()
{
    // Sets up the watch, or renews it after a lost bus, before the flag is read.
    runOnLayerThread([] { layer().ensureWatch(); });
    return layer().running();
}

unsigned addServiceWatch(std::function<void(bool)> watch) { return layer().addWatch(std::move(watch)); }
void removeServiceWatch(unsigned id) { layer().removeWatch(id); }

std::string describe(const Result& result)
{
    switch (result.outcome) {
    case Outcome::ok: return "ok";
    case Outcome::failed: return "colord refused: " + result.error;
    case Outcome::timedOut: return "colord did not answer: " + result.error;
    case Outcome::noService: return "colord is not reachable: " + result.error;
    }
    return result.error;
}

} // namespace colordLayer

extern "C" void colordLayer_onReady(GObject* source, GAsyncResult* result, gpointer data)
{
    // Owns the step from here, so it is freed on the abandoned path too. Declared before the lock,
    // it is destroyed after it, which matters because it may hold the last reference to the state
    // with that mutex.
    std::unique_ptr<colordLayer::PendingStep> pending(static_cast<colordLayer::PendingStep*>(data));
    std::lock_guard<std::mutex> stepLock(pending->state->stepMutex);
    if (pending->state->abandoned)
        return;
    colordLayer::Call call(pending->state);
    pending->step(call, source, result);
}
