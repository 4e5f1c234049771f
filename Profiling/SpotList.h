// A spot-colour library: a spot definitions file loaded into memory, its spots (tints on paper,
// grey and black, each with its spectral process) and its groups of angle-resolved measurements.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Profiling/CollectData.h"
#include "Profiling/SpSpotProcess.h"
#include "Profiling/spectral.h"

class SpotList {
public:
    static constexpr int kBRDFNameLength = 128;
    static constexpr int kSpotNameLength = 256;
    static constexpr int kLayerSteps = 32;                                         // tints per ramp handed out
    static constexpr int32_t kLayerCount = SpSpotProcess::kRampRows * kLayerSteps; // 1120 spectra
    static constexpr int kBRDFCurveEntries = 65536;
    static constexpr int kMaxBRDFBands = 50;
    static constexpr int kMaxBRDFRows = Curves::kMaxPoints; // one curve point per row

    // Reads the definitions file at path; err gets the result of mInit. After a failure the
    // object must only be destroyed.
    SpotList(const char* path, int16_t* err);
    ~SpotList();
    SpotList(const SpotList&) = delete;
    SpotList& operator=(const SpotList&) = delete;

    // Reads the file (the reader's code is returned unchanged) and builds the angle-resolved
    // groups. 0, or -108 when out of memory.
    int16_t mInit();
    // Groups the spots and initialises one spectral process per spot; the first code a process
    // refuses its rows with is returned at once.
    int16_t BuildSpot_List();
    // Index of the first spot named like label, ignoring case; -1 when there is none.
    int32_t mGetSpot_Index(const char* label) const;
    // count 1: appends the spot's solid. Otherwise count becomes 1120 and the spot's layer of
    // 35 x 32 spectra is appended. An unknown label gives -32764 and appends nothing.
    int16_t mGetSpot1(const char* label, SPECTRUM& paper, SPECTRUM& second, std::vector<SPECTRUM>& out, int32_t& count);
    int16_t mGetSpot1(const char* label, SPECTRUM& paper, SPECTRUM& second, std::vector<SPECTRUM>& out, int32_t& count,
                      float minimumTint);
    // The group's name and its spectra at n angles, k * 180 / n degrees (spectra holds at least
    // n records). -32764 for an unknown group, -1 for n outside 1..65536 or a group whose first
    // row carries no spectrum, -108 when out of memory.
    int16_t mGetBRDF1(int32_t group, char name[kBRDFNameLength], SPECTRUM* spectra, int32_t n);
    void mDispose();

    std::string mPath;
    CollectData* mData = nullptr;
    int32_t mBRDFCount = 0;
    std::vector<int32_t> mBRDFRowCounts;
    std::vector<std::vector<G_COLOR>> mBRDFRows;
    std::vector<std::array<char, kBRDFNameLength>> mBRDFNames;
    int32_t mSpotCount = 0;
    std::vector<int32_t> mSpotRowCounts;
    std::vector<std::unique_ptr<SpSpotProcess>> mProcesses;
    std::vector<std::array<char, kSpotNameLength>> mSpotNames;

private:
    int16_t spot(const char* label, SPECTRUM& paper, SPECTRUM& second, std::vector<SPECTRUM>& out, int32_t& count,
                 bool floor, float minimumTint);
};
