// The paper white of a proof image, from an RGB number or a Lab text, with its XYZ.
#pragma once

#include "Profiling/spectral.h"

#include <string>
#include <vector>

// A paper white chosen for a proof image, given as an RGB number or as Lab values, with
// its XYZ, which the image view writes into display profiles as their white point.
// Copied whole by value.
class customPaperWhite {
public:
    // White ("16777215"), empty texts, no reference white, a zero spectrum 400-700 nm by 10.
    customPaperWhite();

    // A decimal 0xRRGGBB number, or "<anything>_L|a|b" (Lab against the reference white,
    // D50 when none is set). An empty or unusable text changes nothing.
    void setColor(const std::string& colorText);
    // The parts between separators; inner empty parts kept, a final one dropped.
    static std::vector<std::string> splitit(const std::string& text, char separator);

    std::string mName;      // empty or "None": no paper white set
    std::string mColorText; // copied along by the users of the record
    float mL = 0, mA = 0, mB = 0;
    float mX = 0, mY = 0, mZ = 0;                // Y of the white is 1
    float mWhiteX = 0, mWhiteY = 0, mWhiteZ = 0; // all zero: D50
    SPECTRUM mSpectrum;
};
