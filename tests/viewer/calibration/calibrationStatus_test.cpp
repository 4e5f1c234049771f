// The calibration status records of the displays: their refill from the display's profile
// for the proof's target and its calibration tag, the configuration (unmanaged displays,
// self-calibration and its ignore option, the native plug-in) and the calibrator's last
// report; the count-down before a calibration expires; the viewer's answer whether the
// proof may be shown without a calibration warning; and the record's tie to its viewer.
#include "calibrationViewerSupport.h"

#include "foundation/ApplicationServices.h"
#include "server/qorPermissions.h"
#include "support/testSupport.h"
#include "viewer/calibration/qorCalibrationState.h"

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace calibui;

namespace {

// Both serve as display index and as index into the calibrator's objectNames. The cases below
// expect display 0 to accept self-calibration, and display 1 to be judged by its profile even with
// self-calibration enabled.
constexpr int32_t kEizo = 0, kGeneric = 1;
// Expected when a display is judged by its profile and no file lies at the path for the target.
// The comparison is with the whole text, so a changed wording has to be changed here too.
const char* const kNoProfile = "Not Calibrated - Profile for the proof target does not exist";

// Shared by all tests here. The base supplies the viewer, the calibrator and the helpers that
// write and remove profiles; this class adds the refill with lookup and the reading of the log.
class CalibrationStatus : public CalibrationStatusViewer {
protected:
    // Runs the viewer's refill and hands back the record the viewer holds, not a copy. Read the
    // values before the next refill of the same display, which may change what the reference
    // shows.
    qorCalibrationStatus& refill(int32_t display)
    {
        viewer->fillupCalibrationStatus(display);
        // The refill is expected to file a negative index under display 0, so the lookup has to
        // ask for 0 as well.
        qorCalibrationStatus* status = viewer->getCalibrationStatus(display < 0 ? 0 : display);
        EXPECT_NE(status, nullptr);
        return *status;
    }

    // Reads the log file anew on each call, so call it after the refill whose entry is wanted.
    static std::string viewerLog()
    {
        return lumivane_test::readFile(ApplicationServices::sharedLogsFolder() + "/viewer.log");
    }
};

// One row of the refill table. The members with defaults describe the plain situation, a managed
// display with a tagged profile and a target of 160, so a row names just what differs. Designated
// initializers must follow the order of declaration; a new member has to be placed with that in
// mind.
struct RefillCase {
    const char* what;
    int32_t display;
    // The configuration.
    bool selfEnabled = false, ignoreSelf = false, native = false, unmanaged = false;
    // The profile for the proof's target: none, without tag, a file that is no profile, or
    // with the tag changed so.
    enum { none, untagged, unreadable, tagged } profile = tagged;
    // Tag entries by key with the text that replaces the usual one. They reach the file for the
    // tagged profile; the other three kinds ignore them.
    std::map<std::string, std::string> changes = {};
    // The proof's luminance; -1 for the maximum.
    int32_t luminance = 160;
    // The expected colour also settles the expected isCalibrated(): green means yes, while red and
    // grey both mean no.
    const char* colour;
    const char* status;
    bool selfCalibrated = false;
};

} // namespace

TEST_F(CalibrationStatus, RefillJudgesEachDisplayByConfigurationProfileAndTag)
{
    // The first rows fix the precedence: unmanaged wins over self-calibration, and
    // self-calibration or the native plug-in makes a missing profile irrelevant. The luminance
    // rows sit just beside the limits. At 160, 20 % is 32, so 128 to 192; at 300, 45 % is 135, so
    // 165 to 435; at 400 the upper limit is 580. At 230 the rows fit a tolerance of whole
    // percents: 32 % is 73.6, giving 156.4 to 303.6, whereas 32.5 % would let 156 and 304 pass.
    const RefillCase cases[] = {
        {.what = "a matching profile", .display = kGeneric, .colour = "green", .status = "Calibrated"},
        {.what = "an unmanaged display, whatever its profile",
         .display = kGeneric,
         .unmanaged = true,
         .colour = "grey",
         .status = "Unmanaged"},
        {.what = "an unmanaged self-calibrating display",
         .display = kEizo,
         .selfEnabled = true,
         .unmanaged = true,
         .colour = "grey",
         .status = "Unmanaged"},
        {.what = "a self-calibrating model with self-calibration enabled needs no profile",
         .display = kEizo,
         .selfEnabled = true,
         .profile = RefillCase::none,
         .colour = "green",
         .status = "Calibrated",
         .selfCalibrated = true},
        {.what = "self-calibration ignored: judged by its profile",
         .display = kEizo,
         .selfEnabled = true,
         .ignoreSelf = true,
         .profile = RefillCase::none,
         .colour = "red",
         .status = kNoProfile},
        {.what = "self-calibration ignored, with a matching profile",
         .display = kEizo,
         .selfEnabled = true,
         .ignoreSelf = true,
         .colour = "green",
         .status = "Calibrated"},
        {.what = "self-calibration not enabled",
         .display = kEizo,
         .profile = RefillCase::none,
         .colour = "red",
         .status = kNoProfile},
        {.what = "the generic display is no self-calibrating model",
         .display = kGeneric,
         .selfEnabled = true,
         .profile = RefillCase::none,
         .colour = "red",
         .status = kNoProfile},
        {.what = "the native plug-in",
         .display = kGeneric,
         .native = true,
         .profile = RefillCase::none,
         .colour = "green",
         .status = "Calibrated (Native)"},
        {.what = "no profile", .display = kGeneric, .profile = RefillCase::none, .colour = "red", .status = kNoProfile},
        {.what = "a profile without the tag",
         .display = kGeneric,
         .profile = RefillCase::untagged,
         .colour = "red",
         .status = "Not Calibrated - No pQOR data in the profile"},
        // The tag gives no verdict for a file it cannot read: its own error text stands.
        {.what = "a file that is no profile",
         .display = kGeneric,
         .profile = RefillCase::unreadable,
         .colour = "red",
         .status = "Not Calibrated - Invalid profile at the selected path"},
        {.what = "another white point",
         .display = kGeneric,
         .changes = {{"whiteColTempCode", "2"}},
         .colour = "red",
         .status = "Not Calibrated - Failed White Point."},
        {.what = "validated longer ago than the interval",
         .display = kGeneric,
         .changes = {{"lastValidationDateTimeUTC", utcText(std::time(nullptr) - 8 * 86400)}},
         .colour = "red",
         .status = "Not Calibrated - Profile Expired. Over 7 days old."},
        {.what = "average delta above 1",
         .display = kGeneric,
         .changes = {{"averageDeltaE", "1.2"}},
         .colour = "red",
         .status = "Not Calibrated - Gray Balance Delta Average Failed."},
        {.what = "maximum delta above 4",
         .display = kGeneric,
         .changes = {{"maximumDeltaE", "4.5"}},
         .colour = "red",
         .status = "Not Calibrated - Gray Balance Delta Maximum Failed."},
        // The luminance tolerance: 20 % up to 160, 45 % from 300 on, rising between;
        // the maximum accepts 50 to 10000.
        {.what = "160: 129 inside",
         .display = kGeneric,
         .changes = {{"whiteAfterCalibY", "129"}},
         .colour = "green",
         .status = "Calibrated"},
        {.what = "160: 191 inside",
         .display = kGeneric,
         .changes = {{"whiteAfterCalibY", "191"}},
         .colour = "green",
         .status = "Calibrated"},
        {.what = "160: 127 outside",
         .display = kGeneric,
         .changes = {{"whiteAfterCalibY", "127"}},
         .colour = "red",
         .status = "Not Calibrated - Luminance Off by more than 20%."},
        {.what = "160: 193 outside",
         .display = kGeneric,
         .changes = {{"whiteAfterCalibY", "193"}},
         .colour = "red",
         .status = "Not Calibrated - Luminance Off by more than 20%."},
        {.what = "230: 157 inside",
         .display = kGeneric,
         .changes = {{"whiteAfterCalibY", "157"}},
         .luminance = 230,
         .colour = "green",
         .status = "Calibrated"},
        {.what = "230: 303 inside",
         .display = kGeneric,
         .changes = {{"whiteAfterCalibY", "303"}},
         .luminance = 230,
         .colour = "green",
         .status = "Calibrated"},
        {.what = "230: 156 outside",
         .display = kGeneric,
         .changes = {{"whiteAfterCalibY", "156"}},
         .luminance = 230,
         .colour = "red",
         .status = "Not Calibrated - Luminance Off by more than 20%."},
        {.what = "230: 304 outside",
         .display = kGeneric,
         .changes = {{"whiteAfterCalibY", "304"}},
         .luminance = 230,
         .colour = "red",
         .status = "Not Calibrated - Luminance Off by more than 20%."},
        {.what = "300: 166 inside",
         .display = kGeneric,
         .changes = {{"whiteAfterCalibY", "166"}},
         .luminance = 300,
         .colour = "green",
         .status = "Calibrated"},
        {.what = "300: 434 inside",
         .display = kGeneric,
         .changes = {{"whiteAfterCalibY", "434"}},
         .luminance = 300,
         .colour = "green",
         .status = "Calibrated"},
        {.what = "300: 164 outside",
         .display = kGeneric,
         .changes = {{"whiteAfterCalibY", "164"}},
         .luminance = 300,
         .colour = "red",
         .status = "Not Calibrated - Luminance Off by more than 20%."},
        {.what = "400: 579 inside",
         .display = kGeneric,
         .changes = {{"whiteAfterCalibY", "579"}},
         .luminance = 400,
         .colour = "green",
         .status = "Calibrated"},
        {.what = "400: 581 outside",
         .display = kGeneric,
         .changes = {{"whiteAfterCalibY", "581"}},
         .luminance = 400,
         .colour = "red",
         .status = "Not Calibrated - Luminance Off by more than 20%."},
        {.what = "maximum: 51 inside",
         .display = kGeneric,
         .changes = {{"whiteAfterCalibY", "51"}},
         .luminance = -1,
         .colour = "green",
         .status = "Calibrated"},
        {.what = "maximum: 9999 inside",
         .display = kGeneric,
         .changes = {{"whiteAfterCalibY", "9999"}},
         .luminance = -1,
         .colour = "green",
         .status = "Calibrated"},
        {.what = "maximum: 49 outside",
         .display = kGeneric,
         .changes = {{"whiteAfterCalibY", "49"}},
         .luminance = -1,
         .colour = "red",
         .status = "Not Calibrated - Luminance Off by more than 20%."},
    };
    // The rows share one viewer, so each pass sets every option again, including those at their
    // defaults; otherwise a row would inherit the configuration of the one before.
    for (const RefillCase& c : cases) {
        SCOPED_TRACE(c.what);
        viewer->mConfig.eizoSelfCalibration.enabled = c.selfEnabled;
        viewer->mConfig.eizoSelfCalibration.ignoreSelfCalibration = c.ignoreSelf;
        // The test of the shown data uses the bare name "Native" and expects the same status, so
        // the viewer must accept both names.
        viewer->mConfig.lastDisplayPlugin = c.native ? "Native Display" : "Generic LCD Monitor";
        // Names added by earlier rows have to go first. The second row adds the generic display,
        // which the later rows expect to be judged again.
        viewer->mConfig.unmanaged.fill("");
        if (c.unmanaged)
            viewer->mConfig.unmanaged.add(calibrator->objectNames[static_cast<size_t>(c.display)]);
        // The -1 of a row never reaches lumValue. The flag has to win over the 160 set beside it:
        // a target of 160 would refuse 51 and 9999, which the maximum accepts.
        viewer->mViewerParams->useMaxLum = c.luminance < 0;
        viewer->mViewerParams->lumValue = c.luminance < 0 ? 160 : c.luminance;
        // Earlier rows leave files for the same displays. For the kind none this removal is the
        // whole preparation; the other kinds write their file afterwards.
        removeProfile(c.display);
        // A null tag makes a real profile that lacks the calibration data, unlike the unreadable
        // kind, which is no profile at all.
        if (c.profile == RefillCase::untagged)
            writeProfile(c.display, nullptr);
        else if (c.profile == RefillCase::unreadable) {
            // An output stream does not create missing directories. Without them the open would
            // fail silently and the row would be judged as having no profile. The temporary stream
            // closes at the end of its statement, so the text is in the file before the refill
            // reads it.
            const std::filesystem::path file = viewer->makeDisplayProfilePath(c.display);
            std::filesystem::create_directories(file.parent_path());
            std::ofstream(file) << "not a colour profile\n";
        } else if (c.profile == RefillCase::tagged)
            writeProfile(c.display, calibratedTag(48, 7, c.changes));

        const qorCalibrationStatus& status = refill(c.display);

        // EXPECT rather than ASSERT lets the remaining checks and rows run after a failure; the
        // trace names the row concerned.
        EXPECT_EQ(status.mColor, c.colour);
        EXPECT_EQ(status.mStatus, c.status);
        EXPECT_EQ(status.mSelfCalibrated, c.selfCalibrated);
        EXPECT_EQ(status.mDisplayIndex, c.display);
        // The path is filled in for every row, even when no file exists or when the display is
        // unmanaged, self-calibrated or native.
        EXPECT_EQ(status.mProfilePath, viewer->makeDisplayProfilePath(c.display));
        // The refill also publishes the path in the colour management table, which must agree with
        // the record.
        EXPECT_EQ(gCMS.mDisplayProfilePath[c.display], status.mProfilePath);
        EXPECT_EQ(status.isCalibrated(), std::string(c.colour) == "green");
    }
}

TEST_F(CalibrationStatus, ShowsTheCalibrationDataOfTheTagOrOfTheCalibratorsLastReport)
{
    // Both deltas stay within their limits of 1 and 4, so the profile is still accepted, and they
    // differ from those of the native report further down.
    writeProfile(kGeneric, calibratedTag(48, 7, {{"averageDeltaE", "0.75"}, {"maximumDeltaE", "2.5"}}));
    const qorCalibrationStatus& tagged = refill(kGeneric);
    EXPECT_EQ(tagged.mWhitePointText, qorViewerParams::d50desc + "/160");
    EXPECT_EQ(tagged.mCalibratedLuminance, 160);
    // The tag's white is XYZ; the record and its text hold x, y and Y.
    EXPECT_NEAR(tagged.mCalibratedWhite[0], 0.34572f, 1e-4);
    // x is X / (X + Y + Z) and y is Y / (X + Y + Z), while Y is kept as it is. With Y at 160, the
    // expected pair corresponds to X of about 154.3 and Z of about 132.0.
    EXPECT_NEAR(tagged.mCalibratedWhite[1], 0.35854f, 1e-4);
    EXPECT_FLOAT_EQ(tagged.mCalibratedWhite[2], 160.0f);
    // Each number fills seven characters, with a comma and a blank between them: 0.3457 gets one
    // leading blank and 160 gets four, next to the separating one.
    EXPECT_EQ(tagged.mCalibratedWhiteText, " 0.3457,  0.3585,     160 (xyY)") << "cut, not rounded, width 7";
    EXPECT_FLOAT_EQ(tagged.mAverageDeltaE, 0.75f);
    EXPECT_FLOAT_EQ(tagged.mMaximumDeltaE, 2.5f);
    // The text depends on the moment of the run, so its presence is checked and not its content.
    EXPECT_FALSE(tagged.mDateText.empty());

    // The native plug-in: the calibrator's last report, its achieved white (x, y, Y).
    qorCalibrationReport report;
    report.dateTimeUTC = utcText(std::time(nullptr) - 3600);
    // Target and achieved luminance differ on purpose of the checks below: 120.6 must appear as
    // the calibrated luminance, cut to 120 and not rounded to 121, and 100 as the Y of the white.
    report.targetLuminance = 120.6f;
    report.achievedLuminance = 100;
    report.achievedx = 0.25f;
    report.achievedy = 0.5f;
    calibrator->report = report;
    // These deltas are set through the calibrator and not on the local report, which has already
    // been assigned at this point.
    calibrator->reportValues().mAverageDelta = 0.4f;
    calibrator->reportValues().mMaximumDelta = 1.5f;
    viewer->mConfig.lastDisplayPlugin = "Native";
    viewer->mViewerParams->useMaxLum = true;
    // The tagged profile from above is still on disk. White, luminance and deltas must
    // nevertheless come from the report, so a refill that read the tag here would fail.
    const qorCalibrationStatus& native = refill(kGeneric);
    EXPECT_EQ(native.mStatus, "Calibrated (Native)");
    EXPECT_EQ(native.mCalibratedLuminance, 120);
    // The white point text names the proof's target, now the maximum, while the luminance checked
    // above it tells what the calibration aimed at.
    EXPECT_EQ(native.mWhitePointText, qorViewerParams::d50desc + "/Max");
    EXPECT_NEAR(native.mCalibratedWhite[0], 0.25f, 1e-5);
    EXPECT_NEAR(native.mCalibratedWhite[1], 0.5f, 1e-5);
    EXPECT_NEAR(native.mCalibratedWhite[2], 100.0f, 1e-3);
    EXPECT_FLOAT_EQ(native.mAverageDeltaE, 0.4f);
    EXPECT_FLOAT_EQ(native.mMaximumDeltaE, 1.5f);

    // Unmanaged: what the refill does not reach keeps its last values.
    viewer->mConfig.unmanaged.add(calibrator->objectNames[kGeneric]);
    // The plug-in is still native, so this also shows that unmanaged wins over it. The 120 below
    // is left from the native refill.
    const qorCalibrationStatus& unmanaged = refill(kGeneric);
    EXPECT_EQ(unmanaged.mStatus, "Unmanaged");
    EXPECT_EQ(unmanaged.mCalibratedLuminance, 120);
}

TEST_F(CalibrationStatus, AMissingProfileIsWrittenToTheViewerLog)
{
    // Taken from the viewer itself, so the expected log line holds the same path as the refill
    // writes.
    const std::string path = viewer->makeDisplayProfilePath(kGeneric);
    removeProfile(kGeneric);
    EXPECT_EQ(refill(kGeneric).mStatus, kNoProfile);
    // The search covers the whole log, as other entries may surround this one. The blank before
    // the line end is part of the expected text.
    EXPECT_NE(viewerLog().find("------Profile for the proof target does not exist: " + path + " \n"), std::string::npos)
        << viewerLog();
}

TEST_F(CalibrationStatus, IndexesBelowAndBeyondTheDisplaysAndTheTableOfDesiredPaths)
{
    // A negative index is the first display.
    refill(-3);
    // No record may appear under the raw index; the refill has to settle on 0 before it stores
    // anything.
    EXPECT_EQ(viewer->mCalibration->mCalibrationStatuses.count(-3), 0u);
    EXPECT_EQ(viewer->getCalibrationStatus(0)->mDisplayIndex, 0);

    // Beyond the online displays: the path of "Unknown Display", in the table at 5.
    const qorCalibrationStatus& beyond = refill(5);
    EXPECT_NE(beyond.mProfilePath.find("Unknown Display"), std::string::npos) << beyond.mProfilePath;
    EXPECT_EQ(gCMS.mDisplayProfilePath[5], beyond.mProfilePath);

    // The table holds displays 0 to 7: index 8 leaves it alone.
    std::string before[8];
    // Each slot gets its own marker, in the table and in the copy, so a write to any of the eight
    // slots would show in the comparison below, including slot 5 filled just before.
    for (int i = 0; i < 8; ++i)
        before[i] = gCMS.mDisplayProfilePath[i] = "kept " + std::to_string(i);
    // The record itself is still made and given a path; leaving the table alone concerns the table
    // only.
    const qorCalibrationStatus& eighth = refill(8);
    EXPECT_FALSE(eighth.mProfilePath.empty());
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(gCMS.mDisplayProfilePath[i], before[i]) << i;
}

TEST_F(CalibrationStatus, CountDownFromTheTagWithTheServersCurrentInterval)
{
    const struct {
        const char* what;
        // With 8 the real remainder is 7.5 hours and the expected count 8; with -2 it is -2.5 and
        // the count -2. The results thus fit rounding up, also below zero.
        double hoursLeft; // less half an hour: the tag's time lies half an hour into the hour
        int32_t intervalAtRefill, intervalNow;
        // True at a count of 8 and false at 9. It is false at -2 too: a calibration past its
        // interval no longer counts as about to expire.
        bool expiring;
        int32_t hours;
    } cases[] = {
        {"30 minutes left", 1, 7, 7, true, 1},
        {"7 hours 30 minutes left", 8, 7, 7, true, 8},
        {"8 hours 30 minutes left", 9, 7, 7, false, 9},
        {"days left", 72, 7, 7, false, 72},
        {"past the interval", -2, 7, 7, false, -2},
        {"the server shortened its interval since the refill", 5, 7, 2, true, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        viewer->mViewerParams->serverPrefs.calibrationIntervalInDays = c.intervalAtRefill;
        // The tag is dated by the later interval. In the last row it was validated 43.5 hours ago:
        // 4.5 hours remain of 2 days, but 124.5 of 7 days, so a count with the interval of the
        // refill would not warn.
        writeProfile(kGeneric, calibratedTag(c.hoursLeft, c.intervalNow));
        qorCalibrationStatus& status = refill(kGeneric);
        // The count-down needs a green record, so a failure here ends the test. The row past the
        // interval was validated 7 days and 2.5 hours ago and must still be green, whereas 8 days
        // are refused below.
        ASSERT_EQ(status.mColor, "green");
        EXPECT_EQ(status.mIntervalDays, c.intervalAtRefill);
        // Changed between refill and count-down without another refill, so evalCountDown() has to
        // fetch the interval from the viewer.
        viewer->mViewerParams->serverPrefs.calibrationIntervalInDays = c.intervalNow;
        // This call updates the hours and the interval in the record, so it must come before the
        // two checks that follow.
        EXPECT_EQ(status.evalCountDown(), c.expiring);
        EXPECT_EQ(status.mHoursLeft, c.hours);
        EXPECT_EQ(status.mIntervalDays, c.intervalNow);
    }

    // A display whose tag was validated 8 days ago is refused with an interval of 7.
    viewer->mViewerParams->serverPrefs.calibrationIntervalInDays = 7;
    // The replaced time overrides the one worked out from 48 hours and 7 days. The interval had to
    // be set back first, since the last row left it at 2.
    writeProfile(kGeneric,
                 calibratedTag(48, 7, {{"lastValidationDateTimeUTC", utcText(std::time(nullptr) - 8 * 86400)}}));
    qorCalibrationStatus& expired = refill(kGeneric);
    EXPECT_EQ(expired.mStatus, "Not Calibrated - Profile Expired. Over 7 days old.");
    EXPECT_FALSE(expired.evalCountDown()) << "only a green status counts down";
}

TEST_F(CalibrationStatus, TheRecordsReferToTheirViewerWithoutKeepingItAlive)
{
    // Counted before the refills, so that an owner added by either record would show in the
    // comparison at the end.
    const long owners = viewer.use_count();
    refill(kGeneric);
    refill(kEizo);
    // The shared pointer from lock() is a temporary that dies with this statement, so it does not
    // disturb the count below. A strong reference in the record would form a cycle and keep the
    // viewer from being destroyed.
    EXPECT_EQ(viewer->getCalibrationStatus(kGeneric)->mViewer.lock(), viewer);
    EXPECT_EQ(viewer.use_count(), owners) << "the records the viewer owns hold it only weakly";
}

TEST_F(CalibrationStatus, ViewerIsCalibratedUnlessTheProofRequiresItAndARecordSaysNo)
{
    // Missing means no entry in the viewer's map at all, which must not block the proof; a record
    // that says no must.
    enum Record { missing, calibrated, notCalibrated };
    const struct {
        const char* what;
        // Taken together, the defaults describe a refusal: calibration required, a right to
        // calibrate, no bypass, and display 0 not calibrated. Each of the first rows changes one
        // of these and must thereby turn the answer to true.
        bool require = true;
        bool native = false;
        bool mayCalibrate = true;
        bool mayBypass = false;
        std::vector<int32_t> displays = {0};
        // These belong to displays 0 and 1 by index, not by position in the displays list. In the
        // last row, with displays 1 and 0, the missing record is that of display 0.
        Record first = notCalibrated, second = calibrated;
        bool answer;
    } cases[] = {
        {.what = "the proof does not require calibration", .require = false, .answer = true},
        {.what = "the native plug-in", .native = true, .answer = true},
        {.what = "no right to calibrate", .mayCalibrate = false, .answer = true},
        {.what = "the right to bypass calibration", .mayBypass = true, .answer = true},
        {.what = "no configured display", .displays = {}, .answer = true},
        {.what = "one display without a record", .first = missing, .answer = true},
        {.what = "one display calibrated", .first = calibrated, .answer = true},
        {.what = "one display not calibrated", .first = notCalibrated, .answer = false},
        {.what = "two displays, both calibrated", .displays = {0, 1}, .first = calibrated, .answer = true},
        {.what = "two displays, the first not", .displays = {0, 1}, .first = notCalibrated, .answer = false},
        {.what = "two displays, the second not",
         .displays = {0, 1},
         .first = calibrated,
         .second = notCalibrated,
         .answer = false},
        {.what = "two displays without records",
         .displays = {0, 1},
         .first = missing,
         .second = missing,
         .answer = true},
        {.what = "two displays, the first missing, the second not",
         .displays = {1, 0},
         .first = missing,
         .second = notCalibrated,
         .answer = false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        viewer->mViewerParams->requireCalibration = c.require;
        viewer->mConfig.lastDisplayPlugin = c.native ? "Native Display" : "Generic LCD Monitor";
        viewer->mViewerParams->permissions.slots[qorPermissions::slotOf("CanCalibrateMonitor")] = c.mayCalibrate;
        viewer->mViewerParams->permissions.slots[qorPermissions::slotOf("CanBypassCalibration")] = c.mayBypass;
        viewer->mConfig.displays = c.displays;
        // Records of earlier rows must go, or a missing one would be answered by a leftover.
        viewer->mCalibration->mCalibrationStatuses.clear();
        const Record records[] = {c.first, c.second};
        // Both records are stored even when a single display is configured. The rows with one
        // display therefore carry an extra record for display 1 that is not asked for.
        for (int32_t i = 0; i < 2; ++i) {
            if (records[i] == missing)
                continue;
            // Made by hand without a refill. The two kinds differ in the status text alone, so the
            // answer has to come from that text, and as "Not Calibrated" contains "Calibrated", a
            // plain search for the word would not tell them apart.
            auto record = std::make_unique<qorCalibrationStatus>();
            record->mStatus = records[i] == calibrated ? "Calibrated (Native)" : "Not Calibrated";
            viewer->mCalibration->mCalibrationStatuses[i] = std::move(record);
        }
        EXPECT_EQ(viewer->isCalibrated(), c.answer);
    }
}
