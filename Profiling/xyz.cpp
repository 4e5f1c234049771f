// Colour record conversions: XYZ, Lab, xyY, LCh, the working RGB space and 8-bit HLS.
#include "Profiling/xyz.h"

#include <cmath>

namespace {

// The forward and inverse constants belong together: 0.008856 is about the cube of 6/29, and
// 108/841 is about 1 / 7.787. Changing one alone opens a step between the cube and straight
// branches or breaks the round trip.
constexpr float kEpsilon = 0.008856f;
constexpr float kKappaSlope = 7.787f;
constexpr float kOffset = 0.13793103f;           // 16/116
constexpr float kInverseThreshold = 0.20689656f; // 6/29
constexpr float kInverseSlope = 0.12841855f;     // 108/841
constexpr float kCubeRoot = 0.33333334f;
constexpr float kAbMin = -128.0f;
constexpr double kAbMax = 127.996;

// Zero and negative ratios take the straight branch, so pow does not see a negative base.
inline float labF(float t) { return t > kEpsilon ? std::pow(t, kCubeRoot) : kKappaSlope * t + kOffset; }

inline float labG(float t) { return t >= kInverseThreshold ? t * t * t : (t - kOffset) * kInverseSlope; }

// `v` within 0..`top`; a value that is not a number stays as it is.
inline float limitUpTo(float v, float top)
{
    if (v <= 0.0f)
        return 0.0f;
    if (v >= top)
        return top;
    return v;
}

inline float limitL(float L) { return limitUpTo(L, 100.0f); }

inline float limitAb(float v)
{
    if (v <= kAbMin)
        return kAbMin;
    // Compared in double because the limit is a double constant; the float returned is the nearest
    // to it.
    if (static_cast<double>(v) >= kAbMax)
        return static_cast<float>(kAbMax);
    return v;
}

inline float limitXYZ(float v) { return limitUpTo(v, 200.0f); }

inline void limitLab(LABCol* lab)
{
    lab->L = limitL(lab->L);
    lab->a = limitAb(lab->a);
    lab->b = limitAb(lab->b);
}

// The unlimited conversion from the three ratios X/Xn, Y/Yn, Z/Zn.
inline void labFromRatios(float rx, float ry, float rz, float* L, float* a, float* b)
{
    // Equal ratios give a = b = 0, and a ratio of 1 gives L = 100. A grey with all ratios at 0.18
    // has a cube root near 0.565 and so L near 49.5.
    const float fx = labF(rx);
    const float fy = labF(ry);
    const float fz = labF(rz);
    *L = static_cast<float>(116.0 * static_cast<double>(fy) - 16.0);
    *a = 500.0f * (fx - fy);
    *b = 200.0f * (fy - fz);
}

} // namespace

void XYZ2Lab(const XYZCol& xyz, LABCol* lab) { XYZ2Lab(xyz, lab, kD50White); }

void XYZ2Lab(const XYZCol& xyz, LABCol* lab, const XYZCol& white)
{
    labFromRatios(xyz.X / white.X, xyz.Y / white.Y, xyz.Z / white.Z, &lab->L, &lab->a, &lab->b);
    limitLab(lab);
}

void XYZ2Lab(const XYZCol& xyz, LABCol* lab, const XYZCol& white, float blackY)
{
    // White stays at ratio 1 while zero rises to k. With blackY 0.5 and a white Y of 100, k is
    // 0.005 and a zero colour gets L of about 4.5. The same k for all three ratios keeps greys
    // neutral.
    const float k = blackY / white.Y;
    const float keep = 1.0f - k;
    labFromRatios(xyz.X / white.X * keep + k, xyz.Y / white.Y * keep + k, xyz.Z / white.Z * keep + k, &lab->L, &lab->a,
                  &lab->b);
    limitLab(lab);
}

void XYZ2LabNoLimit(const XYZCol& xyz, LABCol* lab, const XYZCol& white)
{
    labFromRatios(xyz.X / white.X, xyz.Y / white.Y, xyz.Z / white.Z, &lab->L, &lab->a, &lab->b);
    lab->L = limitL(lab->L);
}

void XYZ2Lab(float X, float Y, float Z, float* L, float* a, float* b)
{
    labFromRatios(X / kD50White.X, Y / kD50White.Y, Z / kD50White.Z, L, a, b);
}

void Lab2XYZ(const LABCol& lab, XYZCol* xyz) { Lab2XYZ(lab, xyz, kD50White); }

void Lab2XYZ(const LABCol& lab, XYZCol* xyz, const XYZCol& white)
{
    // Undoes labFromRatios: Y follows from L alone, and a and b shift X and Z from it. L = 100
    // with a = b = 0 returns the white itself. Colours clipped by the limits do not survive a
    // round trip.
    const float fy = (lab.L + 16.0f) / 116.0f;
    const float fx = fy + lab.a / 500.0f;
    const float fz = fy - lab.b / 200.0f;
    xyz->X = limitXYZ(white.X * labG(fx));
    xyz->Y = limitXYZ(white.Y * labG(fy));
    xyz->Z = limitXYZ(white.Z * labG(fz));
}

void L2L(float L, float* outL, float Yw, float Yb)
{
    // u is the luminance as a share of the span from black to white; r is the same luminance,
    // black included, over the white. With Yw 100 and Yb 1, L = 0 gives r = 0.01 and comes out
    // near 9, while L = 100 stays 100.
    const float u = labG((L + 16.0f) / 116.0f);
    const float r = ((Yw - Yb) * u + Yb) / Yw;
    *outL = limitL(116.0f * labF(r) - 16.0f);
}

void XYZ2xyY(float X, float Y, float Z, float* x, float* y, float* outY)
{
    *outY = Y;
    *y = Y / (X + Y + Z);
    *x = *y * X / Y;
}

void xyY2XYZ(float x, float y, float Y, float* X, float* outY, float* Z)
{
    // X + Y + Z equals Y / y, so Z is what remains after X and Y. It would turn negative where x +
    // y exceeds 1 and is held at 0 there.
    const float limitedX = std::fmax(0.0f, x / y * Y);
    *X = limitedX;
    *Z = std::fmax(0.0f, Y / y - limitedX - Y);
    *outY = Y;
}

double abHueDegrees(double a, double b)
{
    // Handled apart because the quotient b / a below needs a non-zero a.
    if (a == 0.0)
        return b == 0.0 ? 0.0 : (b > 0.0 ? 90.0 : 270.0);
    // g is the angle folded into the first quadrant; the signs of a and b then unfold it. For a =
    // b = -1, g is 45, a makes it 135, b makes it -135, and the wrap gives 225.
    const double g = std::atan(std::fabs(b / a)) * kDegreesPerRadian;
    double hue = a < 0.0 ? 180.0 - g : g;
    if (b < 0.0)
        hue = -hue;
    if (hue < 0.0)
        hue += 360.0;
    // A tiny negative hue plus 360 can round to exactly 360, which has to read as 0.
    if (hue >= 360.0)
        hue -= 360.0;
    return hue;
}

void ab2ch(float a, float b, float* C, float* h)
{
    *C = std::sqrt(a * a + b * b);
    *h = static_cast<float>(abHueDegrees(a, b) * kHueScale);
}

// The hue is in degrees here, whereas ab2ch returns it on the 0..100 scale: its 25 must be passed
// as 90.
void ch2ab(float C, float hDegrees, float* a, float* b)
{
    const double r = hDegrees * kRadiansPerDegree;
    *a = static_cast<float>(C * std::cos(r));
    *b = static_cast<float>(C * std::sin(r));
}

namespace {

// The row sums are the D50 white over 100 (0.9642, 1 and 0.8249), which is what keeps equal RGB
// values neutral.
constexpr float kRgbToXyz[3][3] = {
    {0.66629f, 0.17101f, 0.1269f},
    {0.29337f, 0.72959f, -0.02296f},
    {-0.05023f, 0.02907f, 0.84607f},
};

// The rounded inverse of kRgbToXyz; the two must change together.
constexpr float kXyzToRgb[3][3] = {
    {1.6469f, -0.37577f, -0.25722f},
    {-0.65843f, 1.51938f, 0.13999f},
    {0.1204f, -0.07451f, 1.16186f},
};

// Nothing is clipped, so colours outside the working space come back as values below 0 or above
// 100.
inline void applyMatrix(const float (&m)[3][3], float i0, float i1, float i2, float* o0, float* o1, float* o2)
{
    i0 *= 0.01f;
    i1 *= 0.01f;
    i2 *= 0.01f;
    *o0 = (m[0][0] * i0 + m[0][1] * i1 + m[0][2] * i2) * 100.0f;
    *o1 = (m[1][0] * i0 + m[1][1] * i1 + m[1][2] * i2) * 100.0f;
    *o2 = (m[2][0] * i0 + m[2][1] * i1 + m[2][2] * i2) * 100.0f;
}

} // namespace

void RGB2XYZ(float R, float G, float B, float* X, float* Y, float* Z) { applyMatrix(kRgbToXyz, R, G, B, X, Y, Z); }

void XYZ2RGB(float X, float Y, float Z, float* R, float* G, float* B) { applyMatrix(kXyzToRgb, X, Y, Z, R, G, B); }

void rgb_to_hls(uint8_t r8, uint8_t g8, uint8_t b8, uint8_t* h, uint8_t* l, uint8_t* s)
{
    const int r = r8, g = g8, b = b8;
    const int mx = r > g ? (r > b ? r : b) : (g > b ? g : b);
    const int mn = r < g ? (r < b ? r : b) : (g < b ? g : b);
    const int delta = mx - mn;
    const int sum = mx + mn;
    *l = static_cast<uint8_t>(sum / 2);
    // Greys leave here, as delta is a divisor below.
    if (delta == 0) {
        *h = 0;
        *s = 0;
        return;
    }
    // sum < 256 with delta > 0 means sum > 0; sum >= 256 with delta > 0 means sum < 510.
    *s = static_cast<uint8_t>((delta * 255 / (sum < 256 ? sum : 510 - sum)) & 0xFF);
    const int d = 2 * delta;
    int hue;
    // On a tie red is tested first, then green: yellow (255, 255, 0) counts as red and gets 21676
    // / 510 = 42.
    if (r == mx)
        hue = ((g - b) * 85 + 1) / d;
    else if (g == mx)
        hue = ((b - r) * 85 + 1) / d + 85;
    else
        hue = ((r - g) * 85 + 1) / d + 170;
    // Red's sector reaches below zero, and a full turn is 3 * 85 = 255. Magenta (255, 0, 255)
    // gives -42 and becomes 213.
    if (hue < 0)
        hue = 255 + hue;
    *h = static_cast<uint8_t>(hue);
}

void RGB2HSLa(const RGB16Col& rgb, HLS16Col* hls)
{
    uint8_t h, l, s;
    // The division cuts each channel to 8 bits, 65535 to 255 and 65534 to 254; multiplying by 257
    // brings 255 back to 65535.
    rgb_to_hls(static_cast<uint8_t>(rgb.R / 257), static_cast<uint8_t>(rgb.G / 257), static_cast<uint8_t>(rgb.B / 257),
               &h, &l, &s);
    hls->H = static_cast<uint16_t>(h * 257);
    hls->L = static_cast<uint16_t>(l * 257);
    hls->S = static_cast<uint16_t>(s * 257);
}
