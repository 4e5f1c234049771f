// Date-time texts: current time in the two text forms, conversions and display texts.
#include "foundation/MiscServices.h"

#include <cstdio>
#include <ctime>

namespace {

// Turns clock readings and date-time texts into one set of calendar fields, and those fields back
// into text. Arithmetic goes through a count of seconds since 1970 made by integer calendar rules
// alone, so time-zone rules enter only where the current local time is read. Conversions parse a
// text into fields, shift or subtract the counts, and format the result. The display text compares
// the fields directly with the local clock. No state is kept between calls, and a text that cannot
// be read leaves zeros in its fields.
struct DateFields {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// A tm counts years from 1900 and months from 0, so both are shifted here; the other code works
// with 2024 and 1..12.
DateFields fromTm(const std::tm& t)
{
    return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

DateFields nowLocal()
{
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return fromTm(t);
}

DateFields nowUTC()
{
    std::time_t now = std::time(nullptr);
    std::tm t{};
    gmtime_r(&now, &t);
    return fromTm(t);
}

// Days from 1970-01-01 to the given Gregorian date (proleptic, leap years included).
long long daysFromCivil(long long y, int m, int d)
{
    // January and February are counted with the year before, so a year starts in March and the
    // leap day falls at its end. 1970-01-01 thus becomes year 1969, day 306 of that year, and the
    // result is 0.
    y -= m <= 2;
    // Division truncates toward zero; subtracting 399 first makes negative years round down, which
    // keeps yoe within 0..399.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The inverse of daysFromCivil: 0 gives 1970-01-01. The March-based month mp runs from 0 to 11, so
// 10 and 11 become January and February, and these two take the following year.
void civilFromDays(long long z, int& year, int& month, int& day)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

// Seconds counted by the calendar from 1970, without any time-zone rule.
long long calendarSeconds(const DateFields& f)
{
    // A month outside 1..12 is carried into the year, as the calendar carry would.
    long long y = f.year;
    // Month 0 of 2024 becomes December 2023, month 13 becomes January 2025. The month must lie in
    // 1..12 before daysFromCivil, whose formula assumes it.
    int m = f.month;
    if (m < 1 || m > 12) {
        long long m0 = m - 1;
        y += (m0 >= 0 ? m0 / 12 : (m0 - 11) / 12);
        m = static_cast<int>(((m0 % 12) + 12) % 12) + 1;
    }
    // The day is added to the first of the month instead of being passed on, so a day past the
    // month's end runs into the next month, and day 0 is the last day of the previous one.
    return ((daysFromCivil(y, m, 1) + f.day - 1) * 24 + f.hour) * 3600LL + f.minute * 60LL + f.second;
}

DateFields fromCalendarSeconds(long long s)
{
    // Rounds down for times before 1970: -1 gives day -1 and rest 86399, which is 1969-12-31
    // 23:59:59.
    long long days = s >= 0 ? s / 86400 : (s - 86399) / 86400;
    long long rest = s - days * 86400;
    DateFields f;
    civilFromDays(days, f.year, f.month, f.day);
    f.hour = static_cast<int>(rest / 3600);
    f.minute = static_cast<int>(rest % 3600 / 60);
    f.second = static_cast<int>(rest % 60);
    return f;
}

// Offset of local time from UTC now, in seconds, positive east of Greenwich.
long long localOffset()
{
    // One clock reading feeds both conversions, so their difference is the zone offset alone.
    // Whole dates are compared, so it also holds when local time and UTC lie on different days.
    std::time_t now = std::time(nullptr);
    std::tm local{}, utc{};
    localtime_r(&now, &local);
    gmtime_r(&now, &utc);
    return calendarSeconds(fromTm(local)) - calendarSeconds(fromTm(utc));
}

// Reads a "T…Z" or local-form text as far as it matches; unread fields stay zero.
DateFields readDateTime(const std::string& text)
{
    DateFields f;
    const char* layout = text.find('T') != std::string::npos ? "%4d-%2d-%2dT%2d:%2d:%2dZ" : "%4d-%2d-%2d %2d:%2d:%2d";
    std::sscanf(text.c_str(), layout, &f.year, &f.month, &f.day, &f.hour, &f.minute, &f.second);
    return f;
}

// Callers with fewer than six numbers rely on printf ignoring surplus arguments.
std::string format(const char* fmt, int a, int b, int c, int d = 0, int e = 0, int g = 0)
{
    char buf[96];
    std::snprintf(buf, sizeof buf, fmt, a, b, c, d, e, g);
    return buf;
}

std::string utcForm(const DateFields& f)
{
    return format("%04d-%02d-%02dT%02d:%02d:%02dZ", f.year, f.month, f.day, f.hour, f.minute, f.second);
}

std::string localForm(const DateFields& f)
{
    return format("%04d-%02d-%02d %02d:%02d:%02d", f.year, f.month, f.day, f.hour, f.minute, f.second);
}

const char* const kMonthAbbreviations[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

} // namespace

std::string MiscServices::getCurrentDateTime() { return utcForm(nowUTC()); }

std::string MiscServices::getCurrentDateTimeGMT() { return getCurrentDateTime(); }

std::string MiscServices::getCurrentLocalDateTime() { return localForm(nowLocal()); }

double MiscServices::getCurrentDateTimeOldFashion()
{
    DateFields f = nowLocal();
    return makeDoubleDateTime(f.year, f.month, f.day, f.hour, f.minute, f.second);
}

double MiscServices::makeDoubleDateTime(int year, int month, int day, int hour, int minute, int second)
{
    // 2024, 3, 5, 14, 7, 9 gives 20240305140709. Fourteen digits lie below 2^53, so the double
    // holds them exactly, and later times compare greater.
    return ((((static_cast<double>(year) * 100 + month) * 100 + day) * 100 + hour) * 100 + minute) * 100 + second;
}

std::string MiscServices::getDateTimeClean(const std::string& dateTime)
{
    if (dateTime.find('T') == std::string::npos)
        return dateTime;
    // "2024-03-05T14:07:09Z" becomes "2024-03-05 14:07:09"; taking eight characters after the "T"
    // drops the "Z" and any fraction of a second.
    std::string clean = dateTime.substr(0, 10) + " ";
    // substr throws when it starts beyond the end, so a text that stops at or before the "T" gets
    // no time part.
    if (dateTime.size() > 11)
        clean += dateTime.substr(11, 8);
    return clean;
}

std::string MiscServices::convertToLocalDateTime(const std::string& dateTimeUTC)
{
    long long offset = localOffset();
    DateFields f{};
    std::sscanf(getDateTimeClean(dateTimeUTC).c_str(), "%4d-%2d-%2d %2d:%2d:%2d", &f.year, &f.month, &f.day, &f.hour,
                &f.minute, &f.second);
    // Adding in seconds carries across days and years: with an offset of 3600, 2024-12-31 23:30:00
    // becomes 2025-01-01 00:30:00.
    return localForm(fromCalendarSeconds(calendarSeconds(f) + offset));
}

int MiscServices::getDateTimeElapsed(const std::string& dateTimeUTC)
{
    DateFields then = readDateTime(dateTimeUTC);
    return static_cast<int>(calendarSeconds(nowUTC()) - calendarSeconds(then));
}

std::string MiscServices::getDateTimeSmart(const std::string& dateTimeLocal, std::string* dayText,
                                           std::string* timeText)
{
    DateFields t = readDateTime(dateTimeLocal);
    DateFields now = nowLocal();
    char buf[96];

    if (t.year == now.year && t.month == now.month && t.day == now.day) {
        std::string result = format("%02d:%02d:%02d", t.hour, t.minute, t.second);
        if (dayText)
            *dayText = "Today";
        if (timeText) {
            // At 14:00:00 a time of 13:45:30 has age 870 and reads "14 min"; from 1800 seconds on,
            // the clock time is given. Only timeText gets the age, the returned text keeps
            // hh:mm:ss.
            int age = (now.hour * 3600 + now.minute * 60 + now.second) - (t.hour * 3600 + t.minute * 60 + t.second);
            if (age > 1799) {
                *timeText = result;
            } else if (age >= 60) {
                std::snprintf(buf, sizeof buf, "%d min", age / 60);
                *timeText = buf;
            } else {
                std::snprintf(buf, sizeof buf, "%d sec", age);
                *timeText = buf;
            }
        }
        return result;
    }

    if (t.year == now.year && t.month == now.month && t.day == now.day - 1) {
        std::string hm = format("%02d:%02d", t.hour, t.minute, 0);
        if (dayText)
            *dayText = "Yesterday";
        if (timeText)
            *timeText = hm;
        return "Yesterday, " + hm;
    }

    std::string yearPrefix;
    if (t.year != now.year) {
        std::snprintf(buf, sizeof buf, "%04d-", t.year);
        yearPrefix = buf;
    }
    // The range check guards the table index, since a text that could not be read arrives with
    // month 0; the name is then left blank.
    std::string month = (t.month >= 1 && t.month <= 12) ? kMonthAbbreviations[t.month - 1] : "";
    std::snprintf(buf, sizeof buf, "%02d", t.day);
    std::string day = yearPrefix + month + " " + buf;
    std::string hm = format("%02d:%02d", t.hour, t.minute, 0);
    if (dayText)
        *dayText = day;
    if (timeText)
        *timeText = hm;
    return day + ", " + hm;
}
