// BenQ identification and connection over the simulated DNA library: name trimming and
// matching, model families, the cleaning of text answers, brightness refusal, the LUT
// description and enumeration with its reuse and restart.
#include <gtest/gtest.h>

#include <cstring>

#include "QOR_Monitors/benqIdentification.h"
#include "benqSimSupport.h"

namespace {

TEST(BenQIdentity, TrimsAndMatchesNames)
{
    struct Case {
        const char* name;
        const char* trimmed;
    };
    // The rows show a leading "BenQ ", a trailing "PT" and a display number from 1 to 4 after a
    // space or underscore being dropped, and PV3200 becoming P3200. "SW320_5" keeps its ending
    // because 5 is no such number, and "_1" stays whole because nothing stands before it.
    const Case cases[] = {
        {"BenQ SW2700PT_2", "SW2700"},
        {"SW2700PT", "SW2700"},
        {"BenQ SW271 1", "SW271"},
        {"BenQ PV3200PT", "P3200"},
        {"PV3200 3", "P3200"},
        {"BenQ SW240_4", "SW240"},
        {"SW320_5", "SW320_5"},
        {"BenQ", ""},
        {"A_1", "A"},
        {"_1", "_1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BenQIdentity::trimName4Comp(c.name), c.trimmed) << c.name;

    // Both names trim to SW2700, so prefix, "PT" and display number do not matter. The two
    // refusals below show that a shared beginning is not enough: SW271 is not SW271C, and SW2700
    // is not SW270C.
    EXPECT_TRUE(BenQIdentity("SW2700PT").matchingWith("BenQ SW2700PT_2"));
    EXPECT_TRUE(BenQIdentity("BenQ SW271C").matchingWith("SW271C 2"));
    EXPECT_FALSE(BenQIdentity("SW271").matchingWith("BenQ SW271C"));
    EXPECT_FALSE(BenQIdentity("SW2700PT").matchingWith("SW270C"));
}

TEST(BenQIdentity, ModelFamilies)
{
    struct Case {
        const char* name;
        const char* scalerID;
        bool sw271, sw240, sw271c, sw270c, sw321c, sw2700, sw320, p3200, cSeries;
    };
    // A row can set two flags, since the C series spans several models. The scaler ID can change
    // that answer against the name: "RTD" takes SW270C out of the series, while "MST9U" brings
    // SW2700PT in. SW2401 belongs to no family, so a longer number must not pass as SW240.
    const Case cases[] = {
        {"BenQ SW271C", "", false, false, true, false, false, false, false, false, true},
        {"BenQ SW271", "", true, false, false, false, false, false, false, false, false},
        {"BenQ SW2401", "", false, false, false, false, false, false, false, false, false},
        {"BenQ SW240", "", false, true, false, false, false, false, false, false, false},
        {"BenQ SW270C", "RTD", false, false, false, true, false, false, false, false, false},
        {"BenQ SW2700PT", "MST9U", false, false, false, false, false, true, false, false, true},
        {"BenQ SW321C", "", false, false, false, false, true, false, false, false, true},
        {"BenQ SW320", "", false, false, false, false, false, false, true, false, false},
        {"BenQ PV3200PT", "", false, false, false, false, false, false, false, true, false},
    };
    for (const Case& c : cases) {
        BenQIdentity id(c.name);
        // Set after construction, so the family checks must use the present field and not a result
        // worked out from the name alone.
        id.scalerID = c.scalerID;
        EXPECT_EQ(id.isSW271(), c.sw271) << c.name;
        EXPECT_EQ(id.isSW240(), c.sw240) << c.name;
        EXPECT_EQ(id.isSW271C_MStar(), c.sw271c) << c.name;
        EXPECT_EQ(id.isSW270C_MStar(), c.sw270c) << c.name;
        EXPECT_EQ(id.isSW321C_MStar(), c.sw321c) << c.name;
        EXPECT_EQ(id.isSW2700(), c.sw2700) << c.name;
        EXPECT_EQ(id.isSW320(), c.sw320) << c.name;
        EXPECT_EQ(id.is3200_MStar(), c.p3200) << c.name;
        EXPECT_EQ(id.isSWCSerie_MStar(), c.cSeries) << c.name;
    }
    // The same model name gives both answers, so the firmware version decides. These two versions
    // lie on either side of the limit but do not show where it is.
    BenQIdentity old("BenQ SW2700PT");
    old.firmwareVersion = "V001_20150611";
    EXPECT_TRUE(old.isSWOld());
    old.firmwareVersion = "V002_20160726";
    EXPECT_FALSE(old.isSWOld());
}

TEST(BenQDNA, StatusTexts)
{
    // A status without its own text, such as 1 or a missing library, gives "unknown error". Only 0
    // gives an empty text, which callers can read as no error.
    const std::pair<int, const char*> cases[] = {
        {0, ""},
        {3585, "Initial USBtoI2C fail"},
        {3586, "USBtoI2C Open fail"},
        {3587, "Set VID PID fail"},
        {3588, "Command No Response"},
        {3589, "Command Data Error"},
        {3590, "Command Throw Exception"},
        {3838, "memory alloc fail"},
        {3839, "interrupt"},
        {1, "unknown error"},
        {kVendorSdkMissing, "unknown error"},
    };
    for (const auto& [status, text] : cases)
        EXPECT_EQ(BenQDNA::getDNAErrorString(status), text) << status;
}

TEST(BenQDNA, CleansTextAnswers)
{
    struct Case {
        const char* raw;
        size_t cut;
        const char* cleaned;
    };
    // The text is first cut to the given length, then its unusable tail is removed. "BenQ SW27  !!
    // EFG" is cut at 13 to "BenQ SW27  !!" and loses the marks and spaces, leaving "BenQ SW27".
    // Trimming stops at the first character, which is why "...." leaves one dot.
    const Case cases[] = {
        {"SW2700PT", 13, "SW2700PT"},
        {"BenQ SW271C\xff\xff", 13, "BenQ SW271C"},
        {"BenQ SW2700PT ABCDEFG", 13, "BenQ SW2700PT"},
        {"BenQ SW27  !! EFG", 13, "BenQ SW27"},
        {"ab  ..", 13, "ab"},
        {"....", 13, "."},
        {"", 13, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BenQDNA::cleanDNAText(c.raw, std::strlen(c.raw) + 1, c.cut), c.cleaned) << c.raw;
    // An unterminated area is read no further than its size.
    const char area[4] = {'A', 'B', 'C', 'D'};
    EXPECT_EQ(BenQDNA::cleanDNAText(area, sizeof area, 13), "ABCD");
}

TEST(BenQDNA, QueriesRetryFailuresAndShortAnswers)
{
    simsdk::BenqState& sim = benqsim::useSimulated();
    BenQDNA dna;
    EXPECT_EQ(dna.getSerialNumber(), "") << "no handle, no query";
    EXPECT_EQ(sim.script.count("GetDisplaySerialNumber"), 0);

    dna.handle = 7;
    sim.open = 7;
    // These answers are given one after the other. The first cleans to "ab", which is too short to
    // accept. The second is cut at 13 characters to "BenQ SW271 ~~" and cleans to the full name.
    sim.names[7] = {"ab  !", "BenQ SW271 ~~ garbage"};
    sim.script.queueResult("GetDisplayName", 3588);
    EXPECT_EQ(dna.getDisplayName(), "BenQ SW271");
    EXPECT_EQ(sim.script.count("GetDisplayName"), 3) << "a failure, then a two-letter answer, then the name";

    // Unlike queueResult, which affects one call, setResult makes each call fail, so the query
    // runs through its five attempts and then answers with an empty text.
    sim.script.setResult("GetDisplayScalarID", 3588);
    EXPECT_EQ(dna.getScalarID(), "");
    EXPECT_EQ(sim.script.count("GetDisplayScalarID"), 5);
    EXPECT_EQ(dna.getDNAinfoString("GetSomethingElse", 5), "");
}

TEST(BenQDNA, BrightnessBelowFiveIsRefused)
{
    simsdk::BenqState& sim = benqsim::useSimulated();
    BenQDNA dna;
    // A known starting value makes it visible that a refused level leaves the stored one alone.
    dna.lastBrightness = 60;
    dna.setBrightness(4);
    EXPECT_EQ(dna.lastBrightness, 60);
    EXPECT_EQ(sim.script.count("SetPictureAdjustment 16 4"), 0);

    // The count of one below also shows that a failed brightness write is not tried again, unlike
    // a calibration mode change.
    sim.script.queueResult("SetPictureAdjustment 16 5", 3588);
    dna.setBrightness(5);
    EXPECT_EQ(sim.script.count("SetPictureAdjustment 16 5"), 1);
    EXPECT_EQ(dna.lastBrightness, 5) << "stored even when the write failed";
}

TEST(BenQDNA, CalibrationModeRetriesOnceAndModesCountFromZeroInTheLibrary)
{
    simsdk::BenqState& sim = benqsim::useSimulated();
    BenQDNA dna;
    // Mode 3 of the caller is index 2 in the library. The first attempt fails and the second
    // succeeds, hence two calls with index 2, and the later settings are sent once each.
    sim.script.queueResult("SetCalibModeIndex 2", 3588);
    dna.setupColorEngine(3);
    EXPECT_EQ(sim.script.count("SetCalibModeIndex 2"), 2);
    EXPECT_EQ(sim.script.count("SetCalibSettingInfo 2 7"), 1);
    EXPECT_EQ(sim.script.count("SetUniformitySetting 1"), 1);
}

TEST(BenQLUTInfo, DecodesTheMonitorsDescription)
{
    simsdk::BenqState& sim = benqsim::useSimulated();
    // The order is bits, entries, page size and format of the pre-gamma stage, then bits, entries
    // and page size of the post-gamma stage, as the checks below read them back.
    benqsim::setLUTInfo(sim, 16, 197, 64, 3, 14, 2200, 128, 0);
    // A raw byte that must come through unchanged, so the full answer is kept beside the decoded
    // values.
    sim.lutInfo[12] = 0xAB;
    BenQLUTInfo info;
    EXPECT_FALSE(info.populated());
    info.populate(false);
    ASSERT_TRUE(info.populated());
    EXPECT_EQ(info.preBits(), 16);
    EXPECT_EQ(info.preEntries(), 197);
    EXPECT_EQ(info.prePage(), 64);
    EXPECT_EQ(info.preFormat(), 3);
    EXPECT_EQ(info.postEntries(), 2200);
    EXPECT_EQ(info.postPage(), 128);
    // The largest value of n bits is 2^n - 1, here 2^14 - 1 = 16383.
    EXPECT_EQ(BenQLUTInfo::maxValue(info.postBits()), 16383);
    EXPECT_EQ(info.info[12], 0xAB);
    EXPECT_NE(info.describe().find("    #entries=2200\n"), std::string::npos);

    info.populate(false);
    EXPECT_EQ(sim.script.count("GetLUTInfo"), 1) << "read once unless forced";
    info.populate(true);
    EXPECT_EQ(sim.script.count("GetLUTInfo"), 2);
    // Bits outside 1..16 give no largest value rather than an overflow.
    EXPECT_EQ(BenQLUTInfo::maxValue(0), 0);
    EXPECT_EQ(BenQLUTInfo::maxValue(40), 0);
}

TEST(BenQEnumerator, ListsMatchesAndReusesTheList)
{
    simsdk::BenqState& sim = benqsim::useSimulated();
    sim.handles = {11, 22};
    sim.names[11] = {"BenQ SW2700PT"};
    sim.names[22] = {"BenQ SW271C"};
    BenQEnumerator& e = BenQDNA::enumerator();
    ASSERT_TRUE(e.enumerateBenQDevices(6000, 0));
    // An assertion, not an expectation, because the next lines index the list and would read past
    // its end if it were shorter.
    ASSERT_EQ(e.devices.size(), 2u);
    EXPECT_EQ(e.devices[0].handle, 11u);
    EXPECT_EQ(e.devices[1].name, "BenQ SW271C");
    EXPECT_EQ(BenQDNA::mLastBenQHandle, 0u) << "enumeration leaves no adapter open";
    // Set once for the whole search, not once for each of the two handles.
    EXPECT_EQ(sim.script.count("BenQSetVIDPID 1027 31320"), 1);

    // The log length is compared before and after, so a call of any kind to the library would be
    // noticed.
    const size_t callsBefore = sim.script.log().size();
    ASSERT_TRUE(e.enumerateBenQDevices(6000, 0));
    EXPECT_EQ(sim.script.log().size(), callsBefore) << "a recent list is reused without the library";

    BenQDNA dna;
    EXPECT_TRUE(dna.connect("SW271C_2", 5)) << "an index outside the list falls back to the name";
    EXPECT_EQ(dna.handle, 22u);
    EXPECT_EQ(BenQDNA::mLastBenQHandle, 22u);
    // The name that was asked for is stored, not the "BenQ SW271C" under which the list holds the
    // device.
    EXPECT_EQ(dna.displayName, "SW271C_2");
    // Index 0 is inside the list, but its device is an SW2700PT, so a valid index does not
    // outweigh a name that fails to match. An empty name does not connect either.
    EXPECT_FALSE(dna.connect("BenQ SW320", 0));
    EXPECT_FALSE(dna.connect("", 0));
}

TEST(BenQEnumerator, AnEmptyNameRestartsAtMostUpToTheFourthAttempt)
{
    simsdk::BenqState& sim = benqsim::useSimulated();
    sim.handles = {11};
    sim.names[11] = {""};
    BenQEnumerator& e = BenQDNA::enumerator();
    EXPECT_FALSE(e.enumerateBenQDevices(6000, 0));
    // Each new attempt loads the library's information again, so the three loads count the
    // attempts made before giving up. The device is then dropped, not listed without a name.
    EXPECT_EQ(sim.script.count("BenQLoadFTDIInfo"), 3);
    EXPECT_TRUE(e.devices.empty());

    sim.handles = {0};
    EXPECT_FALSE(e.enumerateBenQDevices(6000, 0)) << "a null handle";
}

TEST(BenQEnumerator, NoLibraryMeansNoDevice)
{
    // With the library absent, each routine reports failure through its normal result. A forced
    // populate also leaves the description empty, so callers have to ask populated() before they
    // use the values.
    benqsim::useMissing();
    EXPECT_FALSE(BenQDNA::enumerator().enumerateBenQDevices(6000, 0));
    BenQDNA dna;
    EXPECT_FALSE(dna.connect("BenQ SW271", 0));
    BenQLUTInfo info;
    info.populate(true);
    EXPECT_FALSE(info.populated());
}

} // namespace
