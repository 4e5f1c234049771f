// The calibrator's settings hub: identity texts, gamma without and with the monitor's
// callbacks, the translation table, display selection, the built-in user-interface
// answers, a monitor plug-in's record, the sensor options and the display database files.
#include "calibratorSupport.h"

#include "Profiling/lcms.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace calibrator_test;
namespace fs = std::filesystem;

// Adds no members: the shared fixture unsets DISPLAY, makes the Support folder, and afterwards
// destroys the process-wide calibrator and restores the default hooks. The tests below build their
// own calibrator on the stack instead of calling created(), so initialize() is not called on it
// here.
class CalibratorSettings : public CalibratorTest {};

TEST_F(CalibratorSettings, IdentityTextsAndGammaWithoutACallback)
{
    QORCalibratorPrivate calibrator(nullptr, resources.str());
    EXPECT_EQ(calibrator.getBuild(), "221");
    EXPECT_EQ(calibrator.getVersion(), "1.3.7 (1D221)");

    // The answer is the gamma cut toward zero, so 2.7 gives 2 and -1.5 gives -1. Only the low 16
    // bits survive: 70000 - 65536 = 4464. A value too large for any integer, such as 1e30, gives
    // 0.
    const std::pair<float, int> rows[] = {{2.7f, 2},   {2.2f, 2},        {0.99f, 0}, {-1.5f, -1},
                                          {-2.0f, -2}, {70000.0f, 4464}, {1e30f, 0}};
    for (const auto& [gamma, expected] : rows)
        EXPECT_EQ(calibrator.tweakGamma(gamma), expected) << gamma;
    calibrator.applyGamma(true, 2.2f); // no callback: nothing happens
}

TEST_F(CalibratorSettings, AMonitorRecordInstallsItsCallbacksFlagsAndTimings)
{
    QORCalibratorPrivate calibrator(nullptr, resources.str());
    // The callbacks below are lambdas without captures, so what they record must live in static
    // variables. Those outlive the test body, hence the clear before use.
    static std::vector<std::string> calls;
    calls.clear();
    static int64_t loadTime = 0;
    static float factor = 0;
    qorCalibratorHooks().setProfileLoadTiming = [](int64_t t, float f) {
        loadTime = t;
        factor = f;
    };
    // This hook must stay silent: if it ran, "viewer" would appear in the call list compared at
    // the end.
    qorCalibratorHooks().setEnableUpdateCalibration = [](qorViewerInstance*, bool) { calls.push_back("viewer"); };

    // An EIZO-like record: hardware calibration, no connection check, no updates.
    displayPluginInterface record{};
    // Defaults go in first; the assignments after them override single fields, and calling this
    // later would undo them.
    displayPluginInterface_setDefaults(record);
    record.hardwareFlag = 1;
    record.showLUTProgress = 0;
    record.checkConnection = 0;
    record.updateAfterCalibration = 0;
    record.loadProfileTime = 5;
    record.simulationFactor = 0.2f;
    record.lcmsFlag = 1;
    // Gamma is logged in tenths to keep the text exact: 2.2 becomes "tweak:22". The callback
    // returns nothing, so tweakGamma has no answer from it to pass on.
    record.gammaTweak = [](float g) { calls.push_back("tweak:" + std::to_string(static_cast<int>(g * 10))); };
    record.applyGamma = [](bool on, float g) {
        calls.push_back(std::string("apply:") + (on ? "1" : "0") + std::to_string(static_cast<int>(g * 10)));
    };
    // The pointers start out non-null so that a null found after the set-up proves the calibrator
    // wrote through the slot. Each slot holds the address of one of these variables, not the
    // callback itself.
    void* progressCallback = &calls;
    void* progressObject = &calls;
    void* waitCallback = &calls;
    void* waitObject = &calls;
    record.lutProgressCallbackSlot = &progressCallback;
    record.lutProgressObjectSlot = &progressObject;
    record.waitCallbackSlot = &waitCallback;
    record.waitObjectSlot = nullptr; // a location not given stays untouched
    (void)waitObject;

    calibrator.setupCallbacksFromMonitor(record);
    EXPECT_TRUE(calibrator.mHardwareCalibration);
    EXPECT_FALSE(calibrator.enableWriteLUTProgressBar());
    EXPECT_FALSE(calibrator.mSetupMonitorConnectionCheck);
    EXPECT_FALSE(calibrator.mEnableUpdateCalibration);
    EXPECT_TRUE(gCMS.mMonitorPlugin);
    EXPECT_EQ(progressCallback, nullptr) << "the calibrator offers no progress handler";
    EXPECT_EQ(progressObject, nullptr);
    EXPECT_EQ(waitCallback, nullptr);
    // The load time and the factor arrive through the setProfileLoadTiming hook, while the
    // record's copy is checked separately below.
    EXPECT_EQ(loadTime, 5);
    EXPECT_FLOAT_EQ(factor, 0.2f);
    EXPECT_EQ(calibrator.mMonitorInterface.loadProfileTime, 5) << "the whole record is kept";

    EXPECT_EQ(calibrator.tweakGamma(2.2f), 2) << "the monitor's tweak answers nothing: the value truncated";
    calibrator.applyGamma(true, 1.8f);
    // "apply:118" is the on flag "1" followed by 18, from 1.8 times ten. The order matters too:
    // the tweak was asked for before the apply.
    EXPECT_EQ(calls, (std::vector<std::string>{"tweak:22", "apply:118"}))
        << "gamma goes to the monitor; without a viewer instance nothing is passed to it";
    // gCMS is shared by the whole process and the fixture's TearDown does not restore this flag,
    // so it is put back by hand for later tests.
    gCMS.mMonitorPlugin = false;
}

TEST_F(CalibratorSettings, TheTranslationTableTakesTheLastValueOfAKeyAndSkipsEntriesWithoutEquals)
{
    QORCalibratorPrivate calibrator(nullptr, resources.str());
    // A first table that the next call must replace completely: "Old" then translates to itself
    // again.
    calibrator.setTranslationSet({"Old=Ancien"});
    calibrator.setTranslationSet(
        {"Cancel=Annuler", "OK=D'accord", "Cancel=Abbrechen", "no equals sign", "", "=empty key", "k=", "a=b=c"});
    // Entries split at their first equals sign, so "a=b=c" gives key "a" and value "b=c". An empty
    // key is allowed, and an empty value is a real translation, so "k" gives "" and does not fall
    // back to the key. Unknown texts come back unchanged.
    const std::pair<std::string, std::string> rows[] = {
        {"Cancel", "Abbrechen"},
        {"OK", "D'accord"},
        {"", "empty key"},
        {"k", ""},
        {"a", "b=c"},
        {"Old", "Old"},
        {"no equals sign", "no equals sign"},
    };
    for (const auto& [text, translated] : rows)
        EXPECT_EQ(calibrator.translate(text), translated) << text;
    // Eight entries were given: two have no equals sign and the second "Cancel" overwrites the
    // first, which leaves five.
    EXPECT_EQ(calibrator.mTranslations.size(), 5u);
    EXPECT_EQ(calibrator.uitr("Cancel"), "Cancel") << "the built-in hook does not translate";
}

TEST_F(CalibratorSettings, SelectingADisplayByIndexSelectsExactlyThatOne)
{
    QORCalibratorPrivate calibrator(nullptr, resources.str());
    calibrator.mDisplays.resize(3);
    // Display 0 starts selected so that choosing display 2 has an old selection to clear.
    calibrator.mDisplays[0].mSelected = true;
    EXPECT_TRUE(calibrator.setSelected(2));
    EXPECT_EQ(calibrator.getSelected(), &calibrator.mDisplays[2]);
    EXPECT_EQ(calibrator.displayParameters(), &calibrator.mDisplays[2]);
    EXPECT_FALSE(calibrator.mDisplays[0].isSelected());

    // With three displays the valid indices are 0 to 2, so 3 is the first one past the end. A
    // refused index still drops the previous selection, so callers must expect a null from
    // getSelected() afterwards.
    for (int beyond : {3, -1}) {
        EXPECT_FALSE(calibrator.setSelected(beyond)) << beyond;
        EXPECT_EQ(calibrator.getSelected(), nullptr) << "no display stays selected";
    }
}

TEST_F(CalibratorSettings, TheBuiltInHooksAskNothingOfAUser)
{
    QORCalibratorPrivate calibrator(nullptr, resources.str());
    // The built-in number and bool reads ignore the default passed in, giving 0 for 5 and false
    // for true. The string read returns its default, with null turned into an empty string.
    EXPECT_EQ(calibrator.uiPrefReadNum("/Debugging/Monitors", 5), 0);
    EXPECT_FALSE(calibrator.uiPrefReadBool("/App/Sounds", true));
    EXPECT_EQ(calibrator.uiPrefReadStr("/App/LastProfileLocation", "/given/default"), "/given/default");
    EXPECT_EQ(calibrator.uiPrefReadStr("/App/LastProfileLocation", nullptr), "");
    EXPECT_EQ(calibrator.uitr("Calibrate"), "Calibrate");
    EXPECT_EQ(calibrator.uitr(nullptr), "");
    // Starts true so that a message box writing to the checkbox would be noticed.
    bool check = true;
    EXPECT_EQ(calibrator.uiMessageBox(nullptr, 2, "OK", true, "text", "Cancel", "", &check, "", "", nullptr, "", false),
              0);
    EXPECT_TRUE(check);
    EXPECT_EQ(calibrator.uiGetSaveFileName("Save", "text", nullptr, "/tmp", "name", "*.icc"), "use default");
    // These calls return nothing to compare; the test only runs them through the built-in hooks.
    calibrator.uiPrefWriteStr("Display 1/MonPluginName", "x");
    calibrator.uiPrefWriteNum("n", 1);
    calibrator.uiPrefWriteBool("b", true);
    calibrator.uiQuitting();
}

TEST_F(CalibratorSettings, SensorOptionsReachTheirDrivers)
{
    QORCalibratorPrivate calibrator(nullptr, resources.str());
    // ledMode starts at -1, a value the bool hook cannot store, so the 0 expected later proves the
    // hook was called.
    static int spyderX = 0, spyder5 = 0, ledMode = -1;
    qorCalibratorHooks().setSpyderMonitorTypes = [](int32_t x, int32_t five) {
        spyderX = x;
        spyder5 = five;
    };
    qorCalibratorHooks().setI1DisplayProLEDRGB = [](bool on) { ledMode = on; };

    // One switch sends two values in a single hook call: 3 and 7 when on, 2 and 5 when off.
    calibrator.setEnableSpyderXLEDRGB(true);
    EXPECT_TRUE(calibrator.enableSpyderXLEDRGB());
    EXPECT_EQ(spyderX, 3);
    EXPECT_EQ(spyder5, 7);
    calibrator.setEnableSpyderXLEDRGB(false);
    EXPECT_EQ(spyderX, 2);
    EXPECT_EQ(spyder5, 5);

    calibrator.setEnableI1DisplayProLEDRGB(false);
    EXPECT_FALSE(calibrator.enableI1DisplayProLEDRGB());
    EXPECT_EQ(ledMode, 0);
}

TEST_F(CalibratorSettings, ProcessAndPatchOptions)
{
    QORCalibratorPrivate calibrator(nullptr, resources.str());
    EXPECT_TRUE(calibrator.setMeasurementProcess(4, false, true));
    EXPECT_EQ(calibrator.processParameters()->processType(), 4);
    EXPECT_FALSE(calibrator.processParameters()->validateAfterCalibration());
    EXPECT_TRUE(calibrator.processParameters()->validateAfterPrimaries());
    // The two getters report opposite sides of this one setting: with false, the primaries are
    // measured after calibration, so calibration does not follow the native measurement.
    calibrator.setProcessesSequence(false);
    EXPECT_TRUE(calibrator.processParameters()->measurePrimariesAfterCalibration());
    EXPECT_FALSE(calibrator.doesCalibrateAfterMeasureNative());

    EXPECT_TRUE(calibrator.enableUIOnPatch());
    EXPECT_EQ(calibrator.mPatchWidth, 600);
    // The setter's answer and the stored value can differ. Zero is raised to 1 in both, but 75 is
    // answered as 75 and stored as 50. The 75 row must stay last, because the getter check after
    // the loop reads what it left behind.
    const std::pair<int, int> tolerances[] = {{0, 1}, {1, 1}, {2, 2}, {50, 50}, {75, 75}};
    for (const auto& [given, answered] : tolerances)
        EXPECT_EQ(calibrator.setDeltaEAcceptanceTolerance(given), answered) << given;
    EXPECT_EQ(calibrator.deltaEAcceptanceTolerance(), 50) << "75 is stored as 50";
    calibrator.setDeltaEAcceptanceTolerance(0);
    EXPECT_EQ(calibrator.deltaEAcceptanceTolerance(), 1);

    // Without a display the set-up fails at its monitor step, and the status the user
    // interface polls says so.
    const qorSetupMeasurementStatus status = calibrator.setupMeasurementProcess(nullptr, nullptr);
    EXPECT_EQ(status.mState, qorSetupMeasurementStatus::kError);
    EXPECT_EQ(status.mErrorKind, 0);
    // The returned status and the one the calibrator keeps for polling must agree.
    EXPECT_EQ(calibrator.measurementSetupStatus()->mState, qorSetupMeasurementStatus::kError);
}

TEST_F(CalibratorSettings, DisplayDatabaseUpdatesMergeIntoTheSupportFiles)
{
    QORCalibratorPrivate calibrator(nullptr, resources.str());
    const std::string entry =
        R"(<d><brand name="NEC"><model filter="PA271W"><product uiname="N"/></model></brand></d>)";
    const fs::path update = resources.path() / "Support/update4DisplayParams.xml";
    const fs::path main = resources.path() / "Support/displayParams.xml";

    // The flag picks the file: false writes the update file and leaves the main one uncreated,
    // true writes the main file.
    EXPECT_TRUE(calibrator.updateDisplayParams(entry, false));
    EXPECT_NE(lumivane_test::readFile(update).find("PA271W"), std::string::npos);
    EXPECT_FALSE(fs::exists(main));
    EXPECT_TRUE(calibrator.updateDisplayParams(entry, true));
    EXPECT_NE(lumivane_test::readFile(main).find("PA271W"), std::string::npos);

    // Resetting takes the same XML as the update and removes the matching entry from the file the
    // flag picks.
    EXPECT_TRUE(calibrator.resetDisplayParamsEntry(entry, false));
    EXPECT_EQ(lumivane_test::readFile(update).find("PA271W"), std::string::npos);

    // The XML is cut off inside a tag, so it cannot be parsed. Both calls then return false and
    // log a line naming the operation, which lets each search find its own failure.
    EXPECT_FALSE(calibrator.updateDisplayParams("<d><brand", false));
    EXPECT_NE(logText("calibrator.log").find("updateDisplayParams failed\n"), std::string::npos);
    EXPECT_FALSE(calibrator.resetDisplayParamsEntry("<d><brand", false));
    EXPECT_NE(logText("calibrator.log").find("resetDisplayParamsEntry failed\n"), std::string::npos);
}
