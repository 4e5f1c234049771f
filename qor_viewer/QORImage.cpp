#include "qor_viewer/QORImage.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "Profiling/DisplayServices.h"
#include "Profiling/SpotServices.h"
#include "Profiling/iccByteOrder.h"
#include "Profiling/iccMD5.h"
#include "foundation/ApplicationServices.h"
#include "foundation/HandyServices.h"
#include "foundation/folderRoots.h"
#include "foundation/logz.h"
#include "foundation/qorPathFormat.h"
#include "qor_2D/Bitmap.h"
#include "qor_2D/JPEGInput.h"
#include "qor_3D/GLHelperFuncs.h"
#include "qor_tile/TileRenderer_CPU.h"
#include "qor_tile/TileRenderer_Hybrid.h"
#include "qor_viewer/QORImageProvider.h"
#include "server/downloadHandler.h"

namespace {

// The grey around the missing picture's mark (150 of 255).
constexpr float kMissingPictureGrey = 150.0f / 255.0f;

logz& tileLog()
{
    static logz log("tile");
    return log;
}

// Whether the file at `path` holds exactly these bytes.
bool fileHolds(const std::string& path, const uint8_t* bytes, uint64_t length)
{
    unsigned char* present = nullptr;
    uint32_t size = 0;
    if (!fileExists(path) || !ApplicationServices::readBinaryFile(path.c_str(), present, size))
        return false;
    const bool same = size == length && (length == 0 || std::memcmp(present, bytes, size_t(length)) == 0);
    delete[] present;
    return same;
}

// Repeats a tile's last picture column and row over the part of the tile past the level's
// right and bottom edges (`width` x `height` is the picture part). Filtered drawing then
// mixes the picture's last pixels with themselves at those edges, as the clamped texture
// edge does at the left and top, and not with what fills the rest of the tile (paper, as a
// rule), which drew the last column and row paler than the first.
void extendPastPictureEdges(Bitmap& tile, int32_t width, int32_t height)
{
    width = std::min(width, tile.width);
    height = std::min(height, tile.height);
    const size_t pixelBytes = size_t(std::max(tile.bytesPerPixel, 0));
    if (!tile.data || width <= 0 || height <= 0 || pixelBytes == 0 || (width == tile.width && height == tile.height))
        return;
    const size_t rowBytes = size_t(tile.rowBytes);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = tile.data + size_t(y) * rowBytes;
        const uint8_t* last = row + size_t(width - 1) * pixelBytes;
        for (int32_t x = width; x < tile.width; ++x)
            std::memcpy(row + size_t(x) * pixelBytes, last, pixelBytes);
    }
    const uint8_t* lastRow = tile.data + size_t(height - 1) * rowBytes;
    for (int32_t y = height; y < tile.height; ++y)
        std::memcpy(tile.data + size_t(y) * rowBytes, lastRow, size_t(tile.width) * pixelBytes);
}

// The decimal integer right after the first "=" that follows the first occurrence of `key`;
// blanks before the number are skipped. Leaves `value` alone when any part is missing.
void readLimit(const std::string& text, const char* key, int32_t& value)
{
    const size_t at = text.find(key);
    if (at == std::string::npos)
        return;
    const size_t equals = text.find('=', at);
    if (equals == std::string::npos)
        return;
    const char* start = text.c_str() + equals + 1;
    char* end = nullptr;
    errno = 0;
    const long number = std::strtol(start, &end, 10);
    if (end == start || errno == ERANGE || number > INT32_MAX || number < INT32_MIN)
        return;
    value = int32_t(number);
}

// The name a profile contributes to a profile id: the characters after the last "/", at
// most as many as the position of the last "." in the whole path.
std::string profileNamePart(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = path.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// Embedded profiles written for the images that use them: path -> number of users.
std::map<std::string, int32_t>& embeddedProfileUsers()
{
    static std::map<std::string, int32_t> users;
    return users;
}

// Queues a substrate folder's missing tiles, at most `limit` downloads in flight.
void queueFailedSubstrateTiles(fileDownloader& downloader, const std::vector<std::string>& tiles, size_t limit)
{
    for (const std::string& tile : tiles) {
        if (downloader.countTilesDownloading() >= limit)
            break;
        downloader.appendTileToDownload(tile);
    }
}

// Every pixel: the channel at full strength, all others empty. Float samples take 1, the
// full value of a float tile (all bits set would be no number at all).
void fillSpotPatch(Bitmap& tile, int32_t channel)
{
    const int32_t bytes = int32_t(tile.bitsPerSample / 8);
    std::vector<uint8_t> pixel(size_t(tile.bytesPerPixel), 0);
    if (channel >= 0 && channel < tile.samplesPerPixel && (channel + 1) * bytes <= tile.bytesPerPixel) {
        if (tile.bitsPerSample == 32) {
            const float one = 1.0f;
            std::memcpy(&pixel[size_t(channel) * 4], &one, 4);
        } else {
            std::memset(&pixel[size_t(channel) * size_t(bytes)], 0xff, size_t(bytes));
        }
    }
    for (int32_t y = 0; y < tile.height; ++y)
        for (int32_t x = 0; x < tile.width; ++x)
            std::memcpy(tile.data + size_t(y) * size_t(tile.rowBytes) + size_t(x) * pixel.size(), pixel.data(),
                        pixel.size());
}

} // namespace

// --- Choices and limits ---

std::optional<QORImage::RendererRoute> QORImage::chooseRendererRoute(int32_t spp, int32_t bps, bool isCMYK,
                                                                     bool gpuAllowed, bool forceCPU,
                                                                     int32_t processChannelCount)
{
    if (spp < 1 || spp > 32 || (bps != 8 && bps != 16 && bps != 32))
        return std::nullopt;
    if (gpuAllowed && spp <= 12 && !forceCPU && (spp < 5 || isCMYK))
        return processChannelCount >= 5 ? RendererRoute::bestForcedHybrid : RendererRoute::best;
    return RendererRoute::hybridOnCPU;
}

QORImage::CacheLimits QORImage::readCacheLimits(const std::string& resourceFolder, double displayWidth)
{
    CacheLimits limits;
    const std::string path = resourceFolder + "/cacheDefaults.txt";
    std::string text;
    if (fileExists(path) && ApplicationServices::readTextFile(path.c_str(), text)) {
        readLimit(text, "MAX_TILES_TO_CACHE", limits.tiles);
        readLimit(text, "MAX_MB_TO_INPUT_CACHE", limits.inputMB);
        readLimit(text, "MAX_MB_TO_OUTPUT_CACHE", limits.outputMB);
    }
    limits.tiles = std::max(limits.tiles, 500);
    limits.inputMB = std::max(limits.inputMB, 300);
    limits.outputMB = std::max(limits.outputMB, 300);
    if (displayWidth > 3800) {
        limits.tiles = std::max(limits.tiles, 1000);
        limits.inputMB = std::max(limits.inputMB, 500);
        limits.outputMB = std::max(limits.outputMB, 500);
    }
    // The renderer counts bytes in 32 bits: 4096 MB would wrap round to no cache at all.
    limits.inputMB = std::min(limits.inputMB, 4095);
    limits.outputMB = std::min(limits.outputMB, 4095);
    return limits;
}

std::string QORImage::profileIDFor(const std::string& profilePath, const char* simulationPath, int32_t intent)
{
    std::string id = profileNamePart(profilePath);
    if (simulationPath)
        id += "+" + profileNamePart(simulationPath);
    switch (intent) {
    case TileRenderer::kPerceptual: id += "_percep"; break;
    case TileRenderer::kRelativeColorimetric: id += "_rel"; break;
    case TileRenderer::kAbsoluteColorimetric: break;
    default: id += "_sat"; break;
    }
    return id;
}

uint32_t QORImage::colorTypeForSamples(int32_t spp)
{
    if (spp == 4)
        return 5;
    if (spp > 4)
        return 6;
    if (spp == 1)
        return 1;
    return 2;
}

// --- Life ---

QORImage::QORImage() = default;

QORImage::~QORImage()
{
    std::fprintf(stderr, "FREEING QORImage\n");
    delete mRenderer;
    mRenderer = nullptr;
    // The substrate provider is ours: an owner that did not let it go before must not
    // lose it.
    deleteSubstrateProvider();
    releaseEmbeddedProfile();
    if (mMissingPictureTexture != 0) {
        const GLuint texture = mMissingPictureTexture;
        glDeleteTextures(1, &texture);
    }
}

TileRenderer* QORImage::makeRenderer(RendererRoute route, uint32_t displayID)
{
    // The best renderer for the display (GPU, or hybrid when forced); formats the GPU
    // cannot take convert on the CPU into the hybrid renderer's textures.
    if (route != RendererRoute::hybridOnCPU)
        return TileRenderer::newBestAvailableImplementation(displayID);
    auto* renderer = new TileRenderer_Hybrid(false, false);
    if (!renderer->init(displayID)) {
        delete renderer;
        return nullptr;
    }
    return renderer;
}

std::unique_ptr<Bitmap> QORImage::newTileBitmap(QORImageProvider& provider, int32_t width, int32_t height)
{
    const int32_t spp = provider.spp();
    auto bitmap = std::make_unique<Bitmap>();
    bitmap->setData(width, height, spp, uint32_t(provider.bps()), nullptr, true);
    bitmap->colorType = colorTypeForSamples(spp);
    return bitmap;
}

// --- Set-up ---

bool QORImage::initWithPathAndProvider(const std::string& resourceFolder, QORImageProvider* provider,
                                       uint32_t displayID, const char* cmykProfileName, int32_t intent, bool gpuAllowed)
{
    if (!provider || !pathReadable(resourceFolder))
        return false;
    mResourceFolder = resourceFolder;
    QORImageProvider* old = mProvider;
    if (old && mRenderer && old->spp() == provider->spp() && old->bps() == provider->bps() &&
        old->isCMYK() == provider->isCMYK() && old->tileWidth() == provider->tileWidth() &&
        old->tileHeight() == provider->tileHeight()) {
        mProvider = provider;
        mRenderer->deleteAllCaches();
    } else {
        mProvider = provider;
        if (!createTileRenderer(resourceFolder, displayID, gpuAllowed, cmykProfileName, intent))
            return false;
    }
    // A probe tile of the old source says nothing about the new one.
    mProbeTile.reset();
    mProbeTileX = mProbeTileY = -1;
    const int32_t level = provider->levelIndex();
    if (level != 0) {
        provider->setLevelIndex(0);
        mWidth = provider->imageWidth();
        mHeight = provider->imageHeight();
        provider->setLevelIndex(level);
    } else {
        mWidth = provider->imageWidth();
        mHeight = provider->imageHeight();
    }
    return true;
}

bool QORImage::createTileRenderer(const std::string& resourceFolder, uint32_t displayID, bool gpuAllowed,
                                  const char* cmykProfileName, int32_t intent)
{
    if (!mProvider)
        return false;
    const int32_t spp = mProvider->spp();
    const int32_t bps = mProvider->bps();
    TileRenderer::checkDisableShader();
    std::fprintf(stderr, "SHADERS ENABLED: %s\n", TileRenderer::sForceCPU ? "NO" : "YES");
    const auto route =
        chooseRendererRoute(spp, bps, mProvider->isCMYK(), gpuAllowed, TileRenderer::sForceCPU, mProcessChannelCount);
    std::fprintf(stderr, "canHandleFormat: %s\n", route ? "YES" : "NO");
    if (!route)
        return false;

    delete mRenderer;
    mRenderer = nullptr;
    if (*route == RendererRoute::hybridOnCPU) {
        mRenderer = makeRenderer(*route, displayID);
    } else {
        std::fprintf(stderr, "not forcing CPU, displayID=%x\n", displayID);
        const bool savedForceHybrid = TileRenderer::sForceHybrid;
        if (*route == RendererRoute::bestForcedHybrid) {
            TileRenderer::sForceHybrid = true;
            std::fprintf(stderr, "forcing Hybrid\n");
        }
        mRenderer = makeRenderer(*route, displayID);
        TileRenderer::sForceHybrid = savedForceHybrid;
    }
    std::fprintf(stderr, "tileRenderer=%lx\n", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(mRenderer)));
    if (!mRenderer)
        return false;

    auto dropRenderer = [this] {
        delete mRenderer;
        mRenderer = nullptr;
        return false;
    };
    if (!mRenderer->setResourceLocation(resourceFolder))
        return dropRenderer();
    if (!mRenderer->setSingleChannelProfileWithPath(resourceFolder + "/" + SINGLE_CHANNEL_PROFILE_NAME) ||
        !setDefaultProfile(cmykProfileName, intent))
        return dropRenderer();
    mRenderer->mLinearFiltering = true;
    mRenderer->mViewChannelsSuffixEnabled = true;
    mRenderer->setViewChannels(mRenderer->mViewChannels);

    const int32_t index = DisplayServices::getDisplayIndexFromID(displayID);
    const qorRect rect = DisplayServices::getDisplayRectFromIndex(index);
    const float dpi = DisplayServices::getDisplayDPI(displayID);
    const double displayWidth = rect.right - rect.left;
    tileLog().printf("CreateTileRenderer: dpi=%f width=%d\n", double(dpi), int(displayWidth));
    const CacheLimits limits = readCacheLimits(resourceFolder, displayWidth);
    std::fprintf(stderr, "MAX_TILES_TO_CACHE = %d\nMAX_MB_TO_INPUT_CACHE=%d\nMAX_MB_TO_OUTPUT_CACHE=%d\n", limits.tiles,
                 limits.inputMB, limits.outputMB);
    mRenderer->setNumberOfInputTilesToCache(limits.tiles, uint32_t(limits.inputMB) * 1048576u);
    mRenderer->setNumberOfTilesToCache(limits.tiles, uint32_t(limits.outputMB) * 1048576u);
    return true;
}

std::string QORImage::useEmbeddedProfile(const uint8_t* bytes, uint64_t length)
{
    if (!bytes || length == 0 || length > UINT32_MAX)
        return {};
    // Named by its content: every image with this profile shares one file, and the renderer
    // finds its maps again under the same id.
    MD5Context md5;
    MD5Init(&md5);
    MD5Update(&md5, bytes, uint32_t(length));
    MD5Final(&md5);
    if (md5.failed)
        return {};
    char name[64];
    std::string hex;
    for (const uint8_t b : md5.digest) {
        std::snprintf(name, sizeof name, "%02x", b);
        hex += name;
    }
    const std::string folder = commonFolders::getUserTmpPath("EmbeddedProfiles");
    makeFolders(folder);
    std::string path = folder;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += hex + ".icc";
    if (path == mEmbeddedProfilePath)
        return path;
    // A file already there is used only when it holds these very bytes; anything else is
    // replaced whole, never written into.
    if (!fileHolds(path, bytes, length)) {
        if (!ApplicationServices::writeBinaryFile(path.c_str(), bytes, uint32_t(length))) {
            std::fprintf(stderr, "cannot write the embedded profile %s: %s\n", path.c_str(), std::strerror(errno));
            return {};
        }
    }
    releaseEmbeddedProfile();
    ++embeddedProfileUsers()[path];
    mEmbeddedProfilePath = path;
    return path;
}

void QORImage::releaseEmbeddedProfile()
{
    if (mEmbeddedProfilePath.empty())
        return;
    auto& users = embeddedProfileUsers();
    auto it = users.find(mEmbeddedProfilePath);
    if (it != users.end() && --it->second <= 0) {
        users.erase(it);
        std::remove(mEmbeddedProfilePath.c_str());
    }
    mEmbeddedProfilePath.clear();
}

bool QORImage::setDefaultProfile(const char* cmykProfileName, int32_t intent)
{
    if (!mProvider || !mRenderer)
        return false;
    const uint8_t* icc = nullptr;
    uint64_t length = 0;
    std::string path;
    // An embedded profile whose colour space cannot describe the data (an RGB or grey one
    // in a CMYK file) is passed over for the default.
    if (mProvider->getICCProfile(icc, length) && icc && length >= 128) {
        const uint32_t space = iccGet32(icc + 16);
        const bool deviceOfFewerInks = space == 0x52474220 /* 'RGB ' */ || space == 0x47524159 /* 'GRAY' */;
        if (!(mProvider->isCMYK() && deviceOfFewerInks))
            path = useEmbeddedProfile(icc, length);
    }
    if (path.empty()) {
        std::string name;
        if (mProvider->isCMYK())
            name = cmykProfileName && *cmykProfileName ? cmykProfileName : DEFAULT_CMYK_PROFILE_NAME;
        else if (mProvider->spp() == 3)
            name = DEFAULT_RGB_PROFILE_NAME;
        else if (mProvider->spp() == 1)
            name = SINGLE_CHANNEL_PROFILE_NAME;
        path = mRenderer->mResourceLocation + "/" + name;
    }
    const auto chosen = TileRenderer::rendering_intent(intent);
    if (mProfileFollows && hasSpotChannels()) {
        // The image's own profile replaces this one straight away: its spot set-up and
        // spectral map, the longest part of opening a spotted image, wait for that one.
        if (!applyProfile(path, nullptr, chosen, false))
            return false;
        mSpotsDeferred = true;
        mDeferredProfilePath = path;
        mDeferredIntent = chosen;
        return true;
    }
    return setProfile(path, nullptr, chosen);
}

void QORImage::finishProfileSetUp()
{
    if (!mSpotsDeferred)
        return;
    mSpotsDeferred = false;
    const std::string path = mDeferredProfilePath;
    if (!setProfile(path, nullptr, mDeferredIntent))
        std::fprintf(stderr, "the spots of the default profile %s could not be set up\n", path.c_str());
}

bool QORImage::hasSpotChannels() const
{
    if (!mProvider || mProvider->spp() < 5)
        return false;
    const std::vector<std::string>* names = mProvider->getChannelNames();
    const std::string* definitions = mProvider->getChannelDefinitions();
    return names && names->size() > 4 && definitions && !definitions->empty();
}

bool QORImage::setProfile(const std::string& profilePath, const char* simulationPath,
                          TileRenderer::rendering_intent intent)
{
    // Spot channels are drawn from their definitions, or from their channel colours when
    // the definitions cannot be used: either way through the spectral map.
    if (!applyProfile(profilePath, simulationPath, intent, hasSpotChannels()))
        return false;
    mSpotsDeferred = false;
    return true;
}

bool QORImage::applyProfile(const std::string& profilePath, const char* simulationPath,
                            TileRenderer::rendering_intent intent, bool spots)
{
    if (!mProvider || !mRenderer)
        return false;
    const std::string id = profileIDFor(profilePath, simulationPath, intent);
    if (!mRenderer->setProfileWithPathAndID(profilePath, intent, id, !spots, simulationPath))
        return false;
    if (mRenderer->canDraw()) {
        mRenderer->deleteOutputCaches();
        mProfilePath = profilePath;
    }
    if (spots)
        setSpotsUp();
    return true;
}

void QORImage::setSpotsUp()
{
    const std::vector<std::string>* providerNames = mProvider->getChannelNames();
    const std::vector<std::string>& names =
        !mChannelNames.empty() ? mChannelNames : (providerNames ? *providerNames : mChannelNames);
    std::vector<std::string> spotNames;
    for (size_t i = 4; i < names.size(); ++i) {
        std::fprintf(stderr, "Channel %d = %s\n", int(i), names[i].c_str());
        spotNames.push_back(names[i]);
    }
    mRenderer->mProcessChannelCount = mProcessChannelCount;
    std::string definitions = *mProvider->getChannelDefinitions();

    // Spots the definitions do not give (or all, when the file is missing or cannot be
    // read) are drawn from their channel colours, through definitions made from those
    // colours beside the image's own (in a folder of their own, so that the cached spot
    // data of the two never mix); the user is told which.
    if (spotNames.empty()) {
        mSpotProblems.clear();
        mCompletedSpotsKey.clear();
        mCompletedFromColours = 0;
    } else {
        const std::vector<std::string>* colours = mProvider->getChannelColors();
        std::vector<SpotServices::SpotChannel> channels;
        for (size_t i = 4; i < names.size(); ++i)
            channels.push_back({names[i], colours && i < colours->size() ? (*colours)[i] : std::string()});
        const size_t slash = definitions.rfind('/');
        const std::string folder =
            (slash == std::string::npos ? std::string(".") : definitions.substr(0, slash)) + "/ChannelColors";
        const std::string completed = folder + "/SpotDefinitions.CIE";
        // The same definitions file (unchanged since), channels and profile give the same
        // completed file: a later set-up (another opacity, the spots reset) takes it as it
        // is, without writing it again and without the spot maps made anew.
        struct stat file {};
        const bool present = stat(definitions.c_str(), &file) == 0;
        std::string key = definitions + '\n' + mRenderer->mProfilePath + '\n' +
                          (present ? std::to_string(file.st_size) + ' ' + std::to_string(file.st_mtim.tv_sec) + '.' +
                                         std::to_string(file.st_mtim.tv_nsec)
                                   : std::string("-"));
        for (const SpotServices::SpotChannel& channel : channels)
            key += '\n' + channel.name + '\t' + channel.colour;
        if (key != mCompletedSpotsKey || (mCompletedFromColours > 0 && !fileExists(completed))) {
            makeFolders(folder);
            std::vector<std::string> problems;
            mCompletedFromColours = SpotServices::completeSpotDefinitions(
                definitions.c_str(), channels, mRenderer->mProfilePath.c_str(), completed.c_str(), problems);
            mCompletedSpotsKey = key;
            if (mCompletedFromColours > 0)
                mRenderer->setRecreateSpotsCache(true);
            for (const std::string& problem : problems)
                tileLog().printf("spot definitions: %s\n", problem.c_str());
            mSpotProblems = problems;
        }
        if (mCompletedFromColours > 0)
            definitions = completed;
    }
    if (mRenderer->hasSpotOpacitySet() || mRenderer->hasCMYKOpacitySet())
        mRenderer->setSpots(definitions, spotNames, true);
    mRenderer->setSpots(definitions, spotNames, false);
}

bool QORImage::resetSpots()
{
    if (!mProvider || !mRenderer || !hasSpotChannels())
        return true;
    setSpotsUp();
    return true;
}

bool QORImage::initializeOpenGL()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    return true;
}

void QORImage::setViewPort(int32_t x, int32_t y, int32_t width, int32_t height) { glViewport(x, y, width, height); }

// --- Access ---

void QORImage::getSimulatedSpotChannelNames(std::vector<std::string>& names) const
{
    if (!mProvider)
        return;
    if (const auto* simulated = mProvider->getSimulatedChannelNames())
        names.insert(names.end(), simulated->begin(), simulated->end());
}

bool QORImage::isRotated() const { return int32_t(mRotation) % 180 != 0; }
int32_t QORImage::rotatedWidth() const { return isRotated() ? mHeight : mWidth; }
int32_t QORImage::rotatedHeight() const { return isRotated() ? mWidth : mHeight; }

// --- Drawing ---

bool QORImage::drawViewRectAt(int32_t viewX, int32_t viewY, double sourceX, double sourceY, int32_t viewWidth,
                              int32_t viewHeight, float zoom, bool sourceInFullResolution, bool offsetBySource,
                              bool drawTiles)
{
    if (!mProvider || !mRenderer)
        return false;
    finishProfileSetUp();
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    zoom = std::max(zoom, 0.001f);
    mRenderer->mViewportOrigin[0] = mViewportOrigin[0];
    mRenderer->mViewportOrigin[1] = mViewportOrigin[1];

    float s = 1;
    if (mProvider->levelCount() >= 2) {
        const int32_t wanted = zoom <= 0.5f ? int32_t(float(std::log2(1.0 / double(zoom)))) : 0;
        if (wanted != mProvider->levelIndex())
            mProvider->setLevelIndex(wanted);
        const int32_t levelWidth = mProvider->imageWidth();
        s = levelWidth > 0 ? float(mWidth) / float(levelWidth) : 1.0f;
        zoom *= s;
    }
    const int32_t tw = mProvider->tileWidth();
    const int32_t th = mProvider->tileHeight();
    if (tw <= 0 || th <= 0)
        return false;
    const float z = zoom;
    const double f = sourceInFullResolution ? 1.0 / double(s) : double(s);
    // The source position in level pixels: its whole part picks the tiles, and the tiles are
    // placed from the exact position, where the scroll limits and the overlay put it.
    const double sourceLevelX = sourceX * f, sourceLevelY = sourceY * f;
    const int32_t x0 = int32_t(std::clamp(std::floor(sourceLevelX), double(INT32_MIN), double(INT32_MAX)));
    const int32_t y0 = int32_t(std::clamp(std::floor(sourceLevelY), double(INT32_MIN), double(INT32_MAX)));
    const int32_t H = mProvider->imageHeight();
    const int32_t W = mProvider->imageWidth();
    const int32_t spanY = int32_t(2.0f * float(th) + float(viewHeight) / z);
    const int32_t m = int32_t(mRotation) % 180 == 0 ? 0 : 1 - 2 * tw;
    auto toGrid = [](int32_t v, int32_t t) { return v - v % t; };
    int32_t rowTop = toGrid(H - (spanY + y0) + m, th);
    int32_t rowBottom = std::max(H - th - rowTop, 0);
    const int32_t colStart = std::max(toGrid(x0 + m, tw), 0);
    const int32_t colEnd = int32_t(2.0f * float(tw) + float(viewWidth) / z) + x0;

    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glScalef(1, -1, 1);
    glScalef(mScaleX, mScaleY, 1);
    glTranslatef(-mCenterX, -mCenterY, 0);
    glRotatef(mRotation, 0, 0, 1);
    glTranslatef(mCenterX, mCenterY, 0);

    mRenderer->mViewSize[0] = float(viewWidth);
    mRenderer->mViewSize[1] = float(viewHeight);
    mViewWidth = float(viewWidth);
    mViewHeight = float(viewHeight);
    mProvider->clearFailedTiles();
    mPendingTileIDs.clear();

    const double offsetX = offsetBySource ? sourceLevelX : 0;
    const double offsetY = offsetBySource ? sourceLevelY : 0;
    viewX = std::max(viewX, 0);
    viewY = std::max(viewY, 0);
    const bool renderNow = mRenderer->mDisplayMode != 0;
    // Tile edges lie on the whole pixels where the zoom puts them: the tiles meet without a
    // seam, and the picture keeps the zoom's size, ending where the view's clip and scroll
    // limits end it (tiles scaled to a whole number of pixels each would make it up to a
    // pixel per tile larger, and the clip would cut its last columns and rows). A tile reaching
    // past the picture's right or bottom edge is stretched so that its picture part ends on
    // the edge's pixel. The tolerance takes a product a hair under a whole number as that
    // number, as the view's clip does.
    const auto edge = [z](int32_t at, double origin, int32_t view) {
        return std::floor((double(at) - origin) * double(z) + 1e-3) + double(view);
    };
    while (rowBottom > y0 - spanY) {
        // Rows count from the level's bottom: the tile's top edge is a whole tile above
        // rowBottom, its picture part ends at the level's bottom (0) when it reaches below.
        const double rowTopY = edge(rowBottom + th, offsetY, viewY);
        const double rowHeight =
            rowBottom < 0 ? (rowTopY - edge(0, offsetY, viewY)) * double(th) / double(std::max(th + rowBottom, 1))
                          : rowTopY - edge(rowBottom, offsetY, viewY);
        const float rowScreenY = float(rowTopY - rowHeight);
        // The renderers round a tile's top edge (origin + size) up to a whole pixel: below a
        // fractional origin the size stops a hair short of that edge, so that float rounding
        // cannot lift it a pixel.
        const float rowScreenHeight = float(rowTopY) - rowScreenY - (rowBottom < 0 ? 1e-3f : 0.0f);
        for (int32_t col = colStart; col < colEnd; col += tw) {
            // A tile outside the level (to the left, above, right or below) is never asked for.
            if (col < 0 || rowTop < 0 || col >= W || rowTop >= H)
                break;
            const auto* failedBefore = mProvider->getFailedTiles();
            const size_t failedCount = failedBefore ? failedBefore->size() : 0;
            const std::string id = generateRenderedTileBitmap(col, rowTop, mProvider, renderNow, false);
            const double left = edge(col, offsetX, viewX);
            const double tileWidth = col + tw > W ? (edge(W, offsetX, viewX) - left) * double(tw) / double(W - col)
                                                  : edge(col + tw, offsetX, viewX) - left;
            const float tileScreenX = float(left);
            if (id.empty()) {
                // A tile that could not be read was listed last; one that counts as failed
                // shows the missing picture instead of a hole.
                const auto* failed = mProvider->getFailedTiles();
                if (drawTiles && mIsTileFailed && failed && failed->size() > failedCount &&
                    mIsTileFailed(failed->back())) {
                    glEnable(GL_SCISSOR_TEST);
                    drawFailedTile(tileScreenX, rowScreenY, float(tileWidth), rowScreenHeight, float(viewWidth),
                                   float(viewHeight));
                    glDisable(GL_SCISSOR_TEST);
                }
                continue;
            }
            mRenderer->mTileScreenOrigin[0] = tileScreenX;
            mRenderer->mTileScreenOrigin[1] = rowScreenY;
            mRenderer->mTileScreenSize[0] = float(tileWidth);
            mRenderer->mTileScreenSize[1] = rowScreenHeight;
            glEnable(GL_SCISSOR_TEST);
            if (drawTiles)
                drawTileWithID(id);
            glDisable(GL_SCISSOR_TEST);
        }
        rowBottom -= th;
        rowTop += th;
    }
    glPopMatrix();
    return true;
}

void QORImage::drawFailedTile(float x, float y, float width, float height, float viewWidth, float viewHeight)
{
    if (!mMissingPictureRead) {
        mMissingPictureRead = true;
        JPEGInput reader(mResourceFolder + kMissingPicture);
        std::shared_ptr<Bitmap> picture = reader.open() ? reader.newBitmap() : nullptr;
        if (picture && picture->data && picture->samplesPerPixel == 3 && picture->bitsPerSample == 8) {
            GLuint texture = 0;
            glGenTextures(1, &texture);
            glBindTexture(GL_TEXTURE_2D, texture);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(picture->rowBytes / 3));
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, picture->width, picture->height, 0, GL_RGB, GL_UNSIGNED_BYTE,
                         picture->data);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glBindTexture(GL_TEXTURE_2D, 0);
            mMissingPictureTexture = texture;
        } else {
            tileLog().printf("the missing picture %s%s cannot be read: failed tiles are drawn grey\n",
                             mResourceFolder.c_str(), kMissingPicture);
        }
    }
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glActiveTexture(GL_TEXTURE0);
    // The picture's own grey around it.
    glColor4f(kMissingPictureGrey, kMissingPictureGrey, kMissingPictureGrey, 1);
    GLHelperFuncs::draw_quad2(x, y, std::ceil(x + width), std::ceil(y + height), viewWidth, viewHeight);
    if (mMissingPictureTexture != 0) {
        const float side = std::min({128.0f, width * 0.8f, height * 0.8f});
        const float left = std::floor(x + (width - side) / 2), top = std::floor(y + (height - side) / 2);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, mMissingPictureTexture);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        GLHelperFuncs::draw_quad2(left, top, left + side, top + side, viewWidth, viewHeight);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
    }
    glPopAttrib();
}

std::string QORImage::generateRenderedTileBitmap(int32_t x, int32_t y, QORImageProvider* provider, bool renderNow,
                                                 bool always)
{
    if (!provider || !mRenderer)
        return {};
    finishProfileSetUp();
    if (always)
        return generateRenderedTileBitmapAlways(x, y, provider);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "(%d,%d)_%d", x, y, provider->levelIndex());
    const std::string id = buffer;
    if (!mRenderer->isTileWithIDCached(id.c_str())) {
        if (!mRenderer->isInputTileWithIDCached(id.c_str())) {
            auto tile = newTileBitmap(*provider, provider->tileWidth(), provider->tileHeight());
            if (mSelectedSpotChannel != -1) {
                // A solid patch of the chosen channel stands for the tile; the source is not
                // read. The index counts the channels in their shown order, which is the
                // order the patch is made in: it is not reordered.
                fillSpotPatch(*tile, mSelectedSpotChannel);
            } else if (!provider->readDataForTileAt(x, y, *tile)) {
                return {};
            } else {
                checkReorderBitmapChannels(*tile);
                extendPastPictureEdges(*tile, provider->imageWidth() - x, provider->imageHeight() - y);
            }
            mRenderer->setBitmapForTileWithID(*tile, id.c_str());
        }
        if (renderNow)
            renderTileWithID(id);
        else if (!mRenderer->drawsTileStraightFromInput(id.c_str()))
            mPendingTileIDs.push_back(id);
    }
    if (!mSubstrateURL.empty() && !mRenderer->selectSubstrateTileFromCache(id.c_str())) {
        std::unique_ptr<Bitmap> paper(substrate_readDataForTile(id, mSubstrateURL, provider->levelIndex()));
        if (paper && !mRenderer->generateAndSelectSubstrateTile(id.c_str(), paper.get()))
            return {};
    }
    return id;
}

std::string QORImage::generateRenderedTileBitmapAlways(int32_t x, int32_t y, QORImageProvider* provider)
{
    if (!provider || !mRenderer)
        return {};
    finishProfileSetUp();
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "x(%d,%d)_%d", x, y, provider->levelIndex());
    const std::string id = buffer;
    auto tile = newTileBitmap(*provider, provider->tileWidth(), provider->tileHeight());
    if (!provider->readDataForTileAt(x, y, *tile))
        return {};
    checkReorderBitmapChannels(*tile);
    mRenderer->setBitmapForTileWithID(*tile, id.c_str());
    mRenderer->renderTileWithIDIntoBitmap(id.c_str(), nullptr, false);
    mRenderer->deleteCacheForTileWithID(id.c_str());
    return id;
}

bool QORImage::renderTileWithID(const std::string& tileID)
{
    finishProfileSetUp();
    return mRenderer && mRenderer->renderTileWithIDIntoBitmap(tileID.c_str(), nullptr, false);
}

bool QORImage::drawTileWithID(const std::string& tileID)
{
    if (mRenderer)
        mRenderer->drawTileWithID(tileID.c_str(), false, 1000);
    return true;
}

bool QORImage::renderNextTiles()
{
    int32_t converted = 0;
    for (const std::string& id : mPendingTileIDs) {
        if (renderTileWithID(id) && ++converted == 4) {
            // The rest waits for the next paint, which queues again what is still missing.
            mPendingTileIDs.clear();
            return false;
        }
    }
    mPendingTileIDs.clear();
    return true;
}

bool QORImage::getPixelAt(int32_t x, int32_t y, DeepFloatPixel& pixel)
{
    if (!mProvider || x < 0 || y < 0 || x >= mWidth || y >= mHeight)
        return false;
    const int32_t level = mProvider->levelIndex();
    const int32_t px = x >> level;
    const int32_t py = y >> level;
    const int32_t tw = mProvider->tileWidth();
    const int32_t th = mProvider->tileHeight();
    if (tw <= 0 || th <= 0)
        return false;
    if (mProbeTile && mProbeTileLevel == level && px - mProbeTileX >= 0 && px - mProbeTileX < tw &&
        py - mProbeTileY >= 0 && py - mProbeTileY < th) {
        pixel.getPixelAt(px - mProbeTileX, py - mProbeTileY, *mProbeTile);
        return true;
    }
    mProbeTile.reset();
    mProbeTileX = px - px % tw;
    mProbeTileY = py - py % th;
    mProbeTileLevel = level;
    auto tile = newTileBitmap(*mProvider, tw, th);
    if (!mProvider->readDataForTileAt(mProbeTileX, mProbeTileY, *tile))
        return false;
    checkReorderBitmapChannels(*tile);
    mProbeTile = std::move(tile);
    pixel.getPixelAt(px - mProbeTileX, py - mProbeTileY, *mProbeTile);
    return true;
}

// --- Substrate ---

void QORImage::setSubstrateURL(const std::string& url)
{
    mSubstrateURL = url;
    if (mRenderer)
        mRenderer->setSubstrateURL(std::string(url));
}

void QORImage::deleteSubstrateProvider()
{
    if (!mSubstrateProvider)
        return;
    delete mSubstrateProvider;
    mSubstrateProvider = nullptr;
    mSubstrateDownloader.reset();
}

std::string QORImage::substrateMirrorFolder(const std::string& url)
{
    const size_t last = url.find_last_of("/\\");
    if (last == std::string::npos || last + 1 >= url.size())
        return {};
    std::string directory = url.substr(0, last);
    const std::string name = url.substr(last + 1);
    const size_t first = directory.find_first_of("/\\");
    if (first == std::string::npos || first + 2 > directory.size())
        return {};
    directory.erase(0, first + 2);
    // Each part becomes a folder below the temporary folder: one that is empty or climbs
    // out ("..") would put the mirror somewhere else.
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t end = directory.find_first_of("/\\", start);
        parts.push_back(directory.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    parts.push_back(name);
    for (const std::string& part : parts)
        if (part.empty() || part == "." || part == "..")
            return {};
    std::string folder = commonFolders::getUserTmpPath(directory);
    if (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    return folder + "/" + name;
}

Bitmap* QORImage::substrate_readDataForTile(const std::string& tileID, const std::string& substrateURL, int32_t level)
{
    if (substrateURL.empty())
        return nullptr;
    if (!mSubstrateProvider) {
        if (!mSubstrateDownloader) {
            const std::string local = substrateMirrorFolder(substrateURL);
            if (local.empty()) {
                std::fprintf(stderr, "substrate URL refused: %s\n", substrateURL.c_str());
                return nullptr;
            }
            auto downloader = std::make_shared<fileDownloader>();
            downloader->family = "renderer";
            downloader->baseURL = substrateURL;
            downloader->tileBaseURL = substrateURL;
            downloader->plainFileFolder = local;
            downloader->tilesFolder = local;
            if (!folderExists(local)) {
                makeFolders(local);
                makeFolders(local + downloader->TIFFfolderName());
            }
            mSubstrateDownloader = downloader;
            mSubstrateDownloader->appendFileToDownload(substrateURL + "/ImageProperties.xml");
            return nullptr;
        }
        mSubstrateFolder = mSubstrateDownloader->plainFileFolder;
        if (!fileExists(mSubstrateFolder + "/ImageProperties.xml"))
            return nullptr; // still on its way
        mSubstrateProvider = QORImageProvider::newBestProviderForFile(mSubstrateFolder);
        if (!mSubstrateProvider)
            return nullptr;
        if (!mSubstrateProvider->initWithContentsOfFile(mSubstrateFolder, 2048, 2048)) {
            delete mSubstrateProvider;
            mSubstrateProvider = nullptr;
            return nullptr;
        }
    }
    if (!fileExists(mSubstrateFolder + "/ImageProperties.xml"))
        return nullptr;
    mSubstrateProvider->setLevelIndex(std::max(level - 1, 0));
    const int32_t tw = mSubstrateProvider->tileWidth();
    const int32_t th = mSubstrateProvider->tileHeight();
    int32_t x = 0, y = 0;
    const size_t open = tileID.find('(');
    const size_t comma = tileID.find(',');
    const size_t close = tileID.find(')');
    if (open != std::string::npos && comma != std::string::npos && close != std::string::npos) {
        x = int32_t(std::strtol(tileID.c_str() + open + 1, nullptr, 10));
        y = int32_t(std::strtol(tileID.c_str() + comma + 1, nullptr, 10));
    }
    auto tile = newTileBitmap(*mSubstrateProvider, tw, th);
    if (mSubstrateProvider->readDataForTileAt(x, y, *tile))
        return tile.release();
    if (const auto* failed = mSubstrateProvider->getFailedTiles()) {
        if (mSubstrateDownloader)
            queueFailedSubstrateTiles(*mSubstrateDownloader, *failed, 10);
        mSubstrateProvider->clearFailedTiles();
    }
    return nullptr;
}

void QORImage::setChannelOrder(const std::string& order)
{
    if (order == mChannelOrder)
        return;
    mChannelOrder = order;
    if (mRenderer)
        mRenderer->deleteInputCaches();
    mProbeTile.reset();
    mProbeTileX = mProbeTileY = -1;
}

void QORImage::checkReorderBitmapChannels(Bitmap& bitmap)
{
    if (mChannelOrder.empty())
        return;
    const int32_t channels = bitmap.samplesPerPixel;
    for (const char c : mChannelOrder) {
        if (c < 'a' || c - 'a' >= channels) {
            // An order that names a channel the tile does not have would mix up the others.
            std::fprintf(stderr, "channel order %s does not fit a tile of %d channels: not reordered\n",
                         mChannelOrder.c_str(), channels);
            return;
        }
    }
    std::string letters = mChannelOrder;
    for (size_t i = 0; i + 1 < letters.size(); ++i) {
        const char c = letters[i];
        if (int32_t(i) >= c - 'a')
            continue;
        for (size_t g = i + 1; g < letters.size(); ++g) {
            const char h = letters[g];
            if (h - 'a' == int32_t(i)) {
                bitmap.swapChannels(c - 'a', h - 'a');
                letters[g] = c;
                letters[i] = h;
            }
        }
    }
}
