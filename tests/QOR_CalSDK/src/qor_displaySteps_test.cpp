// A display's measuring runs, step by step, through the virtual instrument over a
// simulated display: the calibration with its profile, results file and tag; the
// validation of an existing profile; the calibration that continues from a profile; the
// natives, primaries and gamut passes with their reports; failed sensors, error and cancel
// outcomes, an unwritable results folder, and the display's own validation statistics.
#include "Profiling/DisplayServices.h"
#include "Profiling/lcms.h"
#include "QOR_CalSDK/DeviceLayer.h"
#include "QOR_CalSDK/src/kxCalibrator.h"
#include "QOR_CalSDK/src/qor_display.h"
#include "QOR_Display/CalibTargetData.h"
#include "QOR_Instruments/UUPluginInstrument_Special.h"
#include "QOR_Instruments/mtMeasure.h"
#include "QOR_Monitors/UUPluginMonitor_GenericLCD.h"
#include "calibratorSupport.h"
#include "foundation/MiscServices.h"
#include "platform/x11screens/x11Screens.h"
#include "support/simulatedDisplay.h"
#include "support/testSupport.h"

#include <lcms2.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>

using calibrator_test::RampLCD;
using calibrator_test::SimulatedScreenTest;

namespace {

constexpr const char* kIccDump = "/usr/bin/iccdump"; // ArgyllCMS

// What the completion callbacks were handed.
struct Reported {
    int injections = 0;
    int natives = 0;
    int primaries = 0;
    qorVector4 red, green, blue, white;
    std::string gamutProfile;
    bool gamut = false;
};
Reported gReported;

// The display's calibrator in a calibrator of one simulated display: the virtual
// instrument reads it, the patch colour reaches it through the device layer's hook, and
// profiles and results go to folders of the test.
class DisplaySteps : public SimulatedScreenTest {
protected:
    void SetUp() override
    {
        SimulatedScreenTest::SetUp();
        sensor.mConnect();
        mtMeasure::sMEAS.setSensor(&sensor);
        mtMeasure::sMEAS.setCancel(false);
        calibrator_test::showPatchesToVirtualInstrument();
        savedCMS = {gCMS.mIgnoreSystemProfile, gCMS.mValidationAssignsProfile, gCMS.mUpdateProfileWithValidation};
        // Profiles stay with the test: nothing is assigned to an X screen.
        gCMS.mIgnoreSystemProfile = true;
        gCMS.mUpdateProfileWithValidation = true;
        gReported = {};

        calibrator = &created();
        ASSERT_EQ(calibrator->mDisplays.size(), 1u);
        display = calibrator->mDisplays[0].mDisplay;
        ASSERT_NE(display, nullptr);
        device = display->mCalibrator;
        ASSERT_NE(device, nullptr);
        ASSERT_NE(device->fEngine, nullptr);
        device->fEngine->fPlugin = &monitor;
        device->fEngine->mCheckPluginFeatures();

        profiles = resources.str() + "/profiles/";
        results = resources.str() + "/results/";
        std::filesystem::create_directories(profiles);
        std::filesystem::create_directories(results);
        display->mSetHistoryPath(results.c_str());
        profilePath = profiles + "Virtual LCD.icc";
        calibrator->mCustomProfilePath = profilePath;
        calibrator->mInjectInICCProfileCallback = [](ICC_MntProf_DATA* writer, float*) {
            gReported.injections += writer != nullptr;
            return true;
        };
        calibrator->mMeasureNativeCompletedCallback = [](std::vector<qorVector4*>&, float) { ++gReported.natives; };
        calibrator->mMeasurePrimariesCompletedCallback = [](qorVector4* r, qorVector4* g, qorVector4* b, qorVector4* w,
                                                            bool) {
            ++gReported.primaries;
            gReported.red = *r, gReported.green = *g, gReported.blue = *b, gReported.white = *w;
        };
        calibrator->mMeasureGamutCompletedCallback = [](qorVector4*, qorVector4*, qorVector4*, qorVector4*,
                                                        const char* profile) {
            gReported.gamut = true;
            gReported.gamutProfile = profile ? profile : "";
        };
    }
    void TearDown() override
    {
        SimulatedScreenTest::TearDown();
        mtMeasure::sMEAS.setSensor(nullptr);
        gDeviceLayerHooks = DeviceLayerHooks{};
        gCMS.mIgnoreSystemProfile = savedCMS[0];
        gCMS.mValidationAssignsProfile = savedCMS[1];
        gCMS.mUpdateProfileWithValidation = savedCMS[2];
        for (std::string& path : gCMS.mDisplayProfilePath)
            path.clear();
    }

    // The run's set-up as the calibrator makes it: process type, live state, targets
    // (D50, 120 cd/m², gamma 2.2) and the profile's file name.
    void initialise(int32_t type)
    {
        calibrator->mProcessParameters.setProcessType(type);
        kxCalibrator::mMeasured.init(display, type, false);
        ASSERT_EQ(device->DoCalInitialize("Virtual LCD.icc", "Virtual LCD", "SN1", 0.3457, 0.3585, 3, 3, 2.2f, false,
                                          120.0, true, 0.0f, 0, false, false, false, false, false, false, false),
                  0);
    }

    // What the measurement window does before each step: show the patch the sequence is
    // at (the live next colour in the list passes). The last step's result.
    int16_t runSteps(int16_t (qorDisplay::*step)(), bool listPass)
    {
        for (int guard = 0; guard < 2000; ++guard) {
            float rgb[3];
            if (listPass) {
                const liveMeasurement::rgbColor next = kxCalibrator::mMeasured.nextColor();
                rgb[0] = next.r, rgb[1] = next.g, rgb[2] = next.b;
            } else {
                const RGB16Col p = device->fPatches[device->fCurColor];
                rgb[0] = p.R / 257.0f, rgb[1] = p.G / 257.0f, rgb[2] = p.B / 257.0f;
            }
            gDeviceLayerHooks.showPatch(rgb);
            const int16_t result = (display->*step)();
            if (result != qorDisplay::kStepMeasured)
                return result;
        }
        return -1;
    }

    // The profile's "vcgt" loaded into the display, as its assignment does.
    void loadVideoTables(const std::string& path)
    {
        CMProfileRef profile = nullptr;
        ASSERT_EQ(commonOpenProfilePath(path.c_str(), &profile), 0) << path;
        VideoLUT* lut = nullptr;
        EXPECT_EQ(Display_Calibrator::LoadVCGT(profile, true, &lut), 0);
        commonCMCloseProfile(profile);
        ASSERT_NE(lut, nullptr);
        EXPECT_EQ(monitor.mSetVideoLUT(lut), 0);
        UUPluginMonitor_DisposeVideoLUT(lut);
    }

    static CalibTargetData tagOf(const std::string& path)
    {
        CalibTargetData tag{};
        CMProfileRef profile = nullptr;
        EXPECT_EQ(commonOpenProfilePath(path.c_str(), &profile), 0) << path;
        if (profile) {
            EXPECT_EQ(localLoadCalibData(profile, &tag), 0);
            commonCMCloseProfile(profile);
        }
        return tag;
    }

    UUPluginInstrument_Virtual sensor;
    RampLCD monitor{simulated};
    QORCalibratorPrivate* calibrator = nullptr;
    qorDisplay* display = nullptr;
    Display_Calibrator* device = nullptr; // owned by the device layer's table
    std::string profiles, results, profilePath;
    std::array<bool, 3> savedCMS{};
};

// What ArgyllCMS makes of a profile when it reads and dumps every tag: its complaints
// (any output line that names an error, a warning or a failed read), or why it could not
// run. Empty when it read the profile cleanly; ran says whether the tool was there.
std::string argyllComplaints(const std::string& path, bool* ran)
{
    *ran = ::access(kIccDump, X_OK) == 0;
    if (!*ran)
        return "no " + std::string(kIccDump);
    const lumivane_test::ProcessResult dump = lumivane_test::runProcess({kIccDump, "-v", "3", path});
    std::string complaints;
    if (dump.exitStatus != 0)
        complaints += "exit status " + std::to_string(dump.exitStatus) + "\n";
    std::istringstream lines(dump.out + dump.err);
    for (std::string line; std::getline(lines, line);) {
        std::string lower = line;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        for (const char* word : {"error", "warning", "unable", "fail", "not null terminated"})
            if (lower.find(word) != std::string::npos) {
                complaints += line + "\n";
                break;
            }
    }
    return complaints;
}

// The profile's "vcgt" channels (16-bit entries), empty when it has none of that form.
std::vector<std::vector<int>> videoTableOf(const std::string& path)
{
    std::vector<std::vector<int>> channels;
    cmsHPROFILE profile = cmsOpenProfileFromFile(path.c_str(), "r");
    if (!profile)
        return channels;
    std::vector<uint8_t> tag(65536);
    const cmsUInt32Number size =
        cmsReadRawTag(profile, cmsTagSignature(0x76636774 /* vcgt */), tag.data(), cmsUInt32Number(tag.size()));
    cmsCloseProfile(profile);
    if (size < 18)
        return channels;
    const int count = (tag[12] << 8) | tag[13], entries = (tag[14] << 8) | tag[15], bytes = (tag[16] << 8) | tag[17];
    if (bytes != 2 || size < 18u + 2u * unsigned(count * entries))
        return channels;
    channels.assign(size_t(count), std::vector<int>(size_t(entries)));
    for (int c = 0; c < count; ++c)
        for (int i = 0; i < entries; ++i) {
            const size_t at = 18 + 2 * (size_t(c) * size_t(entries) + size_t(i));
            channels[size_t(c)][size_t(i)] = (tag[at] << 8) | tag[at + 1];
        }
    return channels;
}

// The profile as a peer reads it: ArgyllCMS dumps every tag without complaint, and the
// video table it carries never falls (a ramp loaded into a display must not).
void expectCleanDisplayProfile(const std::string& path, const char* when)
{
    bool ran = false;
    const std::string complaints = argyllComplaints(path, &ran);
    if (!ran)
        LUMIVANE_SKIP_UNLESS_CI() << "ArgyllCMS reads the profile: " << complaints;
    EXPECT_EQ(complaints, "") << when;
    const std::vector<std::vector<int>> vcgt = videoTableOf(path);
    ASSERT_EQ(vcgt.size(), 3u) << when;
    for (size_t c = 0; c < vcgt.size(); ++c) {
        EXPECT_EQ(vcgt[c].size(), 256u) << when;
        const auto fall = std::adjacent_find(vcgt[c].begin(), vcgt[c].end(), std::greater<int>());
        EXPECT_EQ(fall, vcgt[c].end()) << when << ": channel " << c << " falls after entry " << (fall - vcgt[c].begin())
                                       << " (" << *fall << " then " << fall[1] << ")";
        EXPECT_GT(vcgt[c].back(), vcgt[c].front()) << when;
    }
}

} // namespace

// A calibration, then a validation-only run of the profile it made, then a calibration
// that continues from that profile: each as the run calls them, start, steps, finish.
TEST_F(DisplaySteps, CalibrationValidationAndUpdateOfOneProfile)
{
    initialise(qorProcessParameters::kCalibrate);
    ASSERT_TRUE(display->startCalibration(profilePath, false));
    EXPECT_FALSE(display->mGreysClosed);
    ASSERT_EQ(runSteps(&qorDisplay::doCalibrationStep, false), qorDisplay::kStepFinished)
        << kxCalibrator::mMeasured.error();
    const float whitex = kxCalibrator::mMeasured.mWhitex;
    EXPECT_GT(whitex, 0.3f);
    ASSERT_EQ(display->finishCalibration(1), 0);

    // The profile, its assignment entry, the results file and the tag rewritten.
    ASSERT_TRUE(std::filesystem::exists(profilePath));
    EXPECT_EQ(gCMS.mDisplayProfilePath[0], profilePath);
    EXPECT_EQ(display->mCalibrationResults.mMonitor, display->mUIName);
    const std::string resultsFile = results + display->mUIName + ".txt";
    EXPECT_TRUE(std::filesystem::exists(resultsFile)) << resultsFile;
    EXPECT_EQ(qorFileInfo(calibrator->mCustomValidationProfilePath).fileName(), "Virtual LCD.icc");
    // The tag's text keeps six decimals.
    EXPECT_NEAR(tagOf(profilePath).lastMeasuredWhiteX, whitex, 5e-7);
    EXPECT_GE(gReported.injections, 1) << "the host's hook sees the profile written";
    const std::string benq = logText("BenQ.log");
    EXPECT_NE(benq.find("Building profile into color folder:" + profiles), std::string::npos);
    EXPECT_NE(benq.find("Saving calibration results\nerror=0\n"), std::string::npos);
    expectCleanDisplayProfile(profilePath, "after the calibration");

    // Validation only, of the profile now on disk and loaded into the video tables.
    initialise(qorProcessParameters::kValidate);
    loadVideoTables(profilePath);
    ASSERT_TRUE(display->startValidation(profilePath));
    EXPECT_EQ(device->fCustomProfilePath, profilePath);
    ASSERT_EQ(runSteps(&qorDisplay::doValidationStep, false), qorDisplay::kStepFinished)
        << kxCalibrator::mMeasured.error();
    // The display's own assignment is gone (or names another profile): the results still
    // carry the date of the profile validated.
    for (std::string& path : gCMS.mDisplayProfilePath)
        path.clear();
    // Outcome 1 with the tag written ends as 0.
    ASSERT_EQ(display->finishValidation(1), 0);
    const qorValidationResults& validation = display->mValidationResults;
    EXPECT_GT(validation.mCount, 5);
    EXPECT_LT(validation.mAverageDeltaE, 1.5);
    EXPECT_EQ(validation.mMonitor, display->mUIName);
    EXPECT_TRUE(validation.mFile.exists()) << validation.mFile.absFilePath();
    const CalibTargetData validated = tagOf(profilePath);
    EXPECT_NE(validated.lastValidationDateTimeUTC[0], '\0');
    EXPECT_NEAR(validated.averageDeltaE, validation.mAverageDeltaE, 1e-4);
    expectCleanDisplayProfile(profilePath, "after the validation rewrote its calibration tag");
    // The results carry the validated profile's date as its header holds it.
    {
        cmsHPROFILE validatedProfile = cmsOpenProfileFromFile(profilePath.c_str(), "r");
        ASSERT_NE(validatedProfile, nullptr);
        struct tm made {};
        EXPECT_TRUE(cmsGetHeaderCreationDateTime(validatedProfile, &made));
        cmsCloseProfile(validatedProfile);
        EXPECT_EQ(validation.mProfileDate,
                  MiscServices::makeDoubleDateTime(made.tm_year + 1900, made.tm_mon + 1, made.tm_mday, made.tm_hour,
                                                   made.tm_min, made.tm_sec));
        EXPECT_GT(validation.mProfileDate, 2.0e13);
        EXPECT_NE(lumivane_test::readFile(validation.mFile.absFilePath()).find("PROFILE_DATE: 20"), std::string::npos);
    }
    // The wide green of the simulated display lies beyond a* -128: the target and the
    // reading keep their true Lab, in the record and in the file.
    {
        const qorValidationPatch* green = nullptr;
        for (int64_t k = 0; k < validation.mCount; ++k) {
            const qorValidationPatch& p = validation.mPatches[k];
            if (p.mColor[0] == 0 && p.mColor[1] == 65535 && p.mColor[2] == 0)
                green = &p;
        }
        ASSERT_NE(green, nullptr);
        EXPECT_LT(green->mTargetLab[1], -130.0f);
        EXPECT_LT(green->mLab[1], -130.0f);
        const std::string file = lumivane_test::readFile(validation.mFile.absFilePath());
        std::ostringstream row;
        row << " " << green->mTargetLab[1] << " ";
        EXPECT_NE(file.find(row.str()), std::string::npos) << row.str();
    }
    EXPECT_NE(logText("Tintmere.log").find("Starting Validation: start color="), std::string::npos);

    // Continuing from the profile: the run resumes at the grey scale's white and
    // collects no greys.
    initialise(qorProcessParameters::kUpdateCalibration);
    ASSERT_TRUE(display->startCalibration(profilePath, true));
    EXPECT_TRUE(display->mGreysClosed);
    EXPECT_TRUE(device->fResumeCalibration);
    EXPECT_EQ(device->fCurColor, ApplicationServices::grayScalePatchesCount[3]);
    ASSERT_EQ(runSteps(&qorDisplay::doCalibrationStep, false), qorDisplay::kStepFinished)
        << kxCalibrator::mMeasured.error();
    EXPECT_TRUE(kxCalibrator::mMeasured.mGreys.empty());
}

TEST_F(DisplaySteps, ValidationOfAMissingProfileValidatesTheCurrentOne)
{
    initialise(qorProcessParameters::kValidate);
    device->fCustomProfilePath = "left over";
    const std::string missing = profiles + "Gone.icc";
    ASSERT_TRUE(display->startValidation(missing));
    EXPECT_TRUE(device->fCustomProfilePath.empty());
    EXPECT_TRUE(device->fProofMode);
    EXPECT_GT(device->fColorCount, device->fStartColor);
    // Without an engine there is nothing to validate with.
    MonCalib* engine = device->fEngine;
    device->fEngine = nullptr;
    EXPECT_FALSE(display->startValidation(profilePath));
    EXPECT_FALSE(display->startMeasurePrimaries());
    device->fEngine = engine;
}

// Natives, primaries and gamut: each pass measures its own list and hands its results
// to its completion callback; primaries-only is the run of the second row.
TEST_F(DisplaySteps, ListPassesMeasureAndReport)
{
    const struct {
        int32_t type;
        bool (qorDisplay::*start)();
        int16_t (qorDisplay::*step)();
        int16_t (qorDisplay::*finish)(int16_t);
        const char* logged; // in "BENQ.log"; empty: nothing logged
    } passes[] = {
        {qorProcessParameters::kMeasureNative, &qorDisplay::startMeasureNative, &qorDisplay::doMeasureNativeStep,
         &qorDisplay::finishMeasureNative, "Native Measurements: Grey Ramp, measured XYZ"},
        {qorProcessParameters::kMeasurePrimaries, &qorDisplay::startMeasurePrimaries,
         &qorDisplay::doMeasurePrimariesStep, &qorDisplay::finishMeasurePrimaries, "Primaries Measurements: Blue XYZ"},
        {qorProcessParameters::kMeasureGamut, &qorDisplay::startMeasureGamut, &qorDisplay::doMeasureGamutStep,
         &qorDisplay::finishMeasureGamut, "Gamut Measurements: White XYZ"},
    };
    for (const auto& pass : passes) {
        SCOPED_TRACE(pass.type);
        gReported = {};
        initialise(pass.type);
        ASSERT_TRUE((display->*pass.start)());
        EXPECT_TRUE(device->fProofMode);
        ASSERT_EQ(runSteps(pass.step, true), qorDisplay::kStepFinished) << kxCalibrator::mMeasured.error();
        EXPECT_EQ((display->*pass.finish)(1), 0);
        EXPECT_FALSE(device->fProofMode);
        EXPECT_FALSE(device->fMeasuringNative || device->fMeasuringPrimaries || device->fMeasuringGamut);
        EXPECT_NE(logText("BENQ.log").find(pass.logged), std::string::npos);
    }
    // What the callbacks received.
    EXPECT_EQ(gReported.gamutProfile, profilePath);
    ASSERT_TRUE(gReported.gamut);
}

TEST_F(DisplaySteps, PrimariesOnlyRunReportsTheDisplaysPrimaries)
{
    initialise(qorProcessParameters::kMeasurePrimaries);
    ASSERT_TRUE(display->startMeasurePrimaries());
    ASSERT_EQ(runSteps(&qorDisplay::doMeasurePrimariesStep, true), qorDisplay::kStepFinished);
    ASSERT_EQ(display->finishMeasurePrimaries(0), 0);
    ASSERT_EQ(gReported.primaries, 1);
    const struct {
        const qorVector4* got;
        float rgb[3];
    } primaries[] = {{&gReported.red, {255, 0, 0}},
                     {&gReported.green, {0, 255, 0}},
                     {&gReported.blue, {0, 0, 255}},
                     {&gReported.white, {255, 255, 255}}};
    for (const auto& p : primaries) {
        const XYZCol expected = simulated.measure(p.rgb);
        EXPECT_NEAR(p.got->y, expected.X, 1e-3 * expected.X + 1e-3) << p.rgb[0] << "," << p.rgb[1] << "," << p.rgb[2];
        EXPECT_NEAR(p.got->z, expected.Y, 1e-3 * expected.Y + 1e-3) << p.rgb[0] << "," << p.rgb[1] << "," << p.rgb[2];
    }
}

// A native pass measures its own list in place of the calibration patches; the next
// calibration start gives them back, also after two passes in a row.
TEST_F(DisplaySteps, CalibrationAfterNativePassesGetsItsPatchesBack)
{
    initialise(qorProcessParameters::kCalibrate);
    const long calibrationCount = device->fColorCount;
    const RGB16Col second = device->fPatches[1];
    for (int passes : {1, 2, 1}) {
        SCOPED_TRACE(passes);
        for (int pass = 0; pass < passes; ++pass) {
            ASSERT_TRUE(display->startMeasureNative());
            EXPECT_EQ(long(display->mBackupPatches.size()), calibrationCount);
            EXPECT_NE(device->fColorCount, calibrationCount);
            ASSERT_EQ(runSteps(&qorDisplay::doMeasureNativeStep, true), qorDisplay::kStepFinished);
            EXPECT_EQ(display->finishMeasureNative(0), 0);
            EXPECT_FALSE(kxCalibrator::mMeasured.mNativeGreys.empty());
        }
        ASSERT_TRUE(display->startCalibration(profilePath, false));
        EXPECT_TRUE(display->mBackupPatches.empty());
        EXPECT_EQ(device->fColorCount, calibrationCount);
        EXPECT_EQ(device->fPatches[1].G, second.G);
    }
}

// A sensor that cannot start and one whose readings fail: every step kind ends with 2 and
// the live error says which. The first patch of a calibration or validation is read while
// starting (its white); a later one is read by the check, which starts once more.
TEST_F(DisplaySteps, FailingSensorEndsEachStepWithError)
{
    // A sensor that never reads is asked again after a pause, four times a reading; the
    // pause says nothing about how the step ends (the measuring tests cover it).
    const int retryDelay = mtMeasure::sMEAS.mRetryDelay;
    mtMeasure::sMEAS.mRetryDelay = 1;
    const std::string starting = "Error starting measurement. Check sensor connection.";
    const std::string measuring = "Error while measuring. Check sensor connection.";
    enum Sensor { kNone, kNoReadings };
    const struct {
        const char* name;
        int32_t type;
        bool (qorDisplay::*start)();
        int16_t (qorDisplay::*step)();
        Sensor sensor;
        bool laterPatch;
        const std::string& error;
    } cases[] = {
        {"calibration without sensor", qorProcessParameters::kCalibrate, nullptr, &qorDisplay::doCalibrationStep, kNone,
         false, starting},
        {"calibration, white unread", qorProcessParameters::kCalibrate, nullptr, &qorDisplay::doCalibrationStep,
         kNoReadings, false, starting},
        {"calibration, later patch unread", qorProcessParameters::kCalibrate, nullptr, &qorDisplay::doCalibrationStep,
         kNoReadings, true, measuring},
        {"validation, later patch unread", qorProcessParameters::kValidate, nullptr, &qorDisplay::doValidationStep,
         kNoReadings, true, measuring},
        {"natives without sensor", qorProcessParameters::kMeasureNative, &qorDisplay::startMeasureNative,
         &qorDisplay::doMeasureNativeStep, kNone, false, starting},
        {"natives unread", qorProcessParameters::kMeasureNative, &qorDisplay::startMeasureNative,
         &qorDisplay::doMeasureNativeStep, kNoReadings, false, measuring},
        {"primaries without sensor", qorProcessParameters::kMeasurePrimaries, &qorDisplay::startMeasurePrimaries,
         &qorDisplay::doMeasurePrimariesStep, kNone, false, starting},
        {"primaries unread", qorProcessParameters::kMeasurePrimaries, &qorDisplay::startMeasurePrimaries,
         &qorDisplay::doMeasurePrimariesStep, kNoReadings, false, measuring},
        {"gamut without sensor", qorProcessParameters::kMeasureGamut, &qorDisplay::startMeasureGamut,
         &qorDisplay::doMeasureGamutStep, kNone, false, starting},
        {"gamut unread", qorProcessParameters::kMeasureGamut, &qorDisplay::startMeasureGamut,
         &qorDisplay::doMeasureGamutStep, kNoReadings, false, measuring},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        initialise(c.type);
        if (c.start)
            ASSERT_TRUE((display->*c.start)());
        else if (c.type == qorProcessParameters::kValidate)
            ASSERT_TRUE(display->startValidation(""));
        else
            ASSERT_TRUE(display->startCalibration(profilePath, false));
        if (c.laterPatch)
            device->fCurColor = int16_t(device->fColorCount - 1);
        if (c.sensor == kNoReadings)
            UUPluginInstrument_Virtual_Measurements.setSource([](const float*, XYZCol&) { return false; });
        else
            mtMeasure::sMEAS.setSensor(nullptr);
        EXPECT_EQ((display->*c.step)(), qorDisplay::kStepError);
        EXPECT_EQ(kxCalibrator::mMeasured.error(), c.error);
        mtMeasure::sMEAS.setSensor(&sensor);
        UUPluginInstrument_Virtual_Measurements.setSource(simulated.source());
    }
    mtMeasure::sMEAS.mRetryDelay = retryDelay;
}

// After an error (2) or a cancel (3) nothing is built, saved or assigned.
TEST_F(DisplaySteps, ErrorOrCancelFinishesLeaveEverythingAsItWas)
{
    initialise(qorProcessParameters::kCalibrate);
    ASSERT_TRUE(display->startCalibration(profilePath, false));
    for (int16_t outcome : {int16_t(2), int16_t(3)}) {
        SCOPED_TRACE(outcome);
        EXPECT_EQ(display->finishCalibration(outcome), outcome);
        EXPECT_EQ(display->finishValidation(outcome), outcome);
        EXPECT_EQ(display->finishMeasureNative(outcome), outcome);
        EXPECT_EQ(display->finishMeasurePrimaries(outcome), 1);
        EXPECT_EQ(display->finishMeasureGamut(outcome), 1);
    }
    EXPECT_FALSE(std::filesystem::exists(profilePath));
    EXPECT_TRUE(std::filesystem::is_empty(results));
    EXPECT_TRUE(gCMS.mDisplayProfilePath[0].empty());
    EXPECT_EQ(gReported.natives + gReported.primaries, 0);
    EXPECT_FALSE(gReported.gamut);
    EXPECT_NE(logText("BenQ.log").find("There was an error, lets finish Calibration now\n"), std::string::npos);

    // Keeping the system profile, a failed calibration loads the display's current one again.
    auto loads = [] {
        const std::string text = logText("loadProfileTest.log");
        size_t count = 0;
        for (size_t at = text.find("------in loadCurrentSystemProfile\n"); at != std::string::npos;
             at = text.find("------in loadCurrentSystemProfile\n", at + 1))
            ++count;
        return count;
    };
    const size_t before = loads();
    EXPECT_EQ(display->finishCalibration(2), 2);
    EXPECT_EQ(loads(), before) << "not without the option";
    calibrator->SetReloadSystemProfileOnError(true);
    EXPECT_EQ(display->finishCalibration(2), 2);
    EXPECT_EQ(loads(), before + 1);
}

// The results files of both finishes: written, or error 23 and result 2 when the results
// folder cannot be written.
TEST_F(DisplaySteps, UnwritableResultsFolderIsErrorTwentyThree)
{
    resources.write("blocked", "a file where the results folder should be");
    const struct {
        const char* name;
        std::string folder;
        int16_t result;
        int32_t code;
    } cases[] = {
        {"writable", results, 0, 0},
        {"unwritable", resources.str() + "/blocked/results/", 2, 23},
    };
    // A validation finish needs measured patches and a profile to compare them with.
    ASSERT_EQ(gCMS.lcms_createIdentityProfile(cmsCIExyY{0.3457, 0.3585, 1}, "sRGB", 120.0f, 2.2f, false,
                                              profilePath.c_str(), "", nullptr),
              0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        calibrator->lastErrorOrWarning();
        calibrator->mLastErrorCode = 0;
        display->mSetHistoryPath(c.folder.c_str());
        initialise(qorProcessParameters::kValidate);
        ASSERT_TRUE(display->startValidation(profilePath));
        ASSERT_EQ(runSteps(&qorDisplay::doValidationStep, false), qorDisplay::kStepFinished);
        EXPECT_EQ(display->finishValidation(0), c.result);
        EXPECT_EQ(calibrator->lastErrorCode(), c.code);
        EXPECT_EQ(display->mValidationResults.mFile.exists(), c.result == 0);

        calibrator->mLastErrorCode = 0;
        initialise(qorProcessParameters::kCalibrate);
        ASSERT_TRUE(display->startCalibration(profilePath, false));
        ASSERT_EQ(runSteps(&qorDisplay::doCalibrationStep, false), qorDisplay::kStepFinished);
        EXPECT_EQ(display->finishCalibration(0), c.result);
        EXPECT_EQ(calibrator->lastErrorCode(), c.code);
        EXPECT_EQ(std::filesystem::exists(c.folder + display->mUIName + ".txt"), c.result == 0);
    }
}

// A profile that cannot be built is the calibration's error: nothing is assigned or saved.
TEST_F(DisplaySteps, ProfileThatCannotBeBuiltEndsTheCalibrationWithError)
{
    resources.write("blocked", "a file where the profiles folder should be");
    calibrator->mCustomProfilePath = resources.str() + "/blocked/Virtual LCD.icc";
    initialise(qorProcessParameters::kCalibrate);
    ASSERT_TRUE(display->startCalibration(calibrator->mCustomProfilePath, false));
    ASSERT_EQ(runSteps(&qorDisplay::doCalibrationStep, false), qorDisplay::kStepFinished);
    EXPECT_EQ(display->finishCalibration(1), qorDisplay::kStepError);
    EXPECT_TRUE(gCMS.mDisplayProfilePath[0].empty());
    EXPECT_TRUE(std::filesystem::is_empty(results));
    EXPECT_NE(logText("BenQ.log").find("The profile could not be built\n"), std::string::npos);
}

// The display's own statistics over hand-made measurements: greys alone make the
// average and maximum; a relative black drops the last of 16 patches; four validation
// targets replace the profile's primaries.
TEST_F(DisplaySteps, LocalValidationStatistics)
{
    ASSERT_EQ(gCMS.lcms_createIdentityProfile(cmsCIExyY{0.3457, 0.3585, 1}, "sRGB", 120.0f, 2.2f, false,
                                              profilePath.c_str(), "", nullptr),
              0);
    device->fCustomProfilePath = profilePath;
    auto measured = [&](uint16_t r, uint16_t g, uint16_t b) {
        const float rgb[3] = {r / 257.0f, g / 257.0f, b / 257.0f};
        QOR_ProofValue v{};
        v.R = r, v.G = g, v.B = b;
        v.xyz = simulated.measure(rgb);
        XYZCol white = simulated.measure(std::array<float, 3>{255, 255, 255}.data());
        white = XYZCol{white.X * 100 / white.Y, 100, white.Z * 100 / white.Y};
        XYZ2Lab(v.xyz, &v.lab, white);
        return v;
    };
    const struct {
        const char* name;
        int patches;
        bool relativeBlack;
        bool ownTargets;
        long count;
    } cases[] = {
        {"16 patches, relative black", 16, true, false, 15},
        {"16 patches, absolute black", 16, false, false, 16},
        {"own primaries targets", 12, false, true, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        device->fEngine->fRelativeBlack = c.relativeBlack;
        display->mValidationTargets.clear();
        if (c.ownTargets)
            display->mValidationTargets = {{50, 70, 60}, {80, -80, 70}, {30, 60, -100}, {100, 0, 0}};
        // White, the three primaries, then greys down to black.
        device->fProofValCount = 0;
        const uint16_t full = 65535;
        device->fProofVals[device->fProofValCount++] = measured(full, full, full);
        device->fProofVals[device->fProofValCount++] = measured(full, 0, 0);
        device->fProofVals[device->fProofValCount++] = measured(0, full, 0);
        device->fProofVals[device->fProofValCount++] = measured(0, 0, full);
        const int greys = c.patches - 4;
        for (int i = 1; i <= greys; ++i) {
            const uint16_t level = uint16_t(full - (full * i) / greys);
            device->fProofVals[device->fProofValCount++] = measured(level, level, level);
        }
        auto stats = std::make_unique<QOR_ValidationResults>();
        float maximum = -1;
        display->doCollectProofStats(stats.get(), &maximum);
        EXPECT_EQ(stats->count, c.count);
        EXPECT_EQ(stats->colorSpace, 0x52474220);
        // Only greys (not black, not the primaries) are counted.
        int64_t greysCounted = 0;
        double largest = 0;
        for (long k = 0; k < stats->count; ++k) {
            const QOR_ProofValue& v = stats->patches[k];
            if (v.R == v.G && v.G == v.B && v.R != 0) {
                ++greysCounted;
                largest = std::max(largest, v.deltaE);
            }
        }
        EXPECT_EQ(stats->countedPatches, greysCounted);
        EXPECT_DOUBLE_EQ(stats->maximumDeltaE, largest);
        EXPECT_FLOAT_EQ(maximum, float(largest));
        EXPECT_FLOAT_EQ(device->fTarget.maximumDeltaE, float(largest));
        if (c.ownTargets)
            for (int p = 0; p < 3; ++p) {
                EXPECT_FLOAT_EQ(stats->patches[1 + p].targetLab.L, display->mValidationTargets[size_t(p)].x);
                EXPECT_FLOAT_EQ(stats->patches[1 + p].targetLab.b, display->mValidationTargets[size_t(p)].z);
            }
    }
}
