// Monotonic media clock.
#include "foundation/mediaClock.h"

#include <ctime>

// Reads the monotonic clock and adds the nanoseconds as a fraction of a second.
double mediaClockSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}
