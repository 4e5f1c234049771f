// What the benchmarks of the image view start from before they time anything: an offscreen
// context, private data and cache folders, a tile folder of generated CMYK tiles, the
// resources folder a proof image reads its profiles and tile programs from, and a display
// with wide primaries and its colour engine.
#pragma once

#include "glBenchSupport.h"
#include "imageViewBench.h"
#include "tileBenchSupport.h"
#include "qor_2D/Bitmap.h"
#include "qor_2D/TIFFOutput.h"
#include "qor_viewer/QORImageProvider.h"
#include "support/glTestSupport.h"
#include "support/testSupport.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

namespace bench {

// A tile folder of the viewer's layout: "ImageProperties.xml" and LZW-compressed 8-bit CMYK
// tiles of `tile` pixels, smooth ramps with noise, level 0 only (all a view at zoom 1 asks for).
inline bool writeCmykTileFolder(const std::filesystem::path& folder, int width, int height, int tile)
{
    std::filesystem::create_directories(folder / "TIF");
    const int tiles = ((width + tile - 1) / tile) * ((height + tile - 1) / tile);
    std::ofstream(folder / "ImageProperties.xml")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<IMAGEPROPERTIES WIDTH=\"" << width << "\" HEIGHT=\"" << height
        << "\" NUMTILES=\"" << tiles << "\" NUMIMAGES=\"1\" VERSION=\"0.999\" TILESIZE=\"" << tile
        << "\" SPP=\"4\" BPS=\"8\" ISCMYK=\"1\" ISNCOLOR=\"0\" DPI=\"150\" "
           "CHANNELNAMES=\"Cyan,Magenta,Yellow,Black\"/>\n";
    std::mt19937 random(5);
    std::uniform_int_distribution<int> noise(-6, 6);
    for (int y = 0; y < height; y += tile)
        for (int x = 0; x < width; x += tile) {
            const int w = std::min(tile, width - x), h = std::min(tile, height - y);
            Bitmap bitmap;
            bitmap.setData(w, h, 4, 8, nullptr, true);
            bitmap.colorType = 5;
            for (int j = 0; j < h; ++j)
                for (int i = 0; i < w; ++i) {
                    uint8_t* p = bitmap.data + size_t(j) * size_t(bitmap.rowBytes) + size_t(i) * 4;
                    const int gx = (x + i) * 255 / width, gy = (y + j) * 255 / height;
                    const int values[4] = {gx, gy, 255 - gx, (gx + gy) / 4};
                    for (int c = 0; c < 4; ++c)
                        p[c] = uint8_t(std::clamp(values[c] + noise(random), 0, 255));
                }
            char name[64];
            std::snprintf(name, sizeof name, "L00_Q0_Y%05d_X%05d.tif", y, x);
            TIFFOutput writer((folder / "TIF" / name).string());
            if (!writer.writeBitmapToFile(bitmap, 5, 150, false))
                return false;
        }
    return true;
}

// The proof image takes its profiles and its tile programs from one folder: "resources" below
// `root`, with links to the files of the build's resources folder `built` and of its
// "TileEngine". Returns the folder.
inline std::filesystem::path linkResources(const std::filesystem::path& built, const std::filesystem::path& root)
{
    const std::filesystem::path resources = root / "resources";
    std::filesystem::create_directories(resources);
    for (const std::filesystem::path& from : {built, built / "TileEngine"})
        for (const auto& entry : std::filesystem::directory_iterator(from))
            if (entry.is_regular_file())
                std::filesystem::create_symlink(entry.path(), resources / entry.path().filename());
    return resources;
}

struct CmykTileScene {
    // A context of `contextWidth` x `contextHeight`; the tile folder `name`, of `width` x
    // `height` pixels in tiles of `tile`; the engine for the display `display`.
    CmykTileScene(int contextWidth, int contextHeight, const std::string& name, int width, int height, int tile,
                  uint32_t display)
        : context(contextWidth, contextHeight), display(display)
    {
        if (!contextReady(context))
            return;
        setenv("XDG_DATA_HOME", (root.path() / "data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root.path() / "cache").c_str(), 1);
        folder = root.path() / name;
        if (!writeCmykTileFolder(folder, width, height, tile)) {
            std::fprintf(stderr, "cannot write the tile folder\n");
            return;
        }
        resources = linkResources(lumivane_test::binDir().parent_path() / "resources", root.path());
        ready =
            installDisplayEngine(writeDisplayProfile((root.path() / "display.icc").string(), kWidePrimaries), display);
    }

    // The tile folder opened in a new view that draws in the current context, relative
    // colorimetric; null, the reason told, when it cannot be. The view reads from `provider`,
    // which it leaves there and which must outlive it.
    std::shared_ptr<BenchView> openView(std::unique_ptr<QORImageProvider>& provider) const
    {
        provider.reset(QORImageProvider::newBestProviderForFile(folder.string()));
        if (!provider || !provider->initWithContentsOfFile(folder.string(), 2048, 2048)) {
            std::fprintf(stderr, "cannot open the tile folder\n");
            return nullptr;
        }
        auto view = std::make_shared<BenchView>(display, true);
        view->mResourcesPath = resources.string();
        view->mDefaultIntent = TileRenderer::kRelativeColorimetric;
        if (!view->setupWithImageProvider(provider.get(), true)) {
            std::fprintf(stderr, "the view could not be set up\n");
            return nullptr;
        }
        return view;
    }

    lumivane_test::EglOffscreenContext context;
    uint32_t display;
    lumivane_test::TempDir root;
    std::filesystem::path folder, resources;
    // False, the reason told, when a step of the set-up failed.
    bool ready = false;
};

} // namespace bench
