// Header, tag count and tag table of the display profiles.
#include "Profiling/monitorProfileLayout.h"

#include "Profiling/iccByteOrder.h"
#include "Profiling/iccTagEncoders.h"

// Works out, writes and reads the front part of an ICC profile and lays tag data behind it. The
// tag count has to be settled first, because the assembler puts the first tag's data right behind
// a table of that many entries and does not move it later. A tag then passes through reserve(),
// the caller's encoding and commit(), or through repeat() when it shares data already entered;
// finish() stamps size and count last. The mark mEnd, where the next tag's data starts, ties these
// steps together.
int ICC_MonitorTagCount(const MonitorTagPlan& p)
{
    // The base count already includes "vcgt" and "pMC ", hence the subtractions when they are
    // absent: version 4 with a target text and a video table but no calibration record gives 21 +
    // 1 + 1 - 1 = 22.
    return kMonitorBaseTagCount + (p.version4 ? 1 : 0) + (p.targetText ? 1 : 0) + (p.monitorLUT ? 1 : 0) +
           (p.calibTargetText ? 1 : 0) - (p.videoLUT ? 0 : 1) - (p.calibRecord ? 0 : 1);
}

void ICC_SetDateTime(uint8_t* at, const std::tm& t)
{
    iccPut16(at, uint16_t(t.tm_year + 1900));
    iccPut16(at + 2, uint16_t(t.tm_mon + 1));
    iccPut16(at + 4, uint16_t(t.tm_mday));
    iccPut16(at + 6, uint16_t(t.tm_hour));
    iccPut16(at + 8, uint16_t(t.tm_min));
    iccPut16(at + 10, uint16_t(t.tm_sec));
}

void ICC_FillMonitorHeader(uint8_t* h, uint32_t colourSpace, uint32_t pcs, bool version4, uint32_t creator,
                           const std::tm& local)
{
    iccPut32(h + 4, iccSig("appl"));
    iccPut32(h + 8, version4 ? 0x04000000u : 0x02000000u);
    iccPut32(h + 12, iccSig("mntr"));
    iccPut32(h + 16, colourSpace);
    iccPut32(h + 20, pcs);
    ICC_SetDateTime(h + 24, local);
    iccPut32(h + 36, iccSig("acsp"));
    iccPut32(h + 40, iccSig("APPL"));
    for (int i = 0; i < 3; ++i)
        iccPut32(h + 68 + 4 * i, kICCD50Fixed[i]);
    iccPut32(h + 80, creator);
}

bool ICC_ExchangeColorants(XYZCol& red, XYZCol& blue)
{
    if (!(blue.X > red.X && red.Z > blue.Z))
        return false;
    XYZCol t = red;
    red = blue;
    blue = t;
    myPrintf(stderr, "Accounting for PDP Problem\n");
    myPrintf(stderr, "Accounting for PDP Problem\n");
    return true;
}

void ICC_ClampBlackPoint(XYZCol& black)
{
    if (black.X < 0)
        black.X = 0;
    if (black.Y < 0)
        black.Y = 0;
    if (black.Z < 0)
        black.Z = 0;
}

int16_t ICC_ReadTagTable(const uint8_t* data, size_t length, std::vector<ICCTagEntry>& tags)
{
    tags.clear();
    if (!data || length < kICCHeaderSize + 4)
        return -1;
    const uint32_t count = iccGet32(data + kICCHeaderSize);
    if (count > kICCMaxTags)
        return -1;
    // 64-bit sums: offset + size of a 32-bit table entry cannot wrap.
    const uint64_t tableEnd = kICCHeaderSize + 4 + uint64_t(kICCTagEntrySize) * count;
    if (tableEnd > length)
        return -1;
    tags.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* e = data + kICCHeaderSize + 4 + kICCTagEntrySize * i;
        ICCTagEntry t{iccGet32(e), iccGet32(e + 4), iccGet32(e + 8)};
        // With two entries the table ends at 132 + 24 = 156, so an offset of 155 is refused. One
        // bad entry empties the list, so a caller gets the complete table or nothing.
        if (t.offset < tableEnd || uint64_t(t.offset) + t.size > length) {
            tags.clear();
            return -1;
        }
        tags.push_back(t);
    }
    return 0;
}

const ICCTagEntry* ICC_FindTag(const std::vector<ICCTagEntry>& tags, uint32_t signature)
{
    for (const ICCTagEntry& t : tags)
        if (t.signature == signature)
            return &t;
    return nullptr;
}

ICCProfileAssembler::ICCProfileAssembler(int expectedTags) : mExpected(expectedTags < 0 ? 0 : expectedTags)
{
    mEnd = firstTagOffset();
    mData.assign(mEnd, 0);
}

uint8_t* ICCProfileAssembler::reserve(uint32_t maxSize)
{
    // Cut back first: bytes that a refused tag left behind must not show through
    // the zero padding and reserved fields of the next one.
    mReserved = iccPad4(maxSize);
    mData.resize(mEnd);
    mData.resize(size_t(mEnd) + mReserved, 0);
    return mData.data() + mEnd;
}

bool ICCProfileAssembler::enter(uint32_t signature, uint32_t offset, uint32_t size)
{
    ++mCreated;
    if (mCount >= mExpected)
        return false;
    uint8_t* e = mData.data() + kICCHeaderSize + 4 + kICCTagEntrySize * uint32_t(mCount);
    iccPut32(e, signature);
    iccPut32(e + 4, offset);
    iccPut32(e + 8, size);
    ++mCount;
    return true;
}

bool ICCProfileAssembler::commit(uint32_t signature, uint32_t size)
{
    size = iccPad4(size);
    // A successful commit sets mReserved to 0, so a second commit without a new reserve() is
    // refused here as well.
    if (size > mReserved) {
        ++mCreated;
        return false;
    }
    if (!enter(signature, mEnd, size))
        return false;
    // The mark moves only once the entry is in the table. The bytes of a refused tag stay above
    // it, where the next reserve() or finish() cuts them off.
    mEnd += size;
    mReserved = 0;
    return true;
}

bool ICCProfileAssembler::repeat(uint32_t signature, uint32_t sameAs)
{
    for (int i = 0; i < mCount; ++i) {
        const uint8_t* e = mData.data() + kICCHeaderSize + 4 + kICCTagEntrySize * uint32_t(i);
        // No data is added and mEnd stays put; both entries point at the same bytes.
        if (iccGet32(e) == sameAs)
            return enter(signature, iccGet32(e + 4), iccGet32(e + 8));
    }
    ++mCreated;
    return false;
}

std::vector<uint8_t> ICCProfileAssembler::finish()
{
    // Room reserved but never committed is dropped before the size is stamped. The move empties
    // the buffer, so the assembler is spent afterwards.
    mData.resize(mEnd);
    iccPut32(mData.data(), mEnd);
    iccPut32(mData.data() + kICCHeaderSize, uint32_t(mCount));
    mReserved = 0;
    return std::move(mData);
}
