// CxF3 measured colours: every colour object of a file as a cxfMeas and every spot-ink
// characterisation (ISO 17972-4) as a cxfInkSet whose measurement sets point at those objects.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class PixelAccessNearestNeighbor;
class SpotColor;

// One colour object: a spectrum or three colour values, with its identifier, name and control
// text in the vocabulary of the spot definitions ("PAPER_100", "BLACK_50", ...).
struct cxfMeas {
    std::string mBackground = "Substrate";
    int32_t mStart = 0;    // first wavelength, nm
    int32_t mEnd = 0;      // last wavelength, nm
    int32_t mInterval = 0; // wavelength step, nm; 10 for spectra read here
    std::string mId;
    std::string mName;
    std::string mInkName; // "out" marks an object without colour values
    float mTint = 100.0f;
    std::string mControl;
    bool mIsColourValue = false;
    std::vector<double> mValues; // spectral values (reflectance factors for reflectance spectra)
    int32_t mSwatch[3] = {0, 0, 0};
    double mColour[3] = {0.0, 0.0, 0.0};

    // The display colour of the spectrum under D50 and the 2 degree observer, through the
    // XYZ-to-display-RGB matrix and the first row of the display's RGB look-up image, into
    // mSwatch (0..255 each). The colour engine is not consulted.
    void makeRGBSwatch(SpotColor* engine, PixelAccessNearestNeighbor& lookup, const float matrix[9]);
};

// A measurement's spectrum from 400 nm in 10 nm steps, `count` values: the values below
// 400 nm are skipped (none when it starts above 399 nm), every second value is taken at a
// 5 nm step and every value otherwise, and a short spectrum is filled up with 1.0.
std::vector<float> spectrumFrom400nm(const cxfMeas& meas, size_t count = 31);

// One "Measurement" element.
struct cxfMeasRef {
    float mTint = 0.0f; // "TintLevel" truncated toward zero
    std::string mObjectRef;
};

// One "MeasurementSet" element.
struct cxfMeasSet {
    std::string mBackground;
    std::vector<cxfMeasRef> mRefs;
    std::vector<cxfMeas> mMeasurements; // the referenced objects, resolved after parsing
};

// One spot-ink characterisation.
struct cxfInkSet {
    std::string mInkName;
    std::string mSubstrateName = "None";
    std::string mSubstrateType = "None";
    std::string mPrintProcess = "None";
    std::vector<cxfMeasSet> mSets;

    // The first measurement whose control text equals the text, sets in order; null when absent.
    const cxfMeas* find(const std::string& control) const;
    void clear();
};

class qorCxF {
public:
    // Reads the file into both lists (emptied first): 0 after a read, 1 when the file is not
    // CxF. With invertTints, tints of the colour objects count from the solid ("PAPER_0" is the
    // full ink).
    int32_t read(std::string path, bool invertTints);
    void clear();

    std::vector<cxfMeas> mMeasurements;
    std::vector<cxfInkSet> mInkSets;
};

// The characterisation reader: element and attribute names compared without regard to the
// namespace. An unreadable file adds nothing.
void parseSpotInkCharacterisationSets(const std::string& path, std::vector<cxfInkSet>& inkSets);
void parseSpotInkCharacterisationSetsFromMemory(const char* bytes, size_t length, std::vector<cxfInkSet>& inkSets);
// Writes a copy of the file without its tag collections to the path plus "changed.cxf" and
// returns that path.
std::string removeTagFromCxFAndWrite(const std::string& path);
