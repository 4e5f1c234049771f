// Serves a PNG file.
#pragma once

#include <memory>

#include "qor_2D/PNGInput.h"
#include "qor_viewer/WholeImageTilesProvider.h"

// Fills in the PNG steps of a whole-image provider; only plain gray files report gray, and all
// others, gray with alpha included, report RGB.
class PNGTilesProvider : public WholeImageReaderProvider<PNGInput> {
public:
    ~PNGTilesProvider() override;
    bool isCMYK() override { return false; }

protected:
    bool makeReader(const std::string& path) override;
    bool readHeader(Layout& layout) override;
    bool readStoredPixels(void* buffer) override;
    uint32_t imageColorType() const override;
    void buildChannelNames(std::vector<std::string>& names) override;
};
