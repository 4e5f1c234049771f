// Spot definition services: a solid spectrum of a spot ink expanded into its standard 33-row
// definition (tints on paper, over grey and over black), the paper, grey and black of a printing
// condition, rewriting one spot in a definitions file, and the process-wide list of libraries.
#pragma once

#include <cstdint>
#include <memory>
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
    // Replaces each run of the spot's rows with the expansion of its own solid ("PAPER_100")
    // over synthesised paper, grey and black; a run without a solid is dropped.
    static int16_t refactorOneSpotDefinition(const char* spot, const char* newName, const char* inputPath,
                                             const char* outputPath);
    static void freeAllLibraries();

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
