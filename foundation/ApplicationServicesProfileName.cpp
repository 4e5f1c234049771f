// The file name under which the calibrator stores a display profile it made.
#include "foundation/ApplicationServices.h"

#include <cmath>

namespace {

// Integer part, as the stored names were written (truncation toward zero).
std::string integerText(double value) { return std::to_string(static_cast<long long>(std::trunc(value))); }

// Coordinates become ten-thousandths: x 0.375 and y 0.25 give "WP(3750-2500)". An unlisted kind
// gives an empty text, so the name then holds two underscores in a row, as in "M1__L120".
std::string whitePointText(int kind, int colorTemperature, float x, float y)
{
    switch (kind) {
    case 4: return "D50";
    case 6: return "D65";
    case 7: return "K5400";
    case 8: return "P3";
    case 10: return "Native";
    case 11: return "K" + std::to_string(colorTemperature);
    case 12: return "WP(" + integerText(x * 10000.0f) + "-" + integerText(y * 10000.0f) + ")";
    default: return "";
    }
}

} // namespace

std::string ApplicationServices::makeProfileString(const std::string& modelName, int whitePointKind, int luminance,
                                                   float gamma, bool noRelative, float relativeValue,
                                                   int colorTemperature, float whitePointX, float whitePointY,
                                                   const std::string& whitePoint, const std::string& extraLabel,
                                                   bool ownProfile)
{
    std::string name;
    if (ownProfile)
        name += "self_";

    // The SW2700 monitor family is stored under its PT model name.
    std::string model = modelName;
    // The second comparison keeps a name that already has the longer form from getting "PT" twice.
    // Characters after the first six are kept.
    if (model.compare(0, 6, "SW2700") == 0 && model.compare(0, 8, "SW2700PT") != 0)
        model.replace(0, 6, "SW2700PT");
    name += model;

    name += "_";
    name +=
        whitePoint.empty() ? whitePointText(whitePointKind, colorTemperature, whitePointX, whitePointY) : whitePoint;
    if (!extraLabel.empty())
        name += "_" + extraLabel;
    name += luminance <= 0 ? std::string("_LMax") : "_L" + std::to_string(luminance);
    // Tenths of gamma, cut off: 2.2 gives 22.01 and "_G22". The added 0.001 keeps a value stored
    // just below a tenth from dropping to the one before. Apart from -2, zero and negative values
    // add no gamma part.
    if (gamma > 0.0f)
        name += "_G" + integerText((gamma + 0.001f) * 10.0f);
    else if (gamma == -2.0f)
        name += "_G(sRGB)";
    // Truncation goes toward zero, so -1.5 is written as "_Rel-1".
    if (!noRelative)
        name += "_Rel" + integerText(relativeValue);

    gAppServicesLogs.printf("MakeProfileString=%s\n", name.c_str());
    return name;
}
