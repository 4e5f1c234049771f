// The image item's set-up, frame by frame: the states and the overlay's texts on the way
// to ready for the local test proof server's sample folder, the waiting paths (no window,
// profiles, manifests to download), and a failing set-up that retries with growing delays
// and then gives up.
#include "viewer/imgFixture.h"
#include "viewer/frameRequests.h"

#include "foundation/folderRoots.h"
#include "qor_overdraw/qorUIImage.h"
#include "server/downloadHandler.h"
#include "viewer/core/qorObjectView.h"

#include <fstream>

using namespace imgtest;
namespace fs = std::filesystem;
using lumivane_test::TempDir;

using ImgSetup = ImgFixture;

namespace {
const std::string kProfile = "https://127.0.0.1:9/Profiles/1.icc";

// The browser downloads the program starts while one lives, by object id, none of them run;
// the program's own start comes back with its end.
struct RecordedDownloadStarts {
    static inline std::vector<std::string> ids;
    const decltype(qorBrowserDownloadObject::sStartDownloadCallback) saved =
        qorBrowserDownloadObject::sStartDownloadCallback;
    RecordedDownloadStarts()
    {
        ids.clear();
        qorBrowserDownloadObject::sStartDownloadCallback = [](const std::string& id, const std::string&) {
            ids.push_back(id);
            return true;
        };
    }
    ~RecordedDownloadStarts() { qorBrowserDownloadObject::sStartDownloadCallback = saved; }
    RecordedDownloadStarts(const RecordedDownloadStarts&) = delete;
    RecordedDownloadStarts& operator=(const RecordedDownloadStarts&) = delete;
};
} // namespace

TEST_F(ImgSetup, TheSampleImageGoesThroughEveryStateToReady)
{
    auto img = item(sampleAddress());
    img->profileStepsUntilReady = 3; // two frames waiting for profiles
    struct Frame {
        int state;           // after the frame
        const char* overlay; // the overlay's text after the frame ("(none)": no overlay)
        bool more;           // whether the frame asks for another
    };
    const Frame frames[] = {
        {2, "Initializing...", true},
        {2, "Loading Profiles...", true},
        {2, "Loading Profiles...", true},
        {3, "Loading Profiles...", true},
        {5, "Loading Profiles...", true}, // no channel-name request: straight to the manifest
        {7, "Creating Image Provider...", true},
        {8, "Creating Image Provider...", true},
        {10, "Creating Image View...", true},
        {11, "Setting Source Profile...", true},
        {12, "Setting Source Profile...Done", true},
        {13, "(none)", true}, // the overlay ends with the print process
        {14, "(none)", true}, // ready: the frame just painted showed the cell setting up
    };
    int n = 0;
    for (const Frame& f : frames) {
        SCOPED_TRACE("frame " + std::to_string(++n));
        EXPECT_EQ(img->checkSetupProviderAndImageDone(), f.more);
        ASSERT_EQ(img->mSetupState, f.state);
        EXPECT_EQ(overlayText(*img), f.overlay);
    }
    EXPECT_EQ(img->profileSteps, 3);
    EXPECT_TRUE(img->requested.empty()) << "the manifest was local: nothing is requested";
    EXPECT_FALSE(img->needsSetup());
    ASSERT_NE(img->mView, nullptr);
    ASSERT_NE(img->getImage(), nullptr);
    EXPECT_EQ(img->getImage()->mWidth, 600);
    EXPECT_EQ(img->mChannelNames.size(), 4u);
    EXPECT_EQ(img->mChannelVisible.size(), 4u);
    EXPECT_EQ(img->mChannelOpacity, std::vector<float>(4, -1.0f));
    EXPECT_EQ(img->mChannelColors.size(), 4u);
    EXPECT_TRUE(img->mHasCMYKData);
    EXPECT_FALSE(img->mHasExtraChannels);
    auto overlay = std::dynamic_pointer_cast<qorLayerMaster>(img->master());
    ASSERT_NE(overlay, nullptr) << "the overlay layer master is made when the set-up ends";
    EXPECT_EQ(overlay->getGlobablProperty("imageDPI", ""), "150.000000");
    EXPECT_NE(overlay->findUIObjects(), nullptr);
    EXPECT_NE(overlay->findAnnotations(), nullptr);
    ASSERT_NE(img->mProgress, nullptr);
    EXPECT_FALSE(img->mProgress->mEnabled);

    // Ready: later frames run no step.
    EXPECT_FALSE(img->checkSetupProviderAndImageDone());
    EXPECT_EQ(img->profileSteps, 3);

    // Set up again: from the start, with the position remembered and restored at the end.
    img->mView->setScrollPosition(40, 30);
    img->setNeedsSetup();
    EXPECT_EQ(img->mSetupState, 0);
    EXPECT_TRUE(img->mRestorePosition);
    for (int i = 0; i < 20 && img->mSetupState != qorImg::kSetupReady; ++i)
        img->checkSetupProviderAndImageDone();
    EXPECT_EQ(img->mSetupState, qorImg::kSetupReady);
    EXPECT_FALSE(img->mRestorePosition);
    EXPECT_DOUBLE_EQ(img->mView->mScrollX, 40);
    EXPECT_DOUBLE_EQ(img->mView->mScrollY, 30);
}

// The canvas's frames as the program's loop runs them, a frame whenever one is asked for: a
// set-up ends with its picture drawn, and so does the re-run of its last steps after a
// print-process change, also when a second change comes while the first is mid-way. A frame
// that is not asked for is never painted, and the cell would keep showing the set-up.
TEST_F(ImgSetup, APrintProcessChangeEndsWithThePictureDrawnAgain)
{
    struct PaintRecordingImg : ProbeImg {
        using ProbeImg::ProbeImg;
        void paint(double x, double y, bool labPatch) override
        {
            lastPaint = "picture";
            ProbeImg::paint(x, y, labPatch);
        }
        void paintInitializing(const qorRect& rect) override
        {
            lastPaint = "setting up";
            ProbeImg::paintInitializing(rect);
        }
        std::string lastPaint = "none";
    };
    auto img = std::make_shared<PaintRecordingImg>(layout);
    img->mWindowHandle = layout->mWindowHandle;
    ASSERT_TRUE(img->connect2Source(sampleAddress(), layout->mConnectResourcesPath, "", 3, false));
    items.push_back(img);
    ASSERT_TRUE(layout->insertImgAt(img, 0, 0, 0));
    auto master = layout->layerMaster();
    const auto runFrames = [&] {
        int frames = 0;
        for (; frames < 60 && (master->needsDisplay() || master->needsDisplayNextLoop()); ++frames) {
            // This pass's request and the one left for the next both go to the window.
            master->manageNeedsDisplay();
            master->manageNeedsDisplay();
            layout->updateGL();
        }
        return frames;
    };

    layout->setNeedsDisplay();
    EXPECT_LT(runFrames(), 60) << "the frames stop once the set-up is done";
    ASSERT_TRUE(img->isSetupReady());
    EXPECT_EQ(img->lastPaint, "picture");

    struct Case {
        const char* name;
        int framesBetween; // frames painted between the first change and the second (-1: no second)
    };
    const Case cases[] = {
        {"one change", -1}, {"a second change right after the first", 0}, {"a second change mid-way", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        img->reapplyPrintProcess();
        EXPECT_FALSE(img->isSetupReady());
        if (c.framesBetween >= 0) {
            for (int i = 0; i < c.framesBetween; ++i) {
                master->manageNeedsDisplay();
                master->manageNeedsDisplay();
                layout->updateGL();
            }
            img->reapplyPrintProcess();
        }
        const int frames = runFrames();
        EXPECT_GE(frames, 2) << "the change asks for the frames its steps run after";
        EXPECT_LT(frames, 60);
        EXPECT_TRUE(img->isSetupReady());
        EXPECT_EQ(img->lastPaint, "picture");
    }
    layout->mImages.clear();
}

// A step that only waits for its downloads asks for no frames while they are in flight:
// each frame is the whole window drawn again, and on a busy machine the frames took the time
// the downloads needed (the browser's work runs on the same thread). The download's end,
// with a file or without one, asks for the frame that takes the set-up on.
TEST_F(ImgSetup, AStepWaitingForItsDownloadAsksForNoFramesUntilTheDownloadEnds)
{
    struct ProfileInFlightImg : ProbeImg {
        using ProbeImg::ProbeImg;
        bool setupStepDownloadProfiles() override
        {
            ++profileSteps;
            if (!arrived)
                appendProfileToDownload(kProfile);
            return arrived;
        }
        bool profileDownloaded(const std::string& url, const std::string& path, bool accept) override
        {
            arrived = true;
            return qorImg::profileDownloaded(url, path, accept);
        }
        bool arrived = false;
    };
    const RecordedDownloadStarts recorded;
    std::vector<std::string>& started = RecordedDownloadStarts::ids;
    auto master = layout->layerMaster();
    const auto frameAsked = [&] { return viewertest::frameAsked(*master); };
    for (bool received : {true, false}) {
        SCOPED_TRACE(received ? "the profile arrives" : "the download fails");
        started.clear();
        auto img = std::make_shared<ProfileInFlightImg>(layout);
        img->mWindowHandle = layout->mWindowHandle;
        img->mRect = {0, 0, 300, 400};
        ASSERT_TRUE(img->connect2Source(sampleAddress(), layout->mConnectResourcesPath, "", 3, false));
        items.push_back(img);
        ASSERT_TRUE(layout->insertImgAt(img, 0, 0, 0));

        EXPECT_TRUE(img->checkSetupProviderAndImageDone());
        ASSERT_EQ(img->mSetupState, 2);
        frameAsked();
        // The request goes out and the cell says so (a frame for the new text); the frames
        // that would follow until the download ends would only wait.
        EXPECT_FALSE(img->checkSetupProviderAndImageDone());
        EXPECT_EQ(img->mSetupState, 2);
        EXPECT_EQ(overlayText(*img), "Loading Profiles...");
        frameAsked();
        for (int frame = 0; frame < 2; ++frame) {
            EXPECT_FALSE(img->checkSetupProviderAndImageDone());
            EXPECT_EQ(img->mSetupState, 2);
            EXPECT_FALSE(frameAsked()) << "a frame is asked for while the profile is on its way";
        }
        ASSERT_EQ(started.size(), 1u) << "requested once";

        qorBrowserDownloadObject* object = downloader().findObjectById(started.front());
        ASSERT_NE(object, nullptr);
        const lumivane_test::TempDir browser;
        const std::string got = received ? browser.write("1.icc", "profile bytes").string() : std::string();
        const std::string url = object->URL; // a failed download ends its object
        EXPECT_TRUE(routeLayoutDownload(*object, url, got, received));
        EXPECT_TRUE(frameAsked()) << "the end of the download asks for no frame";
        EXPECT_TRUE(img->checkSetupProviderAndImageDone());
        EXPECT_EQ(img->mSetupState, 3) << "the set-up goes on";
        if (received)
            downloader().removeObject(object);
        layout->mImages.clear();
    }
}

// A picture of one of the overlay's elements (a user's icon on a note row) fetched through
// the layout's download hook asks for a frame once it is in its cache path: the element
// loads it at that paint, not only when a move of the pointer next draws the window.
TEST_F(ImgSetup, APictureOfTheOverlayAsksForAFrameWhenItArrives)
{
    const RecordedDownloadStarts recorded;
    std::vector<std::string>& started = RecordedDownloadStarts::ids;
    auto master = layout->layerMaster();
    ASSERT_TRUE(master->mDownloadHook) << "the layout's overlay fetches no pictures";
    const std::string url = "https://127.0.0.1:9/UsersIcon/default.png";
    const std::string target =
        master->mDownloadHook(master->mDownloadHookOwner.lock(), url, makeLocalPathFromURL(url, true), true);
    ASSERT_FALSE(target.empty());
    ASSERT_EQ(started.size(), 1u);
    qorBrowserDownloadObject* object = downloader().findObjectById(started.front());
    ASSERT_NE(object, nullptr);
    viewertest::frameAsked(*master);

    const TempDir browser;
    EXPECT_TRUE(routeLayoutDownload(*object, url, browser.write("default.png", "icon bytes").string(), true));
    EXPECT_TRUE(fs::exists(target)) << target;
    EXPECT_TRUE(viewertest::frameAsked(*master)) << "the picture waits for something else to draw the window";

    downloader().removeObject(object);
    fs::remove(target);
}

TEST_F(ImgSetup, WithoutAWindowTheItemWaitsInState1WithoutOverlay)
{
    auto img = item(sampleAddress());
    img->mWindowHandle = 0;
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(img->checkSetupProviderAndImageDone());
        EXPECT_EQ(img->mSetupState, 1);
        EXPECT_EQ(img->mInitializeObject, nullptr);
    }
    EXPECT_EQ(img->profileSteps, 0);
    img->mWindowHandle = layout->mWindowHandle;
    EXPECT_TRUE(img->checkSetupProviderAndImageDone());
    EXPECT_EQ(img->mSetupState, 2);
    EXPECT_EQ(overlayText(*img), "Initializing...");

    // Without a canvas nothing runs at all.
    auto orphan = std::make_shared<ProbeImg>(std::weak_ptr<qorImagesLayout>{});
    EXPECT_FALSE(orphan->checkSetupProviderAndImageDone());
    EXPECT_EQ(orphan->mSetupState, 0);
}

// A remote image whose manifest is not local: both description files are requested once,
// and the item waits in state 6 until the manifest is there and the spot definitions have
// come or are known to be missing (the provider and the renderer read them when they are
// made, so a set-up that went on without them would draw the spot channels as paper).
TEST_F(ImgSetup, AMissingManifestIsRequestedAndWaitedFor)
{
    struct Case {
        const char* name;
        bool definitionsOnServer;
    };
    for (const Case& c : {Case{"definitions arrive", true}, Case{"definitions missing on the server", false}}) {
        SCOPED_TRACE(c.name);
        auto img = item("https://127.0.0.1:9/ProofImages/101/sample_cmyk.tiles/");
        const std::string local = img->localFolder();
        fs::remove_all(local);
        for (int i = 0; i < 4; ++i)
            img->checkSetupProviderAndImageDone();
        ASSERT_EQ(img->mSetupState, 6);
        EXPECT_EQ(overlayText(*img), "Downloading Properties...");
        ASSERT_EQ(img->requested.size(), 2u);
        EXPECT_EQ(img->requested[0].first, img->remoteFolder() + "/ImageProperties.xml");
        EXPECT_EQ(img->requested[0].second, local + "/ImageProperties.xml");
        EXPECT_EQ(img->requested[1].first, img->remoteFolder() + "/SpotDefinitions.CIE");
        EXPECT_TRUE(img->mWaitingSpotDefinitions);
        EXPECT_TRUE(fs::is_directory(img->localBaseFolder() + "/TIF"));

        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(img->checkSetupProviderAndImageDone());
            EXPECT_EQ(img->mSetupState, 6);
        }
        EXPECT_EQ(img->requested.size(), 2u) << "requested once";

        // The manifest arrives (as the download would place it); the definitions are still
        // on their way.
        fs::create_directories(local);
        fs::copy_file(sampleRoot() / "ProofImages/101/sample_cmyk.tiles/ImageProperties.xml",
                      local + "/ImageProperties.xml", fs::copy_options::overwrite_existing);
        img->checkSetupProviderAndImageDone();
        EXPECT_EQ(img->mSetupState, 6);

        // Their download ends: on to the provider.
        const std::string definitions = local + "/SpotDefinitions.CIE";
        if (c.definitionsOnServer) {
            fs::copy_file(sampleRoot() / "ProofImages/101/sample_cmyk.tiles/SpotDefinitions.CIE", definitions,
                          fs::copy_options::overwrite_existing);
            std::string target = definitions;
            img->fileDownloaded(img->requested[1].first, definitions, target, false);
        } else {
            img->fileNotDownloaded(img->requested[1].first);
        }
        EXPECT_EQ(img->mHasSpotDefinitions, c.definitionsOnServer);
        img->checkSetupProviderAndImageDone();
        EXPECT_EQ(img->mSetupState, 7);
        EXPECT_EQ(overlayText(*img), "Creating Image Provider...");
    }
}

// A folder without a readable image: the set-up fails in state 7, is tried again after
// 0.5, 1 and 2 seconds, and after the fourth failure stays failed, saying so in its cell.
TEST_F(ImgSetup, AFailingSetUpRetriesWithGrowingDelaysThenGivesUp)
{
    TempDir broken;
    std::ofstream(broken.path() / "ImageProperties.xml") << "<IMAGE_PROPERTIES WIDTH='0'/>";
    auto img = item("file://" + broken.str());
    auto runToFailure = [&] {
        for (int i = 0; i < 10 && img->mSetupState != qorImg::kSetupFailed; ++i)
            img->checkSetupProviderAndImageDone();
    };
    runToFailure();
    ASSERT_EQ(img->mSetupState, qorImg::kSetupFailed);
    EXPECT_EQ(img->setupFailures(), 1);
    EXPECT_EQ(img->mInitializeObject, nullptr);

    struct Wait {
        int64_t delay; // the delay before the next attempt
    };
    const Wait waits[] = {{500}, {1000}, {2000}};
    int failures = 1;
    for (const Wait& w : waits) {
        SCOPED_TRACE(w.delay);
        const int stepsBefore = img->profileSteps;
        // Before the delay is over: frames go on, nothing is rebuilt.
        now += w.delay - 1;
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(img->checkSetupProviderAndImageDone());
            EXPECT_EQ(img->mSetupState, qorImg::kSetupFailed);
        }
        EXPECT_EQ(img->profileSteps, stepsBefore);
        now += 1;
        img->checkSetupProviderAndImageDone();
        EXPECT_NE(img->mSetupState, qorImg::kSetupFailed) << "started over";
        runToFailure();
        EXPECT_EQ(img->setupFailures(), ++failures);
    }
    ASSERT_TRUE(img->setupGaveUp());
    EXPECT_EQ(overlayText(*img), qorImg::kSetupFailedText);
    // The cause the user is told: a folder of no image kind the viewer reads.
    EXPECT_EQ(img->setupFailureReason(), "no reader takes its files");

    // Given up: no frames asked for, no step run, however long it waits.
    const int stepsBefore = img->profileSteps;
    now += 3600 * 1000;
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(img->checkSetupProviderAndImageDone());
    EXPECT_EQ(img->profileSteps, stepsBefore);
    EXPECT_EQ(img->mSetupState, qorImg::kSetupFailed);
    EXPECT_TRUE(img->needsSetup());

    // Set up again: a fresh series of attempts.
    img->setNeedsSetup();
    EXPECT_EQ(img->setupFailures(), 0);
    EXPECT_TRUE(img->checkSetupProviderAndImageDone());
    EXPECT_EQ(img->mSetupState, 2);

    // Connected again: likewise.
    runToFailure();
    EXPECT_EQ(img->setupFailures(), 1);
    img->connect2Source("file://" + broken.str(), resourcesFolder(), "", 3, false);
    EXPECT_EQ(img->setupFailures(), 0);
    EXPECT_EQ(img->mSetupState, 0);
}

// An image whose location holds control characters is refused when it is connected, with
// its cause, instead of waiting for properties that can never be downloaded.
TEST_F(ImgSetup, ALocationWithControlCharactersIsRefusedAtOnceWithItsCause)
{
    const std::string addresses[] = {"https://proof.example/ProofImages/101/a\x1b[31m.tiles/",
                                     "https://proof.example/ProofImages/101/a\r\n.tiles/", sampleAddress() + "\x7f"};
    for (const std::string& address : addresses) {
        SCOPED_TRACE(address);
        auto img = std::make_shared<ProbeImg>(layout);
        img->mWindowHandle = layout->mWindowHandle;
        EXPECT_FALSE(img->connect2Source(address, layout->mConnectResourcesPath, "", 3, false));
        EXPECT_EQ(img->setupFailureReason(), "its location holds control characters");
        EXPECT_TRUE(img->setupGaveUp());
        EXPECT_EQ(img->mSetupState, qorImg::kSetupFailed);
        for (int i = 0; i < 3; ++i)
            EXPECT_FALSE(img->checkSetupProviderAndImageDone());
        EXPECT_TRUE(img->requested.empty()) << "nothing is downloaded for it";
        // A sound address connects the same item again.
        EXPECT_TRUE(img->connect2Source(sampleAddress(), layout->mConnectResourcesPath, "", 3, false));
        EXPECT_EQ(img->setupFailureReason(), "");
        EXPECT_EQ(img->setupFailures(), 0);
    }
}

TEST_F(ImgSetup, ConnectionMapsTheAddressToLocalFolders)
{
    struct Case {
        const char* address;
        bool clone;
        const char* base;  // local base folder; a remote one ends so below the user's temporary folder
        const char* local; // local folder, as the base folder ends
        const char* remoteFolder;
    };
    const Case cases[] = {
        {"file:///data/p/a.tiles", false, "/data/p/a.tiles", "/data/p/a.tiles", "file:///data/p/a.tiles"},
        {"/data/p/a.tiles", false, "/data/p/a.tiles", "/data/p/a.tiles", "/data/p/a.tiles"},
        {"https://h.test/P/101/a.tiles/", false, "h.test/P/101/a.tiles//a.tiles", "h.test/P/101/a.tiles//a.tiles",
         "https://h.test/P/101/a.tiles/"},
        {"https://h.test/P/101/a.tiles/", true, "h.test/P/101/a.tiles//a.tiles", "h.test/P/101/a.tiles//a.tiles/clone/",
         "https://h.test/P/101/a.tiles//clone/"},
    };
    auto endsWith = [](const std::string& text, const std::string& tail) {
        return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.address) + (c.clone ? " clone" : ""));
        auto img = std::make_shared<ProbeImg>(layout);
        ASSERT_TRUE(img->connect2Source(c.address, "res", "p.icc", 1, c.clone));
        EXPECT_TRUE(endsWith(img->localBaseFolder(), c.base)) << img->localBaseFolder();
        EXPECT_TRUE(endsWith(img->localFolder(), c.local)) << img->localFolder();
        EXPECT_EQ(img->remoteFolder(), c.remoteFolder);
        EXPECT_EQ(img->remoteAddress(), c.address);
        // A downloaded image is a cache: it lies below the per-user cache root.
        if (std::string(c.address).rfind("https:", 0) == 0) {
            EXPECT_EQ(img->localBaseFolder().rfind(folderRootPath(FolderRoot::userCache) + "/RUV/", 0), 0u)
                << img->localBaseFolder();
        }
        EXPECT_EQ(img->mSetupState, 0);
        if (c.clone) {
            EXPECT_TRUE(fs::is_directory(img->localFolder()));
        }
    }
    // Host and path from the server become folders below the user's temporary folder: an
    // address whose parts could lead out of it is refused, and nothing changes.
    const char* refused[] = {
        "https://h.test/P/../../../etc/a.tiles/",
        "https://h.test/P/./a.tiles/",
        "https://h.test//a.tiles/",
        "https:///P/a.tiles/",
        "https://h.test/P\\..\\a.tiles/",
        "https://../a.tiles/",
        "https://h.test/P/a.tiles/..x/../",
    };
    for (const char* address : refused) {
        SCOPED_TRACE(address);
        auto img = std::make_shared<ProbeImg>(layout);
        ASSERT_TRUE(img->connect2Source("/data/safe", "res", "", 3, false));
        img->mSetupState = 14;
        EXPECT_FALSE(img->connect2Source(address, "res", "", 3, false));
        EXPECT_EQ(img->localFolder(), "/data/safe");
        EXPECT_EQ(img->remoteAddress(), "/data/safe");
        EXPECT_EQ(img->mSetupState, 14);
    }
    // An empty address changes nothing but the defaults.
    auto img = std::make_shared<ProbeImg>(layout);
    ASSERT_TRUE(img->connect2Source("/data/x", "res", "", 3, false));
    img->mSetupState = 9;
    EXPECT_FALSE(img->connect2Source("", "other", "q.icc", 0, false));
    EXPECT_EQ(img->localFolder(), "/data/x");
    EXPECT_EQ(img->mSetupState, 9);
    EXPECT_EQ(img->mResourcesPath, "other");
    EXPECT_EQ(img->mDefaultProfileName, "q.icc");
}

// A linked image of another pixel size shows the same part of the page.
TEST_F(ImgSetup, SynchScalesToTheImagesPixelSize)
{
    struct Case {
        const char* what;
        qorImageSynch record;
        int imageWidth;
        float zoom, scrollX, scrollY, rotation;
    };
    const Case cases[] = {
        {"1000 to 2000 wide", {1, 0, 100, 50, 2, 90, 1000, 500}, 2000, 1, 200, 100, 90},
        {"same width", {1, 0, 100, 50, 2, 0, 1000, 500}, 1000, 2, 100, 50, 0},
        {"2000 to 1000 wide", {1, 0, 100, 50, 2, 0, 2000, 1000}, 1000, 4, 50, 25, 0},
        {"no source size", {1, 0, 100, 50, 2, 0, 0, 0}, 2000, 2, 100, 50, 0},
        {"fit", {1, 1, 100, 50, 2, 180, 1000, 500}, 2000, -1, 7, 7, 180},
        {"not valid", {0, 0, 100, 50, 2, 90, 1000, 500}, 2000, 1.5f, 7, 7, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto img = std::make_shared<ProbeImg>(layout);
        img->mView = std::make_shared<ProbeView>(instance);
        img->mView->mImage = std::make_unique<QORImage>();
        img->mView->mImage->mWidth = c.imageWidth;
        img->mView->mImage->mHeight = c.imageWidth / 2;
        img->mView->mRequestedZoom = 1.5f;
        img->mView->setScrollPosition(7, 7);
        img->synchTo(c.record);
        EXPECT_FLOAT_EQ(img->mView->mRequestedZoom, c.zoom);
        EXPECT_DOUBLE_EQ(img->mView->mScrollX, c.scrollX);
        EXPECT_DOUBLE_EQ(img->mView->mScrollY, c.scrollY);
        EXPECT_FLOAT_EQ(img->mView->mRotation, c.rotation);
        img->term();
    }
}

TEST_F(ImgSetup, StoredPositionIsRestoredOnce)
{
    auto img = std::make_shared<ProbeImg>(layout);
    img->restorePosition(); // nothing stored, no view: nothing happens
    img->mView = std::make_shared<ProbeView>(instance);
    img->mView->mImage = std::make_unique<QORImage>();
    img->mView->mImage->mWidth = 600;
    img->mView->mImage->mHeight = 400;
    img->mView->setZoomFactor(2);
    img->mView->setScrollPosition(40, 30);
    img->mView->setRotation(180);
    img->storePosition();
    EXPECT_TRUE(img->mRestorePosition);

    img->mView->setZoomFactor(3);
    img->mView->setScrollPosition(1, 2);
    img->mView->setRotation(0);
    img->restorePosition();
    EXPECT_FALSE(img->mRestorePosition);
    EXPECT_FLOAT_EQ(img->mView->mRequestedZoom, 2);
    EXPECT_DOUBLE_EQ(img->mView->mScrollX, 40);
    EXPECT_DOUBLE_EQ(img->mView->mScrollY, 30);
    EXPECT_FLOAT_EQ(img->mView->mRotation, 180);

    // A second call finds nothing stored.
    img->mView->setScrollPosition(5, 6);
    img->restorePosition();
    EXPECT_DOUBLE_EQ(img->mView->mScrollX, 5);
    EXPECT_DOUBLE_EQ(img->mView->mScrollY, 6);
    img->term();
}

TEST_F(ImgSetup, SubstrateIsAppliedOnlyWhenAsked)
{
    auto img = std::make_shared<ProbeImg>(layout);
    img->mView = std::make_shared<ProbeView>(instance);
    img->mView->mImage = std::make_unique<QORImage>();
    QORImage* image = img->getImage();
    struct Step {
        const char* name;
        const char* address;
        bool apply;
        const char* imageSubstrate; // the tiled image's substrate address afterwards
    };
    // Without the viewer's proof parameters the server part is empty.
    const Step steps[] = {
        {"stored only", "paper.tif", false, ""},
        {"applied", "paper.tif", true, "/substrates/paper.tif"},
        {"another, stored only", "board.tif", false, "/substrates/paper.tif"},
        {"removed", "", true, ""},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        img->setSubstrate("name", s.address, s.apply);
        EXPECT_EQ(img->mSubstrateURL, s.address);
        EXPECT_EQ(image->mSubstrateURL, s.imageSubstrate);
    }
    img->term();
}

TEST_F(ImgSetup, TheItemsObjectViewKeepsItsPoseAcrossARebuild)
{
    auto img = item(sampleAddress());
    for (int i = 0; i < 20 && img->mSetupState != qorImg::kSetupReady; ++i)
        img->checkSetupProviderAndImageDone();
    ASSERT_EQ(img->mSetupState, qorImg::kSetupReady);
    ASSERT_NE(img->mObjectView, nullptr);
    const std::string folder = img->localBaseFolder();
    EXPECT_EQ(img->mObjectView->mImageFolder, folder);
    EXPECT_EQ(img->mObjectView->mLayerFolder, folder + "/FxLabel");
    EXPECT_TRUE(fs::is_directory(folder + "/FxLabel"));
    EXPECT_TRUE(fs::is_directory(folder + "/FxBack"));

    img->setViewRectSize(320, 200);
    EXPECT_DOUBLE_EQ(img->mObjectView->mViewWidth, 320);
    EXPECT_DOUBLE_EQ(img->mObjectView->mViewHeight, 200);

    // Turned, bent and moved to another environment; then made again.
    img->mObjectView->getObjectRotation() = Imath::Quatf(0.5f, 0.5f, 0.5f, 0.5f);
    img->mObjectView->getCameraRotation() = Imath::Quatf(0.0f, 0.0f, 1.0f, 0.0f);
    img->mObjectView->mCurvatureSlider = 0.25f;
    img->mObjectView->mRequestedCurvature = 0.75f;
    img->mObjectView->mEnvironmentToShow = "Studio";
    const auto before = img->mObjectView;
    ASSERT_TRUE(img->setupProviderAndImage_createObjectView());
    ASSERT_NE(img->mObjectView, nullptr);
    EXPECT_NE(img->mObjectView, before);
    const qorObjectView& view = *img->mObjectView;
    EXPECT_EQ(view.mSavedObjectRotation, Imath::Quatf(0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_EQ(view.mSavedCameraRotation, Imath::Quatf(0.0f, 0.0f, 1.0f, 0.0f));
    EXPECT_FLOAT_EQ(view.mCurvatureSlider, 0.25f);
    EXPECT_FLOAT_EQ(view.mRequestedCurvature, 0.75f);
    // Built at the view's first frame, for the saved curvature (the requested one).
    EXPECT_EQ(view.mPending[3], 1) << "the object is rebuilt";
    EXPECT_EQ(view.mEnvironmentToShow, "Studio");
    EXPECT_EQ(view.mObjectName, "Label");
    EXPECT_EQ(view.mSubstrateToShow, "Foil");
    EXPECT_EQ(view.mPending[2], 1);
    EXPECT_EQ(view.mPending[4], 1);
}

// What the effects panel sets on the 3-D view (the list's target, the spot sliders, the
// metallic switch's channel) stays on the view a later set-up makes: made again alone, or by
// the image view's step, which drops both views before it makes them again. (A view made
// with its defaults would show the proof's inks and the spot layers at full under a panel
// reading otherwise.)
TEST_F(ImgSetup, ThePanelsEffectsSettingsStayOnTheViewASetUpMakesAgain)
{
    auto img = item(sampleAddress());
    for (int i = 0; i < 20 && img->mSetupState != qorImg::kSetupReady; ++i)
        img->checkSetupProviderAndImageDone();
    ASSERT_EQ(img->mSetupState, qorImg::kSetupReady);
    const struct {
        const char* how;
        bool (qorImg::*rebuild)();
    } rebuilds[] = {
        {"the object view made again", &qorImg::setupProviderAndImage_createObjectView},
        {"the image view's step", &qorImg::setupProviderAndImage_createImageView},
    };
    for (const auto& rebuild : rebuilds) {
        SCOPED_TRACE(rebuild.how);
        ASSERT_NE(img->mObjectView, nullptr);
        img->mObjectView->setFxEffectTarget("Ink Only");
        img->mObjectView->mSpotAlpha = 0.0f;
        img->mObjectView->mSpotGloss = 0.4f;
        img->mObjectView->mSelectedChannel = 4;
        const auto before = img->mObjectView;
        ASSERT_TRUE((img.get()->*rebuild.rebuild)());
        ASSERT_NE(img->mObjectView, nullptr);
        EXPECT_NE(img->mObjectView, before);
        EXPECT_EQ(img->mObjectView->mEffectTarget, "Ink Only");
        EXPECT_FLOAT_EQ(img->mObjectView->mSpotAlpha, 0.0f);
        EXPECT_FLOAT_EQ(img->mObjectView->mSpotGloss, 0.4f);
        EXPECT_EQ(img->mObjectView->mSelectedChannel, 4);
        // Put back for the next way.
        img->mObjectView->setFxEffectTarget("Substrate Only");
        img->mObjectView->mSpotAlpha = 1.0f;
    }
    img->term();
}

// The order the user moves the spot channels into stays the image's for the session: the item
// the viewer makes for the image when it is shown again, or when a proof update reads the
// proof anew, sets it up in that order, its tiles read in it; a changed image whose channels
// the order does not fit is set up in its own.
TEST_F(ImgSetup, TheChannelOrderTheUserSetComesBackWhenTheImageIsShownAgain)
{
    const std::string spots = "file://" + (sampleRoot() / "ProofImages/101/sample_spots.tiles").string();
    auto params = std::make_shared<qorViewerParams>();
    const auto proofImage = [] {
        auto image = std::make_shared<qorProofImage>(nullptr);
        image->proofImageID = 2002;
        image->imageLocation = "/ProofImages/101/sample_spots.tiles/";
        return image;
    };
    params->images.push_back(proofImage());
    const auto shown = [&]() {
        auto img = item(spots);
        img->params = params;
        img->setProofImageId(2002);
        for (int i = 0; i < 30 && img->mSetupState != qorImg::kSetupReady; ++i)
            img->checkSetupProviderAndImageDone();
        EXPECT_EQ(img->mSetupState, qorImg::kSetupReady);
        return img;
    };
    using Names = std::vector<std::string>;
    const Names natural = {"Cyan", "Magenta", "Yellow", "Black", "Lumi Orange", "Lumi Green"};
    const Names moved = {"Cyan", "Magenta", "Yellow", "Black", "Lumi Green", "Lumi Orange"};

    auto first = shown();
    ASSERT_EQ(first->mChannelNames, natural);
    first->swapChannels(5, 4); // the Green row's up arrow
    ASSERT_EQ(first->mChannelNames, moved);

    const struct {
        const char* what;
        bool proofUpdate;
    } ways[] = {{"shown again", false}, {"after a proof update", true}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        if (way.proofUpdate) {
            qorViewerParams fresh;
            fresh.images.push_back(proofImage());
            params->updateFrom(fresh);
        }
        auto again = shown();
        EXPECT_EQ(again->mChannelNames, moved);
        EXPECT_EQ(again->mChannelOrder, "abcdfe");
        QORImage* image = again->getImage();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->mChannelOrder, "abcdfe") << "the tiles are read in the order the rows show";
        EXPECT_EQ(image->mChannelNames, moved);
        ASSERT_NE(again->mView, nullptr);
        EXPECT_EQ(again->mView->mChannelNames, moved) << "the read-outs name the values in that order";
        EXPECT_EQ(again->mChannelVisible.size(), moved.size());
        // The rows' swatches: each spot's own colour at its new place.
        ASSERT_EQ(again->mChannelColors.size(), moved.size());
        qorVector3 green, orange;
        ASSERT_TRUE(again->channelDisplayColor(4, green));
        ASSERT_TRUE(again->channelDisplayColor(5, orange));
        EXPECT_GT(green.y, green.x) << "Lumi Green's swatch";
        EXPECT_GT(orange.x, orange.y) << "Lumi Orange's swatch";
    }

    // An order of other channels than the image has is not put on it.
    params->images[0]->userChannelOrder = "abcdfeg";
    auto changed = shown();
    EXPECT_EQ(changed->mChannelNames, natural);
}
