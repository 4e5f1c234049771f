// Clearing an image's cache: what goes and what stays with and without the tiles kept, the
// selected image set up again, and the locations that would lead out of the proof's cache
// folder, which clear nothing at all.
#include "viewerImagesFixture.h"

#include "server/qorProofImage.h"
#include "server/qorViewerParams.h"
#include "viewer/core/qorViewer.h"
#include "viewer/core/cacheLocation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Runs the viewer's cache clearing against a small folder tree on disk and judges it by which
// files are left and by what was written to standard error. The fixture lays out a proof cache, a
// second folder for the selected image's own tiles, and a folder outside the cache that must
// survive. Each test picks a selection and a location, clears, then looks at the disk and at
// whether the image item asks to be set up again. Clearing really deletes, so a tree serves one
// successful clearing and has to be rebuilt before the next.
inline ::testing::Environment* const gFolders =
    viewertest::usePrivateFolders(viewertest::PrivateFolders::Display::drop);

// Names the same folder as image() below, which spells the path out again: change both together.
constexpr const char* kLocation = "/ProofImages/101/sample_cmyk.tiles/";

class ImageCacheClearing : public viewertest::ViewerImages {
protected:
    void SetUp() override
    {
        // Comes first because the lines below already use the viewer and its params.
        ViewerImages::SetUp();
        // The process id keeps test processes running side by side out of each other's folders.
        scratch = fs::temp_directory_path() / ("lumivane-cache-" + std::to_string(::getpid()));
        fs::remove_all(scratch);
        cache = scratch / "cache";
        outside = scratch / "outside";
        fs::create_directories(cache);
        fs::create_directories(outside);
        params->serverCacheFolder = cache.string() + "/";
        proof = params->images[0];
        proof->imageLocation = kLocation;
        viewer->mCurrentProofImage = proof;
        // The image's own files beside its tile folders, and the proof-wide spot files.
        for (const char* file : {"TIF/0_0.tif", "TIF_cmyk/0_0.tif", "rendered/1/0_0.raw", "ImageProperties.xml",
                                 "SpotDefinitions.CIE", "icon.jpg", "single.tif", "display.icc", "NOTES.XML"})
            write(image() / file);
        write(cache / "Spots" / "spots.xml");
        write(outside / "TIF" / "keep.tif");
        write(outside / "rendered" / "keep.raw");
        img = item(11, 0, 0);
        img->plainFileFolder = (cache / "ProofImages/101/sample_cmyk.tiles").string();
        // A downloaded image's tiles lie in its own folder below the user's cache.
        img->tilesFolder = (scratch / "usercache/sample_cmyk.tiles").string();
        // These lie outside the server cache, so they can go only by way of the selected item's
        // tilesFolder, not by the location passed in.
        write(scratch / "usercache/sample_cmyk.tiles/TIF/L00_0.tif");
        write(scratch / "usercache/sample_cmyk.tiles/TIF_cmyk/L00_0.tif");
    }
    void TearDown() override
    {
        ViewerImages::TearDown();
        fs::remove_all(scratch);
    }
    fs::path image() const { return cache / "ProofImages/101/sample_cmyk.tiles"; }
    static void write(const fs::path& path)
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "x";
    }
    // Runs the clearing; what it wrote to standard error.
    std::string clear(const std::string& location, bool keepTiles)
    {
        ::testing::internal::CaptureStderr();
        // Only one capture of standard error may be open at a time, so don't call clear() inside
        // another one.
        viewer->clearImageCache(location, keepTiles);
        return ::testing::internal::GetCapturedStderr();
    }

    fs::path scratch, cache, outside;
    std::shared_ptr<qorProofImage> proof;
    std::shared_ptr<qorImg> img;
};

} // namespace

TEST_F(ImageCacheClearing, WhatGoesAndWhatStaysWithAndWithoutTheTiles)
{
    // NOTES.XML and display.icc must outlive a full clearing: ImageProperties.xml goes by its
    // name, not because every XML file does. Without a selection the folders still go, but the
    // single files stay.
    const struct {
        const char* what;
        bool keepTiles;
        bool selected;
        std::vector<const char*> gone, kept; // below the image's folder; "@Spots" is the proof's
    } cases[] = {
        {"everything",
         false,
         true,
         {"TIF", "TIF_cmyk", "rendered", "ImageProperties.xml", "SpotDefinitions.CIE", "icon.jpg", "single.tif",
          "@Spots"},
         {"display.icc", "NOTES.XML"}},
        {"the tiles kept",
         true,
         true,
         {"rendered", "ImageProperties.xml", "SpotDefinitions.CIE", "icon.jpg", "single.tif"},
         {"TIF/0_0.tif", "TIF_cmyk/0_0.tif", "display.icc", "NOTES.XML", "@Spots"}},
        {"no selected image",
         false,
         false,
         {"TIF", "TIF_cmyk", "rendered", "@Spots"},
         {"ImageProperties.xml", "SpotDefinitions.CIE", "icon.jpg", "single.tif"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The framework has already run SetUp once and will run TearDown once more at the end, so
        // this order keeps the calls paired while giving each case an untouched tree and a new
        // item.
        TearDown();
        SetUp();
        if (c.selected)
            select(img);
        else
            viewer->mSelectedImg.reset();
        // Without this, an item that had never finished its set-up would pass the last check of
        // the loop for the wrong reason.
        ASSERT_FALSE(img->needsSetup());
        const std::string err = clear(kLocation, c.keepTiles);
        EXPECT_NE(err.find(std::string("clear image cache:") + kLocation), std::string::npos) << err;
        // "@Spots" becomes cache/Spots, as the +1 skips the marker; "TIF" becomes TIF below the
        // image's folder.
        const auto at = [&](const char* name) { return name[0] == '@' ? cache / (name + 1) : image() / name; };
        // The selected image's own tile folders go with the tiles, and only then.
        for (const char* tiles : {"TIF/L00_0.tif", "TIF_cmyk/L00_0.tif"})
            EXPECT_EQ(fs::exists(scratch / "usercache/sample_cmyk.tiles" / tiles), c.keepTiles || !c.selected) << tiles;
        for (const char* name : c.gone)
            EXPECT_FALSE(fs::exists(at(name))) << name;
        for (const char* name : c.kept)
            EXPECT_TRUE(fs::exists(at(name))) << name;
        // Only a selected image is set up again.
        EXPECT_EQ(img->needsSetup(), c.selected);
    }
}

TEST_F(ImageCacheClearing, AnEmptyLocationClearsOnlyTheProofWideFiles)
{
    select(img);
    // Opened only so that the check below can see the clearing close it, even with no location
    // given.
    viewer->createContextMenu(img, 10, 10);
    const std::string err = clear("", false);
    // The line break straight after the colon shows that the location was logged as empty.
    EXPECT_NE(err.find("clear image cache:\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(cache / "Spots"));
    EXPECT_FALSE(viewer->findGroup("imageContextMenu"));
    for (const char* name : {"TIF/0_0.tif", "rendered/1/0_0.raw", "ImageProperties.xml"})
        EXPECT_TRUE(fs::exists(image() / name)) << name;
    EXPECT_FALSE(img->needsSetup());
}

TEST_F(ImageCacheClearing, ALocationLeadingOutOfTheCacheClearsNothing)
{
    // By its text "/link" is below the cache, but it resolves to the outside folder, so comparing
    // path strings alone would accept it.
    fs::create_directory_symlink(outside, cache / "link");
    fs::create_directories(cache / "ProofImages/102");
    fs::create_directory_symlink(outside, cache / "ProofImages/102/linked.tiles");
    // "a/../../outside" steps into a, back to the cache, then up to scratch, and so ends in
    // outside. "/" is the cache folder itself, which doesn't count as below it. The accepted
    // location must stay last, since it deletes the TIF folder that the refused cases expect to
    // find.
    const struct {
        std::string location;
        bool cleared;
    } cases[] = {
        {"../outside", false},
        {"/../outside", false},
        {"a/../../outside", false},
        {"/ProofImages/../../outside/", false},
        {"/link", false},
        {"/link/", false},
        {"/ProofImages/102/linked.tiles/", false},
        {"/", false},
        {kLocation, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        EXPECT_EQ(staysBelow(params->serverCacheFolder, c.location), c.cleared);
        // The optimised cache's clearing takes the same check (the cache's own "rendered/"
        // lies below it).
        EXPECT_EQ(staysBelow(params->serverCacheFolder, c.location + "/rendered/"), c.cleared || c.location == "/");
        select(img);
        const std::string err = clear(c.location, false);
        EXPECT_TRUE(fs::exists(outside / "TIF" / "keep.tif"));
        EXPECT_TRUE(fs::exists(outside / "rendered" / "keep.raw"));
        EXPECT_EQ(fs::exists(image() / "TIF"), !c.cleared);
        if (!c.cleared) {
            EXPECT_NE(err.find("clear image cache refused for:" + c.location), std::string::npos) << err;
            // No deletion may even be attempted, which the files on disk alone would not show.
            EXPECT_EQ(err.find("deleteFolderAtPath"), std::string::npos) << err;
        }
    }
    // A folder beside the cache whose name begins like it is not below it.
    fs::create_directories(scratch / "cache2");
    // The two strings join to ".../cache2", which a plain prefix comparison with ".../cache" would
    // let through.
    EXPECT_FALSE(staysBelow(cache.string(), "2"));
    // With no cache folder set, even a well-formed location is refused.
    EXPECT_FALSE(staysBelow("", kLocation));
}

TEST_F(ImageCacheClearing, OnlyTheRenderedResultsGoWhenOnlyTheRenderingChanged)
{
    select(img);
    ::testing::internal::CaptureStderr();
    // The image is selected here too, yet it keeps its set-up, unlike after clearImageCache.
    viewer->clearImageCacheOnlyRendered(kLocation);
    ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(fs::exists(image() / "rendered"));
    for (const char* name : {"TIF/0_0.tif", "TIF_cmyk/0_0.tif", "ImageProperties.xml", "icon.jpg"})
        EXPECT_TRUE(fs::exists(image() / name)) << name;
    EXPECT_TRUE(fs::exists(cache / "Spots"));
    EXPECT_FALSE(img->needsSetup());
}
