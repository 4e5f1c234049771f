// Serves a PNG file.
#pragma once

#include <memory>

#include "qor_2D/PNGInput.h"
#include "qor_viewer/WholeImageTilesProvider.h"

class PNGTilesProvider : public WholeImageTilesProvider {
public:
    ~PNGTilesProvider() override;
    bool isCMYK() override { return false; }

protected:
    bool makeReader(const std::string& path) override;
    void dropReader() override { mReader.reset(); }
    bool hasReader() const override { return mReader != nullptr; }
    bool readHeader(Layout& layout) override;
    bool readStoredPixels(void* buffer) override;
    uint32_t imageColorType() const override;
    void buildChannelNames(std::vector<std::string>& names) override;
    bool readerICCProfile(const uint8_t*& data, uint32_t& length) override;

private:
    std::unique_ptr<PNGInput> mReader;
};
