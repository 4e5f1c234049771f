// The channels panel of a 64-channel image: the panel built from its description and
// painted once, and one read-out under the cursor written into its 64 rows (the pixel
// description parsed, every row's density and the total set). Prints the best of several
// runs of each beside its goal (30 ms and 0.5 ms) as a ratio (below 1 meets it), on an
// offscreen EGL context.
#include "app/qorViewerInstance.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_viewer/QORImage.h"
#include "qor_viewer/QORImageViewGL.h"
#include "server/qorProofImage.h"
#include "server/qorViewerParams.h"
#include "support/glTestSupport.h"
#include "support/testSupport.h"
#include "viewer/core/qorViewer.h"
#include "viewer/core/qorImg.h"
#include "viewer/panels/channelReadouts.h"
#include "viewer/panels/qorChannelsPanel.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace {

// The size of the case: four process inks and sixty spot channels. The row check after each build
// compares against this number, so the image's lists and the panel have to follow it together.
constexpr int kChannels = 64;
constexpr int kRuns = 9;
// One read-out is too short to time well alone, so each run times this many and divides. A batch
// of 100 ms gives 0.5 ms each, exactly the goal; the best figure is thus the best batch mean, not
// the fastest single read-out.
constexpr int kReadOuts = 200;
constexpr double kBuildGoalMs = 30.0;
constexpr double kReadOutGoalMs = 0.5;
constexpr int kWidth = 1920, kHeight = 1080;

double now()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A view without a window behind it: it reports display 0 and drops redraw requests, so painting
// happens only where main calls it.
struct BareView : QORImageViewGL {
    using QORImageViewGL::QORImageViewGL;
    uint32_t displayID() override { return 0; }
    void setNeedsDisplay() override {}
};

} // namespace

int main()
{
    // Declared before the context and the viewer, so it is destroyed after them. The variables are
    // set before any viewer code runs, as a folder looked up earlier would come from the user's
    // own environment.
    lumivane_test::TempDir root;
    setenv("LUMIVANE_SHARED_DIR", (root.str() + "/shared").c_str(), 1);
    setenv("XDG_DATA_HOME", (root.str() + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root.str() + "/cache").c_str(), 1);
    setenv("HOME", (root.str() + "/home").c_str(), 1);
    lumivane_test::EglOffscreenContext context(kWidth, kHeight);
    if (!context.ok()) {
        std::fprintf(stderr, "no offscreen GL context: %s\n", context.error().c_str());
        return 1;
    }
    qorViewer::installInHost();
    auto instance = qorViewerInstance::createInstance("bench");
    auto viewer = instance->KXCreateViewer_MainThread();
    if (!viewer)
        return 1;
    // Height stands before width here, the reverse of the context's arguments.
    viewer->mViewRect = {0, 0, double(kHeight), double(kWidth)};
    viewer->enableOverdraw();
    viewer->mViewerParams = std::make_shared<qorViewerParams>();
    auto proof = std::make_shared<qorProofImage>(nullptr);
    proof->name = "sixty-four.tif";
    viewer->mViewerParams->images.push_back(proof);
    viewer->mCurrentProofImage = proof;

    // The image refers to the viewer weakly, while the viewer holds the image through
    // mSelectedImg; a strong reference back would keep both alive for good.
    auto img = std::make_shared<qorImg>(std::weak_ptr<qorImagesLayout>(viewer));
    img->mView = std::make_shared<BareView>();
    img->mView->mImage = std::make_unique<QORImage>();
    std::string pixel;
    for (int i = 0; i < kChannels; ++i) {
        const std::string name = i < 4 ? std::string(i == 0   ? "Cyan"
                                                     : i == 1 ? "Magenta"
                                                     : i == 2 ? "Yellow"
                                                              : "Black")
                                       : "Spot " + std::to_string(i);
        img->mChannelNames.push_back(name);
        img->mChannelColors.push_back({{"R", "0.5"}, {"G", "0.25"}, {"B", "1"}});
        // Builds the text that the read-out loop parses, one "name=value" line per channel:
        // "Cyan=0", "Black=3", "Spot 4=4" up to "Spot 63=63". The remainder keeps values within 0
        // to 100 should the channel count grow past 101.
        pixel += name + "=" + std::to_string(i % 101) + "\n";
    }
    // These lists run parallel to the channel names, one entry per channel.
    img->mChannelVisible.assign(kChannels, true);
    img->mChannelOpacity.assign(kChannels, -1.0f);
    img->mChannelFx.assign(kChannels, false);
    img->mHasCMYKData = true;
    viewer->mSelectedImg = img;

    double bestBuild = 0;
    for (int run = 0; run < kRuns; ++run) {
        // Taken away before the clock starts, so each run times a complete build and not the
        // removal of the last panel.
        viewer->removeGroup("channels");
        const double t0 = now();
        viewer->createChannelsPanel();
        auto panel = viewer->getChannelsPanel();
        if (!panel || panel->channelItems().size() != size_t(kChannels)) {
            std::fprintf(stderr, "the panel was not built with its %d rows\n", kChannels);
            return 1;
        }
        panel->onPaintOpenGLContext();
        const double t1 = now();
        // The first run is taken whatever its time, since the starting 0 would otherwise beat
        // every measurement.
        if (run == 0 || t1 - t0 < bestBuild)
            bestBuild = t1 - t0;
    }

    auto panel = viewer->getChannelsPanel();
    double bestReadOut = 0;
    for (int run = 0; run < kRuns; ++run) {
        const double t0 = now();
        for (int k = 0; k < kReadOuts; ++k) {
            const pixelDescription parsed = parsePixelDescription(pixel);
            panel->setChannelDensities(parsed.names, parsed.values);
        }
        const double each = (now() - t0) / kReadOuts;
        if (run == 0 || each < bestReadOut)
            bestReadOut = each;
    }

    std::printf("channels panel of a %d-channel image, best of %d runs:\n", kChannels, kRuns);
    std::printf("  build and first paint      %8.3f ms (goal %.1f ms), ratio to the goal %.2f\n", bestBuild,
                kBuildGoalMs, bestBuild / kBuildGoalMs);
    // The ratios are only printed: a missed goal still ends with exit status 0.
    std::printf("  one read-out over the rows %8.3f ms (goal %.1f ms), ratio to the goal %.2f\n", bestReadOut,
                kReadOutGoalMs, bestReadOut / kReadOutGoalMs);
    // The panel goes first, then the image, the viewer and its instance, all while the GL context
    // still exists, as it is a local destroyed only when main returns.
    viewer->removeGroup("channels");
    img->term();
    viewer->mSelectedImg.reset();
    viewer.reset();
    qorViewerInstance::removeInstanceRef(instance);
    return 0;
}
