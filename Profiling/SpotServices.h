// Spot definition services: a solid spectrum of a spot ink expanded into its standard 33-row
// definition (tints on paper, over grey and over black), the paper, grey and black of a printing
// condition, rewriting one spot in a definitions file, and the process-wide list of libraries.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Profiling/CollectData.h"
#include "Profiling/SpotList.h"
#include "Profiling/commonCMS.h"
#include "Profiling/spectral.h"

// Result codes besides 0 and those of the reader, the writer and the colour-management layer.
enum : int16_t {
    kSpotErrFailed = 1,           // input unreadable, expansion failed, empty profile target files
    kSpotErrNoTarget = 7005,      // no usable characterisation data in the profile
    kSpotErrTemporaryFile = 7014, // a temporary target file could not be created
};

class SpotServices {
public:
    static constexpr int kDefinitionRows = 33; // eleven tints in each of three series
    static constexpr int kTintSteps = 11;
    static constexpr int32_t kDefinitionStart = 400;
    static constexpr int32_t kDefinitionEnd = 700;
    static constexpr int16_t kDefinitionInterval = 10;
    static constexpr int kDefinitionBands = 31;

    // Appends the 33-row definition of the solid to data after its first count rows and adds
    // 33 to count. Missing paper, grey or black (null) are synthesised from neutral colours;
    // the solid is resampled in place to 400..700 nm at 10 nm. gammaFactor -1 means 1.
    static int16_t expandSpectralIntoCDEx(SPECTRUM& solid, double lightness, double gammaFactor, const char* name,
                                          CollectData& data, int32_t& count, const SPECTRUM* paper,
                                          const SPECTRUM* grey, const SPECTRUM* black);
    // Paper, grey and black of a printing condition (profile null or empty: the default CMYK
    // profile); spectra are synthesised when the profile carries nothing usable.
    static int16_t makeSpectrums(const char* folder, const char* profile, int32_t intent, SPECTRUM& paper,
                                 SPECTRUM& grey, SPECTRUM& black);
    // Replaces the spot's rows with the expansion of target over the profile's paper, grey and
    // black, named newName. Input and output may be the same file.
    static int16_t updateOneSpotDefinition(const char* spot, const char* newName, const char* inputPath,
                                           const char* outputPath, const char* profile, int32_t intent,
                                           const SPECTRUM& target);
    // The same with the printing condition's paper, grey and black already made (by
    // makeSpectrums): a caller rewriting one spot many times over one condition makes them once.
    static int16_t updateOneSpotDefinition(const char* spot, const char* newName, const char* inputPath,
                                           const char* outputPath, const SPECTRUM& paper, const SPECTRUM& grey,
                                           const SPECTRUM& black, const SPECTRUM& target);
    // Replaces each run of the spot's rows with the expansion of its own solid ("PAPER_100")
    // over synthesised paper, grey and black; a run without a solid is dropped.
    static int16_t refactorOneSpotDefinition(const char* spot, const char* newName, const char* inputPath,
                                             const char* outputPath);
    static void freeAllLibraries();

    // A spot channel of an image: its name (blanks as blanks) and its colour as the image's
    // description gives it: "cmyk(c,m,y,k)" in percent, "rgb(r,g,b)" from 0 to 1 (or to
    // 255), "lab(L,a,b)".
    struct SpotChannel {
        std::string name;
        std::string colour;
    };
    // A reflectance spectrum (percent, 400..700 nm at 10 nm) whose XYZ under D50 and the 2°
    // observer is the given one (Y of white 100), as close to a flat grey as the bounds of a
    // reflectance (0.05 % to 100 %) allow: exact for every colour a reflectance can have, the
    // nearest for the others. False for a colour with no light.
    static bool reflectanceForXYZ(const XYZCol& xyz, SPECTRUM& spectrum);
    // The CIELAB (D50, relative to the paper) of a channel colour: CMYK through the CMYK
    // profile (relative colorimetric; without a readable profile a plain ink model), RGB
    // as sRGB. False for a text of no known form.
    static bool channelColourLab(const std::string& colour, const char* cmykProfile, LABCol& lab);
    // Writes to outputPath definitions in which every channel can be found: the rows of
    // definitionsPath (spectral or CIELAB rows, blanks written as "^") and, for each channel
    // it lacks (all of them when it is missing or cannot be read), the expansion of the
    // channel's colour on a synthesised paper. Each channel not taken from the file adds a
    // line to problems saying why and what it is drawn from. The number of channels drawn
    // from their colours; -1 when no file could be written (problems then say why).
    static int32_t completeSpotDefinitions(const char* definitionsPath, const std::vector<SpotChannel>& channels,
                                           const char* cmykProfile, const char* outputPath,
                                           std::vector<std::string>& problems);

    static std::vector<std::unique_ptr<SpotList>> sLists;
};

// Paper, grey and black from a profile's white spectrum, white point or characterisation target.
// 0, 1 (empty target files), 7005, 7014 or a code of the measurement text reader.
int16_t getPaperGreyBlackSpectrums(const char* folder, CMProfileRef profile, SPECTRUM& paper, SPECTRUM& grey,
                                   SPECTRUM& black);
// grey = (paper - black) / 2 over the paper's grid and one value past it, within the record.
void createGreySpectrum(const SPECTRUM& paper, SPECTRUM& grey, const SPECTRUM& black);
// The mean spectrum of the black-only patches whose K is nearest to k; out is left as it was
// when there is none.
void getSpectralFromK(const CollectData& device, const CollectData& spectral, double k, SPECTRUM& out);
