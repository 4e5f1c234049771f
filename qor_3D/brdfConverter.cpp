// Material models sampled into reflection-centred BRDF tables.
#include "qor_3D/brdfConverter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <cstdio>

#include "qor_2D/Bitmap.h"
#include "qor_2D/TIFFOutput.h"
#include "qor_3D/shrmText.h"

namespace {
constexpr int kN = BRDFConverter::kSide;
constexpr int kZ = BRDFConverter::kZernikeOrder;

double dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The admissible (i, j, k) triples of the CUReT expansion, in the order of the coefficient file.
struct Triple {
    int i, j, k;
};
const std::vector<Triple>& curetTriples()
{
    // Built once, on first use. The loops yield exactly 55 triples, the number of coefficients per
    // channel, beginning (0,0,0), (0,2,0), (0,4,0). curet pairs triple t with coefficient t, so
    // changing the loop order would attach coefficients to the wrong basis functions.
    static const std::vector<Triple> triples = [] {
        std::vector<Triple> list;
        for (int i = 0; i <= 8; ++i)
            for (int j = i; j <= 8; ++j)
                for (int k = 0; k <= 8; ++k)
                    if (k <= i && k <= j && (i + k) % 2 == 0 && (j + k) % 2 == 0)
                        list.push_back({i, j, k});
        return list;
    }();
    return triples;
}

// The first 256 x 256 x 3 bytes of a McCool texture, read as 8-bit RGB texels (no header is
// parsed). False for a file that cannot be opened or is shorter.
bool readTexture(const std::string& path, std::vector<uint8_t>& texels)
{
    const size_t bytes = size_t(BRDFConverter::kMcCoolSide) * BRDFConverter::kMcCoolSide * 3;
    if (path.empty())
        return false;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    texels.assign(bytes, 0);
    size_t read = std::fread(texels.data(), 1, bytes, f);
    std::fclose(f);
    return read == bytes;
}

// The texel of a texture for a direction w in the frame of the normal; false outside the texture.
bool lookup(const std::vector<uint8_t>& texels, const double* w, const uint8_t*& texel)
{
    const int side = BRDFConverter::kMcCoolSide;
    // The direction is projected by x / (z + 1) and scaled about the texture centre. The normal
    // (0, 0, 1) lands on column 128, row 128, and (1, 0, 0) on column 240. Rows are flipped, so a
    // larger y gives a smaller row.
    double column = std::floor((w[0] * 0.875 / (2 * (w[2] + 1)) + 0.5) * side);
    double row = std::floor((1 - (w[1] * 0.875 / (2 * (w[2] + 1)) + 0.5)) * side);
    // Written as a negated range test so that NaN, which arises when w is exactly opposite the
    // normal, is rejected before the conversion to size_t.
    if (!(column >= 0 && column < side && row >= 0 && row < side))
        return false;
    // Points into the caller's vector, which must stay alive and unresized while the texel is in
    // use.
    texel = &texels[(size_t(row) * side + size_t(column)) * 3];
    return true;
}
} // namespace

BRDFConverter::BRDFConverter(SHRMFolders roots) : folders(std::move(roots)) {}

void BRDFConverter::reset()
{
    brdf.assign(size_t(3) * kN * kN * kN, 0.0);
    valbrdf.assign(size_t(3) * kN * kN * kN, 0);
}

void BRDFConverter::set(int a, int b, int k, const double value[3])
{
    for (int c = 0; c < 3; ++c) {
        // Must match the layout that cell() reads: channel 1, a = 2, b = 3, k = 4 is element
        // 1020304.
        size_t index = ((size_t(c) * kN + a) * kN + b) * kN + k;
        brdf[index] = value[c];
        valbrdf[index] = 1;
    }
}

BRDFConverter::Cell BRDFConverter::geometry(int a, int b, int k)
{
    Cell cell{};
    // The z axis is the mirror direction of V about N, because N lies halfway between z and V.
    // Thus a is the angle between L and the mirror direction and b the angle between V and it,
    // both in steps of 1.8 degrees, while k turns L around it in steps of 3.6. For a = 0, b = 50,
    // V is (1, 0, 0), L is (0, 0, 1) and H coincides with N.
    double alpha = a * std::numbers::pi / kN, beta = b * std::numbers::pi / kN, gamma = 2 * std::numbers::pi * k / kN;
    cell.V[0] = std::sin(beta);
    cell.V[2] = std::cos(beta);
    cell.N[0] = std::sin(beta / 2);
    cell.N[2] = std::cos(beta / 2);
    cell.L[0] = std::sin(alpha) * std::cos(gamma);
    cell.L[1] = std::sin(alpha) * std::sin(gamma);
    cell.L[2] = std::cos(alpha);
    double length = 0.0;
    for (int i = 0; i < 3; ++i) {
        cell.H[i] = cell.L[i] + cell.V[i];
        length += cell.H[i] * cell.H[i];
    }
    length = std::sqrt(length);
    // Exactly opposite L and V add up to zero; H then stays zero instead of becoming NaN.
    if (length > 0)
        for (double& h : cell.H)
            h /= length;
    // The frame of the normal: z along N, x in the plane of V and R.
    const double X[3] = {std::cos(beta / 2), 0.0, -std::sin(beta / 2)}, Y[3] = {0.0, 1.0, 0.0};
    // The arrays decay to pointers inside the pairs, so writing through `to` fills l, v and h of
    // the cell itself. H has to be normalised before this point.
    for (auto [from, to] : {std::pair{cell.L, cell.l}, std::pair{cell.V, cell.v}, std::pair{cell.H, cell.h}}) {
        to[0] = dot(from, X);
        to[1] = dot(from, Y);
        to[2] = dot(from, cell.N);
    }
    cell.NdotL = dot(cell.N, cell.L);
    cell.NdotH = dot(cell.N, cell.H);
    return cell;
}

void BRDFConverter::setuplegendre()
{
    mCosTheta.resize(kN);
    mSinTheta.resize(kN);
    mCosPhi.resize(kN);
    mSinPhi.resize(kN);
    mMultiAngle.assign(size_t(2) * (2 * kZ + 1) * kN, 0.0);
    for (int i = 0; i < kN; ++i) {
        double theta = i * std::numbers::pi / kN, phi = 2 * std::numbers::pi * i / kN;
        mCosTheta[i] = std::cos(theta);
        mSinTheta[i] = std::sin(theta);
        mCosPhi[i] = std::cos(phi);
        mSinPhi[i] = std::sin(phi);
        for (int m = -kZ; m <= kZ; ++m) {
            // Each azimuth sample holds 41 cosine and sine pairs, with m shifted by 20 to make the
            // index non-negative. Zreal repeats this formula, so both must change together.
            size_t index = 2 * (size_t(2 * kZ + 1) * i + kZ + m);
            mMultiAngle[index] = std::cos(m * phi);
            mMultiAngle[index + 1] = std::sin(m * phi);
        }
    }
    // Zernike radial polynomials at radii sqrt(2) sin(s pi / 400): the hemisphere onto the unit
    // disc with equal area, radius sample s standing for the polar angle s (pi/2) / 100.
    mRadial.assign(size_t(kZ + 1) * (kZ + 1) * kN, 0.0);
    // Radial polynomials exist only where n and m have the same parity; the other entries keep the
    // zero from assign.
    for (int n = 0; n <= kZ; ++n)
        for (int m = n % 2; m <= n; m += 2)
            for (int s = 0; s < kN; ++s) {
                double r = std::sqrt(2.0) * std::sin(s * std::numbers::pi / 400), sum = 0.0;
                for (int t = 0; t <= (n - m) / 2; ++t) {
                    // tgamma(x + 1) is x factorial. For n = 2, m = 0 the terms are 2 r^2 and -1,
                    // giving 2 r^2 - 1. At s = 0 the constant term survives because pow(0, 0) is
                    // 1.
                    double term =
                        std::tgamma(n - t + 1.0) / (std::tgamma(t + 1.0) * std::tgamma((n + m) / 2 - t + 1.0) *
                                                    std::tgamma((n - m) / 2 - t + 1.0));
                    sum += (t % 2 ? -term : term) * std::pow(r, n - 2 * t);
                }
                mRadial[(size_t(n) * (kZ + 1) + m) * kN + s] = sum * std::sqrt((n + 1) / (2 * std::numbers::pi));
            }
}

double BRDFConverter::comb(int n, int m)
{
    if (m < 0 || n < m)
        return 0.0;
    double value = 1.0;
    for (int i = 1; i <= m; ++i)
        value = value * (n - m + i) / i;
    return value;
}

void BRDFConverter::findangles(const double* v, double& theta, double& phi)
{
    // Rounding can push the z of a unit vector slightly past 1, where acos would return NaN.
    theta = std::acos(std::clamp(v[2], -1.0, 1.0));
    phi = std::atan2(v[1], v[0]);
}

double BRDFConverter::Rlmvalreal(int n, int m, double rho) const
{
    m = std::abs(m);
    // Orders without a polynomial, a negative or NaN radius, and tables not yet set up give 0
    // rather than an index out of range.
    if (n < 0 || n > kZ || m > n || (n - m) % 2 != 0 || mRadial.empty() || !(rho >= 0))
        return 0.0;
    rho = std::min(rho, double(kN - 1));
    int i = int(rho);
    double t = rho - i;
    const double* row = &mRadial[(size_t(n) * (kZ + 1) + m) * kN];
    // A rho of 12.25 blends three quarters of sample 12 with one quarter of sample 13. The last
    // sample has no right neighbour and is returned as it is.
    return i + 1 < kN ? (1 - t) * row[i] + t * row[i + 1] : row[i];
}

double BRDFConverter::Zreal(int n, int m, double rho, double phi) const
{
    int am = std::abs(m);
    if (am > kZ || mMultiAngle.empty() || !(phi >= 0))
        return 0.0;
    // The azimuth is periodic: 99.5 lies halfway between samples 99 and 0. Negative values have
    // already been refused above.
    phi = std::fmod(phi, double(kN));
    int j = int(phi);
    double t = phi - j;
    auto angle = [&](int at) {
        size_t index = 2 * (size_t(2 * kZ + 1) * at + kZ + am);
        // The sign of m selects the function: zero and positive take cos(m phi), negative takes
        // sin(|m| phi). The factor sqrt(2) below applies to every m but 0.
        return m >= 0 ? mMultiAngle[index] : mMultiAngle[index + 1];
    };
    double azimuth = (1 - t) * angle(j) + t * angle((j + 1) % kN);
    return Rlmvalreal(n, am, rho) * azimuth * (m != 0 ? std::sqrt(2.0) : 1.0);
}

double BRDFConverter::Zrealiso(int i, int j, int k, double rhoL, double rhoV, double phi) const
{
    // The light is placed at azimuth 0 and phi is the azimuth of the view relative to it, so the
    // result depends on their difference alone.
    double value = Zreal(i, k, rhoL, 0) * Zreal(j, k, rhoV, phi);
    if (k != 0)
        value += Zreal(i, -k, rhoL, 0) * Zreal(j, -k, rhoV, phi);
    return value;
}

bool BRDFConverter::sigma(double s)
{
    // A width of zero or less would fill the table with infinities and NaN.
    if (!(s > 0) || !std::isfinite(s))
        return false;
    reset();
    return fillCells([&](const Cell& g, double rgb[3]) {
        // Rounding may carry the cosine just beyond 1 in magnitude; it is pulled back so that acos
        // does not give NaN.
        double nh = std::fabs(g.NdotH) > 1 ? g.NdotH * 0.999 : g.NdotH;
        double delta = std::acos(nh);
        // A Gaussian in the angle between N and H, equal in all channels. It peaks at 1 / (4 pi
        // s^2) and falls to 1/e of that when the angle equals s.
        rgb[0] = rgb[1] = rgb[2] = std::exp(-delta * delta / (s * s)) / (4 * std::numbers::pi * s * s);
        return true;
    });
}

bool BRDFConverter::kaykajiya(double s)
{
    reset();
    for (int a = 0; a < kN; ++a)
        for (int b = 0; b < kN; ++b) {
            // Depends only on a and b, so one value serves all 100 cells along k. Clamping keeps
            // pow from a negative base, which is NaN for fractional exponents; a and b more than
            // 50 steps apart have base 0. This model bypasses fillCells, so cells with N.L below 0
            // are computed too.
            double value = std::pow(std::max(0.0, std::cos(a * std::numbers::pi / kN - b * std::numbers::pi / kN)), s);
            const double rgb[3] = {value, value, value};
            for (int k = 0; k < kN; ++k)
                set(a, b, k, rgb);
        }
    return true;
}

bool BRDFConverter::lafortune(const std::string& lobeFile)
{
    std::string text;
    if (lobeFile.empty() || !SHRMTextReader::readFile(lobeFile, text))
        return false;
    std::vector<LafortuneLobe> lobes;
    // The lobes are parsed before reset, so an unreadable file leaves the previous table as it
    // was.
    if (!readLobes(std::move(text), lobes))
        return false;
    reset();
    return fillCells([&](const Cell& g, double rgb[3]) {
        for (const LafortuneLobe& lobe : lobes)
            for (int c = 0; c < 3; ++c) {
                // With cx = -1 and cz = 1 the base is the cosine between the light and the
                // mirrored view, 1 at exact reflection. Lobes add up, and a file with zero lobes
                // gives a black table and success.
                double base = lobe.cx[c] * (g.l[0] * g.v[0] + g.l[1] * g.v[1]) + lobe.cz[c] * g.l[2] * g.v[2];
                rgb[c] += std::pow(std::max(0.0, base), lobe.e[c]) * g.NdotL;
            }
        return true;
    });
}

bool BRDFConverter::mccool(const std::string& textureSet, const double scale[3], double ambient)
{
    std::vector<uint8_t> p, q, h;
    const std::string base = "brdffiles/mccool/" + textureSet + "/";
    if (!readTexture(folders.find(base + "p.ppm"), p) || !readTexture(folders.find(base + "q.ppm"), q) ||
        !readTexture(folders.find(base + "h.ppm"), h))
        return false;
    reset();
    return fillCells([&](const Cell& g, double rgb[3]) {
        const uint8_t *pv, *pl, *qh, *hh;
        // A direction outside its texture aborts the whole conversion. Directions on or above the
        // surface stay between rows and columns 16 and 240.
        if (!lookup(p, g.v, pv) || !lookup(p, g.l, pl) || !lookup(q, g.h, qh) || !lookup(h, g.h, hh))
            return false;
        // The ambient part is added without the N.L factor; only the product of the p, p and q
        // texels is weighted by it.
        for (int c = 0; c < 3; ++c)
            rgb[c] = 0.25 * ambient * hh[c] + scale[c] * pv[c] * pl[c] * qh[c] * g.NdotL / 2550.0;
        return true;
    });
}

bool BRDFConverter::curet(int sample)
{
    // 61 coefficient sets: any other sample number would index past them.
    if (sample < 1 || sample > kCuretSamples)
        return false;
    std::string text;
    std::string path = folders.find("Internal/zercoeffs");
    if (path.empty() || !SHRMTextReader::readFile(path, text))
        return false;
    SHRMTextReader reader(std::move(text));
    const size_t total = size_t(kCuretSamples) * 3 * kCuretCoefficients;
    std::vector<double> coefficients(total);
    // Exactly 61 x 3 x 55 = 10065 numbers are required: a shorter file fails in this loop, and one
    // further number fails the check after it.
    for (double& value : coefficients)
        if (!reader.readDouble(value))
            return false;
    double extra;
    if (reader.readDouble(extra))
        return false;
    const std::vector<Triple>& triples = curetTriples();
    // Samples count from 1 and are stored channel by channel, so sample 2 begins at element 165.
    const double* chosen = &coefficients[size_t(sample - 1) * 3 * kCuretCoefficients];
    reset();
    std::vector<float> basis(triples.size());
    // setuplegendre must have run, as ExtractBRDF sees to; without its tables Zreal returns 0 and
    // every cell would come out black.
    return fillCells([&](const Cell& g, double rgb[3]) {
        double thetaL, phiL, thetaV, phiV;
        findangles(g.l, thetaL, phiL);
        findangles(g.v, thetaV, phiV);
        double dphi = phiV - phiL;
        // Zreal answers 0 for a negative azimuth, so the difference is brought into the range from
        // 0 to 2 pi first.
        if (dphi < 0)
            dphi += 2 * std::numbers::pi;
        // Converts angles to sample positions: a polar angle of 45 degrees becomes 50, and 90
        // degrees would be 100, hence the limit at the last sample, 99.
        double rhoL = std::min(thetaL / (std::numbers::pi / 2) * kN, double(kN - 1));
        double rhoV = std::min(thetaV / (std::numbers::pi / 2) * kN, double(kN - 1));
        double phi = std::min(dphi / (2 * std::numbers::pi) * kN, double(kN - 1));
        double cosL = std::cos(thetaL);
        // Zreal of every order and degree the triples use, once per cell; the
        // isotropic products below are those of Zrealiso.
        double zl[9][17], zv[9][17];
        for (int n = 0; n <= 8; ++n)
            for (int m = -n; m <= n; ++m) {
                // Adding 8 maps m = -8..8 to 0..16, so iso finds the sine partner of kk at 8 - kk.
                zl[n][m + 8] = Zreal(n, m, rhoL, 0);
                zv[n][m + 8] = Zreal(n, m, rhoV, phi);
            }
        auto iso = [&](int i, int j, int kk) {
            double value = zl[i][kk + 8] * zv[j][kk + 8];
            if (kk != 0)
                value += zl[i][8 - kk] * zv[j][8 - kk];
            return value;
        };
        for (size_t t = 0; t < triples.size(); ++t) {
            const Triple& x = triples[t];
            double value = cosL * iso(x.i, x.j, x.k);
            // Each unequal pair is stored once in the triples; adding the swapped product makes
            // the expansion symmetric in light and view, apart from the cosL factor.
            if (x.i != x.j)
                value += cosL * iso(x.j, x.i, x.k);
            basis[t] = float(value);
        }
        for (int c = 0; c < 3; ++c)
            for (size_t t = 0; t < triples.size(); ++t)
                rgb[c] += chosen[size_t(c) * kCuretCoefficients + t] * basis[t];
        return true;
    });
}

bool BRDFConverter::writebrdf(const std::string& path) const
{
    // Refuses to write until a model has sized the table through reset.
    if (path.empty() || brdf.size() != size_t(3) * kN * kN * kN)
        return false;
    Bitmap image;
    // One row of 100 float pixels per (a, b) pair, 10000 rows in all, with k running across: a =
    // 2, b = 3 is row 203. Rows are located by getRowBytes, so no tight packing is assumed.
    image.setData(kN, kN * kN, 3, 32, nullptr, true);
    image.setColorType(Bitmap::kColorRGB);
    image.setChannelCount(3);
    for (int a = 0; a < kN; ++a)
        for (int b = 0; b < kN; ++b) {
            float* row = reinterpret_cast<float*>(image.getData() + size_t(a * kN + b) * image.getRowBytes());
            for (int k = 0; k < kN; ++k)
                for (int c = 0; c < 3; ++c)
                    row[3 * k + c] = float(cell(c, a, b, k));
        }
    return TIFFOutput(path).writeBitmapToFile(image, 1, 72.0f, false);
}

bool BRDFConverter::readLobes(std::string text, std::vector<LafortuneLobe>& lobes)
{
    SHRMTextReader reader(std::move(text));
    int count;
    lobes.clear();
    if (!reader.readInt(count) || count < 0)
        return false;
    for (int n = 0; n < count; ++n) {
        std::string word;
        LafortuneLobe lobe;
        if (!reader.readWord(word) || word != "lobe")
            return false;
        // Nine numbers follow the word: three cx, three cz, three exponents. The lobe is appended
        // only once all are read, so a failure leaves just the complete ones; text after the last
        // lobe is ignored.
        for (double* group : {lobe.cx, lobe.cz, lobe.e})
            for (int c = 0; c < 3; ++c)
                if (!reader.readDouble(group[c]))
                    return false;
        lobes.push_back(lobe);
    }
    return true;
}

bool BRDFConverter::readParameters(std::string text, BRDFModelParameters& p)
{
    SHRMTextReader reader(std::move(text));
    // The factor comes before the keyword, as in "1 sigma 0.2". What follows depends on the
    // keyword, and fields of other models keep their previous values.
    if (!reader.readDouble(p.mulfac) || !reader.readWord(p.keyword))
        return false;
    if (p.keyword == "sigma" || p.keyword == "kaykajiya")
        return reader.readDouble(p.value);
    if (p.keyword == "lafortune")
        return reader.readWord(p.name);
    if (p.keyword == "mccool")
        return reader.readWord(p.name) && reader.readDouble(p.scale[0]) && reader.readDouble(p.scale[1]) &&
               reader.readDouble(p.scale[2]) && reader.readDouble(p.ambient);
    if (p.keyword == "curet")
        return reader.readInt(p.sample);
    return false;
}

int BRDFConverter::ExtractBRDF(const std::string& parameterFile, const std::string& material)
{
    std::string text;
    BRDFModelParameters p;
    if (!SHRMTextReader::readFile(parameterFile, text) || !readParameters(std::move(text), p))
        return 0;
    // Only curet reads these tables, but they are filled before the choice of model so that it can
    // rely on them.
    setuplegendre();
    bool converted = false;
    if (p.keyword == "sigma")
        converted = sigma(p.value);
    else if (p.keyword == "lafortune")
        converted = lafortune(folders.find(p.name));
    else if (p.keyword == "kaykajiya")
        converted = kaykajiya(p.value);
    else if (p.keyword == "mccool")
        converted = mccool(p.name, p.scale, p.ambient);
    else if (p.keyword == "curet")
        converted = curet(p.sample);
    // The table is written only after a successful conversion, so a failing model does not touch a
    // cached file from earlier.
    if (!converted || !writebrdf(folders.writePath("Cache/" + material + "_ref.RGB.tif")))
        return 0;
    return kDepth;
}

int BRDFConverter::ExtractLafortuneBRDF(const std::string& material, const std::string& lobeFile)
{
    // No setuplegendre here, because the Lafortune model does not use the Zernike tables. A lobe
    // file that is not found yields an empty path, which lafortune rejects.
    if (!lafortune(folders.find(lobeFile)) || !writebrdf(folders.writePath("Cache/" + material + "_ref.RGB.tif")))
        return 0;
    return kDepth;
}
