// Miscellaneous static services: the system's date-time texts (UTC "T…Z" form and local
// form), their conversions and the short display texts of lists and notes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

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

    // MD5 of a file's contents (isAFile) or of the text's bytes, as 32 lowercase
    // hexadecimal digits, computed by the digest tool beside the program; empty when
    // the tool cannot run or does not answer with a digest.
    static std::string getMD5DigestFor(const std::string& value, bool isAFile);
    // Runs the program with exactly these arguments (no shell) and collects at most
    // `maxBytes` of its standard output. False when it cannot be started.
    static bool runProgram(const std::string& program, const std::vector<std::string>& args, std::string& output,
                           size_t maxBytes = SIZE_MAX);
    // One map per entry of the folder ("filename", "isDir", "isTOF", "isAMatch" and, for
    // a tile folder with an icon, "iconPath"), unsorted. `extensions` (without the dot)
    // keeps only names with one of them, names without a dot, and folders.
    static std::vector<std::map<std::string, std::string>> getEntriesForDirectoryAtPath(
        const std::string& path, const std::vector<std::string>* extensions, bool withFolders);
};

// The folder of the running program's executable, where `hashling` lives.
std::string kxGetAppPath();
