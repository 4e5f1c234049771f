// A print job's page: one A4 CMYK page of a generated tile folder rendered off screen into
// a JPEG at the higher quality's bound (1653 pixels), as the print job renders each page,
// with the renderer the display would get and with the CPU one. Prints the median and the
// minimum time per page of a few runs beside the goal.
#include "qor_2D/Bitmap.h"
#include "qor_2D/TIFFOutput.h"
#include "qor_tile/SpotColor.h"
#include "qor_tile/TileRenderer.h"
#include "qor_viewer/QORImage.h"
#include "qor_viewer/QORImageProvider.h"
#include "qor_viewer/QORImageViewGL.h"
#include "support/glTestSupport.h"
#include "support/testSupport.h"

#include <GL/gl.h>
#include <lcms2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>
#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <system_error>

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

// A view that draws in the context current on this thread.
class OffscreenView : public QORImageViewGL {
public:
    OffscreenView() { mUsesInstanceContext = true; }
    uint32_t displayID() override { return kDisplay; }
    void setNeedsDisplay() override {}
};

// A tile folder of the viewer's layout: "ImageProperties.xml" and LZW-compressed 8-bit CMYK
// tiles of smooth ramps with noise, level 0 only (all the view at zoom 1 asks for).
bool writeTileFolder(const fs::path& folder)
{
    fs::create_directories(folder / "TIF");
    std::ofstream(folder / "ImageProperties.xml")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<IMAGEPROPERTIES WIDTH=\"" << kWidth << "\" HEIGHT=\""
        << kHeight << "\" NUMTILES=\"140\" NUMIMAGES=\"1\" VERSION=\"0.999\" TILESIZE=\"" << kTile
        << "\" SPP=\"4\" BPS=\"8\" ISCMYK=\"1\" ISNCOLOR=\"0\" DPI=\"150\" "
           "CHANNELNAMES=\"Cyan,Magenta,Yellow,Black\"/>\n";
    std::mt19937 random(5);
    std::uniform_int_distribution<int> noise(-6, 6);
    for (int y = 0; y < kHeight; y += kTile)
        for (int x = 0; x < kWidth; x += kTile) {
            const int w = std::min(kTile, kWidth - x), h = std::min(kTile, kHeight - y);
            Bitmap tile;
            tile.setData(w, h, 4, 8, nullptr, true);
            tile.colorType = 5;
            for (int j = 0; j < h; ++j)
                for (int i = 0; i < w; ++i) {
                    uint8_t* p = tile.data + size_t(j) * size_t(tile.rowBytes) + size_t(i) * 4;
                    const int gx = (x + i) * 255 / kWidth, gy = (y + j) * 255 / kHeight;
                    const int values[4] = {gx, gy, 255 - gx, (gx + gy) / 4};
                    for (int c = 0; c < 4; ++c)
                        p[c] = uint8_t(std::clamp(values[c] + noise(random), 0, 255));
                }
            char name[64];
            std::snprintf(name, sizeof name, "L00_Q0_Y%05d_X%05d.tif", y, x);
            TIFFOutput writer((folder / "TIF" / name).string());
            if (!writer.writeBitmapToFile(tile, 5, 150, false))
                return false;
        }
    return true;
}

double now()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

int main()
{
    lumivane_test::EglOffscreenContext context(64, 64);
    if (!context.ok()) {
        std::fprintf(stderr, "no GL context: %s\n", context.error().c_str());
        return 1;
    }
    lumivane_test::TempDir root;
    setenv("XDG_DATA_HOME", (root.path() / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root.path() / "cache").c_str(), 1);
    const fs::path folder = root.path() / "page_cmyk.tiles";
    if (!writeTileFolder(folder)) {
        std::fprintf(stderr, "cannot write the tile folder\n");
        return 1;
    }
    const fs::path built = lumivane_test::binDir().parent_path() / "resources";
    const fs::path resources = root.path() / "resources";
    fs::create_directories(resources);
    for (const fs::path& from : {built, built / "TileEngine"})
        for (const auto& entry : fs::directory_iterator(from))
            if (entry.is_regular_file())
                fs::create_symlink(entry.path(), resources / entry.path().filename());
    const std::string displayProfile = (root.path() / "display.icc").string();
    {
        const cmsCIExyY white = {0.3127, 0.3290, 1.0};
        const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
        cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
        cmsToneCurve* curves[3] = {curve, curve, curve};
        cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
        cmsFreeToneCurve(curve);
        cmsSaveProfileToFile(profile, displayProfile.c_str());
        cmsCloseProfile(profile);
    }
    auto* engine = new SpotColor();
    if (!engine->checkNeedsComputeLUTs(displayProfile.c_str()) || !TileRenderer::SpotColorPool.store(engine, kDisplay))
        return 1;

    std::printf("One %d x %d CMYK page (A4 at 300 ppi) into a JPEG within %d px, as a print job renders it; "
                "%d runs each, every run from the page's files (a new view); goal %.0f ms per page:\n",
                kWidth, kHeight, kBound, kRuns, kGoalMs);
    for (const bool cpu : {false, true}) {
        TileRenderer::sForceCPU = cpu;
        std::vector<double> times;
        for (int run = 0; run < kRuns; ++run) {
            std::unique_ptr<QORImageProvider> provider(QORImageProvider::newBestProviderForFile(folder.string()));
            if (!provider || !provider->initWithContentsOfFile(folder.string(), 2048, 2048)) {
                std::fprintf(stderr, "cannot open the tile folder\n");
                return 1;
            }
            auto view = std::make_shared<OffscreenView>();
            view->mResourcesPath = resources.string();
            view->mDefaultIntent = TileRenderer::kRelativeColorimetric;
            if (!view->setupWithImageProvider(provider.get(), true)) {
                std::fprintf(stderr, "the view could not be set up\n");
                return 1;
            }
            const std::string out = (root.path() / ("page" + std::to_string(run) + ".jpg")).string();
            int failed = -1;
            const double start = now();
            const bool rendered = view->renderIntoFile(out, kBound, kBound, &failed);
            const double took = now() - start;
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
        std::sort(times.begin(), times.end());
        const double median = times[times.size() / 2], best = times.front();
        std::printf("  %s: median %.0f ms, min %.0f ms per page (goal %.0f ms: %s)\n",
                    cpu ? "CPU renderer" : "renderer of the display", median, best, kGoalMs,
                    median < kGoalMs ? "met" : "missed");
    }
    TileRenderer::XYZ_BitmapPool.cleanUp();
    TileRenderer::CMYK2Spectral_BitmapPool.cleanUp();
    TileRenderer::SpotColorPool.cleanUp();
    return 0;
}
