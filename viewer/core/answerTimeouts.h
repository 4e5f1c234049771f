// How long the viewer waits for the page to answer a request it made.
#pragma once

#include <cstdint>
#include <cstdlib>

// The milliseconds the environment variable gives when it holds a positive number (the
// end-to-end tests wait less), else `fallbackMs`.
inline int64_t answerTimeoutMs(const char* variable, int64_t fallbackMs)
{
    const char* text = std::getenv(variable);
    const long long value = text ? std::atoll(text) : 0;
    return value > 0 ? value : fallbackMs;
}
