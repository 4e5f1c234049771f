// The display list read from an X server with two monitors (a private Xorg on the dummy
// driver) whose outputs carry EDID blocks: identifiers, names, serials and makers from
// the EDID, bounds, points and resolution.
#include <gtest/gtest.h>

#include "Profiling/DisplayServices.h"
#include "platform/x11screens/x11Screens.h"
#include "support/testSupport.h"
#include "support/xorgDummy.h"

#include <memory>

namespace {

// The monitors stand side by side with their top edges level: 800 x 600, then 640 x 480 from x =
// 800. The rectangles, the points and the 1440 x 600 desktop expected below follow from these
// numbers.
const std::vector<lumivane_test::DummyXorg::Output> kMonitors = {{0, 0, 800, 600}, {800, 0, 640, 480}};

// The server is started once and shared by the suite, while the EDID blocks are stored again
// before a test and the display list is read anew.
class TwoMonitors : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sXorg = std::make_unique<lumivane_test::DummyXorg>(kMonitors); }
    static void TearDownTestSuite()
    {
        DisplayServices::queryDisplays(true);
        sXorg.reset();
    }
    void SetUp() override
    {
        if (!sXorg->ok())
            LUMIVANE_SKIP_UNLESS_CI() << "Xorg with the dummy driver could not be started: " << sXorg->error();
        using lumivane_test::DummyXorg;
        // The second name has a line feed with more text behind it. The list must show "U2720Q"
        // alone, without letting the rest into the name.
        ASSERT_TRUE(DummyXorg::storeEdids({DummyXorg::makeEdid("EIZ", "CG279X", "24681357", 60, 34),
                                           DummyXorg::makeEdid("DEL", "U2720Q\nbad=1", "SN-ABC", 0, 0)}));
        // Forces a new reading, because a list taken before the EDID blocks were stored would lack
        // their names and serials.
        DisplayServices::queryDisplays(true);
    }
    static std::unique_ptr<lumivane_test::DummyXorg> sXorg;
};

std::unique_ptr<lumivane_test::DummyXorg> TwoMonitors::sXorg;

} // namespace

TEST_F(TwoMonitors, ListCarriesEdidNamesSerialsMakersAndBounds)
{
    const std::vector<displayNameStruct> displays = DisplayServices::getNamedDisplays();
    ASSERT_EQ(displays.size(), 2u);
    struct Expected {
        const char* name;
        const char* serial;
        const char* maker;
        // The order is top, left, bottom, right, so the second monitor reads 0, 800, 480, 1440.
        qorRect rect;
    } expected[] = {{"CG279X", "24681357", "EIZ", {0, 0, 600, 800}}, {"U2720Q", "SN-ABC", "DEL", {0, 800, 480, 1440}}};
    for (size_t i = 0; i < 2; ++i) {
        const displayNameStruct& d = displays[i];
        EXPECT_EQ(d.index, static_cast<int32_t>(i));
        EXPECT_NE(d.displayID, 0u);
        EXPECT_EQ(d.name, expected[i].name) << "the name ends at the EDID's line feed";
        EXPECT_EQ(d.indexedName, std::string(expected[i].name) + " " + std::to_string(i + 1));
        EXPECT_EQ(d.serial, expected[i].serial);
        EXPECT_EQ(d.maker, expected[i].maker);
        EXPECT_EQ(d.rect.top, expected[i].rect.top);
        EXPECT_EQ(d.rect.left, expected[i].rect.left);
        EXPECT_EQ(d.rect.bottom, expected[i].rect.bottom);
        EXPECT_EQ(d.rect.right, expected[i].rect.right);
        // The lookups are checked in both directions: index to identifier and back, then
        // identifier to name and back. The last step works because the two names differ.
        EXPECT_EQ(DisplayServices::getDisplayIDFromIndex(d.index), d.displayID);
        EXPECT_EQ(DisplayServices::getDisplayIndexFromID(d.displayID), d.index);
        EXPECT_EQ(DisplayServices::getDisplayNameFromID(d.displayID), d.name);
        EXPECT_EQ(DisplayServices::getDisplayIDFromName(d.name), d.displayID);
    }
    EXPECT_EQ(DisplayServices::getMainDisplayID(), displays[0].displayID) << "the first output is the primary";
    EXPECT_EQ(DisplayServices::getDisplayIDFromLocation(799, 10, false), static_cast<long>(displays[0].displayID));
    // The left edge belongs to a monitor and the right edge does not: 799 is still the first, 800
    // already the second. The result is a signed long because -1 stands for a point outside the
    // monitors.
    EXPECT_EQ(DisplayServices::getDisplayIDFromLocation(800, 10, false), static_cast<long>(displays[1].displayID));
    // x = 1000 lies over the second monitor, whose rows end at 479, so y = 500 misses it although
    // it is inside the desktop's bounds.
    EXPECT_EQ(DisplayServices::getDisplayIDFromLocation(1000, 500, false), -1) << "below the smaller monitor";
    const qorRect desktop = DisplayServices::getDisplayRectFromDesktop(false);
    EXPECT_EQ(desktop.right, 1440);
    EXPECT_EQ(desktop.bottom, 600);
}

TEST_F(TwoMonitors, UnknownIdentifiersAreNotOnline)
{
    const uint32_t unknown = 0x7FFFFF;
    EXPECT_EQ(DisplayServices::findDisplayIndexFromID(unknown), -1);
    EXPECT_EQ(DisplayServices::getDisplayNameFromID(unknown), "Unknown Display");
    EXPECT_EQ(DisplayServices::locateCurrentProfileForDisplay(unknown), "")
        << "no profile of another display for one that has gone";
    // Index 2 is one past the last of the two monitors; 0 is the answer for no display.
    EXPECT_EQ(DisplayServices::getDisplayIDFromIndex(2), 0u);
}
