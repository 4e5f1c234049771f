// Date-time texts under fixed time zones.
#include "foundation/MiscServices.h"

#include "support/quietRegex.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace {

// Fixes the process's time zone for one test.
class FixedTimeZone {
public:
    explicit FixedTimeZone(const char* tz)
    {
        // The old value is copied into a string because the pointer from getenv may stop being
        // valid once setenv runs. When TZ was not set, mOld stays without a value, which lets the
        // destructor tell an unset variable from an empty one.
        if (const char* old = std::getenv("TZ"))
            mOld = old;
        setenv("TZ", tz, 1);
        // localtime_r need not look at TZ by itself, so both the constructor and the destructor
        // call tzset after changing the variable.
        tzset();
    }
    ~FixedTimeZone()
    {
        if (mOld)
            setenv("TZ", mOld->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> mOld;
};

std::string localText(std::time_t t, const char* layout = "%Y-%m-%d %H:%M:%S")
{
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, layout, &tm);
    return buf;
}

std::string utcText(std::time_t t)
{
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

// Seconds since local midnight, so the result depends on the zone in force: 02:00:05 gives 2 *
// 3600 + 0 * 60 + 5 = 7205.
int secondsOfDay(std::time_t t)
{
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
}

} // namespace

TEST(MiscServicesDate, CurrentTimeTexts)
{
    // In a POSIX zone text the number is what must be added to local time to get UTC, so "CET-1"
    // runs one hour ahead and "EST5" five hours behind. Neither text names a summer time, so the
    // offset is the same all year.
    FixedTimeZone tz("CET-1");
    EXPECT_TRUE(std::regex_match(MiscServices::getCurrentDateTime(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
    EXPECT_EQ(MiscServices::getCurrentDateTimeGMT().size(), 20u);
    std::string local = MiscServices::getCurrentLocalDateTime();
    EXPECT_TRUE(std::regex_match(local, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));
    // The local text is one hour ahead of UTC here.
    EXPECT_EQ(MiscServices::convertToLocalDateTime(MiscServices::getCurrentDateTime()).substr(0, 13),
              localText(std::time(nullptr)).substr(0, 13));

    double packed = MiscServices::getCurrentDateTimeOldFashion();
    char digits[32];
    // "%.0f" writes all fourteen digits without an exponent or a fraction. The check below
    // compares the first ten, year to hour, so minutes and seconds passing between the two clock
    // reads do not matter.
    std::snprintf(digits, sizeof digits, "%.0f", packed);
    EXPECT_EQ(std::string(digits).substr(0, 10), localText(std::time(nullptr), "%Y%m%d%H"));
}

TEST(MiscServicesDate, MakeDoubleDateTimePacksDigits)
{
    // Fourteen digits stay below 2^53, so a double holds the packed number exactly and plain
    // equality is enough.
    EXPECT_EQ(MiscServices::makeDoubleDateTime(2024, 3, 5, 15, 7, 9), 20240305150709.0);
    EXPECT_EQ(MiscServices::makeDoubleDateTime(1999, 12, 31, 23, 59, 59), 19991231235959.0);
}

TEST(MiscServicesDate, CleanTexts)
{
    EXPECT_EQ(MiscServices::getDateTimeClean("2024-03-05T14:07:09Z"), "2024-03-05 14:07:09");
    EXPECT_EQ(MiscServices::getDateTimeClean("2024-03-05 14:07:09"), "2024-03-05 14:07:09");
    EXPECT_EQ(MiscServices::getDateTimeClean("2024T"), "2024T "); // short texts do not fail
}

TEST(MiscServicesDate, ConvertToLocalCarriesThroughTheCalendar)
{
    {
        FixedTimeZone tz("CET-1");
        EXPECT_EQ(MiscServices::convertToLocalDateTime("2024-12-31T23:30:00Z"), "2025-01-01 00:30:00");
        // 2024 has a 29 February and 2023 has not, so the same hour added to 28 February 23:30
        // lands on different dates in this line and the next.
        EXPECT_EQ(MiscServices::convertToLocalDateTime("2024-02-28T23:30:00Z"), "2024-02-29 00:30:00");
        EXPECT_EQ(MiscServices::convertToLocalDateTime("2023-02-28T23:30:00Z"), "2023-03-01 00:30:00");
        // A text with a blank and no Z is still taken as UTC: 10:00 becomes 11:00.
        EXPECT_EQ(MiscServices::convertToLocalDateTime("2024-06-01 10:00:00"), "2024-06-01 11:00:00");
    }
    {
        FixedTimeZone tz("EST5");
        EXPECT_EQ(MiscServices::convertToLocalDateTime("2024-03-01T02:00:00Z"), "2024-02-29 21:00:00");
        EXPECT_EQ(MiscServices::convertToLocalDateTime("2025-01-01T00:00:00Z"), "2024-12-31 19:00:00");
    }
    {
        FixedTimeZone tz("IST-5:30");
        // An offset that is not a whole hour: 20:45:10 plus 5:30 is 26:15:10, which is 02:15:10 on
        // the next day.
        EXPECT_EQ(MiscServices::convertToLocalDateTime("2024-03-05T20:45:10Z"), "2024-03-06 02:15:10");
    }
}

TEST(MiscServicesDate, ElapsedSecondsFromUTCTexts)
{
    // Being five hours from UTC makes a wrong reading show: a text taken as local time would be
    // 18000 seconds off and miss the bounds below.
    FixedTimeZone tz("EST5");
    std::time_t now = std::time(nullptr);
    int ago = MiscServices::getDateTimeElapsed(utcText(now - 100));
    int future = MiscServices::getDateTimeElapsed(utcText(now + 3600));
    // The blank form is read as UTC as well.
    std::string blank = utcText(now - 50);
    // Position 10 holds the T and the last character is the Z, so these two edits leave
    // "YYYY-MM-DD hh:mm:ss".
    blank[10] = ' ';
    blank.pop_back();
    int blankAgo = MiscServices::getDateTimeElapsed(blank);
    // Each age is counted from the clock as it is read: at `now`, or as many seconds after
    // as the clock has moved on since (however long a loaded machine took).
    const int late = static_cast<int>(std::time(nullptr) - now);
    EXPECT_GE(ago, 100);
    EXPECT_LE(ago, 100 + late);
    EXPECT_GE(future, -3600);
    EXPECT_LE(future, -3600 + late);
    EXPECT_GE(blankAgo, 50);
    EXPECT_LE(blankAgo, 50 + late);
}

TEST(MiscServicesDate, SmartTextsForToday)
{
    FixedTimeZone tz("UTC0");
    std::time_t now = std::time(nullptr);
    const struct {
        int secondsAgo;
        // Only whether this is empty steers the checks; the unit itself is worked out from the age
        // in readsAnAgeBetween.
        std::string timeSuffix; // empty: the full hh:mm:ss text
    } cases[] = {{30, " sec"}, {600, " min"}, {7200, ""}};
    for (const auto& c : cases) {
        // The 7200 second case needs a clock at 02:00:05 or later, since 7200 + 5 = 7205. The UTC0
        // zone makes this the UTC time of day.
        if (secondsOfDay(now) < c.secondsAgo + 5)
            continue; // would fall on yesterday
        std::string text = localText(now - c.secondsAgo);
        std::string day, time;
        std::string result = MiscServices::getDateTimeSmart(text, &day, &time);
        // The age is counted from the clock as the text is read: the seconds ago, or as many
        // more as the clock has moved on since `now` (however long a loaded machine took).
        const int late = static_cast<int>(std::time(nullptr) - now);
        // Tries every age in the range, because the unit can change inside it: 59 reads "59 sec"
        // but 60 reads "1 min". Minutes are cut, not rounded, so 600 to 659 all read "10 min".
        const auto readsAnAgeBetween = [&](int from, int to) {
            for (int age = from; age <= to; ++age)
                if (time == (age < 60 ? std::to_string(age) + " sec" : std::to_string(age / 60) + " min"))
                    return true;
            return false;
        };
        // Position 11 is just after the date and its blank, so what is left is hh:mm:ss.
        EXPECT_EQ(result, text.substr(11));
        EXPECT_EQ(day, "Today");
        if (c.timeSuffix.empty()) {
            EXPECT_EQ(time, result);
        } else {
            EXPECT_TRUE(readsAnAgeBetween(c.secondsAgo, c.secondsAgo + late)) << time;
        }
    }
}

TEST(MiscServicesDate, SmartTextsForOtherDays)
{
    FixedTimeZone tz("UTC0");
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    const int year = tm.tm_year + 1900;
    char buf[64];

    std::string day, time;
    EXPECT_EQ(MiscServices::getDateTimeSmart("2001-03-05 14:30:59", &day, &time), "2001-Mar 05, 14:30");
    EXPECT_EQ(day, "2001-Mar 05");
    EXPECT_EQ(time, "14:30");
    EXPECT_EQ(MiscServices::getDateTimeSmart("2001-03-05T14:30:59Z"), "2001-Mar 05, 14:30");
    // Month 13 has no name, so nothing stands between the dash and the blank, and the call still
    // gives a text.
    EXPECT_EQ(MiscServices::getDateTimeSmart("2001-13-05 10:00:00"), "2001- 05, 10:00");

    // Another month of this year: no year prefix.
    int otherMonth = tm.tm_mon == 0 ? 2 : 1; // February unless it is January now
    // tm_mon counts from 0 and otherMonth from 1, so the month chosen is never the current one. In
    // January the text therefore lies in the future, and still gets no year.
    std::snprintf(buf, sizeof buf, "%04d-%02d-09 08:07:06", year, otherMonth);
    const char* abbreviation = otherMonth == 1 ? "Jan" : "Feb";
    EXPECT_EQ(MiscServices::getDateTimeSmart(buf, &day), std::string(abbreviation) + " 09, 08:07");
    EXPECT_EQ(day, std::string(abbreviation) + " 09");

    // On the first of a month the day before belongs to another month, and tm_mday - 1 would write
    // day 00, so the case is left out then.
    if (tm.tm_mday > 1) {
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d 08:07:06", year, tm.tm_mon + 1, tm.tm_mday - 1);
        EXPECT_EQ(MiscServices::getDateTimeSmart(buf, &day, &time), "Yesterday, 08:07");
        EXPECT_EQ(day, "Yesterday");
        EXPECT_EQ(time, "08:07");
    }
}
