// The spherical-harmonic reflection-map manager of one 3-D view: its settings, working arrays and
// analysis results, the spherical-harmonic tables and rotation matrices, the environment light
// coefficients with the light file "AngularMap.lsh", the BRDF tables with their coefficients, the
// builder of reflection maps (SHRM files) and the five map lists of one 3-D view (qorMap.h).
// Everything runs on the caller's thread; the map lists need its GL context. Files are found and written through the manager's
// folder roots (shrmFolders.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qor_3D/shrmFolders.h"

class Bitmap;
class ShrmList;
class BumpMapList;
class ModMapList;
class TexMapList;
class Tex1DMapList;

// Wigner rotation elements about the y axis, computed by formula.
class DMatrix {
public:
    // The small-d element d(l)(m, m')(beta), from the Jacobi-polynomial form with log-factorial
    // prefactors: stable and finite for every order the system uses (up to 100 and beyond).
    static double Getdlmm(int l, int m, int mp, double beta);
    // The element of the rotation by beta about y in the real basis (cosine functions for m >= 0,
    // sine functions for m < 0); 0 between a cosine and a sine function.
    static double GetDlmm(int l, int m, int mp, double beta);
    // Writes the rotation table for l <= order and beta = s pi / samples: per (l, s) one line of
    // "l s" and the (2l+1)^2 elements, m outer and m' inner. False when the file cannot be written.
    static bool MakeDMatrix(int order, int samples, const std::string& path);
    // Writes the radial rotation table: per (l, s) "l s" and the l+1 elements with m = k and
    // m' = 0, k = 0..l. Made at build time for the shipped effects database.
    static bool MakeRadialDMatrix(int order, int samples, const std::string& path);
};

// y up: x = cos(elevation) cos(azimuth), y = sin(elevation), z = cos(elevation) sin(azimuth).
void Polar2Cartesian(float elevation, float azimuth, float& x, float& y, float& z);
// out = v - (v . n) n.
void ProjectVectorPlane(const float* v, const float* n, float* out);

class SHRMManagerBase {
public:
    // The highest order any light file or table of the system holds; a light file stating a
    // higher one is refused.
    static constexpr int kMaxLightOrder = 100;
    // The largest side of a BRDF table; a table file that would make a larger one is refused.
    static constexpr int kMaxBRDFSide = 1024;
    // Energies below this count as this when analysed, so that a black light or BRDF analyses
    // without dividing by zero.
    static constexpr double kEnergyFloor = 1e-5;

    SHRMManagerBase();
    SHRMManagerBase(const SHRMManagerBase&) = delete;
    SHRMManagerBase& operator=(const SHRMManagerBase&) = delete;
    virtual ~SHRMManagerBase();

    // Releases every working array and table and the profile bitmap; safe to call twice.
    virtual void Free();
    virtual void RefreshUI() {}

    // ---- tables and rotation matrices
    void InitLegendre(int order, int samples);
    bool InitTables(bool loadRotation);
    bool LoadDMatrix();
    double plmvalreal(int l, int m, double fraction) const;
    double expreal(int m, double fraction) const;
    double Yreal(int l, int m, double thetaFraction, double phiFraction) const;
    double Dval(int l, int m, int mp, double fraction) const;
    // The text of a rotation table of that order and sample count into `table` (sized here):
    // per (l, s) the line "l s" and its elements; false at a line out of sequence or a missing
    // element.
    static bool readRotationTable(std::string text, int order, int samples, bool radial, std::vector<double>& table);

    // ---- environment light
    bool ReadEnvironment(const std::string& name);
    bool Environment2SHCoeffs(const std::string& name);
    void FindLightCoeffs_AngularFast(const double* plane, double* coeffs);
    void CreateAngmapFromLonglat(std::vector<double>* out, const std::vector<double>* in, int side, int height,
                                 int width);
    void DoAnalysisLight();
    bool LoadLightSH(const std::string& path);
    // The parsing half of LoadLightSH: the order and the coefficients of a light file into the
    // light coefficients. False for a file that cannot be read, an order outside 0..100 or a line
    // out of sequence.
    bool ReadLightFile(const std::string& path);
    void CreateLightFromCoeffs_AngularFast(double* plane, const double* coeffs, int side);
    bool CreateLightFromCoeffs();
    double lightCoeff(int channel, int l, int m) const;

    // ---- BRDF tables and coefficients
    void Set1BRDF(const Bitmap* profile);
    bool Load3DBRDFReflection(const std::string& path);
    bool Load3DBRDFNormal(const std::string& path);
    // The loading half of both: a reflection table as it is, or a normal table with its azimuth
    // mirrored and the other half of each side zero, not yet recentred. Refuses a depth that does
    // not cut the image into whole slices and tables with a side above kMaxBRDFSide.
    bool readBRDFImage(const std::string& path, bool normal);
    bool LoadASTMBRDF(const std::string& path) { return (void)path, false; }
    void CreatePhongBRDF(int exponent);
    bool WriteBRDF(const std::string& path) const;
    void CalcBRDFEnergy();
    void FindBRDFCoeffs(int channel);
    void FindPhongBRDFCoeffs(int channel);
    void Find1DBRDFCoeffs(int channel);
    void DoAnalysisBRDF();
    // Allocates the zeroed BRDF coefficients for the current orders.
    void AllocBRDFCoeffs();
    double& brdfCell(int channel, int d, int r, int k);
    double brdfCoeff(int channel, int l, int p, int q) const;
    // The number in the depth file beside a BRDF table file: 8 when there is none, 0 when it
    // holds no number.
    static int readDepth(const std::string& path);
    // Writes `m_nBRDFDepth` as the depth file beside the table file at path.
    bool writeDepth(const std::string& tablePath) const;

    // ---- the builder
    // Builds the reflection map of the environment's light and the named material (a folder of
    // "BRDFs/"; empty in the radial modes) as SHRMs/<shrm>/map: six cube-face files or one
    // long-lat file, below the cache root. False, with a message, when the light file or the
    // material is missing or a file cannot be written; nothing is left half written.
    bool BuildSHRM(const std::string& environment, const std::string& brdf, const std::string& shrm, bool cube);
    void CreateSHRMReflectionMap();
    void WarpSHRMReflectionMap();
    // The warped map's coefficients in the direction (x, y, z), bilinear between grid cells:
    // out[channel * K + k] for the K = (order + 1)^2 coefficients p = 0..order, q = -p..p.
    void setvars(double x, double y, double z, int order, double* out) const;
    bool WriteCubeSHRM(const std::string& base);
    bool WriteBigSHRM(const std::string& base);
    // Writes one SHRM file of N x N samples from `values` (per sample the three channels, each
    // with its K coefficients): the header of maxima x headerScale, then each value over its
    // maximum coded in 16 bits, high byte first. False when the file cannot be written or a
    // value is not finite.
    static bool WriteSHRMFile(const std::string& path, const std::vector<double>& values, int N, int K,
                              float headerScale);

    // ---- settings
    SHRMFolders m_folders;
    int m_nMaxTheta = 100;
    int m_nMaxPhi = 100;
    int m_nLightOrder = 10;
    int m_nPOrder = 5;
    int m_nLOrderMax = 0;
    int m_nPOrderMax = 0;
    float m_fHeaderScale = 1.0f;
    int m_nCubeSize = 64;
    int m_nPhongExponent = 32;
    int m_nBRDFRows = 100;
    int m_nBRDFCols = 100;
    int m_nBRDFDepth = 8;
    int m_nFileDepth = 1;
    double m_dSHRMScale = 1.0;
    double m_dGamma = 0.45454543828964233;
    double m_dEnvGain1 = 1.0;
    double m_dEnvGain2 = 1.0;
    std::string m_strEnvironment;
    int m_nThetaSupersample = 1;
    int m_nPixelSupersample = 1;

    bool m_bRadialLobe = false;
    bool m_bPhong = false;
    bool m_bLobeCoefficients = true;
    bool m_bUseAnalysedOrders = false;
    bool m_bUseAnalysedLightOrder = false;
    bool m_bAnalyseOnly = false;
    bool m_bPreviewLightOnly = false;
    bool m_bLongLat = false;

    // ---- read by the map lists
    float m_fMapExposure = 1.0f;
    int m_nMapOrderMax = 0;
    int m_nMapBand = -1; // the single order map updates add up, -1 for all

    // ---- analysis
    double m_dLightEnergy[3] = {0, 0, 0};
    double m_dBRDFEnergy[3] = {0, 0, 0};
    double m_dLightThreshold = 0.97;
    double m_dBRDFThreshold = 0.97;
    int m_nFoundLOrder = 0;
    int m_nFoundPOrder = 0;
    int m_nLostLPercent[3] = {0, 0, 0};
    int m_nLostPPercent[3] = {0, 0, 0};

    // ---- tables
    int m_nLegendreOrderMax = 0;
    int m_nLegendreSamples = 0;
    std::vector<double> m_legendre;
    std::vector<double> m_sinTheta;
    std::vector<double> m_sinPhi;
    std::vector<double> m_cosPhi;
    std::vector<double> m_multiAngle;
    int m_nDOrder = 20;
    int m_nDSamples = 100;
    int m_nPhongDOrder = 100;
    int m_nPhongDSamples = 100;
    std::vector<double> m_dmat;      // [l][m + 20][m' + 20][s]
    std::vector<double> m_dphongmat; // [l][k][s]

    // ---- working arrays
    std::vector<double> m_envPlanes[3]; // [row][column]
    std::vector<double> m_lightCoeffs;  // [channel][l][m + L]
    std::vector<double> m_brdf;         // [channel][d][r][k]
    std::vector<double> m_brdfCoeffs;   // [channel][l][p][q]
    std::unique_ptr<Bitmap> m_profile;  // the 1-D lobe profile
    // The builder's: light times BRDF [l][m + Lc][p][q + P][channel] (Lc the order convolved),
    // and the reflection map before and after warping, [theta row][phi column][p][q + P][channel].
    std::vector<double> m_convolved;
    int m_nConvolvedOrder = 0;
    std::vector<double> m_reflectionMap;
    std::vector<double> m_warpedMap;

    // ---- the map lists of the view
    std::unique_ptr<ShrmList> m_pShrmList;
    std::unique_ptr<BumpMapList> m_pBumpMapList;
    std::unique_ptr<ModMapList> m_pModMapList;
    std::unique_ptr<TexMapList> m_pTexMapList;
    std::unique_ptr<Tex1DMapList> m_pTex1DMapList;

    // ---- progress, each may be unset
    static void (*m_pProgressTex)(const char* text);
    static void (*m_pProgressSet)(int position);
    static void (*m_pProgressMinMax)(int low, int high);
    static void (*m_pProgressLen)(int steps);
    static void (*m_pProgressInc)();

protected:
    static void progressText(const char* text);
    static void progressSet(int position);
    static void progressMinMax(int low, int high);
    static void progressLen(int steps);
    static void progressInc();
    double legendreAt(int l, int m, int i) const
    {
        return m_legendre[(size_t(l) * (m_nLegendreOrderMax + 1) + m) * m_nLegendreSamples + i];
    }
    bool loadTable(const std::string& path, int order, int samples, bool radial);
    void RecenterBRDF();
    // The material's table into the BRDF table, found by the first file of the material that a
    // loader takes; false with a message.
    bool loadBRDFSource(const std::string& brdf);
    // Index of the convolved coefficient (l, m, p, q, channel).
    size_t convolvedIndex(int l, int m, int p, int q, int c) const
    {
        const int Lc = m_nConvolvedOrder, P = m_nPOrder;
        return ((((size_t(l) * (2 * Lc + 1) + size_t(m + Lc)) * (P + 1) + size_t(p)) * (2 * P + 1) + size_t(q + P)) *
                3) +
               size_t(c);
    }
    // Index of a reflection-map cell coefficient.
    size_t mapIndex(int i, int j, int p, int q, int c) const
    {
        const int P = m_nPOrder;
        return ((((size_t(i) * m_nMaxPhi + size_t(j)) * (P + 1) + size_t(p)) * (2 * P + 1) + size_t(q + P)) * 3) +
               size_t(c);
    }
};
