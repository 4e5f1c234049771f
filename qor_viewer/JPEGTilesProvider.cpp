// The JPEG provider. libjpeg decodes rows once and in order, so every pixel read goes through
// a reader of its own and the provider's reader keeps answering the header questions.
#include "qor_viewer/JPEGTilesProvider.h"

#include <cstdio>

#include <jpeglib.h>

JPEGTilesProvider::~JPEGTilesProvider() = default;

bool JPEGTilesProvider::isCMYK() { return mReader && mReader->jpegColorSpace == JCS_CMYK; }

bool JPEGTilesProvider::makeReader(const std::string& path)
{
    mReader = std::make_unique<JPEGInput>(path);
    if (mReader->open())
        return true;
    mReader.reset();
    return false;
}

bool JPEGTilesProvider::readHeader(Layout& layout)
{
    // The resolution program is run with an argument list, never through a shell.
    const std::string tool = mResourceLocation.empty() ? std::string() : mResourceLocation + "/exiftags";
    if (!mReader->readHeader(tool.empty() ? nullptr : tool.c_str()))
        return false;
    layout = Layout::of(*mReader, mReader->samplesPerPixel);
    return true;
}

bool JPEGTilesProvider::readStoredPixels(void* buffer)
{
    JPEGInput pixels(mPath);
    if (!pixels.open() || !pixels.readHeader(nullptr))
        return false;
    // The buffer was made from the first header: a file changed since then would not fit.
    if (!mLayout.readAgainBy(pixels))
        return false;
    return pixels.readDataIntoBuffer(buffer, 0, 0);
}

uint32_t JPEGTilesProvider::imageColorType() const
{
    if (!mReader)
        return 0;
    switch (mReader->jpegColorSpace) {
    case JCS_GRAYSCALE: return Bitmap::kColorGray;
    case JCS_CMYK: return Bitmap::kColorCMYK;
    default: return Bitmap::kColorRGB;
    }
}

void JPEGTilesProvider::buildChannelNames(std::vector<std::string>& names)
{
    names.clear();
    if (mReader->jpegColorSpace == JCS_CMYK)
        names = {"Cyan", "Magenta", "Yellow", "Black"};
    else if (mLayout.storedSamples == 1)
        names = {"Gray"};
    else if (mLayout.storedSamples == 3)
        names = {"Red", "Green", "Blue"};
}
