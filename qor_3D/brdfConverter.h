// Material models turned into BRDF tables: a Lafortune lobe file, or a parameter file
// "BRDF_params.txt" naming "sigma", "lafortune", "kaykajiya", "mccool" or "curet". The model is
// sampled on a reflection-centred grid of 100 x 100 x 100 cells per colour channel and written as
// the cached table image "Cache/<material>_ref.RGB.tif", which loads as a reflection table of
// depth 100. One converter object holds the tables of one conversion at a time; conversions do
// not influence each other.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qor_3D/shrmFolders.h"

class SHRMTextReader;

// What a parameter file "BRDF_params.txt" says: the model and its parameters.
struct BRDFModelParameters {
    double mulfac = 0.0; // reserved, no effect
    std::string keyword; // "sigma", "lafortune", "kaykajiya", "mccool" or "curet"
    double value = 0.0;  // the sigma width or the kaykajiya exponent
    std::string name;    // the lobe file or the McCool texture set
    double scale[3] = {0.0, 0.0, 0.0};
    double ambient = 0.0;
    int sample = 0; // the CUReT sample
};

// One lobe of a Lafortune lobe file: Cx, Cz and the exponent per colour channel.
struct LafortuneLobe {
    double cx[3], cz[3], e[3];
};

class BRDFConverter {
public:
    static constexpr int kSide = 100;        // cells per axis
    static constexpr int kDepth = 100;       // the depth of every table written
    static constexpr int kZernikeOrder = 20; // radial polynomials n <= 20
    static constexpr int kCuretSamples = 61;
    static constexpr int kCuretCoefficients = 55; // per sample and channel
    static constexpr int kMcCoolSide = 256;

    explicit BRDFConverter(SHRMFolders folders);

    // Reads the parameter file and converts its model; writes the cached table of the material.
    // Returns the depth 100, or 0 when the file ends early, names no known model, or the model
    // fails.
    int ExtractBRDF(const std::string& parameterFile, const std::string& material);
    // Converts a lobe file and writes the cached table: 100, or 0 when the lobe file fails.
    int ExtractLafortuneBRDF(const std::string& material, const std::string& lobeFile);
    bool writebrdf(const std::string& path) const;

    // The parsing halves: false when the text ends early or names no known model, or when a
    // lobe entry's word is not "lobe" or the lobe count is negative.
    static bool readParameters(std::string text, BRDFModelParameters& parameters);
    static bool readLobes(std::string text, std::vector<LafortuneLobe>& lobes);

    // The models: each fills every cell of the table, false when its parameters or data fail.
    bool lafortune(const std::string& lobeFile);
    bool sigma(double sigmaValue);
    bool kaykajiya(double exponent);
    bool mccool(const std::string& textureSet, const double scale[3], double ambient);
    bool curet(int sample);

    // Helpers of the Zernike expansion; radius and azimuth arguments are sample positions 0..99,
    // interpolated linearly between samples (the azimuth wraps).
    void setuplegendre();
    static double comb(int n, int m);
    static void findangles(const double* v, double& theta, double& phi);
    double Rlmvalreal(int n, int m, double rho) const;
    double Zreal(int n, int m, double rho, double phi) const;
    double Zrealiso(int i, int j, int k, double rhoL, double rhoV, double phi) const;

    double cell(int channel, int a, int b, int k) const
    {
        return brdf[((size_t(channel) * kSide + a) * kSide + b) * kSide + k];
    }

    SHRMFolders folders;
    std::vector<double> brdf;     // [channel][a][b][k]
    std::vector<uint8_t> valbrdf; // [channel][a][b][k]: 1 where computed

private:
    // The geometry of cell (a, b, k): light L, view V, normal N, half vector H, and L and V in
    // the frame of N.
    struct Cell {
        double L[3], V[3], N[3], H[3], l[3], v[3], h[3], NdotL, NdotH;
    };
    static Cell geometry(int a, int b, int k);
    void reset();
    void set(int a, int b, int k, const double value[3]);
    // Every cell set from its geometry: a cell lit from above its surface (N.L >= 0) takes
    // the colour `shade` gives it, the others black; a shade that fails (false) stops the
    // filling there.
    template <class Shade>
    bool fillCells(Shade shade)
    {
        for (int a = 0; a < kSide; ++a)
            for (int b = 0; b < kSide; ++b)
                for (int k = 0; k < kSide; ++k) {
                    const Cell g = geometry(a, b, k);
                    double rgb[3] = {0, 0, 0};
                    if (g.NdotL >= 0 && !shade(g, rgb))
                        return false;
                    set(a, b, k, rgb);
                }
        return true;
    }

    // Converter tables: polar and azimuth samples, the multiple angles (cos m phi, sin m phi) for
    // m = -20..20, and the weighted Zernike radial polynomials at the 100 radii.
    std::vector<double> mCosTheta, mSinTheta, mCosPhi, mSinPhi, mMultiAngle, mRadial;
};
