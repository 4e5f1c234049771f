// The renderer's profile maps (from the shared pools, the profile cache folder or the
// display's colour engine), the paper white they give, and the spot set-up.
#include <unistd.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

#include "Profiling/SpFromP.h"
#include "Profiling/iccMD5.h"
#include "Profiling/lcms_direct.h"
#include "Profiling/spectral.h"
#include "Profiling/xyz.h"
#include "foundation/ApplicationServices.h"
#include "foundation/OSXServices.h"
#include "foundation/qorPathFormat.h"
#include "qor_2D/Bitmap.h"
#include "qor_2D/TIFFInput.h"
#include "qor_2D/TIFFOutput.h"
#include "qor_tile/DeepFloatPixel.h"
#include "qor_tile/SpectralHelperFuncs.h"
#include "qor_tile/SpectralWeightsLUT.h"
#include "qor_tile/SpotColor.h"
#include "qor_tile/TileRenderer.h"

// While this is true, a cached spectral map is read only when the profile itself told its channel
// count; false lets the file be read even when the count is unknown.
bool gDontUseCachedSpectralBitmapFromFile = true;

namespace {

constexpr uint16_t kProfileDeflateCompression = 32946;
constexpr uint16_t kNoCompression = 1;
constexpr float kCacheDPI = 72.0f;
constexpr int32_t kSpectralBands = 32;
// Columns and rows of the spot bitmap: tint steps plus their derived values, and the rows
// of one ink's block.
constexpr int32_t kSpotBitmapWidth = 64;
constexpr int32_t kSpotBlockRows = 35;
constexpr int kFingerprintBytes = 16;
constexpr size_t kICCHeaderBytes = 128;
// In an ICC header the profile ID takes bytes 84 to 99, so the first 128 bytes read from the file
// always contain it whole.
constexpr size_t kICCProfileIDOffset = 84;

std::string hex(const uint8_t* bytes, size_t count)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 15];
    }
    return out;
}

// A spectral map (from the cache folder or an engine) has 32 float samples per pixel.
bool isSpectralLayout(const Bitmap& map)
{
    return map.data && map.width > 0 && map.height > 0 && map.samplesPerPixel == kSpectralBands &&
           map.bitsPerSample == 32;
}

// A spot's spectra fit one block of the spot bitmap with room for their derived values:
// at most 32 tint steps, 3 to 35 rows, 32 float samples.
bool fitsSpotBlock(const Bitmap& data)
{
    // Spectra fill columns 0 to w - 1 and their derived values columns w to 2w - 1, so 32 tint
    // steps use the 64 columns exactly. The minimum of three rows is there because
    // addSpotToSpotBitmap reads rows A, B and C.
    return isSpectralLayout(data) && 2 * data.width <= kSpotBitmapWidth && data.height >= 3 &&
           data.height <= kSpotBlockRows;
}

// Reads the four bands held by one pixel of a planar map; the target must have room for four
// floats.
void copyBands(const Bitmap& planar, int32_t x, int32_t y, float* to)
{
    float values[4] = {0, 0, 0, 0};
    DeepFloatPixel pixel{values, 4};
    pixel.getPixelAt(x, y, planar);
    std::memcpy(to, values, sizeof values);
}

} // namespace

// --- Keys of the maps ---

std::string TileRenderer::profileFingerprint(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "";
    // The header alone answers when it carries the profile's ID.
    std::vector<uint8_t> bytes(kICCHeaderBytes);
    // A file shorter than the header gives an empty fingerprint, which leaves the profile without
    // a key and makes setProfileWithPathAndID refuse it.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size())))
        return "";
    const uint8_t* id = bytes.data() + kICCProfileIDOffset;
    bool hasID = false;
    // An ID of sixteen zero bytes means that none was computed when the profile was written, so
    // the content has to be digested instead.
    for (int i = 0; i < kFingerprintBytes; ++i)
        hasID = hasID || id[i] != 0;
    if (hasID)
        return hex(id, kFingerprintBytes);
    // The stream stands just behind the header, so appending the rest gives the complete file
    // once, in order, as the ID computation needs it.
    bytes.insert(bytes.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    uint8_t computed[kFingerprintBytes];
    if (!ICC_ComputeProfileID(bytes.data(), bytes.size(), computed))
        return "";
    return hex(computed, kFingerprintBytes);
}

// The key names the maps in both pools and the cache file on disk. It joins the identifier with
// the fingerprint, so two profiles with different fingerprints never share maps under one
// identifier. An empty key means the main profile could not be read.
std::string TileRenderer::profileMapKey(const std::string& profileID, const std::string& profilePath,
                                        const std::string& simulationPath)
{
    std::string fingerprint = profileFingerprint(profilePath);
    if (fingerprint.empty())
        return "";
    if (!simulationPath.empty()) {
        // Both profiles decide the maps; one digest of the two keeps the name short.
        const std::string simulation = profileFingerprint(simulationPath);
        // A simulation profile that cannot be read does not fail the key. The fixed word still
        // keeps the result apart from the key of the same profile without simulation.
        const std::string both = fingerprint + "+" + (simulation.empty() ? "unreadable" : simulation);
        MD5Context context;
        MD5Init(&context);
        MD5Update(&context, reinterpret_cast<const uint8_t*>(both.data()), uint32_t(both.size()));
        MD5Final(&context);
        if (context.failed)
            return "";
        fingerprint = hex(context.digest, sizeof context.digest);
    }
    return profileID + "." + fingerprint;
}

std::string TileRenderer::profileCacheFileName() const { return mProfileCacheFolder + "/" + mProfileMapKey + ".tif"; }

std::string TileRenderer::spotCacheFileName(const std::string& folder, const std::string& label,
                                            const std::string& paperFingerprint)
{
    // Spot names come from the proof server and from image files. Nothing in the name may
    // reach outside the folder, and names stay distinct: "%" is escaped too.
    return folder + "/" + safeFileNamePart(label) + "_" + paperFingerprint + "_spectral.tif";
}

std::string TileRenderer::safeFileNamePart(const std::string& text)
{
    std::string safe;
    for (const char c : text) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be negative, pass the test for
        // control characters and be escaped. As unsigned it stays as it is, and only real control
        // characters match.
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '%' || c == '\\' || u < 0x20 || u == 0x7F) {
            // Room for the percent sign, two hexadecimal digits and the terminator. "A/B%" becomes
            // "A%2FB%25".
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", unsigned(u));
            safe += escaped;
        } else {
            safe += c;
        }
    }
    return safe;
}

// --- Profile chain ---

bool TileRenderer::getNPofileDims(const std::string& path, int32_t intent, uint32_t& colorSpace, int32_t& channels,
                                  int32_t& gridPoints)
{
    lcms_direct profile;
    if (!profile.read(path.c_str())) {
        std::fprintf(stderr, "(getNPofileDims) cannot open profile %s\n", path.c_str());
        return false;
    }
    int c = 0;
    int g = 0;
    // On failure channels and gridPoints keep the caller's values. setProfileWithPathAndID starts
    // them at zero and takes zero channels to mean unknown.
    if (!profile.getNPofileDims(intent, colorSpace, c, g))
        return false;
    channels = c;
    // n-colour maps are not always made on the profile's own grid.
    gridPoints = c >= 5 && c <= 8 ? SpotColor::nColourMapGrid(c, g) : g;
    return true;
}

// Releases under the current mProfileMapKey, so it must run before that key is replaced. The two
// flags tell which references this renderer holds; clearing them makes a second call do nothing.
void TileRenderer::releaseProfileMaps()
{
    if (mHoldsSpectralMap)
        CMYK2Spectral_BitmapPool.release(mProfileMapKey);
    if (mHoldsXYZMap)
        XYZ_BitmapPool.release(mProfileMapKey);
    mHoldsSpectralMap = false;
    mHoldsXYZMap = false;
}

namespace {

// Puts a map into its pool under the key and answers the pooled one: when the key is
// there already (a chain without id, made twice), the pooled map is taken with one more
// reference and this one deleted.
Bitmap* storeOrShare(PointerPool<std::string, Bitmap>& pool, Bitmap* map, const std::string& key)
{
    // The caller gives up its map in either case and must go on with the returned pointer, since
    // the one passed in may have been deleted.
    if (pool.store(map, key))
        return map;
    delete map;
    return pool.acquire(key, true);
}

// Packs both numbers into a lookup code: 17 grid points and 4 channels give 17 * 256 + 4 = 4356,
// and the low byte gives the 4 back. Zero stands for unknown.
int32_t mapDimensions(int32_t gridPoints, int32_t channels)
{
    return gridPoints > 0 && channels > 0 ? gridPoints * 256 + channels : 0;
}

} // namespace

// Takes the new chain's maps from the pools, lets go of the old ones, fills the gaps from the
// cache file or mSpotColor, hands new maps to the pools, and then derives paper white, channel
// mask and spectral weights. An empty path leaves the old chain in place; later failures come
// after it was released and the identifier and key were replaced.
bool TileRenderer::setProfileWithPathAndID(const std::string& path, int32_t intent, const std::string& profileID,
                                           bool skipSpectral, const char* simulationPath)
{
    SystemServices::checkOutOfMemory();
    if (path.empty())
        return false;
    mProfilePath = path;
    const std::string simulation = simulationPath ? simulationPath : "";
    const std::string key = profileMapKey(profileID, path, simulation);

    Bitmap* xyzMap = nullptr;
    Bitmap* spectralMap = nullptr;
    if (!profileID.empty() && !key.empty()) {
        xyzMap = XYZ_BitmapPool.acquire(key, true);
        if (xyzMap) {
            uint32_t space = 0;
            int32_t c = 0;
            int32_t g = 0;
            // classifyProfileMap may read the channel count from this code, so it is set again
            // from the saved copy or, without one, worked out from the profile.
            if (xyzMap->lookupCodeSaved)
                xyzMap->lookupCode = xyzMap->lookupCodeSaved;
            else if (getNPofileDims(path, intent, space, c, g))
                xyzMap->lookupCode = g * 256 + c;
            // Looked up only once the XYZ map is found, because a spectral map enters its pool
            // after its XYZ map.
            spectralMap = CMYK2Spectral_BitmapPool.acquire(key, true);
        }
    }
    // These two remember where the maps came from. A pooled map may be in use elsewhere and must
    // not be deleted here; a map made during this call must be deleted or stored on each way out.
    const bool xyzFromPool = xyzMap != nullptr;
    const bool spectralFromPool = spectralMap != nullptr;

    // The new references are taken before the old ones are released, so setting the same chain
    // again never drops its count to zero in between. The release also still needs the old key.
    releaseProfileMaps();
    mProfileID = profileID;
    mProfileMapKey = key;
    mHoldsXYZMap = xyzFromPool;
    mHoldsSpectralMap = spectralFromPool;
    if (key.empty()) {
        // No content to key the maps by: nothing can be reused or computed.
        std::fprintf(stderr, "(setProfileWithPathAndID) cannot read profile %s\n", path.c_str());
        return false;
    }

    // A pooled spectral map implies a pooled XYZ map, so this block is entered only while the
    // spectral map is still null: either the XYZ map is missing, or spectra are wanted and not
    // pooled.
    if (!xyzFromPool || !(spectralFromPool || skipSpectral)) {
        uint32_t space = 0;
        int32_t c = 0;
        int32_t g = 0;
        getNPofileDims(path, intent, space, c, g);

        bool loadedFromCache = false;
        const std::string cacheFile = profileCacheFileName();
        // The file holds just the spectral map, so a request without spectra has no use for it.
        if (!skipSpectral && (c != 0 || !gDontUseCachedSpectralBitmapFromFile) && pathReadable(cacheFile)) {
            TIFFInput input(cacheFile);
            Bitmap* cached = nullptr;
            try {
                cached = input.newBitmapRaw(0);
            } catch (const TIFFInputException&) {
                cached = nullptr;
            }
            // A map an earlier version made on another grid is made again.
            int32_t width = 0, height = 0;
            // With other channel counts the width stays 0, which turns off the size comparison
            // below.
            if (c >= 5 && c <= 8)
                SpotColor::nColourMapSize(c, g, width, height);
            if (cached && isSpectralLayout(*cached) &&
                (width == 0 || (cached->width == width && cached->height == height))) {
                cached->colorType = Bitmap::kColorSpectral;
                cached->lookupCode = cached->lookupCodeSaved ? cached->lookupCodeSaved : (c != 0 ? g * 256 + c : 0);
                spectralMap = cached;
                loadedFromCache = true;
            } else {
                delete cached;
            }
        }

        if (!spectralMap) {
            if (!mSpotColor)
                return false;
            int32_t channels = 0;
            int32_t gridPoints = 0;
            int32_t error = 0;
            Bitmap* computed = mSpotColor->GetDataFromPrinterProfile(path.c_str(), intent,
                                                                     simulation.empty() ? nullptr : simulation.c_str(),
                                                                     !skipSpectral, channels, gridPoints, error);
            if (!computed)
                return false;
            // The engine may answer with spectra or with XYZ values, and the colour type decides
            // which of the two maps this is. The missing one is made from it or asked for further
            // down.
            if (computed->colorType == Bitmap::kColorSpectral) {
                spectralMap = computed;
            } else {
                // An XYZ map already taken from the pool wins; the new one would only duplicate
                // it.
                if (xyzMap) {
                    delete computed;
                } else {
                    std::fprintf(stderr, "XYZ_Bitmap = computedMap;\n");
                    xyzMap = computed;
                    // The grid the engine reports goes first, since it describes the map just
                    // made. The profile's own numbers are used only when the engine reports none.
                    const int32_t dims = gridPoints > 0 ? mapDimensions(gridPoints, channels) : mapDimensions(g, c);
                    xyzMap->lookupCode = dims;
                    xyzMap->lookupCodeSaved = dims;
                }
                if (!skipSpectral) {
                    std::fprintf(stderr, "newSpectralBitmapFromXYZ\n");
                    int32_t spectralError = 0;
                    spectralMap =
                        mSpotColor->newSpectralBitmapFromXYZ(*xyzMap, intent, mResourceLocation, spectralError);
                    if (spectralError != 0 || !spectralMap) {
                        std::fprintf(stderr, "Spectral from non-spectral bitmap creation failed. Err code: %d\n",
                                     int(spectralError));
                        delete spectralMap;
                        // A pooled XYZ map is left alone: mHoldsXYZMap already records the
                        // reference, and the next releaseProfileMaps gives it back.
                        if (!xyzFromPool)
                            delete xyzMap;
                        return false;
                    }
                }
            }
        }

        if (spectralMap && !spectralFromPool) {
            std::fprintf(stderr, "has CMYK2Spectral_Bitmap\n");
            // Spectra that came from the cache file or straight from the engine bring no XYZ map
            // along. The engine is asked once more, with false in place of the wish for spectra.
            if (!xyzMap) {
                std::fprintf(stderr, "no XYZ_Bitmap\n");
                if (mSpotColor) {
                    int32_t channels = 0;
                    int32_t gridPoints = 0;
                    int32_t error = 0;
                    xyzMap = mSpotColor->GetDataFromPrinterProfile(path.c_str(), intent,
                                                                   simulation.empty() ? nullptr : simulation.c_str(),
                                                                   false, channels, gridPoints, error);
                    if (xyzMap) {
                        const int32_t dims = mapDimensions(gridPoints, channels);
                        xyzMap->lookupCode = dims;
                        xyzMap->lookupCodeSaved = dims;
                        std::fprintf(stderr, "XYZ_Bitmap = GetDataFromPrinterProfile;\n");
                    }
                }
            }
        }

        if (!xyzMap) {
            // A spectral map never sits in the pool without its XYZ map.
            if (!spectralFromPool)
                delete spectralMap;
            return false;
        }
        // The XYZ map goes in before the spectral one. The pointer can change here when the key
        // was already present, so everything below uses the pooled map.
        if (!xyzFromPool) {
            xyzMap = storeOrShare(XYZ_BitmapPool, xyzMap, key);
            mHoldsXYZMap = xyzMap != nullptr;
        }
        if (spectralMap && !spectralFromPool) {
            // Written before the planar conversion, because reading the file back requires 32
            // samples per pixel. A map that was just loaded from the file is not written again,
            // and a failed write only costs the reuse.
            if (!loadedFromCache && spectralMap->height >= 2 && isSpectralLayout(*spectralMap)) {
                TIFFOutput output(cacheFile);
                if (!output.writeBitmapToFile(*spectralMap, kProfileDeflateCompression, kCacheDPI, false))
                    std::fprintf(stderr, "cannot write the spectral map cache %s\n", cacheFile.c_str());
            }
            // The engine can return spectra even when they were not asked for. They may be cached
            // on disk for later but do not join the pool.
            if (skipSpectral) {
                delete spectralMap;
                spectralMap = nullptr;
            } else {
                // The pool holds the planar form: eight planes side by side with four bands per
                // pixel, as saveCMYK2Spectral_BitmapWhiteTo reads it.
                Bitmap* planar = SpectralHelperFuncs::convert32SppBitmapTo4BandPlanar(spectralMap);
                if (!planar)
                    delete spectralMap;
                spectralMap = planar ? storeOrShare(CMYK2Spectral_BitmapPool, planar, key) : nullptr;
                mHoldsSpectralMap = spectralMap != nullptr;
            }
        }
    }

    // Slot 0 follows every spectral chain. Slots 1 and 2 are filled only while mFirstMapSaved is
    // unset, so they keep the paper and ink of the first map when later chains replace slot 0.
    if (spectralMap && !skipSpectral) {
        saveCMYK2Spectral_BitmapWhiteTo(spectralMap, 0);
        if (!mFirstMapSaved) {
            saveCMYK2Spectral_BitmapWhiteTo(spectralMap, 1);
            saveCMYK2Spectral_BitmapWhiteTo(spectralMap, 2);
            mFirstMapSaved = true;
        }
    }
    classifyProfileMap(xyzMap, skipSpectral);

    mSpectralWeights = std::make_unique<SpectralWeightsLUT>();
    // One pixel is enough here, as the bitmap only describes the sample layout: 32 bands of 32
    // bits.
    Bitmap layout;
    layout.setData(1, 1, kSpectralBands, 32, nullptr, true);
    mSpectralWeights->doSetupFor(layout, kIlluminantD50);
    // Has to come after the slot 0 spectra were saved, since it measures the paper from them, and
    // after the set-up of the weights, whose normalizer it scales.
    if (spectralMap && !skipSpectral)
        matchSpectralPaperToWhite(*mSpectralWeights, mPaperWhiteSpectrum, xyzMap);
    return xyzMap != nullptr;
}

bool TileRenderer::matchSpectralPaperToWhite(SpectralWeightsLUT& weights, const std::array<float, 32>& paper,
                                             const Bitmap* xyzMap)
{
    // Spot pixels are drawn from the spectral map, every other pixel from the XYZ map: the
    // spectral map's paper must come out as bright as the XYZ map's white, or the paper
    // under a spot shows darker (or lighter) than the paper around it, and every spot
    // with it.
    const Bitmap* table = weights.mWeights;
    if (!xyzMap || !xyzMap->data || !table || !table->data || !table->isFloat || table->samplesPerPixel < 3)
        return false;
    float white[4] = {0, 0, 0, 0};
    DeepFloatPixel pixel{white, 3};
    // The first pixel is the map's white where device values count ink, the same corner
    // getRGBForWhite reads for those kinds.
    pixel.getPixelAt(0, 0, *xyzMap);
    const auto* w = reinterpret_cast<const float*>(table->data);
    // The smallest of the three counts bounds the sum, so neither the weights table nor the paper
    // spectrum is read past its end.
    const int32_t bands = std::min({weights.mWeightCount, table->width, int32_t(paper.size())});
    double luminance = 0;
    // Adds up paper times weight over the bands. The second sample of each table pixel is the Y
    // weight, hence the + 1.
    for (int32_t i = 0; i < bands; ++i)
        luminance += double(paper[size_t(i)]) * double(w[size_t(i) * size_t(table->samplesPerPixel) + 1]);
    luminance *= double(weights.mNormalizer[1]);
    // A paper or white without light says nothing about the scale: left alone.
    if (!(luminance > 1e-4) || !(white[1] > 1e-4f))
        return false;
    // With a paper luminance of 0.80 and a map white of 0.88 the factor is 1.1.
    const float factor = float(double(white[1]) / luminance);
    // Every entry takes the same factor, so brightness changes while the ratios between X, Y and
    // Z, and with them the hue of the paper, stay the same.
    for (float& n : weights.mNormalizer)
        n *= factor;
    return true;
}

// Tells the kind of profile from the shape of its XYZ map, so the order of the tests matters.
// Without a map the kind stays as it was and four channels are assumed.
void TileRenderer::classifyProfileMap(const Bitmap* xyzMap, bool skipSpectral)
{
    int32_t channels = 4;
    if (xyzMap) {
        const int32_t w = xyzMap->width;
        const int32_t h = xyzMap->height;
        // 256 by 256 pixels are 65536 entries, which is a grid of 16 points in each of four
        // channels.
        if (w == 256 && h == 256) {
            mProfileKind = skipSpectral ? 4 : 5;
            channels = 4;
        } else if ((w == 256 && h * h == 256) || (w != 256 && int64_t(w) == int64_t(h) * h)) {
            // Three channels: the map is as wide as its height squared, for instance 1089 by 33,
            // or 256 by 16 for a grid of 16. The 64-bit product keeps a large height from
            // overflowing.
            mProfileKind = 2;
            channels = 3;
        } else if (w == 2) {
            mProfileKind = 6;
            channels = 0;
        } else if (h == 1) {
            mProfileKind = 1;
            channels = 1;
        } else {
            // No fixed shape is left, so the channel count comes from the lookup code: 9 * 256 + 6
            // = 2310 gives 6. As with 4 and 5, the kind also records whether spectra were skipped.
            mProfileKind = skipSpectral ? 7 : 8;
            channels = xyzMap->lookupCode & 0xFF;
        }
    }
    mSingleChannelShown = channels == 1;
    // One bit per channel, so 4 channels give 0xF and 0 give an empty mask. Shifting a 32-bit
    // value by 32 or more is undefined, hence the separate case. setSpots later adds the bits of
    // the spots.
    mAvailableChannels = channels >= 32 ? 0xFFFFFFFFu : (1u << channels) - 1u;
}

bool TileRenderer::setSingleChannelProfileWithPath(const std::string& path)
{
    // This runs the ordinary set-up, so the single-channel profile also becomes the renderer's
    // current chain.
    if (!setProfileWithPathAndID(path, kRelativeColorimetric, "Single", true, nullptr))
        return false;
    // One more reference, so that the single-channel map outlives the next chain.
    if (!mSingleMapKey.empty())
        XYZ_BitmapPool.release(mSingleMapKey);
    // The former single map could be released first even if it is this same one, because the chain
    // just set holds a reference of its own.
    XYZ_BitmapPool.acquire(mProfileMapKey, true);
    mSingleMapKey = mProfileMapKey;
    mSingleChannelDetection = true;
    return true;
}

// Removes only the file on disk. Maps already in the pools stay in use.
void TileRenderer::deleteProfileCache()
{
    if (!mProfileMapKey.empty())
        std::remove(profileCacheFileName().c_str());
}

// Stores the spectra of bare paper and of full ink. Paper is the first pixel of each plane and
// full ink the last one; a slot other than 1 or 2 means the current pair.
void TileRenderer::saveCMYK2Spectral_BitmapWhiteTo(const Bitmap* spectralMap, int32_t slot)
{
    if (!spectralMap || spectralMap->width < 8 || spectralMap->height < 1)
        return;
    std::array<float, 32>* paper = &mPaperWhiteSpectrum;
    std::array<float, 32>* ink = &mFullInkSpectrum;
    if (slot == 1) {
        paper = &mFirstPaperWhiteSpectrum;
        ink = &mFirstFullInkSpectrum;
    } else if (slot == 2) {
        paper = &mSecondPaperWhiteSpectrum;
        ink = &mSecondFullInkSpectrum;
    }
    // The eight planes lie side by side, each with the next four bands. In a map 2048 wide a plane
    // takes 256 columns, so plane 3 starts at column 768 and gives bands 12 to 15.
    const int32_t planeWidth = spectralMap->width / 8;
    for (int32_t p = 0; p < 8; ++p) {
        copyBands(*spectralMap, p * planeWidth, 0, paper->data() + 4 * p);
        copyBands(*spectralMap, p * planeWidth + planeWidth - 1, spectralMap->height - 1, ink->data() + 4 * p);
    }
}

bool TileRenderer::getRGBForWhite(float& r, float& g, float& b)
{
    // For this kind the engine is asked with the profile itself instead of the pooled map. White
    // is the default, and the answer is true even without an engine.
    if (mProfileKind == 7) {
        r = g = b = 1.0f;
        if (mSpotColor)
            mSpotColor->getDeviceRGBForPaperWhiteFromProfile(mProfilePath.c_str(), r, g, b);
        return true;
    }
    std::fprintf(stderr, "XYZ_BitmapPool.peek(profileID=%s)\n", mProfileID.c_str());
    // No reference is taken for this look, so none is given back on the returns below.
    const Bitmap* map = mProfileMapKey.empty() ? nullptr : XYZ_BitmapPool.peek(mProfileMapKey);
    if (!map)
        return false;
    // Device values where more is lighter have their white at the far end.
    const bool whiteAtEnd = mProfileKind == 1 || mProfileKind == 2 || mProfileKind == 7;
    const int32_t x = whiteAtEnd ? map->width - 1 : 0;
    const int32_t y = whiteAtEnd ? map->height - 1 : 0;
    std::fprintf(stderr, "at %d,%d, width=%d, height=%d\n", x, y, map->width, map->height);
    float values[4] = {0, 0, 0, 0};
    DeepFloatPixel pixel{values, 3};
    pixel.getPixelAt(x, y, *map);
    const float scaler = map->bitsPerSample == 32 ? 200.0f : 200.0f / 65535.0f;
    // 8-bit and 16-bit samples come back as fractions of full scale, so both depths take
    // the factor 200.
    const float xyz[3] = {values[0] * 200.0f, values[1] * 200.0f, values[2] * 200.0f};
    std::fprintf(stderr, "** White XYZ: (%.2f, %.2f, %.2f); scaler: %.3f; normalized => (%.2f, %.2f, %.2f)\n",
                 double(values[0]), double(values[1]), double(values[2]), double(scaler), double(xyz[0]),
                 double(xyz[1]), double(xyz[2]));
    if (!mSpotColor)
        return false;
    return mSpotColor->getDeviceRGBForXYZ(xyz, r, g, b);
}

// --- Spots ---

bool TileRenderer::hasCMYKOpacitySet() const
{
    // Entries 0 to 3 count as process channels and those from 4 on as spots, whatever the profile
    // kind. With an empty list both questions answer false.
    for (size_t i = 0; i < 4 && i < mChannelOpacities.size(); ++i)
        if (mChannelOpacities[i] > 0)
            return true;
    return false;
}

bool TileRenderer::hasSpotOpacitySet() const
{
    for (size_t i = 4; i < mChannelOpacities.size(); ++i)
        if (mChannelOpacities[i] > 0)
            return true;
    return false;
}

// Builds one bitmap with a block of rows per ink, first C, M and Y and then the named spots, and
// converts it to the planar form. The opacity variant does the same on a perfect white and keeps
// its result separately.
bool TileRenderer::setSpots(const std::string& definitionsPath, const std::vector<std::string>& spotNames,
                            bool opacityVariant)
{
    // Both variants build in mSpotBitmap, so an opacity call drops the plain spots and ends with
    // this member empty. When both are wanted, the plain call has to come second; it leaves the
    // opacity bitmap alone.
    mSpotBitmap.reset();
    if (opacityVariant)
        mSpotOpacityBitmap.reset();
    // Kinds 5 and 8 are the ones classified with spectra wanted, and kind 6 has no process
    // channels. The others are refused after the old spots are gone, so no spots of an earlier
    // profile remain.
    if (mProfileKind != 5 && mProfileKind != 6 && mProfileKind != 8)
        return false;

    std::string definitions = !definitionsPath.empty() && definitionsPath[0] == '/'
                                  ? definitionsPath
                                  : mResourceLocation + "/" + definitionsPath;
    {
        // Extended definitions ("<name>Ex.<ext>") beside the file win when readable.
        const size_t slash = definitions.rfind('/');
        // A dot counts only behind the last slash: "/x/spots.txt" becomes "/x/spotsEx.txt", while
        // "/a.b/spots" becomes "/a.b/spotsEx".
        const size_t dot = definitions.rfind('.');
        const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
        const std::string extended =
            hasExtension ? definitions.substr(0, dot) + "Ex" + definitions.substr(dot) : definitions + "Ex";
        if (pathReadable(extended))
            definitions = extended;
    }
    if (!pathReadable(definitions))
        return false;

    // addSpotToSpotBitmap takes the paper from the member, both for the measurement and for the
    // cache file name, so the member is swapped for the time of the opacity build. A return added
    // between here and the restoring line would leave the wrong paper in place.
    std::array<float, 32> keptPaperWhite = mPaperWhiteSpectrum;
    if (opacityVariant) {
        // The opacity variant measures the inks on a perfect white.
        XYZCol xyz{};
        Lab2XYZ(LABCol{100.0f, 0.0f, 0.0f}, &xyz, XYZCol{96.42f, 100.0f, 82.49f});
        SPECTRUM illuminant{};
        Illu2Spectral(IlluminantB, &illuminant);
        Spectral2Spectral(&illuminant, 400, 700, 10);
        SPECTRUM white{};
        XYZ2Spectral(xyz, &white, illuminant, Observers, kObserver2);
        mPaperWhiteSpectrum.fill(0.0f);
        for (int i = 0; i < kSpectralBands; ++i) {
            // Band i stands for 400 + 10 * i nanometres, so the last one is 710. Bands outside the
            // range of the white spectrum keep the zero from the fill.
            const int32_t nm = 400 + 10 * i;
            if (white.interval <= 0 || nm < white.start || nm > white.end)
                continue;
            // From 400 nanometres in steps of 10, a wavelength of 550 gives index 15.
            const int32_t at = (nm - white.start) / white.interval;
            if (at >= 0 && at < kSpectrumValues)
                mPaperWhiteSpectrum[size_t(i)] = float(white.values[at] / 200.0);
        }
    }

    mSpotBitmap = std::make_unique<Bitmap>();
    // With two spots this makes 35 * 5 = 175 rows. Clearing them lets an ink that cannot be loaded
    // leave zeros instead of random values.
    mSpotBitmap->setData(kSpotBitmapWidth, kSpotBlockRows * int32_t(3 + spotNames.size()), kSpectralBands, 32, nullptr,
                         true);
    std::memset(mSpotBitmap->data, 0, size_t(mSpotBitmap->byteCount));
    mSpotBitmap->colorType = Bitmap::kColorSpectral;

    // The results for C, M and Y are not looked at: a missing process ink leaves its block
    // unfilled but does not make the call fail.
    addSpotToSpotBitmap(definitions, "C", 0);
    addSpotToSpotBitmap(definitions, "M", 1);
    addSpotToSpotBitmap(definitions, "Y", 2);
    // Spot bits follow those of the process channels. With four process channels the second spot
    // gets bit 5; for kind 6 it gets bit 1.
    const int32_t base = mProfileKind == 6 ? 0 : mProcessChannelCount;
    bool allGood = true;
    for (size_t j = 0; j < spotNames.size(); ++j) {
        const bool ok = addSpotToSpotBitmap(definitions, spotNames[j], int32_t(3 + j));
        // Bits are added only up to the first spot that fails. Later spots are still loaded, but
        // their bits are not set here.
        if (ok && allGood) {
            const int64_t bit = int64_t(base) + int64_t(j);
            if (bit >= 0 && bit < 32)
                mAvailableChannels |= 1u << bit;
        }
        allGood = allGood && ok;
    }

    if (opacityVariant)
        mPaperWhiteSpectrum = keptPaperWhite;
    // Cleared only after the loop, so that each ink of this call is made anew. A call that
    // returned early leaves the request standing for the next one.
    setRecreateSpotsCache(false);

    Bitmap* planar = SpectralHelperFuncs::convert32SppBitmapTo4BandPlanar(mSpotBitmap.release());
    if (opacityVariant)
        mSpotOpacityBitmap.reset(planar);
    else
        mSpotBitmap.reset(planar);
    return allGood;
}

// Loads the spectra of one ink from its cache file or the engine, copies them into the block and
// adds the derived columns. False means that the ink's block was not filled.
bool TileRenderer::addSpotToSpotBitmap(const std::string& definitionsPath, const std::string& spotName, int32_t block)
{
    if (!mSpotBitmap || block < 0)
        return false;
    const std::string label = ApplicationServices::correctCIELabelWrite(spotName);
    const size_t slash = definitionsPath.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : definitionsPath.substr(0, slash);
    // Other inks are neither read from nor written to a cache file; they are computed on every
    // call.
    const bool cacheable = label.find("PANTONE") != std::string::npos || folder.find(".tiles") != std::string::npos;

    uint32_t bits14 = 0;
    uint32_t bits22 = 0;
    // The raw bits of two paper bands, 540 and 620 nanometres, mark the paper in the file name. A
    // value of 1.0 in both gives "3f8000003f800000", which fits the buffer with its terminator.
    std::memcpy(&bits14, &mPaperWhiteSpectrum[14], sizeof bits14);
    std::memcpy(&bits22, &mPaperWhiteSpectrum[22], sizeof bits22);
    char paper[24];
    std::snprintf(paper, sizeof paper, "%x%x", bits14, bits22);
    const std::string cacheFile = spotCacheFileName(folder, label, paper);

    Bitmap* data = nullptr;
    if (cacheable && !mRecreateSpotsCache && fileExists(cacheFile)) {
        TIFFInput input(cacheFile);
        try {
            data = input.newBitmapRaw(0);
        } catch (const TIFFInputException&) {
            data = nullptr;
        }
        // A cache file of another shape is not ours to trust: the spot is made again.
        if (data && !fitsSpotBlock(*data)) {
            delete data;
            data = nullptr;
        }
    }
    if (!data) {
        if (mRecreateSpotsCache)
            std::fprintf(stderr, "===Recreating Spectral tiff because the spots definition has been updated\n");
        if (mRecreateSpotsCache && fileExists(cacheFile) && pathReadable(cacheFile))
            std::remove(cacheFile.c_str());
        int32_t error = 0;
        if (mSpotColor)
            data = mSpotColor->GetSpotDataWithLabel(label, definitionsPath, mPaperWhiteSpectrum.data(),
                                                    mFullInkSpectrum.data(), 0.0f, error);
        if (data)
            data = SpectralHelperFuncs::convertBitmapTo32SppIfNecessary(data);
        // The engine's result has to pass the same test as a cached file, because the copy and the
        // derived columns below rely on its size.
        if (data && !fitsSpotBlock(*data)) {
            delete data;
            data = nullptr;
        }
        if (!data) {
            if (spotName != "C" && spotName != "M" && spotName != "Y")
                std::fprintf(stderr,
                             "Spot initialization for %s failed. Please check for existence/read permissions on "
                             "'%s', and/or contact your System Administrator. Err code: %d\n",
                             label.c_str(), definitionsPath.c_str(), int(error));
            return false;
        }
        if (cacheable) {
            // Only the plain spectra are stored. The derived columns are worked out again after
            // loading, so cached and new data take the same path below.
            TIFFOutput output(cacheFile);
            output.writeBitmapToFile(*data, kNoCompression, kCacheDPI, false);
        }
    }

    const int32_t w = data->width;
    const int32_t h = data->height;
    // A block starts at its number times the height of its own data: block 4 begins at row 140 for
    // 35 rows and at row 12 for 3. Inks in one bitmap therefore need equal heights to keep clear
    // of each other.
    const int32_t top = block * h;
    if (int64_t(top) + h > mSpotBitmap->height) {
        delete data;
        return false;
    }
    mSpotBitmap->copy(0, top, *data, 0, 0, w, h);

    // Derived values per tint step, beside the spectra: the ink's own density (row C), the
    // exponent that ties the first two rows (row A), and the first row's scale (row B).
    const int32_t rowA = top;
    const int32_t rowB = top + 1;
    const int32_t rowC = top + 2;
    float a0v[32], b0v[32], c0v[32], aq[32], bq[32], cq[32];
    DeepFloatPixel pa0{a0v, 32}, pb0{b0v, 32}, pc0{c0v, 32}, paq{aq, 32}, pbq{bq, 32}, pcq{cq, 32};
    // The first column is the reference that the tint steps of its row are compared with.
    pa0.getPixelAt(0, rowA, *mSpotBitmap);
    pb0.getPixelAt(0, rowB, *mSpotBitmap);
    pc0.getPixelAt(0, rowC, *mSpotBitmap);
    // Reads columns 0 to w - 1 and writes w to 2w - 1, so no source value is overwritten before it
    // is used.
    for (int32_t q = 0; q < w; ++q) {
        paq.getPixelAt(q, rowA, *mSpotBitmap);
        pbq.getPixelAt(q, rowB, *mSpotBitmap);
        pcq.getPixelAt(q, rowC, *mSpotBitmap);
        float outA[32], outB[32], outC[32];
        for (int i = 0; i < 32; ++i) {
            outC[i] = std::fmax(cq[i] - c0v[i], 0.0f);
            // The small offsets keep zero samples out of the logarithms. They differ so that equal
            // reference samples do not give log(1) = 0 as the divisor.
            const float a = aq[i] + 0.0006f;
            const float a0 = a0v[i] + 0.0006f;
            const float u = bq[i] + 0.0008f;
            const float u0 = b0v[i] + 0.0008f;
            // Solves a / u = (a0 / u0)^k for k. With a0 = 0.16, u0 = 0.64, a = 0.4 and u = 0.8 the
            // ratios are 0.25 and 0.5, so k = 0.5. A negative exponent becomes 0, and so does a
            // NaN, since fmax returns its other argument.
            const float k = std::fmax(std::log(a / u) / std::log(a0 / u0), 0.0f);
            outA[i] = k;
            // The scale that leads from a0^k back to a: in the same example 0.16^0.5 = 0.4, which
            // gives 1. The limit of 2 holds back very small references.
            outB[i] = std::fmin(a / std::pow(a0, k), 2.0f);
        }
        DeepFloatPixel{outA, 32}.setPixelAt(w + q, rowA, *mSpotBitmap);
        DeepFloatPixel{outB, 32}.setPixelAt(w + q, rowB, *mSpotBitmap);
        DeepFloatPixel{outC, 32}.setPixelAt(w + q, rowC, *mSpotBitmap);
    }
    delete data;
    return true;
}
