// Spherical-harmonic tables (normalised associated Legendre values, multiple-angle sines and
// cosines) and rotation matrices about the y axis, tabulated in "Cache/dmat.out" and
// "Cache/dphongmat.out" and computed by formula where the tables end.
#include <algorithm>
#include <array>
#include <mutex>
#include <cmath>
#include <numbers>
#include <cstdio>

#include "foundation/atomicFile.h"
#include "qor_2D/Bitmap.h"
#include "qor_3D/SHRMManagerBase.h"
#include "qor_3D/shrmText.h"

namespace {
// Getdlmm looks up factorials up to 2l, so this bound admits orders up to 512.
constexpr int kMaxFactorial = 1024;

// ln(n!) for n up to kMaxFactorial, by the recursion ln(n!) = ln((n-1)!) + ln(n).
const std::array<double, kMaxFactorial + 1>& logFactorials()
{
    // A function-local static is filled once, on first use, and the language makes that safe when
    // several threads arrive together.
    static const std::array<double, kMaxFactorial + 1> table = [] {
        std::array<double, kMaxFactorial + 1> t{};
        t[0] = 0.0;
        for (int n = 1; n <= kMaxFactorial; ++n)
            t[n] = t[n - 1] + std::log(double(n));
        return t;
    }();
    return table;
}

// Needs 0 <= k <= n <= kMaxFactorial, which is not checked here; the range test at the top of
// Getdlmm ensures it. Logarithms keep large binomials from overflowing.
double logBinomial(int n, int k)
{
    const auto& lf = logFactorials();
    return lf[n] - lf[k] - lf[n - k];
}

// The Jacobi polynomial P_n^(a,b)(x) by its three-term recurrence, a, b >= 0.
double jacobi(int n, int a, int b, double x)
{
    double p0 = 1.0;
    if (n == 0)
        return p0;
    // With a = b = 0 this is 1 + 2(x - 1)/2 = x, the first Legendre polynomial.
    double p1 = (a + 1) + (a + b + 2) * (x - 1.0) / 2.0;
    // For k = 2 and a = b = 0, s is 4, c1 is 16, c2 is 24x and c3 is 8, giving (24x * x - 8)/16 =
    // (3x^2 - 1)/2. The divisor c1 stays positive because s is at least 4 from k = 2 on.
    for (int k = 2; k <= n; ++k) {
        double s = 2.0 * k + a + b;
        double c1 = 2.0 * k * (k + a + b) * (s - 2.0);
        double c2 = (s - 1.0) * (s * (s - 2.0) * x + double(a) * a - double(b) * b);
        double c3 = 2.0 * (k + a - 1.0) * (k + b - 1.0) * s;
        double p2 = (c2 * p1 - c3 * p0) / c1;
        p0 = p1;
        p1 = p2;
    }
    return p1;
}
} // namespace

double DMatrix::Getdlmm(int l, int m, int mp, double beta)
{
    // Indices outside the order give 0 instead of an error, and the last test keeps the factorial
    // lookups inside their table.
    if (l < 0 || std::abs(m) > l || std::abs(mp) > l || 2 * l > kMaxFactorial)
        return 0.0;
    // d(l)(m, m') through the Jacobi polynomial of order k, the smallest of l +- m and l +- m',
    // whose exponents a and b are never negative: no alternating factorial sum, no overflow.
    int k = std::min(std::min(l + m, l - m), std::min(l + mp, l - mp));
    // Whichever term is smallest fixes the sign of m - m', so a comes out non-negative in each
    // branch. An odd lambda flips the sign of the result. For l = 1, m = 1, m' = 0, k is 0 and the
    // last branch gives a = 1, lambda = 1, b = 1, hence -sqrt(2) sin(beta/2) cos(beta/2) =
    // -sin(beta)/sqrt(2).
    int a, lambda;
    if (k == l + mp) {
        a = m - mp;
        lambda = m - mp;
    } else if (k == l - mp) {
        a = mp - m;
        lambda = 0;
    } else if (k == l + m) {
        a = mp - m;
        lambda = 0;
    } else {
        a = m - mp;
        lambda = m - mp;
    }
    int b = 2 * l - 2 * k - a;
    double s = std::sin(beta / 2.0);
    double c = std::cos(beta / 2.0);
    double prefactor = std::exp(0.5 * (logBinomial(2 * l - k, k + a) - logBinomial(k + b, b)));
    // At beta = 0 the sine is 0, and pow(0, 0) is 1: elements with a = 0 survive and the others
    // vanish, which leaves the identity matrix.
    double value = prefactor * std::pow(s, a) * std::pow(c, b) * jacobi(k, a, b, std::cos(beta));
    return (lambda & 1) ? -value : value;
}

double DMatrix::GetDlmm(int l, int m, int mp, double beta)
{
    // Index 0 counts as a cosine function, so m = 0 with a negative m' also gives 0.
    if ((m >= 0) != (mp >= 0))
        return 0.0;
    int a = std::abs(mp);
    int b = std::abs(m);
    // The real element combines the complex elements for +|m'| and -|m'|. For l = 1, m = m' = 1
    // these are (1 + cos(beta))/2 and (1 - cos(beta))/2; half their difference is cos(beta)/2, and
    // the two factors of -sqrt(2) below make it cos(beta).
    double d1 = Getdlmm(l, a, b, beta);
    double d2 = Getdlmm(l, b, -a, beta);
    double sign = (m & 1) ? -1.0 : 1.0;
    double value = m >= 0 ? (d1 + sign * d2) / 2.0 : (d1 - sign * d2) / 2.0;
    // Negative zero also passes this test, so it leaves as plain zero.
    if (value == 0.0)
        return 0.0;
    auto c = [](int k) { return k == 0 ? 1.0 : ((k & 1) ? -std::sqrt(2.0) : std::sqrt(2.0)); };
    return value * c(std::abs(m)) * c(std::abs(mp));
}

namespace {
bool writeTable(int order, int samples, const std::string& path, bool radial)
{
    if (path.empty())
        return false;
    // Written aside and renamed into place, so that a reader never meets half a table.
    return writeFileAtomically(path, [&](FILE* f) {
        for (int l = 0; l <= order; ++l) {
            for (int s = 0; s < samples; ++s) {
                // Row s stands for the fraction s / samples of a half turn, the same fraction Dval
                // looks up. The angle pi itself has no row: with 100 samples the last is 0.99 pi.
                double beta = s * std::numbers::pi / samples;
                std::fprintf(f, "%d   %d ", l, s);
                if (radial) {
                    // The order of these loops is the file format: readRotationTable reads the
                    // elements in the same order and must change with it. Six decimals are kept,
                    // so tabulated elements are coarser than those computed by formula.
                    for (int k = 0; k <= l; ++k)
                        std::fprintf(f, "%9.6f ", DMatrix::GetDlmm(l, k, 0, beta));
                } else {
                    for (int m = -l; m <= l; ++m)
                        for (int mp = -l; mp <= l; ++mp)
                            std::fprintf(f, "%9.6f ", DMatrix::GetDlmm(l, m, mp, beta));
                }
                std::fprintf(f, "\n");
            }
        }
        return true;
    });
}
} // namespace

bool DMatrix::MakeDMatrix(int order, int samples, const std::string& path)
{
    return writeTable(order, samples, path, false);
}

bool DMatrix::MakeRadialDMatrix(int order, int samples, const std::string& path)
{
    return writeTable(order, samples, path, true);
}

void Polar2Cartesian(float elevation, float azimuth, float& x, float& y, float& z)
{
    x = float(std::cos(elevation) * std::cos(azimuth));
    y = float(std::sin(elevation));
    z = float(std::cos(elevation) * std::sin(azimuth));
}

void ProjectVectorPlane(const float* v, const float* n, float* out)
{
    // The result lies in the plane only if n has unit length. The dot product is taken before
    // anything is written, so out may be the same array as v.
    float dot = v[0] * n[0] + v[1] * n[1] + v[2] * n[2];
    for (int i = 0; i < 3; ++i)
        out[i] = v[i] - dot * n[i];
}

void SHRMManagerBase::InitLegendre(int order, int samples)
{
    order = std::max(order, 0);
    samples = std::max(samples, 1);
    m_nLegendreOrderMax = order;
    m_nLegendreSamples = samples;
    const int n = samples;
    const int stride = order + 1;
    // Laid out as [l][m][sample] in a full square; cells with m > l are never filled and stay 0.
    m_legendre.assign(size_t(stride) * stride * n, 0.0);
    m_sinTheta.assign(n, 0.0);
    m_sinPhi.assign(n, 0.0);
    m_cosPhi.assign(n, 0.0);
    // Holds a cosine and sine pair for each m from -order to order, sample by sample.
    m_multiAngle.assign(size_t(2) * (2 * order + 1) * n, 0.0);
    auto at = [&](int l, int m, int i) -> double& { return m_legendre[(size_t(l) * stride + m) * n + i]; };
    // The recurrence's factors depend on l and m only: worked out once, not per sample.
    std::vector<double> start(stride), step(stride), ca(size_t(stride) * stride), cb(size_t(stride) * stride);
    for (int m = 0; m <= order; ++m) {
        // The diagonal value is start[m] times m factors of step[m] * sin(theta). For m = 1 at 90
        // degrees that is 0.4886 * -0.7071 = -0.3455; the negative step makes the sign alternate
        // with m.
        start[m] = std::sqrt((2.0 * m + 1.0) / (4.0 * std::numbers::pi));
        step[m] = m > 0 ? -std::sqrt((2.0 * m - 1.0) / (2.0 * m)) : 0.0;
        // The recurrence needs the two orders below l, so it begins at m + 2; the orders m and m +
        // 1 are seeded directly in the sample loop.
        for (int l = m + 2; l <= order; ++l) {
            double lm = l - m, lpm = l + m;
            ca[size_t(l) * stride + m] = std::sqrt((2.0 * l - 1.0) * (2.0 * l + 1.0) * lm / lpm);
            cb[size_t(l) * stride + m] =
                std::sqrt((lpm - 1.0) * (lm - 1.0) * (2.0 * l + 1.0) / (2.0 * l - 3.0) * lm / lpm);
        }
    }
    for (int i = 0; i < n; ++i) {
        // The samples cover 0 up to but not including pi; with 100 of them the step is 1.8 degrees
        // and sample 50 is the equator.
        double theta = i * std::numbers::pi / n;
        double ct = std::cos(theta), st = std::sin(theta);
        m_sinTheta[i] = st;
        for (int m = 0; m <= order; ++m) {
            double pmm = start[m];
            for (int k = 1; k <= m; ++k)
                pmm *= step[k] * st;
            at(m, m, i) = pmm;
            // The highest m has no next order, and without this test the write would run past the
            // last row. For m = 0 it gives 0.2821 * sqrt(3) * cos(theta) = 0.4886 cos(theta).
            if (m < order)
                at(m + 1, m, i) = pmm * ct * std::sqrt(2.0 * m + 3.0);
            for (int l = m + 2; l <= order; ++l) {
                double lm = l - m;
                double a = ct * ca[size_t(l) * stride + m] * at(l - 1, m, i);
                double b = cb[size_t(l) * stride + m] * at(l - 2, m, i);
                at(l, m, i) = (a - b) / lm;
            }
        }
    }
    for (int j = 0; j < n; ++j) {
        // The azimuth spans a full turn over the same number of samples, so its step is twice that
        // of theta.
        double phi = 2.0 * std::numbers::pi * j / n;
        m_sinPhi[j] = std::sin(phi);
        m_cosPhi[j] = std::cos(phi);
        for (int m = -order; m <= order; ++m) {
            size_t index = 2 * (size_t(2 * order + 1) * j + order + m);
            m_multiAngle[index] = std::cos(m * phi);
            m_multiAngle[index + 1] = std::sin(m * phi);
        }
    }
}

// m_bRadialLobe must be set before this call: it picks the table loaded here, and Dval reads the
// same flag to pick the table it looks in.
bool SHRMManagerBase::InitTables(bool loadRotation)
{
    if (loadRotation && m_bRadialLobe) {
        // A radial lobe rotates with the radial table alone: the full one, which a first run
        // would have to compute, is not needed.
        m_nPhongDOrder = 100;
        m_nPhongDSamples = 100;
        loadTable(m_folders.find("Cache/dphongmat.out"), m_nPhongDOrder, m_nPhongDSamples, true);
    } else if (loadRotation) {
        LoadDMatrix();
    }
    // A light order below 100 still gets tables up to order 100, a higher one enlarges them. The
    // sample count stays at 100.
    InitLegendre(std::max(100, m_nLightOrder), 100);
    return true;
}

namespace {
// The sample position of a fraction in a table of n rows: the row, clamped to the last one (a
// fraction just below 1 would otherwise round to one past the end), and the remainder.
int rowOf(double fraction, int n, double& remainder)
{
    double x = n * fraction;
    // The small nudge absorbs rounding: 0.29 * 100 comes out just under 29 and would otherwise
    // fall into row 28. The remainder is then a tiny negative number, which the callers treat as
    // exactly on the row.
    int i = int(std::floor(x + 1e-5));
    i = std::clamp(i, 0, n - 1);
    remainder = x - i;
    return i;
}
} // namespace

double SHRMManagerBase::plmvalreal(int l, int m, double fraction) const
{
    int am = std::abs(m);
    // Written as a negated range so that a NaN fraction is refused too.
    if (l < 0 || l > m_nLegendreOrderMax || am > l || !(fraction >= 0.0 && fraction < 1.0) || m_legendre.empty())
        return 0.0;
    const int n = m_nLegendreSamples;
    double r;
    int i = rowOf(fraction, n, r);
    double value;
    // Theta does not wrap and pi is not tabulated, so the last row is held flat: with 100 samples,
    // 0.995 gives the value of row 99.
    if (std::fabs(r) < 1e-4 || i == n - 1)
        value = legendreAt(l, am, i);
    else
        value = (1.0 - r) * legendreAt(l, am, i) + r * legendreAt(l, am, i + 1);
    // The table holds the complex normalisation; the real functions with m other than 0 carry an
    // extra sqrt(2).
    return m == 0 ? value : value * std::sqrt(2.0);
}

double SHRMManagerBase::expreal(int m, double fraction) const
{
    if (!(fraction >= 0.0 && fraction < 1.0))
        return 0.0;
    const int n = m_nLegendreSamples;
    int am = std::abs(m);
    // Without a table, or above its order, the angle functions are computed exactly, so this works
    // even before InitLegendre.
    if (m_multiAngle.empty() || am > m_nLegendreOrderMax) {
        double phi = 2.0 * std::numbers::pi * fraction;
        return m >= 0 ? std::cos(am * phi) : std::sin(am * phi);
    }
    auto value = [&](int j) {
        // The sign of m only chooses between cosine and sine. The index uses |m|, so just the
        // non-negative half of the pairs is read here.
        size_t index = 2 * (size_t(2 * m_nLegendreOrderMax + 1) * j + m_nLegendreOrderMax + am);
        return m >= 0 ? m_multiAngle[index] : m_multiAngle[index + 1];
    };
    double r;
    int i = rowOf(fraction, n, r);
    if (std::fabs(r) < 1e-4)
        return value(i);
    // Azimuth wraps, unlike theta: with 100 samples, 0.995 mixes rows 99 and 0 half and half.
    return (1.0 - r) * value(i) + r * value(i + 1 == n ? 0 : i + 1);
}

double SHRMManagerBase::Yreal(int l, int m, double thetaFraction, double phiFraction) const
{
    // Both fractions must lie in [0, 1), theta as a part of pi and phi as a part of 2 pi; outside
    // that the product is 0.
    return plmvalreal(l, m, thetaFraction) * expreal(m, phiFraction);
}

double SHRMManagerBase::Dval(int l, int m, int mp, double fraction) const
{
    if (l < 0 || l > 100 || !(fraction >= 0.0 && fraction < 1.0))
        return 0.0;
    // Rows are taken without interpolation; a fraction just below 1 takes the last row.
    if (m_bRadialLobe) {
        // The radial table has only the m' = 0 column, so mp plays no part in this branch and a
        // negative m gives 0.
        if (m < 0 || m > l || m_dphongmat.empty())
            return 0.0;
        int s = std::clamp(int(std::floor(m_nPhongDSamples * (fraction + 1e-5))), 0, m_nPhongDSamples - 1);
        return m_dphongmat[(size_t(l) * (m_nPhongDOrder + 1) + m) * m_nPhongDSamples + s];
    }
    if (std::abs(m) > l || std::abs(mp) > l)
        return 0.0;
    // Orders above the full table are computed at the exact fraction, while tabulated ones use the
    // row at or below it.
    if (l > m_nDOrder || m_dmat.empty())
        return DMatrix::GetDlmm(l, m, mp, std::numbers::pi * fraction);
    int s = std::clamp(int(std::floor(m_nDSamples * (fraction + 1e-5))), 0, m_nDSamples - 1);
    const int side = 2 * m_nDOrder + 1;
    // Both indices are shifted by the table's order to become non-negative. With order 20 and 100
    // samples, l = 1 and m = m' = 0 land at ((41 + 20) * 41 + 20) * 100 + s = 252100 + s.
    return m_dmat[((size_t(l) * side + m + m_nDOrder) * side + mp + m_nDOrder) * m_nDSamples + s];
}

bool SHRMManagerBase::readRotationTable(std::string text, int order, int samples, bool radial,
                                        std::vector<double>& table)
{
    const int side = 2 * order + 1;
    // Each order gets the room of the largest one, so cells beyond its own range stay 0. For order
    // 20 and 100 samples the full table holds 21 * 41 * 41 * 100 = 3530100 values.
    table.assign(radial ? size_t(order + 1) * (order + 1) * samples : size_t(order + 1) * side * side * samples, 0.0);
    SHRMTextReader reader(std::move(text));
    for (int l = 0; l <= order; ++l) {
        for (int s = 0; s < samples; ++s) {
            int fileL, fileS;
            // Checking the numbers at the head of each line catches a file made for other sizes.
            // On failure the table may be partly filled, so its contents count only after a true
            // result.
            if (!reader.readInt(fileL) || !reader.readInt(fileS) || fileL != l || fileS != s)
                return false;
            if (radial) {
                for (int k = 0; k <= l; ++k)
                    if (!reader.readDouble(table[(size_t(l) * (order + 1) + k) * samples + s]))
                        return false;
            } else {
                for (int m = -l; m <= l; ++m)
                    for (int mp = -l; mp <= l; ++mp)
                        if (!reader.readDouble(
                                table[((size_t(l) * side + m + order) * side + mp + order) * samples + s]))
                            return false;
            }
        }
    }
    return true;
}

namespace {
// The last table of each kind read, with its text: every build of a session reads the same
// tables again, and parsing them costs more than the build of a radial map.
struct ReadTable {
    // The whole text is kept as the key: a file that changes on disk no longer matches and is
    // parsed again.
    std::string text;
    int order = 0, samples = 0;
    std::vector<double> table;
};
// The two slots are shared by all managers, so their contents are read and replaced only under
// this lock.
std::mutex gReadTablesMutex;
ReadTable gReadTables[2];
} // namespace

bool SHRMManagerBase::loadTable(const std::string& path, int order, int samples, bool radial)
{
    std::string text;
    if (path.empty() || !SHRMTextReader::readFile(path, text))
        return false;
    std::vector<double>& target = radial ? m_dphongmat : m_dmat;
    ReadTable& cached = gReadTables[radial ? 1 : 0];
    {
        std::lock_guard<std::mutex> lock(gReadTablesMutex);
        if (cached.order == order && cached.samples == samples && !cached.table.empty() && cached.text == text) {
            target = cached.table;
            return true;
        }
    }
    // Parsing runs outside the lock so that other threads need not wait. The reader gets a copy of
    // the text because the original is moved into the cache afterwards.
    if (!readRotationTable(text, order, samples, radial, target))
        return false;
    std::lock_guard<std::mutex> lock(gReadTablesMutex);
    // Stored only after a complete parse, so the cache never holds half a table.
    cached = ReadTable{std::move(text), order, samples, target};
    return true;
}

bool SHRMManagerBase::LoadDMatrix()
{
    // These sizes must match the file, whose line heads are checked against them, and Dval indexes
    // with the same members.
    m_nDOrder = 20;
    m_nDSamples = 100;
    const int side = 2 * m_nDOrder + 1;
    m_dmat.assign(size_t(m_nDOrder + 1) * side * side * m_nDSamples, 0.0);
    std::string path = m_folders.find("Cache/dmat.out");
    // The first run computes the table, 12341 elements for each of the 100 angles, and writes it
    // for later runs. The path is then looked up again; if it is still empty, loadTable refuses
    // it.
    if (path.empty()) {
        DMatrix::MakeDMatrix(m_nDOrder, m_nDSamples, m_folders.writePath("Cache/dmat.out"));
        path = m_folders.find("Cache/dmat.out");
    }
    // A failure here returns before the radial table is touched.
    if (!loadTable(path, m_nDOrder, m_nDSamples, false))
        return false;
    m_nPhongDOrder = 100;
    m_nPhongDSamples = 100;
    m_dphongmat.assign(size_t(m_nPhongDOrder + 1) * (m_nPhongDOrder + 1) * m_nPhongDSamples, 0.0);
    // Unlike the full table, a missing radial one is not computed here; the call just returns
    // false.
    return loadTable(m_folders.find("Cache/dphongmat.out"), m_nPhongDOrder, m_nPhongDSamples, true);
}
