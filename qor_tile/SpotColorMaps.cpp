// The engine's printer maps: a printer profile sampled over a device grid into an XYZ map
// (or a spectral map where the profile carries measurement spectra) that the renderers
// interpolate per pixel.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Profiling/CollectData.h"
#include "Profiling/SpFromP.h"
#include "Profiling/SpotList.h"
#include "Profiling/commonCMS.h"
#include "Profiling/iccByteOrder.h"
#include "Profiling/spectral.h"
#include "Profiling/xyz.h"
#include "qor_2D/Bitmap.h"
#include "qor_tile/SpotColor.h"

namespace {

constexpr uint32_t kCMYK = iccSig("CMYK");
constexpr uint32_t kRGB = iccSig("RGB ");
constexpr uint32_t kLab = iccSig("Lab ");
constexpr uint32_t kGray = iccSig("GRAY");
constexpr int32_t kSpectralColorType = 8;
constexpr int32_t kXYZColorType = 3;
constexpr int32_t kSpectralChannels = 32;
const char* const kNotice = "Lumivane tile engine";

// Channels of a device space: 4 for CMYK and other four-colour spaces, 5 to 8 for the
// n-colour spaces, 0 for anything else.
int32_t deviceChannels(uint32_t space)
{
    if (space == kCMYK)
        return 4;
    // The first character sits in the high byte, so '6CLR' and 'MCH6' both give 6. RGB, Lab and
    // grey come out as 0 and are handled by name in GetDataFromPrinterProfile.
    const char c0 = char(space >> 24), c1 = char(space >> 16), c2 = char(space >> 8), c3 = char(space);
    if (c1 == 'C' && c2 == 'L' && c3 == 'R' && c0 >= '4' && c0 <= '8')
        return c0 - '0';
    if (c0 == 'M' && c1 == 'C' && c2 == 'H' && c3 >= '4' && c3 <= '8')
        return c3 - '0';
    return 0;
}

// A spectral map has 32 floats per pixel, an XYZ map four 16-bit words. The memory is cleared, so
// pixels that are not filled read as zero. The caller owns the map.
Bitmap* newMap(int32_t width, int32_t height, bool spectral)
{
    auto* map = new Bitmap();
    if (spectral)
        map->setData(width, height, kSpectralChannels, 32, nullptr, true);
    else
        map->setData(width, height, 4, 16, nullptr, true);
    std::memset(map->data, 0, size_t(map->byteCount));
    map->isFloat = spectral;
    map->channelCount = spectral ? kSpectralChannels : 4;
    map->colorType = spectral ? kSpectralColorType : kXYZColorType;
    return map;
}

// Values of 0..200 are spread over 0..65535, so 100 is stored as 32767. The pixel index runs
// through the map as one block, which needs rows without padding.
void storeXYZ(Bitmap& map, int64_t pixel, const XYZCol& xyz)
{
    auto* out = reinterpret_cast<uint16_t*>(map.data) + 4 * pixel;
    const float values[3] = {xyz.X, xyz.Y, xyz.Z};
    for (int c = 0; c < 3; ++c)
        out[c] = uint16_t(std::clamp(values[c], 0.0f, 200.0f) * 0.005f * 65535.0f);
    out[3] = 65535;
}

// The a and b factor equals 1/256, so 32768 decodes to 0, 0 to -128 and 65535 to just under 128. L
// is 100 at 65535.
XYZCol labToXYZ(const uint16_t* lab)
{
    const LABCol colour{float(lab[0] * 100.0 / 65535.0), float(lab[1] * 255.99609375 / 65535.0 - 128.0),
                        float(lab[2] * 255.99609375 / 65535.0 - 128.0)};
    XYZCol xyz{};
    Lab2XYZ(colour, &xyz);
    return xyz;
}

// The inverse of the a and b decoding in labToXYZ: -128 gives 0, 0 gives 32768 and 50 gives 45568.
// It does not limit its input, so callers must keep it within -128..127.99609375 or the 16-bit
// conversion goes out of range.
uint16_t encodeLabAB(double v) { return uint16_t(v < 0 ? v * 256.0 + 32768.0 : v * 32767.0 / 127.99609375 + 32768.0); }

// The measurement files written beside a profile for the spectral model.
struct MeasurementFiles {
    std::string cie;
    std::string dev;
};

MeasurementFiles measurementFilesFor(const std::string& profilePath)
{
    // Up to and including the name's last '.'; a name without one gets a '.' of its own,
    // so the files stay beside the profile instead of landing in the working folder.
    const size_t slash = profilePath.find_last_of('/');
    const size_t dot = profilePath.find_last_of('.');
    // For "/p/a.b/Coated.icc" the base is "/p/a.b/Coated."; for "/p/a.b/Coated" the last dot lies
    // in the folder name, so it does not count and a new one is added.
    const std::string base = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                                 ? profilePath.substr(0, dot + 1)
                                 : profilePath + ".";
    return {base + "CIE", base + "dev"};
}

} // namespace

// Tries the tags in order and judges the first that exists. A present tag of another type ends the
// search with -1 instead of moving on to the next. gridPoints stays 0 on each failure.
int32_t SpotColor::readA2BxFromProfile(void* profile, int32_t intent, int32_t& gridPoints)
{
    gridPoints = 0;
    std::vector<uint32_t> candidates;
    if (intent == 2)
        candidates = {iccSig("A2B2"), iccSig("A2B1"), iccSig("A2B0")};
    else if (intent == 1 || intent == 3)
        candidates = {iccSig("A2B1"), iccSig("A2B0")};
    else
        candidates = {iccSig("A2B0")};
    for (uint32_t tag : candidates) {
        uint16_t exists = 0;
        if (commonCMProfileElementExists(profile, tag, &exists) != 0 || !exists)
            continue;
        uint8_t head[12] = {};
        uint32_t size = sizeof head;
        if (commonCMGetProfileElement(profile, tag, &size, head) != 0)
            return -1;
        // The grid byte must lie inside the tag.
        if (size < 11)
            return -1;
        // The type is compared in both byte orders, as read big-endian and as this machine stores
        // it, so either form of the tag is recognised.
        const uint32_t type = iccGet32(head);
        uint32_t nativeType;
        std::memcpy(&nativeType, head, 4);
        const bool lut = type == iccSig("mft1") || type == iccSig("mft2") || nativeType == iccSig("mft1") ||
                         nativeType == iccSig("mft2");
        if (!lut)
            return -1;
        gridPoints = head[10];
        return 0;
    }
    return -1;
}

// Once the profile is open, it is closed before the errors are looked at, so no failure leaves the
// handle behind. Own codes: 1 profile not opened, 2 no 'wtsp' tag, 3 tag too short or without
// values, 4 empty tag and no 'wtpt'; other errors come from the colour layer.
int32_t SpotColor::readSpectrum(const char* profilePath, float white[32], float second[32])
{
    CMProfileRef profile = nullptr;
    if (!profilePath || commonOpenProfilePath(profilePath, &profile) != 0 || !profile)
        return 1;
    uint16_t exists = 0;
    uint32_t size = 0;
    int32_t error = commonCMProfileElementExists(profile, iccSig("wtsp"), &exists);
    if (error == 0 && !exists)
        error = 2;
    if (error == 0)
        error = commonCMGetProfileElement(profile, iccSig("wtsp"), &size, nullptr);
    std::vector<uint8_t> tag(size);
    if (error == 0 && size > 0)
        error = commonCMGetProfileElement(profile, iccSig("wtsp"), &size, tag.data());
    tag.resize(std::min<size_t>(size, tag.size()));
    if (error == 0 && tag.size() < 24)
        error = 3;
    XYZCol wtpt{};
    bool haveWtpt = false;
    if (error == 0) {
        std::vector<uint8_t> xyz(20);
        uint32_t xyzSize = 20;
        if (commonCMGetProfileElement(profile, iccSig("wtpt"), &xyzSize, xyz.data()) == 0 && xyzSize >= 20) {
            int32_t v[3];
            std::memcpy(v, xyz.data() + 8, 12);
            wtpt = {float(v[0] / 655.36), float(v[1] / 655.36), float(v[2] / 655.36)};
            haveWtpt = true;
        }
    }
    commonCMCloseProfile(profile);
    if (error != 0)
        return error;

    const auto start = int32_t(iccGet32(tag.data() + 8));
    std::fill(second, second + 32, 0.0f);
    // A start below 1 marks a tag without a spectrum. The white is then built from 'wtpt' under
    // D50 as 31 values from 400 to 700 nm, and the 32nd repeats the last.
    if (start < 1) {
        std::printf("empty spectrum WTPT=%f %f %f\n", wtpt.X, wtpt.Y, wtpt.Z);
        if (!haveWtpt)
            return 4;
        SPECTRUM light{};
        Illu2Spectral(*Illuminants[kIlluminantD50], &light);
        SPECTRUM spectrum{400, 700, 10, {}};
        XYZ2Spectral(wtpt, &spectrum, light, Observers, kObserver2);
        for (int i = 0; i < 31; ++i)
            white[i] = float(spectrum.values[i]);
        white[31] = white[30];
        return 0;
    }
    // Never more values than the tag holds or the spectrum takes.
    const uint32_t count = std::min<uint32_t>({iccGet32(tag.data() + 20), uint32_t((tag.size() - 24) / 4), 32u});
    std::printf("with spectrum WTPT=%d %d %d\n", int(wtpt.X), int(wtpt.Y), int(wtpt.Z));
    if (count == 0)
        return 3;
    // The loop rises, so white[count - 1] is already set when the tail repeats it, and the test
    // above rules out count 0. A tag with 31 values gets its 32nd from the 31st.
    for (uint32_t i = 0; i < 32; ++i)
        white[i] = i < count ? float(int32_t(iccGet32(tag.data() + 24 + 4 * i)) / 65536.0) : white[count - 1];
    return 0;
}

// A table grid of 0 or 1 counts as none, because at least two points are needed to span 0 to 100
// percent. Five channels without a table give 16; six channels with a 10-point table give 7, but
// with a 5-point table 5.
int32_t SpotColor::nColourMapGrid(int32_t channels, int32_t a2bGrid)
{
    if (channels < 5 || channels > 8)
        return 0;
    static const int32_t kDefaults[9] = {0, 0, 0, 0, 0, 16, 10, 7, 6};
    const int32_t grid = a2bGrid > 1 ? a2bGrid : kDefaults[channels];
    // A six-colour pixel reads 24 nodes spread over the whole map. On the common 10-point
    // table the map takes 8 MB and most of the renderer's time went waiting for those reads
    // from memory; on 7 points it takes 0.94 MB, close to the processor's own cache.
    return channels == 6 ? std::min(grid, 7) : grid;
}

// Each channel multiplies one side by the grid. Seven channels on 7 points give 2401 x 343 and
// eight on 6 points 1296 x 1296. The loop in GetDataFromPrinterProfile takes columns and rows
// apart in the same order, so both must change together.
void SpotColor::nColourMapSize(int32_t channels, int32_t grid, int32_t& width, int32_t& height)
{
    const int32_t g2 = grid * grid, g3 = g2 * grid, g4 = g3 * grid;
    width = channels <= 6 ? g3 : g4;
    height = channels == 5 ? g2 : channels == 8 ? g4 : g3;
}

// Has three methods, in this order: measured spectra written out of the profile, the white
// spectrum of a Lab profile, and sampling a device grid through the colour layer. When
// LoadSaveTarget or readSpectrum fails, the sampling follows. A map asked for as spectral can
// therefore come back as XYZ, so the caller must look at its colour type. The caller owns the map.
Bitmap* SpotColor::GetDataFromPrinterProfile(const char* profilePath, int32_t intent, const char* simulationPath,
                                             bool spectralWanted, int32_t& channels, int32_t& gridPoints,
                                             int32_t& error)
{
    channels = 0;
    gridPoints = 0;
    error = 0;
    CMProfileRef profile = nullptr;
    if (!profilePath || commonOpenProfilePath(profilePath, &profile) != 0 || !profile) {
        error = 1;
        return nullptr;
    }
    icHeader header{};
    if (commonCMGetProfileHeader(profile, &header) != 0) {
        commonCMCloseProfile(profile);
        error = 1;
        return nullptr;
    }
    const uint32_t space = header.colorSpace;
    int32_t a2bGrid = 0;
    // The result is not tested: without a usable table a2bGrid stays 0 and nColourMapGrid picks
    // the default.
    readA2BxFromProfile(profile, intent, a2bGrid);

    // Measurement spectra beside the profile, for the spectral model. Files an earlier
    // profile left under these names are removed first, so only this profile's data count.
    const MeasurementFiles files = measurementFilesFor(profilePath);
    std::remove(files.cie.c_str());
    std::remove(files.dev.c_str());
    bool extracted = dumpProfileTag(profile, iccSig("targ"), files.cie.c_str()) == 0;
    if (!extracted && dumpProfileTag(profile, iccSig("CIED"), files.cie.c_str()) == 0) {
        extracted = true;
        dumpProfileTag(profile, iccSig("DevD"), files.dev.c_str());
    }
    commonCMCloseProfile(profile);

    const bool simulated = simulationPath && *simulationPath;
    if (!simulated && spectralWanted && extracted && (space == kRGB || space == kCMYK) &&
        hasSpectrum(files.cie.c_str())) {
        std::printf("GetDataFromPrinterProfile: LoadSaveTarget method\n");
        if (space == kRGB)
            return nullptr;
        Bitmap* map = newMap(256, 256, true);
        const int32_t grid[4] = {16, 16, 16, 16};
        int32_t count = 65536;
        const bool relative = intent == 0 || intent == 1;
        if (LoadSaveTarget(files.cie.c_str(), files.dev.c_str(), grid, relative, &count,
                           reinterpret_cast<float*>(map->data)) == 0)
            return map;
        // The map is dropped but error stays 0, as the colorimetric method below can still answer
        // the request.
        delete map;
    } else {
        std::printf("GetDataFromPrinterProfile: no spectrum  method\n");
    }

    if (space == kLab) {
        float white[32], second[32];
        if (readSpectrum(profilePath, white, second) == 0) {
            // Two pixels: the white spectrum and the zero spectrum. Spectral values are stored as
            // percent / 200, so 85 becomes 0.425; otherwise each spectrum is converted to XYZ
            // first.
            Bitmap* map = newMap(2, 1, spectralWanted);
            const float* spectra[2] = {white, second};
            for (int p = 0; p < 2; ++p) {
                if (spectralWanted) {
                    float* out = reinterpret_cast<float*>(map->data) + kSpectralChannels * p;
                    for (int i = 0; i < 32; ++i)
                        out[i] = spectra[p][i] / 200.0f;
                } else {
                    SPECTRUM spectrum{400, 710, 10, {}};
                    for (int i = 0; i < 32; ++i)
                        spectrum.values[i] = spectra[p][i];
                    XYZCol xyz{};
                    Spectral2XYZ(spectrum, &xyz);
                    storeXYZ(*map, p, xyz);
                }
            }
            return map;
        }
    }

    // The colorimetric method: sample the profile over its device grid.
    const int32_t deviceCount = deviceChannels(space);
    int32_t grid = 0, width = 0, height = 0;
    if (deviceCount == 4) {
        grid = 16, width = 256, height = 256;
    } else if (deviceCount >= 5) {
        grid = nColourMapGrid(deviceCount, a2bGrid);
        nColourMapSize(deviceCount, grid, width, height);
        channels = deviceCount;
        gridPoints = grid;
    } else if (space == kRGB) {
        // Green and blue share the columns, so the map is grid x grid wide: 64 points need 4096
        // columns. When the limit has been lowered below that, 32 points and 1024 columns are
        // used.
        grid = maxSizePerLUTDimension >= 4096 ? 64 : 32;
        width = grid * grid, height = grid;
    } else if (space == kLab) {
        grid = 32, width = 1024, height = 32;
    } else if (space == kGray) {
        grid = 1024, width = 1024, height = 1;
    } else {
        return nullptr; // another colour space: no map, no error
    }

    uint32_t outSpace = 0;
    int32_t result = 0;
    enum class Route { Device2Lab, Device2Device2Lab, ThroughSimulation, LabDirect } route;
    // A Lab profile without simulation needs no transform. CMYK and RGB with a simulation go
    // through two transforms, profile to simulation device values and those to Lab; the remaining
    // spaces use one combined transform.
    if (!simulated) {
        route = space == kLab ? Route::LabDirect : Route::Device2Lab;
        if (route == Route::Device2Lab)
            result = commonInitDevice2Lab(profilePath, &outSpace, kNotice, intent);
    } else if (space == kCMYK || space == kRGB) {
        route = Route::ThroughSimulation;
        result = commonInitDevice2Device(profilePath, simulationPath, &outSpace, intent);
        if (result == 0)
            result = commonInitDevice2Lab(simulationPath, &outSpace, kNotice, intent);
    } else {
        route = Route::Device2Device2Lab;
        result = commonInitDevice2Device2Lab(profilePath, simulationPath, &outSpace, kNotice, intent, intent);
    }
    // Both kinds of transform are released whichever was set up, after a failed set-up as well as
    // after the conversion. The direct Lab route returns without calling this, having set up none.
    auto release = [&] {
        commonDeInitDevice2Lab();
        commonDeInitDevice2Device();
    };
    if (result != 0) {
        release();
        error = result;
        channels = gridPoints = 0;
        return nullptr;
    }
    if (deviceCount == 4)
        std::printf("datacolorspace == cCMYK\n");

    const int64_t pixels = int64_t(width) * height;
    // The grid is at least 2 on each path to this line, so the division is defined. With 16 points
    // a step is 6.667 percent; the minimum in percent() keeps the last point from passing 100
    // through rounding.
    const double step = 100.0 / (grid - 1);
    auto percent = [&](int32_t index) { return std::min(100.0, index * step); };
    // Device values of each grid point, in map order.
    const bool eightBit = deviceCount >= 5;
    // The colour layer's pixel formats: four 16-bit words per pixel (CMYK; RGB, grey and
    // Lab with padding), one byte per channel for n-colour spaces.
    const int32_t samples = eightBit ? deviceCount : 4;
    std::vector<uint8_t> device8(eightBit ? size_t(pixels) * samples : 0);
    std::vector<uint16_t> device16(eightBit ? 0 : size_t(pixels) * samples);
    std::vector<uint16_t> lab(size_t(pixels) * 4);
    const int32_t g = grid, g2 = grid * grid, g3 = g2 * grid;
    for (int64_t pixel = 0; pixel < pixels; ++pixel) {
        const int32_t x = int32_t(pixel % width), y = int32_t(pixel / width);
        double v[8] = {};
        // Here x = 16 Y + K and y = 16 C + M. The pixel at x = 35, y = 16 stands for Y step 2, K
        // step 3, C step 1 and M step 0, or 13.3, 20, 6.7 and 0 percent.
        if (deviceCount == 4) {
            v[2] = percent(x / 16), v[3] = percent(x % 16), v[0] = percent(y / 16), v[1] = percent(y % 16);
        } else if (deviceCount >= 5) {
            // Columns: s2 g³ + s0 g² + Y g + K; rows: s3 g³ + s1 g² + C g + M.
            v[3] = percent(x % g), v[2] = percent(x / g % g), v[4] = percent(x / g2 % g);
            // With six channels on 7 points, x = 100 = 2 x 49 + 0 x 7 + 2 is step 2 of the first
            // spot channel, no Y and step 2 of K. A further spot channel is set only when the
            // channel count has it.
            if (deviceCount >= 7)
                v[6] = percent(x / g3 % g);
            v[1] = percent(y % g), v[0] = percent(y / g % g);
            if (deviceCount >= 6)
                v[5] = percent(y / g2 % g);
            if (deviceCount == 8)
                v[7] = percent(y / g3 % g);
        } else if (space == kRGB) {
            v[0] = percent(y), v[1] = percent(x / g), v[2] = percent(x % g);
        } else if (space == kLab) {
            // The a and b steps go from 0 to 123.9 for k = 0..15, then wrap to -123.9 and climb
            // back to 0 for k = 16..31, so both ends of the axis stand for neutral. Whoever reads
            // the map must undo this order.
            const double abStep = 256.0 / 31.0;
            auto ab = [&](int32_t k) { return k * abStep < 128 ? k * abStep : k * abStep - 256; };
            v[0] = percent(y), v[1] = ab(x / 32), v[2] = ab(x % 32);
        } else {
            v[0] = percent(x);
        }
        if (eightBit) {
            for (int32_t c = 0; c < deviceCount; ++c)
                device8[size_t(pixel) * samples + c] = uint8_t(v[c] * 255.0 / 100.0 + 0.5);
        } else if (space == kLab) {
            uint16_t* d = &device16[size_t(pixel) * samples];
            d[0] = uint16_t(v[0] * 65535.0 / 100.0);
            d[1] = encodeLabAB(v[1]);
            d[2] = encodeLabAB(v[2]);
        } else {
            uint16_t* d = &device16[size_t(pixel) * samples];
            for (int32_t c = 0; c < samples; ++c)
                d[c] = uint16_t(v[c] * 65535.0 / 100.0 + 0.5);
        }
    }

    Bitmap* map = newMap(width, height, false);
    // Here the map points are Lab colours already, so they are converted to XYZ directly, without
    // the colour layer's transforms. The axis order must match the one in the loop above.
    if (route == Route::LabDirect) {
        for (int64_t pixel = 0; pixel < pixels; ++pixel) {
            const int32_t x = int32_t(pixel % width), y = int32_t(pixel / width);
            const double abStep = 256.0 / 31.0;
            auto ab = [&](int32_t k) { return k * abStep < 128 ? k * abStep : k * abStep - 256; };
            XYZCol xyz{};
            Lab2XYZ(LABCol{float(percent(y)), float(ab(x / 32)), float(ab(x % 32))}, &xyz);
            storeXYZ(*map, pixel, xyz);
        }
        return map;
    }
    const void* input = eightBit ? static_cast<const void*>(device8.data()) : device16.data();
    switch (route) {
    case Route::Device2Lab: result = commonDevice2Lab(input, lab.data(), uint32_t(pixels)); break;
    case Route::Device2Device2Lab: result = commonDevice2Device2Lab(input, lab.data(), uint32_t(pixels)); break;
    case Route::ThroughSimulation: {
        std::vector<uint16_t> simulated16(size_t(pixels) * 4);
        result = commonDevice2Device(input, simulated16.data(), uint32_t(pixels));
        if (result == 0)
            result = commonDevice2Lab(simulated16.data(), lab.data(), uint32_t(pixels));
        break;
    }
    case Route::LabDirect: break;
    }
    release();
    if (result != 0) {
        delete map;
        error = result;
        channels = gridPoints = 0;
        return nullptr;
    }
    // Lab comes back as three 16-bit values and a padding word per pixel.
    for (int64_t pixel = 0; pixel < pixels; ++pixel)
        storeXYZ(*map, pixel, labToXYZ(&lab[size_t(pixel) * 4]));
    return map;
}

// Converts all colours in one LoadSaveTarget call and returns a map of the same size with 32
// floats per pixel. Only integer 16-bit maps with three or more samples are accepted; others give
// error -2. The source map is not changed and the caller owns the result.
Bitmap* SpotColor::newSpectralBitmapFromXYZ(const Bitmap& xyzMap, int32_t intent, const std::string& resourceFolder,
                                            int32_t& error)
{
    if (xyzMap.bitsPerSample != 16 || xyzMap.isFloat || xyzMap.samplesPerPixel < 3 || !xyzMap.data) {
        error = -2;
        return nullptr;
    }
    Bitmap* map = newMap(xyzMap.width, xyzMap.height, true);
    const std::string reference = resourceFolder + "/KXS.icc";
    // One conversion for the whole map: each call builds the reference's spectral model
    // afresh, which takes far longer than converting the colours. Rows with padding are
    // gathered into one run of colours first, and the spectra spread back row by row.
    const size_t inRow = size_t(xyzMap.width) * size_t(xyzMap.samplesPerPixel);
    const size_t outRow = size_t(xyzMap.width) * kSpectralChannels;
    const int64_t pixels = int64_t(xyzMap.width) * xyzMap.height;
    std::vector<uint16_t> colours(inRow * size_t(xyzMap.height));
    std::vector<float> spectra(outRow * size_t(xyzMap.height));
    for (int32_t y = 0; y < xyzMap.height; ++y)
        std::memcpy(colours.data() + size_t(y) * inRow, xyzMap.data + size_t(y) * xyzMap.rowBytes,
                    inRow * sizeof(uint16_t));
    error = pixels > INT32_MAX ? -2
                               : LoadSaveTarget(colours.data(), int32_t(pixels), int16_t(xyzMap.samplesPerPixel),
                                                int16_t(intent), reference.c_str(), spectra.data());
    for (int32_t y = 0; y < xyzMap.height && error == 0; ++y)
        std::memcpy(map->data + size_t(y) * map->rowBytes, spectra.data() + size_t(y) * outRow, outRow * sizeof(float));
    if (error != 0) {
        delete map;
        return nullptr;
    }
    return map;
}

// Loads the spot library from definitionsPath on each call, asks it for the ink's spectra and lays
// them out as 32 columns by 35 rows. Positions the library gives no spectrum for stay zero.
Bitmap* SpotColor::GetSpotDataWithLabel(const std::string& label, const std::string& definitionsPath,
                                        const float paperWhite[32], const float fullInk[32], float parameter,
                                        int32_t& error)
{
    constexpr int32_t kWidth = 32, kHeight = 35;
    int16_t err = 0;
    SpotList library(definitionsPath.c_str(), &err);
    if (err == 0)
        err = library.BuildSpot_List();
    if (err != 0) {
        error = err;
        return nullptr;
    }
    SPECTRUM paper{400, 700, 10, {}};
    SPECTRUM second{400, 700, 10, {}};
    // These spectra run from 400 to 700 nm, so only 31 of the caller's 32 values are used. A null
    // array counts as all zeros.
    for (int i = 0; i < 31; ++i) {
        paper.values[i] = paperWhite ? paperWhite[i] : 0.0;
        second.values[i] = fullInk ? fullInk[i] : 0.0;
    }
    std::printf("Looking for Spot:%s\n", label.c_str());
    std::vector<SPECTRUM> spectra;
    int32_t count = kWidth * kHeight;
    err = parameter != 0 ? library.mGetSpot1(label.c_str(), paper, second, spectra, count, parameter)
                         : library.mGetSpot1(label.c_str(), paper, second, spectra, count);
    if (err != 0) {
        error = err;
        return nullptr;
    }
    Bitmap* grid = newMap(kWidth, kHeight, true);
    const size_t filled = std::min<size_t>(spectra.size(), size_t(kWidth) * kHeight);
    for (size_t p = 0; p < filled; ++p) {
        float* out = reinterpret_cast<float*>(grid->data + (p / kWidth) * size_t(grid->rowBytes)) +
                     kSpectralChannels * (p % kWidth);
        const SPECTRUM& s = spectra[p];
        // Resampled onto 400 nm in 10 nm steps; values beyond the spectrum repeat its last.
        const int n = SpectrumCount(s);
        for (int i = 0; i < kSpectralChannels && n > 0; ++i) {
            const int nm = 400 + 10 * i;
            // Each wavelength takes the sample at or just below it, without interpolation. A
            // spectrum from 400 in steps of 20 serves 410 nm with its 400 nm value, and one that
            // ends at 700 serves 710 with its last.
            const int k = s.interval > 0 ? std::clamp((nm - s.start) / s.interval, 0, n - 1) : 0;
            out[i] = float(s.values[k] / 200.0);
        }
    }
    error = 0;
    return grid;
}

// Finds the entry by name, reads its eight spectra and turns each into Lab under the chosen
// illuminant, then into display RGB with the shared Lab transform that an engine's construction
// prepares. This engine's own matrix and correction table play no part.
bool SpotColor::GetRGBAndLCHFor1DBRDFWithLabel(const std::string& label, int32_t illuminant,
                                               std::vector<std::array<float, 3>>& rgb,
                                               std::vector<std::array<float, 3>>& lch, float& value)
{
    constexpr int32_t kAngles = 8;
    if (!mFinishLibrary || illuminant < 0 || illuminant >= kIlluminantSlots || !Illuminants[illuminant])
        return false;
    const SpotList& library = *mFinishLibrary;
    int32_t entry = -1;
    for (int32_t g = 0; g < library.mBRDFCount && g < int32_t(library.mBRDFNames.size()) && entry < 0; ++g)
        if (label == library.mBRDFNames[size_t(g)].data())
            entry = g;
    if (entry < 0)
        return false;
    std::vector<SPECTRUM> spectra(kAngles);
    char name[SpotList::kBRDFNameLength];
    if (mFinishLibrary->mGetBRDF1(entry, name, spectra.data(), kAngles) != 0)
        return false;
    // The library keeps no factor with its finish entries.
    value = 0.0f;

    SPECTRUM light{};
    Illu2Spectral(*Illuminants[illuminant], &light);
    for (const SPECTRUM& spectrum : spectra) {
        XYZCol xyz{};
        LABCol lab{};
        Spectral2XYZLAB(spectrum, &xyz, &lab, light, Observers, kObserver2);
        float C = 0, h = 0;
        ab2ch(lab.a, lab.b, &C, &h);
        // Four words each way: the layer's Lab colour carries a spare fourth word.
        const uint16_t encoded[4] = {uint16_t(std::clamp(lab.L, 0.0f, 100.0f) * 65535.0f / 100.0f),
                                     encodeLabAB(std::clamp(double(lab.a), -128.0, 127.99609375)),
                                     encodeLabAB(std::clamp(double(lab.b), -128.0, 127.99609375)), 0};
        uint16_t device[4] = {0, 0, 0, 0};
        // A failure here leaves the angles converted so far in rgb and lch, so on false the caller
        // should not use them.
        if (commonLab2System(encoded, device, 1) != 0)
            return false;
        rgb.push_back({device[0] / 65535.0f, device[1] / 65535.0f, device[2] / 65535.0f});
        // ab2ch gives the hue on a scale of 0..100, hence the factor 3.6: 25 becomes 90 degrees.
        lch.push_back({lab.L, C, h * 3.6f});
    }
    return true;
}
