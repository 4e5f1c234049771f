// Colour differences (CIEDE2000 and CIE 1976) and correlated colour temperature.
#pragma once

#include "Profiling/xyz.h"

// The white-point table behind xy2K and K2xy: rows of (x, y, kelvin), x falling, kelvin rising.
inline constexpr int kWhitePointRows = 18;
extern const float fWhitePoints[kWhitePointRows][3];

// CIEDE2000 (kL = kC = kH = 1); parts, when given, receives dL'/SL, dC'/SC, dH'/SH.
float DeltaE2000(LABCol first, LABCol second, LCHCol* parts);
// CIE 1976; parts, when given, receives DeltaLCH of the two colours.
float DeltaE(LABCol first, LABCol second, LCHCol* parts);
// Lightness, chroma and hue (degrees, not wrapped) differences, first minus second.
LCHCol DeltaLCH(LABCol first, LABCol second);

// Correlated colour temperature from the table, by x alone (y is not used).
void xy2K(float x, float y, float* kelvin);
// Correlated colour temperature by McCamy's formula.
void xy2Kbb(float x, float y, float* kelvin);
// Chromaticity of a colour temperature from the table.
void K2xy(float kelvin, float* x, float* y);
void K2xy(double kelvin, double* x, double* y);
