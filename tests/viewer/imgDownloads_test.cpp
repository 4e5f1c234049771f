// The image item's downloads and its rewriting of "ImageProperties.xml": attribute edits,
// the ".org" backup, RGB ⇄ CMYK, the conversion of RGB tiles to CMYK (8 and 16 bits, a
// failed write keeping the tile), and a round trip of the RGB sample against the local
// test proof server through a browser stand-in.
#include "imgDataTestSupport.h"

#include "viewer/core/qorImgData.h"

#include "qor_2D/TIFFInput.h"
#include "qor_2D/TIFFOutput.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>

using namespace imgdata_test;
using lumivane_test::readFile;
namespace fs = std::filesystem;

namespace {

[[maybe_unused]] ::testing::Environment* const gFolders = ::testing::AddGlobalTestEnvironment(new PrivateFolders);

const char* const kRGBDescription =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<IMAGEPROPERTIES WIDTH=\"600\" HEIGHT=\"400\" TILESIZE=\"256\" "
    "SPP=\"3\" BPS=\"8\" ISCMYK=\"0\" CHANNELNAMES=\"\" CHANNELCOLORS=\"\" PROFILENAME=\"Scanner RGB\"/>\n";

// An item whose local folder (and tile folder) is `folder`.
void placeIn(qorImg& item, const fs::path& folder)
{
    item.plainFileFolder = item.tilesFolder = folder.string();
    item.placeholderFolder = folder.string();
    fs::create_directories(folder);
}

std::string attribute(const std::string& text, const char* name) { return getTagValue(text, name); }

} // namespace

TEST(ImageItemDownloads, AttributeEdits)
{
    const std::string text = "<IMAGEPROPERTIES WIDTH=\"600\" SPP=\"3\" ISCMYK=\"0\" NAME=\"a/b\"/>";
    struct {
        const char* name;
        const char* value;
        const char* read;
        std::string replaced;
    } cases[] = {
        {"SPP", "4", "3", "<IMAGEPROPERTIES WIDTH=\"600\" SPP=\"4\" ISCMYK=\"0\" NAME=\"a/b\"/>"},
        {"ISCMYK", "1", "0", "<IMAGEPROPERTIES WIDTH=\"600\" SPP=\"3\" ISCMYK=\"1\" NAME=\"a/b\"/>"},
        {"NAME", "", "a/b", "<IMAGEPROPERTIES WIDTH=\"600\" SPP=\"3\" ISCMYK=\"0\" NAME=\"\"/>"},
        {"HEIGHT", "9", "", text},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(getTagValue(text, c.name), c.read);
        EXPECT_EQ(replaceTagValue(text, c.name, c.value), c.replaced);
    }
    // Without a closing quote nothing is read or replaced.
    EXPECT_EQ(getTagValue("<X SPP=\"3/>", "SPP"), "");
    EXPECT_EQ(replaceTagValue("<X SPP=\"3/>", "SPP", "4"), "<X SPP=\"3/>");
    EXPECT_EQ(getTagValue("<X SPP=", "SPP"), "");
    // A plain substring match: the first attribute ending in the name wins.
    EXPECT_EQ(getTagValue("<X CSPP=\"1\" SPP=\"3\"/>", "SPP"), "1");

    // Every "/" but those of the closing "/>" (the last five characters) becomes "_".
    EXPECT_EQ(slashesToUnderscores("<X NAME=\"a/b\" W=\"1\"/>"), "<X NAME=\"a_b\" W=\"1\"/>");
    EXPECT_EQ(slashesToUnderscores("a/bc/>\n"), "a_bc/>\n");
    EXPECT_EQ(slashesToUnderscores("a/b/>\n"), "a/b/>\n") << "the slash is one of the last five characters";
    EXPECT_EQ(slashesToUnderscores("//>//"), "//>//");
}

// The description rewrites, with the first version kept as ".org".
TEST(ImageItemDownloads, DescriptionRewritesKeepTheFirstDownload)
{
    struct Case {
        const char* what;
        std::string original;
        bool toCMYK;
        const char* spp;
        const char* iscmyk;
        bool changed;
    } cases[] = {
        {"RGB to CMYK", kRGBDescription, true, "4", "1", true},
        {"already four samples", replaceTagValue(kRGBDescription, "SPP", "4"), true, "4", "0", false},
        {"CMYK back to RGB", replaceTagValue(replaceTagValue(kRGBDescription, "SPP", "4"), "ISCMYK", "1"), false, "3",
         "0", true},
        {"already RGB", kRGBDescription, false, "3", "0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lumivane_test::TempDir dir;
        TestImg item;
        RecordingProvider provider;
        item.mProvider = &provider;
        placeIn(item, dir.path());
        const std::string path = item.imagePropertiesPath();
        dir.write("ImageProperties.xml", c.original);
        // Tiles of both kinds are there; the rewrite drops those of the mode it switches to.
        dir.write("TIF/a.tif", "rgb");
        dir.write("TIF_cmyk/a.tif", "cmyk");
        item.appendTileToDownload(item.tilesFolder + "/TIF/b.tif");
        if (c.toCMYK)
            item.changeDownloadedImageProperties2CMYK(path, true);
        else
            item.changeDownloadedImageProperties2RGB(path, true);
        const std::string now = readFile(path);
        EXPECT_EQ(attribute(now, "SPP"), c.spp);
        EXPECT_EQ(attribute(now, "ISCMYK"), c.iscmyk);
        EXPECT_EQ(now == c.original, !c.changed);
        EXPECT_EQ(item.mTIFFFolderName, c.toCMYK ? "/TIF_cmyk" : "/TIF");
        EXPECT_EQ(item.countTilesDownloading(), 0u) << "pending downloads are dropped";
        EXPECT_FALSE(fs::exists(dir.path() / (c.toCMYK ? "TIF_cmyk" : "TIF")));
        EXPECT_TRUE(fs::exists(dir.path() / (c.toCMYK ? "TIF" : "TIF_cmyk")));
        EXPECT_EQ(provider.samples, c.toCMYK ? 4 : 3);
        EXPECT_EQ(provider.cmykData, c.toCMYK);
        EXPECT_EQ(provider.folderName, item.mTIFFFolderName);
        const std::vector<std::string> names = c.toCMYK ? std::vector<std::string>{"Cyan", "Magenta", "Yellow", "Black"}
                                                        : std::vector<std::string>{"Red", "Green", "Blue"};
        EXPECT_EQ(provider.names, names);
        ASSERT_EQ(item.viewNames.size(), 1u);
        EXPECT_EQ(item.viewNames[0], names);
        // Only the CMYK rewrite makes the backup, and never replaces one.
        EXPECT_EQ(fs::exists(path + ".org"), c.toCMYK);
        if (c.toCMYK) {
            EXPECT_EQ(readFile(path + ".org"), c.original);
            item.changeDownloadedImageProperties2RGB(path, false);
            item.changeDownloadedImageProperties2CMYK(path, false);
            EXPECT_EQ(readFile(path + ".org"), c.original);
        }
        item.mProvider = nullptr;
    }

    // The CMYK values in full; attributes are replaced, never added.
    lumivane_test::TempDir dir;
    TestImg item;
    placeIn(item, dir.path());
    dir.write("ImageProperties.xml", "<IMAGEPROPERTIES SPP=\"3\" ISCMYK=\"0\" CHANNELCOLORS=\"\"/>");
    item.changeDownloadedImageProperties2CMYK(item.imagePropertiesPath(), true);
    EXPECT_EQ(readFile(item.imagePropertiesPath()),
              "<IMAGEPROPERTIES SPP=\"4\" ISCMYK=\"1\" CHANNELCOLORS=\"cmyk(100(comma)0(comma)0(comma)0),"
              "cmyk(0(comma)100(comma)0(comma)0),cmyk(0(comma)0(comma)100(comma)0),"
              "cmyk(0(comma)0(comma)0(comma)100)\"/>");
    EXPECT_TRUE(item.isRGBOriginally()) << "the backup still says SPP 3";
    item.changeDownloadedImageProperties2RGB(item.imagePropertiesPath(), true);
    EXPECT_EQ(readFile(item.imagePropertiesPath()), "<IMAGEPROPERTIES SPP=\"3\" ISCMYK=\"0\" CHANNELCOLORS=\"\"/>");
}

TEST(ImageItemDownloads, ADownloadedDescription)
{
    lumivane_test::TempDir dir;
    TestImg item;
    placeIn(item, dir.path());
    const std::string path = item.imagePropertiesPath();

    item.imagePropertiesDownloaded(path); // nothing there: only the red log line
    EXPECT_FALSE(item.mPropertiesFetched);

    const std::string served = replaceTagValue(kRGBDescription, "PROFILENAME", "Scans/2026/RGB");
    dir.write("ImageProperties.xml", served);
    item.mTIFFFolderName = "/TIF_cmyk";
    item.imagePropertiesDownloaded(path);
    EXPECT_TRUE(item.mPropertiesFetched);
    EXPECT_EQ(item.mTIFFFolderName, "/TIF");
    EXPECT_EQ(attribute(readFile(path), "PROFILENAME"), "Scans_2026_RGB");
    EXPECT_EQ(readFile(path + ".org"), slashesToUnderscores(served));
    EXPECT_TRUE(item.isRGBOriginally());

    // A CMYK source over an RGB scan profile: the description says CMYK at once.
    item.mSourceColorSpace = 4;
    item.mScanColorSpace = 2;
    item.imagePropertiesDownloaded(path);
    EXPECT_EQ(attribute(readFile(path), "SPP"), "4");
    EXPECT_EQ(item.mTIFFFolderName, "/TIF_cmyk");
    // A source of another class converts tiles but leaves the fresh description alone.
    dir.write("ImageProperties.xml", served);
    item.mSourceColorSpace = 5;
    item.imagePropertiesDownloaded(path);
    EXPECT_EQ(attribute(readFile(path), "SPP"), "3");

    TestImg none;
    placeIn(none, dir.path() / "empty");
    EXPECT_FALSE(none.isRGBOriginally());
}

// Each RGB tile that arrives becomes a CMYK tile through the scan-to-source transform, at
// its own bit depth, written whole or not at all.
TEST(ImageItemDownloads, RGBTilesBecomeCMYK)
{
    lumivane_test::TempDir dir;
    TestImg item;
    item.mScanProfilePath = kGhostscriptRGB;
    item.mSourceProfilePath = kGhostscriptCMYK;
    item.identifyScanProfileColorSpace();
    item.identifySourceProfileColorSpace();
    ASSERT_EQ(item.mScanColorSpace, 2);
    ASSERT_EQ(item.mSourceColorSpace, 4);
    item.makeRGB2CMYKTileTransform();
    ASSERT_NE(item.mRGB2CMYKTransform, nullptr);

    // The same conversion straight through Little CMS, 16 bits in and out.
    cmsHPROFILE rgbProfile = cmsOpenProfileFromFile(kGhostscriptRGB, "r");
    cmsHPROFILE cmykProfile = cmsOpenProfileFromFile(kGhostscriptCMYK, "r");
    cmsHTRANSFORM reference =
        cmsCreateTransform(rgbProfile, TYPE_RGB_16, cmykProfile, TYPE_CMYK_16, INTENT_ABSOLUTE_COLORIMETRIC, 0);
    ASSERT_NE(reference, nullptr);

    const uint16_t colours[][3] = {{0, 65535, 65535}, {65535, 0, 65535},    {65535, 65535, 0},
                                   {0, 0, 0},         {40000, 20000, 5000}, {65535, 65535, 65535}};
    constexpr int kWidth = 6, kHeight = 3;
    for (uint32_t bits : {8u, 16u}) {
        SCOPED_TRACE(bits);
        Bitmap rgb;
        rgb.setData(kWidth, kHeight, 3, bits, nullptr, true);
        rgb.colorType = Bitmap::kColorRGB;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                for (int c = 0; c < 3; ++c) {
                    const uint16_t v = colours[x][c];
                    uint8_t* row = rgb.data + size_t(y) * size_t(rgb.rowBytes);
                    if (bits == 8)
                        row[x * 3 + c] = uint8_t(v >> 8);
                    else
                        reinterpret_cast<uint16_t*>(row)[x * 3 + c] = v;
                }
        const std::string path = (dir.path() / ("tile" + std::to_string(bits) + ".tif")).string();
        ASSERT_TRUE(TIFFOutput(path).writeBitmapToFile(rgb, 1, 150.0f, false));

        ASSERT_TRUE(item.convertRGBTileCMYK(path));
        std::shared_ptr<Bitmap> cmyk = TIFFInput(path).newBitmap();
        ASSERT_TRUE(cmyk);
        EXPECT_EQ(cmyk->samplesPerPixel, 4);
        EXPECT_EQ(cmyk->bitsPerSample, bits);
        for (int x = 0; x < kWidth; ++x) {
            uint16_t in[3], expected[4];
            for (int c = 0; c < 3; ++c)
                in[c] = bits == 8 ? uint16_t((colours[x][c] >> 8) * 257) : colours[x][c];
            cmsDoTransform(reference, in, expected, 1);
            const uint8_t* row = cmyk->data + size_t(kHeight - 1) * size_t(cmyk->rowBytes);
            for (int c = 0; c < 4; ++c) {
                const int got = bits == 8 ? row[x * 4 + c] : reinterpret_cast<const uint16_t*>(row)[x * 4 + c];
                const int want = bits == 8 ? expected[c] / 257 : expected[c];
                EXPECT_NEAR(got, want, bits == 8 ? 1 : 257) << "pixel " << x << " ink " << c;
            }
        }
        if (bits == 16) {
            // 16-bit samples keep their precision: neighbours one 8-bit step apart differ.
            std::set<uint16_t> cyan;
            for (int x = 0; x < kWidth; ++x)
                cyan.insert(reinterpret_cast<const uint16_t*>(cmyk->data)[x * 4]);
            EXPECT_TRUE(std::any_of(cyan.begin(), cyan.end(), [](uint16_t v) { return v % 257 != 0; }));
        }
        // A tile that is CMYK already is left as it is.
        const std::string converted = readFile(path);
        EXPECT_FALSE(item.convertRGBTileCMYK(path));
        EXPECT_EQ(readFile(path), converted);
    }

    // A write that cannot finish leaves the RGB tile in place.
    Bitmap rgb;
    rgb.setData(4, 4, 3, 8, nullptr, true);
    rgb.colorType = Bitmap::kColorRGB;
    std::memset(rgb.data, 0x80, size_t(rgb.rowBytes) * 4);
    const std::string path = (dir.path() / "blocked.tif").string();
    ASSERT_TRUE(TIFFOutput(path).writeBitmapToFile(rgb, 1, 72.0f, false));
    const std::string before = readFile(path);
    fs::create_directories(path + ".progress"); // the writer's temporary file cannot be made
    EXPECT_FALSE(item.convertRGBTileCMYK(path));
    EXPECT_EQ(readFile(path), before);

    // Without the transform nothing is converted.
    item.mSourceProfilePath = kGhostscriptRGB;
    item.identifySourceProfileColorSpace();
    item.makeRGB2CMYKTileTransform();
    EXPECT_EQ(item.mRGB2CMYKTransform, nullptr);
    fs::remove(path + ".progress");
    EXPECT_FALSE(item.convertRGBTileCMYK(path));

    cmsDeleteTransform(reference);
    cmsCloseProfile(rgbProfile);
    cmsCloseProfile(cmykProfile);
}

TEST(ImageItemDownloads, ScanToCMYKStatus)
{
    struct Case {
        const char* what;
        const char* original; // SPP of the backup
        const char* scan;
        const char* source;
        bool result, scanChoice, rewrittenToCMYK;
    } cases[] = {
        {"RGB image, RGB scan, CMYK source", "3", kGhostscriptRGB, kGhostscriptCMYK, false, true, true},
        {"RGB image, no scan profile", "3", "", kGhostscriptCMYK, true, true, false},
        {"RGB image, RGB source", "3", kGhostscriptRGB, kGhostscriptRGB, false, false, false},
        {"CMYK image", "4", kGhostscriptRGB, kGhostscriptCMYK, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lumivane_test::TempDir dir;
        TestImg item;
        placeIn(item, dir.path());
        dir.write("ImageProperties.xml", replaceTagValue(kRGBDescription, "SPP", c.original));
        item.backupOriginalImageProperties();
        item.mScanProfilePath = c.scan;
        item.mSourceProfilePath = c.source;
        bool scanChoice = !c.scanChoice, scanProblem = !c.result;
        EXPECT_EQ(item.checkScan2CMYKStatus(scanChoice, scanProblem, true), c.result);
        EXPECT_EQ(scanChoice, c.scanChoice);
        EXPECT_EQ(scanProblem, c.result);
        // The item keeps what it found, for the info panel built when it is selected again.
        EXPECT_EQ(item.mScanChoiceOffered, c.scanChoice);
        EXPECT_EQ(item.mScanProfileMissing, c.result);
        EXPECT_EQ(attribute(readFile(item.imagePropertiesPath()), "SPP"), c.rewrittenToCMYK ? "4" : c.original);
        EXPECT_EQ(item.mRGB2CMYKTransform != nullptr, c.rewrittenToCMYK);
    }
    TestImg unset;
    bool a = true, b = true;
    unset.mScanChoiceOffered = unset.mScanProfileMissing = true;
    EXPECT_FALSE(unset.checkScan2CMYKStatus(a, b, false));
    EXPECT_FALSE(unset.mScanChoiceOffered);
    EXPECT_FALSE(unset.mScanProfileMissing);
}

// Requests: one browser download per key in flight, tiles always from "/TIF".
TEST(ImageItemDownloads, RequestsAreSentOnce)
{
    BrowserStandIn browser;
    ItemInLayout in;
    TestImg& item = *in.item;
    lumivane_test::TempDir dir;
    placeIn(item, dir.path());
    item.baseURL = "https://proofs.example/ProofImages/101/a.tiles";
    item.mTIFFFolderName = "/TIF_cmyk";
    const std::string tile = item.tilesFolder + "/TIF_cmyk/L00_Q0_Y00000_X00000.tif";
    item.appendTileToDownload(tile);
    item.appendTileToDownload(tile);
    item.appendFileToDownload(item.baseURL + "/SpotDefinitions.CIE");
    item.appendFileToDownload(item.baseURL + "/SpotDefinitions.CIE");
    item.appendProfileToDownload("https://proofs.example/Profiles/1.icc");
    item.appendProfileToDownload("https://proofs.example/Profiles/1.icc");
    ASSERT_EQ(browser.starts.size(), 3u);
    EXPECT_EQ(browser.starts[0].second, item.baseURL + "/TIF/L00_Q0_Y00000_X00000.tif");
    EXPECT_EQ(browser.starts[1].second, item.baseURL + "/SpotDefinitions.CIE");
    EXPECT_EQ(browser.starts[2].second, "https://proofs.example/Profiles/1.icc");
    EXPECT_TRUE(item.pending(tile));
    EXPECT_TRUE(item.pending(item.plainFileFolder + "/SpotDefinitions.CIE"));
    for (const auto& [id, url] : browser.starts) {
        qorBrowserDownloadObject* object = downloader().findObjectById(id);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->imageItem.lock(), in.item);
        EXPECT_EQ(object->layout.lock(), in.layout);
        EXPECT_EQ(object->family, "layout");
    }

    // An item no longer in the layout gets nothing: the completion is not routed.
    in.layout->mImages.clear();
    qorBrowserDownloadObject* object = downloader().findObjectById(browser.starts[1].first);
    EXPECT_FALSE(routeLayoutDownload(*object, object->URL, dir.write("got", "x").string(), true));
    EXPECT_TRUE(item.pending(item.plainFileFolder + "/SpotDefinitions.CIE"));
}

// A tile that comes but cannot be kept in the tile folder is told as what it is, once until
// a tile is kept again: a full disk (here a file size limit) as a full disk, another cause
// by its name, both with the folder; never as a tile the server sent unreadable.
TEST(ImageItemDownloads, ATileThatCannotBeKeptIsToldWithItsCauseAndFolder)
{
    const struct Case {
        const char* name;
        bool sizeLimit;     // the process may write no file past 16 KB
        bool folderIsAFile; // a file stands where the tile folder goes
        const char* told;
    } cases[] = {
        {"full disk", true, false, "The disk is full: tiles of \"a.tiles\" cannot be kept in "},
        {"folder not writable", false, true, "Tiles of \"a.tiles\" cannot be kept in "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lumivane_test::TempDir dir;
        ItemInLayout in;
        TestImg& item = *in.item;
        placeIn(item, dir.path() / "cache");
        item.baseURL = "https://proofs.example/ProofImages/101/a.tiles";
        const std::string folder = item.tilesFolder + item.TIFFfolderName();
        if (c.folderIsAFile)
            dir.write("cache" + item.TIFFfolderName(), "in the way");
        const std::string url = item.baseURL + "/TIF/L00_Q0_Y00000_X00000.tif";
        const std::string tile = folder + "/L00_Q0_Y00000_X00000.tif";
        const std::string got = dir.write("got.bin", std::string(64 * 1024, 'x')).string();
        const int expectedError = c.sizeLimit ? EFBIG : ENOTDIR;
        const std::string told = c.told + folder + " (" + std::strerror(expectedError) + ")";

        auto deliverTwice = [&] {
            testing::internal::CaptureStderr();
            {
                std::unique_ptr<lumivane_test::FileSizeLimit> limit;
                if (c.sizeLimit)
                    limit = std::make_unique<lumivane_test::FileSizeLimit>(16 * 1024);
                for (int i = 0; i < 2; ++i) {
                    item.tileDownloaded(url, got, true);
                    EXPECT_EQ(item.lastTileStoreError(), expectedError);
                }
            }
            return testing::internal::GetCapturedStderr();
        };
        std::string errors = deliverTwice();
        EXPECT_FALSE(fs::exists(tile));
        size_t times = 0;
        for (size_t at = errors.find(told); at != std::string::npos; at = errors.find(told, at + 1))
            ++times;
        EXPECT_EQ(times, 1u) << errors;
        EXPECT_EQ(errors.find("could not be read"), std::string::npos) << errors;

        // Kept again once there is room: the next failure is told again.
        if (c.folderIsAFile) {
            fs::remove(folder);
        }
        item.tileDownloaded(url, got, true);
        EXPECT_EQ(item.lastTileStoreError(), 0);
        EXPECT_TRUE(fs::exists(tile));
        if (c.folderIsAFile) {
            fs::remove_all(folder);
            dir.write("cache" + item.TIFFfolderName(), "in the way");
        }
        errors = deliverTwice();
        EXPECT_NE(errors.find(told), std::string::npos) << errors;
    }
}

// The RGB sample against the test proof server: its description arrives and is kept as
// ".org", the profiles are fetched once each, the description becomes CMYK, a tile
// requested twice is fetched once and stored with four samples, a profile the server
// lacks lets the set-up go on, and going back to the RGB source restores RGB.
TEST(ImageItemDownloads, RoundTripAgainstTheTestProofServer)
{
    TestProofServer server;
    ASSERT_TRUE(server.available());
    BrowserStandIn browser;
    lumivane_test::TempDir dir;
    const std::string scratch = (dir.path() / "browser").string();
    fs::create_directories(scratch);
    ItemInLayout in;
    TestImg& item = *in.item;
    placeIn(item, dir.path() / "cache");
    item.baseURL = server.url() + "/ProofImages/101/sample_rgb.tiles";
    item.setProofImageId(2002);
    item.params = std::make_shared<qorViewerParams>();
    item.params->server = server.url();
    for (auto [id, name] : {std::pair{1, "Ghostscript default CMYK"}, std::pair{2, "Ghostscript default RGB"}}) {
        auto profile = std::make_shared<qorProfile>();
        profile->profileID = id;
        profile->name = name;
        item.params->profiles.push_back(profile);
    }
    auto image = std::make_shared<qorProofImage>(nullptr);
    image->proofImageID = 2002;
    image->customProfID = 2; // the RGB profile the tiles are in
    image->outputIntent = "n/a";
    item.params->images.push_back(image);
    item.mSourceProfileURL = server.url() + "/Profiles/1.icc";

    // The description: requested, fetched, backed up.
    const std::string properties = item.imagePropertiesPath();
    EXPECT_TRUE(checkSpecialFileDownload(in.item, item.baseURL + "/ImageProperties.xml", properties, "", false));
    EXPECT_EQ(browser.deliverAll(server, scratch), 1u);
    EXPECT_TRUE(item.mPropertiesFetched);
    EXPECT_EQ(attribute(readFile(properties + ".org"), "SPP"), "3");
    // Already local: no request, the completion runs at once.
    item.mPropertiesFetched = false;
    EXPECT_FALSE(checkSpecialFileDownload(in.item, item.baseURL + "/ImageProperties.xml", properties, "", false));
    EXPECT_TRUE(item.mPropertiesFetched);
    EXPECT_EQ(browser.starts.size(), 1u);

    // Profiles: each asked for once, the step repeating until both are local.
    int steps = 0;
    while (!item.setupProviderAndImage_setupDownloadProfiles() && steps < 10) {
        item.setupProviderAndImage_setupDownloadProfiles(); // a second frame before the answer
        browser.deliverAll(server, scratch);
        ++steps;
    }
    EXPECT_EQ(steps, 2);
    ASSERT_EQ(browser.starts.size(), 3u);
    EXPECT_EQ(browser.starts[1].second, server.url() + "/Profiles/2.icc");
    EXPECT_EQ(browser.starts[2].second, server.url() + "/Profiles/1.icc");
    EXPECT_TRUE(readFile(item.mScanProfilePath) == readFile(kGhostscriptRGB));
    EXPECT_TRUE(readFile(item.mSourceProfilePath) == readFile(kGhostscriptCMYK));

    RecordingProvider provider;
    item.mProvider = &provider;
    bool scanChoice = false, scanProblem = true;
    EXPECT_FALSE(item.checkScan2CMYKStatus(scanChoice, scanProblem, true));
    EXPECT_TRUE(scanChoice);
    EXPECT_FALSE(scanProblem);
    EXPECT_EQ(attribute(readFile(properties), "SPP"), "4");
    EXPECT_EQ(attribute(readFile(properties), "ISCMYK"), "1");
    EXPECT_TRUE(item.isRGBOriginally());

    // A tile asked for twice is fetched once, from "/TIF", and kept in "/TIF_cmyk" as CMYK.
    const std::string tile = item.tilesFolder + "/TIF_cmyk/L00_Q0_Y00000_X00000.tif";
    item.appendTileToDownload(tile);
    item.appendTileToDownload(tile);
    EXPECT_EQ(browser.deliverAll(server, scratch), 1u);
    EXPECT_FALSE(item.pending(tile));
    std::shared_ptr<Bitmap> stored = TIFFInput(tile).newBitmap();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->samplesPerPixel, 4);
    EXPECT_EQ(stored->colorType, uint32_t(Bitmap::kColorCMYK));
    size_t tileRequests = 0;
    for (const std::string& line : server.requests())
        tileRequests += line.find("/sample_rgb.tiles/TIF/L00_Q0_Y00000_X00000.tif") != std::string::npos;
    EXPECT_EQ(tileRequests, 1u);

    // A simulation profile the server lacks: one alert, and the set-up goes on without it.
    item.mSimulationProfileURL = server.url() + "/Profiles/99.icc";
    EXPECT_FALSE(item.setupProviderAndImage_setupDownloadProfiles());
    browser.deliverAll(server, scratch);
    EXPECT_TRUE(item.mMissingProfileAlertShown);
    EXPECT_TRUE(item.setupProviderAndImage_setupDownloadProfiles());
    EXPECT_EQ(item.mSimulationProfilePath, "");
    EXPECT_EQ(std::count_if(browser.starts.begin(), browser.starts.end(),
                            [&](const auto& s) { return s.second == item.mSimulationProfileURL; }),
              1);

    // Back to the RGB profile as source: RGB again, the RGB tiles fetched anew.
    fs::create_directories(item.tilesFolder + "/TIF");
    item.mSourceProfilePath = item.mScanProfilePath;
    EXPECT_FALSE(item.checkScan2CMYKStatus(scanChoice, scanProblem, true));
    EXPECT_FALSE(scanChoice);
    EXPECT_EQ(attribute(readFile(properties), "SPP"), "3");
    EXPECT_EQ(item.mTIFFFolderName, "/TIF");
    EXPECT_FALSE(fs::exists(item.tilesFolder + "/TIF"));
    EXPECT_EQ(provider.samples, 3);
    EXPECT_EQ(provider.names, (std::vector<std::string>{"Red", "Green", "Blue"}));
}
