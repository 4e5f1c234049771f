// Stand-ins shared by the GL image view's suites: a view with a fixed display that counts
// its repaint requests, a tile source of any shape, and a renderer that records what the
// view asks of it.
#pragma once

#include "qor_2D/Bitmap.h"
#include "qor_overdraw/qorLayerWidget.h"
#include "qor_tile/DeepFloatPixel.h"
#include "qor_tile/TileRenderer.h"
#include "qor_viewer/QORImage.h"
#include "qor_viewer/QORImageProvider.h"
#include "qor_viewer/QORImageViewGL.h"

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace view_test {

class TestView : public QORImageViewGL {
public:
    uint32_t displayID() override { return display; }
    void setNeedsDisplay() override { ++repaints; }
    bool makeCurrentContextGL() override { return current; }

    uint32_t display = 0x42;
    int repaints = 0;
    bool current = true;
};

// Every sample of channel c at (x, y) is value(x, y, c) (8 bits); listed tiles fail.
class FakeProvider : public QORImageProvider {
public:
    int32_t width = 2000, height = 1000, tile = 256, samples = 4;
    float resolution = 300;
    std::set<std::pair<int32_t, int32_t>> failing;
    std::vector<std::string> names;
    std::vector<std::string> failed;

    static uint8_t value(int32_t x, int32_t y, int32_t c) { return uint8_t((x * 3 + y * 5 + c * 40) & 0xff); }

    bool initWithContentsOfFile(const std::string&, int32_t, int32_t) override { return true; }
    std::string reasonForInitFailure() override { return {}; }
    int32_t imageWidth() override { return width; }
    int32_t imageHeight() override { return height; }
    int32_t tileWidth() override { return tile; }
    int32_t tileHeight() override { return tile; }
    using QORImageProvider::readDataForTileAt;
    bool readDataForTileAt(int32_t x, int32_t y, Bitmap& b, bool) override
    {
        if (failing.count({x, y})) {
            failed.push_back(std::to_string(x) + "," + std::to_string(y));
            return false;
        }
        for (int32_t j = 0; j < b.height; ++j)
            for (int32_t i = 0; i < b.width; ++i)
                for (int32_t c = 0; c < samples; ++c)
                    b.data[size_t(j) * size_t(b.rowBytes) + size_t(i) * size_t(b.bytesPerPixel) + size_t(c)] =
                        value(x + i, y + j, c);
        return true;
    }
    bool readDataForImageInto(Bitmap&, uint32_t, uint32_t) override { return false; }
    int32_t bps() override { return 8; }
    int32_t spp() override { return samples; }
    bool hasAlpha() override { return false; }
    bool isNColor() override { return samples > 4; }
    bool isCMYK() override { return samples >= 4; }
    float dpi() override { return resolution; }
    float maxVal() override { return 256; }
    const std::vector<std::string>* getChannelNames() override { return names.empty() ? nullptr : &names; }
    const std::vector<std::string>* getFailedTiles() override { return &failed; }
    void clearFailedTiles() override { failed.clear(); }
};

// Takes every profile it can read; records what reaches it. While it converts tiles it
// notes the overlay's print viewport and whether the view's overlay hook is installed.
class RecordingRenderer : public TileRenderer {
public:
    std::vector<std::string> profiles; // path and intent of each profile chain set
    int outputCacheDeletions = 0;
    std::vector<qorRect> printViewports;
    std::vector<bool> overlayHooked;

    bool init(uint32_t) override { return true; }
    bool setProfileWithPathAndID(const std::string& path, int32_t intent, const std::string&, bool,
                                 const char*) override
    {
        if (FILE* f = std::fopen(path.c_str(), "rb")) {
            std::fclose(f);
            mProfilePath = path;
            profiles.push_back(path + " " + std::to_string(intent));
            return true;
        }
        return false;
    }
    void deleteOutputCaches() override { ++outputCacheDeletions; }
    bool renderTileWithIDIntoBitmap(const char* id, Bitmap** output, bool) override
    {
        printViewports.push_back(qorLayerWidget::sRendering4PrintViewport);
        overlayHooked.push_back(mOverdrawCallback != nullptr && mOverdrawObject != nullptr);
        Bitmap* tile = getInputTileWithID(id);
        if (!tile || !output || !*output)
            return false;
        std::memset((*output)->data, 0x80, size_t((*output)->byteCount));
        return true;
    }
};

// Gives the view a proof image over the provider (not opened: its size and renderer are
// set directly).
inline QORImage* attachImage(QORImageViewGL& view, FakeProvider& provider, TileRenderer* renderer = nullptr)
{
    auto image = std::make_unique<QORImage>();
    image->mProvider = &provider;
    image->mWidth = provider.width;
    image->mHeight = provider.height;
    image->mRenderer = renderer;
    view.mImage = std::move(image);
    return view.mImage.get();
}

} // namespace view_test
