// The builder of spherical-harmonic reflection maps: light and BRDF coefficients convolved in
// frequency space, rotated into a reflection map over a 100 x 100 grid of directions, warped into
// the global frame and written as SHRM files (a text header of per-coefficient maxima, then
// big-endian 16-bit samples).
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/qorPathFormat.h"
#include "qor_3D/SHRMManagerBase.h"
#include "qor_3D/fxDatabase.h"
#include "qor_3D/brdfConverter.h"

namespace {
// The convolution weight for q = 0 is sqrt(2) times the one for the pair q and -q.
constexpr double kSqrt2Pi = 2.5066282746310007;
constexpr double kSqrtPi = 1.7724538509055159;

// The six cube faces in the order they are written, with the direction of a texel centre.
struct CubeFace {
    const char* suffix;
    // Expects s and t inside (-1, 1), s growing to the right and t growing upwards. The vector is
    // not of unit length; setvars normalises it.
    void (*direction)(double s, double t, double out[3]);
};
const CubeFace kFaces[6] = {
    {"_nx", [](double s, double t, double o[3]) { o[0] = -1, o[1] = t, o[2] = s; }},
    {"_px", [](double s, double t, double o[3]) { o[0] = 1, o[1] = t, o[2] = -s; }},
    {"_ny", [](double s, double t, double o[3]) { o[0] = s, o[1] = -1, o[2] = t; }},
    {"_py", [](double s, double t, double o[3]) { o[0] = s, o[1] = 1, o[2] = -t; }},
    {"_nz", [](double s, double t, double o[3]) { o[0] = -s, o[1] = t, o[2] = -1; }},
    {"_pz", [](double s, double t, double o[3]) { o[0] = s, o[1] = t, o[2] = 1; }},
};

bool exists(const std::string& path) { return !path.empty() && pathExists(path); }
} // namespace

// Works in two passes, because each sample is stored relative to the largest magnitude its
// coefficient reaches anywhere in the map. Input is N * N samples of 3 * K doubles, channel by
// channel. headerScale changes only the printed maxima, not the samples. A false return can leave
// a partly written file behind.
bool SHRMManagerBase::WriteSHRMFile(const std::string& path, const std::vector<double>& values, int N, int K,
                                    float headerScale)
{
    if (N <= 0 || K <= 0 || values.size() != size_t(N) * size_t(N) * 3 * size_t(K))
        return false;
    const size_t samples = size_t(N) * size_t(N), stride = size_t(3) * size_t(K);
    std::vector<double> maxima(stride, 0.0);
    for (size_t s = 0; s < samples; ++s)
        for (size_t k = 0; k < stride; ++k)
            maxima[k] = std::max(maxima[k], std::fabs(values[s * stride + k]));
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = true;
    for (int c = 0; c < 3; ++c) {
        // One line per colour channel with K maxima on it, in the order the samples use.
        for (int k = 0; k < K; ++k)
            std::fprintf(f, "%lf ", double(headerScale) * maxima[size_t(c) * K + size_t(k)]);
        std::fputc('\n', f);
    }
    std::vector<unsigned char> bytes(stride * 2);
    for (size_t s = 0; s < samples && ok; ++s) {
        for (size_t k = 0; k < stride; ++k) {
            double m = maxima[k];
            // A coefficient that is zero in the whole map has a maximum of 0; it is stored as the
            // midpoint rather than divided by zero.
            double v = m != 0.0 ? values[s * stride + k] / m : 0.0;
            // Maps -1..1 to 0..65535: -1 gives 0, 0 gives 32767 and 1 gives 65535.999, floored to
            // 65535. A factor of 65536 would push 1 out of the 16-bit range.
            double u = std::floor((v + 1.0) * 0.5 * 65535.999);
            // The negated test also catches NaN, for which every comparison is false, before the
            // conversion to an integer.
            if (!(u >= 0.0 && u <= 65535.0)) {
                ok = false;
                break;
            }
            bytes[2 * k] = (unsigned char)(uint32_t(u) >> 8);
            bytes[2 * k + 1] = (unsigned char)(uint32_t(u) & 0xff);
        }
        if (ok)
            ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    }
    // fclose stands first so that the file is closed even after a failure; buffered data can also
    // fail to reach the disk only here.
    ok = (std::fclose(f) == 0) && ok;
    return ok;
}


// Stores the depth beside the table by replacing the last extension: "x_ref.RGB.tif" gets
// "x_ref.RGB.depth.txt". The callers here ignore the result, so a missing depth file does not stop
// a build.
bool SHRMManagerBase::writeDepth(const std::string& tablePath) const
{
    size_t dot = tablePath.find_last_of('.');
    if (dot == std::string::npos)
        return false;
    FILE* f = std::fopen((tablePath.substr(0, dot) + ".depth.txt").c_str(), "w");
    if (!f)
        return false;
    std::fprintf(f, "%d", m_nBRDFDepth);
    return std::fclose(f) == 0;
}

// Tries the sources in a fixed order: cached table, ".RGB.tif", ".lafortune", "BRDF_params.txt",
// ".astm.txt". The first one present decides; if it fails to load, the later ones are not tried. A
// cached table is taken without looking into the material's own folder.
bool SHRMManagerBase::loadBRDFSource(const std::string& brdf)
{
    const std::string cacheName = "Cache/" + brdf + "_ref.RGB.tif";
    // A copy of the table as the build sees it, for looking at; it stays in the cache root,
    // where no other user's file can be in its place.
    auto writeCopy = [&] { WriteBRDF(m_folders.writePath("brdfCopy_ref.RGB.tif")); };
    // Runs after a converter and looks the cache up again, since the first lookup found nothing.
    // If the table is still absent, the load fails; the depth file is written only once the table
    // has loaded.
    auto loadConverted = [&](int depth) {
        std::string cache = m_folders.find(cacheName);
        m_nFileDepth = m_nBRDFDepth = depth;
        if (cache.empty() || !Load3DBRDFReflection(cache))
            return false;
        writeCopy();
        writeDepth(cache);
        return true;
    };

    std::string cache = m_folders.find(cacheName);
    if (!cache.empty()) {
        m_nFileDepth = m_nBRDFDepth = readDepth(cache);
        if (!Load3DBRDFReflection(cache))
            return false;
        writeCopy();
        return true;
    }
    const std::string dir = m_folders.find("BRDFs/" + brdf);
    // Stays empty without a material folder, and each test below checks dir first, so a bare
    // ".RGB.tif" is never looked up.
    const std::string base = dir.empty() ? std::string() : dir + "/" + brdf;
    if (!dir.empty() && exists(base + ".RGB.tif")) {
        m_nFileDepth = m_nBRDFDepth = readDepth(base + ".RGB.tif");
        if (!Load3DBRDFNormal(base + ".RGB.tif"))
            return false;
        writeCopy();
        std::string target = m_folders.writePath(cacheName);
        // Unlike the viewing copy, the cache table is required: failing to write it fails the
        // load.
        if (target.empty() || !WriteBRDF(target))
            return false;
        writeDepth(target);
        return true;
    }
    // A plain ".tif" table has no loader: it is passed over, and a material with nothing else
    // is reported as having no BRDF files.
    if (!dir.empty() && exists(base + ".lafortune")) {
        BRDFConverter converter(m_folders);
        int depth = converter.ExtractLafortuneBRDF(brdf, base + ".lafortune");
        if (depth == 0) {
            std::fprintf(stderr, "Invalid lafortune file: %s\n", (base + ".lafortune").c_str());
            return false;
        }
        return loadConverted(depth);
    }
    if (!dir.empty() && fileExists(dir + "/BRDF_params.txt") && pathReadable(dir + "/BRDF_params.txt")) {
        BRDFConverter converter(m_folders);
        int depth = converter.ExtractBRDF(dir + "/BRDF_params.txt", brdf);
        if (depth == 0) {
            std::fprintf(stderr, "Wrong parameters in %s\n", (dir + "/BRDF_params.txt").c_str());
            return false;
        }
        return loadConverted(depth);
    }
    // The only source that leaves neither a viewing copy nor a cached table from this method.
    if (!dir.empty() && exists(base + ".astm.txt"))
        return LoadASTMBRDF(base + ".astm.txt");
    std::fprintf(stderr, "No brdf files found for %s\n", brdf.c_str());
    return false;
}

// Runs the stages in a fixed order, each reading members the previous one left: BRDF, light, BRDF
// coefficients, convolution, rotation, warp, files. Returns false at the first stage that fails,
// and also when the light loader stops for a preview.
bool SHRMManagerBase::BuildSHRM(const std::string& environment, const std::string& brdf, const std::string& shrm,
                                bool cube)
{
    // Set anew for each build, because the light code uses the same two members for its image
    // size.
    m_nMaxTheta = m_nMaxPhi = 100;
    progressSet(0);
    progressText("Building SHRM...");
    const std::string lightName = fxdb::kEnvironments + environment + "/" + fxdb::kLightFile;
    const std::string lightFile = m_folders.find(lightName);
    if (lightFile.empty()) {
        std::fprintf(stderr, "No light files found for %s\n", lightName.c_str());
        return false;
    }
    // A radial lobe needs a single coefficient, p = q = 0, and takes nothing from the brdf name. A
    // table is generated only for a Phong lobe not given by coefficients.
    if (m_bRadialLobe) {
        m_nPOrder = 0;
        if (!m_bLobeCoefficients && m_bPhong) {
            CreatePhongBRDF(m_nPhongExponent);
            WriteBRDF(m_folders.writePath("Cache/Phong_" + std::to_string(m_nPhongExponent) + "_ref.RGB.tif"));
        }
    } else if (!loadBRDFSource(brdf)) {
        return false;
    }
    // Has to follow the BRDF step and precede AllocBRDFCoeffs: it may lower m_nPOrder to the
    // light's order, and the arrays below are sized with that value.
    if (!LoadLightSH(lightFile))
        return false;
    const int L = m_nLightOrder;

    progressSet(10);
    progressText("Make BRDF coefficients...");
    AllocBRDFCoeffs();
    for (int c = 0; c < 3; ++c) {
        progressMinMax(10 + 30 * c, 40 + 30 * c);
        FindBRDFCoeffs(c);
    }
    progressText("Doing BRDF Analysis...");
    progressSet(0);
    CalcBRDFEnergy();
    DoAnalysisBRDF();
    // Analysis alone counts as success although no map is written.
    if (m_bAnalyseOnly) {
        Free();
        progressText("Done. SHRM not written...");
        progressSet(100);
        return true;
    }

    progressText("Convolve Light and BRDF...");
    progressSet(0);
    // The raw table is no longer needed; clear alone would keep its memory while the large
    // convolution array is allocated.
    m_brdf.clear();
    m_brdf.shrink_to_fit();
    if (!m_bUseAnalysedOrders) {
        m_nLOrderMax = L;
        m_nPOrderMax = m_nPOrder;
    }
    // Keeps analysed or preset orders within what the light and BRDF coefficients hold.
    m_nLOrderMax = std::clamp(m_nLOrderMax, 0, L);
    m_nPOrderMax = std::clamp(m_nPOrderMax, 0, m_nPOrder);
    const int P = m_nPOrder;
    // Remembers the order the array was sized for, since m_nLOrderMax may be lowered before the
    // array is read.
    m_nConvolvedOrder = m_nLOrderMax;
    // Full rectangular blocks, so slots with |m| > l or |q| > p exist and stay zero. With a light
    // order of 4 and P = 3 this is 5 * 9 * 4 * 7 * 3 = 3780 values.
    m_convolved.assign(size_t(m_nConvolvedOrder + 1) * (2 * m_nConvolvedOrder + 1) * (P + 1) * (2 * P + 1) * 3, 0.0);
    // One scale from the brightest channel's l = 0 coefficient serves all three, which keeps their
    // colour ratios. A value of 2.55 gives a scale of 100.
    const double dc = std::max({lightCoeff(0, 0, 0), lightCoeff(1, 0, 0), lightCoeff(2, 0, 0)});
    // A black environment gives a black map; its scale must not divide by zero.
    m_dSHRMScale = dc > 0.0 ? 255.0 / dc : 1.0;
    progressLen((m_nLOrderMax + 1) * (P + 1));
    for (int l = 0; l <= m_nLOrderMax; ++l)
        for (int p = 0; p <= P; ++p) {
            // Light order l has no component beyond |q| = l, so those entries keep their zero.
            for (int q = 0; q <= std::min(l, p); ++q) {
                const double k = q == 0 ? kSqrt2Pi : kSqrtPi;
                for (int m = -l; m <= l; ++m)
                    for (int c = 0; c < 3; ++c) {
                        double value = lightCoeff(c, l, m) * brdfCoeff(c, l, p, q) * k;
                        m_convolved[convolvedIndex(l, m, p, q, c)] = value;
                        // The BRDF coefficient is read for q >= 0 only and mirrored to -q. For q =
                        // 0 both lines write the same slot with the same value.
                        m_convolved[convolvedIndex(l, m, p, -q, c)] = value;
                    }
            }
            progressInc();
        }

    progressText("Creating reflection map...");
    progressMinMax(0, 100);
    // The general rotation goes through Dval and is capped by m_nDOrder; a radial lobe is checked
    // against m_nPhongDOrder in the next method instead.
    if (!m_bRadialLobe)
        m_nLOrderMax = std::min(m_nLOrderMax, m_nDOrder);
    CreateSHRMReflectionMap();
    progressText("Warping reflection map...");
    WarpSHRMReflectionMap();

    progressText("Writing SHRM...");
    const std::string folderName = "SHRMs/" + shrm;
    // A file name is passed so that the folder can be cut from the path that comes back; the
    // writers add their own suffixes to "map".
    const std::string anyFile = m_folders.writePath(folderName + "/map.shrm");
    if (anyFile.empty())
        return false;
    const std::string folder = anyFile.substr(0, anyFile.find_last_of('/'));
    ::chmod(folder.c_str(), 0755);
    if (!folderExists(folder))
        return false;
    const std::string base = folder + "/map";
    // Cube faces carry coefficients up to m_nPOrderMax, the single map up to the full m_nPOrder.
    bool ok = cube ? WriteCubeSHRM(base) : WriteBigSHRM(base);
    if (!ok) {
        // A folder of the map's name counts as built: a failed write leaves none behind.
        std::error_code ec;
        // The error_code form does not throw on a file system error, so the method still returns
        // false in the normal way.
        std::filesystem::remove_all(folder, ec);
        return false;
    }
    Free();
    progressSet(100);
    progressText("Done.");
    return true;
}

// Splits the rotation in two to save work. For each theta row the sums over l and m are gathered
// into cosine parts A and sine parts B, one pair per frequency k = |m|. Each direction in the row
// then needs only a short Fourier sum over k instead of the full double sum.
void SHRMManagerBase::CreateSHRMReflectionMap()
{
    const int T = m_nMaxTheta, F = m_nMaxPhi, P = m_nPOrder, Lm = std::min(m_nLOrderMax, m_nConvolvedOrder);
    const int n = std::max(1, m_nLegendreSamples);
    const size_t pq = size_t(P + 1) * (2 * P + 1) * 3;
    m_reflectionMap.assign(size_t(T) * F * pq, 0.0);
    std::vector<double> A(size_t(T) * (Lm + 1) * pq, 0.0), B(A.size(), 0.0);
    // Ordered by row, k, p, q and channel, with q shifted by P to start at 0. For Lm = 2 and P =
    // 1, the entry i = 1, k = 2, p = 1, q = -1, c = 0 is ((5 * 2 + 1) * 3 + 0) * 3 = 99.
    auto ab = [&](int i, int k, int p, int q, int c) {
        return (((size_t(i) * (Lm + 1) + k) * (P + 1) + p) * (2 * P + 1) + size_t(q + P)) * 3 + c;
    };
    progressLen(T + n);
    // A radial lobe has order 0 and rotates with the radial table, whose elements vanish for
    // m < 0: one table element per (l, |m|) and row.
    const bool radialTable = m_bRadialLobe && P == 0 && !m_dphongmat.empty() && Lm <= m_nPhongDOrder;
    for (int i = 0; i < T && radialTable; ++i) {
        // Theta as a fraction of half a turn: row 50 of 100 is 0.5, or 90 degrees. The value 1 is
        // never reached.
        const double a = double(i) / T;
        // The small offset guards against rounding: 100 * 0.29 comes out just under 29 and would
        // otherwise floor to 28.
        const int s = std::clamp(int(std::floor(m_nPhongDSamples * (a + 1e-5))), 0, m_nPhongDSamples - 1);
        for (int l = 0; l <= Lm; ++l) {
            const double* d = &m_dphongmat[size_t(l) * (m_nPhongDOrder + 1) * m_nPhongDSamples + s];
            for (int m = -l; m <= l; ++m) {
                const int k = std::abs(m);
                const double element = d[size_t(k) * m_nPhongDSamples];
                // Positive m feeds the cosine part and negative m the sine part. The m = 0 entry
                // in B has no effect, as its sine is zero.
                const double dplus = m >= 0 ? element : 0.0, dB = m < 0 ? element : (m == 0 ? -element : 0.0);
                const double* C = &m_convolved[convolvedIndex(l, m, 0, 0, 0)];
                double* outA = &A[ab(i, k, 0, 0, 0)];
                double* outB = &B[ab(i, k, 0, 0, 0)];
                for (int c = 0; c < 3; ++c) {
                    outA[c] += C[c] * dplus;
                    outB[c] += C[c] * dB;
                }
            }
        }
        progressInc();
    }
    for (int i = 0; i < T && !radialTable; ++i) {
        const double a = double(i) / T;
        for (int l = 0; l <= Lm; ++l)
            for (int m = -l; m <= l; ++m)
                for (int p = 0; p <= P; ++p)
                    for (int q = -p; q <= p; ++q) {
                        if (std::abs(q) > l)
                            continue;
                        // Terms m and -m share the slot |m|; the sign of dB is what tells them
                        // apart in the sine part.
                        const double dplus = Dval(l, m, q, a), dminus = Dval(l, -m, q, a);
                        const double dB = m < 0 ? dminus : -dminus;
                        for (int c = 0; c < 3; ++c) {
                            double C = m_convolved[convolvedIndex(l, m, p, q, c)];
                            A[ab(i, std::abs(m), p, q, c)] += C * dplus;
                            B[ab(i, std::abs(m), p, q, c)] += C * dB;
                        }
                    }
        progressInc();
    }
    const bool tables = !m_cosPhi.empty() && !m_sinPhi.empty();
    for (int i = 0; i < T; ++i) {
        for (int j = 0; j < F; ++j)
            for (int k = 0; k <= Lm; ++k) {
                const int t = int((size_t(j) * k) % n);
                const double cosT = tables ? m_cosPhi[t] : std::cos(2 * std::numbers::pi * t / n);
                const double sinT = tables ? m_sinPhi[t] : std::sin(2 * std::numbers::pi * t / n);
                // The brightness scale enters here once; warping is linear, so it carries through
                // to the files.
                for (int p = 0; p <= P; ++p)
                    for (int q = -p; q <= p; ++q)
                        for (int c = 0; c < 3; ++c)
                            m_reflectionMap[mapIndex(i, j, p, q, c)] +=
                                (A[ab(i, k, p, q, c)] * cosT + B[ab(i, k, p, q, c)] * sinT) * m_dSHRMScale;
            }
        progressInc();
    }
}

// Re-expresses the coefficients of each direction in the global frame. Within an order p, each
// output q is a Dval-weighted mix of all qp, followed by a turn through phi. Orders never mix, and
// a radial lobe, having only order 0, is copied unchanged.
void SHRMManagerBase::WarpSHRMReflectionMap()
{
    if (m_bRadialLobe) {
        m_warpedMap = m_reflectionMap;
        return;
    }
    const int T = m_nMaxTheta, F = m_nMaxPhi, P = m_nPOrder, n = std::max(1, m_nLegendreSamples);
    m_warpedMap.assign(m_reflectionMap.size(), 0.0);
    const bool tables = !m_cosPhi.empty() && !m_sinPhi.empty();
    progressLen(T * F);
    for (int i = 0; i < T; ++i)
        for (int j = 0; j < F; ++j) {
            const double a = double(i) / T;
            for (int p = 0; p <= P; ++p)
                for (int q = -p; q <= p; ++q) {
                    // Table index of the angle |q| * phi. For q = 3, j = 50, F = 100 and n = 200
                    // it is 300 % 200 = 100, half a turn, just as 3 * 180 degrees is.
                    const int t = int((size_t(std::abs(q)) * j * n / F) % n);
                    const double cosT = tables ? m_cosPhi[t] : std::cos(2 * std::numbers::pi * t / n);
                    // The index was built from |q|, so the sign of q is put back on the sine.
                    const double sinT =
                        (tables ? m_sinPhi[t] : std::sin(2 * std::numbers::pi * t / n)) * (q >= 0 ? 1.0 : -1.0);
                    // Together with the sign for qp, this flips a term only when q and qp differ
                    // in parity.
                    const double signQ = (std::abs(q) % 2) ? -1.0 : 1.0;
                    for (int qp = -p; qp <= p; ++qp) {
                        const double d = Dval(p, qp, q, a) * ((std::abs(qp) % 2) ? -1.0 : 1.0) * signQ;
                        for (int c = 0; c < 3; ++c) {
                            const double w = d * m_reflectionMap[mapIndex(i, j, p, qp, c)];
                            m_warpedMap[mapIndex(i, j, p, q, c)] += w * cosT;
                            // Each term also adds its sine part to -q, which is why the map must
                            // start at zero. For q = 0 the angle is zero and nothing is added.
                            m_warpedMap[mapIndex(i, j, p, -q, c)] += w * sinT;
                        }
                    }
                }
            progressInc();
        }
}

// Reads the warped map in an arbitrary direction by blending four grid points. The caller provides
// room for 3 * (order + 1)^2 values in out; theta is measured from the z axis and phi from x
// towards y.
void SHRMManagerBase::setvars(double x, double y, double z, int order, double* out) const
{
    const int T = m_nMaxTheta, F = m_nMaxPhi, K = (order + 1) * (order + 1);
    // A vector of almost no length is left undivided, which avoids a division by zero.
    double length = std::sqrt(x * x + y * y + z * z);
    if (length < 1e-6)
        length = 1.0;
    x /= length, y /= length, z /= length;
    // Rounding can leave z slightly outside -1..1, where acos gives NaN.
    const double theta = std::acos(std::clamp(z, -1.0, 1.0));
    // Moves the range from -pi..pi to 0..2 pi: -pi/2 becomes 3 pi/2, column 75 of 100.
    double phi = std::atan2(y, x);
    if (phi < 0)
        phi += 2 * std::numbers::pi;
    double u = theta / std::numbers::pi * T, v = phi / (2 * std::numbers::pi) * F;
    if (u >= T)
        u -= T;
    // Adding 2 pi to a tiny negative angle can round to a full turn, which is column 0 again.
    if (v >= F)
        v -= F;
    const int i0 = std::clamp(int(std::floor(u)), 0, T - 1), j0 = std::clamp(int(std::floor(v)), 0, F - 1);
    const int i1 = i0 == T - 1 ? i0 : i0 + 1, j1 = j0 == F - 1 ? j0 : j0 + 1;
    const double fu = u - i0, fv = v - j0;
    // The weights sum to 1. With fu = 0.25 and fv = 0.5 they are 0.375, 0.375, 0.125 and 0.125 in
    // this order.
    const double w00 = (1 - fu) * (1 - fv), w01 = (1 - fu) * fv, w11 = fu * fv, w10 = fu * (1 - fv);
    for (int c = 0; c < 3; ++c) {
        int k = 0;
        // k counts the packed coefficients, so (p, q) lands at p * p + p + q; p = 2, q = -1 is
        // number 5.
        for (int p = 0; p <= order; ++p)
            for (int q = -p; q <= p; ++q, ++k) {
                if (p > m_nPOrder) {
                    out[c * K + k] = 0.0;
                    continue;
                }
                out[c * K + k] =
                    w00 * m_warpedMap[mapIndex(i0, j0, p, q, c)] + w01 * m_warpedMap[mapIndex(i0, j1, p, q, c)] +
                    w11 * m_warpedMap[mapIndex(i1, j1, p, q, c)] + w10 * m_warpedMap[mapIndex(i1, j0, p, q, c)];
            }
    }
}

// Resamples the warped map once per texel and writes one file per face. A face that fails ends the
// loop; BuildSHRM then removes the faces already written.
bool SHRMManagerBase::WriteCubeSHRM(const std::string& base)
{
    const int N = m_nCubeSize, order = m_nPOrderMax, K = (order + 1) * (order + 1);
    // The map must have been warped with the current grid and order, or the indices used in
    // setvars would not fit it.
    if (N <= 0 || order < 0 || order > m_nPOrder ||
        m_warpedMap.size() != size_t(m_nMaxTheta) * m_nMaxPhi * (m_nPOrder + 1) * (2 * m_nPOrder + 1) * 3)
        return false;
    progressLen(6);
    // Shared by the six faces: each one overwrites every entry.
    std::vector<double> values(size_t(N) * N * 3 * K);
    for (const CubeFace& face : kFaces) {
        progressInc();
        for (int row = 0; row < N; ++row)
            for (int column = 0; column < N; ++column) {
                // Texel centres scaled to -1..1. For N = 4, column 0 gives s = -0.75 and column 3
                // gives 0.75, while row 0 gives t = 0.75.
                const double s = ((column + 0.5) - N / 2.0) / (N / 2.0), t = (N / 2.0 - (row + 0.5)) / (N / 2.0);
                double d[3];
                face.direction(s, t, d);
                setvars(d[0], d[1], d[2], order, &values[(size_t(row) * N + column) * 3 * K]);
            }
        if (!WriteSHRMFile(base + face.suffix + ".shrm", values, N, K, m_fHeaderScale))
            return false;
    }
    return true;
}

// Writes the grid points themselves without interpolation, rows being theta and columns phi. The
// grid must be square because WriteSHRMFile takes a single side length.
bool SHRMManagerBase::WriteBigSHRM(const std::string& base)
{
    const int N = m_nMaxTheta, P = m_nPOrder, K = (P + 1) * (P + 1);
    if (N <= 0 || m_nMaxPhi != N || m_warpedMap.size() != size_t(N) * N * (P + 1) * (2 * P + 1) * 3)
        return false;
    std::vector<double> values(size_t(N) * N * 3 * K);
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j)
            for (int c = 0; c < 3; ++c) {
                // Packs the coefficients, leaving out the unused slots with |q| > p: for P = 3, 16
                // of 28 per channel remain.
                int k = 0;
                for (int p = 0; p <= P; ++p)
                    for (int q = -p; q <= p; ++q, ++k)
                        values[(size_t(i) * N + j) * 3 * K + size_t(c) * K + k] = m_warpedMap[mapIndex(i, j, p, q, c)];
            }
    return WriteSHRMFile(base + ".shrm", values, N, K, m_fHeaderScale);
}
