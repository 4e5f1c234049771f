// The PNG provider. libpng decodes a file once per header, so every pixel read goes through a
// reader of its own and the provider's reader keeps answering the header questions.
#include "qor_viewer/PNGTilesProvider.h"

#include <png.h>

PNGTilesProvider::~PNGTilesProvider() = default;

bool PNGTilesProvider::makeReader(const std::string& path)
{
    mReader = std::make_unique<PNGInput>(path);
    try {
        if (mReader->open())
            return true;
    } catch (const PNGInputException&) {}
    mReader.reset();
    return false;
}

bool PNGTilesProvider::readHeader(Layout& layout)
{
    try {
        mReader->readHeader();
    } catch (const PNGInputException&) {
        return false;
    }
    layout.width = mReader->width;
    layout.height = mReader->height;
    layout.bits = mReader->bitsPerSample;
    layout.storedSamples = mReader->samplesPerPixel;
    layout.dpi = mReader->dpi;
    return true;
}

bool PNGTilesProvider::readStoredPixels(void* buffer)
{
    try {
        PNGInput pixels(mPath);
        if (!pixels.open())
            return false;
        pixels.readHeader();
        // The buffer was made from the first header: a file changed since then would not fit.
        if (pixels.width != mLayout.width || pixels.height != mLayout.height || pixels.bitsPerSample != mLayout.bits ||
            pixels.samplesPerPixel != mLayout.storedSamples)
            return false;
        return pixels.readDataIntoBuffer(buffer);
    } catch (const PNGInputException&) {
        return false;
    }
}

uint32_t PNGTilesProvider::imageColorType() const
{
    return mReader && mReader->pngColorType == PNG_COLOR_TYPE_GRAY ? Bitmap::kColorGray : Bitmap::kColorRGB;
}

void PNGTilesProvider::buildChannelNames(std::vector<std::string>& names)
{
    names.clear();
    if (mLayout.storedSamples == 1)
        names = {"Gray"};
    else if (mLayout.storedSamples == 3)
        names = {"Red", "Green", "Blue"};
}

bool PNGTilesProvider::readerICCProfile(const uint8_t*& data, uint32_t& length)
{
    return mReader->getICCProfile(data, length);
}
