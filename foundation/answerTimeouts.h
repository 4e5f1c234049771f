// How long the program waits for an answer: the viewer for the page's answer to a request it
// made, the session's launch for a viewer to start.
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
