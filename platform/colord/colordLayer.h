// Talking to colord, the desktop's colour service, through libcolord. Every call runs on
// the layer's own thread, in a GLib main context of its own that the thread keeps running:
// libcolord's answers and its signals (sensors coming and going) are dispatched there
// whichever thread asks (the calibration measures on a worker thread) and whether or not
// the program's main loop pumps GLib. A caller waits for its call at most the bound it
// gives; a call still open then is cancelled, so nothing waits on a service that does not
// answer.
//
// A call is started on the layer's thread with the connected client and a cancellable, and
// goes on through libcolord's asynchronous routines: each one's ready callback is
// colordLayer_onReady with the data Call::next hands out, which runs the next step. A call
// ends with done() or failed(). A step may keep its results in what the caller owns: once
// run() has returned no step is running, and none runs later.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <colord.h>

namespace colordLayer {

enum class Outcome {
    ok,
    failed,    // colord answered with an error
    timedOut,  // no answer within the bound (the call was cancelled)
    noService, // no system bus, or colord is not on it
};

struct Result {
    Outcome outcome = Outcome::failed;
    std::string error; // colord's or the bus's words, for the log
    // The error's GLib domain and code (0 when none), so that a caller can tell colord's
    // own answers apart (a sensor already locked, ...).
    GQuark domain = 0;
    int code = 0;
    bool ok() const { return outcome == Outcome::ok; }
};

class Call;
using Step = std::function<void(Call&, GObject* source, GAsyncResult* result)>;

class Call {
public:
    // The connected client (the layer connects it before the first step).
    CdClient* client() const;
    GCancellable* cancellable() const;
    // The data for an asynchronous routine's ready callback (colordLayer_onReady): step
    // runs with the routine's result on the layer's thread. Not run once the caller has
    // stopped waiting.
    gpointer next(Step step);
    void done();
    // Takes the error (may be null).
    void failed(GError* error);
    void failed(std::string why);

    struct State;
    explicit Call(std::shared_ptr<State> state) : mState(std::move(state)) {}

private:
    std::shared_ptr<State> mState;
};

// Runs start on the layer's thread and waits until the call ends or bound passes. Once
// this returns, no step of the call runs any more.
Result run(std::chrono::milliseconds bound, std::function<void(Call&)> start);

// Runs work on the layer's thread (no colord call; for reading what the layer keeps there)
// and waits for it.
void runOnLayerThread(std::function<void()> work);

// Whether colord owns its name on the system bus now (follows the bus as it changes).
bool serviceRunning();

// Called on the layer's thread each time colord appears on the bus or leaves it.
// Returns an id for removeServiceWatch.
unsigned addServiceWatch(std::function<void(bool running)> watch);
void removeServiceWatch(unsigned id);

// Text of a result for the log.
std::string describe(const Result& result);

} // namespace colordLayer

// The ready callback for every asynchronous libcolord routine a call starts; also the way
// back into a call from a signal handler it waits on (with a null result).
extern "C" void colordLayer_onReady(GObject* source, GAsyncResult* result, gpointer data);
