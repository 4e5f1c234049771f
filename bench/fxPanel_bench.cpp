// The effects panel of a 64-channel image built from its description with its environment
// list over 50 environments (25 in the effects database, 25 in the cache). Prints the median
// and the best of several builds beside the goal (30 ms) as a ratio (below 1 meets it), and
// beside them the channels panel of the same image built in turn, as a reference of the load.
#include "app/qorViewerInstance.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "server/qorProofImage.h"
#include "server/qorViewerParams.h"
#include "support/testSupport.h"
#include "viewer/core/qorViewer.h"
#include "viewer/fx/qorFXPanel.h"
#include "viewer/core/qorObjectView.h"
#include "viewer/core/qorImg.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

double now()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void environment(const std::filesystem::path& folder)
{
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "Environment.tiff") << "x";
}

} // namespace

int main()
{
    lumivane_test::TempDir root;
    setenv("LUMIVANE_SHARED_DIR", (root.str() + "/shared").c_str(), 1);
    setenv("XDG_DATA_HOME", (root.str() + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root.str() + "/cache").c_str(), 1);
    setenv("HOME", (root.str() + "/home").c_str(), 1);
    qorViewer::installInHost();
    auto instance = qorViewerInstance::createInstance("bench");
    auto viewer = instance->KXCreateViewer_MainThread();
    if (!viewer)
        return 1;
    viewer->mViewRect = {0, 0, 1080, 1920};
    viewer->enableOverdraw();
    viewer->mViewerParams = std::make_shared<qorViewerParams>();
    auto proof = std::make_shared<qorProofImage>(nullptr);
    proof->name = "sixty-four.tif";
    viewer->mViewerParams->images.push_back(proof);
    viewer->mCurrentProofImage = proof;
    viewer->mFxMode = true;

    const std::string data = root.str() + "/resources";
    for (int i = 0; i < kEnvironmentsEach; ++i) {
        environment(data + "/FX/Database/Environments/Room " + std::to_string(i));
        environment(qorViewerInstance::getCacheFolder() + "/FX/Environments/Imported " + std::to_string(i));
    }

    auto img = std::make_shared<qorImg>(std::weak_ptr<qorImagesLayout>(viewer));
    for (int i = 0; i < kChannels; ++i) {
        img->mChannelNames.push_back(i < 4 ? std::string(i == 0   ? "Cyan"
                                                         : i == 1 ? "Magenta"
                                                         : i == 2 ? "Yellow"
                                                                  : "Black")
                                           : "Spot " + std::to_string(i));
        img->mChannelColors.push_back({{"R", "0.5"}, {"G", "0.25"}, {"B", "1"}});
    }
    img->mChannelVisible.assign(kChannels, true);
    img->mChannelOpacity.assign(kChannels, -1.0f);
    img->mChannelFx.assign(kChannels, false);
    img->mHasCMYKData = true;
    img->mObjectView = std::make_shared<qorObjectView>(nullptr, data);
    viewer->mSelectedImg = img;

    // Reference beside it, built in turn with it so both see the same machine load: the
    // channels panel of the same image (its rows without the effects controls).
    std::vector<double> times, reference;
    for (int run = 0; run < kRuns; ++run) {
        viewer->removeGroup("channels");
        const double r0 = now();
        viewer->createChannelsPanel();
        reference.push_back(now() - r0);
        viewer->removeGroup("channels");
        viewer->removeGroup("fx");
        const double t0 = now();
        viewer->createFXPanel();
        const double t1 = now();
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
    std::sort(times.begin(), times.end());
    std::sort(reference.begin(), reference.end());
    const double median = times[times.size() / 2], best = times.front();
    const double referenceMedian = reference[reference.size() / 2], referenceBest = reference.front();
    std::printf("effects panel of a %d-channel image with %d environments, %d runs:\n", kChannels,
                2 * kEnvironmentsEach, kRuns);
    std::printf("  build  median %8.3f ms, best %8.3f ms (goal %.1f ms), ratio of the median to the goal %.2f\n",
                median, best, kBuildGoalMs, median / kBuildGoalMs);
    std::printf("  reference: channels panel of the same image, median %8.3f ms, best %8.3f ms\n", referenceMedian,
                referenceBest);
    viewer->removeGroup("fx");
    img->mObjectView.reset();
    img->term();
    viewer->mSelectedImg.reset();
    viewer.reset();
    qorViewerInstance::removeInstanceRef(instance);
    return 0;
}
