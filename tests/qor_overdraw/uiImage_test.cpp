// Image elements without drawing: where a picture is placed in its box, how the source is
// found, presses and releases, the per-user download cache and its refusal of names that
// would leave it, downloads through the layout's hook, and the timing of animations.
#include "viewer/core/qorViewer.h"
#include "foundation/Base64.h"
#include "foundation/myXmlDoc.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorLayerWidget.h"
#include "qor_overdraw/qorUIImage.h"
#include "server/downloadHandler.h"
#include "server/layoutDownload.h"
#include "panelFixture.h"
#include "tiffPicture.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The per-user folders of this run live in a scratch folder, set before anything asks.
const fs::path& scratch()
{
    // The lambda runs once, on the first call, and later calls return the same path. The process
    // id in the name keeps two runs at the same time out of each other's folder.
    static const fs::path folder = [] {
        fs::path p = fs::temp_directory_path() / ("uiImage_test_" + std::to_string(::getpid()));
        fs::create_directories(p);
        ::setenv("XDG_DATA_HOME", p.c_str(), 1);
        return p;
    }();
    return folder;
}
// Initialising this constant calls scratch() before main runs the tests. The cache test below has
// no fixture to do it, so without this line the environment could still point at the user's real
// data folder when a test first asks for it.
const bool kScratchFirst = (scratch(), true);

// Writes a plain picture with all four bytes of each pixel at 200. Alpha is 200 too, so no colour
// exceeds it, as associated alpha requires.
void writePicture(const fs::path& path, int width, int height)
{
    fs::create_directories(path.parent_path());
    panel_test::writeRgbaTiff(path, width, height, EXTRASAMPLE_ASSOCALPHA,
                              [width](int, uint8_t* row) { std::fill(row, row + size_t(width) * 4, uint8_t(200)); });
}

class ImageElement : public panel_test::ElementCase {
protected:
    void SetUp() override
    {
        ElementCase::SetUp();
        picture = (scratch() / "square.tif").string();
        writePicture(picture, 100, 100);
    }
    // Builds one element from attribute text, whose values must be in single quotes. The parent
    // rectangle is given as top, left, bottom, right, so the default is 400 wide and 300 high.
    std::shared_ptr<qorUIImage> image(const std::string& attributes, qorRect parent = {0, 0, 300, 400})
    {
        return make<qorUIImage>("<image " + attributes + "/>", parent);
    }
    size_t queued() { return master->queuedActions().size(); }
    // Only valid once something is queued, since back() needs a non-empty list.
    std::string last() { return master->queuedActions().back(); }

    std::string picture;
};

TEST_F(ImageElement, PlacesThePictureByAlignmentAndRatio)
{
    struct Case {
        const char* name;
        std::string attributes;
        qorRect expected; // top, left, bottom, right
    };
    // The source is a 100 by 100 square. With the ratio kept in a 200 by 100 box it stays 100 wide
    // and starts at (200 - 100) / 2 = 50 from the left. "center" uses the parent's width, (400 -
    // 40) / 2 = 180, and "vertical" its height, (300 - 30) / 2 = 135, while x stays at 7.
    const Case cases[] = {
        {"wide box keeps the square centred across",
         "width='200' height='100' preserveRatio='true'",
         {0, 50, 100, 150}},
        {"tall box moves the square down", "width='100' height='200' preserveRatio='true'", {50, 0, 150, 100}},
        {"without preserveRatio the box is filled", "width='200' height='100'", {0, 0, 100, 200}},
        {"bitmap size", "width='20' height='20' originalSize='true'", {0, 0, 100, 100}},
        {"center", "width='40' height='30' align='center'", {0, 180, 30, 220}},
        {"vertical", "x='7' width='40' height='30' align='vertical'", {135, 7, 165, 47}},
        {"unknown align keeps the box's place",
         "x='10' y='20' width='40' height='30' align='middle'",
         {20, 10, 50, 50}},
    };
    for (const Case& c : cases) {
        auto e = image("source='" + picture + "' " + c.attributes);
        // Loading comes before the layout because the ratio and originalSize cases depend on the
        // bitmap's own size.
        e->checkLoadImage();
        ASSERT_TRUE(e->isImageLoaded()) << c.name;
        e->calculateRect();
        const qorRect r = e->getRect();
        EXPECT_EQ(r.top, c.expected.top) << c.name;
        EXPECT_EQ(r.left, c.expected.left) << c.name;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.name;
        EXPECT_EQ(r.right, c.expected.right) << c.name;
    }
    // "right" keeps the margin between the picture and the parent's right edge.
    auto right = image("source='" + picture + "' width='40' height='30' align='right' margin='5'");
    right->checkLoadImage();
    right->calculateRect();
    // The parent is 400 wide and the margin 5, so the right edge lands on 400 - 5.
    EXPECT_EQ(right->getRect().right, 395);
}

TEST_F(ImageElement, FindsTheSourceAsPathAddressOrAsset)
{
    const fs::path work = scratch() / "work";
    writePicture(work / "pics" / "a.tif", 10, 10);
    writePicture(scratch() / "resources" / "assets" / "icon.tif", 12, 12);
    master->mResourcesPath = (scratch() / "resources").string();
    const fs::path before = fs::current_path();
    // The relative sources below are looked up from the current folder, which belongs to the whole
    // process and is put back after the loop. The loop uses EXPECT because a failing ASSERT would
    // return before that.
    fs::current_path(work);
    struct Case {
        std::string source, resolved;
        bool loaded;
    };
    // The resolved name is the source without its file prefix, not the place where the file was
    // found: "icon.tif" stays as written although it is loaded from the assets folder.
    const Case cases[] = {
        {"file:///pics/a.tif", "pics/a.tif", true}, // eight characters go
        {"file://pics/a.tif", "pics/a.tif", true},  // seven when the third slash is missing
        {"pics/a.tif", "pics/a.tif", true},         {"icon.tif", "icon.tif", true}, // under the resources' assets
        {"missing.tif", "missing.tif", false}, // remembered as asked for, nothing loaded
    };
    for (const Case& c : cases) {
        auto e = image("source='" + c.source + "' width='10' height='10'");
        e->checkLoadImage();
        EXPECT_EQ(e->isImageLoaded(), c.loaded) << c.source;
        EXPECT_EQ(e->mResolvedSource, c.resolved) << c.source;
    }
    fs::current_path(before);

    // A plain source wins over source64 when both are given. Both are read with the attributes, so
    // the files need not exist and no load is needed.
    EXPECT_EQ(image("source='a.tif' source64='" + Base64::encode("b.tif") + "'")->mSource, "a.tif");
    EXPECT_EQ(image("source64='" + Base64::encode("b.tif") + "'")->mSource, "b.tif");
}

TEST_F(ImageElement, PressesAndReleasesQueueTheirActions)
{
    const qorViewPoint inside{5, 5}, outside{500, 5};
    auto toggle = image("source='" + picture + "' width='50' height='50' toggle='true' onClick='flip()'");
    toggle->checkLoadImage();
    toggle->calculateRect();
    const auto& widget = toggle->widget();
    ASSERT_TRUE(widget);
    // The starting state is recorded rather than assumed, so that the second press can be checked
    // to bring it back.
    const int normal = widget->state();
    EXPECT_TRUE(toggle->mousePressed(true, inside));
    // One queued text carries both the redraw and the element's own action.
    EXPECT_EQ(last(), "~setNeedsDisplay~flip()");
    EXPECT_EQ(widget->state(), 2);
    toggle->mousePressed(false, inside);
    EXPECT_EQ(widget->state(), 2); // a release leaves a toggle alone
    toggle->mousePressed(true, inside);
    EXPECT_EQ(widget->state(), normal == 2 ? 1 : normal);

    // A release whose press happened elsewhere queues nothing.
    auto both = image("width='50' height='50' onClick='down()' onRelease='up()'");
    both->calculateRect();
    // The toggle's presses may still be queued, so the checks compare with this count instead of
    // zero.
    const size_t before = queued();
    // Calls the release handler directly, inside the box but with no press before it.
    EXPECT_FALSE(both->onClick(inside, false));
    EXPECT_EQ(queued(), before);
    EXPECT_FALSE(both->mousePressed(true, outside));
    EXPECT_EQ(queued(), before);

    // A release action alone: the press only redraws, the release runs the action.
    auto release = image("width='50' height='50' onRelease='up()'");
    release->calculateRect();
    master->clearDelayedActions(); // the queue merges equal texts: start empty
    ASSERT_EQ(queued(), 0u);
    EXPECT_TRUE(release->mousePressed(true, inside));
    EXPECT_EQ(last(), "~setNeedsDisplay~");
    EXPECT_TRUE(release->mousePressed(false, inside));
    EXPECT_EQ(last(), "~setNeedsDisplay~up()");

    // The owner takes the actions over: the element leaves the press to it.
    auto owner = std::make_shared<qorUIObject>(master, nullptr);
    auto transfer = image("width='50' height='50' onClick='down()' transferAction='true'");
    transfer->setOwner(owner);
    transfer->mParentRectOverride = {0, 0, 300, 400};
    transfer->calculateRect();
    // The point is inside the box, yet the press is reported as not taken, which lets the caller
    // offer it to the owner.
    EXPECT_FALSE(transfer->mousePressed(true, inside));
}

TEST(ImageCache, UrlsMapBelowTheHostFolderAndNeverLeaveTheCache)
{
    // The temporary folder may be reached through a symbolic link. Resolving it here gives the
    // prefix that the mapped paths are compared with.
    const std::string root = fs::weakly_canonical(scratch()).string();
    struct Case {
        std::string url;
        bool folderOnly;
        std::string tail; // below the cache root; "" = refused
    };
    // The port's colon becomes an underscore, and escapes are decoded before the name is judged,
    // so "%2e%2e" counts as ".." and "%2f" as a separator. Dot segments are refused even where the
    // result would stay inside: "pics/%2e%2e" would only lead back to the host's folder. An empty
    // host or an empty segment is refused as well.
    const Case cases[] = {
        {"http://proofs.example:8080/pics/a.png", false, "proofs.example_8080/pics/a.png"},
        {"https://proofs.example/pics/a.png", true, "proofs.example/pics/"},
        {"http://proofs.example/my%20pics/a%20b.png", false, "proofs.example/my pics/a b.png"},
        {"http://proofs.example/pics/../../../../etc/passwd", false, ""},
        {"http://proofs.example/%2e%2e/%2E%2E/%2e%2e/x.png", false, ""},
        {"http://proofs.example/pics/%2e%2e", false, ""},
        {"http://proofs.example/./x.png", false, ""},
        {"http://proofs.example//x.png", false, ""},
        {"http:///etc/x.png", false, ""},
        {"http://proofs.example/a%2f..%2f..%2fb/x.png", false, ""},
        {"http://proofs.example/pics/%2e%2e%2f%2e%2e%2fx.png", false, ""},
    };
    for (const Case& c : cases) {
        const std::string path = makeLocalPathFromURL(c.url, c.folderOnly);
        if (c.tail.empty()) {
            EXPECT_EQ(path, "") << c.url;
            continue;
        }
        ASSERT_FALSE(path.empty()) << c.url;
        // Normalising first matters: a path such as root/../x starts with the root as text but
        // lies outside it.
        const std::string normal = fs::path(path).lexically_normal().string();
        EXPECT_EQ(normal.compare(0, root.size(), root), 0) << normal;
        EXPECT_EQ(normal.substr(normal.size() - c.tail.size()), c.tail) << c.url;
        // The mapping also creates the folders, ready for a download to be written. For a
        // folder-only result the trailing slash makes parent_path() the folder itself.
        EXPECT_TRUE(fs::is_directory(fs::path(path).parent_path())) << c.url;
    }
}

// The start callback is a plain function pointer and cannot capture anything, so its record is
// kept in a global that the test clears before use.
std::vector<std::pair<std::string, std::string>> gStarted; // id, URL
// Stands in for the browser: it notes the request and reports success without transferring
// anything. The test later writes the file itself.
bool recordStart(const std::string& id, const std::string& url)
{
    gStarted.emplace_back(id, url);
    return true;
}

TEST_F(ImageElement, AnHttpPictureIsFetchedIntoTheCacheThenDrawn)
{
    auto layout = std::make_shared<qorImagesLayout>(std::weak_ptr<qorViewerInstance>());
    qorBrowserDownloadObject::sStartDownloadCallback = &recordStart;
    gStarted.clear();
    // The element reaches the downloader only through this hook. The owner is the layout the hook
    // works for, passed as its first argument in the direct calls further down.
    master->mDownloadHook = &downloadFile4LayoutCallback;
    master->mDownloadHookOwner = layout;

    auto e = image("source='http://proofs.example/jobs/7/thumb%201.tif' width='50' height='50'");
    e->checkLoadImage();
    ASSERT_EQ(gStarted.size(), 1u);
    // The request keeps the URL's escapes, while the local file below has them decoded:
    // "thumb%201.tif" is stored as "thumb 1.tif".
    EXPECT_EQ(gStarted[0].second, "http://proofs.example/jobs/7/thumb%201.tif");
    const qorBrowserDownloadObject* object = downloader().findObjectById(gStarted[0].first);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->localPath, e->mLocalFile);
    EXPECT_EQ(object->kind, "file");
    EXPECT_NE(e->mLocalFile.find("/proofs.example/jobs/7/thumb 1.tif"), std::string::npos) << e->mLocalFile;
    EXPECT_FALSE(e->isImageLoaded());
    e->checkLoadImage(); // still pending: no second request
    EXPECT_EQ(gStarted.size(), 1u);
    writePicture(object->localPath, 30, 20); // the download lands
    // No completion is signalled to the element. It finds the picture because the file now exists
    // at the local path it remembered.
    e->checkLoadImage();
    EXPECT_TRUE(e->isImageLoaded());

    // A later element finds the cached copy without asking again.
    auto again = image("source='http://proofs.example/jobs/7/thumb%201.tif' width='50' height='50'");
    again->checkLoadImage();
    EXPECT_TRUE(again->isImageLoaded());
    EXPECT_EQ(gStarted.size(), 1u);

    // Names that would leave the cache are never requested.
    for (const char* url : {"http://proofs.example/../../x.tif", "http://proofs.example/%2e%2e/%2e%2e/x.tif",
                            "http://proofs.example/pics/%2e%2e"}) {
        auto bad = image(std::string("source='") + url + "' width='50' height='50'");
        bad->checkLoadImage();
        EXPECT_FALSE(bad->isImageLoaded());
    }
    EXPECT_EQ(gStarted.size(), 1u);
    // Nor is a picture of the resources that is not there: it is no web address.
    auto asset = image("source='toolbar/not_there.png' width='50' height='50'");
    // Repeated as successive paints would do it, so a lookup that keeps failing must not turn into
    // a request on a later try.
    for (int paint = 0; paint < 5; ++paint)
        asset->checkLoadImage();
    EXPECT_FALSE(asset->isImageLoaded());
    EXPECT_EQ(gStarted.size(), 1u);
    // Called without an element, the hook itself has to refuse a bad name, and in the next call a
    // missing layout. Both return an empty path and start nothing.
    EXPECT_EQ(downloadFile4LayoutCallback(layout, "http://proofs.example/a/%2e%2e", "/tmp/x/", true), "");
    EXPECT_EQ(downloadFile4LayoutCallback(nullptr, "http://proofs.example/a/b.tif", "/tmp/x/", true), "");
    EXPECT_EQ(gStarted.size(), 1u);
    // The downloader and the callback outlive this test, so both are reset for the tests that
    // follow.
    downloader().clear();
    qorBrowserDownloadObject::sStartDownloadCallback = nullptr;
}

// The time in seconds that the animations see. Tests set it directly, so no frame depends on real
// waiting.
double gNow = 0;
double fakeClock() { return gNow; }

TEST_F(ImageElement, AnimationFramesFollowTimeInNameOrderAndFade)
{
    // The clock is a static shared by all animated images, so the real one is kept and restored at
    // the end.
    auto* const realClock = qorUIAnimatedImage::sClock;
    qorUIAnimatedImage::sClock = &fakeClock;
    const fs::path folder = scratch() / "spinner";
    // Written out of order, so that frames taken in creation order would fail the name check.
    for (const char* name : {"f3.tif", "f1.tif", "f0.tif", "f2.tif"})
        writePicture(folder / name, 8, 8);
    auto play = [&](bool loop) {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // setupImage() runs. Each call overwrites the previous loop setting.
        std::ofstream(folder / "properties.xml")
            << "<animation version='1' loop='" << (loop ? "true" : "false") << "' useTimer='false' timeLength='1'/>";
        // Reset before startAnimation(), so each animation starts at time 0 whatever the previous
        // one left on the clock.
        gNow = 0;
        auto a = std::make_shared<qorUIAnimatedImage>(master, nullptr);
        made.push_back(a);
        // Only the first frame is named; the other three come from the same folder.
        EXPECT_TRUE(a->setupImage((folder / "f0.tif").string(), {}, 0));
        a->startAnimation();
        return a;
    };

    auto once = play(false);
    ASSERT_EQ(once->mFrames.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(fs::path(once->mFrames[i]->mSource).filename(), "f" + std::to_string(i) + ".tif");
    // Four frames share one second, so each lasts 0.25 s: 0.74 / 0.25 = 2.96 gives frame 2.
    // Without looping, time past the end stays on the last frame, as at 5 s.
    const std::pair<double, int> steps[] = {{0, 0},    {0.24, 0}, {0.25, 1}, {0.49, 1}, {0.5, 2},
                                            {0.74, 2}, {0.75, 3}, {0.99, 3}, {5, 3}};
    for (auto [t, frame] : steps) {
        gNow = t;
        once->animate();
        EXPECT_EQ(once->mFrameIndex, frame) << "at " << t;
    }

    auto looping = play(true);
    gNow = 2.6;
    looping->animate();
    // Two whole loops have passed, so the start moves from 0 to 2 and 0.6 s remain; 0.6 / 0.25 =
    // 2.4 gives frame 2.
    EXPECT_FLOAT_EQ(looping->mStartTime, 2.0f);
    EXPECT_EQ(looping->mFrameIndex, 2); // the frame for 0.6 s

    gNow = 3.0;
    // The fade counts from the clock's current value, so the time is set to 3.0 first. Opacity
    // falls evenly over half a second: at 3.25 half is left, 127.5, cut to 127.
    looping->stopAnimation(0.5f);
    const std::pair<double, int> fade[] = {{3.0, 255}, {3.25, 127}, {3.5, 0}};
    for (auto [t, opacity] : fade) {
        gNow = t;
        looping->animate();
        EXPECT_EQ(looping->mOpacity, opacity) << "at " << t;
    }
    gNow = 4.0;
    looping->animate();
    EXPECT_EQ(looping->mOpacity, 0); // the last opacity stays once the fade is over
    qorUIAnimatedImage::sClock = realClock;
}

} // namespace
