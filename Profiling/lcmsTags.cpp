// Tag data of open profiles: reading any tag into the profile's cache, handing it out in
// memory form or tag form, and the hooks for the tags Little CMS does not know itself.
#include "Profiling/lcms.h"

#include "Profiling/iccByteOrder.h"
#include "Profiling/monCal.h"
#include "foundation/logz.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

// Reads the tags of an open profile on demand, keeps them in the directory entries and hands them
// out as plain memory data or in tag form with a type header. lcms_cmsGetTagData finds the entry,
// lets readTag fill it when the cache cannot serve, and then converts or copies. New tags come in
// through lcms_cmsAddTag, which either stores a converted copy or passes the data to the add hook.
// Entries added this way are marked and are not read from the file again. Cached bytes are in
// native order as far as the flip hook knows the layout, and the save hook turns a copy back.
extern logz gLcmsLog;
void lcmsFreeCachedTag(lcmsProfile* p, lcmsTag& t);

lcmsFlipTagHook mycmsFlipCustomTagCallback = nullptr;

namespace {

constexpr uint32_t kSigPrivate2D = 0x2D534357;
// In memory form a table is handed out as a pointer, so its size is that of a pointer, not of the
// table.
constexpr uint32_t kPipelineMemSize = sizeof(cmsPipeline*);

// Gives null for a null handle or a wrong magic. The magic is read through the pointer, so the
// address itself must be readable.
lcmsProfile* asProfile(void* handle)
{
    auto* p = static_cast<lcmsProfile*>(handle);
    return p && p->magic == 0x6C636D73 ? p : nullptr;
}

bool isXYZTag(uint32_t sig)
{
    return sig == iccSig("rXYZ") || sig == iccSig("gXYZ") || sig == iccSig("bXYZ") || sig == iccSig("wtpt") ||
           sig == iccSig("bkpt") || sig == iccSig("lumi");
}

bool isCurveTag(uint32_t sig)
{
    return sig == iccSig("rTRC") || sig == iccSig("gTRC") || sig == iccSig("bTRC") || sig == iccSig("kTRC");
}

// Applies to reading. lcms_cmsAddTag takes just the first four of these as text; "targ" and "K007"
// go to the add hook, where customTagSize gives 0 and the default hook refuses them.
bool isTextTag(uint32_t sig)
{
    return sig == iccSig("cprt") || sig == iccSig("desc") || sig == iccSig("dmdd") || sig == iccSig("dmnd") ||
           sig == iccSig("targ") || sig == iccSig("K007");
}

void swap32(uint8_t* at)
{
    std::swap(at[0], at[3]);
    std::swap(at[1], at[2]);
}

void swap16(uint8_t* at) { std::swap(at[0], at[1]); }

// Swaps n 32-bit words from offset, as far as size allows.
void swapWords(uint8_t* data, uint32_t size, uint32_t offset, uint32_t n)
{
    // With size 44, offset 8 and n = 9 the last word ends at 8 + 32 + 4 = 44 and is still swapped;
    // with size 42 it is left alone.
    for (uint32_t i = 0; i < n && offset + 4 * i + 4 <= size; ++i)
        swap32(data + offset + 4 * i);
}

void* dupBytes(const void* data, size_t size)
{
    // At least one byte is allocated, so a null result means that memory ran out and not that the
    // data was empty.
    void* copy = std::calloc(std::max<size_t>(size, 1), 1);
    if (copy && size)
        std::memcpy(copy, data, size);
    return copy;
}

// Text of a "text", "desc" or "mluc" tag (file order); false when it is not one or is
// damaged. Every length inside comes from the file and is bounded by the tag's size.
bool parseTextTag(const uint8_t* d, uint32_t size, std::string& text)
{
    if (size < 8)
        return false;
    const uint32_t type = iccGet32(d);
    if (type == iccSig("text")) {
        const char* s = reinterpret_cast<const char*>(d + 8);
        // The text ends at the first NUL or at the end of the tag, so a missing terminator does no
        // harm.
        text.assign(s, strnlen(s, size - 8));
        return true;
    }
    if (type == iccSig("desc")) {
        if (size < 12)
            return false;
        const uint32_t count = iccGet32(d + 8);
        // The check above keeps size - 12 from wrapping around.
        if (count > size - 12)
            return false;
        const char* s = reinterpret_cast<const char*>(d + 12);
        text.assign(s, strnlen(s, count));
        return true;
    }
    if (type == iccSig("mluc")) {
        if (size < 16)
            return false;
        const uint32_t records = iccGet32(d + 8), recordSize = iccGet32(d + 12);
        // The first record is the one used, whatever its language. It needs 12 bytes: language and
        // country, then length, then offset.
        if (records == 0 || recordSize < 12 || uint64_t(16) + recordSize > size)
            return false;
        const uint32_t len = iccGet32(d + 16 + 4), off = iccGet32(d + 16 + 8);
        // Written as a subtraction because off + len could overflow 32 bits.
        if (off > size || len > size - off)
            return false;
        text.clear();
        // The text is UTF-16 with two bytes a character; an odd last byte is ignored. Characters
        // from 128 up become '?', one for each 16-bit unit.
        for (uint32_t i = 0; i + 1 < len; i += 2) {
            const uint16_t c = iccGet16(d + off + i);
            if (c == 0)
                break;
            text += c < 128 ? char(c) : '?';
        }
        return true;
    }
    return false;
}

// A curve tag in file order as an lcmsCurve; gamma > 0 for a pure gamma.
lcmsCurve* parseCurveTag(cmsHPROFILE h, uint32_t sig, const uint8_t* d, uint32_t size, uint32_t& memSize, double& gamma)
{
    gamma = 0;
    std::vector<uint16_t> entries;
    if (size >= 12 && iccGet32(d) == iccSig("curv")) {
        const uint32_t n = iccGet32(d + 8);
        // Dividing the room avoids an overflow in 2 × n: a tag of 524 bytes may hold up to (524 -
        // 12) / 2 = 256 entries.
        if (n > (size - 12) / 2)
            return nullptr;
        // An empty "curv" is the identity. A single entry is a gamma in u8Fixed8: 563 / 256 =
        // 2.199.
        if (n == 0)
            gamma = 1.0;
        else if (n == 1)
            gamma = iccGet16(d + 12) / 256.0;
        else
            for (uint32_t i = 0; i < n; ++i)
                entries.push_back(iccGet16(d + 12 + 2 * i));
    } else {
        // Other types, such as parametric curves, are left to Little CMS. The curve belongs to the
        // profile handle and must not be freed here.
        auto* curve = static_cast<cmsToneCurve*>(cmsReadTag(h, static_cast<cmsTagSignature>(sig)));
        if (!curve)
            return nullptr;
        // Parametric type 1 is a plain power law. Other curves are taken as Little CMS's 16-bit
        // table, and gamma stays 0.
        if (cmsGetToneCurveParametricType(curve) == 1) {
            gamma = cmsGetToneCurveParams(curve)[0];
        } else {
            const cmsUInt32Number n = cmsGetToneCurveEstimatedTableEntries(curve);
            const cmsUInt16Number* t = cmsGetToneCurveEstimatedTable(curve);
            entries.assign(t, t + n);
        }
    }
    if (gamma > 0) {
        // A pure gamma is handed out in memory as a table of 4096 entries.
        entries.resize(4096);
        // The last entry is floor(65535.5) = 65535 and so fits 16 bits. gamma stays set beside the
        // table, which lets the tag form return the single value.
        for (size_t i = 0; i < entries.size(); ++i)
            entries[i] = static_cast<uint16_t>(std::floor(std::pow(i / 4095.0, gamma) * 65535.0 + 0.5));
    }
    // Reached with nothing in hand when a one-entry curve holds 0, which is no usable gamma.
    if (entries.empty())
        return nullptr;
    // 4096 entries make 8196 bytes.
    memSize = static_cast<uint32_t>(entries.size() * 2 + 4);
    auto* c = static_cast<lcmsCurve*>(std::calloc(memSize + 2, 1));
    if (!c)
        return nullptr;
    c->nEntries = static_cast<int32_t>(entries.size());
    std::memcpy(c->entries, entries.data(), entries.size() * 2);
    return c;
}

// The "mft2" body of a table in tag form (native order) from its file bytes: lut16 and
// lut8 tables exactly, other table types sampled on a grid through Little CMS.
bool buildMft2Body(cmsHPROFILE h, uint32_t sig, const uint8_t* d, uint32_t size, std::vector<uint8_t>& body)
{
    // The body begins after the type and the reserved word, which the caller writes itself.
    body.clear();
    auto put8 = [&](uint8_t v) { body.push_back(v); };
    auto put16 = [&](uint16_t v) {
        body.insert(body.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 2);
    };
    auto put32 = [&](int32_t v) {
        body.insert(body.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 4);
    };
    const uint32_t type = size >= 8 ? iccGet32(d) : 0;
    // 48 bytes cover the part common to both types: 8 of type and reserved, 4 for channels, grid
    // and padding, 36 for the matrix.
    if ((type == iccSig("mft2") || type == iccSig("mft1")) && size >= 48) {
        const bool wide = type == iccSig("mft2");
        const uint32_t in = d[8], out = d[9], grid = d[10];
        if (in == 0 || out == 0 || in > 15 || out > 15 || grid < 2)
            return false;
        uint32_t inEntries = 256, outEntries = 256, pos = 48;
        if (wide) {
            if (size < 52)
                return false;
            // "mft2" states its curve lengths at bytes 48 and 50. "mft1" has no such fields: its
            // curves have 256 entries and begin at 48.
            inEntries = iccGet16(d + 48);
            outEntries = iccGet16(d + 50);
            pos = 52;
        }
        // A grid of 33 with three inputs and three outputs has 33³ × 3 = 107811 values.
        const uint64_t gridCount = uint64_t(std::pow(double(grid), double(in))) * out;
        // For that grid as "mft2" with 256-entry curves: 52 + (768 + 107811 + 768) × 2 = 218746
        // bytes. A tag shorter than this is refused before a value is read.
        const uint64_t need =
            uint64_t(pos) + (uint64_t(inEntries) * in + gridCount + uint64_t(outEntries) * out) * (wide ? 2 : 1);
        if (need > size || inEntries < 2 || outEntries < 2)
            return false;
        put8(uint8_t(in));
        put8(uint8_t(out));
        put8(uint8_t(grid));
        put8(d[11]);
        for (int i = 0; i < 9; ++i)
            put32(static_cast<int32_t>(iccGet32(d + 12 + 4 * i)));
        // Written for "mft1" as well, because the result has the "mft2" layout.
        put16(uint16_t(inEntries));
        put16(uint16_t(outEntries));
        auto value = [&](uint64_t at) -> uint16_t {
            // 8-bit values are widened by 257, so 255 becomes 65535 and not 65280.
            return wide ? iccGet16(d + pos + at * 2) : uint16_t(d[pos + at] * 257);
        };
        // Input curves, grid and output curves follow one another in the same order in source and
        // result, so one loop copies them.
        const uint64_t total = uint64_t(inEntries) * in + gridCount + uint64_t(outEntries) * out;
        for (uint64_t i = 0; i < total; ++i)
            put16(value(i));
        return true;
    }
    // Any other table type: sampled, with two-entry (identity) curves and matrix.
    auto* lut = static_cast<cmsPipeline*>(cmsReadTag(h, static_cast<cmsTagSignature>(sig)));
    // The table belongs to the profile handle, so it is not freed on the ways out below.
    if (!lut)
        return false;
    const uint32_t in = cmsPipelineInputChannels(lut), out = cmsPipelineOutputChannels(lut);
    if (in == 0 || out == 0 || in > 8 || out > 15)
        return false;
    // The number of points is grid to the power of the inputs, so the grid shrinks as inputs grow:
    // 33³ = 35937, 17⁴ = 83521, 9⁵ = 59049.
    const uint32_t grid = in <= 3 ? 33 : in == 4 ? 17 : 9;
    put8(uint8_t(in));
    put8(uint8_t(out));
    put8(uint8_t(grid));
    put8(0);
    const int32_t identity[9] = {65536, 0, 0, 0, 65536, 0, 0, 0, 65536};
    for (int32_t v : identity)
        put32(v);
    // Two entries, 0 and 65535, make a straight line. The sampled values already include the
    // table's own curves and matrix, which must not act twice.
    put16(2);
    put16(2);
    for (uint32_t c = 0; c < in; ++c) {
        put16(0);
        put16(65535);
    }
    uint64_t points = 1;
    for (uint32_t c = 0; c < in; ++c)
        points *= grid;
    cmsUInt16Number inV[cmsMAXCHANNELS] = {0}, outV[cmsMAXCHANNELS] = {0};
    for (uint64_t i = 0; i < points; ++i) {
        // Splits the point number into one grid position for each input, the last input running
        // fastest, as the file layout wants. With grid 33 and three inputs, point 34 gives
        // positions 0, 1, 1, that is 0, 2047, 2047.
        uint64_t rest = i;
        for (int c = int(in) - 1; c >= 0; --c) {
            inV[c] = static_cast<cmsUInt16Number>((rest % grid) * 65535 / (grid - 1));
            rest /= grid;
        }
        cmsPipelineEval16(inV, outV, lut);
        for (uint32_t c = 0; c < out; ++c)
            put16(outV[c]);
    }
    for (uint32_t c = 0; c < out; ++c) {
        put16(0);
        put16(65535);
    }
    return true;
}

// A table under a private signature, which Little CMS does not read itself: its bytes
// are read as the A2B0 of a scratch profile. The caller owns the result.
cmsPipeline* readPrivateTable(const uint8_t* d, uint32_t size)
{
    cmsHPROFILE scratch = cmsCreateProfilePlaceholder(nullptr);
    if (!scratch)
        return nullptr;
    cmsSetProfileVersion(scratch, 2.1);
    std::vector<uint8_t> bytes;
    cmsUInt32Number n = 0;
    // Saving without a buffer yields the size needed. The round trip through memory is required
    // because Little CMS does not parse a tag that was written raw to the same handle.
    bool ok = cmsWriteRawTag(scratch, cmsSigAToB0Tag, d, size) && cmsSaveProfileToMem(scratch, nullptr, &n) && n;
    if (ok) {
        bytes.resize(n);
        ok = cmsSaveProfileToMem(scratch, bytes.data(), &n) != 0;
    }
    cmsCloseProfile(scratch);
    if (!ok)
        return nullptr;
    scratch = cmsOpenProfileFromMem(bytes.data(), n);
    if (!scratch)
        return nullptr;
    auto* lut = static_cast<cmsPipeline*>(cmsReadTag(scratch, cmsSigAToB0Tag));
    // The table read belongs to the scratch profile and goes away with it, so it is duplicated
    // before the close.
    cmsPipeline* dup = lut ? cmsPipelineDup(lut) : nullptr;
    cmsCloseProfile(scratch);
    return dup;
}

} // namespace

bool tryFreeLutTag(void* profile, uint32_t sig, void* data)
{
    lcmsProfile* p = asProfile(profile);
    if (!p || !data || !lcmsIsTableTag(sig))
        return false;
    // The pointer must be the cached one itself; an equal table held elsewhere, or a table cached
    // as raw bytes, gives false.
    for (lcmsTag& t : p->tags)
        if (t.sig == sig && t.data == data && t.kind == lcmsTagKind::pipeline) {
            lcmsFreeCachedTag(p, t);
            return true;
        }
    return false;
}

bool lcms::readTag(lcmsProfile* p, lcmsTag& tag)
{
    // The old data goes first, so a failed read does not leave the earlier value in the cache.
    lcmsFreeCachedTag(p, tag);
    // An added tag has no bytes in the opened file and its offset is a mere placeholder. The sum
    // is taken in 64 bits because both numbers come from the file.
    const bool inFile = !tag.added && uint64_t(tag.offset) + tag.size <= p->bytes.size() && tag.size > 0;
    const uint8_t* d = inFile ? p->bytes.data() + tag.offset : nullptr;
    const auto sig = static_cast<cmsTagSignature>(tag.sig);

    if (isXYZTag(tag.sig)) {
        if (tag.sig == iccSig("lumi") && d && tag.size >= 8 && iccGet32(d) != iccSig("XYZ ")) {
            // A foreign "lumi" is kept as its first 24 bytes, three values turned.
            uint8_t raw[24] = {0};
            std::memcpy(raw, d, std::min<uint32_t>(24, tag.size));
            swap32(raw);
            swap32(raw + 8);
            swap32(raw + 16);
            tag.data = dupBytes(raw, 24);
            tag.kind = lcmsTagKind::raw;
            tag.memSize = 24;
            return tag.data != nullptr;
        }
        auto* xyz = static_cast<cmsCIEXYZ*>(cmsReadTag(p->h, sig));
        if (!xyz)
            return false;
        // The value read belongs to the handle, so the cache keeps its own three doubles.
        const double v[3] = {xyz->X, xyz->Y, xyz->Z};
        tag.data = dupBytes(v, sizeof v);
        tag.kind = lcmsTagKind::xyz;
        tag.memSize = 24;
        return tag.data != nullptr;
    }
    if (isCurveTag(tag.sig)) {
        if (!d)
            return false;
        double gamma = 0;
        uint32_t memSize = 0;
        lcmsCurve* c = parseCurveTag(p->h, tag.sig, d, tag.size, memSize, gamma);
        if (!c)
            return false;
        tag.data = c;
        tag.kind = lcmsTagKind::curve;
        tag.memSize = memSize;
        tag.gamma = gamma;
        return true;
    }
    // With mRawLUT set, table tags skip this branch and are cached as bytes at the end of the
    // function.
    if (lcmsIsTableTag(tag.sig) && !mRawLUT) {
        const bool privateSig = tag.sig == iccSig("o2B0") || tag.sig == iccSig("o2B1");
        cmsPipeline* dup = privateSig ? (d ? readPrivateTable(d, tag.size) : nullptr)
                                      : static_cast<cmsPipeline*>(cmsReadTag(p->h, sig));
        if (!dup)
            return false;
        // readPrivateTable gives a table that is already ours, while the one from cmsReadTag
        // belongs to the handle and has to be duplicated.
        tag.data = privateSig ? dup : cmsPipelineDup(dup);
        tag.kind = lcmsTagKind::pipeline;
        tag.memSize = kPipelineMemSize;
        return tag.data != nullptr;
    }
    if (tag.sig == iccSig("targ") && d && tag.size >= 8 && std::memcmp(d, "CGAT", 4) == 0) {
        std::string text;
        // The first 8 bytes are left out. A tag of 108 bytes with 3 returns after them gives 97
        // characters and 3 zeros, reported as 100 bytes.
        for (uint32_t i = 8; i < tag.size; ++i)
            if (d[i] != '\r')
                text += char(d[i]);
        // Handed out as tag size - 8 bytes: the text, then zeros where the returns were.
        text.resize(std::max<size_t>(text.size(), tag.size - 8), '\0');
        tag.data = dupBytes(text.data(), text.size() + 1);
        tag.kind = lcmsTagKind::text;
        tag.memSize = tag.size - 8;
        return tag.data != nullptr;
    }
    if (isTextTag(tag.sig)) {
        std::string text;
        // A damaged text does not fail the read: the caller gets true and a tag size of 0. That
        // size also makes inFile false if the tag is read again.
        if (!d || !parseTextTag(d, tag.size, text)) {
            static logz errorLog("lcmsError", "", true, "", 0);
            errorLog.printf("Bad ascii tag, lets ignore it, tag=%x\n", tag.sig);
            tag.size = 0;
            return true;
        }
        tag.data = dupBytes(text.c_str(), text.size() + 1);
        tag.kind = lcmsTagKind::text;
        // The size leaves out the terminating NUL, although the buffer has one. A caller that
        // copies this many bytes has to add its own.
        tag.memSize = static_cast<uint32_t>(text.size());
        return tag.data != nullptr;
    }
    // Everything else: the tag's own bytes, turned to native order where the hook knows how.
    if (!d)
        return false;
    tag.data = dupBytes(d, tag.size);
    if (!tag.data)
        return false;
    tag.kind = lcmsTagKind::raw;
    tag.memSize = tag.size;
    // The result is ignored on purpose of the flow: for a signature the default hook does not
    // know, the first two words are native and the rest stays in file order.
    if (p->hasStream && mFlipHook)
        mFlipHook(p, tag.sig, tag.data, tag.size, false);
    return true;
}

// Meant for two calls: without a buffer it reports the size, with one it copies as much as fits.
// Copying does not update *size, so a short buffer is cut without notice.
bool lcms::lcms_cmsGetTagData(void* profile, uint32_t sig, void* buffer, uint32_t* size, bool tagForm)
{
    lcmsProfile* p = asProfile(profile);
    if (!p)
        return false;
    if (sig == 0)
        return true;
    // Set before the search, so a missing tag reports size 0 along with false.
    if (!buffer && size)
        *size = 0;
    auto it = std::find_if(p->tags.begin(), p->tags.end(), [sig](const lcmsTag& t) { return t.sig == sig; });
    if (it == p->tags.end())
        return false;
    lcmsTag& tag = *it;

    // The cache serves unless a table must be read again or is held in the other form.
    bool useCache = tag.kind != lcmsTagKind::none;
    // The comparison is true when the cached form is the wrong one: a parsed table while raw is
    // wanted, or raw bytes while a parsed table is wanted. Added tables are exempt, as the file
    // has nothing to read them from.
    if (lcmsIsTableTag(sig) && !tag.added && (mForceLUTReread || (tag.kind == lcmsTagKind::pipeline) == mRawLUT))
        useCache = false;
    if (!useCache && !tag.added && !readTag(p, tag))
        return false;

    if (!buffer) {
        // The two sizes differ: an added XYZ tag has 20 bytes in tag form and 24 in memory.
        if (size)
            *size = tagForm ? tag.size : tag.memSize;
        return true;
    }
    if (!size)
        return true;

    auto* out = static_cast<uint8_t*>(buffer);
    // What is left for the body after the 8-byte header. A buffer of 20 bytes leaves 12, just
    // enough for three XYZ values; under 8 bytes the body gets nothing.
    const uint32_t room = tagForm ? (*size >= 8 ? *size - 8 : 0) : *size;
    // A text tag that could not be parsed ends here: success, with the buffer untouched.
    if (!tag.data)
        return true;

    if (!tagForm) {
        if (tag.kind == lcmsTagKind::pipeline) {
            // The caller receives a table of its own and frees it with cmsPipelineFree.
            if (room >= kPipelineMemSize) {
                cmsPipeline* dup = cmsPipelineDup(static_cast<cmsPipeline*>(tag.data));
                std::memcpy(out, &dup, kPipelineMemSize);
            }
            return true;
        }
        std::memcpy(out, tag.data, std::min(room, tag.memSize));
        return true;
    }

    // The type is written in native order, so this form is not yet what a file holds.
    auto header = [&](uint32_t type) {
        if (*size >= 4)
            std::memcpy(out, &type, 4);
        if (*size >= 8)
            std::memset(out + 4, 0, 4);
    };
    switch (tag.kind) {
    case lcmsTagKind::xyz: {
        header(iccSig("XYZ "));
        const double* v = static_cast<const double*>(tag.data);
        for (uint32_t i = 0; i < 3 && 4 * i + 4 <= room; ++i) {
            // The fraction is cut off, not rounded: 0.9642 × 65536 = 63189.8 is stored as 63189.
            const int32_t fixed = static_cast<int32_t>(v[i] * 65536.0);
            std::memcpy(out + 8 + 4 * i, &fixed, 4);
        }
        return true;
    }
    case lcmsTagKind::curve: {
        header(iccSig("curv"));
        const auto* c = static_cast<const lcmsCurve*>(tag.data);
        std::vector<uint8_t> body;
        if (tag.gamma > 0) {
            // A pure gamma: one u8Fixed8 entry.
            const uint32_t count = 1;
            // Gamma 2.2 gives 144179, and shifted right by 8 that is 563, read back as 2.199.
            const uint16_t g = static_cast<uint16_t>(static_cast<uint32_t>(tag.gamma * 65536.0 + 0.5) >> 8);
            body.resize(6);
            std::memcpy(body.data(), &count, 4);
            std::memcpy(body.data() + 4, &g, 2);
        } else {
            const uint32_t count = static_cast<uint32_t>(c->nEntries);
            body.resize(4 + size_t(count) * 2);
            std::memcpy(body.data(), &count, 4);
            std::memcpy(body.data() + 4, c->entries, size_t(count) * 2);
        }
        std::memcpy(out + 8, body.data(), std::min<size_t>(room, body.size()));
        return true;
    }
    case lcmsTagKind::text: {
        // Text tags leave under this one type whatever type the file had, with the characters and
        // their NUL straight after the 8 header bytes.
        header(iccSig("desc"));
        const char* text = static_cast<const char*>(tag.data);
        std::memcpy(out + 8, text, std::min<size_t>(room, std::strlen(text) + 1));
        return true;
    }
    case lcmsTagKind::pipeline: {
        header(iccSig("mft2"));
        std::vector<uint8_t> body;
        // The body is rebuilt from the file's bytes and not from the cached table, so an added
        // table cannot be had in tag form.
        const bool ok = !tag.added && p->bytes.size() >= uint64_t(tag.offset) + tag.size &&
                        buildMft2Body(p->h, sig, p->bytes.data() + tag.offset, tag.size, body);
        if (!ok)
            return false;
        if (body.size() > room)
            gLcmsLog.printf(
                "*********************TAG size read is bigger than expected for tag: %x read=%d allocated=%d\n", sig,
                int(body.size()), int(room));
        else if (body.size() < room)
            gLcmsLog.printf(
                "*********************TAG size read is smaller than expected for tag: %x read=%d allocated=%d\n", sig,
                int(body.size()), int(room));
        std::memcpy(out + 8, body.data(), std::min<size_t>(room, body.size()));
        return true;
    }
    // Raw data already carries its own type header, so it is copied from the start of the buffer
    // and measured against the full *size.
    default: std::memcpy(out, tag.data, std::min(*size, tag.memSize)); return true;
    }
}

bool lcms::lcms_cmsAddCustomTag(void* profile, uint32_t sig, const void* data, uint32_t size)
{
    lcmsProfile* p = asProfile(profile);
    if (!p)
        return false;
    // Signature 0 matches no entry and leads to a new one.
    auto it = sig == 0 ? p->tags.end()
                       : std::find_if(p->tags.begin(), p->tags.end(), [sig](const lcmsTag& t) { return t.sig == sig; });
    if (it != p->tags.end()) {
        // Handing back the cached pointer itself changes nothing, not even the added mark.
        if (it->data == data)
            return true;
        // Copied before the old data is freed, so a failed allocation leaves the tag as it was.
        void* copy = dupBytes(data, size);
        if (!copy)
            return false;
        lcmsFreeCachedTag(p, *it);
        it->data = copy;
        it->kind = lcmsTagKind::raw;
        it->size = it->memSize = size;
        it->added = true;
        return true;
    }
    lcmsTag t;
    t.sig = sig;
    t.offset = p->tags.empty() ? 0 : p->tags.back().offset + p->tags.back().size;
    t.size = t.memSize = size;
    t.data = dupBytes(data, size);
    if (!t.data)
        return false;
    t.kind = lcmsTagKind::raw;
    t.added = true;
    // Growing the vector can move the entries, so pointers and references to tags taken earlier
    // must not be used after an add.
    p->tags.push_back(t);
    return true;
}

// Replaces (or appends) a tag with cooked data of the given kind.
static bool putCooked(lcmsProfile* p, uint32_t sig, lcmsTagKind kind, void* data, uint32_t memSize, uint32_t fileSize)
{
    auto it = std::find_if(p->tags.begin(), p->tags.end(), [sig](const lcmsTag& t) { return t.sig == sig; });
    if (it == p->tags.end()) {
        lcmsTag t;
        t.sig = sig;
        t.offset = p->tags.empty() ? 0 : p->tags.back().offset + p->tags.back().size;
        p->tags.push_back(t);
        // push_back invalidates iterators, so the position is taken anew.
        it = p->tags.end() - 1;
    } else {
        lcmsFreeCachedTag(p, *it);
    }
    // The entry takes over the pointer; callers pass a fresh copy and do not free it.
    it->data = data;
    it->kind = kind;
    it->memSize = memSize;
    it->size = fileSize;
    it->added = true;
    return true;
}

bool lcms::lcms_cmsAddTag(void* profile, uint32_t sig, const void* data)
{
    lcmsProfile* p = asProfile(profile);
    if (!p || !data)
        return false;
    if (isXYZTag(sig)) {
        void* copy = dupBytes(data, 24);
        // 24 bytes are three doubles in memory; 20 are the 8-byte header and three 4-byte values
        // in a file.
        return copy && putCooked(p, sig, lcmsTagKind::xyz, copy, 24, 20);
    }
    if (isCurveTag(sig)) {
        const auto* c = static_cast<const lcmsCurve*>(data);
        // The count decides how many bytes are read from the caller, so it is checked before the
        // size is worked out.
        if (c->nEntries < 1 || c->nEntries > 65536)
            return false;
        const uint32_t memSize = uint32_t(c->nEntries) * 2 + 4;
        void* copy = dupBytes(data, memSize);
        if (!copy || !putCooked(p, sig, lcmsTagKind::curve, copy, memSize, iccPad4(12 + uint32_t(c->nEntries) * 2)))
            return false;
        // putCooked does not touch gamma. Without this step a table that replaces a pure gamma
        // would keep the old value and leave in tag form as one entry.
        for (lcmsTag& t : p->tags)
            if (t.sig == sig)
                t.gamma = c->nEntries == 1 ? c->entries[0] / 256.0 : 0.0;
        return true;
    }
    if (sig == iccSig("cprt") || sig == iccSig("desc") || sig == iccSig("dmdd") || sig == iccSig("dmnd")) {
        const char* text = static_cast<const char*>(data);
        const size_t len = std::strlen(text);
        void* copy = dupBytes(text, len + 1);
        // The file size adds 8 bytes of header, 4 of character count and the NUL: 10 characters
        // make 23.
        return copy && putCooked(p, sig, lcmsTagKind::text, copy, uint32_t(len), uint32_t(len + 13));
    }
    // The hook may write into the data: the default one stores the type in the first 8 bytes of
    // "vcgt", "mogt", "pQOR" and "kx  " blocks. Such blocks must be writable.
    if (mAddHook && mAddHook(profile, sig, const_cast<void*>(data)))
        return true;
    gLcmsLog.printf("cmsAddTag: Tag '%x' is unsupported\n", sig);
    return false;
}

// No length comes with the data, so the caller vouches for it: the fixed sizes must really be
// there, tables need their shape in native order and texts their NUL.
uint32_t customTagSize(uint32_t sig, const void* data)
{
    const auto* d = static_cast<const uint8_t*>(data);
    switch (sig) {
    case kSigPrivate2D: return 40;
    case iccSig("chad"): return 44;
    case iccSig("vcgt"):
    case iccSig("mogt"): {
        uint16_t channels, entries, entrySize;
        std::memcpy(&channels, d + 12, 2);
        std::memcpy(&entries, d + 14, 2);
        std::memcpy(&entrySize, d + 16, 2);
        return iccPad4(18 + uint32_t(channels) * entries * entrySize);
    }
    case iccSig("pQOR"):
    // A text tag holds its terminating NUL, as every reader of the "text" type expects.
    case iccSig("kx  "): return static_cast<uint32_t>(std::strlen(reinterpret_cast<const char*>(d + 8)) + 9);
    case iccSig("pMC "): return 1000;
    case iccSig("wtsp"): return 152;
    default: return 0;
    }
}

bool addCustomTagDefault(void* profile, uint32_t sig, void* data)
{
    lcmsProfile* p = asProfile(profile);
    if (!p || !data)
        return false;
    auto* d = static_cast<uint8_t*>(data);
    // lcms_cmsAddTag handles "lumi" before it asks the hook, so this serves direct calls. Three
    // doubles are expected after an 8-byte header.
    if (sig == iccSig("lumi"))
        return gCMS.lcms_cmsAddTag(profile, sig, d + 8);
    if (sig == iccSig("o2B0") || sig == iccSig("o2B1")) {
        // The data is the address of a table pointer, not the table. The cache gets a duplicate
        // and the caller keeps its own.
        cmsPipeline* lut = *static_cast<cmsPipeline**>(data);
        cmsPipeline* dup = lut ? cmsPipelineDup(lut) : nullptr;
        return dup && putCooked(p, sig, lcmsTagKind::pipeline, dup, kPipelineMemSize, 0);
    }
    const uint32_t size = customTagSize(sig, data);
    // Table tags such as A2B0 also end here, as customTagSize has no size for them.
    if (size == 0)
        return false;
    uint32_t type = 0;
    if (sig == iccSig("vcgt") || sig == iccSig("mogt"))
        type = iccSig("vcgt");
    else if (sig == iccSig("pQOR") || sig == iccSig("kx  "))
        type = iccSig("text");
    // Signatures without a type here, such as "chad", must arrive with their type already in the
    // first word.
    if (type) {
        std::memcpy(d, &type, 4);
        std::memset(d + 4, 0, 4);
    }
    return gCMS.lcms_cmsAddCustomTag(profile, sig, data, size);
}

bool saveCustomTagDefault(cmsHPROFILE out, uint32_t sig, void* data, uint32_t size)
{
    if (!out || !data)
        return false;
    // Written in file order through a copy, so the cache stays native.
    std::vector<uint8_t> bytes(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    if (gCMS.mFlipHook)
        gCMS.mFlipHook(nullptr, sig, bytes.data(), size, true);
    // Written raw, the bytes go out as they are, so the type header must already be in them.
    return cmsWriteRawTag(out, static_cast<cmsTagSignature>(sig), bytes.data(), size);
}

// Swapping is its own inverse, so one routine serves both directions and toFile is not consulted.
// A false result does not mean untouched data: the first two words have been turned by then.
bool flipCustomTagDefault(void* profile, uint32_t sig, void* data, uint32_t size, bool toFile)
{
    auto* d = static_cast<uint8_t*>(data);
    if (!d)
        return false;
    swapWords(d, size, 0, 2);
    switch (sig) {
    case kSigPrivate2D: swapWords(d, size, 8, 3); return true;
    case iccSig("chad"): swapWords(d, size, 8, 9); return true;
    case iccSig("meas"):
    case iccSig("view"): swapWords(d, size, 8, 6); return true;
    case iccSig("vcgt"):
    case iccSig("mogt"): {
        if (size < 18)
            return true;
        // The shape is kept in both readings because the direction is not known here. Three
        // channels read as 3 one way and 768 the other, so 3 is taken as native.
        uint16_t before[3], after[3];
        std::memcpy(before, d + 12, 6);
        swap16(d + 12);
        swap16(d + 14);
        swap16(d + 16);
        std::memcpy(after, d + 12, 6);
        // Whichever reading gives the smaller channel count is the native one.
        const uint16_t* native = before[0] <= after[0] ? before : after;
        // One-byte entries have no byte order and stay as they are.
        if (native[2] == 2) {
            const uint64_t words = uint64_t(native[0]) * native[1];
            // The count comes from the tag itself, so the loop also stops at the end of the data.
            for (uint64_t i = 0; i < words && 18 + 2 * i + 2 <= size; ++i)
                swap16(d + 18 + 2 * i);
        }
        return true;
    }
    case iccSig("pQOR"):
    case iccSig("kx  "):
    case iccSig("wtsp"): return true;
    case iccSig("pMC "):
        // Turned when a whole record fits, otherwise left as it is. The record is worked on as a
        // copy because the bytes need not be aligned for it.
        if (size >= 8 + sizeof(MonCal)) {
            MonCal record;
            std::memcpy(&record, d + 8, sizeof record);
            FlipMonCal(record);
            std::memcpy(d + 8, &record, sizeof record);
        }
        return true;
    case iccSig("vued"): swapWords(d, size, 8, 1); return false;
    default: return false;
    }
}
