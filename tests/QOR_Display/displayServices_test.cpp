// Display services over a fake list of screens: bounds, points, the desktop, resolution,
// lookups that find nothing, brand words, and the desktop arrangement.
#include <gtest/gtest.h>

#include "Profiling/DisplayServices.h"
#include "QOR_Display/ExtendedDisplayServices.h"
#include "platform/x11screens/x11Screens.h"
#include "support/screenInfo.h"

#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace {

// A width of 0 mm, the default, stands for a screen that reports no physical size.
x11screens::ScreenInfo screen(uint32_t id, const char* name, int x, int y, int w, int h, unsigned long mm = 0,
                              bool primary = false)
{
    x11screens::ScreenInfo s = lumivane_test::screenInfo(id, name, x, y, w, h, primary);
    s.mmWidth = mm;
    return s;
}

class FakeScreens : public ::testing::Test {
protected:
    // The list is copied into the source, so it outlives the caller's vector. The tests query
    // directly after this call without asking for a new reading, so a new source has to take
    // effect at once.
    void use(std::vector<x11screens::ScreenInfo> screens)
    {
        DisplayServices::setSource([screens] { return screens; });
    }
    void TearDown() override
    {
        DisplayServices::setSource([] { return std::vector<x11screens::ScreenInfo>{}; });
    }
};

// The edges come in the order top, left, bottom, right, with y before x, unlike the x, y, width,
// height of screen().
void expectRect(const qorRect& r, double top, double left, double bottom, double right, const char* what)
{
    EXPECT_EQ(r.top, top) << what;
    EXPECT_EQ(r.left, left) << what;
    EXPECT_EQ(r.bottom, bottom) << what;
    EXPECT_EQ(r.right, right) << what;
}

} // namespace

TEST_F(FakeScreens, BoundsPointsAndDesktopOfTwoDisplays)
{
    // The main display 2560 x 1440 listed second, a 1920 x 1080 one to its right listed
    // first, and a third above the main one.
    use({screen(71, "Right", 2560, 0, 1920, 1080, 0), screen(70, "Main", 0, 0, 2560, 1440, 597, true),
         screen(72, "Above", 0, -900, 1600, 900, 344)});
    // The right edge is the position plus the width, 2560 + 1920 = 4480, and lies just outside the
    // display.
    expectRect(DisplayServices::getDisplayRectFromIndex(0), 0, 2560, 1080, 4480, "right");
    expectRect(DisplayServices::getDisplayRectFromIndexTopDown(0), 0, 2560, 1080, 4480, "right, top-down");
    expectRect(DisplayServices::getDisplayRectFromIndex(2), -900, 0, 0, 1600, "above");
    expectRect(DisplayServices::getDisplayRectFromIndex(3), 0, 0, 0, 0, "not online");
    double legacy[4];
    DisplayServices::getDisplayRectFromIndexTopDown(1, legacy);
    // The array has the order of the rectangle: 2 is the bottom and 3 the right edge.
    EXPECT_EQ(legacy[2], 1440);
    EXPECT_EQ(legacy[3], 2560);
    // Every display counts for the desktop, the third one too; the origin is not added.
    expectRect(DisplayServices::getDisplayRectFromDesktop(false), -900, 0, 1440, 4480, "desktop");
    // The desktop spans from the top of the third display at -900 to the bottom of the main one at
    // 1440. Flipping makes no difference to it, nor to the points below.
    expectRect(DisplayServices::getDisplayRectFromDesktop(true), -900, 0, 1440, 4480, "desktop, flipped");

    // Left and top edges belong to a display, right and bottom edges do not: x = 2559 is on 70,
    // 2560 on 71, and 4480 is past both. The point 3000, 1080 is within the desktop's bounds but
    // just below the right display, so it gives -1. Negative y reaches the third display down to
    // -900; -901 is outside.
    const struct {
        int x, y;
        long id;
    } points[] = {{2559, 0, 70}, {2560, 0, 71}, {4479, 1079, 71}, {4480, 0, -1},   {3000, 1080, -1},
                  {0, -1, 72},   {0, -901, -1}, {-1, 0, -1},      {1599, -900, 72}};
    for (const auto& p : points)
        for (bool flipped : {false, true})
            EXPECT_EQ(DisplayServices::getDisplayIDFromLocation(p.x, p.y, flipped), p.id) << p.x << "," << p.y;

    EXPECT_EQ(DisplayServices::getMainDisplayID(), 70u) << "the primary output, wherever it is listed";
    EXPECT_EQ(DisplayServices::getDisplayIndexFromID(72), 2);
    EXPECT_EQ(DisplayServices::getDisplayIDFromIndex(1), 70u);
    // 597 mm are about 23.5 inches, so 2560 pixels give roughly 108.9 per inch. A display without
    // a physical size, or an unknown one, gets 96 instead of a division by zero.
    EXPECT_NEAR(DisplayServices::getDisplayDPI(70), 2560 / (597 / 25.4), 1e-3);
    EXPECT_EQ(DisplayServices::getDisplayDPI(71), 96.0f) << "no physical size reported";
}

TEST_F(FakeScreens, IdentifiersThatAreNotOnline)
{
    use({screen(70, "Main", 0, 0, 800, 600, 300, true), screen(71, "Second", 800, 0, 640, 480, 200)});
    // A display unplugged since it was chosen: no lookup picks another display in its place.
    EXPECT_EQ(DisplayServices::findDisplayIndexFromID(99), -1);
    // 0 is what the lookups return when they find no display, so passing such a result on must not
    // lead to one either.
    EXPECT_EQ(DisplayServices::findDisplayIndexFromID(0), -1);
    EXPECT_EQ(DisplayServices::getDisplayIndexFromID(99), -1);
    EXPECT_EQ(DisplayServices::getDisplayIndexFromID(0), -1);
    EXPECT_EQ(DisplayServices::getDisplayNameFromID(99), "Unknown Display");
    EXPECT_EQ(DisplayServices::getDisplayIDFromName("Nothing"), 0u);
    EXPECT_EQ(DisplayServices::getDisplayIDFromIndex(-1), 0u);
    EXPECT_EQ(DisplayServices::locateCurrentProfileForDisplay(99), "");
    EXPECT_EQ(DisplayServices::getDisplayDPI(99), 96.0f);
}

TEST_F(FakeScreens, NoDisplays)
{
    use({});
    EXPECT_TRUE(DisplayServices::getNamedDisplays().empty());
    expectRect(DisplayServices::getDisplayRectFromDesktop(false), 0, 0, 0, 0, "desktop");
    EXPECT_EQ(DisplayServices::getDisplayIDFromLocation(0, 0, true), -1);
    EXPECT_EQ(DisplayServices::getMainDisplayID(), 0u);
    const desktopConfiguration config = ExtendedDisplayServices::getDesktopConfiguration();
    EXPECT_TRUE(config.displays.empty());
    EXPECT_EQ(config.smallestDisplayIndex, -1);
    // The main index stays 0 with no displays, unlike the smallest index, which is -1. Code using
    // it has to check that the list is not empty.
    EXPECT_EQ(config.mainDisplayIndex, 0);
    EXPECT_TRUE(config.getNormalizedConfiguration(100, 100).empty());
}

TEST_F(FakeScreens, TenthDisplayIsNumberedZeroAndTheListHoldsTwenty)
{
    std::vector<x11screens::ScreenInfo> many;
    // Two more than the list holds: 20 are kept and the last two are dropped.
    for (int i = 0; i < 22; ++i)
        many.push_back(screen(100 + i, "Panel", i * 100, 0, 100, 100));
    use(many);
    const std::vector<displayNameStruct> displays = DisplayServices::getNamedDisplays();
    ASSERT_EQ(displays.size(), DisplayServices::kMaxDisplays);
    EXPECT_EQ(displays[0].indexedName, "Panel 1");
    EXPECT_EQ(displays[8].indexedName, "Panel 9");
    // Positions 1 to 9 are written as they are and the tenth as 0, which keeps the number to one
    // digit.
    EXPECT_EQ(displays[9].indexedName, "Panel 0");
    EXPECT_EQ(displays[0].name, "Panel");
}

TEST(DisplayServicesNames, BrandWordsAreStrippedOnlyWithTheirBlank)
{
    // A brand is removed when it starts the name in exactly this spelling and a blank follows.
    // "Sony" alone and "SonyX 1" therefore stay whole, and so does the lower-case "eizo". One
    // blank goes with the brand, so the second one in "Samsung  S27" remains. Dell is not among
    // the words removed.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"Apple Studio Display", "Studio Display"},
                 {"NEC PA271W", "PA271W"},
                 {"Eizo CG279X", "CG279X"},
                 {"Sony", "Sony"},
                 {"SonyX 1", "SonyX 1"},
                 {"eizo CG279X", "eizo CG279X"},
                 {"Samsung  S27", " S27"},
                 {"Dell U2720Q", "Dell U2720Q"},
                 {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(DisplayServices::stripDisplayNameFromBrand(c.in), c.out) << c.in;
}

TEST_F(FakeScreens, DesktopConfigurationAndItsNormalisedForm)
{
    use({screen(70, "Main", 0, 0, 2560, 1440, 0, true), screen(71, "Right", 2560, 0, 1920, 1080)});
    const desktopConfiguration config = ExtendedDisplayServices::getDesktopConfiguration();
    ASSERT_EQ(config.displays.size(), 2u);
    expectRect(config.bounds, 0, 0, 1440, 4480, "bounds");
    // Smallest goes by area: 1920 x 1080 is 2,073,600 pixels against 3,686,400 for the main
    // display.
    EXPECT_EQ(config.smallestDisplayIndex, 1);
    EXPECT_EQ(config.mainDisplayIndex, 0);
    EXPECT_TRUE(config.displays[0].isMain);
    EXPECT_FALSE(config.displays[1].isMain);
    EXPECT_EQ(config.displays[1].name, "Right");

    // Same aspect: no pads.
    std::vector<qorRect> n = config.getNormalizedConfiguration(448, 144);
    ASSERT_EQ(n.size(), 2u);
    // Edges become fractions of the padded bounds. 448 x 144 has the ratio of 4480 x 1440, so the
    // first display ends at 2560 / 4480, about 0.571, and the second at 1080 / 1440 = 0.75 of the
    // height.
    EXPECT_NEAR(n[0].right, 2560.0 / 4480, 1e-6);
    EXPECT_NEAR(n[0].bottom, 1.0, 1e-6);
    EXPECT_NEAR(n[1].left, 2560.0 / 4480, 1e-6);
    EXPECT_NEAR(n[1].bottom, 0.75, 1e-6);
    EXPECT_NEAR(n[1].right, 1.0, 1e-6);
    // A square box pads above and below.
    n = config.getNormalizedConfiguration(100, 100);
    // The bounds are 4480 / 1440, about 3.11 times, as wide as high. Each pad is 1520, which makes
    // the height 1440 + 3040 = 4480 and a square; the displays then start at 1520 / 4480, about
    // 0.339.
    const double py = 1440 * (4480.0 / 1440 - 1) * 0.5;
    EXPECT_NEAR(n[0].top, py / (1440 + 2 * py), 1e-5);
    EXPECT_NEAR(n[0].left, 0.0, 1e-6);
    EXPECT_NEAR(n[1].right, 1.0, 1e-6);
    // A box without height has no aspect ratio, so the result is empty.
    EXPECT_TRUE(config.getNormalizedConfiguration(100, 0).empty());

    // Equal areas: the first listed is the smallest; the main display is found by id.
    use({screen(80, "A", 0, 0, 800, 600), screen(81, "B", 800, 0, 600, 800, 0, true)});
    const desktopConfiguration equal = ExtendedDisplayServices::getDesktopConfiguration();
    // 800 x 600 and 600 x 800 both have 480,000 pixels, and a tie does not replace the one found
    // first.
    EXPECT_EQ(equal.smallestDisplayIndex, 0);
    EXPECT_EQ(equal.mainDisplayIndex, 1);
    EXPECT_TRUE(equal.displays[1].isMain);
}

TEST_F(FakeScreens, AnotherThreadWaitsForTheFirstReading)
{
    // The first promise tells the test that the reading has begun, the second lets it finish.
    // Together they hold the reader inside the source for as long as the test needs, without
    // relying on timing.
    std::promise<void> entered, release;
    std::shared_future<void> released = release.get_future().share();
    bool first = true;
    DisplayServices::setSource([&] {
        if (first) {
            // Cleared before waiting, so a further call of the source returns at once. It would
            // otherwise set the first promise twice, which throws.
            first = false;
            entered.set_value();
            released.wait();
        }
        return std::vector<x11screens::ScreenInfo>{screen(70, "Main", 0, 0, 800, 600, 0, true)};
    });
    std::thread reader([] { DisplayServices::queryDisplays(false); });
    // The second thread is started once the reader is known to be inside the source; earlier, it
    // could have become the first reader itself.
    entered.get_future().wait();
    auto other = std::async(std::launch::async, [] { return DisplayServices::getNamedDisplays().size(); });
    // The other thread must not come back with the empty list while the reading runs.
    EXPECT_EQ(other.wait_for(std::chrono::milliseconds(500)), std::future_status::timeout);
    // Has to come before the join: the reader waits for this promise, and joining first would
    // block for good.
    release.set_value();
    reader.join();
    EXPECT_EQ(other.get(), 1u);
}
