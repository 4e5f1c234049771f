// The program itself on a private X server: start on the splash page at the saved
// rectangle with the browser cache cleared, a screenshot with the page in it, the end
// on the terminate request with the window position saved.
#include "app/shellFixtures.h"
#include "support/privateXvfb.h"
#include "support/testSupport.h"

#include <gtest/gtest.h>
#include <signal.h>


#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The program's start and end under the sanitizers, while other display tests run alongside
// on a loaded machine: generous, as every wait ends on its event.
constexpr auto kProgramLimit = 60s;

struct Screenshot {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb; // 0xRRGGBB per pixel
    uint32_t at(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};

uint32_t be32(const std::string& b, size_t at)
{
    return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) |
           (uint32_t(uint8_t(b[at + 2])) << 8) | uint32_t(uint8_t(b[at + 3]));
}

// Reads a TrueColor XWD file of 24 or 32 bits a pixel as xwd writes it (header big-endian).
bool readXwd(const std::string& path, Screenshot& shot)
{
    const std::string b = shell_test::readText(path);
    if (b.size() < 100)
        return false;
    const uint32_t headerSize = be32(b, 0), width = be32(b, 16), height = be32(b, 20), byteOrder = be32(b, 28);
    const uint32_t bpp = be32(b, 44), bytesPerLine = be32(b, 48), ncolors = be32(b, 76);
    if (bpp != 24 && bpp != 32)
        return false;
    const size_t stride = bpp / 8;
    const size_t data = headerSize + size_t(ncolors) * 12;
    if (b.size() < data + size_t(bytesPerLine) * height)
        return false;
    shot.width = int(width);
    shot.height = int(height);
    shot.rgb.resize(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const size_t p = data + size_t(y) * bytesPerLine + size_t(x) * stride;
            const uint32_t v =
                byteOrder == 0
                    ? (uint32_t(uint8_t(b[p])) | uint32_t(uint8_t(b[p + 1])) << 8 | uint32_t(uint8_t(b[p + 2])) << 16)
                    : (uint32_t(uint8_t(b[p + stride - 3])) << 16 | uint32_t(uint8_t(b[p + stride - 2])) << 8 |
                       uint32_t(uint8_t(b[p + stride - 1])));
            shot.rgb[size_t(y) * width + x] = v & 0xffffff;
        }
    return true;
}

// Command lines of the direct children of a process.
std::vector<std::string> childCommandLines(pid_t parent)
{
    std::vector<std::string> lines;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string stat = shell_test::readText((entry.path() / "stat").string());
        const size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        int ppid = 0;
        char state = 0;
        if (sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) != 2 || ppid != parent)
            continue;
        std::string cmd = shell_test::readText((entry.path() / "cmdline").string());
        for (char& c : cmd)
            if (c == '\0')
                c = ' ';
        lines.push_back(cmd);
    }
    return lines;
}

} // namespace

TEST(ClientProgram, StartsOnTheSplashAtTheSavedRectangleAndSavesItWhenTerminated)
{
    // An X server of its own, so that no other test's window lies over ours in the
    // screenshot.
    lumivane_test::PrivateXvfb x("1600x1000x24");
    ASSERT_TRUE(x.ok()) << x.error();
    lumivane_test::TempDir root;
    const fs::path userFolder = root.path() / "data" / "lumivane" / "KX Ovit Desktop";
    const fs::path cacheFolder = root.path() / "cache" / "lumivane" / "kxClientcache";
    // The disk cache of an earlier run, in the cache root and where it lived before.
    for (const fs::path& folder : {userFolder / "kxClientcache", cacheFolder}) {
        fs::create_directories(folder / "Cache" / "stale");
        std::ofstream(folder / "Cache" / "stale" / "entry") << "old";
    }
    std::ofstream(userFolder / "last_position.txt") << "0 40 30 1300 800\n";

    // A link of neither session form: a session with an empty address, so the window
    // stays on the splash page, and the ticket must still be kept out of the log.
    const std::string errFile = (root.path() / "client.err").string();
    auto environment = shell_test::clientProgramEnvironment(root.path());
    environment["DISPLAY"] = x.displayName();
    shell_test::BackgroundProcess client(
        {(lumivane_test::binDir() / "lumivane-client").string(), "kxclient:server=s&securityTicket=T0P"}, environment,
        errFile);
    ASSERT_TRUE(shell_test::waitUntil(
        [&] { return shell_test::readText(errFile).find("SimpleHandler::OnAfterCreated") != std::string::npos; },
        kProgramLimit))
        << shell_test::readText(errFile);
    EXPECT_FALSE(fs::exists(userFolder / "kxClientcache" / "Cache" / "stale"));
    EXPECT_FALSE(fs::exists(cacheFolder / "Cache" / "stale"));

    // The splash page's background shows inside the window once the page has painted.
    const std::string shotFile = (root.path() / "screen.xwd").string();
    Screenshot shot;
    const uint32_t splashBackground = 0x1f2a36;
    const bool painted = shell_test::waitUntil(
        [&] {
            lumivane_test::runProcess(
                {"/usr/bin/xwd", "-root", "-silent", "-display", x.displayName(), "-out", shotFile});
            return readXwd(shotFile, shot) && shot.at(40 + 20, 30 + 20) == splashBackground;
        },
        kProgramLimit);
    ASSERT_TRUE(painted) << "no splash page at the saved rectangle";
    EXPECT_NE(shot.at(40 + 1300 + 20, 30 + 20), splashBackground); // right of the window
    EXPECT_NE(shot.at(40 + 20, 30 + 800 + 20), splashBackground);  // below it
    EXPECT_EQ(shot.at(40 + 1300 - 5, 30 + 800 - 5), splashBackground);
    std::set<uint32_t> colours;
    for (int yy = 30; yy < 30 + 800; ++yy)
        for (int xx = 40; xx < 40 + 1300; ++xx)
            colours.insert(shot.at(xx, yy));
    EXPECT_GT(colours.size(), 100u) << "the window looks blank";

    // The page runs in a web process inside WebKit's sandbox.
    bool sandboxed = false;
    for (const std::string& cmd : childCommandLines(client.pid()))
        sandboxed =
            sandboxed || (cmd.find("bwrap") != std::string::npos && cmd.find("WebKitWebProcess") != std::string::npos);
    EXPECT_TRUE(sandboxed);

    client.signal(SIGTERM);
    EXPECT_EQ(client.wait(kProgramLimit), 0) << shell_test::readText(errFile);
    EXPECT_EQ(shell_test::readText((userFolder / "last_position.txt").string()), "0 40 30 1300 800\n");
    const std::string sessionLog =
        shell_test::readText((root.path() / "shared" / "KX" / "logs" / "session.log").string());
    EXPECT_NE(sessionLog.find("start: kxclient:server=s&securityTicket=***"), std::string::npos) << sessionLog;
    EXPECT_EQ(sessionLog.find("T0P"), std::string::npos);
}
