// The printer characterisation model: a measured CMY or CMYK grid turned into Bezier
// surfaces per grid slice, queried for Lab (and XYZ) or for a reflectance spectrum.
#pragma once

#include <cstdint>

#include "Profiling/CollectData.h"
#include "Profiling/bezierSurface.h"
#include "Profiling/prProfData.h"
#include "Profiling/profStructure.h"

constexpr uint32_t cNONE = 0x20202020;     // "    "
constexpr uint32_t cLAB = 0x4C616220;      // "Lab "
constexpr uint32_t cSPECTRAL = 0x53706563; // "Spec"

constexpr int16_t kCLUTErrMemory = -108;
constexpr int16_t kCLUTErrNoModel = -1; // no surfaces to query
constexpr int16_t kCLUTErrLayout = -1;  // the set's grid does not fit its strides, or has no spectra

// The surfaces of one K level of the spectral model.
struct SPECTRAL_LEVEL {
    int16_t n = 0;                 // grid size of the level
    Surface** cSurfaces = nullptr; // n x G each: slice s, wavelength group g at s + n * g
    Surface** mSurfaces = nullptr;
    Surface** ySurfaces = nullptr;
};

class CLUT_Data {
public:
    // Takes the data colour space and the table shapes from the description (sized by
    // ICC_PrProf_DATA) and allocates the printer-profile side; err receives 0 or -108.
    CLUT_Data(const PROF_STRUCTURE& description, const PROF_CREATION_FLAGS& flags, int16_t* err);
    ~CLUT_Data();
    CLUT_Data(const CLUT_Data&) = delete;
    CLUT_Data& operator=(const CLUT_Data&) = delete;

    // Builds the surfaces from a prepared grid set, which must outlive every query and stay
    // unchanged. 0; -108; the K-level search's error; -1 for a grid that does not fit its
    // strides (or, spectral, a set without a valid spectral range); a surface's error.
    // The caller then sets fInterpType to cLAB, respectively cSPECTRAL.
    int16_t mCreate_TargetSurfaces_4D(CollectData* target);
    int16_t mCreate_TargetSurfaces_sp(CollectData* target);

    // Lab and XYZ of the query's device values C, M, Y, K: 0, or -1 (query untouched)
    // without Lab surfaces. Lab is limited to L 0..100, a and b -128..128; XYZ is not.
    int16_t mInterpolate_S_4D(G_COLOR* query);
    // The query's spectrum for its C, M, Y (and K, CMYK sets), with the range of patch 0:
    // 0, or -1 (query untouched) without spectral surfaces.
    int16_t mInterpolate_S_sp(G_COLOR* query);
    // The spectrum of C, M, Y at one K level: 0, or -1 for a level that does not exist.
    int16_t mInterpolate_S_sp_CMY(G_COLOR* query, int16_t level);

    void mDispose_TargetSurfaces_4D();
    void mDispose_TargetSurfaces();
    void mDispose();

    uint32_t fInterpType = cNONE;
    uint32_t fDataSpace = 0;
    CollectData* fTarget = nullptr;

    // Lab model.
    int16_t fGridSize = 0;
    int16_t fKLevels = 0;
    int32_t fStrides[4] = {};       // C, M, Y, K: entry distances between neighbouring nodes
    Surface** fCSurfaces = nullptr; // level l, slice s at l * fGridSize + s
    Surface** fMSurfaces = nullptr;
    Surface** fYSurfaces = nullptr;

    // Spectral model.
    SPECTRAL_LEVEL* fSpectralLevels = nullptr;
    int16_t fNumSpectralLevels = 0;
    int32_t fSurfacesPerSlice = 1; // wavelength groups of three values
    int32_t fSpectralValues = 0;   // values of patch 0's spectrum

    // Printer-profile side; no query reads it.
    CLUT fA2B;
    CLUT fB2A;
    float* fWorkIn = nullptr;
    float* fWorkOut = nullptr;
    BLACK_GEN* fBlackGen = nullptr;
    Gamut* fGamut = nullptr;

private:
    int16_t mBuildLab(CollectData* target);
    int16_t mBuildSpectral(CollectData* target);
};
