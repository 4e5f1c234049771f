// One pass of the desktop's main loop: pending window-system events and timers are
// handled without waiting. Only the main thread pumps; elsewhere it does nothing.
#pragma once

namespace mainloop {

// Another event source to pump in the same pass (the browser's loop, once the shell
// has one). Null removes it.
void setExtraPump(void (*pump)());

bool isMainThread();

// False when called off the main thread (nothing is run there).
bool runOnePass();

// A request to end the program (SIGTERM, SIGINT), noted the moment it arrives: the
// main loop acts on it in its next pass, but a modal loop of its own (an alert, the
// open panel) keeps that pass from coming, so such loops end as soon as it is noted.
// Noting is safe in a signal handler; the request is never taken back.
void noteTerminationRequest();
bool terminationRequested();

} // namespace mainloop
