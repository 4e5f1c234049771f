// Reads arbitrary bytes as a tile folder: the text before the first "\n--tile--\n" line is the
// folder's "ImageProperties.xml", the bytes after it (when there) are the TIFF file found as the
// probe tile of both layouts and as the first tiles of the first and last levels. Whatever the
// description and the tile claim, the provider must refuse sizes it cannot hold and stay
// inside the caller's bitmap.
#include "foundation/logz.h"
#include "fuzz/imageFuzzSupport.h"
#include "qor_viewer/TIFFTOFProvider.h"

#include <tiffio.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

void quiet(const char*, const char*, va_list) {}

void writeFile(const std::string& path, const uint8_t* data, size_t size)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return;
    if (size)
        std::fwrite(data, 1, size, file);
    std::fclose(file);
}

// Reads the first tile and the one beside it (an edge tile on small levels) of the current
// level, and the whole level when it is at most two tiles a side. No tile is skipped for its
// size: the provider bounds tiles by its limits, and the run's allocation limit fails
// anything that gets past them.
void readLevel(TIFFTOFProvider& provider, const uint8_t* tile, size_t tileSize)
{
    const int32_t side = provider.tileWidth();
    if (tile) {
        writeFile(provider.tilePath(0, 0), tile, tileSize);
        writeFile(provider.tilePath(side, 0), tile, tileSize);
    }
    Bitmap bitmap;
    bitmap.setData(side, side, provider.spp(), uint32_t(provider.bps()), nullptr, true);
    provider.readDataForTileAt(0, 0, bitmap);
    provider.readDataForTileAt(side, 0, bitmap);
    const int32_t width = provider.imageWidth(), height = provider.imageHeight();
    if (width > 0 && height > 0 && width <= 2 * side && height <= 2 * side) {
        Bitmap whole;
        whole.setData(width, height, provider.spp(), uint32_t(provider.bps()), nullptr, true);
        provider.readDataForImageInto(whole, 0, 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool once = [] {
        TIFFSetErrorHandler(quiet);
        TIFFSetWarningHandler(quiet);
        logz::sDebugLevel = 0;
        return true;
    }();
    (void)once;

    const std::string folder = image_fuzz::workFolder() + "/image.tiles";
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(folder, ignored);

    static constexpr std::string_view kSeparator = "\n--tile--\n";
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find(kSeparator);
    const size_t descriptionSize = split == std::string_view::npos ? size : split;
    const uint8_t* tile = split == std::string_view::npos ? nullptr : data + split + kSeparator.size();
    const size_t tileSize = tile ? size - split - kSeparator.size() : 0;

    writeFile(folder + "/ImageProperties.xml", data, descriptionSize);
    if (tile) {
        writeFile(folder + "/TIF/L99_Q0_Y00000_X00000.tif", tile, tileSize);
        writeFile(folder + "/TileGroup0/0-0-0.tif", tile, tileSize);
    }

    TIFFTOFProvider provider;
    if (!provider.initWithContentsOfFile(folder, 0, 0))
        return 0;
    provider.hasAlpha();
    provider.maxVal();
    provider.getChannelNames();
    provider.getSimulatedChannelNames();
    provider.getChannelColors();
    const uint8_t* icc = nullptr;
    uint64_t iccLength = 0;
    provider.getICCProfile(icc, iccLength);

    readLevel(provider, tile, tileSize);
    if (provider.setLevelIndex(provider.levelCount() - 1))
        readLevel(provider, tile, tileSize);
    provider.clearFailedTiles();
    return 0;
}
