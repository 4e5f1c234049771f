// The calibration status records of the displays: their refill from the display's profile
// for the open proof's target, its private calibration tag, the server's interval and the
// viewer configuration; the count-down before a calibration expires; the self-calibration
// flags of a display; and the viewer's answer whether the proof may be shown without a
// calibration warning.
#include "Profiling/DisplayServices.h"
#include "Profiling/lcms.h"
#include "QOR_CalSDK/src/QORCalibrator.h"
#include "QOR_CalSDK/src/calibratorLiveState.h"
#include "QOR_Display/CalibTargetData.h"
#include "QOR_Display/displayParams.h"
#include "QOR_Display/displayParamsLookup.h"
#include "QOR_Display/pQORTag.h"
#include "foundation/ApplicationServices.h"
#include "foundation/MiscServices.h"
#include "foundation/logz.h"
#include "server/qorPermissions.h"
#include "server/qorServerPrefs.h"
#include "server/qorViewerParams.h"
#include "viewer/calibration/viewerCalibration.h"
#include "viewer/core/qorViewer.h"
#include "viewer/calibration/qorCalibrationState.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int64_t kSecondsPerHour = 3600;
constexpr int32_t kHoursPerDay = 24;
// evalCountDown answers true within this window of hours left.
constexpr int32_t kExpiringFirstHour = 1;
// Both ends count: with 1 or 8 hours left evalCountDown answers true, with 0 or 9 it answers
// false, so a calibration that has already run out is not announced as one about to expire.
constexpr int32_t kExpiringLastHour = 8;
// The colour-management object keeps desired display-profile paths for these indexes.
constexpr int32_t kDesiredProfilePaths = 8;
// The grey-balance limits of a profile that matches the proof.
constexpr float kAverageDeltaLimit = 1.0f;
constexpr float kMaximumDeltaLimit = 4.0f;

// The log is built at the first call, not at program start, so it cannot be used before its
// construction, whatever order other static objects are set up in.
logz& statusLog()
{
    static logz log("calibrationStatus", "", false);
    return log;
}

// The calibration data the status shows, from the tag or the calibrator's last report.
struct calibrationData {
    std::string dateTimeUTC;
    float targetLuminance = 0;
    // Held as X, Y and Z whichever source fills it, because fillupCalibrationStatus derives x, y
    // and Y from it. A source that delivers xyY has to convert first, as fromCalibratorReport
    // does.
    float white[3] = {0, 0, 0};
    float averageDeltaE = 0, maximumDeltaE = 0;
};

calibrationData fromTag(pQORTag& tag)
{
    CalibTargetData raw;
    // Cleared first, so that a field loadCalibData leaves untouched reads as zero or as an empty
    // date instead of stack garbage.
    std::memset(&raw, 0, sizeof raw);
    tag.loadCalibData(raw);
    calibrationData data;
    data.dateTimeUTC = raw.dateTimeUTC;
    data.targetLuminance = raw.whiteTargetY;
    data.white[0] = raw.whiteAfterCalibX;
    data.white[1] = raw.whiteAfterCalibY;
    data.white[2] = raw.whiteAfterCalibZ;
    data.averageDeltaE = raw.averageDeltaE;
    data.maximumDeltaE = raw.maximumDeltaE;
    return data;
}

// The calibrator's last calibration report, its achieved white from xyY to XYZ, and the
// last validation's averages.
calibrationData fromCalibratorReport()
{
    calibrationData data;
    const qorCalibrationReport* report = qorSDK ? qorSDK->calibrationReport() : nullptr;
    if (report) {
        data.dateTimeUTC = report->dateTimeUTC;
        data.targetLuminance = report->targetLuminance;
        const double x = report->achievedx, y = report->achievedy, Y = report->achievedLuminance;
        // The guard avoids a division by zero; X and Z then stay 0. With x 0.3457, y 0.3585 and Y
        // 120, X becomes 0.3457 * 120 / 0.3585, about 115.7, and Z becomes 0.2958 * 120 / 0.3585,
        // about 99.0.
        if (y != 0) {
            data.white[0] = static_cast<float>(x * Y / y);
            data.white[2] = static_cast<float>((1 - x - y) * Y / y);
        }
        data.white[1] = static_cast<float>(Y);
    }
    // The deltas come from the validation values and not from the calibration report, so they are
    // filled even when no report exists.
    if (qorSDK) {
        data.averageDeltaE = qorSDK->reportValues().mAverageDelta;
        data.maximumDeltaE = qorSDK->reportValues().mMaximumDelta;
    }
    return data;
}

// Each value cut (not rounded) to four decimals, blank-padded to seven characters.
std::string calibratedWhiteText(const float (&white)[3])
{
    std::ostringstream text;
    text << std::setprecision(7);
    for (int i = 0; i < 3; ++i) {
        if (i)
            text << ", ";
        // The width holds for one output only and is set again on each pass. 0.34567 is scaled to
        // 3456.7, cut to 3456 and shown as 0.3456 behind one blank; 120.5 gets two blanks, since
        // trailing zeros are not printed.
        text << std::setw(7) << std::trunc(static_cast<double>(white[i]) * 10000.0) / 10000.0;
    }
    text << " (xyY)";
    return text.str();
}

// Percent of the proof luminance a calibrated white may be off: 20 up to 160 cd/m², 45
// from 300 on, rising in between.
int32_t luminanceTolerance(int32_t luminance)
{
    if (luminance <= 160)
        return 20;
    if (luminance >= 300)
        return 45;
    // Integer arithmetic that meets both fixed ends: 160 gives 20 + 0 and 300 gives 20 + 3500 /
    // 140 = 45. For 200 it is 20 + 1000 / 140, cut to 27.
    return 20 + (25 * luminance - 4000) / 140;
}

} // namespace

// The answer hangs on the wording of the status: "Calibrated" and "Calibrated (Native)" pass,
// while "Not Calibrated - ..." and "Unmanaged" fail because the match must start at the first
// character. Rewording the texts set in fillupCalibrationStatus changes this result.
bool qorCalibrationStatus::isCalibrated() const { return mStatus.compare(0, 10, "Calibrated") == 0; }

// Works on the record as fillupCalibrationStatus last left it: any colour but green answers false
// at once and leaves mHoursLeft as it was. Otherwise the time since calibration is read afresh
// from the display's tag.
bool qorCalibrationStatus::evalCountDown()
{
    if (mColor != "green")
        return false;
    // The interval is taken again from the server preferences so that a change counts without a
    // refill. If the viewer is gone or has no preferences, the last known interval stays in use.
    if (const std::shared_ptr<qorViewer> viewer = mViewer.lock())
        if (const qorServerPrefs* prefs = viewer->serverPrefs())
            mIntervalDays = prefs->calibrationIntervalInDays;
    pQORTag tag(DisplayServices::getDisplayIDFromIndex(mDisplayIndex));
    const int64_t elapsed = tag.getElapsedTimeSinceCalibration();
    // Started hours are dropped from the elapsed time, so the rest is rounded up. With 30 days and
    // 2,570,400 seconds elapsed it is 720 - 714 = 6 hours, which lies in the window; past the
    // interval the value reaches zero and then goes negative.
    mHoursLeft = static_cast<int32_t>(int64_t{kHoursPerDay} * mIntervalDays - elapsed / kSecondsPerHour);
    return mHoursLeft >= kExpiringFirstHour && mHoursLeft <= kExpiringLastHour;
}

// The three results are written only where they apply, so the caller must preset them. An unknown
// index or a display without the matching entry changes none of them, and "ignored" is touched
// only when self-calibration is enabled.
void qorViewer::checkSelfCalibrationStatus(int32_t displayIndex, bool& model, bool& enabled, bool& ignored) const
{
    const std::vector<displayNameStruct> displays = DisplayServices::getNamedDisplays();
    if (displayIndex < 0 || static_cast<size_t>(displayIndex) >= displays.size())
        return;
    const ddcParams* entry = displayParamsFindDDCParams(displays[static_cast<size_t>(displayIndex)].name, 0, 0, false);
    if (!entry || entry->rawFilter != "Eizo *")
        return;
    model = true;
    enabled = mConfig.eizoSelfCalibration.enabled;
    if (enabled)
        ignored = mConfig.eizoSelfCalibration.ignoreSelfCalibration;
}

bool qorViewer::isDisplayUnmanaged(int32_t displayIndex) const
{
    if (!qorSDK || displayIndex < 0)
        return false;
    const std::vector<std::string> names = qorSDK->displays(true);
    // The index is checked against the calibrator's own list before it is used; a display beyond
    // that list, like any display while there is no calibrator, counts as managed.
    return static_cast<size_t>(displayIndex) < names.size() &&
           mConfig.unmanaged.find(names[static_cast<size_t>(displayIndex)]);
}

// Rebuilds one display's record in place: it resets the verdict to red, picks exactly one of five
// cases, copies the measured data if that case supplies any, and finally appends the detail to the
// status and reports the result through noteCalibrationUI.
void qorViewer::fillupCalibrationStatus(int32_t displayIndex)
{
    statusLog().printf("***fillupCalibrationStatus\n");
    const int32_t index = displayIndex < 0 ? 0 : displayIndex;
    std::unique_ptr<qorCalibrationStatus>& slot = mCalibration->mCalibrationStatuses[index];
    // The record is created once per index and reused by later refills, so pointers to it stay
    // valid across them. It refers back to the viewer through a pointer that evalCountDown has to
    // lock.
    if (!slot) {
        slot = std::make_unique<qorCalibrationStatus>();
        slot->mViewer = self();
    }
    qorCalibrationStatus& status = *slot;
    status.mDisplayIndex = index;
    if (const qorServerPrefs* prefs = serverPrefs())
        status.mIntervalDays = prefs->calibrationIntervalInDays;
    // The pessimistic verdict comes first; the last branch below relies on it and adds only its
    // detail.
    status.mColor = "red";
    status.mStatus = "Not Calibrated";
    status.mSelfCalibrated = false;
    std::string detail;

    status.mProfilePath = makeDisplayProfilePath(index);
    // Indexes from 8 on have no place in the shared path table; their path is kept in the record
    // alone.
    if (index < kDesiredProfilePaths)
        gCMS.mDisplayProfilePath[index] = status.mProfilePath;
    statusLog().printf("path of desired profile is:%s\n", status.mProfilePath.c_str());

    const bool native = mConfig.lastDisplayPlugin.rfind("Native", 0) == 0;
    bool model = false, enabled = false, ignored = true;
    // "ignored" starts as true, so self-calibration is accepted only when the check has explicitly
    // cleared it.
    checkSelfCalibrationStatus(index, model, enabled, ignored);

    calibrationData data;
    bool haveData = false;
    // The order decides: an unmanaged display stays grey even if it could calibrate itself, and
    // self-calibration and native plug-ins turn green without their profile being looked at.
    if (isDisplayUnmanaged(index)) {
        status.mColor = "grey";
        status.mStatus = "Unmanaged";
    } else if (model && enabled && !ignored) {
        status.mSelfCalibrated = true;
        status.mColor = "green";
        status.mStatus = "Calibrated";
    } else if (native) {
        status.mColor = "green";
        status.mStatus = "Calibrated (Native)";
        data = fromCalibratorReport();
        haveData = true;
    } else if (!status.mProfilePath.empty() && std::filesystem::is_regular_file(status.mProfilePath)) {
        pQORTag tag(DisplayServices::getDisplayIDFromIndex(index));
        const std::string target = mViewerParams ? mViewerParams->getIlluminantStandard() : std::string();
        const int32_t luminance = mViewerParams ? mViewerParams->lumValue : 0;
        const bool maximum = mViewerParams && mViewerParams->useMaxLum;
        const int32_t tolerance = luminanceTolerance(luminance);
        // For a 200 cd/m² target the tolerance is 27 percent, which accepts 146 to 254. A proof
        // that uses the maximum luminance has no fixed target, so the wide band from 50 to 10000
        // replaces it.
        const float low = maximum ? 50.0f : static_cast<float>(luminance * (100 - tolerance)) / 100.0f;
        const float high = maximum ? 10000.0f : static_cast<float>(luminance * (100 + tolerance)) / 100.0f;
        std::string verdict;
        if (tag.doesProfileMatch(target, status.mIntervalDays, low, high, kAverageDeltaLimit, kMaximumDeltaLimit,
                                 verdict)) {
            status.mColor = "green";
            status.mStatus = "Calibrated";
        } else {
            status.mColor = "red";
            status.mStatus = "Not Calibrated - ";
            // The first text that is not empty wins: the match's own verdict, then the tag's
            // error, then a fixed one, so a refusal never ends in a bare dash.
            detail = !verdict.empty() ? verdict : !tag.errorText.empty() ? tag.errorText : "Unknown Error";
        }
        // If the tag could not be read, the numbers come from the calibrator's last report
        // instead; the verdict above is not affected.
        data = tag.tagRead ? fromTag(tag) : fromCalibratorReport();
        haveData = true;
    } else {
        detail = " - Profile for the proof target does not exist";
        ApplicationServices::appendLog("viewer.log", "------Profile for the proof target does not exist: %s \n",
                                       std::filesystem::absolute(status.mProfilePath).string().c_str());
    }

    // The unmanaged, self-calibrated and missing-profile cases bring no measured data and leave
    // these fields untouched.
    if (haveData) {
        status.mCalibratedLuminance = static_cast<int32_t>(data.targetLuminance);
        if (mViewerParams)
            status.mWhitePointText = mViewerParams->getIlluminantDesc() + "/" + mViewerParams->getLuminanceDesc();
        status.mDateText = MiscServices::getDateTimeSmart(MiscServices::convertToLocalDateTime(data.dateTimeUTC));
        // The record keeps the white as x, y and Y, as its text and the report pane read it;
        // the tag and the calibrator's report give XYZ (the report pane took Z for the
        // luminance).
        const float sum = data.white[0] + data.white[1] + data.white[2];
        status.mCalibratedWhite[0] = sum > 0 ? data.white[0] / sum : 0;
        status.mCalibratedWhite[1] = sum > 0 ? data.white[1] / sum : 0;
        status.mCalibratedWhite[2] = data.white[1];
        status.mCalibratedWhiteText = calibratedWhiteText(status.mCalibratedWhite);
        status.mAverageDeltaE = data.averageDeltaE;
        status.mMaximumDeltaE = data.maximumDeltaE;
    }
    status.mStatus += detail;
    noteCalibrationUI("calibrationStatus", std::to_string(index) + " " + status.mColor + " " + status.mStatus);
}

// Answers from the stored records and does not refill them. Every reason to spare the user the
// warning is tested first: no requirement on the proof, a native plug-in, a user who cannot
// calibrate now, or the right to bypass.
bool qorViewer::isCalibrated()
{
    const qorPermissions* rights = permissions();
    if (!mViewerParams || !mViewerParams->requireCalibration || mConfig.lastDisplayPlugin.rfind("Native", 0) == 0 ||
        !userCanCalibrateAtThisMoment() || (rights && rights->get(qorPermissions::slotOf("CanBypassCalibration"))))
        return true;
    const auto recordSays = [this](int32_t display) {
        const qorCalibrationStatus* status = getCalibrationStatus(display);
        // A display without a record does not hold the proof back; only a record that says
        // otherwise does.
        return !status || status->isCalibrated();
    };
    if (mConfig.displays.empty())
        return true;
    if (mConfig.displays.size() == 1)
        return recordSays(mConfig.displays.front());
    return recordSays(0) && recordSays(1);
}

void qorViewer::setCalibrationPluginVersion(const std::string& version)
{
    mCalibration->mCalibrationPluginVersion = version;
}

const std::string& qorViewer::calibrationPluginVersion() const { return mCalibration->mCalibrationPluginVersion; }

void qorViewer::setEnableUpdateCalibration(bool enable) { mCalibration->mUpdateCalibration = enable; }
