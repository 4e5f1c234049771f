// RGB-delivered images shown through a CMYK (or other) source profile: the colour-space
// classes of the scan and source profiles, the scan-to-source transform, the conversion of
// each arriving RGB tile into a CMYK one, and how new profiles and intents are scheduled.
#include "viewer/core/qorImagesLayout.h"
#include "foundation/qorPathFormat.h"
#include "viewer/core/qorImg.h"

#include "Profiling/lcms.h"
#include "Profiling/lcmsTransforms.h"
#include "qor_2D/Bitmap.h"
#include "qor_2D/TIFFInput.h"
#include "qor_2D/TIFFOutput.h"

#include <sys/stat.h>

#include <algorithm>
#include <vector>

namespace {

constexpr uint32_t kRGBColourSpace = 0x52474220; // 'RGB '
constexpr uint32_t kCMYKSpace = 0x434D594B;      // 'CMYK'

// 0 not identified, 2 RGB, 4 CMYK, 5 any other colour space.
int32_t colorSpaceClass(const std::string& path)
{
    if (path.empty())
        return 0;
    void* profile = gCMS.lcms_OpenProfileFromFile(path.c_str());
    if (!profile)
        return 0;
    icHeader header{};
    int32_t answer = 0;
    if (gCMS.lcms_GetProfileHeader(profile, header) == 0)
        answer = header.colorSpace == kRGBColourSpace ? 2 : header.colorSpace == kCMYKSpace ? 4 : 5;
    gCMS.lcms_CloseProfile(profile);
    return answer;
}

} // namespace

bool qorImg::isRGB() const
{
    return mChannelNames.size() == 3 && mChannelNames[0] == "Red" && mChannelNames[1] == "Green" &&
           mChannelNames[2] == "Blue";
}

void qorImg::identifySourceProfileColorSpace()
{
    mSourceColorSpace = 0;
    mSourceColorSpace = colorSpaceClass(mSourceProfilePath);
}

void qorImg::identifyScanProfileColorSpace()
{
    mScanColorSpace = 0;
    mScanColorSpace = colorSpaceClass(mScanProfilePath);
}

void qorImg::releaseRGB2CMYKTransform()
{
    if (mRGB2CMYKTransform) {
        gCMS.lcms_DisposeLink(static_cast<cmsHTRANSFORM>(mRGB2CMYKTransform));
        mRGB2CMYKTransform = nullptr;
    }
}

void qorImg::makeRGB2CMYKTileTransform()
{
    releaseRGB2CMYKTransform();
    if (!(mScanColorSpace == 2 && (mSourceColorSpace == 4 || mSourceColorSpace == 5)))
        return;
    if (mScanProfilePath.empty() || mSourceProfilePath.empty())
        return;
    void* scan = gCMS.lcms_OpenProfileFromFile(mScanProfilePath.c_str());
    void* source = gCMS.lcms_OpenProfileFromFile(mSourceProfilePath.c_str());
    if (scan && source) {
        icHeader header{};
        gCMS.lcms_GetProfileHeader(scan, header);
        header.renderingIntent = 3;
        header.colorSpace = gCMS.adjustColorSpace(header.colorSpace);
        header.flags = (header.flags & ~(3u << 16)) | (2u << 16);
        gCMS.lcms_SetProfileHeader(scan, header);
        void* chain[2] = {scan, source};
        cmsHTRANSFORM transform = nullptr;
        if (gCMS.lcms_Link(chain, 2, &transform, 3) == 0)
            mRGB2CMYKTransform = transform;
    }
    if (scan)
        gCMS.lcms_CloseProfile(scan);
    if (source)
        gCMS.lcms_CloseProfile(source);
}

bool qorImg::checkScan2CMYKStatus(bool& scanChoice, bool& scanProblem, bool clearTiles)
{
    if (mSourceProfilePath.empty()) {
        mScanChoiceOffered = mScanProfileMissing = false;
        return false;
    }
    const int32_t previousSource = mSourceColorSpace;
    identifySourceProfileColorSpace();
    identifyScanProfileColorSpace();
    const bool originallyRGB = isRGBOriginally();
    const std::string properties = imagePropertiesPath();
    bool result = false;
    if (originallyRGB && mSourceColorSpace != 2) {
        if (mScanColorSpace == 2) {
            if (mSourceColorSpace == 4 || mSourceColorSpace == 5)
                changeDownloadedImageProperties2CMYK(properties, clearTiles);
            else if (previousSource != 2)
                changeDownloadedImageProperties2RGB(properties, clearTiles);
            makeRGB2CMYKTileTransform();
            result = false;
        } else {
            result = true; // an RGB image needs an RGB scan profile and has none
        }
        scanChoice = true;
    } else {
        if (originallyRGB && mSourceColorSpace == 2)
            changeDownloadedImageProperties2RGB(properties, clearTiles);
        result = false;
        scanChoice = false;
    }
    scanProblem = result;
    mScanChoiceOffered = scanChoice;
    mScanProfileMissing = scanProblem;
    return result;
}

bool qorImg::convertRGBTileCMYK(const std::string& path)
{
    auto transform = static_cast<cmsHTRANSFORM>(mRGB2CMYKTransform);
    if (!transform || !fileExists(path))
        return false;
    std::shared_ptr<Bitmap> rgb;
    {
        TIFFInput input(path);
        rgb = input.newBitmap();
    }
    if (!rgb || rgb->samplesPerPixel != 3 || (rgb->bitsPerSample != 8 && rgb->bitsPerSample != 16))
        return false; // already CMYK, or nothing this conversion knows
    const bool wide = rgb->bitsPerSample == 16;
    Bitmap cmyk;
    cmyk.setData(rgb->width, rgb->height, 4, rgb->bitsPerSample, nullptr, true);
    cmyk.colorType = Bitmap::kColorCMYK;

    // The transform takes and gives four 16-bit words a pixel (RGB with one spare word,
    // CMYK). 8-bit samples are widened by 257 and narrowed back by truncation; 16-bit
    // samples go through as they are.
    const int32_t width = rgb->width;
    std::vector<CMColor> in(static_cast<size_t>(width)), out(static_cast<size_t>(width));
    for (int32_t y = 0; y < rgb->height; ++y) {
        const uint8_t* src = rgb->data + size_t(y) * size_t(rgb->rowBytes);
        uint8_t* dst = cmyk.data + size_t(y) * size_t(cmyk.rowBytes);
        for (int32_t x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c)
                in[size_t(x)].w[c] =
                    wide ? reinterpret_cast<const uint16_t*>(src)[x * 3 + c] : uint16_t(src[x * 3 + c] * 257);
            in[size_t(x)].w[3] = 0;
        }
        gCMS.lcms_MatchColors(in.data(), out.data(), uint32_t(width), transform);
        for (int32_t x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c) {
                const uint16_t v = out[size_t(x)].w[c];
                if (wide)
                    reinterpret_cast<uint16_t*>(dst)[x * 4 + c] = v;
                else
                    dst[x * 4 + c] = uint8_t(std::min(255, v / 257));
            }
    }
    // The writer fills a temporary file and renames it over the tile only when complete,
    // so a failed write leaves the RGB tile in place to be converted again.
    TIFFOutput output(path);
    return output.writeBitmapToFile(cmyk, 1, 72.0f, false);
}

void qorImg::scheduleProfileAndSimulationProfileURL(const std::string& sourceURL, const std::string& simulationURL,
                                                    bool restart)
{
    mSourceProfileURL = sourceURL;
    mSimulationProfileURL = simulationURL;
    mRestartSetup = restart;
    if (restart) {
        mSetupState = 0;
        if (mView)
            storePosition();
    }
    if (auto layout = getParentLayout())
        layout->setNeedsDisplay();
}

void qorImg::setRenderingIntent(int32_t intent, bool apply)
{
    mRenderingIntent = intent;
    if (apply)
        scheduleProfileAndSimulationProfileURL(mSourceProfileURL, mSimulationProfileURL, false);
}
