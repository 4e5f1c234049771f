// Colour transforms of the colour-management layer: the prepared process-wide
// transforms, the null profiles that stand for Lab and XYZ, and the profile chain.
#pragma once

#include <cstdint>
#include <vector>

#include "Profiling/lcms.h"

// One colour: four 16-bit channels (up to four-channel spaces) or one byte per channel
// (five to eight channels). Lab in the version-2 16-bit encoding.
union CMColor {
    uint16_t w[4];
    uint8_t b[8];
};
static_assert(sizeof(CMColor) == 8);

// The prepared transforms; null while not prepared.
extern cmsHTRANSFORM gCS_Device2DeviceCW;
extern cmsHTRANSFORM gCS_Device2LabCW;
extern cmsHTRANSFORM gCS_Lab2DestCW;
extern cmsHTRANSFORM gCS_Lab2SystemCW;
extern cmsHTRANSFORM gCS_XYZ2SystemCW;
extern cmsHTRANSFORM gCS_System2LabCW;
extern cmsHTRANSFORM gCS_Dev2Dev2LabCW;

// The held null profiles and their file names.
extern void* gCS_NullProfile;
extern void* gCS_NullXYZProfile;
extern char gCS_NullProfileName[256];
extern char gCS_NullXYZProfileName[256];

// A chain of profiles linked into one transform.
class lcms_cw {
public:
    lcms_cw() = default;
    ~lcms_cw() { clear(); }
    lcms_cw(const lcms_cw&) = delete;
    lcms_cw& operator=(const lcms_cw&) = delete;

    void begin(uint64_t count);
    // 0, or -1 when the file cannot be opened.
    int addProfile(const char* path, int32_t intent);
    // 0, or -1 without profiles or when linking failed.
    int end();
    // Converts count colours in place; -1 without a transform.
    int matchColors(void* colors, uint32_t count);
    void clearProfiles();
    void clear();

    uint64_t mCount = 0;
    cmsHTRANSFORM mTransform = nullptr;
    std::vector<void*> mProfiles;
    std::vector<bool> mOwned;
};
