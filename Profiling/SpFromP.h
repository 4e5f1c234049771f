// Spectral data from printer profiles: the measurement target a profile carries ("targ", or
// "CIED" with "DevD") rebuilt into the printer model, spectral tables over a CMYK grid or for
// a list of XYZ colours, and a plausible reflectance spectrum for one XYZ colour.
#pragma once

#include <cstdint>
#include <string>

#include "Profiling/CLUT_Data.h"
#include "Profiling/commonCMS.h"
#include "Profiling/spectral.h"

constexpr uint32_t kTagTarg = 0x74617267; // "targ"
constexpr uint32_t kTagCIED = 0x43494544; // "CIED"
constexpr uint32_t kTagDevD = 0x44657644; // "DevD"

constexpr int16_t kSpErrUnusable = -1; // unsupported space, no spectra, no device values
constexpr int16_t kSpErrCount = -2;    // the grid form's node count differs from the caller's
constexpr int16_t kSpTagAbsent = 2;    // dumpProfileTag: the profile has no such tag

// Values per colour in the output tables: 31 spectral values (400..700 nm), one spare.
inline constexpr int kSpectralSlots = 32;
// Spectral values are handed to the renderer divided by this (100 % becomes 0.5).
inline constexpr float kSpectralScale = 200.0f;

// Writes the tag's data without its 8-byte type header to a new file at path. 0; the
// layer's code when the tag cannot be read; 2 when it is absent; -1 when the file cannot be
// created or nothing was written (a tag of 8 bytes or less). The file is created afresh, so
// a failed call never leaves an earlier file standing in for this tag.
int16_t dumpProfileTag(CMProfileRef profile, uint32_t tag, const char* path);

// Grid form: prepares the target (and device-data file) the caller extracted, then fills
// output with the model's values over a CMYK grid of the given sizes (K fastest): 32
// spectral values / 200 for a spectral model, else X, Y, Z. *count receives the node count
// when it is 0; a different non-zero count gives -2 and nothing is written.
int16_t LoadSaveTarget(const char* targetPath, const char* devicePath, const int32_t gridSizes[4], bool normalise,
                       int32_t* count, float* output);
// List form: 32 spectral values / 200 per colour for 16-bit XYZ colours (200 / 65535 per
// step), through the profile's Lab-to-device conversion and the model built from its target.
int16_t LoadSaveTarget(const uint16_t* xyz, int32_t count, int16_t stride, int16_t unused, const char* profilePath,
                       float* output);

// A spectral model of one printer profile, kept with its own Lab-to-device conversion.
class SpFromP {
public:
    // err receives the result of mInit.
    SpFromP(const char* profilePath, int16_t* err);
    ~SpFromP();
    SpFromP(const SpFromP&) = delete;
    SpFromP& operator=(const SpFromP&) = delete;

    // Extracts, prepares and models the profile's target and links the profile's
    // Lab-to-device conversion. 0, or the first failing step's code.
    int16_t mInit();
    // Spectra for XYZ colours (D50, Y of white 100). -1 without a spectral model or when a
    // single colour's spectrum misses it by a delta E of 10 or more (the spectrum is still
    // written); the conversion's error; else 0.
    int16_t mXYZ2Spectral(const XYZCol* xyz, SPECTRUM* spectrum, int32_t count);

    std::string fProfilePath;
    std::string fTargetPath; // where the last extraction put the target (removed after reading)
    uint32_t fDataSpace = 0;
    int16_t fIntent = 3; // absolute colorimetric
    CLUT_Data* fCD = nullptr;
    CollectData* fData = nullptr; // the prepared target the model reads
    CMWorldRef fLab2Dest = nullptr;
    uint32_t fDestSpace = 0; // the profile's data colour space, deciding the device values
    int16_t fInitErr = 0;
};

// Process-wide state of the XYZ-to-spectrum service.
extern bool fUseSpectralProfile;
extern SpFromP* fSpFromP;

// A reflectance spectrum (400..700 nm, 10 nm) for one XYZ colour under the illuminant and
// observer: from the default spectral printer profile when allowed and close enough, else
// by a band search. Always 0.
int16_t XYZ2Spectral(const XYZCol& xyz, SPECTRUM* spectrum, const SPECTRUM& illuminant,
                     const XYZ_COEFFS* const observers[], int16_t observer);
int16_t XYZ2Spectral(const XYZCol& xyz, SPECTRUM* spectrum, const SPECTRUM& illuminant,
                     const XYZ_COEFFS* const observers[], int16_t observer, bool useSpectralProfile);
