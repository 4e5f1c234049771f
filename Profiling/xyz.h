// Colour records passed around the whole system (XYZ, Lab, LCh, RGB, CMYK, xy, 16-bit RGB/HLS)
// and the stateless conversions between them.
#pragma once

#include <cstdint>

// XYZ on the scale where the reference white has Y = 100.
struct XYZCol {
    float X;
    float Y;
    float Z;
};

// CIELAB: L 0..100, a and b nominally -128..127.996.
struct LABCol {
    float L;
    float a;
    float b;
};

// Lightness, chroma, hue; also carries the three parts of a colour difference.
struct LCHCol {
    float L;
    float C;
    float H;
};

// 0..100 in the fixed working space, or device values in the caller's own scale.
struct RGBCol {
    float R;
    float G;
    float B;
};

// Percent.
struct CMYKCol {
    float C;
    float M;
    float Y;
    float K;
};

// Chromaticity coordinates of one colour.
struct xyColor {
    float x;
    float y;
};

struct RGB16Col {
    uint16_t R;
    uint16_t G;
    uint16_t B;
};

// Each channel an 8-bit quantity times 257.
struct HLS16Col {
    uint16_t H;
    uint16_t L;
    uint16_t S;
};

// The D50 white every default conversion is relative to.
inline constexpr XYZCol kD50White = {96.42f, 100.0f, 82.49f};

// Angle conversions of the colour code (pi taken as 3.14159).
inline constexpr double kDegreesPerRadian = 57.295826;
inline constexpr double kRadiansPerDegree = 0.01745328;
// ab2ch hue scale: degrees * kHueScale gives 0..100.
inline constexpr float kHueScale = 0.27777777f;

// XYZ to Lab against D50, L limited to 0..100, a and b to -128..127.996.
void XYZ2Lab(const XYZCol& xyz, LABCol* lab);
// The same against the given white.
void XYZ2Lab(const XYZCol& xyz, LABCol* lab, const XYZCol& white);
// The same with every ratio lifted by the black: r * (1 - k) + k, k = blackY / white.Y.
void XYZ2Lab(const XYZCol& xyz, LABCol* lab, const XYZCol& white, float blackY);
// Against the given white, L limited to 0..100, a and b unlimited.
void XYZ2LabNoLimit(const XYZCol& xyz, LABCol* lab, const XYZCol& white);
// Against D50, nothing limited.
void XYZ2Lab(float X, float Y, float Z, float* L, float* a, float* b);

// Lab to XYZ against D50 (or the given white); X, Y, Z limited to 0..200.
void Lab2XYZ(const LABCol& lab, XYZCol* xyz);
void Lab2XYZ(const LABCol& lab, XYZCol* xyz, const XYZCol& white);

// Lightness measured between black Yb and white Yw re-expressed relative to the white alone.
void L2L(float L, float* outL, float Yw, float Yb);

// Unguarded: a zero sum (or zero y) gives non-finite results; callers pass non-black colours.
void XYZ2xyY(float X, float Y, float Z, float* x, float* y, float* outY);
void xyY2XYZ(float x, float y, float Y, float* X, float* outY, float* Z);

// The hue angle of a, b in degrees, 0 up to 360 (0 for a = b = 0), through the colour code's
// own angle constant: the hues of ab2ch and of the hue-sector correction, which must agree.
// The colour difference keeps its own exact angle, as its published test data need.
double abHueDegrees(double a, double b);
// Chroma and hue; the hue on the 0..100 scale (degrees * 0.27777777).
void ab2ch(float a, float b, float* C, float* h);
// Chroma and hue in degrees to a, b.
void ch2ab(float C, float hDegrees, float* a, float* b);

// The fixed working space (R = G = B = 100 is the D50 white), RGB on 0..100.
void RGB2XYZ(float R, float G, float B, float* X, float* Y, float* Z);
void XYZ2RGB(float X, float Y, float Z, float* R, float* G, float* B);

// Integer HLS on a hue circle of 256 steps (85 per 120 degrees).
void rgb_to_hls(uint8_t r, uint8_t g, uint8_t b, uint8_t* h, uint8_t* l, uint8_t* s);
void RGB2HSLa(const RGB16Col& rgb, HLS16Col* hls);
