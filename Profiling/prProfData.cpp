// The printer-profile side of the characterisation model: table descriptors and buffers,
// black generation and the gamut record.
#include "Profiling/prProfData.h"

#include <cstring>
#include <new>

#include "Profiling/CollectData.h"

namespace {

constexpr int16_t kNoMemory = -108;
constexpr int16_t kBadShape = -1;
constexpr int kLut8Entries = 256;
constexpr int kLut16Entries = 4096;
constexpr int kMaxTableChannels = 15;

uint8_t* newZeroed(uint64_t bytes) { return new (std::nothrow) uint8_t[bytes](); }

void fillIdentity(uint8_t* curve, bool lut8)
{
    if (lut8) {
        for (int i = 0; i < kLut8Entries; ++i)
            curve[i] = uint8_t(i);
        return;
    }
    for (int i = 0; i < kLut16Entries; ++i) {
        const uint16_t v = uint16_t((uint32_t(i) * 65535u + (kLut16Entries - 1) / 2) / (kLut16Entries - 1));
        std::memcpy(curve + 2 * i, &v, 2);
    }
}

} // namespace

int16_t PrinterChannels(uint32_t colourSpace)
{
    switch (colourSpace) {
    case kSigCMY:
    case kSigRGB: return 3;
    case kSigCMYK: return 4;
    default: return int16_t(NCLRChannels(colourSpace));
    }
}

void InitCurves(CLUT& table)
{
    const bool lut8 = table.type == kSigMft1;
    const int16_t expected = lut8 ? kLut8Entries : 2 * kLut16Entries;
    if (table.inputTables && table.inputTableSize == expected)
        for (int i = 0; i < table.inputChannels; ++i)
            if (table.inputTables[i])
                fillIdentity(table.inputTables[i], lut8);
    if (table.outputTables && table.outputTableSize == expected)
        for (int i = 0; i < table.outputChannels; ++i)
            if (table.outputTables[i])
                fillIdentity(table.outputTables[i], lut8);
}

void DisposeCLUT(CLUT& table)
{
    table.releaseBuffers();
    table.gridDataSize = 0;
    table.inputChannels = table.outputChannels = 0;
    table.gridPoints = 0;
}

namespace {

// Buffers for a table whose shape fields are set; on failure what was made is released.
int16_t allocateBuffers(CLUT& t)
{
    t.gridData = newZeroed(t.gridDataSize);
    t.inputTables = new (std::nothrow) uint8_t*[size_t(t.inputChannels)]();
    t.outputTables = new (std::nothrow) uint8_t*[size_t(t.outputChannels)]();
    bool ok = t.gridData && t.inputTables && t.outputTables;
    for (int i = 0; ok && i < t.inputChannels; ++i)
        ok = (t.inputTables[i] = newZeroed(uint64_t(t.inputTableSize))) != nullptr;
    for (int i = 0; ok && i < t.outputChannels; ++i)
        ok = (t.outputTables[i] = newZeroed(uint64_t(t.outputTableSize))) != nullptr;
    if (!ok) {
        DisposeCLUT(t);
        return kNoMemory;
    }
    return 0;
}

} // namespace

int16_t AllocateCLUT(CLUT& table, uint32_t type, int16_t inputs, int16_t outputs, int16_t gridPoints)
{
    if ((type != kSigMft1 && type != kSigMft2) || inputs < 1 || inputs > kMaxTableChannels || outputs < 1 ||
        outputs > kMaxTableChannels || gridPoints < 2 || gridPoints > 255)
        return kBadShape;
    const bool lut8 = type == kSigMft1;
    uint64_t nodes = 1;
    for (int i = 0; i < inputs; ++i) {
        nodes *= uint64_t(gridPoints);
        // A table the profile format cannot hold (its size is a 32-bit field).
        if (nodes > (uint64_t(1) << 31))
            return kBadShape;
    }
    table.type = type;
    table.inputChannels = inputs;
    table.outputChannels = outputs;
    table.inputTableSize = table.outputTableSize = int16_t(lut8 ? kLut8Entries : 2 * kLut16Entries);
    table.gridPoints = gridPoints;
    table.gridDataSize = nodes * uint64_t(outputs) * (lut8 ? 1u : 2u);
    if (const int16_t err = allocateBuffers(table))
        return err;
    InitCurves(table);
    return 0;
}

int16_t CopyCLUT(const CLUT& source, CLUT& destination)
{
    destination.copyShapeFrom(source);
    std::memcpy(destination.matrix, source.matrix, sizeof destination.matrix);
    std::memcpy(destination.extra, source.extra, sizeof destination.extra);
    destination.present = source.present;
    if (const int16_t err = allocateBuffers(destination))
        return err;
    if (source.gridData)
        std::memcpy(destination.gridData, source.gridData, source.gridDataSize);
    for (int i = 0; i < source.inputChannels; ++i)
        if (source.inputTables && source.inputTables[i])
            std::memcpy(destination.inputTables[i], source.inputTables[i], size_t(source.inputTableSize));
    for (int i = 0; i < source.outputChannels; ++i)
        if (source.outputTables && source.outputTables[i])
            std::memcpy(destination.outputTables[i], source.outputTables[i], size_t(source.outputTableSize));
    return 0;
}

ICC_PrProf_DATA::ICC_PrProf_DATA(PROF_STRUCTURE* record, int16_t* err) : mData(record)
{
    int16_t result = 0;
    const int16_t channels = record ? PrinterChannels(record->colourSpace) : 0;
    if (channels == 0) {
        result = kBadShape;
    } else {
        PROF_STRUCTURE& d = *record;
        const uint32_t a2bType = d.A2B0.type == kSigMft1 ? kSigMft1 : kSigMft2;
        const uint32_t b2aType = d.B2A0.type == kSigMft1 ? kSigMft1 : kSigMft2;
        // Tables the caller left in the record are not ours to free; we size fresh ones.
        d.A2B0 = CLUT{};
        d.B2A0 = CLUT{};
        d.A2B1 = d.B2A1 = d.A2B2 = d.B2A2 = CLUT{};
        result = AllocateCLUT(d.A2B0, a2bType, channels, 3, channels > 3 ? kPrinterGrid4 : kPrinterGrid3);
        if (result == 0)
            result = AllocateCLUT(d.B2A0, b2aType, 3, channels, kPrinterGrid3);
        if (result == 0)
            result = CopyCLUT(d.A2B0, d.A2B1);
        if (result == 0)
            result = CopyCLUT(d.B2A0, d.B2A1);
        if (result == 0)
            result = CopyCLUT(d.A2B0, d.A2B2);
        if (result == 0)
            result = CopyCLUT(d.B2A0, d.B2A2);
        if (result)
            mDispose();
    }
    if (err)
        *err = result;
}

ICC_PrProf_DATA::~ICC_PrProf_DATA() { mDispose(); }

void ICC_PrProf_DATA::mDispose()
{
    if (!mData)
        return;
    PROF_STRUCTURE& d = *mData;
    for (CLUT* t : {&d.A2B0, &d.B2A0, &d.A2B1, &d.B2A1, &d.A2B2, &d.B2A2})
        DisposeCLUT(*t);
}

void CMB_InitBlackGen(BLACK_GEN* black)
{
    if (!black)
        return;
    *black = BLACK_GEN{};
    for (int i = 0; i < kBlackGenEntries; ++i) {
        const float grey = float(i);
        black->curve[i] =
            grey <= black->start ? 0.0f : (grey - black->start) / (100.0f - black->start) * black->maxBlack / 100.0f;
    }
}

Gamut::Gamut() = default;

Gamut::~Gamut() { mDispose(); }

int16_t Gamut::mAllocate()
{
    mDispose();
    fTable = newZeroed(uint64_t(fHues) * kGamutEntryBytes);
    return fTable ? 0 : kNoMemory;
}

void Gamut::mDispose()
{
    delete[] fTable;
    fTable = nullptr;
    for (Mesh& m : fMeshes)
        m.mDispose();
}
