// The colour engine of one display as the tile renderers see it: the display's correction
// table and matrix, device RGB for colours, and the look-up maps of printer profiles and
// spot inks that the renderers convert tiles with. One engine per display lives in
// TileRenderer::SpotColorPool.
//
// The renderers reach every service through these virtual operations, so an engine with
// other tables (or a test's engine with known ones) can stand behind the same calls.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class Bitmap;
class PixelAccessNearestNeighbor;
class SpotList;

// Thrown by the engine's construction when the colour layer cannot be prepared.
class CannotInitializeCMMException {};

class SpotColor {
public:
    SpotColor();
    virtual ~SpotColor();
    SpotColor(const SpotColor&) = delete;
    SpotColor& operator=(const SpotColor&) = delete;

    // The largest side that spot-colour tables may use; the GPU renderer lowers it to the
    // card's largest texture.
    static int32_t maxSizePerLUTDimension;

    // The display's RGB-to-RGB correction table (owned by the engine); null when there is
    // none. A null path means the display's current profile.
    virtual Bitmap* getRGB2RGBLut(const char* profilePath);
    // Nine floats, the XYZ-to-display-RGB matrix in row order (owned by the engine); null
    // when there is none.
    virtual const float* getXYZ2RGBMatrix(const char* profilePath);
    // Display RGB (0..1) of the media white of the profile at the path.
    virtual bool getDeviceRGBForPaperWhiteFromProfile(const char* profilePath, float& r, float& g, float& b);
    // Display RGB (0..1) of an XYZ colour on the 0..100 scale.
    virtual bool getDeviceRGBForXYZ(const float xyz[3], float& r, float& g, float& b);

    // The look-up map of a printer profile (with an optional simulation profile): a new XYZ
    // map, or a new spectral map (colour type 8) when one is wanted and the profile carries
    // the data for it; null with `error` set when neither can be made. `channels` and
    // `gridPoints` describe a multi-colour grid (0 when the map is not one).
    virtual Bitmap* GetDataFromPrinterProfile(const char* profilePath, int32_t intent, const char* simulationPath,
                                              bool spectralWanted, int32_t& channels, int32_t& gridPoints,
                                              int32_t& error);
    // A new spectral map for the grid of an XYZ map; `error` is 0 on success.
    virtual Bitmap* newSpectralBitmapFromXYZ(const Bitmap& xyzMap, int32_t intent, const std::string& resourceFolder,
                                             int32_t& error);
    // The spectra of one spot ink at its tint steps (one column per step, column 0 without
    // ink), measured on the given paper; null with `error` set when the spot is unknown.
    // Both spectra have 32 values, in percent / 200.
    virtual Bitmap* GetSpotDataWithLabel(const std::string& label, const std::string& definitionsPath,
                                         const float paperWhite[32], const float fullInk[32], float parameter,
                                         int32_t& error);

    // The display colours of a finish of the finish library: for each of its eight
    // angle-resolved spectra, under the illuminant of that index, the display RGB (0..1)
    // and the L, C and hue in degrees, appended in angle order. `value` is the factor the
    // library keeps with the entry (0: the library keeps none). False when there is no
    // library, the label names no entry, or its spectra cannot be had.
    bool GetRGBAndLCHFor1DBRDFWithLabel(const std::string& label, int32_t illuminant,
                                        std::vector<std::array<float, 3>>& rgb, std::vector<std::array<float, 3>>& lch,
                                        float& value);

    // The display tables: true when they are current or could be computed, from the
    // profile at the path, the display's own profile, or else the default display profile.
    bool checkNeedsComputeLUTs(const char* profilePath);
    // Computes the tables from the profile at the path (the display's profile without a
    // usable path), or from an open profile. True when the three curves were read.
    bool computeLUTs(const char* profilePath);
    bool computeLUTsFromProfile(void* profile);
    // One channel of the correction table from a single gamma, or from a curve of 16-bit
    // values (made on first use).
    void gammaTRC(int32_t channel, float gamma);
    void inverseTRC(int32_t channel, const uint16_t* curve, int32_t count);
    // The display profile's private calibration text: black-relative flag, white code (-1
    // without one); and whether it has a 'B2A0' table. Always true.
    static bool analyzeProfile(void* profile, bool& blackRelative, bool& hasB2A0, int16_t& whiteCode);
    // The default display profile of the calibrator's resources.
    static std::string defaultDisplayProfilePath();
    // The grid of the profile's A2B table for the intent (falling back to A2B1, then A2B0):
    // 0, or -1 when there is none or it is not a lut8/lut16 table.
    static int32_t readA2BxFromProfile(void* profile, int32_t intent, int32_t& gridPoints);
    // The grid of the XYZ map of an n-colour profile (5 to 8 channels) whose A2B table has
    // `a2bGrid` points (0 when it has none): the table's own grid or the default for the
    // channel count, with six colours on at most 7 points.
    static int32_t nColourMapGrid(int32_t channels, int32_t a2bGrid);
    // The size of an n-colour map on `grid` points: columns s2 N³ + s0 N² + Y N + K, rows
    // s3 N³ + s1 N² + C N + M, for the spot channels the channel count has.
    static void nColourMapSize(int32_t channels, int32_t grid, int32_t& width, int32_t& height);
    // The white spectrum of a profile's 'wtsp' tag (32 values, 400 nm in 10 nm steps; made
    // from 'wtpt' when the tag is empty) and a second spectrum of zeros. 0 on success.
    static int32_t readSpectrum(const char* profilePath, float white[32], float second[32]);
    // Engines alive in the process; the shared transforms live as long as one does.
    static int32_t liveEngineCount();

    SpotList* mFinishLibrary = nullptr; // not owned; set by the 3-D view
    bool mTablesCurrent = false;
    // Set by TileRenderer::addDisplay.
    uint32_t mDisplayID = 0;
    int32_t mViewingIlluminant = 4;
    float mRGB2XYZ[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0}; // rows: XYZ of red, green, blue
    float mXYZ2RGB[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0}; // R = m0 X + m3 Y + m6 Z, ...
    float mGamma[3] = {1, 1, 1};
    float mBlackPoint[3] = {0, 0, 0};
    float mLuminance[3] = {0, 0, 0};
    Bitmap* mRGB2RGBLut = nullptr; // 2048 x 1, 4 x 16 bits
    Bitmap* mSecondBitmap = nullptr;
    float mWhiteTemperature = 5000;

private:
    void initializeCMM();
    bool readCurves(void* profile);
    bool readColorants(void* profile);
};

// Display RGB of an XYZ colour through a display's colour engine: its correction table read
// at the linear RGB that a matrix gives. XYZ on the scale where white Y is 100, each
// component held to 0..200; the matrix is nine floats m0..m8 (red = m0 X + m3 Y + m6 Z, and
// so on). The access reads the engine's correction table (one over that table is made when
// it is null). False, with the outputs left alone, without an engine or without its
// correction table.
bool SpotColor_getDeviceRGBForXYZ(SpotColor* engine, const float matrix[9], PixelAccessNearestNeighbor* access,
                                  const float xyz[3], float& red, float& green, float& blue);
