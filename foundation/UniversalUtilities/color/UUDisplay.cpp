// The UU display object: settings file, folders, calibration results and colour matching
// (portable part), and binding to an online display and its profile (platform part).
#include "foundation/UniversalUtilities/color/UUDisplay.h"

#include "Profiling/DisplayServices.h"
#include "foundation/UniversalUtilities/UUFile.h"
#include "foundation/UniversalUtilities/color/UUIlluminant.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

// When this is not 0, mMakeDisplayFolderPath returns at once: no folder is made, and the folder
// and settings paths keep the values they had.
uint8_t gUUDisplay_Common_DoNotMakeDisplayFolder = 0;

namespace {

// The record's fields that travel big-endian: offset and width in bytes.
struct SwappedField {
    size_t offset;
    size_t width;
};
// Fields that are not listed, such as the serial number text, go to the file byte for byte. A new
// multi-byte number in the record needs an entry here to travel big-endian.
constexpr SwappedField kSwappedFields[] = {
    {offsetof(UTDisplay_customSettings, illuminant), 4}, // only the low half, see below
    {offsetof(UTDisplay_customSettings, luminance), 8},
    {offsetof(UTDisplay_customSettings, calibrationDate), 8},
    {offsetof(UTDisplay_customSettings, profileDate), 8},
    {offsetof(UTDisplay_customSettings, maxDeltaE), 8},
    {offsetof(UTDisplay_customSettings, unused296), 8},
    {offsetof(UTDisplay_customSettings, avgDeltaE), 8},
    {offsetof(UTDisplay_customSettings, certificationDate), 8},
    {offsetof(UTDisplay_customSettings, newSettings), 2},
    {offsetof(UTDisplay_customSettings, customDpiH), 8},
    {offsetof(UTDisplay_customSettings, customDpiV), 8},
    {offsetof(UTDisplay_customSettings, customWidth), 4},
    {offsetof(UTDisplay_customSettings, customHeight), 4},
    {offsetof(UTDisplay_customSettings, whitePointX), 8},
    {offsetof(UTDisplay_customSettings, whitePointY), 8},
};

// The file keeps the low 32 bits of the illuminant index first: on this little-endian
// host those are the first four bytes in memory, reversed in place like any 32-bit field.
static_assert(std::endian::native == std::endian::little, "the settings file layout assumes a little-endian host");

// Swaps the bytes of each listed field from the outside in: 78 56 34 12 becomes 12 34 56 78. Doing
// it twice restores the original, so reading and writing share this function.
void reverseFields(unsigned char* bytes)
{
    for (const SwappedField& f : kSwappedFields)
        for (size_t i = 0; i < f.width / 2; ++i)
            std::swap(bytes[f.offset + i], bytes[f.offset + f.width - 1 - i]);
}

// Display and folder names become one path component: no separators, never "." or "..".
std::string pathComponent(const char* name)
{
    std::string s = name ? name : "";
    for (char& c : s)
        if (c == '/')
            c = '-';
    // A ".." would name the parent folder, so it becomes "--". An empty name stays empty, and
    // callers have to deal with that themselves.
    if (s == "." || s == "..")
        s.assign(s.size(), '-');
    return s;
}

// Text that does not fit leaves an empty string rather than a cut path: a buffer of 8 takes at
// most 7 characters. The result is written only on that failure, so the caller must set it to 0
// beforehand.
void copyOut(char* dst, size_t size, const std::string& text, long* result)
{
    if (!dst || size == 0)
        return;
    if (text.size() >= size) {
        dst[0] = '\0';
        *result = kUUERR_bufferTooSmall;
        return;
    }
    std::memcpy(dst, text.c_str(), text.size() + 1);
}

// Adds a slash only when the folder does not already end in a separator: "/a" and "b" give "/a/b",
// while "Disk:" and "b" give "Disk:b". An empty folder gives a path from the root.
std::string joinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return "/" + name;
    const char last = folder.back();
    return last == '/' || last == ':' || last == '\\' ? folder + name : folder + "/" + name;
}

// A file the UU file object can open for reading: more than that a file is there.
bool readableFile(const std::string& path)
{
    // A path of more than 511 characters does not fit the library's path buffers, so it counts as
    // not readable.
    if (path.empty() || path.size() > static_cast<size_t>(kUTPathMax))
        return false;
    UUFile file;
    return file.mExists(path.c_str()) != 0;
}

// Makes the folder when it is not there yet. No result is returned, so callers go on whether or
// not the folder could be made.
void makeFolder(const std::string& path)
{
    UUFile folder;
    if (folder.mUse(path.c_str()) == 0 && path.size() <= static_cast<size_t>(kUTPathMax) && !folder.mFolderExists())
        folder.mCreateFolder();
}

} // namespace

// The file is an image of the record in memory, so the field offsets are the file format. The
// reversal works on the copy, and the caller's settings stay in host order.
void UUDisplay_CustomSettingsToFile(const UTDisplay_customSettings& settings,
                                    unsigned char bytes[kUUDisplaySettingsFileSize])
{
    std::memcpy(bytes, &settings, kUUDisplaySettingsFileSize);
    reverseFields(bytes);
}

void UUDisplay_CustomSettingsFromFile(const unsigned char bytes[kUUDisplaySettingsFileSize],
                                      UTDisplay_customSettings* settings)
{
    // The reversal is done in a local copy because the caller's bytes must stay unchanged.
    unsigned char host[kUUDisplaySettingsFileSize];
    std::memcpy(host, bytes, sizeof host);
    reverseFields(host);
    std::memcpy(settings, host, sizeof host);
}

// ---------------------------------------------------------------- folders

long UUDisplay_MakeDisplayFolderPath(UUDisplay_Common* display, UUDisplay_Common* target,
                                     const UTDisplay_settings* settings)
{
    // The display supplies the name, ID, size and manager path, the settings supply luminance and
    // illuminant, and the target receives the paths and the custom name. With a null target the
    // display updates itself; with null settings its own are used.
    if (!display)
        return kUUERR_nilPtr;
    if (!target)
        target = display;
    if (!settings)
        settings = &display->mSettings;

    const std::string& manager = display->mDisplayManagerPath;
    // The manager path's last character serves as the separator for the new folders, and names are
    // appended to that path directly. It must therefore end in its separator, as "/Displays/"
    // does.
    const char sep = manager.empty() ? '/' : manager.back();
    const std::string sepText(1, sep);

    // The display's name file: its first line is the name the user gave the display.
    std::string folderName = pathComponent(display->mDisplayName);
    // The file is named after the display ID, such as "5.txt" for ID 5, and lies beside the
    // display folders. It can thus be found before the folder's name is known.
    const std::string nameFile =
        manager + std::to_string(static_cast<unsigned long>(display->mGet_DisplayID())) + ".txt";
    // The system's name is the default; the name file replaces it below only if it yields a usable
    // first line.
    UUDisplay_Common::mSetName(target->mCustomName, display->mDisplayName);
    if (readableFile(nameFile)) {
        UUFile file;
        file.mUse(nameFile.c_str());
        char rows[1][kUUFileLineSize] = {{0}};
        long count = 0;
        file.mReadLines(1, rows, &count);
        const std::string custom = pathComponent(rows[0]);
        if (count == 1 && !custom.empty()) {
            // The shown name keeps its characters and only the folder gets the cleaned one:
            // "Desk/Left" is stored in the folder "Desk-Left".
            UUDisplay_Common::mSetName(target->mCustomName, rows[0]);
            folderName = custom;
        }
    }

    target->mDisplayFolderPath = manager + folderName + sepText;
    makeFolder(target->mDisplayFolderPath);
    target->mSettingsFilePath = target->mDisplayFolderPath + "Settings";

    char illuminant[kUTNameSize] = {0};
    display->mGetIlluminantName(static_cast<long>(settings->illuminant), illuminant, sizeof illuminant);
    // The rectangle is stored as top, left, bottom, right, so the width is entry 3 minus entry 1
    // and the height entry 2 minus entry 0.
    const long width = static_cast<long>(display->mRect[3] - display->mRect[1]);
    const long height = static_cast<long>(display->mRect[2] - display->mRect[0]);
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const std::string luminance =
        settings->maxLuminance ? std::string("Max") : std::to_string(static_cast<long>(settings->targetLuminance));
    // Each combination of luminance, illuminant and size has its own folder: a target of 120.7, an
    // illuminant named D65 and 1920 by 1080 pixels give "120_D65_1920x1080". The luminance loses
    // its fraction, so 120.2 and 120.7 share a folder.
    target->mProfileFolderPath =
        target->mDisplayFolderPath + luminance + "_" + pathComponent(illuminant) + "_" + size + sepText;
    makeFolder(target->mProfileFolderPath);
    return 0;
}

// ---------------------------------------------------------------- UUDisplay_Common

UUDisplay_Common::UUDisplay_Common()
{
    // The slots must be null before the reset, because the reset deletes whatever they point to.
    std::memset(mWorlds, 0, sizeof mWorlds);
    mResetOwnLevel();
}

UUDisplay_Common::~UUDisplay_Common() { mDisposeWorlds(); }

// A longer name is cut to 255 characters, and null gives an empty name. The destination must have
// kUTNameSize bytes.
void UUDisplay_Common::mSetName(char* dst, const char* src) { std::snprintf(dst, kUTNameSize, "%s", src ? src : ""); }

void UUDisplay_Common::mDisposeWorlds()
{
    for (UUColorWorld*& world : mWorlds) {
        delete world;
        world = nullptr;
    }
}

void UUDisplay_Common::mResetOwnLevel()
{
    mInUse = 0;
    for (int i = 0; i < 4; ++i)
        mSystemRect[i] = mRect[i] = 0;
    mIndex = 0;
    mDisplayName[0] = mCustomName[0] = '\0';
    mDisposeWorlds();
    // Every slot gets a new world that is not ready yet, so mMatchColors answers
    // kUUERR_invalidColorWorld until one of them has been built.
    for (UUColorWorld*& world : mWorlds)
        world = new UUColorWorld;
    mOne = 1;
    mDefaultIntent = 1;
    mDisplayManagerPath.clear();
    mDisplayFolderPath.clear();
    mProfileFolderPath.clear();
    mLabPath.clear();
    mDefaultPath.clear();
    mSettingsFilePath.clear();
    mProfilesPath.clear();
    mSWOPProfilePath.clear();
    mSerialText.clear();
    std::memset(&mSettings, 0, sizeof mSettings);
    // The defaults are the maximum luminance and D65. The target of 120 has no effect on the
    // folder name while maxLuminance is set.
    mSettings.maxLuminance = 1;
    mSettings.targetLuminance = 120.0;
    mSettings.illuminant = kIlluminantD65;
    mDpiH = mDpiV = 72;
    mSystemDpiH = mSystemDpiV = 72;
    mSetClassName("UUDisplay_Common");
}

long UUDisplay_Common::mInit(short level)
{
    long result = level == 0 ? UUBase::mInit(0) : 0;
    mResetOwnLevel();
    return result;
}

long UUDisplay_Common::mDispose(short level)
{
    // The slots are null afterwards; mMatchColors checks for that and reports an invalid world.
    mDisposeWorlds();
    mInUse = 0;
    return level == 0 ? UUBase::mDispose(0) : 0;
}

// The common class is not bound to a display, so its ID is 0; UUDisplay overrides this.
uint32_t UUDisplay_Common::mGet_DisplayID() { return 0; }
uint32_t UUDisplay_Common::mGet_FakeDisplayID() { return mGet_DisplayID(); }
long UUDisplay_Common::mIdle() { return 0; }

// A value of 0 means no custom resolution and brings back the system's. The answer is not an error
// code but 1 when the effective resolution changed: going from 110 to 144 gives 1, and setting 144
// again gives 0.
long UUDisplay_Common::mSetCustomDpi(double horizontal, double vertical)
{
    mSettings.custom.customDpiH = horizontal;
    mSettings.custom.customDpiV = vertical;
    mSaveCustomSettings();
    const double oldH = mDpiH, oldV = mDpiV;
    mDpiH = horizontal != 0 ? horizontal : mSystemDpiH;
    mDpiV = vertical != 0 ? vertical : mSystemDpiV;
    return mDpiH != oldH || mDpiV != oldV ? 1 : 0;
}

// The top left corner stays and the right and bottom edges move; 0 brings back the system's edge.
// The answer is 1 when the size changed in whole pixels, so going from 1920 to 1920.4 gives 0.
long UUDisplay_Common::mSetCustomSize(double width, double height)
{
    mSettings.custom.customWidth = static_cast<int32_t>(width);
    mSettings.custom.customHeight = static_cast<int32_t>(height);
    mSaveCustomSettings();
    const long oldW = static_cast<long>(mRect[3] - mRect[1]);
    const long oldH = static_cast<long>(mRect[2] - mRect[0]);
    mRect[3] = width != 0 ? mRect[1] + width : mSystemRect[3];
    mRect[2] = height != 0 ? mRect[0] + height : mSystemRect[2];
    const long newW = static_cast<long>(mRect[3] - mRect[1]);
    const long newH = static_cast<long>(mRect[2] - mRect[0]);
    return newW != oldW || newH != oldH ? 1 : 0;
}

// Writes the display's name file, renames its folder and then works out the paths again. The order
// matters: the last step reads the name back from the file.
long UUDisplay_Common::mSetCustomName(const char* name)
{
    if (!name)
        return mError(kUUERR_nilPtr);
    const std::string nameFile =
        mDisplayManagerPath + std::to_string(static_cast<unsigned long>(mGet_DisplayID())) + ".txt";
    UUFile file;
    file.mUse(nameFile.c_str());
    long result = file.mCreate();
    if (result == 0)
        result = file.mOpenRW();
    if (result != 0) {
        // Nothing can be written to a file that did not open: say so, not success.
        mError(result);
        return result;
    }
    // The custom name must be the first line, as that is the one read when the folder path is
    // made. The display's own name follows as the second.
    const std::string first = std::string(name) + "\r";
    result = file.mWrite(first.data(), static_cast<long>(first.size()));
    if (result != 0 && mError(result) != 0)
        return result;
    const std::string second = std::string(mDisplayName) + "\r";
    result = file.mWrite(second.data(), static_cast<long>(second.size()));
    file.mClose();

    // The display folder takes the new name in place, keeping its settings and profiles.
    if (!mDisplayFolderPath.empty()) {
        std::string folder = mDisplayFolderPath;
        // Trailing separators are removed so that the path ends in the folder's own name; a path
        // that is just "/" is kept.
        while (folder.size() > 1 && (folder.back() == '/' || folder.back() == ':'))
            folder.pop_back();
        UUFile dir;
        if (dir.mUse(folder.c_str()) == 0)
            dir.mRename(pathComponent(name).c_str());
    }
    mSetName(mCustomName, name);
    // The cleaned name from the file now matches the renamed folder, so the paths lead to the
    // existing settings. Without the rename before it, this call would make a new, empty folder.
    mMakeDisplayFolderPath();
    return result;
}

long UUDisplay_Common::mSetSWOPCIEFile(const char* name)
{
    std::snprintf(mSettings.custom.swopCIEFile, sizeof mSettings.custom.swopCIEFile, "%s", name ? name : "");
    mSaveCustomSettings();
    return 0;
}

// The name is taken relative to the profiles folder, so mSetProfilesPath has to come first. If the
// file is not readable the path becomes empty, and the answer is still 0.
long UUDisplay_Common::mSetSWOPProfilePath(const char* name)
{
    mSWOPProfilePath = joinPath(mProfilesPath, name ? name : "");
    if (!readableFile(mSWOPProfilePath))
        mSWOPProfilePath.clear();
    return 0;
}

long UUDisplay_Common::mAutoSetSWOPCIEFile() { return 0; }
long UUDisplay_Common::mSetColorCritical(short) { return 0; }

long UUDisplay_Common::mGetIlluminantName(long index, char* name, size_t size)
{
    if (!name || size == 0)
        return 0;
    name[0] = '\0';
    // For D50 the name of the chosen viewing booth and lamp takes precedence. As this name is part
    // of the profile folder's name, choosing another lamp leads to another folder.
    if (index == kIlluminantD50) {
        const std::string lamp = displayParamsSelectedViewBoothAndLampFilteredName();
        if (!lamp.empty()) {
            std::snprintf(name, size, "%s", lamp.c_str());
            return 0;
        }
    }
    UUIlluminant illuminant;
    illuminant.mUse(index, 0);
    char text[kUUIlluminantNameSize] = {0};
    illuminant.mGetName(text);
    std::snprintf(name, size, "%s", text);
    return 0;
}

namespace {

// A folder the display keeps for later; no path is the empty one.
long keptPath(std::string& into, const char* path)
{
    into = path ? path : "";
    return 0;
}

} // namespace

// The path is stored as given; no folder is looked for or made until mMakeDisplayFolderPath runs.
long UUDisplay_Common::mSetDisplayManagerPath(const char* path) { return keptPath(mDisplayManagerPath, path); }

long UUDisplay_Common::mSetLabPath(const char* path) { return keptPath(mLabPath, path); }

long UUDisplay_Common::mSetDefaultPath(const char* path) { return keptPath(mDefaultPath, path); }

long UUDisplay_Common::mSetProfilesPath(const char* path) { return keptPath(mProfilesPath, path); }

long UUDisplay_Common::mChangeSettings(UTDisplay_settings*) { return 0; }

long UUDisplay_Common::mMakeDisplayFolderPath()
{
    if (gUUDisplay_Common_DoNotMakeDisplayFolder)
        return 0;
    return UUDisplay_MakeDisplayFolderPath(this, nullptr, nullptr);
}

long UUDisplay_Common::mSaveCustomSettings()
{
    UUFile file;
    long result = file.mUse(mSettingsFilePath.c_str());
    // The settings path is empty until the display folder path has been made, and there is nowhere
    // to save to before that.
    if (result == 0 && mSettingsFilePath.empty())
        result = kUUERR_invalidFileName;
    if (result == 0)
        result = file.mCreate();
    if (result == 0)
        result = file.mOpenRW();
    if (result != 0) {
        // A settings file that cannot be made is reported: the settings are not kept.
        mDebugMessagef("cannot save display settings %.400s", mSettingsFilePath.c_str());
        mError(result);
        return result;
    }
    unsigned char bytes[kUUDisplaySettingsFileSize];
    UUDisplay_CustomSettingsToFile(mSettings.custom, bytes);
    result = file.mWrite(bytes, sizeof bytes);
    const long closed = file.mClose();
    // A failed write is reported first; otherwise a failure to close the file counts as a failed
    // save.
    return result != 0 ? result : closed;
}

// Null loads into the display's own settings. The record is cleared before anything is read, so
// after a failure no old values remain and the custom fields read as 0, which means not set.
long UUDisplay_Common::mLoadCustomSettings(UTDisplay_customSettings* settings)
{
    if (!settings)
        settings = &mSettings.custom;
    std::memset(settings, 0, sizeof *settings);
    if (!readableFile(mSettingsFilePath)) {
        // Marks a display that has no settings file yet. The answer kUUERR_notFound is returned
        // without going through mError.
        settings->newSettings = 1;
        return kUUERR_notFound;
    }
    UUFile file;
    file.mUse(mSettingsFilePath.c_str());
    long result = file.mOpenR();
    if (result != 0 && mError(result) != 0)
        return result;
    // Zeroed so that bytes the read does not fill come out as 0 in the settings.
    unsigned char bytes[kUUDisplaySettingsFileSize] = {0};
    result = file.mRead(bytes, sizeof bytes);
    file.mClose();
    if (result != 0 && mError(result) != 0)
        return result;
    UUDisplay_CustomSettingsFromFile(bytes, settings);
    return result;
}

long UUDisplay_Common::mCreateColorWorld() { return 0; }

// The caller owns the new profile and must delete it, also when opening the file fails, since the
// object has already been handed over. If the path cannot be had, the pointer stays null.
long UUDisplay_Common::mGetProfile(UUProfile** profile)
{
    if (!profile)
        return mError(kUUERR_nilPtr);
    *profile = nullptr;
    char path[kUTPathSize * 2] = {0};
    long result = mGetProfile(path, sizeof path);
    if (result != 0 && mError(result) != 0)
        return result;
    *profile = new UUProfile;
    return (*profile)->mOpenFile(path);
}

long UUDisplay_Common::mMatchColors(UTColor* colors, long count)
{
    return mMatchColors(colors, count, static_cast<long>(mDefaultIntent), 0);
}

long UUDisplay_Common::mMatchColors(UTColor* colors, long count, long intent)
{
    return mMatchColors(colors, count, intent, 0);
}

// Intents 3, 1 and 0 have worlds of their own, each in two sets; another intent, such as 2, goes
// straight to the general world.
long UUDisplay_Common::mMatchColors(UTColor* colors, long count, long intent, short secondSet)
{
    int which = -1;
    if (intent == 3)
        which = kUUDisplayWorldIntent3;
    else if (intent == 1)
        which = kUUDisplayWorldIntent1;
    else if (intent == 0)
        which = kUUDisplayWorldIntent0;
    // The second set lies at a fixed distance after the first, so the two groups of slots must
    // keep the same order.
    if (which >= 0 && secondSet)
        which += kUUDisplayWorldSecondSet;
    if (which >= 0 && mWorlds[which] && mWorlds[which]->mIsReady())
        return mWorlds[which]->mMatchColors(colors, count);
    // A world that is not ready is replaced by the general one. A missing world of the second set
    // does not fall back to the first set.
    if (mWorlds[kUUDisplayWorldGeneral] && mWorlds[kUUDisplayWorldGeneral]->mIsReady())
        return mWorlds[kUUDisplayWorldGeneral]->mMatchColors(colors, count);
    return kUUERR_invalidColorWorld;
}

long UUDisplay_Common::mApplyCorrectionMap(void*) { return 0; }

// A missing file is not an error: the answer is 0 and the results stay zero. Callers have to look
// at the dates to see whether anything was found.
long UUDisplay_Common::mGetCalibrationResultsFromFile(const char* path, UTDisplay_customSettings* results)
{
    if (!results)
        return mError(kUUERR_nilPtr);
    std::memset(results, 0, sizeof *results);
    if (!path || !readableFile(path))
        return 0;
    // Only the first 32 lines are read; anything after them is ignored.
    constexpr long kMaxLines = 32;
    auto rows = std::make_unique<char[][kUUFileLineSize]>(kMaxLines);
    long count = 0;
    UUFile file;
    file.mUse(path);
    long result = file.mReadLines(kMaxLines, rows.get(), &count);
    if (result != 0)
        return result;

    enum { kNone = 0, kCalibrate = 1, kProfile = 2, kCertify = 3 };
    static const char* const kKeys[] = {
        "Process:", "Date_Time:", "Luminance:", "Max_Delta_E:", "Avg_Delta_E:", "WhitePointx:", "WhitePointy:"};
    int kind = kNone;
    double date = 0;
    for (long line = 0; line < count; ++line) {
        const char* row = rows[line];
        int key = -1;
        // The search stops at the first key of the table found in the line, so table order decides
        // if a line holds several. The positions in the table are the case numbers used below.
        for (int k = 0; k < 7 && key < 0; ++k)
            if (std::strstr(row, kKeys[k]))
                key = k;
        if (key < 0)
            continue;
        // The value is read at the key's length from the line's start: the key begins the line.
        const size_t keyLength = std::strlen(kKeys[key]);
        if (std::strlen(row) < keyLength)
            continue;
        const char* rest = row + keyLength;
        // The words are tested in turn and the last match wins, so a line naming both "Profile"
        // and "Certify" counts as a certification.
        if (key == 0) {
            if (std::strstr(rest, "Calibrate"))
                kind = kCalibrate;
            if (std::strstr(rest, "Profile"))
                kind = kProfile;
            if (std::strstr(rest, "Certify"))
                kind = kCertify;
            continue;
        }
        double value = 0;
        // A line without a number after its key is skipped and its field stays 0.
        if (std::sscanf(rest, "%lf", &value) != 1)
            continue;
        switch (key) {
        case 1: date = value; break;
        case 2: results->luminance = value; break;
        case 3: results->maxDeltaE = value; break;
        case 4: results->avgDeltaE = value; break;
        case 5: results->whitePointX = value; break;
        case 6: results->whitePointY = value; break;
        default: break;
        }
    }
    // The file is not searched for an illuminant, so the one currently set for the display is
    // recorded.
    results->illuminant = mSettings.illuminant;
    // The date is assigned after the loop because its line may come before the one that names the
    // process. Without a known process it is dropped and the date fields stay 0.
    if (kind == kCalibrate) {
        results->calibrationDate = date;
    } else if (kind == kProfile) {
        results->profileDate = date;
    } else if (kind == kCertify) {
        results->profileDate = date;
        results->certificationDate = date;
    }
    return 0;
}

// Brings the custom settings up to date with the latest results in the current profile folder and
// saves them. The folder paths must have been made before.
long UUDisplay_Common::mProcessCalibrationResults()
{
    const std::string resultsFile = joinPath(mProfileFolderPath, mMakeCalibrationResultName());
    const std::string profileFile = joinPath(mProfileFolderPath, mMakeProfileName());
    UTDisplay_customSettings& s = mSettings.custom;
    UTDisplay_customSettings results{};
    // Results count only together with a profile: if the profile is missing or the results cannot
    // be read, the three dates are cleared and the measured values stay.
    if (!readableFile(profileFile) || mGetCalibrationResultsFromFile(resultsFile.c_str(), &results) != 0) {
        s.certificationDate = s.calibrationDate = s.profileDate = 0;
    } else if (results.certificationDate != 0) {
        // Certification must be tested first: its results carry a profile date as well and would
        // otherwise be taken for a profiling run.
        s.certificationDate = results.certificationDate;
    } else if (results.profileDate != 0) {
        s.profileDate = results.profileDate;
        s.illuminant = results.illuminant;
        s.maxDeltaE = results.maxDeltaE;
        s.avgDeltaE = results.avgDeltaE;
    } else if (results.calibrationDate != 0) {
        // A new calibration ends the earlier certification. Its date also becomes the profile
        // date.
        s.certificationDate = 0;
        s.illuminant = results.illuminant;
        s.luminance = results.luminance;
        s.calibrationDate = s.profileDate = results.calibrationDate;
        s.maxDeltaE = results.maxDeltaE;
        s.avgDeltaE = results.avgDeltaE;
        s.whitePointX = results.whitePointX;
        s.whitePointY = results.whitePointY;
    }
    // Saved in every case; when the results hold no date, the settings are written back as they
    // were.
    mSaveCustomSettings();
    return 0;
}

long UUDisplay_Common::mGetInfoString(char*) { return 0; }
long UUDisplay_Common::mGetCalibrationStatus(long*) { return 0; }
long UUDisplay_Common::mGetCalibrationStatusDetails(char*) { return 0; }
long UUDisplay_Common::mSetIntent(long) { return 0; }
// Binding to a display is left to the subclass; the common class refuses both forms.
long UUDisplay_Common::mUse(long) { return mError(kUUERR_notImplemented); }
long UUDisplay_Common::mUse(const char*) { return mError(kUUERR_notImplemented); }

long UUDisplay_Common::mGetProfile(char* path, size_t size)
{
    // The buffer is emptied before the error is reported, so a caller that goes on does not read
    // an old path.
    if (path && size)
        path[0] = '\0';
    return mError(kUUERR_notImplemented);
}

// Only builds the path; whether the file exists is not checked. A buffer that is too small gives
// kUUERR_bufferTooSmall and an empty string.
long UUDisplay_Common::mGetStdProfilePath(char* path, size_t size)
{
    long result = 0;
    copyOut(path, size, joinPath(mProfileFolderPath, mMakeProfileName()), &result);
    return result;
}

long UUDisplay_Common::mGetGamutProfilePath(char* path, size_t size)
{
    long result = 0;
    copyOut(path, size, joinPath(mProfileFolderPath, "GamutCheck.icc"), &result);
    return result;
}

// The pointer leads into the settings record or to a fixed text, so the caller must not free it,
// and its content changes when the settings are loaded again.
const char* UUDisplay_Common::mGetSerialNumber()
{
    return mSettings.custom.serialNumber[0] ? mSettings.custom.serialNumber : "Unknown";
}

// The number is only kept in memory; it reaches the settings file with the next
// mSaveCustomSettings.
long UUDisplay_Common::mSetCustomSerialNumber(const char* serial)
{
    std::snprintf(mSettings.custom.serialNumber, sizeof mSettings.custom.serialNumber, "%s", serial ? serial : "");
    return 0;
}

// The name can be the same for every profile because the folder already tells luminance,
// illuminant and size apart.
std::string UUDisplay_Common::mMakeProfileName() { return std::string("Profile") + ".icc"; }

std::string UUDisplay_Common::mMakeCalibrationResultName() { return std::string("KXD3") + ".txt"; }

// ---------------------------------------------------------------- UUDisplay

UUDisplay::UUDisplay() : mDisplayID(0) { mSetClassName("UUDisplay"); }

UUDisplay::~UUDisplay() = default;

long UUDisplay::mInit(short level)
{
    long result = level == 0 ? UUDisplay_Common::mInit(0) : 0;
    mDisplayID = 0;
    // The common class's reset has written its own class name, so it is set again after it.
    mSetClassName("UUDisplay");
    return result;
}

uint32_t UUDisplay::mGet_DisplayID() { return mDisplayID; }

// Binds the object to the display at this index, counted from 0, then lays the stored custom
// values over what the system reports.
long UUDisplay::mUse(long index)
{
    // Cleared first, so that after a failed lookup the object is unbound and mGetProfile refuses
    // to work.
    mInUse = 0;
    for (double& v : mRect)
        v = 0;
    mDisplayID = DisplayServices::getDisplayIDFromIndex(static_cast<int32_t>(index));
    if (mDisplayID == 0)
        return kUUERR_invalidIndex;
    DisplayServices::getDisplayRectFromIndexTopDown(static_cast<int32_t>(index), mSystemRect);
    // The system's rectangle is kept apart from the working one so that mSetCustomSize can go back
    // to it.
    std::memcpy(mRect, mSystemRect, sizeof mRect);
    std::fprintf(stderr, "-----DISPLAY id=%d, x=%f,y=%f,w=%f,h=%f\n--------\n", static_cast<int>(mDisplayID), mRect[1],
                 mRect[0], mRect[3] - mRect[1], mRect[2] - mRect[0]);
    mInUse = 1;
    mIndex = index;
    char name[kUTNameSize];
    // The number after the name tells two displays of the same model apart: index 0 gives a name
    // ending in " 1".
    std::snprintf(name, sizeof name, "%s %ld", DisplayServices::getDisplayNameFromID(mDisplayID).c_str(), index + 1);
    for (char* c = name; *c; ++c)
        if (*c == '/')
            *c = '-';
    mSetName(mDisplayName, name);
    std::fprintf(stderr, "**Display name=%s\n", mDisplayName);
    mSerialText.clear();
    const double dpi = DisplayServices::getDisplayDPI(mDisplayID);
    mDpiH = mDpiV = dpi;
    // This must come before loading, since it sets the path of the settings file. The rectangle
    // still holds the system's size here, so the profile folder is named after that and not after
    // a custom size.
    mMakeDisplayFolderPath();
    mLoadCustomSettings(nullptr);
    // The system's resolution is recorded before a custom one replaces it, as mSetCustomDpi
    // returns to it when given 0.
    mSystemDpiH = mDpiH;
    mSystemDpiV = mDpiV;
    const UTDisplay_customSettings& c = mSettings.custom;
    // In the stored settings 0 means not set, so each value is applied on its own. A left edge of
    // 1920 and a custom width of 1280 put the right edge at 3200.
    if (c.customDpiH != 0)
        mDpiH = c.customDpiH;
    if (c.customDpiV != 0)
        mDpiV = c.customDpiV;
    if (c.customWidth != 0)
        mRect[3] = mRect[1] + c.customWidth;
    if (c.customHeight != 0)
        mRect[2] = mRect[0] + c.customHeight;
    std::fprintf(stderr, "-----DISPLAY REPEAT id=%d, x=%f,y=%f,w=%f,h=%f\n--------\n", static_cast<int>(mDisplayID),
                 mRect[1], mRect[0], mRect[3] - mRect[1], mRect[2] - mRect[0]);
    return 0;
}

// The name is turned into an ID and the ID into an index, so that both forms bind through the same
// code.
long UUDisplay::mUse(const char* name)
{
    const uint32_t id = DisplayServices::getDisplayIDFromName(name ? name : "");
    return mUse(static_cast<long>(DisplayServices::getDisplayIndexFromID(id)));
}

// An answer of 0 does not promise a path: if the display has no profile, or one that is not stored
// as a file, the buffer stays empty.
long UUDisplay::mGetProfile(char* path, size_t size)
{
    if (path && size)
        path[0] = '\0';
    if (!mInUse)
        return mError(kUUERR_invalidDisplay);
    CMProfileRef profile = nullptr;
    if (commonCMGetProfileByAVID(mDisplayID, &profile) == 0 && profile) {
        CMProfileLocation location{};
        uint32_t locationSize = sizeof location;
        if (commonNCMGetProfileLocation(profile, &location, &locationSize) == 0 &&
            location.locType == cmPathBasedProfile) {
            long result = 0;
            // The length is bounded by the field's size because a path that fills the field has no
            // NUL.
            copyOut(path, size, std::string(location.path, strnlen(location.path, sizeof location.path)), &result);
        }
        // The profile reference was opened by the lookup above and is closed whether or not its
        // location could be read.
        commonCMCloseProfile(profile);
    }
    return 0;
}
