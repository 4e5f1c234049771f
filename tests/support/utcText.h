// A moment as the program writes UTC times in its records and calibration tags:
// "YYYY-MM-DDThh:mm:ssZ".
#pragma once

#include <cstdio>
#include <ctime>
#include <string>

namespace lumivane_test {

inline std::string utcText(std::time_t t)
{
    std::tm tm{};
    gmtime_r(&t, &tm);
    char b[64];
    std::snprintf(b, sizeof b, "%04d-%02d-%02dT%02d:%02d:%02dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return b;
}

} // namespace lumivane_test
