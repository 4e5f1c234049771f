// The Photoshop document provider: channel names merged from the process colours and the
// file's own names, and RGB served as three samples.
#include "qor_viewer/PSDTilesProvider.h"

#include "foundation/utils.h"

#include <algorithm>
#include <cctype>

namespace {

bool isCMYKKind(int32_t kind) { return kind == Bitmap::kColorCMYK || kind == Bitmap::kColorCMYKSpots; }

} // namespace

PSDTilesProvider::~PSDTilesProvider() = default;

bool PSDTilesProvider::isCMYK() { return mReader && isCMYKKind(mReader->colorType); }

bool PSDTilesProvider::makeReader(const std::string& path) { return openReader<PSDInputException>(path); }

bool PSDTilesProvider::readHeader(Layout& layout)
{
    if (!readReaderHeader<PSDInputException>())
        return false;
    layout = Layout::of(*mReader, mReader->channels);
    return true;
}

int32_t PSDTilesProvider::servedSamples() const
{
    if (!mReader)
        return 0;
    if (mReader->channels == 1 || isCMYKKind(mReader->colorType))
        return mReader->channels;
    return 3;
}

bool PSDTilesProvider::readStoredPixels(void* buffer)
{
    try {
        return mReader && mReader->readDataIntoBuffer(buffer);
    } catch (const PSDInputException&) {
        return false;
    }
}

uint32_t PSDTilesProvider::imageColorType() const { return mReader ? uint32_t(mReader->colorType) : 0; }

Bitmap* PSDTilesProvider::prepareForPyramid(Bitmap* whole)
{
    if (whole->colorType != Bitmap::kColorRGB || whole->samplesPerPixel == 3)
        return whole;
    // RGB is served as three samples: the pyramid keeps only those.
    auto* rgb = new Bitmap();
    rgb->setData(whole->width, whole->height, 3, whole->bitsPerSample, nullptr, true);
    rgb->copy(0, 0, *whole, 0, 0, whole->width, whole->height);
    rgb->colorType = whole->colorType;
    delete whole;
    return rgb;
}

void PSDTilesProvider::buildChannelNames(std::vector<std::string>& names)
{
    names.clear();
    const int32_t kind = mReader->colorType;
    if (isCMYKKind(kind))
        names = {"Cyan", "Magenta", "Yellow", "Black"};
    else if (kind == Bitmap::kColorRGB)
        names = {"Red", "Green", "Blue"};
    else if (mReader->channels == 1)
        names = {"Gray"};
    // The file's own names repeat the process channels in some documents: those are
    // dropped where they stand at their process position.
    static const char* const kProcessNames[4][2] = {
        {"cyan", "red"}, {"magenta", "green"}, {"yellow", "blue"}, {"black", "black"}};
    const std::vector<std::string>& own = mReader->channelNames;
    for (size_t i = 0; i < own.size(); ++i) {
        std::string name = lowerCase(own[i]);
        if (i < 4 && (name == kProcessNames[i][0] || name == kProcessNames[i][1]))
            continue;
        if (i == 0 && name == "transparency")
            name = "transparency_remove";
        names.push_back(name);
    }
}
