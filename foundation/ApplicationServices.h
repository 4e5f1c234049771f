// Application services: named log files in the shared logs folder with their black list,
// the database log and the general log; sleeping and the monotonic clock; whole-file
// reading and writing, translations, text fixes, library manifests and the
// process-wide defaults set at start.
#pragma once

#include "foundation/logz.h"
#include "foundation/qorMutex.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <map>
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
    // The monitors' debugging log: one file, whoever writes, rotates or clears it.
    static constexpr const char* kDebugLog = "Debug.log";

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

    // ---- files, translations, text fixes, manifests ----
    // Whole files. Readers leave texts and lines empty, maps and buffers untouched on
    // failure. Writers replace the file only once everything was written.
    static bool readTextFile(const char* path, std::string& text);
    static bool readTextFile(const char* path, std::vector<std::string>& lines);
    static bool readTextFile(const char* path, std::map<std::string, std::string>& entries);
    static bool writeTextFile(const char* path, const std::string& text);
    static bool writeTextFile(const char* path, const std::vector<std::string>& lines);
    // The buffer is new[]-allocated and owned by the caller; left untouched for an empty file.
    static bool readBinaryFile(const char* path, unsigned char*& buffer, uint32_t& length);
    static bool writeBinaryFile(const char* path, const void* bytes, uint32_t length);
    static bool copyFile(const char* destination, const char* source);
    // Removes the folder and everything below it; symbolic links are removed, never followed.
    static bool deleteFolderAtPath(const std::string& path);
    // Whether a downloaded file is a short HTML "404" page rather than data.
    static bool is404ErrorFile(const char* path);

    // Translations of the native user interface.
    static void parseTranslations(const std::string& languageCode);
    static void setTranslationSet(std::vector<std::string> lines, const std::string& languageCode);
    static std::string translate(const std::string& key);
    // Whether a language code may name a translation file ("en-US", "zh_CN").
    static bool isValidLanguageCode(const std::string& languageCode);

    // Text fixes for names that go into files and lists.
    static std::string filterNameString(const std::string& name);
    static std::string correctString(const std::string& text, const char* characters, char replacement);
    static std::string correctCIELabelWrite(const std::string& text);
    static std::string correctCIELabelRead(const std::string& text);

    // Library manifests from the proof server: names and folders are appended to.
    static bool parseSubstrateManifestFile(const std::string& manifestPath, const std::string& baseFolder,
                                           std::vector<std::string>& names, std::vector<std::string>& folders);
    static bool parseSpotManifestFile(const std::string& manifestPath, const std::string& baseFolder,
                                      std::vector<std::string>& names, std::vector<std::string>& folders,
                                      const std::vector<std::string>* excludedNames = nullptr);
    // Whether a server-given name may become one folder below the cache folder.
    static bool isSafeLibraryName(const std::string& name);

    // File name of a display profile made by the calibrator (no extension).
    static std::string makeProfileString(const std::string& modelName, int whitePointKind, int luminance, float gamma,
                                         bool noRelative, float relativeValue, int colorTemperature, float whitePointX,
                                         float whitePointY, const std::string& whitePointText,
                                         const std::string& extraLabel, bool ownProfile);

    static std::string localLanguage;
    static std::map<std::string, std::string> localLangDictionary;
    // The grey-scale patch layout of a calibration: count 33, then 0, 32, 33, 34, 34 and
    // a last value that the calibration engine sets.
    static int32_t grayScalePatchesCount[7];
    static bool includeLPatchesToValidationList;
    // Display calibration: the exponent a plain power curve needs at a level (0-1) to meet
    // the target tone curve there; the sRGB curve (gamma 2.2219-2.2221) gives the closest
    // of 0.5, 0.51, ... 3.99, any other gamma itself.
    static float getCalculatedGammaAt(float level, float gamma);
    static std::string sCreateWindowWithColorSpace;
    // The main loop's hook: called once per pass; a non-zero answer ends the loop.
    static int (*sViewerThreadEventsCallback)();
};

// The class's channel: disabled, so its messages are silent at the system's debug level.
extern logz gAppServicesLogs;
