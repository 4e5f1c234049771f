// The per-display object of the calibrator: monitor plug-in binding and connection,
// profile location and assignment, display database names, the patch position under the
// sensor, the viewing booth's luminance, and the result files of the display.
#include "QOR_CalSDK/src/qor_display.h"

#include "Profiling/DisplayServices.h"
#include "Profiling/commonCMS.h"
#include "Profiling/lcms.h"
#include "QOR_CalSDK/DeviceLayer.h"
#include "QOR_CalSDK/MonitorCalibration.h"
#include "QOR_CalSDK/src/calibratorProfileNames.h"
#include "QOR_CalSDK/src/qor_calSDK.h"
#include "QOR_Display/CalibTargetData.h"
#include "QOR_Display/booths/viewBoothDevice.h"
#include "QOR_Display/displayParamsLookup.h"
#include "QOR_Monitors/UUPluginMonitor.h"
#include "QOR_Monitors/monitorHosting.h"
#include "foundation/ApplicationServices.h"
#include "foundation/HandyServices.h"
#include "foundation/Plugins/UUPluginMgr.h"
#include "foundation/UniversalUtilities/UUFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>

// Keeps a display tied to one monitor plug-in, named by mMonitorPluginName and held in
// mMonitorPlugin. Profile loading reads the plug-in name from a profile's tag and, when it
// differs, goes through switchMonitorPlugin and usually connectMonitor. switchMonitorPlugin hands
// the same plug-in pointer to the device layer's engine, so calibration and display talk to one
// object. Dropping the pointer also resets mConnected, while the name survives for a later rebind
// by connectMonitor. Result files are named from the monitor name and current targets, so saving
// and reading meet at the same path only while those agree.
logz gDisplayLogs("qor_display", "", true, "");

namespace {

const char* const kProfileLog = "loadProfileTest.log";

// The vertical sense of a sensor position is reversed (the database gives it bottom-up);
// the first set of names also flips the patch.
const std::map<std::string, std::pair<std::string, bool>>& reversedPositions()
{
    // Built once, on the first call. The caller compares a find() result with end() from a second
    // call, which works because both calls return this same map.
    static const std::map<std::string, std::pair<std::string, bool>> table = {
        {"up", {"down", true}},
        {"up_right", {"down_right", true}},
        {"up_left", {"down_left", true}},
        {"left_up", {"left_down", true}},
        {"right_up", {"right_down", true}},
        {"down", {"up", false}},
        {"down_right", {"up_right", false}},
        {"down_left", {"up_left", false}},
        {"left_down", {"left_up", false}},
        {"right_down", {"right_up", false}},
    };
    return table;
}

// Slides the patch without resizing it: the height is taken before top is overwritten. A patch
// from 340 to 740 moved to top 0 ends at 400.
void moveVertically(qorRect& patch, double top)
{
    const double h = patch.bottom - patch.top;
    patch.top = top;
    patch.bottom = top + h;
}

// Horizontal counterpart of moveVertically. The width is read first, because left is about to
// change.
void moveHorizontally(qorRect& patch, double left)
{
    const double w = patch.right - patch.left;
    patch.left = left;
    patch.right = left + w;
}

// "x,y" or "x:y"; false for anything else.
bool parsePositionPair(const std::string& text, int& x, int& y)
{
    // Splits at the first separator only. "600,300" gives 600 and 300, while "1,2,3" leaves "2,3"
    // as the second part and is refused below.
    const size_t sep = text.find_first_of(",:");
    if (sep == std::string::npos)
        return false;
    const std::string first = text.substr(0, sep), second = text.substr(sep + 1);
    char* end = nullptr;
    const long a = std::strtol(first.c_str(), &end, 10);
    // The emptiness test is needed because strtol on an empty string stops at its terminator,
    // which would otherwise look like a fully read number. Trailing text such as "12px" fails the
    // other test.
    if (first.empty() || *end != '\0')
        return false;
    const long b = std::strtol(second.c_str(), &end, 10);
    if (second.empty() || *end != '\0')
        return false;
    // The outputs are written only after both parts have parsed, so a refused text leaves the
    // caller's values as they were.
    x = static_cast<int>(a);
    y = static_cast<int>(b);
    return true;
}

std::string profilePluginName(const CalibTargetData& data)
{
    // The plug-in name is a fixed-size character field that may fill its whole array without a
    // terminator. strnlen keeps the read inside it.
    return std::string(data.monitorPlugin, strnlen(data.monitorPlugin, sizeof data.monitorPlugin));
}

// Logs the monitor plug-in a profile's tag names against the selected one; true when the
// profile names another plug-in.
bool namesOtherPlugin(const std::string& plugin, const std::string& selected)
{
    ApplicationServices::appendLog(kProfileLog, "------in pQOR tag, plugin name: %s \n", plugin.c_str());
    if (plugin == selected) {
        ApplicationServices::appendLog(
            kProfileLog, "------Monitor profile has same plugin than selected: %s -no plugin change needed\n",
            plugin.c_str());
        return false;
    }
    ApplicationServices::appendLog(kProfileLog,
                                   "------Monitor profile has a different plugin than selected: %s -vs current: %s\n",
                                   plugin.c_str(), selected.c_str());
    return true;
}

} // namespace

qorDir getSystemProfilePath(bool user)
{
    if (user) {
        const std::string folder = commonFolders::getSystemProfilesFolder();
        return folder.empty() ? qorDir("/") : qorDir(folder);
    }
    UUFile file;
    char path[1024] = {};
    file.mGetPathToColorSyncSystemProfilesFolder(path);
    if (!path[0])
        return qorDir("/");
    std::error_code ec;
    // The error_code overload reports failure without throwing. Its result is not used, since it
    // is false for a folder that already exists; the is_directory test below decides.
    std::filesystem::create_directories(path, ec);
    return std::filesystem::is_directory(path, ec) ? qorDir(path) : qorDir("/");
}

qorDisplay::qorDisplay(uint64_t index) { mIndex = static_cast<int64_t>(index); }

qorDisplay::~qorDisplay()
{
    // The pointer is dropped and nothing is deleted, as the display does not own the plug-in.
    mMonitorPlugin = nullptr;
    mConnected = false;
}

void qorDisplay::reportPluginError(int16_t code, bool quiet)
{
    // Without the SDK object there is nowhere to record an error, so the call does nothing.
    if (!qorSDKPrivate)
        return;
    qorSDKPrivate->recordError(code, "");
    if (!quiet)
        gDisplayLogs.printf("%s\n", qorSDKPrivate->mErrorText.c_str());
    // Cleared in the quiet case too, so the text of this plug-in error does not stay behind in the
    // SDK object.
    qorSDKPrivate->mErrorText.clear();
}

// ---- profiles ----

bool qorDisplay::setSystemProfile(const std::string& path, bool checkPlugin)
{
    ApplicationServices::appendLog(kProfileLog, "------in setSystemProfile for: %s \n", path.c_str());
    if (checkPlugin) {
        CMProfileRef profile = nullptr;
        if (commonOpenProfilePath(path.c_str(), &profile) != 0 || !profile)
            return true;
        CalibTargetData tag{};
        const int16_t err = localLoadCalibData(profile, &tag);
        // Closed before the error code is looked at, so the reference is released whether or not
        // the tag could be read. From here on only the local tag is used.
        commonCMCloseProfile(profile);
        if (err != 0) {
            ApplicationServices::appendLog(kProfileLog, "------in pQOR tag, no plugin name specified\n");
        } else {
            // An empty name means the profile asks for no particular plug-in, and the current one
            // stays.
            const std::string plugin = profilePluginName(tag);
            if (plugin.empty()) {
                ApplicationServices::appendLog(
                    kProfileLog, "------Monitor profile has same plugin than selected: %s -no plugin change needed\n",
                    mMonitorPluginName.c_str());
            } else if (namesOtherPlugin(plugin, mMonitorPluginName)) {
                switchMonitorPlugin(plugin);
                // For this one plug-in the switch is made without connecting. For others the
                // connection is attempted, but its result does not stop the profile assignment.
                if (plugin != "BenQ")
                    connectMonitor(false, false);
            }
        }
    }
    if (!mCalibrator)
        return false;
    // The flag is saved and put back around the call, so whatever SetSystemProfile does to this
    // shared setting does not outlast the assignment. The restore comes before the error test and
    // so covers failure as well.
    const bool keptLocal = gCMS.mIgnoreSystemProfile;
    const int16_t err = mCalibrator->SetSystemProfile(path);
    gCMS.mIgnoreSystemProfile = keptLocal;
    if (err != 0)
        return false;
    // Reached only after a successful assignment; a failed one leaves the previously remembered
    // path.
    mSystemProfilePath = path;
    return true;
}

bool qorDisplay::loadCurrentSystemProfile()
{
    ApplicationServices::appendLog(kProfileLog, "------in loadCurrentSystemProfile\n");
    if (!mCalibrator)
        return false;
    // The calibrator keeps one open profile reference. It is closed and nulled before the new
    // look-up, which would otherwise overwrite it and leak the old one, and the null lets the test
    // below recognise a look-up that found nothing.
    if (mCalibrator->fProfileRef) {
        commonCMCloseProfile(mCalibrator->fProfileRef);
        mCalibrator->fProfileRef = nullptr;
    }
    commonCMGetProfileByAVID(displayID(), &mCalibrator->fProfileRef);
    // A missing profile, tag or plug-in name is only logged. The method still goes on to
    // LoadCurrentProfileSettings, whose result alone decides what is returned.
    if (!mCalibrator->fProfileRef) {
        ApplicationServices::appendLog(kProfileLog, "------cannot get the system profile ref\n");
    } else {
        CalibTargetData tag{};
        if (localLoadCalibData(mCalibrator->fProfileRef, &tag) != 0) {
            ApplicationServices::appendLog(kProfileLog, "------cannot get the profile pQOR tag\n");
        } else {
            const std::string plugin = profilePluginName(tag);
            if (plugin.empty()) {
                ApplicationServices::appendLog(kProfileLog, "------in pQOR tag, no plugin name specified\n");
            } else if (namesOtherPlugin(plugin, mMonitorPluginName)) {
                ApplicationServices::appendLog(
                    "calibrator.log", "Monitor profile has a different plugin than selected: %s\n", plugin.c_str());
                // The plug-in named by the profile is bound before the profile's settings are
                // loaded below. Neither a failed switch nor a failed connection ends the loading.
                switchMonitorPlugin(plugin);
                connectMonitor(false, false);
            }
        }
    }
    const bool loaded = mCalibrator->LoadCurrentProfileSettings() == 0;
    if (loaded) {
        // Must come first: it refreshes mProfileFile, from which the next line takes the path.
        locateCurrentProfile();
        mSystemProfilePath = mProfileFile.absFilePath();
    }
    return loaded;
}

// Looks the profile up by display ID and replaces mProfileFile. mSystemProfilePath is left to the
// caller.
void qorDisplay::locateCurrentProfile() { mProfileFile = qorFileInfo(commonCMGetProfileLocationByAVID(displayID())); }

std::string qorDisplay::makeCustomProfilePath(const std::string& name, bool systemWide)
{
    // The name is one file in the folder, whatever the caller passes.
    return getSystemProfilePath(!systemWide).filePath(qorSafeDisplayFileName(name));
}

bool qorDisplay::checkSetSystemProfile(const std::string& processName)
{
    gDisplayLogs.printf("Are we setting the profile at the end of '%s' ?\n", processName.c_str());
    // These tests settle which process assigns the profile. With mValidationAssignsProfile set,
    // "Validation" assigns and "Calibration" does not; with it clear, the roles swap. "Primaries"
    // follows its own flag, and other process names pass straight to the checks below.
    if (processName == "Primaries" && !gCMS.mPrimariesAssignProfile)
        return false;
    if (processName == "Validation" && !gCMS.mValidationAssignsProfile)
        return false;
    if (processName == "Calibration" && gCMS.mValidationAssignsProfile)
        return false;
    // The range test stands before the array access and short-circuits, so mDisplayProfilePath is
    // read only for indexes 0 to 7. An empty entry means there is no new profile to assign.
    if (gCMS.mIgnoreSystemProfile || mIndex < 0 || mIndex >= 8 || gCMS.mDisplayProfilePath[mIndex].empty())
        return false;
    gDisplayLogs.printf("Yes, we are\n");
    // The screen number is looked up afresh from the display ID, because mIndex may no longer
    // match the order of the displays that are online now.
    const int32_t screen = DisplayServices::getDisplayIndexFromID(displayID());
    // A display unplugged since it was chosen gets nothing, and no other display its profile.
    if (screen < 0) {
        gDisplayLogs.printf("display %u is not online: its profile is not assigned\n", displayID());
        return false;
    }
    // A failed assignment is reported as such: the display keeps its old profile.
    return gCMS.lcms_SetSystemProfile(screen, gCMS.mDisplayProfilePath[mIndex].c_str(), false, false) == 1;
}

// ---- monitor plug-in ----

bool qorDisplay::switchMonitorPlugin(const std::string& uiName)
{
    // Finds the plug-in, instantiates it, tells it about the display, then passes it to the engine
    // and reads its features. It returns true early when the same plug-in is already bound, and
    // false when no plug-in could be bound. Connecting is a separate step, done by connectMonitor.
    ApplicationServices::appendLog(kProfileLog, "---------in switchMonitorPlugin for monitor plugin: %s\n",
                                   uiName.c_str());
    gDisplayLogs.printf("switching Monitor plugin to %s\n", uiName.c_str());
    UUPluginMgr* manager = qorSDKPrivate ? qorSDKPrivate->mMonitorPluginManager.get() : nullptr;
    if (!manager) {
        reportPluginError(17);
        ApplicationServices::appendLog(kProfileLog, "---------no monitor plugin list available\n");
        return false;
    }
    // An unknown name falls back to the plug-in called "Other", so a true result does not mean
    // that the requested plug-in was bound; mMonitorPluginName tells which one was.
    UUPlugin* plugin = manager->mFindPluginByUIName(uiName.c_str());
    if (!plugin)
        plugin = manager->mFindPluginByUIName("Other");
    if (!plugin) {
        // With no monitor plug-in installed every look-up misses: the generic display is
        // used, and only the profile log says so.
        reportPluginError(18, manager->mNumPlugins() == 0);
        ApplicationServices::appendLog(kProfileLog, "---------did not find monitor plugin in current list\n");
        return false;
    }
    const UTPlugin_data* record = plugin->mGetRecord();
    // The name of the plug-in actually found is compared, not the requested one. If an unknown
    // name led to "Other" before, asking for it again finds "Other" still bound and returns
    // without a rebind. The pointer test matters too: after disconnectMonitor the name still
    // matches but the plug-in must be bound again.
    const std::string foundUIName = record ? record->uiName : uiName;
    if (mMonitorPlugin && foundUIName == mMonitorPluginName) {
        gDisplayLogs.printf("already set Monitor plugin...\n");
        ApplicationServices::appendLog(kProfileLog, "---------the monitor plugin in already selected\n");
        return true;
    }

    // The old binding is given up before the new plug-in is instantiated. If that fails, the
    // display has no plug-in and is not connected, but mMonitorPluginName still holds the earlier
    // name, which connectMonitor will try next.
    mMonitorPlugin = nullptr;
    mConnected = false;
    UUPluginMonitor* monitor = UUPluginMonitor_Working(plugin);
    if (!monitor) {
        reportPluginError(16);
        ApplicationServices::appendLog(kProfileLog, "---------unable to instantiate the monitor plugin\n");
        return false;
    }
    mMonitorPlugin = monitor;

    // The rectangle comes as top, left, bottom, right, the same order readDisplayParams relies on
    // for width and height.
    const double* bounds = mGetSystemRect();
    const UTRect rect{bounds[0], bounds[1], bounds[2], bounds[3]};
    monitor->mSetMonitorInfo(displayID(), &rect, mUIName.c_str());
    if (!mSerialText.empty())
        monitor->mSetMonitorSerialNumber(mSerialText.c_str());
    setMonitorCallbacks();

    // Taken before the name is overwritten on the next line. It stays false when the same plug-in
    // is bound again after a disconnect.
    const bool changed = foundUIName != mMonitorPluginName;
    mMonitorPluginName = foundUIName;
    mMonitorPluginImage = record ? record->imagePath : "";
    // The path is taken from mSettingsFolder at this moment, so the settings folder has to be set
    // before the switch; setSettingsFolder passes nothing on to a plug-in already bound.
    monitor->mSetDDCControlPath(mSettingsFolder.filePath("DisplayControl.DDC").c_str());

    if (mCalibrator && mCalibrator->fEngine) {
        gDisplayLogs.printf("SET MONITOR PLUGIN=%s\n", mMonitorPluginName.c_str());
        // The engine works through its own copy of the pointer, so it must be updated with each
        // new binding, and its feature check repeated because features depend on the plug-in.
        mCalibrator->fEngine->fPlugin = monitor;
        mCalibrator->fEngine->mCheckPluginFeatures();
    }

    mIsDDCPlugin = monitor->mIsDDCPlugin();
    // Zeroed before the read, so a plug-in that does not fill this entry counts as having no
    // special features instead of inheriting the previous one's value. Only the lowest bit is
    // tested: 3 means yes, 2 means no.
    mMonitorValues.monitorValues[kMonCalHasSpecialFeatures] = 0;
    monitor->mGetMonitorValues(&mMonitorValues);
    mHasSpecialFeatures = (mMonitorValues.monitorValues[kMonCalHasSpecialFeatures] & 1) != 0;
    // DDC use follows the plug-in's kind only when the plug-in really changed. Binding the same
    // one again keeps the mUseDDC setting in force.
    if (changed)
        mUseDDC = mIsDDCPlugin;

    gDisplayLogs.printf("Now check for Delay between blocks in ddc params\n");
    if (ddcParams* entry = findDDCParamsByIndex(static_cast<int>(mIndex), nullptr, false)) {
        // A prefix test: brand names that begin with "BenQ" match, and a shorter or empty brand
        // simply compares unequal. Other brands keep the current mDDCBlockDelay and cause no
        // callback.
        if (entry->brand.compare(0, 4, "BenQ") == 0) {
            mDDCBlockDelay = static_cast<uint32_t>(entry->ddcDelayBetweenBlocks);
            gDisplayLogs.printf("FOUND delay between block: %d\n", entry->ddcDelayBetweenBlocks);
            if (qorSDKPrivate && qorSDKPrivate->mDDCMonitorParametersCallback)
                qorSDKPrivate->mDDCMonitorParametersCallback(entry->ddcDelayBetweenBlocks);
        }
    }
    ApplicationServices::appendLog(kProfileLog, "---------the monitor plugin is now selected: %s\n",
                                   mMonitorPluginName.c_str());
    return true;
}

bool qorDisplay::connectMonitor(bool checkOnly, bool force)
{
    static logz channel("connectMonitor");
    channel.printf("qorDisplay::connectMonitor\n");
    // During validation and certification an unforced call reports success without touching the
    // plug-in or mConnected. A caller that needs a real answer then must pass force.
    if (!force && qorSDKPrivate) {
        const int32_t type = qorSDKPrivate->mProcessParameters.processType();
        if (type == qorProcessParameters::kValidate || type == qorProcessParameters::kCertify)
            return true;
    }
    // Binds on demand by the remembered name, for example after disconnectMonitor. The pointer is
    // tested again because the code below uses it directly.
    if (!mMonitorPlugin) {
        channel.printf("switchMonitorPlugin in connectMonitor() to: %s\n", mMonitorPluginName.c_str());
        if (!switchMonitorPlugin(mMonitorPluginName) || !mMonitorPlugin)
            return false;
    }
    // With checkOnly the plug-in is not asked; the answer is the last known state. Since a fresh
    // binding resets mConnected, a check right after one reports "not connected" and records error
    // 19.
    bool connected = mConnected;
    if (!checkOnly)
        connected = mMonitorPlugin->mConnectEx(mDisplayName, static_cast<int>(mIndex)) == 0;
    if (connected) {
        mConnected = true;
        channel.printf("connected\n");
        return true;
    }
    channel.printf("Not connected\n");
    if (qorSDKPrivate)
        qorSDKPrivate->recordError(19, "");
    return false;
}

void qorDisplay::disconnectMonitor()
{
    // Only the display's side is reset; no call is made to the plug-in. mMonitorPluginName is kept
    // so that connectMonitor can bind it again.
    mMonitorPlugin = nullptr;
    mConnected = false;
}

bool qorDisplay::isMonitorPluginConnected(const std::string& uiName)
{
    UUPluginMgr* manager = qorSDKPrivate ? qorSDKPrivate->mMonitorPluginManager.get() : nullptr;
    if (!manager) {
        reportPluginError(17);
        gDisplayLogs.printf("---------no monitor plugin list available\n");
        return false;
    }
    // Unlike switchMonitorPlugin, this look-up has no fallback to "Other": an unknown name records
    // error 18 and gives false.
    UUPlugin* plugin = manager->mFindPluginByUIName(uiName.c_str());
    if (!plugin) {
        reportPluginError(18);
        gDisplayLogs.printf("---------did not find monitor plugin in current list\n");
        return false;
    }
    // Compares plug-in instances, not names. mConnected describes only the plug-in now bound, so a
    // different one is reported as not connected.
    if (mMonitorPlugin && UUPluginMonitor_Working(plugin) == mMonitorPlugin) {
        gDisplayLogs.printf("already set Monitor plugin...\n");
        gDisplayLogs.printf("---------the monitor plugin in already selected\n");
        return mConnected;
    }
    return false;
}

bool qorDisplay::factoryReset(long kind)
{
    // Works through the engine's plug-in pointer, not mMonitorPlugin. Without calibrator, engine
    // or plug-in nothing is reset, and the result is still true.
    if (mCalibrator && mCalibrator->fEngine && mCalibrator->fEngine->fPlugin) {
        UUPluginMonitor* plugin = mCalibrator->fEngine->fPlugin;
        plugin->mFactoryReset(kind);
        // The reset can change the tables inside the monitor, so a copy held by the engine is read
        // again; it would otherwise describe the state before the reset.
        if (mCalibrator->fEngine->fMonitorLUT) {
            gDisplayLogs.printf("Reading current Monitor LUTs after a factory reset...\n");
            plugin->mGetLUTs(&mCalibrator->fEngine->fMonitorLUT);
        }
    }
    return true;
}

void qorDisplay::setMonitorCallbacks()
{
    gDisplayLogs.printf("seting up the monitor plugins callback into the sdk\n");
    if (!mMonitorPlugin || !qorSDKPrivate)
        return;
    // The defaults go in before the plug-in sees the record, so callbacks it does not set keep
    // their default. Only the completed record is passed to the SDK object.
    displayPluginInterface record{};
    displayPluginInterface_setDefaults(record);
    mMonitorPlugin->setupCallbacks(&record);
    qorSDKPrivate->setupCallbacksFromMonitor(record);
}

// ---- display database and sensor position ----

void qorDisplay::readDisplayParams()
{
    static logz channel("readDisplayParams");
    channel.printf("looking for...%s\n", mDisplayName);
    // The database is searched by name and pixel size together, with width as right minus left and
    // height as bottom minus top.
    const double* bounds = mGetSystemRect();
    const int width = static_cast<int>(bounds[3] - bounds[1]);
    const int height = static_cast<int>(bounds[2] - bounds[0]);
    if (ddcParams* entry = findDDCParams(mDisplayName, width, height)) {
        mLandscapeSensorPosition = entry->sensorPositionLandscape;
        mPortraitSensorPosition = entry->sensorPositionPortrait;
        std::fprintf(stderr, "LANDSCAPE=%s\n", mLandscapeSensorPosition.c_str());
        channel.printf("found it brand=%s\n", entry->brand.c_str());
        // mUIName also serves as the prefix of the display's preference keys and as the monitor
        // name in readValidationResults. It therefore falls back to the display name when the
        // database has none.
        mUIName = entry->uiName.empty() ? std::string(mDisplayName) : entry->uiName;
        mBrand = entry->brand;
    } else {
        channel.printf("did not find it\n");
        mUIName = mDisplayName;
        mBrand.clear();
    }
}

void qorDisplay::determineSensorPatchPosition(qorRect& clip, qorRect& patch, double w, double h, bool& flipped)
{
    clip = DisplayServices::getDisplayRectFromIndexTopDown(static_cast<int32_t>(mIndex));
    const double T = clip.top, L = clip.left, B = clip.bottom, R = clip.right;
    // The wider-than-tall test picks the landscape position; an exactly square display uses the
    // portrait one.
    std::string position = (R - L) > (B - T) ? mLandscapeSensorPosition : mPortraitSensorPosition;
    gDisplayLogs.printf("CLIP=%f %f %f %f, sensor_position=%s\n", T, L, B, R, position.c_str());

    // Starts from a centred patch, and each named position below changes only the axes it needs.
    // On a 1920 by 1080 display at the origin a 400 by 400 patch starts at top 340, left 760. An
    // empty or unknown position leaves it there.
    patch.top = T + ((B - T) - h) / 2;
    patch.left = L + ((R - L) - w) / 2;
    patch.bottom = patch.top + h;
    patch.right = patch.left + w;
    flipped = false;

    // The swap comes before the comparisons below, whose names therefore mean places on the
    // screen. A database "up_left" becomes "down_left" with flipped true; "down_left" becomes
    // "up_left" with flipped false. "left" and "right" are not in the table and pass unchanged.
    const auto reversed = reversedPositions().find(position);
    if (reversed != reversedPositions().end()) {
        flipped = reversed->second.second;
        position = reversed->second.first;
    }
    // These put the patch centre on the quarter lines. For 1920 by 1080 and a 400 by 400 patch,
    // quarterLeft is 480 - 200 = 280, a left edge. quarterRight is 1920 - 480 + 200 = 1640, a
    // right edge, so its users subtract w and get 1240. quarterTop is 70; quarterBottom is 1010,
    // giving a top of 610.
    const double quarterLeft = L + (R - L) / 4 - w / 2;
    const double quarterRight = R - (R - L) / 4 + w / 2;
    const double quarterTop = T + (B - T) / 4 - h / 2;
    const double quarterBottom = B - (B - T) / 4 + h / 2;
    if (position == "up")
        moveVertically(patch, T);
    else if (position == "down")
        moveVertically(patch, B - h);
    else if (position == "left")
        moveHorizontally(patch, L);
    else if (position == "right")
        moveHorizontally(patch, R - w);
    else if (position == "up_left")
        moveVertically(patch, T), moveHorizontally(patch, quarterLeft);
    else if (position == "up_right")
        moveVertically(patch, T), moveHorizontally(patch, quarterRight - w);
    else if (position == "down_left")
        moveVertically(patch, B - h), moveHorizontally(patch, quarterLeft);
    else if (position == "down_right")
        moveVertically(patch, B - h), moveHorizontally(patch, quarterRight - w);
    else if (position == "left_up")
        moveVertically(patch, quarterTop), moveHorizontally(patch, L);
    else if (position == "left_down")
        moveVertically(patch, quarterBottom - h), moveHorizontally(patch, L);
    else if (position == "right_up")
        moveVertically(patch, quarterTop), moveHorizontally(patch, R - w);
    else if (position == "right_down")
        moveVertically(patch, quarterBottom - h), moveHorizontally(patch, R - w);
    else {
        int x = 0, y = 0;
        if (parsePositionPair(position, x, y)) {
            // x pixels right of the left edge, y pixels above the bottom edge.
            const double centreX = L + x;
            // y counts upwards while the rectangle counts downwards, hence the subtraction from
            // the height. On a 1920 by 1080 display at the origin, "600,300" centres the patch at
            // 600 across and 780 down, so a 400 by 400 patch gets left 400 and top 580.
            const double centreY = T + std::trunc(B - T - y);
            moveHorizontally(patch, centreX - w / 2);
            moveVertically(patch, centreY - h / 2);
            // For a coordinate pair the flip comes from y alone: it is set when y is 0 and clear
            // otherwise.
            flipped = y == 0;
        }
    }
}

// ---- viewing booth ----

int16_t qorDisplay::setViewboothToUncalibrated()
{
    // One current booth is shared by all displays, which is why the method needs no display
    // object. Having no booth counts as success.
    viewBoothDevice* booth = viewBoothDevice::mCurrentBooth;
    if (!booth)
        return 0;
    ApplicationServices::dbLog("setViewboothToUncalibrated\n");
    return booth->setLightLum(0, false);
}

void qorDisplay::setProfileLuminanceToViewbooth(bool turnOn)
{
    // An externally controlled booth is left alone entirely: the luminance is not even stored.
    if (viewBoothDevice::mViewboothControledExternally) {
        const char* text = "Viewbooth is controlled externally, we will not set the luminance to match the achieved "
                           "target luminance\n";
        gDisplayLogs.printf("%s", text);
        ApplicationServices::dbLog("%s", text);
        return;
    }
    ApplicationServices::dbLog("setProfileLuminanceToViewbooth turnon=%d\n", turnOn ? 1 : 0);
    viewBoothDevice* booth = viewBoothDevice::mCurrentBooth;
    if (!booth || !mCalibrator)
        return;
    const float luminance = mCalibrator->fTarget.whiteAfterCalibY;
    ApplicationServices::dbLog("setProfileLuminanceToViewbooth lum=%f\n", static_cast<double>(luminance));
    // The luminance is stored in either case, and only turnOn makes the booth apply it at once.
    booth->storeLightLum(luminance);
    if (turnOn)
        booth->setLightLumForceUpdate();
}

// ---- results ----

long qorDisplay::mSetHistoryPath(const char* path)
{
    // A path longer than 511 characters is cut to fit and still terminated; a null path becomes an
    // empty one. Passing the path as an argument to "%s" keeps percent signs in it from being read
    // as formats.
    std::snprintf(mResultsFolderPath, sizeof mResultsFolderPath, "%s", path ? path : "");
    return 0;
}

long qorDisplay::mInitEvaluation(long)
{
    // Clears the state of an earlier evaluation before the validation proof is set up, whose
    // result is returned.
    mEvaluating = false;
    mEvaluationCount = 0;
    mEvaluationValue = 0;
    return QOR_SetProof_Validate(static_cast<long>(mIndex));
}

long qorDisplay::mSaveCalibrationResults(qorCalibrationResults* results, const char* fileName, const char* folder)
{
    if (!results)
        return -1;
    // A given file name is used as it stands, without ".txt" being added; the extension belongs to
    // the name built from the monitor.
    std::string name = fileName ? std::string(fileName) : results->mMonitor + ".txt";
    makeString7F(name);
    // The monitor's name is outside text: it must stay one file name in the folder.
    name = qorSafeDisplayFileName(name);
    // Joined as text: the name may hold "?", which the path splitter reads as a query.
    std::string path = folder ? std::string(folder) : std::string(mResultsFolderPath);
    // Adds the separator only where it is missing. An empty folder stays empty, which makes the
    // path relative to the working directory instead of the file system root.
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += name;
    // The target data comes from the display's own mCalibrationResults, even when the caller
    // passes another results record.
    const std::string text = qorCalibrationResultsText(*results, &mCalibrationResults.mTargetData);
    const long err = qorWriteCalibrationResults(path, text, mCautionCallback);
    if (err == 0)
        ApplicationServices::appendLog("calibrator.log", "written %s\n", path.c_str());
    else
        gDisplayLogs.printf("could not write %s (%ld)\n", path.c_str(), err);
    return err;
}

long qorDisplay::mReadCalibrationResults(const char* text, qorCalibrationResults* results)
{
    if (!results)
        return -1;
    return qorReadCalibrationResults(text, *results);
}

std::string qorDisplay::validationProfileText(const std::string& monitor)
{
    if (!qorSDKPrivate)
        return {};
    // The text depends on the current calibration parameters, so a change of targets also changes
    // which validation file is looked for.
    return qorTargetsProfileString(monitor, qorSDKPrivate->mCalibrationParameters);
}

std::string qorDisplay::validationResultsPath(const std::string& profileText)
{
    // The monitor's name is outside text: the file stays in the results folder.
    return std::string(mResultsFolderPath) + qorSafeDisplayFileName(qorValidationResultsFileName(profileText));
}

bool qorDisplay::saveValidationResults(qorValidationResults* results)
{
    if (!results)
        return false;
    // The path is derived from the record's monitor name and the current targets through the same
    // two helpers that readValidationResults uses.
    const std::string profile = validationProfileText(results->mMonitor);
    const std::string path = validationResultsPath(profile);
    // Set before the write, so mFile names the intended file even if writing fails.
    results->mFile = qorFileInfo(path);
    return ApplicationServices::writeTextFile(path.c_str(), qorValidationResultsText(*results, profile));
}

bool qorDisplay::readValidationResults(qorValidationResults* results)
{
    if (!results)
        return false;
    // The record's monitor name is replaced before the path is built. The file is therefore found
    // when it was saved under this display's mUIName with the same targets.
    if (qorSDKPrivate)
        results->mMonitor = mUIName;
    const std::string path = validationResultsPath(validationProfileText(results->mMonitor));
    std::vector<std::string> lines;
    if (!ApplicationServices::readTextFile(path.c_str(), lines)) {
        gDisplayLogs.printf("no validation results for: %s\n", path.c_str());
        return false;
    }
    qorReadValidationResults(lines, *results);
    return true;
}

// ---- what the calibrator's life cycle asks of a display ----

bool qorDisplaySwitchMonitorPlugin(qorDisplay* display, const std::string& pluginName)
{
    return display && display->switchMonitorPlugin(pluginName);
}

void qorDisplaySetSettingsFolder(qorDisplay* display, const qorDir& folder)
{
    if (display)
        display->setSettingsFolder(folder);
}

void qorDisplayForgetMonitorPlugin(qorDisplay* display, QORCalibratorPrivate& calibrator)
{
    if (!display)
        return;
    // With the name empty, the next switchMonitorPlugin to a named plug-in does not take the
    // "already selected" exit and sees a change, so it binds afresh and sets mUseDDC from the
    // plug-in's kind.
    display->mMonitorPluginName.clear();
    // Writes the name just cleared, so the stored choice is emptied along with the one in memory.
    // The DDC setting is stored as it is, under the same display prefix.
    calibrator.uiPrefWriteStr((display->mUIName + "/MonPluginName").c_str(), display->mMonitorPluginName.c_str());
    calibrator.uiPrefWriteBool((display->mUIName + "/DDCEnabled").c_str(), display->mUseDDC);
}

// A null display is accepted, since deleting a null pointer does nothing.
void qorDisplayDelete(qorDisplay* display) { delete display; }

void qorDisplay::setSettingsFolder(const qorDir& folder)
{
    // The two members hold the same folder, one for this class and one for the base, and should be
    // changed together through this method.
    mSettingsFolder = folder;
    mDisplayFolderPath = folder.path();
}
