// Display RGB of an XYZ colour through a display's colour engine: its correction table
// read at the linear RGB that a matrix gives.
#pragma once

class PixelAccessNearestNeighbor;
class SpotColor;

// XYZ on the scale where white Y is 100, each component held to 0..200; the matrix is
// nine floats m0..m8 (red = m0 X + m3 Y + m6 Z, and so on). The access reads the engine's
// correction table (one over that table is made when it is null). False, with the
// outputs left alone, without an engine or without its correction table.
bool SpotColor_getDeviceRGBForXYZ(SpotColor* engine, const float matrix[9], PixelAccessNearestNeighbor* access,
                                  const float xyz[3], float& red, float& green, float& blue);
