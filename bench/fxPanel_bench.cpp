// The effects panel of a 64-channel image built from its description with its environment
// list over 50 environments (25 in the effects database, 25 in the cache). Prints the median
// and the best of several builds beside the goal (30 ms) as a ratio (below 1 meets it), and
// beside them the channels panel of the same image built in turn, as a reference of the load.
#include "benchSupport.h"
#include "viewerBenchSupport.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "support/testSupport.h"
#include "viewer/fx/qorFXPanel.h"
#include "viewer/core/qorObjectView.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kChannels = 64;
constexpr int kEnvironmentsEach = 25;
constexpr int kRuns = 15;
constexpr double kBuildGoalMs = 30.0;

void environment(const std::filesystem::path& folder)
{
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "Environment.tiff") << "x";
}

} // namespace

int main()
{
    lumivane_test::TempDir root;
    bench::usePrivateFolders(root.str());
    qorViewer::installInHost();
    bench::BenchViewer session(1920, 1080);
    auto& viewer = session.viewer;
    if (!viewer)
        return 1;
    session.openProof()->name = "sixty-four.tif";
    viewer->mFxMode = true;

    const std::string data = root.str() + "/resources";
    for (int i = 0; i < kEnvironmentsEach; ++i) {
        environment(data + "/FX/Database/Environments/Room " + std::to_string(i));
        environment(qorViewerInstance::getCacheFolder() + "/FX/Environments/Imported " + std::to_string(i));
    }

    auto img = std::make_shared<qorImg>(std::weak_ptr<qorImagesLayout>(viewer));
    bench::giveChannels(*img, kChannels);
    img->mObjectView = std::make_shared<qorObjectView>(nullptr, data);
    viewer->mSelectedImg = img;

    // Reference beside it, built in turn with it so both see the same machine load: the
    // channels panel of the same image (its rows without the effects controls).
    std::vector<double> times, reference;
    for (int run = 0; run < kRuns; ++run) {
        viewer->removeGroup("channels");
        const double r0 = bench::nowMs();
        viewer->createChannelsPanel();
        reference.push_back(bench::nowMs() - r0);
        viewer->removeGroup("channels");
        viewer->removeGroup("fx");
        const double t0 = bench::nowMs();
        viewer->createFXPanel();
        const double t1 = bench::nowMs();
        auto panel = std::dynamic_pointer_cast<qorFXPanel>(viewer->getFXPanel());
        if (!panel || panel->channelItems().size() != size_t(kChannels)) {
            std::fprintf(stderr, "the panel was not built with its %d rows\n", kChannels);
            return 1;
        }
        auto list = std::dynamic_pointer_cast<qorUIObjectComboBox>(panel->findUIObject("viewEnvironmentCombo"));
        if (!list || list->shownItemCount() != 2 * kEnvironmentsEach + 1) {
            std::fprintf(stderr, "the environment list does not hold its %d entries\n", 2 * kEnvironmentsEach + 1);
            return 1;
        }
        times.push_back(t1 - t0);
    }
    const bench::Figures build = bench::figuresOf(times), channels = bench::figuresOf(reference);
    std::printf("effects panel of a %d-channel image with %d environments, %d runs:\n", kChannels,
                2 * kEnvironmentsEach, kRuns);
    std::printf("  build  median %8.3f ms, best %8.3f ms (goal %.1f ms), ratio of the median to the goal %.2f\n",
                build.median, build.minimum, kBuildGoalMs, build.median / kBuildGoalMs);
    std::printf("  reference: channels panel of the same image, median %8.3f ms, best %8.3f ms\n", channels.median,
                channels.minimum);
    viewer->removeGroup("fx");
    img->mObjectView.reset();
    img->term();
    viewer->mSelectedImg.reset();
    return 0;
}
