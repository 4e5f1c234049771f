// Environment light: a panorama projected onto spherical-harmonic coefficients per colour
// channel, the energy each order captures, the light file "AngularMap.lsh" and the rendering of
// coefficients back into an angular map.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <cstdio>
#include <memory>

#include "foundation/atomicFile.h"
#include "qor_2D/Bitmap.h"
#include "qor_2D/PixelAccess.h"
#include "qor_2D/TIFFInput.h"
#include "qor_2D/TIFFOutput.h"
#include "qor_3D/SHRMManagerBase.h"
#include "foundation/atomicFile.h"
#include "qor_3D/fxDatabase.h"
#include "qor_3D/shrmText.h"

namespace {

// Slots per colour channel. Each l gets a full row of 2 * order + 1 entries, so order 4 takes 45
// slots for 25 coefficients, and in return the index is a plain product.
int lightStride(int order) { return (order + 1) * (2 * order + 1); }

// Where pixel (row i, column j) of an angular map `half` pixels in radius lies on the unit
// disc: right and up from the centre, and its distance from it.
struct DiscPoint {
    double u, v, r;
};
DiscPoint discPoint(int i, int j, double half)
{
    const double u = (j - half) / half, v = (half - i) / half;
    return {u, v, std::sqrt(u * u + v * v)};
}

} // namespace

// Anything outside the stored range reads as 0, so callers need no checks of their own. For order
// 2, channel 1, l = 1, m = -1 the index is 15 + 5 - 1 + 2 = 21.
double SHRMManagerBase::lightCoeff(int channel, int l, int m) const
{
    const int L = m_nLightOrder;
    if (channel < 0 || channel > 2 || l < 0 || l > L || std::abs(m) > l || m_lightCoeffs.empty())
        return 0.0;
    return m_lightCoeffs[size_t(channel) * lightStride(L) + size_t(l) * (2 * L + 1) + m + L];
}

// Fills the three colour planes from the environment image and sets m_nMaxTheta and m_nMaxPhi to
// its height and width, which the later light steps take as their sizes.
bool SHRMManagerBase::ReadEnvironment(const std::string& name)
{
    std::string folder = m_folders.find("Environments/" + name);
    if (folder.empty()) {
        std::fprintf(stderr, "No environment folder found for %s\n", name.c_str());
        return false;
    }
    TIFFInput input(folder + "/" + fxdb::kEnvironmentImage);
    std::unique_ptr<Bitmap> image(input.newBitmapRaw(0));
    if (!image || image->getWidth() <= 0 || image->getHeight() <= 0) {
        std::fprintf(stderr, "cannot read input file\n");
        return false;
    }
    const int width = image->getWidth(), height = image->getHeight();
    m_nMaxPhi = width;
    m_nMaxTheta = height;
    // Zeroed first, so a pixel the reader cannot deliver stays black.
    for (auto& plane : m_envPlanes)
        plane.assign(size_t(width) * height, 0.0);
    PixelAccessBilinear reader(*image, 0);
    reader.setNSamplesToUse(3);
    // With fewer than three samples per pixel the last one is repeated: a single sample fills all
    // three planes.
    const int lanes = std::max(1, std::min(3, reader.samplesToUse()));
    // Integer samples are divided by 65535, while float samples keep their own range; both gains
    // multiply the result.
    const double scale = (image->getIsFloat() ? 1.0 : 1.0 / 65535.0) *
                         ((m_dEnvGain1 != 1.0 || m_dEnvGain2 != 1.0) ? m_dEnvGain1 * m_dEnvGain2 : 1.0);
    FloatPixel pixel;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Pixel centres lie half a pixel in: this reads pixel (x, y) itself.
            if (!reader.getPixelAt(float(x) + 0.5f, float(y) + 0.5f, pixel))
                continue;
            for (int c = 0; c < 3; ++c)
                m_envPlanes[c][size_t(y) * width + x] = pixel.values[std::min(c, lanes - 1)] * scale;
        }
    }
    return true;
}

// Works backwards from the output: each pixel of the disc is turned into a direction, and the
// nearest panorama pixel in that direction is copied. This leaves no holes in the disc. Pixels
// outside it stay 0.
void SHRMManagerBase::CreateAngmapFromLonglat(std::vector<double>* out, const std::vector<double>* in, int side,
                                              int height, int width)
{
    const double half = side / 2.0;
    for (int c = 0; c < 3; ++c)
        out[c].assign(size_t(side) * side, 0.0);
    for (int i = 0; i < side; ++i) {
        for (int j = 0; j < side; ++j) {
            const auto [u, v, r] = discPoint(i, j, half);
            if (r > 1.0)
                continue;
            // The distance from the centre sets the angle from +z, so the centre looks along +z
            // and the whole rim along -z. Adding pi to alpha gives the half turn that the
            // square-image branch of Environment2SHCoeffs also applies.
            double theta = std::numbers::pi * r, alpha = std::atan2(v, u) + std::numbers::pi;
            double x = std::sin(theta) * std::cos(alpha), y = std::sin(theta) * std::sin(alpha), z = std::cos(theta);
            // Longitude in -pi..pi. atan covers only half a turn, so directions with z < 0 are
            // shifted by pi, with the sign chosen from x.
            float lambda =
                float(z >= 0 ? -std::atan(x / z) : (x < 0 ? std::numbers::pi : -std::numbers::pi) - std::atan(x / z));
            float mu = float(std::atan(y / std::sqrt(x * x + z * z)));
            // Longitude 0 falls in the middle of the panorama: column 200 for a width of 400.
            double column = std::floor((std::numbers::pi - lambda) * width / (2 * std::numbers::pi));
            double row = std::floor((std::numbers::pi / 2 - mu) * height / std::numbers::pi);
            // Converting a non-finite value to int is undefined, so such a pixel is left black.
            if (!std::isfinite(column) || !std::isfinite(row))
                continue;
            int sx = int(std::clamp(column, 0.0, double(width)));
            int sy = int(std::clamp(row, 0.0, double(height)));
            // One column past the right edge is the left edge again, as the panorama closes on
            // itself.
            if (sx == width)
                sx = 0;
            if (sy == height)
                sy = 0;
            for (int c = 0; c < 3; ++c)
                out[c][size_t(i) * side + j] = in[c][size_t(sy) * width + sx];
        }
    }
}

// Adds one colour plane's projection to coeffs, which must be zero on entry. The azimuth and theta
// factors are separated: each sub-pixel only adds 2 * L + 1 products to its ring, and the sum over
// all l runs once per ring instead of once per pixel. InitLegendre has to have run, and plane must
// be N x N.
void SHRMManagerBase::FindLightCoeffs_AngularFast(const double* plane, double* coeffs)
{
    const int L = m_nLightOrder, S = std::max(1, m_nThetaSupersample), Q = std::max(1, m_nPixelSupersample);
    const int N = m_nMaxTheta, W = m_nMaxPhi, span = 2 * L + 1;
    const int phiBins = W * S, thetaBins = N * S;
    progressLen(phiBins + thetaBins + N * Q);
    // Azimuth factors per phi bin.
    std::vector<double> E(size_t(phiBins) * span);
    for (int k = 0; k < phiBins; ++k) {
        for (int m = -L; m <= L; ++m)
            E[size_t(k) * span + m + L] = expreal(m, double(k) / phiBins) * 2 * std::numbers::pi / N;
        progressInc();
    }
    // Ring sums: the azimuth factors of every sub-pixel, summed per theta bin.
    std::vector<double> T(size_t(thetaBins) * span, 0.0);
    const int NQ = N * Q;
    // Every pixel is split into Q x Q sub-pixels of equal weight; with Q = 2 each counts a
    // quarter.
    const double half = NQ / 2.0, weight = 1.0 / (double(Q) * Q);
    for (int i = 0; i < NQ; ++i) {
        for (int j = 0; j < NQ; ++j) {
            const auto [u, v, r] = discPoint(i, j, half);
            if (r > 1.0)
                continue;
            // Integer division leads from the sub-pixel back to its pixel: for Q = 2, sub-pixel 5
            // belongs to pixel 2.
            double value = plane[size_t(i / Q) * N + j / Q] * weight;
            // An angle of exactly pi gives a full turn, one past the last bin, and wraps to bin 0.
            int k = int(W * (std::atan2(v, u) + std::numbers::pi) * S / (2 * std::numbers::pi));
            if (k >= phiBins)
                k = 0;
            // The rim (r = 1) is the direction opposite the centre: it belongs to the last bin.
            int t = std::min(int(N * r * S), thetaBins - 1);
            const double* e = &E[size_t(k) * span];
            double* ring = &T[size_t(t) * span];
            for (int m = 0; m < span; ++m)
                ring[m] += e[m] * value;
        }
        progressInc();
    }
    // Legendre sums, once per theta bin.
    for (int t = 0; t < thetaBins; ++t) {
        double theta = t * std::numbers::pi / thetaBins;
        // Turns disc area into solid angle, since a ring at theta is stretched by theta /
        // sin(theta) in an angular map. At the centre the ratio tends to 1, and setting it
        // directly avoids 0 / 0.
        double w = std::fabs(theta) < 1e-4 ? 1.0 : std::sin(theta) / theta;
        double f = double(t) / thetaBins;
        const double* ring = &T[size_t(t) * span];
        // plmvalreal (l, m, f) for every l and m, with the sample row and blend found once.
        const int n = m_nLegendreSamples;
        double x = n * f;
        int i = std::clamp(int(std::floor(x + 1e-5)), 0, n - 1);
        double r = x - i;
        // One row is enough when f falls on a sample, and necessary on the last row, which has no
        // successor. With 200 samples, f = 0.25 reads row 50 alone, while f = 0.2525 averages rows
        // 50 and 51.
        bool single = std::fabs(r) < 1e-4 || i == n - 1;
        // The second factor 2 pi / N of a pixel's area; the first is already in the azimuth
        // factors.
        const double scale = w * 2 * std::numbers::pi / N;
        for (int l = 0; l <= L; ++l)
            for (int m = -l; m <= l; ++m) {
                int am = std::abs(m);
                double p =
                    single ? legendreAt(l, am, i) : (1.0 - r) * legendreAt(l, am, i) + r * legendreAt(l, am, i + 1);
                // Real harmonics with m != 0 carry an extra sqrt(2) in their normalisation.
                if (m != 0)
                    p *= std::sqrt(2.0);
                coeffs[size_t(l) * span + m + L] += p * ring[m + L] * scale;
            }
        progressInc();
    }
}

// Sums the squared coefficients in rising order and notes, per channel, where their share of the
// energy passes the threshold; the most demanding channel decides. Needs m_dLightEnergy and
// m_lightCoeffs to be filled.
void SHRMManagerBase::DoAnalysisLight()
{
    const int L = m_nLightOrder;
    int found = 0;
    for (int c = 0; c < 3; ++c) {
        // A black environment is analysed against a small floor instead of dividing by zero.
        double E = m_dLightEnergy[c] > 0.0 ? m_dLightEnergy[c] : kEnergyFloor;
        double s = 0.0;
        int order = 0;
        for (int l = 0; l <= L; ++l) {
            for (int m = -l; m <= l; ++m) {
                double value = lightCoeff(c, l, m);
                s += value * value;
                // Order 0 doubles as the mark for "not reached yet", so a channel that passes at l
                // = 0 is recorded as 1 with the next order's first term.
                if (s / E > m_dLightThreshold && order == 0)
                    order = l;
            }
        }
        // Rounds the loss up to whole percent: 98.7 percent captured gives 2 lost. The clamp keeps
        // the conversion to int in range when the energy is only the small floor.
        double lost = 100.0 - std::floor(100.0 * s / E);
        m_nLostLPercent[c] = int(std::clamp(lost, -1e9, 1e9));
        found = std::max(found, order);
    }
    m_nFoundLOrder = found;
    // A result of 0 means that no channel got past the threshold, and the full order is kept.
    m_nLOrderMax = (found >= 1 && found <= L) ? found : L;
}

// Turns an environment image into the light file BuildSHRM looks for: read the image, bring it to
// a square angular map, measure its energy, project it, pick the order and write. The side of the
// angular map is the image height, whatever the width.
bool SHRMManagerBase::Environment2SHCoeffs(const std::string& name)
{
    progressSet(0);
    progressText("Calculating Light Coefficients...");
    if (!ReadEnvironment(name))
        return false;
    const int N = m_nMaxTheta;
    std::vector<double> angular[3];
    if (m_nMaxTheta == m_nMaxPhi) {
        // A square image is an angular map already, turned by half a turn.
        for (int c = 0; c < 3; ++c) {
            angular[c].resize(size_t(N) * N);
            for (int i = 0; i < N; ++i)
                for (int j = 0; j < N; ++j)
                    angular[c][size_t(i) * N + j] = m_envPlanes[c][size_t(N - 1 - i) * N + (N - 1 - j)];
        }
    } else {
        CreateAngmapFromLonglat(angular, m_envPlanes, N, m_nMaxTheta, m_nMaxPhi);
    }
    const double half = N / 2.0, pixelArea = (2 * std::numbers::pi / N) * (2 * std::numbers::pi / N);
    for (int c = 0; c < 3; ++c) {
        double energy = 0.0;
        for (int i = 0; i < N; ++i) {
            for (int j = 0; j < N; ++j) {
                const auto [u, v, r] = discPoint(i, j, half);
                if (r <= 1.0) {
                    double value = angular[c][size_t(i) * N + j];
                    energy += std::sin(std::numbers::pi * r) * pixelArea * value * value;
                }
            }
        }
        m_dLightEnergy[c] = energy;
    }
    progressSet(2);
    const int L = m_nLightOrder;
    // Comes before the projection, which reads the Legendre table and its sample count.
    InitLegendre(L, 200);
    // The projection only adds, so the array has to start at zero.
    m_lightCoeffs.assign(size_t(3) * lightStride(L), 0.0);
    for (int c = 0; c < 3; ++c) {
        progressMinMax(2 + 30 * c, 32 + 30 * c);
        FindLightCoeffs_AngularFast(angular[c].data(), &m_lightCoeffs[size_t(c) * lightStride(L)]);
    }
    DoAnalysisLight();
    // Overrides the order the analysis has just chosen; the analysis still runs for its loss
    // figures.
    if (!m_bUseAnalysedLightOrder)
        m_nLOrderMax = L;
    std::string path = m_folders.writePath(fxdb::kEnvironments + name + "/" + fxdb::kLightFile);
    if (path.empty())
        return false;
    // The first line holds the order, then each line holds l, m and the three colours. Only orders
    // up to m_nLOrderMax are written, so a trimmed file comes back with a lower light order.
    const bool written = writeFileAtomically(path, [this](FILE* f) {
        std::fprintf(f, "%d\n", m_nLOrderMax);
        for (int l = 0; l <= m_nLOrderMax; ++l)
            for (int m = -l; m <= l; ++m)
                std::fprintf(f, "%d %d  %9.6f %9.6f %9.6f\n", l, m, lightCoeff(0, l, m), lightCoeff(1, l, m),
                             lightCoeff(2, l, m));
        return true;
    });
    if (!written)
        return false;
    progressSet(100);
    progressText("Done.");
    // The preview reads m_lightCoeffs, so it is made before Free. Its result does not affect the
    // return value.
    if (m_bPreviewLightOnly)
        CreateLightFromCoeffs();
    Free();
    return true;
}

// Accepts only the exact sequence the writer produces: every line must name the l and m expected
// next.
bool SHRMManagerBase::ReadLightFile(const std::string& path)
{
    std::string text;
    if (!SHRMTextReader::readFile(path, text))
        return false;
    SHRMTextReader reader(std::move(text));
    int L;
    // The order sizes the arrays: only the orders the system writes are taken.
    if (!reader.readInt(L) || L < 0 || L > kMaxLightOrder)
        return false;
    std::vector<double> coeffs(size_t(3) * lightStride(L), 0.0);
    for (int l = 0; l <= L; ++l) {
        for (int m = -l; m <= l; ++m) {
            int i, j;
            double rgb[3];
            if (!reader.readInt(i) || !reader.readInt(j) || !reader.readDouble(rgb[0]) || !reader.readDouble(rgb[1]) ||
                !reader.readDouble(rgb[2]) || i != l || j != m)
                return false;
            for (int c = 0; c < 3; ++c)
                coeffs[size_t(c) * lightStride(L) + size_t(l) * (2 * L + 1) + m + L] = rgb[c];
        }
    }
    // The members change only after the whole file has been read, so a damaged file leaves the
    // previous light in place.
    m_nLightOrder = L;
    m_lightCoeffs = std::move(coeffs);
    return true;
}

// Loads the coefficients for a build, or in preview mode renders them to an image and returns
// false on purpose, so that BuildSHRM stops there.
bool SHRMManagerBase::LoadLightSH(const std::string& path)
{
    if (!ReadLightFile(path))
        return false;
    const int L = m_nLightOrder;
    if (!m_bPreviewLightOnly) {
        InitTables(true);
        // The reflection order may not exceed the light's; with P = 6 and a light of order 4 the
        // build goes on with 4.
        if (L < m_nPOrder) {
            std::fprintf(stderr, "The P SH has been clamped to the Light SH order....\n");
            m_nPOrder = L;
        }
        return true;
    }
    // Replaces the 100 x 100 build grid with a 200 pixel preview. The build ends after it, so the
    // grid is not needed again.
    m_nMaxTheta = m_nMaxPhi = 200;
    InitLegendre(L, 200);
    CreateLightFromCoeffs();
    std::fprintf(stderr, "Abort: SHRM making halted. out.tif created\n");
    return false;
}

// The reverse of the projection: each pixel sums Legendre value, azimuth factor and coefficient
// over all l and m. The azimuth factors are tabulated once for W directions and carry no area
// weight, because nothing is integrated here.
void SHRMManagerBase::CreateLightFromCoeffs_AngularFast(double* plane, const double* coeffs, int side)
{
    const int L = m_nLightOrder, W = std::max(1, m_nMaxPhi), span = 2 * L + 1;
    progressLen(side * side + W);
    std::vector<double> E(size_t(W) * span);
    for (int k = 0; k < W; ++k) {
        for (int m = -L; m <= L; ++m)
            E[size_t(k) * span + m + L] = expreal(m, double(k) / W);
        progressInc();
    }
    const double half = side / 2.0;
    for (int i = 0; i < side; ++i) {
        for (int j = 0; j < side; ++j) {
            const auto [u, v, r] = discPoint(i, j, half);
            double value = 0.0;
            // Pixels outside the disc are still written, as 0.
            if (r <= 1.0) {
                int k = int(W * (std::atan2(v, u) + std::numbers::pi) / (2 * std::numbers::pi));
                if (k >= W)
                    k = 0;
                double f = r == 1.0 ? 0.0 : r;
                for (int l = 0; l <= L; ++l)
                    for (int m = -l; m <= l; ++m)
                        value += plmvalreal(l, m, f) * E[size_t(k) * span + m + L] * coeffs[size_t(l) * span + m + L];
            }
            plane[size_t(i) * side + j] = value;
            progressInc();
        }
    }
}

// Renders the current coefficients into a float RGB image of side m_nMaxTheta in the cache.
// Refuses coefficients whose array does not match the light order, since the renderer indexes it
// unchecked.
bool SHRMManagerBase::CreateLightFromCoeffs()
{
    const int N = m_nMaxTheta, L = m_nLightOrder;
    if (N <= 0 || m_lightCoeffs.size() != size_t(3) * lightStride(L))
        return false;
    progressSet(0);
    progressText("Expanding Light from Coefficients...");
    std::vector<double> planes[3];
    for (int c = 0; c < 3; ++c) {
        planes[c].assign(size_t(N) * N, 0.0);
        progressMinMax(30 * c, 30 * c + 30);
        CreateLightFromCoeffs_AngularFast(planes[c].data(), &m_lightCoeffs[size_t(c) * lightStride(L)], N);
    }
    progressText("Writing tiff file...");
    Bitmap image;
    // 32-bit float samples keep values above 1 and the negative ones a truncated series can
    // produce.
    image.setData(N, N, 3, 32, nullptr, true);
    image.setColorType(Bitmap::kColorRGB);
    image.setChannelCount(3);
    for (int y = 0; y < N; ++y) {
        // Rows are reached through the bitmap's own row size, which need not equal N * 3 floats.
        float* row = reinterpret_cast<float*>(image.getData() + size_t(y) * image.getRowBytes());
        for (int x = 0; x < N; ++x)
            for (int c = 0; c < 3; ++c)
                row[x * 3 + c] = float(planes[c][size_t(y) * N + x]);
    }
    std::string path = m_folders.writePath("Cache/Environment.tiff");
    // An empty path ends the test before any output is opened, and the method then returns false.
    bool ok = !path.empty() && TIFFOutput(path).writeBitmapToFile(image, 1, 72.0f, false);
    progressSet(100);
    progressText("Done.");
    return ok;
}
