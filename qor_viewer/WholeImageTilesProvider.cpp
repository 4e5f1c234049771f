// Direct reads and the pyramid for files without tiles of their own.
#include "qor_viewer/WholeImageTilesProvider.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "qor_viewer/ProviderTiles.h"

namespace {

// Divides by 2 to the power 30 and keeps one decimal: 1,610,612,736 bytes become "1.5 GiB". The
// longest result for a 64-bit count has 17 characters, well within the buffer.
std::string gibibytes(uint64_t bytes)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f GiB", double(bytes) / double(uint64_t(1) << 30));
    return text;
}

} // namespace

WholeImageTilesProvider::~WholeImageTilesProvider() = default;

std::string WholeImageTilesProvider::tooLargeToReadWhole(const Layout& layout, uint64_t bytes)
{
    return "Image is too large to open: " + std::to_string(layout.width) + " x " + std::to_string(layout.height) +
           " pixels of " + std::to_string(layout.storedSamples) + " channels take " + gibibytes(bytes) +
           " read whole, more than the " + gibibytes(kMaxWholeReadBytes) +
           " the viewer reads from a file without tiles of its own (a tiled TIFF opens at any size)";
}

// Works through hooks of the format's class: makeReader, readHeader, then, for an image beyond the
// caller's size, readStoredPixels and prepareForPyramid. The state of the previous file is dropped
// only once the new path proves readable.
bool WholeImageTilesProvider::initWithContentsOfFile(const std::string& path, int32_t maxWidth, int32_t maxHeight)
{
    if (::access(path.c_str(), R_OK) != 0) {
        mReason = "File not found: " + path;
        return false;
    }
    mMipmap.reset();
    dropReader();
    mLayout = Layout();
    mChannelNames.clear();
    mPath = path;
    if (!makeReader(path)) {
        mReason = "File could not be opened: " + path;
        return false;
    }
    // Filled as a local, so mLayout keeps its empty default when the header cannot be read.
    Layout layout;
    if (!readHeader(layout)) {
        mReason = "File could not be opened: " + path;
        dropReader();
        return false;
    }
    // Must come before servedSamples() is called: its default answer is mLayout.storedSamples,
    // which would still be 0.
    mLayout = layout;
    // Both the stored and the served layout become rasters; a header beyond the limits is
    // refused before either is made.
    if (!imageWithinLimits(layout.width, layout.height, layout.storedSamples, layout.bits) ||
        !imageWithinLimits(layout.width, layout.height, servedSamples(), layout.bits)) {
        // Looks for the layout that was refused, the stored one first, so that the reason names
        // the numbers that broke the limit.
        std::string problem = imageLimitsProblem(layout.width, layout.height, layout.storedSamples, layout.bits);
        if (problem.empty())
            problem = imageLimitsProblem(layout.width, layout.height, servedSamples(), layout.bits);
        mReason = kIncorrectMetaDataReason + (problem.empty() ? std::string() : ": " + problem);
        dropReader();
        mLayout = Layout();
        return false;
    }
    if (layout.width > maxWidth || layout.height > maxHeight) {
        // The stored raster is the larger of the two and lives until the pyramid has its base.
        uint64_t bytes = 0;
        // Called for `bytes` alone; both layouts have already passed the limits above, so the
        // result needs no test.
        imageWithinLimits(layout.width, layout.height, std::max(layout.storedSamples, servedSamples()), layout.bits,
                          &bytes);
        // At 8 bits, 20000 x 15000 pixels with 3 samples take 900,000,000 bytes and stay under the
        // limit of 1,073,741,824; with 4 samples they take 1,200,000,000 and are refused.
        if (bytes > kMaxWholeReadBytes) {
            mReason = tooLargeToReadWhole(layout, bytes);
            dropReader();
            mLayout = Layout();
            return false;
        }
        Bitmap* whole = readStoredBitmap();
        if (!whole) {
            mReason = "Image has problems: its pixels are cut short or damaged";
            return false;
        }
        // prepareForPyramid may return another bitmap in place of the one it gets, so `whole` must
        // not be used after this line.
        mMipmap = std::make_unique<Mipmap>(prepareForPyramid(whole), kMipmapTileSize);
    }
    buildChannelNames(mChannelNames);
    return true;
}

// Allocates by mLayout, so the header must have been stored first. The unique_ptr frees the bitmap
// when the pixels cannot be read; on success release() passes it to the caller, who then owns it.
Bitmap* WholeImageTilesProvider::readStoredBitmap()
{
    auto bitmap = std::make_unique<Bitmap>();
    bitmap->setData(mLayout.width, mLayout.height, mLayout.storedSamples, uint32_t(mLayout.bits), nullptr, true);
    if (!readStoredPixels(bitmap->data))
        return nullptr;
    bitmap->colorType = imageColorType();
    return bitmap.release();
}

// With a pyramid this is the current level's width and shrinks as the level rises; without one it
// is the file's, or 0 when no reader is open.
int32_t WholeImageTilesProvider::imageWidth()
{
    if (mMipmap)
        return mMipmap->currentWidth;
    return hasReader() ? mLayout.width : 0;
}

int32_t WholeImageTilesProvider::imageHeight()
{
    if (mMipmap)
        return mMipmap->currentHeight;
    return hasReader() ? mLayout.height : 0;
}

int32_t WholeImageTilesProvider::tileWidth()
{
    if (mMipmap)
        return kMipmapTileSize;
    return hasReader() ? mLayout.width : 0;
}

int32_t WholeImageTilesProvider::tileHeight()
{
    if (mMipmap)
        return kMipmapTileSize;
    return hasReader() ? mLayout.height : 0;
}

// Without a pyramid the image has just its full size, hence one level.
int32_t WholeImageTilesProvider::levelCount()
{
    if (mMipmap)
        return mMipmap->levelCount;
    return hasReader() ? 1 : 0;
}

int32_t WholeImageTilesProvider::levelIndex() { return mMipmap ? mMipmap->currentLevel : 0; }

bool WholeImageTilesProvider::setLevelIndex(int32_t level) { return mMipmap && mMipmap->setCurrentLevel(level); }

// Without a pyramid the only tile is the whole image, so x and y are not looked at and the bitmap
// must have exactly the served shape.
bool WholeImageTilesProvider::readDataForTileAt(int32_t x, int32_t y, Bitmap& bitmap, bool)
{
    if (mMipmap)
        return provider_tiles::readMipmapTile(*mMipmap, kMipmapTileSize, x, y, bitmap, spp(), bps());
    if (!hasReader())
        return false;
    const Layout& l = mLayout;
    if (!bitmapHasShape(bitmap, l.width, l.height, servedSamples(), l.bits))
        return false;
    // Equal sample counts let the reader write straight into the caller's bitmap, with no second
    // raster in memory.
    if (l.storedSamples == servedSamples())
        return readStoredPixels(bitmap.data);
    // The file stores other samples than are served (RGB with alpha): the reader fills a
    // scratch raster of its own layout, and the first samples of each pixel are kept.
    std::unique_ptr<Bitmap> scratch(readStoredBitmap());
    if (!scratch)
        return false;
    bitmap.copy(0, 0, *scratch, 0, 0, l.width, l.height);
    return true;
}

bool WholeImageTilesProvider::readDataForImageInto(Bitmap& bitmap, uint32_t firstRow, uint32_t rowCount)
{
    if (mMipmap)
        return provider_tiles::copyMipmapLevel(*mMipmap, bitmap);
    if (!hasReader())
        return false;
    const Layout& l = mLayout;
    const uint32_t rows = provider_tiles::rowsToRead(uint32_t(l.height), firstRow, rowCount);
    // Compared in 64 bits, so that a large unsigned row count cannot turn negative. The width,
    // samples and bits must match exactly, while the bitmap may be taller than the band.
    if (rows == 0 || bitmap.height < int64_t(rows) ||
        !bitmapHasShape(bitmap, l.width, bitmap.height, servedSamples(), l.bits))
        return false;
    // readStoredPixels always writes the whole image, so the direct way is open only when all rows
    // are wanted in a bitmap of exactly that height.
    if (rows == uint32_t(l.height) && bitmap.height == l.height && l.storedSamples == servedSamples())
        return readStoredPixels(bitmap.data);
    // A band, or other stored samples: the readers read whole images, so through a scratch
    // raster of the stored layout.
    std::unique_ptr<Bitmap> scratch(readStoredBitmap());
    if (!scratch)
        return false;
    // The band lands at the top of the bitmap: with firstRow 100 and 50 rows, image rows 100 to
    // 149 go to rows 0 to 49.
    bitmap.copy(0, 0, *scratch, 0, int32_t(firstRow), l.width, int32_t(rows));
    return true;
}

int32_t WholeImageTilesProvider::bps() { return hasReader() ? mLayout.bits : 0; }
// The served count, not the stored one: callers size their bitmaps by it, and both read methods
// check them against it.
int32_t WholeImageTilesProvider::spp() { return hasReader() ? servedSamples() : 0; }

bool WholeImageTilesProvider::hasAlpha() { return provider_tiles::hasAlpha(spp(), isCMYK(), false); }

float WholeImageTilesProvider::dpi() { return hasReader() ? mLayout.dpi : 0.0f; }

float WholeImageTilesProvider::maxVal() { return hasReader() ? provider_tiles::maxValFor(mLayout.bits) : 0.0f; }

bool WholeImageTilesProvider::getICCProfile(const uint8_t*& data, uint64_t& length)
{
    data = nullptr;
    length = 0;
    uint32_t n = 0;
    // hasReader() has to be asked first, since WholeImageReaderProvider's readerICCProfile uses
    // its reader without a test.
    if (!hasReader() || !readerICCProfile(data, n))
        return false;
    length = n;
    return true;
}

// An empty list is reported as null, so callers see one form of "no names". The pointer is to a
// member that the next init clears.
const std::vector<std::string>* WholeImageTilesProvider::getChannelNames()
{
    return hasReader() && !mChannelNames.empty() ? &mChannelNames : nullptr;
}
