// The simulated display of the calibration tests.
#include "support/simulatedDisplay.h"

#include <algorithm>
#include <cmath>

#include "Profiling/iccTagEncoders.h"
#include "QOR_Monitors/colorSpaceMatrices.h"

namespace lumivane_test {

// Turns a patch's RGB into a reading: the constructor scales the primaries' matrix to the white's
// luminance, useRamp or useOutput picks the ramp, and measure applies the ramp, the power of each
// channel and the matrix, then adds the black. The two ramp choices displace each other, so the
// last call counts. The random engine is seeded once and moves on with each noisy reading, so
// noise repeats only when the readings come in the same order. The functions in displays edit a
// Params, which has to be finished before construction because the matrix is computed there.
SimulatedDisplay::SimulatedDisplay() : SimulatedDisplay(Params{}) {}

SimulatedDisplay::SimulatedDisplay(const Params& params) : mParams(params), mRandom(params.seed)
{
    const tMat3x3 m = makeTransform({params.red[0], params.red[1]}, {params.green[0], params.green[1]},
                                    {params.blue[0], params.blue[1]}, {params.white[0], params.white[1]});
    for (int i = 0; i < 9; ++i)
        mMatrix[i] = double(m.m[i]) * params.whiteLuminance;
}

std::optional<x11screens::GammaRamp> rampOfVideoLUT(const VideoLUT* lut)
{
    if (!lut || !lut->data || lut->channels < 3 || lut->bytesPerEntry != 2)
        return std::nullopt;
    const auto* e = static_cast<const uint16_t*>(lut->data);
    const size_t n = size_t(lut->entries);
    x11screens::GammaRamp ramp;
    // The three channels lie one after the other: with 256 entries, red is 0 to 255, green starts
    // at 256 and blue at 512. Channels after the third are not read.
    ramp.red.assign(e, e + n);
    ramp.green.assign(e + n, e + 2 * n);
    ramp.blue.assign(e + 2 * n, e + 3 * n);
    return ramp;
}

void SimulatedDisplay::useRamp(const x11screens::GammaRamp& ramp)
{
    mRamp = ramp;
    mOutput = 0;
}

void SimulatedDisplay::useOutput(uint32_t outputId)
{
    mOutput = outputId;
    // measure prefers the in-memory ramp, so one left here would hide the output.
    mRamp.reset();
}

double SimulatedDisplay::rampValue(const x11screens::GammaRamp& ramp, int channel, double index) const
{
    const std::vector<uint16_t>& values = channel == 0 ? ramp.red : channel == 1 ? ramp.green : ramp.blue;
    // An empty channel passes the index through as a linear ramp would; without this, size() - 1
    // below would wrap around.
    if (values.empty())
        return index;
    // Interpolates between neighbouring entries. With 256 entries, index 0.5 gives position 127.5,
    // the mean of entries 127 and 128; index 1.0 gives 255, where the high neighbour is held at
    // the last entry.
    const double at = std::clamp(index, 0.0, 1.0) * double(values.size() - 1);
    const size_t low = size_t(std::floor(at));
    const size_t high = std::min(low + 1, values.size() - 1);
    const double t = at - double(low);
    return (double(values[low]) * (1 - t) + double(values[high]) * t) / 65535.0;
}

XYZCol SimulatedDisplay::measure(const float rgb[3])
{
    x11screens::GammaRamp fromOutput;
    const x11screens::GammaRamp* ramp = mRamp ? &*mRamp : nullptr;
    // If the output's gamma cannot be read, ramp stays null and the reading is taken as through a
    // linear ramp.
    if (!ramp && mOutput && x11screens::getOutputGamma(mOutput, fromOutput) == x11screens::kGammaOk)
        ramp = &fromOutput;
    double linear[3];
    for (int c = 0; c < 3; ++c) {
        const double index = std::clamp(double(rgb[c]) / 255.0, 0.0, 1.0);
        const double drive = ramp ? rampValue(*ramp, c, index) : index;
        linear[c] = std::pow(drive, mParams.gamma[c]);
    }
    // Black of luminance Y at chromaticity (x, y) has X = xY/y and Z = (1 - x - y)Y/y, so white[1]
    // must not be 0. The defaults give 0.2 / 0.3229 = 0.619, hence X 0.191 and Z 0.228.
    const double blackScale = mParams.blackLuminance / mParams.white[1];
    const double black[3] = {mParams.white[0] * blackScale, mParams.blackLuminance,
                             (1.0 - mParams.white[0] - mParams.white[1]) * blackScale};
    double xyz[3];
    std::normal_distribution<double> noise(0.0, mParams.noise);
    for (int r = 0; r < 3; ++r) {
        xyz[r] =
            mMatrix[r * 3] * linear[0] + mMatrix[r * 3 + 1] * linear[1] + mMatrix[r * 3 + 2] * linear[2] + black[r];
        // X, Y and Z each draw their own factor, which scales the black as well. Without noise the
        // engine is not advanced.
        if (mParams.noise > 0)
            xyz[r] *= 1.0 + noise(mRandom);
    }
    return XYZCol{float(xyz[0]), float(xyz[1]), float(xyz[2])};
}

measurementsSet::Source SimulatedDisplay::source()
{
    // The source holds a pointer to this display, which must outlive it; a ramp chosen later
    // applies to its next reading.
    return [this](const float rgb[3], XYZCol& xyz) {
        xyz = measure(rgb);
        return true;
    };
}

namespace displays {
namespace {
void p3Primaries(SimulatedDisplay::Params& p)
{
    p.red[0] = 0.68f, p.red[1] = 0.32f, p.green[0] = 0.265f, p.green[1] = 0.69f;
}
void srgbPrimaries(SimulatedDisplay::Params& p)
{
    p.red[0] = 0.64f, p.red[1] = 0.33f, p.green[0] = 0.30f, p.green[1] = 0.60f;
    p.white[0] = 0.3127f, p.white[1] = 0.3290f;
}
} // namespace

void srgb(SimulatedDisplay::Params& p)
{
    srgbPrimaries(p);
    p.gamma[0] = p.gamma[1] = p.gamma[2] = 2.2;
}

void srgbUneven(SimulatedDisplay::Params& p)
{
    srgbPrimaries(p);
    p.gamma[0] = 1.75, p.gamma[1] = 1.8, p.gamma[2] = 1.9;
}

void p3At5500(SimulatedDisplay::Params& p)
{
    p3Primaries(p);
    p.white[0] = 0.3324f, p.white[1] = 0.3474f;
    p.gamma[0] = p.gamma[1] = p.gamma[2] = 2.6;
}

void dimP3At9300(SimulatedDisplay::Params& p)
{
    p3Primaries(p);
    p.white[0] = 0.2848f, p.white[1] = 0.2932f;
    p.gamma[0] = p.gamma[1] = p.gamma[2] = 2.2;
    p.whiteLuminance = 140.0;
    p.blackLuminance = 0.5;
}
} // namespace displays

} // namespace lumivane_test
