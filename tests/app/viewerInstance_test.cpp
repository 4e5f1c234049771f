// Viewer instances: the registry, delayed-action routing, overdraw objects, run flags,
// the browser-side callbacks and the one-time set-up.
#include "viewerHostFixtures.h"

#include "foundation/HandyServices.h"

#include <filesystem>

using namespace host_test;

namespace {

[[maybe_unused]] ::testing::Environment* const gFolders = ::testing::AddGlobalTestEnvironment(new PrivateFolders);

// A view that owns a layer master and counts its repaints.
struct CountingView : qorViewerObject {
    void setNeedsDisplayOS() override { ++repaints; }
    int repaints = 0;
};

// A layer master that records the actions it runs.
std::shared_ptr<qorLayerMasterCore> recordingMaster(const std::shared_ptr<qorViewerInstance>& instance,
                                                    const std::shared_ptr<qorViewerObject>& view,
                                                    const std::string& name, std::vector<std::string>& ran)
{
    auto master = instance->QORCreateOverdrawObject(view, name, 7);
    master->setPlainActionCallback(
        [&ran, name](const std::string& action, void*) { ran.push_back(name + ":" + action); }, nullptr);
    return master;
}

} // namespace

class ViewerInstanceTest : public HostTest {};

// First: the one-time steps need a process in which no instance was made yet.
TEST_F(ViewerInstanceTest, SetUpRunsItsOneTimeStepsOnce)
{
    static int setups = 0;
    const std::string dbLog = ApplicationServices::sharedLogsFolder() + "DBLOG.log";
    const int before = qorViewerInstance::sInstanceCreationIndex;
    ASSERT_EQ(before, 1) << "runs first: no instance may exist before it";

    // The monitors' debugging log is cleared under the one name its writers use.
    const std::string debugLog = ApplicationServices::sharedLogsFolder() + ApplicationServices::kDebugLog;
    ASSERT_TRUE(ApplicationServices::writeTextFile(dbLog.c_str(), "old\n"));
    ASSERT_TRUE(ApplicationServices::writeTextFile(debugLog.c_str(), "old\n"));
    EXPECT_TRUE(qorViewerInstance::createViewerAndCalibratorInstances([] { return ++setups > 0; }));
    EXPECT_FALSE(std::filesystem::exists(dbLog));
    EXPECT_FALSE(std::filesystem::exists(debugLog));
    EXPECT_TRUE(ApplicationServices::isLogFileInBlackList("viewer2.log"));
    auto viewer = qorViewerInstance::findInstance("Viewer");
    auto calibrator = qorViewerInstance::findInstance("Calibrator");
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(kxViewerInstance, viewer);
    EXPECT_EQ(ApplicationServices::grayScalePatchesCount[0], 33);

    ASSERT_TRUE(ApplicationServices::writeTextFile(dbLog.c_str(), "new\n"));
    ApplicationServices::grayScalePatchesCount[0] = 5;
    EXPECT_TRUE(qorViewerInstance::createViewerAndCalibratorInstances([] { return ++setups > 0; }));
    EXPECT_EQ(setups, 1);
    EXPECT_TRUE(std::filesystem::exists(dbLog)); // not cleared again
    EXPECT_EQ(qorViewerInstance::findInstance("Viewer"), viewer);
    EXPECT_EQ(qorViewerInstance::findInstance("Calibrator"), calibrator);
    EXPECT_EQ(ApplicationServices::grayScalePatchesCount[0], 33);
}

TEST_F(ViewerInstanceTest, RegistryKeepsOneInstancePerNameNewestWins)
{
    auto first = qorViewerInstance::createInstance("Viewer");
    auto splash = qorViewerInstance::createInstance("Splash");
    auto second = qorViewerInstance::createInstance("Viewer");

    EXPECT_EQ(qorViewerInstance::findInstance("Viewer"), second);
    ASSERT_EQ(qorViewerInstance::instances().size(), 2u);
    EXPECT_EQ(qorViewerInstance::instances()[0], splash); // the older "Viewer" left the registry
    EXPECT_EQ(first->id(), "Viewer");                     // and lives on with its holders

    EXPECT_EQ(qorViewerInstance::findInstance("Nobody"), nullptr);
    qorViewerInstance::deleteInstanceById("Nobody");
    EXPECT_EQ(qorViewerInstance::instances().size(), 2u);
    qorViewerInstance::deleteInstanceById("Splash");
    EXPECT_EQ(qorViewerInstance::instances(), std::vector<std::shared_ptr<qorViewerInstance>>{second});

    EXPECT_EQ(qorViewerInstance::getExistingKXGetViewer(), nullptr);
    auto viewer = second->KXCreateViewer_MainThread();
    EXPECT_EQ(qorViewerInstance::getExistingKXGetViewer(), viewer);
}

TEST_F(ViewerInstanceTest, DelayedActionsGoToTheirTargetAndUnknownTargetsAreDropped)
{
    auto instance = qorViewerInstance::createInstance("Calibrator");
    auto viewA = std::make_shared<CountingView>();
    auto viewB = std::make_shared<CountingView>();
    std::vector<std::string> ran;
    recordingMaster(instance, viewA, "window", ran);
    recordingMaster(instance, viewB, "widget", ran);

    instance->addDelayedAction("first()", ""); // no viewer: the first layer master
    instance->addDelayedAction("second()", "widget");
    instance->addDelayedAction("lost()", "nowhere");  // no such layer master
    instance->addDelayedAction("second()", "widget"); // already queued
    qorViewerInstance::performInstancesDelayedActions();
    EXPECT_EQ(ran, (std::vector<std::string>{"window:first()", "widget:second()"}));

    // Every action asked for a repaint, also the dropped duplicate.
    qorViewerInstance::manageInstancesSetNeedsDisplay();
    qorViewerInstance::manageInstancesSetNeedsDisplay();
    EXPECT_EQ(viewA->repaints, 1);
    EXPECT_EQ(viewB->repaints, 1);

    // "~now~later": one part in this pass, the rest in the next; a flush empties the queue.
    ran.clear();
    instance->addDelayedAction("~stopEverything()~updateProofCallback()", "window");
    qorViewerInstance::performInstancesDelayedActions();
    EXPECT_EQ(ran, std::vector<std::string>{"window:stopEverything()"});
    qorViewerInstance::performInstancesDelayedActions();
    EXPECT_EQ(ran, (std::vector<std::string>{"window:stopEverything()", "window:updateProofCallback()"}));
    instance->addDelayedAction("a()", "window");
    instance->addDelayedAction("b(~flushDelayedActions)", "window");
    EXPECT_EQ(instance->layerMasters()[0]->queuedActions(), std::vector<std::string>{"b(~flushDelayedActions)"});
    instance->clearAllDelayedActions();
    EXPECT_TRUE(instance->layerMasters()[0]->queuedActions().empty());
}

TEST_F(ViewerInstanceTest, EmptyTargetGoesToTheLayoutQueueWhenTheViewerHasOne)
{
    auto instance = qorViewerInstance::createInstance("Viewer");
    auto view = std::make_shared<CountingView>();
    std::vector<std::string> ran;
    recordingMaster(instance, view, "window", ran); // made before the layout's
    qorViewer::installInHost();
    auto viewer = instance->KXCreateViewer_MainThread();
    ASSERT_NE(viewer, nullptr);
    viewer->enableOverdraw();
    viewer->setUIAction4ViewerCallback(&uiObjectAction4Viewer_Callback);

    instance->addDelayedAction("pauseRendering()", "");
    EXPECT_EQ(viewer->layerMaster()->queuedActions(), std::vector<std::string>{"pauseRendering()"});
    EXPECT_TRUE(instance->layerMasters()[0]->queuedActions().empty());

    // Any thread may queue; the main thread runs the queue.
    std::thread worker([&] { instance->addDelayedAction("pauseDownloading()", ""); });
    worker.join();
    qorViewerInstance::performInstancesDelayedActions();
    EXPECT_TRUE(qorViewerInstance::sPauseRendering);
    EXPECT_TRUE(qorViewerInstance::sPauseDownloading);
    EXPECT_TRUE(ran.empty());
}

TEST_F(ViewerInstanceTest, OverdrawObjectsBelongToTheirContainer)
{
    auto instance = qorViewerInstance::createInstance("Viewer");
    auto view = std::make_shared<CountingView>();
    auto goneA = std::make_shared<CountingView>();
    auto goneB = std::make_shared<CountingView>();
    auto first = instance->QORCreateOverdrawObject(view, "view", 1);
    instance->QORCreateOverdrawObject(goneA, "a", 2);
    instance->QORCreateOverdrawObject(goneB, "b", 3);
    auto keep = instance->QORCreateOverdrawObject(view, "view again", 4); // replaces the first
    EXPECT_EQ(instance->layerMasters().size(), 3u);
    EXPECT_EQ(instance->QORGetOverdrawObject(view.get()), keep);
    EXPECT_TRUE(qorViewerInstance::dontDeleteTexturesFlagSet()); // the replacement wrote the marker
    qorViewerInstance::restoreSpecialRenderFlags();
    EXPECT_FALSE(qorViewerInstance::dontDeleteTexturesFlagSet());

    // Two neighbours whose containers are gone both go for a null object.
    goneA.reset();
    goneB.reset();
    instance->QORDestroyOverdrawObject(nullptr);
    EXPECT_EQ(instance->layerMasters(), std::vector<std::shared_ptr<qorLayerMasterCore>>{keep});

    keep->mClosing = true; // a closing layer master is skipped
    EXPECT_EQ(instance->QORGetOverdrawObject(nullptr), nullptr);
    EXPECT_EQ(first->container(), nullptr);
}

TEST_F(ViewerInstanceTest, RunFlagsAndDispatchedFlagCommands)
{
    EXPECT_TRUE(qorViewerInstance::stopEverything());
    EXPECT_TRUE(qorViewerInstance::sPauseRendering && qorViewerInstance::sCancelMeasuring &&
                qorViewerInstance::sPauseDownloading && qorViewerInstance::sCancelEditing);

    auto instance = qorViewerInstance::createInstance("Viewer");
    auto viewer = instance->KXCreateViewer_MainThread();
    // "cancelMeasuring" changes nothing either way; only stopEverything sets it.
    uiObjectAction4Viewer_Callback(viewer, "cancelMeasuring()", nullptr, 0);
    EXPECT_TRUE(qorViewerInstance::sCancelMeasuring);
    uiObjectAction4Viewer_Callback(viewer, "enableMeasuring()", nullptr, 0);
    EXPECT_FALSE(qorViewerInstance::sCancelMeasuring);
    uiObjectAction4Viewer_Callback(viewer, "cancelMeasuring()", nullptr, 0);
    EXPECT_FALSE(qorViewerInstance::sCancelMeasuring);
    uiObjectAction4Viewer_Callback(viewer, "enableEverything()", nullptr, 0);
    EXPECT_FALSE(qorViewerInstance::sPauseRendering || qorViewerInstance::sPauseDownloading ||
                 qorViewerInstance::sCancelEditing);

    // A command that needs an argument and has none does nothing.
    testing::internal::CaptureStderr();
    uiObjectAction4Viewer_Callback(viewer, "togglePanel()", nullptr, 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("missing arguments\n"), std::string::npos);
    EXPECT_EQ(viewer->panelSelected(), "infos");
    uiObjectAction4Viewer_Callback(viewer, "togglePanel(notes)", nullptr, 0);
    EXPECT_EQ(viewer->panelSelected(), "notes");
}

TEST_F(ViewerInstanceTest, BrowserSideCallbacks)
{
    EXPECT_TRUE(qorViewerInstance::callJavaScriptV6(static_cast<const char*>(nullptr)));
    EXPECT_TRUE(qorViewerInstance::callJavaScriptV6("a();"));
    EXPECT_TRUE(qorViewerInstance::startDownload("urlCheck", "https://proofs.example.test/x"));
    EXPECT_EQ(RecordingPage::get().downloads, std::vector<std::string>{"urlCheck https://proofs.example.test/x"});

    // A text with quotes, backslashes and line breaks stays one string argument.
    qorViewerInstance::showProofList(true, "it's a\\b\nc\xE2\x80\xA8");
    EXPECT_EQ(RecordingPage::get().takeScripts(),
              (std::vector<std::string>{"a();", "showProofList(1, 'it\\'s a\\\\b\\nc\\u2028');"}));

    qorViewerInstance::sCallJavascriptV6Callback = nullptr;
    qorViewerInstance::sBrowserDownloadByIdCallback = nullptr;
    EXPECT_FALSE(qorViewerInstance::callJavaScriptV6("b();"));
    EXPECT_FALSE(qorViewerInstance::startDownload("urlCheck", "https://proofs.example.test/y"));
    EXPECT_TRUE(qorViewerInstance::callCalibratorFunction("turnViewBoothOn()"));
}
