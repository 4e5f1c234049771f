// The renderer that converts tiles on the CPU and shows them through the GPU renderer's
// cache of converted tiles. Optionally, simple tiles (at most four channels, no spectral
// route) go to the GPU conversion instead.
#pragma once

#include <map>
#include <string>

#include "qor_tile/TileRenderer_CPU.h"
#include "qor_tile/TileRenderer_GPU.h"

class TileRenderer_Hybrid : public TileRenderer_GPU, public TileRenderer_CPU {
public:
    TileRenderer_Hybrid(bool useGLSL, bool gpuConversion);
    ~TileRenderer_Hybrid() override;

    bool isGPU() override { return false; }
    bool isInputTileWithIDCached(const char* tileID) override;
    bool setProfileWithPathAndID(const std::string& path, int32_t intent, const std::string& profileID,
                                 bool skipSpectral, const char* simulationPath = nullptr) override;
    bool setSpots(const std::string& definitionsPath, const std::vector<std::string>& spotNames,
                  bool opacityVariant) override;
    bool setSingleChannelProfileWithPath(const std::string& path) override;
    bool setBitmapForTileWithID(const Bitmap& bitmap, const char* tileID) override;
    bool renderTileWithIDIntoBitmap(const char* tileID, Bitmap** output, bool lab) override;
    bool drawsTileStraightFromInput(const char* tileID) override;
    bool canDraw() override { return true; }
    std::string internalModeDescription() override;

    // Emptying the caches empties the CPU input cache too, and the routing forgets the
    // tiles that left both caches.
    bool deleteLRUInputCache() override;
    void deleteInputCaches() override;
    void deleteAllCaches() override;
    bool deleteCacheForTileWithID(const char* tileID) override;

    bool mGPUConversion;
    // true: the tile's source is in the GPU input cache; false: in the CPU input cache.
    std::map<std::string, bool> mRouting;

private:
    // Whether tiles outside the GPU route are converted on the GPU all the same.
    bool convertsOnGPU() const;
    void forgetUncachedRoutes();
};
