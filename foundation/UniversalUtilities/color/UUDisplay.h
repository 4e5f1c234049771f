// The UU display object: one monitor for the display calibrator, with its geometry,
// resolution, custom settings kept in the display's "Settings" file, the folders and
// file names of its profiles, its current profile and its colour worlds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/UniversalUtilities/color/UUColorWorld.h"
#include "foundation/UniversalUtilities/color/UUProfile.h"

// The user's custom settings and latest calibration results for one display: 704 bytes,
// host order in memory, big-endian in the "Settings" file (see UUDisplay_CustomSettingsToFile).
struct UTDisplay_customSettings {
    char reserved0[256];
    int64_t illuminant; // illuminant index of the results
    double luminance;   // cd/m²
    double calibrationDate;
    double profileDate;
    double maxDeltaE;
    double unused296;
    double avgDeltaE;
    double certificationDate;
    int16_t newSettings; // 1 when there was no settings file
    char swopCIEFile[262];
    double customDpiH; // 0 = none
    double customDpiV;
    int32_t customWidth; // pixels, 0 = none
    int32_t customHeight;
    double whitePointX;
    double whitePointY;
    char serialNumber[80];
};
static_assert(sizeof(UTDisplay_customSettings) == 704);
static_assert(offsetof(UTDisplay_customSettings, illuminant) == 256);
static_assert(offsetof(UTDisplay_customSettings, luminance) == 264);
static_assert(offsetof(UTDisplay_customSettings, calibrationDate) == 272);
static_assert(offsetof(UTDisplay_customSettings, profileDate) == 280);
static_assert(offsetof(UTDisplay_customSettings, maxDeltaE) == 288);
static_assert(offsetof(UTDisplay_customSettings, unused296) == 296);
static_assert(offsetof(UTDisplay_customSettings, avgDeltaE) == 304);
static_assert(offsetof(UTDisplay_customSettings, certificationDate) == 312);
static_assert(offsetof(UTDisplay_customSettings, newSettings) == 320);
static_assert(offsetof(UTDisplay_customSettings, swopCIEFile) == 322);
static_assert(offsetof(UTDisplay_customSettings, customDpiH) == 584);
static_assert(offsetof(UTDisplay_customSettings, customDpiV) == 592);
static_assert(offsetof(UTDisplay_customSettings, customWidth) == 600);
static_assert(offsetof(UTDisplay_customSettings, customHeight) == 604);
static_assert(offsetof(UTDisplay_customSettings, whitePointX) == 608);
static_assert(offsetof(UTDisplay_customSettings, whitePointY) == 616);
static_assert(offsetof(UTDisplay_customSettings, serialNumber) == 624);

// The display settings record: calibration targets and the custom settings (928 bytes).
struct UTDisplay_settings {
    char reserved0[74];
    int16_t maxLuminance; // 1 = calibrate to the maximum luminance
    char reserved76[4];
    double targetLuminance; // cd/m²
    int64_t illuminant;     // 6 = D65
    char reserved96[128];
    UTDisplay_customSettings custom;
};
static_assert(sizeof(UTDisplay_settings) == 928);
static_assert(offsetof(UTDisplay_settings, maxLuminance) == 74);
static_assert(offsetof(UTDisplay_settings, targetLuminance) == 80);
static_assert(offsetof(UTDisplay_settings, illuminant) == 88);
static_assert(offsetof(UTDisplay_settings, custom) == 224);

// Size of the "Settings" file.
constexpr size_t kUUDisplaySettingsFileSize = sizeof(UTDisplay_customSettings);

// The record in the file's byte order and back. The illuminant index is written as its
// low 32 bits big-endian followed by its upper 32 bits as they are held in memory.
void UUDisplay_CustomSettingsToFile(const UTDisplay_customSettings& settings,
                                    unsigned char bytes[kUUDisplaySettingsFileSize]);
void UUDisplay_CustomSettingsFromFile(const unsigned char bytes[kUUDisplaySettingsFileSize],
                                      UTDisplay_customSettings* settings);

// Set by the calibrator when it is created: displays made afterwards build no folders.
extern uint8_t gUUDisplay_Common_DoNotMakeDisplayFolder;

// The indices of the seven colour worlds a display owns.
enum : int {
    kUUDisplayWorldGeneral = 0,
    kUUDisplayWorldIntent3 = 1,
    kUUDisplayWorldIntent1 = 2,
    kUUDisplayWorldIntent0 = 3,
    kUUDisplayWorldSecondSet = 3, // added to the first-set index for the second set
    kUUDisplayWorldCount = 7,
};

class UUDisplay_Common;
// Names and makes the display folder, the settings file path and the profile folder of
// display, and stores them in target (null: the display). settings null: the display's own.
long UUDisplay_MakeDisplayFolderPath(UUDisplay_Common* display, UUDisplay_Common* target,
                                     const UTDisplay_settings* settings);

class UUDisplay_Common : public UUBase {
public:
    UUDisplay_Common();
    ~UUDisplay_Common() override;

    long mInit(short level) override;
    long mDispose(short level) override;

    virtual uint32_t mGet_DisplayID();
    virtual uint32_t mGet_FakeDisplayID();
    virtual long mIdle();
    // 1 when either effective resolution changed.
    virtual long mSetCustomDpi(double horizontal, double vertical);
    virtual long mSetCustomName(const char* name);
    // 1 when the effective width or height (whole pixels) changed.
    virtual long mSetCustomSize(double width, double height);
    virtual long mSetSWOPCIEFile(const char* name);
    virtual long mSetSWOPProfilePath(const char* name);
    virtual long mAutoSetSWOPCIEFile();
    virtual long mSetColorCritical(short flag);
    // name out holds size bytes; index 4 names the selected booth lamp when there is one.
    virtual long mGetIlluminantName(long index, char* name, size_t size = kUTNameSize);
    virtual long mSetDisplayManagerPath(const char* path);
    virtual long mSetLabPath(const char* path);
    virtual long mSetDefaultPath(const char* path);
    virtual long mSetProfilesPath(const char* path);
    virtual long mChangeSettings(UTDisplay_settings* settings);
    virtual long mMakeDisplayFolderPath();
    // Writes the 704-byte record big-endian to the settings file; a failure to create,
    // open or write the file is returned.
    virtual long mSaveCustomSettings();
    // Reads the settings file into the record (null: the display's own). 7015 with the
    // new-settings flag set when there is no settings file.
    virtual long mLoadCustomSettings(UTDisplay_customSettings* settings);
    virtual long mCreateColorWorld();
    // The display's current profile, opened; the caller owns (deletes) it.
    virtual long mGetProfile(UUProfile** profile);
    virtual long mMatchColors(UTColor* colors, long count);
    virtual long mMatchColors(UTColor* colors, long count, long intent);
    virtual long mMatchColors(UTColor* colors, long count, long intent, short secondSet);
    virtual long mApplyCorrectionMap(void* map);
    virtual long mGetCalibrationResultsFromFile(const char* path, UTDisplay_customSettings* results);
    virtual long mProcessCalibrationResults();
    virtual long mGetInfoString(char* text);
    virtual long mGetCalibrationStatus(long* status);
    virtual long mGetCalibrationStatusDetails(char* text);
    virtual long mSetIntent(long intent);
    virtual long mUse(long index);
    virtual long mUse(const char* name);
    // path out holds size bytes; a path that does not fit leaves it empty (7051).
    virtual long mGetProfile(char* path, size_t size = kUTPathSize);
    virtual long mGetStdProfilePath(char* path, size_t size = kUTPathSize);
    virtual long mGetGamutProfilePath(char* path, size_t size = kUTPathSize);
    virtual const char* mGetSerialNumber();
    virtual long mSetCustomSerialNumber(const char* serial);

    // "Profile.icc" and "KXD3.txt".
    static std::string mMakeProfileName();
    static std::string mMakeCalibrationResultName();

    // ---- state
    UTDisplay_settings& mGetSettings() { return mSettings; }
    short mIsInUse() const { return mInUse; }
    long mGetIndex() const { return static_cast<long>(mIndex); }
    const char* mGetDisplayName() const { return mDisplayName; }
    const char* mGetCustomName() const { return mCustomName; }
    // Rectangles: top, left, bottom, right.
    const double* mGetSystemRect() const { return mSystemRect; }
    const double* mGetRect() const { return mRect; }
    double mGetDpiH() const { return mDpiH; }
    double mGetDpiV() const { return mDpiV; }
    double mGetSystemDpiH() const { return mSystemDpiH; }
    double mGetSystemDpiV() const { return mSystemDpiV; }
    long mGetDefaultIntent() const { return static_cast<long>(mDefaultIntent); }
    UUColorWorld* mGetColorWorld(int which) const
    {
        return which >= 0 && which < kUUDisplayWorldCount ? mWorlds[which] : nullptr;
    }
    const std::string& mGetDisplayManagerPath() const { return mDisplayManagerPath; }
    const std::string& mGetDisplayFolderPath() const { return mDisplayFolderPath; }
    const std::string& mGetProfileFolderPath() const { return mProfileFolderPath; }
    const std::string& mGetSettingsFilePath() const { return mSettingsFilePath; }
    const std::string& mGetProfilesPath() const { return mProfilesPath; }
    const std::string& mGetSWOPProfilePath() const { return mSWOPProfilePath; }

protected:
    friend long UUDisplay_MakeDisplayFolderPath(UUDisplay_Common*, UUDisplay_Common*, const UTDisplay_settings*);

    void mResetOwnLevel();
    void mDisposeWorlds();
    static void mSetName(char* dst, const char* src);

    UTDisplay_settings mSettings;
    short mInUse;
    double mSystemRect[4];
    double mRect[4];
    int64_t mIndex;
    char mDisplayName[kUTNameSize];
    char mCustomName[kUTNameSize];
    double mDpiH, mDpiV;
    double mSystemDpiH, mSystemDpiV;
    int64_t mOne;
    int64_t mDefaultIntent;
    UUColorWorld* mWorlds[kUUDisplayWorldCount];
    // Paths are held at any length: a long home folder must not cut them.
    std::string mDisplayManagerPath;
    std::string mDisplayFolderPath;
    std::string mProfileFolderPath;
    std::string mLabPath;
    std::string mDefaultPath;
    std::string mSettingsFilePath;
    std::string mProfilesPath;
    std::string mSWOPProfilePath;
    std::string mSerialText;
};

class UUDisplay : public UUDisplay_Common {
public:
    UUDisplay();
    ~UUDisplay() override;

    long mInit(short level) override;

    uint32_t mGet_DisplayID() override;
    // Binds to the online display at index (7022 when there is none).
    long mUse(long index) override;
    long mUse(const char* name) override;
    long mGetProfile(char* path, size_t size = kUTPathSize) override;
    using UUDisplay_Common::mGetProfile;

private:
    uint32_t mDisplayID;
};
