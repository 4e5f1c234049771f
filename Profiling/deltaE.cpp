// CIEDE2000 and CIE 1976 colour differences; colour temperature from the white-point table
// and by McCamy's formula.
#include "Profiling/deltaE.h"

#include <cmath>

// Measures the difference between two Lab colours and converts between colour temperature and xy
// chromaticity. DeltaE2000 weights lightness, chroma and hue differences, while DeltaE takes the
// plain distance; both can also hand out the parts. The table holds x, y and kelvin per row and
// serves xy2K and, through kelvinToXy, both K2xy forms, which search it and interpolate between
// neighbours. Its rows must therefore stay sorted, with x falling and kelvin rising. xy2Kbb uses a
// formula and no table.
const float fWhitePoints[kWhitePointRows][3] = {
    {0.4413f, 0.4002f, 3000.0f},  {0.4147f, 0.3964f, 3500.0f},  {0.3823f, 0.3838f, 4000.0f},
    {0.3621f, 0.3709f, 4500.0f},  {0.3457f, 0.3587f, 5000.0f},  {0.3325f, 0.3476f, 5500.0f},
    {0.3217f, 0.3378f, 6000.0f},  {0.3128f, 0.3292f, 6500.0f},  {0.3054f, 0.3216f, 7000.0f},
    {0.2991f, 0.3150f, 7500.0f},  {0.2938f, 0.3092f, 8000.0f},  {0.2892f, 0.3041f, 8500.0f},
    {0.2853f, 0.2996f, 9000.0f},  {0.2848f, 0.2932f, 9300.0f},  {0.2818f, 0.2956f, 9500.0f},
    {0.2788f, 0.2920f, 10000.0f}, {0.2737f, 0.2858f, 11000.0f}, {0.2697f, 0.2808f, 12000.0f},
};

namespace {

// CIEDE2000 runs in full double precision with an exact pi: the hue of ab2ch (float, on the
// 0..100 scale, pi taken as 3.14159) moves high-chroma differences by about 1e-4, enough to
// miss the published test data in the fourth decimal.
constexpr double kDegree = 3.14159265358979323846 / 180.0;
// 25 to the seventh power, the chroma at which the correction terms reach half of their range
// under the root.
constexpr double k25To7 = 6103515625.0;
// Sines and cosines of the fixed hue offsets 30, 6 and 63 degrees in the T term, stored so that
// only the mean hue needs computing.
constexpr double kCos30 = 0.86602540378443864676;
constexpr double kSin30 = 0.5;
constexpr double kCos6 = 0.99452189536827333692;
constexpr double kSin6 = 0.10452846326765347140;
constexpr double kCos63 = 0.45399049973954679156;
constexpr double kSin63 = 0.89100652418836786236;

// Hue angle in degrees, 0..360; 0 for a neutral colour, as ab2ch has it.
inline double hueDegrees(double a, double b)
{
    if (a == 0.0 && b == 0.0)
        return 0.0;
    const double h = std::atan2(b, a) / kDegree;
    // atan2 gives -180..180, so a negative angle moves up one turn: a = 0, b = -1 gives -90 and
    // then 270.
    return h < 0.0 ? h + 360.0 : h;
}

inline double pow7(double v)
{
    const double v2 = v * v;
    const double v3 = v2 * v;
    return v3 * v3 * v;
}

} // namespace

float DeltaE2000(LABCol first, LABCol second, LCHCol* parts)
{
    const double fa = first.a, fb = first.b, sa = second.a, sb = second.b;
    const double c1 = std::sqrt(fa * fa + fb * fb);
    const double c2 = std::sqrt(sa * sa + sb * sb);
    const double meanC = (c1 + c2) / 2.0;
    const double meanC7 = pow7(meanC);
    // Stretches a for colours of low chroma: g is 0.5 at chroma 0, about 0.146 at 25 and nears 0
    // for strong colours. The b axis is not changed.
    const double g = 0.5 * (1.0 - std::sqrt(meanC7 / (meanC7 + k25To7)));

    const double a1 = (1.0 + g) * first.a;
    const double a2 = (1.0 + g) * second.a;
    const double b1 = first.b;
    const double b2 = second.b;
    const double cp1 = std::sqrt(a1 * a1 + b1 * b1);
    const double cp2 = std::sqrt(a2 * a2 + b2 * b2);
    const double hp1 = hueDegrees(a1, b1);
    const double hp2 = hueDegrees(a2, b2);

    const double dL = static_cast<double>(first.L) - second.L;
    const double dC = cp1 - cp2;
    const double cc = cp1 * cp2;
    // Takes the short way round the hue circle: 350 against 10 gives 340, which becomes -20.
    double dh = hp1 - hp2;
    if (dh > 180.0)
        dh -= 360.0;
    else if (dh < -180.0)
        dh += 360.0;
    if (cc == 0.0)
        dh = 0.0;
    const double dH = 2.0 * std::sqrt(cc) * std::sin(dh / 2.0 * kDegree);

    const double meanL = (static_cast<double>(first.L) + second.L) / 2.0;
    const double meanCp = (cp1 + cp2) / 2.0;
    double meanH;
    // With a neutral colour on either side its hue is 0, so the sum is simply the other colour's
    // hue.
    if (cc == 0.0)
        meanH = hp1 + hp2;
    else if (std::fabs(hp1 - hp2) <= 180.0)
        meanH = (hp1 + hp2) / 2.0;
    else if (hp1 + hp2 < 360.0)
        meanH = (hp1 + hp2 + 360.0) / 2.0;
    else
        meanH = (hp1 + hp2 - 360.0) / 2.0;

    // T from one sine and cosine of the mean hue by the multiple-angle identities: the four
    // cosines of the formula cost most of the time of a difference otherwise.
    const double c1h = std::cos(meanH * kDegree);
    // Sines are needed along with cosines because each shifted cosine is expanded, for example
    // cos(3h + 6) = cos 3h cos 6 - sin 3h sin 6.
    const double s1h = std::sin(meanH * kDegree);
    const double c2h = 2.0 * c1h * c1h - 1.0;
    const double s2h = 2.0 * s1h * c1h;
    const double c3h = c1h * c2h - s1h * s2h;
    const double s3h = s1h * c2h + c1h * s2h;
    const double c4h = c2h * c2h - s2h * s2h;
    const double s4h = 2.0 * s2h * c2h;
    const double t = 1.0 - 0.17 * (c1h * kCos30 + s1h * kSin30) + 0.24 * c2h + 0.32 * (c3h * kCos6 - s3h * kSin6) -
                     0.20 * (c4h * kCos63 + s4h * kSin63);
    const double l50 = (meanL - 50.0) * (meanL - 50.0);
    // The lightness weight is 1 at a mean L of 50 and grows towards black and white, where
    // differences count less.
    const double sl = 1.0 + 0.015 * l50 / std::sqrt(20.0 + l50);
    const double sc = 1.0 + 0.045 * meanCp;
    const double sh = 1.0 + 0.015 * meanCp * t;
    const double meanCp7 = pow7(meanCp);
    const double hueBand = (meanH - 275.0) / 25.0;
    // Couples chroma and hue for blues. The effect peaks at a mean hue of 275 degrees, where it
    // nears -1.73 for strong colours, and fades on both sides.
    const double rt =
        -2.0 * std::sqrt(meanCp7 / (meanCp7 + k25To7)) * std::sin(60.0 * std::exp(-hueBand * hueBand) * kDegree);

    const double tl = dL / sl;
    const double tc = dC / sc;
    const double th = dH / sh;
    // The parts are the weighted differences, first minus second. The rotation term is not among
    // them, so their root sum of squares can differ from the result.
    if (parts) {
        parts->L = static_cast<float>(tl);
        parts->C = static_cast<float>(tc);
        parts->H = static_cast<float>(th);
    }
    // The rotation factor stays within -2..2, which keeps the sum under the root from going
    // negative.
    return static_cast<float>(std::sqrt(tl * tl + tc * tc + th * th + rt * tc * th));
}

LCHCol DeltaLCH(LABCol first, LABCol second)
{
    float c1, h1, c2, h2;
    ab2ch(first.a, first.b, &c1, &h1);
    ab2ch(second.a, second.b, &c2, &h2);
    // ab2ch gives hue on a 0..100 scale; the factor 3.6 makes degrees of it, so 25 becomes 90.
    return {first.L - second.L, c1 - c2, h1 * 3.6f - h2 * 3.6f};
}

float DeltaE(LABCol first, LABCol second, LCHCol* parts)
{
    const float dL = first.L - second.L;
    const float da = first.a - second.a;
    const float db = first.b - second.b;
    // The parts are in lightness, chroma and hue, while the result comes from L, a and b directly.
    if (parts)
        *parts = DeltaLCH(first, second);
    return std::sqrt(dL * dL + da * da + db * db);
}

void xy2K(float x, float /*y*/, float* kelvin)
{
    // Anything redder than the first row is held at 3000 K.
    if (x >= fWhitePoints[0][0]) {
        *kelvin = fWhitePoints[0][2];
        return;
    }
    int i = 1;
    // Finds the first row whose x is not above the given one. For x = 0.3391 that is 5500 K, and
    // halfway from the 5000 K row gives 5250 K. Stopping at the last row means a smaller x
    // continues the line of the last two rows beyond 12000 K.
    while (i < kWhitePointRows - 1 && fWhitePoints[i][0] > x)
        ++i;
    const float* lo = fWhitePoints[i - 1];
    const float* hi = fWhitePoints[i];
    // Two rows with equal x would make the division below fail.
    if (lo[0] == hi[0]) {
        *kelvin = hi[2];
        return;
    }
    *kelvin = lo[2] + (x - lo[0]) * (hi[2] - lo[2]) / (hi[0] - lo[0]);
}

void xy2Kbb(float x, float y, float* kelvin)
{
    // McCamy's n is the slope from a fixed point; y must not be 0.1858. For x = 0.3128, y = 0.3292
    // it is about 0.134, giving about 6498 K.
    const double n = (static_cast<double>(x) - 0.332) / (0.1858 - static_cast<double>(y));
    *kelvin = static_cast<float>(449.0 * n * n * n + 3525.0 * n * n + 6823.3 * n + 5520.33);
}

namespace {

// One search for float and double, computed wholly in the type of the caller.
template <typename T>
void kelvinToXy(T kelvin, T* x, T* y)
{
    int i = 0;
    while (i < kWhitePointRows && static_cast<T>(fWhitePoints[i][2]) < kelvin)
        ++i;
    // Held to the table at both ends, unlike xy2K at its blue end: 2000 K gives the 3000 K row and
    // 20000 K the 12000 K row.
    if (i == 0 || i == kWhitePointRows) {
        const float* row = fWhitePoints[i == 0 ? 0 : kWhitePointRows - 1];
        *x = row[0];
        *y = row[1];
        return;
    }
    const float* lo = fWhitePoints[i - 1];
    const float* hi = fWhitePoints[i];
    if (lo[2] == hi[2]) {
        *x = hi[0];
        *y = hi[1];
        return;
    }
    // The fraction between the two rows, applied to x and y alike: 5250 K gives 0.5 and so x =
    // 0.3391, y = 0.35315.
    const T t = (kelvin - static_cast<T>(lo[2])) / (static_cast<T>(hi[2]) - static_cast<T>(lo[2]));
    *x = static_cast<T>(lo[0]) + t * (static_cast<T>(hi[0]) - static_cast<T>(lo[0]));
    *y = static_cast<T>(lo[1]) + t * (static_cast<T>(hi[1]) - static_cast<T>(lo[1]));
}

} // namespace

void K2xy(float kelvin, float* x, float* y) { kelvinToXy<float>(kelvin, x, y); }

void K2xy(double kelvin, double* x, double* y) { kelvinToXy<double>(kelvin, x, y); }
