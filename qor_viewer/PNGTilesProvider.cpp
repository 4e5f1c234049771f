// The PNG provider. libpng decodes a file once per header, so every pixel read goes through a
// reader of its own and the provider's reader keeps answering the header questions.
#include "qor_viewer/PNGTilesProvider.h"

#include <png.h>

PNGTilesProvider::~PNGTilesProvider() = default;

bool PNGTilesProvider::makeReader(const std::string& path) { return openReader<PNGInputException>(path); }

bool PNGTilesProvider::readHeader(Layout& layout)
{
    if (!readReaderHeader<PNGInputException>())
        return false;
    layout = Layout::of(*mReader, mReader->samplesPerPixel);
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
        if (!mLayout.readAgainBy(pixels))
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
