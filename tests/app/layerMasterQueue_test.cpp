// A layer master's queue of delayed UI actions and its repaint requests, as the runtime
// host drives them once per main-loop pass.
#include "app/runtime/qorLayerMasterCore.h"
#include "viewer/core/qorViewer.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Counts repaint events instead of drawing, so a test can tell one event from several. Tests that
// never read the count pass nullptr for the view.
struct CountingView : qorViewerObject {
    void setNeedsDisplayOS() override { ++repaints; }
    int repaints = 0;
};

using Passes = std::vector<std::vector<std::string>>;

// The length of `delivered` sets how many passes a case runs, so a trailing empty list is what
// shows that nothing was left over or handed out twice. An empty `queueAfterQueueing` means the
// queue is not compared, not that it must be empty.
struct QueueCase {
    const char* name;
    std::vector<std::string> queued;                  // before the first pass
    bool callbackFirst;                               // the receiver is installed before queueing
    Passes delivered;                                 // what each successive pass hands to the receiver
    std::vector<std::string> queueAfterQueueing = {}; // what stays queued before the first pass
};

} // namespace

TEST(LayerMasterQueue, DeliversActionsPassByPass)
{
    // One leading "~prefix~" is split off per pass: "~a~~b~rest" delivers "a" and leaves
    // "~b~rest", which delivers "b" and leaves "rest" for the third pass. A prefix needs its
    // closing tilde, so "~abc" is delivered whole. An action holding the flush marker drops what
    // was queued before it, already at queueing and even when the marker sits behind a prefix.
    const std::vector<QueueCase> cases = {
        {"duplicates once", {"a", "b", "a"}, true, {{"a", "b"}}},
        {"flush marker empties the queue", {"x", "y~flushDelayedActions"}, true, {{"y~flushDelayedActions"}}},
        {"prefix runs first", {"~setNeedsDisplay~refresh()"}, true, {{"setNeedsDisplay"}, {"refresh()"}, {}}},
        {"empty prefix runs the rest now", {"~~refresh()"}, true, {{"refresh()"}, {}}},
        {"prefix without rest", {"~setNeedsDisplay~"}, true, {{"setNeedsDisplay"}, {}}},
        {"flush behind a prefix",
         {"a", "~setNeedsDisplay~~flushDelayedActions~cancel()"},
         true,
         {{"setNeedsDisplay"}, {"flushDelayedActions"}, {"cancel()"}, {}},
         {"~setNeedsDisplay~~flushDelayedActions~cancel()"}},
        {"chain of prefixes", {"~a~~b~rest"}, true, {{"a"}, {"b"}, {"rest"}, {}}},
        {"lone tilde and open prefix are plain", {"~", "~abc"}, true, {{"~", "~abc"}}},
        {"empty action is not queued", {""}, true, {{}}},
        {"no receiver, nothing queued", {"a", "b"}, false, {{}, {}}, {}},
    };
    for (const QueueCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = std::make_shared<CountingView>();
        auto master = std::make_shared<qorLayerMasterCore>(nullptr, view);
        std::vector<std::string> got;
        auto receiver = [&got](const std::string& action, void* user) {
            EXPECT_EQ(user, &got);
            got.push_back(action);
        };
        if (c.callbackFirst)
            master->setPlainActionCallback(receiver, &got);
        for (const std::string& action : c.queued)
            master->addDelayedAction(action);
        if (!c.queueAfterQueueing.empty()) {
            EXPECT_EQ(master->queuedActions(), c.queueAfterQueueing);
        }
        // A receiver installed this late gets neither "a" nor "b": actions queued while there is
        // none are dropped, not held for it.
        if (!c.callbackFirst)
            master->setPlainActionCallback(receiver, &got);
        Passes passes;
        for (size_t i = 0; i < c.delivered.size(); ++i) {
            // Emptied before each pass, so an action that comes a pass early or late lands in the
            // wrong list and fails the comparison.
            got.clear();
            master->performDelayedActionsMainThread();
            master->manageNeedsDisplay();
            passes.push_back(got);
        }
        EXPECT_EQ(passes, c.delivered);
        // Queueing always asks for a repaint, even when nothing was queued.
        EXPECT_GE(view->repaints, 1);
    }
}

TEST(LayerMasterQueue, ActionQueuedByTheReceiverWaitsAPass)
{
    auto master = std::make_shared<qorLayerMasterCore>(nullptr, nullptr);
    Passes passes(1);
    // The receiver queues from inside its own delivery, so the master has to accept a new action
    // while it is handing one out. `master` is captured by reference; a copy of the pointer held
    // in its own callback would keep it alive for good.
    master->setPlainActionCallback(
        [&](const std::string& action, void*) {
            passes.back().push_back(action);
            if (action == "a")
                master->addDelayedAction("late()");
        },
        nullptr);
    master->addDelayedAction("a");
    master->performDelayedActionsMainThread();
    // Opens the second pass's list; had "late()" run in the first pass, it would stand beside "a"
    // in the first list.
    passes.emplace_back();
    master->performDelayedActionsMainThread();
    EXPECT_EQ(passes, (Passes{{"a"}, {"late()"}}));
}

TEST(LayerMasterQueue, WorkerActionsArriveOnTheMainThread)
{
    auto master = std::make_shared<qorLayerMasterCore>(nullptr, nullptr);
    const std::thread::id mainThread = std::this_thread::get_id();
    std::vector<std::string> got;
    bool allOnMain = true;
    // Installed before the workers start, since actions without a receiver are lost. `got` and
    // `allOnMain` have no lock and rely on the receiver running on this thread alone.
    master->setPlainActionCallback(
        [&](const std::string& action, void*) {
            allOnMain = allOnMain && std::this_thread::get_id() == mainThread;
            got.push_back(action);
        },
        nullptr);
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w)
        workers.emplace_back([&master, w] {
            // Each text is unique, such as "w2(17)", so the duplicate rule removes none and 4 x 50
            // = 200 must arrive.
            for (int i = 0; i < 50; ++i)
                master->addDelayedAction("w" + std::to_string(w) + "(" + std::to_string(i) + ")");
        });
    // The main loop keeps running while the workers queue.
    for (int pass = 0; pass < 20; ++pass)
        master->performDelayedActionsMainThread();
    for (auto& worker : workers)
        worker.join();
    // Takes what was queued after the loop's last pass; with the workers joined, nothing more can
    // follow.
    master->performDelayedActionsMainThread();
    EXPECT_TRUE(allOnMain);
    EXPECT_EQ(got.size(), 200u);
    // Each worker's actions keep their order.
    for (int w = 0; w < 4; ++w) {
        int next = 0;
        // Order is checked within one worker only, as the workers' actions may interleave freely.
        for (const std::string& action : got)
            if (action.rfind("w" + std::to_string(w) + "(", 0) == 0) {
                EXPECT_EQ(action, "w" + std::to_string(w) + "(" + std::to_string(next++) + ")");
            }
        EXPECT_EQ(next, 50);
    }
}

TEST(LayerMasterRepaint, RequestsOfAPassGiveOneEvent)
{
    auto view = std::make_shared<CountingView>();
    auto master = std::make_shared<qorLayerMasterCore>(nullptr, view);
    // Even an idle receiver is needed here, or the actions below would not be queued.
    master->setPlainActionCallback([](const std::string&, void*) {}, nullptr);
    // Ten direct requests and ten made by queueing, twenty in all, must merge into one event.
    for (int i = 0; i < 10; ++i) {
        master->setNeedsDisplay();
        master->addDelayedAction("a" + std::to_string(i));
    }
    master->performDelayedActionsMainThread();
    master->manageNeedsDisplay();
    EXPECT_EQ(view->repaints, 1);
    master->manageNeedsDisplay();
    EXPECT_EQ(view->repaints, 1); // served: nothing further

    // A next-loop request fires one pass later, not in this one.
    master->setNeedsDisplay();
    master->setNeedsDisplayNextLoop();
    master->manageNeedsDisplay();
    EXPECT_EQ(view->repaints, 2);
    master->manageNeedsDisplay();
    EXPECT_EQ(view->repaints, 3);
    master->manageNeedsDisplay();
    EXPECT_EQ(view->repaints, 3);
}

TEST(LayerMasterRepaint, RequestWaitsWhileTheEventCallbackIsBeingRemoved)
{
    auto view = std::make_shared<CountingView>();
    auto master = std::make_shared<qorLayerMasterCore>(nullptr, view);
    master->setNeedsDisplay();
    master->mMainThreadEventLock.lock();
    // This thread holds the lock itself, so the call has to give up at once; waiting for the lock
    // would hang the test.
    master->manageNeedsDisplay();
    EXPECT_EQ(view->repaints, 0);
    EXPECT_TRUE(master->needsDisplay()); // kept for a later pass, not lost
    master->mMainThreadEventLock.unlock();
    master->manageNeedsDisplay();
    EXPECT_EQ(view->repaints, 1);
}

TEST(LayerMasterRepaint, EventCallbackOfTheOwnerIsPreferred)
{
    auto view = std::make_shared<CountingView>();
    auto master = std::make_shared<qorLayerMasterCore>(nullptr, view);
    auto viewer = std::make_shared<qorViewer>(nullptr);
    int events = 0;
    // While this callback is set it takes the event in place of the view, whose count stays 0.
    master->setMainThreadEvent4ViewerCallback(viewer, [&](std::shared_ptr<qorViewer> v) {
        EXPECT_EQ(v, viewer);
        ++events;
    });
    master->setNeedsDisplay();
    master->manageNeedsDisplay();
    EXPECT_EQ(events, 1);
    EXPECT_EQ(view->repaints, 0);
    master->term(); // removes the viewer's callback
    // The master still serves requests after term(), now through the view.
    master->setNeedsDisplay();
    master->manageNeedsDisplay();
    EXPECT_EQ(events, 1);
    EXPECT_EQ(view->repaints, 1);
}
