// Miscellaneous static services: the system's date-time texts (UTC "T…Z" form and local
// form), their conversions and the short display texts of lists and notes.
#pragma once

#include <string>

class MiscServices {
public:
    // Current UTC time as "YYYY-MM-DDThh:mm:ssZ".
    static std::string getCurrentDateTime();
    static std::string getCurrentDateTimeGMT();
    // Current local time as "YYYY-MM-DD hh:mm:ss".
    static std::string getCurrentLocalDateTime();
    // Current local time packed as the decimal digits YYYYMMDDhhmmss.
    static double getCurrentDateTimeOldFashion();
    static double makeDoubleDateTime(int year, int month, int day, int hour, int minute, int second);
    // A "T" text in local-form layout; a text without "T" unchanged.
    static std::string getDateTimeClean(const std::string& dateTime);
    // A UTC text shifted by the local offset in force now, in local form.
    static std::string convertToLocalDateTime(const std::string& dateTimeUTC);
    // Whole seconds from a UTC text to now (negative for the future).
    static int getDateTimeElapsed(const std::string& dateTimeUTC);
    // "hh:mm:ss" today, "Yesterday, hh:mm", else "[YYYY-]Mon DD, hh:mm"; the day and time
    // parts go to the out-texts when given.
    static std::string getDateTimeSmart(const std::string& dateTimeLocal, std::string* dayText = nullptr,
                                        std::string* timeText = nullptr);
};
