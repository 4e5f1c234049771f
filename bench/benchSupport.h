// What the benchmarks share: a clock in milliseconds, the median and the minimum of a set of
// runs, a line of figures beside a goal, and the private folders a benchmark that starts the
// viewer gives it, so that no run reads or writes the user's own configuration and caches.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace bench {

// Milliseconds on the steady clock from an origin of its own: only differences mean anything.
inline double nowMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// How many milliseconds `work` took.
template <class Work>
double millisecondsOf(Work&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

struct Figures {
    double median = 0, minimum = 0;
};

// The middle run (of an even number, the upper of the two in the middle) and the fastest;
// `times` holds one run at least.
inline Figures figuresOf(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.front()};
}

// One line: the median and the minimum of `runs` beside the goal, and the median's ratio to
// it (below 1 meets it).
inline void reportAgainstGoal(const char* what, const std::vector<double>& runs, double goal)
{
    const Figures figures = figuresOf(runs);
    std::printf("%-40s median %8.3f ms  min %8.3f ms  goal %6.1f ms  ratio %.3f\n", what, figures.median,
                figures.minimum, goal, figures.median / goal);
}

// A library file at `path` of `count` entries in the layout of the spot and paper libraries,
// each "<p n='NAME' c='COLOUR' EXTRA/>": the name `nameOf(i)`, colours spread over 24 bits,
// and the same further attributes `extra` (with their leading space) on every entry. Returns
// `path`.
template <class NameOf>
std::string writeLibrary(const std::string& path, int count, NameOf&& nameOf, const std::string& extra = "")
{
    std::string file = "<?xml version='1.0' encoding='UTF-8'?><library>";
    for (int i = 0; i < count; ++i)
        file += "<p n='" + nameOf(i) + "' c='" + std::to_string((i * 2654435761u) & 0xffffff) + "'" + extra + "/>";
    file += "</library>";
    std::ofstream(path) << file;
    return path;
}

// The viewer's shared folder, its data and cache folders and the home folder, all below `root`.
inline void usePrivateFolders(const std::string& root)
{
    setenv("LUMIVANE_SHARED_DIR", (root + "/shared").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
    setenv("HOME", (root + "/home").c_str(), 1);
}

} // namespace bench
