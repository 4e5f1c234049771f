// The defaults that providers keep unless their source has something to say.
#include "qor_viewer/QORImageProvider.h"

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <strings.h>

#include "qor_viewer/JPEGTilesProvider.h"
#include "qor_viewer/PNGTilesProvider.h"
#include "qor_viewer/PSDTilesProvider.h"
#include "qor_viewer/TIFFTilesProvider.h"

namespace {

// Endings tried in order; the first that ends the name decides.
enum class ProviderKind { tiff, tileFolder, png, psd, jpeg };
// An ending is stored without its dot and matched against the tail of the whole name, so a folder
// called "prooftiles" matches "tiles" just as "proof.tiles" does.
struct Ending {
    const char* ending;
    ProviderKind kind;
};
// Both spellings of a format need their own entry: "scan.tiff" ends in "iff", which "tif" does not
// match. No entry is the tail of another, so a name can match at most one of them.
constexpr Ending kEndings[] = {
    {"tif", ProviderKind::tiff},         {"tiff", ProviderKind::tiff}, {"zoom", ProviderKind::tileFolder},
    {"tiles", ProviderKind::tileFolder}, {"png", ProviderKind::png},   {"psd", ProviderKind::psd},
    {"jpg", ProviderKind::jpeg},         {"jpeg", ProviderKind::jpeg},
};
// Shorter names are never a file this viewer opens.
constexpr size_t kShortestName = 5;

// The length test must come first, because it keeps `name + length - n` from pointing before the
// start of a short name.
bool endsWith(const char* name, size_t length, const char* ending)
{
    const size_t n = std::strlen(ending);
    return length >= n && strcasecmp(name + length - n, ending) == 0;
}

} // namespace

// Only the text of the name is looked at; the disk is not touched. "a.tif" has exactly 5
// characters and gets a TIFF provider, while ".tif" has 4 and gets null. "scan.TIFF" fails on
// "tif", then matches "tiff" because case is ignored.
QORImageProvider* QORImageProvider::newBestProviderForFile(const char* name)
{
    if (!name)
        return nullptr;
    const size_t length = std::strlen(name);
    if (length < kShortestName)
        return nullptr;
    for (const Ending& e : kEndings) {
        if (!endsWith(name, length, e.ending))
            continue;
        // Each kind returns from here, so the loop goes on only past endings that did not match. A
        // new kind needs its own case, or its names would run on to the null at the end.
        switch (e.kind) {
        case ProviderKind::tiff: return new TIFFTilesProvider();
        case ProviderKind::tileFolder: return newTIFFTOFProvider();
        case ProviderKind::png: return new PNGTilesProvider();
        case ProviderKind::psd: return new PSDTilesProvider();
        case ProviderKind::jpeg: return new JPEGTilesProvider();
        }
    }
    return nullptr;
}

QORImageProvider* QORImageProvider::newBestProviderForFile(const std::string& name)
{
    return newBestProviderForFile(name.c_str());
}

// Virtual because the factory hands out derived providers as base pointers, which their owners
// delete through this type.
QORImageProvider::~QORImageProvider() = default;

// `bytes` is written only when the shape is accepted; after a refusal it keeps the caller's old
// value. The SIZE_MAX test matters where size_t is narrower than 64 bits.
bool QORImageProvider::imageWithinLimits(int64_t width, int64_t height, int64_t samples, int64_t bits, uint64_t* bytes)
{
    if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide)
        return false;
    if (samples < 1 || samples > kMaxSamplesPerPixel)
        return false;
    uint64_t size = 0;
    // The raster's own check multiplies in 64 bits from bounded factors and caps the total.
    if (!Bitmap::fitsLimits(width, height, samples, bits, &size) || size > kMaxImageBytes || size > SIZE_MAX)
        return false;
    if (bytes)
        *bytes = size;
    return true;
}

std::string QORImageProvider::imageLimitsProblem(int64_t width, int64_t height, int64_t samples, int64_t bits)
{
    // The sample count is blamed only when both sides are in range; otherwise the bitmap's own
    // check words the problem. 100 x 100 pixels with 40 samples gives "its 40 samples per pixel
    // are beyond 32".
    if (samples > kMaxSamplesPerPixel && width >= 1 && height >= 1 && width <= kMaxImageSide && height <= kMaxImageSide)
        return "its " + std::to_string(samples) + " samples per pixel are beyond " +
               std::to_string(kMaxSamplesPerPixel);
    std::string problem = Bitmap::limitsProblem(width, height, samples, bits);
    // Asks the full check again when the bitmap found nothing wrong, so an empty answer means that
    // imageWithinLimits accepts the shape.
    if (problem.empty() && !imageWithinLimits(width, height, samples, bits))
        problem = "its size of " + std::to_string(width) + " x " + std::to_string(height) + " pixels is beyond memory";
    return problem;
}

bool QORImageProvider::tileWithinLimits(int64_t width, int64_t height, int64_t samples, int64_t bits)
{
    // Only the upper bound is tested here. A width of 0 passes this comparison and is refused by
    // imageWithinLimits.
    return width <= kMaxTileSide && height <= kMaxTileSide && imageWithinLimits(width, height, samples, bits);
}

bool QORImageProvider::bitmapHasShape(const Bitmap& bitmap, int64_t width, int64_t height, int64_t samples,
                                      int64_t bits)
{
    // Rows must have no padding: 256 pixels of 4 samples at 16 bits need rowBytes of exactly 256 *
    // 4 * 2 = 2048, and a longer row is refused too.
    return bitmap.data && bitmap.width == width && bitmap.height == height && bitmap.samplesPerPixel == samples &&
           int64_t(bitmap.bitsPerSample) == bits && int64_t(bitmap.rowBytes) == width * samples * (bits / 8);
}

const char* QORImageProvider::autoTileFilename() { return nullptr; }

bool QORImageProvider::setResourceLocation(const std::string& folder)
{
    // Tested before the assignment so that a failure leaves the stored location unchanged. An
    // empty path fails as well.
    if (::access(folder.c_str(), R_OK) != 0) {
        return false;
    }
    mResourceLocation = folder;
    return true;
}

// These four defaults describe one untiled level. setLevelIndex refuses even index 0, so a
// provider with several levels has to override the level methods together.
bool QORImageProvider::isImageTiled() { return false; }
int32_t QORImageProvider::levelCount() { return 1; }
int32_t QORImageProvider::levelIndex() { return 0; }
bool QORImageProvider::setLevelIndex(int32_t) { return false; }

bool QORImageProvider::readDataForTileAt(int32_t x, int32_t y, Bitmap& bitmap)
{
    return readDataForTileAt(x, y, bitmap, true);
}

// Both counts are set to zero although the answer is false, so a caller never reads uninitialised
// values.
bool QORImageProvider::countRequiredAndMissingTiles(Bitmap*, int32_t& required, int32_t& missing, bool)
{
    required = 0;
    missing = 0;
    return false;
}

// The default setters drop their argument: TIFFfolderName stays empty after a name is set, and
// hasCMYKData stays false after setHasCMYKData(true).
void QORImageProvider::setTIFFFolderName(const std::string&) {}
std::string QORImageProvider::TIFFfolderName() { return std::string(); }
void QORImageProvider::setChannelNames(const std::vector<std::string>&) {}
void QORImageProvider::setSpp(int32_t) {}
bool QORImageProvider::hasCMYKData() { return false; }
void QORImageProvider::setHasCMYKData(bool) {}

// Clears both outputs, so a caller's earlier pointer and length do not survive a false answer.
bool QORImageProvider::getICCProfile(const uint8_t*& data, uint64_t& length)
{
    data = nullptr;
    length = 0;
    return false;
}

const std::vector<std::string>* QORImageProvider::getChannelNames() { return nullptr; }
const std::vector<std::string>* QORImageProvider::getSimulatedChannelNames() { return nullptr; }
const std::vector<std::string>* QORImageProvider::getChannelColors() { return nullptr; }
const std::string* QORImageProvider::getChannelDefinitions() { return nullptr; }
const std::string* QORImageProvider::profileName() { return nullptr; }
const std::string* QORImageProvider::profileFingerprint() { return nullptr; }
bool QORImageProvider::isNetworkConnected() { return false; }
bool QORImageProvider::disconnectFromNetwork() { return false; }
bool QORImageProvider::isProgressiveModeEnabled() { return false; }
bool QORImageProvider::setProgressiveModeEnabled(bool) { return false; }
void QORImageProvider::waitForProgressiveUpdate() {}
const std::vector<std::string>* QORImageProvider::getProgressiveTiles() { return nullptr; }
const std::vector<std::string>* QORImageProvider::getFailedTiles() { return nullptr; }
const std::vector<std::string>* QORImageProvider::getFailedRenderedTiles() { return nullptr; }
// There is no list to empty by default. A provider that overrides getFailedTiles to return its own
// list must override this too, or its entries stay after a clearing.
void QORImageProvider::clearFailedTiles() {}
void QORImageProvider::clearFailedRenderedTiles() {}
