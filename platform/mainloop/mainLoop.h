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

} // namespace mainloop
