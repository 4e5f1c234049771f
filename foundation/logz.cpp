// Log channels: gated and coloured prints, per-channel log files, stopwatch.
#include "foundation/logz.h"

#include "foundation/ApplicationServices.h"
#include "foundation/MiscServices.h"
#include "foundation/mediaClock.h"
#include "foundation/qorPathFormat.h"

#include <unistd.h>

#include <cstdio>
#include <vector>

// A negative level leaves the decision to each channel's own enabled flag; see gate.
int32_t logz::sDebugLevel = -1;
bool logz::sSpecialDebug = false;
logz::ColourCodes logz::sColourCodes = logz::ColourCodes::whenTerminal;

// Asked for every line: standard error may be redirected while the program runs.
bool logz::colourCodes()
{
    switch (sColourCodes) {
    case ColourCodes::always: return true;
    case ColourCodes::never: return false;
    case ColourCodes::whenTerminal: break;
    }
    return isatty(fileno(stderr)) == 1;
}

namespace {

const char kReset[] = "\x1b[0;30m";

// Colour names and their terminal numbers; every other name is black.
const struct {
    const char* name;
    int number;
} kColours[] = {
    {"red", 31},     {"green", 32}, {"yellow", 33}, {"orange", 33},     {"blue", 34},
    {"magenta", 35}, {"cyan", 36},  {"white", 37},  {"light grey", 37}, {"light gray", 37},
    {"grey", 37},    {"gray", 37},  {"black", 30},  {"dark grey", 30},  {"dark gray", 30},
};

// The comparison is exact, so "Red" is not found and gives black, 30.
int colourNumber(const std::string& name)
{
    for (const auto& c : kColours)
        if (name == c.name)
            return c.number;
    return 30;
}

std::string vformat(const char* format, va_list args)
{
    // Measuring uses up a va_list, so it runs on a copy and args stays fresh for the second pass,
    // which does consume it. Callers therefore hand in a list they no longer need.
    va_list measure;
    va_copy(measure, args);
    int n = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    // A negative count reports a formatting error; it and an empty result both give "".
    if (n <= 0)
        return "";
    std::vector<char> buf(static_cast<size_t>(n) + 1);
    std::vsnprintf(buf.data(), buf.size(), format, args);
    return std::string(buf.data(), static_cast<size_t>(n));
}

} // namespace

logz::logz() : mName("zuzev") {}

// An empty prefix is replaced by one made from the name: "net" prints as "net-->".
logz::logz(const std::string& name, const std::string& prefix, bool enabled, const std::string& style,
           int32_t boldLevel)
    : mName(name), mPrefix(prefix.empty() ? name + "-->" : prefix), mEnabled(enabled), mBold(boldLevel > 0)
{
    if (!style.empty()) {
        // The default has to be stored first, since setStyle with an empty name and -1 builds the
        // active style from mDefaultStyle and mBold.
        mDefaultStyle = style;
        setStyle("", -1);
    }
}

// Level 0 silences every channel, a level above 1 opens every channel, and 1 or a negative level
// lets mEnabled decide.
bool logz::gate() const { return sDebugLevel != 0 && (sDebugLevel > 1 || mEnabled); }

// Does not ask the gate itself; the variadic methods do so before they come here. The caller's
// list is only copied, so it is still the caller's to end.
void logz::printf(const char* format, va_list& args)
{
    // The list serves twice, on standard error and in the general log, so each use
    // works on its own copy.
    va_list forScreen;
    va_copy(forScreen, args);
    const bool colours = colourCodes();
    std::string line =
        colours ? mActiveStyle + mPrefix + vformat(format, forScreen) + kReset : mPrefix + vformat(format, forScreen);
    va_end(forScreen);
    std::fputs(line.c_str(), stderr);

    va_list forGeneralLog;
    va_copy(forGeneralLog, args);
    ApplicationServices::appendGeneralLog(mPrefix, format, forGeneralLog);
    va_end(forGeneralLog);
}

void logz::printf(const char* format, ...)
{
    if (!gate())
        return;
    va_list args;
    va_start(args, format);
    // This picks the va_list overload, not the method itself again, because an ellipsis is the
    // last choice in overload resolution.
    printf(format, args);
    va_end(args);
}

void logz::coloredPrint(const char* escape, const char* format, va_list& args)
{
    // Asked once for both ends, so an escape written before the line is matched by a reset after
    // it even if standard error is redirected in between.
    const bool colours = colourCodes();
    if (colours)
        std::fputs(escape, stderr);
    printf(format, args);
    if (colours)
        std::fputs(kReset, stderr);
}

// A variadic function cannot pass its "..." on to another, so each coloured method needs its own
// va_start and va_end around the shared coloredPrint.
#define LOGZ_COLORED_PRINT(method, escape)                                                                             \
    void logz::method(const char* format, ...)                                                                         \
    {                                                                                                                  \
        if (!gate())                                                                                                   \
            return;                                                                                                    \
        va_list args;                                                                                                  \
        va_start(args, format);                                                                                        \
        coloredPrint(escape, format, args);                                                                            \
        va_end(args);                                                                                                  \
    }

LOGZ_COLORED_PRINT(printfRed, "\x1b[1;31m")
LOGZ_COLORED_PRINT(printfGreen, "\x1b[1;32m")
LOGZ_COLORED_PRINT(printfBlue, "\x1b[1;34m")
LOGZ_COLORED_PRINT(printfMagenta, "\x1b[1;35m")
LOGZ_COLORED_PRINT(printfOrange, "\x1b[1;33m")

#undef LOGZ_COLORED_PRINT

void logz::log(const char* format, ...)
{
    // Only the channel's own flag counts here; the debug level that gate looks at neither silences
    // nor opens the channel's file.
    if (!mEnabled)
        return;
    std::string fileName = mName + ".log";
    std::string path = qorDir(ApplicationServices::sharedLogsFolder()).filePath(fileName);

    va_list args;
    va_start(args, format);
    va_list forGeneralLog;
    // Taken before vfprintf uses up args, because the general log formats the same arguments again
    // further down.
    va_copy(forGeneralLog, args);

    std::FILE* file = ApplicationServices::openLogFile(path);
    // When the log file cannot be opened the line goes to standard error instead, which must then
    // not be closed.
    std::FILE* out = file ? file : stderr;
    std::fprintf(out, "%s: ", MiscServices::getCurrentLocalDateTime().c_str());
    std::vfprintf(out, format, args);
    if (file)
        std::fclose(file);
    va_end(args);

    // The general log gets the file name as its label, such as "net.log", where printf gives it
    // the prefix.
    ApplicationServices::appendGeneralLog(fileName, format, forGeneralLog);
    va_end(forGeneralLog);
}

// Sets the active style only; the default stays. An empty name means the default colour and a bold
// of -1 the default weight, so "red" with 1 gives "\x1b[1;31m". With no default either, the style
// is cleared and lines carry no colour of their own.
void logz::setStyle(const std::string& colorName, int32_t bold)
{
    std::string name = colorName.empty() ? mDefaultStyle : colorName;
    if (bold == -1)
        bold = mBold ? 1 : 0;
    if (name.empty()) {
        mActiveStyle.clear();
        return;
    }
    mActiveStyle = "\x1b[" + std::string(bold != 0 ? "1" : "0") + ";" + std::to_string(colourNumber(name)) + "m";
}

void logz::defaultStyle(const std::string& colorName, int32_t boldLevel)
{
    // An empty name becomes "black", so after this call the channel has a style and setStyle no
    // longer reaches its clearing branch.
    mDefaultStyle = colorName.empty() ? "black" : colorName;
    mBold = boldLevel > 0;
    setStyle("", -1);
}

void logz::printStyle() const
{
    if (!mActiveStyle.empty() && colourCodes())
        std::fputs(mActiveStyle.c_str(), stderr);
}

void logz::startTimer(const std::string& label)
{
    mTimerLabel = label;
    mTimerStart = mediaClockSeconds();
}

double logz::elapsed() const { return mediaClockSeconds() - mTimerStart; }

// The stopwatch is not stopped or reset: later calls measure from the same startTimer. Printing is
// subject to the gate and the file to mEnabled, while the time is returned in either case.
double logz::endTimer(bool print, const std::string& label, bool toFile)
{
    // The label is handed on as an argument, not as part of the format, so a "%" in it is printed
    // as it stands.
    std::string text = mTimerLabel + label;
    if (print)
        printf("%s=%f seconds\n", text.c_str(), elapsed());
    if (toFile)
        log("%s=%f seconds\n", text.c_str(), elapsed());
    return elapsed();
}

// The channel's name also decides its file, so log writes to "<name>.log".
profz::profz(const std::string& name) : mName(name) { mLog.mName = name; }
