// The GPU, hybrid and CPU tile renderers on the same CMYK tiles, on an offscreen EGL
// context; and a 2560 x 1440 view drawn from cold tiles and from the caches against Little
// CMS converting the same pixels on the cores this runs on. The sides compared take turns
// round by round, so that all see the same load of the machine; prints the median and the
// minimum of each side and the ratios of the medians (and of the minima). The view as the
// image view draws it is timed into a frame-buffer object and into a pbuffer, a frame
// buffer of the window system held as the image view's window is.
#define GL_GLEXT_PROTOTYPES 1
#include "qor_2D/Bitmap.h"
#include "qor_tile/SpotColor.h"
#include "qor_tile/TileRenderer_CPU.h"
#include "qor_tile/TileRenderer_GPU.h"
#include "qor_tile/TileRenderer_Hybrid.h"
#include "benchSupport.h"
#include "glBenchSupport.h"
#include "tileBenchSupport.h"
#include "support/testSupport.h"

#include <GL/gl.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>

namespace {

constexpr uint32_t kDisplay = 0x5152;
constexpr int kSide = 256;
constexpr int kViewWidth = 2560, kViewHeight = 1440;
constexpr int kColumns = (kViewWidth + kSide - 1) / kSide, kRows = (kViewHeight + kSide - 1) / kSide;
const char* const kCMYKProfile = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

// The cores this program may run on (taskset), not all the machine has.
unsigned usableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return unsigned(std::max(1, CPU_COUNT(&set)));
    return std::max(1u, std::thread::hardware_concurrency());
}

std::string tileID(int column, int row)
{
    return "(" + std::to_string(column * kSide) + "," + std::to_string(row * kSide) + ")_0";
}

} // namespace

int main()
{
    lumivane_test::EglOffscreenContext context(kViewWidth, kViewHeight);
    if (!bench::contextReady(context))
        return 1;
    lumivane_test::TempDir root;
    setenv("XDG_DATA_HOME", (root.path() / "data").c_str(), 1);
    const std::string displayProfile = bench::writeDisplayProfile(root.str() + "/display.icc", bench::kSrgbPrimaries);
    if (!bench::installDisplayEngine(displayProfile, kDisplay))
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
    const auto load = [&](TileRenderer& r) {
        r.deleteAllCaches();
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column)
                r.setBitmapForTileWithID(tiles[size_t(row * kColumns + column)], tileID(column, row).c_str());
    };
    const auto convertAll = [&](TileRenderer& r) {
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column) {
                Bitmap* holder = &out;
                r.renderTileWithIDIntoBitmap(tileID(column, row).c_str(), &holder, false);
            }
        glFinish();
    };
    constexpr int kConvertRuns = 5;
    TileRenderer* const converters[3] = {&gpu, &hybrid, &cpu};
    std::vector<double> convertTimes[3];
    for (int run = 0; run < kConvertRuns; ++run)
        for (int k = 0; k < 3; ++k) {
            load(*converters[k]);
            convertTimes[k].push_back(bench::millisecondsOf([&] { convertAll(*converters[k]); }));
        }
    const bench::Figures gpuConvert = bench::figuresOf(convertTimes[0]),
                         hybridConvert = bench::figuresOf(convertTimes[1]),
                         cpuConvert = bench::figuresOf(convertTimes[2]);
    std::printf("%d CMYK tiles of %d x %d, converted and read back, %d runs in turns, median and minimum:\n",
                kColumns * kRows, kSide, kSide, kConvertRuns);
    std::printf("  GPU median %.1f min %.1f ms, hybrid median %.1f min %.1f ms, CPU median %.1f min %.1f ms\n",
                gpuConvert.median, gpuConvert.minimum, hybridConvert.median, hybridConvert.minimum, cpuConvert.median,
                cpuConvert.minimum);
    std::printf("  ratio of medians CPU/GPU %.2f, hybrid/GPU %.2f, CPU/hybrid %.2f (of minima %.2f, %.2f, %.2f)\n",
                cpuConvert.median / gpuConvert.median, hybridConvert.median / gpuConvert.median,
                cpuConvert.median / hybridConvert.median, cpuConvert.minimum / gpuConvert.minimum,
                hybridConvert.minimum / gpuConvert.minimum, cpuConvert.minimum / hybridConvert.minimum);

    // The view: every tile drawn at its place in a 2560 x 1440 frame buffer; upright, or
    // as the image view draws (rows mirrored into GL's bottom-up window, blended). The
    // frame buffer is a frame-buffer object, or a pbuffer: the window system's own frame
    // buffer, kept as the image view's window is (top row first, the display's pixel order).
    const auto drawView = [&](TileRenderer_GPU& r, bool asTheImageView, bool intoWindowSystem) {
        glBindFramebuffer(GL_FRAMEBUFFER, intoWindowSystem ? 0 : context.framebuffer());
        glViewport(0, 0, kViewWidth, kViewHeight);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        if (asTheImageView) {
            glScalef(1, -1, 1);
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        }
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
        glDisable(GL_BLEND);
        glFinish();
    };
    // Cold (the tiles in the input cache, nothing converted yet) and from the caches on
    // each route: the GPU, the hybrid renderer converting on the GPU, and the hybrid
    // renderer converting on the CPU (what a view gets with CPU conversion forced); then
    // Little CMS on the same pixels, the tiles shared out over the cores. All in turns.
    TileRenderer_Hybrid hybridGPU(true, true);
    prepare(hybridGPU);
    struct ViewRoute {
        const char* name;
        TileRenderer_GPU* renderer;
        bool asTheImageView, intoWindowSystem;
        std::vector<double> cold, cached;
    };
    ViewRoute views[] = {
        {"GPU (the default CMYK route)", &gpu, false, false, {}, {}},
        {"hybrid, GPU conversion", &hybridGPU, false, false, {}, {}},
        {"hybrid, CPU conversion", &hybrid, false, false, {}, {}},
        {"GPU, as the image view draws, into a frame-buffer object", &gpu, true, false, {}, {}},
        {"hybrid, GPU conversion, as the image view draws, into a frame-buffer object",
         &hybridGPU,
         true,
         false,
         {},
         {}},
        {"GPU, as the image view draws, into the window system's frame buffer", &gpu, true, true, {}, {}},
        {"hybrid, GPU conversion, as the image view draws, into the window system's frame buffer",
         &hybridGPU,
         true,
         true,
         {},
         {}}};
    cmsHPROFILE printer = cmsOpenProfileFromFile(kCMYKProfile, "r");
    cmsHPROFILE display = cmsOpenProfileFromFile(displayProfile.c_str(), "r");
    cmsHTRANSFORM transform =
        cmsCreateTransform(printer, TYPE_CMYK_16, display, TYPE_RGBA_8, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
    const unsigned cores = usableCores();
    std::vector<std::vector<uint8_t>> converted(tiles.size(), std::vector<uint8_t>(size_t(kSide) * kSide * 4));
    const auto littleCMS = [&] {
        std::vector<std::thread> workers;
        for (unsigned w = 0; w < cores; ++w)
            workers.emplace_back([&, w] {
                for (size_t t = w; t < tiles.size(); t += cores)
                    cmsDoTransform(transform, tiles[t].data, converted[t].data(), kSide * kSide);
            });
        for (std::thread& worker : workers)
            worker.join();
    };
    // Current on the pbuffer from here on; the frame-buffer object is drawn into bound.
    if (!context.makeCurrentOnPbuffer()) {
        std::fprintf(stderr, "no pbuffer to draw the view into\n");
        return 1;
    }
    constexpr int kViewRuns = 7;
    for (ViewRoute& v : views)
        load(*v.renderer);
    littleCMS(); // first touches of its tables
    std::vector<double> lcmsTimes;
    for (int run = 0; run < kViewRuns; ++run) {
        for (ViewRoute& v : views) {
            v.renderer->deleteOutputCaches();
            v.cold.push_back(
                bench::millisecondsOf([&] { drawView(*v.renderer, v.asTheImageView, v.intoWindowSystem); }));
            v.cached.push_back(
                bench::millisecondsOf([&] { drawView(*v.renderer, v.asTheImageView, v.intoWindowSystem); }));
        }
        lcmsTimes.push_back(bench::millisecondsOf(littleCMS));
    }
    cmsDeleteTransform(transform);
    cmsCloseProfile(display);
    cmsCloseProfile(printer);

    std::printf("%d x %d view (%d tiles), %d runs in turns, median and minimum:\n", kViewWidth, kViewHeight,
                kColumns * kRows, kViewRuns);
    bench::Figures gpuCold;
    for (const ViewRoute& v : views) {
        const bench::Figures cold = bench::figuresOf(v.cold), cached = bench::figuresOf(v.cached);
        if (v.renderer == &gpu && !v.asTheImageView)
            gpuCold = cold;
        std::printf("  %s: cold median %.1f min %.1f ms, from the caches median %.1f min %.1f ms, ratio of medians "
                    "%.1f, of minima %.1f%s\n",
                    v.name, cold.median, cold.minimum, cached.median, cached.minimum, cold.median / cached.median,
                    cold.minimum / cached.minimum, !v.asTheImageView || v.intoWindowSystem ? " (goal >= 10)" : "");
    }
    const bench::Figures lcms = bench::figuresOf(lcmsTimes);
    std::printf("  Little CMS over %u cores: median %.1f min %.1f ms\n", cores, lcms.median, lcms.minimum);
    std::printf("  ratio GPU cold / Little CMS: of medians %.2f, of minima %.2f (goal <= 1.2)\n",
                gpuCold.median / lcms.median, gpuCold.minimum / lcms.minimum);
    TileRenderer::SpotColorPool.cleanUp();
    return 0;
}
