// The in-memory profile editor: the whole file as bytes, its tag table read with every
// entry bounded by the buffer, edits that move tags by offset, and the "pQOR" text.
#include "Profiling/lcms_direct.h"

#include "Profiling/iccByteOrder.h"
#include "Profiling/iccFile.h"
#include "Profiling/iccMD5.h"
#include "Profiling/monitorProfileLayout.h"
#include "foundation/ApplicationServices.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The four bytes between the header and the first entry hold the tag count.
constexpr uint32_t kTagTableStart = kICCHeaderSize + 4;

// Computed in 32 bits, so a count taken from a file has to pass the kICCMaxTags test first;
// parseTable tests in that order.
uint32_t tableEnd(size_t count) { return kTagTableStart + kICCTagEntrySize * uint32_t(count); }

// s15Fixed16 as the editor stores white points: value × 65536 + 0.5, truncated, held
// inside the format's range.
int32_t toFixed(double v)
{
    const double f = v * 65536.0 + 0.5;
    // Written as a negated comparison so that NaN lands here too; converting NaN or an
    // out-of-range double to int32_t is undefined. An ordinary value such as 0.9642 gives 63190.31
    // in f and is stored as 63190.
    if (!(f > -2147483648.0))
        return INT32_MIN;
    if (f >= 2147483647.0)
        return INT32_MAX;
    return static_cast<int32_t>(f);
}

struct SpaceChannels {
    uint32_t space;
    int channels;
};

// The leading character of the nCLR signatures is a hexadecimal digit, so ACLR has 10 channels and
// FCLR 15. A space missing here makes channelsCount return 0.
constexpr SpaceChannels kSpaceChannels[] = {
    {iccSig("GRAY"), 1},  {iccSig("2CLR"), 2},  {iccSig("RGB "), 3},  {iccSig("XYZ "), 3},  {iccSig("Lab "), 3},
    {iccSig("Luv "), 3},  {iccSig("Yxy "), 3},  {iccSig("HSV "), 3},  {iccSig("HLS "), 3},  {iccSig("CMY "), 3},
    {iccSig("YCbr"), 3},  {iccSig("3CLR"), 3},  {iccSig("CMYK"), 4},  {iccSig("4CLR"), 4},  {iccSig("5CLR"), 5},
    {iccSig("6CLR"), 6},  {iccSig("7CLR"), 7},  {iccSig("8CLR"), 8},  {iccSig("9CLR"), 9},  {iccSig("ACLR"), 10},
    {iccSig("BCLR"), 11}, {iccSig("CCLR"), 12}, {iccSig("DCLR"), 13}, {iccSig("ECLR"), 14}, {iccSig("FCLR"), 15},
};

// Grid points an N-colour profile is taken to have when its table gives none.
struct NColourDefault {
    uint32_t space;
    int channels;
    int gridPoints;
};

// The grid shrinks as channels are added because a table has gridPoints^channels nodes: 16^5 is
// 1,048,576, 10^6 is 1,000,000, 7^7 is 823,543 and 6^8 is 1,679,616.
constexpr NColourDefault kNColourDefaults[] = {
    {iccSig("5CLR"), 5, 16},
    {iccSig("6CLR"), 6, 10},
    {iccSig("7CLR"), 7, 7},
    {iccSig("8CLR"), 8, 6},
};

// Grid points of a colour table tag in file order: lut8/lut16 keep them at byte 10,
// "mAB "/"mBA " in the first of the 16 grid sizes of their colour table. 0 when the
// bytes hold no colour table.
int tableGridPoints(const uint8_t* d, uint32_t size)
{
    if (size < 12)
        return 0;
    const uint32_t type = iccGet32(d);
    // Both types begin with 8 bytes of type and reserved word, 4 bytes of counts and a 36-byte
    // matrix; a tag shorter than these 48 bytes is not taken as a table.
    if (type == iccSig("mft1") || type == iccSig("mft2"))
        return size >= 48 ? d[10] : 0;
    if (type == iccSig("mAB ") || type == iccSig("mBA ")) {
        if (size < 32)
            return 0;
        // The offset counts from the start of the tag; 0 means there is no colour table, and
        // anything below 32 would point into the tag's own header. The 20 bytes needed behind it
        // are 16 grid sizes, the precision byte and 3 padding bytes. The sum is 64-bit because an
        // offset near 2^32 would wrap and pass.
        const uint32_t clut = iccGet32(d + 24);
        if (clut == 0 || clut < 32 || uint64_t(clut) + 20 > size)
            return 0;
        return d[clut];
    }
    return 0;
}

} // namespace

lcms_direct::lcms_direct() : mLog("lcms_direct", "", true, "", 0) {}

lcms_direct::~lcms_direct() { closeHandle(); }

// Closes only the Little CMS side: mBytes, mTags and mPath stay. Since findTag demands a handle,
// tag lookups find nothing afterwards until a profile is read again, while colorSpace and writeAs
// go on working from the bytes.
void lcms_direct::closeHandle()
{
    if (mProfile)
        cmsCloseProfile(mProfile);
    mProfile = nullptr;
}

bool lcms_direct::read(const char* path)
{
    // The old state goes before the file is touched, so a failed read leaves an empty object
    // carrying the new path, not the previous profile.
    closeHandle();
    mBytes.clear();
    mTags.clear();
    mTableOk = false;
    mPath = path ? path : "";
    unsigned char* buffer = nullptr;
    uint32_t length = 0;
    if (!path || !ApplicationServices::readBinaryFile(path, buffer, length) || length == 0) {
        delete[] buffer;
        mLog.printf("Error reading profile: %s\n", mPath.c_str());
        return false;
    }
    // readFromMemory copies the bytes, so the buffer can be released whether or not the profile
    // opened.
    const bool opened = readFromMemory(buffer, length, path);
    delete[] buffer;
    return opened;
}

// data must not point into this object's own bytes, because mBytes is cleared and refilled from
// it. If Little CMS refuses the profile the result is false, but the bytes and the parsed table
// are kept.
bool lcms_direct::readFromMemory(const uint8_t* data, size_t size, const char* path)
{
    closeHandle();
    mBytes.clear();
    mTags.clear();
    mTableOk = false;
    mPath = path ? path : "";
    if (!data || size == 0 || size > kDirectMaxProfileSize) {
        mLog.printf("Error reading profile: %s\n", mPath.c_str());
        return false;
    }
    mBytes.assign(data, data + size);
    // The outcome of the table check does not decide the return value: a profile with a damaged
    // table may still open, and then findTag finds nothing and edits are refused.
    parseTable();
    // Little CMS takes its own copy of the bytes: the handle never holds the file open,
    // and the buffer may change under it.
    mProfile = cmsOpenProfileFromMem(mBytes.data(), static_cast<cmsUInt32Number>(mBytes.size()));
    if (mProfile)
        mLog.printf("profile open: %s\n", mPath.c_str());
    else
        mLog.printf("Error opening profile: %s\n", mPath.c_str());
    return mProfile != nullptr;
}

void lcms_direct::parseTable()
{
    mTags.clear();
    mTableOk = false;
    if (mBytes.size() < kTagTableStart)
        return;
    const uint32_t count = iccGet32(mBytes.data() + kICCHeaderSize);
    if (count > kICCMaxTags || tableEnd(count) > mBytes.size()) {
        mLog.printf("damaged tag table: %u tags in %zu bytes\n", count, mBytes.size());
        return;
    }
    // Tag data may not start before this point. With 10 tags the table ends at 128 + 4 + 10 × 12 =
    // 252, so an entry with offset 200 is marked invalid.
    const uint32_t end = tableEnd(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* e = mBytes.data() + kTagTableStart + kICCTagEntrySize * i;
        Entry t{iccGet32(e), iccGet32(e + 4), iccGet32(e + 8), false};
        // The sum is 64-bit: offset 0xFFFFFFF0 with size 0x20 would wrap to 0x10 in 32 bits and
        // look as if it fitted.
        t.valid = t.offset >= end && uint64_t(t.offset) + t.size <= mBytes.size();
        if (!t.valid)
            mLog.printf("tag=%x lies outside the profile (offset=%u size=%u)\n", t.sig, t.offset, t.size);
        // Invalid entries are kept as well, so that editable() sees them and mTags has as many
        // entries as the table in the bytes.
        mTags.push_back(t);
    }
    mTableOk = true;
}

// Returns the first valid entry, so a later duplicate of a signature stays hidden. The pointer
// leads into mTags and dies when the table is parsed again or an entry is added.
const lcms_direct::Entry* lcms_direct::findTag(uint32_t sig) const
{
    if (!mProfile)
        return nullptr;
    for (const Entry& e : mTags)
        if (e.sig == sig && e.valid)
            return &e;
    return nullptr;
}

// One bad entry blocks the edits that move data, since its offset could not be adjusted
// meaningfully. An intact table with no tags counts as editable.
bool lcms_direct::editable() const
{
    return mTableOk && std::all_of(mTags.begin(), mTags.end(), [](const Entry& e) { return e.valid; });
}

// Expects mBytes to have its final size already, with room for mTags.size() entries behind the
// count. It has to run after the buffers are swapped, because the swapped-in buffer still carries
// the old table.
void lcms_direct::storeTable()
{
    iccPut32(mBytes.data(), static_cast<uint32_t>(mBytes.size()));
    iccPut32(mBytes.data() + kICCHeaderSize, static_cast<uint32_t>(mTags.size()));
    for (size_t i = 0; i < mTags.size(); ++i) {
        uint8_t* e = mBytes.data() + kTagTableStart + kICCTagEntrySize * i;
        iccPut32(e, mTags[i].sig);
        iccPut32(e + 4, mTags[i].offset);
        iccPut32(e + 8, mTags[i].size);
    }
}

bool lcms_direct::writeAs(const char* path)
{
    // Without bytes the method returns before closing the handle; past this point the handle is
    // gone even if the path is empty or writing fails.
    if (mBytes.empty())
        return false;
    closeHandle();
    if (!path || !*path)
        return false;
    // A profile that carries an ID gets the ID of its edited bytes.
    if (mBytes.size() >= kICCHeaderSize &&
        std::any_of(mBytes.begin() + 84, mBytes.begin() + 100, [](uint8_t b) { return b != 0; })) {
        uint8_t id[16];
        if (ICC_ComputeProfileID(mBytes.data(), mBytes.size(), id))
            std::memcpy(mBytes.data() + 84, id, 16);
    }
    return ICC_WriteFileAtomically(path, mBytes.data(), mBytes.size()) == 0;
}

// A write closes the handle, so a second call returns false until the profile has been read again.
bool lcms_direct::write()
{
    if (!mProfile)
        return false;
    return writeAs(mPath.c_str());
}

// The pointer leads into mBytes and is valid only until the next read or edit that replaces the
// buffer. Changes made through it reach the file with write(), but not the open Little CMS handle,
// which has its own copy.
uint8_t* lcms_direct::getTagDataPtr(uint32_t sig, uint32_t& size)
{
    const Entry* t = findTag(sig);
    if (!t) {
        size = 0;
        return nullptr;
    }
    mLog.printf("tag=%x offset=%d size=%d\n", sig, int(t->offset), int(t->size));
    size = t->size;
    return mBytes.data() + t->offset;
}

// Three ways to store the data: overwrite in place when the length is unchanged, rebuild the
// buffer when it differs, or append when other tags overlap the old data. data must not point into
// this object's bytes, since appending may reallocate them before the copy.
bool lcms_direct::resizeTagAndWrite(uint32_t sig, const uint8_t* data, uint32_t length)
{
    const Entry* found = findTag(sig);
    bool replaced = false;
    if (!found) {
        mLog.printf("tag=%x not found\n", sig);
    } else if (!editable() || (!data && length != 0)) {
        mLog.printf("tag=%x not replaced: the tag table is damaged\n", sig);
        return false;
    } else {
        // The index is needed to leave this tag out of the loops over mTags and to reach the entry
        // for writing.
        const size_t index = size_t(found - mTags.data());
        Entry& t = mTags[index];
        const uint64_t start = t.offset, oldEnd = uint64_t(t.offset) + t.size;
        // Tags whose data overlap this one's (a profile may point several tags at one
        // block): none of them may change with it.
        bool shared = false;
        // Half-open ranges are compared, with an empty tag counted as one byte so that two empty
        // tags at one offset still overlap. For a tag at 300 with 40 bytes, a tag at 320 shares
        // and one at 340 does not.
        for (size_t j = 0; j < mTags.size(); ++j) {
            const Entry& e = mTags[j];
            if (j != index && e.offset < start + std::max<uint32_t>(t.size, 1) &&
                start < uint64_t(e.offset) + std::max<uint32_t>(e.size, 1))
                shared = true;
        }
        if (!shared && length == t.size) {
            if (length)
                std::memcpy(mBytes.data() + t.offset, data, length);
        } else if (!shared) {
            // The tag's block runs to its padding, the next tag or the end of the file,
            // whichever comes first; everything from there on moves by the difference.
            uint64_t blockEnd = std::min<uint64_t>(iccPad4(uint32_t(oldEnd)), mBytes.size());
            // Unaligned files can have the next tag begin inside the padding; stopping there keeps
            // its first bytes from being dropped.
            for (const Entry& e : mTags)
                if (e.offset >= oldEnd && e.offset < blockEnd)
                    blockEnd = e.offset;
            // Example: a tag at 300 with 41 bytes has its block end at 344. New data of 50 bytes
            // take a block of 52 instead of 44, so delta is 8 and a tag at 344 moves to 352.
            const uint64_t newBlock = iccPad4(length);
            const uint64_t total = mBytes.size() - (blockEnd - start) + newBlock;
            // length is tested on its own as well, because rounding a value near 2^32 up to a
            // multiple of 4 may not fit 32 bits.
            if (length > 0xFFFFFFF0u || total > kDirectMaxProfileSize) {
                mLog.printf("tag=%x not replaced: the profile would be too large\n", sig);
                return false;
            }
            // Zero filling supplies the padding behind the new data.
            std::vector<uint8_t> out(total, 0);
            std::memcpy(out.data(), mBytes.data(), start);
            if (length)
                std::memcpy(out.data() + start, data, length);
            std::memcpy(out.data() + start + newBlock, mBytes.data() + blockEnd, mBytes.size() - blockEnd);
            // Signed, since a shorter replacement moves the later tags towards the start of the
            // file.
            const int64_t delta = int64_t(newBlock) - int64_t(blockEnd - start);
            // No other tag starts inside the replaced block, so the rest either lie before it and
            // stay or begin at blockEnd or later and move. Later tags that share data move
            // together.
            for (size_t j = 0; j < mTags.size(); ++j)
                if (j != index && mTags[j].offset >= blockEnd)
                    mTags[j].offset = uint32_t(int64_t(mTags[j].offset) + delta);
            t.size = length;
            mBytes.swap(out);
        } else {
            // A shared block stays as it is for the other tags; this tag gets its own
            // copy of the new data at the end.
            const uint64_t offset = iccPad4(uint32_t(mBytes.size()));
            const uint64_t total = offset + iccPad4(length);
            if (length > 0xFFFFFFF0u || mBytes.size() > 0xFFFFFFF0u || total > kDirectMaxProfileSize) {
                mLog.printf("tag=%x not replaced: the profile would be too large\n", sig);
                return false;
            }
            // The old block remains in the file for the tags that still use it, so the profile
            // grows by the whole new block plus alignment.
            mBytes.resize(total, 0);
            if (length)
                std::memcpy(mBytes.data() + offset, data, length);
            t.offset = uint32_t(offset);
            t.size = length;
        }
        storeTable();
        replaced = true;
    }
    if (!mProfile)
        return false;
    // Also reached when the tag was not found: the bytes, with any earlier in-place change, are
    // still written and the handle closed, while replaced keeps the result false.
    const bool written = writeAs(mPath.c_str());
    return replaced && written;
}

// Does not look for an existing tag of the same signature; findTag would go on returning the
// earlier one, so callers check first, as setWhitePoint does.
bool lcms_direct::addTag(uint32_t sig, const uint8_t* data, uint32_t length, bool sameFile)
{
    if (!mProfile || mPath.empty()) {
        mLog.printf("tag=%x not added: no profile file\n", sig);
        return false;
    }
    if (!editable() || (!data && length != 0) || mTags.size() + 1 > kICCMaxTags) {
        mLog.printf("tag=%x not added: the tag table is damaged or full\n", sig);
        return false;
    }
    // Sizes stay below 2^31 (checked on reading), so these sums do not wrap.
    const uint64_t oldSize = mBytes.size();
    // The new data go behind the old file once that has grown by one table entry, rounded up to a
    // multiple of 4.
    const uint64_t offset = iccPad4(uint32_t(oldSize + kICCTagEntrySize));
    if (length > 0xFFFFFFF0u || offset + iccPad4(length) > kDirectMaxProfileSize) {
        mLog.printf("tag=%x not added: the profile would be too large\n", sig);
        return false;
    }
    // One more table entry: everything behind the table moves by one entry.
    const uint32_t oldTableEnd = tableEnd(mTags.size());
    std::vector<uint8_t> out(offset + iccPad4(length), 0);
    std::memcpy(out.data(), mBytes.data(), oldTableEnd);
    // Leaves a 12-byte gap for the new entry, which storeTable fills. With 10 tags, the byte at
    // 252 moves to 264.
    std::memcpy(out.data() + oldTableEnd + kICCTagEntrySize, mBytes.data() + oldTableEnd, oldSize - oldTableEnd);
    if (length)
        std::memcpy(out.data() + offset, data, length);
    // Valid tag data lie behind the table, so these offsets all shift by the same amount. The new
    // entry is added only afterwards because its offset is already final.
    for (Entry& e : mTags)
        e.offset += kICCTagEntrySize;
    mTags.push_back(Entry{sig, uint32_t(offset), length, true});
    mBytes.swap(out);
    storeTable();

    const std::string target = sameFile ? mPath : mPath + ".icc";
    // On failure the object keeps the enlarged bytes but has no handle; on success the read that
    // follows opens a new one and makes target the current path.
    if (!writeAs(target.c_str()))
        return false;
    return read(target.c_str());
}

int lcms_direct::getA2BxNumGridPoints(int intent)
{
    // Absolute colorimetric, intent 3, has no table of its own and uses the relative colorimetric
    // A2B1. A missing table is not replaced by another one.
    static constexpr uint32_t kTables[] = {iccSig("A2B0"), iccSig("A2B1"), iccSig("A2B2"), iccSig("A2B1")};
    if (intent < 0 || intent > 3)
        return 0;
    const Entry* t = findTag(kTables[intent]);
    return t ? tableGridPoints(mBytes.data() + t->offset, t->size) : 0;
}

uint32_t lcms_direct::colorSpace() const { return mBytes.size() < 20 ? 0 : iccGet32(mBytes.data() + 16); }

int lcms_direct::channelsCount() const
{
    const uint32_t space = colorSpace();
    if (space == 0)
        return 0;
    for (const SpaceChannels& s : kSpaceChannels)
        if (s.space == space)
            return s.channels;
    return 0;
}

// Changing an existing tag touches only mBytes, so getWhitePoint sees the new value at once while
// the open Little CMS handle keeps the old one. With the handle closed the tag cannot be found,
// and addTag then refuses.
bool lcms_direct::setWhitePoint(double X, double Y, double Z)
{
    if (mBytes.empty())
        return false;
    const int32_t values[3] = {toFixed(X), toFixed(Y), toFixed(Z)};
    if (const Entry* t = findTag(iccSig("wtpt"))) {
        // 8 bytes of type and reserved word plus three 4-byte numbers make 20.
        if (t->size < 20) {
            mLog.printf("wtpt too short (%u bytes)\n", t->size);
            return false;
        }
        for (int i = 0; i < 3; ++i)
            iccPut32(mBytes.data() + t->offset + 8 + 4 * i, uint32_t(values[i]));
        return true;
    }
    uint8_t tag[20] = {0};
    iccPut32(tag, iccSig("XYZ "));
    for (int i = 0; i < 3; ++i)
        iccPut32(tag + 8 + 4 * i, uint32_t(values[i]));
    return addTag(iccSig("wtpt"), tag, sizeof tag, false);
}

cmsCIEXYZ lcms_direct::getWhitePoint()
{
    cmsCIEXYZ xyz{0, 0, 0};
    const Entry* t = findTag(iccSig("wtpt"));
    if (!t || t->size < 20)
        return xyz;
    const uint8_t* d = mBytes.data() + t->offset;
    // The cast to int32_t restores the sign: 0xFFFF0000 reads as -1.0 and 63190 as about 0.9642.
    xyz.X = int32_t(iccGet32(d + 8)) / 65536.0;
    xyz.Y = int32_t(iccGet32(d + 12)) / 65536.0;
    xyz.Z = int32_t(iccGet32(d + 16)) / 65536.0;
    return xyz;
}

std::string lcms_direct::getProfileDesc()
{
    if (!mProfile)
        return "";
    // The first call, without a buffer, asks for the length. The text comes from the handle's
    // copy, so edits to mBytes show only after the profile is opened again.
    const cmsUInt32Number n = cmsGetProfileInfoASCII(mProfile, cmsInfoDescription, "en", "US", nullptr, 0);
    if (n == 0)
        return "";
    std::vector<char> text(n + 1, 0);
    cmsGetProfileInfoASCII(mProfile, cmsInfoDescription, "en", "US", text.data(), n);
    return std::string(text.data());
}

void lcms_direct::makeDescriptionTageData(const std::string& text, std::vector<uint8_t>& out)
{
    // Type, reserved word, ASCII count and text with its NUL, then the empty Unicode
    // (8 bytes) and ScriptCode (70 bytes) parts.
    const uint32_t length = static_cast<uint32_t>(std::min<size_t>(text.size(), 0x7FFFFF00u));
    // 91 is 12 bytes before the text, 1 for the NUL, 8 and 70. "Test" needs 95 bytes, padded to
    // 96, with a stored count of 5; the zero fill provides the NUL and the empty parts.
    out.assign(iccPad4(length + 91), 0);
    iccPut32(out.data(), iccSig("desc"));
    iccPut32(out.data() + 8, length + 1);
    std::memcpy(out.data() + 12, text.data(), length);
}

// Works only on a profile that already has a "desc" tag, since a missing one is not added. The
// handle is closed by the write, so getProfileDesc returns an empty text until the next read.
bool lcms_direct::setProfileDesc(const std::string& text)
{
    std::vector<uint8_t> tag;
    makeDescriptionTageData(text, tag);
    return resizeTagAndWrite(iccSig("desc"), tag.data(), static_cast<uint32_t>(tag.size()));
}

bool lcms_direct::getVideoLUTs(uint8_t*& data, uint32_t& size)
{
    const Entry* t = findTag(iccSig("vcgt"));
    if (!t)
        return false;
    data = mBytes.data() + t->offset;
    size = t->size;
    return true;
}

std::array<float, 3> lcms_direct::getVCGTEnd()
{
    std::map<std::string, std::string> values;
    if (getPQORContent(values)) {
        // The end values as the calibrator recorded them, either as table ends (0..1)
        // or as the white's origin in percent.
        const char* const keySets[2][3] = {{"lutEndPointR", "lutEndPointG", "lutEndPointB"},
                                           {"whiteOriginR", "whiteOriginG", "whiteOriginB"}};
        const float scale[2] = {1.0f, 100.0f};
        // A set counts only when complete: one missing, empty, zero or non-numeric value (atof
        // gives 0) moves on to the next set, and values are never mixed between sets.
        // whiteOriginR=95.5 yields 0.955.
        for (int set = 0; set < 2; ++set) {
            std::array<float, 3> end{};
            bool usable = true;
            for (int c = 0; c < 3 && usable; ++c) {
                const auto it = values.find(keySets[set][c]);
                usable = it != values.end() && !it->second.empty();
                if (usable) {
                    end[c] = static_cast<float>(std::atof(it->second.c_str()));
                    usable = end[c] != 0.0f;
                }
            }
            if (usable) {
                for (float& v : end)
                    v /= scale[set];
                mLog.printf("parsed from pQOR, R=%f,G=%f,B=%f\n", end[0], end[1], end[2]);
                return end;
            }
        }
    }
    uint8_t* d = nullptr;
    uint32_t size = 0;
    // Layout: table type at 8 (0 is a table, not a formula), channels at 12, entries at 14, bytes
    // per entry at 16, data from 18. The last red entry is at 18 + 255 × 2 = 528, and green and
    // blue follow 512 bytes apart at 1040 and 1552.
    if (getVideoLUTs(d, size) && size >= 18 + 3 * 256 * 2 && iccGet32(d + 8) == 0 && iccGet16(d + 12) == 3 &&
        iccGet16(d + 14) == 256 && iccGet16(d + 16) == 2) {
        const std::array<float, 3> end{iccGet16(d + 528) / 65535.0f, iccGet16(d + 1040) / 65535.0f,
                                       iccGet16(d + 1552) / 65535.0f};
        mLog.printf("R=%f,G=%f,B=%f\n", end[0], end[1], end[2]);
        return end;
    }
    return {0.0f, 0.0f, 0.0f};
}

// map is not cleared: keys already in it stay unless the tag names them, and of repeated keys the
// last line wins. A tag too short for text still returns true.
bool lcms_direct::getPQORContent(std::map<std::string, std::string>& map)
{
    const Entry* t = findTag(iccSig("pQOR"));
    if (!t)
        return false;
    // The text runs from byte 8 to its NUL (the profile writer stores one) or to the
    // end of the tag (the identity profile stores none).
    std::string text;
    // The test also keeps size - 8 from wrapping below zero.
    if (t->size > 8) {
        const char* s = reinterpret_cast<const char*>(mBytes.data() + t->offset + 8);
        text.assign(s, strnlen(s, t->size - 8));
    }
    size_t from = 0;
    // Ends once from passes the text's length, so a last line without a line feed is read too; the
    // empty line after a final line feed has no '=' and adds nothing.
    while (from <= text.size()) {
        size_t to = text.find('\n', from);
        if (to == std::string::npos)
            to = text.size();
        const std::string line = text.substr(from, to - from);
        // Only the first '=' separates, so "k=a=b" gives key "k" and value "a=b".
        const size_t eq = line.find('=');
        if (eq != std::string::npos) {
            const std::string key = cleanup(line.substr(0, eq));
            const std::string value = cleanup(line.substr(eq + 1));
            mLog.printf("name=%s, value=%s\n", key.c_str(), value.c_str());
            map[key] = value;
        }
        from = to + 1;
    }
    return true;
}

std::string lcms_direct::cleanup(const std::string& text)
{
    // A lone blank needs its own case, because the search below finds no other character and would
    // return it unchanged. It makes "key= " an empty value, which getVCGTEnd treats as missing.
    if (text == " ")
        return "";
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return text;
    const size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// True does not mean an N-colour profile: CMYK, for instance, returns true with channels and
// gridPoints 0. On false the outputs are left untouched.
bool lcms_direct::getNPofileDims(int intent, uint32_t& colorSpace, int& channels, int& gridPoints)
{
    if (mBytes.size() < 20)
        return false;
    colorSpace = iccGet32(mBytes.data() + 16);
    channels = 0;
    gridPoints = 0;
    for (const NColourDefault& n : kNColourDefaults)
        if (n.space == colorSpace) {
            channels = n.channels;
            // Needs the handle to find the table; without one it gives 0 and the default applies,
            // such as 10 for 6CLR.
            gridPoints = getA2BxNumGridPoints(intent);
            if (gridPoints == 0)
                gridPoints = n.gridPoints;
        }
    return true;
}
