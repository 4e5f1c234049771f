// Named log channels: coloured diagnostic lines on standard error, dated lines in a log
// file named after the channel, and a one-slot stopwatch. Every source module owns one:
//     static logz gLog("display", "", true, "cyan", 1);
#pragma once

#include <cstdarg>
#include <cstdint>
#include <map>
#include <string>

class logz {
public:
    // Process-wide debug level: -1 in the system, where exactly the enabled channels print.
    static int32_t sDebugLevel;
    static bool sSpecialDebug;
    // Terminal colour codes on standard error: only while it is a terminal, unless set
    // otherwise (tests).
    enum class ColourCodes { whenTerminal, always, never };
    static ColourCodes sColourCodes;
    // Whether a line written to standard error now carries colour codes.
    static bool colourCodes();

    // Name "zuzev", empty prefix, enabled, without colour.
    logz();
    // An empty prefix becomes the name followed by "-->"; a style (colour name) becomes the
    // default and active style; bold when the level is above 0.
    explicit logz(const std::string& name, const std::string& prefix = "", bool enabled = true,
                  const std::string& style = "", int32_t boldLevel = 0);
    logz(const logz&) = default;
    logz& operator=(const logz&) = default;

    // Prints when the debug level lets this channel through.
    void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Prints always. Taken by reference so that a literal 0 argument of the variable form
    // can never be mistaken for an argument list; the list is not consumed.
    void printf(const char* format, va_list& args);
    void printfRed(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void printfGreen(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void printfBlue(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void printfMagenta(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void printfOrange(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Appends a dated line to "<name>.log" in the shared logs folder when enabled.
    void log(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // bold: 1 or 0, -1 for the channel's own flag; an empty name means the default style.
    void setStyle(const std::string& colorName, int32_t bold);
    void defaultStyle(const std::string& colorName, int32_t boldLevel);
    void printStyle() const;

    void startTimer(const std::string& label);
    double elapsed() const;
    double endTimer(bool print, const std::string& label, bool toFile);

    std::string mName;
    std::string mPrefix;
    std::string mTimerLabel;
    double mTimerStart = 0.0;
    bool mEnabled = true;
    std::string mDefaultStyle;
    std::string mActiveStyle; // terminal escape written before each message
    bool mBold = false;

private:
    bool gate() const;
    void coloredPrint(const char* escape, const char* format, va_list& args);
};

// A named profiling record built on a channel.
class profz {
public:
    struct profunit {
        double mStart = 0.0;
        double mTotal = 0.0;
        uint64_t mCount = 0;
    };

    explicit profz(const std::string& name);

    logz mLog;
    std::string mName;
    std::map<std::string, profunit> mUnits;
    uint64_t mValue1 = 0;
    uint64_t mValue2 = 0;
};
