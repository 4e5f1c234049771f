// Shared by the renderer suites: the spectral CMYK profile the build ships and a spot
// library of two inks written for a test.
#pragma once

#include "Profiling/CollectData.h"
#include "Profiling/spectral.h"
#include "support/testSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace spot_fixtures {

inline std::filesystem::path kxsPath()
{
    return lumivane_test::binDir().parent_path() / "resources" / "Support" / "Profiles" / "Default" / "KXS.icc";
}

// A spot library of two inks, 33 rows each (tints 0..100 on paper, over grey and over
// black), reflectances in percent: "WarmRed" absorbs the short waves, "CoolBlue" the long.
inline std::string writeSpotLibrary(const std::filesystem::path& folder)
{
    struct Ink {
        const char* name;
        bool absorbsShort;
    };
    const Ink inks[] = {{"WarmRed", true}, {"CoolBlue", false}};
    CollectData data;
    EXPECT_EQ(data.mAllocate(66), 0);
    int row = 0;
    for (const Ink& ink : inks) {
        const struct {
            const char* word;
            double background;
        } series[] = {{"PAPER", 90.0}, {"GREY", 40.0}, {"BLACK", 4.0}};
        for (const auto& s : series)
            for (int t = 0; t <= 100; t += 10, ++row) {
                G_COLOR& e = data.mEntries[row];
                std::strncpy(e.name, ink.name, sizeof e.name - 1);
                const std::string control = std::string(s.word) + "_" + std::to_string(t);
                std::strncpy(e.control, control.c_str(), sizeof e.control - 1);
                e.spectrum = SPECTRUM{400, 700, 10, {}};
                for (int k = 0; k < 31; ++k) {
                    const bool absorbed = ink.absorbsShort ? k < 18 : k >= 15;
                    const double solid = s.background * (absorbed ? 0.1 : 0.95);
                    e.spectrum.values[k] = s.background + (solid - s.background) * t / 100.0;
                }
            }
    }
    data.mHasSpectra = true;
    const std::string path = (folder / "SpotDefinitions.CIE").string();
    EXPECT_EQ(data.mSaveSimple(path.c_str(), kSaveSampleLoc | kSaveControl | kSaveSpectra), 0);
    return path;
}

} // namespace spot_fixtures
