// The colour engine of one display: the tables that take XYZ to display RGB, built from the
// display's ICC profile, and the engine's lifetime over the shared colour-layer transforms.
#include "qor_tile/SpotColor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "Profiling/commonCMS.h"
#include "Profiling/deltaE.h"
#include "Profiling/iccByteOrder.h"
#include "Profiling/lcms.h"
#include "Profiling/polyData.h"
#include "Profiling/xyz.h"
#include "foundation/ApplicationServices.h"
#include "foundation/HandyServices.h"
#include "foundation/logz.h"
#include "qor_2D/Bitmap.h"
#include "qor_2D/PixelAccess.h"

namespace {

constexpr int32_t kLutEntries = 2048;
// Exclusive limit in bytes. A curve tag has 12 bytes before its points, so 2494 points (5000
// bytes) still pass and 2495 (5002 bytes) do not.
constexpr uint32_t kLargestCurveTag = 5001;
constexpr uint32_t kLargestPrivateText = 16384;

logz gSpotLog("SpotColor");
logz gComputeLog("COMPUTELUTS");

// Counts fully constructed engines in the whole process. It has no lock, so engines must not be
// made or destroyed on two threads at once.
int32_t gLiveEngines = 0;

// A tag as the colour layer hands it out (type, reserved, data in this machine's order);
// empty when it is missing or unreadable.
std::vector<uint8_t> readTag(void* profile, uint32_t signature)
{
    uint16_t exists = 0;
    if (commonCMProfileElementExists(profile, signature, &exists) != 0 || !exists)
        return {};
    uint32_t size = 0;
    if (commonCMGetProfileElement(profile, signature, &size, nullptr) != 0 || size == 0)
        return {};
    std::vector<uint8_t> data(size);
    if (commonCMGetProfileElement(profile, signature, &size, data.data()) != 0)
        return {};
    data.resize(std::min<size_t>(size, data.size()));
    return data;
}

// X, Y and Z of an XYZ tag, s15Fixed16 / 65536.
bool readXYZ(void* profile, uint32_t signature, float xyz[3])
{
    const std::vector<uint8_t> tag = readTag(profile, signature);
    // Eight bytes of type and reserved space and three 4-byte numbers make 20. On a shorter tag
    // xyz is left as it was, which lets callers keep their defaults.
    if (tag.size() < 20)
        return false;
    for (int c = 0; c < 3; ++c) {
        int32_t fixed;
        std::memcpy(&fixed, tag.data() + 8 + 4 * c, 4);
        xyz[c] = float(fixed / 65536.0);
    }
    return true;
}

// The limits are inclusive and tested in rising order, so 5250 K still gives 4 and 5251 K gives 5.
// Everything above 7000 K ends at 7.
int32_t illuminantForTemperature(float kelvin)
{
    if (kelvin <= 3500)
        return 1; // A
    if (kelvin <= 4500)
        return 8; // F2
    if (kelvin <= 5250)
        return 4; // D50
    if (kelvin <= 6000)
        return 5; // D55
    if (kelvin <= 7000)
        return 6; // D65
    return 7;     // D75
}

} // namespace

int32_t SpotColor::maxSizePerLUTDimension = 16384;

// initializeCMM runs before the count goes up. If it throws, no engine is counted and the
// destructor does not run, so the count stays in balance.
SpotColor::SpotColor()
{
    initializeCMM();
    ++gLiveEngines;
}

SpotColor::~SpotColor()
{
    delete mRGB2RGBLut;
    delete mSecondBitmap;
    // The Lab- and XYZ-to-display transforms and the null profiles are shared by every
    // engine (the display's pooled one outlives the UI's swatch engines): only the last
    // engine releases them.
    if (--gLiveEngines == 0) {
        commonDeInitLab2System();
        commonDeInitXYZ2System();
        commonCleanupNullProfiles();
    }
}

int32_t SpotColor::liveEngineCount() { return gLiveEngines; }

// Called while the new engine is not yet counted, so gLiveEngines is the number of other engines
// alive. The folder is created and set every time, but the shared transforms are prepared only
// when no other engine lives.
void SpotColor::initializeCMM()
{
    // The null profiles are written here: on a first run the folder does not exist yet.
    const std::string folder = commonFolders::getUserTmpPath(nullptr, false);
    createPathIfNecessary(folder.c_str(), false);
    commonSetNullProfileFolder(folder.c_str());
    ApplicationServices::appendLog("viewer.log", "SpotColor initialization\n");
    if (gLiveEngines > 0)
        return; // the shared transforms are prepared already
    if (commonPrepare_Lab2System() != 0 || commonPrepare_XYZ2System() != 0) {
        // A failure may leave one of the two transforms prepared, and no destructor will run to
        // release it, so both are released before the throw.
        if (gLiveEngines == 0) {
            commonDeInitLab2System();
            commonDeInitXYZ2System();
        }
        throw CannotInitializeCMMException();
    }
}

std::string SpotColor::defaultDisplayProfilePath()
{
    return commonFolders::customCalibratorResourcesPath + "/Support/Profiles/DefaultDisplayProfile" + ".icc";
}

// Computes the tables on first use. Computing them again overwrites the same bitmap, so the
// pointer stays valid but its contents change under whoever holds it.
Bitmap* SpotColor::getRGB2RGBLut(const char* profilePath)
{
    return checkNeedsComputeLUTs(profilePath) ? mRGB2RGBLut : nullptr;
}

const float* SpotColor::getXYZ2RGBMatrix(const char* profilePath)
{
    return checkNeedsComputeLUTs(profilePath) ? mXYZ2RGB : nullptr;
}

// Once the tables are current the path is not looked at, so asking with another profile returns
// the tables already there. To switch profiles, clear mTablesCurrent first or call
// computeLUTsFromProfile, which clears it itself.
bool SpotColor::checkNeedsComputeLUTs(const char* profilePath)
{
    if (mTablesCurrent)
        return true;
    if (computeLUTs(profilePath))
        return true;
    gSpotLog.printf("computing luts FAILED\n");
    const std::string fallback = defaultDisplayProfilePath();
    if (profilePath && fallback == profilePath)
        return false;
    gSpotLog.printf("trying with default profile : %s\n", fallback.c_str());
    if (!computeLUTs(fallback.c_str()))
        return false;
    gSpotLog.printf("computed luts for default ok\n");
    return true;
}

bool SpotColor::computeLUTs(const char* profilePath)
{
    if (mTablesCurrent) {
        gSpotLog.printf("are current\n");
        return true;
    }
    CMProfileRef profile = nullptr;
    // A null or empty path, or one that cannot be opened, leads to the display's own profile. A
    // profile that opens but yields no tables does not; that failure goes back to
    // checkNeedsComputeLUTs, which tries the default profile.
    if (!profilePath || !*profilePath || commonOpenProfilePath(profilePath, &profile) != 0 || !profile) {
        profile = nullptr;
        if (commonCMGetProfileByAVID(mDisplayID, &profile) != 0 || !profile)
            return false;
    }
    const bool computed = computeLUTsFromProfile(profile);
    commonCMCloseProfile(profile);
    return computed;
}

// The flag is cleared first and set only at the end, so each early return leaves the tables marked
// as not current. After a failure the matrix, the table and the black point may mix old and new
// values, and only the flag tells.
bool SpotColor::computeLUTsFromProfile(void* profile)
{
    mTablesCurrent = false;
    mGamma[0] = mGamma[1] = mGamma[2] = 1.0f;
    mWhiteTemperature = 5000;
    if (!profile)
        return false;

    if (readXYZ(profile, iccSig("lumi"), mLuminance)) {
        float x = 0, y = 0, luminance = 0;
        XYZ2xyY(mLuminance[0], mLuminance[1], mLuminance[2], &x, &y, &luminance);
        float kelvin = 0;
        xy2Kbb(x, y, &kelvin);
        if (std::isfinite(kelvin) && kelvin > 0)
            mWhiteTemperature = kelvin;
    }
    readXYZ(profile, iccSig("bkpt"), mBlackPoint);

    bool blackRelative = false, hasB2A0 = false;
    int16_t whiteCode = -1;
    analyzeProfile(profile, blackRelative, hasB2A0, whiteCode);
    static const struct {
        float kelvin;
        int32_t illuminant;
    } kCodes[5] = {{0, 0}, {5000, 4}, {5500, 5}, {6500, 6}, {5500, 5}};
    // A code in the private text takes precedence over 'lumi'. Code 3 sets 6500 K and illuminant
    // 6, whatever the tag says. Without a code, a measured 6200 K stays as it is and also picks
    // illuminant 6.
    if (whiteCode >= 1 && whiteCode <= 4) {
        mWhiteTemperature = kCodes[whiteCode].kelvin;
        mViewingIlluminant = kCodes[whiteCode].illuminant;
    } else {
        mViewingIlluminant = illuminantForTemperature(mWhiteTemperature);
    }

    uint32_t curveSize = 0;
    uint16_t exists = 0;
    if (commonCMProfileElementExists(profile, iccSig("rTRC"), &exists) == 0 && exists &&
        commonCMGetProfileElement(profile, iccSig("rTRC"), &curveSize, nullptr) == 0 && curveSize >= kLargestCurveTag) {
        gComputeLog.printfRed("obviously too big a size, maybe this display profile is corrupted\n");
        return false;
    }
    // A failed curve does not stop the colorants from being read, so mXYZ2RGB can be filled even
    // when this returns false. The tables count as current only when both steps succeed.
    const bool curvesRead = readCurves(profile);
    if (!readColorants(profile))
        return false;
    mTablesCurrent = curvesRead;
    return curvesRead;
}

// Fills the correction table one channel at a time, choosing by the point count at byte 8 between
// no curve, a single gamma, a list of points and a sampled parametric curve. A failure on a later
// channel leaves the earlier ones already written.
bool SpotColor::readCurves(void* profile)
{
    static const uint32_t kTags[3] = {iccSig("rTRC"), iccSig("gTRC"), iccSig("bTRC")};
    for (int32_t channel = 0; channel < 3; ++channel) {
        const std::vector<uint8_t> tag = readTag(profile, kTags[channel]);
        if (tag.size() < 12 || tag.size() >= kLargestCurveTag)
            return false;
        uint32_t count;
        std::memcpy(&count, tag.data() + 8, 4);
        if (count == 0) {
            gammaTRC(channel, 1.0f);
        } else if (count == 1 && tag.size() >= 14) {
            // u8Fixed8: the integer part in the high byte, the fraction in the low one.
            uint16_t encoded;
            std::memcpy(&encoded, tag.data() + 12, 2);
            mGamma[channel] = float(encoded >> 8) + float(encoded & 0xff) / 255.0f;
            gammaTRC(channel, mGamma[channel]);
        } else if (count <= (tag.size() - 12) / 2) {
            std::vector<uint16_t> curve(count);
            std::memcpy(curve.data(), tag.data() + 12, size_t(count) * 2);
            inverseTRC(channel, curve.data(), int32_t(count));
        } else {
            // More points than the tag holds: the curve is parametric ('para') and the
            // colour layer samples it through Little CMS; take that sampled table.
            uint32_t memSize = 0;
            // The sampled table starts with a 4-byte count followed by 16-bit points. Eight bytes
            // is the smallest buffer that holds the count and two points.
            if (!gCMS.lcms_cmsGetTagData(profile, kTags[channel], nullptr, &memSize, false) || memSize < 8)
                return false;
            std::vector<uint8_t> memory(memSize);
            if (!gCMS.lcms_cmsGetTagData(profile, kTags[channel], memory.data(), &memSize, false))
                return false;
            int32_t entries;
            std::memcpy(&entries, memory.data(), 4);
            entries = std::min<int32_t>(entries, int32_t((memory.size() - 4) / 2));
            if (entries < 2)
                return false;
            std::vector<uint16_t> curve(static_cast<size_t>(entries));
            std::memcpy(curve.data(), memory.data() + 4, size_t(entries) * 2);
            inverseTRC(channel, curve.data(), entries);
        }
    }
    return true;
}

// Sets mRGB2XYZ and its inverse mXYZ2RGB. A profile without 'rXYZ' gets the sRGB pair and counts
// as success, while one that has red but lacks green or blue fails.
bool SpotColor::readColorants(void* profile)
{
    float rows[3][3];
    const bool haveRed = readXYZ(profile, iccSig("rXYZ"), rows[0]);
    if (!haveRed) {
        std::fprintf(stderr, "Tile Engine: Warning: Using default XYZ->RGB LUT (sRGB)\n");
        static const float kSRGB[9] = {3.2410f,  -0.9692f, 0.0556f, -1.5374f, 1.8760f,
                                       -0.2040f, -0.4986f, 0.0416f, 1.0570f};
        static const float kSRGBColorants[9] = {0.4124f, 0.2126f, 0.0193f, 0.3576f, 0.7152f,
                                                0.1192f, 0.1805f, 0.0722f, 0.9505f};
        std::memcpy(mXYZ2RGB, kSRGB, sizeof kSRGB);
        std::memcpy(mRGB2XYZ, kSRGBColorants, sizeof kSRGBColorants);
        return true;
    }
    if (!readXYZ(profile, iccSig("gXYZ"), rows[1]) || !readXYZ(profile, iccSig("bXYZ"), rows[2]))
        return false;
    int16_t error = 0;
    PolyData poly(1, &error);
    MATRIX* matrix = error == 0 ? MatrixAllocate(3, 3, &error) : nullptr;
    if (!matrix)
        return false;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            float v = rows[r][c];
            // A negative s15Fixed16 taken as unsigned reads as a huge value.
            if (v > 100.0f) {
                std::fprintf(stderr, "==========================FIXED_TO_FLOAT NEGATIVE=%f\n", v);
                v = 0;
            }
            mRGB2XYZ[3 * r + c] = v;
            matrix->data[r][c] = v;
        }
    // mGetInverseMatrix replaces the matrix with its inverse. The rows hold the XYZ of each
    // primary, so RGB as a row times this matrix gives XYZ, and XYZ as a row times the inverse
    // gives RGB. That is why R uses elements 0, 3 and 6.
    const bool inverted = poly.mGetInverseMatrix(matrix) == 0;
    if (inverted)
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                mXYZ2RGB[3 * r + c] = float(matrix->data[r][c]);
    MatrixDispose(matrix);
    return inverted;
}

// The outputs get their defaults first, so a missing, oversized or unreadable 'pQOR' tag simply
// leaves the black-relative flag off and the white code at -1.
bool SpotColor::analyzeProfile(void* profile, bool& blackRelative, bool& hasB2A0, int16_t& whiteCode)
{
    blackRelative = false;
    whiteCode = -1;
    uint16_t exists = 0;
    hasB2A0 = commonCMProfileElementExists(profile, iccSig("B2A0"), &exists) == 0 && exists;
    exists = 0;
    uint32_t size = 0;
    if (commonCMProfileElementExists(profile, iccSig("pQOR"), &exists) != 0 || !exists ||
        commonCMGetProfileElement(profile, iccSig("pQOR"), &size, nullptr) != 0 || size <= 8 ||
        size > kLargestPrivateText)
        return true;
    // One byte more than the tag, so that a text without its final zero still ends.
    std::vector<char> text(size + 1, 0);
    if (commonCMGetProfileElement(profile, iccSig("pQOR"), &size, text.data()) != 0)
        return true;
    text[std::min<size_t>(size, text.size() - 1)] = 0;
    const char* body = text.data() + 8;
    if (std::strstr(body, "blackDoRelative = 1"))
        blackRelative = true;
    if (const char* code = std::strstr(body, "whiteColTempCode = ")) {
        short value = 0;
        if (std::sscanf(code, "whiteColTempCode = %hd", &value) == 1)
            whiteCode = value;
    }
    return true;
}

namespace {

Bitmap* newCorrectionLut()
{
    auto* lut = new Bitmap();
    lut->setData(kLutEntries, 1, 4, 16, nullptr, true);
    std::memset(lut->data, 0, size_t(lut->byteCount));
    lut->channelCount = 4;
    lut->colorType = 2;
    return lut;
}

uint16_t* lutEntry(Bitmap& lut, int32_t column) { return reinterpret_cast<uint16_t*>(lut.data) + 4 * column; }

} // namespace

// Entry i is the device level for the linear value i / 2048. With gamma 2, entry 512 is the square
// root of 0.25, stored as 32768. A gamma of zero, below zero or NaN is refused and the channel
// stays as it was.
void SpotColor::gammaTRC(int32_t channel, float gamma)
{
    if (channel < 0 || channel > 2 || !(gamma > 0))
        return;
    if (!mRGB2RGBLut)
        mRGB2RGBLut = newCorrectionLut();
    for (int32_t i = 0; i < kLutEntries; ++i)
        lutEntry(*mRGB2RGBLut, i)[channel] = uint16_t(std::pow(i / 2048.0, 1.0 / gamma) * 65535.0 + 0.5);
}

// Turns a curve from device level to linear value round into a table from linear value to device
// level. The curve is expected to rise, because the search for the samples around each value only
// moves forward.
void SpotColor::inverseTRC(int32_t channel, const uint16_t* curve, int32_t count)
{
    if (channel < 0 || channel > 2 || !curve || count < 1)
        return;
    if (!mRGB2RGBLut)
        mRGB2RGBLut = newCorrectionLut();
    // The device level of each sample: 8 and 10 bits replicated to 16, other counts spread
    // over the whole range.
    const auto levelOf = [count](int32_t i) -> double {
        if (count == 256)
            return i * 257;
        if (count == 1024)
            return (i << 6) | (i >> 4); // ten bits replicated; i / 4 would overlap them
        return std::clamp(65536.0 / (count - 1) * i - 0.5, 0.0, 65535.0);
    };
    // Entry i holds the device level whose linear value is i steps of 32, read between the
    // two samples around it. Keeping the level of the last sample inside each step instead
    // showed every colour up to a step too light where the curve is steep: black itself
    // came out 1.5 levels above black under sRGB's straight start.
    uint16_t entries[kLutEntries] = {};
    int32_t below = 0;
    for (int32_t i = 0; i < kLutEntries - 1; ++i) {
        const double linear = 32.0 * i;
        // Afterwards sample below + 1, if there is one, is at or above the value, so the span used
        // below cannot be zero. In {0, 16384, 65535}, entry 256 stands for 8192, halfway to the
        // middle sample with level 32767.5, and 16384 is stored.
        while (below + 1 < count && curve[below + 1] < linear)
            ++below;
        double level = levelOf(below);
        if (curve[below] < linear && below + 1 < count) {
            const double span = double(curve[below + 1]) - curve[below];
            level += (linear - curve[below]) / span * (levelOf(below + 1) - level);
        }
        entries[i] = uint16_t(std::lround(level));
    }
    // The last entry stands for 65504, not 65535, so it is set by hand to let full linear output
    // reach the full device level.
    entries[kLutEntries - 1] = 65535;
    for (int32_t i = 0; i < kLutEntries; ++i)
        lutEntry(*mRGB2RGBLut, i)[channel] = entries[i];
}

bool SpotColor::getDeviceRGBForXYZ(const float xyz[3], float& r, float& g, float& b)
{
    // Curve tags whose single gamma is zero count as read but create no table, so the pointer is
    // tested besides the flag.
    if (!checkNeedsComputeLUTs(nullptr) || !mRGB2RGBLut)
        return false;
    float v[3];
    for (int c = 0; c < 3; ++c)
        v[c] = std::clamp(xyz[c], 0.0f, 200.0f) * 0.01f;
    float* out[3] = {&r, &g, &b};
    for (int c = 0; c < 3; ++c) {
        const float linear = mXYZ2RGB[c] * v[0] + mXYZ2RGB[3 + c] * v[1] + mXYZ2RGB[6 + c] * v[2];
        const float scaled = std::clamp(linear, 0.0f, 1.0f) * float(mRGB2RGBLut->width - 1);
        const auto column = int32_t(std::lround(scaled));
        *out[c] = float(lutEntry(*mRGB2RGBLut, column)[c]) / 65535.0f;
    }
    return true;
}

// Reads 'wtpt' from the given profile, but converts it with this display's tables; the path does
// not choose them.
bool SpotColor::getDeviceRGBForPaperWhiteFromProfile(const char* profilePath, float& r, float& g, float& b)
{
    CMProfileRef profile = nullptr;
    if (!profilePath || commonOpenProfilePath(profilePath, &profile) != 0 || !profile)
        return false;
    float white[3];
    const bool read = readXYZ(profile, iccSig("wtpt"), white);
    commonCMCloseProfile(profile);
    if (!read)
        return false;
    std::fprintf(stderr, "White from profile=%f %f %f\n", white[0], white[1], white[2]);
    for (float& v : white)
        v *= 100.0f;
    std::fprintf(stderr, "White to XYZ=%f %f %f\n", white[0], white[1], white[2]);
    return getDeviceRGBForXYZ(white, r, g, b);
}

// ---- display RGB of XYZ ----

bool SpotColor_getDeviceRGBForXYZ(SpotColor* engine, const float m[9], PixelAccessNearestNeighbor* access,
                                  const float xyz[3], float& red, float& green, float& blue)
{
    if (!engine || !m)
        return false;
    Bitmap* table = engine->getRGB2RGBLut(nullptr);
    if (!table || table->getWidth() < 1)
        return false;
    std::unique_ptr<PixelAccessNearestNeighbor> own;
    if (!access) {
        own = std::make_unique<PixelAccessNearestNeighbor>(*table, 0);
        access = own.get();
    }
    const float n = static_cast<float>(table->getWidth() - 1);
    float v[3];
    // The test against zero also turns NaN into 0, since the comparison is false for it.
    for (int i = 0; i < 3; ++i)
        v[i] = (xyz[i] > 0 ? std::min(xyz[i], 200.0f) : 0.0f) / 100.0f;
    const float linear[3] = {m[0] * v[0] + m[3] * v[1] + m[6] * v[2], m[1] * v[0] + m[4] * v[1] + m[7] * v[2],
                             m[2] * v[0] + m[5] * v[1] + m[8] * v[2]};
    float out[3];
    for (int i = 0; i < 3; ++i) {
        Pixel pixel;
        // Each channel needs its own read, because the three linear values can land on different
        // columns. The position is in column units, from 0 to width - 1.
        access->getPixelAt(std::clamp(linear[i], 0.0f, 1.0f) * n, 0.0f, pixel);
        out[i] = static_cast<float>(pixel.values[i]) / 65535.0f;
    }
    red = out[0];
    green = out[1];
    blue = out[2];
    return true;
}
