// Reads a JPEG file through libjpeg into an interleaved Bitmap, whole or in bands of rows
// taken in order; collects an ICC profile split over APP2 markers; and, for files without a
// density unit, can ask an outside program for the resolution.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "qor_2D/Bitmap.h"

struct jpeg_decompress_struct;
struct jpeg_marker_struct;

class JPEGInput {
public:
    // The most of the resolution tool's output that is read.
    static constexpr size_t kToolOutputLimit = 10000;
    // The most pixels one byte of a file can describe: a block of 64 pixels of the fullest
    // component takes at least one bit. A header declaring more than the file's length
    // allows is refused before anything is sized from it.
    static constexpr uint64_t kMaxPixelsPerFileByte = 8 * 64;

    explicit JPEGInput(const std::string& path);
    JPEGInput(const JPEGInput&) = delete;
    JPEGInput& operator=(const JPEGInput&) = delete;
    ~JPEGInput();

    bool open();
    void close();
    // True once the header was read; false for a closed file, a damaged header or one that
    // declares more pixels than the file can hold. The tool
    // (or null) is run with the file's path when the file has no density unit.
    bool readHeader(const char* resolutionTool = nullptr);
    // Rows in order only: the first band starts at 0, each next one where the last ended.
    // False, and so are later bands, when the file ends before the rows it declares.
    bool readDataIntoBuffer(void* buffer, int32_t startRow, int32_t rowCount);
    // Empty when the file cannot be decoded.
    std::shared_ptr<Bitmap> newBitmap();
    // True when the APP2 chunks joined into a profile. The bytes belong to this reader and
    // live as long as it does.
    bool getICCProfile(const uint8_t*& data, uint32_t& length);

    // Joins the profile chunks of the saved markers in sequence order; false when they do not
    // make a whole profile.
    static bool read_icc_profile(jpeg_decompress_struct* cinfo, std::vector<uint8_t>& profile);
    static bool marker_is_icc(const jpeg_marker_struct* marker);

    std::string path;
    FILE* file = nullptr;
    int32_t jpegColorSpace = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerSample = 0;
    int32_t samplesPerPixel = 0;
    float dpi = 72.0f;
    const uint8_t* iccData = nullptr;
    uint32_t iccLength = 0;
    std::vector<uint8_t> ownedBuffer;
    bool headerRead = false;
    int32_t nextRow = 0;

private:
    struct Decoder;
    std::unique_ptr<Decoder> mDecoder;
    bool mFailed = false;
    bool mStarted = false;
};
