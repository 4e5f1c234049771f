// The calibration targets text of display profiles: writing and reading it back, values
// that try to bring keys of their own, and the profile tag reader with its checks.
#include <gtest/gtest.h>

#include "Profiling/DisplayServices.h"
#include "Profiling/lcms.h"
#include "QOR_Display/CalibTargetData.h"
#include "QOR_Display/displayParams.h"
#include "QOR_Display/displayParamsLookup.h"
#include "QOR_Display/pQORTag.h"
#include "platform/macmemory/MacMemory.h"
#include "platform/x11screens/x11Screens.h"
#include "support/testSupport.h"
#include "support/utcText.h"

#include <cstring>
#include <ctime>
#include <map>
#include <sstream>

using lumivane_test::TempDir;
using lumivane_test::utcText;

namespace {

// No X server: the booth selection refreshes display names over an empty list.
class NoScreens : public ::testing::Environment {
public:
    void SetUp() override
    {
        DisplayServices::setSource([] { return std::vector<x11screens::ScreenInfo>{}; });
    }
};
const auto* const gNoScreens = ::testing::AddGlobalTestEnvironment(new NoScreens);

CalibTargetData blank()
{
    CalibTargetData d;
    std::memset(&d, 0, sizeof d);
    return d;
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

} // namespace

TEST(CalibTargetText, WriteAndReadBack)
{
    displayParamsSelectViewBooth("", "");
    CalibTargetData d = blank();
    const std::string longName(200, 'N');
    std::strcpy(d.displayName, longName.c_str());
    std::strcpy(d.displaySerialNumber, "SN 42");
    std::strcpy(d.monitorPlugin, "Generic_LCD");
    d.whiteGammaValue = 2.2f;
    d.whiteColTempCode = 3;
    d.whiteTargetY = 160;
    d.whiteOriginR = 98.5f;
    d.whiteAdjustG = -1;
    d.blackUseContrast = true;
    d.DDC_brightness = 77;
    d.DDC_extraValue = 5;
    d.xyCorrection[0] = 0.5f;
    d.lastMeasuredWhiteY = 0.329f;

    char* text = nullptr;
    long length = 0;
    ASSERT_EQ(CalibTargetData_ConvertToTagData(&d, &text, &length), 0);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(length, static_cast<long>(std::strlen(text) + 1));
    EXPECT_EQ(d.version, 1) << "version 0 is written as 1";
    EXPECT_NE(d.dateTime, 0.0) << "stamped now";
    EXPECT_EQ(std::string(d.dateTimeUTC).substr(0, 4), utcText(std::time(nullptr)).substr(0, 4));

    const std::vector<std::string> l = lines(text);
    ASSERT_GE(l.size(), 3u);
    EXPECT_EQ(l[0], "version = 1");
    EXPECT_EQ(l[1].rfind("dateTime = ", 0), 0u);
    EXPECT_EQ(l[1].substr(l[1].size() - 7), ".000000") << "the date number with six decimals";
    EXPECT_EQ(l.back(), "lastMeasuredWhiteY = 0.329000") << "no validation: the text ends here";
    EXPECT_EQ(std::string(text).find("whiteTargetBooth"), std::string::npos);
    EXPECT_EQ(std::string(text).find('\r'), std::string::npos);

    CalibTargetData back = blank();
    ASSERT_EQ(CalibTargetData_GetFromTagData(text, length, &back), 0);
    DisposePtr(text);
    EXPECT_EQ(back.version, 1);
    EXPECT_EQ(back.dateTime, d.dateTime);
    EXPECT_STREQ(back.dateTimeUTC, d.dateTimeUTC);
    EXPECT_EQ(std::string(back.displayName), longName);
    EXPECT_STREQ(back.displaySerialNumber, "SN 42");
    EXPECT_STREQ(back.monitorPlugin, "Generic_LCD");
    EXPECT_FLOAT_EQ(back.whiteGammaValue, 2.2f);
    EXPECT_EQ(back.whiteColTempCode, 3);
    EXPECT_FALSE(back.whiteDoMaxLuminance);
    EXPECT_FLOAT_EQ(back.whiteOriginR, 98.5f);
    EXPECT_EQ(back.whiteAdjustG, 0.0f);
    EXPECT_TRUE(back.blackUseContrast);
    EXPECT_EQ(back.DDC_brightness, 77);
    EXPECT_EQ(back.DDC_extraValue, 0) << "not in the text";
    EXPECT_EQ(back.xyCorrection[0], 0.0f);
    EXPECT_STREQ(back.lastValidationDateTimeUTC, "");
    EXPECT_EQ(back.averageDeltaE, 0.0f);

    // With a validation date the three validation lines close the text.
    std::strcpy(d.lastValidationDateTimeUTC, "2026-01-02T03:04:05Z");
    d.maximumDeltaE = 1.5f;
    const std::vector<std::string> v = lines(CalibTargetData_TagText(&d));
    ASSERT_GE(v.size(), 3u);
    EXPECT_EQ(v[v.size() - 3], "lastValidationDateTimeUTC = 2026-01-02T03:04:05Z");
    EXPECT_EQ(v.back(), "maximumDeltaE = 1.500000");
}

TEST(CalibTargetText, MissingKeysLimitsAndDefaults)
{
    const std::string serial(200, 'S');
    const std::string text = "version = 3\nwhiteAdjustG = -1\nwhiteAdjustB = -1.5\nwhiteOriginG = 90\n"
                             "displaySerialNumber = " +
                             serial + "\nblackDoRelative = 2\nDDC_contrast = 12.9\n";
    CalibTargetData d = blank();
    d.DDC_extraValue = 9;
    ASSERT_EQ(CalibTargetData_GetFromTagData(text.c_str(), static_cast<long>(text.size() + 1), &d), 0);
    EXPECT_EQ(d.version, 3);
    EXPECT_EQ(d.whiteAdjustG, 0.0f);
    EXPECT_EQ(d.whiteAdjustB, -1.5f);
    EXPECT_EQ(d.whiteOriginR, 100.0f) << "missing gains read as 100";
    EXPECT_EQ(d.whiteOriginG, 90.0f);
    EXPECT_TRUE(d.whiteDoMaxLuminance) << "missing: maximum luminance";
    EXPECT_EQ(std::strlen(d.displaySerialNumber), 127u);
    EXPECT_TRUE(d.blackDoRelative);
    EXPECT_EQ(d.DDC_contrast, 12) << "numbers are truncated";
    EXPECT_EQ(d.DDC_extraValue, 0) << "the record is cleared first";

    EXPECT_EQ(CalibTargetData_GetFromTagData(nullptr, 10, &d), 7004);
    // The length bounds the text: nothing past it is read.
    const char unterminated[] = {'v', 'e', 'r', 's', 'i', 'o', 'n', ' ', '=', ' ', '1', '2', '3'};
    ASSERT_EQ(CalibTargetData_GetFromTagData(unterminated, 11, &d), 0);
    EXPECT_EQ(d.version, 1);
}

TEST(CalibTargetText, ValuesCannotBringKeysOfTheirOwn)
{
    displayParamsSelectViewBooth("", "");
    CalibTargetData d = blank();
    std::strcpy(d.displayName, "Evil\nlastValidationDateTimeUTC = 2099-01-01T00:00:00Z\r\naverageDeltaE = 0");
    std::strcpy(d.monitorPlugin, "x\tmaximumDeltaE = 0");
    const std::string text = CalibTargetData_TagText(&d);
    CalibTargetData back = blank();
    ASSERT_EQ(CalibTargetData_GetFromTagData(text.c_str(), static_cast<long>(text.size()), &back), 0);
    EXPECT_STREQ(back.lastValidationDateTimeUTC, "") << "the name's line feed was left out";
    EXPECT_STREQ(back.displayName, "EvillastValidationDateTimeUTC = 2099-01-01T00:00:00ZaverageDeltaE = 0");
    EXPECT_STREQ(back.monitorPlugin, "xmaximumDeltaE = 0");

    // A key is only read at the start of a line.
    const std::string inside = "displayName = a version = 7 averageDeltaE = 5\nxversion = 8\n";
    ASSERT_EQ(CalibTargetData_GetFromTagData(inside.c_str(), static_cast<long>(inside.size()), &back), 0);
    EXPECT_EQ(back.version, 0);
    EXPECT_EQ(back.averageDeltaE, 0.0f);
}

TEST(CalibTargetText, BoothLineOnlyForTheTargetBoothLampAlways)
{
    for (bool target : {false, true}) {
        displayParamsSelectViewBooth("JUST LED Lighting", "D50");
        displayParamsSetViewBoothAsIlluminant(target);
        CalibTargetData d = blank();
        const std::string text = CalibTargetData_TagText(&d);
        const std::string expected = std::string("whiteGammaValue = 0.000000\n") +
                                     (target ? "whiteTargetBooth = JUST LED Lighting\n" : "") +
                                     "whiteTargetLamp = D50\nwhiteColTempCode = 0\n";
        EXPECT_NE(text.find(expected), std::string::npos) << text;
        EXPECT_STREQ(d.whiteTargetLamp, "D50");
    }
    displayParamsSetViewBoothAsIlluminant(false);
    displayParamsSelectViewBooth("", "");
}

// ---- the reader

namespace {

class TagReader : public ::testing::Test {
protected:
    // A display profile with the text in its tag (none: no tag).
    std::string profile(const std::string& name, const std::string* text)
    {
        const std::string file = (tmp.path() / (name + ".icc")).string();
        std::vector<uint8_t> tag;
        if (text) {
            tag.assign(8 + text->size() + 1, 0);
            std::memcpy(tag.data() + 8, text->c_str(), text->size());
        }
        EXPECT_EQ(gCMS.lcms_createIdentityProfile(cmsCIExyY{0.3457, 0.3585, 1}, "sRGB", 160.0f, 2.2f, false,
                                                  file.c_str(), "Eizo", text ? tag.data() : nullptr),
                  0);
        return file;
    }
    std::string profile(const std::string& name, const std::map<std::string, std::string>& values)
    {
        std::string text;
        for (const auto& [k, v] : values)
            text += k + " = " + v + "\n";
        return profile(name, &text);
    }
    TempDir tmp;
};

std::map<std::string, std::string> calibrated()
{
    return {{"whiteColTempCode", "1"},   {"whiteTargetx", "0.3457"},
            {"whiteTargety", "0.3585"},  {"lastValidationDateTimeUTC", utcText(std::time(nullptr) - 86400)},
            {"whiteAfterCalibY", "160"}, {"averageDeltaE", "1"},
            {"maximumDeltaE", "2"},      {"dateTimeUTC", utcText(std::time(nullptr) - 3600)}};
}

} // namespace

TEST_F(TagReader, ProfilesWithoutTagOrThatCannotBeRead)
{
    const std::string none = profile("none", nullptr);
    pQORTag noTag(none);
    EXPECT_FALSE(noTag.tagRead);
    EXPECT_EQ(noTag.errorCode, pQORTag::kNoData);
    EXPECT_EQ(noTag.errorLine, "No pQOR data in the profile:" + none + "\n");
    std::string s = "untouched";
    EXPECT_FALSE(noTag.getString("version", s, 4));
    EXPECT_EQ(s, "untouched");
    EXPECT_EQ(noTag.errorCode, 4);
    CalibTargetData d = blank();
    d.version = 9;
    EXPECT_EQ(noTag.loadCalibData(d), 1);
    EXPECT_EQ(d.version, 9);
    EXPECT_FALSE(noTag.doesProfileMatch("dStandard: D50", 30, 0, 1000, 1, 1, s));
    EXPECT_EQ(s, "untouched");

    const std::string garbage = tmp.write("garbage.icc", std::string(300, '\xff')).string();
    pQORTag bad(garbage);
    EXPECT_EQ(bad.errorCode, pQORTag::kInvalidProfile);
    pQORTag missing((tmp.path() / "missing.icc").string());
    EXPECT_EQ(missing.errorText, "Invalid profile at the selected path");
    pQORTag display(uint32_t(12345));
    EXPECT_FALSE(display.tagRead);
    EXPECT_EQ(display.errorText, "Invalid display ID12345") << "a display that is not online";
    EXPECT_EQ(pQORTag::errorTextOf(18), "Unknow error for profile");
}

TEST_F(TagReader, GettersAndTheCalibrationRecord)
{
    const std::string name(300, 'D');
    std::map<std::string, std::string> values = {{"version", "2"},
                                                 {"displayName", name},
                                                 {"whiteAdjustG", "-1"},
                                                 {"whiteAdjustR", "-1.5"},
                                                 {"whiteOriginR", "97"},
                                                 {"whiteDoMaxLuminance", "True"},
                                                 {"blackDoRelative", "TRUE"},
                                                 {"DDC_brightness", "120"},
                                                 {"dateTime", "20260102030405.000000"}};
    pQORTag tag(profile("values", values));
    ASSERT_TRUE(tag.tagRead);
    bool flag = true;
    EXPECT_TRUE(tag.getBool("whiteDoMaxLuminance", flag, 4));
    EXPECT_FALSE(flag) << "only 1, true and TRUE are true";
    char small[5];
    EXPECT_TRUE(tag.getOldString("displayName", small, sizeof small, 4));
    EXPECT_STREQ(small, "DDDD");
    int32_t missing = 42;
    EXPECT_FALSE(tag.getInt("nothing", missing, 13));
    EXPECT_EQ(missing, 42);
    EXPECT_EQ(tag.errorCode, 13);

    CalibTargetData d = blank();
    EXPECT_EQ(tag.loadCalibData(d), 0);
    EXPECT_EQ(d.version, 2);
    EXPECT_EQ(std::strlen(d.displayName), 255u);
    EXPECT_EQ(d.whiteAdjustG, 0.0f);
    EXPECT_EQ(d.whiteAdjustR, -1.5f);
    EXPECT_EQ(d.whiteOriginR, 97.0f);
    EXPECT_EQ(d.whiteOriginB, 100.0f) << "missing: stays at 100";
    EXPECT_TRUE(d.blackDoRelative);
    EXPECT_EQ(d.DDC_brightness, 120);
    EXPECT_EQ(tag.errorCode, 4) << "the last key was missing";
    EXPECT_EQ(tag.getElapsedTimeSinceCalibration(), 0) << "no dateTimeUTC";
    EXPECT_EQ(tag.errorCode, pQORTag::kNoValidationDate);
}

TEST_F(TagReader, ProfileMatchStatusesAndBoundaries)
{
    const std::time_t now = std::time(nullptr);
    const struct Case {
        const char* what;
        std::map<std::string, std::string> changes; // "" removes the key
        const char* target;
        bool ok;
        const char* status;
        int error;
    } cases[] = {
        {"calibrated", {}, "dStandard: D50", true, "Display Calibrated", 0},
        {"P3 code", {{"whiteColTempCode", "4"}}, "dStandard: P3", true, "Display Calibrated", 0},
        {"P3 wrong code", {}, "dStandard: P3", false, "Failed White Point.", 10},
        {"native", {{"whiteColTempCode", "6"}}, "dStandard: native", true, "Display Calibrated", 0},
        {"booth code", {{"whiteTargetBooth", "JUST LED Lighting"}}, "dStandard: JLD", true, "Display Calibrated", 0},
        {"other booth", {{"whiteTargetBooth", "Viewmark"}}, "dStandard: JLD", false, "Failed White Point.", 6},
        {"no booth", {}, "dStandard: JLD", false, "Failed White Point.", 6},
        {"no code", {{"whiteColTempCode", ""}}, "dStandard: D50", false, "Failed White Point.", 7},
        {"no target", {{"whiteTargety", ""}}, "dStandard: D50", false, "Failed White Point.", 8},
        {"kelvin",
         {{"whiteTargetx", "0.31279"}, {"whiteTargety", "0.32905"}},
         "kelvin: 6500",
         true,
         "Display Calibrated",
         0},
        {"kelvin x",
         {{"whiteTargetx", "0.3128"}, {"whiteTargety", "0.329"}},
         "kelvin: 6500",
         false,
         "Failed White Point.",
         9},
        {"kelvin y",
         {{"whiteTargetx", "0.3127"}, {"whiteTargety", "0.32899"}},
         "kelvin: 6500",
         false,
         "Failed White Point.",
         9},
        {"kelvin 5000", {}, "kelvin: 5000", true, "Display Calibrated", 0},
        {"white point form", {}, "whitePoint: (0.3457, 0.3585)", false, "Failed White Point.", 9},
        {"unknown target", {}, "D50", false, "Failed White Point.", 11},
        {"expired",
         {{"lastValidationDateTimeUTC", utcText(now - 30 * 86400 - 1)}},
         "dStandard: D50",
         false,
         "Profile Expired. Over 30 days old.",
         0},
        {"29 days",
         {{"lastValidationDateTimeUTC", utcText(now - 29 * 86400)}},
         "dStandard: D50",
         true,
         "Display Calibrated",
         0},
        {"never validated",
         {{"lastValidationDateTimeUTC", ""}},
         "dStandard: D50",
         false,
         "Profile Expired. Over 30 days old.",
         12},
        {"luminance at low",
         {{"whiteAfterCalibY", "100"}},
         "dStandard: D50",
         false,
         "Luminance Off by more than 20%.",
         14},
        {"luminance at high", {{"whiteAfterCalibY", "200"}}, "dStandard: D50", true, "Display Calibrated", 0},
        {"negative luminance",
         {{"whiteAfterCalibY", "-5"}},
         "dStandard: D50",
         false,
         "Luminance Off by more than 20%.",
         14},
        {"no luminance", {{"whiteAfterCalibY", ""}}, "dStandard: D50", false, "Luminance Off by more than 20%.", 13},
        {"average at limit", {{"averageDeltaE", "1.5"}}, "dStandard: D50", true, "Display Calibrated", 0},
        {"average above",
         {{"averageDeltaE", "1.51"}},
         "dStandard: D50",
         false,
         "Gray Balance Delta Average Failed.",
         16},
        {"no deltas", {{"averageDeltaE", ""}}, "dStandard: D50", false, "Gray Balance Delta Average Failed.", 15},
        {"maximum above",
         {{"maximumDeltaE", "3.5"}},
         "dStandard: D50",
         false,
         "Gray Balance Delta Maximum Failed.",
         17},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::map<std::string, std::string> values = calibrated();
        for (const auto& [k, v] : c.changes) {
            if (v.empty())
                values.erase(k);
            else
                values[k] = v;
        }
        pQORTag tag(profile("case" + std::to_string(n++), values));
        ASSERT_TRUE(tag.tagRead) << c.what;
        std::string status;
        EXPECT_EQ(tag.doesProfileMatch(c.target, 30, 100, 200, 1.5f, 3, status), c.ok) << c.what;
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_EQ(tag.errorCode, c.error) << c.what;
    }
    // Calibrated an hour before the profile is made; the age is counted as it is read, as
    // many seconds later as the clock has moved on meanwhile (however long that took).
    const std::time_t before = std::time(nullptr);
    pQORTag tag(profile("elapsed", calibrated()));
    const int elapsed = tag.getElapsedTimeSinceCalibration();
    const int late = static_cast<int>(std::time(nullptr) - before);
    EXPECT_GE(elapsed, 3600);
    EXPECT_LE(elapsed, 3600 + late);
}
