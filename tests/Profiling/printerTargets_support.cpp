// The synthetic printer of the printer-model tests.
#include "printerTargets.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "Profiling/spectral.h"

namespace printer_test {

// Ink densities add up, and their sum acts on 90 % paper as the factor 10^-density. With no ink
// every value is exactly 90; K at 100 alone has density 1.5 everywhere, which leaves 90 / 31.6 =
// 2.85. makeChart and printerLab both take their spectra from this function, so the same inks give
// the same colour in either.
SPECTRUM printerSpectrum(float c, float m, float y, float k, float extra)
{
    SPECTRUM s{400, 700, 10, {}};
    for (int i = 0; i < 31; ++i) {
        const double w = 400 + 10 * i;
        auto band = [w](double centre, double width, double peak) {
            return peak * std::exp(-((w - centre) / width) * ((w - centre) / width));
        };
        // The limit at 0 is needed because a negative base with the exponent 0.8 gives NaN. The
        // exponent raises the middle tones: an ink of 50 counts as 0.5^0.8 = 0.574, while 0 and
        // 100 stay 0 and 1.
        auto amount = [](float v) { return std::pow(std::max(v, 0.0f) / 100.0, 0.8); };
        const double density = amount(c) * band(640, 60, 1.2) + amount(m) * band(540, 45, 1.1) +
                               amount(y) * band(450, 40, 1.0) + amount(k) * 1.5 + amount(extra) * band(500, 30, 1.0);
        s.values[i] = 90.0 * std::pow(10.0, -density);
    }
    return s;
}

LABCol printerLab(float c, float m, float y, float k)
{
    const SPECTRUM s = printerSpectrum(c, m, y, k);
    XYZCol xyz;
    LABCol lab;
    Spectral2XYZLAB(s, &xyz, &lab);
    return lab;
}

// The chart holds blacks × grid³ entries: two blacks and a grid of three steps give 54. With 3
// channels K is stored as 0, so a second black would only repeat the same CMY grid.
void makeChart(CollectData& chart, const std::vector<float>& grid, const std::vector<float>& blacks, int channels)
{
    const int n = int(grid.size());
    chart.mAllocate(int32_t(blacks.size()) * n * n * n);
    chart.mDeviceSpace = channels == 4 ? kSigCMYK : kSigCMY;
    chart.mDeviceChannels = int16_t(channels);
    chart.mMeasSpace = kSigLab;
    chart.mMeasChannels = 3;
    chart.mHasSpectra = true;
    int i = 0;
    for (float k : blacks)
        for (float c : grid)
            for (float m : grid)
                for (float y : grid) {
                    G_COLOR& e = chart.mEntries[i];
                    e.sampleNumber = i + 1;
                    e.device[0] = c;
                    e.device[1] = m;
                    e.device[2] = y;
                    e.device[3] = channels == 4 ? k : 0.0f;
                    e.spectrum = printerSpectrum(c, m, y, e.device[3]);
                    // XYZ and Lab are derived from the spectrum just stored, so the three forms of
                    // an entry agree.
                    Spectral2XYZLAB(e.spectrum, &e.XYZ, &e.Lab);
                    ++i;
                }
}

// Each call uses the same file name in the folder. A non-zero result from mSave gives an empty
// text.
std::string chartText(const CollectData& chart, int32_t flags, const std::string& folder)
{
    const std::string path = folder + "/chart-text.CIE";
    if (chart.mSave(path.c_str(), flags, -1, nullptr) != 0)
        return std::string();
    // Binary mode keeps the line ends as they were written.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace printer_test
