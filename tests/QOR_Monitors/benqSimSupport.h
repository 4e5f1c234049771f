// Test support for the BenQ monitor code: points the DNA layer at the simulated library,
// records the waits instead of sleeping, and starts every case with no adapter open and
// no enumerated list.
#pragma once

#include <vector>

#include "simsdk/simBenq.h"

namespace benqsim {

// Loads the simulated library and returns its state, reset; fails the test when it
// cannot be loaded.
simsdk::BenqState& useSimulated();
// Points the layer at a library that does not exist.
void useMissing();
// The waits asked for since the last use (milliseconds, in order).
std::vector<long>& waits();
long totalWait();
// A LUT description: pre-gamma (tables, bits, entries, page, format), post-gamma likewise.
void setLUTInfo(simsdk::BenqState& state, int preBits, int preEntries, int prePage, int preFormat, int postBits,
                int postEntries, int postPage, int postFormat);

} // namespace benqsim
