// Display profile base names, the date text appended to them, the calibrator's
// destination paths and the test whether the display's profile is the one asked for.
#include "QOR_CalSDK/src/calibratorProfileNames.h"

#include "QOR_CalSDK/src/calibrationResults.h"
#include "QOR_CalSDK/src/calibratorRecords.h"
#include "QOR_CalSDK/src/qor_calSDK.h"
#include "QOR_CalSDK/src/qor_display.h"
#include "Profiling/lcms.h"
#include "QOR_Display/displayParams.h"
#include "foundation/ApplicationServices.h"
#include "foundation/HandyServices.h"
#include "foundation/MiscServices.h"

#include <algorithm>
#include <filesystem>

// Turns a display's name and the calibration targets into a profile base name, so that
// isMatchingDisplayProfile can look for a profile by its file name instead of reading its
// contents. The base name passes through makeDisplayParametersString, which may add a date, to
// makeDefaultProfilePath, which adds folder and extension and keeps the result in
// mCustomProfilePath. A path set by setCustomProfileName takes precedence over that derived one,
// and the path for validation profiles is held separately.
std::string qorTargetsProfileString(const std::string& name, const qorCalibrationParameters& targets)
{
    const qorIlluminantParameter& white = targets.mIlluminant;
    return ApplicationServices::makeProfileString(
        name, white.mType, static_cast<int>(targets.mLuminance), static_cast<float>(targets.mGamma),
        targets.mAbsoluteBlackPoint, static_cast<float>(targets.mContrastRatio), white.mKelvin,
        static_cast<float>(white.mWhitePoint[0]), static_cast<float>(white.mWhitePoint[1]), white.mViewboothCode,
        targets.mRGBPrimaries, false);
}

std::string qorDisplayProfileBaseName(const std::string& displayName, int displayIndex,
                                      const qorCalibrationParameters& targets)
{
    // The name becomes part of a file name: it is filtered like display folder names.
    std::string name = qorSafeDisplayFileName(displayName);
    // Display indexes count from 0 and the suffix from 1, so display 0 gets number 1. A name that
    // already carries a suffix keeps it and does not get a second one.
    if (ddcParams::displayNameIndexString(name).empty())
        name = ddcParams::displayNameAddIndexString(name, displayIndex + 1);

    // The booth code and the primaries text come from outside as well: the whole name is
    // kept one path component.
    return qorSafeDisplayFileName(qorTargetsProfileString(name, targets));
}

std::string qorProfileNameDateText()
{
    std::string date = MiscServices::getCurrentDateTime();
    // A colon cannot stand in a Windows file name.
    std::replace(date.begin(), date.end(), ':', '.');
    return date;
}

// ---- the calibrator's profile names and paths ----

std::string QORCalibratorPrivate::makeDisplayParametersString(qorDisplayParameters* display)
{
    if (!display)
        return {};
    std::string name = qorDisplayProfileBaseName(display->mNameSansBrand, display->getIndex(), mCalibrationParameters);
    if (mAppendDateToProfileName) {
        // The date is taken once and then reused, so repeated calls give the same name. Without
        // this the path would change with the clock between choosing a profile name and looking
        // for it.
        if (mLastDateProfileString.empty())
            mLastDateProfileString = qorProfileNameDateText();
        name += "_" + mLastDateProfileString;
    }
    return name;
}

void QORCalibratorPrivate::appendDateToProfileName(bool on) { mAppendDateToProfileName = on; }

// The next dated name takes the current time again.
void QORCalibratorPrivate::clearLastDateProfileString() { mLastDateProfileString.clear(); }

std::string QORCalibratorPrivate::customProfileName() { return mCustomProfileName; }

std::string QORCalibratorPrivate::makeDefaultProfilePath()
{
    // mCustomProfilePath also holds the derived path from earlier calls, so the flag is what tells
    // a chosen path from a derived one. Without the flag the path is worked out afresh, as the
    // display or targets may have changed.
    if (mCustomProfileNameSet && !mCustomProfilePath.empty())
        return mCustomProfilePath;
    qorDisplayParameters* selected = getSelected();
    if (!selected)
        return {};
    const std::string base = makeDisplayParametersString(selected);
    std::string folder;
    if (gCMS.mIgnoreSystemProfile) {
        folder = gCMS.lcms_GetLocalDisplayProfileBaseFolder(selected->getIndex());
        // This folder is created on demand, while the other branch falls back to the system
        // profiles folder when the remembered one does not exist.
        qorDir(folder).mkdir();
    } else {
        folder = uiPrefReadStr("/App/LastProfileLocation", "?");
        if (!qorDir(folder).exists())
            folder = commonFolders::getSystemProfilesFolder();
    }
    const std::string path = qorDir(folder).filePath(base + ".icc");
    // Storing and logging happen only on a change, so repeated calls do not fill the log with the
    // same path.
    if (path != mCustomProfilePath) {
        mCustomProfilePath = path;
        mLogs.printf("profile path will be = %s\n", path.c_str());
        ApplicationServices::appendLog("calibrator.log", "The destination profile will be: %s\n", path.c_str());
    }
    return mCustomProfilePath;
}

bool QORCalibratorPrivate::isMatchingDisplayProfile()
{
    qorDisplayParameters* selected = getSelected();
    if (!selected || !selected->mDisplay) {
        mLogs.printf("no current display\n");
        recordError(13, "");
        return false;
    }
    // Called for its effect on mCustomProfilePath, which the tests below read.
    makeDefaultProfilePath();
    mLogs.printf("===Looking for matching profile of name: %s\n", mCustomProfilePath.c_str());
    std::error_code ec;
    // With the error code argument a file system error gives false instead of an exception. A
    // missing file means no match, whatever profile the display uses.
    if (mCustomProfilePath.empty() || !std::filesystem::is_regular_file(mCustomProfilePath, ec))
        return false;
    mLogs.printf("===matching profile exists: %s\n", mCustomProfilePath.c_str());
    qorDisplay* display = selected->mDisplay;
    // The display's current profile is looked up again first, so the comparison does not use an
    // outdated one.
    display->locateCurrentProfile();
    // Only file names are compared, not folders: a profile of the same name in another folder
    // counts as a match.
    if (display->mProfileFile.fileName() == qorFileInfo(mCustomProfilePath).fileName())
        return true;
    mLogs.printf("===BUT the currently set profile does not match: %s\n", display->mProfileFile.absFilePath().c_str());
    return false;
}

std::string QORCalibratorPrivate::makeCustomProfilePath(const std::string& name, bool systemWide)
{
    qorDisplayParameters* selected = getSelected();
    if (!selected || !selected->mDisplay)
        return {};
    // Only computes the path; unlike setCustomProfileName it stores nothing.
    return selected->mDisplay->makeCustomProfilePath(name, systemWide);
}

bool QORCalibratorPrivate::setCustomProfileName(std::string name, bool systemWide)
{
    qorDisplayParameters* selected = getSelected();
    if (!selected || !selected->mDisplay) {
        mLogs.printf("No selected display currently\n");
        return false;
    }
    // Reached only with a selected display, so a failed call leaves the earlier name, path and
    // flag intact. Once the flag is set, makeDefaultProfilePath returns this path instead of
    // deriving one.
    mCustomProfileName = name;
    mCustomProfilePath = selected->mDisplay->makeCustomProfilePath(name, systemWide);
    mCustomProfileNameSet = true;
    return true;
}

bool QORCalibratorPrivate::setCustomValidationProfileName(std::string name, bool systemWide)
{
    mLogs.printf("## setCustomValidationProfileName:%s\n", name.c_str());
    ApplicationServices::appendLog(ApplicationServices::kDebugLog, "## setCustomValidationProfileName:%s\n",
                                   name.c_str());
    qorDisplayParameters* selected = getSelected();
    if (!selected || !selected->mDisplay) {
        mLogs.printf("No selected display currently\n");
        return false;
    }
    // In this mode the file goes to the display's own folder and systemWide has no effect;
    // otherwise the display object builds the path from both arguments.
    if (gCMS.mIgnoreSystemProfile) {
        const qorDir folder(gCMS.lcms_GetLocalDisplayProfileBaseFolder(selected->getIndex()));
        folder.mkdir();
        // The name is outside text: it stays one file in the display's folder.
        mCustomValidationProfilePath = folder.filePath(qorSafeDisplayFileName(name));
    } else {
        mCustomValidationProfilePath = selected->mDisplay->makeCustomProfilePath(name, systemWide);
    }
    mLogs.printf("## full path:%s\n", mCustomValidationProfilePath.c_str());
    return true;
}
