// Helpers of the device layer tests.
#include "deviceLayerSupport.h"

#include <lcms2.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "QOR_Instruments/mtMeasure.h"

namespace devlayer_test {

namespace {

// Appends the high byte first, the order of ICC files: 0x0102 goes in as 01 then 02, whatever the
// byte order of the host.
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
    // Closed before the result is looked at, so the handle is released even when the throw below
    // follows.
    cmsCloseProfile(profile);
    if (!saved)
        throw std::runtime_error("profile not written: " + path);
}

Bytes lutTag(uint16_t channels, uint16_t entries, uint16_t entrySize, const std::vector<uint16_t>& values)
{
    // Signature, four reserved zeros and a four-byte kind of 0: twelve bytes, so the shape starts
    // at offset 12 and the entries at 18.
    Bytes b = {'v', 'c', 'g', 't', 0, 0, 0, 0, 0, 0, 0, 0};
    put16(b, channels);
    put16(b, entries);
    put16(b, entrySize);
    // Entries go out in the order given, so the caller lays them out channel by channel. With an
    // entry size of 1 only the low byte of a value is kept.
    for (uint16_t v : values) {
        if (entrySize == 1)
            b.push_back(uint8_t(v));
        else
            put16(b, v);
    }
    // Pads to a multiple of four: 3 channels of 256 two-byte entries make 18 + 1536 = 1554 bytes,
    // which become 1556.
    while (b.size() % 4)
        b.push_back(0);
    return b;
}

Bytes textTag(const std::string& text, bool terminated)
{
    // The zero fill already supplies the reserved bytes 4 to 7 and the NUL: "abc" takes 12 bytes,
    // or 11 unterminated.
    Bytes b(8 + text.size() + (terminated ? 1 : 0), 0);
    std::memcpy(b.data(), "text", 4);
    std::copy(text.begin(), text.end(), b.begin() + 8);
    return b;
}

bool gKeepDisplay = false;

OpenedCalibrator::OpenedCalibrator(Display_Calibrator* made)
{
    if (!gKeepDisplay)
        unsetenv("DISPLAY");
    // Comes before slot 0 is filled, since the cleanup empties the table.
    QOR_Cleanup();
    calibrator = made ? made : new Display_Calibrator;
    gDisplayCalibrator[0] = calibrator;
    params.displayIndex = 0;
    params.displayName = "Test Display";
    params.copyright = "test copyright";
    QOR_OpenWithDisplay(&params);
}

OpenedCalibrator::~OpenedCalibrator() { QOR_Cleanup(); }

std::unique_ptr<QOR_ValidationResults> makeResults() { return std::make_unique<QOR_ValidationResults>(); }

// Both loops are bounded, so a sequence that never ends gives -1 after 1000 patches, and a patch
// that is never done gives -1 after 100 polls.
int16_t runPatchSequence(Display_Calibrator& cal, bool validate)
{
    const auto show = [](const float rgb[3]) {
        for (int c = 0; c < 3; ++c)
            gPATCH_COLORS[c] = rgb[c];
    };
    bool finished = false;
    for (int guard = 0; !finished && guard < 1000; ++guard) {
        const RGB16Col p = cal.fPatches[cal.fCurColor];
        // Scales 16 bits to 0-255: 65535 / 257 = 255.
        const float rgb[3] = {p.R / 257.0f, p.G / 257.0f, p.B / 257.0f};
        show(rgb);
        if (const int16_t err = cal.DoStartMeasurement(validate); err != 0)
            return err;
        // The patch may have changed inside an adjustment step: show it again.
        show(rgb);
        bool done = false;
        XYZCol xyz;
        LABCol lab;
        SPECTRUM spectrum{};
        for (int polls = 0; !done && polls < 100; ++polls)
            if (const int16_t err = cal.DoCheckMeasurement(&spectrum, &xyz, &lab, &done, &finished); err != 0)
                return err;
        if (!done)
            return -1;
    }
    return finished ? 0 : -1;
}

long RampMonitor::mSetVideoLUT(VideoLUT* lut)
{
    // A table that yields no ramp changes neither the display nor mLastRamp and mLoads.
    const std::optional<x11screens::GammaRamp> ramp = lumivane_test::rampOfVideoLUT(lut);
    if (!ramp)
        return -1;
    mLastRamp = *ramp;
    ++mLoads;
    mDisplay->useRamp(*ramp);
    return 0;
}

int SimulatedRig::sReadings = 0;

SimulatedRig::SimulatedRig()
{
    if (!gKeepDisplay)
        unsetenv("DISPLAY");
    sReadings = 0;
    useSource(display.source());
    instrument.mConnect();
    mtMeasure::sMEAS.setSensor(&instrument);
    mtMeasure::sMEAS.setCancel(false);
    gDeviceLayerHooks.showPatch = [](const float rgb[3]) {
        for (int c = 0; c < 3; ++c)
            gPATCH_COLORS[c] = rgb[c];
    };
    gDeviceLayerHooks.wait = [](long) {};
}

void SimulatedRig::useSource(measurementsSet::Source source)
{
    UUPluginInstrument_Virtual_Measurements.setSource([source](const float rgb[3], XYZCol& xyz) {
        ++sReadings;
        return source(rgb, xyz);
    });
}

SimulatedRig::~SimulatedRig()
{
    // The measuring object outlives the rig, so it must let go of the instrument member before
    // that is destroyed.
    mtMeasure::sMEAS.setSensor(nullptr);
    UUPluginInstrument_Virtual_Measurements.setSource(nullptr);
    gDeviceLayerHooks = DeviceLayerHooks{};
}

} // namespace devlayer_test
