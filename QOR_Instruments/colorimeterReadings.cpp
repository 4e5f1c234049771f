// Shared reading arithmetic of the colorimeters.
#include "QOR_Instruments/colorimeterReadings.h"

#include <cstring>

#include "QOR_Instruments/UUPluginInstrument_SDK.h"
#include "foundation/UniversalUtilities/UUErrorCodes.h"


XYZCol ambientXYZ(double lux, double x, double y)
{
    if (y == 0.0)
        return XYZCol{0.0f, 0.0f, 0.0f};
    float X = 0.0f, Y = 0.0f, Z = 0.0f;
    xyY2XYZ(float(x), float(y), float(lux), &X, &Y, &Z);
    return XYZCol{float(X / kAmbientScale), float(Y / kAmbientScale), float(Z / kAmbientScale)};
}

XYZCol thousandthsXYZ(int64_t X, int64_t Y, int64_t Z)
{
    return XYZCol{float(double(X) / 1000.0), float(double(Y) / 1000.0), float(double(Z) / 1000.0)};
}

long colorimeterMeasure(UUPluginInstrument_SDK& plugin, XYZCol* xyz, SPECTRUM* spectrum, long count)
{
    if (const long result = plugin.mBeginMeasure(xyz, spectrum, count))
        return result;
    if (const long result = plugin.mStartMeasurement())
        return plugin.mError(result);
    return plugin.mFinishMeasure(xyz, spectrum);
}
