// Encoders of the big-endian ICC tag types that the display and null profile
// writers emit, and the look-up-table records they read.
#pragma once

#include "foundation/OSXServices.h" // myPrintf, the writers' progress output

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "Profiling/xyz.h"
#include "Profiling/monCal.h"

// One lut8 ("mft1") or lut16 ("mft2") table with its curves.
struct CLUT {
    uint32_t type = 0; // "mft1" or "mft2"
    int16_t inputChannels = 0;
    int16_t outputChannels = 0;
    int16_t inputTableSize = 0;       // bytes per input curve: 256 (mft1) or 8192 (mft2)
    int16_t outputTableSize = 0;      // bytes per output curve
    int16_t gridPoints = 0;           // points per grid dimension
    uint8_t** inputTables = nullptr;  // one buffer per input channel
    uint8_t** outputTables = nullptr; // one buffer per output channel
    uint8_t* gridData = nullptr;      // first input slowest, outputs interleaved; host order for mft2
    uint64_t gridDataSize = 0;        // bytes in gridData
    int32_t matrix[9] = {};           // carried along by copies; the encoder writes its own
    int32_t extra[2] = {};            // carried along by copies
    uint8_t present = 0;              // a secondary table with its own content

    // The shape of `from` (kind, channels, curve sizes, grid), without its buffers.
    void copyShapeFrom(const CLUT& from)
    {
        type = from.type;
        inputChannels = from.inputChannels;
        outputChannels = from.outputChannels;
        inputTableSize = from.inputTableSize;
        outputTableSize = from.outputTableSize;
        gridPoints = from.gridPoints;
        gridDataSize = from.gridDataSize;
    }
    // Frees the curves and the grid made for this table; its shape stays.
    void releaseBuffers()
    {
        if (inputTables)
            for (int i = 0; i < inputChannels; ++i)
                delete[] inputTables[i];
        if (outputTables)
            for (int i = 0; i < outputChannels; ++i)
                delete[] outputTables[i];
        delete[] inputTables;
        delete[] outputTables;
        delete[] gridData;
        inputTables = outputTables = nullptr;
        gridData = nullptr;
    }
};

// A video card or monitor look-up table.
struct VideoLUT {
    int32_t channels = 0;
    int32_t entries = 0;       // per channel
    int32_t bytesPerEntry = 0; // 1 or 2
    int32_t type = 0xFFFF;     // 0xFFFF: none
    void* data = nullptr;      // channel after channel, host order
};

constexpr int16_t kICCErrLUTEntrySize = -32756; // a look-up table entry size other than 1 or 2
constexpr int16_t kICCErrBadTable = -1;         // a table whose shape does not match its buffers

// Number helpers. Positions are byte offsets from the start of buffer.
void set_XYZ(uint8_t* buffer, size_t position, const XYZCol& colour);
// Copies text and its NUL to buffer + position and reports length + 1; a count
// position other than 0 receives that length as a big-endian 32-bit number.
void set_ASCII(uint8_t* buffer, size_t position, const char* text, size_t countPosition, uint32_t* length);

// Every encoder writes one tag's data at out (zero-filled by the caller) and
// reports its size rounded up to a multiple of 4. The Size* companions give that
// size in advance so the caller can make room; 0 means the encoder would refuse.
void CreateASCII(const char* text, uint8_t* out, uint32_t* outSize);
uint32_t SizeASCII(const char* text);

void CreateTextDesc(const char* text, uint8_t* out, uint32_t* outSize);
uint32_t SizeTextDesc(const char* text);

void CreateMlucKX(const char* text, uint8_t* out, uint32_t* outSize);
uint32_t SizeMlucKX(const char* text);

// count 1: values[0] is gamma x 1000; otherwise count 16-bit curve entries.
void CreateTRC(uint8_t* out, uint32_t count, const uint16_t* values, uint32_t* outSize);
uint32_t SizeTRC(uint32_t count);

// 0, or kICCErrBadTable (nothing written, size untouched) for a table whose
// channel counts, curve sizes or grid do not fit its type or its buffers.
int16_t CreateCLUT(const CLUT& table, uint8_t* out, uint32_t* outSize);
int16_t CreateCLUT(const CLUT& table, uint8_t* out, uint32_t* outSize, const float matrix[9]);
uint32_t SizeCLUT(const CLUT& table);

// 0, kICCErrLUTEntrySize or kICCErrBadTable; on error no size is set.
int16_t CreateVideoLUT(const VideoLUT& table, uint8_t* out, uint32_t* outSize);
uint32_t SizeVideoLUT(const VideoLUT& table);

// The private "pMC " tag: type signature, 4 zero bytes, the record big-endian.
constexpr uint32_t kPMCTagSize = 8 + sizeof(MonCal);
void CreatePMC(const MonCal& record, uint8_t* out, uint32_t* outSize);
