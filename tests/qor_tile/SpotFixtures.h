// Shared by the renderer suites: the spectral CMYK profile the build ships, a spot library
// of two inks and a Lab profile with a white spectrum, both written for a test.
#pragma once

#include "Profiling/CollectData.h"
#include "Profiling/spectral.h"
#include "support/sixInkProfile.h"
#include "support/testSupport.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace spot_fixtures {

// The shared six-ink profile writer, failing the test when the profile is not saved.
inline std::string writeSixInkProfile(const std::filesystem::path& folder, int32_t grid, cmsSAMPLER16 sampler,
                                      cmsTagSignature tag)
{
    const std::string path = lumivane_test::writeSixInkProfile(folder, grid, sampler, tag);
    EXPECT_FALSE(path.empty()) << "six-ink profile not saved in " << folder;
    return path;
}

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

// Debian's ghostscript Lab profile with a flat white spectrum: the map of spot-only images.
inline std::string writeLabProfileWithWhite(const std::filesystem::path& folder, double percent)
{
    cmsHPROFILE profile = cmsOpenProfileFromFile("/usr/share/color/icc/ghostscript/lab.icc", "r");
    EXPECT_NE(profile, nullptr);
    std::vector<uint8_t> tag(24 + 4 * 31);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            tag[at + i] = uint8_t(v >> (24 - 8 * i));
    };
    put32(0, 0x77747370);
    put32(8, 400);
    put32(12, 700);
    put32(16, 10);
    put32(20, 31);
    for (size_t i = 0; i < 31; ++i)
        put32(24 + 4 * i, uint32_t(std::lround(percent * 65536)));
    cmsWriteRawTag(profile, cmsTagSignature(0x77747370), tag.data(), cmsUInt32Number(tag.size()));
    const std::string path = (folder / "spots-only.icc").string();
    EXPECT_TRUE(cmsSaveProfileToFile(profile, path.c_str()));
    cmsCloseProfile(profile);
    return path;
}

} // namespace spot_fixtures
