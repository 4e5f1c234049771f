// The spot adjustment on the test proof server's five-channel spot sample (the spot whose
// name carries its Lab), converted on the CPU: one trial (the spot's definition rewritten,
// its spectral cache and the rendered tiles dropped, the spots set up again and the tiles
// of a 1920 x 1080 view rendered as the next paint does) and a whole screen-mode run through
// the viewer's own loop, judged by the display colour of the rendered spot. Prints the median
// and the best of several runs beside the goals (200 ms a trial, 25 s a run) as ratios
// (below 1 meets them).
#include "benchSupport.h"
#include "imageViewBench.h"
#include "tileBenchSupport.h"
#include "viewerBenchSupport.h"
#include "app/qorViewerRun.h"
#include "Profiling/DisplayServices.h"
#include "foundation/ApplicationServices.h"
#include "foundation/utils.h"
#include "qor_2D/Bitmap.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_tile/TileRenderer_CPU.h"
#include "qor_viewer/QORImage.h"
#include "qor_viewer/QORImageProvider.h"
#include "support/cpuImage.h"
#include "viewer/measurement/qorMeasurementState.h"
#include "viewer/measurement/spotAdaptation.h"

#include <lcms2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kTrialRuns = 9, kWholeRuns = 3;
constexpr double kTrialGoalMs = 200.0, kRunGoalMs = 25000.0;
constexpr int kViewWidth = 1920, kViewHeight = 1080;
constexpr uint32_t kDisplay = 0x5153;

using lumivane_test::CPUImage;

// What the next paint does after a trial: the spots set up again from the rewritten
// definition, the tiles of the view converted. The last tile's first pixel is returned.
Bitmap* gOutput = nullptr;
bool paint(QORImage& image, QORImageProvider& provider, uint8_t rgb[3])
{
    image.resetSpots();
    const int tw = provider.tileWidth(), th = provider.tileHeight();
    if (!gOutput) {
        gOutput = new Bitmap();
        gOutput->setData(tw, th, 4, 8, nullptr, true);
    }
    bool ok = true;
    for (int y = 0; y < std::min(kViewHeight, provider.imageHeight()); y += th)
        for (int x = 0; x < std::min(kViewWidth, provider.imageWidth()); x += tw) {
            const std::string id = image.generateRenderedTileBitmap(x, y, &provider, false, false);
            image.mRenderer->mOffscreenTileOrigin[0] = x;
            image.mRenderer->mOffscreenTileOrigin[1] = y;
            ok = !id.empty() && image.mRenderer->renderTileWithIDIntoBitmap(id.c_str(), &gOutput, false) && ok;
        }
    for (int c = 0; c < 3; ++c)
        rgb[c] = gOutput->data[c];
    return ok;
}

} // namespace

int main()
{
    char pattern[] = "/tmp/spotAdaptation_bench.XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const std::string root = pattern;
    bench::usePrivateFolders(root);

    const std::string generator = std::string(LUMIVANE_SOURCE_DIR) + "/tests/proofserver/sample.py";
    if (std::system(("python3 -B '" + generator + "' --out '" + root + "' >/dev/null").c_str()) != 0) {
        std::fprintf(stderr, "the spot sample could not be made\n");
        return 1;
    }
    const std::string folder = root + "/root/ProofImages/101/sample_labspot.tiles";
    std::unique_ptr<QORImageProvider> provider(QORImageProvider::newBestProviderForFile(folder));
    if (!provider || !provider->initWithContentsOfFile(folder, 2048, 2048)) {
        std::fprintf(stderr, "the spot sample cannot be opened at %s\n", folder.c_str());
        return 1;
    }
    // The display: sRGB.
    const std::string display = root + "/display.icc";
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsSaveProfileToFile(srgb, display.c_str());
    if (!bench::installDisplayEngine(display, kDisplay)) {
        std::fprintf(stderr, "no colour engine for the display\n");
        return 1;
    }
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM toLab = cmsCreateTransform(srgb, TYPE_RGB_8, lab, TYPE_Lab_FLT, INTENT_RELATIVE_COLORIMETRIC, 0);

    qorViewer::installInHost();
    bench::BenchViewer session(kViewWidth, kViewHeight);
    auto& viewer = session.viewer;
    if (!viewer)
        return 1;
    viewer->setUIAction4ViewerCallback(&uiObjectAction4Viewer_Callback);
    session.openProof()->imageLocation = "/ProofImages/101/sample_labspot.tiles";

    auto img = std::make_shared<qorImg>(std::weak_ptr<qorImagesLayout>(viewer));
    img->mView = std::make_shared<bench::BenchView>(kDisplay);
    auto image = std::make_unique<CPUImage>();
    const std::string resources = LUMIVANE_RESOURCES_DIR;
    if (!image->initWithPathAndProvider(resources, provider.get(), kDisplay, nullptr,
                                        TileRenderer::kRelativeColorimetric, true) ||
        !image->renderer()) {
        std::fprintf(stderr, "the sample has no renderer\n");
        return 1;
    }
    CPUImage& cpu = *image;
    img->mView->mImage = std::move(image);
    img->mProvider = provider.get();
    if (const auto* names = provider->getChannelNames())
        img->mChannelNames = *names;
    img->mRenderingIntent = TileRenderer::kRelativeColorimetric;
    img->mSourceProfilePath = cpu.embeddedProfilePath();
    img->mSourceProfileURL = "https://proofs.example.test/Profiles/1.icc";
    viewer->mSelectedImg = img;
    if (img->mChannelNames.size() < 5) {
        std::fprintf(stderr, "the sample has no spot channel\n");
        return 1;
    }
    const std::string spot = img->mChannelNames[4];
    img->setSolidChannel(4);
    auto master = std::dynamic_pointer_cast<qorLayerMaster>(viewer->layerMaster());
    if (!master)
        return 1;

    // One trial, as the loop makes it, then the paint that follows.
    std::vector<double> trials, rewrites;
    uint8_t rgb[3] = {0, 0, 0};
    paint(cpu, *provider, rgb); // the maps are made once, as on opening the proof
    {
        updateSpotColorTmp state(false);
        state.init(0, 4, *img);
        float target[3] = {0, 0, 0};
        uiUtils::channelNameContainsLAB(spot, target);
        for (int i = 0; i < kTrialRuns; ++i) {
            const double start = bench::nowMs();
            state.updateColorAndRefresh(target[0] + 0.25f * float(i % 3), target[1], target[2], *img, *viewer);
            const double written = bench::nowMs();
            if (!paint(cpu, *provider, rgb))
                std::fprintf(stderr, "a tile did not convert\n");
            trials.push_back(bench::nowMs() - start);
            rewrites.push_back(written - start);
        }
    }

    // Whole runs through the viewer's loop: each pass paints, then runs the queued step.
    std::vector<double> runs;
    int steps = 0;
    qorMeasurementState::sScreenColour = [&](const updateSpotColorTmp&, qorImg&) {
        float out[3] = {0, 0, 0};
        cmsDoTransform(toLab, rgb, out, 1);
        return std::optional<qorVector3>(qorVector3{out[0], out[1], out[2]});
    };
    for (int r = 0; r < kWholeRuns; ++r) {
        viewer->mMeasurement->resetSpotAdaptation();
        const double start = bench::nowMs();
        viewer->updateSpotColor(4);
        steps = 1;
        if (!viewer->mMeasurement->mUpdateColorObj || master->queuedActions().empty()) {
            std::fprintf(stderr, "the run did not start (%d, %zu)\n", viewer->mMeasurement->mUpdateColorObj ? 1 : 0,
                         master->queuedActions().size());
            return 1;
        }
        while (!master->queuedActions().empty() && steps < 400) {
            paint(cpu, *provider, rgb);
            master->performDelayedActionsMainThread();
            ++steps;
        }
        runs.push_back(bench::nowMs() - start);
    }
    const LABCol best = viewer->mMeasurement->mAdapt_BestLAB;

    const bench::Figures trial = bench::figuresOf(trials), run = bench::figuresOf(runs);
    std::printf("spot \"%s\", %dx%d view of %dx%d tiles\n", spot.c_str(), kViewWidth, kViewHeight,
                provider->tileWidth(), provider->tileHeight());
    std::printf("one trial:          median %8.1f ms  best %8.1f ms  goal %6.0f ms  ratio %.2f\n", trial.median,
                trial.minimum, kTrialGoalMs, trial.median / kTrialGoalMs);
    std::printf("  of which the definition rewritten: median %8.1f ms, the paint the rest\n",
                bench::figuresOf(rewrites).median);
    std::printf("screen-mode run:    median %8.1f ms  best %8.1f ms  goal %6.0f ms  ratio %.2f  (%d steps)\n",
                run.median, run.minimum, kRunGoalMs, run.median / kRunGoalMs, steps);
    std::printf("adapted Lab %.2f %.2f %.2f\n", best.L, best.a, best.b);

    std::fflush(stdout);
    cmsDeleteTransform(toLab);
    cmsCloseProfile(lab);
    cmsCloseProfile(srgb);
    std::error_code error;
    fs::remove_all(root, error);
    // The figures are out: the viewer, its image and the renderer pools are left to the
    // end of the process rather than torn down one by one.
    std::_Exit(0);
}
