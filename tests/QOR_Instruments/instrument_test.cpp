// The direct driver base: the error table, the measuring loop and the supported list
// read from description folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/fixedSetUpDriver.h"
#include "QOR_Instruments/instrument.h"
#include "QOR_Instruments/mtMeasure.h"
#include "support/testSupport.h"

namespace {

// Exercises the base of the direct drivers through small drivers defined here, so no device takes
// part. measure hands over to the base's measureLoop, which polls checkMeasurement until a reading
// is ready, the check limit is reached, the callback declines or a cancel is seen. Other tests
// cover the error texts and the list of drivers made from description folders. Registered rows,
// the list and the cancel flag are shared, so the tests that fill the list release it and the loop
// test clears the flag.
class LoopDriver : public instrument_test::AgreeingDriver {
public:
    // The number of the check that succeeds, counting from one.
    int checksToReady = 2;
    bool measure(XYZCol* xyz, SPECTRUM* spectrum) override { return measureLoop(xyz, spectrum); }
    bool checkMeasurement() override
    {
        // With 2, the first check leaves 1 and fails and the second leaves 0 and succeeds. With 9,
        // five checks only bring it down to 4, so the limit ends the loop first.
        if (--checksToReady > 0)
            return false;
        mXYZ = XYZCol{5, 6, 7};
        mReady = true;
        return true;
    }
    bool getMeasurement(XYZCol* xyz, SPECTRUM*) override
    {
        // The caller may pass null; the fetch still counts as a success.
        if (xyz)
            *xyz = mXYZ;
        return true;
    }
    int checks() const { return mCheckCount; }
};

} // namespace

namespace {

// A model this test program drives, so that its description folders are listed.
const instrumentDriverRow kLoopSpyder[] = {{"SpyderX", []() -> instrument* { return new LoopDriver; }}};

} // namespace

TEST(Instrument, ErrorTable)
{
    LoopDriver driver;
    const std::pair<int, const char*> cases[] = {{8006, "instrument_invalid calibration mode"},
                                                 {8015, "instrument measure abort now"},
                                                 {8001, "instrument not supported"},
                                                 {9000, "instrument unknown error"},
                                                 {8000, "instrument unknown error"}};
    for (const auto& [code, text] : cases) {
        // The text passed in never shows: error() answers from the table, and codes without an
        // entry, 8000 and 9000 here, get the unknown error.
        driver.setError(code, "ignored");
        EXPECT_EQ(driver.errorCode(), code);
        EXPECT_EQ(driver.error(), text);
    }
    driver.clearError();
    EXPECT_EQ(driver.errorCode(), 0);
    EXPECT_EQ(driver.error(), "");
}

TEST(Instrument, MeasuringLoop)
{
    struct Case {
        int checksToReady;
        // A plain function pointer, so the lambdas in the table can't capture; null means no
        // callback.
        bool (*callback)(instrument*, int);
        bool cancel;
        bool ok;
        int error;
    };
    const Case cases[] = {
        {2, nullptr, false, true, 0},
        {9, nullptr, false, false, 8007},                                // the check limit (5)
        {2, [](instrument*, int) { return false; }, false, false, 8015}, // declined after the first check
        {2, nullptr, true, false, 8014},
    };
    for (const Case& c : cases) {
        // A new driver for each case, so the check count and error code start afresh.
        LoopDriver driver;
        driver.init("SpyderX", "", {0, 0}, "");
        driver.checksToReady = c.checksToReady;
        driver.setCallback(c.callback);
        // Set on every pass because the flag belongs to the shared measuring object, not to the
        // driver.
        mtMeasure::sMEAS.setCancel(c.cancel);
        // Seeded with 9 so that the 7 expected on success can only come from the reading.
        XYZCol xyz{9, 9, 9};
        EXPECT_EQ(driver.measure(&xyz, nullptr), c.ok);
        EXPECT_EQ(driver.errorCode(), c.error);
        if (c.ok) {
            EXPECT_EQ(xyz.Z, 7.0f);
        }
        // This case would be ready at its second check, so a count of 1 shows that the loop
        // stopped as soon as the callback declined.
        if (c.error == 8015) {
            EXPECT_EQ(driver.checks(), 1);
        }
    }
    // The last case leaves the flag set, which would cancel measurements in later tests.
    mtMeasure::sMEAS.setCancel(false);
}

TEST(Instrument, DescriptionFolders)
{
    lumivane_test::TempDir temp;
    instrument::registerDrivers(kLoopSpyder);
    temp.write("Instruments/09SpyderX.def/manifest.txt", "name=SpyderX\nuiname=Spyder X\nhotspot=120,85\n");
    temp.write("Instruments/10SpyderX.def/manifest.txt", "name=SpyderX\nuiname=\nhotspot=1,2,3\n");
    temp.write("Instruments/11SpyderX.def/manifest.txt", "name=SpyderX\nuiname=Third\nhotspot=120\n");
    temp.write("Instruments/12Other.def/manifest.txt", "name=Colorimeter 9000\n"); // no driver: skipped
    temp.write("Instruments/13Nameless.def/manifest.txt", "uiname=Nobody\n");      // no name: skipped
    // A complete manifest, but its folder lacks the .def ending of the others, so it isn't listed.
    temp.write("Instruments/NotADescription/manifest.txt", "name=SpyderX\nuiname=Hidden\n");
    const auto& list = instrument::enumerateSupportedInstruments((temp.path() / "Instruments").string());
    ASSERT_EQ(list.size(), 3u);
    instrument* first = instrument::getByUIname("Spyder X");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->hotspot().x, 120.0f);
    EXPECT_EQ(first->hotspot().y, 85.0f);
    // The icon path is built from the description's folder; no such file is written here, so the
    // file need not exist.
    EXPECT_EQ(first->iconPath(), (temp.path() / "Instruments" / "09SpyderX.def" / "sensor.tif").string());
    instrument* second = instrument::getByUIname("SpyderX"); // empty uiname: the model name
    ASSERT_NE(second, nullptr);
    // Three numbers are not cut down to the first two: the whole hotspot falls back to 0,0.
    EXPECT_EQ(second->hotspot().x, 0.0f);
    instrument* third = instrument::getByUIname("Third");
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->hotspot().x, 0.0f);
    // The look-up is case-sensitive and gives null for a name it doesn't find.
    EXPECT_EQ(instrument::getByUIname("spyder x"), nullptr);
    EXPECT_EQ(instrument::getByUIname("Hidden"), nullptr);
    instrument::releaseInstruments();
    EXPECT_TRUE(instrument::sSupportedInstruments.empty());
}

// Listing the sensors again keeps the drivers of the earlier listing alive (the calibrator
// may hold one) and releasing the instruments deletes every driver ever listed, not only
// the last listing's: each listing had lost its predecessors' drivers.
TEST(Instrument, DriversOfEarlierListingsLiveUntilReleased)
{
    // Static because the member functions of a local class can't use the enclosing function's
    // automatic variables.
    static int alive = 0;
    struct CountedDriver : LoopDriver {
        CountedDriver() { ++alive; }
        // The override compiles only if the base destructor is virtual, so deleting through an
        // instrument pointer is counted too.
        ~CountedDriver() override { --alive; }
    };
    static const instrumentDriverRow kCounted[] = {
        {"i1Display Pro", []() -> instrument* { return new CountedDriver; }}};
    instrument::registerDrivers(kCounted);
    lumivane_test::TempDir temp;
    temp.write("Instruments/04i1Display Pro.def/manifest.txt", "name=i1Display Pro\nuiname=Counted\n");
    const std::string folder = (temp.path() / "Instruments").string();

    instrument::enumerateSupportedInstruments(folder);
    instrument* held = instrument::getByUIname("Counted");
    ASSERT_NE(held, nullptr);
    // The list holds one driver after each listing while the live count grows: 2 after the second
    // and 3 after the third.
    for (int listing = 2; listing <= 3; ++listing) {
        SCOPED_TRACE(listing);
        ASSERT_EQ(instrument::enumerateSupportedInstruments(folder).size(), 1u);
        // The name now finds the newest listing's driver, while held still points to the first.
        EXPECT_NE(instrument::getByUIname("Counted"), held);
        EXPECT_EQ(alive, listing);
        EXPECT_EQ(held->uiname(), "Counted"); // still a live driver
    }
    instrument::releaseInstruments();
    // All three drivers are gone, so held must not be used from here on.
    EXPECT_EQ(alive, 0);
    EXPECT_TRUE(instrument::sSupportedInstruments.empty());
}

TEST(Instrument, HotspotValues)
{
    // Only two whole numbers are accepted, with spaces and a minus sign allowed: " 7 , -3 " gives
    // 7 and -3. A missing or extra part, letters, a fraction or a number too large gives 0,0 for
    // both values.
    const std::pair<std::string, std::pair<float, float>> cases[] = {
        {"120,85", {120, 85}}, {" 7 , -3 ", {7, -3}},     {"120", {0, 0}}, {"1,2,3", {0, 0}},
        {"a,b", {0, 0}},       {"99999999999,1", {0, 0}}, {",", {0, 0}},   {"1.5,2", {0, 0}}};
    for (const auto& [text, expected] : cases) {
        instrument::Description d;
        // A malformed hotspot doesn't reject the description; it still reads as valid.
        ASSERT_TRUE(instrument::readDescription({{"name", "X"}, {"hotspot", text}}, d));
        EXPECT_EQ(d.hotspot.x, expected.first) << text;
        EXPECT_EQ(d.hotspot.y, expected.second) << text;
    }
}
