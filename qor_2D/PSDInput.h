// Reads flattened Photoshop documents (8BPS, version 1): the header, the channel names of the
// image resources and the merged image data, raw or PackBits, into an interleaved 8-bit Bitmap.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "qor_2D/Bitmap.h"
#include "qor_2D/ImageFileInput.h"

class PSDInputException {};

class PSDInput : public ImageFileInput<PSDInputException> {
public:
    // The reader keeps one record per channel and refuses documents with more.
    static constexpr int32_t kMaxChannels = 32;

    using ImageFileInput::ImageFileInput;

    // Reads from the start again when it opens the file.
    bool open();
    // Reads and checks the header and prepares the row tables; does nothing the second time.
    void readHeader();
    bool readDataIntoBuffer(void* buffer, int32_t unused1 = 0, int32_t unused2 = 0);
    // The caller has opened the file. Throws when the document cannot be read.
    std::shared_ptr<Bitmap> newBitmap();
    // Documents carry no profile this reader offers: false, null and 0.
    bool getICCProfile(const uint8_t*& data, uint32_t& length);

    // Helpers; all advance `position` by what they read and throw at the end of the file.
    uint32_t mGetLong();
    uint16_t mGetShort();
    void mGetString(char* buffer, uint32_t length);
    // One image resource: the caller frees `data` with delete[]. Null and 0 when absent.
    void mGetIRB(uint16_t identifier, uint8_t*& data, uint32_t& size);
    void mGetScanLine8(uint8_t* buffer, int32_t row);

    int32_t colorType = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerSample = 0;
    int32_t channels = 0;
    float dpi = 0.0f;
    std::vector<std::string> channelNames;
    int32_t dataMode = 0;
    int64_t position = 0;
    int64_t resourcesOffset = 0;
    int64_t resourcesLength = 0;
    int64_t imageDataOffset = 0;
    bool rleCompressed = false;

    struct RowEntry {
        uint16_t byteCount = 0;
        int64_t offset = 0;
    };
    struct ChannelRecord {
        std::vector<RowEntry> rows;
        std::vector<uint8_t> packed;
        std::vector<uint8_t> unpacked;
    };
    ChannelRecord channelRecords[kMaxChannels];
    bool headerRead = false;

private:
    void readBytes(void* buffer, size_t count);
    void seekTo(int64_t offset);
    int64_t fileSize();
    void readChannelNames();
};

// Unpacks one PackBits row of `width` bytes; false when the packed bytes run out first or a
// run would pass the end of the row (damaged data).
bool unpackBitsRow(const uint8_t* packed, size_t packedCount, uint8_t* row, size_t width);
