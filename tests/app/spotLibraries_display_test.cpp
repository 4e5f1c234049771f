// The spot-colour library picker in the real program against the test proof server: the
// five-channel spot sample opened and the channels panel shown from its header button; the
// manifests of the sample's company are fetched, the first library's colours show in the
// picker's list and the obsolete library is never asked for; an HTML error page in place of
// the company manifest and the library gives an empty list, nothing worse.
#include "app/programScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using namespace screen_test;

namespace {

constexpr auto kCaseLimit = 480s;
// A step waits this long for its evidence at most: the spotted image's set-ups compute its
// spectral map on the main thread (15-45 s in the checked build on a loaded machine).
constexpr auto kStepLimit = 120s;
constexpr int kPanelWidth = 450, kChannelsButtonFromRight = 387, kChannelsButtonY = 49;
// The channel rows start 121 pixels down the panel, 30 pixels each; five of them.
constexpr int kFirstRowTop = 121, kRowHeight = 30;
// The picker's bar starts about 400 pixels above the panel's bottom; its list 50 below it.
constexpr int kPickerFromBottom = 400;

int count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class SpotLibrariesEndToEnd : public ::testing::Test {
protected:
    void start(const std::string& extraConfig = "")
    {
        ProgramStart how;
        how.serverConfig = R"({"list_lab_spot_image": "first")" + extraConfig + "}";
        ASSERT_TRUE(session.prepare(how));
        ASSERT_TRUE(pointer.ok()) << "no X display with XTest";
        session.startClient();
        ASSERT_TRUE(session.waitForViewerWindow(clock.remaining())) << session.clientErrors();
        // The image's description is there before the panel is asked for.
        ASSERT_TRUE(requested("ImageProperties.xml", 1)) << session.clientErrors();
        ASSERT_TRUE(screenshot());
        ASSERT_TRUE(waitFor([&] {
            pointer.click(viewerWindow(), shot->width - kChannelsButtonFromRight, kChannelsButtonY);
            return shell_test::waitUntil(
                [&] { return requests().find("/Spots/manifest_obsolete.xml") != std::string::npos; }, 3s);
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
                                     std::min<std::chrono::milliseconds>(kStepLimit, clock.remaining())) &&
               session.clientRunning();
    }
    // Whether the server saw at least `times` requests of a path holding `part`.
    bool requested(const std::string& part, int times)
    {
        return waitFor([&] { return count(requests(), part) >= times; });
    }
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
    // The first row's swatch, 25 pixels into the list.
    Rgb firstSwatch() const { return shot->at(shot->width - 442 + 25, firstColourY()); }
    static bool isRed(const Rgb& p) { return p.r > 150 && p.g < 80 && p.b < 80; }

    CaseClock clock{kCaseLimit};
    ProgramSession session{"spotLibraries"};
    ScreenPointer pointer;
    std::optional<Screenshot> shot;
};

TEST_F(SpotLibrariesEndToEnd, ThePickerListsTheCompanysLibrariesAndTheFirstOnesColours)
{
    start();
    // The three manifests of the sample's company, then the first library offered.
    for (const char* path :
         {"/Spots/manifest_obsolete.xml", "/Spots/manifest_default.xml", "/Spots/1/manifest.xml", "/Spots/Sample"})
        ASSERT_TRUE(requested(path, 1)) << path << "\n" << requests();
    // The library's first colour, "Sample Red", shows its swatch in the list's first row.
    EXPECT_TRUE(waitFor([&] { return screenshot() && barY() && isRed(firstSwatch()); })) << session.clientErrors();
    // The obsolete library is not offered: its file is never asked for.
    EXPECT_EQ(count(requests(), "Old"), 0) << requests();
}

TEST_F(SpotLibrariesEndToEnd, AnErrorPageAsManifestOrLibraryGivesAnEmptyPicker)
{
    start(R"(, "html_error_files": ["/Spots/1/manifest.xml", "/Spots/Sample Spots.xml", "/Spots/Sample%20Spots.xml"])");
    ASSERT_TRUE(requested("/Spots/1/manifest.xml", 1)) << requests();
    ASSERT_TRUE(requested("/Spots/Sample", 1)) << requests();
    // The picker is there with an empty list, and the program goes on.
    ASSERT_TRUE(waitFor([&] { return screenshot() && barY(); })) << session.clientErrors();
    EXPECT_FALSE(isRed(firstSwatch()));
    EXPECT_TRUE(session.clientRunning()) << session.clientErrors();
}

} // namespace
