// Helpers of the device layer tests: small display profiles with chosen raw tags, a
// calibrator in slot 0 of the table with its engine, and the validation record on the heap.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "QOR_CalSDK/DeviceLayer.h"
#include "QOR_Instruments/UUPluginInstrument_Special.h"
#include "QOR_Monitors/UUPluginMonitor_GenericLCD.h"
#include "support/simulatedDisplay.h"

namespace devlayer_test {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t sig(const char (&s)[5])
{
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
           uint32_t(uint8_t(s[3]));
}

// Writes an sRGB display profile with the given raw tags (file-order bytes) to path.
void writeProfile(const std::string& path, const std::map<uint32_t, Bytes>& rawTags = {});
// A "vcgt"/"mogt" element in file order: kind 0, then the shape and the entries.
Bytes lutTag(uint16_t channels, uint16_t entries, uint16_t entrySize, const std::vector<uint16_t>& values);
// A "text" element: the header, the text and (unless told otherwise) its NUL.
Bytes textTag(const std::string& text, bool terminated = true);

// Set by tests that run on an X server of their own: calibrators then keep DISPLAY.
extern bool gKeepDisplay;

// A calibrator in slot 0 with its engine opened (the table is emptied afterwards); it
// opens no window, so DISPLAY is cleared unless gKeepDisplay is set.
struct OpenedCalibrator {
    explicit OpenedCalibrator(Display_Calibrator* made = nullptr);
    ~OpenedCalibrator();
    Display_Calibrator* operator->() const { return calibrator; }
    Display_Calibrator& operator*() const { return *calibrator; }
    Display_Calibrator* calibrator = nullptr;
    QOR_DisplayParams params;
};

std::unique_ptr<QOR_ValidationResults> makeResults();

// Shows the patch at fCurColor (through gPATCH_COLORS), then starts and checks each patch
// until the sequence ends: 0, or the first error.
int16_t runPatchSequence(Display_Calibrator& cal, bool validate);

// The generic LCD plug-in whose video table goes to the ramp of the simulated display.
class RampMonitor : public UUPluginMonitor_GenericLCD {
public:
    explicit RampMonitor(lumivane_test::SimulatedDisplay* display) : mDisplay(display) { mInitFeatures(); }
    long mSetVideoLUT(VideoLUT* lut) override;
    lumivane_test::SimulatedDisplay* mDisplay;
    x11screens::GammaRamp mLastRamp; // the last table loaded; empty before
    int mLoads = 0;
};

// The simulated display read by the virtual instrument through the shared measuring
// object, the patch colour handed over through the device layer's hook, waits that
// return at once, and a count of the readings taken.
struct SimulatedRig {
    SimulatedRig();
    ~SimulatedRig();
    // Readings through a source of the test's own instead of the display.
    void useSource(measurementsSet::Source source);
    lumivane_test::SimulatedDisplay display;
    UUPluginInstrument_Virtual instrument;
    RampMonitor monitor{&display};
    static int sReadings;
};

} // namespace devlayer_test
