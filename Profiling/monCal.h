// The monitor calibration record that travels, big-endian, in the private "pMC "
// tag of display profiles; its byte positions are fixed by the stored files.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kMonCalLumPoints = 51;   // control points of the luminance (grey) curve
constexpr int kMonCalCurvePoints = 21; // control points of each channel curve
constexpr int kMonCalMonitorValues = 8;

// Positions of the monitor values reported by the monitor plug-in.
enum MonCalValue {
    kMonCalBrightness = 0,
    kMonCalContrast,
    kMonCalRedGain,
    kMonCalGreenGain,
    kMonCalBlueGain,
    kMonCalHasSpecialFeatures,
    kMonCalUseSpecialFeatures,
    kMonCalExtraValue
};

struct MonCal {
    int16_t lumCount;   // luminance points in use, at most 51
    int16_t curveCount; // points in use of each channel curve, at most 21
    float gamma[3];     // exponents of the red, green, blue curves
    float lumX[kMonCalLumPoints];
    float lumY[kMonCalLumPoints];
    float curveX[3][kMonCalCurvePoints]; // red, then green, then blue
    float curveY[3][kMonCalCurvePoints];
    int32_t monitorValues[kMonCalMonitorValues]; // see MonCalValue
    uint8_t monitorData[32];                     // the plug-in's own bytes, never swapped

    // Converts this record between native and file order (see FlipMonCal).
    void mFlip();
};

static_assert(sizeof(MonCal) == 992);
static_assert(offsetof(MonCal, lumCount) == 0);
static_assert(offsetof(MonCal, curveCount) == 2);
static_assert(offsetof(MonCal, gamma) == 4);
static_assert(offsetof(MonCal, lumX) == 16);
static_assert(offsetof(MonCal, lumY) == 220);
static_assert(offsetof(MonCal, curveX) == 424);
static_assert(offsetof(MonCal, curveY) == 676);
static_assert(offsetof(MonCal, monitorValues) == 928);
static_assert(offsetof(MonCal, monitorData) == 960);

// Converts the record in place between native order and the big-endian order of
// the "pMC " tag (the conversion is its own inverse). The caller works on a copy.
void FlipMonCal(MonCal& record);

inline void MonCal::mFlip() { FlipMonCal(*this); }
