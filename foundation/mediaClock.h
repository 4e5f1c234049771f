// The monotonic media clock behind stopwatches, time-outs and measurements.
#pragma once

// Seconds since the machine started (CLOCK_MONOTONIC), as a 64-bit float; never goes back.
double mediaClockSeconds();
