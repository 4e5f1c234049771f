// A whole print job on the viewer, from the tool bar's action to the opened report: the
// dialog opened by "openPrintDialog()", PRINT pressed, and the main loop's passes run until
// the report is opened. Two pages of the test proof server's sample folder are rendered
// into JPEG pictures beside "print.html". The pages name the sample's source profile and
// the relative colorimetric intent, as the test proof server's proofs do: their flat patches
// must match Little CMS's conversion of their CMYK through that profile into the display
// profile the renderer converts for. The desktop's opener is a recording stand-in first in
// PATH; the viewer draws into an offscreen EGL context.
#include "viewer/imgFixture.h"

#include "app/qorViewerRun.h"
#include "foundation/HandyServices.h"
#include "foundation/MiscServices.h"
#include "qor_2D/Bitmap.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qor_uitext.h"
#include "qor_viewer/QORImageProvider.h"
#include "server/downloadHandler.h"
#include "server/qorProofImage.h"
#include "support/colourOracle.h"
#include "support/testSupport.h"
#include "support/waitUntil.h"
#include "viewer/core/qorViewer.h"
#include "viewer/printing/qorPrintingState.h"

#include <GL/gl.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <climits>
#include <array>
#include <set>
#include <cstring>
#include <sstream>

using namespace imgtest;
namespace fs = std::filesystem;

namespace {

// The sample's patch row at full size: CMYK and position (x, y, width, height).
struct Patch {
    uint8_t cmyk[4];
    int x, y, width, height;
};
const Patch kPatches[] = {
    {{255, 0, 0, 0}, 10, 310, 76, 80},  {{0, 255, 0, 0}, 94, 310, 76, 80},      {{0, 0, 255, 0}, 178, 310, 76, 80},
    {{0, 0, 0, 255}, 262, 310, 76, 80}, {{102, 102, 102, 0}, 346, 310, 76, 80}, {{51, 153, 204, 0}, 430, 310, 76, 80},
    {{0, 0, 0, 0}, 514, 310, 76, 80},
};

// The proofs' server, whose source profile 1 is found among the downloaded profiles before
// the print starts (nothing is requested from it).
const std::string kServer = "https://proofs.example.test";
// The intent the test proof server's proofs name ("Relative Colorimetric").
constexpr int kProofIntent = 1;

// The print image item, which keeps, when it is released, what its renderer converted with:
// the source profile, the intent and the colour engine of the display.
struct RecordingImg : qorImg {
    using qorImg::qorImg;
    void term() override
    {
        if (TileRenderer* renderer = getRenderer()) {
            renderedFrom = renderer->mProfilePath;
            displayEngine = renderer->mSpotColor;
        }
        intent = mRenderingIntent;
        qorImg::term();
    }
    std::string renderedFrom;
    int intent = -1;
    const SpotColor* displayEngine = nullptr;
};

// The renderers a print is checked with: the one the viewer chooses, and the CPU renderer
// forced by the marker file "CPU.txt" in the shared-support folder.
struct RendererCase {
    const char* name;
    bool forceCPU;
};
void PrintTo(const RendererCase& c, std::ostream* out) { *out << c.name; }
const RendererCase kRendererCases[] = {{"ChosenRenderer", false}, {"CPURenderer", true}};

class PrintChain : public ImgFixture, public ::testing::WithParamInterface<RendererCase> {
protected:
    void SetUp() override
    {
        ImgFixture::SetUp();
        savedNoShaders = TileRenderer::sForceNoShaders;
        if (GetParam().forceCPU) {
            marker = commonFolders::getSharedSupportPath("CPU.txt", true);
            std::ofstream(marker) << "1";
        }
        fs::create_directories(bin.path());
        std::ofstream(bin.path() / "xdg-open")
            << "#!/bin/sh\nprintf '%s\\t%s\\n' \"$#\" \"$1\" >> '" << (bin.path() / "opened.txt").string() << "'\n";
        fs::permissions(bin.path() / "xdg-open", fs::perms::owner_all);
        const char* path = getenv("PATH");
        savedPath = path ? path : "/usr/bin:/bin";
        setenv("PATH", (bin.str() + ":" + savedPath).c_str(), 1);

        viewer = viewertest::openViewer("printChain", viewerInstance, {0, 0, 600, 1000});
        ASSERT_TRUE(viewer);
        ASSERT_NO_FATAL_FAILURE(viewertest::enableOverlay(*viewer, &uiObjectAction4Viewer_Callback));
        master = viewer->layerMaster();
        viewertest::overlayOverView(*viewer, *master, 1000, 600);
        viewer->mConnectResourcesPath = resourcesFolder();
        viewer->setHandle(1);
        fs::copy(sampleRoot() / "ProofImages/101/sample_cmyk.tiles", pages.path() / "second_page.tiles",
                 fs::copy_options::recursive);
        // The sample's source profile, where its download from the proofs' server is kept.
        sourceProfile = sampleRoot() / "Profiles/1.icc";
        const fs::path kept = localProfilePathFor(kServer + "/Profiles/1.icc", true);
        ASSERT_FALSE(kept.empty());
        fs::create_directories(kept.parent_path());
        fs::copy_file(sourceProfile, kept, fs::copy_options::overwrite_existing);
        auto params = std::make_shared<qorViewerParams>();
        params->username = "pat";
        params->server = kServer;
        for (int page = 1; page <= 2; ++page) {
            auto image = std::make_shared<qorProofImage>(nullptr);
            image->proofImageID = 2000 + page;
            image->parentFileID = 4001;
            image->pageNumber = page;
            image->name = "sample page " + std::to_string(page);
            image->width = 600;
            image->height = 400;
            image->srcProfID = 1;
            image->renderingIntent = kProofIntent;
            // Two pages, two locations: one picture each.
            const fs::path folder =
                page == 1 ? sampleRoot() / "ProofImages/101/sample_cmyk.tiles" : pages.path() / "second_page.tiles";
            image->imageLocation = "file://" + folder.string();
            params->images.push_back(image);
        }
        viewer->mViewerParams = params;
        viewer->mCurrentProofImage = params->images.front();
        savedMake = qorPrintingState::sMakePrintImg;
        qorPrintingState::sMakePrintImg = [this](std::weak_ptr<qorImagesLayout> layout) {
            auto img = std::make_shared<RecordingImg>(std::move(layout));
            made.push_back(img);
            return img;
        };
    }
    void TearDown() override
    {
        qorPrintingState::sMakePrintImg = savedMake;
        setenv("PATH", savedPath.c_str(), 1);
        master.reset();
        if (viewer)
            viewer->term();
        viewer.reset();
        qorViewerInstance::deleteInstanceById("printChain");
        ImgFixture::TearDown();
        if (!marker.empty())
            fs::remove(marker);
        TileRenderer::sForceCPU = false;
        TileRenderer::sForceNoShaders = savedNoShaders;
    }

    // The tool bar's print dialog opened and its PRINT pressed: the job is queued for the main
    // loop's passes.
    void pressPrint()
    {
        master->addDelayedAction("openPrintDialog()");
        master->performDelayedActionsMainThread();
        ASSERT_TRUE(viewer->findGroup("printDialog"));
        master->addDelayedAction("printJob()");
    }

    // A note on the first page whose markup is one rectangle (left, top, right, bottom).
    void addRectNote(int32_t id, int32_t parent, const std::string& text, const std::array<int, 4>& box,
                     const std::string& colour)
    {
        auto first = viewer->mViewerParams->images.front();
        auto note = std::make_shared<qorProofNote>();
        note->NoteID = id;
        note->ParentNoteID = parent;
        note->ObjectID = first->proofImageID;
        note->Username = "pat";
        note->markupXML = "<markup><text>" + text + "</text><shape type=\"rect\" left=\"" + std::to_string(box[0]) +
                          "\" top=\"" + std::to_string(box[1]) + "\" right=\"" + std::to_string(box[2]) +
                          "\" bottom=\"" + std::to_string(box[3]) + "\" color=\"" + colour + "\"/></markup>";
        first->addNote(note);
    }

    // The first page printed on A4 with its markups, at the higher quality, through the
    // dialog's PRINT; its written picture read back (RGB, 8 bits).
    void printFirstPageWithMarkups(Bitmap& pixels)
    {
        auto first = viewer->mViewerParams->images.front();
        auto& options = viewer->mPrinting->mPrintOptions;
        options.mAllPages = false;
        options.mPageFrom = options.mPageTo = 1;
        options.mShowMarkups = true;
        options.mPaper = "210:297";
        options.mFasterPrinting = false;
        ASSERT_NO_FATAL_FAILURE(pressPrint());
        ASSERT_TRUE(lumivane_test::waitUntil(
            [&] {
                if (!opened().empty())
                    return true;
                master->performDelayedActionsMainThread();
                viewer->makeCurrentContextGL();
                return !opened().empty();
            },
            std::chrono::seconds(120)));

        const fs::path picture =
            fs::path(qorViewer::printFolder()) / (MiscServices::getMD5DigestFor(first->imageLocation, false) + ".jpg");
        std::unique_ptr<QORImageProvider> jpeg(QORImageProvider::newBestProviderForFile(picture.string()));
        ASSERT_TRUE(jpeg && jpeg->initWithContentsOfFile(picture.string(), 0, 0)) << picture;
        ASSERT_EQ(jpeg->imageWidth(), 600);
        pixels.setData(jpeg->imageWidth(), jpeg->imageHeight(), jpeg->spp(), 8, nullptr, true);
        ASSERT_TRUE(jpeg->readDataForImageInto(pixels, 0, uint32_t(jpeg->imageHeight())));
        ASSERT_EQ(pixels.samplesPerPixel, 3);
    }

    std::vector<std::string> opened() const
    {
        std::vector<std::string> lines;
        std::istringstream in(lumivane_test::readFile(bin.path() / "opened.txt"));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    lumivane_test::TempDir bin, pages;
    // The print image items, kept to read which profile and intent they rendered with.
    std::vector<std::shared_ptr<RecordingImg>> made;
    fs::path sourceProfile;
    std::string marker;
    bool savedNoShaders = false;
    std::string savedPath;
    std::shared_ptr<qorViewerInstance> viewerInstance;
    std::shared_ptr<qorViewer> viewer;
    std::shared_ptr<qorLayerMaster> master;
    std::function<std::shared_ptr<qorImg>(std::weak_ptr<qorImagesLayout>)> savedMake;
};

} // namespace

TEST_P(PrintChain, TheToolBarsPrintRendersEveryPageAndOpensTheReport)
{
    viewer->mPrinting->mPrintOptions.mAllPages = true;
    viewer->mPrinting->mPrintOptions.mPaper = "210:297";
    viewer->mPrinting->mPrintOptions.mFasterPrinting = false;
    ASSERT_NO_FATAL_FAILURE(pressPrint());
    // The main loop's passes, until the report is handed to the opener; meanwhile what each
    // page's thumbnail shows of its rendering, as long as the bar is there.
    std::array<int32_t, 2> progress{-1, -1};
    ASSERT_TRUE(lumivane_test::waitUntil(
        [&] {
            if (!opened().empty())
                return true;
            master->performDelayedActionsMainThread();
            viewer->makeCurrentContextGL();
            for (int32_t page = 0; page < 2; ++page)
                progress[size_t(page)] = std::max(progress[size_t(page)], viewer->thumbProgress(page));
            return !opened().empty();
        },
        // Rendering the pages takes most of a minute in the checked build on a loaded machine.
        std::chrono::seconds(120)))
        << "queued: " << master->queuedActions().size();
    const fs::path folder = qorViewer::printFolder();
    EXPECT_EQ(opened(), std::vector<std::string>{"1\t" + (folder / "print.html").string()});
    EXPECT_FALSE(viewer->findGroup("printDialog"));
    EXPECT_FALSE(viewer->findGroup("printBar"));
    // Every tile of both pages was rendered: each thumbnail showed 100 (the share rendered,
    // not the share that failed).
    EXPECT_EQ(progress, (std::array<int32_t, 2>{100, 100}));
    ASSERT_TRUE(fs::exists(folder / "print.html"));
    const std::string report = lumivane_test::readFile(folder / "print.html");

    // One picture per page, named in the report, showing the sample's flat patches; both
    // pages are the same picture, so they show the same colours.
    std::vector<std::vector<std::array<int, 3>>> pagePatches;
    for (const auto& image : viewer->mViewerParams->images) {
        const std::string digest = MiscServices::getMD5DigestFor(image->imageLocation, false);
        ASSERT_EQ(digest.size(), 32u);
        const fs::path picture = folder / (digest + ".jpg");
        ASSERT_TRUE(fs::exists(picture)) << image->name;
        EXPECT_NE(report.find("src=\"" + digest + ".jpg?"), std::string::npos);
        std::unique_ptr<QORImageProvider> jpeg(QORImageProvider::newBestProviderForFile(picture.string()));
        ASSERT_TRUE(jpeg && jpeg->initWithContentsOfFile(picture.string(), 0, 0));
        // The higher quality's bound for A4 holds the whole 600-pixel sample.
        EXPECT_EQ(jpeg->imageWidth(), 600);
        Bitmap pixels;
        pixels.setData(jpeg->imageWidth(), jpeg->imageHeight(), jpeg->spp(), 8, nullptr, true);
        ASSERT_TRUE(jpeg->readDataForImageInto(pixels, 0, uint32_t(jpeg->imageHeight())));
        ASSERT_EQ(pixels.samplesPerPixel, 3);
        const double scale = double(pixels.width) / 600.0;
        std::vector<std::array<int, 3>> means;
        for (const Patch& p : kPatches) {
            const int cx = int((p.x + p.width / 2) * scale), cy = int((p.y + p.height / 2) * scale);
            int low[3] = {255, 255, 255}, high[3] = {0, 0, 0};
            double sum[3] = {0, 0, 0};
            int n = 0;
            for (int y = cy - 5; y <= cy + 5; ++y)
                for (int x = cx - 5; x <= cx + 5; ++x, ++n)
                    for (int c = 0; c < 3; ++c) {
                        const int v = pixels.data[size_t(y) * size_t(pixels.rowBytes) + size_t(x) * 3 + size_t(c)];
                        sum[c] += v;
                        low[c] = std::min(low[c], v);
                        high[c] = std::max(high[c], v);
                    }
            for (int c = 0; c < 3; ++c)
                EXPECT_LE(high[c] - low[c], 8) << image->name << " patch at " << p.x << " is not flat";
            means.push_back({int(sum[0] / n + 0.5), int(sum[1] / n + 0.5), int(sum[2] / n + 0.5)});
        }
        // Cyan, magenta and yellow show as such, paper lighter than black.
        EXPECT_GT(means[0][2], means[0][0]);
        EXPECT_GT(means[1][0], means[1][1]);
        EXPECT_GT(means[2][1], means[2][2]);
        EXPECT_GT(means[6][0], means[3][0] + 100);
        pagePatches.push_back(means);
    }
    ASSERT_EQ(pagePatches.size(), 2u);
    for (size_t i = 0; i < pagePatches[0].size(); ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(pagePatches[0][i][c], pagePatches[1][i][c], 2) << "patch " << i;

    // Each page was converted from the proof's source profile with its intent, for display 0,
    // whose colour engine the fixture made from its wide-gamut display profile.
    ASSERT_EQ(made.size(), 2u);
    for (const auto& img : made) {
        EXPECT_EQ(lumivane_test::readFile(img->renderedFrom), lumivane_test::readFile(sourceProfile))
            << img->renderedFrom;
        EXPECT_EQ(img->intent, kProofIntent);
        EXPECT_EQ(img->displayEngine, TileRenderer::SpotColorPool.peek(0));
    }
    // The patches against Little CMS's conversion into that display profile, judged in its
    // CIELAB.
    const TempDir displayFolder;
    using Profile = std::unique_ptr<void, decltype(&cmsCloseProfile)>;
    const Profile source(cmsOpenProfileFromFile(sourceProfile.c_str(), "r"), &cmsCloseProfile);
    const Profile display(cmsOpenProfileFromFile(writeDisplayProfile(displayFolder.path()).c_str(), "r"),
                          &cmsCloseProfile);
    ASSERT_TRUE(source && display);
    std::vector<uint8_t> cmyk;
    for (const Patch& p : kPatches)
        cmyk.insert(cmyk.end(), p.cmyk, p.cmyk + 4);
    for (size_t page = 0; page < pagePatches.size(); ++page) {
        std::vector<uint8_t> shown;
        for (const auto& mean : pagePatches[page])
            for (int c = 0; c < 3; ++c)
                shown.push_back(uint8_t(mean[size_t(c)]));
        const std::vector<double> deltas = lumivane_test::proofDeltaE2000s(
            source.get(), TYPE_CMYK_8, cmyk.data(), display.get(), TYPE_RGB_8, TYPE_RGB_8, shown.data(),
            std::size(kPatches), cmsUInt32Number(kProofIntent));
        ASSERT_EQ(deltas.size(), std::size(kPatches));
        for (size_t i = 0; i < deltas.size(); ++i) {
            const Patch& p = kPatches[i];
            std::printf("%s page %zu CMYK %3d %3d %3d %3d shown %3d %3d %3d dE2000 %.2f\n", GetParam().name, page + 1,
                        p.cmyk[0], p.cmyk[1], p.cmyk[2], p.cmyk[3], shown[3 * i], shown[3 * i + 1], shown[3 * i + 2],
                        deltas[i]);
            EXPECT_LE(deltas[i], 3.0) << "page " << page + 1 << ", patch at " << p.x;
        }
    }
}

// With "Show Markups" the printed page shows every note's markups, as the view shows them:
// each note (replies among them) puts one rectangle of its own colour on the sample's
// ramps, in the first of its 256-pixel tiles, across the first and the second, and across
// the second and the third; each colour must be found along its rectangle's left and right
// edges in the picture.
TEST_P(PrintChain, AShowMarkupsPrintShowsTheMarkupsOfEveryNote)
{
    struct Shape {
        int32_t note, parent;
        int left, top, right, bottom;
        const char* colour;
        std::array<int, 3> rgb;
    };
    const Shape shapes[] = {
        {6001, -1, 20, 15, 120, 60, "rgb(100%,0%,0%)", {255, 0, 0}},
        {6002, 6001, 20, 95, 120, 140, "rgb(0%,100%,0%)", {0, 255, 0}},
        {6003, -1, 20, 175, 120, 215, "rgb(0%,0%,100%)", {0, 0, 255}},
        {6004, -1, 430, 15, 560, 60, "rgb(100%,50%,0%)", {255, 128, 0}},
        {6005, 6003, 200, 175, 320, 215, "rgb(100%,0%,100%)", {255, 0, 255}},
    };
    auto first = viewer->mViewerParams->images.front();
    first->notes.clear();
    for (const Shape& shape : shapes) {
        addRectNote(shape.note, shape.parent, "note " + std::to_string(shape.note),
                    {shape.left, shape.top, shape.right, shape.bottom}, shape.colour);
    }
    Bitmap pixels;
    ASSERT_NO_FATAL_FAILURE(printFirstPageWithMarkups(pixels));
    const auto near = [&](int x, int y, const std::array<int, 3>& rgb) {
        const uint8_t* p = &pixels.data[size_t(y) * size_t(pixels.rowBytes) + size_t(x) * 3];
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(p[c]) - rgb[size_t(c)]) > 90)
                return false;
        return true;
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE("note " + std::to_string(shape.note));
        // The rectangle's left and right edges, a few pixels either side, down its middle half.
        int found = 0, rows = 0;
        for (int y = shape.top + (shape.bottom - shape.top) / 4; y < shape.bottom - (shape.bottom - shape.top) / 4;
             ++y, ++rows) {
            bool left = false, right = false;
            for (int d = -4; d <= 4; ++d) {
                left = left || near(shape.left + d, y, shape.rgb);
                right = right || near(shape.right + d, y, shape.rgb);
            }
            found += left && right;
        }
        EXPECT_GE(found, rows * 3 / 4) << found << " of " << rows << " rows show both edges";
    }
}

namespace {

// A red rectangle whose one vertical edge lies beside or on the boundary of the picture's
// first two tiles (256 pixels wide), and whose other edge, far from any boundary, is the
// measure of a whole line.
struct TileEdgeCase {
    const char* what;
    int left, top, right, bottom;
    int nearBoundary, reference;
};

} // namespace

TEST_P(PrintChain, AMarkupsLineBesideATilesEdgePrintsWhole)
{
    const TileEdgeCase shapes[] = {
        {"left edge just past the first tile", 257, 20, 330, 120, 257, 330},
        {"right edge just before the second tile", 180, 150, 255, 220, 255, 180},
        {"left edge on the tiles' boundary", 256, 230, 330, 300, 256, 330},
    };
    auto first = viewer->mViewerParams->images.front();
    first->notes.clear();
    int id = 7001;
    for (const TileEdgeCase& shape : shapes) {
        addRectNote(id++, -1, "edge", {shape.left, shape.top, shape.right, shape.bottom}, "rgb(100%,0%,0%)");
    }
    Bitmap pixels;
    ASSERT_NO_FATAL_FAILURE(printFirstPageWithMarkups(pixels));
    // How red a pixel is: its red above the larger of its green and blue.
    const auto redness = [&](int x, int y) {
        const uint8_t* p = &pixels.data[size_t(y) * size_t(pixels.rowBytes) + size_t(x) * 3];
        return std::max(0, int(p[0]) - std::max(int(p[1]), int(p[2])));
    };
    // The red of a vertical edge, four pixels either side of it, down the shape's middle half.
    const auto edgeRed = [&](const TileEdgeCase& shape, int x) {
        long sum = 0;
        for (int y = shape.top + (shape.bottom - shape.top) / 4; y < shape.bottom - (shape.bottom - shape.top) / 4; ++y)
            for (int d = -4; d <= 4; ++d)
                sum += redness(x + d, y);
        return sum;
    };
    for (const TileEdgeCase& shape : shapes) {
        const long nearBoundary = edgeRed(shape, shape.nearBoundary), whole = edgeRed(shape, shape.reference);
        EXPECT_GE(nearBoundary * 100, whole * 95) << shape.what << ": " << nearBoundary << " against " << whole;
    }
}

namespace {

// A note whose rectangle lies on one of the sample's saturated patches, where its white
// number box stands out; the number's widest row (the bar of a 7 at its top, the cross
// stroke of a 4 below its middle) tells an upright number from a mirrored one. A number
// ending in 0 stands on one line with the digit before it: the 0's round foot reaches
// down to the flat foot of a 7 or below it, not above it.
struct NumberBoxCase {
    const char* what;
    int32_t note;
    int left, top, right, bottom;
    bool widestRowInTopHalf, endsInRoundFoot;
};

} // namespace

TEST_P(PrintChain, AShowMarkupsPrintNumbersEachMarkupUpright)
{
    const NumberBoxCase shapes[] = {
        {"70 on the magenta patch, in the first tile column", 70, 120, 345, 160, 385, true, true},
        {"4 on the black patch, in the second tile column", 4, 290, 345, 330, 385, false, false},
    };
    auto first = viewer->mViewerParams->images.front();
    first->notes.clear();
    for (const NumberBoxCase& shape : shapes) {
        addRectNote(shape.note, -1, "numbered", {shape.left, shape.top, shape.right, shape.bottom}, "rgb(100%,0%,0%)");
    }
    Bitmap pixels;
    ASSERT_NO_FATAL_FAILURE(printFirstPageWithMarkups(pixels));
    const auto at = [&](int x, int y) { return &pixels.data[size_t(y) * size_t(pixels.rowBytes) + size_t(x) * 3]; };
    const auto white = [&](int x, int y) { return std::min({at(x, y)[0], at(x, y)[1], at(x, y)[2]}) > 200; };
    const auto dark = [&](int x, int y) { return std::max({at(x, y)[0], at(x, y)[1], at(x, y)[2]}) < 110; };
    for (const NumberBoxCase& shape : shapes) {
        SCOPED_TRACE(shape.what);
        // The box's white, above and left of the rectangle's top-left corner, on the patch.
        int boxLeft = INT_MAX, boxTop = INT_MAX, boxRight = -1, boxBottom = -1;
        for (int y = shape.top - 25; y <= shape.top + 8; ++y)
            for (int x = shape.left - 20; x <= shape.left + 15; ++x)
                if (white(x, y)) {
                    boxLeft = std::min(boxLeft, x), boxRight = std::max(boxRight, x);
                    boxTop = std::min(boxTop, y), boxBottom = std::max(boxBottom, y);
                }
        std::ostringstream shown;
        for (int y = shape.top - 25; y <= shape.top + 8; ++y, shown << "\n")
            for (int x = shape.left - 20; x <= shape.left + 15; ++x)
                shown << (white(x, y) ? '.' : dark(x, y) ? '#' : ' ');
        SCOPED_TRACE("the picture there (. white, # dark):\n" + shown.str());
        ASSERT_GE(boxRight - boxLeft, 10) << "no number box beside the markup";
        ASSERT_GE(boxBottom - boxTop, 10) << "no number box beside the markup";
        // Where the view puts it: over the rectangle's top-left corner, mostly above it.
        EXPECT_LT(boxLeft, shape.left);
        EXPECT_GT(boxRight, shape.left);
        EXPECT_LT(boxBottom, shape.top + 10);
        // The digit: the box's dark rows, and which of them is the widest.
        std::vector<int> rowsDark;
        for (int y = boxTop + 1; y < boxBottom; ++y) {
            int n = 0;
            for (int x = boxLeft + 1; x < boxRight; ++x)
                n += dark(x, y);
            if (n > 0 || !rowsDark.empty())
                rowsDark.push_back(n);
        }
        while (!rowsDark.empty() && rowsDark.back() == 0)
            rowsDark.pop_back();
        ASSERT_GE(rowsDark.size(), 5u) << "no digit in the number box";
        const size_t widest = size_t(std::max_element(rowsDark.begin(), rowsDark.end()) - rowsDark.begin());
        EXPECT_EQ(widest * 2 < rowsDark.size(), shape.widestRowInTopHalf)
            << "widest row " << widest << " of " << rowsDark.size();
        if (!shape.endsInRoundFoot)
            continue;
        // The lowest dark row of the first digit (the dark columns up to the first gap) and
        // of the last one (those after it).
        int lowestFirst = -1, lowestLast = -1;
        bool gap = false, inFirst = false;
        for (int x = boxLeft + 1; x < boxRight; ++x) {
            int lowest = -1;
            for (int y = boxTop + 1; y < boxBottom; ++y)
                if (dark(x, y))
                    lowest = y;
            if (lowest < 0) {
                gap = gap || inFirst;
                continue;
            }
            inFirst = !gap;
            int& into = gap ? lowestLast : lowestFirst;
            into = std::max(into, lowest);
        }
        ASSERT_GE(lowestLast, 0) << "one digit only";
        EXPECT_GE(lowestLast, lowestFirst) << "the last digit stands above the one before it";
    }
}

INSTANTIATE_TEST_SUITE_P(Renderers, PrintChain, ::testing::ValuesIn(kRendererCases),
                         [](const ::testing::TestParamInfo<RendererCase>& info) { return info.param.name; });

namespace {

// A disk with this much room for one file (the process's file size limit stands in for a
// full disk: a write past it fails as one past the disk's end does). The report of two
// pages is about 2 KB; a page picture is tens of KB.
struct FullDiskCase {
    const char* name;
    rlim_t room;
    // What the user is told failed.
    const char* failed;
};
const FullDiskCase kFullDiskCases[] = {
    {"NoRoomForTheReport", 0, "the report could not be written"},
    {"NoRoomForAPagePicture", 16 * 1024, "the picture of page 1 of \"sample page 1\" could not be written"},
};

using lumivane_test::FileSizeLimit;

// The alert's three message lines.
std::string alertMessage(qorViewer& viewer)
{
    auto group = viewer.findGroup("alertDialogLast");
    if (!group)
        return "(no alert)";
    std::string text;
    for (const char* box : {"msgBox_alertDialogLast", "msgBoxAlt_alertDialogLast", "msgBoxThird_alertDialogLast"})
        if (auto rect = group->findUIObjectRect(box))
            if (auto field = rect->getTextField(0))
                text += field->text() + "\n";
    return text;
}

std::set<fs::path> filesIn(const fs::path& folder)
{
    std::set<fs::path> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename());
    return names;
}

// The writing is the same whatever renders the pages: the renderer the viewer chooses runs it.
class PrintOnAFullDisk : public PrintChain {};

} // namespace

// A print job on a disk that takes neither its report nor a page's picture whole ends
// without opening anything: the report of the job before is still there as it was, no
// picture is left half written, and the user is told that printing failed, what could not
// be written where, and why.
TEST_P(PrintOnAFullDisk, APrintThatTheDiskDoesNotTakeKeepsThePreviousReportAndSaysWhy)
{
    const fs::path folder = qorViewer::printFolder();
    viewer->mPrinting->mPrintOptions.mAllPages = true;
    viewer->mPrinting->mPrintOptions.mPaper = "210:297";
    viewer->mPrinting->mPrintOptions.mFasterPrinting = false;
    // A job that went through first: its report is the one to keep, and what the pages'
    // set-up writes besides (profiles) is written while there is room.
    const auto print = [&] {
        ASSERT_NO_FATAL_FAILURE(pressPrint());
        // The main loop's passes until the job has ended one way or the other.
        ASSERT_TRUE(lumivane_test::waitUntil(
            [&] {
                master->performDelayedActionsMainThread();
                viewer->makeCurrentContextGL();
                return !opened().empty() || viewer->findGroup("alertDialogLast");
            },
            std::chrono::seconds(120)));
    };
    ASSERT_NO_FATAL_FAILURE(print());
    ASSERT_EQ(opened().size(), 1u) << alertMessage(*viewer);
    const std::string previous = lumivane_test::readFile(folder / "print.html");
    fs::remove(bin.path() / "opened.txt");
    for (const FullDiskCase& c : kFullDiskCases) {
        SCOPED_TRACE(c.name);
        for (const auto& image : viewer->mViewerParams->images)
            fs::remove(folder / (MiscServices::getMD5DigestFor(image->imageLocation, false) + ".jpg"));
        const std::set<fs::path> before = filesIn(folder);
        viewer->removeGroup("alertDialogLast", true);
        {
            const FileSizeLimit full(c.room);
            ASSERT_NO_FATAL_FAILURE(print());
        }
        // Whatever is still queued runs with room on the disk again: nothing opens.
        for (int pass = 0; pass < 4; ++pass)
            master->performDelayedActionsMainThread();
        EXPECT_TRUE(opened().empty()) << "the report was opened";
        EXPECT_FALSE(viewer->findGroup("printBar"));
        const std::string message = alertMessage(*viewer);
        EXPECT_EQ(message.rfind("Printing failed: ", 0), 0u) << message;
        EXPECT_NE(message.find(c.failed), std::string::npos) << message;
        EXPECT_NE(message.find(std::strerror(EFBIG)), std::string::npos) << message;
        EXPECT_EQ(lumivane_test::readFile(folder / "print.html"), previous);
        EXPECT_EQ(filesIn(folder), before) << "a picture or a second report is left behind";
    }
}

INSTANTIATE_TEST_SUITE_P(Renderer, PrintOnAFullDisk, ::testing::Values(kRendererCases[0]),
                         [](const ::testing::TestParamInfo<RendererCase>& info) { return info.param.name; });
