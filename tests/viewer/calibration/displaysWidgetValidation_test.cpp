// The Displays Calibration widget's validation from its "validate" action to its summary:
// the calibrator set up for a validation of the chosen display, the viewer's run watched
// to its end against a scripted calibrator, the report settings of the run, and the
// validate button and summary changed on the main thread whether the run completed or
// failed.
#include "calibrationSupport.h"

#include "app/kxCalibratorWiring.h"
#include "app/kxShellLinks.h"
#include "app/qorViewerInstance.h"
#include "foundation/Base64.h"
#include "platform/mainloop/mainLoop.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qor_uitext.h"
#include "support/testSupport.h"
#include "server/DODizIdivaviv.h"
#include "viewer/calibration/eizoWidget.h"
#include "viewer/calibration/eizoWidgetValidation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <thread>

using namespace calibrationtest;

namespace {

std::atomic<int> gReportReads{0};
std::atomic<int> gReportReadsOffMain{0};
std::vector<std::string> reportOfAGoodDisplay(int32_t)
{
    ++gReportReads;
    if (!mainloop::isMainThread())
        ++gReportReadsOffMain;
    return {"Index:0", "Red:128", "Green:128", "Blue:128", "MeasuredY:40",  "Delta:0.5",
            "Index:1", "Red:255", "Green:255", "Blue:255", "MeasuredY:114", "Delta:0.25"};
}

class WidgetValidation : public menutest::MenuViewerFixture {
protected:
    void SetUp() override
    {
        mRoot.pointFolders({"XDG_DATA_HOME", "XDG_STATE_HOME", "LUMIVANE_SHARED_DIR"});
        MenuViewerFixture::SetUp();
        std::filesystem::create_directories(mRoot.path() / "resources" / "Support");
        mCalibrator = std::make_unique<ScriptedCalibrator>(mRoot.str() + "/resources");
        mCalibrator->addDisplay(0, "DELL U2720Q 1", "Other");
        mCalibrator->addDisplay(1, "Studio 2", "Other");
        qorSDK = mCalibrator.get();
        kxLinks().calibrator = &kxProgramCalibratorLink();
        qorViewerInstance::enableEverything();
        eizoWidget::sValidationReportLines = &reportOfAGoodDisplay;
        gReportReads = 0;
        gReportReadsOffMain = 0;

        eizoWidget::registerDisplaysWidget();
        // No start-up calls to the server: the test hands the widget its answers.
        floatingWidget::sStartLinkedCalls = [](const std::shared_ptr<floatingWidget>&) {};
        mWidget = std::dynamic_pointer_cast<eizoWidget>(floatingWidget::startWidget(instance, "displays", 0, 0));
        ASSERT_NE(mWidget, nullptr);
        act("getAsyncServerPrefsDataReturn(" + Base64::encode("<r/>") + ")");
        ASSERT_NE(mWidget->group(), nullptr);
    }
    void TearDown() override
    {
        if (mWidget)
            mWidget->term();
        mWidget.reset();
        floatingWidget::sStartLinkedCalls = &DODizIdivaviv::startLinkedCalls;
        kxLinks().calibrator = nullptr;
        qorSDK = nullptr;
        mCalibrator.reset();
        eizoWidget::sValidationReportLines = &eizoWidgetValidationReportLines;
        qorViewerInstance::enableEverything();
        MenuViewerFixture::TearDown();
    }

    void act(const std::string& action)
    {
        instance->addDelayedAction(action, "displays");
        instance->performDelayedActionsMainThread();
    }
    bool enabled(const std::string& id)
    {
        auto object = mWidget->findObjectAs<qorUIObjectRect>(id);
        return object && object->isEnabled();
    }
    std::string text(const std::string& id)
    {
        auto object = mWidget->findObjectAs<qorUIObjectRect>(id);
        auto field = object ? object->getTextField(0) : nullptr;
        return field ? field->text() : "<none>";
    }

    lumivane_test::TempDir mRoot;
    std::unique_ptr<ScriptedCalibrator> mCalibrator;
    std::shared_ptr<eizoWidget> mWidget;
};

TEST_F(WidgetValidation, TheRunEndsWithTheSummaryOnTheMainThreadWhateverItsOutcome)
{
    struct Case {
        const char* name;
        std::deque<std::string> live;
    };
    const Case cases[] = {
        {"a completed validation", {"", "", "completed"}},
        {"a failed validation", {"", "error"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        act("changedDisplaySelection(Studio 2)");
        act("luminanceTargetChanged(" + Base64::encode("120") + ")");
        act("changedIlluminantSelection(D65)");
        mCalibrator->live = c.live;
        calibrationReportValues& values = mCalibrator->reportValues();
        values.makeKXValidationReport_includeRGB = true;
        values.mAverageDeltaTolerance = 5;
        values.mMaximumDeltaTolerance = 9;
        gReportReads = 0;

        act("validate()");
        auto worker = mWidget->mValidationThread;
        ASSERT_NE(worker, nullptr);
        // The button stays off until the worker's end has run on the main thread.
        EXPECT_FALSE(enabled("validate"));
        EXPECT_FALSE(enabled("doneConfiguration"));
        // The main loop runs until the worker's end has been handed over (the viewer's run
        // marks the task ended before the widget's part of it).
        ASSERT_TRUE(lumivane_test::waitUntil([&] { return enabled("validate"); }, std::chrono::seconds(60),
                                             [&] {
                                                 instance->performDelayedActionsMainThread();
                                                 std::this_thread::sleep_for(
                                                     std::chrono::milliseconds(1)); // one main-loop pass
                                             }))
            << "the worker's end never reached the main thread";

        EXPECT_TRUE(enabled("validate"));
        EXPECT_TRUE(enabled("doneConfiguration"));
        // Letting the worker go waits for its thread's end.
        mWidget->mValidationThread.reset();
        worker.reset();
        EXPECT_EQ(gReportReads.load(), 1);
        EXPECT_EQ(gReportReadsOffMain.load(), 0) << "the summary was made off the main thread";
        EXPECT_EQ(text("greyAverageResult"), "0.375");
        EXPECT_EQ(text("lumAverageResult"), "5% Y");
        EXPECT_TRUE(mWidget->findObjectAs<qorUIObjectRect>("findValidationReport")->isVisible());
        // The widget's report settings: RGB values back after the run, its tolerances kept.
        EXPECT_TRUE(values.makeKXValidationReport_includeRGB);
        EXPECT_EQ(values.mAverageDeltaTolerance, 1.0f);
        EXPECT_EQ(values.mMaximumDeltaTolerance, 2.0f);
    }

    // The calibrator was set up for a validation of the chosen display, without booth.
    const std::vector<std::string> calls = mCalibrator->recorded();
    const std::vector<std::string> expected = {
        "refreshSensorPlugin",          "setCurrentDisplay(1,false)",           "setDisplayParameters(Other)",
        "setSensorParameters(SpyderX)", "setMeasurementProcess(2,false,false)", "setCalibrationParameters"};
    auto at = calls.begin();
    for (const std::string& call : expected) {
        at = std::find(at, calls.end(), call);
        EXPECT_NE(at, calls.end()) << call << " (in this order)";
    }
    EXPECT_EQ(mCalibrator->lastLuminance, 120);
    EXPECT_EQ(mCalibrator->lastGamma, -1.0);
    auto params = viewer->mViewerParams;
    ASSERT_NE(params, nullptr);
    EXPECT_TRUE(params->viewBoothConnection.empty());
    EXPECT_FALSE(params->requireCalibration);
    EXPECT_FALSE(params->useMaxLum);
    EXPECT_EQ(params->lumValue, 120);
    EXPECT_EQ(params->getIlluminant(), "D65");
    EXPECT_TRUE(viewer->getConfig()->showReport);
    EXPECT_FALSE(viewer->getConfig()->maskOver);
}

} // namespace
