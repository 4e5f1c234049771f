// In-memory profile editor: tag access bounded by the file, edits that move tags (also
// shared, out-of-order and damaged tables), the white point and description patches, the
// calibration targets text and the video table end values, N-colour dimensions.
#include <gtest/gtest.h>

#include <lcms2.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Profiling/iccByteOrder.h"
#include "Profiling/lcms_direct.h"
#include "Profiling/monitorProfileLayout.h"
#include "lcmsTestProfiles.h"
#include "support/colourOracle.h"
#include "support/testSupport.h"

namespace {

using namespace lcms_test;
using lumivane_test::TempDir;
namespace fs = std::filesystem;

// Exercises the in-memory profile editor on real profiles, most of them built with Little CMS,
// some then damaged or rearranged by hand. The usual path is to build the bytes, write them to a
// temporary file, let lcms_direct read and edit it, then read the file back and compare it tag by
// tag or through Little CMS. The small helpers work on the ICC layout itself: a 128-byte header, a
// 4-byte tag count and 12-byte directory entries of signature, offset and size. Profiles that need
// no file go in through readFromMemory.
uint16_t rampEntry(int c, int i) { return static_cast<uint16_t>(i * 250 + c * 100); }

// An unreadable directory is recorded as a test failure here, so callers do not check for it.
std::vector<ICCTagEntry> table(const Bytes& profile)
{
    std::vector<ICCTagEntry> t;
    EXPECT_EQ(ICC_ReadTagTable(profile.data(), profile.size(), t), 0);
    return t;
}

// Throws because a reference cannot stand for a missing tag. The result points into the vector, so
// a caller that passes a temporary table must copy the entry or use it within the same expression.
const ICCTagEntry& entry(const std::vector<ICCTagEntry>& t, uint32_t sig)
{
    const ICCTagEntry* e = ICC_FindTag(t, sig);
    if (!e)
        throw std::runtime_error("tag missing");
    return *e;
}

// Rewrites one directory entry of a profile in place.
void setEntry(Bytes& profile, size_t index, uint32_t sig, uint32_t offset, uint32_t size)
{
    // Entry 2, for example, starts at 132 + 24 = 156. Only the directory changes: the tag data,
    // the count and the file size stay, which is how the tests make entries that disagree with the
    // file.
    uint8_t* e = profile.data() + 132 + 12 * index;
    iccPut32(e, sig);
    iccPut32(e + 4, offset);
    iccPut32(e + 8, size);
}

size_t entryIndex(const Bytes& profile, uint32_t sig)
{
    // The count is trusted as it stands, so this is meant for profiles whose directory still has
    // its true length.
    const uint32_t n = iccGet32(profile.data() + 128);
    for (uint32_t i = 0; i < n; ++i)
        if (iccGet32(profile.data() + 132 + 12 * i) == sig)
            return i;
    throw std::runtime_error("tag missing");
}

// A profile of the given space and class with colour tables of the given grid sizes
// (0: none) under A2B0, A2B1, A2B2; link11 makes A2B1 the same data as A2B0.
Bytes tableProfile(cmsColorSpaceSignature space, int channels, const int grids[3], double version, bool link01 = false)
{
    // The channel count matters only where a table is built, so a caller without tables may pass
    // one that does not fit the space.
    cmsHPROFILE h = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(h, version);
    cmsSetDeviceClass(h, cmsSigOutputClass);
    cmsSetColorSpace(h, space);
    cmsSetPCS(h, cmsSigLabData);
    const cmsTagSignature sigs[3] = {cmsSigAToB0Tag, cmsSigAToB1Tag, cmsSigAToB2Tag};
    for (int i = 0; i < 3; ++i) {
        if (grids[i] == 0 || (link01 && i == 1))
            continue;
        cmsPipeline* lut = cmsPipelineAlloc(nullptr, cmsUInt32Number(channels), 3);
        // The null table leaves the grid values unset by the caller. The tests look at grid sizes
        // and at whether bytes are kept, not at colours.
        cmsStage* clut =
            cmsStageAllocCLut16bit(nullptr, cmsUInt32Number(grids[i]), cmsUInt32Number(channels), 3, nullptr);
        // Curves on both sides: the "mAB " form of version 4 needs them.
        cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, cmsUInt32Number(channels), nullptr));
        // The pipeline takes over each inserted stage, so freeing the pipeline below also frees
        // the stages.
        cmsPipelineInsertStage(lut, cmsAT_END, clut);
        cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
        cmsWriteTag(h, sigs[i], lut);
        cmsPipelineFree(lut);
    }
    // The link is made after A2B0 has been written. The size given for A2B1 in grids is ignored in
    // this case.
    if (link01)
        cmsLinkTag(h, cmsSigAToB1Tag, cmsSigAToB0Tag);
    cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(mlu, "en", "US", "tables");
    cmsWriteTag(h, cmsSigProfileDescriptionTag, mlu);
    cmsMLUfree(mlu);
    return lumivane_test::profileBytes(h);
}

// A version-2 sRGB (its "desc" is a textDescription) with extra raw tags.
Bytes srgbV2(const std::map<uint32_t, Bytes>& rawTags = {})
{
    cmsHPROFILE h = cmsCreate_sRGBProfile();
    cmsSetProfileVersion(h, 2.1);
    for (const auto& [sig, bytes] : rawTags)
        cmsWriteRawTag(h, static_cast<cmsTagSignature>(sig), bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
    return lumivane_test::profileBytes(h);
}

std::string descOf(const std::string& path)
{
    // Reads the description through Little CMS, so a tag written by the editor is judged by an
    // independent reader.
    cmsHPROFILE h = cmsOpenProfileFromFile(path.c_str(), "r");
    if (!h)
        return "<not a profile>";
    char text[256] = {0};
    cmsGetProfileInfoASCII(h, cmsInfoDescription, "en", "US", text, sizeof text);
    cmsCloseProfile(h);
    return text;
}

// Every tag but the named one holds the same bytes in both profiles.
void expectOtherTagsKept(const Bytes& before, const Bytes& after, uint32_t changed)
{
    // Compares by signature and content, not by offset, so tags that have moved still count as
    // kept. A tag that exists only in the later profile is not noticed.
    for (const ICCTagEntry& e : table(before)) {
        if (e.signature == changed)
            continue;
        EXPECT_EQ(rawTag(before, e.signature), rawTag(after, e.signature)) << std::hex << e.signature;
    }
}

// Gives each test a temporary folder, and put() turns bytes into a file there and returns its
// path.
class LcmsDirect : public ::testing::Test {
protected:
    std::string put(const std::string& name, const Bytes& bytes)
    {
        const std::string path = (dir.path() / name).string();
        writeFile(path, bytes);
        return path;
    }
    TempDir dir;
};

TEST_F(LcmsDirect, ReadsWholeFilesAndRefusesOthers)
{
    lcms_direct d;
    EXPECT_FALSE(d.read((dir.path() / "missing.icc").c_str()));
    EXPECT_FALSE(d.read(put("text.icc", Bytes{'n', 'o', 't'}).c_str()));
    // The failed reads must leave nothing behind that could be written.
    EXPECT_FALSE(d.write());

    const Bytes srgb = srgbV2();
    ASSERT_TRUE(d.read(put("srgb.icc", srgb).c_str()));
    EXPECT_EQ(d.bytes(), srgb);
    EXPECT_EQ(d.channelsCount(), 3);
    uint32_t size = 0;
    const uint8_t* wtpt = d.getTagDataPtr(iccSig("wtpt"), size);
    ASSERT_NE(wtpt, nullptr);
    EXPECT_EQ(Bytes(wtpt, wtpt + size), rawTag(srgb, iccSig("wtpt")));
    // The size still holds the length of the tag found before, so the zero below shows that a
    // failed lookup resets it.
    EXPECT_EQ(d.getTagDataPtr(iccSig("pQOR"), size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(d.getProfileDesc(), descOf(d.path()));

    // Written out, the object holds bytes only: the directory is gone until a new read.
    const std::string copy = (dir.path() / "copy.icc").string();
    ASSERT_TRUE(d.writeAs(copy.c_str()));
    EXPECT_EQ(readFile(copy), srgb);
    EXPECT_FALSE(d.hasProfile());
    EXPECT_EQ(d.getTagDataPtr(iccSig("wtpt"), size), nullptr);
    EXPECT_FALSE(d.write());
    EXPECT_FALSE(d.writeAs((dir.path() / "no" / "such" / "folder.icc").c_str()));
}

TEST_F(LcmsDirect, ChannelsOfTheHeaderColourSpace)
{
    const struct {
        const char* space;
        int channels;
    } cases[] = {{"GRAY", 1}, {"2CLR", 2}, {"RGB ", 3},  {"Lab ", 3},  {"YCbr", 3}, {"CMYK", 4}, {"4CLR", 4},
                 {"5CLR", 5}, {"9CLR", 9}, {"ACLR", 10}, {"FCLR", 15}, {"GCLR", 0}, {"abcd", 0}};
    Bytes srgb = srgbV2();
    for (const auto& c : cases) {
        // The data colour space is the four characters at byte 16 of the header. The digit in an
        // N-colour name is hexadecimal: ACLR is 10 and FCLR 15, while GCLR is no such number and
        // gives 0.
        std::memcpy(srgb.data() + 16, c.space, 4);
        lcms_direct d;
        // The return value is left unchecked, because the list also holds names that are no colour
        // space.
        d.readFromMemory(srgb.data(), srgb.size(), "");
        EXPECT_EQ(d.channelsCount(), c.channels) << c.space;
    }
    lcms_direct empty;
    EXPECT_EQ(empty.channelsCount(), 0);
}

TEST_F(LcmsDirect, DescriptionOfTheSameSizeChangesOnlyItsBytes)
{
    const Bytes before = srgbV2();
    // The entry is copied, since the table it comes from is a temporary.
    const ICCTagEntry desc = entry(table(before), iccSig("desc"));
    lcms_direct d;
    ASSERT_TRUE(d.read(put("p.icc", before).c_str()));
    const std::string old = d.getProfileDesc();
    // A textDescription takes 91 bytes besides its text: 12 for signature, reserved field and
    // count, 1 for the NUL, 8 for the Unicode fields and 70 for the ScriptCode part. Subtracting
    // them gives the text length that fills the old tag exactly.
    std::string text(desc.size - 91, 'x'); // a desc tag of exactly the old size
    ASSERT_TRUE(d.setProfileDesc(text));
    const Bytes after = readFile(dir.path() / "p.icc");
    ASSERT_EQ(after.size(), before.size());
    // With equal sizes nothing may move, so each byte outside the old tag's range has to be
    // identical, directory and header included.
    for (size_t i = 0; i < before.size(); ++i) {
        if (i < desc.offset || i >= desc.offset + desc.size) {
            ASSERT_EQ(after[i], before[i]) << "byte " << i;
        }
    }
    EXPECT_EQ(descOf((dir.path() / "p.icc").string()), text);
    EXPECT_NE(old, text);
}

TEST_F(LcmsDirect, LongerDescriptionMovesLaterTagsByTheRoundedDifference)
{
    const Bytes before = srgbV2({{iccSig("pQOR"), textTag("version = 1")}});
    const auto t0 = table(before);
    const ICCTagEntry desc = entry(t0, iccSig("desc"));
    lcms_direct d;
    const std::string path = put("p.icc", before);
    ASSERT_TRUE(d.read(path.c_str()));
    const std::string text = "A much longer description of this display profile, 61 chars.";
    ASSERT_TRUE(d.setProfileDesc(text));
    const Bytes after = readFile(path);
    const auto t1 = table(after);
    // The 60 characters need 60 + 91 = 151 bytes, which pad to 152. The old size is padded in the
    // same way, so the difference is a multiple of four and the tags behind stay aligned.
    const int64_t delta = int64_t(iccPad4(uint32_t(text.size()) + 91)) - int64_t(iccPad4(desc.size));
    ASSERT_EQ(t1.size(), t0.size());
    for (size_t i = 0; i < t0.size(); ++i) {
        EXPECT_EQ(t1[i].signature, t0[i].signature);
        if (t0[i].signature != desc.signature) {
            // Tags behind the description move by the difference and those in front keep their
            // place. The description's own entry is left out of this check.
            EXPECT_EQ(int64_t(t1[i].offset), t0[i].offset > desc.offset ? t0[i].offset + delta : t0[i].offset);
        }
    }
    // The first four header bytes hold the file size and must follow the edit.
    EXPECT_EQ(int64_t(iccGet32(after.data())), int64_t(before.size()) + delta);
    EXPECT_EQ(after.size(), iccGet32(after.data()));
    expectOtherTagsKept(before, after, iccSig("desc"));
    EXPECT_EQ(descOf(path), text);
}

// Little CMS stores linked tags (A2B1 = A2B0, the three TRCs of sRGB) as one block.
TEST_F(LcmsDirect, ReplacingASharedTagLeavesTheOthersTheirData)
{
    const int grids[3] = {9, 0, 0};
    // One pass replaces the tag with a shorter one, the other with one of equal length. Equal
    // length is the risky case: overwriting in place would look possible, but would change A2B0
    // too, because both entries point to the same block.
    for (bool sameLength : {false, true}) {
        const Bytes before = tableProfile(cmsSigRgbData, 3, grids, 2.1, true);
        const auto t0 = table(before);
        // Confirms that the two tags really share their data, since the rest of the test would
        // prove nothing otherwise.
        ASSERT_EQ(entry(t0, iccSig("A2B1")).offset, entry(t0, iccSig("A2B0")).offset);
        const std::string path = put(sameLength ? "same.icc" : "other.icc", before);
        const int smaller[3] = {5, 0, 0};
        Bytes replacement = rawTag(tableProfile(cmsSigRgbData, 3, smaller, 2.1), iccSig("A2B0"));
        if (sameLength) {
            // The same table layout with other grid values, so the size is unchanged.
            replacement = rawTag(before, iccSig("A2B0"));
            // Only bytes from the middle onwards change, and the last 600 are spared. The tag's
            // start, which holds the grid size, survives, so 9 grid points are still expected for
            // it.
            for (size_t i = replacement.size() / 2; i < replacement.size() - 600; ++i)
                replacement[i] = uint8_t(i * 7);
        }
        lcms_direct d;
        ASSERT_TRUE(d.read(path.c_str()));
        ASSERT_TRUE(d.resizeTagAndWrite(iccSig("A2B1"), replacement.data(), uint32_t(replacement.size())));
        const Bytes after = readFile(path);
        EXPECT_EQ(rawTag(after, iccSig("A2B1")), replacement);
        // A2B0 must keep the old block although A2B1 no longer uses it.
        EXPECT_EQ(rawTag(after, iccSig("A2B0")), rawTag(before, iccSig("A2B0")));
        expectOtherTagsKept(before, after, iccSig("A2B1"));
        lcms_direct again;
        // A fresh object reads the file, so the grid sizes come from what was written and not from
        // the editor's memory.
        ASSERT_TRUE(again.read(path.c_str()));
        EXPECT_EQ(again.getA2BxNumGridPoints(0), 9);
        EXPECT_EQ(again.getA2BxNumGridPoints(1), sameLength ? 9 : 5);
    }

    // sRGB's green and blue curves are its red one.
    const Bytes srgb = srgbV2();
    ASSERT_EQ(entry(table(srgb), iccSig("gTRC")).offset, entry(table(srgb), iccSig("rTRC")).offset);
    const std::string path = put("srgb.icc", srgb);
    lcms_direct d;
    ASSERT_TRUE(d.read(path.c_str()));
    // A curve with a count of 1 holds a single gamma in 8.8 fixed point: 0x01CD is 461, and 461 /
    // 256 is about 1.80. The tag is 14 bytes long, so any padding after it must not be counted in
    // its directory size.
    Bytes gamma18 = {'c', 'u', 'r', 'v', 0, 0, 0, 0, 0, 0, 0, 1, 0x01, 0xCD};
    ASSERT_TRUE(d.resizeTagAndWrite(iccSig("gTRC"), gamma18.data(), uint32_t(gamma18.size())));
    const Bytes after = readFile(path);
    EXPECT_EQ(rawTag(after, iccSig("gTRC")), gamma18);
    // Red and blue pointed to the same block as green, so each must still read as the old curve.
    EXPECT_EQ(rawTag(after, iccSig("rTRC")), rawTag(srgb, iccSig("rTRC")));
    EXPECT_EQ(rawTag(after, iccSig("bTRC")), rawTag(srgb, iccSig("bTRC")));
    cmsHPROFILE h = cmsOpenProfileFromFile(path.c_str(), "r");
    ASSERT_NE(h, nullptr);
    auto* g = static_cast<cmsToneCurve*>(cmsReadTag(h, cmsSigGreenTRCTag));
    ASSERT_NE(g, nullptr);
    EXPECT_NEAR(cmsEstimateGamma(g, 0.01), 1.8, 0.01);
    cmsCloseProfile(h);
}

TEST_F(LcmsDirect, ATableOutOfFileOrderIsMovedByOffset)
{
    Bytes before = srgbV2({{iccSig("pQOR"), textTag("a = 1")}, {iccSig("vcgt"), vcgtTag(rampEntry)}});
    // The directory lists the last tag first and the first tag last.
    const size_t first = 0, last = iccGet32(before.data() + 128) - 1;
    // Both 12-byte entries are copied out before either is overwritten. Only their places in the
    // directory are exchanged, so each still points to its own data.
    Bytes e0(before.begin() + 132 + 12 * first, before.begin() + 144 + 12 * first);
    Bytes eN(before.begin() + 132 + 12 * last, before.begin() + 144 + 12 * last);
    std::copy(eN.begin(), eN.end(), before.begin() + 132 + 12 * first);
    std::copy(e0.begin(), e0.end(), before.begin() + 132 + 12 * last);
    const std::string path = put("p.icc", before);
    lcms_direct d;
    ASSERT_TRUE(d.read(path.c_str()));
    const std::string text = "Out of order, and much longer than the description it replaces";
    // Entries behind the description in the directory may lie before it in the file. Shifting by
    // directory position would corrupt them, so the editor has to go by offset.
    ASSERT_TRUE(d.setProfileDesc(text));
    const Bytes after = readFile(path);
    expectOtherTagsKept(before, after, iccSig("desc"));
    EXPECT_EQ(descOf(path), text);
}

TEST_F(LcmsDirect, DamagedTablesAreReadBoundedAndNeverEdited)
{
    Bytes bad = srgbV2({{iccSig("pQOR"), textTag("lutEndPointR = 1")}});
    const size_t q = entryIndex(bad, iccSig("pQOR"));
    // The true offset is kept, so only the size is wrong.
    const uint32_t offset = iccGet32(bad.data() + 132 + 12 * q + 4);
    // The private tag claims to run far past the end of the file.
    setEntry(bad, q, iccSig("pQOR"), offset, 0x7FFFFFF0u);
    const std::string path = put("bad.icc", bad);
    lcms_direct d;
    ASSERT_TRUE(d.read(path.c_str())) << "Little CMS opens it, skipping the tag";
    uint32_t size = 0;
    EXPECT_EQ(d.getTagDataPtr(iccSig("pQOR"), size), nullptr);
    std::map<std::string, std::string> values;
    EXPECT_FALSE(d.getPQORContent(values));
    // One damaged entry must not hide the others from reading.
    EXPECT_NE(d.getTagDataPtr(iccSig("wtpt"), size), nullptr);
    // Moving tags relies on a directory that is right throughout, so edits are refused and the
    // file must stay as it was.
    EXPECT_FALSE(d.setProfileDesc("new"));
    EXPECT_FALSE(d.resizeTagAndWrite(iccSig("wtpt"), nullptr, 0));
    EXPECT_EQ(readFile(path), bad);

    // Tags inside the header or the table, and a count beyond any profile.
    Bytes intoHeader = srgbV2();
    // Offset 16 with 20 bytes covers header bytes 16 to 35, which lie within the file but cannot
    // be tag data.
    setEntry(intoHeader, entryIndex(intoHeader, iccSig("wtpt")), iccSig("wtpt"), 16, 20);
    lcms_direct h;
    h.readFromMemory(intoHeader.data(), intoHeader.size(), "");
    EXPECT_EQ(h.getTagDataPtr(iccSig("wtpt"), size), nullptr);
    // Without a usable white point tag the result has a Y of zero, which a caller can tell from a
    // real white with Y = 1.
    EXPECT_EQ(h.getWhitePoint().Y, 0.0);

    Bytes many = srgbV2();
    // 5000 entries would need a directory of 60,000 bytes.
    iccPut32(many.data() + 128, 5000);
    lcms_direct m;
    m.readFromMemory(many.data(), many.size(), "");
    // The description itself is undamaged, yet it is not found, because the whole directory is
    // refused.
    EXPECT_EQ(m.getTagDataPtr(iccSig("desc"), size), nullptr);
}

TEST_F(LcmsDirect, WhitePointInPlaceOrAddedToACopy)
{
    // One profile: a second one made a second later would carry another creation date.
    const Bytes original = srgbV2();
    const std::string path = put("w.icc", original);
    lcms_direct d;
    ASSERT_TRUE(d.read(path.c_str()));
    EXPECT_NEAR(d.getWhitePoint().X, 0.9642, 1e-4);
    // An existing "wtpt" is patched in the held bytes, and the file follows only with write().
    ASSERT_TRUE(d.setWhitePoint(0.95, 1.0, 1.089));
    EXPECT_EQ(readFile(path), original) << "changed in memory only";
    uint32_t size = 0;
    const uint8_t* w = d.getTagDataPtr(iccSig("wtpt"), size);
    // The XYZ values are 16.16 fixed point, rounded to nearest: 0.95 gives 62259 and 1.089 gives
    // 71369. X starts at byte 8 of the tag and Z at byte 16.
    EXPECT_EQ(iccGet32(w + 8), uint32_t(0.95 * 65536 + 0.5));
    EXPECT_EQ(iccGet32(w + 16), uint32_t(1.089 * 65536 + 0.5));
    ASSERT_TRUE(d.write());
    lcms_direct again;
    ASSERT_TRUE(again.read(path.c_str()));
    EXPECT_NEAR(again.getWhitePoint().Z, 1.089, 1e-4);

    // Without "wtpt": the read file stays, the patched profile is its name + ".icc".
    Bytes noWhite = srgbV2();
    const size_t i = entryIndex(noWhite, iccSig("wtpt"));
    // Renaming the entry hides the white point while its data and offset stay. The offset is read
    // from 136 + 12 * i, four bytes into the entry.
    setEntry(noWhite, i, iccSig("zzzz"), iccGet32(noWhite.data() + 136 + 12 * i), 20);
    const std::string bare = put("bare.icc", noWhite);
    lcms_direct b;
    ASSERT_TRUE(b.read(bare.c_str()));
    EXPECT_EQ(b.getWhitePoint().Y, 0.0);
    // Here there is no tag to patch, so one is added and the copy is written at once, without a
    // call to write().
    ASSERT_TRUE(b.setWhitePoint(0.9642, 1.0, 0.8249));
    EXPECT_EQ(readFile(bare), noWhite);
    EXPECT_EQ(b.path(), bare + ".icc");
    const Bytes added = readFile(bare + ".icc");
    const auto t = table(added);
    // The new entry comes last and lengthens the directory by 12 bytes. Tag data may therefore
    // have moved, which is why the old tags are compared by content.
    ASSERT_EQ(t.size(), table(noWhite).size() + 1);
    EXPECT_EQ(t.back().signature, iccSig("wtpt"));
    EXPECT_EQ(t.back().size, 20u);
    EXPECT_EQ(t.back().offset % 4, 0u);
    for (const ICCTagEntry& e : table(noWhite))
        EXPECT_EQ(rawTag(added, e.signature), rawTag(noWhite, e.signature));
    cmsHPROFILE h = cmsOpenProfileFromFile((bare + ".icc").c_str(), "r");
    ASSERT_NE(h, nullptr);
    auto* xyz = static_cast<cmsCIEXYZ*>(cmsReadTag(h, cmsSigMediaWhitePointTag));
    ASSERT_NE(xyz, nullptr);
    EXPECT_NEAR(xyz->Z, 0.8249, 1e-4);
    cmsCloseProfile(h);
    // The object now edits the copy: the description goes there.
    ASSERT_TRUE(b.setProfileDesc("patched"));
    EXPECT_EQ(descOf(bare + ".icc"), "patched");
    EXPECT_EQ(readFile(bare), noWhite);
}

TEST_F(LcmsDirect, EditsRestampTheProfileID)
{
    cmsHPROFILE h = cmsCreate_sRGBProfile();
    // The ID is computed before saving, so the profile starts with a real one that the edit makes
    // stale.
    ASSERT_TRUE(cmsMD5computeID(h));
    const Bytes v4 = lumivane_test::profileBytes(h);
    const std::string path = put("v4.icc", v4);
    lcms_direct d;
    ASSERT_TRUE(d.read(path.c_str()));
    ASSERT_TRUE(d.setWhitePoint(0.95, 1.0, 1.089));
    ASSERT_TRUE(d.write());
    const Bytes written = readFile(path);
    // Little CMS computes the ID again from the written bytes, and the result has to equal the one
    // stored in header bytes 84 to 99.
    h = cmsOpenProfileFromMem(written.data(), cmsUInt32Number(written.size()));
    ASSERT_TRUE(h && cmsMD5computeID(h));
    uint8_t expected[16];
    cmsGetHeaderProfileID(h, expected);
    cmsCloseProfile(h);
    EXPECT_EQ(Bytes(written.begin() + 84, written.begin() + 100), Bytes(expected, expected + 16));
    // Shows that the ID really changed. An editor that left the old one in place would fail here.
    EXPECT_NE(Bytes(written.begin() + 84, written.begin() + 100), Bytes(v4.begin() + 84, v4.begin() + 100));
}

TEST_F(LcmsDirect, DescriptionTagLayout)
{
    Bytes tag;
    lcms_direct::makeDescriptionTageData("Display", tag);
    // 7 + 91 = 98, padded to 100.
    ASSERT_EQ(tag.size(), iccPad4(7 + 91));
    EXPECT_EQ(iccGet32(tag.data()), iccSig("desc"));
    EXPECT_EQ(iccGet32(tag.data() + 4), 0u);
    // The count includes the terminating NUL, so seven characters give 8.
    EXPECT_EQ(iccGet32(tag.data() + 8), 8u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(tag.data() + 12)), "Display");
    // From byte 19 on everything is zero: the NUL, the empty Unicode and ScriptCode parts, and the
    // padding.
    for (size_t i = 12 + 7; i < tag.size(); ++i)
        ASSERT_EQ(tag[i], 0) << i;
}

TEST_F(LcmsDirect, CalibrationTargetsText)
{
    // Each line tests one parsing rule. A later "version" replaces the earlier one, only the first
    // "=" splits a line, a line without "=" is skipped, and a key with nothing behind it is kept
    // with an empty value. The spaced key keeps its tab, and its value is the lone carriage
    // return, because only spaces are trimmed.
    const std::string text = "version = 1\n"
                             "lutEndPointR =   0.98  \n"
                             "no equals sign here\n"
                             "displayName = Left = Main\n"
                             "  spaced key\t =  \r\n"
                             "whiteTargetLamp = \n"
                             "version = 2";
    for (bool withNul : {false, true}) {
        Bytes tag = textTag(text);
        if (withNul) {
            // The profile writer's form: the text, its NUL, and what follows is ignored.
            tag.push_back(0);
            for (char c : std::string("lutEndPointG = 5\n"))
                tag.push_back(uint8_t(c));
        }
        const Bytes p = srgbV2({{iccSig("pQOR"), tag}});
        lcms_direct d;
        ASSERT_TRUE(d.readFromMemory(p.data(), p.size(), ""));
        std::map<std::string, std::string> v;
        ASSERT_TRUE(d.getPQORContent(v));
        const std::map<std::string, std::string> expected = {{"version", "2"},
                                                             {"lutEndPointR", "0.98"},
                                                             {"displayName", "Left = Main"},
                                                             {"spaced key\t", "\r"},
                                                             {"whiteTargetLamp", ""}};
        EXPECT_EQ(v, expected) << (withNul ? "with NUL" : "without NUL");
    }
    lcms_direct none;
    const Bytes p = srgbV2();
    none.readFromMemory(p.data(), p.size(), "");
    std::map<std::string, std::string> v;
    // No private tag is reported as false, which differs from a tag that yields no pairs.
    EXPECT_FALSE(none.getPQORContent(v));
}

TEST_F(LcmsDirect, CleanupTrimsSpacesOnly)
{
    const std::pair<const char*, const char*> cases[] = {
        {"  0.98  ", "0.98"}, {"a b", "a b"}, {"\tx\r", "\tx\r"}, {" ", ""}, {"   ", "   "}, {"", ""}, {" x", "x"}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(lcms_direct::cleanup(in), out) << '"' << in << '"';
}

TEST_F(LcmsDirect, VideoTableEndValuesAndTheirFallbacks)
{
    // The last entry of channel 0 is 255 * 250 = 63750, and each further channel adds 100, so the
    // three ends can be told apart and stay below 65535.
    const Bytes vcgt = vcgtTag(rampEntry); // ends 63750, 63850, 63950
    // The cases follow the order of the sources. The three lutEndPoint values count only if all
    // are present and nonzero. One bad value drops all three, and the whiteOrigin values divided
    // by 100 take over, so 90, 80, 70 give 0.9, 0.8, 0.7. If those are incomplete or zero as well,
    // the last video table entries divided by 65535 are used, and without a video table the result
    // is zero.
    const struct {
        const char* name;
        const char* pqor; // null: no private tag
        bool withVcgt;
        float r, g, b;
    } cases[] = {
        {"table ends", "lutEndPointR = 0.98\nlutEndPointG = 0.97\nlutEndPointB = 0.5\n", true, 0.98f, 0.97f, 0.5f},
        {"a zero end falls back to the origin",
         "lutEndPointR = 0.98\nlutEndPointG = 0\nlutEndPointB = 0.5\nwhiteOriginR = 90\nwhiteOriginG = 80\n"
         "whiteOriginB = 70",
         true, 0.9f, 0.8f, 0.7f},
        {"an empty end falls back to the origin",
         "lutEndPointR = 0.98\nlutEndPointG = \nlutEndPointB = 0.5\nwhiteOriginR = 90\nwhiteOriginG = 80\n"
         "whiteOriginB = 70",
         false, 0.9f, 0.8f, 0.7f},
        {"no usable keys: the video table", "version = 1\nwhiteOriginR = 90", true, 63750 / 65535.0f, 63850 / 65535.0f,
         63950 / 65535.0f},
        {"no private tag: the video table", nullptr, true, 63750 / 65535.0f, 63850 / 65535.0f, 63950 / 65535.0f},
        {"neither", nullptr, false, 0, 0, 0},
        {"neither usable", "whiteOriginB = 0", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // Tags are added only where the case asks for them, so an absent tag is truly absent and
        // not empty.
        std::map<uint32_t, Bytes> tags;
        if (c.pqor)
            tags[iccSig("pQOR")] = textTag(c.pqor);
        if (c.withVcgt)
            tags[iccSig("vcgt")] = vcgt;
        const Bytes p = srgbV2(tags);
        lcms_direct d;
        ASSERT_TRUE(d.readFromMemory(p.data(), p.size(), ""));
        const auto end = d.getVCGTEnd();
        EXPECT_NEAR(end[0], c.r, 1e-6) << c.name;
        EXPECT_NEAR(end[1], c.g, 1e-6) << c.name;
        EXPECT_NEAR(end[2], c.b, 1e-6) << c.name;
        uint8_t* data = nullptr;
        uint32_t size = 0;
        // The video table is reported whether or not the private tag supplied the end values.
        EXPECT_EQ(d.getVideoLUTs(data, size), c.withVcgt) << c.name;
        if (c.withVcgt) {
            // The result spans the whole tag, with its header and the two bytes of padding, not
            // just the entries.
            EXPECT_EQ(Bytes(data, data + size), vcgt);
        }
    }
}

TEST_F(LcmsDirect, GridPointsByIntentAndNColourDimensions)
{
    // Three different sizes, so the number that comes back shows which table was read.
    const int grids[3] = {9, 5, 7};
    for (double version : {2.1, 4.3}) { // lut16 tables, then "mAB " tables
        const Bytes p = tableProfile(cmsSig6colorData, 6, grids, version);
        lcms_direct d;
        ASSERT_TRUE(d.readFromMemory(p.data(), p.size(), ""));
        // Intents 0, 1 and 2 read A2B0, A2B1 and A2B2. Intent 3 has no table of its own and gives
        // the 5 of A2B1.
        const int expected[6] = {9, 5, 7, 5, 0, 0};
        for (int intent = 0; intent < 4; ++intent)
            EXPECT_EQ(d.getA2BxNumGridPoints(intent), expected[intent]) << version << " intent " << intent;
        // An intent outside 0 to 3 gives 0 and must not index past the known tables.
        EXPECT_EQ(d.getA2BxNumGridPoints(4), 0);
        EXPECT_EQ(d.getA2BxNumGridPoints(-1), 0);
        uint32_t space = 0;
        int channels = 0, points = 0;
        // Intent 2 selects A2B2, hence the 7 points below.
        ASSERT_TRUE(d.getNPofileDims(2, space, channels, points));
        EXPECT_EQ(space, iccSig("6CLR"));
        EXPECT_EQ(channels, 6);
        EXPECT_EQ(points, 7);
    }
    // No colour table: the grid the N-colour space is taken to have.
    const int none[3] = {0, 0, 0};
    const struct {
        cmsColorSpaceSignature space;
        int channels, points;
    } defaults[] = {{cmsSig5colorData, 5, 16}, {cmsSig6colorData, 6, 10}, {cmsSig7colorData, 7, 7},
                    {cmsSig8colorData, 8, 6},  {cmsSigCmykData, 0, 0},    {cmsSigRgbData, 0, 0}};
    for (const auto& c : defaults) {
        // The 3 passed as channel count has no effect, because no table is built. The expected
        // channels therefore come from the header's colour space.
        const Bytes p = tableProfile(c.space, 3, none, 2.1);
        lcms_direct d;
        ASSERT_TRUE(d.readFromMemory(p.data(), p.size(), "")) << std::hex << uint32_t(c.space) << " " << p.size();
        uint32_t space = 0;
        // Both start at -1, so the zeros expected for CMYK and RGB must have been written by the
        // call.
        int channels = -1, points = -1;
        // True means that a profile is held, even when its space has no default grid and both
        // numbers are zero. Only the object without a profile below returns false.
        ASSERT_TRUE(d.getNPofileDims(0, space, channels, points));
        EXPECT_EQ(space, uint32_t(c.space));
        EXPECT_EQ(channels, c.channels);
        EXPECT_EQ(points, c.points);
    }
    lcms_direct empty;
    uint32_t space = 0;
    int channels = 0, points = 0;
    EXPECT_FALSE(empty.getNPofileDims(0, space, channels, points));
}

} // namespace
