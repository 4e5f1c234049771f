// A normal session of the real program against the test proof server, as a user starts
// it: the thumbnail strip's folder tiles with their two text lines inside the tile, and
// what the program writes to its standard error when that is not a terminal.
#include "app/programScreen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>
#include <algorithm>
#include <sstream>
#include <string>

using namespace std::chrono_literals;
using namespace screen_test;

namespace {

constexpr auto kCaseLimit = 120s;

TEST(ViewerSessionOutput, ANormalSessionWritesNoTerminalCodesNorForeignResourcePaths)
{
    const auto deadline = std::chrono::steady_clock::now() + kCaseLimit;
    const auto remaining = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    };
    const SampleLayout sample = sampleLayout();
    ASSERT_GT(sample.height, 0);
    ProgramSession session("viewerSessionOutput");
    ProgramStart how;
    how.displayProfile = wideGamutDisplayProfile();
    how.serverConfig = R"({"list_rgb_image": true})";
    ASSERT_TRUE(session.prepare(how));
    session.startClient();
    ASSERT_TRUE(session.waitForViewerWindow(remaining()));

    // The strip opens on the shown image's folder: its tiles are dark boxes along the
    // window's top, each with its picture, then its name and a second line (the file's
    // version, or a folder's item count), each line whole; the selected image's tile is
    // framed green. The first unframed tile's two text lines, lowest first, as [first,
    // last] rows; none while no such tile shows.
    const auto dark = [](const Rgb& p) { return std::max({p.r, p.g, p.b}) < 60; };
    const auto text = [](const Rgb& p) { return std::max({p.r, p.g, p.b}) > 110; };
    int tileLeft = 2, tileRight = 2, tileBottom = 2;
    const auto folderTileLines = [&](const Screenshot& shot, const Box& image) {
        std::vector<std::pair<int, int>> lines;
        // The first run of dark along the strip's top row that is a tile's width.
        tileLeft = tileRight = 2;
        while (tileRight - tileLeft <= 60 && tileRight < shot.width / 3) {
            tileLeft = tileRight;
            while (tileLeft < shot.width / 3 && !dark(shot.at(tileLeft, 2)))
                ++tileLeft;
            tileRight = tileLeft;
            while (tileRight < shot.width && dark(shot.at(tileRight, 2)))
                ++tileRight;
        }
        // A tile is a box of the strip, not a backdrop across the window.
        if (tileRight - tileLeft <= 60 || tileRight > shot.width / 3)
            return lines;
        tileBottom = 2;
        while (tileBottom < image.top && dark(shot.at(tileLeft + 2, tileBottom)))
            ++tileBottom;
        // The rows holding text, from the tile's bottom up to the picture above the lines.
        std::vector<bool> textRow(size_t(tileBottom), false);
        for (int y = 0; y < tileBottom; ++y)
            for (int x = tileLeft + 2; x < tileRight - 2 && !textRow[size_t(y)]; ++x)
                textRow[size_t(y)] = text(shot.at(x, y));
        for (int y = tileBottom - 1; y >= 0 && lines.size() < 2;) {
            if (!textRow[size_t(y)]) {
                --y;
                continue;
            }
            const int last = y;
            while (y >= 0 && textRow[size_t(y)])
                --y;
            lines.push_back({y + 1, last});
        }
        return lines;
    };

    // The session is under way once the picture and the strip show (until the session page
    // gives way, its dark backdrop can pass for the picture's frame).
    const double aspect = double(sample.width) / sample.height;
    std::optional<Screenshot> shot;
    std::optional<Box> image;
    std::vector<std::pair<int, int>> lines;
    shell_test::waitUntil(
        [&] {
            shot = session.screenshot();
            image = shot ? findFrame(*shot, isSampleFrame, aspect, sample.width / 4, shot->width) : std::nullopt;
            lines = image ? folderTileLines(*shot, *image) : std::vector<std::pair<int, int>>{};
            return lines.size() == 2 || !session.clientRunning();
        },
        remaining());
    ASSERT_TRUE(image) << session.clientErrors();
    ASSERT_GT(tileRight - tileLeft, 60) << "no tile in the strip";
    ASSERT_EQ(lines.size(), 2u);
    std::printf("strip tile: left %d, right %d, bottom %d, name rows %d-%d, second line rows %d-%d\n", tileLeft,
                tileRight, tileBottom, lines[1].first, lines[1].second, lines[0].first, lines[0].second);
    EXPECT_LT(lines[0].second, tileBottom - 1) << "the second line ends inside the tile";
    EXPECT_GE(lines[0].second - lines[0].first, 6) << "the second line is a whole line, not its top";
    EXPECT_GE(lines[1].second - lines[1].first, 6) << "the name is a line of its own";
    session.client().signal(SIGTERM);
    session.client().wait(15s);

    const std::string errors = shell_test::readText((session.root() / "client.err").string());
    std::istringstream errorLines(errors);
    int count = 0;
    for (std::string line; std::getline(errorLines, line);)
        ++count;
    std::printf("standard error: %d lines\n", count);
    EXPECT_EQ(errors.find('\x1b'), std::string::npos) << "terminal colour codes on a file";
    EXPECT_EQ(errors.find("../MacOS"), std::string::npos);
    EXPECT_EQ(errors.find("CFDictionaryGetValue failed"), std::string::npos);
    EXPECT_EQ(errors.find("Monitor plugin not found"), std::string::npos);
}

} // namespace
