// A print job's page: one A4 CMYK page of a generated tile folder rendered off screen into
// a JPEG at the higher quality's bound (1653 pixels), as the print job renders each page,
// with the renderer the display would get and with the CPU one. Prints the median and the
// minimum time per page of a few runs beside the goal.
#include "benchSupport.h"
#include "cmykViewBench.h"
#include "qor_tile/TileRenderer.h"
#include "qor_viewer/QORImage.h"
#include "qor_viewer/QORImageProvider.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kDisplay = 0x5153;
// An A4 page at 300 pixels per inch, in tiles of 256.
constexpr int kWidth = 2480, kHeight = 3508, kTile = 256;
// The page picture's bound for A4 at the higher quality.
constexpr int kBound = 1653;
constexpr int kRuns = 5;
// The goal per page, in milliseconds.
constexpr double kGoalMs = 1500;

} // namespace

int main()
{
    bench::CmykTileScene scene(64, 64, "page_cmyk.tiles", kWidth, kHeight, kTile, kDisplay);
    if (!scene.ready)
        return 1;

    std::printf("One %d x %d CMYK page (A4 at 300 ppi) into a JPEG within %d px, as a print job renders it; "
                "%d runs each, every run from the page's files (a new view); goal %.0f ms per page:\n",
                kWidth, kHeight, kBound, kRuns, kGoalMs);
    for (const bool cpu : {false, true}) {
        TileRenderer::sForceCPU = cpu;
        std::vector<double> times;
        for (int run = 0; run < kRuns; ++run) {
            std::unique_ptr<QORImageProvider> provider;
            auto view = scene.openView(provider);
            if (!view)
                return 1;
            const std::string out = (scene.root.path() / ("page" + std::to_string(run) + ".jpg")).string();
            int failed = -1;
            bool rendered = false;
            const double took =
                bench::millisecondsOf([&] { rendered = view->renderIntoFile(out, kBound, kBound, &failed); });
            if (!rendered || !fs::exists(out)) {
                std::fprintf(stderr, "the page was not rendered (failed tiles %d%%)\n", failed);
                return 1;
            }
            times.push_back(took);
            // LUMIVANE_BENCH_PAGE=prefix keeps each renderer's first page as prefix-display.jpg
            // and prefix-cpu.jpg, to compare the pictures of two builds.
            if (const char* prefix = std::getenv("LUMIVANE_BENCH_PAGE"); prefix && run == 0) {
                std::error_code error;
                fs::copy_file(out, std::string(prefix) + (cpu ? "-cpu.jpg" : "-display.jpg"),
                              fs::copy_options::overwrite_existing, error);
            }
            view->getImage()->renderer()->cleanupPools();
            view->term();
        }
        const bench::Figures figures = bench::figuresOf(times);
        std::printf("  %s: median %.0f ms, min %.0f ms per page (goal %.0f ms: %s)\n",
                    cpu ? "CPU renderer" : "renderer of the display", figures.median, figures.minimum, kGoalMs,
                    figures.median < kGoalMs ? "met" : "missed");
    }
    TileRenderer::XYZ_BitmapPool.cleanUp();
    TileRenderer::CMYK2Spectral_BitmapPool.cleanUp();
    TileRenderer::SpotColorPool.cleanUp();
    return 0;
}
