// The GL image view painting a 2560 x 1440 view of a generated CMYK tile folder on an
// offscreen EGL context, cold (tiles read from their files, decoded, converted and
// uploaded) and again from the proof image's caches, in turns, several times. Prints the
// median and the minimum time per tile of both and their ratios, for each renderer a view
// can get: the one the display would get (GPU), the hybrid one and the CPU-conversion one.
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

#include <algorithm>
#include <chrono>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kDisplay = 0x5153;
constexpr int kWidth = 2560, kHeight = 1440, kTile = 256;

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
        << kHeight << "\" NUMTILES=\"60\" NUMIMAGES=\"1\" VERSION=\"0.999\" TILESIZE=\"" << kTile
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

// Paints until every tile is drawn: tiles converted into the renderer's output cache leave
// the waiting list a few per frame; tiles that the GPU converts while it draws them stay on
// it, so painting stops once a frame converts nothing more. The number of frames it took.
int paintComplete(OffscreenView& view)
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
    lumivane_test::EglOffscreenContext context(kWidth, kHeight);
    if (!context.ok()) {
        std::fprintf(stderr, "no GL context: %s\n", context.error().c_str());
        return 1;
    }
    lumivane_test::TempDir root;
    setenv("XDG_DATA_HOME", (root.path() / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root.path() / "cache").c_str(), 1);
    const fs::path folder = root.path() / "bench_cmyk.tiles";
    if (!writeTileFolder(folder)) {
        std::fprintf(stderr, "cannot write the tile folder\n");
        return 1;
    }
    // The proof image takes its profiles and its tile programs from one folder.
    const fs::path built = lumivane_test::binDir().parent_path() / "resources";
    const fs::path resources = root.path() / "resources";
    fs::create_directories(resources);
    for (const fs::path& from : {built, built / "TileEngine"})
        for (const auto& entry : fs::directory_iterator(from))
            if (entry.is_regular_file())
                fs::create_symlink(entry.path(), resources / entry.path().filename());

    // The display: wide primaries, gamma 2.2.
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
    const auto figures = [](std::vector<double> times) {
        std::sort(times.begin(), times.end());
        return std::pair<double, double>{times[times.size() / 2], times.front()};
    };
    for (const Route& route : routes) {
        TileRenderer::sForceHybrid = route.forceHybrid;
        TileRenderer::sForceCPU = route.forceCPU;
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
            double start = now();
            coldFrames = paintComplete(*view);
            colds.push_back(now() - start);
            start = now();
            glClear(GL_COLOR_BUFFER_BIT);
            view->paintGLsub(0, 0);
            glFinish();
            cacheds.push_back(now() - start);
        }
        const auto [coldMedian, coldMin] = figures(colds);
        const auto [cachedMedian, cachedMin] = figures(cacheds);
        std::printf("  %s: cold median %.2f min %.2f ms per tile (%d frames), cached median %.3f min %.3f ms per "
                    "tile (1 frame), ratio median %.1f min %.1f (goal >= 10)\n",
                    route.name, coldMedian / tiles, coldMin / tiles, coldFrames, cachedMedian / tiles,
                    cachedMin / tiles, coldMedian / cachedMedian, coldMin / cachedMin);
        renderer->cleanupPools();
        view->term();
    }
    TileRenderer::sForceCPU = false;
    TileRenderer::XYZ_BitmapPool.cleanUp();
    TileRenderer::CMYK2Spectral_BitmapPool.cleanUp();
    TileRenderer::SpotColorPool.cleanUp();
    return 0;
}
