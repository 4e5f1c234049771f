// The real program with no vendor library and colord's dummy sensor standing for the
// i1Display Pro (the marker file COLORD-DUMMY.txt), driven with the mouse in one run: the
// measurement panel's MEASURE shows the dummy's reading in its Measured box; the
// calibration set-up lists the instrument first and its run measures with it; colord
// stopped mid-run ends the run with the driver's message for an instrument that is not
// connected, the program still answering; and with no
// instrument left and no library, the set-up dialog's CONTINUE says that no sensor is
// connected, not that a connection failed.
#include "app/programScreen.h"
#include "foundation/HandyServices.h"
#include "support/colordService.h"
#include "support/simulatedDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>

using namespace std::chrono_literals;
using namespace screen_test;
using namespace screen_test::meas;

namespace {

constexpr auto kCaseLimit = 600s;
// The dummy's fixed display reading, as colord gives it.
constexpr double kDummyX = 0.027596, kDummyY = 0.0304019, kDummyZ = 0.0556391;

constexpr Rgb kBoxGround{153, 153, 153}, kBoxInk{0, 0, 0};

// The bands of rows of the box that hold dark ink, top to bottom: one for each line.
std::vector<std::pair<int, int>> darkBands(const Screenshot& shot, const Box& box)
{
    std::vector<std::pair<int, int>> bands;
    int start = -1;
    for (int y = box.top; y <= box.bottom; ++y) {
        bool ink = false;
        for (int x = box.left; x < box.right && !ink && y < box.bottom; ++x)
            ink = std::max({shot.at(x, y).r, shot.at(x, y).g, shot.at(x, y).b}) < 90;
        if (ink && start < 0)
            start = y;
        if (!ink && start >= 0) {
            bands.emplace_back(start, y - 1);
            start = -1;
        }
    }
    return bands;
}

// A one-line alert of the program shows, width × height in the middle of the window: its
// message box of the alert's grey below the title with a line of white text in it. (The
// message's words are read from the program's note of it: the alert's face is not one the
// tests can read.)
bool alertShown(const Screenshot& shot, int width, int height)
{
    const int left = shot.width / 2 - width / 2, top = shot.height / 2 - height / 2;
    int ground = 0, ink = 0, all = 0;
    for (int y = top + 44; y < top + 66; ++y)
        for (int x = left + 10; x < left + width - 10; ++x, ++all) {
            const Rgb& p = shot.at(x, y);
            ground += p.r == 52 && p.g == 52 && p.b == 52 ? 1 : 0;
            ink += p.r > 200 && p.g > 200 && p.b > 200 ? 1 : 0;
        }
    return ground * 10 > all * 7 && ink > 40;
}

// How many times the program's standard error holds the pattern.
size_t countIn(const std::string& text, const std::regex& pattern)
{
    return size_t(std::distance(std::sregex_iterator(text.begin(), text.end(), pattern), std::sregex_iterator()));
}

} // namespace

TEST(ColordInstrumentOnScreen, TheDummyMeasuresInThePanelAndTheCalibrationAndColordGoingAwayEndsTheRun)
{
    const CaseClock clock(kCaseLimit);
    const auto stepLimit = [&] { return std::min<std::chrono::milliseconds>(150s, clock.remaining()); };
    lumivane_test::ColordService colord;
    ASSERT_TRUE(colord.start()) << colord.error();

    ProgramSession session("colordInstrument");
    ScreenPointer pointer;
    ProgramStart how;
    lumivane_test::SimulatedDisplay display(proofingDisplay());
    how.displayProfile = profileOf(display.params());
    // The proof's five-channel sample, whose spot the panel's Spots Adjustment fills the
    // tile with before MEASURE.
    how.serverConfig = "{\"list_lab_spot_image\": \"first\"}";
    ASSERT_TRUE(prepareWithPointer(session, pointer, how));
    std::ofstream(commonFolders::getSharedSupportPath("COLORD-DUMMY.txt", true)) << "i1Display Pro\n";
    // No vendor library anywhere the program looks: the i1Display Pro is colord's.
    session.startClient({{"LD_LIBRARY_PATH", (session.root() / "no-vendor-libraries").string()}});
    ASSERT_TRUE(session.waitForViewerWindow(clock.remaining())) << session.clientErrors();

    fx::ScreenWatch watch(session, clock, 150s);
    std::optional<Screenshot>& shot = watch.shot;
    const auto screenShows = [&](auto condition) { return watch.shows(condition); };
    const SampleLayout sample = sampleLayout();
    ASSERT_TRUE(screenShows([&](const Screenshot& s) { return sampleFrameOn(s, sample).has_value(); }))
        << "no picture\n"
        << session.clientErrors();

    // ---- the measurement panel: the Measured box shows the dummy's XYZ ----
    {
        const std::filesystem::path model = session.root() / "screen-model.txt";
        cmsCIELab read{};
        ASSERT_NO_FATAL_FAILURE(measureSpotInTile(session, pointer, clock, display, model, read));
        // Not the orange spot in the tile: the dummy's dark reading.
        EXPECT_LT(read.L, 5.0) << "the reading is not the dummy's";
        const int left = shot->width - kPanelWidth;
        const ShownText font(kInterfaceFace, 13);
        ASSERT_TRUE(font.ok());
        // The Measured box below its title: its lines in dark ink on the box's 60 % grey, the
        // XYZ line among them once the panel has drawn the reading.
        const Box box{left + 22, 236, left + 218, 300};
        std::string line;
        shell_test::waitUntil(
            [&] {
                shot = session.screenshot();
                if (!shot)
                    return !session.clientRunning();
                for (const auto& rows : darkBands(*shot, box)) {
                    const std::string text = font.read(*shot, {box.left, rows.first - 1, box.right, rows.second + 1},
                                                       "XYZLAB()0123456789.- ", kBoxGround, kBoxInk);
                    if (text.rfind("X", 0) == 0)
                        line = text;
                }
                return !line.empty() || !session.clientRunning();
            },
            stepLimit());
        // The panel scales an i1Display Pro's reading by its stored factor (0.59) and shows
        // two decimals, cut (the glyphs' parentheses are not told apart reliably: the three
        // numbers after X, Y and Z are compared).
        const double f = 0.59;
        const auto cut = [](double value) { return std::floor(value * 100.0) / 100.0; };
        std::smatch numbers;
        ASSERT_TRUE(std::regex_search(line, numbers,
                                      std::regex("^X[^0-9]*([0-9.]+)[^Y]*Y[^0-9]*([0-9.]+)[^Z]*Z[^0-9]*([0-9.]+)")))
            << "the Measured box shows \"" << line << "\"\n"
            << session.clientErrors();
        EXPECT_DOUBLE_EQ(std::stod(numbers[1].str()), cut(kDummyX * f)) << line;
        EXPECT_DOUBLE_EQ(std::stod(numbers[2].str()), cut(kDummyY * f)) << line;
        EXPECT_DOUBLE_EQ(std::stod(numbers[3].str()), cut(kDummyZ * f)) << line;
    }

    // ---- the calibration: the instrument listed first, its run measuring with it ----
    const std::regex sampleAsked(":GetSample\\(\\)");
    const std::regex runAlert("createOKAlert calibrationSync\\(\\)\\.mProcessStatus from [a-zA-Z]+=(.*)");
    std::string why;
    std::optional<Screenshot> setup = calib::openSetupDialog(session, pointer, clock, why);
    ASSERT_TRUE(setup) << why << "\n" << session.clientErrors();
    const calib::Layout at(*setup);
    // The sensor combo shows the first listed: the instrument that is there.
    ASSERT_TRUE(pointer.click(viewerWindow(), at.continueButton().left + 47, at.continueButton().top + 10));
    ASSERT_TRUE(screenShows(calib::sensorPromptShown)) << "no sensor prompt\n" << session.clientErrors();
    ASSERT_TRUE(pointer.click(viewerWindow(), at.continueButton().left + 47, at.continueButton().top + 10));
    std::optional<Box> patch;
    ASSERT_TRUE(shell_test::waitUntil(
        [&] {
            const auto root = takeWindowScreenshot("", session.root() / "root.xwd");
            patch = root ? calib::patchOnScreen(*root) : std::nullopt;
            return patch.has_value() || !session.clientRunning();
        },
        stepLimit()))
        << "no measurement patch\n"
        << session.clientErrors();
    ASSERT_TRUE(patch) << session.clientErrors();
    const size_t samplesBefore = countIn(colord.colordLog(), sampleAsked);
    const auto window = pointer.geometry(viewerWindow());
    ASSERT_TRUE(window);
    const calib::PatchLayout patchAt(*patch);
    ASSERT_TRUE(pointer.click(viewerWindow(), patchAt.continueX() - window->x, patchAt.continueY() - window->y));
    // The run's readings are colord's samples of the dummy.
    ASSERT_TRUE(shell_test::waitUntil(
        [&] { return countIn(colord.colordLog(), sampleAsked) >= samplesBefore + 2 || !session.clientRunning(); },
        stepLimit()))
        << "the calibration asked colord for no reading\n"
        << session.clientErrors();

    // ---- colord gone mid-run: the run ends with a message, the program answers ----
    colord.stopColord();
    std::smatch ended;
    std::string errors;
    ASSERT_TRUE(shell_test::waitUntil(
        [&] {
            errors = session.clientErrors();
            return std::regex_search(errors, ended, runAlert) || !session.clientRunning();
        },
        stepLimit()))
        << "the run did not end after colord went away\n"
        << errors;
    ASSERT_TRUE(session.clientRunning());
    std::printf("the run ended with: %s\n", ended[1].str().c_str());
    // The device is gone, not slow: the driver's own text for a missing instrument.
    EXPECT_EQ(ended[1].str(), "instrument not connected") << errors;
    // The message in the program's alert in the middle of the window (280 wide, 140 high
    // for one line), then its OK.
    ASSERT_TRUE(screenShows([&](const Screenshot& s) { return alertShown(s, 280, 140); }))
        << "no alert for \"" << ended[1].str() << "\"\n"
        << session.clientErrors();
    ASSERT_TRUE(pointer.click(viewerWindow(), shot->width / 2 + 140 - 56, shot->height / 2 + 70 - 21));
    ASSERT_TRUE(screenShows([&](const Screenshot& s) { return !alertShown(s, 280, 140); })) << "the alert stays\n"
                                                                                            << session.clientErrors();

    // ---- no instrument left, no library: CONTINUE says so plainly ----
    const auto allErrors = [&] { return shell_test::readText((session.root() / "client.err").string()); };
    const size_t alertsBefore = countIn(allErrors(), runAlert);
    setup = calib::openSetupDialog(session, pointer, clock, why);
    ASSERT_TRUE(setup) << why << "\n" << session.clientErrors();
    ASSERT_TRUE(pointer.click(viewerWindow(), at.continueButton().left + 47, at.continueButton().top + 10));
    ASSERT_TRUE(shell_test::waitUntil(
        [&] { return countIn(allErrors(), runAlert) > alertsBefore || !session.clientRunning(); }, stepLimit()))
        << "no message after CONTINUE\n"
        << session.clientErrors();
    errors = allErrors();
    std::vector<std::string> texts;
    for (auto it = std::sregex_iterator(errors.begin(), errors.end(), runAlert); it != std::sregex_iterator(); ++it)
        texts.push_back((*it)[1].str());
    EXPECT_EQ(texts.back(), "No sensor currently connected") << errors;
    EXPECT_TRUE(screenShows([&](const Screenshot& s) { return alertShown(s, 340, 140); }))
        << "the message is not shown";
    EXPECT_TRUE(session.clientRunning());
}
