// Application services: named log files in the shared logs folder with their black list,
// the database log and the general log; sleeping and the monotonic clock.
#pragma once

#include "foundation/qorMutex.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class ApplicationServices {
public:
    // ---- log files ("<shared-support>/KX/logs") ----
    // Names that appendLog never writes; filled at start-up on the main thread.
    static std::vector<std::string> logsBlackList;
    // Serialises appendLog and appendGeneralLog. Not recursive.
    static qorMutex sLogMutex;
    static bool dbLogEnabled;

    // Appends "<local date-time>: <message>" to the named file, unless black-listed.
    static void appendLog(const std::string& name, const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Copies a line to "ALL.log" when the debug level is 2 or more; the list is not consumed.
    static void appendGeneralLog(const std::string& name, const char* format, va_list args);
    static std::string generalLogPath();
    static bool isLogFileInBlackList(const std::string& name);
    // Lists the name (once) and deletes its log file.
    static void addLogFile2BlackList(const std::string& name);
    static void clearLog(const std::string& name, int unused = 0);
    // Enables the database log when the marker file "LOG.txt" lies in the shared-support folder.
    static void checkEnableDbLog();
    static void dbLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

    // The shared logs folder, ending in "/", created (world-writable, sticky) when missing.
    static std::string sharedLogsFolder();
    // Opens a log file for appending ("a+"), else afresh ("w+"); never through a symbolic
    // link. Null when both fail.
    static std::FILE* openLogFile(const std::string& path);

    // ---- sleeping and time ----
    static void sleep(int64_t milliseconds);
    // The monotonic media clock in milliseconds, truncated.
    static int64_t millisecondTime();
    static float secondsTime();
};
