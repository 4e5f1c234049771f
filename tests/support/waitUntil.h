// Waiting for something to happen: the condition is checked again after each pass (a turn
// of a main loop, or a short pause while another thread works) until it holds or the
// limit has passed. Every suite's wait goes through it; none waits a fixed time.
#pragma once

#include <algorithm>
#include <chrono>
#include <thread>

namespace lumivane_test {

// Generous: a loaded machine draws and schedules slowly.
inline constexpr std::chrono::seconds kWaitLimit{20};

// The pass between checks when nothing needs pumping: another thread brings the condition
// about.
struct ShortPause {
    std::chrono::milliseconds length{2};
    void operator()() const { std::this_thread::sleep_for(length); }
};

// The pass between checks when another process brings the condition about (a program under
// test, a server): a pause that doubles from 2 ms to 50 ms, so that checking often (a request,
// a screenshot) does not take the machine from the processes being waited for. It is never
// shorter than the check before it took: a costly check (a screenshot taken, read and scanned
// while the program draws) then keeps to half a processor at most instead of nearly all of one,
// which on a machine of two processors was the one the program needed to get on.
struct GrowingPause {
    std::chrono::milliseconds length{2};
    std::chrono::steady_clock::time_point checkStart = std::chrono::steady_clock::now();
    void operator()()
    {
        const auto checked = std::chrono::steady_clock::now() - checkStart;
        std::this_thread::sleep_for(std::max<std::chrono::steady_clock::duration>(length, checked));
        length = std::min(length * 2, std::chrono::milliseconds(50));
        checkStart = std::chrono::steady_clock::now();
    }
};

// Runs `pass` until the condition holds; false when it did not within the limit.
template <class Condition, class Rep, class Period, class Pass>
bool waitUntil(Condition&& condition, std::chrono::duration<Rep, Period> limit, Pass&& pass)
{
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(limit);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        pass();
    }
    return true;
}

template <class Condition, class Rep, class Period>
bool waitUntil(Condition&& condition, std::chrono::duration<Rep, Period> limit)
{
    return waitUntil(condition, limit, ShortPause{});
}

template <class Condition>
bool waitUntil(Condition&& condition)
{
    return waitUntil(condition, kWaitLimit, ShortPause{});
}

} // namespace lumivane_test
