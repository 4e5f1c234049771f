// Serves a JPEG file; a file that states no density unit has its resolution from the
// "exiftags" program among the resources.
#pragma once

#include <memory>

#include "qor_2D/JPEGInput.h"
#include "qor_viewer/WholeImageTilesProvider.h"

class JPEGTilesProvider : public WholeImageReaderProvider<JPEGInput> {
public:
    ~JPEGTilesProvider() override;
    bool isCMYK() override;

protected:
    bool makeReader(const std::string& path) override;
    bool readHeader(Layout& layout) override;
    bool readStoredPixels(void* buffer) override;
    uint32_t imageColorType() const override;
    void buildChannelNames(std::vector<std::string>& names) override;
};
