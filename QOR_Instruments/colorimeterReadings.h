// What the colorimeter plug-ins and drivers share: ambient readings (lux with a
// chromaticity) become a colour scaled down by 3.14, Datacolor readings come in thousandths,
// and the one-call measuring loop of the Spyder and Discus plug-ins.
#pragma once

#include <cstdint>

#include "Profiling/spectral.h"
#include "Profiling/xyz.h"

class UUPluginInstrument_SDK;

// The illuminance-to-luminance factor of the ambient readings.
constexpr double kAmbientScale = 3.14;
// The colour of an ambient reading: chromaticity x, y with the illuminance as Y, each
// component divided by 3.14. A zero y (no chromaticity) gives black, not a division by 0.
XYZCol ambientXYZ(double lux, double x, double y);
// A Datacolor reading in thousandths as a colour.
XYZCol thousandthsXYZ(int64_t X, int64_t Y, int64_t Z);

// mMeasure of the Spyder and Discus plug-ins: zeroed outputs; 7004 without a record, 8014 while
// aborting; keeps the count, starts, then checks until a result is ready, asking the host
// after each check (kind 101; an answer of 1 interrupts with 7084 through mError), and
// fetches the result (kind 102 on success). A check that fails without a result ends the
// loop with its code, and so does the abort flag (8014): neither would change by polling.
long colorimeterMeasure(UUPluginInstrument_SDK& plugin, XYZCol* xyz, SPECTRUM* spectrum, long count);
