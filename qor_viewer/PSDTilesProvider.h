// Serves a flattened Photoshop document: process colours and, for RGB, three samples only,
// whatever extra channels the file stores.
#pragma once

#include <memory>

#include "qor_2D/PSDInput.h"
#include "qor_viewer/WholeImageTilesProvider.h"

class PSDTilesProvider : public WholeImageReaderProvider<PSDInput> {
public:
    ~PSDTilesProvider() override;
    bool isCMYK() override;

protected:
    bool makeReader(const std::string& path) override;
    bool readHeader(Layout& layout) override;
    int32_t servedSamples() const override;
    bool readStoredPixels(void* buffer) override;
    uint32_t imageColorType() const override;
    Bitmap* prepareForPyramid(Bitmap* whole) override;
    void buildChannelNames(std::vector<std::string>& names) override;
};
