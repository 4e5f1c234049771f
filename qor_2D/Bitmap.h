// The in-memory raster of the whole viewer: an interleaved pixel buffer with its geometry,
// a colour-type code and a logical channel count, plus the whole-image operations (copies,
// mirrors, rotation, channel extraction and removal).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Thrown by the same-size copy when the two bitmaps differ in size.
class NotImplementedException {};

class Bitmap {
public:
    // Colour-type codes, shared by the readers, the writer and the renderers.
    enum ColorType : uint32_t {
        kColorUnspecified = 0,
        kColorGray = 1, // zero is black
        kColorRGB = 2,  // also RGB with an alpha sample
        kColorITULab = 3,
        kColorCIELab = 4,
        kColorCMYK = 5,
        kColorCMYKSpots = 6,    // CMYK followed by spot channels
        kColorGrayInverted = 7, // zero is white
        kColorSpectral = 8,
    };

    // Limits for rasters whose sizes come from outside (file headers). A raster beyond them
    // is refused by the readers before anything is allocated.
    static constexpr int64_t kMaxSide = 1 << 18;
    static constexpr int64_t kMaxSamplesPerPixel = 256;
    static constexpr uint64_t kMaxBufferBytes = uint64_t(1) << 32;
    // Rows of slack after the image proper in every buffer a bitmap allocates.
    static constexpr int32_t kSpareRows = 6;

    // Whether a raster of this shape stays within the limits; `bytes` (optional) receives the
    // size of its buffer with the spare rows. Depths other than 8, 16 and 32 bits are refused.
    static bool fitsLimits(int64_t width, int64_t height, int64_t samplesPerPixel, int64_t bitsPerSample,
                           uint64_t* bytes = nullptr);
    // What keeps a raster of this shape beyond the limits, in words for the user ("its size of
    // 0 x 10 pixels is empty"); empty when fitsLimits takes it.
    static std::string limitsProblem(int64_t width, int64_t height, int64_t samplesPerPixel, int64_t bitsPerSample);

    // A 1 x 1 bitmap of four 8-bit samples with its own buffer.
    Bitmap();
    Bitmap(const Bitmap& other);
    Bitmap& operator=(const Bitmap&) = delete;
    virtual ~Bitmap();

    // Sets the geometry from the current samples and bits and attaches or allocates the buffer.
    void init_Bitmap(int32_t width, int32_t height, int32_t samplesPerPixel, uint32_t bitsPerSample, void* data,
                     bool own);
    // Reshapes the bitmap. A null buffer allocates a new owned one (uninitialised); a caller's
    // buffer is attached and owned only when `own` is true. Owned buffers are released with
    // std::free, so a caller handing over ownership allocates with std::malloc.
    void setData(int32_t width, int32_t height, int32_t samplesPerPixel, uint32_t bitsPerSample, void* data, bool own);
    void setData(void* data, bool own);

    // x and y are fractions 0..1 of the size; false outside, outputs untouched.
    bool getNormalizedPixel(float x, float y, float& r, float& g, float& b, float& a) const;

    void flip();
    void flop();
    void rotate(int32_t angle);

    // Same-size copy, converting depth or sample count when they differ.
    void copy(const Bitmap& other);
    // Rectangle copy; offsets are non-negative.
    void copy(int32_t dx, int32_t dy, const Bitmap& source, int32_t sx, int32_t sy, int32_t w, int32_t h);
    void copyWithGammaAndScale(const Bitmap& source, int32_t firstSourceChannel, float gamma, float scale);

    void stripChannel(Bitmap& out, int32_t channel, bool force) const;
    void stripSpotChannels(Bitmap& out) const;
    void extractChannel(Bitmap& out, int32_t channel) const;

    void fillChannel(int32_t channel, int32_t value);
    void swapChannels(int32_t a, int32_t b);
    void copyChannelFrom(const Bitmap& source, int32_t sourceChannel, int32_t destinationChannel);
    void fill(int32_t value);

    uint8_t* getData() const { return data; }
    bool getOwnsData() const { return ownsData; }
    uint64_t getByteCount() const { return byteCount; }
    int32_t getWidth() const { return width; }
    int32_t getHeight() const { return height; }
    int32_t getSamplesPerPixel() const { return samplesPerPixel; }
    uint32_t getBitsPerSample() const { return bitsPerSample; }
    int32_t getBytesPerPixel() const { return bytesPerPixel; }
    int32_t getPixelsPerRow() const { return pixelsPerRow; }
    int32_t getRowBytes() const { return rowBytes; }
    bool getIsFloat() const { return isFloat; }
    int32_t getChannelCount() const { return channelCount; }
    uint32_t getColorType() const { return colorType; }
    void setColorType(uint32_t type) { colorType = type; }
    void setChannelCount(int32_t count) { channelCount = count; }

    uint8_t* data = nullptr;
    bool ownsData = false;
    // rowBytes x height: the image proper, without the spare rows. Kept in 64 bits so that a
    // large raster cannot wrap it.
    uint64_t byteCount = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t samplesPerPixel = 0;
    uint32_t bitsPerSample = 0;
    int32_t bytesPerPixel = 0;
    int32_t pixelsPerRow = 0;
    int32_t rowBytes = 0;
    bool isFloat = false;
    int32_t channelCount = 0;
    uint32_t colorType = 0;
    int32_t lookupCode = 0;
    int32_t lookupCodeSaved = 0;

    // Allocates a buffer of `bytes`; when that fails the user is told, the failure is logged and
    // the process ends with a failure status. Never returns null.
    static uint8_t* allocateOrQuit(uint64_t bytes, int32_t width, int32_t height, int32_t bytesPerPixel,
                                   int32_t pixelsPerRow);

private:
    void releaseData();
    uint64_t allocationSize() const { return byteCount + uint64_t(kSpareRows) * uint64_t(rowBytes > 0 ? rowBytes : 0); }
    // Reshapes `out` to an 8-bit bitmap of this size with `samples` samples and its own buffer
    // (when this bitmap has one); its previous owned buffer is released.
    void reshapeDerived(Bitmap& out, int32_t samples) const;
    // Makes `out` describe this bitmap's pixels without owning them.
    void describeInto(Bitmap& out) const;
};
