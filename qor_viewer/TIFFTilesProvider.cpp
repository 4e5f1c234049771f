// The TIFF file provider: direct reads through an open reader, or a pyramid over the whole
// image when a strip file is larger than the caller keeps as one tile.
#include "qor_viewer/TIFFTilesProvider.h"

#include <unistd.h>

#include <cmath>

#include "qor_viewer/ProviderTiles.h"

namespace {

// A reason's explanation after its fixed words, when there is one.
std::string detail(const std::string& problem) { return problem.empty() ? std::string() : ": " + problem; }

} // namespace

TIFFTilesProvider::~TIFFTilesProvider() = default;

// Clears what an earlier file left, pyramid and reader together: every accessor below asks mMipmap
// first, so a pyramid that outlived its file would go on answering for the new one.
void TIFFTilesProvider::discard()
{
    mMipmap.reset();
    mReader.reset();
}

// Needs a reader whose header has been read. Init passes the reader's own samples and bits, so
// only the limits decide there; setLevelIndex passes those of the directory it leaves.
bool TIFFTilesProvider::currentDirectoryUsable(int32_t samples, int32_t bits)
{
    const TIFFInput& r = *mReader;
    if (r.samplesPerPixel != samples || r.bitsPerSample != bits)
        return false;
    if (!imageWithinLimits(r.width, r.height, r.samplesPerPixel, r.bitsPerSample))
        return false;
    // A strip file has no tile size to check, so the tile limits count for tiled files only.
    return !r.tiled || tileWithinLimits(r.tileWidth, r.tileLength, r.samplesPerPixel, r.bitsPerSample);
}

// Opens the file, selects directory 0, reads its header, checks the limits and then picks one of
// two ways to serve: the open reader, or a pyramid built from all pixels. A path that cannot be
// read returns before discard(), so a file opened earlier stays in place.
bool TIFFTilesProvider::initWithContentsOfFile(const std::string& path, int32_t maxWidth, int32_t maxHeight)
{
    if (::access(path.c_str(), R_OK) != 0) {
        mReason = "File not found: " + path;
        return false;
    }
    discard();
    mReader = std::make_unique<TIFFInput>(path);
    try {
        if (!mReader->open()) {
            // The reader's own explanation is copied into mReason before the reader, which holds
            // it, is destroyed; the catch block below keeps the same order.
            mReason = "File could not be opened: " + path + detail(mReader->problem);
            mReader.reset();
            return false;
        }
        mReader->setResourceLocation(mResourceLocation);
        if (!mReader->setImageIndex(0)) {
            if (mReader->problem.empty())
                mReader->problem = "its first image cannot be read";
            // Thrown only to share the catch block with the reader's own exceptions, so a missing
            // first image and a bad header end with the same kind of reason.
            throw TIFFInputException();
        }
        mReader->readHeader();
    } catch (const TIFFInputException&) {
        // Sizes the reader refuses outright, or a directory it cannot read.
        mReason = kIncorrectMetaDataReason + detail(mReader->problem);
        mReader.reset();
        return false;
    }
    if (!currentDirectoryUsable(mReader->samplesPerPixel, mReader->bitsPerSample)) {
        const TIFFInput& r = *mReader;
        std::string problem = imageLimitsProblem(r.width, r.height, r.samplesPerPixel, r.bitsPerSample);
        // The image itself may be fine and its tiles not, so the search for a reason goes on to
        // the tile size, and then to the tile side, which gets a text of its own.
        if (problem.empty() && r.tiled)
            problem = imageLimitsProblem(r.tileWidth, r.tileLength, r.samplesPerPixel, r.bitsPerSample);
        if (problem.empty() && r.tiled)
            problem = "its tiles of " + std::to_string(r.tileWidth) + " x " + std::to_string(r.tileLength) +
                      " pixels are beyond " + std::to_string(kMaxTileSide) + " on a side";
        mReason = kIncorrectMetaDataReason + detail(problem);
        mReader.reset();
        return false;
    }
    // Tiled files are served directly whatever their size. With a maximum of 4096 x 4096, a strip
    // file of 5000 x 3000 goes on to the pyramid, since one side over the maximum is enough.
    if (mReader->tiled || (int64_t(mReader->width) <= maxWidth && int64_t(mReader->height) <= maxHeight))
        return true;

    // Larger than the caller keeps as one tile: read it whole with a reader of its own, and
    // keep the first for the header questions.
    TIFFInput whole(path);
    whole.setResourceLocation(mResourceLocation);
    Bitmap* bitmap = whole.newBitmapRaw(0);
    if (!bitmap) {
        mReason = "Image has problems" + detail(whole.problem.empty() ? "its pixels could not be read" : whole.problem);
        return false;
    }
    mMipmap = std::make_unique<Mipmap>(bitmap, kMipmapTileSize);
    return true;
}

// A pyramid counts as tiled even though the file is not: callers then ask for tiles of
// kMipmapTileSize instead of one tile of the image's size.
bool TIFFTilesProvider::isImageTiled()
{
    if (mMipmap)
        return true;
    return mReader && mReader->tiled;
}

// The width of the current level, not of the file: setLevelIndex moves the pyramid's level or
// reads another directory's header into the reader, and the answer changes with it.
int32_t TIFFTilesProvider::imageWidth()
{
    if (mMipmap)
        return mMipmap->currentWidth;
    return mReader ? int32_t(mReader->width) : 0;
}

int32_t TIFFTilesProvider::imageHeight()
{
    if (mMipmap)
        return mMipmap->currentHeight;
    return mReader ? int32_t(mReader->height) : 0;
}

int32_t TIFFTilesProvider::tileWidth()
{
    if (mMipmap)
        return kMipmapTileSize;
    if (!mReader)
        return 0;
    // A strip file is one tile as wide as the image, the shape readDataForTileAt demands of the
    // bitmap.
    return int32_t(mReader->tiled ? mReader->tileWidth : mReader->width);
}

int32_t TIFFTilesProvider::tileHeight()
{
    if (mMipmap)
        return kMipmapTileSize;
    if (!mReader)
        return 0;
    return int32_t(mReader->tiled ? mReader->tileLength : mReader->height);
}

// Levels are the pyramid's halvings or the file's directories. When the directories cannot be
// counted the answer is 0, and setLevelIndex then refuses every level.
int32_t TIFFTilesProvider::levelCount()
{
    if (mMipmap)
        return mMipmap->levelCount;
    if (!mReader)
        return 0;
    try {
        return mReader->getImageCount();
    } catch (const TIFFInputException&) {
        return 0;
    }
}

int32_t TIFFTilesProvider::levelIndex()
{
    if (mMipmap)
        return mMipmap->currentLevel;
    if (!mReader)
        return 0;
    try {
        return mReader->getImageIndex();
    } catch (const TIFFInputException&) {
        return 0;
    }
}

// Moves the reader to another directory and keeps it there only if its header can be read and
// served. Otherwise it returns to the previous directory and reads that header again, because the
// size questions are answered from the reader's current fields.
bool TIFFTilesProvider::setLevelIndex(int32_t level)
{
    if (mMipmap)
        return mMipmap->setCurrentLevel(level);
    if (!mReader || level < 0 || level >= levelCount())
        return false;
    // Taken before the move, since readHeader replaces these fields. Each accepted move requires
    // them to be equal, so they are still the values of directory 0.
    const int32_t samples = mReader->samplesPerPixel, bits = mReader->bitsPerSample;
    const uint16_t previous = mReader->getImageIndex();
    try {
        if (mReader->setImageIndex(uint16_t(level))) {
            mReader->readHeader();
            // A directory of another sample layout would not fit the bitmaps the caller
            // made from this provider's answers.
            if (currentDirectoryUsable(samples, bits))
                return true;
        }
    } catch (const TIFFInputException&) {}
    try {
        if (mReader->setImageIndex(previous))
            mReader->readHeader();
    } catch (const TIFFInputException&) {}
    return false;
}

// x and y are pixel positions in the current level. A strip file served directly has a single
// tile, so they play no part there and the bitmap must have the shape of the whole image.
bool TIFFTilesProvider::readDataForTileAt(int32_t x, int32_t y, Bitmap& bitmap, bool)
{
    if (mMipmap)
        return provider_tiles::readMipmapTile(*mMipmap, kMipmapTileSize, x, y, bitmap, spp(), bps());
    if (!mReader)
        return false;
    TIFFInput& r = *mReader;
    try {
        if (r.tiled) {
            // The reader writes a whole tile of the file's layout: only a bitmap of exactly
            // that shape can take it.
            if (x < 0 || y < 0 || uint32_t(x) >= r.width || uint32_t(y) >= r.height ||
                !bitmapHasShape(bitmap, r.tileWidth, r.tileLength, r.samplesPerPixel, r.bitsPerSample))
                return false;
            return r.readTileAt(uint32_t(x), uint32_t(y), bitmap.data);
        }
        if (!bitmapHasShape(bitmap, r.width, r.height, r.samplesPerPixel, r.bitsPerSample))
            return false;
        return r.readDataIntoBuffer(bitmap.data, 0, 0);
    } catch (const TIFFInputException&) {
        return false;
    }
}

bool TIFFTilesProvider::readDataForImageInto(Bitmap& bitmap, uint32_t firstRow, uint32_t rowCount)
{
    if (mMipmap)
        return provider_tiles::copyMipmapLevel(*mMipmap, bitmap);
    if (!mReader)
        return false;
    TIFFInput& r = *mReader;
    const uint32_t rows = provider_tiles::rowsToRead(r.height, firstRow, rowCount);
    // The bitmap's own height is passed to the shape check, which leaves only width, samples and
    // bits to match; the height merely has to hold the rows. A band of 100 rows thus fits a bitmap
    // of 256 rows.
    if (rows == 0 || !bitmapHasShape(bitmap, r.width, bitmap.height, r.samplesPerPixel, r.bitsPerSample) ||
        uint32_t(bitmap.height) < rows)
        return false;
    try {
        // A strip that fails to decode fails the read: the caller must not take it as whole.
        return r.readDataIntoBuffer(bitmap.data, firstRow, rowCount);
    } catch (const TIFFInputException&) {
        return false;
    }
}

// Asked of the reader even when a pyramid serves the pixels: init keeps the first reader open for
// this, and readDataForTileAt hands the values to the pyramid's tile copy.
int32_t TIFFTilesProvider::bps() { return mReader ? mReader->bitsPerSample : 0; }
int32_t TIFFTilesProvider::spp() { return mReader ? mReader->samplesPerPixel : 0; }

bool TIFFTilesProvider::hasAlpha() { return provider_tiles::hasAlpha(spp(), isCMYK(), isNColor()); }

// Photometric interpretation 5 is TIFF's "separated", the one used for CMYK inks.
bool TIFFTilesProvider::isCMYK() { return mReader && mReader->photometric == 5; }

float TIFFTilesProvider::dpi() { return mReader ? mReader->dpi : 0.0f; }

float TIFFTilesProvider::maxVal() { return mReader ? provider_tiles::maxValFor(bps()) : 0.0f; }

bool TIFFTilesProvider::getICCProfile(const uint8_t*& data, uint64_t& length)
{
    data = nullptr;
    length = 0;
    if (!mReader)
        return false;
    // The reader reports a 32-bit length and the interface wants 64 bits, hence the local;
    // `length` stays 0 unless the profile was found.
    uint32_t n = 0;
    if (!mReader->getICCProfile(data, n))
        return false;
    length = n;
    return true;
}

// Points into the reader, so the list is valid only until the next init or the provider's end; the
// same holds for the colors below.
const std::vector<std::string>* TIFFTilesProvider::getChannelNames() { return mReader ? &mReader->inkNames : nullptr; }

const std::vector<std::string>* TIFFTilesProvider::getChannelColors()
{
    return mReader ? &mReader->inkColors : nullptr;
}
