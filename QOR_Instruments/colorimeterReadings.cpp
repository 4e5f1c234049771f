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
    if (xyz)
        *xyz = XYZCol{0.0f, 0.0f, 0.0f};
    if (spectrum)
        std::memset(spectrum, 0, sizeof *spectrum);
    UTInstrument_data* record = plugin.mGetInstrumentRecord();
    if (!record)
        return plugin.mError(kUUERR_nilPtr);
    if (record->abortNow)
        return kINST_aborted;
    record->measureArgument = count;
    record->pollCount = 0;
    record->lastCheckResult = 0;
    if (const long result = plugin.mStartMeasurement())
        return plugin.mError(result);
    for (;;) {
        if (record->ready) {
            const long result = plugin.mGetMeasurement(xyz, spectrum);
            if (result == 0)
                plugin.mMeasuredHost();
            return result;
        }
        const long check = plugin.mCheckMeasurement();
        record->lastCheckResult = check;
        if (record->abortNow)
            return kINST_aborted;
        if (check != 0 && check != kINST_measurementNotReady && !record->ready)
            return check;
        if (plugin.mPollHost())
            return plugin.mError(kUUERR_interrupted);
        ++record->pollCount;
    }
}
