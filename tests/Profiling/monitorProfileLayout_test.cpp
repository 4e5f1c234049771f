// Display profile layout: tag count, header, tag order and placement, and
// Little CMS reading a profile laid out this way.
#include <gtest/gtest.h>

#include "Profiling/iccTestSupport.h"

#include <lcms2.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Profiling/iccByteOrder.h"
#include "Profiling/iccTagEncoders.h"
#include "Profiling/monitorProfileLayout.h"

namespace {

using Bytes = std::vector<uint8_t>;

using lumivane_test::march5;

// A plan with no flag set gives 19 tags: twelve that are entered in every profile, three A2B,
// three B2A and gamt. Each of the six flags adds one, so four flags give 23 and all six give 25.
TEST(MonitorLayout, ExpectedTagCount)
{
    struct Case {
        MonitorTagPlan plan;
        int n;
    } cases[] = {
        {{false, true, false, true, true, true}, 23},   // video, calibration text, target, record
        {{false, false, false, true, true, false}, 21}, // the same without record and target
        {{false, false, false, false, true, true}, 21}, // matrix-only example: video and record
        {{false, false, false, false, false, false}, 19}, {{true, true, true, true, true, true}, 25},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ICC_MonitorTagCount(c.plan), c.n);
}

TEST(MonitorLayout, HeaderFields)
{
    Bytes h(kICCHeaderSize, 0);
    ICC_FillMonitorHeader(h.data(), iccSig("RGB "), iccSig("Lab "), false, iccSig("lmvn"), march5());
    // The explicit length of 20 keeps the three NUL bytes of the version field; without it the
    // string would end after the byte 0x02.
    EXPECT_EQ(std::string(h.begin() + 4, h.begin() + 24), std::string("appl\x02\0\0\0mntrRGB Lab ", 20));
    // Six big-endian 16-bit numbers, from the year down to the second.
    const Bytes date{0x07, 0xEA, 0, 3, 0, 5, 0, 9, 0, 7, 0, 2};
    EXPECT_EQ(Bytes(h.begin() + 24, h.begin() + 36), date);
    EXPECT_EQ(std::string(h.begin() + 36, h.begin() + 44), "acspAPPL");
    // The D50 illuminant in 16.16 fixed point: 0xF6D6 / 65536 = 0.9642 for X, 0x10000 = 1.0 for Y
    // and 0xD32D / 65536 = 0.8249 for Z.
    EXPECT_EQ(iccGet32(&h[68]), 0x0000F6D6u);
    EXPECT_EQ(iccGet32(&h[72]), 0x00010000u);
    EXPECT_EQ(iccGet32(&h[76]), 0x0000D32Du);
    EXPECT_EQ(iccGet32(&h[80]), iccSig("lmvn"));
    for (size_t i : {44, 48, 52, 56, 60, 64})
        EXPECT_EQ(iccGet32(&h[i]), 0u) << i;
    for (size_t i = 84; i < 128; ++i)
        EXPECT_EQ(h[i], 0) << i;

    // The buffer still holds the version 2 header from above, so the version bytes must be
    // overwritten, not merely filled in where they are zero.
    ICC_FillMonitorHeader(h.data(), iccSig("RGB "), iccSig("XYZ "), true, 0, march5());
    EXPECT_EQ(iccGet32(&h[8]), 0x04000000u);
}

TEST(MonitorLayout, ColorantsAndBlackPoint)
{
    // Red has the larger Y both here and in the second pair, so Y alone cannot decide the
    // exchange. What differs is X and Z: here red leads in X and blue in Z, below it is the other
    // way round.
    XYZCol red{0.41f, 0.21f, 0.02f}, blue{0.18f, 0.07f, 0.95f};
    EXPECT_FALSE(ICC_ExchangeColorants(red, blue));
    EXPECT_EQ(red.X, 0.41f);

    red = {0.50f, 0.20f, 0.90f};
    blue = {0.60f, 0.10f, 0.03f};
    EXPECT_TRUE(ICC_ExchangeColorants(red, blue));
    EXPECT_EQ(red.X, 0.60f);
    EXPECT_EQ(red.Y, 0.10f);
    EXPECT_EQ(red.Z, 0.03f);
    // Red's former Z has arrived in blue, so the two values are truly exchanged and not just
    // copied over red.
    EXPECT_EQ(blue.Z, 0.90f);

    // Each component is clamped by itself: the two negative ones become 0 while the positive Y
    // between them keeps its value.
    XYZCol black{-0.1f, 0.2f, -0.3f};
    ICC_ClampBlackPoint(black);
    EXPECT_EQ(black.X, 0.0f);
    EXPECT_EQ(black.Y, 0.2f);
    EXPECT_EQ(black.Z, 0.0f);
}

// Everything a display profile can carry, held by the test.
struct ProfileParts {
    // The tests set these flags with designated initializers, which must follow the order of
    // declaration, so reordering the fields breaks their compilation.
    bool version4 = false;
    // Not passed on to the tag plan: the expected count still includes the seven lookup-table
    // tags, and their table entries stay unused.
    bool matrixOnly = false;
    bool target = false;
    bool calibText = false;
    bool video = false;
    bool record = false;
};

struct Assembled {
    Bytes bytes;
    // The planned count, which sizes the tag table. It exceeds the count written in the profile
    // when matrixOnly is set.
    int expected = 0;
    // Stays false once any encoder, commit or repeat has failed, so one check covers the whole
    // assembly.
    bool allEntered = true;
};

// A lookup table together with the storage it points to. The CLUT holds raw pointers into the
// vectors beside it, so this object has to live until the table is encoded.
struct Table {
    Table()
    {
        // Curves 0 to 2 serve as input tables and 3 to 5 as output tables, each filled with its
        // own index.
        for (int c = 0; c < 6; ++c)
            curves.emplace_back(256, uint8_t(c));
        for (int c = 0; c < 3; ++c) {
            in.push_back(curves[c].data());
            out.push_back(curves[3 + c].data());
        }
        grid.assign(17 * 17 * 17 * 3, 0x80);
        t.type = iccSig("mft1");
        t.inputChannels = t.outputChannels = 3;
        t.inputTableSize = t.outputTableSize = 256;
        t.gridPoints = 17;
        // Taken only after the loop above, because a push_back may move the pointer array.
        t.inputTables = in.data();
        t.outputTables = out.data();
        t.gridData = grid.data();
        t.gridDataSize = grid.size();
    }
    CLUT t;
    std::vector<Bytes> curves;
    std::vector<uint8_t*> in, out;
    Bytes grid;
};

// Lays the tags out in the fixed order of display profiles.
Assembled assemble(const ProfileParts& p)
{
    MonitorTagPlan plan;
    plan.version4 = p.version4;
    plan.targetText = p.target;
    plan.calibTargetText = p.calibText;
    plan.videoLUT = p.video;
    plan.calibRecord = p.record;
    // The assembler needs the count up front, since tag data start right behind the table, at 132
    // + 12 * count.
    ICCProfileAssembler a(ICC_MonitorTagCount(plan));
    ICC_FillMonitorHeader(a.header(), iccSig("RGB "), p.matrixOnly ? iccSig("XYZ ") : iccSig("Lab "), p.version4,
                          iccSig("lmvn"), march5());
    Assembled r;
    r.expected = a.expectedTags();
    uint32_t size = 0;
    // Every tag follows the same order: reserve room, encode into it, then commit the size the
    // encoder reported.
    auto text = [&](uint32_t sig, const char* s, void (*enc)(const char*, uint8_t*, uint32_t*), uint32_t room) {
        enc(s, a.reserve(room), &size);
        r.allEntered &= a.commit(sig, size);
    };
    auto xyz = [&](const char* sig, XYZCol c) {
        // 20 bytes are the type signature, four reserved bytes and three 4-byte numbers. The
        // reserved bytes are not written here; they rely on reserve handing out zeroed room.
        uint8_t* o = a.reserve(20);
        std::memcpy(o, "XYZ ", 4);
        set_XYZ(o, 8, c);
        // The cast restores the five-character array type lost in the const char* parameter. It
        // holds only for four-letter literals with their NUL.
        r.allEntered &= a.commit(iccSig(*reinterpret_cast<const char(*)[5]>(sig)), 20);
    };
    const char* name = "Test Display";
    text(iccSig("desc"), name, CreateTextDesc, SizeTextDesc(name));
    if (p.version4)
        text(iccSig("dscm"), "", CreateMlucKX, SizeMlucKX(""));
    if (p.target)
        text(iccSig("targ"), "CGATS.17\n", CreateASCII, SizeASCII("CGATS.17\n"));
    text(iccSig("cprt"), "No copyright", CreateASCII, SizeASCII("No copyright"));
    XYZCol red{0.4361f, 0.2225f, 0.0139f}, green{0.3851f, 0.7169f, 0.0971f}, blue{0.1431f, 0.0606f, 0.7141f};
    xyz("wtpt", {0.9642f, 1.0f, 0.8249f});
    xyz("bkpt", {0.0f, 0.0f, 0.0f});
    xyz("rXYZ", red);
    xyz("gXYZ", green);
    xyz("bXYZ", blue);
    xyz("lumi", {0.0f, 120.0f, 0.0f});
    const uint16_t gamma = 2200;
    for (const char* sig : {"rTRC", "gTRC", "bTRC"}) {
        CreateTRC(a.reserve(SizeTRC(1)), 1, &gamma, &size);
        r.allEntered &= a.commit(iccSig(*reinterpret_cast<const char(*)[5]>(sig)), size);
    }
    {
        uint8_t* o = a.reserve(44);
        std::memcpy(o, "sf32", 4);
        // Indices 0, 4 and 8 are the diagonal, so the matrix is the identity.
        for (int i = 0; i < 9; ++i)
            iccPut32(o + 8 + 4 * i, uint32_t(Float_to_Fixed(i % 4 == 0 ? 1.0 : 0.0)));
        r.allEntered &= a.commit(iccSig("chad"), 44);
    }
    Table table;
    if (!p.matrixOnly) {
        // Secondary tables without content of their own share their primary's data.
        for (const char* sig : {"A2B0", "B2A0"}) {
            const uint32_t primary = iccSig(*reinterpret_cast<const char(*)[5]>(sig));
            r.allEntered &= CreateCLUT(table.t, a.reserve(SizeCLUT(table.t)), &size) == 0;
            r.allEntered &= a.commit(primary, size);
            // The signature's last letter sits in its lowest byte, so adding 1 turns the final '0'
            // into '1'. The primary has to be committed first, as its data are what the new entry
            // shares.
            r.allEntered &= a.repeat(primary + 1, primary); // A2B1, B2A1
            r.allEntered &= a.repeat(primary + 2, primary); // A2B2, B2A2
        }
        // One output channel needs one byte per grid point, 17 * 17 * 17 = 4913, so only the front
        // part of the three-channel grid is used.
        Table gamut;
        gamut.t.outputChannels = 1;
        gamut.t.gridDataSize = 17 * 17 * 17;
        r.allEntered &= CreateCLUT(gamut.t, a.reserve(SizeCLUT(gamut.t)), &size) == 0;
        r.allEntered &= a.commit(iccSig("gamt"), size);
    }
    std::vector<uint16_t> ramp(3 * 256);
    // A linear ramp per channel: 257 * 255 = 65535 reaches the top of the 16-bit range exactly.
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = uint16_t((i % 256) * 257);
    if (p.video) {
        VideoLUT v{3, 256, 2, 0xFFFF, ramp.data()};
        r.allEntered &= CreateVideoLUT(v, a.reserve(SizeVideoLUT(v)), &size) == 0;
        r.allEntered &= a.commit(iccSig("vcgt"), size);
    }
    if (p.calibText)
        text(iccSig("pQOR"), "Target_Gamma=2.2\n", CreateASCII, SizeASCII("Target_Gamma=2.2\n"));
    if (p.record) {
        MonCal cal{};
        cal.lumCount = 2;
        // A recognizable value that the full-profile test reads back from the finished bytes.
        cal.monitorValues[kMonCalBrightness] = 40000;
        CreatePMC(cal, a.reserve(kPMCTagSize), &size);
        r.allEntered &= a.commit(iccSig("pMC "), size);
    }
    r.bytes = a.finish();
    return r;
}

struct Entry {
    std::string sig;
    uint32_t offset, size;
};

std::string sigText(uint32_t sig)
{
    // The length given below keeps a trailing space, as in "pMC ", and is required because the
    // array has no NUL.
    const char c[4] = {char(sig >> 24), char(sig >> 16), char(sig >> 8), char(sig)};
    return std::string(c, 4);
}

// The table as the bounded reader sees it.
std::vector<Entry> entries(const Bytes& b, int count)
{
    std::vector<ICCTagEntry> tags;
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_EQ(ICC_ReadTagTable(b.data(), b.size(), tags), 0);
    EXPECT_EQ(tags.size(), size_t(count));
    std::vector<Entry> out;
    for (const ICCTagEntry& t : tags)
        out.push_back({sigText(t.signature), t.offset, t.size});
    return out;
}

// Tag data follow one another in table order without gaps, each padded to 4,
// and the profile size is the end of the last one.
void checkContiguous(const Bytes& b, const std::vector<Entry>& table, uint32_t firstOffset)
{
    uint32_t next = firstOffset;
    for (const Entry& e : table) {
        // A shared entry points back before the running end and leaves it unchanged, so the next
        // tag with data of its own must still start there.
        if (e.offset < next) { // an entry that shares an earlier tag's data
            EXPECT_TRUE(e.sig == "A2B1" || e.sig == "A2B2" || e.sig == "B2A1" || e.sig == "B2A2") << e.sig;
            continue;
        }
        EXPECT_EQ(e.offset, next) << e.sig;
        EXPECT_EQ(e.size % 4, 0u) << e.sig;
        next = e.offset + e.size;
    }
    EXPECT_EQ(iccGet32(b.data()), next);
    EXPECT_EQ(b.size(), next);
}

TEST(MonitorLayout, FullProfileWithEveryOptionalTag)
{
    Assembled r = assemble({.target = true, .calibText = true, .video = true, .record = true});
    ASSERT_TRUE(r.allEntered);
    EXPECT_EQ(r.expected, 23);
    EXPECT_EQ(iccGet32(r.bytes.data() + 128), 23u);
    auto table = entries(r.bytes, 23);
    const char* order[] = {"desc", "targ", "cprt", "wtpt", "bkpt", "rXYZ", "gXYZ", "bXYZ",
                           "lumi", "rTRC", "gTRC", "bTRC", "chad", "A2B0", "A2B1", "A2B2",
                           "B2A0", "B2A1", "B2A2", "gamt", "vcgt", "pQOR", "pMC "};
    for (int i = 0; i < 23; ++i)
        EXPECT_EQ(table[i].sig, order[i]) << i;
    // 132 + 12 * 23 = 408, directly behind the full table.
    EXPECT_EQ(table[0].offset, 408u);
    for (int i : {14, 15}) {
        EXPECT_EQ(table[i].offset, table[13].offset);
        EXPECT_EQ(table[i].size, table[13].size);
    }
    EXPECT_EQ(table[18].offset, table[16].offset);
    EXPECT_EQ(table[16].offset, table[13].offset + table[13].size);
    // 48 header bytes, 3 * 256 input, 4913 grid and 256 output bytes make 5985, padded to 5988.
    EXPECT_EQ(table[19].size, 5988u);
    EXPECT_EQ(table[21].size, 8u + 20u); // "pQOR": 8 + 17 + NUL, padded
    EXPECT_EQ(table[22].size, 1000u);
    EXPECT_EQ(table.back().offset + 1000, r.bytes.size());
    checkContiguous(r.bytes, table, 408);
    EXPECT_EQ(iccGet32(r.bytes.data() + table[22].offset + 8 + 928), 40000u);
}

TEST(MonitorLayout, WithoutRecordAndTarget)
{
    Assembled r = assemble({.calibText = true, .video = true});
    ASSERT_TRUE(r.allEntered);
    EXPECT_EQ(r.expected, 21);
    EXPECT_EQ(iccGet32(r.bytes.data() + 128), 21u);
    checkContiguous(r.bytes, entries(r.bytes, 21), 132 + 12 * 21);
}

TEST(MonitorLayout, MatrixOnlyLeavesUnusedEntriesZero)
{
    Assembled r = assemble({.matrixOnly = true, .video = true, .record = true});
    ASSERT_TRUE(r.allEntered);
    EXPECT_EQ(r.expected, 21);
    // Twelve basic tags plus vcgt and "pMC "; the seven lookup-table tags planned for are missing
    // from the 21.
    EXPECT_EQ(iccGet32(r.bytes.data() + 128), 14u);
    EXPECT_EQ(std::string(r.bytes.begin() + 20, r.bytes.begin() + 24), "XYZ ");
    auto table = entries(r.bytes, 14);
    EXPECT_EQ(table[0].sig, "desc");
    EXPECT_EQ(table[0].offset, 384u);
    // The seven unused entries fill bytes 300 to 383. Data still start at 384, since the table
    // keeps its planned size.
    for (size_t i = 132 + 12 * 14; i < 384; ++i)
        EXPECT_EQ(r.bytes[i], 0) << "table byte " << i;
    checkContiguous(r.bytes, table, 384);

    // Little CMS reads it as a matrix-shaper display profile with the private tags.
    cmsHPROFILE p = cmsOpenProfileFromMem(r.bytes.data(), cmsUInt32Number(r.bytes.size()));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(cmsGetDeviceClass(p), cmsSigDisplayClass);
    EXPECT_TRUE(cmsIsMatrixShaper(p));
    EXPECT_TRUE(cmsIsTag(p, cmsSigVcgtTag));
    // With no buffer given, Little CMS only returns the tag's size.
    EXPECT_EQ(cmsReadRawTag(p, cmsTagSignature(iccSig("pMC ")), nullptr, 0), 1000u);
    char desc[64] = {};
    cmsGetProfileInfoASCII(p, cmsInfoDescription, "en", "US", desc, sizeof desc);
    EXPECT_STREQ(desc, "Test Display");
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM xf = cmsCreateTransform(p, TYPE_RGB_8, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    ASSERT_NE(xf, nullptr);
    const uint8_t white[3] = {255, 255, 255};
    cmsCIELab out;
    cmsDoTransform(xf, white, &out, 1);
    // The three colorants add up to about D50, so full RGB lands on the white of the Lab space.
    EXPECT_NEAR(out.L, 100.0, 0.5);
    cmsDeleteTransform(xf);
    cmsCloseProfile(lab);
    cmsCloseProfile(p);
}

TEST(MonitorLayout, Version4AddsDescriptionRecordAfterDesc)
{
    Assembled r = assemble({.version4 = true, .video = true, .record = true});
    ASSERT_TRUE(r.allEntered);
    EXPECT_EQ(r.expected, 22);
    auto table = entries(r.bytes, 22);
    EXPECT_EQ(table[1].sig, "dscm");
    // 16 bytes of header, one 12-byte record and no text.
    EXPECT_EQ(table[1].size, 28u);
    EXPECT_EQ(table[1].offset, table[0].offset + table[0].size);
    EXPECT_EQ(iccGet32(r.bytes.data() + 8), 0x04000000u);
    checkContiguous(r.bytes, table, 132 + 12 * 22);
    cmsHPROFILE p = cmsOpenProfileFromMem(r.bytes.data(), cmsUInt32Number(r.bytes.size()));
    EXPECT_NE(p, nullptr);
    if (p)
        cmsCloseProfile(p);
}

TEST(MonitorLayout, AssemblerRefusesMoreTagsThanPlanned)
{
    ICCProfileAssembler a(1);
    uint32_t size = 0;
    CreateASCII("a", a.reserve(SizeASCII("a")), &size);
    EXPECT_TRUE(a.commit(iccSig("cprt"), size));
    CreateASCII("b", a.reserve(SizeASCII("b")), &size);
    EXPECT_FALSE(a.commit(iccSig("targ"), size));
    EXPECT_FALSE(a.repeat(iccSig("A2B1"), iccSig("A2B0")));
    EXPECT_EQ(a.tagCount(), 1);
    // Refused attempts count here as well: one commit entered, one commit and one repeat turned
    // down.
    EXPECT_EQ(a.tagsCreated(), 3);
    // A size beyond the room reserved is not entered either, and what the refused
    // tag wrote does not reach the next one.
    ICCProfileAssembler b(2);
    // Filled with 0xFF so that any leftover byte would show in the zero count below.
    std::memset(b.reserve(16), 0xFF, 16);
    EXPECT_FALSE(b.commit(iccSig("cprt"), 20));
    const uint8_t* room = b.reserve(16);
    EXPECT_EQ(std::count(room, room + 16, 0), 16);
    Bytes bytes = a.finish();
    // 132 + 12 bytes up to the end of the one-entry table, then "a" as 8 + 1 + NUL, padded from 10
    // to 12.
    EXPECT_EQ(bytes.size(), 144u + 12u);
    EXPECT_EQ(iccGet32(bytes.data()), 156u);
    EXPECT_EQ(iccGet32(bytes.data() + 128), 1u);
}

TEST(MonitorLayout, TagTablesFromOutsideAreBoundedByTheFile)
{
    const Bytes good = assemble({.matrixOnly = true, .video = true, .record = true}).bytes;
    std::vector<ICCTagEntry> tags;
    ASSERT_EQ(ICC_ReadTagTable(good.data(), good.size(), tags), 0);
    ASSERT_NE(ICC_FindTag(tags, iccSig("pMC ")), nullptr);
    EXPECT_EQ(ICC_FindTag(tags, iccSig("pMC "))->size, 1000u);
    EXPECT_EQ(ICC_FindTag(tags, iccSig("A2B0")), nullptr);

    struct Case {
        const char* what;
        void (*spoil)(Bytes&);
    } cases[] = {
        {"file cut inside the last tag", [](Bytes& b) { b.resize(b.size() - 1); }},
        {"file cut inside the table", [](Bytes& b) { b.resize(132 + 12 * 5); }},
        {"shorter than a header", [](Bytes& b) { b.resize(100); }},
        {"more than 100 tags",
         [](Bytes& b) {
             iccPut32(&b[128], 101);
             // The file still has room for all 101 entries, so the table does not run past its
             // end.
             b.resize(132 + 12 * 101 + 16, 0);
         }},
        {"count near 2^32", [](Bytes& b) { iccPut32(&b[128], 0xFFFFFFFFu); }},
        {"offset + size wraps past 2^32",
         [](Bytes& b) {
             // In 32 bits 0xFFFFFFF0 + 0x20 wraps to 0x10, which would seem to lie within the
             // file.
             iccPut32(&b[136], 0xFFFFFFF0u);
             iccPut32(&b[140], 0x20);
         }},
        {"size beyond the file", [](Bytes& b) { iccPut32(&b[140], uint32_t(b.size())); }},
        {"tag inside the header", [](Bytes& b) { iccPut32(&b[136], 16); }},
    };
    for (const Case& c : cases) {
        Bytes b = good;
        c.spoil(b);
        EXPECT_EQ(ICC_ReadTagTable(b.data(), b.size(), tags), -1) << c.what;
        // The list still holds the good profile's tags on the first pass, so a failed read must
        // clear it.
        EXPECT_TRUE(tags.empty()) << c.what;
    }

    // 100 tags are still accepted.
    Bytes hundred(132 + 12 * 100 + 4, 0);
    iccPut32(&hundred[128], 100);
    for (int i = 0; i < 100; ++i) {
        iccPut32(&hundred[132 + 12 * i], iccSig("abcd"));
        // All entries share the four bytes behind the table and the same signature; neither is a
        // reason for refusal.
        iccPut32(&hundred[136 + 12 * i], 132 + 12 * 100);
        iccPut32(&hundred[140 + 12 * i], 4);
    }
    EXPECT_EQ(ICC_ReadTagTable(hundred.data(), hundred.size(), tags), 0);
    EXPECT_EQ(tags.size(), 100u);
}

} // namespace
