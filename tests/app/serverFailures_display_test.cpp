// What the real program shows when the proof server fails it, one case per failure: an
// image folder without spot definitions, a server that stops answering for the image's
// tiles (and answers again later), a tile that comes cut short, a session page that never
// comes, and a disk with no room for the tiles. Each case must end in what the user is
// told (the screen, and the program's log where the screen's text cannot be read) within
// a bound, with a bounded number of requests as the test proof server counts them. And a
// request to end the program while a message box is up, and a sign-off of all files whose
// first sending the server fails.
#include "app/programScreen.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <optional>
#include <sstream>
#include <string>

using namespace std::chrono_literals;
using namespace screen_test;

namespace {

bool errorsSay(ProgramSession& session, const std::string& text)
{
    return shell_test::readText((session.root() / "client.err").string()).find(text) != std::string::npos;
}

// Pixels of the viewer's missing picture's grey (150 of 255, as the thumbnail's stand-in).
int missingGreyPixels(const Screenshot& shot)
{
    int count = 0;
    for (const Rgb& p : shot.pixels)
        count += std::abs(p.r - 150) <= 3 && std::abs(p.g - 150) <= 3 && std::abs(p.b - 150) <= 3 ? 1 : 0;
    return count;
}

// Dark (text) pixels in the top band of the screen, where the browser window's page starts.
int darkPixelsAtTheTop(const Screenshot& shot)
{
    int count = 0;
    for (int y = 0; y < std::min(shot.height, 80); ++y)
        for (int x = 0; x < std::min(shot.width, 1000); ++x) {
            const Rgb& p = shot.at(x, y);
            count += std::max({p.r, p.g, p.b}) < 80 ? 1 : 0;
        }
    return count;
}

// Pixels of a clear colour (the sample's inks), not greys.
int colouredPixels(const Screenshot& shot)
{
    int count = 0;
    for (const Rgb& p : shot.pixels)
        count += std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) > 100 ? 1 : 0;
    return count;
}
// The sample's ink ramps and patches at the fitted zoom cover far more than this.
constexpr int kColouredPixels = 20000;

// A failed-form area counts when it covers at least this many pixels (a quarter of a
// tile at the fitted zoom and more).
constexpr int kFailedFormPixels = 8000;

struct FailureCase {
    const char* name;
    std::string serverConfig;
    // What the program's log says once the user is told.
    std::string message;
    // The missing picture is on the screen at the end.
    bool failedForm;
    // The sample's picture (its black frame) is on the screen at the end.
    bool picture;
    // The requests counted: paths containing this, at most so many.
    std::string counted;
    int maxRequests;
    // A session page that never comes: its error page is up and the program stays.
    bool errorPage = false;
    // After the end: the setting taken back, the image must come back (with this log line).
    std::string comeBackConfig = "";
    std::string comeBackMessage = "";
    // The program may write no file past this many bytes, as on a disk with that much
    // room left (0: no limit).
    uint64_t clientFileBytes = 0;
    // The program's environment besides the session's own.
    std::map<std::string, std::string> clientEnv = {};
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

// The launch's wait for a viewer, which a case waits out when the session page never comes.
// It counts from the page's call for the session: a few seconds end in the same error page
// as the user's fifteen.
const std::map<std::string, std::string> kShortLaunchWait = {{"LUMIVANE_LAUNCH_TIMEOUT_MS", "6000"}};

const FailureCase kCases[] = {
    {"ImageFolderWithoutSpotDefinitions", R"({"missing_files": ["*/SpotDefinitions.CIE"]})",
     "has no spot definitions on the server", false, true, "SpotDefinitions.CIE", 2},
    {"ServerStopsAnsweringAndComesBack", R"({"dropped_files": ["*/TIF/L0*"]})", "The proof server does not answer.",
     true, false, "/TIF/L0",
     // Six tiles at the fitted level, four attempts each, some sent twice by the
     // network layer when a kept-alive connection is dropped, and a few checks.
     70, false, R"({"dropped_files": []})", "the proof server answers again"},
    {"TileCutShort", R"({"truncated_files": ["*/TIF/L00_Q0_Y00000_X00256.tif"]})",
     "could not be read after 4 downloads", true, false, "L00_Q0_Y00000_X00256.tif", 5},
    {"SessionPageNeverComes", R"({"silent_paths": ["/ZevozOdidir/direct.html"]})", "did not load", false, false,
     "/ZevozOdidir/direct.html", 4, true, "", "", 0, kShortLaunchWait},
    // Room for the largest profile (183 KB) but not for a tile (256 KB): the tiles come and
    // cannot be written down. Four attempts a tile, some sent twice by the network layer.
    {"DiskFullForTiles", "", "The disk is full: tiles of", true, false, "/TIF/L0", 60, false, "", "", 224 * 1024},
};

class ServerFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ServerFailures, EndInTheirMessageWithBoundedRequests)
{
    const FailureCase& c = GetParam();
    ProgramSession session(std::string("serverFailures-") + c.name);
    ProgramStart how;
    how.displayProfile = wideGamutDisplayProfile();
    how.serverConfig = c.serverConfig;
    ASSERT_TRUE(session.prepare(how));
    const auto started = std::chrono::steady_clock::now();
    {
        // The program keeps the limit it starts with; this process drops it at once.
        std::optional<lumivane_test::FileSizeLimit> room;
        if (c.clientFileBytes != 0)
            room.emplace(c.clientFileBytes);
        session.startClient(c.clientEnv);
    }

    std::optional<Screenshot> shot;
    const double aspect = 600.0 / 400.0;
    const auto ended = [&] {
        if (!session.clientRunning())
            return true;
        if (!errorsSay(session, c.message))
            return false;
        shot = session.screenshot();
        if (!shot)
            return false;
        if (c.errorPage)
            return darkPixelsAtTheTop(*shot) > 200;
        if (c.failedForm != (missingGreyPixels(*shot) >= kFailedFormPixels))
            return false;
        return !c.picture || findFrame(*shot, isSampleFrame, aspect, 150, shot->width).has_value();
    };
    EXPECT_TRUE(shell_test::waitUntil(ended, 150s)) << "the case did not end in its message\n"
                                                    << session.clientErrors();
    ASSERT_TRUE(session.clientRunning()) << "the program ended\n" << session.clientErrors();
    std::printf(
        "%s: ended after %lld s\n", c.name,
        static_cast<long long>(
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count()));

    // Nothing endless: a while later the count has stayed within its bound.
    const auto settle = std::chrono::steady_clock::now() + 10s;
    shell_test::waitUntil([&] { return std::chrono::steady_clock::now() >= settle || !session.clientRunning(); }, 15s);
    const int requests = requestsFor(session, c.counted);
    EXPECT_GE(requests, 1) << c.counted;
    EXPECT_LE(requests, c.maxRequests) << c.counted;
    if (c.errorPage) {
        // The error page stays past the launch check: the program does not quit by itself.
        EXPECT_TRUE(session.clientRunning()) << session.clientErrors();
    }

    if (c.comeBackConfig.empty())
        return;
    session.server().post("/__test/config", c.comeBackConfig);
    const auto back = [&] {
        if (!session.clientRunning())
            return true;
        if (!errorsSay(session, c.comeBackMessage))
            return false;
        // The alert may still stand over the picture's frame: the picture's inks tell.
        shot = session.screenshot();
        return shot && missingGreyPixels(*shot) < kFailedFormPixels && colouredPixels(*shot) >= kColouredPixels;
    };
    EXPECT_TRUE(shell_test::waitUntil(back, 120s)) << "the image did not come back\n" << session.clientErrors();
    EXPECT_TRUE(session.clientRunning()) << session.clientErrors();
}

INSTANTIATE_TEST_SUITE_P(Cases, ServerFailures, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                             return std::string(info.param.name);
                         });

// A message box waits for its answer in a loop of its own. A request to end the program
// (SIGTERM, as the desktop sends at logout) ends it all the same, as it does without a box:
// the box is closed unanswered. Each case puts its box up through the page's own call.
struct BoxCase {
    const char* name;
    const char* title;
    // The call names the page's own server (else another, which is refused).
    bool ownServer;
    const char* description;
};

void PrintTo(const BoxCase& c, std::ostream* out) { *out << c.name; }

const BoxCase kBoxCases[] = {
    {"ForeignServerRefused", "The proof could not be opened", false, "<proof/>"},
    {"UnreadableDescription", "The proof could not be opened", true, "not xml at all"},
};

class TerminateWithBox : public ::testing::TestWithParam<BoxCase> {};

TEST_P(TerminateWithBox, EndsTheProgram)
{
    const BoxCase& c = GetParam();
    ProgramSession session(std::string("terminateWithBox-") + c.name);
    ProgramStart how;
    how.serverConfig = R"({"launch": "none", "push_calls": true})";
    ASSERT_TRUE(session.prepare(how));
    session.startClient();
    const std::string server = c.ownServer ? session.server().info("url") : "https://elsewhere.example.test";
    const std::string push =
        R"({"calls": [["viewer_startDesktopViewer", ")" + server + R"(", 2001, ")" + c.description + R"(", "", ""]]})";
    ASSERT_FALSE(session.server().post("/__test/push", push).empty());

    std::string box;
    ASSERT_TRUE(shell_test::waitUntil(
        [&] {
            box = windowNamed(c.title);
            return !box.empty() || !session.clientRunning();
        },
        150s))
        << "no box came\n"
        << session.clientErrors();
    ASSERT_FALSE(box.empty()) << "the program ended\n" << session.clientErrors();

    session.client().signal(SIGTERM);
    // Within a bound a loaded machine meets with the sanitizer's leak check at the exit.
    EXPECT_EQ(session.client().wait(45s), 0) << "the program did not end with its box up\n" << session.clientErrors();
}

INSTANTIATE_TEST_SUITE_P(Boxes, TerminateWithBox, ::testing::ValuesIn(kBoxCases),
                         [](const ::testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

} // namespace

namespace {

// A local port nothing listens on: a connection to it is refused at once.
int refusingPort()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    if (s >= 0)
        close(s);
    return port;
}

} // namespace

// A link to a proof server that is down, in each of the link forms a session starts from:
// the connection is refused at once, and the error page says so as soon as the page's
// load has failed, not when the launch's wait for a viewer runs out. Its log line keeps
// the error's code.
struct DeadServerCase {
    const char* name;
    const char* linkForm; // the ready file's session link of that form, its port replaced
};

void PrintTo(const DeadServerCase& c, std::ostream* out) { *out << c.name; }

const DeadServerCase kDeadServerCases[] = {
    {"ServerInTheLink", "session_links_parameter"},
    {"TicketInTheLink", "session_links_ticket"},
    {"PageAddress", "session_links_page"},
    {"HttpInTheLink", "session_links_http_in_link"},
};

class DeadServer : public ::testing::TestWithParam<DeadServerCase> {};

TEST_P(DeadServer, ARefusedConnectionShowsTheErrorPageAtOnce)
{
    const DeadServerCase& c = GetParam();
    ProgramSession session(std::string("serverFailures-DeadServer") + c.name);
    ProgramStart how;
    ASSERT_TRUE(session.prepare(how));
    const int port = refusingPort();
    ASSERT_GT(port, 0);
    const std::string address = "127.0.0.1:" + std::to_string(port);
    std::string link = session.server().info(c.linkForm);
    const std::string served = "127.0.0.1:" + session.server().info("https_port");
    ASSERT_NE(link.find(served), std::string::npos) << link;
    link.replace(link.find(served), served.size(), address);
    // A user's program, which names no test authority to trust. Its launch waits for a
    // viewer far longer than this case waits for the error page, so a page that comes can
    // only have come from the failed load, however slow the machine.
    session.startClientOnLink(link, {{"LUMIVANE_TRUST_CA_FILE", ""}, {"LUMIVANE_LAUNCH_TIMEOUT_MS", "3600000"}});

    // The program asks for the session page once its own start is over (however long a
    // loaded machine makes that); the wait counts from there.
    const std::string asked = "---stop timer---";
    ASSERT_TRUE(shell_test::waitUntil([&] { return errorsSay(session, asked) || !session.clientRunning(); }, 150s))
        << session.clientErrors();
    const auto requested = std::chrono::steady_clock::now();
    const std::string told = "the session page https://" + address + "/";
    std::optional<Screenshot> shot;
    EXPECT_TRUE(shell_test::waitUntil(
        [&] {
            if (!session.clientRunning() || !errorsSay(session, told))
                return !session.clientRunning();
            shot = session.screenshot();
            return shot && darkPixelsAtTheTop(*shot) > 200;
        },
        60s))
        << session.clientErrors();
    ASSERT_TRUE(session.clientRunning()) << session.clientErrors();
    const auto took = std::chrono::steady_clock::now() - requested;
    std::printf("%s: the error page came %lld ms after the page was asked for\n", c.name,
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    // The page says it in words; the log keeps the refusal's code.
    EXPECT_TRUE(errorsSay(session, "Connection refused, error -102)")) << session.clientErrors();
}

INSTANTIATE_TEST_SUITE_P(Links, DeadServer, ::testing::ValuesIn(kDeadServerCases),
                         [](const ::testing::TestParamInfo<DeadServerCase>& info) {
                             return std::string(info.param.name);
                         });

namespace {

// The server's approvals by the image each was stored for ("2001" -> 1), from its state.
std::map<std::string, int> approvalsByImage(const std::string& state)
{
    std::map<std::string, int> out;
    for (size_t at = state.find("{\"NoteID\": "); at != std::string::npos; at = state.find("{\"NoteID\": ", at + 1)) {
        const std::string record = state.substr(at, state.find('}', at) + 1 - at);
        if (recordField(record, "signoffStatus") == "Approved")
            ++out[recordField(record, "ObjectID")];
    }
    return out;
}

// The widest run along a row of the red of the notice that says an addition is not saved yet.
int widestNoticeRun(const Screenshot& shot)
{
    int widest = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0, run = 0; x < shot.width; ++x) {
            const Rgb& p = shot.at(x, y);
            run = p.r > 240 && std::abs(int(p.g) - 102) < 14 && std::abs(int(p.b) - 102) < 14 ? run + 1 : 0;
            widest = std::max(widest, run);
        }
    return widest;
}

} // namespace

// A sign-off of all files whose first sending meets the server's error page: the page answers
// it with nothing and the next image's sign-off with its id as usual. Each image ends with its
// own approval on the server, once the failed one is sent again, and no image with two: the
// id of the second image's record was taken for the first image's sign-off, which left the
// first image unsigned, the second signed twice, and the user told the sign-off was saved.
// Meanwhile the user is told it is not saved yet, by the pointer left on Done near the
// window's right edge: the notice is shown whole, not cut off at the edge.
TEST(ServerFailuresSignoff, AllFilesWithTheFirstSendingFailedSignsEachImageOnce)
{
    using namespace screen_test::signoffs;
    const CaseClock clock(240s);
    ProgramSession session("serverFailures-SignoffFirstSendingFailed");
    ScreenPointer pointer;
    // The two images listed, the password asked for (the form's rows the helpers know).
    const std::string config = R"({"list_rgb_image": true, "user_password": "Pr00f&Sign!", )"
                               R"("signoff_rights": {"CanBypassPasswordForSignoff": false}})";
    ASSERT_TRUE(openViewer(session, pointer, wideGamutStart("signoffs", config), clock));
    SignoffForm form(session, pointer, clock);
    ASSERT_TRUE(form.fill("Both pages OK", "Pr00f&Sign!")) << session.clientErrors();
    ASSERT_FALSE(session.server()
                     .post("/__test/override", R"({"op": "appendImageNote", "outcome": "html", "times": 1})")
                     .empty());
    ASSERT_TRUE(form.click(kDoneBelowPassword));

    // Two approvals on the server, however they fell (the failed one is sent again after
    // its id's wait of about half a minute); the notice seen on the way.
    std::string state;
    int notice = 0;
    ASSERT_TRUE(shell_test::waitUntil(
        [&] {
            if (const auto shot = session.screenshot())
                notice = std::max(notice, widestNoticeRun(*shot));
            state = session.server().get("/__test/state");
            return approvals(state) >= 2 || !session.clientRunning();
        },
        clock.remaining()))
        << state << "\n"
        << session.clientErrors();
    ASSERT_TRUE(session.clientRunning()) << session.clientErrors();
    EXPECT_EQ(approvalsByImage(state), (std::map<std::string, int>{{"2001", 1}, {"2002", 1}})) << state;
    // The notice is 300 wide, less its rounding; cut off at the edge it kept 55.
    EXPECT_GE(notice, 280) << "the \"not saved yet\" notice was not seen whole";
    // The user is told once it is saved; nothing more goes out.
    EXPECT_TRUE(shell_test::waitUntil(
        [&] { return errorsSay(session, "told: The sign-off is saved") || !session.clientRunning(); },
        clock.remaining()))
        << session.clientErrors();
    EXPECT_EQ(recordedCalls(session, "page", "appendImageNote").size(), 3u);
    EXPECT_EQ(approvalsByImage(session.server().get("/__test/state")),
              (std::map<std::string, int>{{"2001", 1}, {"2002", 1}}));
}

// Download for print while the server fails the request: the page answers it with its error
// page and never calls back. Once the page's time to answer has passed the program says so
// in its box and asks the page nothing more; the download's spinner had stayed over the
// image for good, without a word.
TEST(ServerFailuresDownload, ARequestThePageNeverAnswersIsToldAndEndsTheWait)
{
    using namespace screen_test::toolbar;
    const CaseClock clock(180s);
    ProgramSession session("serverFailures-DownloadUnanswered");
    ASSERT_TRUE(session.prepare(ProgramStart{}));
    ASSERT_FALSE(session.server()
                     .post("/__test/override", R"({"op": "download4Print3", "outcome": "html", "times": 1})")
                     .empty());
    // A few seconds to answer, where a user's program waits half a minute.
    session.startClient({{"LUMIVANE_DOWNLOAD4PRINT_ANSWER_TIMEOUT_MS", "5000"}});
    ASSERT_TRUE(session.waitForViewerWindow(clock.remaining()));
    ScreenPointer pointer;
    ASSERT_TRUE(pointer.ok()) << "no X display with XTest";

    // Download for print is the bar's fourth button from the end.
    std::optional<Screenshot> shot;
    const std::vector<GlyphRun> right = waitForBarButtons(session, clock, shot);
    ASSERT_TRUE(right.size() >= 7 && session.clientRunning()) << session.clientErrors();
    int presses = 0;
    const std::optional<DialogOrigin> dialog =
        openBarDialog(session, pointer, clock, right[right.size() - 4], kDownloadStripTop, shot, presses);
    ASSERT_TRUE(dialog && session.clientRunning()) << presses << " presses\n" << session.clientErrors();
    ASSERT_TRUE(pointer.click(viewerWindow(), dialog->x + 415, dialog->y + 104));

    // The program's box, 400 × 110 in the window's middle, says the server did not answer.
    constexpr AlertBox kNoAnswer{400, 110};
    EXPECT_TRUE(shell_test::waitUntil(
        [&] {
            shot = session.screenshot();
            return (shot && kNoAnswer.shown(*shot)) || !session.clientRunning();
        },
        std::min<std::chrono::milliseconds>(60s, clock.remaining())))
        << "not told\n"
        << session.server().get("/__test/calls?kind=page") << session.clientErrors();
    ASSERT_TRUE(session.clientRunning()) << session.clientErrors();
    const std::string calls = session.server().get("/__test/calls?kind=page");
    EXPECT_EQ(calls.find("\"checkDownload4PrintCompleted\""), std::string::npos) << calls;
}
