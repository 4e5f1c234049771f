// The simulated display: known readings for known RGB and ramps, seeded noise, and the
// virtual instrument reading it through its measurement set.
#include <gtest/gtest.h>

#include <cmath>

#include "QOR_Instruments/UUPluginInstrument_Special.h"
#include "support/simulatedDisplay.h"

using lumivane_test::SimulatedDisplay;

namespace {

x11screens::GammaRamp scaledRamp(double scale, size_t n)
{
    x11screens::GammaRamp ramp;
    for (auto* ch : {&ramp.red, &ramp.green, &ramp.blue})
        for (size_t i = 0; i < n; ++i)
            ch->push_back(uint16_t(std::lround(double(i) / double(n - 1) * 65535.0 * scale)));
    return ramp;
}

} // namespace

TEST(SimulatedDisplay, KnownReadingsThroughKnownRamps)
{
    SimulatedDisplay display;
    const auto& p = display.params();
    const float white[3] = {255, 255, 255}, black[3] = {0, 0, 0}, red[3] = {128, 0, 0};
    // Linear ramp: white is the native white plus black, at the white's chromaticity.
    XYZCol xyz = display.measure(white);
    EXPECT_NEAR(xyz.Y, 180.2, 1e-3);
    EXPECT_NEAR(xyz.X / (xyz.X + xyz.Y + xyz.Z), p.white[0], 1e-5);
    EXPECT_NEAR(xyz.Y / (xyz.X + xyz.Y + xyz.Z), p.white[1], 1e-5);
    xyz = display.measure(black);
    EXPECT_NEAR(xyz.Y, 0.2, 1e-6);
    // Red alone: its share of the white's luminance through its own gamma.
    const double redShare = display.matrix()[3];
    xyz = display.measure(red);
    EXPECT_NEAR(xyz.Y, redShare * std::pow(128.0 / 255.0, 2.35) + 0.2, 1e-3);
    // A ramp at half drive: each channel through its gamma.
    for (size_t n : {256u, 1024u}) {
        display.useRamp(scaledRamp(0.5, n));
        xyz = display.measure(red);
        EXPECT_NEAR(xyz.Y, redShare * std::pow(0.5 * 128.0 / 255.0, 2.35) + 0.2, 2e-3) << n;
    }
    const float green[3] = {0, 255, 0};
    xyz = display.measure(green);
    EXPECT_NEAR(xyz.Y, display.matrix()[4] * std::pow(0.5, 2.40) + 0.2, 2e-3);
}

TEST(SimulatedDisplay, SeededNoiseRepeats)
{
    SimulatedDisplay::Params params;
    params.noise = 0.01;
    params.seed = 42;
    SimulatedDisplay a(params), b(params), quiet;
    const float grey[3] = {200, 200, 200};
    double spread = 0;
    for (int i = 0; i < 20; ++i) {
        const XYZCol x = a.measure(grey), y = b.measure(grey), z = quiet.measure(grey);
        EXPECT_EQ(x.Y, y.Y);
        spread = std::max(spread, std::fabs(double(x.Y) - double(z.Y)));
    }
    EXPECT_GT(spread, 0.0);
    EXPECT_LT(spread, quiet.measure(grey).Y * 0.06);
}

TEST(SimulatedDisplay, VirtualInstrumentReadsIt)
{
    SimulatedDisplay display;
    UUPluginInstrument_Virtual_Measurements.setSource(display.source());
    UUPluginInstrument_Virtual instrument;
    instrument.mConnect();
    gPATCH_COLORS[0] = gPATCH_COLORS[1] = gPATCH_COLORS[2] = 255;
    XYZCol xyz;
    EXPECT_EQ(instrument.mMeasure(&xyz, nullptr, 0), 0);
    EXPECT_NEAR(xyz.Y, 180.2, 1e-3);
    UUPluginInstrument_Virtual_Measurements.setSource(nullptr);
}
