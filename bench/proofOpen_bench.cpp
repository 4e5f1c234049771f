// Opening a large proof: a generated proof description of 1,000 images in 20 folders parsed
// with the proof-description parser, the thumbnail bar, the tool bar, the top-level group and
// the floating bar with its images list of 1,000 entries built from it, and the first image opened in the
// layout (its item made and placed; its downloads are requested, not waited
// for). Prints the time of each step and of the whole, and the whole against the goal of
// 50 ms as a ratio (below 1 meets it). The best of several runs is reported, with the first
// run (what the first proof of a session costs) and the median beside it.
//
// Beside each run, a reference in the same process: libxml2 alone reading the same
// description into a tree. It does no work of ours, so when the machine runs slower (a busy
// host, a shared cache) it slows with it: the ratio of the whole to the reference tells a
// slower program from a slower machine.
#include "benchSupport.h"
#include "viewerBenchSupport.h"
#include "server/qorProofDescription.h"
#include "support/testSupport.h"

#include <libxml/parser.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

constexpr int kImages = 1000;
constexpr int kFolders = 20;
constexpr int kRuns = 7;
constexpr double kGoalMs = 50.0;

// The shared sample description (tests/data/proof) with its one image repeated: ids and
// folders of their own, the images spread evenly over the proof's folders.
std::string largeDescription()
{
    const std::string sample = lumivane_test::readFile(lumivane_test::testDataDir() / "proof" / "description.xml");
    const size_t open = sample.find("<images>");
    const size_t close = sample.find("</images>");
    if (open == std::string::npos || close == std::string::npos)
        return {};
    std::string image = sample.substr(open + 8, close - open - 8);
    image = std::regex_replace(image, std::regex("<notes>.*</notes>"), "<notes></notes>");
    std::string images;
    images.reserve(image.size() * kImages);
    for (int i = 0; i < kImages; ++i) {
        std::string one = image;
        one = std::regex_replace(one, std::regex(" proofImageID=\"[0-9]+\""),
                                 " proofImageID=\"" + std::to_string(20000 + i) + "\"");
        one = std::regex_replace(one, std::regex(" imageID=\"[0-9]+\""),
                                 " imageID=\"" + std::to_string(30000 + i) + "\"");
        one = std::regex_replace(one, std::regex(" folderID=\"[0-9]+\""),
                                 " folderID=\"" + std::to_string(100 + i % kFolders) + "\"");
        one = std::regex_replace(one, std::regex(" name=\"[^\"]*\""), " name=\"image" + std::to_string(i) + ".tif\"");
        one = std::regex_replace(one, std::regex("sample_cmyk\\.tiles/"), "image" + std::to_string(i) + ".tiles/");
        images += one;
    }
    std::string folders;
    for (int f = 0; f < kFolders; ++f)
        folders += (f ? "|" : "") + std::to_string(100 + f) + "=Folder " + std::to_string(f + 1);
    std::string head = sample.substr(0, open + 8);
    head = std::regex_replace(head, std::regex(" folders=\"[^\"]*\""), " folders=\"" + folders + "\"");
    return head + images + sample.substr(close);
}

struct Timing {
    double parse = 0, bar = 0, groups = 0, open = 0;
    double reference = 0;
    double total() const { return parse + bar + groups + open; }
};

// libxml2 reading the description into a tree and freeing it: the machine's pace now.
double referenceRun(const std::string& description)
{
    const double t0 = bench::nowMs();
    xmlDocPtr doc = xmlReadMemory(description.data(), static_cast<int>(description.size()), nullptr, "UTF-8",
                                  XML_PARSE_RECOVER | XML_PARSE_NONET);
    xmlFreeDoc(doc);
    return bench::nowMs() - t0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One run on a fresh viewer: false when a step did not do its work.
bool runOnce(const std::string& description, Timing& timing)
{
    bench::BenchViewer session(1920, 1080);
    auto& viewer = session.viewer;
    if (!viewer)
        return false;

    const double t0 = bench::nowMs();
    auto params = std::make_shared<qorViewerParams>();
    const bool parsed = parseViewerParms(*params, description);
    params->server = "https://127.0.0.1:1";
    const double t1 = bench::nowMs();
    viewer->mViewerParams = params;
    viewer->createThumbnailsBar();
    const double t2 = bench::nowMs();
    // In the order the opening of a proof builds them.
    viewer->createToolBar();
    viewer->createTopLevelGroup();
    viewer->createFloatingBar();
    const double t3 = bench::nowMs();
    viewer->navigateToImage(0, 0, 1, 1);
    const double t4 = bench::nowMs();

    timing = {t1 - t0, t2 - t1, t3 - t2, t4 - t3};
    const bool ok = parsed && proofImages::getProofImagesCount(params.get()) == kImages && viewer->getImgInLayout(0) &&
                    viewer->findGroup("thumbnails") && viewer->findGroup("toolbar") && viewer->findGroup("topLevel") &&
                    viewer->findGroup("floatingBar");
    viewer->terminateSession();
    return ok;
}

} // namespace

int main()
{
    // Private folders: the viewer's configuration and caches go to a temporary place, and
    // no display is opened.
    lumivane_test::TempDir root;
    bench::usePrivateFolders(root.str());
    unsetenv("DISPLAY");
    qorViewer::installInHost();

    const std::string description = largeDescription();
    if (description.empty()) {
        std::fprintf(stderr, "no sample description\n");
        return 1;
    }
    Timing best, first;
    std::vector<double> totals, references;
    for (int run = 0; run < kRuns; ++run) {
        Timing timing;
        if (!runOnce(description, timing)) {
            std::fprintf(stderr, "a step of the proof's opening failed\n");
            return 1;
        }
        timing.reference = referenceRun(description);
        totals.push_back(timing.total());
        references.push_back(timing.reference);
        if (run == 0)
            first = timing;
        if (run == 0 || timing.total() < best.total())
            best = timing;
    }
    std::printf("proof of %d images in %d folders (%zu bytes of description), best of %d runs:\n", kImages, kFolders,
                description.size(), kRuns);
    std::printf("  parse the description             %8.2f ms\n", best.parse);
    std::printf("  build the thumbnail bar           %8.2f ms\n", best.bar);
    std::printf("  tool bar, top level, floating bar %8.2f ms\n", best.groups);
    std::printf("  open the first image              %8.2f ms\n", best.open);
    std::printf("  total                             %8.2f ms (goal %.0f ms), ratio to the goal %.2f\n", best.total(),
                kGoalMs, best.total() / kGoalMs);
    std::printf(
        "  first run %.2f ms (parse %.2f, thumbnail bar %.2f, tool bar, top level and floating bar %.2f, first image "
        "%.2f), median of the runs %.2f ms\n",
        first.total(), first.parse, first.bar, first.groups, first.open, median(totals));
    std::printf("  reference (libxml2 reading the description alone): best %.2f ms, median %.2f ms;"
                " best run against it %.2f\n",
                *std::min_element(references.begin(), references.end()), median(references),
                best.total() / best.reference);
    std::printf("  runs (total / reference ms):");
    for (size_t i = 0; i < totals.size(); ++i)
        std::printf(" %.1f/%.1f", totals[i], references[i]);
    std::printf("\n");
    return 0;
}
