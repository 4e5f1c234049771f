// The calibrator's instance and life cycle: one per process, the log files it starts
// afresh, its folders, its defaults after initialisation, the display folders of a
// parameter change, and when its measurement widget covers the screen.
#include "calibratorSupport.h"

#include "QOR_Display/booths/viewBoothDevice.h"
#include "QOR_Instruments/instrument.h"
#include "QOR_Instruments/mtMeasure.h"
#include "foundation/HandyServices.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

using namespace calibrator_test;
namespace fs = std::filesystem;

namespace {

// Opening the stream replaces what the file held, and the folder is made first because the stream
// would not create it.
void writeLog(const std::string& name, const std::string& text)
{
    fs::create_directories(ApplicationServices::sharedLogsFolder());
    std::ofstream(ApplicationServices::sharedLogsFolder() + name) << text;
}

} // namespace

// A booth that remembers the light levels it was asked for.
class RecordingBooth : public viewBoothDevice {
public:
    int16_t warmup(int) override { return 0; }
    int16_t setLight(int16_t) override { return 0; }
    // Notes the level cut to a whole number, with "!" appended when forced: 0.0 with force gives
    // "0!", and 80.7 without it gives "80".
    int16_t setLightLum(float luminance, bool force) override
    {
        levels.push_back(std::to_string(static_cast<int>(luminance)) + (force ? "!" : ""));
        return 0;
    }
    std::vector<std::string> levels;
};

class CalibratorLifeCycle : public CalibratorTest {};

TEST_F(CalibratorLifeCycle, ASecondCreationKeepsTheFirstCalibratorAsItIs)
{
    QORCalibratorPrivate& first = created("First Plugin");
    // The cast matters because the two globals have different types: qorSDK points to the public
    // base of the object that qorSDKPrivate points to.
    EXPECT_EQ(qorSDK, static_cast<QORCalibrator*>(&first));
    EXPECT_EQ(first.illuminants(), (std::vector<std::string>{"D50", "D65"}));

    // Creation reports success although nothing new is made. The different plug-in name is there
    // to show that the second call's arguments are dropped.
    EXPECT_TRUE(QORCreateCalibrator(nullptr, resources.str(), "Second Plugin"));
    EXPECT_EQ(qorSDKPrivate, &first);
    EXPECT_EQ(first.illuminants().size(), 2u) << "not initialised again";
    EXPECT_EQ(first.getDefaultMonitorPlugin(), "First Plugin");
}

TEST_F(CalibratorLifeCycle, DestructionClearsThePointersAndSaysSoOnlyWhenThereIsACalibrator)
{
    // First round, with no calibrator: destroying must be harmless and print nothing.
    testing::internal::CaptureStderr();
    QORDestroyCalibrator();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    created();
    // Capturing starts again only after created(), so that what creation itself may print stays
    // out of the text searched here.
    testing::internal::CaptureStderr();
    QORDestroyCalibrator();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("QUITTING calibrator\n"), std::string::npos);
    EXPECT_EQ(qorSDKPrivate, nullptr);
    EXPECT_EQ(qorSDK, nullptr);
}

TEST_F(CalibratorLifeCycle, CreationStartsItsFiveLogsAfreshAndWritesItsBanner)
{
    // Each of these gets an old line first. Finding that line gone shows that creation emptied the
    // file, whereas looking for new lines alone would also pass if it had appended to it.
    const char* const cleared[] = {"MEAS_TIME.log", "MEAS.log", "Gamma.log", "calibrator.log",
                                   ApplicationServices::kDebugLog};
    for (const char* name : cleared)
        writeLog(name, "left from before\n");
    // The control case: a log outside the list has to keep its old line.
    writeLog("viewer.log", "left from before\n");

    created();
    for (const char* name : cleared)
        EXPECT_EQ(logText(name).find("left from before"), std::string::npos) << name;
    EXPECT_NE(logText("viewer.log").find("left from before"), std::string::npos) << "other logs stay";
    for (const char* name : {"calibrator.log", ApplicationServices::kDebugLog})
        EXPECT_NE(logText(name).find("calibrator version:1.3.7 (1D221)\n"), std::string::npos) << name;
    EXPECT_NE(logText("calibrator.log").find("History folder: "), std::string::npos);
    EXPECT_EQ(logText("calibrator.log").find("Undefined Calibrator resources folder path"), std::string::npos);
}

TEST_F(CalibratorLifeCycle, AnEmptyResourcesPathStillMakesACalibratorAndIsLogged)
{
    EXPECT_TRUE(QORCreateCalibrator(nullptr, "", ""));
    // Fatal on purpose, as the pointer is dereferenced below.
    ASSERT_NE(qorSDKPrivate, nullptr);
    EXPECT_NE(logText("calibrator.log").find("***Undefined Calibrator resources folder path!\n"), std::string::npos);
    EXPECT_TRUE(qorSDKPrivate->mResourcesFolder.path().empty());
}

TEST_F(CalibratorLifeCycle, InitialisationLeavesTheDefaultsOfACalibratorWithoutDevices)
{
    // Has to be set before created(), because the initialisation done there is what the checks
    // below look at.
    instrument::sEnabled = false; // no direct instrument drivers: only plug-ins could be listed
    QORCalibratorPrivate& calibrator = created();
    EXPECT_EQ(calibrator.sensorParameters()->pluginName(), "No sensor plugin available");
    EXPECT_EQ(calibrator.getDefaultMonitorPlugin(), "Generic LCD Monitor");
    // The folder paths end in a slash, so a file name can be appended to them directly.
    EXPECT_EQ(calibrator.mSensorPluginFolder.path(), resources.str() + "/Instruments/");
    EXPECT_EQ(calibrator.mMonitorPluginFolder.path(), resources.str() + "/Monitors/");
    EXPECT_EQ(calibrator.mProfilesFolder.path(), resources.str() + "/Support/Profiles/");
    EXPECT_TRUE(fs::is_directory(calibrator.mDisplayManagerFolder.path()));
    EXPECT_TRUE(fs::is_directory(calibrator.mHistoryFolder.path()));
    EXPECT_NE(calibrator.mDisplayManagerFolder.path().find("Zuvezav Urorevo"), std::string::npos);
    EXPECT_FALSE(QORCalibratorPrivate::isPreventingSleep()) << "no X display to keep awake";

    // Records and options at their defaults.
    EXPECT_EQ(calibrator.calibrationParameters()->profileType(), 1);
    EXPECT_EQ(calibrator.processParameters()->processType(), 0);
    EXPECT_EQ(calibrator.colorPatchSize(), 400);
    EXPECT_EQ(calibrator.deltaEAcceptanceTolerance(), 3);
    EXPECT_TRUE(calibrator.enableI1DisplayProLEDRGB());
    EXPECT_FALSE(calibrator.enableSpyderXLEDRGB());
    EXPECT_TRUE(calibrator.isSDKColorPatchUIEnabled());
    EXPECT_TRUE(calibrator.isCalibrationWidget());
    EXPECT_EQ(calibrator.getSelected(), nullptr);
    EXPECT_EQ(calibrator.displayParameters(), nullptr);
    EXPECT_EQ(calibrator.viewerInstance(), nullptr);
}

TEST_F(CalibratorLifeCycle, ADisplayFolderThatCannotBeMadeStopsTheChangeWithError20)
{
    QORCalibratorPrivate& calibrator = created();
    // Called for its effect, not its result: it takes the error left by creation out of the way,
    // so that the code read further down belongs to the failing change.
    calibrator.lastErrorOrWarning(); // no sensor plug-in here: code 12 at creation
    calibrator.mDisplays.resize(2);
    // The second of two displays is selected, so a change that simply took the first one would not
    // go unnoticed.
    calibrator.mDisplays[1].mSelected = true;
    // The expected folder name is the display's parameter string followed by "_0x0".
    const std::string name = calibrator.makeDisplayParametersString(&calibrator.mDisplays[1]) + "_0x0";

    EXPECT_TRUE(calibrator.onChangedParameters(false, false, true));
    EXPECT_TRUE(fs::is_directory(calibrator.mDisplayManagerFolder.filePath(name))) << "the selected display's folder";

    // A plain file where the display folders should be.
    const fs::path blocker = resources.write("blocker", "not a folder");
    // Nothing can be created beneath a plain file, whatever rights the user has, so this fails
    // even for an administrator, where a write-protected folder might not.
    calibrator.mDisplayManagerFolder = qorDir(blocker.string());
    calibrator.setSDKAlertsUIEnabled(false);
    EXPECT_FALSE(calibrator.onChangedParameters(false, false, true));
    EXPECT_EQ(calibrator.lastErrorCode(), 20);
    EXPECT_EQ(calibrator.lastErrorOrWarning(), "Error creating monitor folder. Please verify your user permissions");
}

TEST_F(CalibratorLifeCycle, ADisplayFolderStaysOnePlainNameInsideTheDisplayManagerFolder)
{
    QORCalibratorPrivate& calibrator = created();
    // The folder path ends in "/": its parent_path is the folder itself.
    const fs::path managerFolder = fs::path(calibrator.mDisplayManagerFolder.path()).parent_path();
    // Starts from an empty folder, so that whatever is found in it later was made by the change
    // under test.
    fs::remove_all(managerFolder);
    fs::create_directories(managerFolder);
    const fs::path outside = managerFolder.parent_path();
    // Counted after the folder has been made again, so it is included in both counts and any
    // difference comes from a new neighbour.
    const size_t outsideBefore = std::distance(fs::directory_iterator(outside), fs::directory_iterator());

    // Names from the display and primaries from the page that try to leave the folder.
    calibrator.mDisplays.resize(1);
    calibrator.mDisplays[0].mSelected = true;
    // Holds parent steps, separators and a line break, none of which may reach the file system as
    // such.
    calibrator.mDisplays[0].mUIName = "../../Evil/Display\n";
    calibrator.calibrationParameters()->mRGBPrimaries = "../../../escaped";
    EXPECT_TRUE(calibrator.onChangedParameters(false, false, true));

    std::vector<fs::path> made;
    for (const auto& entry : fs::directory_iterator(managerFolder))
        made.push_back(entry.path());
    // Fatal, because made[0] is used next. One entry also shows that the hostile names still
    // produced a folder instead of being refused.
    ASSERT_EQ(made.size(), 1u);
    EXPECT_TRUE(fs::is_directory(made[0]));
    // An empty folder rules out that a separator in the name was taken as a path and made a second
    // level inside it.
    EXPECT_TRUE(fs::is_empty(made[0]));
    EXPECT_EQ(made[0].filename().string().find('/'), std::string::npos);
    EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), outsideBefore)
        << "nothing made beside the display manager folder";
}

TEST_F(CalibratorLifeCycle, TheMeasurementWidgetCoversTheScreenUnlessTheBackgroundIsOff)
{
    QORCalibratorPrivate& calibrator = created();
    EXPECT_FALSE(calibrator.mNoBackgroundMarker);

    // Static, so that the two lambdas can read them without a capture and the hooks still refer to
    // living variables once this test has returned.
    static bool maskOver = true, kxClient = false;
    qorCalibratorHooks().calibrationMaskOverByUser = [] { return maskOver; };
    qorCalibratorHooks().isKXClient = [] { return kxClient; };
    struct Row {
        bool marker, blackBackground, maskOver, kxClient, fullscreen;
    };
    // The rows add up to one rule: fullscreen needs no marker, a black background, and either the
    // user's mask-over setting or a client that is not KX. Row three fails on the last part alone,
    // row four on the marker, row five on the background.
    const Row rows[] = {
        {false, true, true, true, true},  {false, true, false, false, true},  {false, true, false, true, false},
        {true, true, true, false, false}, {false, false, true, false, false},
    };
    for (const Row& row : rows) {
        calibrator.mNoBackgroundMarker = row.marker;
        calibrator.setEnableShowBlackBackground(row.blackBackground);
        maskOver = row.maskOver;
        kxClient = row.kxClient;
        // On failure the four inputs are printed as digits in the order of the row, so 0101 is the
        // third one.
        EXPECT_EQ(calibrator.isFullscreenCalibrationWidget(), row.fullscreen)
            << row.marker << row.blackBackground << row.maskOver << row.kxClient;
    }
}

TEST_F(CalibratorLifeCycle, TheNoBackgroundMarkerIsReadAtCreation)
{
    const std::string marker = commonFolders::getSharedSupportPath("NOBACKGROUND.txt", true);
    // The file is left empty because its presence is what counts. It has to be there before
    // created(), which reads the marker once into mNoBackgroundMarker.
    std::ofstream(marker) << "";
    QORCalibratorPrivate& calibrator = created();
    EXPECT_TRUE(calibrator.mNoBackgroundMarker);
    EXPECT_FALSE(calibrator.isFullscreenCalibrationWidget());
}

TEST_F(CalibratorLifeCycle, TerminationTurnsTheBoothOffAndForgetsTheSensors)
{
    RecordingBooth booth;
    viewBoothDevice::mCurrentBooth = &booth;
    QORCalibratorPrivate& calibrator = created();
    calibrator.mDisplays.resize(2);
    int dummy = 0;
    mtMeasure::sMEAS.mInstrument = reinterpret_cast<instrument*>(&dummy); // never used, only forgotten

    QORDestroyCalibrator();
    // The whole list is compared, so this also shows that neither creation nor termination asked
    // the booth for any other level.
    EXPECT_EQ(booth.levels, std::vector<std::string>{"0!"}) << "the booth light off, forced";
    EXPECT_EQ(mtMeasure::sMEAS.mInstrument, nullptr);
    EXPECT_EQ(mtMeasure::sMEAS.sensor(), nullptr);
    // The booth is a local object and the static pointer would outlive it, so it is reset before
    // the test returns.
    viewBoothDevice::mCurrentBooth = nullptr;
}
