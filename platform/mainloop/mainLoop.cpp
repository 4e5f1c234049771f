// The main-loop pass over FLTK's event queue and an optional second pump.
#include "platform/mainloop/mainLoop.h"

#include <FL/Fl.H>
#include <FL/x.H>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

namespace mainloop {

namespace {
std::atomic<void (*)()> gExtraPump{nullptr};
// Lock-free, so a signal handler may set it.
std::atomic<bool> gTerminationRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);
} // namespace

void setExtraPump(void (*pump)()) { gExtraPump = pump; }

bool isMainThread() { return static_cast<pid_t>(syscall(SYS_gettid)) == getpid(); }

bool runOnePass()
{
    if (!isMainThread())
        return false;
    // Before FLTK has opened the display there is nothing of its own to pump.
    if (fl_display)
        Fl::check();
    if (void (*pump)() = gExtraPump.load())
        pump();
    return true;
}

void noteTerminationRequest() { gTerminationRequested.store(true, std::memory_order_relaxed); }

bool terminationRequested() { return gTerminationRequested.load(std::memory_order_relaxed); }

} // namespace mainloop
