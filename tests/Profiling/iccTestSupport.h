// Shared by the profile writer tests: the fixed creation date they build profiles with.
#pragma once

#include <ctime>

namespace lumivane_test {

// 2026-03-05 09:07:02, the date every test profile carries.
inline std::tm march5()
{
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 9;
    t.tm_min = 7;
    t.tm_sec = 2;
    return t;
}

} // namespace lumivane_test
