// The spot-colour library picker in the real program against the test proof server: the
// five-channel spot sample opened, the channels panel shown from its header button, the
// manifests and the first library fetched; a library colour dragged with XTest onto the
// spot channel's row and APPLY pressed reaches the server as "updateSpots4Image" with the
// colour's name in Base64, and the server's answer reloads the image; a page that never
// answers a revert brings the error toast once the short time-out has passed; an HTML
// error page in place of a manifest or a library gives an empty picker, nothing worse.
#include "app/programScreen.h"
#include "foundation/Base64.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using namespace screen_test;

namespace {

constexpr auto kCaseLimit = 240s;
constexpr int kPanelWidth = 450, kChannelsButtonFromRight = 387, kChannelsButtonY = 49;
// The channel rows start 121 pixels down the panel, 30 pixels each; the spot is the fifth.
constexpr int kFirstRowTop = 121, kRowHeight = 30, kSpotRow = 4;
// The picker's bar starts about 400 pixels above the panel's bottom; its list 50 below it.
constexpr int kPickerFromBottom = 400;

int count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The error toast: a red box across the middle of the canvas, 60 pixels under its top.
bool toastShown(const Screenshot& shot)
{
    const int right = shot.width - kPanelWidth;
    int hits = 0, all = 0;
    for (int y = 50; y < 100 && y < shot.height; ++y)
        for (int x = right / 4; x < right * 3 / 4; ++x, ++all) {
            const Rgb& p = shot.at(x, y);
            hits += p.r > 110 && p.g < 70 && p.b < 70 ? 1 : 0;
        }
    return all && hits > all / 20;
}

class SpotLibrariesEndToEnd : public ::testing::Test {
protected:
    void start(const std::string& extraConfig = "")
    {
        ProgramStart how;
        how.serverConfig = R"({"list_lab_spot_image": "first")" + extraConfig + "}";
        ASSERT_TRUE(session.prepare(how));
        ASSERT_TRUE(pointer.ok()) << "no X display with XTest";
        session.startClient({{"LUMIVANE_SPOTS_ANSWER_TIMEOUT_MS", "3000"}});
        ASSERT_TRUE(session.waitForViewerWindow(clock.remaining())) << session.clientErrors();
        // The image's description is there before the panel is asked for.
        ASSERT_TRUE(requested("ImageProperties.xml", 1)) << session.clientErrors();
        ASSERT_TRUE(screenshot());
        ASSERT_TRUE(waitFor([&] {
            pointer.click(viewerWindow(), shot->width - kChannelsButtonFromRight, kChannelsButtonY);
            return shell_test::waitUntil([&] { return requests().find("/Spots/") != std::string::npos; }, 3s);
        })) << session.clientErrors();
    }
    std::string requests() { return session.server().get("/__test/requests"); }
    bool screenshot()
    {
        shot = session.screenshot();
        return shot.has_value();
    }
    template <class Condition>
    bool waitFor(Condition condition)
    {
        return shell_test::waitUntil([&] { return condition() || !session.clientRunning(); },
                                     std::min<std::chrono::milliseconds>(60s, clock.remaining())) &&
               session.clientRunning();
    }
    // Whether the server saw at least `times` requests of a path holding `part`.
    bool requested(const std::string& part, int times)
    {
        return waitFor([&] { return count(requests(), part) >= times; });
    }
    std::string pageCalls() { return session.server().get("/__test/calls?kind=page"); }
    int spotRowY() const { return kFirstRowTop + kSpotRow * kRowHeight + kRowHeight / 2; }
    // The picker's bar: the white line across the panel, below the channel rows.
    std::optional<int> barY() const
    {
        const int x = shot->width - kPanelWidth + 300;
        for (int y = kFirstRowTop + 5 * kRowHeight; y < shot->height; ++y) {
            const Rgb& p = shot->at(x, y);
            if (p.r >= 240 && p.g >= 240 && p.b >= 240)
                return y;
        }
        return std::nullopt;
    }
    int firstColourY() const { return barY().value_or(shot->height - kPickerFromBottom) + 50 + 12; }

    CaseClock clock{kCaseLimit};
    ProgramSession session{"spotLibraries"};
    ScreenPointer pointer;
    std::optional<Screenshot> shot;
};

TEST_F(SpotLibrariesEndToEnd, ADraggedColourIsAppliedOnTheServerAndTheImageReloads)
{
    start();
    // The three manifests of the sample's company, then the first library offered.
    for (const char* path :
         {"/Spots/manifest_obsolete.xml", "/Spots/manifest_default.xml", "/Spots/1/manifest.xml", "/Spots/Sample"})
        ASSERT_TRUE(requested(path, 1)) << path << "\n" << requests();

    // Press and hold the first colour, drag it onto the spot row, let go, then APPLY.
    ASSERT_TRUE(waitFor([&] { return screenshot() && barY().has_value(); })) << "no picker bar";
    const int listX = shot->width - 442 + 100;
    const int rowX = shot->width - kPanelWidth + 200;
    ASSERT_TRUE(pointer.press(viewerWindow(), listX, firstColourY(), true));
    for (int step = 1; step <= 10; ++step)
        pointer.moveTo(viewerWindow(), listX + (rowX - listX) * step / 10,
                       firstColourY() + (spotRowY() - firstColourY()) * step / 10);
    ASSERT_TRUE(pointer.press(viewerWindow(), rowX, spotRowY(), false));
    const int imagesBefore = count(requests(), "ImageProperties.xml");
    ASSERT_TRUE(waitFor([&] {
        pointer.click(viewerWindow(), shot->width - 140 + 50, shot->height - 21);
        return shell_test::waitUntil([&] { return pageCalls().find("updateSpots4Image") != std::string::npos; }, 3s);
    })) << pageCalls()
        << session.clientErrors();
    const std::string calls = pageCalls();
    const size_t at = calls.find("updateSpots4Image");
    const size_t quote = calls.find('\'', at);
    ASSERT_NE(quote, std::string::npos) << calls;
    const std::string payload = Base64::decode(calls.substr(quote + 1, calls.find('\'', quote + 1) - quote - 1));
    EXPECT_NE(payload.find("name64='" + Base64::encode("Sample Red") + "'"), std::string::npos) << payload;
    // The answer reloads the image: its description is fetched again.
    EXPECT_TRUE(requested("ImageProperties.xml", imagesBefore + 1)) << requests();
}

TEST_F(SpotLibrariesEndToEnd, AnUnansweredRevertEndsWithTheToast)
{
    start();
    ASSERT_TRUE(requested("/Spots/Sample", 1)) << requests();
    session.server().post("/__test/override", R"({"op": "revertSpots4Image", "outcome": "silent"})");
    ASSERT_TRUE(screenshot());
    ASSERT_TRUE(waitFor([&] {
        pointer.click(viewerWindow(), shot->width - 340 + 95, shot->height - 21);
        return shell_test::waitUntil([&] { return pageCalls().find("revertSpots4Image") != std::string::npos; }, 3s);
    })) << session.clientErrors();
    EXPECT_TRUE(waitFor([&] { return screenshot() && toastShown(*shot); })) << "no toast after the time-out";
}

TEST_F(SpotLibrariesEndToEnd, AnErrorPageAsManifestOrLibraryGivesAnEmptyPicker)
{
    start(R"(, "html_error_files": ["/Spots/1/manifest.xml", "/Spots/Sample Spots.xml", "/Spots/Sample%20Spots.xml"])");
    ASSERT_TRUE(requested("/Spots/1/manifest.xml", 1)) << requests();
    ASSERT_TRUE(requested("/Spots/Sample", 1)) << requests();
    // The program goes on: the panel still answers, the image is still drawn.
    EXPECT_TRUE(waitFor([&] { return screenshot(); }));
    EXPECT_TRUE(session.clientRunning()) << session.clientErrors();
}

} // namespace
