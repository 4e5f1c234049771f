// BRDF tables (loaded from table images, recentred about the reflection vector, or generated as
// a Phong lobe), radial lobes, their spherical-harmonic coefficients and the energy analysis.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <cstdio>
#include <memory>

#include "qor_2D/Bitmap.h"
#include "qor_2D/PixelAccess.h"
#include "qor_2D/TIFFInput.h"
#include "qor_2D/TIFFOutput.h"
#include "qor_3D/SHRMManagerBase.h"
#include "qor_3D/shrmText.h"

namespace {

float dot3(const float* a, const float* b)
{
    // Products of unit vectors in 32-bit floats can pass 1 in magnitude: acos takes them clamped.
    return std::clamp(a[0] * b[0] + a[1] * b[1] + a[2] * b[2], -1.0f, 1.0f);
}

// A vector no longer than 1e-5 is left as it is, so a vanished projection does not turn into NaN.
void normalise(float* v)
{
    float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 1e-5f)
        for (int i = 0; i < 3; ++i)
            v[i] /= length;
}

// The clamp puts a position equal to the size into the last cell: 32.0 of 32 gives 31. The size
// must be at least 1.
int cellIndex(double position, int size) { return std::clamp(int(std::floor(position)), 0, size - 1); }
} // namespace

// Columns vary fastest, then rows, depth and channel. In a table of depth 2, 3 rows and 4 columns,
// cell (1, 0, 2, 3) is ((1 * 2 + 0) * 3 + 2) * 4 + 3 = 35. Indices are not checked here.
double& SHRMManagerBase::brdfCell(int channel, int d, int r, int k)
{
    return m_brdf[((size_t(channel) * m_nBRDFDepth + d) * m_nBRDFRows + r) * m_nBRDFCols + k];
}

// Answers 0 for an index out of range and also when the stored size no longer fits the current
// orders, so a change of order without a new allocation cannot read a wrong cell.
double SHRMManagerBase::brdfCoeff(int channel, int l, int p, int q) const
{
    const int L = m_nLightOrder, P = m_nPOrder;
    if (channel < 0 || channel > 2 || l < 0 || l > L || p < 0 || p > P || q < 0 || q > P ||
        m_brdfCoeffs.size() != size_t(3) * (L + 1) * (P + 1) * (P + 1))
        return 0.0;
    return m_brdfCoeffs[((size_t(channel) * (L + 1) + l) * (P + 1) + p) * (P + 1) + q];
}

// Clears all three channels at once. The (p, q) part is stored as a full square although
// FindBRDFCoeffs fills only q <= p; the rest stays 0.
void SHRMManagerBase::AllocBRDFCoeffs()
{
    m_brdfCoeffs.assign(size_t(3) * (m_nLightOrder + 1) * (m_nPOrder + 1) * (m_nPOrder + 1), 0.0);
}

// Keeps its own copy, made before the old profile is deleted; null removes the profile.
void SHRMManagerBase::Set1BRDF(const Bitmap* profile) { m_profile.reset(profile ? new Bitmap(*profile) : nullptr); }

// For "table.tif" the depth is read from "table.depth.txt". Without that file the depth is 8; a
// file that does not start with a readable integer gives 0, a slice count that readBRDFImage
// refuses.
int SHRMManagerBase::readDepth(const std::string& path)
{
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos)
        return 8;
    std::string text;
    if (!SHRMTextReader::readFile(path.substr(0, dot) + ".depth.txt", text))
        return 8;
    SHRMTextReader reader(std::move(text));
    int depth;
    return reader.readInt(depth) ? depth : 0;
}

// The image holds the depth slices stacked vertically, each `rows` high. A normal table is
// allocated at twice the size on each side, but only the lower half of its depths and rows is
// filled from the image. Each failure returns before the members change, so the previous table
// survives.
bool SHRMManagerBase::readBRDFImage(const std::string& path, bool normal)
{
    TIFFInput input(path);
    std::unique_ptr<Bitmap> image(input.newBitmapRaw(0));
    if (!image || image->getWidth() <= 0 || image->getHeight() <= 0) {
        std::fprintf(stderr, "cannot read input file\n");
        return false;
    }
    const int width = image->getWidth(), height = image->getHeight(), slices = m_nFileDepth;
    // The depth comes from a file beside the table: it must cut the image into whole slices,
    // and no side of the table may pass the limit.
    if (slices <= 0 || height % slices != 0)
        return false;
    const int rows = height / slices;
    // Doubled in 64 bits, so that a huge image cannot overflow before the limit is tested.
    const int64_t D = normal ? 2 * int64_t(slices) : slices, R = normal ? 2 * int64_t(rows) : rows,
                  C = normal ? 2 * int64_t(width) : width;
    if (D > kMaxBRDFSide || R > kMaxBRDFSide || C > kMaxBRDFSide)
        return false;
    m_nBRDFDepth = int(D);
    m_nBRDFRows = int(R);
    m_nBRDFCols = int(C);
    // Cells that no pixel reaches keep this 0.
    m_brdf.assign(size_t(3) * D * R * C, 0.0);
    PixelAccessNearestNeighbor reader(*image, 0);
    reader.setNSamplesToUse(3);
    // An image with fewer than three samples repeats its last one: a grey table fills all three
    // channels alike.
    const int lanes = std::max(1, std::min(3, reader.samplesToUse()));
    const double scale = image->getIsFloat() ? 1.0 : 1.0 / 65535.0;
    FloatPixel pixel;
    for (int d = 0; d < slices; ++d) {
        for (int r = 0; r < rows; ++r) {
            for (int k = 0; k < C; ++k) {
                // With a width of 4, columns 4 to 7 read pixels 3, 2, 1, 0.
                int x = k < width ? k : 2 * width - 1 - k; // a normal table's azimuth is mirrored
                if (!reader.getPixelAt(x, d * rows + r, pixel))
                    continue;
                for (int c = 0; c < 3; ++c)
                    brdfCell(c, d, r, k) = pixel.values[std::min(c, lanes - 1)] * scale;
            }
        }
    }
    return true;
}

bool SHRMManagerBase::Load3DBRDFReflection(const std::string& path) { return readBRDFImage(path, false); }

bool SHRMManagerBase::Load3DBRDFNormal(const std::string& path)
{
    if (!readBRDFImage(path, true))
        return false;
    RecenterBRDF();
    return true;
}

// Resamples the table by nearest cell. Each target cell becomes two directions, a from its row and
// b from its depth. The angles of b and a to the half vector h between a and the up axis pick the
// source depth and row, and the angle between their projections picks the source column.
void SHRMManagerBase::RecenterBRDF()
{
    const int D = m_nBRDFDepth, R = m_nBRDFRows, C = m_nBRDFCols;
    // A single column has no half to compute, and going on would replace the table with zeros.
    if (C < 2)
        return;
    // A source cell can lie anywhere in the table, so working in place would read cells already
    // replaced.
    std::vector<double> recentred(m_brdf.size(), 0.0);
    auto at = [&](std::vector<double>& table, int c, int d, int r, int k) -> double& {
        return table[((size_t(c) * D + d) * R + r) * C + k];
    };
    const float up[3] = {0.0f, 1.0f, 0.0f};
    for (int d = 0; d < D; ++d) {
        for (int r = 0; r < R; ++r) {
            for (int k = 0; k < C / 2; ++k) {
                int sd, sr, sk;
                // At depth 0 both angles are taken as half the row's angle. With D = R = 16, row 8
                // gives theta = pi/4 and source cell 4 in both. The azimuth stays just below pi,
                // so 32 columns give column 15 and not 16.
                if (d == 0) {
                    double theta = r * std::numbers::pi / (2 * R);
                    sd = cellIndex(D * theta / std::numbers::pi, D);
                    sr = cellIndex(R * theta / std::numbers::pi, R);
                    sk = cellIndex(C * (std::numbers::pi - 0.0001) / (2 * std::numbers::pi), C);
                } else {
                    float a[3], b[3], h[3], ap[3], bp[3];
                    // The azimuths are k steps to either side of 0, so a and b lie 2 * pi * k / C
                    // apart, the same scale by which gamma is turned into a column below.
                    Polar2Cartesian(float(std::numbers::pi / 2 - r * std::numbers::pi / R),
                                    float(-k * std::numbers::pi / C), a[0], a[1], a[2]);
                    Polar2Cartesian(float(std::numbers::pi / 2 - d * std::numbers::pi / D),
                                    float(k * std::numbers::pi / C), b[0], b[1], b[2]);
                    for (int i = 0; i < 3; ++i)
                        h[i] = a[i] + up[i];
                    normalise(h);
                    float alpha = std::acos(dot3(h, b)), beta = std::acos(dot3(h, a));
                    // An angle of exactly pi wraps to cell 0; without this, cellIndex would clamp
                    // it to the last cell.
                    if (alpha >= float(std::numbers::pi))
                        alpha -= float(std::numbers::pi);
                    if (beta >= float(std::numbers::pi))
                        beta -= float(std::numbers::pi);
                    ProjectVectorPlane(a, h, ap);
                    ProjectVectorPlane(b, h, bp);
                    normalise(ap);
                    normalise(bp);
                    // If a projection vanishes, the dot product is 0 and gamma becomes pi/2, a
                    // quarter of the way through the columns.
                    float gamma = std::acos(dot3(bp, ap));
                    sd = cellIndex(D * alpha / std::numbers::pi, D);
                    sr = cellIndex(R * beta / std::numbers::pi, R);
                    sk = cellIndex(C * gamma / (2 * std::numbers::pi), C);
                }
                for (int c = 0; c < 3; ++c)
                    at(recentred, c, d, r, k) = at(m_brdf, c, sd, sr, sk);
            }
            // The second half of the azimuth mirrors the first: with 32 columns, column 0 is
            // copied to 31 and column 15 to 16.
            for (int k = 0; k < C / 2; ++k)
                for (int c = 0; c < 3; ++c)
                    at(recentred, c, d, r, C - 1 - k) = at(recentred, c, d, r, k);
        }
    }
    m_brdf = std::move(recentred);
}

// Fills the table with the lobe (n + 1) / (2 pi) * cos^n, whose integral over the hemisphere is 1.
// The value depends on depth only, which runs from 0 to just under pi/2, so rows and columns are
// constant.
void SHRMManagerBase::CreatePhongBRDF(int exponent)
{
    m_nBRDFDepth = std::max(1, m_nMaxTheta);
    m_nBRDFRows = m_nBRDFCols = 32;
    m_brdf.assign(size_t(3) * m_nBRDFDepth * 32 * 32, 0.0);
    for (int d = 0; d < m_nBRDFDepth; ++d) {
        double value = std::pow(std::cos(d * (std::numbers::pi / 2) / m_nBRDFDepth), exponent) * (exponent + 1) /
                       (2 * std::numbers::pi);
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 32; ++r)
                for (int k = 0; k < 32; ++k)
                    brdfCell(c, d, r, k) = value;
    }
}

// Uses the layout readBRDFImage expects, slices stacked vertically, and float samples, which that
// reader takes unscaled. The slice count is not part of the image data, so reading it back needs
// the same depth supplied separately.
bool SHRMManagerBase::WriteBRDF(const std::string& path) const
{
    const int D = m_nBRDFDepth, R = m_nBRDFRows, C = m_nBRDFCols;
    if (path.empty() || m_brdf.size() != size_t(3) * D * R * C || D * R <= 0 || C <= 0)
        return false;
    Bitmap image;
    image.setData(C, D * R, 3, 32, nullptr, true);
    image.setColorType(Bitmap::kColorRGB);
    image.setChannelCount(3);
    for (int d = 0; d < D; ++d)
        for (int r = 0; r < R; ++r) {
            float* row = reinterpret_cast<float*>(image.getData() + size_t(d * R + r) * image.getRowBytes());
            for (int k = 0; k < C; ++k)
                for (int c = 0; c < 3; ++c)
                    row[3 * k + c] = float(m_brdf[((size_t(c) * D + d) * R + r) * C + k]);
        }
    return TIFFOutput(path).writeBitmapToFile(image, 1, 72.0f, false);
}

// Integrates the squared table over both polar angles and the azimuth. A radial lobe with lobe
// coefficients keeps energy 0, which DoAnalysisBRDF replaces with its floor.
void SHRMManagerBase::CalcBRDFEnergy()
{
    for (double& energy : m_dBRDFEnergy)
        energy = 0.0;
    if (m_bRadialLobe && m_bLobeCoefficients)
        return;
    const int D = m_nBRDFDepth, R = m_nBRDFRows, C = m_nBRDFCols;
    if (m_brdf.size() != size_t(3) * D * R * C || m_brdf.empty())
        return;
    // The longest side sets the sampling of each axis, so no cell is skipped; the cost grows with
    // the cube of M.
    const int M = std::max(std::max(m_nLegendreSamples, D), std::max(R, C));
    const double step = (std::numbers::pi / M) * (std::numbers::pi / M) * (2 * std::numbers::pi / M);
    for (int ia = 0; ia < M; ++ia) {
        double a = double(ia) / M;
        // The small offset keeps a quotient that rounds just below a whole number from falling
        // into the previous cell.
        int d = cellIndex((a + 1e-5) * D, D);
        for (int ib = 0; ib < M; ++ib) {
            double b = double(ib) / M;
            int r = cellIndex((b + 1e-5) * R, R);
            // The sines are the area elements of the two polar angles. A table of all ones comes
            // to about 2 * 2 * 2 pi = 8 pi.
            double weight = std::sin(std::numbers::pi * b) * std::sin(std::numbers::pi * a) * step;
            for (int ic = 0; ic < M; ++ic) {
                int k = cellIndex((double(ic) / M + 1e-5) * C, C);
                for (int c = 0; c < 3; ++c) {
                    double value = m_brdf[((size_t(c) * D + d) * R + r) * C + k];
                    m_dBRDFEnergy[c] += weight * value * value;
                }
            }
        }
    }
}

// Projects one channel in three stages, each integrating one axis away: the table becomes A(a, b,
// q), then B(a, p, q), then the coefficients (l, p, q). Splitting the sum this way avoids a full
// triple integral per coefficient. m_cosPhi and m_sinTheta must already hold m_nLegendreSamples
// entries.
void SHRMManagerBase::FindBRDFCoeffs(int channel)
{
    if (m_bRadialLobe && m_bLobeCoefficients) {
        if (m_bPhong)
            FindPhongBRDFCoeffs(channel);
        else
            Find1DBRDFCoeffs(channel);
        return;
    }
    const int D = m_nBRDFDepth, R = m_nBRDFRows, C = m_nBRDFCols, n = m_nLegendreSamples;
    const int L = m_nLightOrder, P = m_nPOrder;
    if (n <= 0 || channel < 0 || channel > 2 || m_brdf.size() != size_t(3) * D * R * C || m_brdf.empty())
        return;
    // Allocates only when the size is wrong, because allocation clears the results of the channels
    // already done.
    if (m_brdfCoeffs.size() != size_t(3) * (L + 1) * (P + 1) * (P + 1))
        AllocBRDFCoeffs();
    const int M = std::max(std::max(D, n), std::max(R, C));
    // One step per depth sample in the first stage and P + 1 in each of the other two: M = 64 and
    // P = 8 make 82. The count must follow the progressInc calls below.
    progressLen(M + 2 * P + 2);
    auto row = [&](int i, int size) { return cellIndex((double(i) / M + 1e-5) * size, size); };
    const double* table = &m_brdf[size_t(channel) * D * R * C];
    // Azimuth stage: one cosine transform per (a, b) pair.
    std::vector<double> A(size_t(n) * n * (P + 1), 0.0);
    for (int ia = 0; ia < M; ++ia) {
        int na = row(ia, n), d = row(ia, D);
        for (int ib = 0; ib < M; ++ib) {
            int nb = row(ib, n), r = row(ib, R);
            for (int q = 0; q <= P; ++q) {
                double sum = 0.0;
                // The cosine of q times the angle comes from the same one-turn table, with the
                // index multiplied by q and wrapped: for n = 64, index 20 and q = 5 give 100 % 64
                // = 36.
                for (int ic = 0; ic < M; ++ic)
                    sum += table[(size_t(d) * R + r) * C + row(ic, C)] * m_cosPhi[(size_t(row(ic, n)) * q) % n];
                A[(size_t(na) * n + nb) * (P + 1) + q] = (2 * std::numbers::pi / M) * std::sqrt(std::numbers::pi) * sum;
            }
        }
        progressInc();
    }
    // View stage.
    std::vector<double> B(size_t(n) * (P + 1) * (P + 1), 0.0);
    for (int q = 0; q <= P; ++q) {
        // Associated Legendre functions vanish when the order q exceeds the degree, so p, and l in
        // the next stage, start at q.
        for (int p = q; p <= P; ++p)
            for (int ia = 0; ia < M; ++ia) {
                int na = row(ia, n);
                double sum = 0.0;
                for (int ib = 0; ib < M; ++ib) {
                    int nb = row(ib, n);
                    // The last argument of plmvalreal is the polar angle as a fraction of pi,
                    // while the sine is the area element of that angle.
                    sum += m_sinTheta[nb] * A[(size_t(na) * n + nb) * (P + 1) + q] * plmvalreal(p, q, double(ib) / M);
                }
                B[(size_t(na) * (P + 1) + p) * (P + 1) + q] = (std::numbers::pi / M) * sum;
            }
        progressInc();
    }
    // Light stage.
    for (int q = 0; q <= P; ++q) {
        for (int p = q; p <= P; ++p)
            for (int l = q; l <= L; ++l) {
                double sum = 0.0;
                for (int ia = 0; ia < M; ++ia) {
                    int na = row(ia, n);
                    sum +=
                        m_sinTheta[na] * B[(size_t(na) * (P + 1) + p) * (P + 1) + q] * plmvalreal(l, q, double(ia) / M);
                }
                double value = (std::numbers::pi / M) * sum * (q == 0 ? std::sqrt(2.0) : 1.0);
                m_brdfCoeffs[((size_t(channel) * (L + 1) + l) * (P + 1) + p) * (P + 1) + q] = value;
            }
        progressInc();
    }
}

// Integrates the lobe directly, without reading the table. The lobe has no azimuth or view
// dependence, so only the p = q = 0 coefficient of each l is written.
void SHRMManagerBase::FindPhongBRDFCoeffs(int channel)
{
    const int L = m_nLightOrder, P = m_nPOrder, n = m_nLegendreSamples, s = m_nPhongExponent;
    if (channel < 0 || channel > 2 || n <= 0)
        return;
    if (m_brdfCoeffs.size() != size_t(3) * (L + 1) * (P + 1) * (P + 1))
        AllocBRDFCoeffs();
    for (int l = 0; l <= L; ++l) {
        double sum = 0.0;
        // Half the samples cover 0 to pi/2; beyond that the cosine is negative and the lobe has no
        // value.
        for (int t = 0; t < n / 2; ++t)
            sum += plmvalreal(l, 0, double(t) / n) * std::sin(t * std::numbers::pi / n) *
                   std::pow(std::cos(t * std::numbers::pi / n), s) * std::numbers::pi / n;
        // For l = 0 the integral of sin * cos^s is about 1 / (s + 1), so this factor keeps that
        // coefficient nearly independent of the exponent.
        m_brdfCoeffs[(size_t(channel) * (L + 1) + l) * (P + 1) * (P + 1)] = (s + 1) * sum;
    }
}

// Does the same for a lobe whose shape comes from the first row of the profile image, multiplied
// by the cosine power. Without a profile the coefficients stay as they were.
void SHRMManagerBase::Find1DBRDFCoeffs(int channel)
{
    const int L = m_nLightOrder, P = m_nPOrder, n = m_nLegendreSamples, s = m_nPhongExponent;
    if (channel < 0 || channel > 2 || n <= 0 || !m_profile || m_profile->getWidth() <= 0)
        return;
    if (m_brdfCoeffs.size() != size_t(3) * (L + 1) * (P + 1) * (P + 1))
        AllocBRDFCoeffs();
    PixelAccessBilinear reader(*m_profile, 0);
    reader.setNSamplesToUse(3);
    // A profile with fewer samples than channels serves the remaining channels from its last
    // sample.
    const int lane = std::min(channel, std::max(1, reader.samplesToUse()) - 1);
    const double g = m_profile->getIsFloat() ? 1.0 : 65535.0;
    const int width = m_profile->getWidth();
    for (int l = 0; l <= L; ++l) {
        double sum = 0.0;
        for (int t = 0; t < n / 2; ++t) {
            FloatPixel pixel;
            // Spreads the samples from the centre of the first pixel towards that of the last: n =
            // 64, width 33 and t = 16 give x = 16.5. For n = 1 the loop does not run, so n / 2 is
            // never a zero divisor.
            float x = float(double(t) / (n / 2) * (width - 1) + 0.5);
            double value = reader.getPixelAt(x, 0.5f, pixel) ? pixel.values[lane] : 0.0;
            sum += plmvalreal(l, 0, double(t) / n) * value / g * std::pow(std::cos(t * std::numbers::pi / n), s) *
                   std::numbers::pi / n;
        }
        m_brdfCoeffs[(size_t(channel) * (L + 1) + l) * (P + 1) * (P + 1)] = sum;
    }
}

// Compares the summed squares of the coefficients with the energy to choose truncation orders,
// first for p and then, within that p order, for l. The energies and the coefficients of all three
// channels must be computed beforehand.
void SHRMManagerBase::DoAnalysisBRDF()
{
    const int L = m_nLightOrder, P = m_nPOrder;
    int foundP = 0, foundL = 0;
    int orders[3] = {0, 0, 0};
    for (int c = 0; c < 3; ++c) {
        // A channel without energy is analysed against a small floor instead of dividing by 0.
        double E = m_dBRDFEnergy[c] != 0.0 ? m_dBRDFEnergy[c] : kEnergyFloor;
        double s = 0.0;
        // With p outermost, the running sum holds all coefficients of the lower p orders when the
        // threshold is tested.
        for (int p = 0; p <= P; ++p)
            for (int q = 0; q <= P; ++q)
                for (int l = 0; l <= L; ++l) {
                    if (q > p || q > l)
                        continue;
                    double value = brdfCoeff(c, l, p, q);
                    s += value * value;
                    if (s / E > m_dBRDFThreshold && orders[c] == 0)
                        orders[c] = p;
                }
        // A captured share of 0.953 gives 100 - 95 = 5 percent lost. The result goes negative when
        // the sum exceeds the energy, and the clamp keeps the cast in range when the energy is
        // only the floor.
        m_nLostPPercent[c] = int(std::clamp(100.0 - std::floor(100.0 * s / E), -1e9, 1e9));
        foundP = std::max(foundP, orders[c]);
    }
    m_nFoundPOrder = foundP;
    // When no channel yields an order, the full P is used.
    m_nPOrderMax = (foundP >= 1 && foundP <= P) ? foundP : P;
    for (int c = 0; c < 3; ++c) {
        double E = m_dBRDFEnergy[c] != 0.0 ? m_dBRDFEnergy[c] : kEnergyFloor;
        double s = 0.0;
        int lightOrder = 0;
        // Here l is outermost for the same reason, and p stops at the order found for this
        // channel, so the loss reported includes what that cut leaves out.
        for (int l = 0; l <= L; ++l)
            for (int p = 0; p <= orders[c]; ++p)
                for (int q = 0; q <= orders[c]; ++q) {
                    if (q > p || q > l)
                        continue;
                    double value = brdfCoeff(c, l, p, q);
                    s += value * value;
                    if (s / E > m_dBRDFThreshold && lightOrder == 0)
                        lightOrder = l;
                }
        m_nLostLPercent[c] = int(std::clamp(100.0 - std::floor(100.0 * s / E), -1e9, 1e9));
        foundL = std::max(foundL, lightOrder);
    }
    m_nLOrderMax = foundL;
    m_nFoundLOrder = foundL;
}
