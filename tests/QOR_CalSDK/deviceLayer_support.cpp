// Helpers of the device layer tests.
#include "deviceLayerSupport.h"

#include <lcms2.h>

#include <cstdlib>
#include <stdexcept>

namespace devlayer_test {

namespace {

void put16(Bytes& b, uint16_t v)
{
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}

} // namespace

void writeProfile(const std::string& path, const std::map<uint32_t, Bytes>& rawTags)
{
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    cmsSetDeviceClass(profile, cmsSigDisplayClass);
    for (const auto& [tag, bytes] : rawTags)
        cmsWriteRawTag(profile, cmsTagSignature(tag), bytes.data(), cmsUInt32Number(bytes.size()));
    const bool saved = cmsSaveProfileToFile(profile, path.c_str());
    cmsCloseProfile(profile);
    if (!saved)
        throw std::runtime_error("profile not written: " + path);
}

Bytes lutTag(uint16_t channels, uint16_t entries, uint16_t entrySize, const std::vector<uint16_t>& values)
{
    Bytes b = {'v', 'c', 'g', 't', 0, 0, 0, 0, 0, 0, 0, 0};
    put16(b, channels);
    put16(b, entries);
    put16(b, entrySize);
    for (uint16_t v : values) {
        if (entrySize == 1)
            b.push_back(uint8_t(v));
        else
            put16(b, v);
    }
    while (b.size() % 4)
        b.push_back(0);
    return b;
}

Bytes textTag(const std::string& text, bool terminated)
{
    Bytes b = {'t', 'e', 'x', 't', 0, 0, 0, 0};
    b.insert(b.end(), text.begin(), text.end());
    if (terminated)
        b.push_back(0);
    return b;
}

OpenedCalibrator::OpenedCalibrator()
{
    unsetenv("DISPLAY");
    QOR_Cleanup();
    calibrator = new Display_Calibrator;
    gDisplayCalibrator[0] = calibrator;
    params.displayIndex = 0;
    params.displayName = "Test Display";
    params.copyright = "test copyright";
    QOR_OpenWithDisplay(&params);
}

OpenedCalibrator::~OpenedCalibrator() { QOR_Cleanup(); }

std::unique_ptr<QOR_ValidationResults> makeResults() { return std::make_unique<QOR_ValidationResults>(); }

} // namespace devlayer_test
