// The GL image view painting a 2560 x 1440 view of a generated CMYK tile folder on an
// offscreen EGL context, cold (tiles read from their files, decoded, converted and
// uploaded) and again from the proof image's caches, in turns, several times. Prints the
// median and the minimum time per tile of both and their ratios, for each renderer a view
// can get: the one the display would get (GPU), the hybrid one and the CPU-conversion one.
#include "benchSupport.h"
#include "cmykViewBench.h"
#include "qor_tile/TileRenderer.h"
#include "qor_viewer/QORImage.h"
#include "qor_viewer/QORImageProvider.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kDisplay = 0x5153;
constexpr int kWidth = 2560, kHeight = 1440, kTile = 256;

// Paints until every tile is drawn: tiles converted into the renderer's output cache leave
// the waiting list a few per frame; tiles that the GPU converts while it draws them stay on
// it, so painting stops once a frame converts nothing more. The number of frames it took.
int paintComplete(bench::BenchView& view)
{
    int frames = 0;
    size_t waiting = size_t(-1);
    for (;;) {
        glClear(GL_COLOR_BUFFER_BIT);
        const bool complete = view.paintGLsub(0, 0);
        ++frames;
        const size_t now = view.getImage()->mPendingTileIDs.size();
        if (complete || now >= waiting || frames >= 1000)
            break;
        waiting = now;
        view.getImage()->renderNextTiles();
    }
    glFinish();
    return frames;
}

} // namespace

int main()
{
    // The display: wide primaries, gamma 2.2.
    bench::CmykTileScene scene(kWidth, kHeight, "bench_cmyk.tiles", kWidth, kHeight, kTile, kDisplay);
    if (!scene.ready)
        return 1;

    const int tiles = ((kWidth + kTile - 1) / kTile) * ((kHeight + kTile - 1) / kTile);
    std::printf("%d x %d view of a %d x %d CMYK tile folder (%d tiles of %d), zoom 1:\n", kWidth, kHeight, kWidth,
                kHeight, tiles, kTile);
    struct Route {
        const char* name;
        bool forceHybrid, forceCPU;
    };
    const Route routes[] = {{"renderer of the display (GPU)", false, false},
                            {"hybrid renderer forced", true, false},
                            {"CPU conversion forced", false, true}};
    constexpr int kRuns = 7;
    for (const Route& route : routes) {
        TileRenderer::sForceHybrid = route.forceHybrid;
        TileRenderer::sForceCPU = route.forceCPU;
        std::unique_ptr<QORImageProvider> provider;
        auto view = scene.openView(provider);
        if (!view)
            return 1;
        TileRenderer::sForceHybrid = false;
        view->setViewRectSize(kWidth, kHeight);
        view->resizeGLContext(0, 0, kWidth, kHeight);
        view->setZoomFactor(1);
        TileRenderer* renderer = view->getImage()->renderer();

        // Cold and cached in turns: a cold paint starts from empty caches, so its tiles are
        // read from their files again; the cached one follows at once.
        std::vector<double> colds, cacheds;
        int coldFrames = 0;
        for (int run = 0; run < kRuns; ++run) {
            renderer->deleteAllCaches();
            colds.push_back(bench::millisecondsOf([&] { coldFrames = paintComplete(*view); }));
            cacheds.push_back(bench::millisecondsOf([&] {
                glClear(GL_COLOR_BUFFER_BIT);
                view->paintGLsub(0, 0);
                glFinish();
            }));
        }
        const bench::Figures cold = bench::figuresOf(colds), cached = bench::figuresOf(cacheds);
        std::printf("  %s: cold median %.2f min %.2f ms per tile (%d frames), cached median %.3f min %.3f ms per "
                    "tile (1 frame), ratio median %.1f min %.1f (goal >= 10)\n",
                    route.name, cold.median / tiles, cold.minimum / tiles, coldFrames, cached.median / tiles,
                    cached.minimum / tiles, cold.median / cached.median, cold.minimum / cached.minimum);
        renderer->cleanupPools();
        view->term();
    }
    TileRenderer::sForceCPU = false;
    TileRenderer::XYZ_BitmapPool.cleanUp();
    TileRenderer::CMYK2Spectral_BitmapPool.cleanUp();
    TileRenderer::SpotColorPool.cleanUp();
    return 0;
}
