// Reads TIFF files through libtiff: the header of one image directory, the names and display
// colours of the inks, the embedded ICC profile, and pixels into a caller's buffer or a new
// Bitmap. Multi-directory files are addressed by image index.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "qor_2D/Bitmap.h"

typedef struct tiff TIFF;

class TIFFInputException {};

class TIFFInput {
public:
    // Tiles larger than this on a side, or in bytes, are refused.
    static constexpr uint32_t kMaxTileSide = 1 << 14;
    static constexpr uint64_t kMaxTileBytes = uint64_t(256) << 20;

    explicit TIFFInput(const std::string& path);
    TIFFInput(const TIFFInput&) = delete;
    TIFFInput& operator=(const TIFFInput&) = delete;
    ~TIFFInput();

    // Mode "rc" when `cached` (every caller), "rcu" otherwise. A path that fails is tried once
    // more without its last character (a stray newline from a listing).
    bool open(bool cached = true);
    void close();
    bool isOpen() const { return tif != nullptr; }
    bool setResourceLocation(const std::string& folder);

    bool setImageIndex(uint16_t index);
    uint16_t getImageIndex();
    uint16_t getImageCount();

    // Reads the current directory's tags. Throws for a closed file and for sizes beyond the
    // raster limits (`problem` then says which).
    void readHeader();
    // Rows start .. start + count - 1 (count 0: to the bottom). False when any strip or tile
    // failed to decode (what did decode is kept) or the request cannot be served.
    bool readDataIntoBuffer(void* buffer, uint32_t startRow = 0, uint32_t rowCount = 0);
    bool readTileAt(uint32_t x, uint32_t y, void* buffer);

    // The whole directory as a new bitmap; empty when the file cannot be read completely, and
    // `problem` then says why.
    std::shared_ptr<Bitmap> newBitmap(uint16_t index = 0);
    Bitmap* newBitmapRaw(uint16_t index = 0);

    bool getICCProfile(const uint8_t*& data, uint32_t& length);

    // Colour-type code for a photometric interpretation and sample count.
    static uint32_t colorTypeFor(uint16_t photometric, uint16_t samplesPerPixel);

    std::string path;
    std::string resourceLocation;
    TIFF* tif = nullptr;
    bool tiled = false;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t tileWidth = 0;
    uint32_t tileLength = 0;
    uint16_t bitsPerSample = 0;
    uint16_t samplesPerPixel = 0;
    uint16_t extraSampleCount = 0;
    uint16_t sampleFormat = 0;
    uint16_t photometric = 0;
    uint16_t planarConfig = 0;
    uint32_t rowsPerStrip = 0;
    uint16_t compression = 1;
    uint16_t orientation = 0;
    float dpi = 0.0f;
    uint32_t iccLength = 0;
    const uint8_t* iccData = nullptr;
    std::vector<uint8_t> iccCopy;
    std::vector<std::string> inkNames;
    std::vector<std::string> inkColors;
    // What was found wrong with the file, in words for the user: the first error libtiff
    // gave since the last open or whole read, or the limit a header broke. Empty when nothing
    // was.
    std::string problem;

    // Spot-colour name to "c,m,y,k" fractions, loaded once per process from the library file.
    static std::map<std::string, std::string> spotCMYKEquivalents;

private:
    void readInks();
    void readPhotoshopResources(const uint8_t* bytes, uint32_t length);
    std::string spotColor(const std::string& name);
    bool readTiledWhole(uint8_t* buffer);
    bool readTiledBand(uint8_t* buffer, uint32_t start, uint32_t rows, uint32_t end);
    bool readPlanar(uint8_t* buffer, uint32_t start, uint32_t rows, uint32_t end);
    bool readThroughRGBA(uint8_t* buffer);

    static std::mutex sLibraryMutex;
};
