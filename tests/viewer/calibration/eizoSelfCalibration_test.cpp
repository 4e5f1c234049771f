// The EIZO self-calibration control over the simulated EIZO library: the schedule written
// and read back as text, the last result's texts, the monitor bound to the selected
// display (and none when no monitor shows it), the colour-mode choice, and the targets
// each model and sensor receives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "QOR_Monitors/simulatedVendors.h"
#include "foundation/OSXServices.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_uitext.h"
#include "qor_overdraw/uiBuilder.h"
#include "viewer/calibration/eizoSelfCalibration.h"

namespace {

// Each test gets the simulated EIZO library behind the shared SDK object, a display finder fed
// from the displays member and an alert presenter that records texts. The controls select display
// 7, so a test decides whether a monitor can be bound by the display number it hands to
// addMonitor.
class EizoSelfCalibration : public ::testing::Test {
protected:
    void SetUp() override
    {
        unsetenv("DISPLAY"); // no display: the index fallback finds no identifier
        // The state belongs to the simulated library; the fixture only keeps a pointer through
        // which tests set up monitors, queue results and inspect what was written.
        state = &simvendors::use(eizoSdk::shared(), "EIZO").eizo;
        simvendors::findEizoDisplaysIn(displays);
        // The presenter captures this, so it may not stay installed longer than the fixture. The
        // one it replaces is kept for TearDown to put back.
        mPrevious = OSXServices::setAlertPresenter(
            [this](const std::string& title, const std::string& message, const std::vector<std::string>&) {
                alerts.push_back(title + ": " + message);
                return 1;
            });
        controls.mDisplayID = 7;
        controls.mDisplayName = "CG279X";
    }
    void TearDown() override
    {
        // The SDK object is shared by the whole test program, so the finder set up over this
        // fixture's displays has to be taken out before that member is destroyed.
        eizoSdk::shared().setDisplayFinder({});
        OSXServices::setAlertPresenter(mPrevious);
    }
    // The reference points into state->monitors and is valid only until that list is cleared. Mode
    // 7 alone is enough for initSelfCalibrationMonitor(true) to succeed, so tests that aren't
    // about colour modes need no further setup.
    simsdk::EizoMonitor& addMonitor(const char* serial, uint32_t display)
    {
        simsdk::EizoMonitor& m = simvendors::addEizoMonitor(*state, displays, serial, display);
        m.modes = {7};
        return m;
    }
    // Holds the argument of each EM_SetColorMode call in call order, refused calls included, so a
    // test can check the path taken as well as the final mode.
    std::vector<int> modesTried() { return state->script.arguments("EM_SetColorMode"); }

    simsdk::EizoState* state = nullptr;
    simvendors::EizoDisplays displays;
    std::vector<std::string> alerts;
    eizoWidgetControls controls;

private:
    OSXServices::AlertPresenter mPrevious;
};

// The remaining fields are zero, weekly among them. The texts therefore depend on the schedule
// type passed separately to getDateTimeFromSchedule and not on the weekly field.
EM_SelfCalScheduleV2 scheduleV2(int32_t day, int32_t hour, int32_t minute)
{
    EM_SelfCalScheduleV2 s{};
    s.dayOfWeek = day;
    s.hour = hour;
    s.minute = minute;
    return s;
}

} // namespace

TEST(EizoScheduleTexts, SchedulesAndTimesReadAsTheUserSeesThem)
{
    // Hours below 12 keep their number and read AM, so midnight is 0:00 AM; 12 stays 12 PM, and
    // later hours lose 12, as 13:05 becomes 1:05 PM. Minutes are padded to two digits, hours are
    // not. A daily schedule ignores its day (3 in the third row), and a day outside the week, such
    // as 9, reads Sunday.
    struct V2Case {
        int32_t type, day, hour, minute;
        const char* text;
    } v2[] = {
        {kEM_ScheduleDaily, 0, 0, 0, "Daily at 0:00 AM"},
        {kEM_ScheduleDaily, 0, 12, 0, "Daily at 12:00 PM"},
        {kEM_ScheduleDaily, 3, 11, 9, "Daily at 11:09 AM"},
        {kEM_ScheduleWeekly, 1, 13, 5, "Weekly each Monday at 1:05 PM"},
        {kEM_ScheduleWeekly, 6, 23, 59, "Weekly each Saturday at 11:59 PM"},
        {kEM_ScheduleWeekly, 0, 7, 30, "Weekly each Sunday at 7:30 AM"},
        {kEM_ScheduleWeekly, 9, 7, 30, "Weekly each Sunday at 7:30 AM"},
        {kEM_ScheduleDaily, 0, 9, 0x105, "Daily at 9:05 AM"}, // the minute's low byte
        {5, 1, 9, 0, "unspecified"},
    };
    for (const V2Case& c : v2)
        EXPECT_EQ(getDateTimeFromSchedule(scheduleV2(c.day, c.hour, c.minute), c.type), c.text) << c.text;

    // The first-version structure has its own wording: lower case, and "on" where the second
    // version says "each". The clock rules are the same, 18 giving 6:00 PM, and day 7 reads
    // Sunday.
    struct V1Case {
        int32_t type, day;
        int16_t hour;
        uint8_t minute;
        const char* text;
    } v1[] = {
        {kEM_ScheduleDaily, 0, 0, 0, "daily at 0:00 AM"},
        {kEM_ScheduleWeekly, 6, 11, 30, "weekly on Saturday at 11:30 AM"},
        {kEM_ScheduleWeekly, 7, 18, 0, "weekly on Sunday at 6:00 PM"},
        {0, 1, 1, 1, "unspecified"},
    };
    for (const V1Case& c : v1) {
        EM_SelfCalSchedule s{};
        s.dayOfWeek = c.day;
        s.hour = c.hour;
        s.minute = c.minute;
        EXPECT_EQ(getDateTimeFromSchedule(s, c.type), c.text) << c.text;
    }

    // The members follow the order in which EM_Time is filled below: minute, hour, day, month,
    // year. The first four share one type, so a swap would compile and only show in the text. {7,
    // 14, 5, 3, 2021} is 14:07 on March 5.
    struct TimeCase {
        uint8_t minute, hour, day, month;
        uint16_t year;
        const char* text;
    } times[] = {
        {7, 14, 5, 3, 2021, "March 5, 2021 at 2:07 PM"},      {0, 0, 31, 12, 1999, "December 31, 1999 at 0:00 AM"},
        {30, 12, 1, 2, 2024, "February 1, 2024 at 12:30 PM"}, {5, 9, 2, 1, 2020, "January 2, 2020 at 9:05 AM"},
        {5, 9, 2, 0, 2020, "January 2, 2020 at 9:05 AM"}, // months outside 2-12 read January
        {5, 9, 2, 13, 2020, "January 2, 2020 at 9:05 AM"},
    };
    for (const TimeCase& c : times)
        EXPECT_EQ(getDateTimeFromTimeStruct(EM_Time{c.minute, c.hour, c.day, c.month, c.year}), c.text) << c.text;
}

TEST_F(EizoSelfCalibration, ScheduleIsWrittenAndReadBackAsText)
{
    simsdk::EizoMonitor& monitor = addMonitor("11111111", 7);
    // The mode written is 2 for an enabled schedule and 0 for a disabled one; day and hour are
    // written either way, so a disabled schedule still reads back with its text. A day name that
    // isn't known, such as Someday, becomes a weekly schedule on day 0, Sunday.
    struct Case {
        const char* day;
        const char* time;
        bool enabled;
        int32_t type, weekly, dayOfWeek, hour, mode;
        const char* text;
    } cases[] = {
        {"Daily", "Midnight", true, kEM_ScheduleDaily, 0, 0, 0, 2, "Daily at 0:00 AM"},
        {"Daily", "Noon", false, kEM_ScheduleDaily, 0, 0, 12, 0, "Daily at 12:00 PM"},
        {"Monday", "1AM", true, kEM_ScheduleWeekly, 1, 1, 1, 2, "Weekly each Monday at 1:00 AM"},
        {"Saturday", "11PM", true, kEM_ScheduleWeekly, 1, 6, 23, 2, "Weekly each Saturday at 11:00 PM"},
        {"Wednesday", "3PM", false, kEM_ScheduleWeekly, 1, 3, 15, 0, "Weekly each Wednesday at 3:00 PM"},
        {"Sunday", "9AM", true, kEM_ScheduleWeekly, 1, 0, 9, 2, "Weekly each Sunday at 9:00 AM"},
        {"Someday", "10AM", true, kEM_ScheduleWeekly, 1, 0, 10, 2, "Weekly each Sunday at 10:00 AM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.day) + " " + c.time);
        controls.mScheduleDay = c.day;
        controls.mScheduleTime = c.time;
        controls.mSelfCalibrationEnabled = c.enabled;
        // No monitor has been bound beforehand: scheduleSelfCalibration finds the one for display
        // 7 itself.
        ASSERT_TRUE(controls.scheduleSelfCalibration());
        EXPECT_EQ(monitor.self.scheduleType, c.type);
        EXPECT_EQ(monitor.self.scheduleMode, c.mode);
        EXPECT_EQ(monitor.self.scheduleV2.weekly, c.weekly);
        EXPECT_EQ(monitor.self.scheduleV2.dayOfWeek, c.dayOfWeek);
        EXPECT_EQ(monitor.self.scheduleV2.hour, c.hour);
        // The time choices are whole hours, so the minute is 0 in each case.
        EXPECT_EQ(monitor.self.scheduleV2.minute, 0);

        std::string last, schedule;
        bool ok = true, timeMissing = false, running = false;
        // The text is made from what the simulated monitor now holds, which closes the loop from
        // the choice in the controls to the monitor and back.
        ASSERT_TRUE(controls.getSelfCalibrationResult(last, schedule, ok, timeMissing, running));
        EXPECT_EQ(schedule, c.text);
    }
    // The monitor is still bound from the loop, so the failure can only come from the queued
    // non-zero result.
    state->script.queueResult("EM_SetSelfCalibrationScheduleV2", 5);
    EXPECT_FALSE(controls.scheduleSelfCalibration()) << "a refused schedule is a failure";
}

TEST_F(EizoSelfCalibration, LastResultTexts)
{
    // A run in progress counts as ok. For CG279X the detail of a failure decides whether only the
    // time is missing: 81 and 0x7777018F do that, while the near misses 80 and 400 (0x018F is 399)
    // are plain failures. On CG2730 the same 81 is a plain failure, as first-version results draw
    // no such distinction.
    struct Case {
        const char* model;
        int32_t code;
        uint32_t detail;
        const char* text;
        bool ok, timeMissing, running;
    } cases[] = {
        {"CG279X", 0, 0, "March 5, 2021 at 2:07 PM", true, false, false},
        {"CG279X", kEM_SelfCalRunning, 0, "Self calibration running now...", true, false, true},
        {"CG279X", kEM_SelfCalFailed, 81, "Time of last self calibration unknown", false, true, false},
        {"CG279X", kEM_SelfCalFailed, 0x7777018F, "Time of last self calibration unknown", false, true, false},
        {"CG279X", kEM_SelfCalFailed, 80, "Failed last self calibration", false, false, false},
        {"CG279X", kEM_SelfCalFailed, 400, "Failed last self calibration", false, false, false},
        {"CG2420", 0, 0, "March 5, 2021 at 2:07 PM", true, false, false},
        {"CG2730", kEM_SelfCalRunning, 0, "Self calibration running now...", true, false, true},
        {"CG2730", kEM_SelfCalFailed, 81, "Failed last self calibration", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.text);
        // Clearing the list invalidates the pointer that the controls hold from the case before,
        // which is why mMonitor is reset below before they are used again.
        state->monitors.clear();
        simsdk::EizoMonitor& monitor = addMonitor("11111111", 7);
        monitor.self.result = c.code;
        monitor.self.resultDetail = c.detail;
        monitor.self.time = EM_Time{7, 14, 5, 3, 2021};
        monitor.self.scheduleType = kEM_ScheduleWeekly;
        // Both versions of the schedule hold the same Tuesday at 20:15, so the difference in
        // wording alone tells which structure was read.
        monitor.self.scheduleV2 = scheduleV2(2, 20, 15);
        monitor.self.schedule.dayOfWeek = 2;
        monitor.self.schedule.hour = 20;
        monitor.self.schedule.minute = 15;
        controls.mMonitor = nullptr;
        controls.mDisplayName = c.model;

        std::string last, schedule;
        bool ok = true, timeMissing = false, running = false;
        ASSERT_TRUE(controls.getSelfCalibrationResult(last, schedule, ok, timeMissing, running));
        EXPECT_EQ(last, c.text);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(timeMissing, c.timeMissing);
        EXPECT_EQ(running, c.running);
        // CG279X is the only model in this table that is served by the second-version calls.
        const bool first = std::string(c.model) != "CG279X";
        EXPECT_EQ(schedule, first ? "weekly on Tuesday at 8:15 PM" : "Weekly each Tuesday at 8:15 PM");
        EXPECT_EQ(controls.mSecondVersionCalls, !first);
    }

    // A schedule the monitor cannot give is said so; the result is still read.
    state->script.queueResult("EM_GetSelfCalibrationScheduleV2", 3);
    // The last case left a first-version model name. The queued failure belongs to the V2 routine,
    // so it is met only once the name selects the second version again.
    controls.mDisplayName = "CG279X";
    std::string last, schedule;
    bool ok = true, timeMissing = false, running = false;
    ASSERT_TRUE(controls.getSelfCalibrationResult(last, schedule, ok, timeMissing, running));
    EXPECT_EQ(schedule, "Failed to read from display");
}

TEST_F(EizoSelfCalibration, BindsOnlyTheMonitorOfTheSelectedDisplay)
{
    struct Monitor {
        const char* serial;
        uint32_t display; // 0: no output shows its serial
    };
    // Binding depends on the display shown and not on the position in the list. A lone monitor
    // whose display can't be found isn't taken as a fallback either.
    struct Case {
        const char* name;
        std::vector<Monitor> monitors;
        int bound; // index of the monitor bound, -1 none
    } cases[] = {
        {"the second of two", {{"A", 3}, {"B", 7}}, 1},
        {"the first of two", {{"A", 7}, {"B", 3}}, 0},
        {"two that show other displays", {{"A", 3}, {"B", 4}}, -1},
        {"two whose displays cannot be found", {{"A", 0}, {"B", 0}}, -1},
        {"one whose display cannot be found", {{"A", 0}}, -1},
        {"none attached", {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state->monitors.clear();
        // The serials repeat from case to case. An entry left behind could let a monitor be found
        // that this case declares unfindable, for instance A still mapped to display 7.
        displays.clear();
        for (const Monitor& m : c.monitors)
            addMonitor(m.serial, m.display);
        // New controls per case, so that no pointer into the cleared monitor list is carried over.
        eizoWidgetControls fresh;
        fresh.mDisplayID = 7;
        fresh.mDisplayName = "CG279X";
        // The script's count runs on through the cases, so only the difference from this point
        // says whether a schedule was written.
        const int schedulesBefore = state->script.count("EM_SetSelfCalibrationScheduleV2");

        EXPECT_EQ(fresh.initSelfCalibrationMonitor(false), c.bound >= 0);
        // The pointer has to be that of the library's own entry, so the check also tells two
        // attached monitors apart.
        EXPECT_EQ(fresh.mMonitor, c.bound >= 0 ? &state->monitors[size_t(c.bound)] : nullptr);
        if (c.bound < 0) {
            // Each of these calls may look for the monitor again, and must fail again instead of
            // settling for another one.
            EXPECT_FALSE(fresh.scheduleSelfCalibration());
            EXPECT_FALSE(fresh.initSelfCalibrationMonitor(true));
            // Without a monitor the read returns false and leaves the caller's strings untouched;
            // the marker text shows that neither was overwritten or emptied.
            std::string last = "kept", schedule = "kept";
            bool ok = true, timeMissing = false, running = false;
            EXPECT_FALSE(fresh.getSelfCalibrationResult(last, schedule, ok, timeMissing, running));
            EXPECT_EQ(last, "kept");
            EXPECT_EQ(schedule, "kept");
            EXPECT_EQ(state->script.count("EM_SetSelfCalibrationScheduleV2"), schedulesBefore)
                << "no other monitor's schedule is written";
        }
    }
}

TEST_F(EizoSelfCalibration, ColourModeChoice)
{
    // The listed modes are walked in the monitor's order and the first that meets a rule is set;
    // if none does, the last listed is. When that mode can't be used, a fixed fallback follows: 7,
    // 28, 29, 30, 11, 12, 13, 25, 26, 1010, 1009. It doesn't look at the listed modes or skip the
    // one already tried. With {30} listed and 30, 7 and 28 refused, the calls are 30, 7, 28, 29.
    struct Case {
        const char* name;
        std::vector<int32_t> modes;
        int32_t input;
        bool reportsInput;
        std::vector<int32_t> modesWithRGB; // empty: every mode has RGB tables
        std::vector<int32_t> refused;
        std::vector<int> tried;
        bool ok;
    } cases[] = {
        {"the first listed entry that meets a rule wins", {7, 1009}, 30, true, {}, {}, {7}, true},
        {"mode 9 listed first", {1009, 7}, 30, true, {}, {}, {1009}, true},
        {"DisplayPort takes CGCAL1 before CGCAL3 when listed first", {3, 28, 30}, 30, true, {}, {}, {28}, true},
        {"HDMI takes CGCAL3", {28, 30}, 40, true, {}, {}, {30}, true},
        {"DVI2 takes CGCAL2", {28, 29}, 21, true, {}, {}, {29}, true},
        {"without an input only the input-free rules apply", {28, 30}, 30, false, {}, {}, {30}, true},
        {"no entry meets a rule: the last listed is used", {3, 4}, 30, true, {}, {}, {4}, true},
        {"a mode without RGB tables is refused and the fallback starts at 7",
         {7},
         30,
         true,
         {28},
         {},
         {7, 7, 28},
         true},
        {"a refused mode goes to the fallback", {30}, 40, true, {}, {30, 7, 28}, {30, 7, 28, 29}, true},
        {"nothing settable gives up after the whole fallback",
         {7},
         30,
         true,
         {},
         {7, 28, 29, 30, 11, 12, 13, 25, 26, 1010, 1009},
         {7, 7, 28, 29, 30, 11, 12, 13, 25, 26, 1010, 1009},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without the reset, modesTried would also return the calls of the earlier cases.
        state->script.reset();
        state->monitors.clear();
        simsdk::EizoMonitor& m = addMonitor("11111111", 7);
        m.modes = c.modes;
        m.inputSource = c.input;
        // When the input isn't reported, the value set above must have no influence: 28 is passed
        // over although the input would otherwise allow it, and 30 is taken.
        m.supportsInput = c.reportsInput;
        m.modesWithRGB = c.modesWithRGB;
        m.refusedModes = c.refused;
        controls.mMonitor = nullptr;
        EXPECT_EQ(controls.initSelfCalibrationMonitor(true), c.ok);
        // Setting a mode isn't enough on its own. In the case without RGB tables 7 is tried, tried
        // again as the first fallback entry, and only 28 is kept.
        EXPECT_EQ(modesTried(), c.tried);
    }
}

TEST_F(EizoSelfCalibration, TargetsPerModelAndSensor)
{
    // The second version needs both a model that has it (CG279X, CG319X) and the built-in sensor:
    // CG279X with the swing sensor gets first-version targets. An illuminant that isn't known gets
    // the values of D50, which are 70 or 0.3457, 0.3585.
    struct Case {
        const char* model;
        int sensor; // 0 swing, 2 built-in
        const char* illuminant;
        int32_t luminance;
        bool secondVersion;
        int32_t whitePoint; // second version
        float x, y;         // first version
        int32_t mode;
    } cases[] = {
        {"CG279X", 2, "D50", 160, true, 70, 0, 0, 29},
        {"CG279X", 2, "D65", 120, true, 71, 0, 0, 29},
        {"CG319X", 2, "P3", 0x10050, true, 68, 0, 0, 29},
        {"CG279X", 2, "other", 100, true, 70, 0, 0, 29},
        {"CG2420", 2, "D65", 140, false, 0, 0.3127f, 0.329f, 8},
        {"CG2730", 2, "P3", 140, false, 0, 0.314f, 0.351f, 8},
        {"CG279X", 0, "D50", 160, false, 0, 0.3457f, 0.3585f, 29},
        {"CG2420", 0, "unknown", 90, false, 0, 0.3457f, 0.3585f, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.illuminant);
        state->monitors.clear();
        simsdk::EizoMonitor& m = addMonitor("11111111", 7);
        m.hasSensor[c.sensor] = true;
        // The library reports these two values with the current target, and they have to come back
        // unchanged as setSize and setExtra when the new target is written.
        m.self.lutSize = 513;
        m.self.targetExtra = 9;
        m.self.targetV2.reserved12[0] = 0x5A; // what the library filled stays
        eizoWidgetControls fresh;
        fresh.mDisplayID = 7;
        fresh.mDisplayName = c.model;
        fresh.mIlluminant = c.illuminant;
        fresh.mTargetLuminance = c.luminance;
        // The order matters: a sensor is looked for on the bound monitor, and targets are refused
        // until a sensor has been opened.
        ASSERT_TRUE(fresh.initSelfCalibrationMonitor(true));
        ASSERT_TRUE(fresh.initSelfCalibrationSensor());
        EXPECT_EQ(fresh.mBuiltInSensor, c.sensor == 2);
        EXPECT_EQ(fresh.mSwingSensor, c.sensor == 0);
        EXPECT_EQ(fresh.mSecondVersionCalls, c.secondVersion);
        ASSERT_TRUE(fresh.setSelfCalibrationTargets());
        // Self-calibration is enabled for the mode that initSelfCalibrationMonitor(true) has just
        // put the monitor in.
        EXPECT_EQ(m.self.enabledForMode, m.colorMode);
        if (c.secondVersion) {
            const EM_SelfCalTargetV2& t = m.self.targetV2;
            // The target holds 16 bits of luminance. The CG319X case asks for 0x10050, and 0x50,
            // which is 80, arrives.
            EXPECT_EQ(t.luminance, uint16_t(c.luminance & 0xFFFF));
            EXPECT_EQ(t.whitePoint, c.whitePoint);
            EXPECT_EQ(t.mode, c.mode);
            EXPECT_EQ(t.field0, 0);
            EXPECT_EQ(t.field8, 1);
            EXPECT_EQ(t.field40, 0);
            EXPECT_EQ(t.field48, 1);
            EXPECT_EQ(t.field112, 1);
            EXPECT_EQ(t.field152, 1);
            EXPECT_EQ(t.reserved12[0], 0x5A);
            EXPECT_EQ(m.self.setSize, 513);
            EXPECT_EQ(m.self.setExtra, 9);
            EXPECT_EQ(m.self.setFlags, 0);
        } else {
            const EM_SelfCalTarget& t = m.self.target;
            EXPECT_EQ(t.luminance, uint16_t(c.luminance));
            // The exact comparison holds because both sides start from the same float widened to
            // double. A coordinate computed in double, 0.3127 instead of 0.3127f, would differ in
            // its last digits.
            EXPECT_EQ(t.whiteX, double(c.x));
            EXPECT_EQ(t.whiteY, double(c.y));
            EXPECT_EQ(t.mode, c.mode);
            EXPECT_EQ(m.self.setKind, 1);
        }
    }
    EXPECT_TRUE(alerts.empty());
}

TEST_F(EizoSelfCalibration, RefusedTargetsTellTheUserAndNothingStartsWithoutSensor)
{
    simsdk::EizoMonitor& m = addMonitor("11111111", 7);
    // A matching monitor is attached, yet the call fails: unlike scheduleSelfCalibration,
    // setSelfCalibrationTargets doesn't bind one itself.
    EXPECT_FALSE(controls.setSelfCalibrationTargets()) << "no monitor bound yet";
    ASSERT_TRUE(controls.initSelfCalibrationMonitor(true));
    EXPECT_FALSE(controls.initSelfCalibrationSensor()) << "the monitor has no sensor";
    // A bound monitor alone doesn't suffice, and this failure raises no alert: the list checked
    // further down holds only the refusal that follows.
    EXPECT_FALSE(controls.setSelfCalibrationTargets());

    m.hasSensor[2] = true;
    ASSERT_TRUE(controls.initSelfCalibrationSensor());
    // With CG279X and the built-in sensor the targets go through the V2 routine, so that is where
    // the refusal has to be queued.
    state->script.queueResult("EM_SetSelfCalibrationTargetV2", 0x80000001);
    EXPECT_FALSE(controls.setSelfCalibrationTargets());
    EXPECT_EQ(alerts, std::vector<std::string>{"Eizo: This model does not support Self Calibration"});

    // Made on the closing widget's worker, the refusal is held for the main thread to show.
    controls.mHoldMessages = true;
    state->script.queueResult("EM_SetSelfCalibrationTargetV2", 0x80000001);
    EXPECT_FALSE(controls.setSelfCalibrationTargets());
    // The count is still that of the first refusal, so nothing was presented while messages are
    // held. The held text carries no title.
    EXPECT_EQ(alerts.size(), 1u);
    EXPECT_EQ(controls.mHeldMessages, std::vector<std::string>{"This model does not support Self Calibration"});
    controls.mHoldMessages = false;

    // A sensor whose black cancellation fails is opened but not ready.
    eizoWidgetControls other;
    other.mDisplayID = 7;
    other.mDisplayName = "CG279X";
    // The sensor set above is present, so the queued failure is the only reason for
    // initSelfCalibrationSensor to return false.
    state->script.queueResult("EM_UpdateBlackCancellationParameter", 2);
    ASSERT_TRUE(other.initSelfCalibrationMonitor(false));
    EXPECT_FALSE(other.initSelfCalibrationSensor());
}

namespace {

// The widget's controls as a group built from a description; ids left out are missing.
struct GroupControls : eizoWidgetControls {
    std::shared_ptr<qorUIGroup> controlsGroup() override { return group; }
    std::string controlsUserName() override { return "ann"; }
    // Null until a test assigns it, which is how the state before the group exists is reproduced.
    std::shared_ptr<qorUIGroup> group;
};

// Builds the group from the XML description that uiBuilder produces. The ids are those the
// controls look up, and leaving some out gives a group in which those lookups find nothing.
std::shared_ptr<qorUIGroup> controlsGroup(const std::shared_ptr<qorUIObjectsLayer>& layer,
                                          const std::vector<std::string>& leftOut)
{
    uiBuilder builder;
    uiGroupParams params;
    params.id = "displays";
    builder.startGroup(params);
    auto entry = [&](const std::string& id, const char* type, const std::string& inner) {
        if (std::find(leftOut.begin(), leftOut.end(), id) != leftOut.end())
            return;
        uiObjectParams object;
        object.id = id;
        object.type = type;
        builder.startObject64(object);
        // The object's XML is added by hand between startObject64 and finishObject64, so that the
        // inner content ends up inside the object's element.
        builder.mContent += builder.startObjectXml(object, true) + inner + builder.finishObjectXml();
        builder.finishObject64();
    };
    for (const char* id : {"selfCalibrationToggle", "startCalibrationToggle", "OMIToggle"})
        entry(id, "checkbox", "");
    for (const char* id : {"illuminantsCombo", "dayOfWeekCombo", "timeCombo", "validate", "editWhitePoint"})
        entry(id, "rect", "");
    // The text field lives inside the rect luminanceTargetBox and isn't an object of the group.
    // Tests reach it through the box, and leaving out the box leaves out the field.
    uiTextFieldParams field;
    field.id = "luminanceTarget";
    field.text = "160";
    entry("luminanceTargetBox", "rect", builder.buildTextField(field));
    // The group has to be finished before mDocument is handed to the layer.
    builder.finishGroup();
    return layer->createGroup(builder.mDocument, false, nullptr, nullptr);
}

} // namespace

TEST(EizoControlsGroup, SelfCalibrationControlsFollowTheDisplay)
{
    unsetenv("DISPLAY");
    auto master = std::make_shared<qorLayerMaster>(nullptr, nullptr);
    master->setPlainActionCallback([](const std::string&, void*) {}, nullptr);
    auto layer = master->createUIObjectsLayer(0);
    // These follow the options flag and nothing else. The luminance field and validate follow it
    // too, but are checked apart because one is nested and the other must also be hidden.
    const char* options[] = {"illuminantsCombo", "dayOfWeekCombo", "timeCombo", "startCalibrationToggle"};

    struct Case {
        const char* name;
        // The two flags are separate because the toggle must stay usable while self-calibration is
        // off; otherwise the user could not turn it on again.
        bool options, toggle;
        std::vector<std::string> leftOut;
    } cases[] = {
        {"an EIZO with self-calibration on", true, true, {}},
        {"an EIZO with self-calibration off", false, true, {}},
        {"not an EIZO", false, false, {}},
        {"controls missing from the group are skipped", true, true, {"timeCombo", "validate", "luminanceTargetBox"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GroupControls controls;
        controls.group = controlsGroup(layer, c.leftOut);
        ASSERT_TRUE(controls.group);
        for (const auto& object : controls.group->objects())
            object->setEnable(!c.options); // the opposite of what is expected
        // Starts disabled in each case, since the call is expected to enable it whatever the flags
        // are, even for a display that isn't an EIZO.
        controls.group->findUIObject("editWhitePoint")->setEnable(false);

        controls.setEnableSelfCalibrationOptions(c.options, c.toggle);
        EXPECT_EQ(controls.group->findUIObject("selfCalibrationToggle")->isEnabled(), c.toggle);
        for (const char* id : options) {
            // A control left out of the group is simply not checked here; that the call above got
            // past it without a crash is the point of that case.
            if (auto object = controls.group->findUIObject(id)) {
                EXPECT_EQ(object->isEnabled(), c.options) << id;
            }
        }
        if (auto box = controls.group->findUIObjectRect("luminanceTargetBox")) {
            ASSERT_TRUE(box->findTextField("luminanceTarget"));
            EXPECT_EQ(box->findTextField("luminanceTarget")->isEnabled(), c.options);
        }
        if (auto validate = controls.group->findUIObject("validate")) {
            EXPECT_EQ(validate->isEnabled(), c.options);
            EXPECT_FALSE(validate->isVisible()) << "validation starts from its action only";
        }
        EXPECT_TRUE(controls.group->findUIObject("editWhitePoint")->isEnabled());
    }

    // controlsGroup() returns null here, and both calls have to cope with that.
    GroupControls without; // no group yet: nothing to change
    without.setEnableSelfCalibrationOptions(true, true);
    without.setEnableOMIOptions(true);
}

TEST(EizoControlsGroup, OMIToggleStoresTheTargetOfUserAndDisplay)
{
    unsetenv("DISPLAY");
    auto master = std::make_shared<qorLayerMaster>(nullptr, nullptr);
    master->setPlainActionCallback([](const std::string&, void*) {}, nullptr);
    GroupControls controls;
    controls.group = controlsGroup(master->createUIObjectsLayer(0), {});
    // The stored name is expected without the trailing number: "CG279X 2" is kept as "CG279X".
    controls.mDisplayName = "CG279X 2";
    // Set to the opposite of the checkbox, which is unchecked. toggleOMI takes over the checkbox's
    // state and doesn't invert this flag, so it ends up false.
    controls.mOMIEnabled = true;
    controls.group->findUIObject("OMIToggle")->setEnable(false);

    // No target yet: the initial one is stored with the toggle's state (off).
    controls.toggleOMI();
    EXPECT_FALSE(controls.mOMIEnabled);
    EXPECT_TRUE(controls.group->findUIObject("OMIToggle")->isEnabled());
    ASSERT_EQ(controls.mConfiguration.metamerism.size(), 1u);
    const metamerismTarget& stored = controls.mConfiguration.metamerism[0];
    EXPECT_EQ(stored.userName, "ann");
    EXPECT_EQ(stored.displayName, "CG279X");
    EXPECT_EQ(stored.red, 255.0f);
    EXPECT_EQ(stored.green, 255.0f);
    EXPECT_EQ(stored.blue, 255.0f);
    EXPECT_EQ(stored.L, 100.0f);
    EXPECT_FALSE(stored.enabled);

    // A target of the same user and display only has its flag changed.
    controls.mConfiguration.metamerism[0].enabled = true;
    controls.mConfiguration.metamerism[0].green = 200.0f;
    controls.toggleOMI();
    ASSERT_EQ(controls.mConfiguration.metamerism.size(), 1u);
    EXPECT_FALSE(controls.mConfiguration.metamerism[0].enabled);
    EXPECT_EQ(controls.mConfiguration.metamerism[0].green, 200.0f);

    // Another user's target is another target.
    struct OtherUser : GroupControls {
        std::string controlsUserName() override { return "bob"; }
    } other;
    other.group = controls.group;
    other.mDisplayName = "CG279X 2";
    // The copied list holds ann's target for the same display. Since the user name is part of the
    // match, bob's toggle appends a second target instead of changing hers.
    other.mConfiguration.metamerism = controls.mConfiguration.metamerism;
    other.toggleOMI();
    EXPECT_EQ(other.mConfiguration.metamerism.size(), 2u);
}

TEST(EizoOlderLibrary, WithoutSelfCalibrationRoutinesTheMonitorStillWorksAndNothingIsClaimed)
{
    unsetenv("DISPLAY");
    eizoSdk& sdk = eizoSdk::shared();
    // Points the shared SDK object at a variant of the simulated library that lacks the
    // self-calibration routines, so that each use of them meets a failed lookup.
    sdk.setLibraryNames({(lumivane_test::binDir() / "libsimvendors_noselfcal.so").string()});
    ASSERT_TRUE(sdk.load()) << sdk.loadError();
    // This library has a state of its own, so its script and monitors are reached through the
    // routines it exports.
    auto script = sdk.library()->routine<simsdk::Script* (*)(const char*)>("simsdk_script");
    auto state = sdk.library()->routine<simsdk::VendorsState* (*)()>("simvendors_state");
    ASSERT_TRUE(script && state && script("EIZO"));
    simsdk::EizoMonitor& monitor = state()->eizo.monitors.emplace_back();
    monitor.serial = "A";
    monitor.modes = {7};
    monitor.hasSensor[2] = true;
    // The identifier is filled in for any serial, but only the return value says that it counts:
    // true for A, false for others.
    sdk.setDisplayFinder([](const std::string& serial, uint32_t& id) {
        id = 7;
        return serial == "A";
    });

    eizoWidgetControls controls;
    controls.mDisplayID = 7;
    controls.mDisplayName = "CG279X";
    // Binding, the colour mode and the sensor don't depend on the self-calibration routines, so
    // they succeed; only the calls below need them.
    EXPECT_TRUE(controls.initSelfCalibrationMonitor(true));
    EXPECT_TRUE(controls.initSelfCalibrationSensor());
    EXPECT_FALSE(controls.scheduleSelfCalibration());
    EXPECT_EQ(sdk.ExecuteSelfCalibration(controls.mMonitor), kVendorSdkMissing);
    std::string last, schedule;
    bool ok = true, timeMissing = false, running = false;
    // The read returns true because a monitor is bound, unlike the case with none, and reports
    // what it couldn't get through the texts.
    ASSERT_TRUE(controls.getSelfCalibrationResult(last, schedule, ok, timeMissing, running));
    EXPECT_EQ(last, "Failed to read from display") << "no date is made up";
    EXPECT_EQ(schedule, "Failed to read from display");
    // The SDK object outlives this test, so the finder is removed from it here.
    sdk.setDisplayFinder({});
}
