// The monitor plug-ins' pause.
#include "QOR_Monitors/monitorWait.h"

#include <chrono>
#include <thread>

namespace {

// Sleeps the calling thread through a replaceable function pointer; zero or negative times return
// at once.
void sleepFor(long milliseconds)
{
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace

void (*monitorWait)(long milliseconds) = sleepFor;
