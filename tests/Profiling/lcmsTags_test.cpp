// Tag data access: memory and tag forms, the cache, the custom-tag hooks and their
// byte-order conversions, and the forwarding functions over them.
#include <gtest/gtest.h>

#include <lcms2.h>

#include <cstring>
#include <string>

#include "Profiling/commonCMS.h"
#include "Profiling/iccByteOrder.h"
#include "Profiling/lcms.h"
#include "lcmsTestProfiles.h"

namespace {

using namespace lcms_test;

// Puts the entry index in the high byte and the channel in the low one, so a missed byte swap or a
// mixed-up channel shows: green's entry 5 is 0x0501, or 1281, and swapped it would read 261.
uint16_t rampEntry(int c, int i) { return static_cast<uint16_t>(i * 256 + c); }

// Opens an sRGB profile from memory with two tags added, a private text and a video table, and
// closes it after the test. The handle is a void pointer to an lcmsProfile, which some tests cast
// back to look inside.
class LcmsTags : public ::testing::Test {
protected:
    void SetUp() override
    {
        bytes = srgbProfile({{iccSig("pQOR"), textTag("Target=D65")}, {iccSig("vcgt"), vcgtTag(rampEntry)}}, "Tagged");
        profile = gCMS.lcms_OpenProfileFromMem(bytes.data(), bytes.size(), "");
        ASSERT_NE(profile, nullptr);
    }
    void TearDown() override { gCMS.lcms_CloseProfile(profile); }

    // A null buffer asks for the size alone. The odd start value shows up in a comparison if the
    // call leaves the size untouched. Tag form counts the eight header bytes; memory form is the
    // bare value.
    uint32_t tagSize(uint32_t sig, bool tagForm)
    {
        uint32_t size = 12345;
        EXPECT_TRUE(gCMS.lcms_cmsGetTagData(profile, sig, nullptr, &size, tagForm));
        return size;
    }

    Bytes bytes;
    void* profile = nullptr;
};

TEST_F(LcmsTags, XYZInTagFormAndMemoryForm)
{
    // Tag form is the 8-byte header and three 4-byte fixed-point numbers; memory form, further
    // down, is three doubles, 24 bytes.
    ASSERT_EQ(tagSize(iccSig("rXYZ"), true), 20u);
    uint32_t size = 20;
    uint8_t block[20];
    ASSERT_TRUE(gCMS.lcms_cmsGetTagData(profile, iccSig("rXYZ"), block, &size, true));
    uint32_t type, reserved;
    int32_t fixed[3];
    // The numbers are copied out without any swapping, since tag form is already in the machine's
    // byte order and only the layout is that of the file.
    std::memcpy(&type, block, 4);
    std::memcpy(&reserved, block + 4, 4);
    std::memcpy(fixed, block + 8, 12);
    EXPECT_EQ(type, iccSig("XYZ "));
    EXPECT_EQ(reserved, 0u);
    // sRGB's red colorant adapted to D50: X 0.4361, Y 0.2225, Z 0.0139.
    EXPECT_NEAR(fixed[0] / 65536.0, 0.4361, 2e-4);
    EXPECT_NEAR(fixed[1] / 65536.0, 0.2225, 2e-4);
    EXPECT_NEAR(fixed[2] / 65536.0, 0.0139, 2e-4);

    ASSERT_EQ(tagSize(iccSig("rXYZ"), false), 24u);
    double xyz[3];
    size = 24;
    ASSERT_TRUE(gCMS.lcms_cmsGetTagData(profile, iccSig("rXYZ"), xyz, &size, false));
    // Both forms must hold the same number: a fixed-point value divided by 65536 is exact in a
    // double, so multiplying back loses nothing to the truncation.
    EXPECT_EQ(static_cast<int32_t>(xyz[0] * 65536.0), fixed[0]);
}

TEST_F(LcmsTags, TextTagsAreHandedOutAsDesc)
{
    char block[64] = {0};
    uint32_t size = sizeof block;
    ASSERT_TRUE(gCMS.lcms_cmsGetTagData(profile, iccSig("desc"), block, &size, true));
    uint32_t type;
    std::memcpy(&type, block, 4);
    EXPECT_EQ(type, iccSig("desc"));
    EXPECT_STREQ(block + 8, "Tagged");
    // Memory form counts just the six letters of "Tagged", with neither header nor NUL.
    EXPECT_EQ(tagSize(iccSig("desc"), false), 6u);

    // A private text tag comes with its own header in native order.
    const uint32_t pqorSize = tagSize(iccSig("pQOR"), true);
    // Eight header bytes and the ten letters of "Target=D65"; this tag was stored without a NUL,
    // so the size has none and the comparison below gives its length.
    ASSERT_EQ(pqorSize, 18u);
    char pqor[19] = {0};
    size = pqorSize;
    ASSERT_TRUE(gCMS.lcms_cmsGetTagData(profile, iccSig("pQOR"), pqor, &size, true));
    std::memcpy(&type, pqor, 4);
    EXPECT_EQ(type, iccSig("text"));
    EXPECT_EQ(std::string(pqor + 8, 10), "Target=D65");
}

TEST_F(LcmsTags, CurvesInTagForm)
{
    // Little CMS's sRGB has parametric curves; they are handed out as tables.
    const uint32_t fileSize = tagSize(iccSig("rTRC"), true);
    ASSERT_GT(fileSize, 8u);
    // Room for the header, the entry count and up to 4096 two-byte entries.
    Bytes block(8 + 4 + 2 * 4096);
    uint32_t size = static_cast<uint32_t>(block.size());
    ASSERT_TRUE(gCMS.lcms_cmsGetTagData(profile, iccSig("rTRC"), block.data(), &size, true));
    uint32_t type, count;
    std::memcpy(&type, block.data(), 4);
    std::memcpy(&count, block.data() + 8, 4);
    EXPECT_EQ(type, iccSig("curv"));
    ASSERT_GT(count, 2u);
    uint16_t first, last;
    std::memcpy(&first, block.data() + 12, 2);
    // The index is capped at 4095 so that a longer table is not read past the end of the block.
    std::memcpy(&last, block.data() + 12 + 2 * std::min<uint32_t>(count - 1, 4095), 2);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 65535);

    // A pure gamma added through the layer is a single u8Fixed8 entry.
    lcmsCurve gamma{1, {static_cast<uint16_t>(2.2 * 256)}};
    // A curve with one entry is a gamma in 1/256 steps: 2.2 × 256 = 563.2 is cut to 563, which
    // stands for about 2.199. It must come back as that one entry and not be expanded into a
    // table.
    ASSERT_TRUE(gCMS.lcms_cmsAddTag(profile, iccSig("kTRC"), &gamma));
    uint8_t pure[16] = {0};
    size = sizeof pure;
    ASSERT_TRUE(gCMS.lcms_cmsGetTagData(profile, iccSig("kTRC"), pure, &size, true));
    std::memcpy(&count, pure + 8, 4);
    uint16_t g;
    std::memcpy(&g, pure + 12, 2);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(g, static_cast<uint16_t>(2.2 * 256));
}

TEST_F(LcmsTags, ATagIsReadFromTheFileOnce)
{
    // The cast gives access to the bytes behind the handle. Overwriting starts at 132, after the
    // 128-byte header and the tag count, so both the tag table and the data are destroyed.
    auto* p = static_cast<lcmsProfile*>(profile);
    uint8_t first[32];
    uint32_t size = sizeof first;
    ASSERT_TRUE(gCMS.lcms_cmsGetTagData(profile, iccSig("vcgt"), first, &size, true));
    // Scribble over the profile's bytes: a second read must come from the cache.
    std::fill(p->bytes.begin() + 132, p->bytes.end(), 0xEE);
    uint8_t second[32];
    ASSERT_TRUE(gCMS.lcms_cmsGetTagData(profile, iccSig("vcgt"), second, &size, true));
    EXPECT_EQ(std::memcmp(first, second, sizeof first), 0);
}

TEST_F(LcmsTags, VideoTableIsNativeAfterReading)
{
    Bytes block(1556);
    uint32_t size = static_cast<uint32_t>(block.size());
    ASSERT_TRUE(gCMS.lcms_cmsGetTagData(profile, iccSig("vcgt"), block.data(), &size, true));
    uint16_t channels, entries, entrySize, green5;
    std::memcpy(&channels, block.data() + 12, 2);
    std::memcpy(&entries, block.data() + 14, 2);
    std::memcpy(&entrySize, block.data() + 16, 2);
    // Green follows red's 256 entries, so its entry 5 lies at 18 + 2 × 261 = 540.
    std::memcpy(&green5, block.data() + 18 + 2 * (256 + 5), 2);
    EXPECT_EQ(channels, 3);
    EXPECT_EQ(entries, 256);
    EXPECT_EQ(entrySize, 2);
    EXPECT_EQ(green5, rampEntry(1, 5));
}

TEST_F(LcmsTags, AbsentTagsAndNullProfiles)
{
    uint32_t size = 99;
    EXPECT_FALSE(gCMS.lcms_cmsGetTagData(profile, iccSig("A2B0"), nullptr, &size, true));
    // An absent tag also clears the size, so a caller cannot take the old 99 for a length.
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(gCMS.lcms_cmsGetTagData(nullptr, iccSig("rXYZ"), nullptr, &size, true));
    EXPECT_TRUE(gCMS.lcms_cmsGetTagData(profile, 0, nullptr, &size, true));

    uint8_t block[20];
    // The results tell the cases apart: 0 for a copy, 1 for a null profile, 2 for an absent tag
    // and 3 when the size asked for (24) is not the tag's (20).
    EXPECT_EQ(commonProfReadTagIntoPtr(profile, iccSig("rXYZ"), block, 20), 0);
    EXPECT_EQ(commonProfReadTagIntoPtr(profile, iccSig("rXYZ"), block, 24), 3);
    EXPECT_EQ(commonProfReadTagIntoPtr(profile, iccSig("gamt"), block, 20), 2);
    EXPECT_EQ(commonProfReadTagIntoPtr(nullptr, iccSig("rXYZ"), block, 20), 1);
    // Starts at 7, which is neither answer, so the first check proves that the call wrote to it.
    uint16_t found = 7;
    commonCMProfileElementExists(profile, iccSig("pQOR"), &found);
    EXPECT_EQ(found, 1);
    commonCMProfileElementExists(profile, iccSig("pMC "), &found);
    EXPECT_EQ(found, 0);
    commonCMProfileElementExists(nullptr, iccSig("pQOR"), &found);
    EXPECT_EQ(found, 0);
}

TEST_F(LcmsTags, AddHookSizesAndRefusals)
{
    Bytes vcgt(1556, 0);
    // The add call takes no size; it works it out from these native-order counts: 18 + 3 × 256 × 2
    // = 1554, rounded up to 1556. They must be set before the call.
    const uint16_t header[3] = {3, 256, 2};
    std::memcpy(vcgt.data() + 12, header, 6);
    ASSERT_TRUE(gCMS.lcms_cmsAddTag(profile, iccSig("mogt"), vcgt.data()));
    EXPECT_EQ(tagSize(iccSig("mogt"), true), 1556u);
    uint32_t type;
    std::memcpy(&type, vcgt.data(), 4);
    EXPECT_EQ(type, iccSig("vcgt")); // the hook gives both tables the "vcgt" type

    // For these signatures the size is fixed by the signature alone, so the caller's block has to
    // be at least that long.
    struct Case {
        uint32_t sig;
        uint32_t size;
    } cases[] = {{iccSig("chad"), 44}, {iccSig("pMC "), 1000}, {iccSig("wtsp"), 152}, {0x2D534357, 40}};
    for (const Case& c : cases) {
        Bytes data(c.size, 0);
        ASSERT_TRUE(gCMS.lcms_cmsAddTag(profile, c.sig, data.data())) << std::hex << c.sig;
        EXPECT_EQ(tagSize(c.sig, true), c.size) << std::hex << c.sig;
    }
    // Signatures without a size rule are refused, even ones the flip hook knows, such as "meas".
    Bytes other(64, 0);
    for (uint32_t sig : {iccSig("zzzz"), iccSig("meas"), iccSig("vued"), iccSig("tech")})
        EXPECT_FALSE(gCMS.lcms_cmsAddTag(profile, sig, other.data())) << std::hex << sig;
    EXPECT_FALSE(gCMS.lcms_cmsAddTag(nullptr, iccSig("pMC "), other.data()));

    // Adding the same signature again replaces the data; 0 always appends.
    const size_t before = static_cast<lcmsProfile*>(profile)->tags.size();
    // The NUL has to be added by hand, as the size of a text tag is found from its end.
    Bytes pqor = textTag("New=1");
    pqor.push_back(0);
    ASSERT_TRUE(gCMS.lcms_cmsAddTag(profile, iccSig("pQOR"), pqor.data()));
    EXPECT_EQ(tagSize(iccSig("pQOR"), true), 14u); // the header, "New=1" and its NUL
    ASSERT_TRUE(gCMS.lcms_cmsAddCustomTag(profile, 0, pqor.data(), 4));
    ASSERT_TRUE(gCMS.lcms_cmsAddCustomTag(profile, 0, pqor.data(), 4));
    // Replacing "pQOR" leaves the count alone, and the two tags with signature 0 add two.
    EXPECT_EQ(static_cast<lcmsProfile*>(profile)->tags.size(), before + 2);
}

TEST(LcmsFlipHook, ConversionsAreTheirOwnInverse)
{
    struct Case {
        uint32_t sig;
        size_t size;
        bool known;
    } cases[] = {
        {iccSig("vcgt"), 1556, true}, {iccSig("mogt"), 1556, true}, {iccSig("chad"), 44, true},
        {iccSig("meas"), 36, true},   {iccSig("pMC "), 1000, true}, {0x2D534357, 40, true},
        {iccSig("vued"), 12, false},  {iccSig("zzzz"), 20, false},
    };
    for (const Case& c : cases) {
        Bytes data(c.size);
        // Neighbouring bytes differ by 31 modulo 256, so a swap inside a number changes the data
        // and cannot go unnoticed.
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<uint8_t>(i * 31 + 7);
        // The pattern would make nonsense counts, so the tables get real ones, in file order as
        // the first call expects. The last argument tells the hook that the data is already
        // native, which it needs to read the counts correctly on the way back.
        if (c.sig == iccSig("vcgt") || c.sig == iccSig("mogt")) {
            iccPut16(data.data() + 12, 3);
            iccPut16(data.data() + 14, 256);
            iccPut16(data.data() + 16, 2);
        }
        const Bytes original = data;
        EXPECT_EQ(flipCustomTagDefault(nullptr, c.sig, data.data(), uint32_t(data.size()), false), c.known);
        // Tags the hook does not know report false but are converted all the same, and must also
        // survive the round trip.
        EXPECT_NE(data, original);
        flipCustomTagDefault(nullptr, c.sig, data.data(), uint32_t(data.size()), true);
        EXPECT_EQ(data, original) << std::hex << c.sig;
    }
}

TEST(LcmsFlipHook, CountsFromTheFileNeverReachPastTheTag)
{
    // A table claiming 65535 × 65535 two-byte entries in a tag of 40 bytes.
    Bytes data(40, 0x11);
    // One channel with 65535 two-byte entries would take 131070 bytes, but after the 18-byte
    // header only 22 are left, room for 11 entries. The size of 40 passed to the hook has to limit
    // the work, not the counts.
    iccPut16(data.data() + 12, 1);
    iccPut16(data.data() + 14, 0xFFFF);
    iccPut16(data.data() + 16, 2);
    Bytes guarded = data;
    guarded.resize(4096, 0x5A);
    flipCustomTagDefault(nullptr, iccSig("vcgt"), guarded.data(), 40, false);
    for (size_t i = 40; i < guarded.size(); ++i)
        ASSERT_EQ(guarded[i], 0x5A) << i;
}

TEST(LcmsVideoTable, EntryValues)
{
    // The two bytes are read high byte first: FF 00 is 65280, about 0.996, where the reverse order
    // would give 255 and about 0.004.
    const uint8_t full[2] = {0xFF, 0xFF}, high[2] = {0xFF, 0x00}, zero[2] = {0, 0};
    EXPECT_EQ(getLUTValue(full), 1.0f);
    EXPECT_EQ(getLUTValue(high), 65280.0f / 65535.0f);
    EXPECT_EQ(getLUTValue(zero), 0.0f);
}

TEST(LcmsTables, ParsedTableAsMft2FromARealPrinterProfile)
{
    void* p = gCMS.lcms_OpenProfileFromFile(cmykProfilePath().c_str());
    ASSERT_NE(p, nullptr);
    const Bytes file = readFile(cmykProfilePath());
    const Bytes raw = rawTag(file, iccSig("A2B0"));
    ASSERT_FALSE(raw.empty());

    // Raw (the default): the tag's bytes with the header turned to native order.
    Bytes block(raw.size());
    uint32_t size = static_cast<uint32_t>(raw.size());
    ASSERT_TRUE(gCMS.lcms_cmsGetTagData(p, iccSig("A2B0"), block.data(), &size, true));
    // The comparison skips the first eight bytes, because the type in the header was turned to
    // native order and differs from the file.
    EXPECT_EQ(std::memcmp(block.data() + 8, raw.data() + 8, raw.size() - 8), 0);

    // Parsed: handed out as an "mft2" table of the same transform.
    gCMS.mRawLUT = false;
    Bytes mft2(1 << 20, 0);
    size = static_cast<uint32_t>(mft2.size());
    const bool ok = gCMS.lcms_cmsGetTagData(p, iccSig("A2B0"), mft2.data(), &size, true);
    // In memory form a parsed table is a pipeline pointer, so the buffer is the pointer variable
    // and the size that of a pointer. The caller owns the pipeline and frees it below.
    cmsPipeline* own = nullptr;
    uint32_t memSize = sizeof own;
    const bool parsed = gCMS.lcms_cmsGetTagData(p, iccSig("A2B0"), &own, &memSize, false);
    // Restored before the assertions, since a failing ASSERT leaves the test at once and would
    // keep the global flag changed for the tests after it.
    gCMS.mRawLUT = true;
    ASSERT_TRUE(ok);
    ASSERT_TRUE(parsed);
    uint32_t type;
    std::memcpy(&type, mft2.data(), 4);
    EXPECT_EQ(type, iccSig("mft2"));
    EXPECT_EQ(mft2[8], 4); // CMYK in
    EXPECT_EQ(mft2[9], 3); // Lab out
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(cmsPipelineInputChannels(own), 4u);
    cmsPipelineFree(own);
    gCMS.lcms_CloseProfile(p);
}

} // namespace

namespace {

TEST(LcmsTargets, CgatsTargetIsTextWithoutReturns)
{
    const std::string cgats = "CGATS.17\r\nNUMBER_OF_SETS 2\r\nEND\r\n";
    // The tag is plain text without a type header, so the eight bytes taken off as a header are
    // "CGATS.17" itself, and the text handed out starts at the line end after it.
    const Bytes bytes = srgbProfile({{iccSig("targ"), Bytes(cgats.begin(), cgats.end())}});
    void* p = gCMS.lcms_OpenProfileFromMem(bytes.data(), bytes.size());
    ASSERT_NE(p, nullptr);
    uint32_t size = 0;
    ASSERT_TRUE(gCMS.lcms_cmsGetTagData(p, iccSig("targ"), nullptr, &size, false));
    // 33 bytes in the tag, less 8, leave 25.
    ASSERT_EQ(size, cgats.size() - 8); // the tag's size less its first 8 bytes
    // The returns are gone; the block keeps its size, padded with zeros.
    std::string text(size, 'x');
    ASSERT_TRUE(gCMS.lcms_cmsGetTagData(p, iccSig("targ"), text.data(), &size, false));
    EXPECT_EQ(std::string(text.c_str()), "\nNUMBER_OF_SETS 2\nEND\n");
    // Three returns are dropped, so 22 characters remain and three zeros follow. The block was
    // filled with 'x' before, which shows that the padding is really written.
    EXPECT_EQ(text.substr(22), std::string(size - 22, '\0'));
    gCMS.lcms_CloseProfile(p);
}

} // namespace
