// Profile base names and destination paths of displays: the name tokens for brands,
// illuminants, gammas, luminance and black point; the date reused until cleared; the
// path of the selected display and the test whether its assigned profile is the one the
// targets call for.
#include "QOR_CalSDK/src/calibratorProfileNames.h"
#include "QOR_CalSDK/src/calibratorRecords.h"
#include "QOR_CalSDK/src/qor_display.h"
#include "Profiling/DisplayServices.h"
#include "foundation/HandyServices.h"
#include "platform/x11screens/x11Screens.h"
#include "calibratorSupport.h"

#include <fstream>
#include <regex>

using calibrator_test::CalibratorTest;

namespace {

// Builds the targets that the name tokens come from. A luminance of 0 asks for the maximum, a
// gamma of 0 means L* and -2 means sRGB. Kelvins, white point and booth code keep their defaults,
// so tests that need them set them on the result.
qorCalibrationParameters targets(int16_t illuminant, double luminance, double gamma, bool absoluteBlack = true,
                                 double contrast = 0, const std::string& primaries = "")
{
    qorCalibrationParameters p;
    p.mIlluminant.mType = illuminant;
    p.mLuminance = luminance;
    p.mGamma = gamma;
    p.mAbsoluteBlackPoint = absoluteBlack;
    p.mContrastRatio = contrast;
    p.mRGBPrimaries = primaries;
    return p;
}

// Two fake screens in place of the X server's.
void twoScreens(const std::string& first = "SW2700", const std::string& second = "U2720Q")
{
    // The names are captured by value because the source is called after this function has
    // returned; references to its parameters would dangle. The second screen starts at x = 2560,
    // directly right of the first.
    DisplayServices::setSource([first, second] {
        return std::vector<x11screens::ScreenInfo>{lumivane_test::screenInfo(101, first, 0, 0, 2560, 1440, true),
                                                   lumivane_test::screenInfo(102, second, 2560, 0, 1920, 1080)};
    });
}

// Only the clean-up is shared: each test calls twoScreens itself, and does so before created(), so
// that the calibrator finds the fake screens.
class CalibratorProfilePaths : public CalibratorTest {
protected:
    void TearDown() override
    {
        CalibratorTest::TearDown();
        // The source is global; left in place, the fake screens would still be there for later
        // tests.
        DisplayServices::setSource(nullptr);
    }
};

} // namespace

TEST(DisplayProfileBaseName, TokensFollowTheTargets)
{
    using I = qorIlluminantParameter;
    qorCalibrationParameters custom = targets(I::kCustom, 80, 2.2);
    // Each coordinate becomes four decimals without the leading zero and point: 0.3127 gives 3127
    // and 0.329 gives 3290.
    custom.mIlluminant.mWhitePoint[0] = 0.3127;
    custom.mIlluminant.mWhitePoint[1] = 0.329;
    qorCalibrationParameters kelvin = targets(I::kKelvin, 100, 1.8);
    kelvin.mIlluminant.mKelvin = 5500;
    qorCalibrationParameters booth = targets(I::kD50, 160, 2.2);
    // The type stays D50, but a booth code takes the place of the D50 token in the name.
    booth.mIlluminant.mViewboothCode = "JLD";

    // Tokens come in a fixed order: display name and index + 1, illuminant, primaries, luminance,
    // gamma, relative contrast. Gamma is written times ten, so index 0 with D50, 120 and 2.2 gives
    // "SW2700PT 1_D50_L120_G22". Contrast 1000 with a black point that is not absolute adds
    // "_Rel1000". A slash in a display or primaries name turns into a dash, so the result stays a
    // single file name.
    const struct {
        std::string display;
        int index;
        qorCalibrationParameters targets;
        std::string name;
    } cases[] = {
        {"SW2700", 0, targets(I::kD50, 120, 2.2), "SW2700PT 1_D50_L120_G22"},
        {"SW2700PT", 1, targets(I::kD65, 120, 2.2), "SW2700PT 2_D65_L120_G22"},
        {"CS2740 2", 0, targets(I::kD65, 100, 1.8), "CS2740 2_D65_L100_G18"}, // keeps its own suffix
        {"U2720Q", 0, targets(I::kD65, 0, -2), "U2720Q 1_D65_LMax_G(sRGB)"},  // sRGB, maximum luminance
        {"U2720Q", 0, targets(I::kP3, 120, 0), "U2720Q 1_P3_L120"},           // L* (gamma 0): no gamma token
        {"U2720Q", 0, targets(I::kNative, 120, 2.2, false, 1000), "U2720Q 1_Native_L120_G22_Rel1000"},
        {"U2720Q", 2, custom, "U2720Q 3_WP(3127-3290)_L80_G22"},
        {"U2720Q", 0, kelvin, "U2720Q 1_K5500_L100_G18"},
        {"U2720Q", 0, booth, "U2720Q 1_JLD_L160_G22"},
        {"U2720Q", 0, targets(I::kD50, 120, 2.2, true, 0, "Adobe RGB"), "U2720Q 1_D50_Adobe RGB_L120_G22"},
        // Outside text never leaves the folder.
        {"../../x", 0, targets(I::kD50, 120, 2.2), "..-..-x 1_D50_L120_G22"},
        {"A/B", 0, targets(I::kD50, 120, 2.2, true, 0, "../P"), "A-B 1_D50_..-P_L120_G22"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qorDisplayProfileBaseName(c.display, c.index, c.targets), c.name) << c.display;
}

TEST(DisplayProfileBaseName, DateTextIsUtcWithDots)
{
    // regex_match covers the whole text, so nothing may stand before or after the date. Dots
    // separate hours, minutes and seconds where a colon would be usual.
    EXPECT_TRUE(std::regex_match(qorProfileNameDateText(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d\.\d\d\.\d\dZ)")))
        << qorProfileNameDateText();
}

TEST_F(CalibratorProfilePaths, AppendedDateIsReusedUntilCleared)
{
    twoScreens();
    QORCalibratorPrivate& calibrator = created();
    ASSERT_EQ(calibrator.mDisplays.size(), 2u);
    calibrator.mCalibrationParameters = targets(qorIlluminantParameter::kD50, 120, 2.2);
    calibrator.appendDateToProfileName(true);
    const std::string first = calibrator.makeDisplayParametersString(&calibrator.mDisplays[0]);
    ASSERT_TRUE(std::regex_match(first, std::regex(R"(SW2700PT 1_D50_L120_G22_\d{4}-.*Z)"))) << first;
    // The date holds no underscore itself, so the last one in the name is the separator in front
    // of it.
    const std::string date = first.substr(first.rfind('_') + 1);
    // The second name is made later but must carry the same date, so that the displays of one run
    // share it.
    EXPECT_EQ(calibrator.makeDisplayParametersString(&calibrator.mDisplays[1]), "U2720Q 2_D50_L120_G22_" + date);
    calibrator.mLastDateProfileString = "2000-01-01T00.00.00Z"; // stands for a later clock
    // The planted date turns up in the name, which shows that the stored text is used and the
    // clock is not read again.
    EXPECT_EQ(calibrator.makeDisplayParametersString(&calibrator.mDisplays[0]),
              "SW2700PT 1_D50_L120_G22_2000-01-01T00.00.00Z");
    calibrator.clearLastDateProfileString();
    // The new time cannot be known, so only the 24 characters up to and including the last
    // underscore are compared.
    EXPECT_EQ(calibrator.makeDisplayParametersString(&calibrator.mDisplays[0]).substr(0, 24),
              "SW2700PT 1_D50_L120_G22_");
    EXPECT_NE(calibrator.mLastDateProfileString, "2000-01-01T00.00.00Z");
}

TEST_F(CalibratorProfilePaths, DefaultPathFollowsTheSelectedDisplay)
{
    twoScreens();
    QORCalibratorPrivate& calibrator = created();
    calibrator.mCalibrationParameters = targets(qorIlluminantParameter::kD65, 0, 2.2);
    const std::string folder = commonFolders::getSystemProfilesFolder();
    // No display is passed: the path follows the selection, which starts at the first display.
    // Luminance 0 appears as LMax.
    EXPECT_EQ(calibrator.makeDefaultProfilePath(), folder + "SW2700PT 1_D65_LMax_G22.icc");
    ASSERT_TRUE(calibrator.setSelected(1));
    EXPECT_EQ(calibrator.makeDefaultProfilePath(), folder + "U2720Q 2_D65_LMax_G22.icc");
    EXPECT_NE(
        logText("calibrator.log").find("The destination profile will be: " + folder + "U2720Q 2_D65_LMax_G22.icc"),
        std::string::npos);

    // No selected display: nothing, and the last path stays.
    calibrator.setSelected(-1);
    // The empty answer must not overwrite mCustomProfilePath, which still holds the second
    // display's path.
    EXPECT_EQ(calibrator.makeDefaultProfilePath(), "");
    EXPECT_EQ(calibrator.mCustomProfilePath, folder + "U2720Q 2_D65_LMax_G22.icc");

    // A custom name stays in force.
    calibrator.setSelected(0);
    ASSERT_TRUE(calibrator.setCustomProfileName("Mine.icc", false));
    EXPECT_EQ(calibrator.customProfileName(), "Mine.icc");
    // The custom name replaces the whole generated name, while the folder stays the same.
    EXPECT_EQ(calibrator.makeDefaultProfilePath(), folder + "Mine.icc");
}

TEST_F(CalibratorProfilePaths, MatchingComparesFileNamesOfTheAssignedProfile)
{
    twoScreens();
    QORCalibratorPrivate& calibrator = created();
    calibrator.mCalibrationParameters = targets(qorIlluminantParameter::kD50, 120, 2.2);
    // Making the path does not create the file, so the first check below runs with no profile on
    // disk.
    const std::string expected = calibrator.makeDefaultProfilePath();

    // Missing profile: no match.
    EXPECT_FALSE(calibrator.isMatchingDisplayProfile());

    // The content is not a valid ICC profile, yet cases below match: names and existence decide,
    // not the profile's data.
    std::ofstream(expected) << "profile";
    // The record is named after the first screen's id, 101, and holds the path of the profile
    // assigned to it.
    const std::string record = commonFolders::getSystemProfilesFolder() + "display-101.current";
    // Same file name in another folder. It must match too, since folders are left out of the
    // comparison.
    const std::string elsewhere = resources.str() + "/SW2700PT 1_D50_L120_G22.icc";
    std::ofstream(elsewhere) << "profile";
    const struct {
        std::string assigned;
        bool match;
    } cases[] = {{"", false}, {expected, true}, {elsewhere, true}, {resources.str() + "/Other.icc", false}};
    for (const auto& c : cases) {
        // Opening the stream truncates the file, so each case replaces the one before. The
        // temporary stream closes at the end of the statement, which puts the text on disk before
        // the check reads it.
        std::ofstream(record) << c.assigned << "\n";
        EXPECT_EQ(calibrator.isMatchingDisplayProfile(), c.match) << c.assigned;
    }
    std::filesystem::remove(record);

    calibrator.setSelected(-1);
    // Without a selection the answer is also false, but here it comes with error 13.
    EXPECT_FALSE(calibrator.isMatchingDisplayProfile());
    EXPECT_EQ(calibrator.lastErrorCode(), 13);
}
