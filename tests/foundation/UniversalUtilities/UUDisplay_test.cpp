// The UU display object without a screen: the 704-byte big-endian settings file, the
// display folders and their names, custom resolution, size and name, and calibration
// results read from "KXD3.txt".
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <string>

#include "Profiling/DisplayServices.h"
#include "foundation/UniversalUtilities/color/UUDisplay.h"
#include "support/testSupport.h"

namespace fs = std::filesystem;
using lumivane_test::readFile;
using lumivane_test::TempDir;

namespace {

// A display bound by hand, as the platform class binds it to a screen.
class FakeDisplay : public UUDisplay_Common {
public:
    // Fills in the state that binding to a screen would give. Rectangles are ordered top, left,
    // bottom, right, so 1440 by 900 becomes {0, 0, 900, 1440}. The current rectangle starts as a
    // copy of the system one; a custom size later changes the current one alone.
    void bind(const char* name, uint32_t id, double width, double height)
    {
        mSetName(mDisplayName, name);
        mId = id;
        mSystemRect[0] = mSystemRect[1] = 0;
        mSystemRect[2] = height;
        mSystemRect[3] = width;
        std::memcpy(mRect, mSystemRect, sizeof mRect);
        mInUse = 1;
    }
    uint32_t mGet_DisplayID() override { return mId; }
    uint32_t mId = 0;
};

// A fixed record with a distinct value in every field the file reorders.
UTDisplay_customSettings sampleSettings()
{
    // Members not set below start at zero, which keeps whole-record comparisons with memcmp
    // meaningful.
    UTDisplay_customSettings s{};
    std::memset(s.reserved0, 0xA5, sizeof s.reserved0);
    s.illuminant = 4;
    s.luminance = 120.5;
    s.calibrationDate = 1000;
    s.profileDate = 2000;
    s.maxDeltaE = 3.25;
    // The negative values here and in customHeight show whether the sign survives the byte
    // reordering.
    s.unused296 = -1;
    s.avgDeltaE = 0.75;
    s.certificationDate = 3000;
    s.newSettings = 1;
    std::strcpy(s.swopCIEFile, "SWOP.CIE");
    s.customDpiH = 110;
    s.customDpiV = 109.5;
    s.customWidth = 1920;
    s.customHeight = -2;
    s.whitePointX = 0.3127;
    s.whitePointY = 0.329;
    std::strcpy(s.serialNumber, "SN-42");
    return s;
}

// Reads a value without help from the code under test, by reversing its bytes, which suits a
// little-endian host. The int32 bytes 00 00 00 04 become 04 00 00 00 in v and read as 4. The
// memcpy avoids an unaligned access at odd offsets.
template <typename T>
T bigEndianAt(const unsigned char* bytes, size_t offset)
{
    unsigned char v[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i)
        v[i] = bytes[offset + sizeof(T) - 1 - i];
    T out;
    std::memcpy(&out, v, sizeof out);
    return out;
}

// Gives each test its own display-manager folder and a display bound as number 77. The folder flag
// and the lamp source are globals, so they are reset on both sides of a test. No display folder
// exists until a test calls mMakeDisplayFolderPath.
class DisplayFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gUUDisplay_Common_DoNotMakeDisplayFolder = 0;
        displayParamsSetSelectedViewBoothAndLampSource(nullptr);
        // The closing slash belongs to the path: expected paths are formed by plain appending.
        manager = tmp.str() + "/Displays/";
        fs::create_directories(manager);
        display.mSetDisplayManagerPath(manager.c_str());
        display.bind("Color LCD 1", 77, 1440, 900);
    }
    void TearDown() override
    {
        gUUDisplay_Common_DoNotMakeDisplayFolder = 0;
        displayParamsSetSelectedViewBoothAndLampSource(nullptr);
    }
    TempDir tmp;
    std::string manager;
    FakeDisplay display;
};

} // namespace

TEST(UUDisplaySettingsFile, ByteLayoutFollowsTheTable)
{
    const UTDisplay_customSettings s = sampleSettings();
    unsigned char bytes[kUUDisplaySettingsFileSize];
    UUDisplay_CustomSettingsToFile(s, bytes);

    for (size_t i = 0; i < 256; ++i)
        ASSERT_EQ(bytes[i], 0xA5) << "uninterpreted bytes travel as they are, byte " << i;
    // The illuminant index: low 32 bits big-endian, then the upper half as held (zero).
    EXPECT_EQ(bigEndianAt<int32_t>(bytes, 256), 4);
    EXPECT_EQ(bigEndianAt<int32_t>(bytes, 260), 0);
    // Each offset is paired with the value sampleSettings gave one field, such as luminance 120.5
    // at 264 and customDpiH 110 at 584. The values all differ, so two swapped fields cannot go
    // unnoticed.
    const struct {
        size_t offset;
        double value;
    } doubles[] = {{264, 120.5}, {272, 1000}, {280, 2000},  {288, 3.25},   {296, -1},   {304, 0.75},
                   {312, 3000},  {584, 110},  {592, 109.5}, {608, 0.3127}, {616, 0.329}};
    for (const auto& d : doubles)
        EXPECT_EQ(bigEndianAt<double>(bytes, d.offset), d.value) << "double at " << d.offset;
    // A two-byte field, with the file name starting right behind it at 322.
    EXPECT_EQ(bigEndianAt<int16_t>(bytes, 320), 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 322), "SWOP.CIE");
    EXPECT_EQ(bigEndianAt<int32_t>(bytes, 600), 1920);
    EXPECT_EQ(bigEndianAt<int32_t>(bytes, 604), -2);
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 624), "SN-42");

    UTDisplay_customSettings back{};
    UUDisplay_CustomSettingsFromFile(bytes, &back);
    // Comparing the whole record also covers members that no offset above looks at.
    EXPECT_EQ(std::memcmp(&back, &s, sizeof s), 0);
}

TEST_F(DisplayFolderTest, FolderNamesFollowNameLuminanceIlluminantAndSize)
{
    // With maxLuminance at 0 the target luminance goes into the folder name, giving "120"; at 1
    // the name begins with "Max" instead.
    display.mGetSettings().maxLuminance = 0;
    display.mGetSettings().targetLuminance = 120.0;
    ASSERT_EQ(display.mMakeDisplayFolderPath(), 0);
    EXPECT_EQ(display.mGetDisplayFolderPath(), manager + "Color LCD 1/");
    EXPECT_EQ(display.mGetSettingsFilePath(), manager + "Color LCD 1/Settings");
    // The parts are luminance, illuminant and width by height. "D65" comes from the default
    // illuminant index, 6.
    EXPECT_EQ(display.mGetProfileFolderPath(), manager + "Color LCD 1/120_D65_1440x900/");
    EXPECT_TRUE(fs::is_directory(display.mGetProfileFolderPath()));
    // Files are made inside the new folders, so they must be searchable.
    struct stat st {};
    ASSERT_EQ(stat(display.mGetDisplayFolderPath().c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);

    char path[kUTPathSize];
    EXPECT_EQ(display.mGetStdProfilePath(path), 0);
    EXPECT_EQ(std::string(path), manager + "Color LCD 1/120_D65_1440x900/Profile.icc");
    EXPECT_EQ(display.mGetGamutProfilePath(path), 0);
    EXPECT_EQ(std::string(path), manager + "Color LCD 1/120_D65_1440x900/GamutCheck.icc");
    EXPECT_EQ(UUDisplay_Common::mMakeCalibrationResultName(), "KXD3.txt");

    // Maximum luminance, D50 with a booth lamp selected, and a name with a slash.
    display.mGetSettings().maxLuminance = 1;
    display.mGetSettings().illuminant = 4;
    displayParamsSetSelectedViewBoothAndLampSource([] { return std::string("Booth/Lamp"); });
    display.bind("A/B 2", 78, 800, 600);
    display.mMakeDisplayFolderPath();
    // Slashes in the display name and the lamp name both turn into dashes, since a slash would
    // start another folder level.
    EXPECT_EQ(display.mGetProfileFolderPath(), manager + "A-B 2/Max_Booth-Lamp_800x600/");
    char name[kUTNameSize];
    display.mGetIlluminantName(4, name);
    // The name itself keeps its slash; it is replaced only on the way into a folder name.
    EXPECT_STREQ(name, "Booth/Lamp");
    displayParamsSetSelectedViewBoothAndLampSource(nullptr);
    display.mGetIlluminantName(4, name);
    // Without a lamp source the same index 4 goes back to its standard name.
    EXPECT_STREQ(name, "D50");
    display.mGetIlluminantName(12, name);
    // An index with no name must overwrite the "D50" left in the buffer.
    EXPECT_STREQ(name, "");
}

TEST_F(DisplayFolderTest, SettingsSurviveSaveAndLoadAsA704ByteBigEndianFile)
{
    display.mMakeDisplayFolderPath();
    display.mGetSettings().custom = sampleSettings();
    ASSERT_EQ(display.mSaveCustomSettings(), 0);

    const std::string file = readFile(display.mGetSettingsFilePath());
    ASSERT_EQ(file.size(), 704u);
    const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
    EXPECT_EQ(bigEndianAt<double>(bytes, 264), 120.5);
    EXPECT_EQ(bigEndianAt<int32_t>(bytes, 600), 1920);
    // The record in memory is back in host order after the save.
    EXPECT_EQ(display.mGetSettings().custom.luminance, 120.5);

    UTDisplay_customSettings loaded{};
    EXPECT_EQ(display.mLoadCustomSettings(&loaded), 0);
    const UTDisplay_customSettings expected = sampleSettings();
    EXPECT_EQ(std::memcmp(&loaded, &expected, sizeof loaded), 0);

    // A short file gives the end-of-file code with the bytes that were there.
    fs::resize_file(display.mGetSettingsFilePath(), 300);
    // Luminance occupies bytes 264 to 271 and lies inside the 300 that remain, while customWidth
    // at 600 lies beyond them. loaded held 1920 there from the previous load, so the 0 shows that
    // a short read does not leave old values standing.
    EXPECT_EQ(display.mLoadCustomSettings(&loaded), kUUOSErr_eof);
    EXPECT_EQ(loaded.luminance, 120.5);
    EXPECT_EQ(loaded.customWidth, 0);
}

TEST_F(DisplayFolderTest, MissingOrUnwritableSettingsAreReported)
{
    // No folders made: no settings file, and nowhere to save one.
    gUUDisplay_Common_DoNotMakeDisplayFolder = 1;
    // Switching folder making off is not an error: the call answers 0 and the path stays empty.
    EXPECT_EQ(display.mMakeDisplayFolderPath(), 0);
    EXPECT_TRUE(display.mGetDisplayFolderPath().empty());
    // Starts from filled-in values, so the zero luminance below shows that a missing file clears
    // the record. newSettings is 1 afterwards.
    UTDisplay_customSettings loaded = sampleSettings();
    EXPECT_EQ(display.mLoadCustomSettings(&loaded), kUUERR_notFound);
    EXPECT_EQ(loaded.newSettings, 1);
    EXPECT_EQ(loaded.luminance, 0);
    EXPECT_NE(display.mSaveCustomSettings(), 0);

    // The display folder vanished after it was named.
    gUUDisplay_Common_DoNotMakeDisplayFolder = 0;
    display.mMakeDisplayFolderPath();
    fs::remove_all(display.mGetDisplayFolderPath());
    EXPECT_NE(display.mSaveCustomSettings(), 0);
    // A failed save must not bring the vanished folder back.
    EXPECT_FALSE(fs::exists(display.mGetSettingsFilePath()));
}

TEST_F(DisplayFolderTest, LongHomeFoldersAreNeitherCutNorOverrun)
{
    // Three levels of 200 characters keep every single name moderate while the whole path passes
    // 600.
    const std::string deep =
        tmp.str() + "/" + std::string(200, 'h') + "/" + std::string(200, 'o') + "/" + std::string(200, 'm') + "/";
    display.mSetDisplayManagerPath(deep.c_str());
    display.mMakeDisplayFolderPath();
    // The names are whole, however long.
    EXPECT_EQ(display.mGetProfileFolderPath(), deep + "Color LCD 1/Max_D65_1440x900/");
    char path[kUTPathSize];
    // Filled without a terminator, so the empty string checked below must have been written by the
    // call that refused.
    std::memset(path, 'x', sizeof path);
    EXPECT_EQ(display.mGetStdProfilePath(path, sizeof path), kUUERR_bufferTooSmall);
    EXPECT_STREQ(path, "");
    char big[2048];
    EXPECT_EQ(display.mGetStdProfilePath(big, sizeof big), 0);
    EXPECT_EQ(std::string(big), deep + "Color LCD 1/Max_D65_1440x900/Profile.icc");
    // Too long for the file object: the save says so instead of writing elsewhere.
    EXPECT_NE(display.mSaveCustomSettings(), 0);
}

TEST_F(DisplayFolderTest, CustomResolutionAndSizeFallBackToTheSystemValues)
{
    display.mMakeDisplayFolderPath();
    // The setters answer 1 when something changed and 0 when nothing did, as the repeated call
    // with zeros shows.
    EXPECT_EQ(display.mSetCustomDpi(100, 90), 1);
    EXPECT_EQ(display.mGetDpiH(), 100);
    EXPECT_EQ(display.mGetDpiV(), 90);
    EXPECT_EQ(display.mSetCustomDpi(0, 0), 1);
    // Zero means no custom value, and the getter falls back to the system resolution, 72 for a
    // display without a real screen.
    EXPECT_EQ(display.mGetDpiH(), 72);
    EXPECT_EQ(display.mSetCustomDpi(0, 0), 0);

    EXPECT_EQ(display.mSetCustomSize(1000, 700), 1);
    // Width is the first argument but lands in element 3; height lands in element 2.
    EXPECT_EQ(display.mGetRect()[3], 1000);
    EXPECT_EQ(display.mGetRect()[2], 700);
    EXPECT_EQ(display.mSetCustomSize(0, 0), 1);
    EXPECT_EQ(std::memcmp(display.mGetRect(), display.mGetSystemRect(), 4 * sizeof(double)), 0);

    // Both were saved on the way.
    UTDisplay_customSettings loaded{};
    display.mLoadCustomSettings(&loaded);
    EXPECT_EQ(loaded.customDpiH, 0);
    EXPECT_EQ(loaded.customWidth, 0);

    display.mSetCustomSerialNumber("ABC");
    EXPECT_STREQ(display.mGetSerialNumber(), "ABC");
    display.mSetCustomSerialNumber(nullptr);
    // A null serial number removes the custom one, and the getter answers this word instead of
    // null.
    EXPECT_STREQ(display.mGetSerialNumber(), "Unknown");
}

TEST_F(DisplayFolderTest, CustomNameRenamesTheDisplayFolderAndKeepsItsSettings)
{
    display.mMakeDisplayFolderPath();
    // A recognisable value saved under the old name, to be found again under the new one.
    display.mGetSettings().custom.luminance = 99;
    ASSERT_EQ(display.mSaveCustomSettings(), 0);

    EXPECT_EQ(display.mSetCustomName("Proof Monitor"), 0);
    // The file is named after the display's number and holds the custom name, then the system
    // name, each ended by a carriage return.
    EXPECT_EQ(readFile(manager + "77.txt"), "Proof Monitor\rColor LCD 1\r");
    EXPECT_STREQ(display.mGetCustomName(), "Proof Monitor");
    EXPECT_EQ(display.mGetDisplayFolderPath(), manager + "Proof Monitor/");
    // The folder is renamed, not copied, so nothing stays under the old name.
    EXPECT_FALSE(fs::exists(manager + "Color LCD 1"));
    UTDisplay_customSettings loaded{};
    EXPECT_EQ(display.mLoadCustomSettings(&loaded), 0);
    EXPECT_EQ(loaded.luminance, 99);

    // No display-manager folder to write the name file in: reported, nothing renamed.
    FakeDisplay lost;
    lost.mSetDisplayManagerPath((tmp.str() + "/gone/").c_str());
    lost.bind("Other 2", 79, 800, 600);
    // With the name file not written, the custom name stays empty too, so memory and disk keep
    // agreeing.
    EXPECT_NE(lost.mSetCustomName("X"), 0);
    EXPECT_STREQ(lost.mGetCustomName(), "");

    // A later display object for the same screen finds the same folder.
    FakeDisplay again;
    again.mSetDisplayManagerPath(manager.c_str());
    again.bind("Color LCD 1", 77, 1440, 900);
    // No custom name was given to this object, so it can only come from what the first one left on
    // disk for number 77.
    again.mMakeDisplayFolderPath();
    EXPECT_EQ(again.mGetDisplayFolderPath(), manager + "Proof Monitor/");
}

TEST_F(DisplayFolderTest, CalibrationResultsFillTheDatesOfTheirProcess)
{
    // Differs from the 4 in sampleSettings, so a 5 in the result must come from the display's own
    // settings.
    display.mGetSettings().illuminant = 5;
    // Text of a results file with the three dates and the luminance it must produce. Calibrate
    // fills the calibration date alone, Profile the profile date, and Certify both the profile and
    // the certification date. In the line with "xx" in front, the place where the value is read
    // still belongs to the shifted key, which gives 0.
    const struct {
        const char* text;
        double calibration, profile, certification, luminance;
    } cases[] = {
        {"Process: Calibrate\nDate_Time: 1000\nLuminance: 120\n", 1000, 0, 0, 120},
        {"Process: Certify\nDate_Time: 1000\nLuminance: 120\n", 0, 1000, 1000, 120},
        {"Process: Profile\nDate_Time: 1000\n", 0, 1000, 0, 0},
        // Calibrate, then Profile in the same line: the later match decides.
        {"Process: Calibrate and Profile\nDate_Time: 7\n", 0, 7, 0, 0},
        // The value is read at the key's length from the line's start.
        {"Process: Calibrate\nDate_Time: 5\nxxLuminance: 140\n", 5, 0, 0, 0},
        // No process: the date goes nowhere; the last line has no line end and is not read.
        {"Date_Time: 9\nLuminance: 80", 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const std::string path = tmp.write("KXD3.txt", c.text).string();
        // The record starts with 1000, 2000, 3000 and 120.5, so the zeros in the table show that
        // reading clears it first.
        UTDisplay_customSettings r = sampleSettings();
        EXPECT_EQ(display.mGetCalibrationResultsFromFile(path.c_str(), &r), 0);
        EXPECT_EQ(r.calibrationDate, c.calibration) << c.text;
        EXPECT_EQ(r.profileDate, c.profile) << c.text;
        EXPECT_EQ(r.certificationDate, c.certification) << c.text;
        EXPECT_EQ(r.luminance, c.luminance) << c.text;
        EXPECT_EQ(r.illuminant, 5) << c.text;
    }
    UTDisplay_customSettings r = sampleSettings();
    // A missing file is no failure either, but the record is only cleared: illuminant ends as 0
    // and does not take the display's 5.
    EXPECT_EQ(display.mGetCalibrationResultsFromFile((tmp.str() + "/none.txt").c_str(), &r), 0);
    EXPECT_EQ(r.illuminant, 0);
    EXPECT_EQ(r.luminance, 0);
}

TEST_F(DisplayFolderTest, ProcessedResultsAreSavedOnlyBesideAProfile)
{
    display.mMakeDisplayFolderPath();
    const std::string folder = display.mGetProfileFolderPath();
    std::FILE* f = std::fopen((folder + "KXD3.txt").c_str(), "w");
    ASSERT_TRUE(f);
    std::fputs("Process: Calibrate\nDate_Time: 1234\nLuminance: 160\nWhitePointx: 0.31\n", f);
    // Closed before processing, as buffered text would otherwise not be in the file yet.
    std::fclose(f);

    // A nonzero date, so that the clearing can be seen.
    display.mGetSettings().custom.calibrationDate = 55;
    display.mProcessCalibrationResults(); // no "Profile.icc" yet: the dates are cleared
    EXPECT_EQ(display.mGetSettings().custom.calibrationDate, 0);

    // An empty file will do, since its presence is what lets the results be saved.
    f = std::fopen((folder + "Profile.icc").c_str(), "w");
    ASSERT_TRUE(f);
    std::fclose(f);
    EXPECT_EQ(display.mProcessCalibrationResults(), 0);
    UTDisplay_customSettings loaded{};
    // Read back from disk, because the record in memory would not show that processing saved it.
    ASSERT_EQ(display.mLoadCustomSettings(&loaded), 0);
    EXPECT_EQ(loaded.calibrationDate, 1234);
    // Reading a Calibrate file leaves the profile date at 0, as the previous test shows, so this
    // date is filled in by mProcessCalibrationResults.
    EXPECT_EQ(loaded.profileDate, 1234);
    EXPECT_EQ(loaded.luminance, 160);
    EXPECT_DOUBLE_EQ(loaded.whitePointX, 0.31);
    EXPECT_EQ(loaded.illuminant, 6);
}

TEST(UUDisplayObject, NewObjectsHoldTheDefaultsAndSevenIdleWorlds)
{
    UUDisplay display;
    EXPECT_STREQ(display.mGetClassName(), "UUDisplay");
    EXPECT_EQ(display.mGetSettings().maxLuminance, 1);
    EXPECT_EQ(display.mGetSettings().targetLuminance, 120.0);
    EXPECT_EQ(display.mGetSettings().illuminant, 6);
    EXPECT_EQ(display.mGetDpiH(), 72);
    EXPECT_EQ(display.mGetDefaultIntent(), 1);
    for (int i = 0; i < kUUDisplayWorldCount; ++i)
        ASSERT_NE(display.mGetColorWorld(i), nullptr);
    // Worlds are never begun here, so matching through the display reports it.
    UTColor c{};
    // Every world exists as an object yet none has been begun, so both forms of the call answer
    // with a code instead of converting.
    EXPECT_EQ(display.mMatchColors(&c, 1), kUUERR_invalidColorWorld);
    EXPECT_EQ(display.mMatchColors(&c, 1, 3, 1), kUUERR_invalidColorWorld);
    // Unbound: no profile path.
    char path[kUTPathSize] = "x";
    // The buffer starts as "x", so the empty string must come from the call, which answers 0
    // although there is no profile.
    EXPECT_EQ(display.mGetProfile(path), 0);
    EXPECT_STREQ(path, "");
    EXPECT_EQ(display.mInit(0), 0);
    EXPECT_EQ(display.mIsInUse(), 0);
}
