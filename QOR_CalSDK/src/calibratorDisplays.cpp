// The calibrator's displays: enumeration into at most eight records with their per-display
// objects and device-layer calibrators, names and BenQ lists, selection, detection of a
// changed display set, and automatic detection of each display's monitor plug-in.
#include "Profiling/DisplayServices.h"
#include "QOR_CalSDK/DeviceLayer.h"
#include "QOR_CalSDK/src/kxCalibrator.h"
#include "QOR_CalSDK/src/qor_calSDK.h"
#include "QOR_CalSDK/src/qor_display.h"
#include "QOR_Monitors/monitorHosting.h"
#include "QOR_Display/booths/viewBoothDevice.h"
#include "QOR_Display/displayParams.h"
#include "QOR_Display/displayParamsLookup.h"
#include "QOR_Display/pQORTag.h"
#include "foundation/Plugins/UUPluginMgr.h"

#include <filesystem>
#include <memory>

namespace {

// At most this many displays are enumerated.
constexpr int kMaxDisplays = 8;

// The monitor interface's display-selected callback: the display's name and index.
using displaySelectedProc = void (*)(const char* name, int index);

// The notice the device layer writes into the profiles it makes.
const char* const kProfileOwnershipNotice = "Copyright Lumivane. All rights reserved.";

bool isBenQ(const qorDisplayParameters& record)
{
    const std::string name = record.mDisplay ? record.mDisplay->displayName() : "";
    return name.compare(0, 4, "BenQ") == 0 || record.mBrand == "BenQ";
}

} // namespace

// ---- display records ----

int qorDisplayParameters::getWidth() const
{
    if (!mDisplay)
        return 0;
    const double* r = mDisplay->mGetSystemRect();
    return static_cast<int>(r[3] - r[1]);
}

int qorDisplayParameters::getHeight() const
{
    if (!mDisplay)
        return 0;
    const double* r = mDisplay->mGetSystemRect();
    return static_cast<int>(r[2] - r[0]);
}

int qorDisplayParameters::getIndex() const { return mDisplay ? static_cast<int>(mDisplay->mGetIndex()) : 0; }

float qorDisplayParameters::getPPI() const
{
    if (!mDisplay)
        return 100.0f;
    if (const ddcParams* entry = findDDCParams(mDisplay->displayName(), getWidth(), getHeight()))
        if (entry->ppi > 0)
            return entry->ppi;
    const double dpi = mDisplay->mGetDpiH();
    return dpi > 0 ? static_cast<float>(dpi) : 100.0f;
}

std::string qorDisplayParameters::getSerial() const
{
    if (!mDisplay || !mDisplay->mMonitorPlugin)
        return {};
    return mDisplay->mMonitorPlugin->mGetMonitorSerialNumber();
}

// ---- enumeration ----

bool QORCalibratorPrivate::enumerateDevices()
{
    const bool monitors = enumerateMonitorPlugins();
    const bool sensors = enumerateSensorPlugins();
    const bool displaysFound = enumerateDisplays();
    mViewBoothNames = displayParamsViewBooths();
    return monitors && sensors && displaysFound;
}

bool QORCalibratorPrivate::enumerateDisplays()
{
    mLogs.printf("Enumerating displays....\n");
    mIdenticalDisplays = false;
    mTwoSimilarBenQ = false;
    parseDDCParamFile(mResourcesFolder.filePath("Support/DDCParams.txt"));
    mLogs.printf("parsed....\n");
    const std::string defaultPlugin = getDefaultMonitorPlugin();
    freeDisplays();

    std::string firstName;
    for (int index = 0; index < kMaxDisplays; ++index) {
        auto display = std::make_unique<qorDisplay>(static_cast<uint64_t>(index));
        display->mSetDisplayManagerPath(mDisplayManagerFolder.path().c_str());
        display->mSetLabPath(mProfilesFolder.filePath("QOR Lab.icc").c_str());
        display->mSetDefaultPath(mProfilesFolder.filePath("DefaultDisplayProfile.icc").c_str());
        display->mSetProfilesPath(mProfilesFolder.path().c_str());
        // Displays are numbered without gaps: the first one that cannot be bound ends it.
        if (display->mUse(static_cast<long>(index)) != 0)
            break;
        mLogs.printf("DISPLAY:%s\n", display->displayName());
        const std::string name = display->displayName();
        if (index == 0) {
            firstName = name;
        } else {
            mLogs.printf("COMPARING:'%s','%s' to determine if we have a dual display setup with equal names\n",
                         firstName.substr(0, 4).c_str(), name.substr(0, 4).c_str());
            if (firstName.substr(0, 4) == name.substr(0, 4)) {
                mLogs.printf("EQUAL\n");
                mIdenticalDisplays = true;
            }
        }
        if (!mSpecificDefaultMonitorName.empty() && name.compare(0, 14, "Legacy Display") == 0)
            display->setDisplayName(mSpecificDefaultMonitorName);

        display->readDisplayParams();
        display->mGetSettings().maxLuminance = 1;
        display->mUseDDC = true;
        display->mSetHistoryPath(mHistoryFolder.path().c_str());
        display->mUIName = DisplayServices::stripDisplayNameFromBrand(display->mUIName);
        display->setDisplayName(DisplayServices::stripDisplayNameFromBrand(display->displayName()));

        qorDisplayParameters record;
        record.mUIName = display->mUIName;
        record.mNameSansBrand = display->displayName();
        record.mBrand = display->mBrand;
        record.mPluginName = defaultPlugin;
        record.mSelected = false;
        record.mDisplay = display.release();
        mLogs.printf("Display found: uiname=%s, name=%s, fname=%s\n", record.mUIName.c_str(),
                     record.mNameSansBrand.c_str(), record.mDisplay->displayName());
        mDisplays.push_back(record);
    }
    mLogs.printf("**seSelected(0) from enumerateDisplays\n");
    setSelected(0);
    initializeCalibrators();
    return true;
}

bool QORCalibratorPrivate::initializeCalibrators()
{
    mLogs.printf("QORCalibratorPrivate::initializeCalibrators\n");
    QOR_Cleanup();
    const std::string support = mResourcesFolder.filePath("Support");
    const qorDir supportDir(support);
    for (size_t i = 0; i < mDisplays.size() && i < static_cast<size_t>(kMaxDisplays); ++i) {
        qorDisplay* display = mDisplays[i].mDisplay;
        if (!display)
            continue;
        QOR_DisplayParams params;
        params.displayIndex = static_cast<long>(i);
        const double* rect = display->mGetSystemRect();
        params.reservedA = static_cast<long>(rect[0]);
        params.reservedB = static_cast<long>(rect[1]);
        params.displayName = display->mUIName;
        params.calPointsPath = supportDir.filePath("DisplayControl.CIE");
        params.ddcControlPath = supportDir.filePath("DisplayControl.DDC");
        params.ddcParamsPath = supportDir.filePath("DDCParams.txt");
        params.profDetailsPath = supportDir.filePath("ProfDetails.txt");
        params.lastLuminance = 1.0f;
        params.copyright = kProfileOwnershipNotice;
        params.profileName = "my profile";
        mLogs.printf("calling QOR_OpenWithDisplay\n");
        // The table owns the program's calibrator and deletes it in QOR_Cleanup.
        gDisplayCalibrator[i] = new kxCalibrator;
        QOR_OpenWithDisplay(&params);

        Display_Calibrator* calibrator = gDisplayCalibrator[i];
        display->mCalibrator = calibrator;
        if (!calibrator)
            continue;
        calibrator->fDisplayIndex = static_cast<int>(display->mGetIndex());
        calibrator->fDisplayID = display->displayID();
        calibrator->fColorCount = 0;
        calibrator->DoSetCalPointsFile(supportDir.filePath("DisplayControl.CIE").c_str(), nullptr, nullptr, nullptr);
        if (!calibrator->fProfilePath.empty())
            display->setDisplayName(calibrator->fProfilePath);
        display->setSerialText(calibrator->fDisplaySerialNumber);
        display->locateCurrentProfile();
    }
    QOR_SetWhiteMeasureRepeatEvaluation(uiPrefReadNum("/ColorManagement/whiteMeasureRepeat", 100));
    QOR_UseAverageWhiteEvaluation(uiPrefReadBool("/ColorManagement/useAverageWhite", true));
    return true;
}

// ---- names and lists ----

std::vector<std::string> QORCalibratorPrivate::displays(bool useDisplayNames)
{
    std::vector<std::string> names;
    for (const qorDisplayParameters& record : mDisplays) {
        if (!record.mDisplay)
            names.push_back(record.mUIName);
        else
            names.push_back(useDisplayNames ? std::string(record.mDisplay->displayName()) : record.mDisplay->mUIName);
    }
    return names;
}

std::string QORCalibratorPrivate::displayNameWithoutIndex(const std::string& name)
{
    if (name.size() > 2 && (name[name.size() - 2] == ' ' || name[name.size() - 2] == '_'))
        return name.substr(0, name.size() - 2);
    return name;
}

std::vector<std::string> QORCalibratorPrivate::BenQDisplays(bool useDisplayNames, std::vector<int>* indexes)
{
    bool unique = true;
    if (mDisplays.size() >= 2) {
        for (size_t i = 0; i < mDisplays.size(); ++i)
            for (size_t j = i + 1; j < mDisplays.size(); ++j) {
                const std::string a = mDisplays[i].mDisplay ? mDisplays[i].mDisplay->mUIName : mDisplays[i].mUIName;
                const std::string b = mDisplays[j].mDisplay ? mDisplays[j].mDisplay->mUIName : mDisplays[j].mUIName;
                if (displayNameWithoutIndex(a) == displayNameWithoutIndex(b))
                    unique = false;
            }
        mTwoSimilarBenQ = !unique;
    }
    std::vector<std::string> names;
    for (size_t i = 0; i < mDisplays.size(); ++i) {
        const qorDisplayParameters& record = mDisplays[i];
        const std::string objectName = record.mDisplay ? record.mDisplay->displayName() : "";
        mLogs.printf("display: %s,%s,%s, Brand=%s\n", objectName.c_str(), objectName.c_str(), record.mUIName.c_str(),
                     record.mBrand.c_str());
        if (!isBenQ(record))
            continue;
        std::string name = useDisplayNames ? objectName : (record.mDisplay ? record.mDisplay->mUIName : "");
        if (unique)
            name = displayNameWithoutIndex(name);
        names.push_back(name);
        if (indexes)
            indexes->push_back(static_cast<int>(i));
    }
    return names;
}

int QORCalibratorPrivate::getRealDisplayIndex(int n)
{
    int seen = 0;
    for (size_t i = 0; i < mDisplays.size(); ++i) {
        const qorDisplayParameters& record = mDisplays[i];
        const std::string objectName = record.mDisplay ? record.mDisplay->displayName() : "";
        mLogs.printf("display: %s,%s,%s, Brand=%s\n", objectName.c_str(), objectName.c_str(), record.mUIName.c_str(),
                     record.mBrand.c_str());
        if (isBenQ(record)) {
            if (seen == n)
                return record.getIndex();
            ++seen;
        }
    }
    return static_cast<int>(mDisplays.size());
}

std::vector<std::string> QORCalibratorPrivate::getDisplaysName()
{
    std::vector<std::string> names;
    for (const qorDisplayParameters& record : mDisplays)
        names.push_back(record.mDisplay ? record.mDisplay->mBrand + " " + record.mDisplay->mUIName
                                        : record.mBrand + " " + record.mUIName);
    return names;
}

std::vector<qorRect> QORCalibratorPrivate::getDisplaysRect()
{
    std::vector<qorRect> rects;
    for (size_t i = 0; i < mDisplays.size(); ++i)
        rects.push_back(DisplayServices::getDisplayRectFromIndex(static_cast<int32_t>(i)));
    return rects;
}

// ---- selection ----

bool QORCalibratorPrivate::setCurrentDisplay(std::string name)
{
    if (mDisplays.empty())
        return false;
    bool matched = false, changed = false;
    for (size_t i = 0; i < mDisplays.size(); ++i) {
        qorDisplayParameters& record = mDisplays[i];
        mLogs.printf("comparing '%s' and '%s'\n", name.c_str(), record.mNameSansBrand.c_str());
        if (!matched && (name == record.mUIName || name == record.mNameSansBrand)) {
            matched = true;
            viewBoothDevice::mMainDisplayIndex = static_cast<int32_t>(i);
            mLogs.printf("selected display=%d\n", static_cast<int>(i));
            changed = changed || !record.mSelected;
            record.mSelected = true;
            mCurrentDisplayName = name;
            if (auto selected = reinterpret_cast<displaySelectedProc>(mMonitorInterface.selectDisplay))
                selected(record.mNameSansBrand.c_str(), static_cast<int>(i));
        } else {
            record.mSelected = false;
        }
    }
    if (matched && changed)
        return onChangedParameters(true, false, false);
    return matched;
}

bool QORCalibratorPrivate::setCurrentDisplay(int index, bool force)
{
    if (index != currentDisplayIndex() || force) {
        if (index < 0 || static_cast<size_t>(index) >= mDisplays.size())
            return false;
        for (qorDisplayParameters& record : mDisplays)
            record.mSelected = false;
        mLogs.printf("setCurrentDisplay index=%d\n", index);
        mDisplays[index].mSelected = true;
        mCurrentDisplayName = mDisplays[index].mNameSansBrand;
        viewBoothDevice::mMainDisplayIndex = index;
        return onChangedParameters(true, false, false);
    }
    if (index < 0 || static_cast<size_t>(index) >= mDisplays.size())
        return false; // nothing selected and nothing asked for
    if (auto selected = reinterpret_cast<displaySelectedProc>(mMonitorInterface.selectDisplay))
        selected(mDisplays[index].mNameSansBrand.c_str(), index);
    return true;
}

int QORCalibratorPrivate::currentDisplayIndex()
{
    for (size_t i = 0; i < mDisplays.size(); ++i)
        if (mDisplays[i].mSelected)
            return static_cast<int>(i);
    return -1;
}

bool QORCalibratorPrivate::setDisplayParameters(std::string monitorPlugin, bool useDDC)
{
    mLogs.printf("setDisplayParameters=%s\n", monitorPlugin.c_str());
    qorDisplayParameters* selected = getSelected();
    if (!selected)
        return false;
    if (selected->mPluginName == monitorPlugin && selected->mDisplay && selected->mDisplay->mUseDDC == useDDC)
        return true;
    selected->mPluginName = monitorPlugin;
    if (selected->mDisplay)
        selected->mDisplay->mUseDDC = useDDC;
    return onChangedParameters(true, false, false);
}

// ---- profiles of a display ----

std::string QORCalibratorPrivate::getDisplaySystemProfileName(int displayIndex)
{
    if (displayIndex < 0 || static_cast<size_t>(displayIndex) >= mDisplays.size() || !mDisplays[displayIndex].mDisplay)
        return {};
    qorDisplay* display = mDisplays[displayIndex].mDisplay;
    display->locateCurrentProfile();
    return display->mProfileFile.existsAsFile() ? display->mProfileFile.fileName() : std::string();
}

bool QORCalibratorPrivate::isKXprofile(std::string profilePath)
{
    pQORTag tag(profilePath);
    return tag.tagRead && tag.errorCode == pQORTag::kNoError;
}

bool QORCalibratorPrivate::isKXprofile(int displayIndex)
{
    if (displayIndex < 0 || static_cast<size_t>(displayIndex) >= mDisplays.size() || !mDisplays[displayIndex].mDisplay)
        return true;
    qorDisplay* display = mDisplays[displayIndex].mDisplay;
    display->locateCurrentProfile();
    if (!display->mProfileFile.existsAsFile())
        return false;
    return isKXprofile(display->mProfileFile.absFilePath());
}

// ---- a changed display set ----

bool QORCalibratorPrivate::detectDisplayCountChange()
{
    if (mDetectingDisplays)
        return false;
    mDetectingDisplays = true;
    // The display list is kept between questions: the probes must see the server's
    // current set, not the one read at the last enumeration.
    DisplayServices::queryDisplays(true);
    std::vector<std::string> probed;
    for (int index = 0; index < kMaxDisplays; ++index) {
        auto probe = std::make_unique<qorDisplay>(static_cast<uint64_t>(index));
        if (probe->mUse(static_cast<long>(index)) != 0)
            break;
        probe->readDisplayParams();
        probed.push_back(DisplayServices::stripDisplayNameFromBrand(probe->mUIName));
    }
    bool changed = probed.size() != mDisplays.size();
    for (size_t i = 0; !changed && i < probed.size(); ++i)
        changed = probed[i] != mDisplays[i].mUIName;
    if (changed) {
        mLogs.printf("displays configuration has changed, lets enumerate the displays again...\n");
        if (!enumerateDisplays())
            mLogs.printf("error enumerating displays...\n");
    }
    mDetectingDisplays = false;
    return changed;
}

// ---- monitor plug-in of each display ----

std::string QORCalibratorPrivate::onAutoMonitorDetect(bool)
{
    if (mSetupStep != 0 && !mSetupConnecting)
        return {};
    if (!mMonitorPluginManager || mAutoDetectDisplay >= static_cast<int32_t>(mDisplays.size())) {
        mAutoDetectDisplay = 0;
        mAutoDetectAttempt = 0;
        return "done";
    }
    qorDisplayParameters& record = mDisplays[mAutoDetectDisplay];
    const int count = static_cast<int>(mMonitorPluginNames.size());
    const int p = count - 1 - mAutoDetectAttempt;
    UUPlugin* plugin = p >= 0 ? mMonitorPluginManager->mFindPluginByUIName(mMonitorPluginNames[p].c_str()) : nullptr;
    UUPluginMonitor* monitor = UUPluginMonitor_Working(plugin);
    bool connected = false;
    if (monitor && record.mDisplay) {
        const double* r = record.mDisplay->mGetSystemRect();
        const UTRect rect{r[0], r[1], r[2], r[3]};
        monitor->mSetMonitorInfo(record.mDisplay->displayID(), &rect, record.mDisplay->mUIName.c_str());
        connected = monitor->mIsConnected();
    }
    if (connected) {
        record.mPluginName = mMonitorPluginNames[p];
        mLogs.printf("switchMonitorPlugin in onAutoMonitorDetect() to: %s\n", record.mPluginName.c_str());
        record.mDisplay->switchMonitorPlugin(record.mPluginName);
        mAutoDetectAttempt = 0;
        ++mAutoDetectDisplay;
        return "done with this display";
    }
    ++mAutoDetectAttempt;
    if (p - 1 >= 0) {
        return std::to_string(mAutoDetectAttempt + 1) + " of " + std::to_string(count) + " :" +
               mMonitorPluginNames[p - 1];
    }
    mAutoDetectAttempt = 0;
    ++mAutoDetectDisplay;
    return "unknown plugin";
}

qorDisplayParameters* QORCalibratorPrivate::selectedWhileIdle()
{
    if (mSetupStep != 0 && !mSetupConnecting)
        return nullptr;
    qorDisplayParameters* selected = getSelected();
    if (!selected || !selected->mDisplay) {
        recordError(13, "");
        return nullptr;
    }
    return selected;
}

bool QORCalibratorPrivate::onCheckCurrentMonitorConnection(bool disconnectFirst)
{
    mLogs.printf("onCheckCurrentMonitorConnection called....\n");
    qorDisplayParameters* selected = selectedWhileIdle();
    if (!selected)
        return false;
    qorDisplay* display = selected->mDisplay;
    mLogs.printf("onCheckCurrentMonitorConnection 2....\n");
    if (disconnectFirst)
        display->disconnectMonitor();
    mLogs.printf("onCheckCurrentMonitorConnection plugin=%s....\n", selected->mPluginName.c_str());
    if (display->isMonitorPluginConnected(selected->mPluginName)) {
        mLogs.printf("onCheckCurrentMonitorConnection out....\n");
        return true;
    }
    mLogs.printf("switchMonitorPlugin in onCheckCurrentMonitorConnection() to: %s\n", selected->mPluginName.c_str());
    if (!display->switchMonitorPlugin(selected->mPluginName)) {
        mLogs.printf("onCheckCurrentMonitorConnection could not switch....\n");
        return false;
    }
    mLogs.printf("onCheckCurrentMonitorConnection try connect....\n");
    if (display->connectMonitor(false, true)) {
        mLogs.printf("onCheckCurrentMonitorConnection out....\n");
        return true;
    }
    mLogs.printf("onCheckCurrentMonitorConnection not connected....\n");
    recordError(19, "");
    return false;
}
