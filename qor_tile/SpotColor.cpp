// The engine's services before its colour tables are built: every map is refused with a
// non-zero error, so renderers report a profile they cannot convert instead of drawing
// wrong colours.
#include "qor_tile/SpotColor.h"

namespace {
constexpr int32_t kNotAvailable = -1;
}

int32_t SpotColor::maxSizePerLUTDimension = 16384;

SpotColor::SpotColor() = default;
SpotColor::~SpotColor() = default;

Bitmap* SpotColor::getRGB2RGBLut(const char*) { return nullptr; }

const float* SpotColor::getXYZ2RGBMatrix(const char*) { return nullptr; }

bool SpotColor::getDeviceRGBForPaperWhiteFromProfile(const char*, float&, float&, float&) { return false; }

bool SpotColor::getDeviceRGBForXYZ(const float*, float&, float&, float&) { return false; }

Bitmap* SpotColor::GetDataFromPrinterProfile(const char*, int32_t, const char*, bool, int32_t& channels,
                                             int32_t& gridPoints, int32_t& error)
{
    channels = 0;
    gridPoints = 0;
    error = kNotAvailable;
    return nullptr;
}

Bitmap* SpotColor::newSpectralBitmapFromXYZ(const Bitmap&, int32_t, const std::string&, int32_t& error)
{
    error = kNotAvailable;
    return nullptr;
}

Bitmap* SpotColor::GetSpotDataWithLabel(const std::string&, const std::string&, const float*, const float*, float,
                                        int32_t& error)
{
    error = kNotAvailable;
    return nullptr;
}
