// Feeds the measurement text reader arbitrary bytes, as a plain and as a scrambled (".CIEX")
// file, then runs the set operations that index by what the file declared.
#include "Profiling/CollectData.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (const char* name : {"fuzz.CIE", "fuzz.CIEX"}) {
        CollectData set;
        if (CollectTheDataFromText(name, reinterpret_cast<const char*>(data), size, &set) != 0)
            continue;
        for (int32_t i = 0; i < set.mCount; ++i) {
            LABCol lab;
            XYZCol xyz;
            set.mLAB_Entry(i, &lab);
            set.mXYZ_Entry(i, &xyz);
        }
        XYZCol white, black;
        LABCol whiteLab, blackLab;
        CMYKCol blackDevice;
        set.mGetMediaWhiteBlack(&white, &black, &whiteLab, &blackLab, &blackDevice);
        set.mGetKLevels();
        set.mComputeGamut();
    }
    return 0;
}
