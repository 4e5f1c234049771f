// The tile-folder provider: the folder's description, its two tile naming layouts, the
// pyramid levels, and tile reads that never trust a tile's own idea of its shape.
#include "qor_viewer/TIFFTOFProvider.h"

#include "foundation/logz.h"
#include "foundation/myXmlDoc.h"
#include "foundation/qorPathFormat.h"
#include "qor_2D/TIFFInput.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

logz gLog("tileFolder", "", true, "", 0);

// Both file names begin with a slash because they are appended directly to the folder path.
const char* const kDescriptionName = "/ImageProperties.xml";
const char* const kDefinitionsName = "/SpotDefinitions.CIE";
const char* const kCannotOpen = "File could not be opened: ";
const char* const kHasProblems = "Image has problems: ";
const char* const kIncorrectMetaData = "incorrect meta data";
const char* const kInvalidMetaData = "invalid meta data";
// A description of at least this many attributes carries the sample layout itself; a shorter
// one takes it from the probe tile.
constexpr int32_t kFullDescriptionAttributes = 10;

// The decimal integer at the start of the text (leading blanks and a sign allowed; 0 when there
// is none). A value beyond 32 bits saturates rather than wrapping, so that a huge size can never
// come back as a small one.
int32_t leadingInteger(const char* text)
{
    errno = 0;
    // strtoll already stops at its own limits for longer digit strings, so the clamp below sees a
    // usable value for text of any length. "4294967297" gives 2147483647, where a plain cast would
    // give 1.
    const long long value = std::strtoll(text, nullptr, 10);
    return int32_t(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

// Gives 0 when the text holds no number; for DPI that leads to the default of 72.
float leadingDecimal(const char* text) { return std::strtof(text, nullptr); }

// Only whole-byte depths pass, so the division by 8 in tileFits is exact.
bool isSupportedDepth(int32_t bits) { return bits == 8 || bits == 16 || bits == 32; }

// Whether a tile of this shape stays within the limits, computed without overflow.
bool tileFits(int32_t tileSize, int32_t samples, int32_t bits)
{
    // These range checks come first because they bound each factor: samples times bytes per sample
    // is then at most 32 x 4, so that product needs no overflow check of its own.
    if (tileSize < 1 || tileSize > TIFFTOFProvider::kMaxTileSize || samples < 1 ||
        samples > TIFFTOFProvider::kMaxSamplesPerPixel || !isSupportedDepth(bits))
        return false;
    size_t pixels = 0, bytes = 0;
    if (__builtin_mul_overflow(size_t(tileSize), size_t(tileSize), &pixels) ||
        __builtin_mul_overflow(pixels, size_t(samples) * size_t(bits / 8), &bytes))
        return false;
    // The limit itself is allowed: 1024 x 1024 pixels with 32 samples of 16 bits is exactly 64 MiB
    // and passes, while the same tile at 32 bits is 128 MiB and is refused.
    return bytes <= TIFFTOFProvider::kMaxTileBytes;
}

// The level count of a pyramid that halves until the largest side fits one tile: 1 plus
// log2 of the tiles across, rounded up.
int32_t levelsFor(int32_t width, int32_t height, int32_t tileSize)
{
    // Tiles across the longer side, rounded up. The sum is unsigned, so two large int32_t values
    // cannot overflow it. The tile size must be above zero, which initialise checks before it
    // calls this.
    uint32_t n = (uint32_t(std::max(width, height)) + uint32_t(tileSize) - 1) / uint32_t(tileSize);
    if (n < 2)
        return 1;
    int32_t levels = 1;
    // Each pass adds one level and halves the tile count, rounding up. The stop test uses the
    // count from before the halving: 2 or less means the level just counted fits in one tile. A
    // side of 1000 with 256-pixel tiles starts at 4, goes to 2 and then 1, and gives 3 levels; 5
    // tiles go 5, 3, 2, 1 and give 4.
    for (;;) {
        const uint32_t remembered = n;
        n = (n + 1) / 2;
        ++levels;
        if (remembered <= 2)
            break;
    }
    return levels;
}

} // namespace

TIFFTOFProvider::TIFFTOFProvider() = default;

TIFFTOFProvider::~TIFFTOFProvider() = default;

std::vector<std::string> TIFFTOFProvider::splitList(const std::string& text)
{
    static const std::string kComma = "(comma)";
    std::vector<std::string> items;
    size_t pos = 0;
    while (pos < text.size()) {
        // Without a further comma, find returns npos and the minimum turns it into the end of the
        // text, so the last item needs no special case.
        const size_t end = std::min(text.find(',', pos), text.size());
        if (end > pos) {
            std::string item = text.substr(pos, end - pos);
            // The replacement runs after the split, so a comma it puts in cannot divide the item.
            // "Red,,Deep(comma) Blue" gives two items, "Red" and "Deep, Blue".
            for (size_t at = item.find(kComma); at != std::string::npos; at = item.find(kComma, at + 1))
                item.replace(at, kComma.size(), ",");
            items.push_back(std::move(item));
        }
        pos = end + 1;
    }
    return items;
}

// The two size arguments are ignored. The logged folder may already be the one applyCloneRule
// moved to, while the reason still names the path that was tried.
bool TIFFTOFProvider::initWithContentsOfFile(const std::string& path, int32_t, int32_t)
{
    mValid = initialise(path);
    if (!mValid)
        gLog.printf("%s: %s\n", mFolderPath.c_str(), mReason.c_str());
    return mValid;
}

// Works in a fixed order: parse the description, check the sizes, derive levels and layout, then
// settle the sample layout. mValid stays false throughout; only initWithContentsOfFile sets it,
// from the result returned here.
bool TIFFTOFProvider::initialise(const std::string& path)
{
    mValid = false;
    mFolderPath = path;
    const std::string description = mFolderPath + kDescriptionName;
    if (!pathReadable(description)) {
        mReason = kCannotOpen + description;
        applyCloneRule();
        return false;
    }

    mProfileName.clear();
    mProfileFingerprint.clear();
    xmlDocPtr doc = readOutsideXmlFile(description.c_str(), kXmlParseStrictOptions);
    xmlNodePtr root = doc ? xmlDocGetRootElement(doc) : nullptr;
    // Parsing can fail outright or give a document without a root element; only the second case
    // leaves a document to free.
    if (!root) {
        if (doc)
            xmlFreeDoc(doc);
        mReason = std::string(kHasProblems) + kInvalidMetaData;
        // A damaged description is fetched again by the image item.
        std::remove(description.c_str());
        return false;
    }

    // Both counts serve only the check below. Starting at 1 lets a description that omits them
    // pass, while an explicit 0 is refused.
    int32_t tileCount = 1, imageCount = 1;
    float version = 0.0f;
    enum Kind { kInteger, kDecimal, kText, kPresence };
    struct Attribute {
        const char* name;
        Kind kind;
        void* field;
    };
    // Each kind must match the type its pointer refers to, since the switch below casts the void
    // pointer unchecked: int32_t, float, std::string or bool. Every entry also counts towards
    // kFullDescriptionAttributes, so a new one can move a description from the probe tile route to
    // the full route.
    const Attribute attributes[] = {
        {"WIDTH", kInteger, &mImageWidth},
        {"HEIGHT", kInteger, &mImageHeight},
        {"NUMTILES", kInteger, &tileCount},
        {"NUMIMAGES", kInteger, &imageCount},
        {"VERSION", kDecimal, &version},
        {"TILESIZE", kInteger, &mTileSize},
        {"SPP", kInteger, &mSamplesPerPixel},
        {"BPS", kInteger, &mBitsPerSample},
        {"ISCMYK", kInteger, &mCMYK},
        {"ISNCOLOR", kInteger, &mNColor},
        {"DPI", kDecimal, &mDpi},
        {"CHANNELNAMES", kText, &mChannelNamesText},
        {"SIMULATED_CHANNELNAMES", kText, &mSimulatedChannelNamesText},
        {"CHANNELCOLORS", kText, &mChannelColorsText},
        {"EMPTY_CMYK", kPresence, &mEmptyCMYK},
        {"PROFILENAME", kText, &mProfileName},
        {"PROFILEFINGERPRINT", kText, &mProfileFingerprint},
    };
    int32_t present = 0;
    // An absent attribute leaves its field as it was, so a missing VERSION stays 0 and selects the
    // TileGroup0 layout. Attributes outside the table are not counted.
    for (const Attribute& attribute : attributes) {
        xmlChar* value = xmlGetProp(root, BAD_CAST attribute.name);
        if (!value)
            continue;
        ++present;
        const char* text = reinterpret_cast<const char*>(value);
        switch (attribute.kind) {
        case kInteger: *static_cast<int32_t*>(attribute.field) = leadingInteger(text); break;
        case kDecimal: *static_cast<float*>(attribute.field) = leadingDecimal(text); break;
        case kText: *static_cast<std::string*>(attribute.field) = text; break;
        // Presence alone sets the flag; even a value of "0" turns it on.
        case kPresence: *static_cast<bool*>(attribute.field) = true; break;
        }
        // xmlGetProp hands over a copy that must be freed here. Text values have been copied into
        // their std::string by now.
        xmlFree(value);
    }
    xmlFreeDoc(doc);

    // Sizes are checked against the limits here, before the level count, the tile reads or any
    // caller sizes a buffer from them.
    if (mImageWidth < 1 || mImageHeight < 1 || tileCount < 1 || imageCount < 1 || mTileSize < kMinTileSize ||
        mImageWidth > Bitmap::kMaxSide || mImageHeight > Bitmap::kMaxSide || mTileSize > kMaxTileSize) {
        mReason = std::string(kHasProblems) + kIncorrectMetaData;
        return false;
    }
    // Needs the checks above, since the tile size is a divisor here.
    mLevelCount = levelsFor(mImageWidth, mImageHeight, mTileSize);
    mLevelIndex = 0;
    // The exact comparison works because the text "0.999" and the literal both convert to the same
    // nearest float.
    mLayout = version == 0.999f ? 1 : 0;

    // On the short route the probe tile's values replace any SPP, BPS, ISCMYK, ISNCOLOR and DPI
    // the description gave.
    if (present < kFullDescriptionAttributes) {
        if (!readProbeTile())
            return false;
    } else {
        if (mDpi == 0.0f)
            mDpi = 72.0f;
        // Writing the DPI test as a negated comparison also refuses NaN, which strtof accepts as
        // text and which would slip past a test for zero or less.
        if (mSamplesPerPixel < 2 || !isSupportedDepth(mBitsPerSample) || !(mDpi > 0.0f) ||
            !tileFits(mTileSize, mSamplesPerPixel, mBitsPerSample)) {
            mReason = std::string(kHasProblems) + kIncorrectMetaData;
            return false;
        }
        if (!mChannelNamesText.empty()) {
            mChannelNames = splitList(mChannelNamesText);
            // Built before applyCloneRule runs, so for a clone this path points into the clone's
            // own folder.
            mChannelDefinitions = mFolderPath + kDefinitionsName;
        }
        if (!mSimulatedChannelNamesText.empty())
            mSimulatedChannelNames = splitList(mSimulatedChannelNamesText);
        if (!mChannelColorsText.empty())
            mChannelColors = splitList(mChannelColorsText);
    }
    // Must come after the description has been read from the given folder; from here on, tile
    // paths lead to the image the clone was made from.
    applyCloneRule();
    return true;
}

// Takes samples, depth, colour kind, DPI and ink lists from one tile, for descriptions too short
// to state them. It relies on mTileSize and mLayout being set already: the first enters the size
// check, the second picks the probe's name.
bool TIFFTOFProvider::readProbeTile()
{
    const std::string probe = probeTilePath();
    TIFFInput tile(probe);
    if (!fileExists(probe) || !tile.open()) {
        mReason = kCannotOpen + probe;
        applyCloneRule();
        return false;
    }
    // The exception becomes a flag so that an unreadable header and unusable values end in the
    // same failure below.
    bool headerRead = true;
    try {
        tile.readHeader();
    } catch (const TIFFInputException&) {
        headerRead = false;
    }
    if (headerRead) {
        mSamplesPerPixel = tile.samplesPerPixel;
        mBitsPerSample = tile.bitsPerSample;
        mCMYK = tile.photometric == 5 ? 1 : 0; // separated
        mNColor = 0;
        mDpi = tile.dpi == 0.0f ? 72.0f : tile.dpi;
    }
    if (!headerRead || mSamplesPerPixel < 2 || !isSupportedDepth(mBitsPerSample) || !(mDpi > 0.0f) ||
        !tileFits(mTileSize, mSamplesPerPixel, mBitsPerSample)) {
        mReason = std::string(kCannotOpen) + kIncorrectMetaData;
        return false;
    }
    mChannelNames = tile.inkNames;
    mChannelColors = tile.inkColors;
    mSimulatedChannelNames.clear();
    mChannelDefinitions = mFolderPath + kDefinitionsName;
    return true;
}

void TIFFTOFProvider::applyCloneRule()
{
    // A clone keeps its own description in a "clone" folder inside the image it was cloned
    // from, and reads that image's tiles.
    const size_t slash = mFolderPath.rfind('/');
    // Only the second-to-last path component is tested, and a match removes the last two:
    // "/jobs/a/clone/b" becomes "/jobs/a". Other paths stay unchanged.
    if (slash == std::string::npos)
        return;
    const std::string head = mFolderPath.substr(0, slash);
    const size_t previous = head.rfind('/');
    const std::string last = previous == std::string::npos ? head : head.substr(previous + 1);
    if (last != "clone")
        return;
    mFolderPath = previous == std::string::npos ? std::string() : head.substr(0, previous);
}

std::string TIFFTOFProvider::reasonForInitFailure() { return mReason; }

// Each level halves the size and rounds down: 1001 pixels are 500 at level 1 and 250 at level 2.
int32_t TIFFTOFProvider::imageWidth() { return mImageWidth >> mLevelIndex; }

int32_t TIFFTOFProvider::imageHeight() { return mImageHeight >> mLevelIndex; }

// Level 0 is full size. The chosen index is shared state: it changes the reported image size and
// the tile paths of later reads. A refused level leaves the current one in place.
bool TIFFTOFProvider::setLevelIndex(int32_t level)
{
    if (level < 0 || level >= mLevelCount)
        return false;
    mLevelIndex = level;
    return true;
}

std::string TIFFTOFProvider::tilePath(int32_t x, int32_t y) const
{
    char name[96];
    if (mLayout == 1) {
        // This layout names tiles by pixel position and counts levels from full size: level 1 with
        // x 512 and y 256 gives "/L01_Q0_Y00256_X00512.tif".
        std::snprintf(name, sizeof name, "/L%02d_Q0_Y%05d_X%05d.tif", mLevelIndex, y, x);
        return mFolderPath + mTIFFolderName + name;
    }
    // The tile size is 0 until a description has been read, and this keeps the divisions below
    // defined.
    const int32_t tile = mTileSize > 0 ? mTileSize : 1;
    // This layout counts levels from the smallest and names tiles by column and row. With 3 levels
    // and 256-pixel tiles, x 512 and y 256 at level 0 give "/TileGroup0/2-2-1.tif".
    std::snprintf(name, sizeof name, "/TileGroup0/%d-%d-%d.tif", mLevelCount - 1 - mLevelIndex, x / tile, y / tile);
    return mFolderPath + name;
}

std::string TIFFTOFProvider::probeTilePath() const
{
    // The first layout keeps its probe under a fixed level number of 99. The other uses the first
    // tile of the smallest level, which is also an ordinary image tile.
    if (mLayout == 1)
        return mFolderPath + mTIFFolderName + "/L99_Q0_Y00000_X00000.tif";
    return mFolderPath + "/TileGroup0/0-0-0.tif";
}

// A tile may be requested many times while it is broken; the search keeps each path in the list
// once, in order of first failure.
void TIFFTOFProvider::addFailedTile(const std::string& path)
{
    if (std::find(mFailedTiles.begin(), mFailedTiles.end(), path) == mFailedTiles.end())
        mFailedTiles.push_back(path);
}

// Failure has three grades. A tile that is missing or does not decode joins the failed list; one
// with an unusable sample count or an empty size is just refused; one that contradicts the image's
// depth or tile size clears mValid, after which further reads are refused at once.
bool TIFFTOFProvider::readDataForTileAt(int32_t x, int32_t y, Bitmap& bitmap, bool)
{
    if (!mValid || !bitmap.data)
        return false;
    // Pixels go straight into the caller's buffer: it must have the shape this provider
    // answers for its tiles.
    if (bitmap.width != mTileSize || bitmap.height != mTileSize || bitmap.samplesPerPixel != mSamplesPerPixel ||
        int32_t(bitmap.bitsPerSample) != mBitsPerSample)
        return false;

    const std::string path = tilePath(x, y);
    TIFFInput tile(path);
    if (!fileExists(path) || !tile.open()) {
        addFailedTile(path);
        return false;
    }
    try {
        tile.readHeader();
    } catch (const TIFFInputException&) {
        // A header beyond any tile's size is a damaged download: fetch it again.
        addFailedTile(path);
        return false;
    }
    // Depth must match exactly, because no conversion takes place between the tile and the
    // caller's buffer.
    if (int32_t(tile.bitsPerSample) != mBitsPerSample) {
        mValid = false;
        return false;
    }
    // A tile with fewer samples would leave the rest of each pixel unset, and the caller's
    // bitmap keeps the image's shape whatever a tile says: such a tile is refused.
    const int32_t samples = tile.samplesPerPixel;
    if (samples < mSamplesPerPixel || samples > kMaxSamplesPerPixel)
        return false;
    const int32_t width = int32_t(tile.width), height = int32_t(tile.height);
    if (width > mTileSize || height > mTileSize) {
        mValid = false;
        return false;
    }
    if (width < 1 || height < 1)
        return false;

    bool read = false;
    try {
        // Only a tile of exactly the bitmap's shape may decode directly into it; any other shape
        // would put samples at the wrong places.
        if (width == mTileSize && height == mTileSize && samples == mSamplesPerPixel) {
            read = tile.readDataIntoBuffer(bitmap.data, 0, 0);
        } else {
            // An edge tile, or one with extra samples: read in its own shape, then its first
            // samples copied to the top-left corner.
            if (!Bitmap::fitsLimits(width, height, samples, mBitsPerSample))
                return false;
            Bitmap scratch;
            scratch.setData(width, height, samples, uint32_t(mBitsPerSample), nullptr, true);
            // Decoding into scratch first means a failed read of such a tile leaves the caller's
            // bitmap untouched. After a good read, only the tile's own width and height are
            // copied.
            read = tile.readDataIntoBuffer(scratch.data, 0, 0);
            if (read)
                bitmap.copy(0, 0, scratch, 0, 0, width, height);
        }
    } catch (const TIFFInputException&) {
        read = false;
    }
    if (!read)
        addFailedTile(path); // a tile that does not decode whole is fetched again
    return read;
}

// The row range is ignored; the whole current level is read.
bool TIFFTOFProvider::readDataForImageInto(Bitmap& bitmap, uint32_t, uint32_t) { return readDataForImageInto(bitmap); }

bool TIFFTOFProvider::readDataForImageInto(Bitmap& bitmap)
{
    const int32_t levelWidth = imageWidth(), levelHeight = imageHeight();
    // The target may be larger than the level but not smaller, and its samples and depth must
    // match exactly.
    if (!mValid || !bitmap.data || bitmap.width < levelWidth || bitmap.height < levelHeight ||
        bitmap.samplesPerPixel != mSamplesPerPixel || int32_t(bitmap.bitsPerSample) != mBitsPerSample)
        return false;
    // One tile-sized buffer serves every read, in the exact shape readDataForTileAt demands.
    Bitmap scratch;
    scratch.setData(mTileSize, mTileSize, mSamplesPerPixel, uint32_t(mBitsPerSample), nullptr, true);
    bool all = true;
    // The steps are in pixels of the current level, as tilePath expects. A failed tile does not
    // end the loop, so the others are still drawn and one pass can collect several failed paths.
    for (int32_t y = 0; y < levelHeight; y += mTileSize)
        for (int32_t x = 0; x < levelWidth; x += mTileSize) {
            if (readDataForTileAt(x, y, scratch))
                bitmap.copy(x, y, scratch, 0, 0, mTileSize, mTileSize);
            else
                all = false;
        }
    return all;
}

bool TIFFTOFProvider::hasAlpha()
{
    // Alpha is inferred from the sample count alone: one more than CMYK's four, RGB's three or a
    // single grey. Four samples count as alpha only when the image is not CMYK.
    return (mSamplesPerPixel == 4 && !mCMYK) || (mSamplesPerPixel == 5 && mCMYK) || mSamplesPerPixel == 2;
}

// Sets both fields so that hasCMYKData then returns exactly the value given; isCMYK and hasAlpha
// change with it.
void TIFFTOFProvider::setHasCMYKData(bool has)
{
    mCMYK = has ? 1 : 0;
    mEmptyCMYK = false;
}

float TIFFTOFProvider::maxVal()
{
    if (!mValid)
        return 0.0f;
    if (mBitsPerSample == 32)
        return -1.0f;
    // This is the number of values, not the highest one: 256 for 8 bits and 65536 for 16. Callers
    // must handle the special results above, 0 for an invalid provider and -1 for 32-bit samples.
    return float(uint64_t(1) << std::clamp(mBitsPerSample, 0, 31));
}

bool TIFFTOFProvider::getICCProfile(const uint8_t*& data, uint64_t& length)
{
    const std::string probe = probeTilePath();
    if (!fileExists(probe))
        return false;
    TIFFInput tile(probe);
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
    if (!tile.getICCProfile(bytes, size) || !bytes || size == 0)
        return false;
    // Copied into a member because the reader ends with this function. The returned pointer holds
    // until the next successful call or the provider's destruction; on failure the caller's
    // arguments stay unchanged.
    mICCProfile.assign(bytes, bytes + size);
    data = mICCProfile.data();
    length = mICCProfile.size();
    return true;
}

// Null stands for an empty list here and in the similar getters below. The pointer refers to the
// provider's own member, so it must not outlive the provider.
const std::vector<std::string>* TIFFTOFProvider::getChannelNames()
{
    return mChannelNames.empty() ? nullptr : &mChannelNames;
}

const std::vector<std::string>* TIFFTOFProvider::getSimulatedChannelNames()
{
    return mSimulatedChannelNames.empty() ? nullptr : &mSimulatedChannelNames;
}

const std::vector<std::string>* TIFFTOFProvider::getChannelColors()
{
    return mChannelColors.empty() ? nullptr : &mChannelColors;
}

// This is the path of the definitions file, not its contents, and nothing here has checked that
// the file exists.
const std::string* TIFFTOFProvider::getChannelDefinitions()
{
    return mChannelDefinitions.empty() ? nullptr : &mChannelDefinitions;
}

const std::string* TIFFTOFProvider::profileName() { return mProfileName.empty() ? nullptr : &mProfileName; }

const std::string* TIFFTOFProvider::profileFingerprint()
{
    return mProfileFingerprint.empty() ? nullptr : &mProfileFingerprint;
}

// The caller owns the new provider and must initialise it before reading tiles.
QORImageProvider* newTIFFTOFProvider() { return new TIFFTOFProvider(); }

// The result is the live list, not a copy: later failed reads extend it and clearFailedTiles
// empties it.
const std::vector<std::string>* TIFFTOFProvider::getFailedTiles()
{
    return mFailedTiles.empty() ? nullptr : &mFailedTiles;
}
