// The GPU, hybrid and CPU tile renderers on the same CMYK tiles, on an offscreen EGL
// context; and a 2560 x 1440 view drawn from cold tiles and from the caches against Little
// CMS converting the same pixels over all cores. Prints times and their ratios.
#define GL_GLEXT_PROTOTYPES 1
#include "qor_2D/Bitmap.h"
#include "qor_tile/SpotColor.h"
#include "qor_tile/TileRenderer_CPU.h"
#include "qor_tile/TileRenderer_GPU.h"
#include "qor_tile/TileRenderer_Hybrid.h"
#include "support/glTestSupport.h"
#include "support/testSupport.h"

#include <GL/gl.h>
#include <lcms2.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kDisplay = 0x5152;
constexpr int kSide = 256;
constexpr int kViewWidth = 2560, kViewHeight = 1440;
constexpr int kColumns = (kViewWidth + kSide - 1) / kSide, kRows = (kViewHeight + kSide - 1) / kSide;
const char* const kCMYKProfile = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

double millisecondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The best of a few runs: the figure least disturbed by the rest of the machine.
double best(int runs, const std::function<void()>& prepare, const std::function<void()>& work)
{
    double fastest = 1e300;
    for (int i = 0; i < runs; ++i) {
        prepare();
        fastest = std::min(fastest, millisecondsOf(work));
    }
    return fastest;
}

std::string tileID(int column, int row)
{
    return "(" + std::to_string(column * kSide) + "," + std::to_string(row * kSide) + ")_0";
}

std::string writeDisplayProfile(const std::string& folder)
{
    const cmsCIExyY white = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    const std::string path = folder + "/display.icc";
    cmsSaveProfileToFile(profile, path.c_str());
    cmsCloseProfile(profile);
    return path;
}

} // namespace

int main()
{
    lumivane_test::EglOffscreenContext context(kViewWidth, kViewHeight);
    if (!context.ok()) {
        std::fprintf(stderr, "no GL context: %s\n", context.error().c_str());
        return 1;
    }
    lumivane_test::TempDir root;
    setenv("XDG_DATA_HOME", (root.path() / "data").c_str(), 1);
    const std::string displayProfile = writeDisplayProfile(root.str());
    auto* engine = new SpotColor();
    if (!engine->checkNeedsComputeLUTs(displayProfile.c_str()) || !TileRenderer::SpotColorPool.store(engine, kDisplay))
        return 1;
    const std::string shaders = (lumivane_test::binDir().parent_path() / "resources" / "TileEngine").string();
    const auto prepare = [&](TileRenderer& r) {
        r.init(kDisplay);
        r.setResourceLocation(shaders);
        r.setProfileWithPathAndID(kCMYKProfile, 1, "default_cmyk.icc_rel", true);
        r.setNumberOfInputTilesToCache(kColumns * kRows, 0xFFFFFFFFu);
        r.setNumberOfTilesToCache(kColumns * kRows, 0xFFFFFFFFu);
    };

    std::mt19937 random(3);
    std::uniform_int_distribution<int> value(0, 65535);
    std::vector<Bitmap> tiles(size_t(kColumns * kRows));
    for (Bitmap& tile : tiles) {
        tile.setData(kSide, kSide, 4, 16, nullptr, true);
        auto* samples = reinterpret_cast<uint16_t*>(tile.data);
        // Smooth areas with noise, as proofs are: neighbouring pixels differ.
        for (size_t i = 0; i < size_t(kSide) * kSide * 4; ++i)
            samples[i] = uint16_t(value(random));
        tile.channelCount = 4;
        tile.colorType = Bitmap::kColorCMYK;
    }

    TileRenderer_GPU gpu(true);
    TileRenderer_Hybrid hybrid(true, false);
    TileRenderer_CPU cpu;
    prepare(gpu);
    prepare(hybrid);
    prepare(cpu);
    // All three convert through the same transfer table.
    cpu.setCMYKTransformMap(*gpu.mCMYKTransformMap);

    Bitmap out;
    out.setData(kSide, kSide, 4, 8, nullptr, true);
    const int runs = 3;
    const auto load = [&](TileRenderer& r) {
        r.deleteAllCaches();
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column)
                r.setBitmapForTileWithID(tiles[size_t(row * kColumns + column)], tileID(column, row).c_str());
    };
    const auto convertAll = [&](TileRenderer& r) {
        return [&r, &out] {
            for (int row = 0; row < kRows; ++row)
                for (int column = 0; column < kColumns; ++column) {
                    Bitmap* holder = &out;
                    r.renderTileWithIDIntoBitmap(tileID(column, row).c_str(), &holder, false);
                }
            glFinish();
        };
    };
    const double gpuConvert = best(
        runs, [&] { load(gpu); }, convertAll(gpu));
    const double hybridConvert = best(
        runs, [&] { load(hybrid); }, convertAll(hybrid));
    const double cpuConvert = best(
        runs, [&] { load(cpu); }, convertAll(cpu));
    std::printf("%d CMYK tiles of %d x %d, converted and read back (best of %d):\n", kColumns * kRows, kSide, kSide,
                runs);
    std::printf("  GPU %.1f ms, hybrid %.1f ms, CPU %.1f ms\n", gpuConvert, hybridConvert, cpuConvert);
    std::printf("  ratio CPU/GPU %.2f, hybrid/GPU %.2f, CPU/hybrid %.2f\n", cpuConvert / gpuConvert,
                hybridConvert / gpuConvert, cpuConvert / hybridConvert);

    // The view: every tile drawn at its place in a 2560 x 1440 frame buffer.
    const auto drawView = [&](TileRenderer_GPU& r) {
        glBindFramebuffer(GL_FRAMEBUFFER, context.framebuffer());
        glViewport(0, 0, kViewWidth, kViewHeight);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        r.mViewSize[0] = kViewWidth;
        r.mViewSize[1] = kViewHeight;
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column) {
                r.mTileScreenOrigin[0] = float(column * kSide);
                r.mTileScreenOrigin[1] = float(row * kSide);
                r.mTileScreenSize[0] = kSide;
                r.mTileScreenSize[1] = kSide;
                const std::string id = tileID(column, row);
                if (!r.isTileWithIDCached(id.c_str()))
                    r.renderTileWithIDIntoBitmap(id.c_str(), nullptr, false);
                r.drawTileWithID(id.c_str(), false, 1000);
            }
        glFinish();
    };
    // Cold (the tiles in the input cache, nothing converted yet) and from the caches, in
    // turns, on each route: the GPU, the hybrid renderer converting on the GPU, and the
    // hybrid renderer converting on the CPU (what a view gets with CPU conversion forced).
    TileRenderer_Hybrid hybridGPU(true, true);
    prepare(hybridGPU);
    struct ViewRoute {
        const char* name;
        TileRenderer_GPU* renderer;
        std::vector<double> cold, cached;
    };
    ViewRoute views[] = {{"GPU (the default CMYK route)", &gpu, {}, {}},
                         {"hybrid, GPU conversion", &hybridGPU, {}, {}},
                         {"hybrid, CPU conversion", &hybrid, {}, {}}};
    constexpr int kViewRuns = 7;
    for (ViewRoute& v : views)
        load(*v.renderer);
    for (int run = 0; run < kViewRuns; ++run)
        for (ViewRoute& v : views) {
            v.renderer->deleteOutputCaches();
            v.cold.push_back(millisecondsOf([&] { drawView(*v.renderer); }));
            v.cached.push_back(millisecondsOf([&] { drawView(*v.renderer); }));
        }
    const auto figures = [](std::vector<double> times) {
        std::sort(times.begin(), times.end());
        return std::pair<double, double>{times[times.size() / 2], times.front()};
    };

    // Little CMS on the same pixels, the tiles shared out over all cores.
    cmsHPROFILE printer = cmsOpenProfileFromFile(kCMYKProfile, "r");
    cmsHPROFILE display = cmsOpenProfileFromFile(displayProfile.c_str(), "r");
    cmsHTRANSFORM transform =
        cmsCreateTransform(printer, TYPE_CMYK_16, display, TYPE_RGBA_8, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::vector<uint8_t>> converted(tiles.size(), std::vector<uint8_t>(size_t(kSide) * kSide * 4));
    const double lcms = best(
        runs, [] {},
        [&] {
            std::vector<std::thread> workers;
            for (unsigned w = 0; w < cores; ++w)
                workers.emplace_back([&, w] {
                    for (size_t t = w; t < tiles.size(); t += cores)
                        cmsDoTransform(transform, tiles[t].data, converted[t].data(), kSide * kSide);
                });
            for (std::thread& worker : workers)
                worker.join();
        });
    cmsDeleteTransform(transform);
    cmsCloseProfile(display);
    cmsCloseProfile(printer);

    std::printf("%d x %d view (%d tiles), %d runs in turns, median and minimum:\n", kViewWidth, kViewHeight,
                kColumns * kRows, kViewRuns);
    double gpuColdMedian = 0;
    for (const ViewRoute& v : views) {
        const auto [coldMedian, coldMin] = figures(v.cold);
        const auto [cachedMedian, cachedMin] = figures(v.cached);
        if (v.renderer == &gpu)
            gpuColdMedian = coldMedian;
        std::printf("  %s: cold median %.1f min %.1f ms, from the caches median %.1f min %.1f ms, ratio median %.1f "
                    "min %.1f (goal >= 10)\n",
                    v.name, coldMedian, coldMin, cachedMedian, cachedMin, coldMedian / cachedMedian,
                    coldMin / cachedMin);
    }
    std::printf("  Little CMS over %u cores: %.1f ms\n", cores, lcms);
    std::printf("  ratio GPU cold / Little CMS %.2f (goal <= 1.2)\n", gpuColdMedian / lcms);
    TileRenderer::SpotColorPool.cleanUp();
    return 0;
}
