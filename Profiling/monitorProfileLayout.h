// Byte layout of the display profiles written after calibration: header, tag
// table sized in advance for the expected tag count, and tag data in table order.
#pragma once

#include <cstdint>
#include <ctime>
#include <vector>

#include "Profiling/xyz.h"

constexpr uint32_t kICCHeaderSize = 128;
constexpr uint32_t kICCTagEntrySize = 12;
constexpr int kMonitorBaseTagCount = 21;

// The PCS illuminant D50 as stored in the header and in "wtpt".
constexpr uint32_t kICCD50Fixed[3] = {0x0000F6D6, 0x00010000, 0x0000D32D};

// A tag table read from a file holds at most this many entries; larger counts
// come from damaged or hostile files.
constexpr uint32_t kICCMaxTags = 100;

struct ICCTagEntry {
    uint32_t signature;
    uint32_t offset; // from the start of the file
    uint32_t size;
};

// Reads the tag table of a profile held in memory (length bytes, as read from its
// file, which may come from anywhere). 0, or -1 when the file is shorter than a
// header and a table, the count exceeds kICCMaxTags, or any tag lies, even in
// part, inside the header and table or beyond the end of the data.
int16_t ICC_ReadTagTable(const uint8_t* data, size_t length, std::vector<ICCTagEntry>& tags);
// The first entry with the signature, or null.
const ICCTagEntry* ICC_FindTag(const std::vector<ICCTagEntry>& tags, uint32_t signature);

// What decides how many tags a display profile carries.
struct MonitorTagPlan {
    bool version4 = false;
    bool targetText = false;      // "targ"
    bool monitorLUT = false;      // "mogt"
    bool calibTargetText = false; // "pQOR"
    bool videoLUT = false;        // "vcgt"
    bool calibRecord = false;     // "pMC "
};

// The expected tag count N for which the table is sized. The matrix-only form
// counts the same N and leaves seven entries empty.
int ICC_MonitorTagCount(const MonitorTagPlan& plan);

// Six big-endian 16-bit numbers: full year, month 1..12, day, hours, minutes, seconds.
void ICC_SetDateTime(uint8_t* at, const std::tm& local);

// Fills a zeroed 128-byte header of a display profile; the size field is left to
// the assembler. colourSpace and pcs are signatures such as "RGB " and "Lab ".
void ICC_FillMonitorHeader(uint8_t* header, uint32_t colourSpace, uint32_t pcs, bool version4, uint32_t creator,
                           const std::tm& local);

// The red and blue colorants are exchanged when blue's X exceeds red's and red's Z
// exceeds blue's, as some displays report them swapped; true when exchanged.
bool ICC_ExchangeColorants(XYZCol& red, XYZCol& blue);

// Negative components of a black point become 0.
void ICC_ClampBlackPoint(XYZCol& black);

// Lays a profile out in memory: the header, a tag table of expectedTags entries,
// then each tag's data directly behind the previous one. The caller encodes a tag
// into the room that reserve() returns (valid until the next reserve) and enters it
// with commit(); every byte not written stays zero.
class ICCProfileAssembler {
public:
    explicit ICCProfileAssembler(int expectedTags);

    uint8_t* header() { return mData.data(); }
    uint8_t* reserve(uint32_t maxSize);
    // False, entering nothing, when the table is already full or the size exceeds
    // the room reserved; such a tag is still counted in tagsCreated().
    bool commit(uint32_t signature, uint32_t size);
    // Enters a tag that shares the offset and size of an earlier one.
    bool repeat(uint32_t signature, uint32_t sameAs);

    int expectedTags() const { return mExpected; }
    int tagCount() const { return mCount; }
    int tagsCreated() const { return mCreated; }
    uint32_t firstTagOffset() const { return kICCHeaderSize + 4 + kICCTagEntrySize * uint32_t(mExpected); }
    uint32_t size() const { return mEnd; }

    // Stamps the tag count and the profile size and hands the bytes over.
    std::vector<uint8_t> finish();

private:
    bool enter(uint32_t signature, uint32_t offset, uint32_t size);

    std::vector<uint8_t> mData;
    int mExpected;
    int mCount = 0;
    int mCreated = 0;
    uint32_t mEnd;
    uint32_t mReserved = 0;
};
