// The channels panel of a 64-channel image: the panel built from its description and
// painted once, and one read-out under the cursor written into its 64 rows (the pixel
// description parsed, every row's density and the total set). Prints the best of several
// runs of each beside its goal (30 ms and 0.5 ms) as a ratio (below 1 meets it), on an
// offscreen EGL context.
#include "benchSupport.h"
#include "imageViewBench.h"
#include "panelBench.h"
#include "qor_viewer/QORImage.h"
#include "viewer/panels/channelReadouts.h"
#include "viewer/panels/qorChannelsPanel.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int kChannels = 64;
constexpr int kRuns = 9;
constexpr int kReadOuts = 200;
constexpr double kBuildGoalMs = 30.0;
constexpr double kReadOutGoalMs = 0.5;
constexpr int kWidth = 1920, kHeight = 1080;

} // namespace

int main()
{
    bench::PanelScene scene(kWidth, kHeight);
    if (!scene.ready())
        return 1;
    auto& viewer = scene.viewer();
    scene.session->openProof()->name = "sixty-four.tif";

    auto img = std::make_shared<qorImg>(std::weak_ptr<qorImagesLayout>(viewer));
    img->mView = std::make_shared<bench::BenchView>();
    img->mView->mImage = std::make_unique<QORImage>();
    bench::giveChannels(*img, kChannels);
    std::string pixel;
    for (int i = 0; i < kChannels; ++i)
        pixel += img->mChannelNames[size_t(i)] + "=" + std::to_string(i % 101) + "\n";
    viewer->mSelectedImg = img;

    double bestBuild = 0;
    for (int run = 0; run < kRuns; ++run) {
        viewer->removeGroup("channels");
        const double t0 = bench::nowMs();
        viewer->createChannelsPanel();
        auto panel = viewer->getChannelsPanel();
        if (!panel || panel->channelItems().size() != size_t(kChannels)) {
            std::fprintf(stderr, "the panel was not built with its %d rows\n", kChannels);
            return 1;
        }
        panel->onPaintOpenGLContext();
        const double t1 = bench::nowMs();
        if (run == 0 || t1 - t0 < bestBuild)
            bestBuild = t1 - t0;
    }

    auto panel = viewer->getChannelsPanel();
    double bestReadOut = 0;
    for (int run = 0; run < kRuns; ++run) {
        const double t0 = bench::nowMs();
        for (int k = 0; k < kReadOuts; ++k) {
            const pixelDescription parsed = parsePixelDescription(pixel);
            panel->setChannelDensities(parsed.names, parsed.values);
        }
        const double each = (bench::nowMs() - t0) / kReadOuts;
        if (run == 0 || each < bestReadOut)
            bestReadOut = each;
    }

    std::printf("channels panel of a %d-channel image, best of %d runs:\n", kChannels, kRuns);
    std::printf("  build and first paint      %8.3f ms (goal %.1f ms), ratio to the goal %.2f\n", bestBuild,
                kBuildGoalMs, bestBuild / kBuildGoalMs);
    std::printf("  one read-out over the rows %8.3f ms (goal %.1f ms), ratio to the goal %.2f\n", bestReadOut,
                kReadOutGoalMs, bestReadOut / kReadOutGoalMs);
    viewer->removeGroup("channels");
    img->term();
    viewer->mSelectedImg.reset();
    return 0;
}
