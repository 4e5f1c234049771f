// Preparing a measured printer chart for characterisation: attaching device values, lining
// up labels, extracting the regular grid, averaging duplicates, smoothing and blending.
#pragma once

#include <cstdint>

#include "Profiling/CollectData.h"
#include "Profiling/spectral.h"

// A list of levels. values is allocated with new[] by the function that fills the list;
// the caller releases it with delete[].
struct FLOAT_ARRAY {
    int16_t count = 0;
    float* values = nullptr;
};

// Gives target the control marks, device values and reserved values of source (same size).
int16_t MergeData(const CollectData& source, CollectData& target);
// Deletes measured entries until the labels (first letter and number) follow the reference.
int16_t AlignLabels(CollectData** measured, CollectData** reference);

// Distinct values of one device channel, ascending (CMY, CMYK, RGB sets).
int16_t CountColors(CollectData** set, FLOAT_ARRAY* levels, int16_t channel);
// The same over the entries whose K equals k (CMYK sets).
int16_t CountColors(CollectData** set, FLOAT_ARRAY* levels, int16_t channel, float k);
// Distinct K values, ascending (CMYK sets).
int16_t CountBlacks(CollectData** set, FLOAT_ARRAY* levels);
// How many of the channel values 0..2 of all entries equal value (RGB and CMY sets).
int16_t CountOccurrence(CollectData** set, float value, int32_t* count);
// The same over the entries whose K equals k (CMYK sets).
int16_t CountOccurrence(CollectData** set, int32_t* count, float value, float k);

// Reduces levels to a complete grid and appends its patches to target at *next.
int16_t CopyGrid(CollectData** source, CollectData** target, FLOAT_ARRAY levels, float k, int32_t* next);
// Replaces the chart by its regular grid(s).
int16_t ExtractTargetGrid(CollectData** set);

// Smooths every grid line along axis 0 = C, 1 = M, 2 = Y.
int16_t SmoothDim_Grid(CollectData& set, int32_t axis, const SPECTRUM& illuminant);
// Moves target's grid points toward other's, at most strength * threshold in delta E.
int16_t Blend3DGrids(CollectData& target, CollectData& other, float strength, float threshold,
                     const SPECTRUM& illuminant);
// Averages patches with equal device values.
int16_t AverageDoublettes(CollectData& set, const SPECTRUM& illuminant);
// Smooths the single-ink wedges.
int16_t Smooth1DWedges(CollectData& set, float strength, const SPECTRUM& illuminant);
