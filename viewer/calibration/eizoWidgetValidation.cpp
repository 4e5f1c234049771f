// The Displays Calibration widget's validation: setting up the calibrator for a validation
// of the selected display, the worker that runs it, reading the plain validation report
// into the grey-balance and white-luminance summary, and the report folder.
#include "viewer/calibration/eizoWidgetValidation.h"

#include "app/qorViewerInstance.h"
#include "foundation/ApplicationServices.h"
#include "foundation/HandyServices.h"
#include "foundation/OSXServices.h"
#include "foundation/qorPathFormat.h"
#include "foundation/utils.h"
#include "Profiling/lcms.h"
#include "QOR_CalSDK/reports/CalibrationReports.h"
#include "QOR_CalSDK/src/QORCalibrator.h"
#include "QOR_CalSDK/src/calibratorRecords.h"
#include "QOR_CalSDK/src/qor_display.h"
#include "QOR_Monitors/UUPluginMonitor_BenQ.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qor_uitext.h"
#include "server/qorViewerParams.h"
#include "viewer/calibration/eizoWidget.h"
#include "viewer/core/qorViewer.h"

#include <cmath>
#include <sstream>

namespace {

// Patches left out of the grey-balance average: black and the three primaries.
bool isBlackOrPrimary(int32_t r, int32_t g, int32_t b)
{
    return (r == 0 && g == 0 && b == 0) || (r == 255 && g == 0 && b == 0) || (r == 0 && g == 255 && b == 0) ||
           (r == 0 && g == 0 && b == 255);
}

// A value cut to three decimals, written with the stream's default float format (0.654).
std::string threeDecimals(float value)
{
    // The cast drops the digits after the third decimal instead of rounding, so 0.6549 becomes 654
    // and prints as 0.654, and 0.9996 prints as 0.999 rather than as 1. Trailing zeros are not
    // written: 0.5 stays "0.5" and 10 gives "10".
    const float cut = static_cast<float>(static_cast<int64_t>(value * 1000.0f)) / 1000.0f;
    std::ostringstream out;
    out << cut;
    return out.str();
}

const qorVector4 kPassedColour{0, 1, 0, 1};
const qorVector4 kFailedColour{1, 0, 0, 1};

void openFolder(const std::string& path) { OSXServices::openFinder(path); }

} // namespace

std::vector<std::string> eizoWidgetValidationReportLines(int32_t precision) { return getValidationReport(precision); }

// Both the report source and the folder opener are reached through replaceable function pointers,
// and their callers test them for null. A null source counts as an empty report, a null opener
// makes showValidationDetails open nothing.
std::vector<std::string> (*eizoWidget::sValidationReportLines)(int32_t) = &eizoWidgetValidationReportLines;
void (*eizoWidget::sOpenFolder)(const std::string&) = &openFolder;

// ---- the summary ----

void eizoWidget::analyzeValidationReport(float& average, float& whiteLuminance)
{
    // The report is read as running state: Red, Green and Blue lines set the current patch, and
    // the MeasuredY and Delta lines that follow are judged by it. The order of the lines therefore
    // matters. Both results are zeroed first, so an empty report leaves 0 and 0.
    average = 0;
    whiteLuminance = 0;
    int32_t red = 0, green = 0, blue = 0;
    double sum = 0;
    int32_t count = 0;
    const std::vector<std::string> lines =
        sValidationReportLines ? sValidationReportLines(8) : std::vector<std::string>{};
    for (const std::string& line : lines) {
        // The split is at the first colon, so "Delta:0.8" gives the key "Delta" and the value
        // "0.8". A line without a colon is all key with an empty value. Keys must match exactly;
        // other lines are passed over.
        const size_t colon = line.find(':');
        const std::string key = colon == std::string::npos ? line : line.substr(0, colon);
        const std::string value = colon == std::string::npos ? std::string() : line.substr(colon + 1);
        if (key == "Red") {
            red = uiUtils::string2Int(value);
        } else if (key == "Green") {
            green = uiUtils::string2Int(value);
        } else if (key == "Blue") {
            blue = uiUtils::string2Int(value);
        } else if (key == "MeasuredY") {
            // Just the full white patch sets the luminance; if the report holds several, the last
            // one wins.
            if (red == 255 && green == 255 && blue == 255)
                whiteLuminance = uiUtils::string2Float(value);
        } else if (key == "Delta") {
            // Example: red with delta 3, mid grey 128,128,128 with 0.6 and white with 0.8 give
            // (0.6 + 0.8) / 2 = 0.7, since red is skipped. The three channels start at 0, which
            // reads as black, so a Delta before the first patch is skipped too.
            if (!isBlackOrPrimary(red, green, blue)) {
                sum += uiUtils::string2Float(value);
                ++count;
            }
        }
    }
    average = count > 0 ? static_cast<float>(sum / count) : 0.0f;
}

void eizoWidget::showValidationReport(bool show)
{
    std::string greyText, luminanceText;
    bool greyPassed = false, luminancePassed = false;
    if (show) {
        float average = 0, white = 0;
        analyzeValidationReport(average, white);
        greyText = threeDecimals(average);
        // The test uses the full average, not the cut text: 0.9996 passes and shows 0.999, while
        // exactly 1.0 fails.
        greyPassed = average < 1.0f;
        // A target below 1 stands for maximum luminance, as in validate(), so there is no figure
        // to deviate from and the check passes. The branch also keeps a zero target out of the
        // division below.
        if (mTargetLuminance < 1) {
            luminanceText = "0% Y";
            luminancePassed = true;
        } else {
            const float target = static_cast<float>(mTargetLuminance);
            // The deviation is a percentage of the target. With target 120, a measured 108 gives
            // 12 * 100 / 120 = 10, which passes as "10% Y"; a measured 96 gives 20, which fails
            // because the limit itself is excluded. A report without a white patch leaves 0 and so
            // a deviation of 100.
            const float deviation = std::fabs(target - white) * 100.0f / target;
            luminanceText = threeDecimals(deviation) + "% Y";
            luminancePassed = deviation < 20.0f;
        }
    }

    for (const char* id : {"greyAverageLabel", "lumiDeltaLabel", "greyAverageResult", "lumAverageResult",
                           "greyAverageText", "lumiAverageText", "findValidationReport"})
        if (auto object = findObjectAs<qorUIObject>(id))
            object->setVisible(show);
    // Hiding stops here, so the hidden fields keep their last text and colour until the next
    // report is shown.
    if (!show)
        return;

    // A missing object or text field is skipped without stopping the others. A null colour leaves
    // the field's colour as it is, which is how the figures stay neutral while the verdicts turn
    // green or red.
    auto setText = [this](const char* id, const std::string& text, const qorVector4* colour) {
        auto object = findObjectAs<qorUIObjectRect>(id);
        auto field = object ? object->getTextField(0) : nullptr;
        if (!field)
            return;
        field->setText(text);
        if (colour)
            field->setTextColor(*colour);
    };
    auto mark = [](bool passed) { return ApplicationServices::translate(passed ? "(Passed)" : "(Failed)"); };
    setText("greyAverageResult", greyText, nullptr);
    setText("greyAverageText", mark(greyPassed), greyPassed ? &kPassedColour : &kFailedColour);
    setText("lumAverageResult", luminanceText, nullptr);
    setText("lumiAverageText", mark(luminancePassed), luminancePassed ? &kPassedColour : &kFailedColour);
}

void eizoWidget::showValidationDetails()
{
    // The shared report path, made when missing; the folder that holds it is opened.
    const std::string report = commonFolders::getSharedSupportPath4Sure("KX Report", false);
    const std::string folder = qorFileInfo(report).dir().path();
    if (sOpenFolder)
        sOpenFolder(folder);
}

void eizoWidget::setEnableValidateButton(bool enable)
{
    // Both buttons are locked and released together. validate() locks them; validationFinished()
    // or its own giveUp releases them, so a new early exit there has to go through giveUp as well.
    for (const char* id : {"validate", "doneConfiguration"})
        if (auto object = findObjectAs<qorUIObject>(id))
            object->setEnable(enable);
}

void eizoWidget::validationFinished()
{
    // This touches user interface objects, so the worker does not call it directly but posts it
    // through finishOnMainThread.
    setEnableValidateButton(true);
    showValidationReport(true);
}

// ---- starting a validation ----

void eizoWidget::validate()
{
    setEnableValidateButton(false);
    // Whatever stops the validation before its worker runs gives the button back.
    auto giveUp = [this](const char* why) {
        mLog.printf("validation not started: %s\n", why);
        setEnableValidateButton(true);
    };

    auto instance = viewerInstance();
    std::shared_ptr<qorViewer> viewer = instance ? instance->KXGetViewer() : nullptr;
    // Without an instance no viewer can be made, so the test below also guarantees that instance
    // is not null where its proof link is read.
    if (!viewer && instance)
        viewer = instance->KXCreateViewer_MainThread();
    if (!viewer)
        return giveUp("no viewer");

    if (!viewer->mViewerParams) {
        viewer->mViewerParams = std::make_shared<qorViewerParams>();
    }
    qorViewerParams& params = *viewer->mViewerParams;
    params.instance = instance->proofLink();
    // The validation runs without a viewing booth.
    params.viewBoothConnection.clear();
    params.viewBoothOffset = 0;
    params.requireCalibration = false;
    params.viewBooth.clear();
    params.setNewIlluminantTarget(mIlluminant);
    // A target of 0 asks for the display's maximum, a target of 120 for exactly that value. These
    // parameters have to be filled before the calibration parameters further down, which are read
    // back from them.
    params.useMaxLum = mTargetLuminance < 1;
    params.lumValue = mTargetLuminance;

    if (mIsEizo)
        gCMS.lcms_setKXLinearProfileMakeQORtag(mDisplayIndex, mIlluminant.c_str(), mTargetLuminance,
                                               mDisplayName.c_str(), "Eizo");

    auto calibratorInstance = qorViewerInstance::createInstance("Calibrator");
    commonFolders::customCalibratorResourcesPath = qorViewerInstance::sResourcesFolder;
    // The calibrator is global and may remain from an earlier run, so it is created just when
    // absent. The second test catches a creation that left the pointer null.
    if (!qorSDK)
        QORCreateCalibrator(calibratorInstance, qorViewerInstance::sResourcesFolder, "");
    if (!qorSDK)
        return giveUp("no calibrator");
    qorSDK->setEnableI1DisplayProLEDRGB(true);
    qorSDK->setEnableShowBlackBackground(false);
    UUPluginMonitor_BENQ_LCD::mKXClientUse = true;
    qorSDK->refreshSensorPlugin();

    // A finished earlier worker is let go first (its thread has ended or is ending).
    mValidationThread.reset();
    // The worker takes a shared pointer to the widget, so the widget lives at least as long as the
    // worker that reads it.
    auto thread = std::make_shared<kxWidgetCalibrationThread>(self());
    thread->setViewerObject(viewer);

    if (qorViewerConfig* config = viewer->getConfig()) {
        config->showReport = true;
        config->maskOver = false;
    }

    qorSDK->setSDKColorPatchUIEnabled(true, false, true);
    qorSDK->enableUIOnPatch();
    qorSDK->setCurrentDisplay(mDisplayIndex, false);
    qorSDK->setDisplayParameters(mIsEizo ? "Eizo" : "Other", true);
    qorSDK->setSensorParameters(mIsEizo ? "Eizo Sensor" : "SpyderX", true);
    qorSDK->setMeasurementProcess(2, false, false);

    // The statistics come from the device layer, not from the proof's own targets.
    if (qorDisplayParameters* current = qorSDK->displayParameters())
        if (qorDisplay* display = current->display()) {
            display->mUseLocalProofStats = false;
            display->mValidationTargets.clear();
        }

    qorIlluminantParameter illuminant;
    params.fillIlluminantParameters(illuminant);
    // The luminance is taken from the parameters, not from mTargetLuminance, and the gamma is
    // derived from that same value, so the two agree in the call below.
    const int32_t luminance = params.getLuminance();
    const float gamma = qorViewer::getKXGamma(static_cast<float>(luminance));
    qorSDK->setCalibrationParameters(illuminant, luminance, gamma, true, 1, true, "", 0.0);

    thread->createPatch();
    // The worker is stored before it starts, so the widget already owns it while it runs. A failed
    // start clears the member again and gives the buttons back.
    mValidationThread = thread;
    if (!thread->start()) {
        mValidationThread.reset();
        return giveUp("the worker could not start");
    }
}

// ---- the worker ----

kxWidgetCalibrationThread::kxWidgetCalibrationThread(std::shared_ptr<eizoWidget> widget) : mWidget(std::move(widget))
{
    setId("kxWidgetCalibrationThread");
}

kxWidgetCalibrationThread::~kxWidgetCalibrationThread()
{
    // The run reads the widget: it ends (its waits give up at once) before the widget goes.
    mReleasing = true;
    // The flag must be set before this call. Otherwise the main thread could wait here for a
    // worker that is itself waiting for the main thread.
    finish();
}

void* kxWidgetCalibrationThread::run()
{
    if (qorSDK) {
        calibrationReportValues& values = qorSDK->reportValues();
        values.makeKXValidationReport_includeRGB = false;
        values.mAverageDeltaTolerance = 1.0f;
        values.mMaximumDeltaTolerance = 2.0f;
    }

    kxViewerCalibrationThread::run();
    // This waits for the posted work, so the summary is read before the RGB setting is restored
    // below.
    finishOnMainThread();

    // The tolerances keep the widget's values.
    if (qorSDK)
        qorSDK->reportValues().makeKXValidationReport_includeRGB = true;
    return nullptr;
}

bool kxWidgetCalibrationThread::finishOnMainThread()
{
    if (!mWidget)
        return false;
    // The master is held weakly and locked at each use, so a waiting worker does not keep it
    // alive. The widget is held strongly by the posted work itself.
    std::weak_ptr<qorLayerMaster> master = mWidget->layerMaster();
    std::shared_ptr<eizoWidget> widget = mWidget;
    // The wait also ends when this worker is let go: whoever lets it go waits for this
    // thread, and may be the main thread that would run the work.
    return calibrationMainThreadWork::post([widget] { widget->validationFinished(); },
                                           [master] {
                                               auto m = master.lock();
                                               // Nothing is queued on a master that is gone or
                                               // closing, and false reports that to the caller.
                                               if (!m || m->mClosing)
                                                   return false;
                                               m->addDelayedAction(calibrationMainThreadWork::kAction);
                                               return true;
                                           },
                                           true,
                                           [this, master] {
                                               auto m = master.lock();
                                               return mReleasing || !m || m->mClosing.load();
                                           });
}
