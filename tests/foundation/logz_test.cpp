// Log channels: gate, prefixes, styles, coloured prints, per-channel files, stopwatch.
#include "foundation/logz.h"

#include "foundation/ApplicationServices.h"
#include "foundation/foundationTestSupport.h"

#include "support/quietRegex.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include <filesystem>

namespace fs = std::filesystem;
using lumivane_test::readFile;
using lumivane_test::ScopedFolderRoots;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// Ends the text of each printf on an open channel. The exact comparisons below append it after the
// line feed, and twice after a coloured print.
const std::string kReset = "\x1b[0;30m";
const std::regex kDatedLine(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d: )");

// The tests below read the colours as a terminal shows them; the rule for a standard error
// that is not a terminal has its own test.
class ColoursAsOnATerminal : public ::testing::Environment {
public:
    // Runs before the first test, not before each one, so a test that changes this process-wide
    // setting must put it back to always itself.
    void SetUp() override { logz::sColourCodes = logz::ColourCodes::always; }
    void TearDown() override { logz::sColourCodes = logz::ColourCodes::whenTerminal; }
};
// Registered during static initialisation, before the tests run. GoogleTest takes ownership of the
// object, so nothing here deletes it.
[[maybe_unused]] ::testing::Environment* const gColours = ::testing::AddGlobalTestEnvironment(new ColoursAsOnATerminal);

// What the channel's coloured print writes while standard error is a pseudo-terminal.
std::string printedOnATerminal(logz& channel)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    // The terminal side can be opened only after grantpt and unlockpt. On failure the returned
    // text lacks the expected print, so the caller's check fails and shows it.
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        return "<no pseudo-terminal>";
    const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    // Pending text goes out to the old standard error first. The flush after the print does the
    // reverse: it empties the stream into the pseudo-terminal before descriptor 2 is switched
    // back.
    std::fflush(stderr);
    const int saved = dup(2);
    dup2(terminal, 2);
    channel.printfRed("n=%d\n", 7);
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    close(terminal);
    std::string out;
    char buffer[256];
    // Without this, read could block once the buffered text is drained; now the loop ends on no
    // data, end of file or an error alike.
    fcntl(master, F_SETFL, O_NONBLOCK);
    for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;)
        out.append(buffer, size_t(n));
    close(master);
    return out;
}

// Restores the process-wide debug level after a test changed it.
struct DebugLevel {
    // The destructor writes -1 whatever the level was before, so these objects must not be nested:
    // the inner one would also end the outer one's level.
    explicit DebugLevel(int level) { logz::sDebugLevel = level; }
    ~DebugLevel() { logz::sDebugLevel = -1; }
};

} // namespace

TEST(logz, PrefixAndGateAtTheSystemLevel)
{
    ScopedFolderRoots roots;
    // At -1 each channel's own enabled flag decides. A level left over from another test would
    // void the checks below, hence the assertion.
    ASSERT_EQ(logz::sDebugLevel, -1);
    // An empty second argument makes the prefix from the name, "viewer" giving "viewer-->"; a
    // given one, as for "calib", is taken as it stands.
    logz viewer("viewer", "", true, "", 0);
    EXPECT_EQ(viewer.mPrefix, "viewer-->");
    CaptureStderr();
    viewer.printf("count %d of %s\n", 0, "pages"); // a literal 0 is an ordinary argument
    EXPECT_EQ(GetCapturedStderr(), "viewer-->count 0 of pages\n" + kReset);

    logz named("calib", "[cal] ");
    EXPECT_EQ(named.mPrefix, "[cal] ");
    logz fallback;
    EXPECT_EQ(fallback.mName, "zuzev");
    EXPECT_EQ(fallback.mPrefix, "");
    EXPECT_TRUE(fallback.mEnabled);

    // The disabled flag gates log as well as the prints, so not even a file is created.
    logz quiet("quiet", "", false);
    CaptureStderr();
    quiet.printf("nothing %d\n", 1);
    quiet.printfRed("nothing\n");
    quiet.printfOrange("nothing\n");
    quiet.log("nothing\n");
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_FALSE(fs::exists(roots.logs() + "/quiet.log"));
}

TEST(logz, DebugLevelsSilenceOrOpenEveryChannel)
{
    ScopedFolderRoots roots;
    logz on("on", ""), off("off", "", false);
    {
        // Level 0 overrides the enabled flag of "on"; level 2 below overrides the disabled flag of
        // "off".
        DebugLevel level(0);
        CaptureStderr();
        on.printf("a\n");
        off.printf("b\n");
        EXPECT_EQ(GetCapturedStderr(), "");
    }
    {
        DebugLevel level(2);
        CaptureStderr();
        off.printf("b\n");
        EXPECT_EQ(GetCapturedStderr(), "off-->b\n" + kReset);
    }
}

TEST(logz, StylesFromColourNames)
{
    // The escape is the bold digit, a semicolon and a colour number: "red" with 1 gives 1;31.
    // Yellow and orange share 33. Names are case-sensitive, and an unknown one such as "purple" or
    // "Red" falls back to 30.
    const struct {
        const char* colour;
        int bold;
        const char* escape;
    } cases[] = {
        {"red", 1, "\x1b[1;31m"},    {"green", 0, "\x1b[0;32m"},     {"yellow", 1, "\x1b[1;33m"},
        {"orange", 0, "\x1b[0;33m"}, {"blue", 1, "\x1b[1;34m"},      {"magenta", 1, "\x1b[1;35m"},
        {"cyan", 0, "\x1b[0;36m"},   {"white", 1, "\x1b[1;37m"},     {"light gray", 0, "\x1b[0;37m"},
        {"grey", 0, "\x1b[0;37m"},   {"dark grey", 1, "\x1b[1;30m"}, {"purple", 0, "\x1b[0;30m"},
        {"Red", 1, "\x1b[1;30m"},
    };
    logz ch("styled", "");
    for (const auto& c : cases) {
        ch.setStyle(c.colour, c.bold);
        EXPECT_EQ(ch.mActiveStyle, c.escape) << c.colour;
    }
    EXPECT_EQ(ch.mDefaultStyle, ""); // setStyle leaves the default alone

    // With no colour name the channel has no style at all, even though bold is 1, and printStyle
    // writes nothing.
    logz plain("plain", "", true, "", 1);
    EXPECT_EQ(plain.mActiveStyle, "");
    CaptureStderr();
    plain.printStyle();
    EXPECT_EQ(GetCapturedStderr(), "");

    logz cyan("cyan", "", true, "cyan", 1);
    EXPECT_EQ(cyan.mDefaultStyle, "cyan");
    EXPECT_EQ(cyan.mActiveStyle, "\x1b[1;36m");
    cyan.setStyle("red", -1); // the channel's own bold flag
    EXPECT_EQ(cyan.mActiveStyle, "\x1b[1;31m");
    cyan.setStyle("", 0); // back to the default colour
    EXPECT_EQ(cyan.mActiveStyle, "\x1b[0;36m");

    // Here an empty name means "black", unlike in the constructor, and the active style changes
    // along with the default.
    plain.defaultStyle("", 1);
    EXPECT_EQ(plain.mDefaultStyle, "black");
    EXPECT_TRUE(plain.mBold);
    EXPECT_EQ(plain.mActiveStyle, "\x1b[1;30m");
    CaptureStderr();
    plain.printStyle();
    EXPECT_EQ(GetCapturedStderr(), "\x1b[1;30m");
}

TEST(logz, ColouredPrints)
{
    ScopedFolderRoots roots;
    logz plain("p", "");
    const std::pair<void (logz::*)(const char*, ...), std::string> prints[] = {
        {&logz::printfRed, "\x1b[1;31m"},     {&logz::printfGreen, "\x1b[1;32m"},  {&logz::printfBlue, "\x1b[1;34m"},
        {&logz::printfMagenta, "\x1b[1;35m"}, {&logz::printfOrange, "\x1b[1;33m"},
    };
    for (const auto& [print, escape] : prints) {
        CaptureStderr();
        (plain.*print)("n=%d\n", 7);
        // The first reset belongs to the ordinary print, the second to the coloured print around
        // it.
        EXPECT_EQ(GetCapturedStderr(), escape + "p-->n=7\n" + kReset + kReset);
    }
    // A channel with a style shows in its own colour after the fixed escape.
    logz blue("b", "", true, "blue", 0);
    CaptureStderr();
    blue.printfRed("x\n");
    EXPECT_EQ(GetCapturedStderr(), "\x1b[1;31m\x1b[0;34mb-->x\n" + kReset + kReset);
}

TEST(logz, ColourCodesOnlyWhileStandardErrorIsATerminal)
{
    ScopedFolderRoots roots;
    // Undoes the global environment's setting for this test. The channel has a style of its own,
    // so both the fixed escape and that style must vanish outside a terminal.
    logz::sColourCodes = logz::ColourCodes::whenTerminal;
    logz blue("b", "", true, "blue", 0);
    const struct {
        const char* where;
        std::string (*print)(logz&);
        bool colours;
    } cases[] = {
        {"a file",
         [](logz& channel) {
             // Capturing sends standard error to a temporary file, which makes this the case
             // without a terminal.
             CaptureStderr();
             channel.printfRed("n=%d\n", 7);
             return GetCapturedStderr();
         },
         false},
        {"a terminal", &printedOnATerminal, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        const std::string printed = c.print(blue);
        // Checked first because empty output would also pass as free of colours. The search stops
        // before the line feed, which a terminal may turn into "\r\n".
        EXPECT_NE(printed.find("b-->n=7"), std::string::npos) << printed;
        EXPECT_EQ(printed.find('\x1b') != std::string::npos, c.colours) << printed;
    }
    CaptureStderr();
    blue.printStyle();
    EXPECT_EQ(GetCapturedStderr(), "");
    // Later tests compare escapes exactly and rely on this. The checks above are not fatal, so a
    // failed one still reaches this line.
    logz::sColourCodes = logz::ColourCodes::always;
}

TEST(logz, LogAppendsDatedLinesToTheChannelFile)
{
    ScopedFolderRoots roots;
    logz ch("render", "");
    ch.log("first %s\n", "line");
    ch.log("no line feed ");
    ch.log("third %d\n", 3);
    std::string text = readFile(roots.logs() + "/render.log");
    std::smatch m;
    // The date is added per call, not per line, and log adds no line feed: the third call's date
    // follows directly on the second call's text.
    const std::regex whole(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d: first line\n)"
                           R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d: no line feed \d{4}-\d\d-\d\d \d\d:\d\d:\d\d: third 3\n)");
    EXPECT_TRUE(std::regex_match(text, whole)) << text;
    EXPECT_FALSE(fs::exists(roots.logs() + "/ALL.log"));
}

TEST(logz, LogNeverFollowsALinkAndFallsBackToStandardError)
{
    ScopedFolderRoots roots;
    // The folder must exist before the link can be planted at the channel's file name; otherwise
    // log creates it on its own.
    fs::create_directories(roots.logs());
    auto target = roots.temp().write("victim.txt", "precious\n");
    fs::create_symlink(target, roots.logs() + "/linked.log");
    logz ch("linked", "");
    CaptureStderr();
    ch.log("redirected? %d\n", 1);
    std::string err = GetCapturedStderr();
    EXPECT_TRUE(std::regex_search(err, kDatedLine));
    EXPECT_NE(err.find("redirected? 1\n"), std::string::npos);
    EXPECT_EQ(readFile(target), "precious\n");
}

TEST(logz, ArgumentsServeBothScreenAndGeneralLog)
{
    ScopedFolderRoots roots;
    // Level 2 also sends prints and log lines to the general log. The same variable arguments must
    // then come out right in two places, which a va_list read twice without va_copy would not
    // give.
    DebugLevel level(2);
    logz ch("viewer", "");
    CaptureStderr();
    ch.printf("value %s %d %.2f\n", "abc", 42, 1.5);
    ch.log("file %s %d\n", "def", 7);
    // The exact match also shows that log writes nothing to the screen, even at level 2.
    EXPECT_EQ(GetCapturedStderr(), "viewer-->value abc 42 1.50\n" + kReset);
    std::string all = readFile(ApplicationServices::generalLogPath());
    // In the general log a print is marked with the channel's prefix, a log line with its file
    // name.
    EXPECT_NE(all.find(":[viewer-->] value abc 42 1.50\n"), std::string::npos) << all;
    EXPECT_NE(all.find(":[viewer.log] file def 7\n"), std::string::npos) << all;
    EXPECT_NE(readFile(roots.logs() + "/viewer.log").find(": file def 7\n"), std::string::npos);
}

TEST(logz, Stopwatch)
{
    ScopedFolderRoots roots;
    logz ch("timer", "");
    // The stopwatch runs inside the test's own reading of the clock: however long a loaded
    // machine takes, what it measures lies within that, in seconds.
    const auto outerStart = std::chrono::steady_clock::now();
    // This label is joined to the one given to endTimer: "load " and "tiles" show as "load
    // tiles=".
    ch.startTimer("load ");
    usleep(20000);
    CaptureStderr();
    // With both flags false the time is only returned, with no print and no file. The stopwatch is
    // not reset, so the later reading cannot be smaller.
    double quiet = ch.endTimer(false, "x", false);
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_GE(quiet, 0.019);
    EXPECT_FALSE(fs::exists(roots.logs() + "/timer.log"));

    CaptureStderr();
    double loud = ch.endTimer(true, "tiles", true);
    const double outer = std::chrono::duration<double>(std::chrono::steady_clock::now() - outerStart).count();
    EXPECT_GE(loud, quiet);
    EXPECT_LE(loud, outer) << "seconds";
    std::string err = GetCapturedStderr();
    std::smatch shown;
    ASSERT_TRUE(std::regex_match(err, shown, std::regex("timer-->load tiles=(\\d+\\.\\d{6}) seconds\n\x1b\\[0;30m")))
        << err;
    // The figure shown is the stopwatch's, read just before the one returned.
    EXPECT_GE(std::stod(shown[1]), 0.019);
    // Six decimals may round up: 0.0200006 shows as 0.020001, above the value itself. The extra
    // microsecond covers that.
    EXPECT_LE(std::stod(shown[1]), loud + 1e-6);
    EXPECT_TRUE(
        std::regex_search(readFile(roots.logs() + "/timer.log"), std::regex(": load tiles=\\d+\\.\\d{6} seconds\n")));
    EXPECT_GE(ch.elapsed(), loud); // the stopwatch keeps running
}

TEST(profz, NamesItsChannel)
{
    // The one argument names both the object and the log channel inside it; units and values start
    // empty and at zero.
    profz p("image");
    EXPECT_EQ(p.mName, "image");
    EXPECT_EQ(p.mLog.mName, "image");
    EXPECT_TRUE(p.mUnits.empty());
    EXPECT_EQ(p.mValue1 + p.mValue2, 0u);
}
