// The calibrator's displays over fake screens: enumeration (at most eight, numbered
// without gaps), selection in and beyond the list, a change in the display set, the BenQ
// lists, and the automatic detection of a display's monitor plug-in.
#include "Profiling/DisplayServices.h"
#include "QOR_CalSDK/src/qor_display.h"
#include "QOR_Monitors/monitorHosting.h"
#include "QOR_Monitors/monitorPlugins.h"
#include "platform/x11screens/x11Screens.h"
#include "calibratorSupport.h"

#include <memory>

using calibrator_test::CalibratorTest;

namespace {

// The screen set that the fake source hands out. It is at namespace scope so that the source can
// read it without a capture, and a test changes the set simply by editing it; SetUp fills it anew
// for each test.
std::vector<x11screens::ScreenInfo> gScreens;

using calibrator_test::screen;

class CalibratorDisplays : public CalibratorTest {
protected:
    // The source and the plug-in manifests have to be in place before a test calls created(),
    // because the calibrator it returns already holds its displays.
    void SetUp() override
    {
        CalibratorTest::SetUp();
        registerMonitorPlugins(); // as the client does at start
        gScreens = {screen(101, "SW2700", 0), screen(102, "U2720Q", 1920)};
        // Returns a copy of the current set on each call, so later edits of gScreens are seen
        // without setting the source again.
        DisplayServices::setSource([] { return gScreens; });
        // Three monitor plug-ins, all of the generic kind.
        for (const char* name : {"Generic_LCD", "Native", "LCD_Brightness"})
            resources.write(std::string("Monitors/") + name + ".bundle/Manifest.txt",
                            std::string("Name = ") + name + "\nUIName = " + name + "\n");
    }
    // The source belongs to the whole process. If it stayed set, tests that run later would still
    // get these screens.
    void TearDown() override
    {
        CalibratorTest::TearDown();
        DisplayServices::setSource(nullptr);
    }
};

} // namespace

TEST_F(CalibratorDisplays, TwoDisplaysAreEnumeratedAndTheFirstIsSelected)
{
    QORCalibratorPrivate& calibrator = created("Generic_LCD");
    ASSERT_EQ(calibrator.mDisplays.size(), 2u);
    // The number in a name starts at 1 while getIndex() starts at 0, so "U2720Q 2" is the display
    // with index 1.
    EXPECT_EQ(calibrator.displays(false), (std::vector<std::string>{"SW2700 1", "U2720Q 2"}));
    EXPECT_EQ(calibrator.currentDisplayIndex(), 0);
    EXPECT_EQ(calibrator.mDisplays[1].mNameSansBrand, "U2720Q 2");
    EXPECT_EQ(calibrator.mDisplays[1].getIndex(), 1);
    EXPECT_EQ(calibrator.mDisplays[1].getWidth(), 1920);
    ASSERT_NE(calibrator.mDisplays[0].mDisplay, nullptr);
    EXPECT_EQ(calibrator.mDisplays[0].mDisplay->mMonitorPluginName, "Generic_LCD");
    EXPECT_EQ(calibrator.getDisplaysRect().size(), 2u);
    EXPECT_FALSE(calibrator.isIdenticalDisplays());

    // Selection beyond the list changes nothing; a known name selects, an unknown one
    // deselects every display.
    EXPECT_FALSE(calibrator.setCurrentDisplay(5, false));
    // The two overloads treat a bad choice differently: an index outside the list is refused and
    // the selection stays, but an unknown name returns false and also leaves the index at -1.
    EXPECT_FALSE(calibrator.setCurrentDisplay(-1, true));
    EXPECT_EQ(calibrator.currentDisplayIndex(), 0);
    EXPECT_TRUE(calibrator.setCurrentDisplay(std::string("U2720Q 2")));
    EXPECT_EQ(calibrator.currentDisplayIndex(), 1);
    EXPECT_EQ(calibrator.currentDisplayName(), "U2720Q 2");
    EXPECT_TRUE(calibrator.setCurrentDisplay(1, false));
    EXPECT_FALSE(calibrator.setCurrentDisplay(std::string("Nobody")));
    EXPECT_EQ(calibrator.currentDisplayIndex(), -1);
    EXPECT_TRUE(calibrator.setCurrentDisplay(0, false));
    EXPECT_EQ(calibrator.currentDisplayIndex(), 0);
}

TEST_F(CalibratorDisplays, NoMoreThanEightDisplays)
{
    // Nine screens with the same name: the last one kept is "Panel 8" at index 7 and the ninth is
    // dropped. They count as identical although their numbers differ.
    gScreens.clear();
    for (uint32_t i = 0; i < 9; ++i)
        gScreens.push_back(screen(200 + i, "Panel", static_cast<int>(i) * 1920));
    QORCalibratorPrivate& calibrator = created("Generic_LCD");
    EXPECT_EQ(calibrator.mDisplays.size(), 8u);
    EXPECT_EQ(calibrator.mDisplays[7].mNameSansBrand, "Panel 8");
    EXPECT_TRUE(calibrator.isIdenticalDisplays());
}

TEST_F(CalibratorDisplays, ChangeInTheDisplaySetIsDetectedOnce)
{
    QORCalibratorPrivate& calibrator = created("Generic_LCD");
    // Creating the calibrator already took stock of the displays, so the first check has nothing
    // to report.
    EXPECT_FALSE(calibrator.detectDisplayCountChange());
    EXPECT_FALSE(calibrator.detectDisplayCountChange());

    gScreens.push_back(screen(103, "CS2740", 3840));
    // Reporting a change also rebuilds the list, which then is the set that the next check
    // compares with. That is why an immediate second call returns false.
    EXPECT_TRUE(calibrator.detectDisplayCountChange());
    EXPECT_EQ(calibrator.mDisplays.size(), 3u);
    EXPECT_FALSE(calibrator.detectDisplayCountChange());

    // Removing the first screen renumbers the rest: "U2720Q 2" becomes "U2720Q 1". A display name
    // is therefore no lasting key across a change.
    gScreens.erase(gScreens.begin());
    EXPECT_TRUE(calibrator.detectDisplayCountChange());
    EXPECT_EQ(calibrator.displays(false), (std::vector<std::string>{"U2720Q 1", "CS2740 2"}));

    // A check already running answers at once.
    calibrator.mDetectingDisplays = true;
    gScreens.clear();
    // All screens are gone by now, yet the flag makes the call return before it looks, and the two
    // displays stay in the list.
    EXPECT_FALSE(calibrator.detectDisplayCountChange());
    EXPECT_EQ(calibrator.mDisplays.size(), 2u);
    calibrator.mDetectingDisplays = false;
}

TEST_F(CalibratorDisplays, AutomaticDetectionBindsTheLastPluginThatAnswers)
{
    QORCalibratorPrivate& calibrator = created("Generic_LCD");
    ASSERT_EQ(calibrator.displayPlugins().size(), 3u);
    // The expected name is read from the calibrator's own list, so the test does not depend on the
    // order in which the plug-in folders are found.
    const std::string last = calibrator.displayPlugins().back();
    // Each call deals with one display. With two displays the third call finds none left and
    // answers "done", so a caller has to repeat the call until then.
    EXPECT_EQ(calibrator.onAutoMonitorDetect(false), "done with this display");
    EXPECT_EQ(calibrator.mDisplays[0].mPluginName, last);
    EXPECT_EQ(calibrator.mDisplays[0].mDisplay->mMonitorPluginName, last);
    EXPECT_EQ(calibrator.onAutoMonitorDetect(false), "done with this display");
    EXPECT_EQ(calibrator.onAutoMonitorDetect(false), "done");
    // A set-up process running: nothing happens.
    calibrator.mSetupStep = 2;
    // The empty answer differs from "done": detection has not finished, it was not allowed to run.
    EXPECT_EQ(calibrator.onAutoMonitorDetect(false), "");
    calibrator.mSetupStep = 0;
}

TEST_F(CalibratorDisplays, CurrentMonitorConnectionNeedsASelectedDisplay)
{
    QORCalibratorPrivate& calibrator = created("Generic_LCD");
    // Reading clears any earlier code, so the 13 below can only come from the connection check.
    calibrator.lastErrorOrWarning();
    calibrator.setSelected(-1);
    EXPECT_FALSE(calibrator.onCheckCurrentMonitorConnection(false));
    EXPECT_EQ(calibrator.lastErrorCode(), 13);
    calibrator.setSelected(0);
    // Disconnected first, the display's plug-in is bound and connected again.
    EXPECT_TRUE(calibrator.onCheckCurrentMonitorConnection(true));
    ASSERT_NE(calibrator.mDisplays[0].mDisplay->mMonitorPlugin, nullptr);
    EXPECT_TRUE(calibrator.mDisplays[0].mDisplay->mConnected);
    // With false the connection made by the call above is checked as it stands, without being
    // dropped first.
    EXPECT_TRUE(calibrator.onCheckCurrentMonitorConnection(false));
}

// Records built by hand: object name, UI name and brand decide what is a BenQ display.
TEST_F(CalibratorDisplays, BenQListsAndRealIndexes)
{
    // Without screens the calibrator starts with no displays, and the list then contains just the
    // records made below.
    gScreens.clear();
    QORCalibratorPrivate& calibrator = created();
    // A model that occurs once is listed without its number; two of the same model keep theirs so
    // that they can be told apart. In the last case the first display has no brand and counts
    // through its object name, and the indexes {0, 2} skip the Dell between the two.
    const struct {
        std::vector<std::tuple<std::string, std::string, std::string>> displays; // name, UI name, brand
        std::vector<std::string> listed;
        std::vector<int> indexes;
        bool twoSimilar;
    } cases[] = {
        {{{"SW271 1", "SW271 1", "BenQ"}}, {"SW271"}, {0}, false},
        {{{"SW271 1", "SW271 1", "BenQ"}, {"SW271 2", "SW271 2", "BenQ"}}, {"SW271 1", "SW271 2"}, {0, 1}, true},
        {{{"U2720Q 1", "U2720Q 1", "Dell"}, {"U2720Q 2", "U2720Q 2", "Dell"}}, {}, {}, true},
        {{{"BenQ PD3200U 1", "PD3200U 1", ""}, {"U2720Q 2", "U2720Q 2", "Dell"}, {"SW321C 3", "SW321C 3", "BenQ"}},
         {"BenQ PD3200U", "SW321C"},
         {0, 2},
         false},
    };
    for (const auto& c : cases) {
        calibrator.freeDisplays();
        // Cleared by hand so that a true from one case cannot carry over into the next.
        calibrator.mTwoSimilarBenQ = false;
        for (size_t i = 0; i < c.displays.size(); ++i) {
            // The record holds a plain pointer and the test never deletes the display itself; it
            // leaves that to freeDisplays(), called before each case and once at the end.
            auto* display = new qorDisplay(i);
            display->setDisplayName(std::get<0>(c.displays[i]));
            display->mUIName = std::get<1>(c.displays[i]);
            qorDisplayParameters record;
            record.mUIName = display->mUIName;
            record.mBrand = std::get<2>(c.displays[i]);
            record.mDisplay = display;
            calibrator.mDisplays.push_back(record);
        }
        std::vector<int> indexes;
        EXPECT_EQ(calibrator.BenQDisplays(true, &indexes), c.listed);
        EXPECT_EQ(indexes, c.indexes);
        EXPECT_EQ(calibrator.hasTwoSimilarBenQDisplayModels(), c.twoSimilar);
        for (size_t n = 0; n < c.indexes.size(); ++n)
            EXPECT_EQ(calibrator.getRealDisplayIndex(static_cast<int>(n)), c.indexes[n]);
        // A position beyond the BenQ list gives the number of displays, which is one past the last
        // valid index. Callers have to check the result before they use it.
        EXPECT_EQ(calibrator.getRealDisplayIndex(5), static_cast<int>(c.displays.size()));
    }
    calibrator.freeDisplays();
    // With no displays that number is 0, so here a 0 does not mean the first display.
    EXPECT_EQ(calibrator.getRealDisplayIndex(0), 0);
}

TEST(DisplayNameWithoutIndex, LastBlankOrUnderscoreAndOneCharacterGo)
{
    // The separator must be the last character but one, so "A 12" with its two digits stays whole.
    // " 1" stays as well, since cutting it would leave nothing.
    const std::pair<std::string, std::string> cases[] = {{"SW271 1", "SW271"}, {"SW271_2", "SW271"}, {"SW271", "SW271"},
                                                         {" 1", " 1"},         {"A 12", "A 12"},     {"", ""}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(QORCalibratorPrivate::displayNameWithoutIndex(in), out) << in;
}
