// The display profile writer: table defaults and buffers, the calibration texts and
// look-up tables, and the profile laid out tag by tag and put on disk in one step.
#include "Profiling/monProfileWriter.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include <sys/stat.h>
#include <unistd.h>

#include "Profiling/Curves.h"
#include "Profiling/iccByteOrder.h"
#include "Profiling/iccFile.h"
#include "Profiling/iccMD5.h"
#include "Profiling/monitorProfileLayout.h"
#include "Profiling/commonCMS.h"

namespace {

// Codes this file sets itself. Errors from Curves and the tag encoders are passed on unchanged,
// and Create_ICC_File answers with a plain 1, so callers should test for non-zero rather than for
// these two values.
constexpr int16_t kNoMemory = -108;
constexpr int16_t kBadInput = -1;

constexpr int16_t kMonitorGridPoints = 17;
// Bytes of one curve in memory: 256 one-byte entries for mft1, 4096 two-byte entries for mft2.
// fillIdentity and mAdjustLightness tell the two entry widths apart by this size alone, so the two
// values must stay different.
constexpr int16_t kLut8CurveBytes = 256;
constexpr int16_t kLut16CurveBytes = 8192;
// Grids beyond this come from a record filled wrongly, not from any display table.
constexpr uint64_t kMaxGridBytes = 64u << 20;
// Texts and tables stop growing a profile here; the tags of fixed size that follow
// them take far less than the rest of what the file's 32-bit offsets can address.
constexpr uint64_t kMaxGrownProfile = 0xFFFFFFFFu - (1u << 20);

constexpr XYZCol kD50 = {0.9642f, 1.0f, 0.8249f};

int16_t curveBytesFor(uint32_t type) { return type == kSigMft2 ? kLut16CurveBytes : kLut8CurveBytes; }

// points^inputs x outputs values of 1 byte (mft1) or 2 (mft2); 0 for a shape no
// table can have.
uint64_t gridBytesFor(const CLUT& t)
{
    if (t.inputChannels < 1 || t.outputChannels < 1 || t.gridPoints < 2)
        return 0;
    // For 3 inputs, 3 outputs and 17 points this gives 3 x 17 x 17 x 17 = 14739 bytes as mft1 and
    // 29478 as mft2. The limit is tested after every factor, so a high channel count ends the loop
    // long before the product could wrap.
    uint64_t n = uint64_t(t.outputChannels) * (t.type == kSigMft2 ? 2 : 1);
    for (int i = 0; i < t.inputChannels; ++i) {
        n *= uint64_t(t.gridPoints);
        if (n > kMaxGridBytes)
            return 0;
    }
    return n;
}

// The trailing parentheses zero the bytes. A failed allocation gives null instead of throwing,
// which the callers turn into kNoMemory.
uint8_t* newZeroed(uint64_t bytes) { return new (std::nothrow) uint8_t[bytes](); }

// Identity curve of the table's curve size, from a power curve of exponent 1.
int16_t fillIdentity(uint8_t* curve, int16_t curveBytes)
{
    const bool lut8 = curveBytes == kLut8CurveBytes;
    const int64_t entries = lut8 ? 256 : 4096;
    int16_t err = 0;
    Curves ramp(2, 1.0f, entries, lut8 ? 255 : 65535, &err);
    if (err)
        return err;
    // The ramp tops out at 255 for one-byte curves, so the narrowing cast loses nothing. Two-byte
    // entries are copied in native byte order; memcpy is used because the curve is a plain byte
    // buffer.
    for (int64_t i = 0; i < entries; ++i) {
        if (lut8)
            curve[i] = uint8_t(ramp.mTable16[i]);
        else
            std::memcpy(curve + 2 * i, &ramp.mTable16[i], 2);
    }
    return 0;
}

// Packs four characters with the first in the top byte: "A2B0" becomes 0x41324230. It reads
// exactly four bytes and looks for no terminator. The casts to uint8_t keep a negative char from
// spreading its sign over the higher bytes.
uint32_t sigOf(const char* s)
{
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
           uint32_t(uint8_t(s[3]));
}

} // namespace

// Works directly on the caller's record, which must outlive this object because the destructor
// frees buffers through it. When mAllocate fails, the buffers made so far stay in the record until
// then. A null record reports kBadInput, and mDispose then does nothing.
ICC_MntProf_DATA::ICC_MntProf_DATA(PROF_STRUCTURE* record, int16_t* err) : mData(record)
{
    int16_t result = kBadInput;
    if (mData) {
        mInit();
        mInjectCallback = nullptr;
        result = mAllocate();
    }
    if (err)
        *err = result;
}

ICC_MntProf_DATA::~ICC_MntProf_DATA() { mDispose(); }

// Completes the table shapes from the colour space and table types the caller has already set;
// mAllocate relies on the sizes worked out here. For CMYK the input channels and grid points of
// A2B0 stay the caller's, and for other unlisted spaces the output channels and grid points of
// B2A0 do too. Pointers are cleared without being freed, so this must run before the record owns
// any buffers.
void ICC_MntProf_DATA::mInit()
{
    PROF_STRUCTURE& d = *mData;
    if (d.pcs == 0 || d.pcs == iccSig("    "))
        d.pcs = kSigLab;
    const bool threeChannel = d.colourSpace == kSigRGB || d.colourSpace == kSigCMY;

    CLUT& a = d.A2B0;
    if (threeChannel) {
        a.inputChannels = 3;
        a.gridPoints = kMonitorGridPoints;
    }
    a.outputChannels = 3;
    a.inputTableSize = a.outputTableSize = curveBytesFor(a.type);
    // Must follow the channel, grid and type settings it is computed from. A result of 0 is not
    // reported here; allocateTable refuses it.
    a.gridDataSize = gridBytesFor(a);

    CLUT& b = d.B2A0;
    b.inputChannels = 3;
    if (threeChannel) {
        b.outputChannels = 3;
        b.gridPoints = kMonitorGridPoints;
    } else if (d.colourSpace == kSigCMYK) {
        b.outputChannels = 4;
        b.gridPoints = kMonitorGridPoints;
    }
    b.inputTableSize = b.outputTableSize = curveBytesFor(b.type);
    b.gridDataSize = gridBytesFor(b);

    // The gamut table takes its grid from B2A0, so it has to be set after it. With 17 points and
    // one output byte it needs 17 x 17 x 17 = 4913 bytes.
    CLUT& g = d.gamut;
    g.type = kSigMft1;
    g.inputChannels = 3;
    g.outputChannels = 1;
    g.inputTableSize = g.outputTableSize = kLut8CurveBytes;
    g.gridPoints = b.gridPoints;
    g.gridDataSize = gridBytesFor(g);
    g.present = 1;

    // Zero channels means "no table": mBuildProfile then writes no vcgt or mogt tag. Whatever the
    // caller had put here is dropped; tables are installed afterwards through mSetVideoLuts.
    for (VideoLUT* v : {&d.videoLUT, &d.monitorLUT}) {
        v->channels = v->entries = v->bytesPerEntry = 0;
        v->type = 0xFFFF;
        v->data = nullptr;
    }
    d.targetText = nullptr;
    d.calibTargetText = nullptr;
    d.calibTargetLength = 0;
}

int16_t ICC_MntProf_DATA::allocateTable(CLUT& t)
{
    // A shape without a grid (unknown colour space, grid points left unset) cannot
    // be laid out; refuse it here rather than writing past a buffer later.
    if (t.gridDataSize == 0 || t.inputChannels > 15 || t.outputChannels > 15)
        return kNoMemory;
    t.gridData = newZeroed(t.gridDataSize);
    // The pointer arrays start out all null, so after a failure partway the curves not yet reached
    // are null rather than stray pointers.
    t.inputTables = new (std::nothrow) uint8_t*[size_t(t.inputChannels)]();
    t.outputTables = new (std::nothrow) uint8_t*[size_t(t.outputChannels)]();
    if (!t.gridData || !t.inputTables || !t.outputTables)
        return kNoMemory;
    for (int i = 0; i < t.inputChannels; ++i) {
        if (!(t.inputTables[i] = newZeroed(uint64_t(t.inputTableSize))))
            return kNoMemory;
        // Every curve starts as the identity, so a table whose curves are never filled in passes
        // values straight to and from its grid.
        if (int16_t err = fillIdentity(t.inputTables[i], t.inputTableSize))
            return err;
    }
    for (int i = 0; i < t.outputChannels; ++i) {
        if (!(t.outputTables[i] = newZeroed(uint64_t(t.outputTableSize))))
            return kNoMemory;
        if (int16_t err = fillIdentity(t.outputTables[i], t.outputTableSize))
            return err;
    }
    return 0;
}

// A deep copy: the target gets its own grid and curves, so later changes to one table do not show
// in the other. The source must be fully allocated, which is why mAllocate finishes the primary
// tables first.
int16_t ICC_MntProf_DATA::copyTable(const CLUT& from, CLUT& to)
{
    to.copyShapeFrom(from);
    std::memcpy(to.matrix, from.matrix, sizeof to.matrix);
    std::memcpy(to.extra, from.extra, sizeof to.extra);
    to.gridData = newZeroed(from.gridDataSize);
    to.inputTables = new (std::nothrow) uint8_t*[size_t(from.inputChannels)]();
    to.outputTables = new (std::nothrow) uint8_t*[size_t(from.outputChannels)]();
    if (!to.gridData || !to.inputTables || !to.outputTables)
        return kNoMemory;
    std::memcpy(to.gridData, from.gridData, from.gridDataSize);
    for (int i = 0; i < from.inputChannels; ++i) {
        if (!(to.inputTables[i] = newZeroed(uint64_t(from.inputTableSize))))
            return kNoMemory;
        std::memcpy(to.inputTables[i], from.inputTables[i], size_t(from.inputTableSize));
    }
    for (int i = 0; i < from.outputChannels; ++i) {
        if (!(to.outputTables[i] = newZeroed(uint64_t(from.outputTableSize))))
            return kNoMemory;
        std::memcpy(to.outputTables[i], from.outputTables[i], size_t(from.outputTableSize));
    }
    return 0;
}

int16_t ICC_MntProf_DATA::mAllocate()
{
    PROF_STRUCTURE& d = *mData;
    CLUT* primary[] = {&d.A2B0, &d.B2A0, &d.gamut};
    // Positions in mOwnsTable. They must match the order of the table list in mDispose, where
    // gamut comes last, at 6.
    const int primaryIndex[] = {0, 1, 6};
    for (int i = 0; i < 3; ++i) {
        // Ownership is noted before the allocation, so that mDispose also frees a table that was
        // only partly built.
        mOwnsTable[primaryIndex[i]] = true;
        if (int16_t err = allocateTable(*primary[i]))
            return err;
    }
    for (int c = 0; c < 3; ++c) {
        // The count starts at the full buffer size and may be lowered afterwards. The buffer
        // itself keeps kProfTRCEntries entries, the upper limit mBuildProfile checks the count
        // against.
        d.trcCount[c] = kProfTRCEntries;
        d.trc[c] = new (std::nothrow) uint16_t[kProfTRCEntries]();
        if (!d.trc[c])
            return kNoMemory;
    }
    // Secondary tables start as copies of their primary; the present flag stays the caller's.
    struct Copy {
        CLUT* to;
        const CLUT* from;
        int index;
    } copies[] = {{&d.A2B1, &d.A2B0, 2}, {&d.B2A1, &d.B2A0, 3}, {&d.A2B2, &d.A2B0, 4}, {&d.B2A2, &d.B2A0, 5}};
    for (const Copy& c : copies) {
        // A secondary table not marked present gets no buffers and is not owned, so mDispose
        // leaves it alone. Its tag later shares the data of its primary.
        if (!c.to->present)
            continue;
        mOwnsTable[c.index] = true;
        if (int16_t err = copyTable(*c.from, *c.to))
            return err;
    }
    return 0;
}

void ICC_MntProf_DATA::releaseTable(CLUT& t, bool owned)
{
    if (owned)
        t.releaseBuffers();
}

// Frees the buffers but not the record itself. Pointers are nulled and ownership flags cleared
// along the way, so a second call finds nothing left to free.
void ICC_MntProf_DATA::mDispose()
{
    if (!mData)
        return;
    PROF_STRUCTURE& d = *mData;
    CLUT* tables[] = {&d.A2B0, &d.B2A0, &d.A2B1, &d.B2A1, &d.A2B2, &d.B2A2, &d.gamut};
    for (int i = 0; i < 7; ++i) {
        releaseTable(*tables[i], mOwnsTable[i]);
        mOwnsTable[i] = false;
    }
    for (uint16_t*& t : d.trc) {
        delete[] t;
        t = nullptr;
    }
    for (VideoLUT* v : {&d.videoLUT, &d.monitorLUT}) {
        // The data pointer has to be cast back to the byte type that mSetVideoLuts allocated it
        // with before it can be deleted.
        delete[] static_cast<uint8_t*>(v->data);
        v->data = nullptr;
        v->channels = 0;
    }
    delete[] d.targetText;
    d.targetText = nullptr;
    delete[] d.calibTargetText;
    d.calibTargetText = nullptr;
    d.calibTargetLength = 0;
}

// Stores a private copy of the table, as the video table or the monitor table. The old table is
// released before the new buffer is requested, so after kNoMemory the record has no table of that
// kind. For the same reason the argument must not be the stored table itself.
int16_t ICC_MntProf_DATA::mSetVideoLuts(const VideoLUT& table, bool video)
{
    if (table.channels < 0 || table.entries < 0 || table.bytesPerEntry < 0)
        return kBadInput;
    // Widened before multiplying, so the product is formed in 64 bits: 3 channels of 256 two-byte
    // entries give 1536 bytes.
    const uint64_t bytes = uint64_t(table.channels) * uint64_t(table.entries) * uint64_t(table.bytesPerEntry);
    const bool copied = table.bytesPerEntry == 1 || table.bytesPerEntry == 2;
    if (copied && bytes && !table.data)
        return kBadInput;
    VideoLUT& to = video ? mData->videoLUT : mData->monitorLUT;
    delete[] static_cast<uint8_t*>(to.data);
    to.data = nullptr;
    to.channels = 0;
    uint8_t* data = bytes ? newZeroed(bytes) : nullptr;
    if (bytes && !data)
        return kNoMemory;
    // Values of other entry sizes are not taken over: the encoder refuses them at
    // write time, as it must refuse any table of that shape.
    if (copied && bytes)
        std::memcpy(data, table.data, bytes);
    to.channels = table.channels;
    to.entries = table.entries;
    to.bytesPerEntry = table.bytesPerEntry;
    to.type = video ? 0xFFFF : table.type;
    to.data = data;
    return 0;
}

// Loads the whole file as the text of the targ tag. A null path, a file that cannot be opened or
// something other than a regular file counts as "no target": the result is 0 and the tag is left
// out. An empty file or a short read is kBadInput. In all these cases the previous text is already
// gone.
int16_t ICC_MntProf_DATA::mSetTarget(const char* path)
{
    delete[] mData->targetText;
    mData->targetText = nullptr;
    FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f)
        return 0;
    // Only a regular file has a size to read it by; a folder opens but has none.
    struct stat st;
    // Stays -1 when any step of finding the size fails, and ftell reports its own failure the same
    // way, so a single test below covers them all.
    long size = -1;
    if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && std::fseek(f, 0, SEEK_END) == 0)
        size = std::ftell(f);
    if (size < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        return 0;
    }
    // The extra zeroed byte terminates the text, which is later handed to the encoder as a C
    // string.
    char* text = new (std::nothrow) char[size_t(size) + 1]();
    if (!text) {
        std::fclose(f);
        return kNoMemory;
    }
    const size_t got = size ? std::fread(text, 1, size_t(size), f) : 0;
    std::fclose(f);
    if (size == 0 || got != size_t(size)) {
        delete[] text;
        return kBadInput;
    }
    mData->targetText = text;
    return 0;
}

// The copy is complete before the old text is released, so a failure keeps the old text and the
// argument may even point into it. A length of 0 stores an empty string, which is not null and
// therefore still produces a pQOR tag.
int16_t ICC_MntProf_DATA::mSetCalibTargetData(const char* text, int32_t length)
{
    if (length < 0 || (length > 0 && !text))
        return kBadInput;
    char* copy = new (std::nothrow) char[size_t(length) + 1]();
    if (!copy)
        return kNoMemory;
    if (length)
        std::memcpy(copy, text, size_t(length));
    delete[] mData->calibTargetText;
    mData->calibTargetText = copy;
    // The stored length counts the terminator: three characters are kept as 4.
    mData->calibTargetLength = length + 1;
    return 0;
}

// Replaces only the first input curve of B2A0, bending it according to the lightness of the black
// point. B2A1 and B2A2 tables that are present were copied during construction and keep their own
// curves; absent ones follow the change because their tags share B2A0.
int16_t ICC_MntProf_DATA::mAdjustLightness(const XYZCol& black, const XYZCol& white)
{
    (void)white;
    CLUT& b = mData->B2A0;
    const bool lut8 = b.inputTableSize == kLut8CurveBytes;
    if (!b.inputTables || !b.inputTables[0])
        return kBadInput;
    int16_t err = 0;
    Curves curve(0, 1.0f, lut8 ? 256 : 4096, lut8 ? 255 : 65535, &err);
    if (err)
        return err;
    LABCol lab;
    XYZ2Lab(black, &lab, kD50White);
    // Limits the correction: a black lighter than L = 15 is treated as 15.
    const float L = lab.L > 15.0f ? 15.0f : lab.L;
    curve.mOutScaleMin = -L;
    // For L = 10, k is 1000 / 110 = 9.09 and the second point lies at (18.18, 18.18). At the limit
    // of 15 the values are 13.04 and 26.09.
    const float k = float(100.0 * double(L) / (double(L) + 100.0));
    curve.mPointY[0] = k;
    curve.mPointX[1] = 2 * k;
    curve.mPointY[1] = 2 * k;
    // The table is computed from the scale and points set above, so these must be in place before
    // this call.
    curve.mCompute();
    const int entries = lut8 ? 256 : 4096;
    for (int i = 0; i < entries; ++i) {
        if (lut8)
            b.inputTables[0][i] = uint8_t(curve.mTable16[i] & 0xFF);
        else
            std::memcpy(b.inputTables[0] + 2 * i, &curve.mTable16[i], 2);
    }
    return 0;
}

// Builds the whole profile in memory. It changes the record: the white becomes D50, the PCS
// becomes XYZ for a matrix-only profile, and the black point goes through clamping. Set these
// again before building from the same record a second time.
int16_t ICC_MntProf_DATA::mBuildProfile(uint32_t creator, const char* copyright, bool matrixOnly,
                                        const MonCal* calibration, bool version4, const std::tm& local,
                                        std::vector<uint8_t>& out)
{
    PROF_STRUCTURE& d = *mData;
    // Saved before the white is overwritten, because the lumi tag needs the original Y while wtpt
    // gets D50.
    const float whiteY = d.white.Y;
    d.white = kD50;
    // Runs before the tag plan and header are made, so changes the callback makes to the record
    // reach both.
    if (mInjectCallback)
        mInjectCallback(this, nullptr);

    // Each condition here must match the one that guards the tag further down; otherwise the count
    // no longer fits the tags created. The plan is not told about matrixOnly, and the final check
    // refuses only a surplus of tags.
    MonitorTagPlan plan;
    plan.version4 = version4;
    plan.targetText = d.targetText != nullptr;
    plan.monitorLUT = d.monitorLUT.channels != 0;
    plan.calibTargetText = d.calibTargetText != nullptr;
    plan.videoLUT = d.videoLUT.channels != 0;
    plan.calibRecord = calibration != nullptr;
    const int expected = ICC_MonitorTagCount(plan);
    // Has to come before the header is filled, since the header is given this PCS.
    if (matrixOnly)
        d.pcs = kSigXYZ;
    for (int c = 0; c < 3; ++c)
        if (d.trcCount[c] < 0 || d.trcCount[c] > kProfTRCEntries || !d.trc[c])
            return kBadInput;

    // Running out of memory in the assembler or the vectors arrives as an exception and is turned
    // into kNoMemory. The output is assigned only once every tag is done, so an error before that
    // leaves the caller's vector as it was.
    try {
        ICCProfileAssembler a(expected);
        ICC_FillMonitorHeader(a.header(), d.colourSpace, d.pcs, version4, creator, local);
        myPrintf(stderr, "WRITING PROFILE NAME=%s\n", d.name);

        // Each tag gets exactly the room its encoder reports in advance and the
        // assembler grows, so no target text or table overruns the work buffer.
        uint32_t size = 0;
        auto room = [&](uint32_t bytes) { return a.reserve(bytes); };
        // For texts and tables, whose size depends on the input. The sum is formed in 64 bits so
        // it cannot wrap past the limit. Null means either a size of 0 or a profile grown too
        // large, which is why lut and video ask for the size again to choose the error code.
        auto grow = [&](uint32_t bytes) -> uint8_t* {
            if (bytes == 0 || uint64_t(a.size()) + bytes > kMaxGrownProfile)
                return nullptr;
            return a.reserve(bytes);
        };
        auto text = [&](uint32_t sig, const char* s, void (*encode)(const char*, uint8_t*, uint32_t*),
                        uint32_t bytes) -> int16_t {
            uint8_t* o = grow(bytes);
            if (!o)
                return kNoMemory;
            encode(s, o, &size);
            // Commits the length the encoder reports, not the number of bytes reserved for it.
            a.commit(sig, size);
            return 0;
        };
        auto xyz = [&](uint32_t sig, const XYZCol& c) {
            // The type signature is at 0 and the three four-byte values start at 8: 8 + 3 x 4 =
            // 20.
            uint8_t* o = room(20);
            iccPut32(o, kSigXYZ);
            set_XYZ(o, 8, c);
            a.commit(sig, 20);
        };
        auto lut = [&](uint32_t sig, const CLUT& t, const float* matrix) -> int16_t {
            uint8_t* o = grow(SizeCLUT(t));
            if (!o)
                return SizeCLUT(t) ? kNoMemory : kICCErrBadTable;
            const int16_t err = matrix ? CreateCLUT(t, o, &size, matrix) : CreateCLUT(t, o, &size);
            if (err)
                return err;
            a.commit(sig, size);
            return 0;
        };
        auto video = [&](uint32_t sig, const VideoLUT& v) -> int16_t {
            if (v.bytesPerEntry != 1 && v.bytesPerEntry != 2)
                return kICCErrLUTEntrySize;
            uint8_t* o = grow(SizeVideoLUT(v));
            if (!o)
                return SizeVideoLUT(v) ? kNoMemory : kICCErrBadTable;
            if (int16_t err = CreateVideoLUT(v, o, &size))
                return err;
            a.commit(sig, size);
            return 0;
        };

        int16_t err = text(iccSig("desc"), d.name, CreateTextDesc, SizeTextDesc(d.name));
        // The version-4 readers (colord, the desktop's colour tools) take the name from the
        // localized description: an empty one left the profile nameless to them, and colord
        // refuses such a profile (and ends as it does).
        if (!err && version4)
            err = text(iccSig("dscm"), d.name, CreateMlucKX, SizeMlucKX(d.name));
        if (!err && d.targetText)
            err = text(iccSig("targ"), d.targetText, CreateASCII, SizeASCII(d.targetText));
        if (!err)
            err = text(iccSig("cprt"), copyright, CreateASCII, SizeASCII(copyright));
        if (err)
            return err;

        xyz(iccSig("wtpt"), d.white);
        ICC_ClampBlackPoint(d.black);
        xyz(iccSig("bkpt"), d.black);
        myPrintf(stderr, "*****WRITING RED: %f %f %f\n", d.red.X, d.red.Y, d.red.Z);
        myPrintf(stderr, "*****WRITING GREEN: %f %f %f\n", d.green.X, d.green.Y, d.green.Z);
        myPrintf(stderr, "*****WRITING BLUE: %f %f %f\n", d.blue.X, d.blue.Y, d.blue.Z);
        // The exchange works on copies, so the record keeps its own red and blue.
        XYZCol red = d.red, blue = d.blue;
        ICC_ExchangeColorants(red, blue);
        xyz(iccSig("rXYZ"), red);
        xyz(iccSig("gXYZ"), d.green);
        xyz(iccSig("bXYZ"), blue);
        xyz(iccSig("lumi"), XYZCol{0.0f, whiteY, 0.0f});

        const uint32_t trcSig[3] = {iccSig("rTRC"), iccSig("gTRC"), iccSig("bTRC")};
        for (int c = 0; c < 3; ++c) {
            const uint32_t count = uint32_t(d.trcCount[c]);
            CreateTRC(room(SizeTRC(count)), count, d.trc[c], &size);
            a.commit(trcSig[c], size);
        }
        {
            // An 8-byte type header and nine four-byte fixed-point numbers: 8 + 9 x 4 = 44.
            uint8_t* o = room(44);
            iccPut32(o, iccSig("sf32"));
            for (int i = 0; i < 9; ++i)
                iccPut32(o + 8 + 4 * i, uint32_t(Float_to_Fixed(d.adaptation[i])));
            a.commit(iccSig("chad"), 44);
        }

        if (!matrixOnly) {
            // The matrix accompanies only the tables that lead to the device, and only when the
            // PCS is XYZ; with Lab all tables are encoded without one.
            const float* toDevice = d.pcs == kSigXYZ ? d.pcsToDevice : nullptr;
            struct Lut {
                const char* sig;
                const CLUT* table;
                const char* primary;
                const float* matrix;
            };
            // Each primary must come before its secondaries, because an absent secondary repeats a
            // tag already written. Entries without a primary are written whatever their present
            // flag says.
            const Lut luts[] = {
                {"A2B0", &d.A2B0, nullptr, nullptr},  {"A2B1", &d.A2B1, "A2B0", nullptr},
                {"A2B2", &d.A2B2, "A2B0", nullptr},   {"B2A0", &d.B2A0, nullptr, toDevice},
                {"B2A1", &d.B2A1, "B2A0", toDevice},  {"B2A2", &d.B2A2, "B2A0", toDevice},
                {"gamt", &d.gamut, nullptr, nullptr},
            };
            for (const Lut& l : luts) {
                const uint32_t sig = sigOf(l.sig);
                if (l.primary && !l.table->present) {
                    a.repeat(sig, sigOf(l.primary));
                    continue;
                }
                if (int16_t e = lut(sig, *l.table, l.matrix))
                    return e;
            }
        }

        if (d.videoLUT.channels)
            if (int16_t e = video(iccSig("vcgt"), d.videoLUT))
                return e;
        if (d.monitorLUT.channels)
            if (int16_t e = video(iccSig("mogt"), d.monitorLUT))
                return e;
        if (d.calibTargetText)
            if (int16_t e = text(iccSig("pQOR"), d.calibTargetText, CreateASCII, SizeASCII(d.calibTargetText)))
                return e;
        if (calibration) {
            CreatePMC(*calibration, room(kPMCTagSize), &size);
            a.commit(iccSig("pMC "), size);
        }

        if (a.tagsCreated() > expected) {
            myPrintf(stderr, "Too many tags: expected = %d, created=%d\n", expected, a.tagsCreated());
            return kICCErrTooManyTags;
        }
        out = a.finish();
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }

    // The ID goes into bytes 84 to 99 of the header. It is computed from the finished profile, so
    // this has to stay the last change to the bytes.
    if (version4) {
        uint8_t id[16];
        if (!ICC_ComputeProfileID(out.data(), out.size(), id))
            return kNoMemory;
        std::memcpy(out.data() + 84, id, 16);
    }
    return 0;
}

// The path is checked first, so an unusable name costs no work. The disk is touched only after a
// successful build, which means a failed build leaves an existing profile of that name as it was.
// The closing message is printed on failure too.
int16_t ICC_MntProf_DATA::mWriteProfile(const char* name, uint32_t creator, const char* copyright, bool matrixOnly,
                                        const MonCal* calibration, bool version4)
{
    std::string path;
    if (int16_t err = Create_ICC_File(path, name, creator, true))
        return err;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::vector<uint8_t> bytes;
    int16_t result = mBuildProfile(creator, copyright, matrixOnly, calibration, version4, local, bytes);
    if (result == 0) {
        myPrintf(stderr, "writing to file\n");
        result = ICC_WriteFileAtomically(path.c_str(), bytes.data(), bytes.size());
    }
    myPrintf(stderr, "done writing profile\n");
    return result;
}

const char* getProfilePath()
{
    // Filled on first use and kept for the life of the process.
    static char sPath[1024] = {};
    static bool sLookedUp = false;
    if (!sLookedUp) {
        char folder[513];
        // Only a successful lookup is remembered. After a failure the result is an empty string,
        // and the next call tries again.
        if (commonGetSystemProfilePath2(folder) == 0) {
            std::snprintf(sPath, sizeof sPath, "%s", folder);
            sLookedUp = true;
        }
    }
    return sPath;
}

// Creates no file: it works out the path and checks that its folder can take one. The path may
// already be filled in when the result is 1, so use it only after 0.
int16_t Create_ICC_File(std::string& path, const char* name, uint32_t creator, bool useProfileFolder)
{
    (void)creator;
    path.clear();
    if (!name || !*name)
        return 1;
    // A name containing a slash is taken as a complete path even when the profile folder was asked
    // for.
    if (std::strchr(name, '/') || !useProfileFolder) {
        path = name;
    } else {
        const char* folder = getProfilePath();
        if (!*folder)
            return 1;
        // Joined without a separator, so the folder has to bring its own trailing slash.
        path = std::string(folder) + name;
    }
    if (path.size() > kICCMaxPathLength)
        return 1;
    // The folder must take a new file: the profile is written beside its target
    // and renamed over it.
    const size_t slash = path.rfind('/');
    // "a.icc" gives ".", "/a.icc" gives "/", and "/x/a.icc" gives "/x".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    // The first test refuses a path that ends in a slash and so names no file. Without any slash,
    // npos + 1 wraps to 0, which never equals the size of a non-empty path. Adding an entry to a
    // folder takes both write and search permission.
    if (slash + 1 == path.size() || access(folder.c_str(), W_OK | X_OK) != 0)
        return 1;
    return 0;
}
