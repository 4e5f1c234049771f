// The exponent of a plain power curve that meets a display's target tone curve at one level.
#include "foundation/ApplicationServices.h"

#include <cmath>

float ApplicationServices::getCalculatedGammaAt(float level, float gamma)
{
    if (!(gamma >= 2.2219f && gamma < 2.2221f))
        return gamma;
    const double v = level;
    const double s = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    double best = 0.5;
    double bestDistance = HUGE_VAL;
    for (int step = 0;; ++step) {
        const double p = 0.5 + 0.01 * step;
        if (p >= 4.0)
            break;
        const double distance = std::fabs(std::pow(v, p) - s);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = p;
        }
    }
    return float(best);
}
