// The viewer's life end to end: scheduled opens, launch and the viewer thread, the
// closing passes, proof and notes updates, and Escape from our own windows.
#include "viewerHostFixtures.h"

#include "QOR_Display/booths/boothFakes.h"

#include "app/coreFunctions.h"
#include "app/kxBoothWiring.h"
#include "app/kxCalibratorCommands.h"
#include "app/kxShellLinks.h"
#include "app/kxShellLinksWiring.h"

#include "foundation/HandyServices.h"
#include "support/recordedAlerts.h"
#include "qor_overdraw/kxInputManager.h"
#include "qor_overdraw/qorUIInputField.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIObjectListItem.h"
#include "server/qorPermissions.h"
#include "server/qorProofDescription.h"
#include "server/qorProofXml.h"
#include "viewer/calibration/qorCalibrationState.h"
#include "viewer/signoffs/qorSignoffsState.h"

#include <FL/Enumerations.H>

#include <filesystem>

using namespace host_test;

namespace {

[[maybe_unused]] ::testing::Environment* const gFolders = ::testing::AddGlobalTestEnvironment(new PrivateFolders);

const char* const kQuit = "window.quitBrowserAppIfSession()";

// Records whether the UI timers were held when the description reader handed on the
// server version, that is while an update was being parsed.
class HeldProbe : public qorProofSessionValues {
public:
    HeldProbe() { setProofSessionHooks(this); }
    ~HeldProbe() override { setProofSessionHooks(nullptr); }
    void setServerVersion(const std::string& version) override
    {
        for (qorTimer* timer : qorTimer::sTimers)
            heldDuringParse.push_back(timer->mHeld);
        qorProofSessionValues::setServerVersion(version);
    }
    void loadTranslations(const std::string&) override {}
    std::vector<bool> heldDuringParse;
};

// The proof images the layout shows, placeholders left out.
std::vector<int32_t> itemProofImageIDs(const qorViewer& viewer)
{
    std::vector<int32_t> ids;
    for (const auto& img : viewer.images())
        if (img && !img->mIsEmpty)
            ids.push_back(img->proofImageId());
    return ids;
}

} // namespace

class ViewerHostTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        qorViewerInstance::createViewerAndCalibratorInstances();
    }
    // Opens a proof the way the page does and lets one pass launch it.
    std::shared_ptr<qorViewer> openProof(const std::string& description, int32_t proofImageID = 2001)
    {
        kxViewerInstance->startDesktopViewer("https://proofs.example.test", proofImageID, description, "", "");
        passes(1);
        return kxViewerInstance->KXGetViewer();
    }
    void queueUpdate(const std::string& command, const std::string& text)
    {
        kxViewerInstance->addDelayedAction(command + "(" + Base64::encode(text) + ")", "");
    }
};

TEST_F(ViewerHostTest, TwoStartsBeforeAPassLaunchOneViewerWithTheSecondArguments)
{
    kxViewerInstance->startDesktopViewer("https://first.example.test", 2001, sampleDescription(), "", "");
    kxViewerInstance->startDesktopViewer("https://second.example.test", -1, descriptionWithImages({2001, 2002}), "",
                                         "");
    EXPECT_EQ(ApplicationServices::sViewerThreadEventsCallback, &manageEventOnViewerThreadCallback);
    EXPECT_EQ(kxViewerInstance->KXGetViewer(), nullptr); // nothing before the pass

    passes(1);
    auto viewer = kxViewerInstance->KXGetViewer();
    ASSERT_NE(viewer, nullptr);
    ASSERT_NE(viewer->mViewerParams, nullptr);
    EXPECT_EQ(viewer->mViewerParams->server, "https://second.example.test");
    EXPECT_EQ(viewer->mViewerParams->serverHost, "second.example.test");
    EXPECT_EQ(viewer->mViewerParams->startProofImageID, -1);
    EXPECT_EQ(viewer->mViewerParams->images.size(), 2u);
    // No permissions document: the rights of the credentials' role stand.
    EXPECT_TRUE(viewer->mViewerParams->permissions.get(qorPermissions::slotOf("CanOpenFiles")));
    EXPECT_EQ(viewer->mViewerParams->serverCacheFolder, commonFolders::getUserTmpPath("second.example.test"));
    EXPECT_EQ(viewer->mBaseURL, "https://second.example.test");
    EXPECT_TRUE(viewer->mDesktopViewShown);
    ASSERT_EQ(viewer->images().size(), 1u); // the first image, no saved positions
    EXPECT_EQ(viewer->images()[0]->mSrc, "https://second.example.test/ProofImages/101/image2001.tiles/");

    // Nothing more is pending: later passes launch nothing else.
    EXPECT_FALSE(qorViewerInstance::mProofOpenSynch.proofReady());
    passes(2);
    EXPECT_EQ(kxViewerInstance->KXGetViewer(), viewer);
    // Opened once: one overlay for the layout.
    ASSERT_EQ(kxViewerInstance->layerMasters().size(), 1u);
    EXPECT_EQ(kxViewerInstance->layerMasters()[0], viewer->layerMaster());
}

TEST_F(ViewerHostTest, ServerHostAndCacheFolderOfAnAddress)
{
    EXPECT_EQ(viewerServerHost("https://proofs.example.test"), "proofs.example.test");
    EXPECT_EQ(viewerServerHost("proofs"), "oofs"); // neither ':' nor '/': from the third character
    EXPECT_EQ(viewerServerHost("ab"), "");
    EXPECT_EQ(viewerServerHost("x:"), "");

    // An address naming a folder outside the per-user folder gets no cache folder, and
    // the clean-up at start deletes nothing.
    const std::string outside = commonFolders::getUserTmpPath("") + "../victim/";
    std::filesystem::create_directories(outside + "Spots");
    auto params = startViewerCommon(kxViewerInstance, "https://../victim", 2001, sampleDescription(), "", "");
    EXPECT_EQ(params->serverHost, "../victim");
    EXPECT_EQ(params->serverCacheFolder, "");
    auto viewer = openProof(sampleDescription());
    viewer->mViewerParams = params;
    viewer->deleteSomeCachedFilesAtStartup();
    EXPECT_TRUE(std::filesystem::exists(outside + "Spots"));

    // A description that does not parse leaves the server fields unset.
    std::shared_ptr<qorViewerParams> broken;
    {
        const lumivane_test::RecordedAlerts alerts;
        broken = startViewerCommon(kxViewerInstance, "https://proofs.example.test", 5, "not xml at all", "", "");
    }
    EXPECT_EQ(broken->server, "");
    EXPECT_EQ(broken->serverCacheFolder, "");
}

// A description that cannot be read, or only in part, is told to the user: which proof image,
// from which server, and why. A sound one opens without a word.
TEST_F(ViewerHostTest, ADescriptionThatCannotBeReadWholeIsToldToTheUser)
{
    lumivane_test::RecordedAlerts alerts;
    const std::string sample = sampleDescription();
    const size_t images = sample.find("<images>");
    ASSERT_NE(images, std::string::npos);
    std::string oversized = sample;
    oversized.insert(images, "<padding>" + std::string(proofXml::kMaxDocumentBytes, ' ') + "</padding>");
    // A long value within the bounded size reads as any other: libxml2's own limits, which
    // refused it and with it the rest of the description, are not the description's.
    std::string longAttribute = sample;
    longAttribute.insert(images, "<padding value='" + std::string(10 * 1000 * 1000 + 1, 'a') + "'/>");
    // A drawing too large to show is left out of its note alone, and the note named.
    std::string longMarkup = sample;
    const size_t notes = longMarkup.find("<notes>");
    ASSERT_NE(notes, std::string::npos);
    longMarkup.insert(notes + 7, "<note NoteID='5099' ParentNoteID='-1' markupXML='&lt;markup&gt;" +
                                     std::string(41 * 1000 * 1000, 'a') + "&lt;/markup&gt;'/>");
    // The part of the message that matters.
    const struct {
        const char* what;
        std::string description;
        const char* message; // null: nothing alerts.shown
    } cases[] = {
        {"sound", sample, nullptr},
        {"over 64 MiB", oversized,
         "The proof could not be opened: The description of proof image 2001 from https://proofs.example.test could "
         "not be read: it is larger than 64 MiB."},
        {"an attribute of 10 MB", longAttribute, nullptr},
        {"a markup of 41 MB", longMarkup,
         "The proof was opened in part: The description of proof image 2001 from https://proofs.example.test could "
         "not be read whole: the markup of note 5099 is larger than 10 MB and was left out."},
        {"not XML", "not xml at all",
         "The proof could not be opened: The description of proof image 2001 from https://proofs.example.test could "
         "not be read: it is not well-formed (line 1: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        alerts.shown.clear();
        auto params = startViewerCommon(kxViewerInstance, "https://proofs.example.test", 2001, c.description, "", "");
        if (!c.message) {
            EXPECT_EQ(params->server, "https://proofs.example.test");
            EXPECT_TRUE(alerts.shown.empty()) << alerts.shown.front();
            continue;
        }
        ASSERT_EQ(alerts.shown.size(), 1u);
        EXPECT_NE(alerts.shown[0].find(c.message), std::string::npos) << alerts.shown[0];
        if (std::string(c.what) == "a markup of 41 MB") {
            // The image and its other notes are read; the note stands without its drawing.
            ASSERT_EQ(params->images.size(), 1u);
            const auto& imageNotes = params->images[0]->notes;
            ASSERT_EQ(imageNotes.size(), 3u);
            EXPECT_EQ(imageNotes[0]->NoteID, 5099);
            EXPECT_EQ(imageNotes[0]->markupXML, "");
            EXPECT_EQ(imageNotes[2]->getText(), "Black frame must stay 100 K.");
        }
    }
}

TEST_F(ViewerHostTest, CacheCleanUpAtStartRemovesSpotsAndSubstrateManifests)
{
    // Every company's substrate manifest goes, whatever its id; the substrates stay.
    const std::string cache = commonFolders::getUserTmpPath("proofs.example.test");
    std::filesystem::create_directories(cache + "Spots/lib");
    const struct {
        const char* path;
        bool kept;
    } files[] = {
        {"Substrates/3/manifest.xml", false},    {"Substrates/0/manifest.xml", false},
        {"Substrates/1204/manifest.xml", false}, {"Substrates/manifest.xml", false},
        {"Substrates/3/paper.cxf", true},
    };
    for (const auto& f : files) {
        std::filesystem::create_directories(std::filesystem::path(cache + f.path).parent_path());
        ApplicationServices::writeTextFile((cache + f.path).c_str(), "<m/>");
    }
    openProof(sampleDescription());
    EXPECT_FALSE(std::filesystem::exists(cache + "Spots"));
    for (const auto& f : files)
        EXPECT_EQ(std::filesystem::exists(cache + f.path), f.kept) << f.path;
}

TEST_F(ViewerHostTest, TerminateHandshakeThenTheClosingPasses)
{
    // The calibrator goes with the viewer, in the last closing pass.
    int calibratorsDestroyed = 0;
    kxLinks().destroyCalibrator = [&] { ++calibratorsDestroyed; };
    struct LinksReset {
        ~LinksReset() { kxResetLinks(); }
    } reset;
    auto viewer = openProof(sampleDescription());
    ASSERT_NE(viewer, nullptr);
    const std::weak_ptr<qorViewer> watch = viewer;
    queueUpdate("updateProofCallback", sampleDescription());
    passes(1);
    EXPECT_FALSE(qorViewerInstance::mProofOpenSynch.lastUpdate().empty());
    viewer.reset();

    // Returns once the viewer thread has left its loop and asked for the closing.
    kxViewerInstance->terminateDesktopViewer();
    EXPECT_FALSE(kxViewerInstance->isTerminateViewerLoopFlag());
    EXPECT_EQ(qorViewerInstance::mProofOpenSynch.closingState(), proofOpenSynch::ClosingState::closeRequested);
    EXPECT_TRUE(RecordingPage::get().waitForScript(kQuit));

    passes(1);
    EXPECT_EQ(qorViewerInstance::mProofOpenSynch.closingState(), proofOpenSynch::ClosingState::disconnected);
    ASSERT_FALSE(watch.expired());
    EXPECT_TRUE(watch.lock()->mPaintLock); // closed: its next update only swaps
    EXPECT_EQ(watch.lock()->selectedImg(), nullptr);
    EXPECT_TRUE(qorViewerInstance::dontDeleteTexturesFlagSet());
    passes(1);
    EXPECT_EQ(qorViewerInstance::mProofOpenSynch.closingState(), proofOpenSynch::ClosingState::readyToDestroy);
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(calibratorsDestroyed, 0);
    passes(1);
    EXPECT_EQ(qorViewerInstance::mProofOpenSynch.closingState(), proofOpenSynch::ClosingState::idle);
    EXPECT_EQ(calibratorsDestroyed, 1);
    EXPECT_TRUE(watch.expired()); // the viewer is gone, with its layout and layer master
    EXPECT_TRUE(kxViewerInstance->layerMasters().empty());
    EXPECT_TRUE(qorViewerInstance::mProofOpenSynch.lastUpdate().empty());
}

TEST_F(ViewerHostTest, MinimisedViewerIsRestoredBeforeItDisconnects)
{
    auto viewer = openProof(sampleDescription());
    viewer->mMinimized = true;
    kxViewerInstance->terminateDesktopViewer();
    passes(1);
    EXPECT_EQ(qorViewerInstance::mProofOpenSynch.closingState(), proofOpenSynch::ClosingState::closeRequested);
    EXPECT_FALSE(viewer->mMinimized);
    passes(1);
    EXPECT_EQ(qorViewerInstance::mProofOpenSynch.closingState(), proofOpenSynch::ClosingState::disconnected);
    passes(2);
    EXPECT_EQ(kxViewerInstance->KXGetViewer(), nullptr);
}

TEST_F(ViewerHostTest, AnOpenDuringAClosingLaunchesAfterTheClosing)
{
    auto viewer = openProof(descriptionWithImages({2001}));
    const std::weak_ptr<qorViewer> old = viewer;
    viewer.reset();
    kxViewerInstance->terminateDesktopViewer();
    ASSERT_TRUE(RecordingPage::get().waitForScript(kQuit));
    RecordingPage::get().clear();
    kxViewerInstance->startDesktopViewer("https://proofs.example.test", 2002, descriptionWithImages({2001, 2002}), "",
                                         "");

    passes(2); // disconnected, ready to destroy: no launch yet
    EXPECT_TRUE(qorViewerInstance::mProofOpenSynch.proofReady());
    EXPECT_FALSE(old.expired());
    passes(1); // destroyed, and in the same pass the pending open launches
    EXPECT_TRUE(old.expired());
    auto fresh = kxViewerInstance->KXGetViewer();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(itemProofImageIDs(*fresh), std::vector<int32_t>{2002});

    // The new viewer thread is waiting: a terminate reaches it.
    kxViewerInstance->terminateDesktopViewer();
    EXPECT_TRUE(RecordingPage::get().waitForScript(kQuit));
}

TEST_F(ViewerHostTest, ATerminateRequestBeforeTheLaunchEndsTheNewThreadAtOnce)
{
    // The request is still set when the thread starts (as when another instance is
    // terminating): the thread leaves without asking for a closing or telling the page.
    kxViewerInstance->setTerminateViewerLoopFlag(true);
    auto viewer = openProof(sampleDescription());
    ASSERT_NE(viewer, nullptr);
    kxViewerInstance->waitExitViewerThreadFlag();
    EXPECT_FALSE(kxViewerInstance->isTerminateViewerLoopFlag());
    EXPECT_FALSE(qorViewerInstance::mProofOpenSynch.proofClosing());
    // (Opening the first image tells the page it was viewed; nothing about closing.)
    for (const auto& script : RecordingPage::get().takeScripts()) {
        EXPECT_EQ(std::string(script).find("quitBrowserAppIfSession"), std::string::npos) << script;
        EXPECT_EQ(std::string(script).find("closeProof("), std::string::npos) << script;
    }
    // The viewer has no thread now; the instance's closing steps still take it down.
    kxViewerInstance->ScheduleKXViewerDestroyOnMainThread();
    passes(3);
    EXPECT_EQ(kxViewerInstance->KXGetViewer(), nullptr);
}

namespace {

// Counts how often the host drops the watermark patch of a layout's master.
struct WatermarkCountingMaster : qorLayerMaster {
    using qorLayerMaster::qorLayerMaster;
    void destroyWatermarkPatch() override { ++removals; }
    int removals = 0;
};

} // namespace

TEST_F(ViewerHostTest, ProofUpdateRunsWithTimersHeldAndReplacesRemovedImages)
{
    qorLayerMasterCore::setFactory(
        [](std::shared_ptr<qorViewerInstance> instance, const std::shared_ptr<qorViewerObject>& object) {
            return std::make_shared<WatermarkCountingMaster>(std::move(instance), object);
        });
    auto viewer = openProof(descriptionWithImages({2001, 2002, 2003}));
    qorLayerMaster::installInHost();
    ASSERT_NE(viewer, nullptr);
    const auto& layout = viewer;
    layout->setSrc(1, 1, "cell1");
    layout->setSrc(2, 2, "cell2");
    ASSERT_EQ(itemProofImageIDs(*viewer), (std::vector<int32_t>{2001, 2002, 2003}));
    // Something still showing an image that the update drops keeps it alive.
    std::shared_ptr<qorProofImage> held = viewer->mViewerParams->images[1];
    const std::weak_ptr<qorProofImage> dropped = viewer->mViewerParams->images[2];

    qorTimer timer(
        0, 1000, [](std::shared_ptr<qorViewer>) {}, nullptr);
    HeldProbe probe;
    qorViewerInstance::stopEverything();
    // Navigating in the proof cleared it; the images the update sets up again take
    // their saved place in the layout.
    qorImg::mLoadImageLayoutPositionAtSetup = false;
    queueUpdate("updateProofCallback", descriptionWithImages({2001, 2004}));
    passes(1);
    EXPECT_TRUE(qorImg::mLoadImageLayoutPositionAtSetup);

    EXPECT_EQ(probe.heldDuringParse, std::vector<bool>{true});
    EXPECT_FALSE(timer.mHeld);
    EXPECT_FALSE(qorViewerInstance::sPauseRendering || qorViewerInstance::sCancelMeasuring);
    EXPECT_EQ(itemProofImageIDs(*viewer), std::vector<int32_t>{2001}); // both removed, the kept one re-set
    EXPECT_EQ(layout->images()[0]->mSrc, "https://proofs.example.test/ProofImages/101/image2001.tiles/");
    EXPECT_EQ(viewer->selectedImg(), layout->images()[0]);
    EXPECT_EQ(viewer->mViewerParams->images.size(), 2u);
    auto counting = std::dynamic_pointer_cast<WatermarkCountingMaster>(layout->layerMaster());
    ASSERT_TRUE(counting);
    EXPECT_EQ(counting->removals, 1);
    EXPECT_NE(viewer->findGroup(viewer->panelSelected()), nullptr); // the panel built again
    EXPECT_EQ(held->proofImageID, 2002);
    EXPECT_TRUE(dropped.expired());
}

// While the page pauses drawing (for a proof update on its way) nothing is drawn; a frame
// asked for meanwhile, of the window or of the overlay, is drawn once the pause ends, by
// either of the commands that end it. A frame lost there left the window as it was: a
// picture whose last tiles had arrived stayed unfinished until something else was drawn.
TEST_F(ViewerHostTest, AFrameAskedWhileDrawingIsPausedIsDrawnAfterThePause)
{
    auto viewer = openProof(sampleDescription());
    ASSERT_NE(viewer, nullptr);
    auto master = viewer->layerMaster();
    ASSERT_NE(master, nullptr);
    const auto act = [&](const std::string& action) { uiObjectAction4Viewer_Callback(viewer, action, nullptr, 0); };
    struct Case {
        const char* pause;
        const char* resume;
        bool ofTheWindow; // asked of the window itself, else of the overlay
    };
    const Case cases[] = {
        {"pauseRendering()", "resumeRendering()", true},
        {"pauseRendering()", "resumeRendering()", false},
        {"stopEverything()", "enableEverything()", true},
        {"stopEverything()", "enableEverything()", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pause) + (c.ofTheWindow ? ", the window" : ", the overlay"));
        passes(3); // whatever was asked before is drawn
        act(c.pause);
        const int before = viewer->mOSRepaints;
        if (c.ofTheWindow)
            viewer->setNeedsDisplayOS();
        else
            master->setNeedsDisplay();
        passes(3);
        EXPECT_EQ(viewer->mOSRepaints, before) << "drawn during the pause";
        act(c.resume);
        passes(2);
        EXPECT_GT(viewer->mOSRepaints, before) << "the frame asked for during the pause was never drawn";
    }
}

TEST_F(ViewerHostTest, AnUpdateThatDoesNotParseLeavesTheViewerAsItWas)
{
    auto viewer = openProof(descriptionWithImages({2001, 2002}));
    const auto itemsBefore = viewer->images();
    const auto imagesBefore = viewer->mViewerParams->images;
    const std::string lastBefore = qorViewerInstance::mProofOpenSynch.lastUpdate();
    qorTimer timer(
        0, 1000, [](std::shared_ptr<qorViewer>) {}, nullptr);
    qorViewerInstance::stopEverything();

    // (A truncated document is read with what it holds; these are not documents at all.)
    queueUpdate("updateProofCallback", "not xml at all");
    queueUpdate("updateReadOnlyProofCallback", "");
    // An error page in place of the description is a document, but describes no proof.
    queueUpdate("updateProofCallback", "<html>\n<head><title>500 Internal Server Error</title></head>\n<body>\n"
                                       "<h1>Internal Server Error</h1>\n</body>\n</html>\n");
    passes(1);

    EXPECT_EQ(viewer->images(), itemsBefore);
    EXPECT_EQ(viewer->mViewerParams->images, imagesBefore);
    EXPECT_EQ(viewer->mReadOnlyViewerParams, nullptr);
    // A colour-space reset applies the last description read, not the text that was refused.
    EXPECT_EQ(qorViewerInstance::mProofOpenSynch.lastUpdate(), lastBefore);
    EXPECT_FALSE(qorViewerInstance::sPauseRendering || qorViewerInstance::sCancelMeasuring ||
                 qorViewerInstance::sPauseDownloading || qorViewerInstance::sCancelEditing);
    EXPECT_FALSE(timer.mHeld);
}

TEST_F(ViewerHostTest, UpdatesWithoutAViewerOnlyClearTheRunFlags)
{
    qorViewerInstance::stopEverything();
    kxViewerInstance->updateProofCallback(Base64::encode(sampleDescription()));
    EXPECT_FALSE(qorViewerInstance::sPauseRendering);
    EXPECT_TRUE(qorViewerInstance::mProofOpenSynch.lastUpdate().empty());
}

TEST_F(ViewerHostTest, RepeatedUpdatesKeepOneLiveRecordAndFreeTheRest)
{
    auto viewer = openProof(descriptionWithImages({2001, 2002}));
    std::vector<std::weak_ptr<qorProofImage>> previous;
    for (int round = 0; round < 5; ++round) {
        for (const auto& image : viewer->mViewerParams->images)
            previous.push_back(image);
        queueUpdate("updateProofCallback", descriptionWithImages({2001, 2002}));
        passes(1);
        queueUpdate("updateReadOnlyProofCallback", descriptionWithImages({2003}));
        passes(1);
    }
    // Only what the viewer still shows survives: the images of the item it re-set are
    // the live record's; every replaced one is gone.
    for (const auto& image : previous)
        EXPECT_TRUE(image.expired());
    ASSERT_NE(viewer->mReadOnlyViewerParams, nullptr);
    EXPECT_EQ(viewer->mReadOnlyViewerParams.use_count(), 1);
    EXPECT_EQ(viewer->mViewerParams->images[0]->instance, kxViewerInstance->proofLink());
}

TEST_F(ViewerHostTest, NotesUpdateIsDroppedWhileEditingAndAppliedOtherwise)
{
    auto viewer = openProof(sampleDescription());
    // The notes panel is the side panel shown (not built yet): an update rebuilds only that.
    viewer->getConfig()->panelSelected = "notes";
    // The sample's notes without its third note.
    const std::string notes =
        std::regex_replace(lumivane_test::readFile(lumivane_test::testDataDir() / "proof" / "notes_update.xml"),
                           std::regex("<note NoteID=\"5003\"[^>]*/>"), "");
    const size_t notesBefore = viewer->mViewerParams->images[0]->notes.size();

    // A field taking typing, as a note's text being written has.
    ASSERT_NE(kxInputManager::mFLTKManager, nullptr);
    qorUIInputField typing(nullptr, nullptr);
    kxInputManager::mFLTKManager->storeAsActive(&typing);
    queueUpdate("updateNotesCallback", notes);
    passes(1);
    kxInputManager::mFLTKManager->removeFromActive(&typing);
    EXPECT_EQ(viewer->mViewerParams->images[0]->notes.size(), notesBefore);
    EXPECT_EQ(viewer->findGroup("notes"), nullptr); // the notes list not rebuilt

    queueUpdate("updateNotesCallback", notes);
    passes(1);
    EXPECT_NE(viewer->mViewerParams->images[0]->notes.size(), notesBefore);
    EXPECT_NE(viewer->findGroup("notes"), nullptr);
}

namespace {

// Counts the Escape keys that reach the viewer.
struct EscapeCountingViewer : qorViewer {
    using qorViewer::qorViewer;
    void keyEvent(int key) override
    {
        if (key == 27)
            ++mEscapeKeys;
        qorViewer::keyEvent(key);
    }
    int mEscapeKeys = 0;
};

} // namespace

TEST_F(ViewerHostTest, EscapeFromOurWindowsReachesTheViewerOnEveryPassWhileDown)
{
    qorHostedViewer::setFactory([](std::shared_ptr<qorViewerInstance> instance) {
        auto viewer = std::make_shared<EscapeCountingViewer>(std::move(instance));
        return qorHostedViewer::Made{viewer, viewer};
    });
    auto viewer = std::dynamic_pointer_cast<EscapeCountingViewer>(openProof(sampleDescription()));
    ASSERT_NE(viewer, nullptr);
    passes(3);
    EXPECT_EQ(viewer->mEscapeKeys, 0);

    kxEscapeKeyFromFLTKEvent(FL_KEYDOWN, 'a');
    passes(1);
    EXPECT_EQ(viewer->mEscapeKeys, 0);
    kxEscapeKeyFromFLTKEvent(FL_KEYDOWN, FL_Escape);
    passes(4);
    EXPECT_EQ(viewer->mEscapeKeys, 4);
    kxEscapeKeyFromFLTKEvent(FL_KEYUP, FL_Escape);
    passes(2);
    EXPECT_EQ(viewer->mEscapeKeys, 4);

    // A window that loses the focus while the key is down never hears its release.
    kxEscapeKeyFromFLTKEvent(FL_KEYDOWN, FL_Escape);
    passes(1);
    kxEscapeKeyFromFLTKEvent(FL_UNFOCUS, 0);
    passes(2);
    EXPECT_EQ(viewer->mEscapeKeys, 5);
}

TEST_F(ViewerHostTest, TheLogInStatusAndSignoffStatusesFromThePageReachTheOpenViewer)
{
    kxInstallShellLinks();
    struct LinksReset {
        ~LinksReset() { kxResetLinks(); }
    } reset;
    auto viewer = openProof(sampleDescription());
    ASSERT_NE(viewer, nullptr);
    for (const char* status : {"", "valid"}) {
        loginStatusCallback(status);
        EXPECT_EQ(viewer->findGroup("alertDialogLast"), nullptr) << "'" << status << "' is accepted silently";
    }
    loginStatusCallback("Your session has expired");
    EXPECT_NE(viewer->findGroup("alertDialogLast"), nullptr);

    ASSERT_FALSE(viewer->mViewerParams->images.empty());
    auto image = viewer->mViewerParams->images.front();
    const std::string id = std::to_string(image->proofImageID);
    const char* statuses[] = {"<proof/>", id.c_str(), "<totalSignoffStatus status='Rejected'/>", nullptr};
    calculateSignoffCallback(statuses);
    EXPECT_EQ(image->xmlSignoffStatus, "<totalSignoffStatus status='Rejected'/>");
}

TEST_F(ViewerHostTest, ThePluginVersionAndTheCloseNoticeFromThePageReachTheOpenViewer)
{
    kxInstallShellLinks();
    struct LinksReset {
        ~LinksReset() { kxResetLinks(); }
    } reset;
    // Without a viewer both are dropped.
    calibrationPluginVersionCallback("1.0");
    notifyCloseProof();

    auto viewer = openProof(sampleDescription());
    ASSERT_NE(viewer, nullptr);
    calibrationPluginVersionCallback("2.1.4");
    EXPECT_EQ(viewer->calibrationPluginVersion(), "2.1.4");

    // The page hears of the closing only when sign-offs were made in this session, once.
    const std::string closeScript = "closeProof(" + std::to_string(viewer->mViewerParams->proofID) + ",1);";
    RecordingPage::get().clear();
    notifyCloseProof();
    EXPECT_TRUE(RecordingPage::get().takeScripts().empty());
    viewer->mSignoffs->mChanged = true;
    notifyCloseProof();
    notifyCloseProof();
    EXPECT_EQ(RecordingPage::get().takeScripts(), std::vector<std::string>{closeScript});
    EXPECT_FALSE(viewer->mSignoffs->mChanged);
}

TEST_F(ViewerHostTest, TheCalibratorsPluginListsAndABoothSelectionReachTheOpenViewer)
{
    kxInstallShellLinks();
    struct LinksReset {
        ~LinksReset() { kxResetLinks(); }
    } reset;
    const char* drivers[] = {"Eizo LCD", "Generic LCD Monitor", nullptr};
    const char* sensors[] = {"i1Display", "i1Studio", nullptr};
    // Without a viewer they are dropped.
    setDisplayPlugins(drivers);
    viewboothSelectedCallback(false);

    auto viewer = openProof(sampleDescription());
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(viewer->mCalibration->mDisplayPluginNames.empty());
    setDisplayPlugins(drivers);
    EXPECT_EQ(viewer->mCalibration->mDisplayPluginNames, (std::vector<std::string>{"Eizo LCD", "Generic LCD Monitor"}));

    // The sensor list fills the set-up dialog's combo.
    viewer->calibrateSelectedMonitor(false);
    auto group = viewer->findGroup("calibrate");
    ASSERT_NE(group, nullptr);
    setSensorPlugins(sensors);
    auto combo = std::dynamic_pointer_cast<qorUIObjectComboBox>(group->findUIObject("sensorPluginsCombo"));
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->mItems.size(), 2u);
    EXPECT_EQ(combo->mItems[1]->getData(), "i1Studio");

    // A failed selection that is not the quiet one shows the booth alert.
    viewer->mCalibration->mViewboothSelecting = false;
    viewboothSelectedCallback(false);
    EXPECT_FALSE(viewer->mCalibration->mViewboothConnected);
    EXPECT_NE(viewer->findGroup("viewBoothAlert"), nullptr);
    viewboothSelectedCallback(true);
    EXPECT_TRUE(viewer->mCalibration->mViewboothConnected);
}

// The booth named by the proof is connected through the program's calibrator command channel:
// its selection initialises a JUST booth on a pty standing for its serial port, and the result
// comes back to the viewer before the next step.
TEST_F(ViewerHostTest, AJustBoothIsConnectedThroughTheCalibratorCommandChannel)
{
    kxInstallShellLinks();
    kxInstallBoothLink();
    booth_test::PtyBooth pty;
    lumivane_test::TempDir lights;
    lights.write("Lights/JUST Color Communicator.txt", "0:0\n10:32\n100:315\n");
    viewBoothDevice::mResourcesPath = lights.str();
    boothLinks& links = boothLinkHooks();
    links.wait = [](int) {};
    links.listSerialPorts = [] { return std::vector<std::string>{"/dev/ttyUSB0"}; };
    links.openSerial = [&pty](const std::string&, int baud, std::string* error) {
        return boothSerialTransport::open(pty.name(), baud, error);
    };
    auto* const before = qorViewerInstance::sCallCalibratorFunctionCallback;
    qorViewerInstance::sCallCalibratorFunctionCallback = kxExecuteCalibratorFunctionRequest;
    struct Reset {
        decltype(before) callback;
        ~Reset()
        {
            qorViewerInstance::sCallCalibratorFunctionCallback = callback;
            viewBoothDevice::releaseCurrentBooth();
            resetBoothLinkHooks();
            kxResetLinks();
        }
    } reset{before};

    auto viewer = openProof(sampleDescription());
    ASSERT_NE(viewer, nullptr);
    viewer->mViewerParams->viewBooth = "JUST Color Communicator";
    viewer->mViewerParams->viewBoothConnection = "JUST Color Communicator";
    viewer->mViewerParams->permissions.slots[qorPermissions::slotOf("CanConnectViewbooth")] = true;
    viewer->resetViewboothStatus();
    viewer->initializeViewbooth();
    EXPECT_EQ(pty.read(8), "<R>\n<1>\n") << "the booth was initialised";
    EXPECT_TRUE(viewer->mCalibration->mViewboothConnected);
    EXPECT_EQ(viewer->mCalibration->mViewboothName, "JUST Color Communicator");
    EXPECT_EQ(viewer->mCalibration->mViewboothOffset, 0);
    EXPECT_EQ(viewer->findGroup("viewBoothAlert"), nullptr);
}
